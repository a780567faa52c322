#include "platform/widgets/dialogs.h"
#include "platform/widgets/winmsg.h"
#include "sections/forms/FormSEZ.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QTableWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace sections;
using platform::dialogs::Kind;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

// A project folder with two layers, a sections list bound to its sections file, and the CAD
// double delivering its codes to the window as the server does.
struct TListFixture {
    QTemporaryDir dir;
    QString sez;
    TRecordingKelvast cad;
    TFormSEZ form;

    explicit TListFixture(const QByteArray &sezBytes = QByteArray())
    {
        sez = dir.filePath(QStringLiteral("PRJ.SEZ"));
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")),
                                "[STRATI]\r\nNUM@=2\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\n[PLANIMETRIE]\r\nDIMTESTO@=0.2\r\nSCALA@=1000\r\n");
        testsupport::writeBytes(sez, sezBytes);
        testsupport::AttachChannel(cad);
        form.AttachCad(&cad);
        form.ResetForFile(sez, false);
        form.LoadSections(false);
    }
    // The calls of the last group opened with that name, from Nuovo_Blocco to Fine_Blocco.
    QStringList lastGroup(const QString &name) const
    {
        const QStringList &calls = cad.Calls;
        for (int i = calls.size() - 1; i >= 0; --i) {
            if (calls[i].startsWith(QStringLiteral("Nuovo_Blocco(\"") + name)) {
                QStringList out;
                for (int j = i; j < calls.size(); ++j) {
                    out << calls[j];
                    if (calls[j].startsWith(QStringLiteral("Fine_Blocco")))
                        break;
                }
                return out;
            }
        }
        return {};
    }
};

// Two free sections: S1 from (0, 0) to (10, 0) and S2 from (0, 20) to (10, 20).
const QByteArray kTwoSections = "[GENERALI]\r\nNUMERO=2\r\nUCODICE=2\r\n"
                                "[SEZIONE1]\r\nCODICE=1\r\nSEZIONE=S1\r\nE1=0.000\r\nN1=0.000\r\nE2=10.000\r\nN2=0.000\r\nOrigine=5.000\r\n"
                                "[SEZIONE2]\r\nCODICE=2\r\nSEZIONE=S2\r\nE1=0.000\r\nN1=20.000\r\nE2=10.000\r\nN2=20.000\r\nOrigine=5.000\r\n";

} // namespace

TEST(TFormSEZ, NewSectionTakesItsTraceFromTwoPicksAndEndsTheInput)
{
    TListFixture f;
    FormDriver drive(&f.form);
    f.cad.Calls.clear();
    drive.click(QStringLiteral("new_butt"));
    ASSERT_EQ(f.form.List().SectionCount(), 1);
    EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("Inizia_Input_Punti(%1, -1, 1, 2, 40, \"Nuova Sezione\", \"Inizio traccia sezione|Fine traccia sezione\")")
                                         .arg(f.cad.InputReceiver)));
    f.cad.World = {0, 0, 0};
    ASSERT_TRUE(f.cad.PressMouse(100.5, 200.25, 0));
    EXPECT_EQ(f.form.List().Cell(kColE1, 1), QStringLiteral("100.500"));
    EXPECT_EQ(f.form.List().Cell(kColN1, 1), QStringLiteral("200.250"));
    // The second point arrives with the code registered after the first.
    EXPECT_EQ(f.cad.MouseCode, 42);
    ASSERT_TRUE(f.cad.PressMouse(110.5, 200.25, 0));
    EXPECT_EQ(f.form.List().Cell(kColE2, 1), QStringLiteral("110.500"));
    EXPECT_EQ(f.form.List().Cell(kColN2, 1), QStringLiteral("200.250"));
    EXPECT_EQ(f.form.List().Cell(kColName, 1), QStringLiteral("S1"));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Enter_Sequenza_Input")), 1);
    EXPECT_EQ(f.cad.MouseCode, 41);
    // Typing the end of a trace by hand starts no input: a click on the drawing meanwhile is a
    // pick, no trace's end (no input step was started for it).
    drive.setText(QStringLiteral("Edit_E2"), QStringLiteral("111"));
    EXPECT_EQ(f.cad.MouseCode, 41);
    drive.setText(QStringLiteral("Edit_SEZIONE"), QStringLiteral("S1"));
    EXPECT_EQ(f.cad.MouseCode, 41);
    // The trace drawn last: the line and the name at both ends along it (free section).
    EXPECT_EQ(f.lastGroup(QStringLiteral("SEZIONE_TOPOG")),
              QStringList({QStringLiteral("Nuovo_Blocco(\"SEZIONE_TOPOG\", 0, 12, 0)"),
                           QStringLiteral("traccia_retta(100.5, 200.25, 0, 110.5, 200.25, 0, 12, 0)"),
                           QStringLiteral("traccia_Testo(100.5, 200.25, 0, \"S1\", 2, 0, false, 12, 0)"),
                           QStringLiteral("traccia_Testo(110.5, 200.25, 0, \"S1\", 2, 0, false, 12, 0)"),
                           QStringLiteral("Fine_Blocco(0)")}));
    // Each redraw erased the group drawn before it.
    const QStringList erased = f.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita"));
    ASSERT_EQ(erased.size(), 3);
    EXPECT_EQ(erased[0], QStringLiteral("Elimina_Gruppo_entita(-1)"));
    EXPECT_NE(erased[1], QStringLiteral("Elimina_Gruppo_entita(-1)"));
}

