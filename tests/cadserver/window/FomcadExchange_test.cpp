// Section properties in the CAD window as the user and the client meet them: INERZIE typed on the
// command line, contours drawn with CONTOURSEZVXK, the contour services and the two exports of the
// drawing's contours (layers 999 and 998).
#include "cadserver/window/D_lung.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/cadwindow_fixture.h"
#include "cadserver/window/TorsionShear.h"
#include "drawing/core/Cadtypes.h"
#include "support/core/testsupport.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

using namespace kelvast;
using namespace drawing;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Stands in for the client's input receiver: a line edit that also notes the character codes
// reaching it, so a test can tell exactly what the window sent.
class TCodeEdit : public QLineEdit
{
public:
    QList<int> codes;

protected:
    // Keys without text, such as Shift alone, leave no code. For the rest the first UTF-16 unit is
    // noted before the base class handles the key, which still edits the field as usual.
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!e->text().isEmpty())
            codes.append(e->text().at(0).unicode());
        QLineEdit::keyPressEvent(e);
    }
};

// Sets the C locale as the default for the lifetime of the object. The member saved is
// default-constructed before the constructor body runs, so it holds the locale in force until
// then, and the destructor puts that one back even when an ASSERT leaves the test early.
struct TCLocale {
    QLocale saved;
    TCLocale() { QLocale::setDefault(QLocale::c()); }
    ~TCLocale() { QLocale::setDefault(saved); }
};

// The 20 x 10 rectangle turned by 30 degrees about its first corner.
std::vector<TRpoint> rotatedRectangle()
{
    // With c = 0.866 and s = 0.5 the corners are about (0, 0), (17.32, 10), (12.32, 18.66) and
    // (-5, 8.66), counterclockwise. Area 200 and perimeter 60 stay those of the unturned
    // rectangle, while the axes of inertia turn with it.
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    return {{0, 0, 0}, {20 * c, 20 * s, 0}, {20 * c - 10 * s, 20 * s + 10 * c, 0}, {-10 * s, 10 * c, 0}};
}

// Adds to the window fixture ways to type at the command line, to draw contours as groups and to
// read groups back from the engine's entity list. Its typeLine hides the one inherited from the
// base.
class CadSections : public cadwindowtest::CadWindowTest
{
protected:
    // Sends a press and release for each character to the combo box itself, then Return. The key
    // code comes from the upper-case letter, as Qt::Key has no lower-case ones, while the event's
    // text keeps the case given.
    void typeLine(const QString &text)
    {
        line->lineEdit()->setFocus();
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, line, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        QTest::keyClick(line, Qt::Key_Return);
    }
    // One key without Return, for option letters that a prompt takes at once. A Return after it
    // would count as an answer to the next question.
    void typeKey(char ch) { QTest::sendKeyEvent(QTest::Click, line, Qt::Key(QChar(ch).toUpper().unicode()), QString(QChar(ch)), Qt::NoModifier); }
    void enterPoint(const TRpoint &p)
    {
        // Keeps the prompt up to its first colon and replaces what follows, so a proposed value
        // does not run into the coordinates. Without a colon indexOf gives -1, left(0) is empty
        // and the coordinates stand alone.
        const QString current = line->currentText();
        // QString::number writes a decimal point whatever the locale, which leaves the comma free
        // to separate coordinates. Nine decimals keep the turned corners precise: 17.3205080757
        // goes in as 17.320508076.
        line->setEditText(current.left(current.indexOf(u':') + 1) + QString::number(p.x, 'f', 9) + u',' + QString::number(p.y, 'f', 9) +
                          u',' + QString::number(p.z, 'f', 9));
        QTest::keyClick(line, Qt::Key_Return);
    }

