/*
 * Holds the axes as rows in memory and carries their names and kinds to and from one section of
 * the axes file through a TBigIniFile. Callers count rows from 1 while m_rows counts from 0, hence
 * the IsAxisRow check and the "row - 1" in the methods. Inserting and removing rows renumbers
 * them, so a number is just a position. CAD group heads live in memory only and are 0 after a
 * load. Save writes the rows as they stand, so DropNew must run first if unconfirmed rows may
 * remain.
 */
#include "alignment/core/AxesList.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"

#include <algorithm>

namespace alignment {

namespace {
const QString kSection = QStringLiteral("POLIGONALI");
// These are both the column headings and the stems of the file's keys: row 3 is stored under NOME3
// and TIPO3. Changing a text here changes the file form.
const QString kHeadings[kAxisColumns] = {QStringLiteral("No"), QStringLiteral("NOME"), QStringLiteral("TIPO")};
// Marks an unconfirmed row and is compared exactly: an empty name, as Load gives for a missing
// key, does not count as new.
const QString kBlank = QStringLiteral(" ");
} // namespace

const QStringList &AxisKindItems()
{
    static const QStringList items = {QStringLiteral("Poligonale"), QStringLiteral("Tracciato stradale"),
                                      QStringLiteral("Scavo per rete tecnologica")};
    return items;
}

std::int32_t AxisKindOf(const QString &text)
{
    return static_cast<std::int32_t>(AxisKindItems().indexOf(text));
}

TAxesList::TAxesList() : m_kinds(AxisKindItems()) {}

TAxesList::TAxesList(QStringList kindItems) : m_kinds(std::move(kindItems)) {}

QString TAxesList::Cell(int col, int row) const
{
    if (row == 0)
        return col >= 0 && col < kAxisColumns ? kHeadings[col] : QString();
    if (!IsAxisRow(row))
        return {};
    const TRow &r = m_rows[static_cast<std::size_t>(row - 1)];
    switch (col) {
    case 0:
        return r.number;
    case 1:
        return r.name;
    case 2:
        return r.kind;
    default:
        return {};
    }
}

std::int32_t TAxesList::Group(int row) const
{
    return IsAxisRow(row) ? m_rows[static_cast<std::size_t>(row - 1)].group : 0;
}

void TAxesList::SetGroup(int row, std::int32_t head)
{
    if (IsAxisRow(row))
        m_rows[static_cast<std::size_t>(row - 1)].group = head;
}

void TAxesList::ForgetGroups()
{
    for (TRow &r : m_rows)
        r.group = 0;
}

// The first match wins. Asking for head 0 finds the first row without a group, since that is the
// value such rows hold.
int TAxesList::RowOfGroup(std::int32_t head) const
{
    for (int r = 1; r <= Count(); ++r)
        if (m_rows[static_cast<std::size_t>(r - 1)].group == head)
            return r;
    return 0;
}

QString TAxesList::Load(const QString &fileName)
{
    m_rows.clear();
    foundation::TBigIniFile ini(fileName);
    // A count beyond what the section holds would only make empty rows: it is bounded by the
    // section's lines before anything is allocated.
    int count = ini.ReadCount(kSection);
    // Rows at the end with none of their keys are not in the file (it was cut short): they are
    // not made as nameless rows, and the count is named as damage.
    const int counted = count;
    // Either key is enough to make a row real, so an axis that lost only its name or only its kind
    // is kept.
    auto held = [&](int r) {
        const QStringList *lines = nullptr;
        return ini.FindKey(kSection, kHeadings[1] + QString::number(r), lines, false) >= 0
               || ini.FindKey(kSection, kHeadings[2] + QString::number(r), lines, false) >= 0;
    };
    // Only the end is trimmed: a count of 5 with keys for rows 1, 2 and 4 becomes 4, and row 3
    // stays as a gap so that row 4 keeps its number.
    while (count > 0 && !held(count))
        --count;
    // Noted only when the store has no damage recorded yet, so an earlier finding is not followed
    // by this one.
    if (count < counted && ini.Damage().isEmpty())
        ini.NoteDamage(kSection, QStringLiteral("NUM@"), ini.ReadString(kSection, QStringLiteral("NUM@"), QString()).left(40));
    m_rows.resize(static_cast<std::size_t>(count));
    for (int r = 1; r <= count; ++r) {
        TRow &row = m_rows[static_cast<std::size_t>(r - 1)];
        row.number = QString::number(r);
        row.name = ini.ReadString(kSection, kHeadings[1] + QString::number(r), QString());
        if (row.name.size() > kAxisNameLength) {
            ini.NoteDamage(kSection, kHeadings[1] + QString::number(r), row.name.left(20) + QStringLiteral("..."));
            row.name.truncate(kAxisNameLength);
        }
        // A missing kind becomes the first item, but an unknown text is kept as read and is saved
        // back unchanged.
        row.kind = ini.ReadString(kSection, kHeadings[2] + QString::number(r), m_kinds.value(0));
    }
    return ini.DamageMessage();
}

void TAxesList::Save(const QString &fileName) const
{
    if (fileName.isEmpty())
        return;
    foundation::TBigIniFile ini(fileName);
    Save(ini);
    ini.UpdateFile();
}

void TAxesList::Save(foundation::TBigIniFile &ini) const
{
    // Erasing first matters when the list has shrunk: going from 5 rows to 3 would otherwise leave
    // the keys of rows 4 and 5 behind.
    ini.EraseSection(kSection);
    ini.WriteInteger(kSection, QStringLiteral("NUM@"), Count());
    for (int r = 1; r <= Count(); ++r) {
        const TRow &row = m_rows[static_cast<std::size_t>(r - 1)];
        ini.WriteString(kSection, kHeadings[1] + QString::number(r), row.name);
        ini.WriteString(kSection, kHeadings[2] + QString::number(r), row.kind);
    }
}

// Number and group are left out: the number follows from the position and the group is not saved.
QStringList TAxesList::Content() const
{
    QStringList cells;
    cells.reserve(2 * Count());
    for (const TRow &row : m_rows)
        cells << row.name << row.kind;
    return cells;
}

void TAxesList::renumber()
{
    for (int r = 1; r <= Count(); ++r)
        m_rows[static_cast<std::size_t>(r - 1)].number = QString::number(r);
}

int TAxesList::InsertAfter(int selected)
{
    // With 3 rows, selecting row 1 makes the new one row 2, while 0 or any row outside the list
    // appends as row 4. An empty list gives row 1.
    if (!IsAxisRow(selected))
        selected = Count();
    const int row = selected + 1;
    m_rows.insert(m_rows.begin() + (row - 1), TRow{QString(), kBlank, kBlank, 0});
    renumber();
    return row;
}

bool TAxesList::IsNew(int row) const
{
    return IsAxisRow(row) && m_rows[static_cast<std::size_t>(row - 1)].name == kBlank;
}

bool TAxesList::DropNew()
{
    if (std::erase_if(m_rows, [](const TRow &r) { return r.name == kBlank; }) == 0)
        return false;
    renumber();
    return true;
}

std::vector<std::int32_t> TAxesList::DeleteRows(int top, int n)
{
    std::vector<std::int32_t> groups;
    if (!IsAxisRow(top) || n < 1)
        return groups;
    // Cuts the request at the last row: with 4 rows, top 3 and n 5 this gives min(5, 2) = 2. The
    // groups are collected before the erase because they go with the rows.
    n = std::min(n, Count() - top + 1);
    for (int r = top; r < top + n; ++r)
        groups.push_back(Group(r));
    m_rows.erase(m_rows.begin() + (top - 1), m_rows.begin() + (top - 1 + n));
    renumber();
    return groups;
}

bool TAxesList::NameAccepted(const QString &name)
{
    return !foundation::TrimControls(name).isEmpty();
}

bool TAxesList::NameTaken(const QString &name, int exceptRow) const
{
    for (int r = 1; r <= Count(); ++r)
        if (r != exceptRow && m_rows[static_cast<std::size_t>(r - 1)].name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The row itself is exempt from the duplicate test, so an axis can change just the letter case of
// its own name.
QString TAxesList::NameRefusal(const QString &name, int row) const
{
    if (!NameAccepted(name))
        return QStringLiteral("Nome della poligonale non valido");
    if (NameTaken(name, row))
        return QStringLiteral("Esiste gia una poligonale con lo stesso nome");
    return {};
}

// The comparison minds letter case, so "Asse" to "ASSE" asks too. Outside the rows Cell gives an
// empty name and nothing is asked.
bool TAxesList::RenameNeedsQuestion(int row, const QString &newName) const
{
    const QString name = Cell(1, row);
    return !name.isEmpty() && name != kBlank && name != newName;
}

TAxisRecord TAxesList::GetAxisRow(int row, TAxisRecord record) const
{
    if (!IsAxisRow(row)) {
        record.number = 0;
        return record;
    }
    const TRow &r = m_rows[static_cast<std::size_t>(row - 1)];
    record.groupHead = r.group;
    record.number = r.number.toInt();
    record.name = r.name.left(kAxisNameLength);
    record.kind = static_cast<std::int32_t>(m_kinds.indexOf(r.kind));
    return record;
}

void TAxesList::SetAxisRow(int row, const TAxisRecord &record)
{
    if (!IsAxisRow(row))
        return;
    TRow &r = m_rows[static_cast<std::size_t>(row - 1)];
    r.number = QString::number(record.number);
    r.name = record.name.left(kAxisNameLength);
    // A kind of -1 leaves the text alone, so a record taken with GetAxisRow from a row of unknown
    // kind can be written back without losing it. The group head is not taken over; SetGroup does
    // that.
    if (record.kind >= 0 && record.kind < m_kinds.size())
        r.kind = m_kinds[record.kind];
}

} // namespace alignment
