// Parametric structures of the structural program, worked through the dialog's widgets on a CAD
// window: the section lists and codes from the structural program's tables, the six truss
// patterns, the segment-driven truss, the tank, the 3D frame and what each refuses.
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/d_vxk_param.h"
#include "drawing/core/Cadtypes.h"
#include "foundation/widgets/StringGrid.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace kelvast;
using namespace drawing;

namespace param_test {

// Receives the codes the CAD window sends out as key input. The fixture passes this widget's
// native handle to SetInputReceiver, so a test reads in codes, in order of arrival, what a client
// would have been sent.
class TCodeReceiver : public QLineEdit
{
public:
    QList<int> codes;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Keys such as Shift or the arrows carry no text, and at(0) needs at least one character.
        // A code of 200 arrives as the single character U+00C8 and is stored as 200.
        if (!e->text().isEmpty())
            codes.append(e->text().at(0).unicode());
        QLineEdit::keyPressEvent(e);
    }
};

// The client's version for one test.
struct TVersion {
    // Member initialisers run before the constructor's body, so this holds the old value when the
    // body overwrites it. The destructor then puts it back even if a failed ASSERT leaves the test
    // early. Declare the object before the first open(): the dialog is built there, for the
    // version then in force.
    int32_t saved = ClientVersion();
    explicit TVersion(int32_t v) { ClientVersion() = v; }
    ~TVersion() { ClientVersion() = saved; }
};

// Records the codes passed to the structure-done callback, the second way besides TCodeReceiver in
// which a finished truss is announced. The callback captures this, so the object must stay where
// it was made, and the destructor clears the callback before the list it appends to goes away.
struct TSlotNine {
    QList<int32_t> heard;
    TSlotNine()
    {
        ClientCallbacks().OnClientStructureDone = [this](int32_t code) { heard.append(code); };
    }
    ~TSlotNine() { ClientCallbacks().OnClientStructureDone = nullptr; }
};

// Gives each test a CAD window of its own, a data folder that starts empty, and a receiver for the
// client's codes. Tests open the dialog with open(), work its widgets through a FormDriver, and
// judge the result by the entities the drawing then holds.
class ParametricStructures : public ::testing::Test
{
protected:
    // Runs before the test's body, so the window exists before a TVersion changes the version. A
    // failed ASSERT here keeps the body from running, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(tables.isValid());
        form.reset(TFormcad::CreateHosted(nullptr, false, 0));
        form->resize(900, 700);
        form->SetWindowBounds(0, 0, 900, 700);
        line = form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
        // The receiver must outlive the window that holds its handle. TearDown destroys the window
        // first, and client is also declared before form, so member destruction keeps the same
        // order.
        form->SetInputReceiver(platform::winmsg::handleOf(&client), 1);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->PrintCommandPrompt();
    }
    void TearDown() override { form.reset(); }

    // The structural program's tables of the table reader tests (vxk_tables.py) in the data folder.
    void withTables()
    {
        // The generator writes into the test's temporary folder, and its output is shown if it
        // fails. ASSERT_EQ returns from this helper alone: after a failure the test goes on with
        // the structural folders not set.
        QString out;
        ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 " TVX_TESTS_DIR "/cadserver/window/vxk_tables.py ") +
                                              tables.path(),
                                          &out),
                  0)
            << out.toStdString();
        form->SetStructuralFolders(tables.path(), QString());
    }
    // Clicks the button and returns the library's one dialog. A later call gives back the same
    // object with its earlier state as long as the CAD window lives, so tests that loop set each
    // field they depend on. The checks are EXPECTs because ASSERT cannot be used in a function
    // that returns a value.
    Tdialogo_vxk_param &open()
    {
        // The button is clicked in the CAD window (a dialog hidden while active leaves none active).
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->findChild<QToolButton *>(QStringLiteral("buttVXKparam"))->click();
        Tdialogo_vxk_param *d = ParametricDialog();
        EXPECT_NE(d, nullptr);
        // Driven once the window system made it the active window.
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }));
        return *d;
    }
    void enterPoint(const TRpoint &p)
    {
        // Keeps the prompt up to and including its colon and replaces what follows, so {100, 50,
        // 0} is entered as the prompt and then 100.000000,50.000000,0.000000. Without a colon
        // indexOf gives -1 and the line holds just the coordinates. Format 'f' keeps small values
        // out of exponent notation.
        const QString current = line->currentText();
        line->setEditText(current.left(current.indexOf(u':') + 1) + QString::number(p.x, 'f', 6) + u',' + QString::number(p.y, 'f', 6) +
                          u',' + QString::number(p.z, 'f', 6));
        QTest::keyClick(line, Qt::Key_Return);
    }
    // Copies the live records from index from to the end, so the result stays valid when the
    // drawing changes. LastIndex() is itself a valid index, hence <=. Tests that expect nothing to
    // be generated ask for stored(1), which leaves the record at index 0 out of the question.
    QList<TEntityRecord> stored(int32_t from = 0) const
    {
        QList<TEntityRecord> out;
        const TcadList &list = *form->Engine().Entities;
        // Erased entities keep their place in the list with type etDeleted, so both they and null
        // records have to be passed over. Indexes into the result are therefore not indexes into
        // the engine's list.
        for (int32_t i = from; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() != etDeleted)
                out.append(*r);
        return out;
    }
    // Layers without lines are missing from the map. Callers read it with operator[], which then
    // yields 0, and that is how the frame test sees that no foundation was drawn.
    std::map<int32_t, int> linesByLayer() const
    {
        std::map<int32_t, int> n;
        for (const TEntityRecord &r : stored())
            if (r.type() == etLine)
                ++n[r.layer()];
        return n;
    }
    // Keeps the order of the entity list, so comparing with a whole list also checks the order in
    // which labels were written.
    QStringList texts() const
    {
        QStringList out;
        for (const TEntityRecord &r : stored())
            if (r.type() == etText)
                out << r.text();
        return out;
    }
    static QStringList items(QComboBox *c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }

    QTemporaryDir tables;
    TCodeReceiver client;
    // Owns the CAD window. The line pointer below refers to a child of the window made in SetUp
    // and is valid as long as that window is.
    std::unique_ptr<TFormcad> form;
    QComboBox *line = nullptr;
};

} // namespace param_test

