/*
 * Edits the sections of one axis in a grid with an edit bar below it, and keeps their drawing in
 * the CAD window in step. A row reaches m_rows through the bar: a blank row is opened, the bar is
 * filled by typing or by a CAD point, and RETURN_BUTTClick checks and stores it, then redraws its
 * trace. m_inputMode and m_inputCode hold the CAD input under way and decide where the next point
 * goes. Changing axis, view or layer first ends or settles what is pending. Saving writes the
 * section editor's data before the files derived from it.
 */
#include "sections/forms/form_polig_sez.h"

#include "ui_form_polig_sez.h"

#include "alignment/core/curve_stradali.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/core/fileset.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"
#include "sections/core/AxisSettingOut.h"
#include "sections/core/SectionEditor.h"
#include "sections/forms/DialogoCopiaSez.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/forms/SectionsCad.h"

#include <QScopedValueRollback>
#include <QAction>
#include <QProgressBar>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <cmath>

namespace sections {

using drawing::TranslateText;
using foundation::TSectionPoint;
using foundation::TSectionRecord;
using platform::handlers::connectHandler;

namespace {
// These codes arrive in Edit_ricevKeyPress and choose what a CAD event means: a point for a new or
// changed section, a pick that only selects a row while no input runs, a pick for a section's end
// or link, and the end of an input.
constexpr int kPolSezPointCode = 40;
constexpr int kPolSezPickCode = 41;
constexpr int kPolSezSecondPickCode = 252;
constexpr int kPolSezInputEndedCode = 253;
// Section traces of the shown axis and those of the other axes go on separate CAD layers.
constexpr int kPolSezTraceLayer = 12;
constexpr int kPolSezOtherAxesLayer = 21;

// User input is left out, so repaints and posted events run in the middle of a long operation
// while clicks and keys wait in the queue and cannot start a second action inside the first.
void letMessagesThrough()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

TFormPg_sez::TFormPg_sez(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::form_polig_sez>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TFormPg_sez::~TFormPg_sez() = default;

// Connects the widgets and hands the grid editor the callbacks it works through. The grid editor
// must exist before the calls on it below, and m_rowLife, which much of the class uses, is set
// here; so this runs before FormCreate.
void TFormPg_sez::bindHandlers()
{
    setUpViewLists();
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] {
        // The button's state tells other methods that a new section is being made. Pressing it a
        // second time would release a toggle button, so it is put back on before the next row
        // opens.
        ui->new_butt->setChecked(true);
        new_buttClick();
    });
    // The sender passed on matters: with a button, del_buttClick takes the selected range of rows,
    // and with a null one only the current row.
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(ui->del_butt); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->Ordina_butt, &QToolButton::clicked, this, [this] { Ordina_buttClick(true); });
    connectHandler(ui->Copia_butt, &QToolButton::clicked, this, [this] { Copia_buttClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { RedrawAxisView(true); });
    connectHandler(ui->cad_butt, &QToolButton::clicked, this, [this] { cad_buttClick(); });
    connectHandler(ui->butt_cancella_tutto, &QToolButton::clicked, this, [this] { butt_cancella_tuttoClick(ui->butt_cancella_tutto); });
    connectHandler(ui->Butt_SelezionaTutto, &QToolButton::clicked, this, [this] { ui->gridpolsez->selectAll(); });
    connectHandler(ui->Butt_Deselezt, &QToolButton::clicked, this, [this] { ui->gridpolsez->clearSelection(); });
    connectHandler(ui->pickSistemaRif, &QToolButton::clicked, this, [this] { pickSistemaRifClick(); });
    connectHandler(ui->butt_eliminaCorrelazioni, &QToolButton::clicked, this, [this] { butt_eliminaCorrelazioniClick(); });
    connectHandler(ui->Inserisci, &QAction::triggered, this, [this] { InserisciClick(); });
    connectHandler(ui->Elimina1, &QAction::triggered, this, [this] { del_buttClick(ui->del_butt); });
    connectHandler(ui->Modifica1, &QAction::triggered, this, [this] { Modifica1Click(); });
    bindToolHandlers();
    connectHandler(ui->butt_mod_sezione, &QAbstractButton::clicked, this, [this] { butt_mod_sezioneClick(); });
    connectHandler(ui->butt_disegnaSezioniTrasversali, &QAbstractButton::clicked, this, [this] { butt_disegnaSezioniTrasversaliClick(false); });
    connectHandler(ui->butt_disegnaSezioniTrasversaliAree, &QAbstractButton::clicked, this, [this] { butt_disegnaSezioniTrasversaliClick(true); });
    connectHandler(ui->butt_disegnaSezioniCorrelate, &QAbstractButton::clicked, this, [this] { butt_disegnaSezioniCorrelateClick(); });
    connectHandler(ui->butt_stampa_sezioni, &QAbstractButton::clicked, this, [this] { butt_stampa_sezioniClick(); });
    // The volumes' files, listing and quantities of a run: one action.
    connectHandler(ui->Butt_calcVol, &QAbstractButton::clicked, this, [this] { foundation::RunSaveAction([this] { Butt_calcVolClick(); }); });
    connectHandler(ui->butt_ingombri, &QAbstractButton::clicked, this, [this] { butt_ingombriClick(); });
    connectHandler(ui->Butt_polilineaIngombro, &QAbstractButton::clicked, this, [this] { Butt_polilineaIngombroClick(); });
    connectHandler(ui->ButtModello3d, &QAbstractButton::clicked, this, [this] { ButtModello3dClick(); });
    connectHandler(ui->Lista_viste, &QComboBox::activated, this, [this](int) { Lista_visteChange(); });
    connectHandler(ui->Lista_strati, &QComboBox::activated, this, [this](int) { Lista_stratiChange(); });
    connectHandler(ui->edit_quota, &QLineEdit::textEdited, this, [this](const QString &) { edit_quotaChange(); });
    connectHandler(ui->gridpolsez, &QTableWidget::cellDoubleClicked, this, [this](int, int column) { gridpolsezDoubleClick(column); });
    // The edit panel's fields stay under the grid's columns (No, name, progressive, widths,
    // level, its flag, template number and family, comment) when a column is resized.
    connectHandler(ui->gridpolsez->horizontalHeader(), &QHeaderView::sectionResized, this,
                   [this](int, int, int) { foundation::AlignPanelToGridColumns(*ui->gridpolsez, *ui->Panel1); });
    connectHandler(ui->gridpolsez, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addActions({ui->Inserisci, ui->Elimina1, ui->Modifica1});
        menu.exec(ui->gridpolsez->viewport()->mapToGlobal(at));
    });

    // The window is the parent, so Qt deletes the grid editor with it.
    m_gridEditor = new foundation::TGridEditor(this, ui->gridpolsez);

    m_gridEditor->GuardConfirmButton(ui->RETURN_BUTT);
    m_gridEditor->SetGridKeys(
        ui->Edit_SEZIONE, [this] { InserisciClick(); }, [this] { del_buttClick(ui->del_butt); }, [this] { gridpolsezEnter(); });
    const std::vector<QWidget *> fields{ui->Edit_SEZIONE, ui->Edit_prog, ui->Edit_Sx,   ui->Edit_Dx,
                                        ui->edit_quota,   ui->EDIT_TIPO, ui->EDIT_COMMENTO};
    m_gridEditor->SetConfirmKeys(fields, [this] { RETURN_BUTTClick(); });
    m_gridEditor->OnCurrentRowChanged([this](int row) { gridpolsezSelectCell(row); });
    m_gridEditor->BindPanel(ui->label_riga, {{kAxColName, ui->Edit_SEZIONE},
                                             {kAxColProgressive, ui->Edit_prog},
                                             {kAxColLeft, ui->Edit_Sx},
                                             {kAxColRight, ui->Edit_Dx},
                                             {kAxColLevel, ui->edit_quota},
                                             {kAxColTemplate, ui->EDIT_TIPO},
                                             {kAxColFamily, ui->edit_tipostr},
                                             {kAxColComment, ui->EDIT_COMMENTO}});
    // The rows' life: a new section is a blank row until confirmed.
    foundation::TRowStore rows;
    rows.count = [this] { return m_rows.RowCount(); };
    rows.isNew = [this](int r) { return m_rows.IsBlankRow(r); };
    // Removes the blank rows and answers whether the row count changed. A name proposed for a
    // removed row is offered again: with prefix "S" and the counter at 8, a swept "S7" puts the
    // counter back to 7, provided that prefix and counter still spell that name and no section has
    // taken 7.
    rows.sweep = [this] {
        const int before = m_rows.RowCount();
        // The name proposed for a row swept goes back to the counter, as its code does.
        bool proposedSwept = false;
        // The codes are looked at before the removal, since a row's code can no longer be read by
        // its number afterwards.
        for (int n = 1; n <= before; ++n)
            proposedSwept = proposedSwept || (m_rows.IsBlankRow(n) && m_rows.CodeOfRow(n) == m_proposedCode);
        m_rows.RemoveBlankRows();
        if (proposedSwept) {
            // Cleared at once, so that one proposed name is given back to the counter a single
            // time.
            m_proposedCode = 0;
            const int counter = ui->SPin_sezioni->value();
            const QString prefix = ui->edit_prefisso->text();
            if (counter > 1 && m_proposedName == prefix + QString::number(counter - 1)
                && (!m_rows.List() || m_rows.List()->FreeNameCounter(prefix, counter - 1, counter - 1) == counter - 1))
                ui->SPin_sezioni->setValue(counter - 1);
        }
        return m_rows.RowCount() != before;
    };
    rows.open = [this](int after) { return m_rows.InsertBlankRow(after); };
    rows.refresh = [this] { refreshGrid(); };
    rows.show = [this](int r) { gridpolsezSelectCell(r); };
    m_rowLife = &m_gridEditor->BindRowLife(std::move(rows));
    // The codes its inputs send their points with: taken only as points of an input it runs.
    m_gridEditor->DeclareInputCodes({kPolSezPointCode, kPolSezSecondPickCode});
    m_gridEditor->BindCad(
        ui->Edit_ricev, [this] { return m_cad; },
        [this](std::int32_t status, const char *member) { CadCheck(m_cad, status, QString::fromLatin1(member)); },
        [this](int code) { Edit_ricevKeyPress(code); }, [] { return foundation::ProgramDataFile(QStringLiteral(".WCP")); });
}

