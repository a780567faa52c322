// Earthwork volumes of an axis by average end areas: the cut and fill between ground and project
// taken on matched elementary areas with the passage point where an area changes sign, the
// volumes of the further layer pairs, the averaged template items, the listing and the
// quantities file with its two export files.
#pragma once

#include "foundation/core/ListSezione.h"
#include "sections/core/QuantityBill.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionRoadData.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace sections {

class TAxisSections;

// One section as the computation reads it.
struct TVolumeSection {
    QString name;
    double progressive = 0.0;
    TSectionRoadData road;
    std::vector<TPairAreasNamed> pairs; // every pair of the settings, the first included
    TQuantityItems items;               // the template items; empty without a template
    std::shared_ptr<foundation::TlistSezione> profile; // ground minus project
};

// Where the computation reads the sections of the axis, in grid order (rows 1..Count()).
class IVolumeSections
{
public:
    virtual ~IVolumeSections() = default;
    virtual int Count() const = 0;
    // The section of grid row n.
    virtual TVolumeSection Read(int n) = 0;
    // The layers and the layer pairs of the settings.
    virtual int LayerCount() const = 0;
    virtual std::vector<TAreaPair> AreaPairs() const = 0;
    virtual QStringList AreaPairNames() const = 0;
};

// The template items of a section; the caller that mounts templates gives them.
using TTemplateItemsFn = std::function<TQuantityItems(const foundation::TSectionRecord &, TSectionEditor &)>;

// The sections of an axis read through the section editor bound to the sections file.
class TEditorVolumeSections : public IVolumeSections
{
public:
    // `included`: the grid rows computed, in order (empty: every row).
    TEditorVolumeSections(TSectionEditor &editor, const TAxisSections &rows, TTemplateItemsFn templateItems = {},
                          std::vector<int> included = {});
    int Count() const override;
    TVolumeSection Read(int n) override;
    int LayerCount() const override { return m_editor.LayerCount(); }
    std::vector<TAreaPair> AreaPairs() const override { return m_editor.AreaPairs(); }
    QStringList AreaPairNames() const override { return m_editor.AreaPairNames(); }

private:
    TSectionEditor &m_editor;
    const TAxisSections &m_rows;
    TTemplateItemsFn m_templateItems;
    std::vector<int> m_included;
};

// Gives each profile the offsets of the other: a point missing from one is added to it with
// that profile's level there, 0 outside it. True when both then have as many points.
bool MatchLayerPoints(foundation::TlistSezione *a, foundation::TlistSezione *b);

// The items of a stretch of length L from the items of its two sections.
void AverageRoadItems(const TQuantityItems &a, const TQuantityItems &b, TQuantityItems &out, bool keepSmall, double length);

struct TVolumesRun {
    QString axisName;
    std::int32_t axisKind = 0; // 0 traverse, 1 road
    std::vector<bool> checked; // one per stretch; a missing entry counts as checked
    std::function<void(int)> progress;
};

struct TStretchVolumes {
    double cut = 0.0;
    double fill = 0.0;
};

struct TVolumesResult {
    bool completed = false;
    QString error; // the user's message when not completed
    double cut = 0.0;
    double fill = 0.0;
    double improvement = 0.0;
    std::vector<TStretchVolumes> stretches;
    QStringList listing;
    TQuantitiesFile quantities;
    // What the quantities were computed from (TDerivedRecord::QuantitiesRecord), written beside
    // them; none written when empty.
    QStringList sourceRecord;
};

// Runs the computation over the stretches; writes nothing.
TVolumesResult ComputeRoadVolumes(IVolumeSections &sections, const TVolumesRun &run);

// "VOLUMI SEZIONI : " + axis (translated), the title of the listing.
QString VolumesListingTitle(const QString &axisName);
// The line of that listing that names the axis.
QString VolumesListingHeading(const QString &axisName);
// The per-axis image of the drawing saved after the computation.
QString AxisImageFileName(const QString &axesFile, const QString &axisName);
// "Scavo = C mc. Riporto = F mc." (translated).
QString VolumesMessage(const TVolumesResult &result);

// Writes the quantities file (removed when it has no quantities), "Exp_c.txt", the import file
// and the listing into the listings archive, all together: a failure leaves every one of them
// as it was. False with *error on failure.
bool WriteVolumeFiles(const TVolumesResult &result, const QString &axesFile, const QString &axisName,
                      std::int32_t axisKind, const QString &date, QString *error);

} // namespace sections
