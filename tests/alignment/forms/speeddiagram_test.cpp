// The speed diagram: golden call logs of its cases, the scale, and a failing server call.
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/FormVertici.h"
#include "alignment/forms/SpeedDiagram.h"
#include "platform/core/automation.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/engine/enginefillet.h"
#include "support/gui/scripteddialogs.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace alignment;
using testsupport::TRecordingKelvast;

namespace {

// Straights and arcs of given lengths and speeds, one after the other along the progressive.
struct TDiagramPath {
    TPercors path;
    // Where the next element starts. After straight(300).arc(200, 80) it is 500.
    double progressive = 0;
    // Returns the path itself, so that a test chains the elements in the order they follow along
    // the axis.
    TDiagramPath &straight(double L)
    {
        // The coordinates do not depend on the elements before; the progressive alone places this
        // one after them.
        path.Add(new Trettifilo(0, 0, L, 0, progressive, 0, 2.5, 2.5, 0));
        progressive += L;
        return *this;
    }
    TDiagramPath &arc(double L, double V)
    {
        // The radius 500 and the angle L / 500 belong together: 200 m turn 0.4 rad, and 500 times
        // 0.4 is again 200 m.
        path.Add(new TArco(2, 0, 0, 0, 0, 0, 0, 0, 0, 500, 0, L / 500, progressive, V, 0, 2.5, 2.5));
        progressive += L;
        return *this;
    }
};

// Returns the whole log of the recorder, so each drawing needs a fresh one. If Draw throws,
// nothing is returned, but the calls made so far can still be read from cad.
QStringList draw(TDiagramPath &p, TSpeedDiagramSettings s, TRecordingKelvast &cad)
{
    // The expected texts have three decimals, so this is set before the first call is recorded.
    cad.RealDecimals = 3;
    TSpeedDiagram(&cad, p.path, s).Draw(QStringLiteral("/prog/terravox.DIS"));
    return cad.Calls;
}

TSpeedDiagramSettings settings(double vMax = 100, double vMin = 60, double vIniz = 60, double vFin = 60)
{
    TSpeedDiagramSettings s;
    s.vMax = vMax;
    s.vMin = vMin;
    s.vIniz = vIniz;
    s.vFin = vFin;
    return s;
}

// Empty parts are skipped, so the newline that ends the file does not become an extra, empty call.
QStringList goldenLog(const QString &name)
{
    return QString::fromUtf8(testsupport::readBytes(testsupport::dataPath(QStringLiteral("alignment/") + name)))
        .split(QStringLiteral("\n"), Qt::SkipEmptyParts);
}

} // namespace

TEST(SpeedDiagram, GoldenLogsOfItsCases)
{
    struct Case {
        const char *file;
        // A function rather than a finished path, so that every case fills its own new
        // TDiagramPath inside the loop.
        std::function<void(TDiagramPath &)> build;
        TSpeedDiagramSettings settings;
    };
    // The pair speed_difference_21 and speed_difference_20 differs only in the speed of the second
    // arc, 101 against 100, one on each side of the 20 km/h limit.
    const Case cases[] = {
        {"speed_one_arc.log", [](TDiagramPath &p) { p.straight(300).arc(200, 80).straight(300); }, settings()},
        {"speed_impossible.log", [](TDiagramPath &p) { p.straight(200).arc(100, 60).straight(50).arc(100, 100).straight(200); },
         settings()},
        {"speed_difference_21.log", [](TDiagramPath &p) { p.straight(300).arc(100, 80).straight(1500).arc(100, 101).straight(300); },
         settings(120, 60, 80, 80)},
        {"speed_difference_20.log", [](TDiagramPath &p) { p.straight(300).arc(100, 80).straight(1500).arc(100, 100).straight(300); },
         settings(120, 60, 80, 80)},
        {"speed_reaches_vmax.log", [](TDiagramPath &p) { p.straight(300).arc(100, 60).straight(2000).arc(100, 60).straight(300); },
         settings()},
        {"speed_start_at_arc_speed.log", [](TDiagramPath &p) { p.straight(300).arc(100, 80).straight(300); },
         settings(100, 60, 80, 60)},
        {"speed_short_start.log", [](TDiagramPath &p) { p.straight(10).arc(100, 80).straight(300); }, settings(100, 40, 40, 60)},
        {"speed_flat_scale.log", [](TDiagramPath &p) { p.straight(100).arc(100, 50).straight(100); }, settings(40, 50, 50, 50)},
    };
    for (const Case &c : cases) {
        TDiagramPath path;
        c.build(path);
        TRecordingKelvast cad;
        const QStringList calls = draw(path, c.settings, cad);
        const QString file = QString::fromLatin1(c.file);
        // With the variable set, the file is rewritten from this run before it is compared. The
        // comparison then proves only that the log survives writing and reading, not that the
        // drawing is right.
        if (qEnvironmentVariableIsSet("TVX_WRITE_GOLDEN"))
            testsupport::writeBytes(testsupport::dataPath(QStringLiteral("alignment/") + file), (calls.join(u'\n') + u'\n').toUtf8());
        EXPECT_EQ(calls, goldenLog(file)) << c.file;
    }
}

