/*
 * Edits one survey traverse: its vertices with their readings, the fixed data at both ends, the
 * compensation choices, and the drawing of the result in the CAD window. Input arrives by
 * keyboard, by codes from the CAD window, by points dragged from the points book, or by reading
 * the survey stations. It ends up in m_traverse, which is computed again at each drawing and
 * copied back to the fields, the grid and the status bar. ResetForFile must bind the file and the
 * companion forms before ShowTraverse loads a traverse. Closing compares the present state with
 * the one stored at loading, asks if needed, saves, and then returns the form to its empty state.
 */
#include "survey/forms/form_VERTPOL.h"

#include "ui_form_VERTPOL.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/DraggedRows.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/CadView.h"
#include "foundation/widgets/FormUtils.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_battute.h"
#include "survey/forms/form_stazioni.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScopeGuard>

namespace survey {

using drawing::TranslateText;
using foundation::FloatToText3;
using foundation::FloatToText5;
using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

namespace {

// Wait cursor tied to a scope. Qt keeps override cursors on a stack, so each set needs exactly one
// restore; the destructor gives it on early exits and exceptions too. Its users close the scope
// before opening an error dialog, so the dialog is shown with the normal cursor.
struct TVertexWait {
    TVertexWait() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TVertexWait() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The order matters: setupUi creates the widgets, bindHandlers connects them and creates m_editor,
// and FormCreate fills the grid through m_editor.
TFormVERTPOL::TFormVERTPOL(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::TFormVERTPOL>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defined here because the deletion of the Ui object needs its complete type, which comes from
// ui_form_VERTPOL.h.
TFormVERTPOL::~TFormVERTPOL() = default;

foundation::TStringGrid *TFormVERTPOL::Grid() const
{
    return ui->gridVerticiPol;
}

// Connects the widgets and gives m_editor the callbacks it works with. The callbacks capture this
// and read the members when called, so a traverse, CAD pointer or companion form replaced later is
// picked up without binding again.
void TFormVERTPOL::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->Butt_ENQ, &QToolButton::clicked, this, [this] { Butt_ENQClick(); });
    connectHandler(ui->butt_Leggi_dati, &QToolButton::clicked, this, [this] { butt_Leggi_datiClick(); });
    connectHandler(ui->butt_esegui_calcoli, &QToolButton::clicked, this, [this] { butt_esegui_calcoliClick(); });
    connectHandler(ui->cad_butt, &QToolButton::clicked, this, [this] { cad_buttClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { RedrawTraverse(false); });
    // The menu actions go through the buttons, so both ways run the same code, and a disabled
    // button also stops its action, since click() does nothing on it.
    connectHandler(ui->Inserisci, &QAction::triggered, this, [this] { ui->new_butt->click(); });
    connectHandler(ui->Elimina1, &QAction::triggered, this, [this] { ui->del_butt->click(); });
    connectHandler(ui->Modifica1, &QAction::triggered, this, [this] { ui->Edit_Dist_I->setFocus(); });
    // Qt counts grid rows from 0, the traverse from 1: Qt row 2 is vertex 3. With no current cell
    // Qt passes -1, which becomes 0 and leaves the edit fields as they are.
    connectHandler(ui->gridVerticiPol, &QTableWidget::currentCellChanged, this,
                   [this](int row, int, int, int) { gridVerticiPolSelectCell(row + 1); });
    connectHandler(ui->gridVerticiPol, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu Pop_Edit(this);
        Pop_Edit.setObjectName(QStringLiteral("Pop_Edit"));
        Pop_Edit.addActions({ui->Inserisci, ui->Elimina1, ui->Modifica1});
        Pop_Edit.exec(ui->gridVerticiPol->viewport()->mapToGlobal(at));
    });
    // The activated signal comes from a choice by the user, not from setCurrentIndex. That lets
    // gridVerticiPolSelectCell show a row's station without writing the row back at once.
    connectHandler(ui->lista_stazioni, &QComboBox::activated, this, [this](int) {
        ui->gridVerticiPol->setFocus();
        ui->RETURN_BUTT->click();
    });
    // The clicked signal is not sent by setChecked. Code that sets these boxes itself has to call
    // CheckOrAClick or CheckOrBClick afterwards, or the wrong fields stay enabled.
    connectHandler(ui->CheckOrA, &QCheckBox::clicked, this, [this] { CheckOrAClick(); });
    connectHandler(ui->CheckOrB, &QCheckBox::clicked, this, [this] { CheckOrBClick(); });
    connectHandler(ui->pick1, &QToolButton::clicked, this, [this] { pickClick(cadKeyStart); });
    connectHandler(ui->Pick2, &QToolButton::clicked, this, [this] { pickClick(cadKeyStartOrientation); });
    connectHandler(ui->Pick3, &QToolButton::clicked, this, [this] { pickClick(cadKeyEnd); });
    connectHandler(ui->Pick4, &QToolButton::clicked, this, [this] { pickClick(cadKeyEndOrientation); });
    // Changing tab also changes what the CAD window is listened to for: the confirm code, and only
    // while Edit_ricev is enabled.
    connectHandler(ui->PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (ui->PageControl1->currentWidget() == ui->TabCalcolo)
            ui->Lista_Compensazioni->setFocus();
        if (ui->Edit_ricev->isEnabled())
            m_editor->Listen(cadKeyConfirm);
    });
    m_editor = new foundation::TGridEditor(this, ui->gridVerticiPol);
    // No to the save question: the traverse drawn as its file holds it, not as it was changed.
    m_editor->OnChangesGivenUp([this] {
        LoadTraverse(false);
        if (m_traverse.VertexCount() > 0) {
            RedrawTraverse(false);
        } else if (m_cad && m_group > 0) {
            // RedrawTraverse returns at once for a traverse without vertices and would leave the
            // old drawing in place. Its group is therefore erased here and its number set to 0,
            // which stands for nothing drawn.
            check(m_cad->Elimina_Gruppo_entita(m_group), "Elimina_Gruppo_entita");
            m_group = 0;
            m_editor->RedrawCad(false);
        }
    });
    m_editor->GuardConfirmButton(ui->RETURN_BUTT);
    m_editor->SetGridKeys(
        ui->Edit_Dist_I, [this] { ui->Inserisci->trigger(); }, [this] { ui->Elimina1->trigger(); },
        [this] { gridVerticiPolEnter(); }, QStringLiteral("-"), QStringLiteral("."));
    m_editor->BindPanel(nullptr, {});
    // The rows' life: "Nuovo" writes its row at once (the list's first station, no readings), so
    // no row waits to be confirmed.
    foundation::TRowStore rows;
    rows.count = [this] { return m_traverse.VertexCount(); };
    rows.open = [this](int after) { return m_traverse.InsertRowAfter(after); };
    rows.refresh = [this] { refreshGrid(); };
    rows.show = [this](int r) { gridVerticiPolSelectCell(r); };
    rows.showNone = [this] { clearEdits(); };
    m_editor->BindRowLife(std::move(rows));
    // A confirm key in a field of the row panel writes that row; one in a field of the fixed data
    // runs the whole calculation instead.
    m_editor->SetConfirmKeys({ui->Edit_Dist_I, ui->Edit_Ang_I, ui->Edit_DZ_I, ui->Edit_Dist_A, ui->Edit_Ang_A, ui->Edit_DZ_A,
                              ui->Edit_AngoloV, ui->Edit_Azimut},
                             [this] {
                                 ui->gridVerticiPol->setFocus();
                                 ui->RETURN_BUTT->click();
                             });
    m_editor->SetConfirmKeys({ui->edit_Ea, ui->edit_Na, ui->edit_Qa, ui->edit_AzimutA, ui->edit_NomeOrA, ui->edit_OrEa, ui->edit_OrNa,
                              ui->edit_LetturaangA, ui->edit_Eb, ui->edit_Nb, ui->edit_Qb, ui->edit_AzimutB, ui->edit_NomeOrB,
                              ui->edit_OrEb, ui->edit_OrNb, ui->edit_LetturaangB},
                             [this] { butt_esegui_calcoliClick(); });
    // The codes its inputs send their points with: taken only as points of an input it runs.
    m_editor->DeclareInputCodes({cadKeyStart, cadKeyStartOrientation, cadKeyEnd, cadKeyEndOrientation});
    // The CAD pointer is given as a function because it is still null at this point and AttachCad
    // sets it later. Codes received through Edit_ricev end in Edit_ricevKeyPress.
    m_editor->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](int32_t status, const char *member) { check(status, member); },
        [this](int code) { Edit_ricevKeyPress(code); }, [] { return foundation::ProgramDataFile(QStringLiteral(".WCP")); });
    ui->gridVerticiPol->installEventFilter(this);
    // These are the fields a point can fill, with its name, E, N and elevation. The azimuth and
    // reading fields are left out, as a dragged point supplies neither.
    for (QWidget *w : {static_cast<QWidget *>(ui->edit_Ea), static_cast<QWidget *>(ui->edit_Na), static_cast<QWidget *>(ui->edit_Qa),
                       static_cast<QWidget *>(ui->edit_Eb), static_cast<QWidget *>(ui->edit_Nb), static_cast<QWidget *>(ui->edit_Qb),
                       static_cast<QWidget *>(ui->edit_NomeOrA), static_cast<QWidget *>(ui->edit_OrEa),
                       static_cast<QWidget *>(ui->edit_OrNa), static_cast<QWidget *>(ui->edit_NomeOrB),
                       static_cast<QWidget *>(ui->edit_OrEb), static_cast<QWidget *>(ui->edit_OrNb)}) {
        w->setAcceptDrops(true);
        w->installEventFilter(this);
    }
    // The orientation point's fields are disabled while its box is clear, and a disabled field
    // gets no drop: its group takes it for them.
    for (QWidget *w : {static_cast<QWidget *>(ui->GroupVincoliA), static_cast<QWidget *>(ui->GroupVincoliB)}) {
        w->setAcceptDrops(true);
        w->installEventFilter(this);
    }
}

