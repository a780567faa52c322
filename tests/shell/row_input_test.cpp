// An input that changes a row by points belongs to that row, in the windows whose change is not
// a vertex editor's: the grade line ("Modifica vertice", a double click on a row) and the sections
// of an axis (a double click on a section's "PROG", "Sx." or "Dx."). Another row chosen (a click,
// the arrow keys) ends the input and the point after it goes into no row; "Ritraccia" keeps it on
// its row. And the edit bar shows the row "Conferma" writes after a command that changes every
// row without it ("Trasla" of the 3D model's vertices).
#include "foundation/core/mie_routine.h"
#include "list_windows.h"
#include "platform/widgets/dialogs.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointF>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace shelltest::listwindows;
namespace dialogs = platform::dialogs;
using testsupport::FormDriver;

// Answers Yes to questions and OK to messages, and keeps their texts.
struct TBoxes {
    QStringList texts;
    dialogs::Provider previous = dialogs::setProvider([this](const dialogs::Request &r) {
        dialogs::Answer a;
        if (r.kind == dialogs::Kind::Form)
            return a;
        texts << r.text;
        a.accepted = true;
        a.button = (r.buttons & dialogs::Yes) ? dialogs::Yes : dialogs::Ok;
        return a;
    });
    ~TBoxes() { dialogs::setProvider(previous); }
};

// A grid's rows as their cells show them, numbers with 3 decimals, a row a line.
QStringList rowsOf(const QTableView *view)
{
    QStringList out;
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < m->columnCount(); ++c) {
            const QString text = m->data(m->index(r, c)).toString().trimmed();
            double number = 0;
            cells << (foundation::TryTextToFloat(text, number) ? foundation::FloatToText3(number) : text);
        }
        out << cells.join(u'|');
    }
    return out;
}

enum class TBetween { Click, ArrowKeys, Ritraccia };

const char *betweenName(TBetween b)
{
    switch (b) {
    case TBetween::Click:
        return "a click on row 3";
    case TBetween::ArrowKeys:
        return "the arrow key down";
    case TBetween::Ritraccia:
        return "Ritraccia";
    }
    return "";
}

struct TChange {
    const char *what;
    TOpen open;
    const char *editor;
    int column;    // the column double clicked on row 2
    QPointF point; // typed on the CAD window's command line
    int changed;   // the column the point writes
    const char *made;
};

const QByteArray kGradeLine = "NUMERO=3\r\nPROG@1=0\r\nQUOTA@1=100\r\nPROG@2=200\r\nQUOTA@2=102\r\nPROG@3=400\r\nQUOTA@3=104\r\n";

// The axis Strada runs along E from 0 to 400; its sections S1, S2, S3 cross it at 0, 200 and
// 400, 10 m to each side. Every point is one that row 3 would take as well (a progressive in
// sequence after row 2's), so a point gone astray shows.
const TChange kChanges[] = {
    {"grade line: Modifica vertice", gradeLine(kGradeLine, true, TListRow::First), "TFormMODLIV", 2, {300, 101}, 2, "300.000"},
    {"sections of an axis: PROG",
     throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez", TListRow::First), "TFormPg_sez", 2,
     {300, 0}, 2, "300.000"},
    {"sections of an axis: Sx.",
     throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez", TListRow::First), "TFormPg_sez", 3,
     {200, 16}, 3, "16.000"},
    {"sections of an axis: Dx.",
     throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez", TListRow::First), "TFormPg_sez", 4,
     {200, -16}, 4, "16.000"},
};

