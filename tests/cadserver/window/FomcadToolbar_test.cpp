// The tool buttons of the CAD window: every tool bar holds its controls at the indexes clients
// click them by, a click runs what the button's command word runs, the variant menus pick the
// arc, circle and dimension style, and bad numbers are refused with their messages.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/Fomcad_p.h"
#include "cadserver/window/d_vxk_param.h"
#include "drawing/core/Cadtypes.h"
#include "platform/widgets/winmsg.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>

using namespace kelvast;
namespace dialogs = platform::dialogs;

namespace {

class CadToolbars : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.reset(TFormcad::CreateHosted(nullptr, false, 0));
        form->resize(900, 700);
        form->SetWindowBounds(0, 0, 900, 700);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->PrintCommandPrompt();
    }
    void TearDown() override { form.reset(); }

    QString click(uint32_t toolbar, int32_t index)
    {
        QString hint = QStringLiteral("not cleared");
        form->ClickToolbarButton(toolbar, index, hint);
        return hint;
    }
    // The message a click raises; empty when it raised nothing.
    QString refusal(uint32_t toolbar, int32_t index)
    {
        try {
            click(toolbar, index);
        } catch (const drawing::EPlotraException &e) {
            return e.message();
        }
        return QString();
    }
    QString lastLine() const { return form->CommandHistory().isEmpty() ? QString() : form->CommandHistory().last(); }
    QToolButton *button(const char *name) const { return form->findChild<QToolButton *>(QString::fromLatin1(name)); }
    QMenu *menu(const char *name) const { return form->findChild<QMenu *>(QString::fromLatin1(name)); }
    static QStringList checkedItems(const QMenu *m)
    {
        QStringList out;
        for (const QAction *a : m->actions())
            if (a->isChecked())
                out.append(a->text());
        return out;
    }

    std::unique_ptr<TFormcad> form;
};

} // namespace

