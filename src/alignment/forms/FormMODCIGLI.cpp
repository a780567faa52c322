/*
 * Edits the crossfall nodes of a road axis, each a progressive with a left and a right crossfall,
 * in a grid with an entry panel below it, and draws them as a diagram in the CAD. ResetForFile
 * binds the file and the vertex editor, then EditAxis or SetAxis loads an axis through LoadNodes.
 * Panel entries, new rows and CAD points are committed by RETURN_BUTTClick, which checks the order
 * of the nodes, writes the row and redraws. m_rows holds the nodes, m_loadedRows and m_recomputed
 * tell whether they need saving, and m_group is the CAD group of the diagram, replaced at each
 * Redraw.
 */
#include "alignment/forms/FormMODCIGLI.h"

#include "ui_FormMODCIGLI.h"

#include "alignment/forms/CurvatureBand.h"
#include "alignment/forms/FormVertici.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/U_Stato_form.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/U_Messaggi.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

namespace alignment {

using drawing::TranslateText;
using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

namespace {
// Indexes into the headings, the row records and the panel bindings. GetNodeRow and SetNodeRow
// list a record's values in this order, so a column moved here has to move there as well.
enum { cNo, cType, cProg, cLeft, cRight, kColumns };
using enum foundation::TCadCode;
const QString kCrLf = QStringLiteral("\r\n");
constexpr double kSize = -14;

QString tx(const char *text)
{
    return TranslateText(QString::fromUtf8(text));
}

// One mark per axis: for A1 the key is FormMODCIGLI@A1. LoadNodes reads it and WriteNodes sets it,
// so both have to build it here.
QString stateKey(const QString &axis)
{
    return QStringLiteral("FormMODCIGLI@") + axis;
}

// The grid's columns; a new node is blank (type " ") until it is confirmed.
std::vector<foundation::TGridColumn> nodeColumns()
{
    using foundation::TCellKind;
    const QStringList &h = CrossfallHeadings();
    return {{h[cNo], TCellKind::Number, 0, QString()},
            {h[cType], TCellKind::Text, 0, foundation::kBlankCell},
            {h[cProg], TCellKind::Real, 3, foundation::kBlankCell},
            {h[cLeft], TCellKind::Real, 3, foundation::kBlankCell},
            {h[cRight], TCellKind::Real, 3, foundation::kBlankCell}};
}
} // namespace

TFormMODCIGLI::TFormMODCIGLI(QWidget *owner)
    : QWidget(owner), ui(std::make_unique<Ui::FormMODCIGLI>()), m_rows(nodeColumns(), cType)
{
    // bindHandlers has to come before FormCreate: it creates m_editor, which FormCreate reaches
    // through ResetForFile and setRows.
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TFormMODCIGLI::~TFormMODCIGLI() = default;

void TFormMODCIGLI::check(int32_t status, const char *member) const
{
    // The CAD call in the argument has already run when this is entered, so callers have to rule
    // out a null m_cad themselves.
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

void TFormMODCIGLI::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->butt_default, &QToolButton::clicked, this, [this] {
        DefaultNodes();
        ui->gridMODCigli->setFocus();
    });
    connectHandler(ui->butt_verifiche, &QToolButton::clicked, this, [this] {
        CheckTransitions();
        ui->gridMODCigli->setFocus();
    });
    connectHandler(ui->buttModRYX, &QToolButton::clicked, this, [this] { Refresh(true); });
    connectHandler(ui->cad_butt, &QToolButton::clicked, this, [this] { cad_buttClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { Refresh(false); });
    // Qt counts rows from 0 and this form from 1. No current cell arrives as -1, becomes 0 and is
    // ignored by gridMODCigliSelectCell.
    connectHandler(ui->gridMODCigli, &QTableWidget::currentCellChanged, this,
                   [this](int row, int, int, int) { gridMODCigliSelectCell(row + 1); });
    connectHandler(ui->gridMODCigli, &QTableWidget::cellDoubleClicked, this, [this](int, int) { StartNodeInput(); });
    connectHandler(ui->gridMODCigli, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu pop(this);
        pop.setObjectName(QStringLiteral("Pop_Edit"));
        // The entries click the buttons instead of calling the handlers, so menu and toolbar take
        // the same path.
        connectHandler(pop.addAction(tx("Inserisci")), &QAction::triggered, this, [this] { ui->new_butt->click(); });
        connectHandler(pop.addAction(tx("Elimina")), &QAction::triggered, this, [this] { ui->del_butt->click(); });
        connectHandler(pop.addAction(tx("Modifica")), &QAction::triggered, this, [this] { StartNodeInput(); });
        pop.exec(ui->gridMODCigli->viewport()->mapToGlobal(at));
    });
    m_editor = new foundation::TGridEditor(this, ui->gridMODCigli);
    // No to the save question: the nodes drawn as their file holds them, not as they were changed.
    m_editor->OnChangesGivenUp([this] {
        LoadNodes(false);
        if (NodeCount() >= 2) {
            Refresh(false);
        } else if (m_cad && m_group != 0) {
            // Redraw does nothing with fewer than two nodes and would leave the old diagram
            // standing, so its group is erased here.
            check(m_cad->Elimina_Gruppo_entita(m_group), "Elimina_Gruppo_entita");
            m_group = 0;
            m_editor->RedrawCad(false);
        }
    });
    m_editor->GuardConfirmButton(ui->RETURN_BUTT);
    m_editor->SetGridKeys(
        ui->Edit_Prog, [this] { ui->new_butt->click(); }, [this] { ui->del_butt->click(); }, [this] { gridMODCigliEnter(); });
    // Committed before the field loses the focus (and shows its value rounded).
    m_editor->SetConfirmKeys({ui->Edit_Prog, ui->Edit_Psx, ui->Edit_Pdx, ui->Lista_TIPO}, [this] { RETURN_BUTTClick(); });
    m_editor->BindPanel(ui->label_riga, {{cType, ui->Lista_TIPO}, {cProg, ui->Edit_Prog}, {cLeft, ui->Edit_Psx}, {cRight, ui->Edit_Pdx}});
    // The codes its inputs send their points with: taken only as points of an input it runs.
    m_editor->DeclareInputCodes({cadPoint});
    m_editor->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](int32_t status, const char *member) { check(status, member); },
        [this](int code) { Edit_ricevKeyPress(code); }, [] { return foundation::ProgramDataFile(QStringLiteral(".WCP")); });
    m_editor->SetWindowRules(ui->pannellobasso, ui->new_butt);
    // The callback empties m_nodes, which makes the next CrossfallAt collect the nodes from the
    // rows again.
    m_editor->BindRows(&m_rows, {40, 100, 60, 60, 60}, [this] { m_nodes.reset(); });
    m_editor->SetReturnKey(ui->edit_RappXY, [this] { ui->buttModRYX->click(); });
    m_editor->ListenOnFocus(ui->edit_RappXY);
}

