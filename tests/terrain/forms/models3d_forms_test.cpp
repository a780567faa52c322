// The 3D models list and the model vertices editor: rows, picks, the model's drawing, the
// models file, and the platform model built, stored and measured from the editor.
#include "terrain_forms_fixture.h"

#include "foundation/widgets/StringGrid.h"
#include "platform/widgets/winmsg.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"
#include "terrain/core/dtm_eng.h"
#include "terrain/forms/FormModelli3D.h"
#include "terrain/forms/FormVertici_Modelli3D.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using platform::dialogs::Kind;
using terrainforms::TBookDouble;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;

namespace {

QStringList modelGridRows(const foundation::TStringGrid *g, int columns)
{
    QStringList out;
    for (int r = 1; r < g->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << g->Cells(c, r);
        out << cells.join(u':');
    }
    return out;
}

int callsStartingWith(const TRecordingKelvast &cad, const QString &prefix)
{
    int n = 0;
    for (const QString &call : cad.Calls)
        n += call.startsWith(prefix) ? 1 : 0;
    return n;
}

// The recording double that also keeps the head of each group it starts, so that a test can
// tell what the drawing still shows after groups were erased.
struct TGroupsKelvast : TRecordingKelvast {
    std::vector<std::pair<int32_t, qsizetype>> starts; // head, index of its call
    int32_t Nuovo_Blocco(const QString &name, int32_t owner, int32_t layer, int32_t mode, int32_t *value) override
    {
        int32_t head = 0;
        const int32_t st = TRecordingKelvast::Nuovo_Blocco(name, owner, layer, mode, &head);
        starts.emplace_back(head, Calls.size() - 1);
        if (value)
            *value = head;
        return st;
    }
    // The lines on the layer that the drawing shows after the calls so far: a group erased takes
    // its lines along, a new drawing all of them.
    int shownLines(int layer) const
    {
        std::map<int32_t, int> byGroup; // group 0: lines outside every group
        int32_t group = 0;
        auto start = starts.begin();
        for (qsizetype i = 0; i < Calls.size(); ++i) {
            const QString &call = Calls[i];
            const QString args = call.section(u'(', 1).chopped(1);
            if (start != starts.end() && start->second == i)
                group = (start++)->first;
            else if (call.startsWith(QStringLiteral("Fine_Blocco")))
                group = 0;
            else if (call.startsWith(QStringLiteral("Elimina_Gruppo_entita(")))
                byGroup.erase(args.toInt());
            else if (call.startsWith(QStringLiteral("Nuovo_disegno")))
                byGroup.clear();
            else if (call.startsWith(QStringLiteral("traccia_retta(")) && args.section(QStringLiteral(", "), 6, 6).toInt() == layer)
                ++byGroup[group];
        }
        int n = 0;
        for (const auto &[g, lines] : byGroup)
            n += lines;
        return n;
    }
};

struct TModelsFixture {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString file;
    TGroupsKelvast cad;
    TBookDouble book;
    terrain::TFormModelli3D list;
    terrain::TFormVertici_Modelli3D vertices;
    std::unique_ptr<FormDriver> driveList, driveVertices;

    explicit TModelsFixture(const QByteArray &bytes = QByteArray())
    {
        file = dir.filePath(QStringLiteral("PRJ.MODELLI3D"));
        if (!bytes.isEmpty())
            testsupport::writeBytes(file, bytes);
        for (int i = 1; i <= 6; ++i)
            book.add(QStringLiteral("P%1").arg(i), 10.0 * i, 5.0 * (i % 2), 100.0 + i);
        book.cad = &cad;
        cad.RealDecimals = 3;
        testsupport::AttachChannel(cad);
        list.AttachCad(&cad);
        vertices.AttachCad(&cad);
        list.ResetForFile(file);
        list.LoadModels(false);
        vertices.ResetForFile(file, false, &list, &book);
        list.SetOnModelChosen([this](const foundation::TSurveyContour &m) { return vertices.EditModel(m); });
    }
    // A driver of the window, made the active one.
    FormDriver &L()
    {
        driveList = std::make_unique<FormDriver>(&list);
        return *driveList;
    }
    FormDriver &V()
    {
        driveVertices = std::make_unique<FormDriver>(&vertices);
        return *driveVertices;
    }
    QString section(const QString &name) const
    {
        const QString text = QString::fromLatin1(testsupport::readBytes(file));
        const qsizetype at = text.indexOf(QStringLiteral("[") + name + QStringLiteral("]\r\n"));
        if (at < 0)
            return QString();
        const qsizetype end = text.indexOf(QStringLiteral("\r\n["), at + 1);
        QString found = text.mid(at, end < 0 ? -1 : end - at);
        if (found.endsWith(QStringLiteral("\r\n\r\n")))
            found.chop(2);
        return found;
    }
    void confirmName(const QString &name)
    {
        L().setText(QStringLiteral("Edit_Nome"), name);
        driveList->pressKey(Qt::Key_Return);
    }
};

} // namespace

TEST(ModelsList, NewRowsAreProposedCheckedAndSavedAtOnce)
{
    TModelsFixture f;
    f.list.show();
    f.L().click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.L().text(QStringLiteral("Edit_Nome")), QStringLiteral("Area1"));
    f.L().setText(QStringLiteral("Edit_commento"), QStringLiteral("quota 10"));
    f.confirmName(QStringLiteral("Area1"));
    EXPECT_EQ(f.section(QStringLiteral("AREE")),
              QStringLiteral("[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=Area1\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=quota 10\r\n"));
    // The row's drawing is an empty block until the vertices editor draws the model.
    EXPECT_EQ(f.cad.CallsOf(QStringLiteral("Nuovo_Blocco")), QStringList{QStringLiteral("Nuovo_Blocco(\"SEZIONE_TOPOG\", 0, 12, 0)")});

    struct Case {
        const char *name, *message;
    };
    const Case refused[] = {{"area1", "Esiste gia una MODELLO con lo stesso nome"},
                            {"Aree", "Nome del modello non valido"},
                            {"  ", "Nome del modello non valido"}};
    f.L().click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.L().text(QStringLiteral("Edit_Nome")), QStringLiteral("Area2"));
    for (const Case &c : refused) {
        f.dialogs.expectMessage();
        f.confirmName(QString::fromLatin1(c.name));
        EXPECT_EQ(f.dialogs.messages().last(), QString::fromLatin1(c.message)) << c.name;
    }
    f.confirmName(QStringLiteral("Piazzale"));
    EXPECT_EQ(modelGridRows(f.list.Grid(), 4), (QStringList{QStringLiteral("1:Area1:Modello3D:quota 10"),
                                                           QStringLiteral("2:Piazzale:Modello3D:")}));
    EXPECT_TRUE(f.section(QStringLiteral("AREE")).contains(QStringLiteral("NUM@=2\r\n")));
    EXPECT_TRUE(f.dialogs.allUsed());
}

