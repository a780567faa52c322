// The structural sibling's configuration line, its fixed-record tables and the readers of its
// concrete sections and steel profiles, on tables written by vxk_tables.py from the layouts.
#include "cadserver/window/ClassiVBLike.h"
#include "cadserver/window/LeggeDatiAcciaioVXK.h"
#include "drawing/core/Cadtypes.h"
#include "platform/core/folders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace kelvast;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A data folder holding the fixture tables; the script's output line is the pair of type-13
// moments it expects.
struct TablesFolder {
    QTemporaryDir dir;
    QString folder;
    QString expected13;
    TablesFolder()
    {
        folder = dir.path() + u'/';
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(TVX_TESTS_DIR "/cadserver/window/vxk_tables.py"), dir.path()});
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        expected13 = QString::fromLatin1(python.readAllStandardOutput()).trimmed();
    }
};

} // namespace

TEST(VxkConfigLine, FieldsTrimmedAndCappedAtTwenty)
{
    QTemporaryDir dir;
    struct Case {
        QByteArray line;
        QStringList first;
    } cases[] = {
        {"A , B,C ,  D:\\DATI  \r\nsecond,line,x,y", {"A", "B", "C", "D:\\DATI"}},
        {",B,C,old", {"", "B", "C", "old"}},
        {"A,B,C", {"A", "B", "C", ""}},
    };
    for (const Case &c : cases) {
        writeFile(dir.filePath("config.vxk"), c.line);
        const QStringList fields = ReadConfigLine(dir.path());
        ASSERT_EQ(fields.size(), kConfigLineFields) << c.line.toStdString();
        EXPECT_EQ(fields.mid(0, 4), c.first) << c.line.toStdString();
        EXPECT_TRUE(fields.value(19).isEmpty());
    }

    QByteArray many;
    for (int i = 1; i <= 25; ++i)
        many += "f" + QByteArray::number(i) + ",";
    writeFile(dir.filePath("config.vxk"), many);
    const QStringList fields = ReadConfigLine(dir.path());
    ASSERT_EQ(fields.size(), kConfigLineFields);
    EXPECT_EQ(fields.last(), "f20");
}

TEST(VxkConfigLine, MissingFileOrFolderGivesEmptyFields)
{
    QTemporaryDir dir;
    EXPECT_EQ(ReadConfigLine(dir.path()), QStringList(kConfigLineFields));
    // No folder must not mean the current one, even when it holds a configuration.
    const QString saved = QDir::currentPath();
    writeFile(dir.filePath("config.vxk"), "a,b,c,here");
    QDir::setCurrent(dir.path());
    const QStringList fields = ReadConfigLine(QString());
    QDir::setCurrent(saved);
    EXPECT_EQ(fields, QStringList(kConfigLineFields));
}

TEST(VxkConfigLine, DataFolderOfTheClient)
{
    // The client's configuration lives in its settings folder (the tests' own).
    const QString settings = platform::userSettingsFolder();
    writeFile(settings + "/config.vxk", "A, B ,C , D:\\DATI");
    EXPECT_EQ(TAmbienteNRP().DD(), "D:/DATI/");
    writeFile(settings + "/config.vxk", "A,B,C,/dati/vxk/");
    EXPECT_EQ(TAmbienteNRP().DD(), "/dati/vxk/");
    // An empty field names no folder (never the root).
    writeFile(settings + "/config.vxk", "A,B,C");
    EXPECT_EQ(TAmbienteNRP().DD(), "");
    QFile::remove(settings + "/config.vxk");
    EXPECT_EQ(TAmbienteNRP().DD(), "");
}

TEST(VxkConfigLine, TheLibraryReadsTheEnvironmentWhenLoadedAndFreesItWhenUnloaded)
{
    const QString settings = platform::userSettingsFolder();
    writeFile(settings + "/config.vxk", "A,B,C,/dati/vxk");
    EXPECT_EQ(LibraryAmbienteNRP(), nullptr);
    CreateLibraryAmbienteNRP();
    ASSERT_NE(LibraryAmbienteNRP(), nullptr);
    EXPECT_EQ(LibraryAmbienteNRP()->DD(), "/dati/vxk/");
    FreeLibraryAmbienteNRP();
    EXPECT_EQ(LibraryAmbienteNRP(), nullptr);
    QFile::remove(settings + "/config.vxk");
}

