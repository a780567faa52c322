// The main window: start-up, editors, tool bars, the command dispatcher and shut-down.
#include "shell/mainunit.h"
#include "shell/DtmPorts.h"
#include "shell/ParentNames.h"

#include "shell/FormStavix.h"
#include <QCheckBox>

#include "ui_mainunit.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/U_Stato_form.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/DialogoTabulati.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/icons.h"
#include "shell/ProjectFiles.h"
#include "shell/REMain.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "shell/d_about.h"
#include "shell/form_plotra.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QTextEdit>
#include <QToolButton>
#include <QtDebug>
#include <algorithm>

namespace shell {

using drawing::TranslateText;

namespace {

const QString kToolbarSection = QStringLiteral("FINESTRATOOLS");

// The icon of each tool button, by item name: the system's theme for the common actions, the
// program's own for surveying and road design.
const QHash<QString, QString> &toolIconNames()
{
    static const QHash<QString, QString> names = {
        {"toolnuovo", "document-new"}, {"Toolapri", "document-open"}, {"ToolButton8", "edit-find"},
        {"ToolDuplica", "edit-copy"}, {"ToolChiudi", "document-close"}, {"ToolHelp", "help-contents"},
        {"ToolButton40", "applications-internet"}, {"ToolEditor", "accessories-text-editor"},
        {"Tool_preferenze", "configure"}, {"Tool_stampeTabulati", "document-print"},
        {"Tool_stampeComputi", "view-statistics"}, {"ToolButton47", "project-development"},
        {"ToolButton51", "tvx-background-default"},
        {"ToolButton1", "document-import"}, {"ToolButton3", "document-export"}, {"ToolButton4", "tvx-total-station"},
        {"ToolButton5", "tvx-recorder"}, {"ToolButton6", "tvx-stations"}, {"ToolButton7", "tvx-station-link"},
        {"ToolButton53", "smartphone"},
        {"ToolButton9", "tvx-field-book"}, {"ToolButton41", "tvx-offsets"}, {"ToolButton10", "tvx-resection"},
        {"ToolButton11", "tvx-hansen"}, {"ToolButton12", "tvx-intersection"}, {"ToolButton13", "distribute-graph"},
        {"ToolButton14", "tvx-coordinates"}, {"ToolButton15", "tvx-compute-coordinates"}, {"ToolButton43", "tvx-plan-drawing"},
        {"ToolButton2", "view-list-details"}, {"ToolButton33", "draw-polyline"},
        {"ToolButton16", "view-list-details"}, {"ToolButton34", "document-properties"}, {"ToolButton17", "tvx-alignment"},
        {"ToolButton39", "tvx-edges"}, {"ToolButton18", "tvx-cross-section"}, {"ToolButton45", "map-flat"},
        {"ToolButton46", "tvx-model-3d"}, {"ToolButton52", "tvx-speed-diagram"},
        {"ToolButton20", "draw-polygon"},
        {"ToolButton36", "tvx-dtm-boundary"}, {"ToolButton35", "tvx-dtm-breaklines"}, {"ToolButton22", "tvx-dtm"},
        {"ToolButton23", "tvx-volumes"}, {"ToolButton19", "tvx-model-3d"},
        {"ToolButton25", "tvx-stake"}, {"ToolButton26", "tvx-section-from-dtm"}, {"ToolButton27", "tvx-section-areas"},
        {"ToolButton28", "tvx-typical-section"}, {"ToolButton29", "tvx-section-sheet"},
        {"ToolButton37", "tvx-grade-line"}, {"ToolButton38", "tvx-profile-from-sections"},
        {"ToolButton48", "tvx-profile-from-dtm"}, {"ToolButton49", "tvx-profile-polyline"},
        {"ToolButton30", "tvx-section-drawing"}, {"ToolButton31", "tvx-cross-section-drawing"},
        {"ToolButton50", "tvx-cut-fill"}, {"ToolButton32", "tvx-profile-drawing"},
        {"ToolButton21", "tvx-borehole"}, {"ToolButton24", "document-swap"}, {"ToolButton44", "tvx-model-3d"},
    };
    return names;
}

// The fallback icon when no theme has the button's: its initials on the tool bar's colour.
QIcon makeIcon(const QString &caption, const QColor &colour)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(150));
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 4, 4);
    QString letters;
    for (const QString &word : caption.split(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), Qt::SkipEmptyParts))
        if (letters.size() < 2)
            letters += word.at(0).toUpper();
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, letters);
    return QIcon(pm);
}

