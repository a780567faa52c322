// The speed diagram of a road axis: the operating speed along the progressive (constant on the
// arcs, rising and falling on the stretches between them), with a table of progressives, speeds
// and the checks of each stretch, drawn in paper centimetres as one named group.
#pragma once

#include <QString>
#include <cstdint>

namespace kelvast {
class IComKelvast;
}

namespace alignment {

class TPercors;

struct TSpeedDiagramSettings {
    double vMax = 0.0, vMin = 0.0, vIniz = 0.0, vFin = 0.0; // km/h
    double scalaX = 1000.0; // horizontal scale denominator
    double dimRigo = 1.0;   // table row height, cm
    double hPagina = 20.0;  // sheet height, cm
    double dimTesto = 0.2;  // value text height, cm
};

class TSpeedDiagram
{
public:
    TSpeedDiagram(kelvast::IComKelvast *cad, const TPercors &path, const TSpeedDiagramSettings &settings);

    // Draws the diagram into a new drawing made from the prototype; nothing (and no new
    // drawing) when the path holds no arc. A failed CAD call closes the group and resumes the
    // sheet's updates before it is raised again.
    void Draw(const QString &prototype);
    // A filled box inset by 0.03 cm on every side.
    void FillBox(int layer, double x, double y, double height, double width);

private:
    double yOf(double v) const { return (v - m_vb) * m_k; }
    void line(double x1, double y1, double x2, double y2, int layer);
    void text(double x, double y, const QString &s, double height, double rotation);
    void tick(double x, double v);
    void rowTexts(double x, double progressive, double speed);
    void drawBody();
    void check(std::int32_t status, const char *member);

    kelvast::IComKelvast *m_cad;
    const TPercors &m_path;
    TSpeedDiagramSettings m_s;
    double m_sx = 0, m_R = 0, m_T = 0, m_th = 0, m_W = 0, m_H = 0, m_vlow = 0, m_vb = 0, m_k = 1;
    double m_XD = 0, m_XL = 0, m_XR = 0;
};

} // namespace alignment
