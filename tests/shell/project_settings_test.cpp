#include "foundation/core/BigIni.h"
#include "foundation/core/ListingArchive.h"
#include "shell/ProjectSettings.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shell;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QString golden(const char *name)
{
    return testsupport::dataPath(QStringLiteral("shell/") + QString::fromLatin1(name));
}

} // namespace

TEST(ProjectSettingsFile, ANewProjectIsWrittenByteForByte)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("prog"));
    TProjectSettings s;
    TProjectSettingsFile(base).WriteNewProjectDefaults(s);
    EXPECT_EQ(readAll(base + ".TOP"), readAll(golden("new_project.TOP")));
    EXPECT_EQ(s.codes.size(), 46);
}

TEST(ProjectSettingsFile, ClosingTheDialogRewritesSectionsInPlaceAndStoresBothListings)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("prog"));
    // An older file: foreign sections stay where they are, CODICI is missing, one comparison
    // names a layer that no longer exists, no reading mode is stored, a real out of its range.
    writeText(base + ".TOP", "[GPS]\r\nX=1\r\n[GENERALE]\r\nVER@=12\r\nRIGA1@=Strada\r\n[STRATI]\r\nNUM@=3\r\n"
                             "STRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\nFLAGPROFILI@2=0\r\n[AREASEZIONI]\r\n"
                             "RAFF_CAMPO11=A\r\nRAFF_CAMPO21=0\r\nRAFF_CAMPO31=5\r\nRAFF_CAMPO12=B\r\n"
                             "RAFF_CAMPO22=2\r\nRAFF_CAMPO32=1\r\nNUM@=2\r\n[CURVE]\r\nDIMTESTO@=5000\r\n"
                             "ISOCURVE@=abc\r\nCURVEPRINCIPALI@=1\r\n[VARIE]\r\nTIPOZENIT@=9\r\n");
    TProjectSettings s;
    TProjectSettingsFile file(base);
    QStringList warnings;
    TSettingsEnvironment env;
    env.warn = [&](const QString &t) { warnings << t; };
    file.LoadAll(s, env);
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_TRUE(s.codes.isEmpty());
    EXPECT_EQ(s.layers.size(), 3);
    EXPECT_EQ(s.layers[2], (TLayerEntry{"STRATO3", true, true}));
    EXPECT_FALSE(s.layers[1].inProfiles);
    ASSERT_EQ(s.comparisons.size(), 1);
    EXPECT_EQ(s.comparisons[0], (TAreaComparison{"B", "STRATO3", "PROGETTO"}));
    EXPECT_EQ(s.curveText.value, 0.3); // 5000 refused: the field keeps its initial value
    EXPECT_EQ(s.isoCurve.value, 0.3);  // not a number reads 0, refused too
    EXPECT_EQ(s.mainCurves, 2);        // whole numbers are clamped
    EXPECT_EQ(s.zenithMode, -1);
    // The user renames the third layer: the comparison that used it drops out.
    s.layers[2].name = QStringLiteral("BONIFICA");
    s.comparisons.append({"C", "TERRENO", "PROGETTO"});
    file.SaveAll(s);
    EXPECT_EQ(readAll(base + ".TOP"), readAll(golden("resaved.TOP")));

    foundation::TListingArchive archive;
    archive.SetProject(base + ".TOP");
    QStringList titles;
    archive.GetTitles(titles);
    EXPECT_EQ(titles, QStringList({"DATI GENERALI", "CODICI PUNTI"}));
}

TEST(ProjectSettingsFile, MissingValuesAndFlagsReadAsTheirOwnDefaults)
{
    QTemporaryDir dir;
    TProjectSettings s;
    TProjectSettingsFile file(dir.filePath(QStringLiteral("none")));
    file.LoadAll(s, {});
    EXPECT_EQ(s.version, 0);
    EXPECT_EQ(s.symbolScaleText, "1.0");
    EXPECT_FALSE(s.secProgressives);
    EXPECT_TRUE(s.secWriteScale);
    EXPECT_FALSE(s.profStakesVertical);
    EXPECT_EQ(s.secRow.value, 1.8);
    EXPECT_EQ(s.secDigits.value, 3);
    EXPECT_EQ(s.volumeStep.value, 1000);
    EXPECT_EQ(s.zenithMode, 0);
    // No layers: no default comparison either.
    EXPECT_TRUE(s.comparisons.isEmpty());
}

