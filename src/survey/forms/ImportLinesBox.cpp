#include "survey/forms/ImportLinesBox.h"

#include "drawing/core/NRPTraduci.h"
#include "platform/widgets/dialogs.h"

namespace survey {

namespace {

QString tx(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

} // namespace

QString LeftOutLinesText(const foundation::TLineAccount &account, qsizetype shown, const QString &unit)
{
    return account.LeftOutText([](const QString &text) { return drawing::TranslateText(text); }, shown, unit).join(u'\n');
}

bool ConfirmLeftOutLines(QWidget *owner, const foundation::TLineAccount &account)
{
    if (account.LeftOutCount() == 0)
        return true;
    namespace dialogs = platform::dialogs;
    const QString text = tx("Righe scartate") + QStringLiteral(": ") + QString::number(account.LeftOutCount()) + u'\n'
                         + LeftOutLinesText(account) + QStringLiteral("\n\n")
                         + tx("Proseguire senza queste righe ? Il rilievo esistente sara' sostituito");
    return dialogs::messageBox(owner, text, QString(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No) == dialogs::Yes;
}

void ShowLeftOutLines(QWidget *owner, const QString &what, int added, const QString &file,
                      const foundation::TLineAccount &account, const QString &unit)
{
    if (account.LeftOutCount() == 0)
        return;
    const QString text = what + QStringLiteral(": ") + QString::number(added) + u'\n' + tx("Righe del file non importate")
                         + QStringLiteral(": ") + QString::number(account.LeftOutCount()) + u'\n' + file + u'\n'
                         + LeftOutLinesText(account, 30, unit);
    platform::dialogs::showWarning(owner, text);
}

} // namespace survey
