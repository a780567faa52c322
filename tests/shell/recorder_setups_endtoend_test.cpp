// Recorder files imported as a user does ("Importazione dati da registratore", then "Calcola le
// coordinate E,N,Q") and the points book read back: every point lands where it was measured
// from. A station set up again under its name somewhere else or with another instrument height
// is a station of its own, named in the import's station count; the GSI kinds put every reading
// that carries its own 81, 82, 83 on them, after every set-up line.
#include "shell_fixture.h"
#include "support/core/testsupport.h"
#include "support/gui/kelvastchannel.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace shelltest;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

struct TPoint {
    double E = 0, N = 0, Q = 0;
};

// The points file: each point's seven lines, by name.
QHash<QString, TPoint> pointsBook(const QString &enq)
{
    const QStringList lines = QString::fromLatin1(testsupport::readBytes(enq)).split(QStringLiteral("\r\n"));
    QHash<QString, TPoint> out;
    for (qsizetype i = 0; i + 6 < lines.size(); i += 7)
        out.insert(lines[i + 1], {lines[i + 2].toDouble(), lines[i + 3].toDouble(), lines[i + 4].toDouble()});
    return out;
}

// The survey replaced by a recorder file converted in the recorder dialog (a GSI file read as
// `gsiKind`), then the points computed from its stations and readings. Returns the texts of the
// boxes shown once the dialog closed: the station count, then the readings left out when
// `dropped` (a file that reads some point twice from one station).
QStringList importAndCompute(Tmainform &w, ScriptedDialogs &dialogs, const QString &file, int model, int gsiKind, bool dropped = false)
{
    const qsizetype before = dialogs.shown().size();
    dialogs.expectMessage(platform::dialogs::Yes); // the survey is replaced
    dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        FormDriver f(&d);
        dialogs.expectFile(file, model);
        dialogs.expectMessage(platform::dialogs::Yes); // the conversion goes on
        if (model == 14)
            dialogs.expectForm("DialogoTipoWild", [gsiKind](QDialog &k) {
                FormDriver g(&k);
                if (gsiKind > 0)
                    g.click(QStringLiteral("TipoDatiWild_%1").arg(gsiKind));
                g.click("BitBtn1");
            });
        f.click("apri_butt");
        EXPECT_TRUE(f.text("StatusBar1").startsWith("File convertito - Ok")) << f.text("StatusBar1").toStdString();
        dialogs.expectMessage(); // the station count
        if (dropped)
            dialogs.expectMessage(); // the readings left out
        f.click("esci_butt");
    });
    item(w, "import_dati")->trigger();
    EXPECT_TRUE(dialogs.allUsed());
    QStringList boxes;
    for (qsizetype i = before; i < dialogs.shown().size(); ++i)
        if (dialogs.shown()[i].kind == Kind::Message)
            boxes << dialogs.shown()[i].text;
    boxes = boxes.mid(2); // the replacement question and the conversion's
    if (QWidget *readings = w.Editors().Editor("TFormBattute"))
        readings->hide();
    // A points book from an earlier import is replaced after the question.
    if (QFileInfo(w.BaseName() + ".ENQ").size() > 0)
        dialogs.expectMessage(platform::dialogs::Yes);
    item(w, "Calcola_ENQ")->trigger();
    EXPECT_TRUE(dialogs.allUsed());
    if (QWidget *book = w.Editors().Editor("TFormCoord"))
        book->hide();
    return boxes;
}

void expectAt(const QHash<QString, TPoint> &book, const QString &name, const TPoint &at, double tolerance = 0.0015)
{
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(book.contains(name));
    const TPoint p = book.value(name);
    EXPECT_NEAR(p.E, at.E, tolerance);
    EXPECT_NEAR(p.N, at.N, tolerance);
    EXPECT_NEAR(p.Q, at.Q, tolerance);
}

QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// GSI words of eight digits: a length in millimetres.
QString gsiMm(const char *index, double metres)
{
    const qint64 mm = std::llround(metres * 1000.0);
    return QString::fromLatin1(index) + (mm < 0 ? u'-' : u'+') + QString::number(std::abs(mm)).rightJustified(8, u'0');
}

// One family's file: station S set up at E 1000, N 2000, Q 100 with instrument height 1.500,
// point A read from it; S set up again at (e2, 2000, 100) with height hi2, point B read from
// there. The readings are Hz 100, zenith 100, prism 1.500 and slope 20 to A, 30 to B (or, where
// the family records coordinates, the coordinates these give), so A lies at E 1020 and B at
// e2 + 30 with the height hi2 - 1.500 above 100.
struct TFamily {
    const char *what;
    int model;
    int gsiKind;
    const char *station, *a, *b;
    std::function<QString(double e2, double hi2)> file;
};

