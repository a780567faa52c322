// The constrained edges editor: grid, panel, CAD picks and drops from the points book.
#include "terrain/forms/Formlinee_discont.h"
#include "terrain/forms/ConstraintEditors.h"

#include "ui_Formlinee_discont.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/DraggedRows.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/IPointsBook.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/CadReceiver.h"
#include "foundation/widgets/DialogoTabulati.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/StringGrid.h"
#include "foundation/widgets/U_Messaggi.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScopeGuard>

namespace terrain {

using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

namespace {

// The receiver is built with these two codes; kEdgeLayer is used both for drawing the lines and
// for looking them up on a pick, so the two calls must keep the same layer or a click would no
// longer find an edge.
constexpr int kPointCode = 40;
constexpr int kPickCode = 41;
constexpr int kEdgeLayer = 30;
const std::vector<int> kEdgeWidths{40, 130, 130, 0};

// The literals are decoded as UTF-8 before translation, which keeps characters such as the degree
// sign in "n°" intact.
QString txEdges(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

} // namespace

// The order matters: the handlers attach to widgets that setupUi creates, and FormCreate ends in
// ResetForFile, which already uses the m_editor and m_receiver made by bindHandlers.
TFormlinee_discont::TFormlinee_discont(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::Formlinee_discont>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defaulted here, where the generated ui header is included, so that the unique_ptr deletes a
// complete Ui type.
TFormlinee_discont::~TFormlinee_discont() = default;

foundation::TStringGrid *TFormlinee_discont::Grid() const
{
    return ui->gridSpigoli;
}

void TFormlinee_discont::check(std::int32_t status, const char *member) const
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

void TFormlinee_discont::bindHandlers()
{
    // The lambdas read m_cad, m_book and m_editor when they run, not when they are bound. That is
    // why handlers can name m_editor before it is assigned below, and why a later AttachCad or
    // ResetForFile takes effect without binding again.
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(true); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    // "Conferma" gives the first vertex as Return does: with "Nuovo" down the next edge opens.
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] {
        m_firstGiven = true;
        RETURN_BUTTClick();
    });
    connectHandler(ui->Butt_ENQ, &QToolButton::clicked, this, [this] { Butt_ENQClick(); });
    connectHandler(ui->Butt_unisciPunti, &QToolButton::clicked, this, [this] { Butt_unisciPuntiClick(); });
    // The edge being entered (its first vertex maybe given) stays through the redraw.
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { m_editor->KeepNewRowThrough([this] { DrawEdges(false); }); });
    connectHandler(ui->gridSpigoli, &QTableWidget::cellDoubleClicked, this, [this](int, int) { Modifica1Click(); });
    m_editor = new foundation::TGridEditor(this, ui->gridSpigoli);
    // Insertion from the keyboard or the menu imitates a press of "Nuovo". The button must be
    // checked first, because new_buttClick(true) takes an unchecked button as the end of the
    // input; setChecked alone emits no clicked signal, hence the explicit call.
    auto insert = [this] {
        ui->new_butt->setChecked(true);
        new_buttClick(true);
    };
    m_editor->SetGridKeys(ui->Edit_VERTICE1, insert, [this] { del_buttClick(); }, [this] { gridSpigoliEnter(); });
    m_editor->SetPopupMenu(QStringLiteral("Pop_Edit"), {{"Inserisci", "Inserisci", insert},
                                                        {"Elimina1", "Elimina", [this] { del_buttClick(); }},
                                                        {"Modifica1", "Modifica", [this] { Modifica1Click(); }}});
    // Return in either field gives the first vertex and confirms.
    m_editor->SetConfirmKeys({ui->Edit_VERTICE1, ui->Edit_VERTICE2}, [this] {
        m_firstGiven = true;
        RETURN_BUTTClick();
    });
    m_editor->BindPanel(ui->label_riga, {{TConstrainedEdges::cStart, ui->Edit_VERTICE1}, {TConstrainedEdges::cEnd, ui->Edit_VERTICE2}});
    // The receiver keeps a reference to the grid editor, so it is made after it and before the
    // first ResetForFile.
    m_receiver = std::make_unique<foundation::TCadReceiver>(*m_editor, kPointCode, kPickCode);
    m_receiver->BindSwitch(ui->cad_butt);
    m_receiver->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](std::int32_t status, const char *member) { check(status, member); },
        {[this](const foundation::TCadPoint &) { takeBookPoint(); },
         [this](const foundation::TCadPoint &at) {
             if (const int row = PickEdgeRow(at.x, at.y); row > 0)
                 selectRow(row);
         },
         [this] { RemoveBlankRows(); }, [this] { EndCadInput(); }, [this] { return m_book != nullptr; },
         [this] { return m_book; },
         // A row opened for a point, the one open having been given up: its first vertex comes first.
         [this](int) {
             m_firstGiven = false;
             ProposeEdge();
         }});
    m_editor->SetWindowRules(nullptr, ui->new_butt);
    m_editor->BindRows(&m_edges.Rows(), kEdgeWidths);
    m_editor->OnCurrentRowChanged([this](int row) { gridSpigoliSelectCell(row); });
    m_editor->AcceptDrops([this](const QMimeData *data) { return acceptsDrop(data); }, [this](const QMimeData *data) { dropRows(data); });
    // No to the save question: the edges drawn as their file holds them, the ones given up
    // erased.
    m_editor->OnChangesGivenUp([this] {
        // The lines go before LoadEdges refills the rows: the CAD handles are kept in the rows and
        // would be lost with them, leaving lines that nothing could erase.
        for (int r = 1; r <= m_edges.Count(); ++r)
            if (m_edges.Group(r) > 0)
                m_edges.SetGroup(r, DrawEdge(m_edges.GetEdgeRow(r), m_edges.Group(r), true));
        LoadEdges(false);
        DrawEdgesAnew(false);
        // DrawEdges returns at once when there are no rows and never reaches its own RedrawCad, so
        // an emptied grid needs the call here.
        if (m_edges.Count() == 0)
            m_editor->RedrawCad(false);
    });
}

