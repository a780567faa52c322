// The frame that gathers rows chosen in another grid: each gathered row keeps the index of its
// source row and shows the source's first two cells; the host then acts on the source rows.
#pragma once

#include "foundation/core/DraggedRows.h"

#include <QSet>
#include <QWidget>
#include <memory>
#include <vector>

namespace Ui {
class FRAMESelezioniRighe;
}

class QToolButton;

namespace survey {

using foundation::TDraggedRows;

class TCellsModel;
class TPointGridView;

class TFRAMESelezioniRighe : public QWidget
{
    Q_OBJECT

public:
    explicit TFRAMESelezioniRighe(QWidget *owner = nullptr);
    ~TFRAMESelezioniRighe() override;

    void BindToGrid(TPointGridView *grid);
    // The source grid's selected rows not held yet, appended in order.
    void AddSelection(TPointGridView *grid);
    void AddRows(TPointGridView *grid, const std::vector<int> &rows);
    void Clear();
    int SelectionCount() const { return static_cast<int>(m_rows.size()); }
    // The source row held in row i (1..count); -1 outside.
    int SourceRow(int i) const;
    QString RowName(int i) const;
    std::vector<int> SourceRows() const;
    // The host gives the erase button its handler.
    QToolButton *EraseButt() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void Butt_deselezionaClick();
    void showCount();
    bool takesDrop(const TDraggedRows &rows) const;

    struct TRow {
        int source;
        QString cells[2];
    };
    std::unique_ptr<Ui::FRAMESelezioniRighe> ui;
    std::unique_ptr<TCellsModel> m_model;
    std::vector<TRow> m_rows;
    QSet<int> m_held;
    QStringList m_headers{QString(), QString()};
    TPointGridView *m_grid = nullptr;
};

} // namespace survey
