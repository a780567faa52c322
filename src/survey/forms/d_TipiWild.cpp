/*
 * Asks for one of three data kinds with radio buttons and returns its number. AskWildDataKind
 * ignores how the dialog closed and reads the buttons afterwards, while the dialog object still
 * exists.
 */
#include "survey/forms/d_TipiWild.h"

#include "ui_d_TipiWild.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

namespace survey {

TDialogoTipoWild::TDialogoTipoWild(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(std::make_unique<Ui::DialogoTipoWild>())
{
    ui->setupUi(this);
    // Preselects kind 0, so closing without a choice still gives a defined answer.
    ui->TipoDatiWild_0->setChecked(true);
    platform::handlers::connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { accept(); });
    drawing::TranslateForm(this);
}

TDialogoTipoWild::~TDialogoTipoWild() = default;

int TDialogoTipoWild::SelectedKind() const
{
    if (ui->TipoDatiWild_1->isChecked())
        return 1;
    if (ui->TipoDatiWild_2->isChecked())
        return 2;
    return 0;
}

int AskWildDataKind(QWidget *owner)
{
    TDialogoTipoWild dialog(owner);
    platform::dialogs::execDialog(dialog);
    return dialog.SelectedKind();
}

} // namespace survey