void TFormlinee_discont::FormCreate()
{
    foundation::PrepareGridForm(this, {ui->gridSpigoli}, ui->Edit_ricev);
    m_cad = nullptr;
    ResetForFile(QString(), false, nullptr);
}

// A null cad is accepted: DrawEdge and PickEdgeRow then return 0 without calling it. m_cad is set
// first because check passes it on to CadCheck.
void TFormlinee_discont::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

// Puts the editor back to an empty state for a file without reading it; LoadEdges fills the rows
// afterwards. It also serves at construction and after closing, with no name and no book. The book
// is kept as a plain pointer, so it must stay alive until another reset replaces it. The attached
// CAD is left as it is.
void TFormlinee_discont::ResetForFile(const QString &fileName, bool locked, foundation::IPointsBook *book)
{
    m_fileName = fileName;
    m_locked = locked;
    m_book = book;
    m_firstGiven = false;
    m_lastEnd.clear();
    m_receiver->Reset();
    m_batch = false;
    m_edges.Clear();
    showRows();
    // Cells cannot be typed into directly; changes go through the panel, so RETURN_BUTTClick can
    // check an edge before it is stored.
    ui->gridSpigoli->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->cad_butt->setChecked(true);
    ui->new_butt->setChecked(false);
    ui->Butt_ENQ->setEnabled(m_book != nullptr);
    ui->Edit_VERTICE1->clear();
    ui->Edit_VERTICE2->clear();
    ui->label_riga->clear();
}

// --- rows and file ----------------------------------------------------------------------------

void TFormlinee_discont::showRows()
{
    m_editor->ShowRows();
    ui->gridSpigoli->setColumnHidden(TConstrainedEdges::cGroup, true);
}

int TFormlinee_discont::currentRow() const
{
    return m_editor->CurrentRow();
}

void TFormlinee_discont::selectRow(int row)
{
    m_editor->SelectRow(row, [this](int r) { gridSpigoliSelectCell(r); });
}

// Gives -1 without a book. Callers treat only results above 0 as a found point, so a missing book
// and an unknown name take the same path.
int TFormlinee_discont::rowOf(const QString &name) const
{
    return m_book ? m_book->RowOfPointName(name) : -1;
}

