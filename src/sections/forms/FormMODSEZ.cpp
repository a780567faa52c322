/*
 * Edits the points of one section layer and keeps a grid, an entry panel and a CAD drawing in
 * step. The points live in m_editor; the grid is refilled from it and the drawing is erased and
 * replayed from it. Codes from the CAD arrive in Edit_ricevKeyPress, which fills the panel and
 * confirms it as the button does. Two more pages show the points as partial distances, converted
 * as the pages change. OpenSection starts a file, LoadSection moves to another section, and
 * changes leave through SaveLayer and WriteLayer.
 */
#include "sections/forms/FormMODSEZ.h"

#include "ui_FormMODSEZ.h"

#include "foundation/widgets/GridEditor.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/U_TRedit.h"
#include "foundation/widgets/d_input_reale.h"
#include "foundation/widgets/DrawBatch.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"
#include "sections/core/DerivedRecord.h"
#include "sections/core/MountedLevels.h"
#include "sections/core/SectionDrawing.h"
#include "sections/core/SectionsStore.h"
#include "foundation/core/ETerravox.h"
#include "sections/core/SiblingExports.h"
#include "sections/forms/DialogoCopiaQuote.h"
#include "sections/forms/FormArchivioSezioniTipo.h"
#include "sections/forms/DialogoGradonature.h"
#include "sections/forms/SectionsCad.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <cmath>

namespace sections {

using drawing::TranslateText;
using foundation::TSectionRecord;
using foundation::TStringGrid;
using platform::handlers::connectHandler;

namespace {

// These codes reach Edit_ricevKeyPress. A vertex input sends kPointCode, a click on the drawing
// with no input running sends kPickCode, and the two-point tools send kCountedPointCode for each
// point. kInputEndedCode then closes the input, and kExtractedCode says that extracted points can
// be fetched.
constexpr int kPointCode = 40;
constexpr int kPickCode = 41;
constexpr int kCountedPointCode = 252;
constexpr int kInputEndedCode = 253;
constexpr int kExtractedCode = 254;

// One input runs at a time, held in m_editor.InputMode with its code in InputCode. The mode
// decides what the end of an input does with the points counted; kNoInput means that drawing
// clicks only choose a row.
enum TInputMode { kNoInput = 0, kVertexInput = 1, kClipBoxInput = 2, kBoxSelection = 3, kLevelTranslation = 4, kVertexTranslation = 5 };

// The partial grids are edited in place; their editors report their keys to the window, which
// refuses what is no number.
class TPartialDelegate : public QStyledItemDelegate
{
public:
    // The filter is the window itself, which is not owned here.
    TPartialDelegate(QObject *keyFilter, QObject *parent) : QStyledItemDelegate(parent), m_filter(keyFilter) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) {
            // The event filter sees the editor and not the cell, so the editor carries its column
            // with it. Without this property the keys typed in an open cell would not be checked
            // at all.
            editor->setProperty("partialColumn", index.column());
            editor->installEventFilter(m_filter);
        }
        return editor;
    }

private:
    QObject *m_filter;
};

QString deleteQuestion(int first, int last)
{
    return TranslateText(QStringLiteral("Saranno cancellate le righe n°")) + u' ' + QString::number(first) + QStringLiteral(" ; ")
           + QString::number(last) + QStringLiteral("?  ");
}

// First and last selected data rows of a grid; {0, 0} without a selection.
std::pair<int, int> selectedRows(const TStringGrid *grid)
{
    // Several separate ranges are merged into the one span that covers them, and rows between them
    // count as selected. Qt rows start at 0 and the grid's data rows at 1: Qt ranges 1..2 and 5..5
    // give {2, 6}.
    const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
    if (ranges.isEmpty())
        return {0, 0};
    int first = ranges.first().topRow() + 1, last = ranges.first().bottomRow() + 1;
    for (const auto &r : ranges) {
        first = std::min(first, r.topRow() + 1);
        last = std::max(last, r.bottomRow() + 1);
    }
    return {first, last};
}

// A cell of the grid is being edited: the focus is on its editor.
bool editingIn(const TStringGrid *grid)
{
    const QWidget *f = QApplication::focusWidget();
    return f && f != grid && grid->isAncestorOf(f);
}

} // namespace

// The order matters: the widgets must exist before handlers are bound to them, and FormCreate ends
// in ResetForFile, whose grid refresh already uses the m_gridEditor made by bindHandlers.
TFormMODSEZ::TFormMODSEZ(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::FormMODSEZ>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defined here because the unique_ptr holding the Ui class needs the full type to delete it, and
// the full type comes from ui_FormMODSEZ.h.
TFormMODSEZ::~TFormMODSEZ() = default;

void TFormMODSEZ::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { Redraw(false); });
    connectHandler(ui->cad_butt, &QToolButton::clicked, this, [this] { cad_buttClick(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(true); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->Butt_clippBox, &QToolButton::clicked, this, [this] { Butt_clippBoxClick(); });
    connectHandler(ui->Butt_monta_tipo, &QToolButton::clicked, this, [this] { foundation::RunSaveAction([this] { Butt_monta_tipoClick(); }); });
    connectHandler(ui->butt_SLQ, &QToolButton::clicked, this, [this] { butt_SLQClick(); });
    connectHandler(ui->Butt_Gradonature, &QToolButton::clicked, this, [this] { Butt_GradonatureClick(); });
    connectHandler(ui->Butt_copia_quoteStrato, &QToolButton::clicked, this, [this] { Butt_copia_quoteStratoClick(); });
    connectHandler(ui->butt_selTutto, &QToolButton::clicked, this, [this] { butt_selTuttoClick(); });
    connectHandler(ui->butt_selBox, &QToolButton::clicked, this, [this] { butt_selBoxClick(); });
    connectHandler(ui->buttTraslaQuota, &QToolButton::clicked, this, [this] { startTranslation(kLevelTranslation); });
    connectHandler(ui->butt_traslaNodi, &QToolButton::clicked, this, [this] { startTranslation(kVertexTranslation); });
    connectHandler(ui->Butt_Estrai_Punti_Da_CAD, &QToolButton::clicked, this, [this] { Butt_Estrai_Punti_Da_CADClick(); });
    connectHandler(ui->Inserisci1, &QAction::triggered, this,
                   [this] { foundation::TGridEditor::InsertOnce(ui->new_butt, [this] { new_buttClick(true); }); });
    connectHandler(ui->Elimina1, &QAction::triggered, this, [this] { del_buttClick(); });
    connectHandler(ui->Modifica1, &QAction::triggered, this, [this] { Modifica1Click(); });
    connectHandler(ui->NuovaQuota1, &QAction::triggered, this, [this] { buttNewParzialiClick(); });
    connectHandler(ui->EliminaQuote1, &QAction::triggered, this, [this] { delParzialiClick(); });
    for (QToolButton *b : {ui->buttNewParzialiSx, ui->buttNewParzialiDx})
        connectHandler(b, &QToolButton::clicked, this, [this] { buttNewParzialiClick(); });
    for (QToolButton *b : {ui->delParzialiSx, ui->delParzialiDx})
        connectHandler(b, &QToolButton::clicked, this, [this] { delParzialiClick(); });
    // Qt reports rows from 0 and the rest of the class counts data rows from 1, hence the + 1.
    // When no cell is current Qt reports -1, which becomes row 0.
    connectHandler(ui->gridMODSEZ, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { gridMODSEZSelectCell(row + 1); });
    connectHandler(ui->gridMODSEZ, &QTableWidget::cellDoubleClicked, this, [this](int, int) { Modifica1Click(); });
    connectHandler(ui->gridMODSEZ, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addActions({ui->Inserisci1, ui->Elimina1, ui->Modifica1});
        menu.exec(ui->gridMODSEZ->viewport()->mapToGlobal(at));
    });
    for (TStringGrid *g : {ui->GrigliaSx, ui->GrigliaDx}) {
        connectHandler(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint &at) {
            QMenu menu(this);
            menu.addActions({ui->NuovaQuota1, ui->EliminaQuote1});
            menu.exec(g->viewport()->mapToGlobal(at));
        });
        connectHandler(g, &QTableWidget::currentCellChanged, this, [this, g](int, int, int, int) { partialSelectCell(g); });
        // setItemDelegate does not take ownership, so the grid is given as parent and deletes its
        // delegate.
        g->setItemDelegate(new TPartialDelegate(this, g));
        g->installEventFilter(this);
    }
    // Qt signals after the page has turned, so m_page still holds the page being left and is read
    // before it is overwritten. The data are converted for the page left first, and only then is
    // the CAD switched for the page entered.
    connectHandler(ui->Pagine, &QTabWidget::currentChanged, this, [this](int entering) {
        const int leaving = m_page;
        m_page = entering;
        PagineChanging(leaving);
        PagineChange(entering);
    });
    connectHandler(ui->gridMODSEZ->horizontalHeader(), &QHeaderView::sectionResized, this,
                   [this](int, int, int) { foundation::AlignPanelToGridColumns(*ui->gridMODSEZ, *ui->pannellobasso); });
    m_gridEditor = new foundation::TGridEditor(this, ui->gridMODSEZ);
    // No to the save question: the section drawn as its layers hold it, not as it was changed.
    m_gridEditor->OnChangesGivenUp([this] {
        // The old drawing is erased first, then the layers are read again without drawing, and the
        // last step draws them once.
        DrawLayers(true);
        LoadLayers(false);
        Redraw(false);
    });
    m_gridEditor->GuardConfirmButton(ui->RETURN_BUTT);
    m_gridEditor->SetGridKeys(
        ui->Edit_SEZIONE, [this] { ui->Inserisci1->trigger(); }, [this] { ui->Elimina1->trigger(); }, [this] { gridMODSEZEnter(); });
    m_gridEditor->SetConfirmKeys({ui->Edit_SEZIONE, ui->Edit_Prog, ui->Edit_N1}, [this] { RETURN_BUTTClick(); });
    m_gridEditor->BindPanel(ui->label_riga, {{1, ui->Edit_SEZIONE}, {2, ui->Edit_Prog}, {3, ui->Edit_N1}});
    // The rows' life: a new point is a blank row until confirmed.
    foundation::TRowStore rows;
    rows.count = [this] { return m_editor.PointCount(); };
    rows.isNew = [this](int r) { return m_editor.IsBlankRow(r); };
    // The grid editor needs to know whether rows went. RemoveBlankRows is not asked for this, so
    // the point counts before and after are compared: 8 before and 7 after gives true.
    rows.sweep = [this] {
        const int before = m_editor.PointCount();
        m_editor.RemoveBlankRows();
        return m_editor.PointCount() != before;
    };
    rows.open = [this](int after) { return m_editor.InsertBlankRow(after); };
    rows.refresh = [this] { RefreshPointGrid(); };
    rows.show = [this](int r) { gridMODSEZSelectCell(r); };
    // Only the address of the object handed back by the grid editor is kept. RemoveBlankRows,
    // InsertBlankRow and RETURN_BUTTClick use it without a null test, so this binding must stay in
    // the constructor's path.
    m_rowLife = &m_gridEditor->BindRowLife(std::move(rows));
    // The codes its inputs send their points with: taken only as points of an input it runs.
    m_gridEditor->DeclareInputCodes({kPointCode, kCountedPointCode});
    // The CAD is handed over as a function that reads m_cad at each call, so AttachCad may come
    // later than this binding or replace the pointer.
    m_gridEditor->BindCad(
        ui->Edit_ricev, [this] { return m_cad; },
        [this](std::int32_t status, const char *member) { CadCheck(m_cad, status, QString::fromLatin1(member)); },
        [this](int code) { Edit_ricevKeyPress(code); }, [] { return foundation::ProgramDataFile(QStringLiteral(".WCP")); });
}

