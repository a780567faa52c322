// The drawing's entity records, the list that owns them and hands out handles, and the undo levels.
#include "drawing/core/cadMemlist.h"

#include "drawing/core/FileProgress.h"
#include "drawing/core/adeguamenti.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/core/textfile.h"

#include "platform/core/blocksupply.h"
#include "platform/core/safefile.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVX_RECORDS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TVX_RECORDS_ASAN 1
#endif
#if defined(TVX_RECORDS_ASAN)
#include <sanitizer/asan_interface.h>
#define TVX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define TVX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define TVX_POISON(p, n) ((void)(p), (void)(n))
#define TVX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace drawing {

// --- TEntityRecord ------------------------------------------------------------------------

namespace {

bool inside(int offset, int size)
{
    return offset >= 0 && size >= 0 && offset + size <= TEntityRecord::kSize;
}

// On a little-endian host the stored bytes are the value's own: one copy instead of a loop
// over the bytes (every field of every record read or written goes through here).
uint64_t readLE(const uint8_t *p, int n)
{
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (n == 8) {
            std::memcpy(&v, p, 8);
            return v;
        }
        if (n == 4) {
            uint32_t w;
            std::memcpy(&w, p, 4);
            return w;
        }
    }
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void writeLE(uint8_t *p, int n, uint64_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (n == 8) {
            std::memcpy(p, &v, 8);
            return;
        }
        if (n == 4) {
            const auto w = static_cast<uint32_t>(v);
            std::memcpy(p, &w, 4);
            return;
        }
    }
    for (int i = 0; i < n; ++i) {
        p[i] = static_cast<uint8_t>(v & 0xFF);
        v >>= 8;
    }
}

} // namespace

int32_t TEntityRecord::int32At(int offset) const
{
    if (!inside(offset, 4))
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(readLE(bytes.data() + offset, 4)));
}

void TEntityRecord::setInt32At(int offset, int32_t value)
{
    if (inside(offset, 4))
        writeLE(bytes.data() + offset, 4, static_cast<uint32_t>(value));
}

int16_t TEntityRecord::int16At(int offset) const
{
    if (!inside(offset, 2))
        return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(readLE(bytes.data() + offset, 2)));
}

void TEntityRecord::setInt16At(int offset, int16_t value)
{
    if (inside(offset, 2))
        writeLE(bytes.data() + offset, 2, static_cast<uint16_t>(value));
}

double TEntityRecord::doubleAt(int offset) const
{
    if (!inside(offset, 8))
        return 0.0;
    return std::bit_cast<double>(readLE(bytes.data() + offset, 8));
}

void TEntityRecord::setDoubleAt(int offset, double value)
{
    if (inside(offset, 8))
        writeLE(bytes.data() + offset, 8, std::bit_cast<uint64_t>(value));
}

TRpoint TEntityRecord::pointAt(int offset) const
{
    return TRpoint{doubleAt(offset), doubleAt(offset + 8), doubleAt(offset + 16)};
}

void TEntityRecord::setPointAt(int offset, const TRpoint &p)
{
    if (!inside(offset, 24))
        return;
    setDoubleAt(offset, p.x);
    setDoubleAt(offset + 8, p.y);
    setDoubleAt(offset + 16, p.z);
}

uint8_t TEntityRecord::byteAt(int offset) const
{
    return inside(offset, 1) ? bytes[offset] : 0;
}

void TEntityRecord::setByteAt(int offset, uint8_t value)
{
    if (inside(offset, 1))
        bytes[offset] = value;
}

QString TEntityRecord::textAt(int offset, int room) const
{
    if (room < 0 || !inside(offset, 1))
        return QString();
    // The field must fit the record; a room that would run past the end shrinks to what is left.
    room = std::min(room, kSize - offset - 1);
    const int length = std::min<int>(bytes[offset], room);
    return platform::decode1252(
        QByteArray(reinterpret_cast<const char *>(bytes.data() + offset + 1), length));
}

void TEntityRecord::setTextAt(int offset, int room, const QString &text)
{
    if (room < 0 || !inside(offset, 1))
        return;
    room = std::min({room, kSize - offset - 1, 255});
    QByteArray encoded = platform::encode1252(text);
    if (encoded.size() > room)
        encoded.truncate(room);
    bytes[offset] = static_cast<uint8_t>(encoded.size());
    std::memcpy(bytes.data() + offset + 1, encoded.constData(), encoded.size());
}

