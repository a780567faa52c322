// The entity property panel: pages, point grid, edits with undo, polyline vertices and the
// aerial view.
#include "cadserver/window/Frame_propieta_Entita.h"

#include "foundation/core/mie_routine.h"
#include "ui_Frame_propieta_Entita.h"

#include "drawing/core/NRPTraduci.h"
#include "platform/widgets/handlers.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <cmath>
#include <numbers>

namespace kelvast {

using drawing::TEntityRecord;
using drawing::TPolylineVertex;
using drawing::TranslateText;
using platform::handlers::connectHandler;
using platform::handlers::guarded;

namespace {

// Column 0 holds the row number and columns 1 to 3 the world x, y and z, so this is the last of
// the five columns Bind sets up.
constexpr int kPointColumn = 4; // the "..." column that picks a point

// A key typed into a coordinate cell: digits, "-" and "." only (control keys pass).
bool refusedKey(const QKeyEvent *key)
{
    const QString text = key->text();
    // Arrows, Shift and similar keys carry no text and must pass, or moving about the grid would
    // stop working.
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    // Backspace (8), Tab (9), Return (13) and Escape (27) fall in this range, and the cell editor
    // needs them.
    if (c.unicode() <= 29)
        return false;
    return !(c.isDigit() || c == u'-' || c == u'.');
}

// The text is parsed with "." as the decimal point whatever the system's locale, so "12.5" gives
// 12.5 while "12,5", an empty cell, "nan" and "inf" all give 0. Callers cannot tell such a 0 from
// a typed one.
double readCell(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// The cell editors of the grids refuse what is not part of a number.
class TCoordinateDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The view installs its delegate as event filter on each cell editor, so keys pass here before
    // the editor gets them. Returning true swallows the key. What is not refused must go on to the
    // base class, which turns Enter, Tab and Escape into commit and close.
    bool eventFilter(QObject *editor, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && refusedKey(static_cast<QKeyEvent *>(event))) {
            QApplication::beep();
            return true;
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }
};

} // namespace

TFramePropEntita::TFramePropEntita(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TFramePropEntita>())
{
    ui->setupUi(this);
    // The page follows the type of the selected entity through showPage, so the user gets no tabs
    // to switch it.
    ui->PagineTipoEntita->tabBar()->hide();
    ui->GrigliaNodi->setItemDelegate(new TCoordinateDelegate(ui->GrigliaNodi));
    // Double click is left out of the edit triggers. On GrigliaBlocco it flips the block's
    // orientation instead of opening an editor.
    for (QAbstractItemView *grid : {static_cast<QAbstractItemView *>(ui->GrigliaNodi), static_cast<QAbstractItemView *>(ui->GrigliaBlocco)})
        grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
    ui->GrigliaBlocco->setItemDelegate(new TCoordinateDelegate(ui->GrigliaBlocco));
    // The filters set from here on all arrive in this class's eventFilter, which tells the widgets
    // apart by pointer. A field added to the list below also needs its branch there.
    ui->GrigliaNodi->installEventFilter(this);
    ui->GrigliaBlocco->installEventFilter(this);
    ui->VistaAerea->installEventFilter(this);
    // The zoom rectangle follows the mouse between two separate clicks, with no button held.
    // Without tracking, no move event would arrive in that time.
    ui->VistaAerea->setMouseTracking(true);
    // The thumbnail is drawn to the view's size: the picture never widens the panel.
    ui->VistaAerea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    ui->VistaAerea->setFixedHeight(180);
    // Mouse positions are used directly as pixels of m_aerial, so the picture has to start at the
    // label's top left corner.
    ui->VistaAerea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLineEdit *field : {static_cast<QLineEdit *>(ui->LineaLung), static_cast<QLineEdit *>(ui->LineaAngoloXY),
                             static_cast<QLineEdit *>(ui->TestoH), static_cast<QLineEdit *>(ui->TestoRot), ui->Testo_text,
                             static_cast<QLineEdit *>(ui->NodoH), static_cast<QLineEdit *>(ui->NNodo),
                             static_cast<QLineEdit *>(ui->RaggioCerchio), static_cast<QLineEdit *>(ui->RaggioArco),
                             static_cast<QLineEdit *>(ui->AngoloIniArco), static_cast<QLineEdit *>(ui->SviluppoAngArco)})
        field->installEventFilter(this);
    // This must come after the setItemDelegate calls, because bindHandlers connects to the
    // delegates the grids have at that moment.
    bindHandlers();
}

// Defined here, where the generated Ui type is complete. The unique_ptr could not delete it from a
// place that knows only its forward declaration.
TFramePropEntita::~TFramePropEntita() = default;

// The signals fall into two sorts. clicked and activated come only from the user, so Refresh can
// set boxes and lists freely. itemChanged and currentCellChanged also fire when code changes the
// widget, so their handlers first look at m_filling.
void TFramePropEntita::bindHandlers()
{
    connectHandler(ui->listalayer, &QComboBox::activated, this, &TFramePropEntita::listalayerChange);
    connectHandler(ui->TestoOpaco, &QCheckBox::clicked, this, &TFramePropEntita::TestoOpacoClick);
    connectHandler(ui->FlagPienoCerchio, &QCheckBox::clicked, this, &TFramePropEntita::FlagPienoCerchioClick);
    connectHandler(ui->listaFlagFacce3d, &QListWidget::itemChanged, this, [this] {
        if (!m_filling)
            listaFlagFacce3dClickCheck();
    });
    connectHandler(ui->GrigliaBlocco, &QTableWidget::cellDoubleClicked, this, &TFramePropEntita::GrigliaBloccoDblClick);
    connectHandler(ui->Butt_pol_nuovoV, &QPushButton::clicked, this, &TFramePropEntita::Butt_pol_nuovoVClick);
    connectHandler(ui->Butt_pol_CancellaV, &QPushButton::clicked, this, &TFramePropEntita::Butt_pol_CancellaVClick);
    connectHandler(ui->selButt, &QPushButton::clicked, this, &TFramePropEntita::selButtClick);
    connectHandler(ui->Polilinea_chiusa, &QCheckBox::clicked, this, &TFramePropEntita::Polilinea_chiusaClick);
    connectHandler(ui->GrigliaNodi, &QTableWidget::cellClicked, this, &TFramePropEntita::GrigliaNodiClick);
    connectHandler(ui->GrigliaNodi, &QTableWidget::cellDoubleClicked, this, &TFramePropEntita::GrigliaNodiClick);
    connectHandler(ui->GrigliaNodi, &QTableWidget::currentCellChanged, this, [this] {
        if (!m_filling)
            GrigliaNodiSelectCell();
    });
    // Enter in a cell editor commits the cell and applies the row's point.
    connectHandler(ui->GrigliaNodi->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
                   [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                       // Enter closes the editor with SubmitModelCache, after the text has gone
                       // into the cell, so readRow sees the new value. Tab also commits the text
                       // but closes with another hint, so the cell changes and the entity does
                       // not.
                       if (hint == QAbstractItemDelegate::SubmitModelCache)
                           applyPoint(readRow(ui->GrigliaNodi->Row()));
                   });
    connectHandler(ui->GrigliaBlocco->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
                   [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                       if (hint == QAbstractItemDelegate::SubmitModelCache) {
                           toggleBlockOrientation();
                           showChanges();
                       }
                   });
}

