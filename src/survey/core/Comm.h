// The serial port of a survey instrument: opened with its settings, read and written under
// time-outs, its events (received bytes, line errors, modem lines) handed to the GUI thread.
// One worker thread per open port waits for the events; every handler runs on the thread that
// owns the port, in a fixed order.
#pragma once

#include "foundation/core/ETerravox.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace survey {

enum class TCommEventType { evBreak, evCts, evDsr, evError, evRing, evRlsd, evRxChar, evRxFlag, evTxEmpty };
using TCommEventTypes = std::uint32_t; // one bit per TCommEventType
constexpr TCommEventTypes commEvent(TCommEventType e) { return 1u << static_cast<unsigned>(e); }
constexpr TCommEventTypes AllCommEvents = 0x1FF;

enum TBaudrate { br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400, br56000, br57600,
                 br115200, br128000, br256000 };
enum TParity { paNone, paOdd, paEven, paMark, paSpace };
enum TStopbits { sb10, sb15, sb20 };
enum TDatabits { da4, da5, da6, da7, da8 };
enum TFlowControl { fcNone, fcCTS, fcDTR, fcSoftware, fcDefault };
enum class TCommOption { coParityCheck, coDsrSensitivity, coIgnoreXOff, coErrorChar, coNullStrip };
using TCommOptions = std::uint32_t;
constexpr TCommOptions commOption(TCommOption o) { return 1u << static_cast<unsigned>(o); }

// The baud rate a TBaudrate stands for.
int BaudrateValue(TBaudrate rate);
// The character-format bits of the driver's control flags (size, parity, stop bits); 4 data
// bits and 1.5 stop bits have none.
std::uint32_t CommLineFormatFlags(TDatabits databits, TParity parity, TStopbits stopbits);

// Bits of the error mask handed to OnError (the line errors counted by the driver).
enum : std::uint32_t {
    CE_RXOVER = 0x0001,
    CE_OVERRUN = 0x0002,
    CE_RXPARITY = 0x0004,
    CE_FRAME = 0x0008,
    CE_BREAK = 0x0010,
    CE_TXFULL = 0x0100,
    CE_PTO = 0x0200,
    CE_IOE = 0x0400,
    CE_DNS = 0x0800,
    CE_OOP = 0x1000,
    CE_MODE = 0x8000,
};

// A failure of the port: the text followed by " (Error: code) ", the code a system error
// number or -1.
class ECommError : public foundation::ETerravox
{
public:
    ECommError(const QString &text, int code);
    int ErrorCode() const { return m_code; }

private:
    int m_code;
};

class TCustomComm;

// The five special characters of the port.
class TCommEventChars
{
public:
    explicit TCommEventChars(TCustomComm *owner) : m_owner(owner) {}
    char XonChar() const { return m_xon; }
    char XoffChar() const { return m_xoff; }
    char ErrorChar() const { return m_error; }
    char EofChar() const { return m_eof; }
    char EvtChar() const { return m_evt; }
    void SetXonChar(char c);
    void SetXoffChar(char c);
    void SetErrorChar(char c);
    void SetEofChar(char c);
    void SetEvtChar(char c);
    void Assign(const TCommEventChars &other);

private:
    void changed();
    TCustomComm *m_owner;
    char m_xon = 17, m_xoff = 19, m_error = 0, m_eof = 0, m_evt = 0;
};

// The settings last written to the driver, for what the driver does not report back.
struct TCommControlBlock {
    std::uint16_t xonLimit = 0;
    std::uint16_t xoffLimit = 0;
    bool written = false;
};

// Where the worker thread learns of port events. The default watches the descriptor (bytes
// waiting), the driver's line-error counters and the modem lines; tests inject their own.
class ICommEventSource
{
public:
    virtual ~ICommEventSource() = default;
    // Blocks until an event of `mask` happens or `stop` is set; returns the events (0 when
    // stopped). `fd` is the open port.
    virtual TCommEventTypes Wait(int fd, TCommEventTypes mask, const std::atomic<bool> &stop) = 0;
    // The line errors (CE_* bits) since the last call and clears them.
    virtual std::uint32_t TakeErrors(int fd) = 0;
    // The modem-line state (TIOCM_* bits); false when it cannot be read.
    virtual bool ModemLines(int fd, int &bits) = 0;
    // Sets or clears a modem line (TIOCM_DTR, TIOCM_RTS) or the break state (line 0);
    // 0 or the system error.
    virtual int SetLine(int fd, int line, bool on) = 0;
    // The owner has read from the port: what is waiting now counts as news.
    virtual void Consumed() {}
};
std::unique_ptr<ICommEventSource> MakeDeviceEventSource();

