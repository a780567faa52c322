/*
 * Resects a station from three rows of fields, each holding a known point's coordinates and the
 * reading taken on it. Choosing a name in the list fills the target row through the two source
 * functions and moves the target on; SpeedButton1 passes the three rows to ResectStationFromSights
 * and keeps a solved result in m_result. BitBtn2 accepts only when that result is solved, and
 * ResectStation, which runs the dialog modally, copies it out to the caller.
 */
#include "survey/forms/d_intersez_inversa.h"

#include "ui_d_intersez_inversa.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/mie_routine.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "foundation/widgets/U_TRedit.h"

#include <QEvent>
#include <QLabel>

namespace survey {

using platform::handlers::connectHandler;

namespace {

QString tx(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

} // namespace

TDialogo_intersezione_inversa::TDialogo_intersezione_inversa(const QStringList &names, TPointSource points,
                                                             TReadingSource readings, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::Dialogo_intersezione_inversa>()), m_points(std::move(points)),
      m_readings(std::move(readings))
{
    ui->setupUi(this);
    // The palettes are saved in row order, so setTarget can restore each by index. Focus lands on
    // the fields and not on the frame, hence the filter on both.
    for (QFrame *row : {ui->Panel2, ui->Panel3, ui->Panel4}) {
        m_palettes << row->palette();
        row->installEventFilter(this);
        for (QLineEdit *e : row->findChildren<QLineEdit *>())
            e->installEventFilter(this);
    }
    connectHandler(ui->ScrollPunto1, &QComboBox::activated, this, &TDialogo_intersezione_inversa::ScrollPunto1Change);
    connectHandler(ui->SpeedButton1, &QPushButton::clicked, this, &TDialogo_intersezione_inversa::SpeedButton1Click);
    connectHandler(ui->BitBtn2, &QPushButton::clicked, this, &TDialogo_intersezione_inversa::BitBtn2Click);
    connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { reject(); });
    drawing::TranslateForm(this);
    // Empty fields would not pass their own range check when left.
    for (foundation::TRedit *e : findChildren<foundation::TRedit *>())
        if (e->text().isEmpty())
            e->Setvalore(0);
    ui->ScrollPunto1->addItems(names);
    // Filling an empty list selects its first item; clearing that shows that no point has been
    // chosen yet.
    ui->ScrollPunto1->setCurrentIndex(-1);
    if (!names.isEmpty())
        setTarget(1);
}

TDialogo_intersezione_inversa::~TDialogo_intersezione_inversa() = default;

void TDialogo_intersezione_inversa::setTarget(int target)
{
    m_target = target;
    QFrame *rows[] = {ui->Panel2, ui->Panel3, ui->Panel4};
    for (int i = 0; i < 3; ++i) {
        // Starting from the saved palette removes the red of the previous target.
        QPalette p = m_palettes[i];
        if (i + 1 == target)
            p.setColor(QPalette::Window, QColor(255, 0, 0));
        rows[i]->setPalette(p);
    }
}

// Keeps the target row in step with the user: focus in a field makes its row the target, and a
// click on the bare frame focuses the first field found in the row, which brings the same focus
// event. Events are only watched here and go on to QDialog.
bool TDialogo_intersezione_inversa::eventFilter(QObject *watched, QEvent *event)
{
    QFrame *rows[] = {ui->Panel2, ui->Panel3, ui->Panel4};
    for (int i = 0; i < 3; ++i) {
        if (event->type() == QEvent::FocusIn && watched->parent() == rows[i])
            setTarget(i + 1);
        if (event->type() == QEvent::MouseButtonPress && watched == rows[i])
            rows[i]->findChild<QLineEdit *>()->setFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void TDialogo_intersezione_inversa::ScrollPunto1Change(int index)
{
    if (index < 0 || m_target < 1)
        return;
    // List indices count from 0, the sources' rows from 1; a missing source gives a default value.
    const foundation::TRpoint p = m_points ? m_points(index + 1) : foundation::TRpoint{0, 0, 0};
    const foundation::TSurveyReading r = m_readings ? m_readings(index + 1) : foundation::TSurveyReading{};
    const QString k = QString::number(m_target);
    auto set = [this, &k](const char *name, double v) {
        // Fields are found by name plus row digit: Edit_E with target 2 is Edit_E2.
        findChild<foundation::TRedit *>(QString::fromLatin1(name) + k)->Setvalore(v);
    };
    set("Edit_E", p.x);
    set("Edit_N", p.y);
    set("Edit_Q", p.z);
    set("Edit_az", r.horizontalReading);
    set("Edit_Zen", r.zenith);
    set("Edit_Dist", r.slopeDistance);
    set("edit_Hpr", r.prismHeight);
    findChild<QLabel *>(QStringLiteral("Label_P") + k)->setText(QStringLiteral("P") + k + QStringLiteral(":") + ui->ScrollPunto1->itemText(index));
    // Steps 1, 2, 3 and back to 1, since 3 % 3 + 1 is 1; three choices in a row fill the three
    // rows.
    setTarget(m_target % 3 + 1);
}

void TDialogo_intersezione_inversa::SpeedButton1Click()
{
    ui->EstP->setText(QStringLiteral("Est : "));
    ui->NordP->setText(QStringLiteral("Nord :"));
    ui->QuotaP->setText(tx("Quota") + QStringLiteral(" :"));
    ui->P1P->setText(QStringLiteral("P1P= "));
    ui->angp1p2->setText(QStringLiteral("P1^P2= "));
    ui->angP2P3->setText(QStringLiteral("P2^P3= "));
    ui->Errore_label->setText(tx("Errore") + QStringLiteral("= "));
    ui->Ang_orient->setText(QStringLiteral("Azimut= "));
    // Cleared first, so that after a failed computation OK cannot return an earlier station.
    m_result = TStationResection{};
    TResectionSight s[3];
    for (int i = 0; i < 3; ++i) {
        const QString k = QString::number(i + 1);
        auto v = [this, &k](const char *name) {
            return foundation::TextToFloat(findChild<foundation::TRedit *>(QString::fromLatin1(name) + k)->text());
        };
        // Filled by position: this order has to follow the members of TResectionSight.
        s[i] = {v("Edit_E"), v("Edit_N"), v("Edit_Q"), v("Edit_az"), v("Edit_Zen"), v("Edit_Dist"), v("edit_Hpr")};
    }
    const TStationResection r = ResectStationFromSights(s);
    // The angles are shown before the check, so they can be judged even when the point sequence is
    // refused.
    ui->angp1p2->setText(ui->angp1p2->text() + foundation::FloatToText5(r.alpha));
    ui->angP2P3->setText(ui->angP2P3->text() + foundation::FloatToText5(r.beta));
    if (!r.solved) {
        platform::dialogs::showError(this, tx("Sequenza punti non corretta"));
        return;
    }
    m_result = r;
    ui->Errore_label->setText(ui->Errore_label->text() + foundation::FloatToText3(r.error));
    ui->P1P->setText(ui->P1P->text() + foundation::FloatToText3(r.meanDistance));
    ui->Ang_orient->setText(ui->Ang_orient->text() + foundation::FloatToText5(r.orientation));
    ui->EstP->setText(QStringLiteral("Est : ") + foundation::FloatToText3(r.E));
    ui->NordP->setText(QStringLiteral("Nord : ") + foundation::FloatToText3(r.N));
    ui->QuotaP->setText(tx("Quota") + QStringLiteral(" : ") + foundation::FloatToText3(r.Q));
}

void TDialogo_intersezione_inversa::BitBtn2Click()
{
    if (m_result.solved)
        accept();
    else
        reject();
}

bool ResectStation(const QStringList &names, double &E, double &N, double &Q, double &orientation,
                   TDialogo_intersezione_inversa::TPointSource points,
                   TDialogo_intersezione_inversa::TReadingSource readings, QWidget *owner)
{
    // Zeroed before the dialog runs, so that returning false leaves zeros.
    E = N = Q = orientation = 0.0;
    TDialogo_intersezione_inversa dialog(names, std::move(points), std::move(readings), owner);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted || !dialog.Result().solved)
        return false;
    E = dialog.Result().E;
    N = dialog.Result().N;
    Q = dialog.Result().Q;
    orientation = dialog.Result().orientation;
    return true;
}

} // namespace survey
