// Converting GSI recorder text into the field book, from 12.5 MB to 100 MB: time and peak
// memory grow with the size of the file.
#include "survey/core/RecorderImport.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <fstream>
#include <string>

namespace {

// GSI-8 polar readings, one line per reading, about 80 bytes a line.
QByteArray gsiText(qint64 bytes)
{
    QByteArray text;
    text.reserve(bytes + 100);
    for (int n = 1; text.size() < bytes; ++n) {
        text += "110001+" + QByteArray::number(n % 100000000).rightJustified(8, '0') + " 21.102+"
                + QByteArray::number((n * 7919) % 40000000).rightJustified(8, '0') + " 22.102+"
                + QByteArray::number(9000000 + n % 2000000).rightJustified(8, '0') + " 31..00+"
                + QByteArray::number(1000 + n % 500000).rightJustified(8, '0') + "\r\n";
    }
    return text;
}

// The process's peak resident size in kB.
double peakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6));
    return 0.0;
}

void BM_ConvertGsi(benchmark::State &state)
{
    const QByteArray text = gsiText(state.range(0) << 20);
    for (auto _ : state) {
        survey::TRecorderConverter c;
        c.input = survey::RecorderInputLines(text);
        c.askWildDataKind = [] { return 0; };
        benchmark::DoNotOptimize(c.Convert(14));
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetComplexityN(state.range(0));
    state.counters["peakMB"] = peakKb() / 1024.0;
}

} // namespace

BENCHMARK(BM_ConvertGsi)->RangeMultiplier(2)->Range(12, 100)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->Iterations(1);
BENCHMARK_MAIN();
