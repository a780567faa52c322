// The layer table dialog through the LAYER command: cells, swatches, the used layers, and what
// is written back however the dialog is closed.
#include "cadserver/window/Fomcad.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QStyle>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace kelvast;
using namespace drawing;
namespace dialogs = platform::dialogs;
using testsupport::FormDriver;

namespace {

// The dialog shares its activation with the CAD window it belongs to; the keys typed into its
// cells need it to be the active window itself.
void makeActive(QDialog &d)
{
    d.activateWindow();
    QTRY_VERIFY(QApplication::activeWindow() == &d);
}

class LayerDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.reset(TFormcad::CreateHosted(nullptr, false, 0));
        form->resize(900, 700);
        form->SetWindowBounds(0, 0, 900, 700);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        for (int i = 0; i < 1000; ++i) {
            (*form->Engine().Layers)[size_t(i)].setVisible(1);
            (*form->Engine().Layers)[size_t(i)].setPenStyle(0);
            (*form->Engine().Layers)[size_t(i)].setPenWidth(1);
        }
    }
    void TearDown() override { form.reset(); }
    TLayerRecord &layer(int i) { return (*form->Engine().Layers)[size_t(i)]; }

    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<TFormcad> form;
};

} // namespace

TEST_F(LayerDialog, NamesAndStatesAreWrittenBackHoweverTheDialogEnds)
{
    enum class End { CloseBox, Escape, Ok };
    for (const End end : {End::CloseBox, End::Escape, End::Ok}) {
        SCOPED_TRACE(int(end));
        layer(5).setName(QStringLiteral("OLD"));
        for (int i : {2, 3, 4})
            layer(i).setVisible(1);
        dialogs.expectForm(QStringLiteral("DialogoLayer"), [end](QDialog &d) {
            makeActive(d);
            FormDriver driver(&d);
            EXPECT_EQ(driver.find<QTableWidget>(QStringLiteral("LayerGrid"))->rowCount(), 1000);
            driver.pickCell(QStringLiteral("LayerGrid"), 3, 6);
            // The first key opens the cell's editor, which takes the rest.
            driver.typeKeys(QStringLiteral("N"));
            driver.typeKeys(QString(49, u'N'));
            driver.pressKey(Qt::Key_Return);
            // One selection of a state cell turns it off, two leave it as it was.
            driver.pickCell(QStringLiteral("LayerGrid"), 4, 3);
            driver.pickCell(QStringLiteral("LayerGrid"), 4, 4);
            driver.pickCell(QStringLiteral("LayerGrid"), 4, 4);
            switch (end) {
            case End::CloseBox:
                d.close();
                break;
            case End::Escape:
                driver.pressKey(Qt::Key_Escape);
                break;
            case End::Ok:
                driver.click(QStringLiteral("OKBtn"));
                break;
            }
        });
        form->SubmitCommandLine(QStringLiteral("LAYER"));
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_EQ(layer(5).name(), QString(40, u'N'));
        EXPECT_EQ(layer(2).visible(), 0);
        EXPECT_EQ(layer(3).visible(), 1);
        EXPECT_EQ(layer(4).visible(), 1);
    }
}

TEST_F(LayerDialog, SwatchesActOnTheCurrentRowAtOnce)
{
    dialogs.expectForm(QStringLiteral("DialogoLayer"), [this](QDialog &d) {
        FormDriver driver(&d);
        // The 0.4 mm pen with the name column current: width 4, the style kept.
        layer(1).setPenStyle(1);
        driver.pickCell(QStringLiteral("LayerGrid"), 3, 2);
        driver.click(QStringLiteral("solida4"));
        EXPECT_EQ(layer(1).penWidth(), 4);
        EXPECT_EQ(layer(1).penStyle(), 1);
        // The dotted pen with the pen column current: its style and width 1.
        driver.pickCell(QStringLiteral("LayerGrid"), 1, 2);
        driver.click(QStringLiteral("dot"));
        EXPECT_EQ(layer(1).penStyle(), 2);
        EXPECT_EQ(layer(1).penWidth(), 1);
        // Fill swatches in any column; the colour goes to the fill in the fill column.
        driver.click(QStringLiteral("Croce"));
        EXPECT_EQ(layer(1).brushStyle(), 6);
        driver.pickCell(QStringLiteral("LayerGrid"), 2, 2);
        driver.click(QStringLiteral("Miocolore"));
        EXPECT_EQ(layer(1).brushColour(), 0x0000FF);
        driver.click(QStringLiteral("OKBtn"));
    });
    dialogs::Answer red;
    red.accepted = true;
    red.colour = QColor(0xFF, 0, 0);
    dialogs.expect(dialogs::Kind::Colour, red);
    form->SubmitCommandLine(QStringLiteral("LAYER"));
    EXPECT_TRUE(dialogs.allUsed());
}

TEST_F(LayerDialog, TheUsedLayersAreListedAndLayerZeroAlways)
{
    layer(7).setName(QStringLiteral("MURI"));
    for (const bool withEntity : {false, true}) {
        if (withEntity)
            ASSERT_TRUE(form->DrawLine({0, 0, 0}, {1, 1, 0}, 7, true));
        QStringList listed;
        dialogs.expectForm(QStringLiteral("DialogoLayer"), [&listed](QDialog &d) {
            auto *list = FormDriver(&d).find<QListWidget>(QStringLiteral("lista_layer_USATI"));
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            FormDriver(&d).click(QStringLiteral("OKBtn"));
        });
        form->SubmitCommandLine(QStringLiteral("LAYER"));
        EXPECT_EQ(listed, withEntity ? QStringList({layer(0).name(), "MURI"}) : QStringList({layer(0).name()}));
    }
}

