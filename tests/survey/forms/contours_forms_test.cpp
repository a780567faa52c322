// The contours list driven through its widgets, on a small ".ARE" file and the recording CAD
// double.
#include "foundation/core/BigIni.h"
#include "foundation/widgets/StringGrid.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/kelvastmodule.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/FormAree.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace survey;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;
namespace dialogs = platform::dialogs;

namespace {

// Drives two forms, the contours list and the vertices editor, through their widgets, and checks
// the grids, the messages, the saved file and the calls that reach the drawing. A test builds its
// own fixture, which writes a small .ARE file, attaches a CAD and loads the form, then sends keys
// and clicks. The answer to a message is queued before the step that brings it up. The editor also
// works with the list, to which it reports the group it drew, and with a points book that turns
// vertex names into coordinates.
const QByteArray kContours = "[AREE]\r\nNUM@=3\r\n"
                             "No@1=1\r\nNOME@1=Lotto\r\nCAMPITO@1=POLIGONO\r\nDESCRIZIONE@1=corte\r\n"
                             "No@2=2\r\nNOME@2=Fosso\r\nCAMPITO@2=DTM- APERTO\r\nDESCRIZIONE@2= \r\n"
                             "No@3=3\r\nNOME@3=Strada\r\nCAMPITO@3=CAMPITO\r\nDESCRIZIONE@3= \r\n"
                             "[Fosso]\r\nNUM@=2\r\nVERTICE1=A\r\nTIPOLINEA1=NERA CONTINUA\r\nVERTICE2=B\r\nTIPOLINEA2=NERA CONTINUA\r\n";

// The order of the members matters, because they are destroyed in reverse: the driver goes before
// the form it was given, and the form before the CAD double it is attached to.
struct TListFixture {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString are;
    TRecordingKelvast cad;
    TFormAree form;
    std::unique_ptr<FormDriver> drive;

    TListFixture()
    {
        are = dir.filePath(QStringLiteral("PRJ.ARE"));
        // The file has to be on disk before LoadContours reads it. It holds three contours of
        // different styles, and only Fosso has a section of vertices.
        testsupport::writeBytes(are, kContours);
        testsupport::AttachChannel(cad);
        form.AttachCad(&cad);
        form.ResetForFile(are);
        form.LoadContours(false);
        drive = std::make_unique<FormDriver>(&form);
    }
    foundation::TStringGrid *grid() const { return drive->find<foundation::TStringGrid>(QStringLiteral("gridPolig")); }
    // Joins the number, name, style and description of a grid row with bars, so one comparison
    // covers the whole row. A description stored as a single space shows as a space after the last
    // bar.
    QString row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << grid()->Cells(c, r);
        return cells.join(u'|');
    }
    // Opens the file again at each call, so the answer is what has been saved and not what the
    // form holds in memory. A missing key or section gives "-", which no stored value here equals.
    QString stored(const QString &section, const QString &key) const
    {
        foundation::TBigIniFile ini(are);
        return ini.ReadString(section, key, QStringLiteral("-"));
    }
};

} // namespace

TEST(FormAree, NewContourIsConfirmedFromThePanelAndSaved)
{
    TListFixture fx;
    EXPECT_EQ(fx.drive->text(QStringLiteral("label_riga")), QStringLiteral("1/3"));
    // Insert opens the new row below the current one. From row 1 it becomes row 2, which is where
    // the proposed name Area2 gets its number, and Fosso moves from 2 to 3.
    fx.drive->pickCell(QStringLiteral("gridPolig"), 0, 1);
    fx.drive->pressKey(Qt::Key_Insert);
    EXPECT_EQ(fx.drive->focused()->objectName(), QStringLiteral("Edit_Nome"));
    EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_Nome")), QStringLiteral("Area2"));
    // The proposed name is selected: the keys typed replace it.
    fx.drive->typeKeys(QStringLiteral("Vasca"));
    fx.drive->chooseItem(QStringLiteral("Lista_stili"), QStringLiteral("DTM FORO"));
    fx.drive->setText(QStringLiteral("Edit_commento"), QStringLiteral("pozzo"));
    fx.drive->pressKey(Qt::Key_Return);
    ASSERT_EQ(fx.form.ContourCount(), 4);
    EXPECT_EQ(fx.row(2), QStringLiteral("2|Vasca|DTM FORO|pozzo"));
    EXPECT_EQ(fx.row(3), QStringLiteral("3|Fosso|DTM- APERTO| "));
    EXPECT_TRUE(fx.form.IsDtmHole(2));
    // Fosso has moved down a row, so this also shows that the style went along with it.
    EXPECT_TRUE(fx.form.IsDtmEdge(3));
    // Saved at once, with an empty group made for the row.
    EXPECT_EQ(fx.stored(QStringLiteral("AREE"), QStringLiteral("NUM@")), QStringLiteral("4"));
    EXPECT_EQ(fx.stored(QStringLiteral("AREE"), QStringLiteral("NOME@2")), QStringLiteral("Vasca"));
    EXPECT_EQ(fx.cad.CallsOf(QStringLiteral("Nuovo_Blocco")).value(0), QStringLiteral("Nuovo_Blocco(\"SEZIONE_TOPOG\", 0, 12, 0)"));
    // A group number above zero means that the row has a block in the drawing, though it is still
    // empty.
    EXPECT_GT(fx.form.GetContourRow(2).group, 0);
}

TEST(FormAree, DuplicateNamesAreRefusedWithoutRegardToCase)
{
    TListFixture fx;
    fx.drive->pickCell(QStringLiteral("gridPolig"), 0, 3);
    // The message comes up while the key press is being handled, so its answer must be queued
    // first.
    fx.dialogs.expectMessage();
    fx.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("LOTTO"));
    fx.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(fx.dialogs.messages().value(0), QStringLiteral("Esiste gia una AREA con lo stesso nome"));
    // The refused name stays in the edit field alone: the grid row is unchanged, and the focus
    // returns to the field so that the name can be corrected.
    EXPECT_EQ(fx.row(3), QStringLiteral("3|Strada|CAMPITO| "));
    EXPECT_EQ(fx.drive->focused()->objectName(), QStringLiteral("Edit_Nome"));
}

