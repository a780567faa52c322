// The translation client: every text shown to the user passes through here on its way to the
// screen. Each deliverable holds its own client state and binds its own translator object.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>

namespace drawing {

// A call on the translator answered with a failed status. Raised by the routine that made the
// call; the caller reports it like any other error of the window it runs for.
class ETranslator : public std::runtime_error
{
public:
    ETranslator(const QString &message, int32_t status)
        : std::runtime_error(message.toStdString()), m_message(message), m_status(status)
    {
    }
    const QString &message() const { return m_message; }
    int32_t status() const { return m_status; }

private:
    QString m_message;
    int32_t m_status;
};

// The text in the current language. While no translator is bound the text comes back
// unchanged, so code that runs before the owning window binds the client (or after it let go)
// still shows the Italian text rather than nothing.
QString TranslateText(const QString &message);

// Translates every line in place (nothing for a null or empty list); unchanged while unbound.
void TranslateStrings(QStringList *list);

} // namespace drawing
