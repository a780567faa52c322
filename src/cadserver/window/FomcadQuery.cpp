// Query commands of the CAD window: distances, angles, areas, arcs and circles measured by their
// points or on picked entities, point identification, and "=" expressions on the command line.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/window/D_lung.h"
#include "cadserver/window/prExpr.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"

#include <QToolButton>
#include <cmath>

namespace kelvast {

using drawing::TranslateText;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each word is translated before the colon is added, so the translation keys carry no punctuation.
// Without a translation, "Da punto" becomes "Da punto :".
QStringList prompts(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *w : words)
        list.append(TranslateText(QString::fromUtf8(w)) + QStringLiteral(" :"));
    return list;
}

} // namespace

TDialogo_misura *TFormcad::CurrentMeasure() const
{
    return m_currentMeasure.data();
}

// Only one measure exists at a time. The tracked pointer becomes null when its object is
// destroyed, and deleting null does nothing, so the first call and a measure already gone need no
// test. The two toggles and the decimals are read now, at the start of the step.
TDialogo_misura *TFormcad::newMeasure(const QString &label, double scale)
{
    // A measure that never delivered is of no further use once the next one starts.
    delete m_currentMeasure.data();
    auto *measure = new TDialogo_misura(this, ui->Edit_INPUT, ui->formula_on_off_butt->isChecked(),
                                        ui->Evidenzia_mis_on_off_butt->isChecked(), m_engine.get(), m_mainReceiver, label, scale,
                                        m_engine->DimDecimals);
    m_currentMeasure = measure;
    return measure;
}

// Shared by the commands that measure given points: they differ in prompts, point limit, scale and
// the member function that computes the result. ResetInput comes first, so that the prompts and
// actions set afterwards belong to the new step.
void TFormcad::startPointMeasure(const QString &title, const QStringList &stepPrompts, int maxPoints, const QString &label,
                                 double scale, void (TDialogo_misura::*finish)(), const TAction &repeat)
{
    ResetInput();
    PrintCommandLine(title);
    for (const QString &p : stepPrompts)
        PushPrompt(p);
    StartInput(rbLine | rbCrossHair, maxPoints);
    RepeatAction = repeat;
    // The actions hold a guarded pointer because newMeasure may delete this object while they are
    // still installed. Each tests it before use, so a late point is ignored.
    const QPointer<TDialogo_misura> measure = newMeasure(TranslateText(label), scale);
    m_pointAction = [measure](const TRpoint &previous, const TRpoint &point, int n) {
        if (measure)
            measure->AddMeasurePoint(previous, point, n);
    };
    m_measureMarks = true;
    // The marks are cleared even when the measure is gone, otherwise they would stay on the
    // drawing.
    m_endAction = [this, measure, finish] {
        if (measure)
            (measure.data()->*finish)();
        clearMeasureMarks();
    };
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
}

void TFormcad::CommandDist()
{
    startPointMeasure(QStringLiteral("Command :DIST"), prompts({"Da punto", "A punto"}), 2, QStringLiteral("Distanza "),
                      m_engine->DimScale, &TDialogo_misura::FinishLength, [this] { CommandDist(); });
}

void TFormcad::CommandPerimeter()
{
    // Same computation as DIST; only the limit differs, 10000 points instead of 2, so the length
    // runs over a whole chain.
    startPointMeasure(QStringLiteral("Command :PERIMETRO"), prompts({"Da punto", "A punto"}), 10000, QStringLiteral("Perimetro "),
                      m_engine->DimScale, &TDialogo_misura::FinishLength, [this] { CommandPerimeter(); });
}

void TFormcad::CommandArea()
{
    // An area scales with the square of the drawing scale: with DimScale 2, a 3 by 4 rectangle
    // measures 6 by 8, so its 12 becomes 48 and the factor must be 4.
    startPointMeasure(QStringLiteral("Command :AREA"), prompts({"Da punto", "A punto"}), 10000, QStringLiteral("Area"),
                      m_engine->DimScale * m_engine->DimScale, &TDialogo_misura::FinishArea, [this] { CommandArea(); });
}

void TFormcad::CommandMeasureAngle()
{
    // The factor turns radians into the engine's angular unit. With a HalfTurn of 180, a right
    // angle of pi/2 becomes 90; with 200 it becomes 100.
    startPointMeasure(QStringLiteral("Command :ANGOLO"),
                      prompts({"Vertice dell angolo", "Estremo del primo lato", "Estremo del secondo lato"}), 3,
                      QStringLiteral("Angolo "), m_engine->HalfTurn / kPi, &TDialogo_misura::FinishAngle,
                      [this] { CommandMeasureAngle(); });
}

void TFormcad::CommandArcLength()
{
    startPointMeasure(QStringLiteral("Command :SVARCO"), prompts({"Inizio arco", "Punto intermedio arco", "Fine arco"}), 3,
                      QStringLiteral("Sviluppo"), m_engine->DimScale, &TDialogo_misura::FinishArcLength,
                      [this] { CommandArcLength(); });
}

void TFormcad::CommandArcSegmentArea()
{
    startPointMeasure(QStringLiteral("Command :SUPARCO"), prompts({"Inizio arco", "Punto intermedio arco", "Fine arco"}), 3,
                      QStringLiteral("Area segmento"), m_engine->DimScale * m_engine->DimScale,
                      &TDialogo_misura::FinishSegmentArea, [this] { CommandArcSegmentArea(); });
}

void TFormcad::CommandCircumference()
{
    startPointMeasure(QStringLiteral("Command :CIRCONFERENZA"),
                      prompts({"Primo punto circonferenza", "Secondo punto circonferenza", "Terzo punto circonferenza"}), 3,
                      QStringLiteral("Circonferenza"), m_engine->DimScale, &TDialogo_misura::FinishCircumference,
                      [this] { CommandCircumference(); });
}

