// The grade lines editor driven through its widgets, on the recording server with its event
// channel and a sections double.
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/FormMODLIV.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/StringGrid.h"
#include "foundation/widgets/U_TRedit.h"
#include "sections_double.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"

#include <QCheckBox>
#include <QDataStream>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace alignment;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;
namespace dialogs = platform::dialogs;

namespace {

const QByteArray kTop = "[STRATI]\r\nNUM@=3\r\nSTRATO@1=TERRENO\r\nSTRATO@2=PROGETTO\r\nSTRATO@3=BONIFICA\r\n";

struct TGradeFixture {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString liv;
    TRecordingKelvast cad;
    testsupport::TAxisSectionsDouble sections;
    QMenu layers;
    TFormMODLIV form;
    std::unique_ptr<FormDriver> drive;
    TPercors straight;

    explicit TGradeFixture(const QByteArray &gradeLines = {}, bool withSections = true)
    {
        liv = dir.filePath(QStringLiteral("PRJ.LIV"));
        testsupport::writeBytes(dir.filePath(QStringLiteral("PRJ.TOP")), kTop);
        if (!gradeLines.isEmpty())
            testsupport::writeBytes(liv, gradeLines);
        for (const char *name : {"TERRENO", "PROGETTO", "BONIFICA"})
            layers.addAction(QString::fromLatin1(name))->setCheckable(true);
        setLayer(1);
        straight.Add(new Trettifilo(0, 0, 100, 0, 0, 80, 2.5, 2.5, 0));
        sections.path = &straight;
        cad.RealDecimals = 3;
        testsupport::AttachChannel(cad);
        form.AttachCad(&cad);
        form.SetLayerMenu(&layers);
        form.ResetForFile(liv, withSections ? &sections : nullptr);
    }
    void setLayer(int i)
    {
        for (int k = 0; k < layers.actions().size(); ++k)
            layers.actions()[k]->setChecked(k == i);
    }
    // The driver comes after the axis is open: the progress window took the activation.
    void open(int kind = 1)
    {
        form.EditAxis({0, 1, QStringLiteral("A"), kind});
        drive = std::make_unique<FormDriver>(&form);
    }
    foundation::TStringGrid *grid() const { return drive->find<foundation::TStringGrid>(QStringLiteral("gridMODSEZ")); }
    QString row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << grid()->Cells(c, r);
        return cells.join(u'|');
    }
    // Types a vertex into the panel and commits it with Enter.
    void commit(const QString &prog, const QString &level)
    {
        drive->setText(QStringLiteral("Edit_N1"), level);
        drive->setText(QStringLiteral("Edit_Prog"), prog);
        drive->pressKey(Qt::Key_Return);
    }
    void closeAndSave(int answer = dialogs::Yes)
    {
        dialogs.expectMessage(answer);
        drive->click(QStringLiteral("esci_butt"));
    }
};

const QByteArray kTwoLayers = "[A@PROGETTO]\r\nNUMERO=3\r\n"
                              "No@1=1\r\nCOMMENTO@1=inizio\r\nPROG@1=0.000\r\nQUOTA@1=10.000\r\nRAGGIO@1=0.000\r\n"
                              "No@2=2\r\nCOMMENTO@2=fine\r\nPROG@2=100.000\r\nQUOTA@2=11.000\r\nRAGGIO@2=0.000\r\n"
                              "No@3=3\r\nPROG@3=50.000\r\nQUOTA@3=14.000\r\n"
                              "[A@BONIFICA]\r\nNUMERO=2\r\nPROG@1=0\r\nQUOTA@1=9\r\nPROG@2=100\r\nQUOTA@2=9.5\r\n";

} // namespace

