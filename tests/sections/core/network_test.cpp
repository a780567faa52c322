// Trench sections and the quantities of a utility-network axis against the independent
// reference (tests/sections/trench_reference.py): random templates at two sections with their
// items, averages and 3D lengths, then a small axis with a manhole, an unchecked and a short
// stretch written as the quantities file and its two exports.
#include "foundation/core/BigIni.h"
#include "sections/core/NetworkQuantities.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace sections;

namespace {

// A missing or malformed file gives an empty object here rather than an error, so callers notice
// it through their own size or completion checks.
QJsonObject trenchFixture()
{
    return QJsonDocument::fromJson(testsupport::readBytes(testsupport::dataPath(QStringLiteral("sections/trench_fixture.json"))))
        .object();
}

// Walks the library's own key table, so the fixture has to name its values by the same keys. A key
// absent from the JSON reads as an empty text or as 0, and a number the template refuses is
// reported under its key without ending the test.
TTrenchTemplate templateOf(const QJsonObject &o)
{
    TTrenchTemplate t;
    for (int i = 0; i < kTrenchKeyCount; ++i) {
        const TTrenchKey &k = TrenchKeys()[static_cast<std::size_t>(i)];
        const QJsonValue v = o.value(QLatin1String(k.key));
        // Text and code keys go in as strings, and every other kind is stored as a number through
        // SetValue, which can refuse it.
        if (k.kind == ETrenchKeyKind::Text || k.kind == ETrenchKeyKind::Code)
            t.SetText(i, v.toString());
        else
            EXPECT_TRUE(t.SetValue(i, v.toDouble())) << k.key;
    }
    return t;
}

// The pairs and names come from the whole case, while the levels, ground and project come from one
// side. Both sections of a case therefore share the same layer pairs and differ only in heights.
TTrenchContext contextOf(const QJsonObject &c, const QJsonObject &side)
{
    TTrenchContext x;
    for (const QJsonValue &p : c.value(QStringLiteral("pairs")).toArray())
        x.pairs.push_back({p.toArray().at(0).toInt(), p.toArray().at(1).toInt()});
    for (const QJsonValue &n : c.value(QStringLiteral("names")).toArray())
        x.names << n.toString();
    for (const QJsonValue &l : side.value(QStringLiteral("levels")).toArray())
        x.levels.push_back(l.toDouble());
    x.groundLevel = side.value(QStringLiteral("ground")).toDouble();
    x.projectLevel = side.value(QStringLiteral("project")).toDouble();
    return x;
}

QString number(double x)
{
    return QString::number(x, 'g', 17);
}

// "prefix i|code|quantity|formula": the texts exact, the quantity within 1e-9.
void expectItems(const QStringList &want, qsizetype &at, const QString &prefix, const TQuantityItems &items)
{
    // The caller's cursor advances with each item, so on return it stands on the line after this
    // list. A failed ASSERT leaves only this helper: the caller goes on with the cursor still at
    // the offending line, and later mismatches may be mere consequences of the first.
    for (std::size_t i = 0; i < items.size(); ++i, ++at) {
        ASSERT_LT(at, want.size());
        const QString line = want[at];
        ASSERT_TRUE(line.startsWith(prefix + QStringLiteral(" ") + QString::number(i) + QStringLiteral("|"))) << line.toStdString();
        // Cutting at the first space only removes the prefix and keeps the spaces inside the
        // formula. For example "avg 3|C1|5|( a + b )" becomes the four fields 3, C1, 5 and "( a +
        // b )"; field 0 was already checked above.
        const QStringList f = line.section(u' ', 1).split(u'|');
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        EXPECT_EQ(items[i].code, f[1]) << line.toStdString();
        EXPECT_NEAR(items[i].quantity, f[2].toDouble(), 1e-9) << line.toStdString();
        EXPECT_EQ(items[i].formula, f[3]) << line.toStdString();
    }
}

} // namespace

