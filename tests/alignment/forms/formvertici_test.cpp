// The vertex editor driven through its widgets, on the recording server with its event channel
// and a points book of the test's own (a window holding a grid "gridENQ").
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/FormVertici.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/U_Stato_form.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/winmsg.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/engine/enginefillet.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QComboBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace alignment;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;
namespace dialogs = platform::dialogs;

namespace {

// A points book: names in column 1, east, north and elevation in columns 2 to 4.
class TBookDouble : public foundation::IPointsBook
{
public:
    QWidget window;
    QTableWidget *grid;
    QStringList calls;

    TBookDouble()
    {
        grid = new QTableWidget(0, 5, &window);
        grid->setObjectName(QStringLiteral("gridENQ"));
        auto *l = new QVBoxLayout(&window);
        l->addWidget(grid);
        add(QStringLiteral("P1"), 0, 0, 10);
        add(QStringLiteral("P2"), 300, 0, 11);
        add(QStringLiteral("P3"), 0, 300, 12);
    }
    void add(const QString &name, double e, double n, double q)
    {
        const int r = grid->rowCount();
        grid->insertRow(r);
        const QString cells[5] = {QString::number(r + 1), name, QString::number(e), QString::number(n), QString::number(q)};
        for (int c = 0; c < 5; ++c)
            grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    int PointCount() const override { return grid->rowCount(); }
    QString PointName(int row) const override { return row >= 1 && row <= grid->rowCount() ? grid->item(row - 1, 1)->text() : QString(); }
    int CurrentPointRow() const override { return grid->currentRow() + 1; }
    std::vector<int> SelectedPointRows() const override
    {
        if (grid->currentRow() < 0)
            return {};
        return {grid->currentRow() + 1};
    }
    foundation::TSurveyPoint GetPointRow(int row) const override
    {
        foundation::TSurveyPoint p;
        p.name = PointName(row);
        return p;
    }
    void GetPointENQ(int row, double &E, double &N, double &Q) const override
    {
        E = N = Q = 0;
        if (row < 1 || row > grid->rowCount())
            return;
        E = grid->item(row - 1, 2)->text().toDouble();
        N = grid->item(row - 1, 3)->text().toDouble();
        Q = grid->item(row - 1, 4)->text().toDouble();
    }
    foundation::TSurveyPoint NewPointDefaults() const override
    {
        foundation::TSurveyPoint p;
        p.name = QStringLiteral("N%1").arg(grid->rowCount() + 1);
        return p;
    }
    int AddPoint(const QString &name, std::int32_t code, bool draw, const QString &description, double E, double N,
                 double Q) override
    {
        calls << QStringLiteral("AddPoint(%1, %2, %3, %4, %5, %6, %7)").arg(name).arg(code).arg(draw).arg(description).arg(E).arg(N).arg(Q);
        for (int r = 1; r <= grid->rowCount(); ++r) {
            double e, n, q;
            GetPointENQ(r, e, n, q);
            if (e == E && n == N) {
                dialogs::showError(&window, QStringLiteral("Esiste un punto di uguali coordinate"));
                return -1;
            }
            if (PointName(r) == name) {
                dialogs::showError(&window, QStringLiteral("Codice esistente "));
                return -1;
            }
        }
        add(name, E, N, Q);
        return grid->rowCount();
    }
    void DrawPoints(bool zoom) override { calls << QStringLiteral("DrawPoints(%1)").arg(zoom); }
    void SavePointBook() override { calls << QStringLiteral("SavePointBook"); }
    void Edit_ricevKeyPress(int key) override { calls << QStringLiteral("Edit_ricevKeyPress(%1)").arg(key); }
    int RowOfPointName(const QString &name) const override
    {
        for (int r = 1; r <= grid->rowCount(); ++r)
            if (PointName(r).compare(name, Qt::CaseInsensitive) == 0)
                return r;
        return -1;
    }
    bool Draw3D() const override { return true; }
    void SetViewStyle(int style, bool draw3D) override { calls << QStringLiteral("SetViewStyle(%1, %2)").arg(style).arg(draw3D); }
    void ClearRowSelection() override { calls << QStringLiteral("ClearRowSelection"); }
    void SelectPointsInPolygon(int count) override { calls << QStringLiteral("SelectPointsInPolygon(%1)").arg(count); }
    void ShowPointBook(bool show) override { window.setVisible(show); }
    bool PointBookShown() const override { return window.isVisible(); }
    bool PointBookModified() const override { return false; }
};

const QByteArray kAxes = "[POLIGONALI]\r\nNUM@=2\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\nNOME2=Confine\r\n"
                         "TIPO2=Poligonale\r\n"
                         "[Strada]\r\nNUM@=3\r\nVERTICE1=P1\r\nVERTICE2==300.000,0.000,0.000\r\nRAGGIO2=100\r\nVELOCITA2=80\r\n"
                         "VERTICE3==300.000,300.000,5.000\r\n"
                         "[Strada@STRADE]\r\nSEMICARREG@=3.5\r\nVMAX@=80\r\n"
                         "[Confine]\r\nNUM@=2\r\nVERTICE1==0,0\r\nVERTICE2==10,0\r\n";

struct TEditorFixture {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString pol;
    TRecordingKelvast cad;
    TBookDouble book;
    TFormVertici form;
    std::unique_ptr<FormDriver> drive;