// Sets the state of a window bound to no file yet. The members that ResetForFile reads or leaves
// alone, such as m_planTextSize, get their starting values before it is called with null partners.
void TFormPg_sez::FormCreate()
{
    foundation::PrepareForm(this);
    ui->gridpolsez->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 7);
    ui->gridpolsez->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->gridpolsez->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->Edit_ricev->setEnabled(false);
    // The window filters its own events, which is how eventFilter gets to see its activation.
    installEventFilter(this);
    m_planTextSize = 10.0;
    m_cad = nullptr;
    m_axesFile.clear();
    ResetForFile(QString(), false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// --- binding -------------------------------------------------------------------------------

void TFormPg_sez::AttachCad(kelvast::IComKelvast *cadServer)
{
    m_cad = cadServer;
    if (m_cad)
        CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(false), QStringLiteral("set_mostra_nascondi_cursore_w"));
}

// To be called before ResetForFile, which builds the layer list from this menu's actions. With no
// menu the layer list stays empty and the current layer is 0.
void TFormPg_sez::SetLayerChoiceMenu(QMenu *menu)
{
    m_layerChoiceMenu = menu;
}

// Only forgets the handles and erases nothing. It fits a drawing that has just been replaced,
// where the old handles point to nothing; a group still on screen has to be erased through its
// handle first, as DrawProfileView does.
void TFormPg_sez::ClearDrawnGroups()
{
    m_otherSectionsGroup = 0;
    m_auxGroup = 0;
    m_profileGroup = 0;
    m_footprintGroup = 0;
}

// Binds the window to an axes file and its partner windows, which are kept as plain pointers and
// may be null, as in FormCreate. Input state and drawn handles are dropped first, so nothing of
// the file before is used with the new one.
void TFormPg_sez::ResetForFile(const QString &axesFile, bool unattended, QWidget *trenchTemplates, QWidget *roadTemplates,
                               alignment::ICrossfallEditor *crossfallEditor, TFormMODSEZ *sectionEditor, TFormSEZ *sectionsList,
                               alignment::IAxisVertices *vertices)
{
    m_autoPrint = {};
    m_otherSectionRows.clear();
    ClearDrawnGroups();
    m_inputMode = 0;
    m_ownRowInput = false;
    m_inputCode = 0;
    ui->listaGeneraSezioni->setCurrentIndex(0);
    ui->new_butt->setChecked(false);
    ui->butt_stampa_sezioni->setChecked(false);
    m_trenchTemplates = trenchTemplates;
    m_roadTemplates = roadTemplates;
    m_returnRow = -1;
    ui->Lista_viste->setCurrentIndex(vPlan);
    m_shownView = vPlan;

    // The layers are the sub-items of the main window's layer menu; the ticked one is current.
    ui->Lista_strati->clear();
    int ticked = -1;
    // A layer is known by its position: item i of this list is action i of the menu, and
    // SyncLayerMenu relies on the two having the same order.
    if (sectionEditor && m_layerChoiceMenu) {
        const QList<QAction *> items = m_layerChoiceMenu->actions();
        for (int i = 0; i < items.size(); ++i) {
            // The ampersand marks the shortcut letter in a menu text and would show as a plain
            // character in the combo box.
            ui->Lista_strati->addItem(items[i]->text().remove(u'&'));
            if (items[i]->isChecked())
                ticked = i;
        }
    }
    if (ticked >= 0)
        ui->Lista_strati->setCurrentIndex(ticked);
    // An empty combo box has index -1, which is raised to 0 so that the rows always work on a
    // valid layer number.
    m_rows.SetCurrentLayer(std::max(0, ui->Lista_strati->currentIndex()));

    m_vertices = vertices;
    m_sectionsList = sectionsList;
    m_sectionEditor = sectionEditor;
    m_crossfall = crossfallEditor;
    m_unattended = unattended;
    m_axesFile = axesFile;
    if (sectionEditor)
        m_sectionsFile = sectionEditor->Editor().SectionsFile();
    m_rows.SetList(sectionsList ? &sectionsList->List() : nullptr);

    ui->cad_butt->setChecked(true);
    refreshGrid();
    ReadPlanSettings();
}

// Takes the text size and the wall flag for the plan from the .TOP file beside the axes file. With
// the defaults 0.2 and 1000 the size is 1000 * 0.2 * 2 / 100 = 4. Without an axes file the values
// set earlier stay.
void TFormPg_sez::ReadPlanSettings()
{
    if (m_axesFile.isEmpty())
        return;
    foundation::TBigIniFile top(WithExtension(m_axesFile, QStringLiteral(".TOP")));
    const double size = foundation::TextToFloat(top.ReadString(QStringLiteral("PLANIMETRIE"), QStringLiteral("DIMTESTO@"), QStringLiteral("0.2")));
    const double scale = foundation::TextToFloat(top.ReadString(QStringLiteral("PLANIMETRIE"), QStringLiteral("SCALA@"), QStringLiteral("1000")));
    m_planTextSize = scale * size * 2.0 / 100.0;
    m_drawWalls = top.ReadBool(QStringLiteral("PLANIMETRIE"), QStringLiteral("FLAGTRACCIAMURI@"), true);
}

// Setting the index from code does not emit activated, so Lista_stratiChange does not run; the
// rows and the menu have to be told here.
void TFormPg_sez::SelectFirstLayer()
{
    if (ui->Lista_strati->count() == 0)
        return;
    ui->Lista_strati->setCurrentIndex(0);
    m_rows.SetCurrentLayer(0);
    SyncLayerMenu();
}

// Ticks the current layer's action in the main window's menu and clears the others. When the menu
// has fewer actions than the layer index needs, its ticks are left as they are.
void TFormPg_sez::SyncLayerMenu()
{
    const int layer = ui->Lista_strati->currentIndex();
    if (layer < 0 || !m_layerChoiceMenu)
        return;
    const QList<QAction *> items = m_layerChoiceMenu->actions();
    if (items.size() <= layer)
        return;
    for (QAction *item : items)
        item->setChecked(false);
    items[layer]->setChecked(true);
}

QStringList TFormPg_sez::layerNames() const
{
    QStringList names;
    for (int i = 0; i < ui->Lista_strati->count(); ++i)
        names << ui->Lista_strati->itemText(i);
    return names;
}

// Puts another axis in the window without asking, saving or drawing. The rows, the vertices and
// the crossfall editor each hold their own axis record, so they are set together; ChooseAxis is
// the way that also shows and draws.
void TFormPg_sez::SetAxis(const alignment::TAxisRecord &axis)
{
    m_rows.SetAxis(axis);
    if (m_vertices)
        m_vertices->SetAxis(axis);
    if (m_crossfall)
        m_crossfall->SetAxis(axis);
    setWindowTitle(TranslateText(QStringLiteral("ASSE")) + QStringLiteral(" : ") + axis.name);
    FillAxisSections(false);
    letMessagesThrough();
}

// A hidden window keeps its last axis, but answers with an empty name, as it shows none.
QString TFormPg_sez::ShownAxis() const
{
    return isVisible() ? Axis().name : QString();
}

void TFormPg_sez::TakeAxisName(const QString &name)
{
    // The sections list names the axis anew already (the axes list carried it); the rows stay.
    alignment::TAxisRecord axis = Axis();
    axis.name = name;
    m_rows.SetAxis(axis);
    if (m_vertices)
        m_vertices->SetAxis(axis);
    if (m_crossfall)
        m_crossfall->SetAxis(axis);
    setWindowTitle(TranslateText(QStringLiteral("ASSE")) + QStringLiteral(" : ") + name);
}

// Answers false when the user chose to stay, and then the shown axis is unchanged. A hidden window
// is not asked about, since EditAxis then goes straight on to the new axis.
bool TFormPg_sez::EditAxis(const alignment::TAxisRecord &axis)
{
    if (isVisible() && !LetAxisGo())
        return false;
    // The section let go closes as on "Esci" (nothing asked again), its store written and let go.
    if (sectionEditorVisible())
        m_sectionEditor->close();
    ChooseAxis(axis);
    return true;
}

// Settles the section being edited first and the axis after it, so a refusal in the section editor
// stops everything before the axis is touched. The callbacks given to the grid editor tell whether
// there is something to save, save it, give it up and put the question. An unattended run reports
// nothing to save.
bool TFormPg_sez::LetAxisGo()
{
    if (sectionEditorVisible() && !m_sectionEditor->LetSectionGo())
        return false;
    return m_gridEditor->LetParentGo(
        {[this] {
             m_rowLife->Sweep(); // a new row left unconfirmed is no section
             return !m_unattended && m_sectionsList && m_sectionsList->List().Modified();
         },
         [this] { SaveAllWaiting(); }, [this] { GiveUpChanges(); }, {},
         [this] { return foundation::AskToSave(this, TranslateText(QStringLiteral("Vuoi salvare le modifiche ?")), true); }});
}

