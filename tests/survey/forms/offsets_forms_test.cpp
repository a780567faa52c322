// The offsets editor driven through its widgets, with a points book window and the recording CAD
// double.
#include "foundation/core/BigIni.h"
#include "foundation/widgets/StringGrid.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/FormSquadri.h"
#include "survey/forms/formE_N_Q.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace survey;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;
using testsupport::TRecordingKelvast;
namespace dialogs = platform::dialogs;

namespace {

// Members are destroyed in reverse order: the driver goes first, then the form, the book it was
// given, and last the CAD double both are attached to. Keep this order when adding members.
struct TOffsetsFixture {
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QString top;
    TRecordingKelvast cad;
    TFormCoord book;
    TFormSquadri form;
    std::unique_ptr<FormDriver> drive;

    // V1 (0, 0) and V2 (0, 100) make a base line running due north, so a point's distance along it
    // reads directly as N and its offset to the right as E. The project file is written before the
    // form is reset onto it, and always holds a foreign key, TX@, by which tests see that other
    // sections survive.
    explicit TOffsetsFixture(const QByteArray &sets = {})
    {
        top = dir.filePath(QStringLiteral("PRJ.TOPOGRAFIA"));
        testsupport::writeBytes(top, "[ROTOTRASLAZIONE]\r\nTX@=1\r\n" + sets);
        cad.RealDecimals = 3;
        testsupport::AttachChannel(cad);
        book.AttachCad(&cad);
        book.ResetForFile(dir.filePath(QStringLiteral("PRJ.ENQ")), false);
        book.AddPoint(QStringLiteral("V1"), 0, false, QString(), 0, 0, 0);
        book.AddPoint(QStringLiteral("V2"), 0, false, QString(), 0, 100, 0);
        form.AttachCad(&cad);
        form.ResetForFile(top, false, &book);
        form.show();
        form.LoadOffsetSet(true);
        drive = std::make_unique<FormDriver>(&form);
        // Drawing done while loading is dropped, so a test sees only the calls it causes itself.
        cad.Calls.clear();
    }
    // Opens the file afresh on each call, so the answer is what was saved and not what the form
    // holds. A missing key gives "-", which cannot be confused with an empty value.
    QString stored(const QString &section, const QString &key)
    {
        foundation::TBigIniFile ini(top);
        return ini.ReadString(section, key, QStringLiteral("-"));
    }
    void enterPoint(const char *name, const char *d, const char *o)
    {
        drive->setText(QStringLiteral("Edit_punto"), QString::fromLatin1(name));
        drive->setText(QStringLiteral("Edit_D"), QString::fromLatin1(d));
        drive->setText(QStringLiteral("Edit_Sq"), QString::fromLatin1(o));
        drive->pressKey(Qt::Key_Return);
    }
};

// The set's name, "V1 , V2" with its spaces, is both the list entry and part of the section name,
// so the two must match exactly. Sets are numbered from 0 and points from 1. P1 and P2 share the
// distance 30 on opposite sides of the line.
const QByteArray kSet = "[LISTASQUADRI]\r\nSQUADRO@0=V1 , V2\r\n"
                        "[SQUADRO@V1 , V2]\r\nNUM@=2\r\nV1@=V1\r\nV2@=V2\r\nAngoloCorr@=0.00000\r\n"
                        "No1=1\r\nPunto1=P1\r\nDistanza1=30.000\r\nSquadro1=5.000\r\nDescrizione1=spigolo\r\n"
                        "No2=2\r\nPunto2=P2\r\nDistanza2=30.000\r\nSquadro2=-5.000\r\nDescrizione2=\r\n";

} // namespace

