// The selection copied to a drawing-independent clipboard file and pasted back, the drawing
// flattened to z = 0, and small queries behind the window and the interface.
#include "cadserver/engine/Cadeng.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_librerie.h"
#include "drawing/core/cad_utility.h"
#include "platform/core/fileset.h"
#include "platform/core/safefile.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace kelvast {

using namespace drawing;

namespace {

// Carries a selection between drawings as a file of raw fixed-size records, and handles small jobs
// on the engine such as flattening, recognising a polyline and lending a drawing. Copying stores
// records relative to the cursor and turned out of the view; pasting undoes the two steps in
// reverse order, so source and target may have different views. A borrowed drawing shares the
// owner's lists, and m_borrowed decides whether they are released or freed. The count in slot 0 of
// a selection is clamped here to the slots that exist, so loops over it stay in bounds.
int32_t listCount(const TSelectionSet &list)
{
    if (list.empty())
        return 0;
    return std::clamp<int32_t>(list[0], 0, static_cast<int32_t>(list.size()) - 1);
}

} // namespace

QString Tcadeng::ClipFilePath() const
{
    return ClipFileName.isEmpty() ? ClipboardTempFileName() : ClipFileName;
}

void Tcadeng::CopySelectionToClipFile(const TRpoint &, const TRpoint &cursor, int32_t)
{
    // The old file goes before the selection is checked, so copying with nothing selected leaves
    // no earlier content to paste.
    const QString path = ClipFilePath();
    if (QFile::exists(path))
        platform::removeFile(path);
    const int32_t n = listCount(Selection);
    if (n == 0 || !Entities)
        return;
    // For a rotation matrix the transpose is the inverse, so this undoes the turn that
    // PasteClipFile makes with its own ViewMatrix.
    const TMatrix3 toWorld = TransposeMatrix3(ViewMatrix);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(n) * TEntityRecord::kSize);
    for (int32_t k = 1; k <= n; ++k) {
        const TEntityRecord *stored = Entities->RecordAt(Selection[static_cast<size_t>(k)]);
        if (!stored)
            continue;
        TEntityRecord r = *stored;
        MoveEntityRecord(r, -cursor.x, -cursor.y, -cursor.z);
        RotateEntityRecord(r, toWorld);
        if (r.type() == etPlacement)
            MakePlacementRecord(r.layer(), r);
        bytes.append(reinterpret_cast<const char *>(r.bytes.data()), TEntityRecord::kSize);
    }
    // The records are already in `bytes`, so the selection can go before writing; it stays empty
    // even if the write then fails.
    EmptySelection();
    platform::StagedFile file(path);
    platform::FileFailure failure;
    if (!file.open() || !file.write(bytes) || !file.finish() || !platform::commitStagedFiles({&file}, &failure)) {
        // An error held by the staged file itself takes precedence; otherwise the one reported by
        // the commit is shown.
        const platform::FileFailure &f = file.failure().error ? file.failure() : failure;
        ShowMessage(platform::describeFileFailure(f));
    }
}

