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

namespace {

// A record of a naming file: a set-up of `name` at (E, N, Q) with instrument height `hi`, or a
// point `name` read at the direction `hz` (zenith 100, prism 1.500) and slope distance 10.
struct TRecord {
    bool setUp;
    QString name;
    double E = 0, N = 0, Q = 0, hi = 1.5, hz = 0;
};

TRecord setUpAt(const QString &name, double E, double N, double Q, double hi = 1.5)
{
    return {true, name, E, N, Q, hi};
}

TRecord pointAt(const QString &name, double hz)
{
    TRecord r{false, name};
    r.hz = hz;
    return r;
}

// A GSI word of `digits` digits after the sign: text right-aligned on zeros.
QString gsiWord(const QString &head, const QString &text, int digits)
{
    return head + u'+' + text.rightJustified(digits, u'0');
}

// A GSI file of polar readings, GSI-8 or GSI-16 (words led by '*').
QString gsiPolar(const std::vector<TRecord> &records, int digits)
{
    const QString star = digits == 16 ? QStringLiteral("*") : QString();
    const auto mm = [digits](const char *index, double metres) {
        return gsiWord(QString::fromLatin1(index), QString::number(std::llround(metres * 1000.0)), digits);
    };
    QString out;
    int line = 0;
    for (const TRecord &r : records) {
        const QString head = QStringLiteral("11%1").arg(++line, 4, 10, QChar(u'0'));
        if (r.setUp)
            out += star + QStringList{gsiWord(head, r.name, digits), mm("84..10", r.E), mm("85..10", r.N), mm("86..10", r.Q),
                                      mm("88..10", r.hi)}
                              .join(u' ');
        else
            out += star + QStringList{gsiWord(head, r.name, digits), gsiWord("21.102", QString::number(std::llround(r.hz * 1e5)), digits),
                                      gsiWord("22.102", "10000000", digits), mm("31..00", 10.0), mm("87..10", 1.5)}
                              .join(u' ');
        out += u'\n';
    }
    return out;
}

// A family that writes the names as given. `placed`: its set-ups carry their place (else every
// set-up is at 0/0/0 and only its instrument height tells it apart).
struct TNamingFamily {
    const char *what;
    int model;
    bool placed;
    std::function<QString(const std::vector<TRecord> &)> file;
};

const TNamingFamily kNamingFamilies[] = {
    {"Leica GSI-8, polar readings", 14, true, [](const std::vector<TRecord> &r) { return gsiPolar(r, 8); }},
    {"Leica GSI-16, polar readings", 14, true, [](const std::vector<TRecord> &r) { return gsiPolar(r, 16); }},
    {"Sokkia SDR", 4, true,
     [](const std::vector<TRecord> &records) {
         QString out;
         for (const TRecord &r : records)
             if (r.setUp)
                 out += "02TP" + sdrPad(r.name, 4) + sdrPad(fixed(r.N, 3), 10) + sdrPad(fixed(r.E, 3), 10)
                        + sdrPad(fixed(r.Q, 3), 10) + sdrPad(fixed(r.hi, 3), 10) + sdrPad("", 16) + "\n03NM" + sdrPad("1.500", 10)
                        + u'\n';
             else
                 out += "09F10001" + sdrPad(r.name, 4) + sdrPad("10.000", 10) + sdrPad("100.00000", 10)
                        + sdrPad(fixed(r.hz, 5), 10) + sdrPad("", 16) + u'\n';
         return out;
     }},
    {"Geodimeter/Trimble", 5, true,
     [](const std::vector<TRecord> &records) {
         QString out;
         for (const TRecord &r : records)
             out += r.setUp ? QStringLiteral("2=%1\n3=%2\n37=%3\n38=%4\n39=%5\n")
                                  .arg(r.name, fixed(r.hi, 3), fixed(r.N, 3), fixed(r.E, 3), fixed(r.Q, 3))
                            : QStringLiteral("5=%1\n6=1.500\n7=%2\n8=100.0000\n9=10.000\n").arg(r.name, fixed(r.hz, 4));
         return out;
     }},
    {"Nikon RAW", 20, false,
     [](const std::vector<TRecord> &records) {
         QString out = QStringLiteral("CO,Nikon RAW data format V2.00\nCO,Dist Units: Metres\nCO,Angle Units: Gons\n"
                                      "CO,Zero VA: Zenith\n");
         for (const TRecord &r : records)
             out += r.setUp ? QStringLiteral("ST,%1,,,,%2,0.0000,0.0000\n").arg(r.name, fixed(r.hi, 3))
                            : QStringLiteral("SS,%1,1.500,10.000,%2,100.0000,10:00:00,\n").arg(r.name, fixed(r.hz, 4));
         return out;
     }},
};

} // namespace

