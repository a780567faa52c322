/*
 * Drives a Linux serial port through termios2 and ioctl calls, with a worker thread that turns
 * polled state into events. Opening checks the device, starts the worker and writes the settings;
 * a setting changed later is written again while the port is open. The worker gets a mask from the
 * event source, queues it to the port's own thread and waits until the handlers have run or the
 * port is closing, so one opening has at most one mask under way. A read tells the source that
 * bytes were taken, so that an equal count can be reported again.
 */
#include "survey/core/Comm.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <asm/termbits.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace survey {

namespace {

// Indexed by TBaudrate, so the order must follow the enum: br9600 is 6 and gives 9600.
constexpr int baudValues[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};

// The driver's own constant for a rate, or BOTHER for the rates only a custom divisor gives.
unsigned speedConstant(TBaudrate rate)
{
    switch (rate) {
    case br110: return B110;
    case br300: return B300;
    case br600: return B600;
    case br1200: return B1200;
    case br2400: return B2400;
    case br4800: return B4800;
    case br9600: return B9600;
    case br19200: return B19200;
    case br38400: return B38400;
    case br57600: return B57600;
    case br115200: return B115200;
    // br14400, br56000, br128000 and br256000 end here; their numeric rate then travels in
    // c_ispeed and c_ospeed.
    default: return BOTHER;
    }
}

[[noreturn]] void raise(const char *text, int code)
{
    throw ECommError(QString::fromLatin1(text), code);
}

// Finds events by comparing the driver's present state with that of the previous look. Wait runs
// on the worker, while TakeErrors and Consumed are called from the thread using the port, hence
// the mutex and the atomic count.
class DeviceEventSource : public ICommEventSource
{
public:
    TCommEventTypes Wait(int fd, TCommEventTypes mask, const std::atomic<bool> &stop) override
    {
        while (!stop.load()) {
            pollfd p{fd, POLLIN, 0};
            // poll reports neither error counters nor modem lines, so the 20 ms limit sets the
            // pace at which those are looked at, and bounds how long a stop goes unnoticed here.
            const int n = ::poll(&p, 1, 20);
            TCommEventTypes events = 0;
            int waiting = 0;
            if (::ioctl(fd, FIONREAD, &waiting) != 0)
                waiting = 0;
            // Bytes are news when the count moved or the owner has read since the last look
            // (a full queue refilled to the same count after a read is new data).
            const int last = m_lastWaiting.exchange(waiting);
            if (n > 0 && (p.revents & POLLIN) && waiting > 0) {
                // With 5 bytes reported and still unread, the next look finds 5 again and stays
                // silent. After a read the last count is -1, so 5 fresh bytes differ from it and
                // are reported.
                if (waiting != last)
                    events |= commEvent(TCommEventType::evRxChar);
                else
                    ::poll(nullptr, 0, 20); // the same unread bytes: look again at the usual pace
            }
            if (n > 0 && (p.revents & (POLLHUP | POLLERR)) && !(events & mask))
                ::poll(nullptr, 0, 20); // no peer on the line: do not spin

            serial_icounter_struct ic{};
            if (::ioctl(fd, TIOCGICOUNT, &ic) == 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The counters run on from before the first look, so that look just records them;
                // errors are told from differences after it.
                if (m_haveCounts) {
                    if (ic.brk != m_counts.brk) {
                        events |= commEvent(TCommEventType::evBreak) | commEvent(TCommEventType::evError);
                        m_errors |= CE_BREAK;
                    }
                    // Several kinds of error can show in one look; they are gathered in one mask
                    // and raise a single evError.
                    std::uint32_t e = 0;
                    if (ic.frame != m_counts.frame)
                        e |= CE_FRAME;
                    if (ic.overrun != m_counts.overrun)
                        e |= CE_OVERRUN;
                    if (ic.parity != m_counts.parity)
                        e |= CE_RXPARITY;
                    if (ic.buf_overrun != m_counts.buf_overrun)
                        e |= CE_RXOVER;
                    if (e) {
                        m_errors |= e;
                        events |= commEvent(TCommEventType::evError);
                    }
                }
                m_counts = ic;
                m_haveCounts = true;
            }
            int lines = 0;
            if (::ioctl(fd, TIOCMGET, &lines) == 0) {
                if (m_haveLines) {
                    // The exclusive or leaves a 1 for a line that went either up or down, so both
                    // edges raise the event.
                    const int changed = lines ^ m_lines;
                    if (changed & TIOCM_CTS)
                        events |= commEvent(TCommEventType::evCts);
                    if (changed & TIOCM_DSR)
                        events |= commEvent(TCommEventType::evDsr);
                    if (changed & TIOCM_RI)
                        events |= commEvent(TCommEventType::evRing);
                    if (changed & TIOCM_CD)
                        events |= commEvent(TCommEventType::evRlsd);
                }
                m_lines = lines;
                m_haveLines = true;
            }
            int outq = 0;
            if (::ioctl(fd, TIOCOUTQ, &outq) == 0) {
                // Empty is news just after a look that saw bytes queued, so an idle line does not
                // repeat the event.
                if (m_outPending && outq == 0)
                    events |= commEvent(TCommEventType::evTxEmpty);
                m_outPending = outq > 0;
            }
            // Changes outside the mask are dropped here, although the stored state has already
            // moved on; the loop then looks again.
            if (events & mask)
                return events & mask;
        }
        return 0;
    }

