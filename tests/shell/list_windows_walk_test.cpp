// A seeded random walk over every list window: a few hundred of a user's gestures (Nuovo, a double
// click that changes a row by picks on each column that starts one, a click on another row, the
// arrow keys, a point typed on the CAD window's command line, Esc, "Ritraccia", "Inverti",
// "Trasla", "Elimina", "Conferma" with the edit bar as it stands, the points book shown and
// hidden, a value typed, another parent, a rename or delete in the parent's list with the window
// open, and with it closed and then opened again, "Esci" answered Sì, No or Annulla, a full disk
// on some saves), each where the window has it, checked after every save and close against what
// needs no model of the window:
//  - a row no input was started on (a command that moves every row, as "Inverti", starts one on
//    every row) is read back as it was;
//  - after "No" every data file is byte for byte what it was before the changes given up;
//  - no blank or zero row, and no section of a parent its list does not hold, is filed;
//  - a parent renamed with its window closed keeps its rows, and a new parent given a deleted
//    one's name starts with none;
//  - a save told as failed leaves every data file as it was;
//  - no crash, no hang, no box that names an internal call or a hex status.
//
// Replaying a seed: a failure prints the window, the seed, the step, the gestures that led there
// and the line that walks it again, as
//     TVX_WALK_WINDOWS='sections book' TVX_WALK_SEEDS=11 TVX_WALK_STEPS=120 \
//     QT_QPA_PLATFORM=offscreen build/bin/test_shell --gtest_filter='Walk.SeedsFromTheEnvironment'
// (TVX_WALK_SEEDS takes a list and ranges, "1,5,20-40"; TVX_WALK_WINDOWS names windows of the
// table below, comma separated, all when unset; TVX_WALK_STEPS defaults to kCiSteps;
// TVX_WALK_VERBOSE=1 adds the rows after each gesture to the trail). More seeds by hand: the same
// line with a range of seeds and more steps. A walk depends on nothing but its seed: the same seed
// on the same code takes the same gestures.
//
// The gestures each window is walked with are the table's `moves`: a gesture can be taken off a
// window there (a fix that did not land) without touching the walk; the seeds of that window
// then take other gestures. The table is the program's: Walk.TheTableHasEveryWindowTheProgramOpens
// opens every window the menus and the lists' buttons reach and fails on one with rows or a CAD
// receiver that the table does not walk, or on a change by points (a prompt of the CAD window)
// that a double click on a column starts and the walk's columns do not.
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/GridEditor.h"
#include "list_windows.h"
#include "platform/widgets/dialogs.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace shelltest::listwindows;
namespace dialogs = platform::dialogs;
using testsupport::FormDriver;

// The steps of a walk in CI, and of the walks that found the first faults.
constexpr int kCiSteps = 300;
constexpr int kShortSteps = 120;

// The seeds CI walks in every window: the first alone under the sanitizers.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVX_WALK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(TVX_WALK_SANITIZED)
#define TVX_WALK_SANITIZED 1
#endif
#ifdef TVX_WALK_SANITIZED
constexpr std::initializer_list<std::uint32_t> kCiSeeds = {1};
#else
constexpr std::initializer_list<std::uint32_t> kCiSeeds = {1, 2, 3, 4, 5};
#endif

enum TMove : unsigned {
    Nuovo = 1u << 0,        // "Nuovo"
    Modify = 1u << 1,       // a double click on a row: the row changed by picks
    Click = 1u << 2,        // a click on a row
    Arrows = 1u << 3,       // the arrow keys in the grid
    Pick = 1u << 4,         // a point typed on the CAD window's command line
    Esc = 1u << 5,          // Esc on the command line
    Redraw = 1u << 6,       // "Ritraccia"
    Invert = 1u << 7,       // "Inverti"
    Delete = 1u << 8,       // "Elimina", its question answered Sì or No
    Book = 1u << 9,         // the points book shown, or hidden by its frame
    Type = 1u << 10,        // a value typed into the current row's field, Return
    OtherParent = 1u << 11, // another parent chosen
    RenameParent = 1u << 12, // a parent renamed in its list
    DeleteParent = 1u << 13, // a parent deleted in its list
    Save = 1u << 14,        // "Esci" answered Sì, No or Annulla
    FullDisk = 1u << 15,    // some saves on a full disk
    Confirm = 1u << 16,     // "Conferma" with the edit bar as it stands
    Shift = 1u << 17,       // "Trasla": every row moved by the value of the window's shift field
    ClosedRename = 1u << 18, // the window closed, its parent renamed in the list, the window opened
    ClosedDelete = 1u << 19, // the window closed, a parent deleted in the list (and its name given
                             // to a new one), the window opened
};
constexpr unsigned kMoveCount = 20;

// The ways a save on a full disk is tried, one drawn for each where there are more (another way
// added changes the gestures every seed takes after its first such save).
const testsupport::UnwritableFolder::Way kFullDisks[] = {testsupport::UnwritableFolder::Way::FullDisk};

const char *moveName(unsigned m)
{
    switch (m) {
    case Nuovo: return "Nuovo";
    case Modify: return "double click";
    case Click: return "click";
    case Arrows: return "arrow key";
    case Pick: return "point";
    case Esc: return "Esc";
    case Redraw: return "Ritraccia";
    case Invert: return "Inverti";
    case Delete: return "Elimina";
    case Book: return "points book";
    case Type: return "typed";
    case OtherParent: return "another parent";
    case RenameParent: return "parent renamed";
    case DeleteParent: return "parent deleted";
    case Save: return "Esci";
    case FullDisk: return "full disk";
    case Confirm: return "Conferma";
    case Shift: return "Trasla";
    case ClosedRename: return "parent renamed, the window closed";
    case ClosedDelete: return "parent deleted, the window closed";
    }
    return "?";
}

// How often a gesture is taken, against the others the window has.
int weightOf(unsigned m)
{
    // Saves often enough that a segment (from one read-back to the next) leaves rows no input was
    // started on, which the read-back then checks.
    switch (m) {
    case Pick: return 6;
    case Click: case Save: return 4;
    case Modify: case Nuovo: case Arrows: case Esc: return 3;
    case Type: return 2;
    case FullDisk: return 0; // a way of saving, not a gesture
    default: return 1;
    }
}

// The list that holds the window's parents: its window, grid, the button that opens a parent's
// rows and the field that renames one; or a list of the window's own (`combo`) stepped by the
// arrow keys.
struct TParent {
    const char *window = nullptr, *grid = nullptr, *button = nullptr, *renameField = nullptr;
    const char *combo = nullptr;
    std::vector<const char *> names; // names a rename gives
    bool reuse = false; // "Nuovo", a name and Return make a parent (a deleted one's name is given again)
    const char *menu = nullptr; // the menu item that opens the list on its own
    // The label where the window shows its parent ("PROGETTO : <folder>"), the name after its
    // " : "; none: the window's title names it.
    const char *shownBy = nullptr;
};

struct TWalkWindow {
    const char *name;
    TOpen open;
    int keyColumn;
    unsigned moves;
    const char *field; // the edit bar's field a value is typed into
    std::vector<const char *> values;
    std::vector<QPointF> points; // the points typed on the command line
    TParent parent;
    std::vector<int> computed = {}; // columns that follow from the other rows, not compared
    // The columns whose double click starts a change of the row by points (the key column when
    // none are named); the table's check holds them to the columns the window starts one from.
    std::vector<int> modifyColumns = {};
};

constexpr unsigned kRows = Nuovo | Click | Arrows | Type | Delete | Redraw | Save | FullDisk | Confirm;
constexpr unsigned kPicks = kRows | Modify | Pick | Esc;
constexpr unsigned kList = kRows;

// The points of the book (P1 .. P9), the stations and a point off them.
const std::vector<QPointF> kSurveyPoints = {{1010, 2007}, {1020, 2014}, {1030, 2021}, {1040, 2000}, {1050, 2007}, {1060, 2014},
                                            {1070, 2021}, {1080, 2000}, {1090, 2007}, {1065, 2030}, {1500, 2100}};
const std::vector<const char *> kPointNames = {"P5", "P6", "P7", "P8", "P9"};

const TParent kContourList{"TFormAree", "gridPolig", "butt_FormVerticiArea", "Edit_Nome", nullptr, {"Lotto", "Prato", "Bosco", "Orto", "lotto"}, true, "Vertici2"};
const TParent kModelList{"TFormModelli3D", "gridPolig", "butt_FormVerticiArea", "Edit_Nome", nullptr, {"M", "N", "O", "MA", "m"}, true, "Modelli3DDTM"};
const TParent kAxisList{"TFormPolig", "gridPolig", "butt_FormVerticiAssi", "Edit_Nome", nullptr, {"Strada", "Canale", "Fiume", "Fosso", "strada"}, true, "ElencoAssi"};
const TParent kSectionList{"TFormSEZ", "gridSEZ", "butt_modSezioneSel", "Edit_SEZIONE", nullptr, {"S1", "S2", "S3", "S9"}, false, "PicchettieQuote1"};
const TParent kStructureList{"TFormStavix", "gridPolig", "butt_FormVerticiArea", nullptr, nullptr, {}, false, "InportadaStavix1", "LabelProgetto"};
const TParent kStations{nullptr, nullptr, nullptr, nullptr, "ComboStazione", {}};
const TParent kBaselines{nullptr, nullptr, nullptr, nullptr, "Lista_strati", {}};

// A parent's list: another parent chosen, and a parent renamed or deleted with the window open
// and with it closed.
constexpr unsigned kParents = OtherParent | RenameParent | DeleteParent | ClosedRename | ClosedDelete;

