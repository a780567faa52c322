#include "survey/forms/FormAree.h"

#include "ui_FormAree.h"

#include "cadserver/api/IComKelvast.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/FreeNames.h"
#include "foundation/core/NameRegister.h"
#include "foundation/core/ParentSections.h"
#include "survey/core/SurveyNames.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mparser.h"
#include "foundation/widgets/CadReceiver.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/StringGrid.h"
#include "foundation/widgets/U_Messaggi.h"
#include "platform/widgets/winmsg.h"
#include "survey/forms/FormSupport.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QScopeGuard>
#include <cmath>

namespace survey {

using namespace formsupport;
using enum foundation::TCadCode;

TFormAree::TFormAree(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::FormAree>())
{
    ui->setupUi(this);
    ProvideSurveyNames();
    bindHandlers();
    FormCreate();
}

TFormAree::~TFormAree() = default;

void TFormAree::check(std::int32_t status, const char *member) const
{
    cadCheck(status, member);
}

void TFormAree::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->butt_FormVerticiArea, &QToolButton::clicked, this, [this] { EditVertices(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { ridis_buttClick(); });
    connectHandler(ui->gridPolig, &QTableWidget::cellDoubleClicked, this, [this](int, int) { EditVertices(); });
    m_editor = new foundation::TGridEditor(this, ui->gridPolig);
    m_editor->SetGridKeys(
        ui->Edit_Nome, [this] { ui->new_butt->click(); }, [this] { ui->del_butt->click(); }, [this] { m_receiver->Listen(); });
    m_editor->SetConfirmKeys({ui->Edit_Nome, ui->Lista_stili, ui->Edit_commento}, [this] { ui->RETURN_BUTT->click(); });
    m_editor->SetPopupMenu(QStringLiteral("Pop_Edit"), {{"Inserisci", "Inserisci", [this] { ui->new_butt->click(); }},
                                                        {"Elimina", "Elimina", [this] { ui->del_butt->click(); }},
                                                        {"Conferma", "Conferma", [this] { ui->RETURN_BUTT->click(); }},
                                                        {"Modifica", "Modifica", [this] { ui->Edit_Nome->setFocus(); }}});
    m_editor->OnCurrentRowChanged([this](int r) { gridPoligSelectCell(r); });
    m_editor->BindPanel(ui->label_riga, {{TContourList::cName, ui->Edit_Nome},
                                         {TContourList::cStyle, ui->Lista_stili},
                                         {TContourList::cDescription, ui->Edit_commento}});
    m_receiver = std::make_unique<foundation::TCadReceiver>(*m_editor);
    m_receiver->BindSwitch(ui->cad_butt);
    // A point confirms the row; a click selects the row of the group drawn there.
    m_receiver->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](std::int32_t status, const char *member) { check(status, member); },
        {[this](const foundation::TCadPoint &) { RETURN_BUTTClick(); },
         m_receiver->SelectGroupRow(QStringLiteral("SUDDIVISIONI_TOPOG"), [this](std::int32_t g) { return m_list.RowOfGroup(g); },
                                    [this] { return ContourCount(); }, [this](int r) { selectRow(r); }),
         {}, {}, {}, {}});
    m_editor->SetWindowRules(nullptr, nullptr);
    m_editor->BindRows(&m_list.Rows(), {40, 70, 120, 150});
    // The rows' groups move with them.
    foundation::TRowStore rows = m_editor->StoreOfRows();
    rows.open = [this](int after) { return m_list.InsertBlank(after); };
    rows.sweep = [this] { return m_list.SweepBlank(); };
    m_editor->BindRowLife(std::move(rows));
}

void TFormAree::FormCreate()
{
    foundation::PrepareGridForm(this, {ui->gridPolig}, ui->Edit_ricev);
    ui->gridPolig->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResetForFile(QString());
}

void TFormAree::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

void TFormAree::ResetForFile(const QString &path)
{
    m_onChosen = nullptr;
    m_rowsWindows.Clear();
    m_deleted.clear();
    m_opened.clear();
    m_fileName = path;
    ui->cad_butt->setChecked(true);
    m_list.Clear();
    m_savedCells.clear();
    m_editor->ShowRows();
    ui->Edit_Nome->clear();
    ui->label_riga->clear();
}

int TFormAree::CurrentRow() const
{
    return m_editor->CurrentRow();
}

void TFormAree::selectRow(int r)
{
    m_editor->SelectRow(r, [this](int row) { gridPoligSelectCell(row); });
}

