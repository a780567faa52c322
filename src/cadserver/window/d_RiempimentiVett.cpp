/*
 * Offers the brush patterns in a list and turns the chosen one into a brush fill or a line hatch,
 * on either the selection or a picked polygon. The vector check box rebuilds the list, so a row
 * number means different styles in the two modes. Picking leaves a closed polygon in the engine's
 * input buffer and previews it. Preview and execution share apply, which differs between them only
 * by its store flag and the clearing of the selection.
 */
#include "cadserver/window/d_RiempimentiVett.h"

#include "ui_d_RiempimentiVett.h"

#include "cadserver/engine/Cadeng.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/handlers.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

namespace kelvast {

using platform::handlers::connectHandler;

namespace {

// Each entry carries its style number under this role, because in vector mode the row differs from
// the style: row 0 holds style 2.
constexpr int kStyleRole = Qt::UserRole;

// The engine's brush styles as the list pictures them: solid, clear, horizontal, vertical,
// forward diagonal, backward diagonal, cross, diagonal cross.
Qt::BrushStyle pictured(int style)
{
    static constexpr Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,     Qt::HorPattern,   Qt::VerPattern,
                                                Qt::FDiagPattern,  Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // A number outside 0 to 7 is pictured as an empty swatch instead of reading past the table.
    return style >= 0 && style < 8 ? styles[style] : Qt::NoBrush;
}

// Each entry: red when chosen, white otherwise, its number at the left and a swatch of its
// brush from x = 20 to the end of the row.
class TPatternDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        // The view paints its rows with one painter, so the pen and brush set here must not leak
        // into the next row.
        p->save();
        p->fillRect(r, (option.state & QStyle::State_Selected) ? Qt::red : Qt::white);
        p->setPen(Qt::black);
        p->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        p->setBrush(QBrush(Qt::black, pictured(index.data(kStyleRole).toInt())));
        p->drawRect(QRect(QPoint(r.left() + 20, r.top()), r.bottomRight()));
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The minimum of 60 by 18 leaves room for the swatch, which starts 20 pixels in.
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(60, 18));
    }
};

} // namespace

