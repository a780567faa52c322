/*
 * Tests the road attributes of an axis: a category text gives its road type, a position in the
 * category list gives default values, and SaveRoadAttributes and LoadRoadAttributes carry them
 * through the [name@STRADE] section of a project file. The file tests use real files in a
 * temporary folder and compare saved bytes exactly, so key order, line ends and decimals are all
 * fixed here.
 */
#include "alignment/core/RoadAttributes.h"
#include "support/core/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace alignment;

TEST(RoadTypeOfCategory, EveryItemGivesItsRoadTypeAndTheBlankKeepsFExOutOfF)
{
    // Indexed by list position, so reordering the category list breaks it. Positions 12 and 13
    // give 7, position 14 gives 6, and the last item has no type.
    const std::int32_t expected[kRoadCategoryCount] = {1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 7, 7, 6, -1};
    for (int i = 0; i < kRoadCategoryCount; ++i)
        EXPECT_EQ(RoadTypeOfCategory(QString::fromLatin1(RoadCategories()[i].text)), expected[i]) << i;
    // Case does not matter and the full item text is not needed, but CATEGORIA F with nothing
    // after it gives neither 6 nor 7.
    EXPECT_EQ(RoadTypeOfCategory(QStringLiteral("categoria d urbane")), 4);
    EXPECT_EQ(RoadTypeOfCategory(QStringLiteral("CATEGORIA F")), -1);
    EXPECT_EQ(RoadTypeOfCategory(QString()), -1);
}

TEST(CategoryValues, TheLastItemTakesTheDefaultItemsValuesUnderItsOwnText)
{
    const TRoadAttributes c1 = CategoryValues(kDefaultRoadCategory, QStringLiteral("C1"));
    EXPECT_EQ(c1.semiCarreg, 3.75);
    EXPECT_EQ(c1.banchinaSx, 1.5);
    EXPECT_EQ(c1.banchinaDx, 1.5);
    EXPECT_EQ(c1.vMax, 100);
    EXPECT_EQ(c1.vMin, 60);
    EXPECT_EQ(c1.vIniz, 100);
    EXPECT_EQ(c1.vFin, 100);
    EXPECT_EQ(c1.allCurva, 45);
    EXPECT_TRUE(c1.asino);
    const TRoadAttributes none = CategoryValues(kRoadCategoryCount - 1, QStringLiteral("NO CATEGORY"));
    EXPECT_EQ(none.tipoStrada, QStringLiteral("NO CATEGORY"));
    EXPECT_EQ(none.semiCarreg, c1.semiCarreg);
    EXPECT_EQ(none.vMin, c1.vMin);
    // An urban item with footways.
    const TRoadAttributes d = CategoryValues(8, QStringLiteral("D"));
    EXPECT_EQ(d.marciapiedeSx, 1.5);
    EXPECT_EQ(d.marciapiedeDx, 1.5);
    EXPECT_EQ(d.spartitraffico, 1.8);
    EXPECT_EQ(d.vIniz, 80);
}

TEST(RoadAttributesFile, KeysAreWrittenInTheirOrderAfterErasingTheSection)
{
    QTemporaryDir dir;
    const QString pol = dir.filePath(QStringLiteral("P.POL"));
    // VECCHIA@ and the old VMAX@=3 must both vanish, while [POLIGONALI] stays as it was.
    testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=1\r\nNOME1=A1\r\nTIPO1=Tracciato stradale\r\n"
                                 "[A1@STRADE]\r\nVECCHIA@=1\r\nVMAX@=3\r\n");
    TRoadAttributes a = CategoryValues(12, QString::fromLatin1(RoadCategories()[12].text));
    // Five decimals go in and three come out: 45.12345 is stored as 45.123, which is what the load
    // below returns.
    a.vMin = 45.12345;
    SaveRoadAttributes(pol, QStringLiteral("A1"), a, 12, a.tipoStrada);
    EXPECT_EQ(testsupport::readBytes(pol).toStdString(),
              "[POLIGONALI]\r\nNUM@=1\r\nNOME1=A1\r\nTIPO1=Tracciato stradale\r\n\r\n"
              "[A1@STRADE]\r\nESISTEREC@=1\r\nTIPOSTRADA@=CATEGORIA F-EX. LOCALI  AMBITO EX.     :  2 corsie F1  40<Vp<100\r\n"
              "MARCIAPIEDESX@=0.000\r\nMARCIAPIEDEDX@=0.000\r\nALLCURVA@=45.000\r\nSEMICARREG@=3.500\r\nSPARTITRAFFICO@=0.000\r\n"
              "BANCHINASX@=1.000\r\nBANCHINADX@=1.000\r\nVMAX@=100.000\r\nVMIN@=45.123\r\nVINIZ@=100.000\r\nVFIN@=100.000\r\n"
              "ASINO@=1\r\nPOSIZIONELISTASTRADE@=12\r\nCATEGSTRADA@=7\r\n\r\n");
    const TStoredRoadAttributes back = LoadRoadAttributes(pol, QStringLiteral("A1"));
    EXPECT_TRUE(back.exists);
    EXPECT_EQ(back.position, 12);
    EXPECT_EQ(back.values.vMin, 45.123);
    EXPECT_EQ(back.values.tipoStrada, a.tipoStrada);
    // No category chosen: no road type.
    SaveRoadAttributes(pol, QStringLiteral("A1"), a, -1, QString());
    // a.tipoStrada still holds the F-EX. text, so the -1 shows that the road type does not come
    // from that field.
    EXPECT_TRUE(testsupport::readBytes(pol).endsWith("POSIZIONELISTASTRADE@=-1\r\nCATEGSTRADA@=-1\r\n\r\n"));
}

TEST(RoadAttributesFile, MissingOrUnreadableValuesReadAsTheirDefaults)
{
    QTemporaryDir dir;
    // The file is never created. Loading still gives a complete record, with -1 as its position
    // because 0 is a real list position.
    const TStoredRoadAttributes missing = LoadRoadAttributes(dir.filePath(QStringLiteral("manca.POL")), QStringLiteral("A"));
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.position, -1);
    EXPECT_EQ(missing.values.vMax, 0);
    EXPECT_FALSE(missing.values.asino);
    const QString pol = dir.filePath(QStringLiteral("P.POL"));
    // Each bad value falls back on its own: cento gives 0 and x gives -1, while the 3.5 between
    // them is kept.
    testsupport::writeBytes(pol, "[A@STRADE]\r\nESISTEREC@=1\r\nVMAX@=cento\r\nSEMICARREG@=3.5\r\nPOSIZIONELISTASTRADE@=x\r\n");
    const TStoredRoadAttributes bad = LoadRoadAttributes(pol, QStringLiteral("A"));
    EXPECT_TRUE(bad.exists);
    EXPECT_EQ(bad.values.vMax, 0);
    EXPECT_EQ(bad.values.semiCarreg, 3.5);
    EXPECT_EQ(bad.position, -1);
}
