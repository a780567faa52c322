/*
 * Drives TComm over a pseudo-terminal: the port opens the slave side by its path, and the test
 * plays the remote device on the master side. Handlers run on the GUI thread, so a test that
 * expects one has to pump events with processUntil until the result shows. The modem line, error
 * and break tests put a scripted FakeSource in place of the real event source before the port
 * opens, and fill it under its mutex because the worker reads it too. Settings are checked from
 * outside the port, through stty or the test's own slave descriptor, so that they are seen in the
 * driver and not just in the port's fields.
 */
#include "survey/core/Comm.h"

#include "support/core/testsupport.h"
#include "survey/comm_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <deque>
#include <thread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace survey;
using testsupport::FakeSource;
using testsupport::Pty;
using testsupport::processUntil;

// Declared by hand, so the signature has to stay in step with the definition. It reads the rate
// back from the driver through a descriptor.
bool commDriverRate(int fd, bool &custom, unsigned &speed);

namespace {

// Runs f and turns an ECommError into its text. The code is written only when f throws, so a
// variable reused across calls keeps its earlier value otherwise. Other exceptions pass through
// and fail the test.
QString errorText(const std::function<void()> &f, int *code = nullptr)
{
    try {
        f();
    } catch (const ECommError &e) {
        if (code)
            *code = e.ErrorCode();
        return e.message();
    }
    // No expected message equals this text, so a call that fails to throw shows up as a plain
    // mismatch.
    return QStringLiteral("<no error>");
}

} // namespace

