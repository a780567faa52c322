// The 3D models list: grid, panel, CAD picks of the drawn models.
#include "terrain/forms/FormModelli3D.h"

#include "ui_FormModelli3D.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/FreeNames.h"
#include "foundation/core/NameRegister.h"
#include "foundation/core/ParentSections.h"
#include "terrain/core/ModelNames.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/CadReceiver.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QScopeGuard>
#include <cmath>

namespace terrain {

using platform::handlers::connectHandler;
using enum foundation::TCadCode;
namespace dialogs = platform::dialogs;

namespace {

QString txModels(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

} // namespace

TFormModelli3D::TFormModelli3D(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::FormModelli3D>())
{
    ui->setupUi(this);
    terrain::ProvideModelNames();
    bindHandlers();
    FormCreate();
}

TFormModelli3D::~TFormModelli3D() = default;

void TFormModelli3D::check(std::int32_t status, const char *member) const
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

QProgressBar *TFormModelli3D::ProgressBar() const
{
    return ui->ProgressBar1;
}

foundation::TStringGrid *TFormModelli3D::Grid() const
{
    return ui->gridPolig;
}

void TFormModelli3D::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->butt_FormVerticiArea, &QToolButton::clicked, this, [this] { butt_FormVerticiAreaClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { RedrawModels(); });
    connectHandler(ui->gridPolig, &QTableWidget::cellDoubleClicked, this, [this](int, int) { butt_FormVerticiAreaClick(); });
    m_editor = new foundation::TGridEditor(this, ui->gridPolig);
    m_editor->GuardConfirmButton(ui->RETURN_BUTT);
    m_editor->SetGridKeys(
        ui->Edit_Nome, [this] { new_buttClick(); }, [this] { del_buttClick(); }, [this] { m_receiver->Listen(); });
    m_editor->SetConfirmKeys({ui->Edit_Nome, ui->Lista_stili, ui->Edit_commento}, [this] { RETURN_BUTTClick(); });
    m_editor->SetPopupMenu(QStringLiteral("Pop_Edit"), {{"Inserisci", "Inserisci", [this] { new_buttClick(); }},
                                                        {"Elimina", "Elimina", [this] { del_buttClick(); }},
                                                        {"Modifica", "Modifica", [this] { ui->Edit_Nome->setFocus(); }},
                                                        {"Conferma", "Conferma", [this] { RETURN_BUTTClick(); }}});
    m_editor->OnCurrentRowChanged([this](int r) { gridPoligSelectCell(r); });
    m_editor->BindPanel(ui->label_riga, {{TModelList::cName, ui->Edit_Nome},
                                         {TModelList::cStyle, ui->Lista_stili},
                                         {TModelList::cDescription, ui->Edit_commento}});
    m_receiver = std::make_unique<foundation::TCadReceiver>(*m_editor);
    m_receiver->BindSwitch(ui->cad_butt);
    // A point confirms the row; a click selects the row of the group drawn there.
    m_receiver->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](std::int32_t status, const char *member) { check(status, member); },
        {[this](const foundation::TCadPoint &) { RETURN_BUTTClick(); },
         m_receiver->SelectGroupRow(QStringLiteral("MODELLI3D_TOPOG"), [this](std::int32_t g) { return m_list.RowOfGroup(g); },
                                    [this] { return ModelCount(); }, [this](int r) { selectRow(r); }),
         {}, {}, {}, {}});
    m_editor->SetWindowRules(nullptr, nullptr);
    m_editor->BindRows(&m_list.Rows(), {40, 70, 120, 150});
    // The rows' groups move with them.
    foundation::TRowStore rows = m_editor->StoreOfRows();
    rows.open = [this](int after) { return m_list.InsertBlank(after); };
    rows.sweep = [this] { return m_list.SweepBlank(); };
    m_editor->BindRowLife(std::move(rows));
}

void TFormModelli3D::FormCreate()
{
    foundation::PrepareGridForm(this, {ui->gridPolig}, ui->Edit_ricev);
    ResetForFile(QString());
}

void TFormModelli3D::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

void TFormModelli3D::ResetForFile(const QString &fileName)
{
    m_onChosen = nullptr;
    m_rowsWindows.Clear();
    m_opened.clear();
    m_deleted.clear();
    m_fileName = fileName;
    ui->cad_butt->setChecked(true);
    m_batch = false;
    m_list.Clear();
    m_savedCells.clear();
    m_editor->ShowRows();
    ui->gridPolig->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->Edit_Nome->clear();
    ui->Edit_commento->clear();
    ui->label_riga->clear();
}

