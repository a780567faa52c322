#include "terrain_forms_fixture.h"

#include "shell/crash_walk.h"
#include "support/gui/lonewrites.h"

#include "terrain/forms/DtmTableView.h"
#include "platform/widgets/dialogs.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "terrain/forms/Dialogo_DTM.h"
#include "terrain/forms/FormLimitDTM.h"
#include "terrain/forms/Formlinee_discont.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using terrainforms::TBookDouble;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

// A project of five points on a 10 m square and its centre (one a 2D point), an edge across
// and the square as boundary; the points book holds the same points.
struct TDtmProject {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    TRecordingKelvast cad;
    TBookDouble book;
    terrain::TFormlinee_discont edges;
    terrain::TFormLimitDTM boundary;
    QString enq, vin;

    // inLine: four points on one line instead, without edges or boundary. pointOnFirstSide: a
    // seventh point G on the boundary's first side A-B, and no edge.
    explicit TDtmProject(bool inLine = false, bool pointOnFirstSide = false)
    {
        enq = dir.filePath(QStringLiteral("PRJ.ENQ"));
        vin = dir.filePath(QStringLiteral("PRJ.VIN"));
        struct TPoint {
            const char *name;
            double e, n, q;
            const char *code;
        };
        std::vector<TPoint> square = {{"A", 0, 0, 10, ""}, {"B", 10, 0, 11, ""}, {"C", 10, 10, 12, ""}, {"D", 0, 10, 13, ""},
                                      {"M", 6, 4, 20, ""}, {"F", 5, 6, 30, " 2d"}};
        if (pointOnFirstSide)
            square.push_back({"G", 5, 0, 10.5, ""});
        const std::vector<TPoint> line = {{"A", 0, 0, 10, ""}, {"B", 10, 0, 11, ""}, {"C", 20, 0, 12, ""}, {"D", 30, 0, 13, ""}};
        QByteArray bytes;
        int n = 0;
        for (const auto &p : inLine ? line : square) {
            bytes += QByteArray::number(++n) + "\r\n" + p.name + "\r\n" + QByteArray::number(p.e, 'f', 3) + "\r\n"
                     + QByteArray::number(p.n, 'f', 3) + "\r\n" + QByteArray::number(p.q, 'f', 3) + "\r\n" + p.code + "\r\n\r\n";
            book.add(QString::fromLatin1(p.name), p.e, p.n, p.q);
        }
        testsupport::writeBytes(enq, bytes);
        const QByteArray boundaryBlock("[FRONTIERA_EXT_DTM]\r\nNUM@=4\r\nVERTICE1=A\r\nVERTICE2=B\r\nVERTICE3=C\r\nVERTICE4=D\r\n");
        testsupport::writeBytes(vin, inLine             ? QByteArray("[VINCOLI SPIGOLI]\r\nNUM@=0\r\n")
                                     : pointOnFirstSide ? "[VINCOLI SPIGOLI]\r\nNUM@=0\r\n\r\n" + boundaryBlock
                                                        : "[VINCOLI SPIGOLI]\r\nNUM@=1\r\nVERTICEi1=A\r\nVERTICEf1=C\r\n\r\n" + boundaryBlock);
        cad.RealDecimals = 3;
        for (auto *f : {static_cast<QWidget *>(&edges), static_cast<QWidget *>(&boundary)})
            (void)f;
        edges.ResetForFile(vin, false, &book);
        edges.LoadEdges(false);
        boundary.ResetForFile(vin, false, &book);
        boundary.LoadBoundary(false);
    }
    terrain::TDtmWindows windows()
    {
        terrain::TDtmWindows w;
        w.book = &book;
        w.edges = &edges;
        w.boundary = &boundary;
        return w;
    }
};

// Every file of the project folder, by name.
QMap<QString, QByteArray> folderFiles(const QTemporaryDir &dir)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &f : QDir(dir.path()).entryInfoList(QDir::Files))
        files.insert(f.fileName(), testsupport::readBytes(f.filePath()));
    return files;
}

// The names of the files that were added, removed or changed since `before`.
QStringList changedFiles(const QTemporaryDir &dir, const QMap<QString, QByteArray> &before)
{
    const QMap<QString, QByteArray> now = folderFiles(dir);
    QStringList changed;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (now.value(it.key()) != it.value() || !now.contains(it.key()))
            changed << it.key();
    for (const QString &name : now.keys())
        if (!before.contains(name))
            changed << name;
    return changed;
}

const char *const kProducts[] = {"Creadisegno3D", "butt_tria_color", "butt_isocurve", "butt_isocurve_trian",
                                 "griglia_butt",  "butt_dis3d",      "butt_curve",    "Butt_colorMap"};

void expectNoProduct(FormDriver &drive)
{
    for (const char *button : kProducts)
        EXPECT_FALSE(drive.find<QToolButton>(QString::fromLatin1(button))->isEnabled()) << button;
}

// A points book at `enq`: P1..P9 on a 3 x 3 grid 10 m apart, all at `level`, or else rising
// 4 m a point from 54 m.
void writeGridBook(const QString &enq, std::optional<double> level = std::nullopt)
{
    QByteArray bytes;
    for (int n = 1; n <= 9; ++n)
        bytes += QByteArray::number(n) + "\r\nP" + QByteArray::number(n) + "\r\n" + QByteArray::number(10.0 * ((n - 1) % 3), 'f', 3)
                 + "\r\n" + QByteArray::number(10.0 * ((n - 1) / 3), 'f', 3) + "\r\n"
                 + QByteArray::number(level.value_or(50.0 + 4.0 * n), 'f', 3) + "\r\n\r\n\r\n";
    testsupport::writeBytes(enq, bytes);
}

// The dialog shown on a points book alone (none of the program's windows), its questions
// answered by the test's dialogs.
struct TDialogOnBook {
    ScriptedDialogs dialogs;
    TRecordingKelvast cad;
    terrain::TDialogo_DTM dialog;
    explicit TDialogOnBook(const QString &enq)
    {
        dialog.StartDtm(enq, &cad, terrain::TDtmWindows());
        dialog.show();
    }
};

// The points book's drawing, told among the CAD calls.
struct TPointsDrawing : terrain::IDtmPointsBook {
    TRecordingKelvast *cad = nullptr;
    QString PointName(int32_t) const override { return QString(); }
    void SetTextHeight(double) override {}
    void DrawPointsAnew(bool) override { cad->Calls << QStringLiteral("DrawPointsAnew"); }
};

} // namespace