// Mended: a row chosen between the two ends of a new section's trace took the end over its own;
// then, in the program, the section given up stayed with a 0,0 end and the end went over the row
// chosen. The section given up goes, the input asks for a first end again, and the next two
// points make a new section after the row chosen: no other row changes.
TEST(TFormSEZ, ARowChosenBetweenTheEndsOfANewTraceGivesTheTraceUp)
{
    TListFixture f(kTwoSections);
    FormDriver drive(&f.form);
    drive.pickCell(QStringLiteral("gridSEZ"), kColName, 1);
    drive.click(QStringLiteral("new_butt"));
    ASSERT_EQ(f.form.List().SectionCount(), 3);
    f.cad.World = {0, 0, 0};
    ASSERT_TRUE(f.cad.PressMouse(100, 200, 0));
    drive.pickCell(QStringLiteral("gridSEZ"), kColName, 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.form.CurrentRow(), 1);
    EXPECT_EQ(f.form.List().SectionCount(), 2) << "the section given up stays";
    EXPECT_EQ(f.cad.MouseCode, 40) << "the input does not ask for a first end again";
    ASSERT_TRUE(f.cad.PressMouse(110, 200, 0));
    ASSERT_TRUE(f.cad.PressMouse(120, 200, 0));
    QStringList rows;
    for (int r = 1; r <= f.form.List().SectionCount(); ++r)
        rows << QStringList{f.form.List().Cell(kColName, r), f.form.List().Cell(kColE1, r), f.form.List().Cell(kColN1, r),
                            f.form.List().Cell(kColE2, r), f.form.List().Cell(kColN2, r)}
                    .join(u' ');
    EXPECT_EQ(rows.join(u" / ").toStdString(), "S1 0.000 0.000 10.000 0.000 / S3 110.000 200.000 120.000 200.000 / "
                                                 "S2 0.000 20.000 10.000 20.000");
}

