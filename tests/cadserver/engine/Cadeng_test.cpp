#include "cadserver/engine/Cadeng.h"
#include "drawing/core/inizializzaCad.h"
#include "support/core/testsupport.h"
#include "support/drawing/records.h"
#include "support/engine/engineonimage.h"
#include "platform/core/safefile.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <malloc.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

using namespace kelvast;
using drawing::EDrawingFile;
using drawing::etDeleted;
using drawing::etGroupEnd;
using drawing::etGroupHead;
using drawing::etLine;
using drawing::etPlacement;
using testsupport::lineRecord;

namespace {


TEntityRecord tagged(double tag)
{
    return lineRecord({tag, 0, 0}, {tag, 1, 0});
}

double tagOf(const TEntityRecord &r)
{
    return r.p1().x;
}

QString python()
{
    return QStringLiteral("python3 ") + testsupport::dataPath(QStringLiteral("drawing/drawing_files.py"));
}

QString dump(const QString &file)
{
    QString out;
    EXPECT_EQ(testsupport::runCommand(python() + QStringLiteral(" dump '") + file + u'\'', &out), 0);
    return out;
}

// The tests below open, load and close drawings themselves.
struct Surface : testsupport::EngineOnImage {
    Surface() : EngineOnImage({.width = 200, .height = 150, .newDrawing = false}) {}
};

void copyFixture(const QString &name, const QString &to)
{
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(testsupport::dataPath(QStringLiteral("drawing/") + name), to));
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

TEST(CadengFiles, NewDrawingWithOneLineSavesTheReferenceFiles)
{
    QTemporaryDir dir;
    Surface s;
    s.engine.NewDrawing();
    ASSERT_EQ(s.count(), 1);
    EXPECT_EQ(s.engine.Entities->RecordAt(0)->type(), drawing::etDrawingHeader);
    s.engine.AddRecord(lineRecord({1, 2, 0}, {3, 4, 0}, 1), true);
    const QString dis = dir.filePath(QStringLiteral("X.DIS"));
    s.engine.SaveDrawing(dis, 0);
    EXPECT_EQ(testsupport::readBytes(dis), testsupport::readBytes(testsupport::dataPath(QStringLiteral("drawing/NEW_LINE.DIS"))));
    EXPECT_EQ(testsupport::readBytes(dir.filePath(QStringLiteral("X.WCP"))),
              testsupport::readBytes(testsupport::dataPath(QStringLiteral("drawing/DEFAULT.WCP"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("X.PNG"))));
    // What an outside reader makes of them.
    EXPECT_EQ(dump(dis), QStringLiteral("records 2 trailing 0\n"
                                        "0 type=-128 layer=0 version=9 text=Zent 2.0 vettoriale\n"
                                        "1 type=1 layer=1 p1=1,2,0 p2=3,4,0\n"));
    const QString wcp = dump(dir.filePath(QStringLiteral("X.WCP")));
    EXPECT_TRUE(wcp.startsWith(QStringLiteral("size 64225\nid Default Cad\n"))) << wcp.toStdString();
    EXPECT_TRUE(wcp.contains(QStringLiteral("layer 999 name=COMMENTI pen=255 pstyle=0 width=2 brush=65280 bstyle=7 on=1")));
    EXPECT_TRUE(wcp.contains(QStringLiteral("font -44 18 Courier New")));
    EXPECT_EQ(s.engine.Modified, 0);

    // Saving as a symbol library writes no settings file.
    s.engine.SaveDrawing(dir.filePath(QStringLiteral("S.SIM")), 0);
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("S.SIM"))).size(), 264);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("S.WCP"))));
}

TEST(CadengFiles, ReadsTheReferenceFilesAndHeadersFromOtherWriters)
{
    QTemporaryDir dir;
    const QString dis = dir.filePath(QStringLiteral("TWO.DIS"));
    copyFixture(QStringLiteral("TWO.DIS"), dis);
    Surface s;
    s.engine.OpenDrawing(dis, dis, 0);
    EXPECT_EQ(s.engine.DrawingOpen, 1);
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.engine.Entities->RecordAt(1)->p2().z, 5);
    EXPECT_EQ(s.engine.Entities->RecordAt(1)->layer(), 4);

    // A header record with another text (an older writer) is read as it is.
    QByteArray bytes = testsupport::readBytes(testsupport::dataPath(QStringLiteral("drawing/NEW_LINE.DIS")));
    bytes.replace(QByteArray("Zent"), QByteArray("Vorn"));
    const QString other = dir.filePath(QStringLiteral("OTHER.DIS"));
    testsupport::writeBytes(other, bytes);
    s.engine.OpenDrawing(other, other, 0);
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.engine.Entities->RecordAt(0)->textAt(33, 98), QStringLiteral("Vorn 2.0 vettoriale"));
    s.engine.SaveDrawing(other, 1);
    EXPECT_EQ(testsupport::readBytes(other), bytes); // byte for byte
}

TEST(CadengFiles, SettingsWithAnotherIdentificationAreIgnored)
{
    QTemporaryDir dir;
    const QString dis = dir.filePath(QStringLiteral("A.DIS"));
    copyFixture(QStringLiteral("TWO.DIS"), dis);
    QByteArray wcp = testsupport::readBytes(testsupport::dataPath(QStringLiteral("drawing/DEFAULT.WCP")));
    // Grid step 25 at offset 64088.
    const double grid = 25;
    wcp.replace(64088, 8, QByteArray(reinterpret_cast<const char *>(&grid), 8));
    const QString wcpName = dir.filePath(QStringLiteral("A.WCP"));
    testsupport::writeBytes(wcpName, wcp);
    Surface s;
    s.engine.OpenDrawing(dis, wcpName, 0);
    EXPECT_EQ(s.engine.GridStep, 25);

    wcp[5] = 'X'; // "DefaXlt Cad"
    testsupport::writeBytes(wcpName, wcp);
    s.engine.OpenDrawing(dis, wcpName, 0);
    EXPECT_EQ(s.engine.GridStep, 10);

    // A file cut inside the settings keeps what lies beyond its end.
    wcp[5] = 'u';
    wcp.truncate(64088 + 8);
    testsupport::writeBytes(wcpName, wcp);
    s.engine.DimDecimals = 7;
    s.engine.ReadWriteWcp(wcpName, Tcadeng::kWcpRead);
    EXPECT_EQ(s.engine.GridStep, 25);
    EXPECT_EQ(s.engine.DimDecimals, 7);
    s.engine.GridStep = 3;
    s.engine.ReadWriteWcp(wcpName, 5); // neither read nor write
    s.engine.ReadWriteWcp(QString(), Tcadeng::kWcpRead);
    EXPECT_EQ(s.engine.GridStep, 3);
}

