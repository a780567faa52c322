// The layer table dialog: the drawing's 1000 layers with name, state, pen and fill, edited in
// place. Pen and fill changes go into the table at once; names and states when it closes.
#pragma once

#include "drawing/core/cadWcp.h"

#include <QBrush>
#include <QColor>
#include <QDialog>
#include <QPen>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class DialogoLayer;
}

namespace kelvast {

// A small picture of a pen or a fill that acts when the mouse goes down on it.
class TSwatch : public QWidget
{
    Q_OBJECT

public:
    explicit TSwatch(QWidget *parent = nullptr);

    QColor colour = Qt::black;
    Qt::BrushStyle brush = Qt::NoBrush; // fill swatches
    Qt::PenStyle pen = Qt::NoPen;       // pen swatches: a line across the middle
    int penWidth = 1;
    std::function<void()> OnMouseDown;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

class TDialogoLayer : public QDialog
{
    Q_OBJECT

public:
    // table: the engine's layer table, edited in place (not owned).
    TDialogoLayer(QWidget *owner, drawing::TLayerTable *table);
    ~TDialogoLayer() override;

    // 1 for a layer that carries an entity, -1 for one that does not; filled by the caller
    // before FillGrid.
    std::array<int32_t, 1000> &UsedLayers() { return *m_used; }
    void FillGrid();
    // Names (cut to 40) and on/off states from the grid into the table.
    void ReadBack();

private:
    void bindHandlers();
    void FormCreate();
    void LayerGridSelectCell(int col, int row);
    void penSwatchDown(Qt::PenStyle style, int width);
    void fillSwatchDown(uint8_t style);
    void MiocoloreMouseDown();
    void lista_layer_USATIClick();
    void OKBtnClick();
    // The grid's current row as the table's row number (1..1000), 0 for none.
    int currentGridRow() const;
    drawing::TLayerRecord *currentLayer();
    void showSwatchColour(int32_t colour);

    std::unique_ptr<Ui::DialogoLayer> ui;
    drawing::TLayerTable *m_table;
    std::unique_ptr<std::array<int32_t, 1000>> m_used;
    QColor m_dialogColour;
};

// The pen and the fill a layer draws with.
QPen LayerPen(const drawing::TLayerRecord &layer);
QBrush LayerBrush(const drawing::TLayerRecord &layer);

} // namespace kelvast