    explicit TEditorFixture(bool batch = false)
    {
        pol = dir.filePath(QStringLiteral("PRJ.POL"));
        testsupport::writeBytes(pol, kAxes);
        cad.RealDecimals = 3;
        testsupport::AttachChannel(cad);
        testsupport::AnswerFilletsWithEngine(cad);
        form.AttachCad(&cad);
        form.ResetForFile(pol, batch, nullptr, &book);
        drive = std::make_unique<FormDriver>(&form);
    }
    void edit(const QString &name, int kind, int number = 1)
    {
        TAxisRecord a;
        a.name = name;
        a.kind = kind;
        a.number = number;
        form.EditAxis(a);
    }
    QStringList names() const
    {
        QStringList out;
        for (int r = 1; r <= form.Table().VertexCount(); ++r)
            out << form.Table().Cell(vcVertice, r);
        return out;
    }
};

} // namespace

TEST(TFormVertici, EditingAnAxisLoadsItsVerticesAndDrawsItsPath)
{
    TEditorFixture f;
    f.edit(QStringLiteral("Strada"), 1);
    EXPECT_EQ(f.names(), (QStringList{QStringLiteral("P1"), QStringLiteral("=300.000,0.000,0.000"), QStringLiteral("=300.000,300.000,5.000")}));
    EXPECT_EQ(f.form.Table().Cell(vcFattFormaDx, 2), QStringLiteral("1.000"));
    EXPECT_EQ(f.form.windowTitle(), QStringLiteral("ASSE : Strada"));
    EXPECT_EQ(f.form.Percors()->Count(), 3);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 1);
    EXPECT_TRUE(f.book.calls.contains(QStringLiteral("DrawPoints(0)")));
    EXPECT_EQ(f.drive->text(QStringLiteral("label_riga")), QStringLiteral("1/3"));
    // the axis of straights only has its levels; one with an arc has none
    EXPECT_EQ(f.form.LevelAt(10), 0.0);
}

TEST(TFormVertici, ClosingUnchangedAsksNothingAndAChangeIsSavedInOrderFlaggingTheCrossfallNodes)
{
    TEditorFixture f;
    f.edit(QStringLiteral("Strada"), 1);
    const QByteArray before = testsupport::readBytes(f.pol);
    f.cad.Calls.clear();
    // Rows looked at, nothing changed: no question, nothing written.
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    f.drive->click(QStringLiteral("esci_butt"));
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_EQ(testsupport::readBytes(f.pol), before);
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("Salva_disegno")).isEmpty());

    // A radius typed and confirmed is a change: the question comes and Yes saves in order.
    f.edit(QStringLiteral("Strada"), 1);
    f.cad.Calls.clear();
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    f.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Curve circolari"));
    f.drive->setText(QStringLiteral("edit_raggio"), QStringLiteral("120"));
    f.drive->click(QStringLiteral("buttconfcerchi"));
    f.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Proprieta' vertici"));
    f.dialogs.expectMessage(dialogs::Yes);
    f.drive->click(QStringLiteral("esci_butt"));
    EXPECT_EQ(f.dialogs.messages(), QStringList{QStringLiteral("Vuoi salvare le modifiche ?")});
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_TRUE(f.book.calls.contains(QStringLiteral("SavePointBook")));
    foundation::TstatoForm state(f.pol);
    EXPECT_TRUE(state.IsConsistent(QStringLiteral("FormVertici@Strada")));
    EXPECT_FALSE(state.IsConsistentOrNew(QStringLiteral("FormMODCIGLI@Strada")));
    foundation::TBigIniFile ini(f.pol);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Strada"), QStringLiteral("RAGGIO2"), QString()), QStringLiteral("120.000"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Strada"), QStringLiteral("TIPOCLOTOIDE_DX3"), QString()), QStringLiteral("0"));
    const QString dxf = f.dir.filePath(QStringLiteral("PRJ##Vert_Strada.DXF"));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Salva_disegno")), QStringList{QStringLiteral("Salva_disegno(\"%1\")").arg(dxf)});
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("AggiungiInListaFilesDXF")).size(), 1);
}

// Choosing an axis while typed vertices are shown asks first; Yes keeps them in the file.
TEST(TFormVertici, ChoosingAnAxisAfterAChangeAsksBeforeTheVerticesGo)
{
    TEditorFixture f;
    f.edit(QStringLiteral("Strada"), 1);
    f.edit(QStringLiteral("Confine"), 0);
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    f.drive->click(QStringLiteral("new_butt"));
    f.drive->typeKeys(QStringLiteral("=20,0,0"));
    f.drive->pressKey(Qt::Key_Return);
    f.drive->click(QStringLiteral("new_butt"));
    f.dialogs.expectMessage(dialogs::Yes);
    f.edit(QStringLiteral("Strada"), 1);
    EXPECT_EQ(f.dialogs.messages(), QStringList{QStringLiteral("Vuoi salvare le modifiche ?")});
    foundation::TBigIniFile ini(f.pol);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Confine"), QStringLiteral("VERTICE3"), QString()), QStringLiteral("=20,0,0"));
}

