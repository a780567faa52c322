/*
 * Lists stations with their comments in a modal dialog and returns the chosen origin as a position
 * counted from 1. The selection is read after the dialog closes and its result code is ignored, so
 * cancelling also yields a station.
 */
#include "survey/forms/d_scelta_STAZ_ORIG.h"

#include "ui_d_scelta_STAZ_ORIG.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QHeaderView>

namespace survey {

// Asking for the title hint alone leaves out the close button; Escape still closes the window.
Tdialogo_scelta_stazione::Tdialogo_scelta_stazione(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::dialogo_scelta_stazione>())
{
    ui->setupUi(this);
    platform::handlers::connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { accept(); });
    ui->ListSTAZIONI->setColumnWidth(0, 114);
    ui->ListSTAZIONI->setColumnWidth(1, 171);
    ui->ListSTAZIONI->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    drawing::TranslateForm(this);
}

Tdialogo_scelta_stazione::~Tdialogo_scelta_stazione() = default;

void Tdialogo_scelta_stazione::Fill(const QStringList &names, const QStringList &comments)
{
    ui->ListSTAZIONI->clear();
    for (int i = 0; i < names.size(); ++i) {
        // The tree given as parent appends the item and owns it. A comments list shorter than the
        // names gives empty comments, since value(i) tolerates a missing index.
        auto *item = new QTreeWidgetItem(ui->ListSTAZIONI, {names[i], comments.value(i)});
        item->setTextAlignment(1, Qt::AlignCenter);
    }
    if (ui->ListSTAZIONI->topLevelItemCount() > 0)
        ui->ListSTAZIONI->setCurrentItem(ui->ListSTAZIONI->topLevelItem(0));
}

int Tdialogo_scelta_stazione::ChosenRow() const
{
    if (ui->ListSTAZIONI->topLevelItemCount() == 0)
        return -1;
    const QList<QTreeWidgetItem *> chosen = ui->ListSTAZIONI->selectedItems();
    // Tree indexes start at 0: the third station has index 2 and returns 3. With nothing selected
    // the answer is 1, the first station.
    return chosen.isEmpty() ? 1 : ui->ListSTAZIONI->indexOfTopLevelItem(chosen.first()) + 1;
}

int ChooseOriginStation(const QStringList &names, const QStringList &comments, QWidget *owner)
{
    // Without stations there is nothing to choose: the solution then refuses with its message.
    if (names.isEmpty())
        return -1;
    Tdialogo_scelta_stazione dialog(owner);
    dialog.Fill(names, comments);
    platform::dialogs::execDialog(dialog);
    return dialog.ChosenRow();
}

} // namespace survey
