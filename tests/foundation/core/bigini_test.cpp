#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

using namespace foundation;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

QStringList storeLines(TBigIniFile &ini)
{
    QStringList out;
    ini.GetStrings(out);
    return out;
}

QString temp(const QTemporaryDir &dir, const char *name)
{
    return dir.filePath(QString::fromLatin1(name));
}

} // namespace

TEST(TBigIniFile, LoadsLegacyFileAndWritesItBackInItsOwnForm)
{
    QTemporaryDir dir;
    const QString path = temp(dir, "PROG.TOP");
    ASSERT_TRUE(QFile::copy(testsupport::dataPath("bigini/legacy_lf.ini"), path));
    // Its line before the first heading makes it damaged text: the write that drops that line
    // goes ahead on the user's yes.
    QStringList asked;
    TBigIniFile::SetDamagedOverwriteQuestion([&](const QString &file) {
        asked << file;
        return true;
    });
    {
        TBigIniFile ini(path);
        EXPECT_EQ(ini.ReadString("GENERALE", "VER@", "?"), "3"); // not the duplicate section's 99
        EXPECT_EQ(ini.ReadString("GENERALE", " DIMTESTO@ ", "?"), " 2.5");
        EXPECT_EQ(ini.ReadString("GENERALE", "DIMTESTO@", "?"), "?");
        EXPECT_EQ(ini.ReadString("GENERALE", "Descrizione", "?"), QString::fromUtf8("Strada d'accesso à Nord €"));
        EXPECT_EQ(ini.ReadString("", "x", "?"), "senza nome");
        EXPECT_EQ(ini.ReadString("CODA", "k", "?"), "v"); // last line without a line end
        EXPECT_EQ(ini.ReadString("NONSEZIONE", "x", "?"), "?");
        EXPECT_EQ(ini.ReadInteger("POLIGONALI", "NUM@", 0), 2);
        QStringList values;
        ini.ReadSectionValues("poligonali", values);
        EXPECT_EQ(values, (QStringList{"NUM@=2", " [NONSEZIONE]", "COD@1=A1", "["}));
        QStringList keys{"kept"};
        ini.ReadSection("GENERALE", keys);
        EXPECT_EQ(keys, (QStringList{"kept", "VER@", "", " DIMTESTO@ ", "Descrizione"}));
        EXPECT_FALSE(ini.Modified());
        ini.WriteString("GENERALE", "VER@", "4");
        EXPECT_TRUE(ini.Modified());
    }
    TBigIniFile::SetDamagedOverwriteQuestion(nullptr);
    EXPECT_EQ(asked, QStringList{path});
    EXPECT_EQ(readBytes(path), readBytes(testsupport::dataPath("bigini/legacy_lf.expected")));
}

TEST(TBigIniFile, FirstOccurrenceOfASectionWins)
{
    QTemporaryDir dir;
    const QString path = temp(dir, "a.ini");
    writeBytes(path, "[A]\r\nx=1\r\n[a]\r\ny=2\r\n");
    TBigIniFile ini(path);
    EXPECT_EQ(storeLines(ini), (QStringList{"[A]", "x=1", ""}));
    // Key reads find a section by its name in any letter case, as loading does: the store
    // never holds two sections whose names differ only in case.
    ini.WriteString("a", "z", "3");
    EXPECT_EQ(storeLines(ini), (QStringList{"[A]", "x=1", "z=3", ""}));
}

TEST(TBigIniFile, KeysMatchWithoutRegardToCaseAndTheFirstLineWins)
{
    TBigIniFile ini{QString()};
    ini.WriteString("S", "Key", "v");
    ini.WriteString("S", "key ", " w");
    ini.WriteString("S", "a", "b=c");
    EXPECT_EQ(ini.ReadString("S", "KEY", "?"), "v");
    EXPECT_EQ(ini.ReadString("S", "key", "?"), "v");
    EXPECT_EQ(ini.ReadString("S", "key ", "?"), " w");
    EXPECT_EQ(ini.ReadString("S", "a", "?"), "b=c");
    EXPECT_EQ(ini.ReadString("s", "a", "?"), "b=c");
    EXPECT_EQ(ini.ReadString("S", "b", "?"), "?");
    EXPECT_EQ(ini.ReadString("T", "a", "?"), "?");
    ini.WriteString("S", "KEY", "z");
    EXPECT_EQ(storeLines(ini), (QStringList{"[S]", "KEY=z", "key = w", "a=b=c", ""}));

    const QStringList *lines = reinterpret_cast<const QStringList *>(1);
    EXPECT_EQ(ini.FindKey("T", "a", lines, false), -1);
    EXPECT_EQ(lines, nullptr);
    EXPECT_EQ(ini.FindKey("S", "A", lines, false), 2);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->size(), 3);
}

