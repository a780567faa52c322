// The views of the sections window of an axis: what each view draws and what a double click in
// it does, the heading's marks, the section editor opened with the related sections of a row,
// removing a section's links, and the CAD input registered again when the window comes back.
#include "sections/forms/straight_axis_double.h"
#include "alignment/core/AxisVertices.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "platform/widgets/dialogs.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/forms/form_polig_sez.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScopeGuard>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace sections;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

// A straight axis from (1000, 2000) eastwards, 0 to 200 m.

struct TViewsFixture : testsupport::TAxisSectionsWindow<> {
    TViewsFixture() : TAxisSectionsWindow({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, testsupport::MasterWithChildrenSections(false), QString())
    {
        Open();
        form.show();
    }
    ~TViewsFixture() { editor.hide(); }
    void choose(const QString &name) { form.ChooseAxis(alignment::TAxisRecord{0, 7, name, 1}); }
    QTableWidget *grid() { return form.findChild<QTableWidget *>(QStringLiteral("gridpolsez")); }
    void doubleClick(int column, int row)
    {
        FormDriver(&form).pickCell(QStringLiteral("gridpolsez"), column, row);
        const QModelIndex at = grid()->model()->index(row - 1, column);
        grid()->scrollTo(at);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, grid()->visualRect(at).center());
    }
    // Where in the log a text starting with that title was drawn, -1 when it was not.
    int titleAt(const QString &title) const
    {
        for (int i = 0; i < cad.Calls.size(); ++i)
            if (cad.Calls[i].startsWith(QStringLiteral("traccia_Testo(")) && cad.Calls[i].contains(u'"' + title))
                return i;
        return -1;
    }
    bool clipBoxEnabled() { return editor.findChild<QToolButton *>(QStringLiteral("Butt_clippBox"))->isEnabled(); }
};

} // namespace

// The children of a master are drawn in its frame before it, and their frames go to the editor;
// a child is opened with its parent drawn in the child's frame, and gets no frames.
TEST(TFormPg_sezViews, EditorOpensWithTheRelatedSectionsReferredToTheRow)
{
    TViewsFixture f;
    FormDriver drive(&f.form);
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    f.cad.Calls.clear();
    drive.click(QStringLiteral("butt_mod_sezione"));
    EXPECT_EQ(f.form.CurrentView(), TFormPg_sez::vSectionEdit);
    ASSERT_TRUE(f.editor.isVisible());
    EXPECT_EQ(f.editor.GetSection().Name, QStringLiteral("M"));
    ASSERT_GE(f.cad.CountOf(QStringLiteral("Nuovo_disegno")), 1);
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("Nuovo_disegno")).first().endsWith(QStringLiteral(".DIS\")")));
    // Children as executive drawings (no layer in the title), left first, then the master.
    const int left = f.titleAt(QStringLiteral("B/L\"")), right = f.titleAt(QStringLiteral("C/R\"")),
              master = f.titleAt(QStringLiteral("A.1/M / TERRENO"));
    ASSERT_GE(left, 0);
    EXPECT_GT(right, left);
    EXPECT_GT(master, right);
    EXPECT_TRUE(f.clipBoxEnabled());
    // Each related section keeps its drawing: no group was erased while opening.
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita")).filter(QStringLiteral("(-1)")).size(),
              f.cad.CountOf(QStringLiteral("Elimina_Gruppo_entita")));

    // The child L of axis B: its parent first, referred to L (the master's line at the parent's
    // distance, layer 7), and no child frames.
    f.choose(QStringLiteral("B"));
    EXPECT_FALSE(f.editor.isVisible());
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    f.cad.Calls.clear();
    drive.click(QStringLiteral("butt_mod_sezione"));
    ASSERT_TRUE(f.editor.isVisible());
    EXPECT_EQ(f.editor.GetSection().Name, QStringLiteral("L"));
    const int parent = f.titleAt(QStringLiteral("A.1/M\"")), child = f.titleAt(QStringLiteral("B/L / TERRENO"));
    ASSERT_GE(parent, 0);
    EXPECT_GT(child, parent);
    EXPECT_FALSE(f.cad.Calls.mid(parent, child - parent).filter(QStringLiteral(", 7, 0)")).isEmpty());
    EXPECT_FALSE(f.clipBoxEnabled());

    // Opened again while shown, the layer unchanged asks nothing (a changed one is offered for
    // saving first); another layer chosen opens the editor again on it.
    const qsizetype asked = f.dialogs.messages().size();
    drive.click(QStringLiteral("butt_mod_sezione"));
    f.cad.Calls.clear();
    drive.chooseItem(QStringLiteral("Lista_strati"), QStringLiteral("PROGETTO"));
    EXPECT_EQ(f.dialogs.messages().size(), asked);
    EXPECT_GE(f.titleAt(QStringLiteral("B/L / PROGETTO")), 0);
    EXPECT_TRUE(f.editor.isVisible());
    EXPECT_TRUE(f.dialogs.allUsed());
}

