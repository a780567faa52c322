// Symbol libraries: the file a new library starts as, the symbols found in a file, placing a
// symbol (mirror, rotation, scale, layer, name, field) and storing a group as a symbol.
#include "engine_fixture.h"

#include "cadserver/engine/SymbolLibrary.h"
#include "support/core/testsupport.h"
#include "support/drawing/records.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>

using namespace enginetest;
using testsupport::expectPoint;
using testsupport::lineRecord;

namespace {

// Writes small library files record by record, opens them with TSymbolLibrary and checks what is
// found, placed in a drawing or stored back. A library is a plain run of 132-byte records: a
// header, then symbols that each begin with a group head and normally finish with a group end. The
// placement tests copy a symbol into a drawing; the storing tests go the other way, from the
// selected group to the file, and compare the file's bytes to show whether it was touched. Both
// groups of tests get a new directory, library and drawing for each test from their fixture.
TEntityRecord headRecord(const QString &name, int32_t layer = 0)
{
    TEntityRecord r;
    r.setLayer(layer);
    r.setType(etGroupHead);
    r.setTextAt(TEntityRecord::kOffGroupName, TEntityRecord::kGroupNameRoom, name);
    return r;
}

TEntityRecord endRecord()
{
    TEntityRecord r;
    r.setType(etGroupEnd);
    return r;
}

TEntityRecord textRecord(const TRpoint &p, const QString &text, int32_t layer = 0)
{
    TEntityRecord r;
    r.setLayer(layer);
    r.setType(etText);
    r.setP1(p);
    r.setText(text);
    r.setTextHeight(1);
    return r;
}

// Joins the records' raw bytes with nothing between them, which is the form the file itself has.
// No check is made, so a test can build a library with stray records or missing ends.
QByteArray bytesOf(const std::vector<TEntityRecord> &records)
{
    QByteArray b;
    for (const TEntityRecord &r : records)
        b.append(reinterpret_cast<const char *>(r.bytes.data()), TEntityRecord::kSize);
    return b;
}

// Adds no header of its own: the caller passes HeaderRecord() as the first record.
QString writeLibrary(const QTemporaryDir &dir, const std::vector<TEntityRecord> &records, const QString &name = "lib.SIM")
{
    const QString path = dir.filePath(name);
    testsupport::writeBytes(path, bytesOf(records));
    return path;
}

// The records a drawing holds from index `from` on, in words.
QStringList drawn(const Drawing &d, int32_t from)
{
    QStringList out;
    for (int32_t i = from; i <= d.engine.Entities->LastIndex(); ++i)
        out << testsupport::describeRecord(d.record(i), QString::number(d.record(i).layer()));
    return out;
}

} // namespace

TEST(SymbolLibrary, ANewLibraryIsTheHeaderRecordAloneAndHoldsNoSymbol)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.SIM"));
    TSymbolLibrary::WriteNewLibrary(path);
    const QByteArray b = testsupport::readBytes(path);
    ASSERT_EQ(b.size(), 132);
    QByteArray expected(132, '\0');
    expected[28] = char(0x80);
    expected[29] = 9;
    // The length of the text that starts at the next byte: "Zent 2.0 vettoriale" has 19
    // characters.
    expected[33] = 19;
    std::memcpy(expected.data() + 34, "Zent 2.0 vettoriale", 19);
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(b.toHex(), expected.toHex());

    TSymbolLibrary lib;
    ASSERT_TRUE(lib.Open(path));
    EXPECT_TRUE(lib.IsOpen());
    // The header record is not a group head, so it does not count as a symbol.
    EXPECT_EQ(lib.Count(), 0);
    EXPECT_EQ(lib.IndexOf(QStringLiteral("X")), -1);
    EXPECT_TRUE(lib.SymbolRecords(0).empty());
}