TEST(TBigIniFile, DuplicateKeysInAFileReadTheFirstLine)
{
    QTemporaryDir dir;
    const QString path = temp(dir, "dup.ini");
    writeBytes(path, "[S]\r\nk=1\r\nK=2\r\n");
    TBigIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "k", "?"), "1");
    ini.WriteString("S", "K", "3");
    EXPECT_EQ(storeLines(ini), (QStringList{"[S]", "K=3", "K=2", ""}));
}

// A value read shares the line's text: changing it, or the line, or dropping the store, leaves
// the other as it was; an empty value is an empty text, not the default.
TEST(TBigIniFile, ValuesReadStayApartFromTheirLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("v.ini");
    writeBytes(path, "[S]\r\nA=first\r\nB=\r\nC=x=y\r\n");
    QString a, c;
    {
        TBigIniFile ini(path);
        a = ini.ReadString("S", "A", "none");
        EXPECT_EQ(ini.ReadString("S", "B", "none"), QString(""));
        c = ini.ReadString("S", "C", "none");
        EXPECT_EQ(c, "x=y");
        a += "-changed";
        EXPECT_EQ(ini.ReadString("S", "A", "none"), "first");
        ini.WriteString("S", "A", "second");
        EXPECT_EQ(ini.ReadString("S", "A", "none"), "second");
        QString written = ini.ReadString("S", "A", "none");
        written.replace(0, 1, "S");
        EXPECT_EQ(ini.ReadString("S", "A", "none"), "second");
        ini.DiscardChanges();
    }
    EXPECT_EQ(a, "first-changed");
    c.append(QStringLiteral(" and more"));
    EXPECT_EQ(c, "x=y and more");
    EXPECT_EQ(readBytes(path), QByteArray("[S]\r\nA=first\r\nB=\r\nC=x=y\r\n"));
}

TEST(TBigIniFile, WritesBackOnlyWhenChanged)
{
    QTemporaryDir dir;
    const QString path = temp(dir, "same.ini");
    // LF line ends: any rewrite would turn them into CR LF.
    const QByteArray original = "[S]\nk=1\nv=x\n";
    writeBytes(path, original);
    {
        TBigIniFile ini(path);
        ini.WriteString("S", "k", "1");
        ini.WriteInteger("S", "k", 1);
        EXPECT_FALSE(ini.Modified());
        ini.ReadString("S", "nothing", "");
    }
    EXPECT_EQ(readBytes(path), original);
    {
        TBigIniFile ini(path);
        ini.WriteString("S", "K", "1"); // lines compare exactly: another spelling is a change
        EXPECT_TRUE(ini.Modified());
        ini.WriteString("S", "v", "y");
        EXPECT_TRUE(ini.Modified());
        ini.UpdateFile();
        EXPECT_FALSE(ini.Modified());
    }
    EXPECT_EQ(readBytes(path), QByteArray("[S]\r\nK=1\r\nv=y\r\n\r\n"));
}

