// Road and wall data of a section mounted with a road template.
#include "sections/core/SectionEditor.h"
#include "sections_fixture.h"

#include <gtest/gtest.h>

using foundation::TSectionRecord;
using namespace sections;
using sectionstest::TProject;

namespace {

// Fills only the fields that tie a section to a road template. A non-zero code gives a mounted
// section; a code of 0 gives the unmounted case of the table below.
TSectionRecord mounted(int code)
{
    TSectionRecord r;
    r.Code = code;
    r.TemplateFamily = QStringLiteral("STANDARD");
    r.TemplateNumber = 2;
    return r;
}

// Cuts one section out of the written file, from its header to the first blank line. The + 2 keeps
// the CRLF of the last key and drops the blank line, so a blank line must follow the section. An
// absent header gives an empty result. It reads the file, not the store, so the editor has to let
// go of the file first.
QByteArray sectionText(const TProject &p, const QByteArray &name)
{
    const QByteArray file = p.sezBytes();
    const qsizetype start = file.indexOf("[" + name + "]");
    if (start < 0)
        return {};
    const qsizetype end = file.indexOf("\r\n\r\n", start);
    return file.mid(start, end - start + 2);
}

} // namespace

TEST(SectionRoadData, OnlyMountedSectionsHaveRoadData)
{
    TProject p;
    TSectionEditor editor;
    editor.ResetForFile(p.sez, true, false);
    // Each false case breaks one condition: another family, the family in lower case (the match is
    // case-sensitive), template number 0, and section code 0.
    struct Case {
        const char *family;
        int number;
        int code;
        bool has;
    } cases[] = {{"STANDARD", 2, 5, true}, {"SCAVO_RETI", 2, 5, false}, {"standard", 2, 5, false},
                 {"STANDARD", 0, 5, false}, {"STANDARD", 2, 0, false}};
    for (const Case &c : cases) {
        TSectionRecord r = mounted(c.code);
        r.TemplateFamily = QString::fromLatin1(c.family);
        r.TemplateNumber = c.number;
        editor.SetSection(r);
        // An empty section name is how the editor says that a section has no road data.
        EXPECT_EQ(editor.RoadDataSection().isEmpty(), !c.has) << c.family << c.number << c.code;
        EXPECT_EQ(editor.WallDataSection().isEmpty(), !c.has);
    }
    // With a code but no template, the write must be dropped: the store stays at 0 sections. The
    // read gives LeftVerge false, while a mounted section without stored data reads it as true.
    TSectionRecord free;
    free.Code = 5;
    editor.SetSection(free);
    TSectionRoadData d;
    d.LeftCrossfall = 2.5;
    editor.WriteRoadData(d);
    const TSectionRoadData read = editor.ReadRoadData();
    EXPECT_FALSE(read.Exists);
    EXPECT_FALSE(read.LeftVerge);
    EXPECT_EQ(read.LeftCrossfall, 0.0);
    EXPECT_EQ(editor.Store()->SectionCount(), 0);
}

TEST(SectionRoadData, WrittenInOrderReplacedInPlaceAndReadWithDefaults)
{
    TProject p;
    TSectionEditor editor;
    editor.ResetForFile(p.sez, true, false);
    editor.SetSection(mounted(4));
    EXPECT_TRUE(editor.ReadRoadData().LeftVerge); // missing section: defaults of the keys
    // RightVerge stays at the struct's own default and is written as FLAG_MARGINEDX=0, although a
    // missing key reads as true.
    TSectionRoadData d;
    d.LeftCrossfall = -2.5;
    d.RightCrossfall = 0.0254;
    d.SectionKind = 3;
    d.LeftVerge = true;
    d.RightWall = true;
    d.RightWallOffset = 7.1234;
    editor.WriteRoadData(d);
    // The second write must replace the first: PENDSX appears once, as -3.000, still in its place
    // after ESISTE.
    d.LeftCrossfall = -3;
    editor.WriteRoadData(d);
    // An empty path releases the store, which writes the file that the next check reads. Values
    // carry three decimals, so 0.0254 becomes 0.025 and 7.1234 becomes 7.123.
    editor.ResetForFile(QString(), true, false);
    EXPECT_EQ(sectionText(p, "EX_STRADALE_@4"),
              QByteArray("[EX_STRADALE_@4]\r\nESISTE=1\r\nPENDSX=-3.000\r\nPENDDX=0.025\r\nALLARGCSX=0.000\r\nALLARGCDX=0.000\r\n"
                         "LARGPAVSX=0.000\r\nLARGPAVDX=0.000\r\nBORDOSCDX=0.000\r\nBORDOSCSX=0.000\r\nTIPOSCARPA=3\r\n"
                         "FLAG_MARGINESX=1\r\nFLAG_MARGINEDX=0\r\nMURO_FLAG_SX=0\r\nMURO_FLAG_DX=1\r\nMURO_H_SX=0.000\r\n"
                         "MURO_H_DX=0.000\r\nMURO_Z_SX=0.000\r\nMURO_Z_DX=0.000\r\nMURO_PROG_SX=0.000\r\nMURO_PROG_DX=7.123\r\n"
                         "MURO_SCAVO_TRINC_SX=0.000\r\nMURO_SCAVO_TRINC_DX=0.000\r\n"));

    // PENDSX is present but not a number and reads as 0, while the missing verge flags read as
    // true.
    testsupport::writeBytes(p.sez, "[EX_STRADALE_@4]\r\nESISTE=1\r\nPENDSX=x\r\nTIPOSCARPA=6\r\n");
    editor.ResetForFile(p.sez, true, false);
    editor.SetSection(mounted(4));
    const TSectionRoadData r = editor.ReadRoadData();
    EXPECT_TRUE(r.Exists);
    EXPECT_EQ(r.LeftCrossfall, 0.0);
    EXPECT_EQ(r.SectionKind, 6);
    EXPECT_TRUE(r.LeftVerge);
    EXPECT_TRUE(r.RightVerge);
}

