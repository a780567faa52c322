// The menus and view controls of the CAD window: menu items click their tool buttons (so a menu
// does what its button does), the pop-up menus of the surface, the language menu, the fixed
// views with their angles and pressed states, the spin edits of the free view and the view plane
// through three points.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/Hint_MESSaggi.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/faketranslator.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace kelvast;
namespace dialogs = platform::dialogs;

namespace {

class CadMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.reset(TFormcad::CreateHosted(nullptr, false, 0));
        form->resize(1000, 700);
        form->SetWindowBounds(0, 0, 1000, 700);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->PrintCommandPrompt();
    }
    void TearDown() override
    {
        closePopups();
        form.reset();
    }

    static void closePopups()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
    QAction *item(const char *name) const { return form->findChild<QAction *>(QString::fromLatin1(name)); }
    QToolButton *button(const char *name) const { return form->findChild<QToolButton *>(QString::fromLatin1(name)); }
    QString lastLine() const { return form->CommandHistory().isEmpty() ? QString() : form->CommandHistory().last(); }
    // The buttons an item clicked when triggered.
    QStringList clickedBy(QAction *a)
    {
        std::map<QString, std::unique_ptr<QSignalSpy>> spies;
        // The window's own buttons (the symbol window's are another window's).
        for (QToolButton *b : form->findChildren<QToolButton *>())
            if (!b->objectName().isEmpty() && b->window() == form.get())
                spies[b->objectName()] = std::make_unique<QSignalSpy>(b, &QToolButton::clicked);
        a->trigger();
        closePopups();
        QStringList clicked;
        for (const auto &[name, spy] : spies)
            for (qsizetype i = 0; i < spy->count(); ++i)
                clicked.append(name);
        form->AbortCommand();
        return clicked;
    }
    // A world point as the view shows it.
    TRpoint toView(TRpoint p) const
    {
        form->Engine().WorldToView(p);
        return p;
    }

    std::unique_ptr<TFormcad> form;
};

// Every item of a menu, its submenus' items included.
void collectItems(const QMenu *menu, QList<QAction *> &out)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            collectItems(a->menu(), out);
        else
            out.append(a);
    }
}

} // namespace

TEST_F(CadMenus, MenuItemsClickTheButtonOfTheirCommand)
{
    // Every dialog a command opens is cancelled.
    const dialogs::Provider previous = dialogs::setProvider([](const dialogs::Request &) { return dialogs::Answer{}; });
    const struct {
        const char *item;
        const char *button;
    } cases[] = {
        // "Stira" is the stretch and "Collassa 2D" the flattening, in the menu bar as in the
        // entity menu.
        {"Stira1", "Strech_butt"},
        {"Collassa2D1", "Butt2D"},
        {"Adatta1", "Strech_butt"},
        {"Collassa2D2", "Butt2D"},
        {"Nuovo1", "NuovoButt"},
        {"ImportaDXF1", "ApributtDXF_OLD_Proto"},
        {"Copianegliappunti2", "buttCopia"},
        {"Copianegliappunti1", "CopiaClipButt"},
        {"DeselezionaTutto1", "AnnullaSelbut"},
        {"Zoom4", "Zoom_in_butt"},
        {"Navigatore3D1", "Shadebutt"},
        {"Trasforma2d1", "butt_HiddenLine"},
        {"CreaBlock", "Butt_Blocco"},
        {"Georefrenziacalibrailraster1", "AdattaBMPbutt"},
        {"Superficie3Ddapoligono1", "Poligono_butt"},
        {"Suddividi", "butt_DividiNodi"},
        {"ToolbaInterroga1", "Misura_arco_butt"},
        {"Coloriambiente1", "coloreButt"},
        {"ScelteUtenteMenu", "butt_ScelteUtente"},
        {"Sistemaememoria1", "butt_infoSys"},
        {"Proprietaselezione1", "ButtModPropEntita"},
        {"Copiaentitainappunti1", "buttCopia"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        QAction *a = item(c.item);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(clickedBy(a), QStringList{QString::fromLatin1(c.button)});
    }
    dialogs::setProvider(previous);
}

TEST_F(CadMenus, EveryMenuBarItemDoesSomething)
{
    const dialogs::Provider previous = dialogs::setProvider([](const dialogs::Request &) { return dialogs::Answer{}; });
    auto *bar = form->findChild<QMenuBar *>(QStringLiteral("MainMenu1"));
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    QList<QAction *> items;
    for (QAction *top : bar->actions()) {
        titles.append(top->text());
        collectItems(top->menu(), items);
    }
    EXPECT_EQ(titles, (QStringList{"File", "Modifica", "Visualizza", "Edita", "Disegna", "Interroga", "Formato", "Language", "Aiuto"}));
    EXPECT_EQ(items.size(), 111);
    // The items that run their routine without a button, and the language items (tried below).
    const QStringList own = {"Toolbar2", "Arco1", "Cerchio1", "Cerchiopieno1", "ManipulationString1"};
    for (QAction *a : items) {
        const QString name = a->objectName();
        if (own.contains(name) || a->isCheckable())
            continue;
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(clickedBy(a).size(), 1);
    }
    dialogs::setProvider(previous);

    // The items with no button of their own.
    auto *pages = form->findChild<QTabWidget *>(QStringLiteral("Pag_Toolbar"));
    pages->setCurrentIndex(0);
    item("Toolbar2")->trigger();
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("TabVista"));
    item("Arco1")->trigger();
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("Command :ARC"))) << lastLine().toStdString();
    form->AbortCommand();
    form->Engine().FillNewFaces = 0;
    item("Cerchiopieno1")->trigger();
    EXPECT_EQ(form->Engine().FillNewFaces, 1);
    EXPECT_EQ(form->InputActive(), 1);
    form->AbortCommand();
    item("Cerchio1")->trigger();
    EXPECT_EQ(form->Engine().FillNewFaces, 0);
    EXPECT_EQ(form->InputActive(), 1);
}