using param_test::ParametricStructures;
using param_test::TSlotNine;
using param_test::TVersion;

TEST_F(ParametricStructures, ListsCarryTheSectionsOfTheTablesAndTheFrameLabelsTheirCodes)
{
    TVersion v(24);
    withTables();
    Tdialogo_vxk_param &d = open();
    testsupport::FormDriver driver(&d);
    // Concrete sections by kind, then steel profiles by type (4, 7, 8, 13), each in file order.
    const QStringList steel = {QStringLiteral("HEA 100"), QStringLiteral("L 120x80x40"), QStringLiteral("TUBO 60"), QStringLiteral("TONDO")};
    // The steel list has no NESSUNA entry, while the foundation and column lists begin with it.
    // Columns take concrete and steel alike, foundation beams concrete alone.
    EXPECT_EQ(items(driver.find<QComboBox>(QStringLiteral("lista_Sezioni_Diag"))), steel);
    EXPECT_EQ(items(driver.find<QComboBox>(QStringLiteral("Lista_TravFond"))),
              QStringList({QStringLiteral("NESSUNA"), QStringLiteral("Rett 30-50"), QStringLiteral("T 30-40")}));
    EXPECT_EQ(items(driver.find<QComboBox>(QStringLiteral("Lista_Pilastri"))),
              QStringList({QStringLiteral("NESSUNA"), QStringLiteral("Rett 30-50"), QStringLiteral("T 30-40")}) + steel);

    // NX 2, NY 1, NZ 3: 12 beams along X, 9 along Y, 18 columns; the foundation floor only with a
    // foundation section.
    const struct {
        // With 2 by 1 bays a floor has 2 * 2 = 4 beams along X, 1 * 3 = 3 along Y and 3 * 2 = 6
        // columns. Three floors give 12, 9 and 18, and the foundation adds one more set of beams,
        // 4 + 3 = 7.
        const char *foundation;
        int foundationBeams;
        const char *label;
    } cases[] = {{"NESSUNA", 0, "Fond. NESSUNA : (0)"}, {"Rett 30-50", 7, "Fond. Rett 30-50 : (1)"}};
    for (const auto &c : cases) {
        // The dialog hides after each frame but the entities stay, so without clearing the second
        // case would count both frames.
        form->ClearEntitiesOnly();
        Tdialogo_vxk_param &again = open();
        testsupport::FormDriver frame(&again);
        frame.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Telai 3D"));
        frame.chooseItem(QStringLiteral("Lista_TravFond"), QString::fromLatin1(c.foundation));
        frame.chooseItem(QStringLiteral("Lista_Pilastri"), QStringLiteral("TUBO 60"));
        frame.click(QStringLiteral("Butt_Telaio3d"));
        std::map<int32_t, int> byLayer = linesByLayer();
        // Layer 4 holds the foundation, 5 the columns, 6 and 7 the beams along X and Y. Those
        // beams are drawn although their section is NESSUNA; the foundation alone depends on
        // having one.
        EXPECT_EQ(byLayer[4], c.foundationBeams) << c.foundation;
        EXPECT_EQ(byLayer[5], 18);
        EXPECT_EQ(byLayer[6], 12);
        EXPECT_EQ(byLayer[7], 9);
        // The number in brackets is a code, not the row in the list: TUBO 60 is the third steel
        // profile yet carries 1007. Steel codes start above 1000, concrete ones at 1, and NESSUNA
        // is 0.
        EXPECT_EQ(texts(), QStringList({QString::fromLatin1(c.label), QStringLiteral("Pil. TUBO 60 : (1007)"),
                                        QStringLiteral("TravX. NESSUNA : (0)"), QStringLiteral("TravY. NESSUNA : (0)")}));
        EXPECT_FALSE(again.isVisible());
    }
}