    // A closed polyline group of lines through the points, on a layer.
    int32_t contour(const std::vector<TRpoint> &pts, int32_t layer)
    {
        // The lines must be drawn between head and end to belong to the group. The index returned
        // is the head's, which members, texts and SelectGroupAt take.
        const int32_t head = form->DrawGroupHead(QStringLiteral("POLILINEA"), 0, layer, true);
        // The modulo draws the closing side as well: with four points, i = 3 joins the last to the
        // first. Callers therefore must not repeat the first point at the end.
        for (size_t i = 0; i < pts.size(); ++i)
            form->DrawLine(pts[i], pts[(i + 1) % pts.size()], layer, true);
        form->DrawGroupEnd(true);
        return head;
    }
    std::vector<TRpoint> square(double x0, double y0, double a, bool clockwise = false)
    {
        // Counterclockwise from the lower left corner. Reversed, the list starts at the upper left
        // corner and runs clockwise round the same square.
        std::vector<TRpoint> p = {{x0, y0, 0}, {x0 + a, y0, 0}, {x0 + a, y0 + a, 0}, {x0, y0 + a, 0}};
        if (clockwise)
            std::reverse(p.begin(), p.end());
        return p;
    }
    // Groups of a name in the drawing: head indexes.
    QList<int32_t> groups(const QString &name) const
    {
        // Heads come in storage order, so a later group stands after an earlier one. The name must
        // match exactly, blanks and case included, and LastIndex is itself a valid index.
        QList<int32_t> heads;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = 0; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() == etGroupHead && r->groupName() == name)
                heads.append(i);
        return heads;
    }
    // Keeps the storage order of the members, on which the row numbers checked in the inertia
    // reports rest.
    QList<TEntityRecord> texts(int32_t head) const
    {
        QList<TEntityRecord> out;
        for (const TEntityRecord &r : members(head))
            if (r.type() == etText)
                out.append(r);
        return out;
    }
    // Walks from the record after the head through the index GroupEndOf gives, passing over
    // missing records and those of type 0. The records are copied, so the result stays usable when
    // the drawing changes afterwards.
    QList<TEntityRecord> members(int32_t head) const
    {
        QList<TEntityRecord> out;
        const TcadList &list = *form->Engine().Entities;
        for (int32_t i = head + 1; i <= form->Engine().GroupEndOf(head); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->type() != 0)
                out.append(*r);
        return out;
    }

};

} // namespace

TEST_F(CadSections, InertiaByVerticesGivesTheLargerMomentAndItsAxisWithTheReport)
{
    // On an Italian desktop too, the report's numbers have the point.
    testsupport::ItalianDesktop italian;
    typeLine(QStringLiteral("INERZIE"));
    EXPECT_TRUE(printed(QStringLiteral("<V- vertici> / S- seleziona polilinea:")));
    typeKey('v');
    for (const TRpoint &p : rotatedRectangle())
        enterPoint(p);
    // Return on an empty answer ends the list of vertices. The first corner is not entered again,
    // yet the perimeter of 60 = 20 + 10 + 20 + 10 includes the closing side.
    QTest::keyClick(line, Qt::Key_Return);
    const QString result = shown();
    EXPECT_TRUE(result.startsWith(QStringLiteral("INERZIE = A:200.000 Xg:"))) << result.toStdString();
    // For the sides 20 and 10 the moments are 10 * 20^3 / 12 = 6666.667 and 20 * 10^3 / 12 =
    // 1666.667. The larger one belongs to the axis along the short side, at 30 + 90 = 120 degrees.
    EXPECT_TRUE(result.contains(QStringLiteral(" IxP:6666.667 IyP:1666.667 "))) << result.toStdString();
    EXPECT_TRUE(result.endsWith(QStringLiteral(" perim:60.000 Ø°:=120.000  Command:"))) << result.toStdString();

    ASSERT_EQ(groups(QStringLiteral("MEMO_TESTO")).size(), 1);
    const QList<TEntityRecord> report = texts(groups(QStringLiteral("MEMO_TESTO"))[0]);
    ASSERT_EQ(report.size(), 15);
    EXPECT_EQ(report[0].text(), QStringLiteral("AREA:200.000"));
    // About the upright axis through the centroid: 6666.667 * cos^2 30 + 1666.667 * sin^2 30 =
    // 5000 + 416.667. The product in the next row is (6666.667 - 1666.667) * sin 30 * cos 30 =
    // 2165.064.
    EXPECT_EQ(report[3].text(), QStringLiteral("IyG:5416.667"));
    EXPECT_EQ(report[4].text(), QStringLiteral("IxyG:2165.064"));
    // By vertices this row is headed Sx, whereas for selected polylines the same row reads Sxt.
    EXPECT_TRUE(report[7].text().startsWith(QStringLiteral("Sx:")));
    EXPECT_EQ(report[14].text(), QStringLiteral("Ø°:120.000"));
    // One below the other, from the top of the figure.
    EXPECT_NEAR(report[0].p1().y - report[1].p1().y, 1.5 * report[0].textHeight(), 1e-9);
    // Axes, arrows and the 100 chords of the ellipse of inertia on layer 3.
    ASSERT_EQ(groups(QStringLiteral("ELLISS_INERZIA")).size(), 1);
    int chords = 0;
    for (const TEntityRecord &r : members(groups(QStringLiteral("ELLISS_INERZIA"))[0]))
        chords += r.type() == etLine && r.layer() == 3;
    // The 100 chords leave 6 lines for the axes and their arrows. The layer is part of the count,
    // so a line on another layer would lower it.
    EXPECT_EQ(chords, 106);

    // Two vertices are no section.
    QTest::keyClick(line, Qt::Key_Escape);
    // The option letter was typed in lower case the first time and in upper case here; both must
    // choose the vertices.
    typeLine(QStringLiteral("INERZIE"));
    typeKey('V');
    enterPoint({0, 0, 0});
    enterPoint({5, 0, 0});
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(shown(), QStringLiteral("INERZIE = ERRORE SULLA SEQUENZA DEI VERTICI. Area:  Command:")) << form->CommandHistory().join(u'\n').toStdString();
}

