// The serial terminal receiving 10 MB from an instrument: recorder lines written into a
// pseudo-terminal as fast as it takes them, until the whole text shows in the received text.
#include "support/benchsupport.h"
#include "survey/forms/d_porte.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

// Bytes waiting from the device itself; a pseudo-terminal has no modem lines to set or read.
class PtySource : public survey::ICommEventSource
{
public:
    // Waiting, error reads and Consumed go straight to the real device source. Only the two modem
    // line calls below are answered here, without touching the descriptor.
    survey::TCommEventTypes Wait(int fd, survey::TCommEventTypes mask, const std::atomic<bool> &stop) override
    {
        return m_device->Wait(fd, mask, stop);
    }
    std::uint32_t TakeErrors(int fd) override { return m_device->TakeErrors(fd); }
    // Reports success with no bits set, so a caller that polls the lines gets a defined state, not
    // a failure.
    bool ModemLines(int, int &bits) override
    {
        bits = 0;
        return true;
    }
    int SetLine(int, int, bool) override { return 0; }
    void Consumed() override { m_device->Consumed(); }

private:
    std::unique_ptr<survey::ICommEventSource> m_device = survey::MakeDeviceEventSource();
};

// Ten million bytes of GSI-8 reading lines with CR LF ends.
QByteArray recorderText(qsizetype size)
{
    QByteArray out;
    out.reserve(size);
    // Each line is 66 bytes, so 10,000,000 bytes need i up to 151,516, and i * 7919 peaks at
    // 1,199,855,204, inside int. Sizes above about 17.9 MB would overflow it.
    for (int i = 1; out.size() < size; ++i)
        out += QStringLiteral("11%1+%2 21.022+%3 22.022+09876543 31..00+00012345 \r\n")
                   .arg(i % 10000, 4, 10, QLatin1Char('0'))
                   .arg(i % 100000000, 8, 10, QLatin1Char('0'))
                   .arg((i * 7919) % 40000000, 8, 10, QLatin1Char('0'))
                   .toLatin1();
    // Usually cuts the last line: 10,000,000 bytes hold 151,515 whole lines plus 10 bytes of
    // another, which has no line end and so is not in the count of '\n' taken by the benchmark.
    out.truncate(size);
    return out;
}

void BM_ReceiveThroughPty(benchmark::State &state)
{
    const QByteArray text = recorderText(state.range(0));
    const qsizetype lines = text.count('\n');
    for (auto _ : state) {
        state.PauseTiming();
        int master = -1, slave = -1;
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        auto dialog = std::make_unique<survey::Tdialogo_porte>();
        // Set before ButtonOpen is clicked, so that the port already has this source when it
        // opens.
        dialog->Comm1().SetEventSource(std::make_unique<PtySource>());
        dialog->ApplySettings(false, foundation::TconfigStrumento());
        // The dialog opens the slave side by its path, as it would a real port. The descriptor
        // from openpty stays open beside it until the pass ends.
        dialog->findChild<QLineEdit *>(QStringLiteral("EditDevName"))->setText(QString::fromLocal8Bit(name));
        dialog->findChild<QPushButton *>(QStringLiteral("ButtonOpen"))->click();
        auto *received = dialog->findChild<QPlainTextEdit *>(QStringLiteral("memo2"));
        state.ResumeTiming();

        std::atomic<bool> stop{false};
        // The lambda captures the locals by reference, so the thread must be joined before any of
        // them goes away or the master is closed.
        std::thread sender([&] {
            for (qsizetype sent = 0; sent < text.size() && !stop.load();) {
                // The master is non-blocking: with its buffer full, write returns -1 at once, and
                // the thread sleeps 100 microseconds and looks at stop again. A blocking write
                // could hold up the join for good.
                const ssize_t n = ::write(master, text.constData() + sent, static_cast<size_t>(text.size() - sent));
                if (n > 0)
                    sent += n;
                else
                    QThread::usleep(100);
            }
        });
        // Ten minutes, in milliseconds. The loop below runs the event loop on this thread, which
        // the widgets need in order to show the text.
        QDeadlineTimer deadline(600000);
        // One line more than received: the empty line the terminal starts with.
        while (received->document()->blockCount() <= lines && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // After a timeout the sender may still be retrying, and join would not return without this
        // flag.
        stop = true;
        sender.join();
        if (received->document()->blockCount() <= lines)
            state.SkipWithError("the text did not arrive whole");

        state.PauseTiming();
        // The dialog goes first, while both ends of the pseudo-terminal are still open.
        dialog.reset();
        ::close(master);
        ::close(slave);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["peakMB"] = benchsupport::PeakMegabytes();
}

} // namespace

BENCHMARK(BM_ReceiveThroughPty)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    return benchsupport::RunOffscreen(argc, argv);
}
