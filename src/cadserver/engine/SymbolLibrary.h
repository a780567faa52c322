// A symbol library: a record file whose named groups are the symbols, the index of their heads,
// placing a symbol into an engine's drawing and storing a group of a drawing as a new symbol.
// The symbol window shows one library through this class; nothing here needs a window.
#pragma once

#include "cadserver/engine/Cadeng.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvast {

// How one symbol goes into a drawing. Points are view coordinates of the target engine, the
// rotation is in radians about the vertical through the insertion point.
struct TSymbolPlacement {
    int32_t layer = -1;        // >= 0 replaces every record's layer
    QString newGroupName;      // not empty: the head's new name (upper case, at most 80)
    QString fieldName;         // a text equal to it (upper case) ...
    QString fieldValue;        // ... gets this text (at most 80)
    TRpoint point{0, 0, 0};
    double sx = 1, sy = 1, sz = 1;
    double rotation = 0;
    bool mirrorY = false;      // across the x axis: (x, y, z) -> (x, -y, -z)
    bool mirrorX = false;      // across the y axis: (x, y, z) -> (-x, y, -z)
    bool keepGroup = false;    // head and end go into the drawing too
    bool store = false;        // records are stored, not only drawn
};

class TSymbolLibrary
{
public:
    // The header record a new library starts with (the drawing header, version 9).
    static TEntityRecord HeaderRecord();
    // Writes a library holding only the header record, whole or not at all. Raises
    // drawing::EDrawingFile when the file cannot be written (an old file is then left whole).
    static void WriteNewLibrary(const QString &path);

    // Loads the file and indexes its symbols. A missing file leaves the library closed and
    // answers false; a file that is not a record file, or cannot be read, raises
    // drawing::EDrawingFile and leaves the library closed.
    bool Open(const QString &path);
    void Close();

    bool IsOpen() const { return m_open; }
    const QString &FileName() const { return m_fileName; }
    // What the last Open found of a library cut short (the whole records before the cut are
    // open); empty when the file was whole.
    const QString &CutShort() const { return m_cutShort; }
    int32_t Count() const { return static_cast<int32_t>(m_heads.size()); }
    // Upper-case names, in library order.
    const QStringList &Names() const { return m_names; }
    // -1 for a name no symbol has; with two symbols of one name, the first.
    int32_t IndexOf(const QString &name) const;
    // The library slot of symbol n's head; -1 out of range.
    int32_t HeadSlot(int32_t n) const;
    // The slot of symbol n's first group end after its head; the library's last slot when the
    // head has no end. -1 out of range.
    int32_t EndSlot(int32_t n) const;
    // Whether symbol n's head is followed by a group end.
    bool HasEnd(int32_t n) const;

    // The records of symbol n from its head to its first group end (both included), or to the
    // end of the library when the head has none.
    std::vector<TEntityRecord> SymbolRecords(int32_t n) const;

    // Places symbol n into the target's drawing. Returns the target's slot of the new group
    // head when the group is kept and stored, else -1 (also for n out of range).
    int32_t Place(Tcadeng &target, int32_t n, const TSymbolPlacement &placement) const;

    // Appends the target's selection as a new symbol, relative to the base point (view
    // coordinates). Nothing unless the selection is not empty and starts with a group head.
    // When a symbol of the head's name exists, `replace` is asked: false stops; true drops the
    // old symbol and the new one goes to the end. Empties the target's selection, writes the
    // library and reads it again. Answers whether the library was written. A failed write
    // raises drawing::EDrawingFile; the file is then left as it was and the library is read
    // again from it. A library that was cut short when opened (CutShort) is written over only
    // when `saveCut` (asked with the file's name) agrees: writing keeps only the whole records.
    using TAskReplace = std::function<bool(const QString &name)>;
    bool StoreSelection(Tcadeng &target, const TRpoint &basePoint, const TAskReplace &replace,
                        const TAskReplace &saveCut = {});

    const TcadList *List() const { return m_list.get(); }

private:
    void index();

    std::unique_ptr<TcadList> m_list;
    // The library slot of every group head, and the names; both grow with the library.
    std::vector<int32_t> m_heads;
    std::vector<int32_t> m_ends;
    QStringList m_names;
    QHash<QString, int32_t> m_firstOfName;
    QString m_fileName;
    QString m_cutShort;
    bool m_open = false;
};

} // namespace kelvast
