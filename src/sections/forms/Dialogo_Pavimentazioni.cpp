/*
 * Shows the layer thicknesses kept for one combination of three lists and lets one row be taken.
 * m_section names the combination whose values are in the grid: a change in a list stores the grid
 * under the old name, then sets the new name and loads its values. The destructor stores the grid
 * shown last. RunPavementCatalogue() wraps the dialog and copies the chosen row out.
 */
#include "sections/forms/Dialogo_Pavimentazioni.h"
#include "ui_Dialogo_Pavimentazioni.h"

#include "foundation/core/BigIni.h"
#include "foundation/widgets/FormUtils.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QFontMetrics>
#include <QHeaderView>

namespace sections {

using platform::handlers::connectHandler;

TDialogo_Pavimentazioni::TDialogo_Pavimentazioni(QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::Dialogo_Pavimentazioni>())
{
    ui->setupUi(this);
    // The lists are filled and set before the handlers are connected; otherwise these changes
    // would already run lista_tipo_StradaChange() on a grid that has not been sized.
    FormCreate();
    bindHandlers();
}

TDialogo_Pavimentazioni::~TDialogo_Pavimentazioni()
{
    // The members are still alive in the destructor body, so the grid can be read here, after a
    // cancel as well as after OK.
    StoreGrid();
}

void TDialogo_Pavimentazioni::bindHandlers()
{
    for (QComboBox *list : {ui->lista_tipo_Strada, ui->lista_tipo_Pavimentazione, ui->lista_tipo_Sottofondo})
        connectHandler(list, &QComboBox::currentIndexChanged, this, [this] { lista_tipo_StradaChange(); });
    connectHandler(ui->GrigliaStrati, &QTableWidget::cellDoubleClicked, this, [this] { AcceptRow(); });
    connectHandler(ui->ButtApplica, &QPushButton::clicked, this, [this] { AcceptRow(); });
    connectHandler(ui->ButtAnnulla, &QPushButton::clicked, this, [this] { reject(); });
}

void TDialogo_Pavimentazioni::FormCreate()
{
    foundation::PrepareForm(this);
    m_store = std::make_unique<foundation::TBigIniFile>(PavementCatalogueFile());
    ui->lista_tipo_Strada->addItems(PavementRoadTypes());
    ui->lista_tipo_Pavimentazione->addItems(PavementTypes());
    ui->lista_tipo_Sottofondo->addItems(PavementSubgrades());
    ui->lista_tipo_Strada->setCurrentIndex(2);
    ui->lista_tipo_Pavimentazione->setCurrentIndex(0);
    ui->lista_tipo_Sottofondo->setCurrentIndex(1);
    // Taken after the three starting choices, so that LoadGrid() below reads the section the lists
    // show.
    m_section = SectionName();

    foundation::TStringGrid *grid = ui->GrigliaStrati;
    grid->SetColCount(1 + kPavementLayerCount);
    grid->SetRowCount(1 + kTrafficClassCount);
    // The loop below runs up to and including kPavementLayerCount, so this array needs one entry
    // more than there are layers.
    const char *headings[] = {"No. Passaggi", "Usura", "Binder", "Base", "Misto granulare", "Misto Cementato"};
    for (int col = 0; col <= kPavementLayerCount; ++col) {
        grid->SetCells(col, 0, QString::fromLatin1(headings[col]));
        grid->setColumnWidth(col, col == 5 ? 90 : 80);
    }
    for (int row = 1; row <= kTrafficClassCount; ++row)
        grid->SetCells(0, row, PavementPasses()[row - 1]);
    grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(grid->font()).height() + 7);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    LoadGrid();
    grid->SetRow(1);
}

QString TDialogo_Pavimentazioni::SectionName() const
{
    return PavementSectionName(ui->lista_tipo_Strada->currentIndex(), ui->lista_tipo_Pavimentazione->currentIndex(),
                               ui->lista_tipo_Sottofondo->currentIndex());
}

TPavementGrid TDialogo_Pavimentazioni::gridCells() const
{
    TPavementGrid cells;
    for (int row = 1; row <= kTrafficClassCount; ++row)
        for (int col = 1; col <= kPavementLayerCount; ++col)
            cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)] = ui->GrigliaStrati->Cells(col, row);
    return cells;
}

void TDialogo_Pavimentazioni::LoadGrid()
{
    const TPavementGrid cells = LoadPavementGrid(*m_store, m_section);
    for (int row = 1; row <= kTrafficClassCount; ++row)
        for (int col = 1; col <= kPavementLayerCount; ++col)
            ui->GrigliaStrati->SetCells(col, row, cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)]);
    ui->GrigliaStrati->viewport()->update();
}

void TDialogo_Pavimentazioni::StoreGrid()
{
    if (m_store && !m_section.isEmpty())
        StorePavementGrid(*m_store, m_section, gridCells());
}

TPavementLayers TDialogo_Pavimentazioni::RowThicknesses() const
{
    // The qualifier is needed, since the bare name would find this method. Row() is passed in grid
    // numbering, with the headings as row 0.
    return sections::RowThicknesses(gridCells(), ui->GrigliaStrati->Row());
}

// Serves both the double click and the button. A row that is not acceptable ends in reject(), so
// RunPavementCatalogue() returns false and leaves the caller's layers untouched.
void TDialogo_Pavimentazioni::AcceptRow()
{
    if (PavementRowAcceptable(RowThicknesses()))
        accept();
    else
        reject();
}

void TDialogo_Pavimentazioni::lista_tipo_StradaChange()
{
    // The order matters: storing after the new name is set would write the old combination's
    // values under the new one.
    StoreGrid();
    m_section = SectionName();
    LoadGrid();
}

bool RunPavementCatalogue(QWidget *parent, TPavementLayers &layers)
{
    TDialogo_Pavimentazioni dialog(parent);
    const bool ok = platform::dialogs::execDialog(dialog) == QDialog::Accepted;
    if (ok)
        layers = dialog.RowThicknesses();
    return ok;
}

} // namespace sections
