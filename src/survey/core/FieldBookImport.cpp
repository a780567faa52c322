#include "survey/core/FieldBookImport.h"

#include "foundation/core/ListingArchive.h"
#include "foundation/core/mparser.h"
#include "survey/core/ReadingBook.h"
#include "survey/core/StationList.h"
#include "survey/core/SurveyFieldBook.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace survey {

using foundation::TmParser;
using foundation::TSurveyReading;
using foundation::TSurveyStation;

namespace {

TmParser parserOf(const QStringList &lines)
{
    TmParser p;
    p.SetSeparator(u'|');
    for (const QString &line : lines)
        p.append(line);
    return p;
}

} // namespace

void TellBookLine(const TBookLineProgress &advanced, qsizetype line, qsizetype lines)
{
    if (!advanced || lines <= 0)
        return;
    const qsizetype step = std::max<qsizetype>(1, lines / 100);
    if (line % step == 0 || line == lines)
        advanced(line, lines);
}

TFieldBookStations CountFieldBookStations(const QStringList &lines)
{
    TFieldBookStations found;
    QSet<QString> names;
    TmParser p = parserOf(lines);
    for (qsizetype i = 0; i < p.size(); ++i) {
        p.SplitLine(i);
        if (FieldBookLineKind(p) != 1)
            continue;
        ++found.lines;
        TSurveyStation s;
        if (ReadFieldBookStation(p, s) && !s.name.isEmpty())
            names.insert(s.name.toUpper());
    }
    found.stations = static_cast<int>(names.size());
    return found;
}

int AddFieldBookStations(TStationList &stations, const QStringList &lines, const std::function<void(const QString &)> &shown,
                         const TBookLineProgress &advanced)
{
    TmParser p = parserOf(lines);
    for (qsizetype i = 0; i < p.size(); ++i) {
        TellBookLine(advanced, i, p.size());
        p.SplitLine(i);
        if (FieldBookLineKind(p) != 1)
            continue;
        TSurveyStation s;
        if (!ReadFieldBookStation(p, s) || s.name.isEmpty() || stations.RowOfStation(s.name) >= 1)
            continue;
        stations.SetCurrentRow(stations.StationCount());
        const int at = stations.InsertRowAfterCurrent();
        s.number = at;
        stations.SetStationRow(at, s);
        if (shown)
            shown(s.name);
    }
    return stations.StationCount();
}

TReadingImport ReadFieldBookReadings(TReadingBook &book, const TStationList &stations, const QStringList &lines,
                                     const std::function<void(const QString &)> &shown, const TBookLineProgress &advanced)
{
    // The readings are gathered per listed station first, then every station's readings file is
    // written once: a station met again later in the book goes on where it left off, without
    // its file being saved and read back at every station line.
    const int stationCount = stations.StationCount();
    std::vector<std::vector<TSurveyReading>> readings(static_cast<std::size_t>(stationCount) + 1);
    const int lastCode = static_cast<int>(book.Codes().names.size()) - 1;
    TmParser p = parserOf(lines);
    int current = -1;
    for (qsizetype i = 0; i < p.size(); ++i) {
        TellBookLine(advanced, i, p.size());
        p.SplitLine(i);
        const int kind = FieldBookLineKind(p);
        if (kind == 1) {
            current = stations.RowOfStation(p.FieldText(1));
            if (current >= 1 && shown)
                shown(stations.GetStationRow(current).name);
        } else if (kind == 2 && current >= 1) {
            TSurveyReading r;
            if (!ReadFieldBookReading(p, lastCode, r))
                continue;
            if (r.description.isEmpty())
                r.description = book.Codes().descriptions.value(r.code);
            readings[static_cast<std::size_t>(current)].push_back(std::move(r));
        }
    }
    TellBookLine(advanced, p.size(), p.size());
    return ConfirmGatheredReadings(book, stations, readings);
}

TReadingImport ConfirmGatheredReadings(TReadingBook &book, const TStationList &stations,
                                       std::vector<std::vector<TSurveyReading>> &readings)
{
    const int count = std::min<int>(stations.StationCount(), static_cast<int>(readings.size()) - 1);
    TReadingImport import;
    // The stations' listings go into the archive in one pass, written once at the end.
    foundation::TListingArchive listings;
    listings.SetProject(book.FileName());
    if (!book.FileName().isEmpty())
        listings.OpenArchive();
    try {
        for (int row = 1; row <= count; ++row) {
            book.SetActiveStation(stations.GetStationRow(row));
            book.ClearReadings();
            // Each reading checked as if typed in; what the checks refuse is gathered for one
            // message at the end.
            for (TSurveyReading &r : readings[static_cast<std::size_t>(row)])
                book.AppendImportedReading(r, import);
            book.SaveReadings(&listings);
            readings[static_cast<std::size_t>(row)] = {};
        }
    } catch (...) {
        // The listings of the stations written so far are kept with them.
        listings.CloseArchive();
        throw;
    }
    listings.CloseArchive();
    book.SetActiveStation(TSurveyStation{});
    book.ClearReadings();
    const QString message = import.DroppedMessage();
    if (!message.isEmpty() && book.Host.error)
        book.Host.error(message);
    return import;
}

} // namespace survey
