// The readings book without its window: the readings of the active station as the cell texts its
// readings file holds, the target points they give, the zenith types of the edit bar, the checks
// of a new reading and the drawing of the readings through the CAD server.
#pragma once

#include "cadserver/api/IComKelvast.h"
#include "foundation/core/LineAccount.h"
#include "foundation/core/SurveyRecords.h"
#include "foundation/core/math_topo.h"
#include "survey/core/ContentStamp.h"
#include "survey/core/PointBook.h"

#include <QHash>
#include <QMultiHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace foundation {
class TListingArchive;
}

namespace survey {

using foundation::TSurveyReading;
using foundation::TSurveyStation;

class TStationList;

enum TReadingColumn : int {
    rcNumber = 0, rcName, rcHz, rcZenith, rcDistance, rcPrism, rcCode, rcDescription, kReadingColumns
};

const std::array<QString, kReadingColumns> &ReadingColumnHeaders();
const std::array<int, kReadingColumns> &ReadingColumnWidths();

using TReadingCells = std::array<QString, kReadingColumns>;

// Positions of the project's code list the book relies on.
enum : int { kCodeStation = 1, kCodeFiducial = 2, kCodePlanOnly = 4, kCodeHiddenNode = 10 };

// What the three edits Edit_az, Edit_Zen and Edit_Dist show for a zenith type, and back.
struct TReadingDisplay {
    double A = 0.0;
    double Z = 0.0;
    double D = 0.0;
};
TReadingDisplay ReadingToDisplay(int zenithType, double Hz, double zenith, double slopeDistance);
void ReadingFromDisplay(int zenithType, const TReadingDisplay &shown, double &Hz, double &zenith,
                        double &slopeDistance);

// Results of CheckReading.
enum TReadingCheck : int { rcOk = 0, rcSamePosition = 1, rcSameName = 2, rcStationName = 3, rcNoName = 4 };
// Why a check refused a reading (the box's text, for the translation client); "" for rcOk.
const char *ReadingCheckText(int check);
// Why an import leaves a line out.
inline constexpr const char *UnreadableReadingText = "numeri non leggibili";
inline constexpr const char *IncompleteReadingRecordText = "lettura incompleta alla fine del file";

// A reading an import of many readings left out: the station it was read from, its point and
// the check that refused it (a TReadingCheck).
struct TDroppedReading {
    QString station;
    QString point;
    int check = rcOk;
};

// One import of many readings into the books of many stations: the readings left out, and the
// user's answer to the repeated-position question, asked once for the whole import.
struct TReadingImport {
    std::vector<TDroppedReading> dropped;
    bool repeatedAsked = false;
    bool repeatedAccepted = false;
    // The one message naming every reading left out, grouped by check and station; empty when
    // none was. Long lists are cut after `maxNames` names, the rest counted.
    QString DroppedMessage(int maxNames = 200) const;
};

struct TReadingHost {
    std::function<void(const QString &message)> error;
    std::function<bool(const QString &question)> askYesNo; // confirmation, Yes/No
    std::function<void()> processMessages;
    std::function<void(int position, int maximum)> progress; // maximum 0 ends it
};

class TReadingBook
{
public:
    TReadingBook();

    // --- binding and files ---
    // Binds to the project's ".STZ" path and the stations list (either may be empty) and reads
    // the code list, the scales, the zenith type and the repeated-points rule of the ".TOP".
    void ResetForFile(const QString &stzPath, const TStationList *stations, bool draw);
    const QString &FileName() const { return m_path; }
    const TStationList *Stations() const { return m_stations; }
    bool DrawFlag() const { return m_draw; }
    void SetDrawFlag(bool on) { m_draw = on; }
    const TSurveyStation &ActiveStation() const { return m_station; }
    void SetActiveStation(const TSurveyStation &station) { m_station = station; }
    bool HasActiveStation() const { return !m_station.name.isEmpty(); }
    // The active station's readings file (found whatever its case).
    QString ReadingsFile() const;
    // Reads the active station's readings; nothing without one or without its file. A number line
    // that is no integer stops the load with ETerravox naming the line and the file.
    void LoadReadings();
    // Drops rows without a name and rewrites the active station's file with its listing. The
    // listing goes into `archive` when the caller holds one open (to store the listings of many
    // stations in one pass), else the project's listings archive is opened for it.
    void SaveReadings(foundation::TListingArchive *archive = nullptr);
    QStringList ListingLines() const;
    // Empties the rows; the active station's file is rewritten only by the next save, so an
    // emptied book of a file with readings is a change.
    void ClearReadings();
    // Whether saving would write other readings than the active station's file held when it
    // was last read or written (rows without a name left out, as a save drops them). Never
    // without an active station: nothing would be saved.
    bool Modified() const { return HasActiveStation() && stamp() != m_savedStamp; }

    // --- rows ---
    int RowCount() const { return static_cast<int>(m_rows.size()) + 1; }
    int ReadingCount() const { return static_cast<int>(m_rows.size()); }
    const QString &Cell(int row, int column) const;
    std::int32_t Handle(int row) const;
    void SetHandle(int row, std::int32_t handle);
    int CurrentRow() const { return m_current; }
    void SetCurrentRow(int row);
    TSurveyReading GetReadingRow(int row) const;
    void SetReadingRow(int row, const TSurveyReading &reading);
    // The first row reading that point (case ignored); -1 when none.
    int RowOfPoint(const QString &name) const;
    bool GetReadingByName(const QString &name, TSurveyReading &reading) const;
    foundation::TRpoint TargetOf(const TSurveyReading &reading) const;
    foundation::TRpoint ReadingTarget(int row) const;
    int NearestReading(double x, double y) const;
    // What the active station would read to the point with that prism height.
    TSurveyReading ReadingToward(double E, double N, double Q, double prismHeight) const;

