// The boundary editor: grid, panel, CAD picks, drops from the points book and the inside selection.
#include "terrain/forms/FormLimitDTM.h"
#include "terrain/forms/ConstraintEditors.h"

#include "ui_FormLimitDTM.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/DraggedRows.h"
#include "foundation/core/IPointsBook.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/CadReceiver.h"
#include "foundation/widgets/DialogoTabulati.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QScopeGuard>

namespace terrain {

using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

namespace {

constexpr int kVertexCode = 40;
constexpr int kVertexPick = 41;
constexpr int kBoundaryLayer = 29;
const std::vector<int> kBoundaryWidths{40, 130};

QString txBoundary(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// Only the last extension is replaced and the folder is kept: "jobs/site.one.vin" gives
// "jobs/site.one.TOP".
QString settingsOf(const QString &vinFile)
{
    const QFileInfo info(vinFile);
    return info.path() + u'/' + info.completeBaseName() + QStringLiteral(".TOP");
}

} // namespace

TFormLimitDTM::TFormLimitDTM(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::FormLimitDTM>())
{
    ui->setupUi(this);
    // Must come before FormCreate: it makes the editor and the receiver, which the reset in
    // FormCreate already uses.
    bindHandlers();
    FormCreate();
}

// Defined here because the header only declares the Ui class and the receiver; their unique_ptr
// members need the full types to delete them.
TFormLimitDTM::~TFormLimitDTM() = default;

foundation::TStringGrid *TFormLimitDTM::Grid() const
{
    return ui->gridSpigoli;
}

void TFormLimitDTM::check(std::int32_t status, const char *member) const
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

void TFormLimitDTM::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(true); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->Butt_ENQ, &QToolButton::clicked, this, [this] { Butt_ENQClick(); });
    connectHandler(ui->Butt_selezionaPuntiInterniFrontiera, &QToolButton::clicked, this,
                   [this] { Butt_selezionaPuntiInterniFrontieraClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { m_editor->KeepNewRowThrough([this] { RedrawBoundary(false); }); });
    connectHandler(ui->gridSpigoli, &QTableWidget::cellDoubleClicked, this, [this](int, int) { Modifica1Click(); });
    m_editor = new foundation::TGridEditor(this, ui->gridSpigoli);
    // Shared by the grid key and the popup menu. The New button is pressed first because
    // new_buttClick(true) takes a released button as the wish to stop; setChecked does not raise
    // clicked, so the handler is called by hand.
    auto insert = [this] {
        ui->new_butt->setChecked(true);
        new_buttClick(true);
    };
    m_editor->SetGridKeys(ui->Edit_VERTICE1, insert, [this] { del_buttClick(); }, [this] { listen(); });
    m_editor->SetPopupMenu(QStringLiteral("Pop_Edit"), {{"Inserisci", "Inserisci", insert},
                                                        {"Elimina1", "Elimina", [this] { del_buttClick(); }},
                                                        {"Modifica1", "Modifica", [this] { Modifica1Click(); }}});
    m_editor->SetConfirmKeys({ui->Edit_VERTICE1}, [this] { RETURN_BUTTClick(); });
    m_editor->BindPanel(ui->label_riga, {{TBoundaryVertices::cName, ui->Edit_VERTICE1}});
    m_receiver = std::make_unique<foundation::TCadReceiver>(*m_editor, kVertexCode, kVertexPick);
    m_receiver->BindSwitch(ui->cad_butt);
    // The CAD and the book are passed as functions, not as values: AttachCad and ResetForFile set
    // them after this binding is made, and a pointer copied here would stay null.
    m_receiver->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](std::int32_t status, const char *member) { check(status, member); },
        {[this](const foundation::TCadPoint &) { takeBookPoint(); },
         [this](const foundation::TCadPoint &at) {
             // The place clicked only serves to find the nearest vertex; the last function gives
             // back that vertex's own coordinates.
             m_editor->SelectPicked(NearestVertexRow(at.x, at.y), m_vertices.Count(), [this](int r) { selectRow(r); },
                                    [this](int r) {
                                        foundation::TCadPoint p;
                                        VertexPoint(r, p.x, p.y, p.z);
                                        return p;
                                    });
         },
         [this] { RemoveBlankRows(); }, [this] { EndCadInput(); }, [this] { return m_book != nullptr; },
         [this] { return m_book; }});
    m_editor->SetWindowRules(nullptr, ui->new_butt);
    m_editor->BindRows(&m_vertices.Rows(), kBoundaryWidths);
    m_editor->OnCurrentRowChanged([this](int row) { gridSpigoliSelectCell(row); });
    m_editor->AcceptDrops([this](const QMimeData *data) { return acceptsDrop(data); }, [this](const QMimeData *data) { dropRows(data); });
    // No to the save question: the boundary drawn as its file holds it, not as it was changed.
    m_editor->OnChangesGivenUp([this] {
        // Loaded without drawing, because LoadBoundary(true) would forget the group's handle
        // first. With the handle kept, the redraw below replaces the polygon that shows the
        // abandoned changes.
        LoadBoundary(false);
        if (m_vertices.Count() > 0) {
            RedrawBoundary(false);
        } else if (m_cad && m_group > 0) {
            // RedrawBoundary does nothing when there are no vertices, so if the file holds none
            // the polygon still in the drawing is erased here and its handle dropped.
            check(m_cad->Elimina_Gruppo_entita(m_group), "Elimina_Gruppo_entita");
            m_group = 0;
            m_editor->RedrawCad(false);
        }
    });
}

