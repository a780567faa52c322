// The DXF reader's input: a large file read a piece at a time on the reading's thread, or its
// group-code / value pairs made ahead on threads beside the reading, a stretch at a time.
#include "drawing/core/dxfdis_p.h"

#include "platform/core/processors.h"

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace drawing::dxfread {

namespace {

// The buffer a large file is read through, kept for the next read; a read on another thread
// meanwhile makes its own.
std::mutex g_spareBufferMutex;
std::unique_ptr<char[]> g_spareBuffer;
std::size_t g_spareBufferBytes = 0;

// pread, failing as a disk would where a test asks it to.
ssize_t readAt(int fd, char *to, std::size_t bytes, std::size_t offset)
{
    if (offset + bytes > g_failReadFrom.load(std::memory_order_relaxed)) {
        errno = EIO;
        return -1;
    }
    return pread(fd, to, bytes, static_cast<off_t>(offset));
}

} // namespace

EDrawingFile readFailure(const QString &fileName, int error)
{
    return EDrawingFile(TranslateText(QStringLiteral("Impossibile leggere il file ")) + fileName + u' ' +
                        QString::fromLocal8Bit(std::strerror(error)));
}

TPieceSource::TPieceSource(int fd, std::size_t size, const QString &fileName) : fd(fd), size(size), fileName(fileName)
{
    {
        const std::lock_guard lock(g_spareBufferMutex);
        data = std::move(g_spareBuffer);
        bytes = g_spareBufferBytes;
        g_spareBufferBytes = 0;
    }
    if (!data) {
        data = std::make_unique_for_overwrite<char[]>(kReadBufferBytes);
        bytes = kReadBufferBytes;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); // advice only
#endif
}

TPieceSource::~TPieceSource()
{
    const std::lock_guard lock(g_spareBufferMutex);
    if (!g_spareBuffer && bytes == kReadBufferBytes) {
        g_spareBuffer = std::move(data);
        g_spareBufferBytes = bytes;
    }
}

bool TPieceSource::more(const char *from, std::size_t keep)
{
    if (finished)
        return false;
    if (keep > 0 && from != data.get())
        std::memmove(data.get(), from, keep);
    if (keep == bytes) {
        // A line longer than the buffer: a larger one, not kept after the read.
        auto larger = std::make_unique_for_overwrite<char[]>(2 * bytes);
        std::memcpy(larger.get(), data.get(), keep);
        data = std::move(larger);
        bytes *= 2;
    }
    held = keep;
    std::size_t want = std::min(bytes - keep, size - static_cast<std::size_t>(offset));
    if (const std::size_t piece = g_readPieceBytes.load(); piece > 0)
        want = std::min(want, piece);
    for (;;) {
        const ssize_t got = readAt(fd, data.get() + keep, want, static_cast<std::size_t>(offset));
        if (got > 0) {
            offset += got;
            held = keep + static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0 || want == 0) {
            finished = true;
            return false;
        }
        if (errno != EINTR)
            throw readFailure(fileName, errno);
    }
}

namespace {

// The stretch [text, text + n) cut after an even number of lines (whole pairs): the length up
// to the cut, 0 when fewer than two lines are whole.
std::size_t evenCut(const char *text, std::size_t n, char sep)
{
    std::size_t count = 0, i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(sep);
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
        count += static_cast<std::size_t>(std::popcount(hits));
    }
#endif
    for (; i < n; ++i)
        count += text[i] == sep;
    // Back from the end to the separator that ends the last even line.
    std::size_t skip = count % 2;
    for (std::size_t j = n; j > 0; --j) {
        if (text[j - 1] != sep)
            continue;
        if (skip == 0)
            return count - count % 2 >= 2 ? j : 0;
        --skip;
    }
    return 0;
}

// The pairs of a stretch that starts with a group-code line, made as the reading of a text
// in memory makes them.
void makePairs(TFedStretch &s, bool crOnly)
{
    s.pairs.clear();
    const char sep = crOnly ? '\r' : '\n';
    const char *cur = s.text.get(), *end = s.end;
    while (cur < end) {
        TFedPair p;
        p.codeLine = cur;
        if (crOnly || !plainCode(cur, end, p.code))
            p.code = DxfGroupCodeOf(cutLine(cur, lineEnd(cur, end, sep), end, crOnly));
        p.hasValue = cur < end;
        std::string_view v;
        if (p.hasValue)
            v = cutLine(cur, lineEnd(cur, end, sep), end, crOnly);
        p.value = v.data();
        p.length = static_cast<uint16_t>(v.size());
        p.hasNumber = p.hasValue && p.code >= 10 && p.code < 60;
        p.number = p.hasNumber ? readReal(v) : 0.0;
        s.pairs.push_back(p);
    }
}

// The stretches of the last read, kept for the next (their memory then comes warm); a read on
// another thread meanwhile makes its own.
std::mutex g_spareStretchesMutex;
std::vector<TFedStretch> g_spareStretches;

} // namespace

