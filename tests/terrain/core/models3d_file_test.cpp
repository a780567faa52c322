// The 3D models file: the list section, each model's vertices section, the typed coordinates.
#include "foundation/core/BigIni.h"
#include "support/core/testsupport.h"
#include "terrain/core/Models3D.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using terrain::TModelList;
using terrain::TModelVertices;

// Two halves: a list saved over an existing file and compared byte for byte, then a hand-written
// file with keys left out, loaded into a fresh list.
TEST(Models3DFile, TheListIsWrittenFourKeysARowAndReadBackWithZerosForMissingKeys)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("PRJ.MODELLI3D"));
    testsupport::writeBytes(file, "[Area1]\r\nNUM@=1\r\nVERTICE1=A\r\nTIPOLINEA1=NERA CONTINUA\r\n");
    TModelList list;
    for (const char *name : {"Piazzale", "Rotatoria"}) {
        // Passing the current count appends, so the models keep the loop's order; the returned row
        // is the one SetModelRow must fill.
        const int r = list.InsertBlank(list.Count());
        foundation::TSurveyContour m;
        m.name = QString::fromLatin1(name);
        m.description = QStringLiteral("quota 10");
        // Only name and description are set here; the No@ and CAMPITO@ values expected below come
        // from the row's position and the default style.
        list.SetModelRow(r, m);
    }
    {
        foundation::TBigIniFile ini(file);
        list.Save(ini);
        ini.UpdateFile();
    }
    // The other sections stay; the list follows them.
    EXPECT_EQ(testsupport::readBytes(file).toStdString(), std::string("[Area1]\r\nNUM@=1\r\nVERTICE1=A\r\nTIPOLINEA1=NERA CONTINUA\r\n\r\n"
                                                       "[AREE]\r\nNUM@=2\r\nNo@1=1\r\nNOME@1=Piazzale\r\nCAMPITO@1=Modello3D\r\n"
                                                       "DESCRIZIONE@1=quota 10\r\nNo@2=2\r\nNOME@2=Rotatoria\r\nCAMPITO@2=Modello3D\r\n"
                                                       "DESCRIZIONE@2=quota 10\r\n\r\n"));

    // CAMPITO@1 and DESCRIZIONE@1 are left out on purpose: both must load as the text "0", not as
    // empty strings.
    testsupport::writeBytes(file, "[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=Piazzale\r\n");
    foundation::TBigIniFile ini(file);
    TModelList read;
    read.Load(ini);
    ASSERT_EQ(read.Count(), 1);
    const foundation::TSurveyContour m = read.GetModelRow(1);
    EXPECT_EQ(m.name, QStringLiteral("Piazzale"));
    EXPECT_EQ(read.Rows().Text(1, TModelList::cStyle), QStringLiteral("0"));
    EXPECT_EQ(m.style, 0); // a style text that is none of the list's
    EXPECT_EQ(m.description, QStringLiteral("0"));
    // Row 2 is past the single loaded row: it gives a blank record with style -1, distinct from
    // the 0 that an unlisted style text gives.
    EXPECT_EQ(read.GetModelRow(2).number, 0);
    EXPECT_EQ(read.GetModelRow(2).style, -1);
}

