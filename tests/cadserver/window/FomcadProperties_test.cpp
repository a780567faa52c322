// The entity property panel as a user works it: entities picked on the drawing, PROPERTIES typed
// on the command line, fields and grid cells edited through the keyboard, one undo per edit, the
// polyline's vertices, the layer of the selection, the dock and the aerial view.
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "drawing/core/inizializzaCad.h"
#include "cadserver/window/Frame_propieta_Entita.h"
#include "cadserver/window/d_Property.h"
#include "foundation/widgets/StringGrid.h"
#include "foundation/widgets/U_TRedit.h"
#include "support/gui/formdriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace kelvast;
using namespace drawing;

namespace {

// Hosts a real TFormcad for each test. Entities are stored through the form or its engine, picked
// with clicks on the surface, and opened with PROPERTIES. Results are read back from the entity
// records and the panel's widgets. The form owns the engine and widgets, so references and
// pointers obtained through it end with the form.
class CadProperties : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every window starts with the panel folded away, whatever the window before left.
        savedPanel = CadDisplaySettings().panelVisible;
        CadDisplaySettings().panelVisible = false;
        form.reset(TFormcad::CreateHosted(nullptr, false, 0));
        form->resize(1100, 800);
        form->SetWindowBounds(0, 0, 1100, 800);
        form->activateWindow();
        // command() and undo() send keys to QApplication::focusWidget(), which is null while no
        // window of the application is active. A failure here skips the test body, but TearDown
        // still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        driver = std::make_unique<testsupport::FormDriver>(form.get());
        line = form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    }
    void TearDown() override
    {
        // The driver was built on the raw form pointer, so it goes first.
        driver.reset();
        form.reset();
        // Restored after the form is destroyed, so nothing the closing window does to the shared
        // flag can outlast the test.
        CadDisplaySettings().panelVisible = savedPanel;
    }

    Tcadeng &engine() { return form->Engine(); }
    // RecordAt can return null, and this dereferences it unchecked: pass only the index of a
    // record that is still stored.
    const TEntityRecord &at(int32_t i) { return *engine().Entities->RecordAt(i); }
    // Returns the index of the new line, which is the last record right after the call. Read it
    // before anything else is stored.
    int32_t storeLine(const TRpoint &p, const TRpoint &q, int32_t layer = 1)
    {
        EXPECT_TRUE(form->DrawLine(p, q, layer, true));
        return engine().Entities->LastIndex();
    }
    // A polyline group through the points; the index of its head.
    int32_t storePolyline(const std::vector<TRpoint> &points)
    {
        // The head, the segments and the group end must be stored in this order. N points give N-1
        // lines, so four points make an open polyline of three segments; nothing joins the last
        // point to the first.
        const int32_t head = engine().AddPolylineHead(1, true, true);
        TEntityRecord r;
        for (size_t i = 1; i < points.size(); ++i)
            engine().AddLine(points[i - 1], points[i], 1, true, r);
        engine().AddGroupEnd(true);
        return head;
    }
    // A plain click on the drawing (selects what is there when no command runs).
    void click(double x, double y)
    {
        // Pending resize and layout events run first, so the pixel is worked out from the view
        // that will receive the click.
        QApplication::processEvents();
        const QPoint p = form->ViewToPixel(TRpoint{x, y, 0});
        QTest::mouseMove(form->Surface(), p);
        QTest::mouseClick(form->Surface(), Qt::LeftButton, Qt::NoModifier, p);
    }
    void command(const QString &text)
    {
        form->FocusCommandLine();
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Picks with one click per point, then starts the command. The order matters: once PROPERTIES
    // runs, a click on the drawing chooses a grid row or moves a point. Several picks add up to
    // one selection, and each point must lie on its entity.
    void properties(std::initializer_list<std::pair<double, double>> picks)
    {
        engine().Redraw(true);
        for (const auto &[x, y] : picks)
            click(x, y);
        command(QStringLiteral("PROPERTIES"));
    }
    // Esc ends PROPERTIES; "U" then takes back one step.
    void undo()
    {
        // Esc also empties the selection, so after undo() entities have to be found by their index
        // or by walking the store, not through Selection.
        form->FocusCommandLine();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        command(QStringLiteral("U"));
    }
    TFramePropEntita *panel() { return form->PropertyPanel(); }
    int page() { return driver->find<QTabWidget>(QStringLiteral("PagineTipoEntita"))->currentIndex(); }
    foundation::TStringGrid *grid() { return driver->find<foundation::TStringGrid>(QStringLiteral("GrigliaNodi")); }
    QString selectionLabel() { return driver->text(QStringLiteral("Label_Selezione")); }
    // Enter in a cell editor: the cell is committed once the event loop turns.
    void commitCell()
    {
        driver->pressKey(Qt::Key_Return);
        QApplication::processEvents();
    }
    void enter(const QString &field, const QString &text)
    {
        driver->setText(field, text);
        driver->pressKey(Qt::Key_Return);
    }

    bool savedPanel = false;
    std::unique_ptr<TFormcad> form;
    std::unique_ptr<testsupport::FormDriver> driver;
    QComboBox *line = nullptr;
};