TEST(CadengFiles, BackgroundPictureBesideTheSettings)
{
    QTemporaryDir dir;
    Surface s;
    s.engine.NewDrawing();
    s.engine.Raster = QImage(8, 4, QImage::Format_RGB32);
    s.engine.Raster.fill(Qt::red);
    s.engine.ShowRaster = 1;
    const QString dis = dir.filePath(QStringLiteral("P.DIS"));
    s.engine.SaveDrawing(dis, 0);
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("P.PNG"))));

    Surface t;
    t.engine.OpenDrawing(dis, dis, 0);
    EXPECT_EQ(t.engine.ShowRaster, 1);
    EXPECT_EQ(t.engine.Raster.size(), QSize(8, 4));

    // A JPEG of the same name comes first.
    QImage jpeg(3, 3, QImage::Format_RGB32);
    jpeg.fill(Qt::blue);
    ASSERT_TRUE(jpeg.save(dir.filePath(QStringLiteral("P.JPG"))));
    t.engine.OpenDrawing(dis, dis, 0);
    EXPECT_EQ(t.engine.Raster.size(), QSize(3, 3));

    // Saved with the switch off: no picture written, and none loaded back.
    QFile::remove(dir.filePath(QStringLiteral("P.JPG")));
    QFile::remove(dir.filePath(QStringLiteral("P.PNG")));
    t.engine.CloseRaster();
    t.engine.SaveDrawing(dis, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("P.PNG"))));
    EXPECT_EQ(static_cast<uint8_t>(testsupport::readBytes(dir.filePath(QStringLiteral("P.WCP")))[64224]), 0);
    // A one-pixel picture counts as none.
    t.engine.Raster = QImage(1, 1, QImage::Format_RGB32);
    t.engine.ShowRaster = 1;
    EXPECT_FALSE(t.engine.RasterShown());
    EXPECT_EQ(t.engine.ShowRaster, 0);
}

TEST(CadengFiles, SavingWithoutKeepingTheViewStoresPlanCoordinates)
{
    QTemporaryDir dir;
    Surface s;
    s.engine.NewDrawing();
    const TEntityRecord original = lineRecord({1, 2, 3}, {4, 5, 6});
    s.engine.AddRecord(original, true);
    s.engine.SetViewDirection(drawing::IdentityMatrix3(), false, -60, 0, -135, true);
    EXPECT_GT(std::fabs(s.engine.Entities->RecordAt(1)->p1().x - 1), 1e-3);
    // Elevation XZ maps (x, y, z) to (x, z, -y).
    s.engine.SetViewDirection(drawing::IdentityMatrix3(), false, -90, 0, 0, false);
    const TRpoint v = s.engine.Entities->RecordAt(1)->p1();
    EXPECT_NEAR(v.x, 1, 1e-12);
    EXPECT_NEAR(v.y, 3, 1e-12);
    EXPECT_NEAR(v.z, -2, 1e-12);
    const QString dis = dir.filePath(QStringLiteral("V.DIS"));
    s.engine.SaveDrawing(dis, 0);
    EXPECT_EQ(s.engine.ViewMatrix, drawing::IdentityMatrix3());
    drawing::TcadList back;
    int32_t err = 0;
    back.LoadFromFile(dis, err);
    ASSERT_EQ(back.Count(), 2);
    const TRpoint p = back.RecordAt(1)->p2();
    EXPECT_NEAR(p.x, 4, 1e-12);
    EXPECT_NEAR(p.y, 5, 1e-12);
    EXPECT_NEAR(p.z, 6, 1e-12);
}

// Mended: a file refused by the pre-read check opened as an empty drawing under its name, and
// the next save overwrote the real file with that empty drawing.
TEST(CadengFiles, RefusedDrawingIsReportedAndLeavesNoDrawingOpen)
{
    QTemporaryDir dir;
    const QString dis = dir.filePath(QStringLiteral("NOTES.DIS"));
    const QByteArray text("Queste sono note di cantiere, non un disegno. Queste sono note di cantiere, "
                          "non un disegno. Queste sono note di cantiere, non un disegno.");
    testsupport::writeBytes(dis, text);
    Surface s;
    s.engine.NewDrawing();
    EXPECT_THROW(s.engine.OpenDrawing(dis, dis, 0), EDrawingFile);
    EXPECT_EQ(s.engine.DrawingOpen, 0);
    EXPECT_EQ(s.engine.Entities, nullptr);
    s.engine.SaveDrawing(dis, 0);
    EXPECT_EQ(testsupport::readBytes(dis), text);
    EXPECT_THROW(s.engine.OpenDrawing(dir.filePath(QStringLiteral("MISSING.DIS")), QString(), 0), EDrawingFile);
    EXPECT_EQ(s.engine.DrawingOpen, 0);
    // Settings alone open no drawing.
    s.engine.OpenDrawing(QString(), dir.filePath(QStringLiteral("NONE.WCP")), 0);
    EXPECT_EQ(s.engine.DrawingOpen, 0);
}

TEST(CadengFiles, MissingDxfFileRaises)
{
    QTemporaryDir dir;
    Surface s;
    s.engine.NewDrawing();
    EXPECT_THROW(s.engine.OpenDrawing(dir.filePath(QStringLiteral("A.DXF")), QString(), 0), EDrawingFile);
}

