// Every number field of the survey's grid editors, as a user meets it: an entry the field refuses
// (no number, or beyond its range) raises one box, gives the field back what it held before it
// was edited, and changes no row and, once the editor is closed with its changes saved, no file.
#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/dialogs.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/activatingboxes.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "survey/forms/FormSquadri.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_VERTPOL.h"
#include "survey/forms/form_battute.h"
#include "survey/forms/form_stazioni.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <memory>

using namespace survey;
namespace dialogs = platform::dialogs;

namespace {

// The text must match the box word for word, since both tests compare whole lists of box texts
// rather than looking for a part of them.
const QString kRangeError = QStringLiteral("Stringa non valida o fuori intervallo");
const QString kSaveQuestion = QStringLiteral("Vuoi salvare le modifiche ?");

// Writes one cell to a line, and nothing marks where a row ends: a reader can tell rows apart by
// count alone, 10 cells for a station, 8 for a reading, 7 for a point. An empty cell therefore
// still has to be given, as it holds its line.
QByteArray surveyLines(const QStringList &cells)
{
    QByteArray out;
    for (const QString &c : cells)
        out += c.toLatin1() + "\r\n";
    return out;
}

// Questions are answered Yes.
struct TActivatingBoxes : testsupport::ActivatingBoxes {
    // The Yes matters in the refusal test too: if a refused entry did count as a change, the save
    // question would be answered Yes and the difference would reach the files that are compared at
    // the end.
    TActivatingBoxes() : ActivatingBoxes(dialogs::Yes) {}
};

// A survey of three stations, S1 with two readings, a traverse T1 over them with its measures,
// and a points book of two points.
struct TSurvey {
    // Declared first, so the folder is removed last, after the forms that work on its files. The
    // paths below are built from it in order of declaration: base, then the three files, then the
    // readings file of S1.
    QTemporaryDir dir;
    QString base = dir.filePath(QStringLiteral("RIL"));
    QString stz = base + QStringLiteral(".STZ"), pol = base + QStringLiteral(".POLTPG"), enq = base + QStringLiteral(".ENQ");
    QString readingsFile = foundation::StationFileName(stz, QStringLiteral("S1"));
    // The forms get the address of this server, so it stands before them here and is destroyed
    // after them.
    testsupport::TRecordingKelvast cad;
    // A form stands after the ones it is given pointers to: the readings use the stations, the
    // traverse uses points, readings and stations, the offsets use the points. Destruction runs
    // the other way, so no form outlives one it points at.
    std::unique_ptr<TFormCoord> points;
    std::unique_ptr<TFormStazioni> stations;
    std::unique_ptr<TFormBattute> readings;
    std::unique_ptr<TFormVERTPOL> traverse;
    std::unique_ptr<TFormSquadri> offsets;

