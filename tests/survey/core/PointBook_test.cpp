#include "QtPrinters.h"
#include "survey/core/PointBook.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/ListingArchive.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <limits>
#include <random>
#include <gtest/gtest.h>

using namespace survey;
using foundation::TSurveyPoint;

namespace {

// A project folder with a ".TOP" holding the default code table of a new project.
struct TBookFixture {
    QTemporaryDir dir;
    QString enq;
    TPointBook book;
    QStringList errors;

    explicit TBookFixture(bool codes = true)
    {
        enq = dir.filePath(QStringLiteral("RILIEVO.ENQ"));
        if (codes) {
            foundation::TBigIniFile top(dir.filePath(QStringLiteral("RILIEVO.TOP")));
            const QStringList names = {"NN", "ST", "PF", "VT", "2D", "X5", "FF", "X7", "X8", "X9", "NO"};
            top.WriteInteger("CODICI", "NUM@", static_cast<int>(names.size()));
            for (int i = 0; i < names.size(); ++i) {
                top.WriteString("CODICI", "COD@" + QString::number(i), names[i]);
                top.WriteString("CODICI", "SIM@" + QString::number(i), "SIM" + names[i]);
                top.WriteInteger("CODICI", "LAY@" + QString::number(i), 10 + i);
                top.WriteString("CODICI", "DESCRIZIONE@" + QString::number(i), "descr " + names[i]);
            }
            top.UpdateFile();
        }
        book.Host.error = [this](const QString &m) { errors << m; };
        book.ResetForFile(enq, false);
    }
    int add(const QString &name, double e, double n, double q = 0, int code = 0)
    {
        return book.AddPoint(name, code, false, QString(), e, n, q);
    }
};

QStringList fileLines(const QString &path)
{
    QString text = QString::fromLatin1(testsupport::readBytes(path));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST(TPointBook, SavesSevenLinesPerPointAndTheExports)
{
    TBookFixture f;
    ASSERT_EQ(f.book.AddPoint("P1", 2, false, "chiodo", 100, 200, 10), 1);
    f.book.SavePointBook();
    const QByteArray bytes = testsupport::readBytes(f.enq);
    EXPECT_EQ(bytes, QByteArray("1\r\nP1\r\n100.000\r\n200.000\r\n10.000\r\nPF\r\nchiodo\r\n"));
    const QStringList idx = fileLines(f.dir.filePath("RILIEVO.IDX"));
    ASSERT_GE(idx.size(), 20);
    EXPECT_EQ(idx[idx.size() - 3], "    1,   \"P1\",  100.000,  200.000,  10.000,  FIX;");
    EXPECT_EQ(fileLines(f.dir.filePath("RILIEVO_TRAC.GSI")),
              QStringList{"110001+000000P1 81..00+00100000 82..00+00200000 83..00+00010000 "});
    foundation::TListingArchive archive;
    archive.SetProject(f.enq);
    archive.OpenArchive();
    const QStringList doc = archive.ReadDocument("Libretto ENQ");
    ASSERT_FALSE(doc.isEmpty());
    EXPECT_TRUE(doc.join('\n').contains("P1\t100.000\t200.000\t10.000\tPF\tchiodo")) << doc.join('\n').toStdString();
    EXPECT_TRUE(doc.join('\n').contains("Punto\tE\tN\tQuota\tCodice\tDescrizione"));
}

TEST(TPointBook, EmptyBookSavesEmptyFilesAndIdxFrame)
{
    TBookFixture f;
    f.book.SavePointBook();
    EXPECT_TRUE(testsupport::readBytes(f.enq).isEmpty());
    EXPECT_TRUE(QFile::exists(f.enq));
    EXPECT_TRUE(testsupport::readBytes(f.dir.filePath("RILIEVO_TRAC.GSI")).isEmpty());
    const QStringList idx = fileLines(f.dir.filePath("RILIEVO.IDX"));
    EXPECT_EQ(idx.first(), "HEADER");
    EXPECT_EQ(idx.mid(idx.size() - 3), (QStringList{"  POINTS (PointNo,PointID,East,North,Elevation,CLASS)", "  END POINTS", "END DATABASE"}));
}

TEST(TPointBook, LoadKeepsNumbersAndDropsUnknownCodesAtTheNextSave)
{
    TBookFixture f;
    testsupport::writeBytes(f.enq, "7\r\nA\r\n1.5\r\nx\r\n2\r\nZZ\r\nd\r\n9\r\nb\r\n3\r\n4\r\n5\r\npf\r\n\r\n");
    f.book.LoadPointBook(false);
    ASSERT_EQ(f.book.PointCount(), 2);
    EXPECT_EQ(f.book.Cell(1, colNumber), "7");
    // Not a number: refused and told, the text kept (it once read as 0 without a word).
    EXPECT_EQ(f.book.Cell(1, colN), "x");
    EXPECT_EQ(f.errors, QStringList{"Il file " + f.enq + " è danneggiato: letti 2 punti\r\nriga 4 (N punto A) = x"});
    EXPECT_EQ(f.book.Cell(1, colCode), "");         // not in the table
    EXPECT_EQ(f.book.GetPointRow(2).code, 2);       // found without regard to case
    EXPECT_EQ(f.book.Cell(2, colCode), "PF");
    EXPECT_EQ(f.book.CurrentRow(), 1);
    f.book.Host.askYesNo = [](const QString &) { return true; };
    EXPECT_TRUE(f.book.SavePointBook());
    EXPECT_EQ(fileLines(f.enq).mid(0, 7), (QStringList{"7", "A", "1.500", "x", "2.000", "", "d"}));
}

TEST(TPointBook, BadNumberLineStopsTheLoadKeepingTheRowsRead)
{
    TBookFixture f;
    testsupport::writeBytes(f.enq, "1\r\nA\r\n1\r\n2\r\n3\r\n\r\n\r\n2.5\r\nB\r\n1\r\n2\r\n3\r\n\r\n\r\n");
    EXPECT_THROW(f.book.LoadPointBook(false), foundation::ETerravox);
    EXPECT_EQ(f.book.PointCount(), 1);
    EXPECT_EQ(f.book.Cell(1, colName), "A");
}

TEST(TPointBook, TruncatedFileLoadsItsLastPointWithEmptyLines)
{
    TBookFixture f;
    testsupport::writeBytes(f.enq, "1\r\nA\r\n1\r\n2\r\n3\r\n\r\n\r\n2\r\nB\r\n4");
    f.book.LoadPointBook(false);
    ASSERT_EQ(f.book.PointCount(), 2);
    EXPECT_EQ(f.book.Cell(2, colE), "4.000");
    EXPECT_EQ(f.book.Cell(2, colN), "0.000");
    // Mended: the cut went unsaid, and the next save wrote the partial book over the file.
    ASSERT_EQ(f.errors.size(), 1);
    EXPECT_EQ(f.errors[0], "Il file " + f.enq + " è danneggiato: letti 2 punti\r\n"
                           "file troncato: l'ultimo punto è incompleto");
    const QByteArray before = testsupport::readBytes(f.enq);
    QStringList questions;
    bool answer = false;
    f.book.Host.askYesNo = [&](const QString &q) {
        questions << q;
        return answer;
    };
    EXPECT_FALSE(f.book.SavePointBook());
    EXPECT_EQ(testsupport::readBytes(f.enq), before);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "Il file " + f.enq + " era danneggiato quando è stato letto: salvarlo con i soli dati letti ?");
    answer = true;
    EXPECT_TRUE(f.book.SavePointBook());
    EXPECT_NE(testsupport::readBytes(f.enq), before);
    EXPECT_TRUE(f.book.SavePointBook()); // asked once: the file is whole now
    EXPECT_EQ(questions.size(), 2);
}

// Mended: "nan", "inf" and "1e999" read as 0 and moved points to the origin, and a 16 MiB name
// (1 MiB here)
// loaded silently. The refused texts stay for the user to mend, the point is not drawn, and one
// message names the file, the row and the column; long cells are cut to their room.
TEST(TPointBook, WildValuesAreRefusedAndNamedAndLongCellsCut)
{
    TBookFixture f;
    const QByteArray longName(1024 * 1024, 'N');
    testsupport::writeBytes(f.enq, "1\r\nA\r\nnan\r\n2\r\n3\r\n\r\n\r\n"
                                   "2\r\nB\r\n1e999\r\ninf\r\n1e300\r\n\r\n\r\n"
                                   "3\r\n" + longName + "\r\n5\r\n6\r\n7\r\n\r\n\r\n");
    testsupport::TRecordingKelvast cad;
    f.book.AttachCad(&cad);
    f.book.LoadPointBook(true);
    ASSERT_EQ(f.book.PointCount(), 3);
    EXPECT_EQ(f.book.Cell(1, colE), "nan");
    EXPECT_EQ(f.book.Cell(2, colN), "inf");
    EXPECT_EQ(f.book.Cell(3, colName).size(), 255);
    ASSERT_EQ(f.errors.size(), 1);
    EXPECT_EQ(f.errors[0], "Il file " + f.enq + " è danneggiato: letti 3 punti\r\n"
                           "riga 3 (E punto A) = nan\r\nriga 10 (E punto B) = 1e999\r\n"
                           "riga 11 (N punto B) = inf\r\nriga 12 (Quota punto B) = 1e300\r\n"
                           "testi oltre 255 caratteri accorciati : 1");
    // Only the third point is drawn.
    EXPECT_EQ(f.book.Handle(1), 0);
    EXPECT_EQ(f.book.Handle(2), 0);
    EXPECT_NE(f.book.Handle(3), 0);
}

// The store once stopped at 262,142 rows and the next save cut the book.
TEST(TPointBook, LoadsAndSavesMoreThanTheOldRowLimit)
{
    TBookFixture f;
    const int n = 262'150;
    QByteArray data;
    data.reserve(n * 40);
    for (int i = 1; i <= n; ++i)
        data += QByteArray::number(i) + "\r\nP" + QByteArray::number(i) + "\r\n" + QByteArray::number(i) + ".000\r\n0.000\r\n0.000\r\n\r\n\r\n";
    testsupport::writeBytes(f.enq, data);
    f.book.LoadPointBook(false);
    EXPECT_EQ(f.book.PointCount(), n);
    EXPECT_EQ(f.book.Cell(n, colName), "P262150");
    f.book.SavePointBook();
    EXPECT_EQ(testsupport::readBytes(f.enq).size(), data.size());
}

TEST(TPointBook, DuplicateTestFollowsTheFirstClashingRow)
{
    TBookFixture f;
    f.add("A", 0, 0);
    f.add("B", 10, 10);
    struct Case {
        const char *what;
        TSurveyPoint p;
        int answer;
        const char *clash;
    } cases[] = {
        {"sum 0.004 clashes", {0, "X", 0.003, 0.001, 0, 0, ""}, 1, "A"},
        {"sum 0.006 does not", {0, "X", 0.003, 0.003, 0, 0, ""}, 0, ""},
        {"code 4 is exempt from position", {0, "X", 0, 0, 0, 4, ""}, 0, ""},
        {"code 10 is exempt from position", {0, "X", 0, 0, 0, 10, ""}, 0, ""},
        {"code 4 still clashes by name", {0, "b", 0, 0, 0, 4, ""}, 2, ""},
        {"names compare in upper case", {0, "a", 50, 50, 0, 0, ""}, 2, ""},
        {"names are not trimmed", {0, " A", 50, 50, 0, 0, ""}, 0, ""},
        {"blank name has no valid name", {0, "   ", 50, 50, 0, 0, ""}, 3, ""},
        // Row 1 fails by name before row 2 fails by position: the name answers.
        {"earlier row decides", {0, "A", 10, 10, 0, 0, ""}, 2, ""},
        // Within one row the position test comes first.
        {"position before name in a row", {0, "B", 10, 10, 0, 0, ""}, 1, "B"},
        {"elevation is not compared", {0, "X", 10.001, 10, 99, 0, ""}, 1, "B"},
    };
    for (const Case &c : cases) {
        QString name;
        EXPECT_EQ(f.book.CheckDuplicate(c.p, false, &name), c.answer) << c.what;
        if (c.answer == 1) {
            EXPECT_EQ(name, c.clash) << c.what;
        }
    }
    // Skipping the current row leaves it out of both tests.
    f.book.SetCurrentRow(1);
    EXPECT_EQ(f.book.CheckDuplicate({0, "A", 0, 0, 0, 0, ""}, true), 0);
}

TEST(TPointBook, DuplicatesSeeTheRoundedCellValues)
{
    TBookFixture f;
    f.add("A", 0.0004, 0);                           // stored as 0.000
    EXPECT_EQ(f.book.CheckDuplicate({0, "X", 0.0044, 0, 0, 0, ""}, false), 1);
    f.book.SetOrAveragePoint("M", 0, "", 0, 0, 10.0);
    f.book.SetOrAveragePoint("m", 0, "", 0, 0, 10.2);
    EXPECT_EQ(f.book.PointCount(), 2);
    EXPECT_EQ(f.book.Cell(2, colQ), "10.100");
    // 20.0034 is kept as 20.003: the mean with 20.0 is 20.0015, not 20.0017.
    f.book.SetOrAveragePoint("R", 0, "", 5, 5, 20.0034);
    f.book.SetOrAveragePoint("R", 0, "", 5, 5, 20.0);
    EXPECT_EQ(f.book.Cell(3, colQ), "20.002");
}

TEST(TPointBook, AddPointRefusesClashesWithTheirBoxes)
{
    TBookFixture f;
    EXPECT_EQ(f.add("P1", 1, 1), 1);
    EXPECT_EQ(f.add("P2", 1.001, 1.001), -1);
    EXPECT_EQ(f.add("p1", 5, 5), -1);
    EXPECT_EQ(f.errors, (QStringList{"Esiste un punto di uguali coordinate", "Codice esistente "}));
    EXPECT_EQ(f.add("", 7, 7), 2); // an empty name is not refused here
    EXPECT_EQ(f.book.PointCount(), 2);
}

TEST(TPointBook, InsertDeleteAndPurgeRenumber)
{
    TBookFixture f;
    for (int i = 1; i <= 10; ++i)
        f.add("P" + QString::number(i), i, 0);
    f.book.DeleteRows(3, 5);
    ASSERT_EQ(f.book.PointCount(), 7);
    for (int r = 1; r <= 7; ++r)
        EXPECT_EQ(f.book.Cell(r, colNumber), QString::number(r));
    EXPECT_EQ(f.book.Cell(3, colName), "P6");
    EXPECT_EQ(f.book.RowOfPointName("p7"), 4);
    EXPECT_EQ(f.book.RowOfPointName("P4"), -1);
    EXPECT_EQ(f.book.RowOfPointName("punto"), 0);

    f.book.SetCurrentRow(2);
    const int number = f.book.NextNumber();
    EXPECT_EQ(f.book.InsertRowAfterCurrent(), 3);
    EXPECT_EQ(f.book.NextNumber(), number + 1);
    EXPECT_EQ(f.book.CurrentRow(), 3);
    EXPECT_EQ(f.book.Cell(3, colName), "");
    EXPECT_EQ(f.book.Cell(4, colName), "P6");
    EXPECT_EQ(f.book.Cell(4, colNumber), "4");
    EXPECT_EQ(f.book.Cell(8, colNumber), "8");
    EXPECT_EQ(f.book.RowOfPointName("P10"), 8);
    // The empty row's (0, 0) takes part in position tests until it is purged.
    EXPECT_EQ(f.book.CheckDuplicate({0, "Z", 0, 0.001, 0, 0, ""}, false), 1);
    f.book.PurgeEmptyRows();
    EXPECT_EQ(f.book.PointCount(), 7);
    EXPECT_EQ(f.book.Cell(3, colName), "P6");
    EXPECT_EQ(f.book.Cell(3, colNumber), "3");
    EXPECT_EQ(f.book.CheckDuplicate({0, "Z", 0, 0.001, 0, 0, ""}, false), 0);
}

TEST(TPointBook, NameLookupsAnswerAsAScanThroughRandomEdits)
{
    // Adds, inserted empty rows, renames (duplicates too), deletions and purges in random order;
    // after each, every name of a small pool (either case, the empty name, one never used) finds
    // the first row a plain scan of the name cells finds.
    TBookFixture f;
    const QStringList pool{"P1", "p2", "Q3", "q1", "R", "r", "", "NONE"};
    auto scan = [&](const QString &name) {
        for (int r = 1; r <= f.book.PointCount(); ++r)
            if (f.book.Cell(r, colName).compare(name, Qt::CaseInsensitive) == 0)
                return r;
        return -1;
    };
    std::mt19937 rng(11);
    auto any = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int step = 0; step < 600; ++step) {
        const int rows = f.book.PointCount();
        switch (any(6)) {
        case 0:
            f.add(pool[any(6)] + QString::number(any(3)), step, 2 * step);
            break;
        case 1:
            f.book.SetCurrentRow(rows ? 1 + any(rows) : -1);
            f.book.InsertRowAfterCurrent();
            break;
        case 2:
        case 3:
            if (rows) {
                const int r = 1 + any(rows);
                TSurveyPoint p = f.book.GetPointRow(r);
                p.name = pool[any(static_cast<int>(pool.size()) - 1)];
                f.book.WriteRecord(r, p);
            }
            break;
        case 4:
            if (rows) {
                const int first = 1 + any(rows);
                f.book.DeleteRows(first, first + any(3));
            }
            break;
        default:
            if (any(4) == 0)
                f.book.PurgeEmptyRows();
            break;
        }
        for (const QString &name : pool)
            ASSERT_EQ(f.book.RowOfPointName(name), scan(name)) << "step " << step << " name '" << name.toStdString() << "'";
    }
}