    std::uint32_t TakeErrors(int) override
    {
        // Errors add up over several looks until taken; reading and clearing under one lock loses
        // none that the worker adds meanwhile.
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::uint32_t e = m_errors;
        m_errors = 0;
        return e;
    }

    bool ModemLines(int fd, int &bits) override { return ::ioctl(fd, TIOCMGET, &bits) == 0; }

    // No real count is -1, so the next look sees a change whatever number of bytes is waiting.
    void Consumed() override { m_lastWaiting.store(-1); }

    int SetLine(int fd, int line, bool on) override
    {
        int r;
        // The break state has its own pair of requests and is no modem bit, so 0 stands for it.
        // The other requests take a bit mask by pointer and leave the remaining lines alone.
        if (line == 0)
            r = ::ioctl(fd, on ? TIOCSBRK : TIOCCBRK);
        else
            r = ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
        return r == 0 ? 0 : errno;
    }

private:
    std::mutex m_mutex;
    serial_icounter_struct m_counts{};
    bool m_haveCounts = false;
    std::uint32_t m_errors = 0;
    int m_lines = 0;
    bool m_haveLines = false;
    std::atomic<int> m_lastWaiting{0};
    bool m_outPending = false;
};

// One hand-over of an event mask from the worker to the owner's thread.
struct Handoff {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};

} // namespace

int BaudrateValue(TBaudrate rate)
{
    return baudValues[static_cast<int>(rate)];
}

// Builds the bits from nothing, so the caller must clear the old format first. For example da7,
// paEven and sb20 give CS7 | PARENB | CSTOPB.
std::uint32_t CommLineFormatFlags(TDatabits databits, TParity parity, TStopbits stopbits)
{
    // Indexed by TDatabits. The da4 entry merely fills its place: UpdateDataControlBlock refuses
    // da4 before calling this.
    static const unsigned sizes[] = {CS5, CS5, CS6, CS7, CS8};
    std::uint32_t f = sizes[databits];
    switch (parity) {
    case paNone: break;
    case paOdd: f |= PARENB | PARODD; break;
    case paEven: f |= PARENB; break;
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    case paMark: f |= PARENB | CMSPAR | PARODD; break;
    case paSpace: f |= PARENB | CMSPAR; break;
    }
    if (stopbits == sb20)
        f |= CSTOPB;
    return f;
}

