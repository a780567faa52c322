// What the stations list and the readings book windows share beyond the grid-editor piece: the
// translated texts, the status check of their CAD calls (a failure raises), the wait cursor and
// the progress of a field book's conversion.
#pragma once

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/UserText.h"
#include "foundation/widgets/U_Messaggi.h"
#include "platform/core/automation.h"
#include "platform/core/textfile.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QApplication>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace survey::formsupport {

using platform::handlers::connectHandler;
using platform::handlers::guarded;
namespace dialogs = platform::dialogs;

inline QString tx(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

inline void cadCheck(std::int32_t status, const char *what)
{
    platform::OleCheck(status, QString::fromLatin1(what));
}

struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// The lines of a book file; an unreadable file is said in an error box and gives nothing.
inline std::optional<QStringList> readBookLines(QWidget *owner, const QString &file)
{
    QString error;
    auto lines = foundation::ReadUserTextLines(file, &error);
    if (!lines)
        dialogs::showError(owner, error);
    return lines;
}

// The progress window of a book's conversion, over the window's owner: the caption first, then
// the name of each station as it is met and the line reached.
class TBookProgress
{
public:
    TBookProgress(QWidget *window, const QString &caption)
        : m_progress(window->parentWidget() ? window->parentWidget() : window), m_text(caption)
    {
        m_progress->setWindowTitle(tx("Avanzamento Processo"));
        m_progress->Advance(m_at, m_of, m_text);
    }
    std::function<void(const QString &)> station()
    {
        return [this](const QString &name) {
            m_text = tx("Stazione") + QStringLiteral(" : ") + name;
            m_progress->Advance(m_at, m_of, m_text);
        };
    }
    std::function<void(qsizetype, qsizetype)> lines()
    {
        return [this](qsizetype line, qsizetype total) {
            m_at = static_cast<int>(line);
            m_of = static_cast<int>(total);
            m_progress->Advance(m_at, m_of, m_text);
        };
    }

private:
    foundation::TProgressWindow m_progress;
    QString m_text;
    int m_at = 0;
    int m_of = 0;
};

} // namespace survey::formsupport
