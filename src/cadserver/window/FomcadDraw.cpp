// Drawing commands: lines, solids, arcs, circles, ellipses, dimensions, nodes, squares, faces, the
// base-times-height rectangle and the step grid. Each is a point-input step whose points the
// engine's construction steps turn into entities.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"

#include <QLineEdit>
#include <cmath>

namespace kelvast {

using drawing::TranslateText;

namespace {

// A prompt: the word translated, its separator after.
QString prompt(const char *word, const char *separator = " :")
{
    return TranslateText(QString::fromUtf8(word)) + QString::fromLatin1(separator);
}

// The text of a command line before its first ':', upper-cased.
QString labelOf(const QString &line)
{
    const qsizetype colon = line.indexOf(u':');
    return (colon >= 0 ? line.left(colon) : line).trimmed().toUpper();
}

} // namespace

void TFormcad::startDrawStep(const QString &title, const QStringList &prompts, uint16_t kind, int maxPoints,
                             TEngineStep step, const TAction &repeat)
{
    ResetInput();
    PrintCommandLine(title);
    for (const QString &p : prompts)
        PushPrompt(p);
    NewUndoLevel();
    m_engine->InputPointCount = 0;
    StartInput(kind, maxPoints);
    m_pointAction = [this, step](const TRpoint &a, const TRpoint &b, int n) { (m_engine.get()->*step)(a, b, n); };
    RepeatAction = repeat;
}

void TFormcad::showOptionLine(const QString &title, const QString &options, const TKeyAction &key, const TAction &repeat)
{
    ResetInput();
    PrintCommandLine(title);
    PrintCommandLine(options);
    m_inputActive = 1;
    m_keyAction = key;
    RepeatAction = repeat;
}

void TFormcad::showOptionLine(const QString &title, const TOptionLine &line, const TAction &repeat)
{
    ResetInput();
    PrintCommandLine(title);
    askOption(line);
    m_inputActive = 1;
    RepeatAction = repeat;
}

void TFormcad::CommandLine()
{
    startDrawStep(QStringLiteral("Command :LINE"), {prompt("Da punto"), prompt("A punto")}, rbLine | rbCrossHair, 1000,
                  &Tcadeng::AddLineOnCurrentLayer, [this] { CommandLine(); });
}

void TFormcad::CommandSolid()
{
    m_engine->FillNewFaces = 0;
    startDrawStep(QStringLiteral("Command :SOLID"),
                  {prompt("Primo vertice"), prompt("Secondo vertice"), prompt("Terzo vertice"),
                   prompt("Quarto vertice o Invio")},
                  rbLine | rbCrossHair, 4, &Tcadeng::SetInputPoint, [this] { CommandSolid(); });
    // Three points and Enter make a triangle: the last point stands for the fourth.
    m_endAction = [this] { m_engine->SolidFromInput(); };
}

// --- arcs ------------------------------------------------------------------------------------------

void TFormcad::CommandArc()
{
    TOptionLine line;
    line.text = QStringLiteral("<P- ") + TranslateText(QStringLiteral("punto iniziale")) + QStringLiteral("> / C- ") +
                TranslateText(QStringLiteral("centro")) + QStringLiteral(":");
    line.options = {{QStringLiteral("P"), [this] { CommandArc3P(); }}, {QStringLiteral("C"), [this] { CommandArcCentre(); }}};
    line.byDefault = [this] { CommandArc3P(); };
    line.defaultTakesPoint = true;
    showOptionLine(QStringLiteral("Command :ARC"), line, [this] { CommandArc(); });
}

void TFormcad::CommandArc3P()
{
    startDrawStep(QStringLiteral("Command :ARC"),
                  {prompt("Punto iniziale"), prompt("Punto intermedio"), prompt("Punto finale")}, rbLine | rbCrossHair,
                  3, &Tcadeng::Arc3PStep, [this] { CommandArc(); });
}

void TFormcad::CommandArcCentre()
{
    startDrawStep(QStringLiteral("Command :ARC"),
                  {prompt("Centro dell arco"), prompt("Punto iniziale arco"), prompt("Raggio vettore finale arco")},
                  rbArc3P | rbCrossHair, 3, &Tcadeng::ArcCentreStep, [this] { CommandArc(); });
}

// --- circles -------------------------------------------------------------------------------------

void TFormcad::CommandCircle()
{
    TOptionLine line;
    line.text = QStringLiteral("<C- ") + TranslateText(QStringLiteral("centro")) + QStringLiteral(">/ 3P:");
    // "3" is typed and confirmed: at its key it would take the first digit of a typed centre.
    line.options = {{QStringLiteral("C"), [this] { CommandCircleCentre(); }},
                    {QStringLiteral("3P"), [this] { CommandCircle3P(); }},
                    {QStringLiteral("3"), [this] { CommandCircle3P(); }}};
    line.byDefault = [this] { CommandCircleCentre(); };
    line.defaultTakesPoint = true;
    showOptionLine(QStringLiteral("Command :CIRCLE"), line, [this] { CommandCircle(); });
}

void TFormcad::CommandCircle3P()
{
    startDrawStep(QStringLiteral("Command :CIRCLE"),
                  {prompt("Primo punto cerchio"), prompt("Secondo punto cerchio"), prompt("Terzo punto cerchio")},
                  rbLine | rbCrossHair, 3, &Tcadeng::Circle3PStep, [this] { CommandCircle(); });
}

void TFormcad::CommandCircleCentre()
{
    startDrawStep(QStringLiteral("Command :CIRCLE"),
                  {prompt("Centro del Cerchio"),
                   QStringLiteral("<") + TranslateText(QStringLiteral("Raggio")) + QStringLiteral(" > / ") +
                       TranslateText(QStringLiteral("Un punto del cerchio")) + QStringLiteral(":")},
                  rbLine | rbCrossHair, 2, &Tcadeng::CircleCentreRadiusStep, [this] { CommandCircle(); });
    m_keyAction = [this](int &key, int shift) { CircleRadiusKey(key, shift); };
}

void TFormcad::CircleRadiusKey(int &key, int shift)
{
    // A number alone is the radius: it becomes the point at that distance along x.
    double r = 0;
    if (key == 13 && m_pointCount == 1 && ReadCommandNumber(CommandLineText(), r)) {
        ui->Edit_INPUT->setEditText(TranslateText(QStringLiteral("Raggio")) + QStringLiteral(":@") +
                                    foundation::FloatToTextN(15, std::fabs(r)) + QStringLiteral(",0"));
        key = 0;
        AcceptTypedPoint();
        return;
    }
    DefaultKeyAction(key, shift);
}

// --- ellipses ------------------------------------------------------------------------------------

void TFormcad::CommandEllipse()
{
    showOptionLine(QStringLiteral("Command :ELLIPSE"),
                   TranslateText(QStringLiteral("Semiasse X")) + QStringLiteral(":") +
                       foundation::FloatToTextN(6, m_engine->OffsetDistance),
                   [this](int &key, int shift) { EllipseAxisKey(key, shift); }, [this] { CommandEllipse(); });
}

void TFormcad::EllipseAxisKey(int &key, int)
{
    if (key != 13)
        return;
    key = 0;
    const QString line = CommandLineText();
    const QString label = labelOf(line);
    double v = 0;
    // A value that is not a number leaves the semi-axis as it was.
    const bool read = ReadCommandNumber(line, v);
    Tcadeng &e = *m_engine;
    if (label == TranslateText(QStringLiteral("Semiasse X")).toUpper()) {
        if (read)
            e.OffsetDistance = std::max(v, 0.0);
        if (e.OffsetDistance2 < 1e-10)
            e.OffsetDistance2 = e.OffsetDistance;
        PrintCommandLine(TranslateText(QStringLiteral("Semiasse Y")) + QStringLiteral(" :") +
                         foundation::FloatToTextN(6, e.OffsetDistance2));
    } else if (label == TranslateText(QStringLiteral("Semiasse Y")).toUpper()) {
        if (read)
            e.OffsetDistance2 = std::max(v, 0.0);
        CommandEllipseCentre();
    }
}

void TFormcad::CommandEllipseCentre()
{
    startDrawStep(QStringLiteral("Command :ELLIPSE"), {prompt("Centro")}, rbLine | rbCrossHair, 1,
                  &Tcadeng::EllipseCentreStep, [this] { CommandEllipse(); });
}

void TFormcad::CommandEllipse5P()
{
    startDrawStep(QStringLiteral("Command :ELLISSE5P"), {prompt("Primo punto"), prompt("Altro punto")},
                  rbLine | rbCrossHair, 5, &Tcadeng::AddEllipse5P, [this] { CommandEllipse5P(); });
}

// --- dimensions ----------------------------------------------------------------------------------

void TFormcad::CommandDim()
{
    startDrawStep(QStringLiteral("Command :DIM"),
                  {prompt("Primo punto estensione"), prompt("Secondo punto estensione"), prompt("Linea di quota")},
                  rbLine, 3, &Tcadeng::DimensionStep, [this] { CommandDim(); });
}

void TFormcad::CommandDimAngle()
{
    startDrawStep(QStringLiteral("Command :DIMANGLE"),
                  {prompt("Vertice dell angolo"), prompt("Estremo del primo lato"), prompt("Estremo del secondo lato"),
                   prompt("Posizione arco di quota")},
                  rbLine | rbCrossHair, 4, &Tcadeng::AngularDimensionStep, [this] { CommandDimAngle(); });
}

// --- nodes, squares and faces ----------------------------------------------------------------------

void TFormcad::CommandPoint()
{
    startDrawStep(QStringLiteral("Command :POINT"), {prompt("Punto")}, rbNone | rbCrossHair, 1000, &Tcadeng::NodeStep,
                  [this] { CommandPoint(); });
}

void TFormcad::CommandSquare()
{
    startDrawStep(QStringLiteral("Command :SQUARE"),
                  {prompt("Primo vertice asse squadro"), prompt("Secondo vertice asse squadro")}, rbLine | rbCrossHair, 2,
                  &Tcadeng::SquareStep, [this] { CommandSquare(); });
}

void TFormcad::Command3DFace()
{
    m_engine->FillNewFaces = 0;
    startDrawStep(QStringLiteral("Command :3DFACE"),
                  {prompt("Primo vertice"), prompt("Secondo vertice"), prompt("Terzo vertice"), prompt("Quarto vertice")},
                  rbLine | rbCrossHair, 4, &Tcadeng::Face4Step, [this] { Command3DFace(); });
}

void TFormcad::Command3DFace3()
{
    m_engine->FillNewFaces = 0;
    startDrawStep(QStringLiteral("Command :3DFACE"),
                  {prompt("Primo vertice"), prompt("Secondo vertice"), prompt("Terzo vertice")}, rbLine | rbCrossHair, 3,
                  &Tcadeng::Face3Step, [this] { Command3DFace3(); });
}

void TFormcad::CommandPolySurface()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:SUPPOL"));
    if (!RequireSelection([this] { CommandPolySurface(); }))
        return;
    startEditStep({prompt("Centroide della superficie", " :")}, rbNone | rbCrossHair, 1, true,
                  &Tcadeng::SurfaceFromLinesStep, [this] { CommandPolySurface(); });
    m_endAction = [this] {
        m_engine->ClearSelection();
        updateSurface(QRect());
    };
}

