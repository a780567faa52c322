/*
 * Lists the sections with check boxes while their numbers are held negative in the section list,
 * then turns the ticked ones positive again. ShowSectionSelection runs the whole cycle: construct,
 * fill, show, and the numbers are written back as the dialog closes. Item i of the tree stands for
 * row i + 1 of the list, by position alone, so neither side may be sorted, grown or cut while the
 * dialog is open.
 */
#include "survey/forms/D_sel_Sezioni.h"

#include "ui_D_sel_Sezioni.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "sections/core/SectionsList.h"

#include <QCoreApplication>
#include <cstdlib>

namespace survey {

using platform::handlers::connectHandler;

TDialogo_SEL_SEZ::TDialogo_SEL_SEZ(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::Dialogo_SEL_SEZ>())
{
    ui->setupUi(this);
    ui->Lista_sezione->setColumnWidth(0, 57);
    ui->Lista_sezione->setColumnWidth(1, 114);
    ui->Lista_sezione->setColumnWidth(2, 229);
    bindHandlers();
    // The form first, then the column captions.
    drawing::TranslateForm(this);
}

TDialogo_SEL_SEZ::~TDialogo_SEL_SEZ() = default;

void TDialogo_SEL_SEZ::bindHandlers()
{
    connectHandler(ui->Butt_selezt, &QToolButton::clicked, this, [this] { checkAll(true); });
    connectHandler(ui->Butt_Deselezt, &QToolButton::clicked, this, [this] { checkAll(false); });
    connectHandler(ui->sel_nome_prof, &QToolButton::clicked, this, [this] { checkAxis(true); });
    connectHandler(ui->desel_nome_prof, &QToolButton::clicked, this, [this] { checkAxis(false); });
    connectHandler(ui->BitBtn1, &QPushButton::clicked, this, &TDialogo_SEL_SEZ::BitBtn1Click);
}

// Keeps a pointer to the list, which must therefore outlive the dialog. List rows count from 1.
void TDialogo_SEL_SEZ::FillFromSections(sections::TSectionsList &list)
{
    m_list = &list;
    const int rows = list.SectionCount();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows);
    for (int r = 1; r <= rows; ++r) {
        const foundation::TSectionRecord record = list.GetSectionRow(r);
        auto *item = new QTreeWidgetItem(QStringList{QString(), record.Name, record.Axis});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        items.push_back(item);
        // Inactive while the dialog is open (a number already negative stays so).
        list.SetCell(sections::kColNo, r, QString::number(-std::abs(record.Number)));
    }
    ui->Lista_sezione->addTopLevelItems(items);
    // Connected only after the items are in, so that filling the tree does not run
    // Lista_sezioneChange.
    connectHandler(ui->Lista_sezione, &QTreeWidget::itemChanged, this,
                   [this](QTreeWidgetItem *item, int) { Lista_sezioneChange(item); });
    connectHandler(ui->Lista_sezione, &QTreeWidget::currentItemChanged, this,
                   [this](QTreeWidgetItem *item, QTreeWidgetItem *) { Lista_sezioneChange(item); });
}

void TDialogo_SEL_SEZ::Lista_sezioneChange(QTreeWidgetItem *item)
{
    // The item is null when the tree has no current row; the axis shown last then stays for
    // checkAxis.
    if (item)
        ui->nome_prof->setText(item->text(2));
}

void TDialogo_SEL_SEZ::checkAll(bool on)
{
    for (int i = 0; i < ui->Lista_sezione->topLevelItemCount(); ++i)
        ui->Lista_sezione->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void TDialogo_SEL_SEZ::checkAxis(bool on)
{
    // Read once before the loop: a tick that changes runs Lista_sezioneChange, which rewrites this
    // very field.
    const QString axis = ui->nome_prof->text();
    for (int i = 0; i < ui->Lista_sezione->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ui->Lista_sezione->topLevelItem(i);
        if (item->text(2).compare(axis, Qt::CaseInsensitive) == 0)
            item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
}

void TDialogo_SEL_SEZ::BitBtn1Click()
{
    // Without a list there is nothing to write, and a second call only closes.
    if (m_list && !m_applied) {
        m_applied = true;
        for (int i = 0; i < ui->Lista_sezione->topLevelItemCount(); ++i) {
            if (ui->Lista_sezione->topLevelItem(i)->checkState(0) != Qt::Checked)
                continue;
            const int row = i + 1;
            // A section numbered 3 was put to -3 on opening and returns to 3 if ticked, otherwise
            // it stays -3. One that was already -5 becomes 5 when ticked.
            m_list->SetCell(sections::kColNo, row, QString::number(std::abs(m_list->GetSectionRow(row).Number)));
        }
    }
    accept();
}

void TDialogo_SEL_SEZ::reject()
{
    // No cancel: leaving the dialog in any way applies the choice.
    BitBtn1Click();
}

void ShowSectionSelection(sections::TSectionsList &list, QWidget *owner)
{
    TDialogo_SEL_SEZ dialog(owner);
    dialog.FillFromSections(list);
    platform::dialogs::execDialog(dialog);
    // Repaints and other pending events are handled before the caller goes on, while clicks and
    // keys stay queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace survey
