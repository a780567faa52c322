// The profile the grade lines editor draws: a golden call log, the curve messages, the empty
// frame and a drawing whose call fails.
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/FormMODLIV.h"
#include "foundation/core/TOPOGTYPES.h"
#include "sections_double.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QDataStream>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace alignment;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

// Runs the grade lines editor on a temporary project, a recording server and a sections double, so
// that its drawing can be compared as text. The constructor writes the project files and connects
// the form. A test then adds its sections or terrain, calls EditAxis, which already draws once,
// redraws through the widgets if needed and reads the calls back. In those calls the abscissa is
// the progressive and the ordinate is ten times the level. The form is declared after the server,
// the sections and the menu whose addresses it receives, so it is destroyed before them.
struct TProfileFixture {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString liv;
    TRecordingKelvast cad;
    testsupport::TAxisSectionsDouble sections;
    QMenu layers;
    TFormMODLIV form;
    TPercors path;

    explicit TProfileFixture(const QByteArray &gradeLines)
    {
        liv = dir.filePath(QStringLiteral("PRJ.LIV"));
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")), "[STRATI]\r\nNUM@=3\r\n");
        testsupport::writeBytes(liv, gradeLines);
        for (const char *name : {"TERRENO", "PROGETTO", "BONIFICA"})
            layers.addAction(QString::fromLatin1(name))->setCheckable(true);
        // Index 1 is PROGETTO, the layer under which the tests write their main grade line, so
        // that line is the current one and other layers come as background.
        layers.actions()[1]->setChecked(true);
        // A 60 m straight.
        path.Add(new Trettifilo(0, 0, 60, 0, 0, 80, 2.5, 2.5, 0));
        sections.path = &path;
        // The golden strings depend on this: reals are logged with three decimals, as in
        // "120.000".
        cad.RealDecimals = 3;
        testsupport::AttachChannel(cad);
        form.AttachCad(&cad);
        form.SetLayerMenu(&layers);
        form.ResetForFile(liv, &sections);
    }
    void writeTerrainProfile(const QString &layer, const std::vector<std::pair<double, double>> &points)
    {
        // The file name is built from the project file, axis A and the layer, so a test that opens
        // another axis would not match it.
        QFile f(foundation::ProfileFromDtmFileName(liv, QStringLiteral("A"), layer));
        // A failed assertion leaves this helper alone; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QDataStream out(&f);
        // QDataStream writes big-endian unless told otherwise. The file is a 32-bit count followed
        // by pairs of 8-byte doubles: two points take 4 + 4 * 8 = 36 bytes.
        out.setByteOrder(QDataStream::LittleEndian);
        out << qint32(points.size());
        for (auto [x, y] : points)
            out << x << y;
    }
    // The calls from the group's opening to its closing.
    QStringList group() const
    {
        // Both indexes keep the last match, so after several redraws the newest drawing is
        // returned.
        int from = -1, to = -1;
        for (int i = 0; i < cad.Calls.size(); ++i) {
            if (cad.Calls[i].startsWith(QStringLiteral("Nuovo_Blocco")))
                from = i;
            else if (cad.Calls[i].startsWith(QStringLiteral("Fine_Blocco")))
                to = i;
        }
        // An opening without a later closing gives an empty list: with no closing at all, -1 is
        // below any opening, and a closing left from an earlier drawing also lies before it.
        return from < 0 || to < from ? QStringList() : cad.Calls.mid(from, to - from + 1);
    }
};

} // namespace

