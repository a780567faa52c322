// What the sections hand to the slope, retaining-wall and bulkhead siblings, through the exports
// the section windows call, with a sibling "installed" in a temporary folder. The bytes are
// checked field by field against hand-written tables by tests/sibling_files/check_files.py,
// which runs these tests with TVX_SIBLING_FILES_OUT naming the folder to write into.
#include "sections/core/SiblingExports.h"

#include "foundation/core/ETerravox.h"
#include "foundation/core/SiblingPrograms.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sections;

namespace {

// A sibling install root with the three siblings configured; exports write beside `projects`.
class SiblingSetup
{
public:
    // Points the install and settings variables at the temporary folder, so the exports find this
    // setup and not one on the machine. An optional output folder replaces `projects` alone; the
    // installs stay temporary.
    explicit SiblingSetup(bool launcherRuns = true)
        : m_env(foundation::kInstallFolderVariable, m_dir.path().toLocal8Bit()),
          m_config("TERRAVOX_CONFIG_DIR", (m_dir.path() + QStringLiteral("/settings")).toLocal8Bit())
    {
        const QByteArray out = qgetenv("TVX_SIBLING_FILES_OUT");
        m_projects = out.isEmpty() ? m_dir.path() + QStringLiteral("/projects") : QString::fromLocal8Bit(out);
        QDir().mkpath(m_projects);
        QStringList lines;
        for (const char *code : {"SLQ", "OVK", "PVK"}) {
            // The trailing slash is needed: file names are appended to this string directly, both
            // here and in the line written for the ini.
            const QString folder = m_dir.path() + QStringLiteral("/install_") + QString::fromLatin1(code) + u'/';
            lines << QString::fromLatin1(code) + QStringLiteral("_DIRINST_1=") + folder;
            // A launcher that starts and does nothing, or one that cannot run here.
            testsupport::writeBytes(folder + QStringLiteral("config.vxk"), "1,A,B,old,E");
            // The configuration file has to be written before this, since nothing else here
            // creates the folder the link goes into. The two-byte file in the other branch exists,
            // so the sibling counts as installed, but it cannot be started.
            if (launcherRuns)
                QFile::link(QStringLiteral("/bin/true"), folder + QStringLiteral("Dorvane.EXE"));
            else
                testsupport::writeBytes(folder + QStringLiteral("Dorvane.EXE"), "MZ");
        }
        // One line per sibling, such as SLQ_DIRINST_1= followed by its folder. Without this file
        // the exports report NotInstalled, as the first test below shows.
        testsupport::writeBytes(m_dir.path() + QStringLiteral("/NRPinstallazione.ini"), lines.join(QStringLiteral("\r\n")).toLatin1());
    }
    QString project(const QString &name) const { return m_projects + u'/' + name; }
    // The name order is case sensitive, so capitals come first and adeguaSLQ.dat follows
    // VERSWIN.dat in the expected lists. A folder that does not exist gives an empty list.
    QStringList files(const QString &folder) const
    {
        return QDir(m_projects + u'/' + folder).entryList(QDir::Files, QDir::Name);
    }

private:
    // Has to stay the first member: the two variables below are built from its path, and members
    // are destroyed in reverse order, so the folder is removed last.
    QTemporaryDir m_dir;
    testsupport::ScopedEnv m_env;
    testsupport::ScopedEnv m_config;
    QString m_projects;
};

// One section with a wall on each side. Two-element arrays hold left, then right; a ground array
// may be longer than its count, and the count says how many points are in use.
TSectionWallData twoWalls()
{
    TSectionWallData w;
    // Left: a type 2 wall with three ground points and a load; right: a type 1 wall.
    w.LeftExists = true;
    w.LeftWallType = 2;
    w.LeftGroundCount = 3;
    w.LeftGround[0] = {0.0, 0.0, 0.0};
    w.LeftGround[1] = {1.0, 0.5, 0.0};
    w.LeftGround[2] = {4.0, 1.5, 0.0};
    w.DistributedLoad = {2500.0, 1.0};
    w.WallHeight = {2.5, 3.0};
    w.SoilHeight = {2.0, 2.125};
    w.RightExists = true;
    w.RightWallType = 1;
    w.RightGroundCount = 2;
    w.RightGround[0] = {0.0, 0.0, 0.0};
    w.RightGround[1] = {2.0, 2.0, 0.0};
    // From here to the footing widths the left value is 0 because these sizes are given for the
    // type 1 wall alone.
    w.HeadThickness = {0.0, 0.3};
    w.FootThickness = {0.0, 0.375};
    w.FootingHeight = {0.0, 0.5};
    w.DownhillFootingWidth = {0.0, 0.125};
    w.UphillFootingWidth = {0.0, 1.2};
    // Layers: left 1, left 2, right 1, right 2.
    w.LayerThickness = {1.5, 3.0, 2.0, 4.0};
    w.LayerUnitWeight = {1800.0, 1000.0, 1900.0, 950.0};
    w.LayerFrictionAngle = {30.0, 33.0, 33.3, 35.0};
    w.LayerCohesion = {0.5, 0.0, 1.0, 0.25};
    w.LayerFrictionAngle2 = {27.0, 30.0, 24.0, 31.5};
    w.LayerCohesion2 = {0.125, 0.0, 0.0, 0.5};
    return w;
}

} // namespace

