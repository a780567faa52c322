// The layer table dialog.
#include "cadserver/window/D_layer.h"

#include "ui_D_layer.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace kelvast {

using drawing::TranslateText;
namespace dialogs = platform::dialogs;

namespace {

// Red sits in the low byte here, so 0x0000FF is pure red. QRgb keeps red higher up, which is why
// the bytes are taken out one by one.
QColor fromWindows(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Inverse of fromWindows; alpha has no place in the stored number and is lost.
int32_t toWindows(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The stored pen and brush styles (the Windows numbering) as Qt draws them.
Qt::PenStyle penStyleOf(uint8_t s)
{
    switch (s) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    // Numbers without a case still draw as a solid line.
    default: return Qt::SolidLine;
    }
}

// Covers the styles that the pen swatches offer; other Qt styles are stored as 0, solid.
uint8_t storedPenStyle(Qt::PenStyle s)
{
    switch (s) {
    case Qt::DashLine: return 1;
    case Qt::DotLine: return 2;
    case Qt::DashDotLine: return 3;
    default: return 0;
    }
}

// Solid is stored as 0 and not as 1: 1 and unknown numbers come out as no fill. The numbers set on
// the fill swatches in bindHandlers must agree with these cases.
Qt::BrushStyle brushStyleOf(uint8_t s)
{
    switch (s) {
    case 0: return Qt::SolidPattern;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}

// The grid's own cell drawing: the state in green or red, names on yellow, and the layer's pen
// and fill drawn over black.
class TLayerCells : public QStyledItemDelegate
{
public:
    TLayerCells(QObject *parent, drawing::TLayerTable *table) : QStyledItemDelegate(parent), m_table(table) {}

    // Columns 0, 3 and 4 are painted from the item's text, while the pen and fill cells read the
    // layer table itself. A pen or fill change therefore needs a viewport update and no change to
    // the items.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        const int col = index.column();
        const QString text = index.data().toString();
        p->save();
        QFont f = option.font;
        f.setPointSize(8);
        if (col == 0) {
            p->fillRect(r, option.palette.button());
            p->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        } else if (col == 3) {
            p->fillRect(r, QColor(0xFF, 0xFF, 0x00));
            p->setFont(f);
            p->setPen(Qt::black);
            p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral(" ") + text);
        } else if (col == 4) {
            // The state is recognised by its translated word, so this must stay the same text that
            // FillGrid and LayerGridSelectCell put in the cell.
            p->fillRect(r, text == TranslateText(QStringLiteral("Attivo")) ? QColor(0x00, 0xFF, 0x00) : QColor(0xFF, 0x00, 0x00));
            p->setFont(f);
            p->setPen(Qt::black);
            p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("  ") + text);
        } else if (m_table && index.row() >= 0 && index.row() < int(m_table->size())) {
            const drawing::TLayerRecord &layer = (*m_table)[size_t(index.row())];
            p->fillRect(r, Qt::black);
            p->setPen(LayerPen(layer));
            p->setBrush(LayerBrush(layer));
            // Column 1 shows the pen as a line across the middle; the fill cell is a rectangle,
            // pulled in by one pixel because drawRect puts its right and bottom edges one past the
            // size.
            if (col == 1)
                p->drawLine(r.left(), r.center().y(), r.right(), r.center().y());
            else
                p->drawRect(r.adjusted(0, 0, -1, -1));
        }
        p->restore();
    }

private:
    // Not owned. Null leaves the pen and fill cells without their own painting.
    drawing::TLayerTable *m_table;
};

} // namespace

QPen LayerPen(const drawing::TLayerRecord &layer)
{
    QPen pen(fromWindows(layer.penColour()));
    pen.setStyle(penStyleOf(layer.penStyle()));
    // A stored width of 0 is drawn as 1.
    pen.setWidth(std::max(1, int(layer.penWidth())));
    return pen;
}

QBrush LayerBrush(const drawing::TLayerRecord &layer)
{
    return QBrush(fromWindows(layer.brushColour()), brushStyleOf(layer.brushStyle()));
}

// --- swatch ------------------------------------------------------------------------------------