void TFormVERTPOL::FormCreate()
{
    foundation::PrepareForm(this);
    ui->PageControl1->setCurrentWidget(ui->TabVertici);
    // The row height follows the form's font: a font 13 pixels high gives rows of 20.
    ui->gridVerticiPol->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 7);
    ui->gridVerticiPol->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Deletion works on one range from a top row to a bottom row, so the selection must not have
    // gaps.
    ui->gridVerticiPol->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_cad = nullptr;
    ui->Edit_ricev->setEnabled(false);
    // Starts the form in the same empty state that closing leaves. It needs m_editor, because it
    // refreshes the grid.
    ResetForFile(QString(), false, nullptr, nullptr, nullptr);
}

// Passes on the status returned by a CAD call; member is the name of the call that returned it.
void TFormVERTPOL::check(int32_t status, const char *member)
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

// --- binding ---------------------------------------------------------------------------------

void TFormVERTPOL::AttachCad(kelvast::IComKelvast *cad)
{
    // Null is accepted and leaves the form without a CAD window: DrawTraverse then computes the
    // traverse and draws nothing.
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

// Binds the form to a file and its companion forms, or empties it when called with an empty name
// and null pointers. The companions are kept as plain pointers, so they must stay alive until the
// next call. An empty file name makes LoadTraverse return without reading and the save steps treat
// the form as having nothing to save. The number of the drawn group is forgotten here, not erased
// from the CAD window.
void TFormVERTPOL::ResetForFile(const QString &fileName, bool nested, TFormCoord *points, TFormBattute *readings,
                                TFormStazioni *stations)
{
    m_inputMode = 0;
    m_pickCode = 0;
    m_group = 0;
    m_fileName = fileName;
    m_nested = nested;
    m_points = points;
    m_readings = readings;
    m_stations = stations;
    ui->new_butt->setChecked(false);
    m_roto = foundation::TMatriceRotoTrasla{};
    // Replaced before refreshGrid, traverseToConstraints and showErrors run, since they show what
    // m_traverse holds.
    m_traverse = TTraverse{};
    ui->CheckOrA->setChecked(false);
    ui->CheckOrB->setChecked(false);
    // Filled before clearEdits, which selects the first station of this list.
    ui->lista_stazioni->clear();
    if (m_stations && m_stations->List().StationCount() > 0)
        ui->lista_stazioni->addItems(m_stations->List().Names());
    ui->Butt_ENQ->setEnabled(m_points != nullptr);
    foundation::KeepButtonWithPointsBook(ui->Butt_ENQ, m_points);
    // Only the state of the button is set here. The CAD link itself is switched when the form is
    // shown and FormShow reads this state.
    ui->cad_butt->setChecked(true);
    m_live = true;
    refreshGrid();
    ui->gridVerticiPol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_settings = ReadTraverseDrawSettings(fileName);
    traverseToConstraints();
    clearEdits();
    showErrors();
    CheckOrAClick();
    CheckOrBClick();
}

// Reads the traverse named in m_record and shows it, with a drawing if draw is true. A damaged
// file is reported, and the form goes on with what was loaded. Without a file name nothing
// changes.
void TFormVERTPOL::LoadTraverse(bool draw)
{
    if (m_fileName.isEmpty())
        return;
    {
        // The block ends the life of the file object before the drawing starts, which lets pending
        // messages run.
        foundation::TBigIniFile file(m_fileName);
        m_traverse.Load(file, m_record.name);
        if (!file.DamageMessage().isEmpty())
            dialogs::showError(this, file.DamageMessage());
    }
    traverseToConstraints();
    CheckOrAClick();
    CheckOrBClick();
    refreshGrid();
    if (m_traverse.VertexCount() > 0)
        selectRow(1);
    if (draw)
        RedrawTraverse(true);
    // Taken after the drawing, because drawing computes the traverse and writes the results back.
    // A state taken earlier could differ from the form as it stands and make closing ask about
    // changes nobody made.
    m_savedState = traverseState();
    m_recomputed = false;
}

// Flattens the traverse into a list of texts that can be compared with ==. It first copies the
// fields into m_traverse, so a value typed but not yet used in a calculation counts too. The order
// is fixed: the cells row by row, then 21 texts for the two ends and the compensation (14 numbers,
// 2 flags with 2 names, 3 choices). An added row therefore makes the list longer by
// kTraverseColumns.
QStringList TFormVERTPOL::traverseState()
{
    constraintsToTraverse();
    QStringList state;
    for (int r = 1; r <= m_traverse.VertexCount(); ++r)
        for (int c = 0; c < kTraverseColumns; ++c)
            state << m_traverse.Cell(r, c);
    // Seventeen significant digits tell any two different doubles apart: 0.1 becomes
    // 0.10000000000000001. With fewer digits a very small change of a coordinate could pass as no
    // change.
    for (const TTraverseEnd *e : {&m_traverse.start, &m_traverse.end})
        for (double v : {e->E, e->N, e->Q, e->azimuth, e->orE, e->orN, e->reading})
            state << QString::number(v, 'g', 17);
    for (const TTraverseEnd *e : {&m_traverse.start, &m_traverse.end})
        state << QString::number(e->fromPoint) << e->pointName;
    const TTraverseCompensation &k = m_traverse.compensation;
    state << QString::number(k.angular) << QString::number(k.linear) << QString::number(k.elevation);
    return state;
}

// Opens one traverse of the bound file. A nested form leaves title, new drawing and showing alone
// and only loads. Otherwise show() comes before the load, so that a form that was hidden has run
// FormShow, and with it the switch of the CAD link, when the first drawing is made.
void TFormVERTPOL::ShowTraverse(const alignment::TAxisRecord &traverse)
{
    ui->new_butt->setChecked(false);
    // Set before LoadTraverse, which finds the traverse in the file by this name.
    m_record = traverse;
    if (!m_nested) {
        setWindowTitle(TranslateText(QStringLiteral("POLIGONALE")) + QStringLiteral(" = ") + traverse.name);
        if (m_cad)
            check(m_cad->Nuovo_disegno(foundation::ProjectDisFileName(platform::changeFileExt(m_fileName, QString()))),
                  "Nuovo_disegno");
        platform::winmsg::letMessagesThrough();
        show();
    }
    LoadTraverse(true);
}

// --- fields and grid -------------------------------------------------------------------------

void TFormVERTPOL::constraintsToTraverse()
{
    // The fields are the master copy: this overwrites the fixed data in m_traverse, disabled
    // fields included. Code that changes these data in m_traverse directly must call
    // traverseToConstraints before the next drawing or calculation, or the change is lost. The
    // arguments go by position, so both calls must keep the order of the parameters.
    auto read = [](TTraverseEnd &e, foundation::TRedit *E, foundation::TRedit *N, foundation::TRedit *Q, foundation::TRedit *az,
                   QCheckBox *from, QLineEdit *name, foundation::TRedit *orE, foundation::TRedit *orN, foundation::TRedit *reading) {
        e.E = E->Getvalore();
        e.N = N->Getvalore();
        e.Q = Q->Getvalore();
        e.azimuth = az->Getvalore();
        e.fromPoint = from->isChecked();
        e.pointName = name->text();
        e.orE = orE->Getvalore();
        e.orN = orN->Getvalore();
        e.reading = reading->Getvalore();
    };
    read(m_traverse.start, ui->edit_Ea, ui->edit_Na, ui->edit_Qa, ui->edit_AzimutA, ui->CheckOrA, ui->edit_NomeOrA, ui->edit_OrEa,
         ui->edit_OrNa, ui->edit_LetturaangA);
    read(m_traverse.end, ui->edit_Eb, ui->edit_Nb, ui->edit_Qb, ui->edit_AzimutB, ui->CheckOrB, ui->edit_NomeOrB, ui->edit_OrEb,
         ui->edit_OrNb, ui->edit_LetturaangB);
    // Items 0, 1 and 2 of the list are the angular, linear and elevation compensation.
    // traverseToConstraints relies on the same order.
    auto on = [this](int i) { return ui->Lista_Compensazioni->item(i)->checkState() == Qt::Checked; };
    m_traverse.compensation = {on(0), on(1), on(2)};
}

// The reverse of constraintsToTraverse, with the same order of fields. It sets the orientation
// boxes but does not enable or disable the fields that depend on them; loading and reading the
// survey call CheckOrAClick and CheckOrBClick after it for that.
void TFormVERTPOL::traverseToConstraints()
{
    auto write = [](const TTraverseEnd &e, foundation::TRedit *E, foundation::TRedit *N, foundation::TRedit *Q, foundation::TRedit *az,
                    QCheckBox *from, QLineEdit *name, foundation::TRedit *orE, foundation::TRedit *orN, foundation::TRedit *reading) {
        E->Setvalore(e.E);
        N->Setvalore(e.N);
        Q->Setvalore(e.Q);
        az->Setvalore(e.azimuth);
        from->setChecked(e.fromPoint);
        name->setText(e.pointName);
        orE->Setvalore(e.orE);
        orN->Setvalore(e.orN);
        reading->Setvalore(e.reading);
    };
    write(m_traverse.start, ui->edit_Ea, ui->edit_Na, ui->edit_Qa, ui->edit_AzimutA, ui->CheckOrA, ui->edit_NomeOrA, ui->edit_OrEa,
          ui->edit_OrNa, ui->edit_LetturaangA);
    write(m_traverse.end, ui->edit_Eb, ui->edit_Nb, ui->edit_Qb, ui->edit_AzimutB, ui->CheckOrB, ui->edit_NomeOrB, ui->edit_OrEb,
          ui->edit_OrNb, ui->edit_LetturaangB);
    const bool on[3] = {m_traverse.compensation.angular, m_traverse.compensation.linear, m_traverse.compensation.elevation};
    for (int i = 0; i < 3; ++i)
        ui->Lista_Compensazioni->item(i)->setCheckState(on[i] ? Qt::Checked : Qt::Unchecked);
}

// Shows the errors m_traverse holds at the moment, so it is called after a computation or after
// the traverse has been replaced.
void TFormVERTPOL::showErrors()
{
    ui->edit_ErrorAng->setText(FloatToText5(m_traverse.ErrorAng()));
    ui->edit_ErrorLinear->setText(FloatToText3(m_traverse.ErrorLinear()));
    ui->edit_ErrorQuota->setText(FloatToText3(m_traverse.ErrorQuota()));
}

// Rebuilds the grid from m_traverse. Row 0 in the callback asks for the headers, rows from 1 for
// the vertices.
void TFormVERTPOL::refreshGrid()
{
    const auto &headers = TraverseColumnHeaders();
    m_editor->ShowList(m_traverse.VertexCount(), kTraverseColumns,
                       [this, &headers](int c, int r) { return r == 0 ? headers[static_cast<std::size_t>(c)] : m_traverse.Cell(r, c); },
                       {40, 40});
    QHeaderView *h = ui->gridVerticiPol->horizontalHeader();
    h->resizeSection(0, 40);
    // The second column takes the width the grid has left, but at least 60: a grid 300 wide gives
    // it 236, one 100 wide gives 60 instead of 36.
    h->resizeSection(1, std::max(60, ui->gridVerticiPol->width() - 64));
    // The columns from tvcBackDistance on are filled but hidden; their values are read and edited
    // in the panel.
    for (int c = tvcBackDistance; c < kTraverseColumns; ++c)
        ui->gridVerticiPol->setColumnHidden(c, true);
}

// Writes the values into the cells that exist and leaves the number of rows alone, so the grid
// must already have one row for each vertex. It then fills the panel again, since new cell values
// do not move the current row and send no signal for it.
void TFormVERTPOL::showComputedRows()
{
    for (int r = 1; r <= m_traverse.VertexCount(); ++r)
        for (int c = 0; c < kTraverseColumns; ++c)
            ui->gridVerticiPol->SetCells(c, r, m_traverse.Cell(r, c));
    const int row = currentRow();
    if (row >= 1 && row <= m_traverse.VertexCount())
        gridVerticiPolSelectCell(row);
}

int TFormVERTPOL::currentRow() const
{
    return m_editor->CurrentRow();
}

void TFormVERTPOL::selectRow(int row)
{
    m_editor->SelectRow(row, [this](int r) { gridVerticiPolSelectCell(r); });
}

// new_buttClick depends on these values: what is left in the panel here, the first station and
// zeros, is what it then writes into the new row.
void TFormVERTPOL::clearEdits()
{
    if (ui->lista_stazioni->count() > 0)
        ui->lista_stazioni->setCurrentIndex(0);
    for (foundation::TRedit *e : {ui->Edit_AngoloV, ui->Edit_Azimut, ui->Edit_Dist_I, ui->Edit_Ang_I, ui->Edit_DZ_I, ui->Edit_Dist_A,
                                  ui->Edit_Ang_A, ui->Edit_DZ_A})
        e->Setvalore(0.0);
}

// Shows a row in the panel and moves the CAD cursor to its vertex. A row outside 1 to the vertex
// count leaves the panel unchanged.
void TFormVERTPOL::gridVerticiPolSelectCell(int row)
{
    const TTraversePoint p = m_traverse.Point(row);
    m_editor->MoveCursor({p.E, p.N, p.Q});
    if (row < 1 || row > m_traverse.VertexCount())
        return;
    const TVERTPOLIGGrid r = m_traverse.GetRow(row);
    const int at = ui->lista_stazioni->findText(r.vertex);
    // A station found at index 3 is shown as 3. A name not in the list shows index 0, and an empty
    // list gives -1, no choice at all.
    ui->lista_stazioni->setCurrentIndex(at >= 0 ? at : (ui->lista_stazioni->count() > 0 ? 0 : -1));
    ui->Edit_AngoloV->Setvalore(r.vertexAngle);
    ui->Edit_Azimut->Setvalore(r.azimuth);
    ui->Edit_Dist_I->Setvalore(r.backDistance);
    ui->Edit_Ang_I->Setvalore(r.backReading);
    ui->Edit_DZ_I->Setvalore(r.backDZ);
    ui->Edit_Dist_A->Setvalore(r.forwardDistance);
    ui->Edit_Ang_A->Setvalore(r.forwardReading);
    ui->Edit_DZ_A->Setvalore(r.forwardDZ);
    updateStatusBar();
}

// The first panel reads, for example, 2/5 for the second of five vertices. The length is the one
// cumulated up to the last vertex, whatever row is current.
void TFormVERTPOL::updateStatusBar()
{
    const int row = currentRow();
    const int n = m_traverse.VertexCount();
    ui->StatusPanel1->setText(QString::number(row) + QStringLiteral("/") + QString::number(n));
    ui->StatusPanel2->setText(row >= 1 && row <= n
                                  ? TranslateText(QStringLiteral("Vert.")) + QStringLiteral(" : ") + m_traverse.Cell(row, tvcVertex)
                                  : QString());
    // The state and the total length each in a panel of its own, not run together.
    ui->StatusPanel3->setText(m_traverse.StateText());
    ui->StatusPanel4->setText(QStringLiteral("Sv. ") + FloatToText3(m_traverse.CumulativeLength(n)));
}

// --- commands --------------------------------------------------------------------------------

void TFormVERTPOL::RETURN_BUTTClick()
{
    // Rows count from 1, so an empty traverse has no row that passes the test below and nothing is
    // written.
    const int row = m_editor->TargetRow();
    if (row < 1 || row > m_traverse.VertexCount())
        return;
    // The row is built anew from the panel, not changed in place. The panel must therefore already
    // show this row's other values, which gridVerticiPolSelectCell sees to when the current row
    // changes.
    TVERTPOLIGGrid r;
    r.number = row;
    r.vertex = ui->lista_stazioni->currentText();
    r.vertexAngle = ui->Edit_AngoloV->Getvalore();
    r.azimuth = ui->Edit_Azimut->Getvalore();
    r.backDistance = ui->Edit_Dist_I->Getvalore();
    r.backReading = ui->Edit_Ang_I->Getvalore();
    r.backDZ = ui->Edit_DZ_I->Getvalore();
    r.forwardDistance = ui->Edit_Dist_A->Getvalore();
    r.forwardReading = ui->Edit_Ang_A->Getvalore();
    r.forwardDZ = ui->Edit_DZ_A->Getvalore();
    m_traverse.SetRow(row, r);
    for (int c = 0; c < kTraverseColumns; ++c)
        ui->gridVerticiPol->SetCells(c, row, m_traverse.Cell(row, c));
    ui->gridVerticiPol->setFocus();
    // Computes the traverse with the new row before its coordinates are used below.
    DrawTraverse(false);
    // The readings of a row move its vertex and every one after it: what moved beyond what the
    // CAD window shows is brought into view.
    if (isVisible() && m_traverse.HasCoordinates())
        foundation::CadShowAllOf(m_cad, m_traverse.VertexCount() - row + 1, [this, row](int i) {
            // i counts from 1 over this vertex and those after it. For row 3 of 7 the count is 5,
            // and i from 1 to 5 gives vertices 3 to 7. The points go through m_roto, the same
            // transformation handed to the drawing, so they match what is on screen.
            const TTraversePoint v = m_traverse.Point(row + i - 1);
            const foundation::TRpoint p = foundation::ApplyRotoTranslation(foundation::TRpoint{v.E, v.N, v.Q}, m_roto);
            return QPointF(p.x, p.y);
        });
    updateStatusBar();
}

void TFormVERTPOL::new_buttClick()
{
    // After the row chosen, written at once.
    m_editor->RowLife()->Open();
    // Opening a row can show it in the panel, so the panel is cleared after that and before
    // RETURN_BUTTClick writes it to the row and draws.
    clearEdits();
    RETURN_BUTTClick();
}

void TFormVERTPOL::del_buttClick()
{
    // A pick still running is ended first, so the grid listens again for the nearest vertex and
    // not for a point of the fixed data.
    endPickInput();
    const int current = currentRow();
    if (!m_editor->DeleteSelectedRows(current, m_traverse.VertexCount(),
                                      TranslateText(QStringLiteral("Sei sicuro di cancellare le righe")) + QStringLiteral(" n°"),
                                      [this](int top, int bottom) { m_traverse.DeleteRows(top, bottom); }))
        return;
    ui->gridVerticiPol->setFocus();
    // Must come before showComputedRows, which copies values that this call computes.
    DrawTraverse(false);
    // The rows after the deleted ones are computed again without them: the grid and the edit
    // bar show those values, not the ones computed while the deleted rows were there.
    showComputedRows();
    updateStatusBar();
}

// Shows or hides the points book. The book's real visibility decides, not the state of the button,
// and the button is then set to match; with the form hidden or no book bound it is simply
// released.
void TFormVERTPOL::Butt_ENQClick()
{
    if (!isVisible() || !m_points) {
        ui->Butt_ENQ->setChecked(false);
        return;
    }
    if (m_points->isVisible()) {
        ui->Butt_ENQ->setChecked(false);
        m_points->hide();
        m_editor->Listen(cadKeyNearest);
        // The focus goes to a widget of the tab in view.
        if (ui->PageControl1->currentWidget() == ui->TabVertici)
            ui->gridVerticiPol->setFocus();
        else
            ui->Lista_Compensazioni->setFocus();
    } else {
        m_editor->Listen(cadKeyNearest);
        m_points->show();
        ui->Butt_ENQ->setChecked(true);
    }
}

void TFormVERTPOL::butt_Leggi_datiClick()
{
    endPickInput();
    if (!m_stations) {
        dialogs::showError(this, TranslateText(QStringLiteral("Nessuna stazione definita !")));
        return;
    }
    QStringList missing;
    bool read = false;
    {
        TVertexWait wait;
        // Supplies the readings of one station when the traverse asks for them. It does so by
        // selecting the station in the readings form, so that form ends up on the last station
        // asked for. Without a readings form each station has an empty list.
        TTraverse::TReadingsOf readingsOf = [this](const TSurveyStation &station) {
            QList<TSurveyReading> out;
            if (!m_readings)
                return out;
            m_readings->SelectStationByName(station.name);
            const TReadingBook &book = m_readings->Book();
            // Readings start at row 1 and stop before RowCount: a count of 4 gives rows 1, 2 and
            // 3.
            for (int r = 1; r < book.RowCount(); ++r)
                out << book.GetReadingRow(r);
            return out;
        };
        read = m_traverse.ReadTraverseFromSurvey(m_stations->List(), readingsOf, missing);
    }
    // Set before the result is tested, so a reading that failed also counts as a change when the
    // form is closed.
    m_recomputed = true;
    // The fixed data in m_traverse go to the fields now, because the drawing below starts by
    // copying the fields back into m_traverse.
    traverseToConstraints();
    CheckOrAClick();
    CheckOrBClick();
    if (!read) {
        dialogs::showError(this, TranslateText(QStringLiteral("Numero Vertici inferiori a tre")));
        updateStatusBar();
        return;
    }
    if (!missing.isEmpty())
        dialogs::showError(this, TranslateText(QStringLiteral("Vertici non presenti nell'elenco delle stazioni")) + QStringLiteral(" : ")
                                     + missing.join(QStringLiteral(", ")));
    refreshGrid();
    selectRow(std::max(1, std::min(currentRow(), m_traverse.VertexCount())));
    RedrawTraverse(true);
}

// Takes the fixed data from the fields, computes, and shows the result. Points picked in the CAD
// window or dropped from the points book end here too, so the calculation tab comes forward after
// them.
void TFormVERTPOL::butt_esegui_calcoliClick()
{
    ui->PageControl1->setCurrentWidget(ui->TabCalcolo);
    // Asked for explicitly because the tab signal is not sent when the calculation tab is already
    // the current one.
    m_editor->Listen(cadKeyConfirm);
    constraintsToTraverse();
    bool computed = false;
    {
        TVertexWait wait;
        computed = m_traverse.ComputeTraverse();
    }
    traverseToConstraints();
    showErrors();
    // A computation that failed changes nothing to be saved: closing asks only after a change.
    if (!computed) {
        updateStatusBar();
        // Tells the two failures apart by the vertex count: with 2 vertices the message is about
        // too few, with 3 or more about sides of zero length.
        dialogs::showError(this, m_traverse.VertexCount() < 3
                                     ? TranslateText(QStringLiteral("Numero vertici inferiore a tre"))
                                     : TranslateText(QStringLiteral("Poligonale non calcolabile: lati di lunghezza nulla")));
        return;
    }
    m_recomputed = true;
    // The panel shows the recomputed values of the rows.
    const int row = currentRow();
    showComputedRows();
    selectRow(m_traverse.VertexCount());
    selectRow(1);
    selectRow(row);
    RedrawTraverse(true);
    ui->Lista_Compensazioni->setFocus();
}

// While a point is being picked, the code of that pick is the one to listen for; otherwise it is
// the nearest vertex. Switching the link off and on thus keeps a running pick.
void TFormVERTPOL::cad_buttClick()
{
    m_editor->SwitchCad(ui->cad_butt->isChecked(), true, m_inputMode == 0 ? cadKeyNearest : m_pickCode);
}

// Runs when the grid is entered and at the end of a pick. With Edit_ricev disabled there is
// nothing to listen through, and nothing is done.
void TFormVERTPOL::gridVerticiPolEnter()
{
    if (ui->Edit_ricev->isEnabled())
        m_editor->Listen(m_inputMode == 0 ? cadKeyNearest : m_pickCode);
}

// An end is oriented either by a point with its reading or by a typed azimuth, so the two sets of
// fields are enabled in turn. The disabled ones keep their values and are still copied to
// m_traverse, where fromPoint tells which set applies.
void TFormVERTPOL::CheckOrAClick()
{
    const bool on = ui->CheckOrA->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(ui->edit_NomeOrA), static_cast<QWidget *>(ui->edit_OrEa),
                       static_cast<QWidget *>(ui->edit_OrNa), static_cast<QWidget *>(ui->edit_LetturaangA)})
        w->setEnabled(on);
    ui->edit_AzimutA->setEnabled(!on);
}

