// The client's point input: a step started by the embedding program, whose points are stored in
// the engine's input buffer and announced to the client one by one; the entity selection, the
// rotated rectangles and the three-point plane run for the client.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/api/CadEventChannel.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"

#include <QToolButton>
#include <array>

namespace kelvast {

using drawing::ClientCallbacks;
using drawing::TranslateText;

namespace {

QString prompt(const char *word, const char *separator)
{
    return TranslateText(QString::fromUtf8(word)) + QString::fromLatin1(separator);
}

} // namespace

void TFormcad::StartClientPointInput(int snapKind, int rubberChoice, int maxPoints, int code, const QString &command,
                                     const QString &prompts)
{
    const bool cursorVisible = ui->DrawCursore->isVisible();
    // A client's input replaced by a client's new one ends without a word: the receiver named
    // for the new one is already in force.
    m_clientPointInput = 0;
    DefaultbuttClick();
    AnnullaSelbutClick();
    QToolButton *snap = snapKind == 0 ? ui->SnapLibbutt : snapKind == 1 ? ui->SnapNodobutt : snapKind == 2 ? ui->Snap_dinamico : nullptr;
    if (snap) {
        snap->setChecked(true);
        SnapLibbuttClick(snap);
    }
    PrintCommandLine(command.toUpper());
    for (const QString &piece : prompts.split(u'|'))
        PushPrompt(piece + QStringLiteral(":"));
    if (rubberChoice == 0)
        StartInput(rbNone, maxPoints);
    else if (rubberChoice == 1)
        StartInput(rbLine | rbCrossHair, maxPoints);
    else if (rubberChoice == 2)
        StartInput(rbRectangle | rbCrossHair, maxPoints);
    m_inputCode = static_cast<uint16_t>(code);
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { ClientPointStep(a, b, n); };
    m_endAction = [this] { ClientPointDone(); };
    // A rubber-band choice that is not offered starts no input: nothing to tell at an abort.
    m_clientPointInput = m_inputActive ? 1 : 0;
    ui->DrawCursore->setVisible(cursorVisible);
}

void TFormcad::ClientPointStep(const TRpoint &, const TRpoint &point, int n)
{
    SetInputPoint(n, point);
    // The client hears every point while the step runs.
    const uint8_t active = m_inputActive;
    m_inputActive = 0;
    SendEventCode(m_inputReceiver, m_inputCode);
    m_inputActive = active;
}

void TFormcad::ClientPointDone()
{
    m_clientPointInput = 0;
    SendEventCode(m_inputReceiver, CadEventChannel::kInputDone);
}

void TFormcad::CommandExtractPoints(int32_t subdivisions)
{
    DefaultbuttClick();
    AnnullaSelbutClick();
    ResetInput();
    PrintCommandLine(TranslateText(QStringLiteral("Estrazione punti da entita")));
    PushPrompt(TranslateText(QStringLiteral("Seleziona entita")) + QStringLiteral(" :"));
    StartInput(rbNone, 1);
    m_snapActive = 0;
    m_engine->DivideSteps = subdivisions;
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) {
        m_engine->ExtractPointsStep(a, b, n);
        updateSurface(QRect());
    };
    m_endAction = [this] { ExtractPointsDone(); };
}

void TFormcad::ExtractPointsDone()
{
    SendEventCode(m_inputReceiver, CadEventChannel::kPointsExtracted);
}

void TFormcad::PointsReady(int32_t count)
{
    if (ClientCallbacks().OnClientPointsReady)
        ClientCallbacks().OnClientPointsReady(m_parentHandle, count);
}

// --- the client's entity selection -----------------------------------------------------------

void TFormcad::CommandSelectEntities()
{
    DefaultbuttClick();
    AnnullaSelbutClick();
    m_snapActive = 0;
    PrintCommandLine(TranslateText(QStringLiteral("Selezione entita")));
    PushPrompt(prompt("Seleziona entita", " :"));
    StartInput(rbNone, 100000);
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { SelectEntitiesPoint(a, b, n); };
    m_endAction = [this] { SelectEntitiesDone(); };
}

void TFormcad::SelectEntitiesPoint(const TRpoint &previous, const TRpoint &point, int n)
{
    m_engine->PickSelect(previous, point, n);
    // Clicks on empty space keep the step waiting.
    if (m_engine->Selection[0] > 0)
        EndInputStep();
}

void TFormcad::SelectEntitiesDone()
{
    SendEventCode(m_inputReceiver, CadEventChannel::kSelectionDone);
}

// --- the client's rotated rectangles ---------------------------------------------------------

