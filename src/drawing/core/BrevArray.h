// Small vectors and matrices with explicit bounds and range-checked access, for the CAD
// server's linear systems (the ellipse fit, section properties).
#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace drawing {

// The general error of these containers: a bad index, a rectangular matrix to invert, a
// determinant that cannot be taken. The message is shown as it is, untranslated.
class EBrevArray : public std::runtime_error
{
public:
    explicit EBrevArray(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Reals indexed 0 .. upperBound (-1 when empty).
struct TVBDblArray {
    std::int32_t upperBound = -1;
    std::vector<double> items;
};

// Status values of a matrix (set by the inversion).
inline constexpr std::uint8_t kMatrixOk = 0;
inline constexpr std::uint8_t kMatrixSingular = 1;
inline constexpr std::uint8_t kMatrixNotSquare = 2;

// Reals indexed [0 .. rowUpperBound][0 .. colUpperBound].
struct TVBDblMAT {
    std::int32_t rowUpperBound = -1;
    std::int32_t colUpperBound = -1;
    std::uint8_t status = kMatrixOk;
    std::vector<std::vector<double>> rows;
};

// 32-bit integers indexed 0 .. upperBound (-1 when empty).
struct TVBIntArray {
    std::int32_t upperBound = -1;
    std::vector<std::int32_t> items;
};

// Pivots smaller than this make the inversion give up (status singular).
inline constexpr double kSingularPivot = 1e-15;

void ClearDblArray(TVBDblArray &a);
// Indices 0..n, every element 0 (n = -1 empties the array).
void SetDblArraySize(TVBDblArray &a, std::int32_t n);
void FillDblArray(TVBDblArray &a, double value);
double GetDblArrayItem(const TVBDblArray &a, std::int32_t i);
void SetDblArrayItem(TVBDblArray &a, std::int32_t i, double value);

void ClearDblMatrix(TVBDblMAT &m);
void SetDblMatrixSize(TVBDblMAT &m, std::int32_t r, std::int32_t c);
// New bounds; cells inside both the old and the new bounds keep their values.
void ResizeDblMatrix(TVBDblMAT &m, std::int32_t r, std::int32_t c);
void CopyDblMatrix(const TVBDblMAT &source, TVBDblMAT &destination);
std::uint8_t DblMatrixStatus(const TVBDblMAT &m);
double GetDblMatrixItem(const TVBDblMAT &m, std::int32_t i, std::int32_t j);
void SetDblMatrixItem(TVBDblMAT &m, std::int32_t i, std::int32_t j, double value);

// Gauss-Jordan with partial pivoting. A rectangular source gets status 2 and raises; a singular
// (or non-finite) source gives a zero destination with status 1.
void InvertDblMatrix(TVBDblMAT &source, TVBDblMAT &destination);
// Square matrices up to 4x4 only.
double DblMatrixDeterminant(const TVBDblMAT &m);
double Determinant3(const TVBDblMAT &m);
// w := M v (w may be v).
void DblMatrixTimesArray(const TVBDblMAT &m, const TVBDblArray &v, TVBDblArray &w);

void ClearIntArray(TVBIntArray &a);
void SetIntArraySize(TVBIntArray &a, std::int32_t n);
std::int32_t GetIntArrayItem(const TVBIntArray &a, std::int32_t i);
void SetIntArrayItem(TVBIntArray &a, std::int32_t i, std::int32_t value);

} // namespace drawing