const TWalkWindow kWalkWindows[] = {
    {"contour vertices", throughList("Vertici2", "TFormAree", "butt_FormVerticiArea", "TFormVertici_aree", TListRow::First), 1,
     kPicks | Book | kParents, "Edit_VERTICE", kPointNames, kSurveyPoints, kContourList},
    {"contours", byMenu("Vertici2", "TFormAree"), 1, kList, "Edit_Nome", kContourList.names, {}, {}},
    {"3D model vertices",
     throughList("Modelli3DDTM", "TFormModelli3D", "butt_FormVerticiArea", "TFormVertici_Modelli3D", TListRow::First), 1,
     kPicks | Book | kParents | Shift, "Edit_VERTICE", kPointNames, kSurveyPoints, kModelList},
    {"3D models", byMenu("Modelli3DDTM", "TFormModelli3D"), 1, kList, "Edit_Nome", kModelList.names, {}, {}},
    {"offsets", byMenu("MenuSquadri1", "TFormSquadri"), 1, kPicks | Book | OtherParent, "Edit_D", {"12", "14", "16"}, kSurveyPoints,
     kBaselines},
    {"constrained edges", byMenu("Vincolispigoli1", "TFormlinee_discont"), 1, kPicks | Book, "Edit_VERTICE1", kPointNames,
     kSurveyPoints, {}},
    {"DTM boundary", byMenu("FrontieraDTM1", "TFormLimitDTM"), 1, kPicks | Book, "Edit_VERTICE1", kPointNames, kSurveyPoints, {}},
    {"section editor", throughList("PicchettieQuote1", "TFormSEZ", "butt_modSezioneSel", "TFormMODSEZ", TListRow::First), 2,
     kPicks | kParents, "Edit_Prog", {"-4", "-2", "5"}, {{-5, 100}, {5, 100.5}, {-8, 99}, {8, 101}},
     kSectionList},
    {"sections of an axis", throughList("menuPoligSezioni", "TFormPolig", "butt_FormVerticiAssi", "TFormPg_sez", TListRow::First), 2,
     kPicks | kParents, "Edit_prog", {"50", "100", "300"}, {{100, 5}, {300, -5}, {50, 0}}, kAxisList, {}, {2, 3, 4}},
    {"sections book", byMenu("PicchettieQuote1", "TFormSEZ"), 2, kPicks, "Edit_E1", {"50", "60", "250"},
     {{70, 10}, {70, -10}, {150, 10}, {150, -10}, {250, 5}, {250, -5}}, {}},
    {"crossfall nodes", throughList("MenuCigli", "TFormPolig", "butt_FormVerticiAssi", "TFormMODCIGLI", TListRow::First), 2,
     kPicks | kParents, "Edit_Prog", {"55", "150", "250"}, {{50, 0}, {150, 0}, {300, 0}}, kAxisList},
    {"axis vertices", throughList("Vertici1", "TFormPolig", "butt_FormVerticiAssi", "TFormVertici", TListRow::First), 1,
     kPicks | Invert | Book | kParents, "Edit_VERTICE", kPointNames,
     {{100, 30}, {250, -20}, {300, 40}}, kAxisList},
    {"axes", byMenu("ElencoAssi", "TFormPolig"), 1, kList, "Edit_Nome", kAxisList.names, {}, {}},
    {"traverse vertices", traverseVerticesOfT1(), 1, kRows, "Edit_Dist_I", {"12", "14", "16"}, {}, {}},
    {"traverses", byMenu("DefTopPol", "TFormPoligTopog"), 1, kList, "Edit_Nome", {"T1", "T2", "T3", "T5"}, {}, {}},
    {"structural project data",
     throughList("InportadaStavix1", "TFormStavix", "butt_FormVerticiArea", "TFormDatiStavix", TListRow::First), 1,
     kPicks | Book | OtherParent | DeleteParent | ClosedDelete, "Edit_VERTICE", {"4", "5", "6"},
     {{1000, 2005}, {1004, 2005}, {1008, 2000}, {1004, 2000}}, kStructureList},
    {"structural projects", byMenu("InportadaStavix1", "TFormStavix"), 1, Click | Arrows | Delete | Redraw | Save | FullDisk, nullptr,
     {}, {}, {}},
    {"readings book", readingsBookOnA(), 1, kPicks | Book | OtherParent, "Edit_Dist", {"12", "14", "16"}, kSurveyPoints, kStations},
    {"stations", byMenu("InputModificasezioni1", "TFormStazioni"), 1, kPicks | Book, "Edit_Nome", {"A", "B", "C", "D"},
     {{1500, 2100}, {1100, 2050}, {1250, 2000}}, {}},
    {"grade line", gradeLine("NUMERO=3\r\nPROG@1=0\r\nQUOTA@1=100\r\nPROG@2=200\r\nQUOTA@2=102\r\nPROG@3=400\r\nQUOTA@3=104\r\n", true,
                             TListRow::First),
     2, kPicks | kParents, "Edit_Prog", {"100", "150", "300"}, {{100, 101}, {150, 102}, {300, 103}},
     kAxisList, {}, {2, 3}},
    {"points book", byMenu("InputmodificaCoordinateENQ1", "TFormCoord"), 1, kPicks, "Edit_E", {"1500", "1600", "1700"},
     {{1500, 2100}, {1600, 2200}, {1550, 2150}}, {}},
};

const TWalkWindow *walkWindow(const QString &name)
{
    for (const TWalkWindow &t : kWalkWindows)
        if (q(t.name) == name)
            return &t;
    return nullptr;
}

// --- the trail, told on a failure, a crash or a hang --------------------------------------------

char g_trail[32768];            // the trail as last written, for the crash and hang reports
std::atomic<int> g_progress{0}; // a step taken; the watchdog waits on it

void crashed(int signal)
{
    const char head[] = "\n*** the walk crashed; its trail:\n";
    (void)!write(2, head, sizeof head - 1);
    (void)!write(2, g_trail, strnlen(g_trail, sizeof g_trail));
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Ends the process with the trail when no step is taken for `seconds`.
class TWatchdog
{
public:
    explicit TWatchdog(int seconds) : m_thread([this, seconds] { watch(seconds); })
    {
        for (int s : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL})
            m_previous.push_back(std::signal(s, crashed));
    }
    ~TWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        int i = 0;
        for (int s : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL})
            std::signal(s, m_previous[i++]);
    }

private:
    void watch(int seconds)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        int seen = g_progress;
        auto since = std::chrono::steady_clock::now();
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::seconds(1));
            if (g_progress != seen) {
                seen = g_progress;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(seconds)) {
                const char head[] = "\n*** the walk hangs (no step for a long time); its trail:\n";
                (void)!write(2, head, sizeof head - 1);
                (void)!write(2, g_trail, strnlen(g_trail, sizeof g_trail));
                _exit(3);
            }
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::vector<void (*)(int)> m_previous;
    std::thread m_thread;
};

// --- the rows and files as the walk looks at them -------------------------------------------------

// The grid's rows as shown, each its cells (but its number and the computed columns) joined.
QStringList rowsOf(const QTableView *view, const std::vector<int> &computed)
{
    QStringList out;
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < m->columnCount(); ++c) {
            if (view->isColumnHidden(c) || std::find(computed.begin(), computed.end(), c) != computed.end())
                continue;
            const QString text = m->data(m->index(r, c)).toString().trimmed();
            double number = 0;
            cells << (foundation::TryTextToFloat(text, number) ? foundation::FloatToText3(number) : text);
        }
        out << cells.join(u'|');
    }
    return out;
}

bool blankOrZero(const QString &row)
{
    for (const QString &cell : row.split(u'|')) {
        double number = 0;
        if (!cell.isEmpty() && !(foundation::TryTextToFloat(cell, number) && number == 0))
            return false;
    }
    return true;
}

// The project's data files: the log and the windows' settings apart.
QMap<QString, QByteArray> dataFiles(const QString &folder)
{
    QMap<QString, QByteArray> files = testsupport::folderFiles(folder);
    files.removeIf([](const QMap<QString, QByteArray>::iterator &f) {
        const QString name = f.key().toUpper();
        return name.endsWith(QStringLiteral(".LOG")) || name.endsWith(QStringLiteral(".XSTFORM")) || name.contains(QStringLiteral(".TVX-"));
    });
    return files;
}

QString changedFiles(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    QStringList changed;
    for (auto f = before.cbegin(); f != before.cend(); ++f)
        if (!after.contains(f.key()))
            changed << f.key() + QStringLiteral(" (gone)");
        else if (after.value(f.key()) != f.value())
            changed << f.key();
    for (auto f = after.cbegin(); f != after.cend(); ++f)
        if (!before.contains(f.key()))
            changed << f.key() + QStringLiteral(" (new)");
    return changed.join(u' ');
}

// A sectioned file: its sections' names and their keys.
struct TSections {
    QStringList names;
    QMap<QString, QMap<QString, QString>> keys;
};

TSections sectionsOf(const QByteArray &bytes)
{
    TSections out;
    QString current;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.mid(1, line.size() - 2);
            out.names << current;
        } else if (const qsizetype eq = line.indexOf(u'='); eq > 0) {
            out.keys[current].insert(line.left(eq), line.mid(eq + 1));
        }
    }
    return out;
}

// The values of the keys of a section that start with `prefix` (NOME1, NOME2, ...).
QStringList valuesOf(const TSections &s, const QString &section, const QString &prefix)
{
    QStringList out;
    const auto keys = s.keys.value(section);
    for (auto k = keys.cbegin(); k != keys.cend(); ++k)
        if (k.key().startsWith(prefix) && !k.key().mid(prefix.size()).isEmpty() &&
            k.key().mid(prefix.size()).toInt() > 0)
            out << k.value();
    return out;
}

