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
#include "alignment/core/AxesList.h"
#include "sections/core/AxisSectionRows.h"
#include "sections/core/AxisSettingOut.h"
#include "sections/core/MountedLevels.h"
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

// The crossfall nodes editor on the project's axes for a while. While the axis sections window
// shows, the editors are its own (bound with the vertex editor, on its axis): they are used as
// they stand and put back on the window's axis afterwards. Otherwise they are bound for the
// while, the vertex editor (and the path it computes) only when the widening is wanted.
class TCrossfallOnAxes
{
public:
    TCrossfallOnAxes(Tmainform &w, const QString &pol, bool withPath)
        : m_crossfall(editor<alignment::TFormMODCIGLI>(w, "TFormMODCIGLI"))
        , m_vertices(editor<alignment::TFormVertici>(w, "TFormVertici"))
        , m_axisSections(editor<sections::TFormPg_sez>(w, "TFormPg_sez"))
    {
        if (!m_crossfall || !m_vertices || !m_axisSections)
            return;
        m_held = m_axisSections->isVisible();
        if (m_held) {
            m_current = m_axisSections->Axis().name.toUpper();
            return;
        }
        if (withPath) {
            m_book = bindProjectPointBook(w);
            m_vertices->ResetForFile(pol, false, nullptr, m_book);
            m_crossfall->ResetForFile(pol, m_vertices);
            m_bound = true;
        } else {
            m_crossfall->ResetForFile(pol, nullptr);
        }
    }
    ~TCrossfallOnAxes()
    {
        if (!m_crossfall || !m_vertices || !m_axisSections)
            return;
        if (m_held) {
            const alignment::TAxisRecord &own = m_axisSections->Axis();
            if (m_current != own.name.toUpper())
                m_crossfall->SetAxis(own);
            return;
        }
        m_crossfall->ResetForFile(QString(), nullptr);
        if (m_bound) {
            m_vertices->ResetForFile(QString(), false, nullptr, m_book);
            if (m_book)
                m_book->ResetForFile(QString(), false);
        }
    }
    TCrossfallOnAxes(const TCrossfallOnAxes &) = delete;
    TCrossfallOnAxes &operator=(const TCrossfallOnAxes &) = delete;

    bool Ready() const { return m_crossfall && m_vertices && m_axisSections; }
    void SetAxis(const alignment::TAxisRecord &axis)
    {
        if (axis.name.toUpper() == m_current)
            return;
        m_crossfall->SetAxis(axis);
        m_current = axis.name.toUpper();
    }
    const alignment::TFormMODCIGLI &Crossfall() const { return *m_crossfall; }
    alignment::TFormVertici &Vertices() const { return *m_vertices; }

private:
    alignment::TFormMODCIGLI *m_crossfall;
    alignment::TFormVertici *m_vertices;
    sections::TFormPg_sez *m_axisSections;
    survey::TFormCoord *m_book = nullptr;
    QString m_current;
    bool m_held = false;
    bool m_bound = false;
};

bool mountedWithRoadTemplate(const foundation::TSectionRecord &record)
{
    return record.TemplateFamily == QStringLiteral("STANDARD") && record.TemplateNumber > 0;
}

// The road axes (by upper-cased name) of the sections given that hold a crossfall other than
// their axis's nodes give, in the order the sections name them; `reader` is bound to the
// sections file.
QStringList axesWithOtherCrossfall(const std::vector<foundation::TSectionRecord> &records, sections::TSectionEditor &reader,
                                   TCrossfallOnAxes &nodes, const std::map<QString, alignment::TAxisRecord> &roadAxes)
{
    QStringList stale;
    for (const foundation::TSectionRecord &record : records) {
        const QString key = record.Axis.toUpper();
        // Only a section mounted with a road template takes the crossfall of its road data.
        const auto axis = roadAxes.find(key);
        if (!mountedWithRoadTemplate(record) || axis == roadAxes.end() || stale.contains(key))
            continue;
        nodes.SetAxis(axis->second);
        reader.SetSection(record);
        const alignment::TCrossfallEntry c = nodes.Crossfall().CrossfallAt(record.Progressive);
        if (!sections::RoadDataHoldCrossfall(reader.ReadRoadData(), c.leftCrossfall, c.rightCrossfall))
            stale << key;
    }
    return stale;
}

} // namespace

