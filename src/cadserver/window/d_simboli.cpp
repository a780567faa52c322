// The symbol window.
#include "cadserver/window/d_simboli.h"

#include "foundation/core/mie_routine.h"
#include "ui_d_simboli.h"

#include "drawing/core/NRPTraduci.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <numbers>

namespace kelvast {

using drawing::TranslateText;
using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

namespace {

// Limits are inclusive and apply to the typed number; the decimals are used only when the program
// writes a value into the field.
struct TFieldRange {
    double low, high;
    int decimals;
};

// Rotation is in degrees here; InsertCurrentSymbol converts it to radians.
constexpr TFieldRange kRotation{-180, 180, 4};
// The lower limit is above zero, so a zero or negative scale is refused. Mirroring is passed as
// separate flags, not as a negative scale.
constexpr TFieldRange kScale{1e-9, 1e9, 3};
constexpr const char *kLastGood = "lastGood";

// Red is in the lowest byte and blue in the third, the reverse of Qt's usual RGB value: 0x0000FF
// becomes pure red. The top byte is ignored.
QColor windowsColour(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

TDialogo_simboli::TDialogo_simboli(QWidget *owner, Tcadeng *target)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(std::make_unique<Ui::Dialogo_simboli>()),
      m_target(target)
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogo_simboli::~TDialogo_simboli()
{
    // The preview engine was given a raw pointer to the painter, so it goes first. The painter is
    // then ended while the image it draws on, held by image1, still exists.
    m_preview.reset();
    if (m_canvas && m_canvas->isActive())
        m_canvas->end();
}

void TDialogo_simboli::bindHandlers()
{
    connectHandler(ui->butt_apri, &QToolButton::clicked, this, &TDialogo_simboli::butt_apriClick);
    connectHandler(ui->butt_esci, &QToolButton::clicked, this, &TDialogo_simboli::butt_esciClick);
    connectHandler(ui->scroll_simboli, &QScrollBar::valueChanged, this, &TDialogo_simboli::scroll_simboliChange);
    for (QLineEdit *e : {ui->Rotz, ui->Scalax, ui->scalay, ui->scalaz})
        e->installEventFilter(this);
    // A resize can arrive before FormCreate has built the preview; rebuildPreviewSurface returns
    // at once in that case.
    ui->image1->OnResized = [this] { platform::handlers::guarded(this, [this] { rebuildPreviewSurface(); }); };
}

void TDialogo_simboli::FormCreate()
{
    setObjectName(QStringLiteral("Dialogo_simboli"));
    ui->scroll_simboli->setRange(0, 0);
    ui->image1->setCursor(Qt::CrossCursor);
    setField(ui->Rotz, 0, kRotation.decimals);
    for (QLineEdit *e : {ui->Scalax, ui->scalay, ui->scalaz})
        setField(e, 1, kScale.decimals);
    // The preview draws on the picture of image1 with its own engine.
    const QSize size = ui->image1->size().expandedTo(QSize(8, 8));
    QImage surface(size, QImage::Format_RGB32);
    surface.fill(windowsColour(m_background));
    ui->image1->SetSurface(surface);
    // The painter opens on the image that image1 holds after SetSurface, not on the local one,
    // which is gone when this method returns.
    m_canvas = std::make_unique<QPainter>(&ui->image1->Surface());
    m_preview = std::make_unique<Tcadeng>(m_canvas.get(), size.width(), size.height(), m_background, m_foreground);
    m_preview->SnapFlags = 7;
    // The engine only paints into the image; this callback makes the widget show the result.
    m_preview->CanvasOnChange = [this] { ui->image1->update(); };
    m_preview->RestoreCanvasNotify();
    m_preview->ResetToNewDrawing();
    // Subtracting half the window size centres it: on a 1920 by 1040 area, a 400 by 300 window
    // goes to (760, 370).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TDialogo_simboli::rebuildPreviewSurface()
{
    if (!m_preview)
        return;
    // The minimum of 8 by 8 keeps the image from being empty when the widget has no size, since a
    // painter cannot open on an empty image.
    const QSize size = ui->image1->size().expandedTo(QSize(8, 8));
    // The painter must let go of the old image before SetSurface replaces it, and reopen on the
    // new one before the engine is resized onto it.
    if (m_canvas->isActive())
        m_canvas->end();
    QImage surface(size, QImage::Format_RGB32);
    surface.fill(windowsColour(m_background));
    ui->image1->SetSurface(surface);
    m_canvas->begin(&ui->image1->Surface());
    m_preview->Resize(ui->image1, m_canvas.get(), size.width(), size.height(), size.width(), size.height());
    // Only a selected symbol is fitted to the new size; with none selected the preview has nothing
    // to fit.
    if (m_current >= 0)
        m_preview->ZoomExtents();
    ui->image1->update();
}

void TDialogo_simboli::resetPreview()
{
    m_preview->ResetToNewDrawing();
    // Set after the reset, so that it overrides whatever the reset leaves in this field.
    m_preview->SnapFlags = 7;
    ui->image1->update();
}

void TDialogo_simboli::showCaption(const QString &text)
{
    setWindowTitle(text);
}

// --- fields ------------------------------------------------------------------------------------

void TDialogo_simboli::setField(QLineEdit *edit, double value, int decimals)
{
    edit->setText(foundation::FloatToTextN(decimals, value));
    // The value is kept as the last good one without a range check, so callers must pass one that
    // the field would accept.
    edit->setProperty(kLastGood, value);
}

// Reads the field without changing it, so a symbol can be inserted while the user is still typing.
// Text that does not parse or is out of range yields the last good value: a rotation of 200 is
// passed over. Parsing uses the C locale, so "1.5" reads but "1,5" does not.
double TDialogo_simboli::fieldValue(QLineEdit *edit) const
{
    const TFieldRange range = edit == ui->Rotz ? kRotation : kScale;
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    if (ok && v >= range.low && v <= range.high)
        return v;
    return edit->property(kLastGood).toDouble();
}

// Applies the same test as fieldValue, but when the field is left, and records or restores the
// value. The good text goes back before the message opens, so events handled while it is up
// already find a valid field.
void TDialogo_simboli::checkField(QLineEdit *edit)
{
    const TFieldRange range = edit == ui->Rotz ? kRotation : kScale;
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    if (ok && v >= range.low && v <= range.high) {
        edit->setProperty(kLastGood, v);
        return;
    }
    // A field that does not read keeps its last good value.
    setField(edit, edit->property(kLastGood).toDouble(), range.decimals);
    dialogs::showError(this, QStringLiteral("Stringa non valida o fuori intervallo"));
}

bool TDialogo_simboli::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // The focused field turns yellow and goes back to white when left, which is also when its text
    // is checked. The event is still passed on, so the line edit handles its own focus change.
    if (edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool in = event->type() == QEvent::FocusIn;
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, in ? QColor(0xFF, 0xFF, 0x00) : QColor(Qt::white));
        edit->setPalette(p);
        if (!in)
            platform::handlers::guarded(this, [&] { checkField(edit); });
    }
    return QDialog::eventFilter(watched, event);
}

void TDialogo_simboli::SetDefaultScale(double scale)
{
    // Opening a library puts the scales back to 1 through showLibrary, so a default set before
    // that is lost.
    for (QLineEdit *e : {ui->Scalax, ui->scalay, ui->scalaz})
        setField(e, scale, kScale.decimals);
}

// --- showing and hiding ------------------------------------------------------------------------

void TDialogo_simboli::ShowSymbols(bool browse)
{
    // Without browsing, the user can neither scroll through the symbols nor open another library;
    // the symbol shown is then the one that code selects.
    ui->Panel_basso->setEnabled(browse);
    ui->scroll_simboli->setVisible(browse);
    ui->butt_apri->setEnabled(browse);
    // Shown for another window (the symbols page of the preferences), it stands beside that
    // window rather than over the page it illustrates.
    QWidget *caller = QApplication::activeWindow();
    // Neither this window nor its own CAD window is something to move away from, so the position
    // is then left alone.
    if (caller == this || (parentWidget() && caller == parentWidget()->window()))
        caller = nullptr;
    // Shown before it is placed, because the frame size is reliable only once the window system
    // has put a frame on the window.
    show();
    if (caller)
        PlaceBeside(caller->frameGeometry());
    raise();
}

void TDialogo_simboli::PlaceBeside(const QRect &other)
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // A window that does not overlap the other one stays where the user left it.
    if (!screen || !frameGeometry().intersects(other))
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    // Right of the other window, else left of it, else below it, else above it; on the screen.
    const QPoint places[] = {{other.right() + 1, other.top()}, {other.left() - frame.width(), other.top()},
                             {other.left(), other.bottom() + 1}, {other.left(), other.top() - frame.height()}};
    // The first place that fits wholly on the screen wins. QRect's right() is the last pixel
    // inside, hence the added 1: a window 400 wide at x 100 ends at 499, and this one starts at
    // 500.
    for (const QPoint &at : places) {
        frame.moveTopLeft(at);
        if (area.contains(frame)) {
            move(frame.topLeft() + (pos() - frameGeometry().topLeft()));
            return;
        }
    }
    // No room beside it: the side with most room, kept on the screen.
    const bool right = area.right() - other.right() >= other.left() - area.left();
    frame.moveTopLeft({right ? area.right() - frame.width() + 1 : area.left(), other.top()});
    // The inner max matters when the frame is taller than the screen: the upper bound would fall
    // below the lower one, which std::clamp does not allow. The window then starts at the top of
    // the area.
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    move(frame.topLeft() + (pos() - frameGeometry().topLeft()));
}

void TDialogo_simboli::HideSymbols()
{
    hide();
    giveBackKeyboard();
}

void TDialogo_simboli::giveBackKeyboard()
{
    // The keys go back to the CAD window, whose command line the user types on.
    if (QWidget *owner = parentWidget(); owner && owner->isVisible())
        owner->activateWindow();
}

void TDialogo_simboli::butt_esciClick()
{
    HideSymbols();
}

void TDialogo_simboli::ClickOpen()
{
    // Goes through the button, so nothing happens while ShowSymbols has it disabled.
    ui->butt_apri->click();
}

void TDialogo_simboli::butt_apriClick()
{
    // Hidden first, with its events handled, so the window is off the screen while the file dialog
    // is open. This handler does not show it again, even on cancel; ShowSymbols does.
    hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QString path = dialogs::openOrNewFileName(this, TranslateText(QStringLiteral("Apri una libreria")),
                                              m_libraryFile.isEmpty() ? QString() : QFileInfo(m_libraryFile).absolutePath(),
                                              TranslateText(QStringLiteral("File libreria Plotra")) + QStringLiteral(" (*.SIM *.sim)"));
    giveBackKeyboard();
    if (path.isEmpty())
        return;
    // "parts" becomes "parts.SIM", while a name that already has a suffix is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".SIM");
    // A library there in another case is opened, not made again beside it.
    path = platform::resolveFileName(path);
    if (QFileInfo(path).isFile())
        OpenLibrary(path);
    else
        NewLibrary(path);
}

void TDialogo_simboli::scroll_simboliChange(int position)
{
    // m_scrolling marks changes that the code itself makes to the bar. Without it, setting the
    // range or value would come back here and select a symbol in the middle of an update.
    if (m_scrolling || !m_library.IsOpen())
        return;
    SelectSymbol(position);
}

// --- the library -------------------------------------------------------------------------------

void TDialogo_simboli::NewLibrary(const QString &path)
{
    // The new file is written first and then read back by the same path as an existing one, so
    // both end in the same state.
    TSymbolLibrary::WriteNewLibrary(path);
    OpenLibrary(path);
}

void TDialogo_simboli::OpenLibrary(const QString &path)
{
    // Cleared before the file is read: if opening fails, there is no current symbol and
    // InsertCurrentSymbol inserts nothing.
    m_current = -1;
    m_scrolling = true;
    ui->scroll_simboli->setRange(0, 0);
    m_scrolling = false;
    if (!m_library.Open(path))
        return;
    // A damaged library is still shown with what could be read; the user is only warned.
    if (!m_library.CutShort().isEmpty())
        dialogs::showWarning(this, m_library.CutShort());
    showLibrary();
}

void TDialogo_simboli::showLibrary()
{
    // Repeated here because StoreGroupAsSymbol calls this method directly, without OpenLibrary,
    // and the symbol count may have changed.
    m_current = -1;
    m_scrolling = true;
    ui->scroll_simboli->setRange(0, 0);
    m_scrolling = false;
    if (!m_library.IsOpen())
        return;
    const QString path = m_library.FileName();
    m_libraryFile = path;
    setField(ui->Rotz, 0, kScale.decimals);
    for (QLineEdit *e : {ui->Scalax, ui->scalay, ui->scalaz})
        setField(e, 1, kScale.decimals);
    // No symbol is current yet, so a library of 12 reads "0/12" here. SelectSymbol then replaces
    // the caption with "1/12" and the name; an empty library keeps this one.
    showCaption(path + u' ' + QString::number(m_current + 1) + u'/' + QString::number(m_library.Count()) + QStringLiteral(" : "));
    resetPreview();
    if (m_library.Count() > 0) {
        m_scrolling = true;
        ui->scroll_simboli->setRange(0, m_library.Count() - 1);
        ui->scroll_simboli->setValue(0);
        m_scrolling = false;
        // Called explicitly because the bar may already stand at 0, in which case it sends no
        // change signal.
        SelectSymbol(0);
    }
}

// False means either that the index was refused, with the preview untouched, or that the library
// reports no end for the symbol, which is shown all the same.
bool TDialogo_simboli::SelectSymbol(int32_t n)
{
    if (!m_library.IsOpen() || n < 0 || n >= m_library.Count())
        return false;
    m_current = n;
    resetPreview();
    showCaption(QString::number(n + 1) + u'/' + QString::number(m_library.Count()) + QStringLiteral(" : ") + m_library.Names().at(n));
    for (const TEntityRecord &r : m_library.SymbolRecords(n))
        m_preview->AddRecord(r, true);
    // The view is fitted after the last record is added, so that it covers the whole symbol.
    m_preview->ZoomExtents();
    // Keeps the bar in step when the symbol was chosen by number or name rather than by scrolling.
    if (ui->scroll_simboli->value() != n) {
        m_scrolling = true;
        ui->scroll_simboli->setValue(n);
        m_scrolling = false;
    }
    ui->image1->update();
    return m_library.HasEnd(n);
}

bool TDialogo_simboli::SelectSymbolByName(const QString &name)
{
    // A name that is not found gives a negative index, which SelectSymbol refuses without changing
    // the preview.
    return SelectSymbol(m_library.IndexOf(name));
}

int32_t TDialogo_simboli::InsertSymbol(int32_t n, int32_t layer, const QString &newGroupName, const QString &fieldName,
                                       const QString &fieldValue, const TRpoint &point, double sx, double sy, double sz,
                                       double rotation, bool mirrorY, bool mirrorX, bool keepGroup, bool store)
{
    // Without a target drawing or a valid index the answer is -1 and the drawing is not touched;
    // otherwise it is what Place returns. The mirror flags come Y before X in this parameter list.
    if (!m_target || n < 0 || n >= m_library.Count())
        return -1;
    TSymbolPlacement p;
    p.layer = layer;
    p.newGroupName = newGroupName;
    p.fieldName = fieldName;
    p.fieldValue = fieldValue;
    p.point = point;
    p.sx = sx;
    p.sy = sy;
    p.sz = sz;
    p.rotation = rotation;
    p.mirrorY = mirrorY;
    p.mirrorX = mirrorX;
    p.keepGroup = keepGroup;
    p.store = store;
    const int32_t head = m_library.Place(*m_target, n, p);
    if (m_target->CanvasOnChange)
        m_target->CanvasOnChange();
    return head;
}

int32_t TDialogo_simboli::InsertSymbolByName(const QString &name, int32_t layer, const QString &newGroupName,
                                             const QString &fieldName, const QString &fieldValue, const TRpoint &point,
                                             double sx, double sy, double sz, double rotation, bool mirrorY, bool mirrorX,
                                             bool store)
{
    const int32_t n = m_library.IndexOf(name);
    if (n < 0)
        return -1;
    // The group is kept only when a new group name was given; a name of blanks counts as none.
    return InsertSymbol(n, layer, newGroupName, fieldName, fieldValue, point, sx, sy, sz, rotation, mirrorY, mirrorX,
                        !newGroupName.trimmed().isEmpty(), store);
}

void TDialogo_simboli::InsertCurrentSymbol(const TRpoint &point)
{
    // With the box unchecked, or no target, the layer is -1, which InsertSymbol hands on to Place
    // unchanged.
    const int32_t layer = ui->Flag_layerC->isChecked() && m_target ? m_target->CurrentLayer : -1;
    // A rotation of 90 in the field is passed as about 1.5708 radians. With no symbol selected,
    // m_current is -1 and InsertSymbol refuses the call.
    InsertSymbol(m_current, layer, QString(), QString(), QString(), point, fieldValue(ui->Scalax), fieldValue(ui->scalay),
                 fieldValue(ui->scalaz), fieldValue(ui->Rotz) * std::numbers::pi / 180.0, false, false, true, true);
}

void TDialogo_simboli::StoreGroupAsSymbol(const TRpoint &basePoint)
{
    if (!m_target)
        return;
    // Both questions are passed as callbacks, so StoreSelection decides if and when to ask; any
    // answer but Yes counts as a refusal.
    const auto replace = [this](const QString &) {
        return dialogs::messageBox(this, TranslateText(QStringLiteral("Il gruppo esiste vuoi modificarlo ? ")), windowTitle(),
                                   dialogs::Icon::Warning, dialogs::Yes | dialogs::No) == dialogs::Yes;
    };
    try {
        const auto saveCut = [this](const QString &file) {
            return dialogs::messageBox(this,
                                       TranslateText(QStringLiteral("Il file %1 era danneggiato quando è stato letto: salvarlo con i soli dati letti ?"))
                                           .arg(file),
                                       windowTitle(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No)
                   == dialogs::Yes;
        };
        // A false answer leaves the window as it is, with the current symbol and fields kept.
        if (!m_library.StoreSelection(*m_target, basePoint, replace, saveCut))
            return;
    } catch (const drawing::EDrawingFile &e) {
        // The file is as it was; the window shows what it holds.
        dialogs::showError(this, e.message());
    }
    // Reached after a successful store and after a reported error alike. It selects the first
    // symbol again and puts rotation back to 0 and the scales to 1.
    showLibrary();
}

} // namespace kelvast
