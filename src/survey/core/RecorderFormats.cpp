// The recorder formats other than Leica/Wild GSI: the model's parser, by family in core/recorders/.
#include "survey/core/RecorderImport.h"
#include "survey/core/recorders/Parsers.h"

namespace survey {

// Runs the parser that belongs to a model number on the converter, which holds the input lines,
// the output and the counts, and hands back that parser's own result.
bool ConvertRecorderFormat(TRecorderConverter &c, int model)
{
    using namespace recorders;
    // begin() reads entry model - 1 of the model table, so it runs only once a case has matched.
    const auto run = [&](bool (*parser)(TRecorderConverter &)) {
        c.begin(model);
        return parser(c);
    };
    switch (model) {
    case 1: return run(nikonStandard);
    case 2: return run(memotop1);
    // Models 3 and 9 share one parser and differ by its flag; a lambda without captures still
    // converts to the function pointer.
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
    // Model 14 has no case because Convert() sends it to parseGsi().
    default: return false;
    }
}

} // namespace survey