void TFormAree::LoadContours(bool draw)
{
    if (m_fileName.isEmpty())
        return;
    {
        foundation::TBigIniFile ini(m_fileName);
        m_list.Load(ini);
        m_savedCells = m_list.Rows().ContentCells();
        const QString damage = ini.DamageMessage();
        if (!damage.isEmpty())
            dialogs::showError(this, damage);
    }
    m_editor->ShowRows();
    if (ContourCount() > 0)
        selectRow(1);
    if (draw)
        ridis_buttClick();
}

bool TFormAree::writeList(const QString &from, const QString &to)
{
    // The list, what every contour deleted since keys by its name (its vertices and dividers: they
    // go with it, so that a later contour of such a name, a new one or one renamed to it, starts
    // with its own or none) and, for a rename, what the contour's name keys under the new name:
    // one action through the register of names, written whole or not at all.
    foundation::TNameAction action(foundation::TParentKind::Contour, m_fileName);
    m_list.Save(action.Store(m_fileName));
    for (const QString &name : std::as_const(m_deleted))
        action.Erase(name);
    action.Rename(from, to);
    if (!action.Commit())
        return false;
    m_deleted.clear();
    return true;
}

void TFormAree::SaveContours()
{
    if (m_fileName.isEmpty())
        return;
    m_editor->SweepBlankRows();
    writeList({}, {});
    m_savedCells = m_list.Rows().ContentCells();
}

void TFormAree::SetRowStyleClosed(int r)
{
    m_list.SetRowStyleClosed(r);
    m_editor->ShowRowCells(r);
}

void TFormAree::gridPoligSelectCell(int r)
{
    if (r < 1 || r > ContourCount())
        return;
    const TSurveyContour c = GetContourRow(r);
    ui->Edit_Nome->setText(c.name);
    ui->Lista_stili->setCurrentIndex(c.style);
    ui->Edit_commento->setText(c.description);
    m_editor->ShowRowNumber(r, ContourCount());
}

// --- editing ---------------------------------------------------------------------------------

void TFormAree::new_buttClick()
{
    const int r = m_editor->InsertBlankRow();
    // "Area" and the row's number, or the next number whose name no contour bears.
    ui->Edit_Nome->setText(foundation::FreeListName(QStringLiteral("Area"), r, ContourCount(),
                                                    [this](int i) { return GetContourRow(i).name; }));
    ui->Edit_commento->clear();
    ui->Lista_stili->setCurrentIndex(csPolygon);
    m_editor->ShowRowNumber(r, ContourCount());
    foundation::TGridEditor::FocusProposal(ui->Edit_Nome);
}

void TFormAree::del_buttClick()
{
    TWaitCursor *wait = nullptr;
    auto restore = qScopeGuard([&] { delete wait; });
    QStringList names;
    const bool removed = m_editor->DeleteSelectedRows(
        CurrentRow(), ContourCount(), QStringLiteral("Saranno cancellate le righe n°"),
        [this, &wait](int first, int last) {
            wait = new TWaitCursor;
            for (int r = first; r <= last; ++r)
                DrawRow(m_list.RowGroup(r), true);
            m_list.RemoveRows(first, last);
        },
        false,
        // The vertices window open on a contour deleted closes first, as its own close does:
        // Annulla keeps it, and the contour.
        [this, &names](int first, int last) {
            for (int r = first; r <= last; ++r)
                if (!m_list.Rows().IsBlank(r))
                    names << GetContourRow(r).name;
            return m_rowsWindows.LetGo(names);
        });
    // A deleted contour takes its vertices and dividers with it when the list is written next.
    if (removed)
        m_deleted += names;
}

void TFormAree::RETURN_BUTTClick()
{
    const int r = m_editor->TargetRow();
    TSurveyContour c;
    c.number = r;
    c.name = ui->Edit_Nome->text().trimmed();
    c.style = std::max(0, ui->Lista_stili->currentIndex());
    c.description = ui->Edit_commento->text();
    if (m_list.RowOfName(c.name, r) > 0) {
        ui->Edit_Nome->setFocus();
        dialogs::showError(this, tx("Esiste gia una AREA con lo stesso nome"));
        return;
    }
    if (r < 1 || r > ContourCount())
        return;
    const bool confirmed = !m_list.Rows().IsBlank(r);
    const TSurveyContour before = confirmed ? GetContourRow(r) : TSurveyContour();
    const QString oldName = confirmed ? before.name : QString();
    const bool renamed = !oldName.isEmpty() && oldName != c.name;
    // The row keeps the group that draws it (the vertices window's outline once drawn): a name
    // alone is not drawn, so the outline stays; another style or description draws the row anew,
    // the outline erased, never left on the plan beside the next drawing of the contour.
    const std::int32_t drawn = m_list.RowGroup(r);
    const bool nameOnly = confirmed && c.style == before.style && c.description == before.description;
    m_list.SetContourRow(r, c);
    m_editor->ShowRowCells(r);
    ui->gridPolig->setFocus();
    m_receiver->Listen();
    m_list.SetRowGroup(r, nameOnly && drawn > 0 ? drawn : DrawRow(drawn, false));
    if (!renamed) {
        SaveContours();
        return;
    }
    // A renamed contour keeps its vertices and dividers: the list and the sections under the new
    // name are written at once, or the rename is given up (the old name back, nothing moved).
    if (!m_fileName.isEmpty()) {
        m_editor->SweepBlankRows();
        // Not written (a failure, told by the caller's box, or a damaged file the user would
        // not have written over): the row goes back to the name its rows are filed under.
        const auto giveUp = [&] {
            const std::int32_t group = m_list.RowGroup(r);
            m_list.SetContourRow(r, before);
            m_list.SetRowGroup(r, group);
            m_editor->ShowRowCells(r);
            gridPoligSelectCell(CurrentRow());
        };
        if (!foundation::WriteOrGiveUp([&] { return writeList(oldName, c.name); }, giveUp))
            return;
        m_savedCells = m_list.Rows().ContentCells();
    }
    // The vertices window open on it goes on under the new name.
    m_rowsWindows.Renamed(oldName, c.name);
}

