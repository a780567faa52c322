// The level a section was mounted on, kept beside its road data, and the check of a run of
// sections against the levels they hold now: a result built from a mounting older than the
// section's level (a grade line changed and saved since) no longer matches what it came from.
#pragma once

#include "foundation/core/BigIni.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace sections {

class TSectionEditor;

// A section of an axis has no level of a layer where the axis has a grade line of that layer
// (`gradeLines`, the grade lines file; `layerName` the layer's) that does not reach it and the
// section's level flag is clear, as saving the grade line leaves it. Every other section has its
// level (as typed, or a free section's).
bool HasLayerLevel(const foundation::TSectionRecord &section, int layer, const QString &layerName,
                   foundation::TBigIniFile &gradeLines);
// The grade lines file beside a sections file.
QString GradeLinesFileOf(const QString &sectionsFile);

// Kept in the road data section of a section mounted with a road template ("EX_STRADALE_@"
// code): the level of `layer` the template was mounted on.
void WriteMountedLevel(foundation::TBigIniFile &store, const QString &roadSection, int layer, double level);
// False when the section holds none (mounted before the level was kept, or never mounted).
bool ReadMountedLevel(foundation::TBigIniFile &store, const QString &roadSection, int layer, double &level);

// Names of the sections that do not match their level of `layer`.
struct TMountCheck {
    QStringList otherLevel; // mounted on another level than the section holds now
    QStringList notMounted; // no line of the layer (fewer than two points)
    QStringList noLevel;    // on an axis without a level of the layer: left out of the run
    // Mounted on sources that changed since (TDerivedRecord, the whole record of the mounting
    // and of the ground).
    QStringList otherGrade, otherCrossfall, otherTemplate, otherGround, modelChanged, modelGone, otherTrace;
    QStringList notKnown; // mounted before the record was kept: not known
    std::vector<bool> hasLevel; // one per section checked, in order
    bool Matches() const
    {
        return otherLevel.isEmpty() && notMounted.isEmpty() && otherGrade.isEmpty() && otherCrossfall.isEmpty()
               && otherTemplate.isEmpty() && otherGround.isEmpty() && modelChanged.isEmpty() && modelGone.isEmpty()
               && otherTrace.isEmpty();
    }
    bool Empty() const { return Matches() && noLevel.isEmpty() && notKnown.isEmpty(); }
};

// The check of the sections through an editor bound to their sections file (the sections made
// current in it one by one, their layers loaded).
TMountCheck CheckMountedSections(TSectionEditor &editor, const std::vector<foundation::TSectionRecord> &sections, int layer);

// The lines that name the sections of the check, translated, one kind a line (empty when none).
QString MountCheckText(const TMountCheck &check);

class TQuantitiesFile;

// The names of the sections whose stretches the quantities hold ("< Tratto A Prog. ... ml. - B
// Prog. ... ml. > "), each once, in order.
QStringList StretchSectionNames(const TQuantitiesFile &file);
// What of quantities computed from the sections of `sectionsFile` no longer matches them
// (TDerivedRecord::CheckQuantities).
QString StaleQuantitiesText(const TQuantitiesFile &file, const QString &sectionsFile);

// The text of a mounting that leaves a section out for want of its level (translated).
QString NoProjectLevelText();

} // namespace sections