TEST(TPointBook, RowsOutsideTheBookGiveEmptyResults)
{
    TBookFixture f;
    f.add("A", 1, 2, 3);
    for (int r : {-1, 0, 2}) {
        const TSurveyPoint p = f.book.GetPointRow(r);
        EXPECT_TRUE(p.name.isEmpty() && p.E == 0 && p.code == 0 && p.number == 0) << r;
        EXPECT_EQ(f.book.UpdatePointRow(r, "", false, 1, 1, 1), -1);
    }
    f.book.SetPointENQ(1, {0, "ignored", 5, 6, 7, 3, "ignored"});
    EXPECT_EQ(f.book.GetPointRow(1).name, "A");
    EXPECT_EQ(f.book.Cell(1, colE), "5.000");
    EXPECT_EQ(f.book.Cell(1, colCode), "NN");
}

TEST(TPointBook, NewPointDefaultsAndCodeSelection)
{
    TBookFixture f;
    f.book.SetPrefix("S");
    f.book.SetNextNumber(41);
    f.book.SelectCode("pf");
    const TSurveyPoint p = f.book.NewPointDefaults();
    EXPECT_EQ(p.name, "S41");
    EXPECT_EQ(p.code, 2);
    EXPECT_EQ(p.description, "descr PF");
    f.book.SelectCode("nothing");
    EXPECT_EQ(f.book.CurrentCode(), 2);
}

