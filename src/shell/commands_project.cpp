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
#include "platform/core/fileset.h"
#include "platform/core/folders.h"
#include "platform/core/leftovers.h"
#include "platform/core/safefile.h"
#include "platform/widgets/dialogs.h"
#include "shell/ProjectFiles.h"
#include "shell/D_Lista_CollegamentiExt.h"
#include "shell/d_TrovaFile.h"
#include "shell/d_prefer.h"
#include "shell/form_plotra.h"
#include "shell/ProjectSettings.h"
#include "survey/core/StationList.h"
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
#include <QSet>
#include <QtDebug>
#include <algorithm>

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

// The projects refused in this run because an unfinished action in their folder could not be
// undone: the tidy tells each leftover once and does not try it again in this run, so the
// project stays refused until the program starts again.
QSet<QString> g_notApplied;

bool sameFolder(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return ca.isEmpty() || cb.isEmpty() ? QDir::cleanPath(a) == QDir::cleanPath(b) : ca == cb;
}


// What the tidies reported of the project's folder (base's). The reports of other folders (a
// file read elsewhere) concern no project the user opens here: they are let go.
std::vector<platform::LeftoverReport> leftoversOf(const QString &base)
{
    const QString folder = QFileInfo(base).absolutePath();
    std::vector<platform::LeftoverReport> out;
    for (platform::LeftoverReport &r : platform::takeLeftoverReports())
        if (sameFolder(r.folder, folder))
            out.push_back(std::move(r));
    return out;
}