// Compares each coordinate on its own. Points that come from a mouse click need a wider tolerance
// than the default, because a click lands on a whole pixel.
void expectPoint(const TRpoint &p, double x, double y, double z = 0, double tolerance = 1e-6)
{
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_NEAR(p.z, z, tolerance);
}

} // namespace

TEST_F(CadProperties, LinePageShowsWorldPointsAndALengthEditMovesTheSecondPointWithOneUndo)
{
    const double a = M_PI / 6;
    const int32_t l = storeLine({10, 20, 0}, {10 + 5 * std::cos(a), 20 + 5 * std::sin(a), 0});
    // Picks the middle of the line, about (12.165, 21.25), away from both ends.
    properties({{10 + 2.5 * std::cos(a), 20 + 2.5 * std::sin(a)}});
    ASSERT_TRUE(form->PropertyForm()->isVisible());
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("PROPERTIES")));
    EXPECT_EQ(selectionLabel(), QStringLiteral(" n° : 1 Linea"));
    EXPECT_EQ(page(), TFramePropEntita::pgLine);
    // Row 0 is the header, so the line's first point is row 1 and its second row 2. Cells takes
    // the column first: 1 is X, 2 is Y, 3 is Z and 4 the "..." cell.
    ASSERT_EQ(grid()->RowCount(), 3);
    // Dimension decimals + 2.
    EXPECT_EQ(grid()->Cells(1, 1), QStringLiteral("10.0000"));
    EXPECT_EQ(grid()->Cells(2, 1), QStringLiteral("20.0000"));
    EXPECT_EQ(grid()->Cells(4, 2), QStringLiteral("..."));
    EXPECT_NEAR(driver->find<foundation::TRedit>(QStringLiteral("LineaLung"))->Getvalore(), 5, 1e-4);
    EXPECT_NEAR(driver->find<foundation::TRedit>(QStringLiteral("LineaAngoloXY"))->Getvalore(), 30, 1e-4);

    enter(QStringLiteral("LineaLung"), QStringLiteral("10"));
    expectPoint(at(l).p1(), 10, 20);
    // The first point and the direction stay: 10 + 10 cos 30° = 18.660254 and 20 + 10 sin 30° =
    // 25.
    expectPoint(at(l).p2(), 10 + 8.660254, 25);
    EXPECT_NEAR(grid()->Cells(1, 2).toDouble(), 18.6603, 1e-4);

    undo();
    expectPoint(at(l).p2(), 10 + 5 * std::cos(a), 20 + 5 * std::sin(a));
}

TEST_F(CadProperties, TypedGridPointsAndPicksMoveTheCurrentRowAndAClickSelectsTheNearestRow)
{
    const int32_t l = storeLine({0, 0, 0}, {40, 0, 0});
    properties({{20, 0}});
    // A typed cell and Enter move that point.
    driver->pickCell(QStringLiteral("GrigliaNodi"), 2, 2);
    // The letter must not reach the value: the cell commits as 7.
    driver->typeKeys(QStringLiteral("a7"));
    commitCell();
    expectPoint(at(l).p2(), 40, 7);
    // A click on the drawing picks the row whose point is nearest.
    click(1, 6);
    // From (1, 6) the first point is about 6.1 away and the second, now at (40, 7), about 39, so
    // row 1 wins. From (39, 6) the second is only about 1.4 away.
    EXPECT_EQ(grid()->Row(), 1);
    click(39, 6);
    EXPECT_EQ(grid()->Row(), 2);
    // The "..." cell: the next click on the drawing moves that row's point.
    driver->pickCell(QStringLiteral("GrigliaNodi"), 4, 1);
    // The value is the row armed for the next click.
    EXPECT_EQ(panel()->PickMovesPoint(), 1);
    click(-10, -10);
    // The target passes through a whole pixel and back to world units, hence the tolerance of 0.5.
    expectPoint(at(l).p1(), -10, -10, 0, 0.5);
    expectPoint(at(l).p2(), 40, 7);
}