// Must run before the panel is used: it hands over the engine and the callbacks and lays out both
// grids. The engine and the cursor picture are kept as plain pointers that the panel does not
// delete, so they have to outlive its use of them.
void TFramePropEntita::Bind(Tcadeng *engine, QLabel *cursorPicture, TPointOperation cursorOperation,
                            TAction cancelOperation)
{
    m_engine = engine;
    m_cursorPicture = cursorPicture;
    m_cursorOperation = std::move(cursorOperation);
    m_cancelOperation = std::move(cancelOperation);
    Decimals = 3;
    const int rowHeight = std::abs(fontMetrics().height()) + 7;
    foundation::TStringGrid *grid = ui->GrigliaNodi;
    grid->SetColCount(5);
    // The count includes the heading row. TStringGrid counts the heading as row 0 and the first
    // point as row 1, while the QTableWidget calls item, insertRow and removeRow count the first
    // point as 0. Hence the "r - 1" wherever the two meet.
    grid->SetRowCount(5);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->verticalHeader()->hide();
    const int widths[] = {30, 60, 60, 60, 30};
    const char *headings[] = {"n°", "Xw", "Yw", "Zw", ""};
    for (int c = 0; c < 5; ++c) {
        grid->setColumnWidth(c, widths[c]);
        grid->SetCells(c, 0, QString::fromUtf8(headings[c]));
    }
    foundation::TStringGrid *block = ui->GrigliaBlocco;
    block->SetColCount(2);
    // One heading row and seven value rows. fillBlockPage writes its values in the order of the
    // labels below, so the two lists must change together.
    block->SetRowCount(8);
    block->verticalHeader()->setDefaultSectionSize(rowHeight);
    block->verticalHeader()->hide();
    block->setColumnWidth(0, 35);
    block->setColumnWidth(1, 125);
    const char *labels[] = {"Xo", "Yo", "Zo", "Sx", "Sy", "Sz", "Øxy"};
    for (int r = 0; r < 7; ++r) {
        // Grid row r + 1 and table item r are the same cell. The item exists once SetCells has
        // written the label, and only then can it be made read-only.
        block->SetCells(0, r + 1, QString::fromUtf8(labels[r]));
        if (QTableWidgetItem *item = block->item(r, 0))
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
}

// Refilling the list would lose the chosen layer, so its position is kept by index. Clearing and
// setting the index do not emit activated, so the selected entities keep their layer. An index of
// -1, from a list that was empty, becomes 0.
void TFramePropEntita::SetLayerItems(const QStringList &items)
{
    const int current = ui->listalayer->currentIndex();
    ui->listalayer->clear();
    ui->listalayer->addItems(items);
    ui->listalayer->setCurrentIndex(std::max(0, current));
}

// Half a turn in the unit the user sees. Stored angles are in radians: for display they are
// multiplied by halfTurn() / pi, and what is typed goes the other way. With 180, pi/2 shows as 90;
// with a HalfTurn of 200 it shows as 100.
double TFramePropEntita::halfTurn() const
{
    return m_engine && m_engine->HalfTurn > 0 ? m_engine->HalfTurn : 180.0;
}

// Selection[0] holds the number of entries and the record indices start at Selection[1], so {2,
// 17, 18} gives 17. The result is -1 without an engine or a selection, and callers test for it
// before they use it as an index.
int TFramePropEntita::firstSelected() const
{
    if (!m_engine || m_engine->Selection.size() < 2 || m_engine->Selection[0] < 1)
        return -1;
    return m_engine->Selection[1];
}

// --- refresh ----------------------------------------------------------------------------------

void TFramePropEntita::showPage(TPage page)
{
    // The page value is used directly as the tab index, so the order of TPage has to match the
    // order of the tabs in the form.
    ui->PagineTipoEntita->setCurrentIndex(page);
}

void TFramePropEntita::setRowCount(int points)
{
    // The extra row is the heading: 3 points need 4 rows, and none leaves the heading alone.
    ui->GrigliaNodi->SetRowCount(std::max(points, 0) + 1);
    numberRows();
}

int TFramePropEntita::pointRows() const
{
    return ui->GrigliaNodi->RowCount() - 1;
}

// Run after rows are inserted or removed too, since the numbers of the rows below have then
// shifted. The number and "..." cells are made read-only, leaving only the coordinates to edit.
void TFramePropEntita::numberRows()
{
    foundation::TStringGrid *grid = ui->GrigliaNodi;
    for (int r = 1; r < grid->RowCount(); ++r) {
        grid->SetCells(0, r, QString::number(r));
        grid->SetCells(kPointColumn, r, QStringLiteral("..."));
        for (int c : {0, kPointColumn})
            if (QTableWidgetItem *item = grid->item(r - 1, c))
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
}

// Takes a point in view coordinates, as records store it, and shows it in world coordinates. The
// copy is needed because ViewToWorld changes its argument, while the cursor operation wants the
// view point.
void TFramePropEntita::setRow(int row, const TRpoint &view)
{
    TRpoint world = view;
    m_engine->ViewToWorld(world);
    foundation::TStringGrid *grid = ui->GrigliaNodi;
    grid->SetCells(0, row, QString::number(row));
    grid->SetCells(1, row, foundation::FloatToTextN(Decimals, world.x));
    grid->SetCells(2, row, foundation::FloatToTextN(Decimals, world.y));
    grid->SetCells(3, row, foundation::FloatToTextN(Decimals, world.z));
    grid->SetCells(kPointColumn, row, QStringLiteral("..."));
    if (m_cursorOperation)
        m_cursorOperation(view);
}

// The inverse of setRow: world numbers from the cells, turned back into view coordinates. The
// point is only as precise as the text in the cells, so a row that is read and applied again takes
// on the rounding of the display.
TRpoint TFramePropEntita::readRow(int row) const
{
    const foundation::TStringGrid *grid = ui->GrigliaNodi;
    TRpoint p{readCell(grid->Cells(1, row)), readCell(grid->Cells(2, row)), readCell(grid->Cells(3, row))};
    m_engine->WorldToView(p);
    return p;
}

// Rebuilds the whole panel from the engine's selection: it copies the first selected record into
// m_record, picks the page by type and fills the grid. Later edits work on m_record and
// m_vertices, so Refresh must run again whenever the selection changes from outside.
void TFramePropEntita::Refresh()
{
    if (!Docked || !m_engine)
        return;
    m_filling = true;
    // Clears m_filling on each way out, including the early return and an exception. If it stayed
    // set, the face check list and the row changes would be ignored from then on.
    struct TDone {
        bool &flag;
        ~TDone() { flag = false; }
    } done{m_filling};
    // Remembered so that Reset can put the cursor picture back as it was.
    if (m_cursorPicture)
        m_savedCursorVisible = m_cursorPicture->isVisible() ? 1 : 0;
    ui->Panel1->show();
    const int32_t count = (m_engine->Selection.empty()) ? 0 : std::max(0, m_engine->Selection[0]);
    QString label = QStringLiteral(" n° : ") + QString::number(count);
    if (ui->listalayer->count() > 0)
        ui->listalayer->setCurrentIndex(0);
    const TEntityRecord *stored = count > 0 && m_engine->Entities ? m_engine->Entities->RecordAt(firstSelected()) : nullptr;
    if (!stored) {
        ui->Label_Selezione->setText(label);
        showPage(pgDefault);
        setRowCount(0);
        ui->Panel1->hide();
        show();
        return;
    }
    // A copy, because the type may be set to 0 below for the panel's own use and the stored record
    // must not change.
    TEntityRecord r = *stored;
    // A layer outside the list leaves the combo on entry 0, set above.
    if (r.layer() >= 0 && r.layer() <= 999 && r.layer() < ui->listalayer->count())
        ui->listalayer->setCurrentIndex(r.layer());
    // Several entities that are not a group get type 0 and the generic page. applyRecord does
    // nothing for type 0, so no field can be written onto just the first of them, while
    // listalayerChange still works on the whole selection.
    if (count > 1 && r.type() != drawing::etGroupHead)
        r.setType(0);
    m_record = r;
    auto kind = [&](const char *name) { label += QStringLiteral(" ") + TranslateText(QString::fromUtf8(name)); };
    // Pages that show points set this; where it stays 0, the grid is emptied after the switch so
    // that no points of the last selection remain.
    int rows = 0;
    switch (r.type()) {
    case 0:
        kind("Entita varie");
        showPage(pgGeneric);
        break;
    case drawing::etLine:
        kind("Linea");
        setRowCount(rows = 2);
        setRow(1, r.p1());
        setRow(2, r.p2());
        showPage(pgLine);
        showLineFields();
        break;
    case drawing::etText:
        kind("Testo");
        setRowCount(rows = 1);
        setRow(1, r.p1());
        ui->Testo_text->setText(r.text());
        ui->TestoH->Setvalore(r.textHeight());
        ui->TestoRot->Setvalore(r.textAngle());
        ui->TestoOpaco->setChecked(r.byteAt(TEntityRecord::kOffTextOpaque) != 0);
        showPage(pgText);
        break;
    case drawing::etShape:
        // The flags are tested in the order face, circle, arc, and applyRecord tests them in the
        // same order. They must agree, or an edit would treat the record as another kind than the
        // page shows.
        if (r.flags() & (drawing::kShapeSolid | 0x20)) {
            kind("Faccia3D");
            rows = (r.flags() & drawing::kShapeSolid) ? 4 : 3;
            setRowCount(rows);
            setRow(1, r.p1());
            setRow(2, r.p2());
            setRow(3, r.p3());
            if (rows == 4)
                setRow(4, r.p4());
            // Item 0 is the fill and items 1 to 4 are bits 0 to 3 of the flags. Flags ending in
            // binary 0101 tick items 1 and 3. applyRecord packs them back the same way.
            ui->listaFlagFacce3d->item(0)->setCheckState(r.fill() == 1 ? Qt::Checked : Qt::Unchecked);
            for (int b = 0; b < 4; ++b)
                ui->listaFlagFacce3d->item(b + 1)->setCheckState((r.flags() >> b) & 1 ? Qt::Checked : Qt::Unchecked);
            showPage(pgFace);
        } else if (r.flags() & drawing::kShapeCircle) {
            kind("Cerchio");
            setRowCount(rows = 1);
            // For circles and arcs the point shown is p4, the centre, which is also where the
            // rebuild functions take it from.
            setRow(1, r.p4());
            ui->FlagPienoCerchio->setChecked(r.fill() != 0);
            ui->RaggioCerchio->Setvalore(r.radius());
            showPage(pgCircle);
        } else if (r.flags() & drawing::kShapeArc) {
            kind("Cerchio");
            setRowCount(rows = 1);
            setRow(1, r.p4());
            ui->RaggioArco->Setvalore(r.radius());
            ui->AngoloIniArco->Setvalore(r.startAngle() * halfTurn() / std::numbers::pi);
            ui->SviluppoAngArco->Setvalore(r.sweep() * halfTurn() / std::numbers::pi);
            showPage(pgArc);
        } else {
            kind("Entita sconosciuta");
            showPage(pgGeneric);
        }
        break;
    case drawing::etNode:
        kind("Nodo");
        setRowCount(rows = 1);
        setRow(1, r.p1());
        ui->NodoH->Setvalore(r.nodeSize());
        ui->NNodo->Setvalore(r.int32At(TEntityRecord::kOffNodeNumber));
        showPage(pgNode);
        break;
    case drawing::etGroupHead:
        // Polylines and blocks both begin with a group head. A polyline gets its vertices in the
        // grid; a block gets the placement page and leaves rows at 0.
        if (m_engine->SelectionIsPolyline(m_engine->Selection)) {
            kind("Polilinea");
            fillPolylinePage();
            rows = m_vertices.Count();
        } else {
            label += QStringLiteral(" ") + TranslateText(QStringLiteral("Blocco")) + QStringLiteral(": ") + r.groupName();
            fillBlockPage();
        }
        break;
    default:
        kind("Entita sconosciuta");
        showPage(pgGeneric);
        break;
    }
    if (rows == 0)
        setRowCount(0);
    ui->Label_Selezione->setText(label);
    if (rows > 0) {
        // setRow has left the cursor on the last point, and the row change is ignored while
        // m_filling is set, so the cursor is moved to the first point by hand.
        ui->GrigliaNodi->SetRow(1);
        if (m_cursorOperation)
            m_cursorOperation(readRow(1));
    }
    show();
}

// Length is measured in space, the angle in the XY plane only. From (0,0,0) to (3,4,0) that gives
// 5 and, in degrees, about 53.13.
void TFramePropEntita::showLineFields()
{
    const TRpoint a = m_record.p1(), b = m_record.p2();
    // While one of the two fields has the focus neither is rewritten, so what the user is typing
    // is not replaced.
    if (!ui->LineaLung->hasFocus() && !ui->LineaAngoloXY->hasFocus()) {
        ui->LineaLung->Setvalore(std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z)));
        ui->LineaAngoloXY->Setvalore(std::atan2(b.y - a.y, b.x - a.x) * halfTurn() / std::numbers::pi);
    }
}

