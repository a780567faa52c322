#include "alignment/forms/FormPolig.h"

#include "ui_FormPolig.h"

#include "alignment/core/curve_stradali.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/FreeNames.h"
#include "foundation/core/NameRegister.h"
#include "foundation/core/ParentSections.h"
#include "alignment/core/AxisNames.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/CadReceiver.h"
#include "foundation/widgets/FormUtils.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopeGuard>
#include <memory>

namespace alignment {

namespace {
const QString kAxesSection = QStringLiteral("POLIGONALI"); // the list's own section
}

using drawing::TranslateText;
using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

namespace {
constexpr int kConfirmCode = 40;
constexpr int kPickCode = 41;
constexpr int kAxisLayer = 12;
const QString kAxisGroup = QStringLiteral("SEZIONE_TOPOG");
// The group of an axis drawn by the vertex editor, which a row holds once it has been drawn.
const QString kDrawnAxisGroup = QStringLiteral("POLIGONALE_TOPOG");
const std::vector<int> kColumnWidths{40, 200, 150};

} // namespace

TFormPolig::TFormPolig(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::FormPolig>())
{
    ui->setupUi(this);
    ProvideAxisNames();
    bindHandlers();
    FormCreate();
}

TFormPolig::~TFormPolig()
{
    if (m_network)
        m_network->Clear();
}

foundation::TStringGrid *TFormPolig::Grid() const
{
    return ui->gridPolig;
}

QProgressBar *TFormPolig::ProgressBar() const
{
    return ui->ProgressBar1;
}

void TFormPolig::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->butt_FormVerticiAssi, &QToolButton::clicked, this, [this] { butt_FormVerticiAssiClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { ridis_buttClick(); });
    connectHandler(ui->Inserisci1, &QAction::triggered, this, [this] { new_buttClick(); });
    connectHandler(ui->Elimina1, &QAction::triggered, this, [this] { del_buttClick(); });
    connectHandler(ui->Modifica1, &QAction::triggered, this, [this] { Modifica1Click(); });
    connectHandler(ui->Conferma1, &QAction::triggered, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->gridPolig, &QTableWidget::currentCellChanged, this,
                   [this](int row, int, int, int) { gridPoligSelectCell(row + 1); });
    connectHandler(ui->gridPolig, &QTableWidget::cellDoubleClicked, this, [this](int, int) { butt_FormVerticiAssiClick(); });
    connectHandler(ui->gridPolig, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_editor->PopUp(QStringLiteral("Pop_Edit"), {ui->Inserisci1, ui->Elimina1, ui->Modifica1, ui->Conferma1},
                        ui->gridPolig->viewport(), at);
    });
    connectHandler(ui->gridPolig->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) { alignPanel(); });
    // Only the user's choice: a row shown in the panel leaves it alone.
    connectHandler(ui->lista_tipo_poligonali, &QComboBox::activated, this, [this](int kind) { m_lastKind = std::max(0, kind); });
    m_editor = new foundation::TGridEditor(this, ui->gridPolig);
    m_editor->SetGridKeys(
        ui->Edit_Nome, [this] { new_buttClick(); }, [this] { del_buttClick(); }, [this] { m_receiver->Listen(); }, QStringLiteral("-"),
        QStringLiteral("."));
    // The panel shows the name and the kind itself (the kind as the index of its list).
    m_editor->BindPanel(ui->label_riga, {});
    m_editor->SetConfirmKeys({ui->Edit_Nome, ui->lista_tipo_poligonali}, [this] {
        ui->gridPolig->setFocus();
        RETURN_BUTTClick();
    });
    m_receiver = std::make_unique<foundation::TCadReceiver>(*m_editor, kConfirmCode, kPickCode);
    m_receiver->BindSwitch(ui->cad_butt);
    m_receiver->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](int32_t status, const char *member) { check(status, member); },
        {[this](const foundation::TCadPoint &) { RETURN_BUTTClick(); },
         [this](const foundation::TCadPoint &at) { selectPickedAxis(at); },
         {}, {}, [this] { return m_cad != nullptr; }, {}});
    // Leaving the grid listens for confirmations.
    m_editor->OnGridLeft([this] { m_receiver->ListenForPoint(); });
    m_editor->BindList({kAxisColumns, [this] { return m_list.Count(); }, [this](int c, int r) { return m_list.Cell(c, r); },
                        kColumnWidths, [this](int r) { gridPoligSelectCell(r); }, [this](int r) { return m_list.IsNew(r); },
                        [this] { return m_list.DropNew(); }, [this] { ui->Edit_Nome->clear(); }});
}

