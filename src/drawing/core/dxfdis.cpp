// The DXF reader: text DXF files turned into entity records, blocks expanded at their inserts.
//
// The file is walked in one pass as group-code / value line pairs (a large file read a piece at
// a time, its pairs made ahead on threads beside the reading; a smaller one mapped); numbers
// are converted in place, and texts are decoded only where a record keeps them. Keywords act
// only as the value of a group 0 (or of the group 2 that names a section), so a layer or a text
// that happens to read LINE never starts an entity.
#include "drawing/core/dxfdis.h"

#include "drawing/core/CurveObj.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_librerie.h"
#include "platform/core/folders.h"
#include "platform/core/processors.h"
#include "platform/core/textfile.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace drawing {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::size_t kMaxLine = 255;
std::atomic<int64_t> g_recordLimit{20'000'000};
// From this size of text on, the reading is helped by a thread that clears the records' memory
// beside it.
constexpr std::size_t kClearAheadFrom = std::size_t(4) << 20;
// Files from this size on are read a piece at a time into one buffer the process keeps (on this
// kind of machine mapping a file costs several times what reading it does); smaller ones are
// mapped. Tests set both the size and how much one read takes.
constexpr std::size_t kReadBufferBytes = std::size_t(512) << 10;
std::atomic<std::size_t> g_readInPiecesFrom{kClearAheadFrom};
std::atomic<std::size_t> g_readPieceBytes{0}; // 0: as much as the buffer holds
std::atomic<int> g_readThreads{0};             // 0: as the processors allow, -1: none

// The buffer a large file is read through, kept for the next read; a read on another thread
// meanwhile makes its own.
std::mutex g_spareBufferMutex;
std::unique_ptr<char[]> g_spareBuffer;
std::size_t g_spareBufferBytes = 0;

std::atomic<std::size_t> g_failReadFrom{SIZE_MAX}; // tests: reads reaching this offset fail

// pread, failing as a disk would where a test asks it to.
ssize_t readAt(int fd, char *to, std::size_t bytes, std::size_t offset)
{
    if (offset + bytes > g_failReadFrom.load(std::memory_order_relaxed)) {
        errno = EIO;
        return -1;
    }
    return pread(fd, to, bytes, static_cast<off_t>(offset));
}

EDrawingFile readFailure(const QString &fileName, int error)
{
    return EDrawingFile(TranslateText(QStringLiteral("Impossibile leggere il file ")) + fileName + u' ' +
                        QString::fromLocal8Bit(std::strerror(error)));
}

// A file read a piece at a time, up to the size it had when opened (as much as a mapping of it
// showed): `[data, data + held)` of `bytes` are the bytes read and not yet given up.
struct TPieceSource {
    TPieceSource(int fd, std::size_t size, const QString &fileName) : fd(fd), size(size), fileName(fileName)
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
    ~TPieceSource()
    {
        const std::lock_guard lock(g_spareBufferMutex);
        if (!g_spareBuffer && bytes == kReadBufferBytes) {
            g_spareBuffer = std::move(data);
            g_spareBufferBytes = bytes;
        }
    }
    TPieceSource(const TPieceSource &) = delete;
    TPieceSource &operator=(const TPieceSource &) = delete;

    // Moves the `keep` bytes from `from` (inside the buffer) to its start and reads more after
    // them; false at the file's end, the kept bytes moved all the same.
    bool more(const char *from, std::size_t keep)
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

    int fd;
    std::size_t size;
    const QString &fileName;
    std::unique_ptr<char[]> data;
    std::size_t bytes = 0;
    std::size_t held = 0;
    off_t offset = 0;
    bool finished = false;
};

// Where the line from `p` ends (its separator), nullptr when it runs to `end`. Nearly every
// line of a DXF file is shorter than 16 characters: one compare of 16 bytes finds its end.
const char *lineEnd(const char *p, const char *end, char sep)
{
#if defined(__SSE2__)
    if (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(sep))));
        if (hits)
            return p + std::countr_zero(hits);
        p += 16;
    }
#endif
    return static_cast<const char *>(std::memchr(p, sep, static_cast<std::size_t>(end - p)));
}

// The line from `cur` up to `nl`, its separator (nullptr: the line runs to `end`), without the
// CR of a CR LF and at most kMaxLine characters long; `cur` moves past the separator.
std::string_view cutLine(const char *&cur, const char *nl, const char *end, bool crOnly)
{
    const char *stop = nl ? nl : end;
    std::size_t n = static_cast<std::size_t>(stop - cur);
    if (!crOnly && n > 0 && cur[n - 1] == '\r')
        --n;
    const std::string_view line(cur, std::min(n, kMaxLine));
    cur = nl ? nl + 1 : end;
    return line;
}

// The group-code line as nearly every file writes it (blanks, up to nine digits, then the
// line's end), read in the same pass that finds its end; `cur` moves past it. False leaves
// anything else to the general reading, which reads it the same way (and reads every code line
// of a lone-CR file).
bool plainCode(const char *&cur, const char *end, int32_t &code)
{
    const char *p = cur;
    while (p < end && *p == ' ')
        ++p;
    const char *digits = p;
    int32_t c = 0;
    while (p < end && p - digits < 9 && static_cast<unsigned char>(*p - '0') < 10)
        c = c * 10 + (*p++ - '0');
    if (p == digits || p >= end || static_cast<std::size_t>(p - cur) > kMaxLine)
        return false;
    if (*p == '\n') {
        cur = p + 1;
    } else if (*p == '\r' && p + 1 < end && p[1] == '\n') {
        cur = p + 2;
    } else {
        return false;
    }
    code = c;
    return true;
}

// Files from old Macintosh programs end lines with a lone CR: told from the first 4 KiB.
constexpr std::size_t kProbeBytes = 4096;
bool crOnlyText(const char *text, std::size_t size)
{
    const std::size_t probe = std::min(size, kProbeBytes);
    return probe > 0 && !std::memchr(text, '\n', probe) && std::memchr(text, '\r', probe);
}

std::string_view trimBlanks(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

QString decode(std::string_view s)
{
    return platform::decode1252(QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size())));
}

