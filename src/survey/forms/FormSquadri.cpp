/*
 * Edits sets of offsets, each measured from a base line between two named points of the points
 * book. LoadOffsetSet reads the chosen slot from the project's file into m_set and the fields,
 * RETURN_BUTTClick confirms one row, putting its computed point into the book first, and
 * SaveOffsetSet writes the set back. CAD points reach Edit_ricevKeyPress with a code, while
 * m_inputMode tells which input is running. BaseLine resolves the two names against the book
 * whenever it is called, and Redraw needs both that line and a CAD link. ResetForFile binds the
 * window to a file but reads nothing, so LoadOffsetSet has to follow it.
 */
#include "survey/forms/FormSquadri.h"

#include "ui_FormSquadri.h"

#include "cadserver/api/IComKelvast.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/NameRegister.h"
#include "survey/core/SurveyNames.h"
#include "foundation/core/DraggedRows.h"
#include "foundation/core/IPointsBook.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "foundation/core/mparser.h"
#include "platform/core/fileset.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/StringGrid.h"
#include "foundation/widgets/U_Messaggi.h"
#include "foundation/widgets/U_TRedit.h"
#include "survey/forms/FormSupport.h"
#include "survey/forms/formE_N_Q.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QScopeGuard>
#include <cmath>

namespace survey {

using namespace formsupport;
using enum foundation::TCadCode;

namespace {
// It must differ from cadPoint, cadPick and cadInputDone, because Edit_ricevKeyPress has all four
// as cases of one switch.
constexpr int kBaseLineCode = 42;

// Every set section of the file and the list of their names: what the offsets own there.
void eraseOffsetSections(foundation::TBigIniFile &ini)
{
    QStringList sections;
    // The section names are copied out before the first erasure, so the loop does not walk a list
    // that changes under it.
    ini.ReadSections(sections);
    for (const QString &s : sections)
        if (s.startsWith(QStringLiteral("SQUADRO@")) || s == TOffsetRows::ListSection())
            ini.EraseSection(s);
}
} // namespace

// The order matters: setupUi makes the widgets, bindHandlers makes m_editor, and FormCreate ends
// in ResetForFile, which uses both.
TFormSquadri::TFormSquadri(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::FormSquadri>())
{
    ui->setupUi(this);
    ProvideSurveyNames();
    bindHandlers();
    FormCreate();
}

// Defined here, where Ui::FormSquadri is a complete type, as unique_ptr needs in order to delete
// it.
TFormSquadri::~TFormSquadri() = default;

void TFormSquadri::check(std::int32_t status, const char *member) const
{
    cadCheck(status, member);
}

void TFormSquadri::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->butt_cancellaSquadro, &QToolButton::clicked, this, [this] { butt_cancellaSquadroClick(); });
    connectHandler(ui->Butt_ENQ, &QToolButton::clicked, this, [this] {
        if (m_book)
            m_book->ShowPointBook(ui->Butt_ENQ->isChecked());
        // A running input keeps the CAD window's points, the book shown or hidden.
        m_editor->Listen(m_inputMode == 0 ? cadPick : m_inputCode);
    });
    connectHandler(ui->cad_butt, &QToolButton::clicked, this, [this] { cad_buttClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { m_editor->KeepNewRowThrough([this] { ridis_buttClick(); }); });
    connectHandler(ui->pickVerticiSquadro, &QToolButton::clicked, this, [this] { StartBaseLineInput(); });
    connectHandler(ui->gridMisure, &QTableWidget::cellDoubleClicked, this, [this](int, int) { StartPointInput(true); });
    // QComboBox::activated is sent for a choice by the user only, so the setCurrentIndex calls in
    // this class do not come back into Lista_strati_Change.
    connectHandler(ui->Lista_strati, &QComboBox::activated, this, [this](int slot) { Lista_strati_Change(slot); });
    // QLineEdit::textChanged is also sent when code sets the text. That is why the loading and
    // half-line flags and the signal blockers exist: they keep BaseLineEdited from taking one new
    // name together with one old one.
    connectHandler(ui->Edit_VERTICE1, &QLineEdit::textChanged, this, [this](const QString &) { BaseLineEdited(); });
    connectHandler(ui->Edit_VERTICE2, &QLineEdit::textChanged, this, [this](const QString &) { BaseLineEdited(); });
    connectHandler(ui->edit_Angolo, &QLineEdit::editingFinished, this, [this] {
        // A refused entry (its box shown, the former angle back) changes nothing.
        if (!ui->edit_Angolo->CheckEntry())
            return;
        m_set.angle = ui->edit_Angolo->Getvalore();
        Redraw();
    });

    // The connections above use m_editor only when a signal arrives, so it can be made after them,
    // but it has to exist before FormCreate runs.
    m_editor = new foundation::TGridEditor(this, ui->gridMisure);

    m_editor->GuardConfirmButton(ui->RETURN_BUTT);
    m_editor->SetGridKeys(
        ui->Edit_punto, [this] { ui->new_butt->click(); }, [this] { ui->del_butt->click(); }, [this] { gridMisureEnter(); });
    m_editor->SetConfirmKeys({ui->Edit_punto, ui->Edit_D, ui->Edit_Sq, ui->Edit_Tx, ui->Edit_VERTICE1, ui->Edit_VERTICE2},
                             [this] { ui->RETURN_BUTT->click(); });
    m_editor->SetPopupMenu(QStringLiteral("Pop_Edit"), {{"Inserisci", "Inserisci", [this] { ui->new_butt->click(); }},
                                                        {"Elimina", "Elimina", [this] { ui->del_butt->click(); }},
                                                        {"Modifica", "Modifica", [this] { StartPointInput(true); }}});
    m_editor->OnCurrentRowChanged([this](int r) { gridMisureSelectCell(r); });
    m_editor->BindPanel(ui->label_riga, {{TOffsetRows::cName, ui->Edit_punto},
                                         {TOffsetRows::cDistance, ui->Edit_D},
                                         {TOffsetRows::cOffset, ui->Edit_Sq},
                                         {TOffsetRows::cDescription, ui->Edit_Tx}});
    // The codes its inputs send their points with: taken only as points of an input it runs.
    m_editor->DeclareInputCodes({cadPoint, kBaseLineCode});
    // The CAD pointer is handed over as a function because AttachCad may set m_cad long after this
    // binding.
    m_editor->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](std::int32_t status, const char *member) { check(status, member); },
        [this](int code) { Edit_ricevKeyPress(code); }, [] { return foundation::ProgramDataFile(QStringLiteral(".WCP")); });
    m_editor->SetWindowRules(nullptr, ui->new_butt);
    // The editor gets a pointer to the rows of m_set, and the later ShowRows calls pass none, so
    // m_set has to be refilled in place.
    m_editor->BindRows(&m_set.Rows(), {50, 50, 60, 60, 200});
    // Points dropped from the points book join the rows.
    m_editor->AcceptPointsBookDrops([this](const std::vector<int> &rows) { AppendDropped(rows); });
    m_editor->ListenOnFocus(ui->Edit_punto);
    // No to the save question: the set drawn as its file holds it, not as it was changed.
    m_editor->OnChangesGivenUp([this] {
        // The reload comes first, because the test after it is about the base line held by the
        // file. When that line is not valid, Redraw returns before erasing anything, so the block
        // drawn for the abandoned changes is erased here.
        LoadOffsetSet(false);
        if (m_cad && m_group > 0 && !BaseLine().Valid()) {
            check(m_cad->Elimina_Gruppo_entita(m_group), "Elimina_Gruppo_entita");
            m_group = 0;
        }
        Redraw();
        // The points the rows put into the book go with them.
        if (m_book && m_book->Book().Modified())
            m_book->DrawAsFiled();
        m_editor->RedrawCad(false);
    });
}

