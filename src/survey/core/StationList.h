// The stations list without its window: the cell texts of every station row (the texts the
// ".STZ" file holds), the readings files named after the stations, renaming and deleting with
// those files, the GPS frame of the project settings and the drawing of the stations.
#pragma once

#include "cadserver/api/IComKelvast.h"
#include "foundation/core/SurveyRecords.h"
#include "foundation/core/math_topo.h"
#include "platform/core/fileset.h"
#include "survey/core/ContentStamp.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace survey {

using foundation::TSurveyPoint;
using foundation::TSurveyStation;

enum TStationColumn : int {
    scNumber = 0, scName, scHeight, scPressure, scTemperature, scE, scN, scQ, scAzimuth, scComment, kStationColumns
};

const std::array<QString, kStationColumns> &StationColumnHeaders();
const std::array<int, kStationColumns> &StationColumnWidths();

// The orientation that puts a far point of known position (E, N) at the horizontal reading read
// on it from a station at (stationE, stationN), in [0, 400).
double OrientationOnFarPoint(double stationE, double stationN, double E, double N, double reading);

using TStationCells = std::array<QString, kStationColumns>;
// The room of a cell as read from the file: longer texts are damage, cut to it.
inline constexpr int kStationCellRoom = 255;

// What the list asks of its window.
struct TStationHost {
    std::function<void(const QString &message)> error;    // an error box (OK)
    std::function<bool(const QString &question)> askYesNo; // a warning question; true for Yes
    std::function<void()> processMessages;
    std::function<void(int position, int maximum)> progress; // whole-list drawing; maximum 0 ends it
};

// The GPS section of the project settings: whether the cadastral book read last was a GPS
// survey, its geocentric origin with the local frame there, and its station and "L2" rows.
struct TGpsFrame {
    bool on = false;
    double X0 = 0.0, Y0 = 0.0, Z0 = 0.0;
    foundation::TGPSDatum datum; // the local frame at X0, Y0, Z0 when on
    QString stationRow;          // Riga1@
    QString type6Row;            // Riga6@
    // Moves the origin and the local frame with it.
    void SetOrigin(double x, double y, double z);
};

class TStationList
{
public:
    // --- binding and files ---
    // Binds the list to a ".STZ" file (may be empty): empties it, turns the GPS mode off and
    // reads the drawing scales of the project's ".TOP".
    void ResetForFile(const QString &stzPath);
    const QString &FileName() const { return m_path; }
    // Reads the GPS frame, then the ".STZ" file. A number line that is no integer stops the load
    // with ETerravox naming the line; the stations read before stay. A station cut off at the end
    // of the file takes its missing lines empty. A truncated file, numbers that are no finite
    // number (kept as text) and cells beyond kStationCellRoom (cut) are told in one error box.
    void LoadStations();
    // Drops unconfirmed rows, rewrites the ".STZ" file and stores the listing "Stazioni".
    // A list read from a damaged file is written only after the user's yes; false when not.
    bool SaveStations();
    QStringList ListingLines() const;
    // Whether saving would write other stations than the file held when it was last read or
    // written (unconfirmed rows left out, as a save drops them).
    bool Modified() const { return stamp() != m_savedStamp || !m_nameSteps.empty() || m_copiedReadings; }
    const TGpsFrame &Gps() const { return m_gps; }
    void SetGps(const TGpsFrame &gps) { m_gps = gps; }
    // Writes every key of the GPS section of the project's ".TOP" (the section is not emptied
    // first); the origin as "0.0" and the rows empty while the mode is off.
    void SaveGps() const;

    // The readings file of a station: the one on disk whatever the case of its name, else the
    // name built from the station's name.
    QString ReadingsFile(const QString &stationName) const;
    // The name a project of an older version gave the readings file.
    QString OldReadingsFile(const QString &stationName) const;

    // --- rows ---
    int RowCount() const { return static_cast<int>(m_rows.size()) + 1; } // header included
    int StationCount() const { return static_cast<int>(m_rows.size()); }
    const QString &Cell(int row, int column) const;
    QStringList Names() const;
    QStringList Comments() const;
    std::int32_t Handle(int row) const;
    void SetHandle(int row, std::int32_t handle);
    int CurrentRow() const { return m_current; }
    void SetCurrentRow(int row);

    TSurveyStation GetStationRow(int row) const;
    void SetStationRow(int row, const TSurveyStation &station);
    bool GetStationByName(const QString &name, TSurveyStation &station) const;
    // The first row bearing the name (case ignored); -1 when none.
    int RowOfStation(const QString &name) const;
    void StationPoint(int row, double &E, double &N, double &Q) const;
    int NearestStation(double x, double y) const;
    // Every station's number negated or made positive (active stations), the cells only.
    void SetStationActive(int row, bool active);

