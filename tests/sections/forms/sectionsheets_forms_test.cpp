// The section sheets as the CAD server receives them: golden call logs of the drawing cases,
// and a failed call in the middle of a sheet.
#include "sections/forms/FormArchivioSezioniTipo.h"
#include "sections/forms/FormMODSEZ.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/kelvastchannel.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

using namespace sections;
using foundation::TSectionRecord;
using testsupport::TRecordingKelvast;

namespace {

using SheetPolyline = std::vector<std::pair<double, double>>;

// Builds one part of the .SEZ file as text: a header joining layer name and section code, the
// point count, then four keys per point with coordinates to three decimals. The first project
// point, for instance, gives [PROGETTO7], NUMERO=4, No@1=1, PICCHETTO@1=Q1, PROG@1=-10.000 and
// QUOTA@1=100.500.
QByteArray sheetLayerPart(const QByteArray &name, int code, const SheetPolyline &points, const char *prefix = "P")
{
    QByteArray b = "[" + name + QByteArray::number(code) + "]\r\nNUMERO=" + QByteArray::number(points.size()) + "\r\n";
    int i = 0;
    for (const auto &[x, z] : points) {
        // Incremented before use, so keys count from 1, and the one value ties a point's four keys
        // together.
        const QByteArray n = QByteArray::number(++i);
        b += "No@" + n + "=" + n + "\r\nPICCHETTO@" + n + "=" + prefix + n + "\r\nPROG@" + n + "=" + QByteArray::number(x, 'f', 3)
             + "\r\nQUOTA@" + n + "=" + QByteArray::number(z, 'f', 3) + "\r\n";
    }
    return b;
}

// Ends inside [STRATI] with a line break, so a case can append further layer keys directly, as the
// crossing case does with FLAGSEZTRASV@3. Such keys must come before kSheetPairs, which opens
// another part.
const QByteArray kSheetLayers = "[STRATI]\r\nNUM@=3\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\nSTRATO@3=BONIFICA\r\n";
const QByteArray kSheetPairs = "[AREASEZIONI]\r\nNUM@=2\r\nRAFF_CAMPO11=STERRI\r\nRAFF_CAMPO21=0\r\nRAFF_CAMPO31=1\r\n"
                          "RAFF_CAMPO12=BONIFICA\r\nRAFF_CAMPO22=0\r\nRAFF_CAMPO32=2\r\n";

// Ground crossing the project twice, a further layer with vertices closer than 2.6 m.
const QByteArray kSheetGround = sheetLayerPart("TERRENO", 7, {{-12, 102.4}, {-6, 101.2}, {-1, 100.2}, {2, 99.6}, {9, 100.9}, {15, 101.8}});
// The ground meets this line at about x = -3.1, where 101.2 - 0.2 * 2.9 = 100.62, and again near x
// = 7.15. It lies below the project between those points and above it on both sides, so moving a
// vertex can change which areas exist.
const QByteArray kSheetProject = sheetLayerPart("PROGETTO", 7, {{-10, 100.5}, {-4, 100.62}, {4, 100.62}, {10, 100.5}}, "Q");
const QByteArray kSheetFurther = sheetLayerPart("BONIFICA", 7, {{-9, 100.2}, {-8, 100.3}, {-7.5, 100.31}, {0, 100.4}, {8, 100.2}}, "B");
const QByteArray kSheetCommands = "[COMANDICAD@7]\r\nCOMANDI=\r\nLINEA 0 100 5 101\r\nFINE\r\n";

// Code 7 must match the suffix of the parts above, while Number is a separate value. Origin 15 is
// half of the 30 long trace, and Levels[1] equals the project's level at x = 0.
TSectionRecord sheetSection7()
{
    TSectionRecord r;
    r.Number = 1;
    r.Code = 7;
    r.Name = QStringLiteral("S7");
    r.Axis = QStringLiteral("A1");
    r.Progressive = 120.0;
    r.Levels[0] = 100.2;
    r.Levels[1] = 100.62;
    r.LevelFlags = 3;
    r.E1 = 0;
    r.N1 = 0;
    r.E2 = 30;
    r.N2 = 0;
    r.Origin = 15;
    return r;
}

// The form keeps pointers to the server and the menu, so both are declared before it and outlive
// it on destruction.
struct TSheetFixture {
    QTemporaryDir dir;
    QString sez;
    TRecordingKelvast cad;
    QMenu layers;
    TFormMODSEZ form;

