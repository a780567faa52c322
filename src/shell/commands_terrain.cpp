// The terrain model commands of the "DTM" menu and the model items of the "Sezioni" menu.
#include "shell/Commands.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "shell/mainunit.h"

#include "drawing/core/NRPTraduci.h"
#include "platform/widgets/dialogs.h"
#include "survey/forms/formE_N_Q.h"
#include "terrain/forms/FormLimitDTM.h"
#include "terrain/forms/Formlinee_discont.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>

namespace shell {

namespace {

QString trTerrain(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

void passTerrainMessages()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

template <class T>
T *terrainEditor(Tmainform &w, const char *className)
{
    return qobject_cast<T *>(w.Editors().Editor(QString::fromLatin1(className)));
}

// The points file is the terrain editors' source: without it they have nothing to work on.
bool havePointsFile(Tmainform &w)
{
    if (QFileInfo::exists(w.BaseName() + QStringLiteral(".ENQ")))
        return true;
    platform::dialogs::showError(&w, trTerrain("Genera prima il libretto dei punti !"));
    return false;
}

// Runs the drawings list unattended with entry 1 checked, entry `shown` checked and `hidden`
// cleared (the editor about to open draws that layer itself).
void drawPlan(Tmainform &w, int shown, int hidden)
{
    TDialogoTraccDisegni *drawings = w.DrawingsList();
    if (!drawings)
        return;
    QListWidget *choices = drawings->Choices();
    auto set = [choices](int entry, bool on) {
        if (entry < choices->count())
            choices->item(entry)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    set(1, true);
    set(shown, true);
    set(hidden, false);
    drawings->DrawUnattended();
}

} // namespace

void RegisterTerrainCommands(Tmainform &w, TCommandRegistry &r)
{
    // "Frontiera  DTM": the boundary editor over the plan with the constrained edges.
    r.Register(QStringLiteral("FrontieraDTM1"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *boundary = terrainEditor<terrain::TFormLimitDTM>(w, "TFormLimitDTM");
        if (!boundary || !w.ProjectOpen() || !havePointsFile(w))
            return;
        drawPlan(w, 6, 7);
        passTerrainMessages();
        boundary->ResetForFile(w.BaseName() + QStringLiteral(".VIN"), false, terrainEditor<survey::TFormCoord>(w, "TFormCoord"));
        boundary->show();
        boundary->LoadBoundary(true);
    });

    // "Vincoli spigoli": the constrained edges editor over the plan with the boundary.
    r.Register(QStringLiteral("Vincolispigoli1"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *edges = terrainEditor<terrain::TFormlinee_discont>(w, "TFormlinee_discont");
        if (!edges || !w.ProjectOpen() || !havePointsFile(w))
            return;
        drawPlan(w, 7, 6);
        passTerrainMessages();
        edges->ResetForFile(w.BaseName() + QStringLiteral(".VIN"), false, terrainEditor<survey::TFormCoord>(w, "TFormCoord"));
        edges->show();
        edges->LoadEdges(true);
    });
}

} // namespace shell