// Turns the selected group into m_vertices, the list that vertex edits change and rebuildPolyline
// draws from. Positions in it count from 1, like the grid's rows.
void TFramePropEntita::fillPolylinePage()
{
    m_vertices.Clear();
    const TSelectionSet &sel = m_engine->Selection;
    const int32_t n = sel[0];
    // The chain's points in order. A point equal to the one before it is the same vertex; a point
    // met again further on (a polyline through its own vertex) is a vertex of its own, or the
    // rebuilt polyline would lose the segments between.
    auto add = [this](const TRpoint &p) {
        if (m_vertices.Count() > 0) {
            const TPolylineVertex last = m_vertices.GetVertex(m_vertices.Count());
            if (std::sqrt((last.x - p.x) * (last.x - p.x) + (last.y - p.y) * (last.y - p.y) +
                          (last.z - p.z) * (last.z - p.z)) <= 1e-6)
                return;
        }
        // Count() + 1 is the place after the last vertex. Lines A-B and B-C add A, B, B, C; the
        // second B is dropped and A, B, C remain.
        m_vertices.Insert(TPolylineVertex{p.x, p.y, p.z, 0, 0}, m_vertices.Count() + 1);
    };
    TRpoint first, last;
    bool any = false;
    for (int32_t k = 1; k <= n; ++k) {
        const TEntityRecord *r = m_engine->Entities->RecordAt(sel[static_cast<size_t>(k)]);
        if (!r)
            continue;
        TRpoint s, e;
        if (r->type() == drawing::etLine) {
            s = r->p1();
            e = r->p2();
            m_engine->ChainSegmentPoints(s, e, sel, k);
            add(s);
            add(e);
        } else if (r->type() == drawing::etShape && (r->flags() & drawing::kShapeArc)) {
            // An arc gives its three points as vertices. rebuildPolyline joins vertices with lines
            // only, so after an edit the arc is two straight segments.
            s = r->p1();
            e = r->p3();
            add(s);
            add(r->p2());
            add(e);
        } else {
            // Other records in the selection, such as the group head, carry no vertex.
            continue;
        }
        if (!any)
            first = s;
        last = e;
        any = true;
    }
    const double gap = std::sqrt((first.x - last.x) * (first.x - last.x) + (first.y - last.y) * (first.y - last.y) +
                                 (first.z - last.z) * (first.z - last.z));
    m_vertices.Closed = any && gap < 1e-10;
    // A closed chain ends on its first vertex: the closing segment stands for it.
    if (m_vertices.Count() > 1) {
        // A closed square is read as A, B, C, D, A. The second A is removed, four vertices stay,
        // and rebuildPolyline draws D to A again because Closed is set.
        const TPolylineVertex a = m_vertices.GetVertex(1), b = m_vertices.GetVertex(m_vertices.Count());
        if (std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)) <= 1e-6)
            m_vertices.Delete(m_vertices.Count());
    }
    ui->Polilinea_chiusa->setChecked(m_vertices.Closed);
    setRowCount(m_vertices.Count());
    for (int i = 1; i <= m_vertices.Count(); ++i) {
        const TPolylineVertex v = m_vertices.GetVertex(i);
        setRow(i, TRpoint{v.x, v.y, v.z});
    }
    showPage(pgPolyline);
}