TEST_F(CadMenus, TheLanguageMenuSetsAndShowsTheTranslatorsLanguage)
{
    testsupport::TFakeTranslatorScope scope;
    ASSERT_TRUE(drawing::InitTranslator(QCoreApplication::applicationFilePath(), false));
    testsupport::ScriptedDialogs d;
    d.expectMessage(dialogs::Ok);
    item("TEDESCO1")->trigger();
    EXPECT_TRUE(d.allUsed());
    EXPECT_TRUE(scope.fake->calls.contains(QStringLiteral("SetLanguage(TED)")));
    // Opening the selection checks the fifth item only.
    auto *selection = form->findChild<QMenu *>(QStringLiteral("SELEZIONELINGUA1"));
    ASSERT_NE(selection, nullptr);
    item("ITALIANO1")->setChecked(true);
    Q_EMIT selection->aboutToShow();
    QStringList checked;
    for (QAction *a : selection->actions())
        if (a->isChecked())
            checked.append(a->objectName());
    EXPECT_EQ(checked, QStringList{QStringLiteral("TEDESCO1")});
    item("ManipulationString1")->trigger();
    EXPECT_EQ(scope.fake->calls.filter(QStringLiteral("ManipulateStrings")).size(), 1);
    EXPECT_EQ(scope.fake->calls.last(), QStringLiteral("AfterReload(-1)"));
}

TEST_F(CadMenus, TheRightButtonOpensTheEntityMenuOrTheMenuOfTheRunningStep)
{
    TCadImage *surface = form->Surface();
    const QPoint pixel = form->ViewToPixel(TRpoint{5, 5, 0});
    QTest::mouseMove(surface, pixel);
    QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, pixel);
    auto *entity = form->findChild<QMenu *>(QStringLiteral("Entita_menu"));
    auto *step = form->findChild<QMenu *>(QStringLiteral("PopuMenuReturn"));
    ASSERT_TRUE(entity && step);
    EXPECT_TRUE(entity->isVisible());
    EXPECT_FALSE(step->isVisible());
    // With no step, repeat and undo are offered and the command options not.
    EXPECT_TRUE(item("Ripeticomando1")->isEnabled());
    EXPECT_FALSE(item("Prop_obj")->isEnabled());
    closePopups();

    form->SubmitCommandLine(QStringLiteral("LINE"));
    ASSERT_EQ(form->InputActive(), 1);
    QTest::mouseClick(surface, Qt::RightButton, Qt::NoModifier, pixel);
    EXPECT_TRUE(step->isVisible());
    EXPECT_FALSE(entity->isVisible());
    closePopups();
    // The view items work inside the step, which goes on.
    item("Zoom2")->trigger();
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("ZOOM INGRANDISCI")));
    item("PAn1")->trigger();
    EXPECT_EQ(form->NestedInput(), 1);
    item("Annulla1")->trigger();
    EXPECT_EQ(form->InputActive(), 0);

    // "Invio" ends a step that has a point action.
    form->SubmitCommandLine(QStringLiteral("LINE"));
    ASSERT_TRUE(form->HasPointAction());
    item("Invio1")->trigger();
    EXPECT_EQ(form->InputActive(), 0);
}