QString plainCaption(const QAction *item)
{
    QString text = item->text();
    text.remove(u'&');
    return text;
}

} // namespace

Tmainform::Tmainform(QWidget *owner)
    : QMainWindow(owner), ui(std::make_unique<Ui::mainform>())
{
    ui->setupUi(this);
    m_previousReporter = platform::handlers::setReporter(
        [this](QWidget *where, const QString &message) { EventiApplicazioneException(where, message); });
    // A project file read as damaged text is written over only on the user's yes; a store that
    // could not be written when it was let go is told, not only logged.
    foundation::TBigIniFile::SetDamagedOverwriteQuestion([this](const QString &file) {
        QWidget *where = QApplication::activeWindow();
        return platform::dialogs::askYesNo(
            where ? where : this,
            TranslateText(QStringLiteral("Il file %1 era danneggiato quando è stato letto: salvarlo con i soli dati letti ?")).arg(file));
    });
    foundation::TBigIniFile::SetWriteFailureHandler([this](const QString &message) { ShowError(message); });
    // A section's ground from a terrain model is checked against what the model gives along its
    // trace, not against the whole model.
    InstallModelGroundProbe();
    BindParentNames(*this);
    bindHandlers();
    FormCreate();
    qApp->installEventFilter(this);
}

void Tmainform::FormCreate()
{
    setCentralWidget(ui->ClientArea);
    setWindowTitle(QApplication::applicationDisplayName());
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Tool bars jump to their places: the sliding layout animation can run on after a bar it
    // moves is hidden or gone, and the bar positions are kept as plain numbers anyway.
    setAnimated(false);

    // A settings file that cannot be read leaves the defaults: the program still starts.
    try {
        foundation::LoadSettings();
    } catch (const foundation::ETerravox &e) {
        ShowError(e.message());
    }
    m_fixedFileMenuCount = static_cast<int>(ui->File1->actions().size());
    // The demonstration projects' folder is where file dialogs start, when it is installed.
    if (const QString demo = platform::dataFolder() + QStringLiteral("/RUZorar"); QFileInfo(demo).isDir())
        QDir::setCurrent(demo);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);

    // Without a translator or its dictionary the window keeps its Italian texts.
    QString why;
    m_translated = drawing::InitTranslator(platform::executablePath(), false, &why);
    if (m_translated) {
        m_qtTranslator = std::make_unique<drawing::TNRPQtTranslator>();
        QCoreApplication::installTranslator(m_qtTranslator.get());
        try {
            drawing::TranslateForm(this);
        } catch (const std::exception &e) {
            qWarning() << "translation of the main window stopped:" << e.what();
        }
    } else if (!why.isEmpty()) {
        qWarning() << "texts stay in Italian:" << why;
    }
    // Qt's own dialogs and buttons speak the program's language (Italian while no translator is bound).
    if (!drawing::InstallQtTranslations(m_translated ? drawing::TranslatorLanguage() : QString()))
        qWarning() << "Qt's own texts stay in English: no system translation for" << drawing::TranslatorLanguage();
    m_splash = new TAboutBox(this);
    m_splash->ShowAsSplash();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    EnableToolButtons(false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // An unreadable layout leaves the bars where the window put them.
    try {
        ToolbarLayout(false);
    } catch (const foundation::ETerravox &e) {
        qWarning().noquote() << "tool bar layout not read:" << e.message();
    }
    // The one-shot idle handler: the event loop runs it once the window is up.
    QTimer::singleShot(0, this, &Tmainform::FirstIdle);
}

