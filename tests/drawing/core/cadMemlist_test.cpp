#include "drawing/core/cadMemlist.h"
#include "support/core/testsupport.h"
#include "support/drawing/records.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace drawing;

namespace {

TEntityRecord line(double x1, double y1, double x2, double y2, int32_t layer = 0)
{
    return testsupport::lineRecord({x1, y1, 0}, {x2, y2, 0}, layer);
}

TEntityRecord tagged(int tag)
{
    return line(tag, tag, tag + 1, tag + 1);
}

int tagOf(const TEntityRecord &r)
{
    return static_cast<int>(r.p1().x);
}

} // namespace

TEST(TEntityRecord, FieldsSitAtTheirFileOffsetsLittleEndian)
{
    TEntityRecord r;
    r.setLayer(0x01020304);
    r.setP1({1.5, -2.0, 3.0});
    r.setType(static_cast<int8_t>(-128));
    r.setP2({4, 5, 6});
    r.setRadius(2.5);
    EXPECT_EQ(r.bytes[0], 0x04);
    EXPECT_EQ(r.bytes[3], 0x01);
    EXPECT_EQ(r.bytes[28], 0x80);
    EXPECT_EQ(r.type(), -128);
    EXPECT_EQ(r.absType(), 128);
    // 1.5 = 0x3FF8000000000000, little-endian at offset 4.
    EXPECT_EQ(r.bytes[4 + 7], 0x3F);
    EXPECT_EQ(r.bytes[4 + 6], 0xF8);
    // p2.x = 4.0 = 0x4010000000000000 at offset 29 (unaligned).
    EXPECT_EQ(r.bytes[29 + 7], 0x40);
    EXPECT_EQ(r.bytes[29 + 6], 0x10);
    EXPECT_DOUBLE_EQ(r.p2().z, 6);
    EXPECT_DOUBLE_EQ(r.doubleAt(103), 2.5);
}

TEST(TEntityRecord, TextOf80CharactersFillsItsField)
{
    TEntityRecord r;
    r.bytes.fill(0xEE);
    const QString t(100, QLatin1Char('a'));
    r.setText(t);
    EXPECT_EQ(r.bytes[29], 80);
    EXPECT_EQ(r.bytes[30], 'a');
    EXPECT_EQ(r.bytes[109], 'a');
    EXPECT_EQ(r.bytes[110], 0xEE); // the height that follows is untouched
    EXPECT_EQ(r.text(), t.left(80));
    r.setText(QStringLiteral("perché"));
    EXPECT_EQ(r.bytes[29], 6);
    EXPECT_EQ(r.bytes[35], 0xE9); // Windows-1252
    EXPECT_EQ(r.text(), QStringLiteral("perché"));
}

TEST(TEntityRecord, LengthByteLargerThanItsFieldIsClampedToTheRoom)
{
    TEntityRecord r;
    r.bytes.fill('x');
    r.bytes[29] = 255; // text field of 80
    EXPECT_EQ(r.text().size(), 80);
    r.bytes[33] = 255; // header text: room 98, exactly to the end of the record
    EXPECT_EQ(r.textAt(TEntityRecord::kOffHeaderText, TEntityRecord::kHeaderTextRoom).size(), 98);
    // A room that would run past the record shrinks to what is left.
    EXPECT_EQ(r.textAt(120, 80).size(), 11);
    EXPECT_EQ(r.textAt(132, 80), QString());
    r.setTextAt(125, 80, QString(50, QLatin1Char('b')));
    EXPECT_EQ(r.bytes[125], 6);
}

TEST(TEntityRecord, OutOfRangeLayerIsUsedAsLayerZero)
{
    TEntityRecord r;
    for (int32_t l : {-1, 1000, INT32_MIN, INT32_MAX}) {
        r.setLayer(l);
        EXPECT_EQ(r.layer(), l);
        EXPECT_EQ(r.usedLayer(), 0) << l;
    }
    r.setLayer(999);
    EXPECT_EQ(r.usedLayer(), 999);
}

TEST(TEntityRecord, SweepBeyondAFullTurnIsClampedWhenUsed)
{
    TEntityRecord r;
    r.setSweep(100.0);
    EXPECT_DOUBLE_EQ(r.usedSweep(), 2 * std::numbers::pi);
    r.setSweep(-100.0);
    EXPECT_DOUBLE_EQ(r.usedSweep(), -2 * std::numbers::pi);
    r.setSweep(std::nan(""));
    EXPECT_EQ(r.usedSweep(), 0.0);
    r.setSweep(1.0);
    EXPECT_EQ(r.usedSweep(), 1.0);
}

