// The points book without its window: the cell texts of every point row (the texts the points
// file holds), the point codes, the points file with its IDX and GSI exports and listing, the
// duplicate rules, and the drawing of the points through the CAD server.
#pragma once

#include "cadserver/api/IComKelvast.h"
#include "foundation/core/LineAccount.h"
#include "foundation/core/SurveyRecords.h"
#include "survey/core/ContentStamp.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <memory>
#include <vector>

namespace platform {
class StagedFile;
}

namespace survey {

using foundation::TSurveyPoint;

enum TPointColumn : int { colNumber = 0, colName, colE, colN, colQ, colCode, colDescription, kPointColumns };

// The header texts of the book's columns (stored untranslated, as the grid keeps them) and their
// widths in pixels.
const std::array<QString, kPointColumns> &PointColumnHeaders();
const std::array<int, kPointColumns> &PointColumnWidths();

// The project's point codes and the drawing settings read with them from the ".TOP" file.
struct TPointCodeTable {
    QStringList names;
    QStringList symbols;
    std::vector<std::int32_t> layers;
    QStringList descriptions;
    double symbolScale = 1.0; // DIMSIM@
    double textHeight = 2.0;  // SCALA@ x DIMTESTO@ / 100
    bool draw3D = true;       // FLAGTRACCIA3D@
    int labelDecimals = 3;    // NCIFREQUOTE@

    // Position of the name without regard to case; -1 when absent.
    int IndexOf(const QString &name) const;
    bool Has(int index) const { return index >= 0 && index < names.size(); }
    // Answers the message about refused values of the file (DamageMessage), empty when none.
    QString Read(const QString &topFile);

private:
    QHash<QString, int> m_index;
};

// The eleven label styles of the points.
enum TLabelStyle : int {
    lsName = 0, lsElevation, lsNameElevation, lsEN, lsENQ, lsSymbol, lsNode,
    lsNameOverElevation, lsNameOverEN, lsNameOverENQ, lsCommentOverElevation, kLabelStyles
};
// The items of the label-style list, in order.
const QStringList &LabelStyleItems();

// Coordinates beyond a kilometre-million from the origin are no survey: the book refuses them
// (typed, imported or computed) rather than carry values no listing or drawing can use.
inline constexpr double kCoordinateRoom = 1.0e9;
// A typed coordinate: NaN when the text is no number, so that the book refuses it.
double CoordinateFromText(const QString &text);
bool CoordinatesInRoom(double E, double N, double Q);
QString CoordinateRoomMessage();

// The rows of a points file as they stand in the file (the secondary book): no conversion.
using TPointCells = std::array<QString, kPointColumns>;

// What the book asks of its window: errors and questions in boxes, pending events, progress.
struct TPointBookHost {
    std::function<void(const QString &message)> error;        // an error box (OK)
    std::function<void(const QString &message)> information;  // an information box (OK)
    std::function<bool(const QString &question)> askYesNo;     // a warning question; true for Yes
    std::function<void()> processMessages;
    // A whole-book drawing starts (with its row count) and ends (count -1, also when it fails):
    // the window opens and releases its progress window.
    std::function<void(int rows)> wholeDrawing;
    std::function<void(int position, int maximum)> progress;   // the whole-book drawing's bars
    // Another long operation over the book (reading an import's file, loading, saving) shows its
    // text and bar; a position below 0 ends it. Steps come at a bounded rate (TProgressPace).
    std::function<void(const QString &text, qint64 position, qint64 maximum)> working;
};

// Progress steps at a bounded rate: due() answers true at most once every 100 ms, so a loop of
// a million steps costs the host a few hundred updates however fast or slow each step is.
class TProgressPace
{
public:
    TProgressPace();
    // The clock is read once every 32 calls: on some machines a reading costs a system call.
    bool due()
    {
        if (++m_calls < kStride)
            return false;
        m_calls = 0;
        return clockDue();
    }
    // 100 ms; tests set 0 to see every 32nd step.
    static qint64 &IntervalMs();

private:
    static constexpr int kStride = 32;
    bool clockDue();
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    int m_calls = kStride - 1; // the first call reads the clock
};

class TPointBook
{
public:
    TPointBook();