QString sdrPad(const QString &text, int width)
{
    return text.leftJustified(width, u' ');
}

// An SDR set-up record of station 1 at (e, 2000, 100) with instrument height hi.
QString sdrSetUp(double e, double hi)
{
    return "02TP0001" + sdrPad("2000.000", 10) + sdrPad(fixed(e, 3), 10) + sdrPad("100.000", 10) + sdrPad(fixed(hi, 3), 10)
           + sdrPad("", 16) + u'\n';
}

// A GSI set-up line of S1 at (e, 2000, 100) with instrument height hi, as the coordinate kinds
// record it.
QString gsiSetUpAt(double e, double hi)
{
    return QStringList{"110001+000000S1", gsiMm("84..40", e), gsiMm("85..40", 2000), gsiMm("86..40", 100), gsiMm("88..10", hi)}
               .join(u' ')
           + u'\n';
}

// A GSI line of the point at (e, 2000, q), its target height 1.500.
QString gsiPointAt(const char *name, double e, double q)
{
    return QStringList{QStringLiteral("110002+000000") + QLatin1String(name), gsiMm("81..00", e), gsiMm("82..00", 2000),
                       gsiMm("83..00", q), gsiMm("87..10", 1.5)}
               .join(u' ')
           + u'\n';
}

const TFamily kFamilies[] = {
    {"Geodimeter/Trimble", 5, 0, "S1", "A1", "B1",
     [](double e2, double hi2) {
         const auto setUp = [](double e, double hi) {
             return QStringLiteral("2=S1\n3=%1\n37=2000.000\n38=%2\n39=100.000\n").arg(fixed(hi, 3), fixed(e, 3));
         };
         const auto point = [](const char *name, const char *slope) {
             return QStringLiteral("5=%1\n6=1.500\n7=100.0000\n8=100.0000\n9=%2\n").arg(QLatin1String(name), QLatin1String(slope));
         };
         return setUp(1000, 1.5) + point("A1", "20.000") + setUp(e2, hi2) + point("B1", "30.000");
     }},
    {"Sokkia SDR, polar readings", 4, 0, "1", "2", "3",
     [](double e2, double hi2) {
         const auto point = [](const char *name, const char *slope) {
             return "09F10001" + sdrPad(QString::fromLatin1(name), 4) + sdrPad(QString::fromLatin1(slope), 10)
                    + sdrPad("100.00000", 10) + sdrPad("100.00000", 10) + sdrPad("", 16) + u'\n';
         };
         return sdrSetUp(1000, 1.5) + "03NM" + sdrPad("1.500", 10) + u'\n' + point("0002", "20.000") + sdrSetUp(e2, hi2)
                + point("0003", "30.000");
     }},
    {"Sokkia SDR, coordinate records", 4, 0, "1", "2", "3",
     [](double e2, double hi2) {
         const auto point = [](const char *name, double e, double q) {
             return "08TP" + sdrPad(QString::fromLatin1(name), 4) + sdrPad("2000.000", 10) + sdrPad(fixed(e, 3), 10)
                    + sdrPad(fixed(q, 3), 10) + sdrPad("", 16) + u'\n';
         };
         return sdrSetUp(1000, 1.5) + "03NM" + sdrPad("1.500", 10) + u'\n' + point("0002", 1020, 100) + sdrSetUp(e2, hi2)
                + point("0003", e2 + 30, 100 + hi2 - 1.5);
     }},
    {"SOKKISHA -1", 3, 0, "S1", "A1", "B1",
     [](double e2, double hi2) {
         return QStringLiteral("1,S1,1.500,2000.000,1000.000,100.000,\n2,A1,20.000,100.0000,100.0000,1.500,\n"
                               "1,S1,%1,2000.000,%2,100.000,\n2,B1,30.000,100.0000,100.0000,1.500,\n")
             .arg(fixed(hi2, 3), fixed(e2, 3));
     }},
    {"SOKKISHA-R", 9, 0, "S1", "A1", "B1",
     [](double e2, double hi2) {
         return QStringLiteral("1,S1,1.500,2000.000,1000.000,100.000,\n2,A1,2000.000,1020.000,100.000,1.500,\n"
                               "1,S1,%1,2000.000,%2,100.000,\n2,B1,2000.000,%3,%4,1.500,\n")
             .arg(fixed(hi2, 3), fixed(e2, 3), fixed(e2 + 30, 3), fixed(100 + hi2 - 1.5, 3));
     }},
    {"SOKKISHA-4", 18, 0, "S1", "A1", "B1",
     [](double e2, double hi2) {
         return QStringLiteral("STAZIONE 1 x 1.500 x 1.500\n2000.000 1000.000 100.000\nPT/\nA1/ x 1.500 20.000 100.0000 100.0000 a\n"
                               "STAZIONE 1 x %1 x 1.500\n2000.000 %2 100.000\nPT/\nB1/ x 1.500 30.000 100.0000 100.0000 b\n")
             .arg(fixed(hi2, 3), fixed(e2, 3));
     }},
    {"Leica GSI, polar readings", 14, 0, "S1", "A1", "B1",
     [](double e2, double hi2) {
         const auto setUp = [](double e, double hi) {
             return QStringList{"410001+00000001 42....+000000S1", gsiMm("43....", hi), gsiMm("84..00", e), gsiMm("85..00", 2000),
                                gsiMm("86..00", 100)}
                        .join(u' ')
                    + u'\n';
         };
         const auto point = [](const char *name, double slope) {
             return QStringLiteral("110002+000000%1 21.102+10000000 22.102+10000000 %2 87..00+00001500\n")
                 .arg(QLatin1String(name), gsiMm("31..00", slope));
         };
         return setUp(1000, 1.5) + point("A1", 20) + setUp(e2, hi2) + point("B1", 30);
     }},
    {"Leica GSI, coordinates", 14, 1, "S1", "A1", "B1",
     [](double e2, double hi2) {
         return gsiSetUpAt(1000, 1.5) + gsiPointAt("A1", 1020, 100) + gsiSetUpAt(e2, hi2)
                + gsiPointAt("B1", e2 + 30, 100 + hi2 - 1.5);
     }},
    {"Leica GSI, GPS coordinates", 14, 2, "S1", "A1", "B1",
     [](double e2, double hi2) {
         // The first line is the base the readings before any set-up line are taken from.
         return QStringList{"110000+0000BASE", gsiMm("81..00", 900), gsiMm("82..00", 2000), gsiMm("83..00", 100)}.join(u' ') + u'\n'
                + gsiSetUpAt(1000, 1.5) + gsiPointAt("A1", 1020, 100) + gsiSetUpAt(e2, hi2)
                + gsiPointAt("B1", e2 + 30, 100 + hi2 - 1.5);
     }},
};

