#include "sections/forms/FormSEZ.h"

#include "ui_FormSEZ.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/U_Messaggi.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"
#include "sections/forms/DialogoCopiaSez.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/SectionsCad.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScopeGuard>
#include <QSpinBox>
#include <cmath>
#include <tuple>
#include <utility>

namespace sections {

using drawing::TranslateText;
using foundation::TSectionRecord;
using platform::handlers::connectHandler;

namespace {
constexpr int kPickCode = 41;
constexpr int kFirstPointCode = 40;
constexpr int kSecondPointCode = 42;
constexpr int kInputEndedCode = 253;
constexpr int kTraceLayer = 12;
} // namespace

TFormSEZ::TFormSEZ(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::FormSEZ>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TFormSEZ::~TFormSEZ() = default;

// The panel's controls, one per grid column.
static std::array<QWidget *, kSectionColumnCount> panelControls(Ui::FormSEZ *ui)
{
    return {ui->label_riga, ui->Edit_SEZIONE, ui->Edit_E1, ui->Edit_N1, ui->Edit_E2, ui->Edit_N2, ui->Edit_profilo,
            ui->Edit_prog, ui->Edit_orig, ui->EDIT_TIPO, ui->edit_tipostr, ui->edit_qt, ui->edit_qp, ui->edit_q1,
            ui->edit_q2, ui->edit_q3, ui->edit_q4, ui->edit_q5, ui->edit_q6, ui->edit_q7, ui->edit_q8,
            ui->edit_flag_quote, ui->EDIT_COMMENTO, ui->edit_CodiceFigliaSx, ui->edit_CodiceFigliaDx, ui->edit_CodiceGenitore};
}

void TFormSEZ::bindHandlers()
{
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(true); });
    connectHandler(ui->Copia_butt, &QToolButton::clicked, this, [this] { Copia_buttClick(); });
    connectHandler(ui->Nuovo_butt, &QToolButton::clicked, this, [this] { Nuovo_buttClick(true); });
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->butt_modSezioneSel, &QToolButton::clicked, this, [this] { butt_modSezioneSelClick(); });
    connectHandler(ui->buttVistaPlanimetrica, &QToolButton::clicked, this, [this] { buttVistaPlanimetricaClick(); });
    connectHandler(ui->cad_butt, &QToolButton::clicked, this, [this] { cad_buttClick(); });
    // The section being entered stays current through the redraw, with what it holds.
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this,
                   [this] { m_gridEditor->KeepNewRowThrough([this] { RedrawTraces(false); }); });
    connectHandler(ui->Inserisci1, &QAction::triggered, this,
                   [this] { foundation::TGridEditor::InsertOnce(ui->new_butt, [this] { new_buttClick(); }); });
    connectHandler(ui->Elimina1, &QAction::triggered, this, [this] { del_buttClick(true); });
    connectHandler(ui->Modifica1, &QAction::triggered, this, [this] {
        if (leaveSectionDrawing())
            StartTraceInput(false);
    });
    connectHandler(ui->gridSEZ, &QTableWidget::currentCellChanged, this,
                   [this](int row, int, int, int) { gridSEZSelectCell(row + 1); });
    connectHandler(ui->gridSEZ, &QTableWidget::cellDoubleClicked, this, [this](int, int) { gridSEZDblClick(); });
    connectHandler(ui->gridSEZ, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addActions({ui->Inserisci1, ui->Elimina1, ui->Modifica1});
        menu.exec(ui->gridSEZ->viewport()->mapToGlobal(at));
    });
    connectHandler(ui->gridSEZ->horizontalHeader(), &QHeaderView::sectionResized, this,
                   [this](int, int, int) { alignPanel(); });
    m_gridEditor = new foundation::TGridEditor(this, ui->gridSEZ);
    // No to the save question: the traces drawn as the file holds the sections, those given up
    // erased, and what the section editor filed of sections the book never filed gone too.
    m_gridEditor->OnChangesGivenUp([this] {
        for (int r = 1; m_cad && r <= m_list.SectionCount(); ++r)
            if (m_list.TraceHandle(r) > 0)
                EraseGroup(m_cad, m_list.TraceHandle(r));
        m_list.DropUnfiledParts();
        LoadSections(false);
        RedrawAllTraces(false);
    });
    m_gridEditor->GuardConfirmButton(ui->RETURN_BUTT);
    m_gridEditor->SetGridKeys(
        ui->Edit_SEZIONE, [this] { foundation::TGridEditor::InsertOnce(ui->new_butt, [this] { new_buttClick(); }); },
        [this] { del_buttClick(true); }, [this] { gridSEZEnter(); });
    std::vector<QWidget *> fields;
    std::vector<foundation::TPanelField> panel;
    const auto controls = panelControls(ui.get());
    for (int c = 1; c < kSectionColumnCount; ++c)
        if (auto *edit = qobject_cast<QLineEdit *>(controls[static_cast<std::size_t>(c)])) {
            fields.push_back(edit);
            panel.push_back({c, edit});
        }
    m_gridEditor->SetConfirmKeys(fields, [this] { RETURN_BUTTClick(); });
    m_gridEditor->BindPanel(ui->label_riga, panel);
    // The codes its inputs send their points with: taken only as points of an input it runs.
    m_gridEditor->DeclareInputCodes({kFirstPointCode, kSecondPointCode});
    m_gridEditor->BindCad(
        ui->Edit_ricev, [this] { return m_cad; },
        [this](std::int32_t status, const char *member) { CadCheck(m_cad, status, QString::fromLatin1(member)); },
        [this](int code) { Edit_ricevKeyPress(code); }, [] { return foundation::ProgramDataFile(QStringLiteral(".WCP")); });
    // The rows' life: a new row is a blank row, or the new section until both ends of its trace
    // are in.
    foundation::TRowStore rows;
    rows.count = [this] { return m_list.SectionCount(); };
    rows.isNew = [this](int r) { return m_list.IsBlankRow(r) || (m_newSectionCode > 0 && m_list.CodeOfRow(r) == m_newSectionCode); };
    rows.sweep = [this] { return sweepNewRows(); };
    rows.open = [this](int after) { return m_list.InsertBlankRow(after); };
    rows.refresh = [this] { RefreshGrid(); };
    rows.show = [this](int r) { gridSEZSelectCell(r); };
    rows.halfGivenUp = [this] { restartNewTrace(); };
    m_rowLife = &m_gridEditor->BindRowLife(std::move(rows));
}

