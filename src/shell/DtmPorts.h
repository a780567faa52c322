// The terrain engine's view of the main program's windows.
#pragma once

#include "terrain/core/dtm_ports.h"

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
    // The file of the model the sections' points are taken from: each layer saved records it.
    void SetModelFile(const QString &file) { m_modelFile = file; }

private:
    sections::TFormSEZ *m_list;
    sections::TFormMODSEZ *m_editor;
    QString m_modelFile;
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

} // namespace shell