    TSurvey()
    {
        // The code table holds the single code NN, which is the one both readings of S1 carry.
        foundation::TBigIniFile top(base + QStringLiteral(".TOP"));
        top.WriteInteger(QStringLiteral("CODICI"), QStringLiteral("NUM@"), 1);
        top.WriteString(QStringLiteral("CODICI"), QStringLiteral("COD@0"), QStringLiteral("NN"));
        top.UpdateFile();
        QStringList cells;
        const char *names[] = {"S1", "S2", "S3"};
        for (int i = 0; i < 3; ++i)
            cells << QString::number(i + 1) << QString::fromLatin1(names[i]) << QStringLiteral("1.500") << QStringLiteral("760.000")
                  << QStringLiteral("20.000") << QString::number(1000 + 100 * i) + QStringLiteral(".000")
                  << QStringLiteral("2000.000") << QStringLiteral("100.000") << QStringLiteral("0.00000") << QString();
        testsupport::writeBytes(stz, surveyLines(cells));
        testsupport::writeBytes(readingsFile, surveyLines({"1", "S2", "50.00000", "100.00000", "120.934", "1.500", "NN", "",
                                                       "2", "P7", "250.12345", "98.76543", "35.210", "1.800", "NN", "muro"}));
        // Both legs are given from both ends and agree: S1 to S2 is 120.934 long forward at vertex
        // 1 and back at vertex 2, with the height difference 1.250 one way and -1.250 the other.
        testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=1\r\nNOME1=T1\r\nTIPO1=Plano altimetrica\r\n"
                                     "[VERTICI@T1]\r\nNUMERO=3\r\nVertice@1=S1\r\nVertice@2=S2\r\nVertice@3=S3\r\n"
                                     "Distanza Av@1=120.934\r\nLettura Av@1=50.00000\r\nDislivello Av@1=1.250\r\n"
                                     "Distanza Ind@2=120.934\r\nLettura In@2=150.00000\r\nDislivello In@2=-1.250\r\n"
                                     "Distanza Av@2=99.870\r\nLettura Av@2=250.00000\r\nDislivello Av@2=0.500\r\n"
                                     "Distanza Ind@3=99.870\r\nLettura In@3=50.00000\r\nDislivello In@3=-0.500\r\n");
        testsupport::writeBytes(enq, surveyLines({"1", "P1", "1000.000", "2000.000", "100.000", "", "PUNTO",
                                              "2", "P2", "1010.500", "2020.250", "101.750", "", "PUNTO"}));
        testsupport::AttachChannel(cad);
    }
    ~TSurvey()
    {
        // Dependent forms are hidden before the ones they use. In Qt hide() sends no close event,
        // so a form left open by a failed check goes without its closing steps. A pointer is null
        // where the editor under test did not need that form.
        for (QWidget *w : {static_cast<QWidget *>(offsets.get()), static_cast<QWidget *>(traverse.get()), static_cast<QWidget *>(readings.get()),
                           static_cast<QWidget *>(stations.get()), static_cast<QWidget *>(points.get())})
            if (w)
                w->hide();
    }
    // Both callers pass true: there the list serves another editor as its source of stations and
    // is not the window under test.
    void bindStations(bool quiet)
    {
        stations = std::make_unique<TFormStazioni>();
        stations->AttachCad(&cad);
        stations->ResetForFile(stz, nullptr, quiet);
        stations->LoadStations(false);
    }
    // The split is at the line feed, so a carriage return stays at the end of a line. That is
    // harmless when two readings of a file are compared, but a number has to be trimmed before it
    // is converted.
    QStringList fileLines(const QString &path) const { return QString::fromLatin1(testsupport::readBytes(path)).split(u'\n'); }
};

// An editor opened on the survey with its first row current.
struct TOpened {
    // Not owned: the form belongs to the TSurvey, which has to outlive this record. The same holds
    // for the stored function where it captures the survey by reference.
    QWidget *form = nullptr;
    QString grid;
    // What the editor's files hold of its rows.
    std::function<QStringList()> stored;
    // Fields that must be among those checked.
    QStringList fields;
};

// One editor under test. Both tests call open on a fresh TSurvey and then work through the TOpened
// alone, so an editor is added to them by adding an entry to kEditors.
struct TEditorCase {
    const char *name;
    std::function<TOpened(TSurvey &)> open;
};

// Reads the text shown in the grid's model, row by row, into one flat list. The list changes with
// a cell's text and with the number of rows, so comparing two of them covers edits, insertions and
// deletions.
QStringList gridCells(const QTableView *grid)
{
    QStringList out;
    const QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->data(m->index(r, c)).toString();
    return out;
}

// Collects the fields a user could type a number into at this moment, of either number edit class.
// Hidden, disabled and read-only ones are passed over, so the form must be on screen before this
// is called.
QList<QLineEdit *> numberFields(QWidget *form)
{
    QList<QLineEdit *> out;
    for (QLineEdit *e : form->findChildren<QLineEdit *>())
        if ((qobject_cast<foundation::TRedit *>(e) || qobject_cast<foundation::TRBTNedit *>(e)) && e->isVisible() && e->isEnabled()
            && !e->isReadOnly())
            out << e;
    return out;
}

