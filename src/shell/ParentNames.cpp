// The register of what parents' names key in a project (foundation/core/NameRegister.h): every
// subsystem's entries, and the sections that name their axis, through the sections list where it
// is bound to the project's sections file (its rows and the store it shares with the section
// editor), else through the file's shared store.
#include "shell/ParentNames.h"
#include "shell/mainunit.h"

#include "alignment/core/AxisNames.h"
#include "foundation/core/NameRegister.h"
#include "platform/core/folders.h"
#include "sections/core/SectionNames.h"
#include "sections/core/SectionsList.h"
#include "sections/core/SectionsStore.h"
#include "sections/forms/FormSEZ.h"
#include "survey/core/SurveyNames.h"
#include "terrain/core/ModelNames.h"

#include <QFileInfo>
#include <QPointer>

namespace shell {

namespace {

QString sectionsFileOf(const QString &project)
{
    return platform::findFileCaseless(sections::WithExtension(project, QStringLiteral(".SEZ")));
}

// The sections list bound to that file, when the sections book is.
sections::TSectionsList *boundList(Tmainform &w, const QString &sez)
{
    auto *book = qobject_cast<sections::TFormSEZ *>(w.Editors().Editor(QStringLiteral("TFormSEZ")));
    if (!book || sez.isEmpty() || book->List().SectionsFile().isEmpty())
        return nullptr;
    const bool same = QFileInfo(book->List().SectionsFile()).absoluteFilePath().compare(QFileInfo(sez).absoluteFilePath(), Qt::CaseInsensitive) == 0;
    return same ? &book->List() : nullptr;
}

} // namespace

void BindParentNames(Tmainform &w)
{
    alignment::ProvideAxisNames();
    sections::ProvideSectionNames();
    survey::ProvideSurveyNames();
    terrain::ProvideModelNames();
    const QPointer<Tmainform> window(&w);
    foundation::ProvideParentNames(foundation::TParentKind::Axis, QStringLiteral("sections book"), [window](const QString &project) {
        foundation::TNameEntry named;
        named.what = QStringLiteral("sezioni collegate all ASSE");
        // Renamed: the rows of the bound list, what it read or last saved and its store, or the
        // file's store.
        named.rename = [window, project](const QString &from, const QString &to) {
            const QString sez = sectionsFileOf(project);
            if (sections::TSectionsList *list = window ? boundList(*window, sez) : nullptr) {
                list->RenameAxis(from, to);
                return;
            }
            if (sez.isEmpty())
                return;
            const std::shared_ptr<sections::TSectionsStore> store = sections::TSectionsStore::Acquire(sez);
            if (store && sections::RenameSectionsAxis(store->Ini(), from, to)) {
                try {
                    store->Flush();
                } catch (...) {
                    store->ReadAgain();
                    throw;
                }
            }
        };
        // They are the user's: an axis goes only once none names it (the list asks about them).
        // The rows of the sections book while it shows them, else the file's store.
        named.holders = [window, project](const QString &axis) {
            const QString sez = sectionsFileOf(project);
            auto *book = window ? qobject_cast<sections::TFormSEZ *>(window->Editors().Editor(QStringLiteral("TFormSEZ"))) : nullptr;
            if (sections::TSectionsList *list = window && book && book->isVisible() ? boundList(*window, sez) : nullptr)
                return list->SectionsOfAxis(axis);
            if (sez.isEmpty())
                return QStringList();
            const std::shared_ptr<sections::TSectionsStore> store = sections::TSectionsStore::Acquire(sez);
            return store ? sections::SectionsOfAxis(store->Ini(), axis) : QStringList();
        };
        named.keepsDelete = true;
        return std::vector<foundation::TNameEntry>{named};
    });
}

} // namespace shell
