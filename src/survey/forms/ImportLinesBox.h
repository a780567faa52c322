// The lines an import left out, shown to the user: by number and reason, and asked about
// before an import replaces the survey.
#pragma once

#include "foundation/core/LineAccount.h"

#include <QString>

class QWidget;

namespace survey {

// "Riga 12: numeri non leggibili", one line each (translated), at most `shown` of them.
QString LeftOutLinesText(const foundation::TLineAccount &account, qsizetype shown = 30, const QString &unit = QStringLiteral("Riga"));

// Before an import replaces the survey: true when the account left no line out; else a box
// names the lines left out and asks whether to go on without them, and false means the user
// gave the import up there (nothing is replaced).
bool ConfirmLeftOutLines(QWidget *owner, const foundation::TLineAccount &account);

// After an import that adds to what is there: when the account left lines out, one warning
// names them ("Letture importate: 4", the count of lines left out, the file, then
// "Riga 3: numeri non leggibili" for each). `what` is the translated caption of the count.
void ShowLeftOutLines(QWidget *owner, const QString &what, int added, const QString &file, const foundation::TLineAccount &account,
                      const QString &unit = QStringLiteral("Riga"));

} // namespace survey