// The counter starts at 1 in every session: a new section takes the first name not in use, and
// a name another section bears is refused (its case and blanks aside).
TEST(TFormSEZ, ANewSectionNeverTakesANameInUse)
{
    TListFixture f(kTwoSections);
    FormDriver drive(&f.form);
    ScriptedDialogs dialogs;
    drive.click(QStringLiteral("new_butt"));
    ASSERT_EQ(f.form.List().SectionCount(), 3);
    const int row = f.form.CurrentRow();
    EXPECT_EQ(f.form.List().Cell(kColName, row), QStringLiteral("S3"));
    EXPECT_EQ(drive.text(QStringLiteral("Edit_SEZIONE")), QStringLiteral("S3"));
    EXPECT_EQ(drive.find<QSpinBox>(QStringLiteral("SPin_sezioni"))->value(), 4);
    // The counter under the grid names the new row.
    EXPECT_EQ(drive.text(QStringLiteral("label_riga")), QString::number(row) + QStringLiteral("/3"));

    dialogs.expectMessage();
    drive.setText(QStringLiteral("Edit_SEZIONE"), QStringLiteral(" s1 "));
    drive.pressKey(Qt::Key_Return);
    EXPECT_TRUE(dialogs.allUsed());
    EXPECT_EQ(dialogs.messages().value(0), QStringLiteral("Esiste già una sezione con questo nome : s1"));
    EXPECT_EQ(f.form.List().Cell(kColName, row), QStringLiteral("S3"));

    // The row's own name and a free one are taken.
    drive.setText(QStringLiteral("Edit_SEZIONE"), QStringLiteral("S3"));
    drive.pressKey(Qt::Key_Return);
    drive.setText(QStringLiteral("Edit_SEZIONE"), QStringLiteral("S9"));
    drive.pressKey(Qt::Key_Return);
    EXPECT_EQ(f.form.List().Cell(kColName, row), QStringLiteral("S9"));
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST(TFormSEZ, AClickInTheDrawingSelectsTheSectionWhoseOriginIsNearest)
{
    TListFixture f(kTwoSections);
    FormDriver drive(&f.form);
    ASSERT_EQ(f.form.CurrentRow(), 1);
    // Nearer to S1's trace end but nearer to S2's origin (5, 20).
    ASSERT_TRUE(f.cad.PressMouse(5, 12, 0));
    EXPECT_EQ(f.form.CurrentRow(), 2);
    EXPECT_EQ(drive.text(QStringLiteral("Edit_SEZIONE")), QStringLiteral("S2"));
    EXPECT_EQ(drive.text(QStringLiteral("label_riga")), QStringLiteral("2/2"));
    EXPECT_EQ(f.cad.Calls.last(), QStringLiteral("set_pos_Cursor_w(5, 20, 0)"));
}

TEST(TFormSEZ, CopiesAreMadeOnlyWhenTheDialogIsConfirmed)
{
    struct Case {
        bool ok;
        int rows;
    };
    for (const Case c : {Case{true, 4}, Case{false, 2}}) {
        TListFixture f(kTwoSections);
        FormDriver drive(&f.form);
        ScriptedDialogs dialogs;
        dialogs.expectForm(QStringLiteral("Dialogo_copia_sez"), [&](QDialog &d) {
            FormDriver dd(&d);
            dd.setText(QStringLiteral("Offset"), QStringLiteral("5"));
            dd.setText(QStringLiteral("Ncopie"), QStringLiteral("2"));
            dd.click(c.ok ? QStringLiteral("OKBtn") : QStringLiteral("CancelBtn"));
        });
        drive.click(QStringLiteral("Copia_butt"));
        EXPECT_TRUE(dialogs.allUsed());
        ASSERT_EQ(f.form.List().SectionCount(), c.rows) << c.ok;
        if (c.ok) {
            EXPECT_EQ(f.form.List().Cell(kColN1, 2), QStringLiteral("5.000"));
            EXPECT_EQ(f.form.List().Cell(kColN2, 3), QStringLiteral("10.000"));
            // Named past the names in use: S1 and S2 stay the only ones of their names.
            EXPECT_EQ(f.form.List().Cell(kColName, 2), QStringLiteral("S3"));
            EXPECT_EQ(f.form.List().Cell(kColName, 3), QStringLiteral("S4"));
            EXPECT_EQ(drive.find<QSpinBox>(QStringLiteral("SPin_sezioni"))->value(), 5);
        }
    }
}

TEST(TFormSEZ, DeletingAsksForTheRangeAndErasesTheTracesOnYesOnly)
{
    for (int answer : {platform::dialogs::No, platform::dialogs::Yes}) {
        TListFixture f(kTwoSections);
        FormDriver drive(&f.form);
        drive.click(QStringLiteral("ridis_butt"));
        ScriptedDialogs dialogs;
        dialogs.expectMessage(answer);
        drive.pickCell(QStringLiteral("gridSEZ"), 1, 2);
        const std::int64_t trace = f.form.List().TraceHandle(2);
        ASSERT_GT(trace, 0);
        f.cad.Calls.clear();
        drive.pressKey(Qt::Key_Delete);
        ASSERT_EQ(dialogs.messages(), QStringList({QStringLiteral("Saranno cancellate le righe n° 2 ; 2?  ")}));
        if (answer == platform::dialogs::No) {
            EXPECT_EQ(f.form.List().SectionCount(), 2);
            EXPECT_EQ(f.cad.CountOf(QStringLiteral("Elimina_Gruppo_entita")), 0);
        } else {
            EXPECT_EQ(f.form.List().SectionCount(), 1);
            EXPECT_EQ(f.form.List().DeletedCodes(), std::vector<std::int32_t>({2}));
            EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita")), QStringList({QStringLiteral("Elimina_Gruppo_entita(%1)").arg(trace)}));
        }
    }
}

TEST(TFormSEZ, ChangingASectionOfAnAxisAsksAndDetachesItOnYes)
{
    TListFixture f("[GENERALI]\r\nNUMERO=1\r\nUCODICE=1\r\n[SEZIONE1]\r\nCODICE=1\r\nSEZIONE=P1\r\nE1=0.000\r\nN1=0.000\r\nE2=10.000\r\nN2=0.000\r\n"
                   "Asse=A1\r\nProgr.=25.000\r\nOrigine=5.000\r\nCODICEGENITORE=7\r\n");
    FormDriver drive(&f.form);
    ScriptedDialogs dialogs;
    dialogs.expectMessage(platform::dialogs::No);
    drive.setText(QStringLiteral("Edit_E2"), QStringLiteral("20"));
    drive.click(QStringLiteral("RETURN_BUTT"));
    EXPECT_EQ(f.form.List().Cell(kColAxis, 1), QStringLiteral("A1"));
    EXPECT_EQ(f.form.List().Cell(kColE2, 1), QStringLiteral("10.000"));
    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("RETURN_BUTT"));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Le modifiche escluderanno la sezione dal profilo vuoi continuare ?"));
    EXPECT_EQ(f.form.List().Cell(kColAxis, 1), QString());
    EXPECT_EQ(f.form.List().Cell(kColE2, 1), QStringLiteral("20.000"));
    EXPECT_EQ(f.form.List().Cell(kColProgressive, 1), QStringLiteral("0.000"));
    EXPECT_EQ(f.form.List().Cell(kColParent, 1), QStringLiteral("0"));
    // Now free: labelled at both ends.
    EXPECT_EQ(f.lastGroup(QStringLiteral("SEZIONE_TOPOG")).size(), 5);
}

