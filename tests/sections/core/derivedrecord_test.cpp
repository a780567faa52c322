// The record of what a section's mounting and ground were made from: each source changed alone
// is told alone, a source saved again unchanged is none, and a terrain model is followed by its
// content.
#include "sections/core/DerivedRecord.h"

#include "foundation/core/BigIni.h"
#include "sections/core/RoadTemplate.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionsList.h"
#include "sections/core/SectionsStore.h"
#include "sections_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace derivedrecordtest {

// Section S1 of "Strada" at 20, mounted with template 1 at 100 on a ground at 104.
const QByteArray kSections = "[GENERALI]\r\nNUMERO=1\r\nUCODICE=1\r\n"
                             "[SEZIONE1]\r\nCODICE=1\r\nSEZIONE=S1\r\nAsse=Strada\r\nProgr.=20.000\r\nOrigine=30.000\r\n"
                             "TIPO=1\r\nNOMETIPO=STANDARD\r\nQUOTA_P=100.000\r\nFLAG_QUOTE=2\r\n"
                             "[TERRENO1]\r\nNUMERO=2\r\nNo@1=1\r\nPROG@1=-30.000\r\nQUOTA@1=104.000\r\nNo@2=2\r\nPROG@2=30.000\r\nQUOTA@2=104.000\r\n"
                             "[PROGETTO1]\r\nNUMERO=2\r\nNo@1=1\r\nPROG@1=-3.500\r\nQUOTA@1=100.000\r\nNo@2=2\r\nPROG@2=3.500\r\nQUOTA@2=100.000\r\n"
                             "[EX_STRADALE_@1]\r\nESISTE=1\r\nPENDSX=-0.025\r\nPENDDX=-0.025\r\n";

sections::TRoadTemplate laneTemplate(double lane)
{
    sections::TRoadTemplate t;
    t.ApplyNewDefaults(nullptr);
    t.SetValue("CARREGGIATASX", lane);
    t.SetValue("CARREGGIATADX", lane);
    return t;
}

void storeTemplate(const QString &archive, const sections::TRoadTemplate &t)
{
    foundation::TBigIniFile ini(archive);
    t.Write(ini, 1);
    ini.UpdateFile();
}

struct TMounted {
    sectionstest::TProject project;
    QString archive;
    sections::TSectionEditor editor;
    foundation::TSectionRecord record;