TEST(ModelsList, ADeletedModelTakesItsOutlineAlongAndANewOneStartsEmpty)
{
    TModelsFixture f("[AREE]\r\nNUM@=2\r\nNo@1=1\r\nNOME@1=Area1\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=a\r\n"
                     "No@2=2\r\nNOME@2=Area2\r\nCAMPITO@2=Modello3D\r\nDESCRIZIONE@2=b\r\n\r\n"
                     "[Area1]\r\nNUM@=2\r\nVERTICE1=P1\r\nTIPOLINEA1=NERA CONTINUA\r\nVERTICE2=P2\r\nTIPOLINEA2=NERA CONTINUA\r\n\r\n"
                     "[Area2]\r\nNUM@=1\r\nVERTICE1=P3\r\nTIPOLINEA1=NERA CONTINUA\r\n");
    QFile::copy(f.file, f.dir.filePath(QStringLiteral("PRJ##Area1.OBJDTM3D")));
    f.list.show();
    f.L().pickCell(QStringLiteral("gridPolig"), 1, 1);
    f.dialogs.expectMessage(platform::dialogs::Yes);
    f.L().click(QStringLiteral("del_butt"));
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Saranno cancellate le righe n° 1 ; 1?  "));
    EXPECT_TRUE(f.section(QStringLiteral("Area1")).isEmpty());
    EXPECT_FALSE(f.section(QStringLiteral("Area2")).isEmpty());
    EXPECT_TRUE(f.section(QStringLiteral("AREE")).contains(QStringLiteral("NUM@=1\r\nNo@1=1\r\nNOME@1=Area2\r\n")));
    // Its stored build goes with it: a later model of the name measures none.
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("PRJ##Area1.OBJDTM3D"))));

    // The same name again opens on no vertices.
    f.L().pickCell(QStringLiteral("gridPolig"), 1, 1);
    f.L().click(QStringLiteral("new_butt"));
    f.confirmName(QStringLiteral("Area1"));
    f.L().pickCell(QStringLiteral("gridPolig"), 1, 2);
    f.L().click(QStringLiteral("butt_FormVerticiArea"));
    EXPECT_TRUE(f.vertices.isVisible());
    EXPECT_EQ(f.vertices.windowTitle(), QStringLiteral("Area : Area1"));
    EXPECT_EQ(f.vertices.Vertices().Count(), 0);
}

TEST(ModelVertices, PicksAddCoordinateVerticesAndTheModelIsDrawnAsOneBlock)
{
    TModelsFixture f("[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=M\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=Piazzale\r\n");
    f.list.show();
    f.L().pickCell(QStringLiteral("gridPolig"), 1, 1);
    f.L().click(QStringLiteral("butt_FormVerticiArea"));
    ASSERT_TRUE(f.vertices.isVisible());
    f.V().chooseItem(QStringLiteral("Lista_penne"), QStringLiteral("ROSSA TRATTO"));
    f.V().click(QStringLiteral("new_butt"));
    ASSERT_EQ(f.cad.CountOf(QStringLiteral("Inizia_Input_Punti")), 1);
    EXPECT_TRUE(f.cad.CallsOf(QStringLiteral("Inizia_Input_Punti"))[0].contains(
        QStringLiteral("-1, 1, 1000000, 40, \"Sagoma spianamento\", \"Primo vertice|Altro Vertice\"")));
    f.cad.PressMouse(0.00049, 0, 10);
    EXPECT_EQ(callsStartingWith(f.cad, QStringLiteral("Nuovo_Blocco(\"MODELLI3D")), 0); // one vertex is no drawing
    f.cad.PressMouse(20, 0, 10.25);
    f.cad.Calls.clear();
    f.cad.PressMouse(20, 30, 10.5);
    f.cad.SendCode(f.cad.InputReceiver, 253);
    EXPECT_EQ(modelGridRows(f.vertices.Grid(), 3),
              (QStringList{QStringLiteral("1:=0.000,0.000,10.000:ROSSA TRATTO"), QStringLiteral("2:=20.000,0.000,10.250:ROSSA TRATTO"),
                           QStringLiteral("3:=20.000,30.000,10.500:ROSSA TRATTO")}));
    // Every point went to the book first, as a pick.
    EXPECT_TRUE(f.book.calls.contains(QStringLiteral("Edit_ricevKeyPress(41)")));
    QStringList drawing;
    bool inBlock = false;
    for (const QString &call : f.cad.Calls) {
        inBlock = inBlock || call.startsWith(QStringLiteral("Nuovo_Blocco"));
        if (inBlock)
            drawing << call;
        if (call.startsWith(QStringLiteral("Fine_Blocco")))
            break;
    }
    EXPECT_EQ(drawing, (QStringList{QStringLiteral("Nuovo_Blocco(\"MODELLI3D_TOPOG\", 0, 14, 0)"),
                                    QStringLiteral("traccia_retta(0.000, 0.000, 10.000, 20.000, 0.000, 10.250, 45, 0)"),
                                    QStringLiteral("traccia_retta(20.000, 0.000, 10.250, 20.000, 30.000, 10.500, 45, 0)"),
                                    QStringLiteral("traccia_retta(20.000, 30.000, 10.500, 0.000, 0.000, 10.000, 45, 0)"),
                                    QStringLiteral("traccia_Testo(13.333, 10.000, 0.000, \"Piazzale\", 2.000, 0.000, true, 45, 0)"),
                                    QStringLiteral("Fine_Blocco(0)")}));
    // The list keeps the block of its row, so a pick on the drawing selects the model.
    EXPECT_GT(f.list.List().RowGroup(1), 0);
    EXPECT_EQ(f.vertices.DrawnGroup(), f.list.List().RowGroup(1));

    // A pick with the snap to the points book takes the nearest point's name.
    f.V().tick(QStringLiteral("FlagCoordinate"));
    f.V().click(QStringLiteral("new_butt"));
    f.cad.PressMouse(29.5, 5.2, 0);
    f.cad.SendCode(f.cad.InputReceiver, 253);
    EXPECT_EQ(f.vertices.Vertices().Vertex(4), QStringLiteral("P3"));

    // Typed vertices are checked before they are kept.
    struct Case {
        const char *text, *message;
    };
    const Case refused[] = {{"p3", "Esiste gia un Vertice con lo stesso nome"},
                            {"=20.000, 30.000, 10.500", "Esiste gia un Vertice con lo stesso nome"},
                            {"Q9", "Vertice inesistente"},
                            {"=x,1,2", "Vertice inesistente"}};
    for (const Case &c : refused) {
        f.V().pickCell(QStringLiteral("gridVert"), 1, 1);
        f.V().setText(QStringLiteral("Edit_VERTICE"), QString::fromLatin1(c.text));
        f.dialogs.expectMessage();
        f.V().pressKey(Qt::Key_Return);
        EXPECT_EQ(f.dialogs.messages().last(), QString::fromLatin1(c.message)) << c.text;
    }
    EXPECT_EQ(f.vertices.Vertices().Vertex(1), QStringLiteral("=0.000,0.000,10.000"));

    // The refused text stands until another row is shown; then closing saves the outline when
    // asked to.
    f.V().pickCell(QStringLiteral("gridVert"), 1, 2);
    f.dialogs.expectMessage(platform::dialogs::Yes);
    f.V().click(QStringLiteral("esci_butt"));
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Vuoi salvare le modifiche ?"));
    EXPECT_FALSE(f.vertices.isVisible());
    EXPECT_EQ(f.section(QStringLiteral("M")), QStringLiteral("[M]\r\nNUM@=4\r\nVERTICE1==0.000,0.000,10.000\r\nTIPOLINEA1=ROSSA TRATTO\r\n"
                                                             "VERTICE2==20.000,0.000,10.250\r\nTIPOLINEA2=ROSSA TRATTO\r\n"
                                                             "VERTICE3==20.000,30.000,10.500\r\nTIPOLINEA3=ROSSA TRATTO\r\n"
                                                             "VERTICE4=P3\r\nTIPOLINEA4=ROSSA TRATTO\r\n"));
    EXPECT_TRUE(f.book.calls.contains(QStringLiteral("SavePointBook")));
    EXPECT_TRUE(f.dialogs.allUsed());
}

