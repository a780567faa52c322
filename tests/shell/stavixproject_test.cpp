// One structural project on the survey: its joints, reference system, stored data, drawing and
// the files written into its folder. The slope files of the terrain scenarios are read again by
// tests/sibling_files/check_slopes.py (TVX_SIBLING_FILES_OUT).
#include "shell/StavixProject.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "terrain/core/dtm_eng.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>

using namespace shell;
using foundation::TRpoint;

namespace {

// The four bytes of a float, lowest first whatever the host's byte order: 1.0f gives 00 00 80 3F.
QByteArray le32f(float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    char b[4];
    qToLittleEndian(bits, b);
    return QByteArray(b, 4);
}

// A structure folder: joints (x, y, number) in "JOINT.dat" records of 30 bytes, and the count
// "file3d.dat" declares.
void writeStructure(const QString &folder, const std::vector<std::array<double, 3>> &joints, float declared)
{
    QByteArray bytes;
    for (const auto &j : joints) {
        // One record: x in bytes 0 to 3, y in 4 to 7, filler in 8 to 27, the number in 28 and 29.
        // The filler is not zero, so a reader at a wrong offset gets an absurd value such as 32639
        // instead of a plausible 0.
        QByteArray r = le32f(static_cast<float>(j[0])) + le32f(static_cast<float>(j[1])) + QByteArray(20, '\x7f');
        char n[2];
        qToLittleEndian(static_cast<std::int16_t>(j[2]), n);
        bytes += r + QByteArray(n, 2);
    }
    testsupport::writeBytes(folder + QStringLiteral("/JOINT.dat"), bytes);
    // The count is a float in the first four bytes; the text after it stands for content the joint
    // reader has to ignore.
    testsupport::writeBytes(folder + QStringLiteral("/file3d.dat"), le32f(declared) + QByteArray("rest of the file"));
}

// The corners of a 10 by 8 rectangle, counterclockwise. Number 3 is left out on purpose, so a
// joint's number and its place in the file differ: the third record bears number 4.
const std::vector<std::array<double, 3>> kFourJoints{{0, 0, 1}, {10, 0, 2}, {10, 8, 4}, {0, 8, 5}};

} // namespace

TEST(StavixJoints, NumbersWithGapsAndShortOrMissingFiles)
{
    QTemporaryDir dir;
    writeStructure(dir.path(), kFourJoints, 4.0f);
    const TStavixJoints j = ReadStavixJoints(dir.path());
    EXPECT_TRUE(j.found);
    EXPECT_TRUE(j.problem.isEmpty());
    // The highest number, not the count of records: four records give 5. The entry for number n is
    // at[n - 1], and a number nobody bears keeps an entry with number 0.
    ASSERT_EQ(j.highest(), 5);
    EXPECT_EQ(j.at[2].number, 0); // joint 3 is borne by none
    EXPECT_EQ(j.at[3].number, 4);
    // Compared exactly, since 10 and 8 pass through a float without loss.
    EXPECT_EQ(j.at[3].local.x, 10.0);
    EXPECT_EQ(j.at[3].local.y, 8.0);
    // A count beyond the records, negative or not finite: the whole records are read, and said.
    const float counts[] = {7.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    // The files are written anew on each pass, so only the declared count changes.
    for (float declared : counts) {
        writeStructure(dir.path(), kFourJoints, declared);
        const TStavixJoints s = ReadStavixJoints(dir.path());
        EXPECT_EQ(s.highest(), 5) << declared;
        EXPECT_FALSE(s.problem.isEmpty()) << declared;
    }
    // A count of 2.5 rounds to the even 2.
    writeStructure(dir.path(), kFourJoints, 2.5f);
    // Two records hold numbers 1 and 2. Rounding the half upwards would read a third, whose number
    // 4 would then be the highest.
    EXPECT_EQ(ReadStavixJoints(dir.path()).highest(), 2);
    // Found whatever the case of the names; missing: the folder and the message.
    QFile::rename(dir.filePath(QStringLiteral("JOINT.dat")), dir.filePath(QStringLiteral("joint.DAT")));
    EXPECT_TRUE(ReadStavixJoints(dir.path()).found);
    // Without the count file the folder is no project, even though the joint file is still there.
    QFile::remove(dir.filePath(QStringLiteral("file3d.dat")));
    const TStavixJoints none = ReadStavixJoints(dir.path());
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.problem, dir.path() + QStringLiteral("  Il progetto non esiste!"));
}

