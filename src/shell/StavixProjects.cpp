/*
 * Holds the list of linked projects in memory, each row being text cells plus a group and a code,
 * and moves it to and from one ini section. Callers count rows from 1 while m_rows counts from 0,
 * so row r sits at index r - 1 and must pass IsProjectRow first. Cell 0 repeats the row's position
 * as text, which is why inserting and removing rows ends in renumber(). Groups live in memory
 * only: Load leaves them at -1 and Save does not write them.
 */
#include "shell/StavixProjects.h"

#include "foundation/core/BigIni.h"
#include "platform/core/folders.h"

#include <algorithm>

namespace shell {

namespace {
const QString kHeadings[kStavixColumns] = {QStringLiteral("No"), QStringLiteral("PROGETTO"), QStringLiteral("TIPO"),
                                           QStringLiteral("DESCRIZIONE")};
QString section()
{
    return QString::fromLatin1(kStavixListSection);
}
QString cellKey(int col, int row)
{
    // The heading is part of the file format: column 1 of row 3 is stored as "PROGETTO@3", so a
    // changed heading would no longer find the cells of existing files.
    return kHeadings[col] + u'@' + QString::number(row);
}
} // namespace

const QStringList &StavixTypeItems()
{
    // A record carries the position in this list, while cells and file carry the name.
    static const QStringList items{QStringLiteral("STAVIX")};
    return items;
}

QString TStavixProjects::Cell(int col, int row) const
{
    if (col < 0 || col >= kStavixColumns)
        return {};
    if (row == 0)
        return kHeadings[col];
    return IsProjectRow(row) ? m_rows[static_cast<std::size_t>(row - 1)].cells[col] : QString();
}

std::int32_t TStavixProjects::Group(int row) const
{
    return IsProjectRow(row) ? m_rows[static_cast<std::size_t>(row - 1)].group : -1;
}

void TStavixProjects::SetGroup(int row, std::int32_t head)
{
    if (IsProjectRow(row))
        m_rows[static_cast<std::size_t>(row - 1)].group = head;
}

void TStavixProjects::ForgetGroups()
{
    for (TRow &r : m_rows)
        r.group = -1;
}

int TStavixProjects::RowOfGroup(std::int32_t head) const
{
    // Undrawn rows hold -1, so without this test a search for -1 would answer the first of them.
    if (head <= 0)
        return 0;
    for (int r = 1; r <= Count(); ++r)
        if (m_rows[static_cast<std::size_t>(r - 1)].group == head)
            return r;
    return 0;
}

std::int32_t TStavixProjects::Code(int row) const
{
    return IsProjectRow(row) ? m_rows[static_cast<std::size_t>(row - 1)].code : 0;
}

void TStavixProjects::Clear()
{
    m_rows.clear();
    m_lastCode = 0;
}

void TStavixProjects::Load(const QString &fileName)
{
    Clear();
    if (fileName.isEmpty())
        return;
    foundation::TBigIniFile ini(fileName);
    const int count = ini.ReadCount(section());
    m_lastCode = ini.ReadInteger(section(), QStringLiteral("UCODICE"), 0);
    m_rows.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (int r = 1; r <= Count(); ++r) {
        TRow &row = m_rows[static_cast<std::size_t>(r - 1)];
        for (int c = 0; c < kStavixColumns; ++c)
            row.cells[c] = ini.ReadString(section(), cellKey(c, r), QStringLiteral("0"));
        row.code = ini.ReadInteger(section(), QStringLiteral("IDCODICE@") + QString::number(r), 0);
        // A code the counter has not reached yet (a file edited by hand) still is never given again.
        m_lastCode = std::max(m_lastCode, row.code);
    }
}

void TStavixProjects::Save(const QString &fileName) const
{
    if (fileName.isEmpty())
        return;
    foundation::TBigIniFile ini(fileName);
    // Without the erase, a list shortened from 5 rows to 3 would leave the keys of rows 4 and 5
    // behind.
    ini.EraseSection(section());
    ini.WriteInteger(section(), QStringLiteral("NUM@"), Count());
    // The counter is stored apart from the rows because the highest code may have been deleted:
    // with codes 1, 2, 3 and row 3 gone, the next one is still 4 after a reload.
    ini.WriteInteger(section(), QStringLiteral("UCODICE"), m_lastCode);
    for (int r = 1; r <= Count(); ++r) {
        const TRow &row = m_rows[static_cast<std::size_t>(r - 1)];
        for (int c = 0; c < kStavixColumns; ++c)
            ini.WriteString(section(), cellKey(c, r), row.cells[c]);
        ini.WriteInteger(section(), QStringLiteral("IDCODICE@") + QString::number(r), row.code);
    }
    ini.UpdateFile();
}

void TStavixProjects::renumber()
{
    for (int r = 1; r <= Count(); ++r)
        m_rows[static_cast<std::size_t>(r - 1)].cells[0] = QString::number(r);
}

int TStavixProjects::InsertAfter(int selected)
{
    // With 3 rows and 0 selected, the new row becomes row 4, inserted at the end.
    if (!IsProjectRow(selected))
        selected = Count();
    const int row = selected + 1;
    TRow fresh;
    fresh.code = ++m_lastCode;
    m_rows.insert(m_rows.begin() + (row - 1), fresh);
    renumber();
    return row;
}

bool TStavixProjects::IsNew(int row) const
{
    return IsProjectRow(row) && m_rows[static_cast<std::size_t>(row - 1)].cells[1].trimmed().isEmpty();
}

bool TStavixProjects::DropNew()
{
    if (std::erase_if(m_rows, [](const TRow &r) { return r.cells[1].trimmed().isEmpty(); }) == 0)
        return false;
    renumber();
    return true;
}

std::vector<std::int32_t> TStavixProjects::DeleteRows(int top, int n)
{
    std::vector<std::int32_t> groups;
    if (!IsProjectRow(top) || n < 1)
        return groups;
    // Cuts the range at the last row: with 5 rows, top 4 and n 10, two rows go.
    n = std::min(n, Count() - top + 1);
    // Collected before the erase, one entry per removed row, so undrawn rows contribute -1.
    for (int r = top; r < top + n; ++r)
        groups.push_back(Group(r));
    m_rows.erase(m_rows.begin() + (top - 1), m_rows.begin() + (top - 1 + n));
    renumber();
    return groups;
}

QString TStavixProjects::FolderOf(const QString &text)
{
    QString folder = text.trimmed();
    // Blank text stays empty; otherwise it would turn into "/".
    if (folder.isEmpty())
        return folder;
    folder = platform::mapLegacyPath(folder);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool TStavixProjects::FolderTaken(const QString &folder, int exceptRow) const
{
    // Both sides pass through FolderOf, so a missing trailing '/' does not hide a match. A blank
    // folder matches another row that is still blank.
    const QString wanted = FolderOf(folder);
    for (int r = 1; r <= Count(); ++r)
        if (r != exceptRow && FolderOf(Cell(1, r)).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TStavixProjectRow TStavixProjects::GetProjectRow(int row) const
{
    TStavixProjectRow record;
    if (!IsProjectRow(row))
        return record;
    const TRow &r = m_rows[static_cast<std::size_t>(row - 1)];
    record.group = r.group;
    record.number = r.cells[0].toInt();
    record.code = r.code;
    record.folder = r.cells[1].left(kStavixTextLength);
    // A type name not in the list gives -1 from indexOf and is raised to 0, the first type.
    record.type = std::max<std::int32_t>(0, static_cast<std::int32_t>(StavixTypeItems().indexOf(r.cells[2])));
    record.description = r.cells[3].left(kStavixTextLength);
    return record;
}

void TStavixProjects::SetProjectRow(int row, const TStavixProjectRow &record)
{
    if (!IsProjectRow(row))
        return;
    TRow &r = m_rows[static_cast<std::size_t>(row - 1)];
    r.cells[0] = QString::number(record.number);
    r.cells[1] = record.folder.left(kStavixTextLength);
    // A type outside the list leaves the cell's present text untouched.
    if (record.type >= 0 && record.type < StavixTypeItems().size())
        r.cells[2] = StavixTypeItems()[record.type];
    r.cells[3] = record.description.left(kStavixTextLength);
}

} // namespace shell
