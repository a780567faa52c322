#include "survey/core/FieldBookImport.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/mie_routine.h"
#include "foundation/core/mparser.h"
#include "survey/core/ReadingBook.h"
#include "survey/core/StationList.h"
#include "survey/core/SurveyFieldBook.h"

#include <QSet>
#include <algorithm>
#include <limits>
#include <cmath>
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

// Two values equal as the book writes them (to the given number of decimals).
bool sameAsWritten(double a, double b, double scale)
{
    return std::llround(a * scale) == std::llround(b * scale);
}

bool samePlace(const TSurveyStation &a, const TSurveyStation &b)
{
    return sameAsWritten(a.E, b.E, 1e3) && sameAsWritten(a.N, b.N, 1e3) && sameAsWritten(a.Q, b.Q, 1e3);
}

} // namespace

QString TFieldBookSetUps::StationOf(const TSurveyStation &setUp)
{
    const QString key = setUp.name.toUpper();
    std::vector<TKnown> &known = m_known[key];
    for (const TKnown &k : known)
        if (samePlace(k.setUp, setUp) && sameAsWritten(k.setUp.instrumentHeight, setUp.instrumentHeight, 1e3)
            && sameAsWritten(k.setUp.azimuth, setUp.azimuth, 1e5))
            return k.station;
    if (known.empty()) {
        m_taken.insert(key);
        known.push_back({setUp, setUp.name});
        return setUp.name;
    }
    // A station of its own, under a name no station line nor reading of the book bears: a
    // measured point keeps its name and its place.
    if (!m_scanned) {
        m_scanned = true;
        TmParser p = parserOf(m_lines);
        for (qsizetype i = 0; i < p.size(); ++i) {
            const QStringView line = QStringView(p.at(i)).trimmed();
            if (line.isEmpty())
                continue;
            // Reading lines (kind 2) are by far the most: their point name is taken from
            // between the first two separators without splitting the line.
            if (line.front() == u'2') {
                const qsizetype from = line.indexOf(u'|');
                const qsizetype to = from < 0 ? -1 : line.indexOf(u'|', from + 1);
                if (from >= 0 && line.left(from).trimmed() == u"2") {
                    const QString name = line.mid(from + 1, (to < 0 ? line.size() : to) - from - 1).left(255).toString().toUpper();
                    m_taken.insert(name);
                    m_taken.insert(name.trimmed());
                }
                continue;
            }
            p.SplitLine(i);
            if (FieldBookLineKind(p) == 1)
                m_taken.insert(p.FieldText(1).left(255).toUpper());
        }
    }
    QString station;
    for (std::size_t n = known.size() + 1;; ++n) {
        const QString suffix = u'_' + QString::number(n);
        station = setUp.name.left(255 - suffix.size()) + suffix;
        if (!m_taken.contains(station.toUpper()))
            break;
    }
    m_taken.insert(station.toUpper());
    const TSurveyStation &first = known.front().setUp;
    TSetUpAgain again;
    again.name = setUp.name;
    again.station = station;
    again.moved = !samePlace(first, setUp);
    again.distance = std::sqrt((setUp.E - first.E) * (setUp.E - first.E) + (setUp.N - first.N) * (setUp.N - first.N)
                               + (setUp.Q - first.Q) * (setUp.Q - first.Q));
    again.height = !sameAsWritten(first.instrumentHeight, setUp.instrumentHeight, 1e3);
    again.firstHeight = first.instrumentHeight;
    again.newHeight = setUp.instrumentHeight;
    again.oriented = !sameAsWritten(first.azimuth, setUp.azimuth, 1e5);
    m_again.push_back(again);
    known.push_back({setUp, station});
    return station;
}

