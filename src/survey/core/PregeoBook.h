// The cadastral field book: rows of fields separated by '|', the first field the row's type.
// Stations (type 1), readings (2), fiducial points (8) and the version (9) are read here; the
// offsets (4, 5) and contours (6, 7) by their own stores. Writing merges the project's rows into
// an existing book, keeping the rows the project does not hold.
#pragma once

#include "foundation/core/LineAccount.h"
#include "foundation/core/SurveyRecords.h"
#include "survey/core/FieldBookImport.h"
#include "survey/core/StationList.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace survey {

class TReadingBook;

// What a reading of the book makes of each of its rows: read (stations, readings, offsets,
// contours, fiducial points, the version), rows of a type the survey does not hold, or left
// out with the reason (a reading whose numbers do not read, a reading with no station above
// it). Asked before the survey is replaced, so the user sees what will not come in.
foundation::TLineAccount AccountPregeoBook(const QStringList &lines);

// 7 unless a type-9 row gives another (the last one wins).
int PregeoBookVersion(const QStringList &lines);

// Rows of one station and one reading; versions above 7 take the long forms. A '|' in a name or
// a text is written as a blank, so the fields stay in place.
// In a GPS survey (gps on) the station row is the book's stored station row, CR LF and its "L2"
// row; a reading row carries the geocentric vector, from the survey's origin, of the reading's
// target seen from the first station of the list (firstStation).
QString PregeoStationRow(int version, const foundation::TSurveyStation &station, const TGpsFrame *gps = nullptr);
QString PregeoReadingRow(int version, const foundation::TSurveyReading &reading, const TGpsFrame *gps = nullptr,
                         const foundation::TSurveyStation *firstStation = nullptr);

// A field holding three reals separated by ',' (a geocentric position or vector).
bool ReadPregeoXyz(const QString &field, double &x, double &y, double &z);

// Adds a station for every type-1 row whose name is not listed yet (shown receives each name);
// the usable type-8 rows become fiducial points (elevation 0, code 2, no description). Sets the
// list's GPS frame from the book: a book with an "L2" type-6 row is a GPS survey, whose last
// station row and first type-6 row are kept whole and whose station rows give the origin.
// Returns the number of stations listed.
int AddPregeoStations(TStationList &stations, const QStringList &lines, int version,
                      std::vector<foundation::TSurveyPoint> &fiducials, const std::function<void(const QString &)> &shown,
                      const TBookLineProgress &advanced = {});

// The readings of the type-2 rows go to the listed station of the type-1 row above them; a
// station met again goes on after the readings it had. Every reading passes the book's checks
// (the readings they refuse named in one message); every listed station's readings file is written. In a GPS
// survey (the list's GPS frame) a reading row whose field 2 is a geocentric vector becomes the
// reading that a station at the local origin, oriented on north, takes of that point.
void ReadPregeoReadingRows(TReadingBook &book, const TStationList &stations, const QStringList &lines, int version,
                           const std::function<void(const QString &)> &shown, const TBookLineProgress &advanced = {});

// The type-1 and type-2 rows of the whole survey, station by station in list order (the GPS
// forms in a GPS survey, the stored station row and its "L2" row as two lines).
QStringList WritePregeoRows(TReadingBook &book, const TStationList &stations, int version);

// The existing book's rows sorted by what replaces them, and merged back with the project's.
class TPregeoMerge
{
public:
    void Load(const QStringList &lines);
    int Version() const { return m_version; }
    void SetStationRows(const QStringList &rows) { m_stations = rows; }
    void SetOffsetRows(const QStringList &rows) { m_offsets = rows; }
    // The contours' rows, each contour's type-6 description before its type-7 rows.
    void SetContourRows(const QStringList &rows) { m_contours = rows; }
    // 0, 9, 3, stations and readings, offsets, contours, 8, then rows of other types.
    QStringList Merged() const;

private:
    int m_version = 7;
    QStringList m_type0, m_type9, m_type3, m_stations, m_offsets, m_contours, m_type8, m_others;
};

} // namespace survey
