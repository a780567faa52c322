// The DXF reader's parts, shared among its units: the pair feed and the piece reader
// (dxfdis_feed.cpp), the entity and table readers (dxfdis_entities.cpp), the block expansion
// (dxfdis_blocks.cpp), the code, number and extents lines (dxfdis_lines.cpp), the read's main
// loop (dxfdis.cpp) and TDXFList (dxfdis_list.cpp). The helpers of the loop over the pairs stay
// inline here. Private to the reader: other code includes dxfdis.h.
#pragma once

#include "drawing/core/dxfdis.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_librerie.h"
#include "platform/core/textfile.h"

#include <QByteArray>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>
#include <sys/types.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace drawing::dxfread {

constexpr double kPi = std::numbers::pi;
constexpr std::size_t kMaxLine = 255;
extern std::atomic<int64_t> g_recordLimit;
// From this size of text on, the reading is helped by a thread that clears the records' memory
// beside it.
constexpr std::size_t kClearAheadFrom = std::size_t(4) << 20;
// Files from this size on are read a piece at a time into one buffer the process keeps (on this
// kind of machine mapping a file costs several times what reading it does); smaller ones are
// mapped. Tests set both the size and how much one read takes.
constexpr std::size_t kReadBufferBytes = std::size_t(512) << 10;
extern std::atomic<std::size_t> g_readInPiecesFrom;
extern std::atomic<std::size_t> g_readPieceBytes; // 0: as much as the buffer holds
extern std::atomic<int> g_readThreads;            // 0: as the processors allow, -1: none
extern std::atomic<std::size_t> g_failReadFrom;   // tests: reads reaching this offset fail

EDrawingFile readFailure(const QString &fileName, int error);

// A file read a piece at a time, up to the size it had when opened (as much as a mapping of it
// showed): `[data, data + held)` of `bytes` are the bytes read and not yet given up.
struct TPieceSource {
    TPieceSource(int fd, std::size_t size, const QString &fileName);
    ~TPieceSource();
    TPieceSource(const TPieceSource &) = delete;
    TPieceSource &operator=(const TPieceSource &) = delete;

    // Moves the `keep` bytes from `from` (inside the buffer) to its start and reads more after
    // them; false at the file's end, the kept bytes moved all the same.
    bool more(const char *from, std::size_t keep);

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
inline const char *lineEnd(const char *p, const char *end, char sep)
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
inline std::string_view cutLine(const char *&cur, const char *nl, const char *end, bool crOnly)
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
inline bool plainCode(const char *&cur, const char *end, int32_t &code)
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
inline bool crOnlyText(const char *text, std::size_t size)
{
    const std::size_t probe = std::min(size, kProbeBytes);
    return probe > 0 && !std::memchr(text, '\n', probe) && std::memchr(text, '\r', probe);
}

inline std::string_view trimBlanks(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

inline QString decode(std::string_view s)
{
    return platform::decode1252(QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size())));
}

// Plain decimals ("  -123.456000", at most 19 digits, no exponent) whose digits as a whole
// number stay within 2^53 and whose decimals are at most 22: the whole number and the power of
// ten are then exact doubles, and their quotient is the correctly rounded value, the same
// double std::from_chars gives. False leaves anything else to it.
inline bool plainDecimal(std::string_view v, double &out)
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
inline bool fastReal(std::string_view v, double &out)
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

inline double readReal(std::string_view v)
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

class TPairFeed
{
public:
    // nullptr where no thread beside the reading is to be had (the file is then read on the
    // reading's own thread).
    static std::unique_ptr<TPairFeed> start(int fd, std::size_t size);
    ~TPairFeed();
    TPairFeed(const TPairFeed &) = delete;
    TPairFeed &operator=(const TPairFeed &) = delete;

    // The next stretch in the file's order, once its pairs are made; the stretch before it
    // stays as it is (views into it hold until the next pair is read). Not to be asked after
    // the last one.
    const TFedStretch &next();
    // Known once the first stretch is handed over.
    bool crOnly() const { return m_crOnly; }
    // Bytes of the file a stretch starts from (about: a stretch carries the cut line on).
    std::size_t stretchBytes() const { return m_stretchBytes; }

private:
    TPairFeed(int fd, std::size_t size, std::size_t threads);

    void work();
    // Reads the next stretch into `s` (one thread at a time, in the file's order).
    void fill(TFedStretch &s, bool first);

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

// An entity's own coordinate system, from its extrusion direction (210/220/230), by the
// arbitrary axis rule: x lies along Wy x N when N is within 1/64 of the world's z axis, else
// along Wz x N; y completes the right-handed frame. Circles, arcs, texts, inserts, solids and
// 2D polylines give their points in it; lines, points, faces and 3D polylines in the world's.
struct TOcs {
    TRpoint ax{1, 0, 0}, ay{0, 1, 0}, az{0, 0, 1};
    bool world = true;

