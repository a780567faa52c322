// The point inputs of the stations list, the readings book and the structural project data, on
// the CAD module, driven as a user does: the points book shown, hidden or closed by its frame
// while an input runs leaves the input its points; a change by picks belongs to the row it
// started on; the reference system is taken once both its points are in; a new reading's
// proposal nobody touched is never filed; and a station deleted or renamed moves its readings on
// disk only with the save of the list.
#include "list_windows.h"
#include "platform/widgets/dialogs.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace shelltest::listwindows;
namespace dialogs = platform::dialogs;
using testsupport::FormDriver;

// Stations A, B, C (A with readings R1..R3), points P1..P9 and the structural project Scuola
// (six joints, its frame at 1000, 2000, level 100, the X axis toward 1010, 2000, outlined
// through joints 1, 2, 3) with Palestra beside it.
void layOut(const QString &base, const QString &ground, const QString &work)
{
    layOutRows(base, ground, 3, true);
    QByteArray vxk = "[PROGETTISTAVIX]\r\nNUM@=2\r\nUCODICE=2\r\nNo@1=1\r\nPROGETTO@1=" +
                     structureWithJoints(work, "Scuola", 6).toLatin1() +
                     "\r\nTIPO@1=STAVIX\r\nDESCRIZIONE@1=Scuola\r\nIDCODICE@1=1\r\nNo@2=2\r\nPROGETTO@2=" +
                     structureWithJoints(work, "Palestra", 6).toLatin1() +
                     "\r\nTIPO@2=STAVIX\r\nDESCRIZIONE@2=Palestra\r\nIDCODICE@2=2\r\n";
    vxk += "[DATIVXK_NRP@@@1]\r\nNUM@=3\r\nEo@=1000.0000\r\nNo@=2000.0000\r\nQo@=100.0000\r\nEx@=1010.0000\r\nNx@=2000.0000\r\n"
           "QUOTAED@=99.5000\r\nVERTICE1=1\r\nVERTICE2=2\r\nVERTICE3=3\r\n";
    testsupport::writeBytes(base + ".TOP_VXK", vxk);
}

// Answers as a user who goes on: `answer` to questions, OK to messages; the texts shown kept.
struct TBoxes {
    QStringList texts;
    int answer = dialogs::Yes;
    dialogs::Provider previous = dialogs::setProvider([this](const dialogs::Request &r) {
        dialogs::Answer a;
        if (r.kind == dialogs::Kind::Form || r.kind == dialogs::Kind::OpenFile || r.kind == dialogs::Kind::SaveFile)
            return a;
        texts << r.text;
        a.accepted = true;
        a.button = (r.buttons & answer) ? answer : dialogs::Ok;
        return a;
    });
    ~TBoxes() { dialogs::setProvider(previous); }
};

struct TGridRows {
    const QTableView *view;
    int rows() const { return view->model()->rowCount(); }
    QString cell(int row, int c) const { return view->model()->data(view->model()->index(row - 1, c)).toString().trimmed(); }
    QString row(int r) const
    {
        QStringList cells;
        for (int c = 1; c < view->model()->columnCount(); ++c)
            cells << cell(r, c);
        return cells.join(u'|');
    }
    QStringList all() const
    {
        QStringList out;
        for (int r = 1; r <= rows(); ++r)
            out << row(r);
        return out;
    }
};

void doubleClickRow(const QTableView *grid, int row, int column)
{
    const QModelIndex index = grid->model()->index(row - 1, column);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    QCoreApplication::processEvents();
}

QWidget *structuralData(shell::Tmainform &w)
{
    return throughList("InportadaStavix1", "TFormStavix", "butt_FormVerticiArea", "TFormDatiStavix", TListRow::First)(w);
}

// --- the points book while an input runs ------------------------------------------------------

enum class TBookWay { Shown, ShownThenHidden, ClosedByItsFrame };

const char *bookWayName(TBookWay b)
{
    switch (b) {
    case TBookWay::Shown:
        return "the points book shown";
    case TBookWay::ShownThenHidden:
        return "the points book shown, then hidden by its button";
    case TBookWay::ClosedByItsFrame:
        return "the points book shown, then closed by its frame";
    }
    return "";
}

struct TBookWindow {
    const char *name;
    TOpen open;
    const char *file;        // the file the rows are saved in
    QList<QPair<QString, QString>> typed; // typed into the new row before the points
    QPointF first, second;   // two points typed on the command line, each a row of its own
    QString firstRow, secondRow; // what the grid's new rows hold (a part of the row's cells)
    QString filed;           // what the file holds once saved
};

