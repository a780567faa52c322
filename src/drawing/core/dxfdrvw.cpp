// The DXF writer's routines: one per part of the small fixed subset of DXF the server writes.
#include "drawing/core/dxfdrvw.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cadMemlist.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/processors.h"
#include "platform/core/textfile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace drawing {

namespace {

void line(TDxfFile &f, const char *s)
{
    f.text.append(s);
    f.text.append("\r\n");
}

void line(TDxfFile &f, const QByteArray &s)
{
    f.text.append(s.constData(), static_cast<std::size_t>(s.size()));
    f.text.append("\r\n");
}

// A value is one line: line breaks inside a text would end it and break the file.
QByteArray oneLine(const QString &s)
{
    QByteArray b = platform::encode1252(s);
    for (char &c : b)
        if (c == '\r' || c == '\n')
            c = ' ';
    return b;
}

void text(TDxfFile &f, const QString &s) { line(f, oneLine(s)); }

// Characters DXF does not allow in a layer name become "_": the table and the entities use the
// same spelling, and other programs accept the file.
QByteArray layerBytes(const QString &name)
{
    QByteArray b = oneLine(name);
    for (char &c : b)
        if (std::strchr("<>/\\\":;?*|=`", c) && c != '\0')
            c = '_';
    return b;
}

// Appends the formatted number and its line end without building any string.
void appendReal(std::string &out, double value, int decimals);
int formatReal(char *out, double value, int decimals);

void integer(TDxfFile &f, int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    f.text.append(buf, static_cast<std::size_t>(r.ptr - buf));
    f.text.append("\r\n");
}

void real(TDxfFile &f, const char *code, double v, int decimals = 6)
{
    line(f, code);
    appendReal(f.text, v, decimals);
}

} // namespace

namespace {

// The value with 6 or 9 decimals, the exact binary value rounded with ties away from zero,
// as AppendFixedText writes it, for the magnitudes coordinates have: the value times the
// power of ten is taken exactly as a sum of two doubles, so the rounding is decided on the
// exact product. -1 for magnitudes beyond (the caller then writes the general way).
int fixedFast(char *out, double value, int decimals)
{
    double scale;
    if (decimals == 6)
        scale = 1e6;
    else if (decimals == 9)
        scale = 1e9;
    else
        return -1;
    const bool negative = std::signbit(value);
    const double v = std::fabs(value);
    if (!(v < 4e15 / scale))
        return -1;
    const double hi = v * scale;
    const double lo = std::fma(v, scale, -hi); // hi + lo is the exact product
    const double whole = std::floor(hi);
    const double part = hi - whole; // exact
    uint64_t n = static_cast<uint64_t>(whole);
    if (part > 0.5 || (part == 0.5 && lo >= 0))
        ++n;
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    const int len = static_cast<int>(r.ptr - digits);
    char *p = out;
    // A value that rounds to zero has no sign, as in every number text of the program.
    if (negative && n != 0)
        *p++ = '-';
    // At least one digit before the point.
    if (len <= decimals) {
        *p++ = '0';
        *p++ = '.';
        for (int i = len; i < decimals; ++i)
            *p++ = '0';
        std::memcpy(p, digits, static_cast<std::size_t>(len));
        p += len;
    } else {
        std::memcpy(p, digits, static_cast<std::size_t>(len - decimals));
        p += len - decimals;
        *p++ = '.';
        std::memcpy(p, digits + (len - decimals), static_cast<std::size_t>(decimals));
        p += decimals;
    }
    return static_cast<int>(p - out);
}

// The number right-aligned in 12 characters and its line end, into `out` (room for 48
// characters); -1 when it needs the general way.
int formatReal(char *out, double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    char text[40];
    const int n = fixedFast(text, value, decimals);
    if (n < 0)
        return -1;
    const int pad = n < 12 ? 12 - n : 0;
    std::memset(out, ' ', static_cast<std::size_t>(pad));
    std::memcpy(out + pad, text, static_cast<std::size_t>(n));
    out[pad + n] = '\r';
    out[pad + n + 1] = '\n';
    return pad + n + 2;
}

void appendReal(std::string &out, double value, int decimals)
{
    char text[48];
    if (const int n = formatReal(text, value, decimals); n > 0) {
        out.append(text, static_cast<std::size_t>(n));
        return;
    }
    if (!std::isfinite(value))
        value = 0;
    // Right-aligned in 12 characters, the exact value rounded with ties away from zero, as
    // every number of the program's files.
    const std::size_t start = out.size();
    foundation::AppendFixedText(out, value, decimals);
    const std::size_t n = out.size() - start;
    if (n < 12)
        out.insert(start, 12 - n, ' ');
    out.append("\r\n", 2);
}

// Where the text goes to the temporary file: a few megabytes at a time, so that the text
// of a large drawing never lies whole in memory and the disk works while the rest is made.
constexpr std::size_t kSpillAt = std::size_t(1) << 21;

// A run of bytes that outlives the call that names it (a layer's encoded name, a text).
struct TBytes {
    const char *data;
    std::size_t size;
};

TBytes bytesOf(const QByteArray &b) { return {b.constData(), static_cast<std::size_t>(b.size())}; }

// One entity's text made on the stack and appended to the output in one piece.
class TPiece
{
public:
    explicit TPiece(std::string &out) : m_out(out) {}
    TPiece(const TPiece &) = delete;
    TPiece &operator=(const TPiece &) = delete;

