/*
 * Edits two margins and a colour choice in a modal dialog, starting from the caller's values, and
 * opens the way to the CAD server's printer setup meanwhile. AskPrintSections loads the values,
 * runs the dialog and writes the three references only on acceptance. An acceptance passes through
 * done, which can refuse to close.
 */
#include "sections/forms/d_stampa_sezioni.h"

#include "ui_d_stampa_sezioni.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "sections/forms/SectionsCad.h"

namespace sections {

TDialogoStampaSezioni::TDialogoStampaSezioni(kelvast::IComKelvast *cad, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::DialogoStampaSezioni>()), m_cad(cad)
{
    ui->setupUi(this);
    platform::handlers::connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { accept(); });
    platform::handlers::connectHandler(ui->BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    platform::handlers::connectHandler(ui->SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    drawing::TranslateForm(this);
}

TDialogoStampaSezioni::~TDialogoStampaSezioni() = default;

void TDialogoStampaSezioni::SetValues(double x, double y, bool colour)
{
    ui->OrigX->Setvalore(x);
    ui->OrigY->Setvalore(y);
    ui->Checkcolore->setChecked(colour);
}

double TDialogoStampaSezioni::MarginLeft() const
{
    return ui->OrigX->Getvalore();
}

double TDialogoStampaSezioni::MarginBottom() const
{
    return ui->OrigY->Getvalore();
}

bool TDialogoStampaSezioni::Colour() const
{
    return ui->Checkcolore->isChecked();
}

// Acts at once on the CAD server, outside the OK and cancel of the dialog: cancelling afterwards
// makes no call to undo it. Without a server the button does nothing.
void TDialogoStampaSezioni::SpeedButton1Click()
{
    if (m_cad)
        CadCheck(m_cad, m_cad->setta_stampante(), QStringLiteral("setta_stampante"));
}

// The focus is moved to OK so that the margin being edited loses it. If a margin field holds on to
// the focus, the dialog stays open with its text; a rejection closes without this test.
void TDialogoStampaSezioni::done(int result)
{
    if (result == QDialog::Accepted) {
        ui->BitBtn1->setFocus();
        if (!ui->BitBtn1->hasFocus() && (ui->OrigX->hasFocus() || ui->OrigY->hasFocus()))
            return;
    }
    QDialog::done(result);
}

bool AskPrintSections(double &x, double &y, bool &colour, kelvast::IComKelvast *cad, QWidget *parent)
{
    TDialogoStampaSezioni dialog(cad, parent);
    dialog.SetValues(x, y, colour);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return false;
    x = dialog.MarginLeft();
    y = dialog.MarginBottom();
    colour = dialog.Colour();
    return true;
}

} // namespace sections