// The three windows' new rows from picks: a reading ("cancello", prism 1.8), a station
// ("pilastrino"), a vertex of the structural outline (joints 4 and 5, world 1000,2005 and
// 1004,2005).
std::vector<TBookWindow> bookWindows()
{
    return {
        {"readings book", readingsBookOnA(), ".^STAZ##A", {{q("Edit_Tx"), q("cancello")}, {q("edit_Hpr"), q("1.8")}},
         {1060, 2014}, {1070, 2021}, q("cancello"), q("cancello"), q("cancello")},
        {"stations", byMenu("InputModificasezioni1", "TFormStazioni"), ".STZ", {{q("Edit_comm"), q("pilastrino")}},
         {1500, 2100}, {1600, 2200}, q("1500.000|2100.000"), q("1600.000|2200.000"), q("pilastrino")},
        {"structural project data", structuralData, ".TOP_VXK", {}, {1000, 2005}, {1004, 2005}, q("4"), q("5"),
         q("VERTICE2=4")},
    };
}

void bookWhileInputRuns(TBookWay way)
{
    SCOPED_TRACE(bookWayName(way));
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString work = on.program.folders.work.path();
    const QString ground = w.CurrentLayerName();
    TBoxes boxes;
    for (const TBookWindow &t : bookWindows()) {
        SCOPED_TRACE(t.name);
        layOut(w.BaseName(), ground, work);
        try {
            QWidget *window = t.open(w);
            ASSERT_NE(window, nullptr);
            const TGridRows grid{gridOf(window)};
            FormDriver drive(window);
            const QStringList before = grid.all();
            drive.pickCell(grid.view->objectName(), 1, 1);
            drive.click(q("new_butt"));
            QCoreApplication::processEvents();
            for (const auto &[field, text] : t.typed)
                drive.setText(field, text);
            drive.click(q("Butt_ENQ"));
            QCoreApplication::processEvents();
            QWidget *book = shown(w, "TFormCoord");
            ASSERT_NE(book, nullptr) << "no points book";
            if (way == TBookWay::ShownThenHidden) {
                FormDriver(window).click(q("Butt_ENQ"));
            } else if (way == TBookWay::ClosedByItsFrame) {
                book->close();
            }
            QCoreApplication::processEvents();
            typePoint(w, t.first);
            ASSERT_GE(grid.rows(), 2);
            EXPECT_TRUE(grid.row(2).contains(t.firstRow)) << "the point went elsewhere: " << grid.all().join(u" / ").toStdString();
            EXPECT_TRUE(drive.find<QAbstractButton>(q("new_butt"))->isChecked()) << "the input ended";
            for (const QString &row : before)
                EXPECT_TRUE(grid.all().contains(row)) << "written over: " << row.toStdString();
            // The book shown again (or hidden, where it was shown): the next point is a row too.
            FormDriver(window).click(q("Butt_ENQ"));
            QCoreApplication::processEvents();
            typePoint(w, t.second);
            EXPECT_TRUE(grid.all().join(u" / ").contains(t.secondRow)) << grid.all().join(u" / ").toStdString();
        } catch (const testsupport::ELookupFailed &) {
        }
        boxes.answer = dialogs::Yes;
        closeWindows(w);
        if (QWidget *book = shown(w, "TFormCoord"))
            book->hide();
        EXPECT_TRUE(QString::fromLatin1(testsupport::readBytes(w.BaseName() + q(t.file))).contains(t.filed))
            << "not filed: " << t.filed.toStdString();
    }
}

// --- a change by picks with another row chosen ----------------------------------------------

enum class TOtherRow { Click, ArrowKey };

struct TModifyWindow {
    const char *name;
    TOpen open;
    const char *file;
    std::vector<QPointF> points; // the change's points: the first before another row is chosen
};