// Shows the axis and draws it in the plan view. It asks nothing: EditAxis has already settled what
// was pending. The order is fixed by the drawing: old traces go while their rows exist, the plan
// is restored, and only then are the new rows filled and drawn.
void TFormPg_sez::ChooseAxis(const alignment::TAxisRecord &axis)
{
    // The trace handles are kept with the rows, so the traces are erased before Clear drops the
    // rows and with them the means to find the traces.
    for (int n = 1; n <= m_rows.RowCount(); ++n)
        m_rows.SetTraceHandle(n, RedrawTrace(n, m_rows.TraceHandle(n), true));
    m_rows.Clear();
    refreshGrid();
    ui->butt_stampa_sezioni->setChecked(false);
    ui->new_butt->setChecked(false);
    m_rows.SetAxis(axis);
    if (m_vertices)
        m_vertices->SetAxis(axis);
    if (m_crossfall)
        m_crossfall->SetAxis(axis);
    setWindowTitle(TranslateText(QStringLiteral("ASSE")) + QStringLiteral(" : ") + axis.name);
    if (sectionEditorVisible())
        m_sectionEditor->hide();
    ui->Ordina_butt->setEnabled(true);
    ui->Copia_butt->setEnabled(true);
    show();
    // Traces are drawn only in the plan view, so another view is left before the rows are drawn.
    // Changing the index from code does not run Lista_visteChange; the new drawing and m_shownView
    // are therefore set here.
    if (CurrentView() != vPlan) {
        newDrawing(foundation::ProjectDisFileName(m_axesFile));
        ui->Lista_viste->setCurrentIndex(vPlan);
        m_shownView = vPlan;
    }
    FillAxisSections(true);
    letMessagesThrough();
    FillAxisSectionRows();
    if (m_cad)
        CadCheck(m_cad, m_cad->Ridisegna(), QStringLiteral("Ridisegna"));
}

// Collects the sections of the other axes and draws them as one group. The handle of the group
// drawn before is passed in and replaced by the answer, so the next call works on the current
// group.
void TFormPg_sez::FillAxisSectionRows()
{
    m_otherSectionRows.clear();
    if (!m_sectionsList)
        return;
    m_sectionsList->List().RowsOfOtherAxes(Axis().name, m_otherSectionRows);
    m_otherSectionsGroup = m_sectionsList->DrawSectionGroup(m_otherSectionRows, m_otherSectionsGroup, false, kPolSezOtherAxesLayer);
}

// Reads the axis's sections into the rows again and selects the first. Drawing is left to the
// caller's choice: SetAxis only needs the rows, while ChooseAxis and Ordina_buttClick also want
// the traces.
void TFormPg_sez::FillAxisSections(bool draw)
{
    m_rows.Fill();
    refreshGrid();
    if (m_rows.RowCount() > 0)
        SelectRow(1);
    else
        m_rowLife->ShowCurrent(); // nothing of the axis shown before stays in the bar
    letMessagesThrough();
    if (draw)
        RedrawAll(true);
}

// --- grid ----------------------------------------------------------------------------------

void TFormPg_sez::refreshGrid()
{
    std::vector<int> widths;
    for (int c = 0; c < kAxisSectionColumnCount; ++c)
        widths.push_back(AxisSectionColumnWidth(c));
    m_gridEditor->ShowList(m_rows.RowCount(), kAxisSectionColumnCount, [this](int c, int r) { return m_rows.Cell(c, r); }, widths);
    m_gridEditor->ShowRowNumber(CurrentRow(), m_rows.RowCount());
}

void TFormPg_sez::refreshRow(int n)
{
    for (int c = 0; c < kAxisSectionColumnCount; ++c)
        ui->gridpolsez->SetCells(c, n, m_rows.Cell(c, n));
}

// Rows count from 1, and 0 means that no valid row is current; callers test for it before they use
// the answer.
int TFormPg_sez::CurrentRow() const
{
    const int row = ui->gridpolsez->Row();
    return m_rows.IsRow(row) ? row : 0;
}

// The signals are blocked while the grid moves, and the bar is then filled by a direct call. It is
// thus filled once, and also when the row was already the current one and the grid would have sent
// no signal.
void TFormPg_sez::SelectRow(int row)
{
    if (!m_rows.IsRow(row))
        return;
    {
        const QSignalBlocker block(ui->gridpolsez);
        ui->gridpolsez->SetRow(row);
    }
    gridpolsezSelectCell(row);
}

int TFormPg_sez::CurrentView() const
{
    return ui->Lista_viste->currentIndex();
}

int TFormPg_sez::GridRowCount() const
{
    return m_rows.RowCount() + 1;
}

alignment::TPercors *TFormPg_sez::AxisPath() const
{
    return m_vertices ? m_vertices->Percors() : nullptr;
}

std::int32_t TFormPg_sez::RoadCategory() const
{
    return m_vertices ? m_vertices->RoadCategory() : -1;
}

// Brings the CAD cursor and the edit bar to a row: to the section's origin in the plan, to its
// point on the profile in the profile view. The text comes from the grid cells, so the bar starts
// from what the row shows.
void TFormPg_sez::gridpolsezSelectCell(int row)
{
    if (!m_rows.IsRow(row))
        return;
    if (m_cad) {
        foundation::TRpoint at;
        if (CurrentView() == vPlan)
            at = m_rows.RowOrigin(row);
        else if (CurrentView() == vProfile)
            at = m_rows.ProfilePointOfRow(row);
        m_gridEditor->MoveCursor({at.x, at.y, 0.0});
    }
    ui->Edit_SEZIONE->setText(m_rows.Cell(kAxColName, row));
    ui->Edit_prog->setText(m_rows.Cell(kAxColProgressive, row));
    ui->Edit_Sx->setText(m_rows.Cell(kAxColLeft, row));
    ui->Edit_Dx->setText(m_rows.Cell(kAxColRight, row));
    ui->edit_quota->setText(m_rows.Cell(kAxColLevel, row));
    bool ok = false;
    // The cell holds the flags of the layers together as one number, and the box shows just the
    // current layer's bit. Text that is no number leaves the box clear.
    const int flags = m_rows.Cell(kAxColFlags, row).trimmed().toInt(&ok);
    ui->Checquota->setChecked(ok && (flags & WithLayerBit(0, CurrentLayer())) != 0);
    ui->EDIT_TIPO->setText(m_rows.Cell(kAxColTemplate, row));
    ui->edit_tipostr->setText(m_rows.Cell(kAxColFamily, row));
    ui->EDIT_COMMENTO->setText(m_rows.Cell(kAxColComment, row));
    m_gridEditor->ShowRowNumber(row, m_rows.RowCount());
    ShowRelatedLabels(row);
}

// The labels are cleared before anything can return, so a row without links does not keep those of
// the row shown before.
void TFormPg_sez::ShowRelatedLabels(int row)
{
    ui->EditCorrSx->clear();
    ui->EditCorrDx->clear();
    ui->EditCorrMaster->clear();
    const int listRow = m_rows.ListRow(row);
    if (row <= 0 || listRow == 0)
        return;
    const TRelatedLabels labels = m_sectionsList->List().RelatedSectionLabels(listRow);
    if (!labels.found)
        return;
    ui->EditCorrSx->setText(labels.left);
    ui->EditCorrMaster->setText(labels.parent);
    ui->EditCorrDx->setText(labels.right);
}

// Collects the bar into a row record for the current row. The code is taken from m_rows, since the
// bar has no field for it.
TAxisSectionRow TFormPg_sez::ReadEditRow() const
{
    TAxisSectionRow r;
    r.number = CurrentRow();
    r.code = m_rows.CodeOfRow(r.number);
    r.name = ui->Edit_SEZIONE->text();
    r.progressive = ui->Edit_prog->Getvalore();
    r.leftWidth = ui->Edit_Sx->Getvalore();
    r.rightWidth = ui->Edit_Dx->Getvalore();
    r.level = ui->edit_quota->Getvalore();
    const std::int32_t bit = WithLayerBit(0, CurrentLayer());
    // The sign carries the state and the size carries the layer: for a layer bit of 2, a ticked
    // box gives 2 and a clear one gives -2. A plain 0 would not say which layer was switched off.
    r.flags = ui->Checquota->isChecked() ? bit : -bit;
    // Rounded and not cut, so a field value of 2.9999999 gives template 3.
    r.templateNumber = static_cast<std::int32_t>(std::lround(ui->EDIT_TIPO->Getvalore()));
    r.templateFamily = ui->edit_tipostr->text();
    r.comment = ui->EDIT_COMMENTO->text();
    return r;
}

// Stores a row and, if it was blank until now, gives it the grade line levels. The blank state has
// to be read before storing, because storing is what makes the row a section. graded is written
// only for a row just made, so the caller sets it to 0 beforehand.
bool TFormPg_sez::StoreAxisRow(int n, const TAxisSectionRow &row, std::int32_t *graded)
{
    // A row still blank is a section being made: whichever way (typed, picked, copied, notable
    // or at the grade line's progressive), its levels come from the axis's grade lines.
    const bool made = m_rows.IsBlankRow(n);
    if (!m_vertices || !m_rows.StoreAxisRow(n, row, *m_vertices))
        return false;
    if (made) {
        const std::int32_t taken = takeGradeLevels(n);
        if (graded)
            *graded = taken;
    }
    refreshRow(n);
    return true;
}