// The GSI writer refuses names past 8 characters, rows past 9,999 and coordinates of 100 km
// or more; the save must go on and say how many rows the export left out.
TEST(TPointBook, GsiExportWrapsTheBlockNumberAndLeavesOutWhatItCannotHold)
{
    TBookFixture f;
    testsupport::TRecordingKelvast cad;
    f.book.AttachCad(&cad);
    QByteArray data;
    for (int i = 1; i <= 10001; ++i)
        data += QByteArray::number(i) + "\r\nP" + QByteArray::number(i) + "\r\n1.000\r\n" + QByteArray::number(i) + ".000\r\n0.000\r\n\r\n\r\n";
    data += "10002\r\nLONGNAME12\r\n1\r\n1\r\n0\r\n\r\n\r\n10003\r\nFAR\r\n4500000.000\r\n1\r\n0\r\n\r\n\r\n";
    testsupport::writeBytes(f.enq, data);
    f.book.LoadPointBook(false);
    f.book.SavePointBook();
    const QStringList gsi = fileLines(f.dir.filePath("RILIEVO_TRAC.GSI"));
    ASSERT_EQ(gsi.size(), 10001);
    EXPECT_TRUE(gsi[10000].startsWith("110001+00P10001 ")) << gsi[10000].toStdString();
    EXPECT_EQ(fileLines(f.enq).size(), 10003 * 7);
    EXPECT_EQ(cad.CallsOf("VisualizzaSuStringaComando").size(), 1);
    EXPECT_TRUE(cad.CallsOf("VisualizzaSuStringaComando").value(0).contains(": 2\""));
}