// Plain decimals ("  -123.456000", at most 19 digits, no exponent) whose digits as a whole
// number stay within 2^53 and whose decimals are at most 22: the whole number and the power of
// ten are then exact doubles, and their quotient is the correctly rounded value, the same
// double std::from_chars gives. False leaves anything else to it.
bool plainDecimal(std::string_view v, double &out)
{
    static constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *p = v.data(), *e = p + v.size();
    while (p < e && (*p == ' ' || *p == '\t'))
        ++p;
    while (e > p && (e[-1] == ' ' || e[-1] == '\t'))
        --e;
    const bool negative = p < e && *p == '-';
    if (negative)
        ++p;
    uint64_t whole = 0;
    int digits = 0, decimals = 0;
    for (; p < e && static_cast<unsigned char>(*p - '0') < 10; ++p, ++digits)
        whole = whole * 10 + static_cast<uint64_t>(*p - '0');
    if (p < e && *p == '.') {
        for (++p; p < e && static_cast<unsigned char>(*p - '0') < 10; ++p, ++decimals)
            whole = whole * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (p != e || digits + decimals == 0 || digits + decimals > 19 || decimals > 22 || whole > (uint64_t{1} << 53))
        return false;
    const double x = static_cast<double>(whole) / kPow10[decimals];
    out = negative ? -x : x;
    return true;
}

// The fast path for the plain numbers nearly every file holds; anything else goes through the
// character cleaning.
bool fastReal(std::string_view v, double &out)
{
    if (plainDecimal(v, out))
        return true;
    v = trimBlanks(v);
    if (v.empty())
        return false;
    const char c = v.front();
    if (!((c >= '0' && c <= '9') || c == '-' || c == '.'))
        return false;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && std::isfinite(out);
}

double readReal(std::string_view v)
{
    double x = 0;
    if (fastReal(v, x))
        return x;
    if (DxfCleanNumber(v, x))
        return x;
    return 0;
}

// --- pairs made ahead ---------------------------------------------------------------------------
// A large file's pairs are made on threads beside the reading: one at a time reads the next
// stretch of the file, cut after a value line (so that each stretch starts with a group code),
// and makes its pairs; the reading takes the stretches in order. Only the pairs are made
// ahead: what they mean is read in order, as for a text in memory.

// A pair as made ahead: the value line as the reading sees it, and for the codes of reals
// (10-59) the value already read as one.
struct TFedPair {
    const char *codeLine; // where the group code's line starts
    const char *value;
    double number;
    int32_t code;
    uint16_t length;      // of the value
    bool hasValue;        // false: the file ended after the code line
    bool hasNumber;
};

// A stretch of whole pairs of the file, and its pairs.
struct TFedStretch {
    std::unique_ptr<char[]> text;
    std::size_t capacity = 0;
    const char *end = nullptr; // of the whole pairs in text
    std::vector<TFedPair> pairs;
    uint64_t seq = 0;          // its place in the file
    bool ready = false;        // its pairs are made
    bool last = false;         // nothing of the file follows it
    int readError = 0;         // the system's error of a failed read, told once its pairs are read
    std::exception_ptr error;  // anything else that went wrong, raised once its pairs are read

    // Room for `bytes`, the first `keep` bytes kept.
    void reserve(std::size_t bytes, std::size_t keep)
    {
        if (bytes <= capacity)
            return;
        auto larger = std::make_unique_for_overwrite<char[]>(bytes);
        if (keep > 0)
            std::memcpy(larger.get(), text.get(), keep);
        text = std::move(larger);
        capacity = bytes;
    }
};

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

class TPairFeed
{
public:
    // nullptr where no thread beside the reading is to be had (the file is then read on the
    // reading's own thread).
    static std::unique_ptr<TPairFeed> start(int fd, std::size_t size)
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
    ~TPairFeed()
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
    TPairFeed(const TPairFeed &) = delete;
    TPairFeed &operator=(const TPairFeed &) = delete;

    // The next stretch in the file's order, once its pairs are made; the stretch before it
    // stays as it is (views into it hold until the next pair is read). Not to be asked after
    // the last one.
    const TFedStretch &next()
    {
        std::unique_lock lock(m_mutex);
        const uint64_t seq = m_taken++;
        m_freeBelow = seq > 0 ? seq - 1 : 0;
        m_changed.notify_all();
        const TFedStretch &s = m_stretches[seq % m_stretches.size()];
        m_changed.wait(lock, [&] { return s.ready && s.seq == seq; });
        return s;
    }
    // Known once the first stretch is handed over.
    bool crOnly() const { return m_crOnly; }

private:
    TPairFeed(int fd, std::size_t size, std::size_t threads) : m_fd(fd), m_size(size)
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

    void work()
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

    // Reads the next stretch into `s` (one thread at a time, in the file's order).
    void fill(TFedStretch &s, bool first)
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

    static constexpr std::size_t kStretchBytes = std::size_t(128) << 10;
    int m_fd;
    std::size_t m_size; // as the file was when opened: nothing after it is read
    std::size_t m_stretchBytes;
    std::vector<TFedStretch> m_stretches; // taking turns, by place in the file

    // The reading of the file, one thread at a time.
    std::mutex m_readMutex;
    uint64_t m_filled = 0;   // stretches read
    std::size_t m_offset = 0;
    std::string m_carry;     // the lines after the last cut
    bool m_ended = false;    // the file's end or a read error was met
    bool m_crOnly = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_taken = 0;     // stretches handed to the reading
    uint64_t m_freeBelow = 0; // stretches before this one may be read over
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

double direction(const TRpoint &from, const TRpoint &to)
{
    return VectorAngle2D(to.x - from.x, to.y - from.y);
}

void setCircleRecord(TEntityRecord &r, const TRpoint &c, double radius, double start, double sweep, bool arc)
{
    r.setType(etShape);
    r.setFill(0);
    r.setFlags(arc ? kShapeArc : kShapeCircle);
    r.setP4(c);
    r.setRadius(radius);
    if (!arc) {
        r.setStartAngle(0);
        r.setSweep(2 * kPi);
        r.setP1({c.x + radius, c.y, c.z});
        r.setP2({c.x, c.y + radius, c.z});
        r.setP3({c.x - radius, c.y, c.z});
        return;
    }
    r.setStartAngle(start);
    r.setSweep(sweep);
    auto at = [&](double a) { return TRpoint{c.x + radius * std::cos(a), c.y + radius * std::sin(a), c.z}; };
    r.setP1(at(start));
    r.setP2(at(start + sweep / 2));
    r.setP3(at(start + sweep));
}

int32_t flagsWord(double v)
{
    const double n = std::nearbyint(v);
    return (n >= 0 && n <= 32000) ? static_cast<int32_t>(n) : 0;
}

struct TVertex {
    TRpoint p;
    double bulge = 0;
};

// How an entity's group-code / value pairs ended.
enum class TFieldsEnd {
    Keyword,   // at the next group 0, whose value the main loop reads next
    EndOfData, // the file ended inside the entity: it is not whole
    BadCode,   // a group-code line that is no number: the reading ends
};

// Counts of records are kept saturated far below the int64 range: nested blocks double them
// at every level.
constexpr int64_t kCountCap = int64_t{1} << 60;
int64_t addCount(int64_t a, int64_t b) { return std::min(kCountCap, a + std::min(kCountCap, b)); }

bool isRound(const TEntityRecord &r)
{
    return r.absType() == etShape && (r.flags() & (kShapeArc | kShapeCircle)) && !(r.flags() & (kShapeSolid | kShapeFace));
}

// A circle or arc stays one under equal x and y factors (a mirror included); unequal ones make
// it an ellipse.
bool stretches(double sx, double sy)
{
    const double ax = std::fabs(sx), ay = std::fabs(sy);
    return std::fabs(ax - ay) > 1e-12 * std::max(ax, ay);
}

// The points of a circle or arc record at the drawing library's arc step, from its start
// counter-clockwise.
std::vector<TRpoint> roundSamples(const TEntityRecord &r)
{
    static const TListaVerticiPolilinea sampler;
    std::vector<TRpoint> buffer(128);
    int count = 0;
    sampler.ArcSamplePoints(r, buffer, true, count);
    return {buffer.begin() + 1, buffer.begin() + 1 + count};
}

// One block placement: the insert's base, insertion point, rotation and factors.
struct TPlacement {
    TRpoint base{};
    TRpoint insertion{};
    TMatrix3 rotation{};
    double sx = 1, sy = 1, sz = 1;
    bool stretching = false;
};

struct TBlockPlan;

// An insert inside a block definition, kept as a reference and expanded only where the
// enclosing block is inserted among the entities, so a file's nesting is counted before any
// record of it is made.
struct TBlockRef {
    const TBlockPlan *block = nullptr;
    int32_t records = 0;     // the block's records it covers (those it held at the insert)
    std::size_t refs = 0;    // and its references
    int32_t position = 0;    // the enclosing block's record it comes before
    TPlacement at;
};

// What a block expands to: its own records (in its list) and its references, with the number
// of records an insert of it makes when its circles stay circles (plain) and when an enclosing
// insert stretches them into segments (stretched).
struct TBlockPlan {
    TcadList *list = nullptr;
    std::vector<TBlockRef> refs;
    int64_t plain = 0;
    int64_t stretched = 0;
    int64_t refRecords = 0; // records the references add in the block's own frame
};

class TDxfReader
{
public:
    TDxfReader(const char *data, std::size_t size, const TDxfReadArgs &args, const QString &fileName)
        : m_cur(data), m_end(data + size), m_size(size), m_args(args), m_fileName(fileName)
    {
        probeLineEnds();
    }
    // A file of `size` bytes read a piece at a time from `source`.
    TDxfReader(TPieceSource &source, std::size_t size, const TDxfReadArgs &args, const QString &fileName)
        : m_cur(nullptr), m_end(nullptr), m_size(size), m_source(&source), m_args(args), m_fileName(fileName)
    {
        source.held = 0;
        while (source.held < std::min<std::size_t>(size, kProbeBytes) && source.more(source.data.get(), source.held)) {
        }
        m_cur = source.data.get();
        m_end = m_cur + source.held;
        probeLineEnds();
    }

    // A file whose pairs `feed` makes ahead.
    TDxfReader(TPairFeed &feed, std::size_t size, const TDxfReadArgs &args, const QString &fileName)
        : m_cur(nullptr), m_end(nullptr), m_size(size), m_feed(&feed), m_args(args), m_fileName(fileName)
    {
    }

    int32_t run();

private:
    void loop();
    void probeLineEnds() { m_crOnly = crOnlyText(m_cur, static_cast<std::size_t>(m_end - m_cur)); }
    // --- lines and pairs ---------------------------------------------------------------------
    // More of a file read in pieces after m_end, the bytes from m_cur kept (views before m_cur
    // no longer hold); false at the file's end or for a text in memory.
    bool more()
    {
        if (!m_source || m_source->finished)
            return false;
        // The kept bytes move to the buffer's start even when the file has no more.
        const bool got = m_source->more(m_cur, static_cast<std::size_t>(m_end - m_cur));
        m_cur = m_source->data.get();
        m_end = m_cur + m_source->held;
        return got;
    }
    bool nextLine(std::string_view &line)
    {
        if (m_cur >= m_end && !more())
            return false;
        const char *nl = lineEnd(m_cur, m_end, m_crOnly ? '\r' : '\n');
        while (!nl && more())
            nl = lineEnd(m_cur, m_end, m_crOnly ? '\r' : '\n');
        line = cutLine(m_cur, nl, m_end, m_crOnly);
        ++m_lines;
        return true;
    }
    bool fastCode(int32_t &code)
    {
        if (m_crOnly || !plainCode(m_cur, m_end, code))
            return false;
        ++m_lines;
        return true;
    }
    // A group code and its value; false at the end of the file. A code that is no number
    // comes back as -1, its value line consumed.
    bool readPair(int32_t &code, std::string_view &value)
    {
        if (m_feed)
            return fedPair(code, value);
        // A pair nearly always lies whole in what is read; the lines read further when not.
        if (m_source && static_cast<std::size_t>(m_end - m_cur) < kPairRoom)
            more();
        std::string_view line;
        if (fastCode(code)) {
            m_codeLine = m_lines;
        } else {
            if (!nextLine(line))
                return false;
            m_codeLine = m_lines;
            code = DxfGroupCodeOf(line);
        }
        if (!nextLine(value))
            value = {};
        return true;
    }
    // The pairs made ahead: true when one is there to be read.
    bool fedPairReady()
    {
        while (m_fedAt == m_fedEnd) {
            if (m_fedDone)
                return false;
            if (m_stretch) {
                if (m_stretch->error || m_stretch->readError) {
                    m_fedDone = true;
                    if (m_stretch->error)
                        std::rethrow_exception(m_stretch->error);
                    throw readFailure(m_fileName, m_stretch->readError);
                }
                if (m_stretch->last) {
                    m_fedDone = true;
                    return false;
                }
            }
            m_stretch = &m_feed->next();
            m_fedAt = m_stretch->pairs.data();
            m_fedEnd = m_fedAt + m_stretch->pairs.size();
        }
        return true;
    }
    bool fedPair(int32_t &code, std::string_view &value)
    {
        if (!fedPairReady())
            return false;
        const TFedPair &p = *m_fedAt++;
        code = p.code;
        m_codeLine = ++m_lines;
        value = std::string_view(p.value, p.length);
        if (p.hasValue)
            ++m_lines;
        m_numberOf = p.hasNumber ? p.value : nullptr;
        m_numberLength = p.length;
        m_number = p.number;
        return true;
    }
    // A value as a real: the one made ahead when `v` is the value of the pair just read.
    double real(std::string_view v) const
    {
        if (m_numberOf && v.data() == m_numberOf && v.size() == m_numberLength)
            return m_number;
        return readReal(v);
    }
    // An entity's pairs up to the next group 0, each handed to `use`. A code that is no number
    // ends them, unless the entity skips such codes like unused ones.
    template <class F>
    TFieldsEnd readFields(F &&use, bool skipBadCodes = false)
    {
        int32_t code;
        std::string_view v;
        while (readPair(code, v)) {
            if (code == 0) {
                pushBack(v);
                return TFieldsEnd::Keyword;
            }
            if (code < 0) {
                if (skipBadCodes)
                    continue;
                return TFieldsEnd::BadCode;
            }
            use(code, v);
        }
        return TFieldsEnd::EndOfData;
    }
    // Entity readers stop at the next group 0; the main loop then acts on its value.
    void pushBack(std::string_view keyword)
    {
        m_pending = true;
        m_pendingValue = keyword;
    }

    // A length the scale carries beyond the reals counts as 0, like any unreadable number.
    double length(std::string_view v) const
    {
        const double x = real(v) * m_args.scale;
        return std::isfinite(x) ? x : 0.0;
    }
    int32_t layerOf(std::string_view v);

    // --- records -------------------------------------------------------------------------------
    void setTarget(TcadList *list, TBlockPlan *plan)
    {
        m_target = list;
        m_plan = plan;
    }
    void append(const TEntityRecord &r)
    {
        if (++m_records > g_recordLimit.load() && !m_closing)
            tooMany();
        m_target->AddRecord(r);
        if (m_plan && r.absType() < 126) {
            m_plan->plain = addCount(m_plan->plain, 1);
            m_plan->stretched = addCount(m_plan->stretched, isRound(r) ? static_cast<int64_t>(roundSamples(r).size()) - 1 : 1);
        }
    }
    [[noreturn]] void tooMany() const
    {
        throw EDrawingFile(TranslateText(QStringLiteral("Il file DXF contiene troppe entità da leggere")));
    }
    void appendGroupEnd(int32_t layer)
    {
        TEntityRecord end;
        end.setType(etGroupEnd);
        end.setLayer(layer);
        append(end);
    }
    void appendGroupHead(const QString &name, int32_t layer, int32_t flags)
    {
        TEntityRecord head;
        head.setType(etGroupHead);
        head.setLayer(layer);
        head.setTextAt(TEntityRecord::kOffGroupName, TEntityRecord::kGroupNameRoom, name);
        head.setInt32At(TEntityRecord::kOffGroupOwner, 0);
        head.setInt16At(TEntityRecord::kOffGroupAttributes, static_cast<int16_t>(flags));
        append(head);
    }
    void appendSegment(int32_t layer, const TRpoint &p, const TRpoint &q, double bulge)
    {
        TEntityRecord r;
        r.setLayer(layer);
        r.setType(etLine);
        SegmentFromBulge(r, p, q, bulge);
        append(r);
    }
    // A polyline whose SEQEND never came still ends its group.
    void closeOpenPolyline()
    {
        if (m_polylineFlags < 0)
            return;
        appendGroupEnd(m_polylineLayer);
        m_polylineFlags = -1;
    }
    void expandBlock(const TBlockPlan &plan, const TPlacement &at);
    void appendPlaced(TEntityRecord r, const std::vector<TPlacement> &chain, std::size_t upto);

    // --- readers (each answers how its pairs ended) ----------------------------------------------
    TFieldsEnd readLine();
    TFieldsEnd readPoint();
    TFieldsEnd readCircle(bool arc);
    TFieldsEnd readFace(bool solid);
    TFieldsEnd readText();
    TFieldsEnd readMText();
    TFieldsEnd readPolyline();
    TFieldsEnd readVertex();
    TFieldsEnd readSeqEnd();
    TFieldsEnd readLwPolyline(bool spline);
    TFieldsEnd readInsert();
    TFieldsEnd readBlock(bool &opened);
    TFieldsEnd readLayer();
    TFieldsEnd readLayerColours();
    int32_t freeLayerFor(const QString &name);
    TFieldsEnd readStyle();
    void readExtents();
    void emitPolyline(int32_t headLayer, int32_t headFlags, int32_t layer, int32_t flags,
                      const std::vector<TVertex> &v, bool bulges);
    void finish();

    const char *m_cur;
    const char *m_end;
    std::size_t m_size;                  // of the whole text
    TPieceSource *m_source = nullptr;     // a file read in pieces
    TPairFeed *m_feed = nullptr;          // a file whose pairs are made ahead
    const TFedStretch *m_stretch = nullptr;
    const TFedPair *m_fedAt = nullptr;
    const TFedPair *m_fedEnd = nullptr;
    bool m_fedDone = false;
    const char *m_numberOf = nullptr; // the value whose real was made ahead
    std::size_t m_numberLength = 0;
    double m_number = 0;
    static constexpr std::size_t kPairRoom = 2 * (kMaxLine + 2);
    bool m_crOnly = false;
    TDxfReadArgs m_args;
    QString m_fileName;
    bool m_pending = false;
    std::string_view m_pendingValue;
    bool m_closing = false; // ending a group after the limit was hit
    int64_t m_lines = 0;
    int64_t m_codeLine = 0;
    int64_t m_badCodeLine = 0; // where a group-code line that is no number ended the reading
    bool m_sawEof = false;

    TcadList *m_target = nullptr;
    TBlockPlan *m_plan = nullptr; // the block being defined, when the target is one
    int m_state = 0;
    bool m_inBlocks = false;
    bool m_inBlockDefinition = false;
    int32_t m_count = 0;
    int64_t m_records = 0;

    QStringList m_names;
    std::vector<int32_t> m_colours;
    QHash<QString, int32_t> m_nameIndex; // upper-cased name -> first position
    int32_t m_layerCount = 0;
    // Read into a drawing's layer table: the colours of the file's own layers (upper-cased name
    // -> DXF colour), the layers the drawing leaves free for the file's names, and how many
    // entities found none free and went to layer 0.
    QHash<QString, int32_t> m_fileColours;
    std::vector<char> m_layerTaken;
    int32_t m_nextFree = 998;
    int64_t m_movedToZero = 0;
    static constexpr int32_t kNoFreeLayer = -2;
    // Layer names as the file spells them, looked up by views into the text; the names kept
    // are copies, since a file read in pieces does not stay.
    struct TNameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // The names met lately, by their length and last character: drawings that take turns
    // among a few layers find them here without hashing. The last one met is asked first.
    struct TRecentLayer {
        std::string name;
        int32_t index = -1;
    };
    std::array<TRecentLayer, 16> m_recentLayers{};
    const TRecentLayer *m_lastLayer = nullptr;
    std::unordered_map<std::string, int32_t, TNameHash, std::equal_to<>> m_layerCache;

    TBLOCKList m_blocks;
    std::unordered_map<const TcadList *, std::unique_ptr<TBlockPlan>> m_plans;

    int32_t m_polylineFlags = -1;
    int32_t m_polylineLayer = 0;
    bool m_firstVertex = false;
    TRpoint m_firstVertexPoint{};
    TRpoint m_prevVertex{};
    double m_prevBulge = 0;
};

int32_t TDxfReader::layerOf(std::string_view v)
{
    if (m_lastLayer && v == m_lastLayer->name)
        return m_lastLayer->index == kNoFreeLayer ? (++m_movedToZero, 0) : m_lastLayer->index;
    TRecentLayer &recent = m_recentLayers[(v.size() * 7 + (v.empty() ? 0u : static_cast<unsigned char>(v.back()))) & 15];
    m_lastLayer = &recent;
    if (recent.index != -1 && recent.name == v)
        return recent.index == kNoFreeLayer ? (++m_movedToZero, 0) : recent.index;
    // Names as written map to their index once; the comparison without regard to case is
    // made only for a spelling not seen before.
    int32_t index = -1;
    const auto cached = m_layerCache.find(v);
    if (cached != m_layerCache.end()) {
        index = cached->second;
    } else {
        const QString name = decode(v);
        const auto it = m_nameIndex.constFind(name.toUpper());
        index = it == m_nameIndex.constEnd() ? -1 : it.value();
        // A name the drawing's table does not hold takes a free layer of its own.
        if (index < 0 && m_args.newLayers && !m_args.ownLayers && m_args.layers)
            index = freeLayerFor(name);
        if (index != kNoFreeLayer && (index < 0 || index >= m_layerCount))
            index = 0;
        if (m_layerCache.size() < 65536)
            m_layerCache.emplace(std::string(v), index);
    }
    recent.name.assign(v);
    recent.index = index;
    if (index == kNoFreeLayer) {
        ++m_movedToZero;
        return 0;
    }
    return index;
}

int32_t TDxfReader::freeLayerFor(const QString &name)
{
    TLayerTable &table = *m_args.layers;
    if (m_layerTaken.empty()) {
        // A layer is free while it keeps its number for a name and nothing of the drawing
        // stands on it; layer 0 and the comments' layer 999 never are.
        m_layerTaken.assign(1000, 0);
        const TcadList &list = *m_args.target;
        for (int32_t i = 0; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->layer() >= 0 && r->layer() < 1000)
                m_layerTaken[static_cast<std::size_t>(r->layer())] = 1;
    }
    for (; m_nextFree >= 1; --m_nextFree) {
        const int32_t i = m_nextFree;
        if (m_layerTaken[static_cast<std::size_t>(i)] || table[i].name() != QString::number(i))
            continue;
        --m_nextFree;
        m_layerTaken[static_cast<std::size_t>(i)] = 1;
        const QString key = name.toUpper();
        m_names[i] = name;
        m_nameIndex.insert(key, i);
        table[i].setName(name.left(40));
        if (const auto colour = m_fileColours.constFind(key); colour != m_fileColours.constEnd()) {
            const int32_t rgb = TDXFList::AciToColor(std::abs(colour.value()));
            table[i].setPenColour(rgb);
            table[i].setBrushColour(rgb);
        }
        return i;
    }
    return kNoFreeLayer;
}

TFieldsEnd TDxfReader::readLine()
{
    TEntityRecord r;
    r.setType(etLine);
    TRpoint a{}, b{};
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 8: r.setLayer(layerOf(v)); break;
        case 10: a.x = length(v); break;
        case 20: a.y = length(v); break;
        case 30: a.z = length(v); break;
        case 11: b.x = length(v); break;
        case 21: b.y = length(v); break;
        case 31: b.z = length(v); break;
        default: break;
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    r.setP1(a);
    r.setP2(b);
    append(r);
    return end;
}

TFieldsEnd TDxfReader::readPoint()
{
    TEntityRecord r;
    r.setType(etNode);
    TRpoint a{};
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 8: r.setLayer(layerOf(v)); break;
        case 10: a.x = length(v); break;
        case 20: a.y = length(v); break;
        case 30:
        case 38: a.z = length(v); break;
        default: break;
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    r.setP1(a);
    r.setInt32At(TEntityRecord::kOffNodeNumber, -1);
    r.setNodeSize(1);
    r.setInt32At(TEntityRecord::kOffNodeStyle, 0);
    append(r);
    return end;
}

TFieldsEnd TDxfReader::readCircle(bool arc)
{
    TEntityRecord r;
    TRpoint c{};
    double radius = 0, a1 = 0, a2 = 0;
    const TFieldsEnd end = readFields(
        [&](int32_t code, std::string_view v) {
            switch (code) {
            case 8: r.setLayer(layerOf(v)); break;
            case 10: c.x = length(v); break;
            case 20: c.y = length(v); break;
            case 30: c.z = length(v); break;
            case 40: radius = length(v); break;
            case 50: a1 = real(v); break;
            case 51: a2 = real(v); break;
            default: break;
            }
        },
        true);
    if (end != TFieldsEnd::Keyword)
        return end;
    double start = a1 * kPi / 180;
    double sweep = (a2 - a1) * kPi / 180;
    if (sweep < 0)
        sweep += 2 * kPi;
    setCircleRecord(r, c, radius, start, sweep, arc);
    append(r);
    return end;
}

TFieldsEnd TDxfReader::readFace(bool solid)
{
    TEntityRecord r;
    r.setType(etShape);
    std::array<TRpoint, 4> c{};
    bool second = false;
    int32_t invisible = 0;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        if (code == 8) {
            r.setLayer(layerOf(v));
        } else if (code >= 10 && code <= 13) {
            c[code - 10].x = length(v);
            if (code == 11)
                second = true;
        } else if (code >= 20 && code <= 23) {
            c[code - 20].y = length(v);
        } else if (code >= 30 && code <= 33) {
            c[code - 30].z = length(v);
        } else if (code == 70 && !solid) {
            invisible = static_cast<int32_t>(std::nearbyint(std::clamp(real(v), -1e9, 1e9)));
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    if (solid) {
        if (!second)
            return end;
        r.setFill(2);
        r.setFlags(0x1F);
        r.setP1(c[0]);
        r.setP2(c[1]);
        r.setP3(c[3]);
        r.setP4(c[2]);
    } else {
        uint8_t flags = 0x1F;
        for (int bit = 0; bit < 4; ++bit)
            if (invisible & (1 << bit))
                flags &= static_cast<uint8_t>(~(1 << bit));
        r.setFill(0);
        r.setFlags(flags);
        r.setP1(c[0]);
        r.setP2(c[1]);
        r.setP3(c[2]);
        r.setP4(c[3]);
    }
    append(r);
    return end;
}

QString withDiameterSign(QString text)
{
    text.replace(QLatin1String("%%c"), QString(QChar(0x00D8)));
    text.replace(QLatin1String("%%C"), QString(QChar(0x00D8)));
    return text;
}

TFieldsEnd TDxfReader::readText()
{
    TEntityRecord r;
    r.setType(etText);
    TRpoint p{};
    double height = 0, angle = 0;
    QString text;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 1: text = withDiameterSign(decode(v.substr(0, 80))); break;
        case 8: r.setLayer(layerOf(v)); break;
        case 10: p.x = length(v); break;
        case 20: p.y = length(v); break;
        case 30:
        case 38: p.z = length(v); break;
        case 40: height = length(v); break;
        case 50: angle = real(v); break;
        default: break;
        }
    });
    if (end != TFieldsEnd::Keyword || text.trimmed().isEmpty())
        return end;
    r.setP1(p);
    r.setText(text);
    r.setTextHeight(height);
    r.setTextAngle(angle);
    r.setByteAt(TEntityRecord::kOffTextOpaque, 0);
    append(r);
    if (m_args.textHeight && *m_args.textHeight > 0)
        *m_args.textHeight = height;
    return end;
}