// "Conferma" with the edit bar as the row shows it (opened, or the row clicked first, or a
// coordinate typed as it stands): no question, and the section stays on its axis.
TEST(TFormSEZ, ConfirmingASectionOfAnAxisUnchangedAsksNothingAndKeepsItOnTheAxis)
{
    for (const bool clicked : {false, true})
        for (const char *typed : {"", "10", "10.0001"}) {
            SCOPED_TRACE(std::string(clicked ? "row clicked, " : "") + "E2 typed: " + typed);
            TListFixture f("[GENERALI]\r\nNUMERO=1\r\nUCODICE=1\r\n[SEZIONE1]\r\nCODICE=1\r\nSEZIONE=P1\r\nE1=0.000\r\nN1=0.000\r\nE2=10.000\r\nN2=0.000\r\n"
                           "Asse=A1\r\nProgr.=25.000\r\nOrigine=5.000\r\nCODICEGENITORE=7\r\n");
            FormDriver drive(&f.form);
            ScriptedDialogs dialogs;
            if (clicked)
                drive.pickCell(QStringLiteral("gridSEZ"), 1, 1);
            if (*typed)
                drive.setText(QStringLiteral("Edit_E2"), QString::fromLatin1(typed));
            drive.click(QStringLiteral("RETURN_BUTT"));
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(f.form.List().Cell(kColAxis, 1), QStringLiteral("A1"));
            EXPECT_EQ(f.form.List().Cell(kColProgressive, 1), QStringLiteral("25.000"));
            EXPECT_EQ(f.form.List().Cell(kColOrigin, 1), QStringLiteral("5.000"));
            EXPECT_EQ(f.form.List().Cell(kColParent, 1), QStringLiteral("7"));
            EXPECT_EQ(f.form.List().Cell(kColE2, 1), QStringLiteral("10.000"));
        }
}

TEST(TFormSEZ, ClosingAsksToSaveAndYesWritesTheFile)
{
    TListFixture f(kTwoSections);
    FormDriver drive(&f.form);
    ScriptedDialogs dialogs;
    drive.setText(QStringLiteral("Edit_SEZIONE"), QStringLiteral("NUOVA"));
    drive.click(QStringLiteral("RETURN_BUTT"));
    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("esci_butt"));
    EXPECT_EQ(dialogs.messages(), QStringList({QStringLiteral("Vuoi salvare le modifiche ? ")}));
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_EQ(f.form.List().SectionCount(), 0);
    const QByteArray bytes = testsupport::readBytes(f.sez);
    EXPECT_TRUE(bytes.contains("[SEZIONE1]\r\nCODICE=1\r\nSEZIONE=NUOVA\r\n")) << bytes.constData();
}

TEST(TFormSEZ, NewBookEmptiesTheListAndTheFileOnYes)
{
    TListFixture f(kTwoSections);
    FormDriver drive(&f.form);
    ScriptedDialogs dialogs;
    dialogs.expectMessage(platform::dialogs::Yes);
    drive.click(QStringLiteral("Nuovo_butt"));
    EXPECT_EQ(dialogs.messages(),
              QStringList({QStringLiteral("ATTENZIONE !! TUTTE LE SEZIONI DEL PROGETTO COMPRESO GLI ESECUTIVI\r\nVERRANNO ELIMINATE")}));
    EXPECT_EQ(f.form.List().SectionCount(), 0);
    EXPECT_EQ(testsupport::readBytes(f.sez), QByteArray());
}