// The cells first get a neutral placement: origin 0, scales 1, angle 0. These values stay when
// ReadGroupPlacement finds nothing to report.
void TFramePropEntita::fillBlockPage()
{
    const char *values[] = {"0.00", "0.00", "0.00", "1.0", "1.0", "1.0", "0.00"};
    for (int r = 0; r < 7; ++r)
        ui->GrigliaBlocco->SetCells(1, r + 1, QString::fromLatin1(values[r]));
    TRpoint origin, ux, uy, uz;
    double sx = 1, sy = 1, sz = 1, angle = 0;
    // The call passes scales and axes in z, y, x order while the grid lists them as x, y, z. Take
    // care to keep the two apart when changing either.
    if (m_engine->ReadGroupPlacement(m_engine->Selection, origin, sz, sy, sx, angle, uz, uy, ux)) {
        const double shown[] = {origin.x, origin.y, origin.z, sx, sy, sz, angle * halfTurn() / std::numbers::pi};
        for (int r = 0; r < 7; ++r)
            ui->GrigliaBlocco->SetCells(1, r + 1, foundation::FloatToText5(shown[r]));
    }
    showPage(pgBlock);
}

// --- edits --------------------------------------------------------------------------------------

void TFramePropEntita::showChanges()
{
    if (SurfaceChanged)
        SurfaceChanged();
}

// The last half of an edit in place. The caller has started an undo step and passed the record
// with its old values to EraseRecord; then the changed record is stored under the same index, so
// the selection still points at it.
void TFramePropEntita::writeBack(const TEntityRecord &record)
{
    m_engine->UpdateRecord(record, firstSelected());
    m_engine->AddRecord(record, false);
}

// Puts a view point into the grid's current row and into the entity. Callers that mean a certain
// row must make it current first, as LineaLungKeyDown does with row 2.
void TFramePropEntita::applyPoint(const TRpoint &view)
{
    if (!m_engine)
        return;
    const int row = ui->GrigliaNodi->Row();
    if (row < 1)
        return;
    setRow(row, view);
    applyRecord(&view, row);
}

void TFramePropEntita::applyFields()
{
    applyRecord(nullptr, ui->GrigliaNodi->Row());
}