TEST(TerrainModelDialog, StartLoadsTheProjectThenTriangulatesAndWritesItsSettingsOnClosing)
{
    TDtmProject p;
    terrain::TDialogo_DTM dialog;
    dialog.StartDtm(p.enq, &p.cad, p.windows());
    terrain::TDtm_Eng &engine = dialog.Engine();
    EXPECT_EQ(engine.PointCount, 5); // the 2D point stays out
    EXPECT_EQ(engine.BoundaryCount, 4);
    // The edge A-C and the four sides of the boundary.
    EXPECT_EQ(engine.EdgeCount, 5);
    auto *points = dialog.findChild<terrain::TDtmTableView *>(QStringLiteral("Griglia_punti"));
    EXPECT_EQ(points->Cells(0, 0), QStringLiteral("5 Punti"));
    EXPECT_EQ(points->Cells(0, 5), QStringLiteral("< 5 >"));
    EXPECT_EQ(points->Cells(3, 5), QStringLiteral("20.000"));
    EXPECT_FALSE(dialog.findChild<QToolButton *>(QStringLiteral("Creadisegno3D"))->isEnabled());
    EXPECT_EQ(p.book.calls.filter(QStringLiteral("SetViewStyle")).last(), QStringLiteral("SetViewStyle(0, 1)"));

    // Run modally through the seam: triangulate, then close.
    p.dialogs.expectForm(QStringLiteral("Dialogo_DTM"), [](QDialog &d) {
        FormDriver drive(&d);
        drive.click(QStringLiteral("Triangolaz_butt"));
        EXPECT_TRUE(drive.find<QToolButton>(QStringLiteral("Creadisegno3D"))->isEnabled());
        drive.click(QStringLiteral("Butt_esci"));
    });
    platform::dialogs::execDialog(dialog);
    EXPECT_EQ(engine.TriangleCount, 4);
    auto *triangles = dialog.findChild<terrain::TDtmTableView *>(QStringLiteral("Griglia_triangoli"));
    EXPECT_EQ(triangles->Cells(0, 0), QStringLiteral("4 Triangoli"));
    EXPECT_TRUE(QFile::exists(p.dir.filePath(QStringLiteral("PRJ.OBJDTM3D"))));
    const QString top = QString::fromLatin1(testsupport::readBytes(p.dir.filePath(QStringLiteral("PRJ.TOP"))));
    EXPECT_TRUE(top.contains(QStringLiteral("TOLLSEZPQ@=1.00000\r\n"))) << top.toStdString();
    EXPECT_TRUE(top.contains(QStringLiteral("QUOTAMINIMACURVE@=0.000\r\n")));

    // A second start reads the stored triangles back, since the points are the same.
    terrain::TDialogo_DTM again;
    again.StartDtm(p.enq, &p.cad, p.windows());
    EXPECT_EQ(again.Engine().TriangleCount, 4);
    EXPECT_TRUE(again.findChild<QToolButton *>(QStringLiteral("Creadisegno3D"))->isEnabled());
}

TEST(TerrainModelDialog, LeavingTheSettingsPageReloadsThePointsWithTheNewFilter)
{
    TDtmProject p;
    terrain::TDialogo_DTM dialog;
    dialog.StartDtm(p.enq, &p.cad, p.windows());
    FormDriver drive(&dialog);
    drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
    drive.setText(QStringLiteral("Edit_quotamax"), QStringLiteral("12"));
    // The boundary loses its corner D: it is dropped whole, with its message.
    p.dialogs.expectMessage();
    drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Calcolo Sezioni"));
    EXPECT_EQ(dialog.Engine().PointCount, 3); // 10, 11, 12: the upper bound is kept
    EXPECT_EQ(p.dialogs.messages(), QStringList{QStringLiteral("Vertice della frontiera non ammesso: 4")});
    EXPECT_EQ(dialog.Engine().BoundaryCount, 0);
    drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
    drive.setText(QStringLiteral("Edit_quotamax"), QStringLiteral("100"));
    drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Mappe a colori"));
    EXPECT_EQ(dialog.Engine().PointCount, 5);
}

TEST(TerrainModelDialog, EveryPointAndTriangleColumnIsInSightWithItsNumbers)
{
    TDtmProject p;
    terrain::TDialogo_DTM dialog;
    dialog.StartDtm(p.enq, &p.cad, p.windows());
    dialog.show();
    QCoreApplication::processEvents();
    QStringList hidden;
    for (const QString &name : {QStringLiteral("Griglia_punti"), QStringLiteral("Griglia_triangoli")}) {
        auto *grid = dialog.findChild<terrain::TDtmTableView *>(name);
        const bool coordinates = name == QLatin1String("Griglia_punti");
        const QFontMetrics fm(grid->font());
        for (int c = 0; c < grid->ColCount(); ++c) {
            const int right = grid->horizontalHeader()->sectionViewportPosition(c) + grid->columnWidth(c);
            if (right > grid->viewport()->width())
                hidden << QStringLiteral("%1 column %2 ends at %3 of %4").arg(name).arg(c).arg(right).arg(grid->viewport()->width());
            // A national-grid coordinate fits its cell, and an elevation.
            const QString widest = c <= 2 ? QStringLiteral("4512345.678") : QStringLiteral("-12345.678");
            if (coordinates && c > 0 && fm.horizontalAdvance(widest) + 6 > grid->columnWidth(c))
                hidden << QStringLiteral("%1 column %2 too narrow").arg(name).arg(c);
        }
    }
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u'\n').toStdString();
}

// The user's Cancel at the CAD window's question before a product replaces its drawing (the
// server answers E_ABORT) ends the product without a word and draws nothing; a CAD call that
// fails is still said.
TEST(TerrainModelDialog, ACancelAtTheDrawingQuestionEndsAProductWithoutAnError)
{
    TDtmProject p;
    terrain::TDialogo_DTM dialog;
    dialog.StartDtm(p.enq, &p.cad, p.windows());
    dialog.show();
    FormDriver drive(&dialog);
    drive.click(QStringLiteral("Triangolaz_butt"));
    drive.click(QStringLiteral("griglia_butt"));
    ASSERT_TRUE(p.dialogs.messages().isEmpty()) << p.dialogs.messages().join(u'\n').toStdString();
    p.cad.Failing.insert(QStringLiteral("Nuovo_disegno"), platform::E_ABORT);
    for (const char *button : {"butt_isocurve", "butt_isocurve_trian", "Creadisegno3D", "butt_tria_color", "butt_curve", "butt_dis3d"}) {
        const qsizetype before = p.cad.Calls.size();
        drive.click(QString::fromLatin1(button));
        const QStringList calls = p.cad.Calls.mid(before);
        ASSERT_FALSE(calls.isEmpty()) << button;
        EXPECT_TRUE(calls.last().startsWith(QStringLiteral("Nuovo_disegno"))) << button << ": " << calls.last().toStdString();
        EXPECT_TRUE(p.dialogs.messages().isEmpty()) << button << ": " << p.dialogs.messages().join(u'\n').toStdString();
    }
    p.cad.Failing.insert(QStringLiteral("Nuovo_disegno"), platform::E_FAIL);
    p.dialogs.expectMessage();
    drive.click(QStringLiteral("butt_isocurve"));
    EXPECT_TRUE(p.dialogs.allUsed());
    ASSERT_EQ(p.dialogs.messages().size(), 1);
    EXPECT_TRUE(p.dialogs.messages()[0].startsWith(QStringLiteral("Nuovo_disegno"))) << p.dialogs.messages()[0].toStdString();
}