    // --- binding, files ---
    // Binds the book to the points file (empty: to none) with no rows. The rows the file holds
    // count as none until a load, unless keepFileRows (the book emptied, its file not yet).
    void ResetForFile(const QString &path, bool locked, bool keepFileRows = false);
    const QString &FileName() const { return m_path; }
    bool Locked() const { return m_locked; }
    // Reads the bound file; a number line that is no integer stops the load with ETerravox (the
    // rows read so far stay). The store takes as many points as the file holds. A truncated file,
    // coordinates that are no number within kCoordinateRoom and cells beyond 255 characters are
    // told in one error box (LoadDamageMessage); refused coordinate texts stay as they are.
    void LoadPointBook(bool draw);
    // Writes the points file, the IDX and GSI exports and the listing "Libretto ENQ" as one
    // family: when one cannot be written EInOutError is raised and all of them stay as they were.
    // A book read from a damaged file is written only after the user's yes; false when not.
    // `drawing` (finished elsewhere, the book's drawing) joins the family: it takes its place
    // with the book or not at all.
    bool SavePointBook(platform::StagedFile *drawing = nullptr);
    // What the last load found damaged (truncated file, refused coordinates, cut texts) in the
    // user's words; empty when the file was whole.
    QString LoadDamageMessage() const;
    // The listing lines as SavePointBook stores them.
    QStringList ListingLines() const;
    // Whether saving would write rows other than those the bound file held when it was last
    // read or written (rows without a name left out, as a save drops them): a book emptied by
    // ClearPointBook is a change.
    bool Modified() const { return stamp() != m_savedStamp; }
    // Reads a points file's rows as they stand (the secondary book, another project's). False
    // when it does not exist. A record whose coordinates do not read, or cut short at the end
    // of the file, gives no row and is named in *account.
    static bool ReadCells(const QString &path, std::vector<TPointCells> &rows, foundation::TLineAccount *account = nullptr);
    // A row of cells turned into a record as the loader does (the number 0 when it is no integer).
    TSurveyPoint RecordFromCells(const TPointCells &cells) const;

    // --- rows ---
    int RowCount() const { return static_cast<int>(m_rows.size()) + 1; } // header included
    int PointCount() const { return static_cast<int>(m_rows.size()); }
    // The cell's text; a row renumbered by an insertion or deletion above it shows its index.
    QString Cell(int row, int column) const;
    std::int32_t Handle(int row) const;
    void SetHandle(int row, std::int32_t handle);
    int CurrentRow() const { return m_current; }
    // Rows outside 0..n leave no row current (-1).
    void SetCurrentRow(int row);

    TSurveyPoint GetPointRow(int row) const;
    void GetPointENQ(int row, double &E, double &N, double &Q) const;
    void SetPointENQ(int row, const TSurveyPoint &point);
    int RowOfPointName(const QString &name) const;
    // The new point's defaults; its name is the prefix and the first number from the number
    // field's whose name the book does not hold (the field moves on to it), or empty when every
    // number up to the field's top is taken (NamesExhausted).
    TSurveyPoint NewPointDefaults() const;
    // No name of the prefix is free from the number field's value up to its top.
    bool NamesExhausted() const;
    // What NamesExhausted means, in words, with the range looked at.
    QString NamesExhaustedMessage() const;
    int AddPoint(const QString &name, std::int32_t code, bool draw, const QString &description, double E, double N,
                 double Q);
    int SetOrAveragePoint(const QString &name, std::int32_t code, const QString &description, double E, double N,
                          double Q);
    int PutPointByName(const QString &name, std::int32_t code, bool draw, const QString &description, double E,
                       double N, double Q);
    int UpdatePointRow(int row, const QString &description, bool draw, double E, double N, double Q);
    void ClearPointBook(bool newDrawing);
    void SelectCode(const QString &name);
    // 0 no clash, 1 position (clashName the row's name), 2 name, 3 no valid name.
    int CheckDuplicate(const TSurveyPoint &point, bool skipCurrent, QString *clashName = nullptr) const;
    // Deletes rows first..last (clamped to the points), erasing their drawings.
    void DeleteRows(int first, int last);
    // Deletes the rows listed (ascending, each once, within the points) in one pass, erasing
    // their drawings: more than one drawing is marked deleted under one suspension of the
    // sheet and the drawing compacted once. The current row is the caller's.
    void DeleteRowList(const std::vector<int> &rows);
    // Draws the rows listed anew (or only erases their drawings: hide), as DeleteRowList
    // erases them; a single row as DrawPoint does.
    void RedrawRowList(const std::vector<int> &rows, bool hide);
    // Answers the rows removed (their indexes before the purge, ascending).
    std::vector<int> PurgeEmptyRows();
    // Some row has no name (the name index knows, without a scan).
    bool HasUnnamedRows() const { return m_names.contains(QString()); }
    // Inserts an empty row after the current one (the last when none) and makes it current;
    // the number field goes up by one.
    int InsertRowAfterCurrent();
    // Writes the record's cells into the row (the code cell only for a code of 0 or more).
    void WriteRecord(int row, const TSurveyPoint &point);
    // The confirmation of the edit fields: checks the record against every row but the current
    // one; on a clash shows its message and answers the clash; otherwise writes the current row
    // and draws it anew. 0 when written; 4 (the row untouched) for a coordinate that is no
    // number or lies beyond kCoordinateRoom.
    int ConfirmRecord(const TSurveyPoint &point);
    // Rows dropped from another grid: each record added with AddPoint and drawn.
    void AddDroppedRecords(const std::vector<TSurveyPoint> &points);