// The same exchange for the closing end of the traverse.
void TFormVERTPOL::CheckOrBClick()
{
    const bool on = ui->CheckOrB->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(ui->edit_NomeOrB), static_cast<QWidget *>(ui->edit_OrEb),
                       static_cast<QWidget *>(ui->edit_OrNb), static_cast<QWidget *>(ui->edit_LetturaangB)})
        w->setEnabled(on);
    ui->edit_AzimutB->setEnabled(!on);
}

// Starts the input of one point of the fixed data. The code is remembered in m_pickCode and comes
// back through Edit_ricevKeyPress, where it selects the fields to fill.
void TFormVERTPOL::pickClick(int code)
{
    m_inputMode = 1;
    m_pickCode = code;
    // An orientation point makes sense only with its box ticked, so the pick ticks it and enables
    // the fields.
    if (code == cadKeyStartOrientation) {
        ui->CheckOrA->setChecked(true);
        CheckOrAClick();
    } else if (code == cadKeyEndOrientation) {
        ui->CheckOrB->setChecked(true);
        CheckOrBClick();
    }
    if (m_cad)
        m_editor->StartCommandInput(-1, 0, 1, code, TranslateText(QStringLiteral("VINCOLI POLIGONALE")),
                                  TranslateText(QStringLiteral("Punto")));
}

