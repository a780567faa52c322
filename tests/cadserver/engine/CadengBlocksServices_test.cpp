/*
 * Checks how the CAD engine brings whole groups of records into a drawing and reworks them: DXF
 * blocks, a DXF background, a clip file on disk, flattening and polyline picking. Most insertion
 * checks note the record count first, call the engine, then read the records appended from that
 * index on. Selections travel as an index list whose slot 0 holds the number of entries, so a zero
 * there means nothing is selected. Each test builds its own drawing, and those that need files
 * keep them in a temporary directory that goes away with the test.
 */
#include "engine_fixture.h"

#include "drawing/core/Cadtypes.h"
#include "support/core/testsupport.h"
#include "support/drawing/records.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>

using namespace enginetest;

namespace {

constexpr double kPi = std::numbers::pi;
using testsupport::expectPoint;

// Slot 0 is raised before it serves as the index, so entries start at slot 1: {7, 9} gives 2, 7, 9
// and zeros after. There is no bounds check, so the list must stay shorter than kSelectionSize.
TSelectionSet listOf(std::initializer_list<int32_t> indices)
{
    TSelectionSet s(Tcadeng::kSelectionSize, 0);
    for (const int32_t i : indices)
        s[static_cast<size_t>(++s[0])] = i;
    return s;
}

// A block file written by ezdxf: two lines on layer BLK from its lower extents corner (x0, y0).
QString makeBlock(const QTemporaryDir &dir, const QString &name, double x0 = 100, double y0 = 50)
{
    // A non-zero exit code only marks the test as failed; the path is still returned, so the
    // checks that follow fail as well when the script could not run.
    const QString path = dir.filePath(name);
    const int rc = testsupport::runCommand(QStringLiteral("/usr/bin/python3 %1 %2 %3 %4")
                                               .arg(testsupport::dataPath(QStringLiteral("dxf/make_block.py")), path)
                                               .arg(x0)
                                               .arg(y0));
    EXPECT_EQ(rc, 0);
    return path;
}

// Copies the line records in drawing order and skips the head, placement and end that surround
// them. The copies stay as they were if the drawing changes later, so a test must call this again
// after another insertion.
std::vector<TEntityRecord> linesFrom(const Drawing &d, int32_t first)
{
    std::vector<TEntityRecord> out;
    for (int32_t i = first; i < d.count(); ++i)
        if (d.at(i).type() == etLine)
            out.push_back(d.at(i));
    return out;
}

// Gives the index of the first placement at or after the given record, or -1 when there is none.
int32_t placementFrom(const Drawing &d, int32_t first)
{
    for (int32_t i = first; i < d.count(); ++i)
        if (d.at(i).type() == etPlacement)
            return i;
    return -1;
}

} // namespace