TEST(TBigIniFile, WriteStringWithAnEmptyKeyErasesOrSaves)
{
    QTemporaryDir dir;
    const QString path = temp(dir, "e.ini");
    writeBytes(path, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
    TBigIniFile ini(path);
    ini.WriteString("A", "", "");
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.ReadString("A", "x", "?"), "?");
    EXPECT_EQ(readBytes(path), QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n")); // not yet written
    ini.WriteString("", "", "");
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(readBytes(path), QByteArray("[B]\r\ny=2\r\n\r\n"));
}

TEST(TBigIniFile, ErasedSectionKeepsItsPlaceButIsNotWrittenWhileEmpty)
{
    QTemporaryDir dir;
    const QString path = temp(dir, "order.ini");
    writeBytes(path, "[A]\r\na=1\r\n[B]\r\nb=1\r\n[C]\r\nc=1\r\n");
    {
        TBigIniFile ini(path);
        ini.EraseSection("b");
        ini.EraseSection("absent");
        QStringList keys;
        ini.ReadSection("B", keys);
        EXPECT_TRUE(keys.isEmpty());
    }
    EXPECT_EQ(readBytes(path), QByteArray("[A]\r\na=1\r\n\r\n[C]\r\nc=1\r\n\r\n"));
    {
        TBigIniFile ini(path);
        ini.EraseSection("C");
        ini.WriteString("C", "c", "2");
        ini.WriteString("D", "d", "1");
        ini.EraseSection("A");
        ini.WriteString("A", "a", "2");
    }
    EXPECT_EQ(readBytes(path), QByteArray("[A]\r\na=2\r\n\r\n[C]\r\nc=2\r\n\r\n[D]\r\nd=1\r\n\r\n"));
    {
        TBigIniFile ini(path);
        ini.EraseSection("D"); // erasing an empty section still counts as a change
        ini.UpdateFile();
        EXPECT_FALSE(ini.Modified());
        ini.EraseSection("D");
        EXPECT_TRUE(ini.Modified());
    }
}

TEST(TBigIniFile, BlockOfTextIsWrittenAsRawLinesAndReadBackAsSectionValues)
{
    QTemporaryDir dir;
    const QString path = temp(dir, "doc.stm");
    {
        TBigIniFile ini(path);
        ini.WriteString("L", "DOC", "\r\nuno\r\ndue\r\ntre");
        QStringList all;
        ini.GetStrings(all);
        EXPECT_EQ(all, (QStringList{"[L]", "DOC=\r\nuno\r\ndue\r\ntre", ""}));
    }
    EXPECT_EQ(readBytes(path), QByteArray("[L]\r\nDOC=\r\nuno\r\ndue\r\ntre\r\n\r\n"));
    TBigIniFile ini(path);
    QStringList values;
    ini.ReadSectionValues("L", values);
    EXPECT_EQ(values, (QStringList{"DOC=", "uno", "due", "tre"}));
}

TEST(TBigIniFile, LinesReadFromAFileAreIndependentStrings)
{
    // The lines of a section are read into one block of text: each must still read as a
    // terminated string of its own, change without touching its neighbours or the store, and
    // outlive the store.
    QTemporaryDir dir;
    const QString path = temp(dir, "a.ini");
    writeBytes(path, QByteArray("[A]\r\nk1=uno\r\nk2=d\xe8\x80\r\nk3=tre\r\n[B]\r\nk=x\r\n"));
    QStringList values;
    {
        TBigIniFile ini(path);
        ini.ReadSectionValues("A", values);
        ASSERT_EQ(values, (QStringList{"k1=uno", QStringLiteral("k2=d\u00e8\u20ac"), "k3=tre"}));
        for (const QString &v : values)
            EXPECT_EQ(v.utf16()[v.size()], 0u) << qPrintable(v);
        values[0] += QStringLiteral("-piu");
        values[1][0] = u'K';
        values[2].truncate(2);
        EXPECT_EQ(ini.ReadString("A", "k1", ""), QStringLiteral("uno"));
        EXPECT_EQ(ini.ReadString("A", "k2", ""), QStringLiteral("d\u00e8\u20ac"));
        EXPECT_EQ(ini.ReadString("A", "k3", ""), QStringLiteral("tre"));
        ini.WriteString("A", "k2", "nuovo");
        EXPECT_EQ(ini.ReadString("A", "k1", ""), QStringLiteral("uno"));
        EXPECT_EQ(ini.ReadString("B", "k", ""), QStringLiteral("x"));
        ini.DiscardChanges();
    }
    EXPECT_EQ(values, (QStringList{"k1=uno-piu", QStringLiteral("K2=d\u00e8\u20ac"), "k3"}));
}

TEST(TBigIniFile, SetFileNameSavesTheOldFileAndLoadsTheNewOne)
{
    QTemporaryDir dir;
    const QString first = temp(dir, "one.ini");
    const QString second = temp(dir, "two.ini");
    writeBytes(second, "[T]\r\nk=2\r\n");
    TBigIniFile ini(first);
    ini.WriteString("O", "k", "1");
    ini.SetFileName(second);
    EXPECT_EQ(readBytes(first), QByteArray("[O]\r\nk=1\r\n\r\n"));
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.ReadString("O", "k", "?"), "?");
    EXPECT_EQ(ini.ReadString("T", "k", "?"), "2");
}