TEST_F(LayerDialog, EveryHeadingIsShownWhole)
{
    QStringList cut;
    dialogs.expectForm(QStringLiteral("DialogoLayer"), [&cut](QDialog &d) {
        d.show();
        QCoreApplication::processEvents();
        auto *grid = FormDriver(&d).find<QTableWidget>(QStringLiteral("LayerGrid"));
        const QHeaderView *header = grid->horizontalHeader();
        const QFontMetrics fm(header->font());
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QString text = grid->horizontalHeaderItem(c)->text();
            // The text and the header's margins on both sides.
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            if (fm.horizontalAdvance(text) + 2 * margin > header->sectionSize(c))
                cut << QStringLiteral("%1 (%2 px)").arg(text).arg(header->sectionSize(c));
        }
        FormDriver(&d).click(QStringLiteral("OKBtn"));
    });
    form->SubmitCommandLine(QStringLiteral("LAYER"));
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u", ").toStdString();
}

// Mended: a change made in the layer window did not mark the drawing, whose file keeps the layer
// table: a renamed layer was lost without a word when the drawing went ("Chiudi progetto",
// "Esci", another drawing). Every kind of change the window offers now asks to save; a window
// left with nothing changed (a state selected twice) asks as before.
TEST_F(LayerDialog, EveryChangeInTheWindowAsksToSaveBeforeTheDrawingGoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.DIS"));
    const QString saveQuestion = QStringLiteral("Stai abbandonando un disegno; Vuoi salvare le modifiche  ?");
    const QString plainQuestion = QStringLiteral("Stai abbandonando un disegno; vuoi continuare");
    auto clickButton = [this](const char *name) {
        auto *b = form->findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        // The tool bar page that holds it is brought forward first, as the user does.
        auto *tabs = form->findChild<QTabWidget *>(QStringLiteral("Pag_Toolbar"));
        for (int i = 0; tabs && i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(b))
                tabs->setCurrentIndex(i);
        ASSERT_TRUE(b->isVisible()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    // A colour no layer has.
    dialogs::Answer odd;
    odd.accepted = true;
    odd.colour = QColor(0x12, 0x34, 0x56);
    dialogs::Answer cancel;
    cancel.accepted = true;
    cancel.button = dialogs::Cancel;
    dialogs::Answer no = cancel;
    no.button = dialogs::No;

    using Step = std::function<void(FormDriver &)>;
    const struct {
        const char *name;
        Step step;
        bool changes;
        bool colourDialog = false;
    } cases[] = {
        {"nothing", [](FormDriver &) {}, false},
        {"a state selected twice", [](FormDriver &g) { g.pickCell(QStringLiteral("LayerGrid"), 4, 3); g.pickCell(QStringLiteral("LayerGrid"), 4, 3); }, false},
        {"a name typed", [](FormDriver &g) {
             g.pickCell(QStringLiteral("LayerGrid"), 3, 6);
             // The first key opens the cell's editor, which takes the rest.
             g.typeKeys(QStringLiteral("M"));
             g.typeKeys(QStringLiteral("URI"));
             g.pressKey(Qt::Key_Return);
         }, true},
        {"a layer off", [](FormDriver &g) { g.pickCell(QStringLiteral("LayerGrid"), 4, 3); }, true},
        {"a pen width", [](FormDriver &g) { g.pickCell(QStringLiteral("LayerGrid"), 3, 2); g.click(QStringLiteral("solida4")); }, true},
        {"a pen style", [](FormDriver &g) { g.pickCell(QStringLiteral("LayerGrid"), 1, 7); g.click(QStringLiteral("dash")); }, true},
        {"a fill style", [](FormDriver &g) { g.pickCell(QStringLiteral("LayerGrid"), 3, 8); g.click(QStringLiteral("Croce")); }, true},
        {"a pen colour", [](FormDriver &g) { g.pickCell(QStringLiteral("LayerGrid"), 1, 9); g.click(QStringLiteral("Miocolore")); }, true, true},
        {"a fill colour", [](FormDriver &g) { g.pickCell(QStringLiteral("LayerGrid"), 2, 10); g.click(QStringLiteral("Miocolore")); }, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Saved: nothing of the user's is left to lose.
        ASSERT_TRUE(form->SaveDrawing(path, 0));
        dialogs.expectForm(QStringLiteral("DialogoLayer"), [&c](QDialog &d) {
            makeActive(d);
            FormDriver driver(&d);
            c.step(driver);
            driver.click(QStringLiteral("OKBtn"));
        });
        if (c.colourDialog)
            dialogs.expect(dialogs::Kind::Colour, odd);
        clickButton("Layersbutt");
        ASSERT_TRUE(dialogs.allUsed());
        // "Nuovo disegno", and the drawing kept at its question.
        dialogs.expect(dialogs::Kind::Message, c.changes ? cancel : no);
        clickButton("NuovoButt");
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_EQ(dialogs.shown().last().text, c.changes ? saveQuestion : plainQuestion);
    }

    // "Sì" keeps the new name in the drawing's files: it comes back with the drawing.
    dialogs::Answer yes = cancel;
    yes.button = dialogs::Yes;
    dialogs.expect(dialogs::Kind::Message, yes);
    dialogs.expectFile(dialogs::Kind::SaveFile, path);
    dialogs.expect(dialogs::Kind::Message, yes); // the drawing's files are replaced
    clickButton("NuovoButt");
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(dialogs.messages().contains(saveQuestion));
    layer(5).setName(QStringLiteral("ALTRO"));
    ASSERT_TRUE(form->OpenDrawing(path, path));
    EXPECT_EQ(layer(5).name().toStdString(), "MURI");
    EXPECT_EQ(layer(9).brushColour(), 0x563412);
}
