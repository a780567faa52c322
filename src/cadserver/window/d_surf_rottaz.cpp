/*
 * Takes an angle, a step count and a group flag from the dialog's fields and hands them to the
 * engine once both ends of the axis are known. OK and cancel both close through done, whose focus
 * check can refuse.
 */
#include "cadserver/window/d_surf_rottaz.h"

#include "ui_d_surf_rottaz.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/widgets/U_TRedit.h"

#include <QApplication>
#include <cmath>
#include <numbers>

namespace kelvast {

TDialogo_surf_rot::TDialogo_surf_rot(QWidget *owner, Tcadeng &engine)
    : QDialog(owner), ui(std::make_unique<Ui::Dialogo_surf_rot>()), m_engine(engine)
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogo_surf_rot::~TDialogo_surf_rot() = default;

void TDialogo_surf_rot::bindHandlers()
{
    connect(ui->ButOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TDialogo_surf_rot::FormCreate()
{
    drawing::TranslateForm(this);
}

void TDialogo_surf_rot::done(int result)
{
    ui->ButOk->setFocus(Qt::OtherFocusReason);
    // Lets queued reactions to the focus change run before the focus is tested; user input stays
    // out.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (QApplication::focusWidget() != ui->ButOk)
        return;
    QDialog::done(result);
}

void TDialogo_surf_rot::RevolveStep(const TRpoint &reference, const TRpoint &point, int n)
{
    // The first point only starts the axis. The angle field holds degrees, so 90 reaches the
    // engine as about 1.571.
    if (n < 2)
        return;
    const double angle = ui->edit_Ang->Getvalore() * std::numbers::pi / 180.0;
    const auto steps = static_cast<int32_t>(std::lround(ui->Edit_sudd->Getvalore()));
    m_engine.RevolveSelection(reference, point, ui->Check_gruppo->isChecked(), steps, angle);
}

} // namespace kelvast