// " com2 " becomes /dev/ttyS1 and "ttyUSB0" becomes /dev/ttyUSB0. A "com" name without a number of
// 1 or more is taken as a plain name under /dev.
QString CommDevicePath(const QString &deviceName)
{
    const QString name = deviceName.trimmed();
    if (name.startsWith(u'/'))
        return name;
    if (name.startsWith(QLatin1String("com"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int n = name.mid(3).toInt(&ok);
        if (ok && n >= 1)
            return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    }
    return QStringLiteral("/dev/") + name;
}

ECommError::ECommError(const QString &text, int code)
    : foundation::ETerravox(text + QStringLiteral(" (Error: %1) ").arg(code)), m_code(code)
{
}

std::unique_ptr<ICommEventSource> MakeDeviceEventSource()
{
    return std::make_unique<DeviceEventSource>();
}

// --- special characters ---------------------------------------------------------------------

void TCommEventChars::changed()
{
    if (m_owner)
        m_owner->UpdateDataControlBlock();
}
void TCommEventChars::SetXonChar(char c) { m_xon = c; changed(); }
void TCommEventChars::SetXoffChar(char c) { m_xoff = c; changed(); }
void TCommEventChars::SetErrorChar(char c) { m_error = c; changed(); }
void TCommEventChars::SetEofChar(char c) { m_eof = c; changed(); }
void TCommEventChars::SetEvtChar(char c) { m_evt = c; changed(); }
// The fields are copied directly rather than through the setters, so the driver is written once
// instead of five times. The owner is not copied: the characters stay with their own port.
void TCommEventChars::Assign(const TCommEventChars &o)
{
    m_xon = o.m_xon;
    m_xoff = o.m_xoff;
    m_error = o.m_error;
    m_eof = o.m_eof;
    m_evt = o.m_evt;
    changed();
}

// --- port -----------------------------------------------------------------------------------

TCustomComm::TCustomComm(QObject *owner) : QObject(owner), m_source(MakeDeviceEventSource()) {}

// A std::thread still joinable when destroyed ends the program, so the worker has to be joined
// before the members go.
TCustomComm::~TCustomComm()
{
    Close();
}

// Guards the settings that are used at opening or that the worker copies at its start. The setters
// compare first, so giving an open port its present value is accepted.
void TCustomComm::refuseWhileOpen()
{
    if (Enabled())
        raise("Port already assigned (open)", -1);
}

void TCustomComm::SetDeviceName(const QString &name)
{
    if (name == m_deviceName)
        return;
    refuseWhileOpen();
    m_deviceName = name;
}

void TCustomComm::SetReadBufSize(int size)
{
    if (size == m_readBufSize)
        return;
    refuseWhileOpen();
    m_readBufSize = size;
}

void TCustomComm::SetWriteBufSize(int size)
{
    if (size == m_writeBufSize)
        return;
    refuseWhileOpen();
    m_writeBufSize = size;
}

void TCustomComm::SetMonitorEvents(TCommEventTypes events)
{
    if (events == m_monitorEvents)
        return;
    refuseWhileOpen();
    m_monitorEvents = events;
}

// While the port is closed the value is just stored, and Open writes it. On an open port a refusal
// by the driver raises, with the new value already stored; the setters below work alike.
void TCustomComm::SetBaudRate(TBaudrate rate)
{
    m_baudRate = rate;
    UpdateDataControlBlock();
}

void TCustomComm::SetParity(TParity parity)
{
    m_parity = parity;
    UpdateDataControlBlock();
}

void TCustomComm::SetStopbits(TStopbits bits)
{
    m_stopbits = bits;
    UpdateDataControlBlock();
}

void TCustomComm::SetDatabits(TDatabits bits)
{
    m_databits = bits;
    UpdateDataControlBlock();
}

void TCustomComm::SetOptions(TCommOptions options)
{
    m_options = options;
    UpdateDataControlBlock();
}

void TCustomComm::SetFlowControl(TFlowControl flow)
{
    m_flowControl = flow;
    UpdateDataControlBlock();
}

void TCustomComm::SetEventSource(std::unique_ptr<ICommEventSource> source)
{
    // The worker keeps a plain pointer to the source, so replacing it under a running worker would
    // leave that pointer dangling.
    refuseWhileOpen();
    m_source = source ? std::move(source) : MakeDeviceEventSource();
}

void TCustomComm::CreateHandle()
{
    // O_NONBLOCK keeps the opening from waiting for a carrier and makes reads and writes return at
    // once, on which Read and the time-out in Write depend. O_NOCTTY keeps the port from becoming
    // the process's controlling terminal.
    const QByteArray path = CommDevicePath(m_deviceName).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); // raw-write: device
    if (fd < 0)
        raise("Error accessing specified device", errno);
    // A regular file or directory opens or fails in its own way, but has no line settings;
    // anything other than a character device is closed again and refused.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        raise("Invalid device handle, access denied", -1);
    }
    ::ioctl(fd, TIOCEXCL); // no sharing, where the driver allows it
    // Set last, since Enabled() tests it: a failed opening leaves the port closed.
    m_fd = fd;
}

