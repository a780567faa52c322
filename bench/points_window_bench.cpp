// The points book window at survey size, on the path a user's click runs: the window with its
// grid and edit bar, the progress window, and the real CAD module loaded by class identifier as
// the program loads it, its CAD window shown offscreen. Each operation runs at 25,000, 50,000,
// 100,000 and 200,000 points; the complexity fit ("_BigO", "_RMS") shows the growth: a linear fit
// with a small RMS. The operations on one row (delete, insert, find) should cost far less than
// the book at every size; a selection of the whole book erased costs about a redraw. "peak_MB" is the process's peak resident memory after the run; the project's close shows the memory left after it beside an empty project's.
#include "foundation/core/TOPOGTYPES.h"
#include "platform/widgets/dialogs.h"
#include "support/benchsupport.h"
#include "survey/forms/PointGridView.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/frame_SelezioniRighe.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using kelvast::IComKelvast;
namespace dialogs = platform::dialogs;

// POINTS_WINDOW_SIZES (a comma list) replaces the sizes, e.g. "1000000" for the goal's size.
void sizes(benchmark::internal::Benchmark *b)
{
    const QByteArray asked = qgetenv("POINTS_WINDOW_SIZES");
    if (!asked.isEmpty()) {
        for (const QByteArray &n : asked.split(','))
            b->Arg(n.toInt());
        return;
    }
    benchsupport::SurveySizes(b);
}

using benchsupport::PeakMegabytes;

// A ';' file of n points name;E;N;Q on a 5 m grid.
QByteArray csvFile(int n)
{
    QByteArray data;
    data.reserve(static_cast<qsizetype>(n) * 40);
    const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
    for (int i = 0; i < n; ++i)
        data += "P" + QByteArray::number(i + 1) + ";" + QByteArray::number(1500000.0 + (i % side) * 5.0, 'f', 3) + ";"
                + QByteArray::number(5000000.0 + (i / side) * 5.0, 'f', 3) + ";"
                + QByteArray::number(100.0 + (i % 97) * 0.1, 'f', 3) + "\r\n";
    return data;
}

// The program as far as the points book goes: the CAD module registered and created, its window
// in a host of 1000 x 760, the shipped symbols, and the book's window; a project in a folder of
// its own, with the code table a new project gets.
struct TSession {
    QTemporaryDir project;
    benchsupport::TCadModule module;
    IComKelvast *cad = module.cad.get();
    std::unique_ptr<survey::TFormCoord> form;
    QString enq, csv;
    int csvPoints = 0;
    QString error = module.error;

    TSession()
    {
        if (!module.ok())
            return;
        if (cad->apri_file_simboli(QStringLiteral(TVX_SOURCE_DIR "/data/terravox.SIM")) != platform::S_OK) {
            error = QStringLiteral("the CAD window did not open");
            return;
        }
        enq = project.filePath(QStringLiteral("Rilievo.ENQ"));
        csv = project.filePath(QStringLiteral("punti.csv"));
        QFile::copy(QStringLiteral(TVX_SOURCE_DIR "/tests/data/shell/new_project.TOP"), project.filePath(QStringLiteral("Rilievo.TOP")));
        form = std::make_unique<survey::TFormCoord>(module.host.get());
        form->AttachCad(cad);
        // Every question is answered Yes, every open dialog with the points file.
        dialogs::setProvider([this](const dialogs::Request &r) {
            dialogs::Answer a;
            a.accepted = true;
            a.button = r.buttons & dialogs::Yes ? dialogs::Yes : dialogs::Ok;
            a.text = csv;
            return a;
        });
    }

    // "Input/modifica" of the project's book: a new drawing, the book bound, loaded and drawn
    // when its file exists, the window shown.
    void openBook()
    {
        cad->Nuovo_disegno(foundation::ProjectDisFileName(enq));
        form->ResetForFile(enq, false);
        if (QFile::exists(enq))
            form->LoadPointBook(true);
        form->show();
        settle();
    }
    void newProject()
    {
        QFile::remove(enq);
        form->hide();
        openBook();
    }
    void writeCsv(int n)
    {
        if (csvPoints == n)
            return;
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        f.write(csvFile(n));
        csvPoints = n;
    }
    // A project whose book holds n points, open and drawn.
    void bookOf(int n)
    {
        if (form->isVisible() && form->Book().PointCount() == n)
            return;
        writeCsv(n);
        newProject();
        click("import_butt");
    }
    void click(const char *name) { benchsupport::Click(*form, name); }
    static void settle() { QCoreApplication::processEvents(); }
    // The grid with the focus on row r, as a click on it leaves it.
    void goToRow(int r)
    {
        form->gridENQ()->setFocus();
        form->gridENQ()->SetRow(r);
        settle();
    }
};