// Starts without any set: typing the two vertices is enough to create one, named after them.
TEST(FormSquadri, TypedPointGoesIntoTheBookAndIsDrawnSquareToTheBaseLine)
{
    TOffsetsFixture fx;
    fx.drive->setText(QStringLiteral("Edit_VERTICE1"), QStringLiteral("V1"));
    fx.drive->setText(QStringLiteral("Edit_VERTICE2"), QStringLiteral("V2"));
    EXPECT_EQ(fx.form.SetNames().value(0), QStringLiteral("V1 , V2"));
    fx.drive->pickCell(QStringLiteral("gridMisure"), 0, 0);
    fx.drive->pressKey(Qt::Key_Insert);
    EXPECT_EQ(fx.drive->focused()->objectName(), QStringLiteral("Edit_punto"));
    fx.enterPoint("P1", "30", "5");
    // The new-point button keeps rows coming; the second goes left of the line.
    fx.enterPoint("P2", "30", "-5");
    ASSERT_GE(fx.form.Set().Count(), 2);
    EXPECT_EQ(fx.form.Set().Row(2).name, QStringLiteral("P2"));
    const int p1 = fx.book.RowOfPointName(QStringLiteral("P1")), p2 = fx.book.RowOfPointName(QStringLiteral("P2"));
    // Book rows count from 1, so a result above 0 means the point was found.
    ASSERT_GT(p1, 0);
    ASSERT_GT(p2, 0);
    double E = 0, N = 0, Q = 0;
    fx.book.GetPointENQ(p1, E, N, Q);
    // 30 along the northward line and 5 to its right is E 5, N 30; the offset of -5 puts P2 at E
    // -5.
    EXPECT_NEAR(E, 5, 1e-9);
    EXPECT_NEAR(N, 30, 1e-9);
    fx.book.GetPointENQ(p2, E, N, Q);
    EXPECT_NEAR(E, -5, 1e-9);
    const QStringList calls = fx.cad.Calls.filter(QRegularExpression(QStringLiteral("^(Nuovo_Blocco|traccia_retta|Fine_Blocco)")));
    // Only the last five calls are compared, as earlier ones may belong to drawings made before P2
    // was complete. The final block has the base line, then one line per point from its foot at
    // (0, 30) out to the point.
    EXPECT_EQ(calls.mid(calls.size() - 5),
              (QStringList{QStringLiteral("Nuovo_Blocco(\"SQUADRI TOPOGRAFICI\", 0, 13, 0)"),
                           QStringLiteral("traccia_retta(0.000, 0.000, 0.000, 0.000, 100.000, 0.000, 13, 0)"),
                           QStringLiteral("traccia_retta(0.000, 30.000, 0.000, 5.000, 30.000, 0.000, 19, 0)"),
                           QStringLiteral("traccia_retta(0.000, 30.000, 0.000, -5.000, 30.000, 0.000, 19, 0)"),
                           QStringLiteral("Fine_Blocco(0)")}));
    // A name already in the set is refused.
    fx.dialogs.expectMessage();
    // Typed in lower case on purpose: p1 counts as the same name as P1.
    fx.enterPoint("p1", "1", "1");
    EXPECT_EQ(fx.dialogs.messages().value(0), QStringLiteral("Esiste gia un punto con lo stesso codice"));
}