TEST(CadengFiles, FreeEntityExportLeavesOutLockedGroups)
{
    QTemporaryDir dir;
    Surface s;
    s.engine.NewDrawing();
    TGroupAttributes attributes{};
    s.engine.AddRecord(tagged(1), true);
    s.engine.AddGroupHead(QStringLiteral("CLIENTE"), -5, true, attributes, 2);
    s.engine.AddRecord(tagged(2), true);
    s.engine.AddGroupEnd(true);
    s.engine.AddGroupHead(QStringLiteral("UTENTE"), 0, true, attributes, 2);
    s.engine.AddRecord(tagged(3), true);
    s.engine.AddGroupEnd(true);
    TEntityRecord hidden = tagged(4);
    hidden.setType(-etLine);
    s.engine.AddRecord(hidden, true);
    s.engine.SetViewDirection(drawing::IdentityMatrix3(), false, 0, 0, 90, false);
    const QString out = dir.filePath(QStringLiteral("FREE.DIS"));
    ExportFreeEntitiesDis(s.engine, out);
    const QString text = dump(out);
    EXPECT_TRUE(text.startsWith(QStringLiteral("records 7 trailing 0\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("CLIENTE")));
    EXPECT_TRUE(text.contains(QStringLiteral("name=UTENTE owner=0")));
    EXPECT_TRUE(text.contains(QStringLiteral("type=1 layer=0 p1=1,0,0"))); // back in the world frame
    EXPECT_TRUE(text.contains(QStringLiteral("type=-1 layer=0 p1=4,0,0")));
    EXPECT_FALSE(text.contains(QStringLiteral("p1=2,0,0")));
    ExportFreeEntitiesDis(s.engine, dir.filePath(QStringLiteral("FREE.SIM")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("FREE.SIM"))));
}

TEST(CadengUndo, FirstStateWinsAndAddedRecordsGo)
{
    Surface s;
    s.engine.NewDrawing();
    for (int i = 1; i <= 9; ++i)
        s.engine.AddRecord(tagged(i), true);
    const int32_t handle8 = s.engine.Entities->HandleAt(8);
    s.engine.BeginUndoStep();
    // Opening the level changes nothing; the first change made in it marks the drawing.
    EXPECT_EQ(s.engine.Modified, 0);
    s.engine.UpdateRecord(tagged(70), 7);
    EXPECT_EQ(s.engine.Modified, 1);
    s.engine.UpdateRecord(tagged(71), 7);
    s.engine.AddRecord(tagged(100), true);
    // Mended: a record added and then changed in the same step came back at its undo.
    s.engine.UpdateRecord(tagged(101), 10);
    EXPECT_EQ(s.engine.UndoStack->Current()->Count(), 1);
    s.engine.Undo();
    // The added record went, the drawing was purged (no level left), record 7 is back.
    ASSERT_EQ(s.count(), 10);
    EXPECT_EQ(tagOf(*s.engine.Entities->RecordAt(7)), 7);
    EXPECT_EQ(s.engine.Entities->IndexOfHandle(handle8), 8);
    EXPECT_TRUE(s.messages.isEmpty());
    s.engine.Undo();
    EXPECT_EQ(s.messages, QStringList{QStringLiteral("Non disponibili Comandi da annullare")});
}

TEST(CadengUndo, TwentyLevelsAndAnEmptyLevel)
{
    Surface s;
    s.engine.NewDrawing();
    s.engine.AddRecord(tagged(0), true);
    for (int step = 1; step <= 21; ++step) {
        s.engine.BeginUndoStep();
        s.engine.UpdateRecord(tagged(step), 1);
    }
    EXPECT_EQ(s.engine.UndoStack->Counter(), 20);
    for (int i = 0; i < 20; ++i)
        s.engine.Undo();
    EXPECT_TRUE(s.messages.isEmpty());
    EXPECT_EQ(tagOf(*s.engine.Entities->RecordAt(1)), 1); // step 1 was dropped
    s.engine.Undo();
    EXPECT_EQ(s.messages.size(), 1);

    // A level that saved nothing still counts as a step: undo pops it (and purges at the end).
    s.engine.BeginUndoStep();
    TEntityRecord deleted = tagged(5);
    deleted.setType(etDeleted);
    s.engine.Entities->PutRecord(deleted, 1);
    s.engine.Undo();
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(s.messages.size(), 1);
}

TEST(CadengUndo, RestoresRecordsInTheCurrentView)
{
    Surface s;
    s.engine.NewDrawing();
    s.engine.AddRecord(lineRecord({1, 2, 3}, {4, 5, 6}), true);
    s.engine.BeginUndoStep();
    s.engine.UpdateRecord(lineRecord({0, 0, 0}, {0, 0, 0}), 1);
    s.engine.SetViewDirection(drawing::IdentityMatrix3(), false, -90, 0, 0, false);
    s.engine.Undo();
    const TRpoint v = s.engine.Entities->RecordAt(1)->p2();
    EXPECT_NEAR(v.x, 4, 1e-12);
    EXPECT_NEAR(v.y, 6, 1e-12);
    EXPECT_NEAR(v.z, -5, 1e-12);
}

TEST(CadengRecords, GroupsHeadsPlacementsAndDeletion)
{
    Surface s;
    s.engine.NewDrawing();
    TGroupAttributes attributes{};
    attributes[0] = 8;
    EXPECT_EQ(s.engine.AddGroupHead(QStringLiteral("X"), 0, false, attributes, 3), -1);
    EXPECT_EQ(s.count(), 1);
    const int32_t head = s.engine.AddGroupHead(QString(100, u'P'), 7, true, attributes, 3);
    ASSERT_EQ(head, 1);
    const TEntityRecord &h = *s.engine.Entities->RecordAt(1);
    EXPECT_EQ(h.groupName().size(), 80);
    EXPECT_EQ(h.groupOwner(), 7);
    EXPECT_EQ(h.int16At(114), 8);
    const TEntityRecord &p = *s.engine.Entities->RecordAt(2);
    EXPECT_EQ(p.type(), etPlacement);
    EXPECT_EQ(p.layer(), 3);
    EXPECT_EQ(p.p4().z, 1);
    s.engine.AddGroupHead(QStringLiteral("INNER"), 0, true, attributes, 3);
    s.engine.AddRecord(tagged(1), true);
    s.engine.AddGroupEnd(true);
    s.engine.AddRecord(tagged(2), true);
    s.engine.AddGroupEnd(true);
    s.engine.AddRecord(tagged(3), true);
    const int32_t h3 = s.engine.Entities->HandleAt(s.engine.Entities->LastIndex());
    s.engine.DeleteGroup(head);
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.engine.Entities->IndexOfHandle(h3), 1);
    // The drawing's header is no entity and stays; a line of its own goes alone.
    s.engine.DeleteGroup(0);
    EXPECT_EQ(s.count(), 2);
    s.engine.DeleteGroup(1);
    EXPECT_EQ(s.count(), 1);
}

TEST(CadengRecords, ExplodeTurnsGroupRecordsIntoDeletedOnes)
{
    Surface s;
    s.engine.NewDrawing();
    TGroupAttributes attributes{};
    s.engine.AddGroupHead(QStringLiteral("G"), 0, true, attributes, 0);
    s.engine.AddRecord(tagged(1), true);
    s.engine.AddGroupEnd(true);
    s.engine.BeginUndoStep();
    s.engine.Selection[0] = 4;
    for (int i = 1; i <= 4; ++i)
        s.engine.Selection[i] = i;
    s.engine.ExplodeSelection(true);
    EXPECT_EQ(s.engine.Entities->RecordAt(1)->type(), etDeleted);
    EXPECT_EQ(s.engine.Entities->RecordAt(2)->type(), etDeleted);
    EXPECT_EQ(s.engine.Entities->RecordAt(3)->type(), etLine);
    EXPECT_EQ(s.engine.Entities->RecordAt(4)->type(), etDeleted);
    EXPECT_EQ(s.engine.Selection[0], 0);
    s.engine.Undo();
    EXPECT_EQ(s.engine.Entities->RecordAt(1)->type(), etGroupHead);
}

TEST(CadengRecords, LayerVisibilityNamesAndUse)
{
    Surface s;
    s.engine.NewDrawing();
    EXPECT_EQ(s.engine.HighestUsedLayer(), 0);
    (*s.engine.Layers)[5].setVisible(0);
    s.engine.AddRecord(tagged(1), true);
    s.engine.AddRecord(lineRecord({0, 0, 0}, {1, 1, 0}, 5), true);
    TEntityRecord fill;
    fill.setLayer(5);
    fill.setType(drawing::etFillBegin);
    s.engine.AddRecord(fill, true);
    s.engine.AddRecord(lineRecord({0, 0, 0}, {1, 1, 0}, 4000), true); // out of range: layer 0
    s.engine.ApplyLayerVisibility();
    EXPECT_EQ(s.engine.Entities->RecordAt(0)->type(), drawing::etDrawingHeader);
    EXPECT_EQ(s.engine.Entities->RecordAt(1)->type(), etLine);
    EXPECT_EQ(s.engine.Entities->RecordAt(2)->type(), -etLine);
    EXPECT_EQ(s.engine.Entities->RecordAt(3)->type(), drawing::etFillBegin);
    EXPECT_EQ(s.engine.Entities->RecordAt(4)->type(), etLine);
    EXPECT_EQ(s.engine.HighestUsedLayer(), 5);
    EXPECT_EQ(s.engine.LayerIndexByName(QStringLiteral("  commenti ")), 999);
    EXPECT_EQ(s.engine.LayerIndexByName(QStringLiteral("17")), 17);
    EXPECT_EQ(s.engine.LayerIndexByName(QStringLiteral("NESSUNO")), -1);
    EXPECT_EQ((*s.engine.Layers)[1].penColour(), 0x00FF00);
}

TEST(CadengRecords, SmallServices)
{
    Surface s;
    s.engine.NewDrawing();
    s.engine.DrawingOrigin = {-10, 5, 0};
    s.engine.DrawingSize = {100, 50};
    QString extents;
    s.engine.FormatDxfExtentsLine(extents);
    EXPECT_EQ(extents.size(), 113);
    EXPECT_EQ(extents.left(20), QStringLiteral("           -10.00000"));
    EXPECT_EQ(extents.mid(80), QStringLiteral(" -10.0000  90.000  55.000 0.00000"));

    EXPECT_EQ(Tcadeng::DxfInvisibleEdges(0x27), 8);
    TEntityRecord face;
    s.engine.AddFace3({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, -1, true, true, face);
    EXPECT_EQ(s.count(), 1); // a negative layer only builds
    EXPECT_EQ(face.flags(), 0x27);
    EXPECT_EQ(face.p4().y, 0);
    Tcadeng::SetRecordZ(face, 4);
    EXPECT_EQ(face.p4().z, 4);

    s.engine.AddRecord(lineRecord({0, 0, 0}, {5, 0, 0}), true);
    s.engine.AddRecord(lineRecord({5, 0, 0}, {5, 5, 0}), true);
    const int32_t list[3] = {2, 1, 2};
    TRpoint a{0, 0, 0}, b{5, 0, 0};
    EXPECT_TRUE(s.engine.ChainSegmentPoints(a, b, list, 1));
    TRpoint c{9, 9, 0}, d{0, 0, 0};
    EXPECT_FALSE(s.engine.ChainSegmentPoints(c, d, list, 1));
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(d.x, 9);

    s.engine.DxfFileList = {TDxfFileEntry{QStringLiteral("/A.DXF"), 12}, TDxfFileEntry{QStringLiteral("/B.DXF"), 13}};
    s.engine.DxfFileScales = {2.5};
    EXPECT_EQ(s.engine.DxfFileScale(QStringLiteral("/a.dxf")), 2.5);
    EXPECT_EQ(s.engine.DxfFileScale(QStringLiteral("/B.DXF")), 1);
    EXPECT_EQ(s.engine.DxfFileScale(QStringLiteral("/C.DXF")), 1);
    s.engine.ResetDxfFileHandles();
    EXPECT_EQ(s.engine.DxfFileList[0].handle, -1);
    EXPECT_EQ(s.engine.DxfFileScales.size(), 2u);
}

TEST(CadengDrawing, DrawsShownRecordsOnlyAndSurvivesBadRecords)
{
    Surface s;
    s.engine.NewDrawing();
    s.engine.Redraw(true);
    const QRgb background = s.image.pixel(100, 75);
    auto lit = [&] {
        int n = 0;
        for (int y = 0; y < s.image.height(); ++y)
            for (int x = 0; x < s.image.width(); ++x)
                n += s.image.pixel(x, y) != background;
        return n;
    };
    EXPECT_EQ(lit(), 0); // the header draws nothing
    TEntityRecord hidden = lineRecord({-50, 0, 0}, {50, 0, 0});
    hidden.setType(-etLine);
    s.engine.AddRecord(hidden, true);
    EXPECT_EQ(lit(), 0);
    // A layer outside the table draws with layer 0 (red).
    s.engine.AddRecord(lineRecord({-50, 0, 0}, {50, 0, 0}, 123456), true);
    EXPECT_GT(lit(), 0);
    EXPECT_EQ(QColor(s.image.pixel(100, 75)), QColor(Qt::red));
    // An arc whose stored sweep is far beyond a full turn, and not-a-number fields.
    TEntityRecord arc;
    arc.setType(drawing::etShape);
    arc.setFlags(drawing::kShapeArc);
    arc.setP4({0, 0, 0});
    arc.setRadius(20);
    arc.setSweep(1e300);
    s.engine.AddRecord(arc, true);
    arc.setRadius(std::nan(""));
    arc.setStartAngle(std::nan(""));
    s.engine.AddRecord(arc, true);
    TEntityRecord text;
    text.setType(drawing::etText);
    text.bytes[29] = 250;
    text.setTextHeight(1e308);
    s.engine.AddRecord(text, true);
    s.engine.Redraw(true);
    s.engine.ZoomExtents();
    EXPECT_GT(lit(), 0);
}

// A text is cut by the segment from its insertion point to its far corner, as laid out; one far
// from the box is told without laying it out. Around the box, at every turn and height, in plain
// and accented letters, the answer is the laid-out one.
TEST(CadengDrawing, TextsAreCutByTheirLaidOutExtent)
{
    Surface s;
    s.engine.NewDrawing();
    s.engine.ClipBoxMin = {0, 0, 0};
    s.engine.ClipBoxMax = {10, 10, 0};
    int kept = 0, cut = 0, keptOutside = 0;
    for (const QString &text : {QStringLiteral("P1"), QStringLiteral("WWWWWWWWWW"), QString::fromUtf8("àèìòù")})
        for (const double height : {0.5, 2.0, -3.0})
            for (const double angle : {0.0, 90.0, 180.0, 270.0, 37.0, std::nan("")})
                for (double x = -40; x <= 50; x += 2.5)
                    for (double y = -40; y <= 50; y += 5) {
                        TEntityRecord r;
                        s.engine.AddText({x, y, 0}, -1, text, height, angle, false, false, r);
                        const QPointF wh = s.engine.TextExtentWorld(text, height);
                        const double t = angle * std::numbers::pi / 180.0, h = height / 2;
                        TRpoint a{x, y, 0};
                        TRpoint b{x + wh.x() * std::cos(t) - h * std::sin(t), y + wh.x() * std::sin(t) + h * std::cos(t), 0};
                        const bool meets = s.engine.ClipSegmentToBox(a, b, false);
                        TEntityRecord clipped;
                        s.engine.ClipRecord(r, clipped);
                        ASSERT_EQ(clipped.type(), meets ? drawing::etText : drawing::etDeleted) << text.toStdString() << " " << height << " "
                                                                           << angle << " " << x << " " << y;
                        (meets ? kept : cut)++;
                        if (meets && (x < 0 || x > 10 || y < 0 || y > 10))
                            ++keptOutside;
                    }
    EXPECT_GT(kept, 100);
    EXPECT_GT(cut, 1000);
    EXPECT_GT(keptOutside, 50); // texts that only reach into the box
}

// The drawing's extents count every text's far corner as laid out: one text beside a line of a
// few lengths, at every turn, height and place around it, in plain and accented letters and empty, gives the box
// that adding every record's points gives (texts whose corner cannot pass the others are not
// laid out).
TEST(CadengDrawing, ExtentsCountTheTextsLaidOutCorners)
{
    Surface s;
    int widened = 0;
    for (const double end : {10.0, 20.0, 30.0})
    for (const QString &text : {QStringLiteral("P1"), QStringLiteral("WWWWWWWWWW"), QString::fromUtf8("àèìòù"), QString()})
        for (const double height : {0.5, 2.0, -3.0})
            for (const double angle : {0.0, 90.0, 180.0, 270.0, 37.0})
                for (const double x : {-2.0, 5.0, 9.5, 12.0})
                    for (const double y : {-2.0, 5.0, 9.5, 12.0}) {
                        s.engine.NewDrawing();
                        TEntityRecord r;
                        s.engine.AddLine({0, 0, 0}, {end, end, 0}, 0, true, r);
                        s.engine.AddText({x, y, 0}, 0, text, height, angle, false, true, r);
                        TRpoint min{1e300, 1e300, 0}, max{-1e300, -1e300, 0};
                        for (int32_t i = 0; i <= s.engine.Entities->LastIndex(); ++i)
                            if (const TEntityRecord *e = s.engine.Entities->RecordAt(i))
                                s.engine.ExtendExtents(*e, min, max);
                        ASSERT_TRUE(s.engine.ComputeExtents());
                        ASSERT_EQ(s.engine.DrawingOrigin.x, min.x) << text.toStdString() << " " << height << " " << angle << " " << x << " " << y;
                        ASSERT_EQ(s.engine.DrawingOrigin.y, min.y) << text.toStdString() << " " << height << " " << angle << " " << x << " " << y;
                        ASSERT_EQ(s.engine.DrawingSize.x, max.x - min.x) << text.toStdString() << " " << height << " " << angle;
                        ASSERT_EQ(s.engine.DrawingSize.y, max.y - min.y) << text.toStdString() << " " << height << " " << angle;
                        if (max.x > std::max(end, x) || max.y > std::max(end, y) || min.x < std::min(0.0, x) || min.y < std::min(0.0, y))
                            ++widened;
                    }
    EXPECT_GT(widened, 100); // texts whose laid-out corner made the box larger
}

// The extents reach every text's laid-out far corner, also where most texts are not laid out
// (those well inside the box): the same extents as each record's corners taken one by one.
TEST(CadengDrawing, ExtentsReachTheTextsLaidOutCorners)
{
    for (const QString &face : {QStringLiteral("Courier New"), QStringLiteral("Arial")}) {
        Surface s;
        s.engine.NewDrawing();
        s.engine.DefaultFont.setFaceName(face);
        const double angles[] = {0, 90, 180, 270, 37, -120, std::nan("")};
        const double heights[] = {0.5, 2, -3, 0, 40};
        const QString texts[] = {QStringLiteral("P1"), QStringLiteral("WWWWWWWWWW"), QString::fromUtf8("àèìòù"), QString(),
                                 QStringLiteral("1.234 ffi")};
        int i = 0;
        for (double x = -60; x <= 60; x += 7.5)
            for (double y = -45; y <= 45; y += 9, ++i) {
                TEntityRecord r;
                s.engine.AddText({x, y, 0}, 0, texts[i % 5], heights[i % 5 == 4 ? 4 : i % 4], angles[i % 7], false, true, r);
            }
        TEntityRecord nowhere;
        s.engine.AddText({1e308, std::nan(""), 0}, 0, QStringLiteral("nan"), 1, 0, false, true, nowhere);
        TRpoint min{1e300, 1e300, 0}, max{-1e300, -1e300, 0};
        for (int32_t k = 0; k < s.engine.Entities->Count(); ++k)
            s.engine.ExtendExtents(*s.engine.Entities->RecordAt(k), min, max);
        ASSERT_TRUE(s.engine.ComputeExtents());
        EXPECT_EQ(s.engine.DrawingOrigin.x, min.x) << face.toStdString();
        EXPECT_EQ(s.engine.DrawingOrigin.y, min.y);
        EXPECT_EQ(s.engine.DrawingSize.x, max.x - min.x);
        EXPECT_EQ(s.engine.DrawingSize.y, max.y - min.y);
        // The big texts reach beyond their insertion points: the extents are theirs.
        EXPECT_GT(max.x, 60);
    }
}

// A text's width is its width laid out on the face's reference font, for the faces measured by
// their characters' advances as for the others.
TEST(CadengDrawing, TextWidthsAreTheLaidOutOnes)
{
    for (const QString &face : {QStringLiteral("Courier New"), QStringLiteral("Arial"), QStringLiteral("Times New Roman")}) {
        QFont reference(substituteFontFamily(face));
        reference.setPixelSize(1000);
        reference.setKerning(false);
        reference.setHintingPreference(QFont::PreferNoHinting);
        reference.setStyleStrategy(QFont::NoAntialias);
        const QFontMetricsF fm(reference);
        const double emPerCell = 1000.0 / (fm.ascent() + fm.descent());
        uint32_t seed = 12345;
        for (int n = 0; n < 300; ++n) {
            QString text;
            const int length = n % 13;
            for (int c = 0; c < length; ++c) {
                seed = seed * 1103515245u + 12345u;
                text += QChar(static_cast<char16_t>(0x20 + (seed >> 16) % 95));
            }
            if (n % 17 == 0)
                text += QChar(0x00E8);
            if (n % 23 == 0)
                text.insert(0, QLatin1Char('\t'));
            const double height = 1 + n % 40;
            const double expected = text.isEmpty() ? 0 : fm.horizontalAdvance(text) * height * emPerCell / 1000.0;
            EXPECT_EQ(TCadCanvas::textExtentOf(face, height, text).width(), expected) << face.toStdString() << " '"
                                                                                       << text.toStdString() << "'";
        }
    }
}

TEST(CadengDrawing, RecordsAreCutToTheClippingBox)
{
    Surface s;
    s.engine.NewDrawing();
    s.engine.ClipBoxMin = {0, 0, 0};
    s.engine.ClipBoxMax = {10, 10, 0};
    TRpoint a{-10, 5, 1}, b{20, 5, 2};
    ASSERT_TRUE(s.engine.ClipSegmentToBox(a, b, true));
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(b.x, 10);
    EXPECT_EQ(a.z, 1); // z is left alone
    TRpoint c{-10, -10, 0}, d{-5, 20, 0};
    EXPECT_FALSE(s.engine.ClipSegmentToBox(c, d, true));
    EXPECT_EQ(c.x, -10);
    TRpoint e{-1e300, 5, 0}, f{std::nan(""), 5, 0};
    EXPECT_FALSE(s.engine.ClipSegmentToBox(e, f, true));

    TEntityRecord clipped;
    s.engine.ClipRecord(lineRecord({-1e300, 5, 0}, {1e300, 5, 0}), clipped);
    EXPECT_EQ(clipped.type(), etLine);
    EXPECT_EQ(clipped.p1().x, 0);
    EXPECT_EQ(clipped.p2().x, 10);
    s.engine.ClipRecord(lineRecord({20, 20, 0}, {30, 30, 0}), clipped);
    EXPECT_EQ(clipped.type(), etDeleted);

    // Drawn on the surface: the stored record is unchanged, a huge line draws without harm.
    s.engine.ZoomExtents();
    s.engine.AddRecord(lineRecord({-1e300, 0, 0}, {1e300, 0, 0}), true);
    EXPECT_EQ(s.engine.Entities->RecordAt(1)->p1().x, -1e300);
    s.engine.Redraw(true);
}

TEST(CadengDrawing, FillsFeedbackAndTexts)
{
    Surface s;
    s.engine.NewDrawing();
    s.engine.Redraw(true);
    const QImage empty = s.image.copy();
    // Drawing a record twice as feedback leaves the picture as it was.
    s.engine.DrawRecord(lineRecord({-50, -50, 0}, {50, 50, 0}), false, false, true);
    EXPECT_NE(s.image, empty);
    s.engine.DrawRecord(lineRecord({-50, -50, 0}, {50, 50, 0}), false, false, true);
    EXPECT_EQ(s.image, empty);
    // A text of height 0 draws nothing.
    TEntityRecord text;
    text.setType(drawing::etText);
    text.setText(QStringLiteral("ABC"));
    text.setTextHeight(0);
    s.engine.DrawRecord(text, false, false, false);
    EXPECT_EQ(s.image, empty);
    text.setTextHeight(20);
    s.engine.DrawRecord(text, false, false, false);
    EXPECT_NE(s.image, empty);

    // Fill begin, outline, fill end with a solid brush of its own: the inside takes the layer's
    // brush colour (yellow).
    s.engine.Redraw(true);
    TEntityRecord begin;
    begin.setType(drawing::etFillBegin);
    s.engine.AddRecord(begin, true);
    const TRpoint corners[] = {{-40, -40, 0}, {40, -40, 0}, {40, 40, 0}, {-40, 40, 0}};
    for (int i = 0; i < 4; ++i)
        s.engine.AddRecord(lineRecord(corners[i], corners[(i + 1) % 4]), true);
    TEntityRecord end;
    end.setType(drawing::etFillEnd);
    end.setByteAt(29, 0); // solid
    s.engine.AddRecord(end, true);
    s.engine.Redraw(true);
    QPointF centre;
    s.engine.WorldToScreen({0, 0, 0}, centre);
    EXPECT_EQ(QColor(s.image.pixel(centre.toPoint())), QColor(Qt::yellow));
}

// Mended: deleting a group removed its slots while the undo levels still held the old indices,
// so a later undo wrote saved records over the wrong entities.
TEST(CadengRecords, DeletingAGroupForgetsIndicesThatWouldNowNameOtherRecords)
{
    Surface s;
    s.engine.NewDrawing();
    TGroupAttributes attributes{};
    const int32_t head = s.engine.AddGroupHead(QStringLiteral("DXF"), 0, true, attributes, 0); // 1..4
    s.engine.AddRecord(tagged(1), true);
    s.engine.AddGroupEnd(true);
    for (int i = 5; i <= 10; ++i)
        s.engine.AddRecord(tagged(i), true);
    s.engine.BeginUndoStep();
    s.engine.UpdateRecord(tagged(60), 6);
    s.engine.Selection[0] = 1;
    s.engine.Selection[1] = 9;
    s.engine.DeleteGroup(head);
    ASSERT_EQ(s.count(), 7);
    EXPECT_EQ(tagOf(*s.engine.Entities->RecordAt(2)), 60);
    EXPECT_EQ(s.engine.Selection[0], 0);
    s.engine.Undo(); // nothing left to undo: record 6 is now the former record 10 and stays so
    EXPECT_EQ(tagOf(*s.engine.Entities->RecordAt(6)), 10);
    EXPECT_EQ(s.messages.size(), 1);
}

// Mended: the drawing was replaced first and its settings second, so a disk with room for one
// left the new drawing beside the old settings. Both new files are written whole first; a
// failure on either leaves the old pair, and the message names the file that failed and why.
TEST(CadengFiles, ADrawingAndItsSettingsAreReplacedTogether)
{
    QTemporaryDir dir;
    const QString dis = dir.filePath(QStringLiteral("X.DIS"));
    const QString wcp = dir.filePath(QStringLiteral("X.WCP"));
    Surface s;
    s.engine.NewDrawing();
    s.engine.SaveDrawing(dis, 0);
    const QByteArray oldDis = testsupport::readBytes(dis), oldWcp = testsupport::readBytes(wcp);
    for (int i = 0; i < 20; ++i)
        s.engine.AddRecord(lineRecord({double(i), 0, 0}, {double(i), 1, 0}), true);
    s.engine.GridStep = 5;
    const QString tooBig = QStringLiteral(": superata la dimensione massima consentita per un file");
    // Room for the drawing (21 records) and not for the settings; then room for neither.
    struct Case {
        qint64 limit;
        QString message;
    } cases[] = {
        {40000, "Impossibile scrivere il file " + wcp + tooBig},
        {1000, "Impossibile scrivere il file " + dis + tooBig},
    };
    for (const Case &c : cases) {
        const auto message = testsupport::runInChild(
            [&]() -> QByteArray {
                try {
                    s.engine.SaveDrawing(dis, 0);
                } catch (const EDrawingFile &e) {
                    return e.message().toUtf8();
                }
                return "saved";
            },
            {c.limit, false});
        ASSERT_TRUE(message);
        EXPECT_EQ(QString::fromUtf8(*message), c.message);
        EXPECT_EQ(testsupport::readBytes(dis), oldDis);
        EXPECT_EQ(testsupport::readBytes(wcp), oldWcp);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"X.DIS", "X.WCP"}));
    }
    s.engine.SaveDrawing(dis, 0);
    EXPECT_EQ(QFileInfo(dis).size(), 21 * 132);
    Surface t;
    t.engine.OpenDrawing(dis, wcp, 0);
    EXPECT_EQ(t.engine.GridStep, 5);
}

