#include "survey/core/FieldBookImport.h"

#include "foundation/core/mparser.h"
#include "survey/core/ReadingBook.h"
#include "survey/core/StationList.h"
#include "survey/core/SurveyFieldBook.h"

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

int AddFieldBookStations(TStationList &stations, const QStringList &lines, const std::function<void(const QString &)> &shown)
{
    TmParser p = parserOf(lines);
    for (qsizetype i = 0; i < p.size(); ++i) {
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

void ReadFieldBookReadings(TReadingBook &book, const TStationList &stations, const QStringList &lines,
                           const std::function<void(const QString &)> &shown)
{
    for (int r = 1; r <= stations.StationCount(); ++r) {
        book.SetActiveStation(stations.GetStationRow(r));
        book.ClearReadings();
        book.SaveReadings();
    }
    book.SetActiveStation(TSurveyStation{});
    book.ClearReadings();

    const int lastCode = static_cast<int>(book.Codes().names.size()) - 1;
    TmParser p = parserOf(lines);
    for (qsizetype i = 0; i < p.size(); ++i) {
        p.SplitLine(i);
        const int kind = FieldBookLineKind(p);
        if (kind == 1) {
            if (book.HasActiveStation())
                book.SaveReadings();
            book.SetActiveStation(TSurveyStation{});
            book.ClearReadings();
            const int row = stations.RowOfStation(p.FieldText(1));
            if (row >= 1) {
                book.SetActiveStation(stations.GetStationRow(row));
                book.LoadReadings();
                if (shown)
                    shown(book.ActiveStation().name);
            }
        } else if (kind == 2 && book.HasActiveStation()) {
            TSurveyReading r;
            if (!ReadFieldBookReading(p, lastCode, r))
                continue;
            book.SetCurrentRow(book.ReadingCount());
            const int at = book.InsertRowAfterCurrent();
            r.number = at;
            book.SetReadingRow(at, r);
        }
    }
    if (book.HasActiveStation())
        book.SaveReadings();
    book.SetActiveStation(TSurveyStation{});
    book.ClearReadings();
}

} // namespace survey