TEST(StavixFrame, AnXAxisPointTooCloseKeepsTheIdentityRotation)
{
    // The axis point is set against the origin (100, 200). The second case decides the matter:
    // 0.07 due north keeps the identity, while 0.2 due north turns by 90 degrees. The last is (-3,
    // 4) from the origin, length 5, hence -0.6 and 0.8.
    struct Case {
        double ex, ny;
        double cos, sin;
    } cases[] = {{100.1, 200.0, 1.0, 0.0}, {100.0, 200.07, 1.0, 0.0}, {100.0, 200.2, 0.0, 1.0}, {97.0, 204.0, -0.6, 0.8}};
    for (const Case &c : cases) {
        const TStavixFrame f{100, 200, 50, c.ex, c.ny};
        // The first column of the matrix is the local X axis in survey coordinates: its cosine,
        // then its sine.
        EXPECT_NEAR(f.Matrix().r11, c.cos, 1e-12) << c.ex << " " << c.ny;
        EXPECT_NEAR(f.Matrix().r21, c.sin, 1e-12) << c.ex << " " << c.ny;
    }
    TStavixJoints j;
    j.at.push_back({1, {3, 4, 0}, {}, {}});
    PlaceJoints(j, {100, 200, 50, 97, 204});
    // With cosine -0.6 and sine 0.8, the local point (3, 4) falls at 100 - 1.8 - 3.2 = 95 east and
    // 200 + 2.4 - 2.4 = 200 north.
    EXPECT_NEAR(j.at[0].world.x, 100 - 0.6 * 3 - 0.8 * 4, 1e-9);
    EXPECT_NEAR(j.at[0].world.y, 200 + 0.8 * 3 - 0.6 * 4, 1e-9);
}

TEST(StavixProjectData, SectionKeysAndValues)
{
    QTemporaryDir dir;
    const QString vxk = dir.filePath(QStringLiteral("P.TOP_VXK"));
    // The section's name ends with the project's number, 7 here. VERTICE2 and most of the frame
    // are missing, to show what absent keys read as.
    testsupport::writeBytes(vxk, "[DATIVXK_NRP@@@7]\r\nNUM@=3\r\nEo@=10.5\r\nVERTICE1=1\r\nVERTICE3=4\r\n");
    {
        foundation::TBigIniFile ini(vxk);
        const TStavixProjectData d = ReadStavixData(ini, 7);
        EXPECT_EQ(d.frame.EO, 10.5);
        EXPECT_EQ(d.frame.Nx, 0.0);
        // A missing vertex is read as an empty string, so those after it keep their positions.
        EXPECT_EQ(d.vertices, QStringList({"1", "", "4"}));
        TStavixProjectData w = d;
        w.buildingElevation = 101.23456;
        // Writing drops the empty vertex and closes the gap: "4" moves from VERTICE3 to VERTICE2,
        // the count falls to 2, and the old VERTICE3 has to disappear. Reals get four decimals, so
        // 101.23456 becomes 101.2346.
        WriteStavixData(ini, 7, w);
        // Puts the changes on disk, as the checks below read the file's bytes and not this object.
        ini.UpdateFile();
    }
    const QString text = QString::fromLatin1(testsupport::readBytes(vxk));
    for (const char *line : {"NUM@=2", "Eo@=10.5000", "QUOTAED@=101.2346", "VERTICE1=1", "VERTICE2=4"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("VERTICE3")));
}

TEST(StavixProject, TheDrawingMatchesItsCallLog)
{
    QTemporaryDir dir;
    writeStructure(dir.path(), kFourJoints, 4.0f);
    TStavixJoints j = ReadStavixJoints(dir.path());
    TStavixProjectData d;
    // With this turn the local point (10, 8) stands at 992 east, 2010 north.
    d.frame = {1000, 2000, 100, 1000, 2010}; // X axis to the north
    // "9" is no joint's number, so the outline has a vertex without a position.
    d.vertices = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("9")};
    PlaceJoints(j, d.frame);
    testsupport::writeBytes(dir.filePath(QStringLiteral("P.TOP")), "[PLANIMETRIE]\r\nSCALA@=500\r\nDIMTESTO@=0.3\r\n");
    const TStavixDrawingScale scale = ReadStavixDrawingScale(dir.filePath(QStringLiteral("P.TOP")));
    // 500 / 100 gives the unit 5, and the text height is 0.3 times that, 1.5.
    EXPECT_EQ(scale.unit, 5.0);
    EXPECT_NEAR(scale.textHeight, 1.5, 1e-12);
    testsupport::TRecordingKelvast cad;
    // Set before drawing, because the calls are compared with the log as text.
    cad.RealDecimals = 3;
    const std::int32_t head = DrawStavixProject(cad, j, d, 0, QStringLiteral("Scuola"), scale, 17, false);
    EXPECT_GT(head, 0);
    // Empty parts are skipped, so the newline at the end of the log does not count as one more
    // call.
    const QStringList golden = QString::fromUtf8(testsupport::readBytes(testsupport::dataPath(QStringLiteral("shell/stavix_draw.log"))))
                                   .split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(cad.Calls, golden) << cad.Calls.join(u'\n').toStdString();
    // Erasing only deletes.
    cad.Calls.clear();
    // Takes the handle the drawing returned and gives back -1, as nothing new is drawn.
    EXPECT_EQ(DrawStavixProject(cad, j, d, 0, QString(), scale, head, true), -1);
    EXPECT_EQ(cad.Calls.size(), 1);
}