TEST(TcadList, DeletedSlotKeepsIndicesAndPurgeKeepsHandles)
{
    TcadList list;
    for (int i = 0; i < 10; ++i)
        list.AddRecord(tagged(i));
    const int32_t h6 = list.HandleAt(6);
    const int32_t h5 = list.HandleAt(5);
    EXPECT_NE(h6, 0);
    EXPECT_NE(h6, -1);
    EXPECT_NE(h6, 6);

    // Deleting sets type 0 and keeps the slot.
    TEntityRecord r;
    list.GetRecord(5, r);
    r.setType(etDeleted);
    list.PutRecord(r, 5);
    EXPECT_EQ(list.IndexOfHandle(h6), 6);
    EXPECT_EQ(list.HandleAt(5), h5); // PutRecord keeps the record and its handle

    // Purge: free type-0 records, pack.
    for (int i = 0; i <= list.LastIndex(); ++i)
        if (list.RecordAt(i)->type() == etDeleted)
            list.FreeRecord(i);
    EXPECT_EQ(list.RecordAt(5), nullptr);
    EXPECT_EQ(list.HandleAt(5), -1);
    EXPECT_EQ(list.IndexOfHandle(h5), -1);
    list.Pack();
    EXPECT_EQ(list.LastIndex(), 8);
    EXPECT_EQ(list.IndexOfHandle(h6), 5);
    EXPECT_EQ(tagOf(*list.RecordAt(5)), 6);
    EXPECT_EQ(list.IndexOfHandle(h5), -1);
    EXPECT_EQ(TcadList::HandleOrNone(list.RecordAt(5)), h6);
    EXPECT_EQ(TcadList::HandleOrNone(nullptr), -1);
}

TEST(TcadList, HandlesAreUniqueAcrossListsAndNeverZeroOrMinusOne)
{
    TcadList a, b;
    a.AddRecord(tagged(1));
    b.AddRecord(tagged(2));
    EXPECT_NE(a.HandleAt(0), b.HandleAt(0));
    EXPECT_EQ(a.IndexOfHandle(b.HandleAt(0)), -1);
    EXPECT_EQ(a.IndexOfHandle(0), -1);
    EXPECT_EQ(a.IndexOfHandle(-1), -1);
    EXPECT_GT(a.HandleAt(0), 0);
}

TEST(TcadList, DeleteRecordShiftsLaterRecordsAndTheirHandlesFollow)
{
    TcadList list;
    for (int i = 0; i < 6; ++i)
        list.AddRecord(tagged(i));
    const int32_t h4 = list.HandleAt(4);
    list.DeleteRecord(2);
    EXPECT_EQ(list.LastIndex(), 4);
    EXPECT_EQ(tagOf(*list.RecordAt(2)), 3);
    EXPECT_EQ(list.IndexOfHandle(h4), 3);
    list.DeleteRange(1, 100);
    EXPECT_EQ(list.LastIndex(), 0);
    EXPECT_EQ(list.IndexOfHandle(h4), -1);
}

// Records live in blocks the list owns and freed ones are reused: whatever is freed, deleted,
// packed and added again, a live record keeps its address, its bytes and its handle.
TEST(TcadList, RecordsKeepTheirAddressesThroughFreeingAndReuse)
{
    constexpr int kCount = 40000; // reaches the largest blocks
    TcadList list;
    std::vector<const TEntityRecord *> address;
    std::vector<int32_t> handle;
    for (int i = 0; i < kCount; ++i) {
        address.push_back(list.AddRecord(tagged(i)));
        handle.push_back(list.HandleAt(i));
    }
    // Free every third record, remove a run from the middle, pack, then add as many again.
    for (int i = 0; i < kCount; i += 3)
        list.FreeRecord(i);
    list.DeleteRange(20000, 5000);
    list.Pack();
    std::vector<const TEntityRecord *> added;
    for (int i = 0; i < 20000; ++i)
        added.push_back(list.AddRecord(tagged(kCount + i)));
    for (int i = 0; i < kCount; ++i) {
        const bool gone = i % 3 == 0 || (i >= 20000 && i < 25000);
        if (gone) {
            EXPECT_EQ(list.IndexOfHandle(handle[i]), -1) << i;
            continue;
        }
        const int32_t at = list.IndexOfHandle(handle[i]);
        ASSERT_GE(at, 0) << i;
        ASSERT_EQ(list.RecordAt(at), address[i]) << i;
        ASSERT_EQ(tagOf(*address[i]), i) << i;
        ASSERT_EQ(TcadList::HandleOrNone(address[i]), handle[i]) << i;
    }
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(tagOf(*added[i]), kCount + i) << i;
    // Every record address is distinct: a reused node never serves two records.
    std::vector<const TEntityRecord *> live;
    for (int32_t i = 0; i <= list.LastIndex(); ++i)
        live.push_back(list.RecordAt(i));
    std::sort(live.begin(), live.end());
    EXPECT_EQ(std::adjacent_find(live.begin(), live.end()), live.end());
    list.FreeAll();
    EXPECT_EQ(list.LastIndex(), -1);
    EXPECT_EQ(tagOf(*list.AddRecord(tagged(5))), 5);
}

