// The run of one profile sheet: the geometry both styles share and the two styles' bands.
#pragma once

#include "alignment/core/AxisSections.h"
#include "alignment/core/ProfileSheet.h"

#include <QString>
#include <functional>
#include <vector>

namespace foundation {
class TDrawBatch;
}

namespace alignment {

using foundation::TDrawBatch;

class TProfileSheet
{
public:
    explicit TProfileSheet(TProfileSheetInput &input);
    void Draw();

private:
    // --- the styles ----------------------------------------------------------------------------
    void DrawRoad();
    void DrawNetwork();
    void RoadBands();
    void NetworkBands();
    void CurvatureDiagram(double top, double bottom);
    void CrossfallDiagram(double top, double bottom);
    void RoadGradeRows();
    void NetworkGradeRows();
    void NetworkSectionColumns();
    void NetworkVertexRows();
    void ManholeRows();
    void PipeAndTrench(int section, double x, double shift, const TSimProfiloPlan &s);

    // --- shared steps ---------------------------------------------------------------------------
    bool PrepareRange();
    void RemoveLayersNotDrawn();
    void MeasureExtents();
    void SetDatum();
    void OpenGroup();
    void CloseGroup();
    void Frame();
    void Caption(const QString &text, double line);
    void LayerCaptions();
    void ScaleArrows(double x, double y, double h, double length);
    void Hectometres(double y0);
    void DatumShifts();
    // The top band comes down to a row height over what the profile area holds, when the page
    // leaves more room than that.
    void FitSheetToProfile();
    void SectionColumns(double partialsTop, double partialsLine, double progressivesLine);
    void LayerTexts(bool groundToLayerLines);
    // The distance from point i to the next, centred in the stretch when it fits.
    void PartialDistance(const foundation::TlistSezione &list, int i, double line);
    void ProfileLines();
    void TerrainProfiles();
    // Every piece of the ticked terrain-model profiles as drawn on the sheet: cut into the
    // section stretches and lowered by their shifts.
    void ForEachTerrainSegment(const std::function<void(int layer, double xa, double ya, double xb, double yb)> &segment) const;
    void GradeStretchTexts(int vertex, double gradeLine, double extraLine);
    void DrawLevelSymbol(double x, double y, double level);
    void Manhole(double x, double shift, const TSimProfiloPlan &s);
    // The structure of a ground section in the style's way; true when one was drawn.
    bool Structure(int section, double x, double y, double shift, const TSimProfiloPlan &s);

    // --- CAD calls ------------------------------------------------------------------------------
    void Line(double x1, double y1, double x2, double y2, int layer);
    void Text(double x, double y, const QString &text, double height, double rotation, int layer = 16, bool whole = false);
    void Solid(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4, int layer);
    void Check(int status, const char *member);

    // --- data -----------------------------------------------------------------------------------
    int Layers() const { return static_cast<int>(m_sec.size()); }
    const foundation::TlistSezione &Ground() const { return *m_sec[0]; }
    foundation::TSectionPoint Point(int layer, int i) const;
    double Progressive(int i) const { return m_progressives[static_cast<std::size_t>(i - m_first)]; }
    int DesignCount(int j) const
    {
        return j < static_cast<int>(m_des.size()) ? m_des[static_cast<std::size_t>(j)]->count() : 0;
    }
    double Shift(int i) const;
    double Highest(int i) const;
    QString LayerCaption(int j) const;
    const foundation::TlistSezione *FirstGradeLine() const;
    // Grade-line vertices within the drawn sections; false when there are none.
    bool VerticesInRange(const foundation::TlistSezione &line, int &i0, int &i1) const;
    QString Num(double value) const;
    // The text of a reference level's symbol.
    QString LevelText(double level) const;
    void Status(const char *text);
    void Layer(int j);
    // x of the texts of section i: progressives too close to the previous ones fan out.
    double TextX(int i) const { return m_textX[static_cast<std::size_t>(i - m_first)]; }

    TProfileSheetInput &m_in;
    const TProfileSettings &m_s;
    TProfileLists m_emptyGrades;
    TProfileLists &m_sec;
    TProfileLists &m_des;
    TProfileLists &m_grades;

    double M = 0.1, N = 1.0, t = 0.2, D = 1.0, th = 0.35, W = 11.0, rowLevel = 1.0;
    int m_first = 1, m_last = 0;
    double m_minP = 0, m_maxP = 0, m_minZ = 0, m_maxZ = 0;
    double m_datum = 0;
    double x0 = 0, x1 = 0;
    // The data area's left line, where the datum's symbol stands.
    double m_dataLeft = 0;
    std::vector<double> H, T;       // band lines, H[0] the datum line, T[0] the top edge
    double m_usableTop = 0;
    bool m_hasManhole = false;
    // Rows of the bands.
    std::vector<double> m_levelRow, m_diffRow;
    double m_partialsRow = 0, m_progressivesRow = 0, m_hectometres = 0, m_curvature = 0, m_crossfall = 0, m_pipe = 0;
    // Working arrays, one entry per drawn section.
    std::vector<double> m_shift, m_highest, m_progressives, m_textX;
    std::vector<TSimProfiloPlan> m_structures;
    // Pier of the previous ground section with a level (road style).
    bool m_previousPier = false;
    double m_pierLeft = 0, m_pierTop = 0;
    // Last section with a trench template (network style), 0 for none.
    int m_lastTrench = 0;
    TDrawBatch *m_batch = nullptr;
};

} // namespace alignment