TEST(TFormVertici, BatchModeSavesNothingAndKeepsThePathMessagesForItsCaller)
{
    TEditorFixture f(true);
    testsupport::writeBytes(f.pol, kAxes + "[Stretta]\r\nNUM@=3\r\nVERTICE1==0,0\r\nVERTICE2==100,0\r\nRAGGIO2=5000\r\n"
                                             "VERTICE3==100,100\r\n");
    TAxisRecord a;
    a.name = QStringLiteral("Stretta");
    a.kind = 1;
    f.form.SetAxis(a);
    EXPECT_EQ(f.form.TakeBatchMessages(), QStringList{QStringLiteral("Curva 2 Raggio eccessivo")});
    const QByteArray before = testsupport::readBytes(f.pol);
    f.form.SaveVertices();
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
    EXPECT_EQ(testsupport::readBytes(f.pol), before);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Salva_disegno")), 0);
}

TEST(TFormVertici, APickBecomesALiteralVertexOrThePointsBooksCurrentPoint)
{
    TEditorFixture f;
    f.edit(QStringLiteral("Strada"), 1);
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 3);
    f.drive->click(QStringLiteral("new_butt"));
    ASSERT_EQ(f.form.InputMode(), 1);
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti")).size(), 1);
    f.cad.PressMouse(500, 300, 0);
    ASSERT_EQ(f.names().size(), 5); // the blank row of the next vertex is there already
    EXPECT_EQ(f.names()[3], QStringLiteral("=500.000,300.000,0.000"));
    EXPECT_EQ(f.names()[4], QStringLiteral(" "));
    // With the snap to the points book and no current point nothing changes.
    f.drive->click(QStringLiteral("FlagCoordinate"));
    f.cad.PressMouse(600, 300, 0);
    EXPECT_EQ(f.names().size(), 5);
    EXPECT_EQ(f.names()[4], QStringLiteral(" "));
    f.book.grid->setCurrentCell(2, 1);
    f.cad.PressMouse(600, 300, 0);
    EXPECT_EQ(f.names()[4], QStringLiteral("P3"));
    // The end of the input removes the blank row.
    f.cad.SendCode(f.cad.InputReceiver, 253);
    EXPECT_EQ(f.names().size(), 5);
    EXPECT_EQ(f.form.InputMode(), 0);
}

// Mended: after a confirmed vertex the name field kept its text, so the next name typed was
// appended to it and refused. The new row's field is empty, or proposes the points book's
// current point with its text selected, and what is typed replaces it.
TEST(TFormVertici, NamesTypedOneAfterAnotherEachMakeTheirOwnVertex)
{
    TEditorFixture f;
    f.edit(QStringLiteral("Confine"), 0);
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    f.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.drive->focused()->objectName(), QStringLiteral("Edit_VERTICE"));
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_VERTICE")), QString());
    f.drive->typeKeys(QStringLiteral("=20,0,0"));
    f.book.grid->setCurrentCell(2, 1);
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_VERTICE")), QStringLiteral("P3"));
    f.drive->typeKeys(QStringLiteral("=30,5,0"));
    f.drive->pressKey(Qt::Key_Return);
    f.drive->typeKeys(QStringLiteral("P2"));
    f.drive->pressKey(Qt::Key_Return);
    f.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.names(), (QStringList{QStringLiteral("=0,0"), QStringLiteral("=10,0"), QStringLiteral("=20,0,0"), QStringLiteral("=30,5,0"),
                                      QStringLiteral("P2")}));
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
}

TEST(TFormVertici, ReverseTranslateAndRotateThroughTheToolBar)
{
    TEditorFixture f;
    f.edit(QStringLiteral("Strada"), 1);
    f.drive->click(QStringLiteral("butt_inverti"));
    EXPECT_EQ(f.names().first(), QStringLiteral("=300.000,300.000,5.000"));
    EXPECT_EQ(f.names().last(), QStringLiteral("P1"));
    // A points-book vertex is fixed: neither translation nor rotation.
    f.dialogs.expectMessage();
    f.drive->click(QStringLiteral("butt_trasla"));
    f.dialogs.expectMessage();
    f.drive->click(QStringLiteral("butt_ruota"));
    EXPECT_EQ(f.dialogs.messages(), (QStringList{QStringLiteral("Impossibile modificare asse ! Sono presenti vertici fissi"),
                                                 QStringLiteral("Impossibile modificare asse! Sono presenti vertici fissi")}));
    f.form.SetVertexName(3, QStringLiteral("=0,0,10"));
    f.drive->click(QStringLiteral("butt_trasla"));
    ASSERT_EQ(f.form.InputMode(), 2);
    f.cad.PressMouse(0, 0, 0);
    f.cad.PressMouse(10, 20, 99);
    EXPECT_EQ(f.names(), (QStringList{QStringLiteral("=310.000,320.000,5.000"), QStringLiteral("=310.000,20.000,0.000"),
                                      QStringLiteral("=10.000,20.000,10.000")}));
    f.drive->click(QStringLiteral("butt_ruota"));
    ASSERT_EQ(f.form.InputMode(), 3);
    f.cad.PressMouse(10, 20, 0);
    f.cad.PressMouse(10, 120, 0);
    f.cad.PressMouse(110, 20, 0); // north turned to east: a quarter turn clockwise
    EXPECT_EQ(f.names(), (QStringList{QStringLiteral("=310.000,-280.000,5.000"), QStringLiteral("=10.000,-280.000,0.000"),
                                      QStringLiteral("=10.000,20.000,10.000")}));
}

