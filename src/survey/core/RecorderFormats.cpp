// The recorder formats other than Leica/Wild GSI: the model's parser, by family in core/recorders/.
#include "survey/core/RecorderImport.h"
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

namespace survey {

namespace recorders {

bool psion1(TRecorderConverter &c)
{
    const TRecorderLines &in = c.input;
    qsizetype i = 0;
    while (i < in.size() && in.at(i).trimmed().isEmpty())
        ++i;
    bool anyStation = false;
    auto word = [&](qsizetype at) { return lineAt(in, at).split(u' ', Qt::SkipEmptyParts).value(0); };
    auto number = [](const QString &text, double &v) {
        Fields f(u' ');
        f.set(text);
        return f.real(0, v);
    };
    while (i < in.size()) {
        c.step(static_cast<int>(i));
        const QString name = word(i).toUpper();
        if (!anyStation || name != c.station.name) {
            anyStation = true;
            c.StartStation();
            c.station.name = name;
            if (number(word(i + 1), c.station.instrumentHeight))
                c.WriteStationLine();
        }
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

} // namespace recorders

bool ConvertRecorderFormat(TRecorderConverter &c, int model)
{
    using namespace recorders;
    const auto run = [&](bool (*parser)(TRecorderConverter &)) {
        c.begin(model);
        return parser(c);
    };
    switch (model) {
    case 1: return run(nikonStandard);
    case 2: return run(memotop1);
    case 3: return run([](TRecorderConverter &x) { return sokkisha1(x, false); });
    case 4: return run(sokkiaSdr);
    case 5: return run(geodimeter);
    case 6: return run(topconMm2);
    case 7: return run(nikonGeo);
    case 8: return run(nikonPre);
    case 9: return run([](TRecorderConverter &x) { return sokkisha1(x, true); });
    case 10: return run(zeiss50);
    case 11: return run(nikonDtm400);
    case 12: return run(memotopGts700);
    case 13: return run(galileoSiscam);
    case 15: return run(sokkisha3);
    case 16: return run(wildTc1600);
    case 17: return run(topconScr);
    case 18: return run(sokkisha4);
    case 19: return run(sokkisha5);
    case 20: return run(nikonRaw);
    case 21: return run(zeissRec500);
    case 22: return run(psion1);
    case 23: return run(pentaxR325);
    case 24: return run(pentaxPcs215);
    default: return false;
    }
}

} // namespace survey
