// Stations and readings of the own field book put into the stations list and the stations'
// reading files.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "foundation/core/LineAccount.h"
#include "foundation/core/SurveyRecords.h"
#include "survey/core/ReadingBook.h"

namespace survey {

class TStationList;
class TReadingBook;

// The line a book reader has reached and the book's number of lines, for a progress bar; told
// at most about a hundred times a book.
using TBookLineProgress = std::function<void(qsizetype line, qsizetype lines)>;
void TellBookLine(const TBookLineProgress &advanced, qsizetype line, qsizetype lines);

// The station lines of a book, and the stations they would add to an empty list (readable lines
// with a name, each name once).
struct TFieldBookStations {
    int lines = 0;
    int stations = 0;
};
TFieldBookStations CountFieldBookStations(const QStringList &lines);

// A station set up again under its name somewhere else, with another instrument height or
// another orientation: the station its readings are filed under, and what changed from the
// name's first set-up.
struct TSetUpAgain {
    QString name;    // as the book writes it
    QString station; // the station the readings after it go to
    bool moved = false;
    double distance = 0.0; // from the first set-up, in space
    bool height = false;
    double firstHeight = 0.0, newHeight = 0.0;
    bool oriented = false;
};

// The stations a book's set-up lines are filed under, told line by line in book order (every
// reader of one book meets the same names). The first set-up of a name keeps the name; a later
// one at the place, instrument height and orientation of an earlier set-up of that name (as the
// book writes them: millimetres, hundred-thousandths of a gon) goes on with that set-up's
// station; any other is a station of its own, named after the book's name, "_" and the set-up's
// number (the first that no station line and no reading of the book bears, whatever the case:
// a point measured under that name keeps it), so the readings taken from it are
// computed from where they were measured.
class TFieldBookSetUps
{
public:
    explicit TFieldBookSetUps(const QStringList &lines) : m_lines(lines) {}
    // The station name of a readable set-up line with a name.
    QString StationOf(const foundation::TSurveyStation &setUp);
    // The set-ups that became stations of their own, in book order.
    const std::vector<TSetUpAgain> &Again() const { return m_again; }

private:
    struct TKnown {
        foundation::TSurveyStation setUp;
        QString station;
    };
    QStringList m_lines;
    QHash<QString, std::vector<TKnown>> m_known; // by upper-cased name, in book order
    QSet<QString> m_taken;                       // upper-cased names given or borne in the book (stations and points)
    bool m_scanned = false;
    std::vector<TSetUpAgain> m_again;
};

// The lines that tell the user which stations were set up again and where their readings go;
// empty when none was.
QString SetUpsAgainMessage(const std::vector<TSetUpAgain> &again);

// Adds every readable station line whose station (TFieldBookSetUps) is not listed yet; `shown`
// receives each added name, `again` the set-ups that became stations of their own. Returns the
// number of stations in the list afterwards.
int AddFieldBookStations(TStationList &stations, const QStringList &lines, const std::function<void(const QString &)> &shown,
                         const TBookLineProgress &advanced = {}, std::vector<TSetUpAgain> *again = nullptr);

// Empties the readings of every listed station, then adds each reading line to the station of
// the station line above it (as TFieldBookSetUps files it, when that station is listed): the code beyond the project's list
// is 0, the code's description stands when the line has none, and the reading passes the book's
// checks (as ConfirmGatheredReadings). Every station's readings are saved.
TReadingImport ReadFieldBookReadings(TReadingBook &book, const TStationList &stations, const QStringList &lines,
                                     const std::function<void(const QString &)> &shown, const TBookLineProgress &advanced = {});

// What the stations' and readings' readers make of each line of a book: read, blank, or left
// out with the reason (a line that does not read, a reading with no station to go to). Asked
// before the survey is replaced, so the user sees what will not come in.
foundation::TLineAccount AccountFieldBook(const QStringList &lines);

// The one confirm path of the book readers: the readings gathered per listed station (index =
// row of the list) become each station's readings in turn, each one checked as if typed in
// (AppendImportedReading: a reading its checks refuse is left out, the repeated-position
// question asked once), and every station's readings file is written; the gathered readings are
// used up. At the end no station is active. The readings left out are named in one error
// message (Host.error) and returned.
TReadingImport ConfirmGatheredReadings(TReadingBook &book, const TStationList &stations,
                                       std::vector<std::vector<foundation::TSurveyReading>> &readings);

} // namespace survey