// What each view shows: its own drawing, the sort and copy buttons only in plan, and the section
// editor's drawing and CAD input in "Modifica Sezioni".
TEST(TFormPg_sezViews, EachViewStartsItsDrawing)
{
    TViewsFixture f;
    FormDriver drive(&f.form);
    // The project has a drawing of its own, which the plan view starts from.
    testsupport::writeBytes(f.dir.filePath(QStringLiteral("PRJ.DIS")), "");
    foundation::SetProjectDrawingOption(true);
    const auto restore = qScopeGuard([] { foundation::SetProjectDrawingOption(false); });
    const QString projectDis = f.dir.filePath(QStringLiteral("PRJ.DIS"));
    ASSERT_EQ(foundation::ProjectDisFileName(f.pol), projectDis);
    const struct {
        const char *view;
        bool projectDrawing;
        bool sortAndCopy;
    } cases[] = {{"Profilo", false, false},          {"Modifica Sezioni", false, false}, {"Modello 3D", false, false},
                 {"Esecutivi Sezioni", false, false}, {"Esecutivo correlate", false, false}, {"Aree Sezioni", false, false},
                 {"Planimetria", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.view);
        f.cad.Calls.clear();
        drive.chooseItem(QStringLiteral("Lista_viste"), QString::fromUtf8(c.view));
        EXPECT_EQ(f.form.CurrentView(), f.form.findChild<QComboBox *>(QStringLiteral("Lista_viste"))->findText(QString::fromUtf8(c.view)));
        const QStringList drawings = f.cad.CallsOf(QStringLiteral("Nuovo_disegno"));
        // (The arrow keys pass the views between: the last drawing is the chosen view's.)
        ASSERT_FALSE(drawings.isEmpty());
        EXPECT_EQ(drawings.last().contains(projectDis), c.projectDrawing) << drawings.last().toStdString();
        EXPECT_EQ(f.form.findChild<QToolButton *>(QStringLiteral("Ordina_butt"))->isEnabled(), c.sortAndCopy);
        EXPECT_EQ(f.form.findChild<QToolButton *>(QStringLiteral("Copia_butt"))->isEnabled(), c.sortAndCopy);
    }
    EXPECT_TRUE(f.dialogs.messages().isEmpty());

    // With the editor open, "Modifica Sezioni" draws its section and gives it the CAD input.
    drive.pickRow(QStringLiteral("gridpolsez"), 1);
    drive.click(QStringLiteral("butt_mod_sezione"));
    ASSERT_TRUE(f.editor.isVisible());
    f.editor.findChild<QToolButton *>(QStringLiteral("cad_butt"))->setChecked(false);
    drive.chooseItem(QStringLiteral("Lista_viste"), QStringLiteral("Planimetria"));
    f.cad.Calls.clear();
    drive.chooseItem(QStringLiteral("Lista_viste"), QStringLiteral("Modifica Sezioni"));
    EXPECT_GE(f.titleAt(QStringLiteral("A.1/S / TERRENO")), 0);
    EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("Zoom_ex()")));
    EXPECT_TRUE(f.editor.findChild<QToolButton *>(QStringLiteral("cad_butt"))->isChecked());
    EXPECT_TRUE(f.cad.Calls.filter(QStringLiteral("set_handle_Mouse(")).last().endsWith(QStringLiteral(", 41)")));
}