// Vertices are stored in a section named after the contour, so a rename has to move the whole
// section. Both ends are checked: the vertices are found under Canale, and nothing is left under
// Fosso.
TEST(FormAree, RenamedContourKeepsItsVertices)
{
    TListFixture fx;
    fx.drive->pickCell(QStringLiteral("gridPolig"), 0, 2);
    fx.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("Canale"));
    fx.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(fx.stored(QStringLiteral("Canale"), QStringLiteral("VERTICE2")), QStringLiteral("B"));
    EXPECT_EQ(fx.stored(QStringLiteral("Fosso"), QStringLiteral("VERTICE2")), QStringLiteral("-"));
}

TEST(FormAree, DeletingRowsRenumbersAndErasesTheirGroups)
{
    TListFixture fx;
    // Nothing has been drawn in this fixture, so the rows get their groups by hand. Three
    // different numbers make it visible which group is erased and which one moves up.
    fx.form.SetRowGroup(1, 11);
    fx.form.SetRowGroup(2, 12);
    fx.form.SetRowGroup(3, 13);
    fx.drive->pickCell(QStringLiteral("gridPolig"), 0, 2);
    fx.dialogs.expectMessage(dialogs::Yes);
    fx.drive->pressKey(Qt::Key_Delete);
    // The question names the first and last row of the selection, which are both 2 when one row is
    // selected.
    EXPECT_EQ(fx.dialogs.messages().value(0), QStringLiteral("Saranno cancellate le righe n° 2 ; 2?  "));
    ASSERT_EQ(fx.form.ContourCount(), 2);
    EXPECT_EQ(fx.row(2), QStringLiteral("2|Strada|CAMPITO| "));
    // Group 13 belonged to Strada in row 3. It must follow the contour to row 2, or a later
    // deletion would erase the wrong entities.
    EXPECT_EQ(fx.form.GetContourRow(2).group, 13);
    EXPECT_EQ(fx.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita")), QStringList{QStringLiteral("Elimina_Gruppo_entita(12)")});
    // Not saved until the next confirm or close.
    EXPECT_EQ(fx.stored(QStringLiteral("AREE"), QStringLiteral("NUM@")), QStringLiteral("3"));
}

TEST(FormAree, PickInTheDrawingSelectsTheContourOfTheNearestGroup)
{
    TListFixture fx;
    fx.form.SetRowGroup(3, 77);
    // The double is told which group to report as the nearest one, and the form has to find the
    // row that owns it. Row 3 was given group 77 just above, while the current row is 1.
    fx.cad.NearestGroup = 77;
    fx.drive->pickCell(QStringLiteral("gridPolig"), 0, 1);
    fx.cad.PressMouse(5, 6, 0);
    EXPECT_EQ(fx.form.CurrentRow(), 3);
    EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_Nome")), QStringLiteral("Strada"));
    // With -1 there is no group near the click, and the current row stays where it was.
    fx.cad.NearestGroup = -1;
    fx.cad.PressMouse(50, 60, 0);
    EXPECT_EQ(fx.form.CurrentRow(), 3);
}

TEST(FormAree, ChosenContourGoesToTheHandler)
{
    TListFixture fx;
    TSurveyContour chosen;
    // The handler copies the contour it receives, because the reference it is given need not
    // outlive the call.
    fx.form.SetOnContourChosen([&](const TSurveyContour &c) {
        chosen = c;
        return true;
    });
    fx.drive->pickCell(QStringLiteral("gridPolig"), 0, 3);
    fx.drive->click(QStringLiteral("butt_FormVerticiArea"));
    EXPECT_EQ(chosen.name, QStringLiteral("Strada"));
    EXPECT_EQ(chosen.style, csHatched);
    EXPECT_EQ(chosen.number, 3);
}

TEST(FormAree, CadastralContoursBecomeOpenRows)
{
    TListFixture fx;
    const QString book = fx.dir.filePath(QStringLiteral("L.DAT"));
    // Row 6 carries the description for the contour that follows it, which is why the second
    // contour has none. A row 7 with count 0 continues the contour before it, so G belongs to the
    // second one and three rows of type 7 make two contours.
    testsupport::writeBytes(book, "0|x|\r\n6|recinto|\r\n7|4|A|B|C|A|NC|\r\n7|3|D|E|F|NC|\r\n7|0|G|NC|\r\n");
    // The list is reset but not loaded, so it starts empty and the two contours found are its only
    // rows.
    fx.form.ResetForFile(fx.are);
    fx.dialogs.expectMessage();
    EXPECT_TRUE(fx.form.FindPregeoContours(book));
    EXPECT_EQ(fx.dialogs.messages().value(0), QStringLiteral(" Trovati n. 2 Contorni - Continuo la lettura dei vertici"));
    ASSERT_EQ(fx.form.ContourCount(), 2);
    EXPECT_EQ(fx.row(1), QStringLiteral("1|Area1|APERTO|recinto"));
    EXPECT_EQ(fx.row(2), QStringLiteral("2|Area2|APERTO|"));
    EXPECT_EQ(fx.stored(QStringLiteral("AREE"), QStringLiteral("NUM@")), QStringLiteral("2"));
}

// --- the vertices editor ------------------------------------------------------------------------

#include "foundation/core/IPointsBook.h"
#include "survey/forms/FormVertici_aree.h"

namespace {

// A points book without a window: names and coordinates, the current row, the points added.
class TPointsDouble : public foundation::IPointsBook
{
public:
    struct P {
        QString name;
        double E, N, Q;
    };
    // Rows count from 1 and the vector from 0, so row r is at index r - 1. Tests fill and change
    // it directly.
    std::vector<P> points;
    // Row 0 means that no point is current. Tests set it where the real book would react to a
    // pick.
    int current = 0;
    int saved = 0;
    // One text for each point added, with E and N at three decimals, so a test can compare names,
    // positions and order in one list.
    QStringList added;

    int PointCount() const override { return static_cast<int>(points.size()); }
    QString PointName(int row) const override { return row >= 1 && row <= PointCount() ? points[static_cast<std::size_t>(row - 1)].name : QString(); }
    int CurrentPointRow() const override { return current; }
    std::vector<int> SelectedPointRows() const override { return {}; }
    // Fills in the name alone; coordinates are to be asked of GetPointENQ.
    foundation::TSurveyPoint GetPointRow(int row) const override
    {
        foundation::TSurveyPoint p;
        p.name = PointName(row);
        return p;
    }
    void GetPointENQ(int row, double &E, double &N, double &Q) const override
    {
        // A row outside the book gives the origin at height 0. No point in the fixtures lies
        // there, since A has height 1, so a vertex measured or drawn without its point shows up in
        // the expected calls.
        E = N = Q = 0;
        if (row >= 1 && row <= PointCount()) {
            const P &p = points[static_cast<std::size_t>(row - 1)];
            E = p.E, N = p.N, Q = p.Q;
        }
    }
    foundation::TSurveyPoint NewPointDefaults() const override
    {
        foundation::TSurveyPoint p;
        // The number follows the size of the book: with five points the next proposal is N6, and
        // N7 once that one has been added.
        p.name = QStringLiteral("N%1").arg(PointCount() + 1);
        return p;
    }
    int AddPoint(const QString &name, std::int32_t, bool, const QString &, double E, double N, double Q) override
    {
        points.push_back({name, E, N, Q});
        added << QStringLiteral("%1 %2 %3").arg(name).arg(E, 0, 'f', 3).arg(N, 0, 'f', 3);
        // The new point is last, so the count is also its row.
        return PointCount();
    }
    void DrawPoints(bool) override {}
    void SavePointBook() override { ++saved; }
    // The book's pick: the point nearest the cursor becomes current (the test sets it).
    void Edit_ricevKeyPress(int) override {}
    void ShowPointBook(bool) override {}
    bool PointBookShown() const override { return false; }
    bool PointBookModified() const override { return false; }
    // Compares without regard to case and returns the first match, or -1 when the name is not in
    // the book. That is how a vertex typed as "d" finds point D.
    int RowOfPointName(const QString &name) const override
    {
        for (int r = 1; r <= PointCount(); ++r)
            if (PointName(r).compare(name, Qt::CaseInsensitive) == 0)
                return r;
        return -1;
    }
    bool Draw3D() const override { return false; }
    void SetViewStyle(int, bool) override {}
    void ClearRowSelection() override {}
    void SelectPointsInPolygon(int) override {}
};

// Two contours on the same points: Lotto is the rectangle A B C D drawn as lines, Prato the
// hatched triangle A B C. In each, one vertex has a line type different from the rest, so a test
// can tell which vertex a pen was taken from.
const QByteArray kRectangle = "[AREE]\r\nNUM@=2\r\n"
                              "No@1=1\r\nNOME@1=Lotto\r\nCAMPITO@1=POLIGONO\r\nDESCRIZIONE@1=corte\r\n"
                              "No@2=2\r\nNOME@2=Prato\r\nCAMPITO@2=CAMPITO\r\nDESCRIZIONE@2=erba\r\n"
                              "[Lotto]\r\nNUM@=4\r\nVERTICE1=A\r\nTIPOLINEA1=NERA CONTINUA\r\nVERTICE2=B\r\n"
                              "TIPOLINEA2=ROSSA TRATTO\r\nVERTICE3=C\r\nTIPOLINEA3=NERA CONTINUA\r\nVERTICE4=D\r\n"
                              "TIPOLINEA4=NERA CONTINUA\r\n"
                              "[Prato]\r\nNUM@=3\r\nVERTICE1=A\r\nTIPOLINEA1=ROSSA CONTIN.\r\nVERTICE2=B\r\nTIPOLINEA2=NERA CONTINUA\r\n"
                              "VERTICE3=C\r\nTIPOLINEA3=NERA CONTINUA\r\n";

// Opens the vertices editor on one contour of the list, row 1 for Lotto or row 2 for Prato. The
// list and the book are declared before the editor that receives their addresses, so they outlive
// it.
struct TVerticesFixture {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString are;
    TRecordingKelvast cad;
    TPointsDouble book;
    TFormAree list;
    TFormVertici_aree form;
    std::unique_ptr<FormDriver> drive;

    explicit TVerticesFixture(int row = 1)
    {
        are = dir.filePath(QStringLiteral("PRJ.ARE"));
        testsupport::writeBytes(are, kRectangle);
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")), "[PLANIMETRIE]\r\nDIMTESTO@=0.25\r\nSCALA@=200\r\n");
        // The four corners have different heights, which makes each end of a drawn line
        // recognisable. E belongs to neither contour.
        book.points = {{"A", 0, 0, 1}, {"B", 100, 0, 2}, {"C", 100, 50, 3}, {"D", 0, 50, 4}, {"E", 10, 10, 0}};
        cad.RealDecimals = 3;
        testsupport::AttachChannel(cad);
        list.AttachCad(&cad);
        list.ResetForFile(are);
        list.LoadContours(false);
        form.AttachCad(&cad);
        form.ResetForFile(are, false, &list, &book);
        // Calls made while setting up are dropped, so what a test finds recorded begins with the
        // drawing done by EditContour.
        cad.Calls.clear();
        form.EditContour(list.GetContourRow(row));
        drive = std::make_unique<FormDriver>(&form);
    }
    // A divider row as text: its letter, E and N of both ends, and the area of its part.
    QString dividers(int r) const
    {
        auto *g = drive->find<foundation::TStringGrid>(QStringLiteral("grid_dividenti"));
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << g->Cells(c, r);
        return cells.join(u'|');
    }
};

} // namespace

TEST(FormVertici_aree, DrawsThePolygonWithTheLineTypeOfEachSegmentsEnd)
{
    TVerticesFixture fx;
    EXPECT_EQ(fx.form.windowTitle(), QStringLiteral("Area : Lotto"));
    EXPECT_EQ(fx.drive->text(QStringLiteral("lab_super")), QStringLiteral("5000.000"));
    const QStringList lines = fx.cad.CallsOf(QStringLiteral("traccia_retta"));
    // B has the type ROSSA TRATTO, and 45 appears on the line that ends at B, not on the one that
    // starts there. The fourth line closes the polygon from D back to A and takes the type of A.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("traccia_retta(0.000, 0.000, 1.000, 100.000, 0.000, 2.000, 45, 0)"),
                         QStringLiteral("traccia_retta(100.000, 0.000, 2.000, 100.000, 50.000, 3.000, 16, 0)"),
                         QStringLiteral("traccia_retta(100.000, 50.000, 3.000, 0.000, 50.000, 4.000, 16, 0)"),
                         QStringLiteral("traccia_retta(0.000, 50.000, 4.000, 0.000, 0.000, 1.000, 16, 0)"),
                     }));
    EXPECT_EQ(fx.cad.CallsOf(QStringLiteral("Nuovo_Blocco")), QStringList{QStringLiteral("Nuovo_Blocco(\"SUDDIVISIONI_TOPOG\", 0, 14, 0)")});
    // The description at the mean of the vertices, text size 200 x 0.25 / 100.
    EXPECT_EQ(fx.cad.CallsOf(QStringLiteral("traccia_Testo")),
              QStringList{QStringLiteral("traccia_Testo(50.000, 25.000, 0.000, \"corte\", 0.500, 0.000, true, 16, 0)")});
    // The group drawn is reported to the list.
    EXPECT_GT(fx.list.GetContourRow(1).group, 0);
    // The two numbers must agree, since the list finds a contour picked in the drawing by the
    // group of its row.
    EXPECT_EQ(fx.list.GetContourRow(1).group, fx.form.DrawnGroup());
}