// Whether the names hold the name, in any case (the files' sections are found so).
bool holds(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// The sections (and files) of parents the lists do not hold: a contour's, a 3D model's, an axis's,
// a traverse's, a station's, a section's or a structural project's rows whose parent is gone. A
// contour, model or axis that the parent's list shows (`listed`) is held though the list has not
// filed it yet.
QStringList orphans(const QString &base, const QMap<QString, QByteArray> &files, const QStringList &listed)
{
    QStringList out;
    const QString name = QFileInfo(base).fileName();
    auto file = [&](const char *extension) { return files.value(name + q(extension)); };
    for (const char *areas : {".ARE", ".MODELLI3D"}) {
        const TSections s = sectionsOf(file(areas));
        const QStringList held = valuesOf(s, q("AREE"), q("NOME@")) + listed;
        for (const QString &section : s.names)
            if (section != q("AREE") && !holds(held, section.section(u'@', -1)))
                out << q(areas) + u'[' + section + u']';
    }
    {
        const TSections s = sectionsOf(file(".POL"));
        const QStringList held = valuesOf(s, q("POLIGONALI"), q("NOME")) + listed;
        for (const QString &section : s.names) {
            if (section == q("POLIGONALI"))
                continue;
            const QString axis = section.contains(u'@') && section.section(u'@', 0, 0).toUpper() == section.section(u'@', 0, 0)
                                     ? section.section(u'@', 1)
                                     : section.section(u'@', 0, 0);
            if (!holds(held, axis))
                out << q(".POL[") + section + u']';
        }
        const TSections levels = sectionsOf(file(".LIV"));
        for (const QString &section : levels.names)
            if (!holds(held, section.section(u'@', 0, 0)))
                out << q(".LIV[") + section + u']';
        // The sections of an axis name it.
        const TSections cross = sectionsOf(file(".SEZ"));
        for (const QString &section : cross.names)
            if (const QString axis = cross.keys.value(section).value(q("Asse")).trimmed();
                section.startsWith(q("SEZIONE")) && !axis.isEmpty() && !holds(held, axis))
                out << q(".SEZ[") + section + q("] Asse=") + axis;
    }
    {
        const TSections s = sectionsOf(file(".POLTPG"));
        const QStringList held = valuesOf(s, q("POLIGONALI"), q("NOME"));
        for (const QString &section : s.names)
            if (section.startsWith(q("VERTICI@")) && !holds(held, section.mid(8)))
                out << q(".POLTPG[") + section + u']';
    }
    {
        QStringList stations;
        const QStringList cells = QString::fromLatin1(file(".STZ")).split(QStringLiteral("\r\n"));
        for (qsizetype i = 1; i < cells.size(); i += 10)
            stations << cells[i];
        for (auto f = files.cbegin(); f != files.cend(); ++f)
            if (f.key().startsWith(name + q(".^STAZ##")) && !holds(stations, f.key().mid(name.size() + 8)))
                out << f.key();
    }
    {
        const TSections s = sectionsOf(file(".SEZ"));
        QStringList codes;
        for (const QString &section : s.names)
            if (section.startsWith(q("SEZIONE")))
                codes << s.keys.value(section).value(q("CODICE"));
        static const QRegularExpression part(QStringLiteral("^(COMANDICAD@|DATITAGLIOSEZ@|PROGETTO|TERRENO)(\\d+)$"));
        for (const QString &section : s.names)
            if (const auto m = part.match(section); m.hasMatch() && !codes.contains(m.captured(2)))
                out << q(".SEZ[") + section + u']';
    }
    {
        const TSections s = sectionsOf(file(".TOP_VXK"));
        const QStringList held = valuesOf(s, q("PROGETTISTAVIX"), q("IDCODICE@"));
        for (const QString &section : s.names)
            if (section.startsWith(q("DATIVXK_NRP@@@")) && !holds(held, section.mid(14)))
                out << q(".TOP_VXK[") + section + u']';
    }
    {
        const TSections s = sectionsOf(file(".TOPOGRAFIA"));
        const QStringList held = valuesOf(s, q("LISTASQUADRI"), q("SQUADRO@"));
        QStringList all = held;
        if (s.keys.value(q("LISTASQUADRI")).contains(q("SQUADRO@0")))
            all << s.keys.value(q("LISTASQUADRI")).value(q("SQUADRO@0"));
        for (const QString &section : s.names)
            if (section.startsWith(q("SQUADRO@")) && !holds(all, section.mid(8)))
                out << q(".TOPOGRAFIA[") + section + u']';
    }
    return out;
}

// A box's text that names an internal call or a hex status.
bool rawCode(const QString &text)
{
    static const QRegularExpression raw(
        QStringLiteral("0x[0-9A-Fa-f]{2,}|\\w::\\w|\\w\\(\\)|HRESULT|E_FAIL|E_[A-Z]{4,}|S_FALSE|errno|Error at|\\bstd::"));
    return text.contains(raw);
}

// The window's control of that name is there for a click: shown and enabled.
bool usable(const QWidget *window, const char *name)
{
    const auto *control = window ? window->findChild<QWidget *>(q(name)) : nullptr;
    return control && control->isVisible() && control->isEnabled();
}

// --- the walk -------------------------------------------------------------------------------------

struct TWalk {
    const TWalkWindow &t;
    std::uint32_t seed;
    shell::Tmainform &w;
    QString work;
    std::mt19937 rng;
    QStringList trail;
    QString failure;

    // The dialog seam: the save question answered as the gesture says, any other question Sì or
    // No as the seed says, messages OK, choosers closed.
    int saveAnswer = dialogs::Yes;
    QStringList saveAnswers; // the answers the save question got in this gesture
    bool storedAtOnce = false; // "Sì" to a question that says its changes are stored at once (a station's rename)
    QStringList texts;       // every box's text in this gesture
    dialogs::Provider previous;

    QWidget *window = nullptr;
    // What the window showed when it was opened (or its rows last read back), the rows an input
    // was started on since, and the data files as they were then.
    QStringList opened;
    QSet<QString> touched;
    bool everyRowTouched = false;
    QString identity;
    QMap<QString, QByteArray> saved;
    QSet<QString> laidOut; // the rows of the project as laid out, or confirmed as shown: a row of zeros there is the user's
    bool listPending = false; // a rename or delete in the parent's list since the list last opened a parent
    int inputRow = -1;        // the row a change by picks was started on, while it may still take points

    TWalk(const TWalkWindow &window, std::uint32_t s, shell::Tmainform &main, const QString &folder)
        : t(window), seed(s), w(main), work(folder), rng(s)
    {
        previous = dialogs::setProvider([this](const dialogs::Request &r) {
            dialogs::Answer a;
            if (r.kind == dialogs::Kind::Form)
                return a;
            if (r.kind == dialogs::Kind::OpenFile || r.kind == dialogs::Kind::SaveFile)
                return a;
            texts << r.text;
            a.accepted = true;
            int answer = dialogs::Ok;
            if (r.text.contains(QStringLiteral("Vuoi salvare le modifiche"))) {
                answer = saveAnswer;
                saveAnswers << (answer == dialogs::Yes ? q("Si") : answer == dialogs::No ? q("No") : q("Annulla"));
            } else {
                // The rows a delete question names are the delete's, as the grid shows them
                // when it asks (a new row given up before it).
                static const QRegularExpression named(QStringLiteral("righe n\\S* (\\d+) ; (\\d+)"));
                if (const auto m = named.match(r.text); m.hasMatch())
                    for (int row = m.captured(1).toInt(); row <= m.captured(2).toInt() && row <= rowCount(); ++row)
                        touch(row - 1);
                answer = rng() % 3 ? dialogs::Yes : dialogs::No;
                if (answer == dialogs::Yes && r.text.contains(QStringLiteral("memorizzate automaticamente")))
                    storedAtOnce = true;
            }
            if (answer == dialogs::Cancel) { // Annulla, or Esc where the box has no such button
                a.button = dialogs::escapeButton(r.buttons);
                a.accepted = a.button != dialogs::Cancel && a.button != 0;
            } else if (r.buttons & answer) {
                a.button = answer;
            } else {
                a.button = r.buttons & dialogs::Ok ? dialogs::Ok : dialogs::escapeButton(r.buttons);
            }
            return a;
        });
    }
    ~TWalk() { dialogs::setProvider(previous); }
    TWalk(const TWalk &) = delete;
    TWalk &operator=(const TWalk &) = delete;

    int pickIn(int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); }

    const QTableView *grid() const { return window ? gridOf(window) : nullptr; }
    int rowCount() const { return grid() ? grid()->model()->rowCount() : 0; }
    int currentRow() const { return grid() && grid()->currentIndex().isValid() ? grid()->currentIndex().row() : -1; }
    QStringList rows() const { return grid() ? rowsOf(grid(), t.computed) : QStringList(); }
    QString rowText(int r) const
    {
        const QStringList all = rows();
        return r >= 0 && r < all.size() ? all[r] : QString();
    }
    void touch(int r)
    {
        if (r >= 0)
            touched.insert(rowText(r));
    }

    QString parentIdentity() const
    {
        if (!window)
            return {};
        // The parent as the window shows it: a label of its own, else its title ("Dati " names
        // no structural project).
        QString id = window->windowTitle();
        if (t.parent.shownBy)
            if (auto *label = window->findChild<QLabel *>(q(t.parent.shownBy)))
                id = label->text().section(QStringLiteral(" : "), 1).trimmed();
        if (t.parent.combo)
            if (auto *combo = window->findChild<QComboBox *>(q(t.parent.combo)))
                id += u'|' + combo->currentText();
        return id;
    }

    int steps = 0; // the gestures taken
    const bool verbose = qEnvironmentVariableIsSet("TVX_WALK_VERBOSE"); // the rows after each gesture in the trail
    void note(const QString &what, bool gesture = true)
    {
        if (gesture)
            ++steps;
        trail << (gesture ? QStringLiteral("%1: %2").arg(steps).arg(what) : QStringLiteral("     %1").arg(what));
        QByteArray text = QStringLiteral("window \"%1\", seed %2\n").arg(q(t.name)).arg(seed).toUtf8();
        for (qsizetype i = std::max<qsizetype>(0, trail.size() - 60); i < trail.size(); ++i)
            text += "  " + trail[i].toUtf8() + '\n';
        std::strncpy(g_trail, text.constData(), sizeof g_trail - 1);
        ++g_progress;
    }

    void fail(const QString &what)
    {
        if (!failure.isEmpty())
            return;
        failure = what;
    }

    // The segment starts: what the window shows and the files hold now. A window that stayed
    // open may go on with an input started before (a save that failed, another parent refused):
    // its rows stay touched until the window is opened anew.
    void startSegment(bool openedAnew)
    {
        opened = rows();
        opened.removeIf(blankOrZero); // a new row being entered is no row yet
        if (openedAnew) {
            listPending = false;
            touched.clear();
            everyRowTouched = false;
            inputRow = -1;
        }
        identity = parentIdentity();
        saved = dataFiles(work);
    }

    bool openWindow()
    {
        try {
            // Through the parent's list where it is still shown (its menu would be refused while
            // it is), else as the table opens it.
            if (QWidget *list = window && t.parent.window ? shown(w, t.parent.window) : nullptr) {
                FormDriver l(list);
                l.pickCell(q(t.parent.grid), 1, 1);
                l.click(q(t.parent.button));
                window = shown(w, editorClass().toLatin1().constData());
            } else {
                window = t.open(w);
            }
        } catch (const testsupport::ELookupFailed &) {
            window = nullptr;
        }
        if (!window || !grid()) {
            fail(QStringLiteral("the window did not open; boxes: %1").arg(texts.join(u'|')));
            return false;
        }
        return true;
    }

    // The window closed: opened again (on the same parent where its list still shows it) and its
    // rows read back against what the segment started on.
    void readBack(bool checkRows)
    {
        const QString closedOn = identity;
        if (!openWindow())
            return;
        if (parentIdentity() != closedOn && t.parent.window && shown(w, t.parent.window)) {
            // Opened on another parent: the one it was closed on, through the list.
            QWidget *list = shown(w, t.parent.window);
            const int n = FormDriver(list).find<QTableView>(q(t.parent.grid))->model()->rowCount();
            // (A parent the window does not open on, such as an axis of another kind made in the
            // list, is passed over.)
            const QString windowClass = editorClass();
            for (int r = 1; r <= n && (!window || parentIdentity() != closedOn); ++r) {
                FormDriver(list).pickCell(q(t.parent.grid), 1, r);
                FormDriver(list).click(q(t.parent.button));
                window = shown(w, windowClass.toLatin1().constData());
            }
            if (!window) {
                FormDriver(list).pickCell(q(t.parent.grid), 1, 1);
                FormDriver(list).click(q(t.parent.button));
                window = shown(w, windowClass.toLatin1().constData());
            }
            if (!window || !grid()) {
                fail(QStringLiteral("the window did not open again on a parent of its list; boxes: %1").arg(texts.join(u'|')));
                return;
            }
        }
        const QStringList now = rows();
        if (checkRows && parentIdentity() == closedOn) {
            QStringList left = now;
            for (const QString &row : opened) {
                if (everyRowTouched || touched.contains(row))
                    continue;
                if (!left.removeOne(row))
                    fail(QStringLiteral("a row no input was started on is not read back as it was: \"%1\"\n  read back: %2")
                             .arg(row, now.join(QStringLiteral(" / "))));
            }
        }
        for (const QString &row : now)
            if (blankOrZero(row) && !laidOut.contains(row))
                fail(QStringLiteral("a blank or zero row is filed: \"%1\"").arg(row));
        startSegment(true);
    }

    // The rows read back hold each of `expected`, but the rows an input was started on where
    // `skipTouched`.
    void checkReadBack(const QStringList &expected, bool skipTouched, const QString &what)
    {
        const QStringList now = rows();
        QStringList left = now;
        for (const QString &row : expected) {
            if (skipTouched && (everyRowTouched || touched.contains(row)))
                continue;
            if (!left.removeOne(row))
                fail(QStringLiteral("%1: \"%2\"\n  read back: %3").arg(what, row, now.join(QStringLiteral(" / "))));
        }
    }

    // The boxes of the gesture's last part told in the trail and checked.
    void noteBoxes()
    {
        checkBoxes();
        if (!texts.isEmpty())
            note(QStringLiteral("boxes: %1").arg(texts.join(QStringLiteral(" | ")).simplified()), false);
        texts.clear();
    }

    // The window closed (its question answered Sì or No), a parent renamed or deleted in its
    // list (the one left open, else the list its menu item opens on its own, as after the window
    // was closed with its list), and the window opened again through the list: on the parent
    // renamed, its rows as filed; after a delete, on a new parent given the deleted one's name
    // (where the list makes one so), with no rows.
    bool closedParentChange(bool rename)
    {
        if (rename && !t.parent.renameField)
            return true;
        const QString windowClass = editorClass();
        const QString closedOn = identity;
        saveAnswer = pickIn(2) ? dialogs::Yes : dialogs::No;
        note(QStringLiteral("Esci, save answered %1").arg(answerName()));
        FormDriver(window).click(q("esci_butt"));
        QCoreApplication::processEvents();
        noteBoxes();
        const bool answeredNo = saveAnswers.contains(q("No"));
        if (answeredNo) {
            const QString changed = changedFiles(saved, dataFiles(work));
            if (!changed.isEmpty())
                fail(QStringLiteral("after No the data files are not as they were before the changes given up: %1").arg(changed));
        }
        checkOrphans();
        if (!failure.isEmpty())
            return false;
        if (window->isVisible()) { // kept open: the files as they are now are the start
            startSegment(false);
            return true;
        }
        QWidget *list = shown(w, t.parent.window);
        const bool ownList = !list;
        if (ownList) {
            note(QStringLiteral("the list opened by its menu item %1").arg(q(t.parent.menu)));
            list = byMenu(t.parent.menu, t.parent.window)(w);
            if (!list) {
                fail(QStringLiteral("the parent's list did not open; boxes: %1").arg(texts.join(u'|')));
                return false;
            }
        }
        const QTableView *view = FormDriver(list).find<QTableView>(q(t.parent.grid));
        const auto nameAt = [&view](int r) { return view->model()->data(view->model()->index(r, 1)).toString().trimmed(); };
        const auto rowNamed = [&view, &nameAt](const QString &name) {
            for (int r = 0; r < view->model()->rowCount(); ++r)
                if (nameAt(r) == name)
                    return r;
            return -1;
        };
        const int count = view->model()->rowCount();
        // The list's row the window was on: the one its title names (none where it names more).
        int on = -1;
        for (int r = 0; r < count; ++r)
            if (t.parent.shownBy ? closedOn == nameAt(r)
                                 : closedOn.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(nameAt(r))))))
                on = on == -1 ? r : -2;
        on = std::max(on, -1);
        const int r = on >= 0 && pickIn(2) ? on : pickIn(count);
        const QString name = nameAt(r);
        QString target = on >= 0 ? nameAt(on) : nameAt(0); // the parent the window is opened on
        bool startsEmpty = false, onRenamed = false;
        FormDriver l(list);
        if (count < 2 && !rename) {
            note(q("(the last parent stays)"));
        } else {
            l.pickCell(q(t.parent.grid), 1, r + 1);
            if (rename) {
                const QString given = q(t.parent.names[static_cast<std::size_t>(pickIn(static_cast<int>(t.parent.names.size())))]);
                note(QStringLiteral("row %1 of the list (%2) renamed %3, Return").arg(r + 1).arg(name, given));
                l.setText(q(t.parent.renameField), given);
                l.pressKey(Qt::Key_Return);
                QCoreApplication::processEvents();
                if (r == on && given != name && rowNamed(given) == r) {
                    target = given;
                    onRenamed = true;
                }
            } else {
                note(QStringLiteral("row %1 of the list (%2) deleted").arg(r + 1).arg(name));
                l.click(q("del_butt"));
            }
            QCoreApplication::processEvents();
            noteBoxes();
            checkOrphans();
            if (!failure.isEmpty())
                return false;
            if (!rename && rowNamed(name) < 0) {
                target = nameAt(0);
                if (t.parent.reuse) {
                    note(QStringLiteral("Nuovo in the list, named %1 (the name deleted), Return").arg(name));
                    l.click(q("new_butt"));
                    l.setText(q(t.parent.renameField), name);
                    l.pressKey(Qt::Key_Return);
                    QCoreApplication::processEvents();
                    noteBoxes();
                    if (view->model()->rowCount() == count && rowNamed(name) >= 0) {
                        target = name;
                        startsEmpty = true;
                    }
                }
            } else if (!rename && r == on) {
                target = name; // the delete refused
            }
        }
        if (ownList) {
            // The list of its own closed, the window opened as the table opens it.
            note(QStringLiteral("the list closed, the window opened by its menu item"));
            saveAnswer = dialogs::Yes;
            l.click(q("esci_butt"));
            QCoreApplication::processEvents();
            noteBoxes();
            try {
                window = t.open(w);
            } catch (const testsupport::ELookupFailed &) {
                window = nullptr;
            }
            list = shown(w, t.parent.window);
            if (!window || !list) {
                fail(QStringLiteral("the window did not open again; boxes: %1").arg(texts.join(u'|')));
                return false;
            }
            view = FormDriver(list).find<QTableView>(q(t.parent.grid));
        }
        const int openOn = std::max(0, rowNamed(target));
        note(QStringLiteral("row %1 of the list (%2) opened").arg(openOn + 1).arg(nameAt(openOn)));
        FormDriver(list).pickCell(q(t.parent.grid), 1, openOn + 1);
        FormDriver(list).click(q(t.parent.button));
        QCoreApplication::processEvents();
        noteBoxes();
        window = shown(w, windowClass.toLatin1().constData());
        if (!window && startsEmpty && openOn != 0) {
            // The window opens on no parent without rows of another kind (an axis without
            // vertices): opened on the first.
            startsEmpty = false;
            note(QStringLiteral("row 1 of the list (%1) opened").arg(nameAt(0)));
            FormDriver(list).pickCell(q(t.parent.grid), 1, 1);
            FormDriver(list).click(q(t.parent.button));
            QCoreApplication::processEvents();
            noteBoxes();
            window = shown(w, windowClass.toLatin1().constData());
        }
        if (!window || !grid()) {
            fail(QStringLiteral("the window did not open on a parent of its list; boxes: %1").arg(texts.join(u'|')));
            return false;
        }
        if (startsEmpty) {
            QStringList filled = rows();
            filled.removeIf(blankOrZero);
            if (!filled.isEmpty())
                fail(QStringLiteral("a new parent given a deleted one's name (%1) starts with rows: %2").arg(name, filled.join(QStringLiteral(" / "))));
        } else if (onRenamed && !answeredNo) {
            // Saved: the rows no input was started on as they were (after No the files were
            // checked as they were).
            checkReadBack(opened, true, QStringLiteral("the parent renamed with the window closed: a row no input was started on is not read back as it was"));
        }
        for (const QString &row : rows())
            if (blankOrZero(row) && !laidOut.contains(row))
                fail(QStringLiteral("a blank or zero row is filed: \"%1\"").arg(row));
        startSegment(true);
        return failure.isEmpty();
    }

    QString editorClass() const { return window ? QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1) : QString(); }

    void checkOrphans()
    {
        QStringList listed;
        if (QWidget *list = t.parent.window ? shown(w, t.parent.window) : nullptr)
            if (const auto *view = list->findChild<QTableView *>(q(t.parent.grid)))
                for (int r = 0; r < view->model()->rowCount(); ++r)
                    listed << view->model()->data(view->model()->index(r, 1)).toString().trimmed();
        const QStringList left = orphans(w.BaseName(), dataFiles(work), listed);
        if (!left.isEmpty())
            fail(QStringLiteral("rows of a parent the lists do not hold are filed: %1").arg(left.join(u' ')));
    }

    void checkBoxes()
    {
        for (const QString &text : texts)
            if (rawCode(text))
                fail(QStringLiteral("a box names an internal call or a status: \"%1\"").arg(text));
    }

    unsigned chooseMove()
    {
        std::vector<unsigned> moves;
        int total = 0;
        for (unsigned i = 0; i < kMoveCount; ++i)
            if (t.moves & (1u << i)) {
                moves.push_back(1u << i);
                total += weightOf(1u << i);
            }
        int at = pickIn(total);
        for (unsigned m : moves) {
            at -= weightOf(m);
            if (at < 0)
                return m;
        }
        return Click;
    }

    QPoint cellCentre(int r, int column) const
    {
        const QModelIndex index = grid()->model()->index(r, column);
        const_cast<QTableView *>(grid())->scrollTo(index);
        return grid()->visualRect(index).center();
    }

    QString answerName() const { return saveAnswer == dialogs::Yes ? q("Si") : saveAnswer == dialogs::No ? q("No") : q("Annulla"); }

    void randomSaveAnswer()
    {
        const int a = pickIn(3);
        saveAnswer = a == 0 ? dialogs::Yes : a == 1 ? dialogs::No : dialogs::Cancel;
    }

    // One gesture; false when the walk cannot go on.
    bool step()
    {
        texts.clear();
        saveAnswers.clear();
        storedAtOnce = false;
        saveAnswer = dialogs::Yes;
        const unsigned move = chooseMove();
        // A gesture on a control the window does not offer now is no gesture.
        const char *control = move == Nuovo ? "new_butt" : move == Redraw ? "ridis_butt" : move == Invert ? "butt_inverti"
                              : move == Delete ? "del_butt" : move == Save ? "esci_butt" : move == Type ? t.field
                              : move == Confirm ? "RETURN_BUTT" : move == Shift ? "butt_traslaDz" : nullptr;
        if ((control && !usable(window, control)) || !grid()->isVisible() || !grid()->isEnabled())
            return true;
        if (move == Book && !usable(window, "Butt_ENQ") && !shown(w, "TFormCoord"))
            return true;
        if ((move == RenameParent || move == DeleteParent || (move == OtherParent && !t.parent.combo)) &&
            !usable(shown(w, t.parent.window), t.parent.grid))
            return true;
        if ((move == ClosedRename || move == ClosedDelete) && !usable(window, "esci_butt"))
            return true;
        if (move == OtherParent && t.parent.combo && !usable(window, t.parent.combo))
            return true;
        FormDriver drive(window);
        const int n = rowCount();
        QString what = q(moveName(move));
        bool diskFull = false;
        QString told; // the data files changed under a failed save, while the disk is full
        int typedRow = -1; // the row a value was typed into
        switch (move) {
        case Nuovo:
            note(what);
            inputRow = -1;
            drive.click(q("new_butt"));
            break;
        case Modify: {
            if (n == 0)
                return true;
            const int r = pickIn(n);
            const std::vector<int> columns = t.modifyColumns.empty() ? std::vector<int>{t.keyColumn} : t.modifyColumns;
            const int column = columns[static_cast<std::size_t>(columns.size() > 1 ? pickIn(static_cast<int>(columns.size())) : 0)];
            note(QStringLiteral("double click on row %1 (%2), column %3").arg(r + 1).arg(rowText(r)).arg(column));
            touch(r);
            inputRow = r;
            // As the window system gives a double click: press, release, double click, release.
            QWidget *viewport = const_cast<QTableView *>(grid())->viewport();
            const QPoint at = cellCentre(r, column);
            QTest::mousePress(viewport, Qt::LeftButton, {}, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
            break;
        }
        case Click: {
            if (n == 0)
                return true;
            const int r = pickIn(n);
            note(QStringLiteral("click on row %1 (%2)").arg(r + 1).arg(rowText(r)));
            drive.pickCell(grid()->objectName(), t.keyColumn, r + 1);
            break;
        }
        case Arrows: {
            const bool up = pickIn(2);
            note(up ? q("key Up") : q("key Down"));
            auto *view = const_cast<QTableView *>(grid());
            view->setFocus();
            QTest::keyClick(view, up ? Qt::Key_Up : Qt::Key_Down);
            break;
        }
        case Pick: {
            const QPointF at = t.points[static_cast<std::size_t>(pickIn(static_cast<int>(t.points.size())))];
            note(QStringLiteral("point %1,%2 typed on the command line").arg(at.x()).arg(at.y()));
            typePoint(w, at);
            break;
        }
        case Esc:
            note(what + q(" on the command line"));
            commandLineKeys(w, {});
            break;
        case Redraw:
            note(what);
            drive.click(q("ridis_butt"));
            break;
        case Invert:
            note(what);
            everyRowTouched = true;
            inputRow = -1;
            drive.click(q("butt_inverti"));
            break;
        case Delete:
            note(QStringLiteral("Elimina on row %1 (%2)").arg(currentRow() + 1).arg(rowText(currentRow())));
            touch(currentRow());
            inputRow = -1;
            drive.click(q("del_butt"));
            break;
        case Confirm:
            // The edit bar shows the row it writes: confirmed as it stands, the row stays as shown
            // (unless a question was asked and answered).
            note(QStringLiteral("Conferma on row %1 (%2), the edit bar as it stands").arg(currentRow() + 1).arg(rowText(currentRow())));
        {
            const QStringList shownBefore = rows();
            const QString confirmedRow = rowText(currentRow());
            drive.click(q("RETURN_BUTT"));
            QCoreApplication::processEvents();
            // A question the confirmation asked ("Le modifiche escluderanno la sezione dal
            // profilo …") and the answer given make it the user's change of the row.
            if (!texts.isEmpty())
                touched.insert(confirmedRow);
            // A new row's proposal of zeros confirmed is the user's row.
            QStringList now = rows();
            for (const QString &row : shownBefore)
                now.removeOne(row);
            for (const QString &row : now)
                if (blankOrZero(row))
                    laidOut.insert(row);
            break;
        }
        case Shift: {
            const QString dz = pickIn(2) ? q("5") : q("-2");
            note(QStringLiteral("Trasla by %1").arg(dz));
            drive.setText(q("TraslaDz"), dz);
            drive.click(q("butt_traslaDz"));
            QCoreApplication::processEvents();
            // Every row moved: what the window shows now is what a save files, but for the row
            // a change by picks runs on (its next point goes there).
            if (!everyRowTouched) {
                opened = rows();
                opened.removeIf(blankOrZero);
                touched.clear();
                touch(inputRow < rowCount() ? inputRow : -1);
            }
            break;
        }
        case ClosedRename:
        case ClosedDelete:
            return closedParentChange(move == ClosedRename);
        case Book:
            if (QWidget *book = shown(w, "TFormCoord"); book && book != window) {
                note(q("the points book closed by its frame"));
                randomSaveAnswer();
                if (QWindow *frame = book->windowHandle())
                    frame->close();
            } else {
                note(q("ENQ: the points book shown"));
                drive.click(q("Butt_ENQ"));
            }
            break;
        case Type: {
            const int r = typedRow = currentRow();
            const QString value = q(t.values[static_cast<std::size_t>(pickIn(static_cast<int>(t.values.size())))]);
            note(QStringLiteral("%1 typed in %2 on row %3 (%4), Return").arg(value, q(t.field)).arg(r + 1).arg(rowText(r)));
            touch(r);
            drive.setText(q(t.field), value);
            drive.pressKey(Qt::Key_Return);
            break;
        }
        case OtherParent:
            randomSaveAnswer();
            inputRow = -1;
            if (t.parent.combo) {
                const bool up = pickIn(2);
                note(QStringLiteral("another parent: %1 in %2, save answered %3").arg(up ? q("Up") : q("Down"), q(t.parent.combo), answerName()));
                drive.find<QComboBox>(q(t.parent.combo))->setFocus(Qt::TabFocusReason);
                drive.pressKey(up ? Qt::Key_Up : Qt::Key_Down);
            } else {
                QWidget *list = shown(w, t.parent.window);
                if (!list)
                    return true;
                FormDriver l(list);
                const int count = l.find<QTableView>(q(t.parent.grid))->model()->rowCount();
                if (count == 0)
                    return true;
                const int r = pickIn(count) + 1;
                note(QStringLiteral("another parent: row %1 of the list, save answered %2").arg(r).arg(answerName()));
                l.pickCell(q(t.parent.grid), 1, r);
                l.click(q(t.parent.button));
            }
            break;
        case RenameParent:
        case DeleteParent: {
            QWidget *list = shown(w, t.parent.window);
            if (!list)
                return true;
            FormDriver l(list);
            const int count = l.find<QTableView>(q(t.parent.grid))->model()->rowCount();
            if (count < 2) // the last parent stays, for the window to open on
                return true;
            const int r = pickIn(count) + 1;
            randomSaveAnswer();
            l.pickCell(q(t.parent.grid), 1, r);
            if (move == RenameParent) {
                const QString name = q(t.parent.names[static_cast<std::size_t>(pickIn(static_cast<int>(t.parent.names.size())))]);
                note(QStringLiteral("row %1 of the list renamed %2, Return").arg(r).arg(name));
                l.setText(q(t.parent.renameField), name);
                l.pressKey(Qt::Key_Return);
            } else {
                note(QStringLiteral("row %1 of the list deleted, save answered %2").arg(r).arg(answerName()));
                l.click(q("del_butt"));
            }
            break;
        }
        case Save: {
            randomSaveAnswer();
            diskFull = (t.moves & FullDisk) && saveAnswer == dialogs::Yes && pickIn(3) == 0;
            note(QStringLiteral("Esci, save answered %1%2").arg(answerName(), diskFull ? q(" on a full disk") : QString()));
            if (diskFull) {
                const QMap<QString, QByteArray> before = dataFiles(work);
                const testsupport::UnwritableFolder full(work, kFullDisks[std::size(kFullDisks) > 1 ? pickIn(static_cast<int>(std::size(kFullDisks))) : 0]);
                drive.click(q("esci_butt"));
                QCoreApplication::processEvents();
                if (full.isActive() && !texts.filter(q("Impossibile")).isEmpty())
                    told = changedFiles(before, dataFiles(work));
            } else {
                drive.click(q("esci_butt"));
            }
            break;
        }
        default:
            return true;
        }
        QCoreApplication::processEvents();
        // The row typed into stays the input's under the text it has now (a name typed renames
        // it, and a change by picks started on it may go on there).
        if (move == Type && rowCount() == n)
            touch(typedRow);
        if (!texts.isEmpty())
            note(QStringLiteral("boxes: %1").arg(texts.join(QStringLiteral(" | ")).simplified()), false);
        if (verbose && window->isVisible())
            note(QStringLiteral("rows: %1, row %2 current").arg(rows().join(QStringLiteral(" / "))).arg(currentRow() + 1), false);
        checkBoxes();
        if (!told.isEmpty())
            fail(QStringLiteral("a save told as failed changed the data files: %1").arg(told));

        const bool closed = !window->isVisible();
        const bool answeredNo = saveAnswers.contains(q("No"));
        // A change whose question says it is stored at once is the window's save the user agreed
        // to: the files it writes are the new start, as after "Sì" to the save question.
        const bool answeredYes = saveAnswers.contains(q("Si")) || storedAtOnce;
        // A rename or delete in the parent's list may be written by the list when its button
        // opens another parent: not the rows given up.
        const bool listWrites = move == OtherParent && listPending;
        if (move == RenameParent || move == DeleteParent)
            listPending = true;
        else if (move == OtherParent)
            listPending = false;
        if (answeredNo && move != DeleteParent && move != RenameParent && !listWrites) {
            const QString changed = changedFiles(saved, dataFiles(work));
            if (!changed.isEmpty())
                fail(QStringLiteral("after No the data files are not as they were before the changes given up: %1").arg(changed));
        }
        if (closed || diskFull || move == RenameParent || move == DeleteParent || answeredNo || answeredYes)
            checkOrphans();
        if (!failure.isEmpty())
            return false;
        if (closed) {
            // Closed (saved, given up, or its parent gone): read back.
            readBack(move == Save && !answeredNo);
        } else if (parentIdentity() != identity || answeredNo || answeredYes || diskFull || move == DeleteParent) {
            // Another parent, or the rows saved or given up in place: a new start.
            startSegment(false);
        } else if (move == RenameParent || listWrites) {
            // What the list wrote is the new start (the rows stay as they were given).
            saved = dataFiles(work);
        }
        return failure.isEmpty();
    }
};