void TFormcad::CommandExtrude()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:SUPESTRUDI"));
    if (!RequireSelection([this] { CommandExtrude(); }))
        return;
    startEditStep({prompt("Origine vettore estrusione", " :"), prompt("Estremo vettore estrusione", " :")},
                  rbLine | rbCrossHair, 2, true, &Tcadeng::ExtrudeSelection, [this] { CommandExtrude(); });
    m_endAction = [this] {
        m_engine->ClearSelection();
        updateSurface(QRect());
    };
}

// --- two points, then two numbers --------------------------------------------------------------------

void TFormcad::askTwoNumbers(const QString &text, const std::function<void(double, double)> &build)
{
    // Enter before the second point: nothing to build on.
    if (m_engine->InputPointCount < 2)
        return;
    m_inputActive = 1;
    PrintCommandLine(text);
    m_keyAction = [this, build](int &key, int) {
        if (key != 13)
            return;
        key = 0;
        QString first, second, z;
        ParseTypedCoordinates(CommandLineText(), m_engine->DefaultZ, first, second, z);
        PrintCommandLine(first + QStringLiteral(":") + second);
        m_keyAction = [this](int &k, int s) { DefaultKeyAction(k, s); };
        m_inputActive = 0;
        double a = 0, b = 0;
        // A missing number ends the step as well, building nothing.
        if (foundation::TryTextToFloat(first, a) && foundation::TryTextToFloat(second, b))
            build(a, b);
        PrintCommandPrompt();
    };
}

