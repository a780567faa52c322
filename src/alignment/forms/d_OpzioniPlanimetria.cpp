/*
 * Asks whether the plan's tables are grouped beside the axis and at what offset. AskPlanOptions
 * fills the controls, runs the dialog and reads them back, converting the offset between metres
 * and centimetres of paper.
 */
#include "alignment/forms/d_OpzioniPlanimetria.h"

#include "ui_d_OpzioniPlanimetria.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

namespace alignment {

using platform::handlers::connectHandler;

TDialogoOpzioniPlanimetria::TDialogoOpzioniPlanimetria(QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::DialogoOpzioniPlanimetria>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoOpzioniPlanimetria::~TDialogoOpzioniPlanimetria() = default;

void TDialogoOpzioniPlanimetria::bindHandlers()
{
    connectHandler(ui->OKBtn, &QPushButton::clicked, this, [this] { accept(); });
    connectHandler(ui->CheckTabelleRaggruppate, &QCheckBox::clicked, this,
                   &TDialogoOpzioniPlanimetria::CheckTabelleRaggruppateClick);
}

void TDialogoOpzioniPlanimetria::FormCreate()
{
    drawing::TranslateForm(this);
}

void TDialogoOpzioniPlanimetria::CheckTabelleRaggruppateClick()
{
    ui->editTabX->setEnabled(ui->CheckTabelleRaggruppate->isChecked());
}

void AskPlanOptions(bool &grouped, double &offset, double scale, QWidget *owner)
{
    // At 1:1000 the factor is 0.1: 50 m shows as 5 cm, and 5 / 0.1 gives 50 m back. A zero scale
    // shows 0 and leaves the caller's offset alone.
    const double factor = scale != 0.0 ? 100.0 / scale : 0.0;
    TDialogoOpzioniPlanimetria dialog(owner);
    dialog.ui->CheckTabelleRaggruppate->setChecked(grouped);
    dialog.ui->editTabX->Setvalore(offset * factor);
    // setChecked does not emit clicked, so the offset field's enabled state is set by hand.
    dialog.CheckTabelleRaggruppateClick();
    platform::dialogs::execDialog(dialog);
    if (factor != 0.0)
        offset = dialog.ui->editTabX->Getvalore() / factor;
    grouped = dialog.ui->CheckTabelleRaggruppate->isChecked();
}

} // namespace alignment