namespace {

// A model on the plane z = 100 + 0.02 E + 0.01 N, stored and read back by the terrain core.
void planeModel(terrain::TDtm_Eng &model, const QString &name, double e0, double n0)
{
    // The name is also where the model is stored: loading later under the same name finds it.
    model.Name = name;
    int row = 0;
    // 81 points, 5 apart, over a square of side 40.
    for (int i = 0; i <= 8; ++i)
        for (int k = 0; k <= 8; ++k) {
            const double e = e0 + 5.0 * i, n = n0 + 5.0 * k;
            ASSERT_TRUE(model.AddSourcePoint(++row, {e, n, 100 + 0.02 * e + 0.01 * n}));
        }
    // The boundary runs one unit outside the grid, so each source point lies within it.
    for (const TRpoint &p : {TRpoint{e0 - 1, n0 - 1, 0}, TRpoint{e0 + 41, n0 - 1, 0}, TRpoint{e0 + 41, n0 + 41, 0}, TRpoint{e0 - 1, n0 + 41, 0}})
        model.AddBoundaryPoint(p);
    model.CloseBoundary();
    model.TriangulateOwn();
    ASSERT_TRUE(model.SaveModel());
}

// The terrain scenario: the outline through the four joints one way or the other.
void terrainScenario(const QString &name, const QStringList &outline)
{
    // When the variable is set, the files go to that folder and outlast the test for the separate
    // reader; otherwise they vanish with the temporary folder.
    const QByteArray out = qgetenv("TVX_SIBLING_FILES_OUT");
    QTemporaryDir dir;
    const QString folder = (out.isEmpty() ? dir.path() : QString::fromLocal8Bit(out)) + u'/' + name;
    QDir().mkpath(folder);
    writeStructure(folder, kFourJoints, 4.0f);
    TStavixJoints joints = ReadStavixJoints(folder);
    TStavixProjectData d;
    // The local X axis is turned by 30 degrees, its second point 10 away from the origin.
    const double a = 30.0 * std::numbers::pi / 180.0;
    d.frame = {1012, 2015, 100, 1012 + 10 * std::cos(a), 2015 + 10 * std::sin(a)};
    d.buildingElevation = 98.5;
    d.vertices = outline;
    PlaceJoints(joints, d.frame);
    {
        // In a block of its own, so this model is gone before the next one is loaded and the
        // terrain can come only from the file.
        terrain::TDtm_Eng stored;
        planeModel(stored, dir.filePath(QStringLiteral("P.TOP_VXK")), 1000, 2000);
    }
    terrain::TDtm_Eng model;
    model.Name = dir.filePath(QStringLiteral("P.TOP_VXK"));
    ASSERT_TRUE(model.LoadModel(0));
    const QStringList unknown = ExportStavixTerrain(folder, d, joints, model);
    // The export returns the vertices that name no joint. For an outline without "9" the filter
    // leaves an empty list.
    EXPECT_EQ(unknown, outline.filter(QStringLiteral("9")));
    // What the independent reader checks the files against.
    testsupport::writeBytes(folder + QStringLiteral("/scenario.txt"),
                            QStringLiteral("frame 1012 2015 100 30\nbuilding 98.5\nplane 100 0.02 0.01\noutline %1\n")
                                .arg(outline.join(u' '))
                                .toLatin1());
}

} // namespace

TEST(StavixSlopeFiles, OutlineCounterClockwise)
{
    terrainScenario(QStringLiteral("stavix_ccw"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("5")});
}

