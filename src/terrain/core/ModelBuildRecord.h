// What the stored build of a 3D model was made from: the outline's vertices as the build took
// them (E, N, Q, three decimals) and the parameters of the build, kept beside the stored model
// (`<project>##<model>.ORIGINE3D`). A measure of the stored model checks the outline the editor
// holds now against it, by content: an outline moved after the build is named, one moved back
// matches again.
#pragma once

#include "terrain/core/dtm_eng.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace terrain {

struct TModelBuildSource {
    std::vector<TRpoint> outline; // the vertices, in order, as the build took them
    int mode = 0;                 // 0 without slopes, 1 with slopes
    double slope = 0, step = 0;   // with slopes
    QString support;              // the support model's file name (no folder), with slopes
};

struct TModelBuildCheck {
    bool known = false;   // the build has a record
    bool matches = true;  // the outline now is the one built
    int countThen = 0, countNow = 0;
    QList<int> changed;   // 1-based vertices that differ (those both outlines have)
    TModelBuildSource then;
    std::vector<TRpoint> now;
};

// The record file of the build of `model` of the models file.
QString ModelBuildRecordFile(const QString &modelsFile, const QString &model);

// Writes the record (through the safe writes, so an open file set keeps the file it replaces).
// False, with the reason in *error, when it cannot be written.
bool WriteModelBuildRecord(const QString &file, const TModelBuildSource &source, QString *error);

// The outline now against the record; a build without a record (made before records were kept,
// or none at all) is not known and matches.
TModelBuildCheck CheckModelBuild(const QString &file, const std::vector<TRpoint> &outlineNow);

// The translated words that name a build older than its outline (empty when it matches).
QString ModelBuildStaleText(const QString &model, const TModelBuildCheck &check);

} // namespace terrain