// The plain text of a multi-line text, as DXF readers show it: "^" pairs decoded, "\P" a line
// break, "\N" (a column break) a blank, "\\", "\{" and "\}" the character itself, the other
// one-letter codes dropped, codes with a value dropped up to their ";" (a stacked fraction
// "\S1/2;" keeps its characters), braces dropped, "%%c", "%%d" and "%%p" the diameter, degree
// and plus-minus signs.
QString plainMText(const QString &raw)
{
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'^' && i + 1 < raw.size()) {
            const int c = ((raw[i + 1].unicode() - 64) % 126 + 126) % 126;
            text += QChar(c);
            ++i;
        } else {
            text += raw[i];
        }
    }
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            if (++i >= n)
                break;
            const QChar code = text[i];
            if (code == u'\\' || code == u'{' || code == u'}') {
                out += code;
            } else if (QStringView(u"PNLlOoKkX").contains(code)) {
                if (code == u'P')
                    out += u'\n';
                else if (code == u'N')
                    out += u' ';
            } else if (code != u';') {
                const qsizetype end = text.indexOf(u';', i + 1);
                if (end < 0) {
                    // No end to the code: its two characters are text.
                    out += u'\\';
                    out += code;
                    continue;
                }
                if (code == u'S')
                    out += text.mid(i + 1, end - i - 1);
                i = end;
            }
        } else if (c == u'{' || c == u'}') {
            continue;
        } else if (c == u'%' && i + 1 < n && text[i + 1] == u'%') {
            i += 1;
            if (i + 1 >= n)
                continue;
            const QChar code = text[++i];
            switch (code.toLower().unicode()) {
            case u'c': out += QChar(0x00D8); break;
            case u'd': out += QChar(0x00B0); break;
            case u'p': out += QChar(0x00B1); break;
            default:
                out += QLatin1String("%%");
                out += code;
                break;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// The lines of a multi-line text's plain text, each trimmed, empty ones left out.
QStringList splitMText(const QString &text)
{
    QStringList parts;
    for (const QString &line : plainMText(text).split(u'\n')) {
        const QString part = line.trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts;
}

TFieldsEnd TDxfReader::readMText()
{
    int32_t layer = 0;
    TRpoint p{};
    double height = 0, angle = 0;
    // A long text comes in pieces of group 3 before its last piece in group 1.
    QString text, pieces;
    bool haveText = false;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 1:
            text = pieces + decode(v);
            haveText = true;
            break;
        case 3: pieces += decode(v); break;
        case 8: layer = layerOf(v); break;
        case 10: p.x = length(v); break;
        case 20: p.y = length(v); break;
        case 30:
        case 38: p.z = length(v); break;
        case 40: height = length(v); break;
        case 50: angle = real(v); break;
        default: break;
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    if (m_args.textHeight && *m_args.textHeight > 0)
        *m_args.textHeight = height;
    if (!haveText)
        return end;
    const QStringList parts = splitMText(text);
    const double a = angle * kPi / 180;
    TRpoint at = p;
    for (const QString &part : parts) {
        TEntityRecord r;
        r.setType(etText);
        r.setLayer(layer);
        r.setP1(at);
        r.setText(part.left(79));
        r.setTextHeight(height);
        r.setTextAngle(angle);
        append(r);
        at.x += std::sin(a) * 1.3 * height;
        at.y -= std::cos(a) * 1.3 * height;
    }
    return end;
}

TFieldsEnd TDxfReader::readPolyline()
{
    int32_t layer = 0;
    double flags = 0;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        if (code == 8)
            layer = layerOf(v);
        else if (code == 70)
            flags = real(v);
    });
    if (end != TFieldsEnd::Keyword) {
        m_polylineFlags = -1;
        return end;
    }
    const int32_t word = flagsWord(flags);
    appendGroupHead(QStringLiteral("POLILINEA"), layer, word);
    m_polylineFlags = word;
    m_polylineLayer = layer;
    m_firstVertex = true;
    return end;
}

TFieldsEnd TDxfReader::readVertex()
{
    int32_t layer = 0;
    TRpoint p{};
    double bulge = 0;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 8: layer = layerOf(v); break;
        case 10: p.x = length(v); break;
        case 20: p.y = length(v); break;
        case 30: p.z = length(v); break;
        case 42: bulge = real(v); break;
        default: break;
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    if (m_firstVertex) {
        m_firstVertex = false;
        m_firstVertexPoint = p;
    } else {
        appendSegment(layer, m_prevVertex, p, m_prevBulge);
    }
    m_prevVertex = p;
    m_prevBulge = bulge;
    return end;
}

TFieldsEnd TDxfReader::readSeqEnd()
{
    int32_t layer = 0;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        if (code == 8)
            layer = layerOf(v);
    });
    // The group is ended even when the SEQEND itself is damaged or cut: heads and ends stay
    // paired, and it carries nothing the closing needs.
    if ((m_polylineFlags & 1) && !m_firstVertex)
        appendSegment(layer, m_prevVertex, m_firstVertexPoint, m_prevBulge);
    appendGroupEnd(layer);
    // A SEQEND also closes the attributes of an insert: only the polyline's own may act.
    m_polylineFlags = -1;
    return end;
}

