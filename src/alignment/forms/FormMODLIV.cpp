/*
 * Edits the grade line of one axis as vertices in a grid, each with a comment, progressive, level
 * and curve radius, one grade line per layer. ResetForFile gives the form its file and sections
 * first; EditAxis or LoadAxisData then fills the layer lists and the grid, and markLoaded keeps
 * the baseline that changesToSave compares with. Typed values, CAD points, level jumps and copied
 * layers all pass through SetVertexRow, which keeps the progressives in sequence. WriteGradeLine
 * files the grid and the section levels together under the axis name and current layer. The CAD
 * input state lives in m_inputMode, m_inputCode and m_started, which StopPointInput clears.
 */
#include "alignment/forms/FormMODLIV.h"

#include "ui_FormMODLIV.h"

#include "alignment/core/curve_stradali.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/U_Messaggi.h"
#include "foundation/widgets/d_input_reale.h"
#include "platform/core/folders.h"
#include "platform/core/fileset.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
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
using enum foundation::TCadCode;
// Column indexes shared by the grid, the panel bindings and the records of m_rows. The order must
// match vertexColumns() and the value lists in GetVertexRow and SetVertexRow.
enum { cNo, cComment, cProg, cLevel, cRadius, kColumns };
const QString kCrLf = QStringLiteral("\r\n");

// The literals are UTF-8 (some carry accents or the degree sign), so they are decoded as such
// before the translation is looked up.
QString tx(const char *text)
{
    return TranslateText(QString::fromUtf8(text));
}

// The grid's columns; a new vertex is blank (comment " ") until it is confirmed.
std::vector<foundation::TGridColumn> vertexColumns()
{
    using foundation::TCellKind;
    // The same headings are the keys ReadStoredRows and WriteStoredRows use on the file, so the
    // grid's column order and the stored one stay tied together.
    const QStringList &h = GradeLineHeadings();
    return {{h[cNo], TCellKind::Number, 0, QString()},
            {h[cComment], TCellKind::Text, 0, foundation::kBlankCell},
            {h[cProg], TCellKind::Real, 3, foundation::kBlankCell},
            {h[cLevel], TCellKind::Real, 3, foundation::kBlankCell},
            {h[cRadius], TCellKind::Real, 3, foundation::kBlankCell}};
}
} // namespace

TFormMODLIV::TFormMODLIV(QWidget *owner)
    : QWidget(owner), ui(std::make_unique<Ui::FormMODLIV>()), m_rows(vertexColumns(), cComment)
{
    // The order matters: bindHandlers needs the widgets, and FormCreate ends in ResetForFile,
    // whose setRows already calls m_editor, created in bindHandlers.
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defined here, where ui_FormMODLIV.h has made the Ui type complete; the unique_ptr cannot delete
// it where it is only declared.
TFormMODLIV::~TFormMODLIV() = default;

void TFormMODLIV::check(int32_t status, const char *member) const
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

void TFormMODLIV::bindHandlers()
{
    // The two entries are checkable switches. Qt flips an action's check before it emits
    // triggered, so the Refresh they start already sees the new state.
    m_viewMenu = new QMenu(this);
    m_viewMenu->setObjectName(QStringLiteral("Popupvisualizza"));
    m_sezioni = m_viewMenu->addAction(QStringLiteral("Sezioni"));
    m_sezioni->setObjectName(QStringLiteral("Sezioni1"));
    m_quoteMaster = m_viewMenu->addAction(QStringLiteral("Quote master"));
    m_quoteMaster->setObjectName(QStringLiteral("Quotemaster1"));
    for (QAction *a : {m_sezioni, m_quoteMaster})
        a->setCheckable(true);
    ui->butt_CheckVisualizzaScritte->setMenu(m_viewMenu);
    ui->butt_CheckVisualizzaScritte->setPopupMode(QToolButton::InstantPopup);
    connectHandler(m_sezioni, &QAction::triggered, this, [this] { Refresh(false); });
    connectHandler(m_quoteMaster, &QAction::triggered, this, [this] { Refresh(false); });

    m_sectionsMenu = new QMenu(this);
    m_sectionsMenu->setObjectName(QStringLiteral("MenuInserisciSezioni"));
    QAction *atVertices = m_sectionsMenu->addAction(QStringLiteral("Sezione nei vertici livellette selezionati"));
    atVertices->setObjectName(QStringLiteral("Verticilivellette1"));
    QAction *atPick = m_sectionsMenu->addAction(QStringLiteral("Nuova sezione alla progressiva specificata"));
    atPick->setObjectName(QStringLiteral("Pickprogressiva1"));
    ui->butt_InserisciVerticeSezione->setMenu(m_sectionsMenu);
    ui->butt_InserisciVerticeSezione->setPopupMode(QToolButton::InstantPopup);
    connectHandler(atVertices, &QAction::triggered, this, [this] { Verticilivellette1Click(); });
    connectHandler(atPick, &QAction::triggered, this, [this] { Pickprogressiva1Click(); });

    // One handler on the menu rather than one per action, because BuildTerrainProfileMenu clears
    // and refills the entries for the axis shown.
    m_dtmMenu = new QMenu(this);
    m_dtmMenu->setObjectName(QStringLiteral("PopMenuPolDTM"));
    ui->butt_poligDTM->setMenu(m_dtmMenu);
    ui->butt_poligDTM->setPopupMode(QToolButton::InstantPopup);
    connectHandler(m_dtmMenu, &QMenu::triggered, this, [this](QAction *a) { TerrainProfileItemClick(a); });

    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->buttModRYX, &QToolButton::clicked, this, [this] { Refresh(true); });
    connectHandler(ui->cad_butt, &QToolButton::clicked, this, [this] { cad_buttClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { Refresh(false); });
    connectHandler(ui->Checkpend, &QCheckBox::clicked, this, [this] { CheckpendClick(); });
    connectHandler(ui->butt_copiaLivelletta, &QToolButton::clicked, this, [this] { butt_copiaLivellettaClick(); });
    connectHandler(ui->but_Inserisci_Salto, &QToolButton::clicked, this, [this] { but_Inserisci_SaltoClick(); });
    // Qt counts table rows from 0, this form from 1. When no cell is current Qt sends -1, which
    // becomes 0 and is turned away by gridMODSEZSelectCell.
    connectHandler(ui->gridMODSEZ, &QTableWidget::currentCellChanged, this,
                   [this](int row, int, int, int) { gridMODSEZSelectCell(row + 1); });
    connectHandler(ui->gridMODSEZ, &QTableWidget::cellDoubleClicked, this, [this](int, int) { StartVertexInput(false); });
    connectHandler(ui->gridMODSEZ, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The menu lives on the stack: exec blocks until an entry is chosen or the menu is
        // dismissed, so the handlers run while it still exists.
        QMenu pop(this);
        pop.setObjectName(QStringLiteral("Pop_Edit"));
        connectHandler(pop.addAction(tx("Inserisci")), &QAction::triggered, this, [this] { InserisciClick(); });
        connectHandler(pop.addAction(tx("Elimina")), &QAction::triggered, this, [this] { ui->del_butt->click(); });
        connectHandler(pop.addAction(tx("Modifica")), &QAction::triggered, this, [this] { StartVertexInput(false); });
        pop.exec(ui->gridMODSEZ->viewport()->mapToGlobal(at));
    });
    m_editor = new foundation::TGridEditor(this, ui->gridMODSEZ);
    // No to the save question: the grade lines drawn as their file holds them, not as they were
    // changed.
    m_editor->OnChangesGivenUp([this] {
        // Reading the file again also renews the baseline through markLoaded, so the rows given up
        // no longer count as changes.
        LoadGradeLines(false);
        Refresh(false);
    });
    m_editor->GuardConfirmButton(ui->RETURN_BUTT);
    m_editor->SetGridKeys(
        ui->Edit_SEZIONE, [this] { InserisciClick(); }, [this] { ui->del_butt->click(); }, [this] { gridMODSEZEnter(); });
    // Committed before the field loses the focus (and shows its value rounded).
    m_editor->SetConfirmKeys({ui->Edit_SEZIONE, ui->Edit_Prog, ui->Edit_N1}, [this] { RETURN_BUTTClick(); });
    m_editor->BindPanel(ui->label_riga,
                        {{cComment, ui->Edit_SEZIONE}, {cProg, ui->Edit_Prog}, {cLevel, ui->Edit_N1}, {cRadius, ui->edit_raggio}});
    // The codes its inputs send their points with: taken only as points of an input it runs.
    m_editor->DeclareInputCodes({cadPoint, cadCountedPoint});
    // The CAD is handed over as a function, not a pointer: m_cad is null while the form is built
    // and is set later by AttachCad.
    m_editor->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](int32_t status, const char *member) { check(status, member); },
        [this](int code) { Edit_ricevKeyPress(code); }, [] { return foundation::ProgramDataFile(QStringLiteral(".WCP")); });
    m_editor->SetWindowRules(ui->pannellobasso, ui->new_butt);
    m_editor->BindRows(&m_rows, {40, 100, 60, 60, 60});
    m_editor->SetReturnKey(ui->edit_RappXY, [this] { ui->buttModRYX->click(); });
    m_editor->ListenOnFocus(ui->edit_RappXY);
    m_editor->SetReturnKey(ui->edit_raggio, [this] { edit_raggioKeyPress(); });
    // The field's focus-in is watched in eventFilter, where edit_raggioEnter turns away axes that
    // take no radius.
    ui->edit_raggio->installEventFilter(this);
}