void TFormSquadri::FormCreate()
{
    foundation::PrepareGridForm(this, {ui->gridMisure}, ui->Edit_ricev);
    // Cells are not typed into: a row changes through the panel fields and RETURN_BUTTClick, where
    // the duplicate check and the points book come in.
    ui->gridMisure->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResetForFile(QString(), false, nullptr);
}

// Null is accepted: Redraw and ridis_buttClick return early while m_cad is null.
void TFormSquadri::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

// Leaves m_current at -1, which SaveOffsetSet and changesToSave read as "no set in hand", until
// LoadOffsetSet runs. FormClose calls it with an empty path to unbind the window.
void TFormSquadri::ResetForFile(const QString &path, bool readOnly, TFormCoord *book)
{
    m_inputMode = m_inputCode = m_given = 0;
    m_baseLineHalf = false;
    ui->new_butt->setChecked(false);
    m_current = -1;
    setNames(QStringList(TOffsetRows::kSlots, TOffsetRows::EmptySlot()));
    ui->Lista_strati->setCurrentIndex(0);
    // Only the handle is forgotten; nothing is erased from the drawing here.
    m_group = 0;
    m_book = book;
    ui->Butt_ENQ->setEnabled(book != nullptr);
    ui->Butt_ENQ->setChecked(false);
    foundation::KeepButtonWithPointsBook(ui->Butt_ENQ, m_book);
    m_readOnly = readOnly;
    m_fileName = path;
    ui->cad_butt->setChecked(true);
    m_set.Rows().Clear();
    m_set.v1.clear();
    m_set.v2.clear();
    m_set.angle = 0;
    m_editor->ShowRows();
    // Unblocked, clearing the first field would run BaseLineEdited, which would copy the old text
    // of the second field back into m_set.v2.
    const QSignalBlocker b1(ui->Edit_VERTICE1), b2(ui->Edit_VERTICE2);
    ui->Edit_VERTICE1->clear();
    ui->Edit_VERTICE2->clear();
    ui->edit_Angolo->Setvalore(0);
}

// The chooser itself is the working list of names. It includes the name BaseLineEdited gave the
// current slot, saved or not.
QStringList TFormSquadri::SetNames() const
{
    QStringList names;
    for (int i = 0; i < ui->Lista_strati->count(); ++i)
        names << ui->Lista_strati->itemText(i);
    return names;
}

// Replaces the names and stays on the same slot where it can. Clearing a combo box drops its
// index, so the index is read first and then clamped: slot 5 with three new names becomes slot 2,
// and an empty list gives -1.
void TFormSquadri::setNames(const QStringList &names)
{
    const QSignalBlocker block(ui->Lista_strati);
    const int at = std::max(0, ui->Lista_strati->currentIndex());
    ui->Lista_strati->clear();
    ui->Lista_strati->addItems(names);
    ui->Lista_strati->setCurrentIndex(std::min(at, static_cast<int>(names.size()) - 1));
}