void TDxfReader::emitPolyline(int32_t headLayer, int32_t headFlags, int32_t layer, int32_t flags,
                              const std::vector<TVertex> &v, bool bulges)
{
    const std::size_t n = v.size();
    if (n == 0)
        return;
    if (m_records + static_cast<int64_t>(n) + 3 > g_recordLimit.load())
        tooMany();
    appendGroupHead(QStringLiteral("POLILINEA"), headLayer, headFlags);
    auto b = [&](std::size_t i) { return bulges ? v[i].bulge : 0.0; };
    // Two vertices make one segment like any other, an arc when it bulges.
    for (std::size_t i = 0; i + 1 < n; ++i)
        appendSegment(layer, v[i].p, v[i + 1].p, b(i));
    // Two vertices close with the way back, an arc of its own when it bulges.
    if ((flags & 1) && n >= 2)
        appendSegment(layer, v[n - 1].p, v[0].p, b(n - 1));
    appendGroupEnd(layer);
}

TFieldsEnd TDxfReader::readLwPolyline(bool spline)
{
    int32_t layer = 0, headLayer = 0;
    double flags = 0;
    int32_t headFlags = 0;
    std::vector<TVertex> vertices;
    double elevation = 0;
    const int32_t xCode = spline ? 11 : 10, yCode = spline ? 21 : 20, zCode = spline ? 31 : 30;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        if (code == 8) {
            layer = layerOf(v);
        } else if (code == 70) {
            flags = real(v);
        } else if (code == xCode) {
            if (vertices.empty()) {
                headLayer = layer;
                headFlags = flagsWord(flags);
            }
            vertices.push_back(TVertex{{length(v), 0, elevation}, 0});
        } else if (code == yCode) {
            if (!vertices.empty())
                vertices.back().p.y = length(v);
        } else if (code == zCode || code == 38) {
            const double z = length(v);
            if (code == 38)
                elevation = z;
            if (!vertices.empty())
                vertices.back().p.z = z;
        } else if (code == 42 && !spline) {
            if (!vertices.empty())
                vertices.back().bulge = real(v);
        }
    });
    // A polyline the file cut off may miss vertices and its closing: none of it is kept.
    if (end == TFieldsEnd::EndOfData)
        return end;
    emitPolyline(headLayer, headFlags, layer, flagsWord(flags), vertices, !spline);
    return end;
}