void TFormMODSEZ::FormCreate()
{
    foundation::PrepareForm(this);
    const int rowHeight = fontMetrics().height() + 7;
    for (TStringGrid *g : {ui->gridMODSEZ, ui->GrigliaSx, ui->GrigliaDx})
        g->verticalHeader()->setDefaultSectionSize(rowHeight);
    // The points grid is read-only and chosen by whole rows, since its values are changed through
    // the panel below it. The two partial grids are edited in their cells, where the delegate and
    // the event filter check the keys.
    ui->gridMODSEZ->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->gridMODSEZ->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (TStringGrid *g : {ui->GrigliaSx, ui->GrigliaDx})
        g->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    ui->Edit_ricev->setEnabled(false);
    ResetForFile(QString(), false, true);
}

// --- binding ---------------------------------------------------------------------------------

void TFormMODSEZ::AttachCad(kelvast::IComKelvast *cadServer)
{
    m_cad = cadServer;
    if (m_cad)
        CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(false), QStringLiteral("set_mostra_nascondi_cursore_w"));
}

void TFormMODSEZ::SetLayersMenu(QMenu *menu)
{
    m_layersMenu = menu;
    syncLayerMenu();
}

// A caption's position in this list is its layer index, with separators left out and the '&' of
// the shortcuts removed. syncLayerMenu counts in the same way, and the two must stay alike.
QStringList TFormMODSEZ::layerCaptions() const
{
    QStringList names;
    if (m_layersMenu)
        for (QAction *a : m_layersMenu->actions())
            if (!a->isSeparator())
                names << QString(a->text()).remove(u'&');
    return names;
}

// Copies the menu's state into m_editor, which does not see the menu itself. It is called again
// before loading, drawing and saving, because a tick may have changed meanwhile. With the entries
// A, separator, B and B ticked, the index is 1; with none ticked it is -1, and with several the
// last one counts.
void TFormMODSEZ::syncLayerMenu()
{
    int ticked = -1;
    if (m_layersMenu) {
        int i = 0;
        for (QAction *a : m_layersMenu->actions()) {
            if (a->isSeparator())
                continue;
            if (a->isChecked())
                ticked = i;
            ++i;
        }
    }
    m_editor.SetLayerMenu(layerCaptions(), ticked);
}

// A null pointer or a form of another class both give no archive, and the mounting button is then
// hidden. m_templatesAlive is set along with the plain pointer, and the methods test it first to
// drop m_templates once the form is gone.
void TFormMODSEZ::SetTemplateArchive(QWidget *form)
{
    m_templates = qobject_cast<TFormArchivioSezioniTipo *>(form);
    m_templatesAlive = m_templates;
    ui->Butt_monta_tipo->setVisible(m_templates != nullptr);
}

// --- template mounting -----------------------------------------------------------------------

