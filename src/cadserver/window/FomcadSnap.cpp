// Snap: the snap buttons and the Z choice that set the engine's snap flags, the distances the
// offset snaps ask for, the local ortho axis, and what the snap finds under the cursor.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/window/Fomcad_p.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/d_input_2reale.h"
#include "foundation/widgets/d_input_reale.h"
#include "platform/widgets/dialogs.h"

#include <QCoreApplication>
#include <QToolButton>

namespace kelvast {

using drawing::TranslateText;

namespace {

// The range of the distances and the elevation asked here, as of every number dialog of the window.
constexpr double kMaxDistance = 1e10;

constexpr TSnapButton kSnapButtons[] = {
    {"SnapLibbutt", 0},          {"SnapGridbutt", 0x10},        {"SnapOrtobutt", 0x20},        {"SnapGridOrtobutt", 0x30},
    {"SnapNodobutt", 0x40},      {"SnapInterbutt", 0x80},       {"SnapEstrbutt", 0x100},       {"SnapPerpbutt", 0x200},
    {"SnapVicinobutt", 0x400},   {"SnapMetabutt", 0x800},       {"Snap_dinamico", 0x1000},     {"Snap_centro_cerchio", 0x2000},
    {"Snap_tangente", 0x4000},   {"Snap_Offset2D", 0x8000},     {"snap_prolung", 0x10000},     {"Snap_IntersezVirtuali", 0x20000},
    {"Snap_Orto2D", 0x80000},    {"Snap_Offset_Orto2D", 0x100000},
};
} // namespace

std::span<const TSnapButton> snapButtons()
{
    return kSnapButtons;
}

// The cursor point moved to what the snap finds; the ortho bend waits for the step's first point.
void TFormcad::snapCursor()
{
    const uint32_t keptFlags = m_engine->SnapFlags;
    if (m_pointCount <= 0)
        m_engine->SnapFlags &= ~uint32_t(0x20);
    if (m_snapActive)
        m_snapResult = evaluateSnap(m_engine->CursorPoint);
    m_engine->SnapFlags = keptFlags;
}

int TFormcad::evaluateSnap(TRpoint &cursor)
{
    return m_engine->SnapPoint(m_engine->ReferencePoint, cursor);
}

// The guide square at the snapped pixel and the records the snap hit, both in not-xor mode: the
// same call at the same place takes them off again. What was drawn is kept, so that it is erased
// as it was drawn whatever the engine's indicator holds by then.
void TFormcad::drawSnapGuide()
{
    if (!m_canvas || !m_canvas->isActive())
        return;
    if (!m_snapGuideDrawn)
        m_drawnGuide = m_engine->FeedbackRecords;
    DrawGuideSquare(m_snapGuidePixel, m_rubberColour, 1);
    const QRect box(m_snapGuidePixel - QPoint(5, 5), QSize(10, 10));
    const TFeedbackRecords current = m_engine->FeedbackRecords;
    m_engine->FeedbackRecords = m_drawnGuide;
    m_engine->DrawFeedback();
    m_engine->FeedbackRecords = current;
    m_snapGuideDrawn = !m_snapGuideDrawn;
    updateSurface(m_drawnGuide.count > 0 ? QRect() : box);
}

void TFormcad::DrawGuideSquare(const QPoint &pixel, int32_t colour, int32_t mode)
{
    if (!m_canvas || !m_canvas->isActive() || (mode != 0 && mode != 1))
        return;
    QPainter &p = beginNotXor();
    // The square from (x - 5, y - 5) to (x + 5, y + 5), its far edges left out.
    const QRect box(pixel - QPoint(5, 5), QSize(10, 10));
    if (mode == 1) {
        p.fillRect(box, colourOf(colour));
    } else {
        // Each edge pixel once: a corner drawn twice would cancel itself.
        p.setPen(QPen(colourOf(colour), 1, Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    p.restore();
    updateSurface(box);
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
    // The offset snaps ask their distances first in the range-checked number dialogs; a
    // cancelled dialog keeps the distance and still sets the bit.
    const QString offset = TranslateText(QStringLiteral("Offset   da un estremo "));
    const QString ortho = TranslateText(QStringLiteral("Distanza Ortogonale   da un estremo "));
    if (found->bit == 0x8000) {
        foundation::TryAskReal(offset, 6, kMaxDistance, -kMaxDistance, m_engine->OffsetDistance, this);
    } else if (found->bit == 0x80000) {
        foundation::TryAskReal(ortho, 6, kMaxDistance, -kMaxDistance, m_engine->OffsetDistance, this);
    } else if (found->bit == 0x100000) {
        foundation::AskTwoReals(TranslateText(QStringLiteral("Valori Scostamento")), offset, ortho, 6, kMaxDistance, -kMaxDistance,
                                m_engine->OffsetDistance, m_engine->OffsetDistance2, this);
    }
    // The dialog's area is painted again before the next snap.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    sender->setChecked(true);
    m_engine->SnapFlags = static_cast<int32_t>(base | found->bit);
}

void TFormcad::SceltaSnapZChange()
{
    const QString z = ui->SceltaSnapZ->currentText();
    if (z == QLatin1String("2D")) {
        m_engine->SnapFlags &= ~uint32_t(0xC);
        foundation::TryAskReal(TranslateText(QStringLiteral("Elevazione")) + QStringLiteral(" Z ="), 5, kMaxDistance, -kMaxDistance,
                               m_engine->DefaultZ, this);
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

void TFormcad::Snap_othoLocaleButtClick()
{
    // Down: the axis is given by two points; up: ortho goes back to the drawing's x axis.
    if (ui->Snap_othoLocaleButt->isChecked()) {
        CommandOrthoAxis();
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

} // namespace kelvast
