/*
 * Checks the array and matrix routines, whose sizes are given as upper bounds, so that bound 3
 * means four items and -1 means none. The tests build small matrices with matrix(), run one
 * routine and compare values, status and exact error texts. Failures come in two forms: wrong
 * indexes and shapes throw EBrevArray, while a matrix that cannot be inverted is reported through
 * the status stored in the result. Inverses are checked mainly by multiplying them back with
 * expectInverse().
 */
#include "drawing/core/BrevArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

using namespace drawing;

namespace {

// Builds a matrix from nested lists. The first row sets the number of columns, so there must be at
// least one row and all rows should have the same length; a longer one would raise the range error
// of SetDblMatrixItem.
TVBDblMAT matrix(std::initializer_list<std::initializer_list<double>> rows)
{
    TVBDblMAT m;
    const int r = static_cast<int>(rows.size());
    const int c = static_cast<int>(rows.begin()->size());
    // The size is passed as the highest index, hence one less than the counts: two rows of three
    // become bounds 1 and 2.
    SetDblMatrixSize(m, r - 1, c - 1);
    int i = 0;
    for (const auto &row : rows) {
        int j = 0;
        for (double v : row)
            SetDblMatrixItem(m, i, j++, v);
        ++i;
    }
    return m;
}

// Returns the text of the EBrevArray that the call throws, or a marker that equals none of the
// expected texts, so a call that wrongly succeeds fails the comparison.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EBrevArray &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Multiplies the matrix by its supposed inverse and compares each element with the identity
// matrix. This needs no known inverse, so it works for cases whose exact result is awkward to
// write down.
void expectInverse(const TVBDblMAT &a, const TVBDblMAT &inv, double tol)
{
    // Stops this helper before the loops if the sizes differ, since the rows are indexed directly
    // without a range check.
    ASSERT_EQ(inv.rowUpperBound, a.rowUpperBound);
    const int n = a.rowUpperBound;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            double s = 0;
            for (int k = 0; k <= n; ++k)
                s += a.rows[i][k] * inv.rows[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, tol) << i << "," << j;
        }
}

} // namespace

TEST(BrevArray, RangeErrorsCarryTheExactTexts)
{
    TVBDblArray a;
    SetDblArraySize(a, 3);
    // The exact texts differ between reading and writing: the array readers put the index in angle
    // brackets and the array writers do not. For matrices both use the brackets.
    EXPECT_EQ(messageOf([&] { GetDblArrayItem(a, -1); }),
              QStringLiteral("Indice <-1> non compreso nell intervallo  [0,3]"));
    EXPECT_EQ(messageOf([&] { SetDblArrayItem(a, 4, 1.0); }),
              QStringLiteral("Indice 4 non compreso nell intervallo  [0,3]"));

    TVBIntArray ia;
    SetIntArraySize(ia, 1);
    EXPECT_EQ(messageOf([&] { GetIntArrayItem(ia, 2); }),
              QStringLiteral("Indice <2> non compreso nell intervallo  [0,1]"));
    EXPECT_EQ(messageOf([&] { SetIntArrayItem(ia, -5, 7); }),
              QStringLiteral("Indice -5 non compreso nell intervallo  [0,1]"));

    TVBDblMAT m;
    SetDblMatrixSize(m, 2, 4);
    // The row is checked first, against the row bound; then the column against the column bound.
    EXPECT_EQ(messageOf([&] { GetDblMatrixItem(m, 3, 9); }),
              QStringLiteral("Indice1 <3> non compreso nell intervallo  [0,2]"));
    EXPECT_EQ(messageOf([&] { SetDblMatrixItem(m, 1, 5, 0.0); }),
              QStringLiteral("Indice1 <5> non compreso nell intervallo  [0,4]"));
    EXPECT_EQ(messageOf([&] { GetDblMatrixItem(m, 0, -1); }),
              QStringLiteral("Indice1 <-1> non compreso nell intervallo  [0,4]"));

    TVBDblArray empty;
    // An array that was never sized has the upper bound -1, so even index 0 is out of range and
    // the message shows [0,-1].
    EXPECT_EQ(messageOf([&] { GetDblArrayItem(empty, 0); }),
              QStringLiteral("Indice <0> non compreso nell intervallo  [0,-1]"));
}

