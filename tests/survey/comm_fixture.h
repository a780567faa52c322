// A pseudo-terminal pair for the serial port's tests and scripted port events for what a
// pseudo-terminal cannot show (modem lines, breaks, line errors).
#pragma once

#include "survey/core/Comm.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {

// A pseudo-terminal pair: the port opens the slave, the test plays the instrument on the master.
struct Pty {
    int master = -1;
    int slave = -1;
    QString path;
    Pty()
    {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            path = QString::fromLocal8Bit(name);
            ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Pty()
    {
        ::close(master);
        ::close(slave);
    }
    QByteArray readMaster(int expected, int ms = 3000)
    {
        QByteArray out;
        QDeadlineTimer deadline(ms);
        while (out.size() < expected && !deadline.hasExpired()) {
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                out.append(buf, n);
            else
                QThread::msleep(5);
        }
        return out;
    }
    // The pseudo-terminal hands what the master writes to the slave's queue a moment later;
    // a test that then scripts a receive event waits for the bytes to be there first.
    bool waitSlaveQueued(int expected, int ms = 3000)
    {
        QDeadlineTimer deadline(ms);
        int queued = 0;
        while ((::ioctl(slave, FIONREAD, &queued) != 0 || queued < expected) && !deadline.hasExpired())
            QThread::msleep(2);
        return queued >= expected;
    }
};

template <typename F>
inline bool processUntil(F done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

// Scripted events for what a pty cannot show (modem lines, line errors).
class FakeSource : public survey::ICommEventSource
{
public:
    std::mutex mutex;
    std::deque<survey::TCommEventTypes> script;
    std::uint32_t errors = 0;
    int lines = 0;
    std::vector<std::pair<int, bool>> set;
    survey::TCommEventTypes Wait(int, survey::TCommEventTypes mask, const std::atomic<bool> &stop) override
    {
        while (!stop.load()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (!script.empty()) {
                    const survey::TCommEventTypes e = script.front() & mask;
                    script.pop_front();
                    if (e)
                        return e;
                }
            }
            QThread::msleep(2);
        }
        return 0;
    }
    std::uint32_t TakeErrors(int) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(errors, 0);
    }
    bool ModemLines(int, int &bits) override
    {
        bits = lines;
        return true;
    }
    // What setting a line answers: 0, a system error, or (with a text) a failure of another kind.
    int lineError = 0;
    const char *lineThrows = nullptr;
    int SetLine(int, int line, bool on) override
    {
        if (lineThrows)
            throw std::runtime_error(lineThrows);
        set.emplace_back(line, on);
        return lineError;
    }
    void push(survey::TCommEventTypes events)
    {
        std::lock_guard<std::mutex> lock(mutex);
        script.push_back(events);
    }
};

} // namespace testsupport
