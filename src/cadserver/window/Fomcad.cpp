// The CAD window: set-up, the point-input machine, the command line and the drawing surface.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/api/CadEventChannel.h"
#include "cadserver/window/CadImage.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/inizializzaCad.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/automation.h"
#include "platform/widgets/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QLoggingCategory>
#include <QCloseEvent>
#include <QCursor>
#include <QDate>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QToolTip>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvast {

using drawing::CadDisplaySettings;
using drawing::ClientCallbacks;
using platform::winmsg::THandle;
using drawing::TranslateText;

namespace {

constexpr double kPi = std::numbers::pi;

QColor colourOf(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QString asciiUpper(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

// The snap buttons and the bit each adds to the base flags.
struct TSnapButton {
    const char *name;
    uint32_t bit;
};
constexpr TSnapButton kSnapButtons[] = {
    {"SnapLibbutt", 0},          {"SnapGridbutt", 0x10},        {"SnapOrtobutt", 0x20},        {"SnapGridOrtobutt", 0x30},
    {"SnapNodobutt", 0x40},      {"SnapInterbutt", 0x80},       {"SnapEstrbutt", 0x100},       {"SnapPerpbutt", 0x200},
    {"SnapVicinobutt", 0x400},   {"SnapMetabutt", 0x800},       {"Snap_dinamico", 0x1000},     {"Snap_centro_cerchio", 0x2000},
    {"Snap_tangente", 0x4000},   {"Snap_Offset2D", 0x8000},     {"snap_prolung", 0x10000},     {"Snap_IntersezVirtuali", 0x20000},
    {"Snap_Orto2D", 0x80000},    {"Snap_Offset_Orto2D", 0x100000},
};
// Bits that ask for an object snap (grid and ortho bend the cursor but find no object).
constexpr uint32_t kObjectSnapBits = ~uint32_t(0x3F);

// The command words of the command line in the order they are tested, with the routine each
// starts; a routine this build lacks has no method and is reported as not available.
struct TCommandWord {
    QStringList words;
    const char *routine;
    void (TFormcad::*run)() = nullptr;
};
const QList<TCommandWord> &commandTable()
{
    static const QList<TCommandWord> table = {
        {{"ZOOM"}, "CommandZoom"},
        {{"PAN"}, "CommandPan"},
        {{"RIDISEGNA", "REGEN"}, "CommandRedraw", &TFormcad::CommandRedraw},
        {{"A", "U"}, "CommandUndo", &TFormcad::CommandUndo},
        {{"CANCELLA", "ERASE"}, "CommandErase"},
        {{"SPOSTA", "MOVE"}, "CommandMove"},
        {{"RUOTA", "ROTATE"}, "CommandRotate"},
        {{"SERIE", "ARRAY"}, "CommandArray"},
        {{"PROPRIETA", QStringLiteral("PROPRIET\u00E0"), "CAMBIA", "PROPERTIE", "CHANGE", "PROPERTIES", "PROPRIETA'"}, "CommandProperties"},
        {{"DIMTESTI", "DIMTEXT"}, "CommandDimText"},
        {{"OFFSET", "SFALSAMENTO"}, "CommandOffset"},
        {{"SCALA", "SCALE"}, "CommandScale"},
        {{"SPECCHIO", "MIRROR"}, "CommandMirror"},
        {{"COPIA", "COPY"}, "CommandCopy"},
        {{"DDEDIT"}, "CommandEditText"},
        {{"EDITPL", "PEDIT"}, "CommandEditPolyline"},
        {{"SPEZZATUTTO", "TRIMALL"}, "CommandTrimAll"},
        {{"TAGLIA", "TRIM"}, "CommandTrim"},
        {{"RACCORDO", "FILLET"}, "CommandFillet"},
        {{"CIMA", "CHAMFER"}, "CommandChamfer"},
        {{"ESTENDE", "EXTEND"}, "CommandExtend"},
        {{"STIRA", "STRETCH"}, "CommandStretch"},
        {{"COLLASSA2D", "FLAT2D"}, "CommandFlat2D"},
        {{"ESPLODI", "EXPLODE"}, "CommandExplode"},
        {{"LINEA", "LINE"}, "CommandLine"},
        {{"PLINEA", "PLINE"}, "CommandPolyline"},
        {{"SPLINE"}, "CommandSpline"},
        {{"HSPLINE"}, "CommandHermiteSpline"},
        {{"RETTANGOLO", "RECTANGLE"}, "CommandRectangle"},
        {{"RETTANGOLOP", "RETTANGLEFILL"}, "CommandFilledRectangle"},
        {{"POLIGONO", "POLYGON"}, "CommandPolygon"},
        {{"POLIG", "POLYG"}, "CommandFilledPolygon"},
        {{"RETTANGOLORUOTATO"}, "CommandRotatedRectangleDraw"},
        {{"ARCO", "ARC"}, "CommandArc"},
        {{"CERCHIO", "CIRCLE"}, "CommandCircle"},
        {{"ELLISSE", "ELLIPSE"}, "CommandEllipse"},
        {{"TESTO", "TEXT"}, "CommandText"},
        {{"QUOTA", "DIM"}, "CommandDim"},
        {{"DIMANGOLO", "DIMANGLE"}, "CommandDimAngle"},
        {{"RETINO", "HATCH"}, "CommandHatch"},
        {{"SQUADRO", "SQUARE"}, "CommandSquare"},
        {{"RETICOLO"}, "CommandReticolo"},
        {{"NODO", "POINT"}, "CommandPoint"},
        {{"SOLID"}, "CommandSolid"},
        {{"DIVIDI", "DIVIDE"}, "CommandDivide"},
        {{"3DFACE"}, "Command3DFace"},
        {{"REVSURF"}, "CommandRevSurf"},
        {{"LAYER"}, "CommandLayer"},
        {{"MODIVAR", "SETVAR"}, "CommandModivar"},
        {{"COPIACLIP", "COPYCLIP"}, "CommandCopyClip"},
        {{"STAMPA", "PRINT"}, "CommandPrint"},
        {{"NASCONDI", "HIDE"}, "CommandHide"},
        {{"RAGGRUPPA", "GROUP"}, "CommandGroup"},
        {{"BLOCCO", "BLOCK"}, "CommandBlock"},
        {{"INSERISCI", "INSERT"}, "CommandInsertSymbol"},
        {{"DIST"}, "CommandDist"},
        {{"AREA"}, "CommandArea"},
        {{"ID"}, "CommandId"},
        {{"INERZIE"}, "CommandInertia"},
        {{"CORRISPROP", "COPYPROP"}, "CommandCopyProperties"},
        {{"PURGE", "COMPATTA"}, "CommandPurge"},
        {{"SYSINFO", "INFOSISTEMA"}, "CommandSysInfo"},
        {{"COPIACLIPSELEZIONE"}, "CommandCopyClipSelection"},
        {{"INCOLLACLIPB"}, "CommandPasteClipboard"},
        {{"RETTANGOLOBXH"}, "CommandRectangleBxH"},
        {{"ELLISSE5P"}, "CommandEllipse5P"},
        {{"GRIGLIAXY"}, "CommandGridXY"},
        {{"SETCERCHIO3D"}, "SetCircles3D", &TFormcad::SetCircles3D},
        {{"SETCERCHIO2D"}, "SetCircles2D", &TFormcad::SetCircles2D},
    };
    return table;
}

} // namespace

// --- creation ---------------------------------------------------------------------------------

TFormcad::TFormcad(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags), ui(std::make_unique<Ui::Formcad>())
{
    ui->setupUi(this);
    ui->DrawCursore->raise();
    ui->HintCoordinate->raise();
    ui->DrawCursore->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->HintCoordinate->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_popupReturn = new QMenu(this);
    m_popupReturn->setObjectName(QStringLiteral("PopuMenuReturn"));
    m_entityMenu = new QMenu(this);
    m_entityMenu->setObjectName(QStringLiteral("Entita_menu"));
    m_coordMenu = new QMenu(this);
    m_coordMenu->setObjectName(QStringLiteral("Menu_tipoCoord"));
    for (const char *caption : {"Assolute < Xv, Yv,  Zv >", "Relative < dXv, dYv, dZv >", "Polari  < Dist, Ang., Zv >",
                                "Polari rel. <dDist, Ang, Zv >", "Mondo < Xw, Yw, Zw >"}) {
        QAction *a = m_coordMenu->addAction(QString::fromUtf8(caption));
        a->setCheckable(true);
    }
}

TFormcad *TFormcad::CreateHosted(QWidget *owner, bool border, THandle parentHandle)
{
    TFormcad *form = nullptr;
    if (parentHandle < 1) {
        form = new TFormcad(owner, Qt::Window);
    } else {
        QWidget *parent = platform::winmsg::widgetOf(parentHandle);
        if (!parent)
            throw drawing::EPlotraException(TranslateText(QStringLiteral("La finestra contenitore non esiste")));
        form = new TFormcad(parent, Qt::Widget);
        form->m_parentHandle = parentHandle;
        if (border) {
            // A child keeps a visible frame when asked for one.
            form->setContentsMargins(3, 3, 3, 3);
            form->setStyleSheet(QStringLiteral("kelvast--TFormcad { border: 3px outset palette(mid); }"));
        }
        form->setGeometry(parent->rect());
    }
    form->setObjectName(QStringLiteral("Formcad"));
    form->bindHandlers();
    form->Setup();
    if (parentHandle < 1)
        form->showMaximized();
    else
        form->show();
    form->RebuildSurface();
    // The window is up: typing goes to its command line, as after every printed line.
    form->FocusCommandLine();
    const QString library = platform::modulePathOf(reinterpret_cast<const void *>(&TFormcad::CreateHosted));
    if (drawing::InitTranslator(library, false))
        drawing::TranslateForm(form);
    return form;
}

TFormcad::~TFormcad()
{
    FormDestroy();
    endSurfacePainter();
    if (m_engine) {
        m_engine->OnAfterRedraw = nullptr;
        m_engine->OnMessage = nullptr;
    }
    m_engine.reset();
    m_scriptWindow.reset();
    drawing::DoneTranslator();
}

void TFormcad::bindHandlers()
{
    TCadImage *image = ui->image1;
    image->OnMouseDown = [this](QMouseEvent *e) {
        uint8_t shift = 0;
        if (e->modifiers() & Qt::ShiftModifier)
            shift |= ssShift;
        if (e->modifiers() & Qt::AltModifier)
            shift |= ssAlt;
        if (e->modifiers() & Qt::ControlModifier)
            shift |= ssCtrl;
        if (e->buttons() & Qt::LeftButton)
            shift |= ssLeft;
        if (e->buttons() & Qt::RightButton)
            shift |= ssRight;
        if (e->buttons() & Qt::MiddleButton)
            shift |= ssMiddle;
        if (e->type() == QEvent::MouseButtonDblClick)
            shift |= ssDouble;
        try {
            image1MouseMove(shift, e->position().toPoint().x(), e->position().toPoint().y());
            image1MouseDown(e->button(), shift);
        } catch (const std::exception &ex) {
            ShowEngineMessage(QString::fromStdString(ex.what()));
        }
    };
    image->OnMouseMove = [this](QMouseEvent *e) {
        uint8_t shift = 0;
        if (e->modifiers() & Qt::ShiftModifier)
            shift |= ssShift;
        if (e->modifiers() & Qt::AltModifier)
            shift |= ssAlt;
        if (e->modifiers() & Qt::ControlModifier)
            shift |= ssCtrl;
        if (e->buttons() & Qt::LeftButton)
            shift |= ssLeft;
        if (e->buttons() & Qt::RightButton)
            shift |= ssRight;
        if (e->buttons() & Qt::MiddleButton)
            shift |= ssMiddle;
        try {
            image1MouseMove(shift, e->position().toPoint().x(), e->position().toPoint().y());
        } catch (const std::exception &ex) {
            ShowEngineMessage(QString::fromStdString(ex.what()));
        }
    };
    image->OnMouseUp = [this](QMouseEvent *e) {
        uint8_t shift = 0;
        if (e->modifiers() & Qt::ShiftModifier)
            shift |= ssShift;
        if (e->modifiers() & Qt::AltModifier)
            shift |= ssAlt;
        if (e->modifiers() & Qt::ControlModifier)
            shift |= ssCtrl;
        image1MouseUp(e->button(), shift);
    };
    image->OnMouseEnter = [this] { image1MouseEnter(); };
    image->OnMouseLeave = [this] { image1MouseLeave(); };
    image->OnResized = [this] { RebuildSurface(); };

    // The combo box is the line edit's focus proxy: the keyboard's keys reach the combo box,
    // which hands them on to its line edit without passing that one's filters.
    ui->Edit_INPUT->installEventFilter(this);
    // The history is not a word list: completing typed text from it would run an old line.
    ui->Edit_INPUT->setCompleter(nullptr);
    connect(ui->Defaultbutt, &QToolButton::clicked, this, &TFormcad::DefaultbuttClick);
    for (const TSnapButton &b : kSnapButtons) {
        auto *button = findChild<QToolButton *>(QString::fromLatin1(b.name));
        connect(button, &QToolButton::clicked, this, [this, button] { SnapLibbuttClick(button); });
    }
    connect(ui->SceltaSnapZ, &QComboBox::activated, this, &TFormcad::SceltaSnapZChange);
    connect(ui->VicinoSelbut, &QToolButton::clicked, this, [this] { VicinoSelbutClick(ui->VicinoSelbut); });
    connect(ui->VicinoDEselbut, &QToolButton::clicked, this, [this] { VicinoSelbutClick(ui->VicinoDEselbut); });
    connect(ui->FinestraSelbut, &QToolButton::clicked, this, [this] { FinestraSelbutClick(ui->FinestraSelbut); });
    connect(ui->FinestraDEselbut, &QToolButton::clicked, this, [this] { FinestraSelbutClick(ui->FinestraDEselbut); });
    connect(ui->AnnullaSelbut, &QToolButton::clicked, this, &TFormcad::AnnullaSelbutClick);
    connect(ui->Snap_othoLocaleButt, &QToolButton::clicked, this, &TFormcad::Snap_othoLocaleButtClick);
    connect(ui->listalayer, &QComboBox::activated, this, &TFormcad::ListaLayerChange);
    connect(ui->buttTipoCoord, &QToolButton::clicked, this, &TFormcad::buttTipoCoordClick);
    connect(m_coordMenu, &QMenu::triggered, this, &TFormcad::MenuCoordAssoluteClick);
    QAction *enter = m_popupReturn->addAction(TranslateText(QStringLiteral("Invio")));
    QAction *cancel = m_popupReturn->addAction(TranslateText(QStringLiteral("Annulla")));
    connect(enter, &QAction::triggered, this, &TFormcad::PopupEnter);
    connect(cancel, &QAction::triggered, this, &TFormcad::AbortCommand);
    for (const char *view : {"Pan", "Zoom F", "Zoom P", "Zoom +", "Zoom -"}) {
        QAction *a = m_popupReturn->addAction(QString::fromLatin1(view));
        const QString name = QString::fromLatin1(view);
        connect(a, &QAction::triggered, this, [this, name] { notAvailable(name); });
    }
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
    ui->decimale_tasto_butt->setText(QLocale().decimalPoint());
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
    m_engine->CanvasOnChange = [this] { updateSurface(QRect()); };
    m_engine->RestoreCanvasNotify();
    m_engine->OnMessage = [this](const QString &text) { ShowEngineMessage(text); };
    // 9
    ClearSurface();
    PrintCommandLine(QStringLiteral("Command :"));
    // 15: the script window; the symbol window and the property panel come with their commands
    m_scriptWindow = std::make_unique<Tform_nrpCadInterprete>(this, static_cast<IScriptDrawing *>(this));
    // 17-18
    fillLayerList();
    NewDrawing(QString());
    // 19
    m_printBlackWhite = 1;
    ui->HintCoordinate->setVisible(settings.cfg_HintCoordinate);
}

void TFormcad::fillLayerList()
{
    ui->listalayer->clear();
    for (int i = 0; i < 1000; ++i)
        ui->listalayer->addItem((*m_engine->Layers)[static_cast<size_t>(i)].name());
    ui->listalayer->setCurrentIndex(m_engine->CurrentLayer);
}

void TFormcad::NewDrawing(const QString &prototype)
{
    AbortCommand();
    // A DXF background belongs to the drawing it was loaded for.
    m_engine->DxfBackground.reset();
    ResetSnapModes();
    if (!prototype.isEmpty() && QFileInfo::exists(prototype))
        notAvailable(TranslateText(QStringLiteral("Apri disegno")));
    m_engine->ResetToNewDrawing();
    fillLayerList();
    updateSurface(QRect());
}

void TFormcad::ClearEntitiesOnly()
{
    AbortCommand();
    m_engine->DxfBackground.reset();
    m_engine->ClearDxfFileList();
    m_engine->NewDrawing();
    m_engine->ApplyLayerVisibility();
    updateSurface(QRect());
}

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
    if (on)
        m_engine->RestoreCanvasNotify();
    else
        m_engine->SuspendCanvasNotify();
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
    QToolTip::showText(m_mouseScreen, text, this);
}

void TFormcad::AfterRedraw()
{
    SetWorldCursor(m_worldCursor);
    m_snapGuideDrawn = false;
}

bool TFormcad::HasSelection() const
{
    return !m_engine->Selection.empty() && m_engine->Selection[0] > 0;
}

void TFormcad::NewUndoLevel()
{
    m_engine->BeginUndoStep();
}

void TFormcad::PrintCommandPrompt()
{
    PrintCommandLine(QStringLiteral("Command :"));
}

TCadImage *TFormcad::Surface() const
{
    return ui->image1;
}

// --- close, show, destroy ------------------------------------------------------------------------

void TFormcad::closeEvent(QCloseEvent *event)
{
    FormClose();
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
    FormShow();
}

void TFormcad::FormShow()
{
    // The property panel docks here once it exists.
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

// --- event codes ----------------------------------------------------------------------------------

void TFormcad::SendEventCode(THandle window, int code)
{
    if (window != 0 && m_inputActive == 0)
        platform::winmsg::sendChar(window, code);
}

// --- command line ----------------------------------------------------------------------------------

void TFormcad::FocusCommandLine()
{
    ui->Edit_INPUT->setFocus(Qt::OtherFocusReason);
}

void TFormcad::PrintCommandLine(const QString &text)
{
    QComboBox *line = ui->Edit_INPUT;
    if (line->count() > 8)
        line->removeItem(0);
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        line->addItem(trimmed);
    const int last = line->count() - 1;
    if (last >= 0) {
        line->setCurrentIndex(last);
        line->setEditText(line->itemText(last));
    }
    const QString current = line->currentText();
    const qsizetype colon = current.indexOf(u':');
    m_promptLength = colon >= 0 ? static_cast<int>(colon) + 1 : static_cast<int>(current.size());
    line->lineEdit()->setCursorPosition(m_promptLength);
    ui->image1->setToolTip(trimmed);
    if (isVisible()) {
        line->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

QString TFormcad::CommandLineText() const
{
    return ui->Edit_INPUT->currentText();
}

QStringList TFormcad::CommandHistory() const
{
    QStringList items;
    for (int i = 0; i < ui->Edit_INPUT->count(); ++i)
        items.append(ui->Edit_INPUT->itemText(i));
    return items;
}

void TFormcad::notAvailable(const QString &what)
{
    m_lastNotAvailable = what;
    const QString message = TranslateText(QStringLiteral("Funzione non disponibile in questa versione")) + QStringLiteral(" : ") + what;
    PrintCommandLine(message);
    ShowEngineMessage(message);
    QApplication::beep();
}

void TFormcad::commandNotAvailable(const QString &word, const QString &routine)
{
    Q_UNUSED(routine);
    notAvailable(word);
}

// The commands the window starts, for a session's log ("kelvast.commands.info=true" in
// QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcCommands, "kelvast.commands", QtWarningMsg)

TDispatchResult TFormcad::DispatchCommand()
{
    const QString text = asciiUpper(CommandLineText().trimmed());
    QString word = QStringLiteral("COMMAND:");
    const qsizetype colon = text.indexOf(u':');
    if (colon >= 0 && colon < text.size() - 1) {
        const QString after = text.mid(colon + 1).trimmed();
        if (!after.isEmpty())
            word = after;
    }
    word = asciiUpper(word.trimmed());
    m_lastDispatch = TDispatchResult::NoCommand;
    if (word == QLatin1String("COMMAND:") && RepeatAction && !m_inputActive) {
        RepeatAction();
        return m_lastDispatch = TDispatchResult::Ran;
    }
    if (word == QLatin1String("COMMAND:") && m_inputActive) {
        EndInputStep();
        return m_lastDispatch = TDispatchResult::Ran;
    }
    for (const TCommandWord &c : commandTable()) {
        if (c.words.contains(word)) {
            if (c.run) {
                qCInfo(lcCommands).noquote() << word << "->" << c.routine;
                (this->*c.run)();
                return m_lastDispatch = TDispatchResult::Ran;
            }
            commandNotAvailable(word, QString::fromLatin1(c.routine));
            return m_lastDispatch = TDispatchResult::NotAvailable;
        }
    }
    if (word.startsWith(u'=')) {
        // The expression evaluator comes with the measuring commands.
        notAvailable(QStringLiteral("="));
        return m_lastDispatch = TDispatchResult::NotAvailable;
    }
    return TDispatchResult::NoCommand;
}

bool TFormcad::ReadCommandNumber(const QString &text, double &value) const
{
    QString t = text.trimmed();
    const qsizetype colon = t.indexOf(u':');
    if (colon >= 0 && colon < t.size() - 1)
        t = t.mid(colon + 1).trimmed();
    value = 0;
    if (t.isEmpty())
        return false;
    if (foundation::TryTextToFloat(t, value))
        return true;
    // The value read up to the first character that does not belong to a number.
    for (qsizetype n = t.size() - 1; n > 0; --n)
        if (foundation::TryTextToFloat(t.left(n), value))
            return false;
    value = 0;
    return false;
}

bool TFormcad::ReadCommandInteger(const QString &text, int32_t &value) const
{
    double v = 0;
    if (!ReadCommandNumber(text, v) || !(std::fabs(v) < 2147483647.0)) {
        value = 0;
        return false;
    }
    value = static_cast<int32_t>(std::nearbyint(v));
    return true;
}

int TFormcad::vkOf(const QKeyEvent *event)
{
    const int k = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (keypad && k >= Qt::Key_0 && k <= Qt::Key_9)
        return 96 + (k - Qt::Key_0);
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Delete:
        return 46;
    default:
        break;
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9) || k == Qt::Key_Space)
        return k;
    return 0;
}

bool TFormcad::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edit_INPUT && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        uint8_t shift = 0;
        if (key->modifiers() & Qt::ShiftModifier)
            shift |= ssShift;
        if (key->modifiers() & Qt::AltModifier)
            shift |= ssAlt;
        if (key->modifiers() & Qt::ControlModifier)
            shift |= ssCtrl;
        int vk = vkOf(key);
        try {
            if (vk != 0) {
                Edit_INPUTKeyDown(vk, shift);
                if (vk == 0 || vk == 13)
                    return true;
            }
            int ch = platform::winmsg::charCodeOf(key);
            if (ch != 0) {
                Edit_INPUTKeyPress(ch);
                if (ch == 0)
                    return true;
            }
        } catch (const std::exception &e) {
            ShowEngineMessage(QString::fromStdString(e.what()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormcad::Edit_INPUTKeyDown(int &key, int shift)
{
    QLineEdit *edit = ui->Edit_INPUT->lineEdit();
    if (edit->cursorPosition() < m_promptLength)
        edit->setCursorPosition(m_promptLength);
    if (key == 27) {
        AbortCommand();
        key = 0;
        return;
    }
    if (key == 118) {
        m_engine->ShowGrid = m_engine->ShowGrid ? 0 : 1;
        CommandRedraw();
    } else if (key == 119) {
        // The snap buttons are exclusive: a button comes up only when another goes down.
        if (!ui->SnapOrtobutt->isChecked()) {
            ui->SnapOrtobutt->setChecked(true);
            SnapLibbuttClick(ui->SnapOrtobutt);
        } else {
            ui->SnapLibbutt->setChecked(true);
            SnapLibbuttClick(ui->SnapLibbutt);
        }
    } else if (key == 120) {
        const bool down = !ui->SnapGridbutt->isChecked();
        if (down)
            ui->SnapGridbutt->setChecked(true);
        SnapLibbuttClick(ui->SnapGridbutt);
        if (down) {
            SnapLibbuttClick(ui->SnapGridbutt);
        } else {
            ui->SnapLibbutt->setChecked(true);
            SnapLibbuttClick(ui->SnapLibbutt);
        }
    }
    if (m_keyAction)
        m_keyAction(key, shift);
}

void TFormcad::Edit_INPUTKeyPress(int &key)
{
    const int caret = ui->Edit_INPUT->lineEdit()->cursorPosition();
    if (caret < m_promptLength || (key == 8 && caret <= m_promptLength))
        key = 0;
}

void TFormcad::PressEnter()
{
    int key = 13;
    Edit_INPUTKeyDown(key, 0);
}

TDispatchResult TFormcad::SubmitCommandLine(const QString &text)
{
    ui->Edit_INPUT->setEditText(QStringLiteral("Command:") + text);
    m_lastDispatch = TDispatchResult::NoCommand;
    PressEnter();
    return m_lastDispatch;
}

// --- point-input machine -------------------------------------------------------------------------

void TFormcad::StartInput(uint16_t kind, int maxPoints)
{
    if (m_inputActive)
        return;
    m_nestedInput = 0;
    RepeatAction = nullptr;
    setSurfaceCursor(2);
    m_rubberKind = kind;
    m_inputActive = 1;
    m_maxPoints = maxPoints;
    m_pointCount = 0;
    ShowNextPrompt();
}

void TFormcad::StartNestedInput(uint16_t kind, int maxPoints)
{
    if (!m_inputActive) {
        StartInput(kind, maxPoints);
        return;
    }
    m_nestedInput = 1;
    ToggleRubberBand();
    m_savedSnapActive = m_snapActive;
    m_savedRubberVisible = m_rubberVisible;
    m_savedPointAction = m_pointAction;
    m_savedEndAction = m_endAction;
    m_savedOptionsAction = m_optionsAction;
    m_savedRubberKind = m_rubberKind;
    m_savedKeyAction = m_keyAction;
    m_savedMaxPoints = m_maxPoints;
    m_savedPointCount = m_pointCount;
    m_rubberVisible = 0;
    m_optionsAction = nullptr;
    m_pointCount = 0;
    m_rubberKind = kind;
    m_maxPoints = maxPoints;
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    ShowNextPrompt();
    m_savedReference = m_engine->ReferencePoint;
    m_engine->CursorPoint = m_engine->ReferencePoint;
    m_cursorPixel = m_anchorPixel;
}

void TFormcad::EndNestedInput()
{
    if (!m_nestedInput)
        return;
    m_snapActive = m_savedSnapActive;
    m_rubberVisible = m_savedRubberVisible;
    m_pointAction = m_savedPointAction;
    m_endAction = m_savedEndAction;
    m_optionsAction = m_savedOptionsAction;
    m_rubberKind = m_savedRubberKind;
    m_keyAction = m_savedKeyAction ? m_savedKeyAction : TKeyAction([this](int &key, int shift) { DefaultKeyAction(key, shift); });
    m_maxPoints = m_savedMaxPoints;
    m_pointCount = m_savedPointCount;
    m_inputActive = 1;
    m_nestedInput = 0;
    m_engine->ReferencePoint = m_savedReference;
    RefreshRubberBand();
    m_savedKeyAction = nullptr;
    m_prompts = m_savedPrompts;
    m_savedPrompts.clear();
    ShowNextPrompt();
}

void TFormcad::EndInputStep()
{
    m_dragInput = 0;
    m_refreshPanelAtEnd = 0;
    if (m_snapGuideDrawn)
        drawSnapGuide();
    ToggleRubberBand();
    m_inputActive = 0;
    m_pointAction = nullptr;
    m_moveAction = nullptr;
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    if (m_nestedInput && m_endAction) {
        const TAction end = m_endAction;
        end();
        return;
    }
    if (m_maxPoints > 0) {
        PrintCommandPrompt();
        m_prompts.clear();
    }
    m_maxPoints = 0;
    m_pointCount = 0;
    m_rubberVisible = 0;
    m_rubberKind = rbNone;
    setSurfaceCursor(1);
    if (m_endAction) {
        const TAction end = m_endAction;
        end();
    }
    // The property panel is refreshed after a selection step once it exists.
    m_endAction = nullptr;
    m_optionsAction = nullptr;
    m_snapActive = 1;
    m_selectionStep = 0;
    if (m_afterSelectionAction) {
        const TAction after = m_afterSelectionAction;
        m_afterSelectionAction = nullptr;
        after();
    }
}

void TFormcad::ResetInput()
{
    ToggleRubberBand();
    m_selectionStep = 0;
    m_clickSelects = 1;
    m_inputActive = 0;
    m_pointAction = nullptr;
    m_moveAction = nullptr;
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    if (m_maxPoints > 0) {
        PrintCommandPrompt();
        m_prompts.clear();
    }
    m_maxPoints = 0;
    m_pointCount = 0;
    m_rubberVisible = 0;
    m_rubberKind = rbNone;
    m_blockWidth = m_blockHeight = 0;
    setSurfaceCursor(1);
    m_endAction = nullptr;
    m_restartAction = nullptr;
    m_optionsAction = nullptr;
    m_afterSelectionAction = nullptr;
    m_snapActive = 1;
}

void TFormcad::AbortCommand()
{
    m_selectionStep = 0;
    ResetInput();
    // An abort also ends a nested step: the outer step is forgotten with it.
    m_nestedInput = 0;
    m_savedPrompts.clear();
    PrintCommandLine(QStringLiteral("Abort - Command :"));
    m_engine->EmptySelection();
    if (ClientCallbacks().OnClientNotify)
        ClientCallbacks().OnClientNotify(0);
}

void TFormcad::CommandRedraw()
{
    if (m_nestedInput)
        EndNestedInput();
    PrintCommandLine(QStringLiteral("RIDISEGNO"));
    m_engine->Redraw(true);
    PrintCommandPrompt();
    RefreshInputDisplay();
    updateSurface(QRect());
}

void TFormcad::CommandUndo()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("ANNULLA COMANDO PRECEDENTE"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_engine->Undo();
    QApplication::restoreOverrideCursor();
    PrintCommandPrompt();
    updateSurface(QRect());
}

void TFormcad::SetCircles3D()
{
    m_engine->Circles3D = 1;
    PrintCommandLine(QStringLiteral("Command :ModoCerchio3D"));
    PrintCommandPrompt();
}

void TFormcad::SetCircles2D()
{
    m_engine->Circles3D = 0;
    PrintCommandLine(QStringLiteral("Command :ModoCerchio2D"));
    PrintCommandPrompt();
}

void TFormcad::RefreshInputDisplay()
{
    // The redraw took the band off the bitmap: it is drawn again at the cursor with the prompt.
    if (!m_inputActive)
        return;
    RefreshRubberBand();
    ShowNextPrompt();
}

void TFormcad::ShowNextPrompt()
{
    if (m_pointCount >= 0 && !m_prompts.isEmpty())
        PrintCommandLine(m_prompts.at(std::min<qsizetype>(m_pointCount, m_prompts.size() - 1)));
}

void TFormcad::drawBand(const QPoint &anchor, const QPoint &cursor)
{
    if (!m_canvas || !m_canvas->isActive())
        return;
    const uint16_t kind = m_rubberKind;
    if (kind & rbNone)
        return;
    if (anchor == cursor && !(kind & (rbPickBox | rbCrossHair | rbBlock)))
        return;
    QPainter &p = *m_canvas;
    p.save();
    p.resetTransform();
    p.setWindow(0, 0, ui->image1->Surface().width(), ui->image1->Surface().height());
    p.setViewport(0, 0, ui->image1->Surface().width(), ui->image1->Surface().height());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    p.setPen(QPen(colourOf(m_rubberColour), 1, Qt::SolidLine));
    QRect dirty(anchor, cursor);
    dirty = dirty.normalized();
    if (!(kind & rbFromSecond) || m_pointCount >= 2) {
        if (kind & rbLine)
            p.drawLine(anchor, cursor);
        // Filled shapes: brush and pen are both applied in not-xor mode, so the same call
        // made twice gives the picture back.
        if (kind & rbRectangle) {
            p.setBrush(QBrush(colourOf(0xFADCC8)));
            p.drawRect(QRect(anchor, cursor).normalized());
        }
        if (kind & rbEllipse) {
            p.setBrush(QBrush(colourOf(0xFADCC8)));
            p.drawEllipse(QRect(anchor, cursor).normalized());
        }
    }
    if (kind & rbPickBox) {
        const QRect box(cursor - QPoint(5, 5), cursor + QPoint(5, 5));
        p.drawRect(box);
        dirty = dirty.united(box);
    }
    if ((kind & rbBlock) && m_blockWidth > 1e-10 && m_blockHeight > 1e-10) {
        TRpoint corner = m_engine->CursorPoint;
        corner.x += m_blockWidth;
        corner.y += m_blockHeight;
        const QRect box = QRect(cursor, ViewToPixel(corner)).normalized();
        p.drawRect(box);
        dirty = dirty.united(box);
    }
    if ((kind & rbCrossHair) && CadDisplaySettings().cfg_VisualizzaAssi) {
        const int w = ui->image1->Surface().width(), h = ui->image1->Surface().height();
        p.drawLine(0, cursor.y(), w, cursor.y());
        p.drawLine(cursor.x(), 0, cursor.x(), h);
        dirty = dirty.united(QRect(0, cursor.y(), w, 1)).united(QRect(cursor.x(), 0, 1, h));
    }
    p.restore();
    updateSurface(dirty);
}

void TFormcad::ToggleRubberBand()
{
    if (m_rubberVisible)
        drawBand(m_anchorPixel, m_cursorPixel);
}

void TFormcad::RefreshRubberBand()
{
    m_anchorPixel = ViewToPixel(m_engine->ReferencePoint);
    ToggleRubberBand();
}

void TFormcad::drawSnapGuide()
{
    if (!m_canvas || !m_canvas->isActive())
        return;
    QPainter &p = *m_canvas;
    p.save();
    p.resetTransform();
    p.setWindow(0, 0, ui->image1->Surface().width(), ui->image1->Surface().height());
    p.setViewport(0, 0, ui->image1->Surface().width(), ui->image1->Surface().height());
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    const QRect box(m_snapGuidePixel - QPoint(5, 5), QSize(10, 10));
    p.fillRect(box, colourOf(m_rubberColour));
    p.restore();
    m_snapGuideDrawn = !m_snapGuideDrawn;
    updateSurface(box);
}

void TFormcad::DefaultKeyAction(int &key, int)
{
    if (key == 13) {
        DispatchCommand();
        AcceptTypedPoint();
    }
}

int TFormcad::ParseTypedCoordinates(const QString &text, double defaultZ, QString &x, QString &y, QString &z)
{
    x.clear();
    y.clear();
    const QString zDefault = foundation::FloatToTextN(6, defaultZ);
    z = zDefault;
    QString t = text;
    const qsizetype colon = t.indexOf(u':');
    if (colon >= 0 && colon < t.size() - 1)
        t = t.mid(colon + 1);
    t = t.trimmed();
    int kind = 0;
    if (t.startsWith(u'@')) {
        t[0] = u' ';
        t = t.trimmed();
        z = QStringLiteral("0");
        kind = 1;
    }
    if (const qsizetype lt = t.indexOf(u'<'); lt >= 0) {
        t[lt] = u',';
        t = t.trimmed();
        z = zDefault;
        kind = 3;
    }
    const QStringList fields = t.split(u',');
    if (fields.size() > 0)
        x = fields[0].trimmed();
    if (fields.size() > 1)
        y = fields[1].trimmed();
    if (fields.size() > 2)
        z = fields[2].trimmed();
    return kind;
}

void TFormcad::AcceptTypedPoint()
{
    QString xt, yt, zt;
    int kind = ParseTypedCoordinates(CommandLineText(), m_engine->DefaultZ, xt, yt, zt);
    if (kind == 1 && m_coordinateType == 4)
        kind = 5;
    else if (kind == 0)
        kind = m_coordinateType;
    TRpoint cursor = m_engine->CursorPoint;
    if (!m_engine->ParseCoordinateInput(cursor, m_engine->ReferencePoint, xt.left(80), yt.left(80), zt.left(80), kind)) {
        QApplication::beep();
        return;
    }
    m_engine->CursorPoint = cursor;
    SendEventCode(m_inputReceiver, m_inputCode);
    ToggleRubberBand();
    ++m_pointCount;
    m_cursorPixel = m_anchorPixel = ViewToPixel(m_engine->CursorPoint);
    if (m_pointCount == 1) {
        m_rubberVisible = 1;
        m_engine->ReferencePoint = m_engine->CursorPoint;
    }
    ShowNextPrompt();
    const uint8_t snap = m_snapActive;
    m_snapActive = 0;
    if (m_pointAction) {
        const TPointAction action = m_pointAction;
        action(m_engine->ReferencePoint, m_engine->CursorPoint, m_pointCount);
    }
    m_snapActive = snap;
    setCoordinatePanel(m_engine->ReferencePoint, m_engine->CursorPoint);
    if (m_pointCount < m_maxPoints)
        m_engine->ReferencePoint = m_engine->CursorPoint;
    else
        EndInputStep();
}

bool TFormcad::RequireSelection(const TAction &command)
{
    if (HasSelection())
        return true;
    ResetInput();
    StartSelectionStep();
    m_afterSelectionAction = command;
    return false;
}

void TFormcad::StartSelectionStep()
{
    m_selectionStep = 1;
    PushPrompt(TranslateText(QStringLiteral("Seleziona oggetti")) + QStringLiteral(" : "));
    m_snapActive = 0;
    StartInput(rbNone, 100000);
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { SelectionPickPoint(a, b, n); };
    m_keyAction = [this](int &key, int shift) { SelectionKeyAction(key, shift); };
}

void TFormcad::StartDeselectionStep()
{
    PushPrompt(TranslateText(QStringLiteral("Seleziona oggetti")) + QStringLiteral(" : "));
    m_snapActive = 0;
    StartInput(rbNone, 100000);
    m_pointAction = [this](const TRpoint &, const TRpoint &, int) { notAvailable(QStringLiteral("PickDeselect")); };
    m_keyAction = [this](int &key, int shift) { SelectionKeyAction(key, shift); };
}

void TFormcad::SelectionPickPoint(const TRpoint &, const TRpoint &, int)
{
    const uint8_t buttons = m_lastShift & (ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle);
    if (buttons == ssLeft) {
        if (m_clickSelects) {
            notAvailable(QStringLiteral("PickSelect"));
        } else {
            notAvailable(QStringLiteral("PickDeselect"));
            m_clickSelects = 1;
        }
    } else if (buttons == (ssLeft | ssShift)) {
        notAvailable(QStringLiteral("PickDeselect"));
    }
}

void TFormcad::SelectionKeyAction(int &key, int shift)
{
    switch (key) {
    case 13:
        if (m_pointAction)
            EndInputStep();
        break;
    case 87:
    case 70:
    case 119:
    case 102:
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if ((shift & (ssShift | ssAlt | ssCtrl)) == ssShift)
            StartWindowDeselection();
        else
            StartWindowSelection();
        break;
    case 67:
    case 73:
    case 99:
    case 105:
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        StartCrossingSelection();
        break;
    default:
        break;
    }
}

// The two corners of a selection rectangle, in a nested step; what the rectangle selects is
// the picking engine's, which this build does not have yet.
void TFormcad::startSelectionRectangle(const QString &command)
{
    if (m_nestedInput)
        EndInputStep();
    m_savedPrompts = m_prompts;
    m_prompts.clear();
    m_snapActive = 0;
    PushPrompt(TranslateText(QStringLiteral("Primo angolo finestra")) + QStringLiteral(" : "));
    PushPrompt(TranslateText(QStringLiteral("Secondo angolo finestra")) + QStringLiteral(" : "));
    StartNestedInput(rbRectangle, 2);
    m_pointAction = [this, command](const TRpoint &, const TRpoint &, int n) {
        if (n >= 2)
            notAvailable(command);
    };
    m_endAction = [this] { EndNestedInput(); };
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
}

void TFormcad::StartWindowSelection()
{
    startSelectionRectangle(QStringLiteral("WindowSelect"));
}

void TFormcad::StartCrossingSelection()
{
    startSelectionRectangle(QStringLiteral("CrossingSelect"));
}

void TFormcad::StartWindowDeselection()
{
    startSelectionRectangle(QStringLiteral("WindowDeselect"));
}

void TFormcad::StartClickSelection(Qt::MouseButton, uint8_t shift)
{
    if (m_inputReceiver != 0 || !ClientCallbacks().IsEmpty(CadEventChannel::OnClientMouseDown) || m_inputActive)
        return;
    const TAction repeat = RepeatAction;
    const uint8_t state = shift & (ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle);
    if (state == ssLeft) {
        ResetInput();
        RepeatAction = repeat;
        m_snapActive = 0;
        const QString prompt = TranslateText(QStringLiteral("Selezione oggetti")) + QStringLiteral(" : ");
        PrintCommandLine(prompt);
        PushPrompt(prompt);
        StartInput(rbNone, 1);
        RepeatAction = repeat;
        m_selectionStep = 1;
        m_pointAction = [this](const TRpoint &, const TRpoint &, int) { notAvailable(QStringLiteral("PickSelect")); };
    } else if (state == (ssLeft | ssShift)) {
        ResetInput();
        RepeatAction = repeat;
        m_snapActive = 0;
        const QString prompt = TranslateText(QStringLiteral("Deselezione oggetti")) + QStringLiteral(" : ");
        PrintCommandLine(prompt);
        PushPrompt(prompt);
        StartInput(rbNone, 1);
        RepeatAction = repeat;
        m_pointAction = [this](const TRpoint &, const TRpoint &, int) { notAvailable(QStringLiteral("PickDeselect")); };
    } else {
        return;
    }
    m_engine->CursorPoint = m_rawCursor;
    m_cursorPixel = ViewToPixel(m_engine->CursorPoint);
}

void TFormcad::StartClientPointInput(int snapKind, int rubberChoice, int maxPoints, int code, const QString &command,
                                     const QString &prompts)
{
    const bool cursorVisible = ui->DrawCursore->isVisible();
    DefaultbuttClick();
    AnnullaSelbutClick();
    QToolButton *snap = snapKind == 0 ? ui->SnapLibbutt : snapKind == 1 ? ui->SnapNodobutt : snapKind == 2 ? ui->Snap_dinamico : nullptr;
    if (snap) {
        snap->setChecked(true);
        SnapLibbuttClick(snap);
    }
    PrintCommandLine(command.toUpper());
    for (const QString &piece : prompts.split(u'|'))
        PushPrompt(piece + QStringLiteral(":"));
    if (rubberChoice == 0)
        StartInput(rbNone, maxPoints);
    else if (rubberChoice == 1)
        StartInput(rbLine | rbCrossHair, maxPoints);
    else if (rubberChoice == 2)
        StartInput(rbRectangle | rbCrossHair, maxPoints);
    m_inputCode = static_cast<uint16_t>(code);
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { ClientPointStep(a, b, n); };
    m_endAction = [this] { ClientPointDone(); };
    ui->DrawCursore->setVisible(cursorVisible);
}

void TFormcad::ClientPointStep(const TRpoint &, const TRpoint &point, int n)
{
    SetInputPoint(n, point);
    // The client hears every point while the step runs.
    const uint8_t active = m_inputActive;
    m_inputActive = 0;
    SendEventCode(m_inputReceiver, m_inputCode);
    m_inputActive = active;
}

void TFormcad::ClientPointDone()
{
    SendEventCode(m_inputReceiver, CadEventChannel::kInputDone);
}

void TFormcad::PopupEnter()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (m_pointAction)
        EndInputStep();
    else
        PressEnter();
}

void TFormcad::DefaultbuttClick()
{
    AbortCommand();
}

void TFormcad::AnnullaSelbutClick()
{
    AbortCommand();
}

// --- drawing surface ------------------------------------------------------------------------------

int TFormcad::clientShift(uint8_t shift)
{
    return ((shift & ssShift) ? 1 : 0) + ((shift & ssCtrl) ? 2 : 0) + ((shift & ssAlt) ? 4 : 0);
}

void TFormcad::runCallbackMouseDown(Qt::MouseButton button, uint8_t shift)
{
    TRpoint c = m_engine->CursorPoint, r = m_rawCursor;
    m_engine->ViewToWorld(c);
    m_engine->ViewToWorld(r);
    const int32_t b = button == Qt::LeftButton ? 0 : button == Qt::RightButton ? 1 : 2;
    if (ClientCallbacks().OnClientMouseDown)
        ClientCallbacks().OnClientMouseDown(m_parentHandle, c.x, c.y, c.z, r.x, r.y, r.z, b, clientShift(shift), m_snapResult);
}

void TFormcad::image1MouseDown(Qt::MouseButton button, uint8_t shift)
{
    m_lastMouseEvent = 2;
    ui->Edit_INPUT->setFocus(Qt::MouseFocusReason);
    m_lastShift = shift;
    const bool callback2 = !ClientCallbacks().IsEmpty(CadEventChannel::OnClientMouseDown);
    const bool modifiers = shift & (ssShift | ssCtrl | ssAlt);
    if (button != Qt::LeftButton && callback2 && !m_inputActive) {
        if (button != Qt::RightButton) {
            runCallbackMouseDown(button, shift);
        } else if (!m_popupEnabled) {
            runCallbackMouseDown(button, shift);
            return;
        }
    }
    if (button == Qt::RightButton && !modifiers) {
        showContextMenu();
        return;
    }
    if (button == Qt::MiddleButton && !(shift & ssShift) && !m_dragInput) {
        // The pan by dragging comes with the view commands.
        notAvailable(QStringLiteral("Pan"));
        return;
    }
    StartClickSelection(button, shift);
    m_downPixel = m_mousePixel;
    if (!m_inputActive && callback2)
        runCallbackMouseDown(button, shift);
    if (m_snapActive && m_snapResult < 1) {
        QApplication::beep();
        return;
    }
    if (m_maxPoints > 0) {
        ++m_pointCount;
        if (m_pointCount == 1) {
            m_rubberVisible = 1;
            m_anchorPixel = m_cursorPixel;
            m_engine->ReferencePoint = m_engine->CursorPoint;
        }
    }
    ToggleRubberBand();
    SendEventCode(m_inputReceiver, m_inputCode);
    if (m_pointAction) {
        const TPointAction action = m_pointAction;
        action(m_engine->ReferencePoint, m_engine->CursorPoint, m_pointCount);
    }
    if (m_maxPoints > 0 && m_pointCount >= m_maxPoints) {
        m_rubberVisible = 0;
        const TAction restart = m_restartAction;
        EndInputStep();
        if (restart)
            restart();
    } else {
        m_anchorPixel = m_cursorPixel;
        m_engine->ReferencePoint = m_engine->CursorPoint;
    }
    ShowNextPrompt();
}

void TFormcad::showContextMenu()
{
    if (m_inputActive)
        m_popupReturn->popup(m_mouseScreen);
    // The entity menu opens only through its own commands.
}

int TFormcad::evaluateSnap(TRpoint &)
{
    const uint32_t flags = m_engine->SnapFlags;
    // Grid and ortho bend the cursor in the engine's snap evaluation, which this build lacks:
    // the cursor stays free, and the user is told once rather than left to believe it snapped.
    const bool bending = (flags & 0x30) != 0;
    if (!(flags & kObjectSnapBits)) {
        if (bending && !m_objectSnapWarned) {
            m_objectSnapWarned = true;
            ShowEngineMessage(TranslateText(QStringLiteral("Funzione non disponibile in questa versione")) + QStringLiteral(" : Snap"));
        }
        return 1;
    }
    // The object snaps come with the engine's snap evaluation; until then nothing is found.
    if (!m_objectSnapWarned) {
        m_objectSnapWarned = true;
        ShowEngineMessage(TranslateText(QStringLiteral("Funzione non disponibile in questa versione")) + QStringLiteral(" : Snap"));
    }
    return 0;
}

void TFormcad::cursorForSnap()
{
    int slot = 1;
    if (m_dragInput)
        slot = 0;
    else if (!m_inputActive)
        slot = 1;
    else if (!m_snapActive)
        slot = 2;
    else if (m_snapResult == 0)
        slot = 3;
    else if (m_snapResult == 1)
        slot = 2;
    else if (m_snapResult >= 2 && m_snapResult <= 11)
        slot = m_snapResult + 2;
    else if (m_snapResult == 12 || m_snapResult == 13)
        slot = 14;
    setSurfaceCursor(slot);
}

void TFormcad::setSurfaceCursor(int slot)
{
    // Slot 0 is the hand of the drag steps, 1 the idle arrow, the others the cross of the input
    // steps (the snap kind shows in the coordinate panel's hint).
    Qt::CursorShape shape = Qt::CrossCursor;
    if (slot == 0)
        shape = Qt::OpenHandCursor;
    else if (slot == 1)
        shape = Qt::CrossCursor;
    else if (slot == 3)
        shape = Qt::ForbiddenCursor;
    ui->image1->setCursor(shape);
}

void TFormcad::setCoordinatePanel(const TRpoint &reference, const TRpoint &cursor)
{
    QString text;
    m_engine->FormatCoordinates(reference, cursor, text, m_coordinateTexts[0], m_coordinateTexts[1], m_coordinateTexts[2],
                                m_coordinateType);
    ui->Panel_Coordinate->setText(text);
}

void TFormcad::image1MouseMove(uint8_t shift, int x, int y)
{
    m_lastMouseEvent = 1;
    m_lastShift = shift;
    if (m_snapGuideDrawn)
        drawSnapGuide();
    ToggleRubberBand();
    m_cursorPixel = m_mousePixel = QPoint(x, y);
    m_mouseScreen = ui->image1->mapToGlobal(QPoint(x, y));
    m_engine->CursorPoint = PixelToView(QPoint(x, y));
    m_rawCursor = m_engine->CursorPoint;
    const bool orbit = ui->PannelTopArea->isVisible() ? ((shift & ssMiddle) && (shift & ssShift)) : ((shift & ssRight) && (shift & ssCtrl));
    if (orbit) {
        m_orbitPixel = m_mouseScreen;
        notAvailable(QStringLiteral("Orbit"));
        ToggleRubberBand();
        return;
    }
    const uint32_t keptFlags = m_engine->SnapFlags;
    if (m_pointCount <= 0)
        m_engine->SnapFlags &= ~uint32_t(0x20);
    if (m_snapActive)
        m_snapResult = evaluateSnap(m_engine->CursorPoint);
    m_engine->SnapFlags = keptFlags;
    cursorForSnap();
    m_cursorPixel = ViewToPixel(m_engine->CursorPoint);
    setCoordinatePanel(m_engine->ReferencePoint, m_engine->CursorPoint);
    QString hint;
    if (m_dateHint.mode == 1) {
        try {
            TRpoint w = m_engine->CursorPoint;
            m_engine->ViewToWorld(w);
            if (!(m_dateHint.scale != 0) || !std::isfinite(w.x / m_dateHint.scale))
                throw std::runtime_error("date");
            const double days = std::floor(w.x / m_dateHint.scale) + m_dateHint.minimumDate;
            // Day numbers count from 30 December 1899.
            const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
            if (!date.isValid())
                throw std::runtime_error("date");
            hint = date.toString(QStringLiteral("dd/MM/yyyy"));
            if (m_dateHint.startDate > 1000)
                hint += QStringLiteral(" (") + QString::number(static_cast<qint64>(days - m_dateHint.startDate)) + u')';
        } catch (...) {
            m_dateHint.mode = 0;
            ui->HintCoordinate->setVisible(CadDisplaySettings().cfg_HintCoordinate);
            throw drawing::EPlotraException(TranslateText(QStringLiteral("Errore sulla gestione Hint Mouse")));
        }
    }
    if (CadDisplaySettings().cfg_HintCoordinate) {
        if (m_pointCount <= 0) {
            hint += u' ' + ui->Panel_Coordinate->text();
        } else {
            hint += u' ' + m_engine->FormatDistanceAngle(m_engine->ReferencePoint, m_engine->CursorPoint);
        }
    }
    if (!hint.isEmpty()) {
        const int h = ui->HintCoordinate->fontMetrics().height();
        ui->HintCoordinate->setText(hint);
        ui->HintCoordinate->adjustSize();
        ui->HintCoordinate->move(ui->image1->mapTo(ui->PAnnelloIMMAGINE, QPoint(x + h, y - h)));
    }
    if (CadDisplaySettings().cfg_VisualizzaEntitaGuida && m_inputActive && m_snapResult > 1) {
        m_snapGuidePixel = m_cursorPixel;
        drawSnapGuide();
    }
    ToggleRubberBand();
    if (m_moveAction) {
        const TPointAction action = m_moveAction;
        action(m_engine->ReferencePoint, m_engine->CursorPoint, 2);
    }
    if (!m_inputActive) {
        TRpoint c = m_engine->CursorPoint;
        m_engine->ViewToWorld(c);
        if (ClientCallbacks().OnClientMouseMove)
            ClientCallbacks().OnClientMouseMove(m_parentHandle, c.x, c.y, c.z, clientShift(shift));
    }
}

void TFormcad::image1MouseUp(Qt::MouseButton button, uint8_t shift)
{
    if (!m_inputActive) {
        TRpoint c = m_engine->CursorPoint;
        m_engine->ViewToWorld(c);
        const int32_t b = button == Qt::LeftButton ? 0 : button == Qt::RightButton ? 1 : 2;
        if (ClientCallbacks().OnClientMouseUp)
            ClientCallbacks().OnClientMouseUp(m_parentHandle, c.x, c.y, c.z, b, clientShift(shift));
    }
    if (m_dragInput)
        EndInputStep();
}

void TFormcad::image1MouseEnter()
{
    m_mouseInside = 1;
    if (ClientCallbacks().OnClientMouseEnter)
        ClientCallbacks().OnClientMouseEnter(m_parentHandle);
}

void TFormcad::image1MouseLeave()
{
    m_mouseInside = 0;
    if (ClientCallbacks().OnClientMouseLeave)
        ClientCallbacks().OnClientMouseLeave(m_parentHandle);
}

void TFormcad::SnapLibbuttClick(QToolButton *sender)
{
    const TSnapButton *found = nullptr;
    for (const TSnapButton &b : kSnapButtons)
        if (sender && sender->objectName() == QLatin1String(b.name))
            found = &b;
    if (!found)
        return;
    uint32_t base = m_initialSnapFlags;
    const QString z = ui->SceltaSnapZ->currentText();
    if (z == QLatin1String("2D"))
        base &= ~uint32_t(0x4);
    else if (z == QLatin1String("Solid"))
        base |= 0x8;
    // The offset snaps ask their distances first; a cancelled dialog keeps the distance and
    // still sets the bit.
    const QString offset = QStringLiteral("Offset   da un estremo ");
    const QString ortho = QStringLiteral("Distanza Ortogonale   da un estremo ");
    if (found->bit == 0x8000) {
        askDistance(QString(), offset, m_engine->OffsetDistance);
    } else if (found->bit == 0x80000) {
        askDistance(QString(), ortho, m_engine->OffsetDistance);
    } else if (found->bit == 0x100000) {
        const QString caption = TranslateText(QStringLiteral("Valori Scostamento"));
        if (askDistance(caption, offset, m_engine->OffsetDistance))
            askDistance(caption, ortho, m_engine->OffsetDistance2);
    }
    sender->setChecked(true);
    m_engine->SnapFlags = base | found->bit;
    m_objectSnapWarned = false;
}

bool TFormcad::askDistance(const QString &caption, const QString &prompt, double &value)
{
    const QString label = TranslateText(prompt);
    QString text = foundation::FloatToTextN(6, value);
    const bool accepted = platform::dialogs::inputBox(this, caption.isEmpty() ? label : caption, label, text);
    if (accepted) {
        double v = 0;
        if (foundation::TryTextToFloat(text.trimmed().replace(QLocale().decimalPoint(), QStringLiteral(".")), v) && v >= -1e10
            && v <= 1e10)
            value = v;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return accepted;
}

void TFormcad::SceltaSnapZChange()
{
    const QString z = ui->SceltaSnapZ->currentText();
    if (z == QLatin1String("2D")) {
        m_engine->SnapFlags &= ~uint32_t(0xC);
        double value = m_engine->DefaultZ;
        QString text = foundation::FloatToTextN(5, value);
        if (platform::dialogs::inputBox(this, TranslateText(QStringLiteral("Elevazione")) + QStringLiteral(" Z ="),
                                        TranslateText(QStringLiteral("Elevazione")) + QStringLiteral(" Z ="), text)) {
            double v = 0;
            if (foundation::TryTextToFloat(text.trimmed().replace(QLocale().decimalPoint(), QStringLiteral(".")), v) && v >= -1e10 && v <= 1e10)
                m_engine->DefaultZ = v;
        }
    } else if (z == QLatin1String("3D")) {
        m_engine->SnapFlags = (m_engine->SnapFlags & ~uint32_t(0x8)) | 0x4;
    } else {
        m_engine->SnapFlags |= 0xC;
    }
}

int TFormcad::ZSnapIndex() const
{
    return ui->SceltaSnapZ->currentIndex();
}

int TFormcad::ZSnapCount() const
{
    return ui->SceltaSnapZ->count();
}

void TFormcad::ChooseZSnap(int index)
{
    if (index < 0 || index >= ui->SceltaSnapZ->count())
        return;
    ui->SceltaSnapZ->setCurrentIndex(index);
    SceltaSnapZChange();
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

void TFormcad::Snap_othoLocaleButtClick()
{
    if (ui->Snap_othoLocaleButt->isChecked()) {
        // The two-point ortho-axis command comes with the editing commands: the button does not
        // stay down over an axis that was never set.
        notAvailable(TranslateText(QStringLiteral("Asse snap ORTO")));
        ui->Snap_othoLocaleButt->setChecked(false);
        return;
    }
    PrintCommandLine(QStringLiteral("Command :") + TranslateText(QStringLiteral("Disattivato Asse snap ORTO ")));
    m_engine->OrthoAxis = TRpoint{1, 0, 0};
}

void TFormcad::ResetSnapModes()
{
    m_engine->SnapFlags = m_initialSnapFlags;
    ui->SceltaSnapZ->setCurrentIndex(1);
    ui->SnapLibbutt->setChecked(true);
    ui->Snap_othoLocaleButt->setChecked(false);
}

void TFormcad::VicinoSelbutClick(QToolButton *sender)
{
    m_clickSelects = 1;
    if (!m_inputActive) {
        ResetInput();
        if (sender == ui->VicinoSelbut)
            StartSelectionStep();
        else
            StartDeselectionStep();
    } else if (sender == ui->VicinoDEselbut) {
        m_clickSelects = 0;
    }
}

void TFormcad::FinestraSelbutClick(QToolButton *sender)
{
    const bool deselect = sender == ui->FinestraDEselbut;
    if (m_inputActive) {
        int key = 87;
        Edit_INPUTKeyDown(key, deselect ? ssShift : 0);
        return;
    }
    ResetInput();
    m_snapActive = 0;
    PrintCommandLine(QStringLiteral("Command:") + TranslateText(QStringLiteral("Selezione finestra")));
    PushPrompt(TranslateText(QStringLiteral("Primo angolo finestra")) + QStringLiteral(" :"));
    PushPrompt(TranslateText(QStringLiteral("Secondo angolo finestra")) + QStringLiteral(" :"));
    StartInput(rbRectangle, 2);
    m_selectionStep = 1;
    const QString routine = deselect ? QStringLiteral("WindowDeselect") : QStringLiteral("WindowSelect");
    m_pointAction = [this, routine](const TRpoint &, const TRpoint &, int n) {
        if (n >= 2)
            notAvailable(routine);
    };
}

void TFormcad::ListaLayerChange(int index)
{
    PrintCommandLine(TranslateText(QStringLiteral("Modifica layer corrente")));
    PrintCommandLine(TranslateText(QStringLiteral("Nuovo layer")) + QStringLiteral(" : ") + ui->listalayer->itemText(index));
    m_engine->CurrentLayer = index;
    PrintCommandPrompt();
}

void TFormcad::buttTipoCoordClick()
{
    m_coordMenu->popup(ui->buttTipoCoord->mapToGlobal(QPoint(0, 0)));
}

void TFormcad::MenuCoordAssoluteClick(QAction *item)
{
    const QList<QAction *> items = m_coordMenu->actions();
    const int index = std::max<int>(0, static_cast<int>(items.indexOf(item)));
    m_coordinateType = index;
    for (QAction *a : items)
        a->setChecked(false);
    items[index]->setChecked(true);
    ui->Panel_Coordinate->setToolTip(items[index]->text());
    ui->Edit_INPUT->setToolTip(items[index]->text());
}

void TFormcad::SetWorldCursorVisible(bool visible)
{
    ui->DrawCursore->setVisible(visible);
}

void TFormcad::SetWorldCursor(const TRpoint &world)
{
    if (!ui->DrawCursore->isVisible())
        return;
    m_worldCursor = world;
    const QPoint pixel = ui->image1->mapTo(ui->PAnnelloIMMAGINE, ViewToPixel(world));
    ui->DrawCursore->move(pixel.x() - ui->DrawCursore->width(), pixel.y());
}

void TFormcad::SetDateHintMode(bool on, double minimumDate, double scale, double startDate)
{
    m_dateHint = {};
    if (on) {
        m_dateHint.mode = 1;
        m_dateHint.minimumDate = minimumDate;
        m_dateHint.scale = scale;
        m_dateHint.startDate = startDate;
    }
    ui->HintCoordinate->setVisible(CadDisplaySettings().cfg_HintCoordinate || m_dateHint.mode == 1);
}

// --- points and pixels ------------------------------------------------------------------------------

TRpoint TFormcad::InputPoint(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_engine->InputPoints.size()))
        return TRpoint{};
    return m_engine->InputPoints[static_cast<size_t>(i)];
}

void TFormcad::SetInputPoint(int i, const TRpoint &p)
{
    m_engine->SetInputPoint(m_engine->ReferencePoint, p, i);
}

QPoint TFormcad::ViewToPixel(const TRpoint &p) const
{
    QPointF pixel;
    m_engine->WorldToScreen(p, pixel);
    if (!std::isfinite(pixel.x()) || !std::isfinite(pixel.y()) || std::fabs(pixel.x()) > 1e9 || std::fabs(pixel.y()) > 1e9)
        return QPoint(0, 0);
    return pixel.toPoint();
}

TRpoint TFormcad::PixelToView(const QPoint &pixel) const
{
    TRpoint p;
    m_engine->ScreenToWorld(pixel, p);
    p.z = m_engine->DefaultZ;
    return p;
}

// --- drawing ----------------------------------------------------------------------------------------

int32_t TFormcad::LastHandle() const
{
    if (!m_engine->Entities)
        return -1;
    return m_engine->Entities->HandleAt(m_engine->Entities->LastIndex());
}

bool TFormcad::DrawLine(const TRpoint &p1, const TRpoint &p2, int32_t layer, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddLine(p1, p2, layer, store, r);
    markModified(store);
    return true;
}

bool TFormcad::StoreLine(const TRpoint &p1, const TRpoint &p2, int32_t layer)
{
    return DrawLine(p1, p2, layer, true);
}

void TFormcad::DrawXorLine(const TRpoint &p1, const TRpoint &p2)
{
    drawing::TEntityRecord r;
    m_engine->AddLine(p1, p2, -1, false, r);
    r.setLayer(0);
    m_engine->DrawRecord(r, false, false, true);
    updateSurface(QRect());
}

void TFormcad::DrawXorRecord(const drawing::TEntityRecord &record)
{
    m_engine->DrawRecord(record, false, false, true);
    updateSurface(QRect());
}

bool TFormcad::DrawText(const TRpoint &p, int32_t layer, const QString &text, double height, double rotation, bool opaque, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddText(p, layer, text, height, rotation, opaque, store, r);
    markModified(store);
    return true;
}

void TFormcad::DrawNode(const TRpoint &p, int32_t layer, int32_t number, double size, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddNode(p, layer, number, size, m_engine->NodeStyle, store, r);
    markModified(store);
}

void TFormcad::DrawFace4(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer, bool filled,
                         bool store, drawing::TEntityRecord &out)
{
    m_engine->AddFace4(p1, p2, p3, p4, layer, filled, store, out);
    markModified(store);
}

void TFormcad::DrawFace3(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool filled, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddFace3(p1, p2, p3, layer, filled, store, r);
    markModified(store);
}

void TFormcad::DrawSolid(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddSolid(p1, p2, p3, p4, layer, store, r);
    markModified(store);
}

void TFormcad::DrawArc3P(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddArc3P(p1, p2, p3, layer, store, r);
    markModified(store);
}

void TFormcad::DrawCircle3P(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddCircle3P(p1, p2, p3, layer, false, store, r);
    markModified(store);
}

void TFormcad::markModified(bool store)
{
    if (store)
        m_engine->Modified = 1;
    updateSurface(QRect());
}

int32_t TFormcad::DrawGroupHead(const QString &name, int32_t owner, int32_t layer, bool store)
{
    const TGroupAttributes attributes{};
    const int32_t index = m_engine->AddGroupHead(name.left(255), owner, store, attributes, layer);
    markModified(store);
    return index;
}

void TFormcad::DrawGroupEnd(bool store)
{
    m_engine->AddGroupEnd(store);
    markModified(store);
}

bool TFormcad::StoreSolid(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer)
{
    DrawSolid(p1, p2, p3, p4, layer, true);
    return true;
}
bool TFormcad::StoreArc(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer)
{
    DrawArc3P(p1, p2, p3, layer, true);
    return true;
}
bool TFormcad::StoreCircle(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer)
{
    DrawCircle3P(p1, p2, p3, layer, true);
    return true;
}
bool TFormcad::StoreText(const TRpoint &p, int32_t layer, const QString &text, double height, double rotation, bool opaque)
{
    return DrawText(p, layer, text, height, rotation, opaque, true);
}
// Polygons, hatches, symbols and dimensions come with their engine routines.
bool TFormcad::StorePolygon(int, const QString &, double, int32_t)
{
    return false;
}
bool TFormcad::StoreHatch(int, int32_t, int32_t, int32_t, double)
{
    return false;
}
bool TFormcad::InsertSymbol(const QString &, int32_t, const QString &, const QString &, const TRpoint &, double, double, double, double,
                            bool, bool)
{
    return false;
}
bool TFormcad::StoreDimension(const TRpoint &, const TRpoint &, const QString &, const QString &, double, double, double, int32_t,
                              int32_t, int32_t)
{
    return false;
}

} // namespace kelvast