TEST(FormMODLIV, LoadsTheFileOrderIntoTheGridAndSortedLayerLists)
{
    TGradeFixture fx(kTwoLayers);
    fx.sections.add(QStringLiteral("S1"), 0, 10);
    fx.sections.add(QStringLiteral("S2"), 100, 11);
    fx.open();
    EXPECT_EQ(fx.form.windowTitle(), QStringLiteral("ASSE = A"));
    EXPECT_EQ(fx.sections.calls.first(), QStringLiteral("SetAxis(A)"));
    ASSERT_EQ(fx.form.VertexCount(), 3);
    EXPECT_EQ(fx.row(1), QStringLiteral("1|inizio|0.000|10.000|0.000"));
    EXPECT_EQ(fx.row(3), QStringLiteral("3|0|50.000|14.000|0")); // missing keys read "0"
    EXPECT_EQ(fx.drive->text(QStringLiteral("label_riga")), QStringLiteral("1/3"));
    // The list of the current layer is sorted (the redraw stores the grid in it), as is the
    // other layer's; the ground list holds the sections.
    auto &lists = fx.form.LayerProfiles();
    ASSERT_EQ(lists.size(), 3u);
    foundation::TSectionPoint p;
    lists[1]->GetItem(2, p);
    EXPECT_EQ(p.progressive, 50);
    EXPECT_EQ(lists[2]->count(), 2);
    lists[2]->GetItem(1, p);
    EXPECT_EQ(p.name, QString()); // a missing comment reads empty in the lists
    EXPECT_EQ(lists[0]->count(), 2);
    EXPECT_EQ(fx.cad.CountOf(QStringLiteral("Zoom_ex")), 1);
}

TEST(FormMODLIV, MissingFileAndMissingCountLoadAsEmpty)
{
    TGradeFixture fx("[A@PROGETTO]\r\nPROG@1=5\r\n");
    fx.open();
    EXPECT_EQ(fx.form.VertexCount(), 0);
    TGradeFixture none;
    none.open();
    EXPECT_EQ(none.form.VertexCount(), 0);
    // Closing without vertices: the section is erased and no count is written.
    none.sections.add(QStringLiteral("S1"), 0, 10);
    none.closeAndSave();
    EXPECT_FALSE(testsupport::readBytes(none.liv).contains("NUMERO"));
}

TEST(FormMODLIV, EditingRulesOfTheVertexRows)
{
    TGradeFixture fx("[A@PROGETTO]\r\nNUMERO=2\r\nNo@1=1\r\nPROG@1=0.000\r\nQUOTA@1=10.000\r\nRAGGIO@1=0.000\r\n"
                     "No@2=2\r\nPROG@2=100.000\r\nQUOTA@2=12.000\r\nRAGGIO@2=0.000\r\n");
    fx.open(0);
    // Margins: 0.0005 after the first row is refused, 0.001 accepted.
    fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, 2);
    fx.dialogs.expectMessage();
    fx.commit(QStringLiteral("0.0005"), QStringLiteral("12"));
    EXPECT_EQ(fx.dialogs.messages().value(fx.dialogs.messages().size() - 1), QStringLiteral("Valore errato della progressiva"));
    EXPECT_EQ(fx.grid()->Cells(2, 2), QStringLiteral("100.000"));
    fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, 2);
    fx.commit(QStringLiteral("0.001"), QStringLiteral("12"));
    EXPECT_EQ(fx.grid()->Cells(2, 2), QStringLiteral("0.001"));
    fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, 2);
    fx.commit(QStringLiteral("100"), QStringLiteral("50"));

    // A new row after the last is prefilled 10 further at the same level; between two rows with
    // the means. The new row is blank until committed, and releasing the button sweeps it.
    fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, 2);
    fx.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(fx.form.VertexCount(), 3);
    EXPECT_EQ(fx.grid()->Cells(1, 3), QStringLiteral(" "));
    EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_Prog")), QStringLiteral("110.000"));
    EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_N1")), QStringLiteral("50.000"));
    EXPECT_EQ(fx.cad.CallsOf(QStringLiteral("Inizia_Input_Punti")).size(), 1);
    fx.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(fx.form.VertexCount(), 2);
    fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, 1);
    fx.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_Prog")), QStringLiteral("50.000"));
    EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_N1")), QStringLiteral("30.000"));
    fx.drive->click(QStringLiteral("new_butt"));

    // Slope mode: 0.02 from (100, 50) puts a vertex at 150 on 51 whatever was typed.
    fx.drive->tick(QStringLiteral("Checkpend"));
    fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, 2);
    fx.drive->click(QStringLiteral("new_butt"));
    fx.drive->setText(QStringLiteral("edit_pend"), QStringLiteral("0.02"));
    fx.commit(QStringLiteral("150"), QStringLiteral("99"));
    fx.drive->click(QStringLiteral("new_butt"));
    fx.drive->tick(QStringLiteral("Checkpend"), false);
    ASSERT_EQ(fx.form.VertexCount(), 3);
    EXPECT_EQ(fx.row(3), QStringLiteral("3||150.000|51.000|0.000"));

    // A jump below a millimetre does nothing; 1.5 at (150, 51) adds (150.002, 52.5).
    auto jump = [&](const QString &d) {
        fx.dialogs.expectForm(QStringLiteral("dlg_input_reale"), [d](QDialog &dialog) {
            FormDriver dd(&dialog);
            dd.setText(QStringLiteral("Input_numero"), d);
            dd.click(QStringLiteral("OKBtn"));
        });
        fx.drive->click(QStringLiteral("but_Inserisci_Salto"));
    };
    fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, 3);
    jump(QStringLiteral("0.0004"));
    EXPECT_EQ(fx.form.VertexCount(), 3);
    jump(QStringLiteral("1.5"));
    ASSERT_EQ(fx.form.VertexCount(), 4);
    EXPECT_EQ(fx.row(4), QStringLiteral("4||150.002|52.500|0.000"));
    EXPECT_TRUE(fx.dialogs.allUsed());
}

