// The list windows' tests share this: a project laid out with rows in every list, the windows
// opened from the menus as a user does, their grids found and every window shown closed again.
#pragma once

#include "drawing/core/cadMemlist.h"
#include "foundation/widgets/GridEditor.h"
#include "platform/widgets/winmsg.h"
#include "program_on_module.h"
#include "shell/form_plotra.h"
#include "shell/mainunit.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPointF>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

namespace shelltest::listwindows {

inline QString q(const char *s) { return QString::fromLatin1(s); }

// The cells as the project's files hold them, a line each.
inline QByteArray lines(const QStringList &cells)
{
    QByteArray out;
    for (const QString &c : cells)
        out += c.toLatin1() + "\r\n";
    return out;
}

// Stations A, B, C, 100 m apart along E.
inline void writeStations(const QString &base)
{
    QStringList stations;
    const char *names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
        stations << QString::number(i + 1) << q(names[i]) << "1.500" << "760.000" << "20.000"
                 << QString::number(1000 + 100 * i) + ".000" << "2000.000" << "50.000" << "0.00000" << "";
    testsupport::writeBytes(base + ".STZ", lines(stations));
}

// `rows` rows (2 or 3) in the survey's lists and the sections: stations A, B, C (A with `rows`
// readings), points P1..P9 (the even ones without a code where `evenUncoded`), traverses T1 (over
// A, B, C) to T`rows`, an offset set of `rows`, constrained edges and a boundary of `rows`, and
// sections S1.. on the axis Strada with `rows` ground points each on the layer `ground`.
inline void layOutRows(const QString &base, const QString &ground, int rows, bool evenUncoded)
{
    writeStations(base);
    QStringList points;
    for (int i = 1; i <= 9; ++i)
        points << QString::number(i) << QStringLiteral("P%1").arg(i) << QString::number(1000 + 10 * i) + ".000"
               << QString::number(2000 + 7 * (i % 4)) + ".000" << "100.000" << (evenUncoded && i % 2 == 0 ? "" : "PG") << "PUNTO";
    testsupport::writeBytes(base + ".ENQ", lines(points));
    const char *what[] = {"spigolo", "palo", "albero"};
    QStringList readings;
    for (int r = 1; r <= rows; ++r)
        readings << QString::number(r) << QStringLiteral("R%1").arg(r) << QStringLiteral("%1.00000").arg(10 * r) << "100.00000"
                 << QStringLiteral("%1.000").arg(10 * r) << "1.500" << "PG" << q(what[r - 1]);
    testsupport::writeBytes(base + ".^STAZ##A", lines(readings));
    QByteArray traverses = "[POLIGONALI]\r\nNUM@=" + QByteArray::number(rows) + "\r\n";
    for (int r = 1; r <= rows; ++r)
        traverses += QStringLiteral("NOME%1=T%1\r\nTIPO%1=Plano altimetrica\r\n").arg(r).toLatin1();
    testsupport::writeBytes(base + ".POLTPG", traverses + "[VERTICI@T1]\r\nNUMERO=3\r\nVertice@1=A\r\nVertice@2=B\r\nVertice@3=C\r\n");
    QByteArray offsets = "[LISTASQUADRI]\r\nSQUADRO@0=P1 , P2\r\n[SQUADRO@P1 , P2]\r\nNUM@=" + QByteArray::number(rows) +
                         "\r\nV1@=P1\r\nV2@=P2\r\nAngoloCorr@=0.00000\r\n";
    for (int r = 1; r <= rows; ++r)
        offsets += QStringLiteral("No%1=%1\r\nPunto%1=L%1\r\nDistanza%1=%2.000\r\nSquadro%1=%3.000\r\nDescrizione%1=%4\r\n")
                       .arg(r)
                       .arg(10 * r)
                       .arg(4 + r)
                       .arg(q(what[r - 1]))
                       .toLatin1();
    testsupport::writeBytes(base + ".TOPOGRAFIA", offsets);
    QByteArray edges = "[VINCOLI SPIGOLI]\r\nNUM@=" + QByteArray::number(rows) + "\r\n";
    for (int r = 1; r <= rows; ++r)
        edges += QStringLiteral("VERTICEi%1=P%2\r\nVERTICEf%1=P%3\r\n").arg(r).arg(2 * r - 1).arg(2 * r).toLatin1();
    edges += "[FRONTIERA_EXT_DTM]\r\nNUM@=" + QByteArray::number(rows) + "\r\n";
    for (int r = 1; r <= rows; ++r)
        edges += QStringLiteral("VERTICE%1=P%1\r\n").arg(r).toLatin1();
    testsupport::writeBytes(base + ".VIN", edges);
    QByteArray sez = "[GENERALI]\r\nNUMERO=" + QByteArray::number(rows) + "\r\nUCODICE=" + QByteArray::number(rows) + "\r\n";
    for (int i = 1; i <= rows; ++i) {
        const QString p = QString::number(200.0 * (i - 1), 'f', 3);
        sez += QStringLiteral("[SEZIONE%1]\r\nCODICE=%1\r\nSEZIONE=S%1\r\nE1=%2\r\nN1=10.000\r\nE2=%2\r\nN2=-10.000\r\n"
                              "Asse=Strada\r\nProgr.=%2\r\nOrigine=10.000\r\nQUOTA_T=100.000\r\nQUOTA_P=100.000\r\nFLAG_QUOTE=3\r\n"
                              "[%3]\r\nNUMERO=%4\r\n")
                   .arg(QString::number(i), p, ground + QString::number(i), QString::number(rows))
                   .toLatin1();
        // The ground points evenly from 10 m left of the origin to 10 m right.
        for (int k = 1; k <= rows; ++k)
            sez += QStringLiteral("PICCHETTO@%1=%2%3\r\nPROG@%1=%4\r\nQUOTA@%1=100.000\r\n")
                       .arg(QString::number(k), QString(QChar(char16_t(u'A' + k - 1))), QString::number(i),
                            QString::number(-10.0 + 20.0 * (k - 1) / (rows - 1), 'f', 3))
                       .toLatin1();
    }
    testsupport::writeBytes(base + ".SEZ", sez);
}

// An area of a contours' or 3D models' file: its name, fill and description.
struct TAreaRow {
    const char *name, *fill, *description;
};

// A contours' or 3D models' file holding the areas, the first outlined through P1 .. P`vertices`
// with lines of `line`.
inline QByteArray areasFile(std::initializer_list<TAreaRow> areas, int vertices, const char *line)
{
    QByteArray out = "[AREE]\r\nNUM@=" + QByteArray::number(qsizetype(areas.size())) + "\r\n";
    int i = 0;
    for (const TAreaRow &a : areas) {
        ++i;
        out += QStringLiteral("No@%1=%1\r\nNOME@%1=%2\r\nCAMPITO@%1=%3\r\nDESCRIZIONE@%1=%4\r\n")
                   .arg(i)
                   .arg(q(a.name), q(a.fill), q(a.description))
                   .toLatin1();
    }
    out += QByteArray("[") + areas.begin()->name + "]\r\nNUM@=" + QByteArray::number(vertices) + "\r\n";
    for (int v = 1; v <= vertices; ++v)
        out += QStringLiteral("VERTICE%1=P%1\r\nTIPOLINEA%1=%2\r\n").arg(v).arg(q(line)).toLatin1();
    return out;
}

// A joint of a structural project's folder: its local x, y and number.
inline QByteArray jointRecord(float x, float y, std::int16_t k)
{
    QByteArray r(30, '\0');
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, 4);
    qToLittleEndian(bits, r.data());
    std::memcpy(&bits, &y, 4);
    qToLittleEndian(bits, r.data() + 4);
    qToLittleEndian(k, r.data() + 28);
    return r;
}