void OfferCrossfallUpdate(Tmainform &w, QWidget *asker, const QString &sez, const std::vector<foundation::TSectionRecord> &records)
{
    auto *sectionsList = editor<sections::TFormSEZ>(w, "TFormSEZ");
    const QString pol = platform::findFileCaseless(w.BaseName() + QStringLiteral(".POL"));
    if (!sectionsList || pol.isEmpty() || sez.isEmpty())
        return;
    std::map<QString, alignment::TAxisRecord> roadAxes;
    {
        alignment::TAxesList axes;
        axes.Load(pol);
        for (int row = 1; row <= axes.Count(); ++row) {
            const alignment::TAxisRecord axis = axes.GetAxisRow(row);
            if (axis.kind == 1)
                roadAxes.emplace(axis.name.toUpper(), axis);
        }
    }
    // The road data are read and written through an editor of its own on the sections file's
    // shared store: the section editor, which may be showing the section, is left as it is.
    sections::TSectionEditor sectionsData;
    sectionsData.ResetForFile(sez, true, false);
    const auto release = qScopeGuard([&] { sectionsData.ResetForFile(QString(), true, false); });
    QStringList stale;
    {
        TCrossfallOnAxes nodes(w, pol, false);
        if (!nodes.Ready())
            return;
        stale = axesWithOtherCrossfall(records, sectionsData, nodes, roadAxes);
    }
    if (stale.isEmpty())
        return;
    QStringList names;
    for (const QString &key : stale)
        names << roadAxes[key].name;
    const QString question = drawing::TranslateText(QStringLiteral("Le pendenze trasversali delle sezioni non sono quelle dei profili dei cigli dell' asse"))
                             + QStringLiteral(" : ") + names.join(QStringLiteral(", ")) + QStringLiteral("\r\n")
                             + drawing::TranslateText(QStringLiteral("Vuoi aggiornare le sezioni prima del montaggio ?"));
    if (platform::dialogs::messageBox(asker, question, QString(), platform::dialogs::Icon::Warning,
                                      platform::dialogs::Yes | platform::dialogs::No)
        != platform::dialogs::Yes)
        return;
    // As saving the sections of each axis does: the crossfall of its nodes and the curve
    // widening of its path written into the road data of every section of the axis.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TCrossfallOnAxes nodes(w, pol, true);
    for (const QString &key : stale) {
        const alignment::TAxisRecord &axis = roadAxes[key];
        nodes.SetAxis(axis);
        const alignment::TPercors *path = nodes.Vertices().Percors();
        if (!path)
            continue;
        sections::TAxisSections rows(&sectionsList->List());
        rows.SetAxis(axis);
        rows.Fill();
        sections::StoreRoadCrossfallsInto(rows, sectionsData, nodes.Crossfall(), *path, nodes.Vertices().OrientSections());
        letMessagesThrough();
    }
}

void InstallMountingCrossfallCheck(Tmainform &w)
{
    auto *sectionEditor = editor<sections::TFormMODSEZ>(w, "TFormMODSEZ");
    if (!sectionEditor)
        return;
    QPointer<sections::TFormMODSEZ> target = sectionEditor;
    sectionEditor->SetBeforeMounting([&w, target](const foundation::TSectionRecord &record) {
        if (target)
            OfferCrossfallUpdate(w, target, target->Editor().SectionsFile(), {record});
    });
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
        list->SetOnAxisChosen([target](const alignment::TAxisRecord &axis) { return target && target->EditAxis(axis); });
        BindAxisWindow(w, list, crossfall);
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
        list->SetOnAxisChosen([target](const alignment::TAxisRecord &axis) { return target && target->EditAxis(axis); });
        BindAxisWindow(w, list, grade);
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
        list->SetOnAxisChosen([target](const alignment::TAxisRecord &axis) { return target && target->EditAxis(axis); });
        BindAxisWindow(w, list, axisSections);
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
        // Quantities of sections mounted since on other levels, or of an axis with sections the
        // run never saw, are no longer the axis's: said before they are shown.
        if (const QString stale = sections::StaleQuantitiesText(dialog.File(), w.BaseName() + QStringLiteral(".SEZ")); !stale.isEmpty())
            platform::dialogs::showWarning(&w, stale);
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
            return true;
        });
        BindAxisWindow(w, list, foundation::TRowsWindow{});
        letMessagesThrough();
        if (kelvast::IComKelvast *cad = w.Cad().get())
            w.CadCheck(cad->Zoom_ex(), QStringLiteral("Zoom_ex"));
        letMessagesThrough();
    });
}

void BindAxisWindow(Tmainform &w, alignment::TFormPolig *list, foundation::TRowsWindow rows)
{
    // What else names the axis (its sections) follows through the register of names, whatever
    // window is bound.
    (void)w;
    list->RowsWindows().Bind({std::move(rows)});
}

} // namespace shell