TEST(BrevArray, SizingFillingAndResizing)
{
    TVBDblArray a;
    SetDblArraySize(a, 3);
    FillDblArray(a, 2.5);
    SetDblArrayItem(a, 3, -1.0);
    EXPECT_EQ(a.upperBound, 3);
    EXPECT_EQ(GetDblArrayItem(a, 0), 2.5);
    EXPECT_EQ(GetDblArrayItem(a, 3), -1.0);
    // Sizing to -1 is the way to empty an array, and it releases the items as well as lowering the
    // bound.
    SetDblArraySize(a, -1);
    EXPECT_EQ(a.upperBound, -1);
    EXPECT_TRUE(a.items.empty());

    TVBIntArray ia;
    SetIntArraySize(ia, 2);
    SetIntArrayItem(ia, 2, 42);
    EXPECT_EQ(GetIntArrayItem(ia, 2), 42);
    EXPECT_EQ(GetIntArrayItem(ia, 0), 0);
    ClearIntArray(ia);
    EXPECT_EQ(ia.upperBound, -1);

    TVBDblMAT m = matrix({{1, 2, 3}, {4, 5, 6}});
    // Set by hand to show that resizing clears an old status.
    m.status = kMatrixSingular;
    // Goes from 2 by 3 to 3 by 2. Elements present in both shapes keep their place, the new third
    // row is zero, and the old third column can no longer be read.
    ResizeDblMatrix(m, 2, 1);
    EXPECT_EQ(m.status, kMatrixOk);
    EXPECT_EQ(m.rowUpperBound, 2);
    EXPECT_EQ(m.colUpperBound, 1);
    EXPECT_EQ(GetDblMatrixItem(m, 1, 1), 5.0);
    EXPECT_EQ(GetDblMatrixItem(m, 0, 1), 2.0);
    EXPECT_EQ(GetDblMatrixItem(m, 2, 0), 0.0);
    EXPECT_THROW(GetDblMatrixItem(m, 0, 2), EBrevArray);

    TVBDblMAT copy;
    // The copy has its own elements: changing m afterwards leaves the 1 in the copy.
    CopyDblMatrix(m, copy);
    SetDblMatrixItem(m, 0, 0, 99.0);
    EXPECT_EQ(GetDblMatrixItem(copy, 0, 0), 1.0);
    ClearDblMatrix(m);
    EXPECT_EQ(m.rowUpperBound, -1);
    EXPECT_EQ(m.colUpperBound, -1);
}

TEST(BrevArray, InversionAgainstExactInverses)
{
    // Integer matrices with unit determinant have integer inverses.
    TVBDblMAT a = matrix({{2, 1}, {5, 3}});
    TVBDblMAT inv;
    // The determinant is 2*3 - 1*5 = 1, so the inverse is exactly 3, -1, -5, 2. The tolerance only
    // allows for rounding on the way.
    InvertDblMatrix(a, inv);
    EXPECT_EQ(DblMatrixStatus(inv), kMatrixOk);
    EXPECT_NEAR(inv.rows[0][0], 3, 1e-12);
    EXPECT_NEAR(inv.rows[0][1], -1, 1e-12);
    EXPECT_NEAR(inv.rows[1][0], -5, 1e-12);
    EXPECT_NEAR(inv.rows[1][1], 2, 1e-12);

    // Zero on the diagonal: only a row exchange gets past the first column.
    const TVBDblMAT cases[] = {
        matrix({{0, 1}, {1, 0}}),
        matrix({{0, 2, 1}, {1, 0, 0}, {3, 1, 4}}),
        matrix({{0, 0, 1, 2}, {0, 3, 1, 0}, {5, 1, 0, 1}, {1, 0, 2, 7}}),
        matrix({{1e-3, 4, 2, 1, 0}, {3, 1, 7, 2, 2}, {5, 1, 0, 1, 3}, {1, 9, 2, 7, 1}, {0, 2, 6, 1, 8}}),
    };
    // Each case is copied because the cases are const, while InvertDblMatrix may write a status
    // into its source.
    for (TVBDblMAT m : cases) {
        TVBDblMAT r;
        InvertDblMatrix(m, r);
        EXPECT_EQ(DblMatrixStatus(r), kMatrixOk);
        expectInverse(m, r, 1e-12);
    }

    // The destination may be the source itself.
    TVBDblMAT self = matrix({{0, 2, 1}, {1, 0, 0}, {3, 1, 4}});
    // Keeps the values needed for the check, since the inversion overwrites self.
    const TVBDblMAT original = self;
    InvertDblMatrix(self, self);
    expectInverse(original, self, 1e-12);
}

