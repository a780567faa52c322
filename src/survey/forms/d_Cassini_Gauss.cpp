/*
 * Turns plane coordinates X and Y, measured from an origin given in degrees, minutes and seconds,
 * into an east and a north. Each edit of an input field runs compute, which writes the result into
 * two fields of the form, and Est and Nord read it back from there. The sign of the longitude is
 * kept apart from its digits, in m_sign. The origin survives the dialog in one shared g_memory,
 * read when a dialog is built and written by ButConvertiClick. Nothing is computed before the
 * dialog is visible, so SetPoint can be called first and showEvent makes the first conversion.
 */
#include "survey/forms/d_Cassini_Gauss.h"

#include "ui_d_Cassini_Gauss.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"

#include <QKeyEvent>
#include <cmath>

namespace survey {

namespace {

TCassiniMemory g_memory;

bool fieldValue(const QLineEdit *field, double &value)
{
    bool ok = false;
    value = field->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

TCassiniMemory &CassiniMemory()
{
    return g_memory;
}

void ResetCassiniMemory()
{
    g_memory = TCassiniMemory{};
}

// setupUi must come first, as it creates the widgets the other two steps use.
TDialogoCassiniGauss::TDialogoCassiniGauss(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::DialogoCassiniGauss>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defined here, where the Ui class is complete, because unique_ptr needs that to delete it.
TDialogoCassiniGauss::~TDialogoCassiniGauss() = default;

void TDialogoCassiniGauss::bindHandlers()
{
    using platform::handlers::connectHandler;
    for (QLineEdit *e : {static_cast<QLineEdit *>(ui->LatGradi), static_cast<QLineEdit *>(ui->LatPrimi),
                         static_cast<QLineEdit *>(ui->LatSecondi), static_cast<QLineEdit *>(ui->LongGradi),
                         static_cast<QLineEdit *>(ui->LongPrimi), static_cast<QLineEdit *>(ui->LongSecondi),
                         static_cast<QLineEdit *>(ui->X), static_cast<QLineEdit *>(ui->Y)})
        connectHandler(e, &QLineEdit::textChanged, this, [this] { compute(); });
    connectHandler(ui->ButConverti, &QPushButton::clicked, this, &TDialogoCassiniGauss::ButConvertiClick);
    connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { reject(); });
    ui->LongGradi->installEventFilter(this);
}

void TDialogoCassiniGauss::FormCreate()
{
    drawing::TranslateForm(this);
    const TCassiniMemory &m = g_memory;
    ui->LatGradi->Setvalore(m.latitude.degrees);
    ui->LatPrimi->Setvalore(m.latitude.minutes);
    ui->LatSecondi->Setvalore(m.latitude.seconds);
    ui->LongGradi->Setvalore(m.longitude.degrees);
    ui->LongPrimi->Setvalore(m.longitude.minutes);
    ui->LongSecondi->Setvalore(m.longitude.seconds);
    // Any value other than -1 counts as plus; m refers to g_memory, so the shared value is
    // corrected too.
    if (m.sign != -1)
        g_memory.sign = 1;
    setSign(g_memory.sign);
}

void TDialogoCassiniGauss::showEvent(QShowEvent *event)
{
    // Filling the fields earlier computed nothing, since compute returns while the dialog is
    // hidden. When Qt sends this event the dialog already counts as visible.
    QDialog::showEvent(event);
    platform::handlers::guarded(this, [this] { compute(); });
}

bool TDialogoCassiniGauss::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->LongGradi && event->type() == QEvent::KeyPress) {
        const int c = platform::winmsg::charCodeOf(static_cast<QKeyEvent *>(event));
        // The two sign keys are swallowed and never reach the field: typing -7 sets the sign to
        // minus and leaves 7 as the degrees.
        if (c == '-' || c == '+') {
            platform::handlers::guarded(this, [&] {
                setSign(c == '-' ? -1 : 1);
                compute();
            });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Sets the sign and its label only; a caller that wants a new result calls compute afterwards.
void TDialogoCassiniGauss::setSign(int sign)
{
    m_sign = sign == -1 ? -1 : 1;
    ui->SegnoMeno->setText(m_sign == -1 ? QStringLiteral("-") : QStringLiteral("+"));
}

void TDialogoCassiniGauss::SetPoint(double X, double Y)
{
    ui->X->Setvalore(X);
    ui->Y->Setvalore(Y);
}

double TDialogoCassiniGauss::Est() const
{
    // The value is read from the text shown, and a text that is no number gives 0.
    return ui->Est->text().toDouble();
}

double TDialogoCassiniGauss::Nord() const
{
    return ui->Nord->text().toDouble();
}

void TDialogoCassiniGauss::compute()
{
    if (!isVisible())
        return;
    double v[8];
    const QLineEdit *fields[8] = {ui->LatGradi, ui->LatPrimi, ui->LatSecondi, ui->LongGradi, ui->LongPrimi, ui->LongSecondi, ui->X, ui->Y};
    // All eight inputs must be readable. While one is half typed the last result stays on show.
    for (int i = 0; i < 8; ++i)
        if (!fieldValue(fields[i], v[i]))
            return;
    // Degrees and minutes are rounded to whole numbers, so 43.6 degrees become 44; only the
    // seconds keep their fraction.
    const foundation::TAngleDms lat{static_cast<std::int32_t>(std::lround(v[0])), static_cast<std::int32_t>(std::lround(v[1])), v[2]};
    const foundation::TAngleDms lon{static_cast<std::int32_t>(std::lround(v[3])), static_cast<std::int32_t>(std::lround(v[4])), v[5]};
    foundation::TRpoint p;
    if (!foundation::CassiniToGaussBoaga(lat, lon, m_sign, v[6], v[7], p))
        return;
    ui->Est->Setvalore(p.x);
    ui->Nord->Setvalore(p.y);
}

// Brings the result up to date and remembers the origin and sign for the next dialog. X and Y are
// not remembered, and the handler itself does not close the dialog.
void TDialogoCassiniGauss::ButConvertiClick()
{
    compute();
    TCassiniMemory &m = g_memory;
    m.latitude = {static_cast<std::int32_t>(std::lround(ui->LatGradi->Getvalore())),
                  static_cast<std::int32_t>(std::lround(ui->LatPrimi->Getvalore())), ui->LatSecondi->Getvalore()};
    m.longitude = {static_cast<std::int32_t>(std::lround(ui->LongGradi->Getvalore())),
                   static_cast<std::int32_t>(std::lround(ui->LongPrimi->Getvalore())), ui->LongSecondi->Getvalore()};
    m.sign = m_sign;
}

void ConvertCassiniPoint(foundation::TSurveyPoint &point, QWidget *owner)
{
    TDialogoCassiniGauss dialog(owner);
    // The axes cross here: the point's N goes in as X and its E as Y. SetPoint must come before
    // the dialog is run, so that the first conversion already uses them.
    dialog.SetPoint(point.N, point.E);
    platform::dialogs::execDialog(dialog);
    point.E = dialog.Est();
    point.N = dialog.Nord();
}

} // namespace survey
