/*
 * Turns the '|' rows of a field book into stations, readings and fiducial points, and a survey
 * back into such rows. Each reader walks the book with its own parser, splitting a row before
 * asking for its fields. AddPregeoStations must run before ReadPregeoReadingRows, which looks the
 * stations up by name and takes the GPS frame that the first one left in the list.
 * AccountPregeoBook judges the same rows without changing anything and shares readingForm with the
 * reader, so both agree on which numbers can be read. TPregeoMerge sorts an old book by row type
 * so that new rows can take the place of old ones.
 */
#include "survey/core/PregeoBook.h"

#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "foundation/core/mparser.h"
#include "survey/core/FieldBookImport.h"
#include "survey/core/ReadingBook.h"
#include "survey/core/StationList.h"

#include <cmath>
#include <numbers>

namespace survey {

using foundation::TmParser;
using foundation::TSurveyReading;
using foundation::TSurveyStation;

namespace {

// The lines go in through the parser's QStringList base, so size() and at(i) address the book's
// rows by their own index; fields belong to the row last given to SplitLine.
TmParser pregeoParser(const QStringList &lines)
{
    TmParser p;
    p.SetSeparator(u'|');
    static_cast<QStringList &>(p) = lines;
    return p;
}

// -1 stands for a first field that is no whole number, so a row that literally begins with -1 is
// treated as unrecognised too.
int rowType(const TmParser &p)
{
    std::int32_t type = -1;
    return p.FieldInt(0, type) ? type : -1;
}

// Written raw, a name such as "10|A" would come back as two fields and push every later field one
// place on.
QString field(QString s)
{
    return s.replace(u'|', u' ');
}

// A text field followed by its '|', left out when empty.
QString optional(const QString &s)
{
    return s.isEmpty() ? QString() : field(s) + u'|';
}

// How a type-2 row gives its reading: a GPS vector, the long form of versions above 7, the
// short form; none when its numbers do not read.
enum class TReadingForm { None, Gps, Long, Short };

// The order of the tests decides the form. In a GPS book a row whose field 2 is no vector still
// gets the ordinary tests. Above version 7, six fields or more must hold four readable numbers,
// with no falling back to the short form; "2|P1|10.5|25.3" has four fields and is therefore Short
// in any version.
TReadingForm readingForm(const TmParser &p, int version, bool gps)
{
    double a = 0, b = 0, c = 0, d = 0;
    if (gps && ReadPregeoXyz(p.FieldText(2), a, b, c))
        return TReadingForm::Gps;
    if (version > 7 && p.FieldCount() > 5)
        return p.FieldFloat(2, a) && p.FieldFloat(3, b) && p.FieldFloat(4, c) && p.FieldFloat(5, d) ? TReadingForm::Long
                                                                                                     : TReadingForm::None;
    return p.FieldFloat(2, a) && p.FieldFloat(3, b) ? TReadingForm::Short : TReadingForm::None;
}

} // namespace

foundation::TLineAccount AccountPregeoBook(const QStringList &lines)
{
    foundation::TLineAccount account(lines.size());
    TmParser p = pregeoParser(lines);
    const bool gps = p.HasL2Row();
    // The version is settled over the whole book before the first row is judged, because a type-9
    // row counts wherever it stands.
    const int version = PregeoBookVersion(lines);
    // Whether the readings below have a station to go to, and why not.
    const char *noStation = "lettura senza stazione";
    bool station = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        // Blank rows are sorted out before the split, so they are accounted as unused and not as
        // unrecognised.
        if (QStringView(p.at(i)).trimmed().isEmpty()) {
            account.Unused(i, QStringLiteral("riga vuota"));
            continue;
        }
        p.SplitLine(i);
        const int type = rowType(p);
        switch (type) {
        case 1:
            // A nameless station row closes the station above it: the readings that follow are
            // left out until a named one comes. The first wording of noStation can therefore only
            // reach readings above the first station row.
            station = !p.FieldText(1).trimmed().isEmpty();
            if (station)
                account.Read(i);
            else {
                account.LeftOut(i, QStringLiteral("stazione senza nome"));
                noStation = "lettura di una stazione scartata";
            }
            break;
        case 2:
            // The missing station is tested before the numbers, so a reading that fails on both
            // counts is reported for its station.
            if (!station)
                account.LeftOut(i, QString::fromLatin1(noStation));
            else if (readingForm(p, version, gps) == TReadingForm::None)
                account.LeftOut(i, QStringLiteral("numeri non leggibili"));
            else
                account.Read(i);
            break;
        // These types are accounted by their number alone; their other fields are not looked at
        // here.
        case 4: // offsets
        case 5:
        case 6: // contours
        case 7:
        case 9: // the version
            account.Read(i);
            break;
        case 8: {
            const QString name = p.FieldText(1).trimmed();
            if (name.isEmpty() || name.contains(u'%') || name.contains(u'*') || name.contains(u'#'))
                account.Unused(i, QStringLiteral("punto fiduciale senza nome utilizzabile"));
            else
                account.Read(i);
            break;
        }
        case -1: account.LeftOut(i, QStringLiteral("riga non riconosciuta")); break;
        default:
            // Rows the survey does not hold (the header, the notes of other types): kept by
            // the book, written back by "Scrivi libretto".
            account.Unused(i, QStringLiteral("riga di tipo ") + QString::number(type));
            break;
        }
    }
    account.Close();
    return account;
}

