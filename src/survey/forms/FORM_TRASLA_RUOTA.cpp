/*
 * Gathers the input for a station's roto-translation and hands it over as one
 * TStationRotoTranslation, which does the calculation. Picking a point in either list copies its
 * coordinates, and its reading where there is one, into edit fields; Computation reads those
 * fields, so typed values count as much as picked ones. The sources from SetReadingSources must be
 * set before a pick can fill anything, and the names given to SetNames must follow the sources'
 * row order.
 */
#include "survey/forms/FORM_TRASLA_RUOTA.h"

#include "ui_FORM_TRASLA_RUOTA.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/mie_routine.h"
#include "platform/widgets/handlers.h"
#include "foundation/widgets/U_TRedit.h"

#include <cmath>
#include <numbers>

namespace survey {

using platform::handlers::connectHandler;

TFormRuotaTrasla::TFormRuotaTrasla(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::FormRuotaTrasla>())
{
    ui->setupUi(this);
    // The signal activated comes only from the user's choice, so SetNames can reset the lists
    // without touching the fields.
    connectHandler(ui->ScrollPunto0, &QComboBox::activated, this, &TFormRuotaTrasla::ScrollPunto0Change);
    connectHandler(ui->ScrollPunto1, &QComboBox::activated, this, &TFormRuotaTrasla::ScrollPunto1Change);
    connectHandler(ui->CheckAngolo, &QCheckBox::clicked, this, &TFormRuotaTrasla::CheckAngoloClick);
    connectHandler(ui->TipoCalcolo0, &QRadioButton::clicked, this, &TFormRuotaTrasla::TipoCalcoloClick);
    connectHandler(ui->TipoCalcolo1, &QRadioButton::clicked, this, &TFormRuotaTrasla::TipoCalcoloClick);
    connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { accept(); });
    connectHandler(ui->BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    drawing::TranslateForm(this);
    // Empty fields would not pass their own range check when left.
    for (foundation::TRedit *e : findChildren<foundation::TRedit *>())
        if (e->text().isEmpty())
            e->Setvalore(0);
    // Brings the visible fields in line with the form's initial choices.
    CheckAngoloClick();
}

TFormRuotaTrasla::~TFormRuotaTrasla() = default;

// Either source may be empty: without points a pick is ignored, without readings it fills
// coordinates alone. Both are called with rows counted from 1.
void TFormRuotaTrasla::SetReadingSources(TReadingSource readings, TPointSource points)
{
    m_readings = std::move(readings);
    m_points = std::move(points);
}

void TFormRuotaTrasla::SetNames(const QStringList &names)
{
    for (QComboBox *c : {ui->ScrollPunto0, ui->ScrollPunto1}) {
        c->clear();
        c->addItems(names);
        // Adding names to an empty combo box selects the first one, which would look like a choice
        // already made.
        c->setCurrentIndex(-1);
    }
}

void TFormRuotaTrasla::ScrollPunto0Change(int index)
{
    if (index < 0 || !m_points)
        return;
    const foundation::TRpoint p = m_points(index + 1);
    ui->EO->Setvalore(p.x);
    ui->NO->Setvalore(p.y);
    ui->QO->Setvalore(p.z);
    // Both sets of coordinates start from the same point and differ only where the user then types
    // another value.
    ui->EOO->Setvalore(p.x);
    ui->NOO->Setvalore(p.y);
    ui->QOO->Setvalore(p.z);
    // Cleared first, so that without a reading source the previous point's values do not remain.
    ui->edit_azimut0->Setvalore(0);
    ui->edit_dist0->Setvalore(0);
    if (m_readings) {
        const foundation::TSurveyReading r = m_readings(index + 1);
        ui->edit_azimut0->Setvalore(r.horizontalReading);
        // The slope distance reduced to the horizontal, with the zenith angle in gons (200 to the
        // half turn): at 100 the sine is 1 and the distance stays whole, at 50 a slope of 100
        // gives about 70.71.
        ui->edit_dist0->Setvalore(std::sin(r.zenith * std::numbers::pi / 200.0) * r.slopeDistance);
    }
}

void TFormRuotaTrasla::ScrollPunto1Change(int index)
{
    if (index < 0 || !m_points)
        return;
    const foundation::TRpoint p = m_points(index + 1);
    ui->e1->Setvalore(p.x);
    ui->n1->Setvalore(p.y);
    ui->E11->Setvalore(p.x);
    ui->N11->Setvalore(p.y);
    if (m_readings)
        ui->edit_azimut->Setvalore(m_readings(index + 1).horizontalReading);
}

void TFormRuotaTrasla::CheckAngoloClick()
{
    // With TipoCalcolo1 chosen the box cannot be cleared: a click that unticks it is undone here.
    // The call does not come back to this handler, which is bound to clicked and not to toggled.
    if (ui->TipoCalcolo1->isChecked())
        ui->CheckAngolo->setChecked(true);
    const bool directionOnly = ui->CheckAngolo->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(ui->e1), static_cast<QWidget *>(ui->n1), static_cast<QWidget *>(ui->Label_e1),
                       static_cast<QWidget *>(ui->Label_n1)})
        w->setVisible(!directionOnly);
    // The azimuth field takes the place of e1 and n1. Hidden fields keep their values.
    ui->edit_azimut->setVisible(directionOnly);
    ui->Label_azimut->setVisible(directionOnly);
}

void TFormRuotaTrasla::TipoCalcoloClick()
{
    // Going back to TipoCalcolo0 enables the origin list again but leaves CheckAngolo ticked.
    const bool orientationOnly = ui->TipoCalcolo1->isChecked();
    ui->ScrollPunto0->setEnabled(!orientationOnly);
    if (orientationOnly)
        ui->CheckAngolo->setChecked(true);
    CheckAngoloClick();
}

// Hidden and disabled fields are read too; computation and directionOnly carry the chosen mode
// along with them.
TStationRotoTranslation TFormRuotaTrasla::Computation() const
{
    auto v = [](const QLineEdit *e) { return foundation::TextToFloat(e->text()); };
    TStationRotoTranslation c;
    c.computation = ui->TipoCalcolo1->isChecked() ? 1 : 0;
    c.EO = v(ui->EO);
    c.NO = v(ui->NO);
    c.QO = v(ui->QO);
    c.EOO = v(ui->EOO);
    c.NOO = v(ui->NOO);
    c.QOO = v(ui->QOO);
    c.azimuth0 = v(ui->edit_azimut0);
    c.distance0 = v(ui->edit_dist0);
    c.e1 = v(ui->e1);
    c.n1 = v(ui->n1);
    c.E11 = v(ui->E11);
    c.N11 = v(ui->N11);
    c.azimuth = v(ui->edit_azimut);
    c.directionOnly = ui->CheckAngolo->isChecked();
    return c;
}

} // namespace survey