TEST(FormMODLIV, CadCodesEnterPickAndEndInput)
{
    TGradeFixture fx("[A@PROGETTO]\r\nNUMERO=2\r\nNo@1=1\r\nPROG@1=0.000\r\nQUOTA@1=10.000\r\nRAGGIO@1=0.000\r\n"
                     "No@2=2\r\nPROG@2=100.000\r\nQUOTA@2=12.000\r\nRAGGIO@2=0.000\r\n");
    fx.open(0);
    EXPECT_EQ(fx.cad.MouseCode, 41);
    // 41: the row nearest the pick (ordinate divided by the exaggeration 10).
    fx.cad.PressMouse(95, 125, 0);
    EXPECT_EQ(fx.grid()->Row(), 2);
    EXPECT_EQ(fx.cad.Calls.last(), QStringLiteral("set_pos_Cursor_w(100.000, 120.000, 0.000)"));
    // 40: points of a vertex input, each committed; the input's end sweeps the blank row.
    fx.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(fx.cad.PointCode, 40);
    fx.cad.PressMouse(150, 130, 0);
    ASSERT_EQ(fx.form.VertexCount(), 4);
    EXPECT_EQ(fx.row(3), QStringLiteral("3||150.000|13.000|0.000"));
    ASSERT_TRUE(fx.cad.SendCode(fx.cad.InputReceiver, 253));
    EXPECT_EQ(fx.form.VertexCount(), 3);
    EXPECT_EQ(fx.form.InputMode(), 0);
    // 255: the drawing was replaced in the CAD window.
    ASSERT_TRUE(fx.cad.SendCode(fx.cad.InputReceiver, 255));
    EXPECT_TRUE(fx.cad.Calls.last().startsWith(QStringLiteral("Apri_disegno(")));
    EXPECT_TRUE(fx.cad.Calls.last().contains(QStringLiteral(".WCP")));
}