TEST_F(CadToolbars, EveryToolbarHoldsItsControlsAtTheirIndexes)
{
    // "-" a separator, "?" the file bar's button without action.
    const struct {
        const char *bar;
        QStringList controls;
    } bars[] = {
        {"ToolBarSnap",
         {"SnapLibbutt", "SnapGridbutt", "SnapOrtobutt", "SnapGridOrtobutt", "SnapNodobutt", "SnapInterbutt", "SnapEstrbutt",
          "SnapPerpbutt", "SnapVicinobutt", "SnapMetabutt", "Snap_centro_cerchio", "Snap_tangente", "Snap_Offset2D",
          "Snap_dinamico", "snap_prolung", "Snap_IntersezVirtuali", "Snap_Orto2D", "Snap_Offset_Orto2D"}},
        {"ToolBarSelez",
         {"VicinoSelbut", "VicinoDEselbut", "FinestraSelbut", "FinestraDEselbut", "AnnullaSelbut", "butt_sel_intersezione"}},
        {"Tool2d",
         {"LineaButt", "polibutt", "buttHermite", "ButtBSpline", "quadbutt", "quadpienobutt", "butt_rett_diagonale",
          "polgono_vuoto_butt", "poligo_pieni_butt", "archipbutt", "CerchiPbutt", "Cerchiopienobutt", "Testobutt",
          "riempi_sel_butt", "Quota_butt", "SquadroButt", "Butt_reticolo", "NodoButt", "butt_DividiNodi", "butt_quotaAngolare",
          "butt_solid", "butt_ELLISST", "Butt_Ellisse5P", "Butt_rett_ruotato_centro", "Butt_rett_ruotato_Spig",
          "Butt_reticolo_2"}},
        {"Tool3d", {"face_3d_butt", "triang_3d_butt", "Poligono_butt", "Estrudi_butt", "Solid_rot_butt"}},
        {"ToolGruppi", {"Butt_Gruppo", "Butt_Blocco", "Butt_Inser_Blocco", "Butt_mostra_blocchi", "Butt_Inser_BloccoDXF"}},
        {"ToolBMP",
         {"LeggiBMPbutt", "SaveBMPbutt", "CloseBMPbutt", "ScalaBmpButt", "TraslaBMPbutt", "ruotaBMPbutt", "AdattaBMPbutt",
          "butt_sorgente", "butt_Terravo"}},
        {"ToolBar1",
         {"NuovoButt", "Apributt", "Salvabutt", "Chiudibutt", "-", "ApributtDXF_OLD_Proto", "InsertFilebutt",
          "ListaVFilesDXFbutt", "ExportFilebutt", "-", "CopiaClipButt", "?", "butt_stampa", "Butt_Set_stampa", "-", "buttCopia",
          "butt_incolla"}},
        {"ToolBarVista",
         {"VistaXYbut", "VistaXZbut", "VistaYZbut", "vistaxyz", "vistaxyz1", "vistaxyz2", "vistaxyz3", "Vista3Pbutt",
          "VistaAssonbut", "SpinRx", "SpinRy", "SpinRz", "-", "Shadebutt"}},
        {"ToolBar_mod",
         {"Cancellabutt", "mod_dim_Text_butt", "ButtModPropEntita", "Trasla_but", "Ruota_butt", "Scala_sel_butt",
          "Specchia_sel_butt1", "Copia_sel_butt1", "mod_text_butt", "Spezzabutt", "taglia_butt", "copia_paral_butt",
          "raccordo_butt", "Butt_Cimatura", "Estendi_butt", "Strech_butt", "Butt2D", "butt_esplodi", "Butt_Serie",
          "butt_editPoli", "butt_HiddenLine", "Butt_copiaProprieta"}},
        {"ToolMisure",
         {"-", "Misura_dist_butt", "Misura_ang_butt", "misura_poligo_butt", "misura_area_butt", "Misura_arco_butt",
          "Misura_segm_circ_butt", "Misura_Circonf_butt", "Misura_area_cerchio_butt", "invia_prop_entita_butt"}},
        {"ToolBarVarie", {"Layersbutt", "Variabilibutt", "coloreButt", "SceltaFontbutt", "butt_ScelteUtente"}},
        {"ToolAiuto", {"Help_butt", "About_butt", "butt_infoSys"}},
        {"ToolVXK",
         {"VXKfili_but", "-", "VXKinDXF3d", "VXKexpDXF3d", "VXK_SubexpDXF3d", "-", "buttVXKparam", "-", "Butt_Vxk_sezioni", "-",
          "buttContornoSezVXK", "Butt_Vxk_DXFsezioni", "Butt_CalcolaExpVxkSezioni"}},
        {"ToolBarTop1", {"Defaultbutt", "Ridisegnabutt", "Zoomex", "Zoom_in_butt", "Zoom_Out_butt"}},
        {"ToolBarTop2", {"ZoomWbutt", "Panbutt", "ScalaVista_butt", "ButtZoomprec", "Butt_UNDO"}},
        {"ToolNRPPLus", {"Butt_Inerzia_Sezioni", "-", "butt_SimboliAppicativoNRP", "Butt_inserBlocchiDXF_NRP"}},
    };
    for (uint32_t t = 0; t < std::size(bars); ++t) {
        SCOPED_TRACE(bars[t].bar);
        QWidget *bar = form->findChild<QWidget *>(QString::fromLatin1(bars[t].bar));
        ASSERT_NE(bar, nullptr);
        QStringList found;
        for (int i = 0; i < bar->layout()->count(); ++i) {
            QWidget *w = bar->layout()->itemAt(i)->widget();
            if (!w)
                continue;
            if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QSpinBox *>(w))
                found.append(bars[t].controls.value(found.size()) == QLatin1String("?") ? QStringLiteral("?") : w->objectName());
            else
                found.append(qobject_cast<QFrame *>(w) ? QStringLiteral("-") : w->objectName());
        }
        EXPECT_EQ(found, bars[t].controls);
        // The click service counts the same controls: one past the last is refused.
        const int n = static_cast<int>(bars[t].controls.size());
        EXPECT_EQ(refusal(t, n), QStringLiteral("Il bottone : %1 della toolbar  : %2  no esiste").arg(n).arg(t));
    }
}

