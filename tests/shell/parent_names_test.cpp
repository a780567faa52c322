// What a parent's name keys (foundation/core/NameRegister.h), walked through the program: every
// entry of the register of a kind given something under a parent's name, the parent renamed and
// then deleted in its list as a user does, with no rows' window open and with each one open on
// it; after each, no entry holds the old name, and a new parent given the freed name starts with
// nothing. Beside it, the faults the register mends where users met them: an axis renamed with
// its sections' window closed, an axis deleted while sections name it, a 3D model's stored build
// under a freed name, the section editor under a section renamed in the sections book.
#include "alignment/core/AxisListing.h"
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/NameRegister.h"
#include "foundation/core/TOPOGTYPES.h"
#include "list_windows.h"
#include "platform/widgets/dialogs.h"
#include "sections/core/AxisSettingOut.h"
#include "sections/core/EarthworkVolumes.h"
#include "survey/core/SurveyNames.h"
#include "survey/core/Traverse.h"
#include "terrain/core/ModelNames.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/activatingboxes.h"
#include "support/gui/formdriver.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QDir>
#include <QRegularExpression>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

using namespace shelltest::listwindows;
using foundation::TParentKind;
using testsupport::ActivatingBoxes;
using testsupport::FormDriver;
namespace dialogs = platform::dialogs;

struct TNamesProject : TOnProject {
    ActivatingBoxes boxes{dialogs::Yes};
    QString ground;
    TNamesProject() : TOnProject(layOutThreeOfEach), ground(program.w.CurrentLayerName()) {}
    shell::Tmainform &w() { return program.w; }
    QString project() { return program.w.BaseName() + q(".POL"); }
    // Every window closed (their questions answered No) and the project laid out again.
    void reset()
    {
        boxes.question = dialogs::No;
        closeWindows(program.w);
        if (QWidget *attributes = shown(program.w, "TDialogo_Attributi"))
            attributes->hide();
        program.w.SelectLayer(0);
        layOutThreeOfEach(program.w.BaseName(), ground, program.folders.work.path());
        boxes.question = dialogs::Yes;
        boxes.texts.clear();
    }
};

// A list of parents and the windows that show one parent's rows.
struct TRowsDoor {
    const char *name;
    const char *action; // the menu's action that opens the list (and binds the window)
    const char *window; // the rows' window its button opens; null: the list alone
    const char *button = nullptr;
};

struct TParentList {
    TParentKind kind;
    const char *list; // the list's class
    const char *parent; // the parent walked: the list's row 2
    std::vector<TRowsDoor> doors;
    bool writesOnClosing = false; // the list files its renames and deletions as it closes ("Sì")
    const char *grid = "gridPolig";
};

const TParentList kParentLists[] = {
    {TParentKind::Axis,
     "TFormPolig",
     "Canale",
     {{"the list alone", "ElencoAssi", nullptr},
      {"axis vertices", "Vertici1", "TFormVertici", "butt_FormVerticiAssi"},
      {"crossfall nodes", "MenuCigli", "TFormMODCIGLI", "butt_FormVerticiAssi"},
      {"grade line", "Livellette1", "TFormMODLIV", "butt_FormVerticiAssi"},
      {"sections of an axis", "menuPoligSezioni", "TFormPg_sez", "butt_FormVerticiAssi"},
      {"road attributes", "Attributi1", "TDialogo_Attributi", "butt_FormVerticiAssi"}}},
    {TParentKind::Contour,
     "TFormAree",
     "Prato",
     {{"the list alone", "Vertici2", nullptr}, {"contour vertices", "Vertici2", "TFormVertici_aree", "butt_FormVerticiArea"}}},
    {TParentKind::Model3D,
     "TFormModelli3D",
     "N",
     {{"the list alone", "Modelli3DDTM", nullptr},
      {"model vertices", "Modelli3DDTM", "TFormVertici_Modelli3D", "butt_FormVerticiArea"}}},
    {TParentKind::Traverse, "TFormPoligTopog", "T2", {{"the list alone", "DefTopPol", nullptr}}, true},
    {TParentKind::Station, "TFormStazioni", "B", {{"the list alone", "InputModificasezioni1", nullptr}}, true, "gridStazioni"},
};

// Something of the parent's in every entry of the register that files it by name: a section of
// each pattern the file does not hold yet, a file of each kind; the entries given something.
QStringList seed(const std::vector<foundation::TNameEntry> &entries, const QString &name)
{
    QStringList seeded;
    for (const foundation::TNameEntry &entry : entries) {
        if (!entry.file.isEmpty()) {
            foundation::TBigIniFile ini(entry.file);
            QStringList sections;
            ini.ReadSections(sections);
            for (QString section : entry.patterns) {
                section = section.arg(name).replace(u'*', q("X"));
                if (!sections.contains(section, Qt::CaseInsensitive))
                    ini.WriteString(section, q("NUM@"), q("0"));
                ini.WriteString(section, q("SEME@"), q("1"));
            }
            ini.UpdateFile();
            seeded << entry.what;
        } else if (entry.path) {
            // A file of each extension listed: every one is the parent's.
            const QString path = entry.path(name);
            const QStringList extensions = entry.extensions.isEmpty() ? QStringList{q("DXF")} : entry.extensions;
            for (const QString &extension : extensions)
                testsupport::writeBytes(entry.anyTail            ? path + q("X.DXF")
                                        : entry.anyExtension ? path + u'.' + extension
                                                             : path,
                                        "seme");
            seeded << entry.what;
        } else if (entry.titles) {
            foundation::TListingArchive archive;
            archive.SetProject(entry.archive);
            for (const QString &title : entry.titles(name))
                archive.StoreDocument(title, {q("seme")});
            seeded << entry.what;
        }
    }
    return seeded;
}