// Looks the names up again at each call, so it follows changes made in the book. Without a book,
// or with either name not found there, it returns a default line, which callers detect with
// Valid().
TBaseLine TFormSquadri::BaseLine() const
{
    if (!m_book)
        return {};
    const int a = m_book->RowOfPointName(m_set.v1), b = m_book->RowOfPointName(m_set.v2);
    if (a <= 0 || b <= 0)
        return {};
    foundation::TRpoint pa, pb;
    m_book->GetPointENQ(a, pa.x, pa.y, pa.z);
    m_book->GetPointENQ(b, pb.x, pb.y, pb.z);
    return TBaseLine(pa, pb, m_set.angle);
}

// A weaker test than BaseLine().Valid(): it asks only that both names are filled in, not that the
// book knows the points.
bool TFormSquadri::hasBaseLine() const
{
    // A window bound to no project files no set: its offsets are the user's scratch, refused nothing.
    return (!m_set.v1.isEmpty() && !m_set.v2.isEmpty()) || m_fileName.isEmpty();
}

void TFormSquadri::refuseWithoutBaseLine()
{
    dialogs::showError(this, tx("Nessuna linea base: selezionare prima i vertici dello squadro"));
}

// --- sets and file ---------------------------------------------------------------------------

void TFormSquadri::LoadOffsetSet(bool draw)
{
    // Set before the early return, so a window bound to no project still gets a slot in hand and
    // keeps its scratch rows.
    m_current = std::max(0, ui->Lista_strati->currentIndex());
    if (m_fileName.isEmpty())
        return;
    // Holds BaseLineEdited back while the two name fields are filled one after the other.
    // Otherwise setting the first would overwrite the m_set.v2 just loaded with the second field's
    // old text, and that old text would then be shown.
    m_loading = true;
    auto done = qScopeGuard([this] { m_loading = false; });
    foundation::TBigIniFile ini(m_fileName);
    // The names are taken from the file again, which drops any rename not yet saved. A read-only
    // window does this only when slot 0 is loaded.
    if (!m_readOnly || m_current == 0)
        setNames(TOffsetRows::LoadNames(ini));
    ui->Lista_strati->setCurrentIndex(m_current);
    m_set.Load(ini, ui->Lista_strati->itemText(m_current));
    m_editor->ShowRows();
    ui->Edit_VERTICE1->setText(m_set.v1);
    ui->Edit_VERTICE2->setText(m_set.v2);
    ui->edit_Angolo->Setvalore(m_set.angle);
    // The guard lowers the flag if something above throws. On the normal path it is lowered by
    // hand, because BaseLineEdited returns at once while it is up.
    done.dismiss();
    m_loading = false;
    BaseLineEdited();
    // Taken after BaseLineEdited, which may rewrite the slot's name. Taken earlier, that rewrite
    // would look like a change by the user.
    m_savedState = savedState();
    if (m_set.Count() > 0)
        selectRow(1);
    if (draw) {
        Redraw();
        m_editor->RedrawCad(true);
    }
}

// Does nothing when read-only, with no set in hand or with no project. The closing flag lifts the
// test on the base line's points, so on a close the two names alone decide whether the set itself
// is written.
void TFormSquadri::SaveOffsetSet(bool closing)
{
    if (m_readOnly || m_current < 0 || m_fileName.isEmpty())
        return;
    // While the window is in use, a base line the book cannot resolve stops the whole save, the
    // list of names included.
    if (!closing && isVisible() && !BaseLine().Valid())
        return;
    // The blank row kept open for the next new offset must not be filed.
    m_editor->SweepBlankRows();
    // The offsets and their listing are one save: both written, or both as they were.
    platform::FileSet files;
    const platform::FileSetScope writing(files);
    foundation::TBigIniFile ini(m_fileName);
    QStringList names = SetNames();
    // A set is filed under its base line's two points: without both it has no name, and its slot
    // keeps what the file holds for it.
    const bool named = hasBaseLine();
    if (!named)
        names[m_current] = TOffsetRows::LoadNames(ini).value(m_current, TOffsetRows::EmptySlot());
    TOffsetRows::SaveNames(ini, names);
    if (named)
        m_set.Save(ini, names[m_current]);
    ini.UpdateFile();
    if (named)
        StoreOffsetListing();
    files.commit();
    // Updated only after the commit, so a save that throws leaves changesToSave still reporting
    // the changes.
    m_savedState = savedState();
}

// Flattens names, base line, angle and rows into one list to compare. Blank rows are left out, so
// opening a row for a new offset is not yet a change. The angle is compared to five decimals:
// 12.000001 and 12.000002 both give "12.00000" and count as equal.
QStringList TFormSquadri::savedState() const
{
    QStringList state = SetNames();
    state << m_set.v1 << m_set.v2 << QString::number(m_set.angle, 'f', 5);
    for (int r = 1; r <= m_set.Count(); ++r)
        if (!m_set.Rows().IsBlank(r))
            for (int c = TOffsetRows::cName; c < m_set.Rows().ColumnCount(); ++c)
                state << m_set.Rows().Text(r, c);
    return state;
}