// The common path of the edits. With a point, that row's point changes; with a null pointer only
// the fields of the page are read. m_record is changed directly, so it stays equal to what is
// stored and the next edit starts from it.
void TFramePropEntita::applyRecord(const TRpoint *point, int row)
{
    // Redraws on every return, also when nothing could be applied.
    struct TShow {
        TFramePropEntita *panel;
        ~TShow() { panel->showChanges(); }
    } show{this};
    const int index = firstSelected();
    if (!m_engine || index < 0)
        return;
    TEntityRecord &r = m_record;
    const int type = r.type();
    if (type == drawing::etGroupHead) {
        if (m_engine->SelectionIsPolyline(m_engine->Selection)) {
            // Only the vertex in the list is replaced; the polyline is then built anew from the
            // whole list.
            if (point && row >= 1 && row <= m_vertices.Count())
                m_vertices.PutVertex(row, TPolylineVertex{point->x, point->y, point->z, 0, 0});
            rebuildPolyline();
        } else {
            toggleBlockOrientation();
        }
        return;
    }
    // Each edit is a step of its own: one undo takes it back.
    switch (type) {
    case drawing::etLine:
        m_engine->BeginUndoStep();
        m_engine->EraseRecord(r, index, false);
        if (point && row == 1)
            r.setP1(*point);
        else if (point && row == 2)
            r.setP2(*point);
        writeBack(r);
        showLineFields();
        break;
    case drawing::etText:
        m_engine->BeginUndoStep();
        m_engine->EraseRecord(r, index, false);
        if (point)
            r.setP1(*point);
        // Text beyond the room of the record's text field is cut off here.
        r.setText(ui->Testo_text->text().left(TEntityRecord::kTextRoom));
        r.setTextHeight(ui->TestoH->Getvalore());
        r.setTextAngle(ui->TestoRot->Getvalore());
        r.setByteAt(TEntityRecord::kOffTextOpaque, ui->TestoOpaco->isChecked() ? 1 : 0);
        writeBack(r);
        break;
    case drawing::etShape:
        if (r.flags() & (drawing::kShapeSolid | 0x20)) {
            m_engine->BeginUndoStep();
            m_engine->EraseRecord(r, index, false);
            if (point) {
                if (row == 1) {
                    r.setP1(*point);
                    // With this flag the face has three rows, and p4 repeats p1. Both must move
                    // together, or the outline would no longer close on the first corner.
                    if (r.flags() & 0x20)
                        r.setP4(*point);
                } else if (row == 2) {
                    r.setP2(*point);
                } else if (row == 3) {
                    r.setP3(*point);
                } else if (row == 4) {
                    r.setP4(*point);
                }
            }
            r.setFill(ui->listaFlagFacce3d->item(0)->checkState() == Qt::Checked ? 1 : 0);
            // The upper four bits are kept and the lower four are rebuilt from the check boxes.
            // Flags 0x25 with only item 1 ticked become 0x20, then 0x21.
            uint8_t flags = r.flags() & 0xF0;
            for (int b = 0; b < 4; ++b)
                if (ui->listaFlagFacce3d->item(b + 1)->checkState() == Qt::Checked)
                    flags |= static_cast<uint8_t>(1 << b);
            r.setFlags(flags);
            writeBack(r);
        } else if (r.flags() & drawing::kShapeCircle) {
            rebuildCircle(point);
        } else if (r.flags() & drawing::kShapeArc) {
            rebuildArc(point);
        }
        break;
    case drawing::etNode:
        m_engine->BeginUndoStep();
        m_engine->EraseRecord(r, index, false);
        if (point)
            r.setP1(*point);
        r.setNodeSize(ui->NodoH->Getvalore());
        // The field yields a floating value and the record holds a whole number, so 12.6 is stored
        // as 13.
        r.setInt32At(TEntityRecord::kOffNodeNumber, static_cast<int32_t>(std::lround(ui->NNodo->Getvalore())));
        writeBack(r);
        break;
    default:
        break;
    }
}

// Makes the circle again from the radius field and the given centre, or from the present centre
// when the pointer is null. It keeps the layer and the index.
void TFramePropEntita::rebuildCircle(const TRpoint *centre)
{
    const double radius = ui->RaggioCerchio->Getvalore();
    // Written as a negated test so that a NaN is refused as well as zero and negative values.
    // Nothing has been erased and no undo step begun at this point.
    if (!(radius >= 1e-10))
        return;
    const int index = firstSelected();
    m_engine->BeginUndoStep();
    m_engine->EraseRecord(m_record, index, false);
    const TRpoint c = centre ? *centre : m_record.p4();
    TEntityRecord out = m_record;
    // The record is rebuilt in place as a plain circle, whatever the drawing mode of new circles.
    const uint8_t circles3D = m_engine->Circles3D;
    m_engine->Circles3D = 0;
    // The circle goes in as three points at 0, 90 and 180 degrees. Centre (10,20) and radius 5
    // give (15,20), (10,25) and (5,20).
    m_engine->AddCircle3P({c.x + radius, c.y, c.z}, {c.x, c.y + radius, c.z}, {c.x - radius, c.y, c.z},
                          m_record.layer(), ui->FlagPienoCerchio->isChecked(), false, out);
    m_engine->Circles3D = circles3D;
    m_record = out;
    m_engine->UpdateRecord(m_record, index);
}

void TFramePropEntita::rebuildArc(const TRpoint *centre)
{
    const double radius = ui->RaggioArco->Getvalore();
    const double sweep = ui->SviluppoAngArco->Getvalore() / halfTurn() * std::numbers::pi;
    const double start = ui->AngoloIniArco->Getvalore() / halfTurn() * std::numbers::pi;
    // The sweep may be negative, so its size is tested, in radians. Below 1e-5 the three points
    // would nearly coincide and fix no arc.
    if (!(radius >= 1e-10) || !(std::abs(sweep) >= 1e-5))
        return;
    const int index = firstSelected();
    m_engine->BeginUndoStep();
    m_engine->EraseRecord(m_record, index, false);
    const TRpoint c = centre ? *centre : m_record.p4();
    TRpoint a, mid, b;
    // The three angle fields cannot be written into the record one by one: they become start,
    // middle and end points, from which AddArc3P makes the arc.
    m_engine->ArcPointsFromAngles(c, a, sweep, start, b, mid, radius);
    TEntityRecord out = m_record;
    m_engine->AddArc3P(a, mid, b, m_record.layer(), false, out);
    m_record = out;
    m_engine->UpdateRecord(m_record, index);
}

