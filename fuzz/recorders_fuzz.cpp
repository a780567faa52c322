// Any bytes must convert through every recorder model without a crash or a hang, every line a
// parser writes must read back as a field-book line of its kind, a refused file must leave no
// line behind, and the account of the input must give every line its verdict.
#include "foundation/core/mparser.h"
#include "survey/core/RecorderImport.h"
#include "survey/core/SurveyFieldBook.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the model and the GSI data kind.
    const int model = 1 + data[0] % survey::RecorderModelCount;
    const int kind = (data[0] / survey::RecorderModelCount) % 3;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    survey::TRecorderConverter c;
    c.input = survey::RecorderInputLines(bytes);
    c.askWildDataKind = [kind] { return kind; };
    const bool ok = c.Convert(model);
    // A refused file leaves nothing behind; a converted one has a reading with a measured value.
    if ((c.refused() && (ok || !c.output.isEmpty())) || (ok && c.counts.readings <= c.counts.emptyReadings))
        std::abort();
    // Every input line has its verdict: read, a record not used, or left out.
    if (c.account.Lines() != c.input.size() || !c.account.AddsUp() || c.account.UnexaminedCount() != 0)
        std::abort();
    // A refusal names a line of the file or none.
    if (c.refusedLine < 0 || c.refusedLine > c.input.size())
        std::abort();
    foundation::TmParser p;
    p.SetSeparator(u'|');
    for (const QString &line : std::as_const(c.output)) {
        p.SetText(line);
        p.SplitLine(0);
        const int lineKind = survey::FieldBookLineKind(p);
        foundation::TSurveyStation s;
        foundation::TSurveyReading r;
        if (lineKind == 1 ? !survey::ReadFieldBookStation(p, s) : lineKind == 2 ? !survey::ReadFieldBookReading(p, 1 << 30, r) : true)
            std::abort();
    }
    return 0;
}
