// Plain point types shared by every subsystem of both deliverables, how a project's companion
// files are named, and the smallest file and line formats several editors share.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstdint>
#include <vector>

namespace foundation {

// A 3D point of 64-bit reals (east, north, elevation in the survey editors).
struct TRpoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// A 2D point of 64-bit reals.
struct TRpoint2D {
    double x = 0.0;
    double y = 0.0;
};

using TRpoint2DArraydinamici = std::vector<TRpoint2D>;

// One cross section of the project, a row of the sections list, copied whole. Strings hold at
// most 255 characters when they come from a row. Level i belongs to layer i (0 ground, 1 project,
// 2..9 the further layers); bit i of LevelFlags says whether it is defined.
inline constexpr int kSectionLevelCount = 10;

struct TSectionRecord {
    std::int32_t Number = 0; // row number; 0 for "not a section row"
    std::int32_t Code = 0;   // unique key of every per-section part of the sections file
    QString Name;
    QString Comment;
    double E1 = 0.0;
    double N1 = 0.0;
    double E2 = 0.0;
    double N2 = 0.0;
    QString Axis; // empty for a free section
    double Progressive = 0.0;
    double Origin = 0.0; // distance from E1,N1 along the trace to offset 0
    std::int32_t TemplateNumber = 0;
    QString TemplateFamily;
    std::array<double, kSectionLevelCount> Levels{};
    std::int32_t LevelFlags = 0;
    std::int32_t LeftChildCode = 0;
    std::int32_t RightChildCode = 0;
    std::int32_t ParentCode = 0;
};

// --- companion file names -----------------------------------------------------------------
// Every project file shares the project file's folder and base name (the path without its
// extension). Paths may carry '/' or '\' folder separators: both are honoured, since names
// come from old project files as well as from this system's dialogs.

// base + "##" + name + ".DXF"
QString CompanionDxfName(const QString &projectFile, const QString &name);
// base + "##" + suffix; base alone for an empty suffix.
QString CompanionFileName(const QString &projectFile, const QString &suffix);
// The target's folder and base name followed by the companion's own part: from its first kind
// marker ("##" or ".^") on, or its extension when it has no marker.
QString RebaseCompanionName(const QString &companionFile, const QString &targetProjectFile);
// The project file with its extension replaced by ".^STAZ##" + station name ('/' -> '}',
// '\' -> '{').
QString StationFileName(const QString &projectFile, const QString &stationName);
// The station name of a station readings file (all that follows ".^STAZ##", dots included);
// "" for any other file.
QString StationNameFromFile(const QString &fileName);
// base + "##" + a + "##" + b, then the extension replaced by ".PROFDTM".
QString ProfileFromDtmFileName(const QString &baseFile, const QString &a, const QString &b);
// The name without its extension, every '.' of the file name made '_', plus ".TOP".
QString ProjectTopFileName(const QString &fileName);

// Whether the drawing in force is the project's own .DIS (set by the main window and its
// drawings dialog); off at start.
bool ProjectDrawingOption();
void SetProjectDrawingOption(bool on);
// A file the program ships (the data folder, where the Windows program kept it beside its
// executable), named after the executable with the extension (".DIS", ".WCP", ".SIM").
QString ProgramDataFile(const QString &extension);
// The program's own drawing (the shipped data folder, named after the executable with ".DIS");
// with the project-drawing option on and the project's own .DIS present, that file instead.
QString ProjectDisFileName(const QString &projectFile);

// --- terrain profile polyline (.PROFDTM) --------------------------------------------------
// Reads a little-endian count and count (x, y) pairs. False with an empty array when the file
// is missing, cannot be read, its count is negative or announces more pairs than the file
// holds, or a pair is not a pair of real numbers (NaN, infinity); *error (when given) then says
// why.
bool LoadPolyline2D(const QString &fileName, TRpoint2DArraydinamici &points, QString *error = nullptr);
// y of the polyline at x (points in increasing x); false and y = 0 outside it.
bool PolylineValueAt(double &y, const TRpoint2DArraydinamici &points, double x);

// --- eight-line text records --------------------------------------------------------------

// A text file walked line by line, as the readings editor reads and writes its records: read
// whole when opened, written whole (temporary file + rename) when closed, so a failed write
// leaves the previous file in place. Windows-1252, CR LF written.
class TTextFile
{
public:
    // Raises EInOutError when the file cannot be read.
    void openRead(const QString &path);
    // Starts an empty file; nothing reaches the disk before close().
    void openWrite(const QString &path);
    bool atEnd() const;
    // The next line; "" past the end, as the run time's line reads gave.
    QString readLine();
    void writeLine(const QString &line);
    // Writes the lines of a file opened for writing; raises EInOutError when that fails.
    void close();

private:
    QString m_path;
    QStringList m_lines;
    qsizetype m_next = 0;
    bool m_writing = false;
    bool m_open = false;
};

void ReadEightLineRecord(TTextFile &file, QString &t1, QString &t2, QString &t3, QString &t4, QString &t5,
                         QString &t6, QString &t7, QString &t8);
// A line break inside a value would shift every following record: it is written as a blank.
void WriteEightLineRecord(TTextFile &file, const QString &t1, const QString &t2, const QString &t3,
                          const QString &t4, const QString &t5, const QString &t6, const QString &t7,
                          const QString &t8);

// --- Leica point exports ------------------------------------------------------------------

void WriteIdxHeader(QStringList &lines, const QString &projectFileName);
void WriteIdxPoint(std::int32_t row, const QString &pointName, const QString &eText, QStringList &lines,
                   const QString &elevationText, const QString &nText);
void WriteIdxFooter(QStringList &lines);
// The line WriteIdxPoint adds, made in `line` (its text replaced, its room kept for the next).
void FormatIdxPoint(QString &line, std::int32_t row, QStringView pointName, QStringView eText, QStringView elevationText,
                    QStringView nText);

void WriteGsiHeader();
void WriteGsiFooter();
// One GSI-8 line (words 11, 81, 82, 83). A name of more than 8 characters, a row outside
// 0..9999 or a coordinate of 100000 m or more does not fit the 8-character data field: raises
// ETerravox and appends nothing, rather than writing a word a reader would misread.
void WriteGsiPoint(std::int32_t row, const QString &pointName, const QString &eText, QStringList &lines,
                   const QString &elevationText, const QString &nText);
// The same without raising: false, nothing appended and the message in `failure`, for a loop
// that leaves such points out.
bool TryWriteGsiPoint(std::int32_t row, const QString &pointName, const QString &eText, QStringList &lines,
                      const QString &elevationText, const QString &nText, QString *failure = nullptr);

// --- sections -----------------------------------------------------------------------------
// Index 0..9: QUOTA_T, QUOTA_P, QUOTA_1 .. QUOTA_8; 0 for any other index.
double SectionLevelByIndex(int index, const TSectionRecord &section);

} // namespace foundation