TEST_F(CadSections, ExportsThePlanePropertiesOfOuterContoursAndHoles)
{
    testsupport::ScriptedDialogs boxes;
    TPlaneProperties p;
    // The hole drawn clockwise counts as a hole all the same.
    for (bool clockwise : {false, true}) {
        // Clears the drawing at the start of each round, or the second pair of squares would be
        // measured together with the first.
        form->ClearEntitiesOnly();
        contour(square(0, 0, 100), 999);
        contour(square(5, 5, 90, clockwise), 998);
        ASSERT_TRUE(form->ExportSectionProperties(p));
        // 100^2 - 90^2 = 10000 - 8100. A hole taken as a second outer contour would give 18100.
        EXPECT_NEAR(p.Areat, 1900, 1e-9);
        EXPECT_NEAR(p.CoorXg, 50, 1e-9);
        EXPECT_NEAR(p.CoorYg, 50, 1e-9);
        EXPECT_NEAR(p.IxG, 1e8 / 12 - std::pow(90, 4) / 12, 1e-3);
        EXPECT_NEAR(p.IyG, 2865833.333, 1e-3);
        // The perimeter is that of the outer contour; the 360 of the hole is not added.
        EXPECT_NEAR(p.perimt, 400, 1e-9);
        // The export works through a measure of its own and must not leave it current in the
        // window.
        EXPECT_FALSE(form->CurrentMeasure());
    }

    // The two exports of one section keep their own frames.
    form->ClearEntitiesOnly();
    contour(rotatedRectangle(), 999);
    ASSERT_TRUE(form->ExportSectionProperties(p));
    // The plain export puts the larger principal moment first, with its axis at 120 degrees,
    // 2.0944 radians. The extended one below puts the smaller first, at 30 degrees, 0.5236
    // radians.
    EXPECT_NEAR(p.IxP, 6666.667, 1e-3);
    EXPECT_NEAR(p.IyP, 1666.667, 1e-3);
    EXPECT_NEAR(p.Fi, 2.0944, 1e-4);
    EXPECT_NEAR(p.IxyG, 2165.064, 1e-3);
    TSectionResult k;
    ASSERT_TRUE(form->ExportSectionPropertiesEx(p, k));
    EXPECT_NEAR(p.IxP, 1666.667, 1e-3);
    EXPECT_NEAR(p.IyP, 6666.667, 1e-3);
    EXPECT_NEAR(p.Fi, 0.5236, 1e-4);
    // The extended export gives values in the principal frame at the centroid, where static
    // moments and product of inertia vanish. The same p held IxyG = 2165.064 from the call before,
    // so the zero shows that it is written anew.
    EXPECT_EQ(p.Sxt, 0);
    EXPECT_EQ(p.Syt, 0);
    EXPECT_EQ(p.IxyG, 0);
    EXPECT_NEAR(k.J, 4716.63, 0.01);
    EXPECT_NEAR(p.rx, std::sqrt(1666.667 / 200), 1e-4);

    // Nothing to export: the warning, false, and no measure left behind.
    form->ClearEntitiesOnly();
    // Message boxes must be announced before the calls that open them; one is expected from each
    // of the two exports.
    boxes.expectMessage();
    boxes.expectMessage();
    EXPECT_FALSE(form->ExportSectionProperties(p));
    EXPECT_FALSE(form->ExportSectionPropertiesEx(p, k));
    EXPECT_EQ(boxes.messages(), QStringList(2, QStringLiteral("Non ci sono nel disegno polilinee da utiizzare come sezioni")));
    // A contour without area is no section either.
    contour({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, 999);
    boxes.expectMessage();
    boxes.expectMessage();
    EXPECT_FALSE(form->ExportSectionProperties(p));
    EXPECT_FALSE(form->ExportSectionPropertiesEx(p, k));
    // The list of messages keeps growing, so mid(2) passes over the two from the empty drawing.
    // The plain export words the lack of area differently from the extended one.
    EXPECT_EQ(boxes.messages().mid(2), (QStringList{QStringLiteral("Le sezioni del disegno non hanno area"),
                                                    QStringLiteral("Sezione degenere: costanti non calcolabili")}));
    // k and p still held the results of the turned rectangle before the failures. The zeros here
    // and in Areat show that a failed export clears its output instead of leaving old numbers.
    EXPECT_EQ(k.J, 0);
    EXPECT_FALSE(form->CurrentMeasure());
    EXPECT_EQ(p.Areat, 0);
}

TEST_F(CadSections, ExtendedExportMatchesTheConstantsOfTheContoursDrawn)
{
    testsupport::ScriptedDialogs boxes;
    contour(square(0, 0, 100), 999);
    contour(square(5, 5, 90), 998);
    TPlaneProperties p;
    TSectionResult k;
    ASSERT_TRUE(form->ExportSectionPropertiesEx(p, k));
    TSectionResult oracle;
    // Feeds the same two squares straight to the computation, each as its x values, its y values
    // and a hole flag. The hole is listed counterclockwise like the outline, so the flag is what
    // marks it.
    ASSERT_EQ(ComputeTorsionShear({{{0, 100, 100, 0}, {0, 0, 100, 100}, false}, {{5, 95, 95, 5}, {5, 5, 95, 95}, true}}, oracle),
              TSectionStatus::Ok);
    // EXPECT_DOUBLE_EQ allows 4 units in the last place, so the export has to hand the drawn
    // contours over practically unchanged.
    EXPECT_DOUBLE_EQ(k.J, oracle.J);
    EXPECT_NEAR(p.Areat, 1900, 1e-9);
    EXPECT_NEAR(p.perimt, 400, 1e-9);

    // A section too large for the computation says how many nodes it would need.
    form->ClearEntitiesOnly();
    contour(square(0, 0, 6000), 999);
    boxes.expectMessage();
    EXPECT_FALSE(form->ExportSectionPropertiesEx(p, k));
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_TRUE(boxes.messages()[0].contains(QStringLiteral("8004"))) << boxes.messages()[0].toStdString();
    // J was set by the successful export above, so zero means that the refused section has cleared
    // it.
    EXPECT_EQ(k.J, 0);
}

TEST_F(CadSections, ContourServicesChainTheDrawnPiecesInWorldCoordinates)
{
    // Starts from 7 so that the zeros read back prove the call wrote them. Asking before
    // OpenSectionContours is allowed and gives no vertices and the origin.
    double x = 7, y = 7;
    EXPECT_EQ(form->BeginSectionContour(1, 360), 0);
    form->SectionContourVertex(1, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // A square whose sides were stored out of order, one of them backwards.
    form->DrawGroupHead(QStringLiteral("POLILINEA"), 0, 999, true);
    // This first stored side fixes the start of the chain at (10, 0). From (10, 10) the side
    // stored last is followed backwards to (0, 10), then the second and the third lead back to the
    // start.
    form->DrawLine({10, 0, 0}, {10, 10, 0}, 999, true);
    form->DrawLine({0, 10, 0}, {0, 0, 0}, 999, true);
    form->DrawLine({0, 0, 0}, {10, 0, 0}, 999, true);
    form->DrawLine({0, 10, 0}, {10, 10, 0}, 999, true);
    form->DrawGroupEnd(true);
    // Not a section: another name, another layer.
    form->DrawGroupHead(QStringLiteral("CAMPITURA"), 0, 999, true);
    form->DrawLine({0, 0, 0}, {1, 1, 0}, 999, true);
    form->DrawGroupEnd(true);
    contour(square(50, 50, 5), 3);
    // A hole with an arc side.
    form->DrawGroupHead(QStringLiteral(" polilinea "), 0, 998, true);
    form->DrawLine({2, 2, 0}, {6, 2, 0}, 998, true);
    // A half circle about (6, 4) with radius 2, from (6, 2) through (8, 4) to (6, 6).
    form->DrawArc3P({6, 2, 0}, {8, 4, 0}, {6, 6, 0}, 998, true);
    form->DrawLine({6, 6, 0}, {2, 2, 0}, 998, true);
    form->DrawGroupEnd(true);

    // The square and the hole count. The hole's group name has blanks round it and lower-case
    // letters, so name matching here is looser than in the helper groups.
    ASSERT_EQ(form->OpenSectionContours(), 2);
    ASSERT_EQ(form->BeginSectionContour(1, 360), 4);
    // Each vertex is the start of a side in chain order, and the closing point is not repeated.
    // Vertices are numbered from 1.
    const double want[4][2] = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
    for (int i = 1; i <= 4; ++i) {
        form->SectionContourVertex(i, x, y);
        EXPECT_NEAR(x, want[i - 1][0], 1e-12);
        EXPECT_NEAR(y, want[i - 1][1], 1e-12);
    }
    // At 360 degrees an arc gives its ends and its middle; at 6 degrees its sweep of 180 in 31
    // chords (the vertex list's sampling).
    EXPECT_EQ(form->BeginSectionContour(2, 360), 4);
    // The two straight sides give one vertex each and the arc one per chord, so 33 here, and 2 + 2
    // = 4 at 360 degrees.
    EXPECT_EQ(form->BeginSectionContour(2, 6), 2 + 31);
    // Contours are numbered from 1, so both 3 and 0 lie outside the two opened and give no
    // vertices.
    EXPECT_EQ(form->BeginSectionContour(3, 360), 0);
    EXPECT_EQ(form->BeginSectionContour(0, 360), 0);
    form->CloseSectionContours();
    EXPECT_EQ(form->BeginSectionContour(1, 360), 0);
}

TEST_F(CadSections, ContourInputStoresTheOutlineOnTheSectionLayer)
{
    testsupport::ScriptedDialogs boxes;
    const int32_t before = form->Engine().Entities->LastIndex();
    QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("buttContornoSezVXK")), Qt::LeftButton);
    EXPECT_TRUE(printed(QStringLiteral("Command :CONTOURSEZVXK")));
    for (const TRpoint &p : {TRpoint{0, 0, 0}, TRpoint{30, 0, 0}, TRpoint{30, 20, 0}, TRpoint{0, 20, 0}, TRpoint{0, 0, 0}})
        enterPoint(p);
    QTest::keyClick(line, Qt::Key_Return);
    const QList<int32_t> heads = groups(QStringLiteral("POLILINEA"));
    ASSERT_EQ(heads.size(), 1);
    EXPECT_EQ(form->Engine().Entities->RecordAt(heads[0])->layer(), 999);
    // The last point closes the outline: four sides, no closing line; the provisional lines
    // are gone.
    int sides = 0, live = 0;
    // The group's end must not be counted, hence the test on the type as well as on the layer.
    for (const TEntityRecord &r : members(heads[0]))
        sides += r.type() == etLine && r.layer() == 999;
    EXPECT_EQ(sides, 4);
    // Looks at everything stored since the command began, inside the group or not. A provisional
    // line left alive would take the count past 4.
    for (int32_t i = before + 1; i <= form->Engine().Entities->LastIndex(); ++i)
        live += form->Engine().Entities->RecordAt(i)->type() == etLine;
    EXPECT_EQ(live, 4);

    // A point met twice: the message, nothing stored.
    const int32_t count = form->Engine().Entities->LastIndex();
    boxes.expectMessage();
    QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("buttContornoSezVXK")), Qt::LeftButton);
    // The point (10, 0) comes second and fourth. Repeating the first point at the very end is
    // allowed, as in the outline before; a repetition in between is not.
    for (const TRpoint &p : {TRpoint{0, 0, 0}, TRpoint{10, 0, 0}, TRpoint{10, 10, 0}, TRpoint{10, 0, 0}, TRpoint{0, 10, 0}})
        enterPoint(p);
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(boxes.messages(), QStringList{QStringLiteral("La sequenza ha punti intermedi ripetuti")});
    EXPECT_EQ(groups(QStringLiteral("POLILINEA")).size(), 1);
    // Records may have been appended while the points were entered, but after the refusal they
    // must carry type 0.
    for (int32_t i = count + 1; i <= form->Engine().Entities->LastIndex(); ++i)
        EXPECT_EQ(form->Engine().Entities->RecordAt(i)->type(), 0);

    // Started by the client (tool bar 12, -10): the contour closes itself and 252 goes to the
    // client's input receiver.
    auto &receiver = *new TCodeEdit;
    // The form becomes the owner and deletes the receiver with itself, so the handle registered
    // below does not outlive the widget during the test.
    receiver.setParent(form.get());
    receiver.show();
    form->SetInputReceiver(platform::winmsg::handleOf(&receiver), 0);
    QString hint;
    form->ClickToolbarButton(12, -10, hint);
    for (const TRpoint &p : {TRpoint{40, 0, 0}, TRpoint{50, 0, 0}, TRpoint{50, 10, 0}})
        enterPoint(p);
    QTest::keyClick(line, Qt::Key_Return);
    // The list must hold this one code and nothing more: the points and the Return went to the
    // command line, not to the receiver.
    EXPECT_EQ(receiver.codes, QList<int>{252});
    const QList<int32_t> all = groups(QStringLiteral("POLILINEA"));
    ASSERT_EQ(all.size(), 2);
    int closing = 0;
    for (const TEntityRecord &r : members(all[1]))
        closing += r.type() == etLine;
    // Three points were entered without returning to the first, so two sides come from the points
    // and the third is the one the command adds.
    EXPECT_EQ(closing, 3);
    EXPECT_EQ(form->OpenSectionContours(), 2);
    form->CloseSectionContours();
}