// Mended: "Inverti" with a new row open turned the open row with the vertices and drew it as a
// vertex of its own ("1V4", towards a point off the screen) until "Ritraccia". The open row goes
// before the axis turns and opens again after the current row: "Nuovo" stays down and the next
// point goes there. "Ritraccia" draws the axis without it too.
TEST(TFormVertici, ReversingWithANewRowOpenTurnsAndDrawsOnlyTheVertices)
{
    TEditorFixture f;
    f.edit(QStringLiteral("Strada"), 1);
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 1);
    f.drive->click(QStringLiteral("new_butt"));
    ASSERT_EQ(f.names().size(), 4);
    f.cad.Calls.clear();
    f.drive->click(QStringLiteral("butt_inverti"));
    const QStringList turned{QStringLiteral("=300.000,300.000,5.000"), QStringLiteral("=300.000,0.000,0.000"), QStringLiteral("P1")};
    const auto vertices = [&f] {
        QStringList names = f.names();
        names.removeAll(QStringLiteral(" "));
        return names;
    };
    EXPECT_EQ(vertices(), turned);
    EXPECT_EQ(f.form.Percors()->Count(), 3);
    EXPECT_FALSE(f.cad.Calls.join(u'\n').contains(QStringLiteral("1V4"))) << f.cad.Calls.join(u'\n').toStdString();
    EXPECT_TRUE(f.drive->find<QToolButton>(QStringLiteral("new_butt"))->isChecked());
    f.cad.Calls.clear();
    f.drive->click(QStringLiteral("ridis_butt"));
    EXPECT_EQ(f.form.Percors()->Count(), 3);
    EXPECT_FALSE(f.cad.Calls.join(u'\n').contains(QStringLiteral("1V4"))) << f.cad.Calls.join(u'\n').toStdString();
    EXPECT_TRUE(f.dialogs.messages().isEmpty()) << f.dialogs.messages().join(u'|').toStdString();
    // The next point: a vertex after the row the open row follows, no vertex written over.
    const QStringList names = f.names();
    const int open = static_cast<int>(names.indexOf(QStringLiteral(" ")));
    ASSERT_GE(open, 1);
    f.cad.PressMouse(500, 300, 0);
    QStringList expected = turned;
    expected.insert(open, QStringLiteral("=500.000,300.000,0.000"));
    EXPECT_EQ(vertices(), expected);
}

TEST(TFormVertici, PagesOpenOnlyForRoadAxesAndTheEndVerticesHaveNoCurve)
{
    TEditorFixture f;
    f.edit(QStringLiteral("Confine"), 0, 2);
    f.dialogs.expectMessage();
    auto *tabs = f.drive->find<QTabWidget>(QStringLiteral("Pagevertici"));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(1).center());
    EXPECT_EQ(f.dialogs.messages(), QStringList{QStringLiteral("Opzioni disponibili solo per gli assi stradali")});
    EXPECT_EQ(tabs->currentIndex(), 0);

    TEditorFixture g;
    g.edit(QStringLiteral("Strada"), 1);
    g.dialogs.expectMessage();
    g.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Curve circolari"));
    EXPECT_EQ(g.dialogs.messages(), QStringList{QStringLiteral("Sui vertici estremi non è possibile definire raccordi")});
    EXPECT_FALSE(g.drive->find<QWidget>(QStringLiteral("edit_raggio"))->isVisible());
    g.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Proprieta' vertici"));
    g.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    g.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Curve circolari"));
    EXPECT_TRUE(g.drive->find<QWidget>(QStringLiteral("edit_raggio"))->isVisible());
    EXPECT_EQ(g.drive->text(QStringLiteral("edit_raggio")), QStringLiteral("100.000"));
}

TEST(TFormVertici, LiteralVerticesGoIntoThePointsBookNumberedByTheirPlaceInTheSelection)
{
    TEditorFixture f;
    f.edit(QStringLiteral("Strada"), 1);
    auto *grid = f.drive->find<foundation::TStringGrid>(QStringLiteral("gridVert"));
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid->visualRect(grid->model()->index(2, 1)).center());
    f.dialogs.expectMessage(); // the book refuses vertex 2: its point P2 has those coordinates
    f.drive->click(QStringLiteral("Butt_Add_ENQ"));
    EXPECT_EQ(f.dialogs.messages(), QStringList{QStringLiteral("Esiste un punto di uguali coordinate")});
    EXPECT_EQ(f.book.calls.filter(QStringLiteral("AddPoint")),
              (QStringList{QStringLiteral("AddPoint(N4, 4, 1, Strada Vert. n°:2, 300, 0, 0)"),
                           QStringLiteral("AddPoint(N4, 4, 1, Strada Vert. n°:3, 300, 300, 5)")}));
    EXPECT_EQ(f.names(), (QStringList{QStringLiteral("P1"), QStringLiteral("=300.000,0.000,0.000"), QStringLiteral("N4")}));
}