TEST(SymbolLibrary, SymbolsRunFromEachHeadToTheFirstEndAndNamesMatchInUpperCase)
{
    QTemporaryDir dir;
    // The lines at slots 1 and 5 stand outside the symbols and must not be counted in them. Symbol
    // 0 takes slots 2 to 4, symbol 1 slots 6 and 7, and symbol 2 slots 8 to 10.
    const QString path = writeLibrary(dir, {TSymbolLibrary::HeaderRecord(), lineRecord({0, 0, 0}, {1, 0, 0}), headRecord("casa"),
                                            lineRecord({0, 0, 0}, {1, 1, 0}), endRecord(), lineRecord({5, 5, 0}, {6, 6, 0}),
                                            headRecord("CASA"), endRecord(), headRecord("Aperto"), lineRecord({0, 0, 0}, {2, 2, 0}),
                                            lineRecord({0, 0, 0}, {3, 3, 0})});
    TSymbolLibrary lib;
    ASSERT_TRUE(lib.Open(path));
    EXPECT_EQ(lib.Names(), QStringList({"CASA", "CASA", "APERTO"}));
    // Two symbols of one name: the first is found.
    EXPECT_EQ(lib.IndexOf(QStringLiteral("Casa")), 0);
    EXPECT_EQ(lib.IndexOf(QStringLiteral("aperto")), 2);
    EXPECT_EQ(lib.SymbolRecords(0).size(), 3u);
    EXPECT_EQ(lib.SymbolRecords(1).size(), 2u);
    EXPECT_TRUE(lib.HasEnd(0));
    // A head without its end runs to the end of the library.
    EXPECT_FALSE(lib.HasEnd(2));
    EXPECT_EQ(lib.SymbolRecords(2).size(), 3u);
    // Three symbols have the indices 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(lib.HeadSlot(3), -1);
    EXPECT_EQ(lib.HeadSlot(-1), -1);
}

TEST(SymbolLibrary, AMissingFileLeavesTheLibraryClosedAndAForeignFileIsRefused)
{
    QTemporaryDir dir;
    const QString good = writeLibrary(dir, {TSymbolLibrary::HeaderRecord(), headRecord("A"), endRecord()});
    TSymbolLibrary lib;
    ASSERT_TRUE(lib.Open(good));
    // A failed opening also drops the library that was open before, so no symbols of the old file
    // linger.
    EXPECT_FALSE(lib.Open(dir.filePath(QStringLiteral("none.SIM"))));
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_EQ(lib.Count(), 0);
    const QString text = dir.filePath(QStringLiteral("text.SIM"));
    // 264 bytes are exactly two records, so the file is refused for its content and not for its
    // length.
    testsupport::writeBytes(text, QByteArray(264, 'x'));
    EXPECT_THROW(lib.Open(text), EDrawingFile);
    EXPECT_FALSE(lib.IsOpen());

    // Mended: a library cut inside a record opened in part with no word. The whole records
    // open, and the cut is told.
    ASSERT_TRUE(lib.Open(good));
    EXPECT_TRUE(lib.CutShort().isEmpty());
    const QString cut = dir.filePath(QStringLiteral("cut.SIM"));
    // Of the three records the header and the head stay whole, and the end is cut after 50 of its
    // 132 bytes: 2 * 132 + 50 = 314. That is why the symbol is found below but has no end.
    testsupport::writeBytes(cut, testsupport::readBytes(good).left(2 * TEntityRecord::kSize + 50));
    ASSERT_TRUE(lib.Open(cut));
    EXPECT_EQ(lib.Count(), 1);
    EXPECT_FALSE(lib.HasEnd(0));
    EXPECT_EQ(lib.CutShort(), "Il file " + cut + " è troncato: lette 2 entità intere (264 byte su 314); gli ultimi 50 byte "
                                                  "sono stati tralasciati");
}

TEST(SymbolLibrary, TheHeadsIndexGrowsPastTheOldTableOf262144)
{
    QTemporaryDir dir;
    constexpr int32_t kHeads = 262144 + 6;
    QByteArray b;
    // Nearly 35 million bytes are appended one record at a time; reserving them first avoids
    // repeated copying as the array grows.
    b.reserve(qsizetype(kHeads + 2) * TEntityRecord::kSize);
    b += bytesOf({TSymbolLibrary::HeaderRecord()});
    for (int32_t i = 0; i < kHeads; ++i)
        b += bytesOf({headRecord(QStringLiteral("S%1").arg(i))});
    b += bytesOf({endRecord()});
    const QString path = dir.filePath(QStringLiteral("big.SIM"));
    testsupport::writeBytes(path, b);
    TSymbolLibrary lib;
    ASSERT_TRUE(lib.Open(path));
    ASSERT_EQ(lib.Count(), kHeads);
    EXPECT_EQ(lib.IndexOf(QStringLiteral("S262149")), kHeads - 1);
    // The header takes slot 0, so the symbol with index i has its head at slot i + 1 here, where
    // the heads follow one another directly.
    EXPECT_EQ(lib.HeadSlot(kHeads - 1), kHeads);
    EXPECT_TRUE(lib.HasEnd(kHeads - 1));
}