// The names are also the keys of the field table in the closing test, which looks them up with
// at(): an editor added here without an entry there makes that test throw.
const TEditorCase kEditors[] = {
    {"readings book",
     [](TSurvey &s) {
         s.bindStations(true);
         s.readings = std::make_unique<TFormBattute>();
         s.readings->AttachCad(&s.cad);
         s.readings->ResetForFile(s.stz, s.stations.get(), false, nullptr);
         s.readings->show();
         s.readings->SelectStationByName(QStringLiteral("S1"));
         // Both files are watched, because the readings book is bound to the stations list as well
         // as to the readings of S1.
         return TOpened{s.readings.get(), QStringLiteral("gridbattute"),
                        [&s] { return s.fileLines(s.readingsFile) + s.fileLines(s.stz); },
                        {QStringLiteral("Edit_az"), QStringLiteral("Edit_Zen"), QStringLiteral("Edit_Dist"), QStringLiteral("edit_Hpr")}};
     }},
    {"traverse editor",
     [](TSurvey &s) {
         // The three supporting forms are bound first, since ResetForFile of the traverse takes
         // their pointers.
         s.points = std::make_unique<TFormCoord>();
         s.points->AttachCad(&s.cad);
         s.points->ResetForFile(s.enq, true);
         s.bindStations(true);
         s.readings = std::make_unique<TFormBattute>();
         s.readings->AttachCad(&s.cad);
         s.readings->ResetForFile(s.stz, s.stations.get(), true, nullptr);
         s.traverse = std::make_unique<TFormVERTPOL>();
         s.traverse->AttachCad(&s.cad);
         s.traverse->ResetForFile(s.pol, false, s.points.get(), s.readings.get(), s.stations.get());
         // The record carries just the number and the name, which match NOME1=T1 and the section
         // VERTICI@T1 written by the survey.
         alignment::TAxisRecord t;
         t.number = 1;
         t.name = QStringLiteral("T1");
         s.traverse->ShowTraverse(t);
         // The measures (the angles and azimuths are computed again on saving).
         return TOpened{s.traverse.get(), QStringLiteral("gridVerticiPol"), [&s] {
                            foundation::TBigIniFile file(s.pol);
                            QStringList out;
                            for (const char *key : {"Vertice", "Distanza Ind", "Lettura In", "Distanza Av", "Lettura Av",
                                                    "Dislivello In", "Dislivello Av"})
                                for (int r = 1; r <= 3; ++r) {
                                    const QString text = file.ReadString(
                                        QStringLiteral("VERTICI@T1"), QString::fromLatin1(key) + u'@' + QString::number(r), QString());
                                    // A measure never given is saved as 0.
                                    double v = 0.0;
                                    // Numbers are brought to five decimals, so 120.934 and
                                    // 120.93400 compare equal however the editor writes them. A
                                    // missing key leaves v at 0 and gives 0.00000, the same as a
                                    // saved 0; text that is no number, such as the name S2, is
                                    // kept as it is.
                                    out << (text.isEmpty() || foundation::TryTextToFloat(text, v) ? QString::number(v, 'f', 5) : text);
                                }
                            return out;
                        },
                        {QStringLiteral("Edit_Dist_I"), QStringLiteral("Edit_Ang_I"), QStringLiteral("Edit_DZ_I"), QStringLiteral("Edit_Dist_A"),
                         QStringLiteral("Edit_Ang_A"), QStringLiteral("Edit_DZ_A")}};
     }},
    {"points book",
     [](TSurvey &s) {
         s.points = std::make_unique<TFormCoord>();
         s.points->AttachCad(&s.cad);
         s.points->ResetForFile(s.enq, false);
         s.points->LoadPointBook(false);
         return TOpened{s.points.get(), QStringLiteral("gridENQ"), [&s] { return s.fileLines(s.enq); },
                        {QStringLiteral("Edit_E"), QStringLiteral("Edit_N"), QStringLiteral("Edit_Q")}};
     }},
    {"stations list",
     [](TSurvey &s) {
         s.stations = std::make_unique<TFormStazioni>();
         s.stations->AttachCad(&s.cad);
         s.stations->ResetForFile(s.stz, nullptr, false);
         s.stations->LoadStations(false);
         return TOpened{s.stations.get(), QStringLiteral("gridStazioni"), [&s] { return s.fileLines(s.stz); },
                        {QStringLiteral("Edit_E"), QStringLiteral("Edit_N"), QStringLiteral("Edit_Q"), QStringLiteral("Edit_az")}};
     }},
    {"offsets",
     [](TSurvey &s) {
         const QString file = s.base + QStringLiteral(".TOPOGRAFIA");
         testsupport::writeBytes(file, "[ROTOTRASLAZIONE]\r\nTX@=1\r\n[LISTASQUADRI]\r\nSQUADRO@0=P1 , P2\r\n"
                                       "[SQUADRO@P1 , P2]\r\nNUM@=2\r\nV1@=P1\r\nV2@=P2\r\nAngoloCorr@=0.00000\r\n"
                                       "No1=1\r\nPunto1=Q1\r\nDistanza1=30.000\r\nSquadro1=5.000\r\nDescrizione1=spigolo\r\n"
                                       "No2=2\r\nPunto2=Q2\r\nDistanza2=12.500\r\nSquadro2=-5.000\r\nDescrizione2=\r\n");
         s.points = std::make_unique<TFormCoord>();
         s.points->AttachCad(&s.cad);
         s.points->ResetForFile(s.enq, false);
         // The offset set is named after P1 and P2, which are points of this book, so the book is
         // loaded before the set.
         s.points->LoadPointBook(false);
         s.offsets = std::make_unique<TFormSquadri>();
         s.offsets->AttachCad(&s.cad);
         s.offsets->ResetForFile(file, false, s.points.get());
         s.offsets->show();
         s.offsets->LoadOffsetSet(true);
         // The path is captured by value because it is a local of the opener, while this function
         // is called long after the opener has returned.
         return TOpened{s.offsets.get(), QStringLiteral("gridMisure"), [file] {
                            foundation::TBigIniFile ini(file);
                            QStringList out;
                            // The default "-" keeps a key that has gone missing apart from a
                            // measure or a name that is stored.
                            for (const char *key : {"Punto", "Distanza", "Squadro", "Descrizione"})
                                for (int r = 1; r <= 2; ++r)
                                    out << ini.ReadString(QStringLiteral("SQUADRO@P1 , P2"), QString::fromLatin1(key) + QString::number(r),
                                                          QStringLiteral("-"));
                            return out;
                        },
                        {QStringLiteral("Edit_D"), QStringLiteral("Edit_Sq")}};
     }},
};

} // namespace

