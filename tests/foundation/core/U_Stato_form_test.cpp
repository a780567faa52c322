/*
 * Checks two kinds of saved state: the program settings, held in the globals RecentProjects and
 * configStrumento, and the per-project record of which forms are consistent. The settings tests
 * pass the globals through SaveSettings to a file and back through LoadSettings, comparing exact
 * bytes so that line ends, section order and encoding are fixed too. The TstatoForm tests look at
 * the state file only after the object that filled it has gone out of scope, then read it through
 * a new object.
 */
#include "foundation/core/ETerravox.h"
#include "foundation/core/U_Stato_form.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace foundation;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// Every settings test starts from a missing settings file.
class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = Tconfigurazione::SettingsFileName();
        // One test leaves a folder at this path and QFile::remove does not delete folders, so both
        // kinds of removal are needed.
        QDir(path).removeRecursively();
        QFile::remove(path);
        // Values unlike the defaults: a load that left the globals untouched would show up as
        // "left over" or 99 instead of an empty list and 0.
        RecentProjects = QStringList{"left over"};
        configStrumento.idparity = 99;
    }
    void TearDown() override
    {
        QDir(path).removeRecursively();
        QFile::remove(path);
        RecentProjects.clear();
        configStrumento = TconfigStrumento();
    }
    QString path;
};

} // namespace

TEST_F(Settings, FileIsNamedLikeTheExecutableInTheSettingsFolder)
{
    EXPECT_EQ(path, QDir::cleanPath(qEnvironmentVariable("TERRAVOX_CONFIG_DIR")) + "/test_foundation.INI");
}

TEST_F(Settings, MissingFileGivesDefaultsAndSaveWritesBothSections)
{
    LoadSettings();
    EXPECT_TRUE(RecentProjects.isEmpty());
    EXPECT_FALSE(configStrumento.configurato);
    EXPECT_EQ(configStrumento.idstrumento, 1);
    EXPECT_EQ(configStrumento.idBaudrate, 6);
    EXPECT_EQ(configStrumento.idDatabits, 4);
    EXPECT_EQ(configStrumento.idstopbits, 0);
    EXPECT_EQ(configStrumento.idparity, 0);
    EXPECT_EQ(configStrumento.deviceporta, "Com2");
    EXPECT_FALSE(QFileInfo::exists(path)); // loading writes nothing

    SaveSettings();
    // Saving writes configurato=1 although the loaded value was false. The list is one value made
    // of a line end and then each path with its own line end, so an empty list leaves two blank
    // lines after FILES=.
    EXPECT_EQ(readBytes(path), QByteArray("[ULTIMIFILES]\r\nFILES=\r\n\r\n\r\n"
                                          "[CONFIGSTRUMENTO]\r\nconfigurato=1\r\nidstrumento=1\r\nidBaudrate=6\r\n"
                                          "idDatabits=4\r\nidstopbits=0\r\nidparity=0\r\ndeviceporta=Com2\r\n\r\n"));
    LoadSettings();
    EXPECT_TRUE(configStrumento.configurato);
    EXPECT_TRUE(RecentProjects.isEmpty());
}

TEST_F(Settings, RecentProjectsAndInstrumentRoundTripKeepingOtherSections)
{
    // An existing file: its section order and the sections of other parts of the program stay.
    writeBytes(path, "[CONFIGSTRUMENTO]\nidstrumento=3\n[FINESTRATOOLS]\nx=1\n[ULTIMIFILES]\nFILES=\nvecchio\n");
    LoadSettings();
    EXPECT_EQ(RecentProjects, QStringList{"vecchio"});
    EXPECT_EQ(configStrumento.idstrumento, 3);
    EXPECT_FALSE(configStrumento.configurato);

    RecentProjects = QStringList{"/home/u/progetti/strada", QString::fromUtf8("/home/u/città/lotto 2")};
    configStrumento.idBaudrate = 7;
    configStrumento.idparity = 2;
    configStrumento.deviceporta = "/dev/ttyUSB0";
    SaveSettings();
    EXPECT_TRUE(RecentProjects.isEmpty());
    // The LF input comes back with CR LF, and the accented letter is the single byte E0. The hex
    // escape ends at the slash; a hex digit placed right after it would become part of it.
    EXPECT_EQ(readBytes(path), QByteArray("[CONFIGSTRUMENTO]\r\nconfigurato=1\r\nidstrumento=3\r\nidBaudrate=7\r\n"
                                          "idDatabits=4\r\nidstopbits=0\r\nidparity=2\r\ndeviceporta=/dev/ttyUSB0\r\n\r\n"
                                          "[FINESTRATOOLS]\r\nx=1\r\n\r\n"
                                          "[ULTIMIFILES]\r\nFILES=\r\n/home/u/progetti/strada\r\n/home/u/citt\xe0/lotto 2\r\n"
                                          "\r\n\r\n"));
    // The successful save has already emptied the list; with this reset too, the values checked
    // below can come only from the file.
    configStrumento = TconfigStrumento();
    LoadSettings();
    EXPECT_EQ(RecentProjects, (QStringList{"/home/u/progetti/strada", QString::fromUtf8("/home/u/città/lotto 2")}));
    EXPECT_TRUE(configStrumento.configurato);
    EXPECT_EQ(configStrumento.idBaudrate, 7);
    EXPECT_EQ(configStrumento.idparity, 2);
    EXPECT_EQ(configStrumento.deviceporta, "/dev/ttyUSB0");
}