void TFormcad::CommandRectangleBxH()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command :RETTANGOLOBxH"));
    PushPrompt(prompt("Da punto"));
    PushPrompt(TranslateText(QStringLiteral("A punto")));
    NewUndoLevel();
    m_engine->InputPointCount = 0;
    StartInput(rbLine | rbCrossHair, 2);
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->SetInputPoint(a, b, n); };
    m_endAction = [this] { RectangleBxHEnd(); };
    RepeatAction = [this] { CommandRectangleBxH(); };
}

void TFormcad::RectangleBxHEnd()
{
    askTwoNumbers(TranslateText(QStringLiteral("Base,Altezza")) + QStringLiteral(":"),
                  [this](double base, double height) { m_engine->AddRectangleBxH(BxHMode, base, height); });
}

void TFormcad::CommandGridXY()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command :GRIGLIAXY"));
    PushPrompt(prompt("Da punto"));
    PushPrompt(TranslateText(QStringLiteral("A punto")));
    NewUndoLevel();
    m_engine->InputPointCount = 0;
    StartInput(rbRectangle | rbCrossHair, 2);
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->SetInputPoint(a, b, n); };
    m_endAction = [this] { GridXYEnd(); };
    RepeatAction = [this] { CommandGridXY(); };
}

void TFormcad::GridXYEnd()
{
    askTwoNumbers(TranslateText(QStringLiteral("StepX,StepY")) + QStringLiteral(":"),
                  [this](double x, double y) { m_engine->AddStepGrid(x, y); });
}

} // namespace kelvast