// Applies the placements chain[upto - 1] (the innermost) down to chain[0] (the insert among the
// entities) and appends the result. A circle or arc met by a placement whose x and y factors
// differ becomes the ellipse it really makes, as segments at the arc step on its layer, and
// the segments go on through the placements left.
void TDxfReader::appendPlaced(TEntityRecord r, const std::vector<TPlacement> &chain, std::size_t upto)
{
    for (std::size_t k = upto; k-- > 0;) {
        const TPlacement &p = chain[k];
        if (p.stretching && isRound(r)) {
            const std::vector<TRpoint> points = roundSamples(r);
            for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                TEntityRecord segment;
                segment.setType(etLine);
                segment.setLayer(r.layer());
                segment.setP1(points[i]);
                segment.setP2(points[i + 1]);
                appendPlaced(segment, chain, k + 1);
            }
            return;
        }
        PlaceEntityRecord(p.base, p.insertion, p.rotation, p.sx, p.sy, p.sz, r);
    }
    append(r);
}

// Walks the block and, depth first, the blocks it refers to, without recursion: nesting may
// be as deep as the file is long.
void TDxfReader::expandBlock(const TBlockPlan &plan, const TPlacement &at)
{
    struct TFrame {
        const TBlockPlan *plan;
        int32_t records;
        std::size_t refs;
        int32_t nextRecord = 1; // past the block's own head
        std::size_t nextRef = 0;
    };
    std::vector<TPlacement> chain{at};
    std::vector<TFrame> stack{TFrame{&plan, plan.list->LastIndex() + 1, plan.refs.size()}};
    while (!stack.empty()) {
        TFrame &f = stack.back();
        if (f.nextRef < f.refs && f.plan->refs[f.nextRef].position <= f.nextRecord) {
            const TBlockRef &ref = f.plan->refs[f.nextRef++];
            chain.push_back(ref.at);
            stack.push_back(TFrame{ref.block, ref.records, ref.refs});
            continue;
        }
        if (f.nextRecord < f.records) {
            const TEntityRecord *src = f.plan->list->RecordAt(f.nextRecord++);
            // Nested group heads and ends stay behind: only the placement and the entities.
            if (src && src->absType() < 126)
                appendPlaced(*src, chain, chain.size());
            continue;
        }
        stack.pop_back();
        chain.pop_back();
    }
}

