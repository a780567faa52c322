// The CAD window: creation and start-up, the bindings of its controls, the surface picture the
// engine draws on, closing and destruction, and the bottom bar's layer list. The window's other
// concerns live beside it in Fomcad<Concern>.cpp; the command families in Fomcad<Family>.cpp.
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/d_form_messaggi.h"
#include "cadserver/window/d_Raster.h"
#include "cadserver/window/d_vxk.h"
#include "cadserver/window/d_vxk_param.h"

#include "ui_Fomcad.h"

#include "cadserver/api/CadEventChannel.h"
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad_p.h"
#include "cadserver/window/Hint_MESSaggi.h"
#include "cadserver/window/RedrawProgress.h"
#include "cadserver/window/d_simboli.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/inizializzaCad.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/core/automation.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/icons.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <QtDebug>
#include <algorithm>

namespace kelvast {

using drawing::CadDisplaySettings;
using drawing::TranslateText;
using platform::handlers::connectHandler;
using platform::handlers::guarded;
using platform::handlers::shiftStateOf;
using platform::winmsg::THandle;

namespace {

// What a handler of the CAD window throws reaches the user as the engine's messages do, in the
// hint at the mouse; the handlers of other windows keep the reporter that was there before.
struct TWindowReporter {
    platform::handlers::TReporter next;