TEST(FormVertici_aree, HatchedContourIsOneVectorHatchInTheFirstVertexPen)
{
    TVerticesFixture fx(2);
    // A is ROSSA CONTIN. while B and C are NERA CONTINUA, so a pen taken from another vertex would
    // change this call.
    EXPECT_EQ(fx.cad.CallsOf(QStringLiteral("CampituraVettoriale")),
              QStringList{QStringLiteral("CampituraVettoriale(3, 14, 14, 3, 0.500, false, 0)")});
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("traccia_retta")), 0);
    // The corners are passed before the hatch and numbered from 1, so the call at index 2 is the
    // third vertex, C.
    EXPECT_EQ(fx.cad.CallsOf(QStringLiteral("set_punto")).value(2), QStringLiteral("set_punto(100.000, 50.000, 3.000, 3)"));
}

TEST(FormVertici_aree, VertexNamesAreCheckedOnConfirm)
{
    TVerticesFixture fx(2);
    // The current point of the book becomes the proposed name of a new vertex, here D in row 4.
    fx.book.current = 4;
    fx.drive->pickCell(QStringLiteral("gridVert"), 0, 3);
    fx.drive->pressKey(Qt::Key_Insert);
    EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_VERTICE")), QStringLiteral("D"));
    // "Z" is not in the book, and "b" repeats vertex B in another case. A refusal leaves the new
    // row open, so the next name can be tried in the same field.
    for (const auto &[name, message] : {std::pair{"Z", "Vertice inesistente"}, std::pair{"b", "Esiste gia un Vertice con lo stesso nome"}}) {
        fx.dialogs.expectMessage();
        fx.drive->setText(QStringLiteral("Edit_VERTICE"), QString::fromLatin1(name));
        fx.drive->pressKey(Qt::Key_Return);
        EXPECT_EQ(fx.dialogs.messages().last(), QString::fromLatin1(message));
    }
    fx.drive->setText(QStringLiteral("Edit_VERTICE"), QStringLiteral("d"));
    fx.drive->pressKey(Qt::Key_Return);
    ASSERT_EQ(fx.form.VertexCount(), 4);
    // The name stays as it was typed, yet it leads to row 4 of the book.
    EXPECT_EQ(fx.form.Rows().Name(4), QStringLiteral("d"));
    int row = 0;
    EXPECT_TRUE(fx.form.VertexPointRow(4, row));
    EXPECT_EQ(row, 4);
    // The fourth corner turns the triangle of 100 x 50 / 2 = 2500 m² into the full rectangle.
    EXPECT_EQ(fx.drive->text(QStringLiteral("lab_super")), QStringLiteral("5000.000"));
}

