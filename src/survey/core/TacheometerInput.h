// The tacheometer-and-stadia grid: stations, stadia constants, angles and three staff
// readings per sighting, turned into the own field book and kept in a grid file of its own.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace survey {

constexpr int TacheometerRows = 2999; // data rows
constexpr int TacheometerColumns = 10;
enum TacheometerColumn { tcStation, tcK, tcHeight, tcName, tcAzimuth, tcZenith, tcUpper, tcLower, tcMiddle, tcDescription };

using TTacheometerRow = std::array<QString, TacheometerColumns>;
using TTacheometerGrid = std::vector<TTacheometerRow>; // TacheometerRows rows

// A cell's number: '.' as decimal point, 0 when it does not read.
double TacheometerNumber(const QString &text);
// Fixed point with the given decimals, '.' as decimal point.
QString TacheometerText(double value, int decimals);
// K x (Ls - Li) x sin(zenith); 0 when Ls - Li is 1e-10 or less.
double StadiaDistance(double k, double upper, double lower, double zenith);
// The middle reading of a row: a lower reading above the upper one swaps them first (both
// then written with 3 decimals); the middle is their mean with 3 decimals.
void FillMiddleReading(TTacheometerRow &row);

// The field book of the grid: a station line whenever the station (in capitals) changes, a
// reading line for every row with a station.
QStringList TacheometerFieldBook(const TTacheometerGrid &grid);
// The grid file: one line per cell, row after row, the header not stored.
QStringList TacheometerGridLines(const TTacheometerGrid &grid);
// A grid read from its file, ten lines a row, until the file or the grid ends.
TTacheometerGrid TacheometerGridFromLines(const QStringList &lines);

} // namespace survey