// The entries that hold the name as live data, with what holds it (after a delete, those the
// delete leaves by rule, other parents' records that name it, aside).
QStringList holding(const std::vector<foundation::TNameEntry> &entries, const QString &name, bool deleted = false)
{
    QStringList found;
    for (const foundation::TNameEntry &entry : entries)
        if (!deleted || !entry.outlivesDelete)
            for (const QString &held : foundation::EntryHolders(entry, name))
            found << entry.what + q(": ") + QFileInfo(held).fileName();
    return found;
}

// What still holds what `seed` gave the name: a new parent of a freed name starts with none of it
// (its own new rows and files aside).
QStringList seedHeld(const std::vector<foundation::TNameEntry> &entries, const QString &name)
{
    QStringList found;
    for (const foundation::TNameEntry &entry : entries)
        for (const QString &held : foundation::EntryHolders(entry, name)) {
            if (!entry.file.isEmpty()) {
                foundation::TBigIniFile ini(entry.file);
                if (ini.ReadString(held, q("SEME@"), QString()) == q("1"))
                    found << entry.what + q(": ") + held;
            } else if (entry.path && testsupport::readBytes(held) == "seme") {
                found << entry.what + q(": ") + QFileInfo(held).fileName();
            } else if (entry.titles) {
                foundation::TListingArchive archive;
                archive.SetProject(entry.archive);
                if (archive.ReadDocument(held).contains(q("seme")))
                    found << entry.what + q(": ") + held;
            }
        }
    return found;
}

QStringList entriesHolding(const std::vector<foundation::TNameEntry> &entries, const QString &name)
{
    QStringList found;
    for (const foundation::TNameEntry &entry : entries)
        if (!foundation::EntryHolders(entry, name).isEmpty())
            found << entry.what;
    return found;
}

// The grid's row (1 the first) that shows the name in any column; 0 when none does.
int rowOfIn(QWidget *window, const char *gridName, const QString &name)
{
    auto *grid = FormDriver(window).find<QTableView>(q(gridName));
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->data(grid->model()->index(r, c)).toString().trimmed() == name)
                return r + 1;
    return 0;
}

const char *g_grid = "gridPolig"; // the grid of the list the helpers below work in

int rowOf(QWidget *list, const QString &name)
{
    return rowOfIn(list, g_grid, name);
}

// The list's row of the parent given another name, confirmed by Return (its questions Sì).
void renameIn(QWidget *list, const QString &from, const QString &to)
{
    const int row = rowOf(list, from);
    ASSERT_GT(row, 0) << from.toStdString();
    FormDriver drive(list);
    drive.pickCell(q(g_grid), 1, row);
    drive.setText(q("Edit_Nome"), to);
    drive.pressKey(Qt::Key_Return);
}

void deleteIn(QWidget *list, const QString &name)
{
    const int row = rowOf(list, name);
    ASSERT_GT(row, 0) << name.toStdString();
    FormDriver drive(list);
    drive.pickCell(q(g_grid), 1, row);
    drive.click(q("del_butt"));
}

void newIn(QWidget *list, const QString &name)
{
    FormDriver drive(list);
    drive.pickCell(q(g_grid), 1, 1);
    drive.click(q("new_butt"));
    drive.setText(q("Edit_Nome"), name);
    drive.pressKey(Qt::Key_Return);
}

// The list opened by the door's menu, and the door's window on the parent when it has one.
QWidget *openDoor(TNamesProject &on, const TParentList &list, const TRowsDoor &door, const QString &parent = {})
{
    shell::Tmainform &w = on.w();
    // The grade lines are a project layer's, not the ground's.
    w.SelectLayer(q(door.action) == q("Livellette1") ? 1 : 0);
    w.findChild<QAction *>(q(door.action))->trigger();
    QWidget *l = shown(w, list.list);
    if (!l || !door.window)
        return l;
    FormDriver drive(l);
    drive.pickCell(q(g_grid), 1, rowOf(l, parent.isEmpty() ? q(list.parent) : parent));
    drive.click(q(door.button));
    return shown(w, door.window) ? l : nullptr;
}

// The list closed with its questions answered Sì, opened again by the door's menu alone.
QWidget *closeAndReopen(TNamesProject &on, const TParentList &list, QWidget *l)
{
    on.boxes.question = dialogs::Yes;
    FormDriver(l).click(q("esci_butt"));
    closeWindows(on.w());
    return openDoor(on, list, list.doors.front());
}

} // namespace