void TFormSEZ::FormCreate()
{
    foundation::PrepareForm(this);
    ui->gridSEZ->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 7);
    ui->gridSEZ->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->gridSEZ->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->Edit_ricev->setEnabled(false);
    m_list.SetPlanTextSize(10.0);
    m_cad = nullptr;
    ResetForFile(QString(), false);
}

// --- binding ---------------------------------------------------------------------------------

void TFormSEZ::AttachCad(kelvast::IComKelvast *cadServer)
{
    m_cad = cadServer;
    if (m_cad)
        CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(false), QStringLiteral("set_mostra_nascondi_cursore_w"));
}

void TFormSEZ::SetSectionEditor(QWidget *editor, TOpenSection openSection)
{
    m_editor = editor;
    m_openSection = std::move(openSection);
    QObject::disconnect(m_editorClosed);
    if (auto *sectionEditor = qobject_cast<TFormMODSEZ *>(editor))
        m_editorClosed = connect(sectionEditor, &TFormMODSEZ::closed, this,
                                 [this] { platform::handlers::guarded(this, [this] { editorClosed(); }); });
}

void TFormSEZ::ResetForFile(const QString &path, bool readOnly)
{
    m_inputActive = false;
    m_inputCode = 0;
    QObject::disconnect(m_editorClosed);
    m_editor = nullptr;
    m_openSection = {};
    ui->cad_butt->setChecked(true);
    m_singleDraw = true;
    m_list.ResetForFile(path, readOnly);
    RefreshGrid();
}

void TFormSEZ::LoadSections(bool redraw)
{
    QString warning;
    {
        foundation::TProgressWindow progress(this);
        const QString text = TranslateText(QStringLiteral("CARICAMENTO SEZIONI"));
        progress->Advance(0, 1, text);
        warning = m_list.LoadSections([&](int position, int maximum) { progress->Advance(position, maximum, text); });
        RefreshGrid();
        if (m_list.SectionCount() > 0)
            SelectRow(1);
    }
    if (!warning.isEmpty())
        platform::dialogs::showWarning(this, warning);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (redraw)
        RedrawAllTraces(true);
}

void TFormSEZ::SaveSections()
{
    m_list.SaveSections();
    RefreshGrid();
}