TEST_F(CadMenus, RepeatWithNoCommandSaysSoAndEnterOnAnOptionLineIsTheCommandLinesEnter)
{
    // Right after the window opened there is nothing to repeat: the message panel says so.
    auto *hint = form->findChild<THint_messaggio *>(QStringLiteral("MessageHint"));
    ASSERT_NE(hint, nullptr);
    form->RepeatAction = nullptr;
    item("Ripeticomando1")->trigger();
    EXPECT_EQ(hint->Text(), QStringLiteral("Nessun comando precedente"));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(form->InputActive(), 0);

    // DIVIDE's count is an option line with no point action: "Invio" takes the count shown, as
    // Enter would, and the pick of the object follows.
    form->Engine().DivideCount = 5;
    form->SubmitCommandLine(QStringLiteral("DIVIDE"));
    ASSERT_FALSE(form->HasPointAction());
    item("Invio1")->trigger();
    EXPECT_EQ(form->Engine().DivideSteps, 5);
    EXPECT_TRUE(form->HasPointAction());
    EXPECT_EQ(form->InputActive(), 1);

    // Now there is a command to repeat.
    form->AbortCommand();
    item("Ripeticomando1")->trigger();
    EXPECT_EQ(lastLine(), QStringLiteral("Suddivisioni :5"));
}

TEST_F(CadMenus, FixedViewsTurnTheDrawingAndKeepTheirButtonPressed)
{
    Tcadeng &engine = form->Engine();
    form->DrawLine(TRpoint{0, 0, 0}, TRpoint{10, 0, 5}, 0, true);
    const struct {
        const char *button;
        QString line;
        int elevation, azimuth;
        TRpoint up; // world Z as the view shows it
    } cases[] = {
        {"VistaXZbut", QStringLiteral("Command:Vista prospetto XZ"), 0, -90, {0, 1, 0}},
        {"VistaYZbut", QStringLiteral("Command:Vista prospetto YZ"), 89, 0, {0, 1, 0}},
        {"vistaxyz", QStringLiteral("Command:Vista Assonometrica XYZ"), 30, 45, {0, std::sqrt(3.0) / 2, 0.5}},
        {"vistaxyz1", QStringLiteral("Command:Vista Assonometrica -X-Y Z"), 30, -135, {0, std::sqrt(3.0) / 2, 0.5}},
        {"vistaxyz2", QStringLiteral("Command:Vista Assonometrica X-Y Z"), 30, -45, {0, std::sqrt(3.0) / 2, 0.5}},
        {"vistaxyz3", QStringLiteral("Command:Vista Assonometrica -X Y Z"), 30, 135, {0, std::sqrt(3.0) / 2, 0.5}},
        {"VistaXYbut", QStringLiteral("Command:Vista in pianta XY"), 89, 90, {0, 0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        EXPECT_TRUE(button(c.button)->isChecked());
        EXPECT_EQ(button(c.button) != button("VistaXYbut"), !button("VistaXYbut")->isChecked());
        EXPECT_TRUE(form->CommandHistory().contains(c.line));
        EXPECT_EQ(lastLine(), QStringLiteral("Command :"));
        EXPECT_EQ(engine.OrbitElevation, c.elevation);
        EXPECT_EQ(engine.OrbitAzimuth, c.azimuth);
        const TRpoint up = toView(TRpoint{0, 0, 1});
        EXPECT_NEAR(up.x, c.up.x, 1e-9);
        EXPECT_NEAR(up.y, c.up.y, 1e-9);
        EXPECT_NEAR(std::abs(up.z), std::abs(c.up.z), 1e-9);
    }
    // The line went round with the views and is back where it was drawn.
    const drawing::TEntityRecord *line = engine.Entities->RecordAt(engine.Entities->LastIndex());
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->p2().z, 5, 1e-9);
    EXPECT_NEAR(line->p2().x, 10, 1e-9);
}

TEST_F(CadMenus, SpinEditsTurnTheViewOnlyWhileTheFreeViewIsPressed)
{
    Tcadeng &engine = form->Engine();
    const drawing::TMatrix3 plan = engine.ViewMatrix;
    auto *rx = form->findChild<QSpinBox *>(QStringLiteral("SpinRx"));
    auto *rz = form->findChild<QSpinBox *>(QStringLiteral("SpinRz"));
    ASSERT_TRUE(rx && rz);
    rx->setValue(-60);
    rz->setValue(-135);
    EXPECT_EQ(engine.ViewMatrix, plan);
    // Pressed, the free view takes the spin values: these are the first axonometric view's.
    QTest::mouseClick(button("VistaAssonbut"), Qt::LeftButton);
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("Vista Assonometrica")));
    const drawing::TMatrix3 free = engine.ViewMatrix;
    EXPECT_NE(free, plan);
    QTest::mouseClick(button("VistaXYbut"), Qt::LeftButton);
    QTest::mouseClick(button("vistaxyz"), Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(engine.ViewMatrix[i][j], free[i][j], 1e-12);
    // A spin edit changed while another view is pressed changes nothing.
    const drawing::TMatrix3 fixed = engine.ViewMatrix;
    rz->setValue(10);
    EXPECT_EQ(engine.ViewMatrix, fixed);
    QTest::mouseClick(button("VistaAssonbut"), Qt::LeftButton);
    rz->setValue(0);
    rx->setValue(0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(engine.ViewMatrix[i][j], plan[i][j], 1e-12);
}

TEST_F(CadMenus, TheViewPlaneGoesThroughThreePickedPoints)
{
    QTest::mouseClick(button("Vista3Pbutt"), Qt::LeftButton);
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("Command: UCS 3P")));
    EXPECT_EQ(form->Prompts(), (QStringList{"Origine UCS :", "Asse X UCS :", "Asse Y UCS :"}));
    EXPECT_EQ(form->MaxPoints(), 3);
    for (const char *p : {"0,0,0", "10,0,0", "0,0,10"})
        form->SubmitCommandLine(QString::fromLatin1(p));
    EXPECT_EQ(form->InputActive(), 0);
    // The plane XZ of the world: its Z is the view's Y.
    const TRpoint up = toView(TRpoint{0, 0, 1});
    EXPECT_NEAR(up.x, 0, 1e-9);
    EXPECT_NEAR(up.y, 1, 1e-9);
    EXPECT_NEAR(up.z, 0, 1e-9);
}