TEST_F(CadSections, InertiaOnSelectedPolylinesAddsThemUp)
{
    TCLocale c;
    // Two disjoint 10 x 10 squares: the areas add, the centroid lies between them.
    const int32_t a = contour(square(0, 0, 10), 0);
    // Drawn clockwise on purpose: the direction must not turn the second square into something
    // subtracted. Both lie on layer 0, as a selection does not need the section layers.
    const int32_t b = contour(square(30, 0, 10, true), 0);
    form->Engine().SelectGroupAt(a);
    form->Engine().SelectGroupAt(b);
    // With polylines already selected the command goes straight to its result, without the option
    // letter or any vertices.
    typeLine(QStringLiteral("INERZIE"));
    const QString result = shown();
    // The squares have their centres at x = 5 and x = 35, so Xg = 20, and each is 15 away from it.
    EXPECT_TRUE(result.startsWith(QStringLiteral("INERZIE = A:200.000 Xg:20.000 Yg:5.000 "))) << result.toStdString();
    // No product of inertia: the first principal moment is the one about x, the smaller here;
    // Iy about the common centroid is 2 (10^4/12 + 100 * 15^2).
    EXPECT_TRUE(result.contains(QStringLiteral(" IxP:1666.667 IyP:46666.667 "))) << result.toStdString();
    EXPECT_TRUE(result.contains(QStringLiteral(" perim:80.000 "))) << result.toStdString();
    ASSERT_EQ(groups(QStringLiteral("MEMO_TESTO")).size(), 1);
    // The static moment about the x axis: area 200 times Yg = 5.
    EXPECT_EQ(texts(groups(QStringLiteral("MEMO_TESTO"))[0])[7].text(), QStringLiteral("Sxt:1000.000"));
}

