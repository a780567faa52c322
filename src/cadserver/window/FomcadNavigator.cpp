// The window's 3D navigator: the plan view first, then the drawing's faces in the navigator,
// flying along the vertices of the selection.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/window/U_formGL.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <exception>

namespace kelvast {

using drawing::TranslateText;

void TFormcad::OpenNavigator(int32_t viewKind, bool edges, bool light)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The running command ends; the selection stays: its vertices are the camera's path.
    if (ui->VistaXYbut->isChecked()) {
        ResetInput();
    } else {
        ui->VistaXYbut->setChecked(true);
        ui->VistaXYbut->click();
    }
    QApplication::restoreOverrideCursor();
    PrintCommandLine(QStringLiteral("Command:SHADE"));
    if (m_engine->DrawingOpen) {
        const int32_t count = m_engine->CollectSelectionVertices();
        try {
            ShowNavigator3D(m_engine->Entities.get(), m_engine->DxfBackground.get(), m_engine->Layers.get(), m_engine->InputPoints.data(),
                            count, viewKind, edges, light, this);
        } catch (const std::exception &) {
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            platform::dialogs::messageBox(this,
                                          TranslateText(QStringLiteral("Si è verificato un errore sulla scheda grafica.")) + u'\n' +
                                              TranslateText(QStringLiteral("Disattivare o diminuire l acceleratore HARDWARE della scheda grafica")),
                                          windowTitle(), platform::dialogs::Icon::Critical, platform::dialogs::Abort);
        }
    }
    PrintCommandPrompt();
}

void TFormcad::ShadebuttClick()
{
    OpenNavigator(0, true, false);
}

} // namespace kelvast