TEST(BrevArray, InversionFailures)
{
    // The second row is twice the first, so no inverse exists.
    TVBDblMAT singular = matrix({{1, 2, 3}, {2, 4, 6}, {1, 0, 1}});
    // Starts as a 1 by 1 matrix holding 7, to show that a failed inversion still gives the result
    // the size of the source and fills it with zeros.
    TVBDblMAT r = matrix({{7}});
    InvertDblMatrix(singular, r);
    EXPECT_EQ(DblMatrixStatus(r), kMatrixSingular);
    EXPECT_EQ(r.rowUpperBound, 2);
    EXPECT_EQ(r.colUpperBound, 2);
    for (const auto &row : r.rows)
        for (double v : row)
            EXPECT_EQ(v, 0.0);
    // The singular status belongs to the result only. For the rectangular matrix below it is the
    // other way round: the error is thrown and the status is set on the source.
    EXPECT_EQ(DblMatrixStatus(singular), kMatrixOk);

    TVBDblMAT rect = matrix({{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(messageOf([&] { InvertDblMatrix(rect, r); }),
              QStringLiteral("Non posso Invertire una matrice rettangolare"));
    EXPECT_EQ(DblMatrixStatus(rect), kMatrixNotSquare);

    // A NaN would otherwise pass every pivot test and spread through the result.
    TVBDblMAT bad = matrix({{1, 0}, {0, std::nan("")}});
    InvertDblMatrix(bad, r);
    EXPECT_EQ(DblMatrixStatus(r), kMatrixSingular);
    EXPECT_EQ(r.rows[1][1], 0.0);
}

TEST(BrevArray, Determinants)
{
    EXPECT_DOUBLE_EQ(DblMatrixDeterminant(matrix({{2, 1}, {5, 3}})), 1.0);
    // Expanding along the second row gives -1 * (2*4 - 1*1) = -7. Determinant3 has to agree on the
    // same matrix.
    EXPECT_DOUBLE_EQ(DblMatrixDeterminant(matrix({{0, 2, 1}, {1, 0, 0}, {3, 1, 4}})), -7.0);
    EXPECT_DOUBLE_EQ(Determinant3(matrix({{0, 2, 1}, {1, 0, 0}, {3, 1, 4}})), -7.0);
    // 4x4 with mixed signs (value by exact cofactor expansion).
    EXPECT_NEAR(DblMatrixDeterminant(matrix({{0, 0, 1, 2}, {0, 3, 1, 0}, {5, 1, 0, 1}, {1, 0, 2, 7}})),
                -40.0, 1e-12);
    EXPECT_EQ(messageOf([&] { DblMatrixDeterminant(matrix({{1, 2, 3}, {4, 5, 6}})); }),
              QStringLiteral("Non è una matrice quadtrata"));
    TVBDblMAT big;
    // Bound 4 makes a 5 by 5 matrix, one size above the 4 by 4 case that is still computed.
    SetDblMatrixSize(big, 4, 4);
    EXPECT_EQ(messageOf([&] { DblMatrixDeterminant(big); }), QStringLiteral("Dimensioni troppo grandi"));
}

TEST(BrevArray, MatrixTimesArray)
{
    TVBDblMAT m = matrix({{1, 2, 3}, {4, 5, 6}});
    TVBDblArray v;
    SetDblArraySize(v, 2);
    SetDblArrayItem(v, 0, 1);
    SetDblArrayItem(v, 1, -1);
    SetDblArrayItem(v, 2, 2);
    TVBDblArray w;
    DblMatrixTimesArray(m, v, w);
    EXPECT_EQ(w.upperBound, 1);
    // The rows give 1 - 2 + 6 = 5 and 4 - 5 + 12 = 11. The result has one item per matrix row, so
    // its bound is 1 although the vector's is 2.
    EXPECT_EQ(GetDblArrayItem(w, 0), 5.0);
    EXPECT_EQ(GetDblArrayItem(w, 1), 11.0);

    TVBDblMAT sq = matrix({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}});
    // The matrix moves each item up one place and the first to the end. Writing straight into v
    // would replace the 1 in front before the last row reads it, and the last item would come out
    // as -1.
    DblMatrixTimesArray(sq, v, v); // in place
    EXPECT_EQ(GetDblArrayItem(v, 0), -1.0);
    EXPECT_EQ(GetDblArrayItem(v, 1), 2.0);
    EXPECT_EQ(GetDblArrayItem(v, 2), 1.0);

    // Two items no longer fit the three columns of m, so the product is refused.
    SetDblArraySize(v, 1);
    EXPECT_EQ(messageOf([&] { DblMatrixTimesArray(m, v, w); }),
              QStringLiteral("Dim colonne matrice <> dimensioni vettore "));
}