TEST_F(CadSections, StructuralCommandSetsShowTheirButtonsAndTabs)
{
    auto *tabs = form->findChild<QTabWidget *>(QStringLiteral("Pag_Toolbar"));
    ASSERT_NE(tabs, nullptr);
    const auto tab = [&](const char *name) { return tabs->indexOf(form->findChild<QWidget *>(QString::fromLatin1(name))); };
    const auto shownButtons = [&] {
        QStringList names;
        // Asks isHidden rather than isVisible, because a button on a tab page that is not in front
        // is not visible even when it has not been hidden itself.
        for (QToolButton *b : form->findChild<QWidget *>(QStringLiteral("ToolVXK"))->findChildren<QToolButton *>())
            if (!b->isHidden())
                names << b->objectName();
        // Sorting makes the comparison independent of the order of the children. It is
        // case-sensitive, so Butt_ comes before VXK and butt last, and the lists below are written
        // in that order.
        names.sort();
        return names;
    };
    const QStringList sections = {QStringLiteral("Butt_CalcolaExpVxkSezioni"), QStringLiteral("Butt_Vxk_DXFsezioni"),
                                  QStringLiteral("Butt_Vxk_sezioni"), QStringLiteral("buttContornoSezVXK")};
    const QStringList others = {QStringLiteral("VXK_SubexpDXF3d"), QStringLiteral("VXKexpDXF3d"), QStringLiteral("VXKfili_but"),
                                QStringLiteral("VXKinDXF3d"), QStringLiteral("buttVXKparam")};

    form->SetStructuralTabVisible(true);
    EXPECT_TRUE(tabs->isTabVisible(tab("TabVXK")));
    EXPECT_TRUE(tabs->isTabVisible(tab("TabNRP")));
    EXPECT_EQ(shownButtons(), others);

    QStringList all = sections + others;
    // The two lists are sorted one by one but not when joined, so the whole is sorted again to
    // match shownButtons.
    all.sort();
    // The order of the rows matters: kind 7 expects no buttons because the row before it, -1, hid
    // them. Placed after another row it would have to expect that row's buttons.
    const struct {
        int kind;
        QStringList shown;
    } sets[] = {
        {0, all},
        {2, {QStringLiteral("Butt_Vxk_sezioni")}},
        {3, {QStringLiteral("Butt_CalcolaExpVxkSezioni"), QStringLiteral("Butt_Vxk_DXFsezioni"), QStringLiteral("buttContornoSezVXK")}},
        {-1, {}},
        {7, {}}, // an unknown kind changes nothing
        {1, others},
    };
    for (const auto &set : sets) {
        form->SetStructuralCommandSet(set.kind, false);
        EXPECT_EQ(shownButtons(), set.shown) << set.kind;
    }
    // Moves away from the structural tab first, so the change of page below is the work of the
    // call. Even a kind that changes no buttons brings the tab to the front when the second
    // argument is true.
    tabs->setCurrentIndex(0);
    form->SetStructuralCommandSet(7, true);
    EXPECT_EQ(tabs->currentIndex(), tab("TabVXK"));

    form->SetSlqTabVisible(true);
    EXPECT_EQ(tabs->currentIndex(), tab("TabSLQ"));
    form->SetNrpTabVisible(true, true);
    EXPECT_EQ(tabs->currentIndex(), tab("TabNRP"));
    form->SetStructuralTabVisible(false);
    EXPECT_FALSE(tabs->isTabVisible(tab("TabVXK")));
    EXPECT_FALSE(tabs->isTabVisible(tab("TabNRP")));
}

