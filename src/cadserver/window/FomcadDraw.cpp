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

// The shortest length the engine builds a curve with (a radius, a semi-axis).
constexpr double kSmallestLength = 1e-10;

} // namespace

// Common start of the drawing commands. It resets the input, queues the prompts, opens one undo
// level for the whole step and routes each point to an engine method. ResetInput comes first, so a
// caller that needs its own m_endAction or m_keyAction must assign it after this returns, as
// CommandSolid and CommandCircleCentre do.
void TFormcad::startDrawStep(const QString &title, const QStringList &prompts, uint16_t kind, int maxPoints,
                             TEngineStep step, const TAction &repeat)
{
    ResetInput();
    PrintCommandLine(title);
    for (const QString &p : prompts)
        PushPrompt(p);
    NewUndoLevel();
    // The engine's own count of points starts from zero, so points left from an earlier command
    // are not taken as part of this one.
    m_engine->InputPointCount = 0;
    StartInput(kind, maxPoints);
    // The step is a pointer to a Tcadeng member, and the ->* operator needs a raw pointer, hence
    // get() on the smart pointer.
    m_pointAction = [this, step](const TRpoint &a, const TRpoint &b, int n) { (m_engine.get()->*step)(a, b, n); };
    RepeatAction = repeat;
}

// Shows a line of lettered options instead of asking for points. No undo level is opened here: the
// command chosen from the line opens its own through startDrawStep.
void TFormcad::showOptionLine(const QString &title, const TOptionLine &line, const TAction &repeat)
{
    ResetInput();
    PrintCommandLine(title);
    askOption(line);
    m_inputActive = 1;
    RepeatAction = repeat;
}

// Two prompts serve a step of up to 1000 points, so a chain of lines is one command and one undo
// level.
void TFormcad::CommandLine()
{
    startDrawStep(QStringLiteral("Command :LINE"), {prompt("Da punto"), prompt("A punto")}, rbLine | rbCrossHair, 1000,
                  &Tcadeng::AddLineOnCurrentLayer, [this] { CommandLine(); });
}

// The points are only stored by SetInputPoint as they arrive; the solid is built in the end
// action. This is why Enter after the third point can still give a result, where a step that
// builds on its fourth point would have nothing.
void TFormcad::CommandSolid()
{
    // Reset before the step starts, because the flag lives in the engine and would otherwise carry
    // over from an earlier command. Both 3DFACE commands do the same.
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
    // P and C lead to the two ways of building an arc, and the default is the three point one.
    // Both of those pass CommandArc as their repeat action, so repeating shows this choice again.
    TOptionLine line;
    line.text = QStringLiteral("<P- ") + TranslateText(QStringLiteral("punto iniziale")) + QStringLiteral("> / C- ") +
                TranslateText(QStringLiteral("centro")) + QStringLiteral(":");
    line.options = {{QStringLiteral("P"), [this] { CommandArc3P(); }}, {QStringLiteral("C"), [this] { CommandArcCentre(); }}};
    line.byDefault = [this] { CommandArc3P(); };
    // A point typed at the option line goes to the default command as its first point, so the user
    // need not confirm P first.
    line.defaultTakesPoint = true;
    showOptionLine(QStringLiteral("Command :ARC"), line, [this] { CommandArc(); });
}

void TFormcad::CommandArc3P()
{
    startDrawStep(QStringLiteral("Command :ARC"),
                  {prompt("Punto iniziale"), prompt("Punto intermedio"), prompt("Punto finale")}, rbLine | rbCrossHair,
                  3, &Tcadeng::Arc3PStep, [this] { CommandArc(); });
}

// The point order is centre, start, then the end direction, which differs from the three point
// arc; the rbArc3P band replaces the plain line for the same reason.
void TFormcad::CommandArcCentre()
{
    startDrawStep(QStringLiteral("Command :ARC"),
                  {prompt("Centro dell arco"), prompt("Punto iniziale arco"), prompt("Raggio vettore finale arco")},
                  rbArc3P | rbCrossHair, 3, &Tcadeng::ArcCentreStep, [this] { CommandArc(); });
}

// --- circles -------------------------------------------------------------------------------------

