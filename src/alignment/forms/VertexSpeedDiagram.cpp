// The vertex editor's speed diagram of its axis.
#include "alignment/forms/FormVertici.h"

#include "foundation/core/TOPOGTYPES.h"
#include "alignment/forms/SpeedDiagram.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"

namespace alignment {

namespace {
// Joins two sources: the speeds belong to the axis, the scale and page measures to the plan
// settings.
TSpeedDiagramSettings diagramSettings(const TVertexAxisAttributes &a, const TPlanSettings &p)
{
    TSpeedDiagramSettings s;
    s.vMax = a.values.vMax;
    s.vMin = a.values.vMin;
    s.vIniz = a.values.vIniz;
    s.vFin = a.values.vFin;
    s.scalaX = p.scalaX;
    s.dimRigo = p.dimRigo;
    s.hPagina = p.hPagina;
    s.dimTesto = p.profDimTesto;
    return s;
}
} // namespace

void TFormVertici::ShowSpeedDiagram(const TAxisRecord &axis)
{
    // The axis goes in first because DrawSpeedDiagram takes no argument and reads the form's
    // current axis, table and attributes.
    SetAxis(axis);
    DrawSpeedDiagram();
}

void TFormVertici::DrawSpeedDiagram()
{
    // The kind is tested before the vertices, so an axis of another kind gets the warning even
    // when empty, while a missing CAD or fewer than 2 vertices ends silently.
    if (m_axis.kind != 1) {
        platform::dialogs::showWarning(this, drawing::TranslateText(QStringLiteral("Opzioni disponibili solo per gli assi stradali")));
        return;
    }
    if (m_table.VertexCount() < 2 || !m_cad)
        return;
    TSpeedDiagram diagram(m_cad, *m_path, diagramSettings(m_attributes, m_settings));
    diagram.Draw(foundation::ProgramDataFile(QStringLiteral(".DIS")));
}

void TFormVertici::FillDiagramBox(int layer, double x, double y, double height, double width)
{
    if (!m_cad)
        return;
    // A fresh diagram serves each box, so nothing carries over between calls. Height comes before
    // width here and in FillBox.
    TSpeedDiagram(m_cad, *m_path, diagramSettings(m_attributes, m_settings)).FillBox(layer, x, y, height, width);
}

} // namespace alignment