// One cursor runs through the expected file in the order the loop produces results: a case header,
// then for each side either an "insufficient" line or a geometry line with its items, then the
// length and the averaged items when both sides succeeded. Any change to this order must be made
// in the reference output too.
TEST(TrenchReference, RandomTemplatesItemsAveragesAnd3DLengths)
{
    const QJsonArray cases = trenchFixture().value(QStringLiteral("cases")).toArray();
    const QStringList want = QString::fromUtf8(testsupport::readBytes(testsupport::dataPath(QStringLiteral("sections/trench_expected.txt"))))
                                 .split(u'\n', Qt::SkipEmptyParts);
    // Stops at once when the fixture could not be read, since an empty array would otherwise pass
    // through the loop without testing anything.
    ASSERT_EQ(cases.size(), 200);
    qsizetype at = 0;
    int insufficient = 0;
    for (qsizetype n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(n);
        const QJsonObject c = cases[n].toObject();
        // Checking the header stops the test at the first case where the cursor has drifted.
        // QStringList::value returns an empty string past the end, so a file that is too short
        // fails here instead of reading out of range.
        ASSERT_EQ(want.value(at++), QStringLiteral("case ") + QString::number(n));
        const TTrenchTemplate t = templateOf(c.value(QStringLiteral("template")).toObject());
        std::array<TQuantityItems, 2> items;
        bool both = true;
        for (int s = 0; s < 2; ++s) {
            const QString side = s == 0 ? QStringLiteral("a") : QStringLiteral("b");
            const TTrenchContext x = contextOf(c, c.value(side).toObject());
            TTrenchGeometry g;
            QString message;
            // A refused geometry takes exactly one expected line and has no items, so the loop
            // moves straight to the other side.
            if (!ComputeTrenchGeometry(t, x, g, &message)) {
                EXPECT_EQ(want.value(at++), side + QStringLiteral(" insufficient"));
                both = false;
                ++insufficient;
                continue;
            }
            QStringList layers;
            for (const TTrenchLayer &l : g.layers)
                layers << number(l.topWidth) + QStringLiteral("/") + number(l.thickness);
            const QStringList geo = want.value(at++).split(u' ');
            // Six leading fields, of which 2 to 5 are compared below, then seven "width/thickness"
            // fields for the layers. The size is asserted because the indexing that follows does
            // not check it.
            ASSERT_EQ(geo.size(), 6 + 7);
            EXPECT_NEAR(g.bottomLevel, geo[2].toDouble(), 1e-9);
            EXPECT_NEAR(g.depth, geo[3].toDouble(), 1e-9);
            EXPECT_NEAR(g.topWidth, geo[4].toDouble(), 1e-9);
            EXPECT_NEAR(g.manholeDepth, geo[5].toDouble(), 1e-9);
            for (int l = 0; l < tlCount; ++l) {
                // Layer l sits at field 6 + l, so the enumeration order of the layers must match
                // the column order of the reference.
                const QStringList wh = geo[6 + l].split(u'/');
                EXPECT_NEAR(g.layers[static_cast<std::size_t>(l)].topWidth, wh[0].toDouble(), 1e-9) << l;
                EXPECT_NEAR(g.layers[static_cast<std::size_t>(l)].thickness, wh[1].toDouble(), 1e-9) << l;
            }
            items[static_cast<std::size_t>(s)] = TrenchQuantities(t, x, g);
            expectItems(want, at, side, items[static_cast<std::size_t>(s)]);
        }
        // The reference has no length or averaged lines when either side was insufficient; reading
        // on would shift the cursor for all later cases.
        if (!both)
            continue;
        // Both the template's flag and the case's switch have to be on; with either one off the
        // plain distance L is used.
        const bool threeD = t.Flag("FLAGVOLDIST3D") && c.value(QStringLiteral("secondThreeD")).toInt() != 0;
        const double L = c.value(QStringLiteral("L")).toDouble();
        const double dz = c.value(QStringLiteral("b")).toObject().value(QStringLiteral("project")).toDouble()
            - c.value(QStringLiteral("a")).toObject().value(QStringLiteral("project")).toDouble();
        // The slope is taken between the two project levels, not the ground. With L = 3 and dz = 4
        // the 3D length is 5, while the flat length stays 3.
        const double length = threeD ? std::sqrt(L * L + dz * dz) : L;
        EXPECT_NEAR(length, want.value(at++).section(u' ', 1).toDouble(), 1e-9);
        TQuantityItems averaged;
        AverageNetworkItems(items[0], items[1], averaged, length);
        expectItems(want, at, QStringLiteral("avg"), averaged);
    }
    // Catches surplus lines at the end of the reference, which no comparison inside the loop would
    // see.
    EXPECT_EQ(at, want.size());
    EXPECT_GT(insufficient, 0) << "the fixture holds shallow sections";
}

namespace {

// Turns the JSON network into what a run needs: a template file on disk and a filled TNetworkRun
// that a test may still alter before computing. The temporary folder is deleted with this object,
// so it must outlive whatever reads or writes there.
struct TNetworkFixture {
    QTemporaryDir dir;
    // Members are initialised in declaration order and this path is built from dir, so dir has to
    // stay declared first.
    QString axes = dir.filePath(QStringLiteral("network.POL"));
    TNetworkRun run;
    QString axisName;
    QString date;

