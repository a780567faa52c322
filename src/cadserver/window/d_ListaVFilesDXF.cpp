// The list of attached DXF files.
#include "cadserver/window/d_ListaVFilesDXF.h"

#include "ui_d_ListaVFilesDXF.h"

#include "cadserver/engine/Cadeng.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>

#include <utility>

namespace kelvast {

using drawing::TranslateText;
using platform::handlers::connectHandler;

// Prepares the table but leaves it empty; FillRows must be called before the dialog is shown.
TDialogo_ListaDXF::TDialogo_ListaDXF(QWidget *owner, Tcadeng *engine)
    : QDialog(owner), ui(std::make_unique<Ui::Dialogo_ListaDXF>()), m_engine(engine)
{
    ui->setupUi(this);
    setWindowTitle(TranslateText(windowTitle()));
    ui->ListaFilesDXF->setHorizontalHeaderLabels({TranslateText(QStringLiteral("Tipo")), TranslateText(QStringLiteral("Nome risorsa")),
                                                 TranslateText(QStringLiteral("Cartella"))});
    ui->ListaFilesDXF->horizontalHeader()->setStretchLastSection(true);
    ui->ListaFilesDXF->verticalHeader()->hide();
    connectHandler(ui->ListaFilesDXF, &QTableWidget::cellChanged, this, &TDialogo_ListaDXF::RowChanged);
    connectHandler(ui->OKBtn, &QPushButton::clicked, this, &TDialogo_ListaDXF::OKBtnClick);
}

TDialogo_ListaDXF::~TDialogo_ListaDXF() = default;

// Filling cells and setting check marks emits cellChanged, so m_attached is false meanwhile;
// otherwise RowChanged would toggle files while the list is only being shown.
void TDialogo_ListaDXF::FillRows()
{
    m_attached = false;
    QTableWidget *list = ui->ListaFilesDXF;
    list->setRowCount(0);
    if (m_engine) {
        for (const TDxfFileEntry &entry : m_engine->DxfFileList) {
            const QFileInfo info(entry.name);
            const int row = list->rowCount();
            list->insertRow(row);
            auto *kind = new QTableWidgetItem(QStringLiteral("DXF"));
            // Leaving out the editable flag lets the user tick the row but not retype its text.
            kind->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // A handle of -1 shows as unchecked, any other value as checked.
            kind->setCheckState(entry.handle != -1 ? Qt::Checked : Qt::Unchecked);
            // The file as the list holds it: its extension may be written in either case.
            kind->setData(Qt::UserRole, entry.name);
            list->setItem(row, 0, kind);
            for (const auto &[column, text] : {std::pair{1, info.completeBaseName()}, std::pair{2, info.path() + u'/'}}) {
                auto *item = new QTableWidgetItem(text);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                list->setItem(row, column, item);
            }
        }
    }
    // The names are read whole: a project's companions ("rilievo##Curve di livello") are long.
    list->resizeColumnToContents(0);
    list->resizeColumnToContents(1);
    // True only with an engine, which is why RowChanged can use m_engine without testing it.
    m_attached = m_engine != nullptr;
}

// Cuts the dialog off from the engine, so later cell changes do nothing. It may be called twice,
// as happens after OK.
void TDialogo_ListaDXF::Detach()
{
    m_attached = false;
    m_engine = nullptr;
}

// Passes a change of the check mark in column 0 on to the engine at once, without waiting for OK.
void TDialogo_ListaDXF::RowChanged(int row, int column)
{
    if (!m_attached || column != 0)
        return;
    const QTableWidgetItem *kind = ui->ListaFilesDXF->item(row, 0);
    if (!kind)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor brings the cursor back on leaving the method, even if the engine call throws.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The engine gets the full stored name, since the visible columns show it split and without
    // its extension.
    m_engine->ToggleDxfFile(kind->data(Qt::UserRole).toString(), kind->checkState() == Qt::Checked);
}

void TDialogo_ListaDXF::OKBtnClick()
{
    Detach();
    accept();
}

// Ticks have already taken effect when the dialog closes, so its result is ignored. The last
// Detach covers closing by other ways than OK.
void ShowDxfFilesDialog(Tcadeng &engine, QWidget *owner)
{
    TDialogo_ListaDXF dialog(owner, &engine);
    dialog.FillRows();
    platform::dialogs::execDialog(dialog);
    dialog.Detach();
}

} // namespace kelvast