TEST(TFormVertici, AnInconsistentAxisAsksToRecomputeAndYesResetsEveryRadius)
{
    TEditorFixture f;
    {
        foundation::TstatoForm state(f.pol);
        state.SetConsistent(QStringLiteral("FormVertici@Strada"), false);
        state.UpdateFile();
    }
    f.dialogs.expectMessage(dialogs::Yes);
    f.edit(QStringLiteral("Strada"), 1);
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_TRUE(f.dialogs.messages()[0].startsWith(QStringLiteral("Se hai modificato gli attributi di asse\r\n")));
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(f.form.GetVertexRow(r).raggio, 0.0) << r;
        EXPECT_EQ(f.form.GetVertexRow(r).velocita, 80.0) << r; // VMAX@
        EXPECT_EQ(f.form.GetVertexRow(r).semilarghezza, 3.5) << r;
    }
}

TEST(TFormVertici, ElementInformationShowsThePickedElementOrSaysThereIsNone)
{
    TEditorFixture f;
    f.edit(QStringLiteral("Strada"), 1);
    f.drive->click(QStringLiteral("butt_ListaInformazioni"));
    ASSERT_EQ(f.form.InputMode(), 4);
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti"))
                    .last()
                    .endsWith(QStringLiteral(", 0, 0, 10000, 252, \"LISTA INFORMAZIONI  ELEMENTO\", \"Seleziona elemento\")")));
    f.dialogs.expectMessage();
    f.cad.PressMouse(100, 5, 0);
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_EQ(f.dialogs.shown()[0].icon, dialogs::Icon::Information);
    EXPECT_EQ(f.dialogs.messages()[0], f.form.Percors()->Element(0)->Report());
}

// The end of a chord that names a point of the book becomes a literal point with that point's
// coordinates, its elevation included.
TEST(TFormVertici, ArcOnAChordEndingOnABookPointKeepsThePointsElevation)
{
    TEditorFixture f;
    f.book.add(QStringLiteral("P9"), 60, 0, 96.537);
    testsupport::writeBytes(f.pol, "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Corta\r\nTIPO1=Tracciato stradale\r\n"
                                   "[Corta]\r\nNUM@=3\r\nVERTICE1=P1\r\nVERTICE2=P9\r\nVERTICE3==60,80,0\r\n"
                                   "[Corta@STRADE]\r\nSEMICARREG@=3\r\nVMAX@=100\r\nVMIN@=60\r\nCATEGSTRADA@=3\r\n");
    f.form.ResetForFile(f.pol, false, nullptr, &f.book);
    f.edit(QStringLiteral("Corta"), 1);
    f.dialogs.expectForm(QStringLiteral("DialogoRaccordoPlan2"), [](QDialog &dialog) {
        FormDriver d(&dialog);
        d.tick(QStringLiteral("CheckAntiorario"), false);
        d.click(QStringLiteral("ApplicaBtn"));
    });
    f.drive->click(QStringLiteral("butt_ArcoDaCorda"));
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    f.drive->click(QStringLiteral("RETURN_BUTT"));
    EXPECT_TRUE(f.dialogs.allUsed());
    ASSERT_EQ(f.names().size(), 4);
    EXPECT_EQ(f.names()[0], QStringLiteral("P1"));
    EXPECT_EQ(f.names()[2], QStringLiteral("=60.000,0.000,96.537"));
}

TEST(TFormVertici, TheCurveButtonsSayWhatTheyBuild)
{
    alignment::TFormVertici form;
    FormDriver drive(&form);
    EXPECT_EQ(drive.find<QToolButton>(QStringLiteral("Butt_generaCurvaCircolare"))->toolTip(),
              QStringLiteral("Genera un raccordo circolare fino al vertice corrente"));
    EXPECT_EQ(drive.find<QToolButton>(QStringLiteral("butt_ArcoDaCorda"))->toolTip(),
              QStringLiteral("Genera un arco di raggio fissato a partire dalla corda"));
}

namespace {

const QByteArray kRoadAttributes = "[Nuova@STRADE]\r\nESISTEREC@=1\r\nSEMICARREG@=3.5\r\nVMAX@=80\r\nALLCURVA@=45\r\n";

// Every stored value of the axis's section that no field of the editor could hold, as key=value.
QStringList unfitValues(const QString &pol, const QString &axis)
{
    QStringList out;
    foundation::TBigIniFile ini(pol);
    const int n = ini.ReadInteger(axis, QStringLiteral("NUM@"), 0);
    for (int r = 1; r <= n; ++r)
        for (int c = vcVelocita; c < kVertexColumns; ++c) {
            const QString key = VertexHeadings()[c] + QString::number(r);
            const QString value = ini.ReadString(axis, key, QStringLiteral("(missing)"));
            if (!VertexCellValid(c, value))
                out << key + u'=' + value;
        }
    return out;
}

} // namespace