    explicit TNetworkFixture(const QJsonObject &net)
    {
        axisName = net.value(QStringLiteral("axis")).toString();
        date = net.value(QStringLiteral("date")).toString();
        const QJsonObject templates = net.value(QStringLiteral("templates")).toObject();
        {
            // The inner block ends the life of this object before the constructor returns, so the
            // tests open their archive on a finished file.
            foundation::TBigIniFile ini(dir.filePath(QStringLiteral("network.SXP")));
            // The JSON object keys are the template numbers as text; a section finds its template
            // through the same number in its record.
            for (auto it = templates.begin(); it != templates.end(); ++it)
                templateOf(it.value().toObject()).Write(ini, it.key().toInt());
            ini.UpdateFile();
        }
        run.layerCount = net.value(QStringLiteral("layerCount")).toInt();
        run.initialLayer = net.value(QStringLiteral("initial")).toInt();
        run.finalLayer = net.value(QStringLiteral("final")).toInt();
        for (const QJsonValue &p : net.value(QStringLiteral("pairs")).toArray())
            run.pairs.push_back({p.toArray().at(0).toInt(), p.toArray().at(1).toInt()});
        for (const QJsonValue &n : net.value(QStringLiteral("names")).toArray())
            run.pairNames << n.toString();
        for (const QJsonValue &c : net.value(QStringLiteral("checked")).toArray())
            run.checked.push_back(c.toBool());
        for (const QJsonValue &v : net.value(QStringLiteral("sections")).toArray()) {
            const QJsonObject s = v.toObject();
            foundation::TSectionRecord r;
            r.Name = s.value(QStringLiteral("name")).toString();
            r.Progressive = s.value(QStringLiteral("progressive")).toDouble();
            r.TemplateFamily = s.value(QStringLiteral("family")).toString();
            r.TemplateNumber = s.value(QStringLiteral("template")).toInt();
            r.LevelFlags = s.value(QStringLiteral("flags")).toInt();
            const QJsonArray levels = s.value(QStringLiteral("levels")).toArray();
            // A level missing from a short JSON array reads as 0, because QJsonArray::at gives an
            // undefined value past the end.
            for (int k = 0; k < foundation::kSectionLevelCount; ++k)
                r.Levels[static_cast<std::size_t>(k)] = levels.at(k).toDouble();
            run.sections.push_back(r);
        }
    }
};

} // namespace

// Runs the full path from templates on disk through computation to the written files, so a
// difference in number formatting, line ending or section order fails as surely as a wrong
// quantity.
TEST(NetworkQuantities, AxisWithManholesUncheckedAndShortStretchesMatchesTheReference)
{
    TNetworkFixture f(trenchFixture().value(QStringLiteral("network")).toObject());
    TTrenchArchive archive(f.dir.filePath(QStringLiteral("network.SXP")));
    const TNetworkResult result = ComputeNetworkQuantities(archive, f.run);
    ASSERT_TRUE(result.completed) << result.errors.join(u'\n').toStdString();
    QString error;
    ASSERT_TRUE(WriteNetworkFiles(result.quantities, f.axes, f.axisName, f.date, &error)) << error.toStdString();
    // The names are paired because the import file carries "##" and the axis name when written,
    // while its reference copy is stored under a plainer name.
    const struct {
        const char *written;
        const char *expected;
    } files[] = {{"network.COMPUTI", "network.COMPUTI"},
                 {"Exp_c.txt", "network_Exp_c.txt"},
                 {"network##FOGNA.IMPORTLBK", "network_FOGNA.IMPORTLBK"}};
    for (const auto &file : files)
        EXPECT_EQ(testsupport::readBytes(f.dir.filePath(QLatin1String(file.written))),
                  testsupport::readBytes(testsupport::dataPath(QStringLiteral("sections/") + QLatin1String(file.expected))))
            << file.written;
}

TEST(NetworkQuantities, ASectionTooShallowStopsThePassAndWritesNothing)
{
    TNetworkFixture f(trenchFixture().value(QStringLiteral("network")).toObject());
    // The second section's project 20 cm under its ground: no room for the layers.
    f.run.sections[1].Levels[1] = f.run.sections[1].Levels[0] - 0.2;
    // Only the run was altered, so the templates are the same ones that complete in the previous
    // test and the lowered level alone causes the stop.
    TTrenchArchive archive(f.dir.filePath(QStringLiteral("network.SXP")));
    const TNetworkResult result = ComputeNetworkQuantities(archive, f.run);
    EXPECT_FALSE(result.completed);
    const QString message = QStringLiteral("Sez : P2 Scavo insufficiente, controllare le quote progetto\r\nIMPOSSIBILE CONTINUARE");
    // Both passes stop at that section.
    EXPECT_EQ(result.errors, (QStringList{message, message}));
    EXPECT_TRUE(result.quantities.SectionLines(QStringLiteral("Pozz01")).isEmpty());
}

