/*
 * Lets the terrain model work on the point book, the sections and the axis through small ports
 * that pass each call to the window behind them. Without that window a port answers with an empty
 * or zero value, or does nothing. For a section's ground, TakeSectionPoints loads the section and
 * fills the editor's grid, and SaveEditedLayer then stores the layer with the digest remembered in
 * m_taken, so the two go in that order. The probe installed at the end computes the same digest
 * again from a model file, for comparison with a recorded one.
 */
#include "shell/DtmPorts.h"

#include "alignment/forms/FormVertici.h"
#include "sections/core/DerivedRecord.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "survey/forms/formE_N_Q.h"
#include "terrain/core/dtm_eng.h"

#include <QFileInfo>
#include <memory>

namespace shell {

QString TDtmPointsBookPort::PointName(int32_t row) const
{
    return m_book ? m_book->PointName(row) : QString();
}

void TDtmPointsBookPort::SetTextHeight(double height)
{
    if (m_book)
        m_book->Book().SetTextHeight(height);
}

void TDtmPointsBookPort::DrawPointsAnew(bool redraw)
{
    if (m_book)
        m_book->DrawPointsAnew(false, redraw);
}

// --- sections ---------------------------------------------------------------------------------

int32_t TDtmSectionsPort::RowCount() const
{
    return m_list ? m_list->List().SectionCount() : 0;
}

terrain::TDtmSectionRow TDtmSectionsPort::Row(int32_t r) const
{
    // A row number that is no section gives this default row back, so the caller receives no
    // error.
    terrain::TDtmSectionRow row;
    if (!m_list || !m_list->List().IsSectionRow(r))
        return row;
    const foundation::TSectionRecord record = m_list->List().GetSectionRow(r);
    row.number = record.Number;
    row.name = record.Name;
    row.e1 = record.E1;
    row.n1 = record.N1;
    row.e2 = record.E2;
    row.n2 = record.N2;
    row.origin = record.Origin;
    // The origin's coordinates come from the list, not from the record: x is the east value and y
    // the north.
    const foundation::TRpoint o = m_list->List().SectionOrigin(r);
    row.originE = o.x;
    row.originN = o.y;
    return row;
}

void TDtmSectionsPort::SetRowLevel(int32_t r, int32_t levelIndex, bool defined, double level)
{
    // The list takes the level index before the row, the reverse of this method's order.
    if (m_list)
        m_list->List().SetSectionLevel(levelIndex, r, defined, level);
}

int32_t TDtmSectionsPort::CurrentLayerIndex() const
{
    return m_editor ? m_editor->Editor().CurrentLayerIndex() : 0;
}

void TDtmSectionsPort::Save()
{
    if (m_list)
        m_list->SaveSections();
}

void TDtmSectionsPort::TakeSectionPoints(const terrain::TDtmSectionRow &row, const foundation::TlistSezione &points)
{
    if (!m_editor || !m_list)
        return;
    // The row of the section by its number (the active rows keep theirs above 0).
    for (int r = 1; r <= m_list->List().SectionCount(); ++r) {
        const foundation::TSectionRecord record = m_list->List().GetSectionRow(r);
        // Number and name must both agree, so a section that shares just one of them is passed
        // over. Without a match the editor keeps what it shows.
        if (record.Number != row.number || record.Name != row.name)
            continue;
        m_editor->LoadSection(record);
        // The digest is taken from the points as the model gave them, before the grid receives
        // them, and waits in m_taken for SaveEditedLayer.
        m_taken = sections::TDerivedRecord::GroundDigest(points);
        m_editor->Editor().FillGridFromList(points);
        m_editor->RefreshPointGrid();
        return;
    }
}

void TDtmSectionsPort::SaveEditedLayer()
{
    if (!m_editor)
        return;
    // The layer is saved before its origin is recorded, so the record describes a line already
    // stored. Without a model the layer is saved and no origin recorded.
    m_editor->SaveLayer();
    // The line now holds the model's ground: a later reader can tell whether the model changed.
    if (m_model)
        sections::TDerivedRecord::RecordGroundFromModel(m_editor->Editor(), m_editor->Editor().CurrentLayerIndex(), m_model->ModelFileName(),
                                                        {m_taken, m_model->SectionMethod, m_model->SectionTolerance});
}

bool TDtmSectionsPort::LevelAtOrigin(double &level) const
{
    if (!m_editor)
        return false;
    // Offset 0 is the section's origin. When the line has no level there, the caller's variable
    // stays untouched.
    const std::optional<double> at = m_editor->Editor().LevelAtOffset(0.0);
    if (!at)
        return false;
    level = *at;
    return true;
}

// --- axis -------------------------------------------------------------------------------------

const alignment::TPercors *TDtmAxisPort::Percors() const
{
    return m_vertices ? m_vertices->Percors() : nullptr;
}

QString TDtmAxisPort::ProjectBase() const
{
    return m_vertices ? m_vertices->ProjectBase() : QString();
}

QString TDtmAxisPort::AxisName() const
{
    return m_vertices ? m_vertices->GetAxisRecord().name : QString();
}

// --- the ground a model gives along a trace ------------------------------------------------------

void InstallModelGroundProbe()
{
    // An empty optional means that the model gave no ground, which the caller can tell apart from
    // a digest that differs.
    sections::TDerivedRecord::SetModelGroundProbe(
        [](const QString &file, const foundation::TSectionRecord &section, int method, double tolerance) -> std::optional<QString> {
            // A sheet run or a check of every section asks of one model many times: it is read
            // once for each content.
            struct TLoaded {
                QString key;
                std::unique_ptr<terrain::TDtm_Eng> model;
                bool ok = false;
            };
            // One model is held at a time: calls that alternate between two files read each of
            // them again.
            static TLoaded loaded;
            const QString digest = sections::TDerivedRecord::FileDigest(file);
            if (digest.isEmpty())
                return std::nullopt;
            // The path alone would miss a file rewritten in place; with the digest in the key, new
            // content under the same path is loaded anew.
            const QString key = QFileInfo(file).absoluteFilePath() + u'|' + digest;
            if (loaded.key != key) {
                loaded.model = std::make_unique<terrain::TDtm_Eng>();
                loaded.model->Name = file;
                loaded.ok = loaded.model->LoadModel(0) && loaded.model->TriangleCount > 0;
                // The key is kept after a failed load too, so a file that cannot be read is not
                // tried again for every section until its content changes.
                loaded.key = key;
            }
            if (!loaded.ok)
                return std::nullopt;
            terrain::TDtmSectionRow row;
            row.e1 = section.E1;
            row.n1 = section.N1;
            row.e2 = section.E2;
            row.n2 = section.N2;
            row.origin = section.Origin;
            // Set on each call, because the held model still carries the tolerance of the call
            // before.
            loaded.model->SectionTolerance = tolerance;
            foundation::TlistSezione line;
            loaded.model->SectionGround(row, method, line);
            // Fewer than two points make no ground line to compare.
            if (line.count() < 2)
                return std::nullopt;
            return sections::TDerivedRecord::GroundDigest(line);
        });
}

} // namespace shell