namespace {

// The family must match exactly, capitals included, and the number must be above 0. Otherwise the
// section counts as having no template to mount.
bool mountedWithTemplate(const TSectionRecord &record)
{
    return record.TemplateFamily == QStringLiteral("STANDARD") && record.TemplateNumber > 0;
}

// True when the report says more than the headings of the parts generated.
bool reportHasProblems(const QString &report)
{
    QStringList headings;
    for (const char *part : {"GENERAZIONE RILEVATO", "GENERAZIONE TRINCEA", "GENERAZIONE VIADOTTO", "GENERAZIONE GALLERIA"})
        headings << TranslateText(QString::fromLatin1(part)) + QStringLiteral(" :");
    for (const QString &line : report.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (!headings.contains(line))
            return true;
    return false;
}

} // namespace

// Gives the archive all it needs to fit a template: the ground, the road data, the record and the
// level of the current layer. Callers must have checked m_templates first, and must call this
// before SelectTemplate.
void TFormMODSEZ::prepareMount()
{
    const TSectionRecord &record = m_editor.GetSection();
    const TSectionRoadData road = m_editor.ReadRoadData();
    // The ground as stored: the clipping does not trim what the template is fitted on.
    const foundation::TlistSezione *ground = m_editor.StoredLayerList(0);
    m_templates->SetPreviewMode(false);
    m_templates->SetMountContext(ground, road, record, foundation::SectionLevelByIndex(m_editor.CurrentLayerIndex(), record));
}

// Moves a finished mounting into the editor: its points fill the grid at once, while the rest is
// held until the layer is saved. Call it only after Generated() has said yes.
void TFormMODSEZ::takeMountResult()
{
    foundation::TlistSezione generated;
    TSectionEditor::TPendingMount mount;
    m_templates->TakeMountResult(&generated, mount.road, mount.walls);
    // The road data, walls, mounted level and the record of the line's sources go into the
    // store with the line when it is saved: a mounting answered "No" writes nothing.
    mount.layer = m_editor.CurrentLayerIndex();
    mount.templateDigest = TDerivedRecord::TemplateDigest(m_templates->Template());
    m_editor.HoldMount(mount);
    m_editor.FillGridFromList(generated);
    RefreshPointGrid();
}

bool TFormMODSEZ::hasMountLevel(const TSectionRecord &record)
{
    // The grade line file is found from the sections file and opened at each call, so its present
    // content is what counts.
    foundation::TBigIniFile gradeLines(GradeLinesFileOf(m_editor.SectionsFile()));
    return HasLayerLevel(record, m_editor.CurrentLayerIndex(), m_editor.LayerName(m_editor.CurrentLayerIndex()), gradeLines);
}

// Mounts without a dialog and returns a report that begins with the section's name. The text is
// empty when there is no archive or the ground layer, index 0, is current. The save at the end
// goes through AskSaveLayer, so it asks nothing when the editor is unattended.
QString TFormMODSEZ::MountTemplate()
{
    if (!m_templatesAlive)
        m_templates = nullptr;
    QString result;
    // A section of an axis without a level of the layer (beyond its grade line's ends) has
    // nothing to be mounted on: it is named and left as it was.
    if (m_templates && m_editor.CurrentLayerIndex() > 0 && !hasMountLevel(m_editor.GetSection()))
        return m_editor.GetSection().Name + QStringLiteral("\r\n") + NoProjectLevelText();
    TClipping clipping = m_editor.GetClipping();
    clipping.Flag = 0;
    m_editor.SetClipping(clipping);
    syncLayerMenu();
    if (!m_templates || m_editor.CurrentLayerIndex() == 0)
        return result;
    prepareMount();
    const TSectionRecord record = m_editor.GetSection();
    result = record.Name + QStringLiteral("\r\n");
    // prepareMount has already run, but no points have been generated. The layer still goes
    // through SaveLayer, so changes made earlier are not passed over.
    if (!mountedWithTemplate(record)) {
        result += TranslateText(QStringLiteral("ERRORE SEZIONE TIPO NON DEFINITA"));
        SaveLayer();
        return result;
    }
    m_templates->SelectTemplate(record.TemplateNumber);
    result += m_templates->TakeMessages();
    // A template that did not fit leaves the section's layer as it was; the report says why.
    if (!m_templates->Generated()) {
        // The messages may or may not end with a line break; one is added only if needed, so the
        // closing text stands on its own line without a blank one before it.
        if (!result.endsWith(QStringLiteral("\r\n")))
            result += QStringLiteral("\r\n");
        return result + TranslateText(QStringLiteral("SEZIONE NON MONTATA"));
    }
    takeMountResult();
    SaveLayer();
    return result;
}

// The mounting with a dialog. The checks run from the silent to the spoken: no archive or no
// template returns without a word, while the ground layer and a missing level are told to the
// user. Nothing is written to the store here; the result waits in the grid for a save.
void TFormMODSEZ::Butt_monta_tipoClick()
{
    if (!m_templatesAlive)
        m_templates = nullptr;
    TClipping clipping = m_editor.GetClipping();
    clipping.Flag = 0;
    m_editor.SetClipping(clipping);
    syncLayerMenu();
    TSectionRecord record = m_editor.GetSection();
    if (!m_templates || !mountedWithTemplate(record))
        return;
    if (m_editor.CurrentLayerIndex() == 0) {
        platform::dialogs::showError(this, TranslateText(QStringLiteral("Selezionare uno strato diverso da - TERRENO - !")));
        return;
    }
    if (!hasMountLevel(record)) {
        platform::dialogs::showError(this, record.Name + QStringLiteral(" : ") + NoProjectLevelText());
        return;
    }
    // The crossfall the section holds may be older than its axis's nodes: offered for update
    // before the road data are read, as for every mounting.
    if (m_beforeMounting) {
        m_beforeMounting(record);
        // The callback runs outside code, during which the archive form may go, so it is tested
        // again before prepareMount uses it.
        if (!m_templatesAlive)
            return;
    }
    prepareMount();
    m_templates->SelectAxisByName(record.Axis);
    m_templates->SelectTemplate(record.TemplateNumber);
    m_templates->SetNumberField(record.TemplateNumber);
    // The user may choose or edit a template; only "Applica modifiche" (OK) takes the result.
    if (platform::dialogs::execDialog(*m_templates) != QDialog::Accepted) {
        // Cancel leaves the points as they were. The messages are still taken from the archive,
        // and their text is dropped.
        m_templates->TakeMessages();
        return;
    }
    const QString report = m_templates->TakeMessages();
    // A template that did not fit leaves the section as it was: the report says why.
    if (!m_templates->Generated()) {
        // The dialog may have interrupted the CAD input, so the CAD switch is applied again, here
        // and on the successful path.
        cad_buttClick();
        platform::dialogs::showWarning(this, report + TranslateText(QStringLiteral("SEZIONE NON MONTATA")));
        return;
    }
    // Read while the result is still with the archive, before takeMountResult takes it.
    const bool failed = m_templates->RoadData().SectionKind == 0;
    takeMountResult();
    // The dialog lets the user move to another template, so the number is read back from the
    // archive and not kept from the record. m_editor gets the record only after the mounting, for
    // which the earlier one was the context.
    record.TemplateNumber = m_templates->CurrentTemplate();
    m_editor.SetSection(record);
    // The section's row takes the template when the mounting is saved.
    m_chosenTemplate = std::pair{record.Code, record.TemplateNumber};
    Redraw(false);
    cad_buttClick();
    if (failed || reportHasProblems(report))
        platform::dialogs::showWarning(this, report);
}

// Fills the items from the section's template, and leaves the list empty if there is no archive or
// template. It loads the template into the archive, so whatever template was there before is
// replaced.
void TFormMODSEZ::TemplateQuantities(TQuantityItems &items)
{
    if (!m_templatesAlive)
        m_templates = nullptr;
    items.clear();
    const TSectionRecord record = m_editor.GetSection();
    if (!m_templates || !mountedWithTemplate(record))
        return;
    m_templates->LoadTemplate(record.TemplateNumber);
    double left = 0.0;
    double right = 0.0;
    // The width comes from the ends of layer 1, whose list counts from 1. Points at -6.5, 0 and
    // 7.2 give left -6.5 and right 7.2; fewer than two points leave both at 0.
    if (const foundation::TlistSezione *project = m_editor.LayerList(1); project && project->count() >= 2) {
        foundation::TSectionPoint first, last;
        project->GetItem(1, first);
        project->GetItem(project->count(), last);
        left = first.progressive;
        right = last.progressive;
    }
    const TSectionRoadData road = m_editor.ReadRoadData();
    m_templates->SetMountContext(nullptr, road, record, record.Levels[1]);
    m_templates->QuantityFormulas(items, left, right);
}

// Sends the current layer to the slope program as two lists of equal length, where offset i
// belongs to level i. The list is rebuilt first so that it follows the rows now in the grid. A
// missing layer gives empty lists.
void TFormMODSEZ::butt_SLQClick()
{
    m_editor.RebuildCurrentList();
    const foundation::TlistSezione *list = m_editor.LayerList(m_editor.CurrentLayerIndex());
    std::vector<double> offsets;
    std::vector<double> levels;
    for (int i = 1; list && i <= list->count(); ++i) {
        foundation::TSectionPoint p;
        list->GetItem(i, p);
        offsets.push_back(p.progressive);
        levels.push_back(p.elevation);
    }
    const TSectionRecord &record = m_editor.GetSection();
    try {
        if (ExportSlopeProfile(m_editor.SectionsFile(), record.Name, record.Axis, record.Comment, offsets, levels)
            == TSiblingExportStatus::NotInstalled)
            platform::dialogs::showError(this, TranslateText(QStringLiteral("Selvax NON INSTALLATO")));
    } catch (const foundation::ETerravox &e) {
        platform::dialogs::showError(this, e.message());
    }
}

// Gives the sheets the foundation value of the mounted template, or nullopt when there is none.
// Here the family is compared without regard to capitals or outer spaces. Loading the template
// changes the one the archive holds.
TMountedWallFoundation TFormMODSEZ::mountedWallFoundation()
{
    TFormArchivioSezioniTipo *archive = m_templatesAlive ? m_templates : nullptr;
    const TSectionRecord &section = m_editor.GetSection();
    if (!archive || section.TemplateFamily.trimmed().compare(QStringLiteral("STANDARD"), Qt::CaseInsensitive) != 0
        || section.TemplateNumber <= 0)
        return std::nullopt;
    archive->LoadTemplate(section.TemplateNumber);
    return archive->Template().Value("TRINCHFONDAZIONE@");
}

// Brings the window back to its starting state for a file, or for none when the path is empty. The
// template archive is dropped as well, so whoever opens a file must call SetTemplateArchive again
// afterwards. The clipping button stays off until SetRelatedFrames is called.
void TFormMODSEZ::ResetForFile(const QString &path, bool unattended, bool redrawOnLoad)
{
    m_letGo = false;
    syncLayerMenu();
    ui->Butt_clippBox->setEnabled(false);
    ui->new_butt->setChecked(false);
    {
        // Signals are held back because turning the page would run PagineChanging, which would
        // write the old partial distances into the points. The handler that keeps m_page is silent
        // too, so m_page is set by hand.
        const QSignalBlocker block(ui->Pagine);
        ui->Pagine->setCurrentIndex(0);
        m_page = 0;
    }
    SetTemplateArchive(nullptr);
    ui->cad_butt->setChecked(true);
    m_editor.ResetForFile(path, unattended, redrawOnLoad);
    if (m_cad)
        CadCheck(m_cad, m_cad->put_StringaComandi(QString()), QStringLiteral("put_StringaComandi"));
    RefreshPointGrid();
    fillPartialGrids();
}

// --- the current section ---------------------------------------------------------------------

void TFormMODSEZ::OpenSection(const QString &path, const TSectionRecord &record)
{
    ui->new_butt->setChecked(false);
    syncLayerMenu();
    m_editor.SetSection(record);
    setWindowTitle(m_editor.OpenCaption());
    if (m_cad)
        CadCheck(m_cad, m_cad->Nuovo_disegno(foundation::ProgramDataFile(QStringLiteral(".DIS"))),
                 QStringLiteral("Nuovo_disegno"));
    ResetForFile(path, false, true);
    LoadLayers(m_editor.RedrawOnLoad());
    show();
}

// Moves to another section without resetting the file, the page or the archive. A template chosen
// but not saved belongs to the section being left, so it is dropped first.
void TFormMODSEZ::LoadSection(const TSectionRecord &record)
{
    m_chosenTemplate.reset();
    syncLayerMenu();
    m_editor.SetSection(record);
    setWindowTitle(m_editor.OpenCaption());
    LoadLayers(m_editor.RedrawOnLoad());
}

// Changes only the record and the title; the points of the layers are not read. Use LoadSection
// when the grid and the drawing must follow.
void TFormMODSEZ::SetSection(const TSectionRecord &record)
{
    syncLayerMenu();
    m_editor.SetSection(record);
    setWindowTitle(m_editor.SetSectionCaption());
}

void TFormMODSEZ::SetSectionAndRowCount(const TSectionRecord &record, int rows)
{
    m_editor.SetSectionAndRowCount(record, rows);
    RefreshPointGrid();
}

// Reads the layers into m_editor and passes on what they bring: the commands go to the CAD, the
// points to the grid, and row 1 to the panel. A damage message is asked for after the reading,
// since it tells how that reading went.
void TFormMODSEZ::LoadLayers(bool redraw)
{
    syncLayerMenu();
    const QString commands = m_editor.LoadLayers();
    if (const QString damage = m_editor.LoadDamageMessage(); !damage.isEmpty())
        platform::dialogs::showError(this, damage);
    if (m_cad)
        CadCheck(m_cad, m_cad->put_StringaComandi(commands), QStringLiteral("put_StringaComandi"));
    RefreshPointGrid();
    if (m_editor.PointCount() > 0)
        selectPointRow(1);
    // Pending paints and timers are handled here while clicks and keys wait in the queue, so no
    // user action can start in the middle of a load.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Drawing makes the area report on its way through DrawLayers; without drawing it has to be
    // asked for here.
    if (redraw)
        RedrawAll(true);
    else if (isVisible())
        showAreaReport();
}

// The commands stored with the section live in the CAD, so they are fetched before each comparison
// or save. Without a CAD the text is empty.
QString TFormMODSEZ::drawingCommands()
{
    syncLayerMenu();
    QString commands;
    if (m_cad)
        CadCheck(m_cad, m_cad->get_StringaComandi(&commands), QStringLiteral("get_StringaComandi"));
    return commands;
}

// The order of the tests is a rule. A section already let go is not asked about twice, and an
// unattended run saves even when nothing changed, because that test comes before the comparison.
foundation::TSaveAnswer TFormMODSEZ::AskSaveLayer(const QString &commands)
{
    if (m_letGo)
        return foundation::TSaveAnswer::Discard;
    if (m_editor.Unattended())
        return foundation::TSaveAnswer::Save;
    // Asked only when the save would write something other than what was read.
    if (!m_editor.ChangedSinceLoad(commands))
        return foundation::TSaveAnswer::Discard;
    return foundation::AskToSave(this, TranslateText(QStringLiteral("Vuoi salvare le modifiche alla sezione ? ")), true);
}

// Saves into the editor's store and not yet on the file. The commands are fetched once, so the
// question and the writing work on the same text.
bool TFormMODSEZ::SaveLayer()
{
    const QString commands = drawingCommands();
    return SaveLayer(AskSaveLayer(commands), commands, false);
}

// Asks whether the section may be left, and may be called again without a second question: once
// m_letGo is true it returns at once and AskSaveLayer answers Discard. A hidden window has nothing
// to ask and lets the section go. ResetForFile clears the flag.
bool TFormMODSEZ::LetSectionGo(const std::function<void()> &keep)
{
    if (!isVisible() || m_letGo)
        return true;
    m_letGo = m_gridEditor->LetParentGo(
        {[this] { return m_editor.Unattended() || m_editor.ChangedSinceLoad(drawingCommands()); },
         [this] { WriteLayer(drawingCommands(), true); }, // on the file now: a write that fails keeps the section
         {}, keep, [this] { return AskSaveLayer(drawingCommands()); }});
    return m_letGo;
}

// Returns false when the window must stay, as after a cancelled question. Discard also forgets the
// chosen template, which would otherwise be reported by a later save.
bool TFormMODSEZ::SaveLayer(foundation::TSaveAnswer answer, const QString &commands, bool toFile)
{
    if (answer == foundation::TSaveAnswer::Discard)
        m_chosenTemplate.reset();
    return foundation::SaveOnAnswer(answer, [] { return true; }, [&] { WriteLayer(commands, toFile); });
}

void TFormMODSEZ::WriteLayer(const QString &commands, bool toFile)
{
    // Rows opened but not confirmed must not be stored as points, so they go first.
    if (isVisible())
        RemoveBlankRows();
    m_editor.SaveLayer(commands, toFile);
    // Done after the save, so a save that throws keeps the choice for the next try. The exchange
    // empties m_chosenTemplate before the callback runs, so a choice is reported once at most. A
    // choice {12, 3} while section 15 is open is dropped without a call.
    if (const auto chosen = std::exchange(m_chosenTemplate, std::nullopt); chosen && chosen->first == m_editor.GetSection().Code
                                                                           && m_onTemplateChosen)
        m_onTemplateChosen(chosen->first, chosen->second);
}

// Writes the whole grid anew from m_editor; row 0 holds the headings, so 8 points need 9 rows.
// Signals are blocked, which means that the panel does not follow: callers that need it to call
// selectPointRow.
void TFormMODSEZ::RefreshPointGrid()
{
    TStringGrid *g = ui->gridMODSEZ;
    const QSignalBlocker block(g);
    const int current = g->Row();
    // A selection survives a refresh that keeps the rows.
    const bool sameRows = g->RowCount() == m_editor.PointCount() + 1;
    const QList<QTableWidgetSelectionRange> selection = g->selectedRanges();
    g->SetColCount(kPointColumnCount);
    g->SetRowCount(m_editor.PointCount() + 1);
    std::vector<int> widths;
    for (int c = 0; c < kPointColumnCount; ++c) {
        g->SetCells(c, 0, PointHeaderTexts()[static_cast<std::size_t>(c)]);
        widths.push_back(PointColumnWidth(c));
    }
    for (int r = 1; r <= m_editor.PointCount(); ++r)
        for (int c = 0; c < kPointColumnCount; ++c)
            g->SetCells(c, r, m_editor.PointCell(c, r));
    m_gridEditor->FitColumns(widths);
    // The current row is set before the selection is put back, since making a row current replaces
    // the selection. A current row beyond the last point is not restored.
    if (current >= 1 && current <= m_editor.PointCount())
        g->SetRow(current);
    if (sameRows && !selection.isEmpty()) {
        g->clearSelection();
        for (const QTableWidgetSelectionRange &r : selection)
            g->setRangeSelected(r, true);
    }
    ui->label_riga->setText(QString::number(g->Row()) + u'/' + QString::number(m_editor.PointCount()));
}

int TFormMODSEZ::currentPointRow() const
{
    return ui->gridMODSEZ->Row();
}

// The signal is blocked and the handler called directly, so it runs once even when the row is
// already current, a case in which Qt sends no signal.
void TFormMODSEZ::selectPointRow(int row)
{
    {
        const QSignalBlocker block(ui->gridMODSEZ);
        ui->gridMODSEZ->SetRow(row);
    }
    gridMODSEZSelectCell(row);
}

// Selects data rows counted from 1, and skips column 0. selectRows(2, 4) marks Qt rows 1 to 3. An
// empty grid asks for 1..0 and is left alone, which SelectAllRows relies on.
void TFormMODSEZ::selectRows(int first, int last)
{
    TStringGrid *g = ui->gridMODSEZ;
    if (first < 1 || last < first)
        return;
    const QSignalBlocker block(g);
    g->clearSelection();
    g->setRangeSelected(QTableWidgetSelectionRange(first - 1, 1, last - 1, g->ColCount() - 1), true);
}

// Shows a row in the panel and moves the CAD cursor to its offset and level. Rows that are no
// points, such as the 0 of a grid without a current cell, leave the panel as it is.
void TFormMODSEZ::gridMODSEZSelectCell(int row)
{
    if (!m_editor.IsPointRow(row))
        return;
    const TPointRow p = m_editor.GetPointRow(row);
    m_gridEditor->MoveCursor({p.offset, p.level, 0});
    m_gridEditor->ShowRow(row, m_editor.PointCount(), [&](int c) { return m_editor.PointCell(c, row); });
}

void TFormMODSEZ::registerReceiver(int code)
{
    m_gridEditor->Listen(code);
}

void TFormMODSEZ::gridMODSEZEnter()
{
    // The receiving field starts disabled, so until the CAD switch has turned it on nothing is
    // listened for. A running input keeps its own code; otherwise clicks choose rows.
    if (!ui->Edit_ricev->isEnabled() || !m_cad)
        return;
    CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(true), QStringLiteral("set_mostra_nascondi_cursore_w"));
    registerReceiver(m_editor.InputMode != kNoInput ? m_editor.InputCode : kPickCode);
}