TSwatch::TSwatch(QWidget *parent) : QWidget(parent) {}

// The pen style decides what kind of swatch this is: a swatch whose pen is still NoPen is painted
// as a fill.
void TSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (pen != Qt::NoPen) {
        QPen line(Qt::black);
        line.setStyle(pen);
        line.setWidth(penWidth);
        p.setPen(line);
        p.drawLine(2, height() / 2, width() - 3, height() / 2);
    } else {
        p.setPen(Qt::black);
        // Without a brush pattern the whole field shows the plain colour, which is how Miocolore
        // displays the current colour; a pattern is drawn in black.
        p.setBrush(QBrush(brush == Qt::NoBrush ? colour : Qt::black, brush == Qt::NoBrush ? Qt::SolidPattern : brush));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void TSwatch::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnMouseDown)
        platform::handlers::guarded(this, [this] { OnMouseDown(); });
}

// --- dialog ------------------------------------------------------------------------------------

TDialogoLayer::TDialogoLayer(QWidget *owner, drawing::TLayerTable *table)
    : QDialog(owner), ui(std::make_unique<Ui::DialogoLayer>()), m_table(table)
{
    // The widgets must exist before bindHandlers and FormCreate reach for them.
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
    m_used = std::make_unique<std::array<int32_t, 1000>>();
    // Layers count as unused until the caller marks them through UsedLayers.
    m_used->fill(-1);
    // The handlers are already connected, so this move can reach LayerGridSelectCell; column 0 has
    // no action there, and no state is switched by opening the dialog.
    ui->LayerGrid->setCurrentCell(0, 0);
    if (m_table)
        showSwatchColour((*m_table)[0].penColour());
    setWindowTitle(TranslateText(QStringLiteral("LAYERS")));
}

TDialogoLayer::~TDialogoLayer() = default;

void TDialogoLayer::bindHandlers()
{
    using platform::handlers::connectHandler;
    struct Pen {
        TSwatch *w;
        Qt::PenStyle style;
        int width;
    };
    // One row ties a swatch to the style and width it both shows and applies. Solida6 is the odd
    // one, with width 8 and not 6. The handler captures p by copy, since the list it refers to
    // ends with the loop.
    for (const Pen &p : {Pen{ui->solida1, Qt::SolidLine, 1}, Pen{ui->solida2, Qt::SolidLine, 2}, Pen{ui->solida3, Qt::SolidLine, 3},
                         Pen{ui->solida4, Qt::SolidLine, 4}, Pen{ui->solida5, Qt::SolidLine, 5}, Pen{ui->Solida6, Qt::SolidLine, 8},
                         Pen{ui->dot, Qt::DotLine, 1}, Pen{ui->dash, Qt::DashLine, 1}, Pen{ui->dashdot, Qt::DashDotLine, 1}}) {
        p.w->pen = p.style;
        p.w->penWidth = p.width;
        p.w->OnMouseDown = [this, p] { penSwatchDown(p.style, p.width); };
    }
    struct Fill {
        TSwatch *w;
        Qt::BrushStyle brush;
        uint8_t stored;
    };
    // The brush is what the swatch looks like and the stored number is what goes into the layer:
    // Croce shows CrossPattern and stores 6, which brushStyleOf reads back as CrossPattern.
    for (const Fill &f : {Fill{ui->Solido, Qt::SolidPattern, 0}, Fill{ui->Orizzontale, Qt::HorPattern, 2},
                          Fill{ui->Verticale, Qt::VerPattern, 3}, Fill{ui->Diagonale, Qt::BDiagPattern, 5},
                          Fill{ui->Croce, Qt::CrossPattern, 6}, Fill{ui->Crocera, Qt::DiagCrossPattern, 7}}) {
        f.w->brush = f.brush;
        f.w->OnMouseDown = [this, f] { fillSwatchDown(f.stored); };
    }
    ui->Miocolore->OnMouseDown = [this] { MiocoloreMouseDown(); };
    // A cell is "selected" by every press on it and by keyboard moves onto it.
    connectHandler(ui->LayerGrid, &QTableWidget::cellPressed, this, [this](int row, int col) { LayerGridSelectCell(col, row + 1); });
    // With a mouse button down the press handler above does the work. Without this test a click on
    // another row's state cell would switch it twice and leave it unchanged. Rows are passed on
    // counted from 1.
    connectHandler(ui->LayerGrid, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (QApplication::mouseButtons() == Qt::NoButton && row >= 0)
            LayerGridSelectCell(col, row + 1);
    });
    connectHandler(ui->lista_layer_USATI, &QListWidget::itemClicked, this, [this] { lista_layer_USATIClick(); });
    connectHandler(ui->OKBtn, &QPushButton::clicked, this, &TDialogoLayer::OKBtnClick);
}

