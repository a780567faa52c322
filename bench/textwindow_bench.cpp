// The text window's pieces: compiling a formula of 50 operations (under 5 ms) and reading its
// value (under 1 microsecond); saving and reopening 1,000,000 characters as RTF (under 1 s each);
// the section selection dialog filled for 20,000 sections (under 0.5 s).
#include "sections/core/SectionsList.h"
#include "shell/Parser10.h"
#include "shell/RtfFormat.h"
#include "survey/forms/D_sel_Sezioni.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

using namespace shell;

// 50 operations: sums, products, quotients, powers and functions over the variables.
QString formula50()
{
    QStringList terms;
    // Each of the seven terms holds six operations (product, SIN, sum, power, quotient,
    // difference), so 7 * 6 = 42; A*B adds one and the seven joining plus signs bring the total to
    // 50. Changing the loop count changes the operation count.
    for (int i = 0; i < 7; ++i)
        terms << QStringLiteral("SIN(A*%1)/(B+%2)^2-C").arg(i + 1).arg(i + 2);
    terms << QStringLiteral("A*B");
    return terms.join(u'+');
}

void BM_ParserCompile50(benchmark::State &state)
{
    TParser parser;
    const QString text = formula50();
    for (auto _ : state) {
        parser.SetExpression(text);
        benchmark::DoNotOptimize(parser.OperationCount());
    }
    // Read after the loop from the last compile, so the report shows the size of the formula that
    // was really timed.
    state.counters["operations"] = parser.OperationCount();
}
BENCHMARK(BM_ParserCompile50)->Unit(benchmark::kMicrosecond);

void BM_ParserValue50(benchmark::State &state)
{
    TParser parser;
    // B stays at 1.5, so the divisors B+2 to B+8 run from 3.5 to 9.5 and never reach zero.
    parser.A = 0.3, parser.B = 1.5, parser.C = 2;
    parser.SetExpression(formula50());
    for (auto _ : state) {
        // A moves a little before each reading, so no two successive evaluations have the same
        // input, yet a million passes shift it by only 0.001.
        parser.A += 1e-9;
        benchmark::DoNotOptimize(parser.Value());
    }
}
BENCHMARK(BM_ParserValue50)->Unit(benchmark::kNanosecond);

// A listing of about 1,000,000 characters in lines of 80, every tenth line bold.
void fillListing(QTextDocument &document)
{
    QTextCursor c(&document);
    QTextCharFormat plain, bold;
    bold.setFontWeight(QFont::Bold);
    const QString line = QStringLiteral("Sez. 12\tprogr. 1234.567\tarea sterro 12.345\triporto 45.678 àè € fine riga....");
    // The extra 1 counts the block separator. The line has 76 characters, so 1000000 / 77 gives
    // 12987 lines.
    for (int i = 0; i < 1000000 / (line.size() + 1); ++i) {
        // A new document already has one empty block, which takes the first line; inserting a
        // block there too would leave a blank line on top.
        if (i > 0)
            c.insertBlock();
        // The format goes with every insertion, so bold does not run on into the nine plain lines
        // that follow.
        c.insertText(line, i % 10 == 0 ? bold : plain);
    }
}

void BM_RtfSaveMillion(benchmark::State &state)
{
    QTextDocument document;
    fillListing(document);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray rtf = WriteRtf(document, 96);
        bytes = rtf.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["characters"] = document.characterCount();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RtfSaveMillion)->Unit(benchmark::kMillisecond);

void BM_RtfReopenMillion(benchmark::State &state)
{
    QTextDocument source;
    fillListing(source);
    const QByteArray rtf = WriteRtf(source, 96);
    for (auto _ : state) {
        // A fresh document for each pass keeps the text from piling up; its construction and
        // destruction are part of the measured time.
        QTextDocument document;
        ReadRtf(rtf, document, 96);
        benchmark::DoNotOptimize(document.characterCount());
    }
    state.counters["characters"] = source.characterCount();
}
BENCHMARK(BM_RtfReopenMillion)->Unit(benchmark::kMillisecond);

void BM_SectionSelectionFill(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    sections::TSectionsList list;
    list.ResetForFile(QString(), false);
    for (int i = 0; i < n; ++i) {
        const int row = list.InsertBlankRow(list.SectionCount());
        foundation::TSectionRecord r;
        r.Name = QStringLiteral("S%1").arg(i + 1);
        // Integer division puts 100 sections on each axis: 20,000 sections give ASSE 0 to ASSE
        // 199.
        r.Axis = QStringLiteral("ASSE %1").arg(i / 100);
        r.E2 = 10;
        list.SetSectionRow(row, r);
    }
    for (auto _ : state) {
        survey::TDialogo_SEL_SEZ dialog;
        dialog.FillFromSections(list);
        benchmark::DoNotOptimize(&dialog);
        state.PauseTiming();
        // Numbers the rows 1 to n again with the clock stopped, so every fill starts from the same
        // values in this column. The dialog is still alive here and is destroyed after timing
        // resumes.
        for (int r = 1; r <= n; ++r)
            list.SetCell(sections::kColNo, r, QString::number(r));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SectionSelectionFill)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin. A platform
    // already set in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