TEST(FormVertici_aree, AVertexWhosePointLeftTheBookIsNamedNotMeasured)
{
    TVerticesFixture fx;
    // The contour still lists C by name; just the point behind the name is gone.
    fx.book.points.erase(fx.book.points.begin() + 2); // C
    fx.cad.Calls.clear();
    fx.drive->click(QStringLiteral("ridis_butt"));
    EXPECT_EQ(fx.drive->text(QStringLiteral("lab_super")), QStringLiteral("Vertice inesistente : C"));
    // A height of 0 at the origin can come only from the book's answer for a missing row, because
    // A itself is drawn at height 1.
    for (const QString &call : fx.cad.CallsOf(QStringLiteral("traccia_retta")))
        EXPECT_FALSE(call.contains(QStringLiteral("(0.000, 0.000, 0.000"))) << call.toStdString();
    // With C left out, the three remaining vertices close into three lines.
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("traccia_retta")), 3);
    fx.dialogs.expectMessage();
    fx.drive->click(QStringLiteral("Butt_dividi"));
    EXPECT_EQ(fx.dialogs.messages().value(0), QStringLiteral("Vertice inesistente : C"));
}

TEST(FormVertici_aree, ParallelDividerFromTheWidgetsIsListedDrawnAndSaved)
{
    TVerticesFixture fx;
    // The start line runs north along the west side. It sets the direction of the divider, and the
    // part is taken from the right of that direction, at the east end.
    fx.drive->setText(QStringLiteral("edit_E1"), QStringLiteral("0"));
    fx.drive->setText(QStringLiteral("Edit_N1"), QStringLiteral("0"));
    fx.drive->setText(QStringLiteral("edit_e2"), QStringLiteral("0"));
    fx.drive->setText(QStringLiteral("Edit_n2"), QStringLiteral("50"));
    fx.drive->setText(QStringLiteral("e_area_sudd"), QStringLiteral("1000"));
    fx.cad.Calls.clear();
    fx.drive->click(QStringLiteral("Butt_dividi"));
    // The strip cut off is 50 m long, so 1000 m² need a width of 20 m and the divider stands at
    // 100 - 20 = 80. The rest is 80 x 50 = 4000 m².
    EXPECT_EQ(fx.dividers(1), QStringLiteral("a|80.00000|0.00000|80.00000|50.00000|1000.000"));
    // The reversed row stands for the rest of the contour.
    EXPECT_EQ(fx.dividers(2), QStringLiteral("b|80.00000|50.00000|80.00000|0.00000|4000.000"));
    // Each divider on layer 14 with its letter two text sizes into its own part: "a" in the
    // 1000 m2 east of the divider, "b" in the rest.
    EXPECT_TRUE(fx.cad.Calls.contains(QStringLiteral("traccia_retta(80.000, 0.000, 0.000, 80.000, 50.000, 0.000, 14, 0)")));
    // Two text sizes are 2 x 0.5 = 1 m, so the letters stand at 81 and 79, halfway along the
    // divider at N 25.
    EXPECT_TRUE(fx.cad.Calls.contains(QStringLiteral("traccia_Testo(81.000, 25.000, 0.000, \"a\", 0.500, 0.000, false, 14, 0)")));
    EXPECT_TRUE(fx.cad.Calls.contains(QStringLiteral("traccia_Testo(79.000, 25.000, 0.000, \"b\", 0.500, 0.000, false, 14, 0)")));
    // Shared end points go into the book once each.
    fx.drive->click(QStringLiteral("Butt_AggiungiENQ"));
    // The two rows have four ends but just two positions. The names continue from the five points
    // already in the book.
    EXPECT_EQ(fx.book.added, (QStringList{"N6 80.000 0.000", "N7 80.000 50.000"}));
    // Kept with the vertices.
    fx.dialogs.expectMessage(dialogs::Yes);
    // Closing with changes asks whether to save them. The file is opened after that, so the reads
    // below see what the answer Yes wrote.
    fx.form.close();
    foundation::TBigIniFile ini(fx.are);
    EXPECT_EQ(ini.ReadString(QStringLiteral("DIVIDENTI_DI_@Lotto"), QStringLiteral("E1@1"), QString()), QStringLiteral("80.00000"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("DIVIDENTI_DI_@Lotto"), QStringLiteral("No@2"), QString()), QStringLiteral("b"));
    // The line types are written again together with the dividers, and the one of vertex 2 must
    // come through unchanged.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Lotto"), QStringLiteral("TIPOLINEA2"), QString()), QStringLiteral("ROSSA TRATTO"));
}