TEST(VxkRecordFile, RecordsFromOneZerosPastTheEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.dat");
    writeFile(path, "AAAABBBBCC");
    TVBFile file(path, 4);
    EXPECT_EQ(file.RecordCount(), 2); // the partial third record does not count
    char buf[4];
    file.ReadRecord(2, buf);
    EXPECT_EQ(QByteArray(buf, 4), "BBBB");
    file.ReadRecord(3, buf);
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("CC\0\0", 4));
    file.ReadRecord(9, buf);
    EXPECT_EQ(QByteArray(buf, 4), QByteArray(4, '\0'));
    for (int n : {0, -1}) {
        try {
            file.ReadRecord(n, buf);
            ADD_FAILURE() << "record " << n << " read";
        } catch (const drawing::EPlotraException &e) {
            EXPECT_EQ(e.message(), "Numero record non valido");
        }
    }
}

TEST(VxkRecordFile, ReadOnlyAndNothingCreated)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("nessuno.dat");
    {
        TVBFile file(missing, 96);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.RecordCount(), 0);
        char buf[96];
        std::memset(buf, 'x', sizeof buf);
        file.ReadRecord(1, buf);
        EXPECT_EQ(QByteArray(buf, 96), QByteArray(96, '\0'));
    }
    EXPECT_FALSE(QFile::exists(missing));

    // A table the user may not write (an installed program's folder) is still read.
    const QString locked = dir.filePath("locked.dat");
    writeFile(locked, "0123456789");
    QFile::setPermissions(locked, QFile::ReadOwner);
    TVBFile file(locked, 5);
    EXPECT_TRUE(file.IsOpen());
    char buf[5];
    file.ReadRecord(2, buf);
    EXPECT_EQ(QByteArray(buf, 5), "56789");
}

TEST(VxkTables, ConcreteSections)
{
    TablesFolder t;
    int count = -1;
    TtipoSezioneCls s;
    ReadConcreteSection(0, t.folder, count, s);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(s.Kind, 0);
    struct Case {
        int index;
        int kind;
        const char *name;
    } cases[] = {
        {1, 1, "Rett 30-50"}, // 30.5 and 49.5: halves go to the even neighbour
        {2, 2, "T 30-40"},    // 10.25 + 10.25 + 10 and 40.5
        {3, 3, ""},
        {4, 0, ""}, // past the count
        {-1, 0, ""},
    };
    for (const Case &c : cases) {
        int n = count;
        ReadConcreteSection(c.index, t.folder, n, s);
        EXPECT_EQ(s.Kind, c.kind) << c.index;
        EXPECT_EQ(s.Name, c.name) << c.index;
        EXPECT_EQ(n, count);
    }

    // A table of two zero bytes lists nothing; a missing table or no data folder neither.
    QTemporaryDir other;
    writeFile(other.filePath("ascem.dat"), QByteArray(2, '\0'));
    count = 5;
    ReadConcreteSection(0, other.path(), count, s);
    EXPECT_EQ(count, 0);
    QFile::remove(other.filePath("ascem.dat"));
    count = 5;
    ReadConcreteSection(0, other.path(), count, s);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(QFile::exists(other.filePath("ascem.dat")));
    count = 5;
    ReadConcreteSection(0, QString(), count, s);
    EXPECT_EQ(count, 0);
}