// The session lives until main ends it, before the application goes: its windows and the CAD
// module cannot outlive the application object.
std::unique_ptr<TSession> &sessionSlot()
{
    static std::unique_ptr<TSession> s;
    return s;
}

TSession &session()
{
    if (!sessionSlot())
        sessionSlot() = std::make_unique<TSession>();
    return *sessionSlot();
}

bool ready(benchmark::State &state)
{
    if (!session().form) {
        state.SkipWithError(session().error.toStdString().c_str());
        return false;
    }
    return true;
}

void finish(benchmark::State &state, int n)
{
    state.SetComplexityN(n);
    state.counters["points"] = session().form->Book().PointCount();
    state.counters["peak_MB"] = PeakMegabytes();
}

// Libretti > Coordinate E,N,Q > Input/modifica on a new project, then "Importa" of the file:
// from the file's choice until the book is in the grid and drawn.
void BM_ImportThroughWindow(benchmark::State &state)
{
    if (!ready(state))
        return;
    TSession &s = session();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        s.writeCsv(n);
        s.newProject();
        state.ResumeTiming();
        s.click("import_butt");
    }
    if (s.form->Book().PointCount() != n)
        state.SkipWithError("the import lost points");
    finish(state, n);
}
BENCHMARK(BM_ImportThroughWindow)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);

// "Ritraccia": every point drawn anew, each replacing its drawing.
void BM_Redraw(benchmark::State &state)
{
    if (!ready(state))
        return;
    TSession &s = session();
    const int n = static_cast<int>(state.range(0));
    s.bookOf(n);
    for (auto _ : state)
        s.click("ridis_butt");
    finish(state, n);
}
BENCHMARK(BM_Redraw)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);

// "Cerca" of the last point's name: the text typed and Return pressed.
void BM_FindByName(benchmark::State &state)
{
    if (!ready(state))
        return;
    TSession &s = session();
    const int n = static_cast<int>(state.range(0));
    s.bookOf(n);
    auto *field = s.form->findChild<QLineEdit *>(QStringLiteral("edit_cerca_punto"));
    field->setText(QStringLiteral("p") + QString::number(n));
    int found = 0;
    for (auto _ : state) {
        s.goToRow(1);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        s.settle();
        found = s.form->Book().CurrentRow();
    }
    if (found != n)
        state.SkipWithError("the name was not found");
    finish(state, n);
}
BENCHMARK(BM_FindByName)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(20)->Complexity(benchmark::oN);

// Delete of the middle row (the Delete key on the grid, Yes to the question), then Insert of a
// row after it, its position typed and confirmed with Return, the entry ended with the button.
void BM_DeleteAndInsertRow(benchmark::State &state)
{
    if (!ready(state))
        return;
    TSession &s = session();
    const int n = static_cast<int>(state.range(0));
    s.bookOf(n);
    int k = 0;
    for (auto _ : state) {
        s.goToRow(n / 2);
        QTest::keyClick(s.form->gridENQ(), Qt::Key_Delete);
        s.settle();
        QTest::keyClick(s.form->gridENQ(), Qt::Key_Insert);
        s.settle();
        auto *E = s.form->findChild<QLineEdit *>(QStringLiteral("Edit_E"));
        auto *N = s.form->findChild<QLineEdit *>(QStringLiteral("Edit_N"));
        auto *name = s.form->findChild<QLineEdit *>(QStringLiteral("Edit_punto"));
        name->setText(QStringLiteral("NEW") + QString::number(++k));
        E->setText(QStringLiteral("1000.5"));
        N->setText(QString::number(1000.5 + 3.0 * k, 'f', 3));
        E->setFocus();
        QTest::keyClick(E, Qt::Key_Return);
        s.settle();
        s.click("new_butt"); // released: the entry ends, its empty row goes
    }
    if (s.form->Book().PointCount() != n)
        state.SkipWithError("the book did not keep its size");
    finish(state, n);
}
BENCHMARK(BM_DeleteAndInsertRow)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5)->Complexity(benchmark::oN);

// The points inside a polygon of 400 vertices that covers the middle of the survey, as the
// polygon tool or a terrain editor hands it to the book.
void BM_SelectByPolygon(benchmark::State &state)
{
    if (!ready(state))
        return;
    TSession &s = session();
    const int n = static_cast<int>(state.range(0));
    s.bookOf(n);
    const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
    const double ce = 1500000.0 + side * 2.5, cn = 5000000.0 + side * 2.5, r = side * 1.5;
    const int m = 400;
    for (int k = 0; k < m; ++k) {
        const double a = 2 * M_PI * k / m;
        s.cad->set_punto(ce + r * std::cos(a), cn + r * std::sin(a), 0, k + 1);
    }
    s.cad->set_punto(ce + r, cn, 0, m + 1);
    for (auto _ : state) {
        s.form->SelectPointsInPolygon(m + 1);
        s.settle();
        state.PauseTiming();
        s.form->ClearRowSelection();
        state.ResumeTiming();
    }
    finish(state, n);
}
BENCHMARK(BM_SelectByPolygon)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);