foundation::TSaveAnswer TFormSEZ::AskSaveSections()
{
    if (m_list.ReadOnly() || m_list.SectionsFile().isEmpty())
        return foundation::TSaveAnswer::Discard;
    // Asked only when a save would write something new (a deletion waiting for its purge counts).
    if (!m_list.Modified())
        return foundation::TSaveAnswer::Discard;
    return foundation::AskToSave(this, TranslateText(QStringLiteral("Vuoi salvare le modifiche ? ")), true);
}

bool TFormSEZ::SaveAnsweredSections(foundation::TSaveAnswer answer)
{
    return foundation::SaveOnAnswer(answer, [] { return true; }, [this] {
        // What was read of a damaged file replaces it only on a second, informed yes.
        if (m_list.LoadedDamaged()) {
            if (!platform::dialogs::askYesNo(
                    this, TranslateText(QStringLiteral("Il file %1 era danneggiato quando è stato letto: salvarlo con i soli dati letti ?"))
                              .arg(m_list.SectionsFile())))
                return;
            m_list.AcceptDamagedLoad();
        }
        SaveSections();
    });
}

// --- rows ------------------------------------------------------------------------------------

void TFormSEZ::RefreshGrid()
{
    m_gridEditor->ShowList(m_list.SectionCount(), kSectionColumnCount, [this](int c, int r) { return m_list.Cell(c, r); },
                           columnWidths());
    m_gridEditor->ShowRowNumber(ui->gridSEZ->Row(), m_list.SectionCount());
}

void TFormSEZ::refreshRow(int row)
{
    for (int c = 0; c < kSectionColumnCount; ++c)
        ui->gridSEZ->SetCells(c, row, m_list.Cell(c, row));
}

std::vector<int> TFormSEZ::columnWidths()
{
    std::vector<int> widths;
    for (int c = 0; c < kSectionColumnCount; ++c)
        widths.push_back(SectionColumnWidth(c));
    return widths;
}

int TFormSEZ::CurrentRow() const
{
    return ui->gridSEZ->Row();
}

void TFormSEZ::SelectRow(int row)
{
    ui->gridSEZ->SetRow(row);
    gridSEZSelectCell(row);
}

TSectionRecord TFormSEZ::ReadEditFields() const
{
    TSectionsList::TRowCells cells;
    const auto controls = panelControls(ui.get());
    for (int c = 1; c < kSectionColumnCount; ++c)
        if (auto *edit = qobject_cast<QLineEdit *>(controls[static_cast<std::size_t>(c)]))
            cells[static_cast<std::size_t>(c)] = edit->text();
    TSectionRecord r = TSectionsList::RecordFromCells(cells);
    r.Number = CurrentRow();
    r.Code = m_list.CodeOfRow(r.Number);
    return r;
}

void TFormSEZ::ClearEditFields(const TSectionRecord &record)
{
    const TSectionsList::TRowCells cells = TSectionsList::CellsFromRecord(record, CurrentRow());
    const auto controls = panelControls(ui.get());
    for (int c = 1; c < kSectionColumnCount; ++c)
        if (auto *edit = qobject_cast<QLineEdit *>(controls[static_cast<std::size_t>(c)]))
            edit->setText(cells[static_cast<std::size_t>(c)]);
}

void TFormSEZ::gridSEZSelectCell(int row)
{
    if (!m_list.IsSectionRow(row))
        return;
    if (m_cad) {
        const foundation::TRpoint o = m_list.SectionOrigin(row);
        m_gridEditor->MoveCursor({o.x, o.y, 0});
    }
    m_gridEditor->ShowRow(row, m_list.SectionCount(), [&](int c) {
        const QString text = m_list.Cell(c, row);
        return c == kColLeftChild || c == kColRightChild || c == kColParent ? QString::number(IntFromCell(text)) : text;
    });
}

// --- commands --------------------------------------------------------------------------------

void TFormSEZ::new_buttClick()
{
    if (!ui->new_butt->isChecked()) {
        // "Nuova" raised: the new section, given no trace yet, is given up with its input.
        EndCadInput();
        m_rowLife->Sweep();
        return;
    }
    if (!leaveSectionDrawing()) {
        ui->new_butt->setChecked(false);
        return;
    }
    m_rowLife->Sweep();
    // After the row chosen; with no name left no row is added.
    const int row = m_rowLife->Open();
    if (row < 1 || !proposeSection(row)) {
        m_rowLife->Sweep();
        ui->new_butt->setChecked(false);
        return;
    }
    // The trace's first easting is selected: a typed one replaces it.
    foundation::TGridEditor::FocusProposal(ui->Edit_E1);
    StartTraceInput(true);
    if (!m_inputActive)
        m_newSectionCode = 0;
}