int32_t TEntityRecord::usedLayer() const
{
    const int32_t l = layer();
    return (l >= 0 && l <= 999) ? l : 0;
}

int TEntityRecord::absType() const
{
    return std::abs(static_cast<int>(type()));
}

double TEntityRecord::usedSweep() const
{
    const double s = sweep();
    if (!std::isfinite(s))
        return 0.0;
    constexpr double kFull = 2.0 * std::numbers::pi;
    return std::clamp(s, -kFull, kFull);
}

// --- TcadList -----------------------------------------------------------------------------

struct TcadList::Node {
    TEntityRecord record; // first member: a record's address is its node's address
    int32_t handle;
};
static_assert(std::is_standard_layout_v<TEntityRecord>);
static_assert(std::is_trivially_destructible_v<TEntityRecord>);

namespace {

// Ids are shared by every list of the process so that a handle never names a record of another
// list; they only grow, which keeps each list's slots in id order.
std::atomic<int32_t> g_nextHandle{1};

int32_t takeHandles(int64_t count)
{
    int32_t first = g_nextHandle.load();
    for (;;) {
        if (count < 0 || int64_t(first) + count >= int64_t(INT32_MAX))
            throw EDrawingFile(TranslateText(QStringLiteral("Esauriti gli identificativi delle entità")));
        if (g_nextHandle.compare_exchange_weak(first, static_cast<int32_t>(first + count)))
            return first;
    }
}

} // namespace

uint64_t TcadList::nextInstance()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

TcadList::TcadList() = default;

TcadList::TcadList(WithoutHandles) : m_handles(false) {}

TcadList::~TcadList()
{
    FreeAll();
}

TcadList::Node *TcadList::nodeOf(const TEntityRecord *record)
{
    return reinterpret_cast<Node *>(const_cast<TEntityRecord *>(record));
}

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

} // namespace

TcadList::Node *TcadList::allocNode()
{
    if (m_freeNodes) {
        Node *n = m_freeNodes;
        TVX_UNPOISON(n, sizeof(Node));
        std::memcpy(&m_freeNodes, n->record.bytes.data(), sizeof(Node *));
        return n;
    }
    if (m_blockUsed == m_blockRoom) {
        constexpr std::size_t kFirstNodes = 16, kLargestNodes = kHugePage / sizeof(Node);
        const std::size_t room = m_blocks.empty() ? kFirstNodes : std::min(m_blockRoom * 2, kLargestNodes);
        Block b{nullptr, room * sizeof(Node), false};
        if (room == kLargestNodes) {
            b.bytes = kHugePage;
            b.mapped = true;
            b.data = static_cast<std::byte *>(m_blockSupply ? m_blockSupply->take() : platform::AllocateLargeBlock(b.bytes));
        } else {
            b.data = static_cast<std::byte *>(::operator new(b.bytes));
        }
        m_blocks.push_back(b);
        m_blockRoom = room;
        m_blockUsed = 0;
    }
    return reinterpret_cast<Node *>(m_blocks.back().data + m_blockUsed++ * sizeof(Node));
}

void TcadList::releaseNode(Node *node)
{
    if (!node)
        return;
    std::memcpy(node->record.bytes.data(), &m_freeNodes, sizeof(Node *));
    m_freeNodes = node;
    // A sanitizer build still catches a record used after it was freed.
    TVX_POISON(node, sizeof(Node));
}

void TcadList::releaseAllNodes()
{
    for (const Block &b : m_blocks) {
        TVX_UNPOISON(b.data, b.bytes);
        if (b.mapped)
            platform::FreeLargeBlock(b.data, b.bytes);
        else
            ::operator delete(b.data);
    }
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_blockRoom = m_blockUsed = 0;
    m_freeNodes = nullptr;
}

TcadList::Node *TcadList::newNode(const TEntityRecord &record)
{
    const int32_t handle = m_handles ? takeHandles(1) : -1;
    return new (allocNode()) Node{record, handle};
}

namespace {

// Removed slots left in the table before a removal settles them by itself (besides more than
// the slots left): a small drawing keeps a few until its next walk.
constexpr int64_t kSettleFrom = 65536;

int64_t lowBit(int64_t i)
{
    return i & -i;
}

} // namespace