// Takes the levels for the section from the grade lines in the .LIV file and answers with one bit
// for each layer that got one. InsertSectionAt uses these bits to leave such layers out of its
// interpolation.
std::int32_t TFormPg_sez::takeGradeLevels(int n)
{
    if (m_axesFile.isEmpty())
        return 0;
    foundation::TBigIniFile gradeLines(WithExtension(m_axesFile, QStringLiteral(".LIV")));
    const std::int32_t graded = m_rows.TakeGradeLevels(n, gradeLines, layerNames());
    // The bar shows the level stored: a later "Conferma" of the row must not write back the
    // level proposed before.
    if (graded != 0 && n == m_rowLife->Target()) {
        ui->edit_quota->setText(m_rows.Cell(kAxColLevel, n));
        bool ok = false;
        const int flags = m_rows.Cell(kAxColFlags, n).trimmed().toInt(&ok);
        ui->Checquota->setChecked(ok && (flags & WithLayerBit(0, CurrentLayer())) != 0);
    }
    return graded;
}

void TFormPg_sez::SectionProfilePoint(int layer, int row, TSectionPoint &point) const
{
    point.flag = 0;
    point.radius = 0.0;
    if (!m_rows.IsRow(row))
        return;
    point = m_rows.SectionProfilePoint(layer, row);
}

void TFormPg_sez::SetSectionLevel(int layer, int row, bool set, double level)
{
    m_rows.SetSectionLevel(layer, row, set, level);
}

void TFormPg_sez::ListRowProfilePoint(int layer, int listRow, TSectionPoint &point) const
{
    point = m_sectionsList ? m_sectionsList->List().RowProfilePoint(layer, listRow) : TSectionPoint{};
}

// The answers are list rows, where 0 means no such section. They are zeroed first, so a row that
// is not in the list returns false with nothing left over from the caller.
bool TFormPg_sez::RelatedSections(int row, int &leftChild, int &parent, int &rightChild) const
{
    leftChild = parent = rightChild = 0;
    const int listRow = m_rows.ListRow(row);
    if (listRow == 0)
        return false;
    const TRelatedRows related = m_sectionsList->List().RelatedSectionRows(listRow);
    leftChild = related.leftRow;
    parent = related.parentRow;
    rightChild = related.rightRow;
    return related.found;
}

// Follows the layer chosen in the combo box: the level column shows that layer's values. The bar's
// maximum is kept at 1 or more, since QProgressBar shows a busy indicator when its minimum and
// maximum are both 0.
void TFormPg_sez::RefreshLevelColumn()
{
    m_rows.SetCurrentLayer(std::max(0, ui->Lista_strati->currentIndex()));
    ui->ProgressBar1->setMaximum(std::max(1, m_rows.RowCount()));
    m_rows.RefreshLevelColumn();
    for (int n = 1; n <= m_rows.RowCount(); ++n) {
        ui->ProgressBar1->setValue(n);
        refreshRow(n);
    }
}

// Bound to textEdited, which typing emits and setText does not. Typing a level therefore ticks the
// box, while filling the bar from a row leaves the box as that row has it.
void TFormPg_sez::edit_quotaChange()
{
    ui->Checquota->setChecked(true);
}

void TFormPg_sez::ReloadSectionEditor()
{
    if (m_sectionEditor)
        m_sectionEditor->ResetForFile(m_sectionsFile, false, false);
}

bool TFormPg_sez::sectionEditorVisible() const
{
    return m_sectionEditor && m_sectionEditor->isVisible();
}

void TFormPg_sez::notAvailable(const QString &member)
{
    platform::dialogs::showError(this, TranslateText(QStringLiteral("Funzione non disponibile in questa versione")) + QStringLiteral(" : ") + member);
}

void TFormPg_sez::newDrawing(const QString &file)
{
    if (m_cad)
        CadCheck(m_cad, m_cad->Nuovo_disegno(file), QStringLiteral("Nuovo_disegno"));
}

// --- structure symbols -------------------------------------------------------------------

void TFormPg_sez::StructureSymbol(int row, alignment::TSimProfiloPlan &s) const
{
    // The symbol starts out empty and stays so for a row that is not in the list. Kind 2 axes take
    // theirs from the trench data; kind 1 axes get one only when the section's road data say it is
    // a viaduct.
    s = {};
    const TSectionRecord r = m_rows.SectionOfRow(row);
    s.progressive = r.Progressive;
    if (m_rows.ListRow(row) == 0)
        return;
    if (Axis().kind == 2) {
        TrenchStructure(r, s);
        return;
    }
    if (Axis().kind != 1 || !m_sectionEditor)
        return;
    // The section editor's core is borrowed to read the road data of another section. A core with
    // no file is bound to this one and released afterwards, and one in use gets its own section
    // back, so an open section editor goes on where it was.
    TSectionEditor &editor = m_sectionEditor->Editor();
    const bool bound = !editor.SectionsFile().isEmpty();
    if (!bound)
        editor.ResetForFile(m_sectionsFile, true, false);
    const TSectionRecord previous = editor.GetSection();
    editor.SetSection(r);
    const TSectionRoadData data = editor.ReadRoadData();
    editor.SetSection(previous);
    if (!bound)
        editor.ResetForFile(QString(), true, false);
    if (data.Exists && data.SectionKind == 5) {
        s.planSymbol = QStringLiteral("VIADOTTO");
        s.profileSymbol = QStringLiteral("PILAVIADOTTO");
        s.hasSymbol = true;
        s.widthA = 0.0;
        // The first two levels of the section become the lower and upper ends of the pier symbol:
        // levels 100 and 112 give sideB 100 and topLevel 112.
        s.sideB = r.Levels[0];
        s.topLevel = r.Levels[1];
        s.description = QStringLiteral("VIADOTTO");
    }
}

// --- saving ----------------------------------------------------------------------------------

bool TFormPg_sez::StoreRoadCrossfalls()
{
    // Only kind 1 axes with a path have crossfalls to store; for others it answers false and
    // writes nothing.
    alignment::TPercors *path = AxisPath();
    if (!path || Axis().kind != 1 || !m_sectionEditor)
        return false;
    TSectionEditor &editor = m_sectionEditor->Editor();
    editor.ResetForFile(m_sectionsFile, false, false);
    // The file is written below, where a failure (a full disk) reaches the caller and is told;
    // letting go of it never raises.
    const auto unbind = qScopeGuard([&] { editor.ResetForFile(QString(), false, false); });
    if (m_crossfall)
        StoreRoadCrossfallsInto(m_rows, editor, *m_crossfall, *path, m_vertices && m_vertices->OrientSections());
    if (TSectionsStore *store = editor.Store())
        store->Flush();
    return true;
}

// The order follows the data: the open section's layer, the crossfalls, the list of sections, the
// plan drawing and last the setting out, which reads the sections again through the editor. A step
// that throws stops those after it and the error reaches the caller.
void TFormPg_sez::SaveAll()
{
    if (sectionEditorVisible()) {
        m_sectionEditor->SaveLayer();
        m_sectionEditor->hide();
    }
    if (m_sectionEditor)
        StoreRoadCrossfalls();
    if (m_sectionsList)
        m_sectionsList->SaveSections();
    // The plan drawing is this window's only while it shows its plan: called by the grade lines
    // editor the CAD window holds the grade profile, which is no plan of the axis.
    if (m_cad && isVisible() && CurrentView() == vPlan && !Axis().name.isEmpty()) {
        const QString dxf = foundation::CompanionDxfName(m_axesFile, QStringLiteral("Plan_") + Axis().name);
        // Kept in the file set of the save (every caller's): all saved, or all as they were.
        if (platform::FileFailure failure; !platform::keepInOpenFileSet(dxf, &failure))
            throw foundation::EInOutError(platform::describeFileFailure(failure));
        CadCheck(m_cad, m_cad->Salva_disegno(dxf), QStringLiteral("Salva_disegno"));
        CadCheck(m_cad, m_cad->AggiungiInListaFilesDXF(dxf), QStringLiteral("AggiungiInListaFilesDXF"));
    }
    WriteSettingOut();
}

// Only asks and saves nothing itself, so the caller can still keep the window open. In an
// unattended run the answer is Discard with no question shown.
foundation::TSaveAnswer TFormPg_sez::AskSaveAll()
{
    if (m_unattended)
        return foundation::TSaveAnswer::Discard;
    const foundation::TSaveAnswer answer = foundation::AskToSave(this, TranslateText(QStringLiteral("Vuoi salvare le modifiche ?")), true);
    // The section being edited is asked about on its own, before anything is saved: Annulla
    // there keeps both windows as they were.
    if (answer == foundation::TSaveAnswer::Save && sectionEditorVisible()) {
        if (!m_sectionEditor->LetSectionGo())
            return foundation::TSaveAnswer::Keep;
        m_sectionEditor->hide();
    }
    return answer;
}

// Carries out the answer of AskSaveAll. A user's Discard reloads the sections from their file; in
// an unattended run the reload is skipped and the answer goes on to SaveOnAnswer. A false answer
// means that the window has to stay.
bool TFormPg_sez::SaveAnswered(foundation::TSaveAnswer answer)
{
    if (answer == foundation::TSaveAnswer::Discard && !m_unattended) {
        GiveUpChanges();
        return true;
    }
    return foundation::SaveOnAnswer(answer, [] { return true; }, [this] { SaveAllWaiting(); });
}

// The guard puts the cursor back on the way out even when SaveAll throws.
void TFormPg_sez::SaveAllWaiting()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    SaveAll();
}

