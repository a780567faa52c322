/*
 * Checks the fit that carries a survey onto known target coordinates, first through the whole flow
 * on a point book and then on the fitting set alone. A temporary project supplies the book, and a
 * scripted dialog stands in for the user: it writes targets into the fiducial rows, runs the fit
 * and answers Ok or Abort. After an accepted fit the tests read the moved points, the stored
 * matrix and fiducial table, and the listing report. Rejected, cancelled and partly stale inputs
 * are covered too, and a large noisy set is compared with numpy.
 */
#include "QtPrinters.h"
#include "survey/core/RotoTranslation.h"

#include "foundation/core/BigIni.h"
#include "survey/core/PointBook.h"
#include "support/core/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace survey;

namespace {

// The callbacks set in the constructor hold this, so a fixture must stay where it was built and
// not be copied. The folder is declared first, so it outlives the book that works on files inside
// it.
struct TFitFixture {
    QTemporaryDir dir;
    TPointBook book;
    QStringList messages; // error boxes
    QStringList notes;    // information boxes
    TFitFixture()
    {
        // The code list goes to disk before the book is bound to R.ENQ beside it. The numbers
        // given to AddPoint index this list from 0: 2 is PF and 3 is VT.
        foundation::TBigIniFile top(dir.filePath("R.TOP"));
        const QStringList names = {"NN", "ST", "PF", "VT"};
        top.WriteInteger("CODICI", "NUM@", 4);
        for (int i = 0; i < 4; ++i)
            top.WriteString("CODICI", "COD@" + QString::number(i), names[i]);
        top.UpdateFile();
        book.Host.error = [this](const QString &m) { messages << m; };
        book.Host.information = [this](const QString &m) { notes << m; };
        book.ResetForFile(dir.filePath("R.ENQ"), false);
    }
    // The dialog: targets written by the test, then the chosen button.
    std::function<TDialogClose(TRotoTranslationSet &)> dialog(std::function<void(TRotoTranslationSet &)> edit, bool scale)
    {
        // Captured by value, because the arguments of dialog() are gone by the time the survey
        // code calls the returned function. A fit that returns false closes the dialog with Abort.
        return [edit, scale](TRotoTranslationSet &set) {
            // An empty function is allowed and leaves the targets as the set offers them.
            if (edit)
                edit(set);
            return set.Fit(scale) ? TDialogClose::Ok : TDialogClose::Abort;
        };
    }
};

// Sets targets as source plus offset in cells 1 to 3 (E, N, Q); cell 0, the name, is left alone.
// With dE = 100 a source x of 10 becomes "110.000".
void shiftTargets(TRotoTranslationSet &set, double dE, double dN, double dQ)
{
    for (TFiducialRow &r : set.Rows) {
        r.cells[1] = QString::number(r.source.x + dE, 'f', 3);
        r.cells[2] = QString::number(r.source.y + dN, 'f', 3);
        r.cells[3] = QString::number(r.source.z + dQ, 'f', 3);
    }
}

} // namespace