// One symbol: a line at height 1 and a text field; placed on a drawing without a view turn.
class SymbolPlacement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The head, the line and the text lie on layers 7, 2 and 3, so a placement that sets one
        // layer for the whole symbol can be told from one that leaves them alone.
        path = writeLibrary(dir, {TSymbolLibrary::HeaderRecord(), headRecord("segno", 7), lineRecord({1, 2, 1}, {3, 2, 1}, 2),
                                  textRecord({0, 0, 0}, "nome", 3), endRecord()});
        ASSERT_TRUE(lib.Open(path));
    }
    QTemporaryDir dir;
    QString path;
    TSymbolLibrary lib;
    Drawing d;
};

TEST_F(SymbolPlacement, MirrorFlagsReflectAcrossTheirAxesAndBothTogetherTurnHalfAround)
{
    struct Case {
        // Each flag turns the symbol half around an axis, so z changes sign along with the
        // mirrored coordinate. With mirrorY, (1, 2, 1) becomes (1, -2, -1), and the insertion
        // point (100, 50, 0) moves it to (101, 48, -1).
        bool mirrorY, mirrorX;
        TRpoint a, b;
    } cases[] = {
        {false, false, {101, 52, 1}, {103, 52, 1}},
        {true, false, {101, 48, -1}, {103, 48, -1}},
        {false, true, {99, 52, -1}, {97, 52, -1}},
        // The two half turns one after the other: (x, y, z) -> (-x, -y, z).
        {true, true, {99, 48, 1}, {97, 48, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mirrorY " << c.mirrorY << " mirrorX " << c.mirrorX);
        // Taken anew for each case, since the cases add to the same drawing.
        const int32_t before = d.engine.Entities->Count();
        TSymbolPlacement p;
        p.point = {100, 50, 0};
        p.mirrorY = c.mirrorY;
        p.mirrorX = c.mirrorX;
        p.store = true;
        // The result is the index of the kept group head; loose records have none, so -1 here does
        // not mean failure.
        EXPECT_EQ(lib.Place(d.engine, 0, p), -1);
        // Without a group name the records go in loose: the line and the text.
        ASSERT_EQ(d.engine.Entities->Count(), before + 2);
        const TEntityRecord &line = d.record(before);
        EXPECT_EQ(line.type(), etLine);
        expectPoint(line.p1(), c.a.x, c.a.y, c.a.z, 1e-9);
        expectPoint(line.p2(), c.b.x, c.b.y, c.b.z, 1e-9);
    }
}

TEST_F(SymbolPlacement, ScaleThenRotationThenTheViewTurnThenTheInsertionPoint)
{
    // The view is turned a quarter about z: view = V * world.
    d.engine.ViewMatrix = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    TSymbolPlacement p;
    p.point = {10, 20, 5};
    // Unequal factors make the order visible: turning before scaling would put the first point at
    // (7, 16, 9) instead of (8, 14, 9).
    p.sx = 2;
    p.sy = 3;
    p.sz = 4;
    // This quarter turn and the view's go the same way and add up to a half turn. Were the view's
    // inverse applied instead, the two would cancel and the first point would land at (12, 26, 9).
    p.rotation = std::numbers::pi / 2;
    p.store = true;
    const int32_t before = d.engine.Entities->Count();
    lib.Place(d.engine, 0, p);
    // (1, 2, 1) scaled (2, 6, 4), turned a quarter (-6, 2, 4), by the view (-2, -6, 4), moved.
    expectPoint(d.record(before).p1(), 8, 14, 9, 1e-9);
    // (3, 2, 1) -> (6, 6, 4) -> (-6, 6, 4) -> (-6, -6, 4) -> (4, 14, 9).
    expectPoint(d.record(before).p2(), 4, 14, 9, 1e-9);
}

TEST_F(SymbolPlacement, KeptGroupCarriesTheNewNameLayerAndFieldValue)
{
    TSymbolPlacement p;
    p.point = {0, 0, 0};
    p.layer = 12;
    p.newGroupName = QStringLiteral("albero-1");
    // The field is the text record "nome", matched without regard to case; its text is replaced by
    // the value, of which the first 80 of 100 characters are kept.
    p.fieldName = QStringLiteral("NOME");
    p.fieldValue = QString(100, u'v');
    p.keepGroup = true;
    p.store = true;
    const int32_t before = d.engine.Entities->Count();
    const int32_t head = lib.Place(d.engine, 0, p);
    EXPECT_EQ(head, before);
    // The one layer replaces 7, 2 and 3 and reaches the end record too. The group name goes in as
    // upper case, and the line keeps its coordinates since nothing turns, scales or moves it.
    EXPECT_EQ(drawn(d, before), QStringList({"HEAD 12 ALBERO-1", "LINE 12 1.000000000 2.000000000 1.000000000 3.000000000 2.000000000 1.000000000",
                                             "TEXT 12 0.000000000 0.000000000 0.000000000 1.000000000 0.000000000 " + QString(80, u'v'),
                                             "END 12"}));
}

TEST_F(SymbolPlacement, DrawnOnlyLeavesTheDrawingAsItWasAndUnknownSymbolsPlaceNothing)
{
    const int32_t before = d.engine.Entities->Count();
    TSymbolPlacement p;
    p.keepGroup = true;
    p.store = false;
    // With store off there is no head in the drawing to point to, so the result is -1 even though
    // keepGroup is set; the lit pixels show that the symbol was drawn.
    EXPECT_EQ(lib.Place(d.engine, 0, p), -1);
    EXPECT_EQ(d.engine.Entities->Count(), before);
    EXPECT_GT(d.litPixels(), 0);
    p.store = true;
    // The library holds one symbol, so both 1 and -1 are out of range. Store is on by now, so the
    // unchanged count shows that nothing was added.
    EXPECT_EQ(lib.Place(d.engine, 1, p), -1);
    EXPECT_EQ(lib.Place(d.engine, -1, p), -1);
    EXPECT_EQ(d.engine.Entities->Count(), before);
}

// A library with two symbols; the drawing has a group "A" selected.
class StoreSymbol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = writeLibrary(dir, {TSymbolLibrary::HeaderRecord(), headRecord("A"), lineRecord({0, 0, 0}, {1, 0, 0}), endRecord(),
                                  headRecord("B"), endRecord()});
        ASSERT_TRUE(lib.Open(path));
        // The group shares its name with a symbol in the library, so storing it has to ask. The
        // head is followed by a placement record, which puts the line at groupHead + 2.
        groupHead = d.head(QStringLiteral("A"));
        d.line({5, 5, 0}, {7, 5, 0});
        d.end();
        d.engine.EmptySelection();
        d.engine.SelectGroupAt(groupHead);
    }
    QTemporaryDir dir;
    QString path;
    TSymbolLibrary lib;
    Drawing d;
    int32_t groupHead = -1;
};