TEST(Comm, DevicePathsFollowTheirNames)
{
    // Com names count from one and ttyS devices from zero, whatever the case of the letters: com10
    // gives ttyS9. A full path stays as it is, and a bare device name gets /dev/ in front.
    const std::pair<const char *, const char *> cases[] = {
        {"Com1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}, {"com10", "/dev/ttyS9"}, {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"ttyACM0", "/dev/ttyACM0"}};
    for (const auto &[name, path] : cases)
        EXPECT_EQ(CommDevicePath(QString::fromLatin1(name)), QString::fromLatin1(path)) << name;
}

TEST(Comm, ClosedPortStoresSettingsAndRefusesEscapes)
{
    TComm port;
    EXPECT_EQ(port.DeviceName(), QStringLiteral("Com2"));
    EXPECT_EQ(port.BaudRate(), br9600);
    port.SetBaudRate(br19200);
    EXPECT_EQ(port.BaudRate(), br19200);
    // A rate set on a closed port is only remembered; the control block is not marked as written.
    EXPECT_FALSE(port.ControlBlock().written);
    // Asking for a line state on a closed port quietly gives false, while setting one throws.
    EXPECT_FALSE(port.ModemState(1));
    int code = 0;
    EXPECT_EQ(errorText([&] { port.SetDTRState(true); }, &code),
              QStringLiteral("Port not open, unable to complete operation (Error: -1) "));
    // -1 marks a refusal by the port itself; a failed system call carries its errno instead.
    EXPECT_EQ(code, -1);
}

TEST(Comm, OpeningFailuresCarryTheSystemError)
{
    TComm port;
    port.SetDeviceName(QStringLiteral("/nonexistent/tty"));
    int code = 0;
    EXPECT_EQ(errorText([&] { port.Open(); }, &code), QStringLiteral("Error accessing specified device (Error: 2) "));
    EXPECT_EQ(code, ENOENT);
    EXPECT_FALSE(port.Enabled());

    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/plain");
    // The file exists and can be opened, so this refusal comes from its not being a terminal, and
    // the code is -1 instead of an errno.
    testsupport::writeBytes(file, "x");
    port.SetDeviceName(file);
    EXPECT_EQ(errorText([&] { port.Open(); }, &code), QStringLiteral("Invalid device handle, access denied (Error: -1) "));
    EXPECT_FALSE(port.Enabled());
}

TEST(Comm, OpenPortRefusesChangesThatNeedAClosedPort)
{
    Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    TComm port;
    port.SetDeviceName(pty.path);
    port.SetReadBufSize(4096);
    port.Open();
    ASSERT_TRUE(port.Enabled());
    // Both limits are a quarter of the read buffer: 4096 / 4 = 1024.
    EXPECT_EQ(port.ControlBlock().xonLimit, 1024);
    EXPECT_EQ(port.ControlBlock().xoffLimit, 1024);
    EXPECT_EQ(errorText([&] { port.Open(); }), QStringLiteral("Port already assigned (open) (Error: -1) "));
    port.SetDeviceName(pty.path); // the same value is no change
    EXPECT_EQ(errorText([&] { port.SetDeviceName(QStringLiteral("Com1")); }),
              QStringLiteral("Port already assigned (open) (Error: -1) "));
    // The refused name must leave the old one in place.
    EXPECT_EQ(port.DeviceName(), pty.path);
    EXPECT_EQ(errorText([&] { port.SetReadBufSize(8192); }), QStringLiteral("Port already assigned (open) (Error: -1) "));
    EXPECT_EQ(errorText([&] { port.SetWriteBufSize(1); }), QStringLiteral("Port already assigned (open) (Error: -1) "));
    EXPECT_EQ(errorText([&] { port.SetMonitorEvents(0); }), QStringLiteral("Port already assigned (open) (Error: -1) "));
    port.Close();
    port.Close(); // closing a closed port does nothing
    EXPECT_FALSE(port.Enabled());
    // A quarter of this is 262144, which is 4 * 65536, so its low 16 bits are all zero.
    port.SetReadBufSize(1048576);
    port.Open();
    EXPECT_EQ(port.ControlBlock().xonLimit, 0); // only the low 16 bits are kept
}

TEST(Comm, LineSettingsReachTheDriver)
{
    if (!testsupport::haveProgram(QStringLiteral("stty")))
        GTEST_SKIP() << "stty not installed";
    Pty pty;
    TComm port;
    port.SetDeviceName(pty.path);
    port.Open();
    port.SetBaudRate(br19200);
    port.SetDatabits(da7);
    port.SetParity(paEven);
    port.SetStopbits(sb20);
    port.SetOptions(commOption(TCommOption::coParityCheck));
    // The test's own descriptor of the slave, as stdin: stty sees the port's settings without
    // opening the device again. A pty keeps 8 bits without parity whatever it is told; the
    // character format is checked on the flags below.
    QString out;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("stty -a <&%1").arg(pty.slave), &out), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("speed 19200 baud"))) << out.toStdString();
    // The spaces are part of the match: " cstopb" cannot be found inside "-cstopb". "-opost " has
    // its space behind because stty may print it first on a line.
    for (const char *flag : {" cstopb", " inpck", " -icanon", " -echo", "-opost ", " cread", " clocal"})
        EXPECT_TRUE(out.contains(QString::fromLatin1(flag))) << flag << "\n" << out.toStdString();
    // The second round takes the settings back, to show that flags are cleared as well as set.
    port.SetStopbits(sb10);
    port.SetBaudRate(br1200);
    port.SetOptions(0);
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("stty -a <&%1").arg(pty.slave), &out), 0);
    for (const char *flag : {"speed 1200 baud", " -cstopb", " -inpck"})
        EXPECT_TRUE(out.contains(QString::fromLatin1(flag))) << flag << "\n" << out.toStdString();

    // One stop bit and no parity add no flag. CMSPAR makes the parity bit constant: with PARODD it
    // is mark, without it space, so da6 with paMark gives CS6, PARENB, PARODD and CMSPAR.
    const struct {
        TDatabits d;
        TParity p;
        TStopbits s;
        unsigned flags;
    } formats[] = {{da8, paNone, sb10, CS8}, {da7, paEven, sb20, CS7 | PARENB | CSTOPB}, {da5, paOdd, sb10, CS5 | PARENB | PARODD},
                   {da6, paMark, sb10, CS6 | PARENB | PARODD | CMSPAR}, {da8, paSpace, sb20, CS8 | PARENB | CMSPAR | CSTOPB}};
    for (const auto &f : formats)
        EXPECT_EQ(CommLineFormatFlags(f.d, f.p, f.s), f.flags) << f.d << " " << f.p << " " << f.s;

    // The rates the driver has no constant for go through a custom divisor.
    for (TBaudrate rate : {br14400, br56000, br128000, br256000}) {
        port.SetBaudRate(rate);
        bool custom = false;
        unsigned speed = 0;
        ASSERT_TRUE(commDriverRate(pty.slave, custom, speed));
        EXPECT_TRUE(custom);
        EXPECT_EQ(static_cast<int>(speed), BaudrateValue(rate));
    }
    // termios has character sizes from 5 to 8 bits only, so 4 bits end in EINVAL, which is 22.
    int code = 0;
    EXPECT_EQ(errorText([&] { port.SetDatabits(da4); }, &code), QStringLiteral("Error updating DataControlBlock (Error: 22) "));
    // Back to a valid size first, so that the next refusal can come only from the stop bits.
    port.SetDatabits(da8);
    EXPECT_EQ(errorText([&] { port.SetStopbits(sb15); }), QStringLiteral("Error updating DataControlBlock (Error: 22) "));
}