// The new section in the row opened for it, shown in the edit bar: a blank row takes a free name
// and the defaults, written at once (the counter goes past the names already in use; it starts at
// 1 in every session). False, with the reason said, when no name is left up to the counter's top.
bool TFormSEZ::proposeSection(int row)
{
    if (!m_list.IsBlankRow(row)) {
        gridSEZSelectCell(row);
        return true;
    }
    const QString name = TakeFreeSectionName(this, &m_list, ui->edit_prefisso->text(), ui->SPin_sezioni);
    if (name.isEmpty())
        return false;
    TSectionRecord defaults = TSectionsList::DefaultNewRecord(QString(), 0);
    defaults.Name = name;
    ClearEditFields(defaults);
    RETURN_BUTTClick();
    m_newSectionCode = m_list.CodeOfRow(row);
    return true;
}

// The new rows out of the list: a blank row, and a new section whose trace input was given up (or
// whose window closed) before both ends of its trace were in: its row goes with the drawing of
// it, as if "Nuova" had not been pressed. A section whose trace was completed (picked, or typed
// and confirmed) is no new section any more.
bool TFormSEZ::sweepNewRows()
{
    const int before = m_list.SectionCount();
    m_list.RemoveBlankRows();
    const std::int32_t code = std::exchange(m_newSectionCode, 0);
    const int row = code > 0 ? m_list.RowOfCode(code) : 0;
    if (m_list.IsSectionRow(row)) {
        // Never saved, it leaves the book as it was: no change to save, the code given back.
        const std::int64_t handle = m_list.TakeBackRow(row);
        if (m_cad)
            EraseGroup(m_cad, handle);
        // The counter gives back the name it proposed.
        const int counter = ui->SPin_sezioni->value();
        if (counter > 1 && m_list.FreeNameCounter(ui->edit_prefisso->text(), counter - 1, counter - 1) == counter - 1)
            ui->SPin_sezioni->setValue(counter - 1);
    }
    return m_list.SectionCount() != before;
}

bool TFormSEZ::ConfirmDetachFromAxis()
{
    if (ui->Edit_profilo->text().isEmpty())
        return true;
    if (!platform::dialogs::askYesNo(this, TranslateText(QStringLiteral("Le modifiche escluderanno la sezione dal profilo vuoi continuare ?"))))
        return false;
    ui->Edit_profilo->clear();
    ui->Edit_prog->setText(QStringLiteral("0.000"));
    ui->Edit_orig->setText(QStringLiteral("0.000"));
    ui->edit_CodiceFigliaSx->setText(QStringLiteral("0"));
    ui->edit_CodiceFigliaDx->setText(QStringLiteral("0"));
    ui->edit_CodiceGenitore->setText(QStringLiteral("0"));
    return true;
}

void TFormSEZ::RETURN_BUTTClick()
{
    const int row = m_rowLife->Target();
    if (!m_list.IsSectionRow(row))
        return;
    // An edit bar that holds what the row holds changes nothing: nothing is asked or written, and
    // a section of an axis stays on it. (The new section being made goes on as confirmed: its
    // confirmation may complete it.)
    if (m_list.CodeOfRow(row) != m_newSectionCode
        && TSectionsList::CellsFromRecord(ReadEditFields(), row)
               == TSectionsList::CellsFromRecord(m_list.GetSectionRow(row), row)) {
        ui->gridSEZ->setFocus();
        registerReceiver(listenCode());
        return;
    }
    if (!ConfirmDetachFromAxis())
        return;
    const TSectionRecord record = ReadEditFields();
    if (RefuseTakenName(this, m_list, record.Name, row))
        return;
    const TSectionRecord before = m_list.GetSectionRow(row);
    m_list.SetSectionRow(row, record);
    // A trace typed and confirmed by the user completes a new section as its second pick does
    // (once the first end was picked, a second end typed).
    if (!m_confirmingPick && m_newSectionCode > 0 && m_list.CodeOfRow(row) == m_newSectionCode &&
        TSectionsList::TraceLength(record) >= 1e-10 &&
        (m_rowLife->HalfMadeRow() != row || record.E2 != before.E2 || record.N2 != before.N2)) {
        m_newSectionCode = 0;
        m_rowLife->Complete();
    }
    refreshRow(row);
    m_gridEditor->FitColumns(columnWidths());
    ui->gridSEZ->setFocus();
    registerReceiver(listenCode());
    m_list.SetTraceHandle(row, DrawEditedTrace(m_list.TraceHandle(row), false));
    followRenameInEditor(row);
}

