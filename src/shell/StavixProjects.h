// The structural projects linked to a survey, as the project's ".TOP_VXK" file keeps them
// (section "PROGETTISTAVIX"): one row per project folder with its type and description, an
// identity code that names the project's own data section, and the CAD group that draws it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace shell {

// One linked project, as the list hands it to the project's data window.
struct TStavixProjectRow {
    std::int32_t group = -1;   // CAD group drawing the project, -1 or 0 when none
    std::int32_t number = 0;   // the row number
    std::int32_t code = 0;     // identity code, never given twice in one file
    QString folder;            // the project folder, ending in '/'
    std::int32_t type = -1;    // index into StavixTypeItems(), -1 for no row
    QString description;
};

inline constexpr int kStavixColumns = 4;
inline constexpr int kStavixTextLength = 255;
inline const char *const kStavixListSection = "PROGETTISTAVIX";

// The project types: "STAVIX".
const QStringList &StavixTypeItems();

class TStavixProjects
{
public:
    // Rows 1 .. Count(); row 0 holds the headings "No", "PROGETTO", "TIPO", "DESCRIZIONE".
    int Count() const { return static_cast<int>(m_rows.size()); }
    bool IsProjectRow(int row) const { return row >= 1 && row <= Count(); }
    QString Cell(int col, int row) const;
    std::int32_t Group(int row) const;
    void SetGroup(int row, std::int32_t head);
    // Every row without a group (-1).
    void ForgetGroups();
    // The row whose group has that head, 0 when none.
    int RowOfGroup(std::int32_t head) const;
    std::int32_t Code(int row) const;
    std::int32_t LastCode() const { return m_lastCode; }

    void Clear();
    // Reads the section; a missing cell reads "0", a missing code 0.
    void Load(const QString &fileName);
    // Erases the section and writes it again; nothing without a file name.
    void Save(const QString &fileName) const;

    // A blank row after `selected` (after the last when none is), with the next identity code.
    // Answers its row.
    int InsertAfter(int selected);
    // A row inserted and given no folder yet, and every such row taken out (true when any went):
    // no project without a folder is ever written.
    bool IsNew(int row) const;
    bool DropNew();
    // Removes n rows from `top`; answers their groups, to be erased from the drawing.
    std::vector<std::int32_t> DeleteRows(int top, int n);

    // A folder as the list keeps it: '\' read as '/', a trailing '/' added.
    static QString FolderOf(const QString &text);
    // True when another row than `exceptRow` holds the folder, whatever the letter case.
    bool FolderTaken(const QString &folder, int exceptRow) const;

    // The record of a row; outside the rows number 0 and type -1.
    TStavixProjectRow GetProjectRow(int row) const;
    // Number, folder, type name and description into a row; its group and code stay.
    void SetProjectRow(int row, const TStavixProjectRow &record);

private:
    struct TRow {
        QString cells[kStavixColumns];
        std::int32_t group = -1;
        std::int32_t code = 0;
    };
    void renumber();
    std::vector<TRow> m_rows;
    std::int32_t m_lastCode = 0;
};

} // namespace shell
