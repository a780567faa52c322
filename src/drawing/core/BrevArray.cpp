// Small vectors and matrices with explicit bounds and range-checked access.
#include "drawing/core/BrevArray.h"

#include <cmath>
#include <utility>

namespace drawing {

namespace {

// The messages keep two blanks before "[0," because they were always built from these pieces.
[[noreturn]] void raiseReading(std::int32_t i, std::int32_t upper)
{
    throw EBrevArray(QStringLiteral("Indice <") + QString::number(i)
                     + QStringLiteral("> non compreso nell intervallo ") + QStringLiteral(" [0,")
                     + QString::number(upper) + QStringLiteral("]"));
}

[[noreturn]] void raiseWriting(std::int32_t i, std::int32_t upper)
{
    throw EBrevArray(QStringLiteral("Indice ") + QString::number(i)
                     + QStringLiteral(" non compreso nell intervallo ") + QStringLiteral(" [0,")
                     + QString::number(upper) + QStringLiteral("]"));
}

[[noreturn]] void raiseMatrix(std::int32_t i, std::int32_t upper)
{
    throw EBrevArray(QStringLiteral("Indice1 <") + QString::number(i)
                     + QStringLiteral("> non compreso nell intervallo ") + QStringLiteral(" [0,")
                     + QString::number(upper) + QStringLiteral("]"));
}

void checkMatrixIndex(const TVBDblMAT &m, std::int32_t i, std::int32_t j)
{
    // The bounds are inclusive, so an empty matrix, whose bounds are -1, refuses every index. The
    // row is tested before the column.
    if (i < 0 || i > m.rowUpperBound)
        raiseMatrix(i, m.rowUpperBound);
    if (j < 0 || j > m.colUpperBound)
        raiseMatrix(j, m.colUpperBound);
}

std::size_t countFor(std::int32_t upper)
{
    // An upper bound is the last index, not a size: 4 gives 5 elements, 0 gives 1, and -1 gives 0.
    // Widening before the + 1 keeps the largest 32-bit bound from overflowing.
    return upper < 0 ? 0 : static_cast<std::size_t>(upper) + 1;
}

} // namespace

void ClearDblArray(TVBDblArray &a)
{
    a.items.clear();
    a.upperBound = -1;
}

void SetDblArraySize(TVBDblArray &a, std::int32_t n)
{
    if (n < 0) {
        ClearDblArray(a);
        return;
    }
    // assign, unlike resize, also overwrites the elements that were there, so no old value
    // survives a change of size.
    a.items.assign(countFor(n), 0.0);
    a.upperBound = n;
}

void FillDblArray(TVBDblArray &a, double value)
{
    for (double &v : a.items)
        v = value;
}

double GetDblArrayItem(const TVBDblArray &a, std::int32_t i)
{
    // The test reads upperBound and not items.size(), so code that touches the fields directly
    // must keep items at upperBound + 1 elements.
    if (i < 0 || i > a.upperBound)
        raiseReading(i, a.upperBound);
    return a.items[static_cast<std::size_t>(i)];
}

void SetDblArrayItem(TVBDblArray &a, std::int32_t i, double value)
{
    if (i < 0 || i > a.upperBound)
        raiseWriting(i, a.upperBound);
    a.items[static_cast<std::size_t>(i)] = value;
}

void ClearDblMatrix(TVBDblMAT &m)
{
    m.rows.clear();
    m.rowUpperBound = -1;
    m.colUpperBound = -1;
}

void SetDblMatrixSize(TVBDblMAT &m, std::int32_t r, std::int32_t c)
{
    // Sizing also clears an earlier status, so a caller that wants to report a failure has to set
    // the status after this call.
    m.status = kMatrixOk;
    m.rowUpperBound = r < 0 ? -1 : r;
    m.colUpperBound = c < 0 ? -1 : c;
    m.rows.assign(countFor(m.rowUpperBound), std::vector<double>(countFor(m.colUpperBound), 0.0));
}

void ResizeDblMatrix(TVBDblMAT &m, std::int32_t r, std::int32_t c)
{
    m.status = kMatrixOk;
    const std::int32_t rr = r < 0 ? -1 : r;
    const std::int32_t cc = c < 0 ? -1 : c;
    m.rows.resize(countFor(rr));
    // Rows just added by the resize above are still empty, so this loop gives them their full
    // width of zeros as well as widening or cutting the old ones.
    for (auto &row : m.rows)
        row.resize(countFor(cc), 0.0);
    m.rowUpperBound = rr;
    m.colUpperBound = cc;
}

void CopyDblMatrix(const TVBDblMAT &source, TVBDblMAT &destination)
{
    // Copying a matrix onto itself leaves the cells alone but still resets the status, as any
    // other copy does.
    if (&source == &destination) {
        destination.status = kMatrixOk;
        return;
    }
    destination.rowUpperBound = source.rowUpperBound;
    destination.colUpperBound = source.colUpperBound;
    destination.rows = source.rows;
    // The status is not taken from the source: a copy of a matrix marked singular starts as ok.
    destination.status = kMatrixOk;
}

std::uint8_t DblMatrixStatus(const TVBDblMAT &m)
{
    return m.status;
}

double GetDblMatrixItem(const TVBDblMAT &m, std::int32_t i, std::int32_t j)
{
    checkMatrixIndex(m, i, j);
    return m.rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
}

void SetDblMatrixItem(TVBDblMAT &m, std::int32_t i, std::int32_t j, double value)
{
    checkMatrixIndex(m, i, j);
    m.rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = value;
}

void InvertDblMatrix(TVBDblMAT &source, TVBDblMAT &destination)
{
    // The source carries the ok or not-square verdict, while a singular result is reported on the
    // destination, so a caller has to look at both.
    source.status = kMatrixOk;
    if (source.rowUpperBound != source.colUpperBound) {
        source.status = kMatrixNotSquare;
        throw EBrevArray(QStringLiteral("Non posso Invertire una matrice rettangolare"));
    }
    const std::int32_t n = source.rowUpperBound;
    // All elimination happens in a private copy and the destination is written at the end, so
    // source and destination may be the same object.
    TVBDblMAT work;
    CopyDblMatrix(source, work);
    const std::size_t size = countFor(n);

    // The size is set first because SetDblMatrixSize puts the status back to ok.
    auto giveUp = [&]() {
        SetDblMatrixSize(destination, n, n);
        destination.status = kMatrixSingular;
    };
    // A NaN would slip through every pivot comparison and fill the result with NaN.
    for (const auto &row : work.rows)
        for (double v : row)
            if (!std::isfinite(v)) {
                giveUp();
                return;
            }

    auto &a = work.rows;
    // p[k] is the original row that now stands at position k; it starts as the identity and
    // follows each row swap.
    std::vector<std::size_t> p(size);
    for (std::size_t k = 0; k < size; ++k)
        p[k] = k;

    // The inverse is built in place, one pivot per pass. For ((2, 1), (1, 1)) the first pass
    // leaves ((0.5, -0.5), (0.5, 0.5)) and the second gives the inverse ((1, -1), (-1, 2)). An
    // empty matrix skips the loop and ends as ok.
    for (std::size_t i = 0; i < size; ++i) {
        std::size_t pivotRow = i;
        double largest = std::fabs(a[i][i]);
        for (std::size_t j = i + 1; j < size; ++j) {
            if (std::fabs(a[j][i]) > largest) {
                largest = std::fabs(a[j][i]);
                pivotRow = j;
            }
        }
        // Written as a negated >= so that a NaN produced during the elimination also ends here.
        // The limit is absolute and does not scale with the matrix entries.
        if (!(largest >= kSingularPivot)) {
            giveUp();
            return;
        }
        if (pivotRow != i) {
            std::swap(p[i], p[pivotRow]);
            std::swap(a[i], a[pivotRow]);
        }
        const double q = 1.0 / a[i][i];
        for (std::size_t j = 0; j < size; ++j)
            a[j][i] *= q;
        // The scaling loop has just turned the pivot into about 1; its place now takes the
        // reciprocal, which belongs to the inverse.
        a[i][i] = q;
        for (std::size_t k = 0; k < size; ++k) {
            if (k == i)
                continue;
            for (std::size_t j = 0; j < size; ++j)
                if (j != i)
                    a[j][k] -= a[j][i] * a[i][k];
            // Row i may change only after the inner loop, which still needs the old a[i][k] for
            // all the other rows.
            a[i][k] = -q * a[i][k];
        }
    }
    // Row exchanges on the way turn into column exchanges of the inverse.
    std::vector<double> rowCopy(size);
    // For ((0, 1), (1, 0)) the swap makes the work matrix the identity with p = {1, 0}; moving
    // column k to column p[k] gives back ((0, 1), (1, 0)), its own inverse.
    for (std::size_t j = 0; j < size; ++j) {
        for (std::size_t k = 0; k < size; ++k)
            rowCopy[p[k]] = a[j][k];
        a[j] = rowCopy;
    }
    destination.rowUpperBound = n;
    destination.colUpperBound = n;
    destination.rows = std::move(work.rows);
    destination.status = kMatrixOk;
}

double Determinant3(const TVBDblMAT &m)
{
    // Reading through the checked accessor makes a matrix smaller than 3x3 raise; of a larger one
    // just the top left 3x3 block counts.
    auto c = [&](int i, int j) { return GetDblMatrixItem(m, i, j); };
    return c(0, 0) * (c(1, 1) * c(2, 2) - c(1, 2) * c(2, 1))
           - c(0, 1) * (c(1, 0) * c(2, 2) - c(1, 2) * c(2, 0))
           + c(0, 2) * (c(1, 0) * c(2, 1) - c(1, 1) * c(2, 0));
}

double DblMatrixDeterminant(const TVBDblMAT &m)
{
    if (m.rowUpperBound != m.colUpperBound)
        throw EBrevArray(QStringLiteral("Non è una matrice quadtrata"));
    if (m.rowUpperBound > 3)
        throw EBrevArray(QStringLiteral("Dimensioni troppo grandi"));
    const auto &a = m.rows;
    // The cases are upper bounds, one less than the size: 0 is a 1x1 matrix, 2 a 3x3, and the
    // default branch handles 4x4.
    switch (m.rowUpperBound) {
    case -1:
        return 1.0; // the empty product
    case 0:
        return a[0][0];
    case 1:
        return a[0][0] * a[1][1] - a[0][1] * a[1][0];
    case 2:
        return Determinant3(m);
    default: {
        double sum = 0.0;
        TVBDblMAT minor;
        SetDblMatrixSize(minor, 2, 2);
        for (int i = 0; i <= 3; ++i) {
            for (int r = 1; r <= 3; ++r) {
                // mc counts the columns kept, closing the gap left by column i: for i = 1, columns
                // 0, 2 and 3 land in 0, 1 and 2.
                int mc = 0;
                for (int c = 0; c <= 3; ++c) {
                    if (c == i)
                        continue;
                    minor.rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(mc++)] =
                        a[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                }
            }
            // Expansion along row 0: the terms alternate in sign, starting with plus.
            const double sign = (i % 2 == 0) ? 1.0 : -1.0;
            sum += sign * a[0][static_cast<std::size_t>(i)] * Determinant3(minor);
        }
        return sum;
    }
    }
}

void DblMatrixTimesArray(const TVBDblMAT &m, const TVBDblArray &v, TVBDblArray &w)
{
    if (m.colUpperBound != v.upperBound)
        throw EBrevArray(QStringLiteral("Dim colonne matrice <> dimensioni vettore "));
    const TVBDblArray input = v; // w may be v
    // This zeroes w, which is why the product below reads the copy. The result has one element per
    // matrix row: 2 rows by 3 columns turn a vector of 3 into one of 2.
    SetDblArraySize(w, m.rowUpperBound);
    for (std::size_t i = 0; i < countFor(m.rowUpperBound); ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < countFor(m.colUpperBound); ++j)
            sum += m.rows[i][j] * input.items[j];
        w.items[i] = sum;
    }
}

void ClearIntArray(TVBIntArray &a)
{
    a.items.clear();
    a.upperBound = -1;
}

void SetIntArraySize(TVBIntArray &a, std::int32_t n)
{
    // The bound is the last index, as for the real arrays: 0 makes one element, and a negative
    // value empties the array.
    if (n < 0) {
        ClearIntArray(a);
        return;
    }
    a.items.assign(countFor(n), 0);
    a.upperBound = n;
}

std::int32_t GetIntArrayItem(const TVBIntArray &a, std::int32_t i)
{
    if (i < 0 || i > a.upperBound)
        raiseReading(i, a.upperBound);
    return a.items[static_cast<std::size_t>(i)];
}

void SetIntArrayItem(TVBIntArray &a, std::int32_t i, std::int32_t value)
{
    if (i < 0 || i > a.upperBound)
        raiseWriting(i, a.upperBound);
    a.items[static_cast<std::size_t>(i)] = value;
}

} // namespace drawing
