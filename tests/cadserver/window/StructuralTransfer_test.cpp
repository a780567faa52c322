// The exchange with the structural program in the CAD window: the structure, wires and
// substructure files written into its data folder and read back by ezdxf, the transfer commands
// typed into the client, the rigid body and the section outline drawn for the client.
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/d_vxk.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/cad_utility.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kelvast;
using namespace drawing;

namespace transfer_test {

// A hidden receiver of the client: it keeps the characters it is sent.
class TReceiverEdit : public QLineEdit
{
public:
    // Text piles up here until a test clears it, so tests that look at several messages empty it
    // between them.
    QString received;

protected:
    // The text is taken from the event, not from the field afterwards, because a line edit does
    // not insert a carriage return, and the messages end with one.
    void keyPressEvent(QKeyEvent *e) override
    {
        received += e->text();
        QLineEdit::keyPressEvent(e);
    }
};

// What ezdxf reads from an exchange file (tests/cadserver/window/structure_dxf.py).
QStringList readByEzdxf(const QString &path)
{
    // The script prints one entity per line, as kind, layer and coordinates, and empty lines are
    // dropped. A failing script is reported with its output but does not stop the test, so the
    // comparison that follows may fail as well.
    QString out;
    EXPECT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 " TVX_TESTS_DIR "/cadserver/window/structure_dxf.py ") + path, &out),
              0)
        << out.toStdString();
    return out.split(u'\n', Qt::SkipEmptyParts);
}

// Each test gets a window with its own temporary data folder and two receivers: the main one
// collects the bracketed commands, the other the sign that an input command has ended.
class StructuralTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.reset(TFormcad::CreateHosted(nullptr, false, 0));
        form->resize(900, 700);
        form->SetWindowBounds(0, 0, 900, 700);
        line = form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
        form->SetMainReceiver(platform::winmsg::handleOf(&mainReceiver));
        form->SetInputReceiver(platform::winmsg::handleOf(&inputReceiver), 1);
        ASSERT_TRUE(data.isValid());
        form->SetStructuralFolders(data.path(), QString());
        form->PrintCommandPrompt();
    }
    // The window goes first, while the receivers whose handles it was given and the data folder
    // still exist.
    void TearDown() override { form.reset(); }

    void click(const char *button) { form->findChild<QToolButton *>(QString::fromLatin1(button))->click(); }
    void enterPoint(const TRpoint &p)
    {
        // The prompt and the typed text share one field, so the part up to the first colon is kept
        // and the rest replaced: "Origine sottostruttura :" becomes "Origine sottostruttura
        // :10.000000,20.000000,0.000000". Without a colon indexOf gives -1 and the coordinates
        // stand alone.
        const QString current = line->currentText();
        line->setEditText(current.left(current.indexOf(u':') + 1) + QString::number(p.x, 'f', 6) + u',' + QString::number(p.y, 'f', 6) +
                          u',' + QString::number(p.z, 'f', 6));
        QTest::keyClick(line, Qt::Key_Return);
    }
    // Return on the bare prompt adds no point and so ends a command that takes any number of them.
    void pressEnter() { QTest::keyClick(line, Qt::Key_Return); }
    QString file(const char *name) const { return data.filePath(QString::fromLatin1(name)); }
    // Records stored from index `from` on, as "type layer".
    QStringList storedFrom(int32_t from) const
    {
        QStringList out;
        const TcadList &list = *form->Engine().Entities;
        // The last index is included, and positions without a record are passed over, so the list
        // can be shorter than the range.
        for (int32_t i = from; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i))
                out << QString::number(r->type()) + u' ' + QString::number(r->layer());
        return out;
    }
    // A finished command is deleted later, and no event loop runs between two lines of a test. The
    // pending deletions are therefore carried out here, before a test checks that Transfer() is
    // null.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QTemporaryDir data;
    TReceiverEdit mainReceiver, inputReceiver;
    std::unique_ptr<TFormcad> form;
    // Belongs to the form, so a test that replaces the form must look it up again or it would
    // point to a destroyed widget.
    QComboBox *line = nullptr;
};

} // namespace transfer_test

