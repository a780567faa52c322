// Scripted answers for the dialog seam: a test queues what the user would answer; a dialog
// that nobody expected fails the test and is answered with Cancel.
#pragma once

#include "platform/widgets/dialogs.h"

#include <QList>

namespace testsupport {

class ScriptedDialogs
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs();

    // Queue the answer to the next dialog of the given kind.
    void expect(platform::dialogs::Kind kind, const platform::dialogs::Answer &answer);
    void expectMessage(int button = platform::dialogs::Ok);
    void expectInput(const QString &text);
    void expectFile(platform::dialogs::Kind kind, const QString &path);

    // Every dialog shown so far, in order.
    const QList<platform::dialogs::Request> &shown() const { return m_shown; }
    // Texts of the message boxes shown so far.
    QStringList messages() const;
    // True when every queued answer was used.
    bool allUsed() const { return m_queue.isEmpty(); }

private:
    struct Item {
        platform::dialogs::Kind kind;
        platform::dialogs::Answer answer;
    };
    QList<Item> m_queue;
    QList<platform::dialogs::Request> m_shown;
    platform::dialogs::Provider m_previous;
};

} // namespace testsupport