// One-time setup after the handlers are bound. It leaves the form empty, without file, sections or
// CAD, until ResetForFile and AttachCad supply them.
void TFormMODLIV::FormCreate()
{
    foundation::PrepareForm(this);
    // The panel's controls sit under the grid's columns (AlignPanelToGridColumns), in column
    // order, rather than in a layout.
    delete ui->pannellobasso->layout();
    ui->pannellobasso->setMinimumHeight(26);
    {
        int tag = 0;
        // Tags run from 1 in column order and the controls start out side by side, 60 wide:
        // label_riga has tag 1 at x = 0, Edit_Prog has tag 3 at x = 120.
        for (QWidget *c : std::initializer_list<QWidget *>{ui->label_riga, ui->Edit_SEZIONE, ui->Edit_Prog, ui->Edit_N1, ui->edit_raggio}) {
            c->setProperty("Tag", ++tag);
            c->setGeometry(60 * (tag - 1), 2, 60, 22);
        }
    }
    ui->gridMODSEZ->verticalHeader()->setDefaultSectionSize(std::abs(fontMetrics().height()) + 7);
    ui->gridMODSEZ->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Contiguous selection keeps the selected rows one unbroken block, which is what del_buttClick
    // removes as a first and a last row.
    ui->gridMODSEZ->setSelectionMode(QAbstractItemView::ContiguousSelection);
    ui->edit_RappXY->Setvalore(10);
    // The field the CAD's codes come in through (see BindCad) has to exist as a widget but is not
    // for typing, hence one pixel wide.
    ui->Edit_ricev->setFixedWidth(1);
    m_cad = nullptr;
    ui->Edit_ricev->setEnabled(false);
    m_master.setRejectDuplicates(false);
    m_fileName.clear();
    ResetForFile(QString(), nullptr);
}

// Takes the CAD the form draws in. Null is accepted and means no CAD: the calls made on m_cad here
// and in EditAxis and StartVertexInput are skipped then.
void TFormMODLIV::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

// Brings the form back to its starting state for another file. Nothing is asked and the rows shown
// are dropped, so unsaved changes have to be settled before this call.
void TFormMODLIV::ResetForFile(const QString &gradeLinesFile, IAxisSections *sections)
{
    // The input state is zeroed directly, not through StopPointInput, so no CAD input is ended
    // here.
    m_inputMode = m_inputCode = m_received = 0;
    m_started = false;
    ui->new_butt->setChecked(false);
    ui->Checkpend->setChecked(false);
    ui->edit_pend->setEnabled(false);
    m_terrain.clear();
    m_sections = sections;
    setRows({});
    m_layers.clear();
    // Set before CreateLayerLists, which finds the project's top file from this name.
    m_fileName = gradeLinesFile;
    ui->cad_butt->setChecked(true);
    m_redrawFlag = true;
    m_group = 0;
    ui->gridMODSEZ->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CreateLayerLists();
    // Taken last, so that the empty grid is the baseline and a form just reset has nothing to
    // save.
    markLoaded();
}