TEST_F(StoreSymbol, AnExistingNameIsKeptUnlessTheUserAgrees)
{
    const QByteArray old = testsupport::readBytes(path);
    QStringList asked;
    EXPECT_FALSE(lib.StoreSelection(d.engine, {5, 5, 0}, [&](const QString &name) {
        asked << name;
        return false;
    }));
    // One entry means the question came once, with the name that clashed.
    EXPECT_EQ(asked, QStringList({"A"}));
    EXPECT_EQ(testsupport::readBytes(path), old);
    EXPECT_EQ(lib.Names(), QStringList({"A", "B"}));
}

TEST_F(StoreSymbol, ReplacingGoesToTheEndRelativeToTheBasePointWithAnIdentityPlacement)
{
    // The group's placement is moved somewhere else first: the stored one is fresh.
    TEntityRecord placement = d.record(groupHead + 1);
    ASSERT_EQ(placement.type(), etPlacement);
    placement.setP1({9, 9, 9});
    d.engine.PutRecord(placement, groupHead + 1);
    ASSERT_TRUE(lib.StoreSelection(d.engine, {5, 5, 0}, [](const QString &) { return true; }));
    // Entry 0 of the selection is its count, so a successful store leaves nothing selected.
    EXPECT_EQ(d.engine.Selection[0], 0);
    EXPECT_EQ(lib.Names(), QStringList({"B", "A"}));
    // A second library object reads the file afresh, which shows that the file and the open
    // library agree.
    TSymbolLibrary again;
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(again.Names(), QStringList({"B", "A"}));
    const std::vector<TEntityRecord> a = again.SymbolRecords(1);
    // Head, placement, line and end.
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[1].type(), etPlacement);
    expectPoint(a[1].p1(), 0, 0, 0);
    expectPoint(a[1].p2(), 1, 0, 0);
    expectPoint(a[2].p1(), 0, 0, 0);
    // The line ran from (5, 5) to (7, 5); less the base point (5, 5) it runs from (0, 0) to (2,
    // 0).
    expectPoint(a[2].p2(), 2, 0, 0);
}

