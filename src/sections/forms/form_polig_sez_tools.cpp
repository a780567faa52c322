// The tools of the sections window of an axis that work on many sections at once: sections at
// the notable points of the axis, the template of a range, the levels of the current layer
// (from the axis vertices, from another layer, into the selected sections' points, from the
// walls and slopes), and the walls and bulkheads handed to the sibling programs.
#include "sections/forms/form_polig_sez.h"

#include "ui_form_polig_sez.h"

#include "alignment/core/curve_stradali.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/SiblingPrograms.h"
#include "foundation/widgets/GridEditor.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "sections/core/AxisSectionTools.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SiblingExports.h"
#include "sections/forms/DialogoCopiaQuote.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/SectionsCad.h"
#include "sections/forms/d_linee_profili.h"
#include "sections/forms/d_sel_sez_tipo.h"
#include "sections/forms/d_sezioni_notevoli.h"

#include <QApplication>
#include <QScopeGuard>

namespace sections {

using drawing::TranslateText;
using foundation::TSectionPoint;
using foundation::TSectionRecord;
using platform::handlers::connectHandler;

namespace {
// Runs the tools that change or read many sections of an axis in one go, each started by a button
// that checks the kind of axis, the open editor or the user's consent before anything is written.
// Levels of a layer are stored row by row through SetSectionLevel, and the grid is refreshed once
// after the loop. Tools that need the points or walls of a section bind the shared section editor
// to the sections file, load the rows one after another and let go of the file through a scope
// guard. The exports collect wall data that way, write the files and then offer to launch the
// sibling program.
QString toolText(const char *text)
{
    return TranslateText(QString::fromUtf8(text));
}
} // namespace

void TFormPg_sez::bindToolHandlers()
{
    // The connections use the widgets directly, so the ui must already be built when this is
    // called.
    connectHandler(ui->butt_sezioni_notevoli, &QAbstractButton::clicked, this, [this] { butt_sezioni_notevoliClick(); });
    connectHandler(ui->butt_assegnasezTipo, &QAbstractButton::clicked, this, [this] { butt_assegnasezTipoClick(); });
    connectHandler(ui->butt_Q_piano_quotato, &QAbstractButton::clicked, this, [this] { butt_Q_piano_quotatoClick(); });
    connectHandler(ui->Butt_copia_quoteStrato, &QAbstractButton::clicked, this, [this] { Butt_copia_quoteStratoClick(); });
    connectHandler(ui->butt_copia_strati_quotaSezioni, &QAbstractButton::clicked, this, [this] { butt_copia_strati_quotaSezioniClick(); });
    connectHandler(ui->Butt_generaLineeProfiloAggi, &QAbstractButton::clicked, this, [this] { Butt_generaLineeProfiloAggiClick(); });
    connectHandler(ui->butt_Muri_OVK, &QAbstractButton::clicked, this, [this] { butt_Muri_OVKClick(); });
    connectHandler(ui->butt_Paratie_PVK, &QAbstractButton::clicked, this, [this] { butt_Paratie_PVKClick(); });
}

// Only Yes gives true. Closing the box counts as No, so the callers can stop on false without
// losing data.
bool TFormPg_sez::askWarningYesNo(const QString &text)
{
    namespace dialogs = platform::dialogs;
    return dialogs::messageBox(this, text, windowTitle(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No) == dialogs::Yes;
}

// --- notable sections ----------------------------------------------------------------------

void TFormPg_sez::butt_sezioni_notevoliClick()
{
    // The path supplies the elements whose notable points are used below, so without it or the
    // vertices there is nothing to generate.
    alignment::TPercors *path = AxisPath();
    if (!m_vertices || !path)
        return;
    if (sectionEditorVisible()) {
        platform::dialogs::showWarning(
            this, toolText("Prima di rigenerare le sezioni in planimetria chiudere  il dialogo di modifica sezione"));
        return;
    }
    // An axis without sections has nothing to lose: the warning would mean nothing.
    if (m_rows.RowCount() > 0 && !askWarningYesNo(toolText("Le sezioni esistenti verranno cancellate, vuoi continuare ?")))
        return;
    // The sections of the axis go only once the user has said where the new ones go.
    double step = 25.0, leftWidth = 20.0, rightWidth = 20.0;
    const std::int32_t answer = AskNotableSections(step, leftWidth, rightWidth, this);
    // Bit 0 of the answer means go ahead and bit 1 is passed on to NotableSectionStep. So 1 and 3
    // continue, 3 with the option on, while 2 or a negative answer stops here with the old
    // sections untouched.
    if (answer < 0 || (answer & 1) == 0)
        return;
    // The deletion reports no result, so the row count is what tells whether it took place.
    butt_cancella_tuttoClick(ui->butt_sezioni_notevoli);
    if (m_rows.RowCount() > 0)
        return; // the deletion was refused
    // The positions are worked out in full before the first row is added.
    const std::vector<double> progressives = NotableProgressives(PathElementSpans(*path), NotableSectionStep(step, (answer & 2) != 0));
    // A row that could not be placed does not stay behind blank.
    const auto tidy = qScopeGuard([this] { RemoveBlankRows(); });
    SelectRow(m_rows.RowCount());
    for (const double q : progressives) {
        // Without a new row the values below would go into whatever row is current, so the run
        // stops and keeps the sections already made.
        if (InsertBlankRow() == 0)
            break;
        ui->Edit_prog->Setvalore(q);
        ui->Edit_Sx->Setvalore(leftWidth);
        ui->Edit_Dx->Setvalore(rightWidth);
        // The three fields are confirmed through the window's own handler, so they must be filled
        // before this call, and each pass handles one section.
        RETURN_BUTTClick();
    }
}

// --- template of a range -------------------------------------------------------------------

void TFormPg_sez::butt_assegnasezTipoClick()
{
    // Kind 0 has no templates at all. Of the others, kind 2 takes the trench family and the rest
    // the road family.
    if (Axis().kind == 0) {
        platform::dialogs::showWarning(this, toolText("Il tipo di asse non prevede sezioni tipo"));
        return;
    }
    const QString family = Axis().kind == 2 ? QStringLiteral("SCAVO_RETI") : QStringLiteral("STANDARD");
    int first = 0, last = m_rows.RowCount();
    std::int32_t number = 1;
    AskTemplateInterval(first, last, number, this);
    // A first row of 0 starts at 1, and a last row past the end stops at the first number that is
    // not a row: 0 to 50 on a grid of 12 rows covers 1 to 12.
    for (int n = std::max(first, 1); n <= last && m_rows.IsRow(n); ++n) {
        // The whole row is read and stored back, so that only the template family and number
        // change.
        TAxisSectionRow row = GetRowRecord(n);
        row.templateFamily = family;
        row.templateNumber = number;
        StoreAxisRow(n, row);
    }
}

// --- levels of the current layer -----------------------------------------------------------

void TFormPg_sez::butt_Q_piano_quotatoClick()
{
    alignment::TPercors *path = AxisPath();
    if (!m_vertices || !path)
        return;
    // Axes with curves are turned away before the question is asked, so no level has changed at
    // this point.
    if (!path->OnlyStraights()) {
        platform::dialogs::showError(this, toolText("Procedura valida solo per poligonali senza raccordi !"));
        return;
    }
    namespace dialogs = platform::dialogs;
    if (dialogs::messageBox(this, toolText("Confermi il calcolo delle quote di asse dal piano quotato ?"), windowTitle(),
                            dialogs::Icon::Information, dialogs::Yes | dialogs::No)
        != dialogs::Yes)
        return;
    // Each row gets the level found at its own progressive and is marked as having one, which
    // replaces any level already on the current layer.
    for (int n = 1; n <= m_rows.RowCount(); ++n)
        SetSectionLevel(CurrentLayer(), n, true, m_vertices->LevelAt(m_rows.SectionOfRow(n).Progressive));
    FillAxisSections(false);
}

void TFormPg_sez::Butt_copia_quoteStratoClick()
{
    const TCopyLevelsAnswer answer = AskCopyLevels(layerNames(), this);
    if (!answer.ok)
        return;
    // A section without a level on the source layer keeps its own: there is nothing to copy.
    for (int n = 1; n <= m_rows.RowCount(); ++n) {
        TSectionPoint source;
        SectionProfilePoint(answer.layerIndex, n, source);
        // The difference is added to the source level: 102.50 with a difference of -0.30 gives
        // 102.20 on the current layer.
        if (source.flag != 0)
            SetSectionLevel(CurrentLayer(), n, true, source.elevation + answer.difference);
    }
    FillAxisSections(false);
}

// Copies levels in two places for the same rows: first into the points of each section through the
// editor, then into the axis levels held for the rows. Both use the same source layer and
// difference, so they have to stay in step.
void TFormPg_sez::CopyLevelsToSelected()
{
    // A top of 0 or less means that no row is selected. Otherwise both ends are included in the
    // copy.
    const auto [top, bottom] = m_gridEditor->SelectedRange(CurrentRow());
    if (top <= 0 || !m_sectionEditor)
        return;
    const QString question = toolText("Attenzione saranno sovrascritte le quote dello strato") + QStringLiteral(": ")
                             + ui->Lista_strati->currentText() + QStringLiteral(" ") + toolText("delle sezioni")
                             + QStringLiteral(" n° ") + QString::number(top) + QStringLiteral(" ; ") + QString::number(bottom)
                             + QStringLiteral("?  ");
    // The question names the layer and the rows that will be overwritten, and comes before the
    // choice of the source layer. Refusing either one leaves everything unchanged.
    if (!askWarningYesNo(question))
        return;
    const TCopyLevelsAnswer answer = AskCopyLevels(layerNames(), this);
    if (!answer.ok)
        return;
    SyncLayerMenu();
    TFormMODSEZ &editor = *m_sectionEditor;
    editor.ResetForFile(m_sectionsFile, true, false);
    if (m_cad)
        CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(false), QStringLiteral("set_mostra_nascondi_cursore_w"));
    {
        // The editor lets go of the file and the cursor shows again however the copy ends.
        const auto restore = qScopeGuard([&] {
            // The block around this guard closes before the second loop, so the file is released
            // by the time the axis levels are written.
            editor.ResetForFile(QString(), false, false);
            if (m_cad)
                m_cad->set_mostra_nascondi_cursore_w(true);
        });
        for (int n = top; n <= bottom && m_rows.IsRow(n); ++n) {
            editor.LoadSection(m_rows.SectionOfRow(n));
            editor.CopyLevelsFromLayer(answer.layerIndex, answer.difference);
            // Each section is saved before the next is loaded, because the editor holds one
            // section at a time.
            editor.SaveLayer();
        }
    }
    for (int n = top; n <= bottom && m_rows.IsRow(n); ++n) {
        TSectionPoint source;
        SectionProfilePoint(answer.layerIndex, n, source);
        // Rows without a level on the source layer are passed over here and keep their axis level.
        if (source.flag != 0)
            SetSectionLevel(CurrentLayer(), n, true, source.elevation + answer.difference);
    }
    FillAxisSections(false);
}

// --- wall and slope profile lines ----------------------------------------------------------

void TFormPg_sez::Butt_generaLineeProfiloAggiClick()
{
    if (Axis().kind != 1) {
        platform::dialogs::showWarning(this, toolText("Opzione prevista solo per gli Assi stradali"));
        return;
    }
    const QStringList layers = layerNames();
    // Indexes 0 and 1 are the ground and the project, so the preset choices 2 and 3 exist only
    // from four layers up.
    if (layers.size() < 4) {
        platform::dialogs::showWarning(this, toolText("Devi definire almeno altri due strati oltre TERRENO E PROGETTO"));
        return;
    }
    int leftWalls = 2, rightWalls = 3, leftSlope = 2, rightSlope = 3;
    if (!AskProfileLines(layers, leftWalls, rightWalls, leftSlope, rightSlope, this))
        return;
    // The right slope goes before the left one here, to match the parameter order. All four are
    // plain integers, so the compiler would not notice a swap.
    GenerateProfileLines(leftWalls, rightWalls, rightSlope, leftSlope);
}

void TFormPg_sez::GenerateProfileLines(int leftWallLayer, int rightWallLayer, int rightSlopeLayer, int leftSlopeLayer)
{
    if (!m_sectionEditor)
        return;
    ReloadSectionEditor();
    TFormMODSEZ &editor = *m_sectionEditor;
    // The guard stands before the loop so that the editor lets go of the file even when reading a
    // section throws.
    const auto unbind = qScopeGuard([&] { editor.ResetForFile(QString(), false, false); });
    const int layerCount = std::max(2, static_cast<int>(layerNames().size()));
    // Layers 0 and 1 are never written, nor is an index past the last layer: with five layers only
    // 2, 3 and 4 pass. A missing level is stored as 0.0 with the flag off, which clears an older
    // one instead of leaving it.
    const auto apply = [&](int layer, int n, const std::optional<double> &level) {
        if (layer > 1 && layer < layerCount)
            SetSectionLevel(layer, n, level.has_value(), level.value_or(0.0));
    };
    for (int n = 1; n <= m_rows.RowCount(); ++n) {
        editor.LoadSection(m_rows.SectionOfRow(n));
        TSectionEditor &sections = editor.Editor();
        // The project layer as loaded: in the point rows when it is the editor's current layer.
        foundation::TlistSezione *project = sections.CurrentLayerIndex() == 1 ? sections.LayerList(1) : sections.StoredLayerList(1);
        // The levels come from the road data and the project layer of the section just loaded, so
        // this must stay after LoadSection in each pass.
        const TProfileLineLevels levels = ProfileLineLevels(sections.ReadRoadData(), project);
        apply(leftWallLayer, n, levels.leftWall);
        apply(rightWallLayer, n, levels.rightWall);
        apply(leftSlopeLayer, n, levels.leftSlope);
        apply(rightSlopeLayer, n, levels.rightSlope);
    }
    // The column is refreshed once, after all the rows have their levels.
    RefreshLevelColumn();
}

// --- walls and bulkheads for the sibling programs -------------------------------------------

void TFormPg_sez::runRoadExport(const char *closeEditorFirst, void (TFormPg_sez::*exportSections)())
{
    if (Axis().kind != 1) {
        platform::dialogs::showWarning(this, toolText("Opzione prevista solo per gli Assi stradali"));
        return;
    }
    // The exports bind the shared editor to the sections file and change its section, so the
    // dialog has to be closed first. Each button passes its own wording.
    if (sectionEditorVisible()) {
        platform::dialogs::showWarning(this, toolText(closeEditorFirst));
        return;
    }
    setEnabled(false);
    // The window is enabled again on every way out, including the early returns of the export and
    // an exception.
    const auto enable = qScopeGuard([this] { setEnabled(true); });
    (this->*exportSections)();
}

void TFormPg_sez::butt_Muri_OVKClick()
{
    runRoadExport("Per generare i muri chiudere prima il dialogo di modifica sezione", &TFormPg_sez::ExportWalls);
}

void TFormPg_sez::butt_Paratie_PVKClick()
{
    runRoadExport("Per generare la paratia chiudere prima il dialogo di modifica sezione", &TFormPg_sez::ExportBulkhead);
}

// Lends the section editor to a reader, bound to the sections file with the CAD cursor hidden. The
// editor pointer is not checked here, so callers must do it first, and the reader should copy what
// it needs because the binding ends with the call.
void TFormPg_sez::withSectionsBound(const std::function<void(TSectionEditor &)> &read)
{
    TSectionEditor &editor = m_sectionEditor->Editor();
    if (m_cad)
        CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(false), QStringLiteral("set_mostra_nascondi_cursore_w"));
    editor.ResetForFile(m_sectionsFile, false, false);
    // The editor lets go of the file and the cursor shows again whatever the writers do.
    const auto restore = qScopeGuard([&] {
        editor.ResetForFile(QString(), false, false);
        if (m_cad)
            m_cad->set_mostra_nascondi_cursore_w(true);
    });
    read(editor);
}