QString SetUpsAgainMessage(const std::vector<TSetUpAgain> &again)
{
    if (again.empty())
        return QString();
    constexpr std::size_t kShown = 50;
    const auto tr = [](const char *italian) { return drawing::TranslateText(QString::fromUtf8(italian)); };
    QString text = tr("Stazioni messe di nuovo in stazione con lo stesso nome altrove, con un'altra altezza strumentale o un "
                      "altro orientamento; le letture che seguono sono calcolate dalla nuova stazione")
                   + u':';
    for (std::size_t i = 0; i < again.size() && i < kShown; ++i) {
        const TSetUpAgain &a = again[i];
        QStringList what;
        if (a.moved)
            what << tr("altra posizione") + QStringLiteral(" (") + foundation::FloatToText3(a.distance) + QStringLiteral(" m)");
        if (a.height)
            what << tr("altra altezza strumentale") + QStringLiteral(" (") + foundation::FloatToText3(a.newHeight) + u' '
                        + tr("invece di") + u' ' + foundation::FloatToText3(a.firstHeight) + u')';
        if (a.oriented)
            what << tr("altro orientamento");
        text += QStringLiteral("\n  ") + a.name + QStringLiteral(" -> ") + a.station + QStringLiteral(": ")
                + what.join(QStringLiteral(", "));
    }
    if (again.size() > kShown)
        text += u'\n' + tr("e altre") + u' ' + QString::number(again.size() - kShown);
    return text;
}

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
                         const TBookLineProgress &advanced, std::vector<TSetUpAgain> *again)
{
    TmParser p = parserOf(lines);
    TFieldBookSetUps setUps(lines);
    for (qsizetype i = 0; i < p.size(); ++i) {
        TellBookLine(advanced, i, p.size());
        p.SplitLine(i);
        if (FieldBookLineKind(p) != 1)
            continue;
        TSurveyStation s;
        if (!ReadFieldBookStation(p, s) || s.name.isEmpty())
            continue;
        s.name = setUps.StationOf(s);
        if (stations.RowOfStation(s.name) >= 1)
            continue;
        stations.SetCurrentRow(stations.StationCount());
        const int at = stations.InsertRowAfterCurrent();
        s.number = at;
        stations.SetStationRow(at, s);
        if (shown)
            shown(s.name);
    }
    if (again)
        *again = setUps.Again();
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
    TFieldBookSetUps setUps(lines);
    int current = -1;
    for (qsizetype i = 0; i < p.size(); ++i) {
        TellBookLine(advanced, i, p.size());
        p.SplitLine(i);
        const int kind = FieldBookLineKind(p);
        if (kind == 1) {
            // The station the stations' reader filed this set-up under; a line whose numbers do
            // not read goes on with the station of its name.
            TSurveyStation s;
            const bool setUp = ReadFieldBookStation(p, s) && !s.name.isEmpty();
            current = stations.RowOfStation(setUp ? setUps.StationOf(s) : p.FieldText(1));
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

foundation::TLineAccount AccountFieldBook(const QStringList &lines)
{
    foundation::TLineAccount account(lines.size());
    TmParser p = parserOf(lines);
    // The names the stations' reader lists: those of the readable set-up lines with a name.
    QSet<QString> listed;
    for (qsizetype i = 0; i < p.size(); ++i) {
        p.SplitLine(i);
        TSurveyStation s;
        if (FieldBookLineKind(p) == 1 && ReadFieldBookStation(p, s) && !s.name.isEmpty())
            listed.insert(s.name);
    }
    // Whether the readings below go to a station, and why not.
    bool station = false;
    const char *noStation = "lettura senza stazione";
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (QStringView(p.at(i)).trimmed().isEmpty()) {
            account.Unused(i, QStringLiteral("riga vuota"));
            continue;
        }
        p.SplitLine(i);
        const int kind = FieldBookLineKind(p);
        if (kind == 1) {
            TSurveyStation s;
            if (ReadFieldBookStation(p, s) && !s.name.isEmpty()) {
                account.Read(i);
                station = true;
                continue;
            }
            // A set-up line that does not read: its readings go on with the station of its
            // name when another line lists it.
            account.LeftOut(i, QString::fromLatin1(p.FieldText(1).trimmed().isEmpty() ? "stazione senza nome"
                                                                                       : "stazione con numeri non leggibili"));
            station = !p.FieldText(1).isEmpty() && listed.contains(p.FieldText(1));
            noStation = "lettura di una stazione scartata";
        } else if (kind == 2) {
            TSurveyReading r;
            if (!station)
                account.LeftOut(i, QString::fromLatin1(noStation));
            else if (!ReadFieldBookReading(p, std::numeric_limits<int>::max(), r))
                account.LeftOut(i, QStringLiteral("numeri non leggibili"));
            else
                account.Read(i);
        } else if (kind != 0)
            // A record of a kind the book does not hold: passed over as every import passes
            // records of kinds it does not use.
            account.Unused(i, QStringLiteral("record non usato"));
        else
            account.LeftOut(i, QStringLiteral("riga non riconosciuta"));
    }
    account.Close();
    return account;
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