TFieldsEnd TDxfReader::readInsert()
{
    int32_t layer = 0;
    QString name;
    TRpoint ins{};
    double sx = 1, sy = 1, sz = 1, rotation = 0;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 2: name = decode(v); break;
        case 8: layer = layerOf(v); break;
        case 10: ins.x = length(v); break;
        case 20: ins.y = length(v); break;
        case 30:
        case 38: ins.z = length(v); break;
        // Factors are ratios: the block's contents were already read at the reading scale.
        case 41: sx = real(v); break;
        case 42: sy = real(v); break;
        case 43: sz = real(v); break;
        case 50: rotation = real(v); break;
        default: break;
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    if (name.isEmpty() || name.startsWith(u'*'))
        return end;
    TcadList *block = m_blocks.FindBlock(name);
    const auto planIt = block ? m_plans.find(block) : m_plans.end();
    if (planIt == m_plans.end())
        return end;
    const TBlockPlan &plan = *planIt->second;
    // The records the block holds with its references expanded, as the rule on tiny blocks counts them.
    if (addCount(block->Count(), plan.refRecords) < 3)
        return end;
    const TEntityRecord *placement = block->RecordAt(1);
    if (!placement || placement->absType() != etPlacement)
        return end;

    TPlacement at;
    at.base = placement->p1();
    at.insertion = ins;
    at.sx = sx;
    at.sy = sy;
    at.sz = sz;
    at.stretching = stretches(sx, sy);
    const double r = std::sqrt(ins.x * ins.x + ins.y * ins.y + ins.z * ins.z);
    AxisRotationMatrix(ins, TRpoint{ins.x, ins.y, ins.z + r + 100}, at.rotation, rotation * kPi / 180);
    const int64_t makes = at.stretching ? plan.stretched : plan.plain;

    if (m_inBlocks) {
        // Inside a block definition the insert joins the enclosing block, expanded where that
        // block is inserted. When it is the block itself, only what it held before counts.
        TBlockRef ref;
        ref.block = &plan;
        ref.records = block->LastIndex() + 1;
        ref.refs = plan.refs.size();
        ref.position = m_target->LastIndex() + 1;
        ref.at = at;
        const int64_t stretched = plan.stretched;
        m_plan->refs.push_back(ref);
        m_plan->plain = addCount(m_plan->plain, makes);
        m_plan->stretched = addCount(m_plan->stretched, stretched);
        m_plan->refRecords = addCount(m_plan->refRecords, makes);
        return end;
    }
    // Counted before anything is made: nested blocks multiply beyond any memory long before
    // the records would reach the limit one by one.
    if (addCount(m_records, addCount(makes, 2)) > g_recordLimit.load())
        tooMany();
    appendGroupHead(name, layer, 0);
    expandBlock(plan, at);
    appendGroupEnd(layer);
    return end;
}

TFieldsEnd TDxfReader::readBlock(bool &opened)
{
    opened = false;
    int32_t layer = 0;
    QString name;
    TRpoint base{};
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 2: name = decode(v).trimmed(); break;
        case 8: layer = layerOf(v); break;
        case 10: base.x = length(v); break;
        case 20: base.y = length(v); break;
        case 30:
        case 38: base.z = length(v); break;
        default: break;
        }
    });
    if (end == TFieldsEnd::BadCode || name.isEmpty() || name.startsWith(u'*'))
        return end;
    TcadList *list = m_blocks.AddBlock(name);
    auto plan = std::make_unique<TBlockPlan>();
    plan->list = list;
    setTarget(list, plan.get());
    m_plans.emplace(list, std::move(plan));
    appendGroupHead(name, layer, 0);
    TEntityRecord placement;
    placement.setType(etPlacement);
    placement.setLayer(layer);
    placement.setP1(base);
    placement.setP2({base.x + 1, base.y, base.z});
    placement.setP3({base.x, base.y + 1, base.z});
    placement.setP4({base.x, base.y, base.z + 1});
    append(placement);
    opened = true;
    return end;
}

TFieldsEnd TDxfReader::readLayer()
{
    return readFields([&](int32_t code, std::string_view v) {
        if (code == 2) {
            const QString name = decode(v.substr(0, 80));
            const QString key = name.toUpper();
            if (!m_nameIndex.contains(key))
                m_nameIndex.insert(key, static_cast<int32_t>(m_names.size()));
            m_names << name;
            m_colours.push_back(0);
            if (m_layerCount < 1000)
                ++m_layerCount;
            m_lastLayer = nullptr;
            m_layerCache.clear();
            m_recentLayers.fill(TRecentLayer{});
        } else if (code == 62) {
            if (!m_colours.empty())
                m_colours.back() = DxfGroupCodeOf(v);
        }
    });
}

TFieldsEnd TDxfReader::readLayerColours()
{
    QString key;
    return readFields([&](int32_t code, std::string_view v) {
        if (code == 2)
            key = decode(v.substr(0, 80)).toUpper();
        else if (code == 62 && !key.isEmpty())
            m_fileColours.insert(key, DxfGroupCodeOf(v));
    });
}

TFieldsEnd TDxfReader::readStyle()
{
    return readFields([&](int32_t code, std::string_view v) {
        if (code != 3)
            return;
        QString font = decode(v).trimmed();
        if (font.isEmpty())
            return;
        const int dot = font.lastIndexOf(u'.');
        if (dot >= 0 && !font.mid(dot).contains(u'/') && !font.mid(dot).contains(u'\\'))
            font = font.left(dot);
        font = font.toUpper().trimmed();
        static const QStringList known{QStringLiteral("ARIAL"), QStringLiteral("COURIER NEW"),
                                       QStringLiteral("TIMES NEW ROMAN"), QStringLiteral("GARAMOND")};
        if (!known.contains(font))
            font = QStringLiteral("COURIER NEW");
        if (m_args.fontName)
            *m_args.fontName = font;
    });
}

void TDxfReader::readExtents()
{
    if (m_args.extents)
        *m_args.extents = {0, 0, 0, 0};
    std::string_view line;
    if (m_feed) {
        // The line after EOF was made the code line of a pair.
        if (!fedPairReady())
            return;
        const char *cur = m_fedAt->codeLine;
        const bool crOnly = m_feed->crOnly();
        line = cutLine(cur, lineEnd(cur, m_stretch->end, crOnly ? '\r' : '\n'), m_stretch->end, crOnly);
        ++m_lines;
    } else if (!nextLine(line)) {
        return;
    }
    double x0 = 0, y0 = 0, w = 0, h = 0;
    if (ParseDxfExtentsLine(decode(line.substr(0, 80)), x0, y0, w, h) && m_args.extents)
        *m_args.extents = {x0, y0, w, h};
}

void TDxfReader::finish()
{
    closeOpenPolyline();
    if (m_args.layers) {
        for (int32_t i = 0; i < m_layerCount && i < 1000; ++i)
            (*m_args.layers)[i].setName(m_names[i].left(40));
    }
    if (m_args.names)
        *m_args.names = m_names;
    if (m_args.colours)
        *m_args.colours = m_colours;
    if (m_args.movedToLayerZero)
        *m_args.movedToLayerZero = m_movedToZero;
    if (m_args.incomplete) {
        QString note;
        if (m_badCodeLine > 0)
            note = TranslateText(QStringLiteral("Il file DXF è interrotto alla riga %1, che non è un codice di gruppo: lette %2 entità, il resto è ignorato"))
                       .arg(m_badCodeLine)
                       .arg(m_count);
        else if (!m_sawEof)
            note = TranslateText(QStringLiteral("Il file DXF è troncato, manca la fine (EOF): lette %1 righe e %2 entità"))
                       .arg(m_lines)
                       .arg(m_count);
        if (!note.isEmpty() && !m_fileName.isEmpty())
            note += QStringLiteral(" : ") + m_fileName;
        *m_args.incomplete = note;
    }
}