// The program on a new project laid out with three rows in every list; the window walked for
// `steps` gestures from the seed. The trail and the fault, if any, come back as the failure.
void walk(const TWalkWindow &t, std::uint32_t seed, int steps)
{
    SCOPED_TRACE(QStringLiteral("window \"%1\", seed %2").arg(q(t.name)).arg(seed).toStdString());
    TOnProject on(layOutThreeOfEach);
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const TWatchdog watchdog(120);
    TWalk k(t, seed, w, on.program.folders.work.path());
    k.note(q("opened"), false);
    if (k.openWindow()) {
        for (const QString &row : k.rows())
            k.laidOut.insert(row);
        k.startSegment(true);
        int step = 0;
        try {
            for (; step < steps && k.step(); ++step) {
            }
        } catch (const testsupport::ELookupFailed &e) {
            k.fail(QStringLiteral("a control was not found: %1").arg(q(e.what())));
        }
        if (k.failure.isEmpty()) {
            // The walk ends with the window closed, its question answered Sì, and read back.
            k.texts.clear();
            k.saveAnswer = dialogs::Yes;
            k.note(q("Esci, save answered Si (the walk's end)"));
            try {
                if (k.window->isVisible())
                    FormDriver(k.window).click(q("esci_butt"));
                k.checkBoxes();
                k.checkOrphans();
                if (k.failure.isEmpty() && !k.window->isVisible())
                    k.readBack(true);
            } catch (const testsupport::ELookupFailed &e) {
                k.fail(QStringLiteral("a control was not found: %1").arg(q(e.what())));
            }
        }
    }
    if (!k.failure.isEmpty())
        ADD_FAILURE() << "window \"" << t.name << "\", seed " << seed << ", step " << k.steps << ": "
                      << k.failure.toStdString() << "\n  replay: TVX_WALK_WINDOWS='" << t.name << "' TVX_WALK_SEEDS=" << seed
                      << " TVX_WALK_STEPS=" << steps << "\n  trail:\n    " << k.trail.join(QStringLiteral("\n    ")).toStdString();
    // Whatever the walk left open is closed, its questions answered No.
    k.saveAnswer = dialogs::No;
    for (const char *e : kWindowClasses)
        if (QWidget *window = shown(w, e)) {
            if (usable(window, "esci_butt"))
                FormDriver(window).click(q("esci_butt"));
            window->hide();
        }
}