// The memo's counter is shown at a reading pace, but what a product wrote last is what the memo
// shows once it ends; the points grid's Zt column takes the elevations on another model.
TEST(TerrainModelDialog, TheMemoShowsAProductsLastLinesAndTheGridTheComparedElevations)
{
    TDtmProject p;
    terrain::TDialogo_DTM dialog;
    dialog.StartDtm(p.enq, &p.cad, p.windows());
    dialog.show();
    FormDriver drive(&dialog);
    drive.click(QStringLiteral("Triangolaz_butt"));
    auto *memo = dialog.findChild<QPlainTextEdit *>(QStringLiteral("Messaggi"));
    for (const char *button : {"Creadisegno3D", "butt_tria_color", "butt_isocurve"}) {
        drive.click(QString::fromLatin1(button));
        const QStringList lines = memo->toPlainText().split(u'\n');
        ASSERT_EQ(lines.size(), 3) << button;
        EXPECT_EQ(lines[1], QStringLiteral("Attesa")) << button;
        EXPECT_EQ(lines[2], QStringLiteral("Ok")) << button;
        EXPECT_EQ(dialog.MemoLine(2), QStringLiteral("Ok")) << button;
    }

    // Another model 5 m higher answers inside the square only: M (6, 4) at 25, A on its corner.
    TDtmProject other;
    terrain::TDialogo_DTM higher;
    higher.StartDtm(other.enq, &other.cad, other.windows());
    terrain::TDtm_Eng &o = higher.Engine();
    for (int k = 1; k <= o.PointCount; ++k)
        o.Points[static_cast<std::size_t>(k)].z += 5;
    o.Triangulate();
    o.TrianglesChanged();
    QStringList listing;
    dialog.ComparePointLevels(o, listing);
    auto *points = dialog.findChild<terrain::TDtmTableView *>(QStringLiteral("Griglia_punti"));
    EXPECT_EQ(points->Cells(3, 5), QStringLiteral("20.000"));
    EXPECT_EQ(points->Cells(4, 5), QStringLiteral("25.000"));
    EXPECT_EQ(points->Cells(4, 1), QStringLiteral("15.000"));
    EXPECT_EQ(memo->toPlainText().split(u'\n').value(2), QStringLiteral("Ok"));
}

// Mended: after a triangulation that failed (points in one line), the progress box went on
// reading "Triangolazione in progress". It says the triangulation was not made, with either
// engine, and nothing is offered to draw.
// Points all in line, in a project with no edge and no boundary: both engines say that the
// points are in line (the STANDARD engine blamed the first constrained edge or boundary side).
TEST(TerrainModelDialog, AFailedTriangulationSaysSoInTheProgressBox)
{
    for (const char *engine : {"STANDARD", "TRIANGLE"}) {
        SCOPED_TRACE(engine);
        TDtmProject p(true);
        terrain::TDialogo_DTM dialog;
        dialog.StartDtm(p.enq, &p.cad, p.windows());
        dialog.show();
        FormDriver drive(&dialog);
        drive.chooseItem(QStringLiteral("Lista_MotoriDTM"), QString::fromLatin1(engine));
        p.dialogs.expectMessage();
        drive.click(QStringLiteral("Triangolaz_butt"));
        EXPECT_EQ(p.dialogs.messages().value(p.dialogs.messages().size() - 1),
                  QStringLiteral("Triangolazione non eseguita: i punti del modello sono tutti allineati e non formano alcun triangolo. "
                                 "Aggiungere punti fuori dall'allineamento."));
        EXPECT_EQ(dialog.MemoLine(1), QStringLiteral("Triangolazione non eseguita"));
        EXPECT_EQ(dialog.MemoLine(2), QStringLiteral("Nessun modello salvato"));
        EXPECT_EQ(dialog.Engine().TriangleCount, 0);
        EXPECT_FALSE(drive.find<QToolButton>(QStringLiteral("Creadisegno3D"))->isEnabled());
        EXPECT_TRUE(p.dialogs.allUsed()) << p.dialogs.messages().join(u'|').toStdString();
    }
}

// Mended: with the STANDARD engine and a search radius shorter than the gap between two blocks
// of points, the model took one block and the memo said "Attesa / Ok". A model that leaves points
// out says how many and why; one that takes them all says nothing more. Mended again: the why
// advised a longer search radius where the radius reached every point; it says where the points
// left out are and the causes that hold (sides closed on a thin triangle, a short radius).
TEST(TerrainModelDialog, AModelOfPartOfThePointsSaysHowManyItLeavesOutAndWhy)
{
    // Two blocks of 4 x 4 points 5 m apart, 20 m from each other.
    QTemporaryDir dir;
    const QString enq = dir.filePath(QStringLiteral("PRJ.ENQ"));
    QByteArray bytes;
    int n = 0;
    for (double x0 : {0.0, 35.0})
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                ++n;
                bytes += QByteArray::number(n) + "\r\nP" + QByteArray::number(n) + "\r\n" + QByteArray::number(x0 + 5 * i, 'f', 3) + "\r\n"
                         + QByteArray::number(5.0 * j, 'f', 3) + "\r\n" + QByteArray::number(100 + 0.1 * n, 'f', 3) + "\r\n\r\n\r\n";
            }
    testsupport::writeBytes(enq, bytes);
    struct Case {
        const char *engine, *radius, *message;
        const QString &file;
        const char *memo;
    };
    const Case cases[] = {
        {"STANDARD", "15", "Il modello lascia fuori 16 punti di 32: nessun triangolo li comprende.\nPunti fuori: n° 17, 18, 19, 20, 21, 22, "
                           "23, 24, 25, 26, 27, 28, … (tra E 35.000 e 50.000, N 0.000 e 15.000).\nIl raggio di ricerca (15.000 m) è "
                           "più corto dell'estensione dei punti (52.202 m): un lato non forma triangoli con punti più lontani. Aumentare "
                           "il raggio di ricerca.", enq, "16 / 32"},
        {"STANDARD", "50", nullptr, enq, nullptr},
        {"TRIANGLE", "15", nullptr, enq, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " + c.radius + " " + QFileInfo(c.file).fileName().toStdString());
        TDialogOnBook on(c.file);
        auto &[dialogs, cad, dialog] = on;
        FormDriver drive(&dialog);
        drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
        drive.setText(QStringLiteral("Edit_raggio"), QString::fromLatin1(c.radius));
        drive.chooseItem(QStringLiteral("Lista_MotoriDTM"), QString::fromLatin1(c.engine));
        if (c.message)
            dialogs.expectMessage();
        drive.click(QStringLiteral("Triangolaz_butt"));
        ASSERT_TRUE(dialogs.allUsed());
        ASSERT_TRUE(dialog.Engine().HasTriangles());
        if (c.message) {
            EXPECT_EQ(dialogs.messages().last(), QString::fromUtf8(c.message));
            EXPECT_EQ(dialog.MemoLine(1), QStringLiteral("Punti fuori dal modello"));
            EXPECT_EQ(dialog.MemoLine(2), QString::fromLatin1(c.memo));
        } else {
            EXPECT_EQ(dialog.MemoLine(2), QStringLiteral("Ok"));
        }
    }
}