void TFormcad::CommandCircle()
{
    // Both "3P" and "3" lead to the three point circle, and C is the default, so a centre can be
    // typed straight away.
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

// The second prompt accepts either a point on the circle or a bare number as the radius. The
// number is handled by CircleRadiusKey, which turns it into a point, so CircleCentreRadiusStep has
// one kind of input to deal with.
void TFormcad::CommandCircleCentre()
{
    startDrawStep(QStringLiteral("Command :CIRCLE"),
                  {prompt("Centro del Cerchio"),
                   QStringLiteral("<") + TranslateText(QStringLiteral("Raggio")) + QStringLiteral(" > / ") +
                       TranslateText(QStringLiteral("Un punto del cerchio")) + QStringLiteral(":")},
                  rbLine | rbCrossHair, 2, &Tcadeng::CircleCentreRadiusStep, [this] { CommandCircle(); });
    // Assigned after startDrawStep, which resets the input first and would otherwise put the
    // radius handling at risk.
    m_keyAction = [this](int &key, int shift) { CircleRadiusKey(key, shift); };
}

// Handles Enter when the centre is given and the text is a single number. Any other key, or a text
// that is not a number, goes on to DefaultKeyAction, so a typed point still works as usual.
void TFormcad::CircleRadiusKey(int &key, int shift)
{
    // A number alone is the radius: it becomes the point at that distance along x.
    double r = 0;
    // Key 13 is Enter, and a point count of 1 means that the centre is in and the radius is
    // awaited. Before the centre a lone number is not a radius, so the default handling gets it.
    if (key == 13 && m_pointCount == 1 && ReadCommandNumber(CommandLineText(), r)) {
        // Marks the key as used up, so nothing further acts on this Enter.
        key = 0;
        // No circle has radius 0: said, and the radius is asked again.
        if (!(std::fabs(r) >= kSmallestLength)) {
            // The test above is written as a negated >=, so a value that is not a number is
            // refused along with the ones that are too small.
            refuseValue();
            return;
        }
        // Rewrites the line as a relative point and lets the usual parser take it. A typed 5
        // becomes "Raggio:@5,0", with the label translated, and -5 gives the same text because the
        // sign is dropped.
        ui->Edit_INPUT->setEditText(TranslateText(QStringLiteral("Raggio")) + QStringLiteral(":@") +
                                    foundation::FloatToTextN(15, std::fabs(r)) + QStringLiteral(",0"));
        AcceptTypedPoint();
        return;
    }
    DefaultKeyAction(key, shift);
}

// --- ellipses ------------------------------------------------------------------------------------

void TFormcad::CommandEllipse()
{
    // The command is a chain: semi-axis X, then semi-axis Y, then the centre. Each accepted value
    // starts the next question from inside its own callback, and returning false refuses the
    // value.
    ResetInput();
    PrintCommandLine(QStringLiteral("Command :ELLIPSE"));
    // A semi-axis of 0 or less makes no ellipse: it is refused where it is typed.
    askValue(TranslateText(QStringLiteral("Semiasse X")) + QStringLiteral(":") + foundation::FloatToTextN(6, m_engine->OffsetDistance),
             [this](double v) {
                 if (!(v >= kSmallestLength))
                     return false;
                 Tcadeng &e = *m_engine;
                 // The engine keeps the value, so it is proposed the next time. OffsetDistance is
                 // shared with the offset, scale, fillet and chamfer commands, so the proposal may
                 // come from one of those.
                 e.OffsetDistance = v;
                 // Y never set takes X.
                 if (e.OffsetDistance2 < kSmallestLength)
                     e.OffsetDistance2 = v;
                 // Must follow the lines above, since it proposes OffsetDistance2 in its text.
                 // With X typed as 4 and Y still 0, Y becomes 4 and the user can confirm a
                 // circle-like ellipse at once.
                 askEllipseSemiAxisY();
                 return true;
             });
    m_inputActive = 1;
    RepeatAction = [this] { CommandEllipse(); };
}

// Second link of the chain. It stores Y and then starts the centre step, whose reset clears away
// the question just answered.
void TFormcad::askEllipseSemiAxisY()
{
    askValue(TranslateText(QStringLiteral("Semiasse Y")) + QStringLiteral(" :") + foundation::FloatToTextN(6, m_engine->OffsetDistance2),
             [this](double v) {
                 if (!(v >= kSmallestLength))
                     return false;
                 m_engine->OffsetDistance2 = v;
                 CommandEllipseCentre();
                 return true;
             });
}

// The two semi-axes are not passed along: EllipseCentreStep gets the point, and the sizes wait in
// the engine's OffsetDistance and OffsetDistance2. Repeating starts from the semi-axes again.
void TFormcad::CommandEllipseCentre()
{
    startDrawStep(QStringLiteral("Command :ELLIPSE"), {prompt("Centro")}, rbLine | rbCrossHair, 1,
                  &Tcadeng::EllipseCentreStep, [this] { CommandEllipse(); });
}

// Five points are taken with two prompts, the second one standing for the points after the first.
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

// Four points in a fixed order: the vertex, one end on each side, and the place of the dimension
// arc. AngularDimensionStep tells them apart by the count n.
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

// Unlike CommandSolid, no end action is set here, so Face4Step has to build the face from the
// points as they come. Command3DFace3 works the same way with three.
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

// Works on the selected lines, so the selection is checked before any prompt is queued. It uses
// startEditStep, which does not reset the input itself; that is why ResetInput is called here.
void TFormcad::CommandPolySurface()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:SUPPOL"));
    if (!RequireSelection([this] { CommandPolySurface(); }))
        return;
    startEditStep({prompt("Centroide della superficie", " :")}, rbNone | rbCrossHair, 1, true,
                  &Tcadeng::SurfaceFromLinesStep, [this] { CommandPolySurface(); });
    // Assigned after startEditStep. The selection is needed until the point has been handled, so
    // it is cleared at the end and not in the step.
    m_endAction = [this] {
        m_engine->ClearSelection();
        updateSurface(QRect());
    };
}