TEST(TPointBook, FarCoordinatesAreRefusedAndTheDuplicateTestStaysBounded)
{
    TBookFixture f;
    ASSERT_EQ(f.add("A", 1000, 2000), 1);
    // Far beyond the room: refused with a message, the book unchanged.
    for (double far : {1e300, -5e15, 1.0e9 + 1, std::numeric_limits<double>::infinity(), std::nan("")}) {
        f.errors.clear();
        EXPECT_EQ(f.add("B", far, 0), -1);
        EXPECT_EQ(f.book.UpdatePointRow(1, QString(), false, 5, far, 0), -1);
        EXPECT_EQ(f.errors.size(), 2);
    }
    EXPECT_EQ(f.book.PointCount(), 1);
    EXPECT_EQ(f.book.Cell(1, colE), "1000.000");
    // The duplicate test itself ends whatever the values (it once stepped cells by 1.0, which
    // stops moving past 2^53).
    for (double far : {1e300, -1e300, 5e15, std::numeric_limits<double>::infinity(), std::nan("")}) {
        TSurveyPoint p{0, "Z", far, far, 0, 0, QString()};
        EXPECT_EQ(f.book.CheckDuplicate(p, false), 0);
    }
    // At the edge of the room a clash is still found.
    ASSERT_EQ(f.add("E", 1.0e9, -1.0e9), 2);
    TSurveyPoint edge{0, "F", 1.0e9 - 0.001, -1.0e9, 0, 0, QString()};
    EXPECT_EQ(f.book.CheckDuplicate(edge, false), 1);
}