// The rows are shown before any load message, so the grid already matches m_edges when the dialog
// opens. Drawing goes through DrawEdgesAnew because group numbers that came with the rows cannot
// be trusted to name lines in the present drawing.
void TFormlinee_discont::LoadEdges(bool draw)
{
    const QString message = m_edges.LoadEdges(m_fileName);
    showRows();
    if (!message.isEmpty())
        dialogs::showError(this, message);
    selectRow(0);
    if (m_edges.Count() > 0)
        selectRow(1);
    if (draw)
        DrawEdgesAnew(true);
}

void TFormlinee_discont::SaveEdges()
{
    m_edges.SaveEdges(m_fileName);
}

// Adds the edge without running CheckEdge here and without drawing it, unlike AppendCheckedEdge.
void TFormlinee_discont::AddEdge(const QString &start, const QString &end)
{
    m_edges.AddEdge(start, end);
    showRows();
}

// Both rows are written even when the result is false, so the caller can tell which end was not
// found.
bool TFormlinee_discont::EdgePointRows(int i, int &startRow, int &endRow) const
{
    const TConstrainedEdgeRow edge = m_edges.GetEdgeRow(i);
    startRow = rowOf(edge.start);
    endRow = rowOf(edge.end);
    return startRow > 0 && endRow > 0;
}

void TFormlinee_discont::RemoveBlankRows()
{
    m_editor->SweepBlankRows();
    ui->gridSpigoli->setColumnHidden(TConstrainedEdges::cGroup, true);
}

void TFormlinee_discont::InsertRow()
{
    // With rows present but none current, the last one is made current before the blank row is
    // inserted.
    if (currentRow() < 1 && m_edges.Count() > 0)
        selectRow(m_edges.Count());
    m_editor->InsertBlankRow();
    ui->gridSpigoli->setColumnHidden(TConstrainedEdges::cGroup, true);
    ProposeEdge();
    // The proposal is selected: typing replaces it.
    if (isVisible()) {
        ui->Edit_VERTICE1->setFocus();
        ui->Edit_VERTICE1->selectAll();
    }
}

// The first vertex continues from the end of the last confirmed edge, or takes the book's current
// point if there is none. The second is the current point's neighbour in the book: with 20 points,
// current row 5 proposes 6, while current row 20 proposes 19.
void TFormlinee_discont::ProposeEdge()
{
    if (!m_book)
        return;
    const int current = m_book->CurrentPointRow();
    ui->Edit_VERTICE1->setText(m_lastEnd.isEmpty() ? m_book->PointName(current) : m_lastEnd);
    const int next = current < m_book->PointCount() ? current + 1 : current - 1;
    ui->Edit_VERTICE2->setText(m_book->PointName(next));
}

// --- commands ---------------------------------------------------------------------------------

void TFormlinee_discont::new_buttClick(bool fromUser)
{
    RemoveBlankRows();
    if (fromUser && !ui->new_butt->isChecked()) {
        ui->gridSpigoli->setFocus();
        m_firstGiven = false;
        EndCadInput();
        return;
    }
    InsertRow();
    // A user's start asks for a first vertex and opens a new CAD input. In a chain m_firstGiven is
    // still true, so the running input simply goes on and the next point becomes the second
    // vertex.
    if (fromUser)
        m_firstGiven = false;
    if (!m_firstGiven)
        StartEdgeInput(true);
}

void TFormlinee_discont::StartEdgeInput(bool newEdges)
{
    if (newEdges) // a run of new edges: its points go into rows opened for them
        m_receiver->StartOnce(1, 1000000, txEdges("Vincolo"), txEdges("Primo vertice") + QStringLiteral("|") + txEdges("Altro Vertice"));
    else // an edge changed: both its points belong to the row they were asked for
        m_receiver->StartRowInput(1, 2, txEdges("Vincolo"), txEdges("Modifica Vertice"));
}

// Unchecking "Nuovo" and clearing m_firstGiven together stops RETURN_BUTTClick from opening a
// further edge. setChecked emits no clicked signal, so new_buttClick is not entered from here.
void TFormlinee_discont::EndCadInput()
{
    m_firstGiven = false;
    ui->new_butt->setChecked(false);
    m_receiver->EndInput();
}

void TFormlinee_discont::listen()
{
    m_receiver->Listen();
}

void TFormlinee_discont::Modifica1Click()
{
    m_firstGiven = false;
    StartEdgeInput(false);
}