// Mended: a model the STANDARD engine left mostly empty with a search radius that reaches every
// point advised a longer radius. A first constrained edge 106 m long over a grid of points 10 m
// apart: the seed triangle's two other sides each meet a point nearly in line with them, thinner
// than the minimum angle, and are closed without a triangle, so nothing more is built. The
// message names the points left out and that cause, and no radius.
TEST(TerrainModelDialog, SidesClosedOnAThinTriangleAreNamedAsTheCause)
{
    QTemporaryDir dir;
    const QString enq = dir.filePath(QStringLiteral("PRJ.ENQ")), vin = dir.filePath(QStringLiteral("PRJ.VIN"));
    TBookDouble book;
    QByteArray bytes;
    int n = 0;
    const auto add = [&](const QString &name, double e, double north) {
        bytes += QByteArray::number(++n) + "\r\n" + name.toLatin1() + "\r\n" + QByteArray::number(e, 'f', 3) + "\r\n"
                 + QByteArray::number(north, 'f', 3) + "\r\n100.000\r\n\r\n\r\n";
        book.add(name, e, north, 100);
    };
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i <= 10; ++i)
            add(QStringLiteral("P%1").arg(n + 1), 10.0 * i, 10.0 * j);
    add(QStringLiteral("S1"), -3, -3);
    add(QStringLiteral("S2"), 103, -3);
    testsupport::writeBytes(enq, bytes);
    testsupport::writeBytes(vin, "[VINCOLI SPIGOLI]\r\nNUM@=1\r\nVERTICEi1=S1\r\nVERTICEf1=S2\r\n");
    terrain::TFormlinee_discont edges;
    terrain::TFormLimitDTM boundary;
    edges.ResetForFile(vin, false, &book);
    edges.LoadEdges(false);
    boundary.ResetForFile(vin, false, &book);
    boundary.LoadBoundary(false);
    for (const char *engine : {"STANDARD", "TRIANGLE"}) {
        SCOPED_TRACE(engine);
        ScriptedDialogs dialogs;
        TRecordingKelvast cad;
        terrain::TDialogo_DTM dialog;
        terrain::TDtmWindows windows;
        windows.book = &book;
        windows.edges = &edges;
        windows.boundary = &boundary;
        dialog.StartDtm(enq, &cad, windows);
        dialog.show();
        FormDriver drive(&dialog);
        drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
        drive.setText(QStringLiteral("Edit_raggio"), QStringLiteral("1000"));
        drive.chooseItem(QStringLiteral("Lista_MotoriDTM"), QString::fromLatin1(engine));
        const bool own = std::strcmp(engine, "STANDARD") == 0;
        if (own)
            dialogs.expectMessage();
        drive.click(QStringLiteral("Triangolaz_butt"));
        ASSERT_TRUE(dialogs.allUsed());
        ASSERT_TRUE(dialog.Engine().HasTriangles());
        if (own) {
            EXPECT_EQ(dialogs.messages().last(),
                      QStringLiteral("Il modello lascia fuori 43 punti di 46: nessun triangolo li comprende.\nPunti fuori: n° 1, 2, 3, 4, "
                                     "5, 7, 8, 9, 10, 11, 12, 13, … (tra E 0.000 e 100.000, N 0.000 e 30.000).\nIl motore STANDARD ha "
                                     "chiuso 2 lati senza triangolo: il terzo punto trovato formava un angolo non oltre l'angolo minimo "
                                     "(1.0°) e il motore non ne cerca un altro, così la zona oltre quei lati resta fuori. Ridurre l'angolo "
                                     "minimo o usare il motore TRIANGLE."))
                << dialogs.messages().last().toStdString();
            EXPECT_EQ(dialog.MemoLine(2), QStringLiteral("43 / 46"));
        } else {
            EXPECT_EQ(dialog.MemoLine(2), QStringLiteral("Ok"));
        }
    }
}

// Mended: the contours of a model all at one level drew nothing and said nothing. Both contour
// products say that there is no contour line, and why.
TEST(TerrainModelDialog, ContoursOfAModelAtOneLevelSayThereIsNone)
{
    QTemporaryDir dir;
    const QString enq = dir.filePath(QStringLiteral("PRJ.ENQ"));
    writeGridBook(enq, 10.0);
    TDialogOnBook on(enq);
    auto &[dialogs, cad, dialog] = on;
    FormDriver drive(&dialog);
    drive.click(QStringLiteral("Triangolaz_butt"));
    ASSERT_TRUE(dialog.Engine().HasTriangles());
    for (const char *button : {"butt_isocurve", "butt_isocurve_trian"}) {
        SCOPED_TRACE(button);
        cad.Calls.clear();
        dialogs.expectMessage();
        drive.click(QString::fromLatin1(button));
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Nessuna curva di livello: il modello è tutto alla quota 10.000."));
        EXPECT_EQ(dialog.MemoLine(1), QStringLiteral("Nessuna curva di livello"));
        for (const QString &line : cad.CallsOf(QStringLiteral("traccia_retta")))
            EXPECT_FALSE(line.endsWith(QStringLiteral(", 10, 0)")) || line.endsWith(QStringLiteral(", 11, 0)"))) << line.toStdString();
    }
}

