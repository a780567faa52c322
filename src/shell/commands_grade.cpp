// The "Assi" and "Sezioni" items that open the crossfall nodes, the grade lines and the profile
// drawing of the axes.
#include "shell/Commands.h"
#include "shell/mainunit.h"

#include "alignment/forms/FormMODCIGLI.h"
#include "alignment/forms/FormMODLIV.h"
#include "alignment/forms/FormMODprofili.h"
#include "alignment/forms/FormPolig.h"
#include "alignment/forms/FormVertici.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/CadView.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "sections/forms/FormArchivioSezioniTipo.h"
#include "sections/forms/FormArchivioSezioniReti.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/forms/d_Computi.h"
#include "sections/core/AxisSettingOut.h"
#include "sections/core/SectionEditor.h"
#include "sections/forms/form_polig_sez.h"
#include "shell/REMain.h"
#include "shell/d_Sel_Tracciamenti.h"
#include "survey/forms/formE_N_Q.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPointF>
#include <QPointer>
#include <QScopeGuard>
#include <map>

namespace shell {

namespace {

void letMessagesThrough()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

template <class T>
T *editor(Tmainform &w, const char *className)
{
    return qobject_cast<T *>(w.Editors().Editor(QString::fromLatin1(className)));
}

// The plan keeps the project's points under the axes drawn in a new drawing, and shows them when
// the new drawing's view does not.
void keepPointsInPlan(Tmainform &w, foundation::IPointsBook *book)
{
    if (!book)
        return;
    book->DrawPoints(false);
    foundation::CadShowSomeOf(w.Cad().get(), book->PointCount(), [book](int i) {
        double E = 0, N = 0, Q = 0;
        book->GetPointENQ(i, E, N, Q);
        return QPointF(E, N);
    });
}

// A new drawing, the drawings list run unattended, the axes list bound, loaded and shown, and
// every axis drawn from its vertices; false (after the message) without the axes file.
bool openAxes(Tmainform &w, const QString &pol, alignment::TFormPolig *list, alignment::TFormVertici *vertices)
{
    if (platform::findFileCaseless(pol).isEmpty()) {
        platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Definisci prima le poligonali !")));
        return false;
    }
    if (kelvast::IComKelvast *cad = w.Cad().get())
        w.CadCheck(cad->Nuovo_disegno(foundation::ProjectDisFileName(w.BaseName())), QStringLiteral("Nuovo_disegno"));
    if (TDialogoTraccDisegni *drawings = w.DrawingsList()) {
        if (drawings->Choices()->count() > 1)
            drawings->Choices()->item(1)->setCheckState(Qt::Unchecked);
        drawings->DrawUnattended();
    }
    foundation::IPointsBook *book = editor<survey::TFormCoord>(w, "TFormCoord");
    list->ResetForFile(pol);
    list->LoadAxes(true);
    list->show();
    const int rows = list->Grid()->RowCount() - 1;
    for (int row = 1; row <= rows; ++row) {
        vertices->ResetForFile(pol, true, list, book);
        vertices->SetAxisRecord(list->GetAxisRow(row));
        vertices->LoadVertices(true);
        letMessagesThrough();
    }
    // The drawings list, run above, reads the points without drawing them.
    keepPointsInPlan(w, book);
    vertices->ResetForFile(pol, false, list, book);
    return true;
}

// The project's points book bound (not quiet) and read when its file is there.
survey::TFormCoord *bindProjectPointBook(Tmainform &w)
{
    auto *book = editor<survey::TFormCoord>(w, "TFormCoord");
    if (book) {
        const QString enq = w.BaseName() + QStringLiteral(".ENQ");
        book->ResetForFile(enq, false);
        if (!platform::findFileCaseless(enq).isEmpty())
            book->LoadPointBook(false);
    }
    return book;
}

// "Livellette" and "Disegna profilo": a new drawing from the prototype in force, then (with the
// axes file) the points book bound and read, the axes list bound, loaded and shown with every
// axis drawn from its vertices, and the sections list and the section editor bound to the
// project's sections; false (after the message) without the axes file.
bool openAxesWithSections(Tmainform &w, const QString &pol, alignment::TFormPolig *list, alignment::TFormVertici *vertices)
{
    // Refused before the drawing is replaced: the CAD window keeps what it shows.
    if (platform::findFileCaseless(pol).isEmpty()) {
        platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Definisci prima le poligonali !")));
        return false;
    }
    if (kelvast::IComKelvast *cad = w.Cad().get())
        w.CadCheck(cad->Nuovo_disegno(foundation::ProjectDisFileName(w.BaseName())), QStringLiteral("Nuovo_disegno"));
    auto *book = bindProjectPointBook(w);
    list->ResetForFile(pol);
    list->LoadAxes(true);
    list->show();
    const int rows = list->Grid()->RowCount() - 1;
    for (int row = 1; row <= rows; ++row) {
        vertices->ResetForFile(pol, true, list, book);
        vertices->SetAxisRecord(list->GetAxisRow(row));
        vertices->LoadVertices(true);
        letMessagesThrough();
    }
    const QString sez = w.BaseName() + QStringLiteral(".SEZ");
    if (auto *sectionsList = editor<sections::TFormSEZ>(w, "TFormSEZ")) {
        sectionsList->ResetForFile(sez, false);
        sectionsList->LoadSections(false);
    }
    if (auto *sectionEditor = editor<sections::TFormMODSEZ>(w, "TFormMODSEZ"))
        sectionEditor->ResetForFile(sez, false, false);
    vertices->ResetForFile(pol, false, list, book);
    return true;
}

// The project's road template archive, saving allowed, with the names of the axes list as its
// default axes.
void openRoadArchive(Tmainform &w, alignment::TFormPolig *list)
{
    auto *archive = editor<sections::TFormArchivioSezioniTipo>(w, "TFormArchivioSezioniTipo");
    if (!archive)
        return;
    archive->OpenArchive(w.BaseName() + QStringLiteral(".SXP"), true);
    QStringList names;
    for (int row = 0; row <= list->List().Count(); ++row)
        names << list->List().Cell(1, row);
    archive->SetAxisList(&names);
}

// The axis sections window bound to the project with its linked editors; the grade lines' setup
// (unattended) links no template archive. Null when the window is missing.
sections::TFormPg_sez *bindAxisSections(Tmainform &w, bool unattended, alignment::TFormVertici *vertices)
{
    auto *axisSections = editor<sections::TFormPg_sez>(w, "TFormPg_sez");
    if (!axisSections)
        return nullptr;
    auto *trench = unattended ? nullptr : editor<sections::TFormArchivioSezioniReti>(w, "TFormArchivioSezioniReti");
    // The structures of a network axis come from the project's trench templates: read, never
    // written, when no command has opened them yet.
    const QString trenchArchive = w.BaseName() + QStringLiteral(".SXP");
    if (trench && trench->ArchivePath() != trenchArchive)
        trench->OpenArchive(trenchArchive, false);
    axisSections->ResetForFile(w.BaseName() + QStringLiteral(".POL"), unattended, trench,
                               unattended ? nullptr : editor<sections::TFormArchivioSezioniTipo>(w, "TFormArchivioSezioniTipo"),
                               editor<alignment::TFormMODCIGLI>(w, "TFormMODCIGLI"), editor<sections::TFormMODSEZ>(w, "TFormMODSEZ"),
                               editor<sections::TFormSEZ>(w, "TFormSEZ"), vertices);
    return axisSections;
}

// The road axes (by upper-cased name) of the chosen sections that hold a crossfall other than
// their axis's nodes give, in the order the sections list names them; the section editor is
// bound to the sections file.
QStringList axesWithOtherCrossfall(const QString &pol, sections::TSectionsList &rows, sections::TSectionEditor &sectionEditor,
                                   alignment::TFormMODCIGLI &crossfall, std::map<QString, alignment::TAxisRecord> &roadAxes)
{
    alignment::TAxesList axes;
    axes.Load(pol);
    for (int row = 1; row <= axes.Count(); ++row) {
        const alignment::TAxisRecord axis = axes.GetAxisRow(row);
        if (axis.kind == 1)
            roadAxes.emplace(axis.name.toUpper(), axis);
    }
    QStringList stale;
    QString current;
    crossfall.ResetForFile(pol, nullptr);
    for (int row = 1; row <= rows.SectionCount(); ++row) {
        const foundation::TSectionRecord record = rows.GetSectionRow(row);
        const QString key = record.Axis.toUpper();
        // Only a section mounted with a road template takes the crossfall of its road data.
        if (record.Number <= 0 || record.TemplateFamily != QStringLiteral("STANDARD") || record.TemplateNumber <= 0
            || !roadAxes.contains(key) || stale.contains(key))
            continue;
        if (key != current) {
            crossfall.SetAxis(roadAxes[key]);
            current = key;
        }
        sectionEditor.SetSection(record);
        const alignment::TCrossfallEntry c = crossfall.CrossfallAt(record.Progressive);
        if (!sections::RoadDataHoldCrossfall(sectionEditor.ReadRoadData(), c.leftCrossfall, c.rightCrossfall))
            stale << key;
    }
    crossfall.ResetForFile(QString(), nullptr);
    return stale;
}

} // namespace

void OfferCrossfallUpdate(Tmainform &w, const QString &sez)
{
    auto *sectionsList = editor<sections::TFormSEZ>(w, "TFormSEZ");
    auto *sectionEditor = editor<sections::TFormMODSEZ>(w, "TFormMODSEZ");
    auto *crossfall = editor<alignment::TFormMODCIGLI>(w, "TFormMODCIGLI");
    auto *vertices = editor<alignment::TFormVertici>(w, "TFormVertici");
    auto *axisSections = editor<sections::TFormPg_sez>(w, "TFormPg_sez");
    const QString pol = platform::findFileCaseless(w.BaseName() + QStringLiteral(".POL"));
    if (!sectionsList || !sectionEditor || !crossfall || !vertices || !axisSections || pol.isEmpty())
        return;
    std::map<QString, alignment::TAxisRecord> roadAxes;
    const QStringList stale = axesWithOtherCrossfall(pol, sectionsList->List(), sectionEditor->Editor(), *crossfall, roadAxes);
    if (stale.isEmpty())
        return;
    QStringList names;
    for (const QString &key : stale)
        names << roadAxes[key].name;
    const QString question = drawing::TranslateText(QStringLiteral("Le pendenze trasversali delle sezioni non sono quelle dei profili dei cigli dell' asse"))
                             + QStringLiteral(" : ") + names.join(QStringLiteral(", ")) + QStringLiteral("\r\n")
                             + drawing::TranslateText(QStringLiteral("Vuoi aggiornare le sezioni prima del montaggio ?"));
    if (platform::dialogs::messageBox(&w, question, QString(), platform::dialogs::Icon::Warning,
                                      platform::dialogs::Yes | platform::dialogs::No)
        != platform::dialogs::Yes)
        return;
    // As saving the sections of each axis does: its path, its crossfall nodes and its sections
    // bound, the crossfall and curve widening written into the road data of every section.
    auto *book = bindProjectPointBook(w);
    const auto unbind = qScopeGuard([&] {
        axisSections->ResetForFile(QString(), false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        crossfall->ResetForFile(QString(), nullptr);
        vertices->ResetForFile(QString(), false, nullptr, book);
        if (book)
            book->ResetForFile(QString(), false);
        // The mounting reads the sections through the editor, bound again to the file.
        sectionEditor->ResetForFile(sez, true, false);
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    vertices->ResetForFile(pol, false, nullptr, book);
    crossfall->ResetForFile(pol, vertices);
    axisSections->ResetForFile(pol, true, nullptr, nullptr, crossfall, sectionEditor, sectionsList, vertices);
    for (const QString &key : stale) {
        axisSections->SetAxis(roadAxes[key]);
        axisSections->StoreRoadCrossfalls();
        letMessagesThrough();
    }
}

namespace {

// "Planimetrie assi" (plans) and "Modello 3D Assi" (models): every axis of the project with the
// sections of the axis bound, drawn in plan with its section traces and footprint, or as its 3D
// road model; everything is let go afterwards.
void drawEveryAxisPlanOrModel(Tmainform &w, bool model)
{
    auto *list = editor<alignment::TFormPolig>(w, "TFormPolig");
    auto *vertices = editor<alignment::TFormVertici>(w, "TFormVertici");
    auto *axisSections = editor<sections::TFormPg_sez>(w, "TFormPg_sez");
    if (!list || !vertices || !axisSections || !w.ProjectOpen())
        return;
    w.SelectLayer(0);
    kelvast::IComKelvast *cad = w.Cad().get();
    // Refused before the drawing is replaced: the CAD window keeps what it shows.
    const QString pol = w.BaseName() + QStringLiteral(".POL");
    if (platform::findFileCaseless(pol).isEmpty()) {
        platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Definisci prima le poligonali !")));
        return;
    }
    if (cad)
        w.CadCheck(cad->Nuovo_disegno(model ? foundation::ProgramDataFile(QStringLiteral(".DIS"))
                                            : foundation::ProjectDisFileName(w.BaseName())),
                   QStringLiteral("Nuovo_disegno"));
    auto *book = bindProjectPointBook(w);
    list->ResetForFile(pol);
    list->LoadAxes(false);
    list->show();
    const QString sez = w.BaseName() + QStringLiteral(".SEZ");
    auto *sectionsList = editor<sections::TFormSEZ>(w, "TFormSEZ");
    if (sectionsList) {
        sectionsList->ResetForFile(sez, false);
        sectionsList->LoadSections(false);
    }
    auto *sectionEditor = editor<sections::TFormMODSEZ>(w, "TFormMODSEZ");
    if (sectionEditor)
        sectionEditor->ResetForFile(sez, false, false);
    openRoadArchive(w, list);
    vertices->ResetForFile(pol, false, list, book);
    auto *crossfall = editor<alignment::TFormMODCIGLI>(w, "TFormMODCIGLI");
    if (crossfall)
        crossfall->ResetForFile(pol, vertices);
    bindAxisSections(w, false, vertices);
    // Everything is let go however the drawing ends.
    const auto unbind = qScopeGuard([&] {
        if (sectionEditor)
            sectionEditor->ResetForFile(QString(), false, false);
        if (auto *archive = editor<sections::TFormArchivioSezioniTipo>(w, "TFormArchivioSezioniTipo"))
            archive->OpenArchive(QString(), true);
        vertices->ResetForFile(QString(), false, list, book);
        if (crossfall)
            crossfall->ResetForFile(QString(), vertices);
        axisSections->ResetForFile(QString(), false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (book)
            book->ResetForFile(QString(), false);
        list->hide();
        list->ResetForFile(QString());
    });
    if (!model)
        vertices->SetLayerOverride(27);
    const int rows = list->Grid()->RowCount() - 1;
    for (int row = 1; row <= rows; ++row) {
        axisSections->SetAxis(list->GetAxisRow(row));
        vertices->ForgetDrawnGroup();
        axisSections->ClearDrawnGroups();
        if (model) {
            axisSections->BuildRoadModel3D();
        } else {
            vertices->RedrawAxis(false);
            axisSections->DrawSectionTraces();
            axisSections->ComputeFootprint();
        }
        letMessagesThrough();
    }
    if (cad)
        w.CadCheck(cad->Zoom_ex(), QStringLiteral("Zoom_ex"));
}

} // namespace

void RegisterGradeCommands(Tmainform &w, TCommandRegistry &r)
{
    // "Profili dei cigli": the axis chosen in the list opens in the crossfall nodes editor.
    r.Register(QStringLiteral("MenuCigli"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *list = editor<alignment::TFormPolig>(w, "TFormPolig");
        auto *vertices = editor<alignment::TFormVertici>(w, "TFormVertici");
        auto *crossfall = editor<alignment::TFormMODCIGLI>(w, "TFormMODCIGLI");
        if (!list || !vertices || !crossfall || !w.ProjectOpen())
            return;
        const QString pol = w.BaseName() + QStringLiteral(".POL");
        if (!openAxes(w, pol, list, vertices))
            return;
        crossfall->ResetForFile(pol, vertices);
        QPointer<alignment::TFormMODCIGLI> target = crossfall;
        list->SetOnAxisChosen([target](const alignment::TAxisRecord &axis) {
            if (target)
                target->EditAxis(axis);
        });
    });

    // "Livellette": the grade lines of the current layer (never the ground), with the sections of
    // the axis for the ground profile and the levels written on saving.
    r.Register(QStringLiteral("Livellette1"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *list = editor<alignment::TFormPolig>(w, "TFormPolig");
        auto *vertices = editor<alignment::TFormVertici>(w, "TFormVertici");
        auto *grade = editor<alignment::TFormMODLIV>(w, "TFormMODLIV");
        if (!list || !vertices || !grade || !w.ProjectOpen())
            return;
        if (w.CurrentLayerIndex() == 0) {
            platform::dialogs::showError(&w, drawing::TranslateText(QStringLiteral("Selezionare uno strato diverso da - TERRENO - !")));
            return;
        }
        const QString pol = w.BaseName() + QStringLiteral(".POL");
        if (!openAxesWithSections(w, pol, list, vertices))
            return;
        if (auto *crossfall = editor<alignment::TFormMODCIGLI>(w, "TFormMODCIGLI"))
            crossfall->ResetForFile(pol, vertices);
        grade->ResetForFile(w.BaseName() + QStringLiteral(".LIV"), bindAxisSections(w, true, vertices));
        QPointer<alignment::TFormMODLIV> target = grade;
        list->SetOnAxisChosen([target](const alignment::TAxisRecord &axis) {
            if (target)
                target->EditAxis(axis);
        });
        letMessagesThrough();
    });

    // "Sezioni ": the sections of the axis chosen in the axes list, every axis drawn and handed to
    // the axis sections window, which then takes the axis the user chooses.
    r.Register(QStringLiteral("menuPoligSezioni"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *list = editor<alignment::TFormPolig>(w, "TFormPolig");
        auto *vertices = editor<alignment::TFormVertici>(w, "TFormVertici");
        auto *axisSections = editor<sections::TFormPg_sez>(w, "TFormPg_sez");
        if (!list || !vertices || !axisSections || !w.ProjectOpen())
            return;
        w.SelectLayer(0);
        const QString pol = w.BaseName() + QStringLiteral(".POL");
        if (!openAxesWithSections(w, pol, list, vertices))
            return;
        openRoadArchive(w, list);
        if (auto *trench = editor<sections::TFormArchivioSezioniReti>(w, "TFormArchivioSezioniReti"))
            trench->OpenArchive(w.BaseName() + QStringLiteral(".SXP"), true);
        bindAxisSections(w, false, vertices);
        auto *book = editor<survey::TFormCoord>(w, "TFormCoord");
        const int rows = list->Grid()->RowCount() - 1;
        for (int row = 1; row <= rows; ++row) {
            vertices->ResetForFile(pol, true, list, book);
            vertices->SetAxisRecord(list->GetAxisRow(row));
            vertices->LoadVertices(true);
            list->SetRowGroup(row, vertices->DrawnGroup());
            axisSections->SetAxis(list->GetAxisRow(row));
            letMessagesThrough();
        }
        keepPointsInPlan(w, book);
        vertices->ResetForFile(pol, false, list, book);
        if (auto *crossfall = editor<alignment::TFormMODCIGLI>(w, "TFormMODCIGLI"))
            crossfall->ResetForFile(pol, vertices);
        bindAxisSections(w, false, vertices);
        QPointer<sections::TFormPg_sez> target = axisSections;
        list->SetOnAxisChosen([target](const alignment::TAxisRecord &axis) {
            if (target)
                target->EditAxis(axis);
        });
        letMessagesThrough();
    });

    r.Register(QStringLiteral("Disegniassi1"), TCommandRule::EditorCommand, [&w](QAction *) { drawEveryAxisPlanOrModel(w, false); });
    r.Register(QStringLiteral("Modello3DAssi1"), TCommandRule::EditorCommand, [&w](QAction *) { drawEveryAxisPlanOrModel(w, true); });

    // "Computi": the quantities of the ticked price-list codes in the text window.
    r.Register(QStringLiteral("Computi1"), TCommandRule::Free, [&w](QAction *) {
        TRtfMainForm *text = w.TextWindow();
        if (!text || !w.ProjectOpen())
            return;
        sections::TDialogoComputi dialog(&w);
        dialog.SetProjectFile(w.BaseName() + QStringLiteral(".TOP"));
        QString error;
        if (!dialog.OpenFile(&error)) {
            platform::dialogs::showError(&w, error);
            return;
        }
        // None yet, or the last volumes run stopped and took the earlier ones away.
        if (dialog.SectionNames().isEmpty()) {
            platform::dialogs::showMessage(&w, drawing::TranslateText(QStringLiteral("Nessun computo: eseguire prima il calcolo dei volumi")));
            return;
        }
        if (const TProgramText listing = text->ProgramText())
            dialog.ShowSelected(*listing);
        dialog.CloseFile();
        if (w.ProjectOpen())
            text->SetStartFolder(QFileInfo(w.BaseName()).absolutePath());
        text->ShowRestored();
    });

    // "Disegna profilo": the axis chosen in the list is prepared in the profile drawing dialog,
    // which reads the levels of the axis sections.
    r.Register(QStringLiteral("Disegnaprofilo1"), TCommandRule::EditorCommand, [&w](QAction *) {
        auto *list = editor<alignment::TFormPolig>(w, "TFormPolig");
        auto *vertices = editor<alignment::TFormVertici>(w, "TFormVertici");
        auto *grade = editor<alignment::TFormMODLIV>(w, "TFormMODLIV");
        auto *profiles = editor<alignment::TFormMODprofili>(w, "TFormMODprofili");
        if (!list || !vertices || !grade || !profiles || !w.ProjectOpen())
            return;
        w.SelectLayer(0);
        const QString pol = w.BaseName() + QStringLiteral(".POL");
        if (!openAxesWithSections(w, pol, list, vertices))
            return;
        openRoadArchive(w, list);
        if (auto *crossfall = editor<alignment::TFormMODCIGLI>(w, "TFormMODCIGLI"))
            crossfall->ResetForFile(pol, vertices);
        sections::TFormPg_sez *axisSections = bindAxisSections(w, false, vertices);
        if (axisSections)
            axisSections->ReloadSectionEditor();
        grade->ResetForFile(w.BaseName() + QStringLiteral(".LIV"), axisSections);
        profiles->ResetForFile(pol, axisSections, grade);
        QPointer<alignment::TFormMODprofili> target = profiles;
        list->SetOnAxisChosen([target](const alignment::TAxisRecord &axis) {
            if (target)
                target->PrepareAxis(axis);
        });
        letMessagesThrough();
        if (kelvast::IComKelvast *cad = w.Cad().get())
            w.CadCheck(cad->Zoom_ex(), QStringLiteral("Zoom_ex"));
        letMessagesThrough();
    });
}

} // namespace shell
