// Row records of the points book, the stations list and the readings books, passed by value between the
// survey editors, the field-book readers and the surveying computations.
#pragma once

#include <QString>
#include <cmath>
#include <cstdint>

namespace foundation {

// One point of the points book; copied whole between the book and its users.
struct TSurveyPoint {
    std::int32_t number = 0; // the text of the book's first column
    QString name;            // at most 255 characters
    double E = 0.0;
    double N = 0.0;
    double Q = 0.0;
    std::int32_t code = -1; // index into the project's point-code table; -1 none
    QString description;    // at most 255 characters
};

// One instrument station.
struct TSurveyStation {
    std::int32_t number = 0; // row in the list; negative when switched off
    QString name;            // at most 255 characters, unique without regard to case
    QString comment;         // at most 255 characters
    double instrumentHeight = 0.0;
    double temperature = 0.0; // degrees
    double pressure = 0.0;    // millimetres of mercury
    double E = 0.0;
    double N = 0.0;
    double Q = 0.0;
    double azimuth = 0.0; // orientation, gon: target azimuth = horizontal reading + this
};

// One polar reading of a station's book.
struct TSurveyReading {
    std::int32_t number = 0;
    QString pointName; // at most 255 characters
    double horizontalReading = 0.0; // gon
    double zenith = 0.0;            // gon, 100 = horizontal
    double slopeDistance = 0.0;     // metres
    double prismHeight = 0.0;       // metres
    std::int32_t code = -1;         // index into the point-code list; -1 none
    QString description;            // at most 255 characters
};

// True when every number of the row is finite: a value read from a damaged file that is no
// number reads as NaN, and nothing is computed or drawn from such a row.
inline bool StationIsUsable(const TSurveyStation &s)
{
    return std::isfinite(s.instrumentHeight) && std::isfinite(s.temperature) && std::isfinite(s.pressure)
           && std::isfinite(s.E) && std::isfinite(s.N) && std::isfinite(s.Q) && std::isfinite(s.azimuth);
}
inline bool ReadingIsUsable(const TSurveyReading &r)
{
    return std::isfinite(r.horizontalReading) && std::isfinite(r.zenith) && std::isfinite(r.slopeDistance)
           && std::isfinite(r.prismHeight);
}


// One row of the contours list; the 3D models list uses the same record for its rows.
// Styles, in the order of the style list: 0 "POLIGONO", 1 "CAMPITO", 2 "APERTO", 3 "DTM- APERTO",
// 4 "DTM- POLIGONO", 5 "DTM FORO". The terrain model takes 3 and 4 as constrained edges, 5 as holes.
struct TSurveyContour {
    std::int32_t group = 0;  // CAD group of the row's drawing; 0 when none
    std::int32_t number = 0; // the row number
    QString name;            // at most 255 characters; also names the contour's vertex section
    std::int32_t style = 0;  // 0..5; -1 only for a row that does not exist
    QString description;     // at most 255 characters
};

} // namespace foundation
