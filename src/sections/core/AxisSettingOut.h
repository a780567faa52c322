// The setting-out data of an axis, written each time its sections are saved: the listing of the
// section origins and levels, the listing of the project points of every section, and the two
// point files (".ENQ" in the points-book layout and a Leica ".IDX"), points numbered across the
// whole axis.
#pragma once

#include "sections/core/SectionsList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace alignment {
class ICrossfallEditor;
class TPercors;
} // namespace alignment

namespace sections {

class TAxisSections;
class TSectionEditor;
struct TSectionRoadData;

struct TSettingOutPoint {
    double offset = 0.0; // along the section from the axis point
    double e = 0.0;
    double n = 0.0;
    double q = 0.0;
};

// One grid row of the axis.
struct TSettingOutSection {
    QString name;
    QString progressiveCell; // the progressive as the grid shows it
    double progressive = 0.0;
    TOriginAndDirection origin;
    std::vector<double> levels; // one per layer, 0 where the level is not set
    std::vector<TSettingOutPoint> points; // the project layer placed on the trace
};

// The setting-out texts as the files take them (Windows-1252, CR LF after every line): the two
// listings as they are shown, and the two point files.
struct TSettingOut {
    QString dataTitle;
    QByteArray dataListing;
    QString coordinateTitle;
    QByteArray coordinateListing;
    QByteArray enq;
    QByteArray idx;
};

// The texts in memory, to look at them.
TSettingOut BuildSettingOut(const QString &axisName, int axisNumber, const QStringList &layerNames,
                            const std::vector<TSettingOutSection> &sections, const QString &projectFile);

// The setting-out data of every row: origin and bearing, the levels of `layerCount` layers (0
// where not set) and the project layer placed on the trace, read through the editor, which must
// be bound to the sections file. `progress` gets each row.
std::vector<TSettingOutSection> CollectSettingOut(const TAxisSections &rows, TSectionEditor &editor, int layerCount,
                                                  const std::function<void(int row)> &progress = {});

// Crossfalls and curve widening of a road axis written into the road data of every row's
// section (PENDSX, PENDDX, ALLARGC SX and DX) through the editor, which must be bound.
void StoreRoadCrossfallsInto(const TAxisSections &rows, TSectionEditor &editor, const alignment::ICrossfallEditor &crossfall,
                             const alignment::TPercors &path, bool orientSections);

// Whether a section's road data hold the crossfall the axis gives at its progressive, to the 3
// decimals the sections file keeps; road data that do not exist mount level (crossfall 0).
bool RoadDataHoldCrossfall(const TSectionRoadData &data, double leftCrossfall, double rightCrossfall);

// Writes the listings into the project's archive and the two point files beside the project, as
// BuildSettingOut makes them, each file's text handed to its file as it is made: the point files
// and the archive are one family, and a failure leaves every one of them as it was.
// False with the user's message in *error.
bool WriteSettingOutFiles(const QString &projectFile, const QString &axisName, int axisNumber, const QStringList &layerNames,
                          const std::vector<TSettingOutSection> &sections, QString *error);

// The titles of the axis's setting-out listings in the project's listing archive.
QStringList AxisListingTitles(const QString &axisName);
// The lines of those listings that name the axis, in the same order.
QStringList AxisListingHeadings(const QString &axisName);

} // namespace sections