void TFormVERTPOL::endPickInput()
{
    if (m_inputMode == 0)
        return;
    ui->new_butt->setChecked(false);
    // Mode and code are cleared before pending messages are let through: a handler that runs in
    // between then finds no pick under way. The call to gridVerticiPolEnter at the end also relies
    // on this to ask for the nearest vertex.
    m_inputMode = 0;
    m_pickCode = 0;
    platform::winmsg::letMessagesThrough();
    m_editor->EndPointInput();
    gridVerticiPolEnter();
}

// Receives the codes sent from the CAD window. The cursor position is read once, before the
// switch, and serves every code that needs a point.
void TFormVERTPOL::Edit_ricevKeyPress(int code)
{
    const foundation::TCadPoint at = m_editor->ReadCursor();
    switch (code) {
    case cadKeyConfirm:
        // On the calculation tab a confirm writes no row, as the row panel is not what the user is
        // working on.
        if (ui->PageControl1->currentWidget() == ui->TabVertici)
            ui->RETURN_BUTT->click();
        break;
    case cadKeyNearest: {
        const int row = m_traverse.NearestVertex(at.x, at.y);
        // A result of 0 means no vertex was found, and the current row stays.
        if (row > 0) {
            selectRow(row);
            const TTraversePoint p = m_traverse.Point(row);
            m_editor->MoveCursor({p.E, p.N, p.Q});
        }
        break;
    }
    case cadKeyStart:
        ui->edit_Ea->Setvalore(at.x);
        ui->edit_Na->Setvalore(at.y);
        ui->edit_Qa->Setvalore(at.z);
        butt_esegui_calcoliClick();
        break;
    // Orientation points have only E and N; the elevation of the cursor is not used.
    case cadKeyStartOrientation:
        ui->edit_OrEa->Setvalore(at.x);
        ui->edit_OrNa->Setvalore(at.y);
        butt_esegui_calcoliClick();
        break;
    case cadKeyEnd:
        ui->edit_Eb->Setvalore(at.x);
        ui->edit_Nb->Setvalore(at.y);
        ui->edit_Qb->Setvalore(at.z);
        butt_esegui_calcoliClick();
        break;
    case cadKeyEndOrientation:
        ui->edit_OrEb->Setvalore(at.x);
        ui->edit_OrNb->Setvalore(at.y);
        butt_esegui_calcoliClick();
        break;
    default:
        break;
    }
}

