// View commands: redraw, undo and hidden-line removal now; zoom, pan and the point queries of
// the view join here.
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

bool TFormcad::RemoveHiddenLines(int32_t hiddenLayer)
{
    if (m_hiddenLineEngine != 0)
        return false;
    // No progress window yet: the removal only lets pending events through while it works.
    TProgressSink sink;
    sink.repaint = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    m_engine->RemoveHiddenLines(hiddenLayer, &sink);
    // The redraw takes the band and the snap guide off the picture: the band comes back.
    m_engine->ZoomExtents();
    RefreshInputDisplay();
    updateSurface(QRect());
    return true;
}

} // namespace kelvast
