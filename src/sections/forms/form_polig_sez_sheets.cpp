// The executive drawings of the sections of an axis: side by side or one printed drawing per
// section, and the correlated drawing of a master section with its children.
#include "sections/forms/form_polig_sez.h"

#include "ui_form_polig_sez.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/widgets/dialogs.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionsList.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/forms/SectionsCad.h"
#include "sections/forms/d_stampa_sezioni.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <utility>

namespace sections {

using drawing::TranslateText;
using foundation::TSectionRecord;

namespace {

// Draws sections into a new CAD drawing through one shared section editor, which is bound to the
// sections file, loaded with one section at a time and then told to draw. Both drawing buttons
// refuse to run while the section dialog is open, switch the view list and hand their work to
// runSheetCommand, which keeps the window disabled meanwhile. DrawAxisSections takes a range of
// grid rows and either spaces the sections along one drawing or prints a drawing for each.
// DrawCorrelatedSheet needs the children's frames before it loads their master, so it goes over
// the children twice.
void letSheetMessagesThrough()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The family matches whatever its case or outer spaces, but the number must be above 0: " standard
// " with 3 passes, "STANDARD" with 0 does not. The road archive is set only for records that pass,
// and before LoadSection.
bool standardTemplate(const TSectionRecord &r)
{
    return r.TemplateFamily.trimmed().compare(QStringLiteral("STANDARD"), Qt::CaseInsensitive) == 0 && r.TemplateNumber > 0;
}

} // namespace

void TFormPg_sez::showSheetView(int view)
{
    if (CurrentView() == view)
        return;
    // With its signals blocked the list does not announce the change, so no view handler runs and
    // m_shownView has to be brought into step by hand.
    const QSignalBlocker block(ui->Lista_viste);
    ui->Lista_viste->setCurrentIndex(view);
    m_shownView = view;
}

void TFormPg_sez::runSheetCommand(const std::function<void()> &draw)
{
    // The window is given back, with its CAD input, whatever way the drawing ends.
    EndCadInput();
    ui->cad_butt->setChecked(false);
    // setChecked does not emit clicked, so the handler is called directly, here to switch the CAD
    // input off and in the guard to switch it on again.
    cad_buttClick();
    setEnabled(false);
    const auto restore = qScopeGuard([&] {
        setEnabled(true);
        ui->cad_butt->setChecked(true);
        cad_buttClick();
    });
    draw();
}

void TFormPg_sez::butt_disegnaSezioniTrasversaliClick(bool areas)
{
    // The drawing rebinds and reloads m_sectionEditor, so it must not start while a section is
    // being edited.
    if (sectionEditorVisible()) {
        platform::dialogs::showWarning(
            this, TranslateText(QStringLiteral("Per il disegno esecutivi delle sezioni chiudere prima il dialogo di modifica sezione")));
        return;
    }
    if (CurrentLayer() != 0)
        SelectFirstLayer();
    showSheetView(areas ? vAreas : vExecutive);
    int top = CurrentRow(), bottom = CurrentRow();
    const QList<QTableWidgetSelectionRange> ranges = ui->gridpolsez->selectedRanges();
    if (!ranges.isEmpty()) {
        // Qt counts grid rows from 0, the section rows count from 1. Several ranges are merged
        // into one span: Qt rows 2 to 4 and 7 give 3 to 8, so the unselected rows in between are
        // drawn too.
        top = ranges.first().topRow() + 1;
        bottom = ranges.first().bottomRow() + 1;
        for (const QTableWidgetSelectionRange &r : ranges) {
            top = std::min(top, r.topRow() + 1);
            bottom = std::max(bottom, r.bottomRow() + 1);
        }
    }
    runSheetCommand([&] { DrawAxisSections(top, bottom, ui->butt_stampa_sezioni->isChecked(), areas); });
}

// Works on rows first to last, both included, and ends early at the first number that is not a
// row. Without a CAD server the sections still go through the editor, but the server calls are
// skipped.
void TFormPg_sez::DrawAxisSections(int first, int last, bool print, bool areas)
{
    if (!m_sectionEditor)
        return;
    TFormMODSEZ &editor = *m_sectionEditor;
    const QString prototype = foundation::ProgramDataFile(QStringLiteral(".DIS"));
    newDrawing(prototype);
    if (m_cad)
        CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(false), QStringLiteral("set_mostra_nascondi_cursore_w"));
    double x = 0.0, y = -1.0;
    bool refused = false;
    // The sheets printed are one job: pages of one document, where a PDF file would otherwise
    // keep the last sheet alone (a server without the series prints them one by one).
    platform::TComPtr<kelvast::IKelvastPrintSeries> series;
    editor.ResetForFile(m_sectionsFile, false, false);
    // A failed drawing lets go of the sections file and shows the cursor again before it goes on.
    auto finish = [&] {
        letSheetMessagesThrough();
        editor.ResetForFile(QString(), false, false);
        if (m_cad)
            CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(true), QStringLiteral("set_mostra_nascondi_cursore_w"));
    };
    try {
        if (print && m_cad) {
            // The interface is held apart until BeginPrintSeries succeeds, so a non-null series
            // means an open job that has to be ended.
            platform::TComPtr<kelvast::IKelvastPrintSeries> offered;
            if (platform::TComPtr<kelvast::IComKelvast>(m_cad).queryInterface(offered) == platform::S_OK
                && CadCheck(m_cad, offered->BeginPrintSeries(), QStringLiteral("BeginPrintSeries")))
                series = std::move(offered);
        }
        for (int row = std::max(first, 1); row <= last && m_rows.IsRow(row); ++row) {
            const TSectionRecord record = m_rows.SectionOfRow(row);
            if (Axis().kind == 1 && standardTemplate(record))
                editor.SetTemplateArchive(m_roadTemplates);
            editor.LoadSection(record);
            if (print) {
                // Each printed section has a drawing to itself, so its position starts again from
                // 0 and the offsets come from the print settings.
                double px = 0.0, py = 0.0;
                newDrawing(prototype);
                editor.DrawCrossSection(px, py, areas ? 1 : 0, m_autoPrint.x, m_autoPrint.y);
                // A server that does not print stops the run at the first section: nothing of
                // it counts as printed.
                if (m_cad
                    && !CadCheck(m_cad, m_cad->Stampa_file(QStringLiteral("**SELF**"), QStringLiteral("**SELF**"), 1.0, m_autoPrint.colour, 0),
                                 QStringLiteral("Stampa_file"))) {
                    // The break still passes through the end of the series and finish below. The
                    // message waits until then, and the final zoom is skipped.
                    refused = true;
                    break;
                }
            } else {
                editor.DrawCrossSection(x, y, areas ? 1 : 0, 0.0, 0.0);
                // Unlike px and py, x outlives the pass: it moves on by 5 after each section, so
                // the next one does not start on the same spot.
                x += 5.0;
            }
        }
        // The series is emptied before the call, so if ending it throws, the handler below finds
        // null and does not end it twice.
        if (const auto ending = std::exchange(series, nullptr))
            CadCheck(m_cad, ending->EndPrintSeries(), QStringLiteral("EndPrintSeries"));
    } catch (...) {
        // The sheets printed before the failure stay in the job.
        if (series)
            series->EndPrintSeries();
        finish();
        throw;
    }
    finish();
    if (refused) {
        notAvailable(QStringLiteral("Stampa_file"));
        return;
    }
    if (m_cad)
        CadCheck(m_cad, m_cad->Zoom_ex(), QStringLiteral("Zoom_ex"));
}