TEST(FormMODLIV, SaveWritesLevelsAtEachSectionsOwnProgressive)
{
    const QByteArray line = "[A@PROGETTO]\r\nNUMERO=2\r\nNo@1=1\r\nPROG@1=20.000\r\nQUOTA@1=10.000\r\nRAGGIO@1=0.000\r\n"
                            "No@2=2\r\nPROG@2=80.000\r\nQUOTA@2=16.000\r\nRAGGIO@2=0.000\r\n";
    {
        TGradeFixture fx(line);
        fx.sections.add(QStringLiteral("S1"), 0, 9);
        fx.sections.add(QStringLiteral("S2"), 50, 9).bits |= 2;
        fx.sections.add(QStringLiteral("S3"), 100, 9).bits |= 2;
        fx.open();
        fx.sections.calls.clear();
        fx.closeAndSave();
        EXPECT_EQ(fx.sections.calls, (QStringList{"SetSectionLevel(1, 1, 0, 0.000)", "SetSectionLevel(1, 2, 1, 13.000)",
                                                  "SetSectionLevel(1, 3, 0, 0.000)", "SaveAll"}));
        EXPECT_TRUE(testsupport::readBytes(fx.liv).contains("[A@PROGETTO]\r\nNUMERO=2\r\nNo@1=1\r\nCOMMENTO@1=0\r\nPROG@1=20.000\r\n"));
    }
    {
        // Rows out of progressive order and two sections at one progressive: every row gets the
        // level at its own progressive.
        TGradeFixture fx(line);
        fx.sections.add(QStringLiteral("S1"), 0, 9);
        fx.sections.add(QStringLiteral("S3"), 70, 9);
        fx.sections.add(QStringLiteral("S2"), 50, 9);
        fx.sections.add(QStringLiteral("S2bis"), 50, 9);
        fx.open();
        fx.sections.calls.clear();
        fx.closeAndSave();
        EXPECT_EQ(fx.sections.calls, (QStringList{"SetSectionLevel(1, 1, 0, 0.000)", "SetSectionLevel(1, 2, 1, 15.000)",
                                                  "SetSectionLevel(1, 3, 1, 13.000)", "SetSectionLevel(1, 4, 1, 13.000)",
                                                  "SaveAll"}));
    }
    {
        // Answered No: nothing is written.
        TGradeFixture fx(line);
        fx.sections.add(QStringLiteral("S1"), 0, 9);
        fx.open();
        fx.sections.calls.clear();
        fx.closeAndSave(dialogs::No);
        EXPECT_TRUE(fx.sections.calls.isEmpty());
        EXPECT_EQ(testsupport::readBytes(fx.liv), line);
        EXPECT_FALSE(fx.form.isVisible());
    }
}

TEST(FormMODLIV, GroundLayerIsNeverWritten)
{
    TGradeFixture fx(kTwoLayers);
    fx.sections.add(QStringLiteral("S1"), 0, 10);
    fx.sections.add(QStringLiteral("S2"), 100, 11);
    fx.open();
    fx.setLayer(0);
    fx.sections.calls.clear();
    const QString refusal = QStringLiteral("Selezionare uno strato diverso da - TERRENO - !");
    fx.form.SetCopyLevelsDialog([](const QStringList &, int &layer, double &) {
        layer = 2;
        return true;
    });
    fx.dialogs.expectMessage();
    fx.drive->click(QStringLiteral("butt_copiaLivelletta"));
    fx.dialogs.expectMessage(dialogs::Yes);
    fx.dialogs.expectMessage();
    fx.drive->click(QStringLiteral("esci_butt"));
    EXPECT_EQ(fx.dialogs.messages(), (QStringList{refusal, QStringLiteral("Vuoi salvare le modifiche ?"), refusal}));
    EXPECT_TRUE(fx.sections.calls.isEmpty());
    EXPECT_EQ(testsupport::readBytes(fx.liv), kTwoLayers);
}