// The whole survey selected by a polygon around it, then "Elimina" of the selection frame (Yes
// to the question): every point and its drawing deleted by name.
void BM_EraseSelection(benchmark::State &state)
{
    if (!ready(state))
        return;
    TSession &s = session();
    const int n = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
    int left = -1;
    for (auto _ : state) {
        state.PauseTiming();
        // A book of the survey's points only: the row benchmarks before leave rows of their own
        // outside the polygon when they ran at the same size.
        s.writeCsv(n);
        s.newProject();
        s.click("import_butt");
        const double e0 = 1500000.0 - 10, n0 = 5000000.0 - 10, e1 = 1500000.0 + side * 5.0 + 10, n1 = 5000000.0 + side * 5.0 + 10;
        const double corners[5][2] = {{e0, n0}, {e1, n0}, {e1, n1}, {e0, n1}, {e0, n0}};
        for (int k = 0; k < 5; ++k)
            s.cad->set_punto(corners[k][0], corners[k][1], 0, k + 1);
        s.form->SelectPointsInPolygon(5);
        s.settle();
        state.ResumeTiming();
        s.form->findChild<survey::TFRAMESelezioniRighe *>(QStringLiteral("Griglia_selezione"))->EraseButt()->click();
        s.settle();
        left = s.form->Book().PointCount();
    }
    if (left != 0)
        state.SkipWithError("the selection was not erased whole");
    state.SetComplexityN(n);
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_EraseSelection)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);

// "Chiudi" with Yes to the save question (the drawing, the book with its exports and listing),
// then the book opened again from the menu: loaded and drawn.
void BM_SaveAndClose(benchmark::State &state)
{
    if (!ready(state))
        return;
    TSession &s = session();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        s.bookOf(n);
        state.ResumeTiming();
        s.click("esci_butt");
    }
    if (s.form->isVisible() || !QFile::exists(s.enq))
        state.SkipWithError("the book was not saved and closed");
    finish(state, n);
}
BENCHMARK(BM_SaveAndClose)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);

void BM_Reopen(benchmark::State &state)
{
    if (!ready(state))
        return;
    TSession &s = session();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        s.bookOf(n);
        s.click("esci_butt");
        state.ResumeTiming();
        s.openBook();
    }
    if (s.form->Book().PointCount() != n)
        state.SkipWithError("the book came back with other points");
    finish(state, n);
}
BENCHMARK(BM_Reopen)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);

// "Chiudi progetto" after the book of n points was saved and closed ("Chiudi", Yes): the drawing
// replaced by the program's prototype. Memory after the close, resident ("rss_") and held by the
// heap ("heap_", what was allocated and not freed), beside the same of an empty project closed
// the same way first ("empty_"); three open-close cycles, the first and the last reported.
void BM_CloseProject(benchmark::State &state)
{
    if (!ready(state))
        return;
    TSession &s = session();
    const int n = static_cast<int>(state.range(0));
    auto closeProject = [&] {
        s.cad->Nuovo_disegno(foundation::ProgramDataFile(QStringLiteral(".DIS")));
        s.cad->SvuotaListaFilesDXF();
        s.settle();
    };
    // What the program frees on other threads is freed before memory is read.
    auto settled = [&] {
        QThreadPool::globalInstance()->waitForDone();
        s.settle();
    };
    s.newProject();
    s.click("esci_butt");
    closeProject();
    settled();
    const double emptyResident = benchsupport::ResidentMegabytes(), emptyHeap = benchsupport::HeapInUseMegabytes();
    double firstResident = 0, resident = 0, heap = 0;
    int cycle = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.bookOf(n);
        s.click("esci_butt");
        state.ResumeTiming();
        closeProject();
        state.PauseTiming();
        settled();
        resident = benchsupport::ResidentMegabytes();
        heap = benchsupport::HeapInUseMegabytes();
        if (++cycle == 1)
            firstResident = resident;
        state.ResumeTiming();
    }
    finish(state, n);
    state.counters["rss_empty_MB"] = emptyResident;
    state.counters["heap_empty_MB"] = emptyHeap;
    state.counters["rss_after_close_first_MB"] = firstResident;
    state.counters["rss_after_close_MB"] = resident;
    state.counters["heap_after_close_MB"] = heap;
}
BENCHMARK(BM_CloseProject)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::RunOffscreen(argc, argv, {.ownSettings = true, .beforeExit = [] {
                                                       sessionSlot().reset();
                                                       std::printf("peak resident memory: %.0f MB\n", PeakMegabytes());
                                                   }});
}