void everyChange(TBetween b)
{
    SCOPED_TRACE(betweenName(b));
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString work = on.program.folders.work.path();
    const QString ground = w.CurrentLayerName();
    TBoxes boxes;
    for (const TChange &p : kChanges) {
        SCOPED_TRACE(p.what);
        layOutThreeOfEach(w.BaseName(), ground, work);
        QWidget *window = p.open(w);
        ASSERT_NE(window, nullptr);
        auto *view = const_cast<QTableView *>(gridOf(window));
        ASSERT_NE(view, nullptr);
        FormDriver drive(window);
        const QStringList before = rowsOf(view);
        ASSERT_EQ(before.size(), 3);
        boxes.texts.clear();
        drive.pickCell(view->objectName(), p.column, 2);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                           view->visualRect(view->model()->index(1, p.column)).center());
        QCoreApplication::processEvents();
        switch (b) {
        case TBetween::Click:
            drive.pickCell(view->objectName(), p.column, 3);
            break;
        case TBetween::ArrowKeys:
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Down);
            break;
        case TBetween::Ritraccia:
            drive.click(q("ridis_butt"));
            break;
        }
        QCoreApplication::processEvents();
        typePoint(w, p.point);
        QCoreApplication::processEvents();
        const QStringList now = rowsOf(view);
        QStringList expected = before;
        if (b == TBetween::Ritraccia) {
            // The point went into row 2, where the input started, and nowhere else.
            const QString cell = now.value(1).section(u'|', p.changed - 1, p.changed - 1);
            EXPECT_EQ(cell.toStdString(), p.made) << "row 2: " << now.value(1).toStdString();
            expected[1] = now.value(1);
        }
        EXPECT_EQ(now.join(u" / ").toStdString(), expected.join(u" / ").toStdString());
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
        closeWindows(w);
    }
}

TEST(RowInput, AChangeByPointsEndsWhenAnotherRowIsClicked) { everyChange(TBetween::Click); }
TEST(RowInput, AChangeByPointsEndsWithTheArrowKeys) { everyChange(TBetween::ArrowKeys); }
TEST(RowInput, AChangeByPointsStaysOnItsRowThroughRitraccia) { everyChange(TBetween::Ritraccia); }

// "Trasla" lifts every vertex of a 3D model; "Conferma" then writes the row the edit bar shows,
// which must be the row as shifted, not as it stood before: no corner goes back down.
TEST(RowInput, ConfermaAfterTraslaWritesTheShiftedRow)
{
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    layOutThreeOfEach(w.BaseName(), w.CurrentLayerName(), on.program.folders.work.path());
    QByteArray model = "[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=M\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=d1\r\n[M]\r\nNUM@=4\r\n";
    const char *corners[] = {"1000.000,5000.000", "1070.000,5000.000", "1070.000,5070.000", "1000.000,5070.000"};
    for (int v = 1; v <= 4; ++v)
        model += QStringLiteral("VERTICE%1==%2,130.000\r\nTIPOLINEA%1=ROSSA TRATTO\r\n").arg(v).arg(q(corners[v - 1])).toLatin1();
    testsupport::writeBytes(w.BaseName() + q(".MODELLI3D"), model);
    TBoxes boxes;
    QWidget *window =
        throughList("Modelli3DDTM", "TFormModelli3D", "butt_FormVerticiArea", "TFormVertici_Modelli3D", TListRow::First)(w);
    ASSERT_NE(window, nullptr);
    auto *view = const_cast<QTableView *>(gridOf(window));
    ASSERT_EQ(view->model()->rowCount(), 4);
    FormDriver drive(window);
    for (const int chosen : {3, 1}) {
        SCOPED_TRACE(chosen);
        drive.pickCell(view->objectName(), 1, chosen);
        drive.setText(q("TraslaDz"), q("5"));
        drive.click(q("butt_traslaDz"));
        drive.click(q("RETURN_BUTT"));
        QCoreApplication::processEvents();
        const QString z = chosen == 3 ? q(",135.000") : q(",140.000");
        for (const QString &row : rowsOf(view))
            EXPECT_TRUE(row.section(u'|', 0, 0).endsWith(z)) << row.toStdString();
    }
}


// The rows of a grid that are not a new row being entered (every cell blank).
QStringList filledRows(const QTableView *view)
{
    QStringList out = rowsOf(view);
    out.removeIf([](const QString &row) { return QString(row).remove(u'|').trimmed().isEmpty(); });
    return out;
}

// A double click on a row of a grid as the window system gives it: the row clicked, then the
// double click.
void doubleClickRow(QTableView *view, int row, int column)
{
    FormDriver(view->window()).pickCell(view->objectName(), column, row);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       view->visualRect(view->model()->index(row - 1, column)).center());
    QCoreApplication::processEvents();
}

