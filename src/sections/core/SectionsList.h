// The sections list of a project: its rows, the list sections of the sections file, the codes
// that key every other part of that file, and the links between master and child sections.
#pragma once

#include "foundation/core/ListSezione.h"
#include "foundation/core/TOPOGTYPES.h"
#include "sections/core/SectionsStore.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace sections {

// Columns of the list; the header texts are the file keys in every language.
enum SectionColumn : int {
    kColNo = 0,
    kColName = 1,
    kColE1 = 2,
    kColN1 = 3,
    kColE2 = 4,
    kColN2 = 5,
    kColAxis = 6,
    kColProgressive = 7,
    kColOrigin = 8,
    kColTemplateNumber = 9,
    kColTemplateFamily = 10,
    kColLevel0 = 11, // QUOTA_T; QUOTA_P and QUOTA_1..QUOTA_8 follow
    kColLevelFlags = 21,
    kColComment = 22,
    kColLeftChild = 23,
    kColRightChild = 24,
    kColParent = 25,
    kSectionColumnCount = 26,
};

inline constexpr int kStringFieldMax = 255;
// The room of a cell of the list as read from the file: longer texts are damage, cut to it.
inline constexpr int kSectionCellRoom = kStringFieldMax;
// Columns that hold numbers (the trace, progressive, origin and levels).
bool IsNumericSectionColumn(int column);

// "No", "SEZIONE", "E1", ... "CODICEGENITORE".
const std::array<QString, kSectionColumnCount> &SectionHeaderTexts();
// The sections of a sections file that name the axis `from` name `to`; true when any did.
bool RenameSectionsAxis(foundation::TBigIniFile &ini, const QString &from, const QString &to);
// The names of the sections of a sections file that name the axis.
QStringList SectionsOfAxis(foundation::TBigIniFile &ini, const QString &axis);
// Column widths of the list's grid in pixels.
int SectionColumnWidth(int column);

// The file next to `path` with its extension replaced by `extension` (".TOP").
QString WithExtension(const QString &path, const QString &extension);

// The most layer names "STRATI" of a project settings file can give, whatever its "NUM@" says.
int LayerCountBound(foundation::TBigIniFile &settings);

// A real cell: 3 decimals, "." whatever the locale.
QString RealCell(double value);
// An integer cell read back: the text as a real, rounded, held within 32 bits.
std::int32_t IntFromCell(const QString &text);

struct TRelatedRows {
    bool found = false;
    int leftRow = 0;
    int rightRow = 0;
    int parentRow = 0;
};

struct TRelatedLabels {
    bool found = false;
    QString left;
    QString right;
    QString parent;
};

struct TOriginAndDirection {
    double e = 0.0;
    double n = 0.0;
    double azimuthGon = 0.0;
};

// The list behind the window: rows 1..n of cell texts under the header row 0, with each row's
// code and plan-trace group handle beside it, and the state that binds it to a sections file.
class TSectionsList
{
public:
    TSectionsList();

    // --- binding and persistence ---------------------------------------------------------
    // Forgets deletions, layer names, the code counter and every row; binds to `path` (empty:
    // no file) and reads the project settings beside it. The list holds the file's shared store
    // while it is bound, so the section editor bound to the same file works on the same copy.
    void ResetForFile(const QString &path, bool readOnly);
    void ReadProjectSettings();
    // Fills the rows from the file. `progress` (position, maximum) is called once per row. A
    // count in the file larger than the file can hold is cut to what it holds; a file that is no
    // sectioned text (garbage, UTF-16), numbers that are no finite number and cells beyond
    // kSectionCellRoom are told too (refused texts stay as read). The answer is the warning to
    // show, otherwise empty.
    using TProgress = std::function<void(int position, int maximum)>;
    QString LoadSections(const TProgress &progress = {});
    // Drops blank rows, purges deleted codes, writes the list and writes the file at once.
    void SaveSections();
    // The last load found the file damaged: its content is not to be saved over the file
    // without the user's yes.
    bool LoadedDamaged() const { return m_loadedDamaged; }
    void AcceptDamagedLoad();
    // Something a save would write differs from what was read or last written: the rows (blank
    // rows and the row numbers left out) with their codes, or deleted sections waiting for the
    // purge. The code counter alone is no change.
    bool Modified() const;
    // Erases every per-section part of the deleted codes from the store.
    void PurgeDeletedSections(foundation::TBigIniFile *store);
    // The changes since the last load or save given up ("No"): the parts the section editor
    // filed for sections given out since and never filed in the list (a new section's stakes
    // saved before the book was) go with them, so that no later section inherits them. Raises
    // EInOutError when the file cannot be written.
    void DropUnfiledParts();
    // An axis renamed in the axes list: the rows that name it, what was read or last saved of
    // them (the rename alone is nothing to save) and the file's sections name the new axis.
    void RenameAxis(const QString &from, const QString &to);
    // The names of the rows that name the axis.
    QStringList SectionsOfAxis(const QString &axis) const;
    // "Nuovo libretto": every row goes and the sections file (and its shared copy) is emptied.
    void NewBook();