// Mended: the smoothed contours ("Griglia", then "Cubiche") of a model all at one level drew
// every edge of the grid as a contour line, and a level through one corner of a grid cell only
// drew lines of no length there. Neither is a contour: the product says that there is none, and
// why, as the model's own contours say it, and draws no contour line.
TEST(TerrainModelDialog, SmoothedContoursOfAFlatOrOneTriangleModelSayThereIsNone)
{
    const auto book = [](const std::vector<std::array<double, 3>> &points) {
        QByteArray bytes;
        int n = 0;
        for (const auto &p : points) {
            ++n;
            bytes += QByteArray::number(n) + "\r\nP" + QByteArray::number(n) + "\r\n" + QByteArray::number(p[0], 'f', 3) + "\r\n"
                     + QByteArray::number(p[1], 'f', 3) + "\r\n" + QByteArray::number(p[2], 'f', 3) + "\r\n\r\n\r\n";
        }
        return bytes;
    };
    std::vector<std::array<double, 3>> flat;
    for (int i = 0; i < 9; ++i)
        flat.push_back({10.0 * (i % 3), 10.0 * (i / 3), 100});
    const struct {
        const char *what;
        std::vector<std::array<double, 3>> points;
        const char *message;
    } cases[] = {
        {"all at 100.000", flat, "Nessuna curva di livello: il modello è tutto alla quota 100.000."},
        // One triangle rising from 100.000 at its corner (0, 0): level 100 meets the grid there only.
        {"one triangle", {{0, 0, 100}, {40, 0, 100.4}, {0, 40, 100.8}},
         "Nessuna curva di livello: nessun livello da 98.000 a 101.000 incontra la griglia (quote da 100.000 a 100.780)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString enq = dir.filePath(QStringLiteral("PRJ.ENQ"));
        testsupport::writeBytes(enq, book(c.points));
        TDialogOnBook on(enq);
        auto &[dialogs, cad, dialog] = on;
        FormDriver drive(&dialog);
        drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
        drive.setText(QStringLiteral("edit_dx"), QStringLiteral("2"));
        drive.setText(QStringLiteral("edit_dy"), QStringLiteral("2"));
        drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("CAlcolo"));
        drive.click(QStringLiteral("Triangolaz_butt"));
        ASSERT_TRUE(dialog.Engine().HasTriangles());
        drive.click(QStringLiteral("griglia_butt"));
        ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
        cad.Calls.clear();
        dialogs.expectMessage();
        drive.click(QStringLiteral("butt_curve"));
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_EQ(dialogs.messages().last().toStdString(), c.message);
        EXPECT_EQ(dialog.MemoLine(1), QStringLiteral("Nessuna curva di livello"));
        EXPECT_TRUE(cad.CallsOf(QStringLiteral("traccia_retta")).isEmpty()) << cad.CallsOf(QStringLiteral("traccia_retta")).join(u'\n').toStdString();
        EXPECT_TRUE(cad.CallsOf(QStringLiteral("traccia_Testo")).isEmpty());
    }
}

// Mended: "Curve" and "Cubiche" with "Quota minima" above the model said that there is no
// contour line but wrote the model's contours drawing over the last one's, with the points only.
// A run that draws no contour keeps the last drawing, as a failed triangulation keeps the model.
TEST(TerrainModelDialog, AContourRunThatDrawsNothingKeepsTheLastContoursDrawing)
{
    QTemporaryDir dir;
    const QString enq = dir.filePath(QStringLiteral("PRJ.ENQ"));
    writeGridBook(enq);
    TDialogOnBook on(enq);
    auto &[dialogs, cad, dialog] = on;
    FormDriver drive(&dialog);
    drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
    drive.setText(QStringLiteral("edit_dx"), QStringLiteral("2"));
    drive.setText(QStringLiteral("edit_dy"), QStringLiteral("2"));
    drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("CAlcolo"));
    drive.click(QStringLiteral("Triangolaz_butt"));
    ASSERT_TRUE(dialog.Engine().HasTriangles());
    drive.click(QStringLiteral("griglia_butt"));
    for (const char *button : {"butt_isocurve", "butt_curve"}) {
        SCOPED_TRACE(button);
        // A run that draws contours saves its drawing.
        drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
        drive.tick(QStringLiteral("checQuotaMinimaCurve"), true);
        drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("CAlcolo"));
        cad.Calls.clear();
        drive.click(QString::fromLatin1(button));
        ASSERT_EQ(cad.CallsOf(QStringLiteral("Salva_disegno")).size(), 1) << dialogs.messages().join(u'|').toStdString();
        // Every level above the model: nothing drawn, nothing saved.
        drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
        drive.tick(QStringLiteral("checQuotaMinimaCurve"), false);
        drive.setText(QStringLiteral("editQuotaMinimaCurve"), QStringLiteral("200"));
        drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("CAlcolo"));
        cad.Calls.clear();
        dialogs.expectMessage();
        drive.click(QString::fromLatin1(button));
        ASSERT_TRUE(dialogs.allUsed());
        EXPECT_TRUE(dialogs.messages().last().startsWith(QStringLiteral("Nessuna curva di livello: "))) << dialogs.messages().last().toStdString();
        EXPECT_EQ(dialog.MemoLine(1), QStringLiteral("Nessuna curva di livello"));
        EXPECT_TRUE(cad.CallsOf(QStringLiteral("Salva_disegno")).isEmpty()) << cad.CallsOf(QStringLiteral("Salva_disegno")).join(u'|').toStdString();
    }
}

// Mended: the model built on a full disk told the failed write, but the memo read "Attesa / Ok"
// and the dialog held the model as built, its products open. The memo says it was not saved and
// the dialog holds the stored model again: none at first, the earlier one once there is one.
TEST(TerrainModelDialog, AModelThatCannotBeStoredIsNotBuilt)
{
    QTemporaryDir dir;
    const QString enq = dir.filePath(QStringLiteral("PRJ.ENQ"));
    writeGridBook(enq);
    TDialogOnBook on(enq);
    auto &[dialogs, cad, dialog] = on;
    FormDriver drive(&dialog);
    using Way = testsupport::UnwritableFolder::Way;
    if (!testsupport::UnwritableFolder(dir.path(), Way::FullDisk).isActive())
        GTEST_SKIP() << "no way to fill the disk here";
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "a model stored before" : "no model stored");
        if (stored) {
            drive.click(QStringLiteral("Triangolaz_butt"));
            ASSERT_TRUE(dialog.Engine().HasTriangles());
            ASSERT_EQ(dialog.MemoLine(2), QStringLiteral("Ok"));
        }
        const QMap<QString, QByteArray> before = folderFiles(dir);
        {
            const testsupport::UnwritableFolder full(dir.path(), Way::FullDisk);
            dialogs.expectMessage();
            drive.click(QStringLiteral("Triangolaz_butt"));
            ASSERT_TRUE(dialogs.allUsed());
            EXPECT_TRUE(dialogs.messages().last().contains(QStringLiteral("Impossibile scrivere il file"))) << dialogs.messages().last().toStdString();
            EXPECT_EQ(changedFiles(dir, before).join(u' ').toStdString(), "");
        }
        EXPECT_EQ(dialog.MemoLine(1), QStringLiteral("Modello non salvato"));
        EXPECT_EQ(dialog.MemoLine(2), stored ? QStringLiteral("Il modello salvato resta com'era") : QStringLiteral("Nessun modello salvato"));
        EXPECT_EQ(dialog.Engine().HasTriangles(), stored);
        if (!stored)
            expectNoProduct(drive);
    }
}

// The model and its LandXML are one save: with one page left on the disk the first may be
// written and the second not; then neither is.
TEST(TerrainModelDialog, AModelIsStoredWithItsLandXmlOrNotAtAll)
{
    QTemporaryDir dir;
    const QString enq = dir.filePath(QStringLiteral("PRJ.ENQ"));
    writeGridBook(enq);
    TDialogOnBook on(enq);
    auto &[dialogs, cad, dialog] = on;
    FormDriver drive(&dialog);
    using Way = testsupport::UnwritableFolder::Way;
    const QMap<QString, QByteArray> before = folderFiles(dir);
    {
        const testsupport::UnwritableFolder nearlyFull(dir.path(), Way::OnePageLeft);
        if (!nearlyFull.isActive())
            GTEST_SKIP() << "no way to fill the disk here";
        dialogs.expectMessage();
        drive.click(QStringLiteral("Triangolaz_butt"));
        ASSERT_TRUE(dialogs.allUsed());
        // The journal of the save takes the page left, so the first file may be the one
        // refused: the box names one of the save's files.
        const QString told = dialogs.messages().last();
        EXPECT_TRUE(told.contains(QStringLiteral(".xml")) || told.contains(QStringLiteral(".OBJDTM3D"))) << told.toStdString();
        EXPECT_EQ(changedFiles(dir, before).join(u' ').toStdString(), "");
    }
    EXPECT_FALSE(dialog.Engine().HasTriangles());
}