// A page of the section editor other than "Picchetti" ends the input of the stakes' points as Esc
// would: a stake's "Modifica vertice" leaves the stake as filed, "Nuovo" keeps the stakes
// confirmed, gives up the one open and comes up; neither the point typed on that page nor one
// typed once "Picchetti" is back goes into a row (with no input it only picks the stake nearest).
TEST(RowInput, TheSectionEditorsPagesEndTheStakesInput)
{
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const QString work = on.program.folders.work.path();
    TBoxes boxes;
    for (const char *page : {"Quote a sinistra", "Quote a destra"})
        for (const bool isNew : {false, true}) {
            SCOPED_TRACE(std::string(page) + (isNew ? ", Nuovo" : ", Modifica vertice"));
            layOutThreeOfEach(w.BaseName(), w.CurrentLayerName(), work);
            QWidget *window =
                throughList("PicchettieQuote1", "TFormSEZ", "butt_modSezioneSel", "TFormMODSEZ", TListRow::First)(w);
            ASSERT_NE(window, nullptr);
            auto *view = const_cast<QTableView *>(gridOf(window));
            ASSERT_NE(view, nullptr);
            FormDriver drive(window);
            ASSERT_EQ(rowsOf(view).size(), 3);
            boxes.texts.clear();
            if (isNew) {
                drive.pickCell(view->objectName(), 2, 1);
                drive.click(q("new_butt"));
                typePoint(w, {-5, 100.5}); // a stake after the first, and the next one opened
                ASSERT_EQ(filledRows(view).size(), 4);
                ASSERT_EQ(rowsOf(view).size(), 5);
            } else {
                doubleClickRow(view, 2, 2); // "Modifica vertice" of the stake at 0
            }
            const QStringList expected = filledRows(view);
            drive.chooseTab(q("Pagine"), q(page));
            typePoint(w, {-3, 99});
            drive.chooseTab(q("Pagine"), q("Picchetti"));
            typePoint(w, {-2, 99.5});
            EXPECT_EQ(rowsOf(view).join(u" / ").toStdString(), expected.join(u" / ").toStdString());
            EXPECT_FALSE(drive.find<QAbstractButton>(q("new_butt"))->isChecked());
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
            closeWindows(w);
            closeWindows(w);
        }
}

// The stations window: the focus going through the "Az." field changes no input. With no input
// started a point typed on the CAD window makes no station; during "Modifica Stazione" on A its
// two points change A (its position, then its orientation) and make no station.
TEST(RowInput, TheStationsAzimuthFieldChangesNoInput)
{
    TOnProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    layOutThreeOfEach(w.BaseName(), w.CurrentLayerName(), on.program.folders.work.path());
    TBoxes boxes;
    QWidget *window = byMenu("InputModificasezioni1", "TFormStazioni")(w);
    ASSERT_NE(window, nullptr);
    auto *view = const_cast<QTableView *>(gridOf(window));
    ASSERT_NE(view, nullptr);
    FormDriver drive(window);
    const QStringList before = rowsOf(view);
    ASSERT_EQ(before.size(), 3);
    const auto throughAzimuth = [&] {
        drive.click(q("Edit_az"));
        drive.click(q("Edit_comm"));
        QCoreApplication::processEvents();
    };
    throughAzimuth();
    typePoint(w, {1500, 2100});
    EXPECT_EQ(rowsOf(view).join(u" / ").toStdString(), before.join(u" / ").toStdString());

    doubleClickRow(view, 1, 1);
    throughAzimuth();
    typePoint(w, {1500, 2100});
    throughAzimuth();
    typePoint(w, {1600, 2100}); // due east of it: azimuth 100 gon
    const QStringList now = rowsOf(view);
    ASSERT_EQ(now.size(), 3) << now.join(u" / ").toStdString();
    EXPECT_TRUE(now[0].contains(q("1500.000|2100.000"))) << now[0].toStdString();
    EXPECT_TRUE(now[0].contains(q("|100.000"))) << now[0].toStdString();
    EXPECT_EQ(now.mid(1), before.mid(1));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

} // namespace