// Goes back to the sections as their file has them. With no file there is nothing to reload, and
// with no change nothing to give up. The traces are erased through the old rows first, since Fill
// replaces those rows and their handles.
void TFormPg_sez::GiveUpChanges()
{
    if (!m_sectionsList || m_sectionsList->List().SectionsFile().isEmpty() || !m_sectionsList->List().Modified())
        return;
    // The plan loses the traces of the rows given up and shows those the file holds.
    for (int n = 1; n <= m_rows.RowCount(); ++n)
        m_rows.SetTraceHandle(n, RedrawTrace(n, m_rows.TraceHandle(n), true));
    m_sectionsList->LoadSections(false);
    m_rows.Fill();
    refreshGrid();
    DrawSectionTraces();
    if (m_cad && CurrentView() == vPlan)
        CadCheck(m_cad, m_cad->Ridisegna(), QStringLiteral("Ridisegna"));
}

// Writes the setting out files of the axis and answers false when there is nothing to write or the
// user declines. The point file's name can be shared by several axes, so the user is asked before
// it is overwritten; an unattended run overwrites it without asking.
bool TFormPg_sez::WriteSettingOut()
{
    if (m_axesFile.isEmpty() || Axis().name.isEmpty() || !m_sectionEditor)
        return false;
    const QStringList sharing = m_rows.AxesSharingPointFile(m_axesFile);
    if (!sharing.isEmpty() && !m_unattended) {
        const QString question = TranslateText(QStringLiteral("Il file dei punti di tracciamento")) + QStringLiteral(" ")
                                 + AxisPointFileName(m_axesFile, Axis().name) + QStringLiteral(" ")
                                 + TranslateText(QStringLiteral("è anche quello degli assi")) + QStringLiteral(" : ")
                                 + sharing.join(QStringLiteral(", ")) + QStringLiteral("\r\n")
                                 + TranslateText(QStringLiteral("Vuoi sovrascriverlo ?"));
        if (!platform::dialogs::askYesNo(this, question))
            return false;
    }
    TSectionEditor &editor = m_sectionEditor->Editor();
    std::vector<TSettingOutSection> sections;
    {
        editor.ResetForFile(m_sectionsFile, false, false);
        // The editor lets go of the file whatever happens to the listing.
        const auto unbind = qScopeGuard([&] { editor.ResetForFile(QString(), false, false); });
        ui->ProgressBar1->setMaximum(std::max(1, m_rows.RowCount()));
        sections = CollectSettingOut(m_rows, editor, std::max(2, static_cast<int>(layerNames().size())),
                                     [this](int n) { ui->ProgressBar1->setValue(n); });
    }
    // The listing needs at least two layer names. An empty list becomes TERRENO and PROGETTO, and
    // a single layer keeps its name and gets PROGETTO as the second.
    QStringList layers = layerNames();
    while (layers.size() < 2)
        layers << (layers.isEmpty() ? QStringLiteral("TERRENO") : QStringLiteral("PROGETTO"));
    QString error;
    // A failed write raises: the save it belongs to is told of it and keeps the window.
    if (!WriteSettingOutFiles(m_axesFile, Axis().name, Axis().number, layers, sections, &error))
        throw foundation::EInOutError(error);
    return true;
}

// --- drawing ---------------------------------------------------------------------------------

std::int64_t TFormPg_sez::RedrawTrace(int row, std::int64_t previous, bool eraseOnly)
{
    // The answer is the handle that callers store with the row. It is 0 when there is no plan
    // view, no list or no CAD window, which also makes the row forget a trace that no longer
    // exists there.
    if (CurrentView() != vPlan || !m_sectionsList || !m_cad)
        return 0;
    return m_sectionsList->DrawTrace(m_rows.SectionOfRow(row), previous, eraseOnly, kPolSezTraceLayer);
}

std::int64_t TFormPg_sez::RedrawEditedTrace(std::int64_t previous, bool eraseOnly)
{
    return RedrawTrace(CurrentRow(), previous, eraseOnly);
}

// For traces that are already gone, erased or left behind with an old drawing. Setting the handles
// to 0 first keeps the redraw from trying to erase objects by handles that are out of date.
void TFormPg_sez::RedrawAll(bool zoom)
{
    for (int n = 1; n <= m_rows.RowCount(); ++n)
        m_rows.SetTraceHandle(n, 0);
    RedrawAxisView(zoom);
}

// Redraws the profile or, in any other view, the axis with its traces, then zooms or refreshes the
// CAD window. With no rows the plan part returns before the zoom.
void TFormPg_sez::RedrawAxisView(bool zoom)
{
    letMessagesThrough();
    if (CurrentView() == vProfile) {
        DrawProfileView(false);
    } else {
        if (m_vertices)
            m_vertices->RedrawAxis(true);
        letMessagesThrough();
        if (m_rows.RowCount() == 0)
            return;
        SelectRow(1);
        ui->ProgressBar1->setValue(0);
        ui->ProgressBar1->setMaximum(m_rows.RowCount());
        for (int n = 1; n <= m_rows.RowCount(); ++n) {
            ui->ProgressBar1->setValue(n);
            // Caught for each row, so one trace that cannot be drawn is reported and the rows
            // after it are still drawn.
            try {
                m_rows.SetTraceHandle(n, RedrawTrace(n, m_rows.TraceHandle(n), false));
            } catch (const std::exception &) {
                platform::dialogs::showError(this, TranslateText(QStringLiteral("Errore")) + QStringLiteral(" : sezpolridis1  "));
            }
        }
    }
    if (!m_cad)
        return;
    if (zoom)
        CadCheck(m_cad, m_cad->Zoom_ex(), QStringLiteral("Zoom_ex"));
    else
        CadCheck(m_cad, m_cad->Ridisegna(), QStringLiteral("Ridisegna"));
}

// Answers true only when a new profile was drawn, and then row 1 is selected; a caller that works
// on another row has to select it again, as RETURN_BUTTClick does. Two sections are the least that
// make a profile.
bool TFormPg_sez::DrawProfileView(bool eraseOnly)
{
    if (CurrentView() != vProfile || m_rows.RowCount() < 2 || !m_cad)
        return false;
    EraseGroup(m_cad, m_profileGroup);
    m_profileGroup = 0;
    if (eraseOnly)
        return false;
    TGroupDrawing drawing;
    if (!ProfileViewDrawing(m_rows, std::max(2, ui->Lista_strati->count()), drawing))
        return false;
    SelectRow(1);
    m_profileGroup = ReplayGroup(m_cad, drawing);
    return true;
}

void TFormPg_sez::DrawSectionTraces()
{
    for (int n = 1; n <= m_rows.RowCount(); ++n)
        m_rows.SetTraceHandle(n, RedrawTrace(n, m_rows.TraceHandle(n), false));
}

// --- editing -----------------------------------------------------------------------------------

bool TFormPg_sez::ProgressiveOnAxis(double progressive) const
{
    // Only the success of PointAt counts, and the point itself is dropped. Without vertices it
    // answers false, so no progressive is accepted.
    foundation::TRpoint p, v;
    return m_vertices && m_vertices->PointAt(progressive, p, v);
}

// Confirms the bar into its row. The progressive must lie on the axis and fit between its
// neighbours, and the name must be free; a refusal returns before anything is stored, with the bar
// left as typed. CAD points, sorting and unlinking confirm through here too, so they meet the same
// checks.
void TFormPg_sez::RETURN_BUTTClick()
{
    // The row the bar shows: a new row left behind by another row chosen is given up first.
    const int n = m_rowLife->Target();
    if (!m_rows.IsRow(n))
        return;
    const TAxisSectionRow row = ReadEditRow();
    if (!ProgressiveOnAxis(row.progressive)) {
        platform::dialogs::showError(this, TranslateText(QStringLiteral("Progressiva fuori range")));
        return;
    }
    if (!ProgressiveInSequence(n, row.progressive)) {
        platform::dialogs::showError(this, TranslateText(QStringLiteral("Progressiva fuori sequenza")));
        return;
    }
    // Renumbering names every row in turn: a name is free again once its row is renamed.
    if (!m_renumbering && m_rows.List() && RefuseTakenName(this, *m_rows.List(), row.name, m_rows.ListRow(n)))
        return;
    bool renamedInEditor = false;
    // An open section editor works on its own copy of a section. It is given the new template
    // number, and the new name only if its code shows that it holds this very row.
    if (sectionEditorVisible()) {
        TSectionRecord current = m_sectionEditor->GetSection();
        current.TemplateNumber = row.templateNumber;
        // The section being edited renamed: the editor's title and its drawing's label take the
        // new name, and its saves file it.
        if (current.Code != 0 && current.Code == m_rows.CodeOfRow(n) && current.Name != row.name) {
            current.Name = row.name;
            renamedInEditor = true;
        }
        m_sectionEditor->SetSection(current);
    }
    StoreAxisRow(n, row);
    ui->gridpolsez->setFocus();
    gridpolsezEnter();
    // Done after storing, so that the trace is drawn from the new values while the old handle lets
    // the former trace be replaced.
    m_rows.SetTraceHandle(n, RedrawEditedTrace(m_rows.TraceHandle(n), false));
    if (DrawProfileView(false))
        SelectRow(n);
    if (renamedInEditor)
        m_sectionEditor->RedrawAll(false);
}