TEST(FormMODLIV, CopyRefusalsAndCopiedElevationsKept)
{
    TGradeFixture fx(kTwoLayers);
    fx.open(0);
    int source = 0;
    double delta = 0;
    fx.form.SetCopyLevelsDialog([&](const QStringList &layers, int &layer, double &difference) {
        EXPECT_EQ(layers, (QStringList{"TERRENO", "PROGETTO", "BONIFICA"}));
        layer = source;
        difference = delta;
        return true;
    });
    struct Refusal {
        int layer;
        const char *text;
    } refusals[] = {{1, "Non puoi copiare dallo stesso strato"}, {0, "Non puoi copiare dallo strato terreno"}};
    for (const Refusal &r : refusals) {
        source = r.layer;
        fx.dialogs.expectMessage();
        fx.drive->click(QStringLiteral("butt_copiaLivelletta"));
        EXPECT_EQ(fx.dialogs.messages().value(fx.dialogs.messages().size() - 1), QString::fromUtf8(r.text));
    }
    fx.form.LayerProfiles()[2]->ClearAll();
    source = 2;
    fx.dialogs.expectMessage();
    fx.drive->click(QStringLiteral("butt_copiaLivelletta"));
    EXPECT_EQ(fx.dialogs.messages().value(fx.dialogs.messages().size() - 1), QStringLiteral("Lo strato da copiare è vuoto"));
    EXPECT_EQ(fx.form.VertexCount(), 3);

    // Layer 1 onto layer 2 raised by 0.5, with slope mode on: the copy keeps every elevation.
    fx.setLayer(2);
    fx.drive->tick(QStringLiteral("Checkpend"));
    source = 1;
    delta = 0.5;
    fx.drive->click(QStringLiteral("butt_copiaLivelletta"));
    ASSERT_EQ(fx.form.VertexCount(), 3);
    EXPECT_EQ(fx.row(1), QStringLiteral("1|inizio|0.000|10.500|0.000"));
    EXPECT_EQ(fx.row(2), QStringLiteral("2|0|50.000|14.500|0.000"));
    EXPECT_EQ(fx.row(3), QStringLiteral("3|fine|100.000|11.500|0.000"));
}

TEST(FormMODLIV, SectionsMadeFromTheProfile)
{
    const QByteArray line = "[A@PROGETTO]\r\nNUMERO=5\r\n"
                            "PROG@1=0\r\nQUOTA@1=10\r\nPROG@2=10\r\nQUOTA@2=10\r\nPROG@3=20\r\nQUOTA@3=10\r\n"
                            "PROG@4=30\r\nQUOTA@4=10\r\nPROG@5=40\r\nQUOTA@5=10\r\n";
    const QString fourLines = QStringLiteral("Per inserire le sezioni in questa fase\r\ndevono essere state definite in\r\n"
                                             "planimetria almeno i picchetti di sezione\r\ndi inizio e fine percorso");
    {
        TGradeFixture fx(line);
        fx.sections.add(QStringLiteral("S1"), 0, 9);
        fx.open();
        fx.dialogs.expectMessage();
        fx.form.findChild<QAction *>(QStringLiteral("Verticilivellette1"))->trigger();
        fx.dialogs.expectMessage();
        fx.form.findChild<QAction *>(QStringLiteral("Pickprogressiva1"))->trigger();
        EXPECT_EQ(fx.dialogs.messages(), (QStringList{fourLines, fourLines}));
    }
    {
        TGradeFixture noSections(line, false);
        noSections.open();
        noSections.dialogs.expectMessage();
        noSections.form.findChild<QAction *>(QStringLiteral("Verticilivellette1"))->trigger();
        EXPECT_EQ(noSections.dialogs.messages(), QStringList{fourLines});
    }
    TGradeFixture fx(line);
    fx.sections.add(QStringLiteral("S1"), 0, 9);
    fx.sections.add(QStringLiteral("S2"), 100, 11);
    fx.open();
    // Vertices 3 to 5 selected: sections named by row.
    fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, 3);
    QTest::mouseClick(fx.grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier, fx.grid()->visualItemRect(fx.grid()->item(4, 0)).center());
    fx.dialogs.expectMessage();
    fx.form.findChild<QAction *>(QStringLiteral("Verticilivellette1"))->trigger();
    EXPECT_EQ(fx.sections.calls.filter(QStringLiteral("Insert")),
              (QStringList{"InsertSectionAt(3, Picchetto:PROGETTO, 0.000, 0, 20.000)",
                           "InsertSectionAt(4, Picchetto:PROGETTO, 0.000, 0, 30.000)",
                           "InsertSectionAt(5, Picchetto:PROGETTO, 0.000, 0, 40.000)"}));
    EXPECT_EQ(fx.form.LayerProfiles()[0]->count(), 5);
    EXPECT_TRUE(fx.form.findChild<QAction *>(QStringLiteral("Sezioni1"))->isChecked());

    // Picks: 123.4 is refused silently by the sections and told by ours; 25 makes "TEMP".
    fx.dialogs.expectMessage();
    fx.form.findChild<QAction *>(QStringLiteral("Pickprogressiva1"))->trigger();
    EXPECT_EQ(fx.cad.PointCode, 252);
    fx.dialogs.expectMessage();
    fx.cad.PressMouse(123.4, 100, 0);
    EXPECT_EQ(fx.dialogs.messages().last(), QStringLiteral("Progr:123.400  Sezione già esistente o non interpolabile"));
    fx.cad.PressMouse(25, 100, 0);
    EXPECT_EQ(fx.sections.calls.last(), QStringLiteral("InsertSectionAt(TEMP, Sezione generata dal profilo, 10.000, 0, 25.000)"));
    EXPECT_EQ(fx.form.LayerProfiles()[0]->count(), 6);
    EXPECT_TRUE(fx.dialogs.allUsed());
}