void walkNamed(const char *name, std::uint32_t seed, int steps = kShortSteps)
{
#ifdef TVX_WALK_SANITIZED
    GTEST_SKIP() << "under the sanitizers the window's first seed is walked alone";
#endif
    const TWalkWindow *t = walkWindow(q(name));
    ASSERT_NE(t, nullptr) << name;
    walk(*t, seed, steps);
}

// "1,5,20-40" as the seeds it names.
std::vector<std::uint32_t> seedsOf(const QString &text)
{
    std::vector<std::uint32_t> out;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.trimmed().split(u'-');
        const std::uint32_t first = ends.first().toUInt(), last = ends.last().toUInt();
        for (std::uint32_t s = first; s <= last; ++s)
            out.push_back(s);
    }
    return out;
}

// --- the windows the program opens ------------------------------------------------------------------

QString classOf(const QWidget *window) { return QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1); }

// A window the walk has to take: a grid of rows of its own (a grid editor bound to rows or given
// an edit bar) or a receiver of the CAD window's points.
bool hasRowsOrTakesPoints(const QWidget *window)
{
    for (const foundation::TGridEditor *e : window->findChildren<foundation::TGridEditor *>())
        if (e->Form() == window && e->Grid() && (e->RowLife() || e->HasEditBar() || e->Cad()))
            return true;
    return false;
}