void TcadList::buildTree() const
{
    const int64_t n = static_cast<int64_t>(m_slots.size());
    m_tree.assign(static_cast<size_t>(n + 1), 0);
    for (int64_t p = 0; p < n; ++p)
        if (m_slots[static_cast<size_t>(p)].removed)
            m_tree[static_cast<size_t>(p + 1)] = 1;
    for (int64_t i = 1; i <= n; ++i)
        if (const int64_t j = i + lowBit(i); j <= n)
            m_tree[static_cast<size_t>(j)] += m_tree[static_cast<size_t>(i)];
}

int64_t TcadList::removedBefore(int64_t slot) const
{
    int64_t sum = 0;
    for (int64_t j = slot; j > 0; j -= lowBit(j))
        sum += m_tree[static_cast<size_t>(j)];
    return sum;
}

int64_t TcadList::slotOf(int32_t index) const
{
    const int64_t i = index;
    if (m_removed == 0 || i < m_firstRemoved)
        return i;
    if (i + m_removed > m_lastRemoved)
        return i + m_removed;
    // Between the first and the last removed slot: a walk goes on from the index before.
    if (m_cursorIndex >= 0 && (i == m_cursorIndex || i == m_cursorIndex + 1)) {
        int64_t slot = m_cursorSlot;
        if (i != m_cursorIndex)
            for (++slot; m_slots[static_cast<size_t>(slot)].removed; ++slot) {
            }
        m_cursorIndex = i;
        m_cursorSlot = slot;
        return slot;
    }
    if (m_tree.empty())
        buildTree();
    // The largest slot count whose slots hold no more than i records is the slot of index i.
    const int64_t n = static_cast<int64_t>(m_slots.size());
    int64_t slot = 0, rest = i;
    for (int64_t step = static_cast<int64_t>(std::bit_floor(static_cast<uint64_t>(n))); step > 0; step >>= 1) {
        const int64_t next = slot + step;
        if (next <= n) {
            const int64_t kept = step - m_tree[static_cast<size_t>(next)];
            if (kept <= rest) {
                slot = next;
                rest -= kept;
            }
        }
    }
    m_cursorIndex = i;
    m_cursorSlot = slot;
    return slot;
}

int64_t TcadList::indexOfSlot(int64_t slot) const
{
    if (m_removed == 0 || slot < m_firstRemoved)
        return slot;
    if (slot > m_lastRemoved)
        return slot - m_removed;
    if (m_cursorIndex >= 0 && slot == m_cursorSlot)
        return m_cursorIndex;
    if (m_tree.empty())
        buildTree();
    return slot - removedBefore(slot);
}

void TcadList::removeSlot(int64_t slot)
{
    Slot &s = m_slots[static_cast<size_t>(slot)];
    releaseNode(s.node);
    s.node = nullptr;
    s.removed = 1;
    if (m_removed == 0) {
        m_firstRemoved = m_lastRemoved = slot;
    } else {
        m_firstRemoved = std::min(m_firstRemoved, slot);
        m_lastRemoved = std::max(m_lastRemoved, slot);
    }
    ++m_removed;
    if (!m_tree.empty())
        for (int64_t j = slot + 1; j < static_cast<int64_t>(m_tree.size()); j += lowBit(j))
            ++m_tree[static_cast<size_t>(j)];
    m_cursorIndex = m_cursorSlot = -1;
}

void TcadList::pushSlot(Node *node)
{
    m_slots.push_back(Slot{node, node->handle, 0});
    if (!m_tree.empty()) {
        // The new entry counts the removed slots of its span before it (the new slot is not one).
        const int64_t k = static_cast<int64_t>(m_slots.size());
        m_tree.push_back(static_cast<int32_t>(removedBefore(k - 1) - removedBefore(k - lowBit(k))));
    }
}

void TcadList::Settle() const
{
    if (m_removed == 0)
        return;
    std::erase_if(m_slots, [](const Slot &s) { return s.removed != 0; });
    m_removed = 0;
    m_firstRemoved = 0;
    m_lastRemoved = -1;
    std::vector<int32_t>().swap(m_tree);
    m_cursorIndex = m_cursorSlot = -1;
}

TEntityRecord *TcadList::RecordAt(int32_t index)
{
    if (index < 0 || index > LastIndex())
        return nullptr;
    Node *n = m_slots[static_cast<size_t>(slotOf(index))].node;
    return n ? &n->record : nullptr;
}

const TEntityRecord *TcadList::RecordAt(int32_t index) const
{
    return const_cast<TcadList *>(this)->RecordAt(index);
}