// Same shape as CommandPolySurface, with a vector of two points in place of one centroid. The
// selection must last until ExtrudeSelection has both points.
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

void TFormcad::askTwoNumbers(const QString &text, const std::function<bool(double, double)> &build)
{
    // Enter before the second point: nothing to build on.
    if (m_engine->InputPointCount < 2)
        return;
    m_inputActive = 1;
    PrintCommandLine(text);
    // Replaces the key handling while the numbers are asked. Keys other than Enter are left
    // unchanged, so typing goes on as normal.
    m_keyAction = [this, text, build](int &key, int) {
        if (key != 13)
            return;
        key = 0;
        // Taken from the typed text alone, before parsing, so that Enter on an empty answer can be
        // told from a wrong one.
        const bool nothing = TypedText().isEmpty();
        QString first, second, z;
        ParseTypedCoordinates(CommandLineText(), m_engine->DefaultZ, first, second, z);
        double a = 0, b = 0;
        // Both parts must be numbers. For "4,2.5" the parser gives "4" and "2.5", so a is 4 and b
        // is 2.5; the third part, z, is not used here.
        const bool read = foundation::TryTextToFloat(first, a) && foundation::TryTextToFloat(second, b);
        // Enter alone ends the step, building nothing; two numbers the build refuses, or a text
        // that is not two numbers, are said and asked again.
        if (!nothing && !(read && build(a, b))) {
            refuseValue(text);
            return;
        }
        if (read)
            PrintCommandLine(first + QStringLiteral(":") + second);
        // Hands the keys back to the default handling. Without this the next Enter would be read
        // as another pair of numbers.
        m_keyAction = [this](int &k, int s) { DefaultKeyAction(k, s); };
        m_inputActive = 0;
        PrintCommandPrompt();
    };
}

// Collects two points through SetInputPoint, which builds nothing, and asks for the sizes when the
// input ends. The undo level is opened here, before the points, so the rectangle built later falls
// within it.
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

// Supplies the check and the construction for askTwoNumbers. A typed "0,3" is refused and asked
// again, while "-4,3" is accepted because the size is tested without its sign.
void TFormcad::RectangleBxHEnd()
{
    askTwoNumbers(TranslateText(QStringLiteral("Base,Altezza")) + QStringLiteral(":"),
                  [this](double base, double height) {
                      // A side of length 0 makes no rectangle (a negative one lies on the other side).
                      if (!(std::fabs(base) >= kSmallestLength) || !(std::fabs(height) >= kSmallestLength))
                          return false;
                      m_engine->AddRectangleBxH(BxHMode, base, height);
                      return true;
                  });
}

// Follows the same two stages as CommandRectangleBxH, but with a rectangle as the band, since the
// two points are opposite corners of the area.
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
    // The engine decides whether the steps are usable: its result is returned as it is, and false
    // makes askTwoNumbers refuse the pair and ask again.
    askTwoNumbers(TranslateText(QStringLiteral("StepX,StepY")) + QStringLiteral(":"),
                  [this](double x, double y) { return m_engine->AddStepGrid(x, y); });
}

} // namespace kelvast