Tmainform::~Tmainform()
{
    FormClose();
    m_cad.reset();
    // The host releases the server (and with it the server's window) while it still exists.
    delete m_cadHost.data();
    foundation::TBigIniFile::SetDamagedOverwriteQuestion(nullptr);
    foundation::TBigIniFile::SetWriteFailureHandler(nullptr);
}

// --- start-up ------------------------------------------------------------------------------

void Tmainform::FirstIdle()
{
    if (m_firstIdleDone)
        return;
    m_firstIdleDone = true;
    const bool created = CreateChildForms();
    if (created && m_textWindow) {
        KeepMenuBarClear(m_textWindow, this);
        m_textWindow->showMinimized();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    delete m_splash.data();
    if (!created) {
        // Nothing is saved: the program ends at once.
        m_closed = true;
        QCoreApplication::exit(1);
        return;
    }
    platform::handlers::guarded(this, [this] {
        QString tail = foundation::CommandLineTail().trimmed();
        bool siblingLaunch = false;
        if (tail == QStringLiteral("<MWOMR=LCZVIM>")) {
            siblingLaunch = true;
            tail.clear();
        }
        if (tail.size() < 2) {
            // Projects are written with ".TOP": the extension is looked up in any case.
            if (!foundation::RecentProjects.isEmpty()
                && !platform::findFileCaseless(foundation::RecentProjects.first() + QStringLiteral(".top")).isEmpty()) {
                if (OpenProject(foundation::RecentProjects.first())) {
                    ShowPreferences(false);
                    if (siblingLaunch) {
                        RunCommand(QStringLiteral("InportadaStavix1"), nullptr);
                        // The structures arrive with the terrain model's drawing shown.
                        if (auto *list = qobject_cast<TFormStavix *>(Editors().Editor(QStringLiteral("TFormStavix"))))
                            if (!list->CheckVisDTM()->isChecked())
                                list->CheckVisDTM()->click();
                    }
                }
            }
        } else if (QFileInfo(tail).isFile() && OpenProject(tail)) {
            ShowPreferences(false);
        }
    });
}

bool Tmainform::CreateChildForms()
{
    setWindowTitle(QStringLiteral("VIATRIX  2026"));
    m_cadHost = CreateCadHost();
    if (!m_cadHost)
        return false;
    m_cad = m_cadHost->Cad();
    // The text window has no owner; closing it only minimises it.
    m_textWindow = new TRtfMainForm();
    foundation::ApplyListingFormat(*m_textWindow->Editor());
    m_textWindow->Editor()->document()->setModified(false);
    m_textWindow->SetCloseMode(TRtfMainForm::caMinimize);
    const bool created = platform::handlers::guarded(this, [this] {
        m_editors.CreateAll(this, m_cad.get(), LayerMenu(), EditorTable());
    });
    if (!created)
        return false;
    InstallMountingCrossfallCheck(*this);
    m_drawingsList = new TDialogoTraccDisegni(this);
    m_drawingsList->SetCallback([this](QListWidget *choices) { DrawPlanLayers(choices); });
    m_projectOpen = false;
    m_baseName.clear();
    UpdateRecentMenu();
    return true;
}

TFormPlotra *Tmainform::CreateCadHost()
{
    auto *host = new TFormPlotra();
    QMdiSubWindow *sub = ui->ClientArea->addSubWindow(host);
    // The host only minimises when closed; it goes with the main window.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWindowTitle(host->windowTitle());
    sub->showMaximized();
    bool bound = false;
    try {
        bound = host->FormCreate();
    } catch (const platform::EOleSysError &e) {
        ShowError(e.message());
    }
    if (!bound) {
        ui->ClientArea->removeSubWindow(host);
        delete host;
        delete sub;
        return nullptr;
    }
    sub->setWindowTitle(host->windowTitle());
    return host;
}

// --- handlers ------------------------------------------------------------------------------

void Tmainform::bindHandlers()
{
    using platform::handlers::connectHandler;
    for (const TCommandFamily family : CommandFamilies())
        family(*this, m_commands);

    const QList<QAction *> actions = findChildren<QAction *>();
    for (QAction *item : actions) {
        if (item->isSeparator() || item->menu() || item->objectName().isEmpty())
            continue;
        const QString forwards = item->property("forwardsTo").toString();
        if (!forwards.isEmpty()) {
            // A forwarding button behaves exactly as its menu item (disabled with it, too).
            QAction *target = findChild<QAction *>(forwards);
            Q_ASSERT(target);
            connectHandler(item, &QAction::triggered, this, [target] { target->trigger(); });
            continue;
        }
        const QString shared = item->property("sharesHandlerOf").toString();
        const QString name = shared.isEmpty() ? item->objectName() : shared;
        connectHandler(item, &QAction::triggered, this, [this, name, item] { RunCommand(name, item); });
    }
    // The menu bar's "Preferenze" is a command item without submenu.
    ui->preferenze->setProperty("projectMenu", true);

    // The layer box of "Sezioni" and the drop-down of "Sezioni Tipo".
    m_layerBox = new QComboBox(ui->ToolBar5);
    m_layerBox->setObjectName(QStringLiteral("lista_strato"));
    m_layerBox->addItem(QStringLiteral("Raccordo"));
    m_layerBox->setMinimumWidth(120);
    ui->ToolBar5->insertWidget(ui->ToolBar5->actions().value(0), m_layerBox);
    connectHandler(m_layerBox, &QComboBox::activated, this, [this](int index) { LayerChosen(index, true); });

    m_typeMenu = new QMenu(this);
    m_typeMenu->setObjectName(QStringLiteral("menutiposez"));
    m_typeMenu->addAction(ui->STANDARD2);
    m_typeMenu->addAction(ui->SCAVORETI2);
    ui->ToolButton28->setMenu(m_typeMenu);
    if (auto *button = qobject_cast<QToolButton *>(ui->ToolBar5->widgetForAction(ui->ToolButton28)))
        button->setPopupMode(QToolButton::MenuButtonPopup);

    m_floatMenu = new QMenu(this);
    m_floatMenu->setObjectName(QStringLiteral("PopupStrumentiFloat"));
    m_floatMenu->addAction(QStringLiteral("Disponi orizzontale"));
    m_floatMenu->addAction(QStringLiteral("Disponi Verticale"));

    connectHandler(ui->SelectLANGUAGE, &QMenu::aboutToShow, this, [this] { RunCommand(QStringLiteral("SelectLANGUAGE"), nullptr); });
    connect(ui->Finestre1, &QMenu::aboutToShow, this, [this] { rebuildWindowList(); });

    static const QColor kColours[] = {QColor(0x2e, 0x6d, 0xa4), QColor(0x3c, 0x8d, 0x40), QColor(0x8e, 0x5a, 0x1e),
                                      QColor(0x6a, 0x3d, 0x9a), QColor(0xb0, 0x3a, 0x2e), QColor(0x1f, 0x78, 0x78)};
    int bar = 0;
    for (QToolBar *toolBar : ToolBars()) {
        toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        toolBar->setIconSize(QSize(24, 24));
        for (QAction *button : toolBar->actions()) {
            if (button->isSeparator() || button->objectName().isEmpty())
                continue;
            QIcon icon = platform::icons::ThemeIcon(toolIconNames().value(button->objectName()));
            button->setIcon(icon.isNull() ? makeIcon(button->text(), kColours[bar % 6]) : icon);
        }
        ++bar;
    }
}

void Tmainform::RunCommand(const QString &itemName, QAction *sender)
{
    const TCommand *command = m_commands.Find(itemName);
    QAction *item = findChild<QAction *>(itemName);
    // Commands of the editor menus are refused while an editor is open, whether built or not.
    bool editorCommand = command ? command->rule == TCommandRule::EditorCommand : true;
    if (!command && item) {
        // The item's top menu: items of "Progetto", "Setting", "Finestre" and "Aiuto" refuse nothing.
        QWidget *top = nullptr;
        for (QObject *o : item->associatedObjects())
            if (auto *m = qobject_cast<QMenu *>(o))
                top = m;
        while (top && qobject_cast<QMenu *>(top->parentWidget()))
            top = top->parentWidget();
        for (const QMenu *free : {ui->File1, ui->Setting, ui->Finestre1, ui->Aiuto})
            if (top == free)
                editorCommand = false;
    }
    if (editorCommand && RefuseWhileEditorOpen())
        return;
    if (!command) {
        NotAvailable(item ? plainCaption(item) : itemName);
        return;
    }
    command->run(sender ? sender : item);
}

bool Tmainform::RefuseWhileEditorOpen()
{
    if (!AnyEditorVisible())
        return false;
    ShowError(TranslateText(QStringLiteral("CHIUDI GLI ALTRI DIALOGHI !")));
    // The user is shown which window stands in the way.
    for (QWidget *editor : VisibleEditors())
        BringToFront(editor);
    return true;
}

void Tmainform::BringToFront(QWidget *editor)
{
    if (!editor)
        return;
    if (editor->isMinimized())
        editor->showNormal();
    editor->raise();
    editor->activateWindow();
}

void Tmainform::rebuildWindowList()
{
    for (QAction *a : std::as_const(m_windowListItems)) {
        ui->Finestre1->removeAction(a);
        delete a;
    }
    m_windowListItems.clear();
    const QList<QWidget *> open = VisibleEditors();
    if (open.isEmpty())
        return;
    m_windowListItems.append(ui->Finestre1->addSeparator());
    for (QWidget *editor : open) {
        QString title = editor->windowTitle().trimmed();
        if (title.isEmpty())
            title = editor->objectName();
        QAction *a = ui->Finestre1->addAction(title.replace(u'&', QStringLiteral("&&")));
        a->setProperty("editorWindow", QVariant::fromValue<QObject *>(editor));
        QPointer<QWidget> target(editor);
        connect(a, &QAction::triggered, this, [target] { BringToFront(target.data()); });
        m_windowListItems.append(a);
    }
}

void Tmainform::keepEditorsAbove()
{
    for (QWidget *editor : VisibleEditors())
        editor->raise();
    // A menu opened by the click stays above them: raised under it, its items could not be
    // seen nor clicked.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->raise();
}

bool Tmainform::eventFilter(QObject *watched, QEvent *event)
{
    // Every editor of the main window opens below its menu and tool bars the first time it is
    // shown (modal dialogs stand over the window anyway and are left where they open).
    if (event->type() == QEvent::Show && !event->spontaneous() && isVisible()) {
        auto *window = qobject_cast<QWidget *>(watched);
        if (window && window != this && window->isWindow() && window->parentWidget() == this && !window->isModal()
            && !qobject_cast<QMenu *>(window) && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip
            && window != m_splash.data() && !window->property("placedBelowBars").toBool()) {
            window->setProperty("placedBelowBars", true);
            KeepMenuBarClear(window, this);
        }
    }
    // A click anywhere in the main window (the CAD window above all) may bring it over the
    // editors when no window manager stacks owned windows: they go back on top, without
    // taking the keyboard.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::WindowActivate)
        && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->window() == this)
            QMetaObject::invokeMethod(this, [this] { keepEditorsAbove(); }, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

TRtfMainForm *Tmainform::TextWindow() const
{
    return m_textWindow.data();
}

bool Tmainform::AnyEditorVisible() const
{
    return !VisibleEditors().isEmpty();
}

QList<QWidget *> Tmainform::VisibleEditors() const
{
    QList<QWidget *> open;
    const QList<QWidget *> owned = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : owned) {
        if (!w->isWindow() || !w->isVisible() || qobject_cast<const QMenu *>(w) || qobject_cast<const TFormPlotra *>(w)
            || w == m_splash.data())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::ToolTip || type == Qt::Popup)
            continue;
        open.append(w);
    }
    return open;
}