    // A fixed text (its line ends included).
    template <std::size_t N>
    void lit(const char (&s)[N])
    {
        room(N - 1);
        std::memcpy(m_p, s, N - 1);
        m_p += N - 1;
    }
    // Bytes and a line end.
    void line(const char *s, std::size_t n)
    {
        if (n + 2 > kRoom - 64) {
            flushPiece();
            m_out.append(s, n);
            m_out.append("\r\n", 2);
            return;
        }
        room(n + 2);
        std::memcpy(m_p, s, n);
        m_p[n] = '\r';
        m_p[n + 1] = '\n';
        m_p += n + 2;
    }
    void line(TBytes b) { line(b.data, b.size); }
    void integer(int64_t v)
    {
        room(24);
        m_p = std::to_chars(m_p, m_p + 22, v).ptr;
        *m_p++ = '\r';
        *m_p++ = '\n';
    }
    void real(double v, int decimals = 6)
    {
        room(48);
        const int n = formatReal(m_p, v, decimals);
        if (n >= 0) {
            m_p += n;
            return;
        }
        flushPiece();
        appendReal(m_out, v, decimals);
    }
    // A point's three pairs: group codes first, first + 10, first + 20.
    void point(int first, double x, double y, double z)
    {
        const double values[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            room(8);
            m_p = std::to_chars(m_p, m_p + 6, first + 10 * i).ptr;
            *m_p++ = '\r';
            *m_p++ = '\n';
            real(values[i]);
        }
    }
    // Appends what is left of the piece.
    void done() { flushPiece(); }

private:
    static constexpr std::size_t kRoom = 1024;
    void room(std::size_t n)
    {
        if (static_cast<std::size_t>(m_buf + kRoom - m_p) < n)
            flushPiece();
    }
    void flushPiece()
    {
        m_out.append(m_buf, static_cast<std::size_t>(m_p - m_buf));
        m_p = m_buf;
    }
    std::string &m_out;
    char m_buf[kRoom];
    char *m_p = m_buf;
};

// The text of each kind of entity, from the entity alone: the file's own thread and the
// threads that make the text of a large file use the same routines.

void makeLine(std::string &out, TBytes layer, const double *v)
{
    TPiece t(out);
    t.lit("LINE\r\n8\r\n");
    t.line(layer);
    t.point(10, v[0], v[1], v[2]);
    t.point(11, v[3], v[4], v[5]);
    t.lit("0\r\n");
    t.done();
}

void makeCircle(std::string &out, TBytes layer, const double *v)
{
    TPiece t(out);
    t.lit("CIRCLE\r\n8\r\n");
    t.line(layer);
    t.point(10, v[0], v[1], v[2]);
    t.lit("40\r\n");
    t.real(v[3]);
    t.lit("0\r\n");
    t.done();
}

void makeArc(std::string &out, TBytes layer, const double *v)
{
    TPiece t(out);
    t.lit("ARC\r\n8\r\n");
    t.line(layer);
    t.point(10, v[0], v[1], v[2]);
    t.lit("40\r\n");
    t.real(v[3]);
    t.lit("50\r\n");
    t.real(v[4]);
    t.lit("51\r\n");
    t.real(v[5]);
    t.lit("0\r\n");
    t.done();
}

// The corners as twelve values, corner by corner.
void makeFace(std::string &out, TBytes layer, const double *c, int32_t edgeFlags, bool solid)
{
    TPiece t(out);
    if (solid)
        t.lit("SOLID\r\n8\r\n");
    else
        t.lit("3DFACE\r\n8\r\n");
    t.line(layer);
    // A solid's third and fourth corners go the other way round (its outline is a "Z").
    const int order[4] = {0, 1, solid ? 3 : 2, solid ? 2 : 3};
    for (int i = 0; i < 4; ++i)
        t.point(10 + i, c[3 * order[i]], c[3 * order[i] + 1], c[3 * order[i] + 2]);
    if (!solid && edgeFlags > 0) {
        t.lit("70\r\n");
        t.integer(edgeFlags);
    }
    t.lit("0\r\n");
    t.done();
}

void makePoint(std::string &out, TBytes layer, const double *v)
{
    TPiece t(out);
    t.lit("POINT\r\n8\r\n");
    t.line(layer);
    t.point(10, v[0], v[1], v[2]);
    t.lit("0\r\n");
    t.done();
}

// v: x, y, z, height, angle.
void makeText(std::string &out, TBytes layer, TBytes text, const double *v)
{
    TPiece t(out);
    t.lit("TEXT\r\n8\r\n");
    t.line(layer);
    t.point(10, v[0], v[1], v[2]);
    t.lit("40\r\n");
    t.real(v[3]);
    t.lit("1\r\n");
    t.line(text);
    t.lit("50\r\n");
    t.real(v[4]);
    t.lit("0\r\n");
    t.done();
}

// A 2D polyline's level is its head's elevation (30): other programs take its vertices there.
void makePolylineHead(std::string &out, TBytes layer, int32_t flags, double elevation)
{
    TPiece t(out);
    t.lit("POLYLINE\r\n8\r\n");
    t.line(layer);
    t.lit("66\r\n1\r\n");
    if (!(flags & 8) && elevation != 0) {
        t.point(10, 0, 0, elevation);
        t.lit("70\r\n0\r\n");
    } else if (flags & 8) {
        t.lit("10\r\n0.0\r\n20\r\n0.0\r\n30\r\n0.0\r\n70\r\n");
        t.integer(flags);
    }
    t.lit("0\r\n");
    t.done();
}

// v: bulge, x, y, z.
void makeVertex(std::string &out, TBytes layer, int32_t flags, const double *v)
{
    TPiece t(out);
    t.lit("VERTEX\r\n8\r\n");
    t.line(layer);
    t.point(10, v[1], v[2], v[3]);
    t.lit("70\r\n");
    t.integer(flags);
    if (std::fabs(v[0]) > 1e-10) {
        t.lit("42\r\n");
        t.real(v[0], 9);
    }
    t.lit("0\r\n");
    t.done();
}

void makeSeqEnd(std::string &out, TBytes layer)
{
    TPiece t(out);
    t.lit("SEQEND\r\n8\r\n");
    t.line(layer);
    t.lit("0\r\n");
    t.done();
}

// --- The text of a large file made on several threads ----------------------------------------
//
// Once a file's text first reaches the staged file, each entity is written down as a small
// record of its values (a command) rather than as text. The commands are gathered in batches;
// a few threads turn batches into text side by side, each batch into its own buffer, and hand
// the buffers to the staged file strictly in the order the batches were made, so the file is
// the same, byte for byte, as the one the file's own thread makes. An entity's text depends on
// its values and its layer's encoded name alone (the writer numbers nothing), so no batch
// needs another's. A fixed number of batches exists at once: the file's thread waits for a
// free one when all are busy, which bounds the memory.

enum class TOp : uint8_t { Raw, Line, Circle, Arc, Face, Solid, Point, Text, PolylineHead, Vertex, SeqEnd };

// A command: its kind, the number of values, the flags, the layer's encoded name (where it lies
// and its length), for a text or raw text the length of the bytes, then the values and the
// bytes. Fields are copied in and out, unaligned.
constexpr std::size_t kHeadBytes = 1 + 1 + 4 + 8 + 8;

bool hasBytes(TOp op) { return op == TOp::Raw || op == TOp::Text; }
struct TBatch {
    std::string commands;
    std::string text;
    uint64_t order = 0;
};

// Batches kept from one large file to the next: fresh memory costs a virtual machine more to
// touch the first time than making the text in it, so the next file finds it touched. Never
// destroyed, so a file written while the program ends still finds it.
struct TBatchPool {
    std::mutex mutex;
    std::vector<std::unique_ptr<TBatch>> batches;
};

TBatchPool &batchPool()
{
    static TBatchPool *const pool = new TBatchPool;
    return *pool;
}

// Set by tests: how many threads make the text (0 the machine's choice, -1 none) and the size
// of a batch's commands (0 the usual), and whether a file starts on them from its first entity.
std::atomic<int> g_testThreads{0};
std::atomic<std::size_t> g_testBatchBytes{0};

constexpr std::size_t kBatchBytes = std::size_t(1) << 18;
constexpr std::size_t kWritebackBytes = std::size_t(8) << 20;
// The batches kept: enough for four threads; one that grew past this is not kept.
constexpr std::size_t kPooledBatches = 10;
constexpr std::size_t kPooledBytes = std::size_t(4) << 20;

// Threads beside the file's own: one fewer than the processors this process may run on, at
// most four (the disk and the page cache take the rest).
int textThreadCount()
{
    const int forced = g_testThreads.load(std::memory_order_relaxed);
    if (forced != 0)
        return forced < 0 ? 0 : forced;
    return std::clamp(platform::UsableProcessors() - 1, 0, 4);
}

// Makes the text of one command and answers the position after it.
const char *runCommand(std::string &out, const char *p)
{
    const TOp op = static_cast<TOp>(p[0]);
    const std::size_t count = static_cast<uint8_t>(p[1]);
    int32_t flags;
    std::memcpy(&flags, p + 2, 4);
    TBytes layer;
    std::memcpy(&layer.data, p + 6, 8);
    uint64_t size;
    std::memcpy(&size, p + 14, 8);
    layer.size = size;
    p += kHeadBytes;
    TBytes text{nullptr, 0};
    if (hasBytes(op)) {
        std::memcpy(&size, p, 8);
        text.size = size;
        p += 8;
    }
    double v[12];
    std::memcpy(v, p, count * sizeof(double));
    p += count * sizeof(double);
    text.data = p;
    p += text.size;
    switch (op) {
    case TOp::Raw: out.append(text.data, text.size); break;
    case TOp::Line: makeLine(out, layer, v); break;
    case TOp::Circle: makeCircle(out, layer, v); break;
    case TOp::Arc: makeArc(out, layer, v); break;
    case TOp::Face: makeFace(out, layer, v, flags, false); break;
    case TOp::Solid: makeFace(out, layer, v, flags, true); break;
    case TOp::Point: makePoint(out, layer, v); break;
    case TOp::Text: makeText(out, layer, text, v); break;
    case TOp::PolylineHead: makePolylineHead(out, layer, flags, v[0]); break;
    case TOp::Vertex: makeVertex(out, layer, flags, v); break;
    case TOp::SeqEnd: makeSeqEnd(out, layer); break;
    }
    return p;
}

} // namespace