void TFormPg_sez::ExportWalls()
{
    if (!m_sectionEditor)
        return;
    // Checked before the sections are read, so that a missing program costs no work.
    if (!foundation::TOrvela().IsInstalled()) {
        platform::dialogs::showError(this, toolText("Orvela NON INSTALLATO"));
        return;
    }
    std::vector<TWallExportSection> walls;
    TWallExportResult result;
    withSectionsBound([&](TSectionEditor &editor) {
        // The maximum is at least 1, because a Qt progress bar with both limits at 0 shows a busy
        // indicator instead of progress.
        ui->ProgressBar1->setMaximum(std::max(1, m_rows.RowCount()));
        ui->ProgressBar1->setValue(0);
        for (int n = 1; n <= m_rows.RowCount(); ++n) {
            ui->ProgressBar1->setValue(n);
            const TSectionRecord record = m_rows.SectionOfRow(n);
            // The section is set before its walls are read, since ReadWallData takes no section
            // and works on the one in the editor.
            editor.SetSection(record);
            walls.push_back({record.Name, record.Progressive, editor.ReadWallData()});
        }
        // The namespace is needed: the plain name would find this method of the window instead.
        // The call is made once, with the data of all the sections.
        result = sections::ExportWalls(m_axesFile, walls);
    });
    // The export gives its own status, so a missing program is caught here too, before the
    // question that would launch it.
    if (result.Status == TSiblingExportStatus::NotInstalled) {
        platform::dialogs::showError(this, toolText("Orvela NON INSTALLATO"));
        return;
    }
    namespace dialogs = platform::dialogs;
    if (dialogs::messageBox(this, WallExportQuestion(result), windowTitle(), dialogs::Icon::Question, dialogs::Yes | dialogs::No)
        == dialogs::Yes)
        foundation::TOrvela().Launch();
}