namespace {

int g_killAtStep = -1;
void killAtStep(int step)
{
    if (step == g_killAtStep)
        ::raise(SIGKILL);
}

// Runs `body` in a child process and answers whether a kill ended it.
template<typename F>
bool killedInChild(F body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

} // namespace

// Mended: a drawing save killed during the switch once left the new drawing beside the old
// settings, and a save killed while writing left a hidden copy of the drawing that nothing
// removed. Killed at every step of the switch, the next open of the drawing finds the pair of
// one save; a killed save's hidden copy goes with that open.
TEST(CadengFiles, ADrawingSaveKilledAtAnyStepOpensAsOnePair)
{
    for (int step = 0; step <= 2; ++step) {
        QTemporaryDir dir;
        const QString dis = dir.filePath(QStringLiteral("K.DIS"));
        const QString wcp = dir.filePath(QStringLiteral("K.WCP"));
        {
            Surface s;
            s.engine.NewDrawing();
            s.engine.SaveDrawing(dis, 0); // the old pair: 1 record, the default grid step
            const double oldStep = s.engine.GridStep;
            ASSERT_NE(oldStep, 5.0);
            for (int i = 0; i < 20; ++i)
                s.engine.AddRecord(lineRecord({double(i), 0, 0}, {double(i), 1, 0}), true);
            s.engine.GridStep = 5;
            ASSERT_TRUE(killedInChild([&] {
                g_killAtStep = step;
                platform::setFamilyStepHook(&killAtStep);
                s.engine.SaveDrawing(dis, 0);
            })) << step;
        }
        ASSERT_TRUE(QFile::exists(platform::familyMarkerPath(dis))) << step;
        Surface t;
        t.engine.OpenDrawing(dis, wcp, 0);
        // The marker was written: the switch is finished, both files are the new ones.
        EXPECT_EQ(t.count(), 21) << step;
        EXPECT_EQ(t.engine.GridStep, 5) << step;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"K.DIS", "K.WCP"})) << step;
    }

    // Killed while the new drawing was still being written: the old pair stays, and the hidden
    // copy goes with the next open.
    QTemporaryDir dir;
    const QString dis = dir.filePath(QStringLiteral("K.DIS"));
    Surface s;
    s.engine.NewDrawing();
    s.engine.SaveDrawing(dis, 0);
    const QByteArray before = testsupport::readBytes(dis);
    ASSERT_TRUE(killedInChild([&] {
        platform::StagedFile copy(dis);
        if (copy.open() && copy.write(QByteArray(50000, 'x')))
            ::raise(SIGKILL);
    }));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    Surface t;
    t.engine.OpenDrawing(dis, dir.filePath(QStringLiteral("K.WCP")), 0);
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(testsupport::readBytes(dis), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"K.DIS", "K.WCP"}));
}

