// The plan drawing the drawings list runs: the background plan, the points book and the layers of
// the survey editors, in the list's order.
#include "shell/mainunit.h"

#include "shell/Commands.h"

#include "foundation/core/TOPOGTYPES.h"
#include "platform/core/automation.h"
#include "survey/forms/formE_N_Q.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>

namespace shell {

void Tmainform::SetBackgroundPlan(bool on)
{
    SetBackgroundPlanOn(on);
    if (m_cad)
        CadCheck(m_cad->Nuovo_disegno(foundation::ProjectDisFileName(m_baseName)), QStringLiteral("Nuovo_disegno"));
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

    // 2-7: the layers in entry order. 2 draws the offsets, 4 the contours; the others belong to editors this
    // version does not have yet: a ticked entry with something to draw says so on the CAD
    // command line and in the log, and the next entry runs.
    const struct {
        int entry;
        bool hasData;
        const char *editor;
    } layers[] = {
        {2, exists(".ENQ"), nullptr},
        {3, exists(".STZ"), "TFormBattute"},
        {4, exists(".ARE"), nullptr},
        {5, exists(".POLTPG") && exists(".STZ"), "TFormVERTPOL"},
        {6, exists(".ENQ"), "TFormlinee_discont"},
        {7, exists(".ENQ"), "TFormLimitDTM"},
    };
    for (const auto &layer : layers) {
        if (!ticked(layer.entry) || !layer.hasData)
            continue;
        if (layer.entry == 2)
            DrawOffsetsLayer(*this);
        else if (layer.entry == 4)
            DrawContoursLayer(*this);
        else
            CadCheck(platform::E_NOTIMPL, QString::fromLatin1(layer.editor));
    }
}

} // namespace shell