void TFormlinee_discont::RETURN_BUTTClick()
{
    const int row = m_editor->TargetRow();
    const TConstrainedEdgeRow edge{row, ui->Edit_VERTICE1->text(), ui->Edit_VERTICE2->text()};
    int field = 0;
    // The edge is checked before the row is tested, so bad names are reported even when there is
    // no target row. On refusal nothing is stored and the focus goes to the field at fault.
    const int code = m_edges.CheckEdge(edge, row, [this](const QString &n) { return rowOf(n); }, &field);
    if (code != checkOk) {
        (field == 2 ? ui->Edit_VERTICE2 : ui->Edit_VERTICE1)->setFocus();
        dialogs::showError(this, EdgeCheckMessage(code));
        return;
    }
    if (row < 1)
        return;
    m_edges.SetEdgeRow(row, edge);
    m_editor->ShowRowCells(row);
    // ProposeEdge starts the next edge from this name, so it must be set before
    // new_buttClick(false) below.
    m_lastEnd = edge.end;
    ui->gridSpigoli->setFocus();
    listen();
    // DrawEdge replaces the row's old line and returns the new handle. Storing it is essential:
    // later erasures and picks find the line only through this number.
    m_edges.SetGroup(row, DrawEdge(edge, m_edges.Group(row), false));
    if (ui->new_butt->isChecked() && m_firstGiven)
        new_buttClick(false);
}

// The CAD input is ended before anything is removed, so no point arrives for a row that is being
// deleted.
void TFormlinee_discont::del_buttClick()
{
    ui->new_butt->setChecked(false);
    EndCadInput();
    ui->gridSpigoli->setFocus();
    const int current = currentRow();
    if (m_edges.Count() == 0 || current < 1)
        return;
    m_editor->DeleteSelectedRows(current, m_edges.Count(), txEdges("Saranno cancellate le righe n°"), [this](int top, int bottom) {
        // Lines are erased while the rows still hold their handles; RemoveRows comes after.
        for (int r = top; r <= bottom; ++r)
            DrawEdge(m_edges.GetEdgeRow(r), m_edges.Group(r), true);
        m_edges.Rows().RemoveRows(top, bottom);
        showRows();
        // The row that moved up into the gap becomes current, or the last one left: deleting rows
        // 4 to 5 of 5 gives min(4, 3) = 3, and deleting them all gives 0.
        selectRow(std::min(top, m_edges.Count()));
    });
}

// The 0 passed to CheckEdge stands for an edge not yet in the grid. A refused edge is reported and
// leaves the rows unchanged. The grid is not refreshed here, so the caller must call showRows.
bool TFormlinee_discont::AppendCheckedEdge(const TConstrainedEdgeRow &edge, bool draw)
{
    int field = 0;
    const int code = m_edges.CheckEdge(edge, 0, [this](const QString &n) { return rowOf(n); }, &field);
    if (code != checkOk) {
        dialogs::showError(this, EdgeCheckMessage(code));
        return false;
    }
    const int row = m_edges.Rows().Append();
    m_edges.SetEdgeRow(row, edge);
    if (draw)
        m_edges.SetGroup(row, DrawEdge(edge, -1, false));
    return true;
}

void TFormlinee_discont::Butt_unisciPuntiClick()
{
    if (!m_book)
        return;
    RemoveBlankRows();
    // PlusChainEdges returns pairs of book rows worked out from the point descriptions. They are
    // turned into names because edges refer to their points by name, and each refused edge gets
    // its own message.
    const auto pairs = PlusChainEdges(m_book->PointCount(), [this](int r) { return m_book->GetPointRow(r).description; });
    std::vector<TConstrainedEdgeRow> edges;
    edges.reserve(pairs.size());
    for (const auto &[a, b] : pairs)
        edges.push_back({0, m_book->PointName(a), m_book->PointName(b)});
    for (int code : m_edges.AppendCheckedEdges(edges, [this](const QString &n) { return rowOf(n); }))
        if (code != checkOk)
            dialogs::showError(this, EdgeCheckMessage(code));
    showRows();
    DrawEdgesAnew(true);
}