// Makes one empty list per layer of the project and reads the text size. With NUM@ = 4 the lists
// are 0 to 3, 0 being the ground; with no file name there are none, and layerList gives null for
// any index.
void TFormMODLIV::CreateLayerLists()
{
    int count = 0;
    m_textSize = 0.2;
    if (!m_fileName.isEmpty()) {
        foundation::TBigIniFile top(foundation::ProjectTopFileName(m_fileName));
        // Clamped because the number comes from a file: a negative count becomes 0 and an absurd
        // one stops at 999 lists.
        count = std::clamp(top.ReadInteger(QStringLiteral("STRATI"), QStringLiteral("NUM@"), 0), 0, 999);
        m_textSize = foundation::TextToFloat(top.ReadString(QStringLiteral("SEZIONE"), QStringLiteral("DIMTESTO@"), QStringLiteral("0.2")));
    }
    // The count includes the ground, layer 0.
    m_layers.clear();
    for (int i = 0; i < count; ++i)
        m_layers.push_back(std::make_unique<foundation::TlistSezione>());
}

// Null for an index outside the lists, which happens when no file is set; callers test the result
// before using it. The form keeps ownership of the list.
foundation::TlistSezione *TFormMODLIV::layerList(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_layers.size()))
        return nullptr;
    return m_layers[static_cast<std::size_t>(i)].get();
}

// The checked entry's position in the layer menu is the layer's index. Without a menu, or with
// nothing checked, the answer is 0, the ground, on which refuseGroundLayer stops a save or a copy.
int TFormMODLIV::CurrentLayerIndex() const
{
    int index = 0;
    if (m_layerMenu) {
        const QList<QAction *> items = m_layerMenu->actions();
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->isChecked())
                index = i;
    }
    return index;
}

QString TFormMODLIV::CurrentLayerName() const
{
    return LayerName(CurrentLayerIndex());
}

// The menu's texts are the layer names that go into the file's section names. An index outside the
// menu gives an empty string.
QString TFormMODLIV::LayerName(int i) const
{
    if (!m_layerMenu)
        return QString();
    const QList<QAction *> items = m_layerMenu->actions();
    return i >= 0 && i < items.size() ? items[i]->text() : QString();
}

// True means refused, with the message already shown: the caller just returns.
bool TFormMODLIV::refuseGroundLayer()
{
    if (CurrentLayerIndex() != 0)
        return false;
    dialogs::showError(this, tx("Selezionare uno strato diverso da - TERRENO - !"));
    return true;
}

// --- the axis --------------------------------------------------------------------------------

void TFormMODLIV::ClearAll()
{
    m_terrain.clear();
    setRows({});
    // The lists are emptied, not removed: their number belongs to the project and stays as
    // CreateLayerLists set it.
    for (auto &l : m_layers)
        if (l)
            l->ClearAll();
}

// Fills layer 0 from the sections' ground profile, one point per section. Without sections the
// ground stays empty. It reads the axis m_sections holds, so SetAxis must have been called on them
// first.
void TFormMODLIV::rebuildGround()
{
    foundation::TlistSezione *ground = layerList(0);
    if (!ground)
        return;
    ground->ClearAll();
    if (!m_sections)
        return;
    // Row 0 of the sections' grid is skipped: sections are counted from 1, and GridRowCount is one
    // more than the last of them.
    for (int n = 1; n < m_sections->GridRowCount(); ++n) {
        foundation::TSectionPoint p;
        m_sections->SectionProfilePoint(0, n, p);
        ground->AddItem(p);
    }
}

// Empty while the window is hidden, even though m_axis still holds the last axis.
QString TFormMODLIV::ShownAxis() const
{
    return isVisible() ? m_axis.name : QString();
}

// Only the name changes; rows and baseline stay. Later loads and saves build their section names
// from m_axis.name, so they use the new one from here on.
void TFormMODLIV::TakeAxisName(const QString &name)
{
    m_axis.name = name;
    setWindowTitle(tx("ASSE") + QStringLiteral(" = ") + name);
    // The sections behind the ground profile name the axis anew (the axes list carried them).
    if (m_sections)
        m_sections->SetAxis(m_axis);
}

bool TFormMODLIV::EditAxis(const TAxisRecord &axis)
{
    // Another axis chosen (or the same one again) while a grade line is being edited: the rows
    // shown are the user's until they are saved or given up.
    if (isVisible() && !m_editor->LetParentGo({[this] { return changesToSave(); }, [this] { WriteGradeLine(); }})) {
        // Annulla: the grade line in hand stays.
        raise();
        // The window is brought to the front so the user sees which edit kept the other axis from
        // opening. m_axis has not been touched yet, so a save made by the question above still
        // went under the old name.
        activateWindow();
        return false;
    }
    // From here the old axis is gone. The order counts: m_axis and the sections take the new axis
    // before the ground is rebuilt from them, and the grade lines are read last, under the new
    // name.
    ClearAll();
    ui->new_butt->setChecked(false);
    {
        foundation::TProgressWindow progress(this);
        progress->Advance(1, 1, tx("ATTENDERE PREGO"));
        m_axis = axis;
        if (m_sections)
            m_sections->SetAxis(axis);
        rebuildGround();
    }
    setWindowTitle(tx("ASSE") + QStringLiteral(" = ") + axis.name);
    if (m_cad)
        check(m_cad->Nuovo_disegno(foundation::ProgramDataFile(QStringLiteral(".DIS"))), "Nuovo_disegno");
    platform::winmsg::letMessagesThrough();
    // Showing runs FormShow, which links the CAD, so the link is made before LoadGradeLines draws
    // and zooms.
    show();
    BuildTerrainProfileMenu();
    BuildMasterLevels();
    LoadGradeLines(true);
    return true;
}