// Opens a blank row with default values in the bar and answers with its number, or 0 when no free
// name is left. With proposeName false the name stays empty and the counter is not moved, as for a
// section whose name the caller brings.
int TFormPg_sez::InsertBlankRow(bool proposeName)
{
    // The counter goes past the names already in use (it starts at 1 in every session); with no
    // name left up to its top no row is added.
    QString name;
    if (proposeName) {
        name = TakeFreeSectionName(this, m_rows.List(), ui->edit_prefisso->text(), ui->SPin_sezioni);
        if (name.isEmpty())
            return 0;
    }
    // After the row chosen, a row given up before it swept.
    const int row = m_rowLife->Open();
    DefaultNewRow(name);
    m_proposedName = name;
    // Remembered so that sweeping this row can recognise it by its code and give the name back to
    // the counter.
    m_proposedCode = name.isEmpty() ? 0 : m_rows.CodeOfRow(row);
    return row;
}

// Fills only the bar: the row stays blank until confirmed. Kinds 1 and 2 start with template 1 of
// their own family, other kinds with the list's defaults, and both widths start at 20.
void TFormPg_sez::DefaultNewRow(const QString &name)
{
    TSectionRecord defaults = TSectionsList::DefaultNewRecord(QString(), 0);
    defaults.Name = name;
    if (Axis().kind == 1) {
        defaults.TemplateNumber = 1;
        defaults.TemplateFamily = QStringLiteral("STANDARD");
    } else if (Axis().kind == 2) {
        defaults.TemplateNumber = 1;
        defaults.TemplateFamily = QStringLiteral("SCAVO_RETI");
    }
    ui->Edit_SEZIONE->setText(defaults.Name);
    ui->Edit_prog->Setvalore(0.0);
    ui->Edit_Sx->Setvalore(20.0);
    ui->Edit_Dx->Setvalore(20.0);
    ui->edit_quota->Setvalore(0.0);
    ui->EDIT_TIPO->Setvalore(defaults.TemplateNumber);
    ui->edit_tipostr->setText(defaults.TemplateFamily);
    ui->EDIT_COMMENTO->setText(defaults.Comment);
    ui->Checquota->setChecked(true);
}

void TFormPg_sez::RemoveBlankRows()
{
    m_rowLife->Sweep();
}

// Opens a row and starts the CAD input that can fill it, while the progressive may just as well be
// typed. If no row could be opened the button is released, since it stands for a new section under
// way.
void TFormPg_sez::new_buttClick()
{
    // "Nuova" pressed again while its row is still blank: that row is given up, and the next one
    // opens after the row the user chose (InsertBlankRow).
    if (InsertBlankRow() == 0) {
        ui->new_butt->setChecked(false);
        return;
    }
    // The proposed progressive is selected: a typed one replaces it.
    ui->Edit_prog->setFocus();
    ui->Edit_prog->selectAll();
    StartSectionInput(true);
}

// A pressed button means that a new section is already being made, so a second request from the
// menu or the grid's keys is ignored.
void TFormPg_sez::InserisciClick()
{
    if (ui->new_butt->isChecked())
        return;
    ui->new_butt->setChecked(true);
    new_buttClick();
}

void TFormPg_sez::Modifica1Click()
{
    StartSectionInput(false);
}

// Deletes the selected rows, or just the current one for a null sender. The button that deletes
// everything has asked its own question already, so no second one is put for it. An open section
// editor blocks the deletion, as it may hold one of the sections.
void TFormPg_sez::del_buttClick(QObject *sender)
{
    if (sectionEditorVisible()) {
        platform::dialogs::showWarning(
            this, TranslateText(QStringLiteral("Prima di eliminare delle sezioni in planimetria chiudere  il dialogo di modifica sezione")));
        return;
    }
    // Ended before the rows are counted, so no CAD point can arrive for a row that is about to go.
    EndCadInput();
    const int current = CurrentRow();
    if (m_rows.RowCount() == 0 || current < 1)
        return;
    int first = current, last = current;
    if (sender)
        std::tie(first, last) = m_gridEditor->SelectedRange(current);
    if (sender != ui->butt_cancella_tutto
        && !m_gridEditor->AskDeleteRows(TranslateText(QStringLiteral("Saranno cancellate le righe n°")), first, last, true))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // The traces are erased while the rows still hold their handles; after DeleteRows the same
    // numbers belong to other sections or to none.
    for (int n = first; n <= last; ++n)
        m_rows.SetTraceHandle(n, RedrawTrace(n, m_rows.TraceHandle(n), true));
    m_rows.DeleteRows(first, last);
    if (m_sectionsList)
        m_sectionsList->RefreshGrid();
    // The bar shows the row now current, never the one deleted.
    m_rowLife->Removed(first);
    DrawProfileView(false);
}

// Selects the whole grid and lets del_buttClick do the work. The question is put only for its own
// button, and the name counter goes back to 1 once the user agrees, even if there is no row to
// delete.
void TFormPg_sez::butt_cancella_tuttoClick(QObject *sender)
{
    if (sectionEditorVisible()) {
        platform::dialogs::showWarning(
            this, TranslateText(QStringLiteral("Prima di eliminare delle sezioni in planimetria chiudere  il dialogo di modifica sezione")));
        return;
    }
    if (sender == ui->butt_cancella_tutto
        && !platform::dialogs::askYesNo(this, TranslateText(QStringLiteral("Sei sicuro di cancellare tutte le sezioni"))))
        return;
    ui->SPin_sezioni->setValue(1);
    if (m_rows.RowCount() == 0)
        return;
    SelectRow(1);
    ui->gridpolsez->selectAll();
    del_buttClick(ui->butt_cancella_tutto);
}

// Refills the rows from the list, then selects and confirms each one as if by the confirm button.
// Called with fromUser false it never offers to renumber.
void TFormPg_sez::Ordina_buttClick(bool fromUser)
{
    letMessagesThrough();
    if (m_rows.RowCount() == 0)
        return;
    const bool renumber = fromUser && platform::dialogs::askYesNo(this, TranslateText(QStringLiteral("Vuoi rinumerare le sezioni ?")));
    for (int n = 1; n <= m_rows.RowCount(); ++n)
        m_rows.SetTraceHandle(n, RedrawTrace(n, m_rows.TraceHandle(n), true));
    FillAxisSections(true);
    ui->ProgressBar1->setMaximum(m_rows.RowCount());
    // Switches off the check for taken names, since a new name may still belong to a row further
    // down. The flag returns to its former value on the way out, also after an exception.
    const QScopedValueRollback<bool> renumbering(m_renumbering, renumber);
    for (int v = 1; v <= m_rows.RowCount(); ++v) {
        SelectRow(v);
        ui->ProgressBar1->setValue(v);
        // With prefix "S" and the counter at 10, the third row becomes "S12", as 3 + 10 - 1 = 12.
        // The counter itself is not moved.
        if (renumber)
            ui->Edit_SEZIONE->setText(ui->edit_prefisso->text() + QString::number(v + ui->SPin_sezioni->value() - 1));
        RETURN_BUTTClick();
    }
    SelectRow(1);
    ui->gridpolsez->setFocus();
}

// Copies the current section at equal steps along the axis. A source at 100 with an offset of 20
// and 3 copies gives 120, 140 and 160. A step off the axis or on a taken progressive is skipped
// and the next one is tried; running out of names ends the loop.
void TFormPg_sez::Copia_buttClick()
{
    const int r = CurrentRow();
    if (r == 0)
        return;
    TDialogo_copia_sez dialog(this);
    // The values count only when the user confirms them.
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return;
    const double offset = dialog.OffsetValue();
    const int copies = dialog.CopyCount();
    const TAxisSectionRow source = m_rows.GetRowRecord(r);
    for (int c = 1; c <= copies; ++c) {
        TAxisSectionRow copy = source;
        // The level belongs to the source's place on the axis, so copies start without it and
        // StoreAxisRow takes what the grade lines give at the new progressive.
        copy.level = 0.0;
        copy.flags = 0;
        copy.progressive = source.progressive + c * offset;
        if (!ProgressiveOnAxis(copy.progressive) || m_rows.ProgressiveTaken(copy.progressive))
            continue;
        const int row = InsertBlankRow();
        if (row == 0)
            break;
        copy.number = row;
        copy.name = ui->Edit_SEZIONE->text();
        StoreAxisRow(row, copy);
    }
    letMessagesThrough();
    Ordina_buttClick(true);
}

void TFormPg_sez::butt_eliminaCorrelazioniClick()
{
    if (!platform::dialogs::askYesNo(this, TranslateText(QStringLiteral("Verranno eliminate le correlazione della sezione."))
                                               + TranslateText(QStringLiteral("Vuoi continuare ?"))))
        return;
    const int n = CurrentRow();
    const int listRow = m_rows.ListRow(n);
    if (listRow == 0 || !m_sectionsList)
        return;
    m_sectionsList->List().UnlinkSection(listRow);
    // Confirms the row from the bar again after the unlinking, which stores it and redraws its
    // trace.
    RETURN_BUTTClick();
    ui->EditCorrSx->clear();
    ui->EditCorrDx->clear();
    ui->EditCorrMaster->clear();
}