struct TDxfPipeline {
    explicit TDxfPipeline(platform::StagedFile *file, std::size_t batchBytes) : file(file), batchBytes(batchBytes) {}
    ~TDxfPipeline()
    {
        stopThreads();
        // The batches' memory waits for the next file.
        TBatchPool &pool = batchPool();
        const std::lock_guard lock(pool.mutex);
        for (std::unique_ptr<TBatch> &b : all)
            if (pool.batches.size() < kPooledBatches && b->commands.capacity() + b->text.capacity() <= kPooledBytes)
                pool.batches.push_back(std::move(b));
    }

    // Starts `threads` threads; false when the system gives none (the caller writes alone).
    bool start(int threads)
    {
        const std::size_t batches = static_cast<std::size_t>(threads) * 2 + 2;
        {
            TBatchPool &pool = batchPool();
            const std::lock_guard lock(pool.mutex);
            while (all.size() < batches && !pool.batches.empty()) {
                all.push_back(std::move(pool.batches.back()));
                pool.batches.pop_back();
            }
        }
        while (all.size() < batches)
            all.push_back(std::make_unique<TBatch>());
        for (const std::unique_ptr<TBatch> &b : all)
            free.push_back(b.get());
        made.assign(all.size(), nullptr);
        current = take();
        try {
            for (int i = 0; i < threads; ++i)
                workers.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            if (workers.empty())
                return false;
        }
        return true;
    }