// The same data as EditAxis, without the window: nothing is asked, shown or drawn, and rows not
// yet saved are dropped.
void TFormMODLIV::LoadAxisData(const TAxisRecord &axis)
{
    ClearAll();
    m_axis = axis;
    if (m_sections)
        m_sections->SetAxis(axis);
    rebuildGround();
    BuildMasterLevels();
    LoadGradeLines(false);
}

// Reads the axis's grade lines twice over: each layer but the ground into its list, then the
// current layer's rows into the grid. With no file name it returns at once, leaving grid and
// baseline as they were.
void TFormMODLIV::LoadGradeLines(bool draw)
{
    if (m_fileName.isEmpty())
        return;
    QString damage;
    {
        foundation::TBigIniFile ini(m_fileName);
        // Starts at 1 because layer 0 holds the ground, which rebuildGround takes from the
        // sections and not from this file.
        for (int i = 1; i < static_cast<int>(m_layers.size()); ++i)
            ReadGradeLine(ini, GradeLineSection(m_axis.name, LayerName(i)), *m_layers[static_cast<std::size_t>(i)]);
        damage = ini.DamageMessage();
    }
    {
        foundation::TBigIniFile ini(m_fileName);
        const QList<QStringList> stored = ReadStoredRows(ini, GradeLineSection(m_axis.name, CurrentLayerName()), GradeLineHeadings());
        // Both passes read the same file, so the first message is enough; it is shown once, after
        // the grid has been filled.
        if (damage.isEmpty())
            damage = ini.DamageMessage();
        platform::winmsg::letMessagesThrough();
        setRows(stored);
    }
    if (!damage.isEmpty())
        dialogs::showError(this, damage);
    selectRow(0);
    if (VertexCount() > 0)
        selectRow(1);
    platform::winmsg::letMessagesThrough();
    // Taken once the grid holds the stored rows and before anything is drawn: from here on only an
    // edit makes a difference.
    markLoaded();
    if (draw)
        ResetRowsAndRefresh(true);
}

// Records what the file now holds: the cells, the layer they belong to, and that no section has
// been added since. Called after a load, a reset and a completed save.
void TFormMODLIV::markLoaded()
{
    m_loadedCells = m_rows.ContentCells();
    m_loadedLayer = CurrentLayerName();
    m_sectionsAdded = false;
}

// True when a save would write something different. Cheap tests come first; the walk over the
// sections runs only when the grid itself is unchanged.
bool TFormMODLIV::changedSinceLoad() const
{
    // Another layer counts as a change even with the same cells, because the save would file them
    // under that layer's section.
    if (m_sectionsAdded || CurrentLayerName() != m_loadedLayer)
        return true;
    // Blank rows and the renumbered number column are not compared: the save sweeps them.
    if (m_rows.ContentCells() != m_loadedCells)
        return true;
    // The levels a save writes into the sections (on the layer of the grade line; none on the
    // ground, stored with 3 decimals): a section added or moved elsewhere since the last save
    // takes its level then.
    const int layer = CurrentLayerIndex();
    if (!m_sections || layer == 0)
        return false;
    for (int n = 1; n < m_sections->GridRowCount(); ++n) {
        double z = 0;
        const bool set = GradeLevelAtSection(n, z);
        foundation::TSectionPoint stored;
        m_sections->SectionProfilePoint(layer, n, stored);
        // A section differs when only one side has a level, or when both have one and they are at
        // least 0.001 apart. Computed 12.3454 against stored 12.345 is mere rounding (0.0004);
        // 12.3462 is a change (0.0012).
        if (set != (stored.flag != 0) || (set && std::abs(z - stored.elevation) >= 0.001))
            return true;
    }
    return false;
}

bool TFormMODLIV::changesToSave() const
{
    // Nothing a save would write differs from the file: nothing to ask, nothing written.
    return !m_fileName.isEmpty() && !m_axis.name.isEmpty() && changedSinceLoad();
}

bool TFormMODLIV::SaveGradeLine(foundation::TSaveAnswer answer)
{
    return foundation::SaveOnAnswer(answer, [this] { return changesToSave(); }, [this] { WriteGradeLine(); });
}

// Writes the grid to the current layer's list, the levels to the sections and the rows to the
// file, in that order. On the ground layer it shows the message and writes nothing.
void TFormMODLIV::WriteGradeLine()
{
    // Saving on the ground layer would write the grade line over the surveyed ground levels.
    if (refuseGroundLayer())
        return;
    if (isVisible())
        RemoveBlankRows();
    StoreGridInLayer();
    // The levels written into the sections (with the files the sections write) and the grade
    // line are one save: a failure anywhere leaves every one of them as it was.
    platform::FileSet files;
    const platform::FileSetScope writing(files);
    WriteLevelsToSections();
    foundation::TBigIniFile ini(m_fileName);
    WriteStoredRows(ini, GradeLineSection(m_axis.name, CurrentLayerName()), GradeLineHeadings(), rows());
    ini.UpdateFile();
    files.commit();
    // Reached only after the commit: if a write throws before it, the baseline stays old and the
    // changes are still offered for saving.
    markLoaded();
}

// Replaces the current layer's list with the grid's vertices, so other code working on the lists
// sees what is being saved. Does nothing when the layer has no list.
void TFormMODLIV::StoreGridInLayer()
{
    foundation::TlistSezione *list = layerList(CurrentLayerIndex());
    if (!list)
        return;
    list->ClearAll();
    for (int r = 1; r <= VertexCount(); ++r) {
        const TGradeVertex v = GetVertexRow(r);
        foundation::TSectionPoint p;
        p.name = v.comment;
        p.progressive = v.progressive;
        p.elevation = v.elevation;
        p.radius = v.radius;
        // A non-zero flag marks the point as having a level; changedSinceLoad reads the sections'
        // points by the same convention.
        p.flag = 1;
        list->AddItem(p);
    }
}

// --- grid ------------------------------------------------------------------------------------

QList<QStringList> TFormMODLIV::rows() const
{
    return m_rows.Rows();
}

