// The sections list and the section editor.
#include "shell/mainunit.h"

#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace shell {

void RegisterSectionCommands(Tmainform &w, TCommandRegistry &r)
{
    // "Tracce  Picchetti  Quote": the plan drawing, then the sections list bound to the project's
    // sections file with the editor as the handler of a chosen section.
    r.Register(QStringLiteral("PicchettieQuote1"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *list = qobject_cast<sections::TFormSEZ *>(w.Editors().Editor(QStringLiteral("TFormSEZ")));
        auto *editor = qobject_cast<sections::TFormMODSEZ *>(w.Editors().Editor(QStringLiteral("TFormMODSEZ")));
        if (!list || !editor || !w.ProjectOpen())
            return;
        // The plan drawing with the drawings list's current choices starts the drawing.
        if (TDialogoTraccDisegni *drawings = w.DrawingsList())
            drawings->DrawUnattended();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QString sez = w.BaseName() + QStringLiteral(".SEZ");
        list->ResetForFile(sez, false);
        if (!QFileInfo::exists(sez))
            list->SaveSections();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        list->LoadSections(true);
        editor->ResetForFile(sez, false, true);
        list->SetSectionEditor(editor, [editor](const QString &path, const foundation::TSectionRecord &record) {
            editor->OpenSection(path, record);
        });
        list->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

} // namespace shell