// Mended: with "Input da Cad" off, "Nuovo" still started the CAD window's point input and a
// pick became a vertex. The switch off takes nothing from the CAD window; typed vertices go in.
TEST(ModelVertices, WithTheCadSwitchOffNothingComesFromTheCadWindow)
{
    TModelsFixture f("[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=M\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=Piazzale\r\n");
    f.vertices.EditModel(f.list.GetModelRow(1));
    FormDriver &d = f.V();
    d.click(QStringLiteral("cad_butt"));
    ASSERT_FALSE(d.find<QToolButton>(QStringLiteral("cad_butt"))->isChecked());
    f.cad.Calls.clear();
    d.click(QStringLiteral("new_butt"));
    EXPECT_EQ(f.cad.CountOf(QStringLiteral("Inizia_Input_Punti")), 0);
    f.cad.PressMouse(20, 0, 10);
    // Whatever reaches the receiver is left alone: a point, a pick, the end of an input.
    const auto receiver = platform::winmsg::handleOf(d.find<QWidget>(QStringLiteral("Edit_ricev")));
    for (int code : {40, 41, 253})
        f.cad.SendCode(receiver, code);
    EXPECT_TRUE(f.book.calls.filter(QStringLiteral("Edit_ricevKeyPress")).isEmpty());
    EXPECT_EQ(modelGridRows(f.vertices.Grid(), 2), QStringList{QStringLiteral("1: ")});
    d.typeKeys(QStringLiteral("P3"));
    d.pressKey(Qt::Key_Return);
    d.click(QStringLiteral("new_butt"));
    EXPECT_EQ(modelGridRows(f.vertices.Grid(), 2), QStringList{QStringLiteral("1:P3")});
    EXPECT_TRUE(f.dialogs.messages().isEmpty()) << f.dialogs.messages().join(u'|').toStdString();
}

TEST(ModelVertices, CornersAreTypedReorderedAndDeletedAsInTheOtherVertexEditors)
{
    TModelsFixture f("[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=M\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=Piazzale\r\n");
    f.book.current = 1; // the points book proposes its current point for each new vertex
    f.vertices.EditModel(f.list.GetModelRow(1));
    FormDriver &d = f.V();
    // Four corners typed after "Nuovo", each confirmed with "Conferma" or Return: the name typed
    // replaces the proposal, and the input goes on after the row just confirmed.
    d.click(QStringLiteral("new_butt"));
    EXPECT_EQ(d.text(QStringLiteral("Edit_VERTICE")), QStringLiteral("P1"));
    d.typeKeys(QStringLiteral("P3"));
    d.click(QStringLiteral("RETURN_BUTT"));
    d.typeKeys(QStringLiteral("P5"));
    d.pressKey(Qt::Key_Return);
    d.typeKeys(QStringLiteral("P2"));
    d.click(QStringLiteral("RETURN_BUTT"));
    d.typeKeys(QStringLiteral("=70,80,90"));
    d.pressKey(Qt::Key_Return);
    d.click(QStringLiteral("new_butt")); // the input ends: its new row goes
    const QStringList typed{QStringLiteral("1:P3:NERA CONTINUA"), QStringLiteral("2:P5:NERA CONTINUA"), QStringLiteral("3:P2:NERA CONTINUA"),
                            QStringLiteral("4:=70,80,90:NERA CONTINUA")};
    EXPECT_EQ(modelGridRows(f.vertices.Grid(), 3), typed);
    EXPECT_EQ(d.text(QStringLiteral("label_riga")), QStringLiteral("4/4"));
    EXPECT_TRUE(f.dialogs.messages().isEmpty()) << f.dialogs.messages().join(u'|').toStdString();

    // P2 belongs after P3: deleted where it is, inserted after row 1.
    d.pickCell(QStringLiteral("gridVert"), 1, 3);
    f.dialogs.expectMessage(platform::dialogs::Yes);
    d.pressKey(Qt::Key_Delete);
    EXPECT_EQ(f.dialogs.messages().last(), QStringLiteral("Saranno cancellate le righe n° 3 ; 3?  "));
    d.pickCell(QStringLiteral("gridVert"), 1, 1);
    d.pressKey(Qt::Key_Insert);
    d.typeKeys(QStringLiteral("p2"));
    d.pressKey(Qt::Key_Return);
    d.click(QStringLiteral("new_butt"));
    EXPECT_EQ(modelGridRows(f.vertices.Grid(), 3),
              (QStringList{QStringLiteral("1:P3:NERA CONTINUA"), QStringLiteral("2:p2:NERA CONTINUA"), QStringLiteral("3:P5:NERA CONTINUA"),
                           QStringLiteral("4:=70,80,90:NERA CONTINUA")}));

    // Deleting while a new row is open drops that row only, without a question.
    d.click(QStringLiteral("new_butt"));
    ASSERT_EQ(f.vertices.Grid()->RowCount(), 6);
    d.click(QStringLiteral("del_butt"));
    EXPECT_EQ(f.vertices.Grid()->RowCount(), 5);
    EXPECT_EQ(f.dialogs.messages().size(), 1);

    f.dialogs.expectMessage(platform::dialogs::Yes);
    d.click(QStringLiteral("esci_butt"));
    EXPECT_EQ(f.section(QStringLiteral("M")), QStringLiteral("[M]\r\nNUM@=4\r\nVERTICE1=P3\r\nTIPOLINEA1=NERA CONTINUA\r\n"
                                                             "VERTICE2=p2\r\nTIPOLINEA2=NERA CONTINUA\r\n"
                                                             "VERTICE3=P5\r\nTIPOLINEA3=NERA CONTINUA\r\n"
                                                             "VERTICE4==70,80,90\r\nTIPOLINEA4=NERA CONTINUA\r\n"));
    EXPECT_TRUE(f.dialogs.allUsed());
}

TEST(ModelVertices, DroppedBookRowsTheShiftInZAndAModelOfAnotherStyle)
{
    TModelsFixture f("[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=M\r\nCAMPITO@1=Altro\r\nDESCRIZIONE@1=d\r\n");
    foundation::TSurveyContour m = f.list.GetModelRow(1);
    m.style = 1; // no style of the list: only the empty block is drawn
    f.vertices.EditModel(m);
    ASSERT_TRUE(terrainforms::dropBookRows(f.vertices.Grid()->viewport(), {1, 2, 3}));
    EXPECT_EQ(callsStartingWith(f.cad, QStringLiteral("traccia_")), 0);
    EXPECT_EQ(callsStartingWith(f.cad, QStringLiteral("Nuovo_Blocco(\"MODELLI3D_TOPOG\"")), 1);
    // Dropped twice: every point is there already.
    for (int i = 0; i < 3; ++i)
        f.dialogs.expectMessage();
    terrainforms::dropBookRows(f.vertices.Grid()->viewport(), {1, 2, 3});
    EXPECT_EQ(f.dialogs.messages(), QStringList(3, QStringLiteral("Esiste gia un Vertice con lo stesso nome")));

    f.V().setText(QStringLiteral("TraslaDz"), QStringLiteral("-0.25"));
    f.V().click(QStringLiteral("butt_traslaDz"));
    EXPECT_EQ(modelGridRows(f.vertices.Grid(), 3),
              (QStringList{QStringLiteral("1:=10.000,5.000,100.750:NERA CONTINUA"), QStringLiteral("2:=20.000,0.000,101.750:NERA CONTINUA"),
                           QStringLiteral("3:=30.000,5.000,102.750:NERA CONTINUA")}));
}