// Replaces all rows and shows them. An empty grid has no row to refresh the slope field, so it is
// set to 0 here.
void TFormMODLIV::setRows(const QList<QStringList> &stored)
{
    m_rows.SetRows(stored);
    m_editor->ShowRows();
    if (VertexCount() == 0)
        ui->edit_pend->Setvalore(0);
}


int TFormMODLIV::VertexCount() const
{
    return m_rows.Count();
}

double TFormMODLIV::cellValue(int col, int r) const
{
    return m_rows.Value(r, col);
}

int TFormMODLIV::currentRow() const
{
    return m_editor->CurrentRow();
}

void TFormMODLIV::selectRow(int r)
{
    m_editor->SelectRow(r, [this](int row) { gridMODSEZSelectCell(row); });
}

// Rows count from 1. Outside 1 to VertexCount() the result is an empty vertex, not an error, so
// callers that compute with neighbours must check the range themselves.
TGradeVertex TFormMODLIV::GetVertexRow(int r) const
{
    if (r < 1 || r > VertexCount())
        return {};
    const QVariantList v = m_rows.Record(r);
    return {r, v[cComment].toString(), v[cProg].toDouble(), v[cLevel].toDouble(), v[cRadius].toDouble()};
}

TGradeVertex TFormMODLIV::GetPanelVertex() const
{
    return {currentRow(), m_editor->PanelText(cComment), m_editor->PanelValue(cProg), m_editor->PanelValue(cLevel),
            m_editor->PanelValue(cRadius)};
}

// Writes a vertex into row r if its progressive fits between its neighbours'; false means the row
// was not touched. In slope mode the level given is ignored from row 2 on and worked out from the
// row before.
bool TFormMODLIV::SetVertexRow(int r, const TGradeVertex &given, bool slopeMode)
{
    if (r < 1 || r > VertexCount())
        return false;
    TGradeVertex v = given;
    // Left empty at the ends of the grid: the first row has no lower bound, the last no upper one.
    std::optional<double> previous, next;
    if (r >= 2) {
        const double p0 = cellValue(cProg, r - 1), z0 = cellValue(cLevel, r - 1);
        previous = p0;
        if (slopeMode) {
            // The slope is a plain ratio, not a percentage: from a previous vertex at 100 with
            // level 50, slope 0.02 and progressive 150 give 0.02 * 50 + 50 = 51.
            v.elevation = ui->edit_pend->Getvalore() * (v.progressive - p0) + z0;
            ui->Edit_N1->setText(foundation::FloatToText3(v.elevation));
        }
        // The slope field follows the level used. Two progressives closer than the margin are left
        // out, as the division would give a huge or undefined slope.
        if (std::fabs(v.progressive - p0) > kProgressiveMargin)
            ui->edit_pend->Setvalore((v.elevation - z0) / (v.progressive - p0));
    } else {
        ui->edit_pend->Setvalore(0);
    }
    if (r < VertexCount())
        next = cellValue(cProg, r + 1);
    if (!ProgressiveInSequence(v.progressive, previous, next)) {
        // The row, new or not, stays as it was, and the panel with what was typed.
        dialogs::showError(this, tx("Valore errato della progressiva"));
        return false;
    }
    m_rows.SetRecord(r, {r, v.comment, v.progressive, v.elevation, v.radius});
    m_editor->ShowRowCells(r);
    return true;
}

// Proposes values for row r, which has already been inserted and is therefore part of
// VertexCount(). Only the panel is filled; the row stays blank until confirmed.
void TFormMODLIV::PrefillNewVertex(int r)
{
    // The status line spoke of the row before: the new row starts without it.
    ui->label_stato->clear();
    ui->Edit_SEZIONE->clear();
    ui->edit_raggio->Setvalore(0);
    double p = 0, z = 0;
    // The new row is the only one, so there is no neighbour to start from.
    if (VertexCount() == 1) {
        p = z = 0;
    } else if (r == VertexCount()) {
        // At the end: 10 further on at the same level. After a vertex at 250 with level 12.5 the
        // proposal is 260 and 12.5.
        p = cellValue(cProg, r - 1) + 10;
        z = cellValue(cLevel, r - 1);
    } else {
        // Between two vertices: their midpoint. Between 100 at level 10 and 200 at level 14 the
        // proposal is 150 and 12, a point on the existing grade.
        p = (cellValue(cProg, r - 1) + cellValue(cProg, r + 1)) / 2;
        z = (cellValue(cLevel, r - 1) + cellValue(cLevel, r + 1)) / 2;
    }
    ui->Edit_Prog->setText(foundation::FloatToText3(p));
    ui->Edit_N1->setText(foundation::FloatToText3(z));
}

void TFormMODLIV::InsertRowAfterCurrent()
{
    PrefillNewVertex(m_editor->InsertBlankRow());
}

void TFormMODLIV::RemoveBlankRows()
{
    // A swept row's proposal does not stay under the grid: a new row given up gives way to the
    // row it was opened after, which the panel shows.
    m_editor->SweepBlankRows();
}

TRpoint TFormMODLIV::VertexDrawPoint(int r) const
{
    if (r < 1 || r > VertexCount())
        return {};
    // Levels are drawn multiplied by the exaggeration: level 12.5 at ratio 10 lies at y = 125.
    // Edit_ricevKeyPress divides by the same ratio, and the two must stay inverse.
    return {cellValue(cProg, r), cellValue(cLevel, r) * Exaggeration(), 0.0};
}

double TFormMODLIV::Exaggeration() const
{
    return const_cast<foundation::TRedit *>(ui->edit_RappXY)->Getvalore();
}

int TFormMODLIV::NearestVertexRow(double x, double y) const
{
    // Distance is the sum of the two differences, in true levels and not drawn ones. For a pick at
    // 102, level 10, a vertex at 100, level 12 (2 + 2 = 4) wins over one at 105, level 10 (5).
    return m_rows.Nearest([&](int r) { return std::fabs(cellValue(cProg, r) - x) + std::fabs(cellValue(cLevel, r) - y); });
}