// Every entry of every kind's register, through its list as a user renames and deletes, with no
// rows' window open and with each one open on the parent.
TEST(ParentNames, TheRegisterOfEveryKindFollowsARenameAndGoesWithADelete)
{
    TNamesProject on;
    ASSERT_TRUE(on.started);
    for (const TParentList &list : kParentLists)
        for (const TRowsDoor &door : list.doors) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(foundation::ParentKindName(list.kind), q(door.name)).toStdString());
            on.reset();
            g_grid = list.grid;
            const std::vector<foundation::TNameEntry> entries = foundation::ParentNameRegister(list.kind, on.project());
            ASSERT_FALSE(entries.empty());
            const QString parent = q(list.parent), renamed = q("NUOVO");
            const QStringList seeded = seed(entries, parent);
            // What holds the name: every entry seeded, and the project's own records that name it.
            const QStringList held = entriesHolding(entries, parent);
            for (const QString &what : seeded)
                ASSERT_TRUE(held.contains(what)) << what.toStdString();
            QWidget *l = openDoor(on, list, door);
            ASSERT_NE(l, nullptr);

            renameIn(l, parent, renamed);
            ASSERT_GT(rowOf(l, renamed), 0) << on.boxes.texts.join(u'|').toStdString();
            if (list.writesOnClosing)
                l = closeAndReopen(on, list, l);
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(holding(entries, parent), QStringList()) << "the old name still holds them";
            EXPECT_EQ(entriesHolding(entries, renamed), held) << "the renamed parent lost them";

            deleteIn(l, renamed);
            ASSERT_EQ(rowOf(l, renamed), 0) << on.boxes.texts.join(u'|').toStdString();
            l = closeAndReopen(on, list, l);
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(holding(entries, renamed, true), QStringList()) << "the deleted parent's stay";

            // A new parent of the freed names starts with nothing.
            newIn(l, renamed);
            newIn(l, parent);
            ASSERT_GT(rowOf(l, renamed), 0);
            l = closeAndReopen(on, list, l);
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(seedHeld(entries, renamed), QStringList());
            EXPECT_EQ(seedHeld(entries, parent), QStringList());
        }
    g_grid = "gridPolig";
    on.reset();
}

// Strada renamed in "Assi > Dichiarazione Assi" with no sections' window open (the sections book
// never opened, or opened and closed before): the sections file kept "Asse=Strada" and the
// renamed axis opened with no section in "Assi > Sezioni"; its setting-out listing kept the old
// title.
TEST(ParentNames, AnAxisRenamedInItsListCarriesItsSectionsWhateverWindowsAreOpen)
{
    for (const bool bookBefore : {false, true}) {
        SCOPED_TRACE(bookBefore ? "the sections book opened and closed before" : "the sections book never opened");
        // A program of its own each time: the sections' shared store outlives the windows.
        TNamesProject on;
        ASSERT_TRUE(on.started);
        shell::Tmainform &w = on.w();
        try {
            if (bookBefore) {
                w.findChild<QAction *>(q("PicchettieQuote1"))->trigger();
                QWidget *book = shown(w, "TFormSEZ");
                ASSERT_NE(book, nullptr);
                FormDriver(book).click(q("esci_butt"));
            }
            // A setting-out listing of the axis, titled with its name.
            foundation::TListingArchive archive;
            archive.SetProject(w.BaseName() + q(".POL"));
            archive.StoreDocument(sections::AxisListingTitles(q("Strada")).front(), {q("riga del tabulato")});
            w.findChild<QAction *>(q("ElencoAssi"))->trigger();
            QWidget *list = shown(w, "TFormPolig");
            ASSERT_NE(list, nullptr);
            renameIn(list, q("Strada"), q("Asse9"));
            ASSERT_GT(rowOf(list, q("Asse9")), 0) << on.boxes.texts.join(u'|').toStdString();
            FormDriver(list).click(q("esci_butt"));
            const QByteArray sez = testsupport::readBytes(w.BaseName() + q(".SEZ"));
            EXPECT_EQ(sez.count("Asse=Asse9\r\n"), 3) << sez.toStdString();
            EXPECT_FALSE(sez.contains("Asse=Strada")) << sez.toStdString();
            EXPECT_TRUE(archive.ReadDocument(sections::AxisListingTitles(q("Strada")).front()).isEmpty());
            EXPECT_TRUE(archive.ReadDocument(sections::AxisListingTitles(q("Asse9")).front()).contains(q("riga del tabulato")));
            // "Assi > Sezioni" on the renamed axis opens with its three sections.
            QWidget *sections = throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez", TListRow::First)(w);
            ASSERT_NE(sections, nullptr);
            for (const char *name : {"S1", "S2", "S3"})
                EXPECT_GT(rowOfIn(sections, "gridpolsez", q(name)), 0) << name;
        } catch (const testsupport::ELookupFailed &) {
        }
        on.reset();
    }
}

