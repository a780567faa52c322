// The terrain model commands of the "DTM" menu and the model items of the "Sezioni" menu.
#include "shell/Commands.h"
#include "shell/DtmPorts.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "shell/mainunit.h"

#include "alignment/forms/FormPolig.h"
#include "alignment/forms/FormVertici.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/DialogoTabulati.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "survey/forms/D_sel_Sezioni.h"
#include "survey/forms/FormAree.h"
#include "survey/forms/FormVertici_aree.h"
#include "survey/forms/formE_N_Q.h"
#include "terrain/forms/DialogoconfermaDTM.h"
#include "terrain/forms/Dialogo_DTM.h"
#include "terrain/forms/FormLimitDTM.h"
#include "terrain/forms/FormModelli3D.h"
#include "terrain/forms/FormVertici_Modelli3D.h"
#include "terrain/forms/Formlinee_discont.h"
#include "terrain/forms/ModelCoverageDialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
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
        if (entry >= 0 && entry < choices->count())
            choices->item(entry)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    set(1, true);
    set(shown, true);
    set(hidden, false);
    drawings->DrawUnattended();
}

void showTerrainCadCursor(Tmainform &w, bool on)
{
    if (kelvast::IComKelvast *cad = w.Cad().get())
        w.CadCheck(cad->set_mostra_nascondi_cursore_w(on), QStringLiteral("set_mostra_nascondi_cursore_w"));
}

// The path less its extension, as a stored model or another project is named.
QString chosenBase(const QString &path)
{
    const QFileInfo info(path);
    return (info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1)).left(255);
}

// The stored model to compute from, after the user has been told what is asked; empty when
// cancelled.
QString chooseStoredModel(Tmainform &w)
{
    platform::dialogs::showMessage(&w, trTerrain("Apri il progetto dal cui DTM  calcolare le quote !"));
    int filterIndex = 1;
    const QString chosen =
        platform::dialogs::openFileName(&w, QString(), w.BaseName(), QStringLiteral("Modelli 3D (*.OBJDTM3D)|*.OBJDTM3D"), filterIndex);
    return chosen.isEmpty() ? QString() : chosenBase(chosen);
}

// A model with no triangles (none stored, or stored empty by a run that failed) computes nothing:
// the sections, levels, profiles and listings it would replace stay as they are, and the user is
// told why.
bool modelHasTriangles(QWidget *parent, terrain::TDtm_Eng &engine)
{
    if (engine.HasTriangles())
        return true;
    const QString file = engine.ModelFileName();
    // A stored model of other points (made before the limits now set) still has its triangles:
    // what has none is the model of the points those limits leave.
    if (engine.StoredModelOfOtherPoints()) {
        platform::dialogs::showError(parent, trTerrain("DTM non generato: i punti lasciati dai limiti di quota e dalla frontiera ora impostati (")
                                                 + QString::number(qMax(engine.PointCount, 0))
                                                 + trTerrain(") non hanno triangoli.") + QStringLiteral("\n")
                                                 + trTerrain("Il modello salvato") + QStringLiteral(" (") + file + QStringLiteral(") ")
                                                 + trTerrain("è di altri punti: generare il DTM con questi limiti o cambiarli."));
        return false;
    }
    platform::dialogs::showError(parent, QFileInfo::exists(file)
                                             ? trTerrain("DTM non generato: il modello non ha triangoli.") + QStringLiteral("\n") + file
                                             : trTerrain("File inesistente") + QStringLiteral(" : ") + file);
    return false;
}