    TSheetFixture(const QByteArray &settings, const QByteArray &parts)
    {
        // Settings and sections share a folder and the stem PRJ; load() hands the form only the
        // .SEZ path.
        sez = dir.filePath(QStringLiteral("PRJ.SEZ"));
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")), settings);
        testsupport::writeBytes(sez, parts);
        for (const char *name : {"TERRENO", "PROGETTO", "BONIFICA"}) {
            QAction *a = layers.addAction(QString::fromLatin1(name));
            a->setCheckable(true);
        }
        layers.actions().first()->setChecked(true);
        cad.RealDecimals = 3;
        testsupport::AttachChannel(cad);
        form.AttachCad(&cad);
        form.SetLayersMenu(&layers);
    }
    // The archive is set before the section is loaded, and the log is emptied last, so what a test
    // reads starts with its own drawing calls.
    void load(const TSectionRecord &record, QWidget *archive = nullptr)
    {
        form.ResetForFile(sez, true, false);
        form.SetTemplateArchive(archive);
        form.LoadSection(record);
        cad.Calls.clear();
    }
};

QStringList sheetGoldenLog(const QString &name)
{
    // Skipping empty parts drops the final line break that checkSheetGolden writes, which would
    // otherwise add an empty entry.
    return QString::fromUtf8(testsupport::readBytes(testsupport::dataPath(QStringLiteral("sections/") + name)))
        .split(QStringLiteral("\n"), Qt::SkipEmptyParts);
}

void checkSheetGolden(const QString &name, const QStringList &calls)
{
    // With the variable set, the log is written before it is read back below, so that run compares
    // the calls with themselves and only renews the golden file.
    if (qEnvironmentVariableIsSet("TVX_WRITE_GOLDEN"))
        testsupport::writeBytes(testsupport::dataPath(QStringLiteral("sections/") + name), (calls.join(u'\n') + u'\n').toUtf8());
    EXPECT_EQ(calls.join(u'\n').toStdString(), sheetGoldenLog(name).join(u'\n').toStdString()) << name.toStdString();
}

} // namespace

TEST(SectionSheetsOnTheServer, GoldenLogsOfTheDrawingCases)
{
    const QByteArray all = kSheetGround + kSheetProject + kSheetFurther + kSheetCommands;
    struct Case {
        const char *file;
        QByteArray settings;
        QByteArray parts;
        // Left empty, the record is used unchanged; the viaduct case uses it to choose a template,
        // and is also the one that passes the archive.
        std::function<void(TSectionRecord &)> record;
        int kind; // 0, 1: cross section in that mode; 2: ground and project sheet
        double marginLeft = 0.0, marginBottom = 0.0;
        bool archive = false;
    } cases[] = {
        {"sheet_crossing.log", kSheetLayers + "FLAGSEZTRASV@3=0\r\n" + kSheetPairs, all, {}, 0},
        {"sheet_further_layers.log", kSheetLayers + kSheetPairs, all, {}, 0},
        {"sheet_area_solids.log", kSheetLayers + kSheetPairs, all, {}, 1},
        {"sheet_progressive.log", kSheetLayers + "[SEZIONE]\r\nFLAGPROGSEZ@=1\r\nFLAGTRACCIASCALASEZ@=0\r\n", all, {}, 0},
        {"sheet_level_print_mode.log", kSheetLayers + "[SEZIONE]\r\nTIPOSTAMPAQUOTESEZ@=1\r\n", all, {}, 0},
        {"sheet_viaduct.log", kSheetLayers + kSheetPairs,
         all + "[EX_STRADALE_@7]\r\nESISTE=1\r\nTIPOSCARPA=5\r\nMURO_FLAG_SX=1\r\nMURO_Z_SX=97.000\r\n",
         [](TSectionRecord &r) {
             r.TemplateFamily = QStringLiteral("STANDARD");
             r.TemplateNumber = 1;
         },
         0, 0.0, 0.0, true},
        {"sheet_clipping.log", kSheetLayers + kSheetPairs,
         all + "[DATITAGLIOSEZ@7]\r\nFLAGTAGLIATA=3\r\nPROGSXTAGLIATA=-5.000\r\nPROGDXTAGLIATA=6.000\r\n", {}, 0},
        {"sheet_margins.log", kSheetLayers + kSheetPairs, all, {}, 0, 1.5, 2.0},
        {"sheet_data_table.log", kSheetLayers + kSheetPairs, all, {}, 2},
    };
    for (const Case &c : cases) {
        // A new fixture per case keeps files, form state and recorded calls from carrying over to
        // the next log.
        TSheetFixture f(c.settings, c.parts);
        TFormArchivioSezioniTipo archive;
        archive.OpenArchive(f.dir.filePath(QStringLiteral("PRJ.SXP")), false);
        TSectionRecord r = sheetSection7();
        if (c.record)
            c.record(r);
        f.load(r, c.archive ? &archive : nullptr);
        f.cad.CommandText = QStringLiteral("LINEA 0 100 5 101\r\n");
        // Only the margins case starts with y at 0; the others start at -1.
        double x = 0.0, y = c.marginLeft > 0 ? 0.0 : -1.0;
        if (c.kind == 2)
            f.form.DrawSectionSheet(x, y);
        else
            f.form.DrawCrossSection(x, y, c.kind, c.marginLeft, c.marginBottom);
        // Both coordinates are passed to the drawing as variables, so their final values go in as
        // the last line and the golden log covers the returned position too.
        f.cad.Calls << QStringLiteral("X=%1 Y=%2").arg(TRecordingKelvast::num(x), TRecordingKelvast::num(y));
        checkSheetGolden(QString::fromLatin1(c.file), f.cad.Calls);
    }
}

