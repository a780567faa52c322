// The plan drawing the drawings list runs: the background plan, the points book and the layers of
// the survey editors, in the list's order.
#include "shell/mainunit.h"

#include "shell/Commands.h"

#include "foundation/core/TOPOGTYPES.h"
#include "platform/core/automation.h"
#include "survey/forms/formE_N_Q.h"
#include "terrain/forms/FormLimitDTM.h"
#include "terrain/forms/Formlinee_discont.h"
#include "survey/forms/form_PoligTopog.h"
#include "survey/forms/form_VERTPOL.h"
#include "survey/forms/form_battute.h"
#include "survey/forms/form_stazioni.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <functional>

namespace shell {

void Tmainform::SetBackgroundPlan(bool on)
{
    const bool was = BackgroundPlanOn;
    SetBackgroundPlanOn(on);
    // A user who keeps the drawing (Cancel at its save question) keeps the background as it was.
    auto keep = qScopeGuard([&] { SetBackgroundPlanOn(was); });
    if (m_cad)
        CadCheck(m_cad->Nuovo_disegno(foundation::ProjectDisFileName(m_baseName)), QStringLiteral("Nuovo_disegno"));
    keep.dismiss();
}

void Tmainform::DrawPlanLayers(QListWidget *choices)
{
    auto ticked = [choices](int entry) {
        return choices && entry < choices->count() && choices->item(entry)->checkState() == Qt::Checked;
    };
    auto exists = [this](const char *ext) { return QFileInfo::exists(m_baseName + QLatin1String(ext)); };

    // 0: the drawing starts from the project's background plan or from the program's prototype.
    SetBackgroundPlan(ticked(0));

    // 1: the points book bound to the project, loaded and drawn when the entry is ticked.
    if (auto *book = qobject_cast<survey::TFormCoord *>(m_editors.Editor(QStringLiteral("TFormCoord")))) {
        const QString enq = m_baseName + QStringLiteral(".ENQ");
        book->ResetForFile(enq, true);
        if (QFileInfo::exists(enq)) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            book->LoadPointBook(ticked(1));
        }
    }

    // 2-5: the layers of the survey editors: a ticked entry with something to draw runs its
    // routine, and the next entry runs.
    const struct {
        int entry;
        bool hasData;
        std::function<void()> draw;
    } layers[] = {
        {2, exists(".ENQ"), [this] { DrawOffsetsLayer(*this); }},
        {3, exists(".STZ"), [this] { DrawStationLinksLayer(); }},
        {4, exists(".ARE"), [this] { DrawContoursLayer(*this); }},
        {5, exists(".POLTPG") && exists(".STZ"), [this] { DrawTraversesLayer(); }},
    };
    for (const auto &layer : layers) {
        if (!ticked(layer.entry) || !layer.hasData)
            continue;
        layer.draw();
    }

    // 6, 7: the constrained edges and the boundary of the terrain model, over the points book.
    auto *book = qobject_cast<survey::TFormCoord *>(m_editors.Editor(QStringLiteral("TFormCoord")));
    const QString vin = m_baseName + QStringLiteral(".VIN");
    if (ticked(6) && exists(".ENQ"))
        if (auto *edges = qobject_cast<terrain::TFormlinee_discont *>(m_editors.Editor(QStringLiteral("TFormlinee_discont")))) {
            edges->ResetForFile(vin, false, book);
            edges->LoadEdges(true);
        }
    if (ticked(7) && exists(".ENQ"))
        if (auto *boundary = qobject_cast<terrain::TFormLimitDTM *>(m_editors.Editor(QStringLiteral("TFormLimitDTM")))) {
            boundary->ResetForFile(vin, false, book);
            boundary->LoadBoundary(true);
        }
}

// The links between the stations and the points they read, from the project's stations list.
void Tmainform::DrawStationLinksLayer()
{
    auto *stations = qobject_cast<survey::TFormStazioni *>(m_editors.Editor(QStringLiteral("TFormStazioni")));
    auto *readings = qobject_cast<survey::TFormBattute *>(m_editors.Editor(QStringLiteral("TFormBattute")));
    auto *book = qobject_cast<survey::TFormCoord *>(m_editors.Editor(QStringLiteral("TFormCoord")));
    if (!stations || !readings)
        return;
    const QString stz = m_baseName + QStringLiteral(".STZ");
    stations->ResetForFile(stz, nullptr, true);
    stations->LoadStations(false);
    readings->ResetForFile(stz, stations, false, book);
    readings->DrawStationLinks();
}

// Every traverse of the project computed and drawn, through the survey's roto-translation.
void Tmainform::DrawTraversesLayer()
{
    auto *book = qobject_cast<survey::TFormCoord *>(m_editors.Editor(QStringLiteral("TFormCoord")));
    auto *stations = qobject_cast<survey::TFormStazioni *>(m_editors.Editor(QStringLiteral("TFormStazioni")));
    auto *readings = qobject_cast<survey::TFormBattute *>(m_editors.Editor(QStringLiteral("TFormBattute")));
    auto *list = qobject_cast<survey::TFormPoligTopog *>(m_editors.Editor(QStringLiteral("TFormPoligTopog")));
    auto *traverse = qobject_cast<survey::TFormVERTPOL *>(m_editors.Editor(QStringLiteral("TFormVERTPOL")));
    if (!book || !stations || !readings || !list || !traverse)
        return;
    const QString pol = m_baseName + QStringLiteral(".POLTPG");
    const QString stz = m_baseName + QStringLiteral(".STZ");
    const foundation::TMatriceRotoTrasla roto = book->GetRotoTranslation();
    stations->ResetForFile(stz, nullptr, true);
    stations->LoadStations(false);
    readings->ResetForFile(stz, stations, true, nullptr);
    list->ResetForFile(pol, true);
    list->LoadTraverses(false);
    const int n = list->List().Count();
    list->ProgressBar()->setRange(0, n);
    for (int r = 1; r <= n; ++r) {
        list->ProgressBar()->setValue(r);
        traverse->ResetForFile(pol, true, nullptr, readings, stations);
        traverse->SetRotoTranslation(roto);
        traverse->SetTraverse(list->GetTraverseRow(r));
        traverse->LoadTraverse(true);
    }
}

} // namespace shell