void changeWithAnotherRowChosen(TOtherRow other)
{
    SCOPED_TRACE(other == TOtherRow::Click ? "a click on row 3" : "the arrow key down");
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString work = on.program.folders.work.path();
    const QString ground = w.CurrentLayerName();
    TBoxes boxes;
    // "Modifica Stazione" takes the position, then the orientation point; "Modifica" of a
    // reading takes one point, typed once row 3 was chosen.
    const TModifyWindow windows[] = {
        {"stations", byMenu("InputModificasezioni1", "TFormStazioni"), ".STZ", {{1150, 2050}, {1300, 2300}}},
        {"readings book", readingsBookOnA(), ".^STAZ##A", {{1060, 2014}}},
    };
    for (const TModifyWindow &t : windows) {
        SCOPED_TRACE(t.name);
        layOut(w.BaseName(), ground, work);
        const QByteArray before = testsupport::readBytes(w.BaseName() + q(t.file));
        try {
            QWidget *window = t.open(w);
            ASSERT_NE(window, nullptr);
            const TGridRows grid{gridOf(window)};
            FormDriver drive(window);
            const QStringList rows = grid.all();
            drive.pickCell(grid.view->objectName(), 1, 2);
            doubleClickRow(grid.view, 2, 1);
            for (std::size_t i = 0; i + 1 < t.points.size(); ++i)
                typePoint(w, t.points[i]);
            if (other == TOtherRow::Click) {
                drive.pickCell(grid.view->objectName(), 1, 3);
            } else {
                auto *view = const_cast<QTableView *>(grid.view);
                view->setFocus();
                QTest::keyClick(view, Qt::Key_Down);
            }
            QCoreApplication::processEvents();
            typePoint(w, t.points.back());
            EXPECT_EQ(grid.all().join(u" / ").toStdString(), rows.join(u" / ").toStdString()) << "a row was changed";
        } catch (const testsupport::ELookupFailed &) {
        }
        boxes.texts.clear();
        closeWindows(w);
        EXPECT_TRUE(testsupport::readBytes(w.BaseName() + q(t.file)) == before) << "the file changed";
    }
}

// --- the reference system of a structural project ---------------------------------------------

struct TFrameFields {
    QString EO, NO, QO, Ex, Nx;
};

TFrameFields frameOf(FormDriver &drive)
{
    return {drive.text(q("EO")), drive.text(q("NO")), drive.text(q("QO")), drive.text(q("Ex")), drive.text(q("Nx"))};
}

std::string shownFrame(const TFrameFields &f)
{
    return QStringList{f.EO, f.NO, f.QO, f.Ex, f.Nx}.join(u' ').toStdString();
}

} // namespace

// Mended: with the points book shown ("E,N,Q"), hidden again or closed by its frame while "Nuovo"
// waited for points, every pick only chose a row: the window listened for plain picks again.
TEST(SurveyInputs, ThePointsBookShownLeavesTheInputItsPoints) { bookWhileInputRuns(TBookWay::Shown); }
TEST(SurveyInputs, ThePointsBookHiddenAgainLeavesTheInputItsPoints) { bookWhileInputRuns(TBookWay::ShownThenHidden); }
TEST(SurveyInputs, ThePointsBookClosedByItsFrameLeavesTheInputItsPoints) { bookWhileInputRuns(TBookWay::ClosedByItsFrame); }

// Mended: "Modifica Stazione" on B, its position picked, then a click on C (or the arrow key):
// the orientation point oriented C; "Modifica" of a reading, then another reading chosen: the
// point changed that reading. The change belongs to the row it started on: another row chosen
// ends it with that row as filed, and the point goes nowhere.
TEST(SurveyInputs, AChangeByPicksEndsWhenAnotherRowIsChosenByAClick) { changeWithAnotherRowChosen(TOtherRow::Click); }
TEST(SurveyInputs, AChangeByPicksEndsWhenAnotherRowIsChosenByTheArrowKeys) { changeWithAnotherRowChosen(TOtherRow::ArrowKey); }

