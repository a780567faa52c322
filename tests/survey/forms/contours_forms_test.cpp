// The contours list driven through its widgets, on a small ".ARE" file and the recording CAD
// double.
#include "foundation/core/BigIni.h"
#include "foundation/widgets/StringGrid.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/FormAree.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace survey;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;
namespace dialogs = platform::dialogs;

namespace {

const QByteArray kContours = "[AREE]\r\nNUM@=3\r\n"
                             "No@1=1\r\nNOME@1=Lotto\r\nCAMPITO@1=POLIGONO\r\nDESCRIZIONE@1=corte\r\n"
                             "No@2=2\r\nNOME@2=Fosso\r\nCAMPITO@2=DTM- APERTO\r\nDESCRIZIONE@2= \r\n"
                             "No@3=3\r\nNOME@3=Strada\r\nCAMPITO@3=CAMPITO\r\nDESCRIZIONE@3= \r\n"
                             "[Fosso]\r\nNUM@=2\r\nVERTICE1=A\r\nTIPOLINEA1=NERA CONTINUA\r\nVERTICE2=B\r\nTIPOLINEA2=NERA CONTINUA\r\n";

struct TListFixture {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString are;
    TRecordingKelvast cad;
    TFormAree form;
    std::unique_ptr<FormDriver> drive;

    TListFixture()
    {
        are = dir.filePath(QStringLiteral("PRJ.ARE"));
        testsupport::writeBytes(are, kContours);
        testsupport::AttachChannel(cad);
        form.AttachCad(&cad);
        form.ResetForFile(are);
        form.LoadContours(false);
        drive = std::make_unique<FormDriver>(&form);
    }
    foundation::TStringGrid *grid() const { return drive->find<foundation::TStringGrid>(QStringLiteral("gridPolig")); }
    QString row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << grid()->Cells(c, r);
        return cells.join(u'|');
    }
    QString stored(const QString &section, const QString &key) const
    {
        foundation::TBigIniFile ini(are);
        return ini.ReadString(section, key, QStringLiteral("-"));
    }
};

} // namespace

TEST(FormAree, NewContourIsConfirmedFromThePanelAndSaved)
{
    TListFixture fx;
    EXPECT_EQ(fx.drive->text(QStringLiteral("label_riga")), QStringLiteral("1/3"));
    fx.drive->pickCell(QStringLiteral("gridPolig"), 0, 1);
    fx.drive->pressKey(Qt::Key_Insert);
    EXPECT_EQ(fx.drive->focused()->objectName(), QStringLiteral("Edit_Nome"));
    EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_Nome")), QStringLiteral("Area2"));
    fx.drive->chooseItem(QStringLiteral("Lista_stili"), QStringLiteral("DTM FORO"));
    fx.drive->setText(QStringLiteral("Edit_commento"), QStringLiteral("pozzo"));
    fx.drive->pressKey(Qt::Key_Return);
    ASSERT_EQ(fx.form.ContourCount(), 4);
    EXPECT_EQ(fx.row(2), QStringLiteral("2|Area2|DTM FORO|pozzo"));
    EXPECT_EQ(fx.row(3), QStringLiteral("3|Fosso|DTM- APERTO| "));
    EXPECT_TRUE(fx.form.IsDtmHole(2));
    EXPECT_TRUE(fx.form.IsDtmEdge(3));
    // Saved at once, with an empty group made for the row.
    EXPECT_EQ(fx.stored(QStringLiteral("AREE"), QStringLiteral("NUM@")), QStringLiteral("4"));
    EXPECT_EQ(fx.stored(QStringLiteral("AREE"), QStringLiteral("NOME@2")), QStringLiteral("Area2"));
    EXPECT_EQ(fx.cad.CallsOf(QStringLiteral("Nuovo_Blocco")).value(0), QStringLiteral("Nuovo_Blocco(\"SEZIONE_TOPOG\", 0, 12, 0)"));
    EXPECT_GT(fx.form.GetContourRow(2).group, 0);
}

TEST(FormAree, DuplicateNamesAreRefusedWithoutRegardToCase)
{
    TListFixture fx;
    fx.drive->pickCell(QStringLiteral("gridPolig"), 0, 3);
    fx.dialogs.expectMessage();
    fx.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("LOTTO"));
    fx.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(fx.dialogs.messages().value(0), QStringLiteral("Esiste gia una AREA con lo stesso nome"));
    EXPECT_EQ(fx.row(3), QStringLiteral("3|Strada|CAMPITO| "));
    EXPECT_EQ(fx.drive->focused()->objectName(), QStringLiteral("Edit_Nome"));
}

