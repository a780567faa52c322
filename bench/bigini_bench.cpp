// Loading a sectioned file of 100,000 lines and reading every key, and writing it back: the
// cost must grow linearly with the file, whatever the shape of its sections.
#include "foundation/core/BigIni.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <memory>

using foundation::TBigIniFile;

namespace {

// Times TBigIniFile on files with the same number of key lines but different section shapes, from
// one huge section to 10,000 small ones. Reading is measured section by section with the load
// included, and again across sections on a file already open. Writing is measured with every key
// changed and with a single one. The readers share one fixture file per shape, while the writers
// work on a copy of their own, so the order of the benchmarks does not change what is read.
constexpr int kLines = 100000;

// kLines key lines split into `sections` sections, one file per shape.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    int sections = 0;
    int keysPerSection = 0;

    // The section count must divide 100,000 exactly, because the division drops a remainder and
    // the benchmarks count kLines items per pass. For example, 100 sections get 1,000 keys each.
    explicit Fixture(int sectionCount)
        : sections(sectionCount), keysPerSection(kLines / sectionCount)
    {
        path = dir.filePath(QStringLiteral("bench.TOP"));
        QByteArray bytes;
        bytes.reserve(kLines * 32);
        for (int s = 0; s < sections; ++s) {
            bytes += "[SEZIONE" + QByteArray::number(s) + "]\r\n";
            for (int k = 0; k < keysPerSection; ++k)
                bytes += "QUOTA@" + QByteArray::number(k) + "= 1.23456789012345E+0002\r\n";
            bytes += "\r\n";
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::abort();
    }
    // Must give the names written by the constructor, which number from 0. The benchmarks build
    // them inside the timed loops, so their cost is part of each measured read or write.
    QString section(int s) const { return QStringLiteral("SEZIONE") + QString::number(s); }
    QString key(int k) const { return QStringLiteral("QUOTA@") + QString::number(k); }
};

Fixture &fixture(int sections)
{
    static std::map<int, std::unique_ptr<Fixture>> all;
    auto &f = all[sections];
    if (!f)
        f = std::make_unique<Fixture>(sections);
    return *f;
}

void BM_LoadAndReadEveryKey(benchmark::State &state)
{
    Fixture &f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Opened inside the loop, so each iteration pays for loading the file as well as for the
        // reads.
        TBigIniFile ini(f.path);
        double sum = 0;
        // Section by section as the editors read their grids, then across sections.
        for (int s = 0; s < f.sections; ++s)
            for (int k = 0; k < f.keysPerSection; ++k)
                sum += ini.ReadFloat(f.section(s), f.key(k), 0.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_ReadAcrossSections(benchmark::State &state)
{
    Fixture &f = fixture(static_cast<int>(state.range(0)));
    // Opened once outside the loop. The section changes at every read: with 100 sections, key 0 is
    // read from all 100 before key 1.
    TBigIniFile ini(f.path);
    for (auto _ : state) {
        std::int64_t n = 0;
        for (int k = 0; k < f.keysPerSection; ++k)
            for (int s = 0; s < f.sections; ++s)
                n += ini.ReadString(f.section(s), f.key(k), QString()).size();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_WriteEveryKeyAndSave(benchmark::State &state)
{
    Fixture &f = fixture(static_cast<int>(state.range(0)));
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("copy.TOP"));
    // QFile::copy refuses to overwrite, so the target name has to be free.
    QFile::remove(target);
    QFile::copy(f.path, target);
    TBigIniFile ini(target);
    double v = 0;
    for (auto _ : state) {
        // A new value on each pass, so every key really changes before the save.
        v += 1;
        for (int s = 0; s < f.sections; ++s)
            for (int k = 0; k < f.keysPerSection; ++k)
                ini.WriteFloat(f.section(s), f.key(k), v);
        ini.UpdateFile();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_ChangeOneKeyAndSave(benchmark::State &state)
{
    Fixture &f = fixture(static_cast<int>(state.range(0)));
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("copy.TOP"));
    QFile::copy(f.path, target);
    // Declared after the temporary directory, so it is destroyed before the directory is removed.
    TBigIniFile ini(target);
    int v = 0;
    for (auto _ : state) {
        ini.WriteInteger(f.section(0), f.key(0), ++v);
        ini.UpdateFile(); // the whole file, 100,000 lines
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

} // namespace

// 1 section of 100,000 keys, 100 of 1,000, 10,000 of 10.
BENCHMARK(BM_LoadAndReadEveryKey)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
// A single section is left out: with one section, this order is the same as reading section by
// section.
BENCHMARK(BM_ReadAcrossSections)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteEveryKeyAndSave)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeOneKeyAndSave)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