// The common start of the client's rectangle steps: the running command ends and the selection
// is emptied; the two that select keep the prompts aside and take their points unsnapped. Each
// command starts again after its rectangle.
void TFormcad::startClientRectangle(const QString &title, const QStringList &prompts, uint16_t kind, int maxPoints,
                                    bool selects, const TAction &self)
{
    ResetInput();
    m_engine->ClearSelection();
    if (selects) {
        m_selectionStep = 1;
        m_savedPrompts = m_prompts;
        m_prompts.clear();
    }
    PrintCommandLine(title);
    for (const QString &p : prompts)
        PushPrompt(p);
    // A nested step ends here: the new step is a step of its own.
    StartInput(kind, maxPoints);
    if (selects)
        m_snapActive = 0;
    RepeatAction = self;
    m_restartAction = self;
}

void TFormcad::CommandRotatedRectangle()
{
    startClientRectangle(QStringLiteral("Command :RETTANGOLORUOTATO"),
                         {prompt("Punto iniziale", " :"), prompt("Punto finale", " :"), prompt("Scostamento", " :")},
                         rbLine | rbCrossHair, 3, false, [this] { CommandRotatedRectangle(); });
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { RotatedRectanglePoint(a, b, n); };
    m_endAction = [this] { PointsReady(4); };
}

void TFormcad::CommandRotatedRectangleSelection()
{
    startClientRectangle(QStringLiteral("Command :RETTANGOLORUOTATOSELEZIONE"),
                         {prompt("Primo punto segmento", " : "), prompt("Secondo punto segmento", " : ")},
                         rbLine | rbCrossHair, 2, true, [this] { CommandRotatedRectangleSelection(); });
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { RotatedRectangleSelectionPoint(a, b, n); };
    m_endAction = [this] { RotatedRectangleSelectionDone(); };
}

void TFormcad::CommandRotatedRectanglePick()
{
    startClientRectangle(QStringLiteral("Command :RETTANGOLORUOTATOSELEZIONEPICK"),
                         {prompt("Seleziona segmento", " : "), prompt("Punto scostamento", " : ")}, rbNone, 2, true,
                         [this] { CommandRotatedRectanglePick(); });
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { RotatedRectanglePickPoint(a, b, n); };
}

void TFormcad::RotatedRectanglePoint(const TRpoint &, const TRpoint &point, int n)
{
    std::vector<TRpoint> &points = m_engine->InputPoints;
    if (n < 1 || n >= static_cast<int>(points.size()))
        return;
    points[static_cast<size_t>(n)] = point;
    if (n < 3)
        return;
    std::array<TRpoint, 4> corners;
    m_engine->RotatedRectangleCorners(points[1], points[2], points[3], corners);
    for (size_t i = 0; i < corners.size(); ++i)
        points[i + 1] = corners[i];
}

void TFormcad::RotatedRectangleSelectionPoint(const TRpoint &previous, const TRpoint &point, int)
{
    m_engine->SelectInRotatedRectangle(previous, point, 2);
}

void TFormcad::RotatedRectangleSelectionDone()
{
    std::array<TRpoint, 4> corners;
    m_engine->SelectionBoundingRectangle(corners);
    for (size_t i = 0; i < corners.size(); ++i)
        m_engine->InputPoints[i + 1] = corners[i];
    m_engine->ClearSelection();
    PointsReady(4);
}

void TFormcad::RotatedRectanglePickPoint(const TRpoint &, const TRpoint &point, int n)
{
    TSelectionSet &selection = m_engine->Selection;
    if (n == 1) {
        m_engine->EmptySelection();
        m_engine->PickEntities(selection, true, point.x, point.y);
        // Only a line makes the side of the rectangle.
        if (selection[0] > 0) {
            const drawing::TEntityRecord *r = m_engine->Entities ? m_engine->Entities->RecordAt(selection[1]) : nullptr;
            if (!r || r->type() != drawing::etLine)
                m_engine->EmptySelection();
        }
        m_engine->HighlightEntities(selection);
        // The offset point snaps.
        m_snapActive = 1;
        return;
    }
    if (selection.empty() || selection[0] <= 0)
        return;
    const drawing::TEntityRecord *found = m_engine->Entities ? m_engine->Entities->RecordAt(selection[1]) : nullptr;
    const drawing::TEntityRecord line = found ? *found : drawing::TEntityRecord();
    m_engine->ClearSelection();
    if (!found || line.type() != drawing::etLine)
        return;
    std::array<TRpoint, 4> corners;
    m_engine->RotatedRectangleCorners(line.p1(), line.p2(), point, corners);
    for (size_t i = 0; i < corners.size(); ++i)
        m_engine->InputPoints[i + 1] = corners[i];
    PointsReady(4);
}

// --- the client's three-point plane ----------------------------------------------------------

void TFormcad::UcsPoint(const TRpoint &, const TRpoint &point, int n)
{
    std::vector<TRpoint> &points = m_engine->InputPoints;
    if (n < 1 || n >= static_cast<int>(points.size()))
        return;
    points[static_cast<size_t>(n)] = point;
    if (n == 3)
        PointsReady(3);
}

} // namespace kelvast