int32_t TcadList::HandleAt(int32_t index) const
{
    if (index < 0)
        return -1;
    if (index > LastIndex())
        throw EDrawingFile(TranslateText(QStringLiteral("Indice di entità fuori dai limiti (%1)")).arg(index));
    const Slot &s = m_slots[static_cast<size_t>(slotOf(index))];
    return s.node ? s.handle : -1;
}

int32_t TcadList::HandleOrNone(const TEntityRecord *record)
{
    return record ? nodeOf(record)->handle : -1;
}

int32_t TcadList::IndexOfHandle(int32_t handle) const
{
    if (handle <= 0)
        return -1;
    auto it = std::lower_bound(m_slots.begin(), m_slots.end(), handle,
                               [](const Slot &s, int32_t h) { return s.handle < h; });
    if (it == m_slots.end() || it->handle != handle || !it->node || it->removed)
        return -1;
    return static_cast<int32_t>(indexOfSlot(it - m_slots.begin()));
}

TEntityRecord *TcadList::AddRecord(const TEntityRecord &record)
{
    Node *n = newNode(record);
    pushSlot(n);
    return &n->record;
}

TcadList::TAppendRun::TAppendRun(TcadList &list) : m_list(list)
{
    if (list.m_blockSupply)
        return; // a run within a run: the outer one keeps the supply
    list.m_blockSupply = platform::LargeBlockSupply::start(kHugePage);
    m_started = list.m_blockSupply != nullptr;
}

TcadList::TAppendRun::~TAppendRun()
{
    if (m_started)
        m_list.m_blockSupply.reset();
}

void TcadList::ReserveSlots(int32_t more)
{
    // Growth stays geometric, so that many small reservations on one list cost no more than
    // the appends themselves.
    const std::size_t needed = m_slots.size() + static_cast<std::size_t>(std::max(more, 0));
    if (needed > m_slots.capacity())
        m_slots.reserve(std::max(needed, 2 * m_slots.capacity()));
}

void TcadList::GetRecord(int32_t index, TEntityRecord &out) const
{
    const TEntityRecord *r = RecordAt(index);
    if (!r)
        throw EDrawingFile(TranslateText(QStringLiteral("Indice di entità fuori dai limiti (%1)")).arg(index));
    out = *r;
}

void TcadList::PutRecord(const TEntityRecord &record, int32_t index)
{
    if (TEntityRecord *r = RecordAt(index)) {
        *r = record;
        NoteChanged(index);
    }
}

void TcadList::NoteChanged(int32_t index)
{
    m_changeLog.push_back(index);
    // The log only has to reach back to the last reader; a long one is cheaper to forget (the
    // readers then start afresh) than to keep.
    if (m_changeLog.size() > std::max<std::size_t>(65536, m_slots.size() / 4))
        forgetChanges();
}

void TcadList::forgetChanges()
{
    m_changeBase += m_changeLog.size() + 1;
    m_changeLog.clear();
}

bool TcadList::ChangesSince(uint64_t serial, std::vector<int32_t> &out) const
{
    out.clear();
    if (serial < m_changeBase || serial > ChangeSerial())
        return false;
    out.assign(m_changeLog.begin() + static_cast<std::ptrdiff_t>(serial - m_changeBase), m_changeLog.end());
    return true;
}

void TcadList::noteLayoutChange()
{
    ++m_layoutSerial;
    forgetChanges();
}

void TcadList::FreeRecord(int32_t index)
{
    if (index < 0 || index > LastIndex())
        return;
    Slot &s = m_slots[static_cast<size_t>(slotOf(index))];
    if (!s.node)
        return;
    releaseNode(s.node);
    s.node = nullptr;
    NoteChanged(index);
}

void TcadList::DeleteRecord(int32_t index)
{
    DeleteRange(index, 1);
}

void TcadList::DeleteRange(int32_t first, int32_t count)
{
    if (first < 0 || count <= 0 || first > LastIndex())
        return;
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t(first) + count, Count()));
    // The slots are marked, not taken out of the table: a removal from the front of a large
    // drawing does not move the rest.
    int64_t slot = slotOf(first);
    for (int32_t i = first; i < end; ++i, ++slot) {
        while (m_slots[static_cast<size_t>(slot)].removed)
            ++slot;
        removeSlot(slot);
    }
    noteLayoutChange();
    // Once they outnumber the slots left, dropping them costs less than the removals did.
    if (m_removed > std::max<int64_t>(kSettleFrom, Count()))
        Settle();
}