// A structural project's folder in the work folder with `joints` joints, three to a row 4 m
// apart, rows 5 m apart (their numbers 1 ..).
inline QString structureWithJoints(const QString &work, const char *name, std::int16_t joints)
{
    const QString folder = work + u'/' + q(name) + u'/';
    QDir().mkpath(folder);
    QByteArray records;
    for (std::int16_t k = 1; k <= joints; ++k)
        records += jointRecord(4.0f * ((k - 1) % 3), 5.0f * ((k - 1) / 3), k);
    testsupport::writeBytes(folder + q("JOINT.dat"), records);
    const float count = joints;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &count, 4);
    QByteArray counts(4, '\0');
    qToLittleEndian(bits, counts.data());
    testsupport::writeBytes(folder + q("file3d.dat"), counts);
    return folder;
}

// The program's editor of that class, when it is shown.
inline QWidget *shown(shell::Tmainform &w, const char *editor)
{
    QWidget *e = w.Editors().Editor(q(editor));
    return e && e->isVisible() ? e : nullptr;
}

// Opens a window as the user does: the window shown, or null.
using TOpen = std::function<QWidget *(shell::Tmainform &)>;

inline TOpen byMenu(const char *action, const char *editor)
{
    return [=](shell::Tmainform &w) {
        w.findChild<QAction *>(q(action))->trigger();
        return shown(w, editor);
    };
}