// Fills the fixed data from a row of the points book, counted from 1, and recalculates. The target
// decides which point is meant, and whatever is not recognised by the three tests is taken as the
// end orientation. A point P7 dropped on edit_OrNb fails all three: CheckOrB is ticked and P7
// gives its name, E and N, but not its elevation. A further field that accepts drops needs a test
// of its own here.
void TFormVERTPOL::edit_DragDrop(QWidget *target, int pointRow)
{
    if (!m_points || pointRow < 1)
        return;
    const TSurveyPoint p = m_points->GetPointRow(pointRow);
    const bool startPoint = target == ui->edit_Ea || target == ui->edit_Na || target == ui->edit_Qa;
    const bool endPoint = target == ui->edit_Eb || target == ui->edit_Nb || target == ui->edit_Qb;
    const bool startOrientation = target == ui->edit_NomeOrA || target == ui->edit_OrEa || target == ui->edit_OrNa;
    if (startPoint || endPoint) {
        (startPoint ? ui->edit_Ea : ui->edit_Eb)->Setvalore(p.E);
        (startPoint ? ui->edit_Na : ui->edit_Nb)->Setvalore(p.N);
        (startPoint ? ui->edit_Qa : ui->edit_Qb)->Setvalore(p.Q);
    } else {
        (startOrientation ? ui->CheckOrA : ui->CheckOrB)->setChecked(true);
        startOrientation ? CheckOrAClick() : CheckOrBClick();
        (startOrientation ? ui->edit_NomeOrA : ui->edit_NomeOrB)->setText(p.name);
        (startOrientation ? ui->edit_OrEa : ui->edit_OrEb)->Setvalore(p.E);
        (startOrientation ? ui->edit_OrNa : ui->edit_OrNb)->Setvalore(p.N);
    }
    butt_esegui_calcoliClick();
}

