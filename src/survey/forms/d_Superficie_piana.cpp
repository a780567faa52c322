/*
 * Defines a plane either through three points or from two points and a fixed slope. DefinePlane
 * checks the number of points, passes the names and the coordinate callback to SetPoints, runs the
 * dialog and copies the plane after OK. Choosing a point writes its coordinates into the fields,
 * and ComputePlane works only from those fields, so they can also be edited by hand. It runs again
 * after each choice, on Enter, when a field loses focus and on OK, and leaves its result in
 * m_plane.
 */
#include "survey/forms/d_Superficie_piana.h"

#include "ui_d_Superficie_piana.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QKeyEvent>

namespace survey {

namespace {
QString tx(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}
} // namespace

TDialogo_Superficie_Piana::TDialogo_Superficie_Piana(QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::Dialogo_Superficie_Piana>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogo_Superficie_Piana::~TDialogo_Superficie_Piana() = default;

void TDialogo_Superficie_Piana::bindHandlers()
{
    using platform::handlers::connectHandler;
    connectHandler(ui->ToolButton1, &QToolButton::clicked, this, [this] {
        // Computed before closing, since the last field edited may not have lost focus yet and its
        // recalculation would otherwise be missed.
        ComputePlane();
        accept();
    });
    connectHandler(ui->ToolButton2, &QToolButton::clicked, this, [this] { reject(); });
    connectHandler(ui->CheckPendenza, &QCheckBox::clicked, this, &TDialogo_Superficie_Piana::CheckPendenzaClick);
    QComboBox *combos[] = {ui->ScrollPunto0, ui->ScrollPunto1, ui->ScrollPunto2};
    // The activated signal comes only from a choice by the user, which is why SetPoints calls
    // pointChosen itself.
    for (int i = 0; i < 3; ++i)
        connectHandler(combos[i], &QComboBox::activated, this, [this, i] { pointChosen(i); });
    for (QLineEdit *e : {static_cast<QLineEdit *>(ui->EOO), static_cast<QLineEdit *>(ui->NOO), static_cast<QLineEdit *>(ui->QOO),
                         static_cast<QLineEdit *>(ui->EO1), static_cast<QLineEdit *>(ui->NO1), static_cast<QLineEdit *>(ui->QO1),
                         static_cast<QLineEdit *>(ui->EO2), static_cast<QLineEdit *>(ui->NO2), static_cast<QLineEdit *>(ui->QO2),
                         static_cast<QLineEdit *>(ui->LabPendenza)}) {
        connectHandler(e, &QLineEdit::returnPressed, this, &TDialogo_Superficie_Piana::ComputePlane);
        e->installEventFilter(this);
    }
}

void TDialogo_Superficie_Piana::FormCreate()
{
    drawing::TranslateForm(this);
}

bool TDialogo_Superficie_Piana::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving a coordinate field computes the plane again, after the field's own check.
    if (event->type() == QEvent::FocusOut) {
        const bool handled = QDialog::eventFilter(watched, event);
        // An event filter runs before the field handles the event, so the calculation is queued
        // until the field has finished. Qt drops the call if the dialog is destroyed first.
        QMetaObject::invokeMethod(this, [this] { platform::handlers::guarded(this, [this] { ComputePlane(); }); },
                                  Qt::QueuedConnection);
        return handled;
    }
    return QDialog::eventFilter(watched, event);
}

void TDialogo_Superficie_Piana::SetPoints(const QStringList &names, TGetPointENQ getPoint)
{
    m_getPoint = std::move(getPoint);
    QComboBox *combos[] = {ui->ScrollPunto0, ui->ScrollPunto1, ui->ScrollPunto2};
    for (int i = 0; i < 3; ++i) {
        combos[i]->clear();
        combos[i]->addItems(names);
        // Proposes the first three names for the three points; a list that is too short leaves the
        // remaining boxes without a choice.
        combos[i]->setCurrentIndex(i < names.size() ? i : -1);
    }
    for (int i = 0; i < 3; ++i)
        pointChosen(i);
}

void TDialogo_Superficie_Piana::pointChosen(int which)
{
    QComboBox *combos[] = {ui->ScrollPunto0, ui->ScrollPunto1, ui->ScrollPunto2};
    foundation::TRedit *fields[3][3] = {{ui->EOO, ui->NOO, ui->QOO}, {ui->EO1, ui->NO1, ui->QO1}, {ui->EO2, ui->NO2, ui->QO2}};
    const int item = combos[which]->currentIndex();
    // Nothing chosen, or no callback set yet: the fields keep their values.
    if (item < 0 || !m_getPoint)
        return;
    double E = 0, N = 0, Q = 0;
    // The boxes lack the header entry while the callback counts it as row 0. For the list header,
    // A, B, C, choosing B gives item 1 and asks for row 2.
    m_getPoint(item + 1, E, N, Q);
    fields[which][0]->Setvalore(E);
    fields[which][1]->Setvalore(N);
    fields[which][2]->Setvalore(Q);
    ComputePlane();
}

void TDialogo_Superficie_Piana::ComputePlane()
{
    const foundation::TRpoint p1{ui->EOO->Getvalore(), ui->NOO->Getvalore(), ui->QOO->Getvalore()};
    const foundation::TRpoint p2{ui->EO1->Getvalore(), ui->NO1->Getvalore(), ui->QO1->Getvalore()};
    const foundation::TRpoint p3{ui->EO2->Getvalore(), ui->NO2->Getvalore(), ui->QO2->Getvalore()};
    // With a fixed slope LabPendenza is an input and only the azimuth is written back; with three
    // points both are results.
    if (ui->CheckPendenza->isChecked()) {
        PlaneWithSlope(p1, p2, ui->LabPendenza->Getvalore(), m_plane);
        ui->labAngolo->Setvalore(m_plane.azimuth);
        return;
    }
    // A local plane keeps the last good one in m_plane when the three points define none.
    TPlane plane;
    if (!PlaneThroughPoints(p1, p2, p3, plane)) {
        // Stays silent before the dialog is shown, because SetPoints fills the points one at a
        // time and the first calculations may see incomplete data.
        if (isVisible())
            platform::dialogs::showError(this, tx("- Attenzione coordinate dei punti errate !!"));
        return;
    }
    m_plane = plane;
    ui->LabPendenza->Setvalore(m_plane.slope);
    ui->labAngolo->Setvalore(m_plane.azimuth);
}

// Hides the third point and the second point's elevation when the slope is fixed, and opens the
// slope field for typing. It does not compute; the plane follows at the next ComputePlane.
void TDialogo_Superficie_Piana::CheckPendenzaClick()
{
    const bool fixed = ui->CheckPendenza->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(ui->LabP2), static_cast<QWidget *>(ui->QO1), static_cast<QWidget *>(ui->ScrollPunto2),
                       static_cast<QWidget *>(ui->EO2), static_cast<QWidget *>(ui->NO2), static_cast<QWidget *>(ui->QO2)})
        w->setVisible(!fixed);
    ui->LabPendenza->setReadOnly(!fixed);
}

bool DefinePlane(const QStringList &names, const TGetPointENQ &getPoint, TPlane &plane, QWidget *owner)
{
    // The header entry is counted too, so three points need a size of 4; a size of 3 means two
    // points and is refused.
    if (names.size() <= 3) {
        platform::dialogs::showError(owner, tx("- Attenzione numero di punti inferiore a tre !!"));
        return false;
    }
    TDialogo_Superficie_Piana dialog(owner);
    dialog.SetPoints(names.mid(1), getPoint);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return false;
    plane = dialog.Plane();
    return true;
}

} // namespace survey