TEST(ModelVertices, APlatformBuiltOnASupportModelIsMeasuredAgainstIt)
{
    // A flat terrain at 8 m, and a 20 x 20 m platform at 10 m with slopes of 0.66 down to it:
    // its fill is the frustum h/3 (A1 + A2 + sqrt(A1 A2)).
    TModelsFixture f("[AREE]\r\nNUM@=2\r\nNo@1=1\r\nNOME@1=Terreno\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=t\r\n"
                     "No@2=2\r\nNOME@2=Piazzale\r\nCAMPITO@2=Modello3D\r\nDESCRIZIONE@2=p\r\n\r\n"
                     "[Terreno]\r\nNUM@=4\r\nVERTICE1==-100,-100,8\r\nVERTICE2==100,-100,8\r\nVERTICE3==100,100,8\r\nVERTICE4==-100,100,8\r\n\r\n"
                     "[Piazzale]\r\nNUM@=4\r\nVERTICE1==-10,-10,10\r\nVERTICE2==10,-10,10\r\nVERTICE3==10,10,10\r\nVERTICE4==-10,10,10\r\n");
    const QString terrainModel = f.dir.filePath(QStringLiteral("PRJ##Terreno.OBJDTM3D"));
    f.vertices.EditModel(f.list.GetModelRow(1));
    f.V().chooseItem(QStringLiteral("TipoCalcolo"), QStringLiteral("Senza scarpate"));
    f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
    ASSERT_TRUE(QFileInfo::exists(terrainModel));

    f.vertices.EditModel(f.list.GetModelRow(2));
    f.V().chooseItem(QStringLiteral("TipoCalcolo"), QStringLiteral("Con Scarpate"));
    f.dialogs.expectFile(terrainModel, 1);
    f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
    ASSERT_TRUE(QFileInfo::exists(f.dir.filePath(QStringLiteral("PRJ##Piazzale.OBJDTM3D"))));
    EXPECT_TRUE(f.dialogs.shown().last().filter.startsWith(QStringLiteral("Modelli 3D (*.OBJDTM3D)|*.OBJDTM3D")));

    f.dialogs.expectFile(terrainModel, 1);
    f.V().click(QStringLiteral("ButtCalcoloVolume"));
    ASSERT_TRUE(f.vertices.MemoLine(3).startsWith(QStringLiteral("Riporto="))) << f.vertices.MemoLine(3).toStdString();
    const double fill = f.vertices.MemoLine(3).mid(8).toDouble();
    const double a1 = 400, a2 = std::pow(20 + 2 * 2 / 0.66, 2);
    EXPECT_NEAR(fill, 2.0 / 3.0 * (a1 + a2 + std::sqrt(a1 * a2)), 0.005 * 1066.9);
    EXPECT_EQ(f.vertices.MemoLine(2), QStringLiteral("Scavo=0.000"));
    EXPECT_TRUE(f.vertices.isVisible());
    EXPECT_TRUE(f.dialogs.allUsed());

    // Without a support model nothing is built and nothing is stored.
    QFile::remove(f.dir.filePath(QStringLiteral("PRJ##Piazzale.OBJDTM3D")));
    f.dialogs.expect(Kind::OpenFile, {});
    f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("PRJ##Piazzale.OBJDTM3D"))));
}

// Mended: a model built ("Genera") and measured ("Volume") from changed vertices, then closed
// with "No": the vertices were given up, but the stored model of them stayed, the plan kept its
// slopes, the editor opened again showed the figures and "Volume" measured that model again. A
// build of rows given up goes with them: the stored model is the one before it (or none).
TEST(ModelVertices, ABuildOfVerticesGivenUpGoesWithThem)
{
    TModelsFixture f("[AREE]\r\nNUM@=2\r\nNo@1=1\r\nNOME@1=Terreno\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=t\r\n"
                     "No@2=2\r\nNOME@2=Piazzale\r\nCAMPITO@2=Modello3D\r\nDESCRIZIONE@2=p\r\n\r\n"
                     "[Terreno]\r\nNUM@=4\r\nVERTICE1==-100,-100,8\r\nVERTICE2==100,-100,8\r\nVERTICE3==100,100,8\r\nVERTICE4==-100,100,8\r\n\r\n"
                     "[Piazzale]\r\nNUM@=4\r\nVERTICE1==-10,-10,10\r\nVERTICE2==10,-10,10\r\nVERTICE3==10,10,10\r\nVERTICE4==-10,10,10\r\n");
    const QString terrainModel = f.dir.filePath(QStringLiteral("PRJ##Terreno.OBJDTM3D"));
    const QString pad = f.dir.filePath(QStringLiteral("PRJ##Piazzale.OBJDTM3D"));
    const QString record = f.dir.filePath(QStringLiteral("PRJ##Piazzale.ORIGINE3D"));
    f.vertices.EditModel(f.list.GetModelRow(1));
    f.V().chooseItem(QStringLiteral("TipoCalcolo"), QStringLiteral("Senza scarpate"));
    f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
    ASSERT_TRUE(QFileInfo::exists(terrainModel));
    const auto build = [&] {
        f.V().chooseItem(QStringLiteral("TipoCalcolo"), QStringLiteral("Con Scarpate"));
        f.dialogs.expectFile(terrainModel, 1);
        f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
        ASSERT_TRUE(QFileInfo::exists(pad));
    };
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "a model built before from the filed vertices" : "no model built before");
        ASSERT_TRUE(f.vertices.EditModel(f.list.GetModelRow(2)));
        if (earlier)
            ASSERT_NO_FATAL_FAILURE(build()); // from the vertices as filed: it stays
        const QByteArray before = QFileInfo::exists(pad) ? testsupport::readBytes(pad) : QByteArray();
        const QByteArray recordBefore = QFileInfo::exists(record) ? testsupport::readBytes(record) : QByteArray();
        f.V().pickCell(QStringLiteral("gridVert"), 1, 1);
        f.V().setText(QStringLiteral("Edit_VERTICE"), QStringLiteral("=-14,-10,10"));
        f.V().pressKey(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(build());
        ASSERT_NE(testsupport::readBytes(pad), before);
        ASSERT_GT(f.cad.shownLines(1), 0);
        f.dialogs.expectFile(terrainModel, 1);
        f.V().click(QStringLiteral("ButtCalcoloVolume"));
        ASSERT_TRUE(f.vertices.MemoLine(3).startsWith(QStringLiteral("Riporto="))) << f.vertices.MemoLine(3).toStdString();

        f.dialogs.expectMessage(platform::dialogs::No);
        f.V().click(QStringLiteral("esci_butt"));
        ASSERT_TRUE(f.dialogs.allUsed());
        EXPECT_FALSE(f.vertices.isVisible());
        EXPECT_EQ(QFileInfo::exists(pad), earlier);
        // The record of what the build was made from goes back with it.
        EXPECT_EQ(QFileInfo::exists(record), earlier);
        if (earlier) {
            EXPECT_EQ(testsupport::readBytes(pad), before);
            EXPECT_EQ(testsupport::readBytes(record), recordBefore);
        }
        EXPECT_EQ(f.cad.shownLines(1), 0) << "the slopes of the build given up are still drawn";
        EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".tvx-")).join(u' ').toStdString(), "");

        // Opened again: no figures of the build given up.
        ASSERT_TRUE(f.vertices.EditModel(f.list.GetModelRow(2)));
        EXPECT_FALSE(f.vertices.MemoLine(3).startsWith(QStringLiteral("Riporto="))) << f.vertices.MemoLine(3).toStdString();
        if (!earlier) {
            // "Volume" finds no model to measure.
            f.dialogs.expectFile(terrainModel, 1);
            f.dialogs.expectMessage();
            f.V().click(QStringLiteral("ButtCalcoloVolume"));
            ASSERT_TRUE(f.dialogs.allUsed());
            EXPECT_FALSE(f.vertices.MemoLine(3).startsWith(QStringLiteral("Riporto=")));
        }
        f.V().click(QStringLiteral("esci_butt"));
    }
}