TEST_F(CadToolbars, AClickRunsWhatItsButtonStartsAndGivesItsHint)
{
    const struct {
        uint32_t toolbar;
        int32_t index;
        QString hint;
        QString line;    // a line the click prints (empty: the command line stays as it was)
        int inputActive; // a step runs afterwards
    } cases[] = {
        {2, 0, QStringLiteral("Linea"), QStringLiteral("Command :LINE"), 1},
        {3, 1, QStringLiteral("Faccia 3d a tre vertici"), QStringLiteral("Command :3DFACE"), 1},
        {14, 0, QStringLiteral("Zoom finestra"), QStringLiteral("ZOOM FINESTRA"), 1},
        {13, 2, QStringLiteral("Zoom esteso"), QStringLiteral("ZOOM ESTESO"), 0},
        {14, 4, QStringLiteral("Annulla l' ultimo comando"), QStringLiteral("ANNULLA COMANDO PRECEDENTE"), 0},
        // The measuring bar.
        {9, 3, QStringLiteral("Perimetro"), QStringLiteral("Command :PERIMETRO"), 1},
        // Commands of the selection start a selection step when nothing is selected.
        {8, 3, QStringLiteral("Trasla la selezione corrente"), QString(), 1},
        // The print dialog opens beside the window (no step runs); a 3D bar's command of the
        // selection asks for one.
        {6, 12, QStringLiteral("Stampa"), QStringLiteral("Command:PRINT"), 0},
        {3, 2, QStringLiteral("Crea una superficie da un poligono"), QStringLiteral("Command:SUPPOL"), 1},
        // A separator and an index with no special action do nothing.
        {6, 4, QString(), QString(), 0},
        {14, -7, QString(), QString(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, %2").arg(c.toolbar).arg(c.index).toStdString());
        form->AbortCommand();
        const QStringList before = form->CommandHistory();
        EXPECT_EQ(click(c.toolbar, c.index), c.hint);
        if (c.line.isEmpty() && c.inputActive == 0) {
            EXPECT_EQ(form->CommandHistory(), before);
        } else if (!c.line.isEmpty()) {
            EXPECT_FALSE(before.contains(c.line));
            EXPECT_TRUE(form->CommandHistory().contains(c.line)) << lastLine().toStdString();
        }
        EXPECT_EQ(form->InputActive(), c.inputActive);
    }
    // The rectangle buttons choose where the base-times-height rectangle starts.
    click(2, 23);
    EXPECT_EQ(form->BxHMode, 1);
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("Command :RETTANGOLOBxH")));
    click(2, 24);
    EXPECT_EQ(form->BxHMode, 0);
}

TEST_F(CadToolbars, BadNumbersAreRefusedWithTheirMessagesAndNothingIsClicked)
{
    const QStringList before = form->CommandHistory();
    EXPECT_EQ(refusal(16, 0), QStringLiteral("La toolbar non esiste indice : 16"));
    EXPECT_EQ(refusal(0xFFFFFFFFu, 0), QStringLiteral("La toolbar non esiste indice : 4294967295"));
    EXPECT_EQ(refusal(14, 5), QStringLiteral("Il bottone : 5 della toolbar  : 14  no esiste"));
    EXPECT_EQ(form->CommandHistory(), before);
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_EQ(refusal(10, -4), QString());
}