    // The batch the file's thread fills; a full one goes to the threads.
    std::string &commands()
    {
        if (current->commands.size() >= batchBytes)
            submit();
        return current->commands;
    }

    // Every batch made so far is written (or dropped after a failure).
    void drain()
    {
        if (!current->commands.empty())
            submit();
        std::unique_lock lock(mutex);
        written.wait(lock, [this] { return nextWrite == nextOrder; });
    }

    // Hands the last batches to the file and stops the threads. What a thread could not do
    // (no memory for a batch's text) is raised here.
    void finish()
    {
        drain();
        stopThreads();
        if (error)
            std::rethrow_exception(error);
    }

    platform::StagedFile *file;
    const std::size_t batchBytes;
    // Keeps the layers' encoded names the commands point into.
    std::vector<QByteArray> keep;

private:
    TBatch *take()
    {
        std::unique_lock lock(mutex);
        freed.wait(lock, [this] { return !free.empty(); });
        TBatch *b = free.back();
        free.pop_back();
        b->commands.clear();
        b->commands.reserve(batchBytes + 4096);
        b->text.reserve(2 * batchBytes + 65536);
        return b;
    }

    void submit()
    {
        {
            const std::lock_guard lock(mutex);
            current->order = nextOrder++;
            queue.push_back(current);
        }
        ready.notify_one();
        current = take();
    }

