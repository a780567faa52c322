// The trench side of the sections of a utility-network axis: the bill of quantities computed
// from the trench templates mounted on the sections, and the conversion of road template
// families into trench ones.
#include "sections/forms/form_polig_sez.h"

#include "ui_form_polig_sez.h"

#include "drawing/core/NRPTraduci.h"
#include "platform/widgets/dialogs.h"
#include "sections/core/AxisSectionRows.h"
#include "sections/core/DerivedRecord.h"
#include "sections/core/NetworkQuantities.h"
#include "sections/core/SectionsList.h"
#include "sections/forms/FormArchivioSezioniReti.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressBar>
#include <QScopeGuard>

namespace sections {

using drawing::TranslateText;

namespace {

void letTrenchMessagesThrough()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The project settings beside the axes file.
QString settingsFileOf(const QString &axesFile)
{
    const QFileInfo info(axesFile);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".TOP");
}

} // namespace

bool TFormPg_sez::ComputeNetworkQuantities(const std::vector<bool> &checked, int initialLayer, int finalLayer)
{
    auto *templates = qobject_cast<TFormArchivioSezioniReti *>(m_trenchTemplates.data());
    if (Axis().kind != 2 || !templates)
        return false;
    TNetworkRun run;
    ReadNetworkSettings(settingsFileOf(m_axesFile), run.layerCount, run.pairs, run.pairNames);
    run.checked = checked;
    run.initialLayer = initialLayer;
    run.finalLayer = finalLayer;
    for (int n = 1; n <= m_rows.RowCount(); ++n)
        run.sections.push_back(m_rows.SectionOfRow(n));
    ui->ProgressBar1->setMaximum(std::max(m_rows.RowCount() - 1, 1));
    ui->ProgressBar1->setValue(0);
    run.progress = [this](int n) {
        ui->ProgressBar1->setValue(n);
        letTrenchMessagesThrough();
    };
    const TNetworkResult result = sections::ComputeNetworkQuantities(*templates, run);
    for (const QString &error : result.errors)
        platform::dialogs::showError(this, error);
    if (!result.completed) {
        clearEarlierQuantities();
        return false;
    }
    // What the run read: "Computi" checks its quantities against the sections and their trench
    // templates as they stand then.
    QStringList record;
    if (m_sectionEditor) {
        m_sectionEditor->ResetForFile(m_sectionsFile, false, false);
        record = TDerivedRecord::QuantitiesRecord(m_sectionEditor->Editor(), run.sections, Axis().name);
    }
    QString error;
    if (!WriteNetworkFiles(result.quantities, m_axesFile, Axis().name, ShortDateToday(), &error, record)) {
        platform::dialogs::showError(this, error);
        return false;
    }
    platform::dialogs::showMessage(this, TranslateText(QStringLiteral("COMPUTO SEZIONI EFFETTUATO")));
    return true;
}

void TFormPg_sez::TrenchStructure(const foundation::TSectionRecord &r, alignment::TSimProfiloPlan &s) const
{
    auto *templates = qobject_cast<TFormArchivioSezioniReti *>(m_trenchTemplates.data());
    // A section without trench template has no pipe and no manhole, whatever template the
    // window showed last.
    if (!templates || !HasTrenchTemplate(r))
        return;
    // The window is worked in section mode and given back as it was; the error of a template
    // that does not fit the empty levels of the selection is not left for the next computation.
    const bool preview = templates->PreviewMode();
    const auto restore = qScopeGuard([&] {
        templates->SetPreviewMode(preview);
        templates->TakeErrorFlag();
        templates->TakeMessages();
    });
    templates->SetPreviewMode(false);
    templates->SetQuantityContext(TTrenchContext{});
    templates->SelectTemplate(r.TemplateNumber);
    const TTrenchTemplate t = templates->Template();
    const int top = t.Int("POZZETTO_STRATOTESTA");
    const int bottom = t.Int("POZZETTO_STRATOFONDO");
    TTrenchContext levels;
    levels.groundLevel = RecordLevel(top, r);
    levels.projectLevel = RecordLevel(bottom, r);
    templates->SetQuantityContext(levels);
    s.valid = true;
    s.topLayer = top;
    s.bottomLayer = bottom;
    s.trenchBottom = templates->TrenchBottomLevel();
    s.pipeDiameter = t.Value("DIAMETROTUBO1");
    s.pipeBedLevel = templates->PipeBedLevel();
    if (!t.Flag("FLAGPOZZETTO"))
        return;
    if (t.Int("POZZETTO_TIPO") == 0) {
        s.planSymbol = QStringLiteral("POZZETTO1");
        s.profileSymbol = QStringLiteral("POZZETTO_PROFILO1");
    }
    s.hasSymbol = true;
    s.widthA = t.Value("POZZETTO_A");
    s.sideB = t.Value("POZZETTO_B");
    s.topLevel = levels.groundLevel;
    s.baseLevel = templates->ManholeBaseLevel();
    s.description = t.Text("POZZETTO_DESCRIZ");
}

void TFormPg_sez::ConvertTemplateFamily()
{
    if (Axis().kind != 2)
        return;
    TSectionsList *list = m_rows.List();
    const QString trench = QStringLiteral("SCAVO_RETI");
    for (int n = 1; n <= m_rows.RowCount(); ++n) {
        if (m_rows.Cell(kAxColFamily, n).trimmed().toUpper() != QStringLiteral("STANDARD"))
            continue;
        m_rows.SetCell(kAxColFamily, n, trench);
        const int listRow = m_rows.ListRow(n);
        if (list && listRow > 0) {
            foundation::TSectionRecord r = list->GetSectionRow(listRow);
            r.TemplateFamily = trench;
            list->SetSectionRow(listRow, r);
        }
        refreshRow(n);
    }
    if (CurrentRow() > 0)
        gridpolsezSelectCell(CurrentRow());
}

} // namespace sections
