/*
 * Keeps a grid of survey traverses in step with a list read from a file and with one CAD group per
 * row. The list holds the rows, the grid editor shows them and moves through them, and the
 * receiver brings in picks from the CAD. Text typed in the panel enters the list only on
 * confirmation, and the file is written only on closing. Renames and deletions wait in a queue,
 * which that save replays on the vertices. ResetForFile comes first, then the chosen handler,
 * which it clears, and LoadTraverses, which reads the file it bound.
 */
#include "survey/forms/form_PoligTopog.h"

#include "ui_form_PoligTopog.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/FreeNames.h"
#include "foundation/core/NameRegister.h"
#include "survey/core/SurveyNames.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/CadReceiver.h"
#include "foundation/widgets/FormUtils.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"
#include "survey/core/Traverse.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QScopeGuard>

namespace survey {

using drawing::TranslateText;
using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

namespace {
// Same numbers as cadKeyConfirm and cadKeyPick of TFormCoord; both are handed to the receiver when
// it is built.
constexpr int kTraverseConfirmCode = 40;
constexpr int kTraverseGridCode = 41;
constexpr int kTraverseGroupLayer = 12;
// Group name given to the block DrawTraverseRow makes, and one of the two names a pick accepts.
const QString kTraverseGroup = QStringLiteral("SEZIONE_TOPOG");
// The group of a traverse drawn by the traverse editor, which a row holds once it has been drawn.
const QString kDrawnTraverseGroup = QStringLiteral("POLIGONALE_TOPOGRAFICA");
// Widths of columns 0 to 2; column 1 holds the name and column 2 the kind, as gridPoligSelectCell
// reads them.
const std::vector<int> kTraverseListWidths{40, 200, 150};

} // namespace

// The order matters: setupUi makes the widgets that bindHandlers connects, and bindHandlers makes
// the grid editor that FormCreate needs, since its ResetForFile calls ShowList. The list gets a
// single kind, so index 0 is the one a new row proposes.
TFormPoligTopog::TFormPoligTopog(QWidget *owner)
    : QWidget(owner), ui(std::make_unique<Ui::TFormPoligTopog>()), m_list(QStringList{QStringLiteral("Plano altimetrica")})
{
    ui->setupUi(this);
    survey::ProvideSurveyNames();
    bindHandlers();
    FormCreate();
}

// Defined here because the header only forward-declares the Ui class and TCadReceiver, and
// unique_ptr needs the complete types to delete them.
TFormPoligTopog::~TFormPoligTopog() = default;

foundation::TStringGrid *TFormPoligTopog::Grid() const
{
    return ui->gridPolig;
}

QProgressBar *TFormPoligTopog::ProgressBar() const
{
    return ui->ProgressBar1;
}

// Handlers connected before m_editor and m_receiver exist reach them through this, so they look
// the pointers up when they run, not when they are connected.
void TFormPoligTopog::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->butt_FormVerticiPoligonale, &QToolButton::clicked, this, [this] { butt_FormVerticiPoligonaleClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { ridis_buttClick(); });
    // In choose-only mode nothing of the list is saved: inserting and deleting rows there would
    // only show changes that vanish.
    connectHandler(ui->Inserisci1, &QAction::triggered, this, [this] {
        if (!m_chooseOnly)
            new_buttClick();
    });
    connectHandler(ui->Elimina1, &QAction::triggered, this, [this] {
        if (!m_chooseOnly)
            del_buttClick();
    });
    connectHandler(ui->Modifica1, &QAction::triggered, this, [this] { Modifica1Click(); });
    connectHandler(ui->Conferma1, &QAction::triggered, this, [this] { RETURN_BUTTClick(); });
    // The widget counts rows from 0 and the list from 1, so widget row 0 is list row 1. With no
    // current cell the widget gives -1, which becomes 0 and lies outside the list.
    connectHandler(ui->gridPolig, &QTableWidget::currentCellChanged, this,
                   [this](int row, int, int, int) { gridPoligSelectCell(row + 1); });
    connectHandler(ui->gridPolig, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (!m_chooseOnly)
            m_editor->PopUp(QStringLiteral("Pop_Edit"), {ui->Inserisci1, ui->Elimina1, ui->Modifica1, ui->Conferma1},
                            ui->gridPolig->viewport(), at);
    });
    connectHandler(ui->gridPolig->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) { alignPanel(); });
    m_editor = new foundation::TGridEditor(this, ui->gridPolig);
    // The insert and delete keys test choose-only mode themselves, because disabling the buttons
    // does not stop a key pressed in the grid.
    m_editor->SetGridKeys(
        ui->Edit_Nome,
        [this] {
            if (!m_chooseOnly)
                new_buttClick();
        },
        [this] {
            if (!m_chooseOnly)
                del_buttClick();
        },
        [this] { m_receiver->Listen(); }, QStringLiteral("-"), QStringLiteral("."));
    m_editor->BindPanel(ui->label_riga, {});
    m_editor->SetConfirmKeys({ui->Edit_Nome, ui->lista_tipo_poligonali}, [this] {
        ui->gridPolig->setFocus();
        RETURN_BUTTClick();
    });
    // The receiver takes the editor by reference, so the editor has to be created first.
    m_receiver = std::make_unique<foundation::TCadReceiver>(*m_editor, kTraverseConfirmCode, kTraverseGridCode);
    m_receiver->BindSwitch(ui->cad_butt);
    // The CAD pointer is handed over as a function because AttachCad may set or replace it after
    // this binding; a plain copy taken here would stay null.
    m_receiver->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](int32_t status, const char *member) { check(status, member); },
        {[this](const foundation::TCadPoint &) { RETURN_BUTTClick(); }, [this](const foundation::TCadPoint &at) { selectPickedTraverse(at); },
         {}, {}, [this] { return m_cad != nullptr; }, {}});
    m_editor->OnGridLeft([this] { m_receiver->ListenForPoint(); });
    // The editor reads rows through these callbacks and keeps to the list's numbering from 1.
    m_editor->BindList({alignment::kAxisColumns, [this] { return m_list.Count(); }, [this](int c, int r) { return m_list.Cell(c, r); },
                        kTraverseListWidths, [this](int r) { gridPoligSelectCell(r); }, [this](int r) { return m_list.IsNew(r); },
                        [this] { return m_list.DropNew(); }, [this] { ui->Edit_Nome->clear(); }});
}

