// Text, number and file helpers that fix how numbers look in every project file and listing.
#pragma once

#include "foundation/core/TOPOGTYPES.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <span>
#include <vector>

namespace foundation {

// Items of SplitString.
using ArrayDinamicoStringhe = QStringList;
// A growable run of points (polygons, polylines, profiles).
using ArrayDinamicoRpoint = std::vector<TRpoint>;

// --- text ---------------------------------------------------------------------------------
// Blanks and control characters (up to U+0020) off both ends, as the run time's Trim: a no-break
// space is text and stays.
QString TrimControls(const QString &text);
void ReplaceChar(QString &text, QChar a, QChar b);
QString PadRight(const QString &text, int length);
QString PadLeft(const QString &text, int length);
// The trimmed text written right-aligned so that its last character lands on position 15.
QString PutRightAligned15(const QString &base, const QString &text);
QString ValueAfterEquals(const QString &text, const QString &defaultValue);
// Splits at the first character of separator; empty items are skipped. Returns the count;
// items is left untouched when text or separator is empty.
int SplitString(const QString &text, const QString &separator, ArrayDinamicoStringhe &items);
int MarkerCharKind(const QString &text);
QString TwoDigitText(std::uint16_t number);
QString TimeStampText();
QString CommandLineTail();
// There is no Windows folder here: this is the user's settings folder, where files that the
// program kept in the Windows folder live.
QString WindowsFolder();

// --- numbers ------------------------------------------------------------------------------
// Fixed-point text with "." whatever the locale: the exact binary value rounded to that many
// decimals, exact ties away from zero (the Pascal run time's Str(x:0:d) on an extended).
QString FloatToTextN(int decimals, double value);
// The same form of a finite value appended to a byte string, for writers that build whole
// files in memory.
void AppendFixedText(std::string &out, double value, int decimals);
QString FloatToText2(double value);
QString FloatToText3(double value);
QString FloatToText5(double value);
// Fixed-point text for the user: at most 10 significant digits, "." whatever the locale.
QString FormatFixed(int decimals, double value);

// --- the program's numbers and the user's ---------------------------------------------------
// Every number the program shows, prints or writes has a point before its decimals and no
// thousands separator, whatever the desktop's language: a point prompt of the CAD window takes
// "," between coordinates, and measures, listings and files are read back by the program, by
// the sibling programs and on other machines. The number texts above never ask a locale;
// NumberLocale() is that form for code that formats through Qt.
QLocale NumberLocale();
// Called once at the program's start, after the application object: makes NumberLocale() Qt's
// default locale, so that every QLocale(), "%L1", spin box, validator and item view of the
// program writes numbers with the point, and puts the C library's numeric conventions (printf,
// strtod), which the application object took from the desktop, back to "C". The desktop's
// locale stays QLocale::system(): Qt's own dialogs are translated by language, not by the
// default locale, and dates and month names are the user's (UserLocale()).
void UseProgramNumbers();
// The user's locale, for month names and for the decimal separator accepted besides '.' in what
// the user types: Qt's default locale when a client made it a language, the desktop's once the
// program made its own numbers the default.
QLocale UserLocale();
QString UserDecimalPoint();
// "." separator, leading blanks allowed; 0 unless the whole text converts to a finite value.
double TextToFloat(const QString &text);
// The number a stored cell holds: 0 when it is blank, NaN when a text is there that is no
// finite number (a value read from a damaged file, kept for the user to mend), so that what
// is computed from it is refused rather than put at 0.
double CellNumber(const QString &text);
// Reads a whole text as a real with "." separator; false unless it converts wholly and fits a
// double (an underflow reads as 0).
bool TryTextToFloat(const QString &text, double &value);
bool TryTextToFloat(QStringView text, double &value);
// The whole text as a 32-bit integer, "$" or "0x" hexadecimal accepted.
bool TextToInt(const QString &text, std::int32_t &value);
// Which prefixes mark a hexadecimal integer: the settings store turns a leading "0x" into "$"
// itself and so reads only "$"; the other readers take "0x" where they take "$".
enum class HexPrefix { Dollar, DollarOrZeroX };
// The one integer reader: leading blanks (spaces only), an optional sign, an optional
// hexadecimal prefix, then digits to the end of the text. Hexadecimal texts give the 32-bit
// pattern ($FFFFFFFF is -1); decimal ones must fit a 32-bit integer. value is written only
// when the result is true.
bool parseInt32(QStringView text, std::int32_t &value, HexPrefix prefix);
bool ParseXYZText(const QString &text, double &x, double &y, double &z);
QString PointToText(const TRpoint &p);
double PowerOfTen(int n);
std::int32_t PowerOfTwo(int n);

// --- files --------------------------------------------------------------------------------
// Copies a file through an 8192-byte buffer. Raises EFOpenError (the source cannot be read) and
// EFCreateError (the destination cannot be made); a read or write error after opening raises
// EInOutError and removes the partial destination. Each message names the file and the system's
// reason ("Impossibile scrivere il file ...: spazio esaurito sul disco").
void CopyFileContents(const QString &source, const QString &destination);
// The whole file as text, NUL bytes left out; "" when the file does not exist.
QString ReadFileText(const QString &fileName);

// --- plane and space geometry -------------------------------------------------------------
// Points are taken by value, so an output may be the same variable as an input. Degenerate
// input is reported by the result; outputs are set before the test so that no caller reads
// stale values.

// Below this, lines are parallel, lengths are zero and signs are 0.
inline constexpr double kZeroTolerance = 1e-10;
// A point this close to a polygon edge is on the boundary.
inline constexpr double kBoundaryTolerance = 1e-6;
// Points closer than this (metres) are the same point.
inline constexpr double kCoincidenceTolerance = 0.001;

double Distance2D(TRpoint p, TRpoint q);
double Distance2D(TRpoint2D p, TRpoint2D q);
double Distance3D(TRpoint p, TRpoint q);
double Distance3DCoords(double x1, double y1, double z1, double x2, double y2, double z2);
void AddVector3D(TRpoint a, TRpoint b, TRpoint &c);
void ScaleVector3D(TRpoint v, TRpoint &w, double s);
// P = A + t (B - A).
void PointAtParameter(TRpoint a, TRpoint b, TRpoint &p, double t);
// (B - A) . (C - A) in space.
double DotProduct3D(TRpoint a, TRpoint b, TRpoint c);
void UnitVector3D(TRpoint a, TRpoint b, TRpoint &u);
// (-(By - Ay), Bx - Ax, Bz - Az) over the space length of AB: the plan left normal.
void PlanNormalVector(TRpoint a, TRpoint b, TRpoint &n);
// Direction of a plan vector, counter-clockwise from x, in [0, 2 pi); pi/2 for the zero vector.
double VectorAngle(double dx, double dy);
// Angle in [0, pi] between the plan vectors A->B and A->C.
double AngleBetweenVectors(TRpoint a, TRpoint b, TRpoint c);
int SignEps(double x);
int SignMm(double x);
// The mean of y1 and y2 when x1 and x2 coincide.
double LinearInterpolate(double x1, double y1, double x2, double y2, double x);
// Cuts the stretch (x1, y1)-(x2, y2), x1 < x2, to [xmin, xmax]; false (untouched) when the
// stretch lies wholly outside.
bool ClipSegmentToRange(double &x1, double &y1, double &x2, double &y2, double xmin, double xmax);

// Plan crossing of lines AB and CD: A + t (B - A) = C + u (D - C). False (t = u = -1) when
// parallel.
bool SegmentIntersectionParams(TRpoint a, TRpoint b, TRpoint c, TRpoint d, double &t, double &u);
// 1 crossing (P on CD in space), 2 parallel and coincident in plan, 0 parallel and apart.
int IntersectLines3D(TRpoint a, TRpoint b, TRpoint c, TRpoint d, TRpoint &p, double &t, double &u);
// Plan parameter of the foot of P on AB; 0 when AB has no length.
double SegmentParameter(TRpoint a, TRpoint b, TRpoint p);
bool PerpendicularFoot3D(TRpoint a, TRpoint b, TRpoint p, double &t, TRpoint &f);
// t in plan; the foot's elevation interpolated between A and B.
bool PerpendicularFootPlan(TRpoint a, TRpoint b, TRpoint p, double &t, TRpoint &f);

// Unit normal, z not negative; the zero vector for a degenerate triangle.
void TriangleNormal(TRpoint p1, TRpoint p2, TRpoint p3, TRpoint &n);
// a x + b y + c z + d = 0 through a closed polygon of n edges (n + 1 entries).
bool PolygonPlane(std::span<const TRpoint> vertices, int n, double &a, double &b, double &c, double &d);
// Unit normal of the plane through AB rising with gradient g to the left of A->B.
bool SlopedPlaneNormal(TRpoint a, TRpoint b, double g, TRpoint &n);
bool LinePlaneIntersection(TRpoint p1, TRpoint p2, TRpoint q1, TRpoint q2, TRpoint q3, TRpoint &x, double &t);

// Polygons are n + 1 entries whose last repeats the first; n is clamped to what the array
// holds.
double PolygonArea(const ArrayDinamicoRpoint &points);
bool PointInPolygon(std::span<const TRpoint> vertices, int n, TRpoint p);
// As PointInPolygon, but false when the boundary passes within clearance of P.
bool PointInPolygonClear(std::span<const TRpoint> vertices, int n, TRpoint p, double clearance);
bool PointInOrOnPolygon(std::span<const TRpoint> vertices, int n, TRpoint p);

// A polygon prepared for many of the questions above: the same answers, each found among the
// few edges that can meet the point's test rays (the edges are filed by where they lie across
// each ray's direction). The vertices are copied.
class TPolygonIndex
{
public:
    TPolygonIndex(std::span<const TRpoint> vertices, int n);
    bool Inside(TRpoint p) const;                          // PointInPolygon
    bool InsideClear(TRpoint p, double clearance) const;   // PointInPolygonClear
    bool InsideOrOn(TRpoint p) const;                      // PointInOrOnPolygon
    int EdgeCount() const { return m_n; }

    struct TRaySlabs {
        double nx = 0, ny = 0;        // unit normal of the ray's direction
        double low = 0, width = 1;    // the first slab's start and each slab's width
        std::vector<int> start;       // slab k's edges are edges[start[k] .. start[k + 1])
        std::vector<int> edges;
    };

private:
    int ask(TRpoint p, int rule, double clearance) const;
    std::vector<TRpoint> m_vertices;
    int m_n = 0;
    TRaySlabs m_rays[2];
};
bool IsPolygonCounterClockwise(std::span<const TRpoint> vertices, int n);

} // namespace foundation