// Which row of a list its button opens in the rows' window.
enum class TListRow { AsOpened, First };

// A list opened by the menu, whose button opens its current row (the first, clicked, where
// `row` says so) in its rows' window.
inline TOpen throughList(const char *action, const char *list, const char *button, const char *editor,
                         TListRow row = TListRow::AsOpened)
{
    return [=](shell::Tmainform &w) -> QWidget * {
        QWidget *l = byMenu(action, list)(w);
        if (!l)
            return nullptr;
        if (row == TListRow::First)
            testsupport::FormDriver(l).pickCell(l->findChild<QTableView *>()->objectName(), 1, 1);
        testsupport::FormDriver(l).click(q(button));
        return shown(w, editor);
    };
}

// The readings book on station A.
inline TOpen readingsBookOnA()
{
    return [](shell::Tmainform &w) -> QWidget * {
        QWidget *book = byMenu("menuPuntiBattuti", "TFormBattute")(w);
        if (book)
            testsupport::FormDriver(book).chooseItem(q("ComboStazione"), q("A"));
        return book;
    };
}

// The vertices of traverse T1: its list closed on it.
inline TOpen traverseVerticesOfT1()
{
    return [](shell::Tmainform &w) -> QWidget * {
        QWidget *list = byMenu("TopPolVert", "TFormPoligTopog")(w);
        if (!list)
            return nullptr;
        testsupport::FormDriver(list).pickRow(q("gridPolig"), 0);
        testsupport::FormDriver(list).click(q("esci_butt"));
        return shown(w, "TFormVERTPOL");
    };
}

// The grade line of the road axis Strada, on the layer after the ground: its levels (the lines
// of its group) written, unless `keep` and the file is there, then its editor opened.
inline TOpen gradeLine(const QByteArray &levels, bool keep, TListRow row)
{
    return [=](shell::Tmainform &w) -> QWidget * {
        w.SelectLayer(1);
        const QString layer = w.LayerMenu()->actions()[1]->text();
        if (!keep || !QFile::exists(w.BaseName() + q(".LIV")))
            testsupport::writeBytes(w.BaseName() + q(".LIV"), "[Strada@" + layer.toLatin1() + "]\r\n" + levels);
        return throughList("Livellette1", "TFormPolig", "butt_FormVerticiAssi", "TFormMODLIV", row)(w);
    };
}

// Every window of the program with an edit bar over a grid, the rows' windows before their lists.
inline const char *const kWindowClasses[] = {
    "TFormVertici_aree", "TFormVertici_Modelli3D", "TFormMODSEZ", "TFormPg_sez", "TFormMODCIGLI", "TFormVertici", "TFormMODLIV",
    "TFormVERTPOL", "TFormDatiStavix", "TFormAree", "TFormModelli3D", "TFormSquadri", "TFormlinee_discont", "TFormLimitDTM",
    "TFormSEZ", "TFormPoligTopog", "TFormStavix", "TFormBattute", "TFormStazioni", "TFormCoord", "TFormPolig"};

// The grid editor of a window that has an edit bar; null when it has none.
inline foundation::TGridEditor *editBarOf(const QWidget *w)
{
    for (foundation::TGridEditor *editor : w->findChildren<foundation::TGridEditor *>())
        if (editor->Form() == w && editor->HasEditBar())
            return editor;
    return nullptr;
}

// The grid the edit bar of the window serves.
inline const QTableView *gridOf(const QWidget *w)
{
    const foundation::TGridEditor *bar = editBarOf(w);
    return bar ? bar->Grid() : nullptr;
}

