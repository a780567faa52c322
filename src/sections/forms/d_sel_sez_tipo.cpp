/*
 * Asks for a first row, a last row and a template number in a modal dialog. AskTemplateInterval
 * loads the fields through SetRange, runs the dialog and reads them back only if it was accepted;
 * done can hold an acceptance back while the number field keeps the focus.
 */
#include "sections/forms/d_sel_sez_tipo.h"

#include "ui_d_sel_sez_tipo.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <cmath>

namespace sections {

TDialogo_Sel_sez_Tipo::TDialogo_Sel_sez_Tipo(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::Dialogo_Sel_sez_Tipo>())
{
    ui->setupUi(this);
    platform::handlers::connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { accept(); });
    platform::handlers::connectHandler(ui->BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    drawing::TranslateForm(this);
}

TDialogo_Sel_sez_Tipo::~TDialogo_Sel_sez_Tipo() = default;

void TDialogo_Sel_sez_Tipo::SetRange(int lastRow, std::int32_t templateNumber)
{
    // With no rows the range is still 1 to 1. The ranges are set before the values because a spin
    // box clamps a value to its current range.
    const int top = std::max(1, lastRow);
    ui->Sez_iniziale->setRange(1, top);
    ui->Sez_finale->setRange(1, top);
    ui->Sez_iniziale->setValue(1);
    ui->Sez_finale->setValue(top);
    ui->edit_cod_sez_tipo->Setvalore(templateNumber);
}

int TDialogo_Sel_sez_Tipo::FirstRow() const
{
    return ui->Sez_iniziale->value();
}

int TDialogo_Sel_sez_Tipo::LastRow() const
{
    return ui->Sez_finale->value();
}

std::int32_t TDialogo_Sel_sez_Tipo::TemplateNumber() const
{
    // The field yields a real number, rounded to the nearest whole one: 2.6 becomes 3.
    return static_cast<std::int32_t>(std::lround(ui->edit_cod_sez_tipo->Getvalore()));
}

void TDialogo_Sel_sez_Tipo::done(int result)
{
    if (result == QDialog::Accepted) {
        // Moving the focus to the button makes the number field finish its entry. If the field
        // still has the focus afterwards, the dialog stays open; cancelling skips this step.
        ui->BitBtn1->setFocus();
        if (!ui->BitBtn1->hasFocus() && ui->edit_cod_sez_tipo->hasFocus())
            return;
    }
    QDialog::done(result);
}

void AskTemplateInterval(int &firstRow, int &lastRow, std::int32_t &templateNumber, QWidget *parent)
{
    TDialogo_Sel_sez_Tipo dialog(parent);
    dialog.SetRange(lastRow, templateNumber);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted) {
        // 0 and -1 form an empty interval, so a loop from first to last does nothing. The template
        // number keeps the caller's value.
        firstRow = 0;
        lastRow = -1;
        return;
    }
    firstRow = dialog.FirstRow();
    lastRow = dialog.LastRow();
    templateNumber = dialog.TemplateNumber();
}

} // namespace sections