// Mended: a cut-short drawing opened without a word, and a settings file holding NaN or 0 as a
// scale was taken silently (every later DXF import then put its coordinates at 0).
TEST(CadengFiles, CutShortDrawingsAndUnusableSettingsAreReported)
{
    QTemporaryDir dir;
    const QString dis = dir.filePath(QStringLiteral("A.DIS"));
    QByteArray bytes = testsupport::readBytes(testsupport::dataPath(QStringLiteral("drawing/TWO.DIS")));
    bytes.chop(50);
    testsupport::writeBytes(dis, bytes);
    QByteArray wcp = testsupport::readBytes(testsupport::dataPath(QStringLiteral("drawing/DEFAULT.WCP")));
    const double nan = std::numeric_limits<double>::quiet_NaN(), zero = 0, grid = 25;
    wcp.replace(64176, 8, QByteArray(reinterpret_cast<const char *>(&nan), 8)); // DXF reading scale
    wcp.replace(64184, 8, QByteArray(reinterpret_cast<const char *>(&zero), 8)); // half turn
    wcp.replace(64088, 8, QByteArray(reinterpret_cast<const char *>(&grid), 8)); // a usable grid step
    const QString wcpName = dir.filePath(QStringLiteral("A.WCP"));
    testsupport::writeBytes(wcpName, wcp);
    Surface s;
    s.engine.OpenDrawing(dis, wcpName, 0);
    EXPECT_EQ(s.count(), int(bytes.size() / 132));
    EXPECT_EQ(s.engine.DxfReadScale, 1);
    EXPECT_EQ(s.engine.HalfTurn, 180);
    EXPECT_EQ(s.engine.GridStep, 25);
    const qint64 whole = bytes.size() / 132 * 132;
    EXPECT_EQ(s.messages,
              QStringList({QStringLiteral("Il file %1 è troncato: lette %2 entità intere (%3 byte su %4); gli ultimi %5 byte sono stati tralasciati")
                               .arg(dis)
                               .arg(whole / 132)
                               .arg(whole)
                               .arg(bytes.size())
                               .arg(bytes.size() - whole),
                           "Il file " + wcpName + " contiene valori non utilizzabili, mantenuti i precedenti: "
                                                  "scala di lettura DXF = nan; angolo piatto = 0"}));
}