// The name given to a set-up of its own is free among the file's stations and points, whatever
// the case: S1 reads the point S1_2 (10 m at 50 gon), then is set up again 10 m east (where the
// family records no place: with an instrument height 0.150 higher) and reads 402 (10 m at 100
// gon). The point keeps its name and its place; the new station takes the next free name, which
// the station count says.
TEST(RecorderSetUps, ASetUpAgainIsNamedApartFromTheFilesPointsAndStations)
{
    TShellProject p;
    for (const TNamingFamily &family : kNamingFamilies) {
        // Where S1 stands, and where it is set up again.
        const TPoint at = family.placed ? TPoint{100, 200, 10} : TPoint{};
        const TPoint again = family.placed ? TPoint{110, 200, 10} : TPoint{};
        const double hiAgain = family.placed ? 1.5 : 1.65;
        const QString why = family.placed ? QStringLiteral("altra posizione (10.000 m)")
                                          : QStringLiteral("altra altezza strumentale (1.650 invece di 1.500)");
        const struct {
            const char *what;
            QString station, point, newName;
            bool realStation; // a station named like the first free name is set up in between
        } cases[] = {
            {"a point named like the set-up", "S1", "S1_2", "S1_3", false},
            {"a real station S1_2 and a point S1_3", "S1", "S1_3", "S1_4", true},
            {"lower case", "s1", "s1_2", "s1_3", false},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(family.what) + ", " + c.what);
            std::vector<TRecord> records = {setUpAt(c.station, at.E, at.N, at.Q), pointAt(c.point, 50)};
            if (c.realStation)
                records.insert(records.end(), {setUpAt("S1_2", at.E + 200, at.N + 200, at.Q, 1.4), pointAt("403", 0)});
            records.insert(records.end(), {setUpAt(c.station, again.E, again.N, again.Q, hiAgain), pointAt("402", 100)});
            const QString file = p.fx.project("naming.rec");
            testsupport::writeBytes(file, family.file(records).toLatin1());
            const QStringList boxes = importAndCompute(p.w, p.dialogs, file, family.model, 0);
            ASSERT_FALSE(boxes.isEmpty());
            EXPECT_TRUE(boxes.first().contains(QStringLiteral("\n  %1 -> %2: %3").arg(c.station, c.newName, why)))
                << boxes.first().toStdString();
            const QHash<QString, TPoint> book = pointsBook(p.enq());
            // The measured point where it was measured, the new set-up where it stands.
            expectAt(book, c.point, {at.E + 7.0711, at.N + 7.0711, at.Q});
            expectAt(book, c.newName, {again.E, again.N, again.Q});
            expectAt(book, "402", {again.E + 10, again.N, again.Q + hiAgain - 1.5});
            expectAt(book, c.station, at);
        }
    }
}