    void operator()(QWidget *where, const QString &message) const
    {
        for (QWidget *w = where; w; w = w->parentWidget()) {
            if (auto *form = qobject_cast<TFormcad *>(w)) {
                qWarning().noquote() << "handler of the CAD window failed:" << message;
                form->ShowEngineMessage(message);
                return;
            }
            // A window of its own (the script window, a dialog) is not part of the CAD window.
            if (w->isWindow())
                break;
        }
        if (next) {
            next(where, message);
            return;
        }
        qCritical().noquote() << "handler of" << (where ? where->objectName() : QStringLiteral("(no window)")) << "failed:" << message;
        platform::dialogs::showError(where, message);
    }
};

// Once per process, whoever installed a reporter before or after.
void installWindowReporter()
{
    platform::handlers::TReporter current = platform::handlers::setReporter(nullptr);
    if (current.target<TWindowReporter>()) {
        platform::handlers::setReporter(std::move(current));
        return;
    }
    platform::handlers::setReporter(TWindowReporter{std::move(current)});
}

} // namespace

// --- creation and start-up -------------------------------------------------------------------------

namespace {

// Icons of the tool buttons from the icon theme, by button name. A button whose icon no theme
// has keeps its short text; so do the keys of the calculator pad and the views named by axes.
void setToolIcons(QWidget *form)
{
    static const char *const kIcons[][2] = {
        {"Defaultbutt", "process-stop"}, {"Ridisegnabutt", "view-refresh"}, {"Zoomex", "zoom-fit-best"},
        {"Zoom_in_butt", "zoom-in"}, {"Zoom_Out_butt", "zoom-out"}, {"ZoomWbutt", "zoom-select"},
        {"Panbutt", "transform-browse"}, {"ScalaVista_butt", "zoom-original"}, {"ButtZoomprec", "zoom-previous"},
        {"Butt_UNDO", "edit-undo"}, {"NuovoButt", "document-new"}, {"Apributt", "document-open"},
        {"Salvabutt", "document-save"}, {"Chiudibutt", "document-close"}, {"InsertFilebutt", "list-add"},
        {"ListaVFilesDXFbutt", "view-list-details"}, {"ExportFilebutt", "document-export"},
        {"CopiaClipButt", "select-rectangular"}, {"butt_stampa", "document-print"},
        {"Butt_Set_stampa", "document-print-preview"}, {"buttCopia", "edit-copy"}, {"butt_incolla", "edit-paste"},
        {"Cancellabutt", "edit-delete"}, {"mod_dim_Text_butt", "format-font-size-more"},
        {"ButtModPropEntita", "document-properties"}, {"Trasla_but", "transform-move"}, {"Ruota_butt", "transform-rotate"},
        {"Scala_sel_butt", "transform-scale"}, {"Specchia_sel_butt1", "object-flip-horizontal"},
        {"Copia_sel_butt1", "edit-copy"}, {"mod_text_butt", "document-edit"}, {"Spezzabutt", "path-break-apart"},
        {"taglia_butt", "edit-cut"}, {"butt_editPoli", "edit-node"}, {"Misura_dist_butt", "measure"},
        {"Misura_ang_butt", "snap-angle"}, {"Layersbutt", "layer-visible-on"}, {"Variabilibutt", "configure"},
        {"coloreButt", "color-management"}, {"SceltaFontbutt", "preferences-desktop-font"},
        {"butt_ScelteUtente", "system-run"}, {"Help_butt", "help-contents"}, {"About_butt", "help-about"},
        {"SnapGridbutt", "view-grid"}, {"SnapOrtobutt", "snap-orthogonal"}, {"SnapNodobutt", "snap-nodes-cusp"},
        {"SnapInterbutt", "snap-intersection"}, {"SnapEstrbutt", "snap-extension"},
        {"SnapMetabutt", "snap-nodes-midpoint"}, {"Snap_centro_cerchio", "snap-nodes-center"},
        {"snap_prolung", "snap-guideline"}, {"VicinoSelbut", "edit-select"}, {"FinestraSelbut", "edit-select-lasso"},
        {"AnnullaSelbut", "edit-select-none"}, {"LineaButt", "draw-line"}, {"polibutt", "draw-polyline"},
        {"buttHermite", "draw-bezier-curves"}, {"quadbutt", "draw-rectangle"}, {"polgono_vuoto_butt", "draw-polygon"},
        {"CerchiPbutt", "draw-circle"}, {"archipbutt", "draw-halfcircle2"}, {"Testobutt", "draw-text"},
        {"riempi_sel_butt", "format-fill-color"}, {"Quota_butt", "tool-measure"}, {"NodoButt", "draw-cross"},
        {"butt_solid", "draw-triangle"}, {"butt_ELLISST", "draw-ellipse"}, {"Butt_reticolo_2", "view-grid"},
        {"Estrudi_butt", "draw-cuboid"}, {"Butt_Gruppo", "object-group"}, {"Butt_Inser_Blocco", "insert-link"},
        {"LeggiBMPbutt", "insert-image"}, {"SaveBMPbutt", "document-save-as"}, {"CloseBMPbutt", "document-close"},
        {"TraslaBMPbutt", "transform-move"}, {"ruotaBMPbutt", "object-rotate-right"}, {"ScalaBmpButt", "transform-scale"},
    };
    for (const auto &entry : kIcons) {
        auto *button = form->findChild<QToolButton *>(QString::fromLatin1(entry[0]));
        if (!button)
            continue;
        const QIcon icon = platform::icons::ThemeIcon(QString::fromLatin1(entry[1]));
        if (!icon.isNull()) {
            button->setIcon(icon);
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    }
}

} // namespace

TFormcad::TFormcad(QWidget *parent, Qt::WindowFlags flags, THandle parentHandle)
    : QWidget(parent, flags), ui(std::make_unique<Ui::Formcad>()), m_parentHandle(parentHandle)
{
    // A parametric dialog opened for another window is not this one's.
    ForgetParametricDialog();
    ui->setupUi(this);
    setToolIcons(this);
    setupMenus();
    bindHandlers();
    FormCreate();
}

TFormcad *TFormcad::CreateHosted(QWidget *owner, bool border, THandle parentHandle)
{
    TFormcad *form = nullptr;
    if (parentHandle < 1) {
        form = new TFormcad(owner, Qt::Window, 0);
    } else {
        QWidget *parent = platform::winmsg::widgetOf(parentHandle);
        if (!parent)
            throw drawing::EPlotraException(TranslateText(QStringLiteral("La finestra contenitore non esiste")));
        form = new TFormcad(parent, Qt::Widget, parentHandle);
        if (border) {
            // A child keeps a visible frame when asked for one.
            form->setContentsMargins(3, 3, 3, 3);
            form->setStyleSheet(QStringLiteral("kelvast--TFormcad { border: 3px outset palette(mid); }"));
        }
        form->setGeometry(parent->rect());
    }
    form->setObjectName(QStringLiteral("Formcad"));
    if (parentHandle < 1)
        form->showMaximized();
    else
        form->show();
    form->RebuildSurface();
    // The window is up: typing goes to its command line, as after every printed line.
    form->FocusCommandLine();
    // Without the translator the window stays in its own language.
    form->translateWindow();
    return form;
}

TFormcad::~TFormcad()
{
    FormDestroy();
    endSurfacePainter();
    if (m_engine) {
        m_engine->OnAfterRedraw = nullptr;
        m_engine->OnRedrawProgress = nullptr;
        m_engine->OnMessage = nullptr;
        m_engine->OnGeoreferenceRaster = nullptr;
    }
    // The structural dialogs work on the engine: they go before it.
    ForgetParametricDialog();
    qDeleteAll(findChildren<Tdialogo_vxk_param *>());
    qDeleteAll(findChildren<TDialogo_VXK *>());
    // The symbol window draws into the engine: it goes first.
    m_symbolWindow.reset();
    m_engine.reset();
    m_scriptWindow.reset();
    drawing::DoneTranslator();
}

// The menus the form file does not hold.
void TFormcad::setupMenus()
{
    m_coordMenu = new QMenu(this);
    m_coordMenu->setObjectName(QStringLiteral("Menu_tipoCoord"));
    for (const char *caption : {"Assolute < Xv, Yv,  Zv >", "Relative < dXv, dYv, dZv >", "Polari  < Dist, Ang., Zv >",
                                "Polari rel. <dDist, Ang, Zv >", "Mondo < Xw, Yw, Zw >"}) {
        QAction *a = m_coordMenu->addAction(QString::fromUtf8(caption));
        a->setCheckable(true);
    }
}

void TFormcad::bindHandlers()
{
    TCadImage *image = ui->image1;
    image->OnMouseDown = [this](QMouseEvent *e) {
        const uint8_t shift = shiftStateOf(e);
        const QPoint at = e->position().toPoint();
        guarded(this, [&] {
            image1MouseMove(shift, at.x(), at.y());
            image1MouseDown(e->button(), shift);
        });
    };
    image->OnMouseMove = [this](QMouseEvent *e) {
        const uint8_t shift = shiftStateOf(e);
        const QPoint at = e->position().toPoint();
        guarded(this, [&] { image1MouseMove(shift, at.x(), at.y()); });
    };
    image->OnMouseUp = [this](QMouseEvent *e) {
        const uint8_t shift = shiftStateOf(e);
        guarded(this, [&] { image1MouseUp(e->button(), shift); });
    };
    image->OnMouseEnter = [this] { guarded(this, [this] { image1MouseEnter(); }); };
    image->OnMouseLeave = [this] { guarded(this, [this] { image1MouseLeave(); }); };
    image->OnResized = [this] {
        // A drawing half read or written is not redrawn: the surface follows at the job's end.
        if (m_fileJobs > 0) {
            m_resizeWaiting = true;
            return;
        }
        guarded(this, [this] { RebuildSurface(); });
    };
    image->OnWheel = [this](QWheelEvent *e) {
        bool taken = false;
        guarded(this, [&] { taken = FormMouseWheel(e->angleDelta().y()); });
        e->setAccepted(taken);
    };

    // The combo box is the line edit's focus proxy: the keyboard's keys reach the combo box,
    // which hands them on to its line edit without passing that one's filters.
    ui->Edit_INPUT->installEventFilter(this);
    // The history is not a word list: completing typed text from it would run an old line.
    ui->Edit_INPUT->setCompleter(nullptr);

    connectHandler(ui->Defaultbutt, &QToolButton::clicked, this, &TFormcad::DefaultbuttClick);
    for (const TSnapButton &b : snapButtons()) {
        auto *button = findChild<QToolButton *>(QString::fromLatin1(b.name));
        connectHandler(button, &QToolButton::clicked, this, [this, button] { SnapLibbuttClick(button); });
    }
    connectHandler(ui->SceltaSnapZ, &QComboBox::activated, this, &TFormcad::SceltaSnapZChange);
    connectHandler(ui->Snap_othoLocaleButt, &QToolButton::clicked, this, &TFormcad::Snap_othoLocaleButtClick);
    connectHandler(ui->VicinoSelbut, &QToolButton::clicked, this, [this] { VicinoSelbutClick(ui->VicinoSelbut); });
    connectHandler(ui->VicinoDEselbut, &QToolButton::clicked, this, [this] { VicinoSelbutClick(ui->VicinoDEselbut); });
    connectHandler(ui->FinestraSelbut, &QToolButton::clicked, this, [this] { FinestraSelbutClick(ui->FinestraSelbut); });
    connectHandler(ui->FinestraDEselbut, &QToolButton::clicked, this, [this] { FinestraSelbutClick(ui->FinestraDEselbut); });
    connectHandler(ui->AnnullaSelbut, &QToolButton::clicked, this, &TFormcad::AnnullaSelbutClick);
    connectHandler(ui->butt_sel_layer_da_Entita, &QToolButton::clicked, this, &TFormcad::CommandLayerFromEntity);
    connectHandler(ui->listalayer, &QComboBox::activated, this, &TFormcad::ListaLayerChange);
    connectHandler(ui->buttTipoCoord, &QToolButton::clicked, this, &TFormcad::buttTipoCoordClick);
    connectHandler(m_coordMenu, &QMenu::triggered, this, &TFormcad::MenuCoordAssoluteClick);
    bindToolbars();
    makeRibbonRowsScroll();
    bindViewControls();
    bindRasterControls();
    bindMenus();
    bindSettings();
}

void TFormcad::FormCreate()
{
    installWindowReporter();
    // The cursor picture and the coordinate hint float over the surface and let the mouse through.
    ui->DrawCursore->raise();
    ui->HintCoordinate->raise();
    // The cursor picture is a small black cross whose centre marks the point.
    QPixmap cross(15, 15);
    cross.fill(Qt::transparent);
    {
        QPainter painter(&cross);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(7, 0, 7, 14);
        painter.drawLine(0, 7, 14, 7);
    }
    ui->DrawCursore->setText(QString());
    ui->DrawCursore->setPixmap(cross);
    ui->DrawCursore->setFixedSize(cross.size());
    ui->DrawCursore->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->HintCoordinate->setAttribute(Qt::WA_TransparentForMouseEvents);
    Setup();
}

bool TFormcad::translateWindow()
{
    const QString library = platform::modulePathOf(reinterpret_cast<const void *>(&TFormcad::CreateHosted));
    if (!drawing::InitTranslator(library, false))
        return false;
    drawing::TranslateForm(this);
    return true;
}

void TFormcad::Setup()
{
    // 1-3
    m_popupEnabled = 0;
    m_lastMouseEvent = 0;
    m_mouseInside = 0;
    m_dragInput = 0;
    m_refreshPanelAtEnd = 0;
    m_selectionStep = 0;
    m_clickSelects = 1;
    setWindowTitle(QStringLiteral("Kelvast CAD"));
    m_lastShift = 0;
    m_vectorCopyViaFile = 0;
    m_hiddenLineEngine = 0;
    m_dateHint = {};
    RepeatAction = nullptr;
    m_prompts.clear();
    m_savedPrompts.clear();
    m_mainReceiver = 0;
    m_inputReceiver = 0;
    m_inputCode = 0;
    m_maxPoints = 0;
    m_pointCount = 0;
    m_nestedInput = 0;
    // 4
    ui->decimale_tasto_butt->setText(QStringLiteral(".")); // the program writes numbers with the point
    // 5
    setSurfaceCursor(1);
    // 7
    m_anchorPixel = m_cursorPixel = m_mousePixel = m_downPixel = m_mouseScreen = m_orbitPixel = QPoint(0, 0);
    m_worldCursor = TRpoint{};
    // 8
    const drawing::TCadDisplaySettings &settings = CadDisplaySettings();
    m_backgroundColour = settings.cfg_ColoreSfondo;
    m_rubberColour = 0;
    m_xorColour = ~m_backgroundColour;
    ui->HintCoordinate->setStyleSheet(settings.cfg_ColoreSfondo <= 10 ? QStringLiteral("color: #FFFFFF;")
                                                                       : QStringLiteral("color: #000000;"));
    // 10-11
    m_pointAction = nullptr;
    m_moveAction = nullptr;
    m_endAction = nullptr;
    m_restartAction = nullptr;
    m_optionsAction = nullptr;
    m_afterSelectionAction = nullptr;
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    m_savedKeyAction = nullptr;
    m_inputActive = 0;
    m_rubberVisible = 0;
    m_rubberKind = rbNone;
    m_snapActive = 1;
    m_snapResult = 1;
    m_coordinateType = 4;
    const QList<QAction *> items = m_coordMenu->actions();
    for (QAction *a : items)
        a->setChecked(false);
    items[4]->setChecked(true);
    ui->Panel_Coordinate->setToolTip(items[4]->text());
    ui->Edit_INPUT->setToolTip(items[4]->text());
    // 12
    m_blockWidth = m_blockHeight = 0;
    m_initialSnapFlags = 7;
    // 6, 13: the engine draws on the surface picture
    QSize size = ui->PanelClient->size().expandedTo(QSize(8, 8));
    ui->image1->SetSurface(QImage(size, QImage::Format_RGB32));
    ui->image1->Surface().fill(colourOf(m_backgroundColour));
    m_canvas = std::make_unique<QPainter>();
    startSurfacePainter();
    m_engine = std::make_unique<Tcadeng>(m_canvas.get(), size.width(), size.height(), m_backgroundColour, m_xorColour);
    m_engine->SnapFlags = static_cast<int32_t>(m_initialSnapFlags);
    m_engine->OnAfterRedraw = [this] { AfterRedraw(); };
    m_redrawProgress = std::make_unique<TRedrawProgress>(this, ui->image1);
    m_engine->OnRedrawProgress = [this](int64_t done, int64_t total) { m_redrawProgress->Step(done, total); };
    // The hook is kept aside too, so that restoring the notifications after a redraw brings it
    // back instead of the empty one the engine started with.
    m_engine->CanvasOnChange = [this] { updateSurface(QRect()); };
    m_engine->SavedCanvasOnChange = m_engine->CanvasOnChange;
    m_engine->RestoreCanvasNotify();
    m_engine->OnMessage = [this](const QString &text) { ShowEngineMessage(text); };
    m_engine->FileProgress = [this](const QString &phase, int64_t done, int64_t total) { showFileProgress(phase, done, total); };
    // Georeferencing asks the real coordinates of the picked points in the raster dialog.
    m_engine->OnGeoreferenceRaster = [this](TRasterFit &fit) {
        TDialogo_Raster dialog(this);
        return dialog.ExecuteGeoreference(fit);
    };
    // 14: the engine's messages show in the timed panel over the drawing
    if (!m_messageHint) {
        m_messageHint = new THint_messaggio(ui->PanelClient);
        m_messageHint->SetIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    }
    // 9
    ClearSurface();
    PrintCommandLine(QStringLiteral("Command :"));
    // 15: the script window, the symbol window and the property panel
    m_scriptWindow = std::make_unique<Tform_nrpCadInterprete>(this, static_cast<IScriptDrawing *>(this));
    m_symbolWindow.reset();
    m_symbolWindow = std::make_unique<TDialogo_simboli>(this, m_engine.get());
    m_structuralDataFolder.clear();
    m_structuralProgramFolder.clear();
    setupPropertyPanel();
    // 17-18
    fillLayerList();
    NewDrawing(QString());
    // 19
    m_printBlackWhite = 1;
    ui->HintCoordinate->setVisible(settings.cfg_HintCoordinate);
}

// --- the surface picture ---------------------------------------------------------------------

void TFormcad::startSurfacePainter()
{
    QImage &surface = ui->image1->Surface();
    if (m_canvas && !m_canvas->isActive() && !surface.isNull()) {
        m_canvas->begin(&surface);
        m_canvas->setRenderHint(QPainter::Antialiasing, false);
    }
}

void TFormcad::endSurfacePainter()
{
    if (m_canvas && m_canvas->isActive())
        m_canvas->end();
}

void TFormcad::updateSurface(const QRect &rect)
{
    if (!m_sheetUpdates)
        return;
    if (rect.isNull())
        ui->image1->update();
    else
        ui->image1->update(rect.adjusted(-2, -2, 2, 2));
}

void TFormcad::SetSheetUpdates(bool on)
{
    m_sheetUpdates = on;
    if (on) {
        m_engine->RestoreCanvasNotify();
        // What was drawn meanwhile is on the surface but not yet on the screen: it shows now
        // (the drawing is not redrawn). An editor that draws one group between the two calls,
        // with no redraw after, would otherwise leave it unseen until something else repaints.
        // A client that resumes after every point of a long series (letting events through for
        // its progress) would have the whole window painted once a point: from the eighth
        // resume in a row that comes sooner than kSheetInterval after the sheet was last shown,
        // it is shown at most every kSheetInterval, the last time when that has passed.
        constexpr int kSheetInterval = 50; // ms
        constexpr int kRapidResumes = 8;
        const bool rapid = m_sheetShown.isValid() && m_sheetShown.elapsed() < kSheetInterval;
        m_rapidResumes = rapid ? m_rapidResumes + 1 : 0;
        if (m_rapidResumes >= kRapidResumes) {
            if (!m_sheetTimer) {
                m_sheetTimer = new QTimer(this);
                m_sheetTimer->setSingleShot(true);
                connect(m_sheetTimer, &QTimer::timeout, this, [this] { showSheet(); });
            }
            if (!m_sheetTimer->isActive())
                m_sheetTimer->start(static_cast<int>(kSheetInterval - m_sheetShown.elapsed()));
            return;
        }
        showSheet();
    } else {
        m_engine->SuspendCanvasNotify();
    }
}

void TFormcad::ShowSurfaceChanges()
{
    updateSurface(QRect());
}

void TFormcad::showSheet()
{
    if (!m_sheetUpdates)
        return; // suspended again: the next resume shows it
    m_sheetShown.start();
    updateSurface(QRect());
}

void TFormcad::ClearSurface()
{
    ui->image1->Surface().fill(colourOf(m_backgroundColour));
    updateSurface(QRect());
}

void TFormcad::RebuildSurface()
{
    if (!m_engine)
        return;
    const QSize size = ui->image1->size().expandedTo(QSize(8, 8));
    endSurfacePainter();
    QImage surface(size, QImage::Format_RGB32);
    surface.fill(colourOf(m_backgroundColour));
    ui->image1->SetSurface(surface);
    startSurfacePainter();
    m_snapGuideDrawn = false;
    m_engine->Resize(ui->image1, m_canvas.get(), size.width(), size.height(), size.width(), size.height());
    if (m_rubberVisible)
        RefreshRubberBand();
    updateSurface(QRect());
}

void TFormcad::SetWindowBounds(int left, int top, int width, int height)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setGeometry(left, top, width, height);
    update();
    // The nested layouts settle on their posted requests: let them through before the surface
    // takes its new size.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    RebuildSurface();
    QApplication::restoreOverrideCursor();
}

void TFormcad::ShowEngineMessage(const QString &text)
{
    m_messageHint->ShowAt(m_mouseScreen.x(), m_mouseScreen.y(), text);
}

void TFormcad::AfterRedraw()
{
    SetWorldCursor(m_worldCursor);
    m_snapGuideDrawn = false;
    // A redraw ends a client's series: the sheet shows at once again when resumed.
    m_rapidResumes = 0;
}

bool TFormcad::HasSelection() const
{
    return !m_engine->Selection.empty() && m_engine->Selection[0] > 0;
}

void TFormcad::NewUndoLevel()
{
    m_engine->BeginUndoStep();
}

TCadImage *TFormcad::Surface() const
{
    return ui->image1;
}

// --- close, show, destroy, event codes -------------------------------------------------------

void TFormcad::closeEvent(QCloseEvent *event)
{
    platform::handlers::guarded(this, [this] { FormClose(); });
    // The window is never freed by closing: it is minimised and the client told.
    event->ignore();
    if (isWindow())
        showMinimized();
}

void TFormcad::FormClose()
{
    SendEventCode(m_mainReceiver, CadEventChannel::kWindowClosed);
}

void TFormcad::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { FormShow(); });
}

