// Stations and readings of the own field book put into the stations list and the stations'
// reading files.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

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

// Adds every readable station line whose name is not listed yet; `shown` receives each added
// name. Returns the number of stations in the list afterwards.
int AddFieldBookStations(TStationList &stations, const QStringList &lines, const std::function<void(const QString &)> &shown,
                         const TBookLineProgress &advanced = {});

// Empties the readings of every listed station, then adds each reading line to the station of
// the station line above it (when that station is listed): the code beyond the project's list
// is 0, the code's description stands when the line has none, and the reading passes the book's
// checks (as ConfirmGatheredReadings). Every station's readings are saved.
TReadingImport ReadFieldBookReadings(TReadingBook &book, const TStationList &stations, const QStringList &lines,
                                     const std::function<void(const QString &)> &shown, const TBookLineProgress &advanced = {});

// The one confirm path of the book readers: the readings gathered per listed station (index =
// row of the list) become each station's readings in turn, each one checked as if typed in
// (AppendImportedReading: a reading its checks refuse is left out, the repeated-position
// question asked once), and every station's readings file is written; the gathered readings are
// used up. At the end no station is active. The readings left out are named in one error
// message (Host.error) and returned.
TReadingImport ConfirmGatheredReadings(TReadingBook &book, const TStationList &stations,
                                       std::vector<std::vector<foundation::TSurveyReading>> &readings);

} // namespace survey
