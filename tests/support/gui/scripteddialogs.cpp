// Scripted answers for the dialog seam.
#include "support/gui/scripteddialogs.h"

#include <gtest/gtest.h>

namespace testsupport {

using namespace platform::dialogs;

ScriptedDialogs::ScriptedDialogs()
{
    m_previous = setProvider([this](const Request &r) {
        m_shown.append(r);
        if (m_queue.isEmpty() || m_queue.first().kind != r.kind) {
            ADD_FAILURE() << "unexpected dialog: " << r.caption.toStdString() << " / " << r.text.toStdString();
            return Answer{};
        }
        return m_queue.takeFirst().answer;
    });
}

ScriptedDialogs::~ScriptedDialogs()
{
    setProvider(std::move(m_previous));
}

void ScriptedDialogs::expect(Kind kind, const Answer &answer)
{
    m_queue.append({kind, answer});
}

void ScriptedDialogs::expectMessage(int button)
{
    Answer a;
    a.accepted = button != Cancel;
    a.button = button;
    expect(Kind::Message, a);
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
    a.accepted = !path.isEmpty();
    a.text = path;
    expect(kind, a);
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
