// Stations and readings of the own field book put into the stations list and the stations'
// reading files.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace survey {

class TStationList;
class TReadingBook;

// Adds every readable station line whose name is not listed yet; `shown` receives each added
// name. Returns the number of stations in the list afterwards.
int AddFieldBookStations(TStationList &stations, const QStringList &lines, const std::function<void(const QString &)> &shown);

// Empties the readings of every listed station, then adds each reading line to the station of
// the station line above it (when that station is listed). Every station's readings are saved.
void ReadFieldBookReadings(TReadingBook &book, const TStationList &stations, const QStringList &lines,
                           const std::function<void(const QString &)> &shown);

} // namespace survey