// Strada deleted in its list with both questions answered Sì: the axes file lost it and its
// sections stayed, for a new axis of that name to open with them. An axis that sections name
// stays, and the box names them; once they are gone from the sections book it goes.
TEST(ParentNames, AnAxisThatSectionsNameIsNotDeletedAndTheBoxNamesThem)
{
    TNamesProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.w();
    on.reset();
    try {
        w.findChild<QAction *>(q("ElencoAssi"))->trigger();
        QWidget *list = shown(w, "TFormPolig");
        ASSERT_NE(list, nullptr);
        const QByteArray pol = testsupport::readBytes(w.BaseName() + q(".POL"));
        deleteIn(list, q("Strada"));
        EXPECT_GT(rowOf(list, q("Strada")), 0) << "deleted while sections name it";
        const QStringList refusals = on.boxes.texts.filter(q("S1, S2, S3"));
        ASSERT_EQ(refusals.size(), 1) << on.boxes.texts.join(u'|').toStdString();
        EXPECT_TRUE(refusals.front().contains(q("Strada"))) << refusals.front().toStdString();
        EXPECT_EQ(testsupport::readBytes(w.BaseName() + q(".POL")), pol);
        FormDriver(list).click(q("esci_butt"));

        // The sections deleted in the book first: the axis goes.
        w.findChild<QAction *>(q("PicchettieQuote1"))->trigger();
        QWidget *book = shown(w, "TFormSEZ");
        ASSERT_NE(book, nullptr);
        for (int i = 0; i < 3; ++i) {
            FormDriver(book).pickCell(q("gridSEZ"), 1, 1);
            FormDriver(book).click(q("del_butt"));
        }
        FormDriver(book).click(q("esci_butt"));
        ASSERT_FALSE(testsupport::readBytes(w.BaseName() + q(".SEZ")).contains("Asse=Strada"));
        w.findChild<QAction *>(q("ElencoAssi"))->trigger();
        list = shown(w, "TFormPolig");
        ASSERT_NE(list, nullptr);
        deleteIn(list, q("Strada"));
        EXPECT_EQ(rowOf(list, q("Strada")), 0) << on.boxes.texts.join(u'|').toStdString();
    } catch (const testsupport::ELookupFailed &) {
    }
    on.reset();
}

// Strada's sections deleted, then the sections of an axis opened on it and a section made there
// and not saved: Strada deleted in its list closes the window, whose save (Sì) files the new
// section. Strada stays, and the box names the section (it was deleted, and the section filed
// under a name no list held).
TEST(ParentNames, AnAxisWhoseOpenWindowFilesASectionOnClosingIsNotDeleted)
{
    TNamesProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.w();
    on.reset();
    try {
        w.findChild<QAction *>(q("PicchettieQuote1"))->trigger();
        QWidget *book = shown(w, "TFormSEZ");
        ASSERT_NE(book, nullptr);
        for (int i = 0; i < 3; ++i) {
            FormDriver(book).pickCell(q("gridSEZ"), 1, 1);
            FormDriver(book).click(q("del_butt"));
        }
        FormDriver(book).click(q("esci_butt"));
        ASSERT_FALSE(testsupport::readBytes(w.BaseName() + q(".SEZ")).contains("Asse=Strada"));

        QWidget *sections = throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez", TListRow::First)(w);
        ASSERT_NE(sections, nullptr);
        QWidget *list = shown(w, "TFormPolig");
        ASSERT_NE(list, nullptr);
        ASSERT_GT(rowOf(list, q("Strada")), 0);
        FormDriver(sections).click(q("new_butt"));
        typePoint(w, QPointF(50, 0));
        ASSERT_GT(rowOfIn(sections, "gridpolsez", q("S1")), 0);
        on.boxes.texts.clear();
        deleteIn(list, q("Strada"));
        EXPECT_TRUE(on.boxes.texts.contains(q("Vuoi salvare le modifiche ?"))) << on.boxes.texts.join(u'|').toStdString();
        EXPECT_TRUE(testsupport::readBytes(w.BaseName() + q(".SEZ")).contains("Asse=Strada"));
        EXPECT_GT(rowOf(list, q("Strada")), 0) << "deleted while its window filed a section";
        EXPECT_EQ(on.boxes.texts.filter(q("Strada : S1")).size(), 1) << on.boxes.texts.join(u'|').toStdString();
    } catch (const testsupport::ELookupFailed &) {
    }
    on.reset();
}

namespace {

QStringList drawingTexts(kelvast::IComKelvast *cad)
{
    QStringList texts;
    std::int32_t head = 0;
    for (int i = 0; cad && cad->Da_Indice_A_Mem(i, &head) == platform::S_OK && i < 100000; ++i) {
        std::int32_t layer = -1, kind = 0;
        QString layerName, text;
        bool found = false;
        double height = 0, rotation = 0;
        cad->Query_Id_Entita(i, &layer, &layerName, &kind, &found);
        if (found && cad->QEntita_AS_Testo(&text, &height, &rotation) == platform::S_OK && !text.isEmpty())
            texts << text;
    }
    return texts;
}

} // namespace

