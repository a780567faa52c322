// Every command that computes from a stored model, given a model that lies wholly off the work
// (another project's, 3 km away) and one that covers half of it: the far one is refused in words
// naming it and nothing is written; the half one is said and asked about before anything is
// stored, "No" writes nothing, "Sì" computes the covered part as an independent computation
// gives it and names what got no ground.
#include "foundation/core/TOPOGTYPES.h"
#include "shell/mainunit.h"
#include "shell_fixture.h"
#include "terrain_project.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"
#include "terrain/core/dtm_eng.h"
#include "terrain/forms/FormModelli3D.h"
#include "terrain/forms/FormVertici_Modelli3D.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QTreeWidget>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace shell;
using namespace shelltest;
using testsupport::FormDriver;

namespace {

// The half model's surface (from E 20 on); the project's own is 10 + 0.1 E over E 0 to 40.
double halfPlane(double e, double n)
{
    return 8 + 0.2 * e + 0.01 * n;
}

struct TTrace {
    const char *name;
    double e1, n1, e2, n2, origin;
};

// S1 and S2 across the west half, S3 along N 30 over both halves (its origin in the west),
// S4 and S5 across the east half.
const TTrace kTraces[] = {{"S1", 5, 5, 5, 35, 15},
                          {"S2", 15, 5, 15, 35, 15},
                          {"S3", 10, 30, 30, 30, 5},
                          {"S4", 25, 5, 25, 35, 15},
                          {"S5", 35, 5, 35, 35, 15}};

QByteArray sectionsFile(std::initializer_list<TTrace> traces)
{
    QStringList sez{"[GENERALI]", QString("NUMERO=%1").arg(traces.size()), QString("UCODICE=%1").arg(traces.size()), ""};
    int s = 0;
    for (const TTrace &t : traces) {
        ++s;
        sez << QString("[SEZIONE%1]").arg(s) << QString("CODICE=%1").arg(s) << QString("SEZIONE=%1").arg(t.name)
            << QString("E1=%1").arg(t.e1, 0, 'f', 3) << QString("N1=%1").arg(t.n1, 0, 'f', 3) << QString("E2=%1").arg(t.e2, 0, 'f', 3)
            << QString("N2=%1").arg(t.n2, 0, 'f', 3) << "Asse=" << "Progr.=0.000" << QString("Origine=%1").arg(t.origin, 0, 'f', 3)
            << "TIPO=0" << "NOMETIPO=0" << "QUOTA_T=0.000" << "QUOTA_P=0.000";
        for (int q = 1; q <= 8; ++q)
            sez << QString("QUOTA_%1=0.000").arg(q);
        sez << "FLAG_QUOTE=0" << "COMMENTO=" << "CODICEFIGLIASX=0" << "CODICEFIGLIADX=0" << "CODICEGENITORE=0" << "";
    }
    return sez.join("\r\n").toLatin1();
}

// The lines of one section of a sectioned text, its heading included.
QString sectionOf(const QString &text, const QString &section)
{
    const qsizetype at = text.indexOf(QStringLiteral("[") + section + QStringLiteral("]\r\n"));
    if (at < 0)
        return QString();
    const qsizetype end = text.indexOf(QStringLiteral("\r\n["), at + 1);
    return text.mid(at, end < 0 ? -1 : end - at);
}

QString keyOf(const QString &text, const QString &section, const QString &key)
{
    for (const QString &line : sectionOf(text, section).split(QStringLiteral("\r\n")))
        if (line.startsWith(key + QStringLiteral("=")))
            return line.mid(key.size() + 1);
    return QString();
}

// The (offset, level) points of a section's layer.
std::vector<std::pair<double, double>> layerPoints(const QString &sez, const QString &layer)
{
    std::vector<std::pair<double, double>> out;
    const int n = keyOf(sez, layer, QStringLiteral("NUMERO")).toInt();
    for (int k = 1; k <= n; ++k)
        out.emplace_back(keyOf(sez, layer, QStringLiteral("PROG@%1").arg(k)).toDouble(),
                         keyOf(sez, layer, QStringLiteral("QUOTA@%1").arg(k)).toDouble());
    return out;
}

// The plan point at an offset from the section's origin.
std::pair<double, double> alongTrace(const TTrace &t, double offset)
{
    const double length = std::hypot(t.e2 - t.e1, t.n2 - t.n1);
    const double r = (offset + t.origin) / length;
    return {t.e1 + r * (t.e2 - t.e1), t.n1 + r * (t.n2 - t.n1)};
}

std::vector<std::pair<double, double>> profilePairs(const QString &file)
{
    const QByteArray bytes = testsupport::readBytes(file);
    std::vector<std::pair<double, double>> out;
    int32_t n = 0;
    if (bytes.size() < 4)
        return out;
    std::memcpy(&n, bytes.constData(), 4);
    EXPECT_EQ(bytes.size(), 4 + 16 * n);
    for (int32_t i = 0; i < n && 4 + 16 * (i + 1) <= bytes.size(); ++i) {
        double p, z;
        std::memcpy(&p, bytes.constData() + 4 + 16 * i, 8);
        std::memcpy(&z, bytes.constData() + 12 + 16 * i, 8);
        out.emplace_back(p, z);
    }
    return out;
}

} // namespace