int TFormModelli3D::CurrentRow() const
{
    return m_editor->CurrentRow();
}

void TFormModelli3D::selectRow(int r)
{
    m_editor->SelectRow(r, [this](int row) { gridPoligSelectCell(row); });
}

void TFormModelli3D::LoadModels(bool draw)
{
    if (!m_fileName.isEmpty()) {
        foundation::TBigIniFile ini(m_fileName);
        m_list.Load(ini);
        m_savedCells = m_list.Rows().ContentCells();
        const QString damage = ini.DamageMessage();
        if (!damage.isEmpty())
            dialogs::showError(this, damage);
    }
    m_editor->ShowRows();
    selectRow(0);
    if (ModelCount() > 0)
        selectRow(1);
    if (draw)
        RedrawModelsAnew();
}

bool TFormModelli3D::writeList(const QString &from, const QString &to)
{
    // The list, what every model deleted since keys by its name (its outline, its stored build:
    // they go with it, so that a later model of the same name, a new one or one renamed to it,
    // starts with its own or none) and, for a rename, what the model's name keys under the new
    // name: one action through the register of names, written whole or not at all.
    foundation::TNameAction action(foundation::TParentKind::Model3D, m_fileName);
    m_list.Save(action.Store(m_fileName));
    for (const QString &name : std::as_const(m_deleted))
        action.Erase(name);
    action.Rename(from, to);
    if (!action.Commit())
        return false;
    m_deleted.clear();
    return true;
}

void TFormModelli3D::SaveModels()
{
    if (m_fileName.isEmpty())
        return;
    m_editor->SweepBlankRows();
    writeList({}, {});
    m_savedCells = m_list.Rows().ContentCells();
}

// --- rows ------------------------------------------------------------------------------------

void TFormModelli3D::gridPoligSelectCell(int r)
{
    if (r < 1 || r > ModelCount())
        return;
    m_editor->MoveCursor(foundation::TCadPoint{});
    const foundation::TSurveyContour m = GetModelRow(r);
    ui->Edit_Nome->setText(m.name);
    ui->Lista_stili->setCurrentIndex(std::max(0, m.style));
    ui->Edit_commento->setText(m.description);
    m_editor->ShowRowNumber(r, ModelCount());
}

void TFormModelli3D::new_buttClick()
{
    const int r = m_editor->InsertBlankRow();
    // A new model is proposed as "Area" and its row number (or the next number whose name no
    // model bears), with no outline of its own.
    ui->Edit_Nome->setText(foundation::FreeListName(QStringLiteral("Area"), r, ModelCount(),
                                                    [this](int i) { return m_list.GetModelRow(i).name; }));
    ui->Edit_commento->clear();
    ui->Lista_stili->setCurrentIndex(0);
    m_editor->ShowRowNumber(r, ModelCount());
    // The proposed name is selected: a name typed replaces it.
    if (isVisible())
        foundation::TGridEditor::FocusProposal(ui->Edit_Nome);
}

bool TFormModelli3D::CheckModelName(const QString &name, int row)
{
    // A model's outline is filed under its name, so no name may be the list's own section's.
    const bool unusable = name.trimmed().isEmpty() || name.trimmed().compare(TModelList::Section, Qt::CaseInsensitive) == 0;
    if (!unusable && m_list.RowOfName(name, row) == 0)
        return true;
    if (isVisible())
        ui->Edit_Nome->setFocus();
    dialogs::showError(this, unusable ? txModels("Nome del modello non valido") : txModels("Esiste gia una MODELLO con lo stesso nome"));
    return false;
}