TEST(RefusedEntries, EveryNumberFieldOfEveryEditorGivesBackWhatItHeldAndChangesNothing)
{
    // The survey is built anew for each editor, so the files one editor may write are not the
    // starting point of the next.
    for (const TEditorCase &e : kEditors) {
        SCOPED_TRACE(e.name);
        TSurvey s;
        TOpened opened = e.open(s);
        ASSERT_NE(opened.form, nullptr);
        testsupport::FormDriver drive(opened.form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(opened.form));
        const QStringList storedBefore = opened.stored();
        drive.pickCell(opened.grid, 1, 1);
        const auto *grid = drive.find<QTableView>(opened.grid);
        const QStringList rowsBefore = gridCells(grid);
        // The fields are taken from the form itself, so a number field added later is tested
        // without being listed. The required names guard the other side: they fail the test if the
        // search stops finding the fields it should.
        const QList<QLineEdit *> fields = numberFields(opened.form);
        QStringList names;
        for (const QLineEdit *f : fields)
            names << f->objectName();
        for (const QString &required : opened.fields)
            EXPECT_TRUE(names.contains(required)) << required.toStdString() << " not among " << names.join(u',').toStdString();
        TActivatingBoxes boxes;
        struct Way {
            const char *typed;
            bool button; // confirmed with "Conferma" rather than Return
        };
        for (QLineEdit *field : fields) {
            // "abc" is no number, "1e300" reads as a number but lies beyond the range, and "xyz"
            // takes the other road, the confirm button instead of Return.
            for (const Way way : {Way{"abc", false}, Way{"1e300", false}, Way{"xyz", true}}) {
                SCOPED_TRACE(field->objectName().toStdString() + " " + way.typed);
                // Picking the row again fills the edit bar from it, so an entry starts from the
                // row's own values and not from what the previous one left.
                drive.pickCell(opened.grid, 1, 1);
                const QString before = field->text();
                boxes.texts.clear();
                drive.setText(field->objectName(), QString::fromLatin1(way.typed));
                // Return confirms where the field confirms the row; leaving checks every field.
                if (way.button)
                    drive.click(QStringLiteral("RETURN_BUTT"));
                else
                    drive.pressKey(Qt::Key_Return);
                // Some fields keep the focus on Return and are checked on leaving, hence the Tab.
                // By then exactly one box must have come: the value given back has to pass the
                // checks that follow without a second one.
                if (QApplication::focusWidget() == field)
                    drive.pressKey(Qt::Key_Tab);
                EXPECT_EQ(boxes.texts, QStringList{kRangeError});
                EXPECT_EQ(field->text(), before);
                EXPECT_EQ(gridCells(grid), rowsBefore);
            }
        }
        // Closed: nothing changed, so nothing is asked, and the files hold what they held.
        boxes.texts.clear();
        drive.click(QStringLiteral("esci_butt"));
        EXPECT_FALSE(opened.form->isVisible());
        // Only the save question is looked for, as it is the sign that the editor believes
        // something changed.
        EXPECT_FALSE(boxes.texts.contains(kSaveQuestion)) << boxes.texts.join(u'|').toStdString();
        EXPECT_EQ(opened.stored(), storedBefore);
    }
}