// --- drawing ---------------------------------------------------------------------------------

void TFormVERTPOL::DrawTraverse(bool eraseOnly)
{
    // Typed fixed data enter the computation here; the values it leaves in m_traverse go back to
    // the fields below.
    constraintsToTraverse();
    if (!m_cad) {
        m_traverse.ComputeTraverse();
    } else {
        // The number of the group drawn before is handed to the drawing call, and the number it
        // returns is kept for the next one and for erasing.
        const std::int32_t previous = m_group;
        const std::int32_t drawn = m_traverse.DrawTraverse(*m_cad, m_settings, m_roto, previous, m_live, eraseOnly);
        if (drawn != previous || m_traverse.HasCoordinates())
            m_group = drawn;
    }
    traverseToConstraints();
    showErrors();
    // Every drawing computes the traverse again: its state and length shown at once.
    updateStatusBar();
}

void TFormVERTPOL::RedrawTraverse(bool zoom)
{
    platform::winmsg::letMessagesThrough();
    // The current drawing is left as it is when there are no vertices; the callback for changes
    // given up handles that case itself.
    if (m_traverse.VertexCount() == 0)
        return;
    // The flag is off for the whole drawing, and RedrawCad refreshes the window once at the end.
    // The guard turns it on again if something throws in between; the assignment below does so
    // earlier, before RedrawCad runs.
    m_live = false;
    auto live = qScopeGuard([this] { m_live = true; });
    selectRow(1);
    DrawTraverse(false);
    m_live = true;
    m_editor->RedrawCad(zoom);
}