TEST_F(CadToolbars, NegativeIndexesPickTheVariantsTheZSnapAndTheMeasuredProperty)
{
    Tcadeng &engine = form->Engine();
    // Bar 2: the items of the arc and circle menus, each starting its command.
    EXPECT_EQ(click(2, -2), QStringLiteral("Centro, Punto iniziale, Raggio vettore finale"));
    EXPECT_EQ(form->Prompts().value(0), QStringLiteral("Centro dell arco :"));
    EXPECT_EQ(checkedItems(menu("Menu_Archi")), QStringList{QStringLiteral("Centro, Punto iniziale, Raggio vettore finale")});
    EXPECT_EQ(click(2, -1), QStringLiteral("Arco per 3 punti"));
    EXPECT_EQ(form->Prompts().value(0), QStringLiteral("Punto iniziale :"));
    EXPECT_EQ(click(2, -5), QStringLiteral("Per 3 punti"));
    EXPECT_EQ(engine.FillNewFaces, 1);
    EXPECT_EQ(form->Prompts().value(0), QStringLiteral("Primo punto cerchio :"));
    EXPECT_EQ(click(2, -4), QStringLiteral("Centro e Raggio"));
    EXPECT_EQ(engine.FillNewFaces, 0);
    EXPECT_EQ(form->Prompts().value(0), QStringLiteral("Centro del Cerchio :"));
    EXPECT_EQ(click(2, -7), QString());
    form->AbortCommand();

    // Bar 0: the Z snap without its question, and the ortho axis released.
    engine.SnapFlags |= 0x8;
    engine.DefaultZ = 12;
    EXPECT_EQ(click(0, -1), QStringLiteral("2D"));
    EXPECT_EQ(engine.SnapFlags & 0xC, 0);
    EXPECT_EQ(engine.DefaultZ, 0);
    EXPECT_EQ(form->ZSnapIndex(), 0);
    EXPECT_EQ(click(0, -2), QStringLiteral("3D"));
    EXPECT_EQ(engine.SnapFlags & 0xC, 0x4);
    EXPECT_EQ(form->ZSnapIndex(), 1);
    engine.OrthoAxis = TRpoint{0, 1, 0};
    EXPECT_EQ(click(0, -6), QString());
    EXPECT_EQ(lastLine(), QStringLiteral("Command :Disattivato Asse snap ORTO"));
    EXPECT_EQ(engine.OrthoAxis.x, 1);

    // Bar 9: 9 measures areas, -9 perimeters; both then click the entity button.
    auto *area = button("Area_on_off_butt");
    auto *perimeter = button("Perim_on_off_butt");
    ASSERT_TRUE(area && perimeter);
    EXPECT_EQ(click(9, -9), QStringLiteral("Estrai da oggetto"));
    EXPECT_TRUE(perimeter->isChecked());
    EXPECT_FALSE(area->isChecked());
    EXPECT_EQ(click(9, 9), QStringLiteral("Estrai da oggetto"));
    EXPECT_TRUE(area->isChecked());
    EXPECT_FALSE(perimeter->isChecked());
}