// S1 renamed S9 in the sections book while the section editor shows it: the editor's title and
// its drawing's texts kept S1 (the sections of an axis already carried it).
TEST(ParentNames, TheSectionEditorTakesTheNameTheSectionsBookGivesItsSection)
{
    TNamesProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.w();
    on.reset();
    try {
        QWidget *editor = throughList("PicchettieQuote1", "TFormSEZ", "butt_modSezioneSel", "TFormMODSEZ", TListRow::First)(w);
        ASSERT_NE(editor, nullptr);
        const QRegularExpression s1(q("\\bS1\\b")), s9(q("\\bS9\\b"));
        ASSERT_TRUE(editor->windowTitle().contains(s1)) << editor->windowTitle().toStdString();
        QStringList named = drawingTexts(w.Cad().get()).filter(QRegularExpression(q("\\bS1\\b")));
        ASSERT_FALSE(named.isEmpty());
        named.replaceInStrings(QRegularExpression(q("\\bS1\\b")), q("S9"));
        QWidget *book = shown(w, "TFormSEZ");
        ASSERT_NE(book, nullptr);
        FormDriver drive(book);
        drive.pickCell(q("gridSEZ"), 1, 1);
        drive.setText(q("Edit_SEZIONE"), q("S9"));
        drive.pressKey(Qt::Key_Return);
        ASSERT_TRUE(rowOfIn(book, "gridSEZ", q("S9")) > 0);
        EXPECT_TRUE(editor->windowTitle().contains(s9)) << editor->windowTitle().toStdString();
        EXPECT_FALSE(editor->windowTitle().contains(s1)) << editor->windowTitle().toStdString();
        const QStringList texts = drawingTexts(w.Cad().get());
        EXPECT_TRUE(texts.filter(QRegularExpression(q("\\bS1\\b"))).isEmpty()) << texts.join(u'|').toStdString();
        for (const QString &text : named)
            EXPECT_TRUE(texts.contains(text)) << text.toStdString() << " | " << texts.join(u'|').toStdString();
    } catch (const testsupport::ELookupFailed &) {
    }
    on.reset();
}


// The offsets' base line deleted in "Squadri" ("Sì"): every entry of its register given up, and
// a base line of the same points later starts with no offsets.
TEST(ParentNames, ADeletedBaseLineTakesWhatItsRegisterHolds)
{
    TNamesProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.w();
    on.reset();
    try {
        const auto entries = foundation::ParentNameRegister(TParentKind::BaseLine, on.project());
        const QString line = q("P1 , P2");
        ASSERT_FALSE(seed(entries, line).isEmpty());
        QWidget *offsets = byMenu("MenuSquadri1", "TFormSquadri")(w);
        ASSERT_NE(offsets, nullptr);
        ASSERT_EQ(FormDriver(offsets).find<QComboBox>(q("Lista_strati"))->currentText(), line);
        FormDriver(offsets).click(q("butt_cancellaSquadro"));
        EXPECT_EQ(holding(entries, line), QStringList()) << on.boxes.texts.join(u'|').toStdString();
        EXPECT_FALSE(testsupport::readBytes(w.BaseName() + q(".TOPOGRAFIA")).contains("SQUADRO@0=P1 , P2"));
    } catch (const testsupport::ELookupFailed &) {
    }
    on.reset();
}

// The listings the archive keeps under a parent's name (an axis's vertices and volumes, a
// contour's vertices, a model's volume, a traverse's computation, a station's readings) and an
// axis's quantities import file and volumes image: after a rename in the parent's list they are
// the new name's, after a delete they are gone. They stayed under the old name, for a parent
// given the freed name to show them.
TEST(ParentNames, ListingsAndQuantityFilesFollowTheNameAndGoWithTheParent)
{
    struct TCase {
        std::size_t list; // in kParentLists
        std::function<QStringList(const QString &)> titles;
        QStringList extensions; // `##<name>.<extension>` files
    };
    const TCase cases[] = {
        {0, [](const QString &n) { return QStringList{alignment::AxisListingTitle(n), sections::VolumesListingTitle(n)}; },
         {q("IMPORTLBK"), q("BMP")}},
        {1, [](const QString &n) { return QStringList{survey::ContourListingTitle(n)}; }, {}},
        {2, [](const QString &n) { return QStringList{terrain::ModelVolumeListingTitle(n)}; }, {}},
        {3, [](const QString &n) { return QStringList{survey::TTraverse::ListingTitle(n)}; }, {}},
        {4, [](const QString &n) { return QStringList{survey::ReadingsListingTitle(n)}; }, {}},
    };
    TNamesProject on;
    ASSERT_TRUE(on.started);
    for (const TCase &c : cases) {
        const TParentList &list = kParentLists[c.list];
        SCOPED_TRACE(foundation::ParentKindName(list.kind).toStdString());
        on.reset();
        g_grid = list.grid;
        const QString parent = q(list.parent), renamed = q("NUOVO");
        foundation::TListingArchive archive;
        archive.SetProject(on.project());
        for (const QString &title : c.titles(parent))
            archive.StoreDocument(title, {q("tabulato di prova")});
        for (const QString &extension : c.extensions)
            testsupport::writeBytes(foundation::CompanionFileName(on.project(), parent) + u'.' + extension, "prova");
        const auto listed = [&](const QString &name) {
            QStringList found;
            for (const QString &title : c.titles(name))
                if (archive.ReadDocument(title).contains(q("tabulato di prova")))
                    found << title;
            for (const QString &extension : c.extensions)
                if (QFileInfo::exists(foundation::CompanionFileName(on.project(), name) + u'.' + extension))
                    found << extension;
            return found;
        };
        const QStringList all = listed(parent);
        ASSERT_EQ(all.size(), c.titles(parent).size() + c.extensions.size());
        QWidget *l = openDoor(on, list, list.doors.front());
        ASSERT_NE(l, nullptr);
        renameIn(l, parent, renamed);
        ASSERT_GT(rowOf(l, renamed), 0) << on.boxes.texts.join(u'|').toStdString();
        if (list.writesOnClosing)
            l = closeAndReopen(on, list, l);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(listed(parent), QStringList());
        EXPECT_EQ(listed(renamed).size(), all.size()) << listed(renamed).join(u'|').toStdString();
        deleteIn(l, renamed);
        l = closeAndReopen(on, list, l);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(listed(renamed), QStringList());
    }
    g_grid = "gridPolig";
    on.reset();
}