// setChecked does not send clicked, so the handler is called by hand. The same holds wherever
// cad_butt is set in code.
void TFormMODSEZ::StartCadInput()
{
    ui->cad_butt->setChecked(true);
    cad_buttClick();
}

void TFormMODSEZ::cad_buttClick()
{
    m_gridEditor->SwitchCad(ui->cad_butt->isChecked(), true, m_editor.InputMode != kNoInput ? m_editor.InputCode : kPickCode);
}

// --- drawing ---------------------------------------------------------------------------------

void TFormMODSEZ::Redraw(bool zoom)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (m_editor.PointCount() > 0)
        selectPointRow(1);
    if (!m_cad)
        return;
    CadCheck(m_cad, m_cad->Non_aggiorna_foglio(), QStringLiteral("Non_aggiorna_foglio"));
    DrawLayers(false);
    CadCheck(m_cad, m_cad->Aggiorna_foglio(), QStringLiteral("Aggiorna_foglio"));
    if (zoom)
        CadCheck(m_cad, m_cad->Zoom_ex(), QStringLiteral("Zoom_ex"));
    else
        CadCheck(m_cad, m_cad->Ridisegna(), QStringLiteral("Ridisegna"));
}

void TFormMODSEZ::RedrawAll(bool zoom)
{
    Redraw(zoom);
}