TEST(FormMODLIV, RadiusFieldEnterRules)
{
    TGradeFixture fx("[A@PROGETTO]\r\nNUMERO=3\r\nNo@1=1\r\nPROG@1=0.000\r\nQUOTA@1=0.000\r\nRAGGIO@1=0.000\r\n"
                     "No@2=2\r\nPROG@2=100.000\r\nQUOTA@2=2.000\r\nRAGGIO@2=0.000\r\n"
                     "No@3=3\r\nPROG@3=200.000\r\nQUOTA@3=0.000\r\nRAGGIO@3=0.000\r\n");
    fx.open();
    // First and last rows: the radius goes back to 0, nothing is committed, and the status line
    // says why (mended: the radius went without a word).
    const QString why = QStringLiteral("Raggio = 0 : Sui vertici estremi non è possibile definire raccordi");
    for (int row : {1, 3}) {
        fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, row);
        EXPECT_EQ(fx.drive->text(QStringLiteral("label_stato")), QString()) << row;
        fx.drive->setText(QStringLiteral("edit_raggio"), QStringLiteral("500"));
        fx.drive->pressKey(Qt::Key_Return);
        EXPECT_EQ(fx.drive->text(QStringLiteral("edit_raggio")), QStringLiteral("0.000")) << row;
        EXPECT_EQ(fx.grid()->Cells(4, row), QStringLiteral("0.000")) << row;
        EXPECT_EQ(fx.drive->text(QStringLiteral("label_stato")), why) << row;
    }
    // A new row after the last takes the word away with the row it was about.
    fx.drive->click(QStringLiteral("new_butt"));
    EXPECT_EQ(fx.drive->text(QStringLiteral("label_stato")), QString());
    fx.drive->click(QStringLiteral("new_butt"));
    // An inner crest vertex with radius 0: the report and the question; Yes takes the minimum.
    fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, 2);
    fx.dialogs.expectMessage(dialogs::Yes);
    fx.drive->setText(QStringLiteral("edit_raggio"), QStringLiteral("0"));
    fx.drive->pressKey(Qt::Key_Return);
    ASSERT_FALSE(fx.dialogs.messages().isEmpty());
    EXPECT_TRUE(fx.dialogs.messages().value(fx.dialogs.messages().size() - 1).startsWith(QStringLiteral("CALCOLO RACCORDO Vertice: 2\r\n")));
    EXPECT_TRUE(fx.dialogs.messages().value(fx.dialogs.messages().size() - 1).endsWith(QStringLiteral("Raggio inferiore al minimo ammissibile, vuoi correggerlo ?")));
    EXPECT_GE(foundation::TextToFloat(fx.grid()->Cells(4, 2)), 10.0);
    EXPECT_TRUE(fx.dialogs.allUsed());

    // Not a road axis: the radius cannot be typed.
    TGradeFixture other("[A@PROGETTO]\r\nNUMERO=1\r\nPROG@1=0\r\nQUOTA@1=0\r\n");
    other.open(0);
    other.dialogs.expectMessage();
    other.drive->find<QWidget>(QStringLiteral("edit_raggio"))->setFocus();
    EXPECT_EQ(other.dialogs.messages().value(other.dialogs.messages().size() - 1), QStringLiteral("Opzione disponibile solo per i tracciati stradali !"));
}