// A GSI coordinates file that places its stations by code blocks (41/42/43, no 84): STN2 is
// measured from S1 (110/200/10) and set up, reads 601; measured again from S3 (120/200/10) and
// set up again, reads 602; STN9, whose place the file gives nowhere, is set up and reads 603.
// Each set-up of STN2 stands where it was measured last; STN9 and 603 are left out and named.
TEST(RecorderSetUps, StationsPlacedByCodeBlocksStandWhereTheFileMeasuredThem)
{
    TShellProject p;
    // The point at (e, 200, 10) on a line whose word 11 starts `head`, its words of the east,
    // north, level and height (1.5 m) those of `words`.
    const auto placed = [](const char *head, const char *name, double e, const char *const (&words)[4]) {
        return QStringList{QLatin1String(head) + QString::fromLatin1(name).rightJustified(8, u'0'), gsiMm(words[0], e),
                           gsiMm(words[1], 200), gsiMm(words[2], 10), gsiMm(words[3], 1.5)}
                   .join(u' ')
               + u'\n';
    };
    const auto setUpAt = [&](const char *name, double e) { return placed("110001+", name, e, {"84..10", "85..10", "86..10", "88..10"}); };
    const auto block = [](const char *name) {
        return QStringLiteral("410001+00000001 42....+") + QString::fromLatin1(name).rightJustified(8, u'0') + QStringLiteral(" ")
               + gsiMm("43....", 1.5) + u'\n';
    };
    const auto measured = [&](const char *name, double e) { return placed("110002+", name, e, {"81..00", "82..00", "83..00", "87..10"}); };
    // Read north, 10 m, level with the instrument.
    const auto north = [](const char *name) {
        return QStringLiteral("110003+") + QString::fromLatin1(name).rightJustified(8, u'0')
               + QStringLiteral(" 21.102+00000000 22.102+10000000 31..00+00010000 87..10+00001500\n");
    };
    const QString text = setUpAt("S1", 100) + measured("STN2", 110) + block("STN2") + north("601") + setUpAt("S3", 130)
                         + measured("STN2", 120) + block("STN2") + north("602") + block("STN9") + north("603");
    const QString file = p.fx.project("blocks.gsi");
    testsupport::writeBytes(file, text.toLatin1());

    const qsizetype before = p.dialogs.shown().size();
    p.dialogs.expectMessage(platform::dialogs::Yes); // the survey is replaced
    p.dialogs.expectForm("dialogo_rec", [&](QDialog &d) {
        FormDriver f(&d);
        p.dialogs.expectFile(file, 14);
        p.dialogs.expectMessage(platform::dialogs::Yes); // the conversion goes on
        p.dialogs.expectForm("DialogoTipoWild", [](QDialog &k) {
            FormDriver g(&k);
            g.click("TipoDatiWild_1");
            g.click("BitBtn1");
        });
        p.dialogs.expectMessage(); // the station placed nowhere
        p.dialogs.expectMessage(platform::dialogs::Yes); // its lines left out: go on without them
        f.click("apri_butt");
        EXPECT_TRUE(f.text("StatusBar1").startsWith("File convertito - Ok")) << f.text("StatusBar1").toStdString();
        p.dialogs.expectMessage(); // the station count
        f.click("esci_butt");
    });
    item(p.w, "import_dati")->trigger();
    ASSERT_TRUE(p.dialogs.allUsed());
    QStringList boxes;
    for (qsizetype i = before; i < p.dialogs.shown().size(); ++i)
        if (p.dialogs.shown()[i].kind == Kind::Message)
            boxes << p.dialogs.shown()[i].text;
    ASSERT_EQ(boxes.size(), 5);
    EXPECT_TRUE(boxes[2].contains(QStringLiteral("Stazioni senza posizione nel file")) && boxes[2].endsWith(QStringLiteral(": STN9")))
        << boxes[2].toStdString();
    EXPECT_TRUE(boxes[3].startsWith(QStringLiteral("Righe scartate: 2\nRiga 9: stazione senza posizione nel file\n"
                                                   "Riga 10: lettura da una stazione senza posizione")))
        << boxes[3].toStdString();
    EXPECT_TRUE(boxes[4].startsWith(QStringLiteral(" Trovate n. 4 Stazioni"))) << boxes[4].toStdString();
    EXPECT_TRUE(boxes[4].contains(QStringLiteral("\n  STN2 -> STN2_2: altra posizione (10.000 m)"))) << boxes[4].toStdString();
    if (QWidget *readings = p.w.Editors().Editor("TFormBattute"))
        readings->hide();
    item(p.w, "Calcola_ENQ")->trigger();
    EXPECT_TRUE(p.dialogs.allUsed());

    const QHash<QString, TPoint> book = pointsBook(p.enq());
    expectAt(book, "STN2", {110, 200, 10});
    expectAt(book, "STN2_2", {120, 200, 10});
    expectAt(book, "601", {110, 210, 10});
    expectAt(book, "602", {120, 210, 10});
    EXPECT_FALSE(book.contains("STN9"));
    EXPECT_FALSE(book.contains("603"));
    for (auto it = book.cbegin(); it != book.cend(); ++it)
        EXPECT_FALSE(it->E == 0 && it->N == 0) << it.key().toStdString();
}