struct TShellProject {
    TShellFixture fx;
    testsupport::Restore<foundation::TconfigStrumento> keep{foundation::configStrumento};
    Tmainform w;
    ScriptedDialogs dialogs;
    TShellProject()
    {
        foundation::configStrumento = foundation::TconfigStrumento();
        w.FirstIdle();
        testsupport::AttachChannel(fx.cad);
        createProject(w, dialogs, fx.project("rec"));
    }
    QString enq() { return w.BaseName() + ".ENQ"; }
};

} // namespace

// Every family that records a set-up's position or height: S set up again 10 m east, then at
// its place with an instrument height 0.150 higher. The readings after the second set-up are
// computed from it, so B lands 10 m further east or 0.150 higher; the station count names the new
// station and why.
TEST(RecorderSetUps, AStationSetUpAgainIsAStationOfItsOwnInEveryFamily)
{
    TShellProject p;
    for (const TFamily &family : kFamilies) {
        const struct {
            const char *what;
            double e2, hi2;
            QString why;
        } variants[] = {{"10 m away", 1010.0, 1.5, QStringLiteral("altra posizione (10.000 m)")},
                        {"new instrument height", 1000.0, 1.65, QStringLiteral("altra altezza strumentale (1.650 invece di 1.500)")}};
        for (const auto &v : variants) {
            SCOPED_TRACE(std::string(family.what) + ", " + v.what);
            const QString file = p.fx.project("setup.rec");
            testsupport::writeBytes(file, family.file(v.e2, v.hi2).toLatin1());
            const QStringList boxes = importAndCompute(p.w, p.dialogs, file, family.model, family.gsiKind);
            ASSERT_FALSE(boxes.isEmpty());
            const QString station = QString::fromLatin1(family.station);
            EXPECT_TRUE(boxes.first().startsWith(" Trovate n. ")) << boxes.first().toStdString();
            EXPECT_TRUE(boxes.first().contains(QStringLiteral("\n  %1 -> %1_2: %2").arg(station, v.why)))
                << boxes.first().toStdString();
            const QHash<QString, TPoint> book = pointsBook(p.enq());
            expectAt(book, QString::fromLatin1(family.a), {1020.0, 2000.0, 100.0});
            expectAt(book, QString::fromLatin1(family.b), {v.e2 + 30.0, 2000.0, 100.0 + v.hi2 - 1.5});
            // Both set-ups are stations, each at its own place.
            expectAt(book, station, {1000.0, 2000.0, 100.0});
            expectAt(book, station + "_2", {v.e2, 2000.0, 100.0});
        }
        // Set up again at the same place with the same height: one station, nothing to say.
        SCOPED_TRACE(family.what);
        const QString file = p.fx.project("setup.rec");
        testsupport::writeBytes(file, family.file(1000.0, 1.5).toLatin1());
        const QStringList boxes = importAndCompute(p.w, p.dialogs, file, family.model, family.gsiKind);
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_FALSE(boxes.first().contains(u'\n')) << boxes.first().toStdString();
        const QHash<QString, TPoint> book = pointsBook(p.enq());
        EXPECT_FALSE(book.contains(QString::fromLatin1(family.station) + "_2"));
        expectAt(book, QString::fromLatin1(family.b), {1030.0, 2000.0, 100.0});
    }
}