// A double click acts after the view: CAD input in plan and profile, the editor or the sheets
// elsewhere, nothing in the 3D model nor on the family of a road axis.
TEST(TFormPg_sezViews, DoubleClicksFollowTheView)
{
    TViewsFixture f;
    FormDriver drive(&f.form);

    // Plan, progressive: a click on the axis moves S to 160.
    f.doubleClick(kAxColProgressive, 2);
    EXPECT_EQ(f.form.InputMode(), 1);
    ASSERT_TRUE(f.cad.PressMouse(1160.0, 2004.0, 0));
    EXPECT_DOUBLE_EQ(foundation::TextToFloat(f.form.Rows().Cell(kAxColProgressive, 2)), 160.0);
    f.cad.SendCode(f.cad.InputReceiver, 253);
    EXPECT_EQ(f.form.InputMode(), 0);

    // Family of a road axis: nothing at all.
    const qsizetype before = f.cad.Calls.size();
    f.doubleClick(kAxColFamily, 2);
    EXPECT_EQ(f.form.InputMode(), 0);
    EXPECT_EQ(f.cad.Calls.mid(before).filter(QStringLiteral("Inizia_Input_Punti")).size(), 0);
    EXPECT_TRUE(f.dialogs.messages().isEmpty());

    // Profile: the ends are picked in plan only; the name column places by progressive and level.
    drive.chooseItem(QStringLiteral("Lista_viste"), QStringLiteral("Profilo"));
    f.dialogs.expectMessage();
    f.doubleClick(kAxColRight, 2);
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Solo per la vista planimetrica"));
    f.doubleClick(kAxColName, 2);
    EXPECT_EQ(f.form.InputMode(), 1);
    f.cad.SendCode(f.cad.InputReceiver, 253);

    // 3D model: nothing.
    drive.chooseItem(QStringLiteral("Lista_viste"), QStringLiteral("Modello 3D"));
    f.cad.Calls.clear();
    f.doubleClick(kAxColName, 1);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_")), 0);
    EXPECT_FALSE(f.editor.isVisible());

    // The sheet views draw the row's sheet; "Modifica Sezioni" opens the editor on it.
    drive.chooseItem(QStringLiteral("Lista_viste"), QStringLiteral("Esecutivi Sezioni"));
    f.cad.Calls.clear();
    f.doubleClick(kAxColName, 2);
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Nuovo_Blocco")), QStringList{QStringLiteral("Nuovo_Blocco(\"S\", 0, 12, 0)")});
    EXPECT_GT(f.cad.CountOf(QStringLiteral("Esegui_Comandi")), 0);
    drive.chooseItem(QStringLiteral("Lista_viste"), QStringLiteral("Aree Sezioni"));
    f.cad.Calls.clear();
    f.doubleClick(kAxColName, 2);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Esegui_Comandi")), 0);
    drive.chooseItem(QStringLiteral("Lista_viste"), QStringLiteral("Esecutivo correlate"));
    f.cad.Calls.clear();
    f.doubleClick(kAxColName, 1);
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Nuovo_Blocco")), QStringList{QStringLiteral("Nuovo_Blocco(\"M\", 0, 12, 0)")});
    drive.chooseItem(QStringLiteral("Lista_viste"), QStringLiteral("Modifica Sezioni"));
    f.doubleClick(kAxColName, 2);
    ASSERT_TRUE(f.editor.isVisible());
    EXPECT_EQ(f.editor.GetSection().Name, QStringLiteral("S"));
    EXPECT_TRUE(f.dialogs.allUsed());
}

// The heading marks the columns a CAD click fills: name to "Dx." in plan, name and progressive
// in the profile, the name alone elsewhere.
TEST(TFormPg_sezViews, HeadingMarksTheColumnsPickedInTheView)
{
    TViewsFixture f;
    FormDriver drive(&f.form);
    QHeaderView *header = f.grid()->horizontalHeader();
    auto marked = [&](int column) {
        const QImage image = header->grab().toImage();
        const int x0 = header->sectionViewportPosition(column);
        for (int x = x0 + 2; x < x0 + 16 && x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() > 150 && c.red() < 80)
                    return true;
            }
        return false;
    };
    const struct {
        const char *view;
        std::array<bool, 6> columns; // 0 to 5
    } cases[] = {{"Planimetria", {false, true, true, true, true, false}},
                 {"Profilo", {false, true, true, false, false, false}},
                 {"Esecutivi Sezioni", {false, true, false, false, false, false}}};
    for (const auto &c : cases) {
        drive.chooseItem(QStringLiteral("Lista_viste"), QString::fromUtf8(c.view));
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(marked(column), c.columns[static_cast<std::size_t>(column)]) << c.view << " column " << column;
    }
}

