// The terrain model commands of the "DTM" menu and the model items of the "Sezioni" menu.
#include "shell/Commands.h"
#include "shell/DtmPorts.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "shell/mainunit.h"

#include "drawing/core/NRPTraduci.h"
#include "platform/widgets/dialogs.h"
#include "survey/forms/FormAree.h"
#include "survey/forms/FormVertici_aree.h"
#include "survey/forms/formE_N_Q.h"
#include "terrain/forms/Dialogo_DTM.h"
#include "terrain/forms/FormLimitDTM.h"
#include "terrain/forms/Formlinee_discont.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QScopeGuard>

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

    // "Gestione Modello numerico": the terrain model dialog on the project's points and constraints.
    r.Register(QStringLiteral("GenerailModello1"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *book = terrainEditor<survey::TFormCoord>(w, "TFormCoord");
        auto *edges = terrainEditor<terrain::TFormlinee_discont>(w, "TFormlinee_discont");
        auto *boundary = terrainEditor<terrain::TFormLimitDTM>(w, "TFormLimitDTM");
        if (!book || !edges || !boundary || !w.ProjectOpen() || !havePointsFile(w))
            return;
        const QString enq = w.BaseName() + QStringLiteral(".ENQ");
        const QString vin = w.BaseName() + QStringLiteral(".VIN");
        // Whatever happens on the way, the editors end unbound and no dialog stays current.
        auto *contours = terrainEditor<survey::TFormAree>(w, "TFormAree");
        auto *contourVertices = terrainEditor<survey::TFormVertici_aree>(w, "TFormVertici_aree");
        auto unbind = qScopeGuard([&w, book, edges, boundary, contours, contourVertices] {
            w.CurrentDtm = nullptr;
            if (contours && contourVertices) {
                contourVertices->ResetForFile(QString(), false, nullptr, nullptr);
                contours->ResetForFile(QString());
            }
            edges->ResetForFile(QString(), false, nullptr);
            boundary->ResetForFile(QString(), false, nullptr);
            book->ResetForFile(QString(), false);
        });
        book->ResetForFile(enq, false);
        book->LoadPointBook(false);
        edges->ResetForFile(vin, false, book);
        edges->LoadEdges(false);
        boundary->ResetForFile(vin, false, book);
        boundary->LoadBoundary(false);
        TDtmPointsBookPort points(book);
        terrain::TDialogo_DTM dialog;
        w.CurrentDtm = &dialog;
        terrain::TDtmWindows windows;
        windows.book = book;
        windows.enginePoints = &points;
        windows.edges = edges;
        windows.boundary = boundary;
        // Breaklines and holes of the contours list, read through its vertices editor.
        const QString are = w.BaseName() + QStringLiteral(".ARE");
        if (contours && contourVertices && QFileInfo::exists(are)) {
            contours->ResetForFile(are);
            contours->LoadContours(false);
            windows.contours = contours;
            windows.contourVertices = contourVertices;
        }
        dialog.StartDtm(enq, w.Cad().get(), windows);
        platform::dialogs::execDialog(dialog);
    });
}

} // namespace shell