// Mended: a vertex typed under "Nuovo" kept blanks in every field but its name, and the circle
// page wrote its exponents as 0; the straight after the curve then had no crossfall. A new
// vertex starts from the defaults: the axis's speed, half-width and widening, the base
// crossfall, exponents 1.
TEST(TFormVertici, VerticesTypedUnderNewAreSavedWithEveryFieldSet)
{
    TEditorFixture f;
    testsupport::writeBytes(f.pol, kAxes + kRoadAttributes);
    f.edit(QStringLiteral("Nuova"), 1, 3);
    f.drive->click(QStringLiteral("new_butt"));
    for (const char *vertex : {"=1040,2050,0", "=1220,2170,0", "=1440,2110,0"}) {
        f.drive->typeKeys(QString::fromLatin1(vertex));
        f.drive->pressKey(Qt::Key_Return);
    }
    f.drive->click(QStringLiteral("new_butt"));
    ASSERT_EQ(f.names().size(), 3);
    // One picked vertex more, at the end.
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 3);
    f.drive->click(QStringLiteral("new_butt"));
    f.cad.PressMouse(1600, 2200, 0);
    f.drive->click(QStringLiteral("new_butt"));
    ASSERT_EQ(f.names().size(), 4);
    // A 150 m arc at vertex 2.
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    f.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Curve circolari"));
    f.drive->setText(QStringLiteral("edit_raggio"), QStringLiteral("150"));
    f.drive->click(QStringLiteral("buttconfcerchi"));
    f.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Proprieta' vertici"));
    // After the arc the straight has the base crossfall.
    const TPercors &path = *f.form.Percors();
    ASSERT_GE(path.Count(), 3);
    EXPECT_DOUBLE_EQ(path.Element(path.Count() - 1)->StartCrossfall(), path.Element(0)->StartCrossfall());
    EXPECT_NE(path.Element(path.Count() - 1)->StartCrossfall(), 0.0);

    f.dialogs.expectMessage(dialogs::Yes);
    f.drive->click(QStringLiteral("esci_butt"));
    EXPECT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(unfitValues(f.pol, QStringLiteral("Nuova")), QStringList());
    foundation::TBigIniFile ini(f.pol);
    auto value = [&](const char *key) { return ini.ReadString(QStringLiteral("Nuova"), QString::fromLatin1(key), QString()); };
    EXPECT_EQ(value("RAGGIO2"), QStringLiteral("150.000"));
    for (const char *key : {"FATTFORMACLOTOIDE_SX2", "FATTFORMACLOTOIDE_DX2", "FATTFORMACLOTOIDE_SX4"})
        EXPECT_EQ(value(key), QStringLiteral("1.000")) << key;
    for (const char *key : {"PENDENZA1", "PENDENZA3", "PENDENZA4", "PEND_CURVA3"})
        EXPECT_EQ(value(key), QStringLiteral("2.500")) << key;
    EXPECT_EQ(value("VELOCITA1"), QStringLiteral("80.000"));
    EXPECT_EQ(value("SEMILARGHEZZA4"), QStringLiteral("3.500"));
    EXPECT_EQ(value("ALLARGAMENTO1"), QStringLiteral("45.000"));
    EXPECT_EQ(value("TIPOCLOTOIDE_DX4"), QStringLiteral("0"));
    EXPECT_EQ(value("FLAGTIPOVERTICE4"), QStringLiteral("0")); // the confirmed type, as an integer
}

// A road axis whose attributes were never set: the circle page of an empty vertex takes the
// defaults (and says the attributes are missing), but a radius typed and confirmed there is the
// row's own: the clothoid page, the circle page again and the save keep it.
TEST(TFormVertici, AConfirmedRadiusOutlivesTheMissingAttributes)
{
    TEditorFixture f;
    testsupport::writeBytes(f.pol, kAxes + "[Nuova]\r\nNUM@=3\r\nVERTICE1==0,0,0\r\nVERTICE2==300,0,0\r\nVERTICE3==300,300,0\r\n");
    f.edit(QStringLiteral("Nuova"), 1, 3);
    const QString missing = QStringLiteral("Attributi dell asse stradale non definiti.\r\nChiudere il dialogo e modificare gli attributi di asse");
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    f.dialogs.expectMessage();
    f.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Curve circolari"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(f.dialogs.messages(), QStringList{missing});
    f.drive->setText(QStringLiteral("edit_raggio"), QStringLiteral("150"));
    f.drive->click(QStringLiteral("buttconfcerchi"));
    ASSERT_GE(f.form.Percors()->Count(), 3); // the arc drawn
    for (const char *page : {"Raccordi clotoidi", "Curve circolari"}) {
        SCOPED_TRACE(page);
        f.drive->chooseTab(QStringLiteral("Pagevertici"), QString::fromLatin1(page));
        EXPECT_EQ(f.drive->text(QStringLiteral("edit_raggio")), QStringLiteral("150.000"));
        EXPECT_NE(f.drive->text(QStringLiteral("edit_LungTang")), QStringLiteral("0.000"));
        EXPECT_GE(f.form.Percors()->Count(), 3);
    }
    EXPECT_EQ(f.dialogs.messages(), QStringList{missing});
    f.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Proprieta' vertici"));
    f.dialogs.expectMessage(dialogs::Yes);
    f.drive->click(QStringLiteral("esci_butt"));
    ASSERT_TRUE(f.dialogs.allUsed());
    foundation::TBigIniFile ini(f.pol);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Nuova"), QStringLiteral("RAGGIO2"), QString()), QStringLiteral("150.000"));
}