    int InsertRowAfterCurrent();
    // Drops the rows without a name; answers their rows as they were numbered, ascending.
    std::vector<int> DropUnnamedRows();
    void DeleteRows(int first, int last);

    // The checks of a new reading against the book (the current row left out when asked). On
    // rcOk, *suggestedCode (when given) receives the code the name implies (station or fiducial
    // position) or -2 when none.
    int CheckReading(const TSurveyReading &reading, bool skipCurrent, int *suggestedCode = nullptr) const;
    // The confirmation of an edited reading into the current row: the checks with their boxes;
    // true when stored (and drawn). The reading's code follows what the checks set.
    bool ConfirmReading(TSurveyReading &reading);
    // A reading of an import appended as a new last row when the checks let it in: the same
    // checks as ConfirmReading, but a refusal is recorded in `import` instead of shown, and the
    // repeated-position question is asked once per import.
    bool AppendImportedReading(TSurveyReading &reading, TReadingImport &import);
    bool AcceptRepeated() const { return m_acceptRepeated; }

    // --- tools ---
    // A point dropped from the points book becomes a new last row: the reading the active
    // station would measure to it. -1 (message shown) when the checks refuse it.
    int AddReadingFromPoint(const foundation::TSurveyPoint &point, double prismHeight);
    // The target of a row as a point of the points book.
    foundation::TSurveyPoint ReadingAsPoint(int row) const;
    // Readings of a text file (name, Hz, zenith, slope distance, prism height, -, description),
    // stored as read; lines that do not read or that the checks refuse are left out, each
    // named in *account with why (blank lines are records not used). The prism heights are
    // lowered by heightDifference. Returns the rows added.
    int ImportTextReadings(const QString &file, QChar separator, double heightDifference,
                           foundation::TLineAccount *account = nullptr);
    // The readings of another station's file appended as they stand, prism heights lowered by
    // heightDifference. A record whose number or values do not read, or cut short at the end
    // of the file, is left out and named in *account.
    int ImportStationFileReadings(const QString &file, double heightDifference, foundation::TLineAccount *account = nullptr);
    // Rows of code 0 take prefix + number in turn (number advancing); stops at a name that is a
    // station's, answering the message ("" when every row was done).
    QString RenumberPoints(const QString &prefix, std::int32_t &number);

    // --- settings read from the project ---
    const TPointCodeTable &Codes() const { return m_codes; }
    int ZenithType() const { return m_zenithType; }
    double DefaultZenith() const { return m_zenithType == 1 || m_zenithType == 2 || m_zenithType == 3 || m_zenithType == 5 ? 0.0 : 100.0; }
    double SymbolScale() const { return m_codes.symbolScale * m_codes.textHeight; }

    // --- drawing ---
    void AttachCad(kelvast::IComKelvast *cad) { m_cad = cad; }
    kelvast::IComKelvast *Cad() const { return m_cad; }
    std::int32_t DrawReading(const TSurveyReading &reading, std::int32_t previousHandle, bool eraseOnly);
    void RedrawAllReadings(bool zoom, bool redraw);
    void DrawAllReadingsAnew(bool zoom);

    TReadingHost Host;

private:
    struct TRow {
        TReadingCells cells;
        std::int32_t handle = 0;
    };
    bool isRow(int r) const { return r >= 1 && r <= ReadingCount(); }
    TRow &row(int r) { return m_rows[static_cast<std::size_t>(r - 1)]; }
    const TRow &row(int r) const { return m_rows[static_cast<std::size_t>(r - 1)]; }
    void renumberFrom(int first);
    void showError(const QString &message) const;
    // The fingerprint of the rows a save writes (numbers left out: a save renumbers them).
    std::size_t stamp() const;
    // The rows by name and by position, for the checks of a new reading: rebuilt after a change
    // of many rows, kept up to date as a row is appended or written, so that a book read line by
    // line is not searched whole for each reading.
    void ensureIndex() const;
    void indexRow(int r) const;
    void unindexRow(int r) const;

    std::vector<TRow> m_rows;
    // A row filed in a position cell with the values the checks compare, so that a check
    // reads no cell text.
    struct TPositionEntry {
        int row;
        double h;
        double hz;
    };
    mutable QHash<QString, std::vector<int>> m_names;                // upper-cased name -> rows, ascending
    mutable QHash<quint64, std::vector<TPositionEntry>> m_positionCells; // cell of (horizontal distance, Hz) -> rows, ascending
    mutable bool m_indexDirty = true;
    QString m_path;
    const TStationList *m_stations = nullptr;
    TSurveyStation m_station;
    std::size_t m_savedStamp = TContentStamp().value(); // what the station's file holds
    int m_current = -1;
    bool m_draw = true;
    bool m_live = true;
    bool m_sheetSuspended = false; // the whole book's drawing holds the sheet's updates
    bool m_acceptRepeated = false;
    int m_zenithType = 0;
    TPointCodeTable m_codes;
    kelvast::IComKelvast *m_cad = nullptr;
};

} // namespace survey
