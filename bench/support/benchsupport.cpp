/*
 * Measures the process's memory, drives widgets and runs the registered benchmarks under a Qt
 * application that needs no display. RunOffscreen sets the environment first, then creates the
 * application, runs the benchmarks and calls the caller's hook while the application still exists.
 * The memory figures are read afresh at each call.
 */
#include "benchsupport.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <optional>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace benchsupport {

void SurveySizes(benchmark::internal::Benchmark *b)
{
    for (int n : {25'000, 50'000, 100'000, 200'000})
        b->Arg(n);
}

double PeakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double ResidentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages: 25,600 pages of 4,096 bytes give 100 MB.
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double HeapInUseMegabytes()
{
    const struct mallinfo2 m = ::mallinfo2();
    // Blocks that malloc maps on their own are not in uordblks, so hblkhd adds them.
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

void WriteFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}

void Click(QWidget &window, const char *button)
{
    window.findChild<QToolButton *>(QString::fromLatin1(button))->click();
    QCoreApplication::processEvents();
}

int RunOffscreen(int argc, char **argv, const TRun &run)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application, so the folder is removed only after the application is
    // destroyed.
    std::optional<QTemporaryDir> settings;
    if (run.ownSettings) {
        settings.emplace();
        qputenv("TERRAVOX_CONFIG_DIR", settings->path().toUtf8());
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (run.beforeExit)
        run.beforeExit();
    return 0;
}

} // namespace benchsupport
