// What the benchmark programs on the user's path share: the survey sizes, the process's peak
// memory, the run under an offscreen application, and the CAD server module reached as the
// program reaches it (registered by class identifier, created, its window shown in a host).
#pragma once

#include "cadserver/api/IComKelvast.h"
#include "platform/core/automation.h"
#include "platform/widgets/dialogs.h"

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace benchsupport {

// 25,000, 50,000, 100,000 and 200,000: a survey from a drone or a scanner.
void SurveySizes(benchmark::internal::Benchmark *b);

// The process's peak resident memory, in MB.
double PeakMegabytes();
// The process's resident memory now, and the bytes its heap holds in use (malloc's count: what
// was allocated and not freed, whatever the system still lends the process).
double ResidentMegabytes();
double HeapInUseMegabytes();

void WriteFile(const QString &path, const QByteArray &data);

// A click on the window's tool button of that name, and the events it posts handled.
void Click(QWidget &window, const char *button);

struct TRun {
    // The module's class registry and settings in a folder of the run's own.
    bool ownSettings = false;
    // What must go before the application does (windows, the CAD module).
    std::function<void()> beforeExit;
};

// The benchmarks asked on the command line, run under an offscreen application.
int RunOffscreen(int argc, char **argv, const TRun &run = {});

// The CAD server module as the program reaches it, its window in a host of 1000 x 760, with no
// class registry left from an earlier run (nor after this one).
struct TCadModule {
    platform::TComPtr<kelvast::IComKelvast> cad;
    std::unique_ptr<QWidget> host;
    QString error; // why the module is not there; empty when it is
    TCadModule();
    ~TCadModule();
    TCadModule(const TCadModule &) = delete;
    TCadModule &operator=(const TCadModule &) = delete;
    bool ok() const { return error.isEmpty(); }
    // Whether the module is there; when not, the benchmark is skipped with the reason.
    bool Started(benchmark::State &state) const;
};

// Every question answered Yes, every message taken, while it lives.
struct TYesToAll {
    platform::dialogs::Provider previous;
    TYesToAll();
    ~TYesToAll();
    TYesToAll(const TYesToAll &) = delete;
    TYesToAll &operator=(const TYesToAll &) = delete;
};

} // namespace benchsupport