TEST(FormMODLIVDrawing, ProfileWithTwoLayersCurvesMasterLevelsAndTerrain)
{
    TProfileFixture fx("[A@PROGETTO]\r\nNUMERO=3\r\nPROG@1=0\r\nQUOTA@1=10\r\nPROG@2=50\r\nQUOTA@2=12\r\nRAGGIO@2=500\r\n"
                       "PROG@3=100\r\nQUOTA@3=10\r\n"
                       "[A@BONIFICA]\r\nNUMERO=2\r\nPROG@1=0\r\nQUOTA@1=9\r\nPROG@2=100\r\nQUOTA@2=9\r\n");
    fx.sections.add(QStringLiteral("S1"), 0, 9.5);
    // The parent number 1 leads to the one entry of projectList below. Its level 11 is drawn at
    // the progressive of S2, so the master mark is expected at (100, 110) and not at the parent's
    // own 40.
    fx.sections.add(QStringLiteral("S2"), 100, 9.8).parent = 1;
    testsupport::TSectionDouble parent;
    parent.name = QStringLiteral("P");
    parent.comment = QStringLiteral("c");
    parent.progressive = 40;
    parent.levels[1] = 11;
    parent.bits = 2;
    fx.sections.projectList.push_back(parent);
    // Levels 9 and 9.4 become the expected line from 90 to 94. The file has to exist before the
    // axis is opened, since the menu is read right after.
    fx.writeTerrainProfile(QStringLiteral("PROGETTO"), {{0, 9}, {100, 9.4}});
    fx.form.EditAxis({0, 1, QStringLiteral("A"), 1});
    auto *dtm = fx.form.findChild<QMenu *>(QStringLiteral("PopMenuPolDTM"));
    // Stops the test here if the menu is empty, because the next line takes its first action.
    ASSERT_EQ(dtm->actions().size(), 1);
    dtm->actions()[0]->trigger();
    fx.form.findChild<QAction *>(QStringLiteral("Sezioni1"))->trigger();
    fx.form.findChild<QAction *>(QStringLiteral("Quotemaster1"))->trigger();
    // Terrain profile (34), ground (13), current layer (23) with its nodes, the other layer
    // (17), the master level and its label, the section labels, the axes, the vertical curve
    // of vertex 2 (T 20, mid-ordinate -0.4) and the curvature band of a straight.
    const QStringList expected{
        "Nuovo_Blocco(\"TERRENO_TOPOG\", 0, 12, 0)",
        "traccia_retta(0.000, 90.000, 0.000, 100.000, 94.000, 0.000, 34, 0)",
        "traccia_retta(0.000, 95.000, 0.000, 100.000, 98.000, 0.000, 13, 0)",
        "traccia_Nodo(0.000, 100.000, 0.000, 1, -14.000, 16, 0)",
        "traccia_Nodo(50.000, 120.000, 0.000, 2, -14.000, 16, 0)",
        "traccia_retta(0.000, 100.000, 0.000, 50.000, 120.000, 0.000, 23, 0)",
        "traccia_Nodo(100.000, 100.000, 0.000, 3, -14.000, 16, 0)",
        "traccia_retta(50.000, 120.000, 0.000, 100.000, 100.000, 0.000, 23, 0)",
        "traccia_retta(0.000, 90.000, 0.000, 100.000, 90.000, 0.000, 17, 0)",
        "traccia_Nodo(100.000, 110.000, 0.000, -2, -14.000, 16, 0)",
        "traccia_Testo(100.000, 110.000, 0.000, \" A:P\\c (11.000)\", -14.000, 90.000, true, 16, 0)",
        "traccia_Testo(0.000, 95.000, 0.000, \"S1\", -14.000, 0.000, true, 16, 0)",
        "traccia_Testo(0.000, 95.000, 0.000, \" 0.000 (9.500)\", -14.000, 90.000, false, 12, 0)",
        "traccia_Testo(100.000, 98.000, 0.000, \"S2\", -14.000, 0.000, true, 16, 0)",
        "traccia_Testo(100.000, 98.000, 0.000, \" 100.000 (9.800)\", -14.000, 90.000, false, 12, 0)",
        "traccia_retta(0.000, 89.000, 0.000, 100.000, 89.000, 0.000, 16, 0)",
        "traccia_retta(0.000, 89.000, 0.000, 0.000, 120.000, 0.000, 16, 0)",
        "traccia_retta(0.000, 89.000, 0.000, 0.000, 100.000, 0.000, 24, 0)",
        "traccia_retta(30.000, 89.000, 0.000, 30.000, 112.000, 0.000, 24, 0)",
        "traccia_retta(50.000, 89.000, 0.000, 50.000, 116.000, 0.000, 24, 0)",
        "traccia_retta(70.000, 89.000, 0.000, 70.000, 112.000, 0.000, 24, 0)",
        "traccia_retta(30.000, 112.000, 0.000, 50.000, 116.000, 0.000, 24, 0)",
        "traccia_retta(50.000, 116.000, 0.000, 70.000, 112.000, 0.000, 24, 0)",
        "traccia_retta(100.000, 89.000, 0.000, 100.000, 100.000, 0.000, 24, 0)",
        "set_punto(0.000, 82.800, 0.000, 1)",
        "set_punto(100.000, 82.800, 0.000, 2)",
        "set_punto(100.000, 89.000, 0.000, 3)",
        "set_punto(0.000, 89.000, 0.000, 4)",
        "Poligono(4, \"\", 1.000, 13, false, 0)",
        "traccia_retta(0.000, 84.350, 0.000, 100.000, 84.350, 0.000, 12, 0)",
        "traccia_quotatura(0.000, 84.350, 0.000, 60.000, 84.350, 0.000, \"\", \"L=60.000\", 0.310, 1.000, 0.000, false, 3, 23, -2, 0)",
        "Fine_Blocco(0)",
    };
    // For the curve, the slopes are 0.04 and -0.04, so T = 500 * 0.08 / 2 = 20 and the tangent
    // points lie at 30 and 70 on level 11.2, ordinate 112. The mid-ordinate 20 * 20 / (2 * 500) =
    // 0.4 lowers the middle from 120 to 116.
    EXPECT_EQ(fx.group().join(u'\n'), expected.join(u'\n'));
}