TEST_F(CadToolbars, ButtonsAndVariantMenusWorkFromTheMouse)
{
    // The drawing tools are on the right's first page.
    auto *tabs = form->findChild<QTabWidget *>(QStringLiteral("Desttoolbar"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(0);
    QTest::mouseClick(button("LineaButt"), Qt::LeftButton);
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("Command :LINE")));
    TCadImage *surface = form->Surface();
    for (const TRpoint &p : {TRpoint{0, 0, 0}, TRpoint{10, 5, 0}}) {
        const QPoint pixel = form->ViewToPixel(p);
        QTest::mouseMove(surface, pixel);
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, pixel);
    }
    form->AbortCommand();
    int lines = 0;
    const TcadList *list = form->Engine().Entities.get();
    for (int32_t i = 0; list && i <= list->LastIndex(); ++i)
        if (const drawing::TEntityRecord *r = list->RecordAt(i); r && r->type() == drawing::etLine)
            ++lines;
    EXPECT_EQ(lines, 1);

    // A circle menu item is the only one checked afterwards and starts its circle.
    QMenu *circles = menu("menu_Cerchi");
    ASSERT_NE(circles, nullptr);
    circles->actions()[1]->trigger();
    EXPECT_EQ(checkedItems(circles), QStringList{QStringLiteral("Centro e Raggio")});
    EXPECT_EQ(form->Prompts().value(0), QStringLiteral("Centro del Cerchio :"));
    form->AbortCommand();
    // With no item checked the button starts nothing but still sets the fill of new circles.
    for (QAction *a : menu("menu_CerchiPieni")->actions())
        a->setChecked(false);
    form->Engine().FillNewFaces = 0;
    QTest::mouseClick(button("Cerchiopienobutt"), Qt::LeftButton);
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_EQ(form->Engine().FillNewFaces, 1);

    // Two dimension styles checked: the later one is used.
    QMenu *styles = menu("menu_quote");
    ASSERT_NE(styles, nullptr);
    ASSERT_EQ(styles->actions().size(), 6);
    styles->actions()[1]->setChecked(true);
    styles->actions()[4]->setChecked(true);
    QTest::mouseClick(button("Quota_butt"), Qt::LeftButton);
    EXPECT_EQ(form->Engine().DimArrowKind, 4);
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("Command :DIM")));
    form->AbortCommand();
    // Choosing an item checks it alone.
    styles->actions()[2]->trigger();
    EXPECT_EQ(checkedItems(styles), QStringList{QStringLiteral("<|---- 1.2 ----|>")});
    EXPECT_EQ(form->Engine().DimArrowKind, 2);
}

TEST_F(CadToolbars, FileButtonsTellTheClientOnlyWhenAControlStartedThem)
{
    QLineEdit receiver;
    QString got;
    struct TFilter : QObject {
        QString *out;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress)
                out->append(static_cast<QKeyEvent *>(e)->text());
            return true;
        }
    } filter;
    filter.out = &got;
    receiver.installEventFilter(&filter);
    form->SetInputReceiver(platform::winmsg::handleOf(&receiver), 40);

    form->findChild<QTabWidget *>(QStringLiteral("Pag_Toolbar"))->setCurrentIndex(0);
    {
        testsupport::ScriptedDialogs d;
        dialogs::Answer yes;
        yes.accepted = true;
        yes.button = dialogs::Yes;
        d.expect(dialogs::Kind::Message, yes);
        QTest::mouseClick(button("NuovoButt"), Qt::LeftButton);
        EXPECT_TRUE(d.allUsed());
    }
    EXPECT_EQ(got, QString(QChar(255)));
    got.clear();
    {
        // The same command called without a control says nothing.
        testsupport::ScriptedDialogs d;
        dialogs::Answer yes;
        yes.accepted = true;
        yes.button = dialogs::Yes;
        d.expect(dialogs::Kind::Message, yes);
        form->NuovoButtClick(false);
    }
    EXPECT_TRUE(got.isEmpty());
    // A cancelled insert reads nothing and still tells the client, as its button does.
    {
        testsupport::ScriptedDialogs d;
        d.expect(dialogs::Kind::OpenFile, dialogs::Answer{});
        EXPECT_EQ(click(6, 6), QStringLiteral("Aggiungi file DXF"));
        EXPECT_TRUE(d.allUsed());
    }
    EXPECT_EQ(got, QString(QChar(255)));
}