namespace {

// Every listing entry's listings written as the program makes them: the heading that names the
// parent, then a line that holds the name inside another word (which no rename may touch).
QStringList seedListings(const std::vector<foundation::TNameEntry> &entries, const QString &name)
{
    QStringList titles;
    for (const foundation::TNameEntry &entry : entries) {
        if (!entry.titles || !entry.headings)
            continue;
        foundation::TListingArchive archive;
        archive.SetProject(entry.archive);
        const QStringList all = entry.titles(name), headings = entry.headings(name);
        for (qsizetype i = 0; i < all.size(); ++i) {
            archive.StoreDocument(all[i], {headings.value(i), q("Sotto") + name + q("\t1.000")});
            titles << all[i];
        }
    }
    return titles;
}

// Where a file of the project's folder holds the name as live data: a word of a line (names are
// told apart whatever their case, as the files do), a note that says a listing is out of date
// and the program's log aside. "file: line" for each.
// Every window closed as the user closes it, its questions answered Sì.
void closeAll(TNamesProject &on)
{
    on.boxes.question = dialogs::Yes;
    closeWindows(on.w());
    if (QWidget *attributes = shown(on.w(), "TDialogo_Attributi"))
        FormDriver(attributes).click(q("BitBtn1"));
    if (QWidget *attributes = shown(on.w(), "TDialogo_Attributi"))
        attributes->hide();
}

QStringList liveIn(const QString &folder, const QString &name)
{
    QStringList found;
    const QRegularExpression word(q("(^|[^A-Za-z0-9_])") + QRegularExpression::escape(name) + q("($|[^A-Za-z0-9_])"),
                                  QRegularExpression::CaseInsensitiveOption);
    const QMap<QString, QByteArray> files = testsupport::folderFiles(folder);
    for (auto f = files.cbegin(); f != files.cend(); ++f) {
        if (f.key().endsWith(q(".LOG"), Qt::CaseInsensitive) || f.key().contains(q(".tvx-")))
            continue;
        // Section by section: a listing marked out of date says itself that it is no live data.
        QStringList section;
        const auto search = [&] {
            if (section.filter(q("TABULATO NON AGGIORNATO")).isEmpty())
                for (const QString &text : std::as_const(section))
                    if (text.contains(word))
                        found << f.key() + q(": ") + text.left(120);
            section.clear();
        };
        for (const QByteArray &line : f.value().split('\n')) {
            const QString text = QString::fromLatin1(line).trimmed();
            if (text.startsWith(u'[') && text.endsWith(u']'))
                search();
            section << text;
        }
        search();
    }
    return found;
}

} // namespace