TEST(NetworkQuantities, AverageAndManholeEntries)
{
    // Item 0 is left blank and the loop starts at 1, as the items are addressed by numbers from 1
    // to 13. Different codes and formulas on the two sides show which side each output text comes
    // from.
    TQuantityItems a(14), b(14);
    for (std::size_t i = 1; i < 14; ++i) {
        a[i] = {QStringLiteral("C%1").arg(i), 1.0, QStringLiteral("a")};
        b[i] = {QStringLiteral("D%1").arg(i), 3.0, QStringLiteral("b")};
    }
    a[2].quantity = 0.0009;  // below 0.001 at the first section
    b[3].quantity = 0.0015;  // below 0.002 at the second
    a[4].quantity = 0.0015;  // 0.0015 at the first is enough
    TQuantityItems out;
    AverageNetworkItems(a, b, out, 2.5);
    ASSERT_EQ(out.size(), 14u);
    // The code is taken from the first section, not "D1" from the second. The quantity is (1 + 3)
    // / 2 * 2.5 = 5, and the formula shows the length with two decimals.
    EXPECT_EQ(out[1].code, QStringLiteral("C1"));
    EXPECT_DOUBLE_EQ(out[1].quantity, 5.0);
    EXPECT_EQ(out[1].formula, QStringLiteral("( a + b )/2* 2.50"));
    EXPECT_EQ(out[2].quantity, 0.0);
    EXPECT_TRUE(out[2].formula.isEmpty());
    EXPECT_EQ(out[3].quantity, 0.0);
    EXPECT_NEAR(out[4].quantity, (0.0015 + 3.0) / 2.0 * 2.5, 1e-12);
    EXPECT_TRUE(out[12].code.isEmpty() && out[12].formula.isEmpty()) << "the manhole is never averaged";
    // One empty side empties the result, including the 14 items left in it by the call before.
    AverageNetworkItems(a, {}, out, 2.5);
    EXPECT_TRUE(out.empty());

    // The reverse of averaging: item 12 alone is carried over, and its neighbours stay blank in a
    // list of full size.
    ManholeItems(a, out);
    ASSERT_EQ(out.size(), 14u);
    EXPECT_EQ(out[12].code, QStringLiteral("C12"));
    EXPECT_TRUE(out[1].formula.isEmpty() && out[13].formula.isEmpty());
    ManholeItems({}, out);
    EXPECT_TRUE(out.empty());
}

TEST(NetworkQuantities, ARunWithoutItsLayersOrAnyTrenchTemplateIsRefusedWithTheReason)
{
    const QString layers = QStringLiteral("Gli strati terreno e progetto non sono definiti nelle impostazioni del progetto");
    const QString finalLayer = QStringLiteral("Lo strato delle quote finali non \u00e8 definito nelle impostazioni del progetto");
    const QString templates =
        QStringLiteral("Nessuna sezione dell'asse ha una sezione tipo scavo reti (SCAVO_RETI): assegnarla prima del calcolo");
    // Moves every section to a road family, so none is left that uses a trench template.
    const auto roadTemplates = [](TNetworkRun &run) {
        for (foundation::TSectionRecord &s : run.sections)
            s.TemplateFamily = QStringLiteral("STANDARD");
    };
    // The whole error list is compared, so each case also proves that no further reason is added:
    // with no layers, the final-layer message does not appear as well.
    const struct {
        const char *what;
        std::function<void(TNetworkRun &)> change;
        QStringList errors;
    } cases[] = {
        // Without the check the first three ran on levels the project does not name.
        {"no layers in the project", [](TNetworkRun &run) { run.layerCount = 0; }, {layers}},
        {"the ground layer only", [](TNetworkRun &run) { run.layerCount = 1; }, {layers}},
        {"final layer beyond the project's", [](TNetworkRun &run) { run.finalLayer = run.layerCount; }, {finalLayer}},
        {"no section with a trench template", roadTemplates, {templates}},
        {"neither layers nor templates",
         [&](TNetworkRun &run) {
             // Two independent faults are both reported in one run, the layers before the
             // templates.
             run.layerCount = 0;
             roadTemplates(run);
         },
         {layers, templates}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The change alters the run, so each case builds its own fixture and starts from valid
        // data.
        TNetworkFixture f(trenchFixture().value(QStringLiteral("network")).toObject());
        c.change(f.run);
        TTrenchArchive archive(f.dir.filePath(QStringLiteral("network.SXP")));
        const TNetworkResult result = ComputeNetworkQuantities(archive, f.run);
        EXPECT_FALSE(result.completed);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_TRUE(result.quantities.Empty());
    }
}