// A points book past the model's capacity makes no model of its first points: the start says
// how many the model takes and how many the book holds, every product says it again, and the
// model stored before stays as it was. A filter that brings the book under the capacity (the
// elevation limits, the boundary) lets the model be built.
TEST(TerrainModelDialog, ABookPastTheModelsCapacityIsRefusedWholeUntilAFilterBringsItUnder)
{
    TDtmProject p;
    {
        // The project's earlier model, of its six points.
        terrain::TDialogo_DTM dialog;
        dialog.StartDtm(p.enq, &p.cad, p.windows());
        FormDriver(&dialog).click(QStringLiteral("Triangolaz_butt"));
        ASSERT_EQ(dialog.Engine().TriangleCount, 4);
    }
    const QString model = p.dir.filePath(QStringLiteral("PRJ.OBJDTM3D")), landXml = p.dir.filePath(QStringLiteral("PRJ.xml"));
    const QByteArray storedModel = testsupport::readBytes(model), storedXml = testsupport::readBytes(landXml);
    ASSERT_FALSE(storedModel.isEmpty());
    ASSERT_FALSE(storedXml.isEmpty());

    // The same six points first (F a 2D point), then far away and high up as many more as make
    // one admitted point past the capacity.
    const int capacity = terrain::TDtmCapacity().points;
    const int records = capacity + 2;
    QByteArray bytes = testsupport::readBytes(p.enq);
    bytes.reserve(static_cast<qsizetype>(records) * 48);
    for (int r = 7; r <= records; ++r)
        bytes += QByteArray::number(r) + "\r\nP" + QByteArray::number(r) + "\r\n" + QByteArray::number(1000 + 2 * (r % 1000)) + ".000\r\n"
                 + QByteArray::number(1000 + 2 * (r / 1000)) + ".000\r\n500.000\r\n\r\n\r\n";
    testsupport::writeBytes(p.enq, bytes);
    // No boundary: nothing leaves those points out.
    auto constraints = [&p](const QByteArray &boundary) {
        testsupport::writeBytes(p.vin, "[VINCOLI SPIGOLI]\r\nNUM@=1\r\nVERTICEi1=A\r\nVERTICEf1=C\r\n\r\n[FRONTIERA_EXT_DTM]\r\n" + boundary);
        p.edges.ResetForFile(p.vin, false, &p.book);
        p.edges.LoadEdges(false);
        p.boundary.ResetForFile(p.vin, false, &p.book);
        p.boundary.LoadBoundary(false);
    };
    constraints("NUM@=0\r\n");

    const QString refusal = QStringLiteral("Capacità del modello superata: il modello prende al massimo %1 punti, il libretto dei punti ne "
                                           "contiene %2, di cui %3 ammessi al modello.\nIl modello non è stato generato: restringere i "
                                           "limiti di quota o la frontiera.")
                                .arg(capacity)
                                .arg(records)
                                .arg(capacity + 1);
    terrain::TDialogo_DTM dialog;
    p.dialogs.expectMessage();
    dialog.StartDtm(p.enq, &p.cad, p.windows());
    EXPECT_EQ(p.dialogs.messages(), QStringList{refusal});
    terrain::TDtm_Eng &engine = dialog.Engine();
    EXPECT_EQ(engine.PointCount, 0);
    EXPECT_EQ(engine.TriangleCount, 0);
    EXPECT_EQ(engine.EdgeCount, 0);
    EXPECT_EQ(dialog.MemoLine(1), QStringLiteral("Modello non generato"));
    EXPECT_EQ(dialog.findChild<terrain::TDtmTableView *>(QStringLiteral("Griglia_punti"))->Cells(0, 0), QStringLiteral("0 Punti"));
    EXPECT_EQ(dialog.findChild<terrain::TDtmTableView *>(QStringLiteral("Griglia_triangoli"))->Cells(0, 0), QStringLiteral("0 Triangoli"));
    FormDriver drive(&dialog);
    for (const char *button : {"Creadisegno3D", "butt_isocurve", "butt_tria_color", "butt_isocurve_trian", "Butt_colorMap", "griglia_butt",
                               "butt_dis3d", "butt_curve"})
        EXPECT_FALSE(drive.find<QToolButton>(QString::fromLatin1(button))->isEnabled()) << button;
    // The triangulation, still offered, refuses with the same words and writes nothing.
    p.dialogs.expectMessage();
    drive.click(QStringLiteral("Triangolaz_butt"));
    EXPECT_EQ(p.dialogs.messages().last(), refusal);
    EXPECT_TRUE(p.dialogs.allUsed());
    EXPECT_EQ(p.dialogs.messages().size(), 2);
    EXPECT_EQ(engine.TriangleCount, 0);
    EXPECT_EQ(testsupport::readBytes(model), storedModel);
    EXPECT_EQ(testsupport::readBytes(landXml), storedXml);
    EXPECT_FALSE(QFile::exists(p.dir.filePath(QStringLiteral("PRJ.grd"))));

    // The elevation limit leaves the five near points: the model is built on them.
    drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
    drive.setText(QStringLiteral("Edit_quotamax"), QStringLiteral("100"));
    drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("CAlcolo"));
    EXPECT_EQ(engine.PointCount, 5);
    EXPECT_EQ(dialog.MemoLine(1), QStringLiteral("Attesa"));
    drive.click(QStringLiteral("Triangolaz_butt"));
    EXPECT_EQ(engine.TriangleCount, 4);
    EXPECT_TRUE(drive.find<QToolButton>(QStringLiteral("Creadisegno3D"))->isEnabled());
    EXPECT_EQ(p.dialogs.messages().size(), 2) << p.dialogs.messages().join(u'|').toStdString();

    // Raised again past the capacity: refused again, the drawing buttons with it.
    drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
    drive.setText(QStringLiteral("Edit_quotamax"), QStringLiteral("1000"));
    p.dialogs.expectMessage();
    drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("CAlcolo"));
    EXPECT_EQ(p.dialogs.messages().last(), refusal);
    EXPECT_EQ(engine.PointCount, 0);
    EXPECT_FALSE(drive.find<QToolButton>(QStringLiteral("Creadisegno3D"))->isEnabled());

    // The boundary A, B, C, D does the same from the start.
    constraints("NUM@=4\r\nVERTICE1=A\r\nVERTICE2=B\r\nVERTICE3=C\r\nVERTICE4=D\r\n");
    terrain::TDialogo_DTM bounded;
    bounded.StartDtm(p.enq, &p.cad, p.windows());
    EXPECT_EQ(bounded.Engine().PointCount, 5);
    EXPECT_EQ(bounded.Engine().BoundaryCount, 4);
    FormDriver(&bounded).click(QStringLiteral("Triangolaz_butt"));
    EXPECT_EQ(bounded.Engine().TriangleCount, 4);
    EXPECT_TRUE(p.dialogs.allUsed());
    EXPECT_EQ(p.dialogs.messages().size(), 3) << p.dialogs.messages().join(u'|').toStdString();
}