// Mended: a save killed half-way left a new points file beside the old IDX and listing. The save
// runs in a child killed at a random moment; the next open finds one whole family (every file
// of the same save) and no hidden leftovers. TVX_KILL_ROUNDS asks for more rounds by hand.
TEST(TPointBook, ASaveKilledAtRandomLeavesOneWholeFamily)
{
    const int rounds = std::max(1, qEnvironmentVariableIntValue("TVX_KILL_ROUNDS") > 0
                                       ? qEnvironmentVariableIntValue("TVX_KILL_ROUNDS")
                                       : 4);
    TBookFixture f;
    const QString idxPath = f.dir.filePath("RILIEVO.IDX");
    const QString stmPath = f.dir.filePath("RILIEVO.STM");
    // Generation g: every point's E is 1000 + g.
    auto saveGeneration = [&](int g) {
        f.book.ClearPointBook(false);
        for (int i = 0; i < 3000; ++i)
            f.book.AddPoint("P" + QString::number(i), 0, false, QString(), 1000 + g, 10.0 * i, 0);
        f.book.SavePointBook();
    };
    saveGeneration(0);
    std::srand(static_cast<unsigned>(::getpid()));
    for (int round = 1; round <= rounds; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                saveGeneration(round);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(std::rand() % 60000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        TPointBook reopened;
        reopened.ResetForFile(f.enq, false);
        reopened.LoadPointBook(false);
        const QString e = reopened.Cell(1, colE);
        ASSERT_TRUE(e == QString::number(1000 + round) + ".000" || e == QString::number(1000 + round - 1) + ".000")
            << e.toStdString();
        const int g = e.left(4).toInt() - 1000;
        EXPECT_EQ(reopened.PointCount(), 3000);
        EXPECT_TRUE(testsupport::readBytes(idxPath).contains(QByteArray::number(1000 + g) + ".000")) << round;
        EXPECT_TRUE(testsupport::readBytes(stmPath).contains(QByteArray("P0\t") + QByteArray::number(1000 + g) + ".000"))
            << round;
        const QStringList all = QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : all)
            EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
        // The next round starts from what this one left.
        if (g != round)
            saveGeneration(round);
    }
}