// Mended: with a new row open ("Nuovo" down, its row blank), "Ritraccia" measured the area with
// the blank row as a vertex at the origin (2500 for 5000), and a subdivision cut that polygon.
// Only the confirmed vertices make the contour.
TEST(FormVertici_aree, TheAreaAndTheSubdivisionLeaveOutANewRowStillOpen)
{
    TVerticesFixture fx;
    // The new row opens under the current one, so the blank vertex lies between B and C and not at
    // the end of the list.
    fx.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    fx.drive->click(QStringLiteral("new_butt"));
    ASSERT_EQ(fx.form.VertexCount(), 5);
    // Taken as a point at the origin, the blank row would leave C-D as the one side that adds to
    // the area sum: 100 x 50 / 2 = 2500 m².
    ASSERT_TRUE(fx.form.Rows().Vertices().IsBlank(3));
    fx.drive->click(QStringLiteral("ridis_butt"));
    ASSERT_EQ(fx.form.VertexCount(), 5) << "the new row stays open";
    EXPECT_EQ(fx.drive->text(QStringLiteral("lab_super")), QStringLiteral("5000.000"));
    fx.drive->setText(QStringLiteral("edit_E1"), QStringLiteral("0"));
    fx.drive->setText(QStringLiteral("Edit_N1"), QStringLiteral("0"));
    fx.drive->setText(QStringLiteral("edit_e2"), QStringLiteral("0"));
    fx.drive->setText(QStringLiteral("Edit_n2"), QStringLiteral("50"));
    fx.drive->setText(QStringLiteral("e_area_sudd"), QStringLiteral("1000"));
    fx.drive->click(QStringLiteral("Butt_dividi"));
    EXPECT_TRUE(fx.dialogs.allUsed());
    // The dividers are the same as for the contour without an open row.
    EXPECT_EQ(fx.dividers(1), QStringLiteral("a|80.00000|0.00000|80.00000|50.00000|1000.000"));
    EXPECT_EQ(fx.dividers(2), QStringLiteral("b|80.00000|50.00000|80.00000|0.00000|4000.000"));
    EXPECT_EQ(fx.drive->text(QStringLiteral("lab_super")), QStringLiteral("5000.000"));
}

TEST(FormVertici_aree, SubdivisionRefusalsSayWhy)
{
    TVerticesFixture fx;
    fx.drive->setText(QStringLiteral("edit_E1"), QStringLiteral("50"));
    fx.drive->setText(QStringLiteral("Edit_N1"), QStringLiteral("25"));
    fx.drive->setText(QStringLiteral("edit_e2"), QStringLiteral("60"));
    fx.drive->setText(QStringLiteral("Edit_n2"), QStringLiteral("25"));
    // The contour measures exactly 5000 m². A part of that size is refused too, so a part has to
    // be smaller than the whole.
    fx.drive->setText(QStringLiteral("e_area_sudd"), QStringLiteral("5000"));
    fx.dialogs.expectMessage();
    fx.drive->click(QStringLiteral("Butt_dividiDaPolo"));
    fx.drive->setText(QStringLiteral("e_area_sudd"), QStringLiteral("1000"));
    fx.dialogs.expectMessage();
    fx.drive->click(QStringLiteral("Butt_dividiDaPolo"));
    // A start line of no length, with both commands.
    fx.drive->setText(QStringLiteral("edit_e2"), QStringLiteral("50"));
    fx.dialogs.expectMessage();
    fx.drive->click(QStringLiteral("Butt_dividi"));
    fx.dialogs.expectMessage();
    fx.drive->click(QStringLiteral("Butt_dividiDaPolo"));
    EXPECT_EQ(fx.dialogs.messages(),
              (QStringList{QStringLiteral("Area parziale maggiore della complessiva"),
                           QStringLiteral("Suddivisone delle aree non possibile con questo polo!\r\nDividente di 1000.000 mq: il polo "
                                          "(Est1,Nord1) è interno al poligono e ogni retta che ne esce ne attraversa il perimetro una "
                                          "volta sola.\r\nControllare che il polo (Est1,Nord1) della dividente di partenza sia esterno "
                                          "o sul perimetro del poligono"),
                           QStringLiteral("Suddivisone delle aree non possibile con questa dividente!\r\nDividente di 1000.000 mq: la "
                                          "dividente di partenza (Est1,Nord1)-(Est2,Nord2) ha lunghezza nulla"),
                           QStringLiteral("Suddivisone delle aree non possibile con questo polo!\r\nDividente di 1000.000 mq: la "
                                          "dividente di partenza (Est1,Nord1)-(Est2,Nord2) ha lunghezza nulla")}));
}

