// DXF files placed as one group at a point (blocks), and a DXF drawing kept as a background
// list shown behind the drawing but never edited.
#include "cadserver/engine/Cadeng.h"

#include "drawing/core/cad_librerie.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/dxfdis.h"
#include "platform/core/folders.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace kelvast {

using namespace drawing;

namespace {

// Replaces the part after the last dot, or adds the extension when there is none: "plan.v2"
// becomes "plan.DXF" and "plan" becomes "plan.DXF".
QString withDxfExtension(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    QString base = fileName;
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    return base + QStringLiteral(".DXF");
}

// The file on disk, its name's case aside; empty when there is none.
QString existingFile(const QString &fileName)
{
    return platform::findFileCaseless(fileName);
}

} // namespace

// Inserts the file's entities, selects the group at the returned head and places it at the
// insertion point. Gives -1 when the file is missing or no drawing is open, or the negative result
// of InsertDxfFile. The selection the user had is lost.
int32_t Tcadeng::InsertDxfAsGroup(const QString &fileName, const TRpoint &insertion, double sx, double sy, double sz,
                                  double angle)
{
    const QString path = existingFile(withDxfExtension(fileName));
    if (path.isEmpty() || !DrawingOpen || !Entities)
        return -1;
    BeginUndoStep();
    EmptySelection();
    // The level is dropped on every way out: the insertion cannot be undone.
    struct DropLevel {
        Tcadeng &e;
        ~DropLevel()
        {
            if (e.UndoStack && e.UndoStack->Current())
                e.UndoStack->Pop();
        }
    } drop{*this};
    const int32_t head = InsertDxfFile(path);
    if (head < 0)
        return head;
    SelectGroupAt(head);
    const TRpoint base{DxfExtents[0], DxfExtents[1], 0};
    // Slot 0 of a selection holds the count and the record indexes start at slot 1; the clamp
    // keeps a wrong count inside the list.
    const int32_t n = std::clamp<int32_t>(Selection[0], 0, static_cast<int32_t>(Selection.size()) - 1);
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = Selection[static_cast<size_t>(k)];
        const TEntityRecord *r = Entities->RecordAt(i);
        if (r && r->type() == etPlacement) {
            // The first placement record of the group is moved by the base point before the whole
            // group is placed; the search stops there.
            TEntityRecord placement = *r;
            MoveEntityRecord(placement, base.x, base.y, base.z);
            PutRecord(placement, i);
            break;
        }
    }
    PlaceEntities(base, insertion, Selection, sx, sy, sz, angle);
    EmptySelection();
    return head;
}

// Scales, turns and moves the listed records from base to insertion, rewriting each one in place
// under its own index.
void Tcadeng::PlaceEntities(const TRpoint &base, const TRpoint &insertion, const TSelectionSet &list, double sx,
                            double sy, double sz, double angle)
{
    if (!DrawingOpen || !Entities || list.empty())
        return;
    const double height = std::sqrt(insertion.x * insertion.x + insertion.y * insertion.y + insertion.z * insertion.z);
    TMatrix3 m;
    // The axis is the vertical through the insertion point. Height is at least |z|, so the second
    // point lies 100 or more above the first and the axis always points up.
    AxisRotationMatrix(insertion, {insertion.x, insertion.y, height + 100}, m, angle);
    SetMapping();
    const int32_t n = std::clamp<int32_t>(list[0], 0, static_cast<int32_t>(list.size()) - 1);
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = list[static_cast<size_t>(k)];
        const TEntityRecord *stored = Entities->RecordAt(i);
        if (!stored)
            continue;
        TEntityRecord r = *stored;
        // The old picture is erased while r still holds the old geometry; after PlaceEntityRecord
        // it could no longer be found on screen.
        EraseRecord(r, i, false);
        PlaceEntityRecord(base, insertion, m, sx, sy, sz, r);
        UpdateRecord(r, i);
        DrawRecord(r, false, false, false);
    }
}

void Tcadeng::DxfBlockStep(const TRpoint &, const TRpoint &cursor, int32_t)
{
    InsertDxfAsGroup(BlockFileName, cursor, BlockScale, BlockScale, BlockScale, 0);
    // The scale serves one insertion and goes back to 1, even when that insertion failed.
    BlockScale = 1;
    if (const auto &notify = ClientCallbacks().OnClientNotify)
        notify(100);
}

// Besides measuring the file this sets BlockScale, which the next DxfBlockStep uses. A width of
// 500 at scale 0.01 is reported as 5.
int32_t Tcadeng::ReadDxfExtents(const QString &fileName, double &width, double &height)
{
    BlockScale = DxfFileScale(fileName);
    width = height = 0;
    double x0 = 0, y0 = 0;
    const int32_t result = drawing::ReadDxfExtents(fileName, x0, y0, width, height) ? 1 : 0;
    width *= BlockScale;
    height *= BlockScale;
    return result;
}

bool Tcadeng::LoadDxfBackground(const QString &fileName)
{
    QString name = fileName.trimmed();
    if (!name.isEmpty())
        name = withDxfExtension(name);
    // The old background goes before the new file is looked for, so a failed load leaves none. An
    // empty name just clears it and counts as success.
    DxfBackground.reset();
    if (name.isEmpty())
        return true;
    const QString path = existingFile(name);
    if (path.isEmpty())
        return false;
    bool failed = false;
    QString font;
    auto list = std::make_unique<TDXFList>(path, DxfReadScale, Layers.get(), font,
                                           [&failed](const QString &) { failed = true; });
    // The callback sets the flag during construction; a list that reported an error is dropped
    // here.
    if (failed)
        return false;
    if (!list->LeftOut.isEmpty())
        DxfLeftOut += (DxfLeftOut.isEmpty() ? QString() : QStringLiteral("\n")) + list->LeftOut;
    DxfBackground = std::move(list);
    return true;
}

} // namespace kelvast
