// The project's list of road axes as the axes file keeps it (section "POLIGONALI"): one row per
// axis with its number, name and kind, and the CAD group that currently draws it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace foundation {
class TBigIniFile;
}

namespace alignment {

// The reference to one axis that the list hands to every axis editor.
struct TAxisRecord {
    std::int32_t groupHead = 0; // CAD group drawing the axis, 0 when none
    std::int32_t number = 0;    // the row number
    QString name;               // at most kAxisNameLength characters
    std::int32_t kind = 0;      // 0 traverse, 1 road axis, 2 utility trench, -1 unknown text
};

inline constexpr int kAxisNameLength = 255;
inline constexpr int kAxisColumns = 3;

// The kind texts, in the order of the kinds: "Poligonale", "Tracciato stradale",
// "Scavo per rete tecnologica".
const QStringList &AxisKindItems();
// The kind of a kind text, -1 when it is none of the items.
std::int32_t AxisKindOf(const QString &text);

class TAxesList
{
public:
    TAxesList();
    // A list of the same file form whose kinds are other texts (the survey's traverses).
    explicit TAxesList(QStringList kindItems);
    const QStringList &KindItems() const { return m_kinds; }

    // Number of axes; the rows are 1 .. Count(), row 0 holds the headings "No", "NOME", "TIPO".
    int Count() const { return static_cast<int>(m_rows.size()); }
    bool IsAxisRow(int row) const { return row >= 1 && row <= Count(); }
    QString Cell(int col, int row) const;
    std::int32_t Group(int row) const;
    void SetGroup(int row, std::int32_t head);
    void ForgetGroups();
    // The row whose group has that head, 0 when none.
    int RowOfGroup(std::int32_t head) const;

    void Clear() { m_rows.clear(); }
    // Reads section "POLIGONALI" of the axes file; a missing file or section gives no rows.
    // Answers the message about a damaged file (DamageMessage), empty when whole.
    QString Load(const QString &fileName);
    // Rewrites section "POLIGONALI" of the axes file with the rows. Nothing without a file name.
    void Save(const QString &fileName) const;
    // The same into a store, written by its holder.
    void Save(foundation::TBigIniFile &ini) const;
    // What Save writes of the rows (names and kinds, in order): two lists of equal content
    // write the same section.
    QStringList Content() const;

    // A new row right after row `selected` (after the last row when none is selected): its name
    // and kind are a single blank until confirmed; the rows below move down. Answers its row.
    int InsertAfter(int selected);
    // A row inserted and not yet confirmed (its name the blank), and every such row taken out
    // (true when any went): no nameless axis is ever written.
    bool IsNew(int row) const;
    bool DropNew();
    // Removes n rows from row `top`, the rows below moving up. Answers the groups of the removed
    // rows (0 for a row without one), to be erased from the drawing.
    std::vector<std::int32_t> DeleteRows(int top, int n);

    // True when a row other than `exceptRow` bears that name, whatever the letter case.
    bool NameTaken(const QString &name, int exceptRow) const;
    // An axis is known by its name (its vertices, sections and drawing go by it): a name of
    // blanks only, or none, is refused.
    static bool NameAccepted(const QString &name);
    // Why the name cannot be given to that row, as an untranslated message ("Nome della
    // poligonale non valido", "Esiste gia una poligonale con lo stesso nome"); empty when it can.
    QString NameRefusal(const QString &name, int row) const;
    // Giving a row whose name is set another name asks first (its vertices and the rest go by
    // the name); a new row (empty name, or the blank of an unconfirmed row) and a row confirmed
    // under the name it has (another kind, say) do not.
    bool RenameNeedsQuestion(int row, const QString &newName) const;

    // The record of a row; outside the rows only the number is set, to 0, and the other fields
    // keep what `record` holds.
    TAxisRecord GetAxisRow(int row, TAxisRecord record = {}) const;
    // Writes number, name and, when the kind is 0 or more, its text into a row.
    void SetAxisRow(int row, const TAxisRecord &record);

private:
    struct TRow {
        QString number, name, kind;
        std::int32_t group = 0;
    };
    void renumber();
    std::vector<TRow> m_rows;
    QStringList m_kinds;
};

} // namespace alignment
