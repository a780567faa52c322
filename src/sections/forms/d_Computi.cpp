/*
 * Lets the user tick price codes in a modal list and copies the matching text of the quantities
 * file into an editor. The tree widget is the only store of the choice: ChooseCodes fills it and
 * ShowSelected reads the ticks back once the dialog has closed.
 */
#include "sections/forms/d_Computi.h"

#include "ui_d_Computi.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/widgets/FormUtils.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QTextEdit>
#include <QTreeWidgetItem>

namespace sections {

TDialogoComputi::TDialogoComputi(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::d_Computi>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoComputi::~TDialogoComputi() = default;

void TDialogoComputi::bindHandlers()
{
    platform::handlers::connectHandler(ui->OKBtn, &QPushButton::clicked, this, [this] { accept(); });
}

void TDialogoComputi::FormCreate()
{
    foundation::PrepareForm(this);
    ui->Lista_Prezzi->setHeaderLabels({drawing::TranslateText(QStringLiteral("PREZZO"))});
}

void TDialogoComputi::ChooseCodes()
{
    // Clearing deletes the old items, which the tree owns, so ticks from an earlier showing do not
    // carry over.
    ui->Lista_Prezzi->clear();
    for (const QString &code : m_file.SectionNames()) {
        auto *item = new QTreeWidgetItem(ui->Lista_Prezzi, {code});
        item->setCheckState(0, Qt::Unchecked);
    }
    platform::dialogs::execDialog(*this);
}

void TDialogoComputi::ShowSelected(QTextEdit &editor)
{
    editor.clear();
    // The dialog's result is not looked at: the ticks count however it was closed, and with none
    // ticked an empty code list is passed on.
    ChooseCodes();
    QStringList codes;
    for (int i = 0; i < ui->Lista_Prezzi->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ui->Lista_Prezzi->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            codes << item->text(0);
    }
    // The file's text has CR LF line ends; the editor gets plain LF.
    editor.setPlainText(m_file.SelectedText(codes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

} // namespace sections
