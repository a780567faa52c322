// Surveying and geometric computations shared by the survey, section and alignment editors.
#pragma once

#include "foundation/core/SurveyRecords.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace foundation {

// --- line and plane crossings ---------------------------------------------------------------
// The plan lines AB and CD cross at (x, y), at parameter t on AB. False, with the outputs
// untouched, when they are parallel.
bool LineIntersectionPoint(double &x, double &y, double &t, double ax, double ay, double bx, double by, double cx,
                           double cy, double dx, double dy);
// P becomes its foot on the space line AB, t its parameter; false (P untouched, t 0) when AB
// has no length.
bool ProjectPointOnLine3D(TRpoint &p, double &t, TRpoint a, TRpoint b);
// Two planes through one point, normals (a1, b1, c1) and (a2, b2, c2): their line of
// intersection in plan is p x + q y = 0. False (p = q = 0) when a plane is vertical.
bool PlanesIntersectionDirection(double &p, double &q, double a1, double b1, double c1, double a2, double b2,
                                 double c2);

// --- surveying in gon -----------------------------------------------------------------------
// Angles in gon, 400 to the turn; azimuths clockwise from north (+y) as atan2(dE, dN); a
// zenith angle of 100 is horizontal. E, N, elevation are x, y, z of a TRpoint.

// Angles below this (gon) count as not measured.
inline constexpr double kAngleToleranceGon = 1e-6;
// Lengths and ratios of a resection figure below this give no unique solution.
inline constexpr double kFigureTolerance = 1e-6;
// Base points closer than this (metres) give no base line.
inline constexpr double kBaseLineMinimum = 0.01;

// A polar reading together with its station.
struct TStationReading {
    double Hz = 0.0;               // horizontal direction read, gon
    double zenith = 0.0;           // gon
    double slopeDistance = 0.0;    // metres
    double instrumentHeight = 0.0; // metres
    double targetHeight = 0.0;     // metres
    double stationE = 0.0;
    double stationN = 0.0;
    double stationElevation = 0.0;
    double orientation = 0.0; // gon: azimuth = Hz + orientation
};

// An angle in [0, 400).
double NormalizeGon(double angle);

void BuildStationReading(const TSurveyStation &station, const TSurveyReading &reading, TStationReading &out);
// P = S + (s sin z sin az, s sin z cos az, s cos z).
void PolarToPoint(TRpoint s, TRpoint &p, double azimuth, double zenith, double slopeDistance);
// Azimuth in [0, 400), zenith, space distance; all 0 when the points are closer than 0.001.
void PointToPolar(TRpoint s, TRpoint p, double &azimuth, double &zenith, double &slopeDistance);
// The target of a reading.
void ReadingToPoint(const TStationReading &r, TRpoint &p);
// r with Hz, zenith and slope distance replaced by what its station would read to P.
void PointToReading(TRpoint p, const TStationReading &r, TStationReading &out);
// Azimuth from point 1 to point 2 in [0, 400).
double AzimuthGon(double e1, double n1, double e2, double n2);
// azimuth(S->B) - azimuth(S->A), each in (-200, 200], not reduced.
double DirectionDifferenceGon(double se, double sn, double ae, double an, double be, double bn);
// angle(S->B) - angle(S->A) in radians, counter-clockwise from x, each in (-pi, pi], not reduced.
double DirectionDifference(double sx, double sy, double ax, double ay, double bx, double by);
// Turns (x, y) about (cx, cy) counter-clockwise by 100 - a gon (a = rho + 100 turns clockwise
// by rho).
void RotatePointGon(double &x, double &y, double cx, double cy, double a);

// One traverse step: the station on the target of r. flag 1 (out = r) when the reading has no
// horizontal length.
void NextStationFromReading(const TStationReading &r, int &flag, double &distanceDifference,
                            double backwardDistance, double backsightHz, double heightDifferenceBackward,
                            double heightDifferenceForward, TStationReading &out);

// The station that sees P1 to P2 under alpha and P2 to P3 under beta (clockwise, gon):
// 0 solved, -1 an angle below 1e-6, -2 no unique solution (the points and the station on one
// circle, or points in line). Outputs 0 unless solved.
int CassiniResection(double e1, double n1, double e2, double n2, double e3, double n3, double alpha,
                     double beta, double &e, double &n);

// Hansen's problem: stations S1 and S2 from P and Q and the clockwise angles alpha (at S1, P to
// Q), beta (at S1, Q to S2), gamma (at S2, S1 to P), delta (at S2, P to Q). Both candidate
// figures are tried: 0 solved, -1 an angle below 1e-6, -2 no figure, -3 neither candidate
// reproduces alpha (the second one is left in the outputs).
int HansenResection(double pe, double pn, double qe, double qn, double alpha, double beta, double gamma,
                    double delta, double &s1e, double &s1n, double &s2e, double &s2n);