int32_t TDxfReader::run()
{
    setTarget(m_args.target, nullptr);
    // A table of slots for as many entities as the text can hold at about 40 bytes each: the
    // appends then never move it (a large file otherwise copies and first-touches the table
    // again at each doubling). Unused room is address space only.
    constexpr int64_t kBytesPerEntity = 40, kMostReserved = 8'000'000;
    m_args.target->ReserveSlots(static_cast<int32_t>(
        std::min({static_cast<int64_t>(m_size) / kBytesPerEntity, kMostReserved, g_recordLimit.load()})));
    if (m_args.extents)
        *m_args.extents = {0, 0, 0, 0};
    if (m_args.incomplete)
        m_args.incomplete->clear();
    if (!m_args.ownLayers && m_args.layers) {
        m_layerCount = 1000;
        for (int i = 0; i < 1000; ++i) {
            m_names << (*m_args.layers)[i].name();
            m_colours.push_back(0);
        }
    }
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        const QString key = m_names[i].toUpper();
        if (!m_nameIndex.contains(key))
            m_nameIndex.insert(key, static_cast<int32_t>(i));
    }

    // The records' fresh memory of a large text is cleared beside the reading; a small one
    // (a block library, a sheet's frame) fills less than the blocks made ahead would clear.
    std::optional<TcadList::TAppendRun> appending;
    if (m_size >= kClearAheadFrom)
        appending.emplace(*m_args.target);
    try {
        loop();
    } catch (const EDrawingFile &) {
        // What was read stays, its groups closed.
        m_closing = true;
        finish();
        throw;
    }
    finish();
    return m_count;
}

void TDxfReader::loop()
{
    bool afterSection = false;
    TFieldsEnd end = TFieldsEnd::Keyword;
    for (;;) {
        int32_t code = 0;
        std::string_view v;
        if (m_pending) {
            m_pending = false;
            v = m_pendingValue;
        } else if (!readPair(code, v)) {
            break;
        }
        if (code < 0) {
            m_badCodeLine = m_codeLine;
            break;
        }
        if (code != 0) {
            if (afterSection && code == 2) {
                const int kw = DxfKeywordCode(v);
                if (kw == dkBlocks) {
                    closeOpenPolyline();
                    m_inBlocks = true;
                    m_state = 3;
                } else if (kw == dkEntities) {
                    closeOpenPolyline();
                    m_inBlocks = false;
                    m_inBlockDefinition = false;
                    setTarget(m_args.target, nullptr);
                    m_state = 2;
                }
            }
            afterSection = false;
            continue;
        }
        afterSection = false;
        if (v == "SECTION") {
            afterSection = true;
            continue;
        }
        const int kw = DxfKeywordCode(v);
        if (m_state == 2 && kw != dkVertex && kw != dkSeqEnd && kw != dkNone)
            closeOpenPolyline();
        bool counts = false;
        switch (kw) {
        case dkLine:
        case dkPoint:
        case dkCircle:
        case dkArc:
        case dk3DFace:
        case dkSolid:
        case dkText:
        case dkMText:
        case dkLwPolyline:
        case dkSpline:
            if (m_state != 2)
                break;
            switch (kw) {
            case dkLine: end = readLine(); break;
            case dkPoint: end = readPoint(); break;
            case dkCircle: end = readCircle(false); break;
            case dkArc: end = readCircle(true); break;
            case dk3DFace: end = readFace(false); break;
            case dkSolid: end = readFace(true); break;
            case dkText: end = readText(); break;
            case dkMText: end = readMText(); break;
            case dkLwPolyline: end = readLwPolyline(false); break;
            default: end = readLwPolyline(true); break;
            }
            counts = true;
            break;
        case dkPolyline:
            if (m_state != 2)
                break;
            end = readPolyline();
            counts = true;
            break;
        case dkVertex:
            if (m_state == 2 && m_polylineFlags >= 0)
                end = readVertex();
            break;
        case dkSeqEnd:
            if (m_state == 2 && m_polylineFlags >= 0)
                end = readSeqEnd();
            break;
        case dkInsert:
            if (m_state != 2)
                break;
            end = readInsert();
            counts = true;
            break;
        case dkBlock:
            if (m_state == 3) {
                bool opened = false;
                end = readBlock(opened);
                if (opened) {
                    m_state = 2;
                    m_inBlockDefinition = true;
                }
            }
            break;
        case dkEndBlk:
            // Only a block definition ends here: a stray ENDBLK among the entities would leave
            // an unmatched group end and hide everything after it.
            if (m_state == 2 && m_inBlockDefinition) {
                appendGroupEnd(0);
                m_inBlockDefinition = false;
                m_state = 3;
            }
            break;
        case dkStyle:
            // Its answer is not looked at: a damaged style ends nothing.
            if (m_args.ownLayers)
                readStyle();
            break;
        case dkLayer:
            if (m_args.ownLayers)
                end = readLayer();
            else if (m_args.newLayers && m_args.layers)
                end = readLayerColours();
            break;
        case dkEof:
            m_sawEof = true;
            readExtents();
            m_cur = m_end; // what follows EOF is no part of the drawing
            if (m_source)
                m_source->finished = true;
            m_fedAt = m_fedEnd;
            m_fedDone = true;
            break;
        default:
            break;
        }
        // An entity the end of the file cut off is not whole, and so not counted.
        if (counts && end != TFieldsEnd::EndOfData)
            ++m_count;
        if (end == TFieldsEnd::BadCode) {
            m_badCodeLine = m_codeLine;
            break;
        }
        end = TFieldsEnd::Keyword;
    }
}

} // namespace

int DxfKeywordCode(std::string_view line)
{
    switch (line.size()) {
    case 3:
        if (line == "ARC") return dkArc;
        if (line == "EOF") return dkEof;
        break;
    case 4:
        if (line == "LINE") return dkLine;
        if (line == "TEXT") return dkText;
        break;
    case 5:
        if (line == "POINT") return dkPoint;
        if (line == "MTEXT") return dkMText;
        if (line == "SOLID") return dkSolid;
        if (line == "BLOCK") return dkBlock;
        if (line == "STYLE") return dkStyle;
        if (line == "LAYER") return dkLayer;
        break;
    case 6:
        if (line == "3DFACE") return dk3DFace;
        if (line == "CIRCLE") return dkCircle;
        if (line == "VERTEX") return dkVertex;
        if (line == "SEQEND") return dkSeqEnd;
        if (line == "SPLINE") return dkSpline;
        if (line == "INSERT") return dkInsert;
        if (line == "ENDBLK") return dkEndBlk;
        if (line == "BLOCKS") return dkBlocks;
        break;
    case 8:
        if (line == "POLYLINE") return dkPolyline;
        if (line == "ENTITIES") return dkEntities;
        break;
    case 10:
        if (line == "LWPOLYLINE") return dkLwPolyline;
        break;
    default:
        break;
    }
    return dkNone;
}

bool DxfCleanNumber(std::string_view text, double &value)
{
    char buf[kMaxLine + 2];
    std::size_t n = 0;
    for (char c : text) {
        if (n >= kMaxLine)
            break;
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')
            buf[n++] = c;
    }
    const char *b = buf;
    const char *e = buf + n;
    if (b < e && *b == '+')
        ++b;
    if (b == e || *b == '+')
        return false;
    double x = 0;
    const auto r = std::from_chars(b, e, x, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(x))
        return false;
    value = x;
    return true;
}

int32_t DxfGroupCodeOf(std::string_view line)
{
    const std::string_view t = trimBlanks(line);
    if (!t.empty() && t.size() <= 9) {
        int32_t code = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), code);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size())
            return code;
    }
    double x = 0;
    if (!DxfCleanNumber(line, x))
        return -1;
    x = std::nearbyint(x);
    if (!(x >= -2147483647.0 && x <= 2147483647.0))
        return -1;
    return static_cast<int32_t>(x);
}