    void stopThreads()
    {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        ready.notify_all();
        written.notify_all();
        for (std::thread &t : workers)
            t.join();
        workers.clear();
    }

    void work()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            ready.wait(lock, [this] { return stop || !queue.empty(); });
            if (stop)
                return;
            TBatch *b = queue.front();
            queue.pop_front();
            const bool skip = failed;
            lock.unlock();
            b->text.clear();
            if (!skip) {
                try {
                    const char *p = b->commands.data();
                    const char *end = p + b->commands.size();
                    while (p < end)
                        p = runCommand(b->text, p);
                } catch (...) {
                    b->text.clear();
                    lock.lock();
                    if (!error)
                        error = std::current_exception();
                    failed = true;
                    lock.unlock();
                }
            }
            lock.lock();
            made[b->order % made.size()] = b;
            // The batches reach the file in the order they were made: the thread that finds the
            // next one made writes it, and those made after it, while the others go on.
            if (!writing)
                writeMade(lock);
        }
    }

    void writeMade(std::unique_lock<std::mutex> &lock)
    {
        writing = true;
        while (!stop && made[nextWrite % made.size()]) {
            TBatch *b = std::exchange(made[nextWrite % made.size()], nullptr);
            if (!failed && !b->text.empty()) {
                lock.unlock();
                // A file that failed keeps its failure for the end of file. The system is asked
                // to start putting the bytes on the disk every few megabytes, not after each
                // batch: the writing is the one step the threads cannot share.
                const bool ok = file->write(b->text.data(), static_cast<qint64>(b->text.size()));
                sinceWriteback += b->text.size();
                if (ok && sinceWriteback >= kWritebackBytes) {
                    file->startWriteback();
                    sinceWriteback = 0;
                }
                lock.lock();
                if (!ok)
                    failed = true;
            }
            ++nextWrite;
            free.push_back(b);
            written.notify_all();
            freed.notify_one();
        }
        writing = false;
    }

    std::mutex mutex;
    std::condition_variable ready, written, freed;
    std::deque<TBatch *> queue;
    // Batches made into text and waiting for the ones before them, each at its order modulo
    // the number of batches (no more than that many are ever on their way).
    std::vector<TBatch *> made;
    bool writing = false;
    std::size_t sinceWriteback = 0;
    std::vector<std::unique_ptr<TBatch>> all;
    std::vector<TBatch *> free;
    TBatch *current = nullptr;
    uint64_t nextOrder = 0, nextWrite = 0;
    bool stop = false, failed = false;
    std::exception_ptr error;
    std::vector<std::thread> workers;
};

void DxfSetWriteThreadsForTests(int threads, std::size_t batchBytes)
{
    g_testThreads.store(threads, std::memory_order_relaxed);
    g_testBatchBytes.store(batchBytes, std::memory_order_relaxed);
}

