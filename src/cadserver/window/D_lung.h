// One measurement of the CAD window (never shown): it collects the points of a measuring step,
// computes the result when the step ends, writes it as a value or as the formula that gives it,
// and delivers the text to the client's receiver (one character at a time) or to the command
// line. A delivery frees the instance.
#pragma once

#include "cadserver/engine/Cadeng.h"
#include "cadserver/window/TorsionShear.h"
#include "platform/widgets/winmsg.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QComboBox;

namespace Ui {
class Dialogo_misura;
}

namespace drawing {
class TListaVerticiPolilinea;
}

namespace kelvast {

// Plane properties of a section, in drawing units and the drawing's stored coordinates: area,
// centroid, principal moments, static moments about the drawing axes, radii of gyration,
// perimeter, principal angle (radians), section moduli, centroidal moments and product of inertia
// about axes parallel to the drawing axes.
struct TPlaneProperties {
    double Areat = 0, CoorXg = 0, CoorYg = 0, IxP = 0, IyP = 0, Sxt = 0, Syt = 0, rx = 0, ry = 0, perimt = 0, Fi = 0, Wx = 0,
           Wy = 0, IxG = 0, IyG = 0, IxyG = 0;
};

class TDialogo_misura : public QDialog
{
    Q_OBJECT

public:
    TDialogo_misura(QWidget *owner, QComboBox *commandLine, bool formula, bool highlight, Tcadeng *engine,
                    platform::winmsg::THandle receiver, const QString &label, double resultScale, int decimals);
    ~TDialogo_misura() override;

    double ResultScale = 1;
    platform::winmsg::THandle Receiver = 0;
    QString ResultText;
    uint8_t FormulaOn = 0;
    uint8_t AreaMode = 1;
    uint8_t Highlight = 0;
    uint8_t MonochromeCopy = 0;
    // Set for a key of the key pad: without a receiver the key is typed on the command line.
    bool KeypadKey = false;

    QString Label() const;
    double Value() const { return m_value; }
    int PointCount() const { return m_pointCount; }
    int FirstNewEntity() const { return m_firstNewEntity; }

    // Point actions of a step.
    void AddMeasurePoint(const TRpoint &reference, const TRpoint &point, int n);
    void CopyWindowMetafile(const TRpoint &reference, const TRpoint &point, int n);
    // End actions: each computes, then delivers (and so frees the instance), or does nothing
    // when there is nothing to measure.
    void FinishLength();
    void FinishArea();
    void FinishCircleArea();
    void FinishSegmentArea();
    void FinishArcLength();
    void FinishCircumference();
    void FinishAngle();
    void FinishEntityMeasure();

    // Sections (D_lung_sezioni.cpp). Point and end actions of the inertia command by vertices
    // and of the section-contour input.
    void AddSectionVertex(const TRpoint &reference, const TRpoint &point, int n);
    void FinishSectionVertices();
    void AddContourVertex(const TRpoint &reference, const TRpoint &point, int n);
    // Raises drawing::EPlotraException when an intermediate point is repeated.
    void FinishSectionContour();
    // The contours: "POLILINEA" groups of the selection (no hole flags), or of the whole drawing
    // on layers 999 (outer) and 998 (holes). The count is returned.
    int CollectSelectedContours();
    int CollectSectionContours();
    int ContourCount() const { return static_cast<int>(m_contourHeads.size()); }
    bool ContourIsHole(int n) const;
    // Loads contour n (from 1) into the vertex list, arcs at the given step in degrees; the
    // vertex count (0 for a contour out of range).
    int LoadContour(int n, double arcStep);
    const drawing::TListaVerticiPolilinea *ContourVertices() const { return m_contourVertices.get(); }
    // Combined plane properties of the collected contours, delivered (which frees the
    // instance); false (nothing delivered) when they have no area. With drawing the report
    // drawing is added.
    bool ContoursProperties(bool drawing, TPlaneProperties *out = nullptr);
    // Torsion and shear constants of the collected contours (the contours as loaded at 6 degrees).
    TSectionStatus SectionConstants(TSectionResult &result, int *nodeCount = nullptr);

    void SendText(const QString &text);
    void SendResult();

    // Formula builders on 1-based point lists; false when there is nothing to measure.
    bool ChainLengthFormula(const std::vector<TRpoint> &points, int n, QString &formula);
    bool PolygonAreaFormula(std::vector<TRpoint> points, int n, bool keepSign, QString &formula);
    bool ArcAreaFormula(const drawing::TEntityRecord &record, QString &formula);
    bool ArcLengthFormula(const drawing::TEntityRecord &record, QString &formula);

    // The value as the result shows it (scaled, fixed decimals, the locale's separator).
    QString ValueText() const;
    // The number texts inside formulas.
    QString TermText(double v) const;
    QString AngleText(double radians) const;

private:
    void LineLength(const drawing::TEntityRecord &record);
    void TextValue(const drawing::TEntityRecord &record);
    void ArcEntityArea(const drawing::TEntityRecord &record);
    void ArcEntityLength(const drawing::TEntityRecord &record);
    void PolylinePerimeter(const std::vector<int32_t> &records);
    void PolylineArea(const std::vector<int32_t> &records);
    std::vector<int32_t> PickedOutline(const std::vector<int32_t> &selected, int32_t hit) const;
    // The record of the arc or circle through the first three points.
    bool ThreePointRecord(bool circle, drawing::TEntityRecord &record) const;
    void AddHighlightPolygon(const std::vector<TRpoint> &points, int count);
    // Arc points one a degree, appended after `count` (growing the list).
    void AppendArcPoints(const drawing::TEntityRecord &record, bool forward, std::vector<TRpoint> &points, int &count) const;
    void FinishArcMeasure(bool area, bool circle);
    void StorePoint(int n, const TRpoint &p);
    void AddReportDrawing(const TPlaneProperties &p, bool contours, double xMin, double xMax, double yMin, double yMax);

    std::unique_ptr<Ui::Dialogo_misura> ui;
    Tcadeng *m_engine = nullptr;
    QComboBox *m_commandLine = nullptr;
    int m_pointCount = 0;
    int m_firstNewEntity = 0;
    int m_decimals = 2;
    int m_termDecimals = 4;
    double m_value = 0;
    // A result that is a text, not a number (a text entity, a report): printed as it is.
    bool m_textResult = false;
    // The points of the measurement, 1-based; they grow as needed.
    std::vector<TRpoint> m_points = std::vector<TRpoint>(2);
    // Section contours (kept for the section properties).
    std::vector<int32_t> m_contourHeads, m_contourHoles;
    std::unique_ptr<drawing::TListaVerticiPolilinea> m_contourVertices;
};

} // namespace kelvast