void TFormLimitDTM::FormCreate()
{
    foundation::PrepareGridForm(this, {ui->gridSpigoli}, ui->Edit_ricev);
    m_cad = nullptr;
    ResetForFile(QString(), false, nullptr);
}

void TFormLimitDTM::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

// Sets the editor up for a file, or empties it when FormClose passes no name and no book. It reads
// no vertices: LoadBoundary does that from the name stored here, so it must be called afterwards.
// The polygon's handle is forgotten, but the polygon itself is not erased from the drawing.
void TFormLimitDTM::ResetForFile(const QString &fileName, bool locked, foundation::IPointsBook *book)
{
    m_fileName = fileName;
    m_locked = locked;
    m_book = book;
    m_group = 0;
    m_receiver->Reset();
    m_batch = false;
    m_vertices.Clear();
    m_editor->ShowRows();
    ui->gridSpigoli->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->cad_butt->setChecked(true);
    ui->new_butt->setChecked(false);
    ui->Butt_ENQ->setEnabled(m_book != nullptr);
    ui->Edit_VERTICE1->clear();
    ui->label_riga->clear();
    m_textSize = BoundaryTextSize(settingsOf(fileName));
}

// --- rows and file ----------------------------------------------------------------------------

int TFormLimitDTM::currentRow() const
{
    return m_editor->CurrentRow();
}

void TFormLimitDTM::selectRow(int row)
{
    m_editor->SelectRow(row, [this](int r) { gridSpigoliSelectCell(r); });
}

// Without a book the answer is -1, which VertexPointRow treats like a name that was not found.
int TFormLimitDTM::rowOf(const QString &name) const
{
    return m_book ? m_book->RowOfPointName(name) : -1;
}

void TFormLimitDTM::LoadBoundary(bool draw)
{
    const QString message = m_vertices.LoadBoundary(m_fileName);
    m_editor->ShowRows();
    // A message does not stop the load: the rows that m_vertices holds after reading are shown and
    // can be drawn all the same.
    if (!message.isEmpty())
        dialogs::showError(this, message);
    // Row 0 stands for no vertex, and the selection stays there when the list is empty; otherwise
    // the first vertex becomes current.
    selectRow(0);
    if (m_vertices.Count() > 0)
        selectRow(1);
    if (draw)
        RedrawBoundaryAnew(true);
}

// Fails for a vertex number outside 1 to Count, for a missing book and for a name the book lacks.
// The row argument is overwritten in these cases too, so it must not be used after false.
bool TFormLimitDTM::VertexPointRow(int i, int &row) const
{
    row = (i >= 1 && i <= m_vertices.Count()) ? rowOf(m_vertices.Name(i)) : -1;
    return row > 0;
}

// Zeros can also be a real point's coordinates. Code that must tell a missing point from one at 0,
// 0, 0 calls VertexPointRow first, as the drawing and the inside selection do.
void TFormLimitDTM::VertexPoint(int i, double &E, double &N, double &Q) const
{
    E = N = Q = 0;
    int row = 0;
    if (VertexPointRow(i, row))
        m_book->GetPointENQ(row, E, N, Q);
}

void TFormLimitDTM::RemoveBlankRows()
{
    m_editor->SweepBlankRows();
}