using transfer_test::readByEzdxf;
using transfer_test::StructuralTransfer;

TEST_F(StructuralTransfer, StructureWiresAndSubstructureGoToTheDataFolderAndTheClientIsTold)
{
    testsupport::ScriptedDialogs boxes;
    // The line ends at the two nodes, so the same coordinates can be followed through the three
    // files: as line and points in the structure, as points alone in the wires and as a shifted
    // line in the substructure.
    form->DrawLine({10, 20, 0}, {40, 60, 5}, 1, true);
    form->DrawNode({10, 20, 0}, 1, 1, 1, true);
    form->DrawNode({40, 60, 5}, 1, 2, 1, true);

    boxes.expectMessage();
    click("VXKexpDXF3d");
    EXPECT_EQ(mainReceiver.received, QStringLiteral("[DXF3D=]\r"));
    EXPECT_EQ(boxes.messages().last(), QStringLiteral("Esportazione di tutto il disegno effettuata"));
    const QStringList whole = readByEzdxf(file("SPAZ3D.DXF"));
    EXPECT_TRUE(whole.contains(QStringLiteral("LINE 1 10.000 20.000 0.000 40.000 60.000 5.000"))) << whole.join(u'\n').toStdString();
    EXPECT_TRUE(whole.contains(QStringLiteral("POINT 1 40.000 60.000 5.000")));

    // The receiver keeps adding, so without this the next comparison would still find the first
    // command in front.
    mainReceiver.received.clear();
    boxes.expectMessage();
    click("VXKfili_but");
    EXPECT_EQ(mainReceiver.received, QStringLiteral("[FILIDXF=]\r"));
    EXPECT_EQ(boxes.messages().last(), QStringLiteral("Esportazione  di n° 2 fili"));
    // The whole list is compared, not just searched: the wires file must hold the two nodes and
    // neither the line nor anything else.
    EXPECT_EQ(readByEzdxf(file("FILICAD.DXF")),
              QStringList({QStringLiteral("POINT 1 10.000 20.000 0.000"), QStringLiteral("POINT 1 40.000 60.000 5.000")}));
    EXPECT_EQ(form->Engine().Selection[0], 0);

    // The line alone, relative to the point picked as origin.
    form->Engine().EmptySelection();
    // Index 1 is the line, which was drawn before the nodes.
    form->Engine().AppendToList(form->Engine().Selection, 1);
    mainReceiver.received.clear();
    click("VXK_SubexpDXF3d");
    EXPECT_TRUE(line->currentText().contains(QStringLiteral("Origine sottostruttura :"))) << line->currentText().toStdString();
    // Entering the origin is what sets off the export, so the box has to be expected before the
    // point is typed.
    boxes.expectMessage();
    enterPoint({10, 20, 0});
    settle();
    EXPECT_EQ(mainReceiver.received, QStringLiteral("[SUBDXF3D=]\r"));
    EXPECT_EQ(boxes.messages().last(), QStringLiteral("Esportazione  di n° 1 entita"));
    // Both ends are taken relative to the origin (10, 20, 0): the first becomes 0, 0, 0 and the
    // second 40 - 10, 60 - 20, 5 - 0.
    EXPECT_EQ(readByEzdxf(file("SUBDXF3D.DXF")), QStringList({QStringLiteral("LINE 1 0.000 0.000 0.000 30.000 40.000 5.000")}));
    EXPECT_EQ(form->Transfer(), nullptr);
    EXPECT_TRUE(boxes.allUsed());

    // The import opens the structure written before in place of the drawing.
    form->ClearEntitiesOnly();
    // Unsaved work is not thrown away unasked.
    form->Engine().Modified = 1;
    // The modified mark makes the import ask first. After the answer No it still goes on, as the
    // single line counted below shows.
    boxes.expectMessage(platform::dialogs::No);
    click("VXKinDXF3d");
    int lines = 0;
    for (int32_t i = 0; i <= form->Engine().Entities->LastIndex(); ++i)
        if (const TEntityRecord *r = form->Engine().Entities->RecordAt(i); r && r->type() == etLine)
            ++lines;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(boxes.allUsed());
}