std::unique_ptr<TPairFeed> TPairFeed::start(int fd, std::size_t size)
{
    // A single thread making the pairs is slower than the reading making its own (the
    // pairs cross between processors): two at least, or none.
    int threads = g_readThreads.load();
    if (threads == 0) {
        const int processors = platform::UsableProcessors();
        if (processors < 4)
            return nullptr;
        threads = std::min(processors - 2, 4);
    }
    if (threads < 0)
        return nullptr;
    std::unique_ptr<TPairFeed> feed(new TPairFeed(fd, size, static_cast<std::size_t>(threads)));
    try {
        for (int i = 0; i < threads; ++i)
            feed->m_threads.emplace_back([f = feed.get()] { f->work(); });
    } catch (const std::system_error &) {
        if (feed->m_threads.empty())
            return nullptr;
    }
    return feed;
}

TPairFeed::~TPairFeed()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread &t : m_threads)
        t.join();
    for (TFedStretch &s : m_stretches) {
        if (s.capacity > 2 * kStretchBytes) { // grown for very long lines: not kept
            s.text.reset();
            s.capacity = 0;
            s.pairs = {};
        }
    }
    const std::lock_guard lock(g_spareStretchesMutex);
    if (g_spareStretches.empty())
        g_spareStretches = std::move(m_stretches);
}

const TFedStretch &TPairFeed::next()
{
    std::unique_lock lock(m_mutex);
    const uint64_t seq = m_taken++;
    m_freeBelow = seq > 0 ? seq - 1 : 0;
    m_changed.notify_all();
    const TFedStretch &s = m_stretches[seq % m_stretches.size()];
    m_changed.wait(lock, [&] { return s.ready && s.seq == seq; });
    return s;
}

TPairFeed::TPairFeed(int fd, std::size_t size, std::size_t threads) : m_fd(fd), m_size(size)
{
    {
        const std::lock_guard lock(g_spareStretchesMutex);
        if (g_spareStretches.size() == threads + 4)
            m_stretches = std::move(g_spareStretches);
        g_spareStretches.clear();
    }
    m_stretches.resize(threads + 4);
    for (TFedStretch &s : m_stretches)
        s.ready = false; // what a kept one held is of another read
    const std::size_t piece = g_readPieceBytes.load();
    m_stretchBytes = piece > 0 ? std::max<std::size_t>(64, 2 * piece) : kStretchBytes;
#ifdef POSIX_FADV_SEQUENTIAL
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); // advice only
#endif
}

void TPairFeed::work()
{
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "dxf pairs");
#endif
    for (;;) {
        std::unique_lock reading(m_readMutex);
        if (m_ended)
            return;
        const uint64_t seq = m_filled;
        TFedStretch &s = m_stretches[seq % m_stretches.size()];
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || seq < m_freeBelow + m_stretches.size(); });
            if (m_stop) {
                m_ended = true;
                return;
            }
            s.ready = false;
        }
        ++m_filled;
        s.error = nullptr;
        s.readError = 0;
        s.last = false;
        try {
            fill(s, seq == 0);
        } catch (...) {
            s.error = std::current_exception();
            s.end = s.text.get();
            s.last = m_ended = true;
        }
        const bool crOnly = m_crOnly;
        reading.unlock();
        try {
            makePairs(s, crOnly);
        } catch (...) {
            s.pairs.clear();
            s.error = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            s.seq = seq;
            s.ready = true;
        }
        m_changed.notify_all();
    }
}

void TPairFeed::fill(TFedStretch &s, bool first)
{
    std::size_t n = m_carry.size();
    s.reserve(std::max({first ? kProbeBytes : 0, m_stretchBytes, 2 * n}), 0);
    if (n > 0)
        std::memcpy(s.text.get(), m_carry.data(), n);
    m_carry.clear();
    const std::size_t piece = g_readPieceBytes.load();
    for (;;) {
        bool atEnd = false;
        while (n < s.capacity && !atEnd) {
            std::size_t want = std::min(s.capacity - n, m_size - m_offset);
            if (piece > 0)
                want = std::min(want, piece);
            if (want == 0) {
                atEnd = true;
                break;
            }
            const ssize_t got = readAt(m_fd, s.text.get() + n, want, m_offset);
            if (got > 0) {
                n += static_cast<std::size_t>(got);
                m_offset += static_cast<std::size_t>(got);
            } else if (got == 0) {
                atEnd = true;
            } else if (errno != EINTR) {
                // The whole pairs read before are handed over, then the error (told on the
                // reading's thread, where messages are translated).
                s.readError = errno;
                atEnd = true;
            }
        }
        if (first)
            m_crOnly = crOnlyText(s.text.get(), n);
        const char sep = m_crOnly ? '\r' : '\n';
        if (atEnd) {
            s.end = s.text.get() + (s.readError ? evenCut(s.text.get(), n, sep) : n);
            s.last = m_ended = true;
            return;
        }
        if (const std::size_t cut = evenCut(s.text.get(), n, sep); cut > 0) {
            m_carry.assign(s.text.get() + cut, n - cut);
            s.end = s.text.get() + cut;
            return;
        }
        // Two lines longer than the stretch: a larger one.
        s.reserve(2 * s.capacity, n);
    }
}

} // namespace drawing::dxfread
