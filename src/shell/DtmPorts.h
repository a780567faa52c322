// The terrain engine's view of the main program's windows.
#pragma once

#include "terrain/core/dtm_ports.h"

namespace terrain {
class TDtm_Eng;
}

namespace survey {
class TFormCoord;
}

namespace sections {
class TFormSEZ;
class TFormMODSEZ;
} // namespace sections

namespace alignment {
class TFormVertici;
}

namespace shell {

// The points book as the terrain products redraw it (point labels at the contours' size).
class TDtmPointsBookPort : public terrain::IDtmPointsBook
{
public:
    explicit TDtmPointsBookPort(survey::TFormCoord *book) : m_book(book) {}
    QString PointName(int32_t row) const override;
    void SetTextHeight(double height) override;
    void DrawPointsAnew(bool redraw) override;

private:
    survey::TFormCoord *m_book;
};

// The sections list (its active rows: those with a number above 0) and, when given, the section
// editor that takes the ground computed for each section into its current layer.
class TDtmSectionsPort : public terrain::IDtmSectionsList, public terrain::IDtmSectionEditor
{
public:
    TDtmSectionsPort(sections::TFormSEZ *list, sections::TFormMODSEZ *editor) : m_list(list), m_editor(editor) {}
    int32_t RowCount() const override;
    terrain::TDtmSectionRow Row(int32_t r) const override;
    void SetRowLevel(int32_t r, int32_t levelIndex, bool defined, double level) override;
    int32_t CurrentLayerIndex() const override;
    void Save() override;
    void TakeSectionPoints(const terrain::TDtmSectionRow &row, const foundation::TlistSezione &points) override;
    void SaveEditedLayer() override;
    bool LevelAtOrigin(double &level) const override;
    // The model the sections' points are taken from: each layer saved records its file, how the
    // line was taken and what the model gave along the trace.
    void SetModel(const terrain::TDtm_Eng *model) { m_model = model; }

private:
    sections::TFormSEZ *m_list;
    sections::TFormMODSEZ *m_editor;
    const terrain::TDtm_Eng *m_model = nullptr;
    QString m_taken; // the digest of the points the model gave for the section taken last
};

// The axis current in the vertices editor.
class TDtmAxisPort : public terrain::IDtmAxis
{
public:
    explicit TDtmAxisPort(alignment::TFormVertici *vertices) : m_vertices(vertices) {}
    const alignment::TPercors *Percors() const override;
    QString ProjectBase() const override;
    QString AxisName() const override;

private:
    alignment::TFormVertici *m_vertices;
};

// Makes the sections' records check a ground taken from a terrain model by what the model gives
// along the section's trace now (sections::TDerivedRecord::SetModelGroundProbe).
void InstallModelGroundProbe();

} // namespace shell