TEST(TBigIniFile, FindsAFileWhoseNameDiffersInCase)
{
    QTemporaryDir dir;
    writeBytes(temp(dir, "prog.top"), "[S]\r\nk=1\r\n");
    {
        TBigIniFile ini(temp(dir, "PROG.TOP"));
        EXPECT_EQ(ini.ReadString("S", "k", "?"), "1");
        ini.WriteString("S", "k", "2");
    }
    // Written back to the file that was there, not to a second one.
    EXPECT_FALSE(QFileInfo::exists(temp(dir, "PROG.TOP")));
    EXPECT_EQ(readBytes(temp(dir, "prog.top")), QByteArray("[S]\r\nk=2\r\n\r\n"));
}

TEST(TBigIniFile, LongFilesLoadAcrossReadBlocks)
{
    QTemporaryDir dir;
    const QString path = temp(dir, "long.ini");
    // Lines of many lengths, mixed line ends, so that line ends (a CR LF pair too) fall on
    // every position of the 16384-byte read blocks.
    QByteArray bytes = "[S]\r\n";
    const char *ends[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < 3000; ++i)
        bytes += "k" + QByteArray::number(i) + "=" + QByteArray(i % 97, 'x') + ends[i % 3];
    writeBytes(path, bytes);
    TBigIniFile ini(path);
    QStringList values;
    ini.ReadSectionValues("S", values);
    ASSERT_EQ(values.size(), 3000);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(ini.ReadString("S", "K" + QString::number(i), "?"), QString(i % 97, u'x')) << i;

    // A line end as the last byte of a block: CR LF split over two blocks, and a lone CR.
    for (const QByteArray &end : {QByteArray("\r\n"), QByteArray("\r")}) {
        QByteArray edge = "[E]\r\na=";
        edge += QByteArray(16383 - edge.size(), 'y');
        edge += end + "b=2\r\n";
        ASSERT_EQ(edge[16383], '\r');
        writeBytes(path, edge);
        TBigIniFile e(path);
        QStringList lines;
        e.ReadSectionValues("E", lines);
        EXPECT_EQ(lines.size(), 2);
        EXPECT_EQ(e.ReadString("E", "a", "?").size(), 16383 - 7);
        EXPECT_EQ(e.ReadString("E", "b", "?"), "2");
    }
}

TEST(TBigIniFile, BinaryAndTruncatedFilesLoadAndRoundTrip)
{
    QTemporaryDir dir;
    QRandomGenerator rng(20261212);
    const QByteArray alphabet("[]=;\r\n\x1a\0 aA\x81\xff", 14);
    for (int round = 0; round < 40; ++round) {
        QByteArray bytes;
        const int size = static_cast<int>(rng.bounded(1, 40000));
        for (int i = 0; i < size; ++i) {
            // Mostly structure characters so that headings and keys do occur.
            const bool structural = rng.bounded(3) != 0;
            bytes += structural ? alphabet[static_cast<int>(rng.bounded(alphabet.size()))]
                                : static_cast<char>(rng.bounded(256));
        }
        if (round == 0)
            bytes = "[SEZ"; // a heading cut short
        const QString path = temp(dir, "bin.ini");
        writeBytes(path, bytes);
        QStringList loaded;
        // Random bytes are mostly damaged text: the user says yes to writing over them.
        TBigIniFile::SetDamagedOverwriteQuestion([](const QString &) { return true; });
        {
            TBigIniFile ini(path);
            loaded = storeLines(ini);
            ini.WriteString("X", "k", "v"); // forces a write
        }
        TBigIniFile::SetDamagedOverwriteQuestion(nullptr);
        TBigIniFile again(path);
        QStringList reloaded = storeLines(again);
        QStringList expected = loaded;
        expected << "[X]" << "k=v" << "";
        if (loaded.contains("[X]") || loaded.contains("[x]"))
            continue; // the random file had its own X section
        ASSERT_EQ(reloaded, expected) << "round " << round;
    }
}