void TcadList::Pack()
{
    Settle();
    std::erase_if(m_slots, [](const Slot &s) { return s.node == nullptr; });
    noteLayoutChange();
}

void TcadList::FreeAll()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_removed = 0;
    m_firstRemoved = 0;
    m_lastRemoved = -1;
    std::vector<int32_t>().swap(m_tree);
    m_cursorIndex = m_cursorSlot = -1;
    releaseAllNodes();
    noteLayoutChange();
}

void TcadList::appendLoaded(const uint8_t *data, int64_t count)
{
    int32_t handle = m_handles ? takeHandles(count) : -1;
    for (int64_t i = 0; i < count; ++i) {
        Node *n = allocNode();
        std::memcpy(n->record.bytes.data(), data + i * TEntityRecord::kSize, TEntityRecord::kSize);
        n->handle = m_handles ? handle++ : -1;
        pushSlot(n);
    }
}

void TcadList::LoadFromFile(const QString &fileName, int32_t &errorFlag, TFileProgress *progress)
{
    // A save of this drawing killed half-way: its family switch is finished (so the drawing and
    // its settings read next are of one save) and its hidden copies go before anything is read.
    platform::tidyAfterKilledSaves(fileName);
    const int32_t allowed = AggiornaFileDis(fileName);
    FreeAll();
    m_loadedBytes = m_fileBytes = 0;
    if (allowed == 0) {
        errorFlag = 1;
        return;
    }
    errorFlag = 0;
    const QByteArray encoded = QFile::encodeName(fileName);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EDrawingFile(platform::describeFileFailure(platform::readFailure(fileName, errno)));
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        throw EDrawingFile(platform::describeFileFailure(platform::readFailure(fileName, e)));
    }
    const int64_t n = int64_t(st.st_size) / TEntityRecord::kSize;
    m_fileBytes = st.st_size;
    m_slots.reserve(static_cast<size_t>(n));
    // Read in blocks of whole records, no larger than the file: a huge drawing never needs the
    // whole file in memory, a small one pays for no more than it holds.
    constexpr int64_t kBlock = 8192;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(std::min(kBlock, std::max<int64_t>(n, 1)) * TEntityRecord::kSize)]);
    int64_t done = 0;
    while (done < n) {
        const int64_t want = std::min(kBlock, n - done);
        const int64_t bytes = want * TEntityRecord::kSize;
        int64_t got = 0;
        while (got < bytes) {
            const ssize_t r = ::read(fd, buffer.get() + got, size_t(bytes - got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                const int e = r < 0 ? errno : 0;
                ::close(fd);
                if (e != 0) {
                    FreeAll();
                    throw EDrawingFile(platform::describeFileFailure(platform::readFailure(fileName, e)));
                }
                // The file shrank while it was read: keep the whole records it gave.
                appendLoaded(buffer.get(), got / TEntityRecord::kSize);
                m_loadedBytes = (done + got / TEntityRecord::kSize) * TEntityRecord::kSize;
                return;
            }
            got += r;
        }
        appendLoaded(buffer.get(), want);
        done += want;
        if (progress)
            progress->Step(done);
    }
    ::close(fd);
    m_loadedBytes = n * TEntityRecord::kSize;
}

void TcadList::StageToFile(platform::StagedFile &file, TFileProgress *progress) const
{
    if (!file.open())
        throw EDrawingFile(platform::describeFileFailure(file.failure()));
    // Written in blocks so a huge drawing needs no second copy in memory; the block is no larger
    // than the drawing.
    constexpr size_t kBlock = 8192;
    const size_t records = std::min<size_t>(kBlock, std::max<size_t>(m_slots.size(), 1));
    std::unique_ptr<char[]> buffer(new char[records * TEntityRecord::kSize]);
    const size_t room = records * TEntityRecord::kSize;
    size_t used = 0;
    int64_t written = 0;
    auto flush = [&] {
        if (used > 0 && !file.write(buffer.get(), qint64(used)))
            throw EDrawingFile(platform::describeFileFailure(file.failure()));
        written += int64_t(used / TEntityRecord::kSize);
        used = 0;
        if (progress)
            progress->Step(written);
    };
    for (const Slot &s : m_slots) {
        if (!s.node)
            continue;
        std::memcpy(buffer.get() + used, s.node->record.bytes.data(), TEntityRecord::kSize);
        used += TEntityRecord::kSize;
        if (used == room)
            flush();
    }
    flush();
    if (!file.finish())
        throw EDrawingFile(platform::describeFileFailure(file.failure()));
}

