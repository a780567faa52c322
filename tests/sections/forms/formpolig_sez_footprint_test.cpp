// The footprint, outline and 3D model buttons of the sections window of an axis, on the
// recording double: what reaches the CAD server, the axis redrawn in style 3, and the group,
// the cursor, the section editor and the window given back on every way out.
#include "sections/forms/straight_axis_double.h"
#include "alignment/core/AxisVertices.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/forms/form_polig_sez.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QComboBox>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sections;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

// Eastwards from (1000, 2000), 0 to 500 m; the drawing style seen by each redraw is kept.
struct TFootprintAxis : testsupport::TStraightAxisDouble {
    // Starts at 2, a value other than the 3 of the footprint's redraw, so that a test can tell the
    // style used while drawing from the style given back afterwards.
    TFootprintAxis() : TStraightAxisDouble(500, false) { style = 2; }
};

// Section `code` of "A.1" mounted as a road of kind `kind`: platform at 100 between -5 and 5,
// slopes to -9 and 8 on ground `ground`; without project layer when `project` is false.
QByteArray roadSection(int code, double progressive, double ground, int kind = 1, bool project = true)
{
    // The section crosses the axis at easting 1000 + progressive, from northing 2020 down to 1980,
    // and the origin 20 puts its zero on the axis at 2000. At progressive 20 it runs from (1020,
    // 2020) to (1020, 1980). Each arg() fills the lowest place marker left, so the order of the
    // calls must follow %1 to %4.
    QByteArray s = QStringLiteral("[SEZIONE%1]\r\nCODICE=%1\r\nSEZIONE=S%1\r\nE1=%2\r\nN1=2020.000\r\nE2=%2\r\nN2=1980.000\r\n"
                                  "Asse=A.1\r\nProgr.=%3\r\nOrigine=20.000\r\nQUOTA_T=%4\r\nQUOTA_P=100.000\r\nFLAG_QUOTE=3\r\n"
                                  "TIPO=1\r\nNOMETIPO=STANDARD\r\n"
                                  "[TERRENO%1]\r\nNUMERO=2\r\nPROG@1=-20.000\r\nQUOTA@1=%4\r\nPROG@2=20.000\r\nQUOTA@2=%4\r\n")
                       .arg(code)
                       .arg(1000.0 + progressive, 0, 'f', 3)
                       .arg(progressive, 0, 'f', 3)
                       .arg(ground, 0, 'f', 3)
                       .toLatin1();
    // The outer points lie at ground height: ground 97 leaves the platform 3 m above it (fill),
    // ground 103 puts it 3 m below (cut). Without this block the section keeps its ground and its
    // road data.
    if (project)
        s += QStringLiteral("[PROGETTO%1]\r\nNUMERO=4\r\nPROG@1=-9.000\r\nQUOTA@1=%2\r\nPROG@2=-5.000\r\nQUOTA@2=100.000\r\n"
                            "PROG@3=5.000\r\nQUOTA@3=100.000\r\nPROG@4=8.000\r\nQUOTA@4=%2\r\n")
                 .arg(code)
                 .arg(ground, 0, 'f', 3)
                 .toLatin1();
    // Written with or without a project layer. The kind goes into TIPOSCARPA, and 0 is the value
    // the model test uses for a section that is not mounted.
    s += QStringLiteral("[EX_STRADALE_@%1]\r\nESISTE=1\r\nTIPOSCARPA=%2\r\nBORDOSCSX=5\r\nBORDOSCDX=5\r\nLARGPAVSX=3.5\r\nLARGPAVDX=3.5\r\n")
             .arg(code)
             .arg(kind)
             .toLatin1();
    return s;
}

// Members are destroyed in reverse order, so the form goes before the list, the editor, the axis,
// the menu and the CAD double whose addresses it was given, and the directory goes last. Keep that
// order when adding members.
struct TFootprintFixture {
    QTemporaryDir dir;
    QString pol, sez;
    TRecordingKelvast cad;
    QMenu layers;
    TFootprintAxis vertices;
    TFormSEZ list;
    TFormMODSEZ editor;
    TFormPg_sez form;
    ScriptedDialogs dialogs;