void TFormModelli3D::RETURN_BUTTClick()
{
    const int r = m_editor->TargetRow();
    foundation::TSurveyContour m;
    m.name = ui->Edit_Nome->text().trimmed();
    m.style = std::max(0, ui->Lista_stili->currentIndex());
    m.description = ui->Edit_commento->text();
    if (!CheckModelName(m.name, r))
        return;
    if (r < 1 || r > ModelCount())
        return;
    const bool confirmed = !m_list.Rows().IsBlank(r);
    const foundation::TSurveyContour before = confirmed ? GetModelRow(r) : foundation::TSurveyContour();
    const QString oldName = confirmed ? before.name : QString();
    m_list.SetModelRow(r, m);
    m_editor->ShowRowCells(r);
    if (isVisible())
        ui->gridPolig->setFocus();
    m_receiver->Listen();
    m_list.SetRowGroup(r, DrawModelRow(r, false));
    if (oldName.isEmpty() || oldName == m.name || m_fileName.isEmpty()) {
        SaveModels();
        return;
    }
    // A renamed model keeps its outline and its stored terrain model: the list, the outline and
    // the files under the new name are written at once, or the rename is given up (the old name
    // back, nothing moved). The vertices window open on it goes on under the new name.
    m_editor->SweepBlankRows();
    // Not written (a failure, told by the caller's box, or a damaged file the user would not
    // have written over): the old name back, the files where they were.
    const auto giveUp = [&] {
        const std::int32_t group = m_list.RowGroup(r);
        m_list.SetModelRow(r, before);
        m_list.SetRowGroup(r, group);
        m_editor->ShowRowCells(r);
        gridPoligSelectCell(CurrentRow());
    };
    // A build of rows the vertices window has not filed is kept aside under the old name until
    // they are saved or given up: that is settled first (its save question), so that the rename
    // moves a build that stays.
    if (!m_rowsWindows.Settle(oldName)) {
        giveUp();
        return;
    }
    if (!foundation::WriteOrGiveUp([&] { return writeList(oldName, m.name); }, giveUp))
        return;
    m_savedCells = m_list.Rows().ContentCells();
    m_rowsWindows.Renamed(oldName, m.name);
}

std::int32_t TFormModelli3D::DrawModelRow(int r, bool eraseOnly)
{
    return m_editor->RedrawGroupAsBlock(m_list.RowGroup(r), eraseOnly, !m_batch, QStringLiteral("SEZIONE_TOPOG"), 12);
}

void TFormModelli3D::del_buttClick()
{
    const int current = CurrentRow();
    if (ModelCount() == 0 || current < 1)
        return;
    QStringList names;
    const bool removed = m_editor->DeleteSelectedRows(
        current, ModelCount(), txModels("Saranno cancellate le righe") + QStringLiteral(" n°"),
        [this](int first, int last) {
            for (int r = first; r <= last; ++r)
                DrawModelRow(r, true);
            m_list.RemoveRows(first, last);
        },
        false,
        // The vertices window open on a model deleted closes first, as its own close does:
        // Annulla keeps it, and the model.
        [this, &names](int first, int last) {
            for (int r = first; r <= last; ++r)
                if (!m_list.Rows().IsBlank(r))
                    names << GetModelRow(r).name;
            return m_rowsWindows.LetGo(names);
        });
    if (!removed)
        return;
    // Written at once with the list: a deleted model's outline goes with it (a write that failed
    // leaves it to the list's next write).
    m_deleted += names;
    SaveModels();
}

void TFormModelli3D::butt_FormVerticiAreaClick()
{
    m_editor->LetReceiverGo();
    const int r = CurrentRow();
    if (!m_onChosen || r < 1 || r > ModelCount() || m_list.Rows().IsBlank(r))
        return;
    // Models deleted and not yet written take their outlines with them before another model's
    // rows are opened (one of a deleted one's name among them).
    if (!m_deleted.isEmpty())
        SaveModels();
    if (m_onChosen(GetModelRow(r)))
        m_opened = GetModelRow(r).name;
    else if (const int shown = m_list.RowOfName(m_opened, 0); shown > 0)
        selectRow(shown); // the list back on the model the window kept
}

void TFormModelli3D::RedrawModels()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const int n = ModelCount();
    if (n >= 1) {
        m_batch = true;
        auto leave = qScopeGuard([this] { m_batch = false; });
        selectRow(1);
        ui->ProgressBar1->setRange(0, n);
        for (int r = 1; r <= n; ++r)
            ui->ProgressBar1->setValue(r);
    }
}

void TFormModelli3D::RedrawModelsAnew()
{
    m_list.ClearGroups();
    RedrawModels();
}

// --- window ----------------------------------------------------------------------------------

void TFormModelli3D::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { m_receiver->SyncSwitch(); });
}

void TFormModelli3D::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        platform::handlers::guarded(this, [this] { m_receiver->SyncSwitch(); });
}

void TFormModelli3D::FormClose()
{
    // Written only after a change: an unchanged list leaves its file as it was.
    if (m_list.Rows().ContentCells() != m_savedCells)
        SaveModels();
    ResetForFile(QString());
    hide();
    m_editor->LetReceiverGo();
}

void TFormModelli3D::closeEvent(QCloseEvent *event)
{
    const bool gridHasFocus = m_editor->GridKeepsFocus() || !isVisible();
    if (gridHasFocus && platform::handlers::guarded(this, [this] { FormClose(); }))
        event->accept();
    else
        event->ignore();
}

} // namespace terrain