TEST_F(CadProperties, TwoLinesShowTheGenericPageAndALayerChangeMovesBothInOneStep)
{
    const int32_t a = storeLine({0, 0, 0}, {40, 0, 0});
    const int32_t b = storeLine({0, 20, 0}, {40, 20, 0});
    properties({{20, 0}, {20, 20}});
    EXPECT_EQ(selectionLabel(), QStringLiteral(" n° : 2 Entita varie"));
    EXPECT_EQ(page(), TFramePropEntita::pgGeneric);
    // Only the header is left: the generic page lists no points.
    EXPECT_EQ(grid()->RowCount(), 1);
    // The panel's own layer list (the bottom bar has one of the same name).
    testsupport::FormDriver onPanel(panel());
    auto *layers = onPanel.find<QComboBox>(QStringLiteral("listalayer"));
    // storeLine put both lines on layer 1, and the list index matches the layer number here, so
    // item 2 below stands for layer 2.
    EXPECT_EQ(layers->currentIndex(), 1);
    onPanel.chooseItem(QStringLiteral("listalayer"), layers->itemText(2));
    EXPECT_EQ(at(a).layer(), 2);
    EXPECT_EQ(at(b).layer(), 2);
    undo();
    EXPECT_EQ(at(a).layer(), 1);
    EXPECT_EQ(at(b).layer(), 1);
}