// Random outlines with an arc side and a hole with an arc side, in either direction and with their
// pieces stored out of order, judged by shapely and numpy.
TEST_F(CadSections, RandomSectionsWithArcsAndHolesAgreeWithShapely)
{
    testsupport::ScriptedDialogs boxes;
    // A fixed seed gives the same outlines on each run, so a failure can be repeated.
    QRandomGenerator rng(9137);
    QByteArray lines;
    const auto jp = [](const TRpoint &p) { return QJsonArray{p.x, p.y}; };
    for (int k = 0; k < 6; ++k) {
        form->ClearEntitiesOnly();
        QJsonArray contoursJson;
        for (int c = 0; c < 2; ++c) {
            const bool hole = c == 1;
            // The outline lies about (200, -50), the hole's centre up to 4 away in x and in y. The
            // hole with its arc reaches at most about 5.7 + 12 + 1.5 = 19.2 from there, while a
            // side of the outline comes no nearer than 40 * cos 30 = 34.6, so the hole stays
            // inside.
            const double cx = 200 + (hole ? rng.bounded(4.0) : 0), cy = -50 + (hole ? rng.bounded(4.0) : 0);
            const int n = 6 + rng.bounded(5);
            std::vector<TRpoint> v;
            for (int i = 0; i < n; ++i) {
                // The angle grows steadily and the radius alone is random, so the sides cannot
                // cross. With 6 to 10 corners the step is at most 60 degrees.
                const double a = 2 * kPi * i / n, r = hole ? 8 + rng.bounded(4.0) : 40 + rng.bounded(20.0);
                v.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0});
            }
            if (rng.bounded(2))
                std::reverse(v.begin(), v.end());
            // Side 0 is an arc bulging out of the polygon's chord.
            struct TPiece {
                TRpoint a, m, b;
                bool arc;
            };
            std::vector<TPiece> pieces;
            for (int i = 0; i < n; ++i) {
                const TRpoint a = v[static_cast<size_t>(i)], b = v[static_cast<size_t>((i + 1) % n)];
                const TRpoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
                // The unit vector from the centre to the middle of the side, times the bulge,
                // gives the third point of the arc. The middle is never at the centre, so l is not
                // zero.
                const double dx = mid.x - cx, dy = mid.y - cy, l = std::hypot(dx, dy), bulge = hole ? 1.5 : 6;
                pieces.push_back({a, {mid.x + bulge * dx / l, mid.y + bulge * dy / l, 0}, b, i == 0});
            }
            QJsonArray piecesJson;
            // The checker gets the pieces in chain order and forward direction, an arc as three
            // points and a line as two. The shuffling is for the drawing alone.
            for (const TPiece &p : pieces)
                piecesJson.append(p.arc ? QJsonArray{jp(p.a), jp(p.m), jp(p.b)} : QJsonArray{jp(p.a), jp(p.b)});
            contoursJson.append(QJsonObject{{QStringLiteral("hole"), hole}, {QStringLiteral("pieces"), piecesJson}});
            // Stored shuffled, some sides backwards.
            std::vector<size_t> order(pieces.size());
            std::iota(order.begin(), order.end(), 0);
            // k * 7 + c gives a different seed for each contour, since c stays below 7.
            std::shuffle(order.begin(), order.end(), std::mt19937(static_cast<unsigned>(k * 7 + c)));
            form->DrawGroupHead(QStringLiteral("POLILINEA"), 0, hole ? 998 : 999, true);
            for (size_t i : order) {
                const TPiece &p = pieces[i];
                // Goes by the side's place in the outline, not by the order of storing: sides 1, 4
                // and 7 are turned round. The arc's middle point is the same in either direction.
                const bool back = (i % 3) == 1;
                if (p.arc)
                    form->DrawArc3P(back ? p.b : p.a, p.m, back ? p.a : p.b, hole ? 998 : 999, true);
                else
                    form->DrawLine(back ? p.b : p.a, back ? p.a : p.b, hole ? 998 : 999, true);
            }
            form->DrawGroupEnd(true);
        }
        TPlaneProperties p;
        ASSERT_TRUE(form->ExportSectionProperties(p));
        const QJsonObject got{{QStringLiteral("Areat"), p.Areat}, {QStringLiteral("CoorXg"), p.CoorXg}, {QStringLiteral("CoorYg"), p.CoorYg},
                              {QStringLiteral("IxP"), p.IxP},     {QStringLiteral("IyP"), p.IyP},       {QStringLiteral("Sxt"), p.Sxt},
                              {QStringLiteral("Syt"), p.Syt},     {QStringLiteral("perimt"), p.perimt}, {QStringLiteral("Fi"), p.Fi},
                              {QStringLiteral("IxG"), p.IxG},     {QStringLiteral("IyG"), p.IyG},       {QStringLiteral("IxyG"), p.IxyG}};
        // One compact JSON object per line, holding the exact pieces and the values exported from
        // them; the name tells which of the six sections a complaint is about.
        lines += QJsonDocument(QJsonObject{{QStringLiteral("name"), QStringLiteral("random %1").arg(k)},
                                           {QStringLiteral("contours"), contoursJson},
                                           {QStringLiteral("got"), got}})
                     .toJson(QJsonDocument::Compact) +
                 '\n';
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TVX_TESTS_DIR "/cadserver/window/section_check.py")});
    python.write(lines);
    // Ends the script's input once the buffered lines are written, so that a reader waiting for
    // the end of input can finish.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    // The exit code is the verdict on all six sections together; what the script printed is shown
    // when the check fails.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString() << python.readAllStandardError().toStdString();
}
