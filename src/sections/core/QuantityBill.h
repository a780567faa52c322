// The bill of quantities: the 21 items of a road template at one section, the quantities file
// (one section per price-list code, its lines in the order added) and the two export files
// written after a computation.
#pragma once

#include "sections/core/QuantityItem.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sections {

inline constexpr int kQuantityItemCount = 21;

// Default price-list codes of a new template, items 1..21 (entry 0 empty).
const std::array<QString, kQuantityItemCount + 1> &DefaultQuantityCodes();

// One side's retaining wall as the template generated it.
struct TQuantityWall {
    double stemHeight = 0.0;       // H
    double depth = 0.0;            // D
    double leanConcrete = 0.0;     // Hm
    double drainWidth = 0.0;       // Bd
    double stemTop = 0.0;          // t
    double stemBase = 0.0;         // b
    double footingWidth = 0.0;     // B
    double footingHeight = 0.0;    // Hf
    double backFace = 0.0;         // e
};

// What the road template and its mounting context give for one section. Index 0 is the left
// side, 1 the right.
struct TQuantityInputs {
    std::array<QString, kQuantityItemCount + 1> codes;
    std::array<double, 2> halfWidth{};
    std::array<double, 2> sidewalk{};     // edit_marcsx, edit_marcdx
    double median = 0.0;                  // edit_Spartitraff
    double sidewalkGutter = 0.0;          // CunettaMarc_B
    std::array<bool, 2> gutter{};         // CheckCunettaMarcSx, CheckCunettaMarcDx
    double wearing = 0.0, binder = 0.0, base = 0.0, cemented = 0.0, subbase = 0.0;
    bool unitSquareMetreCm = true;        // UMListaBitum: "mq*cm" (else "mc")
    double fillImprovement = 0.0;         // edit_Ril_bonifica
    double cutImprovement = 0.0;          // edit_Trinc_bonifica
    int sectionKind = 0;                  // 1 fill, 2 fill/cut, 3 cut/fill, 4 cut, 5 viaduct, 6 tunnel
    std::array<double, 2> edgeOffset{};   // first and last point of the project layer
    std::array<double, 2> cutWidth{};     // cut widths of the mounting context
    std::array<bool, 2> wall{};
    std::array<bool, 2> cutGabions{};     // the side is in cut with "Gabbionate altezza fissa"
    std::array<TQuantityWall, 2> walls;
    std::array<bool, 2> ditchOnFill{};    // CheckCunettaRilevatoSx, ...Dx
    std::array<bool, 2> guardRail{};      // CheckGeneraSx, CheckGeneraDx
    std::array<double, 2> guardRailWidth{}; // edit_argsx, edit_argdx
    std::array<double, 2> refillArea{};   // refill behind the walls
    std::array<double, 2> gabionCourses{}; // edit_Trincea_numGradoniSx, ...Dx
    std::array<double, 2> gabionSlopeHeight{}; // edit_scarpaHTrincSx, ...Dx
};

bool SideInFill(int sectionKind, int side);
bool SideInCut(int sectionKind, int side);
double FillImprovementWidth(const TQuantityInputs &in);
double CutImprovementWidth(const TQuantityInputs &in);

// The 22 entries (index 1..21 used) for the section.
TQuantityItems QuantityFormulas(const TQuantityInputs &in);

// The quantities file: the project path with the extension ".COMPUTI". Sections by code in the
// order the codes first got a line; each holds the key line "QUANTITA=" and the lines added.
class TQuantitiesFile
{
public:
    void SetProjectFile(const QString &path);
    const QString &FileName() const { return m_fileName; }
    // Deletes the file.
    void ClearFile();
    // Reads the file when it exists (a missing file opens empty). False with *error when it
    // cannot be read.
    bool OpenFile(QString *error = nullptr);
    // Writes the file back when a line was added and lets go. False with *error when it cannot
    // be written; the old file then stays as it was.
    bool CloseFile(QString *error = nullptr);
    // Nothing for a code or line blank after trimming.
    void AddQuantityLine(const QString &code, const QString &line);
    // The lines of the code less its key line, each ended by CR LF; empty for an absent code.
    QString QuantityLines(const QString &code) const;
    QStringList SectionNames() const;
    // The section's lines, its key line first; none for an absent code.
    QStringList SectionLines(const QString &code) const;
    // "Codice : " + code, CR LF, then every line of the section, each ended by CR LF, over the codes.
    QString SelectedText(const QStringList &codes) const;
    QByteArray Bytes() const;
    // The file's lines as Bytes writes them.
    QStringList Lines() const;
    bool Empty() const { return m_sections.empty(); }

private:
    struct TSection {
        QString code;
        QStringList lines; // the key line first
    };
    QString m_fileName;
    std::vector<TSection> m_sections;
    std::unordered_map<QString, std::size_t> m_index;
    bool m_changed = false;
};

// "Exp_c.txt" lines and the quantities import file's lines, dated `date` in the short format.
QStringList ExportLines(const TQuantitiesFile &file, const QString &date);
QStringList ImportFileLines(const TQuantitiesFile &file, const QString &date);
// The per-axis quantities import file: AxesFile without extension, "##", the axis name, then
// ".IMPORTLBK" in place of the extension.
QString QuantitiesImportFileName(const QString &axesFile, const QString &axisName);
// Writes both export files; False with *error when one cannot be written.
bool WriteQuantityExports(const TQuantitiesFile &file, const QString &axesFile, const QString &axisName, const QString &date,
                          QString *error);
// The quantities file (when it holds quantities), "Exp_c.txt" and the import file, with the
// files of `alsoWrite`, replaced together; a quantities file without quantities is removed.
// False with *error when one cannot be written or removed.
bool WriteQuantityFamily(const TQuantitiesFile &quantities, const QString &axesFile, const QString &axisName,
                         const QStringList &exportLines, const QStringList &importLines,
                         std::vector<std::pair<QString, QStringList>> alsoWrite, QString *error);
// What a run that stopped leaves, as nothing of an earlier run may pass for its result: no
// quantities file and both export files empty; the listing archive keeps its documents. False
// with *error when a file cannot be written or removed.
bool ClearQuantityFamily(const QString &axesFile, const QString &axisName, QString *error);
// Today's date in the system's short format.
QString ShortDateToday();

} // namespace sections
