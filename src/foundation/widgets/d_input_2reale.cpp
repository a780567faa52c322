// The two-real input dialog.
#include "foundation/widgets/d_input_2reale.h"

#include "ui_d_input_2reale.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

namespace foundation {

// Asks for two real numbers in a modal dialog. AskTwoReals gives both fields the same decimals and
// range, fills in the starting values, runs the dialog and writes the results back only after OK.
// The OK button goes through accept() to done(), which keeps the dialog open while a number field
// still has the focus.
Tdlg_input_2reale::Tdlg_input_2reale(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::dlg_input_2reale>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

Tdlg_input_2reale::~Tdlg_input_2reale() = default;

void Tdlg_input_2reale::bindHandlers()
{
    platform::handlers::connectHandler(ui->OKBtn, &QPushButton::clicked, this, &Tdlg_input_2reale::OKBtnClick);
}

void Tdlg_input_2reale::FormCreate()
{
    drawing::TranslateForm(this);
}

TRedit *Tdlg_input_2reale::Input_numero1() const
{
    return ui->Input_numero1;
}

TRedit *Tdlg_input_2reale::Input_numero2() const
{
    return ui->Input_numero2;
}

void Tdlg_input_2reale::SetComments(const QString &first, const QString &second)
{
    ui->Commento1->setText(first);
    ui->Commento2->setText(second);
}

void Tdlg_input_2reale::OKBtnClick()
{
    accept();
}

// Pressing Enter inside a field can accept the dialog without moving the focus, so the field's
// check has not run and the call is dropped. Moving to the OK button runs focusOutEvent first; a
// refused entry takes the focus back, and the dialog stays open.
void Tdlg_input_2reale::done(int result)
{
    // Only numbers taken wait for the fields' checks; Esc and the close box give the defaults.
    if (result == QDialog::Accepted && (ui->Input_numero1->hasFocus() || ui->Input_numero2->hasFocus()))
        return;
    QDialog::done(result);
}

bool AskTwoReals(const QString &caption, const QString &comment1, const QString &comment2, int decimals,
                 double maximum, double minimum, double &first, double &second, QWidget *parent)
{
    Tdlg_input_2reale dialog(parent);
    dialog.SetComments(comment1, comment2);
    dialog.setWindowTitle(drawing::TranslateText(QStringLiteral("Input")) + QStringLiteral(" : ") + caption);
    TRedit *fields[2] = {dialog.Input_numero1(), dialog.Input_numero2()};
    // The range must be set before the values: a TRealRange starts as 0 to 0, and Setvalore
    // ignores a number outside the range.
    for (TRedit *f : fields) {
        f->setCifre(decimals);
        f->setMaxVal(maximum);
        f->setMinVal(minimum);
    }
    fields[0]->Setvalore(first);
    fields[1]->Setvalore(second);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return false;
    // Getvalore reads the text, not the double passed in, so with 2 decimals a starting 1.23456
    // comes back with just two, even if the user typed nothing.
    first = fields[0]->Getvalore();
    second = fields[1]->Getvalore();
    return true;
}

} // namespace foundation