// Mended: the model was saved after every triangulation, so a failed one replaced the project's
// model, its LandXML and (through the products still offered) its drawings and grid with empty
// ones. A failed run, with either engine, says why, keeps every file byte for byte and offers
// no product; the project opened again still has its model.
TEST(TerrainModelDialog, AFailedTriangulationKeepsTheEarlierModelAndOffersNoProduct)
{
    struct TCase {
        const char *name;
        bool pointOnFirstSide;
        const char *engine;
        const char *lowest; // the elevation filter set before the run, if any
        QString reason;
        bool onSettings = false; // "DTM" clicked with the settings page still showing
    };
    const TCase cases[] = {
        {"TRIANGLE, two points left by the elevation filter", false, "TRIANGLE", "12",
         QStringLiteral("Triangolazione non eseguita: servono almeno tre punti non allineati, il modello ne ha 2. Controllare il file dei "
                        "punti, i limiti di quota e la frontiera.")},
        {"STANDARD, two points left by the elevation filter", false, "STANDARD", "12",
         QStringLiteral("Triangolazione non eseguita: servono almeno tre punti non allineati, il modello ne ha 2. Controllare il file dei "
                        "punti, i limiti di quota e la frontiera.")},
        {"TRIANGLE, the elevation filter typed and DTM clicked on the settings page", false, "TRIANGLE", "12",
         QStringLiteral("Triangolazione non eseguita: servono almeno tre punti non allineati, il modello ne ha 2. Controllare il file dei "
                        "punti, i limiti di quota e la frontiera."),
         true},
        {"STANDARD, a point on the boundary's first side", true, "STANDARD", nullptr,
         QStringLiteral("Non e possibile generare un triangolo dal primo spigolo vincolato,ovvero dal primo lato della frotiera definita!!")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TDtmProject p(false, c.pointOnFirstSide);
        terrain::TDialogo_DTM dialog;
        dialog.StartDtm(p.enq, &p.cad, p.windows());
        dialog.show();
        FormDriver drive(&dialog);
        // The good model, its grid and its contours.
        drive.chooseItem(QStringLiteral("Lista_MotoriDTM"), QStringLiteral("TRIANGLE"));
        drive.click(QStringLiteral("Triangolaz_butt"));
        const int32_t good = dialog.Engine().TriangleCount;
        ASSERT_GT(good, 0);
        drive.click(QStringLiteral("griglia_butt"));
        drive.click(QStringLiteral("butt_isocurve"));
        ASSERT_TRUE(p.dialogs.messages().isEmpty()) << p.dialogs.messages().join(u'|').toStdString();
        const QMap<QString, QByteArray> kept = folderFiles(p.dir);
        ASSERT_TRUE(kept.contains(QStringLiteral("PRJ.OBJDTM3D")) && kept.contains(QStringLiteral("PRJ.xml"))
                    && kept.contains(QStringLiteral("PRJ.grd")))
            << QStringList(kept.keys()).join(u' ').toStdString();

        if (c.lowest) {
            drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
            drive.setText(QStringLiteral("Edit_quotamin"), QString::fromLatin1(c.lowest));
            p.dialogs.expectMessage(); // the boundary loses its corner A
            if (!c.onSettings)
                drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("CAlcolo"));
        }
        drive.chooseItem(QStringLiteral("Lista_MotoriDTM"), QString::fromLatin1(c.engine));
        p.dialogs.expectMessage();
        drive.click(QStringLiteral("Triangolaz_butt"));
        EXPECT_TRUE(p.dialogs.allUsed());
        EXPECT_EQ(p.dialogs.messages().value(p.dialogs.messages().size() - 1), c.reason);
        EXPECT_EQ(dialog.MemoLine(1), QStringLiteral("Triangolazione non eseguita"));
        EXPECT_EQ(dialog.MemoLine(2), QStringLiteral("Il modello salvato resta com'era"));
        EXPECT_EQ(dialog.findChild<terrain::TDtmTableView *>(QStringLiteral("Griglia_triangoli"))->Cells(0, 0), QStringLiteral("0 Triangoli"));
        EXPECT_EQ(changedFiles(p.dir, kept), QStringList());
        expectNoProduct(drive);

        // Opened again, the project still has its model, and its products.
        terrain::TDialogo_DTM again;
        again.StartDtm(p.enq, &p.cad, p.windows());
        EXPECT_EQ(again.Engine().TriangleCount, good);
        for (const char *button : kProducts)
            EXPECT_TRUE(again.findChild<QToolButton *>(QString::fromLatin1(button))->isEnabled()) << button;
        EXPECT_EQ(changedFiles(p.dir, kept), QStringList());
    }
}

// A model with no triangles, missing or stored empty (as a failed run used to leave it), offers
// no product, whether the dialog starts on the project or on the stored model.
TEST(TerrainModelDialog, AModelWithoutTrianglesOffersNoProduct)
{
    // The model file of no triangles: counts of triangles, boundary (its one slot), points,
    // holes and edges.
    QByteArray empty(44, '\0');
    for (const bool stored : {false, true})
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(std::string(stored ? "empty model file" : "no model file") + (whole ? ", stored model" : ", project"));
            TDtmProject p;
            if (stored)
                testsupport::writeBytes(p.dir.filePath(QStringLiteral("PRJ.OBJDTM3D")), empty);
            terrain::TDialogo_DTM dialog;
            if (whole)
                dialog.StartModel3D(p.dir.filePath(QStringLiteral("PRJ")), QString(), &p.cad, terrain::TDtmWindows());
            else
                dialog.StartDtm(p.enq, &p.cad, p.windows());
            dialog.show();
            EXPECT_EQ(dialog.findChild<terrain::TDtmTableView *>(QStringLiteral("Griglia_triangoli"))->Cells(0, 0), QStringLiteral("0 Triangoli"));
            FormDriver drive(&dialog);
            expectNoProduct(drive);
            EXPECT_TRUE(p.dialogs.messages().isEmpty()) << p.dialogs.messages().join(u'|').toStdString();
        }
}