TEST(FormMODLIVDrawing, CurvesWithoutRoomAreReportedAtEveryRedraw)
{
    // Slope changes of 0.04 at vertices 2 and 3: radius 300 gives tangents of 6 m, 10 m apart.
    TProfileFixture fx("[A@PROGETTO]\r\nNUMERO=4\r\nPROG@1=0\r\nQUOTA@1=0\r\nPROG@2=10\r\nQUOTA@2=0.2\r\nRAGGIO@2=300\r\n"
                       "PROG@3=20\r\nQUOTA@3=0\r\nRAGGIO@3=300\r\nPROG@4=30\r\nQUOTA@4=0.2\r\n");
    // The answers are queued before the call, since the messages come up while EditAxis is still
    // drawing. Two tangents of 6 m need 12 m where only 10 are free, so both vertices are
    // reported.
    for (int i = 0; i < 2; ++i)
        fx.dialogs.expectMessage();
    fx.form.EditAxis({0, 1, QStringLiteral("A"), 0});
    for (int i = 0; i < 2; ++i)
        fx.dialogs.expectMessage();
    // The second pair of messages comes from this redraw, with the rows unchanged.
    FormDriver(&fx.form).click(QStringLiteral("ridis_butt"));
    const QString r2 = QStringLiteral("R2 Raggio eccessivo"), r3 = QStringLiteral("R3 Raggio eccessivo");
    EXPECT_EQ(fx.dialogs.messages(), (QStringList{r2, r3, r2, r3}));
    // The radius stays in the grid; the grade line runs straight through the vertex, and only
    // the end vertices get their mark.
    EXPECT_EQ(fx.form.GetVertexRow(2).radius, 300);
    EXPECT_TRUE(fx.group().contains(QStringLiteral("traccia_retta(0.000, 0.000, 0.000, 10.000, 2.000, 0.000, 23, 0)")));
    // A curve that fits adds five more calls with 24: three verticals and two chords, as in the
    // golden log above.
    EXPECT_EQ(fx.group().filter(QStringLiteral(", 24, 0)")).size(), 2);
}

TEST(FormMODLIVDrawing, EmptyProfilesDrawTheDefaultFrame)
{
    // No point at all, and points none of which is flagged (sections without ground level).
    for (bool sectionsWithoutLevels : {false, true}) {
        // A new fixture for each case, so neither the sections nor the recorded calls carry over.
        TProfileFixture fx("");
        if (sectionsWithoutLevels) {
            fx.sections.add(QStringLiteral("S1"), 20, 0, false);
            // Progressive 700 lies far outside the default width of 100: if unflagged points
            // counted towards the extents, the frame would grow.
            fx.sections.add(QStringLiteral("S2"), 700, 0, false);
        }
        fx.form.EditAxis({0, 1, QStringLiteral("A"), 0});
        EXPECT_EQ(fx.group(), (QStringList{"Nuovo_Blocco(\"TERRENO_TOPOG\", 0, 12, 0)",
                                           "traccia_retta(0.000, 0.000, 0.000, 100.000, 0.000, 0.000, 16, 0)",
                                           "traccia_retta(0.000, 0.000, 0.000, 0.000, 5.000, 0.000, 16, 0)", "Fine_Blocco(0)"}))
            << sectionsWithoutLevels;
    }
}

TEST(FormMODLIVDrawing, AFailedCallClosesTheGroupAndResumesUpdates)
{
    TProfileFixture fx("[A@PROGETTO]\r\nNUMERO=2\r\nPROG@1=0\r\nQUOTA@1=10\r\nPROG@2=100\r\nQUOTA@2=11\r\n");
    fx.form.EditAxis({0, 1, QStringLiteral("A"), 1});
    const qsizetype before = fx.cad.Calls.size();
    // The count covers the whole recording, including the drawing made by EditAxis, so one more
    // than the count so far is the first line of the coming redraw.
    fx.cad.FailNthCall(QStringLiteral("traccia_retta"), fx.cad.CountOf(QStringLiteral("traccia_retta")) + 1);
    fx.dialogs.expectMessage();
    FormDriver(&fx.form).click(QStringLiteral("ridis_butt"));
    const QStringList calls = fx.cad.Calls.mid(before);
    // A list search with a regular expression must match the whole entry, hence the trailing ".*".
    // The first line after the mark is the one that fails, as failed calls are recorded too.
    const int failed = static_cast<int>(calls.indexOf(QRegularExpression(QStringLiteral("traccia_retta.*"))));
    // With -1 the comparison below would start from the first call and hide the real cause.
    ASSERT_GE(failed, 0);
    // The exact list also proves that nothing more is drawn after the failure.
    EXPECT_EQ(calls.mid(failed + 1), (QStringList{"Fine_Blocco(0)", "Aggiorna_foglio()"}));
    EXPECT_EQ(fx.dialogs.messages().size(), 1);
}
