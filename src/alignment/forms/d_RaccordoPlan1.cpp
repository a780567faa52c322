/*
 * Designs the arcs of a compound curve from a deviation and either one radius or a pair of ramp
 * speeds. Angles are gon in the controls and radians in the calculations, with the sign of the
 * deviation carrying the turning direction. Applying runs the calculation of the current page and
 * stores its segments before accepting. DesignCompoundCurve loads the dialog and, once it is
 * accepted, splits the signed angle into size and direction again.
 */
#include "alignment/forms/d_RaccordoPlan1.h"

#include "ui_d_RaccordoPlan1.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/mie_routine.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <cmath>
#include <numbers>

namespace alignment {

using drawing::TranslateText;
using platform::handlers::connectHandler;

namespace {
// 200 gon make pi radians, so the factor is about 63.66: 100 gon / 63.66 gives 1.5708 rad.
constexpr double kGonPerRadian = 200.0 / std::numbers::pi;
} // namespace

TDialogoRaccordoPlan1::TDialogoRaccordoPlan1(int roadCategory, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::DialogoRaccordoPlan1>()), m_category(roadCategory)
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoRaccordoPlan1::~TDialogoRaccordoPlan1() = default;

void TDialogoRaccordoPlan1::bindHandlers()
{
    connectHandler(ui->ApplicaBtn, &QPushButton::clicked, this, &TDialogoRaccordoPlan1::ApplicaClick);
    connectHandler(ui->AnnullaBtn, &QPushButton::clicked, this, [this] { reject(); });
    connectHandler(ui->BurParametriSpirale, &QPushButton::clicked, this, &TDialogoRaccordoPlan1::BurParametriSpiraleClick);
}

void TDialogoRaccordoPlan1::FormCreate()
{
    drawing::TranslateForm(this);
    ui->PAgine->setCurrentIndex(0);
}

void TDialogoRaccordoPlan1::SetDeviationGon(double gon)
{
    ui->editDeviaz->Setvalore(gon);
}

void TDialogoRaccordoPlan1::SetRadius(double radius)
{
    ui->editRaggio1->Setvalore(radius);
}

double TDialogoRaccordoPlan1::DeviationGon() const
{
    return ui->editDeviaz->Getvalore();
}

double TDialogoRaccordoPlan1::Radius() const
{
    return ui->editRaggio1->Getvalore();
}

// Shared by the preview button and ApplicaClick. It updates the labels along the way, so they
// already describe the ramp if SpiralSegments raises at the end.
std::vector<TCurveSegment> TDialogoRaccordoPlan1::computeSpiral()
{
    const double vi = ui->VelocitaIniziale->Getvalore(), vf = ui->VelocitaFinale->Getvalore();
    const bool opposite = ui->TipoPercorrenzaOpposto->isChecked();
    const TRamp ramp = RampOf(vi, vf, ui->Pendenza->Getvalore(), opposite);
    // Stays on screen unless the ramp passes the length and acceleration test below.
    ui->LunghezzaTronco->setText(TranslateText(QStringLiteral("ERRORE")));
    if (ramp.acceleration < 0) {
        ui->accelerazione->setStyleSheet(QStringLiteral("color: red;"));
        ui->accelerazione->setText(TranslateText(QStringLiteral("Decelerazione")) + QStringLiteral(" m/s²:") +
                                   foundation::FloatToText3(ramp.acceleration));
    } else {
        ui->accelerazione->setStyleSheet(QStringLiteral("color: black;"));
        ui->accelerazione->setText(QStringLiteral("Accelerazione m/s²:") + foundation::FloatToText3(ramp.acceleration));
    }
    // The sign is dropped because it only tells the direction, which DesignCompoundCurve reads
    // from the field itself.
    const double deviation = std::fabs(DeviationGon()) / kGonPerRadian;
    // The length shows only for a ramp that can be driven; SpiralSegments raises for the other.
    if (ramp.length >= 1 && std::fabs(ramp.acceleration) >= 0.01)
        ui->LunghezzaTronco->setText(TranslateText(QStringLiteral("Lunghezza tronco")) + QStringLiteral(" m. :") +
                                     QString::number(ramp.length));
    return SpiralSegments(vi, vf, opposite, ramp, deviation, m_category);
}

void TDialogoRaccordoPlan1::BurParametriSpiraleClick()
{
    // The segments are discarded: a preview refreshes the labels and leaves m_segments as the last
    // apply set it.
    computeSpiral();
}

void TDialogoRaccordoPlan1::ApplicaClick()
{
    // An exception from either calculation skips both the assignment and accept, so the earlier
    // segments stay.
    if (ui->PAgine->currentIndex() == 0)
        m_segments = FixedRadiusSegments(std::fabs(DeviationGon()) / kGonPerRadian, Radius());
    else
        m_segments = computeSpiral();
    accept();
}

bool DesignCompoundCurve(int roadCategory, double &radius, double &deviation, std::vector<TCurveSegment> &segments,
                         int &direction, QWidget *parent)
{
    TDialogoRaccordoPlan1 dialog(roadCategory, parent);
    // Size and direction merge into one signed figure: 0.5 rad with direction -1 shows as about
    // -31.83 gon.
    dialog.SetDeviationGon(direction * std::fabs(deviation) * kGonPerRadian);
    dialog.SetRadius(radius);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return false;
    segments = dialog.Segments();
    const double gon = dialog.DeviationGon();
    deviation = std::fabs(gon) / kGonPerRadian;
    // A deviation of exactly 0 comes back as direction -1.
    direction = gon > 0 ? 1 : -1;
    radius = dialog.Radius();
    return true;
}

} // namespace alignment