void TCustomComm::Open()
{
    refuseWhileOpen();
    CreateHandle();
    startThread();
    // Reads return at once with what has arrived: no minimum count, no inter-byte wait (set
    // with the control block below). The driver's queue sizes are its own on this system.
    UpdateDataControlBlock();
}

void TCustomComm::Close()
{
    if (!Enabled())
        return;
    // The worker is stopped and joined before the descriptor goes: no event is handed over
    // after this, and no wait runs on a closed descriptor.
    stopThread();
    ::ioctl(m_fd, TCFLSH, TCIOFLUSH);
    ::close(m_fd);
    // A second Close now returns at once.
    m_fd = -1;
}

void TCustomComm::UpdateDataControlBlock()
{
    if (!Enabled())
        return;
    // Starts from the driver's present settings, so flags not touched below keep their values.
    // termios2 is used because it carries numeric rates.
    termios2 t{};
    if (::ioctl(m_fd, TCGETS2, &t) != 0)
        raise("Error updating DataControlBlock", errno);
    // Refused before the driver is written, so its previous settings stay in force.
    if (m_databits == da4 || m_stopbits == sb15)
        raise("Error updating DataControlBlock", EINVAL);

    // Raw bytes: no line editing, echo, signals or translation.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CLOCAL ignores the modem control lines, so a missing carrier does not hang up the port;
    // CREAD turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    const unsigned speed = speedConstant(m_baudRate);
    // The rate is held twice, for output and, shifted by IBSHIFT, for input; both fields are
    // cleared before the new code goes in.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= speed;
    t.c_ispeed = t.c_ospeed = static_cast<unsigned>(BaudrateValue(m_baudRate));
    if (speed != BOTHER)
        t.c_cflag |= speed << IBSHIFT;
    else
        t.c_cflag |= BOTHER << IBSHIFT;

    // Without this clearing old bits would mix with new ones: CS7 added to CS8 still reads as CS8.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    t.c_cflag |= CommLineFormatFlags(m_databits, m_parity, m_stopbits);

    t.c_cc[VSTART] = static_cast<cc_t>(m_eventChars.XonChar());
    t.c_cc[VSTOP] = static_cast<cc_t>(m_eventChars.XoffChar());
    // The flow-control thresholds keep their low 16 bits, as the control block holds them.
    m_dcb.xonLimit = m_dcb.xoffLimit = static_cast<std::uint16_t>(m_readBufSize / 4);

    switch (m_flowControl) {
    case fcNone:
        t.c_cflag &= ~CRTSCTS;
        t.c_iflag &= ~(IXON | IXOFF | INPCK);
        break;
    case fcCTS: t.c_cflag |= CRTSCTS; break;
    case fcDTR: break; // no DSR/DTR handshake in this driver model: lines stay as they are
    case fcSoftware: t.c_iflag |= IXON | IXOFF; break;
    // Flow control stays as the driver had it.
    case fcDefault: break;
    }
    // Input parity checking follows this option alone, whatever the flow control case did to
    // INPCK.
    if (m_options & commOption(TCommOption::coParityCheck))
        t.c_iflag |= INPCK;
    else
        t.c_iflag &= ~INPCK;

    if (::ioctl(m_fd, TCSETS2, &t) != 0)
        raise("Error updating DataControlBlock", errno);
    m_dcb.written = true;
}