    const QString &SectionsFile() const { return m_sectionsFile; }
    bool ReadOnly() const { return m_readOnly; }
    std::int32_t LastCode() const { return m_lastCode; }
    const std::vector<std::int32_t> &DeletedCodes() const { return m_deletedCodes; }
    const QStringList &LayerNames() const { return m_layerNames; }
    double PlanTextSize() const { return m_planTextSize; }
    void SetPlanTextSize(double size) { m_planTextSize = size; }
    bool OrientSections() const { return m_orientSections; }
    TSectionsStore *Store() const { return m_store.get(); }

    // --- rows ----------------------------------------------------------------------------
    int SectionCount() const { return static_cast<int>(m_rows.size()) - 1; }
    bool IsSectionRow(int row) const { return row >= 1 && row <= SectionCount(); }
    // Header texts in row 0; "" outside the grid.
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString &text);
    std::int32_t CodeOfRow(int row) const;
    std::int64_t TraceHandle(int row) const;
    void SetTraceHandle(int row, std::int64_t handle);
    void ForgetTraceHandles();

    foundation::TSectionRecord GetSectionRow(int row) const;
    // The cells of a section row as they stand (row must be a section row).
    const std::array<QString, kSectionColumnCount> &RowCells(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    // A row's cells read as a record (Number and Code left 0), and a record as the cells of row
    // `row`: the edit panel of the window converts the same way as the rows.
    using TRowCells = std::array<QString, kSectionColumnCount>;
    static foundation::TSectionRecord RecordFromCells(const TRowCells &cells);
    static TRowCells CellsFromRecord(const foundation::TSectionRecord &record, int row);
    void SetSectionRow(int row, const foundation::TSectionRecord &record);
    int RowOfCode(std::int32_t code) const;
    // The row, other than `exceptRow`, whose section bears `name` (blanks around it and case
    // aside), 0 when none or when the name is blank. Names pick sections out: two alike would
    // make every later lookup by name ambiguous.
    int RowOfName(const QString &name, int exceptRow = 0) const;
    // The first counter from `counter` up to `last` whose name prefix + counter no section bears
    // (blanks around it and case aside), -1 when every one is borne. One hash look-up a counter.
    int FreeNameCounter(const QString &prefix, int counter, int last) const;
    // Whether a section bears `upperName` (trimmed, upper-cased): one hash look-up.
    bool NameTaken(const QString &upperName) const;

    static double TraceLength(const foundation::TSectionRecord &record);
    foundation::TRpoint SectionOrigin(int row) const;
    static foundation::TRpoint SectionOriginOf(const foundation::TSectionRecord &record);
    TOriginAndDirection SectionOriginAndDirection(int row) const;
    void SetSectionLevel(int index, int row, bool set, double value);
    static foundation::TSectionRecord DefaultNewRecord(const QString &prefix, int counter);
    // Appends a blank row with a new code; returns the code.
    std::int32_t AppendSection();
    foundation::TSectionPoint RowProfilePoint(int index, int row) const;

    // --- links -----------------------------------------------------------------------------
    TRelatedRows RelatedSectionRows(int row) const;
    TRelatedLabels RelatedSectionLabels(int row) const;
    void LinkChildSections(int parentRow, int leftRow, int rightRow);
    void UnlinkSection(int row);
    bool IsOnStartSide(int a, int b) const;

    // --- queries on the plane --------------------------------------------------------------
    int NearestSectionRow(double e, double n) const;
    int NearestSectionOfOtherAxis(const QString &axisName, double e, double n) const;
    void RowsOfOtherAxes(const QString &axisName, std::vector<int> &rows) const;

    // --- editing ---------------------------------------------------------------------------
    // Inserts a blank row with a new code after `currentRow` (the last row when it is not a
    // section row) and answers the new row.
    int InsertBlankRow(int currentRow);
    // A row whose E1 cell is a single blank has not been confirmed yet.
    bool IsBlankRow(int row) const;
    void RemoveBlankRows();
    // Removes rows first..last (clamped to the list), records their codes for the purge at the
    // next save and, with `unlink`, undoes their links first. Answers the trace handles of the
    // removed rows, for the window to erase.
    std::vector<std::int64_t> DeleteRows(int first, int last, bool unlink);
    // A row opened and given up before it was ever saved goes as if it had never been opened:
    // when neither the file's rows nor any part of the file bear its code, no purge waits for the
    // code (nothing to count as a change) and the code counter gives it back where it was the last
    // code given. Otherwise it goes as DeleteRows takes it. Answers its trace handle.
    std::int64_t TakeBackRow(int row);
    // The section leaves its axis: no axis, progressive and origin 0, no links. Parent and
    // children are not changed.
    static void DetachFromAxis(foundation::TSectionRecord &record);
    // Copies of the section of `row`, k = 1..count displaced k x offset to the left of its
    // trace, each in a new row after the previous one, named prefix + counter (the counter
    // advancing once per copy and past names in use). False, nothing done, for a trace shorter than 1e-10 or a row
    // that holds no section. `lastRow` receives the row of the last copy. The copies stop at the
    // first one left without a free name up to `lastCounter`; `namesExhausted` then says so.
    bool CopySection(int row, double offset, int count, const QString &prefix, int &counter, int *lastRow = nullptr,
                     int lastCounter = std::numeric_limits<int>::max(), bool *namesExhausted = nullptr);

private:
    struct TRowObjects {
        std::int64_t traceHandle = 0;
        std::int32_t code = 0;
    };

    void clearRows();
    // Erases the groups "SEZIONE<k>" of the store for every k beyond count.
    static void eraseGroupsBeyond(foundation::TBigIniFile &ini, int count);
    using TSavedRow = std::pair<std::int32_t, std::array<QString, kSectionColumnCount>>;
    std::vector<TSavedRow> savedContent() const;
    void markSaved()
    {
        m_savedContent = savedContent();
        m_savedLastCode = m_lastCode;
    }
    void markCodesMoved() { m_codeIndexValid = false; }
    void buildNameIndex() const;
    // A row's name changed from `before` to `after`: the name index follows when it is built.
    void nameChanged(const QString &before, const QString &after);
    void buildCodeIndex() const;
    TRelatedRows relatedRowsOf(const foundation::TSectionRecord &record) const;

    QString m_sectionsFile;
    bool m_readOnly = false;
    std::int32_t m_lastCode = 0;
    std::int32_t m_savedLastCode = 0; // the code counter as last read or saved
    std::vector<std::int32_t> m_deletedCodes;
    QStringList m_layerNames;
    double m_planTextSize = 10.0;
    bool m_orientSections = false;
    std::shared_ptr<TSectionsStore> m_store;
    bool m_loadedDamaged = false;
    // The rows as the file holds them after the last load or save.
    std::vector<TSavedRow> m_savedContent;

    // Row 0 is the header.
    std::vector<std::array<QString, kSectionColumnCount>> m_rows;
    std::vector<TRowObjects> m_objects;
    // Code -> row, rebuilt on the first lookup after rows moved, so that lookups inside row
    // loops cost nothing per row.
    mutable std::unordered_map<std::int32_t, int> m_codeIndex;
    mutable bool m_codeIndexValid = false;
    // Trimmed upper-cased name -> how many rows bear it, rebuilt like the code index and kept up
    // as names are written, so that proposing a free name costs one look-up a candidate.
    mutable QHash<QString, int> m_nameCounts;
    mutable bool m_nameIndexValid = false;
};

} // namespace sections
