// The Zeiss recorders: the 50 records and the REC 500 lines.
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

namespace survey::recorders {

// One line carries both the station, in field 0, and a reading, so a line that opens a station is
// still read as a measurement afterwards.
bool zeiss50(TRecorderConverter &c)
{
    InputFields f(c, u',');
    NamedStations stations{c};
    while (f.next()) {
        if (f.count() == 0)
            continue;
        double height = 0.0;
        // Field 5 is passed as the height only when it reads as a number; otherwise the station
        // gets a null pointer.
        if (stations.starts(f.text(0).toUpper().trimmed(), f.real(5, height) ? &height : nullptr))
            c.WriteStationLine();
        if (readingRecord(c, f, 1, 7,
                          {{2, &c.reading.horizontalReading}, {3, &c.reading.zenith}, {4, &c.reading.slopeDistance},
                           {6, &c.reading.prismHeight}}))
            c.WriteReadingLine();
        else
            c.Skip(UnreadableNumbersText);
    }
    return c.finish();
}

bool zeissRec500(TRecorderConverter &c)
{
    InputFields f(c, u' ');
    NamedStations stations{c};
    while (f.next()) {
        int q = -1;
        // The first HD tag fixes where the other fields are, each value following its tag. In "1 A
        // 12 HD 25.300 HZ 100.5000 H 1.200" q is 3, so the distance is field 4, the angle field 6
        // and the height difference field 8.
        for (int j = 1; j < f.count(); ++j)
            if (f.text(j).toUpper() == QLatin1String("HD")) {
                q = j;
                break;
            }
        // Lines without a horizontal distance (the header, coordinates, notes) measure nothing.
        if (q < 0) {
            c.Unused("riga senza misure");
            continue;
        }
        // Done before the measurement is checked, so a line refused below can still open its
        // station.
        if (stations.starts(f.text(1).toUpper().trimmed()))
            c.WriteStationLine();
        c.StartReading();
        double hd = 0, dh = 0;
        if (f.text(q + 2).toUpper() != QLatin1String("HZ") || f.text(q + 4).toUpper() != QLatin1String("H")) {
            c.Skip("misura non riconosciuta");
            continue;
        }
        if (!reals(f, {{q + 1, &hd}, {q + 3, &c.reading.horizontalReading}, {q + 5, &dh}})) {
            c.Skip(UnreadableNumbersText);
            continue;
        }
        // Compared by absolute value: -0.004 is skipped like 0.004, while 0.01 passes.
        if (std::abs(hd) < 0.01) {
            c.Skip("distanza orizzontale nulla");
            continue;
        }
        c.reading.pointName = f.text(2);
        c.reading.description = f.text(q + 6);
        slopeFromHdDh(c, hd, dh);
        c.WriteReadingLine();
    }
    return c.finish();
}

} // namespace survey::recorders
