// The PSION recorder files: one word a line, ten lines a reading.
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

#include <algorithm>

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
        // The last block is taken as nine lines: a tenth line of it left alone is its end.
        if (i == in.size() - 1 && i > 0) {
            c.Unused("riga di chiusura dell'ultimo blocco");
            break;
        }
        double height = 0.0;
        if (stations.starts(word(i).toUpper(), number(word(i + 1), height) ? &height : nullptr))
            c.WriteStationLine();
        c.StartReading();
        c.reading.pointName = word(i + 3).toUpper();
        c.reading.description = word(i + 7);
        const qsizetype length = i + 9 >= in.size() - 1 ? 9 : 10;
        // The first value that does not read leaves the block's reading out, named at its line.
        qsizetype bad = -1;
        for (const auto &[at, value] : {std::pair{i + 2, &c.reading.prismHeight}, std::pair{i + 4, &c.reading.slopeDistance},
                                        std::pair{i + 5, &c.reading.horizontalReading}, std::pair{i + 6, &c.reading.zenith}})
            if (!number(word(at), *value)) {
                bad = at;
                break;
            }
        if (bad >= 0) {
            c.At(bad);
            c.Skip(UnreadableNumbersText);
        }
        // The block is the reading's, up to its last line.
        c.At(std::min(i + length, in.size()) - 1);
        if (bad < 0)
            c.WriteReadingLine();
        else
            c.account.LeftOutUnmarked(i, c.Line(), QString::fromLatin1("riga di una lettura scartata"));
        i += length;
    }
    return c.finish();
}

} // namespace survey::recorders
