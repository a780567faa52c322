// The main window: a multiple-document frame that owns every editor of the program, offers them
// through its menus and tool bars, and opens, creates and closes projects.
#pragma once

#include "cadserver/api/IComKelvast.h"
#include "platform/widgets/handlers.h"
#include "shell/Commands.h"
#include "shell/EditorTable.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "shell/d_about.h"
#include "shell/form_plotra.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <memory>

namespace Ui {
class mainform;
}
namespace terrain {
class TDialogo_DTM;
}
class QAction;
class QComboBox;
class QListWidget;
class QMenu;
class QToolBar;
class QTranslator;
namespace platform {
class TFileLock;
}

namespace shell {

class TRtfMainForm;

class Tmainform : public QMainWindow
{
    Q_OBJECT

public:
    explicit Tmainform(QWidget *owner = nullptr);
    ~Tmainform() override;

    // Number of items of the "Progetto" menu when the window was created; items after them
    // are recent projects.
    int FixedFileMenuCount() const { return m_fixedFileMenuCount; }
    // True when the dictionary of the current language was loaded at start.
    bool Translated() const { return m_translated; }

    // The one-shot start-up at the first idle moment: creates the child windows and binds the
    // CAD server, then opens the project the command line (or the recent list) names.
    void FirstIdle();
    // The CAD host window, the editors of the table; false when the program cannot go on.
    bool CreateChildForms();
    // Creates and shows a CAD host window inside the main window; null when its server could not
    // be bound (the user has been told).
    TFormPlotra *CreateCadHost();

    TFormPlotra *CadHost() const { return m_cadHost; }
    // The CAD server interface every editor receives.
    const platform::TComPtr<kelvast::IComKelvast> &Cad() const { return m_cad; }
    bool ProjectOpen() const { return m_projectOpen; }
    const QString &BaseName() const { return m_baseName; }
    const TEditorHolder &Editors() const { return m_editors; }
    // The about box while it stands as the splash (until the first idle moment).
    QWidget *Splash() const { return m_splash; }
    // The drawings list, created with the editors and kept for the run.
    TDialogoTraccDisegni *DrawingsList() const { return m_drawingsList; }
    // The terrain model dialog the "Gestione Modello numerico" command shows; null otherwise.
    terrain::TDialogo_DTM *CurrentDtm = nullptr;

    // The text window: created with the editors, without owner (so never counted as an open
    // editor), and kept for the whole run.
    TRtfMainForm *TextWindow() const;

    // True when a window owned by the main window, other than a CAD host window, is visible.
    bool AnyEditorVisible() const;
    // Those windows, in creation order.
    QList<QWidget *> VisibleEditors() const;
    // Shows "CHIUDI GLI ALTRI DIALOGHI !" and answers true while an editor is visible; the
    // editors that block are then brought to the front, the last one active.
    bool RefuseWhileEditorOpen();
    // The editor restored when minimised, raised above the main window and made active.
    static void BringToFront(QWidget *editor);
    // Deletes the project's survey files before an import (the stations through their editor).
    void ClearSurveyFiles();
    // Enables the tool buttons that need a project (the first eight of "Files" stay enabled).
    void EnableToolButtons(bool flag);
    // Loads (false) or saves (true) the tool bars' layout in section "FINESTRATOOLS".
    void ToolbarLayout(bool save);

    // --- project (open, close, recent list, log)
    // False when the project stays closed: the user kept the drawing, or another program has
    // the project open (the user has been told who).
    bool OpenProject(const QString &path);
    // The lock of the project of that base name, held for as long as the answer is kept: the
    // open project's own, else a new one. Null, after telling the user who holds it, when
    // another program has that project open; every command that writes into a project's files
    // (opening, replacing, duplicating onto it) holds one first.
    std::shared_ptr<platform::TFileLock> ClaimProject(const QString &base);
    void CloseProject();
    bool ConfirmCloseProject();
    // Each CAD window holding work of the user's own commands not on file asks to save it
    // (save, discard, cancel); false when the user cancels one.
    bool QueryKeepDrawings();
    void UpdateRecentMenu();
    void OpenRecentClick(QAction *sender);
    // A line in the project's log; a log that cannot be written is told once per project, where
    // warn (not beside an error box of its own).
    void WriteLog(const QString &text, bool warn = true);
    void LoadDxfFileList(const QString &base);
    // The background plan: "*" puts the project's default drawing back, an existing drawing
    // becomes the project's drawing, anything else only switches the plan off.
    void LoadBackground(const QString &name);
    // "Preferenze": new project (no sender) or existing one.
    void ShowPreferences(bool newProject);
    // The "SCELTA STRATO" items and the layer box rebuilt from the layer names, the first checked.
    void RebuildLayerMenu(const QStringList &layers);
    // Checks the layer item of that position (and the layer box).
    void SelectLayer(int index);
    // The user chose a layer in the layer box or in "SCELTA STRATO": refused while an editor
    // is open (its points belong to the layer it was opened on), the checked item stays.
    void LayerChosen(int index, bool fromBox);
    // The first checked layer item (0 when none) and its caption.
    int CurrentLayerIndex() const;
    QString CurrentLayerName() const;

