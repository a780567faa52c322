// Polylines, polygons, rectangles, the rotated rectangle and the splines: each command is a
// point-input step whose points go to the polyline builder, which draws provisional segments
// and, when the step ends, one group of the chosen curve and closure.
#include "cadserver/window/Fomcad.h"

#include "cadserver/window/D_polili.h"
#include "drawing/core/NRPTraduci.h"

#include <QCoreApplication>

namespace kelvast {

using drawing::TranslateText;

namespace {

QString prompt(const char *word)
{
    return TranslateText(QString::fromUtf8(word)) + QStringLiteral(" :");
}

// "<A punto> / C- chiusa :", the second prompt of the polylines and splines.
QString closablePrompt()
{
    return QStringLiteral("<") + TranslateText(QStringLiteral("A punto")) + QStringLiteral("> / C- ") +
           TranslateText(QStringLiteral("chiusa")) + QStringLiteral(" :");
}

} // namespace

void TFormcad::startPolylineStep(const QString &title, const QStringList &prompts, uint16_t kind, int maxPoints,
                                 int curve, int closure, bool rectangle, bool polylineKey, const TAction &repeat)
{
    ResetInput();
    PrintCommandLine(title);
    for (const QString &p : prompts)
        PushPrompt(p);
    NewUndoLevel();
    m_engine->InputPointCount = 0;
    auto builder = std::make_shared<TDialogo_polilinea>(this, *m_engine);
    builder->SetCurveKind(curve);
    builder->SetClosure(closure);
    m_polylineDialog = builder;
    StartInput(kind, maxPoints);
    TDialogo_polilinea *b = builder.get();
    if (rectangle)
        m_pointAction = [b](const TRpoint &a, const TRpoint &p, int n) { b->SetRectangleCorners(a, p, n); };
    else
        m_pointAction = [b](const TRpoint &a, const TRpoint &p, int n) { b->AddPolylinePoint(a, p, n); };
    // The step's actions hold the builder while it runs; the window keeps it until the next one.
    m_endAction = [this, builder] {
        builder->FinishPolyline();
        updateSurface(QRect());
    };
    if (polylineKey)
        m_keyAction = [this](int &key, int shift) { PolylineKey(key, shift); };
    RepeatAction = repeat;
}

void TFormcad::PolylineKey(int &key, int shift)
{
    if (key == 'C') {
        key = 0;
        if (m_polylineDialog)
            m_polylineDialog->SetClosure(TDialogo_polilinea::clClosed);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        EndInputStep();
        return;
    }
    // Enter on an empty line ends the step (an open curve); a typed point is taken, and a
    // command word (a nested zoom or pan) runs as in every other step.
    DefaultKeyAction(key, shift);
}

void TFormcad::CommandPolyline()
{
    startPolylineStep(QStringLiteral("Command :PLINE"), {prompt("Da punto"), closablePrompt()}, rbLine | rbCrossHair,
                      1000, TDialogo_polilinea::cvPolygonal, TDialogo_polilinea::clOpen, false, true,
                      [this] { CommandPolyline(); });
}

void TFormcad::CommandSpline()
{
    startPolylineStep(QStringLiteral("Command :SPLINE"), {prompt("Da punto"), closablePrompt()}, rbLine | rbCrossHair,
                      1000, TDialogo_polilinea::cvBSpline, TDialogo_polilinea::clOpen, false, true,
                      [this] { CommandSpline(); });
}

void TFormcad::CommandHermiteSpline()
{
    startPolylineStep(QStringLiteral("Commmand :HSPLINE"), {prompt("Da punto"), closablePrompt()},
                      rbLine | rbCrossHair, 1000, TDialogo_polilinea::cvFittedSpline, TDialogo_polilinea::clOpen, false,
                      true, [this] { CommandHermiteSpline(); });
}

void TFormcad::CommandPolygon()
{
    startPolylineStep(QStringLiteral("Command :POLYGON"), {prompt("Da punto"), prompt("A punto")}, rbLine | rbCrossHair,
                      1000, TDialogo_polilinea::cvPolygonal, TDialogo_polilinea::clClosed, false, false,
                      [this] { CommandPolygon(); });
}

void TFormcad::CommandFilledPolygon()
{
    startPolylineStep(QStringLiteral("Command :POLYG"), {prompt("Da punto"), prompt("A punto")}, rbLine | rbCrossHair,
                      1000, TDialogo_polilinea::cvPolygonal, TDialogo_polilinea::clFilled, false, false,
                      [this] { CommandFilledPolygon(); });
}

void TFormcad::CommandRectangle()
{
    startPolylineStep(QStringLiteral("Command :RETTANGLE"), {prompt("Primo angolo"), prompt("Altro angolo")},
                      rbRectangle | rbCrossHair, 2, TDialogo_polilinea::cvPolygonal, TDialogo_polilinea::clClosed, true,
                      false, [this] { CommandRectangle(); });
}

void TFormcad::CommandFilledRectangle()
{
    startPolylineStep(QStringLiteral("Command :RETTANGLEFILL"), {prompt("Primo angolo"), prompt("Altro angolo")},
                      rbRectangle | rbCrossHair, 2, TDialogo_polilinea::cvPolygonal, TDialogo_polilinea::clFilled, true,
                      false, [this] { CommandFilledRectangle(); });
}

void TFormcad::CommandRotatedRectangleDraw()
{
    startPolylineStep(QStringLiteral("Command :RETTANGOLORUOTATO"),
                      {prompt("Punto iniziale"), prompt("Punto finale"), prompt("Scostamento")}, rbLine | rbCrossHair, 3,
                      TDialogo_polilinea::cvRotatedRectangle, TDialogo_polilinea::clOpen, false, true,
                      [this] { CommandRotatedRectangleDraw(); });
}

} // namespace kelvast