TEST(ProjectSettingsFile, OldVersionsWarnAndTheVersionRisesOnlyAfterTheReadingsUpgrade)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("old"));
    writeText(base + ".TOP", "[GENERALE]\r\nVER@=2\r\n");
    writeText(base + ".STZ", "");
    struct Case {
        bool upgradeAvailable;
        int versionAfterSave;
    };
    for (const Case c : {Case{false, 2}, Case{true, 26}}) {
        QStringList warnings;
        QStringList upgraded;
        TSettingsEnvironment env;
        env.warn = [&](const QString &t) { warnings << t; };
        if (c.upgradeAvailable)
            env.upgradeReadings = [&](const QString &stz, kelvast::IComKelvast *) { upgraded << stz; };
        TProjectSettings s;
        TProjectSettingsFile file(base);
        file.LoadAll(s, env);
        ASSERT_EQ(warnings.size(), 2);
        EXPECT_EQ(warnings[0], "Progetto generato con una versione precedente del programma\r\n"
                               "L eventuale modello del terreno (DTM) deve essere\r\nricalcolato");
        EXPECT_EQ(warnings[1].endsWith("Eseguito adeguamento dati STAZIONI"), true);
        EXPECT_EQ(upgraded.size(), c.upgradeAvailable ? 1 : 0);
        file.SaveAll(s);
        foundation::TBigIniFile ini(base + ".TOP");
        EXPECT_EQ(ini.ReadInteger("GENERALE", "VER@", 0), c.versionAfterSave) << c.upgradeAvailable;
    }
}

TEST(ProjectSettings, LayerNameRules)
{
    EXPECT_EQ(TProjectSettings::NormalizedLayerName("SEZIONE 2"), "_SEZIONE 2");
    EXPECT_EQ(TProjectSettings::NormalizedLayerName("BONIFICA"), "BONIFICA");
    for (QChar c : QStringLiteral("+,-.0123456789"))
        EXPECT_TRUE(TProjectSettings::IsRefusedLayerChar(c)) << QString(c).toStdString();
    EXPECT_FALSE(TProjectSettings::IsRefusedLayerChar(u'A'));
    EXPECT_FALSE(TProjectSettings::IsRefusedLayerChar(u'_'));
}

// Mended: counts of a damaged settings file were believed: 2147483647 codes or layers grew the
// program past 8 GB and as many comparisons spun for minutes. A count is checked against the
// keys its section holds, the rest read, and the user told which file and which values.
TEST(ProjectSettingsFile, DamagedCountsReadWhatTheSectionHoldsAndWarn)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("hostile"));
    writeText(base + ".TOP", "[GENERALE]\r\nVER@=26\r\n[CODICI]\r\nNUM@=2147483647\r\nCOD@0=ST\r\n"
                             "[STRATI]\r\nNUM@=2147483647\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n"
                             "[AREASEZIONI]\r\nNUM@=2147483647\r\nRAFF_CAMPO11=A\r\nRAFF_CAMPO21=0\r\nRAFF_CAMPO31=1\r\n");
    TProjectSettings s;
    TProjectSettingsFile file(base);
    QStringList warnings;
    TSettingsEnvironment env;
    env.warn = [&](const QString &t) { warnings << t; };
    file.LoadAll(s, env);
    EXPECT_EQ(s.codes.size(), 1);
    EXPECT_EQ(s.codes[0].code, "ST");
    EXPECT_EQ(s.layers.size(), 2);
    ASSERT_EQ(s.comparisons.size(), 1);
    EXPECT_EQ(s.comparisons[0].name, "A");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Il file " + base + ".TOP è danneggiato")) << warnings[0].toStdString();
    for (const char *key : {"[CODICI] NUM@=2147483647", "[STRATI] NUM@=2147483647", "[AREASEZIONI] NUM@=2147483647"})
        EXPECT_TRUE(warnings[0].contains(key)) << key;
}

// Mended: a settings file of garbage or in UTF-16 was taken for an old project ("Progetto
// generato con una versione precedente del programma"): the user is told that it is damaged,
// and which one.
TEST(ProjectSettingsFile, GarbageSettingsAreCalledDamagedNotOld)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("garbage"));
    QByteArray utf16;
    for (char c : QByteArray("[GENERALE]\r\nVER@=26\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    for (const QByteArray &text : {QByteArray("\x7f\x45\x4c\x46\x02\x01\x01garbage\r\n\x01\x02"), utf16}) {
        writeText(base + ".TOP", text);
        TProjectSettings s;
        QStringList warnings;
        TSettingsEnvironment env;
        env.warn = [&](const QString &t) { warnings << t; };
        TProjectSettingsFile(base).LoadAll(s, env);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith("Il file delle impostazioni del progetto " + base + ".TOP è danneggiato"))
            << warnings[0].toStdString();
    }
}