TEST_F(Settings, UnreadableNumbersGiveDefaultsAndUnusableFileRaises)
{
    // Numbers are read strictly: the space after 7 is enough to give the default 6.
    writeBytes(path, "[CONFIGSTRUMENTO]\r\nidstrumento=tre\r\nidBaudrate=7 \r\nconfigurato=si\r\n");
    LoadSettings();
    EXPECT_EQ(configStrumento.idstrumento, 1);
    EXPECT_EQ(configStrumento.idBaudrate, 6);
    EXPECT_FALSE(configStrumento.configurato);

    // A folder in place of the file: loading and saving raise; the globals keep their
    // defaults and the recent list survives a failed save.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    // The failing load must still replace this 5 with the default 0, so the reset may not depend
    // on the file being readable.
    configStrumento.idparity = 5;
    EXPECT_THROW(LoadSettings(), EInOutError);
    EXPECT_TRUE(RecentProjects.isEmpty());
    EXPECT_EQ(configStrumento.idparity, 0);
    RecentProjects = QStringList{"a"};
    EXPECT_THROW(SaveSettings(), EInOutError);
    EXPECT_EQ(RecentProjects, QStringList{"a"});
}

TEST(TstatoForm, RecordsConsistencyPerFormAndAxis)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("strada.TOP");
    const QString state = dir.filePath("strada.XSTFORM");
    {
        TstatoForm s(project);
        // For a form with no record the two queries differ: IsConsistent answers false,
        // IsConsistentOrNew true. Asking creates no file.
        EXPECT_FALSE(s.IsConsistent("FormMODCIGLI@A1"));
        EXPECT_TRUE(s.IsConsistentOrNew("FormVertici@A1"));
    }
    EXPECT_FALSE(QFileInfo::exists(state));
    {
        TstatoForm s(project);
        s.SetConsistent("FormVertici@A1", true);
        s.SetConsistent("FormMODCIGLI@A1", false);
    }
    // False is stored as 0 rather than left out, which lets IsConsistentOrNew tell an inconsistent
    // form from a new one.
    EXPECT_EQ(readBytes(state), QByteArray("[FormVertici@A1]\r\nCONSISTENTE=1\r\n\r\n"
                                           "[FormMODCIGLI@A1]\r\nCONSISTENTE=0\r\n\r\n"));
    {
        TstatoForm s(project);
        EXPECT_TRUE(s.IsConsistent("FormVertici@A1"));
        EXPECT_FALSE(s.IsConsistentOrNew("FormMODCIGLI@A1"));
        s.SetConsistent("FormVertici@A1", false);
    }
    TstatoForm s(project);
    EXPECT_FALSE(s.IsConsistentOrNew("FormVertici@A1"));
}

TEST(TstatoForm, WithoutAProjectNothingIsWritten)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    // A file written under a relative name would land in this empty folder and be found by the
    // final check.
    QDir::setCurrent(dir.path());
    {
        // With parentheses instead of braces this line would declare a function.
        TstatoForm s{QString()};
        s.SetConsistent("FormVertici@A1", true);
        EXPECT_TRUE(s.IsConsistent("FormVertici@A1"));
    }
    QDir::setCurrent(before);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}