    // The files are written before any window is pointed at them, and the list and editor are set
    // up before the form receives them. This `kind` is that of the axis; the kind of each section
    // is already in the bytes passed in.
    explicit TFootprintFixture(const QByteArray &sections, int kind = 1)
    {
        pol = dir.filePath(QStringLiteral("PRJ.POL"));
        sez = dir.filePath(QStringLiteral("PRJ.SEZ"));
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")), "[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n");
        testsupport::writeBytes(sez, sections);
        for (const char *name : {"TERRENO", "PROGETTO"})
            layers.addAction(QString::fromLatin1(name))->setCheckable(true);
        // Only TERRENO is ticked; PROGETTO stays unticked, as a checkable action starts.
        layers.actions()[0]->setChecked(true);
        testsupport::AttachChannel(cad);
        list.AttachCad(&cad);
        editor.AttachCad(&cad);
        editor.SetLayersMenu(&layers);
        form.SetLayerChoiceMenu(&layers);
        form.AttachCad(&cad);
        list.ResetForFile(sez, false);
        list.LoadSections(false);
        editor.ResetForFile(sez, false, false);
        // The third null pointer is the place of the crossfall editor: these drawings run without
        // one.
        form.ResetForFile(pol, false, nullptr, nullptr, nullptr, &editor, &list, &vertices);
        form.ChooseAxis(alignment::TAxisRecord{0, 7, QStringLiteral("A.1"), kind});
        // Drops the calls made while setting up, so that the tests count only what follows.
        cad.Calls.clear();
    }
    // The CAD state is given back: no group left open, the cursor shown last, the editor free.
    void expectRestored(const char *what)
    {
        // Openings and closings are added up over the calls still recorded, so a test may clear
        // the record only while no group or polyline is open.
        EXPECT_EQ(cad.CountOf(QStringLiteral("Nuovo_Blocco")) + cad.CountOf(QStringLiteral("Nuova_polilinea")),
                  cad.CountOf(QStringLiteral("Fine_Blocco")) + cad.CountOf(QStringLiteral("Fine_polilinea")))
            << what;
        const QStringList cursor = cad.CallsOf(QStringLiteral("set_mostra_nascondi_cursore_w"));
        // Guards last() below, which must not be called on an empty list. A failure here leaves
        // only this helper; the calling test goes on.
        ASSERT_FALSE(cursor.isEmpty()) << what;
        EXPECT_TRUE(cursor.last().contains(QStringLiteral("true"))) << what << cursor.last().toStdString();
        EXPECT_TRUE(editor.Editor().SectionsFile().isEmpty()) << what;
        EXPECT_TRUE(form.isEnabled()) << what;
    }
};

// Against the platform at 100, the stretch from 0 to 20 is fill at both ends (97, 97) and the one
// from 20 to 40 passes from fill to cut (97, 103). NUMERO must follow the number of sections
// appended.
const QByteArray kThreeSections = "[GENERALI]\r\nNUMERO=3\r\nUCODICE=3\r\n" + roadSection(1, 0, 97) + roadSection(2, 20, 97) + roadSection(3, 40, 103);

} // namespace

TEST(TFormPg_sezFootprint, FootprintDrawnAsOneGroupWithTheAxisInStyle3AndRedrawnInPlace)
{
    TFootprintFixture f(kThreeSections);
    f.form.show();
    FormDriver drive(&f.form);
    // Forgets redraws made before the click, so the list compared below holds the button's own
    // redraw alone.
    f.vertices.redrawStyles.clear();
    drive.click(QStringLiteral("butt_ingombri"));
    EXPECT_EQ(f.vertices.redrawStyles, QList<int>{3});
    EXPECT_EQ(f.vertices.style, 2);
    const QStringList groups = f.cad.CallsOf(QStringLiteral("Nuovo_Blocco"));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_TRUE(groups[0].contains(QStringLiteral("INGOMBROPLANIMETRICO"))) << groups[0].toStdString();
    // Kept now because the second click must erase this very group.
    const std::int64_t first = f.form.FootprintGroup();
    EXPECT_GT(first, 0);
    // A fill stretch then a cut/fill change: lines on the fill, cut, platform and pavement layers.
    int onLayer[40] = {};
    for (const QString &call : f.cad.CallsOf(QStringLiteral("traccia_retta"))) {
        // A call is recorded as text, "name(a, b, ...)": the name and both brackets are cut off
        // and the rest is split at the commas. The layer is the seventh argument; it must stay
        // below 40, the size of the counters.
        const QStringList args = call.mid(call.indexOf('(') + 1).chopped(1).split(QStringLiteral(", "));
        ++onLayer[args[6].toInt()];
    }
    for (const int layer : {7, 13, 14, 16})
        EXPECT_GT(onLayer[layer], 0) << layer;
    f.expectRestored("footprint");

    // Again: the previous footprint is erased first.
    f.cad.Calls.clear();
    drive.click(QStringLiteral("butt_ingombri"));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita")).value(0), QStringLiteral("Elimina_Gruppo_entita(%1)").arg(first));
    f.expectRestored("footprint again");
}