void TFormLimitDTM::InsertRow()
{
    // With no current row the last vertex is made current first, so that a new row is asked for
    // from the end of the list.
    if (currentRow() < 1 && m_vertices.Count() > 0)
        selectRow(m_vertices.Count());
    m_editor->InsertBlankRow();
    // The book's current point is only proposed in the edit box; the row takes a name when
    // RETURN_BUTTClick confirms it.
    if (m_book)
        ui->Edit_VERTICE1->setText(m_book->PointName(m_book->CurrentPointRow()));
}

// --- commands ---------------------------------------------------------------------------------

void TFormLimitDTM::new_buttClick(bool fromUser)
{
    // Called with true by the button, the grid key and the menu, and with false by
    // RETURN_BUTTClick to go on with a run of new vertices. Rows left blank are swept first, so an
    // entry that was not confirmed does not stay in the list.
    RemoveBlankRows();
    // The button has already changed state when its click arrives, so released here means that the
    // user has just switched the run off.
    if (fromUser && !ui->new_butt->isChecked()) {
        EndCadInput();
        return;
    }
    InsertRow();
    // The proposal is selected: a name typed replaces it.
    if (isVisible()) {
        ui->Edit_VERTICE1->setFocus();
        ui->Edit_VERTICE1->selectAll();
    }
    StartVertexInput(true);
}

void TFormLimitDTM::StartVertexInput(bool newVertices)
{
    // A run of new vertices starts the input once; a vertex changed starts it for one point.
    if (newVertices)
        m_receiver->StartOnce(1, 1000000, txBoundary("Frontiera"),
                              txBoundary("Primo vertice") + QStringLiteral("|") + txBoundary("Altro Vertice"));
    else // one vertex changed: its point belongs to the row it was asked for
        m_receiver->StartRowInput(0, 1, txBoundary("Frontiera"), txBoundary("Modifica Vertice"));
}

void TFormLimitDTM::EndCadInput()
{
    ui->new_butt->setChecked(false);
    m_receiver->EndInput();
}

void TFormLimitDTM::listen()
{
    m_receiver->Listen();
}

void TFormLimitDTM::Modifica1Click()
{
    // Changes nothing yet: the row gets its new name when a point arrives and takeBookPoint
    // confirms it.
    StartVertexInput(false);
}

void TFormLimitDTM::RETURN_BUTTClick()
{
    const int row = m_editor->TargetRow();
    const QString name = ui->Edit_VERTICE1->text();
    // The book lookup is handed in as a function, so the vertex list can check names without
    // knowing the book. The check comes before the row test, so a bad name is reported even when
    // there is no row to write.
    const int code = m_vertices.CheckVertex(name, row, [this](const QString &n) { return rowOf(n); });
    if (code != checkOk) {
        ui->Edit_VERTICE1->setFocus();
        dialogs::showError(this, VertexCheckMessage(code));
        return;
    }
    if (row < 1)
        return;
    m_vertices.SetName(row, name);
    m_editor->ShowRowCells(row);
    ui->gridSpigoli->setFocus();
    listen();
    // The boundary is one polygon in the drawing, so a change to a single vertex means drawing the
    // whole of it again.
    DrawBoundary(false);
    if (!isVisible())
        return;
    // While the New button is down, each confirmed vertex opens the next row at once: confirming
    // P1 adds a blank row with a new proposal, until the button is released.
    if (ui->new_butt->isChecked())
        new_buttClick(false);
    else
        ui->new_butt->setChecked(false);
}

void TFormLimitDTM::del_buttClick()
{
    // The input ends before the deletion, because removing rows renumbers those below them.
    ui->new_butt->setChecked(false);
    EndCadInput();
    ui->gridSpigoli->setFocus();
    const int current = currentRow();
    if (m_vertices.Count() == 0 || current < 1)
        return;
    if (m_editor->DeleteSelectedRows(current, m_vertices.Count(), txBoundary("Saranno cancellate le righe n°"),
                                     [this](int top, int bottom) {
                                         m_vertices.Rows().RemoveRows(top, bottom);
                                         m_editor->ShowRows();
                                         // Selects the row that moved into the gap. Deleting 3 to
                                         // 5 of 8 selects 3, formerly 6; deleting 7 to 8 of 8
                                         // leaves six rows, so 6 is selected; deleting all of them
                                         // gives 0.
                                         selectRow(std::min(top, m_vertices.Count()));
                                     }))
        DrawBoundary(false);
}