void TDialogoLayer::FormCreate()
{
    QTableWidget *g = ui->LayerGrid;
    g->setProperty("headingRowIsZero", true);
    g->setRowCount(1000);
    g->verticalHeader()->hide();
    g->setColumnWidth(0, 60);
    // These triggers hold for the whole grid, but FillGrid removes the editable flag outside
    // column 3, so they open an editor on names alone.
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid does not take ownership of a delegate; having the grid as parent is what frees it.
    g->setItemDelegate(new TLayerCells(g, m_table));
    QStringList headers;
    // The form must supply a heading item for each column, as its text is read here.
    for (int c = 0; c < g->columnCount(); ++c)
        headers << TranslateText(g->horizontalHeaderItem(c)->text());
    g->setHorizontalHeaderLabels(headers);
    // No heading is cut: each column at least as wide as its heading needs.
    for (int c = 0; c < g->columnCount(); ++c)
        g->setColumnWidth(c, std::max(g->columnWidth(c), g->horizontalHeader()->sectionSizeHint(c)));
    g->horizontalHeader()->setStretchLastSection(true);
    drawing::TranslateForm(this);
}

// Rebuilds all 1000 rows with new items; setItem takes ownership of each one and frees the item it
// replaces. Names and states changed in the grid since the last ReadBack are lost when this runs
// again.
void TDialogoLayer::FillGrid()
{
    QTableWidget *g = ui->LayerGrid;
    ui->lista_layer_USATI->clear();
    if (!m_table)
        return;
    const QString on = TranslateText(QStringLiteral("Attivo"));
    const QString off = TranslateText(QStringLiteral("Disattivo"));
    for (int r = 0; r < 1000; ++r) {
        const drawing::TLayerRecord &layer = (*m_table)[size_t(r)];
        for (int c = 0; c < 5; ++c) {
            auto *item = new QTableWidgetItem;
            // Only the name is typed into; the other cells act when selected.
            if (c != 3)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            g->setItem(r, c, item);
        }
        // The number shown is the table index, 0 to 999, while the handlers use row numbers 1 to
        // 1000.
        g->item(r, 0)->setText(QString::number(r));
        g->item(r, 3)->setText(layer.name());
        g->item(r, 4)->setText(layer.visible() ? on : off);
        // The list keeps just the name, so lista_layer_USATIClick has to find the row again by
        // comparing text.
        if ((*m_used)[size_t(r)] == 1)
            ui->lista_layer_USATI->addItem(layer.name());
    }
}

// Nothing in this class calls it: the owner decides when names and states reach the table, and
// OKBtnClick alone does not save them.
void TDialogoLayer::ReadBack()
{
    if (!m_table)
        return;
    QTableWidget *g = ui->LayerGrid;
    // A name still being typed counts: leaving the cell keeps what was typed.
    g->setCurrentIndex(QModelIndex());
    const QString on = TranslateText(QStringLiteral("Attivo"));
    for (int r = 0; r < 1000 && r < g->rowCount(); ++r) {
        drawing::TLayerRecord &layer = (*m_table)[size_t(r)];
        // Cells without an item leave the layer as it is, so a call before FillGrid changes
        // nothing.
        if (const QTableWidgetItem *name = g->item(r, 3))
            layer.setName(name->text().left(drawing::TLayerRecord::kNameRoom));
        // The state travels as translated text, so the language must not change between FillGrid
        // and here; otherwise the comparison fails and layers are switched off.
        if (const QTableWidgetItem *state = g->item(r, 4))
            layer.setVisible(state->text() == on ? 1 : 0);
    }
}