// Follows the grid's current row: the CAD cursor moves to the vertex, the panel shows its cells
// and the slope field the grade arriving from the row before. A row outside the grid only clears
// the status line.
void TFormMODLIV::gridMODSEZSelectCell(int r)
{
    ui->label_stato->clear();
    if (r < 1 || r > VertexCount())
        return;
    {
        const TRpoint p = VertexDrawPoint(r);
        m_editor->MoveCursor({p.x, p.y, p.z});
    }
    m_editor->ShowRow(r, VertexCount(), [&](int c) { return m_rows.Text(r, c); });
    double p = 0, z = 0;
    // A row whose progressive or level is not a number leaves the slope field alone, so the slope
    // typed for a new vertex is not lost when its row is selected.
    if (foundation::TryTextToFloat(m_rows.Text(r, cProg), p) && foundation::TryTextToFloat(m_rows.Text(r, cLevel), z)) {
        // Set first, so the first vertex and one practically on top of its predecessor show 0
        // rather than the slope of the row seen before.
        ui->edit_pend->Setvalore(0);
        if (r > 1) {
            const double p0 = cellValue(cProg, r - 1), z0 = cellValue(cLevel, r - 1);
            if (std::fabs(p - p0) > kProgressiveMargin)
                ui->edit_pend->Setvalore((z - z0) / (p - p0));
        }
    }
}

// --- editing ---------------------------------------------------------------------------------

void TFormMODLIV::new_buttClick()
{
    // A proposal left unconfirmed goes first, otherwise repeated clicks would pile up blank rows.
    RemoveBlankRows();
    // The button is a toggle already flipped when this runs: found released, it ends the run of
    // new vertices; found pressed, it opens the next row.
    if (isVisible() && !ui->new_butt->isChecked()) {
        m_started = false;
        StopPointInput();
        return;
    }
    InsertRowAfterCurrent();
    // The proposed progressive is selected: a typed one replaces it.
    ui->Edit_Prog->setFocus();
    ui->Edit_Prog->selectAll();
    // The CAD input is started once per run. Later rows come through here after each confirmed
    // vertex and go on using the input already running.
    if (!m_started) {
        StartVertexInput(true);
        m_started = true;
    }
}

void TFormMODLIV::InserisciClick()
{
    foundation::TGridEditor::InsertOnce(ui->new_butt, [this] { new_buttClick(); });
}

// Files the panel into its row, whether the values were typed or came from the CAD. While new_butt
// is pressed it then opens the next row, so vertices can be entered one after another.
void TFormMODLIV::RETURN_BUTTClick()
{
    const int r = m_editor->TargetRow();
    if (r < 1)
        return;
    // Refused: the message has been shown, and stopping here keeps the row and any run of new
    // vertices open for a correction.
    if (!SetVertexRow(r, GetPanelVertex(), ui->Checkpend->isChecked()))
        return;
    ui->gridMODSEZ->setFocus();
    Redraw(false);
    if (isVisible() && ui->new_butt->isChecked())
        new_buttClick();
    else if (isVisible())
        ui->new_butt->setChecked(false);
}

void TFormMODLIV::del_buttClick()
{
    // Released here as well, because StopPointInput leaves the button alone when no input is
    // running. setChecked sends no clicked signal, so new_buttClick does not run.
    ui->new_butt->setChecked(false);
    StopPointInput();
    if (m_editor->DeleteSelectedRows(currentRow(), VertexCount(), tx("Saranno cancellate le righe n°"), [this](int first, int last) {
            // The row that takes the first one's place (or the new last one) is shown after.
            m_rows.RemoveRows(first, last);
        }))
        Redraw(false);
}

void TFormMODLIV::CheckpendClick()
{
    ui->edit_pend->setEnabled(ui->Checkpend->isChecked());
}

// Makes a sudden step in level after the current vertex by adding a second one just behind it.
// Vertex 100 at level 50 with a step of 1.5 gives a new vertex at 100.002, level 51.5.
void TFormMODLIV::but_Inserisci_SaltoClick()
{
    const int r = currentRow();
    if (r < 1 || r > VertexCount())
        return;
    ui->new_butt->setChecked(false);
    StopPointInput();
    const double d = foundation::AskReal(tx("Delta Quota") + u':', 3, 1000000, -1000000, 0);
    // The default answer 0 and anything under a millimetre-sized 0.001 count as no step: no row is
    // added.
    if (std::fabs(d) < 0.001)
        return;
    platform::winmsg::letMessagesThrough();
    // Read before the insertion, which makes the new row current and overwrites the panel with its
    // proposal.
    const TGradeVertex v = GetVertexRow(r);
    InsertRowAfterCurrent();
    // The offset of 0.002 keeps the progressives increasing, as SetVertexRow requires, and
    // survives the rounding to 3 decimals.
    ui->Edit_Prog->setText(foundation::FloatToText3(v.progressive + 0.002));
    ui->Edit_N1->setText(foundation::FloatToText3(v.elevation + d));
    platform::winmsg::letMessagesThrough();
    ui->RETURN_BUTT->click();
}

