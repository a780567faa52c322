/*
 * Builds the fixed list of editor windows, gives each slot the functions that create it and link
 * it to the CAD interface, and creates and deletes the windows as one set. The table is built
 * once, on the first call of EditorTable, and InstallEditorFactories finds its slots by class
 * name. TEditorHolder::CreateAll then walks the table in order, so the order of the rows is the
 * order of creation and also of release. Each editor also gets an event filter, which keeps it
 * below the menu bar on its first show and passes the keyboard on when it is shown or hidden.
 */
#include "shell/EditorTable.h"

#include "alignment/forms/Dialogo_Attributi.h"
#include "alignment/forms/FormMODCIGLI.h"
#include "alignment/forms/FormMODLIV.h"
#include "alignment/forms/FormMODprofili.h"
#include "alignment/forms/FormPolig.h"
#include "alignment/forms/FormVertici.h"
#include "foundation/widgets/FormUtils.h"
#include "sections/forms/DialogoCopiaQuote.h"
#include "sections/forms/FormArchivioSezioniTipo.h"
#include "sections/forms/FormArchivioSezioniReti.h"
#include "sections/forms/FormMODSEZ.h"
#include "sections/forms/FormSEZ.h"
#include "sections/forms/form_polig_sez.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_PoligTopog.h"
#include "survey/forms/form_VERTPOL.h"
#include "survey/forms/FormAree.h"
#include "survey/forms/FormSquadri.h"
#include "survey/forms/FormVertici_aree.h"
#include "survey/forms/form_battute.h"
#include "survey/forms/form_stazioni.h"
#include "terrain/forms/FormLimitDTM.h"
#include "terrain/forms/FormModelli3D.h"
#include "terrain/forms/FormVertici_Modelli3D.h"
#include "terrain/forms/Formlinee_discont.h"
#include "shell/FormDatiStavix.h"
#include "shell/FormStavix.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace shell {

namespace {

// Sets the names, captions and flags with the three functions still empty, then has
// InstallEditorFactories fill them. TFormCoord must stay the first row, because its functions are
// installed by index and not by name.
TEditorTable makeTable()
{
    using L = TLayerMenuHandOver;
    // The array has exactly 25 places. One row too many does not compile, but one too few leaves a
    // last slot with a null className, which the strcmp in slot() would then read. Change the size
    // in TEditorTable together with the rows.
    TEditorTable t{{
        {"TFormCoord", "Coordinate cartesiane ", true, L::None, {}, {}, {}},
        {"TFormSEZ", "SEZIONI", true, L::None, {}, {}, {}},
        {"TFormMODSEZ", "MODIFICA SEZIONI", true, L::AfterAttach, {}, {}, {}},
        {"TFormPolig", "ASSI", true, L::None, {}, {}, {}},
        {"TFormPoligTopog", "POLIGONALI TOPOGRAFICHE", true, L::None, {}, {}, {}},
        {"TFormVERTPOL", "MODIFICA POLIGONALI", true, L::None, {}, {}, {}},
        {"TFormVertici", "VERTICI", true, L::None, {}, {}, {}},
        {"TFormPg_sez", "Sezioni dell' asse", true, L::BeforeAttach, {}, {}, {}},
        {"TFormStazioni", "STAZIONI", true, L::None, {}, {}, {}},
        {"TFormBattute", "Punti battuti", true, L::None, {}, {}, {}},
        {"TFormAree", "Contorni", true, L::None, {}, {}, {}},
        {"TFormVertici_aree", "VERTICI CONTORNI", true, L::None, {}, {}, {}},
        {"TFormlinee_discont", "SPIGOLI VINCOLATI", true, L::None, {}, {}, {}},
        {"TFormLimitDTM", "FRONTIERA DTM", true, L::None, {}, {}, {}},
        {"TFormSquadri", "SQUADRI", true, L::None, {}, {}, {}},
        {"TFormMODprofili", "DISEGNO PROFILI", true, L::AfterAttach, {}, {}, {}},
        {"TFormMODLIV", "MODIFICA LIVELLETTE", true, L::AfterAttach, {}, {}, {}},
        {"TFormMODCIGLI", "MODIFICA CIGLI", true, L::None, {}, {}, {}},
        {"TFormArchivioSezioniTipo", "Sezione tipo standard", true, L::None, {}, {}, {}},
        {"TFormArchivioSezioniReti", "Sezioni tipo scavo reti tecnologiche", true, L::None, {}, {}, {}},
        {"TDialogo_Attributi", "Attributi", false, L::None, {}, {}, {}},
        {"TFormModelli3D", "Modelli 3D", true, L::None, {}, {}, {}},
        {"TFormVertici_Modelli3D", "VERTICI CONTORNI", true, L::None, {}, {}, {}},
        {"TFormStavix", "Stavix", true, L::None, {}, {}, {}},
        {"TFormDatiStavix", "Dati ", true, L::None, {}, {}, {}},
    }};
    InstallEditorFactories(t);
    return t;
}

} // namespace