// Sends in as many pieces as the driver's queue accepts. The lock is held throughout, so a Read
// from another thread may wait as long as the write time-out.
int TCustomComm::Write(const char *buffer, int count)
{
    std::lock_guard<std::mutex> lock(m_io);
    if (!Enabled())
        raise("Write error", EBADF);
    // One deadline covers the whole transfer, on a clock that changes of the system time do not
    // move.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_writeTimeout);
    int done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, buffer + done, static_cast<size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        // A full queue (EAGAIN) or a signal (EINTR) is no failure; the loop waits for room and
        // tries again.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            raise("Write error", errno);
        // Worked out anew on each pass: with a time-out of 1000 ms and 600 ms gone, poll may wait
        // 400 ms at most.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return -1; // nothing of this transfer stays pending: the rest is simply not sent
        pollfd p{m_fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    return done;
}

int TCustomComm::Read(char *buffer, int count)
{
    std::lock_guard<std::mutex> lock(m_io);
    if (!Enabled())
        raise("Read error", EBADF);
    if (count <= 0)
        return 0;
    ssize_t n = ::read(m_fd, buffer, static_cast<size_t>(count));
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return 0;
        raise("Read error", errno);
    }
    if (n > 0)
        m_source->Consumed();
    // Squeezes zeros out in place, k never passing i: 65, 0, 66 becomes 65, 66 and the result is
    // 2. A block of zeros alone gives 0, although its bytes were taken from the port.
    if (m_options & commOption(TCommOption::coNullStrip)) {
        ssize_t k = 0;
        for (ssize_t i = 0; i < n; ++i)
            if (buffer[i] != 0)
                buffer[k++] = buffer[i];
        n = k;
    }
    return static_cast<int>(n);
}

void TCustomComm::startThread()
{
    // Each opening gets a flag of its own, shared with the calls it queues. A call left over from
    // an earlier opening still sees its flag set and does nothing, even if the port is open again.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread(&TCustomComm::threadLoop, this, m_stop);
}

namespace {
// Shared by all ports: a notification may wake another port's worker, which checks its own flags
// and goes back to waiting.
std::mutex handoffMutex;
std::condition_variable handoffCv;
} // namespace

void TCustomComm::stopThread()
{
    {
        // Setting the flag under the lock keeps it from falling between the worker's check and its
        // sleep, where the notification would be lost and the join below would hang.
        std::lock_guard<std::mutex> lock(handoffMutex);
        m_stop->store(true);
    }
    handoffCv.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TCustomComm::threadLoop(std::shared_ptr<std::atomic<bool>> stop)
{
    // Copied once for the life of the thread; the setters for the mask and the source refuse
    // changes while the port is open.
    ICommEventSource *source = m_source.get();
    const int fd = m_fd;
    const TCommEventTypes mask = m_monitorEvents;
    while (!stop->load()) {
        const TCommEventTypes events = source->Wait(fd, mask, *stop);
        if (!events || stop->load())
            break;
        // On the heap and shared, because a closing port lets the worker leave before the queued
        // call runs.
        auto done = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            this,
            [this, events, stop, done] {
                // The port may have been closed between queuing and running.
                if (!stop->load())
                    dispatch(events);
                {
                    std::lock_guard<std::mutex> lock(handoffMutex);
                    *done = true;
                }
                handoffCv.notify_all();
            },
            Qt::QueuedConnection);
        // Wait until the owner's thread has run the handlers, or the port is closing.
        std::unique_lock<std::mutex> lock(handoffMutex);
        // Waiting on stop as well lets a handler call Close: the worker leaves although that
        // handler has not returned, and the join succeeds.
        handoffCv.wait(lock, [&] { return *done || stop->load(); });
    }
}