void Tmainform::NotAvailable(const QString &caption)
{
    ShowError(TranslateText(QStringLiteral("Funzione non disponibile in questa versione")) + QStringLiteral(" : ") + caption);
}

void Tmainform::ShowError(const QString &message)
{
    platform::dialogs::showError(this, message);
}

void Tmainform::EventiApplicazioneException(QWidget *where, const QString &message)
{
    qCritical().noquote() << "handler of" << (where ? where->objectName() : QStringLiteral("(no window)")) << "failed:" << message;
    // One failure, one box: a log that cannot be written either (a full disk) is not told beside it.
    WriteLog(message, false);
    platform::dialogs::showError(where ? where : this, message);
}

void Tmainform::CadCheck(int32_t status, const QString &member)
{
    if (!foundation::CadCheck(m_cad.get(), status, member))
        WriteLog(foundation::CadNotOfferedText(member));
}

// --- tool bars -----------------------------------------------------------------------------

QList<QToolBar *> Tmainform::ToolBars() const
{
    return {ui->ToolTop1, ui->Toolbarlibrettidati, ui->ToolBar1, ui->ToolBar8, ui->ToolBar2, ui->ToolBar3,
            ui->ToolBar4, ui->ToolBar5, ui->ToolBar7, ui->ToolBar6, ui->ToolBar9};
}