using ModelCoverage = TModelProjectTest;

TEST_F(ModelCoverage, EveryCommandRefusesAFarModelAndAsksAboutOneCoveringHalf)
{
    open("strada");
    storeSquareModel(base, 10, 0.1); // E 0-40, N 0-40
    const QString far = storeOtherProjectModel(fx.project("altri/lontano"), 10, 0, 4, 3000, 3000);
    const QString half = storeOtherProjectModel(fx.project("altri/meta"), 8, 0.2, 4, 20, 0, 0.01); // E 20-60
    testsupport::writeBytes(base + ".SEZ", sectionsFile({kTraces[0], kTraces[1], kTraces[2], kTraces[3], kTraces[4]}));
    testsupport::writeBytes(base + ".POL", "[POLIGONALI]\r\nNUM@=1\r\nNOME1=A1\r\nTIPO1=Tracciato stradale\r\n"
                                           "[A1]\r\nNUM@=2\r\nVERTICE1==2,20\r\nVERTICE2==38,20\r\n");
    // M1 a level pad without slopes, M2 the same pad with slopes 0.66 to the ground.
    QByteArray models = "[AREE]\r\nNUM@=2\r\nNo@1=1\r\nNOME@1=M1\r\nCAMPITO@1=Modello3D\r\nDESCRIZIONE@1=piano\r\n"
                        "No@2=2\r\nNOME@2=M2\r\nCAMPITO@2=Modello3D\r\nDESCRIZIONE@2=scarpate\r\n\r\n";
    for (const char *m : {"M1", "M2"})
        models += QByteArray("[") + m + "]\r\nNUM@=4\r\nVERTICE1==12,12,10\r\nVERTICE2==28,12,10\r\nVERTICE3==28,28,10\r\nVERTICE4==12,28,10\r\n\r\n";
    testsupport::writeBytes(base + ".MODELLI3D", models);
    const QString ground = w.LayerMenu()->actions().value(0)->text();

    // The commands on a chosen model as the user answers their dialogs; `answer` is what the
    // user answers the refusal or the question about the model (-1: the model covers the work,
    // nothing is asked).
    // The sections' ground (on layer 0) or the axis levels (on layer 1), by `command`: after "Sì"
    // on the half model the sections left without, named.
    const auto onChosenSections = [&](int layer, const char *command) {
        return [&, layer, command](const QString &other, int answer) {
            w.SelectLayer(layer);
            dialogs.expectMessage();
            dialogs.expectFile(other + ".OBJDTM3D", 1);
            dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), chooseEverySection);
            if (answer >= 0)
                dialogs.expectMessage(answer);
            if (other == half && answer == platform::dialogs::Yes)
                dialogs.expectMessage();
            item(w, command)->trigger();
        };
    };
    const auto sectionsFromModel = onChosenSections(0, "CalcoladaDTM1");
    const auto levelsFromModel = onChosenSections(1, "DaDTM1");
    const auto profileFromModel = [&](const QString &other, int answer) {
        w.SelectLayer(1);
        dialogs.expectMessage();
        dialogs.expectFile(other + ".OBJDTM3D", 1);
        dialogs.expectForm(QStringLiteral("DialogoProfdaDTM"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Butt_esegui")); });
        if (answer >= 0)
            dialogs.expectMessage(answer);
        item(w, "GeneraPolilineaDTM")->trigger();
    };
    const auto volumes = [&](const QString &other, int answer) {
        dialogs.expectMessage();
        dialogs.expectFile(other + ".TOP", 1);
        dialogs.expectForm(QStringLiteral("DialogoconfermaDTM"), [](QDialog &d) { FormDriver(&d).click(QStringLiteral("Butt_applica")); });
        if (answer >= 0)
            dialogs.expectMessage(answer);
        if (other == half && answer == platform::dialogs::Yes)
            dialogs.expectMessage(); // the totals
        item(w, "Volumi_da_DTM")->trigger();
    };
    // The 3D models list, and the vertices editor on one of its models; both closed before the
    // other commands, which refuse while an editor is open.
    auto *list = qobject_cast<terrain::TFormModelli3D *>(w.Editors().Editor(QStringLiteral("TFormModelli3D")));
    auto *vertices = qobject_cast<terrain::TFormVertici_Modelli3D *>(w.Editors().Editor(QStringLiteral("TFormVertici_Modelli3D")));
    ASSERT_TRUE(list && vertices);
    const auto close3D = [&] {
        vertices->close();
        list->close();
        ASSERT_FALSE(vertices->isVisible() || list->isVisible());
    };
    const auto editModel = [&](int row) {
        if (!list->isVisible())
            item(w, "Modelli3DDTM")->trigger();
        FormDriver drive(list);
        drive.pickCell(QStringLiteral("gridPolig"), 1, row);
        drive.click(QStringLiteral("butt_FormVerticiArea"));
        ASSERT_TRUE(vertices->isVisible());
    };
    // The editor is driven only while it is open (a driver shows its window).
    const auto model3D = [&] { return FormDriver(vertices); };
    const auto buildWithSlopes = [&](const QString &support, int answer) {
        editModel(2);
        model3D().chooseItem(QStringLiteral("TipoCalcolo"), QStringLiteral("Con Scarpate"));
        dialogs.expectFile(support + ".OBJDTM3D", 1);
        if (support != base)
            if (answer >= 0)
            dialogs.expectMessage(answer);
        model3D().click(QStringLiteral("Butt_Calcola_scarpe"));
    };
    const auto volume3D = [&](const QString &other, int answer) {
        editModel(1);
        dialogs.expectFile(other + ".OBJDTM3D", 1);
        if (answer >= 0)
            dialogs.expectMessage(answer);
        model3D().click(QStringLiteral("ButtCalcoloVolume"));
    };

    // Every product from the project's own model first.
    sectionsFromModel(base, -1);
    levelsFromModel(base, -1);
    profileFromModel(base, -1);
    editModel(1);
    model3D().chooseItem(QStringLiteral("TipoCalcolo"), QStringLiteral("Senza scarpate"));
    model3D().click(QStringLiteral("Butt_Calcola_scarpe"));
    buildWithSlopes(base, -1);
    close3D();
    ASSERT_TRUE(dialogs.allUsed());
    const QString m2 = foundation::CompanionFileName(base + ".MODELLI3D", QStringLiteral("M2")) + ".OBJDTM3D";
    ASSERT_TRUE(QFile::exists(foundation::CompanionFileName(base + ".MODELLI3D", QStringLiteral("M1")) + ".OBJDTM3D"));
    ASSERT_TRUE(QFile::exists(m2));
    const QString sezBefore = QString::fromLatin1(testsupport::readBytes(base + ".SEZ"));
    ASSERT_EQ(keyOf(sezBefore, QStringLiteral("SEZIONE4"), QStringLiteral("QUOTA_T")), QStringLiteral("12.500"));
    const QString profile = foundation::ProfileFromDtmFileName(base + ".POL", QStringLiteral("A1"), w.CurrentLayerName());
    ASSERT_EQ(profilePairs(profile).size(), 2u);

    const QString farModel = far + ".OBJDTM3D", halfModel = half + ".OBJDTM3D", ownModel = base + ".OBJDTM3D";
    const QString refused = QStringLiteral("Il modello %1 non copre il lavoro: %2.\nNon è stato calcolato né salvato nulla.");
    const QString asked = QStringLiteral("Il modello %1 copre solo una parte del lavoro: %2.\nContinuare calcolando la sola parte sul modello ?");
    struct Case {
        const char *what;
        std::function<void(const QString &, int)> run;
        QString nothing;                // the work as the refusal of the far model says it
        QString part;                   // as the question about the half model says it
        std::function<void()> covered;  // checks the covered part after "Sì"
    };
    const Case cases[] = {
        {"sections", sectionsFromModel, QStringLiteral("nessuna delle sezioni scelte (5) lo incontra"),
         QStringLiteral("sezioni fuori: 2 di 5 (S1, S2); sezioni in parte fuori: 1 di 5 (S3); sezioni con l'origine fuori: 1 di 5 (S3)"),
         [&] {
             // S3's ground from the half model misses its origin: its level there stays, named.
             EXPECT_EQ(dialogs.messages().last(),
                       QStringLiteral("Sezioni calcolate dal modello %1: 3 di 5.\nSenza terreno dal modello (la traccia non incontra il "
                                      "modello), lasciate come erano: S1, S2.\nSenza quota all'origine dal modello (il terreno "
                                      "calcolato non vi arriva), quota lasciata com'era: S3.")
                           .arg(halfModel));
             const QString sez = QString::fromLatin1(testsupport::readBytes(base + ".SEZ"));
             // S1 and S2 keep their ground and level, S3 its level; S3 starts where the model does.
             for (int s : {1, 2, 3}) {
                 if (s != 3)
                     EXPECT_EQ(sectionOf(sez, ground + QString::number(s)), sectionOf(sezBefore, ground + QString::number(s))) << s;
                 EXPECT_EQ(keyOf(sez, QStringLiteral("SEZIONE%1").arg(s), QStringLiteral("QUOTA_T")),
                           keyOf(sezBefore, QStringLiteral("SEZIONE%1").arg(s), QStringLiteral("QUOTA_T")));
             }
             EXPECT_EQ(keyOf(sez, QStringLiteral("SEZIONE3"), QStringLiteral("QUOTA_T")), QStringLiteral("11.500"));
             for (int s : {3, 4, 5}) {
                 const auto points = layerPoints(sez, ground + QString::number(s));
                 ASSERT_GE(points.size(), 2u) << s;
                 for (const auto &[offset, level] : points) {
                     const auto [e, n] = alongTrace(kTraces[s - 1], offset);
                     EXPECT_NEAR(level, halfPlane(e, n), 0.0005) << s << " " << offset;
                 }
                 const auto [e, n] = alongTrace(kTraces[s - 1], points.front().first);
                 EXPECT_NEAR(e, s == 3 ? 20 : 25 + 10 * (s - 4), 1e-3) << s;
                 EXPECT_NEAR(n, s == 3 ? 30 : 5, 1e-3) << s;
             }
             EXPECT_EQ(keyOf(sez, QStringLiteral("SEZIONE5"), QStringLiteral("QUOTA_T")), QStringLiteral("15.200"));
         }},
        {"axis levels", levelsFromModel, QStringLiteral("nessuna delle sezioni scelte (5) vi ha l'origine"),
         QStringLiteral("sezioni con l'origine fuori: 3 di 5 (S1, S2, S3)"),
         [&] {
             EXPECT_EQ(dialogs.messages().last(),
                       QStringLiteral("Quote calcolate dal modello %1: 2 di 5.\nSenza quota dal modello (origine fuori dal modello), "
                                      "lasciate come erano: S1, S2, S3.")
                           .arg(halfModel));
             const QString sez = QString::fromLatin1(testsupport::readBytes(base + ".SEZ"));
             const char *levels[] = {"10.500", "11.500", "11.500", "13.200", "15.200"};
             for (int s = 1; s <= 5; ++s)
                 EXPECT_EQ(keyOf(sez, QStringLiteral("SEZIONE%1").arg(s), QStringLiteral("QUOTA_P")), QString::fromLatin1(levels[s - 1])) << s;
         }},
        {"profile", profileFromModel, QStringLiteral("l'asse A1 (36.000 m) non lo incontra"),
         QStringLiteral("asse A1 fuori per 18.000 m di 36.000 (da 0.000 a 18.000)"),
         [&] {
             const auto pairs = profilePairs(profile);
             ASSERT_GE(pairs.size(), 2u);
             EXPECT_GE(pairs.front().first, 18.0);
             EXPECT_LT(pairs.front().first, 19.0); // the first point of the 1 m step on the model
             EXPECT_NEAR(pairs.back().first, 36.0, 1e-9);
             for (const auto &[p, z] : pairs)
                 EXPECT_NEAR(z, halfPlane(2 + p, 20), 0.0005) << p;
         }},
        {"volumes", volumes, QStringLiteral("il modello %1 (1600.000 mq) non vi cade").arg(ownModel),
         QStringLiteral("modello %1 fuori per 800.000 mq di 1600.000, con 10 punti di 25").arg(ownModel),
         [&] {
             // The east half, 20 x 40 m: the difference -2 + 0.1 E + 0.01 N gives 960 m3 of cut.
             EXPECT_EQ(dialogs.messages().last(),
                       QStringLiteral("Area=800.000\r\nScavo=960.000\r\nRiporto=0.000\r\nArea fuori dal modello=800.000"));
         }},
        {"3D model with slopes", buildWithSlopes, QStringLiteral("nessuna scarpata dei vertici della sagoma (12) lo incontra"),
         QStringLiteral("vertici della sagoma con la scarpata fuori: 6 di 12"),
         [&] {
             // Every slope that found the ground rises at 0.66 from the pad at 10 to the model.
             terrain::TDtm_Eng stored;
             stored.Name = m2;
             ASSERT_TRUE(stored.LoadModel(0));
             int toes = 0;
             for (int32_t i = 1; i <= stored.PointCount; ++i) {
                 const foundation::TRpoint &p = stored.Points[static_cast<size_t>(i)];
                 const double out = std::max({12 - p.x, p.x - 28, 12 - p.y, p.y - 28});
                 if (out < 0.001)
                     continue;
                 ++toes;
                 EXPECT_NEAR(p.z, halfPlane(p.x, p.y), 0.0005) << p.x << "," << p.y;
                 EXPECT_NEAR(p.z, 10 + 0.66 * std::max(std::max(12 - p.x, p.x - 28), std::max(12 - p.y, p.y - 28)), 0.0005)
                     << p.x << "," << p.y;
             }
             EXPECT_EQ(toes, 6);
         }},
        {"3D model volume", volume3D, QStringLiteral("il modello %1 (256.000 mq) non vi cade")
                                          .arg(foundation::CompanionFileName(base + ".MODELLI3D", QStringLiteral("M1")) + ".OBJDTM3D"),
         QStringLiteral("modello %1 fuori per 128.000 mq di 256.000, con 2 punti di 4")
             .arg(foundation::CompanionFileName(base + ".MODELLI3D", QStringLiteral("M1")) + ".OBJDTM3D"),
         [&] {
             // E 20-28 of the pad, 8 x 16 m: the difference -2 + 0.2 E + 0.01 N gives 384 m3,
             // 3 m on average.
             EXPECT_EQ(vertices->MemoLine(1), QStringLiteral("Area=128.000  Area fuori dal modello=128.000"));
             EXPECT_EQ(vertices->MemoLine(2), QStringLiteral("Scavo=384.000"));
             EXPECT_EQ(vertices->MemoLine(3), QStringLiteral("Riporto=0.000"));
             EXPECT_EQ(model3D().text(QStringLiteral("TraslaDz")), QStringLiteral("3.000"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The far model: refused in words naming it, nothing written.
        TFiles before = filesUnder(fx.work.path());
        c.run(far, platform::dialogs::Ok);
        EXPECT_TRUE(dialogs.allUsed());
        EXPECT_EQ(dialogs.messages().last(), refused.arg(farModel, c.nothing));
        expectFilesAsBefore(before, fx.work.path());
        // The half model: said and asked about; "No" writes nothing.
        c.run(half, platform::dialogs::No);
        EXPECT_TRUE(dialogs.allUsed());
        EXPECT_EQ(dialogs.messages().last(), asked.arg(halfModel, c.part));
        expectFilesAsBefore(before, fx.work.path());
        // "Sì" computes the covered part.
        c.run(half, platform::dialogs::Yes);
        EXPECT_TRUE(dialogs.allUsed());
        c.covered();
    }
    close3D();
    dialogs.expectMessage(platform::dialogs::Yes);
}

// "Proiezione da piano quotato" takes the model's points lying within the tolerance (1 m) of a
// trace: with points 10 m apart a trace between their rows gets none, one passing near a single
// point gets that one. Neither is a ground line: both keep the line they had and are named; only
// the traces along a row of points are computed, from those points. Mended: a ground line that
// misses the section's origin wrote its level there as 0.000 without a word; it keeps the level
// it had and is named.
TEST_F(ModelCoverage, ProjectionFromThePointsNamesTheSectionsItGivesNoGroundLine)
{
    open("punti");
    storeSquareModel(base, 10, 0.1); // points every 10 m, z = 10 + 0.1 E
    // S4 along the row of S1, its origin at E 7, short of the row's first point.
    const TTrace traces[] = {{"S1", 5, 20, 35, 20, 15}, {"S2", 5, 25, 35, 25, 15}, {"S3", 5, 10.5, 35, 12.9, 15}, {"S4", 5, 20, 35, 20, 2}};
    testsupport::writeBytes(base + ".SEZ", sectionsFile({traces[0], traces[1], traces[2], traces[3]}));
    const QString ground = w.LayerMenu()->actions().value(0)->text();
    const auto sectionsFromModel = [&](bool named) {
        w.SelectLayer(0);
        dialogs.expectMessage();
        dialogs.expectFile(base + ".OBJDTM3D", 1);
        dialogs.expectForm(QStringLiteral("Dialogo_SEL_SEZ"), chooseEverySection);
        if (named)
            dialogs.expectMessage();
        item(w, "CalcoladaDTM1")->trigger();
        ASSERT_TRUE(dialogs.allUsed());
    };
    // Across the triangles (the method of a new project) every section gets its line.
    sectionsFromModel(false);
    const QString before = QString::fromLatin1(testsupport::readBytes(base + ".SEZ"));
    for (int s = 1; s <= 4; ++s)
        ASSERT_GE(layerPoints(before, ground + QString::number(s)).size(), 4u) << s;
    ASSERT_EQ(keyOf(before, QStringLiteral("SEZIONE4"), QStringLiteral("QUOTA_T")), QStringLiteral("10.700"));

    // The method chosen on the model dialog's sections page, as the user does.
    dialogs.expectForm(QStringLiteral("Dialogo_DTM"), [](QDialog &d) {
        FormDriver drive(&d);
        drive.chooseTab(QStringLiteral("PageControl1"), QStringLiteral("Calcolo Sezioni"));
        drive.tick(QStringLiteral("Radiosezione1"));
        drive.click(QStringLiteral("Butt_esci"));
    });
    item(w, "GenerailModello1")->trigger();
    ASSERT_TRUE(dialogs.allUsed());
    ASSERT_TRUE(QString::fromLatin1(testsupport::readBytes(base + ".TOP")).contains(QStringLiteral("FLAGCALCOLOSEZ@=1\r\n")));

    sectionsFromModel(true);
    EXPECT_EQ(dialogs.messages().last(),
              QStringLiteral("Sezioni calcolate dal modello %1: 2 di 4.\nSenza terreno dal modello (meno di due punti del modello entro la "
                             "tolleranza fuori asse di 1.000 m), lasciate come erano: S2, S3.\nSenza quota all'origine dal modello (il "
                             "terreno calcolato non vi arriva), quota lasciata com'era: S4.")
                  .arg(base + ".OBJDTM3D"));
    const QString sez = QString::fromLatin1(testsupport::readBytes(base + ".SEZ"));
    for (int s : {2, 3}) {
        EXPECT_EQ(sectionOf(sez, ground + QString::number(s)), sectionOf(before, ground + QString::number(s))) << s;
        EXPECT_EQ(keyOf(sez, QStringLiteral("SEZIONE%1").arg(s), QStringLiteral("QUOTA_T")),
                  keyOf(before, QStringLiteral("SEZIONE%1").arg(s), QStringLiteral("QUOTA_T")));
    }
    // S1: the points at E 10, 20 and 30 with their own levels.
    const std::vector<std::pair<double, double>> s1 = layerPoints(sez, ground + QStringLiteral("1"));
    EXPECT_EQ(s1, (std::vector<std::pair<double, double>>{{-10, 11}, {0, 12}, {10, 13}}));
    EXPECT_EQ(keyOf(sez, QStringLiteral("SEZIONE1"), QStringLiteral("QUOTA_T")), QStringLiteral("12.000"));
    // S4: the same points, its level at E 7 kept.
    EXPECT_EQ(layerPoints(sez, ground + QStringLiteral("4")), (std::vector<std::pair<double, double>>{{3, 11}, {13, 12}, {23, 13}}));
    EXPECT_EQ(keyOf(sez, QStringLiteral("SEZIONE4"), QStringLiteral("QUOTA_T")), QStringLiteral("10.700"));
    dialogs.expectMessage(platform::dialogs::Yes);
}
