/*
 * Edits the vertices of one road axis and keeps its path and CAD drawing in step with them. The
 * rows live in m_table, the grid and the edit bar show them, and m_builder turns them into the
 * elements of m_path while DrawAxis draws the result as one CAD group. Points sent by the CAD
 * window arrive in Edit_ricevKeyPress, where the code they carry and m_inputMode decide whether
 * they name a vertex, select one, move the axis or query an element. m_savedTable and
 * m_mustAskSave tell whether there is something to save. ResetForFile must bind a file before
 * SetAxis or EditAxis loads an axis from it, and rows are numbered from 1 throughout.
 */
#include "alignment/forms/FormVertici.h"

#include "ui_FormVertici.h"

#include "alignment/core/curve_stradali.h"
#include "alignment/forms/FormPolig.h"
#include "alignment/forms/VertexCad.h"
#include "alignment/forms/d_OpzioniPlanimetria.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/DraggedRows.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/U_Stato_form.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/CadView.h"
#include "foundation/widgets/FormUtils.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMenu>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <cmath>
#include <numbers>

namespace alignment {

using drawing::TranslateText;
using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

namespace {
// A point sent with this code becomes the name of a vertex and is confirmed at once.
constexpr int kConfirmCode = 40;
// A point sent with this code selects the nearest vertex. It is what the form listens for when no
// input is running.
constexpr int kPickCode = 41;
// Carries the points of the translate, rotate and element information commands, which are told
// apart by m_inputMode.
constexpr int kPointCode = 252;
// Ends the running input. It brings no point to use.
constexpr int kInputDoneCode = 253;

// The literals hold characters outside ASCII, such as the degree sign in "n°", so they are read as
// UTF-8 before the translation is looked up.
QString tx(const char *text)
{
    return TranslateText(QString::fromUtf8(text));
}
} // namespace

// The order matters: setupUi makes the widgets that bindHandlers connects, and bindHandlers makes
// m_editor and m_rowLife, which FormCreate already needs when ResetForFile refreshes the grid.
TFormVertici::TFormVertici(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::FormVertici>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Deletes just the path in hand. Paths left behind by NewPercors have another owner by then.
TFormVertici::~TFormVertici()
{
    delete m_path;
}

void TFormVertici::check(int32_t status, const char *member)
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

// Connects the widgets, then builds the grid editor and tells it how to count, open, sweep and
// show vertex rows. The lambdas read m_editor, m_rowLife and m_cad when they run, not when they
// are connected, so they may be bound before those are set.
void TFormVertici::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->cad_butt, &QToolButton::clicked, this, [this] { cad_buttClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { ridis_buttClick(); });
    connectHandler(ui->Butt_ENQ, &QToolButton::clicked, this, [this] { butt_ENQClick(); });
    connectHandler(ui->Butt_Add_ENQ, &QToolButton::clicked, this, [this] { Butt_Add_ENQClick(); });
    connectHandler(ui->butt_traccia_veloce, &QToolButton::clicked, this, [this] { butt_traccia_veloceClick(); });
    connectHandler(ui->butt_quota, &QToolButton::clicked, this, [this] { butt_quotaClick(); });
    connectHandler(ui->butt_traccia_carreggiata, &QToolButton::clicked, this, [this] { butt_traccia_carreggiataClick(); });
    connectHandler(ui->check_costruzione, &QToolButton::clicked, this, [this] { ridis_buttClick(); });
    connectHandler(ui->butt_inverti, &QToolButton::clicked, this, [this] { butt_invertiClick(); });
    connectHandler(ui->butt_trasla, &QToolButton::clicked, this, [this] { butt_traslaClick(); });
    connectHandler(ui->butt_ruota, &QToolButton::clicked, this, [this] { butt_ruotaClick(); });
    connectHandler(ui->butt_ListaInformazioni, &QToolButton::clicked, this, [this] { butt_ListaInformazioniClick(); });
    connectHandler(ui->buttconfcerchi, &QToolButton::clicked, this, [this] { buttconfcerchiClick(); });
    connectHandler(ui->conferma_pag_cloto, &QToolButton::clicked, this, [this] { conferma_pag_clotoClick(); });
    connectHandler(ui->buttconfcloto, &QToolButton::clicked, this, [this] { conferma_pag_clotoClick(); });
    connectHandler(ui->edit_paramSx, &foundation::TRBTNedit::OnButtonClick, this, [this] { edit_paramSxButtonClick(); });
    connectHandler(ui->Pagevertici, &QTabWidget::currentChanged, this, [this](int page) {
        // The tab has already changed when this signal comes, so a refusal has to put the former
        // page back. The signals are blocked meanwhile, or going back would run this handler a
        // second time. Page 0, the vertices, is never refused.
        if (page != 0 && !PageverticiChanging()) {
            const QSignalBlocker block(ui->Pagevertici);
            ui->Pagevertici->setCurrentIndex(m_pageShown);
            return;
        }
        m_pageShown = page;
        PageverticiChange(page);
    });
    // The grid counts its rows from 0 and the vertex table from 1, hence the added one.
    connectHandler(ui->gridVert, &QTableWidget::currentCellChanged, this,
                   [this](int row, int, int, int) { gridVertSelectCell(row + 1); });
    // A double click asks the CAD for a new position of this vertex. It does not open a new row.
    connectHandler(ui->gridVert, &QTableWidget::cellDoubleClicked, this, [this](int, int) { StartVertexInput(false); });
    connectHandler(ui->gridVert, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu pop(this);
        pop.setObjectName(QStringLiteral("PopupMenu1"));
        connectHandler(pop.addAction(tx("Inserisci")), &QAction::triggered, this, [this] { InserisciClick(); });
        connectHandler(pop.addAction(tx("Elimina")), &QAction::triggered, this, [this] { del_buttClick(); });
        connectHandler(pop.addAction(tx("Modifica")), &QAction::triggered, this, [this] { Modifica1Click(); });
        pop.exec(ui->gridVert->viewport()->mapToGlobal(at));
    });
    m_editor = new foundation::TGridEditor(this, ui->gridVert);
    m_editor->GuardConfirmButton(ui->RETURN_BUTT);
    m_editor->SetGridKeys(
        ui->Edit_VERTICE, [this] { InserisciClick(); }, [this] { del_buttClick(); }, [this] { gridVertEnter(); }, QStringLiteral("-"),
        QStringLiteral("."));
    m_editor->SetConfirmKeys({ui->Edit_VERTICE, ui->Lista_TipoVert}, [this] { RETURN_BUTTClick(); });
    m_editor->BindPanel(ui->label_riga, {});
    // The rows' life: a new vertex is a row whose name is the blank.
    foundation::TRowStore rows;
    // The editor works on the rows through these callbacks alone, so the single blank tested in
    // isNew must stay the same mark that showCurrentName looks for.
    rows.count = [this] { return m_table.VertexCount(); };
    rows.isNew = [this](int r) { return m_table.Cell(vcVertice, r) == QStringLiteral(" "); };
    rows.sweep = [this] { return m_table.RemoveBlankRows() > 0; };
    rows.open = [this](int after) { return m_table.InsertBlankRow(after); };
    rows.refresh = [this] { showRows(); };
    rows.show = [this](int r) { gridVertSelectCell(r); };
    rows.showNone = [this] {
        ui->Edit_VERTICE->clear();
        ui->label_riga->clear();
    };
    // The row life belongs to the editor. This is a plain pointer to it, used by every command
    // that opens, sweeps or retargets a row.
    m_rowLife = &m_editor->BindRowLife(std::move(rows));
    // The codes its inputs send their points with: taken only as points of an input it runs.
    m_editor->DeclareInputCodes({kConfirmCode, kPointCode});
    m_editor->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](int32_t status, const char *member) { check(status, member); },
        [this](int code) { Edit_ricevKeyPress(code); }, [] { return foundation::ProgramDataFile(QStringLiteral(".WCP")); });
    // Back from another window the receiver is registered again, unless vertices are being added.
    m_editor->SetWindowRules(ui->pannellobasso, ui->new_butt);
    // Points dropped from the points book.
    m_editor->AcceptDrops([this](const QMimeData *data) { return acceptsDrop(data); }, [this](const QMimeData *data) { dropPoints(data); });
    bindCurveHandlers();
}