// Only adds to the list: the caller shows the rows and draws once after its last name. Row 0 is
// passed to the check because the vertex has no row yet. A refused name shows its own message and
// the list stays as it was.
bool TFormLimitDTM::AppendCheckedVertex(const QString &name)
{
    const int code = m_vertices.CheckVertex(name, 0, [this](const QString &n) { return rowOf(n); });
    if (code != checkOk) {
        dialogs::showError(this, VertexCheckMessage(code));
        return false;
    }
    m_vertices.AddVertex(name);
    return true;
}

void TFormLimitDTM::Butt_ENQClick()
{
    if (!isVisible() || !m_book)
        return;
    // A running input goes on with the book shown or hidden: its points stay the boundary's.
    foundation::TogglePointsBook(*m_book, ui->Butt_ENQ, [this] { listen(); }, [this] { listen(); });
}

void TFormLimitDTM::Butt_selezionaPuntiInterniFrontieraClick()
{
    ui->new_butt->setChecked(false);
    // Blank rows would count as vertices in the test for three below, so they are swept first.
    RemoveBlankRows();
    if (m_vertices.Count() < 3 || !isVisible() || !m_book || !m_cad)
        return;
    if (!m_book->PointBookShown()) {
        listen();
        m_book->ShowPointBook(true);
        ui->Butt_ENQ->setChecked(true);
    }
    m_book->ClearRowSelection();
    // A vertex whose point is not in the book is left out of the polygon.
    int k = 0;
    double firstE = 0, firstN = 0, firstQ = 0;
    for (int i = 1; i <= m_vertices.Count(); ++i) {
        int row = 0;
        if (!VertexPointRow(i, row))
            continue;
        double E, N, Q;
        m_book->GetPointENQ(row, E, N, Q);
        if (++k == 1) {
            firstE = E;
            firstN = N;
            firstQ = Q;
        }
        check(m_cad->set_punto(E, N, Q, k), "set_punto");
    }
    // Points missing from the book can leave fewer than three even when the list has more. The
    // book's earlier row selection is already cleared by then.
    if (k < 3)
        return;
    // Closes the ring on the first point found, which need not be vertex 1. With A, B, C, D and A
    // missing from the book, B, C and D fill slots 1 to 3, B is repeated in slot 4 and the
    // selection is asked for with 4 points.
    check(m_cad->set_punto(firstE, firstN, firstQ, k + 1), "set_punto");
    m_book->SelectPointsInPolygon(k + 1);
}

void TFormLimitDTM::gridSpigoliSelectCell(int row)
{
    // selectRow may be asked for row 0 when the list is empty; no vertex belongs to it, so the
    // panel and the cursor are left alone.
    if (row < 1 || row > m_vertices.Count())
        return;
    foundation::TCadPoint at;
    VertexPoint(row, at.x, at.y, at.z);
    m_editor->MoveCursor(at);
    m_editor->ShowRow(row, m_vertices.Count(), [&](int c) { return m_vertices.Rows().Text(row, c); });
}

// --- drawing ----------------------------------------------------------------------------------

void TFormLimitDTM::DrawBoundary(bool eraseOnly)
{
    const int n = m_vertices.Count();
    if (n < 1 || !m_cad)
        return;
    // When the book is not set to 3D the elevations are flattened: a Q of 12.5 is sent as 0.
    // Without a book the factor stays 1.
    const double factor = m_book && !m_book->Draw3D() ? 0.0 : 1.0;
    m_editor->RedrawGroup(m_group, !m_batch, [&](kelvast::IComKelvast &cad) {
        // Cleared before anything new is drawn, so that after an erase, or when no point is found
        // or no handle comes back, m_group does not name a polygon that is gone.
        m_group = 0;
        if (eraseOnly)
            return;
        // Vertices missing from the book are left out, so no slot of the buffer is stale.
        int k = 0;
        for (int i = 1; i <= n; ++i) {
            int row = 0;
            if (!VertexPointRow(i, row))
                continue;
            double E, N, Q;
            m_book->GetPointENQ(row, E, N, Q);
            check(cad.set_punto(E, N, Q * factor, ++k), "set_punto");
        }
        // One point found is enough to ask for a polygon, so a boundary still being entered is
        // drawn from its first vertex.
        if (k > 0) {
            std::int32_t handle = 0;
            check(cad.Poligono(k, QString(), m_textSize, kBoundaryLayer, true, 0, &handle), "Poligono");
            if (handle > 0)
                m_group = handle;
        }
    });
}

