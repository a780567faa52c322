// The setting-out data of an axis, written each time its sections are saved: the listing of the
// section origins and levels, the listing of the project points of every section, and the two
// point files (".ENQ" in the points-book layout and a Leica ".IDX"), points numbered across the
// whole axis.
#pragma once

#include "sections/core/SectionsList.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace sections {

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

struct TSettingOut {
    QString dataTitle;
    QStringList dataListing;
    QString coordinateTitle;
    QStringList coordinateListing;
    QStringList enq;
    QStringList idx;
};

TSettingOut BuildSettingOut(const QString &axisName, int axisNumber, const QStringList &layerNames,
                            const std::vector<TSettingOutSection> &sections, const QString &projectFile);

// Writes the listings into the project's archive and the two point files beside the project, the
// point files and the second listing as one family: a failure leaves every one of them as it was.
// False with the user's message in *error.
bool WriteSettingOutFiles(const QString &projectFile, const QString &axisName, const TSettingOut &out, QString *error);

} // namespace sections