TEST(TFormSEZ, TheChosenSectionGoesToTheRegisteredEditor)
{
    TListFixture f(kTwoSections);
    FormDriver drive(&f.form);
    QWidget editor;
    QString path;
    foundation::TSectionRecord chosen;
    f.form.SetSectionEditor(&editor, [&](const QString &p, const foundation::TSectionRecord &r) {
        path = p;
        chosen = r;
    });
    drive.pickCell(QStringLiteral("gridSEZ"), 1, 2);
    drive.click(QStringLiteral("butt_modSezioneSel"));
    EXPECT_EQ(path, f.sez);
    EXPECT_EQ(chosen.Code, 2);
    EXPECT_EQ(chosen.Name, QStringLiteral("S2"));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("set_handle_Mouse")).last(), QStringLiteral("set_handle_Mouse(0, 0)"));
}

TEST(TFormSEZ, TheEditPanelStandsUnderTheGridColumns)
{
    TListFixture f(kTwoSections);
    FormDriver drive(&f.form);
    auto *grid = drive.find<QTableWidget>(QStringLiteral("gridSEZ"));
    const struct {
        const char *control;
        int column;
    } cases[] = {{"label_riga", 0}, {"Edit_SEZIONE", 1}, {"Edit_E1", 2}, {"Edit_N2", 5}, {"EDIT_COMMENTO", 22}};
    for (const auto &c : cases) {
        QWidget *w = drive.find(QString::fromLatin1(c.control));
        const int columnLeft = grid->viewport()->mapTo(&f.form, QPoint(grid->columnViewportPosition(c.column), 0)).x();
        EXPECT_NEAR(w->mapTo(&f.form, QPoint(0, 0)).x(), columnLeft, 2) << c.control;
    }
}