void TFormcad::CommandCircleArea()
{
    // The title is printed as the users of this command know it.
    startPointMeasure(QStringLiteral("Commnd :SUPCERCHIO"),
                      prompts({"Primo punto circonferenza", "Secondo punto circonferenza", "Terzo punto circonferenza"}), 3,
                      QStringLiteral("Area Cerchio"), m_engine->DimScale * m_engine->DimScale, &TDialogo_misura::FinishCircleArea,
                      [this] { CommandCircleArea(); });
}

// The pick goes to the engine's selection and not to the measure, which does its work in the end
// action, after the single pick. The area button is read once at the start, so the prompt's
// quantity and AreaMode agree even if it is toggled during the step.
void TFormcad::CommandMeasureEntities()
{
    ResetInput();
    const bool area = ui->Area_on_off_butt->isChecked();
    const QString quantity = TranslateText(area ? QStringLiteral("AREA") : QStringLiteral("PERIMETRO"));
    PrintCommandLine(QStringLiteral("Command :ATTRMISURA"));
    PushPrompt(TranslateText(QStringLiteral("Seleziona oggetto")) + QStringLiteral(" :"));
    RepeatAction = [this] { CommandMeasureEntities(); };
    m_snapActive = 0;
    StartInput(rbNone, 1);
    RepeatAction = [this] { CommandMeasureEntities(); };
    TDialogo_misura *m = newMeasure(quantity, m_engine->DimScale);
    m->AreaMode = area ? 1 : 0;
    const QPointer<TDialogo_misura> measure = m;
    m_pointAction = [this](const TRpoint &previous, const TRpoint &point, int n) { m_engine->PickSelect(previous, point, n); };
    m_measureMarks = true;
    m_endAction = [this, measure] {
        if (measure)
            measure->FinishEntityMeasure();
        clearMeasureMarks();
    };
}

// The flag spares a full redraw when no measure has left marks, and makes a second call harmless.
// It is dropped before the redraw.
void TFormcad::clearMeasureMarks()
{
    if (!m_measureMarks)
        return;
    m_measureMarks = false;
    m_engine->Redraw(true);
    updateSurface(QRect());
}

// Ignored while a step is taking input, since newMeasure would delete the measure that step is
// using. KeypadKey is set before the text is sent, so that SendText already finds it.
void TFormcad::KeypadKeyClick(QToolButton *key)
{
    if (m_inputActive)
        return;
    TDialogo_misura *m = newMeasure(TranslateText(QStringLiteral("Tastierino")), m_engine->DimScale);
    m->KeypadKey = true;
    m->SendText(key->text());
}

// Only the first colon separates label from value: "Command :a:b" gives "A:B". A line without a
// colon has no value, and the result is in upper case.
QString TFormcad::CommandLineValue() const
{
    const QString text = CommandLineText();
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return QString();
    return text.mid(colon + 1).trimmed().toUpper();
}

// Counterpart of CommandLineValue, cut at the same colon. A colon in first place leaves no label,
// though the value after it is still read.
QString TFormcad::CommandLineLabel() const
{
    const QString text = CommandLineText();
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0)
        return QString();
    return text.left(colon).trimmed().toUpper();
}

// A value not starting with "=" leaves the line untouched. For "Command :=2*3" the parser gets
// "2*3", already in upper case where it has letters, and with two decimals the line becomes
// "Valore=6.00   Command:".
void TFormcad::EvaluateExpression()
{
    const QString value = CommandLineValue();
    if (!value.startsWith(u'='))
        return;
    double result = 0;
    try {
        result = ParseExpression(value.mid(1))->AsReal();
    } catch (const EExpression &error) {
        // The reason is said on the line made ready for the next entry (the running step's
        // prompt, or the command prompt). The failure still goes to the caller (the hint of a
        // key typed, the error of a client's line).
        printRefusal(error.message());
        throw;
    }
    // The closing "Command:" puts the line's colon after the result, so the value read next is
    // empty until something is typed and the result is not evaluated again.
    PrintCommandLine(TranslateText(QStringLiteral("Valore")) + QStringLiteral("=") + foundation::FormatFixed(m_engine->DimDecimals, result) +
                     QStringLiteral("   Command:"));
}

// The step accepts up to 1000 points and reports each one as it comes, so it needs no end action
// of its own.
void TFormcad::CommandId()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command :ID"));
    PushPrompt(TranslateText(QStringLiteral("Punto")) + QStringLiteral(" :"));
    StartInput(rbNone | rbCrossHair, 1000);
    RepeatAction = [this] { CommandId(); };
    NewUndoLevel();
    m_pointAction = [this](const TRpoint &, const TRpoint &point, int) { IdentifyStep(point); };
}

void TFormcad::IdentifyStep(const TRpoint &point)
{
    // The prompt shown next is the point just given.
    const auto coordinate = [](double v) { return foundation::FloatToTextN(6, v); };
    // The coordinates stand before the only colon this code adds, at the very end, so that what is
    // typed next is read as the value and not mixed with them.
    PushPrompt(QStringLiteral("ID=") + QStringLiteral("   X=") + coordinate(point.x) + QStringLiteral("   Y=") + coordinate(point.y) +
               QStringLiteral("   Z=") + coordinate(point.z) + QStringLiteral("   ") + TranslateText(QStringLiteral("Punto")) +
               QStringLiteral(":"));
    // A typed point shows the step's prompt before its action runs: the text is shown here.
    ShowNextPrompt();
}

} // namespace kelvast