namespace {

// Mended: a big book's save wrote its four files (and made its listing) for a second or two with
// no word from the progress window, which let no event through meanwhile. The files are written
// on a thread of their own while the window is brought up to date, its bar running on to the end.
TEST(PointBookSave, TheWindowIsBroughtUpToDateWhileTheFilesAreWritten)
{
    TBookFixture f;
    const qint64 interval = TProgressPace::IntervalMs();
    TProgressPace::IntervalMs() = 0;
    const auto restore = qScopeGuard([&] { TProgressPace::IntervalMs() = interval; });
    constexpr int n = 100000;
    QByteArray text;
    text.reserve(n * 48);
    for (int i = 1; i <= n; ++i)
        text += QByteArray::number(i) + "\r\nP" + QByteArray::number(i) + "\r\n" + QByteArray::number(1000 + i % 500) + ".000\r\n"
                + QByteArray::number(2000 + i / 500) + ".000\r\n100.000\r\nNN\r\n\r\n";
    testsupport::writeBytes(f.enq, text);
    f.book.LoadPointBook(false);
    ASSERT_EQ(f.book.PointCount(), n);
    qint64 last = 0, maximum = 0;
    int whileWriting = 0;
    bool ended = false;
    f.book.Host.working = [&](const QString &, qint64 position, qint64 of) {
        if (position < 0) {
            ended = true;
            return;
        }
        EXPECT_GE(position, last);
        last = position;
        maximum = of;
        if (!QDir(f.dir.path()).entryList({QStringLiteral(".RILIEVO.*.tvx-*")}, QDir::Files | QDir::Hidden).isEmpty())
            ++whileWriting;
    };
    ASSERT_TRUE(f.book.SavePointBook());
    EXPECT_TRUE(ended);
    EXPECT_GT(whileWriting, 0) << "of " << last;
    EXPECT_GT(last * 10, maximum * 8); // the bar went on over the writing
    EXPECT_EQ(testsupport::readBytes(f.enq).count('\n'), 7 * n);
    EXPECT_FALSE(f.book.Modified());
}

} // namespace