// A real SDR33 job whose station 31 is set up again after its fourth point, 10 m east or with an
// instrument height 0.150 higher: every point's coordinate record lands on its coordinates.
TEST(RecorderSetUps, TheSdr33JobWithItsStationSetUpAgainKeepsEveryPointOnItsCoordinates)
{
    TShellProject p;
    const QStringList job = QString::fromLatin1(testsupport::readBytes(testsupport::dataPath("recorders/sokkia_sdr33.tops")))
                                .split(QRegularExpression(QStringLiteral("\r?\n")));
    // The job read here on its own: the station record and each point's north, east and height
    // (the header says gon, metres, north first; SDR33 fields of sixteen columns).
    qsizetype setUpLine = -1, fourthPoint = -1;
    QHash<QString, TPoint> own;
    for (qsizetype i = 0; i < job.size(); ++i) {
        const QString &line = job[i];
        if (line.startsWith("02TP"))
            setUpLine = i;
        if (!line.startsWith("08TP"))
            continue;
        own.insert(QString::number(line.mid(4, 16).trimmed().toInt()),
                   {line.mid(36, 16).toDouble(), line.mid(20, 16).toDouble(), line.mid(52, 16).toDouble()});
        if (own.size() == 4)
            fourthPoint = i;
    }
    ASSERT_GE(setUpLine, 0);
    ASSERT_GE(fourthPoint, 0);
    ASSERT_EQ(own.size(), 12);
    const QString setUp = job[setUpLine];
    const double E = setUp.mid(36, 16).toDouble(), N = setUp.mid(20, 16).toDouble(), Q = setUp.mid(52, 16).toDouble();
    const double hi = setUp.mid(68, 16).toDouble();
    ASSERT_NEAR(E, 937.274, 1e-9);
    ASSERT_NEAR(hi, 1.505, 1e-9);
    const struct {
        const char *what;
        double dE, dHi;
        QString why;
    } variants[] = {{"10 m east", 10.0, 0.0, QStringLiteral("31 -> 31_2: altra posizione (10.000 m)")},
                    {"new instrument height", 0.0, 0.15, QStringLiteral("31 -> 31_2: altra altezza strumentale (1.655 invece di 1.505)")}};
    for (const auto &v : variants) {
        SCOPED_TRACE(v.what);
        QStringList copy = job;
        QString again = setUp;
        again.replace(36, 16, fixed(E + v.dE, 8).leftJustified(16, u' '));
        again.replace(68, 16, fixed(hi + v.dHi, 8).leftJustified(16, u' '));
        copy.insert(fourthPoint + 1, again);
        const QString file = p.fx.project("job.sdr");
        testsupport::writeBytes(file, copy.join(QStringLiteral("\r\n")).toLatin1());
        const QStringList boxes = importAndCompute(p.w, p.dialogs, file, 4, 0);
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_TRUE(boxes.first().contains(v.why)) << boxes.first().toStdString();
        const QHash<QString, TPoint> book = pointsBook(p.enq());
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            expectAt(book, it.key(), it.value());
        expectAt(book, "31", {E, N, Q});
        expectAt(book, "31_2", {E + v.dE, N, Q});
    }
}