// All layers are drawn as one group whose number is kept in m_editor.DrawnGroup. The number is set
// to 0 right after the erasing, so a later call does not erase by an old number, even when only
// erasing was asked for.
void TFormMODSEZ::DrawLayers(bool eraseOnly)
{
    syncLayerMenu();
    if (isVisible())
        showAreaReport();
    if (!m_cad)
        return;
    EraseGroup(m_cad, m_editor.DrawnGroup);
    m_editor.DrawnGroup = 0;
    if (eraseOnly)
        return;
    m_editor.DrawnGroup = ReplayGroup(m_cad, LayersDrawing(m_editor));
}

// The report is made while the window shows (batch runs on a hidden editor skip it), and made
// again whenever the window is shown: the memo never keeps the areas of the section before.
void TFormMODSEZ::showAreaReport()
{
    QStringList lines;
    m_editor.AreaReport(lines);
    ui->Memo1->setPlainText(lines.join(u'\n'));
    ui->Memo1->verticalScrollBar()->setValue(0);
}

void TFormMODSEZ::DrawLevelSymbol(double x, double y, double level, double scale)
{
    if (m_cad)
        ReplayItems(m_cad, {LevelSymbolItem(m_editor, x, y, level, scale)});
}

void TFormMODSEZ::DrawTextRows(double &y, double x, double height, double width, const QStringList &texts)
{
    const std::vector<TDrawItem> items = TextRowItems(y, x, height, width, texts);
    if (m_cad)
        ReplayItems(m_cad, items);
}

void TFormMODSEZ::DrawVerticalTag(const QString &text, double x, double y, double s)
{
    if (m_cad)
        ReplayItems(m_cad, VerticalTagItems(text, x, y, s));
}

void TFormMODSEZ::DrawScaleArrows(double length, double height, double y, double x)
{
    if (m_cad)
        ReplayItems(m_cad, ScaleArrowItems(m_editor, length, height, y, x));
}

void TFormMODSEZ::DrawAreaSolids(int a, int b)
{
    const std::vector<TDrawItem> items = AreaSolidItems(m_editor, a, b);
    if (m_cad)
        ReplayItems(m_cad, items);
}

// --- sheets ----------------------------------------------------------------------------------

void TFormMODSEZ::DrawCrossSection(double &X, double &Y, int mode, double marginLeft, double marginBottom)
{
    syncLayerMenu();
    const TSheetDrawing sheet = CrossSectionSheet(m_editor, X, Y, mode, marginLeft, marginBottom, mountedWallFoundation());
    if (!m_cad || !ReplaySheet(m_cad, sheet))
        return;
    X = sheet.nextX;
    Y = sheet.nextY;
}

void TFormMODSEZ::DrawSectionSheet(double &X, double &Y)
{
    syncLayerMenu();
    const TSheetDrawing sheet = SectionSheet(m_editor, X, Y);
    if (!m_cad || !ReplaySheet(m_cad, sheet))
        return;
    X = sheet.nextX;
    Y = sheet.nextY;
}

// Opens a drawing batch that the following drawing calls go into, and must be followed by
// EndSectionGroup or AbandonSectionGroup. A batch left from before is dropped first, and updates
// are suspended before the group opens. Returns 0 without a CAD.
std::int32_t TFormMODSEZ::BeginSectionGroup()
{
    m_sectionGroup.reset();
    if (!m_cad)
        return 0;
    m_sectionGroup = std::make_unique<foundation::TDrawBatch>(m_cad);
    m_sectionGroup->suspendUpdates();
    return m_sectionGroup->openGroup(m_editor.GetSection().Name, 12);
}

// The five limits go through a struct and come back widened or not by what was laid out. They are
// written back even without a CAD or with draw false, so the call can be used for measuring.
void TFormMODSEZ::DrawCorrelatedSection(double &Xmax, double &Zmax, double &Xmin, double &Zmin, double &TitleTop, bool draw)
{
    syncLayerMenu();
    TCorrelatedExtents e{Xmax, Zmax, Xmin, Zmin, TitleTop};
    const std::vector<TDrawItem> items = CorrelatedSectionItems(m_editor, e, draw, mountedWallFoundation());
    Xmax = e.Xmax;
    Zmax = e.Zmax;
    Xmin = e.Xmin;
    Zmin = e.Zmin;
    TitleTop = e.TitleTop;
    if (m_cad)
        ReplayItems(m_cad, items);
}

// The group number is not used: the batch kept since BeginSectionGroup knows its own group.
// Without a batch only the zoom is done.
void TFormMODSEZ::EndSectionGroup(std::int32_t)
{
    if (!m_cad)
        return;
    // Whatever call fails here, the batch leaves with the group closed and the updates resumed.
    std::unique_ptr<foundation::TDrawBatch> batch = std::move(m_sectionGroup);
    if (batch) {
        batch->closeGroup();
        batch->resumeUpdates();
    }
    CadCheck(m_cad, m_cad->Zoom_ex(), QStringLiteral("Zoom_ex"));
}

// Ends a group after a failure by destroying the batch, without the closing zoom.
void TFormMODSEZ::AbandonSectionGroup()
{
    m_sectionGroup.reset();
}

// --- point editing ---------------------------------------------------------------------------

void TFormMODSEZ::RemoveBlankRows()
{
    // A current new row that goes was given up: the row it was opened after is current again
    // and the panel shows it, so that "Conferma" does not write the proposal over another row.
    m_rowLife->Sweep();
}

void TFormMODSEZ::InsertBlankRow()
{
    // After the row chosen, a row given up before it swept.
    proposePoint(m_rowLife->Open());
}