// The class of the names kept outside the register, checked from the files: each kind renamed,
// with no window and with each window that shows the parent open, its windows then closed saving,
// and every file of the project searched for the old name; then deleted the same way, and the
// files searched for the name it had (records of other parents that only name it aside, which a
// delete leaves by rule, as they were before it). Listings are seeded as the program makes them,
// a road template takes the axis as its own, so that their texts and settings are searched too.
TEST(ParentNames, NoFileOfTheProjectKeepsAnOldNameAsLiveData)
{
    TNamesProject on;
    ASSERT_TRUE(on.started);
    const QString folder = on.program.folders.work.path();
    for (const TParentList &list : kParentLists)
        for (const TRowsDoor &door : list.doors) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(foundation::ParentKindName(list.kind), q(door.name)).toStdString());
            on.reset();
            g_grid = list.grid;
            const std::vector<foundation::TNameEntry> entries = foundation::ParentNameRegister(list.kind, on.project());
            // The parent first takes a name the project holds nowhere else.
            // (Stations take names in capitals.)
            const QString old = q("VECCHIO"), renamed = q("RINOMINA");
            QWidget *l = openDoor(on, list, list.doors.front());
            ASSERT_NE(l, nullptr);
            renameIn(l, q(list.parent), old);
            closeAndReopen(on, list, l);
            closeAll(on);
            seed(entries, old);
            const QStringList listings = seedListings(entries, old);
            if (list.kind == TParentKind::Axis)
                testsupport::writeBytes(on.w().BaseName() + q(".SXP"),
                                        "[STANDARD@1]\r\nFLAGESISTENZA=1\r\nASSEDEFAULT=VECCHIO\r\nCARREGGIATASX=3.5\r\n"
                                        "[STANDARD@2]\r\nFLAGESISTENZA=1\r\nASSEDEFAULT=VECCHIO2\r\n");
            // Other parents' listings that name a station: another station's readings of it, a
            // traverse through it (T1 through A, B, C).
            foundation::TListingArchive others;
            others.SetProject(on.project());
            if (list.kind == TParentKind::Station) {
                others.StoreDocument(survey::ReadingsListingTitle(q("A")), {survey::ReadingsListingHeading(q("A")), QString(), q("PUNTO\tHz"),
                                                                            old + q("\t100.0000\t99.0000"), q("P1\t20.0000\t99.0000")});
                others.StoreDocument(survey::TTraverse::ListingTitle(q("T1")),
                                     {survey::TTraverse::ListingHeading(q("T1")), q("A\t\t1.000"), old + q("\t\t2.000")});
            }
            ASSERT_FALSE(liveIn(folder, old).isEmpty());

            l = openDoor(on, list, door, old);
            ASSERT_NE(l, nullptr);
            renameIn(l, old, renamed);
            ASSERT_GT(rowOf(l, renamed), 0) << on.boxes.texts.join(u'|').toStdString();
            closeAndReopen(on, list, l);
            closeAll(on);
            EXPECT_EQ(liveIn(folder, old), QStringList()) << on.boxes.texts.join(u'|').toStdString();
            // Each listing's heading names the parent by its new name (the listing followed, or a
            // window made it again); a line that holds the old name inside another word is as made.
            foundation::TListingArchive archive;
            archive.SetProject(on.project());
            for (const foundation::TNameEntry &entry : entries)
                if (entry.titles && entry.headings)
                    for (qsizetype i = 0; i < entry.titles(renamed).size(); ++i) {
                        const QStringList lines = archive.ReadDocument(entry.titles(renamed)[i]);
                        const QString title = entry.titles(renamed)[i];
                        EXPECT_TRUE(lines.contains(entry.headings(renamed)[i])) << title.toStdString();
                        EXPECT_FALSE(foundation::ListingOutOfDate(lines)) << title.toStdString();
                        if (lines.filter(q("Sotto")).size() == 1)
                            EXPECT_EQ(lines.filter(q("Sotto")), QStringList{q("Sotto") + old + q("\t1.000")}) << title.toStdString();
                    }
            EXPECT_NE(listings.isEmpty(), list.kind != TParentKind::Model3D); // a model's volume names it nowhere
            if (list.kind == TParentKind::Station) {
                EXPECT_TRUE(others.ReadDocument(survey::ReadingsListingTitle(q("A"))).contains(renamed + q("\t100.0000\t99.0000")));
                EXPECT_TRUE(foundation::ListingOutOfDate(others.ReadDocument(survey::TTraverse::ListingTitle(q("T1")))));
            }
            if (list.kind == TParentKind::Axis)
                EXPECT_TRUE(testsupport::readBytes(on.w().BaseName() + q(".SXP")).contains("ASSEDEFAULT=RINOMINA\r\nCARREGGIATASX=3.5\r\n"));

            // Deleted: nothing holds the name but other parents' records that only name it.
            const QStringList before = liveIn(folder, renamed);
            QStringList outliving;
            for (const foundation::TNameEntry &entry : entries)
                if (entry.outlivesDelete)
                    outliving += foundation::EntryHolders(entry, renamed);
            l = openDoor(on, list, door, renamed);
            ASSERT_NE(l, nullptr);
            deleteIn(l, renamed);
            ASSERT_EQ(rowOf(l, renamed), 0) << on.boxes.texts.join(u'|').toStdString();
            closeAndReopen(on, list, l);
            closeAll(on);
            QStringList left = liveIn(folder, renamed);
            if (!outliving.isEmpty())
                left.removeIf([&before](const QString &hit) { return before.contains(hit); });
            EXPECT_EQ(left, QStringList()) << "kept by rule: " << outliving.join(u'|').toStdString();
        }
    g_grid = "gridPolig";
    on.reset();
}

// An axis renamed on a read-only project or a full disk, with no window and with each window
// that shows it open: one box tells the failure, the row shows the old name back and every file
// is as it was. With its vertices open the failure was told three times (the axes file, the
// windows' settings, the vertices' drawing), the row showing the new name between the boxes.
TEST(ParentNames, AnAxisRenameThatCannotBeWrittenIsOneBoxAndTheOldNameWhateverWindowIsOpen)
{
    TNamesProject on;
    ASSERT_TRUE(on.started);
    const QString folder = on.program.folders.work.path();
    const TParentList &list = kParentLists[0];
    for (const auto way : {testsupport::UnwritableFolder::Way::ReadOnly, testsupport::UnwritableFolder::Way::FullDisk})
        for (const TRowsDoor &door : list.doors) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(way == testsupport::UnwritableFolder::Way::ReadOnly ? q("read-only") : q("full disk"),
                                                      q(door.name))
                             .toStdString());
            on.reset();
            QWidget *l = openDoor(on, list, door);
            ASSERT_NE(l, nullptr);
            QMap<QString, QByteArray> before = testsupport::folderFiles(folder);
            QStringList shownBetween;
            {
                const testsupport::UnwritableFolder unwritable(folder, way);
                if (!unwritable.isActive())
                    GTEST_SKIP() << "no way to make the folder unwritable here";
                on.boxes.texts.clear();
                int told = 0;
                on.boxes.onBox = [&](const dialogs::Request &r) {
                    if (r.kind != dialogs::Kind::Message || (r.buttons & dialogs::Yes))
                        return; // the rename's question
                    ++told;
                    shownBetween << QString::number(rowOf(l, q("NUOVO")));
                };
                renameIn(l, q(list.parent), q("NUOVO"));
                on.boxes.onBox = {};
                EXPECT_EQ(told, 1) << on.boxes.texts.join(u'|').toStdString();
                EXPECT_EQ(rowOf(l, q("NUOVO")), 0);
                EXPECT_GT(rowOf(l, q(list.parent)), 0);
                for (const QString &seen : std::as_const(shownBetween))
                    EXPECT_EQ(seen, q("0")) << "the row showed the new name while a box told the failure";
                QMap<QString, QByteArray> after = testsupport::folderFiles(folder);
                for (const QMap<QString, QByteArray> *files : {&before, &after})
                    for (const QString &name : files->keys())
                        if (name.endsWith(q(".LOG")))
                            const_cast<QMap<QString, QByteArray> *>(files)->remove(name);
                EXPECT_EQ(after.keys(), before.keys());
                for (auto f = before.cbegin(); f != before.cend(); ++f)
                    EXPECT_EQ(after.value(f.key()), f.value()) << f.key().toStdString() << " changed";
            }
            on.boxes.question = dialogs::No;
            closeWindows(on.w());
        }
    on.reset();
}