bool TFormPg_sez::InsertSectionAt(const QString &name, const QString &comment, double groundLevel, bool hasGroundLevel,
                                  double progressive)
{
    // Where the section would go: between two rows, off every row, on the axis.
    const int count = m_rows.RowCount();
    if (count < 2 || !ProgressiveOnAxis(progressive) || m_rows.ProgressiveTaken(progressive))
        return false;
    // Finds the last row that lies before the progressive. For rows at 0, 50 and 100 a progressive
    // of 70 gives k = 2; 0 would mean before the first row and the row count after the last, and
    // neither has two neighbours.
    int k = 0;
    for (int n = 1; n <= count; ++n)
        if (foundation::TextToFloat(m_rows.Cell(kAxColProgressive, n)) < progressive)
            k = n;
    if (k == 0 || k == count)
        return false;
    const TAxisSectionRow a = m_rows.GetRowRecord(k);
    const TAxisSectionRow b = m_rows.GetRowRecord(k + 1);
    TAxisSectionRow row = a;
    // The current layer's level is set below like every other layer: only where both neighbours
    // have it, never interpolated towards a level that is not there.
    row.flags = 0;
    row.name = name;
    row.comment = comment;
    row.number = k + 1;
    row.progressive = progressive;
    // The share of the way between the neighbours: from 100 to 200, a progressive of 150 gives
    // 0.5, and levels 10 and 20 give 15. The division needs two different progressives, which
    // holds as the row before is smaller and the next is not.
    const double t = (progressive - a.progressive) / (b.progressive - a.progressive);
    row.level = a.level + t * (b.level - a.level);
    // Both neighbours are copied before the insertion, which moves the right one from row k + 1 to
    // row k + 2.
    const TSectionRecord left = m_rows.SectionOfRow(k);
    const TSectionRecord right = m_rows.SectionOfRow(k + 1);

    // A blank row opens after the chosen one, so row k is selected to put the new section between
    // the two.
    SelectRow(k);
    const int n = InsertBlankRow(false);
    ui->Edit_prog->Setvalore(progressive);
    if (!ProgressiveInSequence(n, progressive)) {
        platform::dialogs::showError(this, TranslateText(QStringLiteral("Progressiva fuori sequenza")));
        return false;
    }
    // Layers with a grade line took its level as the section was made; the others are
    // interpolated.
    std::int32_t graded = 0;
    StoreAxisRow(n, row, &graded);
    for (int layer = 0; layer < std::max(2, ui->Lista_strati->count()) && layer < foundation::kSectionLevelCount; ++layer) {
        // A layer is left alone if a grade line has set it, or if one of the neighbours has no
        // level there.
        const std::int32_t bit = WithLayerBit(0, layer);
        if ((graded & bit) != 0 || (left.LevelFlags & bit) == 0 || (right.LevelFlags & bit) == 0)
            continue;
        const double level = left.Levels[layer] + (progressive - left.Progressive) / (right.Progressive - left.Progressive)
                                                      * (right.Levels[layer] - left.Levels[layer]);
        m_rows.SetSectionLevel(layer, n, true, level);
    }
    // Comes after the loop, so a ground level given by the caller replaces whatever layer 0 had
    // received.
    if (hasGroundLevel)
        m_rows.SetSectionLevel(0, n, true, groundLevel);
    m_rows.RefreshLevelColumn();
    refreshRow(n);
    return true;
}

// --- views and layers ----------------------------------------------------------------------

void TFormPg_sez::Lista_visteChange()
{
    // The input and the blank rows belong to the view being left, so they go before the drawing
    // changes.
    EndCadInput();
    RemoveBlankRows();
    m_otherSectionsGroup = 0;
    m_auxGroup = 0;
    const int view = CurrentView();
    m_shownView = view;
    // The heading's images follow the view.
    if (isVisible())
        ui->gridpolsez->horizontalHeader()->viewport()->update();
    // The plan lives in the project's drawing, while the other views use a program data file, so
    // switching to them does not draw over the plan. The group handles die with the old drawing
    // and are cleared after this call.
    newDrawing(view == vPlan ? foundation::ProjectDisFileName(m_axesFile) : foundation::ProgramDataFile(QStringLiteral(".DIS")));
    ClearDrawnGroups();
    letMessagesThrough();
    if (view == vPlan || view == vProfile) {
        if (m_cad)
            CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(true), QStringLiteral("set_mostra_nascondi_cursore_w"));
        RedrawAll(true);
        if (isVisible()) {
            ui->gridpolsez->setFocus();
            gridpolsezEnter();
        }
        if (m_rows.IsRow(m_returnRow))
            SelectRow(m_returnRow);
    }
    ui->Ordina_butt->setEnabled(view == vPlan);
    ui->Copia_butt->setEnabled(view == vPlan);
    if (view == vSectionEdit && sectionEditorVisible()) {
        if (m_cad)
            CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(true), QStringLiteral("set_mostra_nascondi_cursore_w"));
        m_sectionEditor->RedrawAll(true);
        m_sectionEditor->RefreshPointGrid();
        m_sectionEditor->StartCadInput();
    }
}

// Changes the layer for the rows, the menu, the profile and the open section in turn. The section
// editor is asked first, and m_rows still has the old layer at that point, which is how the combo
// box can be put back on a refusal.
void TFormPg_sez::Lista_stratiChange()
{
    // The section being edited is the layer's until let go: Annulla keeps it, the layer list and
    // the main window's layer menu back on its layer.
    if (sectionEditorVisible() && !m_sectionEditor->LetSectionGo([this] {
            const QSignalBlocker block(ui->Lista_strati);
            ui->Lista_strati->setCurrentIndex(m_rows.CurrentLayer());
            SyncLayerMenu();
        }))
        return;
    RefreshLevelColumn();
    SyncLayerMenu();
    if (CurrentView() == vProfile)
        Lista_visteChange();
    ui->gridpolsez->setFocus();
    letMessagesThrough();
    const int row = CurrentRow();
    if (row > 0)
        gridpolsezSelectCell(row);
    if (sectionEditorVisible())
        butt_mod_sezioneClick();
}

// The column decides which input starts: number, name or progressive move the section, a width
// picks its end, and the family column converts the template, for kind 2 axes only. Views other
// than plan and profile have their own handling.
void TFormPg_sez::gridpolsezDoubleClick(int column)
{
    const int view = CurrentView();
    if (view != vPlan && view != vProfile) {
        sheetViewDoubleClick(view);
        return;
    }
    if (column <= kAxColProgressive)
        StartSectionInput(false);
    else if (column == kAxColLeft || column == kAxColRight)
        StartSectionEndInput();
    else if (column == kAxColFamily && Axis().kind == 2)
        ConvertTemplateFamily();
}

// --- CAD input ---------------------------------------------------------------------------------

void TFormPg_sez::registerReceiver(int code)
{
    m_gridEditor->Listen(code);
}

// Sets the code for the next CAD event: the running input's own, or the plain row pick when none
// runs. Calling it again is how the window takes the picks back after focus has been elsewhere.
void TFormPg_sez::gridpolsezEnter()
{
    registerReceiver(m_inputMode == 0 ? kPolSezPickCode : m_inputCode);
}

void TFormPg_sez::cad_buttClick()
{
    m_gridEditor->SwitchCad(ui->cad_butt->isChecked(), true, m_inputMode == 0 ? kPolSezPickCode : m_inputCode);
}

// Starts waiting for a point. Mode 1 places a section, 2 links it to another and 3 sets a width;
// Edit_ricevKeyPress reads the mode again when the point comes. With ownRow the input is tied to
// the current row, otherwise points go to new rows.
void TFormPg_sez::StartCadInput(int mode, int code, const QString &command, const QString &message, bool ownRow)
{
    // A CAD switch that is off takes nothing: no pick is waited for, now or once the switch is
    // on again, and "Nuova" goes on as without a CAD window (the progressive typed).
    if (m_gridEditor->CadSwitchedOff()) {
        ui->new_butt->setChecked(false);
        return;
    }
    // Recorded even without a CAD window, so that EndCadInput still has an input to end and
    // releases the button.
    m_inputMode = mode;
    m_inputCode = code;
    m_ownRowInput = ownRow;
    if (!m_cad)
        return;
    if (ownRow)
        // The point belongs to the section it was asked for: another row chosen ends the input,
        // that section as filed; a redraw or "Ordina" keeps it on its section.
        m_gridEditor->StartRowInput(-1, 1, 1, code, TranslateText(command), TranslateText(message), [this] { EndCadInput(); });
    else
        m_gridEditor->StartNewRowsInput(-1, 1, 1, code, TranslateText(command), TranslateText(message));
}

// A new section takes points into new rows, and a change is tied to its own row: hence ownRow is
// the opposite of isNew.
void TFormPg_sez::StartSectionInput(bool isNew)
{
    const QString message = TranslateText(isNew ? QStringLiteral("Nuova Sezione") : QStringLiteral("Modifica Sezione"))
                            + QStringLiteral(" ") + ui->listaGeneraSezioni->currentText();
    StartCadInput(1, kPolSezPointCode, QStringLiteral("Sezioni"), message, !isNew);
}

// Sets a half width by picking the section's end. The pick is measured in plan coordinates, so
// other views are refused.
void TFormPg_sez::StartSectionEndInput()
{
    if (CurrentView() != vPlan) {
        platform::dialogs::showError(this, TranslateText(QStringLiteral("Solo per la vista planimetrica")));
        return;
    }
    if (!GiveUpNewRow())
        return;
    StartCadInput(3, kPolSezSecondPickCode, QStringLiteral("SEMILARGHEZZA SEZIONE"), QStringLiteral("Estremo Sezione"), true);
}

bool TFormPg_sez::GiveUpNewRow()
{
    // A change by points belongs to the section it is asked on: a new row has no section yet, so
    // it is given up with the input that was making it, and nothing starts (the row above it
    // is no row the user asked for).
    const bool onNewRow = m_rowLife->IsNew(CurrentRow());
    if (onNewRow)
        EndCadInput();
    RemoveBlankRows();
    return !onNewRow;
}