// Mended: a model built and measured ("Genera", "Volume"), then deleted in the list, and a new
// model of its name opened: its window showed the deleted model's Area, Scavo, Riporto and shift,
// "Trasla" moved the new vertices by that shift, and the deleted model's LandXML stayed on disk.
// A model opens with no figures of another, and a deleted model takes every file of its build.
TEST(ModelVertices, ADeletedModelLeavesNeitherFiguresNorFilesToANewOneOfItsName)
{
    TModelsFixture f("[AREE]\r\nNUM@=2\r\nNo@1=1\r\nNOME@1=Terreno\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=t\r\n"
                     "No@2=2\r\nNOME@2=Piatta\r\nCAMPITO@2=Modello3D\r\nDESCRIZIONE@2=p\r\n\r\n"
                     "[Terreno]\r\nNUM@=4\r\nVERTICE1==-100,-100,8\r\nVERTICE2==100,-100,8\r\nVERTICE3==100,100,8\r\nVERTICE4==-100,100,8\r\n\r\n"
                     "[Piatta]\r\nNUM@=4\r\nVERTICE1==-10,-10,10\r\nVERTICE2==10,-10,10\r\nVERTICE3==10,10,10\r\nVERTICE4==-10,10,10\r\n");
    f.list.RowsWindows().Bind({{[&f] { return f.vertices.ShownModel(); }, [&f](const QString &name) { f.vertices.TakeModelName(name); },
                                foundation::CloseWindow(&f.vertices)}});
    const QString terrainModel = f.dir.filePath(QStringLiteral("PRJ##Terreno.OBJDTM3D"));
    const auto filesOf = [&f](const QString &model) {
        return QDir(f.dir.path()).entryList({QStringLiteral("PRJ##") + model + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    };
    f.vertices.EditModel(f.list.GetModelRow(1));
    f.V().chooseItem(QStringLiteral("TipoCalcolo"), QStringLiteral("Senza scarpate"));
    f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
    ASSERT_TRUE(QFileInfo::exists(terrainModel));

    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "the window closed before the delete" : "the window open on the model deleted");
        f.list.show();
        f.L().pickCell(QStringLiteral("gridPolig"), 1, 2);
        f.L().click(QStringLiteral("butt_FormVerticiArea"));
        ASSERT_TRUE(f.vertices.isVisible());
        if (f.vertices.Vertices().Count() == 0) {
            FormDriver &d = f.V();
            d.click(QStringLiteral("new_butt"));
            for (const char *corner : {"=-10,-10,10", "=10,-10,10", "=10,10,10", "=-10,10,10"}) {
                d.typeKeys(QString::fromLatin1(corner));
                d.pressKey(Qt::Key_Return);
            }
            d.click(QStringLiteral("new_butt"));
            ASSERT_EQ(f.vertices.Vertices().Count(), 4);
        }
        f.V().chooseItem(QStringLiteral("TipoCalcolo"), QStringLiteral("Con Scarpate"));
        f.dialogs.expectFile(terrainModel, 1);
        f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
        // Every file of the build is the model's: the stored model and its LandXML.
        ASSERT_TRUE(filesOf(QStringLiteral("Piatta")).contains(QStringLiteral("PRJ##Piatta.xml")));
        f.dialogs.expectFile(terrainModel, 1);
        f.V().click(QStringLiteral("ButtCalcoloVolume"));
        ASSERT_TRUE(f.vertices.MemoLine(3).startsWith(QStringLiteral("Riporto="))) << f.vertices.MemoLine(3).toStdString();
        ASSERT_NE(f.V().text(QStringLiteral("TraslaDz")), QStringLiteral("0.000"));
        if (closedFirst) {
            f.dialogs.expectMessage(platform::dialogs::Yes);
            f.V().click(QStringLiteral("esci_butt"));
            ASSERT_FALSE(f.vertices.isVisible());
        }

        f.L().pickCell(QStringLiteral("gridPolig"), 1, 2);
        f.dialogs.expectMessage(platform::dialogs::Yes);
        f.L().click(QStringLiteral("del_butt"));
        ASSERT_TRUE(f.dialogs.allUsed()) << f.dialogs.messages().join(u'|').toStdString();
        ASSERT_FALSE(f.vertices.isVisible());
        EXPECT_EQ(filesOf(QStringLiteral("Piatta")), QStringList()) << "the deleted model's build stays";

        f.L().pickCell(QStringLiteral("gridPolig"), 1, 1);
        f.L().click(QStringLiteral("new_butt"));
        f.confirmName(QStringLiteral("Piatta"));
        f.L().pickCell(QStringLiteral("gridPolig"), 1, 2);
        f.L().click(QStringLiteral("butt_FormVerticiArea"));
        ASSERT_TRUE(f.vertices.isVisible());
        ASSERT_EQ(f.vertices.Vertices().Count(), 0);
        for (int line = 1; line <= 3; ++line)
            EXPECT_FALSE(f.vertices.MemoLine(line).contains(u'=')) << f.vertices.MemoLine(line).toStdString();
        EXPECT_EQ(f.V().text(QStringLiteral("TraslaDz")), QStringLiteral("0.000"));
        // "Trasla" moves a new vertex by nothing.
        FormDriver &d = f.V();
        d.click(QStringLiteral("new_butt"));
        d.typeKeys(QStringLiteral("=1,2,3"));
        d.pressKey(Qt::Key_Return);
        d.click(QStringLiteral("new_butt"));
        d.click(QStringLiteral("butt_traslaDz"));
        EXPECT_EQ(f.vertices.Vertices().Vertex(1), QStringLiteral("=1.000,2.000,3.000"));
        f.dialogs.expectMessage(platform::dialogs::No);
        f.V().click(QStringLiteral("esci_butt"));
        ASSERT_TRUE(f.dialogs.allUsed());
    }
}