namespace {

// From here on the file's entities are made on other threads (when the system has any).
void startPipeline(TDxfFile &f)
{
    const int threads = textThreadCount();
    if (threads <= 0 || !f.staged)
        return;
    const std::size_t forced = g_testBatchBytes.load(std::memory_order_relaxed);
    auto p = std::make_shared<TDxfPipeline>(f.staged.get(), forced ? forced : kBatchBytes);
    if (!p->start(threads))
        return;
    p->keep.reserve(static_cast<std::size_t>(f.encoded.size()) + 64);
    for (auto it = f.encoded.cbegin(); it != f.encoded.cend(); ++it)
        p->keep.push_back(it.value());
    f.pipeline = std::move(p);
}

void spill(TDxfFile &f)
{
    if (!f.staged || f.text.size() < kSpillAt)
        return;
    // A file that failed keeps its failure for the end of file; the text is dropped.
    if (f.staged->write(f.text.data(), static_cast<qint64>(f.text.size())))
        f.staged->startWriteback();
    f.text.clear();
    if (!f.pipeline)
        startPipeline(f);
}

// The layer's encoded name, looked up once per name and file.
const QByteArray &layerBytesOf(TDxfFile &f, const QString &s)
{
    auto it = f.encoded.constFind(s);
    if (it == f.encoded.constEnd()) {
        if (f.encoded.size() > 4096) {
            // The commands not yet made into text point into the names kept.
            if (f.pipeline) {
                f.pipeline->drain();
                f.pipeline->keep.clear();
            }
            f.encoded.clear();
        }
        it = f.encoded.insert(s, layerBytes(s));
        if (f.pipeline)
            f.pipeline->keep.push_back(it.value());
    }
    return it.value();
}

void appendCommand(std::string &out, TOp op, TBytes layer, int32_t flags, const double *v, int count, TBytes text)
{
    const std::size_t at = out.size();
    const std::size_t values = static_cast<std::size_t>(count) * sizeof(double);
    const std::size_t bytes = hasBytes(op) ? 8 + text.size : 0;
    out.resize(at + kHeadBytes + values + bytes);
    char *q = out.data() + at;
    q[0] = static_cast<char>(op);
    q[1] = static_cast<char>(count);
    std::memcpy(q + 2, &flags, 4);
    std::memcpy(q + 6, &layer.data, 8);
    uint64_t size = layer.size;
    std::memcpy(q + 14, &size, 8);
    q += kHeadBytes;
    if (hasBytes(op)) {
        size = text.size;
        std::memcpy(q, &size, 8);
        q += 8;
    }
    if (values > 0)
        std::memcpy(q, v, values);
    q += values;
    if (text.size > 0)
        std::memcpy(q, text.data, text.size);
}

// Writes an entity down as a command for the text threads, after the text written since the
// last entity, as it is.
void command(TDxfFile &f, TOp op, const QByteArray &layer, int32_t flags, const double *v, int count,
             TBytes text = {nullptr, 0})
{
    TDxfPipeline &p = *f.pipeline;
    if (!f.text.empty()) {
        appendCommand(p.commands(), TOp::Raw, {nullptr, 0}, 0, nullptr, 0, {f.text.data(), f.text.size()});
        f.text.clear();
    }
    appendCommand(p.commands(), op, bytesOf(layer), flags, v, count, text);
}

} // namespace

namespace {

struct TRgb {
    int r, g, b;
};

// The standard colour table: 1-9 as the reader reads them, 10-249 twenty-four hues in steps
// of 15 degrees, each at five brightnesses, full and half saturated; 250-255 greys.
std::array<TRgb, 256> colourTable()
{
    std::array<TRgb, 256> t{};
    t[1] = {255, 0, 0};
    t[2] = {255, 255, 0};
    t[3] = {0, 255, 0};
    t[4] = {0, 255, 255};
    t[5] = {0, 0, 255};
    t[6] = {255, 0, 255};
    t[7] = {255, 255, 255};
    t[8] = {128, 128, 128};
    t[9] = {192, 192, 192};
    static constexpr int kValues[5] = {255, 165, 127, 76, 38};
    for (int i = 10; i < 250; ++i) {
        const int hue = (i / 10 - 1) * 15, v = kValues[(i % 10) / 2];
        const int low = (i % 2) ? v / 2 : 0;
        // The colour on the hue circle: the largest component v, the smallest `low`, the third
        // between them by the position within the 60-degree sector.
        const int sector = hue / 60;
        const double f = (hue % 60) / 60.0;
        const int rising = low + static_cast<int>((v - low) * f), falling = low + static_cast<int>((v - low) * (1 - f));
        switch (sector) {
        case 0: t[static_cast<std::size_t>(i)] = {v, rising, low}; break;
        case 1: t[static_cast<std::size_t>(i)] = {falling, v, low}; break;
        case 2: t[static_cast<std::size_t>(i)] = {low, v, rising}; break;
        case 3: t[static_cast<std::size_t>(i)] = {low, falling, v}; break;
        case 4: t[static_cast<std::size_t>(i)] = {rising, low, v}; break;
        default: t[static_cast<std::size_t>(i)] = {v, low, falling}; break;
        }
    }
    static constexpr int kGreys[6] = {51, 80, 105, 130, 190, 255};
    for (int i = 0; i < 6; ++i)
        t[static_cast<std::size_t>(250 + i)] = {kGreys[i], kGreys[i], kGreys[i]};
    return t;
}

} // namespace

int32_t DxfStandardColour(int32_t number)
{
    if (number < 0 || number > 255)
        return 0;
    static const std::array<TRgb, 256> table = colourTable();
    const TRgb &c = table[static_cast<std::size_t>(number)];
    return static_cast<int32_t>(c.r | (c.g << 8) | (c.b << 16));
}