// Sets the state the rest of the form takes for granted: the pressed buttons, a path with its
// builder, and no CAD and no file. ResetForFile comes last because it clears m_path and refreshes
// the grid.
void TFormVertici::FormCreate()
{
    foundation::PrepareGridForm(this, {ui->gridVert});
    // A QButtonGroup is exclusive unless told otherwise, so pressing one drawing style raises the
    // other two.
    auto *styles = new QButtonGroup(this);
    styles->addButton(ui->butt_traccia_veloce);
    styles->addButton(ui->butt_quota);
    styles->addButton(ui->butt_traccia_carreggiata);
    // The three ways of joining vertices exclude each other as well. Butt_Tangenti is the resting
    // state, and checking it is how the code raises the other two.
    auto *fits = new QButtonGroup(this);
    fits->addButton(ui->Butt_Tangenti);
    fits->addButton(ui->Butt_generaCurvaCircolare);
    fits->addButton(ui->butt_ArcoDaCorda);
    ui->Butt_Tangenti->setChecked(true);
    m_options = {};
    ui->butt_traccia_veloce->setChecked(true);
    m_path = new TPercors;
    // The services read m_cad at each call, so a builder made now, before any CAD is attached,
    // works with the one attached later.
    m_services.fillet = [this](TRpoint a, TRpoint b, TRpoint c, double R, TFillet &f) { return CadFillet(m_cad, a, b, c, R, f); };
    m_services.constructionLine = [this](TRpoint a, TRpoint b) { CadLine(m_cad, a, b, 3); };
    m_services.message = [this](const QString &text, bool onlyOnScreen) { message(text, onlyOnScreen); };
    m_services.pointOfName = [this](const QString &name) { return PointOfName(name); };
    m_builder = std::make_unique<TAxisBuilder>(m_table, *m_path, m_services);
    m_pageRefresh = {};
    ui->Edit_ricev->setEnabled(false);
    m_cad = nullptr;
    ResetForFile(QString(), false, nullptr, nullptr);
}

// Whoever calls this must have taken over the current path first, because the pointer is
// overwritten without a delete. The builder is tied to one path and has to be made anew with it.
void TFormVertici::NewPercors()
{
    // The previous path now belongs to whoever took it (the road network).
    m_path = new TPercors;
    m_builder = std::make_unique<TAxisBuilder>(m_table, *m_path, m_services);
}

void TFormVertici::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

// Brings the form back to an empty state bound to the given file. It forgets the CAD group without
// erasing it from the drawing, and drops unsaved vertices without asking, so any question about
// saving has to come before.
void TFormVertici::ResetForFile(const QString &axesFile, bool batch, TFormPolig *axesList, foundation::IPointsBook *pointsBook)
{
    m_attributes = {};
    // Mode 0 means that no point input is running; StopPointInput relies on it to return at once.
    m_inputMode = m_inputCode = m_received = 0;
    m_options.layerOverride = -1;
    m_pageRefresh = {};
    m_path->Clear();
    {
        // With the signals blocked the return to the first page does not run PageverticiChange,
        // which would move the focus to the grid.
        const QSignalBlocker block(ui->Pagevertici);
        ui->Pagevertici->setCurrentIndex(0);
        m_pageShown = 0;
    }
    m_group = 0;
    m_fileName = axesFile;
    m_batch = batch;
    m_axesList = axesList;
    m_book = pointsBook;
    ui->cad_butt->setChecked(true);
    ui->Butt_ENQ->setChecked(false);
    foundation::KeepButtonWithPointsBook(ui->Butt_ENQ, pointsBook);
    m_table.Clear();
    // Both tables are emptied together. If the saved copy kept its rows, the empty form would
    // count as changed.
    m_savedTable.Clear();
    m_mustAskSave = false;
    refreshGrid();
    ui->Edit_VERTICE->clear();
    ui->label_riga->clear();
    ui->gridVert->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The plan settings belong to the project, so their file name is derived from the axes file.
    // With no axes file an empty name is passed on.
    m_settings = LoadPlanSettings(axesFile.isEmpty() ? QString() : foundation::ProjectTopFileName(axesFile));
    m_batchMessages.clear();
}

QString TFormVertici::ProjectBase() const
{
    return foundation::CompanionFileName(m_fileName, QString());
}

// Hands over the messages gathered so far and leaves none behind, so a second call returns an
// empty list.
QStringList TFormVertici::TakeBatchMessages()
{
    QStringList taken;
    taken.swap(m_batchMessages);
    return taken;
}

// The batch test comes first: in a batch no box may stop the run, and even messages meant for the
// screen alone are gathered for TakeBatchMessages. Outside a batch those are dropped while the
// form is hidden.
void TFormVertici::message(const QString &text, bool onlyOnScreen)
{
    if (m_batch) {
        m_batchMessages << text;
        return;
    }
    if (onlyOnScreen && !isVisible())
        return;
    dialogs::showError(this, text);
}

// --- loading and saving ----------------------------------------------------------------------

void TFormVertici::LoadVertices(bool draw)
{
    // The attributes are read before the vertices because the defaults that replace missing vertex
    // values are made from them.
    m_attributes = LoadVertexAxisAttributes(m_fileName, m_axis.name);
    ui->Label_ragMin->setText(foundation::FloatToText3(m_attributes.rMin));
    // With no file there is nothing to be out of step with, so the axis counts as consistent and
    // no question is asked.
    bool consistent = true;
    if (!m_fileName.isEmpty()) {
        foundation::TstatoForm state(m_fileName);
        consistent = state.IsConsistentOrNew(QStringLiteral("FormVertici@") + m_axis.name);
    }
    QString damage;
    QStringList mended;
    {
        // The ini lives in this block alone. Its damage text is copied out first, because it is
        // shown after the object has gone.
        foundation::TBigIniFile ini(m_fileName);
        platform::winmsg::letMessagesThrough();
        const TVertexRecord defaults = NewVertexDefaults(m_attributes);
        m_table.Load(ini, m_axis.name, &defaults, &mended);
        damage = ini.DamageMessage();
    }
    // The copy is taken after damaged values were replaced, so comparing the tables shows no
    // difference. m_mustAskSave records the replacement instead, and closing then asks whether to
    // save it.
    m_savedTable = m_table;
    m_mustAskSave = !mended.isEmpty();
    if (!damage.isEmpty())
        dialogs::showError(this, damage);
    tellMended(mended);
    refreshGrid();
    // Asked once the rows are in the grid, since a yes goes through them one by one with
    // selectRow.
    if (!consistent)
        askRecompute();
    selectRow(0);
    if (m_table.VertexCount() > 0)
        selectRow(1);
    platform::winmsg::letMessagesThrough();
    if (draw)
        ClearAndRedraw(true);
}

void TFormVertici::tellMended(const QStringList &mended)
{
    if (mended.isEmpty())
        return;
    // Once for what this axis of this file held: the batch drawing of every axis and the
    // editing of one read the same values.
    const QString key = m_fileName + u'\n' + m_axis.name + u'\n' + mended.join(u'\n');
    if (m_toldMended.contains(key))
        return;
    m_toldMended.insert(key);
    constexpr int kShown = 12;
    // The box lists at most kShown values and counts the rest: 15 replaced values give 12 lines
    // and then "... e altri 3".
    QString text = tx("Valori dei vertici vuoti o fuori intervallo letti con i valori predefiniti") + QStringLiteral("\r\n") +
                   tx("ASSE") + QStringLiteral(" : ") + m_axis.name;
    for (int i = 0; i < std::min<int>(kShown, mended.size()); ++i)
        text += QStringLiteral("\r\n") + mended[i];
    if (mended.size() > kShown)
        text += QStringLiteral("\r\n") + tx("... e altri %1").arg(mended.size() - kShown);
    dialogs::showWarning(this, text);
}

