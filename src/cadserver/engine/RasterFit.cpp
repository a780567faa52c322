// Georeferencing of the background raster: fit by two known points, then the distortion at a
// third (linear along the picture) or a fourth (bilinear) point.
#include "cadserver/engine/Cadeng.h"
#include "cadserver/engine/RasterResample.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"

#include <cmath>
#include <new>
#include <numbers>
#include <utility>

namespace kelvast {

namespace {

// Rounds to the nearest whole number, halves to the even one: 2.5 gives 2 and 3.5 gives 4.
inline int fitRound(double v)
{
    // Adding and taking away 1.5 * 2^52 rounds as the default rounding mode does, without a call.
    constexpr double kMagic = 6755399441055744.0;
    // Written as a negation so that NaN enters the branch too and gives 0. Larger values are held
    // at one thousand million either way, which keeps the cast, and the row subtraction done by
    // the callers, inside an int.
    if (!(std::fabs(v) < 1e9))
        return v != v ? 0 : v < 0 ? -1000000000 : 1000000000;
    return static_cast<int>((v + kMagic) - kMagic);
}

// Direction in [0, 2 pi); vectors with an x difference under 1e-10 are vertical.
double fitDirection(double dx, double dy)
{
    constexpr double kPi = std::numbers::pi;
    // The zero vector also ends here and counts as pointing up.
    if (std::fabs(dx) < 1e-10)
        return dy >= 0 ? kPi / 2 : 3 * kPi / 2;
    // atan2 answers between -pi and pi, so the lower half is moved up by a full turn: (1, -1)
    // gives -pi/4 and becomes 7 pi/4.
    double a = std::atan2(dy, dx);
    if (a < 0)
        a += 2 * kPi;
    return a;
}

} // namespace

// Each round takes the largest entry among the rows and columns not yet used, brings it onto the
// diagonal, scales its row to a pivot of 1 and clears its column in the other rows. Both a and b
// are worked on in place, so after false their contents are half reduced and of no use.
bool SolveGaussJordan(double a[][4], int n, double b[][2], int m)
{
    // ipiv counts how often a column has served as pivot; indxr and indxc remember the row and
    // column of each round for the unscrambling at the end.
    int indxc[4] = {}, indxr[4] = {}, ipiv[4] = {};
    for (int i = 0; i < n; ++i) {
        double big = 0;
        int irow = 0, icol = 0;
        for (int j = 0; j < n; ++j) {
            if (ipiv[j] == 1)
                continue;
            for (int k = 0; k < n; ++k) {
                if (ipiv[k] == 0) {
                    if (std::fabs(a[j][k]) >= big) {
                        big = std::fabs(a[j][k]);
                        irow = j;
                        icol = k;
                    }
                } else if (ipiv[k] > 1) {
                    return false;
                }
            }
        }
        if (++ipiv[icol] > 1)
            return false;
        // Swapping whole rows of a and b together leaves the equations as they are and the
        // unknowns in their order, so b needs no reordering later.
        if (irow != icol) {
            for (int l = 0; l < n; ++l)
                std::swap(a[irow][l], a[icol][l]);
            for (int l = 0; l < m; ++l)
                std::swap(b[irow][l], b[icol][l]);
        }
        indxr[i] = irow;
        indxc[i] = icol;
        if (std::fabs(a[icol][icol]) < 1e-10)
            return false;
        const double pivinv = 1.0 / a[icol][icol];
        // The pivot's place takes 1 before the row is scaled, so that it ends as 1/pivot, the
        // entry of the inverse. With a pivot of 4 it becomes 0.25.
        a[icol][icol] = 1;
        for (int l = 0; l < n; ++l)
            a[icol][l] *= pivinv;
        for (int l = 0; l < m; ++l)
            b[icol][l] *= pivinv;
        for (int ll = 0; ll < n; ++ll) {
            if (ll == icol)
                continue;
            // The factor is saved before its place is cleared, since that place then receives the
            // inverse's entry.
            const double dum = a[ll][icol];
            a[ll][icol] = 0;
            for (int l = 0; l < n; ++l)
                a[ll][l] -= a[icol][l] * dum;
            for (int l = 0; l < m; ++l)
                b[ll][l] -= b[icol][l] * dum;
        }
    }
    // The row swaps left the columns of the inverse out of order; they are undone last one first,
    // because later swaps were made on top of earlier ones.
    for (int l = n - 1; l >= 0; --l)
        if (indxr[l] != indxc[l])
            for (int k = 0; k < n; ++k)
                std::swap(a[k][indxr[l]], a[k][indxc[l]]);
    return true;
}

// The public fields start as the given placement and change with each success, while the private
// copies stay as the starting point of every attempt. Both arrays must hold four values even when
// count is 3, since the loop reads all four.
TRasterFit::TRasterFit(const QImage &source, double x0, double y0, double scale, const double px[4],
                       const double py[4], int count)
    : Count(count), Result(source), X0(x0), Y0(y0), Scale(scale), m_source(source), m_x0(x0), m_y0(y0),
      m_scale(scale)
{
    for (int k = 0; k < 4; ++k) {
        m_px[k] = px[k];
        m_py[k] = py[k];
    }
    if (count < 4) {
        m_px[3] = m_px[2];
        m_py[3] = m_py[2];
    }
}

// Reports how far P3, already moved with the picture, misses R3, measured against the line R1-R2.
// With R1 (0,0), R2 (100,0), P3 (0,50) and R3 (0,55), d is 5000 and ey 5, which gives 0 % along X
// and 100 * 5 / 5000 = 10 % along Y. With R3 at (5,50) instead, the angle is atan(500 / 5000),
// about 5.71 degrees.
bool TRasterFit::confirmDeformation(const double rx[4], const double ry[4], double p3x, double p3y)
{
    const double d = (rx[1] - rx[0]) * (p3y - ry[0]) - (ry[1] - ry[0]) * (p3x - rx[0]);
    // d is twice the signed area of the triangle R1, R2, P3; on one line there is no distance to
    // measure the error against.
    if (std::fabs(d) < 1e-10)
        return false;
    const double ex = rx[2] - p3x, ey = ry[2] - p3y;
    const double xPercent = (ry[0] - ry[1]) * ex / d * 100, yPercent = (rx[1] - rx[0]) * ey / d * 100;
    const double angle = std::atan(((rx[1] - rx[0]) * ex + (ry[0] - ry[1]) * ey) / d) * 180 / std::numbers::pi;
    const QString text = TranslateText(QStringLiteral("Sono stati calcolati i seguenti moduli di deformazione")) +
                         QStringLiteral(" :\n") + TranslateText(QStringLiteral("Deformazione lungo X")) +
                         QStringLiteral(" (%) ") + foundation::FloatToText2(xPercent) + QLatin1Char('\n') +
                         TranslateText(QStringLiteral("Deformazione lungo Y")) + QStringLiteral(" (%) ") +
                         foundation::FloatToText2(yPercent) + QLatin1Char('\n') +
                         TranslateText(QStringLiteral("Deformazione angolare")) + QStringLiteral(" (\u00B0) ") +
                         foundation::FloatToTextN(6, angle) + QLatin1Char('\n') +
                         TranslateText(QStringLiteral("Vuoi effettuare l adattamento ?"));
    return !Confirm || Confirm(text);
}

// Goes through the target's pixels and looks up where each came from, so that no target pixel is
// left out. The correction is nothing on the line R1-R2 and grows linearly with the distance from
// it, reaching the full error at R3.
bool TRasterFit::deformThreePoints(TbrevBMP &source, TbrevBMP &target, double x0, double y0, double s,
                                   const double rx[4], const double ry[4], double p3x, double p3y)
{
    if (!confirmDeformation(rx, ry, p3x, p3y))
        return false;
    // Three known points on one line leave the correction undefined.
    const double e = (rx[1] - rx[0]) * (ry[2] - ry[0]) - (ry[1] - ry[0]) * (rx[2] - rx[0]);
    if (std::fabs(e) < 1e-10)
        return false;
    const double ex = rx[2] - p3x, ey = ry[2] - p3y;
    const int hTop = target.Height() - 1;
    if (Progress && Progress->range)
        Progress->range(0, target.Height());
    uint8_t bgr[3];
    for (int j = 0; j <= hTop; ++j) {
        if (Progress && Progress->position)
            Progress->position(j);
        // Rows count from the top and y grows upward, so the last row lies at y0. The source has
        // the same size and placement, so the same hTop turns its rows round as well.
        const double y = y0 + (hTop - j) * s;
        for (int i = 0; i < target.Width(); ++i) {
            const double x = x0 + i * s;
            const double lambda =
                ((ry[0] - ry[1]) * x + (rx[1] - rx[0]) * y + (ry[1] * rx[0] - rx[1] * ry[0])) / e;
            // lambda is 0 on the line R1-R2 and 1 at R3. With R1 (0,0), R2 (100,0), R3 (0,55) and
            // P3 (0,50), a pixel at y = 27.5 has lambda 0.5 and is fetched from y = 25.
            const double sx = x - lambda * ex, sy = y - lambda * ey;
            GetBitmapPixel(source, fitRound((sx - x0) / s), hTop - fitRound((sy - y0) / s), bgr);
            SetBitmapPixel(target, i, j, bgr[2] << 16 | bgr[1] << 8 | bgr[0]);
        }
    }
    return true;
}

// As with three points, but the correction is a polynomial in x, y, xy and a constant, solved so
// that it is nothing at R1 and R2 and leads from R3 back to P3 and from R4 back to P4. The
// question to the user reports the error at P3 alone.
bool TRasterFit::deformFourPoints(TbrevBMP &source, TbrevBMP &target, double x0, double y0, double s,
                                  const double rx[4], const double ry[4], double p3x, double p3y, double p4x,
                                  double p4y)
{
    if (!confirmDeformation(rx, ry, p3x, p3y))
        return false;
    double a[4][4], b[4][2];
    for (int k = 0; k < 4; ++k) {
        a[k][0] = rx[k];
        a[k][1] = ry[k];
        a[k][2] = rx[k] * ry[k];
        a[k][3] = 1;
    }
    // One row for each known point: the first column of b is the correction in x, the second that
    // in y. After the solve the same places hold the coefficients of x, y, xy and 1.
    b[0][0] = b[0][1] = b[1][0] = b[1][1] = 0;
    b[2][0] = -(rx[2] - p3x);
    b[2][1] = -(ry[2] - p3y);
    b[3][0] = -(rx[3] - p4x);
    b[3][1] = -(ry[3] - p4y);
    // Two equal points give two equal rows and no solution, so the attempt ends before a pixel is
    // written.
    if (!SolveGaussJordan(a, 4, b, 2))
        return false;
    const int hTop = target.Height() - 1;
    if (Progress && Progress->range)
        Progress->range(0, target.Height());
    uint8_t bgr[3];
    for (int j = 0; j <= hTop; ++j) {
        if (Progress && Progress->position)
            Progress->position(j);
        const double y = y0 + (hTop - j) * s;
        for (int i = 0; i < target.Width(); ++i) {
            const double x = x0 + i * s;
            const double sx = x + b[0][0] * x + b[1][0] * y + b[2][0] * x * y + b[3][0];
            const double sy = y + b[0][1] * x + b[1][1] * y + b[2][1] * x * y + b[3][1];
            GetBitmapPixel(source, fitRound((sx - x0) / s), hTop - fitRound((sy - y0) / s), bgr);
            SetBitmapPixel(target, i, j, bgr[2] << 16 | bgr[1] << 8 | bgr[0]);
        }
    }
    return true;
}

// Scales and shifts the placement by numbers alone, resamples once for the rotation and, if asked,
// a second time for the distortion. The work is done on local copies.
bool TRasterFit::Adapt(const double rx[4], const double ry[4], bool deform)
{
    auto fail = [this] {
        if (Error)
            Error(TranslateText(QStringLiteral("Non e stato possibile effettuare l adattemento")));
        return false;
    };
    double px[4], py[4];
    for (int k = 0; k < 4; ++k) {
        px[k] = m_px[k];
        py[k] = m_py[k];
    }
    double x0 = m_x0, y0 = m_y0, s = m_scale;
    // The distance between the two points gives the scale, so neither pair may coincide. Picked
    // points 50 apart that are really 100 apart give k = 2, and a pixel of 0.1 becomes 0.2.
    const double dp = std::hypot(px[1] - px[0], py[1] - py[0]), dr = std::hypot(rx[1] - rx[0], ry[1] - ry[0]);
    if (dp < 1e-10 || dr < 1e-10)
        return fail();
    // Scale about the picture's corner, then shift P1 onto R1.
    const double k = dr / dp;
    for (int q = 0; q < 4; ++q) {
        px[q] = x0 + k * (px[q] - x0);
        py[q] = y0 + k * (py[q] - y0);
    }
    s *= k;
    const double tx = rx[0] - px[0], ty = ry[0] - py[0];
    x0 += tx;
    y0 += ty;
    for (int q = 0; q < 4; ++q) {
        px[q] += tx;
        py[q] += ty;
    }
    // P1 now lies on R1, so both directions are taken from there. The difference may be negative
    // or near a full turn, which makes no difference to sine and cosine.
    const double theta = fitDirection(rx[1] - rx[0], ry[1] - ry[0]) - fitDirection(px[1] - rx[0], py[1] - ry[0]);

    TbrevBMP source, target;
    source.Image = m_source;
    source.Prepare();
    target.Prepare();
    try {
        // The call also moves x0 and y0 to the corner of the turned picture, which the deformation
        // and the result below rely on.
        if (!ResampleRotated(source, target, x0, y0, s, theta, rx[0], ry[0], true, Progress))
            return fail();
    } catch (const std::bad_alloc &) {
        if (Error)
            Error(TranslateText(QStringLiteral("RASTER DI DIMENSIONI TROPPO ELEVATE")));
        return false;
    }
    if (deform) {
        // The picked points turn with the picture about R1.
        const double c = std::cos(theta), sn = std::sin(theta);
        double qx[4], qy[4];
        // P1 and P2 already lie on R1 and R2 after the rotation, so only the other two are worked
        // out; the first two places of qx and qy stay unset and must not be read.
        for (int q = 2; q < 4; ++q) {
            const double dx = px[q] - rx[0], dy = py[q] - ry[0];
            qx[q] = rx[0] + dx * c - dy * sn;
            qy[q] = ry[0] + dx * sn + dy * c;
        }
        // The turned picture becomes the source of the second pass, which needs a separate target
        // of equal size because it reads pixels away from the one it writes.
        source.Image = std::move(target.Image);
        source.Prepare();
        target.Image = QImage(source.Image.size(), QImage::Format_BGR888);
        if (target.Image.isNull()) {
            if (Error)
                Error(TranslateText(QStringLiteral("RASTER DI DIMENSIONI TROPPO ELEVATE")));
            return false;
        }
        target.Prepare();
        FillBitmap(target, target.Outside[2], target.Outside[1], target.Outside[0]);
        const bool done = Count >= 4 ? deformFourPoints(source, target, x0, y0, s, rx, ry, qx[2], qy[2], qx[3], qy[3])
                                     : deformThreePoints(source, target, x0, y0, s, rx, ry, qx[2], qy[2]);
        // A refusal by the user and an unsolvable correction arrive here alike.
        if (!done)
            return fail();
    }
    target.ForgetScanline();
    // The public fields are written together after the last step that can fail, so picture and
    // placement belong to the same attempt.
    Result = target.Image;
    X0 = x0;
    Y0 = y0;
    Scale = s;
    return true;
}

} // namespace kelvast
