// The Galileo SISCAM files.
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

namespace survey::recorders {

bool galileoSiscam(TRecorderConverter &c)
{
    Fields f(u'=');
    // 0 no record pending, 1 a station named and its height awaited, 2 a point read and its VA
    // line awaited.
    int state = 0;
    TRecorderLines::Reader lines(c.input);
    for (qsizetype i = 0; i < c.input.size(); ++i) {
        c.step(static_cast<int>(i));
        const QString line = lines.line(i);
        f.set(line);
        if (state == 0 && line.contains(QLatin1String("STAZ."))) {
            c.StartStation();
            c.station.name = line.trimmed().mid(5).trimmed();
            state = 1;
        } else if (state == 1 && line.contains(QLatin1String("M1:"))) {
            c.station.instrumentHeight = textNumber(line.trimmed().mid(3));
            c.WriteStationLine();
            state = 0;
        } else if (f.text(0) == QLatin1String("CODICE")) {
            c.StartReading();
            const QString v = f.text(1);
            // The first character is skipped, the next five are the prism height and the rest is
            // the name: "+1.500P12" gives 1.5 and "P12".
            c.reading.prismHeight = textNumber(v.mid(1, 5));
            c.reading.pointName = v.mid(6).trimmed();
            state = 2;
        } else if (state == 2 && f.text(0) == QLatin1String("VA")) {
            auto angle = [](QString t, double &v) {
                // The last two characters go, then the one at index 7: "100.123 45xx" becomes
                // "100.123 45" and then "100.12345".
                t.chop(2);
                if (t.size() >= 8)
                    t.remove(7, 1);
                return readsAsNumber(t, v);
            };
            // Closed before the numbers are checked, so a reading that fails is dropped and
            // another VA line needs its own CODICE first.
            state = 0;
            if (!angle(f.text(1), c.reading.zenith) || !angle(f.text(2), c.reading.horizontalReading)
                || !readsAsNumber(f.text(3), c.reading.slopeDistance)) {
                c.Skip(UnreadableNumbersText);
                continue;
            }
            c.WriteReadingLine();
        }
    }
    return c.finish();
}

} // namespace survey::recorders