// Mended: storing a symbol in a library that was cut short when opened wrote the whole
// records over the file without a word. The user is asked first; a no leaves the file as it
// was, a yes writes the library with the new symbol.
TEST_F(StoreSymbol, ALibraryCutShortIsWrittenOverOnlyOnTheUsersYes)
{
    QByteArray cut = testsupport::readBytes(path);
    cut.append(QByteArray(50, '\x07'));
    testsupport::writeBytes(path, cut);
    // SetUp opened the file while it was still whole; it has to be opened again for the loose 50
    // bytes to be noticed.
    ASSERT_TRUE(lib.Open(path));
    ASSERT_FALSE(lib.CutShort().isEmpty());
    QStringList asked;
    bool answer = false;
    // Holds answer by reference, so the same callback says no at first and yes once answer is
    // changed below.
    const auto saveCut = [&](const QString &file) {
        asked << file;
        return answer;
    };
    // Agrees to replace symbol A, so a refusal below can come only from the question about the cut
    // file.
    const auto replace = [](const QString &) { return true; };
    EXPECT_FALSE(lib.StoreSelection(d.engine, {5, 5, 0}, replace, saveCut));
    EXPECT_EQ(asked, QStringList{path});
    EXPECT_EQ(testsupport::readBytes(path), cut);
    EXPECT_FALSE(lib.StoreSelection(d.engine, {5, 5, 0}, replace)); // nobody to ask: no
    EXPECT_EQ(testsupport::readBytes(path), cut);
    answer = true;
    ASSERT_TRUE(lib.StoreSelection(d.engine, {5, 5, 0}, replace, saveCut));
    // The loose bytes are gone: the file is whole records again.
    EXPECT_EQ(testsupport::readBytes(path).size() % TEntityRecord::kSize, 0);
    EXPECT_TRUE(lib.CutShort().isEmpty());
    EXPECT_EQ(lib.Names(), QStringList({"B", "A"}));
}

TEST_F(StoreSymbol, WithoutAGroupHeadFirstNothingIsStored)
{
    const QByteArray old = testsupport::readBytes(path);
    d.engine.EmptySelection();
    // The callback would agree to a replacement, so the refusal comes from the selection itself,
    // whose first record is not a group head.
    d.engine.SelectGroupAt(groupHead + 2); // the line alone
    EXPECT_FALSE(lib.StoreSelection(d.engine, {0, 0, 0}, [](const QString &) { return true; }));
    d.engine.EmptySelection();
    EXPECT_FALSE(lib.StoreSelection(d.engine, {0, 0, 0}, [](const QString &) { return true; }));
    EXPECT_EQ(testsupport::readBytes(path), old);
}

TEST(SymbolLibraryWrite, AFailedWriteLeavesTheOldFileWholeAndTheLibraryAsTheFileHoldsIt)
{
    testsupport::SmallDisk disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "no small file system can be mounted here";
    // A library that fills most of the disk: its new copy cannot be written beside it.
    std::vector<TEntityRecord> records{TSymbolLibrary::HeaderRecord(), headRecord("OLD")};
    // With these lines the file has 303 records, 39996 bytes of the disk's 65536. The new copy
    // with four more records needs 40524, which does not fit beside the old file.
    for (int i = 0; i < 300; ++i)
        records.push_back(lineRecord({0, 0, 0}, {double(i), 1, 0}));
    records.push_back(endRecord());
    const QString path = disk.path() + QStringLiteral("/full.SIM");
    testsupport::writeBytes(path, bytesOf(records));
    const QByteArray old = testsupport::readBytes(path);
    TSymbolLibrary lib;
    ASSERT_TRUE(lib.Open(path));
    Drawing d;
    const int32_t head = d.head(QStringLiteral("NEW"));
    d.line({0, 0, 0}, {1, 1, 0});
    d.end();
    d.engine.EmptySelection();
    d.engine.SelectGroupAt(head);
    // The name NEW is not in the library, so the exception comes from the writing and not from a
    // clash of names.
    EXPECT_THROW(lib.StoreSelection(d.engine, {0, 0, 0}, [](const QString &) { return true; }), EDrawingFile);
    EXPECT_EQ(testsupport::readBytes(path), old);
    EXPECT_TRUE(lib.IsOpen());
    // The new symbol must not stay in memory when it did not reach the file.
    EXPECT_EQ(lib.Names(), QStringList({"OLD"}));
}