// The main window's menu items, their submenus walked; those that leave the project or the
// program, start another program, change the language or show the help are left out.
QList<QAction *> menuItems(shell::Tmainform &w)
{
    static const QSet<QString> leftOut = {"menu_esci", "chiudi", "ToolChiudi", "Italiano1", "English1", "Francais1",
                                          "Espanol1", "Tedesco1", "Albanese1", "Portoghese1", "Greco1",
                                          "Stringmanipulation1", "RunLumbra1", "NRPOnLine1", "ToolButton40",
                                          "Menu_Guida", "ToolHelp", "Nuovo2", "toolnuovo", "Apri1", "toolapri"};
    QList<QAction *> out;
    const std::function<void(QMenu *)> take = [&](QMenu *menu) {
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            if (a->menu())
                take(a->menu());
            else if (!a->objectName().isEmpty() && !leftOut.contains(a->objectName()) && !a->property("recentProject").toBool() &&
                     !out.contains(a))
                out << a;
        }
    };
    for (QAction *a : w.menuBar()->actions())
        if (a->menu())
            take(a->menu());
    return out;
}

// The windows shown beside the main window (its menus, tips and the text window, which lives
// minimised, apart).
QList<QWidget *> windowsShown(shell::Tmainform &w)
{
    QList<QWidget *> out;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != &w && top->isVisible() && !top->isMinimized() && !qobject_cast<QMenu *>(top) &&
            top->windowType() != Qt::ToolTip && top->windowType() != Qt::Popup)
            out << top;
    return out;
}

// Every window shown closed by "Esci" where it has one (its questions answered by the test's
// boxes), else by its frame; `opened` is told of each window a closing opens (a list that opens
// its rows' window as it closes).
void closeEveryWindow(shell::Tmainform &w, const std::function<void(QWidget *)> &opened = {})
{
    for (int round = 0; round < 3; ++round)
        for (QWidget *top : windowsShown(w)) {
            if (!top->isVisible())
                continue;
            const QList<QWidget *> before = windowsShown(w);
            if (usable(top, "esci_butt"))
                FormDriver(top).click(q("esci_butt"));
            if (opened)
                for (QWidget *now : windowsShown(w))
                    if (!before.contains(now))
                        opened(now);
            if (top->isVisible())
                top->close();
            if (top->isVisible() && round == 2)
                top->hide();
            QCoreApplication::processEvents();
        }
}