std::int32_t TFormAree::DrawRow(std::int32_t group, bool eraseOnly)
{
    return m_editor->RedrawGroupAsBlock(group, eraseOnly, !m_update, QStringLiteral("SEZIONE_TOPOG"), 12);
}

void TFormAree::EditVertices()
{
    m_editor->LetReceiverGo();
    const int r = CurrentRow();
    if (!m_onChosen || r < 1 || r > ContourCount() || m_list.Rows().IsBlank(r))
        return;
    // Contours deleted and not yet written take their rows with them before another contour's
    // rows are opened (one of a deleted one's name among them).
    if (!m_deleted.isEmpty())
        SaveContours();
    if (m_onChosen(GetContourRow(r)))
        m_opened = GetContourRow(r).name;
    else if (const int shown = m_list.RowOfName(m_opened, 0); shown > 0)
        selectRow(shown); // the list back on the contour the window kept
}

void TFormAree::ridis_buttClick()
{
    m_update = false;
    auto restore = qScopeGuard([this] { m_update = true; });
    if (ContourCount() > 0)
        selectRow(1);
    {
        foundation::TProgressWindow progress(this);
        for (int r = 1; r <= ContourCount(); ++r)
            progress->Advance(r, ContourCount(), tx("Contorni"));
    }
    if (m_onRedraw)
        m_onRedraw();
}

bool TFormAree::FindPregeoContours(const QString &path)
{
    foundation::TmParser lines;
    QString error;
    if (!lines.LoadFromFile(path, &error)) {
        dialogs::showError(this, error);
        return false;
    }
    m_update = false;
    auto restore = qScopeGuard([this] { m_update = true; });
    const QStringList comments = FindPregeoContourComments(lines);
    {
        foundation::TProgressWindow progress(this);
        for (int i = 0; i < comments.size(); ++i) {
            progress->Advance(i + 1, static_cast<int>(comments.size()), tx("RICERCA CONTORNI") + QStringLiteral(" - PREGEO"));
            new_buttClick();
            ui->Lista_stili->setCurrentIndex(csOpen);
            ui->Edit_commento->setText(comments[i]);
            RETURN_BUTTClick();
        }
    }
    dialogs::showMessage(this, QStringLiteral(" ") + tx("Trovati") + QStringLiteral(" n. ") + QString::number(ContourCount())
                                   + QStringLiteral(" ") + tx("Contorni - Continuo la lettura dei vertici"));
    return true;
}

// --- window ----------------------------------------------------------------------------------

void TFormAree::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    guarded(this, [this] { m_receiver->SyncSwitch(); });
}

bool TFormAree::FormClose()
{
    // Written only after a change: an unchanged list leaves its file as it was. A save that
    // failed keeps the window with its rows; the next close tries again.
    if (m_list.Rows().ContentCells() != m_savedCells
        && !foundation::SaveOnAnswer(foundation::TSaveAnswer::Save, [] { return true; }, [this] { SaveContours(); }))
        return false;
    ResetForFile(QString());
    m_editor->LetReceiverGo();
    return true;
}

void TFormAree::closeEvent(QCloseEvent *event)
{
    ui->gridPolig->setFocus();
    bool closing = !isVisible() || !ui->gridPolig->isVisible() || ui->gridPolig->hasFocus();
    if (closing)
        guarded(this, [&] { closing = FormClose(); });
    if (closing)
        event->accept();
    else
        event->ignore();
}

} // namespace survey
