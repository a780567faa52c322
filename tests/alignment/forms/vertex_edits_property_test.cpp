// The axis stays continuous whatever the user does to the vertices: random sequences of radius,
// parameter, "Norma" and fit edits made through the vertex editor's widgets, each followed by
// the check that every element ends where the next starts, in the same direction.
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/FormVertici.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/dialogs.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"
#include "support/engine/enginefillet.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastchannel.h"

#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace alignment;
using testsupport::FormDriver;
namespace dialogs = platform::dialogs;

namespace {

// A road axis of five vertices bending left, right and left.
const QByteArray kEditedAxes = "[POLIGONALI]\r\nNUM@=1\r\nNOME1=Strada\r\nTIPO1=Tracciato stradale\r\n"
                               "[Strada]\r\nNUM@=5\r\nVERTICE1==0.000,0.000,0.000\r\n"
                               "VERTICE2==600.000,0.000,0.000\r\nRAGGIO2=100\r\nVELOCITA2=80\r\nSEMILARGHEZZA2=3.5\r\n"
                               "VERTICE3==800.000,500.000,0.000\r\nRAGGIO3=150\r\nVELOCITA3=80\r\nSEMILARGHEZZA3=3.5\r\n"
                               "VERTICE4==1300.000,600.000,0.000\r\nRAGGIO4=120\r\nVELOCITA4=80\r\nSEMILARGHEZZA4=3.5\r\n"
                               "VERTICE5==1500.000,1200.000,0.000\r\n"
                               "[Strada@STRADE]\r\nTIPOSTRADA@=CATEGORIA C \r\nSEMICARREG@=3.5\r\nALLCURVA@=45\r\nVMAX@=100\r\n"
                               "VMIN@=60\r\nVINIZ@=60\r\nVFIN@=60\r\nCATEGSTRADA@=3\r\n";

// Answers every question of the editor as a user might: messages with a random button among
// those offered, the fit dialogs confirmed with their proposed values.
struct TAnyAnswer {
    // Not owned. The test draws its edits from the same generator, so one seed fixes both the
    // edits and the answers.
    std::mt19937 *random = nullptr;
    // Texts of the questions in the order they came. The fit dialogs return earlier and leave
    // none.
    QStringList messages;
    dialogs::Provider previous;

    // The provider keeps a pointer to this object, so the object must stay where it is. The tests
    // declare it before the editor: it then answers questions asked while the editor opens and is
    // destroyed after it.
    explicit TAnyAnswer(std::mt19937 &rng)
        : random(&rng)
    {
        // setProvider hands back the provider in force until now, which the destructor puts back.
        previous = dialogs::setProvider([this](const dialogs::Request &r) {
            dialogs::Answer a;
            if (r.kind == dialogs::Kind::Form && r.dialog) {
                r.dialog->show();
                r.dialog->activateWindow();
                (void)QTest::qWaitForWindowActive(r.dialog);
                // A dialog without this button is not accepted and counts as cancelled.
                if (auto *apply = r.dialog->findChild<QPushButton *>(QStringLiteral("ApplicaBtn")))
                    QTest::mouseClick(apply, Qt::LeftButton);
                // The click may leave the dialog open. Hiding it lets the sequence go on, and the
                // answer then follows from the dialog's own result.
                if (r.dialog->isVisible())
                    r.dialog->hide();
                a.accepted = r.dialog->result() == QDialog::Accepted;
                a.button = a.accepted ? dialogs::Ok : dialogs::Cancel;
                return a;
            }
            messages << r.text;
            // Yes and No have equal chances when both are offered; any other message gets Ok.
            if ((r.buttons & dialogs::Yes) && (r.buttons & dialogs::No))
                a.button = std::uniform_int_distribution<int>(0, 1)(*random) ? dialogs::Yes : dialogs::No;
            else
                a.button = dialogs::Ok;
            // Stays true for No as well: the choice is carried by the button.
            a.accepted = true;
            return a;
        });
    }
    ~TAnyAnswer() { dialogs::setProvider(std::move(previous)); }
};

// The order of the members matters. They are destroyed from the last to the first, so the driver
// goes before the form it drives, and the form before the recorder it was given a pointer to.
struct TVertexEditor {
    QTemporaryDir dir;
    QString pol;
    testsupport::TRecordingKelvast cad;
    TFormVertici form;
    std::unique_ptr<FormDriver> drive;