TEST(Comm, BytesTravelBothWaysAndReceptionIsAnEvent)
{
    Pty pty;
    TComm port;
    port.SetDeviceName(pty.path);
    QByteArray received;
    int events = 0;
    port.OnRxChar = [&](TCustomComm *sender, int count) {
        ++events;
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        EXPECT_GT(count, 0);
        QByteArray buf(count, '\0');
        // The read may return fewer bytes than announced; only the n bytes read are appended.
        const int n = sender->Read(buf.data(), count);
        received.append(buf.left(n));
    };
    port.Open();

    char none[8];
    EXPECT_EQ(port.Read(none, 8), 0); // nothing waiting: at once

    EXPECT_EQ(port.Write("COMMAND\r\n", 9), 9);
    // Exactly these nine bytes must come out: output processing would turn the newline into a
    // second carriage return and newline.
    EXPECT_EQ(pty.readMaster(9), QByteArray("COMMAND\r\n"));

    // The line end, the control byte and 0xFF would show any translation or stripping on input.
    const QByteArray sent("2|101|1.0|100|5|0|0||\r\n\x01\xFF");
    ASSERT_EQ(::write(pty.master, sent.constData(), sent.size()), sent.size());
    EXPECT_TRUE(processUntil([&] { return received.size() >= sent.size(); })) << received.size();
    EXPECT_EQ(received, sent);
    // How the bytes are split into events depends on timing, so only the sum is fixed.
    EXPECT_GE(events, 1);
    port.Close();
}

// A sender faster than the reader keeps the queue full: every refill after a read is news,
// even when it brings the queue back to the same count.
TEST(Comm, AQueueKeptFullBySteadySendingIsReceivedWhole)
{
    Pty pty;
    TComm port;
    port.SetDeviceName(pty.path);
    qsizetype received = 0;
    port.OnRxChar = [&](TCustomComm *sender, int count) {
        QByteArray buf(count, '\0');
        const int n = sender->Read(buf.data(), count);
        // A failed read must not lower the total.
        received += std::max(n, 0);
    };
    port.Open();
    const qsizetype total = 1 << 20;
    std::atomic<bool> stop{false};
    // The thread uses the test's locals by reference, so it has to be joined before they go out of
    // scope.
    std::thread sender([&] {
        const QByteArray block(4096, 'g');
        for (qsizetype sent = 0; sent < total && !stop.load();) {
            // A write may take only part of the block, and sent grows by that part alone. Starting
            // again at the block's beginning is harmless because all its bytes are equal; min
            // keeps the last write within the total.
            const ssize_t n = ::write(pty.master, block.constData(), static_cast<size_t>(std::min<qsizetype>(block.size(), total - sent)));
            if (n > 0)
                sent += n;
            else
                QThread::usleep(200); // the queue is full
        }
    });
    EXPECT_TRUE(processUntil([&] { return received >= total; }, 20000)) << received;
    // If the wait gave up early, this ends the sender's retry loop, which would otherwise keep
    // join waiting.
    stop = true;
    sender.join();
    port.Close();
    EXPECT_EQ(received, total);
}

TEST(Comm, WriteTimesOutWhenNobodyReads)
{
    Pty pty;
    TComm port;
    port.SetDeviceName(pty.path);
    port.SetWriteTimeout(100);
    port.Open();
    port.SetFlowControl(fcNone);
    // The master never reads: the pty's buffer fills and the rest cannot leave in time.
    const QByteArray big(1 << 20, 'x');
    // The first bytes did fit into the buffer, yet the result is -1 and not a partial count.
    EXPECT_EQ(port.Write(big.constData(), big.size()), -1);
    port.Close();
}

