/*
 * Asks which elevation, code and hidden state to give to points. AskPointProperties builds the
 * dialog, loads the code list through SetCodes, runs it and, after OK, reads the result with
 * Properties. The elevation and code check boxes both switch their input on or off and tell the
 * caller whether that value counts. Nothing is stored besides the widgets, so Properties reflects
 * them at the moment of the call.
 */
#include "survey/forms/d_ProprietaCoord.h"

#include "ui_d_ProprietaCoord.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

namespace survey {

TDialogoProprietaCoord::TDialogoProprietaCoord(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(std::make_unique<Ui::DialogoProprietaCoord>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defined here, where the Ui class is complete, because unique_ptr cannot delete the type the
// header only declares.
TDialogoProprietaCoord::~TDialogoProprietaCoord() = default;

void TDialogoProprietaCoord::bindHandlers()
{
    using platform::handlers::connectHandler;
    connectHandler(ui->ToolButton1, &QToolButton::clicked, this, [this] { accept(); });
    connectHandler(ui->ToolButton2, &QToolButton::clicked, this, [this] { reject(); });
    connectHandler(ui->Check_quota, &QCheckBox::clicked, this, [this] { ui->Edit_Quota->setEnabled(ui->Check_quota->isChecked()); });
    connectHandler(ui->Check_codice, &QCheckBox::clicked, this, &TDialogoProprietaCoord::Check_codiceClick);
    connectHandler(ui->Check_Nascondi, &QCheckBox::clicked, this, &TDialogoProprietaCoord::Check_codiceClick);
}

void TDialogoProprietaCoord::FormCreate()
{
    drawing::TranslateForm(this);
}

void TDialogoProprietaCoord::Check_codiceClick()
{
    ui->Combo_codice->setEnabled(ui->Check_codice->isChecked());
}

void TDialogoProprietaCoord::SetCodes(const QStringList &codes)
{
    ui->Combo_codice->clear();
    ui->Combo_codice->addItems(codes);
    ui->Combo_codice->setCurrentIndex(codes.isEmpty() ? -1 : 0);
}

TPointProperties TDialogoProprietaCoord::Properties() const
{
    TPointProperties p;
    p.assignElevation = ui->Check_quota->isChecked();
    p.elevation = ui->Edit_Quota->Getvalore();
    // With an empty code list the index is -1, so a ticked box alone does not assign a code.
    p.assignCode = ui->Check_codice->isChecked() && ui->Combo_codice->currentIndex() >= 0;
    // Zero-based position in the list given to SetCodes, meaningful only while assignCode is true.
    p.code = ui->Combo_codice->currentIndex();
    p.hide = ui->Check_Nascondi->isChecked();
    return p;
}

bool AskPointProperties(const QStringList &codes, TPointProperties &properties, QWidget *owner)
{
    TDialogoProprietaCoord dialog(owner);
    dialog.SetCodes(codes);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return false;
    properties = dialog.Properties();
    return true;
}

} // namespace survey