// --- saving and the window ---------------------------------------------------------------------

bool TFormVERTPOL::bookChanged() const
{
    // The pointer is tested before the book is used. A book without a file name does not count,
    // and neither does the book of a nested form.
    return !m_nested && m_points && !m_points->Book().FileName().isEmpty() && m_points->Book().Modified();
}

// Decides whether closing has to ask. Values typed and then put back, such as 100 changed to 101
// and again to 100, compare equal and raise no question. The state is compared last, so it is
// built only when the simpler tests have found no change.
foundation::TSaveAnswer TFormVERTPOL::AskSaveTraverse()
{
    if (m_fileName.isEmpty() || m_record.name.isEmpty())
        return foundation::TSaveAnswer::Discard;
    // Nested, the traverse is saved without a question.
    if (m_nested)
        return foundation::TSaveAnswer::Save;
    // Asked only after a change: rows or fixed data that differ from those read, a computation
    // or a reading from the survey run here (a Yes then also updates the stations), or the points
    // book's.
    if (!m_recomputed && !bookChanged() && traverseState() == m_savedState)
        return foundation::TSaveAnswer::Discard;
    return m_editor->AskSaveChanges();
}

// The result matters to FormClose: false keeps the form open with its data. The first function
// tells whether there is a file and a traverse name to save under, the second does the writing.
bool TFormVERTPOL::SaveTraverse(foundation::TSaveAnswer answer)
{
    return foundation::SaveOnAnswer(answer, [this] { return !m_fileName.isEmpty() && !m_record.name.isEmpty(); },
                                    [this] { WriteTraverse(); });
}