QMenu *Tmainform::LayerMenu() const
{
    return ui->SceltaStrato1;
}

void Tmainform::EnableToolButtons(bool flag)
{
    for (QToolBar *toolBar : ToolBars()) {
        int index = 0;
        for (QAction *button : toolBar->actions()) {
            if (button->isSeparator() || button->objectName().isEmpty())
                continue;
            if (toolBar == ui->ToolTop1 && index++ < 8)
                continue;
            button->setEnabled(flag);
        }
    }
}

void Tmainform::ToolbarLayout(bool save)
{
    foundation::Tconfigurazione ini;
    if (save) {
        for (QToolBar *t : ToolBars()) {
            const QString n = t->objectName();
            ini.WriteBool(kToolbarSection, n, t->isVisible() && !t->isFloating());
            ini.WriteInteger(kToolbarSection, n + QStringLiteral("LEFT"), t->x());
            ini.WriteInteger(kToolbarSection, n + QStringLiteral("TOP"), t->y());
            ini.WriteInteger(kToolbarSection, n + QStringLiteral("WIDTH"), t->width());
        }
        ini.UpdateFile();
        return;
    }
    // While the user's file has no layout, the shipped one (every bar docked) is used.
    QStringList keys;
    ini.ReadSection(kToolbarSection, keys);
    std::unique_ptr<foundation::TBigIniFile> shipped;
    foundation::TBigIniFile *source = &ini;
    if (keys.isEmpty()) {
        shipped = std::make_unique<foundation::TBigIniFile>(ProgramFile(QStringLiteral(".INI")));
        source = shipped.get();
    }
    struct Place {
        QToolBar *bar;
        bool visible;
        int left, top;
    };
    QList<Place> places;
    for (QToolBar *t : ToolBars()) {
        const QString n = t->objectName();
        places.append({t, source->ReadBool(kToolbarSection, n, false), source->ReadInteger(kToolbarSection, n + QStringLiteral("LEFT"), 0),
                       source->ReadInteger(kToolbarSection, n + QStringLiteral("TOP"), 0)});
    }
    // Docked bars go row by row (by their top), left to right within a row.
    std::stable_sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    int row = places.isEmpty() ? 0 : places.first().top;
    for (const Place &p : places) {
        removeToolBar(p.bar);
        if (p.visible && p.top != row) {
            addToolBarBreak(Qt::TopToolBarArea);
            row = p.top;
        }
        addToolBar(Qt::TopToolBarArea, p.bar);
        p.bar->setVisible(p.visible);
    }
}