void TFormPoligTopog::FormCreate()
{
    foundation::PrepareGridForm(this, {ui->gridPolig});
    ui->Edit_ricev->setEnabled(false);
    m_cad = nullptr;
    ResetForFile(QString(), false);
}

void TFormPoligTopog::check(int32_t status, const char *member)
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

// --- binding ---------------------------------------------------------------------------------

void TFormPoligTopog::AttachCad(kelvast::IComKelvast *cad)
{
    // The pointer is kept but not owned. Null is accepted and detaches the CAD, which is why
    // direct calls on it are preceded by a test.
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

// Empties the list and binds a file name without reading the file. The chosen handler is cleared
// too, so a caller has to set it after this call.
void TFormPoligTopog::ResetForFile(const QString &fileName, bool chooseOnly)
{
    m_onTraverseChosen = {};
    m_chooseOnly = chooseOnly;
    m_fileName = fileName;
    ui->pannellobasso->setEnabled(!chooseOnly);
    for (QToolButton *b : {ui->new_butt, ui->del_butt, ui->RETURN_BUTT, ui->butt_FormVerticiPoligonale, ui->cad_butt, ui->ridis_butt})
        b->setEnabled(!chooseOnly);
    ui->esci_butt->setEnabled(true);
    ui->cad_butt->setChecked(true);
    m_list.Clear();
    m_savedList.clear();
    // Queued names belong to the file bound before; kept, they would be replayed on the vertices
    // of the next one.
    m_nameChanges.clear();
    m_editor->ShowList();
    ui->Edit_Nome->clear();
    ui->label_riga->clear();
    ui->gridPolig->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TFormPoligTopog::SetOnTraverseChosen(TTraverseChosen handler)
{
    m_onTraverseChosen = std::move(handler);
}

void TFormPoligTopog::LoadTraverses(bool draw)
{
    const QString damage = m_list.Load(m_fileName);
    // The snapshot is what closing compares against, so it is taken as soon as the rows are read:
    // a list loaded and left alone raises no save question.
    m_savedList = listState();
    if (!damage.isEmpty())
        dialogs::showError(this, damage);
    m_list.ForgetGroups();
    platform::winmsg::letMessagesThrough();
    m_editor->ShowList();
    if (m_list.Count() > 0)
        m_editor->SelectListRow(1);
    if (draw)
        DrawAllTraverses(true);
}

void TFormPoligTopog::SetTraverseRow(int row, const TAxisRecord &record)
{
    // A row outside the list is ignored. The rename queue and the drawing are left alone here;
    // RETURN_BUTTClick takes care of both.
    if (!m_list.IsAxisRow(row))
        return;
    m_list.SetAxisRow(row, record);
    m_editor->ShowListRow(row);
}

void TFormPoligTopog::SetRowGroup(int row, std::int32_t head)
{
    m_list.SetGroup(row, head);
}

// --- grid ------------------------------------------------------------------------------------

void TFormPoligTopog::gridPoligSelectCell(int row)
{
    if (!m_list.IsAxisRow(row))
        return;
    // A traverse has no position of its own.
    m_editor->MoveCursor({});
    ui->Edit_Nome->setText(m_list.Cell(1, row));
    // indexOf gives -1 for a text that is not among the kinds, and the combo then keeps its former
    // choice.
    const int kind = static_cast<int>(m_list.KindItems().indexOf(m_list.Cell(2, row)));
    if (kind >= 0)
        ui->lista_tipo_poligonali->setCurrentIndex(kind);
    m_editor->ShowRowNumber(row, m_list.Count());
}

void TFormPoligTopog::selectPickedTraverse(const foundation::TCadPoint &at)
{
    // A row holds the list's own empty block or, once drawn, the traverse editor's drawing of
    // the traverse: the pick looks for the nearest of either that is a row's.
    m_editor->SelectPickedGroup(at, QStringList{kTraverseGroup, kDrawnTraverseGroup},
                                [this](std::int32_t head) { return m_list.RowOfGroup(head); }, {});
}

// --- commands --------------------------------------------------------------------------------

void TFormPoligTopog::new_buttClick()
{
    // The proposed name goes only into the edit field. The row stays new and nameless until
    // RETURN_BUTTClick writes it, and FormClose sweeps it away if that never happens.
    const int row = m_editor->InsertListRow([this](int after) { return m_list.InsertAfter(after); });
    // "Poligonale" and the row's number, or the next number whose name no traverse bears.
    ui->Edit_Nome->setText(foundation::FreeListName(QStringLiteral("Poligonale"), row, m_list.Count(),
                                                    [this](int r) { return m_list.GetAxisRow(r).name; }));
    ui->lista_tipo_poligonali->setCurrentIndex(0);
    // The proposed name is selected, so a name typed replaces it.
    ui->Edit_Nome->setFocus();
    ui->Edit_Nome->selectAll();
}

void TFormPoligTopog::RETURN_BUTTClick()
{
    const int row = m_editor->TargetRow();
    TAxisRecord record;
    record.number = row;
    // Cut before the checks, so that the refusal, the rename question and the queue all see the
    // name that will be stored.
    record.name = ui->Edit_Nome->text().left(alignment::kAxisNameLength);
    record.kind = ui->lista_tipo_poligonali->currentIndex();
    // The traverse's section in the file is named after it: a name of blanks names nothing.
    if (const QString refusal = m_list.NameRefusal(record.name, row); !refusal.isEmpty()) {
        dialogs::showError(this, TranslateText(refusal));
        ui->Edit_Nome->setFocus();
        return;
    }
    if (!m_list.IsAxisRow(row))
        return;
    // Any answer but Yes leaves the row unchanged, with the typed name still in the field.
    if (m_list.RenameNeedsQuestion(row, record.name)
        && dialogs::messageBox(this, TranslateText(QStringLiteral("Le modifiche del nome comportano la perdita delle informazioni collegate vuoi continuare ?")),
                               QString(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No)
               != dialogs::Yes)
        return;
    // Read before SetTraverseRow overwrites the row. A row "Nord" confirmed as "Sud" queues
    // {"Nord", "Sud"}; a new row gives an empty old name and queues nothing.
    const QString oldName = m_list.IsNew(row) ? QString() : m_list.GetAxisRow(row).name;
    SetTraverseRow(row, record);
    // A renamed traverse takes its vertices along when the list is saved.
    if (!oldName.isEmpty() && oldName != record.name)
        m_nameChanges.push_back({oldName, record.name});
    ui->gridPolig->setFocus();
    m_receiver->Listen();
    // The drawing replaces the row's old group and returns the new one, which must be stored or
    // the next redraw would not know what to erase.
    m_list.SetGroup(row, DrawTraverseRow(m_list.Group(row), false));
}

void TFormPoligTopog::Modifica1Click()
{
    ui->Edit_Nome->setFocus();
}

void TFormPoligTopog::del_buttClick()
{
    // An empty second name marks a deletion for saveOnClosing. New rows queue nothing, since they
    // were never confirmed under a name.
    m_editor->DeleteListRows(TranslateText(QStringLiteral("Saranno cancellate le righe n°")), [this](int top, int bottom) {
        // A deleted traverse takes its vertices with it when the list is saved.
        for (int r = top; r <= bottom; ++r)
            if (m_list.IsAxisRow(r) && !m_list.IsNew(r))
                m_nameChanges.push_back({m_list.GetAxisRow(r).name, QString()});
        // Runs after the names are queued, because the rows are gone afterwards. Rows 2 to 4 give
        // a count of 4 - 2 + 1 = 3, and the groups handed back are erased from the drawing.
        for (std::int32_t head : m_list.DeleteRows(top, bottom - top + 1))
            DrawTraverseRow(head, true);
    });
}

void TFormPoligTopog::butt_FormVerticiPoligonaleClick()
{
    dialogs::messageBox(this, TranslateText(QStringLiteral("Comando non attivo  ")), QString(), dialogs::Icon::Warning, dialogs::Ok);
}

// --- drawing ---------------------------------------------------------------------------------

std::int32_t TFormPoligTopog::DrawTraverseRow(std::int32_t oldHandle, bool eraseOnly)
{
    // With eraseOnly the old group goes and no row is left to hold a result, so del_buttClick
    // ignores the returned value.
    return m_editor->RedrawGroupAsBlock(oldHandle, eraseOnly, m_editor->RedrawingList(), kTraverseGroup, kTraverseGroupLayer);
}

void TFormPoligTopog::DrawAllTraverses(bool zoom)
{
    m_editor->RedrawListRows(ui->ProgressBar1, zoom, [this](int r) { m_list.SetGroup(r, DrawTraverseRow(m_list.Group(r), false)); });
}

// --- window ----------------------------------------------------------------------------------

void TFormPoligTopog::alignPanel()
{
    foundation::AlignPanelToGridColumns(*ui->gridPolig, *ui->pannellobasso);
}

void TFormPoligTopog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { FormShow(); });
}

void TFormPoligTopog::FormShow()
{
    alignPanel();
    m_receiver->SyncSwitch();
}

bool TFormPoligTopog::FormCloseQuery()
{
    // The editor's refusal counts only while the window is visible; a hidden one may close
    // regardless of focus.
    return m_editor->GridKeepsFocus() || !isVisible();
}

void TFormPoligTopog::closeEvent(QCloseEvent *event)
{
    m_editor->GuardSaveClose(
        event, [this] { return FormCloseQuery(); },
        [this] {
            // No question is asked in choose-only mode, without a file, or when the named rows
            // equal the snapshot. An inserted row never confirmed is blank in listState and so
            // does not count as a change.
            if (m_chooseOnly || m_fileName.isEmpty() || listState() == m_savedList)
                return foundation::TSaveAnswer::Discard;
            return foundation::AskToSave(this, TranslateText(QStringLiteral("Vuoi salvare le modifiche ?  ")));
        },
        [this](foundation::TSaveAnswer answer) { return FormClose(answer); });
}

bool TFormPoligTopog::saveOnClosing(foundation::TSaveAnswer answer)
{
    return foundation::SaveOnAnswer(
        answer, [this] { return !m_chooseOnly && !m_fileName.isEmpty() && listState() != m_savedList; },
        [this] {
            // The list and its traverses' vertices as one write: a deleted traverse's vertices
            // go with it, a renamed one's follow its name, in the order the user did them (a
            // name freed by a delete and given to another traverse brings nothing back).
            foundation::TNameAction action(foundation::TParentKind::Traverse, m_fileName);
            m_list.Save(action.Store(m_fileName));
            // Order is essential. Deleting "A" and then renaming "B" to "A" queues {"A", ""} and
            // {"B", "A"}: A's vertices are erased, then B's take the name. Reversed, the erase
            // would hit the vertices just renamed.
            for (const auto &[from, to] : m_nameChanges)
                if (to.isEmpty())
                    action.Erase(from);
                else
                    action.Rename(from, to);
            action.Commit();
            // Queue and snapshot are renewed only after Commit. If it throws, both stay as they
            // were and the changes still count as unsaved.
            m_nameChanges.clear();
            m_savedList = listState();
        });
}

QStringList TFormPoligTopog::listState() const
{
    // Names and kinds alternate in row order, so a changed order counts as a change too. Rows "A",
    // blank and "B" give four entries; row numbers and CAD groups are left out.
    QStringList state;
    for (int r = 1; r <= m_list.Count(); ++r)
        if (!m_list.Cell(1, r).trimmed().isEmpty())
            state << m_list.Cell(1, r) << m_list.Cell(2, r);
    return state;
}

bool TFormPoligTopog::FormClose(foundation::TSaveAnswer answer)
{
    // A new row left unconfirmed is given up: no nameless traverse is chosen or saved. A save
    // that failed keeps the window with its rows.
    m_editor->SweepBlankRows();
    if (!saveOnClosing(answer))
        return false;
    m_editor->LetReceiverGo();
    ui->Edit_ricev->setEnabled(false);
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
    // Row and handler are taken before ResetForFile empties the list and clears the handler. The
    // local copy also keeps the function alive if the handler itself rebinds this window.
    const int row = m_editor->CurrentRow();
    const TTraverseChosen chosen = m_onTraverseChosen;
    if (chosen && m_list.IsAxisRow(row)) {
        // The row's own group is removed before the traverse is handed over; 0 means there is none
        // to remove.
        if (m_list.Group(row) > 0 && m_cad)
            check(m_cad->Elimina_Gruppo_entita(m_list.Group(row)), "Elimina_Gruppo_entita");
        chosen(m_list.GetAxisRow(row, {}));
    }
    // Comes after the handler has run, so whatever it bound or loaded in this window is cleared
    // again before hiding.
    ResetForFile(QString(), false);
    hide();
    return true;
}

} // namespace survey
