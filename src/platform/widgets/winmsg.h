// Window handles and synchronous character messages between a client and the CAD server.
//
// A widget gets a 64-bit handle the first time one is asked for; the handle names that widget
// for as long as it lives and is never reused. The registry lives on the widgets themselves
// (a dynamic property) and on the application object, so the main program and a module that
// carries its own hidden copy of this layer see the same handles.
//
// A character is delivered with QCoreApplication::sendEvent of a QKeyEvent whose text is that
// character: the receiving widget's key handler has run when sendChar returns.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;
class QKeyEvent;

namespace platform::winmsg {

using THandle = int64_t;
inline constexpr THandle kNoWindow = 0;

// The widget's handle, made on first use; kNoWindow for null.
THandle handleOf(QWidget *widget);
// The live widget of a handle; null when the handle is unknown or its widget is gone.
QWidget *widgetOf(THandle handle);

// Sends one character (a code from 1 to 0xFFFF) as a key press to the widget of the handle and
// returns after the widget has handled it. False when the handle names no live widget or the
// code is out of range: the message is then not delivered, and nothing else happens.
bool sendChar(THandle handle, int code);
// The same to a widget already found by its handle (a long text looks the handle up once):
// false for null or an out-of-range code.
bool sendChar(QWidget *target, int code);

// Types a text into the widget of the handle, one synchronous character after the other: the
// widget takes the keyboard focus first and the widget that had it gets it back afterwards.
bool typeText(THandle handle, const QString &text);

// Lets the pending messages through (paint, timers, the CAD window's answers), the user's
// input held back: a long step shows its progress and takes no key meant for later.
void letMessagesThrough();

// The character a key press carries (its first text character), 0 when it carries none.
int charCodeOf(const QKeyEvent *event);

} // namespace platform::winmsg