TEST(TFormPg_sezFootprint, RefusalsAndFailuresGiveEverythingBack)
{
    {
        // The sections are still road sections; only the axis has kind 0, so the refusal comes
        // from the axis.
        TFootprintFixture f(kThreeSections, 0);
        f.dialogs.expectMessage();
        FormDriver(&f.form).click(QStringLiteral("butt_ingombri"));
        EXPECT_EQ(f.dialogs.messages().value(0), QStringLiteral("Opzione prevista solo per gli Assi stradali, e Reti tecnologiche"));
        f.dialogs.expectMessage();
        FormDriver(&f.form).click(QStringLiteral("ButtModello3d"));
        EXPECT_EQ(f.dialogs.messages().value(1), QStringLiteral("Opzione prevista solo per gli Assi stradali"));
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Nuovo_Blocco")), 0);
    }
    // A CAD call failing half-way, a section without project layer, a section off the axis.
    struct Case {
        const char *what;
        QByteArray sections;
        // Null when no CAD call is made to fail; an empty message below means that none is
        // announced or compared.
        const char *failing;
        QString message;
    };
    const std::vector<Case> cases{
        {"failed line", kThreeSections, "traccia_retta", QString()},
        {"no project", "[GENERALI]\r\nNUMERO=2\r\nUCODICE=2\r\n" + roadSection(1, 0, 97) + roadSection(2, 20, 97, 1, false), nullptr,
         QStringLiteral("Errore sezione :S2prog:20.000")},
    };
    for (const Case &c : cases) {
        TFootprintFixture f(c.sections);
        f.form.show();
        // The third line fails rather than the first, so that the drawing is interrupted part of
        // the way through.
        if (c.failing)
            f.cad.FailNthCall(QString::fromLatin1(c.failing), 3);
        if (!c.message.isEmpty())
            f.dialogs.expectMessage();
        FormDriver(&f.form).click(QStringLiteral("butt_ingombri"));
        if (!c.message.isEmpty())
            EXPECT_EQ(f.dialogs.messages().value(0), c.message) << c.what;
        EXPECT_TRUE(f.dialogs.allUsed()) << c.what;
        f.expectRestored(c.what);
    }
}

// A section without project points is left out of the outline instead of drawing to the origin.
TEST(TFormPg_sezFootprint, OutlineClosedRoundTheRoadAndSkippingASectionWithoutProject)
{
    // Only S1 and S3 have project points: two sides at two sections make four corners, hence four
    // closing lines. With S2 included there would be six.
    TFootprintFixture f("[GENERALI]\r\nNUMERO=3\r\nUCODICE=3\r\n" + roadSection(1, 0, 97) + roadSection(2, 20, 97, 1, false)
                        + roadSection(3, 40, 97));
    f.form.show();
    FormDriver(&f.form).click(QStringLiteral("Butt_polilineaIngombro"));
    ASSERT_EQ(f.cad.CountOf(QStringLiteral("Nuova_polilinea")), 1);
    const QStringList lines = f.cad.CallsOf(QStringLiteral("traccia_retta"));
    ASSERT_EQ(lines.size(), 4);
    for (const QString &l : lines) {
        EXPECT_TRUE(l.endsWith(QStringLiteral(", 29, 0)"))) << l.toStdString();
        EXPECT_FALSE(l.contains(QStringLiteral("(0, 0,"))) << l.toStdString();
    }
    EXPECT_GT(f.form.AuxGroup(), 0);
    f.expectRestored("outline");
}

TEST(TFormPg_sezFootprint, Model3DFacesAxisLineAndTheUnmountedSection)
{
    TFootprintFixture f(kThreeSections);
    f.form.show();
    FormDriver(&f.form).click(QStringLiteral("ButtModello3d"));
    EXPECT_EQ(f.form.findChild<QComboBox *>(QStringLiteral("Lista_viste"))->currentIndex(), int(TFormPg_sez::vModel3D));
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("Nuovo_Blocco")).value(0).contains(QStringLiteral("MODELLO3D_STRADA")));
    // Two stretches: two slope faces on 32 and two platform faces on 33 each.
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("traccia_3D_QUAD")), 8);
    EXPECT_GT(f.cad.CountOf(QStringLiteral("traccia_3D_TRIA")), 0);
    // As many points as sections, and one spline for the whole axis.
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("set_punto")), 3);
    const QStringList spline = f.cad.CallsOf(QStringLiteral("traccia_Spline_Fitting"));
    ASSERT_EQ(spline.size(), 1);
    EXPECT_TRUE(spline[0].startsWith(QStringLiteral("traccia_Spline_Fitting(0, false, 3, 1,"))) << spline[0].toStdString();
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Zoom_ex")), 1);
    f.expectRestored("model");

    // Here the axis is a road and only S2 has kind 0, so the button gets past the check on the
    // axis and stops at the section, before the axis line is drawn.
    TFootprintFixture g("[GENERALI]\r\nNUMERO=2\r\nUCODICE=2\r\n" + roadSection(1, 0, 97) + roadSection(2, 20, 97, 0));
    g.form.show();
    g.dialogs.expectMessage();
    FormDriver(&g.form).click(QStringLiteral("ButtModello3d"));
    EXPECT_TRUE(g.dialogs.messages().value(0).contains(QStringLiteral("Errore  Sezione non montata"))) << g.dialogs.messages().value(0).toStdString();
    EXPECT_EQ(g.cad.CountOf(QStringLiteral("traccia_Spline_Fitting")), 0);
    g.expectRestored("unmounted");
}
