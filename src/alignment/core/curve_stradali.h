// Road axis geometry: generalised clothoids, the design-standard formulas, the alignment
// elements (straight, arc, clothoid) and the axis path with its crossfall table.
#pragma once

#include "foundation/core/TOPOGTYPES.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace alignment {

using foundation::TRpoint;
using foundation::TRpoint2D;

// Error of the road geometry computations; the message is already translated.
class ECurveStradali : public std::runtime_error
{
public:
    explicit ECurveStradali(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// ============================================================================================
// Generalised clothoid: curvature s^n / A^(n+1) at the distance s from its zero-curvature
// point; n = 1 is the ordinary clothoid R L = A^2. Every formula answers 0 when its guard
// fails (and for an exponent n that is not positive, or a result that does not fit a double).
// ============================================================================================

double ClothoidLengthAtRadius(double n, double A, double R);
double ClothoidAngleAtRadius(double n, double A, double R);
double ClothoidParameter(double n, double L, double R);
double ClothoidAngleAtLength(double n, double A, double s);
double ClothoidLengthAtAngle(double n, double A, double tau);
// Xm: distance along the straight from the clothoid's start to the foot of the circle's centre.
double ClothoidTangentOffset(double n, double A, double R);

// Point of the clothoid at the tangent angle tau in its local frame (starts at the origin
// along +x, bends towards +y); z = 0. Five terms of a power series in tau: within 1e-4 m of
// the exact curve up to 1.5 rad for parameters up to about 75 m, failing fast beyond 2.5 rad.
TRpoint ClothoidPoint(double n, double A, double tau);
// Shift of the circle of radius R from the straight.
double ClothoidShift(double n, double A, double R);
// Parameter giving the shift dR at the radius R; 0 when R < 1. Raises ECurveStradali when the
// iteration does not settle (or the shift is negative, which no clothoid gives).
double ClothoidParameterFromShift(double n, double R, double dR);

// --- turn and deflection --------------------------------------------------------------------
// Direction of B->C minus direction of A->B in [-pi, pi]; positive for a left turn.
double DeflectionAngle(TRpoint a, TRpoint b, TRpoint c);
bool TurnsLeft(TRpoint a, TRpoint b, TRpoint c);
// Gon, positive for a right turn.
double DeflectionGon(TRpoint a, TRpoint b, TRpoint c);

// --- lines ----------------------------------------------------------------------------------
// Crossing of the lines P1->P2 and P3->P4, written into p2 and p4; false (all untouched) when
// parallel.
bool LineIntersection(TRpoint p1, TRpoint &p2, TRpoint p3, TRpoint &p4);
// Foot of P on the line A->B, written into p.
bool PerpendicularFoot(TRpoint a, TRpoint b, TRpoint &p);
// Moves a segment of at least 1 m sideways (positive o to the left of P->Q).
void OffsetSegment(TRpoint &p, TRpoint &q, double o);
bool ShiftLinesAndIntersect(TRpoint &p1, TRpoint &v, TRpoint &p2, double o1, double o2);
bool ShiftStraightsInward(TRpoint &p1, TRpoint &v, TRpoint &p2, double o1, double o2);
bool ShiftStraightsOutward(TRpoint &p1, TRpoint &v, TRpoint &p2, double o1, double o2);

// --- clothoid frame and placement -------------------------------------------------------------
// Maps a point of the frame with origin O and x axis towards Q into plan coordinates.
bool FrameToWorld(TRpoint &local, TRpoint origin, TRpoint directionPoint, double &angle);
bool PlaceClothoidStart(double n, double A, double R, TRpoint tangentPoint, TRpoint straightStart,
                        TRpoint &v);
void ArcPoints(TRpoint centre, double R, double startAngle, double sweep, TRpoint &s, TRpoint &m,
               TRpoint &e);
bool ShortenArcByClothoid(double n, double A, double R, TRpoint centre, double &startAngle,
                          double &sweep, TRpoint &s, TRpoint &m, TRpoint &e);
void OffsetArcPoints(TRpoint centre, double offset, TRpoint &p1, TRpoint &p2, TRpoint &p3);
bool ChordArcPoints(double side, double R, TRpoint s, TRpoint e, TRpoint &middle, TRpoint &vertex);

// --- three points -----------------------------------------------------------------------------
bool PlaneFrameOfThreePoints(TRpoint p0, TRpoint p1, TRpoint p2, TRpoint &ex, TRpoint &ey,
                             TRpoint &ez);
bool ArcThroughThreePoints(TRpoint s, TRpoint p, TRpoint e, bool wantAngles, double &startAngle,
                           double &sweep, double &radius, TRpoint &centre, TRpoint &vertex);
bool CompoundCurveVertices(int count, double directionSign, double multiplier,
                           const std::vector<double> &deflections, const std::vector<double> &radii,
                           TRpoint p0, TRpoint p1, std::vector<TRpoint> &points);

// --- flex and continuity clothoids (n = 1) ------------------------------------------------------
// The parameter of the clothoid between two circles whose centres lie D apart; 0 when there is
// none. beta is the angle of the centre line in the clothoid's frame.
double SolveFlexParameter(double D, double R1, double R2, bool flag, double &beta);
double SolveContinuityParameter(double D, double R1, double R2, bool flag, double &beta);
// S-curve between two circles: its shifts and the feet P1, P2 of the centres on the common
// tangent. The flag is set when the first circle lies to the left of that tangent run from P1
// to P2.
bool FlexClothoid(TRpoint c1, double R1, TRpoint c2, double R2, bool flag, double &A, double &dR1,
                  double &dR2, TRpoint &p1, TRpoint &p2);
// Clothoid from the circle of radius R1 to the one of radius R2 turning the same way: its frame
// (origin at its zero-curvature point, direction point along its straight) and its points on
// the two circles. The flag is set when it bends to the left of its straight.
bool ContinuityClothoid(TRpoint c1, double R1, TRpoint c2, double R2, bool flag, double &A,
                        TRpoint &origin, TRpoint &directionPoint, TRpoint &b1, TRpoint &b2);

// --- other ------------------------------------------------------------------------------------
// Linear look-up in points sorted by x, clamped at both ends.
double PiecewiseLinearAt(const std::vector<TRpoint2D> &points, double v);

// One sampled point of an axis.
struct TPathSample {
    double progressive = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
using TarraYpuntoPercorso3D = std::vector<TPathSample>;

// "Prog. p\t\tx\t\ty" CR LF per sample; empty when samples is null or holds fewer than count.
void SampleListing(const TarraYpuntoPercorso3D *samples, int count, QString &text);

// ============================================================================================
// Design-standard formulas (speeds km/h, lengths m). Road type codes 1..7 (categories A, B, C,
// D, E, F urban, F extra-urban), -1 none.
// ============================================================================================

inline constexpr double kBaseCrossfallPercent = 2.5;

double LongitudinalFriction(int roadType, int V);
double TransverseFriction(int roadType, int V);
double MaxCurveCrossfall(int roadType); // percent
double BaseCrossfall();                 // percent
double MinRadius(int V, int roadType);
double BaseCrossfallRadius(int V, int roadType);
int SpeedForRadius(int roadType, double R, double qPercent);
// Crossfall (percent) of a curve of radius R on a road designed for Vmin..Vmax, and the speed
// it is driven at (-10 when the radius is too small for the road).
double CurveCrossfall(int Vmax, int Vmin, int roadType, double R, int &speed);
int StoppingDistance(int roadType, int V, double grade);
int MinStraightLength(int V);
double MaxStraightLength(double V);
int MinRadiusAfterStraight(double Rmin, double L);
// Length of the stretch to change speed from V1 to V2; -1 when it cannot be done.
int SpeedChangeLength(int V1, int V2, double grade, double &acceleration);
bool CrossfallRotationOk(double p1, double c1, double p2, double c2);

// Design of the entry or exit clothoid at one vertex.
struct TClothoidDesign {
    std::int32_t maxSpeed = 0;
    std::int32_t minSpeed = 0;
    std::int32_t vertexSpeed = 0;
    double straightCurvature = 0.0; // k0, at the straight end
    double arcCurvature = 0.0;      // k1, at the arc end
    double straightCrossfall = 0.0; // percent
    double curveCrossfall = 0.0;    // percent
    double halfWidth = 0.0;
    double radius = 0.0;
    double deflection = 0.0;        // radians, absolute
    double parameter = 0.0;
    double exponent = 0.0;
};

// Smallest parameter by crossfall rotation (A1), comfort (A2) and optics (A3); the record
// gets the largest of them and the exponent 1.
void MinClothoidParameter(TClothoidDesign &design, int &A1, int &A2, int &A3);
double TransitionExponent(double x, double ratio);
double SpeedChangeDistance(double Va, double Vb);
double SpeedAfterDistance(double V, double Vcap, double d);
double SpeedProfileStretch(double V1, double V2, double Vmax, double L, double &rise,
                           double &constant, double &fall);

// ============================================================================================
// Alignment elements
// ============================================================================================

class TElemStradale
{
public:
    virtual ~TElemStradale() = default;

    virtual QString ShortLabel() const = 0;
    virtual QString Report() const = 0;
    // Samples are appended to an emptied array; the result is their number.
    virtual int Sample(TarraYpuntoPercorso3D &samples, double step) const = 0;
    // Distance along the element from its reference end, -1 outside.
    virtual double LocalAbscissa(double s) const = 0;
    virtual double StartProgressive() const = 0;
    virtual double EndProgressive() const = 0;
    virtual double Length() const = 0;
    // Distance from (x, y) to its foot; -1 (outputs untouched) when the foot is not on the
    // element.
    virtual double Project(double x, double y, double &footX, double &footY,
                           double &progressive) const = 0;
    // Point and unit left normal of the direction of travel.
    virtual bool PointAt(double s, TRpoint &normal, TRpoint &point) const = 0;
    // Signed: positive when the axis bends to the right.
    virtual double CurvatureAt(double s) const = 0;
    virtual double StartCrossfall() const = 0;
    virtual double EndCrossfall() const = 0;
    virtual double WideningAt(double s) const = 0;
    virtual double SpeedAt(double s) const = 0;

    // A circle holding every point the element can project onto, for skipping far elements.
    virtual void BoundingCircle(TRpoint &centre, double &radius) const;
};

class Trettifilo : public TElemStradale
{
public:
    Trettifilo(double x1, double y1, double x2, double y2, double startProgressive, double speed,
               double startCrossfallPercent, double endCrossfallPercent, double wideningCoefficient);

    QString ShortLabel() const override;
    QString Report() const override;
    int Sample(TarraYpuntoPercorso3D &samples, double step) const override;
    double LocalAbscissa(double s) const override;
    double StartProgressive() const override { return m_startProgressive; }
    double EndProgressive() const override { return m_startProgressive + Length(); }
    double Length() const override;
    double Project(double x, double y, double &footX, double &footY,
                   double &progressive) const override;
    bool PointAt(double s, TRpoint &normal, TRpoint &point) const override;
    double CurvatureAt(double s) const override;
    double StartCrossfall() const override;
    double EndCrossfall() const override;
    double WideningAt(double s) const override;
    double SpeedAt(double s) const override;

    TRpoint Direction() const;
    TRpoint LeftNormal() const;
    TRpoint StartPoint() const { return {m_x1, m_y1, 0.0}; }
    TRpoint EndPoint() const { return {m_x2, m_y2, 0.0}; }
    double Speed() const { return m_speed; }
    double CrossfallPercent() const { return m_startCrossfall; }
    double WideningCoefficient() const { return m_widening; }

private:
    double m_x1, m_y1, m_x2, m_y2;
    double m_startProgressive;
    double m_speed;
    double m_startCrossfall;
    double m_endCrossfall;
    double m_widening;
};

class TArco : public TElemStradale
{
public:
    TArco(std::int32_t vertexNumber, double sx, double sy, double vx, double vy, double ex,
          double ey, double cx, double cy, double R, double startAngle, double sweep,
          double startProgressive, double speed, double wideningCoefficient,
          double crossfallCopyPercent, double crossfallPercent);

    QString ShortLabel() const override;
    QString Report() const override;
    int Sample(TarraYpuntoPercorso3D &samples, double step) const override;
    double LocalAbscissa(double s) const override;
    double StartProgressive() const override { return m_startProgressive; }
    double EndProgressive() const override { return m_startProgressive + Length(); }
    double Length() const override;
    double Project(double x, double y, double &footX, double &footY,
                   double &progressive) const override;
    bool PointAt(double s, TRpoint &normal, TRpoint &point) const override;
    double CurvatureAt(double s) const override;
    double StartCrossfall() const override;
    double EndCrossfall() const override;
    double WideningAt(double s) const override;
    double SpeedAt(double s) const override;

    bool IsLeftTurn() const;
    double TangentLength() const;
    double BisectorLength() const;
    double ProjectOnCircle(double x, double y, double &footX, double &footY,
                           double &progressive) const;

    TRpoint StartPoint() const { return {m_sx, m_sy, 0.0}; }
    TRpoint VertexPoint() const { return {m_vx, m_vy, 0.0}; }
    TRpoint EndPoint() const { return {m_ex, m_ey, 0.0}; }
    TRpoint Centre() const { return {m_cx, m_cy, 0.0}; }
    double Radius() const { return m_R; }
    double StartAngle() const { return m_startAngle; }
    double Sweep() const { return m_sweep; }
    double Speed() const { return m_speed; }
    double WideningCoefficient() const { return m_widening; }
    double CrossfallPercent() const { return m_crossfall; }
    std::int32_t VertexNumber() const { return m_vertexNumber; }

private:
    double m_sx, m_sy, m_vx, m_vy, m_ex, m_ey, m_cx, m_cy;
    double m_R;
    double m_startAngle;
    double m_sweep;
    double m_startProgressive;
    double m_speed;
    double m_widening;
    double m_crossfallCopy;
    double m_crossfall;
    std::int32_t m_vertexNumber;
};

class Tclotoide : public TElemStradale
{
public:
    Tclotoide(bool leftTurn, bool measuredFromStart, double originX, double originY,
              double directionX, double directionY, double endRadius, double startRadius,
              double parameter, double startProgressive, double shift, double speed,
              double straightCrossfallPercent, double curveCrossfallPercent,
              double wideningCoefficient, double exponent);

    QString ShortLabel() const override;
    QString Report() const override;
    int Sample(TarraYpuntoPercorso3D &samples, double step) const override;
    double LocalAbscissa(double s) const override;
    double StartProgressive() const override { return m_startProgressive; }
    double EndProgressive() const override { return m_startProgressive + Length(); }
    double Length() const override;
    double Project(double x, double y, double &footX, double &footY,
                   double &progressive) const override;
    bool PointAt(double s, TRpoint &normal, TRpoint &point) const override;
    double CurvatureAt(double s) const override;
    double StartCrossfall() const override;
    double EndCrossfall() const override;
    double WideningAt(double s) const override;
    double SpeedAt(double s) const override;
    void BoundingCircle(TRpoint &centre, double &radius) const override;

    double StartAngle() const;
    double EndAngle() const;
    double AngleSpan() const;
    TRpoint LocalPoint(double tau) const;
    TRpoint WorldPoint(double tau) const;
    TRpoint TangentAt(double tau) const;
    TRpoint NormalAt(double tau) const;
    double DistanceToPoint(double x, double y, double tau) const;
    // Where the tangent at the curved end meets the straight; false when the clothoid turns by
    // nothing.
    bool TangentsVertex(TRpoint &vertex) const;

    // Project by the plain scan over the whole clothoid, without the short cut that Project
    // takes where the distance has a single minimum; both give the same answer.
    double ProjectByScan(double x, double y, double &footX, double &footY,
                         double &progressive) const;

    TRpoint FrameOrigin() const { return {m_ox, m_oy, 0.0}; }
    TRpoint FrameDirectionPoint() const { return {m_qx, m_qy, 0.0}; }
    double EndRadius() const { return m_R1; }
    double StartRadius() const { return m_R0; }
    double Parameter() const { return m_A; }
    double Shift() const { return m_shift; }
    double Speed() const { return m_speed; }
    double Exponent() const { return m_n; }
    double WideningCoefficient() const { return m_widening; }
    bool IsLeftTurn() const { return m_leftTurn; }
    bool MeasuredFromStart() const { return m_fromStart; }

private:
    double PreLength() const;
    double ProjectImpl(double x, double y, double &footX, double &footY, double &progressive,
                       bool allowShortCut) const;
    void LocalAxes(TRpoint &u, TRpoint &v) const;

    double m_ox, m_oy, m_qx, m_qy;
    double m_R1, m_R0, m_A;
    double m_startProgressive;
    double m_shift;
    double m_speed;
    double m_straightCrossfall;
    double m_curveCrossfall;
    double m_widening;
    double m_n;
    bool m_leftTurn;
    bool m_fromStart;
    // Points evenly spaced in length along the element and the curvature at each, for the
    // projection's test of a single nearest point.
    static constexpr int kSamples = 32;
    std::array<TRpoint, kSamples + 1> m_samples;
    std::array<double, kSamples + 1> m_sampleCurvature;
    TRpoint m_boundCentre;
    double m_boundRadius = 0.0;
};

// ============================================================================================
// Axis path and road network
// ============================================================================================

struct TCrossfallEntry {
    double progressive = 0.0;
    double leftCrossfall = 0.0;
    double rightCrossfall = 0.0;
    double leftRise = 0.0;
    double rightRise = 0.0;
};

struct TAxisProjection {
    double x = 0.0;
    double y = 0.0;
    double progressive = -100.0;
};

class TPercors
{
public:
    TPercors();
    ~TPercors();
    TPercors(const TPercors &) = delete;
    TPercors &operator=(const TPercors &) = delete;

    // The path owns the element from here on.
    void Add(TElemStradale *element);
    int Count() const { return static_cast<int>(m_elements.size()); }
    void Clear();
    TElemStradale *Element(int index) const;

    bool Configure(std::int32_t kind, bool crowned, double leftHalfWidth, double rightHalfWidth);
    int CrossfallCount() const { return static_cast<int>(m_table.size()); }
    void GetCrossfallEntry(int index, bool exchangeSides, TCrossfallEntry &entry) const;
    bool OnlyStraights() const;
    int ElementIndexAt(double s) const;
    void NearestProjection(double x, double y, TAxisProjection &projection) const;
    // Asks every element in order with its plain scan: the reference for NearestProjection.
    void NearestProjectionByScan(double x, double y, TAxisProjection &projection) const;
    bool PointAt(double s, bool orientation, TRpoint &normal, TRpoint &point) const;
    double CurvatureAt(double s) const;
    double WideningAt(bool orientation, double s) const;
    double SpeedAt(double s) const;
    double TotalLength() const;
    double LengthOfFirst(int n) const;
    int StoppingDistanceAt(int roadType, double grade, double s, int &speed) const;
    bool TraceCrossing(double &progressive, TRpoint &point, bool orientation, double dx, double dy,
                       double dz, double x, double y, double z) const;
    void BuildCrossfallTable();

    std::int32_t Kind() const { return m_kind; }
    bool Crowned() const { return m_crowned; }
    double LeftHalfWidth() const { return m_leftHalfWidth; }
    double RightHalfWidth() const { return m_rightHalfWidth; }

private:
    struct Index;
    const Index &index() const;
    int firstCandidate(double s, double tolerance) const;

    std::vector<std::unique_ptr<TElemStradale>> m_elements;
    std::int32_t m_kind = 0;
    bool m_crowned = false;
    std::vector<TCrossfallEntry> m_table;
    double m_leftHalfWidth = 0.0;
    double m_rightHalfWidth = 0.0;
    mutable std::unique_ptr<Index> m_index;
};

class TReteStradale
{
public:
    TReteStradale() = default;
    ~TReteStradale();
    TReteStradale(const TReteStradale &) = delete;
    TReteStradale &operator=(const TReteStradale &) = delete;

    // The network owns the path from here on.
    void AddPercors(TPercors *path);
    void Clear();
    int Count() const { return static_cast<int>(m_paths.size()); }
    TPercors *Item(int index) const;

private:
    std::vector<std::unique_ptr<TPercors>> m_paths;
};

} // namespace alignment