// A computation from a stored model: work off the model refused and work partly off it asked
// about before compute() stores anything, what got no ground named after it.
template <class F>
void computeFromModel(QWidget *parent, terrain::TDtm_Eng &engine, const terrain::TModelCoverage &coverage, F &&compute)
{
    const QString modelFile = engine.ModelFileName();
    if (!terrain::ConfirmModelCoverage(parent, modelFile, coverage))
        return;
    terrain::ShowWithoutGround(parent, modelFile, coverage.work, compute());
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
    // "Calcolo dei volumi da DTM": the project's model against another project's.
    r.Register(QStringLiteral("Volumi_da_DTM"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *book = terrainEditor<survey::TFormCoord>(w, "TFormCoord");
        if (!book || !w.ProjectOpen() || !havePointsFile(w))
            return;
        const QString pointsTitle = trTerrain("PUNTI DTM");
        const QString volumesTitle = trTerrain("VOLUME DTM");
        platform::dialogs::showMessage(&w, trTerrain("Apri il progetto dal cui DTM  calcolare le quote !"));
        int filterIndex = 1;
        const QString chosen =
            platform::dialogs::openFileName(&w, QString(), w.BaseName(), QStringLiteral("N.R.P. files (*.TOP)|*.TOP"), filterIndex);
        if (chosen.isEmpty())
            return;
        const QString other = chosenBase(chosen);
        passTerrainMessages();
        int drawMode = -1;
        if (!terrain::AskDtmComparison(&w, other, drawMode))
            return;
        const QString enq = w.BaseName() + QStringLiteral(".ENQ");
        auto unbind = qScopeGuard([book] { book->ResetForFile(QString(), false); });
        book->ResetForFile(enq, false);
        book->LoadPointBook(false);
        QStringList pointsListing, volumesListing;
        terrain::TDtmVolumes volumes;
        {
            TDtmPointsBookPort points(book);
            terrain::TDtmWindows windows;
            windows.book = book;
            windows.enginePoints = &points;
            terrain::TDialogo_DTM project(&w);
            project.StartDtm(enq, w.Cad().get(), windows);
            project.show();
            passTerrainMessages();
            terrain::TDialogo_DTM compared;
            compared.StartDtm(other + QStringLiteral(".ENQ"), w.Cad().get(), terrain::TDtmWindows());
            // A model refused at its start (it said why) is no model to compare with.
            if (!project.Refusal().isEmpty() || !compared.Refusal().isEmpty())
                return;
            // Nor is a model without triangles: the stored listings stay.
            if (!modelHasTriangles(&project, project.Engine()) || !modelHasTriangles(&project, compared.Engine()))
                return;
            // Nor is one the project's model does not lie on; partly on it, the user decides.
            if (!terrain::ConfirmModelCoverage(&project, compared.Engine().ModelFileName(), project.Engine().VolumeCoverage(compared.Engine())))
                return;
            project.ComparePointLevels(compared.Engine(), pointsListing);
            volumes = project.ComputeVolumes(volumesListing, drawMode, compared.Engine());
            // Both listings are stored only after a computation that worked.
            if (!volumes.computed) {
                platform::dialogs::showError(&project, trTerrain("Calcolo dei volumi non eseguito"));
                return;
            }
            foundation::TDialogoTabulati archive(&w);
            archive.SetProject(w.BaseName() + QStringLiteral(".TOP"));
            archive.StoreDocument(pointsTitle, pointsListing);
        }
        unbind.dismiss();
        book->ResetForFile(QString(), false);
        passTerrainMessages();
        foundation::TDialogoTabulati archive(&w);
        archive.SetProject(w.BaseName() + QStringLiteral(".TOP"));
        archive.StoreDocument(volumesTitle, volumesListing);
        // The area measured is the part on the other model; the rest is said beside it.
        QString box = trTerrain("Area") + QStringLiteral("=") + foundation::FloatToText3(volumes.area) + QStringLiteral("\r\n") + trTerrain("Scavo")
            + QStringLiteral("=") + foundation::FloatToText3(volumes.cut) + QStringLiteral("\r\n") + trTerrain("Riporto") + QStringLiteral("=")
            + foundation::FloatToText3(0.0 - volumes.fill);
        if (volumes.outside > 0)
            box += QStringLiteral("\r\n") + trTerrain("Area fuori dal modello") + QStringLiteral("=") + foundation::FloatToText3(volumes.outside);
        platform::dialogs::showMessage(&w, box);
    });

    // "Modelli3D": the models list over the plan, every model drawn by the vertices editor.
    r.Register(QStringLiteral("Modelli3DDTM"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *list = terrainEditor<terrain::TFormModelli3D>(w, "TFormModelli3D");
        auto *vertices = terrainEditor<terrain::TFormVertici_Modelli3D>(w, "TFormVertici_Modelli3D");
        auto *book = terrainEditor<survey::TFormCoord>(w, "TFormCoord");
        if (!list || !vertices || !w.ProjectOpen() || !havePointsFile(w))
            return;
        drawPlan(w, 1, -1);
        passTerrainMessages();
        const QString models = w.BaseName() + QStringLiteral(".MODELLI3D");
        list->ResetForFile(models);
        list->LoadModels(true);
        passTerrainMessages();
        const int n = list->ModelCount();
        list->ProgressBar()->setRange(0, n);
        list->setEnabled(false);
        list->show();
        {
            // The list comes back enabled and the editor bound to it even when a model fails.
            auto bind = qScopeGuard([list, vertices, book, models] {
                list->setEnabled(true);
                vertices->ResetForFile(models, false, list, book);
                list->SetOnModelChosen([vertices](const foundation::TSurveyContour &model) { return vertices->EditModel(model); });
                list->RowsWindows().Bind({{[vertices] { return vertices->ShownModel(); },
                                           [vertices](const QString &name) { vertices->TakeModelName(name); },
                                           foundation::CloseWindow(vertices), [vertices] { return vertices->SettleBuild(); }}});
            });
            for (int r = 1; r <= n; ++r) {
                list->ProgressBar()->setValue(r);
                vertices->ResetForFile(models, true, nullptr, book);
                vertices->SetModel(list->GetModelRow(r));
                vertices->SetZoomAllowed(r == n);
                vertices->LoadModelVertices(true);
                list->SetRowGroup(r, vertices->DrawnGroup());
            }
        }
    });

    // "Calcola da DTM": the ground of the chosen sections from a stored model.
    r.Register(QStringLiteral("CalcoladaDTM1"), TCommandRule::EditorCommand, AsOneAction([&w](QAction *) {
        auto *list = terrainEditor<sections::TFormSEZ>(w, "TFormSEZ");
        auto *editor = terrainEditor<sections::TFormMODSEZ>(w, "TFormMODSEZ");
        if (!list || !editor || !w.ProjectOpen())
            return;
        const QString sez = platform::findFileCaseless(w.BaseName() + QStringLiteral(".SEZ"));
        if (sez.isEmpty()) {
            platform::dialogs::showError(&w, trTerrain("Genera prima le sezioni !"));
            return;
        }
        const QString model = chooseStoredModel(w);
        if (model.isEmpty())
            return;
        auto unbind = qScopeGuard([&w, list, editor] {
            list->ResetForFile(QString(), false);
            editor->ResetForFile(QString(), true, true);
            showTerrainCadCursor(w, true);
        });
        list->ResetForFile(sez, true);
        editor->ResetForFile(sez, true, true);
        list->LoadSections(false);
        survey::ShowSectionSelection(list->List(), &w);
        showTerrainCadCursor(w, false);
        TDtmSectionsPort port(list, editor);
        terrain::TDtmWindows windows;
        windows.sections = &port;
        windows.sectionEditor = &port;
        terrain::TDialogo_DTM dialog(&w);
        dialog.StartModel3D(model, QString(), w.Cad().get(), windows);
        if (!modelHasTriangles(&w, dialog.Engine()))
            return;
        port.SetModel(&dialog.Engine());
        computeFromModel(&w, dialog.Engine(), dialog.Engine().SectionsCoverage(), [&dialog] {
            passTerrainMessages();
            dialog.show();
            passTerrainMessages();
            return dialog.ComputeSections();
        });
    }));

    // "Quote da DTM": the level of the working layer on the axis of the chosen sections.
    r.Register(QStringLiteral("DaDTM1"), TCommandRule::EditorCommand, AsOneAction([&w](QAction *) {
        auto *list = terrainEditor<sections::TFormSEZ>(w, "TFormSEZ");
        if (!list || !w.ProjectOpen())
            return;
        const QString sez = platform::findFileCaseless(w.BaseName() + QStringLiteral(".SEZ"));
        if (sez.isEmpty())
            return;
        const QString model = chooseStoredModel(w);
        if (model.isEmpty())
            return;
        auto unbind = qScopeGuard([list] { list->ResetForFile(QString(), false); });
        list->ResetForFile(sez, true);
        passTerrainMessages();
        list->LoadSections(false);
        survey::ShowSectionSelection(list->List(), &w);
        showTerrainCadCursor(w, false);
        passTerrainMessages();
        TDtmSectionsPort port(list, nullptr);
        terrain::TDtmWindows windows;
        windows.sections = &port;
        terrain::TDialogo_DTM dialog(&w);
        dialog.StartModel3D(model, QString(), w.Cad().get(), windows);
        if (!modelHasTriangles(&w, dialog.Engine()))
            return;
        computeFromModel(&w, dialog.Engine(), dialog.Engine().OriginsCoverage(),
                         [&w, &dialog] { return dialog.ComputeAxisLevels(w.CurrentLayerIndex()); });
    }));

    // "Genera polilinea profilo da DTM": the profile of an axis on a stored model, for the profile drawing.
    r.Register(QStringLiteral("GeneraPolilineaDTM"), TCommandRule::EditorCommand, AsOneAction([&w](QAction *) {
        auto *axes = terrainEditor<alignment::TFormPolig>(w, "TFormPolig");
        auto *vertices = terrainEditor<alignment::TFormVertici>(w, "TFormVertici");
        auto *book = terrainEditor<survey::TFormCoord>(w, "TFormCoord");
        if (!axes || !vertices || !book || !w.ProjectOpen())
            return;
        // Refused before the drawing is replaced: the CAD window keeps what it shows.
        const QString pol = platform::findFileCaseless(w.BaseName() + QStringLiteral(".POL"));
        if (pol.isEmpty()) {
            platform::dialogs::showError(&w, trTerrain("Definisci prima gli Assi !"));
            return;
        }
        if (kelvast::IComKelvast *cad = w.Cad().get())
            w.CadCheck(cad->Nuovo_disegno(foundation::ProgramDataFile(QStringLiteral(".DIS"))), QStringLiteral("Nuovo_disegno"));
        const QString model = chooseStoredModel(w);
        if (model.isEmpty())
            return;
        auto unbindAxes = qScopeGuard([axes] { axes->ResetForFile(QString()); });
        axes->ResetForFile(pol);
        axes->LoadAxes(false);
        passTerrainMessages();
        QStringList names{axes->List().Cell(1, 0)};
        for (int r = 1; r <= axes->List().Count(); ++r)
            names << axes->List().Cell(1, r);
        double step = 1.0, precision = 0.01;
        const int row = terrain::AskProfileFromDtm(&w, names, step, precision);
        if (row <= 0)
            return;
        const QString enq = w.BaseName() + QStringLiteral(".ENQ");
        auto unbind = qScopeGuard([book, vertices] {
            vertices->ResetForFile(QString(), false, nullptr, nullptr);
            book->ResetForFile(QString(), true);
        });
        book->ResetForFile(enq, true);
        if (QFileInfo::exists(enq))
            book->LoadPointBook(false);
        passTerrainMessages();
        book->hide();
        vertices->ResetForFile(pol, false, axes, book);
        vertices->SetAxis(axes->GetAxisRow(row));
        TDtmAxisPort axis(vertices);
        terrain::TDtmWindows windows;
        windows.axis = &axis;
        terrain::TDialogo_DTM dialog(&w);
        dialog.StartModel3D(model, QString(), w.Cad().get(), windows);
        if (!modelHasTriangles(&w, dialog.Engine()))
            return;
        computeFromModel(&w, dialog.Engine(), dialog.Engine().AxisCoverage(step),
                         [&] { return dialog.ComputeProfile(w.CurrentLayerName(), step, precision); });
    }));
}

} // namespace shell