TEST(Models3DFile, AModelsVerticesAreItsOwnSectionKeyedByRow)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("PRJ.MODELLI3D"));
    TModelVertices v;
    v.Append(QStringLiteral("P1"), QStringLiteral("NERA CONTINUA"));
    v.Append(QStringLiteral("=1.000,2.000,3.000"), QStringLiteral("ROSSA TRATTO"));
    {
        foundation::TBigIniFile ini(file);
        v.Save(ini, QStringLiteral("Piazzale"));
        ini.UpdateFile();
    }
    // The second vertex text itself starts with "=", hence the double sign after VERTICE2: the key
    // ends at the first one and the rest is value.
    EXPECT_EQ(testsupport::readBytes(file).toStdString(), std::string("[Piazzale]\r\nNUM@=2\r\nVERTICE1=P1\r\nTIPOLINEA1=NERA CONTINUA\r\n"
                                                       "VERTICE2==1.000,2.000,3.000\r\nTIPOLINEA2=ROSSA TRATTO\r\n\r\n"));
    // A count beyond the section's lines reads what is there.
    testsupport::writeBytes(file, "[Piazzale]\r\nNUM@=5\r\nVERTICE1=P1\r\nTIPOLINEA1=NERA CONTINUA\r\n");
    foundation::TBigIniFile ini(file);
    TModelVertices read;
    read.Load(ini, QStringLiteral("Piazzale"));
    // NUM@ promises five vertices but only the first has its keys. The bound leaves room for one
    // row past the good one, and the shortfall must show in DamageMessage.
    EXPECT_LE(read.Count(), 2);
    EXPECT_EQ(read.Vertex(1), QStringLiteral("P1"));
    EXPECT_FALSE(ini.DamageMessage().isEmpty());
}

TEST(Models3DFile, TypedCoordinatesAreReadOnlyWhenEveryValueConverts)
{
    struct Case {
        const char *text;
        bool ok;
        double E, N, Q;
    };
    // The accepted form is "=" after optional blanks, then two or three numbers split by commas. A
    // missing third value gives height 0, as in "  = 100 ,200"; one value, four values or no "="
    // are refused.
    const Case cases[] = {
        {"=100.5 , 200 , 12", true, 100.5, 200, 12},
        {"  = 100 ,200", true, 100, 200, 0},
        {"=a100,200,3", false, 0, 0, 0},
        {"=100", false, 0, 0, 0},
        {"=", false, 0, 0, 0},
        {"100,200,3", false, 0, 0, 0},
        {"=1,2,3,4", false, 0, 0, 0},
        {"=-1.25,2e3,-0.5", true, -1.25, 2000, -0.5},
    };
    for (const Case &c : cases) {
        // No case expects -9, so an output left unwritten by a successful parse would show, such
        // as Q when only two values are typed.
        double E = -9, N = -9, Q = -9;
        EXPECT_EQ(terrain::ParseCoordinateVertex(QString::fromLatin1(c.text), E, N, Q), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(E, c.E) << c.text;
            EXPECT_DOUBLE_EQ(N, c.N) << c.text;
            EXPECT_DOUBLE_EQ(Q, c.Q) << c.text;
        }
    }
    // Three decimals and no blanks, a form that ParseCoordinateVertex accepts.
    EXPECT_EQ(terrain::CoordinateVertexText(100.5, 200, 11.75), QStringLiteral("=100.500,200.000,11.750"));
}

TEST(Models3DFile, PensAndTextSize)
{
    const int layers[] = {16, 27, 44, 14, 45, 21};
    for (int pen = 0; pen < 6; ++pen)
        EXPECT_EQ(terrain::ModelPenLayer(terrain::ModelPenIndex(terrain::ModelPenTexts()[pen])), layers[pen]);
    // The six layers all differ, so 16 means this text lands on the first pen's layer.
    EXPECT_EQ(terrain::ModelPenLayer(terrain::ModelPenIndex(QStringLiteral("VERDE"))), 16);
    QTemporaryDir dir;
    // PRJ.TOP does not exist yet, so this is the size used without settings.
    EXPECT_DOUBLE_EQ(terrain::ModelTextSize(dir.filePath(QStringLiteral("PRJ.TOP"))), 2.0);
    testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")), "[PLANIMETRIE]\r\nSCALA@=500\r\nDIMTESTO@=0.3\r\n");
    // 500 * 0.3 / 100 = 1.5: the text size grows with the drawing scale.
    EXPECT_DOUBLE_EQ(terrain::ModelTextSize(dir.filePath(QStringLiteral("PRJ.TOP"))), 1.5);
}