void TFormSquadri::BaseLineEdited()
{
    // A base line is the set's once both its points are in.
    if (m_loading || m_baseLineHalf)
        return;
    // Both names are taken together and the chooser entry is renamed at once. The book is not
    // consulted, so a name half typed is taken too.
    m_set.v1 = ui->Edit_VERTICE1->text().trimmed();
    m_set.v2 = ui->Edit_VERTICE2->text().trimmed();
    if (m_current >= 0 && m_current < ui->Lista_strati->count())
        ui->Lista_strati->setItemText(m_current, TOffsetRows::SetName(m_set.v1, m_set.v2));
}

void TFormSquadri::loadSlot(int slot)
{
    ui->Lista_strati->setCurrentIndex(slot);
    // Cleared here because LoadOffsetSet returns early without a project, and the rows of the
    // former slot would stay on show under the new one.
    m_set.Rows().Clear();
    m_editor->ShowRows();
    LoadOffsetSet(true);
}

void TFormSquadri::Lista_strati_Change(int slot)
{
    // The set in hand is the user's until saved under its slot or given up: Annulla keeps it, the
    // chooser back on it.
    const auto keep = [this] {
        const QSignalBlocker block(ui->Lista_strati);
        ui->Lista_strati->setCurrentIndex(m_current);
    };
    if (m_current >= 0) {
        // The chooser has already moved when this runs. It is put back before the question because
        // giving up the changes reloads the slot the chooser shows, which must be the one in hand
        // and not the one just chosen.
        keep();
        if (isVisible() && !m_editor->LetParentGo({[this] { return changesToSave(); }, [this] { SaveOffsetSet(); }, {}, keep}))
            return;
    }
    loadSlot(slot);
}

bool TFormSquadri::changesToSave() const
{
    return !m_readOnly && m_current >= 0 && savedState() != m_savedState;
}

// Works from the sets as filed, not from changes still in the window, and puts each offset's
// computed point into the book. Sets with no rows are passed over, and those without a usable base
// line are collected and told in one box at the end.
void TFormSquadri::ComputeAllOffsets()
{
    if (!m_book || m_fileName.isEmpty())
        return;
    QStringList noBase;
    {
        // The block closes this file object before SaveOffsetSet below opens the same file again.
        foundation::TBigIniFile ini(m_fileName);
        const QStringList names = TOffsetRows::LoadNames(ini);
        for (int slot = 0; slot < TOffsetRows::kSlots; ++slot) {
            TOffsetRows set;
            // Indexing by slot relies on LoadNames returning at least kSlots names.
            set.Load(ini, names[slot]);
            if (set.Count() == 0)
                continue;
            // BaseLine reads only m_set, so the filed set lends it its names and angle for one
            // call. The same three swaps straight afterwards give the window its own values back,
            // while the rows on show are never touched.
            std::swap(m_set.v1, set.v1);
            std::swap(m_set.v2, set.v2);
            std::swap(m_set.angle, set.angle);
            const TBaseLine line = BaseLine();
            std::swap(m_set.v1, set.v1);
            std::swap(m_set.v2, set.v2);
            std::swap(m_set.angle, set.angle);
            // Without its base line a set has no points to give: none is put at the origin.
            if (!line.Valid()) {
                noBase << names[slot];
                continue;
            }
            for (int r = 1; r <= set.Count(); ++r) {
                const TSurveyOffset o = set.Row(r);
                const foundation::TRpoint p = line.PointAt(o.distance, o.offset);
                m_book->PutPointByName(o.name, 0, true, o.description, p.x, p.y, 0);
            }
        }
    }
    if (!noBase.isEmpty())
        dialogs::showError(this, tx("Squadri senza base nel libretto dei punti") + QStringLiteral(" : ") + noBase.join(QStringLiteral("; ")));
    if (!m_readOnly && dialogs::askYesNo(this, tx("Vuoi salvare le modifiche nel libretto ENQ ?"))) {
        m_book->SavePointBook();
        SaveOffsetSet();
    }
}

// Leaves the last slot loaded, with its handle in m_group when a block was drawn for it. As
// LoadOffsetSet replaces the set in hand without asking, unsaved changes do not survive this.
void TFormSquadri::DrawAllSets()
{
    for (int slot = 0; slot < ui->Lista_strati->count(); ++slot) {
        // Zeroed so that Redraw does not ask the CAD window to erase the block just drawn for the
        // previous slot.
        m_group = 0;
        ui->Lista_strati->setCurrentIndex(slot);
        LoadOffsetSet(true);
    }
}

// --- grid and editing ------------------------------------------------------------------------

void TFormSquadri::selectRow(int r)
{
    m_editor->SelectRow(r, [this](int row) { gridMisureSelectCell(row); });
}

// Rows count from 1, and anything outside the set is ignored, so a call with no row chosen leaves
// the panel as it is.
void TFormSquadri::gridMisureSelectCell(int r)
{
    if (r < 1 || r > m_set.Count())
        return;
    const TSurveyOffset o = m_set.Row(r);
    ui->Edit_punto->setText(o.name);
    ui->Edit_D->Setvalore(o.distance);
    ui->Edit_Sq->Setvalore(o.offset);
    ui->Edit_Tx->setText(o.description);
    m_editor->ShowRowNumber(r, m_set.Count());
    if (m_book) {
        // The points book follows the grid: the point of the same name becomes its current row, if
        // it has one.
        const int row = m_book->RowOfPointName(o.name);
        if (row > 0)
            m_book->Book().SetCurrentRow(row);
    }
}