void TFormPg_sez::butt_stampa_sezioniClick()
{
    // The dialog works on copies, so a refusal leaves the earlier offsets and colour as they were.
    double x = m_autoPrint.x, y = m_autoPrint.y;
    bool colour = m_autoPrint.colour;
    const bool on = AskPrintSections(x, y, colour, m_cad, this);
    // The button's checked state is what the drawing command later reads as "print", so it follows
    // the answer and not the click.
    ui->butt_stampa_sezioni->setChecked(on);
    if (on) {
        m_autoPrint.x = x;
        m_autoPrint.y = y;
        m_autoPrint.colour = colour;
    }
}

void TFormPg_sez::butt_disegnaSezioniCorrelateClick()
{
    if (sectionEditorVisible()) {
        platform::dialogs::showWarning(
            this, TranslateText(QStringLiteral("Per il disegno esecutivi delle sezioni chiudere prima il dialogo di modifica sezione")));
        return;
    }
    SelectFirstLayer();
    showSheetView(vCorrelated);
    // The row is read after the change of layer and fixed before the window is disabled.
    const int row = CurrentRow();
    runSheetCommand([&] { DrawCorrelatedSheet(row); });
}

void TFormPg_sez::DrawCorrelatedSheet(int row)
{
    if (!m_sectionEditor || !m_sectionsList)
        return;
    newDrawing(foundation::ProgramDataFile(QStringLiteral(".DIS")));
    const int listRow = m_rows.ListRow(row);
    if (row <= 0 || listRow == 0)
        return;
    TSectionsList &list = m_sectionsList->List();
    const TSectionRecord master = list.GetSectionRow(listRow);
    const TRelatedRows related = list.RelatedSectionRows(listRow);
    // A section with a parent is a child, and the sheet can only be built from the master's side.
    if (related.parentRow > 0) {
        platform::dialogs::showWarning(this, TranslateText(QStringLiteral("La sezione è di tipo figlia correlata."))
                                                 + TranslateText(QStringLiteral("Per ottenere la stampa correlata è necessario stampare la sezione Master")));
        return;
    }
    TFormMODSEZ &editor = *m_sectionEditor;
    // The limits start inside out, so a first real coordinate such as 12.5 is both above the
    // maximum and below the minimum. The same variables go through all the drawing calls below.
    double xMax = -1e300, zMax = -1e300, xMin = 1e300, zMin = 1e300, titleTop = 0.0;
    TMasterFrame leftFrame, rightFrame;
    // Loads a child into the shared editor, refers it to the master and hands back its frame.
    // ResetForFile comes first because the editor still holds the section of the previous step.
    auto prepareChild = [&](int childRow, TMasterFrame &frame) {
        editor.ResetForFile(m_sectionsFile, true, false);
        editor.Editor().SetDrawModes(true, true);
        const TSectionRecord child = list.GetSectionRow(childRow);
        if (standardTemplate(child))
            editor.SetTemplateArchive(m_roadTemplates);
        editor.LoadSection(child);
        editor.Editor().ReferToMasterSection(master);
        frame = editor.Editor().GetMasterFrame();
    };
    try {
        // This first pass, with the last argument false, gives the children's frames and lets
        // their limits reach the master's drawing.
        if (related.leftRow > 0) {
            prepareChild(related.leftRow, leftFrame);
            editor.DrawCorrelatedSection(xMax, zMax, xMin, zMin, titleTop, false);
        }
        if (related.rightRow > 0) {
            prepareChild(related.rightRow, rightFrame);
            editor.DrawCorrelatedSection(xMax, zMax, xMin, zMin, titleTop, false);
        }
        editor.ResetForFile(m_sectionsFile, false, false);
        // The frame of a missing child is passed on in its default state.
        editor.SetRelatedFrames(leftFrame, rightFrame);
        if (standardTemplate(master))
            editor.SetTemplateArchive(m_roadTemplates);
        editor.LoadSection(master);
        const std::int32_t head = editor.BeginSectionGroup();
        editor.DrawCorrelatedSection(xMax, zMax, xMin, zMin, titleTop, true);
        if (related.leftRow > 0) {
            // The child is prepared again because loading the master has replaced it in the
            // editor.
            prepareChild(related.leftRow, leftFrame);
            editor.DrawCorrelatedSection(xMax, zMax, xMin, zMin, titleTop, true);
        }
        if (related.rightRow > 0) {
            prepareChild(related.rightRow, rightFrame);
            editor.DrawCorrelatedSection(xMax, zMax, xMin, zMin, titleTop, true);
        }
        editor.EndSectionGroup(head);
    } catch (...) {
        // The group closed and the updates resumed, the sections file let go, then the failure.
        editor.AbandonSectionGroup();
        editor.ResetForFile(QString(), false, false);
        throw;
    }
}

} // namespace sections