void TFormLimitDTM::RedrawBoundary(bool zoom)
{
    const int n = m_vertices.Count();
    if (n < 1)
        return;
    // DrawBoundary hands this flag, negated, to RedrawGroup, and the redraw with the wanted zoom
    // follows once, after the block. The scope guard clears the flag even if an exception leaves
    // the block; otherwise later single edits would be drawn as if in a batch.
    m_batch = true;
    {
        auto leave = qScopeGuard([this] { m_batch = false; });
        selectRow(1);
        ui->ProgressBar1->setRange(1, n);
        // The polygon is drawn by a single call, so the bar goes straight to full.
        ui->ProgressBar1->setValue(n);
        DrawBoundary(false);
    }
    m_editor->RedrawCad(zoom);
}

void TFormLimitDTM::RedrawBoundaryAnew(bool zoom)
{
    // With no handle there is no earlier group to replace, so the boundary goes in as a new
    // polygon. This suits a fresh load; RedrawBoundary is the one that replaces what is already
    // drawn.
    m_group = 0;
    RedrawBoundary(zoom);
}

// Compares distances in plan only, leaving elevation out. For a pick at E 3, N 4, a vertex at 0, 0
// is 5 away and one at 3, 5 is 1 away, so the second is chosen. At equal distances the lower row
// wins, and 0 means there is nothing to choose from.
int TFormLimitDTM::NearestVertexRow(double x, double y) const
{
    if (!m_book || m_vertices.Count() == 0)
        return 0;
    int best = 0;
    double bestDistance = 1e300;
    for (int i = 1; i <= m_vertices.Count(); ++i) {
        double E, N, Q;
        VertexPoint(i, E, N, Q);
        const double d = std::hypot(E - x, N - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// --- the CAD event channel --------------------------------------------------------------------

void TFormLimitDTM::takeBookPoint()
{
    // The coordinates sent by the CAD are not used: a vertex is kept by its point's name, so the
    // book's current row decides. The name then takes the same path as a typed one, with the same
    // check, drawing and next row.
    const int current = m_book->CurrentPointRow();
    if (current < 1)
        return;
    ui->Edit_VERTICE1->setText(m_book->PointName(current));
    RETURN_BUTTClick();
}

// --- drops from the points book ---------------------------------------------------------------

bool TFormLimitDTM::acceptsDrop(const QMimeData *data) const
{
    foundation::TDraggedRows rows;
    // dropRows depends on this test for the book, since it reads the point names through m_book
    // without asking again.
    return m_book && foundation::DecodePointsBookRows(data, rows) && !rows.rows.empty();
}

void TFormLimitDTM::dropRows(const QMimeData *data)
{
    foundation::TDraggedRows dragged;
    if (!foundation::DecodeDraggedRows(data, dragged))
        return;
    RemoveBlankRows();
    // Names are appended after the last vertex in the order in which they were dragged. A refused
    // one does not stop those after it, and the drawing is renewed once, at the end.
    for (int r : dragged.rows)
        AppendCheckedVertex(m_book->PointName(r));
    m_editor->ShowRows();
    ui->gridSpigoli->setFocus();
    selectRow(m_vertices.Count());
    DrawBoundary(false);
}

// --- window -----------------------------------------------------------------------------------

void TFormLimitDTM::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { m_receiver->SyncSwitch(); });
}

bool TFormLimitDTM::FormCloseQuery()
{
    return m_editor->GridKeepsFocus();
}

void TFormLimitDTM::closeEvent(QCloseEvent *event)
{
    // Closing runs through three functions: the focus test, the save question, and FormClose,
    // which acts on the answer.
    m_editor->GuardSaveClose(
        event, [this] { return FormCloseQuery(); },
        [this] { return AskSaveConstraints(*m_editor, m_locked, m_fileName, m_vertices.Modified(), m_book); },
        [this](foundation::TSaveAnswer answer) { return FormClose(answer); });
}

// Returns false when CloseConstraintsEditor does not complete; the rows, the file name and the
// window then stay as they are.
bool TFormLimitDTM::FormClose(foundation::TSaveAnswer answer)
{
    EndCadInput();
    if (!CloseConstraintsEditor(answer, *m_editor, m_book, [this] {
        m_vertices.SaveBoundary(m_fileName);
        m_editor->StoreListingAndDrawing(m_fileName, txBoundary("FRONTIERA DTM"), m_vertices.Listing(),
                                         foundation::CompanionDxfName(m_fileName, QStringLiteral("FrontieraDTM")));
    }))
        return false;
    // Must come after the save, which still needs the file name and the vertices that this reset
    // clears.
    ResetForFile(QString(), false, nullptr);
    hide();
    return true;
}

} // namespace terrain