// Mended: each "Genera" drew its outline and slopes over those of the earlier runs, so that after
// a run answered "Sì" with slopes missing the support model the plan still showed the slopes of
// the run before. The plan shows what the stored model holds. The same cut support measures the
// platform with one corner off it, said in the singular.
TEST(ModelVertices, EveryBuildShowsTheSlopesTheStoredModelHolds)
{
    // A flat ground at 8 m, the same ground less the corner beyond the line y = x + 15, and a
    // 20 x 20 m platform at 10 m whose corner (-10, 10) lies beyond that line.
    TModelsFixture f("[AREE]\r\nNUM@=3\r\nNo@1=1\r\nNOME@1=Terreno\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=t\r\n"
                     "No@2=2\r\nNOME@2=Taglio\r\nCAMPITO@2=Modello3D\r\nDESCRIZIONE@2=c\r\n"
                     "No@3=3\r\nNOME@3=Piazzale\r\nCAMPITO@3=Modello3D\r\nDESCRIZIONE@3=p\r\n\r\n"
                     "[Terreno]\r\nNUM@=4\r\nVERTICE1==-100,-100,8\r\nVERTICE2==100,-100,8\r\nVERTICE3==100,100,8\r\nVERTICE4==-100,100,8\r\n\r\n"
                     "[Taglio]\r\nNUM@=5\r\nVERTICE1==-100,-100,8\r\nVERTICE2==100,-100,8\r\nVERTICE3==100,100,8\r\nVERTICE4==85,100,8\r\n"
                     "VERTICE5==-100,-85,8\r\n\r\n"
                     "[Piazzale]\r\nNUM@=4\r\nVERTICE1==-10,-10,10\r\nVERTICE2==10,-10,10\r\nVERTICE3==10,10,10\r\nVERTICE4==-10,10,10\r\n");
    const QString ground = f.dir.filePath(QStringLiteral("PRJ##Terreno.OBJDTM3D")), cut = f.dir.filePath(QStringLiteral("PRJ##Taglio.OBJDTM3D"));
    const QString pad = f.dir.filePath(QStringLiteral("PRJ##Piazzale.OBJDTM3D"));
    const auto edit = [&](int row) {
        f.list.show();
        f.L().pickCell(QStringLiteral("gridPolig"), 1, row);
        f.L().click(QStringLiteral("butt_FormVerticiArea"));
    };
    const auto build = [&](const char *kind) {
        f.V().chooseItem(QStringLiteral("TipoCalcolo"), QString::fromLatin1(kind));
        f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
        ASSERT_TRUE(f.dialogs.allUsed());
    };
    for (int row : {1, 2}) {
        edit(row);
        build("Senza scarpate");
    }
    ASSERT_TRUE(QFileInfo::exists(ground) && QFileInfo::exists(cut));
    // The slope lines shown, and the toes the stored platform holds (its points off the pad).
    const auto storedToes = [&] {
        terrain::TDtm_Eng stored;
        stored.Name = pad;
        EXPECT_TRUE(stored.LoadModel(0));
        int toes = 0;
        for (int32_t i = 1; i <= stored.PointCount; ++i)
            toes += std::max(std::fabs(stored.Points[static_cast<size_t>(i)].x), std::fabs(stored.Points[static_cast<size_t>(i)].y)) > 10.001;
        return toes;
    };

    edit(3);
    f.dialogs.expectFile(ground, 1);
    build("Con Scarpate");
    EXPECT_EQ(storedToes(), 16);
    EXPECT_EQ(f.cad.shownLines(1), 16);
    // On the cut ground the slopes of the far corner miss it: "Sì" stores the others, and the
    // plan shows those alone.
    f.dialogs.expectFile(cut, 1);
    f.dialogs.expectMessage(platform::dialogs::Yes);
    build("Con Scarpate");
    EXPECT_TRUE(f.dialogs.messages().last().contains(QStringLiteral("vertici della sagoma con la scarpata fuori: ")));
    const int toes = storedToes();
    EXPECT_GT(toes, 0);
    EXPECT_LT(toes, 16);
    EXPECT_EQ(f.cad.shownLines(1), toes);
    // "No" stores nothing and the plan stays as it was; without slopes there are none.
    f.dialogs.expectFile(cut, 1);
    f.dialogs.expectMessage(platform::dialogs::No);
    build("Con Scarpate");
    EXPECT_EQ(storedToes(), toes);
    EXPECT_EQ(f.cad.shownLines(1), toes);
    build("Senza scarpate");
    EXPECT_EQ(storedToes(), 0);
    EXPECT_EQ(f.cad.shownLines(1), 0);

    // The pad measured against the cut ground: one of its four corners is off it.
    f.dialogs.expectFile(cut, 1);
    f.dialogs.expectMessage(platform::dialogs::No);
    f.V().click(QStringLiteral("ButtCalcoloVolume"));
    ASSERT_TRUE(f.dialogs.allUsed());
    EXPECT_TRUE(f.dialogs.messages().last().contains(QStringLiteral("fuori per 12.500 mq di 400.000, con 1 punto di 4.")))
        << f.dialogs.messages().last().toStdString();
}