TEST_F(CadProperties, CircleRadiusIsRebuiltAroundItsCentreAndATinyRadiusIsIgnored)
{
    form->DrawCircle3P({10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, 1, true);
    const int32_t c = engine().Entities->LastIndex();
    // The three points give a circle of radius 10 around the origin; the pick is on its outline,
    // not at its centre.
    properties({{10, 0}});
    EXPECT_EQ(page(), TFramePropEntita::pgCircle);
    enter(QStringLiteral("RaggioCerchio"), QStringLiteral("7"));
    EXPECT_NEAR(at(c).radius(), 7, 1e-9);
    expectPoint(at(c).p4(), 0, 0);
    // A refused radius must not leave an undo step either: the single undo below has to take back
    // the change to 7 and give 10 again.
    enter(QStringLiteral("RaggioCerchio"), QStringLiteral("0"));
    EXPECT_NEAR(at(c).radius(), 7, 1e-9);
    undo();
    EXPECT_NEAR(at(c).radius(), 10, 1e-9);
}

TEST_F(CadProperties, TextFieldsAreWrittenBackOnEnterAndOnTheOpaqueBox)
{
    TEntityRecord r;
    engine().AddText({0, 0, 0}, 1, QStringLiteral("VECCHIO"), 5, 0, false, true, r);
    const int32_t t = engine().Entities->LastIndex();
    properties({{2, 2}});
    ASSERT_EQ(page(), TFramePropEntita::pgText);
    enter(QStringLiteral("Testo_text"), QStringLiteral("NUOVO"));
    EXPECT_EQ(at(t).text(), QStringLiteral("NUOVO"));
    enter(QStringLiteral("TestoH"), QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(at(t).textHeight(), 2.5);
    driver->tick(QStringLiteral("TestoOpaco"));
    EXPECT_EQ(at(t).byteAt(TEntityRecord::kOffTextOpaque), 1);
}

TEST_F(CadProperties, PolylineVerticesAreInsertedDeletedAndTheGroupRebuilt)
{
    storePolyline({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}});
    properties({{10, 0}});
    ASSERT_EQ(page(), TFramePropEntita::pgPolyline);
    // The header and four vertices.
    ASSERT_EQ(grid()->RowCount(), 5);
    EXPECT_FALSE(driver->find<QCheckBox>(QStringLiteral("Polilinea_chiusa"))->isChecked());

    // A vertex after row 2, typed into the new row.
    driver->pickCell(QStringLiteral("GrigliaNodi"), 1, 2);
    driver->click(QStringLiteral("Butt_pol_nuovoV"));
    EXPECT_EQ(grid()->RowCount(), 6);
    // Column 0 carries the vertex number, so the last row must be renumbered after the insertion.
    EXPECT_EQ(grid()->Cells(0, 5), QStringLiteral("5"));
    // Selects what the cell editor already holds, so that 30 replaces it instead of being added to
    // it. Only X is typed; Y is expected to be 0, as in row 2.
    driver->pressKey(Qt::Key_A, Qt::ControlModifier);
    driver->typeKeys(QStringLiteral("30"));
    commitCell();
    // Collects the segments of the current selection in order. Slot 0 of the selection is the
    // count and the indexes follow from 1. Call it again after each edit, since a rebuild replaces
    // the group's records and earlier results are copies.
    auto lines = [this] {
        std::vector<std::pair<TRpoint, TRpoint>> out;
        const TSelectionSet &s = engine().Selection;
        for (int32_t k = 1; k <= s[0]; ++k)
            if (at(s[k]).type() == etLine)
                out.push_back({at(s[k]).p1(), at(s[k]).p2()});
        return out;
    };
    ASSERT_EQ(at(engine().Selection[1]).groupName(), QStringLiteral("POLILINEA"));
    auto segments = lines();
    // The vertices are now (0,0), (20,0), (30,0), (20,20) and (0,20), which makes four segments.
    ASSERT_EQ(segments.size(), 4u);
    expectPoint(segments[1].first, 20, 0);
    expectPoint(segments[1].second, 30, 0);
    expectPoint(segments[2].first, 30, 0);

    // Deleting row 3 takes that vertex out again; closing adds the last segment back to the start.
    driver->pickCell(QStringLiteral("GrigliaNodi"), 1, 3);
    driver->click(QStringLiteral("Butt_pol_CancellaV"));
    EXPECT_EQ(grid()->RowCount(), 5);
    EXPECT_EQ(lines().size(), 3u);
    driver->tick(QStringLiteral("Polilinea_chiusa"));
    segments = lines();
    ASSERT_EQ(segments.size(), 4u);
    expectPoint(segments[3].second, 0, 0);

    // Each rebuild is one step: one undo gives the open three-segment polyline back.
    undo();
    int live = 0;
    // Walks the whole store because undo() emptied the selection. Slots can be null, and segments
    // left over from any rebuild would push the count above 3.
    for (int32_t i = 0; i <= engine().Entities->LastIndex(); ++i)
        if (const TEntityRecord *r = engine().Entities->RecordAt(i); r && r->type() == etLine)
            ++live;
    EXPECT_EQ(live, 3);
}

TEST_F(CadProperties, APolylineWhoseEndsDifferByLessThanTheToleranceShowsClosed)
{
    storePolyline({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 1e-11, 0}});
    properties({{10, 0}});
    EXPECT_TRUE(driver->find<QCheckBox>(QStringLiteral("Polilinea_chiusa"))->isChecked());
    // The end at (0, 1e-11) counts as the start again, so four stored points leave three vertices.
    EXPECT_EQ(panel()->Vertices().Count(), 3);
}

TEST_F(CadProperties, TheFormIsATabOnlyOrDockedInTheRightPanel)
{
    QWidget *right = driver->find(QStringLiteral("PannelloDestroImmagine"));
    auto *tabs = driver->find<QTabBar>(QStringLiteral("DockTabs"));
    form->ShowPropertyPanel(false, false);
    EXPECT_FALSE(right->isVisible());
    // The tab must be there even while the panel is folded away, as it is the way to bring it
    // back.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Proprietà"));
    form->ShowPropertyPanel(true, false);
    EXPECT_TRUE(right->isVisible());
    EXPECT_TRUE(form->PropertyForm()->isVisible());
    EXPECT_EQ(form->PropertyForm()->parentWidget(), right);
    // The tab folds the panel away and brings it back.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    EXPECT_FALSE(right->isVisible());
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    EXPECT_TRUE(right->isVisible());
}