void TFormcad::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // The right dock panel's placement goes into the server settings, saved when the library
    // unloads.
    drawing::TCadDisplaySettings &settings = CadDisplaySettings();
    const QWidget *panel = ui->PannelloDestroImmagine;
    settings.panelVisible = panel->isVisible() && panel->width() > 32;
    settings.panelFloat = false;
    settings.panelLeft = panel->x();
    settings.panelTop = panel->y();
    settings.panelWidth = panel->width();
    settings.panelHeight = panel->height();
}

void TFormcad::SendEventCode(THandle window, int code)
{
    if (window != 0 && m_inputActive == 0)
        platform::winmsg::sendChar(window, code);
}

// --- bottom bar: the layer list --------------------------------------------------------------

void TFormcad::fillLayerList()
{
    ui->listalayer->clear();
    for (int i = 0; i < 1000; ++i)
        ui->listalayer->addItem((*m_engine->Layers)[static_cast<size_t>(i)].name());
    ui->listalayer->setCurrentIndex(m_engine->CurrentLayer);
}

void TFormcad::ListaLayerChange(int index)
{
    PrintCommandLine(TranslateText(QStringLiteral("Modifica layer corrente")));
    PrintCommandLine(TranslateText(QStringLiteral("Nuovo layer")) + QStringLiteral(" : ") + ui->listalayer->itemText(index));
    m_engine->CurrentLayer = index;
    PrintCommandPrompt();
}

void TFormcad::ShowCurrentLayer(int32_t layer)
{
    if (layer >= 0 && layer < ui->listalayer->count())
        ui->listalayer->setCurrentIndex(layer);
}

void TFormcad::ResizeBottomBar(int layerListWidth, int coordinatePanelWidth)
{
    // The command line takes what the two leave over: its layout stretch recomputes its width.
    ui->listalayer->setFixedWidth(std::clamp(layerListWidth, 0, 16777215));
    ui->Panel_Coordinate->setFixedWidth(std::clamp(coordinatePanelWidth, 0, 16777215));
    ui->Toolbassa->layout()->invalidate();
    update();
}

} // namespace kelvast