int32_t DxfColourNumber(int32_t rgb)
{
    const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    if ((r == 0 && g == 0 && b == 0) || (r == 255 && g == 255 && b == 255))
        return 7;
    static const std::array<TRgb, 256> table = colourTable();
    int32_t best = 1;
    long bestDistance = -1;
    // 7 and 255 are white; the first of equally near colours wins, so the reader's own
    // numbers come before their repeats in the table.
    for (int32_t i = 1; i < 255; ++i) {
        if (i == 7)
            continue;
        const TRgb &c = table[static_cast<std::size_t>(i)];
        const long d = long(c.r - r) * (c.r - r) + long(c.g - g) * (c.g - g) + long(c.b - b) * (c.b - b);
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QByteArray DxfFormatReal(double value, int decimals)
{
    std::string out;
    appendReal(out, value, decimals);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size() - 2));
}

void DxfOpenWrite(TDxfFile &f, const QString &fileName)
{
    f.fileName = fileName;
    f.text.clear();
    f.open = true;
    f.pipeline.reset();
    f.staged.reset();
    if (!fileName.isEmpty()) {
        f.staged = std::make_unique<platform::StagedFile>(fileName);
        f.staged->open();
        f.staged->removeReplacedInBackground(true);
        f.text.reserve(kSpillAt + (std::size_t(1) << 16));
        if (g_testThreads.load(std::memory_order_relaxed) > 0)
            startPipeline(f);
    } else {
        f.text.reserve(std::size_t(1) << 20);
    }
}

void DxfWriteHeader(TDxfFile &f)
{
    for (const char *s : {"0", "SECTION", "2", "HEADER", "9", "$LTSCALE", "40", "35", "0", "ENDSEC"})
        line(f, s);
}

void DxfBeginTables(TDxfFile &f)
{
    for (const char *s : {"0", "SECTION", "2", "TABLES"})
        line(f, s);
}

void DxfWriteLineTypeTable(TDxfFile &f)
{
    for (const char *s : {"0", "TABLE", "2", "LTYPE", "70", "1", "0", "LTYPE", "2", "CONTINUOUS", "70", "64", "3",
                          "LINEA CONTINUA", "72", "65", "73", "0", "40", "0.0", "0", "ENDTAB"})
        line(f, s);
}

void DxfBeginLayerTable(TDxfFile &f, int32_t count)
{
    for (const char *s : {"0", "TABLE", "2", "LAYER", "70"})
        line(f, s);
    integer(f, count);
    line(f, "0");
}

void DxfWriteLayer(TDxfFile &f, const QString &name, int32_t colour)
{
    line(f, "LAYER");
    line(f, "2");
    line(f, layerBytes(name));
    line(f, "70");
    line(f, "0");
    line(f, "62");
    integer(f, colour);
    line(f, "6");
    line(f, "CONTINUOUS");
    line(f, "0");
}

void DxfEndTable(TDxfFile &f) { line(f, "ENDTAB"); }

void DxfWriteStyleTable(TDxfFile &f, const QString &fontFile, double height)
{
    for (const char *s : {"0", "TABLE", "2", "STYLE", "70", "1", "0", "STYLE", "2", "STANDARD", "70", "64", "40",
                          "0.0", "41", "1.0", "50", "0.0", "71", "0"})
        line(f, s);
    real(f, "42", height);
    line(f, "3");
    text(f, fontFile);
    line(f, "0");
    line(f, "ENDTAB");
}

void DxfEndSection(TDxfFile &f)
{
    line(f, "0");
    line(f, "ENDSEC");
}

void DxfWriteBlocks(TDxfFile &f)
{
    for (const char *s : {"0", "SECTION", "2", "BLOCKS", "0", "ENDSEC"})
        line(f, s);
}

void DxfBeginEntities(TDxfFile &f)
{
    for (const char *s : {"0", "SECTION", "2", "ENTITIES", "0"})
        line(f, s);
}

void DxfWriteLine(TDxfFile &f, const QString &layer, double x1, double y1, double z1, double x2, double y2,
                  double z2)
{
    const double v[6] = {x1, y1, z1, x2, y2, z2};
    const QByteArray &l = layerBytesOf(f, layer);
    if (f.pipeline)
        return command(f, TOp::Line, l, 0, v, 6);
    makeLine(f.text, bytesOf(l), v);
    spill(f);
}