namespace {

// A courtyard open to the north: a U of 100 x 50 m less a notch of 40 x 30 m (3800 m²).
void loadCourtyard(TVerticesFixture &fx)
{
    // These follow the five points of the fixture and take rows 6 to 9. They are the corners of
    // the notch: 5000 - 40 x 30 = 3800 m².
    fx.book.points.push_back({"F", 70, 50, 0});
    fx.book.points.push_back({"G", 70, 20, 0});
    fx.book.points.push_back({"H", 30, 20, 0});
    fx.book.points.push_back({"I", 30, 50, 0});
    QByteArray are = "[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=Cortile\r\nCAMPITO@1=POLIGONO\r\nDESCRIZIONE@1=\r\n[Cortile]\r\nNUM@=8\r\n";
    int n = 0;
    // The order goes round the outline: from C along the top to the notch, down and up its sides,
    // then on to D. Any other order would cross the outline and change its area.
    for (const char *v : {"A", "B", "C", "F", "G", "H", "I", "D"}) {
        ++n;
        are += "VERTICE" + QByteArray::number(n) + "=" + v + "\r\nTIPOLINEA" + QByteArray::number(n) + "=NERA CONTINUA\r\n";
    }
    testsupport::writeBytes(fx.are, are);
    // The list is reloaded first, because the editor is then given a row of it. The file replaced
    // is the one both forms already use.
    fx.list.ResetForFile(fx.are);
    fx.list.LoadContours(false);
    fx.form.ResetForFile(fx.are, false, &fx.list, &fx.book);
    fx.form.EditContour(fx.list.GetContourRow(1));
}

} // namespace

// Four parts from the pole at the courtyard's corner A reach the first part, not the second,
// where the rays from A jump from the notch to the far prong. The subdivision fails and adds none
// of the dividers it placed: the earlier ones stay as they were.
TEST(FormVertici_aree, ASubdivisionThatFailsPartWayKeepsTheEarlierDividers)
{
    TVerticesFixture fx;
    loadCourtyard(fx);
    ASSERT_EQ(fx.drive->text(QStringLiteral("lab_super")), QStringLiteral("3800.000"));
    fx.drive->setText(QStringLiteral("edit_E1"), QStringLiteral("0"));
    fx.drive->setText(QStringLiteral("Edit_N1"), QStringLiteral("0"));
    fx.drive->setText(QStringLiteral("edit_e2"), QStringLiteral("0"));
    fx.drive->setText(QStringLiteral("Edit_n2"), QStringLiteral("50"));
    fx.drive->setText(QStringLiteral("e_area_sudd"), QStringLiteral("500"));
    fx.drive->click(QStringLiteral("Butt_dividi"));
    const QStringList earlier{fx.dividers(1), fx.dividers(2)};
    // The east prong is 50 m high and 30 m wide, so 500 m² fit inside it: 500 / 50 = 10 m, which
    // puts the divider at E 90.
    ASSERT_EQ(earlier.value(0), QStringLiteral("a|90.00000|0.00000|90.00000|50.00000|500.000"));

    fx.drive->setText(QStringLiteral("Edit_n2"), QStringLiteral("10"));
    // With the area at 0 the number of parts decides, 3800 / 4 = 950 m² each. The first cut stays
    // below the jump at 1428.57 m², but the second needs 1900 m² and falls between that and 2200
    // m².
    fx.drive->setText(QStringLiteral("e_area_sudd"), QStringLiteral("0"));
    fx.drive->setText(QStringLiteral("e_nsudd"), QStringLiteral("4"));
    fx.dialogs.expectMessage();
    fx.drive->click(QStringLiteral("Butt_dividiDaPolo"));
    ASSERT_TRUE(fx.dialogs.allUsed());
    EXPECT_TRUE(fx.dialogs.messages().last().startsWith(QStringLiteral("Suddivisone delle aree non possibile con questo polo!")));
    EXPECT_EQ((QStringList{fx.dividers(1), fx.dividers(2)}), earlier);
    // The count covers the divider rows alone, which start at row 1.
    EXPECT_EQ(fx.drive->find<foundation::TStringGrid>(QStringLiteral("grid_dividenti"))->rowCount(), 2);
    // Kept with the vertices: the two earlier dividers and nothing after them.
    fx.dialogs.expectMessage(dialogs::Yes);
    fx.form.close();
    foundation::TBigIniFile ini(fx.are);
    EXPECT_EQ(ini.ReadString(QStringLiteral("DIVIDENTI_DI_@Cortile"), QStringLiteral("No@2"), QString()), QStringLiteral("b"));
    // The default comes back when the key is absent, so no third divider was saved.
    EXPECT_EQ(ini.ReadString(QStringLiteral("DIVIDENTI_DI_@Cortile"), QStringLiteral("No@3"), QStringLiteral("none")), QStringLiteral("none"));
}