// The angle turns the line clockwise from V1-V2, here from north to 100.5 gon. 30 along it is then
// about (29.999, -0.236); with the half gon lost it would be (30, 0).
TEST(FormSquadri, CorrectionAngleIsUsedWithItsDecimals)
{
    TOffsetsFixture fx(kSet);
    fx.drive->setText(QStringLiteral("edit_Angolo"), QStringLiteral("100.5"));
    // Leaving the field with Tab is what hands the typed angle to the set.
    fx.drive->pressKey(Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(fx.form.Set().angle, 100.5);
    const foundation::TRpoint p = fx.form.BaseLine().PointAt(30, 0);
    EXPECT_NEAR(p.x, 30 * std::cos(0.5 * M_PI / 200), 1e-9);
    EXPECT_NEAR(p.y, -30 * std::sin(0.5 * M_PI / 200), 1e-9);
}

TEST(FormSquadri, ComputedSetsJoinTheBookAndADeletedSetTakesItsPoints)
{
    TOffsetsFixture fx(kSet);
    ASSERT_EQ(fx.form.Set().Count(), 2);
    fx.dialogs.expectMessage(dialogs::No);
    fx.form.ComputeAllOffsets();
    ASSERT_GT(fx.book.RowOfPointName(QStringLiteral("P2")), 0);
    // The two vertices plus P1 and P2 of the stored set.
    EXPECT_EQ(fx.book.PointCount(), 4);
    fx.dialogs.expectMessage(dialogs::Yes);
    fx.drive->click(QStringLiteral("butt_cancellaSquadro"));
    EXPECT_EQ(fx.dialogs.messages().value(1), QStringLiteral("Sarà cancellato lo squadro:V1 , V2"));
    // Only the vertices are left: the points that the set had put in the book go with it, while V1
    // and V2 stay.
    EXPECT_EQ(fx.book.PointCount(), 2);
    // The set's section is gone from the file, and the next check shows that the section beside it
    // is untouched.
    EXPECT_EQ(fx.stored(QStringLiteral("SQUADRO@V1 , V2"), QStringLiteral("NUM@")), QStringLiteral("-"));
    EXPECT_EQ(fx.stored(QStringLiteral("ROTOTRASLAZIONE"), QStringLiteral("TX@")), QStringLiteral("1"));
}

// A row starting with 4 opens a set with its two vertices and angle, and the rows starting with 5
// after it are that set's points.
TEST(FormSquadri, CadastralSetsReplaceOnlyTheOffsetsAndStopAtTheHundredth)
{
    TOffsetsFixture fx(kSet);
    QByteArray text = "4|V1|V2|0.00000|\r\n5|Q1|10.000|2.000||\r\n";
    // With the first set this makes 102, so 100 are kept and the last two, A99 and A100, are left
    // out.
    for (int i = 0; i < 101; ++i)
        text += "4|A" + QByteArray::number(i) + "|B|0|\r\n";
    const QString bookFile = fx.dir.filePath(QStringLiteral("L.DAT"));
    testsupport::writeBytes(bookFile, text);
    fx.dialogs.expectMessage();
    // Leaving sets out is not a failure: the result is still true and the box reports the count.
    EXPECT_TRUE(fx.form.ReadPregeoOffsets(bookFile));
    EXPECT_EQ(fx.dialogs.messages().value(0), QStringLiteral("  Trovati n. 100 Squadri\r\nSquadri oltre il centesimo non letti : 2"));
    EXPECT_EQ(fx.stored(QStringLiteral("SQUADRO@V1 , V2"), QStringLiteral("Punto1")), QStringLiteral("Q1"));
    // The stored set of the same name had two points; a count of 1 shows it was replaced and not
    // merged.
    EXPECT_EQ(fx.stored(QStringLiteral("SQUADRO@V1 , V2"), QStringLiteral("NUM@")), QStringLiteral("1"));
    // V1 , V2 takes index 0 and A0 index 1, so the hundredth set, at index 99, is A98.
    EXPECT_EQ(fx.stored(QStringLiteral("LISTASQUADRI"), QStringLiteral("SQUADRO@99")), QStringLiteral("A98 , B"));
    EXPECT_EQ(fx.stored(QStringLiteral("ROTOTRASLAZIONE"), QStringLiteral("TX@")), QStringLiteral("1"));
    QStringList rows;
    EXPECT_TRUE(fx.form.WritePregeoOffsetRows(rows));
    EXPECT_EQ(rows.value(0), QStringLiteral("4|V1|V2|0.00000|"));
    EXPECT_EQ(rows.value(1), QStringLiteral("5|Q1|10.000|2.000||"));
    // Sets without points write nothing.
    EXPECT_EQ(rows.size(), 2);
}