TEST(CadengDxfBlock, BasePointAtTheLowerExtentsCornerAndNoUndoLevelLeft)
{
    QTemporaryDir dir;
    const QString file = makeBlock(dir, QStringLiteral("blk.dxf"));
    Drawing d;
    d.engine.BeginUndoStep();
    // Read after the undo step is opened, so an insertion that left a level of its own behind
    // would show as a higher counter.
    const int levels = d.engine.UndoStack->Counter();
    int32_t first = d.count();
    const int32_t head = d.engine.InsertDxfAsGroup(file, {0, 0, 0}, 1, 1, 1, 0);
    EXPECT_EQ(head, first);
    EXPECT_EQ(d.engine.UndoStack->Counter(), levels);
    auto lines = linesFrom(d, first);
    ASSERT_EQ(lines.size(), 2u);
    expectPoint(lines[0].p1(), 0, 0, 0, 1e-9);
    expectPoint(lines[0].p2(), 10, 0, 0, 1e-9);
    const int32_t placement = placementFrom(d, first);
    ASSERT_GE(placement, 0);
    expectPoint(d.at(placement).p1(), 0, 0, 0, 1e-9);
    EXPECT_EQ(d.engine.Selection[0], 0);

    // A quarter turn about the insertion point, at twice the size; the name's extension is
    // made ".DXF".
    first = d.count();
    // Only blk.dxf was written to the directory, so finding two lines shows that the given
    // extension was not used.
    d.engine.InsertDxfAsGroup(dir.filePath(QStringLiteral("blk.xyz")), {20, 20, 0}, 2, 2, 2, kPi / 2);
    lines = linesFrom(d, first);
    ASSERT_EQ(lines.size(), 2u);
    expectPoint(lines[0].p1(), 20, 20, 0, 1e-9);
    // The block's first line ends at (10, 0) from the base point: doubled (20, 0), turned a
    // quarter (0, 20), moved to the insertion point (20, 40).
    expectPoint(lines[0].p2(), 20, 40, 0, 1e-9);
    expectPoint(lines[1].p2(), 10, 20, 0, 1e-9);
    expectPoint(d.at(placementFrom(d, first)).p1(), 20, 20, 0, 1e-9);

    // A missing file: -1, nothing changes.
    first = d.count();
    EXPECT_EQ(d.engine.InsertDxfAsGroup(dir.filePath(QStringLiteral("none.dxf")), {0, 0, 0}, 1, 1, 1, 0), -1);
    EXPECT_EQ(d.count(), first);
    EXPECT_EQ(d.engine.UndoStack->Counter(), levels);
}

TEST(CadengDxfBlock, BlockStepExtentsAndScale)
{
    QTemporaryDir dir;
    const QString file = makeBlock(dir, QStringLiteral("step.dxf"));
    Drawing d;
    auto &callbacks = drawing::ClientCallbacks();
    // The callbacks are shared beyond this test and the handler captures a local list. The guard
    // detaches the handler on every exit, a failed ASSERT included, and does so before the
    // drawing, declared earlier, is destroyed.
    testsupport::ScopeGuard clear([&] { callbacks.OnClientNotify = nullptr; });
    QList<int32_t> notified;
    callbacks.OnClientNotify = [&](int32_t code) { notified << code; };
    d.engine.RegisterDxfFileEx(file, -1, 3);
    double w = 0, h = 0;
    EXPECT_EQ(d.engine.ReadDxfExtents(file, w, h), 1);
    EXPECT_DOUBLE_EQ(d.engine.BlockScale, 3);
    // The block measures 10 by 5, and the registered scale of 3 makes it 30 by 15.
    EXPECT_DOUBLE_EQ(w, 30);
    EXPECT_DOUBLE_EQ(h, 15);

    d.engine.BlockFileName = file;
    const int32_t first = d.count();
    d.engine.DxfBlockStep({}, {1, 1, 0}, 1);
    const auto lines = linesFrom(d, first);
    ASSERT_EQ(lines.size(), 2u);
    // Scaled and then moved: 10 * 3 + 1 = 31 in x, 0 * 3 + 1 = 1 in y.
    expectPoint(lines[0].p2(), 31, 1, 0, 1e-9);
    // The registered scale serves one insertion; the step puts it back to 1, so the next block
    // does not inherit the 3.
    EXPECT_DOUBLE_EQ(d.engine.BlockScale, 1);
    EXPECT_EQ(notified, QList<int32_t>{100});
}