TEST_F(ParametricStructures, SixWebPatterns)
{
    TVersion v(22);
    // Per pattern: posts inside the span, and the rising (bottom left to top right) and falling
    // diagonals of the first two bays.
    const struct {
        int kind, posts, rising1, falling1, rising2, falling2;
    } cases[] = {{1, 5, 1, 1, 1, 1}, {2, 5, 0, 1, 1, 0}, {3, 5, 1, 0, 0, 1},
                 {4, 5, 1, 0, 1, 0}, {5, 5, 0, 1, 0, 1}, {6, 0, 1, 1, 1, 1}};
    for (const auto &c : cases) {
        form->ClearEntitiesOnly();
        Tdialogo_vxk_param &d = open();
        testsupport::FormDriver driver(&d);
        driver.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Reticolari 2D"));
        // Without symmetry just the half span of 1000 is drawn, five bays of 200, which gives the
        // 5 chord lines and the 6 + 6 nodes expected below.
        driver.tick(QStringLiteral("CheckSimm"), false);
        driver.click(QStringLiteral("butt_ret") + QString::number(c.kind));
        // Indexed directly by bay number, 1 or 2, so element 0 stays unused.
        int posts = 0, endPosts = 0, rising[3] = {}, falling[3] = {};
        int bottom = 0, top = 0, nodes = 0;
        for (const TEntityRecord &r : stored()) {
            nodes += r.type() == etNode;
            if (r.type() != etLine)
                continue;
            bottom += r.layer() == 2;
            top += r.layer() == 1;
            if (r.layer() != 3)
                continue;
            // The direction in which a line was stored does not matter once its left end is in a.
            // A diagonal that starts at y 0 then rises, and one that starts higher falls.
            TRpoint a = r.p1(), b = r.p2();
            if (a.x > b.x)
                std::swap(a, b);
            // Posts are the upright members. The one at x 0 is counted apart because each pattern
            // has it, even pattern 6, which has no other posts.
            if (std::fabs(a.x - b.x) < 1e-9) {
                (a.x < 1e-9 ? endPosts : posts) += 1;
                continue;
            }
            // A left end at 200 gives 200 / 200 + 1 = bay 2. Rounding instead of truncating keeps
            // an end at 199.9999999 from slipping into bay 1.
            const int bay = static_cast<int>(std::lround(a.x / 200)) + 1;
            // Besides limiting the check to the part where the patterns differ, this keeps the
            // index inside the three-element arrays.
            if (bay <= 2)
                (a.y < 1e-9 ? rising : falling)[bay] += 1;
        }
        EXPECT_EQ(bottom, 5) << c.kind;
        EXPECT_EQ(top, 5) << c.kind;
        EXPECT_EQ(nodes, 12) << c.kind;
        EXPECT_EQ(endPosts, 1) << c.kind;
        EXPECT_EQ(posts, c.posts) << c.kind;
        EXPECT_EQ(rising[1], c.rising1) << c.kind;
        EXPECT_EQ(falling[1], c.falling1) << c.kind;
        EXPECT_EQ(rising[2], c.rising2) << c.kind;
        EXPECT_EQ(falling[2], c.falling2) << c.kind;
        // An older client's dialog closes after the truss.
        EXPECT_FALSE(d.isVisible());
    }
}