TEST(TBigIniFile, LoadAndWriteFailuresRaiseAndLeaveNoHalfFile)
{
    QTemporaryDir dir;
    // A folder where the file should be: loading fails clearly.
    const QString folder = temp(dir, "folder.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_THROW(TBigIniFile ini(folder), EInOutError);

    // A missing folder: the store loads empty, writing raises and creates nothing.
    const QString missing = temp(dir, "no/such/folder/x.ini");
    {
        TBigIniFile ini(missing);
        ini.WriteString("S", "k", "v");
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "no error";
        } catch (const EInOutError &e) {
            // The file, the folder that refused and the system's reason.
            EXPECT_EQ(e.message(), "Impossibile scrivere il file " + missing + ": la cartella " + QFileInfo(missing).absolutePath() +
                                       " non lo permette (file o cartella inesistente)");
        }
        EXPECT_TRUE(ini.Modified()); // still to be saved
        // SetFileName saves the old file first, so it raises too.
        EXPECT_THROW(ini.SetFileName(QString()), EInOutError);
    } // the destructor reports and does not raise
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A file whose name lies under a plain file cannot be created even by root.
    const QString plain = temp(dir, "plain");
    writeBytes(plain, "x");
    QStringList reported;
    TBigIniFile::SetWriteFailureHandler([&](const QString &message) { reported << message; });
    {
        TBigIniFile ini(plain + "/child.ini");
        ini.WriteString("S", "k", "v");
        EXPECT_THROW(ini.UpdateFile(), EInOutError);
    } // the failure reached the caller: the destructor neither tries again nor tells it twice
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u'|').toStdString();
    {
        TBigIniFile ini(plain + "/child.ini");
        ini.WriteString("S", "k", "v");
        EXPECT_THROW(ini.UpdateFile(), EInOutError);
        ini.WriteString("S", "k", "w");
    } // changed since: the destructor tries, reports and does not raise
    TBigIniFile::SetWriteFailureHandler(nullptr);
    EXPECT_EQ(reported, QStringList{"Impossibile scrivere il file " + plain + "/child.ini: la cartella " + plain +
                                    " non lo permette (una parte del percorso non è una cartella)"});
    EXPECT_EQ(readBytes(plain), QByteArray("x"));

    if (geteuid() != 0) {
        const QString readOnly = temp(dir, "ro.ini");
        writeBytes(readOnly, "[S]\r\nk=1\r\n");
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
        TBigIniFile ini(readOnly);
        ini.WriteString("S", "k", "2");
        EXPECT_THROW(ini.UpdateFile(), EInOutError);
        EXPECT_EQ(readBytes(readOnly), QByteArray("[S]\r\nk=1\r\n"));
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

TEST(TBigIniFile, StoreWithoutFileNameNeverWrites)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const testsupport::ScopeGuard putBack([before] { QDir::setCurrent(before); });
    {
        TBigIniFile ini{QString()};
        ini.WriteString("S", "k", "v");
        ini.UpdateFile();
        EXPECT_FALSE(ini.Modified());
    }
    QDir::setCurrent(before);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// --- numbers ------------------------------------------------------------------------------

TEST(IniNumbers, ReadIntegerAndReadBool)
{
    struct Case {
        const char *text;
        std::int32_t value; // with default -7
    };
    const Case cases[] = {
        {"12", 12},          {" 12", 12},         {"12 ", -7},   {"0x1F", 31},   {"0X1f", 31},  {"$1F", 31},
        {"-5", -5},          {"+5", 5},           {"", -7},      {"1.5", -7},    {" 0x1F", -7}, {"abc", -7},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"2147483648", -7}, {"$FFFFFFFF", -1},
        {"$100000000", -7},  {"0x", -7},          {"\t12", -7},  {"-$10", -16},
    };
    TBigIniFile ini{QString()};
    for (const Case &c : cases) {
        ini.WriteString("N", "v", QString::fromLatin1(c.text));
        EXPECT_EQ(ini.ReadInteger("N", "v", -7), c.value) << c.text;
    }
    EXPECT_EQ(ini.ReadInteger("N", "absent", -7), -7);
    EXPECT_EQ(ini.ReadInteger("absent", "v", -7), -7);

    const struct {
        const char *text;
        bool withFalse;
        bool withTrue;
    } bools[] = {{"1", true, true}, {"0", false, false}, {"2", true, true}, {"x", false, true}, {"", false, true}};
    for (const auto &b : bools) {
        ini.WriteString("B", "v", QString::fromLatin1(b.text));
        EXPECT_EQ(ini.ReadBool("B", "v", false), b.withFalse) << b.text;
        EXPECT_EQ(ini.ReadBool("B", "v", true), b.withTrue) << b.text;
    }
    EXPECT_TRUE(ini.ReadBool("B", "absent", true));

    ini.WriteInteger("W", "i", -2147483647 - 1);
    ini.WriteBool("W", "t", true);
    ini.WriteBool("W", "f", false);
    EXPECT_EQ(storeLines(ini).mid(storeLines(ini).indexOf("[W]")),
              (QStringList{"[W]", "i=-2147483648", "t=1", "f=0", ""}));
}