TEST(FormAree, RenamedContourKeepsItsVertices)
{
    TListFixture fx;
    fx.drive->pickCell(QStringLiteral("gridPolig"), 0, 2);
    fx.drive->setText(QStringLiteral("Edit_Nome"), QStringLiteral("Canale"));
    fx.drive->pressKey(Qt::Key_Return);
    EXPECT_EQ(fx.stored(QStringLiteral("Canale"), QStringLiteral("VERTICE2")), QStringLiteral("B"));
    EXPECT_EQ(fx.stored(QStringLiteral("Fosso"), QStringLiteral("VERTICE2")), QStringLiteral("-"));
}

TEST(FormAree, DeletingRowsRenumbersAndErasesTheirGroups)
{
    TListFixture fx;
    fx.form.SetRowGroup(1, 11);
    fx.form.SetRowGroup(2, 12);
    fx.form.SetRowGroup(3, 13);
    fx.drive->pickCell(QStringLiteral("gridPolig"), 0, 2);
    fx.dialogs.expectMessage(dialogs::Yes);
    fx.drive->pressKey(Qt::Key_Delete);
    EXPECT_EQ(fx.dialogs.messages().value(0), QStringLiteral("Saranno cancellate le righe n° 2 ; 2?  "));
    ASSERT_EQ(fx.form.ContourCount(), 2);
    EXPECT_EQ(fx.row(2), QStringLiteral("2|Strada|CAMPITO| "));
    EXPECT_EQ(fx.form.GetContourRow(2).group, 13);
    EXPECT_EQ(fx.cad.CallsOf(QStringLiteral("Elimina_Gruppo_entita")), QStringList{QStringLiteral("Elimina_Gruppo_entita(12)")});
    // Not saved until the next confirm or close.
    EXPECT_EQ(fx.stored(QStringLiteral("AREE"), QStringLiteral("NUM@")), QStringLiteral("3"));
}

TEST(FormAree, PickInTheDrawingSelectsTheContourOfTheNearestGroup)
{
    TListFixture fx;
    fx.form.SetRowGroup(3, 77);
    fx.cad.NearestGroup = 77;
    fx.drive->pickCell(QStringLiteral("gridPolig"), 0, 1);
    fx.cad.PressMouse(5, 6, 0);
    EXPECT_EQ(fx.form.CurrentRow(), 3);
    EXPECT_EQ(fx.drive->text(QStringLiteral("Edit_Nome")), QStringLiteral("Strada"));
    fx.cad.NearestGroup = -1;
    fx.cad.PressMouse(50, 60, 0);
    EXPECT_EQ(fx.form.CurrentRow(), 3);
}

TEST(FormAree, ChosenContourGoesToTheHandler)
{
    TListFixture fx;
    TSurveyContour chosen;
    fx.form.SetOnContourChosen([&](const TSurveyContour &c) { chosen = c; });
    fx.drive->pickCell(QStringLiteral("gridPolig"), 0, 3);
    fx.drive->click(QStringLiteral("butt_FormVerticiArea"));
    EXPECT_EQ(chosen.name, QStringLiteral("Strada"));
    EXPECT_EQ(chosen.style, csHatched);
    EXPECT_EQ(chosen.number, 3);
}

TEST(FormAree, CadastralContoursBecomeOpenRows)
{
    TListFixture fx;
    const QString book = fx.dir.filePath(QStringLiteral("L.DAT"));
    testsupport::writeBytes(book, "0|x|\r\n6|recinto|\r\n7|4|A|B|C|A|NC|\r\n7|3|D|E|F|NC|\r\n7|0|G|NC|\r\n");
    fx.form.ResetForFile(fx.are);
    fx.dialogs.expectMessage();
    EXPECT_TRUE(fx.form.FindPregeoContours(book));
    EXPECT_EQ(fx.dialogs.messages().value(0), QStringLiteral(" Trovati n. 2 Contorni - Continuo la lettura dei vertici"));
    ASSERT_EQ(fx.form.ContourCount(), 2);
    EXPECT_EQ(fx.row(1), QStringLiteral("1|Area1|APERTO|recinto"));
    EXPECT_EQ(fx.row(2), QStringLiteral("2|Area2|APERTO|"));
    EXPECT_EQ(fx.stored(QStringLiteral("AREE"), QStringLiteral("NUM@")), QStringLiteral("2"));
}