// The loop runs to the end without stopping at a type-9 row, which is what lets a later one
// replace an earlier one.
int PregeoBookVersion(const QStringList &lines)
{
    TmParser p = pregeoParser(lines);
    int version = 7;
    for (qsizetype i = 0; i < p.size(); ++i) {
        p.SplitLine(i);
        if (rowType(p) == 9)
            version = p.PregeoVersion();
    }
    return version;
}

// The three outputs are written only when every part is a finite number; on failure they keep what
// the caller put there. The comma separates the parts, so decimals need a point: "1,5,2,5,3,5"
// splits into six parts and is refused.
bool ReadPregeoXyz(const QString &text, double &x, double &y, double &z)
{
    const QStringList parts = text.split(u',');
    double v[3] = {0, 0, 0};
    if (parts.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!foundation::TryTextToFloat(parts[i].trimmed(), v[i]) || !std::isfinite(v[i]))
            return false;
    x = v[0];
    y = v[1];
    z = v[2];
    return true;
}

QString PregeoStationRow(int version, const TSurveyStation &s, const TGpsFrame *gps)
{
    // Version and station are ignored here, since the stored rows go out as they came in. The
    // result holds two lines in one string, which WritePregeoRows splits again.
    if (gps && gps->on)
        return gps->stationRow + QStringLiteral("\r\n") + gps->type6Row;
    if (version > 7)
        return QStringLiteral("1|") + field(s.name) + u'|' + foundation::FloatToText3(s.instrumentHeight) + u'|' + optional(s.comment);
    // The short form has no field for the instrument height. Station 100 with comment "spigolo"
    // gives "1|100|spigolo|", and without a comment "1|100|".
    return QStringLiteral("1|") + field(s.name) + u'|' + optional(s.comment);
}

QString PregeoReadingRow(int version, const TSurveyReading &r, const TGpsFrame *gps, const TSurveyStation *first)
{
    if (gps && gps->on) {
        foundation::TStationReading sr;
        // The target is computed from the first station of the list, whichever station the reading
        // belongs to; without one a default station is used.
        foundation::BuildStationReading(first ? *first : TSurveyStation{}, r, sr);
        foundation::TRpoint p;
        foundation::ReadingToPoint(sr, p);
        double dX = 0, dY = 0, dZ = 0;
        foundation::GpsLocalToGeocentric(gps->datum, dX, dY, dZ, p.x, p.y, p.z);
        // The three fixed fields after the vector keep the description in field 6, where
        // ReadPregeoReadingRows looks for it.
        return QStringLiteral("2|") + field(r.pointName) + u'|' + foundation::FloatToText3(dX) + u','
               + foundation::FloatToText3(dY) + u',' + foundation::FloatToText3(dZ)
               + QStringLiteral("|0,0,0,0,0,0|PDOP=2|0.000|") + optional(r.description);
    }
    if (version > 7)
        return QStringLiteral("2|") + field(r.pointName) + u'|' + foundation::FloatToText5(r.horizontalReading) + u'|'
               + foundation::FloatToText5(r.zenith) + u'|' + foundation::FloatToText3(r.slopeDistance) + u'|'
               + foundation::FloatToText3(r.prismHeight) + u'|' + optional(r.description);
    // The short form carries the horizontal distance in place of zenith and slope distance: 100 at
    // zenith 50 gon is written as 70.711. The prism height is lost with it.
    const double d = r.slopeDistance * std::sin(r.zenith * std::numbers::pi / 200);
    return QStringLiteral("2|") + field(r.pointName) + u'|' + foundation::FloatToText5(r.horizontalReading) + u'|'
           + foundation::FloatToText3(d) + u'|' + optional(r.description);
}