void TFormPolig::FormCreate()
{
    foundation::PrepareGridForm(this, {ui->gridPolig});
    ui->Edit_ricev->setEnabled(false);
    m_cad = nullptr;
    m_fileName.clear();
    m_network = std::make_unique<TReteStradale>();
    ResetForFile(QString());
}

void TFormPolig::check(int32_t status, const char *member)
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

// --- binding ---------------------------------------------------------------------------------

void TFormPolig::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

void TFormPolig::ResetForFile(const QString &fileName)
{
    SetOnAxisChosen({});
    m_rowsWindows.Clear();
    m_deleted.clear();
    m_network->Clear();
    m_fileName = fileName;
    ui->cad_butt->setChecked(true);
    m_list.Clear();
    m_savedRows = m_list.Content();
    m_editor->ShowList();
    ui->Edit_Nome->clear();
    ui->label_riga->clear();
    ui->gridPolig->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TFormPolig::SetOnAxisChosen(TAxisChosen handler)
{
    m_onAxisChosen = std::move(handler);
    m_opened.clear();
    ui->butt_FormVerticiAssi->setEnabled(static_cast<bool>(m_onAxisChosen));
}

void TFormPolig::LoadAxes(bool draw)
{
    const QString damage = m_list.Load(m_fileName);
    m_savedRows = m_list.Content();
    if (!damage.isEmpty())
        dialogs::showError(this, damage);
    platform::winmsg::letMessagesThrough();
    m_editor->ShowList();
    m_editor->SelectListRow(0);
    if (m_list.Count() > 0)
        m_editor->SelectListRow(1);
    platform::winmsg::letMessagesThrough();
    if (draw) {
        m_list.ForgetGroups();
        RedrawAll(true);
    }
}

void TFormPolig::SaveAxes()
{
    writeAxes({}, {});
    m_savedRows = m_list.Content();
}

bool TFormPolig::writeAxes(const QString &from, const QString &to)
{
    if (m_fileName.isEmpty())
        return true;
    // The list, what every axis deleted since keys by its name (it goes with it, so that a later
    // axis of such a name, a new one or one renamed to it, starts with its own or none) and, for a
    // rename, what the renamed axis's name keys, moved to the new name: one action through the
    // register of names, written whole or not at all.
    foundation::TNameAction action(foundation::TParentKind::Axis, m_fileName);
    m_list.Save(action.Store(m_fileName));
    for (const QString &name : std::as_const(m_deleted))
        action.Erase(name);
    action.Rename(from, to);
    if (!action.Commit())
        return false; // the user would not have a damaged file written over: nothing was
    m_deleted.clear();
    return true;
}

void TFormPolig::SetAxisRow(int row, const TAxisRecord &record)
{
    m_list.SetAxisRow(row, record);
    m_editor->ShowListRow(row);
}

void TFormPolig::SetRowGroup(int row, std::int32_t head)
{
    m_list.SetGroup(row, head);
}

// --- grid ------------------------------------------------------------------------------------

void TFormPolig::gridPoligSelectCell(int row)
{
    if (!m_list.IsAxisRow(row))
        return;
    m_editor->MoveCursor({});
    ui->Edit_Nome->setText(m_list.Cell(1, row));
    const int kind = AxisKindOf(m_list.Cell(2, row));
    if (kind >= 0)
        ui->lista_tipo_poligonali->setCurrentIndex(kind);
    m_editor->ShowRowNumber(row, m_list.Count());
}

void TFormPolig::selectPickedAxis(const foundation::TCadPoint &at)
{
    // A row holds the list's own empty block or, once the axis is drawn, the vertex editor's
    // drawing of it: the pick looks for the nearest of either that is a row's.
    m_editor->SelectPickedGroup(at, QStringList{kAxisGroup, kDrawnAxisGroup},
                                [this](std::int32_t head) { return m_list.RowOfGroup(head); }, {});
}

// --- commands --------------------------------------------------------------------------------

void TFormPolig::new_buttClick()
{
    const int row = m_editor->InsertListRow([this](int after) { return m_list.InsertAfter(after); });
    // "Asse" and the row's number, or the next number whose name no axis bears.
    ui->Edit_Nome->setText(foundation::FreeListName(QStringLiteral("Asse"), row, m_list.Count(),
                                                    [this](int r) { return m_list.GetAxisRow(r).name; }));
    // The kind the user chose last: axes of one project are mostly of one kind.
    ui->lista_tipo_poligonali->setCurrentIndex(m_lastKind);
    // The proposed name is selected, so a name typed replaces it.
    ui->Edit_Nome->setFocus();
    ui->Edit_Nome->selectAll();
}

void TFormPolig::RETURN_BUTTClick()
{
    const int row = m_editor->TargetRow();
    TAxisRecord record;
    record.number = row;
    record.name = ui->Edit_Nome->text().left(kAxisNameLength);
    record.kind = ui->lista_tipo_poligonali->currentIndex();
    if (const QString refusal = m_list.NameRefusal(record.name, row); !refusal.isEmpty()) {
        dialogs::showError(this, TranslateText(refusal));
        ui->Edit_Nome->setFocus();
        return;
    }
    if (!m_list.IsAxisRow(row))
        return;
    const bool renamed = m_list.RenameNeedsQuestion(row, record.name);
    if (renamed
        && dialogs::messageBox(this, TranslateText(QStringLiteral("Le modifiche del nome comportano la perdita delle informazioni collegate vuoi continuare ?")),
                               QString(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No)
               != dialogs::Yes)
        return;
    const TAxisRecord before = m_list.GetAxisRow(row);
    SetAxisRow(row, record);
    ui->gridPolig->setFocus();
    m_receiver->Listen();
    m_list.SetGroup(row, redrawRow(row));
    if (renamed)
        carryName(row, before, record.name);
}

void TFormPolig::carryName(int row, const TAxisRecord &before, const QString &to)
{
    if (m_fileName.isEmpty())
        return;
    // The list names the axis as its files do from now on: everything its name keys (its rows,
    // grade lines, window settings, setting-out and drawing files, the sections that name it)
    // follows the new name through the register, and the window open on it takes it. A rename
    // that cannot be written is given up: the old name back in the row, every file as it was
    // (the caller's box tells why).
    const auto giveUp = [&] {
        const std::int32_t group = m_list.Group(row);
        SetAxisRow(row, before);
        m_list.SetGroup(row, group);
        gridPoligSelectCell(m_editor->CurrentRow());
    };
    if (!foundation::WriteOrGiveUp([&] { return writeAxes(before.name, to); }, giveUp))
        return;
    m_savedRows = m_list.Content();
    relabelRow(before.name, to);
    m_rowsWindows.Renamed(before.name, to);
}

void TFormPolig::Modifica1Click()
{
    ui->Edit_Nome->setFocus();
}

void TFormPolig::del_buttClick()
{
    const int current = m_editor->CurrentRow();
    if (m_list.Count() == 0 || !m_list.IsAxisRow(current))
        return;
    if (dialogs::messageBox(this, TranslateText(QStringLiteral("ATTENZIONE hai eliminato prima le sezioni collegate all ASSE ?")), QString(),
                            dialogs::Icon::Warning, dialogs::Yes | dialogs::No)
        != dialogs::Yes) {
        butt_FormVerticiAssiClick();
        return;
    }
    QStringList names;
    const bool removed = m_editor->DeleteListRows(
        TranslateText(QStringLiteral("Saranno cancellate le righe n°")),
        [this](int top, int bottom) {
            for (std::int32_t head : m_list.DeleteRows(top, bottom - top + 1))
                drawRow(head, true);
        },
        // The window open on an axis deleted closes first, as its own close does: Annulla keeps
        // it, and the axis.
        // An axis that sections still name stays, and the box names them: they are the user's
        // to delete first, as the question said. They are counted before the window closes (it
        // stays then) and again once it has closed: its save may have filed sections of its own.
        [this, &names](int top, int bottom) {
            for (int r = top; r <= bottom; ++r)
                if (const QString name = m_list.GetAxisRow(r).name;
                    !name.trimmed().isEmpty() && name.compare(kAxesSection, Qt::CaseInsensitive) != 0)
                    names << name;
            const auto refused = [this, &names] {
                const QString refusal = foundation::TNameAction(foundation::TParentKind::Axis, m_fileName).Refusal(names);
                if (refusal.isEmpty() || m_fileName.isEmpty())
                    return false;
                dialogs::showError(this, refusal);
                return true;
            };
            return !refused() && m_rowsWindows.LetGo(names) && !refused();
        });
    if (!removed || names.isEmpty() || m_fileName.isEmpty())
        return;
    // A deleted axis takes what its name keys with it (the register of names), so a later axis
    // of that name starts empty; the list is written with it (a write that failed leaves them to
    // the list's next write).
    m_deleted += names;
    SaveAxes();
}

void TFormPolig::butt_FormVerticiAssiClick()
{
    m_editor->LetReceiverGo();
    const int row = m_editor->CurrentRow();
    if (!m_onAxisChosen || !m_list.IsAxisRow(row))
        return;
    // Axes deleted and not yet written take their rows with them before another axis's rows
    // are opened (one of a deleted one's name among them).
    if (!m_deleted.isEmpty())
        SaveAxes();
    // The axis's drawing goes once the window has taken the axis, not before: the window may
    // first ask about the axis it shows, and Annulla keeps both drawn as they were.
    const std::int32_t drawn = m_list.Group(row);
    if (m_onAxisChosen(m_list.GetAxisRow(row))) {
        m_opened = m_list.GetAxisRow(row).name;
        // Left to go when the window drew nothing in its place; a drawing the window replaced
        // holds no axis group of that head.
        QString group;
        if (drawn > 0 && m_cad && m_list.IsAxisRow(row) && m_list.Group(row) == drawn
            && m_cad->estrai_nome_gruppo_da_testa(drawn, &group) == platform::S_OK
            && (group == kAxisGroup || group == kDrawnAxisGroup))
            check(m_cad->Elimina_Gruppo_entita(drawn), "Elimina_Gruppo_entita");
        return;
    }
    // The window kept the axis it shows: the list goes back to it.
    for (int r = 1; r <= m_list.Count(); ++r)
        if (!m_opened.isEmpty() && m_list.GetAxisRow(r).name == m_opened)
            m_editor->SelectListRow(r);
}

// --- drawing ---------------------------------------------------------------------------------

std::int32_t TFormPolig::drawRow(std::int32_t oldHandle, bool deleteOnly)
{
    return m_editor->RedrawGroupAsBlock(oldHandle, deleteOnly, m_editor->RedrawingList(), kAxisGroup, kAxisLayer);
}

std::int32_t TFormPolig::redrawRow(int row)
{
    // The list's own drawing of an axis is an empty group: drawn in place of the vertex editor's
    // drawing of the axis, it would only take the axis off the plan. A row holding that drawing
    // keeps it (a rename too: the vertex editor draws the axis anew when it next opens it).
    const std::int32_t head = m_list.Group(row);
    QString group;
    if (head > 0 && m_cad && m_cad->estrai_nome_gruppo_da_testa(head, &group) == platform::S_OK && group == kDrawnAxisGroup)
        return head;
    return drawRow(head, false);
}

void TFormPolig::relabelRow(const QString &from, const QString &to)
{
    // The vertex editor's drawing of an axis stays on the plan when the editor closes (the list
    // keeps it as its row's, or draws its own empty block beside it once read again), and the
    // list cannot draw the axis itself: the plan would label the axis with its old name until
    // the editor next opens it. The label, the one text of the editor's drawings that is the
    // name after one blank (names are the list's own, told apart whatever their case), takes
    // the new name.
    if (!m_cad)
        return;
    std::int32_t count = 0;
    check(m_cad->SelezionaBlocchiDaNome(kDrawnAxisGroup), "SelezionaBlocchiDaNome");
    check(m_cad->SostituisciTestoInSelezione(QStringLiteral(" ") + from, QStringLiteral(" ") + to, &count), "SostituisciTestoInSelezione");
    check(m_cad->SvuotaSelezioneCorrente(), "SvuotaSelezioneCorrente");
    if (count > 0)
        m_editor->RedrawCad(false);
}

void TFormPolig::RedrawAll(bool zoom)
{
    m_editor->RedrawListRows(ui->ProgressBar1, zoom, [this](int r) { m_list.SetGroup(r, redrawRow(r)); });
}

// --- window ----------------------------------------------------------------------------------

void TFormPolig::alignPanel()
{
    foundation::AlignPanelToGridColumns(*ui->gridPolig, *ui->pannellobasso);
}

void TFormPolig::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { FormShow(); });
}

void TFormPolig::FormShow()
{
    alignPanel();
    m_receiver->SyncSwitch();
}

bool TFormPolig::FormCloseQuery()
{
    return m_editor->GridKeepsFocus();
}

void TFormPolig::closeEvent(QCloseEvent *event)
{
    // A list that could not be written stays open with its rows.
    m_editor->GuardClose(event, [this] { return FormCloseQuery(); }, [this] { FormClose(); });
}

void TFormPolig::FormClose()
{
    // A new row left unconfirmed is given up: no nameless axis is written.
    m_editor->SweepBlankRows();
    // Written only after a change: an unchanged list leaves its file as it was.
    if (m_list.Content() != m_savedRows || !m_deleted.isEmpty())
        SaveAxes();
    ResetForFile(QString());
    hide();
    m_editor->LetReceiverGo();
}

} // namespace alignment