// Runs on the port's own thread. The order of the tests below is the order of the handlers when
// several events arrive in one mask.
void TCustomComm::dispatch(TCommEventTypes mask)
{
    if (!Enabled())
        return;
    const std::uint32_t errors = m_source->TakeErrors(m_fd);
    // Counted once before the handlers run; OnRxChar is skipped if the bytes seen by the worker
    // have been read since.
    int waiting = 0;
    if (::ioctl(m_fd, FIONREAD, &waiting) != 0)
        waiting = 0;
    auto has = [mask](TCommEventType e) { return (mask & commEvent(e)) != 0; };
    if (has(TCommEventType::evBreak) && OnBreak)
        OnBreak(this);
    if (has(TCommEventType::evCts) && OnCts)
        OnCts(this);
    if (has(TCommEventType::evDsr) && OnDsr)
        OnDsr(this);
    if (has(TCommEventType::evError) && OnError)
        OnError(this, errors);
    if (has(TCommEventType::evRing) && OnRing)
        OnRing(this);
    if (has(TCommEventType::evRlsd) && OnRlsd)
        OnRlsd(this);
    if (has(TCommEventType::evRxChar) && OnRxChar && waiting > 0)
        OnRxChar(this, waiting);
    if (has(TCommEventType::evRxFlag) && OnRxFlag)
        OnRxFlag(this);
    if (has(TCommEventType::evTxEmpty) && OnTxEmpty)
        OnTxEmpty(this);
}

// --- escape functions -----------------------------------------------------------------------

bool TComm::ModemState(int kind) const
{
    if (!Enabled())
        return false;
    int bits = 0;
    // Asked through the event source, so an injected source can answer for a device without modem
    // lines.
    if (!eventSource()->ModemLines(m_fd, bits))
        return false;
    switch (kind) {
    case 1: return (bits & TIOCM_CTS) != 0;
    case 2: return (bits & TIOCM_DSR) != 0;
    case 3: return (bits & TIOCM_RI) != 0;
    case 4: return (bits & TIOCM_CD) != 0;
    default: return false;
    }
}

namespace {
// Common path of the DTR, RTS and break switches. The descriptor is passed in because it is a
// protected member that a free function cannot reach.
void escape(const TComm &port, int fd, ICommEventSource *source, int line, bool on)
{
    if (!port.Enabled())
        raise("Port not open, unable to complete operation", -1);
    if (const int error = source->SetLine(fd, line, on))
        raise("EscapeCommFunction failure", error);
}
} // namespace

void TComm::SetDTRState(bool on)
{
    escape(*this, m_fd, eventSource(), TIOCM_DTR, on);
}

void TComm::SetRTSState(bool on)
{
    escape(*this, m_fd, eventSource(), TIOCM_RTS, on);
}

void TComm::SetXONState(bool on)
{
    if (!Enabled())
        raise("Port not open, unable to complete operation", -1);
    // TCOOFF suspends this side's output and TCOON resumes it. This goes straight to the driver,
    // not through the event source.
    if (::ioctl(m_fd, TCXONC, on ? TCOON : TCOOFF) != 0)
        raise("EscapeCommFunction failure", errno);
}

void TComm::SetBREAKState(bool on)
{
    escape(*this, m_fd, eventSource(), 0, on);
    ::ioctl(m_fd, TCFLSH, TCIOFLUSH); // both queues aborted and cleared after a break
}

} // namespace survey