// Mended: "Curve" on a nearly full disk told in one box that the contours' drawing could not be
// written, but the memo then read "Curve di livello: n° 11 livelli" and the plan kept the levels
// that are in no file. After a failed write the memo says the drawing was not saved and the plan
// goes back to what the files hold: the contours' drawing saved before, or a new drawing when
// there is none, with the book's points drawn again on it (the plan was left blank, the points
// gone). "Cubiche" brings its plan back the same way.
TEST(TerrainModelDialog, ContoursThatCannotBeSavedLeaveThePlanAsTheFilesHoldIt)
{
    QTemporaryDir dir;
    const QString enq = dir.filePath(QStringLiteral("PRJ.ENQ"));
    writeGridBook(enq);
    ScriptedDialogs dialogs;
    TRecordingKelvast cad;
    TPointsDrawing points;
    points.cad = &cad;
    terrain::TDialogo_DTM dialog;
    terrain::TDtmWindows windows;
    windows.enginePoints = &points;
    dialog.StartDtm(enq, &cad, windows);
    dialog.show();
    FormDriver drive(&dialog);
    drive.click(QStringLiteral("Triangolaz_butt"));
    ASSERT_TRUE(dialog.Engine().HasTriangles());
    drive.click(QStringLiteral("griglia_butt"));
    ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
    for (const char *button : {"butt_isocurve", "butt_curve"}) {
        const QString drawing = dir.filePath(QString::fromLatin1(button) == QStringLiteral("butt_isocurve")
                                                 ? QStringLiteral("PRJ##Curvelivello.DXF")
                                                 : QStringLiteral("PRJ##CurveSmussate.DXF"));
        for (const bool savedBefore : {false, true}) {
            SCOPED_TRACE(std::string(button) + (savedBefore ? " over a saved drawing" : " with none saved"));
            if (savedBefore)
                testsupport::writeBytes(drawing, "0\nEOF\n");
            cad.Calls.clear();
            cad.Failing.insert(QStringLiteral("Salva_disegno"), platform::E_FAIL);
            cad.FailureTexts.insert(QStringLiteral("Salva_disegno"),
                                    QStringLiteral("Impossibile scrivere il file ") + drawing + QStringLiteral(": spazio esaurito sul disco"));
            dialogs.expectMessage();
            const qsizetype told = dialogs.messages().size();
            drive.click(QString::fromLatin1(button));
            cad.Failing.remove(QStringLiteral("Salva_disegno"));
            ASSERT_TRUE(dialogs.allUsed());
            ASSERT_EQ(dialogs.messages().size(), told + 1) << dialogs.messages().join(u'|').toStdString();
            EXPECT_TRUE(dialogs.messages().last().contains(QFileInfo(drawing).fileName())) << dialogs.messages().last().toStdString();
            // After the failed save: the plan as the files hold it, and the drawing not listed.
            const QStringList calls = cad.Calls.mid(cad.Calls.indexOf(cad.CallsOf(QStringLiteral("Salva_disegno")).value(0)) + 1);
            ASSERT_FALSE(calls.isEmpty());
            if (savedBefore)
                EXPECT_TRUE(calls[0].startsWith(QStringLiteral("Apri_disegno")) && calls[0].contains(drawing)) << calls[0].toStdString();
            else // a new drawing with the book's points drawn again, not a blank plan
                EXPECT_EQ(QStringList({calls[0].section(u'(', 0, 0), calls.value(1)}),
                          (QStringList{QStringLiteral("Nuovo_disegno"), QStringLiteral("DrawPointsAnew")}))
                    << calls.join(u'|').toStdString();
            EXPECT_TRUE(cad.CallsOf(QStringLiteral("AggiungiInListaFilesDXF")).isEmpty());
            if (QString::fromLatin1(button) == QStringLiteral("butt_isocurve")) {
                EXPECT_EQ(dialog.MemoLine(1), QStringLiteral("Disegno non salvato: PRJ##Curvelivello.DXF"));
                EXPECT_EQ(dialog.MemoLine(2), savedBefore ? QStringLiteral("Il disegno salvato resta com'era")
                                                          : QStringLiteral("Nessun disegno salvato"));
            }
        }
    }
}

// Mended: the window's products ran outside any action: "Griglia" put its ".grd" and ".GR1" in
// place as two separate files, and a contours drawing the CAD window saved over the last one was
// no part of anything that could put it back (a kill while the CAD window wrote it left no
// journal to undo it with). Each product is one action now, the drawing kept before the CAD
// window replaces it: killed at any step, the project holds its old files or its new ones whole,
// and nothing is written outside the action.
TEST(TerrainModelDialog, EachProductIsOneActionWholeAfterAKillAtAnyStep)
{
    TDtmProject p;
    const QString folder = p.dir.path();
    const QString contours = p.dir.filePath(QStringLiteral("PRJ##Curvelivello.DXF"));
    // The CAD window saves its drawing itself, as the module does: a new file at each save.
    int saves = 0;
    p.cad.OnCall = [&](const QString &call) {
        if (call.startsWith(QStringLiteral("Salva_disegno(")))
            testsupport::writeBytes(call.section(u'"', 1, 1), "0\nEOF\n" + QByteArray::number(++saves) + "\n");
    };
    const platform::LoneWriteHook outer = platform::setLoneWriteHook(&testsupport::failLoneHandlerWrite);
    const auto restore = qScopeGuard([outer] { platform::setLoneWriteHook(outer); });
    terrain::TDialogo_DTM dialog;
    dialog.StartDtm(p.enq, &p.cad, p.windows());
    dialog.show();
    FormDriver drive(&dialog);
    drive.click(QStringLiteral("Triangolaz_butt"));
    ASSERT_TRUE(dialog.Engine().HasTriangles());
    drive.click(QStringLiteral("griglia_butt"));
    drive.click(QStringLiteral("butt_isocurve"));
    ASSERT_TRUE(p.dialogs.messages().isEmpty()) << p.dialogs.messages().join(u'|').toStdString();
    ASSERT_TRUE(QFile::exists(p.dir.filePath(QStringLiteral("PRJ.GR1"))));
    ASSERT_TRUE(QFile::exists(contours));
    // Each product again over its earlier files (the grid at another step).
    drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Impostazioni"));
    drive.setText(QStringLiteral("edit_dx"), QStringLiteral("2"));
    drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("CAlcolo"));
    for (const char *button : {"griglia_butt", "butt_isocurve"}) {
        SCOPED_TRACE(button);
        const QMap<QString, QByteArray> before = shelltest::crashwalk::projectFiles(folder);
        shelltest::crashwalk::TCrashWalk walk(folder);
        drive.click(QString::fromLatin1(button));
        walk.stop();
        ASSERT_TRUE(p.dialogs.messages().isEmpty()) << p.dialogs.messages().join(u'|').toStdString();
        const QMap<QString, QByteArray> after = shelltest::crashwalk::projectFiles(folder);
        EXPECT_NE(after, before);
        EXPECT_GT(walk.steps(), 0);
        EXPECT_EQ(walk.loneWrites().join(u' ').toStdString(), "");
        EXPECT_TRUE(walk.wholeAfterEveryKill(before, after, QStringLiteral("PRJ")));
    }
    EXPECT_EQ(p.cad.CallsOf(QStringLiteral("Salva_disegno")).size(), saves);
}
