// The "Assi" menu: the axes list and the editors it hands an axis to.
#include "shell/Commands.h"
#include "shell/mainunit.h"

#include "alignment/forms/Dialogo_Attributi.h"
#include "alignment/forms/FormPolig.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>

namespace shell {

namespace {

void letMessagesThrough()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The project's axes file, under whatever letter case it was copied with.
bool axesFileExists(const QString &path)
{
    return !platform::findFileCaseless(path).isEmpty();
}

alignment::TFormPolig *axesList(Tmainform &w)
{
    return qobject_cast<alignment::TFormPolig *>(w.Editors().Editor(QStringLiteral("TFormPolig")));
}

} // namespace

void RegisterAxisCommands(Tmainform &w, TCommandRegistry &r)
{
    // "Dichiarazione Assi": the axes list bound to the project's axes file, drawn when it exists.
    r.Register(QStringLiteral("ElencoAssi"), TCommandRule::EditorCommand, [&w](QAction *) {
        alignment::TFormPolig *list = axesList(w);
        if (!list || !w.ProjectOpen())
            return;
        const QString pol = w.BaseName() + QStringLiteral(".POL");
        list->ResetForFile(pol);
        list->show();
        if (axesFileExists(pol)) {
            letMessagesThrough();
            list->LoadAxes(true);
        }
    });

    // "Attributi": the road attributes dialog answers the axis chosen in the list.
    r.Register(QStringLiteral("Attributi1"), TCommandRule::EditorCommand, [&w](QAction *) {
        alignment::TFormPolig *list = axesList(w);
        auto *attributes = qobject_cast<alignment::TDialogo_Attributi *>(w.Editors().Editor(QStringLiteral("TDialogo_Attributi")));
        if (!list || !attributes || !w.ProjectOpen())
            return;
        const QString pol = w.BaseName() + QStringLiteral(".POL");
        if (!axesFileExists(pol)) {
            platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Definisci prima le poligonali !")));
            return;
        }
        attributes->SetFileName(pol);
        list->ResetForFile(pol);
        list->LoadAxes(true);
        letMessagesThrough();
        list->ProgressBar()->setRange(0, list->Grid()->RowCount() - 1);
        list->show();
        QPointer<alignment::TDialogo_Attributi> dialog = attributes;
        list->SetOnAxisChosen([dialog](const alignment::TAxisRecord &axis) {
            if (dialog)
                dialog->EditAxis(axis);
        });
    });
}

} // namespace shell