void TFormlinee_discont::Butt_ENQClick()
{
    if (!isVisible() || !m_book)
        return;
    // A running input goes on with the book shown or hidden: its points stay the edges'.
    foundation::TogglePointsBook(*m_book, ui->Butt_ENQ, [this] { listen(); }, [this] { listen(); });
}

void TFormlinee_discont::gridSpigoliEnter()
{
    listen();
}

// Moves the cursor to the midpoint of the edge: ends at (0, 0, 0) and (10, 4, 2) give (5, 2, 1).
// If either point is not in the book, mid stays as constructed.
void TFormlinee_discont::gridSpigoliSelectCell(int row)
{
    if (row < 1 || row > m_edges.Count())
        return;
    const TConstrainedEdgeRow edge = m_edges.GetEdgeRow(row);
    foundation::TCadPoint mid;
    const int a = rowOf(edge.start), b = rowOf(edge.end);
    if (m_book && a > 0 && b > 0) {
        double e1, n1, q1, e2, n2, q2;
        m_book->GetPointENQ(a, e1, n1, q1);
        m_book->GetPointENQ(b, e2, n2, q2);
        mid = {(e1 + e2) / 2, (n1 + n2) / 2, (q1 + q2) / 2};
    }
    m_editor->MoveCursor(mid);
    m_editor->ShowRow(row, m_edges.Count(), [&](int c) { return m_edges.Rows().Text(row, c); });
}

// --- drawing ----------------------------------------------------------------------------------

std::int32_t TFormlinee_discont::DrawEdge(const TConstrainedEdgeRow &edge, std::int32_t oldGroup, bool eraseOnly)
{
    // Returns the handle of the new line, or 0 when none was drawn; callers store it as the row's
    // group, where 0 means no line.
    if (!m_cad)
        return 0;
    std::int32_t line = 0;
    m_editor->RedrawGroup(oldGroup, !m_batch, [&](kelvast::IComKelvast &cad) {
        const int a = rowOf(edge.start), b = rowOf(edge.end);
        // Leaving here draws nothing in place of the old group, which is what erasing needs. An
        // edge whose point is no longer in the book also ends up without a line.
        if (eraseOnly || !m_book || a < 1 || b < 1)
            return;
        // With Draw3D off the factor flattens the line: an elevation of 12.5 is drawn at 0.
        const double factor = m_book->Draw3D() ? 1.0 : 0.0;
        double e1, n1, q1, e2, n2, q2;
        m_book->GetPointENQ(a, e1, n1, q1);
        m_book->GetPointENQ(b, e2, n2, q2);
        check(cad.traccia_retta(e1, n1, q1 * factor, e2, n2, q2 * factor, kEdgeLayer, 0, &line), "traccia_retta");
    });
    return line > 0 ? line : 0;
}

void TFormlinee_discont::DrawEdges(bool zoom)
{
    const int n = m_edges.Count();
    if (n < 1)
        return;
    {
        foundation::TProgressWindow progress(this);
        m_batch = true;
        // The guard clears m_batch even if an exception leaves the loop; otherwise later single
        // edges would still be drawn as part of a batch. The block also closes the progress window
        // before the one RedrawCad for all the rows.
        auto leave = qScopeGuard([this] { m_batch = false; });
        selectRow(1);
        ui->ProgressBar1->setRange(0, n);
        for (int r = 1; r <= n; ++r) {
            m_edges.SetGroup(r, DrawEdge(m_edges.GetEdgeRow(r), m_edges.Group(r), false));
            progress->Advance(r, n, txEdges("TRACCIAMENTO VINCOLI"));
            ui->ProgressBar1->setValue(r);
        }
    }
    m_editor->RedrawCad(zoom);
}

// Use this when the old handles no longer apply. Setting the groups to 0 first keeps DrawEdge from
// passing stale numbers on as lines to replace; DrawEdges alone replaces the existing lines.
void TFormlinee_discont::DrawEdgesAnew(bool zoom)
{
    // The drawing is new: the old lines are not in it.
    for (int r = 1; r <= m_edges.Count(); ++r)
        m_edges.SetGroup(r, 0);
    DrawEdges(zoom);
}