TEST(IniNumbers, ReadFloatUsesThePointInEveryLocale)
{
    struct Case {
        const char *text;
        double value; // with default -7
    };
    const Case cases[] = {
        {"1.5", 1.5},       {" 1.5 ", 1.5},    {"\t1.5\t", 1.5}, {"1,5", -7},    {"", -7},     {"   ", -7},
        {"abc", -7},        {"1.5x", -7},      {"-2.5e-3", -0.0025}, {"1E3", 1000}, {".5", 0.5}, {"+3", 3},
        {" 1.50000000000000E+0000", 1.5}, {"-1.00000000000000E-0001", -0.1}, {"1e400", -7}, {"nan", -7},
        {"inf", -7},        {"1.5.2", -7},
    };
    TBigIniFile ini{QString()};
    for (const Case &c : cases) {
        ini.WriteString("F", "v", QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "v", -7), c.value) << c.text;
    }
    EXPECT_EQ(ini.ReadFloat("F", "absent", 2.25), 2.25);
}

TEST(IniNumbers, WriteFloatUsesThe23CharacterForm)
{
    struct Case {
        double value;
        const char *text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Forms checked against the Pascal run time (Str(x:23) of an extended).
    const Case cases[] = {
        {1.5, " 1.50000000000000E+0000"},
        {-0.0, " 0.00000000000000E+0000"}, // a zero has no sign
        {0.0, " 0.00000000000000E+0000"},
        {0.1, " 1.00000000000000E-0001"},
        {-123.456, "-1.23456000000000E+0002"},
        {1e300, " 1.00000000000000E+0300"},
        {5e-324, " 4.94065645841247E-0324"},
        {100000000000000.5, " 1.00000000000001E+0014"}, // an exact tie rounds up
        {999999999999999.5, " 1.00000000000000E+0015"}, // and carries into the exponent
        {9.999999999999995, " 9.99999999999999E+0000"},
        {std::nan(""), "                    Nan"},
        {inf, "                   +Inf"},
        {-inf, "                   -Inf"},
    };
    TBigIniFile ini{QString()};
    for (const Case &c : cases) {
        EXPECT_EQ(FloatToText23(c.value), QString::fromLatin1(c.text)) << c.value;
        ini.WriteFloat("F", "v", c.value);
        EXPECT_EQ(ini.ReadString("F", "v", "?"), QString::fromLatin1(c.text));
        if (std::isfinite(c.value)) {
            EXPECT_NEAR(ini.ReadFloat("F", "v", -7), c.value, std::fabs(c.value) * 1e-14) << c.text;
        }
    }

    const struct {
        double value;
        int decimals;
        const char *text;
    } fixed[] = {
        {12.345, 3, "12.345"}, {1.5, 0, "2"}, {-1.5, 0, "-2"}, {0.125, 2, "0.13"}, {-0.125, 2, "-0.13"},
        {-0.0001, 3, "0.000"}, {9.9995, 3, "9.999"}, {99.5, 0, "100"}, {1e20, 3, "100000000000000000000.000"},
        {2.675, 2, "2.67"}, {0.1, 20, "0.10000000000000000555"}, {7, -2, "7"},
    };
    for (const auto &f : fixed) {
        ini.WriteFloatFixed("X", "v", f.value, f.decimals);
        EXPECT_EQ(ini.ReadString("X", "v", "?"), QString::fromLatin1(f.text)) << f.value << " " << f.decimals;
    }
}

TEST(IniNumbers, FloatFormsAgreeWithThePascalRunTime)
{
    if (!testsupport::haveProgram("fpc"))
        GTEST_SKIP() << "fpc is not installed";
    QTemporaryDir dir;
    // Values: special ones, exact ties, and random bit patterns over the whole range.
    std::vector<double> values = {1.5, 0.1, 1.0 / 3.0, 2.675, 1e15, 123456789.125, 0.125, 100000000000000.5,
                                  4503599627370495.5, 1e-300, 2.2250738585072014e-308, 1.7976931348623157e308};
    QRandomGenerator rng(424242);
    for (int i = 0; i < 300; ++i) {
        quint64 bits = rng.generate64();
        bits &= ~(0x7FFull << 52);
        bits |= static_cast<quint64>(rng.bounded(1, 2046)) << 52; // finite values only
        double d;
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
    }
    for (int i = 0; i < 100; ++i) // plain decimals with 1 to 4 decimals, the common case
        values.push_back(static_cast<double>(rng.bounded(-2000000, 2000000)) / std::pow(10.0, rng.bounded(1, 5)));

    QByteArray program = "program oracle;\nvar q: qword; d: double absolute q; e: extended; s: string;\n"
                         "procedure p; begin e := d; Str(e:23, s); writeln(s);\n"
                         "  if abs(e) < 1e14 then begin Str(e:0:3, s); writeln(s); Str(e:0:6, s); writeln(s); end "
                         "else begin writeln('-'); writeln('-'); end; end;\nbegin\n";
    for (double v : values) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        program += "q := $" + QByteArray::number(bits, 16) + "; p;\n";
    }
    program += "end.\n";
    writeBytes(dir.filePath("oracle.pas"), program);
    QString out;
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path() + "' && fpc -v0 oracle.pas >/dev/null && ./oracle", &out), 0);
    const QStringList lines = out.split(u'\n');
    ASSERT_GE(lines.size(), static_cast<qsizetype>(values.size() * 3));
    // The run time writes "-0.000" for a small negative value; the program writes a zero
    // without its sign, and nothing else apart.
    const auto unsignedZero = [](QString text) {
        if (text.startsWith(u'-') && !text.contains(QRegularExpression(QStringLiteral("[1-9]"))))
            text.remove(0, 1);
        return text;
    };
    TBigIniFile ini{QString()};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        EXPECT_EQ(FloatToText23(v), lines[static_cast<qsizetype>(i * 3)]) << v;
        if (std::fabs(v) < 1e14) {
            ini.WriteFloatFixed("X", "v", v, 3);
            EXPECT_EQ(ini.ReadString("X", "v", "?"), unsignedZero(lines[static_cast<qsizetype>(i * 3 + 1)])) << v;
            ini.WriteFloatFixed("X", "v", v, 6);
            EXPECT_EQ(ini.ReadString("X", "v", "?"), unsignedZero(lines[static_cast<qsizetype>(i * 3 + 2)])) << v;
        }
    }
}