void TFormPg_sez::ExportBulkhead()
{
    if (!m_sectionEditor)
        return;
    if (!foundation::TParvix().IsInstalled()) {
        platform::dialogs::showError(this, toolText("Parvix NON INSTALLATO"));
        return;
    }
    const int row = CurrentRow();
    // Row 0 means no current section, so there is nothing to export.
    if (row == 0)
        return;
    namespace dialogs = platform::dialogs;
    const TSectionRecord record = m_rows.SectionOfRow(row);
    // Declared outside the reader so that the result outlives the binding. The messages that
    // depend on it are shown after the file is released.
    TSiblingExportStatus status = TSiblingExportStatus::NotInstalled;
    withSectionsBound([&](TSectionEditor &editor) {
        editor.SetSection(record);
        const TSectionWallData walls = editor.ReadWallData();
        const QString side = toolText("Lato della sezione di cui si vuole generare la paratia") + QStringLiteral("\r\n")
                             + toolText("Paratia: lato sinistro") + QStringLiteral(" = yes ---- ") + toolText("lato destro")
                             + QStringLiteral(" = no ?  ");
        // Yes means the left side and any other answer the right, closing the box included. There
        // is no answer that cancels the export.
        const bool left = dialogs::messageBox(this, side, windowTitle(), dialogs::Icon::Information, dialogs::Yes | dialogs::No) == dialogs::Yes;
        status = sections::ExportBulkhead(m_axesFile, walls, left);
    });
    switch (status) {
    case TSiblingExportStatus::NotInstalled:
        dialogs::showError(this, toolText("Parvix NON INSTALLATO"));
        return;
    case TSiblingExportStatus::NoWall:
        // Only the general files were written: nothing of this side for the sibling to compute.
        dialogs::showWarning(this, toolText("La sezione non ha muri sul lato scelto") + QStringLiteral(" : ") + record.Name);
        return;
    case TSiblingExportStatus::Written:
        // Only a written bulkhead reaches the launch question, as the other two results return
        // after their message.
        break;
    }
    if (dialogs::messageBox(this, toolText("Vuoi lanciare ora il calcolo con Parvix ?"), windowTitle(), dialogs::Icon::Question,
                            dialogs::Yes | dialogs::No)
        == dialogs::Yes)
        foundation::TParvix().Launch();
}

} // namespace sections