int AddPregeoStations(TStationList &stations, const QStringList &lines, int version,
                      std::vector<foundation::TSurveyPoint> &fiducials, const std::function<void(const QString &)> &shown,
                      const TBookLineProgress &advanced)
{
    TmParser p = pregeoParser(lines);
    TGpsFrame gps;
    gps.on = p.HasL2Row();
    // The frame gets an origin at once, so there is one even if no station row holds a readable
    // position.
    if (gps.on)
        gps.SetOrigin(0, 0, 0);
    bool type6Kept = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        TellBookLine(advanced, i, p.size());
        p.SplitLine(i);
        const int type = rowType(p);
        if (type == 6 && gps.on && !type6Kept) {
            gps.type6Row = p.at(i);
            type6Kept = true;
        } else if (type == 1) {
            TSurveyStation s = TStationList::NewStationDefaults(stations.StationCount() + 1);
            s.name = p.FieldText(1).trimmed();
            s.comment = p.FieldText(2);
            s.instrumentHeight = 0;
            if (gps.on) {
                // The row and its position are taken before the name is checked, so a station row
                // whose name is already listed still updates the frame.
                gps.stationRow = p.at(i);
                s.comment = p.FieldText(4);
                double x = 0, y = 0, z = 0;
                if (ReadPregeoXyz(p.FieldText(2), x, y, z))
                    gps.SetOrigin(x, y, z);
            } else if (version > 7) {
                double h = 0;
                s.instrumentHeight = p.FieldFloat(2, h) ? h : 0.0;
                s.comment = p.FieldText(3);
            }
            // A refused name adds no station; readings under a repeated name are still matched
            // later through RowOfStation.
            if (stations.CheckName(s.name, 0) != 0)
                continue;
            // Making the last row current turns the insertion into an append. The number must be
            // set before SetStationRow hands the record to the list.
            stations.SetCurrentRow(stations.StationCount());
            const int at = stations.InsertRowAfterCurrent();
            s.number = at;
            stations.SetStationRow(at, s);
            if (shown)
                shown(s.name);
        } else if (type == 8) {
            const QString name = p.FieldText(1).trimmed();
            if (name.isEmpty() || name.contains(u'%') || name.contains(u'*') || name.contains(u'#'))
                continue;
            foundation::TSurveyPoint f;
            f.name = name;
            double v = 0;
            // A coordinate that does not read becomes 0 and does not inherit the value left in v:
            // with N 5000 and an unreadable E, E is 0. Field 2 is N and field 3 is E.
            f.N = p.FieldFloat(2, v) ? v : 0.0;
            f.E = p.FieldFloat(3, v) ? v : 0.0;
            f.Q = 0;
            f.code = 2;
            fiducials.push_back(f);
        }
    }
    TellBookLine(advanced, p.size(), p.size());
    // The frame is handed over also when the book has no "L2" row, so one left by an earlier book
    // is replaced by one that is off.
    stations.SetGps(gps);
    return stations.StationCount();
}