// Blank, unreadable and out-of-range values of a stored axis are read as the defaults of a new
// vertex, and the user is told once which they were; the next save writes them whole.
TEST(TFormVertici, BlankOrOutOfRangeValuesAreReadAsTheDefaultsAndToldOnce)
{
    TEditorFixture f;
    testsupport::writeBytes(f.pol, kAxes + kRoadAttributes +
                                       "[Nuova]\r\nNUM@=3\r\nVERTICE1==0,0,0\r\nVELOCITA1= \r\nPENDENZA1= \r\n"
                                       "VERTICE2==100,0,0\r\nRAGGIO2=50\r\nFATTFORMACLOTOIDE_SX2=0.000\r\nTIPOCLOTOIDE_DX2=7\r\n"
                                       "VERTICE3==100,100,0\r\nPENDENZA3=abc\r\nCLOTOIDE_DX3=-4\r\n");
    f.dialogs.expectMessage();
    f.edit(QStringLiteral("Nuova"), 1, 3);
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_EQ(f.dialogs.shown()[0].icon, dialogs::Icon::Warning);
    EXPECT_EQ(f.dialogs.messages()[0], QStringLiteral("Valori dei vertici vuoti o fuori intervallo letti con i valori predefiniti\r\n"
                                                      "ASSE : Nuova\r\nVELOCITA1= \r\nPENDENZA1= \r\n"
                                                      "TIPOCLOTOIDE_DX2=7\r\nFATTFORMACLOTOIDE_SX2=0.000\r\n"
                                                      "PENDENZA3=abc\r\nCLOTOIDE_DX3=-4"));
    const TVertexTable &t = f.form.Table();
    EXPECT_EQ(t.Cell(vcVelocita, 1), QStringLiteral("80.000"));
    EXPECT_EQ(t.Cell(vcPendenza, 1), QStringLiteral("2.500"));
    EXPECT_EQ(t.Cell(vcFattFormaSx, 2), QStringLiteral("1.000"));
    EXPECT_EQ(t.Cell(vcTipoClotoideDx, 2), QStringLiteral("0"));
    EXPECT_EQ(t.Cell(vcPendenza, 3), QStringLiteral("2.500"));
    EXPECT_EQ(t.Cell(vcClotoideDx, 3), QStringLiteral("0.000"));
    // Values that are there and fit stay, and so do the defaults of keys that are missing.
    EXPECT_EQ(t.Cell(vcRaggio, 2), QStringLiteral("50"));
    EXPECT_EQ(t.Cell(vcVelocita, 2), QStringLiteral("0.000"));

    // Read again, it is not told again; the mended values not yet saved are asked about first.
    f.dialogs.expectMessage(dialogs::No);
    f.edit(QStringLiteral("Nuova"), 1, 3);
    EXPECT_EQ(f.dialogs.messages().size(), 2);
    EXPECT_EQ(f.dialogs.messages().value(1), QStringLiteral("Vuoi salvare le modifiche ?"));
    f.dialogs.expectMessage(dialogs::Yes);
    f.drive->click(QStringLiteral("esci_butt"));
    EXPECT_TRUE(f.dialogs.allUsed());
    EXPECT_EQ(unfitValues(f.pol, QStringLiteral("Nuova")), QStringList());
}

// Mended: the counter under the grid kept the axis shown before on an empty axis, and did not
// follow an inserted row.
TEST(TFormVertici, TheRowCounterFollowsTheRowsOfTheAxisShown)
{
    TEditorFixture f;
    f.edit(QStringLiteral("Strada"), 1);
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 3);
    EXPECT_EQ(f.drive->text(QStringLiteral("label_riga")), QStringLiteral("3/3"));
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_VERTICE")), QStringLiteral("=300.000,300.000,5.000"));

    f.edit(QStringLiteral("Vuota"), 1, 3);
    EXPECT_EQ(f.drive->text(QStringLiteral("label_riga")), QString());
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_VERTICE")), QString());

    f.edit(QStringLiteral("Strada"), 1);
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 1);
    f.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.drive->text(QStringLiteral("label_riga")), QStringLiteral("2/4"));
    f.drive->typeKeys(QStringLiteral("=50,0,0"));
    f.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(f.drive->text(QStringLiteral("label_riga")), QStringLiteral("3/5"));
    f.drive->click(QStringLiteral("new_butt")); // the blank row goes
    EXPECT_EQ(f.form.Table().VertexCount(), 4);
    EXPECT_EQ(f.drive->text(QStringLiteral("label_riga")).section(u'/', 1), QStringLiteral("4"));
}

// Mended: with "Input da Cad" off, "Nuovo" still started the CAD window's point input and a
// pick became a vertex. The switch off takes nothing from the CAD window; typed vertices go in.
TEST(TFormVertici, WithTheCadSwitchOffNothingComesFromTheCadWindow)
{
    TEditorFixture f;
    f.edit(QStringLiteral("Strada"), 1);
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 3);
    f.drive->click(QStringLiteral("cad_butt"));
    ASSERT_FALSE(f.drive->find<QToolButton>(QStringLiteral("cad_butt"))->isChecked());
    f.cad.Calls.clear();
    f.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Inizia_Input_Punti")), 0);
    f.cad.PressMouse(500, 300, 0);
    // Whatever reaches the receiver is left alone: a point, a pick.
    const auto receiver = platform::winmsg::handleOf(f.drive->find<QWidget>(QStringLiteral("Edit_ricev")));
    f.cad.SendCode(receiver, 40);
    f.cad.SendCode(receiver, 41);
    EXPECT_EQ(f.names(), (QStringList{QStringLiteral("P1"), QStringLiteral("=300.000,0.000,0.000"),
                                      QStringLiteral("=300.000,300.000,5.000"), QStringLiteral(" ")}));
    f.drive->typeKeys(QStringLiteral("=500,300,0"));
    f.drive->pressKey(Qt::Key_Return);
    f.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.names().last(), QStringLiteral("=500,300,0"));
    EXPECT_EQ(f.names().size(), 4);
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
}

