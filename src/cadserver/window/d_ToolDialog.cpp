/*
 * Carries the release and point-request cycle of the tool dialogs; the released flag makes late or
 * repeated calls harmless no-ops.
 */
#include "cadserver/window/d_ToolDialog.h"

#include <QCoreApplication>
#include <QPointer>

namespace kelvast {

TToolDialog::TToolDialog(QWidget *owner) : QDialog(owner, Qt::Dialog)
{
    setModal(false);
}

void TToolDialog::Init(Tcadeng &engine, const THooks &hooks)
{
    m_engine = &engine;
    m_hooks = hooks;
}

void TToolDialog::Release()
{
    if (m_released)
        return;
    // Set before OnRelease runs, so a nested Release returns at once.
    m_released = true;
    hide();
    if (OnRelease) {
        const TAction released = OnRelease;
        OnRelease = nullptr;
        released();
    }
    deleteLater();
}

void TToolDialog::Cancel()
{
    // Copied first, because the release callback may change the hooks.
    const TAction exit = m_hooks.exit;
    Release();
    if (exit)
        exit();
}

void TToolDialog::reject()
{
    Cancel();
}

void TToolDialog::requestPoints(const TPointRequest &request, const TAction &arrived)
{
    if (!request || m_released)
        return;
    hide();
    // The keyboard goes to the window that takes the points (typed coordinates).
    if (QWidget *owner = parentWidget())
        owner->window()->activateWindow();
    // The window may answer after the dialog was deleted; the guarded pointer then reads null.
    QPointer<TToolDialog> self(this);
    request([self, arrived] {
        if (!self || self->m_released)
            return;
        self->show();
        self->raise();
        self->activateWindow();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Processing events may have released or deleted the dialog, hence the second test.
        if (self && !self->m_released && arrived)
            arrived();
    });
}

} // namespace kelvast