TEST_F(CadProperties, TheAerialViewMarksTheWindowAndTwoClicksZoomToThem)
{
    storeLine({0, 0, 0}, {100, 50, 0});
    form->ShowPropertyPanel(true, false);
    command(QStringLiteral("ZOOM"));
    // The option letter is typed without Enter.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A"));
    TFramePropEntita *p = panel();
    EXPECT_EQ(p->RectangleColour(), 0);
    ASSERT_GT(p->AerialScale(), 0);
    auto *view = driver->find<QLabel>(QStringLiteral("VistaAerea"));
    const QRect thumb = p->ThumbnailRect();
    // The corners lie at a quarter and at half of the thumbnail, so the window they span is
    // smaller than the whole picture on both axes.
    const QPoint c1 = thumb.topLeft() + QPoint(thumb.width() / 4, thumb.height() / 4);
    const QPoint c2 = thumb.topLeft() + QPoint(thumb.width() / 2, thumb.height() / 2);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, c1);
    // Taken after the first click, which starts the rectangle, so that the comparison covers only
    // what the mouse moves draw.
    const QImage before = p->AerialPicture();
    // The rubber rectangle follows the mouse in not-xor: taking it back leaves the picture as it was.
    QTest::mouseMove(view, c2);
    EXPECT_NE(p->AerialPicture(), before);
    QTest::mouseMove(view, c1);
    EXPECT_EQ(p->AerialPicture(), before);
    // Both corners are converted before the second click, because the zoom it starts may change
    // how the thumbnail maps to the world.
    const TRpoint w1 = p->ThumbToWorld(c1), w2 = p->ThumbToWorld(c2);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, c2);
    EXPECT_TRUE(form->CommandHistory().contains(QStringLiteral("ZOOM AEREO")));
    const Tcadeng &e = engine();
    // The zoomed window holds the two corners.
    EXPECT_LE(e.WorldMin.x, std::min(w1.x, w2.x) + 1e-9);
    EXPECT_GE(e.WorldMax.x, std::max(w1.x, w2.x) - 1e-9);
    // The stored line is 100 wide, so a narrower view shows that the window really zoomed in.
    EXPECT_LT(e.WorldMax.x - e.WorldMin.x, 100);
    // Two clicks on one pixel ask for an empty window: the view stays as it is.
    const TRpoint low = e.WorldMin, high = e.WorldMax;
    // e refers to the live engine, so the bounds to compare with had to be copied before these
    // clicks.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, c1);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, c1);
    expectPoint(e.WorldMin, low.x, low.y, low.z);
    expectPoint(e.WorldMax, high.x, high.y, high.z);
}

TEST_F(CadProperties, EscapeEmptiesTheSelectionAndThePanel)
{
    storeLine({0, 0, 0}, {40, 0, 0});
    properties({{20, 0}});
    ASSERT_EQ(page(), TFramePropEntita::pgLine);
    form->FocusCommandLine();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(engine().Selection[0], 0);
    EXPECT_EQ(page(), TFramePropEntita::pgDefault);
    // With nothing selected the label shows the count alone, without an entity kind.
    EXPECT_EQ(selectionLabel(), QStringLiteral(" n° : 0"));
}

TEST_F(CadProperties, APolylineThroughItsOwnVertexKeepsEveryVertexWhenRebuilt)
{
    // The fourth segment comes back to the second vertex.
    storePolyline({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, {20, 0, 0}});
    properties({{10, 0}});
    // Five vertices and the header. The second and fifth are both (20, 0) and must keep separate
    // rows.
    ASSERT_EQ(grid()->RowCount(), 6);
    // Edits Z of the first vertex, which forces a rebuild without touching the repeated point.
    driver->pickCell(QStringLiteral("GrigliaNodi"), 3, 1);
    driver->typeKeys(QStringLiteral("5"));
    commitCell();
    std::vector<TEntityRecord> segments;
    const TSelectionSet &s = engine().Selection;
    for (int32_t k = 1; k <= s[0]; ++k)
        if (at(s[k]).type() == etLine)
            segments.push_back(at(s[k]));
    // Four segments need all five vertices: merging the equal points would lose one or bend the
    // last segment away from (20, 0).
    ASSERT_EQ(segments.size(), 4u);
    expectPoint(segments[0].p1(), 0, 0, 5);
    expectPoint(segments[3].p2(), 20, 0);
}