    TVertexEditor()
    {
        pol = dir.filePath(QStringLiteral("PRJ.POL"));
        // The file has to exist before ResetForFile is given its path.
        testsupport::writeBytes(pol, kEditedAxes);
        cad.RealDecimals = 3;
        // The channel and the fillet answers are in place before the form gets the CAD, so calls
        // made while the axis is opened are answered too.
        testsupport::AttachChannel(cad);
        testsupport::AnswerFilletsWithEngine(cad);
        form.AttachCad(&cad);
        form.ResetForFile(pol, false, nullptr, nullptr);
        drive = std::make_unique<FormDriver>(&form);
        TAxisRecord a;
        a.name = QStringLiteral("Strada");
        a.kind = 1;
        a.number = 1;
        form.EditAxis(a);
    }
    // Asked of the form every time, because the fit commands add vertices.
    int vertexCount() const { return form.Table().VertexCount(); }
    // Confirms the text with Return. The other way to apply a value is setText followed by
    // pressEditButton, and the tests use both.
    void enter(const QString &name, const QString &text)
    {
        drive->setText(name, text);
        drive->pressKey(Qt::Key_Return);
    }
    // Presses the button that is part of the edit, so the text has to be set beforehand.
    void pressEditButton(const QString &name) { QTest::mouseClick(drive->find<foundation::TRBTNedit>(name)->Button(), Qt::LeftButton); }
    double value(const QString &name) { return drive->find<foundation::TRBTNedit>(name)->Getvalore(); }
    // The vertex grid is on the first page.
    void pickRow(int row)
    {
        drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Proprieta' vertici"));
        drive->pickCell(QStringLiteral("gridVert"), 1, row);
    }
    // The row is picked first, since the grid is on another page; the page opened afterwards then
    // works on that vertex.
    void circlePage(int row)
    {
        pickRow(row);
        drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Curve circolari"));
    }
    void clothoidPage(int row)
    {
        pickRow(row);
        drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Raccordi clotoidi"));
    }
};

// A direction at angle t has the left normal (-sin t, cos t), so this gives back t. Heading east
// the normal is (0, 1) and the result 0; heading north it is (-1, 0) and the result pi/2.
double directionOf(const TRpoint &leftNormal)
{
    return std::atan2(-leftNormal.x, leftNormal.y);
}

// Whatever is neither a straight nor an arc is shown as C. The letters serve only the failure
// text.
char kindOf(const TElemStradale *e)
{
    return dynamic_cast<const Trettifilo *>(e) ? 'S' : dynamic_cast<const TArco *>(e) ? 'A' : 'C';
}

// Each element ends where the next starts (1 mm) and leaves in the direction the previous one
// arrived (1e-6 rad); the axis turns on the spot only at a vertex without a curve.
// A vertex with a radius turns on the spot only when the build refused its curve and said so
// ("Curva N Raggio eccessivo"); the message is said when the radius is given, so any message
// about curves heard in the sequence stands for it.
::testing::AssertionResult continuous(const TPercors &path, const TVertexTable &table, const QStringList &said = {})
{
    // One such message loosens the check for every inner vertex, not just for the one it names.
    bool curveRefused = false;
    for (const QString &text : said)
        curveRefused = curveRefused || text.startsWith(QStringLiteral("Curva "));
    std::vector<TRpoint> corners;
    // Rows are one-based, and the first and last vertex are left out because the axis only starts
    // or ends there.
    for (int r = 2; r < table.VertexCount(); ++r) {
        const TVertexRecord v = table.GetVertexRow(r);
        double e = 0, n = 0, q = 0;
        // A radius up to 1 counts as none. The corner's position is read from the vertex name, so
        // a name that is not a literal point adds no corner and gets no allowance.
        if ((v.raggio <= 1.0 || curveRefused) && ParseLiteralPoint(v.name, e, n, q))
            corners.push_back({e, n, 0});
    }
    // Compares neighbours in pairs; a path with fewer than two elements passes.
    for (int i = 1; i < path.Count(); ++i) {
        const TElemStradale *a = path.Element(i - 1), *b = path.Element(i);
        TRpoint na, pa, nb, pb;
        // Each element is evaluated at its own end, so a step between the two positions shows up
        // as a gap.
        a->PointAt(a->EndProgressive(), na, pa);
        b->PointAt(b->StartProgressive(), nb, pb);
        const double gap = std::hypot(pa.x - pb.x, pa.y - pb.y);
        double turn = std::fabs(directionOf(na) - directionOf(nb));
        // Directions jump at pi: 3.14 and -3.14 differ by 6.28, but the real turn is about 0.003.
        turn = std::min(turn, 2 * std::numbers::pi - turn);
        // Only the turn is forgiven, and only within 1 mm of a corner. A gap there still fails.
        for (const TRpoint &c : corners)
            if (std::hypot(pa.x - c.x, pa.y - c.y) < 1e-3)
                turn = 0;
        if (gap > 1e-3 || turn > 1e-6)
        {
            auto failure = ::testing::AssertionFailure();
            failure << "elements " << i - 1 << kindOf(a) << " and " << i << kindOf(b) << ": gap " << gap << " m, turn " << turn
                    << " rad\n";
            // The whole path and the vertex table are printed, since the break may come from an
            // edit of another vertex.
            for (int k = 0; k < path.Count(); ++k) {
                const TElemStradale *x = path.Element(k);
                TRpoint n1, p1, n2, p2;
                x->PointAt(x->StartProgressive(), n1, p1);
                x->PointAt(x->EndProgressive(), n2, p2);
                failure << kindOf(x) << " (" << p1.x << ", " << p1.y << ") -> (" << p2.x << ", " << p2.y << ") L " << x->Length() << "\n";
            }
            for (int r = 1; r <= table.VertexCount(); ++r) {
                const TVertexRecord v = table.GetVertexRow(r);
                failure << r << " " << v.name.toStdString() << " R " << v.raggio << " A " << v.clotoideSx << "/" << v.clotoideDx << "\n";
            }
            return failure;
        }
    }
    return ::testing::AssertionSuccess();
}

// The shifts stored with every vertex are those of its parameters at its radius.
::testing::AssertionResult shiftsDerived(const TVertexTable &table)
{
    for (int r = 2; r < table.VertexCount(); ++r) {
        const TVertexRecord v = table.GetVertexRow(r);
        // A parameter up to 1 means no clothoid, so there is no shift to compare. A form factor
        // below 1 is taken as 1, and the shifts may differ by 1 mm.
        if (v.clotoideSx > 1 && std::fabs(v.scostamentoSx - ClothoidShift(std::max(1.0, v.fattFormaSx), v.clotoideSx, v.raggio)) > 1e-3)
            return ::testing::AssertionFailure() << "entry shift of vertex " << r << ": " << v.scostamentoSx;
        // The exit side is compared only for type 0; vertices with another type are passed over.
        if (v.clotoideDx > 1 && v.tipoClotoideDx == 0
            && std::fabs(v.scostamentoDx - ClothoidShift(std::max(1.0, v.fattFormaDx), v.clotoideDx, v.raggio)) > 1e-3)
            return ::testing::AssertionFailure() << "exit shift of vertex " << r << ": " << v.scostamentoDx;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// The user's sequence: R 100 and A 70 on both sides with the Sx/Dx buttons, then "Norma" raises
// the radius to the minimum. The shifts follow the new radius and the clothoids meet the arc.
TEST(VertexEdits, NormaAfterTheClothoidsRecomputesTheShiftsAndTheAxisStaysJoined)
{
    // A fixed seed, so the answers to "Norma" are the same in every run.
    std::mt19937 rng(1);
    TAnyAnswer answers(rng);
    TVertexEditor e;
    // Without the open editor the steps below mean nothing; the messages printed tell what was
    // said while it opened.
    ASSERT_TRUE(e.form.isVisible()) << answers.messages.join(u'|').toStdString();
    e.circlePage(2);
    e.enter(QStringLiteral("edit_raggio"), QStringLiteral("100"));
    e.clothoidPage(2);
    // Set and then applied with the button instead of Return, as in the sequence being repeated.
    e.drive->setText(QStringLiteral("edit_paramSx"), QStringLiteral("70"));
    e.pressEditButton(QStringLiteral("edit_paramSx"));
    e.drive->setText(QStringLiteral("edit_paramDx"), QStringLiteral("70"));
    e.pressEditButton(QStringLiteral("edit_paramDx"));
    EXPECT_NEAR(e.form.GetVertexRow(2).scostamentoSx, ClothoidShift(1, 70, 100), 1e-3);

    // "Norma" with the radius below the minimum: raised when the user says Yes.
    const TVertexRecord before = e.form.GetVertexRow(2);
    e.circlePage(2);
    // Taken after the copy in before, so the clothoid parameters can be compared with those from
    // before the radius changed.
    e.enter(QStringLiteral("edit_raggio"), QStringLiteral("50"));
    // The random answer may be No, which leaves the radius at 50, so the button is pressed again
    // until a Yes raises it.
    for (int tries = 0; tries < 20 && e.form.GetVertexRow(2).raggio <= 50; ++tries)
        e.drive->click(QStringLiteral("buttNomtativacerchi"));
    const TVertexRecord v = e.form.GetVertexRow(2);
    ASSERT_GT(v.raggio, 50) << "no Yes in twenty answers";
    // "Norma" changes the radius and leaves the parameter alone; only the shift has to follow.
    EXPECT_EQ(v.clotoideSx, before.clotoideSx);
    EXPECT_NEAR(v.scostamentoSx, ClothoidShift(1, 70, v.raggio), 1e-3);
    EXPECT_NEAR(v.scostamentoDx, ClothoidShift(1, 70, v.raggio), 1e-3);
    // The page is opened again for row 2, then its fields are compared with the stored vertex and
    // with the length computed for the new radius.
    e.clothoidPage(2);
    EXPECT_NEAR(e.value(QStringLiteral("edit_scostSx")), v.scostamentoSx, 1e-3);
    EXPECT_NEAR(e.value(QStringLiteral("edit_lungDx")), ClothoidLengthAtRadius(1, 70, v.raggio), 1e-3);
    // No messages are passed, so a refused curve is not excused here as it is in the random
    // sequences.
    EXPECT_TRUE(continuous(*e.form.Percors(), e.form.Table()));
    EXPECT_TRUE(shiftsDerived(e.form.Table()));
}

TEST(VertexEdits, RandomEditSequencesKeepTheAxisContinuous)
{
    // OpCount comes last and so equals the number of operations; the draw below goes up to OpCount
    // - 1.
    enum Op { Radius, ParameterSx, ParameterDx, ButtonSx, ButtonDx, Norma, ChordArc, CompoundCurve, OpCount };
    // Every seed starts with a new generator, new answers and a new editor, so a failing sequence
    // can be repeated alone from its seed with the same standard library.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        TAnyAnswer answers(rng);
        TVertexEditor e;
        auto pick = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
        QStringList done;
        int fits = 0;
        for (int step = 0; step < 14; ++step) {
            const int V = e.vertexCount();
            // Inner vertices only, since the two ends carry no curve: with five vertices, rows 2
            // to 4. V is read again at each step because a fit may have added some.
            const int row = std::uniform_int_distribution<int>(2, V - 1)(rng);
            Op op = static_cast<Op>(std::uniform_int_distribution<int>(0, OpCount - 1)(rng));
            // Fits add vertices: a few per sequence keep the axis readable.
            if ((op == ChordArc || op == CompoundCurve) && fits >= 2)
                op = Radius;
            // Drawn even for operations that do not use it, after a surplus fit has been turned
            // into a radius, so the range suits the final operation. Radii run from 30 to 400,
            // parameters from 0 to 120.
            const QString value3 = [&](double v) { return QString::number(v, 'f', 3); }(op == Radius ? pick(30, 400) : pick(0, 120));
            switch (op) {
            case Radius:
                e.circlePage(row);
                e.enter(QStringLiteral("edit_raggio"), value3);
                break;
            case ParameterSx:
                e.clothoidPage(row);
                e.enter(QStringLiteral("edit_paramSx"), value3);
                break;
            case ParameterDx:
                e.clothoidPage(row);
                e.enter(QStringLiteral("edit_paramDx"), value3);
                break;
            // The same change as ParameterSx, applied with the button in place of Return.
            case ButtonSx:
                e.clothoidPage(row);
                e.drive->setText(QStringLiteral("edit_paramSx"), value3);
                e.pressEditButton(QStringLiteral("edit_paramSx"));
                break;
            case ButtonDx:
                e.clothoidPage(row);
                e.drive->setText(QStringLiteral("edit_paramDx"), value3);
                e.pressEditButton(QStringLiteral("edit_paramDx"));
                break;
            case Norma:
                e.circlePage(row);
                e.drive->click(QStringLiteral("buttNomtativacerchi"));
                break;
            case ChordArc:
            case CompoundCurve:
                // Counted before the command runs, so a fit that changes nothing also uses up one
                // of the two.
                ++fits;
                // The command is started from the page with the grid, because the next steps pick
                // its vertex there and end the choice with RETURN_BUTT. A dialog that opens is
                // confirmed by TAnyAnswer.
                e.drive->chooseTab(QStringLiteral("Pagevertici"), QStringLiteral("Proprieta' vertici"));
                e.drive->click(op == ChordArc ? QStringLiteral("butt_ArcoDaCorda") : QStringLiteral("Butt_generaCurvaCircolare"));
                e.drive->pickCell(QStringLiteral("gridVert"), 1, row);
                e.drive->click(QStringLiteral("RETURN_BUTT"));
                break;
            // Never drawn; it is listed so that the switch names every value of the enum.
            case OpCount:
                break;
            }
            // An entry such as 0@3=120.500 means operation 0, Radius, on row 3 with the text
            // 120.500.
            done << QStringLiteral("%1@%2=%3").arg(int(op)).arg(row).arg(value3);
            const QString trail = done.join(u' ') + QStringLiteral(" | ") + answers.messages.join(u'|');
            // Checked after every edit, so the last entry of the trail is the one that broke the
            // axis. A failure ends the whole test, and the remaining seeds are not run.
            ASSERT_TRUE(continuous(*e.form.Percors(), e.form.Table(), answers.messages)) << "seed " << seed << ": " << trail.toStdString();
            ASSERT_TRUE(shiftsDerived(e.form.Table())) << "seed " << seed << ": " << trail.toStdString();
        }
    }
}