// --- windows -------------------------------------------------------------------------------

void Tmainform::TileChildWindows(Qt::Orientation orientation)
{
    QMdiArea *area = ui->ClientArea;
    const QList<QMdiSubWindow *> windows = area->subWindowList(QMdiArea::CreationOrder);
    QList<QMdiSubWindow *> shown;
    for (QMdiSubWindow *sub : windows) {
        // A CAD host window is never lost: closed (minimised) or hidden, it comes back here.
        if (!sub->isVisible() && !qobject_cast<TFormPlotra *>(sub->widget()))
            continue;
        sub->showNormal();
        shown.append(sub);
    }
    if (shown.isEmpty())
        return;
    const QRect all = area->viewport()->rect();
    const int n = static_cast<int>(shown.size());
    for (int i = 0; i < n; ++i) {
        QRect r;
        if (orientation == Qt::Horizontal) {
            const int top = all.height() * i / n;
            r = QRect(0, top, all.width(), all.height() * (i + 1) / n - top);
        } else {
            const int left = all.width() * i / n;
            r = QRect(left, 0, all.width() * (i + 1) / n - left, all.height());
        }
        shown[i]->setGeometry(r);
    }
    area->setActiveSubWindow(shown.first());
}

// --- shut-down -----------------------------------------------------------------------------