TEST(CadengDxfBackground, ReplacedRemovedAndFailuresTold)
{
    QTemporaryDir dir;
    const QString a = makeBlock(dir, QStringLiteral("a.dxf"));
    Drawing d;
    EXPECT_TRUE(d.engine.LoadDxfBackground(QStringLiteral("  ") + a + QStringLiteral(" ")));
    ASSERT_TRUE(d.engine.DxfBackground);
    EXPECT_EQ(d.engine.DxfBackground->Count(), 2);
    int32_t entities, background, levels, records;
    d.engine.GetMemoryStats(entities, background, levels, records);
    EXPECT_EQ(background, 2);

    // Replaced by another file; a missing one leaves none; an empty name only removes it.
    EXPECT_FALSE(d.engine.LoadDxfBackground(dir.filePath(QStringLiteral("missing.dxf"))));
    EXPECT_FALSE(d.engine.DxfBackground);
    EXPECT_TRUE(d.engine.LoadDxfBackground(a));
    // True here means the request was carried out, not that a background exists; the pointer has
    // to be tested separately.
    EXPECT_TRUE(d.engine.LoadDxfBackground(QString()));
    EXPECT_FALSE(d.engine.DxfBackground);

    // A file that does not read as DXF: no background, and the caller hears of it.
    const QString bad = dir.filePath(QStringLiteral("bad.dxf"));
    testsupport::writeBytes(bad, "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\nnot a code\n");
    // A good background is loaded first, so the check after the failed load shows that the old one
    // is dropped and not kept.
    EXPECT_TRUE(d.engine.LoadDxfBackground(a));
    EXPECT_FALSE(d.engine.LoadDxfBackground(bad));
    EXPECT_FALSE(d.engine.DxfBackground);
}

TEST(CadengClipFile, CopyAndPasteThroughTheFile)
{
    QTemporaryDir dir;
    Drawing d;
    d.engine.ClipFileName = dir.filePath(QStringLiteral("Kelvast.TMPCLIP"));
    const int32_t head = d.head(QStringLiteral("G"));
    // The placement is moved off the base point to show that pasting sets it anew: a plain shift
    // would carry (7, 7) to (12, 12) for a paste at (10, 10), while the test expects (10, 10).
    d.engine.Entities->RecordAt(head + 1)->setP1({7, 7, 0}); // a placement moved away
    d.line({5, 5, 0}, {6, 5, 1});
    d.end();
    d.engine.Selection = listOf({head, head + 1, head + 2, head + 3});
    d.engine.CopySelectionToClipFile({}, {5, 5, 0}, 1);
    EXPECT_EQ(d.engine.Selection[0], 0);
    const QByteArray bytes = testsupport::readBytes(d.engine.ClipFileName);
    // Head, placement, line and end are stored one after another as raw records of 132 bytes, so
    // the line starts at byte 264.
    ASSERT_EQ(bytes.size(), 4 * 132);
    TEntityRecord line;
    std::memcpy(line.bytes.data(), bytes.constData() + 2 * 132, 132);
    // Stored coordinates are relative to the base point (5, 5, 0), so the line's start becomes the
    // origin and a paste only has to add its own point.
    expectPoint(line.p1(), 0, 0, 0);
    expectPoint(line.p2(), 1, 0, 1);

    // Two pastes from one copy show that pasting leaves the file usable; the second point also has
    // a height, which must be added to z.
    for (const TRpoint at : {TRpoint{10, 10, 0}, TRpoint{0, 3, 2}}) {
        const int32_t first = d.count();
        d.engine.PasteClipFile({}, at, 1);
        ASSERT_EQ(d.count(), first + 4);
        EXPECT_EQ(d.at(first).type(), etGroupHead);
        EXPECT_EQ(d.at(first).groupName(), QStringLiteral("G"));
        expectPoint(d.at(first + 1).p1(), at.x, at.y, at.z);
        expectPoint(d.at(first + 1).p2(), at.x + 1, at.y, at.z);
        expectPoint(d.at(first + 2).p1(), at.x, at.y, at.z);
        expectPoint(d.at(first + 2).p2(), at.x + 1, at.y, at.z + 1);
        EXPECT_EQ(d.at(first + 3).type(), etGroupEnd);
    }

    // A file cut short gives its whole records only.
    QByteArray cut = bytes.left(2 * 132 + 50);
    testsupport::writeBytes(d.engine.ClipFileName, cut);
    int32_t first = d.count();
    d.messages.clear();
    d.engine.PasteClipFile({}, {0, 0, 0}, 1);
    EXPECT_EQ(d.count(), first + 2);
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_TRUE(d.messages[0].contains(QStringLiteral("314"))) << d.messages[0].toStdString();

    // Copying with nothing selected removes an older file.
    d.engine.EmptySelection();
    d.engine.CopySelectionToClipFile({}, {0, 0, 0}, 1);
    EXPECT_FALSE(QFile::exists(d.engine.ClipFileName));
    first = d.count();
    d.engine.PasteClipFile({}, {0, 0, 0}, 1);
    EXPECT_EQ(d.count(), first);
}