// The buttons of a list that are tried for the windows they open: all but those that close,
// add, delete, confirm, redraw or switch the CAD link.
bool triedButton(const QAbstractButton *b)
{
    static const QSet<QString> not_ = {"esci_butt", "new_butt", "Nuovo_butt", "del_butt", "RETURN_BUTT", "cad_butt", "ridis_butt",
                                       "butt_inverti"};
    const QString name = b->objectName();
    return !name.isEmpty() && !not_.contains(name) && !name.contains(q("cancella"), Qt::CaseInsensitive) &&
           !name.contains(q("elimina"), Qt::CaseInsensitive) && b->isVisible() && b->isEnabled() &&
           !(qobject_cast<const QToolButton *>(b) && qobject_cast<const QToolButton *>(b)->menu());
}

// The grade line's file beside the laid-out project: Strada's levels on the layer after the
// ground.
void writeGradeLine(shell::Tmainform &w)
{
    const QString layer = w.LayerMenu()->actions().value(1)->text();
    testsupport::writeBytes(w.BaseName() + q(".LIV"), "[Strada@" + layer.toLatin1() +
                                                          "]\r\nNUMERO=3\r\nPROG@1=0\r\nQUOTA@1=100\r\nPROG@2=200\r\nQUOTA@2=102\r\n"
                                                          "PROG@3=400\r\nQUOTA@3=104\r\n");
}

// The windows with rows or a CAD receiver that the main window's menu items open, and those that
// the buttons of the windows they open open in turn (each button on its window opened afresh,
// its first row chosen), on the project laid out anew before each item; each with the way it was
// reached. A modal window the dialog seam is given counts too.
QMap<QString, QString> windowsTheProgramOpens(TOnProject &on)
{
    shell::Tmainform &w = on.program.w;
    const QString base = w.BaseName(), ground = w.CurrentLayerName(), work = on.program.folders.work.path();
    QMap<QString, QString> found;
    QString way;
    const auto look = [&](QWidget *window, const QString &how) {
        if (window && hasRowsOrTakesPoints(window) && !found.contains(classOf(window)))
            found.insert(classOf(window), how);
    };
    const dialogs::Provider previous = dialogs::setProvider([&](const dialogs::Request &r) {
        dialogs::Answer a;
        if (r.kind == dialogs::Kind::Form)
            look(r.dialog, way + q(" (modal)"));
        if (r.kind != dialogs::Kind::Message)
            return a;
        a.accepted = true;
        a.button = r.buttons & dialogs::No ? dialogs::No : r.buttons & dialogs::Cancel ? dialogs::Cancel : dialogs::Ok;
        return a;
    });
    // A modal window opened past the dialog seam, or a popup, would wait for a user: closed.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    watchdog.start(300);
    const auto fresh = [&] {
        layOutThreeOfEach(base, ground, work);
        w.SelectLayer(1); // the grade line's layer (an item may have chosen another)
        writeGradeLine(w);
        ++g_progress;
    };
    for (QAction *item : menuItems(w)) {
        if (!item->isEnabled())
            continue;
        fresh();
        way = item->objectName() + q(" (") + item->text().remove(u'&') + u')';
        snprintf(g_trail, sizeof g_trail, "%s\n", way.toUtf8().constData());
        item->trigger();
        QCoreApplication::processEvents();
        QList<QPair<QString, QString>> buttons; // a window's class and a button of it
        for (QWidget *top : windowsShown(w)) {
            look(top, way);
            for (const QAbstractButton *b : top->findChildren<QAbstractButton *>())
                if (b->window() == top && triedButton(b))
                    buttons.append({classOf(top), b->objectName()});
        }
        closeEveryWindow(w, [&](QWidget *top) { look(top, way + q(" > Esci")); });
        for (const auto &[list, button] : buttons) {
            fresh();
            item->trigger();
            QCoreApplication::processEvents();
            QWidget *shownList = nullptr;
            for (QWidget *top : windowsShown(w))
                if (classOf(top) == list)
                    shownList = top;
            if (shownList) {
                const QList<QWidget *> before = windowsShown(w);
                try {
                    FormDriver l(shownList);
                    if (const QTableView *grid = gridOf(shownList); grid && grid->model()->rowCount() > 0)
                        l.pickCell(grid->objectName(), 1, 1);
                    l.click(button);
                    QCoreApplication::processEvents();
                } catch (const testsupport::ELookupFailed &) {
                }
                for (QWidget *top : windowsShown(w))
                    if (!before.contains(top))
                        look(top, way + q(" > ") + button);
            }
            closeEveryWindow(w);
        }
        EXPECT_TRUE(w.ProjectOpen()) << way.toStdString();
    }
    dialogs::setProvider(previous);
    return found;
}

// The inputs a double click on the first row of the window's grid starts, each the CAD window's
// prompt for a point (in place of the prompt for a command) and the columns that start it; Esc
// ends each.
QMap<QString, std::vector<int>> inputsADoubleClickStarts(shell::Tmainform &w, QWidget *window)
{
    QMap<QString, std::vector<int>> out;
    auto *grid = const_cast<QTableView *>(gridOf(window));
    QWidget *cadWindow = platform::winmsg::widgetOf(w.CadHost()->CadWindow());
    const auto *line = cadWindow ? cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT")) : nullptr;
    if (!grid || !line || grid->model()->rowCount() == 0)
        return out;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c) || !window->isVisible())
            continue;
        commandLineKeys(w, {});
        const QString idle = line->currentText().section(QStringLiteral(" - "), -1); // "Command :"
        const QModelIndex index = grid->model()->index(0, c);
        grid->scrollTo(index);
        const QPoint at = grid->visualRect(index).center();
        const QList<QWidget *> before = windowsShown(w);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        if (const QString prompt = line->currentText(); !prompt.endsWith(idle))
            out[prompt].push_back(c);
        commandLineKeys(w, {});
        for (QWidget *top : windowsShown(w))
            if (!before.contains(top) && top != window) {
                if (usable(top, "esci_butt"))
                    FormDriver(top).click(q("esci_butt"));
                top->hide();
            }
    }
    return out;
}

void walkSeeds(const char *name, std::initializer_list<std::uint32_t> seeds, int steps)
{
    const TWalkWindow *t = walkWindow(q(name));
    ASSERT_NE(t, nullptr) << name;
    for (const std::uint32_t seed : seeds)
        walk(*t, seed, steps);
}

} // namespace

// The walk's table is checked against the program: every window the menus open, and the windows
// their buttons open, that has rows or takes the CAD window's points is walked, and every column
// whose double click starts a change of a row by points is among the window's gestures.
TEST(Walk, TheTableHasEveryWindowTheProgramOpens)
{
    TOnProject on(layOutThreeOfEach);
    ASSERT_TRUE(on.started);
    shell::Tmainform &w = on.program.w;
    const TWatchdog watchdog(120);
    const QMap<QString, QString> program = windowsTheProgramOpens(on);
    closeEveryWindow(w);
    EXPECT_GE(program.size(), 10) << "the menus opened too few windows to be right";
    if (qEnvironmentVariableIsSet("TVX_WALK_VERBOSE"))
        for (auto f = program.cbegin(); f != program.cend(); ++f)
            std::cout << "opened: " << f.key().toStdString() << ", by " << f.value().toStdString() << '\n';

    QMap<QString, const TWalkWindow *> table;
    QStringList gestures;
    const dialogs::Provider previous = dialogs::setProvider([&](const dialogs::Request &r) {
        dialogs::Answer a;
        if (r.kind != dialogs::Kind::Message)
            return a;
        a.accepted = true;
        a.button = r.buttons & dialogs::No ? dialogs::No : dialogs::Ok;
        return a;
    });
    for (const TWalkWindow &t : kWalkWindows) {
        layOutThreeOfEach(w.BaseName(), w.CurrentLayerName(), on.program.folders.work.path());
        QWidget *window = nullptr;
        try {
            window = t.open(w);
        } catch (const testsupport::ELookupFailed &) {
        }
        if (!window) {
            ADD_FAILURE() << "the table's \"" << t.name << "\" opens no window";
        } else {
            table.insert(classOf(window), &t);
            std::vector<int> walked = t.modifyColumns.empty() ? std::vector<int>{t.keyColumn} : t.modifyColumns;
            if (!(t.moves & Modify))
                walked.clear();
            const QMap<QString, std::vector<int>> inputs = inputsADoubleClickStarts(w, window);
            for (auto i = inputs.cbegin(); i != inputs.cend(); ++i) {
                QStringList columns;
                bool taken = false;
                for (const int c : i.value()) {
                    columns << QStringLiteral("%1 (%2)").arg(c).arg(gridOf(window)->model()->headerData(c, Qt::Horizontal).toString());
                    taken = taken || std::find(walked.begin(), walked.end(), c) != walked.end();
                }
                if (!taken || qEnvironmentVariableIsSet("TVX_WALK_VERBOSE"))
                    (taken ? std::cout : std::cerr) << "\"" << t.name << "\": \"" << i.key().toStdString() << "\" on columns "
                                                    << columns.join(q(", ")).toStdString() << '\n';
                if (!taken)
                    gestures << QStringLiteral("\"%1\": \"%2\", a double click on a column of %3").arg(q(t.name), i.key(), columns.join(q(", ")));
            }
        }
        closeEveryWindow(w);
    }
    dialogs::setProvider(previous);
    QStringList missing;
    for (auto f = program.cbegin(); f != program.cend(); ++f)
        if (!table.contains(f.key()))
            missing << f.key() + q(", opened by ") + f.value();
    EXPECT_TRUE(missing.isEmpty()) << "windows the walk does not take:\n  " << missing.join(q("\n  ")).toStdString();
    EXPECT_TRUE(gestures.isEmpty()) << "changes by points the walk does not start:\n  " << gestures.join(q("\n  ")).toStdString();
}

