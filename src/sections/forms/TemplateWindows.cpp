/*
 * Supplies the steps that template windows have in common, as free functions that take the window,
 * its controls and its actions as arguments and keep no state of their own. A change of template
 * goes through LetTemplateGo, whose write callback can use WriteTemplateArchiveOrRaise because it
 * expects the failure as an exception. WriteTemplateArchive wraps that same function for callers
 * that want the error shown and a plain yes or no.
 */
#include "sections/forms/TemplateWindows.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <memory>

namespace sections {

using drawing::TranslateText;
using platform::handlers::connectHandler;

// The three actions are moved into the connections and run long after this call returns, so
// whatever they capture by reference must live as long as the controls can signal.
void BindTemplateControls(QDialog *window, QSpinBox *number, QAbstractButton *modify, QAbstractButton *copy,
                          std::function<void(int)> select, std::function<void()> modifyClick, std::function<void()> copyClick)
{
    connectHandler(number, &QSpinBox::valueChanged, window, [select = std::move(select)](int n) { select(n); });
    connectHandler(modify, &QAbstractButton::clicked, window, [modifyClick = std::move(modifyClick)] { modifyClick(); });
    connectHandler(copy, &QAbstractButton::clicked, window, [copyClick = std::move(copyClick)] { copyClick(); });
}

void PrepareTemplateWindow(QDialog *window, const QString &title)
{
    foundation::PrepareForm(window);
    window->setWindowTitle(title);
    // Push buttons in a QDialog are auto-default, so Return in a field could click one. Both flags
    // are cleared, since an auto-default button becomes the default again when it takes focus.
    // Buttons created after this call are not covered.
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

bool ReadTemplateArchive(foundation::TBigIniFile *shared, const QString &path,
                         const std::function<bool(foundation::TBigIniFile &)> &read)
{
    std::unique_ptr<foundation::TBigIniFile> own;
    // With neither a shared store nor a path, no store is made, ini stays null and the answer is
    // false without running read.
    if (!shared && !path.isEmpty())
        own = std::make_unique<foundation::TBigIniFile>(path);
    foundation::TBigIniFile *ini = shared ? shared : own.get();
    const bool answer = ini && read(*ini);
    // Only the private store is discarded. The shared one may hold pending changes of whoever
    // opened it, and those must survive a read.
    if (own)
        own->DiscardChanges();
    return answer;
}

// With a shared store the path is not used. UpdateFile writes what the store holds, so earlier
// pending changes in a shared store go out together with these.
void WriteTemplateArchiveOrRaise(foundation::TBigIniFile *shared, const QString &path,
                                 const std::function<void(foundation::TBigIniFile &)> &write)
{
    std::unique_ptr<foundation::TBigIniFile> own;
    if (!shared)
        own = std::make_unique<foundation::TBigIniFile>(path);
    foundation::TBigIniFile &ini = shared ? *shared : *own;
    write(ini);
    try {
        ini.UpdateFile();
    } catch (const foundation::EInOutError &) {
        // The fields keep what the user typed.
        ini.DiscardChanges();
        throw;
    }
}

bool WriteTemplateArchive(QWidget *window, foundation::TBigIniFile *shared, const QString &path,
                          const std::function<void(foundation::TBigIniFile &)> &write)
{
    try {
        // Only EInOutError is turned into a message and false; another kind of exception passes
        // through to the caller.
        foundation::RunSaveAction([&] { WriteTemplateArchiveOrRaise(shared, path, write); });
    } catch (const foundation::EInOutError &e) {
        platform::dialogs::showError(window, e.message());
        return false;
    }
    return true;
}

ETemplateLeft LetTemplateGo(QWidget *window, const std::function<bool()> &changed, const std::function<void()> &write,
                            const std::function<void()> &keep)
{
    // Asked only when changed() held before the answer (it is asked again after a Sì).
    bool asked = false;
    const bool let = foundation::LetParentGo(
        window, [window] { return foundation::CheckRealEntry(window->focusWidget()); },
        {[&asked, &changed] {
             const bool now = changed();
             // Keeps the first true. After a Sì the sequence is true, then false once written;
             // storing only the last value would report Unchanged instead of Answered.
             asked = asked || now;
             return now;
         },
         write, {}, keep});
    // Tested before asked, because an Annulla leaves asked true although the template stays.
    if (!let)
        return ETemplateLeft::Kept;
    return asked ? ETemplateLeft::Answered : ETemplateLeft::Unchanged;
}

bool AskCopyTemplate(QWidget *window, int source)
{
    const QString question = TranslateText(QStringLiteral("Sei sicuro di copiare la sezione tipo")) + QStringLiteral("  n° ")
                             + QString::number(source) + QStringLiteral(" ")
                             + TranslateText(QStringLiteral("nella sezione tipo corrente ?"));
    // Anything other than Yes, including a box closed without a choice, counts as a refusal.
    return platform::dialogs::messageBox(window, question, QString(), platform::dialogs::Icon::Warning,
                                         platform::dialogs::Yes | platform::dialogs::No)
           == platform::dialogs::Yes;
}

void TellNewTemplate(QWidget *window)
{
    platform::dialogs::showMessage(window, TranslateText(QStringLiteral("HAI CREATO UNA NUOVA SEZIONE TIPO !")));
}

void ReleaseTemplateCad(kelvast::IComKelvast *cad)
{
    // A window that never had a CAD server has nothing to give back.
    if (!cad)
        return;
    foundation::CadCheck(cad, cad->set_handle_Mouse(0, 0), QStringLiteral("set_handle_Mouse"));
    foundation::CadCheck(cad, cad->set_mostra_nascondi_cursore_w(false), QStringLiteral("set_mostra_nascondi_cursore_w"));
}

} // namespace sections