// Replaces the grid with another layer's vertices, raised or lowered by delta. Every check comes
// before the grid is cleared, so a refused or cancelled copy leaves it as it was. The copy reaches
// the file only with the next save.
void TFormMODLIV::butt_copiaLivellettaClick()
{
    ui->new_butt->setChecked(false);
    StopPointInput();
    if (refuseGroundLayer())
        return;
    if (!m_copyLevels) {
        dialogs::showError(this, tx("Funzione non disponibile in questa versione"));
        return;
    }
    QStringList captions;
    if (m_layerMenu)
        for (QAction *a : m_layerMenu->actions())
            captions << a->text();
    int s = 0;
    double delta = 0;
    if (!m_copyLevels(captions, s, delta))
        return;
    if (s == CurrentLayerIndex()) {
        dialogs::showError(this, tx("Non puoi copiare dallo stesso strato"));
        return;
    }
    if (s == 0) {
        dialogs::showError(this, tx("Non puoi copiare dallo strato terreno"));
        return;
    }
    const foundation::TlistSezione *source = layerList(s);
    if (!source || source->count() == 0) {
        dialogs::showError(this, tx("Lo strato da copiare è vuoto"));
        return;
    }
    std::vector<foundation::TSectionPoint> points;
    for (int i = 1; i <= source->count(); ++i) {
        foundation::TSectionPoint p;
        source->GetItem(i, p);
        points.push_back(p);
    }
    setRows({});
    // Rows are added one by one, because SetVertexRow checks both neighbours: the row being filled
    // is then the last and is compared only with the one before, not with rows still blank.
    for (std::size_t i = 0; i < points.size(); ++i) {
        QList<QStringList> all = rows();
        all << QStringList{QString::number(i + 1), QString(), QString(), QString(), QString()};
        setRows(all);
        const foundation::TSectionPoint &p = points[i];
        // Copied vertices keep their own elevations: slope mode would put every one of them on
        // the slope of the first.
        SetVertexRow(static_cast<int>(i) + 1, {static_cast<int>(i) + 1, p.name, p.progressive, p.elevation + delta, p.radius}, false);
    }
    if (VertexCount() > 0) {
        selectRow(1);
        platform::winmsg::letMessagesThrough();
        ResetRowsAndRefresh(true);
    }
}

// --- CAD input -------------------------------------------------------------------------------

void TFormMODLIV::StartVertexInput(bool isNew)
{
    // One vertex changed ends a run of new vertices: its point is no new vertex's.
    if (!isNew)
        m_started = false;
    // Mode 1 is vertex input, 2 a section at a picked point, 0 none. It is set before the CAD test
    // so that StopPointInput can undo it with or without a CAD.
    m_inputMode = 1;
    m_inputCode = cadPoint;
    m_received = 0;
    if (!m_cad)
        return;
    if (isNew)
        m_editor->StartNewRowsInput(-1, 1, 1000000, cadPoint, tx("Inserimento livelletta"), tx("Nuovo vertice"));
    else
        // The vertex's point belongs to the row it was asked for: another row chosen ends the
        // input, the row as filed.
        m_editor->StartRowInput(-1, 0, 1, cadPoint, tx("Inserimento livelletta"), tx("Modifica vertice"), [this] { StopPointInput(); });
}

// Ends whichever input is running and returns at once when there is none, so it can be called
// freely before other commands.
void TFormMODLIV::StopPointInput()
{
    if (m_inputMode <= 0)
        return;
    ui->new_butt->setChecked(false);
    m_received = 0;
    m_started = false;
    // Cleared before messages are let through, so a second call arriving there returns straight
    // away, and registerReceiver then listens for plain picks.
    m_inputMode = m_inputCode = 0;
    platform::winmsg::letMessagesThrough();
    m_editor->EndPointInput();
    registerReceiver();
}

// With no input running the form listens for picks that select a vertex; during an input, for that
// input's own code.
void TFormMODLIV::registerReceiver()
{
    m_editor->Listen(m_inputMode == 0 ? cadPick : m_inputCode);
}

void TFormMODLIV::gridMODSEZEnter()
{
    registerReceiver();
}

void TFormMODLIV::cad_buttClick()
{
    m_editor->SwitchCad(ui->cad_butt->isChecked(), true, m_inputMode == 0 ? cadPick : m_inputCode);
}

// Handles one code from the CAD, with the cursor position read at that moment.
void TFormMODLIV::Edit_ricevKeyPress(int code)
{
    const foundation::TCadPoint at = m_editor->ReadCursor();
    const double x = at.x, yw = at.y;
    const double e = Exaggeration();
    // Back from drawn height to level: y = 125 at ratio 10 is level 12.5. A ratio of 0 cannot be
    // divided by, so the height is taken as it is.
    const double y = e != 0 ? yw / e : yw;
    switch (code) {
    case cadPoint:
        // A point of the new vertices' input goes into a row opened for it, a vertex changed by
        // "Modifica vertice" into its own row (made current again where a redraw went), or into
        // none once that input ended.
        if (m_started ? m_editor->PointRow([this](int r) { PrefillNewVertex(r); }) < 1 : m_editor->RowInputPoint() < 1)
            break;
        ui->Edit_Prog->setText(foundation::FloatToText3(x));
        ui->Edit_N1->setText(foundation::FloatToText3(y));
        // Confirmed like typed values, so the sequence check and slope mode apply to CAD points
        // too, and in a run the next row opens.
        RETURN_BUTTClick();
        break;
    case cadPick:
        m_editor->SelectPicked(NearestVertexRow(x, y), VertexCount(), [this](int r) { selectRow(r); }, [this](int r) {
            const TRpoint p = VertexDrawPoint(r);
            return foundation::TCadPoint{p.x, p.y, p.z};
        });
        break;
    case cadCountedPoint:
        ++m_received;
        if (m_inputMode == 2)
            SectionAtPick(x, y);
        break;
    case cadInputDone:
        // The row proposed but not given a point is swept. This has to precede StopPointInput,
        // which sets the mode back to 0.
        if (m_inputMode == 1)
            RemoveBlankRows();
        StopPointInput();
        break;
    default:
        break;
    }
}

// --- radius ----------------------------------------------------------------------------------

void TFormMODLIV::edit_raggioEnter()
{
    // Axes of another kind get the message, and the focus goes to the grid so that nothing can be
    // typed into the field.
    if (m_axis.kind == 1)
        return;
    dialogs::showError(this, tx("Opzione disponibile solo per i tracciati stradali !"));
    ui->gridMODSEZ->setFocus();
}

// Smallest curve radius allowed at vertex n, from its two neighbours and the stopping distance on
// the axis. Needs n from 2 to VertexCount() - 1; edit_raggioKeyPress checks this first.
TRadiusCheck TFormMODLIV::MinimumCurveRadius(int n) const
{
    const TGradeVertex a = GetVertexRow(n - 1), b = GetVertexRow(n), c = GetVertexRow(n + 1);
    TPercors *path = m_sections ? m_sections->AxisPath() : nullptr;
    const int category = m_sections ? m_sections->RoadCategory() : -1;
    // Stays an empty function when there is no path. Otherwise it holds the raw path pointer,
    // which only has to last for the call below.
    TStoppingDistance stopping;
    if (path)
        stopping = [path, category](double grade, double s, int &speed) { return path->StoppingDistanceAt(category, grade, s, speed); };
    // The qualifier is needed: inside the class the bare name would find this method, not the free
    // function.
    return alignment::MinimumCurveRadius(n, a.progressive, a.elevation, b.progressive, b.elevation, c.progressive, c.elevation, stopping);
}

