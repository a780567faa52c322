// The sibling programs: install lookup, the configuration line, working folders and launching a
// fake sibling from a temporary install folder.
#include "foundation/core/SiblingPrograms.h"

#include "foundation/core/ETerravox.h"
#include "platform/core/textfile.h"
#include "support/core/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

// A temporary install root named by the environment, with the settings file's lines.
class InstallRoot
{
public:
    // Only the two variables are set here. No settings file exists until setLines writes one, so a
    // test that skips that call sees a root with nothing installed.
    InstallRoot() : m_env(kInstallFolderVariable, m_dir.path().toLocal8Bit()),
                    m_config("TERRAVOX_CONFIG_DIR", (m_dir.path() + QStringLiteral("/settings")).toLocal8Bit())
    {
    }
    QString path(const QString &relative = QString()) const { return m_dir.path() + u'/' + relative; }
    void setLines(const QStringList &lines) const
    {
        // Each call replaces the whole file, so a test can change the installed set halfway
        // through. The last line gets no line end.
        testsupport::writeBytes(path(QStringLiteral("NRPinstallazione.ini")), platform::encode1252(lines.join(QStringLiteral("\r\n"))));
    }
    // Makes the folder as well as naming it. The path returned ends in a slash, so callers append
    // a file name directly.
    QString folder(const QString &name) const
    {
        QDir(m_dir.path()).mkpath(name);
        return path(name) + u'/';
    }

private:
    // The order of these members matters: the folder must exist before the two variables take its
    // path, and being destroyed last it outlives them.
    QTemporaryDir m_dir;
    testsupport::ScopedEnv m_env;
    testsupport::ScopedEnv m_config;
};

QByteArray configBytes(const QString &folder)
{
    return testsupport::readBytes(folder + QStringLiteral("config.vxk"));
}

