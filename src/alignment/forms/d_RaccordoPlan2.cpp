/*
 * Asks for the radius and turning direction of an arc on a chord. AskChordArc loads the controls,
 * runs the dialog and writes both values back only when it is accepted.
 */
#include "alignment/forms/d_RaccordoPlan2.h"

#include "ui_d_RaccordoPlan2.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

namespace alignment {

using platform::handlers::connectHandler;

TDialogoRaccordoPlan2::TDialogoRaccordoPlan2(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::DialogoRaccordoPlan2>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defined where the Ui class is complete, as unique_ptr needs to delete it.
TDialogoRaccordoPlan2::~TDialogoRaccordoPlan2() = default;

void TDialogoRaccordoPlan2::bindHandlers()
{
    connectHandler(ui->ApplicaBtn, &QPushButton::clicked, this, [this] { accept(); });
    connectHandler(ui->AnnullaBtn, &QPushButton::clicked, this, [this] { reject(); });
}

void TDialogoRaccordoPlan2::FormCreate()
{
    drawing::TranslateForm(this);
}

bool AskChordArc(double &radius, int &direction, QWidget *parent)
{
    TDialogoRaccordoPlan2 dialog(parent);
    dialog.ui->editRaggio1->Setvalore(radius);
    // Only 1 ticks the box. Another value, such as 0, opens it unticked and comes back as -1 if
    // confirmed.
    dialog.ui->CheckAntiorario->setChecked(direction == 1);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return false;
    radius = dialog.ui->editRaggio1->Getvalore();
    direction = dialog.ui->CheckAntiorario->isChecked() ? 1 : -1;
    return true;
}

} // namespace alignment