// Mended: a subdivision failing at a later part blamed the length of the start line (which spans
// the lot, and whose length no parallel depends on), or asked for the pole outside or on the
// boundary when it is on it. The box says which part failed and why: the parallel that would
// cut it meets the boundary at four points, and the rays from the pole at A jump from 1428.57
// m² (the ray through G reaching the east side) to 2200 m² (its chord ending on G-H), where they
// meet the boundary at three points.
TEST(FormVertici_aree, AFailedSubdivisionSaysWhichPartFailedAndWhy)
{
    const struct {
        const char *button;
        const char *e1, *n1, *e2, *n2, *parts;
        const char *first;  // the box's first line
        QString second;     // its second, up to the areas
        // A negative value means that the second line has no areas to read and is compared as a
        // whole.
        double from, to;    // the areas the rays jump between (pole)
    } cases[] = {
        {"Butt_dividi", "-10", "0", "110", "0", "3", "Suddivisone delle aree non possibile con questa dividente!",
         QStringLiteral("Parte 2 di 3 (area staccata 2533.333 mq): la parallela che stacca quest'area incontra il perimetro in 4 "
                        "punti (il poligono rientra) e la dividente ne taglierebbe più di una parte"),
         -1, -1},
        {"Butt_dividiDaPolo", "0", "0", "0", "10", "4", "Suddivisone delle aree non possibile con questo polo!",
         QStringLiteral("Parte 2 di 4 (area staccata 1900.000 mq): nessuna retta per il polo stacca tra "), 1428.571, 2200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        // A new fixture for each case, so no divider of the case before can count in the last
        // check.
        TVerticesFixture fx;
        loadCourtyard(fx);
        fx.drive->setText(QStringLiteral("edit_E1"), QString::fromLatin1(c.e1));
        fx.drive->setText(QStringLiteral("Edit_N1"), QString::fromLatin1(c.n1));
        fx.drive->setText(QStringLiteral("edit_e2"), QString::fromLatin1(c.e2));
        fx.drive->setText(QStringLiteral("Edit_n2"), QString::fromLatin1(c.n2));
        fx.drive->setText(QStringLiteral("e_nsudd"), QString::fromLatin1(c.parts));
        fx.dialogs.expectMessage();
        fx.drive->click(QString::fromLatin1(c.button));
        ASSERT_TRUE(fx.dialogs.allUsed());
        const QStringList lines = fx.dialogs.messages().last().split(QStringLiteral("\r\n"));
        // The lines are used by index below, so a message of another length has to stop the test
        // here.
        ASSERT_EQ(lines.size(), 2) << fx.dialogs.messages().last().toStdString();
        EXPECT_EQ(lines[0], QString::fromUtf8(c.first));
        if (c.from < 0) {
            EXPECT_EQ(lines[1], c.second);
        } else {
            ASSERT_TRUE(lines[1].startsWith(c.second)) << lines[1].toStdString();
            // What follows the known beginning is split at spaces: the lower area, the word "e",
            // then the upper area. They are compared as numbers because the jump at 1428.571... is
            // not a round value.
            const QStringList rest = lines[1].mid(c.second.size()).split(QLatin1Char(' '));
            ASSERT_GE(rest.size(), 3) << lines[1].toStdString();
            EXPECT_NEAR(rest[0].toDouble(), c.from, 0.01) << lines[1].toStdString();
            EXPECT_EQ(rest[1], QStringLiteral("e"));
            EXPECT_NEAR(rest[2].toDouble(), c.to, 0.01) << lines[1].toStdString();
            EXPECT_TRUE(lines[1].endsWith(QStringLiteral("mq: dove l'area staccata salta, la retta per il polo incontra il perimetro in 3 "
                                                         "punti (il poligono rientra) e la dividente ne taglierebbe più di una parte")))
                << lines[1].toStdString();
        }
        EXPECT_EQ(fx.drive->find<foundation::TStringGrid>(QStringLiteral("grid_dividenti"))->rowCount(), 0) << "no divider added";
    }
}

TEST(FormVertici_aree, CadastralVerticesFillTheContoursTheListFound)
{
    TVerticesFixture fx;
    const QString bookFile = fx.dir.filePath(QStringLiteral("L.DAT"));
    // The first contour names A again at its end to close it. The second is split over two rows,
    // the one with count 0 continuing it, and TR makes its second vertex a red dashed one. The
    // third has no partner, since the list has two rows.
    testsupport::writeBytes(bookFile, "7|5|A|B|C|D|A|NC|\r\n7|3|E|B|TR|\r\n7|0|C|NC|\r\n7|2|X|Y|NC|\r\n");
    fx.list.ResetForFile(fx.are);
    fx.list.LoadContours(false);
    fx.form.ResetForFile(fx.are, true, &fx.list, &fx.book);
    fx.dialogs.expectMessage();
    // The result is true in spite of the message: the two contours that do have a row are filled
    // and saved.
    EXPECT_TRUE(fx.form.ReadPregeoContourVertices(bookFile));
    // The third contour has no row in the list.
    EXPECT_EQ(fx.dialogs.messages().value(0), QStringLiteral("ERRORE NELLE RIGHE TIPO 7"));
    foundation::TBigIniFile ini(fx.are);
    // Five names were read but four vertices are kept, because the closing A is not stored as a
    // vertex.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Lotto"), QStringLiteral("NUM@"), QString()), QStringLiteral("4"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Prato"), QStringLiteral("TIPOLINEA2"), QString()), QStringLiteral("ROSSA TRATTO"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Prato"), QStringLiteral("VERTICE3"), QString()), QStringLiteral("C"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("AREE"), QStringLiteral("CAMPITO@1"), QString()), QStringLiteral("POLIGONO"));
    // And written back as it was read.
    fx.form.SetContour(fx.list.GetContourRow(1));
    fx.form.LoadContourVertices(false);
    QStringList rows;
    EXPECT_TRUE(fx.form.WritePregeoContourRows(rows));
    // Writing puts the closing A back and counts it, so four stored vertices give the count 5
    // again.
    EXPECT_EQ(rows, QStringList{QStringLiteral("7|5|A|B|C|D|A|NC|")});
}

// Vertices clicked one after the other in the drawing follow each other after the last row; none
// takes the place of an earlier one.
TEST(FormVertici_aree, ClickedVerticesFollowEachOther)
{
    TVerticesFixture fx;
    fx.book.points.push_back({"F", 20, 20, 0});
    fx.book.points.push_back({"G", 30, 5, 0});
    // Row 4 is the last one, so the new row opens at the end of the contour.
    fx.drive->pickCell(QStringLiteral("gridVert"), 1, 4);
    fx.drive->click(QStringLiteral("new_butt"));
    for (const int point : {5, 6, 7}) {
        // The pick of the double does nothing, so the test names the nearest point itself, before
        // the click that will use it.
        fx.book.current = point;
        const auto &p = fx.book.points[static_cast<std::size_t>(point - 1)];
        fx.cad.PressMouse(p.E, p.N, 0);
    }
    // The second click ends the input of new vertices. The count of 7 shows that no blank row is
    // left behind.
    fx.drive->click(QStringLiteral("new_butt"));
    ASSERT_EQ(fx.form.VertexCount(), 7);
    auto *grid = fx.drive->find<foundation::TStringGrid>(QStringLiteral("gridVert"));
    QStringList names;
    for (int r = 1; r <= 7; ++r)
        names << grid->Cells(1, r);
    EXPECT_EQ(names, (QStringList{"A", "B", "C", "D", "E", "F", "G"}));
}

// A contour opened after another shows nothing of the other's: no area, no vertex in the bar.
TEST(FormVertici_aree, ANewContourOpensWithoutThePreviousOnesAreaOrVertex)
{
    TVerticesFixture fx;
    EXPECT_EQ(fx.drive->text(QStringLiteral("lab_super")), QStringLiteral("5000.000"));
    // Neither the list nor the file knows this contour, so there are no vertices to load and
    // whatever is shown would come from Lotto.
    fx.form.EditContour({0, 3, QStringLiteral("Nuovo"), 0, QString()});
    EXPECT_EQ(fx.form.VertexCount(), 0);
    EXPECT_EQ(fx.drive->text(QStringLiteral("lab_super")), QStringLiteral("0.000"));
    EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_VERTICE")), QString());
}

namespace {

// The vertices editor on the real CAD module, its window shown in a host.
struct TVerticesOnModule {
    ScriptedDialogs dialogs;
    QTemporaryDir dir, config;
    // Read while the members are initialised, so it holds the value from before the constructor
    // changes the variable.
    QByteArray savedConfig = qgetenv("TERRAVOX_CONFIG_DIR");
    platform::TComPtr<kelvast::IComKelvast> cad;
    QWidget host;
    QWidget *cadWindow = nullptr;
    TPointsDouble book;
    TFormAree list;
    TFormVertici_aree form;
    std::unique_ptr<FormDriver> drive;

    TVerticesOnModule()
    {
        // Set before the module is created, so that a module reading the variable at its start
        // already finds the temporary folder.
        qputenv("TERRAVOX_CONFIG_DIR", config.path().toUtf8());
        const QString are = dir.filePath(QStringLiteral("PRJ.ARE"));
        testsupport::writeBytes(are, kRectangle);
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")), "[PLANIMETRIE]\r\nDIMTESTO@=0.25\r\nSCALA@=200\r\n");
        book.points = {{"A", 0, 0, 1}, {"B", 100, 0, 2}, {"C", 100, 50, 3}, {"D", 0, 50, 4}};
        // A constructor cannot report failure, so it stops here and leaves drive null. A test has
        // to check drive before it uses the fixture.
        if (!testsupport::CreateKelvastModule(cad) || !testsupport::OpenKelvastWindow(cad.get(), host, cadWindow))
            return;
        list.AttachCad(cad.get());
        list.ResetForFile(are);
        list.LoadContours(false);
        form.AttachCad(cad.get());
        form.ResetForFile(are, false, &list, &book);
        form.EditContour(list.GetContourRow(1));
        drive = std::make_unique<FormDriver>(&form);
    }
    ~TVerticesOnModule()
    {
        // The form is hidden while the CAD and its host window still exist, since the members are
        // destroyed after this body. The variable is then put back for the tests that follow in
        // the same process; an empty value counts as not set.
        form.hide();
        if (savedConfig.isEmpty())
            qunsetenv("TERRAVOX_CONFIG_DIR");
        else
            qputenv("TERRAVOX_CONFIG_DIR", savedConfig);
    }
    // The lines of the drawing on a layer, as "x1,y1 x2,y2".
    QStringList linesOnLayer(int wanted) const
    {
        QStringList lines;
        int32_t handle = 0;
        // Walks the entities by index until the module has no handle for the next one.
        for (int32_t i = 0; cad->Da_Indice_A_Mem(i, &handle) == platform::S_OK; ++i) {
            int32_t layer = -1, type = 0;
            QString name;
            bool ok = false;
            // Only entities of type 1 on the wanted layer are kept. The query also has to come
            // before Get_Punto, which takes no entity and reads the points of the one just asked
            // for.
            if (cad->Query_Id_Entita(i, &layer, &name, &type, &ok) != platform::S_OK || !ok || type != 1 || layer != wanted)
                continue;
            double x1 = 0, y1 = 0, z = 0, x2 = 0, y2 = 0;
            cad->Get_Punto(1, &x1, &y1, &z);
            cad->Get_Punto(2, &x2, &y2, &z);
            // The numbers are written without trailing zeros, as in "60,40.5". The height is read
            // but left out.
            lines << QStringLiteral("%1,%2 %3,%4").arg(x1).arg(y1).arg(x2).arg(y2);
        }
        return lines;
    }
};

} // namespace

// Every key typed in the direction fields draws the direction again: the new line takes the
// place of the one before (one line on layer 12, where each key left one), and a typed minus
// stays in the field it is typed in until the number is whole.
TEST(FormVertici_aree, TheDirectionLineIsReplacedKeyByKeyAndKeepsATypedMinus)
{
    TVerticesOnModule fx;
    ASSERT_TRUE(fx.drive);
    // An emptied field has to stay empty, or the minus would be typed into a number put there by
    // the form.
    fx.drive->setText(QStringLiteral("Edit_N1"), QString());
    EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_N1")), QString());
    const char *const shown[] = {"-", "-1", "-10"};
    for (int i = 0; i < 3; ++i) {
        // One key at a time, with a check after each: the form redraws on every change, and "-"
        // alone is not yet a number.
        fx.drive->typeKeys(QString(QChar::fromLatin1("-10"[i])));
        EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_N1")), QString::fromLatin1(shown[i]));
    }
    fx.drive->pressKey(Qt::Key_Tab);
    // Leaving the field is what brings the text to three decimals.
    EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_N1")), QStringLiteral("-10.000"));
    fx.drive->setText(QStringLiteral("edit_e2"), QStringLiteral("60"));
    fx.drive->setText(QStringLiteral("Edit_n2"), QStringLiteral("40.5"));
    fx.drive->pressKey(Qt::Key_Tab);
    // The fields have changed many times by now, yet one line remains, with the final values. E1
    // was never typed and counts as 0.
    EXPECT_EQ(fx.linesOnLayer(12), QStringList{QStringLiteral("0,-10 60,40.5")});
    EXPECT_TRUE(fx.dialogs.allUsed());
}