// Mended: a model built ("Genera") and measured ("Volume"), its outline then moved ("Trasla"):
// "Volume" gave the figures of the build as those of the outline, with no word, also after the
// moved outline was filed and the window opened again. The build records the outline it was
// made from; "Volume" names a build older than the outline the window holds, and measures it
// only on "Sì". Each source of the outline, changed and put back by hand, in turn.
TEST(ModelVertices, AModelMeasuredAfterItsOutlineMovedIsNamed)
{
    TModelsFixture f("[AREE]\r\nNUM@=3\r\nNo@1=1\r\nNOME@1=Terreno\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=t\r\n"
                     "No@2=2\r\nNOME@2=Piazzale\r\nCAMPITO@2=Modello3D\r\nDESCRIZIONE@2=p\r\n"
                     "No@3=3\r\nNOME@3=Altro\r\nCAMPITO@3=Modello3D\r\nDESCRIZIONE@3=a\r\n\r\n"
                     "[Terreno]\r\nNUM@=4\r\nVERTICE1==-100,-100,8\r\nVERTICE2==100,-100,8\r\nVERTICE3==100,100,8\r\nVERTICE4==-100,100,8\r\n\r\n"
                     "[Piazzale]\r\nNUM@=4\r\nVERTICE1==-10,-10,10\r\nVERTICE2==10,-10,10\r\nVERTICE3=P1\r\nVERTICE4==-10,10,10\r\n\r\n"
                     "[Altro]\r\nNUM@=3\r\nVERTICE1==50,50,9\r\nVERTICE2==60,50,9\r\nVERTICE3==60,60,9\r\n");
    f.book.points[0] = {QStringLiteral("P1"), 10, 10, 10, QString()};
    const QString terrainModel = f.dir.filePath(QStringLiteral("PRJ##Terreno.OBJDTM3D"));
    const QString record = f.dir.filePath(QStringLiteral("PRJ##Piazzale.ORIGINE3D"));
    f.vertices.EditModel(f.list.GetModelRow(1));
    f.V().chooseItem(QStringLiteral("TipoCalcolo"), QStringLiteral("Senza scarpate"));
    f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
    ASSERT_TRUE(QFileInfo::exists(terrainModel));
    const auto shift = [&](const char *dz) {
        f.V().setText(QStringLiteral("TraslaDz"), QString::fromLatin1(dz));
        f.V().click(QStringLiteral("butt_traslaDz"));
    };
    // "Volume" as the user answers it: `named` when a box names the build, answered `answer`.
    const auto volume = [&](bool named, int answer = platform::dialogs::No) {
        const qsizetype seen = f.dialogs.messages().size();
        if (named)
            f.dialogs.expectMessage(answer);
        if (!named || answer == platform::dialogs::Yes)
            f.dialogs.expectFile(terrainModel, 1);
        f.V().click(QStringLiteral("ButtCalcoloVolume"));
        EXPECT_TRUE(f.dialogs.allUsed());
        return f.dialogs.messages().size() > seen ? f.dialogs.messages().last() : QString();
    };

    f.vertices.EditModel(f.list.GetModelRow(2));
    f.V().chooseItem(QStringLiteral("TipoCalcolo"), QStringLiteral("Con Scarpate"));
    f.dialogs.expectFile(terrainModel, 1);
    f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
    ASSERT_TRUE(QFileInfo::exists(record));
    EXPECT_EQ(volume(false), QString());
    const QString fill = f.vertices.MemoLine(3);
    ASSERT_TRUE(fill.startsWith(QStringLiteral("Riporto="))) << fill.toStdString();

    // The other sources, each changed and put back: a points-book vertex, a vertex typed in,
    // a vertex more; and what does not reach the build: another model's outline, the slopes'
    // settings of the window (a setting of the next build), the file bound again.
    struct Change {
        const char *what;
        std::function<void()> change, undo;
        const char *named; // what the box says of the outline, or nothing
    } changes[] = {
        {"the book point of vertex 3 raised", [&] { f.book.points[0].Q = 10.5; }, [&] { f.book.points[0].Q = 10; },
         "vertici cambiati dopo la generazione: 3."},
        {"vertex 2 typed elsewhere",
         [&] {
             f.V().pickCell(QStringLiteral("gridVert"), 1, 2);
             f.V().setText(QStringLiteral("Edit_VERTICE"), QStringLiteral("=12,-10,10"));
             f.V().pressKey(Qt::Key_Return);
         },
         [&] {
             f.V().pickCell(QStringLiteral("gridVert"), 1, 2);
             f.V().setText(QStringLiteral("Edit_VERTICE"), QStringLiteral("=10,-10,10"));
             f.V().pressKey(Qt::Key_Return);
         },
         "vertici cambiati dopo la generazione: 2."},
        {"a fifth vertex",
         [&] {
             f.V().pickCell(QStringLiteral("gridVert"), 1, 4);
             f.V().click(QStringLiteral("new_butt"));
             f.V().typeKeys(QStringLiteral("=-12,0,10"));
             f.V().pressKey(Qt::Key_Return);
             f.V().click(QStringLiteral("new_butt"));
         },
         [&] {
             f.V().pickCell(QStringLiteral("gridVert"), 1, 5);
             f.dialogs.expectMessage(platform::dialogs::Yes);
             f.V().click(QStringLiteral("del_butt"));
         },
         "la sagoma aveva 4 vertici, ora ne ha 5."},
        {"the rows written as coordinates where they were, filed, another model's outline moved, the file bound again",
         [&] {
             shift("0");
             f.dialogs.expectMessage(platform::dialogs::Yes);
             f.V().click(QStringLiteral("esci_butt"));
             f.vertices.ResetForFile(f.file, false, &f.list, &f.book);
             ASSERT_TRUE(f.vertices.EditModel(f.list.GetModelRow(3)));
             shift("2");
             f.dialogs.expectMessage(platform::dialogs::Yes);
             f.V().click(QStringLiteral("esci_butt"));
             ASSERT_TRUE(f.vertices.EditModel(f.list.GetModelRow(2)));
         },
         [] {}, nullptr},
        {"the slopes' settings", [&] { f.V().setText(QStringLiteral("edit_PendRilevato"), QStringLiteral("1.5")); },
         [&] { f.V().setText(QStringLiteral("edit_PendRilevato"), QStringLiteral("0.66")); }, nullptr},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        const QString text = volume(c.named != nullptr);
        if (c.named)
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.named))) << text.toStdString();
        c.undo();
        EXPECT_EQ(volume(false), QString());
        EXPECT_EQ(f.vertices.MemoLine(3), fill);
        ASSERT_TRUE(f.dialogs.allUsed());
    }

    // The issue's path: moved by -0.840, twice, filed with "Sì" and opened again.
    shift("-0.840");
    const QString told = volume(true);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Il modello 3D \"Piazzale\" salvato è stato generato da un'altra sagoma: tutti i "
                                               "vertici spostati in quota di -0.840 dopo la generazione.")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("(Con Scarpate, pendenza 0.660, passo 5.000, supporto PRJ##Terreno)"))) << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("Calcolare comunque il volume del modello salvato ?")));
    shift("-0.840");
    f.dialogs.expectMessage(platform::dialogs::Yes);
    f.V().click(QStringLiteral("esci_butt"));
    ASSERT_TRUE(f.vertices.EditModel(f.list.GetModelRow(2)));
    EXPECT_TRUE(volume(true, platform::dialogs::Yes).contains(QStringLiteral("spostati in quota di -1.680")));
    EXPECT_EQ(f.vertices.MemoLine(3), fill) << "measured on Sì: the stored build's figures";

    // Put back by hand: nothing to name.
    shift("1.680");
    EXPECT_EQ(volume(false), QString());
    EXPECT_EQ(f.vertices.MemoLine(3), fill);

    // A new build of the moved outline is current; its fill is less (the pad 0.840 lower).
    shift("-0.840");
    f.dialogs.expectFile(terrainModel, 1);
    f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
    EXPECT_EQ(volume(false), QString());
    EXPECT_LT(f.vertices.MemoLine(3).mid(8).toDouble(), fill.mid(8).toDouble() - 100);

    // A copy of the project elsewhere: the record names no folder.
    f.dialogs.expectMessage(platform::dialogs::Yes);
    f.V().click(QStringLiteral("esci_butt"));
    QTemporaryDir copy;
    for (const QString &name : QDir(f.dir.path()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(f.dir.filePath(name), copy.filePath(name)));
    const QString copied = copy.filePath(QStringLiteral("PRJ.MODELLI3D"));
    f.list.ResetForFile(copied);
    f.list.LoadModels(false);
    f.vertices.ResetForFile(copied, false, &f.list, &f.book);
    ASSERT_TRUE(f.vertices.EditModel(f.list.GetModelRow(2)));
    f.dialogs.expectFile(copy.filePath(QStringLiteral("PRJ##Terreno.OBJDTM3D")), 1);
    f.V().click(QStringLiteral("ButtCalcoloVolume"));
    EXPECT_TRUE(f.dialogs.allUsed());
    EXPECT_TRUE(f.vertices.MemoLine(3).startsWith(QStringLiteral("Riporto=")));
}