// Returns 0 without a CAD, when nothing is hit, or when the hit entity belongs to no row. Undrawn
// rows hold 0 and cannot match, since only positive handles are searched for.
int TFormlinee_discont::PickEdgeRow(double x, double y) const
{
    if (!m_cad)
        return 0;
    std::int32_t handle = 0;
    check(m_cad->Seleziona_entita_Baricentro(x, y, 1, kEdgeLayer, &handle), "Seleziona_entita_Baricentro");
    if (handle <= 0)
        return 0;
    for (int r = 1; r <= m_edges.Count(); ++r)
        if (m_edges.Group(r) == handle)
            return r;
    return 0;
}

// --- the CAD event channel --------------------------------------------------------------------

// The book's point is the edge's first vertex, then its second, which confirms the edge.
void TFormlinee_discont::takeBookPoint()
{
    const int current = m_book->CurrentPointRow();
    if (current < 1)
        return;
    // With "Nuovo" down, points A, B, C give two edges: A fills the first field, B confirms A-B
    // and opens a row proposing B, then C confirms B-C. If the check refuses an edge, m_firstGiven
    // stays true and the next point replaces only the second vertex.
    if (!m_firstGiven) {
        ui->Edit_VERTICE1->setText(m_book->PointName(current));
        m_firstGiven = true;
    } else {
        ui->Edit_VERTICE2->setFocus();
        ui->Edit_VERTICE2->setText(m_book->PointName(current));
        RETURN_BUTTClick();
    }
}

// --- drops from the points book ---------------------------------------------------------------

bool TFormlinee_discont::acceptsDrop(const QMimeData *data) const
{
    foundation::TDraggedRows rows;
    // One edge needs two points, so a single dragged row is refused. The test for the book also
    // matters to dropRows, which uses m_book without testing it.
    return m_book && foundation::DecodePointsBookRows(data, rows) && rows.rows.size() > 1;
}

void TFormlinee_discont::dropRows(const QMimeData *data)
{
    foundation::TDraggedRows dragged;
    if (!foundation::DecodeDraggedRows(data, dragged))
        return;
    RemoveBlankRows();
    // Consecutive rows are joined: rows 3, 7, 9 give the edges 3-7 and 7-9. A refused pair shows
    // its message and the following pairs are still tried.
    for (std::size_t i = 0; i + 1 < dragged.rows.size(); ++i) {
        const TConstrainedEdgeRow edge{0, m_book->PointName(dragged.rows[i]), m_book->PointName(dragged.rows[i + 1])};
        AppendCheckedEdge(edge, true);
    }
    showRows();
    ui->gridSpigoli->setFocus();
    selectRow(m_edges.Count());
}

// --- window -----------------------------------------------------------------------------------

void TFormlinee_discont::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { m_receiver->SyncSwitch(); });
}

bool TFormlinee_discont::FormCloseQuery()
{
    return m_editor->GridKeepsFocus();
}

// FormCloseQuery, the save question and FormClose are handed over as separate steps; FormClose
// receives the answer and reports whether the window really closed.
void TFormlinee_discont::closeEvent(QCloseEvent *event)
{
    // A file that could not be written keeps the editor open with its rows.
    m_editor->GuardSaveClose(
        event, [this] { return FormCloseQuery(); },
        [this] { return AskSaveConstraints(*m_editor, m_locked, m_fileName, m_edges.Modified(), m_book); },
        [this](foundation::TSaveAnswer answer) { return FormClose(answer); });
}

// The CAD input ends even if closing then fails. The rows are reset and the window hidden only
// after CloseConstraintsEditor succeeds, so a failed save loses nothing from the grid, and the
// listing is taken while m_edges is still full.
bool TFormlinee_discont::FormClose(foundation::TSaveAnswer answer)
{
    EndCadInput();
    if (!CloseConstraintsEditor(answer, *m_editor, m_book, [this] {
        // As after every sweep of this grid: the group column stays hidden.
        ui->gridSpigoli->setColumnHidden(TConstrainedEdges::cGroup, true);
        SaveEdges();
        m_editor->StoreListingAndDrawing(m_fileName, txEdges("SPIGOLI VINCOLATI DTM"), m_edges.Listing(),
                                         foundation::CompanionDxfName(m_fileName, QStringLiteral("VincoliDTM")));
    }))
        return false;
    ResetForFile(QString(), false, nullptr);
    hide();
    return true;
}

} // namespace terrain