// Fills the panel only; the row stays blank until RETURN_BUTTClick writes it. The counter moves on
// at each proposal, confirmed or not: a proposal made with 7 leaves 8 for the next name.
void TFormMODSEZ::proposePoint(int row)
{
    const TPointSuggestion s = m_editor.SuggestNewPoint(row, ui->edit_prefisso->text(), ui->SPin_sezioni->value());
    ui->Edit_SEZIONE->setText(s.name);
    ui->Edit_Prog->setText(foundation::FloatToText3(s.offset));
    ui->Edit_N1->setText(foundation::FloatToText3(s.level));
    ui->SPin_sezioni->setValue(ui->SPin_sezioni->value() + 1);
}

// Opens a new row and proposes its values; with fromButton false it carries on a run after a
// confirmed point. The CAD input is started only for the first row of a run, and
// VertexInputStarted stops the later ones from starting it again. On a hidden window only the row
// is opened.
void TFormMODSEZ::new_buttClick(bool fromButton)
{
    const bool visible = isVisible();
    if (visible && fromButton && !ui->new_butt->isChecked()) {
        // "Nuovo" raised: the new row is given up, the row it was opened after is current again.
        m_editor.VertexInputStarted = false;
        EndCadInput();
        RemoveBlankRows();
        return;
    }
    InsertBlankRow();
    foundation::TGridEditor::FocusProposal(ui->Edit_Prog);
    if (visible && !m_editor.VertexInputStarted)
        StartVertexInput(true);
    m_editor.VertexInputStarted = true;
}

// Writes the panel into its row, for typed values and for CAD points alike. With "Nuovo" down it
// then opens the next row, so a series of points runs on without further clicks.
void TFormMODSEZ::RETURN_BUTTClick()
{
    // The row the bar shows: a new row left behind by another row chosen is given up first.
    const int row = m_rowLife->Target();
    if (!m_editor.IsPointRow(row))
        return;
    const TWriteResult result = m_editor.WritePointRow(row, row, ui->Edit_SEZIONE->text(), ui->Edit_Prog->Getvalore(), ui->Edit_N1->Getvalore());
    // A refused offset stops here only when there is a user to tell. A hidden window goes on to
    // the refresh, which shows the row as m_editor holds it.
    if (result == TWriteResult::OutOfOrder && isVisible()) {
        // The row, new or not, stays as it was, and the panel with what was typed.
        platform::dialogs::showError(this, WrongOffsetMessage());
        return;
    }
    RefreshPointGrid();
    ui->gridMODSEZ->setFocus();
    DrawLayers(false);
    if (isVisible()) {
        if (ui->new_butt->isChecked())
            new_buttClick(false);
        else
            ui->new_butt->setChecked(false);
    }
}

// The input is ended before the current row is read. The user may refuse the deletion, so callers
// that need an empty layer must look at PointCount afterwards.
void TFormMODSEZ::del_buttClick()
{
    ui->new_butt->setChecked(false);
    EndCadInput();
    const int current = currentPointRow();
    if (!m_editor.IsPointRow(current) ||
        !m_gridEditor->DeleteSelectedRows(current, m_editor.PointCount(), TranslateText(QStringLiteral("Saranno cancellate le righe n°")),
                                          [this](int first, int last) { m_editor.DeleteRows(first, last); }, true))
        return;
    DrawLayers(false);
}

void TFormMODSEZ::Modifica1Click()
{
    StartVertexInput(false);
}

// Sets the mode and code even without a CAD, where nothing is then started. A new run accepts
// point after point, while a change is tied to the row it was asked for and ends through
// EndCadInput when that input is given up.
void TFormMODSEZ::StartVertexInput(bool isNew)
{
    // One point changed ends a run of new points: its point is no new point's.
    if (!isNew)
        m_editor.VertexInputStarted = false;
    m_editor.InputMode = kVertexInput;
    m_editor.InputCode = kPointCode;
    m_editor.PickCount = 0;
    m_changingRow = false;
    if (!m_cad)
        return;
    const QString command = TranslateText(QStringLiteral("Inserimento strato"));
    if (isNew)
        m_gridEditor->StartNewRowsInput(-1, 1, 1000000, kPointCode, command, TranslateText(QStringLiteral("Nuovo vertice")));
    else // the point changed belongs to the row it was asked for
        m_changingRow = m_gridEditor->StartRowInput(-1, 0, 1, kPointCode, command, TranslateText(QStringLiteral("Modifica vertice")),
                                                    [this] { EndCadInput(); });
}

// Ends any input and goes back to choosing rows by clicks. The state is cleared before events are
// processed and before EndPointInput, so a call that comes back in meanwhile finds kNoInput and
// returns.
void TFormMODSEZ::EndCadInput()
{
    if (m_editor.InputMode == kNoInput)
        return;
    ui->new_butt->setChecked(false);
    m_editor.PickCount = 0;
    m_editor.VertexInputStarted = false;
    m_changingRow = false;
    m_editor.InputMode = kNoInput;
    m_editor.InputCode = 0;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_gridEditor->EndPointInput();
    registerReceiver(kPickCode);
}

// The cursor is read once at the start, so the position belongs to the code being handled. Both
// row lookups return less than 1 when the point has no row to go to, and it is then ignored.
void TFormMODSEZ::Edit_ricevKeyPress(int code)
{
    if (!m_cad)
        return;
    const auto [x, y, z] = m_gridEditor->ReadCursor();
    switch (code) {
    case kPointCode:
        // A point of the new points' input goes into a row opened for it (a point changed by
        // "Modifica vertice" into its own row).
        if (m_editor.VertexInputStarted && m_rowLife->PointRow([this](int r) { proposePoint(r); }) < 1)
            break;
        if (m_changingRow && m_rowLife->RowInputPoint() < 1)
            break; // another row chosen ended the change of this one
        m_gridEditor->ShowPoint({x, y, z}, 2, 3, -1);
        // The point is in the panel now, and the button's own path checks its order, writes it and
        // opens the next row.
        RETURN_BUTTClick();
        break;
    case kPickCode: {
        const int row = m_editor.NearestPointRow(x, y);
        if (m_editor.IsPointRow(row))
            selectPointRow(row);
        break;
    }
    case kCountedPointCode:
        ++m_editor.PickCount;
        break;
    case kInputEndedCode: {
        // The two-point tools act only on exactly two counted points. Two codes 252 and then 253
        // with kBoxSelection select the rows; one point followed by the end changes nothing. The
        // count is read before EndCadInput sets it back to 0.
        const bool two = m_editor.PickCount == 2;
        switch (m_editor.InputMode) {
        case kVertexInput:
            RemoveBlankRows();
            break;
        case kClipBoxInput:
            if (two)
                clipBoxFromInput();
            break;
        case kBoxSelection:
            if (two)
                selectRowsInBox();
            break;
        case kLevelTranslation:
            if (two)
                translateSelectedRows(false);
            break;
        case kVertexTranslation:
            if (two)
                translateSelectedRows(true);
            break;
        default:
            break;
        }
        EndCadInput();
        break;
    }
    case kExtractedCode:
        loadExtractedPoints();
        gridMODSEZEnter();
        break;
    default:
        break;
    }
}

// --- tools -----------------------------------------------------------------------------------

void TFormMODSEZ::SelectAllRows()
{
    selectRows(1, m_editor.PointCount());
}

void TFormMODSEZ::butt_selTuttoClick()
{
    // Blank rows go first, so that the selection covers confirmed points only.
    RemoveBlankRows();
    EndCadInput();
    SelectAllRows();
}

void TFormMODSEZ::butt_selBoxClick()
{
    EndCadInput();
    RemoveBlankRows();
    m_editor.InputMode = kBoxSelection;
    m_editor.InputCode = kCountedPointCode;
    m_editor.PickCount = 0;
    if (m_cad)
        m_gridEditor->StartCommandInput(0, 2, 2, kCountedPointCode, TranslateText(QStringLiteral("Selezione Finestra  ")),
                                      TranslateText(QStringLiteral("Primo spigolo")) + u'|' +
                                          TranslateText(QStringLiteral("Secondo Spigolo")));
}

// Serves both shifts, which differ in the mode and the command text. The points are only counted
// here; the work is done in translateSelectedRows when the input ends.
void TFormMODSEZ::startTranslation(int mode)
{
    RemoveBlankRows();
    EndCadInput();
    m_editor.PickCount = 0;
    m_editor.InputMode = mode;
    // The mode is set after EndCadInput, which would otherwise clear it again. The other two-point
    // tools follow the same order.
    m_editor.InputCode = kCountedPointCode;
    const QString command = mode == kVertexTranslation ? QStringLiteral("TRASLA SELEZIONE") : QStringLiteral("TRASLA QUOTA SELEZIONE");
    if (m_cad)
        m_gridEditor->StartCommandInput(-1, 1, 2, kCountedPointCode, TranslateText(command),
                                      TranslateText(QStringLiteral("Punto base")) + u'|' +
                                          TranslateText(QStringLiteral("Punto traslato")));
}