    // --- state the window shows ---
    const TPointCodeTable &Codes() const { return m_codes; }
    // The label height of drawn points (the terrain products draw them at their contours' size).
    void SetTextHeight(double height) { m_codes.textHeight = height; }
    std::int32_t CurrentCode() const { return m_currentCode; }
    const QString &CurrentDescription() const { return m_currentDescription; }
    void SetCurrentCode(std::int32_t code, const QString &description);
    QString Prefix() const { return m_prefix; }
    void SetPrefix(const QString &prefix) { m_prefix = prefix; }
    std::int32_t NextNumber() const { return m_number; }
    void SetNextNumber(std::int32_t number) { m_number = std::clamp<std::int32_t>(number, 0, kMaxNumber); }
    // The top of the number field.
    static constexpr std::int32_t kMaxNumber = 1000000;
    QStringList &ExtraListingLines() { return m_extraListing; }
    // Points an import left out because no name of the prefix was free for them (the window
    // says so once at the import's end and sets it back to 0).
    int UnnamedLeftOut = 0;
    // The readings editor's drag point provider (row of its grid -> point).
    std::function<TSurveyPoint(int row)> DragPointProvider;
    TPointBookHost Host;

    // --- drawing ---
    void AttachCad(kelvast::IComKelvast *cad);
    kelvast::IComKelvast *GetCad() const { return m_cad; }
    int LabelStyle() const { return m_style; }
    void SetLabelStyle(int style) { m_style = style < 0 || style >= kLabelStyles ? 0 : style; }
    void SetViewStyle(int style, bool draw3D);
    bool FixedText() const { return m_fixedText; }
    void SetFixedText(bool on) { m_fixedText = on; }
    bool Draw3D() const { return m_codes.draw3D; }
    void SetDraw3D(bool on) { m_codes.draw3D = on; }
    void SetLabelDecimals(int decimals) { m_codes.labelDecimals = decimals; }
    // The first and second label line of a point in the current style.
    void LabelLines(const TSurveyPoint &point, QString &first, QString &second) const;
    std::int32_t DrawPoint(const TSurveyPoint &point, std::int32_t previousHandle, bool eraseOnly);
    // Every point drawn anew under one suspension of the sheet's updates; the sheet is then
    // zoomed to the drawing (zoom), redrawn (redraw) or left to the caller, who shows it at once
    // (a product that zooms after the points: the redraw would be thrown away).
    void DrawPoints(bool zoom, bool redraw = true);
    void DrawPointsAnew(bool zoom, bool redraw = true);
    // Whole-book drawing in progress: each drawn point suspends and resumes the sheet updates
    // (unless the whole drawing is already bracketed).
    bool DrawingAll() const { return m_drawingAll; }
    void SetDrawingAll(bool on) { m_drawingAll = on; }
    // An import whose points are all drawn at its end: confirmed rows are written, not drawn,
    // so no point is drawn twice (and its first drawing deleted again).
    bool DeferredDrawing() const { return m_deferDrawing; }
    void SetDeferredDrawing(bool on) { m_deferDrawing = on; }
    // A step of a long operation for the host's progress (paced); position < 0 ends it.
    void Working(const QString &text, qint64 position, qint64 maximum);
    int NearestPointRow(double x, double y) const;
    // A CAD message printed on the command line ("" none).
    void PrintOnCommandLine(const QString &text);

private:
    struct TRow {
        TPointCells cells;
        std::int32_t handle = 0;
        double e = 0.0; // the cells' values, as the duplicate test sees them
        double n = 0.0;
        std::uint32_t id = 0;
        // Renumbered: the number is the row's index, whatever cells[colNumber] still holds (so
        // one row in or out does not rewrite the number text of every row below it).
        bool indexNumber = false;
    };
    using TGridKey = std::int64_t;