// Offers to recompute the vertices after the axis attributes changed. A hidden form or an axis
// without vertices is passed over silently.
void TFormVertici::askRecompute()
{
    if (!isVisible() || m_table.VertexCount() == 0)
        return;
    platform::winmsg::letMessagesThrough();
    const QString q = tx("Se hai modificato gli attributi di asse") + QStringLiteral("\r\n") +
                      tx("devi aggiornare il calcolo degli elementi planimetrici") + QStringLiteral("\r\n") +
                      tx("Effettuare le modifiche ?");
    if (dialogs::messageBox(this, q, QString(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No) != dialogs::Yes)
        return;
    // Set before the loop, so the axis asks to be saved even if the recomputed values equal the
    // stored ones.
    m_mustAskSave = true;
    for (int r = 1; r <= m_table.VertexCount(); ++r) {
        selectRow(r);
        // applyStandardDefaults confirms into the row held by m_current, so that record has to be
        // this row's before the call.
        m_current = m_table.GetVertexRow(r);
        applyStandardDefaults();
    }
}

// Goes back to the vertices last loaded or written. Whether anything differed is worked out first,
// because the next assignment makes both tables equal; without a difference the drawing is left
// alone.
void TFormVertici::GiveUpChanges()
{
    const bool changed = m_mustAskSave || !m_table.SameVerticesAs(m_savedTable);
    m_table = m_savedTable;
    m_mustAskSave = false;
    refreshGrid();
    if (!changed)
        return;
    // The plan shows the axis as the file holds it, not the vertices given up.
    if (m_table.VertexCount() >= 2) {
        DrawAxis();
    } else {
        // Fewer than two vertices make no axis and DrawAxis would return at once, so the drawing
        // is removed here and the axes list is told that its row has no group.
        m_path->Clear();
        if (m_cad && m_group > 0)
            check(m_cad->Elimina_Gruppo_entita(m_group), "Elimina_Gruppo_entita");
        m_group = 0;
        if (m_axesList)
            m_axesList->SetRowGroup(m_axis.number, 0);
    }
    if (m_cad)
        check(m_cad->Ridisegna(), "Ridisegna");
}

// Three things count as unsaved: a forced question (replaced or recomputed values), rows that
// differ from the saved copy, and changes in the points book, which WriteVertices saves along with
// the vertices.
bool TFormVertici::ChangedSinceSaved() const
{
    return m_mustAskSave || !m_table.SameVerticesAs(m_savedTable) || (m_book && m_book->PointBookModified());
}

// A batch writes nothing here and asks nothing, and still returns true so that the run goes on.
bool TFormVertici::SaveVertices()
{
    if (m_batch)
        return true;
    return SaveVertices(m_editor->AskSaveChanges());
}

// Discard is handled here because the table and the drawing must go back to the saved state. For
// the other answers SaveOnAnswer gives the result, with WriteVertices as the act of saving.
bool TFormVertici::SaveVertices(foundation::TSaveAnswer answer)
{
    if (answer == foundation::TSaveAnswer::Discard) {
        GiveUpChanges();
        return true;
    }
    return foundation::SaveOnAnswer(answer, [] { return true; }, [this] { WriteVertices(); });
}

// Writes the points book, the axis state, the vertices, the listing and the drawing, in that
// order. The points book goes first because vertices may be stored as names of its points.
void TFormVertici::WriteVertices()
{
    if (m_book)
        m_book->SavePointBook();
    // A row opened and never confirmed has a blank for its name and must not reach the file.
    RemoveBlankRows();
    {
        // This block and the next open the same file. Each one updates it and closes its object
        // before the next begins, so neither works on a stale copy.
        foundation::TstatoForm state(m_fileName);
        // The vertices now match the attributes, so the next LoadVertices will not offer to
        // recompute them. The FormMODCIGLI entry of this axis is marked as no longer consistent.
        state.SetConsistent(QStringLiteral("FormVertici@") + m_axis.name, true);
        state.SetConsistent(QStringLiteral("FormMODCIGLI@") + m_axis.name, false);
        state.UpdateFile();
    }
    {
        foundation::TBigIniFile ini(m_fileName);
        m_table.Save(ini, m_axis.name);
        ini.UpdateFile();
    }
    // Reached after both file updates have returned: an exception from either leaves the edits
    // counted as unsaved, and closing asks again.
    m_savedTable = m_table;
    m_mustAskSave = false;
    StoreAxisListing();
    if (m_cad) {
        const QString dxf = VertexDrawingFileName(m_fileName, m_axis.name);
        check(m_cad->Salva_disegno(dxf), "Salva_disegno");
        check(m_cad->AggiungiInListaFilesDXF(dxf), "AggiungiInListaFilesDXF");
    }
}

// Loads an axis and computes its path without drawing it or showing the form, which is enough for
// PointAt, ProjectPoint and LevelAt to answer.
void TFormVertici::SetAxis(const TAxisRecord &axis)
{
    m_pageRefresh = {};
    m_axis = axis;
    setWindowTitle(tx("ASSE") + QStringLiteral(" : ") + axis.name);
    LoadVertices(false);
    // The group the axes list holds for this axis becomes the old drawing that the next DrawAxis
    // passes to the drawer.
    m_group = axis.groupHead;
    TAxisExtents x;
    ComputePath(x);
    platform::winmsg::letMessagesThrough();
}

// The name is empty while the form is hidden or runs a batch, since no axis is then being edited
// by the user.
QString TFormVertici::ShownAxis() const
{
    return isVisible() && !m_batch ? m_axis.name : QString();
}

void TFormVertici::TakeAxisName(const QString &name)
{
    m_axis.name = name;
    setWindowTitle(tx("ASSE") + QStringLiteral(" : ") + name);
    // The list drew its row anew for the rename: the axis shown is drawn again, under its name,
    // through its vertices alone (a new row open is no vertex, and stays open after the row it
    // was opened after), with what the edit bar holds typed and not confirmed kept there.
    if (!isVisible() || m_batch)
        return;
    // While this is set showCurrentName leaves the edit bar alone, so the redraw does not replace
    // a name being typed. The rollback restores the former value on every way out, an exception
    // included.
    const QScopedValueRollback<bool> keep(m_keepEditBar, true);
    m_editor->KeepNewRowThrough([this] {
        const bool reopen = RemoveBlankRows();
        // Read after the sweep, when the row the new one was opened after is current again. Read
        // earlier it would be the number of the blank row.
        const int after = currentRow();
        DrawAxis();
        if (reopen) {
            selectRow(after);
            InsertBlankRow();
        }
    });
}

// Opens the form on another axis. False means that the user kept the axis in hand, and the caller
// must then stay on that axis as well.
bool TFormVertici::EditAxis(const TAxisRecord &axis)
{
    m_pageRefresh = {};
    // Another axis chosen while vertices are being edited: they are the user's until saved or
    // given up. Annulla keeps the axis in hand.
    if (isVisible() && !m_batch &&
        !m_editor->LetParentGo({[this] { return ChangedSinceSaved(); }, [this] { WriteVertices(); },
                                [this] { GiveUpChanges(); }})) {
        raise();
        activateWindow();
        return false;
    }
    // Emptied before show() and the pending messages are processed, so the former axis's vertices
    // do not appear under the new title.
    m_table.Clear();
    refreshGrid();
    // Nothing of the axis shown before stays in the panel.
    ui->Edit_VERTICE->clear();
    ui->new_butt->setChecked(false);
    m_axis = axis;
    setWindowTitle(tx("ASSE") + QStringLiteral(" : ") + axis.name);
    show();
    platform::winmsg::letMessagesThrough();
    if (m_book)
        m_book->DrawPoints(false);
    LoadVertices(false);
    m_group = axis.groupHead;
    ClearAndRedraw(false);
    // The drawing may have kept its prototype's view (an axis with no vertex yet, the first of a
    // new project): when it shows none of the points and vertices, it is framed on them.
    const int vertices = m_table.VertexCount();
    const int points = m_book ? m_book->PointCount() : 0;
    // One index runs over vertices and then points: with 3 vertices and 5 points, 1 to 3 are
    // vertices and 4 is point 1 of the book. Without a book the count ends at the vertices, so
    // m_book is not touched.
    foundation::CadShowSomeOf(m_cad, vertices + points, [this, vertices](int i) {
        if (i <= vertices) {
            const TRpoint p = VertexPoint(i);
            return QPointF(p.x, p.y);
        }
        double E = 0, N = 0, Q = 0;
        m_book->GetPointENQ(i - vertices, E, N, Q);
        return QPointF(E, N);
    });
    return true;
}

// --- the path and its drawing ----------------------------------------------------------------

bool TFormVertici::ComputePath(TAxisExtents &extents)
{
    const bool ok = m_builder->ComputePath(m_attributes, m_axis.kind, extents);
    // Refreshing the grid also puts the current row's stored name back into the edit bar. Text
    // typed there and not confirmed is lost unless m_keepEditBar is set.
    refreshGrid();
    return ok;
}

// Computes the path and draws it in place of the former group. Other methods call it after a
// change to the vertices, and the path is computed even with no CAD attached. An axis needs two
// vertices to have an element at all.
void TFormVertici::DrawAxis()
{
    if (m_table.VertexCount() < 2)
        return;
    if (!m_cad) {
        TAxisExtents x;
        ComputePath(x);
        return;
    }
    TAxisDrawingOptions o = m_options;
    o.construction = ui->check_costruzione->isChecked();
    o.batch = m_batch;
    o.suspendUpdates = m_notRedrawing;
    TAxisDrawer drawer(m_cad, m_table, *m_path, m_settings.TextHeight());
    const std::int32_t old = m_group;
    // Cleared before drawing and set again when the drawer returns a group, so m_group never names
    // the drawing being replaced. The axes list gets the outcome either way, 0 included.
    m_group = 0;
    // The drawer calls back for the points in the course of its work, so the path is computed
    // inside the drawing. The reference returned is to the builder's own points, which must not be
    // rebuilt while the drawer reads them.
    const std::int32_t head = drawer.DrawAxis(old, o, m_axis.name, m_axis.number, [this](TAxisExtents &x) -> const std::vector<TRpoint> & {
        ComputePath(x);
        return m_builder->Points();
    });
    if (head > 0)
        m_group = head;
    if (m_axesList)
        m_axesList->SetRowGroup(m_axis.number, m_group);
}

void TFormVertici::RedrawAxis(bool zoom)
{
    // A new row open is no vertex: the axis is drawn without it, and it opens again after the
    // row it was opened after ("Nuovo" stays down and the next point goes there).
    const bool reopen = RemoveBlankRows();
    const int after = currentRow();
    // A guard rather than code at the end, because the method returns in several places and the
    // new row has to open again in each case, even when no vertex is left.
    const auto again = qScopeGuard([&] {
        if (reopen) {
            selectRow(after);
            InsertBlankRow();
        }
    });
    const int n = m_table.VertexCount();
    if (n == 0)
        return;
    // DrawAxis passes this flag on as suspendUpdates, so updates are suspended for a lone DrawAxis
    // and not for this full redraw. The guard sets it back if the drawing throws.
    m_notRedrawing = false;
    auto restore = qScopeGuard([this] { m_notRedrawing = true; });
    selectRow(1);
    ui->ProgressBar1->setRange(0, n);
    ui->ProgressBar1->setValue(n);
    DrawAxis();
    m_notRedrawing = true;
    if (!m_cad)
        return;
    if (zoom)
        check(m_cad->Zoom_ex(), "Zoom_ex");
    else
        check(m_cad->Ridisegna(), "Ridisegna");
}

// --- questions about the axis -----------------------------------------------------------------

void TFormVertici::SetVertexRow(int row, const TVertexRecord &record)
{
    // The shifts derive from the parameters and the radius: whichever of them changed, they
    // are those of the values stored with them (the clothoid page shows them when open).
    TVertexRecord r = record;
    // A parameter of 1 or less counts as no clothoid and the shift passed in is kept. Exponents
    // below 1 are raised to 1 for the computation.
    if (r.clotoideSx > 1.0)
        r.scostamentoSx = ClothoidShift(std::max(1.0, r.fattFormaSx), r.clotoideSx, r.raggio);
    // On the right the shift is derived for type 0 alone. With the other type the value given by
    // the caller is stored as it is.
    if (r.clotoideDx > 1.0 && r.tipoClotoideDx == 0)
        r.scostamentoDx = ClothoidShift(std::max(1.0, r.fattFormaDx), r.clotoideDx, r.raggio);
    m_table.SetVertexRow(row, r);
    // m_current is a copy of the row being edited. Without this a later confirmation from a page
    // would write the former shifts back.
    if (row == m_current.row) {
        m_current.scostamentoSx = r.scostamentoSx;
        m_current.scostamentoDx = r.scostamentoDx;
        // The first and last vertices have no curve, so the clothoid fields are filled for inner
        // rows alone: rows 2 to 4 of 5.
        if (m_table.IsVertexRow(row) && row > 1 && row < m_table.VertexCount()) {
            const double R = r.raggio;
            ui->edit_scostSx->Setvalore(r.scostamentoSx);
            ui->edit_scostDx->Setvalore(r.scostamentoDx);
            ui->edit_lungSx->Setvalore(ClothoidLengthAtRadius(std::max(1.0, r.fattFormaSx), r.clotoideSx, R));
            ui->edit_lungDx->Setvalore(ClothoidLengthAtRadius(std::max(1.0, r.fattFormaDx), r.clotoideDx, R));
        }
    }
    refreshGrid();
}

// Holds just what the edit bar shows: row, name and type. The other fields are not the row's own,
// so the record must not be stored whole over an existing vertex.
TVertexRecord TFormVertici::GetEditVertex() const
{
    TVertexRecord r;
    r.row = currentRow();
    r.name = ui->Edit_VERTICE->text();
    r.flagTipoVertice = std::max(0, ui->Lista_TipoVert->currentIndex());
    return r;
}

// A name is either a point written out as coordinates or the name of a point in the book, tried in
// that order and matched exactly. An unknown name gives a default point that looks like any other,
// which is why CheckVertexName tests names before they are stored.
TRpoint TFormVertici::PointOfName(const QString &name) const
{
    double e = 0, n = 0, q = 0;
    if (ParseLiteralPoint(name, e, n, q))
        return {e, n, q};
    if (m_book)
        for (int r = 1; r <= m_book->PointCount(); ++r)
            if (m_book->PointName(r) == name) {
                m_book->GetPointENQ(r, e, n, q);
                return {e, n, q};
            }
    return {};
}

// A row outside the table gives the default point instead of an error, so callers asking for a
// neighbour must know that it exists.
TRpoint TFormVertici::VertexPoint(int row) const
{
    return m_table.IsVertexRow(row) ? PointOfName(m_table.Cell(vcVertice, row)) : TRpoint{};
}

// Returns 0 for a usable name, 1 for one already in the table and 2 for one that is neither
// coordinates nor a point of the book. skipCurrent lets a row be confirmed under its own name.
// Duplicates are compared regardless of case: with "P1" in the table, "p1" returns 1 if the book
// has such a point. A refusal moves the focus to the name field.
int TFormVertici::CheckVertexName(const TVertexRecord &record, bool skipCurrent)
{
    double e, n, q;
    bool known = ParseLiteralPoint(record.name, e, n, q);
    if (!known && m_book)
        for (int r = 1; r <= m_book->PointCount() && !known; ++r)
            known = m_book->PointName(r) == record.name;
    int result = 0;
    if (!known) {
        result = 2;
    } else {
        const int current = currentRow();
        for (int r = 1; r <= m_table.VertexCount() && result == 0; ++r)
            if (!(skipCurrent && r == current) && m_table.Cell(vcVertice, r).toUpper() == record.name.toUpper())
                result = 1;
    }
    if (result != 0)
        ui->Edit_VERTICE->setFocus();
    return result;
}

// Compares plan distances and ignores elevation; of two equally near vertices the lower row wins.
// Returns -1 without a points book or without vertices.
int TFormVertici::NearestVertex(double east, double north) const
{
    if (!m_book || m_table.VertexCount() == 0)
        return -1;
    int best = -1;
    double bestDistance = 0;
    for (int r = 1; r <= m_table.VertexCount(); ++r) {
        const std::vector<TRpoint> &pts = m_builder->Points();
        // The computed points are indexed by the row number itself, so row 1 reads entry 1. A row
        // the builder has no point for yet falls back on its stored name.
        const TRpoint p = r < static_cast<int>(pts.size()) ? pts[static_cast<std::size_t>(r)] : VertexPoint(r);
        const double d = std::hypot(p.x - east, p.y - north);
        if (best < 0 || d < bestDistance) {
            best = r;
            bestDistance = d;
        }
    }
    return best;
}

bool TFormVertici::PointAt(double progressive, TRpoint &point, TRpoint &normal) const
{
    // The path takes the normal before the point, the reverse of this method's own order. Both
    // have the same type, so the compiler would not notice them exchanged.
    return m_path->PointAt(progressive, m_settings.orientSections, normal, point);
}

TAxisProjection TFormVertici::ProjectPoint(double east, double north) const
{
    TAxisProjection p;
    m_path->NearestProjection(east, north, p);
    return p;
}

// Interpolates the elevation between the vertices at the ends of the straight that holds the
// progressive. From 100 to 104 on a straight starting at 200 and 50 long, progressive 225 gives t
// = 0.5 and level 102.
double TFormVertici::LevelAt(double progressive) const
{
    // A curve parts the path from its vertices, so the ends of its elements no longer carry vertex
    // elevations. Such a path gives 0, as an empty one does.
    if (m_path->Count() == 0 || !m_path->OnlyStraights())
        return 0.0;
    const int i = m_path->ElementIndexAt(progressive);
    auto *s = i >= 0 ? dynamic_cast<const Trettifilo *>(m_path->Element(i)) : nullptr;
    // Also keeps the division by the length below away from zero.
    if (!s || s->Length() < 0.001)
        return 0.0;
    // The elevations of the vertices at the straight's two ends.
    auto zAt = [this](TRpoint p) {
        for (int r = 1; r <= m_table.VertexCount(); ++r) {
            const TRpoint v = VertexPoint(r);
            // The coordinates may have passed through calculations, so they are matched within a
            // small tolerance and not for equality.
            if (std::hypot(v.x - p.x, v.y - p.y) < 1e-6)
                return v.z;
        }
        return 0.0;
    };
    const double z1 = zAt(s->StartPoint()), z2 = zAt(s->EndPoint());
    const double t = (progressive - s->StartProgressive()) / s->Length();
    return z1 + (z2 - z1) * t;
}

void TFormVertici::TakePointBookName()
{
    // With no current point in the book the name field is left as it was. Callers that want it
    // empty clear it first.
    if (m_book && m_book->CurrentPointRow() > 0)
        ui->Edit_VERTICE->setText(m_book->PointName(m_book->CurrentPointRow()));
}

// --- grid ------------------------------------------------------------------------------------

void TFormVertici::refreshGrid()
{
    // The rows go first because showCurrentName reads the row that the grid selects after they
    // have been refilled.
    showRows();
    showCurrentName();
}

void TFormVertici::showRows()
{
    m_editor->ShowList(m_table.VertexCount(), kVertexColumns, [this](int c, int r) { return m_table.Cell(c, r); }, {40, 200});
    // The grid holds the whole vertex but shows just the first two columns. The others are edited
    // on the circle and clothoid pages.
    for (int c = 2; c < kVertexColumns; ++c)
        ui->gridVert->setColumnHidden(c, true);
    showRowCounter();
}

void TFormVertici::showCurrentName()
{
    // The name field shows the row the grid selects now: what "Conferma" writes into that row is
    // what the user sees there. A blank row keeps what the field proposes for it; no row, no name.
    if (m_keepEditBar)
        return;
    const int row = currentRow();
    if (!m_table.IsVertexRow(row)) {
        ui->Edit_VERTICE->clear();
        return;
    }
    if (m_table.Cell(vcVertice, row) == QStringLiteral(" "))
        return;
    ui->Edit_VERTICE->setText(m_table.Cell(vcVertice, row));
    // The pages confirm into m_current.row, so the record changes together with the row shown.
    m_current = m_table.GetVertexRow(row);
    ui->Lista_TipoVert->setCurrentIndex(m_current.flagTipoVertice == 1 ? 1 : 0);
}

void TFormVertici::showRowCounter()
{
    // The counter follows the rows the grid holds now, blank rows included; no vertex, no count.
    const int row = currentRow();
    if (m_table.IsVertexRow(row))
        m_editor->ShowRowNumber(row, m_table.VertexCount());
    else
        ui->label_riga->clear();
}

int TFormVertici::currentRow() const
{
    return m_editor->CurrentRow();
}

void TFormVertici::selectRow(int row)
{
    m_editor->SelectRow(row, [this](int r) { gridVertSelectCell(r); });
}

// Makes a row the one being edited: the CAD cursor goes to it, and the bar, m_current and the open
// page take its values. Numbers outside the table are ignored, as when the grid has no current
// row.
void TFormVertici::gridVertSelectCell(int row)
{
    if (!m_table.IsVertexRow(row))
        return;
    if (m_cad)
        m_editor->MoveCursor(vertexAt(row));
    ui->Edit_VERTICE->setText(m_table.Cell(vcVertice, row));
    m_editor->ShowRowNumber(row, m_table.VertexCount());
    m_current = m_table.GetVertexRow(row);
    ui->Lista_TipoVert->setCurrentIndex(m_current.flagTipoVertice == 1 ? 1 : 0);
    // Last, because the page may confirm default values into the row, and by then m_current must
    // already be this row's.
    if (m_pageRefresh)
        m_pageRefresh(row);
}

void TFormVertici::registerReceiver(int code)
{
    m_editor->Listen(code);
}

foundation::TCadPoint TFormVertici::vertexAt(int row) const
{
    const TRpoint p = VertexPoint(row);
    return {p.x, p.y, p.z};
}

void TFormVertici::gridVertEnter()
{
    // Coming back to the grid during an input resumes that input's own code. With the pick code
    // its next point would select a vertex and not be taken.
    registerReceiver(m_inputMode == 0 ? kPickCode : m_inputCode);
}

// --- pages -----------------------------------------------------------------------------------

bool TFormVertici::PageverticiChanging()
{
    // Curves and clothoids are offered for axes of kind 1 alone. For the others the tab handler
    // puts the former page back.
    if (m_axis.kind == 1)
        return true;
    dialogs::showWarning(this, tx("Opzioni disponibili solo per gli assi stradali"));
    return false;
}

void TFormVertici::PageverticiChange(int page)
{
    // Leaving the vertex page ends the point input, otherwise points clicked in the CAD would go
    // on changing vertices behind the other pages.
    if (page != 0 && ui->Edit_ricev->isEnabled()) {
        StopPointInput();
        RemoveBlankRows();
    }
    if (page == 0) {
        ui->gridVert->setFocus();
        m_pageRefresh = {};
    } else if (page == 1) {
        m_current = m_table.GetVertexRow(currentRow());
        // Kept as a function so that gridVertSelectCell can refill whichever page is open each
        // time another row is chosen. Page 0 has none.
        m_pageRefresh = [this](int r) { circlePageRefresh(r); };
        m_pageRefresh(currentRow());
    } else {
        m_pageRefresh = [this](int r) { clothoidPageRefresh(r); };
        m_pageRefresh(currentRow());
    }
}

namespace {
void showPage(QWidget *page, bool on)
{
    // Hides the contents and not the page itself, which the tab widget manages. Direct children
    // are enough, since nested widgets disappear with their parents.
    for (QWidget *w : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->setVisible(on);
}
} // namespace

void TFormVertici::circlePageRefresh(int r)
{
    // A curve needs a tangent on both sides, so the first and last rows are refused. Of 5
    // vertices, rows 2 to 4 can have one; of 2, none.
    const bool end = r <= 1 || r >= m_table.VertexCount();
    showPage(ui->Tab_cerchi, !end);
    if (end) {
        dialogs::showError(this, tx("Sui vertici estremi non è possibile definire raccordi"));
        return;
    }
    ui->Label_ragMin->setText(foundation::FloatToText3(m_attributes.rMin));
    const TVertexRecord v = m_table.GetVertexRow(r);
    ui->edit_velo->Setvalore(v.velocita);
    ui->edit_raggio->Setvalore(v.raggio);
    ui->edit_pend->Setvalore(v.pendenza);
    ui->edit_pend_curva->Setvalore(v.pendCurva);
    ui->edit_semi_carr->Setvalore(v.semilarghezza);
    ui->edit_allatg_curva->Setvalore(v.allargamento);
    // The defaults are for an empty row. A row holding a radius is not one, even without speed
    // and half-width (a radius confirmed while the axis had no attributes): it keeps its values.
    if (v.semilarghezza + v.velocita < 1 && v.raggio <= 0) {
        m_current = v;
        applyStandardDefaults();
    }
    const double deflection = DeflectionAngle(VertexPoint(r - 1), VertexPoint(r), VertexPoint(r + 1));
    // Tangent length is R·tan(|deflection|/2): a radius of 100 with a right-angle turn gives 100.
    // The absolute value makes left and right turns alike. The radius comes from the field, as the
    // defaults above may just have replaced the row's.
    ui->edit_LungTang->Setvalore(ui->edit_raggio->Getvalore() * std::tan(std::fabs(deflection) / 2));
}

void TFormVertici::clothoidPageRefresh(int r)
{
    const bool end = r <= 1 || r >= m_table.VertexCount();
    showPage(ui->Tab_cloto, !end);
    // Fills the radius field that the clothoid lengths below are computed with, and shows the
    // message for an end vertex, so this method need not repeat it.
    circlePageRefresh(r);
    if (end)
        return;
    const TVertexRecord v = m_table.GetVertexRow(r);
    ui->edit_paramSx->Setvalore(v.clotoideSx);
    ui->edit_scostSx->Setvalore(v.scostamentoSx);
    ui->edit_EspclotoSx->Setvalore(std::max(1.0, v.fattFormaSx));
    ui->edit_paramDx->Setvalore(v.clotoideDx);
    ui->edit_scostDx->Setvalore(v.scostamentoDx);
    ui->edit_EspclotoDx->Setvalore(std::max(1.0, v.fattFormaDx));
    ui->lista_tipo_cloto->setCurrentIndex(v.tipoClotoideDx == 1 ? 1 : 0);
    const double R = ui->edit_raggio->Getvalore();
    ui->edit_lungSx->Setvalore(ClothoidLengthAtRadius(std::max(1.0, v.fattFormaSx), v.clotoideSx, R));
    ui->edit_lungDx->Setvalore(ClothoidLengthAtRadius(std::max(1.0, v.fattFormaDx), v.clotoideDx, R));
}

// Puts the axis's standard values in the circle page and confirms them into the row held by
// m_current, which the caller must have set. The radius is set to 0, so the vertex starts without
// a curve.
void TFormVertici::applyStandardDefaults()
{
    ui->edit_velo->Setvalore(m_attributes.values.vMax);
    ui->edit_raggio->Setvalore(0);
    ui->edit_pend_curva->Setvalore(2.5);
    ui->edit_pend->Setvalore(BaseCrossfall());
    ui->edit_semi_carr->Setvalore(m_attributes.values.semiCarreg);
    ui->edit_allatg_curva->Setvalore(m_attributes.values.allCurva);
    // Just a notice: the values are confirmed into the row after it all the same.
    if (m_attributes.values.semiCarreg < 1)
        dialogs::showError(this, tx("Attributi dell asse stradale non definiti.") + QStringLiteral("\r\n") +
                                     tx("Chiudere il dialogo e modificare gli attributi di asse"));
    buttconfcerchiClick();
}

// Copies the six circle fields over m_current and stores the whole record, so the name and the
// clothoid values are kept. SetVertexRow then derives the clothoid shifts again from the new
// radius.
void TFormVertici::buttconfcerchiClick()
{
    if (!m_table.IsVertexRow(m_current.row))
        return;
    m_current.velocita = ui->edit_velo->Getvalore();
    m_current.raggio = ui->edit_raggio->Getvalore();
    m_current.pendenza = ui->edit_pend->Getvalore();
    m_current.pendCurva = ui->edit_pend_curva->Getvalore();
    m_current.semilarghezza = ui->edit_semi_carr->Getvalore();
    m_current.allargamento = ui->edit_allatg_curva->Getvalore();
    SetVertexRow(m_current.row, m_current);
    // The page shows the radius the row now holds and the tangent length it gives.
    const int r = m_current.row;
    const double radius = m_table.GetVertexRow(r).raggio;
    ui->edit_raggio->Setvalore(radius);
    ui->edit_LungTang->Setvalore(radius * std::tan(std::fabs(DeflectionAngle(VertexPoint(r - 1), VertexPoint(r), VertexPoint(r + 1))) / 2));
    DrawAxis();
}

// Stores the clothoid page in the current row and redraws the axis. Exponents below 1 are raised
// to 1 in the fields first, so the page shows what will be stored.
void TFormVertici::conferma_pag_clotoClick()
{
    if (ui->edit_EspclotoSx->Getvalore() < 1)
        ui->edit_EspclotoSx->Setvalore(1);
    if (ui->edit_EspclotoDx->Getvalore() < 1)
        ui->edit_EspclotoDx->Setvalore(1);
    if (isVisible()) {
        const double R = m_current.raggio;
        // The question is asked for exponents up to 1.01, the ordinary clothoid: a parameter of
        // 250 on a radius of 200 asks, the same with exponent 1.5 does not. Yes goes back to the
        // field with nothing stored, No carries on. A hidden form asks nothing.
        if (ui->edit_EspclotoSx->Getvalore() <= 1.01 && ui->edit_paramSx->Getvalore() > R &&
            dialogs::messageBox(this, tx("Parametro clotoide Sx maggiore del Raggio  vuoi correggerlo ?"), QString(),
                                dialogs::Icon::Warning, dialogs::Yes | dialogs::No) == dialogs::Yes) {
            ui->edit_paramSx->setFocus();
            return;
        }
        if (ui->edit_EspclotoDx->Getvalore() <= 1.01 && ui->edit_paramDx->Getvalore() > R &&
            dialogs::messageBox(this, tx("Parametro clotoide Dx maggiore del Raggio  vuoi correggerlo ?"), QString(),
                                dialogs::Icon::Warning, dialogs::Yes | dialogs::No) == dialogs::Yes) {
            ui->edit_paramDx->setFocus();
            return;
        }
    }
    if (!m_table.IsVertexRow(m_current.row))
        return;
    m_current.clotoideSx = ui->edit_paramSx->Getvalore();
    m_current.scostamentoSx = ui->edit_scostSx->Getvalore();
    m_current.fattFormaSx = ui->edit_EspclotoSx->Getvalore();
    m_current.clotoideDx = ui->edit_paramDx->Getvalore();
    m_current.scostamentoDx = ui->edit_scostDx->Getvalore();
    m_current.fattFormaDx = ui->edit_EspclotoDx->Getvalore();
    m_current.tipoClotoideDx = std::max(0, ui->lista_tipo_cloto->currentIndex());
    SetVertexRow(m_current.row, m_current);
    DrawAxis();
}

// Computes the left shift and length from the exponent, the parameter and the radius field, then
// confirms the whole page, right side included.
void TFormVertici::edit_paramSxButtonClick()
{
    if (ui->edit_EspclotoSx->Getvalore() < 1)
        ui->edit_EspclotoSx->Setvalore(1);
    const double n = ui->edit_EspclotoSx->Getvalore(), A = ui->edit_paramSx->Getvalore(), R = ui->edit_raggio->Getvalore();
    ui->edit_scostSx->Setvalore(ClothoidShift(n, A, R));
    ui->edit_lungSx->Setvalore(ClothoidLengthAtRadius(n, A, R));
    conferma_pag_clotoClick();
}

// --- row commands ----------------------------------------------------------------------------

void TFormVertici::InsertBlankRow()
{
    // After the row chosen, a row given up before it swept.
    m_rowLife->Open();
    // The panel shows the new row: no name yet, or the points book's current point proposed.
    ui->Edit_VERTICE->clear();
    TakePointBookName();
}

void TFormVertici::DeleteVertexRow(int row)
{
    m_table.DeleteVertexRow(row);
    refreshGrid();
}

bool TFormVertici::RemoveBlankRows()
{
    // A current new row that goes was given up: the row it was opened after is current again.
    return m_rowLife->Sweep();
}

// Adds a complete vertex after the given row; row 0 puts it first. The name is checked before the
// table is touched, so a refusal returns false with the rows unchanged.
bool TFormVertici::InsertVertexAfter(int row, const QString &name, double radius, double speed, double curveCrossfall,
                                     double straightCrossfall, double halfWidth, double widening, int vertexType)
{
    // The values not given are those of any new vertex (no clothoid, exponents 1).
    TVertexRecord r = NewVertexDefaults(m_attributes);
    r.name = name;
    const int res = CheckVertexName(r, false);
    if (res == 2) {
        dialogs::showError(this, tx("Vertice inesistente"));
        return false;
    }
    if (res == 1) {
        dialogs::showError(this, tx("Esiste gia un Vertice con lo stesso nome"));
        return false;
    }
    {
        // InsertBlankRow opens its row after the grid's current one, so the grid is moved there
        // first. With the signals blocked this does not count as the user choosing a row.
        const QSignalBlocker block(ui->gridVert);
        ui->gridVert->SetRow(row);
    }
    InsertBlankRow();
    r.row = row + 1;
    r.raggio = radius;
    r.velocita = speed;
    r.pendCurva = curveCrossfall;
    r.pendenza = straightCrossfall;
    r.semilarghezza = halfWidth;
    r.allargamento = widening;
    r.flagTipoVertice = vertexType;
    SetVertexRow(row + 1, r);
    return true;
}

bool TFormVertici::AppendVertex(const QString &name, double radius, double speed, double curveCrossfall,
                                double straightCrossfall, double halfWidth, double widening, int vertexType)
{
    return InsertVertexAfter(m_table.VertexCount(), name, radius, speed, curveCrossfall, straightCrossfall, halfWidth, widening,
                             vertexType);
}

// Writes straight to the table, without the grid refresh and shift calculation of the form's
// SetVertexRow. Loops can rename many rows this way and refresh the grid once at the end.
void TFormVertici::SetVertexName(int row, const QString &text)
{
    TVertexRecord r = m_table.GetVertexRow(row);
    r.name = text;
    m_table.SetVertexRow(row, r);
}

// Stores the edit bar in the current row and draws the axis. False means that the name was refused
// and nothing was stored; the text stays in the bar to be corrected.
bool TFormVertici::ConfirmVertex()
{
    // The row the bar shows: a new row left behind by another row chosen is given up first.
    m_rowLife->Target();
    const TVertexRecord r = GetEditVertex();
    const int res = CheckVertexName(r, true);
    if (res == 2) {
        dialogs::showError(this, tx("Vertice inesistente"));
        return false;
    }
    if (res == 1) {
        dialogs::showError(this, tx("Esiste gia un Vertice con lo stesso nome"));
        return false;
    }
    const int row = currentRow();
    // With no row to write into nothing is stored, and this does not count as a refusal.
    if (!m_table.IsVertexRow(row))
        return true;
    // Just the name and the type are written, so an existing vertex keeps its radius, speed and
    // clothoids when it is renamed or moved.
    m_table.SetCell(vcVertice, row, r.name);
    m_table.SetCell(vcFlagTipoVertice, row, QString::number(r.flagTipoVertice));
    // A new row's other fields are still blank: they start from the defaults.
    m_table.MendRow(row, NewVertexDefaults(m_attributes));
    refreshGrid();
    DrawAxis();
    if (isVisible()) {
        // A vertex typed outside what the CAD window shows is not drawn where nobody sees it.
        foundation::CadShowAllOf(m_cad, 1, [this, row](int) {
            const TRpoint p = VertexPoint(row);
            return QPointF(p.x, p.y);
        });
        ui->gridVert->setFocus();
    }
    return true;
}

void TFormVertici::new_buttClick()
{
    // The button has already changed state when its click arrives, so unchecked here means that
    // the user has just raised it.
    if (!ui->new_butt->isChecked()) {
        // "Nuovo" raised: the new row is given up, the row it was opened after is current again.
        StopPointInput();
        RemoveBlankRows();
        return;
    }
    InsertBlankRow();
    // A name typed replaces the proposed one.
    ui->Edit_VERTICE->setFocus();
    ui->Edit_VERTICE->selectAll();
    // RETURN_BUTTClick comes back here after each confirmed vertex to open the next row. The CAD
    // input is started for the first one and runs on for the others.
    if (!m_adding)
        StartVertexInput(true);
    m_adding = true;
}

void TFormVertici::InserisciClick()
{
    foundation::TGridEditor::InsertOnce(ui->new_butt, [this] { new_buttClick(); });
}

void TFormVertici::RETURN_BUTTClick()
{
    // A refused vertex keeps its row and what was typed: no fit and no next row over it.
    if (!ConfirmVertex())
        return;
    // Both are read before the input is stopped: StopPointInput checks Butt_Tangenti, and that
    // raises these two buttons.
    const bool curve = ui->Butt_generaCurvaCircolare->isChecked(), chord = ui->butt_ArcoDaCorda->isChecked();
    if (curve || chord) {
        // The pressed fit button is consumed by this confirmation.
        ui->new_butt->setChecked(false);
        StopPointInput();
        ui->Butt_Tangenti->setChecked(true);
        if (curve)
            FitCurveOnTangents();
        else
            FitArcOnChord();
        selectRow(m_table.VertexCount());
        return;
    }
    // While "Nuovo" stays down each confirmation opens the next row, which is how a run of
    // vertices is entered.
    if (isVisible() && ui->new_butt->isChecked())
        new_buttClick();
    else
        ui->new_butt->setChecked(false);
}

void TFormVertici::del_buttClick()
{
    // Raised here as well because StopPointInput returns at once, leaving the button alone, when
    // no input is running.
    ui->new_butt->setChecked(false);
    StopPointInput();
    if (isVisible())
        ui->gridVert->setFocus();
    const int current = currentRow();
    if (!m_table.IsVertexRow(current))
        return;
    if (!m_editor->DeleteSelectedRows(current, m_table.VertexCount(), tx("Saranno cancellate le righe n°"), [this](int top, int bottom) {
            // From the bottom up, so the rows still to be deleted keep their numbers: for 2 to 4
            // the order is 4, 3, 2.
            for (int r = bottom; r >= top; --r)
                m_table.DeleteVertexRow(r);
        }))
        return;
    refreshGrid();
    DrawAxis();
}

// --- point inputs ----------------------------------------------------------------------------

void TFormVertici::StartVertexInput(bool newVertices)
{
    // One vertex changed ends a run of new vertices: its point is no new vertex's.
    if (!newVertices)
        m_adding = false;
    m_changingRow = false;
    // The modes are 1 for vertices, 2 for translating, 3 for rotating, 4 for element information
    // and 0 for none.
    m_inputMode = 1;
    ui->Butt_Tangenti->setChecked(true);
    m_inputCode = kConfirmCode;
    m_received = 0;
    // The mode and code stay set even with the CAD switched off, so cad_buttClick can listen for
    // this input when it is switched on.
    if (!cadTakesInput())
        return;
    if (newVertices)
        m_editor->StartNewRowsInput(-1, 1, 1000000, kConfirmCode, tx("ASSE"),
                                  tx("Primo vertice") + QStringLiteral("|") + tx("Altro Vertice"));
    else // the vertex's point belongs to the row it was asked for
        m_changingRow = m_editor->StartRowInput(-1, 0, 1, kConfirmCode, tx("ASSE"), tx("Modifica Vertice"), [this] { StopPointInput(); });
}

void TFormVertici::StopPointInput()
{
    // Lets commands call this freely before they start. With no input running it changes nothing.
    if (m_inputMode == 0)
        return;
    m_adding = false;
    m_changingRow = false;
    ui->Butt_Tangenti->setChecked(true);
    ui->new_butt->setChecked(false);
    // Cleared before the pending messages are processed, so a handler that runs meanwhile finds no
    // input in progress.
    m_received = m_inputMode = m_inputCode = 0;
    platform::winmsg::letMessagesThrough();
    // Ending an input does not silence the CAD: from now on its points select vertices again.
    registerReceiver(kPickCode);
    m_editor->EndPointInput();
}

bool TFormVertici::cadTakesInput() const
{
    // With the CAD switch off the editor takes nothing from the CAD window.
    return m_cad && !m_editor->CadSwitchedOff();
}

// Receives each point or key the CAD window sends, with the code of the input it belongs to. The
// cursor is read first, before anything called below can move it. Without a points book nothing is
// taken.
void TFormVertici::Edit_ricevKeyPress(int code)
{
    const auto [x, y, z] = m_editor->ReadCursor();
    if (!m_book)
        return;
    // The book gets the point as a pick before the switch, because the vertex case below reads the
    // book's current point.
    m_book->Edit_ricevKeyPress(kPickCode);
    switch (code) {
    case kConfirmCode:
        // A point of the new vertices' input goes into a row opened for it (a vertex changed by
        // "Modifica Vertice" into its own row).
        if (m_adding && m_rowLife->PointRow([this](int) {
                ui->Edit_VERTICE->clear();
                TakePointBookName();
            }) < 1)
            break;
        // A vertex changed goes into its own row, none once another row chosen ended the input.
        if (m_changingRow && m_editor->RowInputPoint() < 1)
            break;
        // Checked, the vertex takes the name of the book's current point, and nothing is confirmed
        // when there is none. Unchecked, the coordinates themselves become the name, in the form
        // that ParseLiteralPoint reads back.
        if (ui->FlagCoordinate->isChecked()) {
            if (m_book->CurrentPointRow() > 0) {
                ui->Edit_VERTICE->setText(m_book->PointName(m_book->CurrentPointRow()));
                RETURN_BUTTClick();
            }
        } else {
            ui->Edit_VERTICE->setText(FormatLiteralPoint(x, y, z));
            RETURN_BUTTClick();
        }
        break;
    case kPickCode:
        // NearestVertex may answer -1, so the result goes to the editor together with the row
        // count and not straight to selectRow.
        m_editor->SelectPicked(NearestVertex(x, y), m_table.VertexCount(), [this](int r) { selectRow(r); },
                               [this](int r) { return vertexAt(r); });
        break;
    case kPointCode:
        // Translating waits for its second point and rotating for its third, while element
        // information answers each point as it comes.
        ++m_received;
        if (m_inputMode == 2 && m_received == 2)
            TranslateAxisByPoints();
        else if (m_inputMode == 3 && m_received == 3)
            RotateAxisByPoints();
        else if (m_inputMode == 4)
            ShowElementAt(true, x, y);
        break;
    case kInputDoneCode:
        // Tested before StopPointInput, which sets the mode to 0. The row opened for a vertex that
        // never came is removed.
        if (m_inputMode == 1)
            RemoveBlankRows();
        StopPointInput();
        break;
    default:
        break;
    }
}

void TFormVertici::cad_buttClick()
{
    // Passes on the code of the input in progress, or the pick code if there is none, so switching
    // the CAD off and on again does not lose the input.
    m_editor->SwitchCad(ui->cad_butt->isChecked(), true, m_inputMode == 0 ? kPickCode : m_inputCode);
}

// --- drawing styles --------------------------------------------------------------------------

void TFormVertici::butt_traccia_veloceClick()
{
    if (ui->butt_traccia_veloce->isChecked())
        m_options.style = 0;
    ridis_buttClick();
}

void TFormVertici::butt_quotaClick()
{
    if (ui->butt_quota->isChecked()) {
        // The options are asked for before the redraw below, so that drawing already uses the
        // answers.
        AskPlanOptions(m_options.groupedTables, m_options.tableOffset, m_settings.scala, this);
        m_options.style = 1;
    }
    ridis_buttClick();
}

void TFormVertici::butt_traccia_carreggiataClick()
{
    if (ui->butt_traccia_carreggiata->isChecked())
        m_options.style = 2;
    ridis_buttClick();
}

// --- points book -----------------------------------------------------------------------------

void TFormVertici::butt_ENQClick()
{
    // The click has already pressed the button; with no book to show it is raised again.
    if (!m_book) {
        ui->Butt_ENQ->setChecked(false);
        return;
    }
    // The input is ended and its blank row removed before the focus passes to or from the book.
    StopPointInput();
    RemoveBlankRows();
    if (m_book->PointBookShown()) {
        m_book->ShowPointBook(false);
        ui->Butt_ENQ->setChecked(false);
        ui->gridVert->setFocus();
    } else {
        m_book->ShowPointBook(true);
        ui->Butt_ENQ->setChecked(true);
    }
}

void TFormVertici::Butt_Add_ENQClick()
{
    StopPointInput();
    RemoveBlankRows();
    if (isVisible())
        ui->gridVert->setFocus();
    if (m_table.VertexCount() == 0 || !m_table.IsVertexRow(currentRow()))
        return;
    int top = currentRow(), bottom = currentRow();
    const QList<QTableWidgetSelectionRange> ranges = ui->gridVert->selectedRanges();
    if (!ranges.isEmpty()) {
        // Takes the first selected block of rows, turned from the grid's count from 0 to the
        // table's from 1. Without a selection it is the current row alone.
        top = ranges.first().topRow() + 1;
        bottom = ranges.first().bottomRow() + 1;
    }
    if (!m_table.IsVertexRow(top) || !m_book) {
        dialogs::showError(this, tx("Non ci sono vertici selezionati"));
        return;
    }
    int n = 0;
    for (int r = top; r <= bottom; ++r) {
        ++n;
        double e, no, q;
        // Vertices already named after a book point are skipped but still counted: for rows 3 to 5
        // with row 4 named, the descriptions say 1 and 3.
        if (!ParseLiteralPoint(m_table.Cell(vcVertice, r), e, no, q))
            continue;
        foundation::TSurveyPoint p = m_book->NewPointDefaults();
        const QString description = m_axis.name + u' ' + tx("Vert. n°:") + QString::number(n);
        const int row = m_book->AddPoint(p.name, 4, true, description, e, no, q);
        // Once the point is in the book the vertex refers to it by name, and its position is
        // looked up there from then on. If the book did not add it, the vertex keeps its
        // coordinates.
        if (row > 0)
            SetVertexName(r, p.name);
    }
    refreshGrid();
}

// Rows dropped from the points book's grid, and from no other, become vertices.
bool TFormVertici::acceptsDrop(const QMimeData *data) const
{
    foundation::TDraggedRows rows;
    return isVisible() && m_book && foundation::DecodePointsBookRows(data, rows) && !rows.rows.empty();
}

void TFormVertici::dropPoints(const QMimeData *data)
{
    foundation::TDraggedRows rows;
    if (!foundation::DecodeDraggedRows(data, rows))
        return;
    bool added = false;
    for (int r : rows.rows) {
        // The dragged numbers are rows of the points book, checked against its present count
        // before they are used.
        if (r < 1 || r > m_book->PointCount())
            continue;
        const TVertexRecord d = NewVertexDefaults(m_attributes);
        AppendVertex(m_book->PointName(r), d.raggio, d.velocita, d.pendCurva, d.pendenza, d.semilarghezza, d.allargamento, 0);
        added = true;
    }
    if (!added)
        return;
    ui->gridVert->setFocus();
    gridVertSelectCell(m_table.VertexCount());
    DrawAxis();
}

// --- moving the axis -------------------------------------------------------------------------

void TFormVertici::butt_invertiClick()
{
    // A new row open is no vertex: it goes before the axis turns, and opens again after the
    // current row ("Nuovo" stays down and the next point goes there).
    const bool reopen = RemoveBlankRows();
    const int current = currentRow();
    m_table.Reverse();
    // A vertex being changed follows its row.
    m_rowLife->RowsMoved([n = m_table.VertexCount()](int r) { return n + 1 - r; });
    refreshGrid();
    DrawAxis();
    selectRow(current == 1 ? m_table.VertexCount() : 1);
    if (reopen)
        InsertBlankRow();
}

void TFormVertici::butt_traslaClick()
{
    ui->new_butt->setChecked(false);
    StopPointInput();
    RemoveBlankRows();
    // Both moving commands refuse an axis with fixed vertices before asking for any point, so it
    // is not moved even in part.
    if (m_table.HasFixedVertices()) {
        dialogs::showError(this, tx("Impossibile modificare asse ! Sono presenti vertici fissi"));
        return;
    }
    // The count restarts for each command, because Edit_ricevKeyPress acts when it reaches exactly
    // 2 here, or 3 for a rotation.
    m_received = 0;
    m_inputMode = 2;
    m_inputCode = kPointCode;
    if (!cadTakesInput())
        return;
    check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
    // The prompts are separated by a bar, one for each point expected.
    m_editor->StartCommandInput(0, 1, 2, kPointCode, tx("TRASLA SELEZIONE"),
                              tx("Punto base") + QStringLiteral("|") + tx("Punto traslato"));
}

void TFormVertici::butt_ruotaClick()
{
    ui->new_butt->setChecked(false);
    StopPointInput();
    RemoveBlankRows();
    if (m_table.HasFixedVertices()) {
        dialogs::showError(this, tx("Impossibile modificare asse! Sono presenti vertici fissi"));
        return;
    }
    m_received = 0;
    m_inputMode = 3;
    m_inputCode = kPointCode;
    if (!cadTakesInput())
        return;
    check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
    m_editor->StartCommandInput(0, 1, 3, kPointCode, tx("Ruota Asse"),
                              tx("Polo rotazione") + QStringLiteral("|") + tx("Estremo semiretta") + QStringLiteral("|") +
                                  tx("Estremo semiretta ruotata"));
}

void TFormVertici::TranslateAxisByPoints()
{
    if (!m_cad)
        return;
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    check(m_cad->Get_Punto(1, &x1, &y1, &z1), "Get_Punto");
    check(m_cad->Get_Punto(2, &x2, &y2, &z2), "Get_Punto");
    const double dx = x2 - x1, dy = y2 - y1;
    // Two points this close give no displacement worth applying, and the vertices keep their
    // names.
    if (std::hypot(dx, dy) < 0.001)
        return;
    for (int r = 1; r <= m_table.VertexCount(); ++r) {
        const TRpoint p = VertexPoint(r);
        // Each vertex becomes literal coordinates, so one named after a book point no longer
        // follows it, while the point itself stays where it is. From base (100, 200) to (110, 195)
        // each vertex moves by +10 and -5; elevations do not change.
        SetVertexName(r, FormatLiteralPoint(p.x + dx, p.y + dy, p.z));
    }
    refreshGrid();
    ridis_buttClick();
    check(m_cad->set_mostra_nascondi_cursore_w(true), "set_mostra_nascondi_cursore_w");
}

void TFormVertici::RotateAxisByPoints()
{
    if (!m_cad)
        return;
    // In the order of the prompts: the pole, a point on the starting direction and a point on the
    // turned direction.
    TRpoint p[3];
    for (int i = 0; i < 3; ++i)
        check(m_cad->Get_Punto(i + 1, &p[i].x, &p[i].y, &p[i].z), "Get_Punto");
    if (std::hypot(p[2].x - p[1].x, p[2].y - p[1].y) <= 0.001)
        return;
    // Azimuths clockwise from north, in gon.
    auto azimuth = [](TRpoint a, TRpoint b) { return std::atan2(b.x - a.x, b.y - a.y) * 200.0 / std::numbers::pi; };
    const double alpha = azimuth(p[0], p[2]) - azimuth(p[0], p[1]);
    if (std::fabs(alpha) < 1e-7)
        return;
    const double a = alpha * std::numbers::pi / 200.0, c = std::cos(a), s = std::sin(a);
    for (int r = 1; r <= m_table.VertexCount(); ++r) {
        const TRpoint v = VertexPoint(r);
        const double dx = v.x - p[0].x, dy = v.y - p[0].y;
        // Turned clockwise by alpha: the direction P1->P2 becomes P1->P3.
        SetVertexName(r, FormatLiteralPoint(p[0].x + dx * c + dy * s, p[0].y - dx * s + dy * c, v.z));
    }
    refreshGrid();
    ridis_buttClick();
    check(m_cad->set_mostra_nascondi_cursore_w(true), "set_mostra_nascondi_cursore_w");
}

void TFormVertici::butt_ListaInformazioniClick()
{
    StopPointInput();
    RemoveBlankRows();
    m_received = 0;
    // This mode has no last point: it goes on reporting elements until the input is ended.
    m_inputMode = 4;
    m_inputCode = kPointCode;
    if (!cadTakesInput())
        return;
    check(m_cad->set_mostra_nascondi_cursore_w(true), "set_mostra_nascondi_cursore_w");
    m_editor->StartCommandInput(0, 0, 10000, kPointCode, tx("LISTA INFORMAZIONI  ELEMENTO"), tx("Seleziona elemento"));
}

// Finds the element nearest to a point and moves the CAD cursor to its projection. With show false
// no box appears and the caller just gets the result. The element belongs to m_path and must not
// be deleted or kept beyond it.
const TElemStradale *TFormVertici::ShowElementAt(bool show, double x, double y)
{
    TAxisProjection proj;
    m_path->NearestProjection(x, y, proj);
    if (m_cad)
        check(m_cad->set_pos_Cursor_w(proj.x, proj.y, 0), "set_pos_Cursor_w");
    // A progressive below -99 is taken as no projection found. Slightly negative values are still
    // looked up on the path.
    const int i = proj.progressive < -99 ? -1 : m_path->ElementIndexAt(proj.progressive);
    const TElemStradale *e = i >= 0 ? m_path->Element(i) : nullptr;
    if (show) {
        if (e)
            dialogs::showMessage(this, e->Report());
        else
            dialogs::showError(this, tx("NESSUN ELEMENTO TROVATO"));
    }
    return e;
}

// --- window ----------------------------------------------------------------------------------

void TFormVertici::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { FormShow(); });
}

