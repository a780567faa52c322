// How far a long reading or writing of a drawing file has gone, told at a bounded rate: the
// loops call Step at every record (or block), the sink hears at most every 100 ms.
#pragma once

#include <QElapsedTimer>
#include <algorithm>
#include <cstdint>
#include <functional>

namespace drawing {

// Receives what is done of the total (records, or bytes of the file).
using TFileProgressSink = std::function<void(int64_t done, int64_t total)>;

class TFileProgress
{
public:
    // Without a sink every step costs one test. The clock is read once every `stride` steps.
    explicit TFileProgress(TFileProgressSink sink = {}, int64_t total = 0, int stride = 64)
        : m_sink(std::move(sink)), m_total(total), m_stride(std::max(stride, 1))
    {
        if (m_sink)
            m_clock.start();
    }

    void Step(int64_t done)
    {
        if (!m_sink || --m_countdown > 0)
            return;
        m_countdown = m_stride;
        const qint64 now = m_clock.elapsed();
        if (now - m_last < IntervalMs())
            return;
        m_last = now;
        m_sink(std::clamp<int64_t>(done, 0, std::max<int64_t>(m_total, 0)), m_total);
    }
    int64_t Total() const { return m_total; }

    // 100 ms; tests set 0 to hear every stride's step.
    static qint64 &IntervalMs()
    {
        static qint64 interval = 100;
        return interval;
    }

private:
    TFileProgressSink m_sink;
    int64_t m_total;
    int m_stride;
    int m_countdown = 1;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
};

} // namespace drawing
