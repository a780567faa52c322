// A symbol library: its file, the index of its symbols, placing a symbol and storing one.
#include "cadserver/engine/SymbolLibrary.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_librerie.h"
#include "platform/core/safefile.h"

#include <QFileInfo>
#include <numbers>

namespace kelvast {

using drawing::EDrawingFile;
using drawing::TranslateText;

namespace {

// Keeps a library of symbols as one list of records and finds the symbols in it by their group
// heads and ends. Open loads the file and index fills parallel arrays, so symbol n has its head
// slot in m_heads[n], its end slot in m_ends[n] and its name in m_names[n]. Place reads these,
// transforms copies of the records and adds the copies to a target drawing. StoreSelection goes
// the other way: it changes the list, saves it and calls Open again, which brings the arrays back
// in step with the list.
bool isHead(const TEntityRecord &r)
{
    return r.type() == drawing::etGroupHead || r.type() == -drawing::etGroupHead;
}

// A negated type counts here as it does in isHead, so both halves of a group are recognised alike.
bool isEnd(const TEntityRecord &r)
{
    return r.type() == drawing::etGroupEnd || r.type() == -drawing::etGroupEnd;
}

// The half turn of a mirror flag. Both flags together give the two half turns one after the
// other, (x, y, z) -> (-x, -y, z): the symbol as each flag alone would mirror it, twice.
drawing::TMatrix3 mirrorMatrix(bool mirrorY, bool mirrorX)
{
    const TRpoint origin{0, 0, 0};
    drawing::TMatrix3 aboutX = drawing::IdentityMatrix3();
    drawing::TMatrix3 aboutY = drawing::IdentityMatrix3();
    if (mirrorY)
        drawing::AxisRotationMatrix(origin, TRpoint{1000, 0, 0}, aboutX, std::numbers::pi);
    if (mirrorX)
        drawing::AxisRotationMatrix(origin, TRpoint{0, 1000, 0}, aboutY, std::numbers::pi);
    // A flag that is off leaves its factor the identity, so one flag alone yields just its own
    // half turn.
    return drawing::MultiplyMatrix3(aboutY, aboutX);
}

} // namespace

TEntityRecord TSymbolLibrary::HeaderRecord()
{
    TEntityRecord r;
    r.setType(drawing::etDrawingHeader);
    r.setInt32At(TEntityRecord::kOffHeaderVersion, 9);
    r.setTextAt(TEntityRecord::kOffHeaderText, TEntityRecord::kHeaderTextRoom, QStringLiteral("Zent 2.0 vettoriale"));
    return r;
}

void TSymbolLibrary::WriteNewLibrary(const QString &path)
{
    const TEntityRecord header = HeaderRecord();
    platform::StagedFile f(path);
    // The commit below is reached only when opening, writing and finishing have all succeeded.
    if (!f.open() || !f.write(reinterpret_cast<const char *>(header.bytes.data()), TEntityRecord::kSize) || !f.finish())
        throw EDrawingFile(platform::describeFileFailure(f.failure()));
    platform::FileFailure failure;
    if (!platform::commitStagedFiles({&f}, &failure))
        throw EDrawingFile(platform::describeFileFailure(failure));
}

// Clears everything but m_fileName, so FileName still answers the last library opened. With the
// heads gone Count is 0, and HeadSlot and EndSlot answer -1 before they could touch the null
// m_list.
void TSymbolLibrary::Close()
{
    m_open = false;
    m_cutShort.clear();
    m_list.reset();
    m_heads.clear();
    m_ends.clear();
    m_names.clear();
    m_firstOfName.clear();
}

bool TSymbolLibrary::Open(const QString &path)
{
    Close();
    if (!QFileInfo(path).isFile())
        return false;
    // Nobody names a library's records by handle.
    auto list = std::make_unique<TcadList>(TcadList::WithoutHandles{});
    int32_t refused = 0;
    list->LoadFromFile(path, refused);
    if (refused)
        throw EDrawingFile(TranslateText(QStringLiteral("Il file non è una libreria di simboli")) + QStringLiteral(" : ") + path);
    // Must run while the local list still owns the records, since the move below leaves it null.
    // An exception from loading comes before any member is set, so the library stays as Close left
    // it.
    m_cutShort = drawing::CutShortMessage(path, *list);
    m_list = std::move(list);
    m_fileName = path;
    index();
    m_open = true;
    return true;
}

// Expects the arrays empty, as the Close at the start of Open leaves them; otherwise the numbering
// would run on from the old symbols.
void TSymbolLibrary::index()
{
    std::vector<int32_t> open; // heads still waiting for their end
    const int32_t last = m_list->LastIndex();
    for (int32_t i = 0; i <= last; ++i) {
        const TEntityRecord *r = m_list->RecordAt(i);
        if (!r)
            continue;
        if (isHead(*r)) {
            m_heads.push_back(i);
            m_ends.push_back(-1);
            const QString name = r->groupName().toUpper();
            // The size before the append below is this symbol's own number. A later symbol of the
            // same name still gets its entry in m_names, but IndexOf does not reach it.
            if (!m_firstOfName.contains(name))
                m_firstOfName.insert(name, static_cast<int32_t>(m_names.size()));
            m_names.append(name);
            open.push_back(static_cast<int32_t>(m_heads.size()) - 1);
        } else if (isEnd(*r)) {
            // One end closes all heads still waiting. With heads in slots 3 and 5 and ends in 8
            // and 11, both heads get 8, and the end in 11 finds nothing open.
            for (const int32_t n : open)
                m_ends[size_t(n)] = i;
            open.clear();
        }
    }
}

int32_t TSymbolLibrary::IndexOf(const QString &name) const
{
    return m_firstOfName.value(name.toUpper(), -1);
}

int32_t TSymbolLibrary::HeadSlot(int32_t n) const
{
    return n >= 0 && n < Count() ? m_heads[size_t(n)] : -1;
}

int32_t TSymbolLibrary::EndSlot(int32_t n) const
{
    if (n < 0 || n >= Count())
        return -1;
    const int32_t end = m_ends[size_t(n)];
    return end >= 0 ? end : m_list->LastIndex();
}

bool TSymbolLibrary::HasEnd(int32_t n) const
{
    return n >= 0 && n < Count() && m_ends[size_t(n)] >= 0;
}

std::vector<TEntityRecord> TSymbolLibrary::SymbolRecords(int32_t n) const
{
    std::vector<TEntityRecord> out;
    const int32_t first = HeadSlot(n);
    if (first < 0)
        return out;
    const int32_t last = EndSlot(n);
    // An upper bound, because slots without a record are skipped. Records marked deleted are
    // copied here, unlike in Place.
    out.reserve(size_t(last - first + 1));
    for (int32_t i = first; i <= last; ++i)
        if (const TEntityRecord *r = m_list->RecordAt(i))
            out.push_back(*r);
    return out;
}

int32_t TSymbolLibrary::Place(Tcadeng &target, int32_t n, const TSymbolPlacement &p) const
{
    const int32_t first = HeadSlot(n);
    if (first < 0)
        return -1;
    const int32_t last = EndSlot(n);
    const TRpoint origin{0, 0, 0};
    drawing::TMatrix3 turn;
    drawing::AxisRotationMatrix(p.point, TRpoint{p.point.x, p.point.y, p.point.z + 100}, turn, p.rotation);
    const bool mirrored = p.mirrorX || p.mirrorY;
    const drawing::TMatrix3 mirror = mirrorMatrix(p.mirrorY, p.mirrorX);
    const QString field = p.fieldName.toUpper();
    // A name of blanks alone counts as no new name; any other keeps its surrounding blanks.
    const QString newName = p.newGroupName.trimmed().isEmpty() ? QString() : p.newGroupName.toUpper().left(TEntityRecord::kGroupNameRoom);

    int32_t result = -1;
    TEntityRecord head = *m_list->RecordAt(first);
    if (p.layer >= 0)
        head.setLayer(p.layer);
    if (!newName.isEmpty())
        head.setTextAt(TEntityRecord::kOffGroupName, TEntityRecord::kGroupNameRoom, newName);
    drawing::ScaleEntityRecord(origin, origin, true, p.sx, p.sy, p.sz, head);
    drawing::RotateEntityRecord(head, turn);
    if (p.keepGroup) {
        target.AddRecord(head, p.store);
        // Read before the members are added, while the head is still the target's last record.
        if (p.store && target.Entities)
            result = target.Entities->LastIndex();
    }
    for (int32_t i = first + 1; i <= last; ++i) {
        const TEntityRecord *source = m_list->RecordAt(i);
        // A deleted record is no entity of the symbol.
        if (!source || source->type() == drawing::etDeleted)
            continue;
        TEntityRecord r = *source;
        if (p.layer >= 0)
            r.setLayer(p.layer);
        // Stored coordinates are relative to the symbol's base point, so mirror, scale and turns
        // come first and the move last; moved earlier, the insertion point would be scaled and
        // turned too. With sx 2, no mirror or rotation and an identity view, a point at (10, 0, 0)
        // placed at (100, 50, 0) lands on (120, 50, 0).
        if (mirrored)
            target.MirrorRecord(r, mirror, false);
        drawing::ScaleEntityRecord(origin, origin, true, p.sx, p.sy, p.sz, r);
        drawing::RotateEntityRecord(r, turn);
        drawing::RotateEntityRecord(r, target.ViewMatrix);
        drawing::MoveEntityRecord(r, p.point.x, p.point.y, p.point.z);
        // The whole text must equal the field name, letter case aside; a text that merely contains
        // it stays.
        if (!field.isEmpty() && r.type() == drawing::etText && r.text().toUpper() == field)
            r.setText(p.fieldValue.left(TEntityRecord::kTextRoom));
        // Tested by type and not by slot, because a head without an end runs to the library's last
        // record, which may be an ordinary entity.
        if (isEnd(r) && !p.keepGroup)
            continue;
        target.AddRecord(r, p.store);
    }
    return result;
}

bool TSymbolLibrary::StoreSelection(Tcadeng &target, const TRpoint &basePoint, const TAskReplace &replace,
                                    const TAskReplace &saveCut)
{
    // Selection[0] holds the count and the slots follow from index 1: {3, 12, 13, 14} means three
    // records with the head in slot 12.
    if (!m_open || !target.Entities || target.Selection.empty() || target.Selection[0] <= 0)
        return false;
    const TEntityRecord *first = target.Entities->RecordAt(target.Selection[1]);
    if (!first || !isHead(*first))
        return false;
    // The bytes after the last whole record would go with the write: only on the user's yes.
    if (!m_cutShort.isEmpty() && (!saveCut || !saveCut(m_fileName)))
        return false;
    const QString name = first->groupName().toUpper();
    const int32_t old = IndexOf(name);
    if (old >= 0) {
        // A missing callback counts as a no. Both questions come before the first change to the
        // list, so a refusal leaves library and selection as they were.
        if (!replace || !replace(name))
            return false;
        const int32_t from = HeadSlot(old);
        // Head and end are both included: slots 5 to 9 make 5 records. From here the index arrays
        // are out of date until Open rebuilds them.
        m_list->DeleteRange(from, EndSlot(old) - from + 1);
    }
    // The transpose undoes a pure rotation. Place turns into the view and then moves, so storing
    // moves back first and turns afterwards.
    const drawing::TMatrix3 back = drawing::TransposeMatrix3(target.ViewMatrix);
    const int32_t count = target.Selection[0];
    for (int32_t k = 1; k <= count && k < int32_t(target.Selection.size()); ++k) {
        const TEntityRecord *source = target.Entities->RecordAt(target.Selection[size_t(k)]);
        if (!source)
            continue;
        TEntityRecord r = *source;
        drawing::MoveEntityRecord(r, -basePoint.x, -basePoint.y, -basePoint.z);
        drawing::RotateEntityRecord(r, back);
        if (r.absType() == drawing::etPlacement)
            target.MakePlacementRecord(r.layer(), r);
        m_list->AddRecord(r);
    }
    target.ClearSelection();
    const QString path = m_fileName;
    try {
        int32_t flag = 0;
        m_list->SaveToFile(path, flag);
    } catch (const EDrawingFile &) {
        // What is shown stays what the file holds.
        try {
            Open(path);
        } catch (const EDrawingFile &) {
            Close();
        }
        // Raises the save's own error again, even when reading the file back failed too, since
        // that second error ends in the inner handler.
        throw;
    }
    Open(path);
    return true;
}

} // namespace kelvast
