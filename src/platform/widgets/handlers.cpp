// Guarded handlers and the shift state.
#include "platform/widgets/handlers.h"

#include "platform/core/automation.h"
#include "platform/core/errortext.h"
#include "platform/widgets/dialogs.h"

#include <QCoreApplication>
#include <QInputEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QtDebug>
#include <exception>

namespace platform::handlers {

namespace {

void defaultReport(QWidget *where, const QString &message)
{
    // Logged before the box opens, since showError goes through the dialog seam and may wait in a
    // modal loop, or throw; the log then already holds the message.
    qCritical().noquote() << "handler of" << (where ? where->objectName() : QStringLiteral("(no window)"))
                          << "failed:" << message;
    dialogs::showError(where, message);
}

TReporter &currentReporter()
{
    static TReporter reporter;
    return reporter;
}

} // namespace

// Each input sets its own bit, so they combine freely: Shift with the left button held in a double
// click gives 0x01 | 0x08 | 0x40 = 0x49.
TShiftState shiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, bool doubleClick)
{
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    if (doubleClick)
        s |= ssDouble;
    return s;
}

TShiftState shiftStateOf(const QInputEvent *event)
{
    if (!event)
        return 0;
    // These four types are the ones delivered as QMouseEvent, which the static_cast below relies
    // on; any other event yields its modifiers alone.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
        || event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseMove) {
        const auto *m = static_cast<const QMouseEvent *>(event);
        // buttons() is the state after the event, so the release of the left button arrives
        // without ssLeft unless another source still holds it.
        return shiftState(m->modifiers(), m->buttons(), m->type() == QEvent::MouseButtonDblClick);
    }
    return shiftState(event->modifiers());
}

TReporter setReporter(TReporter reporter)
{
    TReporter old = std::move(currentReporter());
    // Assigning at once also gives the moved-from function a definite value again.
    currentReporter() = std::move(reporter);
    return old;
}

namespace {
thread_local int t_runningHandlers = 0;
} // namespace

int runningHandlers() noexcept
{
    return t_runningHandlers;
}

// guarded() creates this object outside its try block, so a handler that threw still counts while
// its error is reported; a handler run from that error box's event loop makes the count 2.
detail::TRunningHandler::TRunningHandler() noexcept
{
    ++t_runningHandlers;
}

detail::TRunningHandler::~TRunningHandler()
{
    --t_runningHandlers;
}

void reportCurrentException(QWidget *where) noexcept
{
    QString message;
    try {
        // Rethrows the exception in flight to sort it by type; with none being handled, this would
        // end the program through std::terminate.
        throw;
    } catch (const EOleSysError &e) {
        // A call the user cancelled (E_ABORT): the user has just said so, nothing to report.
        if (e.status() == E_ABORT) {
            qInfo().noquote() << "handler of" << (where ? where->objectName() : QStringLiteral("(no window)"))
                              << "stopped: cancelled by the user";
            return;
        }
        message = userMessageOf(e);
    } catch (const std::exception &e) {
        message = userMessageOf(e);
        if (isLibraryException(e))
            qCritical().noquote() << "handler of" << (where ? where->objectName() : QStringLiteral("(no window)"))
                                  << "stopped by" << e.what();
    } catch (...) {
        message = QCoreApplication::translate("TFormHandlers", "Errore non previsto");
    }
    // A reporter that fails itself must not take the program down with it.
    try {
        // An empty reporter selects the default one, tested at each report, so setReporter takes
        // effect from the next failure.
        if (currentReporter())
            currentReporter()(where, message);
        else
            defaultReport(where, message);
    } catch (...) {
        qCritical().noquote() << "an error could not be reported:" << message;
    }
}

} // namespace platform::handlers