TEST_F(CadToolbars, TheEntityMenuClicksItsButtonsAndIdentifiesPoints)
{
    auto *entityMenu = form->findChild<QMenu *>(QStringLiteral("Entita_menu"));
    ASSERT_NE(entityMenu, nullptr);
    const auto item = [&](const QString &caption) -> QAction * {
        for (QAction *a : entityMenu->actions())
            if (a->text() == caption)
                return a;
        ADD_FAILURE() << caption.toStdString();
        return nullptr;
    };
    // "Sposta" is the move button: with nothing selected, the selection step starts.
    item(QStringLiteral("Sposta"))->trigger();
    EXPECT_EQ(form->InputActive(), 1);
    item(QStringLiteral("Esci"))->trigger();
    EXPECT_EQ(form->InputActive(), 0);
    EXPECT_EQ(lastLine(), QStringLiteral("Abort - Command :"));

    // Each point identified is shown as the next prompt.
    item(QStringLiteral("Identifica PUNTO"))->trigger();
    EXPECT_EQ(lastLine(), QStringLiteral("Punto :"));
    const QPoint pixel = form->ViewToPixel(TRpoint{3.5, -4, 0});
    QTest::mouseMove(form->Surface(), pixel);
    QTest::mouseClick(form->Surface(), Qt::LeftButton, Qt::NoModifier, pixel);
    const TRpoint p = form->CursorPoint();
    EXPECT_NEAR(p.x, 3.5, 0.5);
    EXPECT_EQ(lastLine(), QStringLiteral("ID=   X=%1   Y=%2   Z=%3   Punto:")
                              .arg(p.x, 0, 'f', 6)
                              .arg(p.y, 0, 'f', 6)
                              .arg(p.z, 0, 'f', 6));
    EXPECT_EQ(form->InputActive(), 1);
    form->AbortCommand();
    // Enter on an empty line repeats it.
    form->SubmitCommandLine(QString());
    EXPECT_EQ(lastLine(), QStringLiteral("Punto :"));
}

TEST_F(CadToolbars, EveryButtonOfTheNumberedBarsDoesSomethingWhenClicked)
{
    // Every dialog a button opens is cancelled and counted.
    int dialogsShown = 0;
    const dialogs::Provider previous = dialogs::setProvider([&](const dialogs::Request &) {
        ++dialogsShown;
        return dialogs::Answer{};
    });
    form->Engine().Raster = QImage(8, 8, QImage::Format_RGB32);
    form->Engine().ShowRaster = 1;
    // Buttons that answer "not available in this version": none is left.
    QStringList refused;
    auto *history = form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(history, nullptr);
    // The snap bar's modes are the window's own and tested with it.
    for (uint32_t t = 1; t < 16; ++t) {
        for (int32_t i = 0;; ++i) {
            QString hint;
            try {
                form->AbortCommand();
                history->clear();
                const QStringList before = form->CommandHistory();
                const int shownBefore = dialogsShown;
                form->ClickToolbarButton(t, i, hint);
                // A drop-down menu opened is an answer too (closed again for the next button).
                QWidget *dropDown = QApplication::activePopupWidget();
                if (dropDown)
                    dropDown->close();
                // The parametric structures open a window of their own (hidden again for the next).
                Tdialogo_vxk_param *parametric = ParametricDialog();
                const bool ownWindow = parametric && parametric->isVisible();
                if (ownWindow)
                    parametric->hide();
                // Closing the raster shows only in the picture: one is loaded for it.
                const bool rasterClosed = form->Engine().Raster.isNull();
                if (rasterClosed) {
                    form->Engine().Raster = QImage(8, 8, QImage::Format_RGB32);
                    form->Engine().ShowRaster = 1;
                }
                const bool acted = form->CommandHistory() != before || form->InputActive() ||
                                   dialogsShown != shownBefore || dropDown || ownWindow || rasterClosed;
                // Separators and the file bar's button without action have no hint; the view
                // bar's spin edits (9 to 11) turn the free view as they change.
                const bool spinEdit = t == 7 && i >= 9 && i <= 11;
                EXPECT_TRUE(acted || hint.isEmpty() || spinEdit) << t << ", " << i << ": " << hint.toStdString();
                if (!form->CommandHistory().filter(QStringLiteral("Funzione non disponibile")).isEmpty())
                    refused.append(QStringLiteral("%1, %2: %3").arg(t).arg(i).arg(hint));
            } catch (const drawing::EPlotraException &) {
                break;
            }
        }
    }
    dialogs::setProvider(previous);
    EXPECT_EQ(refused, QStringList{});
}