// Values that are there but no finite number are refused and noted with their file, section
// and key; counts beyond what the section holds likewise (they once grew the program past 8 GB).
TEST(TBigIniFile, RefusedValuesAndCountsAreNotedForTheUser)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("D.SEZ"));
    testsupport::writeBytes(path, "[A]\r\nX=nan\r\nY=inf\r\nZ=1e999\r\nW=-1.5\r\nE=\r\nNUM@=4\r\n[B]\r\nNUM@=9\r\nK=1\r\n");
    foundation::TBigIniFile ini(path);
    EXPECT_EQ(ini.ReadFloat("A", "X", 7.0), 7.0);
    EXPECT_EQ(ini.ReadFloat("A", "Y", 7.0), 7.0);
    EXPECT_EQ(ini.ReadFloat("A", "Z", 7.0), 7.0);
    EXPECT_EQ(ini.ReadFloat("A", "W", 7.0), -1.5);
    EXPECT_EQ(ini.ReadFloat("A", "E", 7.0), 7.0);      // empty: the default, no damage
    EXPECT_EQ(ini.ReadFloat("A", "ABSENT", 7.0), 7.0); // absent likewise
    EXPECT_EQ(ini.ReadCount("A"), 4);
    EXPECT_EQ(ini.ReadCount("B"), 1);
    EXPECT_EQ(ini.ReadCount("NONE"), 0);
    EXPECT_EQ(ini.Damage(), QStringList({"[A] X=nan", "[A] Y=inf", "[A] Z=1e999", "[B] NUM@=9"}));
    EXPECT_EQ(ini.DamageMessage(), "Il file " + path + " è danneggiato: valori non validi ignorati\r\n"
                                   "[A] X=nan\r\n[A] Y=inf\r\n[A] Z=1e999\r\n[B] NUM@=9");
    EXPECT_FALSE(ini.DamagedText());
    ini.DiscardChanges();
}

