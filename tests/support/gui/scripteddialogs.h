// Scripted answers for the dialog seam: a test queues what the user would answer; a dialog
// that nobody expected fails the test and is answered with Cancel.
//
// The program's own dialogs are answered by a script: the dialog is shown and made the active
// window, the script fills its widgets (through a FormDriver) and closes it as a user would; a
// dialog the script leaves open fails the test and counts as cancelled.
#pragma once

#include "platform/widgets/dialogs.h"

#include <QList>
#include <functional>

class QDialog;

namespace testsupport {

// The answer of a message box dismissed by Esc or by its own close button (Cancel, with a test
// failure, for a box that cannot be dismissed).
platform::dialogs::Answer dismissedAnswer(const platform::dialogs::Request &request);

class ScriptedDialogs
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs();

    // Queue the answer to the next dialog of the given kind.
    void expect(platform::dialogs::Kind kind, const platform::dialogs::Answer &answer);
    void expectMessage(int button = platform::dialogs::Ok);
    // The next message box is dismissed, by Esc or by its own close button: it answers what a
    // real box answers to them (platform::dialogs::escapeButton). A box that cannot be dismissed
    // fails the test.
    void expectDismissed();
    void expectInput(const QString &text);
    void expectFile(platform::dialogs::Kind kind, const QString &path);
    // An open dialog with an indexed filter answered with a path and the entry then in force.
    void expectFile(const QString &path, int filterIndex);
    using TFormScript = std::function<void(QDialog &dialog)>;
    // The next dialog is one of the program's own; when objectName is given it must be that one.
    void expectForm(TFormScript script);
    void expectForm(const QString &objectName, TFormScript script);

    // Every dialog shown so far, in order.
    const QList<platform::dialogs::Request> &shown() const { return m_shown; }
    // Texts of the message boxes shown so far.
    QStringList messages() const;
    // True when every queued answer was used.
    bool allUsed() const { return m_queue.isEmpty(); }
    // Forgets the answers not used (a step that may or may not ask).
    void dropUnused() { m_queue.clear(); }

private:
    struct Item {
        platform::dialogs::Kind kind;
        platform::dialogs::Answer answer;
        QString formName;
        TFormScript script;
        bool dismissed = false;
    };
    platform::dialogs::Answer runForm(const Item &item, const platform::dialogs::Request &request);
    QList<Item> m_queue;
    QList<platform::dialogs::Request> m_shown;
    platform::dialogs::Provider m_previous;
};

} // namespace testsupport