// A failed call in the middle of a sheet: the group is closed and the updates resumed before
// the failure reaches the caller, and the position stays.
TEST(SectionSheetsOnTheServer, AFailedCallClosesTheGroupAndResumesTheUpdates)
{
    for (int kind : {0, 2}) {
        TSheetFixture f(kSheetLayers + kSheetPairs, kSheetGround + kSheetProject);
        f.load(sheetSection7());
        // Armed after load(), so the failure falls in the drawing itself, at its third text call.
        f.cad.FailNthCall(QStringLiteral("traccia_Testo"), 3);
        double x = 0.0, y = -1.0;
        EXPECT_ANY_THROW(kind == 0 ? f.form.DrawCrossSection(x, y, 0, 0, 0) : f.form.DrawSectionSheet(x, y));
        EXPECT_EQ(x, 0.0);
        EXPECT_EQ(y, -1.0);
        ASSERT_GE(f.cad.Calls.size(), 2);
        // Order matters here: the group's closing must be the last call but one and the sheet
        // update the very last. The size check above keeps this index valid.
        EXPECT_TRUE(f.cad.Calls[f.cad.Calls.size() - 2].startsWith(QStringLiteral("Fine_Blocco(0"))) << f.cad.Calls.join(u'\n').toStdString();
        EXPECT_EQ(f.cad.Calls.last(), QStringLiteral("Aggiorna_foglio()"));
        // No move of objects may have been sent once the drawing failed.
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Trasla_Oggetti")), 0);
    }

    // A correlated drawing cut short: abandoning it closes the group and resumes the updates.
    TSheetFixture f(kSheetLayers + kSheetPairs, kSheetGround + kSheetProject);
    f.load(sheetSection7());
    // Here the group is opened by the caller, not by the drawing, so after a failure the caller
    // has to end it with AbandonSectionGroup.
    f.form.BeginSectionGroup();
    f.cad.FailNthCall(QStringLiteral("traccia_retta"), 2);
    // The extents start inverted, so any real coordinate is beyond them.
    double xMax = -1e300, zMax = -1e300, xMin = 1e300, zMin = 1e300, top = 0;
    EXPECT_ANY_THROW(f.form.DrawCorrelatedSection(xMax, zMax, xMin, zMin, top, true));
    // Emptied after the failure, so the exact comparison below sees just the two calls that
    // abandoning sends.
    f.cad.Calls.clear();
    f.form.AbandonSectionGroup();
    EXPECT_EQ(f.cad.Calls.join(u'|').toStdString(), "Fine_Blocco(0)|Aggiorna_foglio()");
}