// The tidy before a command writes into a folder: what it did is said in one box.
void tellLeftovers(QWidget *parent, const QString &base)
{
    platform::tidyAfterKilledSavesOfFamily(base);
    const QString told = platform::describeLeftoverReports(leftoversOf(base));
    if (!told.isEmpty())
        dialogs::showWarning(parent, told);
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
    } else if (result == platform::TFileLock::Result::StaleReadOnly) {
        // The program that had it open is gone, but its lock cannot be removed from a folder
        // where nothing can be written: nobody can save there, so the project opens unguarded,
        // and the user is told why the lock stays.
        const platform::TLockHolder holder = lock->holder();
        dialogs::showWarning(this, TranslateText(QStringLiteral("Il progetto %1 è rimasto bloccato dal programma %2 (processo %3), che non è più in esecuzione, "
                                                                "in una cartella in sola lettura: il blocco non può essere tolto."))
                                           .arg(QDir::toNativeSeparators(base), holder.program.isEmpty() ? QStringLiteral("?") : holder.program,
                                                QString::number(holder.pid))
                                       + u'\n'
                                       + TranslateText(QStringLiteral("Il progetto viene aperto, ma nella cartella %1 nessun file può essere scritto."))
                                             .arg(QDir::toNativeSeparators(QFileInfo(base).absolutePath())));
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
    const QString topFile = base + QStringLiteral(".TOP");
    const bool hadSettings = QFileInfo::exists(topFile);
    platform::tidyAfterKilledSavesOfFamily(base);
    // What the tidy did, or could not do, is said in one box. An unfinished action that could
    // not be undone (a read-only folder) leaves the project half-written: it is not opened, and
    // its files stay as they are until the folder lets the action be undone.
    const std::vector<platform::LeftoverReport> leftovers = leftoversOf(base);
    const QString told = platform::describeLeftoverReports(leftovers);
    const QString folder = QFileInfo(base).absolutePath();
    const bool notApplied = std::any_of(leftovers.begin(), leftovers.end(),
                                        [](const platform::LeftoverReport &r) { return r.kind == platform::LeftoverReport::Kind::NotApplied; });
    if (notApplied || g_notApplied.contains(base)) {
        g_notApplied.insert(base);
        ShowError(TranslateText(QStringLiteral("Il progetto %1 non può essere aperto: un'operazione non conclusa non può essere annullata "
                                               "perché la cartella %2 non permette modifiche."))
                      .arg(QDir::toNativeSeparators(base), QDir::toNativeSeparators(folder))
                  + (told.isEmpty() ? QString() : QStringLiteral("\n\n") + told) + QStringLiteral("\n\n")
                  + TranslateText(QStringLiteral("I file sono stati lasciati come sono. Il progetto potrà essere aperto al prossimo avvio del "
                                                 "programma, quando la cartella permetterà di annullare l'operazione.")));
        return false;
    }
    // A project whose settings file an unfinished action had made (a "Nuovo Progetto" killed
    // half-way) is gone once that action is undone: there is nothing left to open, and the user
    // is told so, never that the project is an old one.
    if (hadSettings && !QFileInfo::exists(topFile)) {
        ShowError(TranslateText(QStringLiteral("Il progetto %1 non esiste più: era stato creato da un'operazione non conclusa, che è stata annullata."))
                      .arg(QDir::toNativeSeparators(base))
                  + (told.isEmpty() ? QString() : QStringLiteral("\n\n") + told));
        return false;
    }
    if (!told.isEmpty())
        dialogs::showWarning(this, told);
    // The new project's drawing comes first, before anything of the project open until now is
    // changed: a user who keeps the drawing (Cancel at its save question) stops the opening
    // here with that project as it was. Before it, only the prototypes it starts from are
    // copied into the new project, where missing (never over a file): one action with the new
    // drawing, so that an opening stopped there takes them away again and a cancelled "Nuovo"
    // leaves nothing behind.
    {
        platform::FileSet prototypes;
        prototypes.setName(TranslateText(QStringLiteral("Apri Progetto")));
        const platform::FileSetScope copying(prototypes);
        CopyProjectPrototypes(base);
        if (m_cad)
            CadCheck(m_cad->Nuovo_disegno(foundation::ProjectDisFileName(topFile)), QStringLiteral("Nuovo_disegno"));
        prototypes.commit();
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
    // Said once per project: the log must never stand in the way of the message it records. A
    // project opened unguarded lies where nothing can be written, which its opening said.
    if (!warn || m_logWarnedFor == m_baseName || (m_projectLock && !m_projectLock->held()))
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
    // The project's drawing is replaced only once the new one is saved in its place; it and its
    // settings, which the new plan leaves out, are kept by the action that runs.
    platform::FileFailure failure;
    if (!platform::keepInOpenFileSet(dis, &failure))
        throw foundation::EInOutError(platform::describeFileFailure(failure));
    const int32_t saved = m_cad->Salva_disegno(dis);
    CadCheck(saved, QStringLiteral("Salva_disegno"));
    if (platform::failed(saved))
        return;
    if (!platform::removeFile(wcp, &failure))
        throw foundation::EInOutError(platform::describeFileFailure(failure));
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
    // A project opened unguarded lies where nothing can be written (said at its opening).
    dialog.SetReadOnly(!newProject && m_projectLock && !m_projectLock->held());
    TSettingsEnvironment env;
    env.warn = [this](const QString &text) { dialogs::showWarning(this, text); };
    if (auto *stations = qobject_cast<survey::TFormStazioni *>(m_editors.Editor(QStringLiteral("TFormStazioni"))))
        env.upgradeReadings = [stations](const QString &stz, kelvast::IComKelvast *) {
            // Each station's readings under their old name copied to the name of this version,
            // through the file set of the preferences' action: a kill or a failure leaves the
            // names as they were, and the upgrade runs again at the next opening.
            stations->ResetForFile(stz, nullptr, true);
            survey::TStationList &list = stations->List();
            list.LoadStations();
            for (int r = 1; r <= list.StationCount(); ++r) {
                const QString name = list.GetStationRow(r).name;
                const QString old = platform::findFileCaseless(list.OldReadingsFile(name));
                // A station that never had readings has no old file: the others are still copied.
                if (!old.isEmpty())
                    CopyProjectFile(old, foundation::StationFileName(stz, name));
            }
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
        platform::nameOpenAction(TranslateText(QStringLiteral("Nuovo Progetto")));
        // What an unfinished action left of the project goes first, as at its opening: the
        // files this command sets aside are then the ones the user saw.
        tellLeftovers(&w, baseOf(top));
        // Only a project that exists is replaced; with no ".TOP" nothing is deleted. The project
        // open until now is closed first, its drawing's question before anything: a user who
        // keeps the drawing keeps both projects as they were. Its files are set aside in this
        // action, with everything the new project gets, so that a kill at any step (the
        // preferences' window open among them) leaves the old project, or the new one whole.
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

    // "Project manager": the links and the plan they name, one action (a kill or a failure
    // while the plan replaces the drawing leaves the links, the drawing and its settings as they
    // were).
    r.Register(QStringLiteral("Collegamenti1"), R::Free, AsOneAction([&w](QAction *) {
        if (!w.ProjectOpen()) {
            w.ShowError(TranslateText(QStringLiteral("Non e stato caricato nessun progetto")));
            return;
        }
        if (w.RefuseWhileEditorOpen())
            return;
        platform::nameOpenAction(TranslateText(QStringLiteral("Project manager")));
        QString plan;
        EditExternalLinks(w.BaseName(), plan, &w);
        w.LoadBackground(plan);
        w.LoadDxfFileList(w.BaseName());
    }));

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
        tellLeftovers(&w, baseOf(top));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        foundation::RunSaveAction([&] {
            platform::nameOpenAction(TranslateText(QStringLiteral("Duplica progetto")));
            DuplicateProject(w.BaseName(), top);
        });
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
            != dialogs::Yes)
            return;
        // The server writes the drawing itself; the action keeps the old one first.
        foundation::RunSaveAction([&w] {
            platform::nameOpenAction(TranslateText(QStringLiteral("Salva lo sfondo corrente come default")));
            const QString dis = w.BaseName() + QStringLiteral(".DIS");
            if (platform::FileFailure failure; !platform::keepInOpenFileSet(dis, &failure))
                throw foundation::EInOutError(platform::describeFileFailure(failure));
            w.CadCheck(w.Cad()->Salva_disegno(dis), QStringLiteral("Salva_disegno"));
        });
    });
}

} // namespace shell