void TFormVERTPOL::WriteTraverse()
{
    // Points added or changed in the points book shown from here are saved with the traverse:
    // unbinding the book on closing dropped them without a word.
    const bool bookChanged = this->bookChanged();
    // Brings in what was typed in the fields but not yet drawn or calculated.
    constraintsToTraverse();
    foundation::TBigIniFile file(m_fileName);
    TStationList *stations = m_stations ? &m_stations->List() : nullptr;
    // The station list and the function that saves it go along, because saving a traverse can
    // update the stations. Without a stations form the list is null and the function does nothing.
    m_traverse.SaveTraverse(file, m_record.name, stations, [this] {
        if (m_stations)
            m_stations->SaveStations();
    });
    if (bookChanged)
        m_points->SavePointBook();
    // What has just been written becomes the new reference, so a later close asks only about
    // changes made after this save.
    m_savedState = traverseState();
    m_recomputed = false;
}

void TFormVERTPOL::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { FormShow(); });
}

// Applies the state of cad_butt, which ResetForFile leaves checked, each time the form is shown.
void TFormVERTPOL::FormShow()
{
    cad_buttClick();
}

// Handles points dragged onto the fixed data. Events of the two group boxes are first traced to
// the field under the mouse, then all targets share the same test of the dragged data. The grid's
// events go straight to the base class.
bool TFormVERTPOL::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->gridVerticiPol) {
        auto *target = qobject_cast<QWidget *>(watched);
        if (target == ui->GroupVincoliA || target == ui->GroupVincoliB) {
            QPoint at;
            // Drag enter and drag move events derive from QDropEvent, so the cast holds for these
            // three types and for no others. The position is relative to the group, as childAt
            // expects.
            if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)
                at = static_cast<QDropEvent *>(event)->position().toPoint();
            QWidget *child = target->childAt(at);
            const bool orientationField = child == ui->edit_NomeOrA || child == ui->edit_OrEa || child == ui->edit_OrNa
                                          || child == ui->edit_NomeOrB || child == ui->edit_OrEb || child == ui->edit_OrNb;
            if (!orientationField) {
                if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop) {
                    // Inside a group but not over an orientation field the drop is refused, and
                    // the event is consumed so that nothing else accepts it.
                    event->ignore();
                    return true;
                }
                return QWidget::eventFilter(watched, event);
            }
            // From here on the field under the mouse is treated as if it had received the event
            // itself.
            target = child;
        }
        // Accepts rows of the points grid only, recognised by the names of its grid and window. If
        // several rows are dragged the first one counts: rows 4, 5 and 6 give 4.
        auto takes = [this](const QMimeData *data, int *row) {
            foundation::TDraggedRows rows;
            if (!isVisible() || !foundation::DecodeDraggedRows(data, rows) || rows.gridName != QLatin1String("gridENQ")
                || rows.windowName != QLatin1String("TFormCoord") || rows.rows.empty())
                return false;
            if (row)
                *row = rows.rows.front();
            return true;
        };
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (takes(drag->mimeData(), nullptr))
                drag->acceptProposedAction();
            else
                drag->ignore();
            // Consumed in either case, so the line edit's own handling of dropped text does not
            // run and text from elsewhere cannot land in these fields.
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            int row = 0;
            if (takes(drop->mimeData(), &row)) {
                drop->acceptProposedAction();
                platform::handlers::guarded(this, [&] { edit_DragDrop(target, row); });
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Moves the focus to the grid so that the field being edited has to let go before anything is
// saved. The tab is changed first, since a widget on a hidden tab cannot hold the focus. If the
// focus has not reached the grid the close is refused, unless the form is hidden.
bool TFormVERTPOL::FormCloseQuery()
{
    ui->PageControl1->setCurrentWidget(ui->TabVertici);
    platform::winmsg::letMessagesThrough();
    ui->gridVerticiPol->setFocus();
    platform::winmsg::letMessagesThrough();
    return focusWidget() == ui->gridVerticiPol || !isVisible();
}

void TFormVERTPOL::closeEvent(QCloseEvent *event)
{
    m_editor->GuardSaveClose(
        event, [this] { return FormCloseQuery(); },
        [this] { return AskSaveTraverse(); },
        [this](foundation::TSaveAnswer answer) { return FormClose(answer); });
}

bool TFormVERTPOL::FormClose(foundation::TSaveAnswer answer)
{
    // Saved (on a Yes) before the points book lets go of its rows; a save that failed keeps the
    // window with its rows, its CAD link and its books.
    if (!SaveTraverse(answer))
        return false;
    // Done while the CAD link still exists, because ending a pick makes the editor listen again.
    endPickInput();
    m_editor->ReleaseCad();
    if (m_points)
        m_points->hide();
    if (m_points)
        m_points->ResetForFile(QString(), false);
    if (m_stations)
        m_stations->ResetForFile(QString(), nullptr, true);
    if (m_readings)
        m_readings->ResetForFile(QString(), nullptr, false, nullptr);
    // Comes after the companion forms have been reset, since it clears the pointers used to reach
    // them. The CAD pointer is kept; the form is hidden and can be bound to another file later.
    ResetForFile(QString(), false, nullptr, nullptr, nullptr);
    hide();
    return true;
}

} // namespace survey