TEST(SiblingExports, NothingIsWrittenWhenTheSiblingIsNotInstalled)
{
    QTemporaryDir dir;
    // The variable names a folder without an installation file, so none of the three siblings can
    // be found.
    testsupport::ScopedEnv env(foundation::kInstallFolderVariable, dir.path().toLocal8Bit());
    const QString project = dir.path() + QStringLiteral("/PRJ.SEZ");
    EXPECT_EQ(ExportSlopeProfile(project, QStringLiteral("S1"), QStringLiteral("A"), QString(), {0, 1}, {10, 11}),
              TSiblingExportStatus::NotInstalled);
    EXPECT_EQ(ExportWalls(project, {{QStringLiteral("S1"), 0.0, twoWalls()}}).Status, TSiblingExportStatus::NotInstalled);
    EXPECT_EQ(ExportBulkhead(project, twoWalls(), true), TSiblingExportStatus::NotInstalled);
    // Looking at the whole folder also catches an empty working folder created before the check
    // for the sibling.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST(SiblingExports, FilesGoToTheConfiguredFolderAndAFailedStartIsReported)
{
    SiblingSetup setup(false);
    const QString project = setup.project(QStringLiteral("Strada.SEZ"));
    try {
        ExportSlopeProfile(project, QStringLiteral("S1"), QStringLiteral("A"), QString(), {0, 1}, {10, 11});
        // Reached only if the export returns normally; the exception is the expected way out.
        FAIL() << "a launcher that cannot run must be reported";
    } catch (const foundation::ETerravox &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Dorvane.EXE"))) << e.message().toStdString();
    }
    // Field 4 of the configuration names the working folder the files went to.
    EXPECT_EQ(foundation::ReadSiblingConfig(foundation::SiblingInstallFolder(QStringLiteral("SLQ"))).value(3),
              setup.project(QStringLiteral("Strada_SLQ/")));
    // All six files are there although the start failed, so writing comes before launching and a
    // failed launch does not undo it.
    EXPECT_EQ(setup.files(QStringLiteral("Strada_SLQ")),
              (QStringList{"CERCHPUN.dat", "DATIGEN.dat", "MAGLIA.dat", "PROFPEND.dat", "VERSWIN.dat", "adeguaSLQ.dat"}));
}

// The scenarios whose every byte the table checker reads.
TEST(SiblingExportFiles, SlopeProfile)
{
    // Here the launcher can run, so the export gets to Written. Taking the first offset, -12.5, as
    // zero turns the offsets into 0, 20 and 50.
    SiblingSetup setup;
    // Offsets from -12.5 reach the sibling from 0; levels above 0.01 stay as they are. The title
    // is cut to 14 characters.
    EXPECT_EQ(ExportSlopeProfile(setup.project(QStringLiteral("selvax.SEZ")), QStringLiteral("S12"),
                                 QStringLiteral("ASSE_PRINCIPALE"), QStringLiteral("Sezione in curva"),
                                 {-12.5, 7.5, 37.5}, {100.0, 110.0, 105.0}),
              TSiblingExportStatus::Written);
    EXPECT_EQ(setup.files(QStringLiteral("selvax_SLQ")).size(), 6);
}

TEST(SiblingExportFiles, SlopeProfileOfOnePointWritesTheGeneralDataOnly)
{
    SiblingSetup setup;
    const QString project = setup.project(QStringLiteral("onepoint.SEZ"));
    ExportSlopeProfile(project, QStringLiteral("S1"), QStringLiteral("A"), QString(), {0, 5, 9}, {1, 2, 3});
    ExportSlopeProfile(project, QStringLiteral("S1"), QStringLiteral("A"), QString(), {3.0}, {101.0});
    // A second export replaces what it writes and leaves the rest: PROFPEND keeps three points.
    EXPECT_EQ(testsupport::readBytes(setup.project(QStringLiteral("onepoint_SLQ/PROFPEND.dat"))).size(), 30);
    // The writer is used directly on an empty folder, because after two exports to one folder
    // nobody could tell which files the one-point call had made. CERCHPUN, MAGLIA and PROFPEND are
    // the three of the usual six that stay out.
    QTemporaryDir fresh;
    foundation::TSelvax selvax;
    selvax.SetWorkFolder(fresh.path());
    selvax.WriteGeneralData(QString(), QString(), 0.0, 0.0);
    selvax.WriteProfileFiles({1.0f}, {2.0f});
    EXPECT_EQ(QDir(fresh.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"DATIGEN.dat", "VERSWIN.dat", "adeguaSLQ.dat"}));
    EXPECT_EQ(testsupport::readBytes(fresh.path() + QStringLiteral("/DATIGEN.dat")).size(), 588);
}