    // The frame of the direction (x, y, z); a direction of no length or not finite, or the
    // world's z axis itself, leaves the world's.
    static TOcs of(const TRpoint &n)
    {
        TOcs o;
        const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (!std::isfinite(len) || len == 0 || (n.x == 0 && n.y == 0 && n.z > 0))
            return o;
        const TRpoint z{n.x / len, n.y / len, n.z / len};
        const auto cross = [](const TRpoint &a, const TRpoint &b) {
            return TRpoint{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        };
        const auto unit = [](TRpoint v) {
            const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            return TRpoint{v.x / l, v.y / l, v.z / l};
        };
        constexpr double kNear = 1.0 / 64;
        const TRpoint x = unit(std::fabs(z.x) < kNear && std::fabs(z.y) < kNear ? cross({0, 1, 0}, z) : cross({0, 0, 1}, z));
        o.ax = x;
        o.ay = unit(cross(z, x));
        o.az = z;
        o.world = false;
        return o;
    }
    TRpoint toWorld(const TRpoint &p) const
    {
        if (world)
            return p;
        return {p.x * ax.x + p.y * ay.x + p.z * az.x, p.x * ax.y + p.y * ay.y + p.z * az.y,
                p.x * ax.z + p.y * ay.z + p.z * az.z};
    }
    // Seen from above, the plane turns its arcs the other way.
    bool mirrors() const { return az.z < 0; }
    // The plane is the plan itself seen from below: x mirrored, exactly.
    bool mirrorOnly() const { return !world && az.x == 0 && az.y == 0 && az.z == -1; }
    // The plan direction (radians) of the plane's direction a (radians).
    double planAngle(double a) const
    {
        if (world)
            return a;
        if (mirrorOnly())
            return kPi - a;
        const double c = std::cos(a), s = std::sin(a);
        return std::atan2(c * ax.y + s * ay.y, c * ax.x + s * ay.x);
    }
    // The same in degrees.
    double planDegrees(double a) const
    {
        if (world)
            return a;
        if (mirrorOnly())
            return 180 - a;
        return planAngle(a * kPi / 180) * 180 / kPi;
    }
};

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
inline int64_t addCount(int64_t a, int64_t b) { return std::min(kCountCap, a + std::min(kCountCap, b)); }

inline bool isRound(const TEntityRecord &r)
{
    return r.absType() == etShape && (r.flags() & (kShapeArc | kShapeCircle)) && !(r.flags() & (kShapeSolid | kShapeFace));
}

// The points of a circle or arc record at the drawing library's arc step, from its start
// counter-clockwise.
std::vector<TRpoint> roundSamples(const TEntityRecord &r);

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
        : m_cur(data), m_end(data + size), m_begin(data), m_size(size), m_args(args), m_fileName(fileName)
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
    // About how far into the file the reading is, in bytes (for the progress).
    std::size_t position() const
    {
        if (m_feed)
            return m_stretch ? std::min<std::size_t>(m_size, static_cast<std::size_t>(m_stretch->seq) * m_feed->stretchBytes()) : 0;
        if (m_source)
            return static_cast<std::size_t>(m_source->offset) - std::min<std::size_t>(static_cast<std::size_t>(m_source->offset),
                                                                                     static_cast<std::size_t>(m_end - m_cur));
        return m_begin ? static_cast<std::size_t>(m_cur - m_begin) : 0;
    }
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
    // A part of an entity's extrusion direction (210, 220, 230) put in `n`; false for any other
    // code.
    bool readExtrusion(int32_t code, std::string_view v, TRpoint &n) const
    {
        switch (code) {
        case 210: n.x = real(v); return true;
        case 220: n.y = real(v); return true;
        case 230: n.z = real(v); return true;
        default: return false;
        }
    }
    // An entity's pairs up to the next group 0, each handed to `use`. A code that is no number
    // ends them, unless the entity skips such codes like unused ones.
    //
    // Pairs that belong to something else are not the entity's, though their codes are its
    // own (10, 40, ...): an application's group (102 "{NAME" up to 102 "}"), and, up to the
    // entity's end, an embedded object (101, the columns of a multi-line text) and the
    // extended data (from 1001).
    template <class F>
    TFieldsEnd readFields(F &&use, bool skipBadCodes = false)
    {
        int32_t code;
        std::string_view v;
        enum class Others { None, AppGroup, ToTheEnd } others = Others::None;
        bool named = false;
        while (readPair(code, v)) {
            if (code == 0) {
                // An entity that names no layer is on the file's layer "0", whatever table its
                // names are looked up in: where the read lists the layers its entities use, that
                // is a layer of its own, not the first one used; read into a drawing's table, it
                // is that table's "0", not whichever layer comes first there.
                if (!named)
                    use(8, std::string_view("0"));
                pushBack(v);
                return TFieldsEnd::Keyword;
            }
            if (code == 8)
                named = true;
            if (code < 0) {
                if (skipBadCodes)
                    continue;
                return TFieldsEnd::BadCode;
            }
            if (code > 100 || others != Others::None) [[unlikely]] {
                if (others == Others::ToTheEnd)
                    continue;
                if (code == 102) {
                    const std::size_t at = v.find_first_not_of(" \t");
                    others = at != std::string_view::npos && v[at] == '{' ? Others::AppGroup : Others::None;
                    continue;
                }
                if (others == Others::AppGroup)
                    continue;
                if (code == 101 || code == 1001) {
                    others = Others::ToTheEnd;
                    continue;
                }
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
    // A text of the file as its writer coded it: UTF-8 from the 2007 format on ($ACADVER
    // AC1021), the drawing's code page ($DWGCODEPAGE) before it, Windows-1252 when the header
    // names neither.
    QString decode(std::string_view s)
    {
        const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii || (!m_utf8 && !m_codePage))
            return dxfread::decode(s);
        const QByteArrayView bytes(s.data(), static_cast<qsizetype>(s.size()));
        if (m_utf8) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = utf8(bytes);
            // A writer that calls its file a 2007 one and still writes its code page: read so.
            if (!utf8.hasError())
                return text;
        }
        if (!m_codePage)
            return dxfread::decode(s);
        m_codePage->resetState();
        return m_codePage->decode(bytes);
    }
    // A header variable's value (the variable named by the group 9 before it).
    void readHeaderValue(int32_t code, std::string_view v);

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
        if (m_mesh)
            emitMesh();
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
    TFieldsEnd readEllipse(bool &drawn);
    void emitMesh();
    TFieldsEnd readMesh();
    TFieldsEnd readInsert();
    TFieldsEnd readBlock(bool &opened);
    TFieldsEnd readLayer();
    TFieldsEnd readLayerColours();
    int32_t freeLayerFor(const QString &name);
    int32_t usedLayerFor(const QString &name);
    TFieldsEnd readStyle();
    void readExtents();
    void emitPolyline(int32_t headLayer, int32_t headFlags, int32_t layer, int32_t flags,
                      const std::vector<TVertex> &v, bool bulges);
    void finish();
    // An entity of the drawing of a kind the reader does not draw: counted under its name.
    void leaveOut(std::string_view kind);
    QString leftOutMessage() const;

    const char *m_cur;
    const char *m_end;
    const char *m_begin = nullptr;       // of a text in memory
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
    std::string m_headerVariable;               // the last group 9 of the header
    bool m_utf8 = false;                         // $ACADVER AC1021 or later
    std::unique_ptr<QStringDecoder> m_codePage;  // $DWGCODEPAGE other than Windows-1252

    TcadList *m_target = nullptr;
    TBlockPlan *m_plan = nullptr; // the block being defined, when the target is one
    int m_state = 0;
    bool m_inBlocks = false;
    bool m_inBlockDefinition = false;
    // In the section of the entities or of the blocks: only there is an unknown group 0 an
    // entity left out (elsewhere it is a table entry or an object).
    bool m_drawingSection = false;
    // The kinds left out, in the order first met, with their counts; kinds beyond the first
    // kMostLeftOutKinds are counted together.
    static constexpr std::size_t kMostLeftOutKinds = 32;
    std::vector<std::pair<std::string, int64_t>> m_leftOut;
    int64_t m_leftOutOthers = 0;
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
    // A polyface mesh (flag 64) or a polygon mesh (flag 16): its vertices and faces wait for its
    // SEQEND, which makes its 3D faces.
    bool m_mesh = false;
    int32_t m_meshM = 0, m_meshN = 0; // a polygon mesh's vertex counts (71, 72)
    std::vector<TRpoint> m_meshPoints;
    // A face's corners by vertex number from 1 (0: none), negative where the edge from that
    // corner is hidden. The faces are on the mesh's layer.
    std::vector<std::array<int32_t, 4>> m_meshFaces;
    // A 2D polyline's plane and elevation, in which its vertices lie.
    TOcs m_polylineOcs{};
    double m_polylineElevation = 0;
    bool m_polyline2D = false;
    bool m_firstVertex = false;
    TRpoint m_firstVertexPoint{};
    TRpoint m_prevVertex{};
    double m_prevBulge = 0;
};

} // namespace drawing::dxfread
