// The data of a longitudinal profile drawing: the sheet settings of the project, one section
// profile per project layer (the levels of the axis's sections), the design profiles (the
// section levels with the grade line along its vertical curves) and the layers that have a
// terrain-model profile of the axis. Rebuilt from scratch for every axis chosen.
#pragma once

#include "alignment/core/ProfileSheet.h"

#include <QString>
#include <QStringList>

namespace alignment {

// The sheet settings read from the project's .TOP file (the .POL name with extension .TOP);
// the defaults when the name is empty or the keys are missing. Layer r-1 is drawn unless
// "FLAGPROFILI@" + r says otherwise.
TProfileSettings ReadProfileSettings(const QString &polFile);

// The style list's preselection for an axis kind: network style for a utility-network trench,
// road style otherwise.
TProfileStyle StyleForKind(int kind);

// A progressive within 0.001 of the previous one (a double section) is moved 1e-5 beyond the
// later of the two, so that every section keeps its own point in a profile; previous becomes
// the result.
double NudgeProgressive(double &previous, double x);

class TProfileData
{
public:
    TProfileData() = default;
    TProfileData(const TProfileData &) = delete;
    TProfileData &operator=(const TProfileData &) = delete;

    // Frees both lists and keeps the file name; the settings are read by ReadSettings.
    void Reset(const QString &polFile);
    // The settings, and one empty section profile and one empty design profile per layer.
    void ReadSettings();
    void ClearProfileLists();

    // Every layer's profile of the sections of the current axis; returns the number of sections
    // (the grid's rows less its heading; none without a sections form).
    int LoadSectionProfiles(const IAxisSections *sections);
    // Design profile i (i >= 1): the points of section profile i, then the grade line of layer i
    // (gradeLines may be null or shorter) with its vertical curves as points; a section point
    // keeps its place against a grade-line point at the same progressive.
    void BuildDesignProfiles(const TProfileLists *gradeLines);
    // The names among layerNames whose terrain-model profile file of the current axis exists.
    QStringList DtmProfileLayers(const QStringList &layerNames) const;

    const QString &PolFile() const { return m_polFile; }
    const TProfileSettings &Settings() const { return m_settings; }
    int SectionCount() const { return m_sectionCount; }
    int LayerCount() const { return static_cast<int>(m_sectionProfiles.size()); }
    TAxisRecord &Axis() { return m_axis; }
    const TAxisRecord &Axis() const { return m_axis; }
    TProfileLists &SectionProfiles() { return m_sectionProfiles; }
    TProfileLists &DesignProfiles() { return m_designProfiles; }

private:
    QString m_polFile;
    TProfileSettings m_settings;
    TAxisRecord m_axis;
    int m_sectionCount = 0;
    TProfileLists m_sectionProfiles;
    TProfileLists m_designProfiles;
};

} // namespace alignment
