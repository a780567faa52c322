// Window handles and synchronous character messages.
#include "platform/widgets/winmsg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace platform::winmsg {

namespace {

// Names of the shared properties: the widget's handle, and the application's handle counter.
constexpr const char *kHandleProperty = "tvx.winmsg.handle";
constexpr const char *kCounterProperty = "tvx.winmsg.counter";

// Handles are spread over the positive 62-bit range so that no caller mistakes a small number
// (an index, a count) for a window; the mix is a bijection of the counter, so handles never
// repeat within a run.
THandle mixCounter(uint64_t counter)
{
    uint64_t z = counter + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<THandle>((z & 0x3FFFFFFFFFFFFFFFull) | 0x100000000ull);
}

THandle storedHandle(const QWidget *widget)
{
    bool ok = false;
    const qlonglong h = widget->property(kHandleProperty).toLongLong(&ok);
    return ok ? static_cast<THandle>(h) : kNoWindow;
}

int keyFor(int code)
{
    switch (code) {
    case 8:
        return Qt::Key_Backspace;
    case 9:
        return Qt::Key_Tab;
    case 13:
        return Qt::Key_Return;
    case 27:
        return Qt::Key_Escape;
    default:
        return (code >= 0x20 && code < 0x7F) ? static_cast<int>(QChar(code).toUpper().unicode()) : static_cast<int>(Qt::Key_unknown);
    }
}

} // namespace

THandle handleOf(QWidget *widget)
{
    if (!widget)
        return kNoWindow;
    if (const THandle h = storedHandle(widget); h != kNoWindow)
        return h;
    QCoreApplication *app = QCoreApplication::instance();
    uint64_t counter = 1;
    if (app) {
        counter = app->property(kCounterProperty).toULongLong() + 1;
        app->setProperty(kCounterProperty, QVariant::fromValue<qulonglong>(counter));
    }
    const THandle h = mixCounter(counter);
    widget->setProperty(kHandleProperty, QVariant::fromValue<qlonglong>(h));
    return h;
}

QWidget *widgetOf(THandle handle)
{
    if (handle == kNoWindow || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget *w : all)
        if (storedHandle(w) == handle)
            return w;
    return nullptr;
}

bool sendChar(QWidget *target, int code)
{
    if (!target || code < 1 || code > 0xFFFF)
        return false;
    const QString text(QChar(static_cast<char16_t>(code)));
    QKeyEvent press(QEvent::KeyPress, keyFor(code), Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    return true;
}

bool sendChar(THandle handle, int code)
{
    if (code < 1 || code > 0xFFFF)
        return false;
    return sendChar(widgetOf(handle), code);
}

bool typeText(THandle handle, const QString &text)
{
    QPointer<QWidget> target = widgetOf(handle);
    if (!target)
        return false;
    QPointer<QWidget> previous = QApplication::focusWidget();
    target->setFocus(Qt::OtherFocusReason);
    bool all = true;
    // The widget is looked up once; one that goes away on the way takes no further characters.
    for (const QChar c : text) {
        if (!sendChar(target.data(), c.unicode()))
            all = false;
    }
    if (previous)
        previous->setFocus(Qt::OtherFocusReason);
    return all;
}

int charCodeOf(const QKeyEvent *event)
{
    if (!event || event->text().isEmpty())
        return 0;
    return event->text().at(0).unicode();
}

void letMessagesThrough()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace platform::winmsg