void TFormVertici::FormShow()
{
    // Showing the form applies the state of the CAD switch, as a click on it would.
    cad_buttClick();
}

bool TFormVertici::FormCloseQuery()
{
    // Closing starts from the vertex page. The tab handler never refuses page 0, and if another
    // page is still in front after the pending messages, the form stays open.
    ui->Pagevertici->setCurrentIndex(0);
    platform::winmsg::letMessagesThrough();
    if (ui->Pagevertici->currentIndex() != 0)
        return false;
    ui->gridVert->setFocus();
    return true;
}

bool TFormVertici::FormClose(foundation::TSaveAnswer answer)
{
    // Saved first: a save that failed keeps the window with its rows and its CAD link.
    if (ChangedSinceSaved() && !SaveVertices(answer))
        return false;
    m_pageRefresh = {};
    // This registers the receiver again for picks, so it has to come before ReleaseCad. In the
    // other order the closed form would go on listening.
    StopPointInput();
    m_editor->ReleaseCad();
    if (m_book)
        m_book->ShowPointBook(false);
    return true;
}

void TFormVertici::closeEvent(QCloseEvent *event)
{
    m_editor->GuardSaveClose(
        event, [this] { return FormCloseQuery(); },
        [this] { return !m_batch && ChangedSinceSaved() ? m_editor->AskSaveChanges() : foundation::TSaveAnswer::Discard; },
        [this](foundation::TSaveAnswer answer) { return FormClose(answer); });
}

} // namespace alignment