TEST(SiblingExportFiles, Walls)
{
    SiblingSetup setup;
    // A section with a wall on the left alone: the right halves stay 0, and RightExists is not
    // set. Its single ground point has a negative offset, unlike those of the other walls.
    TSectionWallData third;
    third.LeftExists = true;
    third.LeftWallType = 3;
    third.LeftGroundCount = 1;
    third.LeftGround[0] = {-1.0, 0.25, 0.0};
    third.WallHeight = {2.0, 0.0};
    third.SoilHeight = {1.5, 0.0};
    third.LayerThickness = {1.0, 2.0, 0.0, 0.0};
    third.LayerUnitWeight = {2000.0, 1700.0, 0.0, 0.0};
    third.LayerFrictionAngle = {36.0, 30.0, 0.0, 0.0};
    const TWallExportResult result = ExportWalls(setup.project(QStringLiteral("orvela.ASS")),
                                                 {{QStringLiteral("S1"), 12.5, twoWalls()}, {QStringLiteral("Sezione7"), 140.0, third}});
    EXPECT_EQ(result.Status, TSiblingExportStatus::Written);
    // Walls are counted, not sections: two from the first section and one from the second.
    EXPECT_EQ(result.WallCount, 3);
    EXPECT_EQ(result.WorkFolder, setup.project(QStringLiteral("orvela_OVK/")));
    EXPECT_TRUE(WallExportQuestion(result).startsWith(QStringLiteral("Sono stati generati i dati di n° 3 muri\r\nDirectory dati : ")));
}

TEST(SiblingExports, AWallOfMoreThanTenGroundPointsIsRefusedBeforeAnyWallIsWritten)
{
    SiblingSetup setup;
    TSectionWallData many = twoWalls();
    // One more than the ten points a wall may have. It sits on the right side of the second
    // section, so three acceptable walls come before it.
    many.RightGroundCount = 11;
    const QString project = setup.project(QStringLiteral("refused.ASS"));
    EXPECT_THROW(ExportWalls(project, {{QStringLiteral("S1"), 0.0, twoWalls()}, {QStringLiteral("S2"), 0.0, many}}),
                 foundation::ETerravox);
    // The first section was fine by itself, yet nothing of it is on disk: all walls have to be
    // checked before the first is written.
    EXPECT_FALSE(QFileInfo::exists(setup.project(QStringLiteral("refused_OVK/DATIGEN.dat"))));
    EXPECT_FALSE(QFileInfo::exists(setup.project(QStringLiteral("refused_OVK/COMBIN1.DAT"))));
}