// Mended: a value typed into an editor's edit bar and not confirmed (Quota 55.5 over 10.000 in
// the points book) was dropped by "Chiudi" without a word. Closing confirms it, the editor asks
// its save question, and a Yes files it.
TEST(EditBarOnClosing, WhatWasTypedAndNotConfirmedIsAskedForAndSaved)
{
    // One field per editor, under the names used in kEditors; the traverse takes its forward
    // distance.
    const std::map<std::string, QString> typedInto = {{"readings book", QStringLiteral("Edit_Dist")},
                                                      {"traverse editor", QStringLiteral("Edit_Dist_A")},
                                                      {"points book", QStringLiteral("Edit_Q")},
                                                      {"stations list", QStringLiteral("Edit_Q")},
                                                      {"offsets", QStringLiteral("Edit_D")}};
    for (const TEditorCase &e : kEditors) {
        SCOPED_TRACE(e.name);
        TSurvey s;
        TOpened opened = e.open(s);
        testsupport::FormDriver drive(opened.form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(opened.form));
        drive.pickCell(opened.grid, 1, 1);
        TActivatingBoxes boxes;
        drive.setText(typedInto.at(e.name), QStringLiteral("55.5"));
        drive.click(QStringLiteral("esci_butt"));
        EXPECT_FALSE(opened.form->isVisible());
        // One box and no other: the value is accepted without a range error, and the question is
        // then answered Yes.
        EXPECT_EQ(boxes.texts, QStringList{kSaveQuestion});
        const QStringList stored = opened.stored();
        // The trim drops the carriage return left by fileLines, and the traverse's 55.50000 also
        // equals 55.5. No cell of the starting survey holds 55.5, so a match can only come from
        // the edit.
        EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const QString &v) { return v.trimmed().toDouble() == 55.5; }))
            << stored.join(u'|').toStdString();
    }
}