// Only the offsets of the two corners count; their heights are read and not used. If no range
// comes back, the selection stays as it was. m_cad is used untested, as in the other methods that
// read points, because Edit_ricevKeyPress has already checked it.
void TFormMODSEZ::selectRowsInBox()
{
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    CadCheck(m_cad, m_cad->Get_Punto(1, &x1, &y1, &z1), QStringLiteral("Get_Punto"));
    CadCheck(m_cad, m_cad->Get_Punto(2, &x2, &y2, &z2), QStringLiteral("Get_Punto"));
    if (const std::optional<TRowRange> range = m_editor.SelectRowsInBox(x1, x2))
        selectRows(range->first, range->last);
}

// The shift is the second point minus the first: from (2, 100) to (2.5, 101.2) it is 0.5 across
// and 1.2 up. With nodes false the mode is the shift of levels. The rows are taken as one span
// from the first to the last selected, and a refusal by m_editor leaves grid and drawing alone.
void TFormMODSEZ::translateSelectedRows(bool nodes)
{
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    CadCheck(m_cad, m_cad->Get_Punto(1, &x1, &y1, &z1), QStringLiteral("Get_Punto"));
    CadCheck(m_cad, m_cad->Get_Punto(2, &x2, &y2, &z2), QStringLiteral("Get_Punto"));
    const auto [top, bottom] = selectedRows(ui->gridMODSEZ);
    if (!m_editor.TranslateSelectedRows(top, bottom, x2 - x1, y2 - y1, nodes))
        return;
    RefreshPointGrid();
    selectRows(top, bottom);
    Redraw(false);
}

// Extraction needs an empty layer, so all rows are offered for deletion first, and points still
// present mean that the user refused. The call only starts the extraction; the points come later
// with kExtractedCode.
void TFormMODSEZ::Butt_Estrai_Punti_Da_CADClick()
{
    SelectAllRows();
    del_buttClick();
    if (m_editor.PointCount() >= 1)
        return;
    EndCadInput();
    const double n = foundation::AskReal(TranslateText(QStringLiteral("Numero suddivisioni")) + QStringLiteral(" 1..10000 :"), 0, 10000, 1, 1);
    if (m_cad) {
        // The answer is a real number and the CAD wants a whole one, so it is rounded: 3.6 gives
        // 4.
        CadCheck(m_cad, m_cad->Comando_Seleziona_ed_EstraiPuntiEx(static_cast<int32_t>(std::lround(n))),
                 QStringLiteral("Comando_Seleziona_ed_EstraiPuntiEx"));
        m_gridEditor->OwnCadInput();
    }
}

// Point 0 is no point: its x holds the count, and the points follow from 1. An x of 5 means points
// 1 to 5 are read, while a count below 2 is left alone. The third coordinate is replaced by 0.
void TFormMODSEZ::loadExtractedPoints()
{
    double cx = 0, cy = 0, cz = 0;
    CadCheck(m_cad, m_cad->Get_Punto(0, &cx, &cy, &cz), QStringLiteral("Get_Punto"));
    const long count = std::lround(cx);
    // The count comes from the server: a point buffer is never larger than what a drawing holds.
    if (count < 2 || count > 10000000)
        return;
    std::vector<foundation::TRpoint> points;
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        double x = 0, y = 0, z = 0;
        CadCheck(m_cad, m_cad->Get_Punto(i, &x, &y, &z), QStringLiteral("Get_Punto"));
        points.push_back(foundation::TRpoint{x, y, 0.0});
    }
    if (!m_editor.LoadExtractedPoints(points))
        return;
    RefreshPointGrid();
    Redraw(true);
}

// The other layer's points replace those of this one, so the copy is made only if the deletion
// really emptied it. The redraw with zoom follows whatever the answer was.
void TFormMODSEZ::Butt_copia_quoteStratoClick()
{
    const TCopyLevelsAnswer answer = AskCopyLevels(layerCaptions());
    if (answer.ok) {
        SelectAllRows();
        del_buttClick();
        if (m_editor.PointCount() == 0)
            CopyLevelsFromLayer(answer.layerIndex, answer.difference);
    }
    Redraw(true);
}

void TFormMODSEZ::CopyLevelsFromLayer(int index, double delta)
{
    m_editor.CopyLevelsFromLayer(index, delta);
    RefreshPointGrid();
}

void TFormMODSEZ::SetRelatedFrames(const TMasterFrame &left, const TMasterFrame &right)
{
    m_editor.SetRelatedFrames(left, right);
    ui->Butt_clippBox->setEnabled(true);
}

void TFormMODSEZ::Butt_clippBoxClick()
{
    EndCadInput();
    // The reason for a refusal comes from m_editor as text, and an empty text means that clipping
    // may go on. It is asked before blank rows are swept, so a refusal leaves them in place.
    const QString refusal = m_editor.ClipBoxRefusal();
    if (!refusal.isEmpty()) {
        platform::dialogs::showError(this, refusal);
        return;
    }
    RemoveBlankRows();
    m_editor.InputMode = kClipBoxInput;
    m_editor.InputCode = kCountedPointCode;
    m_editor.PickCount = 0;
    if (m_cad)
        m_gridEditor->StartCommandInput(-1, 2, 2, kCountedPointCode, TranslateText(QStringLiteral("Clipping sezione ")),
                                      TranslateText(QStringLiteral("Primo spigolo")) + u'|' +
                                          TranslateText(QStringLiteral("Secondo Spigolo")));
}

// The box is used as a strip: only the two offsets are passed on, in the order they were picked.
void TFormMODSEZ::clipBoxFromInput()
{
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    CadCheck(m_cad, m_cad->Get_Punto(1, &x1, &y1, &z1), QStringLiteral("Get_Punto"));
    CadCheck(m_cad, m_cad->Get_Punto(2, &x2, &y2, &z2), QStringLiteral("Get_Punto"));
    m_editor.ClipBoxFromPoints(x1, x2);
    Redraw(false);
}

// The question comes first, so a cancel leaves even an unconfirmed row. After that blank rows must
// go, or they would be benched as points.
void TFormMODSEZ::Butt_GradonatureClick()
{
    const TBenchingAnswer answer = AskBenching();
    if (!answer.ok)
        return;
    ui->new_butt->setChecked(false);
    RemoveBlankRows();
    m_editor.ApplyBenching(answer.riserSlope, answer.minimumSlope, answer.benchWidth);
    RefreshPointGrid();
    Redraw(true);
}

// --- partial-distance pages ------------------------------------------------------------------

void TFormMODSEZ::fillPartialGrids()
{
    const TPartialGrids grids = m_editor.FillPartialGrids();
    auto fill = [](TStringGrid *g, const std::vector<TPartialRow> &rows) {
        const QSignalBlocker block(g);
        g->SetColCount(3);
        g->SetRowCount(static_cast<int>(rows.size()) + 1);
        for (int c = 0; c < 3; ++c)
            g->SetCells(c, 0, PartialHeaderTexts()[static_cast<std::size_t>(c)]);
        for (int k = 1; k <= static_cast<int>(rows.size()); ++k) {
            // The number is written before the name is attached, since item() gives null for a
            // cell that was never filled.
            g->SetCells(0, k, QString::number(k));
            // The row carries the stake name of its point back to the points page.
            g->item(k - 1, 0)->setData(Qt::UserRole, rows[static_cast<std::size_t>(k - 1)].name);
            g->SetCells(1, k, foundation::FloatToText3(rows[static_cast<std::size_t>(k - 1)].partial));
            g->SetCells(2, k, foundation::FloatToText3(rows[static_cast<std::size_t>(k - 1)].difference));
        }
        foundation::FitGridColumns(g, {PartialColumnWidth(0), PartialColumnWidth(1), PartialColumnWidth(2)});
    };
    fill(ui->GrigliaSx, grids.left);
    fill(ui->GrigliaDx, grids.right);
}