    // The drawings list's callback: the plan layers its ticked entries name, in the list's order
    // (the first two entries run whatever their state).
    void DrawPlanLayers(QListWidget *choices);
    void DrawStationLinksLayer();
    void DrawTraversesLayer();
    // The first entry of the drawings list: the background plan switched on or off, and a new
    // drawing from the prototype in force.
    void SetBackgroundPlan(bool on);

    // A status of the CAD server: members the server does not offer yet print their text on the
    // CAD command line and in the log and the command goes on; any other failure raises.
    void CadCheck(int32_t status, const QString &member);

    // "Disponi orizzontali" and "Disponi verticali": every document window, the CAD host
    // windows included even when minimised or hidden, shown and laid out one under the other
    // (horizontal) or side by side (vertical) over the whole client area.
    void TileChildWindows(Qt::Orientation orientation);

    // Shows the error box "Funzione non disponibile in questa versione : " + caption.
    void NotAvailable(const QString &caption);
    void ShowError(const QString &message);

    // Tool bars in component order, and the menu of layers.
    QList<QToolBar *> ToolBars() const;
    QMenu *LayerMenu() const;
    QComboBox *LayerBox() const { return m_layerBox; }

    // The dispatcher of every menu item and tool button.
    void RunCommand(const QString &itemName, QAction *sender);

    // The application-wide handler: logs the message, then shows it.
    void EventiApplicazioneException(QWidget *where, const QString &message);

    // The main window's controls for the command families.
    Ui::mainform &Form() { return *ui; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormClose();
    bool FormCloseQuery();
    void setProjectMenusEnabled(bool on);
    // The "Finestre" menu ends with one item per open editor.
    void rebuildWindowList();
    // Without a window manager that keeps owned windows above their owner, the open editors are
    // raised again whenever the main window comes up.
    void keepEditorsAbove();

    std::unique_ptr<Ui::mainform> ui;
    // Released last, once every editor has saved what it keeps.
    std::shared_ptr<platform::TFileLock> m_projectLock;
    QHash<QString, std::weak_ptr<platform::TFileLock>> m_claims; // by lock file
    std::unique_ptr<QTranslator> m_qtTranslator;
    QPointer<TFormPlotra> m_cadHost;
    QPointer<TAboutBox> m_splash;
    QPointer<TDialogoTraccDisegni> m_drawingsList;
    QPointer<TRtfMainForm> m_textWindow;
    platform::TComPtr<kelvast::IComKelvast> m_cad;
    TEditorHolder m_editors;
    TCommandRegistry m_commands;
    QComboBox *m_layerBox = nullptr;
    QMenu *m_typeMenu = nullptr;  // menutiposez
    QMenu *m_floatMenu = nullptr; // PopupStrumentiFloat
    QList<QAction *> m_windowListItems; // the open editors at the end of "Finestre"
    platform::handlers::TReporter m_previousReporter;
    bool m_firstIdleDone = false;
    bool m_projectOpen = false;
    QString m_baseName;
    QString m_logWarnedFor;
    int m_fixedFileMenuCount = 0;
    bool m_translated = false;
    bool m_closed = false;
    bool m_closing = false;
};

// The program's start, right after the application object: its numbers with the point whatever
// the desktop's language (foundation::UseProgramNumbers).
void UseProgramNumbers();

} // namespace shell