// Mended: "Seleziona il sistema di riferimento con il mouse" took the origin at its first pick,
// and its level 0 from the plan: given up before the X point (Esc), the frame was filed with
// the new origin and the old X point. The frame is taken once both points are in, and a point of
// the plan leaves the level alone.
TEST(SurveyInputs, TheReferenceSystemIsTakenOnceBothPointsAreIn)
{
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    layOut(w.BaseName(), w.CurrentLayerName(), on.program.folders.work.path());
    TBoxes boxes;
    const QByteArray before = testsupport::readBytes(w.BaseName() + q(".TOP_VXK"));
    QWidget *window = structuralData(w);
    ASSERT_NE(window, nullptr);
    FormDriver drive(window);
    drive.chooseTab(q("Pagine"), q("Origine e quote"));
    const TFrameFields filed = frameOf(drive);
    EXPECT_EQ(shownFrame(filed), "1000.000 2000.000 100.000 1010.000 2000.000");
    // One point, then Esc on the command line: the fields as they were, nothing to save.
    drive.click(q("pickSistemaRif"));
    typePoint(w, {1012, 1996});
    EXPECT_EQ(shownFrame(frameOf(drive)), shownFrame(filed)) << "taken at the first point";
    FormDriver(&w).click(q("Edit_INPUT"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownFrame(frameOf(drive)), shownFrame(filed));
    // Both points: the origin and the X point taken, the level kept.
    drive.click(q("pickSistemaRif"));
    typePoint(w, {1012, 1996});
    typePoint(w, {1020, 2010});
    EXPECT_EQ(shownFrame(frameOf(drive)), "1012.000 1996.000 100.000 1020.000 2010.000");
    // One point, then another project chosen in the list and the save question answered
    // Annulla: the window keeps its project and its input, and the X point completes the frame.
    drive.click(q("pickSistemaRif"));
    typePoint(w, {1013, 1997});
    QWidget *list = shelltest::listwindows::shown(w, "TFormStavix");
    ASSERT_NE(list, nullptr);
    FormDriver(list).pickCell(gridOf(list)->objectName(), 1, 2);
    boxes.answer = dialogs::Cancel;
    boxes.texts.clear();
    FormDriver(list).click(q("butt_FormVerticiArea"));
    boxes.answer = dialogs::Yes;
    EXPECT_EQ(boxes.texts.join(u'|').toStdString(), "Vuoi salvare le modifiche ?");
    ASSERT_TRUE(window->isVisible());
    typePoint(w, {1030, 2020});
    EXPECT_EQ(shownFrame(frameOf(drive)), "1013.000 1997.000 100.000 1030.000 2020.000");
    drive.chooseTab(q("Pagine"), q("Contorno edificio"));
    boxes.texts.clear();
    closeWindows(w);
    EXPECT_EQ(boxes.texts.join(u'|').toStdString(), "Vuoi salvare le modifiche ?");
    const QString vxk = QString::fromLatin1(testsupport::readBytes(w.BaseName() + q(".TOP_VXK")));
    EXPECT_TRUE(vxk.contains(q("Eo@=1013.0000")) && vxk.contains(q("Qo@=100.0000")) && vxk.contains(q("Nx@=2020.0000")))
        << vxk.toStdString();
    EXPECT_TRUE(before != vxk.toLatin1());
}

// Mended: with "Nuovo" down in the readings book, the row proposed after a reading typed (its
// next name, distance 0, the prism height typed before) was filed by "Sì" on closing or on
// another station chosen, nothing typed in it: a reading of distance 0, on the station once
// computed.
TEST(SurveyInputs, AProposalNobodyTouchedIsNeverFiled)
{
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString file = w.BaseName() + q(".^STAZ##A");
    for (const bool otherStation : {false, true}) {
        SCOPED_TRACE(otherStation ? "another station chosen, Si" : "Esci, Si");
        layOut(w.BaseName(), w.CurrentLayerName(), on.program.folders.work.path());
        TBoxes boxes;
        try {
            QWidget *window = readingsBookOnA()(w);
            ASSERT_NE(window, nullptr);
            const TGridRows grid{gridOf(window)};
            FormDriver drive(window);
            drive.pickCell(grid.view->objectName(), 1, 3);
            drive.click(q("new_butt"));
            QCoreApplication::processEvents();
            drive.setText(q("edit_Hpr"), q("1.7"));
            drive.setText(q("Edit_Dist"), q("25"));
            drive.setText(q("Edit_Tx"), q("cancello"));
            drive.pressKey(Qt::Key_Return);
            QCoreApplication::processEvents();
            ASSERT_EQ(grid.rows(), 5) << "no row proposed after the reading";
            EXPECT_TRUE(grid.row(4).contains(q("cancello"))) << grid.row(4).toStdString();
            EXPECT_TRUE(grid.cell(5, 1).isEmpty()) << grid.row(5).toStdString();
            const QString proposed = drive.text(q("Edit_punto"));
            EXPECT_FALSE(proposed.isEmpty());
            if (otherStation) {
                drive.chooseItem(q("ComboStazione"), q("B"));
                QCoreApplication::processEvents();
            }
            closeWindows(w);
            const QStringList filed = QString::fromLatin1(testsupport::readBytes(file)).split(q("\r\n"));
            EXPECT_EQ(filed.size() / 8, 4) << filed.join(u'|').toStdString();
            EXPECT_FALSE(filed.contains(proposed)) << "the proposal " << proposed.toStdString() << " was filed";
            EXPECT_TRUE(filed.contains(q("cancello")));
        } catch (const testsupport::ELookupFailed &) {
        }
        closeWindows(w);
    }
}

// Mended: deleting a station deleted its readings file at once, so "No" on closing kept the
// station without them; renaming one renamed its readings file at once, so a save that failed
// (a full disk) then "No" left the stations file on the old name and its readings under
// the new one. Nothing moves on disk before the list is saved, and then with the stations file.
TEST(SurveyInputs, AStationDeletedOrRenamedMovesItsReadingsOnlyWithTheSave)
{
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString folder = on.program.folders.work.path();
    const QString stz = w.BaseName() + q(".STZ");
    const QString readingsOfA = w.BaseName() + q(".^STAZ##A");
    TBoxes boxes;
    // A deleted, then "Esci" answered No: A and its readings as they were.
    layOut(w.BaseName(), w.CurrentLayerName(), folder);
    const QByteArray stations = testsupport::readBytes(stz);
    const QByteArray readings = testsupport::readBytes(readingsOfA);
    try {
        QWidget *window = byMenu("InputModificasezioni1", "TFormStazioni")(w);
        ASSERT_NE(window, nullptr);
        const TGridRows grid{gridOf(window)};
        FormDriver drive(window);
        drive.pickCell(grid.view->objectName(), 1, 1);
        boxes.answer = dialogs::Yes;
        drive.click(q("del_butt"));
        QCoreApplication::processEvents();
        ASSERT_EQ(grid.rows(), 2);
        EXPECT_TRUE(testsupport::readBytes(readingsOfA) == readings) << "the readings went before the save";
        boxes.answer = dialogs::No;
        drive.click(q("esci_butt"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(testsupport::readBytes(stz) == stations);
        EXPECT_TRUE(testsupport::readBytes(readingsOfA) == readings) << "the station kept without its readings";
        // Deleted again and saved: the readings go with it.
        window = byMenu("InputModificasezioni1", "TFormStazioni")(w);
        ASSERT_NE(window, nullptr);
        FormDriver again(window);
        again.pickCell(gridOf(window)->objectName(), 1, 1);
        boxes.answer = dialogs::Yes;
        again.click(q("del_butt"));
        again.click(q("esci_butt"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFileInfo::exists(readingsOfA));
        EXPECT_FALSE(QString::fromLatin1(testsupport::readBytes(stz)).split(q("\r\n")).contains(q("A")));
    } catch (const testsupport::ELookupFailed &) {
    }
    closeWindows(w);
    // B renamed D on a full disk: the automatic save the rename's question announces fails (one
    // box), and "No" on closing leaves every file as it was.
    layOut(w.BaseName(), w.CurrentLayerName(), folder);
    QFile::remove(readingsOfA);
    testsupport::writeBytes(w.BaseName() + q(".^STAZ##B"), lines({"1", "P1", "50.00000", "100.00000", "35.210", "1.500", "", ""}));
    const QMap<QString, QByteArray> before = testsupport::folderFiles(folder);
    try {
        QWidget *window = byMenu("InputModificasezioni1", "TFormStazioni")(w);
        ASSERT_NE(window, nullptr);
        const TGridRows grid{gridOf(window)};
        FormDriver drive(window);
        drive.pickCell(grid.view->objectName(), 1, 2);
        {
            const testsupport::UnwritableFolder locked(folder, testsupport::UnwritableFolder::Way::FullDisk);
            if (!locked.isActive())
                GTEST_SKIP() << "no way to make the folder unwritable here";
            boxes.answer = dialogs::Yes;
            boxes.texts.clear();
            drive.setText(q("Edit_Nome"), q("D"));
            drive.pressKey(Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(boxes.texts.size(), 2) << boxes.texts.join(u'|').toStdString(); // the question, the failure
        }
        EXPECT_TRUE(testsupport::folderFiles(folder).value(q("rilievo.^STAZ##B")) == before.value(q("rilievo.^STAZ##B")))
            << "the readings moved before the save";
        boxes.answer = dialogs::No;
        drive.click(q("esci_butt"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isVisible());
        QMap<QString, QByteArray> after = testsupport::folderFiles(folder);
        QStringList changed;
        for (auto f = after.cbegin(); f != after.cend(); ++f)
            if (!f.key().endsWith(q(".LOG")) && before.value(f.key(), "\1gone") != f.value())
                changed << f.key();
        for (auto f = before.cbegin(); f != before.cend(); ++f)
            if (!after.contains(f.key()))
                changed << f.key();
        EXPECT_EQ(changed.join(u' ').toStdString(), "");
    } catch (const testsupport::ELookupFailed &) {
    }
    closeWindows(w);
}

