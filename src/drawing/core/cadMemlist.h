// The drawing's entity records, the list that owns them and hands out handles, and the undo levels.
#pragma once

#include "foundation/core/TOPOGTYPES.h"
#include "platform/core/largepages.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform {
class StagedFile;
class LargeBlockSupply;
} // namespace platform

namespace drawing {

class TFileProgress;

using foundation::TRpoint;

// Raised when a record file cannot be read or written, or a list is asked for a slot it does
// not have. The message is meant for the user.
class EDrawingFile : public std::runtime_error
{
public:
    explicit EDrawingFile(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Entity types (the signed byte at offset 28). A negative value is the same entity hidden.
enum TEntityType : int8_t {
    etDeleted = 0,
    etLine = 1,
    etText = 2,
    etLegacyCircle = 3,
    etShape = 4,
    etNode = 5,
    etRawData = 122,
    etPlacement = 123,
    etFillEnd = 124,
    etFillBegin = 125,
    etGroupHead = 126,
    etGroupEnd = 127,
    etDrawingHeader = -128, // 0x80
};

// Shape flags of type 4 (offset 102).
enum : uint8_t {
    kShapeEdge12 = 0x01,
    kShapeEdge23 = 0x02,
    kShapeEdge34 = 0x04,
    kShapeEdge41 = 0x08,
    kShapeSolid = 0x10,
    kShapeFace = 0x20,
    kShapeCircle = 0x40,
    kShapeArc = 0x80,
};

// One 132-byte entity. The bytes are the file image itself (little-endian, packed, points at
// unaligned offsets); every field is read and written through its own accessor at its fixed
// offset, so the record means the same on any host and goes to files unchanged.
struct TEntityRecord {
    // Common frame.
    static constexpr int kSize = 132;
    static constexpr int kOffLayer = 0;
    static constexpr int kOffP1 = 4;
    static constexpr int kOffType = 28;
    static constexpr int kOffP2 = 29;
    static constexpr int kOffP3 = 53;
    static constexpr int kOffP4 = 77;
    // Type 4.
    static constexpr int kOffFill = 101;
    static constexpr int kOffFlags = 102;
    static constexpr int kOffRadius = 103;
    static constexpr int kOffStart = 111;
    static constexpr int kOffSweep = 119;
    // Type 2.
    static constexpr int kOffText = 29;
    static constexpr int kTextRoom = 80;
    static constexpr int kOffTextHeight = 110;
    static constexpr int kOffTextAngle = 118;
    static constexpr int kOffTextOpaque = 126;
    // Type 5.
    static constexpr int kOffNodeNumber = 29;
    static constexpr int kOffNodeSize = 33;
    static constexpr int kOffNodeStyle = 41;
    // Type 126.
    static constexpr int kOffGroupName = 29;
    static constexpr int kGroupNameRoom = 80;
    static constexpr int kOffGroupOwner = 110;
    static constexpr int kOffGroupAttributes = 114;
    static constexpr int kGroupAttributesSize = 18;
    // Type 123.
    static constexpr int kOffPlacementShowAxes = 101;
    // Drawing header (type 0x80).
    static constexpr int kOffHeaderVersion = 29;
    static constexpr int kOffHeaderText = 33;
    static constexpr int kHeaderTextRoom = 98;

    std::array<uint8_t, kSize> bytes{};

    // Raw little-endian access at any offset inside the record; an access that would leave the
    // record reads 0 and writes nothing.
    int32_t int32At(int offset) const;
    void setInt32At(int offset, int32_t value);
    int16_t int16At(int offset) const;
    void setInt16At(int offset, int16_t value);
    double doubleAt(int offset) const;
    void setDoubleAt(int offset, double value);
    TRpoint pointAt(int offset) const;
    void setPointAt(int offset, const TRpoint &p);
    uint8_t byteAt(int offset) const;
    void setByteAt(int offset, uint8_t value);
    // A length-prefixed Windows-1252 text in a field of `room` characters. A stored length
    // larger than the room is taken as the room: reading never leaves the field.
    QString textAt(int offset, int room) const;
    // Writes the text cut to the room; the bytes after it inside the field are left as they are.
    void setTextAt(int offset, int room, const QString &text);

    int32_t layer() const { return int32At(kOffLayer); }
    void setLayer(int32_t layer) { setInt32At(kOffLayer, layer); }
    // The layer to use for drawing and lookups: a stored index outside 0..999 counts as 0.
    int32_t usedLayer() const;
    int8_t type() const { return static_cast<int8_t>(bytes[kOffType]); }
    void setType(int8_t type) { bytes[kOffType] = static_cast<uint8_t>(type); }
    // |type|, with the drawing header (-128) answering 128.
    int absType() const;
    TRpoint p1() const { return pointAt(kOffP1); }
    TRpoint p2() const { return pointAt(kOffP2); }
    TRpoint p3() const { return pointAt(kOffP3); }
    TRpoint p4() const { return pointAt(kOffP4); }
    void setP1(const TRpoint &p) { setPointAt(kOffP1, p); }
    void setP2(const TRpoint &p) { setPointAt(kOffP2, p); }
    void setP3(const TRpoint &p) { setPointAt(kOffP3, p); }
    void setP4(const TRpoint &p) { setPointAt(kOffP4, p); }
    uint8_t fill() const { return bytes[kOffFill]; }
    void setFill(uint8_t v) { bytes[kOffFill] = v; }
    uint8_t flags() const { return bytes[kOffFlags]; }
    void setFlags(uint8_t v) { bytes[kOffFlags] = v; }
    double radius() const { return doubleAt(kOffRadius); }
    void setRadius(double v) { setDoubleAt(kOffRadius, v); }
    double startAngle() const { return doubleAt(kOffStart); }
    void setStartAngle(double v) { setDoubleAt(kOffStart, v); }
    double sweep() const { return doubleAt(kOffSweep); }
    void setSweep(double v) { setDoubleAt(kOffSweep, v); }
    // The sweep to draw or sample with: within [-2π, 2π], 0 when it is not a number.
    double usedSweep() const;
    double textHeight() const { return doubleAt(kOffTextHeight); }
    void setTextHeight(double v) { setDoubleAt(kOffTextHeight, v); }
    double textAngle() const { return doubleAt(kOffTextAngle); }
    void setTextAngle(double v) { setDoubleAt(kOffTextAngle, v); }
    QString text() const { return textAt(kOffText, kTextRoom); }
    void setText(const QString &t) { setTextAt(kOffText, kTextRoom, t); }
    double nodeSize() const { return doubleAt(kOffNodeSize); }
    void setNodeSize(double v) { setDoubleAt(kOffNodeSize, v); }
    QString groupName() const { return textAt(kOffGroupName, kGroupNameRoom); }
    int32_t groupOwner() const { return int32At(kOffGroupOwner); }

    bool operator==(const TEntityRecord &o) const { return bytes == o.bytes; }
};
static_assert(sizeof(TEntityRecord) == 132, "TEntityRecord must be the 132-byte file image");

// The ordered, owning list of one drawing's records. A slot holds one record or nothing (after
// FreeRecord); indices are slot positions from 0.
//
// Handles: every record gets a 32-bit id when it enters a list, never 0 or -1, unique in the
// process, kept for the record's whole life whatever happens to the other slots. Ids grow in
// slot order (records are only ever appended, and removals keep the order), so a handle is
// found by a binary search over the slots' ids.
//
// Removing slots (DeleteRecord, DeleteRange) takes them out of the indices at once, but the slot
// table keeps them, marked, until they are many (more than the slots left) or a walk over the
// whole list settles them (Settle): deleting records one by one from a large drawing then costs
// no move of the whole table each. An index is turned into its place in the table directly before
// the first removed slot and after the last one, through a tree of counts in between (and a
// walk's next index from the one before); none of this shows through the list's members. The
// list is read from one thread at a time.
class TcadList
{
public:
    TcadList();
    virtual ~TcadList();
    // A list whose records nobody names by handle (the copies an undo level keeps): it takes no
    // ids, so saving records for undo never uses up the process's ids. Its handles are -1.
    struct WithoutHandles {};
    explicit TcadList(WithoutHandles);
    TcadList(const TcadList &) = delete;
    TcadList &operator=(const TcadList &) = delete;

    int32_t LastIndex() const { return Count() - 1; }
    int32_t Count() const { return static_cast<int32_t>(static_cast<int64_t>(m_slots.size()) - m_removed); }

    // nullptr below 0, above the last index or for an empty slot.
    TEntityRecord *RecordAt(int32_t index);
    const TEntityRecord *RecordAt(int32_t index) const;
    // -1 for a negative index or an empty slot; an index above the last raises EDrawingFile.
    int32_t HandleAt(int32_t index) const;
    // The handle of a record held by some list; -1 for nullptr.
    static int32_t HandleOrNone(const TEntityRecord *record);
    // -1 when no live slot holds that handle (also for 0 and -1).
    int32_t IndexOfHandle(int32_t handle) const;

    // Appends a copy in a new last slot; returns the copy.
    TEntityRecord *AddRecord(const TEntityRecord &record);
    // Room for `more` slots after the last, so that a long run of appends does not move the
    // slot table (the room is only address space until slots are written).
    void ReserveSlots(int32_t more);
    // While one lives, a long run of appends (a file being read) takes the list's large record
    // blocks ready-made from a thread that clears them ahead; the thread stops, and the blocks
    // not taken go, when it ends. Where no thread is to be had the appends go on as usual.
    class TAppendRun
    {
    public:
        explicit TAppendRun(TcadList &list);
        ~TAppendRun();
        TAppendRun(const TAppendRun &) = delete;
        TAppendRun &operator=(const TAppendRun &) = delete;

    private:
        TcadList &m_list;
        bool m_started = false;
    };
    // Copies a live slot's record out; an index outside the list or an empty slot raises
    // EDrawingFile (callers are meant to give a live index).
    void GetRecord(int32_t index, TEntityRecord &out) const;
    // Overwrites a live slot's record (the record keeps its handle); otherwise nothing.
    void PutRecord(const TEntityRecord &record, int32_t index);
    // Frees a live slot's record and leaves the slot empty; indices do not move.
    void FreeRecord(int32_t index);
    // Frees the record and removes its slot; later records move down one index.
    void DeleteRecord(int32_t index);
    // Removes `count` slots from `first` in one pass (a group deletion).
    void DeleteRange(int32_t first, int32_t count);
    // Removes every empty slot, keeping the order of the rest.
    void Pack();
    void FreeAll();
    // Drops the removed slots the table still keeps (nothing a member answers changes): a walk
    // over the whole list afterwards finds every index at its place.
    void Settle() const;

    // Change tracking for caches kept beside the list (the engine's search index). Appends are
    // seen from the count; slots that move (delete, pack, free all, load) from LayoutSerial;
    // rewritten slots are logged by PutRecord and FreeRecord, and by NoteChanged for writes
    // made through a RecordAt pointer that move or retype a record.
    uint64_t InstanceId() const { return m_instance; }
    uint64_t LayoutSerial() const { return m_layoutSerial; }
    uint64_t ChangeSerial() const { return m_changeBase + m_changeLog.size(); }
    void NoteChanged(int32_t index);
    // The slots rewritten since ChangeSerial() was `serial`; false when the log no longer
    // reaches back that far (the reader then starts afresh).
    bool ChangesSince(uint64_t serial, std::vector<int32_t> &out) const;

    // The native record file. LoadFromFile asks AggiornaFileDis first: when it refuses the file
    // the list stays empty and errorFlag is 1. A file that cannot be opened or read raises
    // EDrawingFile. Trailing bytes of an incomplete last record are not read: LoadedBytes() is
    // then less than FileBytes(), and the caller tells the user the file was cut short
    // (CutShortMessage).
    // `progress` (may be null) hears the records read of the file's records.
    void LoadFromFile(const QString &fileName, int32_t &errorFlag, TFileProgress *progress = nullptr);
    int64_t LoadedBytes() const { return m_loadedBytes; }
    int64_t FileBytes() const { return m_fileBytes; }
    // Writes every live slot's record in slot order (through a temporary file, so a failed
    // write leaves the old file); errorFlag 0. A failed write raises EDrawingFile.
    void SaveToFile(const QString &fileName, int32_t &errorFlag) const;
    // Writes every live slot's record into a staged file and finishes it, without putting it in
    // place (a drawing and its settings are put in place together). Raises EDrawingFile.
    // `progress` (may be null) hears the records written of the live records.
    void StageToFile(platform::StagedFile &file, TFileProgress *progress = nullptr) const;

private:
    struct Node;
    struct Slot {
        Node *node;
        int32_t handle;   // kept after the node is freed, so the ids stay in order
        uint32_t removed; // out of the indices, waiting for Settle
    };
    static Node *nodeOf(const TEntityRecord *record);
    Node *newNode(const TEntityRecord &record);
    void appendLoaded(const uint8_t *data, int64_t count);

    // Record storage. Nodes are carved from blocks the list owns, growing from a few nodes to
    // 2 MiB (a large drawing then costs one page fault per huge page, not one per 30 records);
    // a freed node is kept for the next record. A live node never moves, so record addresses
    // stay valid; the blocks go back to the system when the list is emptied or destroyed.
    struct Block {
        std::byte *data;
        std::size_t bytes;
        bool mapped;
    };
    Node *allocNode();
    void releaseNode(Node *node);
    void releaseAllNodes();

    // The slot table of a large drawing runs to tens of megabytes: on large pages its first
    // writing costs one fault per 2 MiB. Removed slots stay in it until Settle (which changes
    // nothing a member answers, hence callable on a const list).
    mutable std::vector<Slot, platform::LargePageAllocator<Slot>> m_slots;
    // Removed slots still in the table, and the first and last of them.
    mutable int64_t m_removed = 0;
    mutable int64_t m_firstRemoved = 0, m_lastRemoved = -1;
    // Counts of removed slots (a Fenwick tree over the table, from 1; empty until an index
    // between the first and last removed slot is asked for), and the last index turned into
    // its slot, so that a walk goes on from there.
    mutable std::vector<int32_t> m_tree;
    mutable int64_t m_cursorIndex = -1, m_cursorSlot = -1;
    // The slot of a valid index, and the index of a slot that is not removed.
    int64_t slotOf(int32_t index) const;
    int64_t indexOfSlot(int64_t slot) const;
    void buildTree() const;
    int64_t removedBefore(int64_t slot) const;
    void removeSlot(int64_t slot);
    void pushSlot(Node *node);
    std::vector<Block> m_blocks;
    std::size_t m_blockRoom = 0; // nodes the newest block holds
    std::size_t m_blockUsed = 0; // of which handed out
    Node *m_freeNodes = nullptr; // freed nodes, linked through their record bytes
    std::unique_ptr<platform::LargeBlockSupply> m_blockSupply; // during a TAppendRun
    bool m_handles = true;
    int64_t m_loadedBytes = 0; // of the last LoadFromFile
    int64_t m_fileBytes = 0;

    void forgetChanges();
    void noteLayoutChange();
    static uint64_t nextInstance();
    uint64_t m_instance = nextInstance();
    uint64_t m_layoutSerial = 0;
    uint64_t m_changeBase = 0;
    std::vector<int32_t> m_changeLog;
};

// The user's message for a record file read only in part: the file was cut short, and how much
// of it was read. Empty when the list holds the whole file.
QString CutShortMessage(const QString &fileName, const TcadList &list);

// Copies the record out only when 0 <= index <= last index and the slot is live; otherwise
// `out` keeps what it held.
void SafeGetRecord(const TcadList &list, int32_t index, TEntityRecord &out);

// One undo level: the first saved state of each changed drawing record, keyed by index.
class TcadUndoList
{
public:
    // Room the level is planned for; a step that changes more records still keeps them all
    // (the keys grow with the list), so undo never loses part of a step.
    static constexpr int32_t kPlannedKeys = 262144;

    TcadUndoList();
    ~TcadUndoList();

    // Keeps a copy of the record under the drawing index unless that index is already saved.
    void AddRecord(const TEntityRecord &record, int32_t drawingIndex);
    void GetRecord(int32_t i, TEntityRecord &out) const { m_records.GetRecord(i, out); }
    int32_t KeyAt(int32_t i) const;
    int32_t Count() const { return m_records.Count(); }
    const TcadList &Records() const { return m_records; }
    // Empties the level (records, keys, indices).
    void Clear();

    // The drawing's last index when the level was opened: records above it were added during
    // the level. -1 at creation.
    int32_t FirstNewIndex = -1;
    // The drawing's last index when the next level was opened (-1 until then).
    int32_t EndIndex = -1;

private:
    TcadList m_records{TcadList::WithoutHandles{}};
    std::vector<int32_t> m_keys;
    std::vector<uint64_t> m_seen; // bit per drawing index already saved in this level
};

// Twenty undo levels and the counter of the open one (0: none).
class TcadUndo
{
public:
    static constexpr int kLevels = 20;

    TcadUndo();
    ~TcadUndo();

    void Push();
    void Pop();
    // The open level; nullptr when the counter is 0.
    TcadUndoList *Current();
    void ClearAll();
    int32_t RecordCount() const;
    int32_t LevelCount() const;
    int Counter() const { return m_counter; }
    // Level 1..20 (for reports and tests); nullptr outside.
    const TcadUndoList *Level(int n) const;

private:
    std::array<std::unique_ptr<TcadUndoList>, kLevels> m_levels;
    int m_counter = 0;
};

} // namespace drawing
