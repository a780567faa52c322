// The symbol window on a library of 5,000 symbols of a dozen records each (goals: the library
// opens under 1 s, a symbol is shown in the preview under 50 ms, one is inserted into the CAD
// window's drawing under 10 ms).
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/d_simboli.h"
#include "support/benchsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kelvast;
using namespace drawing;

namespace {

constexpr int kSymbols = 5000;

// Each symbol: a head, ten lines, a text field and the end.
QString writeLibrary(const QTemporaryDir &dir)
{
    // One header record, then 13 records for each symbol: 65,001 in all, written as raw bytes of
    // kSize each.
    QByteArray bytes;
    auto add = [&bytes](const TEntityRecord &r) { bytes.append(reinterpret_cast<const char *>(r.bytes.data()), TEntityRecord::kSize); };
    add(TSymbolLibrary::HeaderRecord());
    for (int s = 0; s < kSymbols; ++s) {
        TEntityRecord head;
        head.setType(etGroupHead);
        head.setTextAt(TEntityRecord::kOffGroupName, TEntityRecord::kGroupNameRoom, QStringLiteral("SIMBOLO_%1").arg(s));
        add(head);
        for (int i = 0; i < 10; ++i) {
            TEntityRecord line;
            line.setType(etLine);
            line.setLayer(1);
            line.setP1({double(i), 0, 0});
            // Line lengths run from 1 to 7 with the symbol's number: s = 9 gives 9 % 7 + 1 = 3.
            line.setP2({double(i), double(s % 7 + 1), 0});
            add(line);
        }
        TEntityRecord text;
        text.setType(etText);
        text.setP1({0, -1, 0});
        text.setText(QStringLiteral("NOME"));
        text.setTextHeight(0.5);
        add(text);
        TEntityRecord end;
        end.setType(etGroupEnd);
        add(end);
    }
    const QString path = dir.filePath(QStringLiteral("bench.SIM"));
    QFile f(path);
    // A short write ends the program, so no benchmark is timed on a cut library.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the library");
    return path;
}

struct Window {
    // Members are built in this order and destroyed in reverse: the library needs the folder, and
    // the form is gone before the folder is removed.
    QTemporaryDir dir;
    QString library = writeLibrary(dir);
    std::unique_ptr<TFormcad> form{TFormcad::CreateHosted(nullptr, false, 0)};
    Window()
    {
        form->resize(1200, 900);
        form->SetWindowBounds(0, 0, 1200, 900);
    }
    TDialogo_simboli &symbols() { return form->SymbolWindow(); }
};

void BM_OpenLibrary(benchmark::State &state)
{
    Window w;
    for (auto _ : state)
        w.symbols().OpenLibrary(w.library);
    state.counters["symbols"] = w.symbols().SymbolCount();
}
BENCHMARK(BM_OpenLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BrowseSymbol(benchmark::State &state)
{
    Window w;
    w.symbols().OpenLibrary(w.library);
    w.symbols().ShowSymbols(true);
    int n = 0;
    for (auto _ : state) {
        w.symbols().SelectSymbol(n);
        // 997 shares no factor with 5,000, so every symbol comes up once before one repeats: 0,
        // 997, 1994, 2991, 3988, 4985, then 5982 - 5000 = 982. The 200 rounds thus select 200
        // different symbols.
        n = (n + 997) % kSymbols;
    }
}
BENCHMARK(BM_BrowseSymbol)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_InsertSymbolByName(benchmark::State &state)
{
    Window w;
    w.symbols().OpenLibrary(w.library);
    int n = 0;
    for (auto _ : state) {
        // Names follow writeLibrary's pattern, so each one is in the library. The number also
        // gives the place, on a grid 100 wide: 997 goes to (97, 9). In 1,000 rounds neither a
        // symbol nor a place repeats.
        w.symbols().InsertSymbolByName(QStringLiteral("SIMBOLO_%1").arg(n), 2, QStringLiteral("COPIA"), QStringLiteral("NOME"),
                                       QStringLiteral("P1"), {double(n % 100), double(n / 100), 0}, 1, 1, 1, 0.3, false, false, true);
        n = (n + 997) % kSymbols;
    }
}
BENCHMARK(BM_InsertSymbolByName)->Unit(benchmark::kMillisecond)->Iterations(1000);

} // namespace

int main(int argc, char **argv)
{
    // The windows are Qt widgets and need an application, which RunOffscreen creates before the
    // benchmarks run.
    return benchsupport::RunOffscreen(argc, argv);
}