// The Ertola GSI-8 job in every data kind. The readings that carry their own 81, 82, 83 land on
// them after every set-up line (25 after STAZLIB3, 168 after STAZLIB4, which is set up again a
// little elsewhere; in the GPS kind also those before, taken from the first line), and the
// readings without them take the set-up's target height in every kind.
TEST(RecorderSetUps, TheErtolaJobLandsOnItsOwnCoordinatesInEveryGsiKind)
{
    TShellProject p;
    const QString file = testsupport::dataPath("recorders/leica_gsi/leica_gsi8_ertola.gsi");
    // The file read here on its own: each line's point name and its 81, 82, 83 (millimetres); a
    // line with 84 is a set-up, told apart by its words after the first.
    struct TLine {
        QString name, setUp;
        bool own = false;
        TPoint at;
    };
    std::vector<TLine> lines;
    for (const QString &text : QString::fromLatin1(testsupport::readBytes(file)).split(QRegularExpression(QStringLiteral("\r?\n")))) {
        QStringList split = text.split(u' ', Qt::SkipEmptyParts);
        QHash<QString, QString> words;
        for (const QString &w : split)
            words.insert(w.left(2), w.mid(6));
        if (!words.contains("11"))
            continue;
        TLine l;
        l.name = words.value("11").mid(1);
        while (l.name.startsWith(u'0'))
            l.name.remove(0, 1);
        if (words.contains("84"))
            l.setUp = split.mid(1).join(u' ');
        l.own = words.contains("83");
        if (l.own)
            l.at = {words.value("81").toDouble() / 1000.0, words.value("82").toDouble() / 1000.0, words.value("83").toDouble() / 1000.0};
        lines.push_back(l);
    }
    ASSERT_EQ(lines.size(), 699u);
    // The points from 1100 on were measured from a set-up the file does not record: their
    // angles and distances from STAZLIB4 give each a place a constant step from its 81, 82, 83.
    const auto unrecorded = std::find_if(lines.begin(), lines.end(), [](const TLine &l) { return l.name == "1100"; }) - lines.begin();
    const TPoint step{0.264, -0.264, -0.081};

    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        const QStringList boxes = importAndCompute(p.w, p.dialogs, file, 14, kind, true);
        ASSERT_FALSE(boxes.isEmpty());
        // STAZLIB3 is written twice alike: one station. STAZLIB4 is set up again (11 mm east,
        // 10 mm south, 36 mm lower).
        EXPECT_TRUE(boxes.first().contains("\n  STAZLIB4 -> STAZLIB4_2: altra posizione (0.039 m)")) << boxes.first().toStdString();
        EXPECT_FALSE(boxes.first().contains("STAZLIB3 ->"));
        const QHash<QString, TPoint> book = pointsBook(p.enq());
        // The readings the project keeps: those after a set-up (in the GPS kind from the first
        // line on, the base, whose point is its station), the first of a name from each set-up
        // but the set-up's own. A point kept once, with its own coordinates, is compared.
        QHash<QString, std::vector<std::size_t>> kept;
        QSet<QString> seen;
        QString setUp = kind == 2 ? QStringLiteral("base") : QString();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const TLine &l = lines[i];
            if (!l.setUp.isEmpty()) {
                setUp = l.setUp;
                seen.insert(setUp + u'/' + l.name);
            } else if (!setUp.isEmpty() && !seen.contains(setUp + u'/' + l.name)) {
                seen.insert(setUp + u'/' + l.name);
                kept[l.name].push_back(i);
            }
        }
        int compared = 0;
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            const TLine &l = lines[it->front()];
            if (it->size() != 1 || !l.own)
                continue;
            ++compared;
            if (kind == 0 && static_cast<qsizetype>(it->front()) >= unrecorded)
                expectAt(book, it.key(), {l.at.E + step.E, l.at.N + step.N, l.at.Q + step.Q});
            else
                expectAt(book, it.key(), l.at);
        }
        EXPECT_EQ(compared, kind == 2 ? 579 : 193);
        // 850, the first point after STAZLIB3.
        expectAt(book, "850", {449.720, 444.915, 1.932});
        // STAZ03, read from STAZLIB3 and STAZLIB4 without 81, 82, 83: the set-ups' target height.
        if (kind != 2)
            EXPECT_NEAR(book.value("STAZ03").Q, -1.169, 0.0005);
    }
}
