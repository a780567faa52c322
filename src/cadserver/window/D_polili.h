// The polyline builder of the drawing commands: it collects the points of a polyline, polygon,
// rectangle, rotated rectangle, B-spline or fitted spline through the point-input step, draws
// provisional segments meanwhile and at the end replaces them by one group. The form itself is
// a small stay-on-top panel with its three settings; the commands set them in code.
#pragma once

#include "cadserver/engine/Cadeng.h"

#include <QDialog>
#include <memory>

namespace Ui {
class Dialogo_polilinea;
}

namespace kelvast {

class TDialogo_polilinea : public QDialog
{
    Q_OBJECT

public:
    // Curve kinds (`Tipo_curva`) and closures (`Tipo_chiusura`).
    enum TCurve : int { cvPolygonal = 0, cvBSpline = 1, cvFittedSpline = 2, cvArcFit = 3, cvRotatedRectangle = 4 };
    enum TClosure : int { clOpen = 0, clClosed = 1, clFilled = 2 };

    TDialogo_polilinea(QWidget *owner, Tcadeng &engine);
    ~TDialogo_polilinea() override;

    int CurveKind() const;
    void SetCurveKind(int kind);
    int Closure() const;
    void SetClosure(int closure);
    int32_t Subdivisions() const { return m_subdivisions; }
    int32_t PointCount() const { return m_pointCount; }

    // Point actions of the step: a vertex, or a rectangle's corners (points 1 to 4 at the second).
    void AddPolylinePoint(const TRpoint &reference, const TRpoint &point, int n);
    void SetRectangleCorners(const TRpoint &reference, const TRpoint &point, int n);
    // End action: the provisional segments go, the group of the chosen curve and closure comes.
    void FinishPolyline();
    // Shows the panel (not modal).
    void Variabili1Click();

private:
    void bindHandlers();
    void FormCreate();
    void edit_suddChange(const QString &text);
    void addLine(const TRpoint &a, const TRpoint &b);
    void addPolygonLines(int count);
    void AddBSpline(int count);
    void AddArcFit(int count);

    std::unique_ptr<Ui::Dialogo_polilinea> ui;
    Tcadeng &m_engine;
    int32_t m_pointCount = 0;
    int32_t m_subdivisions = 10;
    int32_t m_firstNewEntity = 0;
};

} // namespace kelvast
