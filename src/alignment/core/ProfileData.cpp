/*
 * Collects what a longitudinal profile drawing needs: the project's sheet settings and, for each
 * project layer, one section profile and one design profile. The calls build on each other: Reset
 * takes the file name, ReadSettings sizes both lists from the layer count, LoadSectionProfiles
 * fills the section profiles, and BuildDesignProfiles copies those and adds the grade lines. Both
 * lists share one index, the layer number, and are created and cleared together. Calling
 * LoadSectionProfiles before ReadSettings counts the sections but fills nothing.
 */
#include "alignment/core/ProfileData.h"

#include "alignment/core/AxisSections.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace alignment {

namespace {
// Layers a project may declare; a larger count in the file is taken as this many.
constexpr int kMaxLayers = 999;
constexpr double kDoubleSectionSpan = 0.001;
// Well below the span, so a section already moved by one step is still recognised as being at the
// same place as the next.
constexpr double kDoubleSectionStep = 1e-5;

double readReal(foundation::TBigIniFile &ini, const char *section, const char *key, const char *defaultText)
{
    // The default goes through the same text conversion as a stored value, so it must be written
    // as a number with a decimal point.
    return foundation::TextToFloat(ini.ReadString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(defaultText)));
}

std::unique_ptr<foundation::TlistSezione> newProfile()
{
    auto list = std::make_unique<foundation::TlistSezione>();
    // Sorting lets grade-line points be added after the section points. Rejecting duplicates makes
    // the order of adding matter: the point already in the list stays.
    list->setAutoSort(true);
    list->setRejectDuplicates(true);
    return list;
}
} // namespace

TProfileSettings ReadProfileSettings(const QString &polFile)
{
    TProfileSettings s;
    if (polFile.isEmpty())
        return s;
    foundation::TBigIniFile ini(foundation::ProjectTopFileName(polFile));
    const QString profiles = QStringLiteral("PROFILI");
    s.textHeight = readReal(ini, "PROFILI", "DIMTESTO@", "0.2");
    s.scaleX = readReal(ini, "PROFILI", "SCALAX@", "1000");
    s.scaleY = readReal(ini, "PROFILI", "SCALAY@", "100");
    s.rowHeight = readReal(ini, "PROFILI", "DIMRIGO@", "1.0");
    s.pageHeight = readReal(ini, "PROFILI", "HPAGINA@", "20.0");
    s.extraRow = ini.ReadString(profiles, QStringLiteral("RIGASUPP@"), QString()).left(foundation::kSectionPointTextMax);
    s.decimals = ini.ReadInteger(profiles, QStringLiteral("NCIFRE@"), 3);
    s.levelDifferences = ini.ReadBool(profiles, QStringLiteral("FLAGDISLIVELLI@"), false);
    s.drawnDifferences = ini.ReadBool(profiles, QStringLiteral("FLAGTRACCIADISLIVELLI@"), false);
    s.verticalStakes = ini.ReadBool(profiles, QStringLiteral("FLAGPICCHETTIVERT@"), false);
    s.symbolSize = readReal(ini, "CODICI", "DIMSIM@", "1.0");
    // A count of 1500 becomes 999 and -3 becomes 0, so the loop below and the lists sized from it
    // stay bounded.
    s.layerCount = std::clamp(ini.ReadInteger(QStringLiteral("STRATI"), QStringLiteral("NUM@"), 0), 0, kMaxLayers);
    s.layerDrawn.clear();
    for (int r = 1; r <= s.layerCount; ++r)
        s.layerDrawn.push_back(ini.ReadBool(QStringLiteral("STRATI"), QStringLiteral("FLAGPROFILI@") + QString::number(r), true));
    return s;
}

TProfileStyle StyleForKind(int kind)
{
    return kind == 2 ? TProfileStyle::Network : TProfileStyle::Road;
}

double NudgeProgressive(double &previous, double x)
{
    // Beyond the later of the two, so that a third section at the same place does not land on
    // the second one's moved progressive.
    if (std::fabs(x - previous) < kDoubleSectionSpan)
        x = std::max(x, previous) + kDoubleSectionStep;
    previous = x;
    return x;
}

void TProfileData::Reset(const QString &polFile)
{
    m_polFile = polFile;
    m_sectionCount = 0;
    ClearProfileLists();
}

void TProfileData::ReadSettings()
{
    m_settings = ReadProfileSettings(m_polFile);
    ClearProfileLists();
    for (int r = 1; r <= m_settings.layerCount; ++r) {
        m_sectionProfiles.push_back(newProfile());
        m_designProfiles.push_back(newProfile());
    }
}

void TProfileData::ClearProfileLists()
{
    m_sectionProfiles.clear();
    m_designProfiles.clear();
}

int TProfileData::LoadSectionProfiles(const IAxisSections *sections)
{
    // Without a sections form the count is 0, so the inner loop never reaches the null pointer.
    m_sectionCount = sections ? std::max(0, sections->GridRowCount() - 1) : 0;
    for (std::size_t layer = 0; layer < m_sectionProfiles.size(); ++layer) {
        foundation::TlistSezione &profile = *m_sectionProfiles[layer];
        profile.ClearAll();
        // Starts afresh for each layer, far below any real progressive, so the first section is
        // never moved and each layer gets the same shifts for the same progressives.
        double previous = -1e300;
        for (int i = 1; i <= m_sectionCount; ++i) {
            foundation::TSectionPoint p;
            sections->SectionProfilePoint(static_cast<int>(layer), i, p);
            p.progressive = NudgeProgressive(previous, p.progressive);
            profile.AddItem(p);
        }
    }
    return m_sectionCount;
}

void TProfileData::BuildDesignProfiles(const TProfileLists *gradeLines)
{
    // Starts at 1 because layer 0 is the ground, whose design profile stays empty.
    for (std::size_t i = 1; i < m_designProfiles.size(); ++i) {
        foundation::TlistSezione &design = *m_designProfiles[i];
        design.ClearAll();
        const foundation::TlistSezione &section = *m_sectionProfiles[i];
        for (int k = 1; k <= section.count(); ++k) {
            foundation::TSectionPoint p;
            section.GetItem(k, p);
            design.AddItem(p);
        }
        if (gradeLines && i < gradeLines->size() && (*gradeLines)[i])
            (*gradeLines)[i]->DensifyCurves(design);
    }
}

QStringList TProfileData::DtmProfileLayers(const QStringList &layerNames) const
{
    QStringList found;
    if (m_polFile.isEmpty())
        return found;
    // Keeps the order of layerNames. The axis record must already hold the chosen axis, since its
    // name is part of the file name.
    for (const QString &layer : layerNames)
        if (QFileInfo::exists(foundation::ProfileFromDtmFileName(m_polFile, m_axis.name, layer)))
            found << layer;
    return found;
}

} // namespace alignment