TEST(VxkTables, SteelProfiles)
{
    TablesFolder t;
    EXPECT_EQ(SteelProfileCount(t.folder), 7); // the partial eighth record is not a profile

    TdatiSezioneAcciaio p;
    ReadSteelProfile(t.folder, 1, p);
    ASSERT_EQ(p.Found, 1);
    EXPECT_EQ(p.ProfileType, 4);
    EXPECT_EQ(p.Name, "HEA 100");
    // Halves to the even neighbour at 3 and 4 decimals, both ways.
    EXPECT_DOUBLE_EQ(p.P1, 0.062);
    EXPECT_DOUBLE_EQ(p.P2, 1.0312);
    EXPECT_DOUBLE_EQ(p.P3, 1.0938);
    EXPECT_DOUBLE_EQ(p.P5, 2.5);
    EXPECT_DOUBLE_EQ(p.P6, 3.25);
    EXPECT_DOUBLE_EQ(p.P9, 4.75);
    EXPECT_DOUBLE_EQ(p.Thickness, 8);
    EXPECT_DOUBLE_EQ(p.DimA, 96);
    EXPECT_DOUBLE_EQ(p.DimB, 100);
    EXPECT_DOUBLE_EQ(p.Material2, 2100000);
    EXPECT_DOUBLE_EQ(p.Material10, 0.25);
    EXPECT_DOUBLE_EQ(p.Material30, 7850);
    EXPECT_EQ(p.MaterialClass, 1);
    EXPECT_DOUBLE_EQ(p.Strength, 2350);
    EXPECT_DOUBLE_EQ(p.Extra10, 0.0312);
    EXPECT_DOUBLE_EQ(p.Extra26, 7.25);

    // Type 7: the extra pair before the name is not a dimension; thickness 40 takes the lower value.
    ReadSteelProfile(t.folder, 2, p);
    ASSERT_EQ(p.Found, 1);
    EXPECT_EQ(p.Name, "L 120x80x40");
    EXPECT_DOUBLE_EQ(p.DimA, 80);
    EXPECT_DOUBLE_EQ(p.DimB, 120);
    EXPECT_DOUBLE_EQ(p.Thickness, 40);
    EXPECT_DOUBLE_EQ(p.Strength, 2100);
    EXPECT_DOUBLE_EQ(p.P1, 0.062);
    EXPECT_DOUBLE_EQ(p.Extra10, 1.5);

    // Type 13: moments turned by the angle of the extras, no extras copied; class 8.6 reads 9.
    ReadSteelProfile(t.folder, 4, p);
    ASSERT_EQ(p.Found, 1);
    EXPECT_EQ(QString::asprintf("%.4f %.4f", p.P6, p.P9), t.expected13);
    EXPECT_DOUBLE_EQ(p.Extra10, 0);
    EXPECT_DOUBLE_EQ(p.Extra26, 0);
    EXPECT_EQ(p.MaterialClass, 9);
    EXPECT_DOUBLE_EQ(p.Strength, 4300);
    EXPECT_DOUBLE_EQ(p.Thickness, 0);

    // Type 8 after a profile without material: only that one is missing.
    ReadSteelProfile(t.folder, 7, p);
    ASSERT_EQ(p.Found, 1);
    EXPECT_EQ(p.Name, "TUBO 60");
    EXPECT_DOUBLE_EQ(p.DimA, 60);
    EXPECT_DOUBLE_EQ(p.DimB, 60);
    EXPECT_DOUBLE_EQ(p.Thickness, 45);
    EXPECT_DOUBLE_EQ(p.Strength, 4100);

    // Empty slot, type without layout, material 0, the partial record, out of range.
    for (int n : {3, 5, 6, 8, 0, -2, 100}) {
        p.Found = 7;
        ReadSteelProfile(t.folder, n, p);
        EXPECT_EQ(p.Found, 0) << n;
        EXPECT_EQ(p.ProfileType, 0) << n;
        EXPECT_TRUE(p.Name.isEmpty()) << n;
    }
    ReadSteelProfile(QString(), 1, p);
    EXPECT_EQ(p.Found, 0);
    EXPECT_EQ(SteelProfileCount(QString()), 0);
}

TEST(VxkTables, StrengthByClassAndThickness)
{
    const struct {
        int cls;
        double below, from40;
    } rows[] = {{1, 2350, 2100}, {2, 2750, 2500}, {3, 3550, 3150}, {4, 2400, 2200}, {5, 2700, 2500},
                {6, 3200, 3000}, {7, 3550, 3350}, {8, 3900, 3700}, {9, 4300, 4100}, {0, 0, 0}, {10, 0, 0}};
    for (const auto &r : rows) {
        EXPECT_EQ(SteelStrength(r.cls, 39.99), r.below) << r.cls;
        EXPECT_EQ(SteelStrength(r.cls, 40), r.from40) << r.cls;
    }
}