class TCustomComm : public QObject
{
public:
    explicit TCustomComm(QObject *owner = nullptr);
    ~TCustomComm() override;

    void Open();
    void Close();
    bool Enabled() const { return m_fd >= 0; }

    // The bytes written, or -1 when the time-out expired first.
    int Write(const char *buffer, int count);
    // The bytes read; 0 at once when nothing is waiting; -1 when the time-out expired.
    int Read(char *buffer, int count);

    QString DeviceName() const { return m_deviceName; }
    void SetDeviceName(const QString &name);
    int ReadTimeout() const { return m_readTimeout; }
    void SetReadTimeout(int ms) { m_readTimeout = ms; }
    int WriteTimeout() const { return m_writeTimeout; }
    void SetWriteTimeout(int ms) { m_writeTimeout = ms; }
    int ReadBufSize() const { return m_readBufSize; }
    void SetReadBufSize(int size);
    int WriteBufSize() const { return m_writeBufSize; }
    void SetWriteBufSize(int size);
    TCommEventTypes MonitorEvents() const { return m_monitorEvents; }
    void SetMonitorEvents(TCommEventTypes events);
    TBaudrate BaudRate() const { return m_baudRate; }
    void SetBaudRate(TBaudrate rate);
    TParity Parity() const { return m_parity; }
    void SetParity(TParity parity);
    TStopbits Stopbits() const { return m_stopbits; }
    void SetStopbits(TStopbits bits);
    TDatabits Databits() const { return m_databits; }
    void SetDatabits(TDatabits bits);
    TCommEventChars &EventChars() { return m_eventChars; }
    TCommOptions Options() const { return m_options; }
    void SetOptions(TCommOptions options);
    TFlowControl FlowControl() const { return m_flowControl; }
    void SetFlowControl(TFlowControl flow);
    const TCommControlBlock &ControlBlock() const { return m_dcb; }

    // Replaces the event source used at the next opening (tests; modem lines on a pty).
    void SetEventSource(std::unique_ptr<ICommEventSource> source);

    std::function<void(TCustomComm *)> OnBreak, OnCts, OnDsr, OnRing, OnRlsd, OnRxFlag, OnTxEmpty;
    std::function<void(TCustomComm *, std::uint32_t errors)> OnError;
    std::function<void(TCustomComm *, int count)> OnRxChar;

    // Called by the control characters when one changes.
    void UpdateDataControlBlock();

protected:
    int m_fd = -1;
    ICommEventSource *eventSource() const { return m_source.get(); }

private:
    virtual void CreateHandle();
    void startThread();
    void stopThread();
    void threadLoop(std::shared_ptr<std::atomic<bool>> stop);
    void dispatch(TCommEventTypes mask);
    void refuseWhileOpen();

    QString m_deviceName = QStringLiteral("Com2");
    int m_readTimeout = 1000;
    int m_writeTimeout = 1000;
    int m_readBufSize = 4096;
    int m_writeBufSize = 2048;
    TCommEventTypes m_monitorEvents = AllCommEvents;
    TBaudrate m_baudRate = br9600;
    TParity m_parity = paNone;
    TStopbits m_stopbits = sb10;
    TDatabits m_databits = da8;
    TCommEventChars m_eventChars{this};
    TCommOptions m_options = 0;
    TFlowControl m_flowControl = fcDefault;
    TCommControlBlock m_dcb;

    std::unique_ptr<ICommEventSource> m_source;
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::mutex m_io; // serialises reads and writes
};

class TComm : public TCustomComm
{
public:
    using TCustomComm::TCustomComm;
    // kind 1 CTS, 2 DSR, 3 RING, 4 RLSD; false when closed or unreadable.
    bool ModemState(int kind) const;
    void SetDTRState(bool on);
    void SetRTSState(bool on);
    void SetXONState(bool on);
    void SetBREAKState(bool on);
};

// The device a port name stands for: "ComN" is /dev/ttyS(N-1); a path is used as given.
QString CommDevicePath(const QString &deviceName);

} // namespace survey