TEST_F(ParametricStructures, FieldLengthsMustAddUpToTheHalfSpan)
{
    TVersion v(22);
    testsupport::ScriptedDialogs boxes;
    const struct {
        // Five fields of 200 make 1000, the half span. Five of 200.1 make 1000.5, which must be
        // refused.
        const char *length;
        bool generated;
    } cases[] = {{"200", true}, {"200.1", false}};
    for (const auto &c : cases) {
        form->ClearEntitiesOnly();
        Tdialogo_vxk_param &d = open();
        testsupport::FormDriver driver(&d);
        driver.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Reticolari 2D"));
        for (int row = 1; row <= 5; ++row) {
            driver.pickCell(QStringLiteral("Campi_reticolare"), 1, row);
            // The first key opens the cell's editor, which takes the rest; letters do not go in.
            const QString length = QString::fromLatin1(c.length);
            driver.typeKeys(length.left(1));
            driver.typeKeys(length.mid(1) + QStringLiteral("y"));
            // Return confirms the cell and leaves the dialog open.
            driver.pressKey(Qt::Key_Return);
            // Lets events posted by the Return key run first, so a dialog that closed late would
            // be caught by the next check.
            QCoreApplication::processEvents();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(driver.find<foundation::TStringGrid>(QStringLiteral("Campi_reticolare"))->Cells(1, row), QString::fromLatin1(c.length));
        }
        // The box opens while the click is still being handled, so its answer has to be scripted
        // beforehand.
        if (!c.generated)
            boxes.expectMessage(platform::dialogs::Abort);
        driver.click(QStringLiteral("butt_ret1"));
        EXPECT_EQ(stored(1).isEmpty(), !c.generated) << c.length;
    }
    // One message for two cases: the accepted lengths must not have raised a box.
    EXPECT_EQ(boxes.messages(), QStringList({QStringLiteral("Somma delle lunghezze dei campi diversa dalla semilunghezza")}));
    EXPECT_TRUE(boxes.allUsed());
}