// The settings file the program ships, which every new project and every drawing started from
// the program's template reads: the engine's own layer table on the drawing window's default
// background, so that nothing is drawn in the colour it is drawn on.
TEST(CadengFiles, TheShippedSettingsAreTheEngineDefaultsOnTheDefaultBackground)
{
    const QByteArray bytes = testsupport::readBytes(QStringLiteral(TVX_TESTS_DIR "/../data/terravox.WCP"));
    drawing::TWcpSettings shipped;
    ASSERT_TRUE(drawing::DecodeWcp(bytes, shipped));
    drawing::TLayerTable defaults;
    ResetLayerTable(defaults);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(shipped.layers[i].bytes, defaults[i].bytes) << "layer " << i;
    EXPECT_EQ(shipped.backgroundColour, drawing::TCadDisplaySettings{}.cfg_ColoreSfondo);
    EXPECT_EQ(shipped.foregroundColour & 0xFFFFFF, ~shipped.backgroundColour & 0xFFFFFF) << "the grid stands out";
    const drawing::TWcpSettings engine;
    EXPECT_EQ(shipped.defaultFont.bytes, drawing::TLogFontA::defaultFont().bytes);
    EXPECT_EQ(shipped.gridStep, engine.gridStep);
    EXPECT_EQ(shipped.halfTurn, engine.halfTurn);
    EXPECT_EQ(shipped.defaultTextHeight, engine.defaultTextHeight);
}

namespace {

double heapInUseMegabytes()
{
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

} // namespace

// Mended: the room a repaint keeps for its strokes (here and on every painting thread) stayed the
// size of the biggest drawing ever drawn: closing a project of a million points left some 150 MB
// of it behind. A drawing closed or replaced gives it back.
TEST(CadengMemory, AClosedDrawingLeavesNoRoomOfItsRepaintsBehind)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TVX_TEST_ASAN)
    GTEST_SKIP() << "the address sanitizer's allocator reports no heap statistics";
#endif
    Surface s;
    s.engine.NewDrawing();
    s.engine.Redraw(true);
    const double before = heapInUseMegabytes();
    for (int i = 0; i < 400000; ++i) {
        const double x = (i % 1000) * 0.2, y = (i / 1000) * 0.35;
        s.engine.Entities->AddRecord(lineRecord({x, y, 0}, {x + 0.1, y + 0.1, 0}));
    }
    s.engine.ZoomExtents();
    s.engine.Redraw(true);
    const double drawn = heapInUseMegabytes();
    ASSERT_GT(drawn - before, 40.0); // the records and the room the repaints took
    s.engine.NewDrawing();
    s.engine.Redraw(true);
    EXPECT_LT(heapInUseMegabytes() - before, 4.0);
}