TEST(TFormSEZ, ASectionGroupGathersTheTracesOfItsRowsUnderTheOwner)
{
    TListFixture f(kTwoSections);
    f.cad.Calls.clear();
    EXPECT_EQ(f.form.DrawSectionGroup({}, 3, false, 5), 0);
    EXPECT_TRUE(f.cad.Calls.isEmpty());
    const std::int64_t group = f.form.DrawSectionGroup({1, 2}, 3, false, 5);
    EXPECT_GT(group, 0);
    const QStringList expected = {
        QStringLiteral("Non_aggiorna_foglio()"),
        QStringLiteral("Elimina_Gruppo_entita(3)"),
        QStringLiteral("Nuovo_Blocco(\"GRUPPOSEZIONE_TOPOG\", 5, 12, 0)"),
        QStringLiteral("Elimina_Gruppo_entita(-1)"),
        QStringLiteral("Nuovo_Blocco(\"SEZIONE_TOPOG\", 0, 5, 0)"),
        QStringLiteral("traccia_retta(0, 0, 0, 10, 0, 0, 5, 0)"),
        QStringLiteral("traccia_Testo(0, 0, 0, \"S1\", 2, 0, false, 5, 0)"),
        QStringLiteral("traccia_Testo(10, 0, 0, \"S1\", 2, 0, false, 5, 0)"),
        QStringLiteral("Fine_Blocco(0)"),
        QStringLiteral("Esplodi_Gruppo_entita(%1)").arg(group + 1),
        QStringLiteral("Elimina_Gruppo_entita(-1)"),
        QStringLiteral("Nuovo_Blocco(\"SEZIONE_TOPOG\", 0, 5, 0)"),
        QStringLiteral("traccia_retta(0, 20, 0, 10, 20, 0, 5, 0)"),
        QStringLiteral("traccia_Testo(0, 20, 0, \"S2\", 2, 0, false, 5, 0)"),
        QStringLiteral("traccia_Testo(10, 20, 0, \"S2\", 2, 0, false, 5, 0)"),
        QStringLiteral("Fine_Blocco(0)"),
        QStringLiteral("Esplodi_Gruppo_entita(%1)").arg(group + 6),
        QStringLiteral("Fine_Blocco(0)"),
        QStringLiteral("Aggiorna_foglio()"),
    };
    EXPECT_EQ(f.cad.Calls.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // Erasing only.
    f.cad.Calls.clear();
    EXPECT_EQ(f.form.DrawSectionGroup({1}, group, true, 5), 0);
    EXPECT_EQ(f.cad.Calls, QStringList({QStringLiteral("Non_aggiorna_foglio()"), QStringLiteral("Elimina_Gruppo_entita(%1)").arg(group),
                                        QStringLiteral("Aggiorna_foglio()")}));
}

TEST(TFormSEZ, ADoubleClickMovesTheTraceThePlanViewRedrawsTheTracesAndTheCadButtonReleasesTheInput)
{
    TListFixture f(kTwoSections);
    FormDriver drive(&f.form);
    ScriptedDialogs dialogs;
    auto *grid = drive.find<QTableWidget>(QStringLiteral("gridSEZ"));
    // The first click of the double click picks the row; with no editor shown the trace is given again.
    drive.pickCell(QStringLiteral("gridSEZ"), 1, 2);
    f.cad.Calls.clear();
    const int qtRow = grid->property("headingRowIsZero").toBool() ? 1 : 2;
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(qtRow, 1)).center());
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti")),
              QStringList{QStringLiteral("Inizia_Input_Punti(%1, -1, 1, 2, 40, \"Modifica Sezione\", \"Inizio traccia sezione|Fine traccia sezione\")")
                              .arg(f.cad.InputReceiver)});
    f.cad.PressMouse(1, 30, 0);
    f.cad.PressMouse(11, 31, 0);
    EXPECT_EQ(f.form.List().SectionCount(), 2);
    EXPECT_EQ(f.form.List().Cell(kColN1, 2), QStringLiteral("30.000"));
    EXPECT_EQ(f.form.List().Cell(kColE2, 2), QStringLiteral("11.000"));
    EXPECT_EQ(f.form.List().Cell(kColN1, 1), QStringLiteral("0.000"));

    // "Pianta": a new drawing from the project's prototype, every trace drawn again, then a zoom.
    f.cad.Calls.clear();
    drive.click(QStringLiteral("buttVistaPlanimetrica"));
    const QStringList news = f.cad.CallsOf(QStringLiteral("Nuovo_disegno"));
    ASSERT_EQ(news.size(), 1);
    const int at = static_cast<int>(f.cad.Calls.indexOf(news[0]));
    EXPECT_EQ(f.cad.Calls.mid(at).filter(QStringLiteral("Nuovo_Blocco(\"SEZIONE_TOPOG\"")).size(), 2);
    EXPECT_EQ(f.cad.Calls.last(), QStringLiteral("Zoom_ex()"));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("set_handle_Mouse")).first(), QStringLiteral("set_handle_Mouse(%1, 41)").arg(f.cad.InputReceiver));

    // The CAD button released: no receiver, no cursor; pressed again: picks come back.
    drive.click(QStringLiteral("cad_butt"));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("set_handle_Mouse")).last(), QStringLiteral("set_handle_Mouse(0, 0)"));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("set_mostra_nascondi_cursore_w")).last(), QStringLiteral("set_mostra_nascondi_cursore_w(false)"));
    EXPECT_FALSE(drive.find<QWidget>(QStringLiteral("Edit_ricev"))->isEnabled());
    drive.click(QStringLiteral("cad_butt"));
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("set_handle_Mouse")).last().endsWith(QStringLiteral(", 41)")));
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("set_mostra_nascondi_cursore_w")).last(), QStringLiteral("set_mostra_nascondi_cursore_w(true)"));
}

TEST(TFormSEZ, AFailedCallStopsTheTraceRedrawButResumesTheSheet)
{
    for (const char *member : {"Nuovo_Blocco", "Elimina_Gruppo_entita", "Fine_Blocco"}) {
        TListFixture f(kTwoSections);
        FormDriver drive(&f.form);
        ScriptedDialogs dialogs;
        // The first trace draws, the second fails.
        f.cad.FailNthCall(QString::fromLatin1(member), f.cad.CountOf(QString::fromLatin1(member)) + 2);
        f.cad.Calls.clear();
        dialogs.expectMessage();
        drive.click(QStringLiteral("ridis_butt"));
        ASSERT_EQ(dialogs.messages().size(), 1) << member;
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Non_aggiorna_foglio")), 2) << member;
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Aggiorna_foglio")), 2) << member;
        EXPECT_EQ(f.cad.Calls.last(), QStringLiteral("Aggiorna_foglio()")) << member;
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Ridisegna")), 0) << member;

        // A single trace drawn afterwards is not bracketed as in a whole redraw.
        f.cad.Calls.clear();
        dialogs.expectMessage(platform::dialogs::Yes);
        drive.pickCell(QStringLiteral("gridSEZ"), 1, 1);
        drive.pressKey(Qt::Key_Delete);
        EXPECT_EQ(f.cad.CountOf(QStringLiteral("Non_aggiorna_foglio")), 0) << member;
        EXPECT_TRUE(dialogs.allUsed()) << member;
    }
}