void TFormSEZ::followRenameInEditor(int row)
{
    // The section the editor shows renamed here: its title, its report and its drawing's label
    // take the new name, and its saves file it, as in the sections of an axis.
    auto *editor = qobject_cast<TFormMODSEZ *>(m_editor.data());
    if (!editor || !editor->isVisible() || !m_list.IsSectionRow(row))
        return;
    TSectionRecord current = editor->GetSection();
    const QString name = m_list.GetSectionRow(row).Name;
    if (current.Code == 0 || current.Code != m_list.CodeOfRow(row) || current.Name == name)
        return;
    current.Name = name;
    editor->SetSection(current);
    editor->RedrawAll(false);
}

void TFormSEZ::del_buttClick(bool fromUser)
{
    // A section being entered goes with its input (it is no section yet): that is all the
    // deletion does to it.
    const bool entering = endTraceInput();
    if (entering)
        return;
    const int current = CurrentRow();
    if (m_list.SectionCount() == 0 || current < 1)
        return;
    // The section editor would file the parts of a section deleted under it: it is closed first,
    // as the sections of an axis ask.
    if (fromUser && m_editor && m_editor->isVisible()) {
        platform::dialogs::showWarning(
            this, TranslateText(QStringLiteral("Prima di eliminare delle sezioni in planimetria chiudere  il dialogo di modifica sezione")));
        return;
    }
    int first = current, last = current;
    if (fromUser) {
        std::tie(first, last) = m_gridEditor->SelectedRange(current);
        if (!m_gridEditor->AskDeleteRows(TranslateText(QStringLiteral("Saranno cancellate le righe n°")), first, last, true))
            return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<std::int64_t> handles = m_list.DeleteRows(first, last, fromUser);
    if (fromUser && m_cad)
        for (std::int64_t h : handles)
            EraseGroup(m_cad, h);
    QApplication::restoreOverrideCursor();
    // The bar shows the row now current, never the one deleted.
    m_rowLife->Removed(first);
}

void TFormSEZ::Copia_buttClick()
{
    // A trace being entered or changed ends first: nothing half-made is copied (a new section
    // not traced whole goes with its input, and the copy is of a section as filed).
    if (endTraceInput())
        return;
    const int row = CurrentRow();
    if (!m_list.IsSectionRow(row))
        return;
    TDialogo_copia_sez dialog;
    // The values count only when the user confirms them.
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return;
    const int from = ui->SPin_sezioni->value(), top = ui->SPin_sezioni->maximum();
    int counter = from;
    int lastRow = row;
    bool exhausted = false;
    if (m_list.CopySection(row, dialog.OffsetValue(), dialog.CopyCount(), ui->edit_prefisso->text(), counter, &lastRow, top, &exhausted))
        ui->SPin_sezioni->setValue(counter);
    RefreshGrid();
    RedrawTraces(false);
    ui->gridSEZ->setFocus();
    if (exhausted)
        platform::dialogs::showError(this, NamesExhaustedText(ui->edit_prefisso->text(), std::min(counter, top), top));
}

void TFormSEZ::Nuovo_buttClick(bool fromUser)
{
    if (fromUser) {
        const QString question = TranslateText(QStringLiteral("ATTENZIONE !! TUTTE LE SEZIONI DEL PROGETTO COMPRESO GLI ESECUTIVI")) + QStringLiteral("\r\n")
                                 + TranslateText(QStringLiteral("VERRANNO ELIMINATE"));
        if (!platform::dialogs::askYesNo(this, question))
            return;
    }
    if (m_cad)
        for (int r = 1; r <= m_list.SectionCount(); ++r)
            EraseGroup(m_cad, m_list.TraceHandle(r));
    m_list.NewBook();
    m_rowLife->Removed(1);
}

void TFormSEZ::butt_modSezioneSelClick()
{
    if (!m_editor)
        return;
    // A section being entered goes with its input: the editor opens on the row shown then.
    endTraceInput();
    // The section in hand is let go first (its edit bar confirmed, its question): "Annulla" keeps
    // it, the grid back on its row, and no other opens.
    if (auto *editor = qobject_cast<TFormMODSEZ *>(m_editor.data());
        editor && !editor->LetSectionGo([this, editor] {
            if (const int shown = m_list.RowOfCode(editor->GetSection().Code); m_list.IsSectionRow(shown))
                SelectRow(shown);
        }))
        return;
    if (m_editor->isVisible()) {
        // The next section's drawing follows at once: no plan in between.
        const QScopedValueRollback<bool> closing(m_closingEditor, true);
        if (!m_editor->close())
            return;
    }
    m_gridEditor->LetReceiverGo();
    const int row = CurrentRow();
    if (m_openSection && m_list.IsSectionRow(row))
        m_openSection(m_list.SectionsFile(), m_list.GetSectionRow(row));
}

void TFormSEZ::gridSEZDblClick()
{
    if (m_editor && m_editor->isVisible())
        butt_modSezioneSelClick();
    else
        StartTraceInput(false);
}

void TFormSEZ::buttVistaPlanimetricaClick()
{
    if (m_editor && m_editor->isVisible()) {
        const QScopedValueRollback<bool> closing(m_closingEditor, true);
        if (!m_editor->close())
            return;
    }
    showPlan();
}

void TFormSEZ::showPlan()
{
    if (!m_cad)
        return;
    CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(true), QStringLiteral("set_mostra_nascondi_cursore_w"));
    m_gridEditor->Listen(kPickCode);
    CadCheck(m_cad, m_cad->Nuovo_disegno(foundation::ProjectDisFileName(m_list.SectionsFile())), QStringLiteral("Nuovo_disegno"));
    // The traces kept the handles of a drawing that is gone: in the new one they would name
    // other entities.
    RedrawAllTraces(true);
}

