// What the stations list and the readings book windows share beyond the grid-editor piece: the
// translated texts, the status check of their CAD calls (a failure raises) and the wait cursor.
#pragma once

#include "drawing/core/NRPTraduci.h"
#include "platform/core/automation.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QApplication>
#include <QString>
#include <cstdint>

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

} // namespace survey::formsupport
