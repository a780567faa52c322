// The command line: printing on it, its keys, reading numbers from it, and the dispatcher that
// hands a typed word to its command through the word table.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/window/Fomcad_p.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <cmath>

namespace kelvast {

using drawing::TranslateText;

namespace {

// Upper-cases ASCII letters only: an accented letter typed in lower case stays as it is.
QString asciiUpper(const QString &text)
{
    QString s = text;
    // The two cases lie 32 apart in ASCII: 'z' is 122, 'Z' is 90. Leaving accented letters alone
    // matters to the word table, which holds PROPRIETA with a lower-case accented final letter.
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

} // namespace

void TFormcad::FocusCommandLine()
{
    ui->Edit_INPUT->setFocus(Qt::OtherFocusReason);
}

void TFormcad::PrintCommandLine(const QString &text)
{
    QComboBox *line = ui->Edit_INPUT;
    // One old line goes before a new one is added, so the list grows to nine lines here and no
    // further.
    if (line->count() > 8)
        line->removeItem(0);
    // Blank text adds no line; the last line of the list is shown again instead.
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        line->addItem(trimmed);
    const int last = line->count() - 1;
    if (last >= 0) {
        line->setCurrentIndex(last);
        line->setEditText(line->itemText(last));
    }
    const QString current = line->currentText();
    const qsizetype colon = current.indexOf(u':');
    // Everything up to and including the first colon is the protected prompt. "Raggio :5" has its
    // colon at index 7, so the length is 8 and the "5" is the proposed value. Without a colon the
    // whole line is protected.
    m_promptLength = colon >= 0 ? static_cast<int>(colon) + 1 : static_cast<int>(current.size());
    // A value proposed after the prompt is selected: typing replaces it, Enter keeps it.
    if (current.size() > m_promptLength)
        line->lineEdit()->setSelection(m_promptLength, static_cast<int>(current.size()) - m_promptLength);
    else
        line->lineEdit()->setCursorPosition(m_promptLength);
    ui->image1->setToolTip(trimmed);
    // Pending events are run so that the new line is painted before the command goes on. User
    // input is held back, as a key or click handled here could start another command in the middle
    // of this one.
    if (isVisible()) {
        line->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TFormcad::PrintCommandPrompt()
{
    PrintCommandLine(QStringLiteral("Command :"));
}

QString TFormcad::CommandLineText() const
{
    return ui->Edit_INPUT->currentText();
}

// Returns what follows the first colon, in the case it was typed: "Punto base : 10,5" gives
// "10,5". A bare prompt gives an empty string, a line without a colon the whole line.
QString TFormcad::TypedText() const
{
    const QString line = CommandLineText();
    const qsizetype colon = line.indexOf(u':');
    return (colon >= 0 ? line.mid(colon + 1) : line).trimmed();
}

QStringList TFormcad::CommandHistory() const
{
    QStringList items;
    for (int i = 0; i < ui->Edit_INPUT->count(); ++i)
        items.append(ui->Edit_INPUT->itemText(i));
    return items;
}

void TFormcad::notAvailable(const QString &what)
{
    m_lastNotAvailable = what;
    const QString message = TranslateText(QStringLiteral("Funzione non disponibile in questa versione")) + QStringLiteral(" : ") + what;
    PrintCommandLine(message);
    ShowEngineMessage(message);
    QApplication::beep();
}

void TFormcad::commandNotAvailable(const QString &word, const QString &routine)
{
    Q_UNUSED(routine);
    notAvailable(word);
}

// The commands the window starts, for a session's log ("kelvast.commands.info=true" in
// QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcCommands, "kelvast.commands", QtWarningMsg)

TDispatchResult TFormcad::DispatchCommand()
{
    const QString text = asciiUpper(CommandLineText().trimmed());
    // This word stands for an empty entry. It stays when nothing follows the colon or there is no
    // colon at all, whereas "Command:line" yields "LINE".
    QString word = QStringLiteral("COMMAND:");
    const qsizetype colon = text.indexOf(u':');
    if (colon >= 0 && colon < text.size() - 1) {
        const QString after = text.mid(colon + 1).trimmed();
        if (!after.isEmpty())
            word = after;
    }
    word = asciiUpper(word.trimmed());
    m_lastDispatch = TDispatchResult::NoCommand;
    // Enter on an empty entry repeats the last command only while no step is active; during a step
    // it ends the step instead. With neither a step nor a command to repeat, the search below
    // finds nothing and the result is NoCommand.
    if (word == QLatin1String("COMMAND:") && RepeatAction && !m_inputActive) {
        RepeatAction();
        return m_lastDispatch = TDispatchResult::Ran;
    }
    if (word == QLatin1String("COMMAND:") && m_inputActive) {
        EndInputStep();
        return m_lastDispatch = TDispatchResult::Ran;
    }
    // The match is exact and the first row wins, so table words must be spelled as asciiUpper
    // leaves them, and a word placed in two rows would reach only the first.
    for (const TCommandWord &c : commandTable()) {
        if (c.words.contains(word)) {
            if (c.run) {
                qCInfo(lcCommands).noquote() << word << "->" << c.routine;
                (this->*c.run)();
                // The result is stored after the routine has run, so a dispatch made inside the
                // routine cannot leave its own result behind.
                return m_lastDispatch = TDispatchResult::Ran;
            }
            commandNotAvailable(word, QString::fromLatin1(c.routine));
            return m_lastDispatch = TDispatchResult::NotAvailable;
        }
    }
    if (word.startsWith(u'=')) {
        m_lastDispatch = TDispatchResult::Ran;
        EvaluateExpression();
        return TDispatchResult::Ran;
    }
    return TDispatchResult::NoCommand;
}

// True only when the whole text after the prompt is a number. On false, value still holds the
// longest leading part that reads as one: "12mm" fails, then "12m" fails, then "12" gives 12 with
// false. Empty text gives 0.
bool TFormcad::ReadCommandNumber(const QString &text, double &value) const
{
    QString t = text.trimmed();
    const qsizetype colon = t.indexOf(u':');
    if (colon >= 0 && colon < t.size() - 1)
        t = t.mid(colon + 1).trimmed();
    value = 0;
    if (t.isEmpty())
        return false;
    if (foundation::TryTextToFloat(t, value))
        return true;
    // The value read up to the first character that does not belong to a number.
    for (qsizetype n = t.size() - 1; n > 0; --n)
        if (foundation::TryTextToFloat(t.left(n), value))
            return false;
    // Set again because the failed attempts were handed the same variable.
    value = 0;
    return false;
}

bool TFormcad::ReadCommandInteger(const QString &text, int32_t &value) const
{
    double v = 0;
    // Written as a negated "less than" so that a NaN is refused too. Unlike the function above, a
    // failure leaves 0 and no leading part: "12mm" gives 0 here.
    if (!ReadCommandNumber(text, v) || !(std::fabs(v) < 2147483647.0)) {
        value = 0;
        return false;
    }
    // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
    // 4.
    value = static_cast<int32_t>(std::nearbyint(v));
    return true;
}

// Translates a Qt key into the Windows virtual key number that the key handlers compare with; 0
// means the key has none here.
int TFormcad::vkOf(const QKeyEvent *event)
{
    const int k = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    // Tested first because Qt gives keypad digits the same key values as the top row; only the
    // modifier tells them apart. Keypad 5 becomes 101.
    if (keypad && k >= Qt::Key_0 && k <= Qt::Key_9)
        return 96 + (k - Qt::Key_0);
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Delete:
        return 46;
    default:
        break;
    }
    // F1 is 112, so the 118, 119 and 120 tested in Edit_INPUTKeyDown are F7, F8 and F9.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    // For these keys Qt's value and the virtual key number are the same, such as 65 for A.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9) || k == Qt::Key_Space)
        return k;
    return 0;
}

bool TFormcad::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edit_INPUT && event->type() == QEvent::KeyPress) {
        bool consumed = false;
        // A key whose handling failed has been reported and goes no further.
        if (!platform::handlers::guarded(this, [&] { consumed = commandLineKey(static_cast<QKeyEvent *>(event)); }))
            return true;
        if (consumed)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A key typed on the command line, as key-down and then as character; true when it was consumed.
bool TFormcad::commandLineKey(const QKeyEvent *key)
{
    const int shift = platform::handlers::shiftStateOf(key);
    int vk = vkOf(key);
    if (vk != 0) {
        // The handler takes the key by reference and sets it to 0 to mark it consumed. Enter is
        // held back even if it is still 13, so that the combo box does not act on it as well.
        Edit_INPUTKeyDown(vk, shift);
        if (vk == 0 || vk == 13)
            return true;
    }
    int ch = platform::winmsg::charCodeOf(key);
    if (ch != 0) {
        Edit_INPUTKeyPress(ch);
        if (ch == 0)
            return true;
    }
    return false;
}

void TFormcad::Edit_INPUTKeyDown(int &key, int shift)
{
    QLineEdit *edit = ui->Edit_INPUT->lineEdit();
    // A caret placed inside the prompt is moved to its end, so that typing cannot alter the
    // prompt.
    if (edit->cursorPosition() < m_promptLength)
        edit->setCursorPosition(m_promptLength);
    // The Enter that follows an option letter taken at its key (ZOOM, then W) only closes the
    // option: it neither ends the step the option started nor repeats the last command.
    if (m_optionEnterPending) {
        // Whatever key comes next clears the flag, so only an Enter that follows at once, with
        // nothing typed after the prompt, is swallowed.
        m_optionEnterPending = false;
        if (key == 13 && edit->text().mid(m_promptLength).trimmed().isEmpty()) {
            key = 0;
            return;
        }
    }
    if (key == 27) {
        AbortCommand();
        key = 0;
        return;
    }
    if (key == 118) {
        m_engine->ShowGrid = m_engine->ShowGrid ? 0 : 1;
        CommandRedraw();
    } else if (key == 119) {
        // The snap buttons are exclusive: a button comes up only when another goes down.
        if (!ui->SnapOrtobutt->isChecked()) {
            // setChecked does not emit clicked, so the click handler is called by hand.
            ui->SnapOrtobutt->setChecked(true);
            SnapLibbuttClick(ui->SnapOrtobutt);
        } else {
            ui->SnapLibbutt->setChecked(true);
            SnapLibbuttClick(ui->SnapLibbutt);
        }
    } else if (key == 120) {
        // The state is read before the button is touched, since both the check and the handler
        // call below depend on it.
        const bool down = !ui->SnapGridbutt->isChecked();
        if (down)
            ui->SnapGridbutt->setChecked(true);
        SnapLibbuttClick(ui->SnapGridbutt);
        if (down) {
            SnapLibbuttClick(ui->SnapGridbutt);
        } else {
            ui->SnapLibbutt->setChecked(true);
            SnapLibbuttClick(ui->SnapLibbutt);
        }
    }
    // A copy: the action may start another step and so replace itself while it runs.
    if (m_keyAction) {
        // Function keys handled above reach the action too; only Escape and the swallowed Enter
        // return before this point.
        const TKeyAction action = m_keyAction;
        action(key, shift);
    }
}

void TFormcad::Edit_INPUTKeyPress(int &key)
{
    const int caret = ui->Edit_INPUT->lineEdit()->cursorPosition();
    // Backspace is refused at the prompt's end as well, where it would delete the prompt's last
    // character. With a prompt length of 8 it is dropped at caret 8 and let through at 9.
    if (caret < m_promptLength || (key == 8 && caret <= m_promptLength))
        key = 0;
}

void TFormcad::PressEnter()
{
    int key = 13;
    Edit_INPUTKeyDown(key, 0);
}

void TFormcad::ShowResultLine(const QString &text)
{
    // Unlike PrintCommandLine, this protects the whole text even when it holds a colon: "Area: 12"
    // gives a prompt length of 8, so the 12 is not selected as a proposed value.
    QComboBox *line = ui->Edit_INPUT;
    if (line->count() > 8)
        line->removeItem(0);
    line->addItem(text);
    line->setCurrentIndex(line->count() - 1);
    line->setEditText(text);
    m_promptLength = static_cast<int>(text.size());
    line->lineEdit()->setCursorPosition(m_promptLength);
}

void TFormcad::TypeIntoCommandLine(const QString &text)
{
    QLineEdit *edit = ui->Edit_INPUT->lineEdit();
    for (const QChar c : text) {
        // A bar stands for Enter: "LINE|0,0|" enters LINE and then 0,0. The other characters are
        // inserted directly, without passing through Edit_INPUTKeyDown.
        if (c == u'|') {
            PressEnter();
            continue;
        }
        // Checked for every character because an Enter in between may have printed a new prompt.
        if (edit->cursorPosition() < m_promptLength)
            edit->setCursorPosition(m_promptLength);
        edit->insert(QString(c));
    }
}

TDispatchResult TFormcad::SubmitCommandLine(const QString &text)
{
    ui->Edit_INPUT->setEditText(QStringLiteral("Command:") + text);
    // Reset first, so that an Enter that never reaches the dispatcher reports NoCommand and not
    // the result of an earlier command.
    m_lastDispatch = TDispatchResult::NoCommand;
    PressEnter();
    return m_lastDispatch;
}

void TFormcad::SendCommandKey(int key, int shift)
{
    Edit_INPUTKeyDown(key, shift);
}

} // namespace kelvast