void TFormMODCIGLI::FormCreate()
{
    foundation::PrepareForm(this);
    // The panel's controls sit under the grid's columns (AlignPanelToGridColumns), in column
    // order, rather than in a layout.
    delete ui->pannellobasso->layout();
    ui->pannellobasso->setMinimumHeight(26);
    {
        int tag = 0;
        // Tag counts from 1 in column order, and each control starts 60 pixels after the one
        // before: label_riga at 0, Edit_Prog, with Tag 3, at 120.
        for (QWidget *c : std::initializer_list<QWidget *>{ui->label_riga, ui->Lista_TIPO, ui->Edit_Prog, ui->Edit_Psx, ui->Edit_Pdx}) {
            c->setProperty("Tag", ++tag);
            c->setGeometry(60 * (tag - 1), 2, 60, 22);
        }
    }
    ui->gridMODCigli->verticalHeader()->setDefaultSectionSize(std::abs(fontMetrics().height()) + 7);
    ui->gridMODCigli->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->gridMODCigli->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Vertical scale of the diagram: at 1000 a crossfall of 0.025 is drawn 25 units high.
    ui->edit_RappXY->Setvalore(1000);
    ui->Edit_ricev->setFixedWidth(1);
    m_cad = nullptr;
    ui->Edit_ricev->setEnabled(false);
    ResetForFile(QString(), nullptr);
}