// The way back from fillPartialGrids: both sides are read, not just the page being left, because
// the points are made from the two together. A row added by hand has no name attached and gives an
// empty one.
void TFormMODSEZ::pointsFromPartialGrids()
{
    auto read = [](const TStringGrid *g) {
        std::vector<TPartialRow> rows;
        for (int k = 1; k < g->RowCount(); ++k) {
            const QTableWidgetItem *first = g->item(k - 1, 0);
            rows.push_back({foundation::TextToFloat(g->Cells(1, k)), foundation::TextToFloat(g->Cells(2, k)),
                            first ? first->data(Qt::UserRole).toString() : QString()});
        }
        return rows;
    };
    TPartialGrids grids;
    grids.left = read(ui->GrigliaSx);
    grids.right = read(ui->GrigliaDx);
    const bool allTaken = m_editor.PointsFromPartialGrids(grids);
    RefreshPointGrid();
    if (m_editor.PointCount() > 0)
        selectPointRow(1);
    // The message follows the refresh, so the user already sees behind it which points were taken.
    if (!allTaken && isVisible())
        platform::dialogs::showError(this, WrongOffsetMessage());
    DrawLayers(false);
}

void TFormMODSEZ::PagineChanging(int leaving)
{
    if (leaving == 0) {
        // The stakes' page goes, and the input of its points with it, as Esc would end it: a new
        // stake not confirmed goes, a stake being changed stays as filed, "Nuovo" comes up, and
        // a tool's points (a box, a shift) are given up; an extraction goes with the CAD switch
        // (PagineChange). The stakes are made anew from the partial distances when the page
        // comes back, so no point may wait for a row meanwhile.
        ui->new_butt->setChecked(false);
        EndCadInput();
        RemoveBlankRows();
        fillPartialGrids();
    } else {
        // This also runs when moving between the two side pages. The grids are then read but not
        // refilled, so they keep their rows as typed.
        pointsFromPartialGrids();
    }
}

// CAD input belongs to the points page, so it is switched on there and off on the side pages.
void TFormMODSEZ::PagineChange(int entering)
{
    if (entering == 0) {
        ui->cad_butt->setChecked(true);
    } else {
        ui->new_butt->setChecked(false);
        ui->cad_butt->setChecked(false);
    }
    cad_buttClick();
}

// Null on the points page, where the insert and delete commands of the partial grids must do
// nothing.
TStringGrid *TFormMODSEZ::activePartialGrid() const
{
    if (m_page == 1)
        return ui->GrigliaSx;
    if (m_page == 2)
        return ui->GrigliaDx;
    return nullptr;
}

void TFormMODSEZ::renumberPartialRows(TStringGrid *g)
{
    const QSignalBlocker block(g);
    for (int k = 1; k < g->RowCount(); ++k)
        g->SetCells(0, k, QString::number(k));
}

void TFormMODSEZ::buttNewParzialiClick()
{
    TStringGrid *g = activePartialGrid();
    if (!g)
        return;
    // The row goes after the current one, or at the end if none is current. With 3 data rows and
    // row 2 current, Qt inserts at index 2 and the new row is grid row 3; with none current, after
    // is 3 and it becomes row 4.
    const int after = g->Row() >= 1 ? g->Row() : g->RowCount() - 1;
    {
        const QSignalBlocker block(g);
        g->insertRow(after); // Qt row `after` is the grid's row after + 1
        for (int c = 0; c < 3; ++c)
            g->setItem(after, c, new QTableWidgetItem(QString()));
    }
    renumberPartialRows(g);
    // Called once the signals are free again, so partialSelectCell runs and puts the new row's
    // cells into number form. The cursor lands on the distance, the first value to type.
    g->setCurrentCell(after, 1);
    g->setFocus();
}

void TFormMODSEZ::delParzialiClick()
{
    TStringGrid *g = activePartialGrid();
    if (!g || g->RowCount() <= 1)
        return;
    auto [first, last] = selectedRows(g);
    // Without a selection the current row is meant. If there is none either, nothing is asked.
    if (first < 1) {
        first = g->Row();
        last = first;
    }
    if (first < 1)
        return;
    if (!platform::dialogs::askYesNo(this, deleteQuestion(first, last)))
        return;
    {
        const QSignalBlocker block(g);
        // Removed from the bottom up, because each removal shifts the rows below it. Rows 2 to 4
        // go as Qt rows 3, 2 and 1.
        for (int r = last; r >= first; --r)
            g->removeRow(r - 1);
    }
    renumberPartialRows(g);
}

// Judges one key by its first character. Keys without text and control characters such as
// Backspace pass, or the cell could not be edited or left. Digits and the point pass, a comma does
// not, and the minus is refused in column 1 because distances from the axis side carry no sign.
bool TFormMODSEZ::partialKeyAllowed(TStringGrid *, int column, const QString &text) const
{
    if (text.isEmpty())
        return true;
    const QChar c = text.at(0);
    if (c.unicode() < 32 || c.unicode() == 127)
        return true;
    if (c == u'-')
        return column != 1;
    return c.isDigit() || c == u'.';
}

// Brings every typed value into the same number form whenever another cell becomes current.
// Signals are blocked while the cells are rewritten, and column 0, the row number, is left out.
void TFormMODSEZ::partialSelectCell(TStringGrid *g)
{
    const QSignalBlocker block(g);
    for (int r = 1; r < g->RowCount(); ++r)
        for (int c = 1; c < g->ColCount(); ++c)
            g->SetCells(c, r, foundation::FloatToText3(foundation::TextToFloat(g->Cells(c, r))));
}

// --- window ----------------------------------------------------------------------------------

void TFormMODSEZ::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { FormShow(); });
}

void TFormMODSEZ::FormShow()
{
    foundation::AlignPanelToGridColumns(*ui->gridMODSEZ, *ui->pannellobasso);
    showAreaReport();
    cad_buttClick();
}

void TFormMODSEZ::FormActivate()
{
    // With "Nuovo" down a run of points is under way, and coming back to the window must not
    // disturb it.
    if (!ui->new_butt->isChecked())
        gridMODSEZEnter();
}

// Returning true swallows a key, false or the base call lets it go on. Insert, and Down on the
// last row, add a row to a partial grid. Delete removes rows only when no cell is being edited,
// since inside an editor it belongs to the text.
bool TFormMODSEZ::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    auto *grid = qobject_cast<TStringGrid *>(watched);
    if (grid && (grid == ui->GrigliaSx || grid == ui->GrigliaDx) && type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Insert) {
            platform::handlers::guarded(this, [this] { buttNewParzialiClick(); });
            return true;
        }
        if (key->key() == Qt::Key_Delete && !editingIn(grid)) {
            platform::handlers::guarded(this, [this] { delParzialiClick(); });
            return true;
        }
        if (key->key() == Qt::Key_Down && grid->Row() == grid->RowCount() - 1) {
            platform::handlers::guarded(this, [this] { buttNewParzialiClick(); });
            return true;
        }
        if (!partialKeyAllowed(grid, grid->Col(), key->text())) {
            QApplication::beep();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    // An open cell editor is a widget of its own, known by the property its delegate gave it, and
    // its keys get the same check as the grid's.
    if (type == QEvent::KeyPress && watched->property("partialColumn").isValid()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!partialKeyAllowed(nullptr, watched->property("partialColumn").toInt(), key->text())) {
            QApplication::beep();
            return true;
        }
    }
    if (watched == this && type == QEvent::WindowActivate)
        platform::handlers::guarded(this, [this] { FormActivate(); });
    return QWidget::eventFilter(watched, event);
}

void TFormMODSEZ::closeEvent(QCloseEvent *event)
{
    // ok turns true only when everything before it has worked, so a failure on the way leaves the
    // window open.
    bool ok = false;
    platform::handlers::guarded(this, [&] {
        // Turning back to the first page writes the partial distances into the points, so the save
        // question and the save include them. A disabled points grid then refuses the closing.
        if (m_page != 0)
            ui->Pagine->setCurrentIndex(0);
        ok = ui->gridMODSEZ->isEnabled() && FormClose();
    });
    if (ok) {
        event->accept();
        emit closed();
    } else {
        event->ignore();
    }
}

bool TFormMODSEZ::FormClose()
{
    // Asked while the window may still stay: Annulla keeps it open as it was.
    const QString commands = drawingCommands();
    const foundation::TSaveAnswer answer = m_gridEditor->AskOrGiveUp([&] { return AskSaveLayer(commands); });
    // Saved first: a save that failed keeps the window with its points and its CAD link.
    if (!SaveLayer(answer, commands, true))
        return false;
    // Ending the input still speaks to the CAD, so it comes before the link is released. The reset
    // comes last, when nothing of the section is needed any more.
    EndCadInput();
    m_gridEditor->ReleaseCad();
    ResetForFile(QString(), false, true);
    return true;
}

} // namespace sections