// Appends in a run take their large blocks ready-made from a thread: every record lands whole
// in a place of its own, a run within a run changes nothing, and the list goes on as usual
// once the run is over (the blocks made and not taken go with it).
TEST(TcadList, AppendRunKeepsEveryRecordInAPlaceOfItsOwn)
{
    constexpr int kCount = 100000; // several large blocks, more than are made ahead
    TcadList list;
    std::vector<const TEntityRecord *> address;
    {
        const TcadList::TAppendRun run(list);
        for (int i = 0; i < kCount / 2; ++i)
            address.push_back(list.AddRecord(tagged(i)));
        const TcadList::TAppendRun inner(list);
        for (int i = kCount / 2; i < kCount - 1000; ++i)
            address.push_back(list.AddRecord(tagged(i)));
    }
    for (int i = kCount - 1000; i < kCount; ++i)
        address.push_back(list.AddRecord(tagged(i)));
    ASSERT_EQ(list.Count(), kCount);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(list.RecordAt(i), address[i]) << i;
        ASSERT_EQ(tagOf(*address[i]), i) << i;
    }
    std::sort(address.begin(), address.end());
    EXPECT_EQ(std::adjacent_find(address.begin(), address.end()), address.end());
    list.FreeAll();
    const TcadList::TAppendRun again(list); // a run on an emptied list, given up at once
    EXPECT_EQ(tagOf(*list.AddRecord(tagged(7))), 7);
}

// A slot table past 2 MiB (its large-page kind of block), reserved ahead, grown, cut and
// emptied: the records stay where their handles say, and an emptied list starts again.
TEST(TcadList, LargeSlotTableGrowsShrinksAndEmpties)
{
    constexpr int kCount = 200000;
    TcadList list;
    list.ReserveSlots(kCount / 2);
    std::vector<int32_t> handle;
    for (int i = 0; i < kCount; ++i) {
        list.AddRecord(tagged(i));
        handle.push_back(list.HandleAt(i));
    }
    list.DeleteRange(1000, kCount - 2000);
    list.Pack();
    ASSERT_EQ(list.Count(), 2000);
    for (int i : {0, 999, kCount - 1000, kCount - 1}) {
        const int32_t at = list.IndexOfHandle(handle[i]);
        ASSERT_GE(at, 0) << i;
        EXPECT_EQ(tagOf(*list.RecordAt(at)), i);
    }
    EXPECT_EQ(list.IndexOfHandle(handle[1000]), -1);
    list.FreeAll();
    list.ReserveSlots(kCount);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(tagOf(*list.AddRecord(tagged(3))), 3);
}