int TDialogoLayer::currentGridRow() const
{
    // Qt gives -1 when no cell is current, which becomes 0.
    return ui->LayerGrid->currentRow() + 1;
}

// Null when there is no table or no current row, and the swatch handlers then do nothing. Row 1 is
// table index 0.
drawing::TLayerRecord *TDialogoLayer::currentLayer()
{
    const int r = currentGridRow();
    if (!m_table || r < 1 || r > 1000)
        return nullptr;
    return &(*m_table)[size_t(r - 1)];
}

void TDialogoLayer::showSwatchColour(int32_t colour)
{
    // Also the colour from which MiocoloreMouseDown opens the chooser, so the swatch and the
    // chooser agree.
    m_dialogColour = fromWindows(colour);
    ui->Miocolore->colour = m_dialogColour;
    ui->Miocolore->update();
}

// Row counts from 1 and is reduced by one for both the items and the table. Selecting a state cell
// switches it, while a pen or fill cell just brings its colour into the Miocolore swatch.
void TDialogoLayer::LayerGridSelectCell(int col, int row)
{
    if (row <= 0 || !m_table || row > 1000)
        return;
    QTableWidgetItem *item = ui->LayerGrid->item(row - 1, col);
    if (col == 4 && item) {
        const QString on = TranslateText(QStringLiteral("Attivo"));
        // This changes the cell's text alone; the layer keeps its old state until ReadBack.
        item->setText(item->text() == on ? TranslateText(QStringLiteral("Disattivo")) : on);
    } else if (col == 1) {
        showSwatchColour((*m_table)[size_t(row - 1)].penColour());
    } else if (col == 2) {
        showSwatchColour((*m_table)[size_t(row - 1)].brushColour());
    }
}

void TDialogoLayer::penSwatchDown(Qt::PenStyle style, int width)
{
    drawing::TLayerRecord *layer = currentLayer();
    if (!layer)
        return;
    if (ui->LayerGrid->currentColumn() == 1)
        layer->setPenStyle(storedPenStyle(style));
    layer->setPenWidth(width);
    ui->LayerGrid->viewport()->update();
}

// The style is already in the stored numbering and needs no conversion.
void TDialogoLayer::fillSwatchDown(uint8_t style)
{
    drawing::TLayerRecord *layer = currentLayer();
    if (!layer)
        return;
    layer->setBrushStyle(style);
    ui->LayerGrid->viewport()->update();
}

void TDialogoLayer::MiocoloreMouseDown()
{
    drawing::TLayerRecord *layer = currentLayer();
    if (!layer)
        return;
    QColor colour = m_dialogColour;
    // A cancelled choice leaves both the layer and the shown colour as they were.
    if (!dialogs::chooseColour(this, colour))
        return;
    showSwatchColour(toWindows(colour));
    // The current column says which colour is meant: 1 the pen, 2 the fill. In another column the
    // swatch takes the new colour but the layer does not.
    const int col = ui->LayerGrid->currentColumn();
    if (col == 1)
        layer->setPenColour(toWindows(colour));
    else if (col == 2)
        layer->setBrushColour(toWindows(colour));
    ui->LayerGrid->viewport()->update();
}

void TDialogoLayer::lista_layer_USATIClick()
{
    const QListWidgetItem *chosen = ui->lista_layer_USATI->currentItem();
    if (!chosen)
        return;
    QTableWidget *g = ui->LayerGrid;
    for (int r = 0; r < g->rowCount(); ++r) {
        // The first match wins, so of two layers with the same name the lower number is shown. A
        // name edited since FillGrid no longer matches its list entry. Scrolling leaves the
        // current cell where it was, so the swatches still act on the former layer.
        if (QTableWidgetItem *name = g->item(r, 3); name && name->text() == chosen->text()) {
            g->scrollToItem(name, QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void TDialogoLayer::OKBtnClick()
{
    // Pen and fill edits are already in the table by now, and closing the dialog another way does
    // not undo them.
    accept();
}

} // namespace kelvast
