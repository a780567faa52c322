/*
 * Keeps a tick list of numbered rows, where the check state in column 0 is the sole record of the
 * choice. A caller adds rows with AddStretch, shows the dialog and matches CheckedStretches to
 * them by position, so the order of adding links an answer to its stretch. The constructor builds
 * the widgets first, since the handlers and the heading work on them. The two combo boxes are
 * handed out as they are; nothing here fills or reads them.
 */
#include "sections/forms/d_sel_sez_volumi.h"

#include "ui_d_sel_sez_volumi.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/widgets/FormUtils.h"
#include "platform/widgets/handlers.h"

#include <QTreeWidgetItem>

namespace sections {

TDialogo_Sel_sez_Volumi::TDialogo_Sel_sez_Volumi(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ui(std::make_unique<Ui::d_sel_sez_volumi>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogo_Sel_sez_Volumi::~TDialogo_Sel_sez_Volumi() = default;

void TDialogo_Sel_sez_Volumi::bindHandlers()
{
    using platform::handlers::connectHandler;
    connectHandler(ui->Applica, &QPushButton::clicked, this, [this] { accept(); });
    connectHandler(ui->Butt_selezt, &QPushButton::clicked, this, [this] { Butt_seleztClick(); });
    connectHandler(ui->Butt_Deselezt, &QPushButton::clicked, this, [this] { Butt_DeseleztClick(); });
}

void TDialogo_Sel_sez_Volumi::FormCreate()
{
    foundation::PrepareForm(this);
    ui->Lista_Tronchi->setHeaderLabels(
        {drawing::TranslateText(QStringLiteral("N°")), drawing::TranslateText(QStringLiteral("TRONCO"))});
}

// Constructing the item with the list as parent appends it and gives the list its ownership.
// Setting a check state is what makes Qt show a box on the row.
void TDialogo_Sel_sez_Volumi::AddStretch(int number, const QString &text, bool checked)
{
    auto *item = new QTreeWidgetItem(ui->Lista_Tronchi, {QString::number(number), text});
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Rows ticked, clear, ticked give {true, false, true}; an empty list gives an empty vector.
std::vector<bool> TDialogo_Sel_sez_Volumi::CheckedStretches() const
{
    std::vector<bool> out;
    for (int i = 0; i < ui->Lista_Tronchi->topLevelItemCount(); ++i)
        out.push_back(ui->Lista_Tronchi->topLevelItem(i)->checkState(0) == Qt::Checked);
    return out;
}

QTreeWidget *TDialogo_Sel_sez_Volumi::Lista_Tronchi() const { return ui->Lista_Tronchi; }
QComboBox *TDialogo_Sel_sez_Volumi::Lista_Strato_Iniziale() const { return ui->Lista_Strato_Iniziale; }
QComboBox *TDialogo_Sel_sez_Volumi::Lista_Strato_Finale() const { return ui->Lista_Strato_Finale; }

void TDialogo_Sel_sez_Volumi::Butt_seleztClick()
{
    for (int i = 0; i < ui->Lista_Tronchi->topLevelItemCount(); ++i)
        ui->Lista_Tronchi->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void TDialogo_Sel_sez_Volumi::Butt_DeseleztClick()
{
    for (int i = 0; i < ui->Lista_Tronchi->topLevelItemCount(); ++i)
        ui->Lista_Tronchi->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

} // namespace sections