TEST(Comm, EventsAreDispatchedInOrderAndRxCharOnlyWithBytesWaiting)
{
    Pty pty;
    TComm port;
    port.SetDeviceName(pty.path);
    auto fake = std::make_unique<FakeSource>();
    // The pointer is taken before the move, since the port owns the source afterwards.
    FakeSource *source = fake.get();
    port.SetEventSource(std::move(fake));
    std::vector<QString> log;
    port.OnBreak = [&](TCustomComm *) { log.push_back(QStringLiteral("break")); };
    port.OnCts = [&](TCustomComm *) { log.push_back(QStringLiteral("cts")); };
    port.OnDsr = [&](TCustomComm *) { log.push_back(QStringLiteral("dsr")); };
    port.OnError = [&](TCustomComm *, std::uint32_t e) { log.push_back(QStringLiteral("error %1").arg(e)); };
    port.OnRing = [&](TCustomComm *) { log.push_back(QStringLiteral("ring")); };
    port.OnRlsd = [&](TCustomComm *) { log.push_back(QStringLiteral("rlsd")); };
    port.OnRxChar = [&](TCustomComm *, int n) { log.push_back(QStringLiteral("rx %1").arg(n)); };
    port.OnRxFlag = [&](TCustomComm *) { log.push_back(QStringLiteral("flag")); };
    port.OnTxEmpty = [&](TCustomComm *) { log.push_back(QStringLiteral("txempty")); };
    port.Open();
    {
        std::lock_guard<std::mutex> lock(source->mutex);
        // CE_FRAME is 8 and CE_BREAK 16, hence "error 24" in the log.
        source->errors = CE_FRAME | CE_BREAK;
        source->script.push_back(AllCommEvents); // RXCHAR with an empty queue: no OnRxChar
    }
    ASSERT_TRUE(processUntil([&] { return log.size() >= 8; }));
    const std::vector<QString> expected = {QStringLiteral("break"), QStringLiteral("cts"), QStringLiteral("dsr"),
                                           QStringLiteral("error 24"), QStringLiteral("ring"), QStringLiteral("rlsd"),
                                           QStringLiteral("flag"), QStringLiteral("txempty")};
    EXPECT_EQ(log, expected);

    log.clear();
    ASSERT_EQ(::write(pty.master, "abc", 3), 3);
    // The bytes must be in the slave's queue before the event is scripted; otherwise the handler
    // could be skipped or told a smaller count.
    ASSERT_TRUE(pty.waitSlaveQueued(3));
    {
        std::lock_guard<std::mutex> lock(source->mutex);
        source->script.push_back(commEvent(TCommEventType::evRxChar));
    }
    ASSERT_TRUE(processUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("rx 3")});

    // ModemState numbers the lines from 1: with CTS and carrier detect raised, only 1 and 4 are
    // true.
    source->lines = TIOCM_CTS | TIOCM_CD;
    EXPECT_TRUE(port.ModemState(1));
    EXPECT_FALSE(port.ModemState(2));
    EXPECT_FALSE(port.ModemState(3));
    EXPECT_TRUE(port.ModemState(4));

    port.SetDTRState(true);
    port.SetRTSState(false);
    port.SetBREAKState(true);
    // The source records the calls in order; the break state has no modem line bit and appears as
    // 0.
    const std::vector<std::pair<int, bool>> lines = {{TIOCM_DTR, true}, {TIOCM_RTS, false}, {0, true}};
    EXPECT_EQ(source->set, lines);
    port.Close();
}

// The worker may be waiting for the GUI thread to run its handlers when the port closes:
// closing joins it without a deadlock, and no handler runs once the port is closed.
TEST(Comm, CloseWhileAnEventIsPendingDropsIt)
{
    Pty pty;
    TComm port;
    port.SetDeviceName(pty.path);
    auto fake = std::make_unique<FakeSource>();
    FakeSource *source = fake.get();
    port.SetEventSource(std::move(fake));
    int calls = 0;
    port.OnCts = [&](TCustomComm *) { ++calls; };
    port.Open();
    {
        std::lock_guard<std::mutex> lock(source->mutex);
        source->script.push_back(commEvent(TCommEventType::evCts));
    }
    // Sleeping does not pump events, so the handler cannot have run yet.
    QThread::msleep(50); // the worker has posted the event and waits for it
    port.Close();
    // Delivers whatever is still queued, so that a call surviving the close would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}
