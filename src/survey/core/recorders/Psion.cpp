// The PSION recorder files: one word a line, ten lines a reading.
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

namespace survey::recorders {

bool psion1(TRecorderConverter &c)
{
    const TRecorderLines &in = c.input;
    qsizetype i = 0;
    while (i < in.size() && in.at(i).trimmed().isEmpty())
        ++i;
    NamedStations stations{c};
    auto word = [&](qsizetype at) { return lineAt(in, at).split(u' ', Qt::SkipEmptyParts).value(0); };
    auto number = [](const QString &text, double &v) {
        Fields f(u' ');
        f.set(text);
        return f.real(0, v);
    };
    while (i < in.size()) {
        c.step(static_cast<int>(i));
        double height = 0.0;
        if (stations.starts(word(i).toUpper(), number(word(i + 1), height) ? &height : nullptr))
            c.WriteStationLine();
        c.StartReading();
        c.reading.pointName = word(i + 3).toUpper();
        c.reading.description = word(i + 7);
        if (number(word(i + 2), c.reading.prismHeight) && number(word(i + 4), c.reading.slopeDistance)
            && number(word(i + 5), c.reading.horizontalReading) && number(word(i + 6), c.reading.zenith))
            c.WriteReadingLine();
        i += i + 9 >= in.size() - 1 ? 9 : 10;
    }
    return c.finish();
}

} // namespace survey::recorders
