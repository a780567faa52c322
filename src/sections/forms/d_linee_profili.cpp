/*
 * Shows four fixed profile lines with a tick box each and a combo of layers, and turns the user's
 * ticks into layer indices. Ticking a row copies the combo's current layer name into its second
 * column, and ChosenLayer later looks that name up in the combo again. AskProfileLines drives it:
 * it leaves out the first two layers when filling the combo, and ChosenLayer adds the 2 back.
 */
#include "sections/forms/d_linee_profili.h"

#include "ui_d_linee_profili.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QSignalBlocker>

namespace sections {

namespace {
const QString kNoLayer = QStringLiteral("NESSUNO");
}

TDialogoLineeProfili::TDialogoLineeProfili(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::DialogoLineeProfili>())
{
    ui->setupUi(this);
    drawing::TranslateForm(this);
    ui->ListaLineeProfili->setColumnWidth(0, 160);
    ui->ListaLineeProfili->setColumnWidth(1, 180);
    ui->ListaLineeProfili->setHeaderLabels(
        {drawing::TranslateText(QStringLiteral("Linea profilo")), drawing::TranslateText(QStringLiteral("Strato associato"))});
    {
        const QSignalBlocker block(ui->ListaLineeProfili);
        // The order fixes the row numbers that AskProfileLines passes to ChosenLayer: 0 left
        // walls, 1 right walls, 2 left slope, 3 right slope.
        for (const char *line : {"Profilo muri Sx", "Profilo muri Dx", "Profilo scarpa Sx", "Profilo scarpa Dx"}) {
            auto *item = new QTreeWidgetItem(ui->ListaLineeProfili,
                                             {drawing::TranslateText(QString::fromLatin1(line)), kNoLayer});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    platform::handlers::connectHandler(ui->ListaLineeProfili, &QTreeWidget::itemChanged, this,
                                       [this](QTreeWidgetItem *item, int column) {
                                           // The tick box is in column 0; a change to the layer
                                           // name in column 1 needs no answer.
                                           if (column == 0)
                                               ListaLineeProfiliChange(item);
                                       });
    platform::handlers::connectHandler(ui->BitBtn1, &QPushButton::clicked, this, [this] { accept(); });
    platform::handlers::connectHandler(ui->BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
}

TDialogoLineeProfili::~TDialogoLineeProfili() = default;

void TDialogoLineeProfili::SetLayerNames(const QStringList &names)
{
    ui->Lista_strati->clear();
    ui->Lista_strati->addItems(names);
    ui->Lista_strati->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

// The row takes the layer that is current at the moment of the tick. Choosing another in the combo
// afterwards leaves ticked rows as they are, so each line can have its own.
void TDialogoLineeProfili::ListaLineeProfiliChange(QTreeWidgetItem *item)
{
    if (!item || item->columnCount() < 2)
        return;
    // Setting the text would emit itemChanged again from inside its own handler.
    const QSignalBlocker block(ui->ListaLineeProfili);
    item->setText(1, item->checkState(0) == Qt::Checked ? ui->Lista_strati->currentText() : kNoLayer);
}

// A row index outside the list gives a null item and so -1. With layers A, B, C, D, E the combo
// holds C, D, E; a row showing D is found at 1 and answers 3, its index in the full list. Of two
// layers with the same name, the first is found.
int TDialogoLineeProfili::ChosenLayer(int i) const
{
    const QTreeWidgetItem *item = ui->ListaLineeProfili->topLevelItem(i);
    if (!item || item->checkState(0) != Qt::Checked || item->columnCount() < 2)
        return -1;
    const int at = ui->Lista_strati->findText(item->text(1), Qt::MatchExactly);
    return at < 0 ? -1 : at + 2;
}

bool AskProfileLines(const QStringList &layerNames, int &leftWalls, int &rightWalls, int &leftSlope, int &rightSlope, QWidget *parent)
{
    leftWalls = 2;
    rightWalls = 3;
    leftSlope = 2;
    rightSlope = 3;
    // Four is the smallest count for which the default indices 2 and 3 both exist.
    if (layerNames.size() < 4)
        return false;
    TDialogoLineeProfili dialog(parent);
    dialog.SetLayerNames(layerNames.mid(2));
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return false;
    // Once confirmed, all four defaults are replaced, so a line left unticked comes back as -1 and
    // not as 2 or 3.
    leftWalls = dialog.ChosenLayer(0);
    rightWalls = dialog.ChosenLayer(1);
    leftSlope = dialog.ChosenLayer(2);
    rightSlope = dialog.ChosenLayer(3);
    return true;
}

} // namespace sections