// Looks at single calls instead of whole logs, so a wrong stretch check shows up by its meaning
// and not as a difference between two long lists.
TEST(SpeedDiagram, StretchChecksAndAverage)
{
    struct Case {
        double v1, v2, between;
        // Expected numbers of filled shapes whose logged arguments end in 14, 0 for a failed
        // stretch and in 15, 0 for a passed one.
        int failed, passed;
        // Null when no text about the difference may appear.
        const char *message;
        bool average;
    };
    // From 80 to 101 the difference is 21 and fails; from 80 to 100 it is exactly 20 and passes,
    // so the limit itself is allowed. From 60 to 100 over only 50 m another message appears and
    // the average is left out.
    const Case cases[] = {
        {60, 100, 50, 1, 0, "DIFFERENZA VELOCITA ECCESSIVA", false},
        {80, 101, 1500, 1, 0, "DIFFERENZA VELOCITA >20 km/h", true},
        {80, 100, 1500, 0, 1, nullptr, true},
    };
    for (const Case &c : cases) {
        TDiagramPath p;
        p.straight(300).arc(100, c.v1).straight(c.between).arc(100, c.v2).straight(300);
        TRecordingKelvast cad;
        const QStringList calls = draw(p, settings(120, 60, 80, 80), cad);
        // Two filters in a row keep the calls that contain both texts.
        EXPECT_EQ(calls.filter(QStringLiteral(", 14, 0)")).filter(QStringLiteral("Traccia_solid")).size(), c.failed) << c.v2;
        EXPECT_EQ(calls.filter(QStringLiteral(", 15, 0)")).filter(QStringLiteral("Traccia_solid")).size(), c.passed) << c.v2;
        EXPECT_EQ(calls.filter(QStringLiteral("DIFFERENZA")).size(), c.message ? 1 : 0) << c.v2;
        if (c.message) {
            EXPECT_TRUE(calls.filter(QStringLiteral("DIFFERENZA")).first().contains(QString::fromLatin1(c.message)));
        }
        EXPECT_EQ(calls.filter(QStringLiteral("V. COMM.")).size(), c.average ? 1 : 0) << c.v2;
    }
}

TEST(SpeedDiagram, HeadingsAndScale)
{
    TDiagramPath p;
    p.straight(100).arc(100, 80).straight(100);
    TRecordingKelvast cad;
    const QStringList calls = draw(p, settings(), cad);
    // The block is opened before the updates are suspended, and both come before the first shape.
    EXPECT_EQ(calls.mid(0, 4), (QStringList{QStringLiteral("Nuovo_disegno(\"/prog/terravox.DIS\")"),
                                            QStringLiteral("Nuovo_Blocco(\"DIAGRAMMAVp_TOPOG\", 0, 23, 0)"),
                                            QStringLiteral("Non_aggiorna_foglio()"),
                                            QStringLiteral("Traccia_solid(-7.970, 0.030, 0.000, -1.030, 0.030, 0.000, -1.030, 15.970, "
                                                           "0.000, -7.970, 15.970, 0.000, 62, 0)")}));
    EXPECT_TRUE(calls.contains(QStringLiteral("traccia_Testo(-7.970, -0.970, 0.000, \"PROGRESSIVA (1:1000)\", 0.350, 0.000, false, 16, 0)")));
    // 1 m of progressive is 0.1 cm of paper: the arc from 100 m to 200 m.
    const double k = (16.0 - 1) / (100 - 55 + 5);
    // The speed scale spreads 15 cm over 50 km/h, so k is 0.3 cm per km/h. The arc's 80 km/h lie
    // 25 above the base of 55 and are drawn at 7.500.
    EXPECT_TRUE(calls.contains(QStringLiteral("traccia_retta(10.000, %1, 0.000, 20.000, %1, 0.000, 23, 0)").arg(QString::number((80 - 55) * k, 'f', 3))));
    // The block is closed first, then updates resume, and the zoom comes last.
    EXPECT_EQ(calls.mid(calls.size() - 3),
              (QStringList{QStringLiteral("Fine_Blocco(0)"), QStringLiteral("Aggiorna_foglio()"), QStringLiteral("Zoom_ex()")}));
}