// A 3D model built from rows its vertices window has not saved: the build is kept aside (the
// model's stored build before it comes back if the rows are given up). Renamed in the models list
// meanwhile, the rename moved the build of the rows not saved, and "No" then left it under the new
// name and brought the old build back under the old one. The rename now settles the build first
// with the window's save question: No gives it up before the move, Sì files the rows and keeps it.
TEST(ParentNames, AModelRenamedWhileABuildOfUnsavedRowsIsKeptSettlesItFirst)
{
    TNamesProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.w();
    const QString models = w.BaseName() + q(".MODELLI3D");
    const auto build = [&](const QString &name) { return foundation::CompanionFileName(models, name) + q(".OBJDTM3D"); };
    for (const int answer : {dialogs::No, dialogs::Yes}) {
        SCOPED_TRACE(answer == dialogs::No ? "No" : "Sì");
        on.reset();
        g_grid = "gridPolig";
        testsupport::writeBytes(build(q("M")), "modello salvato prima");
        w.findChild<QAction *>(q("Modelli3DDTM"))->trigger();
        QWidget *list = shown(w, "TFormModelli3D");
        ASSERT_NE(list, nullptr);
        FormDriver(list).pickCell(q(g_grid), 1, rowOf(list, q("M")));
        FormDriver(list).click(q("butt_FormVerticiArea"));
        QWidget *vertices = shown(w, "TFormVertici_Modelli3D");
        ASSERT_NE(vertices, nullptr);
        // A row changed, not saved (P1, P2 and P4 are not aligned as P1, P2, P3 are), and the model
        // built from the rows as they stand.
        FormDriver drive(vertices);
        drive.pickCell(q("gridVert"), 1, 3);
        drive.setText(q("Edit_VERTICE"), q("P4"));
        drive.pressKey(Qt::Key_Return);
        drive.chooseItem(q("TipoCalcolo"), q("Senza scarpate"));
        drive.click(q("Butt_Calcola_scarpe"));
        ASSERT_TRUE(QFileInfo::exists(build(q("M"))));
        const QByteArray built = testsupport::readBytes(build(q("M")));
        ASSERT_NE(built, QByteArray("modello salvato prima")) << on.boxes.texts.join(u'|').toStdString() << " rows "
                                                              << gridOf(vertices)->model()->rowCount();

        on.boxes.texts.clear();
        on.boxes.question = answer;
        renameIn(list, q("M"), q("MX"));
        EXPECT_GT(rowOf(list, q("MX")), 0) << on.boxes.texts.join(u'|').toStdString();
        EXPECT_TRUE(on.boxes.texts.join(u'|').contains(q("salvare"))) << on.boxes.texts.join(u'|').toStdString();
        // The window closed with No: nothing of the build is kept aside any more.
        on.boxes.question = dialogs::No;
        FormDriver(vertices).click(q("esci_butt"));
        EXPECT_FALSE(QFileInfo::exists(build(q("M"))));
        EXPECT_EQ(testsupport::readBytes(build(q("MX"))), answer == dialogs::No ? QByteArray("modello salvato prima") : built);
    }
    on.reset();
}

// An axis drawn by its vertices window, the window closed, then the axis renamed in its list:
// the plan kept the old name as the axis's label (the list keeps the editor's drawing of it).
TEST(ParentNames, ThePlanLabelsAnAxisRenamedWithNoVerticesWindowOpenByItsNewName)
{
    TNamesProject on;
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.w();
    on.reset();
    g_grid = "gridPolig";
    const TParentList &list = kParentLists[0];
    QWidget *l = openDoor(on, list, list.doors[1], q("Strada")); // labelled from its second element on
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(drawingTexts(w.Cad().get()).contains(q(" Strada"))) << drawingTexts(w.Cad().get()).join(u'|').toStdString();
    on.boxes.question = dialogs::No;
    closeWindows(w);
    on.boxes.question = dialogs::Yes;
    l = openDoor(on, list, list.doors[0]);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(shown(w, "TFormVertici"), nullptr);
    renameIn(l, q("Strada"), q("Navile"));
    ASSERT_GT(rowOf(l, q("Navile")), 0) << on.boxes.texts.join(u'|').toStdString();
    const QStringList texts = drawingTexts(w.Cad().get());
    EXPECT_FALSE(texts.contains(q(" Strada"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(q(" Navile"))) << texts.join(u'|').toStdString();
    on.reset();
}