// Mended: with the CAD switch off, "Nuova" stayed pressed with a trace input pending, which
// closing then ended in the CAD window (whatever ran there). The ends are typed, as without a CAD
// window, and nothing is pending.
TEST(TFormSEZ, NewWithTheCadSwitchOffWaitsForNoTrace)
{
    TListFixture f(kTwoSections);
    FormDriver drive(&f.form);
    ScriptedDialogs dialogs;
    drive.click(QStringLiteral("cad_butt"));
    ASSERT_FALSE(drive.find<QAbstractButton>(QStringLiteral("cad_butt"))->isChecked());
    f.cad.Calls.clear();
    drive.click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.form.List().SectionCount(), 3);
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Inizia_Input_Punti")), 0);
    EXPECT_FALSE(drive.find<QAbstractButton>(QStringLiteral("new_butt"))->isChecked());
    drive.click(QStringLiteral("cad_butt"));
    EXPECT_EQ(f.cad.MouseCode, 41);
    dialogs.expectMessage(platform::dialogs::No);
    drive.click(QStringLiteral("esci_butt"));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Enter_Sequenza_Input")), 0);
    EXPECT_TRUE(dialogs.allUsed());
}

// Mended: "Nuova" given up before the trace was picked (Esc in the drawing, or the window
// closed) left a section with no trace, saved at the origin of the drawing under the proposed
// name. It goes, with its drawing and its name; one picked whole stays.
TEST(TFormSEZ, ANewSectionGivenUpBeforeItsTraceGoes)
{
    enum class Way { EscInTheDrawing, WindowClosed, TracePickedThenEsc };
    for (Way way : {Way::EscInTheDrawing, Way::WindowClosed, Way::TracePickedThenEsc}) {
        SCOPED_TRACE(static_cast<int>(way));
        TListFixture f(kTwoSections);
        FormDriver drive(&f.form);
        ScriptedDialogs dialogs;
        drive.click(QStringLiteral("new_butt"));
        ASSERT_EQ(f.form.List().SectionCount(), 3);
        const std::int64_t drawn = f.form.List().TraceHandle(f.form.CurrentRow());
        if (way == Way::TracePickedThenEsc) {
            ASSERT_TRUE(f.cad.PressMouse(100, 200, 0));
            ASSERT_TRUE(f.cad.PressMouse(110, 200, 0));
        }
        f.cad.Calls.clear();
        const QByteArray before = testsupport::readBytes(f.sez);
        if (way == Way::WindowClosed) {
            // Nothing changed: closing asks nothing and the file stays as it was.
            drive.click(QStringLiteral("esci_butt"));
            EXPECT_EQ(dialogs.messages().join(u'|').toStdString(), "");
            EXPECT_TRUE(testsupport::readBytes(f.sez) == before) << testsupport::readBytes(f.sez).constData();
        } else {
            f.cad.SendCode(f.cad.InputReceiver, 253);
            const bool kept = way == Way::TracePickedThenEsc;
            EXPECT_EQ(f.form.List().SectionCount(), kept ? 3 : 2);
            EXPECT_EQ(f.form.List().RowOfName(QStringLiteral("S3")) != 0, kept);
            EXPECT_EQ(drive.find<QSpinBox>(QStringLiteral("SPin_sezioni"))->value(), kept ? 4 : 3);
            EXPECT_EQ(drive.text(QStringLiteral("Edit_SEZIONE")), f.form.List().Cell(kColName, f.form.CurrentRow()));
            if (!kept) {
                EXPECT_TRUE(f.cad.Calls.contains(QStringLiteral("Elimina_Gruppo_entita(%1)").arg(drawn)));
                // The next "Nuova" proposes the name again, with the code the book would have
                // given; given up too, the window closes with nothing to save.
                drive.click(QStringLiteral("new_butt"));
                EXPECT_EQ(f.form.List().Cell(kColName, f.form.CurrentRow()), QStringLiteral("S3"));
                EXPECT_EQ(f.form.List().CodeOfRow(f.form.CurrentRow()), f.form.List().LastCode());
                EXPECT_EQ(f.form.List().LastCode(), 3);
                f.cad.SendCode(f.cad.InputReceiver, 253);
                drive.click(QStringLiteral("esci_butt"));
                EXPECT_EQ(dialogs.messages().join(u'|').toStdString(), "");
                EXPECT_TRUE(testsupport::readBytes(f.sez) == before) << testsupport::readBytes(f.sez).constData();
            }
        }
    }
}