TEST(TBigIniFile, TextBeforeTheFirstHeadingOrNulMarksTheFileDamaged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.TOP"));
    struct Case {
        QByteArray text;
        bool damaged;
    } cases[] = {
        {"[A]\r\nX=1\r\n[A]\r\nY=2\r\n", false}, // a repeated heading is dropped, not damage
        {"\r\n\r\n[A]\r\nX=1\r\n", false},
        {"garbage\r\n[A]\r\nX=1\r\n", true},
        {QByteArray("[\0A\0]\0\r\0\n\0", 10), true},
        {QByteArray("[A]\r\nX=\0\r\n", 10), true},
    };
    for (const Case &c : cases) {
        testsupport::writeBytes(path, c.text);
        foundation::TBigIniFile ini(path);
        EXPECT_EQ(ini.DamagedText(), c.damaged) << c.text.toStdString();
    }
}

// Mended: a garbage or UTF-16 project file opened as an empty or partial store, and the next
// save of any key wrote what could be read over it, losing the rest without a word. It is
// written over only on the user's yes, asked once per store; a no keeps the file as it was.
TEST(TBigIniFile, DamagedTextIsWrittenOverOnlyOnTheUsersYes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("P.POL"));
    QByteArray utf16;
    for (char c : QByteArray("[POLIGONALI]\r\nNUM@=1\r\nNOME1=A\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    const QByteArray garbage("notes\r\n[A]\r\nX=1\r\n");
    QStringList asked;
    bool answer = false;
    for (const QByteArray &bytes : {utf16, garbage}) {
        // No question installed (a batch run): never written over.
        testsupport::writeBytes(path, bytes);
        {
            TBigIniFile ini(path);
            ini.WriteString("B", "k", "v");
            ini.UpdateFile();
        }
        EXPECT_EQ(testsupport::readBytes(path), bytes);

        TBigIniFile::SetDamagedOverwriteQuestion([&](const QString &file) {
            asked << file;
            return answer;
        });
        asked.clear();
        answer = false;
        {
            TBigIniFile ini(path);
            ini.WriteString("B", "k", "v");
            ini.UpdateFile();
            EXPECT_FALSE(ini.Modified());
        } // the destructor does not ask again
        EXPECT_EQ(asked, QStringList{path});
        EXPECT_EQ(testsupport::readBytes(path), bytes);

        answer = true;
        {
            TBigIniFile ini(path);
            ini.WriteString("B", "k", "v");
            ini.UpdateFile();
            ini.WriteString("B", "k2", "w"); // the yes holds for the store
        }
        EXPECT_EQ(asked.size(), 2);
        TBigIniFile written(path);
        EXPECT_FALSE(written.DamagedText());
        EXPECT_EQ(written.ReadString("B", "k2", QString()), "w");

        // A caller that asked already says so.
        testsupport::writeBytes(path, bytes);
        {
            TBigIniFile ini(path);
            ini.AcceptDamagedOverwrite();
            ini.WriteString("B", "k", "v");
        }
        EXPECT_EQ(asked.size(), 2);
        EXPECT_NE(testsupport::readBytes(path), bytes);
        TBigIniFile::SetDamagedOverwriteQuestion(nullptr);
    }
    // A whole file is written without a question.
    testsupport::writeBytes(path, "[A]\r\nX=1\r\n");
    TBigIniFile::SetDamagedOverwriteQuestion([&](const QString &file) {
        asked << file;
        return false;
    });
    asked.clear();
    {
        TBigIniFile ini(path);
        ini.WriteString("A", "Y", "2");
    }
    TBigIniFile::SetDamagedOverwriteQuestion(nullptr);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(TBigIniFile(path).ReadString("A", "Y", QString()), "2");
}