// Removed slots wait in the table until they are settled; whatever the order of appends,
// removals (single, ranges, across earlier removals), freed slots, packs and settles, every
// member answers as a list that moved its slots at once would: the model below is that list.
TEST(TcadList, RemovalsAnswerAsIfTheSlotsHadMovedAtOnce)
{
    struct TModel {
        int32_t handle;
        int tag; // -1: an empty slot
    };
    QTemporaryDir dir;
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (const int size : {40, 3000}) {
        TcadList list;
        std::vector<TModel> model;
        int tag = 0;
        auto check = [&](int step) {
            ASSERT_EQ(list.Count(), static_cast<int32_t>(model.size())) << step;
            // Every index forwards, then a few at random (through the tree of counts).
            for (size_t i = 0; i < model.size(); ++i) {
                const TEntityRecord *r = list.RecordAt(static_cast<int32_t>(i));
                ASSERT_EQ(r != nullptr, model[i].tag >= 0) << step << " " << i;
                if (r)
                    ASSERT_EQ(tagOf(*r), model[i].tag) << step << " " << i;
                ASSERT_EQ(list.HandleAt(static_cast<int32_t>(i)), model[i].tag >= 0 ? model[i].handle : -1);
                if (model[i].tag >= 0)
                    ASSERT_EQ(list.IndexOfHandle(model[i].handle), static_cast<int32_t>(i)) << step;
            }
            for (int k = 0; k < 20 && !model.empty(); ++k) {
                const int32_t i = static_cast<int32_t>(next(static_cast<uint32_t>(model.size())));
                const TEntityRecord *r = list.RecordAt(i);
                ASSERT_EQ(r ? tagOf(*r) : -1, model[static_cast<size_t>(i)].tag) << step << " " << i;
            }
        };
        std::vector<int32_t> gone;
        for (int step = 0; step < 400; ++step) {
            const uint32_t op = next(100);
            if (op < 40 || model.size() < 4) {
                for (uint32_t k = next(size / 10 + 2) + 1; k > 0; --k) {
                    list.AddRecord(tagged(tag));
                    model.push_back({list.HandleAt(list.LastIndex()), tag++});
                }
            } else if (op < 75) {
                const int32_t first = static_cast<int32_t>(next(static_cast<uint32_t>(model.size())));
                const int32_t count = static_cast<int32_t>(next(6)) + 1;
                const auto end = model.begin() + std::min<int64_t>(int64_t(first) + count, int64_t(model.size()));
                for (auto it = model.begin() + first; it != end; ++it)
                    gone.push_back(it->handle);
                model.erase(model.begin() + first, end);
                if (count == 1)
                    list.DeleteRecord(first);
                else
                    list.DeleteRange(first, count);
            } else if (op < 85) {
                const int32_t i = static_cast<int32_t>(next(static_cast<uint32_t>(model.size())));
                list.FreeRecord(i);
                model[static_cast<size_t>(i)].tag = -1;
            } else if (op < 90) {
                const int32_t i = static_cast<int32_t>(next(static_cast<uint32_t>(model.size())));
                if (model[static_cast<size_t>(i)].tag >= 0) {
                    list.PutRecord(tagged(tag), i);
                    model[static_cast<size_t>(i)].tag = tag++;
                }
            } else if (op < 93) {
                list.Pack();
                std::erase_if(model, [](const TModel &m) { return m.tag < 0; });
            } else if (op < 96) {
                list.Settle();
            } else {
                // Saved as the slots stand: the live records in order.
                const QString name = dir.filePath(QStringLiteral("M.DIS"));
                int32_t err = 0;
                list.SaveToFile(name, err);
                QByteArray expected;
                for (const TModel &m : model)
                    if (m.tag >= 0)
                        expected += QByteArray(reinterpret_cast<const char *>(tagged(m.tag).bytes.data()), 132);
                ASSERT_EQ(testsupport::readBytes(name), expected) << step;
            }
            check(step);
            if (HasFatalFailure())
                return;
        }
        for (const int32_t h : gone)
            ASSERT_EQ(list.IndexOfHandle(h), -1);
    }
}

// Removing records one by one from the front of a large list (a group deleted by handle at a
// time) leaves the later ones at their new indices all the way, the table settling itself.
TEST(TcadList, ManyRemovalsFromTheFrontKeepEveryLaterIndexRight)
{
    constexpr int kCount = 300000;
    TcadList list;
    std::vector<int32_t> handle;
    for (int i = 0; i < kCount; ++i) {
        list.AddRecord(tagged(i));
        handle.push_back(list.HandleAt(i));
    }
    for (int i = 0; i < kCount - 4; i += 2) {
        const int32_t at = list.IndexOfHandle(handle[static_cast<size_t>(i)]);
        ASSERT_EQ(at, i / 2) << i;
        list.DeleteRecord(at);
        list.AddRecord(tagged(kCount + i));
        ASSERT_EQ(list.IndexOfHandle(handle[static_cast<size_t>(i) + 1]), at) << i;
        ASSERT_EQ(tagOf(*list.RecordAt(list.LastIndex())), kCount + i);
    }
    EXPECT_EQ(list.Count(), kCount);
    EXPECT_EQ(tagOf(*list.RecordAt(0)), 1);
    EXPECT_EQ(tagOf(*list.RecordAt(kCount / 2 - 3)), kCount - 5);
}