void TFormSquadri::gridMisureEnter()
{
    // With no input running a CAD point is a pick, which selects the nearest offset. During an
    // input the points must carry that input's code instead.
    m_editor->Listen(m_inputMode == 0 ? cadPick : m_inputCode);
}

void TFormSquadri::cad_buttClick()
{
    m_editor->SwitchCad(ui->cad_butt->isChecked(), true, m_inputMode == 0 ? cadPick : m_inputCode);
}

void TFormSquadri::new_buttClick()
{
    // Done for both states of the button, so neither stopping nor starting again leaves an earlier
    // blank row behind.
    m_editor->SweepBlankRows();
    if (!ui->new_butt->isChecked()) {
        StopPointInput();
        return;
    }
    // Offsets are measured on the set's base line: with none chosen there is nothing to measure on.
    if (!hasBaseLine()) {
        // The click has already pressed the button, so a refusal must release it, or the window
        // would look as if it were taking new offsets.
        ui->new_butt->setChecked(false);
        refuseWithoutBaseLine();
        return;
    }
    m_editor->InsertBlankRow();
    proposeOffset();
    ui->Edit_Tx->setText(m_book ? m_book->NewPointDefaults().description : QString());
    ui->Edit_punto->setFocus();
    ui->Edit_punto->selectAll();
    if (m_inputMode != 1)
        StartPointInput(false);
}

// Leaves the description alone; new_buttClick fills that field itself.
void TFormSquadri::proposeOffset()
{
    ui->Edit_punto->setText(m_book ? m_book->NewPointDefaults().name : QString());
    ui->Edit_D->Setvalore(0);
    ui->Edit_Sq->Setvalore(0);
}

// Both typed rows and CAD points are confirmed here, so the duplicate check and the book's refusal
// apply to either.
void TFormSquadri::RETURN_BUTTClick()
{
    const int r = m_editor->TargetRow();
    TSurveyOffset o;
    o.number = r;
    o.name = ui->Edit_punto->text().trimmed();
    ui->Edit_punto->setText(o.name);
    o.distance = ui->Edit_D->Getvalore();
    o.offset = ui->Edit_Sq->Getvalore();
    o.description = ui->Edit_Tx->text();
    // The row being confirmed is passed along so that its own name does not count as a duplicate.
    // AppendDropped passes 0, having no row yet.
    if (m_set.RowOfName(o.name, r) > 0) {
        dialogs::showError(this, tx("Esiste gia un punto con lo stesso codice"));
        return;
    }
    if (r >= 1 && r <= m_set.Count() && !o.name.isEmpty()) {
        // The computed point goes into the points book first: a point the book refuses (its box
        // said why: another point lies there) leaves the row as it was, nothing filed.
        const TBaseLine line = BaseLine();
        if (m_book && line.Valid()) {
            const foundation::TRpoint p = line.PointAt(o.distance, o.offset);
            if (m_book->PutPointByName(o.name, 0, true, o.description, p.x, p.y, 0) < 1)
                return;
        }
        m_set.SetRow(r, o);
        m_editor->ShowRowCells(r);
        ui->gridMisure->setFocus();
        // While the new button stays down, each confirmed offset opens the next blank row, so a
        // series can be entered without pressing it again.
        if (ui->new_butt->isChecked()) {
            m_editor->InsertBlankRow();
            proposeOffset();
            ui->Edit_punto->setFocus();
            ui->Edit_punto->selectAll();
        }
    }
    Redraw();
}

void TFormSquadri::del_buttClick()
{
    StopPointInput();
    if (m_editor->DeleteSelectedRows(m_editor->CurrentRow(), m_set.Count(), tx("Saranno cancellate le righe") + QStringLiteral(" n°"),
                                     [this](int first, int last) {
                                         // The book's points go first, because their names are
                                         // read from the rows removed afterwards. With no book
                                         // only the rows go.
                                         for (int r = first; r <= last && m_book; ++r) {
                                             // Looked up again for each offset, since deleting a
                                             // point can shift the book's rows. The row is then
                                             // made current because del_buttClick is given no row
                                             // number.
                                             const int row = m_book->RowOfPointName(m_set.Row(r).name);
                                             if (row > 0) {
                                                 m_book->Book().SetCurrentRow(row);
                                                 m_book->del_buttClick(false);
                                             }
                                         }
                                         m_set.Rows().RemoveRows(first, last);
                                         m_editor->ShowRows();
                                     }))
        Redraw();
}

