// What the sections hand to the slope, retaining-wall and bulkhead siblings: each export runs the
// sibling's writer over a section's profile or wall data, in the order the sibling reads them.
#pragma once

#include "sections/core/SectionRoadData.h"

#include <QString>
#include <vector>

namespace sections {

enum class TSiblingExportStatus {
    NotInstalled, // nothing written: the caller says "<Sibling> NON INSTALLATO"
    Written,
    NoWall, // the bulkhead side has no wall: only the general files were written, nothing to launch
};

// The slope sibling: the section's profile (offsets and levels, one per point) with the title
// `section + ":" + axis` and the comment, then the sibling is started. Offsets (and levels) whose
// smallest is below 0.01 are shifted so that the smallest becomes 0. Raises ETerravox when the
// start fails, the file errors of the writers when a file cannot be written.
TSiblingExportStatus ExportSlopeProfile(const QString &sectionsFile, const QString &sectionName, const QString &axisName,
                                        const QString &comment, const std::vector<double> &offsets,
                                        const std::vector<double> &levels);

// One section of an axis as the wall export reads it.
struct TWallExportSection {
    QString Name;
    double Progressive = 0.0;
    TSectionWallData Walls;
};

struct TWallExportResult {
    TSiblingExportStatus Status = TSiblingExportStatus::NotInstalled;
    int WallCount = 0;
    QString WorkFolder;
};

// Every wall of the sections, left side before right, in the order given. A side with more
// than ten ground points is refused (ETerravox naming the section) before anything is written.
// The caller asks with WallExportQuestion and starts the sibling with TOrvela::Launch.
TWallExportResult ExportWalls(const QString &axesFile, const std::vector<TWallExportSection> &sections);
// "Sono stati generati i dati di n° <n> muri", the data folder and the launch question.
QString WallExportQuestion(const TWallExportResult &result);

// One side of a section as a bulkhead: the general files, then, when that side has a wall, its
// soil, load and height files. NoWall tells the caller that there is nothing to hand over (and no
// sibling to start).
TSiblingExportStatus ExportBulkhead(const QString &axesFile, const TSectionWallData &walls, bool leftSide);

} // namespace sections
