/*
 * Shows a text file and asks for its separator and column order. AskTextFilter has LoadFile
 * display the lines and preselect a likely separator, then runs the dialog. Only after OK does it
 * write the caller's two values, so a cancelled dialog leaves them unchanged.
 */
#include "survey/forms/d_filtro_TXT.h"

#include "foundation/core/UserText.h"
#include "ui_d_filtro_TXT.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/core/textfile.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "survey/core/PointImport.h"

namespace survey {

Td_filtroTXT::Td_filtroTXT(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::d_filtroTXT>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

Td_filtroTXT::~Td_filtroTXT() = default;

void Td_filtroTXT::bindHandlers()
{
    using platform::handlers::connectHandler;
    connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { accept(); });
    // Uses toggled rather than clicked so that the field also follows when LoadFile changes the
    // selection in code.
    connectHandler(ui->Sep_esplicito, &QRadioButton::toggled, this, [this](bool on) { ui->Edit1->setEnabled(on); });
}

void Td_filtroTXT::FormCreate()
{
    drawing::TranslateForm(this);
}

void Td_filtroTXT::LoadFile(const QString &file)
{
    const auto lines = foundation::ReadUserTextLines(file);
    // A file that cannot be read is treated as one without lines; the dialog still opens and the
    // separator can be chosen by hand.
    const QStringList text = lines ? *lines : QStringList();
    ui->memo1->setPlainText(text.join(QLatin1Char('\n')));
    switch (GuessSeparator(text, file).unicode()) {
    case '\t': ui->Sep_tab->setChecked(true); break;
    case ';': ui->Sep_puntoevirgola->setChecked(true); break;
    case ',': ui->Sep_virgola->setChecked(true); break;
    case '|': ui->Sep_barra->setChecked(true); break;
    case ' ': ui->Sep_spazio->setChecked(true); break;
    // For any other guess the button already selected stays.
    default: break;
    }
}

QChar Td_filtroTXT::Separator() const
{
    if (ui->Sep_tab->isChecked())
        return u'\t';
    if (ui->Sep_puntoevirgola->isChecked())
        return u';';
    if (ui->Sep_virgola->isChecked())
        return u',';
    if (ui->Sep_barra->isChecked())
        return u'|';
    // Only the first character counts: "::" gives ':'. With the field empty, the result falls
    // through to a space.
    if (ui->Sep_esplicito->isChecked() && !ui->Edit1->text().isEmpty())
        return ui->Edit1->text().at(0);
    return u' ';
}

int Td_filtroTXT::Order() const
{
    if (ui->Seq_1->isChecked())
        return 1;
    if (ui->Seq_2->isChecked())
        return 2;
    if (ui->Seq_3->isChecked())
        return 3;
    // Returned when none of the three tested buttons is checked.
    return 0;
}

bool AskTextFilter(const QString &file, QChar &separator, int &order, QWidget *owner)
{
    Td_filtroTXT dialog(owner);
    dialog.LoadFile(file);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return false;
    separator = dialog.Separator();
    order = dialog.Order();
    return true;
}

} // namespace survey