// Mended: a pad whose outline is four points lying on the terrain model (not raised), built
// "Con Scarpate", was refused: "Il modello … non copre il lavoro: nessuna scarpata dei vertici
// della sagoma (…) lo incontra". A slope of no height meets the ground where it starts: the pad
// is built and measures nothing to dig or fill, as "Senza scarpate" gives.
TEST(ModelVertices, APadLyingOnTheGroundIsBuiltWithItsSlopes)
{
    // The ground: the plane 8 + 0.02 E (E from -100 to 100); the pad's corners are points of the
    // book on it, 30 m apart.
    TModelsFixture f("[AREE]\r\nNUM@=2\r\nNo@1=1\r\nNOME@1=Terreno\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=t\r\n"
                     "No@2=2\r\nNOME@2=Piazzale\r\nCAMPITO@2=Modello3D\r\nDESCRIZIONE@2=p\r\n\r\n"
                     "[Terreno]\r\nNUM@=4\r\nVERTICE1==-100,-100,6\r\nVERTICE2==100,-100,10\r\nVERTICE3==100,100,10\r\nVERTICE4==-100,100,6\r\n");
    f.book.add(QStringLiteral("A"), 0, 0, 8);
    f.book.add(QStringLiteral("B"), 30, 0, 8.6);
    f.book.add(QStringLiteral("C"), 30, 30, 8.6);
    f.book.add(QStringLiteral("D"), 0, 30, 8);
    const QString terrainModel = f.dir.filePath(QStringLiteral("PRJ##Terreno.OBJDTM3D"));
    f.vertices.EditModel(f.list.GetModelRow(1));
    f.V().chooseItem(QStringLiteral("TipoCalcolo"), QStringLiteral("Senza scarpate"));
    f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
    ASSERT_TRUE(QFileInfo::exists(terrainModel));

    f.vertices.EditModel(f.list.GetModelRow(2));
    FormDriver &d = f.V();
    d.click(QStringLiteral("new_butt"));
    for (const char *corner : {"A", "B", "C", "D"}) {
        d.typeKeys(QString::fromLatin1(corner));
        d.pressKey(Qt::Key_Return);
    }
    d.click(QStringLiteral("new_butt"));
    ASSERT_EQ(f.vertices.Vertices().Count(), 4);
    for (const char *kind : {"Con Scarpate", "Senza scarpate"}) {
        SCOPED_TRACE(kind);
        QFile::remove(f.dir.filePath(QStringLiteral("PRJ##Piazzale.OBJDTM3D")));
        f.V().chooseItem(QStringLiteral("TipoCalcolo"), QString::fromLatin1(kind));
        if (std::strcmp(kind, "Con Scarpate") == 0)
            f.dialogs.expectFile(terrainModel, 1);
        f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
        ASSERT_TRUE(f.dialogs.allUsed());
        EXPECT_EQ(f.dialogs.messages(), QStringList());
        ASSERT_TRUE(QFileInfo::exists(f.dir.filePath(QStringLiteral("PRJ##Piazzale.OBJDTM3D"))));
        f.dialogs.expectFile(terrainModel, 1);
        f.V().click(QStringLiteral("ButtCalcoloVolume"));
        ASSERT_TRUE(f.dialogs.allUsed());
        EXPECT_EQ(f.vertices.MemoLine(1), QStringLiteral("Area=900.000"));
        EXPECT_EQ(f.vertices.MemoLine(2), QStringLiteral("Scavo=0.000"));
        EXPECT_EQ(f.vertices.MemoLine(3), QStringLiteral("Riporto=0.000"));
    }
    f.dialogs.expectMessage(platform::dialogs::No);
    f.V().click(QStringLiteral("esci_butt"));
}

TEST(ModelsList, DamagedOrUnwritableFilesAreToldAndNothingIsHalfWritten)
{
    // A count beyond what the list holds: the rows there are read, the damage is told.
    {
        TModelsFixture f;
        testsupport::writeBytes(f.file, "[AREE]\r\nNUM@=9\r\nNo@1=1\r\nNOME@1=M1\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=a\r\n");
        f.dialogs.expectMessage();
        f.list.LoadModels(false);
        EXPECT_LT(f.list.ModelCount(), 9);
        EXPECT_EQ(f.list.GetModelRow(1).name, QStringLiteral("M1"));
        ASSERT_EQ(f.dialogs.messages().size(), 1);
        EXPECT_TRUE(f.dialogs.messages()[0].contains(QStringLiteral("NUM@"))) << f.dialogs.messages()[0].toStdString();
    }
    // A models file whose folder cannot be written: the confirmation says so.
    {
        TModelsFixture f;
        f.list.ResetForFile(f.dir.filePath(QStringLiteral("manca/PRJ.MODELLI3D")));
        f.list.show();
        f.L().click(QStringLiteral("new_butt"));
        f.dialogs.expectMessage();
        f.confirmName(QStringLiteral("Area1"));
        ASSERT_EQ(f.dialogs.messages().size(), 1);
        EXPECT_TRUE(f.dialogs.messages()[0].contains(QStringLiteral("manca"))) << f.dialogs.messages()[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("manca"))));
    }
    // A damaged support model: the build stops with the store's message and stores nothing.
    {
        TModelsFixture f("[AREE]\r\nNUM@=1\r\nNo@1=1\r\nNOME@1=Piazzale\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=p\r\n\r\n"
                         "[Piazzale]\r\nNUM@=3\r\nVERTICE1==0,0,10\r\nVERTICE2==10,0,10\r\nVERTICE3==10,10,10\r\n");
        const QString support = f.dir.filePath(QStringLiteral("ROTTO.OBJDTM3D"));
        testsupport::writeBytes(support, QByteArray("\x05\x00\x00\x00garbage", 11));
        f.vertices.EditModel(f.list.GetModelRow(1));
        f.dialogs.expectFile(support, 1);
        f.dialogs.expectMessage();
        f.V().click(QStringLiteral("Butt_Calcola_scarpe"));
        ASSERT_TRUE(f.dialogs.allUsed());
        EXPECT_TRUE(f.dialogs.messages().last().startsWith(QStringLiteral("File del modello danneggiato"))) << f.dialogs.messages().last().toStdString();
        EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("PRJ##Piazzale.OBJDTM3D"))));
        // The volume against it computes nothing, shows no totals and leaves the editor on screen.
        const QString fill = f.vertices.MemoLine(3);
        f.dialogs.expectFile(support, 1);
        f.dialogs.expectMessage();
        f.V().click(QStringLiteral("ButtCalcoloVolume"));
        EXPECT_TRUE(f.dialogs.allUsed());
        EXPECT_TRUE(f.dialogs.messages().last().startsWith(QStringLiteral("File del modello danneggiato")));
        EXPECT_EQ(f.vertices.MemoLine(3), fill);
        EXPECT_TRUE(f.vertices.isVisible());
        // Nor against one stored empty by a triangulation that failed: no listing, no totals.
        testsupport::writeBytes(support, QByteArray(44, '\0'));
        const QStringList before = QDir(f.dir.path()).entryList(QDir::Files);
        f.dialogs.expectFile(support, 1);
        f.dialogs.expectMessage();
        f.V().click(QStringLiteral("ButtCalcoloVolume"));
        EXPECT_TRUE(f.dialogs.allUsed());
        EXPECT_EQ(f.dialogs.messages().last(),
                  QStringLiteral("Calcolo dei volumi non eseguito\nDTM non generato: il modello non ha triangoli."));
        EXPECT_EQ(f.vertices.MemoLine(3), fill);
        EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files), before);
    }
}