void TFormSquadri::butt_cancellaSquadroClick()
{
    if (m_current < 0 || m_fileName.isEmpty())
        return;
    const QString name = ui->Lista_strati->itemText(m_current);
    if (!dialogs::askYesNo(this, tx("Sarà cancellato lo squadro:") + name))
        return;
    {
        // The base line's offsets go through the register of names with the list of base lines.
        foundation::TNameAction action(foundation::TParentKind::BaseLine, m_fileName);
        foundation::TBigIniFile &ini = action.Store(m_fileName);
        action.Erase(name);
        for (int r = 1; r <= m_set.Count() && m_book; ++r) {
            const int row = m_book->RowOfPointName(m_set.Row(r).name);
            if (row > 0) {
                m_book->Book().SetCurrentRow(row);
                m_book->del_buttClick(false);
            }
        }
        m_set.Rows().Clear();
        m_editor->ShowRows();
        QStringList names = SetNames();
        // The sets behind the deleted one move up a slot, and an empty name at the end keeps the
        // number of slots. With slot 2 deleted, the set of slot 3 is found in slot 2.
        names.removeAt(m_current);
        names << QString();
        setNames(names);
        TOffsetRows::SaveNames(ini, names);
        // Commit follows the change to the list of names, and the block ends the action before
        // LoadOffsetSet reads the file again.
        action.Commit();
    }
    ui->Lista_strati->setCurrentIndex(0);
    m_current = 0;
    {
        // Slot 0 is already the current one, so an unblocked clear would rename it in the chooser
        // after half of the deleted set's base line.
        const QSignalBlocker b1(ui->Edit_VERTICE1), b2(ui->Edit_VERTICE2);
        ui->Edit_VERTICE1->clear();
        ui->Edit_VERTICE2->clear();
    }
    // The handle is dropped only if the erasure reported no error. Otherwise it is kept, and the
    // next Redraw that gets to draw passes it to the CAD window again.
    m_group = m_group > 0 && m_cad && m_cad->Elimina_Gruppo_entita(m_group) >= 0 ? 0 : m_group;
    LoadOffsetSet(true);
}

void TFormSquadri::AppendDropped(const std::vector<int> &bookRows)
{
    if (!m_book)
        return;
    if (!hasBaseLine()) {
        refuseWithoutBaseLine();
        return;
    }
    const TBaseLine line = BaseLine();
    for (int row : bookRows) {
        const foundation::TSurveyPoint p = m_book->GetPointRow(row);
        // A name already in the set is told and skipped, while the rest of the dropped points
        // still go in.
        if (m_set.RowOfName(p.name, 0) > 0) {
            dialogs::showError(this, tx("Codice esistente"));
            continue;
        }
        TSurveyOffset o;
        o.name = p.name;
        o.description = p.description;
        // The reverse of PointAt in RETURN_BUTTClick: the book's coordinates become a distance and
        // an offset. Nothing is written to the book, since the points come from it.
        line.Measure({p.E, p.N, 0}, o.distance, o.offset);
        m_set.Append(o);
    }
    m_editor->ShowRows();
    selectRow(m_set.Count());
    Redraw();
}

// --- CAD input and drawing -------------------------------------------------------------------

void TFormSquadri::StartPointInput(bool modify)
{
    // It takes the place of a base line input that had its first point only: the offsets are
    // measured on the set's base line, which the fields show again.
    dropHalfBaseLine();
    // The modes are 0 for no input, 1 for new offsets, 2 for changing one offset and 3 for the
    // base line. Modes 1 and 2 share the code cadPoint, so only the mode tells them apart when a
    // point arrives.
    m_inputMode = modify ? 2 : 1;
    m_inputCode = cadPoint;
    m_given = 0;
    if (modify) // it belongs to the current row: another row chosen ends it, the row as filed
        m_editor->StartRowInput(0, 0, 1, cadPoint, tx("Squadro"), tx("Modifica punto"), [this] { endRowInput(); });
    else
        m_editor->StartNewRowsInput(0, 0, 1000000, cadPoint, tx("Squadro"), tx("Nuovo punto"));
}

void TFormSquadri::endRowInput()
{
    // The CAD window's input is ended where it is still this window's; another window's input
    // that took its place meanwhile runs on.
    if (m_editor->OwnsCadInput()) {
        StopPointInput();
        return;
    }
    // Cleared by hand, because StopPointInput would also call EndPointInput and so end the input
    // that now belongs to the other window.
    m_inputMode = m_inputCode = m_given = 0;
    m_editor->Listen(cadPick);
}

void TFormSquadri::StartBaseLineInput()
{
    // The new offsets' input ends here: its open row goes.
    if (m_inputMode == 1) {
        m_editor->SweepBlankRows();
        ui->new_butt->setChecked(false);
    }
    if (m_inputMode == 3)
        dropHalfBaseLine();
    // Remembered after any half-entered line is dropped, so these are the set's own names and not
    // a first point from an interrupted input.
    m_baseLineBefore = {ui->Edit_VERTICE1->text(), ui->Edit_VERTICE2->text()};
    m_inputMode = 3;
    m_inputCode = kBaseLineCode;
    m_given = 0;
    m_editor->StartCommandInput(1, 1, 2, kBaseLineCode, tx("SQUADRO"), tx("Origine") + u'|' + tx("Estremo"));
}

void TFormSquadri::dropHalfBaseLine()
{
    if (!m_baseLineHalf)
        return;
    // The flag is still up while the texts go back, so BaseLineEdited ignores them. The set and
    // its slot name never took the half line and need no repair.
    ui->Edit_VERTICE1->setText(m_baseLineBefore.first);
    ui->Edit_VERTICE2->setText(m_baseLineBefore.second);
    m_baseLineHalf = false;
}

void TFormSquadri::StopPointInput()
{
    // A base line given up after its first point: the set keeps the one it had.
    dropHalfBaseLine();
    // With no input running, the CAD window and the new button are left alone, so callers need not
    // test the mode first.
    if (m_inputMode == 0)
        return;
    m_inputMode = m_inputCode = m_given = 0;
    ui->new_butt->setChecked(false);
    m_editor->EndPointInput();
    m_editor->Listen(cadPick);
}