void Tcadeng::PasteClipFile(const TRpoint &, const TRpoint &cursor, int32_t)
{
    if (!DrawingOpen || !Entities)
        return;
    QFile file(ClipFilePath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    SetMapping();
    // Whole records only: bytes of a record cut short at the end are not read.
    constexpr qint64 kBlock = 8192 * TEntityRecord::kSize;
    QByteArray block;
    TEntityRecord r;
    qint64 pending = 0;
    QByteArray carry;
    while (true) {
        block = file.read(kBlock);
        if (block.isEmpty())
            break;
        // A read may end in the middle of a record. If two and a half arrive, two are added and
        // the half waits in `carry` to be completed by the next block; whatever is left at the end
        // of the file is the cut-off part reported below.
        carry.append(block);
        const qint64 whole = carry.size() / TEntityRecord::kSize;
        for (qint64 i = 0; i < whole; ++i) {
            std::memcpy(r.bytes.data(), carry.constData() + i * TEntityRecord::kSize, TEntityRecord::kSize);
            RotateEntityRecord(r, ViewMatrix);
            MoveEntityRecord(r, cursor.x, cursor.y, cursor.z);
            AddRecord(r, true);
        }
        carry.remove(0, whole * TEntityRecord::kSize);
        pending += whole;
    }
    if (pending > 0)
        Modified = 1;
    // As with a drawing file cut short, the user hears what was left out.
    if (!carry.isEmpty())
        ShowMessage(TranslateText(QStringLiteral(
                        "Il file %1 è troncato: lette %2 entità intere (%3 byte su %4); gli ultimi %5 byte sono stati tralasciati"))
                        .arg(file.fileName())
                        .arg(pending)
                        .arg(pending * TEntityRecord::kSize)
                        .arg(pending * TEntityRecord::kSize + carry.size())
                        .arg(carry.size()));
}

void Tcadeng::FlattenTo2D()
{
    if (!DrawingOpen || !Entities)
        return;
    for (int32_t i = 0; i <= Entities->LastIndex(); ++i) {
        const TEntityRecord *stored = Entities->RecordAt(i);
        if (!stored)
            continue;
        TEntityRecord r = *stored;
        SetRecordZ(r, 0);
        // Records already flat are not rewritten, so only real changes reach UpdateRecord.
        if (!(r == *stored))
            UpdateRecord(r, i);
    }
    ViewMatrix = IdentityMatrix3();
    Modified = 1;
}

// The first group end met must also be the last entry. Head, two lines and end make n = 4 with the
// end at 4, so true; one more entry after it, or a nested group closing earlier, gives false.
bool Tcadeng::SelectionIsPolyline(const TSelectionSet &list) const
{
    const int32_t n = listCount(list);
    if (n <= 2 || !Entities)
        return false;
    const TEntityRecord *head = Entities->RecordAt(list[1]);
    if (!head || head->type() != etGroupHead || head->groupName().trimmed().toUpper() != QLatin1String("POLILINEA"))
        return false;
    for (int32_t k = 2; k <= n; ++k) {
        const TEntityRecord *r = Entities->RecordAt(list[static_cast<size_t>(k)]);
        if (r && r->type() == etGroupEnd)
            return k == n;
    }
    return false;
}

void Tcadeng::PickPolyline(const TRpoint &, const TRpoint &cursor, int32_t)
{
    // Works only from an empty selection, so that the picked group's head is in slot 1, where
    // SelectionIsPolyline expects it.
    if (!DrawingOpen || !Entities || listCount(Selection) != 0)
        return;
    PickEntities(Selection, false, cursor.x, cursor.y);
    if (!SelectionIsPolyline(Selection)) {
        ShowMessage(TranslateText(QStringLiteral("L oggetto non è una polilinea")));
        EmptySelection();
    }
}

void Tcadeng::ApplyClipBoxAsWorld()
{
    WorldMin = ClipBoxMin;
    WorldMax = ClipBoxMax;
    DrawingOrigin = ClipBoxMin;
}

void Tcadeng::BorrowDrawing(Tcadeng &owner, bool raster)
{
    // An earlier loan must be returned first, or the resets below would free lists that belong to
    // its owner. From here on two engines point at the same lists, so the owner must keep them
    // alive until ReturnDrawing.
    ReturnDrawing();
    if (&owner == this)
        return;
    // A list held here before is this engine's own: it goes, the owner's comes in its place.
    Entities.reset(owner.Entities.get());
    DxfBackground.reset(owner.DxfBackground.get());
    m_borrowed = true;
    DrawingOpen = Entities ? 1 : 0;
    if (raster)
        ShareRaster(&owner);
}

void Tcadeng::ReturnDrawing()
{
    if (!m_borrowed)
        return;
    // Released, not freed: the lists belong to the owner.
    (void)Entities.release();
    (void)DxfBackground.release();
    m_borrowed = false;
    DrawingOpen = 0;
    Raster = QImage();
    ShowRaster = 0;
}

void Tcadeng::GetMemoryStats(int32_t &entities, int32_t &background, int32_t &undoLevels, int32_t &undoRecords) const
{
    // Zeroed before any check, so the caller gets defined values even with no drawing open.
    entities = background = undoLevels = undoRecords = 0;
    if (!DrawingOpen || !Entities)
        return;
    entities = Entities->Count();
    background = DxfBackground ? DxfBackground->Count() : 0;
    if (UndoStack) {
        undoLevels = UndoStack->LevelCount();
        undoRecords = UndoStack->RecordCount();
    }
}

} // namespace kelvast