// Replaces the whole group instead of changing records in place: the old entities are deleted,
// then a head, the lines and a group end are added, all in one undo step. The record indices
// change, so the selection and m_record have to be set again at the end.
void TFramePropEntita::rebuildPolyline()
{
    Tcadeng &e = *m_engine;
    e.BeginUndoStep();
    e.DeleteEntities(e.Selection, false);
    // The layer comes from the list on the panel, not from m_record; -1 for no choice becomes 0.
    const int32_t layer = std::max(0, ui->listalayer->currentIndex());
    const int32_t head = e.AddPolylineHead(layer, true, true);
    TEntityRecord work;
    const int n = m_vertices.Count();
    auto point = [&](int i) {
        const TPolylineVertex v = m_vertices.GetVertex(i);
        return TRpoint{v.x, v.y, v.z};
    };
    // n vertices give n - 1 lines, and a closed polyline gets one more: 4 vertices make 3 lines
    // open and 4 closed.
    for (int i = 1; i < n; ++i)
        e.AddLine(point(i), point(i + 1), layer, true, work);
    if (m_vertices.Closed && n > 1)
        e.AddLine(point(n), point(1), layer, true, work);
    e.AddGroupEnd(true);
    e.EmptySelection();
    // The new records follow one another at the end of the drawing, so all from the head to the
    // last index make up the polyline and are selected.
    const int32_t first = head >= 0 ? head : e.Entities->LastIndex();
    for (int32_t i = first; i <= e.Entities->LastIndex(); ++i)
        e.AppendToList(e.Selection, i);
    // m_record becomes the new head. It keeps the group type, which the next vertex edit tests
    // before doing anything.
    if (const TEntityRecord *r = e.Entities->RecordAt(first))
        m_record = *r;
}

// Flips the lowest bit of the fill value in the group's placement record, so a second call
// restores it: 0 becomes 1, then 0 again. A group without a placement record is left alone, and no
// undo step is begun.
void TFramePropEntita::toggleBlockOrientation()
{
    TEntityRecord placement;
    const int32_t index = m_engine->FindGroupPlacement(m_engine->Selection, placement);
    if (index < 0)
        return;
    m_engine->BeginUndoStep();
    m_engine->EraseRecord(placement, index, false);
    placement.setFill(placement.fill() ^ 1);
    m_engine->UpdateRecord(placement, index);
    m_engine->AddRecord(placement, false);
}

// --- handlers -------------------------------------------------------------------------------------

void TFramePropEntita::listalayerChange(int index)
{
    if (!m_engine || index < 0)
        return;
    Tcadeng &e = *m_engine;
    // One step for the whole selection, so a single undo returns each entity to its former layer.
    e.BeginUndoStep();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the normal cursor back on every way out, also if an engine call throws.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    const int32_t n = e.Selection.empty() ? 0 : e.Selection[0];
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = e.Selection[static_cast<size_t>(k)];
        const TEntityRecord *stored = e.Entities->RecordAt(i);
        if (!stored)
            continue;
        // The copy goes to EraseRecord with its old layer still set, and only then gets the new
        // one.
        TEntityRecord r = *stored;
        e.EraseRecord(r, i, false);
        r.setLayer(index);
        e.UpdateRecord(r, i);
        e.AddRecord(r, false);
    }
    // Without this the next edit of a field would write the old layer back from m_record.
    m_record.setLayer(index);
    e.Redraw(false);
    showChanges();
}

// Enter in the length or angle field keeps the first point and moves the second. In degrees, from
// (10,20,5) with length 100 and angle 90 the end is (10,120,5). The end takes the z of the start,
// so the line becomes level.
void TFramePropEntita::LineaLungKeyDown()
{
    if (m_record.type() != drawing::etLine || pointRows() < 2)
        return;
    const TRpoint p1 = readRow(1);
    const double length = ui->LineaLung->Getvalore();
    const double a = ui->LineaAngoloXY->Getvalore() / halfTurn() * std::numbers::pi;
    const TRpoint p2{p1.x + length * std::cos(a), p1.y + length * std::sin(a), p1.z};
    m_record.setP1(p1);
    // applyPoint writes to the grid's current row, so the second point must be current before the
    // call.
    ui->GrigliaNodi->SetRow(2);
    applyPoint(p2);
}

void TFramePropEntita::TestoOpacoClick()
{
    if (m_record.type() == drawing::etText)
        applyFields();
}

void TFramePropEntita::listaFlagFacce3dClickCheck()
{
    if (m_record.type() == drawing::etShape && (m_record.flags() & (drawing::kShapeSolid | 0x20)))
        applyFields();
}

// Also called for Enter in the radius field. The null centre means the circle stays where it is
// and only radius and fill are read again.
void TFramePropEntita::FlagPienoCerchioClick()
{
    if (m_record.type() == drawing::etShape && (m_record.flags() & drawing::kShapeCircle))
        rebuildCircle(nullptr);
    showChanges();
}

void TFramePropEntita::GrigliaBloccoDblClick()
{
    if (m_record.type() == drawing::etGroupHead && !m_engine->SelectionIsPolyline(m_engine->Selection))
        toggleBlockOrientation();
    showChanges();
}

// Adds a vertex after the current row, in the grid and in m_vertices at the same position. The
// drawing does not change yet: the polyline is rebuilt when Enter in the opened cell reaches
// applyPoint.
void TFramePropEntita::Butt_pol_nuovoVClick()
{
    if (m_record.type() != drawing::etGroupHead)
        return;
    foundation::TStringGrid *grid = ui->GrigliaNodi;
    const int at = std::max(grid->Row(), 0) + 1; // the new row follows the current one
    // Inserting a row can change the current cell, and the handler would then read a row that has
    // no coordinates yet.
    m_filling = true;
    // Row numbers with the heading against table rows from 0: with row 2 current, at is 3 and the
    // new table row is 2.
    grid->insertRow(at - 1);
    m_vertices.Insert(TPolylineVertex{}, std::min(at, m_vertices.Count() + 1));
    numberRows();
    for (int c = 1; c <= 3; ++c)
        grid->SetCells(c, at, foundation::FloatToTextN(Decimals, 0.0));
    m_filling = false;
    grid->SetRow(at);
    // Column 1 is Xw, so typing starts with the x of the new vertex.
    grid->setCurrentCell(at - 1, 1);
    // The cell editor takes the keyboard.
    grid->setFocus(Qt::OtherFocusReason);
    grid->editItem(grid->item(at - 1, 1));
}

void TFramePropEntita::Butt_pol_CancellaVClick()
{
    if (m_record.type() != drawing::etGroupHead)
        return;
    foundation::TStringGrid *grid = ui->GrigliaNodi;
    const int row = grid->Row();
    // Refuses the heading row and any row without a vertex behind it, since Delete takes the
    // grid's row number as the vertex position.
    if (row < 1 || row > m_vertices.Count())
        return;
    m_vertices.Delete(row);
    // Held only while the rows shift, so that no cursor move is made from a row about to go or not
    // yet renumbered.
    m_filling = true;
    if (pointRows() > 1)
        grid->removeRow(row - 1);
    numberRows();
    m_filling = false;
    rebuildPolyline();
    showChanges();
}

