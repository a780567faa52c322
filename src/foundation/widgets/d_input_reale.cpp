// The real-number input dialog.
#include "foundation/widgets/d_input_reale.h"

#include "ui_d_input_reale.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

namespace foundation {

// Asks for one real number in a modal dialog. TryAskReal sets up the field, runs the dialog and
// reports whether it closed with OK; AskReal wraps it for callers that only need a number. An
// accepted close passes through done(), which refuses it while the field has the focus.
Tdlg_input_reale::Tdlg_input_reale(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::dlg_input_reale>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

Tdlg_input_reale::~Tdlg_input_reale() = default;

void Tdlg_input_reale::bindHandlers()
{
    platform::handlers::connectHandler(ui->OKBtn, &QPushButton::clicked, this, &Tdlg_input_reale::OKBtnClick);
}

void Tdlg_input_reale::FormCreate()
{
    drawing::TranslateForm(this);
}

TRedit *Tdlg_input_reale::Input_numero() const
{
    return ui->Input_numero;
}

void Tdlg_input_reale::SetComment(const QString &comment)
{
    ui->Commento->setText(comment);
}

// accept() calls the virtual done() with QDialog::Accepted, so the focus test there also covers
// the button.
void Tdlg_input_reale::OKBtnClick()
{
    accept();
}

void Tdlg_input_reale::done(int result)
{
    // Only a number taken waits for the field's check; Esc and the close box give the default.
    if (result == QDialog::Accepted && ui->Input_numero->hasFocus())
        return;
    QDialog::done(result);
}

// The answer of TryAskReal can be dropped because it leaves value alone on a cancel. A default of
// 12 with a range of 0 to 10 is not shown in the field, yet it is still returned on Esc.
double AskReal(const QString &comment, int decimals, double maximum, double minimum, double defaultValue, QWidget *parent)
{
    double value = defaultValue;
    TryAskReal(comment, decimals, maximum, minimum, value, parent);
    return value;
}

bool TryAskReal(const QString &comment, int decimals, double maximum, double minimum, double &value, QWidget *parent)
{
    Tdlg_input_reale dialog(parent);
    dialog.SetComment(comment);
    dialog.setWindowTitle(drawing::TranslateText(QStringLiteral("Input")) + QStringLiteral(" : ") + comment);
    TRedit *field = dialog.Input_numero();
    field->setCifre(decimals);
    field->setMaxVal(maximum);
    field->setMinVal(minimum);
    // This comes after the range calls because the value is checked against the limits at this
    // moment and dropped without a message if it lies outside.
    field->Setvalore(value);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return false;
    // Read while the dialog still exists, since the field belongs to it.
    value = field->Getvalore();
    return true;
}

} // namespace foundation
