/*
 * Turns a latitude and longitude typed in degrees, minutes and seconds into an east and a north.
 * Edits of the fields, the check box and the sign keys all lead to compute, which writes the
 * result into two fields that Est and Nord read back. A negative longitude is only allowed while
 * CheckMonteMario is ticked, and the sign lives in m_sign, not in the field. The inputs start from
 * the shared g_memory, which is updated when the user confirms and left alone when the dialog is
 * cancelled.
 */
#include "survey/forms/d_InputGeodetico.h"

#include "ui_d_InputGeodetico.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"

#include <QKeyEvent>
#include <cmath>

namespace survey {

namespace {

TGeographicMemory g_memory;

// The field's number; false when its text is none.
bool fieldValue(const QLineEdit *field, double &value)
{
    bool ok = false;
    value = field->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

TGeographicMemory &GeographicMemory()
{
    return g_memory;
}

void ResetGeographicMemory()
{
    g_memory = TGeographicMemory{};
}

// The order is fixed: the widgets must exist before they are connected or filled, and FormCreate
// ends with a conversion, so Est and Nord have a result before the dialog is shown.
TDialogoInGeodet::TDialogoInGeodet(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::DialogoInGeodet>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Stands here because unique_ptr can delete the Ui class only where it is complete.
TDialogoInGeodet::~TDialogoInGeodet() = default;

void TDialogoInGeodet::bindHandlers()
{
    using platform::handlers::connectHandler;
    for (QLineEdit *e : {static_cast<QLineEdit *>(ui->LatGradi), static_cast<QLineEdit *>(ui->LatPrimi),
                         static_cast<QLineEdit *>(ui->LatSecondi), static_cast<QLineEdit *>(ui->LongGradi),
                         static_cast<QLineEdit *>(ui->LongPrimi), static_cast<QLineEdit *>(ui->LongSecondi)})
        connectHandler(e, &QLineEdit::textChanged, this, [this] { compute(); });
    // clicked is sent for the user's clicks and not for setChecked, so FormCreate can set the box
    // without running this.
    connectHandler(ui->CheckMonteMario, &QCheckBox::clicked, this, [this] {
        // Without the tick a minus has no place, so it is reset to plus before the new result is
        // computed.
        if (!ui->CheckMonteMario->isChecked())
            setSign(1);
        compute();
    });
    connectHandler(ui->ButConverti, &QPushButton::clicked, this, &TDialogoInGeodet::ButConvertiClick);
    connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { reject(); });
    ui->LongGradi->installEventFilter(this);
}

void TDialogoInGeodet::FormCreate()
{
    drawing::TranslateForm(this);
    const TGeographicMemory &m = g_memory;
    // Set before the fields, because each field that changes runs compute, which reads this box.
    ui->CheckMonteMario->setChecked(m.monteMario);
    ui->LatGradi->Setvalore(m.latitude.degrees);
    ui->LatPrimi->Setvalore(m.latitude.minutes);
    ui->LatSecondi->Setvalore(m.latitude.seconds);
    ui->LongGradi->Setvalore(m.longitude.degrees);
    ui->LongPrimi->Setvalore(m.longitude.minutes);
    ui->LongSecondi->Setvalore(m.longitude.seconds);
    if (m.sign != -1)
        g_memory.sign = 1;
    setSign(g_memory.sign);
    // Conversions made while the fields were being filled mixed old and new values and came before
    // the sign was set; this one uses them all.
    compute();
}

bool TDialogoInGeodet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->LongGradi && event->type() == QEvent::KeyPress) {
        const int c = platform::winmsg::charCodeOf(static_cast<QKeyEvent *>(event));
        if (c == '-' || c == '+') {
            platform::handlers::guarded(this, [&] {
                // A minus typed without the tick gives plus. The key is swallowed either way, so
                // the field holds digits without a sign.
                setSign(c == '-' && ui->CheckMonteMario->isChecked() ? -1 : 1);
                compute();
            });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Takes anything but -1 as plus and does not recompute, which is left to the callers.
void TDialogoInGeodet::setSign(int sign)
{
    m_sign = sign == -1 ? -1 : 1;
    ui->SegnoMeno->setText(m_sign == -1 ? QStringLiteral("-") : QStringLiteral("+"));
}

double TDialogoInGeodet::Est() const
{
    // Reads back the text on show; a text that is no number gives 0.
    return ui->Est->text().toDouble();
}

double TDialogoInGeodet::Nord() const
{
    return ui->Nord->text().toDouble();
}

void TDialogoInGeodet::compute()
{
    double v[6];
    const QLineEdit *fields[6] = {ui->LatGradi, ui->LatPrimi, ui->LatSecondi, ui->LongGradi, ui->LongPrimi, ui->LongSecondi};
    // One unreadable field stops the conversion and the previous result stays, for instance while
    // a field is emptied to be retyped.
    for (int i = 0; i < 6; ++i)
        if (!fieldValue(fields[i], v[i]))
            return;
    // Whole degrees and minutes are expected, so 10.5 minutes are rounded to 11 and not carried
    // into the seconds.
    const foundation::TAngleDms lat{static_cast<std::int32_t>(std::lround(v[0])), static_cast<std::int32_t>(std::lround(v[1])), v[2]};
    const foundation::TAngleDms lon{static_cast<std::int32_t>(std::lround(v[3])), static_cast<std::int32_t>(std::lround(v[4])), v[5]};
    foundation::TRpoint p;
    // The sign is passed apart from the longitude, whose degrees are normally typed without one.
    foundation::GeographicToGaussBoaga(lat, lon, m_sign, p, ui->CheckMonteMario->isChecked());
    ui->Est->Setvalore(p.x);
    ui->Nord->Setvalore(p.y);
}

// Stores the inputs, the tick and the sign for the next dialog before accept closes this one.
void TDialogoInGeodet::ButConvertiClick()
{
    TGeographicMemory &m = g_memory;
    m.monteMario = ui->CheckMonteMario->isChecked();
    m.latitude = {static_cast<std::int32_t>(std::lround(ui->LatGradi->Getvalore())),
                  static_cast<std::int32_t>(std::lround(ui->LatPrimi->Getvalore())), ui->LatSecondi->Getvalore()};
    m.longitude = {static_cast<std::int32_t>(std::lround(ui->LongGradi->Getvalore())),
                   static_cast<std::int32_t>(std::lround(ui->LongPrimi->Getvalore())), ui->LongSecondi->Getvalore()};
    m.sign = m_sign;
    accept();
}

bool AskGeographicPoint(double &E, double &N, QWidget *owner)
{
    TDialogoInGeodet dialog(owner);
    const bool ok = platform::dialogs::execDialog(dialog) == QDialog::Accepted;
    // Both are written after a cancel as well, so a caller that wants to keep its old values must
    // pass copies and look at the returned flag.
    E = dialog.Est();
    N = dialog.Nord();
    return ok;
}

} // namespace survey