void DxfWriteCircle(TDxfFile &f, const QString &layer, double x, double y, double z, double r)
{
    const double v[4] = {x, y, z, r};
    const QByteArray &l = layerBytesOf(f, layer);
    if (f.pipeline)
        return command(f, TOp::Circle, l, 0, v, 4);
    makeCircle(f.text, bytesOf(l), v);
    spill(f);
}

void DxfWriteArc(TDxfFile &f, const QString &layer, double x, double y, double z, double r, double a1, double a2)
{
    const double v[6] = {x, y, z, r, a1, a2};
    const QByteArray &l = layerBytesOf(f, layer);
    if (f.pipeline)
        return command(f, TOp::Arc, l, 0, v, 6);
    makeArc(f.text, bytesOf(l), v);
    spill(f);
}

void DxfWriteFace(TDxfFile &f, const QString &layer, const std::array<std::array<double, 3>, 4> &c,
                  int32_t edgeFlags, bool solid)
{
    double v[12];
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            v[3 * i + k] = c[i][k];
    const QByteArray &l = layerBytesOf(f, layer);
    if (f.pipeline)
        return command(f, solid ? TOp::Solid : TOp::Face, l, edgeFlags, v, 12);
    makeFace(f.text, bytesOf(l), v, edgeFlags, solid);
    spill(f);
}

void DxfWritePoint(TDxfFile &f, const QString &layer, double x, double y, double z)
{
    const double v[3] = {x, y, z};
    const QByteArray &l = layerBytesOf(f, layer);
    if (f.pipeline)
        return command(f, TOp::Point, l, 0, v, 3);
    makePoint(f.text, bytesOf(l), v);
    spill(f);
}

void DxfWriteText(TDxfFile &f, const QString &layer, const QString &text, double x, double y, double z, double height,
                  double angle)
{
    const double v[5] = {x, y, z, height, angle};
    const QByteArray &l = layerBytesOf(f, layer);
    const QByteArray t = oneLine(text);
    if (f.pipeline)
        return command(f, TOp::Text, l, 0, v, 5, bytesOf(t));
    makeText(f.text, bytesOf(l), bytesOf(t), v);
    spill(f);
}

void DxfWritePolylineHead(TDxfFile &f, int32_t flags, const QString &layer, double elevation)
{
    const QByteArray &l = layerBytesOf(f, layer);
    if (f.pipeline)
        return command(f, TOp::PolylineHead, l, flags, &elevation, 1);
    makePolylineHead(f.text, bytesOf(l), flags, elevation);
    spill(f);
}

void DxfWriteVertex(TDxfFile &f, const QString &layer, int32_t flags, double bulge, double x, double y, double z)
{
    const double v[4] = {bulge, x, y, z};
    const QByteArray &l = layerBytesOf(f, layer);
    if (f.pipeline)
        return command(f, TOp::Vertex, l, flags, v, 4);
    makeVertex(f.text, bytesOf(l), flags, v);
    spill(f);
}

void DxfWriteSeqEnd(TDxfFile &f, const QString &layer)
{
    const QByteArray &l = layerBytesOf(f, layer);
    if (f.pipeline)
        return command(f, TOp::SeqEnd, l, 0, nullptr, 0);
    makeSeqEnd(f.text, bytesOf(l));
    spill(f);
}

void DxfEndEntities(TDxfFile &f) { line(f, "ENDSEC"); line(f, "0"); }

void DxfWriteEof(TDxfFile &f, const QString &extentsLine)
{
    f.text.append("EOF\r\n");
    if (!extentsLine.isEmpty())
        f.text.append(platform::encode1252(extentsLine).toStdString());
    f.open = false;
    if (!f.staged) {
        QString error;
        const QByteArray bytes = QByteArray::fromRawData(f.text.data(), static_cast<qsizetype>(f.text.size()));
        if (!platform::writeFileAtomic(f.fileName, bytes, &error))
            throw EDrawingFile(error);
        f.text.clear();
        return;
    }
    // The rest of the text, then the file takes the target's place.
    const std::unique_ptr<platform::StagedFile> staged = std::move(f.staged);
    if (const std::shared_ptr<TDxfPipeline> pipeline = std::move(f.pipeline))
        pipeline->finish();
    platform::FileFailure failure;
    const bool ok = staged->write(f.text.data(), static_cast<qint64>(f.text.size())) && staged->finish() &&
                    platform::commitStagedFiles({staged.get()}, &failure);
    f.text.clear();
    if (!ok) {
        if (staged->failure().error != 0)
            failure = staged->failure();
        throw EDrawingFile(platform::describeFileFailure(failure));
    }
}

} // namespace drawing
