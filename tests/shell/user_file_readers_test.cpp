// Every function that reads a user's file (an instrument's, another program's, another
// project's) is in one table, with a sample of each kind of bad line: a number that does not
// read, a last line cut short, a UTF-8 byte-order mark, a record of a kind the reader does not
// know. The walk over the table checks that every line of each sample is read or named, that
// the bad line is named, and that what the reader files is what the file holds (no 0.000 for a
// value cut short, no mark in a name). A second test reads the program's sources for every
// place that reads a file and fails on one that is neither in the table nor among the readers
// of the program's own files.
#include "foundation/core/BigIni.h"
#include "foundation/core/LineAccount.h"
#include "foundation/core/UserText.h"
#include "foundation/core/mparser.h"
#include "shell/StavixProject.h"
#include "survey/core/FieldBookImport.h"
#include "survey/core/PointBook.h"
#include "survey/core/PointImport.h"
#include "survey/core/PregeoBook.h"
#include "survey/core/ReadingBook.h"
#include "survey/core/RecorderImport.h"
#include "survey/core/StationList.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

using foundation::TLineAccount;

namespace {

// What a reader made of a file: its account (the lines, or the records of a binary file) and
// what it filed, one text per record in the reader's own terms.
struct TRead {
    // Holds one verdict per line or record, indexed from 0, while a sample's `named` counts from
    // 1.
    TLineAccount account;
    // Compared as text and in order, so a value filed as 0.000, a missing record or an extra one
    // all show as a difference.
    QStringList filed;
    // Checked only for a sample whose `named` is negative.
    QString told; // what the reader says beside its account (the kinds a DXF leaves out)
};

// A sample: the file's bytes, the line (from 1) that must be named (0: none), and what the
// reader must file. `none` says why a format has no such line (a binary file has no mark).
struct TSample {
    QByteArray bytes;
    // A negative value means that what is left out has no line to point at and must be told
    // through `told` instead.
    int named = 0;
    QStringList filed;
    // When set, the walk runs no reader for this sample and requires `bytes` to be empty, so a
    // reason and a sample cannot stand together.
    const char *none = nullptr;
};

// The order is a contract: these values index both kKindNames and each reader's `samples`, so a
// new kind needs its name and a sample in every row at the same position. kKinds stays last
// because it is the count.
enum TKind { kNumber, kCut, kByteOrderMark, kUnknown, kKinds };
const char *const kKindNames[kKinds] = {"numero non leggibile", "ultima riga tagliata", "BOM UTF-8", "record sconosciuto"};

// One row of the table. The first test runs `read` on the samples, the second compares `sites`
// with what it finds in the sources, so a row serves both checks.
struct TReader {
    const char *name;
    // The places in the sources that read for it: "path function".
    std::vector<const char *> sites;
    // Gets an empty folder of its own for each sample, writes the bytes there under the name the
    // reader expects, and returns the outcome. A reader that takes bytes directly ignores the
    // folder.
    std::function<TRead(const QString &dir, const QByteArray &bytes)> read;
    std::array<TSample, kKinds> samples;
};

// Returns the path so that the call can stand directly as the file argument of the reader under
// test.
QString write(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir + u'/' + name;
    testsupport::writeBytes(path, bytes);
    return path;
}

// A points book bound to a project of its own, as the points book's window binds it.
struct TBook {
    // Declared first so that it is destroyed last: the folder has to outlive the book whose files
    // lie in it.
    QTemporaryDir dir;
    survey::TPointBook book;
    testsupport::TRecordingKelvast cad;
    TBook()
    {
        // The code list goes into I.TOP, next to the I.ENQ the book is reset to, and UpdateFile
        // puts it on disk before ResetForFile runs. NUM@ is the count and the keys start at 0, so
        // seven names give COD@0 to COD@6.
        foundation::TBigIniFile top(dir.filePath("I.TOP"));
        const QStringList names = {"NN", "ST", "PF", "VT", "2D", "X5", "FF"};
        top.WriteInteger("CODICI", "NUM@", static_cast<int>(names.size()));
        for (int i = 0; i < names.size(); ++i)
            top.WriteString("CODICI", "COD@" + QString::number(i), names[i]);
        top.UpdateFile();
        // Replaces the book's error report with one that does nothing: the test judges by the
        // account and the filed rows, not by messages.
        book.Host.error = [](const QString &) {};
        book.ResetForFile(dir.filePath("I.ENQ"), false);
        book.AttachCad(&cad);
    }
    // Gives the cells as the book holds them, without reformatting. Rows count from 1 up to and
    // including PointCount, and an empty book gives an empty list.
    QStringList points() const
    {
        QStringList out;
        for (int r = 1; r <= book.PointCount(); ++r)
            out << book.Cell(r, survey::colName) + u' ' + book.Cell(r, survey::colE) + u' ' + book.Cell(r, survey::colN) + u' '
                       + book.Cell(r, survey::colQ);
        return out;
    }
};

using TPointReader = std::function<void(survey::TPointBook &, const QString &, survey::TImportLeftOut &)>;
// Turns one of the four importers with a common signature into a table reader. The returned
// function keeps its own copy of `reader` and the pointer to the file name, which must therefore
// be a literal or something else that outlives the table.
std::function<TRead(const QString &, const QByteArray &)> pointsImport(const char *fileName, TPointReader reader)
{
    return [fileName, reader](const QString &dir, const QByteArray &bytes) {
        // A new book at each call, so points filed from one sample cannot appear in the result of
        // the next.
        TBook b;
        survey::TImportLeftOut leftOut;
        reader(b.book, write(dir, fileName, bytes), leftOut);
        return TRead{leftOut.lines, b.points(), {}};
    };
}

// A readings book with one active station, as the readings window holds it.
struct TReadings {
    QTemporaryDir dir;
    survey::TStationList stations;
    survey::TReadingBook book;
    TReadings()
    {
        // The same arrangement as in TBook: codes numbered from 0 with their count, written out
        // before anything is reset to the base name R.
        foundation::TBigIniFile top(dir.filePath("R.TOP"));
        const QStringList names = {"NN", "ST", "PF", "VT", "2D", "X5", "FF", "X7", "X8", "X9", "NO"};
        top.WriteInteger("CODICI", "NUM@", static_cast<int>(names.size()));
        for (int i = 0; i < names.size(); ++i)
            top.WriteString("CODICI", "COD@" + QString::number(i), names[i]);
        top.UpdateFile();
        // One station, S0, as a record of ten lines of which the last is empty. It must be on disk
        // before LoadStations, because the calls below take row 1 of the loaded list as the active
        // station.
        testsupport::writeBytes(dir.filePath("R.STZ"), "1\r\nS0\r\n1.500\r\n760.000\r\n20.000\r\n0.000\r\n0.000\r\n0.000\r\n0.00000\r\n\r\n");
        stations.ResetForFile(dir.filePath("R.STZ"));
        stations.LoadStations();
        book.Host.error = [](const QString &) {};
        // The order matters from here: the book is tied to the loaded station list, then given its
        // active station, and only then asked to load readings. No readings are written for S0, so
        // what readings() returns later comes from the import.
        book.ResetForFile(dir.filePath("R.STZ"), &stations, false);
        book.SetActiveStation(stations.GetStationRow(1));
        book.LoadReadings();
    }
    // Formats the numbers itself, angles with four decimals and lengths with three, so a sample's
    // "10;100;50;1.5" is expected as "10.0000 100.0000 50.000 1.500".
    QStringList readings() const
    {
        QStringList out;
        for (int r = 1; r <= book.ReadingCount(); ++r) {
            const foundation::TSurveyReading x = book.GetReadingRow(r);
            out << x.pointName + u' ' + QString::number(x.horizontalReading, 'f', 4) + u' ' + QString::number(x.zenith, 'f', 4) + u' '
                       + QString::number(x.slopeDistance, 'f', 3) + u' ' + QString::number(x.prismHeight, 'f', 3);
        }
        return out;
    }
};

// The readings a recorder conversion wrote into the field book: point, Hz, zenith, distance.
QStringList convertedReadings(const survey::TRecorderLines &output)
{
    QStringList out;
    for (const QString &line : output.toStringList()) {
        // value() below gives an empty text past the end, so a short output line shows up as
        // missing fields in the comparison rather than as an index out of range.
        const QStringList f = line.split(u'|');
        // Lines starting with 2 become readings and lines starting with 1 become "stazione" and
        // the name; other kinds are passed over. For example "2|101|34.96940|93.64360|30.485|"
        // gives "101 34.96940 93.64360 30.485".
        if (f.value(0) == QLatin1String("2"))
            out << f.value(1) + u' ' + f.value(2) + u' ' + f.value(3) + u' ' + f.value(4);
        else if (f.value(0) == QLatin1String("1"))
            out << QStringLiteral("stazione ") + f.value(1);
    }
    return out;
}

// Runs a recorder conversion entirely in memory: the bytes become input lines, Convert fills the
// output and the account, and both are returned. The byte-order mark has to be dealt with on this
// path too, since no file reader stands before it.
TRead recorder(int model, const QByteArray &bytes)
{
    survey::TRecorderConverter c;
    c.input = survey::RecorderInputLines(bytes);
    // Answers in advance the question the converter may put during Convert, so the run needs no
    // dialog. It has to be set before the call.
    c.askWildDataKind = [] { return 0; };
    c.Convert(model);
    return TRead{c.account, convertedReadings(c.output), {}};
}

// Builds JOINT.dat records of 30 bytes: two floats at 0 and 4, and the joint number as a 16-bit
// integer at 28. `tail` adds loose bytes after the last whole record to imitate a file cut short.
QByteArray joints(const std::vector<std::array<float, 3>> &records, float declared, const QByteArray &tail = {})
{
    QByteArray bytes;
    for (const auto &j : records) {
        // Zeroed first, so bytes 8 to 27, which are not set here, are the same at every run.
        char r[30] = {};
        qToLittleEndian(j[0], r);
        qToLittleEndian(j[1], r + 4);
        // The number travels as a float in the array and is narrowed here; small whole numbers
        // such as 1 or 2 survive this exactly.
        qToLittleEndian(static_cast<std::int16_t>(j[2]), r + 28);
        bytes.append(r, 30);
    }
    return bytes + tail;
}

// Gives the four little-endian bytes of a float whatever the byte order of the machine; used for
// the record count in file3d.dat.
QByteArray le32(float v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// Builds ten-byte records: the first coordinate at 0, a second one fixed at 2000 at 4, and a
// 16-bit flag at 8. The samples use flag 1 for a wire to be filed and 0 for one to be passed over.
QByteArray wires(const std::vector<std::pair<float, qint16>> &records, const QByteArray &tail = {})
{
    QByteArray data;
    for (const auto &[e, flag] : records) {
        char b[10];
        qToLittleEndian(e, b);
        qToLittleEndian(2000.0f, b + 4);
        qToLittleEndian(flag, b + 8);
        data.append(b, 10);
    }
    return data + tail;
}

// Kept apart from the text it precedes: in a single literal, a hexadecimal escape also takes in
// any following digit or letter from a to f, so "\xBF" directly before "1|S1" would not be the
// same bytes.
const QByteArray kMark = "\xEF\xBB\xBF";
// In a binary record every four bytes are some float, so a number that does not read has to be one
// whose bytes give no number.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Wraps entities in a complete ENTITIES section with its end marks. The cut sample does not use
// it, because that file must stop inside an entity.
QByteArray dxf(const QByteArray &entities)
{
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}
// One POINT on layer 0, with x, y and z under group codes 10, 20 and 30. The height is fixed,
// hence the 3.000 in every expected point.
QByteArray dxfPoint(const char *x, const char *y = "200.0")
{
    return QByteArray("0\nPOINT\n8\n0\n10\n") + x + "\n20\n" + y + "\n30\n3.0\n";
}

const QByteArray kStationRecord = "1\r\nS1\r\n100.00000\r\n100.00000\r\n10.000\r\n1.500\r\n\r\nuno\r\n";

// Builds the table anew at each call, and both tests call it. Adding a reader means adding a row
// with its sites and one sample for each kind, in the order of TKind, or a reason why the format
// has none.
std::vector<TReader> table()
{
    // These four adapters give the importers one signature for pointsImport and fix the arguments
    // that differ, here the semicolon as separator.
    const auto delimited = [](survey::TPointBook &b, const QString &f, survey::TImportLeftOut &l) {
        survey::ImportDelimitedText(b, f, u';', 0, &l);
    };
    const auto coo = [](survey::TPointBook &b, const QString &f, survey::TImportLeftOut &l) { survey::ImportCoo(b, f, &l); };
    const auto gsi = [](survey::TPointBook &b, const QString &f, survey::TImportLeftOut &l) { survey::ImportGsi(b, f, &l); };
    const auto fixed = [](survey::TPointBook &b, const QString &f, survey::TImportLeftOut &l) { survey::ImportFixedWires(b, f, &l); };
    const QByteArray gsiGood = "110001+000000P1 81..00+00100000 82..00+00200000 83..00+00010000\r\n";
    const QByteArray rawGood = "110001+00000101 21.322+03496940 22.322+09364360 31..00+00030485\r\n";
    const QByteArray bookGood = "1|S1|1.550|20.000|760.000|10.000|20.000|30.000|0.00000|\r\n2|P1|100.00000|100.00000|10.000|1.300|0||\r\n";
    const QByteArray pregeoGood = "0|TESTATA|prova|\r\n1|S1|1.500|prima|\r\n2|S2|0.00000|100.00000|100.000|1.500|\r\n";
    // Each row is the name, the sites, the reader and the four samples. The bad line normally
    // follows a good one, which shows that damage costs only its own record. The first mark sample
    // also holds an accented name, so the text after the mark must be decoded as UTF-8.
    return {
        {"punti, testo delimitato (.TXT, .CSV, .PQR)",
         {"src/survey/core/PointImport.cpp loadLines"},
         pointsImport("p.csv", delimited),
         {{{"P1;100;200;10\r\nP2;1x0;200;10\r\n", 2, {"P1 100.000 200.000 10.000"}},
           {"P1;100;200;10\r\nP2;110;200", 2, {"P1 100.000 200.000 10.000"}},
           {kMark + "P1;100;200;10\r\nCittà;110;200;10\r\n", 0, {"P1 100.000 200.000 10.000", "Città 110.000 200.000 10.000"}},
           {"P1;100;200;10\r\n#intestazione;E;N;Q\r\n", 2, {"P1 100.000 200.000 10.000"}}}}},
        {"punti, Leica .COO",
         {"src/survey/core/PointImport.cpp loadLines"},
         pointsImport("p.coo", coo),
         {{{"P1 100 x 200 x 10\r\nP2 1y0 x 210 x 10\r\n", 2, {"P1 100.000 200.000 10.000"}},
           {"P1 100 x 200 x 10\r\nP2 110 x 2", 2, {"P1 100.000 200.000 10.000"}},
           {kMark + "P1 100 x 200 x 10\r\n", 0, {"P1 100.000 200.000 10.000"}},
           {"P1 100 x 200 x 10\r\nSTAZIONE S1\r\n", 2, {"P1 100.000 200.000 10.000"}}}}},
        {"punti, GSI",
         {"src/survey/core/PointImport.cpp loadLines"},
         pointsImport("p.gsi", gsi),
         {{{gsiGood + "110002+000000P2 81..00+00110000 82..00+0020x000 83..00+00010000\r\n", 2, {"P1 100.000 200.000 10.000"}},
           {gsiGood + "110002+000000P2 81..00+00110000 82..00+00200000 83..00+0", 2, {"P1 100.000 200.000 10.000"}},
           {kMark + gsiGood, 0, {"P1 100.000 200.000 10.000"}},
           // A set-up line holds no coordinates: a record the points do not use.
           {gsiGood + "410001+00000001 42....+000000S1\r\n", 2, {"P1 100.000 200.000 10.000"}}}}},
        {"punti, fili fissi (fili.dat)",
         {"src/survey/core/PointImport.cpp ImportFixedWires"},
         pointsImport("fili.dat", fixed),
         {{{wires({{1000.0f, 1}, {kNaN, 1}}), 2, {"FF1 1000.000 2000.000 0.000"}},
           {wires({{1000.0f, 1}}, "\x01\x02\x03"), 2, {"FF1 1000.000 2000.000 0.000"}},
           {{}, 0, {}, "record binari di dieci byte: nessun testo, nessun segno d'ordine"},
           // A wire the instrument's list no longer holds is a record not used.
           {wires({{1000.0f, 1}, {1010.0f, 0}}), 2, {"FF1 1000.000 2000.000 0.000"}}}}},
        {"punti, DXF (le entita' sono le righe)",
         {"src/survey/core/PointImport.cpp LoadDxf", "src/drawing/core/dxfdis.cpp ReadDxf"},
         [](const QString &dir, const QByteArray &bytes) {
             // Two steps: the filter reads the drawing, then ImportDxf files points from what the
             // filter holds. The account is of entities, not of text lines. The cut sample stops
             // inside its second POINT, and only the first point is expected.
             TBook b;
             survey::TDxfFilter filter;
             filter.LoadDxf(write(dir, "p.dxf", bytes));
             TLineAccount entities;
             survey::TDxfImportChoice choice;
             choice.pointItem = 1;
             survey::ImportDxf(b.book, filter, choice, &entities);
             // The kinds come from the filter and not from the import, which is why they are
             // returned beside the account; the HATCH sample, with `named` at -1, depends on them.
             return TRead{entities, b.points(), filter.LeftOutKinds()};
         },
         // The DXF reader cleans every number as its format rule says (letters dropped, a value
         // with no digit 0): no value of this format is "unreadable" to it. Left as it is.
         {{{{}, 0, {}, "numeri ripuliti dalla regola del formato DXF"},
           {"0\nSECTION\n2\nENTITIES\n" + dxfPoint("100.0") + "0\nPOINT\n8\n0\n10\n110.0\n20\n2", 0, {"P1 100.000 200.000 3.000"}},
           {kMark + dxf(dxfPoint("100.0")), 0, {"P1 100.000 200.000 3.000"}},
           {dxf(dxfPoint("100.0") + "0\nHATCH\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n"), -1, {"P1 100.000 200.000 3.000"}}}}},
        {"letture, testo (.CSV)",
         {"src/survey/core/ReadingBook.cpp ImportTextReadings"},
         [](const QString &dir, const QByteArray &bytes) {
             TReadings r;
             TLineAccount lines;
             r.book.ImportTextReadings(write(dir, "l.csv", bytes), u';', 0.0, &lines);
             return TRead{lines, r.readings(), {}};
         },
         {{{"P1;10;100;50;1.5;;uno\r\nP2;20;1O0;50;1.5;;due\r\nP3;30;100;50;1.5;;tre\r\n", 2,
            {"P1 10.0000 100.0000 50.000 1.500", "P3 30.0000 100.0000 50.000 1.500"}},
           {"P1;10;100;50;1.5;;uno\r\nP2;20;100;5", 2, {"P1 10.0000 100.0000 50.000 1.500"}},
           {kMark + "P1;10;100;50;1.5;;uno\r\n", 0, {"P1 10.0000 100.0000 50.000 1.500"}},
           {"P1;10;100;50;1.5;;uno\r\nNOME;AZIMUT;ZENIT;DISTANZA;PRISMA\r\n", 2, {"P1 10.0000 100.0000 50.000 1.500"}}}}},
        {"letture, file di stazione di un altro progetto",
         {"src/survey/core/ReadingBook.cpp ImportStationFileReadings"},
         [](const QString &dir, const QByteArray &bytes) {
             TReadings r;
             TLineAccount lines;
             r.book.ImportStationFileReadings(write(dir, "x.^stazS9", bytes), 0.0, &lines);
             return TRead{lines, r.readings(), {}};
         },
         {{{kStationRecord + "2\r\nS2\r\n1x0.0\r\n100.0\r\n10.0\r\n1.5\r\n\r\ndue\r\n", 11,
            {"S1 100.0000 100.0000 10.000 1.500"}},
           {kStationRecord + "2\r\nS2\r\n100.0\r\n100.0\r\n", 9, {"S1 100.0000 100.0000 10.000 1.500"}},
           {kMark + kStationRecord, 0, {"S1 100.0000 100.0000 10.000 1.500"}},
           {kStationRecord + "RIGA\r\nS2\r\n100.0\r\n100.0\r\n10.0\r\n1.5\r\n\r\ndue\r\n", 9, {"S1 100.0000 100.0000 10.000 1.500"}}}}},
        {"registratore, LEICA - WILD GSI",
         {"src/survey/core/RecorderImport.cpp RecorderInputLines", "src/survey/core/RecorderImport.cpp fromRecorderBytes",
          "src/survey/forms/d_registratori.cpp apri_buttClick", "src/survey/forms/d_registratori.cpp convertCapture"},
         [](const QString &, const QByteArray &bytes) { return recorder(14, bytes); },
         {{{"410001+00000001 42....+000000S1 43....+00001500\r\n" + rawGood
                + "110002+00000102 21.322+02179330 22.322+0944x590 31..00+00030596\r\n",
            3, {"stazione S1", "101 34.96940 93.64360 30.485"}},
           {"410001+00000001 42....+000000S1 43....+00001500\r\n" + rawGood + "110002+00000102 21.322+02179330 22.322+09442590 31..00+000",
            3, {"stazione S1", "101 34.96940 93.64360 30.485"}},
           {kMark + "410001+00000001 42....+000000S1 43....+00001500\r\n" + rawGood, 0, {"stazione S1", "101 34.96940 93.64360 30.485"}},
           {"410001+00000001 42....+000000S1 43....+00001500\r\n" + rawGood + "510001+00000001 52....+00000017\r\n", 3,
            {"stazione S1", "101 34.96940 93.64360 30.485"}}}}},
        {"libretto di campagna del palmare (.EWR)",
         {"src/shell/commands_survey.cpp fileFieldBook", "src/survey/forms/FormSupport.h readBookLines"},
         [](const QString &dir, const QByteArray &bytes) {
             const auto lines = foundation::ReadUserTextLines(write(dir, "b.EWR", bytes));
             // The verdicts and the texts filed below come from the same list of lines, so index i
             // means the same line in both.
             const TLineAccount a = survey::AccountFieldBook(*lines);
             QStringList filed;
             foundation::TmParser p;
             p.SetSeparator(u'|');
             for (qsizetype i = 0; i < lines->size(); ++i)
                 if (a.VerdictOf(i) == TLineAccount::TVerdict::Read) {
                     // The parser is reused and SplitLine(0) splits its first line, so it must be
                     // emptied each time; otherwise every pass would split the first line again
                     // and file S1 over and over.
                     p.clear();
                     p.append(lines->at(i));
                     p.SplitLine(0);
                     // Fields count from 0 and field 0 is the record's type, so this is the
                     // station's or point's name.
                     filed << p.FieldText(1);
                 }
             return TRead{a, filed, {}};
         },
         {{{bookGood + "2|P2|1O0.00000|100.00000|10.000|1.300|0||\r\n", 3, {"S1", "P1"}},
           {bookGood + "2|P2|100.00000|100.0", 3, {"S1", "P1"}},
           {kMark + bookGood, 0, {"S1", "P1"}},
           {bookGood + "7|nota del palmare|\r\n", 3, {"S1", "P1"}}}}},
        {"libretto catastale (Pregeo)",
         {"src/shell/commands_pregeo.cpp readPregeoBook", "src/survey/forms/FormAree.cpp FindPregeoContours",
          "src/survey/forms/FormSquadri.cpp ReadPregeoOffsets", "src/survey/forms/FormVertici_aree.cpp ReadPregeoContourVertices",
          "src/survey/forms/Dialogo_Scrivi_Pregeo.cpp LoadPregeoFile"},
         [](const QString &dir, const QByteArray &bytes) {
             foundation::TmParser lines;
             lines.LoadFromFile(write(dir, "c.dat", bytes));
             // The account only judges the lines; the names are then taken from the lines it calls
             // read, so a damaged line wrongly judged as read would show up as an extra name.
             const TLineAccount a = survey::AccountPregeoBook(lines);
             QStringList filed;
             for (qsizetype i = 0; i < lines.size(); ++i)
                 if (a.VerdictOf(i) == TLineAccount::TVerdict::Read)
                     filed << lines.at(i).section(u'|', 1, 1);
             return TRead{a, filed, {}};
         },
         {{{pregeoGood + "2|PF1|5O.00000|100.00000|70.711|0.000|fiduciale|\r\n", 4, {"S1", "S2"}},
           // A line of this format cut inside a number still reads (a shorter number): cut in
           // the name, before its numbers.
           {pregeoGood + "2|PF", 4, {"S1", "S2"}},
           {kMark + pregeoGood, 0, {"S1", "S2"}},
           {pregeoGood + "3|riga di un tipo che il rilievo non tiene|\r\n", 4, {"S1", "S2"}}}}},
        {"punti di un altro progetto (libretto secondario)",
         {"src/survey/core/PointBook.cpp ReadCells"},
         [](const QString &dir, const QByteArray &bytes) {
             std::vector<survey::TPointCells> rows;
             TLineAccount a;
             survey::TPointBook::ReadCells(write(dir, "ALTRO.ENQ", bytes), rows, &a);
             QStringList filed;
             for (const survey::TPointCells &c : rows)
                 filed << c[survey::colName] + u' ' + c[survey::colE] + u' ' + c[survey::colN] + u' ' + c[survey::colQ];
             return TRead{a, filed, {}};
         },
         {{{"1\r\nP1\r\n100.000\r\n200.000\r\n10.000\r\n0\r\nuno\r\n2\r\nP2\r\n1x0.000\r\n200.000\r\n10.000\r\n0\r\ndue\r\n", 10,
            {"P1 100.000 200.000 10.000"}},
           {"1\r\nP1\r\n100.000\r\n200.000\r\n10.000\r\n0\r\nuno\r\n2\r\nP2\r\n110.000\r\n", 10, {"P1 100.000 200.000 10.000"}},
           {kMark + "1\r\nP1\r\n100.000\r\n200.000\r\n10.000\r\n0\r\nuno\r\n", 0, {"P1 100.000 200.000 10.000"}},
           {{}, 0, {}, "record di sette righe fisse, senza tipi"}}}},
        {"nodi del progetto strutturale (JOINT.dat)",
         {"src/shell/StavixProject.cpp readWhole"},
         [](const QString &dir, const QByteArray &bytes) {
             // The declared count is the number of whole records.
             write(dir, "file3d.dat", le32(static_cast<float>(bytes.size() / shell::kJointRecordSize)));
             // The cut sample has 42 bytes: the count above comes to one whole record, and the
             // twelve bytes left over must still be named as record 2.
             write(dir, "JOINT.dat", bytes);
             const shell::TStavixJoints j = shell::ReadStavixJoints(dir);
             QStringList filed;
             // Entries without a positive number hold no joint and are passed over. The good
             // record gives "1 0 0": number 1 at local 0, 0.
             for (const shell::TStavixJoint &joint : j.at)
                 if (joint.number > 0)
                     filed << QString::number(joint.number) + u' ' + QString::number(joint.local.x) + u' ' + QString::number(joint.local.y);
             return TRead{j.records, filed, j.problem};
         },
         {{{joints({{0, 0, 1}, {kNaN, 5, 2}}, 2), 2, {"1 0 0"}},
           {joints({{0, 0, 1}}, 1, QByteArray(12, '\1')), 2, {"1 0 0"}},
           {{}, 0, {}, "record binari di trenta byte: nessun testo, nessun segno d'ordine"},
           {joints({{0, 0, 1}, {3, 3, 0}}, 2), 2, {"1 0 0"}}}}},
    };
}

} // namespace

// Runs each reader on each of its samples and checks the result in three steps: the account is
// complete, the bad line has the right verdict, and the filed texts equal the expected ones. Most
// checks are EXPECT, so one failing reader does not hide the others.
TEST(UserFileReaders, EveryReaderNamesEachBadLineAndFilesOnlyWhatTheFileHolds)
{
    for (const TReader &reader : table()) {
        for (int k = 0; k < kKinds; ++k) {
            // All readers share this loop, so without the trace a failure would not say which
            // reader and which kind of line it belongs to.
            SCOPED_TRACE(std::string(reader.name) + " / " + kKindNames[k]);
            const TSample &s = reader.samples[static_cast<std::size_t>(k)];
            if (s.none) {
                EXPECT_TRUE(s.bytes.isEmpty());
                continue;
            }
            // Catches a row with a sample forgotten: TSample's defaults are empty bytes and no
            // reason, and that must not pass as a format without such a line.
            ASSERT_FALSE(s.bytes.isEmpty()) << "no sample";
            // One folder per sample, removed at the end of the pass, so no reader can find a file
            // left by an earlier one.
            QTemporaryDir dir;
            const TRead r = reader.read(dir.path(), s.bytes);
            // Every line read, or named by its kind, or left out with why.
            EXPECT_TRUE(r.account.AddsUp());
            EXPECT_EQ(r.account.UnexaminedCount(), 0);
            // Needed beside the two checks above, because an account that was never filled has
            // nothing unexamined in it.
            EXPECT_GT(r.account.Lines(), 0);
            if (s.named > 0) {
                // Guards the index used next. With `named` at 3 the verdict asked for is number 2,
                // so the account must have at least three lines; the test stops here if it has
                // fewer.
                ASSERT_LT(s.named - 1, r.account.Lines());
                const auto verdict = r.account.VerdictOf(s.named - 1);
                // An unknown record may be left out as damaged or set aside as not used, so any
                // verdict but Read will do. A number that does not read and a line cut short must
                // be LeftOut.
                if (k == kUnknown)
                    EXPECT_NE(verdict, TLineAccount::TVerdict::Read) << "the unknown record was taken as read";
                else
                    EXPECT_EQ(verdict, TLineAccount::TVerdict::LeftOut) << "line " << s.named << " not named";
            } else if (s.named < 0) {
                // A drawing's entity of a kind the reader does not draw is named by its kind.
                EXPECT_FALSE(r.told.isEmpty()) << "the kind left out is not told";
            } else if (r.account.LeftOutCount() > 0 && k != kByteOrderMark) {
                // What the reader named, for a sample that names no line of its own.
                ADD_FAILURE() << r.account.LeftOutText({}).join(u'\n').toStdString();
            }
            // The mark samples hold only good lines. A mark taken as part of the first field could
            // make that line fail, and it would be counted here. The branch above skips this kind
            // so that the same failure is not reported twice.
            if (k == kByteOrderMark)
                EXPECT_EQ(r.account.LeftOutCount(), 0) << r.account.LeftOutText({}).join(u'\n').toStdString();
            // Joined into one text so that order, number and content are compared at once and a
            // failure prints both sides whole.
            EXPECT_EQ(r.filed.join(QStringLiteral(" | ")).toStdString(), s.filed.join(QStringLiteral(" | ")).toStdString());
            // Looks for the mark in both shapes it can take: the single character U+FEFF when the
            // bytes were decoded as UTF-8, and three separate characters when they were taken one
            // by one as Latin-1.
            for (const QString &v : r.filed)
                EXPECT_FALSE(v.contains(QChar(0xFEFF)) || v.contains(QStringLiteral("ï»¿"))) << v.toStdString();
        }
    }
}

// The program's sources, read for every place that reads a file: each is a reader of the table
// or a reader of the program's own files (or no file of records at all), named below with why.
TEST(UserFileReaders, EveryPlaceThatReadsAFileIsInTheTable)
{
    // A set, because rows may share a site: loadLines serves three of the points formats and
    // counts once.
    std::set<QString> known;
    for (const TReader &reader : table())
        for (const char *site : reader.sites)
            known.insert(QString::fromLatin1(site));
    // Reading, but not of a user's file of records: the project's and the program's own files,
    // images, a document shown whole, the shared text reading the table's readers go through.
    static const std::map<QString, const char *> own = {
        {"src/cadserver/automation/comKelvast_draw.cpp CreaDatiRaw", "a client's memory, not a file"},
        {"src/cadserver/engine/Cadeng.cpp LoadPngRaster", "an image, decoded by Qt's image reader"},
        {"src/cadserver/engine/Cadeng.cpp ReadWriteWcp", "the drawing's own settings"},
        {"src/cadserver/engine/CadengBlocks.cpp LoadDxfBackground", "the DXF reader (ReadDxf); its left-out kinds are told"},
        {"src/cadserver/engine/CadengDxf.cpp AppendDxfStructuralLayers", "the DXF reader (ReadDxf); its left-out kinds are told"},
        {"src/cadserver/engine/CadengDxf.cpp AppendDisEntities", "the program's own drawings"},
        {"src/cadserver/engine/CadengDxf.cpp InsertStlFile", "binary facets: damaged facets and a short count told (engine tests)"},
        {"src/cadserver/engine/CadengServices.cpp PasteClipFile", "the program's own clipboard file"},
        {"src/cadserver/window/ClassiVBLike.cpp TVBFile", "a script's own file access"},
        {"src/drawing/core/adeguamenti.cpp AggiornaFileDis", "the program's own drawings"},
        {"src/drawing/core/cad_utility.cpp memInfo", "the system's memory figures"},
        {"src/drawing/core/dxfdis_lines.cpp ReadDxfExtents", "a drawing's extents, nothing filed"},
        {"src/drawing/translator/NRPDictionary.cpp readDictionaryFile", "the program's dictionaries"},
        {"src/drawing/translator/NRPTranslatorServer.cpp storedLanguage", "the program's settings"},
        {"src/foundation/core/BigIni.cpp load", "settings files"},
        {"src/foundation/core/SiblingPrograms.cpp installLines", "the install settings"},
        {"src/foundation/core/SiblingPrograms.cpp readFirstLine", "the sibling's configuration"},
        {"src/foundation/core/TOPOGTYPES.cpp LoadPolyline2D", "the project's own files"},
        {"src/foundation/core/TOPOGTYPES.cpp openRead", "the project's own files"},
        {"src/foundation/core/Tormex.cpp SetDepth", "the sibling's file, rewritten"},
        {"src/foundation/core/UserText.cpp ReadUserTextLines", "the shared reading of a user's text"},
        {"src/foundation/core/UserText.h ReadUserTextLines", "the shared reading of a user's text"},
        {"src/foundation/core/mie_routine.cpp CopyFileContents", "copied as it is, not read"},
        {"src/foundation/core/mie_routine.cpp ReadFileText", "the program's own texts"},
        {"src/foundation/core/mparser.cpp LoadFromFile", "the shared reading of a user's text"},
        {"src/sections/core/DerivedRecord.cpp FileDigest", "a digest of bytes"},
        {"src/sections/core/QuantityBill.cpp OpenFile", "the project's own files"},
        {"src/sections/core/PavementCatalogue.cpp PavementCatalogueFile", "the program's own catalogue, copied as it is"},
        {"src/shell/ProjectFiles.cpp CopyProjectFile", "a project's own file (or a prototype) copied as it is, not read"},
        {"src/shell/ProjectFiles.cpp ReadDrawingPrototypes", "the program's own files"},
        {"src/shell/REMain.cpp LoadFile", "a document shown whole in the text window"},
        {"src/survey/core/PointBook.cpp LoadPointBook", "the project's own files"},
        {"src/survey/core/ReadingBook.cpp LoadReadings", "the project's own files"},
        {"src/survey/core/StationList.cpp CopyStations", "another project's readings, copied as they are (their damage is told when loaded)"},
        {"src/survey/core/StationList.cpp LoadStations", "the project's own files (another project's: its damage is told)"},
        {"src/survey/core/StationList.cpp RenameReadingTarget", "the project's own files"},
        {"src/survey/core/SurveyNames.cpp readingsNaming", "the project's own files"},
        {"src/survey/core/SurveyNames.cpp stationNames", "the project's own files"},
        {"src/survey/forms/d_filtro_TXT.cpp LoadFile", "a preview showing every line as it is"},
        {"src/survey/forms/d_input_tacheometro.cpp SetFiles", "the project's own files"},
        {"src/terrain/core/ConstraintsFile.cpp linesWithoutSection", "the project's own files"},
        {"src/terrain/core/DtmInput.cpp LoadDtmPoints", "the project's own files"},
        {"src/terrain/core/dtm_grid.cpp BuildGrid", "the grid's own scratch rows, copied behind its header"},
        {"src/terrain/core/dtm_grid.cpp appendDouble", "the project's own files"},
        {"src/terrain/core/dtm_store.cpp LoadModel", "the project's own files"},
        {"src/terrain/core/dtm_store.cpp ModelFileHasTriangles", "the project's own files"},
    };
    // The ways a file is read: the file layer's readers, the line parser's and the text file's,
    // the DXF and recorder readers, and Qt's files opened for reading.
    const QRegularExpression reads(QStringLiteral(R"(readTextLines\(|readFileBytes\(|ReadUserTextLines\(|\.LoadFromFile\(|openRead\()"
                                                  R"(|TDXFList>\(|\bTDXFList [a-z]\w*\(|RecorderInputLines\(|fromRecorderBytes\()"
                                                  R"(|QIODevice::ReadOnly)"));
    // Matches a line that is only a declaration, ending in ");". It is applied to headers alone,
    // since in a .cpp file a line such as "return readFileBytes(path);" has the same shape and is
    // a real read.
    const QRegularExpression declaration(QStringLiteral(R"(^\s*(static\s+|inline\s+)?[\w:<>,\s\*&]+\s+[\w:]+\(.*\)\s*(const)?\s*;\s*$)"));
    // Needs a letter in the first column, so indented code never matches, and captures the first
    // name directly before a parenthesis: "void TPointBook::LoadPointBook(" gives LoadPointBook,
    // without the class.
    const QRegularExpression signature(QStringLiteral(R"(^[A-Za-z].*?([A-Za-z_~]\w*)\s*\()"));
    const QString root = QDir(QStringLiteral(TVX_TESTS_DIR)).absoluteFilePath(QStringLiteral("../src"));
    // Holds "path function" texts, so several reads within one function make a single entry.
    std::set<QString> found;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Rebuilt from the root with the "src/" prefix so that it is spelled exactly as the sites
        // in the table and the keys of `own`.
        const QString relative = QStringLiteral("src/") + QDir(root).relativeFilePath(path);
        // The file layer itself is what the readers call.
        if (relative.startsWith(QLatin1String("src/platform/")))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Drops what follows "//", so that a reader's name mentioned in a comment is not taken
            // for a call.
            const QString code = lines[i].section(QStringLiteral("//"), 0, 0);
            // A header's declaration of a reader is no place that reads.
            if (!reads.match(code).hasMatch() || (relative.endsWith(QLatin1String(".h")) && declaration.match(code).hasMatch()))
                continue;
            // Stays "?" when no signature is found above the line. Such a site is in neither list,
            // so the test fails on it instead of losing it.
            QString function = QStringLiteral("?");
            // Goes up from the reading line itself to the nearest signature, which is taken as the
            // function that contains it. Starting at i also covers a function written on one line.
            for (qsizetype k = i; k >= 0; --k) {
                const QString &l = lines[k];
                // These lines start in the first column too and can hold a parenthesis without
                // being a function: an alias of std::function<void(int)> would otherwise give
                // "void" as the function's name.
                if (l.startsWith(QLatin1String("namespace")) || l.startsWith(QLatin1String("using")) || l.startsWith(u'#')
                    || l.startsWith(QLatin1String("struct")) || l.startsWith(QLatin1String("class")) || l.startsWith(QLatin1String("enum"))
                    || l.startsWith(QLatin1String("template")))
                    continue;
                if (const auto m = signature.match(l); m.hasMatch()) {
                    function = m.captured(1);
                    break;
                }
            }
            found.insert(relative + u' ' + function);
        }
    }
    // With a wrong root nothing would be found, and the loop below would pass without having
    // checked anything.
    EXPECT_GT(found.size(), 30u);
    for (const QString &site : found)
        EXPECT_TRUE(known.count(site) || own.count(site)) << "a file reader in no table: " << site.toStdString();
    // Each entry still names a place that reads.
    for (const QString &site : known)
        EXPECT_TRUE(found.count(site)) << "the table names a reader the sources no longer have: " << site.toStdString();
    // Keeps the list from going stale: moving or renaming a function that reads, or removing its
    // read, means changing its entry here too.
    for (const auto &[site, why] : own)
        EXPECT_TRUE(found.count(site)) << "no longer reads: " << site.toStdString();
}