TDialogoRiempVett::TDialogoRiempVett(QWidget *owner) : TToolDialog(owner), ui(std::make_unique<Ui::TDialogoRiempVett>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoRiempVett::~TDialogoRiempVett() = default;

void TDialogoRiempVett::bindHandlers()
{
    connectHandler(ui->CheckVettoriali, &QCheckBox::toggled, this, [this] { fillPatternList(); });
    connectHandler(ui->SelezioneEntita, &QRadioButton::toggled, this, [this] { tipoSelezioneClick(); });
    connectHandler(ui->pickPunto, &QPushButton::clicked, this, [this] { pickPuntoClick(); });
    connectHandler(ui->Preview, &QPushButton::clicked, this, [this] { PreviewClick(); });
    connectHandler(ui->Butt_Esegui, &QPushButton::clicked, this, [this] { Butt_EseguiClick(); });
    connectHandler(ui->Esci, &QPushButton::clicked, this, [this] { Cancel(); });
}

void TDialogoRiempVett::FormCreate()
{
    // The view does not take ownership of a delegate; the list as its parent deletes it.
    ui->lista_pennelli->setItemDelegate(new TPatternDelegate(ui->lista_pennelli));
    drawing::TranslateForm(this);
    // The toggled handlers run only on a change, so the starting state of the controls is set by
    // calling them once.
    fillPatternList();
    tipoSelezioneClick();
    ui->Butt_Esegui->setDefault(true);
}

void TDialogoRiempVett::SetSpacing(double step)
{
    ui->Edit_Distanza->Setvalore(step);
}

// A brush fill offers every style; a vector hatch only those drawn with lines (from 2).
void TDialogoRiempVett::fillPatternList()
{
    const bool vector = ui->CheckVettoriali->isChecked();
    QListWidget &list = *ui->lista_pennelli;
    list.clear();
    // The vector list has six rows, 0 to 5, holding styles 2 to 7.
    for (int style = vector ? 2 : 0; style < 8; ++style) {
        auto *item = new QListWidgetItem(QString::number(style), &list);
        item->setData(kStyleRole, style);
    }
    // Clearing the list dropped the current entry; choosing the first again gives FillStyle and
    // PatternKind something to read.
    list.setCurrentRow(0);
    ui->Edit_Distanza->setEnabled(vector);
}

void TDialogoRiempVett::tipoSelezioneClick()
{
    ui->pickPunto->setEnabled(ui->SelezioneVertici->isChecked());
}

uint8_t TDialogoRiempVett::FillStyle() const
{
    const QListWidgetItem *item = ui->lista_pennelli->currentItem();
    return item ? static_cast<uint8_t>(item->data(kStyleRole).toInt()) : 0;
}

int32_t TDialogoRiempVett::PatternKind() const
{
    // The list shows the diagonals forward (falling) then backward (rising); the engine's kinds
    // run rising then falling.
    const int index = ui->lista_pennelli->currentRow();
    // Row numbers are used, so this holds for the vector list only: row 2 (style 4) gives kind 3,
    // row 3 (style 5) gives kind 2, and the other rows give their own number.
    return index == 2 ? 3 : index == 3 ? 2 : index;
}

void TDialogoRiempVett::pickPuntoClick()
{
    // The count is reset so that points left from earlier input are not taken for this polygon.
    m_engine->InputPointCount = 0;
    ui->SelezioneVertici->setChecked(true);
    requestPoints(m_hooks.getPoints, [this] {
        Tcadeng &e = *m_engine;
        const int32_t n = e.InputPointCount;
        // Points are numbered from 1, and closing the polygon needs slot n + 1, which must exist.
        // Three vertices put a copy of point 1 in slot 4 and make the count 4.
        if (n < 3 || n + 1 >= static_cast<int32_t>(e.InputPoints.size()))
            return;
        e.InputPoints[static_cast<size_t>(n + 1)] = e.InputPoints[1];
        e.InputPointCount = n + 1;
        ui->Preview->click();
    });
}

void TDialogoRiempVett::PreviewClick()
{
    apply(false);
}

void TDialogoRiempVett::Butt_EseguiClick()
{
    // Moving the focus makes the spacing field check its value; if the field holds on to the
    // focus, the value was refused and nothing is done.
    ui->Butt_Esegui->setFocus(Qt::OtherFocusReason);
    if (ui->Edit_Distanza->hasFocus())
        return;
    // The spacing is kept in the engine only on execution, not by a preview.
    m_engine->HatchSpacing = ui->Edit_Distanza->Getvalore();
    apply(true);
    Release();
}

void TDialogoRiempVett::apply(bool store)
{
    Tcadeng &e = *m_engine;
    const int32_t layer = e.CurrentLayer;
    const bool byVertices = ui->SelezioneVertici->isChecked();
    if (!ui->CheckVettoriali->isChecked()) {
        if (byVertices)
            e.AddFilledPolygon(e.InputPoints, e.InputPointCount, layer, false, FillStyle(), QString(), 0, 0, false, store);
        else
            e.FillSelection(layer, false, store, false, FillStyle());
    } else {
        const double step = ui->Edit_Distanza->Getvalore();
        if (!byVertices) {
            e.HatchSelection(layer, PatternKind(), store, true, false, step);
        } else if (e.InputPointCount > 2) {
            // The hatch collects its crossings in the input buffer: the polygon is put back after.
            const int32_t n = e.InputPointCount;
            // The copy takes n + 1 elements, slot 0 included, so that point k keeps index k.
            const std::vector<TRpoint> polygon(e.InputPoints.begin(), e.InputPoints.begin() + n + 1);
            e.AddVectorHatch(polygon, n, store, true, step, PatternKind(), layer, -1);
            std::copy(polygon.begin(), polygon.end(), e.InputPoints.begin());
            // The count is restored with the points, so an execution after a preview hatches the
            // same polygon.
            e.InputPointCount = n;
        }
    }
    // A preview keeps the selection, which the execution still needs.
    if (store)
        e.ClearSelection();
}

} // namespace kelvast