TEST(CadengServices, FlattenWithUndoAndTheIdentityView)
{
    Drawing d;
    const int32_t l = d.line({0, 0, 3}, {4, 0, -2});
    const int32_t t = d.text({1, 1, 5}, QStringLiteral("Z"));
    // The undo step must be open before flattening, since the undo below has to bring back the
    // heights 3 and 5.
    d.engine.BeginUndoStep();
    d.engine.FlattenTo2D();
    expectPoint(d.at(l).p1(), 0, 0, 0);
    expectPoint(d.at(l).p2(), 4, 0, 0);
    expectPoint(d.at(t).p1(), 1, 1, 0);
    EXPECT_EQ(d.engine.ViewMatrix, drawing::IdentityMatrix3());
    d.engine.Undo();
    expectPoint(d.at(l).p1(), 0, 0, 3);
    expectPoint(d.at(t).p1(), 1, 1, 5);
}

TEST(CadengServices, PolylineChecksAndSmallQueries)
{
    Drawing d;
    const int32_t head = d.engine.AddPolylineHead(0, false, true);
    d.line({2, 2, 0}, {8, 2, 0});
    d.line({8, 2, 0}, {8, 8, 0});
    d.end();
    const int32_t loose = d.line({12, 12, 0}, {18, 12, 0});
    EXPECT_TRUE(d.engine.SelectionIsPolyline(listOf({head, head + 1, head + 2, head + 3, head + 4})));
    // Five entries as before, but the loose line stands in for head + 3, so a matching length is
    // not enough.
    EXPECT_FALSE(d.engine.SelectionIsPolyline(listOf({head, head + 1, head + 2, head + 4, loose})));
    EXPECT_FALSE(d.engine.SelectionIsPolyline(listOf({head, head + 4})));

    // This point lies on the loose line, which belongs to no polyline: nothing is selected and the
    // user gets one message. The next pick, on the polyline's lower side, selects the whole group
    // and adds no message.
    d.engine.PickPolyline({}, {15, 12, 0}, 1);
    EXPECT_EQ(d.engine.Selection[0], 0);
    ASSERT_EQ(d.messages.size(), 1);
    d.engine.PickPolyline({}, {5, 2, 0}, 1);
    EXPECT_TRUE(d.engine.SelectionIsPolyline(d.engine.Selection));
    EXPECT_EQ(d.messages.size(), 1);

    EXPECT_EQ(Tcadeng::DxfInvisibleEdges(0x21), 14);
    int32_t w, h;
    d.engine.GetPixelExtent(w, h);
    EXPECT_EQ(w, d.engine.PixelMaxX);
    EXPECT_EQ(h, d.engine.PixelMaxY);
    d.engine.ClipBoxMin = {1, 2, 0};
    d.engine.ClipBoxMax = {5, 6, 0};
    // The clip box becomes the world limits, and its lower corner also becomes the drawing origin.
    d.engine.ApplyClipBoxAsWorld();
    expectPoint(d.engine.WorldMin, 1, 2, 0);
    expectPoint(d.engine.WorldMax, 5, 6, 0);
    expectPoint(d.engine.DrawingOrigin, 1, 2, 0);

    Tcadeng closed(nullptr, 10, 10, 0, 0);
    // Starting from 9 makes an output that is left unwritten show up in the sum, which must be 0
    // for an engine with no drawing in it.
    int32_t a = 9, b = 9, c = 9, e = 9;
    closed.GetMemoryStats(a, b, c, e);
    EXPECT_EQ(a + b + c + e, 0);
}
