// The client's point input: a step started by the embedding program, whose points are stored in
// the engine's input buffer and announced to the client one by one.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/api/CadEventChannel.h"
#include "drawing/core/NRPTraduci.h"

#include <QToolButton>

namespace kelvast {

using drawing::TranslateText;

void TFormcad::StartClientPointInput(int snapKind, int rubberChoice, int maxPoints, int code, const QString &command,
                                     const QString &prompts)
{
    const bool cursorVisible = ui->DrawCursore->isVisible();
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

} // namespace kelvast