TEST(RotoTranslation, RigidShiftMovesTheWholeBookAndIsStored)
{
    TFitFixture f;
    f.book.AddPoint("PF1", 2, false, "", 0, 0, 10);
    f.book.AddPoint("VT2", 3, false, "", 10, 0, 11);
    f.book.AddPoint("X", 0, false, "", 5, 5, 1);
    f.book.AddPoint("pf9", 1, false, "", 20, 20, 0); // code 1 named PF... is fiducial too
    // The fit runs with the scale held, so three rows shifted alike must give a pure translation.
    // X has code 0 and takes no part in the fit, yet it moves with the book: (5, 5, 1) goes to
    // (105, 55, 3).
    ASSERT_TRUE(RotoTranslateSurvey(f.book, true, f.dialog([](TRotoTranslationSet &s) { shiftTargets(s, 100, 50, 2); }, false)));
    EXPECT_EQ(f.book.Cell(3, colE), "105.000");
    EXPECT_EQ(f.book.Cell(3, colN), "55.000");
    EXPECT_EQ(f.book.Cell(3, colQ), "3.000");
    // Asks for the matrix by file name, so what is checked is the stored one and not the set the
    // dialog worked on.
    const TMatriceRotoTrasla m = GetRotoTranslation(f.book.FileName());
    EXPECT_NEAR(m.Eo, 100, 1e-9);
    EXPECT_NEAR(m.No, 50, 1e-9);
    EXPECT_NEAR(m.Dz, 2, 1e-9);
    EXPECT_NEAR(m.S, 1, 1e-12);
    EXPECT_NEAR(m.r11, 1, 1e-12);
    EXPECT_NEAR(m.r21, 0, 1e-12);
    foundation::TBigIniFile ini(f.dir.filePath("R.TOPOGRAFIA"));
    // Three rows are stored: PF1, VT2 and pf9. X is not among them. E@1 holds the target of PF1, 0
    // + 100, rather than its source.
    EXPECT_EQ(ini.ReadInteger("PUNTIFIDUCIALI", "NUM@", 0), 3);
    EXPECT_EQ(ini.ReadString("PUNTIFIDUCIALI", "Punto@3", ""), "pf9");
    EXPECT_EQ(ini.ReadString("PUNTIFIDUCIALI", "E@1", ""), "100.000");
    const QStringList &extra = f.book.ExtraListingLines();
    // Six heading lines and three fiducial rows make nine. The assertion stops the test before the
    // indexing below could run past the end.
    ASSERT_GE(extra.size(), 9);
    EXPECT_EQ(extra[2], "\t\tROTOTRASLAZIONE RILIEVO");
    EXPECT_EQ(extra[4], "Modulo di deformazione : 1.00000");
    EXPECT_EQ(extra[5], "Punto\tE\tN\tQ\tScarto3D");
    EXPECT_EQ(extra[6], "PF1\t100.000\t50.000\t12.000\t0.000");
    // The saved book holds the moved points and the listing holds the report.
    EXPECT_TRUE(f.book.ListingLines().contains("Modulo di deformazione : 1.00000"));
}

TEST(RotoTranslation, QuarterTurnAndScaleAndFailures)
{
    TFitFixture f;
    f.book.AddPoint("A", 2, false, "", 0, 0, 0);
    f.book.AddPoint("B", 2, false, "", 10, 0, 0);
    f.book.AddPoint("C", 2, false, "", 0, 10, 0);
    // Counter-clockwise quarter turn about the centroid.
    auto turn = [](TRotoTranslationSet &s) {
        // The centroid of (0,0), (10,0) and (0,10). Turning about it, B at (10, 0) goes to (6.667,
        // 10), and the expected matrix has cosine 0 and sine 1.
        const double cx = 10.0 / 3, cy = 10.0 / 3;
        for (TFiducialRow &r : s.Rows) {
            r.cells[1] = QString::number(cx - (r.source.y - cy), 'f', 6);
            r.cells[2] = QString::number(cy + (r.source.x - cx), 'f', 6);
        }
    };
    TRotoTranslationSet set;
    set.BindToFile(f.book.FileName());
    // Point rows count from 1, as row 0 is not a point.
    for (int r = 1; r <= 3; ++r)
        set.AddFiducialPoint(f.book.GetPointRow(r));
    turn(set);
    ASSERT_TRUE(set.Fit(false));
    EXPECT_NEAR(set.Matrix.r11, 0, 1e-6);
    EXPECT_NEAR(set.Matrix.r21, 1, 1e-6);
    // Puts the targets back on the sources, heights included, so nothing of the quarter turn is
    // left when E and N are doubled below.
    shiftTargets(set, 0, 0, 0);
    for (TFiducialRow &r : set.Rows) {
        r.cells[1] = QString::number(2 * r.source.x, 'f', 3);
        r.cells[2] = QString::number(2 * r.source.y, 'f', 3);
    }
    // The scale is free in this fit. Doubled coordinates can be met exactly by a factor of 2
    // without rotation.
    ASSERT_TRUE(set.Fit(true));
    EXPECT_TRUE(set.Report().contains("Modulo di deformazione : 2.00000"));
    // All targets on one point: the scale would be 0 and the rotation 0/0.
    for (TFiducialRow &r : set.Rows) {
        r.cells[1] = "5";
        r.cells[2] = "5";
    }
    // A copy, since the next call works on the same set. The rejected fit must leave the scale of
    // 2 from the last good one.
    const TMatriceRotoTrasla before = set.Matrix;
    EXPECT_FALSE(set.Fit(true));
    EXPECT_EQ(set.Matrix.S, before.S);
    // One point cannot settle a rotation, so the fit is refused even with the scale held.
    set.Rows.resize(1);
    EXPECT_FALSE(set.Fit(false));
}

