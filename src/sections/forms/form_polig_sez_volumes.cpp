// The earthwork volumes of a road or traverse axis from its sections: the stretches chosen in
// "Computo movimento terra", the sections checked against the levels they were mounted on, the
// computation and its files.
#include "sections/forms/form_polig_sez.h"

#include "ui_form_polig_sez.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/widgets/dialogs.h"
#include "sections/core/DerivedRecord.h"
#include "sections/core/EarthworkVolumes.h"
#include "sections/core/MountedLevels.h"
#include "sections/core/SectionEditor.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/d_sel_sez_volumi.h"

#include <algorithm>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>

namespace sections {

using drawing::TranslateText;
using foundation::TSectionRecord;

namespace {

void letVolumeMessagesThrough()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// --- earthwork volumes ---------------------------------------------------------------------

void TFormPg_sez::Butt_calcVolClick()
{
    if (sectionEditorVisible()) {
        platform::dialogs::showWarning(this, TranslateText(QStringLiteral("Per il calcolo dei volumi chiudere prima il dialogo di modifica sezione")));
        return;
    }
    // Fewer than two sections make no stretch: nothing is computed, and the files of an earlier
    // run stay as they were.
    if (m_rows.RowCount() < 2) {
        platform::dialogs::showMessage(
            this, TranslateText(QStringLiteral("Nessun tratto da calcolare: l'asse %1 ha meno di due sezioni")).arg(Axis().name));
        return;
    }
    if (m_cad)
        CadCheck(m_cad, m_cad->set_mostra_nascondi_cursore_w(false), QStringLiteral("set_mostra_nascondi_cursore_w"));
    // The window comes back and the cursor shows again however the command ends.
    const auto restore = qScopeGuard([this] {
        setEnabled(true);
        if (m_cad)
            m_cad->set_mostra_nascondi_cursore_w(true);
    });

    const bool network = Axis().kind == 2;
    std::vector<int> included;
    for (int n = 1; n <= m_rows.RowCount(); ++n)
        included.push_back(n);
    if (!network && !CheckMountedProjectLines(included))
        return;
    if (included.size() < 2) {
        platform::dialogs::showMessage(this, TranslateText(QStringLiteral("Nessun tratto da calcolare: meno di due sezioni con quota di progetto")));
        return;
    }
    TDialogo_Sel_sez_Volumi dialog(this);
    const QStringList layers = layerNames();
    dialog.Lista_Strato_Iniziale()->addItems(layers);
    dialog.Lista_Strato_Iniziale()->setCurrentIndex(layers.isEmpty() ? -1 : 0);
    dialog.Lista_Strato_Finale()->addItems(layers);
    dialog.Lista_Strato_Finale()->setCurrentIndex(layers.size() > 1 ? 1 : -1);
    dialog.Lista_Strato_Iniziale()->setEnabled(network);
    dialog.Lista_Strato_Finale()->setEnabled(network);
    for (std::size_t k = 1; k < included.size(); ++k)
        dialog.AddStretch(static_cast<int>(k),
                          m_rows.Cell(kAxColName, included[k - 1]) + QStringLiteral(" - ") + m_rows.Cell(kAxColName, included[k]), true);
    // Closed without "Applica" (Esc, the frame's close): the run is given up, nothing written.
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return;
    // "Applica" with no stretch ticked computes nothing: the files of an earlier run stay.
    const std::vector<bool> checked = dialog.CheckedStretches();
    if (std::none_of(checked.begin(), checked.end(), [](bool c) { return c; })) {
        platform::dialogs::showMessage(this, TranslateText(QStringLiteral("Nessun tratto scelto: nessun volume calcolato")));
        return;
    }
    setEnabled(false);
    letVolumeMessagesThrough();

    // The drawing's image beside the quantities, for a road and for a network axis alike, once
    // the run has completed.
    const bool completed = network ? ComputeNetworkQuantities(checked,
                                                              std::max(dialog.Lista_Strato_Iniziale()->currentIndex(), 0),
                                                              std::max(dialog.Lista_Strato_Finale()->currentIndex(), 0))
                                   : ComputeRoadVolumes(checked, included);
    if (!completed)
        return;
    if (m_cad)
        CadCheck(m_cad, m_cad->ImmagineBmpDaSfondo(AxisImageFileName(m_axesFile, Axis().name), false),
                 QStringLiteral("ImmagineBmpDaSfondo"));
}

void TFormPg_sez::clearEarlierQuantities()
{
    // The quantities "Computi" shows, and the exports, of an earlier run would pass for this one's.
    QString error;
    if (!ClearQuantityFamily(m_axesFile, Axis().name, &error))
        platform::dialogs::showError(this, error);
}

bool TFormPg_sez::CheckMountedProjectLines(std::vector<int> &included)
{
    if (!m_sectionEditor)
        return true;
    std::vector<TSectionRecord> records;
    for (const int n : included)
        records.push_back(m_rows.SectionOfRow(n));
    m_sectionEditor->ResetForFile(m_sectionsFile, false, false);
    const TMountCheck check = CheckMountedSections(m_sectionEditor->Editor(), records, 1);
    if (check.Empty())
        return true;
    std::vector<int> kept;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (check.hasLevel[i])
            kept.push_back(included[i]);
    included = std::move(kept);
    const QString text = MountCheckText(check);
    if (check.Matches()) {
        platform::dialogs::showMessage(this, text);
        return true;
    }
    // The project lines may have been drawn or corrected by hand after mounting: the user may
    // compute them as they are, knowing which they are, or mount the sections again first.
    return platform::dialogs::askYesNo(this, text + QStringLiteral("\r\n")
                                                 + TranslateText(QStringLiteral("Per aggiornarle eseguire di nuovo il montaggio delle sezioni."))
                                                 + QStringLiteral("\r\n") + TranslateText(QStringLiteral("Calcolare comunque i volumi ?")));
}

QString TFormPg_sez::DerivedSourcesText()
{
    if (!m_sectionEditor || Axis().kind == 2 || m_rows.RowCount() == 0)
        return {};
    std::vector<TSectionRecord> records;
    for (int n = 1; n <= m_rows.RowCount(); ++n)
        records.push_back(m_rows.SectionOfRow(n));
    m_sectionEditor->ResetForFile(m_sectionsFile, false, false);
    TMountCheck check = CheckMountedSections(m_sectionEditor->Editor(), records, 1);
    // Drawn from the sections' levels, a profile needs no project line: only what changed since
    // a line was made is told.
    check.notMounted.clear();
    check.noLevel.clear();
    const QString text = MountCheckText(check);
    return text.isEmpty() ? text
                          : text + QStringLiteral("\r\n")
                                + TranslateText(QStringLiteral("Per aggiornarle eseguire di nuovo il montaggio delle sezioni."));
}

bool TFormPg_sez::ComputeRoadVolumes(const std::vector<bool> &checked, const std::vector<int> &included)
{
    SelectFirstLayer();
    // One step a stretch: the bar is full when the last stretch is done.
    const int sections = included.empty() ? m_rows.RowCount() : static_cast<int>(included.size());
    ui->ProgressBar1->setMaximum(std::max(sections - 1, 1));
    ui->ProgressBar1->setValue(0);
    // The sections are read through the section editor the editor table binds; without it (a
    // window made alone) nothing runs, as the section drawings do.
    if (!m_sectionEditor)
        return false;
    m_sectionEditor->ResetForFile(m_sectionsFile, false, false);
    // A road axis's sections mounted with a standard template give that template's items, the
    // template mounted again on the section read; any other section gives none.
    const bool roadAxis = Axis().kind == 1;
    TFormMODSEZ *editor = m_sectionEditor;
    QPointer<QWidget> templates = m_roadTemplates;
    TEditorVolumeSections source(m_sectionEditor->Editor(), m_rows,
                                 [editor, templates, roadAxis](const TSectionRecord &record, TSectionEditor &) {
                                     TQuantityItems items;
                                     const bool standard =
                                         record.TemplateFamily.trimmed().compare(QStringLiteral("STANDARD"), Qt::CaseInsensitive) == 0
                                         && record.TemplateNumber > 0;
                                     editor->SetTemplateArchive(roadAxis && standard ? templates.data() : nullptr);
                                     editor->TemplateQuantities(items);
                                     return items;
                                 },
                                 included);
    TVolumesRun run;
    run.axisName = Axis().name;
    run.axisKind = Axis().kind;
    run.checked = checked;
    run.progress = [this](int n) {
        ui->ProgressBar1->setValue(n);
        letVolumeMessagesThrough();
    };
    TVolumesResult result = sections::ComputeRoadVolumes(source, run);
    if (!result.completed) {
        platform::dialogs::showError(this, result.error);
        clearEarlierQuantities();
        return false;
    }
    // What the run read: "Computi" checks its quantities against the sections as they stand then.
    std::vector<TSectionRecord> records;
    for (int n = 1; n <= m_rows.RowCount(); ++n)
        if (included.empty() || std::find(included.begin(), included.end(), n) != included.end())
            records.push_back(m_rows.SectionOfRow(n));
    result.sourceRecord = TDerivedRecord::QuantitiesRecord(m_sectionEditor->Editor(), records, Axis().name);
    QString error;
    if (!WriteVolumeFiles(result, m_axesFile, Axis().name, Axis().kind, ShortDateToday(), &error)) {
        platform::dialogs::showError(this, error);
        return false;
    }
    platform::dialogs::showMessage(this, VolumesMessage(result));
    return true;
}

} // namespace sections