bool TFormSEZ::leaveSectionDrawing()
{
    if (!m_editor || !m_editor->isVisible())
        return true;
    // Its close brings the plan back (editorClosed).
    return m_editor->close();
}

void TFormSEZ::editorClosed()
{
    if (m_closingEditor || !isVisible() || m_list.SectionsFile().isEmpty())
        return;
    // The row of the section just edited stays current (the redraw goes through row 1).
    const int row = CurrentRow();
    showPlan();
    if (m_list.IsSectionRow(row))
        SelectRow(row);
}

void TFormSEZ::cad_buttClick()
{
    m_gridEditor->SwitchCad(ui->cad_butt->isChecked(), true, listenCode());
}

void TFormSEZ::registerReceiver(int code)
{
    m_gridEditor->Listen(code);
}

int TFormSEZ::listenCode() const
{
    return m_inputActive && m_inputCode != 0 ? m_inputCode : kPickCode;
}

void TFormSEZ::gridSEZEnter()
{
    // While a trace is input the grid's focus (a row chosen) keeps the input's points coming.
    registerReceiver(listenCode());
}

// --- traces and inputs -----------------------------------------------------------------------

std::int64_t TFormSEZ::DrawTrace(const TSectionRecord &record, std::int64_t oldHandle, bool eraseOnly, int layer)
{
    if (!m_cad)
        return 0;
    bool suspended = false;
    if (!m_singleDraw) {
        CadCheck(m_cad, m_cad->Non_aggiorna_foglio(), QStringLiteral("Non_aggiorna_foglio"));
        suspended = true;
    }
    // A call that fails below stops the drawing, but the sheet must not stay frozen.
    const auto resumeOnError = qScopeGuard([&] {
        if (suspended)
            m_cad->Aggiorna_foglio();
    });
    EraseGroup(m_cad, oldHandle);
    std::int64_t handle = 0;
    if (!eraseOnly)
        handle = ReplayGroup(m_cad, TraceDrawing(m_list, record, m_list.PlanTextSize(), layer));
    if (suspended) {
        suspended = false;
        CadCheck(m_cad, m_cad->Aggiorna_foglio(), QStringLiteral("Aggiorna_foglio"));
    }
    return handle;
}

std::int64_t TFormSEZ::DrawEditedTrace(std::int64_t oldHandle, bool eraseOnly)
{
    return DrawTrace(ReadEditFields(), oldHandle, eraseOnly, kTraceLayer);
}

void TFormSEZ::RedrawTraces(bool zoom)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const int n = m_list.SectionCount();
    if (n == 0 || !m_cad)
        return;
    m_singleDraw = false;
    const auto singleAgain = qScopeGuard([this] { m_singleDraw = true; });
    SelectRow(1);
    ui->ProgressBar1->setRange(0, n);
    for (int r = 1; r <= n; ++r) {
        m_list.SetTraceHandle(r, DrawTrace(m_list.GetSectionRow(r), m_list.TraceHandle(r), false, kTraceLayer));
        ui->ProgressBar1->setValue(r);
    }
    m_singleDraw = true;
    if (zoom)
        CadCheck(m_cad, m_cad->Zoom_ex(), QStringLiteral("Zoom_ex"));
    else
        CadCheck(m_cad, m_cad->Ridisegna(), QStringLiteral("Ridisegna"));
}