// The table is a function static: the first call builds it and later calls return the same object,
// so a change made through the reference is seen by later callers. If the building throws, the
// next call tries again.
TEditorTable &EditorTable()
{
    static TEditorTable table = makeTable();
    return table;
}

namespace {
// Compares the whole name, letter case included. A name that fits no row throws with that name as
// its text, so a misspelt class shows up when the table is first built and not later as an editor
// that never opens.
TEditorSlot &slot(TEditorTable &table, const char *className)
{
    for (TEditorSlot &s : table)
        if (std::strcmp(s.className, className) == 0)
            return s;
    throw std::logic_error(className);
}
} // namespace

// Fills the slots' functions. The static_casts hold because CreateAll hands a slot's attach and
// takeLayerMenu the very widget that the same slot's create returned; mixing the class of one slot
// with the functions of another would compile and then fail at run time. A slot whose row names a
// layer menu moment also needs takeLayerMenu here, or the menu is not handed over.
void InstallEditorFactories(TEditorTable &table)
{
    // Each editor's issue adds its lines here.
    table[0].create = [](QWidget *owner) { return new survey::TFormCoord(owner); };
    // Index 0 stands for the TFormCoord row of makeTable.
    table[0].attach = [](QWidget *editor, kelvast::IComKelvast *cad) { static_cast<survey::TFormCoord *>(editor)->AttachCad(cad); };
    {
        TEditorSlot &s = slot(table, "TFormSEZ");
        s.create = [](QWidget *owner) { return new sections::TFormSEZ(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<sections::TFormSEZ *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormMODSEZ");
        s.create = [](QWidget *owner) { return new sections::TFormMODSEZ(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<sections::TFormMODSEZ *>(e)->AttachCad(cad); };
        // The row says AfterAttach, so AttachCad has already run on this editor when the menu
        // arrives.
        s.takeLayerMenu = [](QWidget *e, QMenu *menu) { static_cast<sections::TFormMODSEZ *>(e)->SetLayersMenu(menu); };
    }
    {
        TEditorSlot &s = slot(table, "TFormStazioni");
        s.create = [](QWidget *owner) { return new survey::TFormStazioni(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<survey::TFormStazioni *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormBattute");
        s.create = [](QWidget *owner) { return new survey::TFormBattute(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<survey::TFormBattute *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormPolig");
        s.create = [](QWidget *owner) { return new alignment::TFormPolig(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<alignment::TFormPolig *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormPoligTopog");
        s.create = [](QWidget *owner) { return new survey::TFormPoligTopog(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<survey::TFormPoligTopog *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormVERTPOL");
        s.create = [](QWidget *owner) { return new survey::TFormVERTPOL(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<survey::TFormVERTPOL *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormVertici");
        s.create = [](QWidget *owner) { return new alignment::TFormVertici(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<alignment::TFormVertici *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormMODLIV");
        s.create = [](QWidget *owner) {
            auto *form = new alignment::TFormMODLIV(owner);
            // The levels form is given the sections' copy dialog as a callback, with itself as the
            // dialog's parent. Layer and difference are overwritten even when the answer is not
            // ok, so the returned bool must be tested before they are used.
            form->SetCopyLevelsDialog([form](const QStringList &layers, int &layer, double &difference) {
                const sections::TCopyLevelsAnswer a = sections::AskCopyLevels(layers, form);
                layer = a.layerIndex;
                difference = a.difference;
                return a.ok;
            });
            return form;
        };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<alignment::TFormMODLIV *>(e)->AttachCad(cad); };
        s.takeLayerMenu = [](QWidget *e, QMenu *menu) { static_cast<alignment::TFormMODLIV *>(e)->SetLayerMenu(menu); };
    }
    {
        TEditorSlot &s = slot(table, "TFormlinee_discont");
        s.create = [](QWidget *owner) { return new terrain::TFormlinee_discont(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<terrain::TFormlinee_discont *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormLimitDTM");
        s.create = [](QWidget *owner) { return new terrain::TFormLimitDTM(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<terrain::TFormLimitDTM *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormModelli3D");
        s.create = [](QWidget *owner) { return new terrain::TFormModelli3D(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<terrain::TFormModelli3D *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormVertici_Modelli3D");
        s.create = [](QWidget *owner) { return new terrain::TFormVertici_Modelli3D(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<terrain::TFormVertici_Modelli3D *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormMODCIGLI");
        s.create = [](QWidget *owner) { return new alignment::TFormMODCIGLI(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<alignment::TFormMODCIGLI *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormMODprofili");
        s.create = [](QWidget *owner) { return new alignment::TFormMODprofili(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<alignment::TFormMODprofili *>(e)->AttachCad(cad); };
        s.takeLayerMenu = [](QWidget *e, QMenu *menu) { static_cast<alignment::TFormMODprofili *>(e)->SetLayerMenu(menu); };
    }
    {
        TEditorSlot &s = slot(table, "TFormStavix");
        s.create = [](QWidget *owner) { return new shell::TFormStavix(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<shell::TFormStavix *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormDatiStavix");
        s.create = [](QWidget *owner) { return new shell::TFormDatiStavix(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<shell::TFormDatiStavix *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormPg_sez");
        s.create = [](QWidget *owner) { return new sections::TFormPg_sez(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<sections::TFormPg_sez *>(e)->AttachCad(cad); };
        // This is the one row marked BeforeAttach: the menu is handed over first and AttachCad
        // runs after it.
        s.takeLayerMenu = [](QWidget *e, QMenu *menu) { static_cast<sections::TFormPg_sez *>(e)->SetLayerChoiceMenu(menu); };
    }
    {
        TEditorSlot &s = slot(table, "TFormAree");
        s.create = [](QWidget *owner) { return new survey::TFormAree(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<survey::TFormAree *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormSquadri");
        s.create = [](QWidget *owner) { return new survey::TFormSquadri(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<survey::TFormSquadri *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormVertici_aree");
        s.create = [](QWidget *owner) { return new survey::TFormVertici_aree(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) { static_cast<survey::TFormVertici_aree *>(e)->AttachCad(cad); };
    }
    {
        TEditorSlot &s = slot(table, "TFormArchivioSezioniTipo");
        s.create = [](QWidget *owner) { return new sections::TFormArchivioSezioniTipo(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) {
            static_cast<sections::TFormArchivioSezioniTipo *>(e)->AttachCad(cad);
        };
    }
    {
        TEditorSlot &s = slot(table, "TFormArchivioSezioniReti");
        s.create = [](QWidget *owner) { return new sections::TFormArchivioSezioniReti(owner); };
        s.attach = [](QWidget *e, kelvast::IComKelvast *cad) {
            static_cast<sections::TFormArchivioSezioniReti *>(e)->AttachCad(cad);
        };
    }
    // Gets a create function and nothing else. Its row has attachCad false, so CreateAll makes no
    // attach call for it.
    slot(table, "TDialogo_Attributi").create = [](QWidget *owner) { return new alignment::TDialogo_Attributi(owner); };
}

// Works in screen coordinates and moves a window downwards only, its x unchanged. With the main
// window hidden or minimised there is no menu bar on the screen to measure against, so nothing is
// moved.
void KeepMenuBarClear(QWidget *window, QMainWindow *main)
{
    if (!window || !main || !main->isVisible() || main->isMinimized())
        return;
    // The first line below the menu bar and the tool bars at the top: the central area's top.
    int below = main->menuBar()->isVisible() ? main->menuBar()->mapToGlobal(QPoint(0, main->menuBar()->height())).y() : 0;
    // The central area starts below the tool bars docked at the top. With the menu bar's bottom at
    // 52 and the central area at 90, the limit is 90; with the menu bar hidden the first value is
    // 0 and the central area decides alone.
    if (const QWidget *central = main->centralWidget())
        below = std::max(below, central->mapToGlobal(QPoint(0, 0)).y());
    // A window's position is its frame's, title bar included. A window the manager has not
    // framed yet is placed by its inside; its frame will be as tall as the main window's.
    const int ownFrame = window->geometry().top() - window->frameGeometry().top();
    // move() places the frame of a framed window, so no allowance is needed there. For one without
    // a frame yet, the main window's title bar height is added: with the main window's inside at
    // 30 and its frame at 0, the allowance is 30.
    const int frame = ownFrame > 0 ? 0 : std::max(0, main->geometry().top() - main->frameGeometry().top());
    // With the limit at 90 and a window at the top of the screen, a framed window moves to 90 and
    // an unframed one with an allowance of 30 to 120. A window already at 90 or lower stays where
    // it is.
    if (window->frameGeometry().top() < below)
        window->move(window->x(), below + frame);
}

namespace {

// An editor opened by a command takes the keyboard at once, as any window the user opens does
// (a tool window is not given it by every window manager, nor by none). One that closes while
// it has the keyboard gives it back to the window that had it before, or else to the main
// window, so that typing goes on somewhere.
class TEditorActivation : public QObject
{
public:
    // CreateAll passes the editor itself as parent, so the filter is deleted with the editor it
    // watches. Each editor has a filter of its own, and so its own previous window and placement
    // flag.
    TEditorActivation(QWidget *mainWindow, QObject *parent) : QObject(parent), m_main(mainWindow) {}

protected:
    // Returns false on every path: the filter only looks on, and the editor still handles its
    // events itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(watched);
        // Spontaneous events come from the window system, for instance when a window is minimised
        // or restored, and not from a show() or hide() in the program. They leave the keyboard
        // where it is.
        if (!editor || event->spontaneous())
            return false;
        if (event->type() == QEvent::Show) {
            // Runs before the window is raised, and only until one placement has been made, so a
            // place the user gives the editor later is kept.
            if (!m_placed)
                keepMenuBarClear(editor);
            QWidget *active = QApplication::activeWindow();
            // Read before activateWindow, which changes the active window. If the editor is active
            // already, no previous window is kept and the main window takes the keyboard on
            // hiding.
            m_previous = active != editor ? active : nullptr;
            editor->raise();
            editor->activateWindow();
        } else if (event->type() == QEvent::Hide) {
            QWidget *active = QApplication::activeWindow();
            // Another window of the program is in use, so it keeps the keyboard. A null active
            // window goes on, since then no window of the program would receive the typing.
            if (active && active != editor)
                return false;
            // The previous window may have been deleted, which the QPointer shows as null, or
            // hidden in the meantime; in both cases the main window takes its place.
            QWidget *back = m_previous && m_previous->isVisible() ? m_previous.data() : m_main.data();
            if (back && back->isVisible())
                back->activateWindow();
        }
        return false;
    }

private:
    // The flag is set only with the main window visible, because KeepMenuBarClear does nothing
    // before that. An editor shown earlier is thus still placed at its next show.
    void keepMenuBarClear(QWidget *editor)
    {
        auto *main = qobject_cast<QMainWindow *>(m_main.data());
        if (main && main->isVisible())
            m_placed = true;
        KeepMenuBarClear(editor, main);
    }

    // Neither window is owned here. The QPointers turn null by themselves if a window is deleted
    // before the filter.
    QPointer<QWidget> m_main;
    QPointer<QWidget> m_previous;
    bool m_placed = false;
};

} // namespace

// Starts by deleting what an earlier call created, so a second call replaces the set and does not
// double it. For each slot the order is create, record, link, hide, filter.
void TEditorHolder::CreateAll(QWidget *mainWindow, kelvast::IComKelvast *cad, QMenu *layerMenu, const TEditorTable &table)
{
    ReleaseAll();
    for (const TEditorSlot &slot : table) {
        if (!slot.create)
            continue;
        QWidget *editor = slot.create(mainWindow);
        if (!editor)
            continue;
        // Recorded before the hand-overs, so that if one of them throws, the widget is in the list
        // already and ReleaseAll still deletes it.
        m_editors.append({QString::fromLatin1(slot.className), editor});
        if (slot.layerMenu == TLayerMenuHandOver::BeforeAttach && slot.takeLayerMenu)
            slot.takeLayerMenu(editor, layerMenu);
        // Needs both the row's flag and an installed function; calling an empty std::function
        // would throw.
        if (slot.attachCad && slot.attach)
            slot.attach(editor, cad);
        if (slot.layerMenu == TLayerMenuHandOver::AfterAttach && slot.takeLayerMenu)
            slot.takeLayerMenu(editor, layerMenu);
        editor->hide();
        foundation::SetExplicitPopupParent(editor, mainWindow);
        // Installed last, after hide(), so that creating the editors does not move the keyboard
        // focus or use up their first placement.
        editor->installEventFilter(new TEditorActivation(mainWindow, editor));
    }
}

// Compares the class name with its letter case. The result is also null once the widget has been
// deleted elsewhere, for example by its owner, the main window, so test it at each use.
QWidget *TEditorHolder::Editor(const QString &className) const
{
    for (const auto &e : m_editors)
        if (e.first == className)
            return e.second.data();
    return nullptr;
}

// An editor the main window has deleted already reads as null, and deleting null does nothing, so
// the two may go in either order. The list is cleared after the last delete.
void TEditorHolder::ReleaseAll()
{
    for (auto &e : m_editors)
        delete e.second.data();
    m_editors.clear();
}

// Counts the recorded entries, including those whose widget has since been deleted elsewhere.
int TEditorHolder::Count() const
{
    return static_cast<int>(m_editors.size());
}

} // namespace shell