TEST_F(ParametricStructures, ManyFieldsStillAddUpAndTheEndPostNeedsSomeHeight)
{
    TVersion v(22);
    testsupport::ScriptedDialogs boxes;
    // 60 fields of 1000 / 60 rounded to three decimals: the grid the dialog fills must generate.
    const struct {
        // 1000 / 60 becomes 16.667, and sixty of those make 1000.02, so the sum check has to
        // tolerate 0.02 while still refusing the 1000.5 of the test before. The first two rows
        // bracket the height from which the end post is drawn: none at 0.001, one at 0.002.
        const char *h1, *fields;
        int endPosts;
    } cases[] = {{"0.001", "5", 0}, {"0.002", "5", 1}, {"100", "60", 1}};
    for (const auto &c : cases) {
        form->ClearEntitiesOnly();
        Tdialogo_vxk_param &d = open();
        testsupport::FormDriver driver(&d);
        driver.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Reticolari 2D"));
        driver.setText(QStringLiteral("edit_H1"), QString::fromLatin1(c.h1));
        driver.setText(QStringLiteral("edit_ncampi"), QString::fromLatin1(c.fields));
        driver.tick(QStringLiteral("CheckSimm"), false);
        driver.click(QStringLiteral("butt_ret6"));
        int endPosts = 0, lines = 0;
        for (const TEntityRecord &r : stored()) {
            lines += r.type() == etLine;
            endPosts += r.type() == etLine && r.layer() == 3 && std::fabs(r.p1().x) < 1e-9 && std::fabs(r.p2().x) < 1e-9;
        }
        // Shows that the truss was drawn at all; otherwise a refused truss would pass the row that
        // expects no end post.
        EXPECT_GT(lines, 0) << c.h1 << " " << c.fields;
        EXPECT_EQ(endPosts, c.endPosts) << c.h1;
    }
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(ParametricStructures, SymmetricTrussIsMirroredAboutTheHalfSpanWithItsLabelsThere)
{
    TVersion v(22);
    withTables();
    Tdialogo_vxk_param &d = open();
    testsupport::FormDriver driver(&d);
    driver.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Reticolari 2D"));
    driver.click(QStringLiteral("butt_ret4"));
    double maxX = 0;
    int lines = 0;
    QStringList labels;
    for (const TEntityRecord &r : stored()) {
        if (r.type() == etLine) {
            ++lines;
            maxX = std::max({maxX, r.p1().x, r.p2().x});
        } else if (r.type() == etText) {
            // The labels stand at the half span of 1000, the mirror axis, and are written once and
            // not once per half.
            EXPECT_NEAR(r.p1().x, 1000, 1e-9);
            labels << r.text();
        }
    }
    EXPECT_NEAR(maxX, 2000, 1e-9);
    // One half has 5 bottom and 5 top lines, the end post, and for pattern 4 five posts and five
    // diagonals, 21 in all. Mirroring gives exactly 42, so no line lying on the axis is dropped.
    EXPECT_EQ(lines, 2 * (5 + 5 + 1 + 10));
    EXPECT_EQ(labels, QStringList({QStringLiteral("Corrente inf. HEA 100 : (1001)"), QStringLiteral("Corrente Sup. HEA 100 : (1001)"),
                                   QStringLiteral("Asta diag. HEA 100 : (1001)")}));
    ASSERT_EQ(form->Engine().Selection[0], static_cast<int32_t>(stored().size()) - 1);
}

TEST_F(ParametricStructures, SegmentModePlacesTheTrussUprightOnTheSegmentAndTellsTheClient)
{
    TVersion v(24);
    TSlotNine slot;
    withTables();
    Tdialogo_vxk_param &d = open();
    testsupport::FormDriver driver(&d);
    driver.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Reticolari 2D"));
    driver.chooseItem(QStringLiteral("lista_Sezioni_Sup"), QStringLiteral("TUBO 60"));
    driver.click(QStringLiteral("butt_ret1"));
    // At version 24 the button draws nothing yet. The dialog steps aside and the next two points
    // entered in the CAD window give the segment, while at version 22 the same button draws at
    // once and closes the dialog.
    EXPECT_TRUE(d.isMinimized());
    EXPECT_EQ(d.SegmentKind(), 1);
    // The segment runs along Y, 30 long, so a truss left lying on the X axis would fail the checks
    // on x and y. Half of 30 gives the 15.000 read back from edit_L.
    enterPoint({100, 50, 0});
    enterPoint({100, 80, 0});
    // Half the segment is the half span (symmetric truss); metres from version 23 on.
    EXPECT_EQ(driver.text(QStringLiteral("edit_L")), QStringLiteral("15.000"));
    // The code must arrive exactly once by each way, as a character in the receiver's window and
    // through the callback.
    EXPECT_EQ(client.codes, QList<int>({200}));
    EXPECT_EQ(slot.heard, QList<int32_t>({200}));
    double zMax = -1;
    for (const TEntityRecord &r : stored()) {
        if (r.type() != etLine)
            continue;
        for (const TRpoint &p : {r.p1(), r.p2()}) {
            EXPECT_NEAR(p.x, 100, 1e-9);
            EXPECT_GE(p.y, 50 - 1e-9);
            EXPECT_LE(p.y, 80 + 1e-9);
            zMax = std::max(zMax, p.z);
        }
    }
    // The height goes into Z, since x and y are already taken up by the segment.
    EXPECT_NEAR(zMax, 2, 1e-9);
    EXPECT_TRUE(texts().contains(QStringLiteral("Corrente Sup. TUBO 60 : (1007)")));
    // The segment kind is still set after a truss has been placed.
    EXPECT_EQ(d.SegmentKind(), 1);
}

TEST_F(ParametricStructures, TrussWithoutASectionForEveryMemberIsRefusedBeforeDrawing)
{
    TVersion v(24);
    testsupport::ScriptedDialogs boxes;
    // The pass without tables has to come first, because the folders set by withTables() stay set
    // on the window. The first pass has no sections to choose from; the second has them but names
    // one that is not in the list.
    for (bool tablesThere : {false, true}) {
        if (tablesThere)
            withTables();
        Tdialogo_vxk_param &d = open();
        testsupport::FormDriver driver(&d);
        driver.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Reticolari 2D"));
        if (tablesThere)
            driver.setText(QStringLiteral("lista_Sezioni_Diag"), QStringLiteral("IPE 999"));
        driver.click(QStringLiteral("butt_ret2"));
        enterPoint({0, 0, 0});
        // Taken after the first point, so any difference found below comes from the second one.
        // That point completes the segment and triggers the check.
        const int32_t before = form->Engine().Entities->Count();
        const int undoLevels = form->Engine().UndoStack->Counter();
        boxes.expectMessage(platform::dialogs::Abort);
        enterPoint({30, 0, 0});
        EXPECT_EQ(form->Engine().Entities->Count(), before) << tablesThere;
        // An unchanged undo counter shows that the refusal comes before an undo level is opened,
        // so the user is not left with an empty step to undo.
        EXPECT_EQ(form->Engine().UndoStack->Counter(), undoLevels) << tablesThere;
        EXPECT_TRUE(client.codes.isEmpty());
    }
    EXPECT_EQ(boxes.messages().size(), 2);
    EXPECT_EQ(boxes.messages().first(), QStringLiteral("Scegliere dall'elenco la sezione di ogni asta"));
}

TEST_F(ParametricStructures, TankIsASurfaceOfRevolutionOrRefusedForBadData)
{
    TVersion v(22);
    testsupport::ScriptedDialogs boxes;
    Tdialogo_vxk_param &d = open();
    testsupport::FormDriver driver(&d);
    driver.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Serbatoi"));
    // A refused tank leaves the dialog open, which is why the same d and driver can correct the
    // radius and try again below.
    driver.setText(QStringLiteral("edit_raggios1"), QStringLiteral("0"));
    boxes.expectMessage(platform::dialogs::Abort);
    driver.click(QStringLiteral("Butt_serba1"));
    EXPECT_EQ(boxes.messages(), QStringList({QStringLiteral("Dati geometrici non congruenti")}));
    EXPECT_TRUE(stored(1).isEmpty());

    driver.setText(QStringLiteral("edit_raggios1"), QStringLiteral("200"));
    driver.click(QStringLiteral("Butt_serba1"));
    int faces = 0, lines = 0;
    double rimRadius = 0;
    for (const TEntityRecord &r : stored()) {
        lines += r.type() == etLine;
        if (r.type() == etShape) {
            ++faces;
            // Measures each corner's distance from the upright axis through x 200, y 0. The
            // greatest must equal the radius entered, so the tank touches x 0.
            for (const TRpoint &p : {r.p1(), r.p2(), r.p3(), r.p4()})
                rimRadius = std::max(rimRadius, std::hypot(p.x - 200, p.y));
        }
    }
    // 20 steps round of the 5 bottom and 10 wall segments; the profile itself is gone.
    EXPECT_EQ(faces, 20 * 15);
    // stored() skips deleted records, so a profile that was drawn for the revolution and then
    // erased does not count here.
    EXPECT_EQ(lines, 0);
    EXPECT_NEAR(rimRadius, 200, 1e-6);
}

TEST_F(ParametricStructures, ClientVersionGatesListsFrameAndUnits)
{
    const struct {
        int32_t version;
        bool lists, frame, solidify;
        const char *h1;
        bool spanReadOnly;
    } cases[] = {{22, false, false, false, "100.000", false}, {23, true, true, false, "1.000", true}, {24, true, true, true, "1.000", true}};
    for (const auto &c : cases) {
        // Has to come before the window and dialog are made, and goes back to the old version at
        // the end of each pass.
        TVersion v(c.version);
        // A new window empties the library's reference: the dialog is made anew for this version.
        form.reset(TFormcad::CreateHosted(nullptr, false, 0));
        EXPECT_EQ(ParametricDialog(), nullptr);
        Tdialogo_vxk_param &d = open();
        testsupport::FormDriver driver(&d);
        // isVisibleTo() tells whether the widget would show along with the dialog, so the answer
        // does not hang on the dialog's own state.
        EXPECT_EQ(driver.find<QWidget>(QStringLiteral("GridPanel1"))->isVisibleTo(&d), c.lists) << c.version;
        auto *pages = driver.find<QTabWidget>(QStringLiteral("PageControl1"));
        EXPECT_EQ(pages->isTabVisible(pages->indexOf(driver.find<QWidget>(QStringLiteral("TabTelai3D")))), c.frame) << c.version;
        EXPECT_EQ(driver.find<QWidget>(QStringLiteral("CheckSolidificaAste"))->isVisibleTo(&d), c.solidify) << c.version;
        // The same height in both units: 100.000 centimetres up to version 22, 1.000 metre from 23
        // on.
        EXPECT_EQ(driver.text(QStringLiteral("edit_H1")), QString::fromLatin1(c.h1)) << c.version;
        EXPECT_EQ(driver.find<QLineEdit>(QStringLiteral("edit_L"))->isReadOnly(), c.spanReadOnly) << c.version;
    }
}

TEST_F(ParametricStructures, TheClientSeesSolidifyAndShowsOrHidesTheDialog)
{
    TVersion v(24);
    // With no dialog made yet the question is answered with false, and asking to show the dialog
    // does not create one.
    EXPECT_FALSE(form->ParametricSolidifyChecked());
    form->SetParametricDialogVisible(true);
    EXPECT_EQ(ParametricDialog(), nullptr);
    Tdialogo_vxk_param &d = open();
    testsupport::FormDriver driver(&d);
    driver.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Reticolari 2D"));
    // At version 24 the box starts ticked, so the false read before came from the missing dialog.
    EXPECT_TRUE(form->ParametricSolidifyChecked());
    driver.tick(QStringLiteral("CheckSolidificaAste"), false);
    EXPECT_FALSE(form->ParametricSolidifyChecked());
    form->SetParametricDialogVisible(false);
    EXPECT_FALSE(d.isVisible());
    form->SetParametricDialogVisible(true);
    EXPECT_TRUE(d.isVisible());
    // Cancelling hides the dialog without destroying it, so d stays valid for the comparison
    // below.
    driver.click(QStringLiteral("butt_annulla"));
    EXPECT_FALSE(d.isVisible());
    // Opened again, it is the same dialog with the user's choices.
    EXPECT_EQ(&open(), &d);
    EXPECT_FALSE(form->ParametricSolidifyChecked());
}

TEST_F(ParametricStructures, TablesPastTheListLimitsAreRefused)
{
    TVersion v(24);
    testsupport::ScriptedDialogs boxes;
    QFile ascem(tables.filePath(QStringLiteral("ascem.dat")));
    ASSERT_TRUE(ascem.open(QIODevice::WriteOnly));
    // One record more than a list takes. The file is made of 96-byte records, the first of which
    // holds the count, hence n + 1 records in the buffer.
    const int n = Tdialogo_vxk_param::kMaxPerKind + 1;
    QByteArray bytes(96 * (n + 1), '\0');
    // The count is stored low byte first, in two bytes. The rest of the first record stays zero.
    bytes[0] = static_cast<char>(n & 0xFF);
    bytes[1] = static_cast<char>(n >> 8);
    for (int k = 1; k <= n; ++k) {
        const float fields[] = {1.0f, 30.0f, 50.0f};
        // Copies the floats as raw bytes into a char buffer, which need not be aligned for float.
        // Record k starts at 96 * k, so k begins at 1 to leave the count alone.
        std::memcpy(bytes.data() + 96 * k, fields, sizeof fields);
    }
    ascem.write(bytes);
    // Closing flushes the buffered data; the dialog reads the file by its path when it opens.
    ascem.close();
    form->SetStructuralFolders(tables.path(), QString());
    // Scripted before open() because the box comes up while the dialog is being opened.
    boxes.expectMessage();
    Tdialogo_vxk_param &d = open();
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_TRUE(boxes.messages().first().contains(QStringLiteral("10002"))) << boxes.messages().first().toStdString();
    testsupport::FormDriver driver(&d);
    // The oversized table is refused whole: the list keeps its NESSUNA entry and is not filled up
    // to the limit.
    EXPECT_EQ(items(driver.find<QComboBox>(QStringLiteral("Lista_TravFond"))), QStringList({QStringLiteral("NESSUNA")}));
}
