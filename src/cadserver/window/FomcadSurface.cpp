// The drawing surface: what the mouse does on it, the cursor shape, the coordinate panel and
// hint, the world-cursor picture, and the conversion between pixels and view points.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/api/CadEventChannel.h"
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Frame_propieta_Entita.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/inizializzaCad.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace kelvast {

using drawing::CadDisplaySettings;
using drawing::ClientCallbacks;
using drawing::TranslateText;

// Packs the modifiers into the bits the client receives: Shift 1, Ctrl 2, Alt 4, so Ctrl with Alt
// gives 6. Mouse button bits in the input are dropped.
int TFormcad::clientShift(uint8_t shift)
{
    return ((shift & ssShift) ? 1 : 0) + ((shift & ssCtrl) ? 2 : 0) + ((shift & ssAlt) ? 4 : 0);
}

// Reports the snapped point and the raw one, both in world coordinates. The conversion works on
// copies, because the engine's own cursor point must stay in view coordinates.
void TFormcad::runCallbackMouseDown(Qt::MouseButton button, uint8_t shift)
{
    TRpoint c = m_engine->CursorPoint, r = m_rawCursor;
    m_engine->ViewToWorld(c);
    m_engine->ViewToWorld(r);
    // Left is 0, right is 1, and any other button counts as 2.
    const int32_t b = button == Qt::LeftButton ? 0 : button == Qt::RightButton ? 1 : 2;
    if (ClientCallbacks().OnClientMouseDown)
        ClientCallbacks().OnClientMouseDown(m_parentHandle, c.x, c.y, c.z, r.x, r.y, r.z, b, clientShift(shift), m_snapResult);
}

void TFormcad::image1MouseDown(Qt::MouseButton button, uint8_t shift)
{
    m_lastMouseEvent = 2;
    // Focus goes to the input line at every press, so that what is typed next lands there.
    ui->Edit_INPUT->setFocus(Qt::MouseFocusReason);
    m_lastShift = shift;
    const bool callback2 = !ClientCallbacks().IsEmpty(CadEventChannel::OnClientMouseDown);
    const bool modifiers = shift & (ssShift | ssCtrl | ssAlt);
    // Other buttons than the left are reported here while no command takes input, because the pan
    // and menu branches below return early. A right press is reported here only when the popup is
    // disabled, and then nothing else happens with it.
    if (button != Qt::LeftButton && callback2 && !m_inputActive) {
        if (button != Qt::RightButton) {
            runCallbackMouseDown(button, shift);
        } else if (!m_popupEnabled) {
            runCallbackMouseDown(button, shift);
            return;
        }
    }
    // A right press with a modifier held goes past the menu; Ctrl with the right button can be an
    // orbit in image1MouseMove.
    if (button == Qt::RightButton && !modifiers) {
        showContextMenu();
        return;
    }
    // Shift with the middle button is left out because it can be the orbit gesture. During a drag
    // step the middle button does not start a pan either.
    if (button == Qt::MiddleButton && !(shift & ssShift) && !m_dragInput) {
        PanDrag();
        return;
    }
    StartClickSelection(button, shift);
    m_downPixel = m_mousePixel;
    if (!m_inputActive && callback2)
        runCallbackMouseDown(button, shift);
    // Comes last, so the client has been told of the press before the click is taken as a point.
    takeClickedPoint();
}

// The order matters: take the old guide and rubber band off, move and snap the cursor point, draw
// them again, then call the step's move action and, when idle, the client.
void TFormcad::image1MouseMove(uint8_t shift, int x, int y)
{
    m_lastMouseEvent = 1;
    m_lastShift = shift;
    // The guide erases itself by being drawn a second time at the same pixel, so this must run
    // before m_snapGuidePixel changes.
    if (m_snapGuideDrawn)
        drawSnapGuide();
    // Each toggle here is matched by another further down, on the orbit path too; an unmatched one
    // would leave the band in the wrong state.
    ToggleRubberBand();
    m_cursorPixel = m_mousePixel = QPoint(x, y);
    m_mouseScreen = ui->image1->mapToGlobal(QPoint(x, y));
    m_engine->CursorPoint = PixelToView(QPoint(x, y));
    // Kept before snapCursor can move CursorPoint, since the client's press callback reports both
    // points.
    m_rawCursor = m_engine->CursorPoint;
    // The gesture depends on the layout: middle button with Shift while PannelTopArea is visible,
    // otherwise right button with Ctrl.
    const bool orbit = ui->PannelTopArea->isVisible() ? ((shift & ssMiddle) && (shift & ssShift)) : ((shift & ssRight) && (shift & ssCtrl));
    if (orbit) {
        OrbitByMouse(m_mouseScreen.x() - m_orbitPixel.x(), m_mouseScreen.y() - m_orbitPixel.y());
        // Storing the position makes each move turn the view by the last step only: from (100,
        // 100) to (103, 98) passes 3 and -2.
        m_orbitPixel = m_mouseScreen;
        ToggleRubberBand();
        return;
    }
    // Must precede the calls below: the cursor shape reads the snap result, and the panel, hint
    // and guide read the snapped point.
    snapCursor();
    cursorForSnap();
    // Replaces the mouse pixel stored above with that of the snapped point, so the band ends where
    // the snap took hold.
    m_cursorPixel = ViewToPixel(m_engine->CursorPoint);
    setCoordinatePanel(m_engine->ReferencePoint, m_engine->CursorPoint);
    showCursorHint(x, y);
    if (CadDisplaySettings().cfg_VisualizzaEntitaGuida && m_inputActive && m_snapResult > 0 && m_engine->FeedbackRecords.count > 0) {
        m_snapGuidePixel = m_cursorPixel;
        drawSnapGuide();
    }
    ToggleRubberBand();
    if (m_moveAction) {
        // The copy keeps the running function alive if the step replaces or clears m_moveAction
        // from inside it.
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

// The hint beside the cursor: the date of its X when asked for, then its coordinates (or the
// distance and angle from the last point).
void TFormcad::showCursorHint(int x, int y)
{
    QString hint;
    if (m_dateHint.mode == 1)
        hint = dateHintText();
    // Before a first point the hint repeats the coordinate panel; after it, distance and angle
    // from the reference point are shown. Either is appended to the date if there is one.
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
        // Placed one text height right of and above the mouse: with a height of 16, a mouse at
        // (200, 100) gives (216, 84), then mapped to the panel that holds the label.
        ui->HintCoordinate->move(ui->image1->mapTo(ui->PAnnelloIMMAGINE, QPoint(x + h, y - h)));
    }
}

namespace {

// The separator of the system's short date format (the first character that is no digit of a
// formatted date).
QString systemDateSeparator()
{
    // A sample such as 22.11.2001 yields the dot. Letters and spaces are passed over, and a format
    // with no other sign falls back to the slash.
    const QString sample = QLocale::system().toString(QDate(2001, 11, 22), QLocale::ShortFormat);
    for (const QChar c : sample)
        if (!c.isDigit() && !c.isLetter() && !c.isSpace())
            return QString(c);
    return QStringLiteral("/");
}

} // namespace

// X read as a day number on the client's scale; a value that makes no date switches the date hint
// off and fails.
QString TFormcad::dateHintText()
{
    try {
        TRpoint w = m_engine->CursorPoint;
        m_engine->ViewToWorld(w);
        // Stops a zero or NaN scale and an infinite result before the value is cast to a whole day
        // number.
        if (!(m_dateHint.scale != 0) || !std::isfinite(w.x / m_dateHint.scale))
            throw std::runtime_error("date");
        // Whole days toward zero: a point just left of the origin is still day 0.
        const double days = std::trunc(w.x / m_dateHint.scale) + m_dateHint.minimumDate;
        // Day numbers count from 30 December 1899.
        const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
        if (!date.isValid())
            throw std::runtime_error("date");
        // "/" stands for the system's date separator.
        const QString separator = systemDateSeparator();
        // With scale 1, minimum date 0 and X at 36526.7, the day number is 36526 and the text
        // reads 01/01/2000 where the separator is a slash.
        QString hint = date.toString(QStringLiteral("dd") + separator + QStringLiteral("MM") + separator + QStringLiteral("yyyy"));
        // A start date above 1000 adds the days elapsed since it: day 36526 with start 36516
        // appends " (10)".
        if (m_dateHint.startDate > 1000)
            hint += QStringLiteral(" (") + QString::number(static_cast<qint64>(days - m_dateHint.startDate)) + u')';
        return hint;
    } catch (...) {
        // Switched off before throwing, so the next mouse move does not fail again. The label then
        // stays only if the coordinate hint needs it.
        m_dateHint.mode = 0;
        ui->HintCoordinate->setVisible(CadDisplaySettings().cfg_HintCoordinate);
        throw drawing::EPlotraException(TranslateText(QStringLiteral("Errore sulla gestione Hint Mouse")));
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
    // The release of any button ends a drag step. The client test above comes first, so it sees
    // the input state that held during the drag.
    if (m_dragInput)
        EndInputStep();
}

// Enter and leave reach the client even while a command takes input, unlike presses, moves and
// releases.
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

// The first matching case wins: drag, idle, snap off, then the snap result. Results 2 to 11 shift
// by two, so 5 gives slot 7, the end point mark; 12 and 13 share slot 14. A result outside 0 to 13
// keeps the idle cross.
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

namespace {

// The cross of the input steps with the mark of the snap that took effect beside it.
QCursor snapCursorPicture(int slot)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(0, 15, 30, 15);
    p.drawLine(15, 0, 15, 30);
    // The white lines run beside the black ones so that the cross shows on dark and light drawings
    // alike.
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(0, 16, 30, 16);
    p.drawLine(16, 0, 16, 30);
    p.setPen(QPen(QColor(0, 0, 160), 2));
    // The mark lies in the lower right quarter, clear of the cross lines and of the hot spot.
    const QRect mark(19, 19, 10, 10);
    switch (slot) {
    case 4: // node
        p.drawEllipse(mark.adjusted(2, 2, -2, -2));
        p.drawPoint(mark.center());
        break;
    case 5: // intersection
        p.drawLine(mark.topLeft(), mark.bottomRight());
        p.drawLine(mark.topRight(), mark.bottomLeft());
        break;
    case 6: // perpendicular
        p.drawLine(mark.bottomLeft(), mark.bottomRight());
        p.drawLine(mark.center().x(), mark.top(), mark.center().x(), mark.bottom());
        break;
    case 7: // end point
        p.drawRect(mark);
        break;
    case 8: // midpoint
        p.drawPolygon(QPolygon({QPoint(mark.center().x(), mark.top()), mark.bottomRight(), mark.bottomLeft()}));
        break;
    case 9: // nearest
        // The corners are listed crosswise on purpose: the two slanted sides intersect and form an
        // hourglass.
        p.drawPolygon(QPolygon({mark.topLeft(), mark.topRight(), mark.bottomLeft(), mark.bottomRight()}));
        break;
    case 10: // centre
        p.drawEllipse(mark);
        p.drawPoint(mark.center());
        break;
    case 11: // tangent
        p.drawEllipse(mark.adjusted(0, 2, 0, 0));
        p.drawLine(mark.topLeft(), mark.topRight());
        break;
    case 12: // offset
        p.drawLine(mark.left(), mark.top() + 2, mark.right(), mark.top() + 2);
        p.drawLine(mark.left(), mark.bottom() - 2, mark.right(), mark.bottom() - 2);
        break;
    case 13: // extension
        p.setPen(QPen(QColor(0, 0, 160), 2, Qt::DotLine));
        p.drawLine(mark.bottomLeft(), mark.topRight());
        break;
    case 14: // virtual intersection
        p.setPen(QPen(QColor(0, 0, 160), 2, Qt::DotLine));
        p.drawLine(mark.topLeft(), mark.bottomRight());
        p.drawLine(mark.topRight(), mark.bottomLeft());
        break;
    default:
        break;
    }
    // Painting must be finished before the pixmap is handed to the cursor.
    p.end();
    // The hot spot is the pixel where the black lines cross.
    return QCursor(picture, 15, 15);
}

} // namespace

void TFormcad::setSurfaceCursor(int slot)
{
    // Slot 0 is the hand of the drag steps, 1 the idle cross, 2 the cross of the input steps, 3
    // a refused point, 4 to 14 the input cross marked with the snap that took effect.
    m_cursorSlot = slot;
    if (slot == 0) {
        ui->image1->setCursor(Qt::OpenHandCursor);
    } else if (slot == 3) {
        ui->image1->setCursor(Qt::ForbiddenCursor);
    } else if (slot >= 4 && slot <= 14) {
        // Made once per window and freed with it, while the application still runs.
        if (m_snapCursors.empty())
            for (int i = 0; i <= 14; ++i)
                m_snapCursors.push_back(snapCursorPicture(i));
        // Pictures exist for all slots from 0, so the slot is the index without an offset; the
        // first four are not used here.
        ui->image1->setCursor(m_snapCursors[static_cast<size_t>(slot)]);
    } else {
        ui->image1->setCursor(Qt::CrossCursor);
    }
}

// The engine fills the panel's text and three separate coordinate texts in one call, in the form
// chosen by m_coordinateType.
void TFormcad::setCoordinatePanel(const TRpoint &reference, const TRpoint &cursor)
{
    QString text;
    m_engine->FormatCoordinates(reference, cursor, text, m_coordinateTexts[0], m_coordinateTexts[1], m_coordinateTexts[2],
                                m_coordinateType);
    ui->Panel_Coordinate->setText(text);
}

void TFormcad::buttTipoCoordClick()
{
    m_coordMenu->popup(ui->buttTipoCoord->mapToGlobal(QPoint(0, 0)));
}

void TFormcad::MenuCoordAssoluteClick(QAction *item)
{
    const QList<QAction *> items = m_coordMenu->actions();
    // The position in the menu is the coordinate type itself, so reordering the entries changes
    // what each one selects. An action that is not in the menu gives -1 and falls back to the
    // first entry.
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
    // Else an Esc would put back what the picture showed at the panel's last refresh, hiding
    // the cross of a client that listens to the window since.
    if (TFramePropEntita *panel = PropertyPanel())
        panel->NoteCursorVisibility(visible);
}

void TFormcad::SetWorldCursor(const TRpoint &world)
{
    // A hidden picture is neither moved nor is the point remembered, so it must be shown before it
    // is placed.
    if (!ui->DrawCursore->isVisible())
        return;
    m_worldCursor = world;
    const QPoint pixel = ui->image1->mapTo(ui->PAnnelloIMMAGINE, ViewToPixel(world));
    // The picture's centre on the point's pixel.
    ui->DrawCursore->move(pixel.x() - ui->DrawCursore->width() / 2, pixel.y() - ui->DrawCursore->height() / 2);
}

// The whole hint state is reset first, so switching off leaves no old scale or dates behind. A
// call with on set also revives a hint that dateHintText has switched off.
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

QPoint TFormcad::ViewToPixel(const TRpoint &p) const
{
    QPointF pixel;
    m_engine->WorldToScreen(p, pixel);
    // Points that project to nothing finite, or beyond 1e9 pixels, become the origin, because
    // converting them to int coordinates could overflow.
    if (!std::isfinite(pixel.x()) || !std::isfinite(pixel.y()) || std::fabs(pixel.x()) > 1e9 || std::fabs(pixel.y()) > 1e9)
        return QPoint(0, 0);
    return pixel.toPoint();
}

// A pixel carries no depth, so whatever Z the conversion gives is replaced by DefaultZ, the
// elevation asked for when the Z choice is set to 2D.
TRpoint TFormcad::PixelToView(const QPoint &pixel) const
{
    TRpoint p;
    m_engine->ScreenToWorld(pixel, p);
    p.z = m_engine->DefaultZ;
    return p;
}

} // namespace kelvast