TEST(SiblingExports, TheWallWriterRefusesWhatItsRecordsCannotHold)
{
    QTemporaryDir dir;
    std::array<float, foundation::kOrvelaGroundPoints> x{}, y{};
    {
        // The inner block destroys the writer before the files are checked, so the checks also
        // cover what its destructor does.
        foundation::TOrvela orvela;
        orvela.SetWorkFolder(dir.path());
        orvela.OpenDaterr();
        orvela.OpenGeoFiles();
        // Each limit is tried from both sides: 10 is the last accepted value here and 21 the last
        // for the other file, with 11 and 22 refused. A refusal leaves the writer usable, as the
        // calls that follow show.
        orvela.WriteDaterrRecord(10, 1.0, 1.0, 30.0, x, y);
        EXPECT_THROW(orvela.WriteDaterrRecord(11, 1.0, 1.0, 30.0, x, y), foundation::ETerravox);
        orvela.WriteGeogravvRecord(21, 2.0f);
        EXPECT_THROW(orvela.WriteGeogravvRecord(22, 2.0f), foundation::ETerravox);
        // A record writer needs its file open.
        EXPECT_THROW(orvela.AddWall(QStringLiteral("t"), QStringLiteral("s"), 1), foundation::ETerravox);
        orvela.CloseDaterr();
        // Never closed: the files of those names are not made.
    }
    // DATERR was closed and so exists, with its one accepted record. GEOGRAVV was opened and took
    // a record too, but a file appears under its name only once it is closed.
    EXPECT_EQ(testsupport::readBytes(dir.path() + QStringLiteral("/DATERR.DAT")).size(), 126);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/GEOGRAVV.DAT")));
}

TEST(SiblingExportFiles, BulkheadOnA45DegreeSlope)
{
    SiblingSetup setup;
    // The right side: ground from (0, 0) to (2, 2).
    EXPECT_EQ(ExportBulkhead(setup.project(QStringLiteral("parvix45.ASS")), twoWalls(), false), TSiblingExportStatus::Written);
}

TEST(SiblingExportFiles, BulkheadOfOneGroundPoint)
{
    SiblingSetup setup;
    TSectionWallData w = twoWalls();
    // Only the count is lowered; the second and third points stay in the array. The export has to
    // go by the count, and with one point there is no segment to take a slope from.
    w.LeftGroundCount = 1;
    EXPECT_EQ(ExportBulkhead(setup.project(QStringLiteral("parvix1.ASS")), w, true), TSiblingExportStatus::Written);
}

TEST(SiblingExports, ABulkheadSideWithoutAWallIsReportedAndKeepsNoStaleFilesInUse)
{
    SiblingSetup setup;
    const QString project = setup.project(QStringLiteral("nowall.ASS"));
    TSectionWallData w = twoWalls();
    // An assertion, because the rest makes sense only if an earlier export has already filled the
    // folder.
    ASSERT_EQ(ExportBulkhead(project, w, true), TSiblingExportStatus::Written);
    // Clearing the flag is enough: the right wall's sizes and ground are still filled in, but the
    // side counts as having no wall. NoWall is kept apart from NotInstalled, since here the
    // sibling was found and its general files were written.
    w.RightExists = false;
    EXPECT_EQ(ExportBulkhead(project, w, false), TSiblingExportStatus::NoWall);
    // The general files are written again; the caller offers no launch on the earlier side's files.
    EXPECT_EQ(setup.files(QStringLiteral("nowall_PVK")),
              (QStringList{"VERSWIN.dat", "mask11.dat", "mask14.dat", "mask4.dat", "mask5.dat", "mask7.dat", "mask8.dat"}));
}