void TFormPg_sez::pickSistemaRifClick()
{
    if (CurrentView() != vPlan) {
        platform::dialogs::showError(this, TranslateText(QStringLiteral("Solo per la vista planimetrica")));
        return;
    }
    if (!GiveUpNewRow())
        return;
    StartCadInput(2, kPolSezSecondPickCode, QStringLiteral("SELEZIONE SEZIONE"), QStringLiteral("Seleziona una sezione"), true);
}

// The mode is cleared before events are processed and before the grid editor is told, so a call
// that comes back here in the meantime returns at once. The closing gridpolsezEnter then finds
// mode 0 and goes back to plain row picks.
void TFormPg_sez::EndCadInput()
{
    if (m_inputMode == 0)
        return;
    ui->new_butt->setChecked(false);
    m_inputMode = 0;
    m_inputCode = 0;
    m_ownRowInput = false;
    letMessagesThrough();
    m_gridEditor->EndPointInput();
    gridpolsezEnter();
}

// Links the current section to the picked one, on the side of the current section where the picked
// one lies. A row that is not in the list yet cannot be linked, so a new section is confirmed
// before this is called.
void TFormPg_sez::LinkPickedSection(int picked)
{
    const int a = m_rows.ListRow(CurrentRow());
    if (a == 0 || picked <= 0 || !m_sectionsList)
        return;
    TSectionsList &list = m_sectionsList->List();
    if (list.IsOnStartSide(a, picked))
        list.LinkChildSections(a, picked, 0);
    else
        list.LinkChildSections(a, 0, picked);
    ShowRelatedLabels(CurrentRow());
}

// Receives the CAD events by code. The cursor and the view are read once at the start, before
// moving the cursor or selecting a row can change them.
void TFormPg_sez::Edit_ricevKeyPress(int code)
{
    const auto [x, y, z] = m_gridEditor->ReadCursor();
    const int view = CurrentView();
    switch (code) {
    case kPolSezPointCode: {
        // The point of a new section goes into the row opened for it, a section changed by
        // "Modifica" into its own row (made current again where a redraw went), or into none
        // once that input ended.
        if (m_ownRowInput ? m_gridEditor->RowInputPoint() < 1 : m_rowLife->PointRow([this](int) {
                DefaultNewRow(TakeFreeSectionName(this, m_rows.List(), ui->edit_prefisso->text(), ui->SPin_sezioni));
            }) < 1)
            break;
        if (view == vPlan && m_vertices) {
            const int mode = ui->listaGeneraSezioni->currentIndex();
            const alignment::TAxisProjection foot = m_vertices->ProjectPoint(x, y);
            // The first choice drops the point onto the axis at its foot. The others take the
            // nearest section of another axis and use the place where its line crosses this axis,
            // falling back on the foot when no section is found.
            if (mode <= 0) {
                m_gridEditor->MoveCursor({foot.x, foot.y, foot.progressive});
                ui->Edit_prog->Setvalore(foot.progressive);
            } else {
                TSectionsList &list = m_sectionsList->List();
                const int picked = list.NearestSectionOfOtherAxis(Axis().name, x, y);
                if (picked > 0) {
                    const TSectionRecord r = list.GetSectionRow(picked);
                    const foundation::TRpoint o = TSectionsList::SectionOriginOf(r);
                    double progressive = 0.0;
                    foundation::TRpoint crossing;
                    alignment::TPercors *path = AxisPath();
                    // Without a crossing there is no progressive to take, so the row is neither
                    // changed nor confirmed and the input goes on.
                    if (!path || !path->TraceCrossing(progressive, crossing, m_vertices->OrientSections(), r.E2 - r.E1, r.N2 - r.N1, 0.0, o.x, o.y, 0.0))
                        return;
                    if (m_cad) {
                        std::int32_t handle = 0;
                        CadCheck(m_cad, m_cad->traccia_retta(o.x, o.y, 0, crossing.x, crossing.y, 0, 1, 0, &handle),
                                 QStringLiteral("traccia_retta"));
                    }
                    ui->Edit_prog->Setvalore(progressive);
                    m_gridEditor->MoveCursor({crossing.x, crossing.y, 0});
                    // Confirmed ahead of the link, because LinkPickedSection needs the row to be
                    // in the list. Only choice 1 links; the later ones just use the crossing.
                    RETURN_BUTTClick();
                    if (mode == 1)
                        LinkPickedSection(picked);
                } else {
                    m_gridEditor->MoveCursor({foot.x, foot.y, foot.progressive});
                    ui->Edit_prog->Setvalore(foot.progressive);
                }
            }
        } else if (view == vProfile) {
            // The profile has progressives along x and levels along y, so one point sets both
            // fields.
            ui->Edit_prog->Setvalore(x);
            ui->edit_quota->Setvalore(y);
        }
        RETURN_BUTTClick();
        break;
    }
    case kPolSezPickCode: {
        // Each view is searched by what it shows: the nearest profile point, or the nearest trace
        // in the others. With nothing found the selection stays.
        const int row = view == vProfile ? m_rows.NearestProfileRow(x, y) : m_rows.NearestTraceRow(x, y);
        if (row < 1)
            break;
        SelectRow(row);
        foundation::TRpoint at;
        if (view == vPlan)
            at = m_rows.RowOrigin(row);
        else if (view == vProfile)
            at = m_rows.ProfilePointOfRow(row);
        m_gridEditor->MoveCursor({at.x, at.y, 0.0});
        break;
    }
    case kPolSezSecondPickCode:
        // A section's end or its linked section: into the section the input started on.
        if (m_gridEditor->RowInputPoint() < 1)
            break;
        if (m_inputMode == 2 && m_sectionsList) {
            const int picked = m_sectionsList->List().NearestSectionOfOtherAxis(QString(), x, y);
            if (picked > 0) {
                const foundation::TRpoint o = m_sectionsList->List().SectionOrigin(picked);
                m_gridEditor->MoveCursor({o.x, o.y, 0.0});
                LinkPickedSection(picked);
                RETURN_BUTTClick();
            }
        } else if (m_inputMode == 3 && m_vertices) {
            const alignment::TAxisProjection foot = m_vertices->ProjectPoint(x, y);
            // The half width is the distance from the point to its foot on the axis: a foot at
            // (10, 0) and a point at (10, 8) give 8.
            const double d = std::hypot(x - foot.x, y - foot.y);
            bool startSide = true;
            const TSectionRecord r = m_rows.SectionOfRow(CurrentRow());
            if (m_rows.ListRow(CurrentRow()) > 0) {
                const foundation::TRpoint o = TSectionsList::SectionOriginOf(r);
                // The parameter runs from the section's first end to its origin, so up to 1 the
                // point counts for the left width and beyond 1 for the right. A row not in the
                // list has no ends to compare and sets the left one.
                startSide = foundation::SegmentParameter({r.E1, r.N1, 0.0}, o, {x, y, 0.0}) <= 1.0;
            }
            (startSide ? ui->Edit_Sx : ui->Edit_Dx)->Setvalore(d);
            RETURN_BUTTClick();
        }
        break;
    // When the placing of a section ends, a row still blank is given up; after the other modes the
    // rows are left alone. The sweep comes first, while the mode still tells which input it was.
    case kPolSezInputEndedCode:
        if (m_inputMode == 1)
            RemoveBlankRows();
        EndCadInput();
        break;
    default:
        break;
    }
}

// --- window ------------------------------------------------------------------------------------

void TFormPg_sez::showEvent(QShowEvent *event)
{
    // The base class handles the event first, and the window's own work runs guarded, so an
    // exception does not escape into Qt's event delivery.
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { FormShow(); });
}

void TFormPg_sez::FormShow()
{
    foundation::AlignPanelToGridColumns(*ui->gridpolsez, *ui->Panel1);
    cad_buttClick();
}

// Coming back to the window sets up the row pick again. While a new section is being made this is
// skipped, so its point input is not disturbed.
void TFormPg_sez::FormActivate()
{
    if (isVisible() && !ui->new_butt->isChecked())
        gridpolsezEnter();
}

// Only looks at the activation and passes the event on, so the window handles it as usual.
bool TFormPg_sez::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::WindowActivate)
        platform::handlers::guarded(this, [this] { FormActivate(); });
    return QWidget::eventFilter(watched, event);
}

// Moving the focus to the grid makes the field being edited lose it, so its check can run. If the
// focus stays away from the grid in an active window, a field has held on to it and closing is
// refused; an inactive window cannot hold the focus and is let through.
bool TFormPg_sez::FormCloseQuery()
{
    ui->gridpolsez->setFocus();
    letMessagesThrough();
    return QApplication::focusWidget() == ui->gridpolsez || !isActiveWindow();
}

// Starts from a refusal, so an exception caught by the guard leaves the window open.
void TFormPg_sez::closeEvent(QCloseEvent *event)
{
    bool allowed = false;
    platform::handlers::guarded(this, [&] { allowed = FormCloseQuery() && FormClose(); });
    if (allowed)
        event->accept();
    else
        event->ignore();
}

// Asks first, then ends the input and saves, and releases the CAD only when both went well. Any
// false answer keeps the window usable, which is why nothing is let go before the save has
// succeeded.
bool TFormPg_sez::FormClose()
{
    // Asked while the window may still stay: Annulla keeps it open as it was.
    const foundation::TSaveAnswer answer = AskSaveAll();
    if (answer == foundation::TSaveAnswer::Keep)
        return false;
    EndCadInput();
    // A save that failed keeps the window with its rows and its CAD link.
    if (!SaveAnswered(answer))
        return false;
    m_gridEditor->ReleaseCad();
    if (sectionEditorVisible())
        m_sectionEditor->hide();
    m_otherSectionRows.clear();
    return true;
}

} // namespace sections