TEST(StavixSlopeFiles, OutlineClockwiseWithAVertexNamingNoJoint)
{
    // The same corners the other way round. "9" stands between two real ones, so the edge has to
    // run from joint 5 straight to joint 4.
    terrainScenario(QStringLiteral("stavix_cw"),
                    {QStringLiteral("5"), QStringLiteral("9"), QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("1")});
}

TEST(StavixProject, TheSlopesAreThoseOfThePlaneInTheLocalAxes)
{
    QTemporaryDir dir;
    // An outline without vertices must go through as well, with no unknown names returned.
    terrainScenario(QString(), {});
    // Checked here too, on the records the export keeps.
    writeStructure(dir.path(), kFourJoints, 4.0f);
    TStavixJoints joints = ReadStavixJoints(dir.path());
    TStavixProjectData d;
    const double a = 30.0 * std::numbers::pi / 180.0;
    d.frame = {1012, 2015, 100, 1012 + 10 * std::cos(a), 2015 + 10 * std::sin(a)};
    d.vertices = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("5")};
    PlaceJoints(joints, d.frame);
    terrain::TDtm_Eng model;
    planeModel(model, dir.filePath(QStringLiteral("Q.TOP_VXK")), 1000, 2000);
    ExportStavixTerrain(dir.path(), d, joints, model);
    // The plane rises 2 percent to the east and 1 to the north. Along the local X axis that is 2 x
    // 0.866 + 0.5 = 2.232, rounded to 2.23; along Y it is 0.866 - 1 = -0.134, rounded to -0.13.
    const float sx = static_cast<float>(std::nearbyint((2 * std::cos(a) + std::sin(a)) * 100) / 100);
    const float sy = static_cast<float>(std::nearbyint((std::cos(a) - 2 * std::sin(a)) * 100) / 100);
    for (int k : {1, 2, 4, 5}) {
        // Exact equality holds because both sides are rounded to two decimals before becoming
        // floats.
        EXPECT_EQ(joints.at[k - 1].record.SlopeX, sx) << k;
        EXPECT_EQ(joints.at[k - 1].record.SlopeY, sy) << k;
    }
    // Five records, one for each number up to the highest, the unused 3 included; the other file
    // has four, as many as the outline has vertices.
    EXPECT_EQ(testsupport::readBytes(dir.filePath(QStringLiteral("GEOTECFIL.dat"))).size(), 5 * 50);
    EXPECT_EQ(testsupport::readBytes(dir.filePath(QStringLiteral("GEOTECPL.dat"))).size(), 4 * 14);
    // A model without triangles writes nothing.
    QTemporaryDir other;
    // Exported to a second folder, since the first already holds files and could not show that
    // nothing was written.
    terrain::TDtm_Eng empty;
    EXPECT_THROW(ExportStavixTerrain(other.path(), d, joints, empty), foundation::ETerravox);
    EXPECT_TRUE(QDir(other.path()).isEmpty());
}

TEST(StavixProject, BoreholesReplaceTheOlderLayerFiles)
{
    QTemporaryDir dir;
    // Numbers on both sides of the limits: with three boreholes, 4, 57 and 100 are removed, while
    // 1 and 3 stay, and so does 101.
    for (int k : {1, 3, 4, 57, 100, 101})
        testsupport::writeBytes(dir.filePath(QStringLiteral("STRAT%1.dat").arg(k)), "old");
    TStavixProjectData d;
    d.frame = {1000, 2000, 100, 1010, 2000};
    d.buildingElevation = 98.0;
    ExportStavixBoreholes(dir.path(), d, {{1001, 2002, 97}, {1003, 2004, 96}, {1005, 2006, 95}});
    QStringList left = QDir(dir.path()).entryList({QStringLiteral("STRAT*")}, QDir::Files, QDir::Name);
    // Sorted as text, which puts 101 before 3. There is no STRAT2, so the export does not create
    // the numbered files.
    EXPECT_EQ(left, QStringList({"STRAT1.dat", "STRAT101.dat", "STRAT3.dat", "STRATGEN.dat"}));
    const QByteArray b = testsupport::readBytes(dir.filePath(QStringLiteral("STRATGEN.dat")));
    ASSERT_EQ(b.size(), 3 * 38);
    // The X axis points due east, so the local x is simply 1001 - 1000.
    EXPECT_EQ(b.mid(2, 4), le32f(1.0f));
    EXPECT_EQ(b.mid(10, 4), le32f(3.0f)); // 97 - 100, sign changed
    const QByteArray p = testsupport::readBytes(dir.filePath(QStringLiteral("PARAMGEOTEC.dat")));
    EXPECT_EQ(p.mid(2, 4), le32f(2.0f)); // 100 - 98
}