void TFormSEZ::RedrawAllTraces(bool zoom)
{
    m_list.ForgetTraceHandles();
    RedrawTraces(zoom);
}

std::int64_t TFormSEZ::DrawSectionGroup(const std::vector<int> &rows, std::int64_t oldHandle, bool eraseOnly, int owner)
{
    if (rows.empty() || !m_cad)
        return 0;
    CadCheck(m_cad, m_cad->Non_aggiorna_foglio(), QStringLiteral("Non_aggiorna_foglio"));
    bool suspended = true;
    const auto resumeOnError = qScopeGuard([&] {
        if (suspended)
            m_cad->Aggiorna_foglio();
    });
    EraseGroup(m_cad, oldHandle);
    if (eraseOnly) {
        suspended = false;
        CadCheck(m_cad, m_cad->Aggiorna_foglio(), QStringLiteral("Aggiorna_foglio"));
        return 0;
    }
    int32_t group = 0;
    CadCheck(m_cad, m_cad->Nuovo_Blocco(QStringLiteral("GRUPPOSEZIONE_TOPOG"), owner, kTraceLayer, 0, &group), QStringLiteral("Nuovo_Blocco"));
    for (int row : rows) {
        const std::int64_t trace = DrawTrace(m_list.GetSectionRow(row), 0, false, owner);
        CadCheck(m_cad, m_cad->Esplodi_Gruppo_entita(static_cast<int32_t>(trace)), QStringLiteral("Esplodi_Gruppo_entita"));
    }
    int32_t closed = 0;
    CadCheck(m_cad, m_cad->Fine_Blocco(0, &closed), QStringLiteral("Fine_Blocco"));
    suspended = false;
    CadCheck(m_cad, m_cad->Aggiorna_foglio(), QStringLiteral("Aggiorna_foglio"));
    return group > 0 ? group : 0;
}

void TFormSEZ::StartTraceInput(bool isNew)
{
    // A CAD switch that is off takes nothing: no trace is waited for, now or once the switch is
    // on again; the ends are typed.
    if (m_gridEditor->CadSwitchedOff()) {
        ui->new_butt->setChecked(false);
        return;
    }
    m_inputActive = true;
    m_inputCode = kFirstPointCode;
    m_addingSection = isNew;
    if (!m_cad)
        return;
    const QString command = TranslateText(isNew ? QStringLiteral("Nuova Sezione") : QStringLiteral("Modifica Sezione"));
    const QString prompts = TranslateText(QStringLiteral("Inizio traccia sezione")) + u'|' + TranslateText(QStringLiteral("Fine traccia sezione"));
    // A section's trace changed belongs to its row: another row chosen ends the input, the
    // section as filed.
    if (isNew)
        m_gridEditor->StartNewRowsInput(-1, 1, 2, kFirstPointCode, command, prompts);
    else
        m_gridEditor->StartRowInput(-1, 1, 2, kFirstPointCode, command, prompts, [this] { EndCadInput(); });
}

bool TFormSEZ::endTraceInput()
{
    const bool entering = m_inputActive && m_rowLife->IsNew(CurrentRow());
    if (m_inputActive)
        m_rowLife->Sweep();
    EndCadInput();
    return entering;
}

void TFormSEZ::restartNewTrace()
{
    if (!m_inputActive || !m_addingSection)
        return;
    m_newSectionCode = 0;
    StartTraceInput(true);
    registerReceiver(listenCode());
}

void TFormSEZ::EndCadInput()
{
    if (!m_inputActive)
        return;
    ui->new_butt->setChecked(false);
    m_inputActive = false;
    m_inputCode = 0;
    m_addingSection = false;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_gridEditor->EndPointInput();
    registerReceiver(kPickCode);
}