void ReadPregeoReadingRows(TReadingBook &book, const TStationList &stations, const QStringList &lines, int version,
                           const std::function<void(const QString &)> &shown, const TBookLineProgress &advanced)
{
    // Gathered per listed station first: a station met again goes on after what it had.
    const int count = stations.StationCount();
    // List rows count from 1, so the outer vector has one slot more than there are stations and
    // slot 0 stays empty.
    std::vector<std::vector<TSurveyReading>> readings(static_cast<std::size_t>(count) + 1);
    TmParser p = pregeoParser(lines);
    const TGpsFrame &gps = stations.Gps();
    // A GPS book's readings are taken from the local origin, oriented on north.
    const foundation::TStationReading gpsBase{};
    int current = -1;
    for (qsizetype i = 0; i < p.size(); ++i) {
        TellBookLine(advanced, i, p.size());
        p.SplitLine(i);
        const int type = rowType(p);
        if (type == 1) {
            // A station that is not listed gives a row below 1, and its readings are passed over
            // until the next station row.
            current = stations.RowOfStation(p.FieldText(1).trimmed());
            if (current >= 1 && shown)
                shown(stations.GetStationRow(current).name);
        } else if (type == 2 && current >= 1) {
            TSurveyReading r;
            r.pointName = p.FieldText(1).trimmed();
            // At zenith 100 the slope distance equals the horizontal one, which is what a short
            // row gives; the other two forms overwrite this value.
            r.zenith = 100;
            r.prismHeight = 0;
            double hz = 0, a = 0, b = 0, c = 0;
            const TReadingForm form = readingForm(p, version, gps.on);
            if (form == TReadingForm::None)
                continue;
            if (form == TReadingForm::Gps) {
                // The result needs no test, because readingForm has already read the same field
                // with success. The same holds for the FieldFloat calls below.
                ReadPregeoXyz(p.FieldText(2), a, b, c);
                foundation::TRpoint local;
                foundation::GpsGeocentricToLocal(gps.datum, local.x, local.y, local.z, a, b, c);
                foundation::TStationReading seen;
                foundation::PointToReading(local, gpsBase, seen);
                // The zenith is kept whatever the version: without it the target would fall on
                // the station's level at the slope distance.
                r.horizontalReading = seen.Hz;
                r.zenith = seen.zenith;
                r.slopeDistance = seen.slopeDistance;
                r.description = p.FieldText(6);
            } else if (form == TReadingForm::Long) {
                p.FieldFloat(2, hz);
                p.FieldFloat(3, a);
                p.FieldFloat(4, b);
                p.FieldFloat(5, c);
                r.horizontalReading = hz;
                r.zenith = a;
                r.slopeDistance = b;
                r.prismHeight = c;
                r.description = p.FieldText(6);
            } else {
                // The variable a holds the distance here, while in the long form it holds the
                // zenith.
                p.FieldFloat(2, hz);
                p.FieldFloat(3, a);
                r.horizontalReading = hz;
                r.slopeDistance = a;
                r.description = p.FieldText(4);
            }
            readings[static_cast<std::size_t>(current)].push_back(r);
        }
    }
    TellBookLine(advanced, p.size(), p.size());
    ConfirmGatheredReadings(book, stations, readings);
}

// The book serves as a work area: its rows are replaced station after station and it ends with no
// active station. Unsaved readings must be saved before the call.
QStringList WritePregeoRows(TReadingBook &book, const TStationList &stations, int version)
{
    QStringList rows;
    const TGpsFrame &gps = stations.Gps();
    const TSurveyStation first = stations.GetStationRow(1);
    for (int row = 1; row <= stations.StationCount(); ++row) {
        const TSurveyStation s = stations.GetStationRow(row);
        // The GPS station row and its "L2" row are two lines of the book.
        rows << PregeoStationRow(version, s, &gps).split(QStringLiteral("\r\n"));
        // The active station gives the file name, so it is set before loading. The rows are
        // cleared by hand because LoadReadings returns early, leaving them alone, for a station
        // without a file; the previous station's readings would then be written twice.
        book.SetActiveStation(s);
        book.ClearReadings();
        book.LoadReadings();
        for (int r = 1; r <= book.ReadingCount(); ++r)
            rows << PregeoReadingRow(version, book.GetReadingRow(r), &gps, &first);
    }
    book.SetActiveStation(TSurveyStation{});
    book.ClearReadings();
    return rows;
}

// A fresh object is assigned first, so neither rows nor version survive from an earlier Load.
void TPregeoMerge::Load(const QStringList &lines)
{
    *this = TPregeoMerge();
    TmParser p = pregeoParser(lines);
    for (qsizetype i = 0; i < p.size(); ++i) {
        p.SplitLine(i);
        const QString &line = p.at(i);
        switch (rowType(p)) {
        case 0:
            m_type0 << line;
            break;
        case 1:
        case 2:
            m_stations << line;
            break;
        case 3:
            m_type3 << line;
            break;
        // Both types share one list to keep their order among themselves; types 6 and 7 share
        // theirs for the same reason.
        case 4:
        case 5:
            m_offsets << line;
            break;
        case 6:
            // The "L2" row belongs to the GPS station rows; the others describe the contours.
            if (p.FieldText(1).trimmed() != QStringLiteral("L2"))
                m_contours << line;
            break;
        case 7:
            m_contours << line;
            break;
        case 8:
            m_type8 << line;
            break;
        case 9:
            m_type9 << line;
            m_version = p.PregeoVersion();
            break;
        // A row without a readable type enters no list and so does not appear in Merged.
        case -1:
            break;
        default:
            m_others << line;
            break;
        }
    }
}

// A group for which no setter was called after Load comes out with the rows of the existing book.
QStringList TPregeoMerge::Merged() const
{
    return m_type0 + m_type9 + m_type3 + m_stations + m_offsets + m_contours + m_type8 + m_others;
}

} // namespace survey
