// The "Stavix" menu: boreholes in the points book, and the exchange with the structural
// projects linked to the survey.
#include "shell/Commands.h"

#include "foundation/core/TOPOGTYPES.h"
#include "shell/FormDatiStavix.h"
#include "shell/FormStavix.h"
#include "shell/ProjectFiles.h"
#include "shell/mainunit.h"
#include "survey/forms/formE_N_Q.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressBar>
#include <QScopeGuard>

namespace shell {

namespace {

template <class T>
T *structuralEditor(Tmainform &w, const char *className)
{
    return qobject_cast<T *>(w.Editors().Editor(QString::fromLatin1(className)));
}

void letStructuralMessagesThrough()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The data window takes the project chosen in the list, and is told of the project it shows
// given another folder or deleted there.
void bindDataWindow(TFormStavix *list, TFormDatiStavix *data)
{
    list->SetOnProjectChosen([data](const TStavixProjectRow &project) { return data->OpenProject(project); });
    list->RowsWindows().Bind({{[data] { return data->ShownProject(); }, [data](const QString &folder) { data->TakeProjectFolder(folder); },
                               foundation::CloseWindow(data)}});
}

// "Scambio dati con Stavix" draws every linked project over the survey; "Disegno 3D completo"
// inserts each project's 3D drawing instead and leaves the list closed.
void structuralExchange(Tmainform &w, bool full3D)
{
    auto *book = structuralEditor<survey::TFormCoord>(w, "TFormCoord");
    auto *list = structuralEditor<TFormStavix>(w, "TFormStavix");
    auto *data = structuralEditor<TFormDatiStavix>(w, "TFormDatiStavix");
    if (!book || !list || !data || !w.ProjectOpen())
        return;
    if (kelvast::IComKelvast *cad = w.Cad().get())
        w.CadCheck(cad->Nuovo_disegno(full3D ? ProgramFile(QStringLiteral(".DIS")) : foundation::ProjectDisFileName(w.BaseName())),
                   QStringLiteral("Nuovo_disegno"));
    const QString enq = w.BaseName() + QStringLiteral(".ENQ");
    book->ResetForFile(enq, true);
    book->hide();
    if (QFileInfo::exists(enq))
        book->LoadPointBook(true);
    letStructuralMessagesThrough();
    const QString vxk = w.BaseName() + QStringLiteral(".TOP_VXK");
    list->ResetForFile(vxk);
    list->LoadProjects(true);
    letStructuralMessagesThrough();
    const int n = list->List().Count();
    list->ProgressBar()->setRange(0, std::max(n - 1, 1));
    list->show();
    list->setEnabled(false);
    letStructuralMessagesThrough();
    // Whatever stops the run part-way, the list is usable again and the data window is bound
    // for the user, not left in its batch mode.
    auto interactive = qScopeGuard([&] {
        list->setEnabled(true);
        letStructuralMessagesThrough();
        data->ResetForFile(vxk, false, list, book);
        bindDataWindow(list, data);
        letStructuralMessagesThrough();
    });
    for (int i = 1; i <= n; ++i) {
        list->ProgressBar()->setValue(i);
        data->ResetForFile(vxk, true, list, book);
        data->SetProject(list->GetProjectRow(i));
        data->SetLastProject(i == n);
        data->LoadProject(!full3D);
        if (full3D)
            data->DrawStructure3D(true);
        list->SetRowGroup(i, data->DrawnGroup());
        letStructuralMessagesThrough();
    }
    interactive.dismiss();
    list->setEnabled(true);
    letStructuralMessagesThrough();
    data->ResetForFile(vxk, false, list, book);
    bindDataWindow(list, data);
    letStructuralMessagesThrough();
    if (full3D) {
        if (!list->CheckVisDTM()->isChecked())
            list->CheckVisDTM()->click();
        data->ResetForFile(QString(), false, nullptr, nullptr);
        list->hide();
        list->ResetForFile(QString());
    }
}

} // namespace

void RegisterStructuralCommands(Tmainform &w, TCommandRegistry &r)
{
    // "Sondaggi": the points book, ready for boreholes named "S-1", "S-2", ...
    r.Register(QStringLiteral("InserSondaggi"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *book = structuralEditor<survey::TFormCoord>(w, "TFormCoord");
        if (!book || !w.ProjectOpen())
            return;
        w.RunCommand(QStringLiteral("InputmodificaCoordinateENQ1"), nullptr);
        if (!book->isVisible())
            return;
        book->SelectCode(QStringLiteral("SON"));
        book->SetNamePrefix(QStringLiteral("S-"), 1);
    });
    r.Register(QStringLiteral("InportadaStavix1"), TCommandRule::EditorCommand, [&w](QAction *) { structuralExchange(w, false); });
    r.Register(QStringLiteral("DisegnaTutto3D"), TCommandRule::EditorCommand, [&w](QAction *) { structuralExchange(w, true); });
}

} // namespace shell