TEST_F(CadMenus, TheMeasuringSwitchesSayWhatTheyTurned)
{
    const struct {
        const char *button;
        QString line;
    } cases[] = {
        {"formula_on_off_butt", QStringLiteral("Attiva misure con formula estesa")},
        {"formula_on_off_butt", QStringLiteral("Disattiva misure con formula estesa")},
        {"Evidenzia_mis_on_off_butt", QStringLiteral("Attiva graficizzazione misure")},
        {"Evidenzia_mis_on_off_butt", QStringLiteral("Disattiva graficizzazione misure")},
        {"Perim_on_off_butt", QStringLiteral("Attiva la misura del perimetro della entita")},
        {"Area_on_off_butt", QStringLiteral("Attiva la misura della superficie della entita")},
    };
    for (const auto &c : cases) {
        button(c.button)->click();
        EXPECT_EQ(lastLine(), c.line) << c.button;
    }
}

TEST_F(CadMenus, TheKeyPadHelpAndAboutAnswerWithoutWhatIsMissing)
{
    // A key of the key pad types its character after the prompt (no client receives it), but
    // not during a step.
    auto *keys = form->findChild<QWidget *>(QStringLiteral("Pannello_tastierino"));
    ASSERT_NE(keys, nullptr);
    const QList<QToolButton *> all = keys->findChildren<QToolButton *>();
    EXPECT_EQ(all.size(), 19);
    QToolButton *key = keys->findChild<QToolButton *>(QStringLiteral("cifra7_tasto_butt"));
    ASSERT_NE(key, nullptr);
    key->click();
    EXPECT_EQ(form->CommandLineText(), QStringLiteral("Command :7"));
    EXPECT_FALSE(lastLine().contains(QStringLiteral("Funzione non disponibile")));
    form->SubmitCommandLine(QStringLiteral("LINE"));
    const QStringList during = form->CommandHistory();
    key->click();
    EXPECT_EQ(form->CommandHistory(), during);
    form->AbortCommand();

    testsupport::ScriptedDialogs d;
    d.expectMessage(dialogs::Ok);
    d.expectMessage(dialogs::Ok);
    // No help file beside the server module: the user is told which file is missing.
    button("Help_butt")->click();
    button("About_butt")->click();
    ASSERT_EQ(d.shown().size(), 2);
    EXPECT_TRUE(d.shown()[0].text.startsWith(QStringLiteral("Nome File non corretto o inesistente : ")));
    EXPECT_TRUE(d.shown()[0].text.endsWith(QStringLiteral("plotra.HLP")));
    EXPECT_EQ(d.shown()[1].caption, QStringLiteral("Notizie"));
}