void TcadList::SaveToFile(const QString &fileName, int32_t &errorFlag) const
{
    errorFlag = 0;
    // Through a temporary file renamed over the old one, so a failed write never leaves half a
    // drawing.
    platform::StagedFile f(fileName);
    StageToFile(f);
    platform::FileFailure failure;
    if (!platform::commitStagedFiles({&f}, &failure))
        throw EDrawingFile(platform::describeFileFailure(failure));
}

QString CutShortMessage(const QString &fileName, const TcadList &list)
{
    if (list.LoadedBytes() >= list.FileBytes())
        return QString();
    return TranslateText(QStringLiteral("Il file %1 è troncato: lette %2 entità intere (%3 byte su %4); gli ultimi %5 byte sono stati tralasciati"))
        .arg(fileName)
        .arg(list.LoadedBytes() / TEntityRecord::kSize)
        .arg(list.LoadedBytes())
        .arg(list.FileBytes())
        .arg(list.FileBytes() - list.LoadedBytes());
}

void SafeGetRecord(const TcadList &list, int32_t index, TEntityRecord &out)
{
    if (const TEntityRecord *r = list.RecordAt(index))
        out = *r;
}

// --- TcadUndoList -------------------------------------------------------------------------

TcadUndoList::TcadUndoList() = default;
TcadUndoList::~TcadUndoList() = default;

void TcadUndoList::AddRecord(const TEntityRecord &record, int32_t drawingIndex)
{
    if (drawingIndex < 0)
        return;
    // A bit per drawing index stands in for the search over the keys, so a step that touches
    // many records stays linear.
    const size_t word = static_cast<size_t>(drawingIndex) / 64;
    const uint64_t bit = uint64_t(1) << (drawingIndex % 64);
    if (word < m_seen.size() && (m_seen[word] & bit))
        return;
    if (word >= m_seen.size())
        m_seen.resize(word + 1, 0);
    m_seen[word] |= bit;
    m_records.AddRecord(record);
    m_keys.push_back(drawingIndex);
}

int32_t TcadUndoList::KeyAt(int32_t i) const
{
    if (i < 0 || i >= static_cast<int32_t>(m_keys.size()))
        return -1;
    return m_keys[i];
}

void TcadUndoList::Clear()
{
    m_records.FreeAll();
    m_keys.clear();
    m_keys.shrink_to_fit();
    m_seen.clear();
    m_seen.shrink_to_fit();
    FirstNewIndex = -1;
    EndIndex = -1;
}

// --- TcadUndo -----------------------------------------------------------------------------

TcadUndo::TcadUndo()
{
    for (auto &l : m_levels)
        l = std::make_unique<TcadUndoList>();
}

TcadUndo::~TcadUndo() = default;

void TcadUndo::Push()
{
    if (m_counter < kLevels) {
        ++m_counter;
        m_levels[m_counter - 1]->Clear();
        return;
    }
    // Twenty open steps: the oldest is emptied and reused as the newest.
    m_levels[0]->Clear();
    std::rotate(m_levels.begin(), m_levels.begin() + 1, m_levels.end());
}

void TcadUndo::Pop()
{
    if (m_counter <= 0)
        return;
    m_levels[m_counter - 1]->Clear();
    --m_counter;
}

TcadUndoList *TcadUndo::Current()
{
    return m_counter > 0 ? m_levels[m_counter - 1].get() : nullptr;
}

void TcadUndo::ClearAll()
{
    m_counter = kLevels;
    while (m_counter > 0)
        Pop();
}

int32_t TcadUndo::RecordCount() const
{
    int32_t n = 0;
    for (const auto &l : m_levels)
        n += l->Count();
    return n;
}

int32_t TcadUndo::LevelCount() const
{
    int32_t n = 0;
    for (const auto &l : m_levels)
        n += l->Count() > 0 ? 1 : 0;
    return n;
}

const TcadUndoList *TcadUndo::Level(int n) const
{
    return (n >= 1 && n <= kLevels) ? m_levels[n - 1].get() : nullptr;
}

} // namespace drawing