    TRow &row(int r) { return *m_rows[static_cast<std::size_t>(r - 1)]; }
    // The number cell's text of a row as the grid and the file show it.
    QString numberText(int r) const;
    const TRow &row(int r) const { return *m_rows[static_cast<std::size_t>(r - 1)]; }
    bool isPointRow(int r) const { return r >= 1 && r <= PointCount(); }
    void setCell(int r, int column, const QString &text);
    void setCells(int r, const TPointCells &cells);
    void indexRow(const TRow &row);
    void unindexRow(const TRow &row);
    class TListProgress;
    // Erases the drawings of the rows listed (their handles become 0).
    void eraseDrawings(const std::vector<int> &rows, TListProgress &progress);
    int rowOfId(std::uint32_t id) const;
    // A row appended at the end: the id index stays valid without a rebuild.
    void noteAppended(int r);
    void clearRows();
    static std::int64_t gridCell(double v);
    static TGridKey cellKey(std::int64_t ce, std::int64_t cn);
    static TGridKey gridKey(double e, double n);
    std::uint32_t newId();
    void showError(const QString &message) const;
    void renumberFrom(int first);
    TSurveyPoint recordFromCells(const TPointCells &cells, bool convertNumber, bool &numberOk) const;
    // The points file, its IDX and GSI exports and the listings archive: saved as one family.
    QStringList familyPaths() const;
    // A coordinate cell holds text that is no number within kCoordinateRoom (empty is 0).
    static bool refusedCoordinates(const TPointCells &cells);
    // The fingerprint of the rows a save writes (numbers left out: a save renumbers them).
    std::size_t stamp() const;
    // The listing's lines, `row` told of each row's (from 1) as it goes.
    QStringList listingLines(const std::function<void(int)> &row) const;

    // Books of this many rows and more are freed on a pool thread (clearRows).
    static constexpr std::size_t kFreeAsideFrom = 50'000;
    // Each row on its own: a row in or out of a big book moves pointers, not the rows' texts.
    std::vector<std::unique_ptr<TRow>> m_rows;
    std::uint32_t m_nextId = 0;
    // upper-cased name -> rows bearing it; plan cell -> rows lying in it
    QHash<QString, std::vector<std::uint32_t>> m_names;
    std::unordered_map<TGridKey, std::vector<std::uint32_t>> m_grid;
    mutable std::vector<int> m_rowOfId;
    mutable bool m_rowOfIdDirty = true;

    QString m_path;
    bool m_locked = false;
    int m_current = -1;
    TPointCodeTable m_codes;
    std::int32_t m_currentCode = 0;
    QString m_currentDescription;
    QString m_prefix = QStringLiteral("P");
    // Moves on past the names in use whenever a new point's name is proposed (NewPointDefaults).
    mutable std::int32_t m_number = 1;
    mutable std::int32_t m_exhaustedFrom = kMaxNumber; // where the last search that found no name began
    QStringList m_extraListing;
    QStringList m_loadDamage;
    std::size_t m_savedStamp = TContentStamp().value(); // what the bound file holds

    kelvast::IComKelvast *m_cad = nullptr;
    int m_style = 0;
    bool m_fixedText = false;
    bool m_drawingAll = false;
    // A save is under way: the window lets events through while its files are written, and a
    // second save of the same files then (a second "Chiudi") would write them beside the first.
    bool m_saving = false;
    bool m_deferDrawing = false;
    bool m_sheetSuspended = false; // a whole-book drawing holds the sheet updates
    TProgressPace m_workPace;
};

} // namespace survey