void TFormSEZ::Edit_ricevKeyPress(int code)
{
    if (!m_cad)
        return;
    const auto [x, y, z] = m_gridEditor->ReadCursor();
    switch (code) {
    case kFirstPointCode: {
        // A trace of "Nuova" goes into the section opened for it, never into a row chosen
        // meanwhile: the user gave the new section up for that row, so a new one opens after it.
        // It stays a new section until its second end is in.
        if (m_addingSection) {
            bool named = true;
            const int row = m_rowLife->PartRow(1, [&](int r) { named = proposeSection(r); });
            if (!named) {
                m_rowLife->Sweep();
                EndCadInput();
            }
            if (row < 1 || !named)
                break;
        } else if (m_rowLife->RowInputPoint() < 1) {
            break; // another row chosen ended the change of this one
        }
        m_gridEditor->ShowPoint({x, y, z}, kColE1, kColN1, -1);
        // A trace changed keeps its first end in the edit bar until the second is in: the section
        // stays as filed until then.
        if (m_addingSection) {
            const QScopedValueRollback<bool> pick(m_confirmingPick, true);
            RETURN_BUTTClick();
        }
        m_inputCode = kSecondPointCode;
        m_gridEditor->NextPointCode(kSecondPointCode);
        break;
    }
    case kPickCode: {
        const int row = m_list.NearestSectionRow(x, y);
        if (m_list.IsSectionRow(row))
            SelectRow(row);
        break;
    }
    case kSecondPointCode: {
        // The end of a "Nuova" trace goes into the section that took its start, made current
        // again where a redraw went elsewhere; never into another row: a section given up for
        // another row is gone, and the input starts over with the first end of a new one.
        if (m_addingSection) {
            const int was = CurrentRow();
            const int row = m_rowLife->PartRow(2);
            if (row < 1) {
                restartNewTrace();
                break;
            }
            if (row != was)
                gridSEZSelectCell(row);
        } else if (m_rowLife->RowInputPoint() < 1) {
            break;
        }
        m_gridEditor->ShowPoint({x, y, z}, kColE2, kColN2, -1);
        {
            const QScopedValueRollback<bool> pick(m_confirmingPick, true);
            RETURN_BUTTClick();
        }
        if (m_addingSection) {
            m_newSectionCode = 0;
            m_rowLife->Complete();
        } else {
            // A change refused (the section kept on its axis) leaves the bar showing it as filed.
            m_rowLife->ShowCurrent();
        }
        break;
    }
    case kInputEndedCode:
        if (m_inputActive)
            m_rowLife->Sweep();
        EndCadInput();
        break;
    default:
        break;
    }
}

// --- window ----------------------------------------------------------------------------------

void TFormSEZ::alignPanel()
{
    foundation::AlignPanelToGridColumns(*ui->gridSEZ, *ui->pannellobasso);
}

void TFormSEZ::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { FormShow(); });
}

void TFormSEZ::FormShow()
{
    alignPanel();
    cad_buttClick();
}

void TFormSEZ::closeEvent(QCloseEvent *event)
{
    bool closed = false;
    // The rows and the parts a new section left unfiled: one action.
    platform::handlers::guarded(this, [&] { foundation::RunSaveAction([&] { closed = FormClose(); }); });
    if (closed)
        event->accept();
    else
        event->ignore();
}

bool TFormSEZ::FormClose()
{
    endTraceInput();
    // Asked while the window may still stay: Annulla keeps it open with its rows.
    const foundation::TSaveAnswer answer = m_gridEditor->AskOrGiveUp([this] { return AskSaveSections(); });
    // A save that failed keeps the window with its rows and its CAD link.
    if (!SaveAnsweredSections(answer))
        return false;
    m_gridEditor->ReleaseCad();
    ResetForFile(QString(), false);
    return true;
}

QString NamesExhaustedText(const QString &prefix, int from, int last)
{
    return TranslateText(QStringLiteral("Nomi esauriti: nessun nome libero da %1 a %2; cambiare il prefisso o il numero"))
        .arg(prefix + QString::number(from), prefix + QString::number(last));
}

QString TakeFreeSectionName(QWidget *parent, const TSectionsList *list, const QString &prefix, QSpinBox *counter)
{
    const int from = counter->value(), top = counter->maximum();
    const int number = list ? list->FreeNameCounter(prefix, from, top) : from;
    if (number < 0) {
        counter->setValue(top);
        platform::dialogs::showError(parent, NamesExhaustedText(prefix, from, top));
        return {};
    }
    counter->setValue(number + 1);
    return prefix + QString::number(number);
}

bool RefuseTakenName(QWidget *parent, const TSectionsList &list, const QString &name, int row)
{
    if (list.RowOfName(name, row) == 0)
        return false;
    if (list.IsSectionRow(row) && list.Cell(kColName, row).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
        return false;
    platform::dialogs::showError(parent, TranslateText(QStringLiteral("Esiste già una sezione con questo nome")) +
                                             QStringLiteral(" : ") + name.trimmed());
    return true;
}

} // namespace sections