namespace {

// A family whose lines carry the instrument height: station S (where the family names it
// otherwise, `station`) at its first height 1.500 reads A (Hz 100, zenith 100, slope 20, prism
// 1.500); then a line gives the height hi2 (a reading's, a height keyword or label after the
// readings, or the station's record again) and B is read at slope 30. `levelB` is B's level from
// a station at 0/0/0 with that height.
struct THeightFamily {
    const char *what;
    int model;
    const char *station, *a, *b;
    std::function<QString(double hi2)> file;
    std::function<double(double hi2)> levelB = [](double hi2) { return hi2 - 1.5; };
};

const THeightFamily kHeightFamilies[] = {
    {"ZEISS 50", 10, "S1", "A1", "B1",
     [](double hi2) {
         return QStringLiteral("S1,A1,100.0000,100.0000,20.000,1.500,1.500,a\nS1,B1,100.0000,100.0000,30.000,%1,1.500,b\n")
             .arg(fixed(hi2, 3));
     }},
    // The zenith follows from the instrument height less the prism's: B is as far again above.
    {"PENTAX PCS-215", 24, "S1", "A1", "B1",
     [](double hi2) {
         return QStringLiteral("S1 A1 x 1.500 1.500 0.000 100.0000 20.000 a\nS1 B1 x %1 1.500 0.000 100.0000 30.000 b\n")
             .arg(fixed(hi2, 3));
     },
     [](double hi2) { return 2 * (hi2 - 1.5); }},
    {"PSION (1)", 22, "S1", "A1", "B1",
     [](double hi2) {
         const auto block = [](const QString &height, const char *name, const char *slope) {
             return QStringLiteral("S1\n%1\n1.500\n%2\n%3\n100.0000\n100.0000\nd\n0\n0\n")
                 .arg(height, QLatin1String(name), QLatin1String(slope));
         };
         return block("1.500", "A1", "20.000") + block(fixed(hi2, 3), "B1", "30.000");
     }},
    {"Geodimeter/Trimble", 5, "S1", "A1", "B1",
     [](double hi2) {
         const auto point = [](const char *name, const char *slope) {
             return QStringLiteral("5=%1\n6=1.500\n7=100.0000\n8=100.0000\n9=%2\n").arg(QLatin1String(name), QLatin1String(slope));
         };
         return QStringLiteral("2=S1\n3=1.500\n") + point("A1", "20.000") + QStringLiteral("3=%1\n").arg(fixed(hi2, 3))
                + point("B1", "30.000");
     }},
    {"NIKON standard", 1, "1", "101", "102",
     [](double hi2) {
         const auto point = [](const char *name, const char *slope) {
             return QStringLiteral("PN %1\nHP 1.500\nAZ 100.0000\nZN 100.0000\nDT %2\n").arg(QLatin1String(name), QLatin1String(slope));
         };
         return QStringLiteral("ST 1\nHS 1.500\n") + point("101", "20.000") + QStringLiteral("HS %1\n").arg(fixed(hi2, 3))
                + point("102", "30.000");
     }},
    {"NIKON Tipo 2", 7, "S1", "A1", "B1",
     [](double hi2) {
         const auto point = [](const char *name, const char *slope) {
             return QStringLiteral("Pt,%1\nhp,1.500\nAz,100.0000\nZn,100.0000\nDt,%2\n").arg(QLatin1String(name), QLatin1String(slope));
         };
         return QStringLiteral("St,S1\nhs,1.500\n") + point("A1", "20.000") + QStringLiteral("hs,%1\n").arg(fixed(hi2, 3))
                + point("B1", "30.000");
     }},
    {"MEMOTOP-1", 2, "S1", "A1", "B1",
     [](double hi2) {
         const auto point = [](const char *name, const char *slope) {
             return QStringLiteral("NUMERO:%1\nH-PRISMA:1500\nAZIMUT:1000000\nZENIT:1000000\nDISTANZA:%2\n")
                 .arg(QLatin1String(name), QLatin1String(slope));
         };
         return QStringLiteral("STAZIONE:S1\nH-STAZ.:1500\n") + point("A1", "20000")
                + QStringLiteral("H-STAZ.:%1\n").arg(std::llround(hi2 * 1000)) + point("B1", "30000");
     }},
    {"PENTAX R-325", 23, "1", "101", "102",
     [](double hi2) {
         const auto point = [](const char *name, const char *slope) {
             return QStringLiteral("PPD:%1\nPFH:1.500\nRTH:100.0000\nRTV:100.0000\nRTD:%2\n").arg(QLatin1String(name), QLatin1String(slope));
         };
         return QStringLiteral("STA:1\nINH:1.500\n") + point("101", "20.000") + QStringLiteral("INH:%1\n").arg(fixed(hi2, 3))
                + point("102", "30.000");
     }},
    // The families that give the height on a station record of its own, written as it comes:
    // the station's record again with the other height.
    {"GEOTOP/MEMOTOP/TOPCON (MM2)", 6, "S1", "A1", "B1",
     [](double hi2) {
         const QChar gs(29);
         const auto station = [&](const QString &height) { return QStringList{"S|", "S1", "c", height}.join(gs) + u'\n'; };
         const auto point = [&](const char *name, const char *slope) {
             return QStringList{"P|", QLatin1String(name), "d", "1.500", "100.0000", "100.0000", QLatin1String(slope)}.join(gs) + u'\n';
         };
         return station("1.500") + point("A1", "20.000") + station(fixed(hi2, 3)) + point("B1", "30.000");
     }},
    {"NIKON Tipo 3 (PRE)", 8, "S1", "A1", "B1",
     [](double hi2) {
         return QStringLiteral("1|S1|c|1.500\n2|A1|1.500|a|100.0000|100.0000|20.000\n1|S1|c|%1\n2|B1|1.500|b|100.0000|100.0000|30.000\n")
             .arg(fixed(hi2, 3));
     }},
    {"NIKON DTM400", 11, "S1", "A1", "B1",
     [](double hi2) {
         return QStringLiteral("1,0,x,S1,c,1.500\n2,2,x,A1,a,20.000,100.0000,0.0000,1.500\n"
                               "3,0,x,S1,c,%1\n4,2,x,B1,b,30.000,100.0000,0.0000,1.500\n")
             .arg(fixed(hi2, 3));
     }},
    {"MEMOTOP GTS-700", 12, "S1", "A1", "B1",
     [](double hi2) {
         return QStringLiteral("STN S1,1.500\nSS A1,1.500\nSD 100.0000,100.0000,20.000\nSTN S1,%1\nSS B1,1.500\nSD 100.0000,100.0000,30.000\n")
             .arg(fixed(hi2, 3));
     }},
    {"NIKON - GALILEO SISCAM", 13, "S1", "A1", "B1",
     [](double hi2) {
         const auto point = [](const char *name, const char *slope) {
             return QStringLiteral("CODICE=x1.500%1\nVA=100.00000xx=100.00000xx=%2\n").arg(QLatin1String(name), QLatin1String(slope));
         };
         return QStringLiteral("STAZ. S1\nM1:1.500\n") + point("A1", "20.000") + QStringLiteral("STAZ. S1\nM1:%1\n").arg(fixed(hi2, 3))
                + point("B1", "30.000");
     }},
    {"GEOTOP/TOPCON/MEMOTOP (SCR)", 17, "S1", "A1", "B1",
     [](double hi2) {
         return QStringLiteral("_'S1_(c_)1.500_+A1_ ?+00020000m1000000+1000000g_*a_,1.500_)%1_+B1_ ?+00030000m1000000+1000000g_*b_,1.500\n")
             .arg(fixed(hi2, 3));
     }},
};

} // namespace

