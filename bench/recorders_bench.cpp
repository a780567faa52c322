// Converting 12 MB of recorder text of each family into the field book (the input lines
// included): bytes per second, and the peak memory the conversion takes beyond what the
// process held before (the file's bytes included there), as a multiple of the file's size
// ("peakPerFile").
#include "survey/core/RecorderImport.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

// Text longer than the width comes back uncut, so an overlong value would push the later columns
// of a fixed-width record to the right.
QByteArray padded(const QByteArray &text, int width)
{
    return text.leftJustified(width, ' ');
}

// Zeros go in on the left, so number(7, 8) gives "00000007". A number with more digits than the
// width keeps them all.
QByteArray number(qint64 n, int width)
{
    return QByteArray::number(n).rightJustified(width, '0');
}

// GSI-8 polar readings, one line per reading, a station every 1000 readings.
QByteArray gsiText(qint64 bytes)
{
    QByteArray text;
    text.reserve(bytes + 200);
    // The size is tested before each pass, so the text ends at or just past the requested bytes.
    // The last pass adds at most a station and a reading, 49 + 81 = 130 bytes, which the 200 spare
    // bytes hold without a reallocation.
    for (int n = 1; text.size() < bytes; ++n) {
        if (n % 1000 == 1)
            text += "410001+00000002 42....+" + number(n / 1000, 8) + " 43....+00001550\r\n";
        // n * 7919 is computed in int and fits up to n = 271,181. At 81 bytes a reading, 12 MB
        // ends near n = 155,000; a size much above 20 MB would need a wider type.
        text += "110001+" + number(n % 100000000, 8) + " 21.102+" + number((n * 7919) % 40000000, 8) + " 22.102+"
                + number(9000000 + n % 2000000, 8) + " 31..00+" + number(1000 + n % 500000, 8) + " 87..10+00001500\r\n";
    }
    return text;
}

// SDR33: a station and its observations, long layout.
QByteArray sdrText(qint64 bytes)
{
    QByteArray text = "00NMSDR33 V04-04.02     00-000-00 00:00 211111\r\n";
    text.reserve(bytes + 200);
    for (int n = 1; text.size() < bytes; ++n) {
        if (n % 1000 == 1)
            text += "02TP" + padded(QByteArray::number(n), 16) + padded("5000.000", 16) + padded("1000.000", 16) + padded("100.000", 16)
                    + padded("1.550", 16) + padded("stn", 16) + "\r\n03NM" + padded("1.300", 16) + "\r\n";
        text += "09F1" + padded("1", 16) + padded(QByteArray::number(n), 16) + padded(QByteArray::number(10 + n % 500) + ".123", 16)
                + padded(QByteArray::number(95 + n % 10) + ".12345", 16) + padded(QByteArray::number(n % 400) + ".54321", 16)
                + padded("edge", 16) + "\r\n";
    }
    return text;
}

QByteArray nikonText(qint64 bytes)
{
    QByteArray text = "CO,Nikon RAW data format V2.00\r\nCO,Dist Units: Metres\r\nCO,Angle Units: Gons\r\n";
    text.reserve(bytes + 200);
    for (int n = 1; text.size() < bytes; ++n) {
        if (n % 1000 == 1)
            text += "ST," + QByteArray::number(n) + ",,,,1.520,0.0000,0.0000\r\n";
        // For n = 1 this gives "SS,1,1.600,11.345,1.6789,96.7654,10:01:00,WALL".
        text += "SS," + QByteArray::number(n) + ",1.600," + QByteArray::number(10 + n % 500) + ".345," + QByteArray::number(n % 400)
                + ".6789," + QByteArray::number(95 + n % 10) + ".7654,10:01:00,WALL\r\n";
    }
    return text;
}

// Topcon GTS tagged stream, one point per line.
QByteArray gtsText(qint64 bytes)
{
    QByteArray text;
    text.reserve(bytes + 200);
    for (int n = 1; text.size() < bytes; ++n) {
        // The station has no line end of its own, so it shares a line with the first point
        // measured from it.
        if (n % 1000 == 1)
            text += "_'S" + QByteArray::number(n) + "_(_)1.540";
        text += "_+" + QByteArray::number(n) + "_ ?+" + number(10000 + n % 500000, 8) + "m" + number(900000 + n % 200000, 7) + "+"
                + number((n * 7919) % 4000000, 7) + "g+00043530t**+00+00111_*wall_,1.500\r\n";
    }
    return text;
}

QByteArray geodimeterText(qint64 bytes)
{
    QByteArray text = "23=1111\r\n";
    text.reserve(bytes + 200);
    for (int n = 1; text.size() < bytes; ++n) {
        if (n % 1000 == 1)
            text += "2=" + QByteArray::number(n) + "\r\n3=1.650\r\n";
        // Each value takes its own line, so one point is five short lines and this text has far
        // more lines per byte than the others.
        text += "5=" + QByteArray::number(n) + "\r\n6=1.300\r\n7=" + QByteArray::number(n % 400) + ".4486\r\n8=" + QByteArray::number(95 + n % 10)
                + ".4524\r\n9=" + QByteArray::number(5 + n % 300) + ".605\r\n";
    }
    return text;
}

// The key must include the colon and start the line. std::stod skips the blanks after it and stops
// before the unit, so "VmRSS:   5120 kB" gives 5120. A missing key or an unreadable file gives 0.
double statusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::string(key).size()));
    return 0.0;
}

// Writing 5 makes Linux lower VmHWM to the current resident size; otherwise it would still hold
// the peak of earlier runs. The temporary stream closes at the end of the statement, so the reset
// is done on return.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

template<QByteArray (*Make)(qint64), int Model>
void BM_Convert(benchmark::State &state)
{
    const qint64 size = state.range(0) << 20;
    double peakPerFile = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray text = Make(size);
        // Memory freed by the text's making (and by the run before) goes back to the system,
        // so the peak counts what the conversion itself takes.
        malloc_trim(0);
        resetPeak();
        // Read after the text is built and the peak reset, so the text's own bytes cancel out in
        // the subtraction below.
        const double before = statusKb("VmRSS:");
        state.ResumeTiming();
        survey::TRecorderConverter c;
        c.input = survey::RecorderInputLines(text);
        c.askWildDataKind = [] { return 0; };
        benchmark::DoNotOptimize(c.Convert(Model));
        state.PauseTiming();
        // The status values are in kB: a growth of 36,864 kB over a text of 12,582,912 bytes gives
        // 3.0. Each iteration overwrites the value, so the last one is reported.
        peakPerFile = (statusKb("VmHWM:") - before) * 1024.0 / static_cast<double>(text.size());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peakPerFile"] = peakPerFile;
}

} // namespace

// The model number must fit the generator's format, as it is handed to Convert unchecked here.
// Arg(12) becomes 12 << 20 bytes.
BENCHMARK(BM_Convert<gsiText, 14>)->Name("BM_ConvertGsi")->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Convert<sdrText, 4>)->Name("BM_ConvertSdr")->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Convert<nikonText, 20>)->Name("BM_ConvertNikonRaw")->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Convert<gtsText, 17>)->Name("BM_ConvertTopconGts")->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Convert<geodimeterText, 5>)->Name("BM_ConvertGeodimeter")->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
