/*
 * Lets the user tick stations and makes the ticked ones active in the station list. The
 * constructor both fills the tree and switches every station off, so creating the dialog already
 * changes the list; BitBtn1Click then only has to switch stations on. Tree item i and station row
 * i + 1 are matched by position, so the order of both must hold while the dialog is open.
 */
#include "survey/forms/D_sel_Stazioni.h"

#include "ui_D_sel_Stazioni.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "survey/core/StationList.h"

namespace survey {

using platform::handlers::connectHandler;

// The list is held by reference and must outlive the dialog.
TDialogoselStaz::TDialogoselStaz(TStationList &stations, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::DialogoselStaz>()), m_stations(stations)
{
    ui->setupUi(this);
    connectHandler(ui->Butt_selezt, &QToolButton::clicked, this, [this] { checkAll(true); });
    connectHandler(ui->Butt_Deselezt, &QToolButton::clicked, this, [this] { checkAll(false); });
    connectHandler(ui->BitBtn1, &QPushButton::clicked, this, &TDialogoselStaz::BitBtn1Click);
    ui->Lista_Stazioni->setColumnWidth(1, 100);
    ui->Lista_Stazioni->setColumnWidth(2, 200);
    for (int r = 1; r <= m_stations.StationCount(); ++r) {
        // Giving the tree as parent appends the item, which keeps the items in row order.
        auto *item = new QTreeWidgetItem(ui->Lista_Stazioni,
                                         {QString(), m_stations.Cell(r, scName), m_stations.Cell(r, scComment)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The box starts empty whatever state the station had before.
        item->setCheckState(0, Qt::Unchecked);
        m_stations.SetStationActive(r, false);
    }
    drawing::TranslateForm(this);
}

TDialogoselStaz::~TDialogoselStaz() = default;

void TDialogoselStaz::checkAll(bool on)
{
    for (int i = 0; i < ui->Lista_Stazioni->topLevelItemCount(); ++i)
        ui->Lista_Stazioni->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void TDialogoselStaz::BitBtn1Click()
{
    // Unticked stations need no call: they are still off from the constructor.
    for (int i = 0; i < ui->Lista_Stazioni->topLevelItemCount(); ++i)
        if (ui->Lista_Stazioni->topLevelItem(i)->checkState(0) == Qt::Checked)
            m_stations.SetStationActive(i + 1, true);
    accept();
}

void ShowActiveStations(TStationList &stations, QWidget *owner)
{
    TDialogoselStaz dialog(stations, owner);
    platform::dialogs::execDialog(dialog);
}

} // namespace survey