void Tmainform::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    bool allowed = false;
    platform::handlers::guarded(this, [&] { allowed = FormCloseQuery(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool Tmainform::FormCloseQuery()
{
    activateWindow();
    if (RefuseWhileEditorOpen())
        return false;
    // The user's own drawing and text first: saved, let go, or kept with the program running.
    return QueryKeepDrawings() && (!m_textWindow || m_textWindow->QueryKeepUserText()) && ConfirmCloseProject();
}

bool Tmainform::QueryKeepDrawings()
{
    for (QMdiSubWindow *sub : ui->ClientArea->subWindowList()) {
        auto *host = qobject_cast<TFormPlotra *>(sub->widget());
        if (!host || !host->Cad())
            continue;
        bool mayGo = true;
        const int32_t status = host->Cad()->RichiestaChiusura(&mayGo);
        CadCheck(status, QStringLiteral("RichiestaChiusura"));
        if (!platform::failed(status) && !mayGo)
            return false;
    }
    return true;
}

void Tmainform::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    try {
        ToolbarLayout(true);
    } catch (const foundation::ETerravox &e) {
        // The settings file's own save below reports the same file.
        qWarning().noquote() << "tool bar layout not saved:" << e.message();
    }
    // The main window goes without its close question only when the program is ended from
    // elsewhere (its close is refused while an editor is open). The road template archive keeps
    // its edits in its fields until it closes: it is closed as by the user, so the template
    // shown is saved, before it is freed.
    if (QWidget *archive = m_editors.Editor(QStringLiteral("TFormArchivioSezioniTipo")); archive && archive->isVisible())
        archive->close();
    if (QWidget *trench = m_editors.Editor(QStringLiteral("TFormArchivioSezioniReti")); trench && trench->isVisible())
        trench->close();
    m_editors.ReleaseAll();
    if (m_qtTranslator)
        QCoreApplication::removeTranslator(m_qtTranslator.get());
    try {
        drawing::DoneTranslator();
    } catch (const std::exception &e) {
        qWarning() << "closing the translator:" << e.what();
    }
    delete m_textWindow.data();
    if (m_projectOpen)
        WriteLog(QStringLiteral("FINE SESSIONE"));
    try {
        foundation::SaveSettings();
    } catch (const foundation::ETerravox &e) {
        ShowError(e.message());
    }
    platform::handlers::setReporter(std::move(m_previousReporter));
}

void UseProgramNumbers()
{
    foundation::UseProgramNumbers();
}

} // namespace shell