// Abscissa and ordinate (positive to the right) of P on the base line from A towards B turned
// clockwise by angle (gon). False (0, 0) when A and B are closer than 0.01.
bool ToBaseLineCoords(TRpoint a, TRpoint b, TRpoint p, double &abscissa, double &ordinate, double angle);
// The inverse; P has elevation 0. False (P zero) when A and B are closer than 0.01.
bool FromBaseLineCoords(TRpoint a, TRpoint b, TRpoint &p, double abscissa, double ordinate, double angle);

// Meeting point M of two directed plan lines with stations at s1 and s2 along them; D2 the
// signed distance from station 1 to M along line 1, D1 that plus the distance from M to
// station 2 along line 2. Returns the negated turning angle (radians); 0 for nearly parallel
// lines (M half way) or a line without length.
double LinesMeetingPoint(TRpoint a1, TRpoint b1, TRpoint a2, TRpoint b2, double s1, double s2, TRpoint &m,
                         bool &sameDirection, double &d1, double &d2);

// --- coordinate transformations -------------------------------------------------------------

using VettoriDinPunti = std::vector<TRpoint>;

// A plane similarity with an elevation shift; the identity by default.
struct TMatriceRotoTrasla {
    double Eo = 0.0;  // added to the transformed x
    double No = 0.0;  // added to the transformed y
    double Dz = 0.0;  // added to z
    double S = 1.0;   // scale
    double r11 = 1.0; // cosine of the rotation
    double r21 = 0.0; // sine of the rotation
    VettoriDinPunti residuals; // transformed source - target, one per fitted point
};

// An angle as degrees, minutes and seconds (each carrying the sign, truncated toward zero).
struct TAngleDms {
    std::int32_t degrees = 0;
    std::int32_t minutes = 0;
    double seconds = 0.0;
};

// A local east-north-up frame at a geocentric origin on the WGS84 ellipsoid.
struct TGPSDatum {
    double X0 = 0.0;
    double Y0 = 0.0;
    double Z0 = 0.0;
    double a = 0.0;
    double b = 0.0;
    double e2 = 0.0;  // (a^2 - b^2) / a^2
    double ep2 = 0.0; // (a^2 - b^2) / b^2
    double p = 0.0;   // sqrt(X0^2 + Y0^2)
    double theta = 0.0;
    double rotation[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}; // geocentric -> east, north, up rows
    QString text1; // kept for the caller, untouched here
    QString text2;
};

// Least-squares similarity of the source points onto the target points (rigid unless withScale).
// False, and nothing written, for fewer than two points, different counts, non-finite
// coordinates, sources spread less than 0.001 or targets without spread. The residuals are
// sized to the number of points.
bool HelmertFit(const VettoriDinPunti &target, const VettoriDinPunti &source, bool withScale,
                TMatriceRotoTrasla &m);
TRpoint ApplyRotoTranslation(TRpoint p, const TMatriceRotoTrasla &m);
// The inverse of ApplyRotoTranslation; a matrix without scale (0 or not finite) gives the point
// back unchanged.
TRpoint InverseRotoTranslation(TRpoint p, const TMatriceRotoTrasla &m);

// Truncates toward zero. False (all 0) for an angle that is not finite or beyond the 32-bit
// degrees.
bool RadiansToDms(double angle, TAngleDms &dms);
// Gauss-Boaga east and north (elevation 0) of a point on the Hayford ellipsoid. The longitude
// is counted from Monte Mario when fromMonteMario is set, else from Greenwich. False (zero
// point) when the input gives no finite result.
bool GeographicToGaussBoaga(const TAngleDms &latitude, const TAngleDms &longitude, int longitudeSign,
                            TRpoint &point, bool fromMonteMario);
// Gauss-Boaga east and north of a cadastral Cassini-Soldner point (X north, Y east of the
// origin; origin longitude from Monte Mario).
bool CassiniToGaussBoaga(const TAngleDms &originLatitude, const TAngleDms &originLongitude, int originSign,
                         double X, double Y, TRpoint &point);

void GpsDatumInitWgs84(TGPSDatum &datum);
// False (origin at the earth's centre) for a non-finite origin.
bool GpsDatumSetOrigin(TGPSDatum &datum, double x0, double y0, double z0);
double GpsDatumOriginX(const TGPSDatum &datum);
double GpsDatumOriginY(const TGPSDatum &datum);
double GpsDatumOriginZ(const TGPSDatum &datum);
// Geodetic latitude of the origin (Bowring), radians.
double GpsDatumLatitude(const TGPSDatum &datum);
double GpsDatumLongitude(const TGPSDatum &datum);
double GpsDatumNormalRadius(const TGPSDatum &datum);
void GpsLocalToGeocentric(const TGPSDatum &datum, double &dX, double &dY, double &dZ, double e, double n,
                          double elevation);
void GpsGeocentricToLocal(const TGPSDatum &datum, double &e, double &n, double &elevation, double dX, double dY,
                          double dZ);

} // namespace foundation