void TFormMODCIGLI::AttachCad(kelvast::IComKelvast *cad)
{
    // Null is accepted; Redraw and StartNodeInput test m_cad before they use it.
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

void TFormMODCIGLI::ResetForFile(const QString &axesFile, TFormVertici *vertices)
{
    // Rows are dropped without a question, so nodes worth keeping have to be saved before the
    // call. The vertex editor is kept as a plain pointer that this form does not own: it has to
    // stay alive until the next reset.
    m_inputMode = m_inputCode = m_received = 0;
    ui->new_butt->setChecked(false);
    m_consistent = false;
    // Stand until LoadNodes finds a path; with 1.0 the rises in NodeEntry equal the crossfalls.
    m_leftHalfWidth = m_rightHalfWidth = 1.0;
    m_vertices = vertices;
    m_fileName = axesFile;
    ui->cad_butt->setChecked(true);
    m_redrawFlag = true;
    // Only forgotten, not erased: the next Redraw starts without an old group to remove.
    m_group = 0;
    setRows({});
    m_loadedRows.clear();
    m_recomputed = false;
    ui->gridMODCigli->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

TPercors *TFormMODCIGLI::path() const
{
    // Null without a vertex editor, so callers test the result before using it.
    return m_vertices ? m_vertices->Percors() : nullptr;
}

double TFormMODCIGLI::exaggeration() const
{
    return const_cast<foundation::TRedit *>(ui->edit_RappXY)->Getvalore();
}

void TFormMODCIGLI::SetAxis(const TAxisRecord &axis)
{
    // Any other kind of axis is ignored without a message, and the axis already loaded stays.
    // EditAxis is the variant that asks, shows the window and draws.
    if (axis.kind != 1)
        return;
    m_axis = axis;
    setWindowTitle(tx("ASSE") + QStringLiteral(" : ") + axis.name);
    // Comes before LoadNodes, which reads the half widths from the vertex editor's path.
    if (m_vertices)
        m_vertices->SetAxis(axis);
    LoadNodes(false);
}

QString TFormMODCIGLI::ShownAxis() const
{
    return isVisible() ? m_axis.name : QString();
}

void TFormMODCIGLI::TakeAxisName(const QString &name)
{
    // The rows and m_loadedRows stay, so pending changes are written later under the new name.
    m_axis.name = name;
    setWindowTitle(tx("ASSE") + QStringLiteral(" = ") + name);
    if (m_vertices)
        m_vertices->TakeAxisName(name);
}

bool TFormMODCIGLI::EditAxis(const TAxisRecord &axis)
{
    // Another axis chosen (or the same one again) while nodes are being edited: the nodes shown
    // are the user's until they are saved or given up.
    if (isVisible() && !m_editor->LetParentGo({[this] { return changesToSave(); }, [this] { WriteNodes(); }})) {
        // Annulla: the nodes in hand stay.
        raise();
        activateWindow();
        return false;
    }
    setRows({});
    ui->new_butt->setChecked(false);
    if (axis.kind != 1) {
        // Refused, and the editor stays bound to the project: a road axis chosen next keeps
        // its nodes in the project's file (unbound, they went without a question).
        dialogs::showError(this, tx("Procedura attiva solo per assi di tipo stradali !"));
        hide();
        return true;
    }
    {
        foundation::TProgressWindow progress(this);
        progress->Advance(1, 1, tx("ATTENDERE PREGO"));
        // Set after the save question, whose WriteNodes needs the previous name, and before
        // LoadNodes, which reads by the new one.
        m_axis = axis;
        if (m_vertices)
            m_vertices->SetAxis(axis);
    }
    setWindowTitle(tx("ASSE") + QStringLiteral(" = ") + axis.name);
    if (m_cad)
        check(m_cad->Nuovo_disegno(foundation::ProgramDataFile(QStringLiteral(".DIS"))), "Nuovo_disegno");
    platform::winmsg::letMessagesThrough();
    // Shown before the nodes are loaded: showEvent switches the CAD link according to cad_butt,
    // and a question from LoadNodes then has a visible window as its parent.
    show();
    LoadNodes(true);
    return true;
}

// --- nodes and file --------------------------------------------------------------------------

void TFormMODCIGLI::LoadNodes(bool askAndDraw)
{
    // Without a path the half widths keep their earlier values, and the nodes still load.
    if (TPercors *p = path()) {
        m_rightHalfWidth = p->RightHalfWidth();
        m_leftHalfWidth = p->LeftHalfWidth();
    }
    if (m_fileName.isEmpty()) {
        setRows({});
    } else {
        {
            // The inner block ends the use of this object before TBigIniFile opens the same file.
            foundation::TstatoForm state(m_fileName);
            m_consistent = state.IsConsistent(stateKey(m_axis.name));
        }
        foundation::TBigIniFile ini(m_fileName);
        // Stored numbers 1, 2 and 5 are shown as 1, 2 and 3.
        QList<QStringList> stored = ReadStoredRows(ini, CrossfallSection(m_axis.name), CrossfallHeadings());
        // Nodes stored with the path table's numbers (gaps where entries were skipped) show
        // their place in the grid; a row without a number keeps its 0.
        for (qsizetype r = 0; r < stored.size(); ++r)
            if (foundation::TextToFloat(stored[r].value(cNo)) != 0)
                stored[r][cNo] = QString::number(r + 1);
        setRows(stored);
        // Asked after setRows, so the rows that could be read are already in the grid when the
        // message appears.
        const QString damage = ini.DamageMessage();
        if (!damage.isEmpty())
            dialogs::showError(this, damage);
    }
    // Taken after the renumbering, so closing gaps in the numbers is no change to save, and before
    // the question below, so recomputed nodes are measured against the file's.
    m_loadedRows = rows();
    m_recomputed = false;
    // The recomputation needs the path of the vertex editor: without one there is nothing to offer.
    if (askAndDraw && !m_consistent && path()) {
        const QString q = tx("E stato modificato il percorso o nuovo percorso.") + kCrLf + tx("Vuoi ricalcolati i cigli  ?");
        if (dialogs::messageBox(this, q, QString(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No) == dialogs::Yes) {
            DefaultNodes();
            ui->gridMODCigli->setFocus();
        }
    }
    selectRow(0);
    if (NodeCount() > 0)
        selectRow(1);
    platform::winmsg::letMessagesThrough();
    if (askAndDraw)
        Refresh(true);
}

void TFormMODCIGLI::DefaultNodes()
{
    // Replaces all rows by nodes derived from the path: its crossfall table is collected entry by
    // entry and DefaultCrossfallNodes chooses the nodes from it. Without a path the rows stay
    // untouched.
    TPercors *p = path();
    if (!p)
        return;
    // Erases the old diagram while the old rows are still there, since Redraw needs at least two
    // of them to do anything.
    Redraw(true);
    std::vector<TCrossfallEntry> table;
    for (int i = 0; i < p->CrossfallCount(); ++i) {
        TCrossfallEntry e;
        // m_vertices needs no test here: path() is non-null only when it is set.
        p->GetCrossfallEntry(i, m_vertices->OrientSections(), e);
        table.push_back(e);
    }
    QList<QStringList> all;
    for (const TDefaultNode &n : DefaultCrossfallNodes(table))
        all << QStringList{QString::number(n.number), QStringLiteral("Nodo"), foundation::FloatToText3(n.entry.progressive),
                           foundation::FloatToText3(n.entry.leftCrossfall), foundation::FloatToText3(n.entry.rightCrossfall)};
    setRows(all);
    // The recomputed nodes are the user's to keep, even where they equal those loaded: saving
    // them marks them as the path's.
    m_recomputed = true;
    Refresh(true);
}

bool TFormMODCIGLI::changesToSave()
{
    // Has a side effect: blank rows are removed before the comparison. With no file or no axis
    // name there is nowhere to save to, so the answer is false.
    if (m_fileName.isEmpty() || m_axis.name.isEmpty())
        return false;
    // A new row whose commit was refused is still blank: it is no node.
    RemoveBlankRows();
    // Nothing changed, nothing to ask: the file and the consistency flag stay as they are.
    return m_recomputed || rows() != m_loadedRows;
}

bool TFormMODCIGLI::SaveNodes(foundation::TSaveAnswer answer)
{
    return foundation::SaveOnAnswer(answer, [this] { return changesToSave(); }, [this] { WriteNodes(); });
}

void TFormMODCIGLI::WriteNodes()
{
    {
        foundation::TstatoForm state(m_fileName);
        // From here on EditAxis no longer offers the recomputation for this axis, until the mark
        // is cleared again.
        state.SetConsistent(stateKey(m_axis.name), true);
        state.UpdateFile();
    }
    foundation::TBigIniFile ini(m_fileName);
    WriteStoredRows(ini, CrossfallSection(m_axis.name), CrossfallHeadings(), rows());
    ini.UpdateFile();
    // The comparison base moves only after UpdateFile has returned; an exception before that
    // leaves the nodes counted as changed.
    m_loadedRows = rows();
    m_recomputed = false;
}

int TFormMODCIGLI::NodeCount() const
{
    return m_rows.Count();
}

TCrossfallEntry TFormMODCIGLI::NodeEntry(int i) const
{
    // i counts from 0 and grid rows from 1. A row outside the grid, or one whose number is still
    // 0, gives a default entry instead of values read from blank cells.
    TCrossfallEntry e;
    const int r = i + 1;
    if (r < 1 || r > NodeCount() || cellValue(cNo, r) == 0)
        return e;
    e.progressive = cellValue(cProg, r);
    e.leftCrossfall = cellValue(cLeft, r);
    e.rightCrossfall = cellValue(cRight, r);
    // The rise at the edge is crossfall times half width: -0.025 over 3.5 gives -0.0875.
    e.leftRise = e.leftCrossfall * m_leftHalfWidth;
    e.rightRise = e.rightCrossfall * m_rightHalfWidth;
    return e;
}

TCrossfallEntry TFormMODCIGLI::CrossfallAt(double x) const
{
    // The node list is built at the first request and reused until the callback given to BindRows
    // empties it, so repeated queries do not read the cells again.
    if (!m_nodes) {
        std::vector<TCrossfallEntry> nodes;
        for (int i = 0; i < NodeCount(); ++i)
            nodes.push_back(NodeEntry(i));
        m_nodes = std::move(nodes);
    }
    // Qualified because the plain name would find this member and not the free function that does
    // the computation.
    return alignment::CrossfallAt(*m_nodes, x);
}

// --- grid ------------------------------------------------------------------------------------

QList<QStringList> TFormMODCIGLI::rows() const
{
    return m_rows.Rows();
}

void TFormMODCIGLI::setRows(const QList<QStringList> &stored)
{
    m_rows.SetRows(stored);
    m_editor->ShowRows();
}

double TFormMODCIGLI::cellValue(int col, int r) const
{
    // Column first, row second, the reverse of m_rows.Value; both are int, so swapped arguments
    // would still compile.
    return m_rows.Value(r, col);
}

int TFormMODCIGLI::currentRow() const
{
    return m_editor->CurrentRow();
}

void TFormMODCIGLI::selectRow(int r)
{
    // The callback brings the panel, the CAD cursor and the radius to the chosen row.
    m_editor->SelectRow(r, [this](int row) { gridMODCigliSelectCell(row); });
}

TCiglioGrid TFormMODCIGLI::GetNodeRow(int r) const
{
    if (r < 1 || r > NodeCount())
        return {};
    const QVariantList n = m_rows.Record(r);
    return {r, n[cType].toString(), n[cProg].toDouble(), n[cLeft].toDouble(), n[cRight].toDouble()};
}

TCiglioGrid TFormMODCIGLI::GetPanelNode() const
{
    // What is typed in the panel, not yet in the rows: RETURN_BUTTClick checks it before
    // SetNodeRow stores it.
    return {currentRow(), m_editor->PanelText(cType), m_editor->PanelValue(cProg), m_editor->PanelValue(cLeft),
            m_editor->PanelValue(cRight)};
}

void TFormMODCIGLI::SetNodeRow(int r, const TCiglioGrid &n)
{
    if (r < 1 || r > NodeCount())
        return;
    // The number written is the row's own place, whatever the record carried, and the type takes
    // the place of the blank that marked a new row.
    m_rows.SetRecord(r, {r, n.type, n.progressive, n.left, n.right});
    m_editor->ShowRowCells(r);
}

bool TFormMODCIGLI::NodeInSequence(const TCiglioGrid &node, int r) const
{
    // Compared with the neighbours only, not with the row's old value: with nodes at 0, 50 and
    // 100, row 2 is checked against 0 and 100. At either end the missing neighbour stays empty and
    // sets no bound.
    std::optional<double> previous, next;
    if (r > 1)
        previous = cellValue(cProg, r - 1);
    if (r < NodeCount())
        next = cellValue(cProg, r + 1);
    return ProgressiveInSequence(node.progressive, previous, next);
}

int TFormMODCIGLI::NearestNodeRow(double x) const
{
    // Distance along the progressive only: for x = 62 between nodes at 50 and 70 the distances are
    // 12 and 8, so the second is chosen.
    return m_rows.Nearest([&](int r) { return std::fabs(cellValue(cProg, r) - x); });
}

void TFormMODCIGLI::RemoveBlankRows()
{
    // A swept row's proposal does not stay under the grid: a new row given up gives way to the
    // row it was opened after, which the panel shows.
    m_editor->SweepBlankRows();
}

void TFormMODCIGLI::InsertRowAfterCurrent()
{
    // Marked blank until committed, so that a refused row is swept away and never read as a
    // node at progressive 0.
    PrefillNewNode(m_editor->InsertBlankRow());
}

void TFormMODCIGLI::PrefillNewNode(int r)
{
    // Item 1, because item 0 is the planimetric node, for which RETURN_BUTTClick would ask a
    // confirmation at each new row.
    ui->Lista_TIPO->setCurrentIndex(1);
    // r is the blank row already inserted, so NodeCount() includes it and its neighbours are r - 1
    // and r + 1. A node alone in the grid keeps these zeros.
    double p = 0, l = 0, rt = 0;
    if (NodeCount() == 1) {
    } else if (r == NodeCount()) {
        // After the last node: 10 further on with the same crossfalls, so 120 proposes 130.
        p = cellValue(cProg, r - 1) + 10;
        l = cellValue(cLeft, r - 1);
        rt = cellValue(cRight, r - 1);
    } else {
        // Between two nodes: the middle of both, so 100 and 140 propose 120, and crossfalls of
        // -0.025 and 0.025 propose 0.
        p = (cellValue(cProg, r - 1) + cellValue(cProg, r + 1)) / 2;
        l = (cellValue(cLeft, r - 1) + cellValue(cLeft, r + 1)) / 2;
        rt = (cellValue(cRight, r - 1) + cellValue(cRight, r + 1)) / 2;
    }
    ui->Edit_Prog->setText(foundation::FloatToText3(p));
    ui->Edit_Psx->setText(foundation::FloatToText3(l));
    ui->Edit_Pdx->setText(foundation::FloatToText3(rt));
}

void TFormMODCIGLI::gridMODCigliSelectCell(int r)
{
    if (r < 1 || r > NodeCount())
        return;
    m_editor->MoveCursor({cellValue(cProg, r), 0, 0});
    // Has to precede ShowRadiusAt, which reads the progressive from the panel and not from the
    // row.
    m_editor->ShowRow(r, NodeCount(), [&](int c) { return m_rows.Text(r, c); });
    ShowRadiusAt();
}

void TFormMODCIGLI::ShowRadiusAt()
{
    TPercors *p = path();
    if (!p)
        return;
    const double c = p->CurvatureAt(ui->Edit_Prog->Getvalore());
    // A curvature up to 1e-4, a radius of 10000 or more, counts as straight and is shown as 0,
    // which also avoids dividing by zero. Otherwise the sign is kept: -0.002 gives -500.
    const double radius = std::fabs(c) <= 1e-4 ? 0.0 : 1.0 / c;
    ui->StatusPanel1->setText(tx("Raggio") + QStringLiteral(" :") + foundation::FloatToText2(radius));
}

// --- editing ---------------------------------------------------------------------------------

void TFormMODCIGLI::RETURN_BUTTClick()
{
    // The common commit of the panel: the button, the confirm keys, a new row and a CAD point all
    // come through here, so a check added here holds for each of them.
    const int r = m_editor->TargetRow();
    if (r < 1 || r > NodeCount())
        return;
    const TCiglioGrid node = GetPanelNode();
    if (!NodeInSequence(node, r)) {
        // The row, new or not, stays as it was, and the panel with what was typed.
        dialogs::showError(this, tx("Progressiva fuori sequenza"));
        return;
    }
    // The test goes by the type shown in the panel, item 0 of the list being the planimetric node.
    // Any answer but Yes leaves the row unchanged.
    if (node.type == ui->Lista_TIPO->itemText(0) &&
        dialogs::messageBox(this, tx("Stai modificando un nodo planimetrico") + kCrLf + tx("Vuoi continuare ?"), QString(),
                            dialogs::Icon::Warning, dialogs::Yes | dialogs::No) != dialogs::Yes)
        return;
    SetNodeRow(r, node);
    ui->gridMODCigli->setFocus();
    ShowRadiusAt();
    Redraw(false);
}

void TFormMODCIGLI::new_buttClick()
{
    // Clears a blank row left from before, so that the new row's proposal is computed from
    // confirmed nodes.
    RemoveBlankRows();
    InsertRowAfterCurrent();
    // The proposal is committed at once; accepted, it is an ordinary node that the user then
    // edits.
    RETURN_BUTTClick();
    // A proposal refused (no room between the nodes) leaves no row: nothing was typed into it.
    RemoveBlankRows();
}

void TFormMODCIGLI::del_buttClick()
{
    // A running input belongs to a row that may be about to go, so it is ended first.
    StopPointInput();
    if (m_editor->DeleteSelectedRows(currentRow(), NodeCount(), tx("Saranno cancellate le righe") + QStringLiteral(" n°"),
                                     [this](int first, int last) { m_rows.RemoveRows(first, last); }))
        Redraw(false);
}

void TFormMODCIGLI::CheckTransitions()
{
    // Checks each pair of neighbouring nodes, left edge and right edge apart; with fewer than two
    // nodes the loop is skipped and only the final message appears.
    for (int i = 0; i + 1 < NodeCount(); ++i) {
        const TCrossfallEntry a = NodeEntry(i), b = NodeEntry(i + 1);
        const struct {
            const char *text;
            double ca, cb;
        } sides[2] = {{"Ciglio sinistro ramo Progr.", a.leftCrossfall, b.leftCrossfall},
                      {"Ciglio destro ramo Progr.", a.rightCrossfall, b.rightCrossfall}};
        for (const auto &side : sides) {
            if (CrossfallRotationOk(a.progressive, side.ca, b.progressive, side.cb))
                continue;
            if (dialogs::messageBox(this, tx(side.text) + foundation::FloatToText3(a.progressive), QString(), dialogs::Icon::Critical,
                                    dialogs::Abort | dialogs::Ignore) == dialogs::Abort) {
                // i counts from 0, so i + 1 is the grid row of the branch's first node: a fault
                // between rows 3 and 4 selects row 3. Ignore goes on with the next check.
                selectRow(i + 1);
                return;
            }
        }
    }
    dialogs::showMessage(this, tx("Verifica ultimata"));
}

// --- CAD input -------------------------------------------------------------------------------

void TFormMODCIGLI::StartNodeInput()
{
    // 1 while a node's point is awaited, 0 otherwise. gridMODCigliEnter and cad_buttClick choose
    // by it the code to listen for.
    m_inputMode = 1;
    m_inputCode = cadPoint;
    m_received = 0;
    // The node's point belongs to the row it was asked for: another row chosen ends the input.
    if (m_cad)
        m_editor->StartRowInput(-1, 0, 1, cadPoint, tx("Cigli"), tx("Modifica nodo"), [this] { StopPointInput(); });
}

void TFormMODCIGLI::StopPointInput()
{
    // May be called with no input running, as deleting and closing do; it then returns at once.
    if (m_inputMode <= 0)
        return;
    m_received = 0;
    ui->new_butt->setChecked(false);
    // Cleared before the calls below, so that gridMODCigliEnter goes back to listening for picks
    // and a nested call of this method returns immediately.
    m_inputMode = m_inputCode = 0;
    platform::winmsg::letMessagesThrough();
    m_editor->EndPointInput();
    gridMODCigliEnter();
}

void TFormMODCIGLI::gridMODCigliEnter()
{
    m_editor->Listen(m_inputMode == 0 ? cadPick : m_inputCode);
}

void TFormMODCIGLI::cad_buttClick()
{
    m_editor->SwitchCad(ui->cad_butt->isChecked(), true, m_inputMode == 0 ? cadPick : m_inputCode);
}

void TFormMODCIGLI::Edit_ricevKeyPress(int code)
{
    // Only x is used: the diagram has the progressive along x, and the height of the point does
    // not matter.
    const double x = m_editor->ReadCursor().x;
    switch (code) {
    case cadInputDone:
        if (m_inputMode == 1)
            RemoveBlankRows();
        StopPointInput();
        break;
    case cadPoint:
        // A point that arrives with no row waiting for it is dropped.
        if (m_editor->RowInputPoint() < 1)
            break;
        // Only the progressive comes from the CAD; type and crossfalls are committed as the panel
        // shows them.
        ui->Edit_Prog->setText(foundation::FloatToText3(x));
        RETURN_BUTTClick();
        break;
    case cadPick:
        m_editor->SelectPicked(NearestNodeRow(x), NodeCount(), [this](int r) { selectRow(r); },
                               [this](int r) { return foundation::TCadPoint{cellValue(cProg, r), 0, 0}; });
        break;
    default:
        break;
    }
}

// --- drawing ---------------------------------------------------------------------------------

void TFormMODCIGLI::DrawNodeSymbol(double p, double left, double right, double maxY)
{
    // k scales the width so that a crossfall of 0.2 reaches as far sideways as the half height hh.
    // With maxY = 100, hh is 45, ymid 150 and k 225, so a left crossfall of 0.025 ends 5.625
    // beside p.
    const double hh = 0.45 * maxY, ymid = 1.5 * maxY, k = hh / 0.2;
    int32_t v = 0;
    // The last two corners coincide, which makes the solid a triangle: the left crossfall above
    // ymid, the right one below it.
    check(m_cad->Traccia_solid(p, ymid, 0, p, ymid + hh, 0, p + left * k, ymid + hh, 0, p + left * k, ymid + hh, 0, 23, 0, &v),
          "Traccia_solid");
    check(m_cad->Traccia_solid(p, ymid, 0, p, ymid - hh, 0, p + right * k, ymid - hh, 0, p + right * k, ymid - hh, 0, 23, 0, &v),
          "Traccia_solid");
    check(m_cad->traccia_retta(p, ymid + hh, 0, p, ymid - hh, 0, 13, 0, &v), "traccia_retta");
}

void TFormMODCIGLI::Redraw(bool eraseOnly)
{
    const int n = NodeCount();
    if (n < 2 || !m_cad)
        return;
    // -1 stands for no earlier group. m_group is 0 until the new group is closed, so an exception
    // on the way does not leave it with the number of an erased one.
    const std::int32_t h0 = m_group != 0 ? m_group : -1;
    m_group = 0;
    TDrawBatch batch(m_cad);
    // Refresh clears the flag to hold back screen updates while it redraws.
    if (!m_redrawFlag)
        batch.suspendUpdates();
    check(m_cad->Elimina_Gruppo_entita(h0), "Elimina_Gruppo_entita");
    if (eraseOnly) {
        batch.resumeUpdates();
        return;
    }
    const std::int32_t head = batch.openGroup(QStringLiteral("PROFILICIGLI"), 12);
    const double e = exaggeration();
    int32_t v = 0;
    std::vector<TCrossfallEntry> nodes;
    for (int i = 0; i < n; ++i)
        nodes.push_back(NodeEntry(i));
    for (int i = 0; i + 1 < n; ++i) {
        const TCrossfallEntry &a = nodes[static_cast<std::size_t>(i)], &b = nodes[static_cast<std::size_t>(i) + 1];
        // The left edge goes on layer 16 and the right one on 14, as do their texts below.
        check(m_cad->traccia_retta(a.progressive, a.leftCrossfall * e, 0, b.progressive, b.leftCrossfall * e, 0, 16, 0, &v), "traccia_retta");
        check(m_cad->traccia_retta(a.progressive, a.rightCrossfall * e, 0, b.progressive, b.rightCrossfall * e, 0, 14, 0, &v),
              "traccia_retta");
    }
    for (const TCrossfallEntry &a : nodes) {
        // The two texts of a node run apart: the higher crossfall's upwards from its point, the
        // lower one's downwards, so that a left edge below the right one (a curve's
        // superelevation) never writes its text across the other's.
        const double leftAngle = a.leftCrossfall >= a.rightCrossfall ? 90 : -90;
        check(m_cad->traccia_Testo(a.progressive, a.leftCrossfall * e, 0,
                                   QStringLiteral(" ") + tx("Sx") + u' ' + foundation::FloatToText3(a.leftCrossfall), kSize, leftAngle, false,
                                   16, 0, &v),
              "traccia_Testo");
        // The opposite of the left text's angle: left -0.025 and right 0.025 give -90 and 90,
        // while equal crossfalls send the left text up and the right one down.
        check(m_cad->traccia_Testo(a.progressive, a.rightCrossfall * e, 0,
                                   QStringLiteral(" ") + tx("Dx") + u' ' + foundation::FloatToText3(a.rightCrossfall), kSize, -leftAngle,
                                   false, 14, 0, &v),
              "traccia_Testo");
    }
    const double minProg = 0;
    // Without the vertex editor's path the diagram ends at the last node.
    const double maxProg = path() ? path()->TotalLength() : nodes.back().progressive;
    // The frame spans crossfalls from -0.1 to 0.1: with e = 1000 it runs from -100 to 100.
    const double minY = -0.1 * e;
    double maxY = 0.1 * e;
    // Keeps a very small scale from flattening the frame: e = 1 would give a height of 0.2, so
    // maxY becomes -0.1 + 1 = 0.9.
    if (maxY - minY < 0.5)
        maxY = minY + 1;
    // Divisor 2 makes the band half as high as the frame: 100 for a frame from -100 to 100.
    if (path())
        m_textSize = DrawCurvatureBand(m_cad, path(), maxY, minY, maxProg, minProg, 2, 14);
    // Top of the strip for the node symbols, which lies over the diagram from maxY to M; with maxY
    // = 100 it runs from 100 to 200 around the line at 150.
    const double M = 2 * maxY;
    auto line = [&](double x1, double y1, double x2, double y2, int layer) {
        check(m_cad->traccia_retta(x1, y1, 0, x2, y2, 0, layer, 0, &v), "traccia_retta");
    };
    line(minProg, minY, maxProg, minY, 16);
    line(minProg, minY, minProg, M, 16);
    line(minProg, 0, maxProg, 0, 12);
    line(maxProg, minY, maxProg, M, 16);
    line(minProg, 1.5 * maxY, maxProg, 1.5 * maxY, 16);
    line(minProg, M, maxProg, M, 16);
    for (const TCrossfallEntry &a : nodes)
        DrawNodeSymbol(a.progressive, a.leftCrossfall, a.rightCrossfall, maxY);
    // Closed only after the symbols, so that the next Redraw removes the whole diagram by its one
    // group.
    batch.closeGroup();
    if (head > 0)
        m_group = head;
    batch.resumeUpdates();
}

void TFormMODCIGLI::Refresh(bool zoom)
{
    platform::winmsg::letMessagesThrough();
    if (NodeCount() == 0)
        return;
    m_redrawFlag = false;
    {
        // Restores the flag even when Redraw throws; otherwise each later redraw would hold back
        // its updates too.
        auto restore = qScopeGuard([this] { m_redrawFlag = true; });
        selectRow(1);
        Redraw(false);
    }
    m_editor->RedrawCad(zoom);
}

// --- window ----------------------------------------------------------------------------------

void TFormMODCIGLI::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Guarded because an exception must not leave a Qt event handler.
    platform::handlers::guarded(this, [this] { FormShow(); });
}

void TFormMODCIGLI::FormShow()
{
    cad_buttClick();
}

bool TFormMODCIGLI::FormClose(foundation::TSaveAnswer answer)
{
    // Saved first: a save that failed keeps the window with its rows and its CAD link.
    if (!SaveNodes(answer))
        return false;
    // Comes before ReleaseCad, because ending the input still goes through the editor to listen
    // for picks again.
    StopPointInput();
    m_editor->ReleaseCad();
    return true;
}

void TFormMODCIGLI::closeEvent(QCloseEvent *event)
{
    m_editor->GuardSaveClose(
        event,
        [this] {
            // Takes the focus out of the panel fields before the changes are looked at; this step
            // never stops the close.
            ui->gridMODCigli->setFocus();
            // With nothing changed the answer is Discard without a question, and FormClose still
            // ends the input and releases the CAD.
            return true;
        },
        [this] { return changesToSave() ? m_editor->AskSaveChanges() : foundation::TSaveAnswer::Discard; },
        [this](foundation::TSaveAnswer answer) { return FormClose(answer); });
}

} // namespace alignment