// A fake sibling: a script that writes its arguments and working folder into a file.
void writeFakeSibling(const QString &path, const QString &marker)
{
    // The first line of the marker holds the arguments and the second the working folder. A run
    // without arguments still writes an empty first line, which the launch tests compare against.
    testsupport::writeBytes(path, QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\npwd >> '%1'\n").arg(marker).toUtf8());
    // The file needs the execute bit to be started directly; the other permissions are kept.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

QString waitForFile(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    // The sibling runs as a process of its own, so its output is polled for, up to three seconds.
    while (!QFileInfo::exists(path) && timer.elapsed() < 3000)
        QThread::msleep(10);
    // The shell creates the marker when it opens it for the first echo, before pwd has added its
    // line. The short pause lets the script finish, otherwise half of the output could be read.
    QThread::msleep(50);
    return QString::fromUtf8(testsupport::readBytes(path));
}

} // namespace

TEST(SiblingInstall, TheHighestCountingEntryWins)
{
    InstallRoot root;
    // A two-character value does not count; keys are caseless; section headers match nothing.
    root.setLines({QStringLiteral("[NRP]"), QStringLiteral("SLQ_DIRINST_1=C:\\Prog\\Slope\\"), QStringLiteral("SLQ_DIRINST_3=ab"),
                   QStringLiteral("ovk_dirinst_2=/opt/orvela/"), QStringLiteral("OVK_DIRINST_25=/opt/orvela25/"),
                   QStringLiteral("LIB_DIRINST_1=/opt/lib/"), QStringLiteral("LIB_DIRINST_2=/opt/lib2/=x")});
    // Entry 3 is skipped for its two-character value, so the count falls back to 1 and the folder
    // comes from that entry, with its backslashes turned into slashes.
    EXPECT_EQ(SiblingInstallCount(QStringLiteral("SLQ")), 1);
    EXPECT_EQ(SiblingInstallFolder(QStringLiteral("SLQ")), QStringLiteral("C:/Prog/Slope/"));
    // The count is the highest entry number and not how many entries there are: OVK has two lines,
    // numbered 2 and 25, and gives 25.
    EXPECT_EQ(SiblingInstallCount(QStringLiteral("OVK")), 25);
    EXPECT_EQ(SiblingInstallFolder(QStringLiteral("OVK")), QStringLiteral("/opt/orvela25/"));
    // Only the first equals sign parts key from value, so the one inside the folder name is kept.
    EXPECT_EQ(SiblingLibraryFolder(), QStringLiteral("/opt/lib2/=x"));
    EXPECT_EQ(SiblingInstallCount(QStringLiteral("PVK")), 0);
    EXPECT_EQ(SiblingInstallFolder(QStringLiteral("PVK")), QString());
    // Past 20 entries the library launcher starts the sibling by its code.
    EXPECT_EQ(SiblingLaunchCommand(QStringLiteral("OVK")), QStringLiteral("/opt/lib2/=x/go.exe  OVK"));
    EXPECT_EQ(SiblingLaunchCommand(QStringLiteral("SLQ")), QStringLiteral("C:/Prog/Slope/Dorvane.EXE"));
}

TEST(SiblingInstall, TwentyEntriesStillUseTheSiblingsLauncher)
{
    InstallRoot root;
    root.setLines({QStringLiteral("PVK_DIRINST_20=/opt/parvix/"), QStringLiteral("LIB_DIRINST_1=/opt/lib/")});
    EXPECT_EQ(SiblingLaunchCommand(QStringLiteral("PVK")), QStringLiteral("/opt/parvix/Dorvane.EXE"));
    // One entry more crosses the limit: 20 still starts the launcher in the sibling's own folder,
    // 21 goes to go.exe in the library folder with the code as its argument. The rewritten file is
    // seen at once, without any reset.
    root.setLines({QStringLiteral("PVK_DIRINST_21=/opt/parvix/"), QStringLiteral("LIB_DIRINST_1=/opt/lib/")});
    EXPECT_EQ(SiblingLaunchCommand(QStringLiteral("PVK")), QStringLiteral("/opt/lib/go.exe  PVK"));
}

TEST(SiblingInstall, NoSettingsFileMeansNothingInstalled)
{
    InstallRoot root;
    EXPECT_EQ(SiblingInstallCount(QStringLiteral("SLQ")), 0);
    EXPECT_EQ(SiblingLibraryFolder(), QString());
    TSelvax selvax;
    EXPECT_FALSE(selvax.IsInstalled());
    EXPECT_FALSE(TLumbra().IsInstalled());
}

TEST(SiblingInstall, SettingsFolderFallsBackToTheUserThenTheSystemFolder)
{
    QTemporaryDir home;
    // With no folder named by this variable the lookup turns to the user's configuration folder,
    // which the next line moves into a temporary one.
    testsupport::ScopedEnv unset(kInstallFolderVariable, QByteArray());
    testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    const QString user = home.path() + QStringLiteral("/NRP/");
    // At this point the user's folder holds no settings file, so a machine with a system-wide one
    // could rightly answer with that folder. The check runs only where neither file exists and the
    // user's folder is the default.
    if (!QFileInfo::exists(QStringLiteral("/etc/xdg/NRP/NRPinstallazione.ini"))) {
        EXPECT_EQ(InstallRootFolder(), user);
    }
    // The file is found whatever the case of its name.
    testsupport::writeBytes(user + QStringLiteral("nrpinstallazione.INI"), "LBK_DIRINST_1=/opt/lumbra/");
    EXPECT_EQ(InstallRootFolder(), user);
    // The sibling's code is matched without regard to case, as the keys are.
    EXPECT_EQ(SiblingInstallCount(QStringLiteral("lbk")), 1);
}

TEST(SiblingConfig, RewritesFieldFourKeepingTheOthers)
{
    InstallRoot root;
    const QString folder = root.folder(QStringLiteral("orvela"));
    // Each row shows one rule of the rewriting: blanks round a field are trimmed, empty fields at
    // the end are dropped, a short line is padded up to field 4, and only the first line is kept.
    // So "A,B,C,old,,," loses its three empty fields, and an empty file becomes three empty fields
    // and W.
    struct {
        const char *before;
        const char *after;
    } const cases[] = {
        {"A, B ,C,old,E", "A,B,C,W,E"},
        {",B,C,old", ",B,C,W"},
        {"A,B,C", "A,B,C,W"},
        {"A,B,C,old,,,", "A,B,C,W"},
        // Empty middle fields keep their place, so field 4 reads back as the work folder.
        {"A,,C,old", "A,,C,W"},
        {",,,old,E", ",,,W,E"},
        {"", ",,,W"},
        {"A,B,C,old\r\nsecond line", "A,B,C,W"},
    };
    for (const auto &c : cases) {
        testsupport::writeBytes(folder + QStringLiteral("config.vxk"), c.before);
        WriteSiblingConfig(folder, QStringLiteral("W"));
        EXPECT_EQ(configBytes(folder), QByteArray(c.after)) << c.before;
        // Field 4 is index 3. Reading it back checks that the reader and the writer agree on the
        // position, also where earlier fields are empty.
        EXPECT_EQ(ReadSiblingConfig(folder).value(3), QStringLiteral("W")) << c.before;
    }
}

TEST(SiblingConfig, CarriesFieldsPastTwentyUnchanged)
{
    InstallRoot root;
    const QString folder = root.folder(QStringLiteral("parvix"));
    QStringList fields;
    for (int i = 1; i <= 23; ++i)
        fields << QStringLiteral("f%1").arg(i);
    testsupport::writeBytes(folder + QStringLiteral("config.vxk"), fields.join(u',').toLatin1());
    const QStringList read = ReadSiblingConfig(folder);
    // An assertion, since the next line indexes the last field and must not run on a shorter list.
    ASSERT_EQ(read.size(), 23);
    EXPECT_EQ(read[22], QStringLiteral("f23"));
    WriteSiblingConfig(folder, QStringLiteral("/w/P_PVK/"));
    fields[3] = QStringLiteral("/w/P_PVK/");
    EXPECT_EQ(configBytes(folder), fields.join(u',').toLatin1());
    // A short line still gives 20 fields.
    testsupport::writeBytes(folder + QStringLiteral("config.vxk"), "a");
    EXPECT_EQ(ReadSiblingConfig(folder).size(), 20);
}

TEST(SiblingConfig, IsWindows1252WithoutLineEnd)
{
    InstallRoot root;
    const QString folder = root.folder(QStringLiteral("selvax"));
    // In Windows-1252 é is the single byte E9 and ù the single byte F9. Written as UTF-8 each
    // would take two bytes and the comparison below would fail.
    testsupport::writeBytes(folder + QStringLiteral("config.vxk"), QByteArray("caf\xe9,x,y,z"));
    WriteSiblingConfig(folder, QStringLiteral("/lavori/perù_SLQ/"));
    EXPECT_EQ(configBytes(folder), QByteArray("caf\xe9,x,y,/lavori/per\xf9_SLQ/"));
    EXPECT_EQ(ReadSiblingConfig(folder).value(0), QStringLiteral("café"));
}

TEST(SiblingConfig, AMissingFileRaises)
{
    InstallRoot root;
    const QString folder = root.folder(QStringLiteral("empty"));
    EXPECT_THROW(ReadSiblingConfig(folder), EFOpenError);
    EXPECT_THROW(WriteSiblingConfig(folder, QStringLiteral("W")), EFOpenError);
    // The failed write must not leave a new configuration file behind.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("config.vxk")));
}

TEST(SiblingWorkFolder, IsTheProjectNameWithTheSiblingsSuffix)
{
    // Only the last extension is cut, so the dot in "Rilievo.2024" survives. A name without an
    // extension, as in the last check, is used whole.
    EXPECT_EQ(SiblingWorkFolder(QStringLiteral("/p/Rilievo.2024.TOP"), QStringLiteral("OVK")), QStringLiteral("/p/Rilievo.2024_OVK/"));
    EXPECT_EQ(SiblingWorkFolder(QStringLiteral("/lavori/Strada1.SEZ"), QStringLiteral("SLQ")), QStringLiteral("/lavori/Strada1_SLQ/"));
    EXPECT_EQ(TOrvela().WorkFolderFor(QStringLiteral("/p/Strada")), QStringLiteral("/p/Strada_OVK/"));
}

TEST(SiblingPrograms, PrepareMakesTheWorkFolderAndRecordsIt)
{
    InstallRoot root;
    const QString install = root.folder(QStringLiteral("Orvela"));
    root.setLines({QStringLiteral("OVK_DIRINST_1=") + install});
    testsupport::writeBytes(install + QStringLiteral("Dorvane.EXE"), "");
    testsupport::writeBytes(install + QStringLiteral("CONFIG.VXK"), "A,B,C,/old/,E");
    // Only the path of the project counts here; no project file is written.
    const QString project = root.folder(QStringLiteral("lavori")) + QStringLiteral("Rilievo.2024.TOP");
    TOrvela orvela;
    EXPECT_EQ(orvela.WallCount(), 0);
    ASSERT_TRUE(orvela.IsInstalled());
    // The work folder is field 4 of the sibling's configuration line, so before any preparation it
    // is the old entry.
    EXPECT_EQ(orvela.WorkFolder(), QStringLiteral("/old/"));
    orvela.PrepareWorkFolder(project);
    const QString work = root.path(QStringLiteral("lavori/Rilievo.2024_OVK/"));
    EXPECT_EQ(orvela.WorkFolder(), work);
    EXPECT_TRUE(QFileInfo(work).isDir());
    // The configuration file is found whatever the case of its name, and rewritten in place.
    EXPECT_EQ(testsupport::readBytes(install + QStringLiteral("CONFIG.VXK")), (QStringLiteral("A,B,C,") + work + QStringLiteral(",E")).toUtf8());
    // Preparing again (the folder exists) is fine.
    orvela.PrepareWorkFolder(project);
    EXPECT_EQ(orvela.WorkFolder(), work);
}

TEST(SiblingPrograms, LaunchRunsTheFakeSiblingOrSaysWhyNot)
{
    InstallRoot root;
    const QString install = root.folder(QStringLiteral("Selvax"));
    const QString marker = root.path(QStringLiteral("ran.txt"));
    root.setLines({QStringLiteral("SLQ_DIRINST_1=") + install});
    testsupport::writeBytes(install + QStringLiteral("config.vxk"), "1,2,3,4");
    // Not executable here and no runner configured: an error naming the program.
    testsupport::writeBytes(install + QStringLiteral("Dorvane.EXE"), "MZ");
    TSelvax selvax;
    ASSERT_TRUE(selvax.IsInstalled());
    try {
        selvax.Launch();
        ADD_FAILURE() << "a sibling that cannot run started in silence";
    } catch (const ETerravox &e) {
        EXPECT_TRUE(e.message().contains(install + QStringLiteral("Dorvane.EXE"))) << e.message().toStdString();
    }
    // A runner named in the program settings runs it.
    const QString runner = root.path(QStringLiteral("runner.sh"));
    writeFakeSibling(runner, marker);
    {
        // The program settings are named after the running executable, here the test binary, with
        // the ending .INI, and lie in the folder that the root's second variable names.
        const QString settings = QDir(root.path(QStringLiteral("settings"))).filePath(
            QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".INI"));
        testsupport::writeBytes(settings, (QStringLiteral("[PROGRAMMI_COLLEGATI]\r\nESEGUI_CON=") + runner + QStringLiteral("\r\n")).toUtf8());
    }
    // The same object is used as for the failed launch, so the runner has to be looked up at
    // launch time and not remembered from before.
    selvax.Launch();
    const QString ran = waitForFile(marker);
    // The runner gets the launcher's full path as its first argument. Only the start is compared,
    // because the working folder follows on the next line.
    EXPECT_TRUE(ran.startsWith(install + QStringLiteral("Dorvane.EXE"))) << ran.toStdString();
    // A marker left from this run would make the next wait return at once with the old output.
    QFile::remove(marker);
    // A launcher that runs here is started directly, in its folder.
    writeFakeSibling(install + QStringLiteral("Dorvane.EXE"), marker);
    selvax.Launch();
    // The empty first line shows that the launcher was started without arguments and not through
    // the runner, which is still configured and would have left the program's path there. The
    // canonical path is used because the temporary folder may be reached through a link, which pwd
    // can resolve.
    EXPECT_EQ(waitForFile(marker), QStringLiteral("\n") + QDir(install).canonicalPath() + QStringLiteral("\n"));
}

TEST(SiblingPrograms, LumbraStartsItsOwnProgramEvenPastTwentyEntries)
{
    InstallRoot root;
    const QString install = root.folder(QStringLiteral("Lumbra"));
    const QString marker = root.path(QStringLiteral("lumbra.txt"));
    // Entry 30 with a library folder present would send the other siblings to go.exe. The
    // lower-case key is matched all the same.
    root.setLines({QStringLiteral("lbk_DIRINST_30=") + install, QStringLiteral("LIB_DIRINST_1=") + root.folder(QStringLiteral("lib"))});
    TLumbra lumbra;
    // The entry and its folder are not enough: Lumbra counts as installed only once its program
    // file is there, as the check after writing it shows.
    EXPECT_FALSE(lumbra.IsInstalled());
    lumbra.Launch(); // not installed: nothing happens
    writeFakeSibling(install + QStringLiteral("Lumbra.EXE"), marker);
    ASSERT_TRUE(lumbra.IsInstalled());
    lumbra.Launch();
    EXPECT_EQ(waitForFile(marker), QStringLiteral("\n") + QDir(install).canonicalPath() + QStringLiteral("\n"));
}
