// The comparison grid.
#include "shell/frame_GrigliaCombo.h"

#include "ui_frame_GrigliaCombo.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/widgets/handlers.h"

#include <QComboBox>
#include <QHeaderView>

namespace shell {

namespace handlers = platform::handlers;

// The list must exist before bindHandlers() runs, because that looks it up and connects to it. The
// grid starts with two rows: row 0 for the headers and row 1 as the first data row.
TFrameGrigliaCombo::TFrameGrigliaCombo(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::FrameGrigliaCombo>())
{
    ui->setupUi(this);
    ui->Griglia->SetColCount(3);
    ui->Griglia->SetRowCount(2);
    ui->Griglia->horizontalHeader()->setDefaultSectionSize(130);
    ui->Griglia->verticalHeader()->hide();
    ui->Griglia->setSelectionMode(QAbstractItemView::SingleSelection);
    // The drop-down list lies over the grid's cell, so it is a child of the grid.
    auto *list = new QComboBox(ui->Griglia);
    // No field keeps the list: lista_Opzioni() finds it by this name among the grid's direct
    // children.
    list->setObjectName(QStringLiteral("lista_Opzioni"));
    list->hide();
    bindHandlers();
}

TFrameGrigliaCombo::~TFrameGrigliaCombo() = default;

foundation::TStringGrid *TFrameGrigliaCombo::Griglia() const
{
    return ui->Griglia;
}

QComboBox *TFrameGrigliaCombo::lista_Opzioni() const
{
    return ui->Griglia->findChild<QComboBox *>(QStringLiteral("lista_Opzioni"), Qt::FindDirectChildrenOnly);
}

void TFrameGrigliaCombo::bindHandlers()
{
    // The table's signal counts rows without the header, while GrigliaSelectCell counts the header
    // as row 0: the first data row arrives as 0 and is passed on as 1.
    handlers::connectHandler(ui->Griglia, &QTableWidget::currentCellChanged, this,
                             [this](int row, int col, int, int) { GrigliaSelectCell(col, row + 1); });
    // activated comes only from a user's pick, so the setCurrentIndex in GrigliaSelectCell does
    // not write back into the cell.
    handlers::connectHandler(lista_Opzioni(), &QComboBox::activated, this, &TFrameGrigliaCombo::lista_OpzioniChange);
    handlers::connectHandler(ui->new_butt, &QToolButton::clicked, this, &TFrameGrigliaCombo::new_buttClick);
    handlers::connectHandler(ui->del_butt, &QToolButton::clicked, this, &TFrameGrigliaCombo::del_buttClick);
}

void TFrameGrigliaCombo::SetHeaders(const QString &c0, const QString &c1, const QString &c2)
{
    ui->Griglia->SetCells(0, 0, c0);
    ui->Griglia->SetCells(1, 0, c1);
    ui->Griglia->SetCells(2, 0, c2);
}

// Cells already filled keep their text; GetRow fails for a row whose text is no longer among the
// new choices.
void TFrameGrigliaCombo::SetChoices(const QStringList &choices)
{
    m_choices = choices;
    QComboBox *list = lista_Opzioni();
    list->clear();
    list->addItems(choices);
}

int TFrameGrigliaCombo::DataRows() const
{
    return ui->Griglia->RowCount() - 1;
}

void TFrameGrigliaCombo::SetRow(int row, const QString &name, int finalIndex, int initialIndex)
{
    const auto n = m_choices.size();
    if (finalIndex < 0 || finalIndex >= n || initialIndex < 0 || initialIndex >= n || row < 1)
        return;
    if (row >= ui->Griglia->RowCount())
        ui->Griglia->SetRowCount(ui->Griglia->RowCount() + 1);
    ui->Griglia->SetCells(0, row, name);
    // The columns run opposite to the parameters: initial in column 1, final in column 2.
    ui->Griglia->SetCells(1, row, m_choices[initialIndex]);
    ui->Griglia->SetCells(2, row, m_choices[finalIndex]);
}

bool TFrameGrigliaCombo::GetRow(int row, QString &name, int &finalIndex, int &initialIndex) const
{
    name = ui->Griglia->Cells(0, row);
    // Cells hold the text, not the index, so the index is searched again: -1 for an empty or
    // unknown text, the first match for duplicates. The outputs are set even when the result is
    // false.
    initialIndex = static_cast<int>(m_choices.indexOf(ui->Griglia->Cells(1, row)));
    finalIndex = static_cast<int>(m_choices.indexOf(ui->Griglia->Cells(2, row)));
    return initialIndex >= 0 && finalIndex >= 0;
}

void TFrameGrigliaCombo::GrigliaSelectCell(int col, int row)
{
    QComboBox *list = lista_Opzioni();
    const bool layerCell = (col == 1 || col == 2) && row >= 1 && row < ui->Griglia->RowCount();
    // Layer cells take their text from the list alone, so typing is switched off there and back on
    // for the names.
    ui->Griglia->setEditTriggers(layerCell ? QAbstractItemView::NoEditTriggers
                                           : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                 | QAbstractItemView::AnyKeyPressed);
    if (!layerCell) {
        list->hide();
        return;
    }
    const QRect cell = ui->Griglia->CellRect(col, row);
    // The offset and the reduced size cancel out at the far edges: a cell 130 wide starting at 130
    // gets a list from 132 to 260, its own right edge.
    list->setGeometry(cell.left() + 2, cell.top() + 2, cell.width() - 2, cell.height() - 2);
    list->setCurrentIndex(list->findText(ui->Griglia->Cells(col, row), Qt::MatchExactly));
    list->show();
    list->raise();
}

void TFrameGrigliaCombo::lista_OpzioniChange(int index)
{
    // The list does not remember its cell; the pick goes to the grid's current one.
    const int col = ui->Griglia->Col();
    const int row = ui->Griglia->Row();
    if (index < 0 || row < 1 || (col != 1 && col != 2))
        return;
    ui->Griglia->SetCells(col, row, lista_Opzioni()->itemText(index));
}

void TFrameGrigliaCombo::new_buttClick()
{
    const int row = ui->Griglia->RowCount();
    ui->Griglia->SetRowCount(row + 1);
    for (int c = 0; c < 3; ++c)
        ui->Griglia->SetCells(c, row, QString());
    // The old row count is the new row's index: with 2 rows, the added row is 2 and is named
    // CONFRONTO2.
    ui->Griglia->SetCells(0, row, QStringLiteral("CONFRONTO") + QString::number(row));
}

void TFrameGrigliaCombo::del_buttClick()
{
    const int rows = ui->Griglia->RowCount();
    // The header and one data row stay. The row removed is the last, whichever is selected.
    if (rows <= 2)
        return;
    for (int c = 0; c < 3; ++c)
        ui->Griglia->SetCells(c, rows - 1, QString());
    ui->Griglia->SetRowCount(rows - 1);
    // The list may have lain over the removed row, so it is placed or hidden again for the current
    // cell.
    GrigliaSelectCell(ui->Griglia->Col(), ui->Griglia->Row());
}

void TFrameGrigliaCombo::Activate()
{
    drawing::TranslateForm(this);
    ui->Griglia->setCurrentCell(0, 1);
    // Called directly because the line above emits no signal when that cell is already current.
    // Both mean the same cell: (0, 1) is row and column without header, (1, 1) column and row with
    // it.
    GrigliaSelectCell(1, 1);
}

} // namespace shell