// Mended: "Copia" while a trace was being entered copied the half-made section (its second end
// 0,0), and while a trace was being changed it copied the first end picked. The input ends first:
// a new section with one end is no section and nothing is copied; a section being changed is
// copied as filed.
TEST(TFormSEZ, CopiaDuringATraceCopiesNothingHalfMade)
{
    for (const bool changing : {false, true}) {
        SCOPED_TRACE(changing ? "a trace changed, one end picked" : "a new trace, one end picked");
        TListFixture f(kTwoSections);
        FormDriver drive(&f.form);
        auto *grid = drive.find<QTableWidget>(QStringLiteral("gridSEZ"));
        drive.pickCell(QStringLiteral("gridSEZ"), 1, 2);
        if (changing)
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(1, 1)).center());
        else
            drive.click(QStringLiteral("new_butt"));
        ASSERT_TRUE(f.cad.PressMouse(100, 200, 0));
        ScriptedDialogs dialogs;
        if (changing)
            dialogs.expectForm(QStringLiteral("Dialogo_copia_sez"), [&](QDialog &d) {
                FormDriver dd(&d);
                dd.setText(QStringLiteral("Offset"), QStringLiteral("5"));
                dd.setText(QStringLiteral("Ncopie"), QStringLiteral("1"));
                dd.click(QStringLiteral("OKBtn"));
            });
        drive.click(QStringLiteral("Copia_butt"));
        EXPECT_TRUE(dialogs.allUsed());
        EXPECT_EQ(f.cad.PointCode, 0) << "the input still runs";
        const TSectionsList &list = f.form.List();
        ASSERT_EQ(list.SectionCount(), changing ? 3 : 2);
        // S2 as filed, and its copy from it.
        EXPECT_EQ(list.Cell(kColE1, 2) + u',' + list.Cell(kColN1, 2), QStringLiteral("0.000,20.000"));
        if (changing)
            EXPECT_EQ(list.Cell(kColE1, 3) + u',' + list.Cell(kColN1, 3) + u',' + list.Cell(kColE2, 3) + u',' + list.Cell(kColN2, 3),
                      QStringLiteral("0.000,25.000,10.000,25.000"));
        EXPECT_EQ(drive.text(QStringLiteral("Edit_E1")), list.Cell(kColE1, f.form.CurrentRow())) << "the bar shows the row as filed";
    }
}

// A trace changed by two picks writes the section once both ends are in; a click on another
// section between them, or Esc, leaves it as filed, the bar showing it so.
TEST(TFormSEZ, ATraceChangedByPicksStaysOnItsSection)
{
    enum TWay { Both, Click, Esc };
    for (const TWay way : {Both, Click, Esc}) {
        SCOPED_TRACE(way == Both ? "both ends" : way == Click ? "S1 clicked between them" : "Esc between them");
        TListFixture f(kTwoSections);
        FormDriver drive(&f.form);
        auto *grid = drive.find<QTableWidget>(QStringLiteral("gridSEZ"));
        drive.pickCell(QStringLiteral("gridSEZ"), 1, 2);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(grid->model()->index(1, 1)).center());
        ASSERT_TRUE(f.cad.PressMouse(100, 200, 0));
        const TSectionsList &list = f.form.List();
        EXPECT_EQ(list.Cell(kColE1, 2), QStringLiteral("0.000")) << "written at the first end";
        if (way == Click)
            drive.pickCell(QStringLiteral("gridSEZ"), 1, 1);
        else if (way == Esc)
            f.cad.Enter_Sequenza_Input();
        QCoreApplication::processEvents();
        f.cad.PressMouse(110, 200, 0);
        const QString s1 = list.Cell(kColE1, 1) + u',' + list.Cell(kColN1, 1) + u',' + list.Cell(kColE2, 1) + u',' + list.Cell(kColN2, 1);
        const QString s2 = list.Cell(kColE1, 2) + u',' + list.Cell(kColN1, 2) + u',' + list.Cell(kColE2, 2) + u',' + list.Cell(kColN2, 2);
        EXPECT_EQ(s1, QStringLiteral("0.000,0.000,10.000,0.000"));
        EXPECT_EQ(s2, way == Both ? QStringLiteral("100.000,200.000,110.000,200.000") : QStringLiteral("0.000,20.000,10.000,20.000"));
        EXPECT_EQ(drive.text(QStringLiteral("Edit_E1")), list.Cell(kColE1, f.form.CurrentRow())) << "the bar shows the row as filed";
        EXPECT_EQ(drive.text(QStringLiteral("Edit_N1")), list.Cell(kColN1, f.form.CurrentRow()));
    }
}
