/*
 * Fixes the parameter and exponent of a clothoid on a private copy of the caller's design. The
 * current page picks the method: page 0 takes the minimum for a road stretch, another page the
 * clothoid of a ramp between two speeds. Both methods work on the same m_design and refresh the
 * labels, so the last one run decides the result. Applying runs the current page's method again
 * and accepts only if it succeeds; EditClothoidDesign copies the design back only after that.
 */
#include "alignment/forms/d_IperClotoide.h"

#include "ui_d_IperClotoide.h"

#include "alignment/core/CurveDesign.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/mie_routine.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <cmath>

namespace alignment {

using drawing::TranslateText;
using platform::handlers::connectHandler;

TDialogoIperClotoide::TDialogoIperClotoide(const TClothoidDesign &design, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::DialogoIperClotoide>()), m_design(design)
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defined here, where the Ui class is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
TDialogoIperClotoide::~TDialogoIperClotoide() = default;

void TDialogoIperClotoide::bindHandlers()
{
    connectHandler(ui->ApplicaBtn, &QPushButton::clicked, this, &TDialogoIperClotoide::ApplicaClick);
    connectHandler(ui->AnnullaBtn, &QPushButton::clicked, this, [this] { reject(); });
    connectHandler(ui->BurParametriSpirale, &QPushButton::clicked, this, [this] { ramp(); });
}

void TDialogoIperClotoide::FormCreate()
{
    drawing::TranslateForm(this);
    ui->PagineClotoidi->setCurrentIndex(0);
    // Fills page 0 at once, so its figures show before a button is pressed.
    roadStretch();
    ui->VelocitaIniziale->Setvalore(m_design.minSpeed);
    ui->VelocitaFinale->Setvalore(m_design.maxSpeed);
}

void TDialogoIperClotoide::showResult(bool integerParameter)
{
    // Rounding touches the label only: a ramp parameter of 123.6 reads 124, while m_design keeps
    // 123.6.
    ui->Esponente->setText(QStringLiteral("Esponente clotoide: ") + foundation::FloatToText2(m_design.exponent));
    ui->Parametro->setText(QStringLiteral("Parametro: ") + (integerParameter ? QString::number(std::llround(m_design.parameter))
                                                                             : foundation::FloatToText2(m_design.parameter)));
}

// The design standard's smallest parameter, by its three criteria.
bool TDialogoIperClotoide::roadStretch()
{
    int a1 = 0, a2 = 0, a3 = 0;
    MinClothoidParameter(m_design, a1, a2, a3);
    ui->Formula1->setText(QString::number(a1));
    ui->Formula2->setText(QString::number(a2));
    ui->Formula3->setText(QString::number(a3));
    showResult(false);
    // A parameter of 1 or less counts as no result, and ApplicaClick then refuses it.
    return m_design.parameter > 1.0;
}

bool TDialogoIperClotoide::ramp()
{
    const double vi = ui->VelocitaIniziale->Getvalore(), vf = ui->VelocitaFinale->Getvalore();
    // A zero speed stops here, as 0 * 80 = 0, before a label changes.
    if (vi * vf < 1.0)
        return false;
    const TRamp r = RampOf(vi, vf, ui->Pendenza->Getvalore(), ui->TipoPercorrenzaOpposto->isChecked());
    // Written first and replaced only at the end, so a ramp that RampClothoid refuses leaves the
    // error on screen beside its acceleration.
    ui->LunghezzaTronco->setText(TranslateText(QStringLiteral("ERRORE")));
    if (r.acceleration < 0) {
        ui->accelerazione->setStyleSheet(QStringLiteral("color: red;"));
        ui->accelerazione->setText(TranslateText(QStringLiteral("Decelerazione m/s²:")) + foundation::FloatToText3(r.acceleration));
    } else {
        ui->accelerazione->setStyleSheet(QStringLiteral("color: black;"));
        ui->accelerazione->setText(QStringLiteral("Accelerazione m/s²:") + foundation::FloatToText3(r.acceleration));
    }
    if (!RampClothoid(vi, vf, r, m_design))
        return false;
    ui->LunghezzaTronco->setText(QStringLiteral("Lunghezza tronco m. :") + QString::number(r.length));
    showResult(true);
    return true;
}

void TDialogoIperClotoide::ApplicaClick()
{
    // Computed again here, so values typed since the last calculation count.
    const bool done = ui->PagineClotoidi->currentIndex() == 0 ? roadStretch() : ramp();
    if (!done)
        throw ECurveStradali(TranslateText(QStringLiteral("Errore nel calcolo della clotoidi ")));
    accept();
}

bool EditClothoidDesign(TClothoidDesign &design, QWidget *parent)
{
    TDialogoIperClotoide dialog(design, parent);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return false;
    design = dialog.Design();
    return true;
}

} // namespace alignment