void TFormSquadri::Edit_ricevKeyPress(int code)
{
    if (!m_book)
        return;
    const foundation::TCadPoint at = m_editor->ReadCursor();
    switch (code) {
    case cadPoint: {
        // A point of the new offsets' input goes into a row opened for it (a point changed by
        // "Modifica punto" into its own row).
        if (m_inputMode == 1 && m_editor->PointRow([this](int) { proposeOffset(); }) < 1)
            break;
        // A changed point goes into the row its input started on, wherever a redraw went; into
        // none once another row was chosen.
        if (m_inputMode == 2 && m_editor->RowInputPoint() < 1)
            break;
        // The CAD point is turned into the two measures and then confirmed like typed values, name
        // and description coming from the panel fields.
        double d = 0, o = 0;
        BaseLine().Measure({at.x, at.y, 0}, d, o);
        ui->Edit_D->Setvalore(d);
        ui->Edit_Sq->Setvalore(o);
        RETURN_BUTTClick();
        break;
    }
    case cadPick: {
        const TBaseLine line = BaseLine();
        // The rows hold measures, not coordinates, so each offset's point is computed from the
        // base line and compared with the cursor by plan distance.
        const int r = m_set.Rows().Nearest([&](int row) {
            const TSurveyOffset o = m_set.Row(row);
            const foundation::TRpoint p = line.PointAt(o.distance, o.offset);
            return std::hypot(p.x - at.x, p.y - at.y);
        });
        if (r >= 1)
            selectRow(r);
        break;
    }
    case kBaseLineCode:
        ++m_given;
        // The book handles the cursor as a pick of its own, and the name is then read from its
        // current row. A row of 0 or less leaves both fields as they were.
        m_book->Edit_ricevKeyPress(cadPick);
        if (m_book->CurrentPointRow() > 0) {
            const QString name = m_book->PointName(m_book->CurrentPointRow());
            if (m_given == 1) {
                // Shown, not the set's until the other point is in.
                m_baseLineHalf = true;
                ui->Edit_VERTICE1->setText(name);
            } else if (m_given == 2) {
                // Lowered before the text is set, so that BaseLineEdited can take both names.
                m_baseLineHalf = false;
                ui->Edit_VERTICE2->setText(name);
                // Needed as well as the signal: QLineEdit sends no textChanged when the new text
                // equals the old, as when only the first point of the line changes.
                BaseLineEdited();
                Redraw();
            }
        }
        ui->gridMisure->setFocus();
        break;
    case cadInputDone:
        if (m_inputMode == 1)
            m_editor->SweepBlankRows();
        StopPointInput();
        break;
    default:
        break;
    }
}

// Replaces the set's drawing with one new block: the base line, then a line for each offset that
// is not blank. Without a CAD link or a usable base line it returns first, and whatever was drawn
// stays.
void TFormSquadri::Redraw()
{
    const TBaseLine line = BaseLine();
    if (!m_cad || !line.Valid())
        return;
    check(m_cad->Elimina_Gruppo_entita(m_group > 0 ? m_group : -1), "Elimina_Gruppo_entita");
    // Zeroed before drawing, so that if the new block yields no handle the erased one is not kept
    // in its place.
    m_group = 0;
    std::int32_t head = 0, v = 0;
    check(m_cad->Nuovo_Blocco(QStringLiteral("SQUADRI TOPOGRAFICI"), 0, 13, 0, &head), "Nuovo_Blocco");
    foundation::TRpoint a, b;
    // m_book needs no test here: BaseLine gives a valid line only when there is a book that holds
    // both points.
    m_book->GetPointENQ(m_book->RowOfPointName(m_set.v1), a.x, a.y, a.z);
    m_book->GetPointENQ(m_book->RowOfPointName(m_set.v2), b.x, b.y, b.z);
    check(m_cad->traccia_retta(a.x, a.y, 0, b.x, b.y, 0, 13, 0, &v), "traccia_retta");
    for (int r = 1; r <= m_set.Count(); ++r) {
        if (m_set.Rows().IsBlank(r))
            continue;
        const TSurveyOffset o = m_set.Row(r);
        // Each offset is drawn from its foot on the base line, at the measured distance, to the
        // offset point itself.
        const foundation::TRpoint f = line.FootAt(o.distance), p = line.PointAt(o.distance, o.offset);
        check(m_cad->traccia_retta(f.x, f.y, 0, p.x, p.y, 0, 19, 0, &v), "traccia_retta");
    }
    check(m_cad->Fine_Blocco(0, &v), "Fine_Blocco");
    if (head > 0)
        m_group = head;
}