TEST_F(CadToolbars, EveryWordOfTheCommandTableRunsItsRoutine)
{
    // Every dialog a word opens is cancelled.
    const dialogs::Provider previous = dialogs::setProvider([](const dialogs::Request &) { return dialogs::Answer{}; });
    auto *history = form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(history, nullptr);
    QStringList refused;
    int words = 0;
    for (const TCommandWord &row : commandTable())
        for (const QString &word : row.words) {
            ++words;
            form->AbortCommand();
            history->clear();
            if (form->SubmitCommandLine(word) != TDispatchResult::Ran ||
                !form->CommandHistory().filter(QStringLiteral("Funzione non disponibile")).isEmpty())
                refused.append(word);
            if (QWidget *dropDown = QApplication::activePopupWidget())
                dropDown->close();
            if (Tdialogo_vxk_param *parametric = ParametricDialog(); parametric && parametric->isVisible())
                parametric->hide();
        }
    form->AbortCommand();
    dialogs::setProvider(previous);
    EXPECT_GT(words, 100);
    EXPECT_EQ(refused, QStringList{});
}

// A ribbon row wider than the window scrolls by the arrows at its ends: every button of every
// row of the ribbon can be brought whole into view and clicked there.
TEST_F(CadToolbars, EveryButtonOfTheRibbonRowsCanBeBroughtIntoViewAndClicked)
{
    auto *tabs = form->findChild<QTabWidget *>(QStringLiteral("Pag_Toolbar"));
    const auto whole = [](const QWidget *w) { return w->isVisible() && w->visibleRegion().boundingRect() == w->rect(); };
    int scrolling = 0;
    for (const char *name : {"ToolBar1", "ToolBarVista", "ToolBar_mod", "ToolMisure", "ToolBarVarie", "ToolAiuto"}) {
        SCOPED_TRACE(name);
        auto *row = form->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(row, nullptr);
        QWidget *page = row;
        while (page && tabs->indexOf(page) < 0)
            page = page->parentWidget();
        ASSERT_NE(page, nullptr);
        const int tab = tabs->indexOf(page);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(tab).center());
        ASSERT_EQ(tabs->currentIndex(), tab);
        QToolButton *back = button((page->objectName().toStdString() + "_indietro").c_str());
        QToolButton *forward = button((page->objectName().toStdString() + "_avanti").c_str());
        ASSERT_NE(back, nullptr);
        ASSERT_NE(forward, nullptr);
        QWidget *viewport = form->findChild<QScrollArea *>(page->objectName() + QStringLiteral("_area"))->viewport();
        if (forward->isVisible())
            ++scrolling;
        for (QToolButton *b : row->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
            if (!b->isVisibleTo(row))
                continue;
            SCOPED_TRACE(b->objectName().toStdString());
            for (int clicks = 0; !whole(b) && clicks < 60; ++clicks) {
                const bool beyond = b->mapTo(viewport, QPoint(b->width(), 0)).x() > viewport->width();
                QTest::mouseClick(beyond ? forward : back, Qt::LeftButton);
            }
            EXPECT_TRUE(whole(b));
        }
    }
    // At this width the edit row does not fit: its last button needed the arrow.
    EXPECT_GE(scrolling, 1);
    QToolButton *last = button("Butt_copiaProprieta");
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier,
                      tabs->tabBar()->tabRect(tabs->indexOf(form->findChild<QWidget *>(QStringLiteral("TabEdita")))).center());
    ASSERT_TRUE(last->isVisible());
    for (int clicks = 0; !whole(last) && clicks < 60; ++clicks)
        QTest::mouseClick(button("TabEdita_avanti"), Qt::LeftButton);
    ASSERT_TRUE(whole(last));
    EXPECT_FALSE(button("TabEdita_avanti")->isEnabled());
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("Command:COPYPROP")));
}
