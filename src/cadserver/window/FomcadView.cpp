// View commands: redraw and undo now; zoom, pan and the point queries of the view join here.
#include "cadserver/window/Fomcad.h"

#include <QApplication>

namespace kelvast {

void TFormcad::CommandRedraw()
{
    if (m_nestedInput)
        EndNestedInput();
    PrintCommandLine(QStringLiteral("RIDISEGNO"));
    m_engine->Redraw(true);
    PrintCommandPrompt();
    RefreshInputDisplay();
    updateSurface(QRect());
}

void TFormcad::CommandUndo()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("ANNULLA COMANDO PRECEDENTE"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_engine->Undo();
    QApplication::restoreOverrideCursor();
    PrintCommandPrompt();
    updateSurface(QRect());
}

} // namespace kelvast