    // Inserts an unconfirmed row after the current one (the last when none) and makes it
    // current; the rows below are renumbered.
    int InsertRowAfterCurrent();
    // The edit bar's values for a new station at that row (name "S" + row x 100).
    static TSurveyStation NewStationDefaults(int row);
    // The name proposed for a new station at that row: "S" + row x 100, or the next hundred
    // whose name no station bears (case ignored).
    QString FreeStationName(int row) const;
    // Removes every row whose name cell is the single blank of an inserted row.
    void DropUnconfirmedRows();
    // 0 valid, 1 no name, 2 the name of another row (case ignored); skipRow is left out.
    int CheckName(const QString &name, int skipRow) const;
    // Whether storing newName into the row changes its name other than by case.
    bool IsRename(int row, const QString &newName) const;
    // The station's readings and their listing go to the new name and every other station's
    // readings of oldName are renamed, with the next save of the list (SaveStations), never
    // before it: through the register of stations' names. The new name is taken in upper case;
    // it is returned.
    QString RenameStation(const QString &oldName, const QString &newName);
    // After a change of case alone, the readings file takes the name built from the new name
    // with the next save.
    void FollowCaseOfName(const QString &oldName, const QString &newName);
    // In a station's readings file, every reading of oldTarget (case ignored) becomes newTarget.
    void RenameReadingTarget(const QString &stationName, const QString &oldTarget, const QString &newTarget);
    // Deletes rows first..last with their drawings; what the register of stations' names holds
    // under their names (readings file, listing) goes with the next save of the list (a station
    // given a deleted one's name starts without them).
    void DeleteRows(int first, int last);
    // Appends a station made from a point; -1 (error shown) when the name is taken.
    int AddStationFromPoint(const TSurveyPoint &point);
    // Copies every old-named readings file onto its current name; stations without an old file
    // are skipped.
    void UpgradeReadingFileNames();
    // Deletes every readings file and the ".STZ", then binds to nothing.
    void DeleteAllStations();

    // --- copying stations from another project ---
    struct TCopyItem {
        bool checked = false;
        QString destination; // the name in this project
        QString source;      // the name in the other project
    };
    // The copy dialog's checks in order; "" when the choice passes.
    QString CheckCopyChoice(const QList<TCopyItem> &items) const;
    // Appends the checked stations of the other list (items in its row order) with their readings
    // files, then renames in each copied book the readings of the other copied stations. A checked
    // station without a readings file is copied without readings. The readings files are written
    // at once (the readings book reads them) as an action that stays open until the list is
    // saved (SaveStations lets them stay) or given up (read again, bound to another file, or
    // destroyed unsaved: the files are put back as they were), so that no readings of a station
    // never filed stay behind.
    void CopyStations(const TStationList &other, const QList<TCopyItem> &items);

    // --- drawing ---
    void AttachCad(kelvast::IComKelvast *cad) { m_cad = cad; }
    kelvast::IComKelvast *Cad() const { return m_cad; }
    double SymbolScale() const { return m_symbolScale; }
    double TextScale() const { return m_textScale; }
    std::int32_t DrawStation(const TSurveyStation &station, std::int32_t previousHandle, bool eraseOnly);
    std::int32_t DrawStationByName(const QString &name, std::int32_t previousHandle);
    void RedrawAllStations(bool zoom);
    void DrawAllStationsAnew(bool zoom);

    TStationHost Host;

private:
    struct TRow {
        TStationCells cells;
        std::int32_t handle = 0;
    };
    bool isRow(int r) const { return r >= 1 && r <= StationCount(); }
    TRow &row(int r) { return m_rows[static_cast<std::size_t>(r - 1)]; }
    const TRow &row(int r) const { return m_rows[static_cast<std::size_t>(r - 1)]; }
    void renumberFrom(int first);
    void namesChanged() { m_indexDirty = true; }
    void showError(const QString &message) const;
    void readScales();
    void readGps();
    // The fingerprint of the rows a save writes (numbers left out: they follow the rows).
    std::size_t stamp() const;
    // The renames and deletions not saved forgotten, and the readings copied since the last save
    // put back as they were (the copy given up with the rows).
    void forgetReadingsMoves();

    std::vector<TRow> m_rows;
    // Renames and deletions not yet saved, in order: {from, to}, `to` empty for a station deleted.
    // The save carries them through the register of stations' names as one action.
    std::vector<std::pair<QString, QString>> m_nameSteps;
    // The readings files written by CopyStations since the last save, kept as they were before.
    std::unique_ptr<platform::FileSet> m_copiedReadings;
    QStringList m_loadDamage; // what the last load found damaged
    mutable QHash<QString, int> m_index; // upper-cased name -> first row
    mutable bool m_indexDirty = true;
    QString m_path;
    std::size_t m_savedStamp = TContentStamp().value(); // what the ".STZ" holds
    int m_current = -1;
    bool m_live = true;
    double m_symbolScale = 2.0;
    double m_textScale = 2.0;
    TGpsFrame m_gps;
    kelvast::IComKelvast *m_cad = nullptr;
};

} // namespace survey