// Mended: "Nuovo" put the focus on the progressive it proposes without selecting it, so a
// progressive typed straight away was appended to it (110.000 and 150 made 110.000150). What is
// typed replaces the proposal, vertex after vertex.
TEST(FormMODLIV, ProgressivesTypedAfterNewReplaceTheProposedOnes)
{
    TGradeFixture fx("[A@PROGETTO]\r\nNUMERO=2\r\nNo@1=1\r\nPROG@1=0.000\r\nQUOTA@1=10.000\r\nRAGGIO@1=0.000\r\n"
                     "No@2=2\r\nPROG@2=100.000\r\nQUOTA@2=12.000\r\nRAGGIO@2=0.000\r\n");
    fx.open(0);
    fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, 2);
    fx.drive->click(QStringLiteral("new_butt"));
    for (const char *prog : {"150", "230"}) {
        EXPECT_EQ(fx.drive->focused()->objectName(), QStringLiteral("Edit_Prog"));
        fx.drive->typeKeys(QString::fromLatin1(prog));
        fx.drive->pressKey(Qt::Key_Return);
    }
    fx.drive->click(QStringLiteral("new_butt"));
    ASSERT_EQ(fx.form.VertexCount(), 4);
    EXPECT_EQ(fx.row(3), QStringLiteral("3||150.000|12.000|0.000"));
    EXPECT_EQ(fx.row(4), QStringLiteral("4||230.000|12.000|0.000"));
    EXPECT_TRUE(fx.dialogs.messages().isEmpty());
}

// The counter and the fields under the grid always show the current row: after a delete the row
// that took its place (or the new last one), and nothing at all for an axis without a grade line,
// also when the editor showed another project's axis before.
TEST(FormMODLIV, ThePanelShowsTheCurrentRowAfterADeleteAndNothingFromAnotherAxis)
{
    const QByteArray four = "[A@PROGETTO]\r\nNUMERO=4\r\nNo@1=1\r\nPROG@1=0\r\nQUOTA@1=100\r\nNo@2=2\r\nPROG@2=100\r\nQUOTA@2=101\r\n"
                            "No@3=3\r\nPROG@3=200\r\nQUOTA@3=103\r\nNo@4=4\r\nPROG@4=333.99\r\nQUOTA@4=105.5\r\n";
    struct Case {
        const char *name;
        int picked;
        QString counter, prog, level;
    };
    for (const Case &c : {Case{"a middle row", 2, "2/3", "200", "103"}, Case{"the last row", 4, "3/3", "200", "103"}}) {
        SCOPED_TRACE(c.name);
        TGradeFixture fx(four);
        fx.open(0);
        fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, c.picked);
        fx.dialogs.expectMessage(dialogs::Yes);
        fx.drive->click(QStringLiteral("del_butt"));
        ASSERT_EQ(fx.form.VertexCount(), 3);
        EXPECT_EQ(fx.drive->text(QStringLiteral("label_riga")), c.counter);
        EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_Prog")), c.prog);
        EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_N1")), c.level);
    }
    // A new row given up (the button released) takes its proposal with it.
    {
        TGradeFixture fx(four);
        fx.open(0);
        fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, 4);
        fx.drive->click(QStringLiteral("new_butt"));
        ASSERT_EQ(fx.drive->text(QStringLiteral("Edit_Prog")), QStringLiteral("343.990"));
        fx.drive->click(QStringLiteral("new_butt"));
        ASSERT_EQ(fx.form.VertexCount(), 4);
        EXPECT_EQ(fx.drive->text(QStringLiteral("label_riga")), QStringLiteral("4/4"));
        EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_Prog")), QStringLiteral("333.99"));
    }
    // Another project, an axis without a grade line: an empty panel and no slope.
    TGradeFixture fx(four);
    fx.open(0);
    fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, 4);
    ASSERT_EQ(fx.drive->text(QStringLiteral("Edit_Prog")), QStringLiteral("333.99"));
    // Nothing changed: closed without a question.
    fx.drive->click(QStringLiteral("esci_butt"));
    QTemporaryDir other;
    testsupport::writeBytes(other.filePath(QStringLiteral("ALTRO.TOP")), kTop);
    fx.form.ResetForFile(other.filePath(QStringLiteral("ALTRO.LIV")), &fx.sections);
    fx.form.EditAxis({0, 1, QStringLiteral("B"), 0});
    EXPECT_EQ(fx.form.VertexCount(), 0);
    EXPECT_EQ(fx.drive->text(QStringLiteral("label_riga")), QString());
    EXPECT_NE(fx.drive->text(QStringLiteral("Edit_Prog")), QStringLiteral("333.99"));
    EXPECT_NE(fx.drive->text(QStringLiteral("Edit_N1")), QStringLiteral("105.5"));
    EXPECT_EQ(fx.drive->find<foundation::TRedit>(QStringLiteral("edit_pend"))->Getvalore(), 0);
    EXPECT_TRUE(fx.dialogs.allUsed());
}