// Not even the new drawing is asked for, so a path of straights alone leaves the CAD as it was.
TEST(SpeedDiagram, NothingWithoutArcs)
{
    TDiagramPath p;
    p.straight(100);
    TRecordingKelvast cad;
    EXPECT_TRUE(draw(p, settings(), cad).isEmpty());
}

// A failed call used to leave the group open and the sheet frozen.
TEST(SpeedDiagram, AFailedCallClosesTheGroupAndResumesUpdates)
{
    TDiagramPath p;
    p.straight(100).arc(100, 80).straight(100);
    TRecordingKelvast cad;
    // The fifth line is drawn after the block has been opened and the updates suspended, so both
    // have to be undone.
    cad.FailNthCall(QStringLiteral("traccia_retta"), 5);
    // The cleanup must not swallow the error: it still reaches the caller.
    EXPECT_ANY_THROW(draw(p, settings(), cad));
    // Stops the test here when the log is too short for the index below.
    ASSERT_GE(cad.Calls.size(), 2);
    EXPECT_TRUE(cad.Calls[cad.Calls.size() - 2].startsWith(QStringLiteral("Fine_Blocco")));
    EXPECT_EQ(cad.Calls.last(), QStringLiteral("Aggiorna_foglio()"));
    // The zoom belongs to a finished drawing and is left out after a failure.
    EXPECT_EQ(cad.CountOf(QStringLiteral("Zoom_ex")), 0);
}

// One form serves three attempts in turn: a record that is not a road, a road with a single
// vertex, and a complete road.
TEST(SpeedDiagram, TheEditorDrawsOnlyRoadAxesWithVertices)
{
    testsupport::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString pol = dir.filePath(QStringLiteral("PRJ.POL"));
    // Strada turns at a right angle in its second vertex, with radius 100 and speed 80. Corta has
    // one vertex and so no element to draw.
    testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=2\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\nNOME2=Corta\r\n"
                                 "TIPO2=Tracciato stradale\r\n"
                                 "[Strada]\r\nNUM@=3\r\nVERTICE1==0,0,0\r\nVERTICE2==300,0,0\r\nRAGGIO2=100\r\nVELOCITA2=80\r\n"
                                 "VERTICE3==300,300,0\r\n[Strada@STRADE]\r\nVMAX@=100\r\nVMIN@=60\r\nVINIZ@=60\r\nVFIN@=60\r\n"
                                 "[Corta]\r\nNUM@=1\r\nVERTICE1==0,0,0\r\n");
    TRecordingKelvast cad;
    testsupport::AnswerFilletsWithEngine(cad);
    TFormVertici form;
    form.AttachCad(&cad);
    form.ResetForFile(pol, false, nullptr, nullptr);
    TAxisRecord a;
    a.name = QStringLiteral("Strada");
    a.kind = 0;
    // Announced before the call, because the message is answered while ShowSpeedDiagram is still
    // running.
    dialogs.expectMessage();
    form.ShowSpeedDiagram(a);
    // The file lists Strada as a road, yet kind 0 in the record is enough for the refusal: the
    // record passed in decides.
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Opzioni disponibili solo per gli assi stradali")});
    EXPECT_EQ(cad.CountOf(QStringLiteral("Nuovo_Blocco")), 0);
    a.kind = 1;
    a.name = QStringLiteral("Corta");
    form.ShowSpeedDiagram(a);
    // Corta is a road by its kind, so this attempt gets past the first check and stops for want of
    // vertices.
    EXPECT_EQ(cad.CountOf(QStringLiteral("Nuovo_disegno")), 0);
    a.name = QStringLiteral("Strada");
    form.ShowSpeedDiagram(a);
    // The axis is loaded into the editor, as its title shows, but the window stays hidden.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ASSE : Strada"));
    EXPECT_FALSE(form.isVisible());
    // The list covers the whole test, so a single entry also shows that the first two attempts
    // opened no block.
    EXPECT_EQ(cad.CallsOf(QStringLiteral("Nuovo_Blocco")), QStringList{QStringLiteral("Nuovo_Blocco(\"DIAGRAMMAVp_TOPOG\", 0, 23, 0)")});
    EXPECT_EQ(cad.CountOf(QStringLiteral("Fine_Blocco")), 1);
}
