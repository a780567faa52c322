/*
 * Asks for the coordinates of a far point and an azimuth, and works out from them and the
 * station's own position an orientation, which OrientStation stores as the station's azimuth once
 * the dialog is accepted.
 */
#include "survey/forms/D_orientaStazione.h"

#include "ui_D_orientaStazione.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/mie_routine.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "survey/core/StationList.h"

namespace survey {

using platform::handlers::connectHandler;

TDialogo_OrientaStaz::TDialogo_OrientaStaz(double stationE, double stationN, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::Dialogo_OrientaStaz>()), m_E(stationE), m_N(stationN)
{
    ui->setupUi(this);
    connectHandler(ui->BitBtn1, &QPushButton::clicked, this, &TDialogo_OrientaStaz::BitBtn1Click);
    connectHandler(ui->BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    drawing::TranslateForm(this);
    ui->Est->Setvalore(0);
    ui->Nord->Setvalore(0);
    ui->Azimut->Setvalore(0);
}

TDialogo_OrientaStaz::~TDialogo_OrientaStaz() = default;

void TDialogo_OrientaStaz::BitBtn1Click()
{
    auto v = [](const QLineEdit *e) { return foundation::TextToFloat(e->text()); };
    // Stored before accept(), since OrientStation reads it as soon as the dialog has closed.
    m_orientation = OrientationOnFarPoint(m_E, m_N, v(ui->Est), v(ui->Nord), v(ui->Azimut));
    accept();
}

bool OrientStation(foundation::TSurveyStation &station, QWidget *owner)
{
    TDialogo_OrientaStaz dialog(station.E, station.N, owner);
    // On cancel the station is left unchanged, and false tells the caller so.
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return false;
    station.azimuth = dialog.Orientation();
    return true;
}

} // namespace survey
