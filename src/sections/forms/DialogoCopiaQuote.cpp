/*
 * Runs a small modal dialog and returns a layer index and a level difference. AskCopyLevels()
 * builds the dialog on the stack, fills the layer list, runs it and reads both fields while the
 * dialog still exists. done() stands between the buttons and the closing.
 */
#include "sections/forms/DialogoCopiaQuote.h"

#include "ui_DialogoCopiaQuote.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <algorithm>

namespace sections {

TDialogo_Copia_Quote::TDialogo_Copia_Quote(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::Dialogo_Copia_Quote>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defined here, where the Ui class is complete, because unique_ptr needs the full type to delete
// it.
TDialogo_Copia_Quote::~TDialogo_Copia_Quote() = default;

void TDialogo_Copia_Quote::bindHandlers()
{
    platform::handlers::connectHandler(ui->OKBtn, &QPushButton::clicked, this, [this] { accept(); });
    platform::handlers::connectHandler(ui->CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
}

void TDialogo_Copia_Quote::FormCreate()
{
    drawing::TranslateForm(this);
    ui->Edit_deltaQ->Setvalore(0.0);
    ui->Edit_deltaQ->setText(QStringLiteral("0"));
}

void TDialogo_Copia_Quote::SetLayerNames(const QStringList &names)
{
    ui->Lista_strato_source->clear();
    ui->Lista_strato_source->addItems(names);
    // An empty list has no item to select, so it gets -1, which LayerIndex() turns into 0.
    ui->Lista_strato_source->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

int TDialogo_Copia_Quote::LayerIndex() const
{
    return std::max(ui->Lista_strato_source->currentIndex(), 0);
}

double TDialogo_Copia_Quote::LevelDifference() const
{
    return ui->Edit_deltaQ->Getvalore();
}

// accept() and reject() both arrive here. On OK the focus leaves the number field first; if the
// field still holds it after that, the dialog stays open.
void TDialogo_Copia_Quote::done(int result)
{
    if (result == QDialog::Accepted) {
        ui->OKBtn->setFocus();
        if (ui->Edit_deltaQ->hasFocus())
            return;
    }
    QDialog::done(result);
}

TCopyLevelsAnswer AskCopyLevels(const QStringList &layerNames, QWidget *parent)
{
    TDialogo_Copia_Quote dialog(parent);
    dialog.SetLayerNames(layerNames);
    TCopyLevelsAnswer a;
    a.ok = platform::dialogs::execDialog(dialog) == QDialog::Accepted;
    // Both values are read after a cancel too, so a caller has to look at ok first.
    a.layerIndex = dialog.LayerIndex();
    a.difference = dialog.LevelDifference();
    return a;
}

} // namespace sections
