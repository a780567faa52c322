// The one way a window's handlers are bound: every handler runs inside a guard that catches and
// reports whatever it throws, so no exception ever leaves a Qt event handler and no handler needs
// its own try. Also the one place where the shift state of the original handlers is built from
// Qt's modifiers and buttons.
//
//   handlers::connectHandler(ui->OKBtn, &QPushButton::clicked, this, &TMyForm::OKBtnClick);
//   handlers::connectHandler(ui->Grid, &QTableWidget::cellClicked, this, [this](int r, int c) {...});
//   bool done = handlers::guarded(this, [&] { image1MouseUp(e->button(), shift); });
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

class QInputEvent;
class QWidget;

namespace platform::handlers {

// Bits of the shift state the handlers receive (Shift, Alt, Ctrl, mouse buttons, double click).
using TShiftState = std::uint8_t;
enum : TShiftState {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};

TShiftState shiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton, bool doubleClick = false);
// Keys give the modifiers; mouse events add the buttons held and, for a double click, ssDouble.
TShiftState shiftStateOf(const QInputEvent *event);

// Receives what a handler threw: the window it happened in (may be null) and the message. The
// default writes the log and shows an error box through the dialog seam.
using TReporter = std::function<void(QWidget *where, const QString &message)>;
// Replaces the reporter; an empty one restores the default. Returns the previous one.
TReporter setReporter(TReporter reporter);

// Call from inside a catch block: reports the exception being handled. Never throws.
void reportCurrentException(QWidget *where) noexcept;

// How many of the program's handlers are running on this thread now (a handler may open a box
// whose event loop runs another): what is written meanwhile, the program wrote for the user.
int runningHandlers() noexcept;

namespace detail {
struct TRunningHandler {
    TRunningHandler() noexcept;
    ~TRunningHandler();
    TRunningHandler(const TRunningHandler &) = delete;
    TRunningHandler &operator=(const TRunningHandler &) = delete;
};
} // namespace detail

// Runs the handler; an exception is reported and swallowed. True when the handler returned.
template <class F>
bool guarded(QWidget *where, F &&handler) noexcept
{
    const detail::TRunningHandler running;
    try {
        std::forward<F>(handler)();
        return true;
    } catch (...) {
        reportCurrentException(where);
        return false;
    }
}

namespace detail {
template <class R>
QWidget *windowOf(R *receiver)
{
    if constexpr (std::is_base_of_v<QWidget, R>)
        return receiver;
    else
        return nullptr;
}

// A guarded call taking exactly the handler's own parameters, so Qt drops the signal's extra
// arguments as it does for a plain connect.
template <class R, class M, class... A>
auto memberCall(R *receiver, M member)
{
    return [receiver, member](A... args) {
        guarded(windowOf(receiver), [&] { (receiver->*member)(std::forward<A>(args)...); });
    };
}

template <class R, class F, class Op>
struct FunctorCall;
template <class R, class F, class C, class Ret, class... A>
struct FunctorCall<R, F, Ret (C::*)(A...) const> {
    static auto make(R *receiver, F f)
    {
        return [receiver, f = std::move(f)](A... args) {
            guarded(windowOf(receiver), [&] { f(std::forward<A>(args)...); });
        };
    }
};
template <class R, class F, class C, class Ret, class... A>
struct FunctorCall<R, F, Ret (C::*)(A...)> {
    static auto make(R *receiver, F f)
    {
        return [receiver, f = std::move(f)](A... args) mutable {
            guarded(windowOf(receiver), [&] { f(std::forward<A>(args)...); });
        };
    }
};
} // namespace detail

// Connects a signal to a member handler of the receiver (the connection ends with either).
template <class S, class Signal, class R, class C, class Ret, class... A>
QMetaObject::Connection connectHandler(S *sender, Signal signal, R *receiver, Ret (C::*handler)(A...))
{
    return QObject::connect(sender, signal, receiver, detail::memberCall<R, decltype(handler), A...>(receiver, handler));
}
template <class S, class Signal, class R, class C, class Ret, class... A>
QMetaObject::Connection connectHandler(S *sender, Signal signal, R *receiver, Ret (C::*handler)(A...) const)
{
    return QObject::connect(sender, signal, receiver, detail::memberCall<R, decltype(handler), A...>(receiver, handler));
}
// Connects a signal to a lambda (not generic) living as long as the receiver.
template <class S, class Signal, class R, class F, class = decltype(&F::operator())>
QMetaObject::Connection connectHandler(S *sender, Signal signal, R *receiver, F handler)
{
    return QObject::connect(sender, signal, receiver,
                            detail::FunctorCall<R, F, decltype(&F::operator())>::make(receiver, std::move(handler)));
}

} // namespace platform::handlers