bool SegmentFromBulge(TEntityRecord &record, const TRpoint &p, const TRpoint &q, double bulge)
{
    if (!std::isfinite(bulge) || std::fabs(bulge) < 1e-7) {
        record.setType(etLine);
        record.setP1(p);
        record.setP2(q);
        return true;
    }
    const double theta = 4 * std::atan(bulge);
    const double chord = std::hypot(q.x - p.x, q.y - p.y);
    const double radius = std::fabs((chord / 2) / std::sin(std::fabs(theta) / 2));
    const double phi = direction(p, q);
    const double u = kPi / 2 - std::fabs(theta) / 2;
    const double e = bulge >= 0 ? phi - u : phi + u;
    const TRpoint c{q.x - radius * std::cos(e), q.y - radius * std::sin(e), q.z};
    const double alpha = direction(c, p);
    const TRpoint m{c.x + radius * std::cos(alpha + theta / 2), c.y + radius * std::sin(alpha + theta / 2), q.z};
    // The record always runs counter-clockwise: a clockwise bulge starts at Q.
    const double side = (q.x - p.x) * (m.y - p.y) - (q.y - p.y) * (m.x - p.x);
    const TRpoint &start = side <= 0 ? p : q;
    const TRpoint &end = side <= 0 ? q : p;
    const double a0 = direction(c, start);
    double sweep = direction(c, end) - a0;
    if (sweep < 0)
        sweep += 2 * kPi;
    record.setType(etShape);
    record.setFill(0);
    record.setFlags(kShapeArc);
    record.setP1(start);
    record.setP2(m);
    record.setP3(end);
    record.setP4(c);
    record.setRadius(radius);
    record.setStartAngle(a0);
    record.setSweep(sweep);
    return true;
}

bool ParseDxfExtentsLine(const QString &line, double &x0, double &y0, double &width, double &height)
{
    if (line.size() < 32)
        return false;
    const int w = (line.size() == 32 || line.size() == 33) ? 8 : 20;
    std::array<double, 4> v{};
    for (int i = 0; i < 4; ++i) {
        const QByteArray field = line.mid(i * w, w).trimmed().toLatin1();
        const char *b = field.constData();
        const char *e = b + field.size();
        if (b < e && *b == '+')
            ++b;
        const auto r = std::from_chars(b, e, v[i], std::chars_format::general);
        if (field.isEmpty() || r.ec != std::errc() || r.ptr != e)
            return false;
    }
    x0 = v[0];
    y0 = v[3];
    width = v[1] - v[0];
    height = v[2] - v[3];
    return true;
}

bool ReadDxfExtents(const QString &fileName, double &x0, double &y0, double &width, double &height)
{
    x0 = y0 = width = height = 0;
    const QString name = platform::findFileCaseless(platform::changeFileExt(fileName, QStringLiteral(".DXF")));
    if (name.isEmpty())
        return false;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    const QStringList lines = platform::splitLines(platform::decode1252(bytes));
    if (lines.size() <= 1)
        return false;
    return ParseDxfExtentsLine(lines.last(), x0, y0, width, height);
}

TcadList *TBLOCKList::AddBlock(const QString &name)
{
    m_lists.push_back(std::make_unique<TcadList>(TcadList::WithoutHandles{}));
    TcadList *list = m_lists.back().get();
    m_byName.try_emplace(name.toUpper(), list);
    return list;
}

TcadList *TBLOCKList::FindBlock(const QString &name) const
{
    const auto it = m_byName.find(name.toUpper());
    return it == m_byName.end() ? nullptr : it->second;
}

void SetDxfReaderRecordLimit(int64_t limit) { g_recordLimit = limit; }
int64_t DxfReaderRecordLimit() { return g_recordLimit.load(); }

void DxfSetReadPiecesForTests(std::size_t fromFileBytes, std::size_t pieceBytes)
{
    g_readInPiecesFrom = fromFileBytes == 0 ? kClearAheadFrom : fromFileBytes;
    g_readPieceBytes = pieceBytes;
}

void DxfSetReadThreadsForTests(int threads) { g_readThreads = threads; }

void DxfSetReadFailureForTests(std::size_t fromOffset) { g_failReadFrom = fromOffset; }

namespace {

int32_t readDxfImage(const char *data, std::size_t size, const TDxfReadArgs &args, const QString &fileName)
{
    if (!args.target)
        return 0;
    TDxfReader reader(data, size, args, fileName);
    return reader.run();
}

} // namespace

int32_t ReadDxfData(const char *data, std::size_t size, const TDxfReadArgs &args)
{
    return readDxfImage(data, size, args, QString());
}

int32_t ReadDxf(const QString &fileName, const TDxfReadArgs &args)
{
    const QString existing = platform::findFileCaseless(fileName);
    QFile f(existing.isEmpty() ? fileName : existing);
    if (!f.open(QIODevice::ReadOnly))
        throw EDrawingFile(TranslateText(QStringLiteral("Impossibile aprire il file ")) + fileName + u' ' + f.errorString());
    // One pass over the file: a large one read a piece at a time (its pairs made ahead on
    // threads where there are processors for them), a smaller one as the system maps it; a
    // file that cannot be mapped (a pipe, a device) is read whole.
    if (const qint64 size = f.size(); size > 0) {
        if (f.handle() >= 0 && static_cast<std::uint64_t>(size) >= g_readInPiecesFrom.load() &&
            static_cast<std::uint64_t>(size) <= SIZE_MAX) {
            if (!args.target)
                return 0;
            if (const auto feed = TPairFeed::start(f.handle(), static_cast<std::size_t>(size))) {
                TDxfReader reader(*feed, static_cast<std::size_t>(size), args, fileName);
                return reader.run();
            }
            TPieceSource source(f.handle(), static_cast<std::size_t>(size), fileName);
            TDxfReader reader(source, static_cast<std::size_t>(size), args, fileName);
            return reader.run();
        }
        if (const uchar *mapped = f.map(0, size)) {
            const int32_t n = readDxfImage(reinterpret_cast<const char *>(mapped), static_cast<std::size_t>(size), args, fileName);
            f.unmap(const_cast<uchar *>(mapped));
            return n;
        }
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EDrawingFile(TranslateText(QStringLiteral("Impossibile leggere il file ")) + fileName + u' ' + f.errorString());
    return readDxfImage(bytes.constData(), static_cast<std::size_t>(bytes.size()), args, fileName);
}

TDXFList::TDXFList(const QString &fileName, double scale, const TLayerTable *table, QString &fontName,
                   const TWarning &warn)
    : LayerTable(std::make_unique<TLayerTable>())
{
    if (table) {
        *LayerTable = *table;
    } else {
        for (int i = 0; i < 1000; ++i) {
            TLayerRecord &l = (*LayerTable)[i];
            l = TLayerRecord{};
            l.setName(QString::number(i));
            l.setPenColour(0);
            l.setPenStyle(0);
            l.setPenWidth(1);
            l.setBrushColour(0);
            l.setBrushStyle(0);
            l.setVisible(1);
        }
    }
    double cell = 0;
    TDxfReadArgs args;
    args.target = this;
    args.layers = LayerTable.get();
    args.ownLayers = table == nullptr;
    args.names = &LayerNames;
    args.colours = &LayerColours;
    args.scale = scale;
    args.textHeight = &cell;
    args.extents = &Extents;
    args.fontName = &fontName;
    QString incomplete;
    args.incomplete = &incomplete;
    try {
        ReadDxf(fileName, args);
        if (!incomplete.isEmpty()) {
            if (warn)
                warn(incomplete);
            else
                qWarning("%s", qPrintable(incomplete));
        }
    } catch (...) {
        const QString message = QStringLiteral("ERROR READER DXF FILE ");
        if (warn)
            warn(message);
        else
            qWarning("%s", qPrintable(message + fileName));
    }
    if (!table) {
        const int n = std::min<int>(1000, static_cast<int>(std::min<qsizetype>(LayerNames.size(), LayerColours.size())));
        for (int i = 0; i < n; ++i) {
            const int32_t rgb = AciToColor(LayerColours[static_cast<std::size_t>(i)]);
            (*LayerTable)[i].setPenColour(rgb);
            (*LayerTable)[i].setBrushColour(rgb);
        }
    }
}

TDXFList::~TDXFList() = default;

int32_t TDXFList::AciToColor(int32_t colour)
{
    auto rgb = [](int r, int g, int b) { return static_cast<int32_t>(r | (g << 8) | (b << 16)); };
    switch (colour) {
    case 1: return rgb(255, 0, 0);
    case 2: return rgb(255, 255, 0);
    case 3: return rgb(0, 255, 0);
    case 4: return rgb(0, 255, 255);
    case 5: return rgb(0, 0, 255);
    case 6: return rgb(255, 0, 255);
    case 8: return rgb(128, 128, 128);
    case 9: return rgb(192, 192, 192);
    default: return 0;
    }
}

} // namespace drawing