// Starts a pick that selects a row: with m_pickMovesPoint at 0, PickPoint makes the vertex nearest
// to the picked point current and changes no entity.
void TFramePropEntita::selButtClick()
{
    m_pickMovesPoint = 0;
    if (GetPointOperation)
        GetPointOperation([this] { pointPicked(); });
}

void TFramePropEntita::Polilinea_chiusaClick()
{
    if (m_record.type() != drawing::etGroupHead)
        return;
    m_vertices.Closed = ui->Polilinea_chiusa->isChecked();
    rebuildPolyline();
    showChanges();
}

void TFramePropEntita::GrigliaNodiClick(int, int column)
{
    // A click on another column ends the moving mode; only the "..." column turns it on, and the
    // next picked point then replaces this row's point.
    m_pickMovesPoint = 0;
    if (column == kPointColumn) {
        m_pickMovesPoint = 1;
        if (GetPointOperation)
            GetPointOperation([this] { pointPicked(); });
    }
}

void TFramePropEntita::pointPicked()
{
    if (!m_engine)
        return;
    PickPoint(m_engine->InputPoints[0], m_engine->InputPoints[1], 1);
}

// The focus arrives with the mouse press, before cellClicked, so a click on "..." first clears the
// flag here and then sets it.
void TFramePropEntita::GrigliaNodiEnter()
{
    m_pickMovesPoint = 0;
}

// Keeps the cursor in the drawing on the point of the current row as the user moves through the
// grid.
void TFramePropEntita::GrigliaNodiSelectCell()
{
    const int row = ui->GrigliaNodi->Row();
    if (row >= 1 && m_cursorOperation && m_engine)
        m_cursorOperation(readRow(row));
    ui->GrigliaNodi->viewport()->update();
}

// Receives a picked point in view coordinates. Depending on m_pickMovesPoint it either moves the
// current row's point there or looks for the row nearest to it.
void TFramePropEntita::PickPoint(const TRpoint &, const TRpoint &point, int)
{
    // A pick may end after the panel was hidden; it is then cancelled instead of changing an
    // entity the user no longer sees.
    if (!isVisible()) {
        if (m_cancelOperation)
            m_cancelOperation();
        return;
    }
    if (!ui->GrigliaNodi->isVisible() || pointRows() < 1 || !m_engine)
        return;
    if (m_pickMovesPoint) {
        applyPoint(point);
        return;
    }
    int best = -1;
    double bestDistance = 0;
    // The cells hold world coordinates, so the point is converted once and compared with them
    // directly.
    TRpoint world = point;
    m_engine->ViewToWorld(world);
    for (int r = 1; r <= pointRows(); ++r) {
        const foundation::TStringGrid *grid = ui->GrigliaNodi;
        const double dx = readCell(grid->Cells(1, r)) - world.x, dy = readCell(grid->Cells(2, r)) - world.y,
                     dz = readCell(grid->Cells(3, r)) - world.z;
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The strict comparison keeps the first of several equally near rows.
        if (best < 0 || d < bestDistance) {
            best = r;
            bestDistance = d;
        }
    }
    if (best > 0)
        ui->GrigliaNodi->SetRow(best);
}

void TFramePropEntita::PickDone()
{
    Refresh();
}

// Drops the selection and returns the panel to its empty page. The cursor picture is restored
// before Refresh, because Refresh saves its visibility anew.
void TFramePropEntita::Reset()
{
    if (!m_engine)
        return;
    m_aerialClicks = 0;
    m_vertices.Clear();
    m_engine->ClearSelection();
    if (m_cursorPicture)
        m_cursorPicture->setVisible(m_savedCursorVisible != 0);
    m_pickMovesPoint = 0;
    // The pick callback is dropped as well; until it is set again, the pick button and the "..."
    // cells start nothing.
    GetPointOperation = nullptr;
    Refresh();
    showChanges();
}

bool TFramePropEntita::eventFilter(QObject *watched, QEvent *event)
{
    // Kept outside the lambda: a return in there leaves only the lambda, and the answer for Qt is
    // given at the end. Mouse events of the aerial view leave it false, so the label still gets
    // them.
    bool taken = false;
    guarded(this, [&] {
        if (watched == ui->VistaAerea) {
            if (event->type() == QEvent::MouseButtonPress)
                VistaAereaMouseDown(static_cast<QMouseEvent *>(event)->position().toPoint());
            else if (event->type() == QEvent::MouseMove)
                VistaAereaMouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
            return;
        }
        if (watched == ui->GrigliaNodi || watched == ui->GrigliaBlocco) {
            if (event->type() == QEvent::FocusIn && watched == ui->GrigliaNodi)
                GrigliaNodiEnter();
            if (event->type() != QEvent::KeyPress)
                return;
            const auto *key = static_cast<QKeyEvent *>(event);
            // These are keys sent to the grid itself; with a cell editor open they go to the
            // editor and its delegate. Enter therefore applies the current row even when no cell
            // is being edited.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                taken = true;
                if (watched == ui->GrigliaNodi)
                    applyPoint(readRow(ui->GrigliaNodi->Row()));
                else
                    toggleBlockOrientation();
                showChanges();
            } else if (refusedKey(key)) {
                QApplication::beep();
                taken = true;
            }
            return;
        }
        if (event->type() != QEvent::KeyPress)
            return;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return;
        // Enter in a field is always consumed, but the edit is applied only if m_record is of the
        // field's type. Fields of other pages therefore cannot write into it.
        if (watched == ui->LineaLung || watched == ui->LineaAngoloXY) {
            taken = true;
            LineaLungKeyDown();
        } else if (watched == ui->TestoH || watched == ui->TestoRot || watched == ui->Testo_text) {
            taken = true;
            if (m_record.type() == drawing::etText)
                applyFields();
        } else if (watched == ui->NodoH || watched == ui->NNodo) {
            taken = true;
            if (m_record.type() == drawing::etNode)
                applyFields();
        } else if (watched == ui->RaggioCerchio) {
            taken = true;
            FlagPienoCerchioClick();
        } else if (watched == ui->RaggioArco || watched == ui->AngoloIniArco || watched == ui->SviluppoAngArco) {
            taken = true;
            if (m_record.type() == drawing::etShape && (m_record.flags() & drawing::kShapeArc))
                rebuildArc(nullptr);
            showChanges();
        }
    });
    return taken || QWidget::eventFilter(watched, event);
}

// --- aerial view ------------------------------------------------------------------------------------