// Checks the radius typed, then confirms the vertex through RETURN_BUTTClick. On the first and
// last vertex it only resets the field and files nothing.
void TFormMODLIV::edit_raggioKeyPress()
{
    const int r = currentRow();
    if (r < 2 || r > VertexCount() - 1) {
        // The ends of a grade line carry no vertical curve: the radius goes, and the status line
        // says why.
        ui->edit_raggio->Setvalore(0);
        ui->label_stato->setText(tx("Raggio") + QStringLiteral(" = 0 : ") + tx("Sui vertici estremi non è possibile definire raccordi"));
        return;
    }
    ui->label_stato->clear();
    // Without the sections of a road axis there is no path to check the radius against.
    if (m_sections && m_sections->AxisPath()) {
        const TRadiusCheck check = MinimumCurveRadius(r);
        // A minimum under 10 is not offered as a correction; its report is shown and the typed
        // radius goes on. Otherwise, with 500 typed and a minimum of 1200, Yes puts 1200 in the
        // field and No keeps 500.
        if (check.minimum >= 10) {
            if (ui->edit_raggio->Getvalore() < check.minimum &&
                dialogs::messageBox(this, check.report + kCrLf + tx("Raggio inferiore al minimo ammissibile, vuoi correggerlo ?"),
                                    QString(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No) == dialogs::Yes)
                ui->edit_raggio->Setvalore(check.minimum);
        } else {
            dialogs::showError(this, check.report);
        }
    }
    ui->gridMODSEZ->setFocus();
    RETURN_BUTTClick();
}

// --- terrain-model profiles ------------------------------------------------------------------

void TFormMODLIV::BuildTerrainProfileMenu()
{
    // Rebuilt per axis, since the profile files are named after axis and layer; only layers whose
    // file exists get an entry.
    m_dtmMenu->clear();
    for (int i = 0; i < static_cast<int>(m_layers.size()); ++i) {
        const QString file = foundation::ProfileFromDtmFileName(m_fileName, m_axis.name, LayerName(i));
        if (m_fileName.isEmpty() || !QFileInfo::exists(file))
            continue;
        QAction *a = m_dtmMenu->addAction(LayerName(i));
        a->setCheckable(true);
        // The entry carries its layer index because its position can differ: with files for layers
        // 0 and 2 only, the second entry stands for layer 2.
        a->setData(i);
    }
    ui->butt_poligDTM->setEnabled(!m_dtmMenu->actions().isEmpty());
}

void TFormMODLIV::TerrainProfileItemClick(QAction *item)
{
    // At most one profile is checked. The clicked entry keeps the state Qt gave it, so clicking
    // the checked one switches all of them off.
    for (QAction *a : m_dtmMenu->actions())
        if (a != item)
            a->setChecked(false);
    Refresh(false);
}

// --- refresh ---------------------------------------------------------------------------------

void TFormMODLIV::Refresh(bool zoom)
{
    // Redraws the form's drawing from the grid and then has the CAD repaint. The selection returns
    // to the first vertex.
    platform::winmsg::letMessagesThrough();
    if (VertexCount() > 0)
        selectRow(1);
    m_redrawFlag = false;
    {
        // The guard raises the flag again even if Redraw throws; left down, it would stay so for
        // later redraws.
        auto restore = qScopeGuard([this] { m_redrawFlag = true; });
        Redraw(false);
    }
    m_editor->RedrawCad(zoom);
}

void TFormMODLIV::ResetRowsAndRefresh(bool zoom)
{
    Refresh(zoom);
}

// --- window ----------------------------------------------------------------------------------

void TFormMODLIV::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { FormShow(); });
}

void TFormMODLIV::FormShow()
{
    // Closing releases the CAD, so the link is set up again each time the window is shown,
    // according to the state of cad_butt.
    cad_buttClick();
}

bool TFormMODLIV::FormCloseQuery()
{
    // Moving the focus to the grid makes a panel field being edited lose it, and the events this
    // raises are handled before closing goes on.
    ui->gridMODSEZ->setFocus();
    platform::winmsg::letMessagesThrough();
    return true;
}

// Saves according to the answer, then lets go of the CAD. False means the window has to stay.
bool TFormMODLIV::FormClose(foundation::TSaveAnswer answer)
{
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        setEnabled(false);
        // Runs when the block is left, also by the early return or an exception, so a failed save
        // does not leave a disabled window with a wait cursor.
        auto restore = qScopeGuard([this] {
            QApplication::restoreOverrideCursor();
            setEnabled(true);
        });
        // Saved first: a save that failed keeps the window with its rows and its CAD link.
        if (!SaveGradeLine(answer))
            return false;
    }
    // In this order, because ending an input still goes through the editor's CAD link.
    StopPointInput();
    m_editor->ReleaseCad();
    return true;
}

// The question is put only when there is something to save; otherwise the answer is taken as
// Discard and the window closes without asking.
void TFormMODLIV::closeEvent(QCloseEvent *event)
{
    // Asked while the window may still stay: Annulla keeps it open as it was.
    m_editor->GuardSaveClose(
        event, [this] { return FormCloseQuery(); },
        [this] { return changesToSave() ? m_editor->AskSaveChanges() : foundation::TSaveAnswer::Discard; },
        [this](foundation::TSaveAnswer answer) { return FormClose(answer); });
}

// Only watches: the event goes on to the base class, so the radius field still receives its focus
// normally.
bool TFormMODLIV::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edit_raggio && event->type() == QEvent::FocusIn)
        platform::handlers::guarded(this, [this] { edit_raggioEnter(); });
    return QWidget::eventFilter(watched, event);
}

} // namespace alignment