// The edit panel's fields stand under the grid's columns once the window is shown, and follow a
// column that the user widens by dragging its border in the heading.
TEST(TFormPg_sezViews, TheEditPanelFollowsTheGridColumns)
{
    TViewsFixture f;
    FormDriver drive(&f.form);
    QHeaderView *header = f.grid()->horizontalHeader();
    // Column k holds field k.
    const char *const fields[] = {"label_riga", "Edit_SEZIONE", "Edit_prog", "Edit_Sx",      "Edit_Dx",
                                  "edit_quota", "Checquota",    "EDIT_TIPO", "edit_tipostr", "EDIT_COMMENTO"};
    auto expectUnderColumns = [&](const char *when) {
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            QWidget *w = drive.find(QString::fromLatin1(fields[i]));
            const int column = static_cast<int>(i);
            const int left = header->viewport()->mapTo(&f.form, QPoint(header->sectionViewportPosition(column), 0)).x();
            EXPECT_NEAR(w->mapTo(&f.form, QPoint(0, 0)).x(), left, 1) << when << ' ' << fields[i];
            EXPECT_NEAR(w->width(), header->sectionSize(column), 1) << when << ' ' << fields[i];
        }
    };
    expectUnderColumns("shown");

    const int before = header->sectionSize(kAxColProgressive);
    const int border = header->sectionViewportPosition(kAxColProgressive) + before - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(border, y));
    QTest::mouseMove(header->viewport(), QPoint(border + 40, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(border + 40, y));
    ASSERT_EQ(header->sectionSize(kAxColProgressive), before + 40);
    expectUnderColumns("dragged");
}

// Removing links: asked first; the links go from the list, the row is accepted again (an edited
// comment is kept) and the labels are emptied, for a section with links or without.
TEST(TFormPg_sezViews, RemovingLinksAcceptsTheRowAndEmptiesTheLabels)
{
    TViewsFixture f;
    FormDriver drive(&f.form);
    TSectionsList &list = f.list.List();
    drive.pickRow(QStringLiteral("gridpolsez"), 0);
    EXPECT_FALSE(f.form.findChild<QLineEdit *>(QStringLiteral("EditCorrSx"))->text().isEmpty());

    f.dialogs.expectMessage(platform::dialogs::No);
    drive.click(QStringLiteral("butt_eliminaCorrelazioni"));
    EXPECT_EQ(list.GetSectionRow(list.RowOfCode(1)).LeftChildCode, 2);

    f.dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("butt_eliminaCorrelazioni"));
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Verranno eliminate le correlazione della sezione.Vuoi continuare ?"));
    const foundation::TSectionRecord m = list.GetSectionRow(list.RowOfCode(1));
    EXPECT_EQ(m.LeftChildCode, 0);
    EXPECT_EQ(m.RightChildCode, 0);
    EXPECT_EQ(list.GetSectionRow(list.RowOfCode(2)).ParentCode, 0);
    EXPECT_EQ(list.GetSectionRow(list.RowOfCode(3)).ParentCode, 0);
    for (const char *label : {"EditCorrSx", "EditCorrMaster", "EditCorrDx"})
        EXPECT_TRUE(f.form.findChild<QLineEdit *>(QString::fromLatin1(label))->text().isEmpty()) << label;

    // S has no links: the edited row is still accepted.
    drive.pickRow(QStringLiteral("gridpolsez"), 1);
    drive.setText(QStringLiteral("EDIT_COMMENTO"), QStringLiteral("pozzetto"));
    f.dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("butt_eliminaCorrelazioni"));
    EXPECT_EQ(f.form.Rows().Cell(kAxColComment, 2), QStringLiteral("pozzetto"));
    EXPECT_TRUE(f.form.findChild<QLineEdit *>(QStringLiteral("EditCorrMaster"))->text().isEmpty());
    EXPECT_TRUE(f.dialogs.allUsed());
}

// Coming back to the window registers its CAD input again, unless a new section is being placed;
// the main window's trace drawing replaces each row's group.
TEST(TFormPg_sezViews, ActivationRegistersAgainAndTracesReplaceTheirGroups)
{
    TViewsFixture f;
    f.cad.Calls.clear();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&f.form, &activate);
    ASSERT_FALSE(f.cad.CallsOf(QStringLiteral("set_handle_Mouse")).isEmpty());
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("set_handle_Mouse")).last().endsWith(QStringLiteral(", 41)")));

    f.form.findChild<QToolButton *>(QStringLiteral("new_butt"))->setChecked(true);
    f.cad.Calls.clear();
    QCoreApplication::sendEvent(&f.form, &activate);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("set_handle_Mouse")), 0);
    f.form.findChild<QToolButton *>(QStringLiteral("new_butt"))->setChecked(false);

    f.form.ClearDrawnGroups();
    f.cad.Calls.clear();
    f.form.DrawSectionTraces();
    EXPECT_EQ(f.cad.Calls.filter(QStringLiteral("Nuovo_Blocco(\"SEZIONE_TOPOG\"")).size(), 2);
    const std::int64_t first = f.form.Rows().TraceHandle(1);
    EXPECT_NE(first, 0);
    f.cad.Calls.clear();
    f.form.DrawSectionTraces();
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita")).filter(QStringLiteral("(-1)")).size(), 0);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Elimina_Gruppo_entita")), 2);
    EXPECT_NE(f.form.Rows().TraceHandle(1), first);
}