TEST_F(StructuralTransfer, WiresOfADrawingWithoutNodesLeaveNoEarlierFileBehind)
{
    testsupport::ScriptedDialogs boxes;
    // An earlier export is planted first. If it survived, the structural program would take the
    // old wires for those of the current drawing.
    QFile old(file("FILICAD.DXF"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an export of an earlier drawing");
    old.close();
    form->DrawLine({0, 0, 0}, {1, 1, 0}, 1, true);
    boxes.expectMessage();
    click("VXKfili_but");
    EXPECT_FALSE(QFile::exists(file("FILICAD.DXF")));
    // The client is told even when there are no wires, so it can learn that the file is gone.
    EXPECT_EQ(mainReceiver.received, QStringLiteral("[FILIDXF=]\r"));
    EXPECT_EQ(boxes.messages().last(), QStringLiteral("Esportazione  di n° 0 fili"));
}

TEST_F(StructuralTransfer, WithoutADataFolderNothingIsWrittenNorTyped)
{
    testsupport::ScriptedDialogs boxes;
    // This window is never given a folder. The main receiver is still connected, so that its
    // silence at the end means something.
    form.reset(TFormcad::CreateHosted(nullptr, false, 0));
    line = form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    form->SetMainReceiver(platform::winmsg::handleOf(&mainReceiver));
    form->DrawLine({0, 0, 0}, {1, 1, 0}, 1, true);
    // The two exports and the import must each refuse on their own, with one box for each click.
    for (const char *button : {"VXKexpDXF3d", "VXKfili_but", "VXKinDXF3d"}) {
        boxes.expectMessage();
        click(button);
        // The refusal says where the folder is named.
        const QString said = boxes.messages().last();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Cartella dei dati del programma strutturale non impostata"))) << button;
        EXPECT_TRUE(said.contains(QStringLiteral("MODIVAR")) && said.contains(QStringLiteral("[PROGRAMMI_ESTERNI]"))
                    && said.contains(QStringLiteral("CartellaDatiStrutturale")))
            << said.toStdString();
    }
    // The command line prompts again after each refusal.
    EXPECT_TRUE(line->currentText().startsWith(QStringLiteral("Command"))) << line->currentText().toStdString();
    EXPECT_TRUE(mainReceiver.received.isEmpty());
    // A relative name, so this looks in the working directory, where a file would land if the
    // empty folder were simply put in front of the name.
    EXPECT_FALSE(QFile::exists(QStringLiteral("SPAZ3D.DXF")));
    // The line is at index 1, so the count is 2, and the refused import has not replaced the
    // drawing.
    EXPECT_EQ(form->Engine().Entities->Count(), 2);
    EXPECT_TRUE(boxes.allUsed());
}

TEST_F(StructuralTransfer, RigidBodyAndSectionOutlineAreDrawnFilledAndReported)
{
    const struct {
        const char *button;
        const char *title;
        // Each entry is "type layer". In the section case, four nodes (5) come with three joining
        // lines (1), then 125 opens the fill, three outline lines follow and 124 closes it.
        QStringList records; // from the first record stored by the command
    } cases[] = {
        // Pole text, nodes 1..3, their joining lines, then the outline 2-3-4 filled with brush 7.
        {"buttEsportaCorpiRigidiSLQ", "Command:EXPCORPORIGIDOSLQ",
         {"2 1", "5 1", "5 1", "1 1", "5 1", "1 1", "125 0", "1 1", "1 1", "124 1"}},
        // Nodes 1..4 joined as they come, then the outline 1-2-3-4 filled.
        {"Butt_Vxk_sezioni", "Command:EXPSEZIONEVXK",
         {"5 1", "5 1", "1 1", "5 1", "1 1", "5 1", "1 1", "125 0", "1 1", "1 1", "1 1", "124 1"}},
    };
    // The same four corners of a 10 x 5 rectangle serve both commands, but the rigid body takes
    // the first as its pole, so only the other three become nodes.
    const TRpoint points[] = {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}};
    for (const auto &c : cases) {
        inputReceiver.received.clear();
        // The count is also the index the next record will get, so storedFrom sees only what this
        // command adds.
        const int32_t first = form->Engine().Entities->Count();
        click(c.button);
        EXPECT_TRUE(form->CommandHistory().contains(QString::fromLatin1(c.title))) << c.button;
        for (const TRpoint &p : points)
            enterPoint(p);
        pressEnter();
        settle();
        EXPECT_EQ(storedFrom(first), c.records) << c.button;
        // The last record is the one that closes the fill, and it carries the brush number checked
        // below.
        const TEntityRecord *fillEnd = form->Engine().Entities->RecordAt(form->Engine().Entities->LastIndex());
        ASSERT_NE(fillEnd, nullptr);
        EXPECT_EQ(fillEnd->byteAt(29), 7) << c.button;
        // Element 0 of the input points is a header: both x and y hold the number of points
        // entered, here 4.
        EXPECT_EQ(form->Engine().InputPoints[0].x, 4) << c.button;
        EXPECT_EQ(form->Engine().InputPoints[0].y, 4) << c.button;
        // A single character 253 tells the input receiver that the command is complete; the exact
        // comparison also rules out a second one.
        EXPECT_EQ(inputReceiver.received, QString(QChar(253))) << c.button;
        EXPECT_EQ(form->Transfer(), nullptr) << c.button;
        // Leaves the command line idle, so the next case starts from a fresh prompt.
        QTest::keyClick(line, Qt::Key_Escape);
    }
}

TEST_F(StructuralTransfer, FileDialogsStartInTheDataFolderUntilAFileWasOpened)
{
    testsupport::ScriptedDialogs boxes;
    boxes.expectMessage(platform::dialogs::Yes);
    // An empty answer cancels the dialog, so no file is opened and the save dialog that follows
    // must still start in the data folder.
    boxes.expectFile(platform::dialogs::Kind::OpenFile, QString());
    click("Apributt");
    boxes.expectFile(platform::dialogs::Kind::SaveFile, QString());
    click("Salvabutt");
    int files = 0;
    // The question asked before opening is recorded among the requests too, and it has no starting
    // path to compare.
    for (const platform::dialogs::Request &r : boxes.shown())
        if (r.kind != platform::dialogs::Kind::Message) {
            ++files;
            EXPECT_EQ(r.value, data.path() + u'/') << r.caption.toStdString();
        }
    // Makes sure the loop really compared both dialogs; with none recorded it would pass without
    // checking anything.
    EXPECT_EQ(files, 2);
    EXPECT_TRUE(boxes.allUsed());
}

TEST_F(StructuralTransfer, ExchangeCommandsStartTheirSteps)
{
    form->DrawLine({0, 0, 0}, {1, 1, 0}, 1, true);
    const struct {
        const char *button, *title, *prompt;
        uint16_t kind;
        // The substructure needs a single point, its origin, while the other two go on taking
        // vertices until they are ended.
        int maxPoints;
    } cases[] = {
        {"VXK_SubexpDXF3d", "Command:EXPSUBVXK", "Origine sottostruttura :", 256, 1},
        {"buttEsportaCorpiRigidiSLQ", "Command:EXPCORPORIGIDOSLQ", "Polo, punto di inserimento :", 129, 10000},
        {"Butt_Vxk_sezioni", "Command:EXPSEZIONEVXK", "Primo Vertice sezione :", 1, 10000},
    };
    for (const auto &c : cases) {
        // The selection is made anew for each case, because the substructure command exports what
        // is selected and an earlier case may have changed it.
        form->Engine().EmptySelection();
        form->Engine().AppendToList(form->Engine().Selection, 1);
        click(c.button);
        EXPECT_TRUE(form->CommandHistory().contains(QString::fromLatin1(c.title))) << c.button;
        EXPECT_TRUE(line->currentText().contains(QString::fromUtf8(c.prompt))) << c.button << " " << line->currentText().toStdString();
        EXPECT_EQ(form->InputActive(), 1) << c.button;
        EXPECT_EQ(form->RubberKind(), c.kind) << c.button;
        EXPECT_EQ(form->MaxPoints(), c.maxPoints) << c.button;
        EXPECT_TRUE(static_cast<bool>(form->RepeatAction)) << c.button;
        // Cancels the command just started, so the next button does not meet one that is still
        // waiting for a point.
        QTest::keyClick(line, Qt::Key_Escape);
    }
    EXPECT_TRUE(form->findChild<QToolButton *>(QStringLiteral("Snap_dinamico"))->isChecked());
}

// The data folder named on the environment variables' row is kept in the server's settings and
// taken by the window at once; the export then writes there. An emptied row forgets it.
TEST_F(StructuralTransfer, TheDataFolderIsNamedInTheVariablesAndKeptInTheSettings)
{
    testsupport::ScriptedDialogs boxes;
    // The window is made without SetStructuralFolders, so its folder can come only from the
    // variables dialog.
    form.reset(TFormcad::CreateHosted(nullptr, false, 0));
    line = form->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    form->PrintCommandPrompt();
    form->DrawLine({0, 0, 0}, {3, 4, 0}, 1, true);
    // The name contains a space, and the test never creates the folder, yet the exported file must
    // be found inside it.
    const QString folder = data.filePath(QStringLiteral("dati strutturali"));
    auto modivar = [&](const QString &text) {
        // The dialog opens inside the Return key sent below, so the handler is queued first, and
        // the text it refers to is still alive when it runs.
        boxes.expectForm(QStringLiteral("Dialogovariabili"), [&text](QDialog &d) {
            testsupport::FormDriver dd(&d);
            dd.pickCell(QStringLiteral("GrigliaVariabili"), 1, 14);
            // F2 opens the cell's editor and Ctrl+A selects the old value, so typing replaces it.
            // An empty text has no keys to type, hence Delete. Return then commits the cell before
            // OK closes the dialog.
            dd.pressKey(Qt::Key_F2);
            dd.pressKey(Qt::Key_A, Qt::ControlModifier);
            if (text.isEmpty())
                dd.pressKey(Qt::Key_Delete);
            else
                dd.typeKeys(text);
            dd.pressKey(Qt::Key_Return);
            dd.click(QStringLiteral("OKBtn"));
        });
        line->setEditText(line->currentText() + QStringLiteral("MODIVAR"));
        QTest::keyClick(line, Qt::Key_Return);
    };
    modivar(folder);
    EXPECT_EQ(drawing::StructuralDataFolderSetting(), folder);
    // The setting keeps the folder as it was typed, while the window holds it with a closing
    // slash, ready for a file name.
    EXPECT_EQ(form->StructuralDataFolder(), folder + u'/');
    boxes.expectMessage();
    click("VXKexpDXF3d");
    EXPECT_EQ(boxes.messages().last(), QStringLiteral("Esportazione di tutto il disegno effettuata"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/SPAZ3D.DXF")));

    modivar(QString());
    EXPECT_TRUE(drawing::StructuralDataFolderSetting().isEmpty());
    EXPECT_TRUE(form->StructuralDataFolder().isEmpty());
    // Emptying the row must take the key out of the settings file, not leave it there with an
    // empty value.
    EXPECT_FALSE(QString::fromLatin1(testsupport::readBytes(drawing::CadSettingsFileName())).contains(QStringLiteral("CartellaDatiStrutturale")));
    EXPECT_TRUE(boxes.allUsed());
}
