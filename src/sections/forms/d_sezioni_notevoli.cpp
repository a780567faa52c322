/*
 * Runs a modal dialog and turns its fields into three numbers and a bit mask. AskNotableSections
 * reads the fields only after acceptance, so a cancelled dialog leaves the caller's three values
 * untouched. Both buttons end in done, which holds back an acceptance while a number field keeps
 * the focus.
 */
#include "sections/forms/d_sezioni_notevoli.h"

#include "ui_d_sezioni_notevoli.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

namespace sections {

TDialogo_sezioni_notevoli::TDialogo_sezioni_notevoli(QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::Dialogo_sezioni_notevoli>())
{
    ui->setupUi(this);
    platform::handlers::connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { accept(); });
    platform::handlers::connectHandler(ui->BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    drawing::TranslateForm(this);
}

TDialogo_sezioni_notevoli::~TDialogo_sezioni_notevoli() = default;

double TDialogo_sezioni_notevoli::MaximumDistance() const
{
    return ui->edit_dprog->Getvalore();
}

double TDialogo_sezioni_notevoli::LeftWidth() const
{
    return ui->edit_sx->Getvalore();
}

double TDialogo_sezioni_notevoli::RightWidth() const
{
    return ui->edit_dx->Getvalore();
}

bool TDialogo_sezioni_notevoli::NotablePoints() const
{
    return ui->Flag_planimetrici->isChecked();
}

bool TDialogo_sezioni_notevoli::MaximumStep() const
{
    return ui->flag_sezioni_passo->isChecked();
}

// Giving the button the focus makes the field being edited lose it, which is when its check can
// run. If one of the three fields still has it, the acceptance is dropped and the dialog stays
// open; a rejection is not held back.
void TDialogo_sezioni_notevoli::done(int result)
{
    if (result == QDialog::Accepted) {
        ui->BitBtn1->setFocus();
        if (!ui->BitBtn1->hasFocus() && (ui->edit_dprog->hasFocus() || ui->edit_sx->hasFocus() || ui->edit_dx->hasFocus()))
            return;
    }
    QDialog::done(result);
}

std::int32_t AskNotableSections(double &step, double &leftWidth, double &rightWidth, QWidget *parent)
{
    TDialogo_sezioni_notevoli dialog(parent);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return -1;
    step = dialog.MaximumDistance();
    leftWidth = dialog.LeftWidth();
    rightWidth = dialog.RightWidth();
    // Both boxes ticked give 1 | 2 = 3. Neither gives 0, still a confirmed answer and distinct
    // from -1.
    return (dialog.NotablePoints() ? 1 : 0) | (dialog.MaximumStep() ? 2 : 0);
}

} // namespace sections