// A stored fiducial row whose point left the book once entered the fit at (0, 0, 0).
TEST(RotoTranslation, RowsWhosePointLeftTheBookAreLeftOutAndNamed)
{
    TFitFixture f;
    {
        // Stores a fiducial row for a name the book does not hold, before the survey is
        // transformed. The block ends this set, so the row can reach the later one through the
        // disk alone.
        TRotoTranslationSet stored;
        stored.BindToFile(f.book.FileName());
        stored.Rows.push_back({{"GONE", "900.000", "900.000", "0.000"}, false, {}});
        stored.SaveFiducialPoints();
    }
    f.book.AddPoint("PF1", 2, false, "", 1000, 1000, 0);
    f.book.AddPoint("PF2", 2, false, "", 1010, 1000, 0);
    ASSERT_TRUE(RotoTranslateSurvey(f.book, true, f.dialog([](TRotoTranslationSet &s) {
        // GONE keeps its stored 900, 900. PF1 and PF2 both move 1 to the east, so any influence of
        // the stale row would show in the expected 1001.000 and 1000.000.
        for (TFiducialRow &r : s.Rows)
            if (r.inBook) {
                r.cells[1] = QString::number(r.source.x + 1, 'f', 3);
                r.cells[2] = QString::number(r.source.y, 'f', 3);
            }
    }, false)));
    EXPECT_EQ(f.book.Cell(1, colE), "1001.000");
    EXPECT_EQ(f.book.Cell(1, colN), "1000.000");
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].endsWith(": GONE"));
    // The excluded row still appears in the report with its stored target, and "escluso" takes the
    // place of the residual.
    EXPECT_TRUE(f.book.ExtraListingLines().join('\n').contains("GONE\t900.000\t900.000\t0.000\tescluso"));
}

TEST(RotoTranslation, CancelledOrNoFiducialLeavesTheBook)
{
    TFitFixture f;
    f.book.AddPoint("X", 0, false, "", 1, 2, 3);
    EXPECT_FALSE(RotoTranslateSurvey(f.book, false, f.dialog(nullptr, false)));
    f.book.AddPoint("PF", 2, false, "", 5, 5, 5);
    // The result is true although the dialog was cancelled, so a caller cannot read it as "the
    // points were moved".
    EXPECT_TRUE(RotoTranslateSurvey(f.book, true, [](TRotoTranslationSet &) { return TDialogClose::Cancel; }));
    EXPECT_EQ(f.book.Cell(1, colE), "1.000");
    // One note in total: the earlier call, which found no fiducial point, left no information box.
    EXPECT_EQ(f.notes, QStringList{"- Rototraslazione non effettuata !!"});
    EXPECT_TRUE(f.messages.isEmpty());
    // A cancelled fit with the stored matrix leaves the identity on disk.
    const TMatriceRotoTrasla m = GetRotoTranslation(f.book.FileName());
    EXPECT_EQ(m.S, 1.0);
    EXPECT_EQ(m.Eo, 0.0);
    EXPECT_TRUE(QFile::exists(f.dir.filePath("R.ENQ")));
}