// Choosing an axis (the same again or another) while the grade line shown has changes asks
// first: Yes writes them, No gives them up; without a change nothing is asked.
TEST(FormMODLIV, ChoosingAnAxisAfterAChangeAsksBeforeTheRowsGo)
{
    const QString q = QStringLiteral("Vuoi salvare le modifiche ?");
    const QByteArray line = "[A@PROGETTO]\r\nNUMERO=2\r\nNo@1=1\r\nCOMMENTO@1=inizio\r\nPROG@1=0.000\r\nQUOTA@1=10.000\r\n"
                            "RAGGIO@1=0.000\r\nNo@2=2\r\nCOMMENTO@2=fine\r\nPROG@2=100.000\r\nQUOTA@2=11.000\r\nRAGGIO@2=0.000\r\n";
    for (const int answer : {dialogs::Yes, dialogs::No}) {
        SCOPED_TRACE(answer == dialogs::Yes ? "Yes" : "No");
        TGradeFixture fx(line);
        fx.open();
        fx.open();
        EXPECT_TRUE(fx.dialogs.messages().isEmpty());
        fx.drive->pickCell(QStringLiteral("gridMODSEZ"), 0, 2);
        fx.commit(QStringLiteral("100"), QStringLiteral("12"));
        ASSERT_EQ(fx.row(2), QStringLiteral("2|fine|100.000|12.000|0.000"));
        fx.dialogs.expectMessage(answer);
        fx.form.EditAxis({0, 2, QStringLiteral("B"), 1});
        EXPECT_EQ(fx.dialogs.messages(), QStringList{q});
        EXPECT_TRUE(fx.dialogs.allUsed());
        EXPECT_EQ(fx.form.windowTitle(), QStringLiteral("ASSE = B"));
        EXPECT_EQ(fx.form.VertexCount(), 0);
        const QByteArray file = testsupport::readBytes(fx.liv);
        if (answer == dialogs::Yes)
            EXPECT_TRUE(file.contains("PROG@2=100.000\r\nQUOTA@2=12.000\r\n")) << file.toStdString();
        else
            EXPECT_EQ(file, line);
        // Back on A: what the file holds, and nothing to ask.
        fx.form.EditAxis({0, 1, QStringLiteral("A"), 1});
        EXPECT_EQ(fx.row(2).section(u'|', 3, 3), answer == dialogs::Yes ? QStringLiteral("12.000") : QStringLiteral("11.000"));
        EXPECT_EQ(fx.dialogs.messages().size(), 1);
    }
}