// More seeds, by hand (see the top of the file).
// Every window of the table: a point typed on the CAD window while no input step the user started
// runs reaches no row, whichever field of the window the focus went through before it (the
// stations' "Az." made its window listen for a new station's point as the focus left it, so a point
// with no input became a station). The rows stay as they are (a point with no input at most picks
// the row nearest).
TEST(Walk, APointWithNoInputStartedReachesNoRow)
{
    for (const TWalkWindow &t : kWalkWindows) {
        SCOPED_TRACE(t.name);
        TOnProject on(layOutThreeOfEach);
        ASSERT_TRUE(on.started);
        shell::Tmainform &w = on.program.w;
        struct TAnswers {
            dialogs::Provider previous = dialogs::setProvider([](const dialogs::Request &r) {
                dialogs::Answer a;
                if (r.kind == dialogs::Kind::Form)
                    return a;
                a.accepted = true;
                a.button = (r.buttons & dialogs::No) ? dialogs::No : dialogs::Ok;
                return a;
            });
            ~TAnswers() { dialogs::setProvider(previous); }
        } answers;
        QWidget *window = t.open(w);
        ASSERT_NE(window, nullptr);
        const QTableView *view = gridOf(window);
        ASSERT_NE(view, nullptr);
        const QStringList before = rowsOf(view, t.computed);
        const QPointF at = t.points.empty() ? QPointF(1500, 2100) : t.points.front();
        QList<QWidget *> fields;
        for (QWidget *f : window->findChildren<QWidget *>())
            if ((qobject_cast<QLineEdit *>(f) || qobject_cast<QComboBox *>(f)) && f->objectName() != q("Edit_ricev")
                && f->isVisible() && f->isEnabled() && f->window() == window && !qobject_cast<QComboBox *>(f->parentWidget()))
                fields << f;
        // The focus into each field, and from it into the next (as a click moves it), then the
        // point typed on the CAD window's command line.
        const auto focusByClick = [window](QWidget *f) {
            window->activateWindow();
            QApplication::setActiveWindow(window);
            QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, QPoint(2, f->height() / 2));
            if (auto *combo = qobject_cast<QComboBox *>(f))
                combo->hidePopup();
            QCoreApplication::processEvents();
        };
        for (qsizetype i = 0; i < fields.size(); ++i) {
            QWidget *f = fields[i];
            SCOPED_TRACE(f->objectName().toStdString());
            focusByClick(f);
            focusByClick(fields[(i + 1) % fields.size()]);
            typePoint(w, at);
            ASSERT_EQ(rowsOf(view, t.computed).join(u" / ").toStdString(), before.join(u" / ").toStdString());
            if (!window->isVisible())
                break;
        }
        for (const char *e : kWindowClasses)
            if (QWidget *shownWindow = shown(w, e)) {
                if (usable(shownWindow, "esci_butt"))
                    FormDriver(shownWindow).click(q("esci_butt"));
                shownWindow->hide();
            }
    }
}

TEST(Walk, SeedsFromTheEnvironment)
{
    const QString seeds = qEnvironmentVariable("TVX_WALK_SEEDS");
    if (seeds.isEmpty())
        GTEST_SKIP() << "TVX_WALK_SEEDS not set";
    const int steps = qEnvironmentVariableIsSet("TVX_WALK_STEPS") ? qEnvironmentVariableIntValue("TVX_WALK_STEPS") : kCiSteps;
    const QStringList only = qEnvironmentVariable("TVX_WALK_WINDOWS").split(u',', Qt::SkipEmptyParts);
    for (const TWalkWindow &t : kWalkWindows) {
        if (!only.isEmpty() && !only.contains(q(t.name)))
            continue;
        for (const std::uint32_t seed : seedsOf(seeds))
            walk(t, seed, steps);
    }
}

// The seeds CI walks: five of every window (the first alone under the sanitizers, where a step
// costs several times more), each window a test of its own so that the test run spreads them.
// Before the row's change by points and the register of names, these seeds found: an axis
// deleted or renamed in its list with the window closed leaving its sections under the old name
// (every window of an axis, most seeds); "Conferma" after "Trasla" writing the corner the edit
// bar held before the shift (3D model vertices, seed 4, step 115).
TEST(WalkSeeds, ContourVertices) { walkSeeds("contour vertices", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, Contours) { walkSeeds("contours", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, ModelVertices) { walkSeeds("3D model vertices", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, Models) { walkSeeds("3D models", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, Offsets) { walkSeeds("offsets", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, ConstrainedEdges) { walkSeeds("constrained edges", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, Boundary) { walkSeeds("DTM boundary", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, SectionEditor) { walkSeeds("section editor", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, SectionsOfAnAxis) { walkSeeds("sections of an axis", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, SectionsBook) { walkSeeds("sections book", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, CrossfallNodes) { walkSeeds("crossfall nodes", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, AxisVertices) { walkSeeds("axis vertices", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, Axes) { walkSeeds("axes", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, TraverseVertices) { walkSeeds("traverse vertices", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, Traverses) { walkSeeds("traverses", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, StructuralProjectData) { walkSeeds("structural project data", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, StructuralProjects) { walkSeeds("structural projects", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, ReadingsBook) { walkSeeds("readings book", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, Stations) { walkSeeds("stations", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, GradeLine) { walkSeeds("grade line", kCiSeeds, kCiSteps); }
TEST(WalkSeeds, PointsBook) { walkSeeds("points book", kCiSeeds, kCiSteps); }

// A seed for each fault the walk found in a window, a test each (the gesture it was found at in
// the comment; the steps walked reach it). The first ones were found with kShortSteps.
TEST(WalkFaults, ContourVerticesSeed14) { walkNamed("contour vertices", 14); } // 39: a point after another row chosen
TEST(WalkFaults, ContoursSeed15) { walkNamed("contours", 15); } // 12: renamed in case only, then renamed or deleted
TEST(WalkFaults, ModelVerticesSeed14) { walkNamed("3D model vertices", 14); } // 39: a point after another row chosen
TEST(WalkFaults, ModelsSeed8) { walkNamed("3D models", 8); } // 42: renamed in case only, then renamed or deleted
TEST(WalkFaults, OffsetsSeed4) { walkNamed("offsets", 4); } // 92: an offset filed on the base lines' empty entry
TEST(WalkFaults, ConstrainedEdgesSeed12) { walkNamed("constrained edges", 12, 200); } // 154: a point after another row chosen
TEST(WalkFaults, BoundarySeed16) { walkNamed("DTM boundary", 16); } // 21: a point after another row chosen
TEST(WalkFaults, SectionEditorSeed10) { walkNamed("section editor", 10); } // 47: a point after another row chosen
TEST(WalkFaults, AxisSectionsSeed10) { walkNamed("sections of an axis", 10); } // 33: the axis renamed in case only, then deleted
TEST(WalkFaults, SectionsBookSeed11) { walkNamed("sections book", 11); } // 57: a trace's second point after another row chosen
TEST(WalkFaults, CrossfallNodesSeed5) { walkNamed("crossfall nodes", 5, 200); } // 185: the axis renamed in case only, then deleted
TEST(WalkFaults, CrossfallNodesSeed8) { walkNamed("crossfall nodes", 8, 200); } // 163: a point after another row chosen
TEST(WalkFaults, AxisVerticesSeed10) { walkNamed("axis vertices", 10, 200); } // 133: the axis renamed in case only, then deleted
TEST(WalkFaults, AxisVerticesSeed12) { walkNamed("axis vertices", 12); } // 110: a point after another row chosen
TEST(WalkFaults, StructuralDataSeed13) { walkNamed("structural project data", 13); } // 79: a point after another row chosen
TEST(WalkFaults, ReadingsBookSeed13) { walkNamed("readings book", 13); } // 33: a point after another row chosen
TEST(WalkFaults, ReadingsBookSeed6) { walkNamed("readings book", 6); } // 76: a double click on a row below a new one, the book closed, a point
TEST(WalkFaults, StationsSeed2) { walkNamed("stations", 2); } // 82: a point after another row chosen
TEST(WalkFaults, StationsSeed2Long) { walkNamed("stations", 2, 200); } // 187: a station renamed while its change by picks runs
TEST(WalkFaults, StationsSeed4) { walkNamed("stations", 4, 200); } // 118: a double click after "Nuovo", then the change's points
TEST(WalkFaults, StationsSeed7) { walkNamed("stations", 7, 200); } // 36: a rename's save after a delete, then No
TEST(WalkFaults, StationsSeed10) { walkNamed("stations", 10); } // 21: a station deleted, then No; 44: a rename's save, then No
TEST(WalkFaults, StationsSeed12) { walkNamed("stations", 12); } // 56: a station renamed, then No
TEST(WalkFaults, GradeLineSeed10) { walkNamed("grade line", 10); } // 89: the axis renamed in case only, then deleted
TEST(WalkFaults, PointsBookSeed4) { walkNamed("points book", 4); } // 31: a point after another row chosen
// With kCiSteps. Seed 32 found, with the gestures of the walk before the columns' double clicks
// and the closed window's renames were added, S4's progressive changed at step 220 with no input
// started on S4 (a point of a change by points written into the row current when it came).
TEST(WalkFaults, AxisSectionsSeed32) { walkNamed("sections of an axis", 32, kCiSteps); }
// 174: "Conferma" on a reading just clicked, unchanged, marks it plan only ("2D"): another
// reading (already "2D") was put on its position before.
TEST(WalkFaults, ReadingsBookSeed63) { walkNamed("readings book", 63, kCiSteps); }
// 228: a double click on "Dx." of a new row gives the row up and starts "Estremo Sezione" on the
// row above it (S1), whose half-width the next point changes (230).
TEST(WalkFaults, AxisSectionsSeed78) { walkNamed("sections of an axis", 78, kCiSteps); }
// 218 and 284: the axis deleted in its list while its sections' window holds a new section, the
// window's save answered Si: the section filed under an axis the list no longer held (the
// sections naming the axis were counted before the window closed and filed its own).
TEST(WalkFaults, AxisSectionsSeed139) { walkNamed("sections of an axis", 139, kCiSteps); }
TEST(WalkFaults, AxisSectionsSeed164) { walkNamed("sections of an axis", 164, kCiSteps); }
