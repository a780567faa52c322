// The "Progetto" menu and "Preferenze": opening, creating, duplicating and closing projects, the
// recent projects and the project log.
#include "shell/mainunit.h"

#include "ui_mainunit.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/U_Stato_form.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/U_Messaggi.h"
#include "platform/core/filelock.h"
#include "platform/core/folders.h"
#include "platform/core/safefile.h"
#include "platform/widgets/dialogs.h"
#include "shell/ProjectFiles.h"
#include "shell/D_Lista_CollegamentiExt.h"
#include "shell/d_TrovaFile.h"
#include "shell/d_prefer.h"
#include "shell/form_plotra.h"
#include "shell/ProjectSettings.h"
#include "survey/forms/form_stazioni.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QtDebug>

namespace shell {

using drawing::TranslateText;
namespace dialogs = platform::dialogs;

namespace {

const QString kTopFilter = QStringLiteral("N.R.P. files (*.TOP)");

// The save dialog of "Nuovo" and "Duplica": the default extension ".TOP" is added to a name that
// does not end with it ("a.b" becomes "a.b.TOP") and the name is normalised ("a_b.TOP"). Empty
// when cancelled. `dialogAsked` says whether the dialog returned that very name, so that its own
// overwrite question was about it.
QString askTopName(QWidget *parent, const QString &proposed, bool &dialogAsked)
{
    const QString name = dialogs::saveFileName(parent, QString(), proposed, kTopFilter);
    if (name.isEmpty())
        return name;
    QString top = name;
    if (QFileInfo(top).suffix().compare(QStringLiteral("TOP"), Qt::CaseInsensitive) != 0)
        top += QStringLiteral(".TOP");
    top = QFileInfo(foundation::ProjectTopFileName(QFileInfo(top).absoluteFilePath())).absoluteFilePath();
    dialogAsked = top == QFileInfo(name).absoluteFilePath();
    return top;
}

// An existing project is replaced only when the user said so: the dialog asked about the name it
// returned; a name completed or normalised afterwards is asked about here.
bool mayReplace(QWidget *parent, const QString &top, bool dialogAsked)
{
    if (dialogAsked || !QFileInfo::exists(top))
        return true;
    return dialogs::messageBox(parent, TranslateText(QStringLiteral("%1 esiste già. Vuoi sostituirlo?")).arg(QFileInfo(top).fileName()),
                               QString(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No)
           == dialogs::Yes;
}

QString baseOf(const QString &path)
{
    return QFileInfo(platform::changeFileExt(path, QString())).absoluteFilePath();
}

} // namespace

void Tmainform::setProjectMenusEnabled(bool on)
{
    for (QMenu *m : {ui->Libretti, ui->DTM1, ui->Sezioni1, ui->Assi, ui->Stampe1, ui->MAree, ui->Stavix1})
        m->setEnabled(on);
    ui->preferenze->setEnabled(on);
}

std::shared_ptr<platform::TFileLock> Tmainform::ClaimProject(const QString &base)
{
    const QString file = ProjectLockFile(base);
    if (const std::shared_ptr<platform::TFileLock> live = m_claims.value(file).lock())
        return live;
    auto lock = std::make_shared<platform::TFileLock>(file);
    const platform::TFileLock::Result result = lock->take();
    if (result == platform::TFileLock::Result::NotLockable) {
        // A folder where no lock file can be made is one where no program can save either
        // (every save writes a new file beside its target): the project opens unguarded.
        qWarning().noquote() << "project lock not taken:" << file;
    } else if (result == platform::TFileLock::Result::Held) {
        const platform::TLockHolder holder = lock->holder();
        const QString text = TranslateText(QStringLiteral("Il progetto %1 è già aperto in un altro programma (utente %2, computer %3, programma %4, processo %5)."))
                                 .arg(QDir::toNativeSeparators(base), holder.user.isEmpty() ? QStringLiteral("?") : holder.user,
                                      holder.host.isEmpty() ? QStringLiteral("?") : holder.host,
                                      holder.program.isEmpty() ? QStringLiteral("?") : holder.program, QString::number(holder.pid))
                             + u'\n'
                             + TranslateText(QStringLiteral("Finché quel programma non lo chiude, qui non può essere aperto né scritto."));
        if (holder.thisHost) {
            // A lock whose program on this machine is gone has been taken over already.
            ShowError(text);
            return nullptr;
        }
        // Another machine's processes cannot be seen from here: the user may know that the
        // program there is gone (that machine stopped) and take the project over.
        const QString question = text + u'\n'
                                 + TranslateText(QStringLiteral("Se su quel computer il programma non è più in esecuzione, il blocco può essere tolto. Togliere il blocco e aprire il progetto ?"));
        if (dialogs::messageBox(this, question, QString(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No) != dialogs::Yes)
            return nullptr;
        if (lock->takeOver() == platform::TFileLock::Result::Held) {
            ShowError(text);
            return nullptr;
        }
    }
    for (auto it = m_claims.begin(); it != m_claims.end();)
        it = it.value().expired() ? m_claims.erase(it) : std::next(it);
    m_claims.insert(file, lock);
    return lock;
}

bool Tmainform::OpenProject(const QString &path)
{
    const QString base = baseOf(path);
    // Nothing of a project another program has open is touched, not even its leftovers.
    const std::shared_ptr<platform::TFileLock> claim = ClaimProject(base);
    if (!claim)
        return false;
    // What saves killed half-way left beside the project's files goes first (a companion DXF is
    // not read at the opening, and its temporary file would stay until it was written again).
    platform::tidyAfterKilledSavesOfFamily(base);
    // The new project's drawing comes first, before anything of the project open until now is
    // changed: a user who keeps the drawing (Cancel at its save question) stops the opening
    // here with that project as it was. Before it, only the prototypes it starts from are
    // copied into the new project, where missing (never over a file); an opening stopped there
    // takes them away again, so a cancelled "Nuovo" leaves nothing behind.
    const QStringList copied = CopyProjectPrototypes(base);
    try {
        if (m_cad)
            CadCheck(m_cad->Nuovo_disegno(foundation::ProjectDisFileName(base + QStringLiteral(".TOP"))), QStringLiteral("Nuovo_disegno"));
    } catch (...) {
        RemoveCopiedPrototypes(copied);
        throw;
    }
    QDir::setCurrent(QFileInfo(base).absolutePath());
    LoadDxfFileList(base);
    if (m_drawingsList)
        m_drawingsList->ClearChoices();
    const QString sim = base + QStringLiteral(".SIM");
    if (QFileInfo::exists(sim) && m_cad)
        CadCheck(m_cad->apri_file_simboli(sim), QStringLiteral("apri_file_simboli"));
    // The session of the project open until now ends here.
    if (m_projectOpen)
        WriteLog(QStringLiteral("FINE SESSIONE"));
    m_projectOpen = true;
    setProjectMenusEnabled(true);
    EnableToolButtons(true);
    m_baseName = base;
    // The project open until now is let go once its last line is written.
    m_projectLock = claim;
    setWindowTitle(QStringLiteral("VIATRIX  2026 - ") + QDir::toNativeSeparators(m_baseName));
    WriteLog(QStringLiteral("INIZIO SESSIONE"));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

void Tmainform::CloseProject()
{
    // The drawings go first: a user who keeps one (Cancel at its save question) keeps the
    // project open as well, since the cancelled new drawing stops the close here. The other CAD
    // windows the user opened ("Nuova finestra") hold only the user's work: they are asked
    // first, each with its own question, so that a Cancel there leaves the project's own
    // drawing as it was; then the window the editors draw into.
    const QString prototype = ProgramFile(QStringLiteral(".DIS")).left(255);
    for (QMdiSubWindow *sub : ui->ClientArea->subWindowList()) {
        auto *host = qobject_cast<TFormPlotra *>(sub->widget());
        if (host && host->Cad() && host->Cad().get() != m_cad.get())
            CadCheck(host->Cad()->Nuovo_disegno(prototype), QStringLiteral("Nuovo_disegno"));
    }
    if (m_cad)
        CadCheck(m_cad->Nuovo_disegno(prototype), QStringLiteral("Nuovo_disegno"));
    if (m_cad)
        CadCheck(m_cad->SvuotaListaFilesDXF(), QStringLiteral("SvuotaListaFilesDXF"));
    if (m_drawingsList)
        m_drawingsList->ClearChoices();
    m_projectOpen = false;
    setProjectMenusEnabled(false);
    EnableToolButtons(false);
    WriteLog(QStringLiteral("FINE SESSIONE"));
    m_baseName.clear();
    m_projectLock.reset();
    setWindowTitle(QStringLiteral("VIATRIX  2026"));
}

bool Tmainform::ConfirmCloseProject()
{
    if (RefuseWhileEditorOpen())
        return false;
    if (!m_projectOpen)
        return true;
    return dialogs::messageBox(this, TranslateText(QStringLiteral("Sei sicuro di Abbandonare il progetto : ")) + m_baseName, QString(),
                               dialogs::Icon::Warning, dialogs::Yes | dialogs::No)
           == dialogs::Yes;
}

void Tmainform::UpdateRecentMenu()
{
    UpdateRecentList(foundation::RecentProjects, m_baseName);
    const QList<QAction *> items = ui->File1->actions();
    for (int i = m_fixedFileMenuCount; i < items.size(); ++i) {
        ui->File1->removeAction(items[i]);
        items[i]->deleteLater();
    }
    for (const QString &entry : std::as_const(foundation::RecentProjects)) {
        QAction *item = ui->File1->addAction(entry);
        item->setProperty("recentProject", true);
        platform::handlers::connectHandler(item, &QAction::triggered, this, [this, item] { OpenRecentClick(item); });
    }
}

void Tmainform::OpenRecentClick(QAction *sender)
{
    if (!sender || RefuseWhileEditorOpen())
        return;
    const QString base = sender->text();
    if (!QFileInfo::exists(base + QStringLiteral(".TOP"))) {
        ShowError(TranslateText(QStringLiteral("Il progetto selezionato non esiste !")));
        return;
    }
    if (OpenProject(base)) {
        ShowPreferences(false);
        UpdateRecentMenu();
    }
}

void Tmainform::WriteLog(const QString &text, bool warn)
{
    QString error;
    if (TProjectLog::Write(m_baseName, text, &error))
        return;
    qWarning().noquote() << "project log not written:" << error;
    // Said once per project: the log must never stand in the way of the message it records.
    if (!warn || m_logWarnedFor == m_baseName)
        return;
    m_logWarnedFor = m_baseName;
    dialogs::showWarning(this, error);
}

void Tmainform::LoadDxfFileList(const QString &base)
{
    if (!m_cad)
        return;
    CadCheck(m_cad->SvuotaListaFilesDXF(), QStringLiteral("SvuotaListaFilesDXF"));
    const QFileInfo info(base);
    const QString prefix = info.fileName() + QStringLiteral("##");
    const QFileInfoList entries = info.absoluteDir().entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &e : entries)
        if (e.fileName().startsWith(prefix) && e.suffix().compare(QStringLiteral("DXF"), Qt::CaseInsensitive) == 0)
            CadCheck(m_cad->AggiungiInListaFilesDXF(e.absoluteFilePath()), QStringLiteral("AggiungiInListaFilesDXF"));
    QStringList links;
    ListProjectLinks(base, links, lkDxf);
    for (const QString &link : links)
        CadCheck(m_cad->AggiungiInListaFilesDXF(link), QStringLiteral("AggiungiInListaFilesDXF"));
}

void Tmainform::LoadBackground(const QString &nameIn)
{
    const QString name = nameIn.trimmed();
    // A plan that replaces the drawing asks about it before anything changes: a user who keeps
    // the drawing keeps the background as it was.
    const bool replacesDrawing = name != QStringLiteral("*") && !name.isEmpty() && QFileInfo(name).isFile() && m_cad;
    if (replacesDrawing)
        CadCheck(m_cad->Nuovo_disegno(ProgramFile(QStringLiteral(".DIS"))), QStringLiteral("Nuovo_disegno"));
    SetBackgroundPlanOn(false);
    if (m_drawingsList)
        m_drawingsList->Choices()->item(0)->setCheckState(Qt::Unchecked);
    foundation::TForm_Messaggi progress(this);
    progress.setWindowTitle(TranslateText(QStringLiteral("ATTENDERE PREGO")));
    progress.Advance(0, 1, TranslateText(QStringLiteral("CARICAMENTO PLANIMETRIA")));
    const QString dis = m_baseName + QStringLiteral(".DIS");
    const QString wcp = m_baseName + QStringLiteral(".WCP");
    if (name == QStringLiteral("*")) {
        // Both defaults are checked before the project's files are touched; the copies then
        // replace them in one step.
        for (const QString &ext : {QStringLiteral(".WCP"), QStringLiteral(".DIS")})
            if (!QFileInfo::exists(ProgramFile(ext)))
                throw foundation::EFOpenError(TranslateText(QStringLiteral("Nome File non corretto o inesistente")) + QStringLiteral(" : ")
                                              + ProgramFile(ext));
        foundation::RunSaveAction([this] { ResetDrawingToPrototypes(m_baseName); });
        return;
    }
    if (!replacesDrawing)
        return;
    CadCheck(m_cad->VisualizzaSuStringaComando(TranslateText(QStringLiteral("Caricamento in corso"))), QStringLiteral("VisualizzaSuStringaComando"));
    CadCheck(m_cad->AggiungiDXFDWGSoloEntita(name), QStringLiteral("AggiungiDXFDWGSoloEntita"));
    // The project's drawing is replaced only once the new one is saved in its place.
    const int32_t saved = m_cad->Salva_disegno(dis);
    CadCheck(saved, QStringLiteral("Salva_disegno"));
    if (platform::failed(saved))
        return;
    QFile::remove(wcp);
    SetBackgroundPlanOn(true);
    if (m_drawingsList)
        m_drawingsList->Choices()->item(0)->setCheckState(Qt::Checked);
}

void Tmainform::ClearSurveyFiles()
{
    // The project's drawing goes with the survey: the CAD window's drawing is let go first, so
    // a user who keeps it (Cancel at its save question) keeps the survey as well.
    if (m_cad)
        CadCheck(m_cad->Nuovo_disegno(ProgramFile(QStringLiteral(".DIS"))), QStringLiteral("Nuovo_disegno"));
    auto *stations = qobject_cast<survey::TFormStazioni *>(m_editors.Editor(QStringLiteral("TFormStazioni")));
    shell::ClearSurveyFiles(m_baseName, [stations](const QString &stz) {
        if (!stations)
            return;
        stations->ResetForFile(stz, nullptr, true);
        stations->DeleteAllStations();
    });
}

void Tmainform::ShowPreferences(bool newProject)
{
    if (RefuseWhileEditorOpen())
        return;
    TDialogo_prefer dialog(this, newProject, LayerMenu(), [this](int index) { LayerChosen(index, false); });
    TSettingsEnvironment env;
    env.warn = [this](const QString &text) { dialogs::showWarning(this, text); };
    if (auto *stations = qobject_cast<survey::TFormStazioni *>(m_editors.Editor(QStringLiteral("TFormStazioni"))))
        env.upgradeReadings = [stations](const QString &stz, kelvast::IComKelvast *) {
            stations->ResetForFile(stz, nullptr, true);
            stations->UpgradeReadingFileNames();
            stations->ResetForFile(QString(), nullptr, true);
        };
    // The settings a new project starts with and those the dialog saves: one action.
    foundation::RunSaveAction([&] {
        dialog.SetProject(m_baseName, m_cad.get(), [this](int32_t status, const QString &member) { CadCheck(status, member); }, env);
        dialogs::execDialog(dialog);
    });
    // The dialog rebuilt the submenu; the layer box shows the same names and the checked one.
    QStringList names;
    int checked = -1;
    const QList<QAction *> items = LayerMenu()->actions();
    for (int i = 0; i < items.size(); ++i) {
        names << items[i]->text();
        if (items[i]->isChecked() && checked < 0)
            checked = i;
    }
    m_layerBox->clear();
    m_layerBox->addItems(names);
    m_layerBox->setCurrentIndex(checked);
}

void Tmainform::RebuildLayerMenu(const QStringList &layers)
{
    TDialogo_prefer::FillLayerMenu(LayerMenu(), layers, [this](int index) { LayerChosen(index, false); });
    m_layerBox->clear();
    m_layerBox->addItems(layers);
    m_layerBox->setCurrentIndex(layers.isEmpty() ? -1 : 0);
}

void Tmainform::SelectLayer(int index)
{
    const QList<QAction *> items = LayerMenu()->actions();
    for (int i = 0; i < items.size(); ++i)
        items[i]->setChecked(i == index);
    if (index >= 0 && index < m_layerBox->count())
        m_layerBox->setCurrentIndex(index);
}

void Tmainform::LayerChosen(int index, bool fromBox)
{
    const int count = static_cast<int>(LayerMenu()->actions().size());
    if (AnyEditorVisible()) {
        // The box has moved already and a clicked item has toggled itself: the other of the two
        // still shows the layer in force, and both go back to it.
        const int kept = fromBox ? CurrentLayerIndex() : m_layerBox->currentIndex();
        ShowError(TranslateText(QStringLiteral("CHIUDI GLI ALTRI DIALOGHI !")));
        SelectLayer(kept >= 0 && kept < count ? kept : 0);
        return;
    }
    SelectLayer(index >= 0 && index < count ? index : 0);
}

int Tmainform::CurrentLayerIndex() const
{
    const QList<QAction *> items = LayerMenu()->actions();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return i;
    return 0;
}

QString Tmainform::CurrentLayerName() const
{
    const QList<QAction *> items = LayerMenu()->actions();
    const int index = CurrentLayerIndex();
    return index < items.size() ? QString(items[index]->text()).remove(u'&') : QString();
}

void RegisterProjectCommands(Tmainform &w, TCommandRegistry &r)
{
    using R = TCommandRule;
    auto askAbandon = [&w] {
        if (w.RefuseWhileEditorOpen())
            return false;
        if (!w.ProjectOpen())
            return true;
        return dialogs::messageBox(&w, TranslateText(QStringLiteral("Sei sicuro di Abbandonare il progetto : ")) + w.BaseName(),
                                   QString(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No)
               == dialogs::Yes;
    };

    // "Nuovo Progetto"
    r.Register(QStringLiteral("Nuovo2"), R::Free, AsOneAction([&w, askAbandon](QAction *) {
        if (!askAbandon())
            return;
        bool dialogAsked = false;
        const QString top = askTopName(&w, QStringLiteral("Nuovo"), dialogAsked);
        if (top.isEmpty() || !mayReplace(&w, top, dialogAsked))
            return;
        // A project another program has open is never replaced under it.
        const auto claim = w.ClaimProject(baseOf(top));
        if (!claim)
            return;
        // Only a project that exists is replaced; with no ".TOP" nothing is deleted. The project
        // open until now is closed first, its drawing's question before anything: a user who
        // keeps the drawing keeps both projects as they were.
        if (QFileInfo::exists(top)) {
            w.CloseProject();
            DeleteProjectFamily(baseOf(top));
        }
        if (w.OpenProject(top)) {
            w.ShowPreferences(true);
            w.UpdateRecentMenu();
        }
    }));

    // "Apri Progetto"
    r.Register(QStringLiteral("Apri2"), R::Free, [&w, askAbandon](QAction *) {
        if (!askAbandon())
            return;
        const QString chosen = dialogs::openFileName(&w, QString(), QString(), kTopFilter);
        if (chosen.isEmpty())
            return;
        if (w.OpenProject(chosen)) {
            w.ShowPreferences(false);
            w.UpdateRecentMenu();
        }
    });

    // "Trova Progetto": the project file picked from a search of a whole volume.
    r.Register(QStringLiteral("TrovaProgetto1"), R::Free, [&w, askAbandon](QAction *) {
        if (!askAbandon())
            return;
        const QString chosen = FindFile(QStringLiteral("*.top"), true, &w);
        if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
            return;
        if (w.OpenProject(chosen)) {
            w.ShowPreferences(false);
            w.UpdateRecentMenu();
        }
    });

    // "Project manager"
    r.Register(QStringLiteral("Collegamenti1"), R::Free, [&w](QAction *) {
        if (!w.ProjectOpen()) {
            w.ShowError(TranslateText(QStringLiteral("Non e stato caricato nessun progetto")));
            return;
        }
        if (w.RefuseWhileEditorOpen())
            return;
        QString plan;
        EditExternalLinks(w.BaseName(), plan, &w);
        w.LoadBackground(plan);
        w.LoadDxfFileList(w.BaseName());
    });

    // "Duplica progetto": the duplicate is not opened.
    r.Register(QStringLiteral("Duplica"), R::Free, [&w](QAction *) {
        if (!w.ProjectOpen()) {
            w.ShowError(TranslateText(QStringLiteral("Non e stato caricato nessun progetto")));
            return;
        }
        bool dialogAsked = false;
        const QString top = askTopName(&w, w.BaseName() + QStringLiteral("1"), dialogAsked);
        if (top.isEmpty())
            return;
        if (baseOf(top).compare(w.BaseName(), Qt::CaseInsensitive) == 0) {
            w.ShowError(TranslateText(QStringLiteral("Non puoi duplicare lo stesso file")));
            return;
        }
        if (!mayReplace(&w, top, dialogAsked))
            return;
        const auto claim = w.ClaimProject(baseOf(top));
        if (!claim)
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        DuplicateProject(w.BaseName(), top);
    });

    r.Register(QStringLiteral("chiudi"), R::Free, [&w](QAction *) {
        if (w.ConfirmCloseProject())
            w.CloseProject();
    });
    r.Register(QStringLiteral("menu_esci"), R::Free, [&w](QAction *) { w.close(); });

    r.Register(QStringLiteral("preferenze"), R::Free, [&w](QAction *) { w.ShowPreferences(false); });

    // "Salva lo sfondo corrente come default"
    r.Register(QStringLiteral("Salvadesktop1"), R::Free, [&w](QAction *) {
        if (!w.ProjectOpen() || !w.Cad())
            return;
        if (dialogs::messageBox(&w, TranslateText(QStringLiteral("Sei sicuro di modificare lo sfondo di progetto con l attuale ? ")),
                                QString(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No)
            == dialogs::Yes)
            w.CadCheck(w.Cad()->Salva_disegno(w.BaseName() + QStringLiteral(".DIS")), QStringLiteral("Salva_disegno"));
    });
}

} // namespace shell
