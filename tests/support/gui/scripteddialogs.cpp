// Scripted answers for the dialog seam.
#include "support/gui/scripteddialogs.h"

#include "support/gui/formdriver.h"

#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>
#include <exception>

namespace testsupport {

using namespace platform::dialogs;

ScriptedDialogs::ScriptedDialogs()
{
    // The lambda holds this, so the object must stay where it is while installed. The provider it
    // replaces is kept for the destructor.
    m_previous = setProvider([this](const Request &r) {
        // Recorded before the check, so shown() and messages() also list dialogs nobody expected.
        m_shown.append(r);
        // Only the head of the queue is compared, so answers must be queued in the order the
        // dialogs come. A mismatch leaves the head in place: with Input queued, a message box
        // fails the test and Input still waits.
        if (m_queue.isEmpty() || m_queue.first().kind != r.kind
            || (r.kind == Kind::Form && !m_queue.first().formName.isEmpty() && m_queue.first().formName != r.text)) {
            ADD_FAILURE() << "unexpected dialog: " << r.caption.toStdString() << " / " << r.text.toStdString();
            return Answer{};
        }
        // Taken off before use: a form script that opens a further dialog re-enters this lambda
        // and must find the next answer at the head.
        const Item item = m_queue.takeFirst();
        if (r.kind == Kind::Form)
            return runForm(item, r);
        if (item.dismissed)
            return dismissedAnswer(r);
        return item.answer;
    });
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Of two objects alive together the later one must go first, since each puts back the provider
    // it found.
    setProvider(std::move(m_previous));
}

void ScriptedDialogs::expect(Kind kind, const Answer &answer)
{
    m_queue.append({kind, answer, QString(), {}});
}

void ScriptedDialogs::expectMessage(int button)
{
    Answer a;
    // Any button but Cancel counts as accepted, a refusing one too.
    a.accepted = button != Cancel;
    a.button = button;
    expect(Kind::Message, a);
}

void ScriptedDialogs::expectDismissed()
{
    // The answer stays empty because it depends on the buttons of the box, known only when the
    // request arrives.
    Item item{Kind::Message, Answer{}, QString(), {}};
    item.dismissed = true;
    m_queue.append(item);
}

Answer dismissedAnswer(const Request &r)
{
    Answer a;
    a.button = escapeButton(r.buttons);
    if (a.button == 0) {
        ADD_FAILURE() << "the box cannot be dismissed by Esc or its close button: " << r.text.toStdString();
        a.button = Cancel;
    }
    a.accepted = a.button != Cancel;
    return a;
}

void ScriptedDialogs::expectInput(const QString &text)
{
    Answer a;
    a.accepted = true;
    a.text = text;
    expect(Kind::Input, a);
}

void ScriptedDialogs::expectFile(Kind kind, const QString &path)
{
    Answer a;
    // An empty path plays the user cancelling the file dialog.
    a.accepted = !path.isEmpty();
    a.text = path;
    expect(kind, a);
}

void ScriptedDialogs::expectFile(const QString &path, int filterIndex)
{
    Answer a;
    a.accepted = !path.isEmpty();
    a.text = path;
    a.filterIndex = filterIndex;
    expect(Kind::OpenFile, a);
}

void ScriptedDialogs::expectForm(TFormScript script)
{
    // The empty name makes the provider skip its name check.
    expectForm(QString(), std::move(script));
}

void ScriptedDialogs::expectForm(const QString &objectName, TFormScript script)
{
    Item item{Kind::Form, Answer{}, objectName, std::move(script)};
    m_queue.append(item);
}

Answer ScriptedDialogs::runForm(const Item &item, const Request &r)
{
    Answer a;
    // With no dialog to show, the script is not run and the default answer goes back, though the
    // queued item is used up.
    if (!r.dialog)
        return a;
    QDialog &dialog = *r.dialog;
    dialog.show();
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog))
        ADD_FAILURE() << "dialog " << r.text.toStdString() << " did not become the active window";
    // The script runs inside the program's modal call: a failed lookup must end the script, not
    // unwind through the program's handlers.
    bool stopped = true;
    try {
        if (item.script)
            item.script(dialog);
        // Reached only when the script returns normally; each catch leaves stopped true.
        stopped = false;
    } catch (const ELookupFailed &) {
        // The driver has failed the test with the name it did not find.
    } catch (const std::exception &e) {
        ADD_FAILURE() << "script of dialog " << r.text.toStdString() << " stopped: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "script of dialog " << r.text.toStdString() << " stopped";
    }
    // Hiding ends a dialog whose script broke off, without a second failure for being left open.
    if (stopped)
        dialog.hide();
    else if (dialog.isVisible())
        ADD_FAILURE() << "dialog " << r.text.toStdString() << " was left open by its script";
    a.accepted = !dialog.isVisible() && dialog.result() == QDialog::Accepted;
    a.button = a.accepted ? Ok : Cancel;
    return a;
}

QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const Request &r : m_shown)
        if (r.kind == Kind::Message)
            out.append(r.text);
    return out;
}

} // namespace testsupport