void TFormSquadri::ridis_buttClick()
{
    if (m_set.Count() > 0)
        selectRow(1);
    if (!m_cad)
        return;
    check(m_cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
    {
        // Sheet updates resume even if Redraw throws, and the inner block makes them resume before
        // Ridisegna is called.
        auto resume = qScopeGuard([this] { m_cad->Aggiorna_foglio(); });
        Redraw();
    }
    check(m_cad->Ridisegna(), "Ridisegna");
}

// --- listing and cadastral rows --------------------------------------------------------------

void TFormSquadri::StoreOffsetListing()
{
    QStringList lines;
    lines << QStringLiteral("Punto\tDistanza\tSquadro\tDescrizione\t");
    for (int r = 1; r <= m_set.Count(); ++r)
        lines << m_set.Rows().Text(r, TOffsetRows::cName) + u'\t' + m_set.Rows().Text(r, TOffsetRows::cDistance) + u'\t'
                     + m_set.Rows().Text(r, TOffsetRows::cOffset) + u'\t' + m_set.Rows().Text(r, TOffsetRows::cDescription) + u'\t';
    lines << QStringLiteral(" ");
    foundation::TListingArchive archive;
    archive.SetProject(m_fileName);
    // The title comes from the chooser's name for the current slot, which is the name
    // SaveOffsetSet files the set under.
    archive.StoreDocument(survey::BaseLineListingTitle(ui->Lista_strati->itemText(m_current)), lines);
}

// Reads the sets from the file, so changes not yet saved are not in the result. With no project
// the list is empty and the call still succeeds.
bool TFormSquadri::WritePregeoOffsetRows(QStringList &rows)
{
    rows.clear();
    if (m_fileName.isEmpty())
        return true;
    foundation::TBigIniFile ini(m_fileName);
    const QStringList names = TOffsetRows::LoadNames(ini);
    for (int slot = 0; slot < TOffsetRows::kSlots; ++slot) {
        TOffsetRows set;
        set.Load(ini, names[slot]);
        // Unlike ComputeAllOffsets, this does not skip a set without rows; it is handed on with an
        // empty list.
        TOffsetSetData data{set.v1, set.v2, set.angle, {}};
        for (int r = 1; r <= set.Count(); ++r)
            data.rows.push_back(set.Row(r));
        rows << PregeoOffsetRows(data);
    }
    return true;
}

bool TFormSquadri::ReadPregeoOffsets(const QString &path)
{
    foundation::TmParser lines;
    QString error;
    // Read before anything is erased, so a file that cannot be loaded leaves the project's offsets
    // as they were.
    if (!lines.LoadFromFile(path, &error)) {
        dialogs::showError(this, error);
        return false;
    }
    int dropped = 0;
    std::vector<TOffsetSetData> sets;
    {
        foundation::TProgressWindow progress(this);
        progress->Advance(0, 1, tx("RICERCA SQUADRI - PREGEO "));
        // The number of slots is passed as the limit, which the indexing of names by k below
        // relies on. Sets beyond it are only counted in dropped.
        sets = ReadPregeoOffsetSets(lines, TOffsetRows::kSlots, dropped);
    }
    // The file holds the points book's roto-translations too: only the offsets are replaced.
    {
        foundation::TBigIniFile ini(m_fileName);
        // Erased before writing, or an old set whose name does not occur among the new ones would
        // keep its section.
        eraseOffsetSections(ini);
        // Every slot starts out empty, so with three sets read, slots 0 to 2 get names and the
        // others stay free.
        QStringList names(TOffsetRows::kSlots, TOffsetRows::EmptySlot());
        for (std::size_t k = 0; k < sets.size(); ++k) {
            TOffsetRows set;
            set.v1 = sets[k].v1;
            set.v2 = sets[k].v2;
            set.angle = sets[k].angle;
            for (const TSurveyOffset &o : sets[k].rows)
                set.Append(o);
            names[static_cast<int>(k)] = TOffsetRows::SetName(set.v1, set.v2);
            set.Save(ini, names[static_cast<int>(k)]);
        }
        TOffsetRows::SaveNames(ini, names);
        ini.UpdateFile();
    }
    // The rows on show may belong to a set that was just replaced. They are only cleared here; the
    // new sets appear once a slot is loaded.
    m_set.Rows().Clear();
    m_editor->ShowRows();
    QString text = QStringLiteral("  ") + tx("Trovati") + QStringLiteral(" n. ") + QString::number(sets.size()) + QStringLiteral(" ")
                   + tx("Squadri");
    if (dropped > 0)
        text += QStringLiteral("\r\n") + tx("Squadri oltre il centesimo non letti") + QStringLiteral(" : ") + QString::number(dropped);
    dialogs::showMessage(this, text);
    return true;
}

// --- window ----------------------------------------------------------------------------------

void TFormSquadri::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Applies the state of the CAD button on each showing. ResetForFile leaves that button
    // pressed.
    guarded(this, [this] { cad_buttClick(); });
}

bool TFormSquadri::FormClose(foundation::TSaveAnswer answer)
{
    // Saved first: a save that failed keeps the window with its rows and its CAD link.
    if (!foundation::SaveOnAnswer(answer, [] { return true; }, [this] { SaveOffsetSet(true); }))
        return false;
    // The input is ended and the CAD link released while m_book is still set; the ResetForFile
    // call at the end forgets the book and the path.
    StopPointInput();
    m_editor->ReleaseCad();
    if (m_book) {
        m_book->ShowPointBook(false);
        m_book->ResetForFile(QString(), false);
    }
    ResetForFile(QString(), false, nullptr);
    return true;
}

// The question is asked only if changesToSave finds a difference; otherwise the close goes on as
// if the answer had been to discard.
void TFormSquadri::closeEvent(QCloseEvent *event)
{
    m_editor->GuardSaveClose(
        event,
        [this] {
            // Taking the focus from a field makes QLineEdit send editingFinished, so an angle
            // still being typed reaches m_set before changes are looked for.
            ui->gridMisure->setFocus();
            return true;
        },
        [this] { return changesToSave() ? m_editor->AskSaveChanges() : foundation::TSaveAnswer::Discard; },
        [this](foundation::TSaveAnswer answer) { return FormClose(answer); });
}

} // namespace survey
