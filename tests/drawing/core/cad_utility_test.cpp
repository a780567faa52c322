/*
 * Exercises the CAD settings file, the system and process helpers, the external converter and
 * vectorizer, and the state shared with a client. Settings live both in an ini file and in one
 * shared object, so the tests that change them clear both at the start and again through a scope
 * guard. The external programs are small shell scripts written to a temporary folder and then
 * entered in the ini file, so a POSIX system with /bin/sh is needed.
 */
#include "drawing/core/Cadtypes.h"
#include "drawing/core/cad_utility.h"
#include "drawing/core/inizializzaCad.h"
#include "platform/core/folders.h"
#include "support/core/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace drawing;

namespace {

// Clears the file as well as the object in memory, since either one left behind would carry values
// into a later test. Removing a file that does not exist just returns false, so this can run
// before anything was saved.
void forgetSettings()
{
    QFile::remove(CadSettingsFileName());
    CadDisplaySettings() = TCadDisplaySettings{};
}

// A second call with the same key replaces the earlier program; the converter test relies on this
// to go from one script to the next.
void configure(const QString &key, const QString &value)
{
    Tconfigurazione ini;
    ini.WriteString(QStringLiteral("PROGRAMMI_ESTERNI"), key, value);
    ini.UpdateFile();
}

// The shebang line and the owner's execute bit let the file be started directly. It lies inside
// `dir`, so the path is good for as long as that object lives.
QString script(QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir.filePath(name);
    testsupport::writeBytes(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

TEST(CadSettings, FirstLoadGivesDefaultsAndUnloadWritesBothSections)
{
    forgetSettings();
    const testsupport::ScopeGuard cleanUp(forgetSettings);
    // Differs from the default, so the check for 0xFFFFFF proves that loading overwrites the value
    // in memory even without a file.
    CadDisplaySettings().cfg_ColoreSfondo = 123;
    LoadCadDisplaySettings();
    const TCadDisplaySettings &s = CadDisplaySettings();
    EXPECT_EQ(s.cfg_ColoreSfondo, 0xFFFFFF);
    EXPECT_TRUE(s.cfg_VisualizzaEntitaGuida);
    EXPECT_FALSE(s.cfg_HintCoordinate);
    EXPECT_EQ(s.panelLeft, 50);
    EXPECT_EQ(s.panelTop, 50);
    EXPECT_EQ(s.panelWidth, 250);
    EXPECT_EQ(s.panelHeight, 800);
    EXPECT_FALSE(QFile::exists(CadSettingsFileName())); // loading writes nothing

    CadDisplaySettings().panelWidth = 321;
    CadDisplaySettings().cfg_VisualizzaAssi = true;
    DoneCadServerLibrary();
    const QString text = QString::fromLatin1(testsupport::readBytes(CadSettingsFileName()));
    EXPECT_TRUE(text.contains(QStringLiteral("[AMBIENTE]")));
    EXPECT_TRUE(text.contains(QStringLiteral("[PANN_DX_IMM]")));
    EXPECT_LT(text.indexOf(QStringLiteral("[AMBIENTE]")), text.indexOf(QStringLiteral("[PANN_DX_IMM]")));

    // Puts the defaults back in memory, so that the 321 found after the reload must come from the
    // file and not from the assignment above.
    CadDisplaySettings() = TCadDisplaySettings{};
    InitCadServerLibrary();
    EXPECT_TRUE(CadDisplaySettings().cfg_file_ini);
    EXPECT_TRUE(CadDisplaySettings().cfg_VisualizzaAssi);
    EXPECT_EQ(CadDisplaySettings().panelWidth, 321);
}

TEST(CadUtility, VersionStringsAndFolders)
{
    EXPECT_FALSE(VersionInfoString(3).isEmpty());
    EXPECT_EQ(VersionInfoString(8), QStringLiteral("Kelvast"));
    EXPECT_TRUE(VersionInfoString(0).isEmpty());
    EXPECT_TRUE(VersionInfoString(11).isEmpty());
    // These tests are no server module.
    EXPECT_TRUE(ServerLibraryPath().isEmpty());
    EXPECT_TRUE(ServerLibraryFolder().isEmpty());
    EXPECT_TRUE(MainProgramFolder().endsWith(u'/'));
    EXPECT_TRUE(ClipboardTempFileName().endsWith(QStringLiteral("Kelvast.TMPCLIP")));
    const int32_t load = MemoryLoadPercent();
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 100);
    EXPECT_GT(TotalPhysicalMemory(), 1u << 20);
    CadArrayDinamicoStringhe items;
    EXPECT_EQ(SplitString(QStringLiteral("a;b;;c"), QStringLiteral(";"), items), 3);
}

TEST(CadUtility, RunAndWaitGivesTheExitCodeAndTakesAnyLength)
{
    // A program that cannot be started gives 0, just like one that ends with exit code 0, so the
    // result alone does not tell the two apart.
    EXPECT_EQ(RunAndWait(QStringLiteral("/nonexistent/program"), {}, 0), 0);
    EXPECT_EQ(RunAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")}, 0), 7);
    // The quotes must keep "exit 3" together as one argument. Split at the blank, the shell would
    // run a bare `exit` with 3 as its $0 and return 0.
    EXPECT_EQ(RunAndWait(QStringLiteral("/bin/sh -c \"exit 3\""), 0), 3);
    // Far beyond the 512 characters a command line once had.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("arg.txt"));
    const QString longArg(100000, u'x');
    // After `-c` and the script text, the next argument becomes $0, so the extra "sh" fills that
    // place and the long text arrives as $1 and the output path as $2.
    EXPECT_EQ(RunAndWait(QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"), QStringLiteral("printf %s \"$1\" > \"$2\""), QStringLiteral("sh"), longArg, out},
                         0),
              0);
    EXPECT_EQ(testsupport::readBytes(out).size(), 100000);
}

TEST(CadUtility, ConverterMustBeConfiguredAndMustWriteTheFile)
{
    forgetSettings();
    const testsupport::ScopeGuard cleanUp(forgetSettings);
    QTemporaryDir dir;
    const QString dwg = dir.filePath(QStringLiteral("pianta.DWG"));
    testsupport::writeBytes(dwg, "dwg");
    QString error;
    // None configured: a clear message, nothing converted.
    EXPECT_FALSE(ConvertDwgToDxf(dwg, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("ConvertitoreDWG"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pianta.DXF"))));
    // A program that cannot be started.
    configure(QStringLiteral("ConvertitoreDWG"), dir.filePath(QStringLiteral("manca")));
    EXPECT_FALSE(ConvertDwgToDxf(dwg, &error));
    EXPECT_FALSE(error.isEmpty());
    // A converter that ends without writing anything.
    configure(QStringLiteral("ConvertitoreDWG"), script(dir, QStringLiteral("pigro"), "exit 0"));
    // Exit code 0 is not enough for success: the output file must exist, and the message names the
    // one that was expected.
    EXPECT_FALSE(ConvertDwgToDxf(dwg, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("pianta.DXF"))) << error.toStdString();
    // One that writes the other file beside the given one, with the arguments it was given.
    configure(QStringLiteral("ConvertitoreDWG"),
              script(dir, QStringLiteral("conv"),
                     "case \"$3\" in -dxf) ext=DXF;; -dwg) ext=DWG;; esac\n"
                     "printf '%s %s %s' \"$1\" \"$2\" \"$3\" > \"${1%.*}.$ext\""));
    // The script drops the extension with `${1%.*}` and adds the one chosen by $3, so pianta.DWG
    // gives pianta.DXF. It writes its three arguments into that file, which lets the next check
    // compare the whole argument list.
    EXPECT_TRUE(ConvertDwgToDxf(dwg, &error)) << error.toStdString();
    EXPECT_EQ(testsupport::readBytes(dir.filePath(QStringLiteral("pianta.DXF"))), (dwg + QStringLiteral(" -acad12 -dxf")).toUtf8());
    const QString dxf = dir.filePath(QStringLiteral("altra.DXF"));
    testsupport::writeBytes(dxf, "0\nEOF\n");
    EXPECT_TRUE(ConvertDxfToDwg(dxf, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("altra.DWG"))));
}

TEST(CadUtility, VectorizerRunsTheConfiguredProgramWithTheFile)
{
    forgetSettings();
    const testsupport::ScopeGuard cleanUp(forgetSettings);
    QTemporaryDir dir;
    const QString mark = dir.filePath(QStringLiteral("mark"));
    configure(QStringLiteral("Vettorizzatore"), script(dir, QStringLiteral("vett"), "printf %s \"$1\" > " + mark.toUtf8()));
    EXPECT_TRUE(LaunchFeranto(QStringLiteral("tempbmp.bmp")));
    // The mark is read straight after the call, so the launch has to wait until the script has
    // ended.
    EXPECT_EQ(testsupport::readBytes(mark), QByteArray("tempbmp.bmp"));
    forgetSettings();
    EXPECT_FALSE(LaunchFeranto(QStringLiteral("x.bmp"))); // missing program: nothing ran
}

TEST(Cadtypes, SharedStateAndReservedNames)
{
    // Surrounding blanks and letter case do not matter in the lookup, but the colon in "curva:"
    // does: without it the name is not reserved and gives -1.
    EXPECT_EQ(ReservedGroupNameIndex(QStringLiteral(" polilinea ")), 0);
    EXPECT_EQ(ReservedGroupNameIndex(QStringLiteral("PLOTRAENT=@@CERCHIO3D")), 7);
    EXPECT_EQ(ReservedGroupNameIndex(QStringLiteral("curva:")), 2);
    EXPECT_EQ(ReservedGroupNameIndex(QStringLiteral("CURVA")), -1);
    EXPECT_EQ(ClientVersion(), 22);
    // Must stay declared before the guards: locals are destroyed in reverse order, so the
    // callbacks are put back while `seen` still exists.
    int32_t seen = 0;
    // Whatever happens below, the shared state is as it was (the slot captures `seen`).
    const testsupport::Restore callbacks(ClientCallbacks());
    const testsupport::Restore lineBreak(FormulaLineBreak());
    const testsupport::Restore version(ClientVersion());
    const testsupport::Restore framing(FormulaFraming());
    EXPECT_TRUE(ClientCallbacks().IsEmpty(6));
    NotifyClientViewChanged(2); // an empty slot is skipped
    ClientCallbacks().OnClientViewChanged = [&](int32_t code) { seen = code; };
    EXPECT_FALSE(ClientCallbacks().IsEmpty(6));
    NotifyClientViewChanged(3);
    EXPECT_EQ(seen, 3);
    FormulaLineBreak() = QStringLiteral("\r");
    ClientVersion() = 42;
    ResetSharedCadState();
    EXPECT_TRUE(ClientCallbacks().IsEmpty(6));
    EXPECT_TRUE(FormulaLineBreak().isEmpty());
    EXPECT_EQ(ClientVersion(), 22);
    EXPECT_THROW(throw EPlotraException(QStringLiteral("Errore sulla gestione Hint Mouse")), std::runtime_error);
}