// The name field always shows the selected row: a blank row's proposal ends with the row (the
// CAD window's input ended by Esc sweeps it), so a delete and "Conferma" after it never write
// that proposal over the row shown then.
TEST(TFormVertici, TheNameFieldShowsTheSelectedRowAfterANewRowIsSweptAndARowDeleted)
{
    TEditorFixture f;
    f.edit(QStringLiteral("Strada"), 1);
    f.book.grid->setCurrentCell(2, 1);
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 3);
    f.drive->click(QStringLiteral("new_butt"));
    ASSERT_EQ(f.names().size(), 4);
    ASSERT_EQ(f.drive->text(QStringLiteral("Edit_VERTICE")), QStringLiteral("P3"));
    // Esc on the CAD command line ends the input: the blank row goes.
    f.cad.SendCode(platform::winmsg::handleOf(f.drive->find<QWidget>(QStringLiteral("Edit_ricev"))), 253);
    ASSERT_EQ(f.names().size(), 3);
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_VERTICE")), f.form.Table().Cell(vcVertice, 3));
    f.drive->pickCell(QStringLiteral("gridVert"), 1, 2);
    f.dialogs.expectMessage(dialogs::Yes);
    f.drive->click(QStringLiteral("del_butt"));
    ASSERT_EQ(f.names(), (QStringList{QStringLiteral("P1"), QStringLiteral("=300.000,300.000,5.000")}));
    const int shown = f.drive->find<QTableWidget>(QStringLiteral("gridVert"))->currentRow() + 1;
    ASSERT_EQ(shown, 2);
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_VERTICE")), QStringLiteral("=300.000,300.000,5.000"));
    EXPECT_EQ(f.drive->text(QStringLiteral("label_riga")), QStringLiteral("2/2"));
    f.drive->click(QStringLiteral("RETURN_BUTT"));
    EXPECT_EQ(f.names(), (QStringList{QStringLiteral("P1"), QStringLiteral("=300.000,300.000,5.000")}));

    // The new row deleted itself ("Elimina" while it is selected): the row above is shown, and
    // "Conferma" keeps it as it is.
    f.drive->click(QStringLiteral("new_butt"));
    ASSERT_EQ(f.names().size(), 3);
    ASSERT_EQ(f.drive->text(QStringLiteral("Edit_VERTICE")), QStringLiteral("P3"));
    f.dialogs.expectMessage(dialogs::Yes);
    f.drive->click(QStringLiteral("del_butt"));
    ASSERT_EQ(f.names().size(), 2);
    EXPECT_EQ(f.drive->text(QStringLiteral("Edit_VERTICE")), QStringLiteral("=300.000,300.000,5.000"));
    f.drive->click(QStringLiteral("RETURN_BUTT"));
    EXPECT_EQ(f.names(), (QStringList{QStringLiteral("P1"), QStringLiteral("=300.000,300.000,5.000")}));
    EXPECT_TRUE(f.dialogs.allUsed());
}

// Changes given up at the save question ("No") leave the plan as the file holds the axis: the
// changed drawing is erased and the stored axis drawn again, also when it had fewer than two
// vertices stored (nothing is left of the drawing then).
TEST(TFormVertici, ChangesGivenUpLeaveThePlanAsTheAxisIsStored)
{
    struct Case {
        const char *name, *axis;
        int kind;
        bool redrawn;
    };
    for (const Case &c : {Case{"an axis with vertices", "Strada", 1, true}, Case{"a new axis", "Nuovo", 0, false}}) {
        SCOPED_TRACE(c.name);
        TEditorFixture f;
        f.edit(QString::fromLatin1(c.axis), c.kind);
        const double stored = f.form.Percors()->TotalLength();
        const int storedVertices = f.form.Table().VertexCount();
        f.drive->pickCell(QStringLiteral("gridVert"), 1, storedVertices);
        f.drive->click(QStringLiteral("new_butt"));
        for (const char *typed : {"=500,300,0", "=500,600,0"}) {
            f.drive->typeKeys(QString::fromLatin1(typed));
            f.drive->pressKey(Qt::Key_Return);
        }
        f.drive->click(QStringLiteral("new_butt"));
        const std::int32_t changed = f.form.DrawnGroup();
        ASSERT_GT(changed, 0);
        f.cad.Calls.clear();
        f.dialogs.expectMessage(dialogs::No);
        f.drive->click(QStringLiteral("esci_butt"));
        EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita")).value(0),
                  QStringLiteral("Elimina_Gruppo_entita(%1)").arg(changed));
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_Blocco")), c.redrawn ? 1 : 0);
        EXPECT_EQ(f.form.Table().VertexCount(), storedVertices);
        EXPECT_DOUBLE_EQ(f.form.Percors()->TotalLength(), stored);
        EXPECT_TRUE(f.dialogs.allUsed());
    }
}