// Closes every window still shown by "Esci" (its questions answered by the test's boxes).
inline void closeWindows(shell::Tmainform &w)
{
    for (const char *e : kWindowClasses)
        if (QWidget *window = shown(w, e)) {
            testsupport::FormDriver(window).click(QStringLiteral("esci_butt"));
            window->hide();
        }
}

// The program shown on the CAD module with a new project "rilievo", its files laid out by
// `layOut` (given the base name, the ground layer's name and the work folder) when there is one.
struct TOnProject {
    using TLayOut = std::function<void(const QString &base, const QString &ground, const QString &work)>;
    shelltest::TProgramOnModule program;
    bool started = false;

    explicit TOnProject(const TLayOut &layOut = {})
    {
        started = program.Start("rilievo");
        if (started && layOut)
            layOut(program.w.BaseName(), program.w.CurrentLayerName(), program.folders.work.path());
    }
};

// A point typed on the CAD window's command line as the user does: a click into it, the
// coordinates, Enter.
inline void typePoint(shell::Tmainform &w, const QPointF &at)
{
    QWidget *cadWindow = platform::winmsg::widgetOf(w.CadHost()->CadWindow());
    ASSERT_NE(cadWindow, nullptr);
    auto *commandLine = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(commandLine, nullptr);
    testsupport::FormDriver(&w).click(QStringLiteral("Edit_INPUT"));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClicks(focus, QStringLiteral("%1,%2").arg(at.x()).arg(at.y()));
    QTest::keyClick(focus, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// What the CAD window draws: an entry for each entity shown, its kind, layer, points and text
// (groups' heads and ends left out, the same entity drawn twice one entry), sorted. The drawing
// is saved as the program's own file in `folder` and read back.
inline QStringList drawnEntities(shell::Tmainform &w, const QString &folder)
{
    static int saves = 0;
    const QString dis = folder + QStringLiteral("/drawn%1.DIS").arg(++saves);
    if (!w.Cad() || w.Cad()->Salva_disegno(dis) != platform::S_OK)
        return {QStringLiteral("(the drawing was not saved)")};
    drawing::TcadList list(drawing::TcadList::WithoutHandles{});
    std::int32_t refused = 0;
    list.LoadFromFile(dis, refused);
    const auto at = [](const foundation::TRpoint &p) { return QString::asprintf(" %.3f,%.3f,%.3f", p.x, p.y, p.z); };
    QSet<QString> drawn;
    for (std::int32_t i = 0; i <= list.LastIndex(); ++i) {
        const drawing::TEntityRecord *r = list.RecordAt(i);
        if (!r || r->type() <= drawing::etDeleted || r->type() >= drawing::etRawData)
            continue;
        QString entry = QString::number(r->type()) + u'/' + QString::number(r->layer()) + at(r->p1());
        if (r->type() == drawing::etLine)
            entry += at(r->p2());
        else if (r->type() == drawing::etText)
            entry += u' ' + r->text();
        else if (r->type() == drawing::etShape)
            entry += at(r->p2()) + at(r->p3()) + at(r->p4()) + QString::number(r->flags());
        drawn.insert(entry);
    }
    QStringList sorted = drawn.values();
    sorted.sort();
    return sorted;
}

// The drawing shows what it showed where the rows were as their files hold them.
inline ::testing::AssertionResult sameDrawing(const QStringList &drawn, const QStringList &fromFile)
{
    if (drawn == fromFile)
        return ::testing::AssertionSuccess();
    QStringList more, missing;
    for (const QString &e : drawn)
        if (!fromFile.contains(e))
            more << e;
    for (const QString &e : fromFile)
        if (!drawn.contains(e))
            missing << e;
    return ::testing::AssertionFailure() << "drawn, not as the files hold the rows: " << more.join(QStringLiteral(" | ")).toStdString()
                                         << "\nas the files hold them, not drawn: " << missing.join(QStringLiteral(" | ")).toStdString();
}

// Lines typed on the CAD window's command line, each ended by Enter, then Esc where `escape`.
inline void commandLineKeys(shell::Tmainform &w, const QStringList &lines, bool escape = true)
{
    testsupport::FormDriver(&w).click(QStringLiteral("Edit_INPUT"));
    for (const QString &typed : lines) {
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    if (escape)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
}

// Three rows in every list: points P1..P9 (the even ones without a code), stations A, B, C (A
// with three readings), three traverses (T1 through A, B, C), three offsets, contours and 3D
// models (the first of each with three vertices), three constrained edges, a boundary of three
// vertices, three road axes (Strada with three vertices, three crossfall nodes, three grade-line
// vertices and three sections, S1 with three ground points) and three structural projects (the
// first outlined through three joints).
inline void layOutThreeOfEach(const QString &base, const QString &ground, const QString &work)
{
    layOutRows(base, ground, 3, true);
    testsupport::writeBytes(base + ".ARE",
                            areasFile({{"Lotto", "POLIGONO", "d1"}, {"Prato", "POLIGONO", "d2"}, {"Bosco", "POLIGONO", "d3"}}, 3,
                                      "NERA CONTINUA"));
    testsupport::writeBytes(base + ".MODELLI3D",
                            areasFile({{"M", "Modello3D", "d1"}, {"N", "Modello3D", "d2"}, {"O", "Modello3D", "d3"}}, 3, "ROSSA TRATTO"));
    QByteArray pol = "[POLIGONALI]\r\nNUM@=3\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                     "NOME2=Canale\r\nTIPO2=Tracciato stradale\r\nNOME3=Fiume\r\nTIPO3=Tracciato stradale\r\n"
                     "[Strada]\r\nNUM@=3\r\nVERTICE1==0.000,0.000,0.000\r\nVERTICE2==200.000,0.000,0.000\r\n"
                     "VERTICE3==400.000,0.000,0.000\r\n"
                     "[Canale]\r\nNUM@=2\r\nVERTICE1==0.000,50.000,0.000\r\nVERTICE2==400.000,50.000,0.000\r\n"
                     "[NODICIGLI@Strada]\r\nNUMERO=3\r\n";
    for (int n = 1; n <= 3; ++n)
        pol += QStringLiteral("No@%1=%1\r\nTIPO NODO@%1=Nodo\r\nPROG@%1=%2\r\nPend. sx@%1=-0.025\r\nPend. dx@%1=-0.025\r\n")
                   .arg(n)
                   .arg(100.0 * (n - 1) + (n == 3 ? 200 : 0), 0, 'f', 3)
                   .toLatin1();
    testsupport::writeBytes(base + ".POL", pol);
    testsupport::writeBytes(base + ".XSTFORM", "[FormMODCIGLI@Strada]\r\nCONSISTENTE=1\r\n[FormVertici@Strada]\r\nCONSISTENTE=1\r\n");
    QFile::remove(base + ".LIV");
    QByteArray vxk = "[PROGETTISTAVIX]\r\nNUM@=3\r\nUCODICE=3\r\n";
    const char *projects[] = {"Scuola", "Palestra", "Mensa"};
    for (int i = 1; i <= 3; ++i)
        vxk += QStringLiteral("No@%1=%1\r\nPROGETTO@%1=%2\r\nTIPO@%1=STAVIX\r\nDESCRIZIONE@%1=%3\r\nIDCODICE@%1=%1\r\n")
                   .arg(i)
                   .arg(structureWithJoints(work, projects[i - 1], 6), q(projects[i - 1]))
                   .toLatin1();
    vxk += "[DATIVXK_NRP@@@1]\r\nNUM@=3\r\nEo@=1000.0000\r\nNo@=2000.0000\r\nQo@=100.0000\r\nEx@=1010.0000\r\nNx@=2000.0000\r\n"
           "QUOTAED@=99.5000\r\nVERTICE1=1\r\nVERTICE2=2\r\nVERTICE3=3\r\n";
    testsupport::writeBytes(base + ".TOP_VXK", vxk);
    structureWithJoints(work, "Officina", 6);
}

// Counts the CAD window's "input ended" codes (253) sent to a receiver.
struct TEndCounter : QObject {
    int ends = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && platform::winmsg::charCodeOf(static_cast<QKeyEvent *>(event)) == 253)
            ++ends;
        return false;
    }
};

} // namespace shelltest::listwindows