void TFramePropEntita::DrawThumbnail(const QImage &picture, int32_t transparentColour)
{
    if (!m_engine || picture.isNull() || picture.width() <= 0)
        return;
    const QSize box = ui->VistaAerea->size().expandedTo(QSize(8, 8));
    double w = box.width();
    // Fits by width first, then shrinks if too tall. In a box of 200 by 180, a picture of 800 by
    // 600 becomes 200 by 150; one of 400 by 800 gives 200 by 400 and is cut to 90 by 180.
    double h = w * picture.height() / picture.width();
    if (h > box.height()) {
        const double f = h / box.height();
        w /= f;
        h /= f;
    }
    const int tw = std::max(1, static_cast<int>(std::lround(w))), th = std::max(1, static_cast<int>(std::lround(h)));
    m_aerialMin = m_engine->WorldMin;
    m_aerialMax = m_engine->WorldMax;
    // World units per thumbnail pixel, the larger of the two directions so that both fit. A world
    // of 1000 by 750 on 200 by 150 pixels gives 5.
    m_aerialScale = std::max((m_aerialMax.x - m_aerialMin.x) / tw, (m_aerialMax.y - m_aerialMin.y) / th);
    const int left = std::max(0, (box.width() - tw) / 2), top = std::max(0, (box.height() - th) / 2);
    m_thumbRect = QRect(left, top, tw, th);
    m_aerial = QImage(box, QImage::Format_RGB32);
    m_aerial.fill(palette().color(QPalette::Window));
    {
        // The block ends this painter before UpdateRectangle opens its own; two painters cannot be
        // active on one image.
        QPainter p(&m_aerial);
        p.fillRect(m_thumbRect, QColor(0xA6, 0xCA, 0xF0));
        // The drawing without its background: the thumbnail's own colour shows through.
        QImage masked = picture.convertToFormat(QImage::Format_ARGB32);
        // The colour arrives with red in the lowest byte, so the bytes are taken apart and put in
        // QRgb's order: 0x0000FF is red.
        const QRgb clear = qRgb(transparentColour & 0xFF, (transparentColour >> 8) & 0xFF, (transparentColour >> 16) & 0xFF);
        for (int y = 0; y < masked.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(masked.scanLine(y));
            // Only an exact match becomes transparent. This has to happen before the smooth
            // scaling, which mixes neighbouring colours and would leave pixels that no longer
            // match.
            for (int x = 0; x < masked.width(); ++x)
                if ((line[x] & 0xFFFFFF) == (clear & 0xFFFFFF))
                    line[x] = 0;
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(m_thumbRect, masked);
        p.setPen(QColor(0xA0, 0xA0, 0xA4));
        p.drawRect(m_thumbRect.adjusted(0, 0, -1, -1));
    }
    m_rectangleColour = 0;
    // The new picture holds no rectangle. Equal corners make the erasing call in UpdateRectangle
    // do nothing.
    m_corner1 = m_corner2 = QPoint();
    UpdateRectangle();
}

// World y grows upwards and pixel y downwards, so y is counted from the bottom of the thumbnail.
// With scale 5, minimum (100,200) and a bottom of 164, the point (600,450) falls on pixel
// (100,114).
QPoint TFramePropEntita::WorldToThumb(const TRpoint &world) const
{
    if (!(m_aerialScale > 0))
        return QPoint();
    return QPoint(static_cast<int>(std::lround((world.x - m_aerialMin.x) / m_aerialScale)) + m_thumbRect.left(),
                  m_thumbRect.bottom() - static_cast<int>(std::lround((world.y - m_aerialMin.y) / m_aerialScale)));
}

// The inverse of WorldToThumb, without its rounding: pixel (100,114) gives (600,450) with the same
// numbers. z is always 0.
TRpoint TFramePropEntita::ThumbToWorld(const QPoint &pixel) const
{
    if (!(m_aerialScale > 0))
        return TRpoint{};
    return TRpoint{m_aerialScale * (pixel.x() - m_thumbRect.left()) + m_aerialMin.x,
                   (m_thumbRect.bottom() - pixel.y()) * m_aerialScale + m_aerialMin.y, 0};
}

// Draws and erases alike: the same corners and colour must be used for both, so change them only
// between an erasing call and the next drawing call. Equal corners mean there is no rectangle.
void TFramePropEntita::drawRectangle()
{
    if (m_corner1 == m_corner2 || !isVisible() || m_aerial.isNull())
        return;
    QPainter p(&m_aerial);
    // Not-xor: a second identical drawing gives the picture back.
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    const int32_t c = m_rectangleColour;
    // With the colour 0 each covered pixel is inverted: the thumbnail's background A6CAF0 becomes
    // 59350F, and A6CAF0 again the second time.
    p.setPen(QPen(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), 2));
    const QPoint corners[] = {m_corner1, QPoint(m_corner2.x(), m_corner1.y()), m_corner2, QPoint(m_corner1.x(), m_corner2.y()),
                              m_corner1};
    p.drawPolyline(corners, 5);
    p.end();
    showAerial();
}

void TFramePropEntita::showAerial()
{
    ui->VistaAerea->setPixmap(QPixmap::fromImage(m_aerial));
}

// Erases the old rectangle, takes the engine's present bounds and draws the new one. The pixel
// scale stays that of the last thumbnail, so after a zoom the rectangle shows which part of the
// whole picture is in view.
void TFramePropEntita::UpdateRectangle()
{
    if (!m_engine || m_aerial.isNull())
        return;
    drawRectangle();
    m_corner1 = WorldToThumb(m_engine->WorldMin);
    m_corner2 = WorldToThumb(m_engine->WorldMax);
    drawRectangle();
    // drawRectangle returns early when the corners are equal or the panel is hidden, and the
    // picture would then not reach the label.
    showAerial();
}

// The first click removes the view rectangle and fixes one corner; the second fixes the other and
// asks for the zoom. The corners are passed on in the order clicked, not sorted.
void TFramePropEntita::VistaAereaMouseDown(const QPoint &at)
{
    if (m_aerialClicks == 0) {
        drawRectangle();
        m_corner1 = m_corner2 = at;
        m_aerialClicks = 1;
        return;
    }
    m_corner2 = at;
    m_aerialClicks = 0;
    const TRpoint a = ThumbToWorld(m_corner1), b = ThumbToWorld(m_corner2);
    if (AerialZoomOperation)
        AerialZoomOperation(a, b, 2);
}

void TFramePropEntita::VistaAereaMouseMove(const QPoint &at)
{
    if (m_aerialClicks != 1)
        return;
    // Erase with the old corner, move it, draw with the new one. On the first move both corners
    // are still equal, so the erasing call leaves the picture alone.
    drawRectangle();
    m_corner2 = at;
    drawRectangle();
}

} // namespace kelvast
