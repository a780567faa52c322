/*
 * Turns the tacheometer grid into field book lines and stores the grid itself as a flat list of
 * cells. TacheometerFieldBook walks the rows in order, starts a station line where the name
 * changes and computes the distance from the upper and lower staff readings. It takes the middle
 * reading as it stands in its cell, so FillMiddleReading has to run on a row after its staff
 * readings change.
 */
#include "survey/core/TacheometerInput.h"

#include "foundation/core/mie_routine.h"
#include "survey/core/SurveyFieldBook.h"

#include <cmath>

namespace survey {

double TacheometerNumber(const QString &text)
{
    double v = 0.0;
    if (!foundation::TryTextToFloat(text.trimmed(), v) || !std::isfinite(v))
        return 0.0;
    return v;
}

QString TacheometerText(double value, int decimals)
{
    return foundation::FloatToTextN(decimals, value);
}

double StadiaDistance(double k, double upper, double lower, double zenith)
{
    const double span = upper - lower;
    if (span <= 1e-10)
        return 0.0;
    // The zenith is in gons, so 200 makes pi: k 100, readings 1.500 and 1.200 and zenith 100 give
    // 100 x 0.3 x 1 = 30.
    return k * span * std::sin(zenith * 3.14159265358979323846 / 200.0);
}

void FillMiddleReading(TTacheometerRow &row)
{
    double upper = TacheometerNumber(row[tcUpper]);
    double lower = TacheometerNumber(row[tcLower]);
    if (lower > upper) {
        std::swap(upper, lower);
        row[tcUpper] = TacheometerText(upper, 3);
        row[tcLower] = TacheometerText(lower, 3);
    }
    row[tcMiddle] = TacheometerText((upper + lower) / 2.0, 3);
}

QStringList TacheometerFieldBook(const TTacheometerGrid &grid)
{
    QStringList out;
    QString current;
    bool any = false;
    for (const TTacheometerRow &row : grid) {
        if (row[tcStation].isEmpty())
            continue;
        const QString station = row[tcStation].toUpper();
        // Rows are compared with the last station written, not with earlier ones: A, A, B, A gives
        // three station lines, and the height comes from the first row of each run.
        if (!any || station != current) {
            any = true;
            current = station;
            out << TacheometerStationLine(station, TacheometerNumber(row[tcHeight]));
        }
        const double zenith = TacheometerNumber(row[tcZenith]);
        const double distance = StadiaDistance(TacheometerNumber(row[tcK]), TacheometerNumber(row[tcUpper]),
                                               TacheometerNumber(row[tcLower]), zenith);
        out << QStringLiteral("2|") + FieldBookText(row[tcName]) + u'|' + TacheometerText(TacheometerNumber(row[tcAzimuth]), 5)
                   + u'|' + TacheometerText(zenith, 5) + u'|' + TacheometerText(distance, 3) + u'|'
                   + TacheometerText(TacheometerNumber(row[tcMiddle]), 3) + QStringLiteral("|0|") + FieldBookText(row[tcDescription])
                   + u'|';
    }
    return out;
}

QStringList TacheometerGridLines(const TTacheometerGrid &grid)
{
    QStringList out;
    out.reserve(TacheometerRows * TacheometerColumns);
    for (int r = 0; r < TacheometerRows; ++r)
        for (int c = 0; c < TacheometerColumns; ++c)
            out << (r < static_cast<int>(grid.size()) ? grid[r][c] : QString());
    return out;
}

TTacheometerGrid TacheometerGridFromLines(const QStringList &lines)
{
    TTacheometerGrid grid(TacheometerRows);
    for (qsizetype i = 0; i < lines.size() && i / TacheometerColumns < TacheometerRows; ++i)
        grid[i / TacheometerColumns][i % TacheometerColumns] = lines.at(i);
    return grid;
}

} // namespace survey