    TMounted()
    {
        testsupport::writeBytes(project.sez, kSections);
        archive = project.dir.filePath(QStringLiteral("PRJ.SXP"));
        storeTemplate(archive, laneTemplate(3.5));
        sections::TSectionsList list;
        list.ResetForFile(project.sez, true);
        list.LoadSections();
        record = list.GetSectionRow(1);
        list.ResetForFile(QString(), true);
        editor.SetLayerMenu({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, 0);
        editor.ResetForFile(project.sez, true, false);
        editor.SetSection(record);
        editor.LoadLayers();
        sections::TDerivedRecord::RecordMounting(editor, 1, sections::TDerivedRecord::TemplateDigest(laneTemplate(3.5)));
    }
    ~TMounted() { editor.ResetForFile(QString(), true, false); }
    foundation::TBigIniFile &ini() { return editor.Store()->Ini(); }
    sections::TSectionSourceCheck check() { return sections::TDerivedRecord::CheckSection(editor, 1); }
};

TEST(DerivedRecord, EachSourceChangedAloneIsToldAlone)
{
    using Check = sections::TSectionSourceCheck;
    struct Case {
        const char *what;
        std::function<void(TMounted &)> change;
        bool Check::*told; // nullptr: nothing
    } cases[] = {
        {"nothing changed", [](TMounted &) {}, nullptr},
        {"the same values written again in other figures",
         [](TMounted &m) {
             m.ini().WriteString(QStringLiteral("TERRENO1"), QStringLiteral("QUOTA@1"), QStringLiteral("104"));
             m.ini().WriteString(QStringLiteral("EX_STRADALE_@1"), QStringLiteral("PENDSX"), QStringLiteral("-0.0250"));
             storeTemplate(m.archive, laneTemplate(3.5));
         },
         nullptr},
        {"the project level",
         [](TMounted &m) {
             m.record.Levels[1] = 100.5;
             m.editor.SetSection(m.record);
         },
         &Check::otherLevel},
        {"the crossfall", [](TMounted &m) { m.ini().WriteString(QStringLiteral("EX_STRADALE_@1"), QStringLiteral("PENDSX"), QStringLiteral("-0.030")); },
         &Check::otherCrossfall},
        {"the widening", [](TMounted &m) { m.ini().WriteString(QStringLiteral("EX_STRADALE_@1"), QStringLiteral("ALLARGCDX"), QStringLiteral("0.500")); },
         &Check::otherCrossfall},
        {"the template's lanes", [](TMounted &m) { storeTemplate(m.archive, laneTemplate(6.0)); }, &Check::otherTemplate},
        {"the template gone", [](TMounted &m) { QFile::remove(m.archive); }, &Check::otherTemplate},
        {"the ground", [](TMounted &m) { m.ini().WriteString(QStringLiteral("TERRENO1"), QStringLiteral("QUOTA@2"), QStringLiteral("104.010")); },
         &Check::otherGround},
        {"a grade line that now reaches the section elsewhere",
         [](TMounted &m) {
             testsupport::writeBytes(m.project.dir.filePath(QStringLiteral("PRJ.LIV")),
                                     "[Strada@PROGETTO]\r\nNUMERO=2\r\nNo@1=1\r\nPROG@1=0\r\nQUOTA@1=100\r\nNo@2=2\r\nPROG@2=100\r\nQUOTA@2=101\r\n");
         },
         &Check::otherGrade},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMounted m;
        c.change(m);
        const Check check = m.check();
        for (bool Check::*flag : {&Check::otherLevel, &Check::otherGrade, &Check::otherCrossfall, &Check::otherTemplate, &Check::otherGround,
                                  &Check::modelChanged, &Check::modelGone, &Check::notKnown, &Check::noLevel})
            EXPECT_EQ(check.*flag, flag == c.told);
        EXPECT_EQ(check.Matches(), c.told == nullptr);
    }
}

TEST(DerivedRecord, AMountingWithoutARecordIsNotKnown)
{
    TMounted m;
    m.ini().EraseSection(sections::TDerivedRecord::SectionOf(1));
    sections::TSectionSourceCheck check = m.check();
    EXPECT_TRUE(check.notKnown);
    EXPECT_TRUE(check.Matches());
    EXPECT_TRUE(check.Notes().isEmpty());
    // Its kept level is still checked.
    m.ini().WriteString(QStringLiteral("EX_STRADALE_@1"), QStringLiteral("QUOTA_MONTAGGIO@1"), QStringLiteral("99.000"));
    check = m.check();
    EXPECT_TRUE(check.notKnown && check.otherLevel);
    EXPECT_EQ(check.Notes(), QStringList{QStringLiteral("MONTATA SU QUOTA 99.00")});
}

TEST(DerivedRecord, AGroundFromAModelFollowsTheModelsContent)
{
    TMounted m;
    const QString model = m.project.dir.filePath(QStringLiteral("PRJ.OBJDTM3D"));
    testsupport::writeBytes(model, "model one");
    sections::TDerivedRecord::RecordGroundFromModel(m.editor, 0, model);
    EXPECT_TRUE(m.check().Matches());
    testsupport::writeBytes(model, "model one"); // built again the same
    EXPECT_TRUE(m.check().Matches());
    testsupport::writeBytes(model, "model two");
    EXPECT_TRUE(m.check().modelChanged);
    EXPECT_EQ(m.check().Notes(), QStringList{QStringLiteral("MODELLO DTM DEL TERRENO MODIFICATO")});
    QFile::remove(model);
    EXPECT_TRUE(m.check().modelGone);
    // A ground corrected by hand since is the user's: no longer held to the model (but to the
    // mounting that was fitted on the old one).
    m.ini().WriteString(QStringLiteral("TERRENO1"), QStringLiteral("QUOTA@1"), QStringLiteral("103.000"));
    const sections::TSectionSourceCheck check = m.check();
    EXPECT_FALSE(check.modelGone || check.modelChanged);
    EXPECT_TRUE(check.otherGround);
}

// A model away from the sections file (another project's, in a folder of the project's) is
// recorded relative to the sections file's folder: the project folder copied elsewhere finds the
// copy's model, not the old folder's, and never calls it gone. A record of before, holding an
// absolute path, is read as it is.
TEST(DerivedRecord, AModelIsFoundRelativeToTheProject)
{
    QTemporaryDir copyDir;
    QString copiedSez;
    {
        TMounted m;
        QDir(m.project.dir.path()).mkpath(QStringLiteral("altro"));
        const QString model = m.project.dir.filePath(QStringLiteral("altro/ALTRO.OBJDTM3D"));
        testsupport::writeBytes(model, "model one");
        sections::TDerivedRecord::RecordGroundFromModel(m.editor, 0, model);
        EXPECT_EQ(m.ini().ReadString(QStringLiteral("ORIGINE_@1"), QStringLiteral("DTMFILE@0"), QString()),
                  QStringLiteral("altro/ALTRO.OBJDTM3D"));
        m.editor.ResetForFile(QString(), true, false);
        // The folder copied, the old one's model changed afterwards.
        QDir(copyDir.path()).mkpath(QStringLiteral("altro"));
        for (const QString &f : {QStringLiteral("PRJ.SEZ"), QStringLiteral("PRJ.TOP"), QStringLiteral("PRJ.SXP"), QStringLiteral("altro/ALTRO.OBJDTM3D")})
            ASSERT_TRUE(QFile::copy(m.project.dir.filePath(f), copyDir.filePath(f)));
        testsupport::writeBytes(model, "model two");
        copiedSez = copyDir.filePath(QStringLiteral("PRJ.SEZ"));
    }
    const auto checkOf = [&copiedSez] {
        sections::TSectionEditor editor;
        editor.SetLayerMenu({QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")}, 0);
        editor.ResetForFile(copiedSez, true, false);
        sections::TSectionsList list;
        list.ResetForFile(copiedSez, true);
        list.LoadSections();
        editor.SetSection(list.GetSectionRow(1));
        list.ResetForFile(QString(), true);
        editor.LoadLayers();
        const sections::TSectionSourceCheck check = sections::TDerivedRecord::CheckSection(editor, 1);
        editor.ResetForFile(QString(), true, false);
        return check;
    };
    EXPECT_TRUE(checkOf().Matches());
    // The copy's own model changed: told.
    testsupport::writeBytes(copyDir.filePath(QStringLiteral("altro/ALTRO.OBJDTM3D")), "model three");
    EXPECT_TRUE(checkOf().modelChanged);
    // A record of before, by absolute path, points where it points.
    {
        foundation::TBigIniFile ini(copiedSez);
        ini.WriteString(QStringLiteral("ORIGINE_@1"), QStringLiteral("DTMFILE@0"), copyDir.filePath(QStringLiteral("altro/GONE.OBJDTM3D")));
        ini.UpdateFile();
    }
    EXPECT_TRUE(checkOf().modelGone);
}

// The section's trace is part of what its ground from a model was taken along: moved, the line
// is told; moved back, it matches again.
TEST(DerivedRecord, AGroundFromAModelFollowsTheSectionsTrace)
{
    TMounted m;
    const QString model = m.project.dir.filePath(QStringLiteral("PRJ.OBJDTM3D"));
    testsupport::writeBytes(model, "model one");
    sections::TDerivedRecord::RecordGroundFromModel(m.editor, 0, model);
    foundation::TSectionRecord moved = m.record;
    moved.E1 += 1.0;
    m.editor.SetSection(moved);
    EXPECT_TRUE(m.check().otherTrace);
    EXPECT_EQ(m.check().Notes(), QStringList{QStringLiteral("TRACCIA DELLA SEZIONE MODIFICATA DOPO IL CALCOLO DA DTM")});
    m.editor.SetSection(m.record);
    EXPECT_TRUE(m.check().Matches());
}

} // namespace derivedrecordtest
