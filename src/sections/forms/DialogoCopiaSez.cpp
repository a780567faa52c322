/*
 * Shows an offset field and a copy counter, hands both out through getters, and stays open as long
 * as the offset field keeps the focus.
 */
#include "sections/forms/DialogoCopiaSez.h"

#include "ui_DialogoCopiaSez.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/handlers.h"

namespace sections {

TDialogo_copia_sez::TDialogo_copia_sez(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::Dialogo_copia_sez>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogo_copia_sez::~TDialogo_copia_sez() = default;

void TDialogo_copia_sez::bindHandlers()
{
    platform::handlers::connectHandler(ui->OKBtn, &QPushButton::clicked, this, [this] { accept(); });
    platform::handlers::connectHandler(ui->CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
}

void TDialogo_copia_sez::FormCreate()
{
    drawing::TranslateForm(this);
    // The value goes in before selectAll(), because the selection has to cover the text it puts
    // there.
    ui->Offset->Setvalore(10.0);
    // The proposed offset is selected: a typed one replaces it.
    ui->Offset->selectAll();
}

double TDialogo_copia_sez::OffsetValue() const
{
    return ui->Offset->Getvalore();
}

int TDialogo_copia_sez::CopyCount() const
{
    return ui->Ncopie->value();
}

// The focus test does not look at the result, so Cancel also returns without closing while the
// offset field holds the focus.
void TDialogo_copia_sez::done(int result)
{
    ui->Ncopie->setFocus();
    if (ui->Offset->hasFocus())
        return;
    QDialog::done(result);
}

} // namespace sections
