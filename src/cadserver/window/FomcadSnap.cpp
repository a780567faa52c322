// Snap: the snap buttons and the Z choice that set the engine's snap flags, the distances the
// offset snaps ask for, the local ortho axis, and what the snap finds under the cursor.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/window/Fomcad_p.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "platform/widgets/dialogs.h"

#include <QCoreApplication>
#include <QToolButton>

namespace kelvast {

using drawing::TranslateText;

namespace {

constexpr TSnapButton kSnapButtons[] = {
    {"SnapLibbutt", 0},          {"SnapGridbutt", 0x10},        {"SnapOrtobutt", 0x20},        {"SnapGridOrtobutt", 0x30},
    {"SnapNodobutt", 0x40},      {"SnapInterbutt", 0x80},       {"SnapEstrbutt", 0x100},       {"SnapPerpbutt", 0x200},
    {"SnapVicinobutt", 0x400},   {"SnapMetabutt", 0x800},       {"Snap_dinamico", 0x1000},     {"Snap_centro_cerchio", 0x2000},
    {"Snap_tangente", 0x4000},   {"Snap_Offset2D", 0x8000},     {"snap_prolung", 0x10000},     {"Snap_IntersezVirtuali", 0x20000},
    {"Snap_Orto2D", 0x80000},    {"Snap_Offset_Orto2D", 0x100000},
};
// Bits that ask for an object snap (grid and ortho bend the cursor but find no object).
constexpr uint32_t kObjectSnapBits = ~uint32_t(0x3F);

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

} // namespace kelvast