TEST(TcadList, OutOfRangeIndicesDoNothingOrRefuse)
{
    TcadList list;
    list.AddRecord(tagged(1));
    EXPECT_EQ(list.RecordAt(-1), nullptr);
    EXPECT_EQ(list.RecordAt(1), nullptr);
    EXPECT_EQ(list.HandleAt(-5), -1);
    EXPECT_THROW(list.HandleAt(1), EDrawingFile);
    TEntityRecord r = tagged(7);
    EXPECT_THROW(list.GetRecord(1, r), EDrawingFile);
    list.PutRecord(tagged(9), 1);
    list.PutRecord(tagged(9), -1);
    list.FreeRecord(5);
    list.DeleteRecord(-1);
    list.DeleteRecord(1);
    EXPECT_EQ(list.LastIndex(), 0);
    EXPECT_EQ(tagOf(*list.RecordAt(0)), 1);
    SafeGetRecord(list, 3, r);
    EXPECT_EQ(tagOf(r), 7);
    SafeGetRecord(list, 0, r);
    EXPECT_EQ(tagOf(r), 1);
    list.FreeRecord(0);
    EXPECT_THROW(list.GetRecord(0, r), EDrawingFile);
    SafeGetRecord(list, 0, r); // empty slot: buffer kept
    EXPECT_EQ(tagOf(r), 1);
}

TEST(TcadUndoList, KeepsOnlyTheFirstStateOfEachRecord)
{
    TcadUndoList level;
    EXPECT_EQ(level.FirstNewIndex, -1);
    level.AddRecord(tagged(1), 7);
    level.AddRecord(tagged(2), 7);
    level.AddRecord(tagged(3), 3);
    ASSERT_EQ(level.Count(), 2);
    TEntityRecord r;
    level.GetRecord(0, r);
    EXPECT_EQ(tagOf(r), 1);
    EXPECT_EQ(level.KeyAt(0), 7);
    EXPECT_EQ(level.KeyAt(1), 3);
    EXPECT_EQ(level.KeyAt(2), -1);
    // The saved copies take no entity ids.
    EXPECT_EQ(level.Records().HandleAt(0), -1);
    level.Clear();
    level.AddRecord(tagged(4), 7); // a cleared level saves again
    EXPECT_EQ(level.Count(), 1);
}

TEST(TcadUndoList, AStepLargerThanThePlannedRoomKeepsEveryRecord)
{
    TcadUndoList level;
    const int32_t n = TcadUndoList::kPlannedKeys + 10;
    for (int32_t i = 0; i < n; ++i)
        level.AddRecord(tagged(i), i);
    EXPECT_EQ(level.Count(), n);
    EXPECT_EQ(level.KeyAt(n - 1), n - 1);
}

TEST(TcadUndo, TwentyFirstStepDropsTheOldest)
{
    TcadUndo undo;
    EXPECT_EQ(undo.Current(), nullptr);
    undo.Pop(); // nothing open: nothing happens
    EXPECT_EQ(undo.Counter(), 0);
    for (int step = 1; step <= 21; ++step) {
        undo.Push();
        undo.Current()->AddRecord(tagged(step), 0);
    }
    EXPECT_EQ(undo.Counter(), 20);
    EXPECT_EQ(undo.RecordCount(), 20);
    EXPECT_EQ(undo.LevelCount(), 20);
    TEntityRecord r;
    undo.Level(1)->GetRecord(0, r);
    EXPECT_EQ(tagOf(r), 2); // step 1 is gone
    undo.Current()->GetRecord(0, r);
    EXPECT_EQ(tagOf(r), 21);
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(undo.Current(), nullptr);
        undo.Pop();
    }
    EXPECT_EQ(undo.Current(), nullptr);
    EXPECT_EQ(undo.RecordCount(), 0);
}

TEST(TcadUndo, EmptyLevelsCountAsOpenButNotAsHoldingRecords)
{
    TcadUndo undo;
    undo.Push();
    undo.Push();
    undo.Current()->AddRecord(tagged(1), 4);
    EXPECT_EQ(undo.Counter(), 2);
    EXPECT_EQ(undo.LevelCount(), 1);
    undo.ClearAll();
    EXPECT_EQ(undo.Counter(), 0);
    EXPECT_EQ(undo.RecordCount(), 0);
    EXPECT_EQ(undo.Current(), nullptr);
}