TEST(SectionWallData, OneSideWrittenLeavesTheOtherAbsent)
{
    TProject p;
    TSectionEditor editor;
    editor.ResetForFile(p.sez, true, false);
    editor.SetSection(mounted(4));
    TSectionWallData w;
    w.LeftExists = w.RightExists = true;
    w.LeftGroundCount = w.RightGroundCount = 2;
    // Index 1 is stored under the suffix _2, and only X and Y have keys, so the 9.0 is lost and z
    // reads back as 0.
    w.LeftGround[1] = {1.5, 2.25, 9.0};
    w.WallHeight = {3.0, 4.0};
    w.LayerCohesion = {1, 2, 3, 4};
    w.LeftWallType = 3;
    w.RightWallType = 1;
    editor.WriteWallData(w);
    TSectionWallData read = editor.ReadWallData();
    EXPECT_EQ(read.LeftGround[1].x, 1.5);
    EXPECT_EQ(read.LeftGround[1].z, 0.0);
    EXPECT_EQ(read.WallHeight[1], 4.0);
    EXPECT_EQ(read.LayerCohesion[2], 3.0);
    EXPECT_EQ(read.LeftWallType, 3);

    // The section already holds right-hand keys from the first write. They must all go: the text
    // has to end at ESISTE_DX=0.
    w.RightExists = false;
    editor.WriteWallData(w);
    editor.ResetForFile(QString(), true, false);
    const QByteArray text = sectionText(p, "STRUTTURA_MURO_@4");
    EXPECT_TRUE(text.startsWith("[STRUTTURA_MURO_@4]\r\nESISTE_SX=1\r\nNPTERR_SX=2\r\nPTERR_SX_X_1=0.000\r\nPTERR_SX_Y_1=0.000\r\n"
                                "PTERR_SX_X_2=1.500\r\nPTERR_SX_Y_2=2.250\r\nSPESTESTA_SX=0.000\r\n"));
    EXPECT_TRUE(text.contains("TIPOMURO_SX=3\r\nHSTRATO_SX_1=0.000\r\nPESOSTRATO_SX_1=0.000\r\nANGSTRATO_SX_1=0.000\r\n"
                              "COESSTRATO_SX_1=1.000\r\nANGSTRATOW_SX_1=0.000\r\nCOESSTRATOW_SX_1=0.000\r\nHSTRATO_SX_2=0.000\r\n"));
    EXPECT_TRUE(text.endsWith("COESSTRATOW_SX_2=0.000\r\nESISTE_DX=0\r\n"));
}

TEST(SectionWallData, MoreThanTenGroundPointsReadAsTenAndNeverWritten)
{
    TProject p;
    // The counts lie far outside the ten points a side can hold, one above and one below. They
    // must be brought into 0 to 10 before they drive a loop or an index.
    testsupport::writeBytes(p.sez, "[STRUTTURA_MURO_@4]\r\nESISTE_SX=1\r\nNPTERR_SX=2000000000\r\nPTERR_SX_X_10=4\r\n"
                                   "ESISTE_DX=1\r\nNPTERR_DX=-3\r\n");
    TSectionEditor editor;
    editor.ResetForFile(p.sez, true, false);
    editor.SetSection(mounted(4));
    TSectionWallData w = editor.ReadWallData();
    EXPECT_EQ(w.LeftGroundCount, 10);
    EXPECT_EQ(w.LeftGround[9].x, 4.0);
    EXPECT_EQ(w.RightGroundCount, 0);
    EXPECT_EQ(w.RightWallType, 1);
    // The write applies the same limit: 50 is stored as 10, checked in the store itself without
    // releasing the file.
    w.LeftGroundCount = 50;
    editor.WriteWallData(w);
    EXPECT_EQ(editor.Store()->Ini().ReadInteger(QStringLiteral("STRUTTURA_MURO_@4"), QStringLiteral("NPTERR_SX"), 0), 10);
}