// Mended: in the families whose readings or later lines carry the instrument height, a height
// changed on a later line was ignored: one station at the first height, the readings after the
// change computed with it, and "File convertito - Ok". Another height is a set-up of its own, as
// in the families that record a set-up's height (tried here too): B lands as measured from it,
// and the station count says so. The same height on every line stays one station.
TEST(RecorderSetUps, AnInstrumentHeightChangedOnALaterLineIsASetUpOfItsOwn)
{
    TShellProject p;
    for (const THeightFamily &family : kHeightFamilies) {
        for (const double hi2 : {2.5, 1.5}) {
            SCOPED_TRACE(std::string(family.what) + (hi2 == 1.5 ? ", the same height" : ", another height"));
            const QString file = p.fx.project("height.rec");
            testsupport::writeBytes(file, family.file(hi2).toLatin1());
            const QStringList boxes = importAndCompute(p.w, p.dialogs, file, family.model, 0);
            ASSERT_FALSE(boxes.isEmpty());
            const QString station = QString::fromLatin1(family.station);
            const QHash<QString, TPoint> book = pointsBook(p.enq());
            expectAt(book, QString::fromLatin1(family.a), {20.0, 0.0, 0.0});
            expectAt(book, QString::fromLatin1(family.b), {30.0, 0.0, family.levelB(hi2)});
            if (hi2 == 1.5) {
                EXPECT_FALSE(boxes.first().contains(u'\n')) << boxes.first().toStdString();
                EXPECT_FALSE(book.contains(station + "_2"));
            } else {
                EXPECT_TRUE(boxes.first().contains(
                    QStringLiteral("\n  %1 -> %1_2: altra altezza strumentale (2.500 invece di 1.500)").arg(station)))
                    << boxes.first().toStdString();
            }
        }
    }
}
