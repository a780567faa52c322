/*
 * Runs a modal dialog with three numeric fields and returns them with an OK flag. AskBenching()
 * reads the fields while the dialog is still alive, and done() holds back an accepted close while
 * one of them keeps the focus.
 */
#include "sections/forms/DialogoGradonature.h"

#include "ui_DialogoGradonature.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

namespace sections {

TDialogoGrdonatureSezioni::TDialogoGrdonatureSezioni(QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::DialogoGrdonatureSezioni>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoGrdonatureSezioni::~TDialogoGrdonatureSezioni() = default;

void TDialogoGrdonatureSezioni::bindHandlers()
{
    platform::handlers::connectHandler(ui->OKBtn, &QPushButton::clicked, this, [this] { accept(); });
    platform::handlers::connectHandler(ui->CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
}

void TDialogoGrdonatureSezioni::FormCreate()
{
    drawing::TranslateForm(this);
    // The same numbers stand as defaults in TBenchingAnswer (width 3.0, riser slope 5.0, minimum
    // slope 0.2); keep the two in step.
    ui->EditL->Setvalore(3.0);
    ui->Pg->Setvalore(5.0);
    ui->pmin->Setvalore(0.2);
}

double TDialogoGrdonatureSezioni::RiserSlope() const
{
    return ui->Pg->Getvalore();
}

double TDialogoGrdonatureSezioni::MinimumSlope() const
{
    return ui->pmin->Getvalore();
}

double TDialogoGrdonatureSezioni::BenchWidth() const
{
    return ui->EditL->Getvalore();
}

void TDialogoGrdonatureSezioni::done(int result)
{
    // Two conditions together keep the dialog open: OK did not get the focus, and one of the three
    // fields has it. In a window that is not active no widget has the focus, so the dialog closes.
    if (result == QDialog::Accepted) {
        ui->OKBtn->setFocus();
        if (!ui->OKBtn->hasFocus() && (ui->EditL->hasFocus() || ui->Pg->hasFocus() || ui->pmin->hasFocus()))
            return;
    }
    QDialog::done(result);
}

TBenchingAnswer AskBenching(QWidget *parent)
{
    TDialogoGrdonatureSezioni dialog(parent);
    TBenchingAnswer a;
    a.ok = platform::dialogs::execDialog(dialog) == QDialog::Accepted;
    a.riserSlope = dialog.RiserSlope();
    a.minimumSlope = dialog.MinimumSlope();
    a.benchWidth = dialog.BenchWidth();
    return a;
}

} // namespace sections
