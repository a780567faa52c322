// Helpers the engine's units share: CAD status checks, translated texts, plan geometry.
#pragma once

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "terrain/core/dtm_eng.h"

#include <cmath>
#include <span>
#include <vector>

namespace alignment {
class TPercors;
}

namespace terrain::detail {

// A failed CAD status raises, as every caller of the server's interface does; the product
// that made the call reports it and stops.
inline void cadCheck(int32_t status, const char *what)
{
    platform::OleCheck(status, QString::fromLatin1(what));
}

// Contour levels one drawing may cut (each level keeps a list of triangles or a label flag).
inline constexpr long long kMaxContourLevels = 1000000;

inline QString tr(const char *italian)
{
    return drawing::TranslateText(QString::fromUtf8(italian));
}

inline double cross(double ux, double uy, double vx, double vy)
{
    return ux * vy - uy * vx;
}

inline std::span<const TRpoint> boundarySpan(const TDtm_Eng &e)
{
    return std::span<const TRpoint>(e.Boundary.data(), static_cast<size_t>(e.BoundaryCount) + 1);
}

// A CAD call the user cancelled (E_ABORT: the answer to the CAD window's question before its
// drawing is replaced) is no failure of the product: it goes on to the handler's guard, which
// ends the command without a word. Called inside a catch of EOleSysError.
inline void passOnUserCancel(const platform::EOleSysError &err)
{
    if (err.status() == platform::E_ABORT)
        throw;
}

// Runs a drawing product: a failed CAD call ends it with its message instead of escaping.
template <class F>
bool guardedProduct(TDtm_Eng &e, F &&body)
{
    try {
        body();
        return true;
    } catch (const platform::EOleSysError &err) {
        passOnUserCancel(err);
        e.ShowError(err.message());
    }
    return false;
}

// A contour product that drew no line says why (no level crosses what it cut), the progress
// lines cleared, rather than leave an empty drawing.
inline void tellNoContours(TDtm_Eng &e, const QString &why)
{
    e.SetMemo(1, tr("Nessuna curva di livello"));
    e.SetMemo(2, QString());
    e.ShowError(tr("Nessuna curva di livello: ") + why + QStringLiteral("."));
}

// Newell's sums of a triangle: its (unnormalised) plane normal.
inline void newellNormal(const TRpoint &a, const TRpoint &b, const TRpoint &c, double &nx, double &ny, double &nz)
{
    const TRpoint p[3] = {a, b, c};
    nx = ny = nz = 0;
    for (int i = 0; i < 3; ++i) {
        const TRpoint &u = p[i];
        const TRpoint &v = p[(i + 1) % 3];
        nx += (u.y - v.y) * (u.z + v.z);
        ny += (u.z - v.z) * (u.x + v.x);
        nz += (u.x - v.x) * (u.y + v.y);
    }
}

// A new drawing from the program's prototype; a drawing saved as the model's companion DXF
// and listed with the server.
void newDrawing(TDtm_Eng &e);
void saveCompanionDrawing(TDtm_Eng &e, const QString &suffix);

// The name with its extension (after the last dot of the file part) replaced.
inline QString replaceExtension(const QString &name, const QString &ext)
{
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > slash ? name.left(dot) : name) + ext;
}

// Round to nearest, halves to even (the program's Round).
inline long long roundEven(double v)
{
    return static_cast<long long>(std::nearbyint(v));
}

// One plan point at which the profile of an axis asks the model for its elevation.
struct TProfileSample {
    double progressive = 0;
    TRpoint at;
    int element = 0; // 0-based element of the path
};

// The profile's points along the path: every element of 0.01 m or more cut into length / step
// (rounded, halves to even) + 1 equal parts; only the path's first element gives its start.
std::vector<TProfileSample> profileSamples(const alignment::TPercors &path, double step);

} // namespace terrain::detail
