// The DXF block list.
#include "cadserver/window/d_ListaBlocchiDXF.h"

#include "ui_d_ListaBlocchiDXF.h"

#include "cadserver/engine/Cadeng.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QFileInfo>
#include <QHeaderView>

namespace kelvast {

using drawing::TranslateText;
using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

// setupUi must come first, as it creates the widgets that the other two calls use. The engine is
// not owned and may be null, which leaves the list empty.
TDialogo_BLOCCHIDXF::TDialogo_BLOCCHIDXF(QWidget *owner, Tcadeng *engine)
    : QDialog(owner), ui(std::make_unique<Ui::Dialogo_BLOCCHIDXF>()), m_engine(engine)
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defined here because the Ui class is complete only in this file, and unique_ptr needs the full
// type to delete it.
TDialogo_BLOCCHIDXF::~TDialogo_BLOCCHIDXF() = default;

void TDialogo_BLOCCHIDXF::bindHandlers()
{
    connectHandler(ui->butt_Aggiungi, &QPushButton::clicked, this, &TDialogo_BLOCCHIDXF::butt_AggiungiClick);
    connectHandler(ui->butt_Applica, &QPushButton::clicked, this, &TDialogo_BLOCCHIDXF::butt_ApplicaClick);
    connectHandler(ui->butt_Annulla, &QPushButton::clicked, this, &TDialogo_BLOCCHIDXF::butt_AnnullaClick);
    // The lambda drops the row and column of the signal; ChosenPath later reads the row from the
    // table.
    connectHandler(ui->ListaBlocchi, &QTableWidget::cellDoubleClicked, this, [this](int, int) { butt_ApplicaClick(); });
}

void TDialogo_BLOCCHIDXF::FormCreate()
{
    setWindowTitle(TranslateText(windowTitle()));
    ui->ListaBlocchi->setHorizontalHeaderLabels(
        {TranslateText(QStringLiteral("Nome risorsa")), TranslateText(QStringLiteral("Cartella"))});
    ui->ListaBlocchi->horizontalHeader()->setStretchLastSection(true);
    ui->ListaBlocchi->verticalHeader()->hide();
    FillRows();
}

// Rebuilds the table from the engine's list, which also drops the selection. A file
// "/lavori/pianta.dxf" shows as "pianta" and "/lavori/", while the full name travels in the first
// cell's user data.
void TDialogo_BLOCCHIDXF::FillRows()
{
    ui->ListaBlocchi->setRowCount(0);
    if (!m_engine)
        return;
    for (const TDxfFileEntry &entry : m_engine->DxfFileList) {
        const QFileInfo info(entry.name);
        const int row = ui->ListaBlocchi->rowCount();
        ui->ListaBlocchi->insertRow(row);
        auto *name = new QTableWidgetItem(info.completeBaseName());
        // The file as the list holds it, with its extension in its own case.
        name->setData(Qt::UserRole, entry.name);
        ui->ListaBlocchi->setItem(row, 0, name);
        ui->ListaBlocchi->setItem(row, 1, new QTableWidgetItem(info.path() + u'/'));
    }
}

// A table can have a current row that is not selected, so both are checked before the stored name
// is returned.
QString TDialogo_BLOCCHIDXF::ChosenPath() const
{
    const int row = ui->ListaBlocchi->currentRow();
    if (row < 0 || !ui->ListaBlocchi->item(row, 0) || !ui->ListaBlocchi->item(row, 0)->isSelected())
        return QString();
    return ui->ListaBlocchi->item(row, 0)->data(Qt::UserRole).toString();
}

// Registers the chosen file with the engine and refills the table from it. A cancelled file
// dialog, or a name not found on disk, changes nothing.
void TDialogo_BLOCCHIDXF::butt_AggiungiClick()
{
    const QString chosen = dialogs::openFileName(this, TranslateText(QStringLiteral("Apri File grafico")), QString(),
                                                 TranslateText(QStringLiteral("Formato")) + QStringLiteral(" DXF (*.dxf *.DXF)"));
    if (chosen.isEmpty() || !m_engine)
        return;
    const QFileInfo info(chosen);
    // Only the last extension is replaced: "pianta.v2.DXF" is looked up as "pianta.v2.dxf".
    const QString dxf = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".dxf");
    // The same name with ".dxf", in whatever letter case it is on disk.
    const QString found = platform::findFileCaseless(dxf);
    if (found.isEmpty())
        return;
    m_engine->RegisterDxfFile(found, -1);
    FillRows();
}

void TDialogo_BLOCCHIDXF::butt_ApplicaClick()
{
    accept();
}

void TDialogo_BLOCCHIDXF::butt_AnnullaClick()
{
    reject();
}

// The path is read while the dialog still exists, and is emptied on cancel, so the caller never
// keeps an old value.
bool ChooseDxfBlock(Tcadeng &engine, QWidget *owner, QString &path)
{
    TDialogo_BLOCCHIDXF dialog(owner, &engine);
    const bool chosen = dialogs::execDialog(dialog) == QDialog::Accepted;
    path = chosen ? dialog.ChosenPath() : QString();
    // "Applica" with no block picked chooses nothing, as "Annulla" does.
    return !path.isEmpty();
}

} // namespace kelvast