TEST(TcadListFile, SavesLiveSlotsAndLoadsWholeRecordsOnly)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("A.DIS"));
    TcadList list;
    list.AddRecord(tagged(1));
    list.AddRecord(tagged(2));
    TEntityRecord deleted = tagged(3);
    deleted.setType(etDeleted);
    list.AddRecord(deleted);
    list.AddRecord(tagged(4));
    list.FreeRecord(1);
    int32_t err = 5;
    list.SaveToFile(name, err);
    EXPECT_EQ(err, 0);
    QByteArray bytes = testsupport::readBytes(name);
    ASSERT_EQ(bytes.size(), 3 * 132); // the empty slot is not written, the deleted record is
    EXPECT_EQ(bytes.mid(132, 132),
              QByteArray(reinterpret_cast<const char *>(deleted.bytes.data()), 132));

    // 36 trailing bytes of a cut record are not read.
    bytes.append(QByteArray(36, '\x01'));
    testsupport::writeBytes(name, bytes);
    TcadList loaded;
    loaded.LoadFromFile(name, err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(loaded.LastIndex(), 2);
    EXPECT_EQ(tagOf(*loaded.RecordAt(2)), 4);
    EXPECT_EQ(loaded.RecordAt(1)->type(), etDeleted);
    int32_t err2 = 0;
    loaded.SaveToFile(name, err2);
    EXPECT_EQ(testsupport::readBytes(name), bytes.left(3 * 132)); // byte for byte
}

TEST(TcadListFile, RefusedOrMissingFilesLeaveTheListEmpty)
{
    QTemporaryDir dir;
    TcadList list;
    list.AddRecord(tagged(1));
    int32_t err = 0;
    list.LoadFromFile(dir.filePath(QStringLiteral("NONE.DIS")), err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(list.LastIndex(), -1);

    const QString text = dir.filePath(QStringLiteral("TEXT.DIS"));
    testsupport::writeBytes(text, QByteArray(300, 'A'));
    list.AddRecord(tagged(1));
    list.LoadFromFile(text, err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(list.LastIndex(), -1);

    list.LoadFromFile(dir.path(), err); // a folder
    EXPECT_EQ(err, 1);

    const QString tiny = dir.filePath(QStringLiteral("TINY.DIS"));
    testsupport::writeBytes(tiny, QByteArray(100, '\0'));
    list.LoadFromFile(tiny, err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(list.LastIndex(), -1);
}

TEST(TcadListFile, FailedSaveRaisesAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    TcadList list;
    list.AddRecord(tagged(1));
    int32_t err = 0;
    const QString name = dir.filePath(QStringLiteral("no/such/folder/A.DIS"));
    try {
        list.SaveToFile(name, err);
        ADD_FAILURE() << "no error";
    } catch (const EDrawingFile &e) {
        EXPECT_EQ(e.message(), "Impossibile scrivere il file " + name + ": la cartella " + dir.filePath("no/such/folder") +
                                   " non lo permette (file o cartella inesistente)");
    }
}

// Mended: a drawing file of 1 to 131 bytes opened as an empty drawing and a cut-off last record
// vanished, without a word. What is whole is kept and the message says how much was read.
TEST(TcadListFile, CutShortFilesSayHowMuchWasRead)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("CUT.DIS"));
    struct Case {
        int bytes;
        int records;
        QString message;
    } cases[] = {
        {1, 0, "Il file " + name + " è troncato: lette 0 entità intere (0 byte su 1); gli ultimi 1 byte sono stati tralasciati"},
        {131, 0, "Il file " + name + " è troncato: lette 0 entità intere (0 byte su 131); gli ultimi 131 byte sono stati tralasciati"},
        {2 * 132 + 60, 2, "Il file " + name + " è troncato: lette 2 entità intere (264 byte su 324); gli ultimi 60 byte sono stati tralasciati"},
        {2 * 132, 2, QString()},
        {0, 0, QString()},
    };
    QByteArray whole;
    for (int i = 0; i < 3; ++i)
        whole.append(reinterpret_cast<const char *>(tagged(i).bytes.data()), 132);
    for (const Case &c : cases) {
        testsupport::writeBytes(name, whole.left(c.bytes));
        TcadList list;
        int32_t err = 5;
        list.LoadFromFile(name, err);
        EXPECT_EQ(err, 0) << c.bytes;
        EXPECT_EQ(list.Count(), c.records) << c.bytes;
        EXPECT_EQ(CutShortMessage(name, list), c.message) << c.bytes;
    }
}