// More than the 99 rows the fiducial table once held, checked against numpy's least squares.
TEST(RotoTranslation, FitAgreesWithNumpyLeastSquares)
{
    const QString py = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    if (testsupport::runCommand(py + " -c 'import numpy'") != 0)
        GTEST_SKIP() << "python3-numpy missing";
    TFitFixture f;
    // The fixed seed repeats the same points on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-500, 500);
    std::normal_distribution<double> noise(0, 0.02);
    // Scale times cosine and sine for a factor of 1.0003 and an angle of 0.7 radians.
    const double a = 1.0003 * std::cos(0.7), b = 1.0003 * std::sin(0.7);
    TRotoTranslationSet set;
    set.BindToFile(f.book.FileName());
    QByteArray data;
    for (int i = 0; i < 150; ++i) {
        const double x = u(rng) + 1500000, y = u(rng) + 5000000;
        set.AddFiducialPoint({0, "F" + QString::number(i), x, y, 0, 2, ""});
        // Taken anew in each round, since adding a row may move the vector's storage and leave an
        // older reference dangling.
        TFiducialRow &r = set.Rows.back();
        const double tx = a * (x - 1500000) - b * (y - 5000000) + 1600000 + noise(rng);
        const double ty = b * (x - 1500000) + a * (y - 5000000) + 4900000 + noise(rng);
        // Targets are rounded to three decimals here, and numpy is given this same text, so both
        // solutions start from equal data.
        r.cells[1] = QString::number(tx, 'f', 3);
        r.cells[2] = QString::number(ty, 'f', 3);
        // Seventeen significant digits bring a double back unchanged from text.
        data += QByteArray::number(x, 'g', 17) + " " + QByteArray::number(y, 'g', 17) + " " + r.cells[1].toLatin1() + " "
                + r.cells[2].toLatin1() + "\n";
    }
    ASSERT_TRUE(set.Fit(true));
    const QString pts = f.dir.filePath("pts.txt");
    testsupport::writeBytes(pts, data);
    const QString script = f.dir.filePath("fit.py");
    // Solves for a and b on coordinates reduced to their means, with two equations per point, 300
    // in all. The translation is then referred back to raw coordinates, which is how Eo and No are
    // compared.
    testsupport::writeBytes(script,
                            "import numpy as np, sys\n"
                            "d = np.loadtxt(sys.argv[1])\n"
                            "x, y, tx, ty = d[:,0], d[:,1], d[:,2], d[:,3]\n"
                            "x0, y0, t0, u0 = x.mean(), y.mean(), tx.mean(), ty.mean()\n"
                            "n = len(x); A = np.zeros((2*n, 2)); L = np.concatenate([tx - t0, ty - u0])\n"
                            "A[:n,0] = x - x0; A[:n,1] = -(y - y0)\n"
                            "A[n:,0] = y - y0; A[n:,1] = x - x0\n"
                            "a, b = np.linalg.lstsq(A, L, rcond=None)[0]\n"
                            "c, e = t0, u0\n"
                            "print('%.12f %.12f %.6f %.6f' % (a, b, c - a*x0 + b*y0, e - b*x0 - a*y0))\n");
    QString out;
    ASSERT_EQ(testsupport::runCommand(py + " " + script + " " + pts, &out), 0);
    const QStringList v = out.trimmed().split(' ');
    ASSERT_EQ(v.size(), 4);
    const double na = v[0].toDouble(), nb = v[1].toDouble();
    EXPECT_NEAR(set.Matrix.S, std::hypot(na, nb), 1e-9);
    EXPECT_NEAR(set.Matrix.r11, na / std::hypot(na, nb), 1e-9);
    EXPECT_NEAR(set.Matrix.r21, nb / std::hypot(na, nb), 1e-9);
    // Looser than the rotation check because northings near 5,000,000 magnify small differences:
    // 1e-10 in a coefficient already makes 0.0005 here.
    EXPECT_NEAR(set.Matrix.Eo, v[2].toDouble(), 1e-3);
    EXPECT_NEAR(set.Matrix.No, v[3].toDouble(), 1e-3);
    EXPECT_EQ(set.Matrix.residuals.size(), 150u);
}
