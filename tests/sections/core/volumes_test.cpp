// Earthwork volumes of an axis: against the reference computation on a long axis, the split at
// the passage point, the averaged items, the listing and the files written together.
#include "sections/core/EarthworkVolumes.h"
#include "sections/core/AxisSectionRows.h"
#include "sections/core/SectionsList.h"
#include "platform/core/textfile.h"
#include "sections_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace volumestest {

using foundation::FloatToText3;
using foundation::TlistSezione;
using foundation::TSectionPoint;
using namespace sections;
using sectionstest::TProject;

using Polyline = std::vector<std::pair<double, double>>;

// Three decimals with a point whatever the system locale, since QString::number ignores it: 10
// becomes "10.000". Progressives and elevations from the fixture pass through here, so anything
// finer than a millimetre is rounded before the program reads it.
QString n3(double v)
{
    return QString::number(v, 'f', 3);
}

// A sections file and settings written from the fixture's description.
struct TFixtureProject {
    // Both project files live in this folder, which is removed with the object, so a
    // TFixtureProject has to outlive every use of sez and top.
    QTemporaryDir dir;
    QString sez, top, axis;
    int kind = 0;
    // One flag per stretch between neighbouring sections, so one fewer than the sections; entry 0
    // is the stretch from section 1 to section 2.
    std::vector<bool> checked;
    QJsonObject fx;

    // Writes the settings first, then the sections file, and last works out which stretches are
    // checked. Layers, pairs and sections are numbered from 1 in the files but from 0 in the JSON
    // arrays, hence the i + 1 throughout.
    explicit TFixtureProject(const QJsonObject &fixture) : fx(fixture)
    {
        sez = dir.filePath(QStringLiteral("PRJ.SEZ"));
        top = dir.filePath(QStringLiteral("PRJ.TOP"));
        axis = fx[QStringLiteral("axis")].toString();
        kind = fx[QStringLiteral("kind")].toInt();
        const QJsonArray layers = fx[QStringLiteral("layers")].toArray();
        const QJsonArray pairs = fx[QStringLiteral("pairs")].toArray();
        QStringList t{QStringLiteral("[STRATI]"), QStringLiteral("NUM@=") + QString::number(layers.size())};
        for (int i = 0; i < layers.size(); ++i)
            t << QStringLiteral("STRATO@%1=%2").arg(i + 1).arg(layers[i].toString());
        t << QStringLiteral("[AREASEZIONI]") << QStringLiteral("NUM@=") + QString::number(pairs.size());
        for (int i = 0; i < pairs.size(); ++i) {
            const QJsonArray p = pairs[i].toArray();
            // Each pair takes three keys with its number as the suffix, so pair 1 is written as
            // RAFF_CAMPO11, RAFF_CAMPO21 and RAFF_CAMPO31: the name first, then the two layer
            // numbers exactly as the fixture gives them.
            t << QStringLiteral("RAFF_CAMPO1%1=%2").arg(i + 1).arg(p[0].toString())
              << QStringLiteral("RAFF_CAMPO2%1=%2").arg(i + 1).arg(p[1].toInt())
              << QStringLiteral("RAFF_CAMPO3%1=%2").arg(i + 1).arg(p[2].toInt());
        }
        platform::writeTextLines(top, t);

        const QJsonArray sections = fx[QStringLiteral("sections")].toArray();
        // UCODICE is one past the last code handed out below: 300 sections get codes 1 to 300 and
        // UCODICE=301.
        QStringList s{QStringLiteral("[GENERALI]"), QStringLiteral("NUMERO=") + QString::number(sections.size()),
                      QStringLiteral("UCODICE=") + QString::number(sections.size() + 1), QString()};
        // Road and layer blocks are gathered apart from the section headers so that all the
        // headers come first in the file. They are tied to their section only by the code at the
        // end of the block name.
        QStringList parts;
        for (int i = 0; i < sections.size(); ++i) {
            const QJsonObject o = sections[i].toObject();
            const int code = i + 1;
            const bool road = o.contains(QStringLiteral("road"));
            const double prog = o[QStringLiteral("prog")].toDouble();
            // The section line is laid square to the E direction at its progressive, from N 20 to
            // N -20. That makes it 40 long, with Origine at half its length.
            s << QStringLiteral("[SEZIONE%1]").arg(code) << QStringLiteral("CODICE=%1").arg(code)
              << QStringLiteral("SEZIONE=") + o[QStringLiteral("name")].toString() << QStringLiteral("E1=") + n3(prog)
              << QStringLiteral("N1=20.000") << QStringLiteral("E2=") + n3(prog) << QStringLiteral("N2=-20.000")
              << QStringLiteral("Asse=") + axis << QStringLiteral("Progr.=") + n3(prog) << QStringLiteral("Origine=20.000")
              << (road ? QStringLiteral("TIPO=1") : QStringLiteral("TIPO=0"))
              << (road ? QStringLiteral("NOMETIPO=STANDARD") : QStringLiteral("NOMETIPO=0")) << QStringLiteral("FLAG_QUOTE=0")
              << QStringLiteral("COMMENTO=") << QStringLiteral("CODICEFIGLIASX=0") << QStringLiteral("CODICEFIGLIADX=0")
              << QStringLiteral("CODICEGENITORE=0") << QString();
            // Only a section described with a road gets this block. Its TIPO and NOMETIPO above
            // follow the same flag, so the header and the block agree.
            if (road) {
                const QJsonObject r = o[QStringLiteral("road")].toObject();
                parts << QStringLiteral("[EX_STRADALE_@%1]").arg(code)
                      << QStringLiteral("ESISTE=%1").arg(r[QStringLiteral("exists")].toInt())
                      << QStringLiteral("TIPOSCARPA=%1").arg(r[QStringLiteral("kind")].toInt()) << QString();
            }
            // A section's layers are matched to the project's layer names by position: the second
            // point list belongs to the second name. A section may list fewer layers than the
            // project, but their order has to be the same.
            const QJsonArray ls = o[QStringLiteral("layers")].toArray();
            for (int l = 0; l < ls.size(); ++l) {
                const QJsonArray pts = ls[l].toArray();
                // The block name is the layer name followed directly by the section code, so the
                // layer X of section 12 goes under [X12].
                parts << QStringLiteral("[%1%2]").arg(layers[l].toString()).arg(code)
                      << QStringLiteral("NUMERO=%1").arg(pts.size());
                // arg replaces every %1 in the string, so the point number fills both the key and
                // the value: the third point gives No@3=3 and PICCHETTO@3=P3.
                for (int k = 0; k < pts.size(); ++k) {
                    const QJsonArray p = pts[k].toArray();
                    parts << QStringLiteral("No@%1=%1").arg(k + 1) << QStringLiteral("PICCHETTO@%1=P%1").arg(k + 1)
                          << QStringLiteral("PROG@%1=%2").arg(k + 1).arg(n3(p[0].toDouble()))
                          << QStringLiteral("QUOTA@%1=%2").arg(k + 1).arg(n3(p[1].toDouble()));
                }
                parts << QString();
            }
        }
        platform::writeTextLines(sez, s + parts);
        const int stretches = static_cast<int>(sections.size()) - 1;
        // The lower bound of 0 covers a fixture without sections, where the count would be -1 and
        // turn into a huge size once converted.
        checked.assign(static_cast<std::size_t>(std::max(stretches, 0)), true);
        // The fixture counts stretches from 1, so 1 clears entry 0. A number outside 1 to the
        // stretch count would write outside the vector, as nothing checks it here.
        for (const QJsonValue v : fx[QStringLiteral("unchecked")].toArray())
            checked[static_cast<std::size_t>(v.toInt() - 1)] = false;
    }
};

// Everything the computation needs, read from the project as the sections window reads it.
struct TAxisRun {
    // The order of the members matters: rows is built with a pointer to list, so list comes before
    // it, and source, built from editor and rows, comes last and is destroyed first. The
    // unique_ptr also keeps the struct from being copied, which would leave rows pointing at
    // another object's list.
    TSectionsList list;
    TAxisSections rows{&list};
    TSectionEditor editor;
    std::unique_ptr<TEditorVolumeSections> source;

    // Loads the list, selects the axis by name and kind, and fills the rows from it. The source is
    // made only at the end, when both the editor and the rows are set up for the same file.
    TAxisRun(const QString &sez, const QString &axis, int kind, const QStringList &layers)
    {
        // These names are the ones that begin the layer blocks in the sections file, in the same
        // order as in the settings.
        editor.SetLayerMenu(layers, 0);
        list.ResetForFile(sez, true);
        list.LoadSections();
        alignment::TAxisRecord a;
        a.name = axis;
        a.kind = kind;
        rows.SetAxis(a);
        rows.Fill();
        editor.ResetForFile(sez, true, false);
        source = std::make_unique<TEditorVolumeSections>(editor, rows);
    }
};

// Text that is not valid JSON gives an empty object here, not an error. The check for at least 300
// sections in the reference test is what stops the run in that case.
QJsonObject loadFixture()
{
    return QJsonDocument::fromJson(testsupport::readBytes(testsupport::dataPath(QStringLiteral("sections/volumes_fixture.json"))))
        .object();
}

// Decodes the bytes as Windows-1252 before splitting, so that a character such as the micro sign
// in the listing compares equal to its QString form.
QStringList fileLines(const QString &path)
{
    return platform::splitLines(platform::decode1252(testsupport::readBytes(path)));
}

// A source of sections given as difference profiles and items, for the stretch rules.
struct TGivenSection {
    // The tests fill this struct by position, usually stopping after the profile, and the
    // remaining members then take their defaults. Moving a member or inserting one changes the
    // meaning of those initialisers.
    QString name;
    double progressive = 0.0;
    Polyline profile;
    TQuantityItems items = {};
    TSectionRoadData road = {};
    std::vector<TPairAreasNamed> pairs = {};
    // Leaves the profile pointer null, which is not the same as a profile without points; the run
    // is expected to stop with an error on it.
    bool noProfile = false;
};

// Feeds ComputeRoadVolumes from memory, with no project files, so that a test fixes the areas and
// items exactly and checks the stretch rules alone.
class TGivenSections : public IVolumeSections
{
public:
    std::vector<TGivenSection> sections;
    // Two layers are the least a run accepts: the test of bad input sets 1 and expects the message
    // about undefined ground and project layers.
    int layers = 2;
    // Goes together with pairNames, entry by entry. The first pair is expected to give no volumes
    // of its own, so tests that want pair volumes add a second one.
    std::vector<TAreaPair> pairs;
    QStringList pairNames;

    int Count() const override { return static_cast<int>(sections.size()); }
    // Sections are counted from 1, up to Count(), and the index is not checked. The profile is
    // built anew on each call, so points added to it while matching two sections do not reach the
    // data given by the test.
    TVolumeSection Read(int n) override
    {
        const TGivenSection &g = sections[static_cast<std::size_t>(n - 1)];
        TVolumeSection s;
        s.name = g.name;
        s.progressive = g.progressive;
        s.road = g.road;
        s.items = g.items;
        s.pairs = g.pairs;
        if (!g.noProfile) {
            s.profile = std::make_shared<TlistSezione>();
            for (const auto &[x, z] : g.profile) {
                TSectionPoint p;
                p.progressive = x;
                p.elevation = z;
                s.profile->AddItem(p);
            }
        }
        return s;
    }
    int LayerCount() const override { return layers; }
    std::vector<TAreaPair> AreaPairs() const override { return pairs; }
    QStringList AreaPairNames() const override { return pairNames; }
};

// Builds a list of 22 items coded V1 to V21, with entry 0 left blank, and sets only the given
// ones. The index in each entry is the item number itself and has to lie within 0 to 21.
TQuantityItems itemsWith(std::initializer_list<std::tuple<int, double, const char *>> entries)
{
    TQuantityItems items(22);
    for (std::size_t i = 1; i < items.size(); ++i)
        items[i].code = QStringLiteral("V%1").arg(i);
    for (const auto &[i, q, f] : entries) {
        items[static_cast<std::size_t>(i)].quantity = q;
        items[static_cast<std::size_t>(i)].formula = QString::fromUtf8(f);
    }
    return items;
}

// Builds the project on disk, runs the whole chain from sections file to volumes, and turns the
// result into text lines in the layout of the expected file: totals, stretches, pairs, then the
// quantities.
TEST(EarthworkVolumes, AgreesWithTheReferenceOnALongAxis)
{
    const QJsonObject fx = loadFixture();
    ASSERT_GE(fx[QStringLiteral("sections")].toArray().size(), 300);
    TFixtureProject p(fx);
    QStringList layers;
    for (const QJsonValue v : fx[QStringLiteral("layers")].toArray())
        layers << v.toString();
    TAxisRun axis(p.sez, p.axis, p.kind, layers);
    // Checked before the computation, because a section lost while loading would shift every
    // stretch after it and make the line comparison hard to read.
    ASSERT_EQ(axis.rows.RowCount(), fx[QStringLiteral("sections")].toArray().size());
    TVolumesRun run;
    run.axisName = p.axis;
    run.axisKind = p.kind;
    run.checked = p.checked;
    const TVolumesResult r = ComputeRoadVolumes(*axis.source, run);
    ASSERT_TRUE(r.completed) << r.error.toStdString();

    QStringList got{QStringLiteral("C ") + FloatToText3(r.cut), QStringLiteral("F ") + FloatToText3(r.fill)};
    for (std::size_t n = 0; n < r.stretches.size(); ++n)
        got << QStringLiteral("STRETCH %1 %2 %3").arg(n + 1).arg(FloatToText3(r.stretches[n].cut), FloatToText3(r.stretches[n].fill));
    // The pairs' progressives are the last "PROGRESSIVO" lines of the listing for each pair.
    const QJsonArray pairs = fx[QStringLiteral("pairs")].toArray();
    // Starts at 1 because the first pair prints no volumes of its own.
    for (int k = 1; k < pairs.size(); ++k) {
        const QString name = pairs[k].toArray()[0].toString();
        // These stand when the pair's heading never appears in the listing.
        QString cut = QStringLiteral("0.000"), fill = QStringLiteral("0.000");
        // A heading is followed by the partial and then by the progressive total, so the value
        // sits two lines below it; the loop bound keeps i + 2 inside the listing. Later stretches
        // overwrite earlier ones, which leaves the final total.
        for (qsizetype i = 0; i + 2 < r.listing.size(); ++i) {
            if (r.listing[i] == QStringLiteral("VOLUME SCAVO : ") + name.toUpper())
                cut = r.listing[i + 2].section(QStringLiteral(" : "), 1);
            if (r.listing[i] == QStringLiteral("VOLUME RILEVATO : ") + name.toUpper())
                fill = r.listing[i + 2].section(QStringLiteral(" : "), 1);
        }
        got << QStringLiteral("PAIR %1 %2 %3").arg(name, cut, fill);
    }
    got << QStringLiteral("COMPUTI") << r.quantities.Lines();

    const QStringList want = fileLines(testsupport::dataPath(QStringLiteral("sections/volumes_expected.txt")));
    // Compares the common part first, so that a failure names the first line that differs. The
    // sizes are compared only afterwards, which catches a result that merely stops early or runs
    // on.
    for (qsizetype i = 0; i < std::min(want.size(), got.size()); ++i)
        ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
    ASSERT_EQ(got.size(), want.size());

    // The same quantities on disk, and the listing in the archive.
    ASSERT_TRUE(WriteVolumeFiles(r, p.sez, p.axis, p.kind, QStringLiteral("13/12/2026"), nullptr));
    const QStringList computi = fileLines(QFileInfo(p.sez).path() + QStringLiteral("/PRJ.COMPUTI"));
    EXPECT_EQ(computi, r.quantities.Lines());
}

// Areas of opposite sign make two triangles that meet at the passage point, while areas of the
// same sign are simply averaged over the length.
TEST(EarthworkVolumes, SignChangeIsSplitAtThePassagePoint)
{
    struct Case {
        const char *what;
        double z1, z2, L;
        double cut, fill;
    } cases[] = {
        // cut P = 10 m2 against fill Q = -20 m2 over 30 m: W = P L / (P - Q) = 10.
        {"cut to fill", 1.0, -2.0, 30.0, 10.0 * 10.0 / 2.0, 20.0 * 20.0 / 2.0},
        // fill P = -15 against cut Q = 5 over 40 m: W = 30 from section 1 is fill's length.
        {"fill to cut", -1.5, 0.5, 40.0, 5.0 * 10.0 / 2.0, 15.0 * 30.0 / 2.0},
        {"cut both", 1.0, 2.0, 10.0, (10.0 + 20.0) / 2.0 * 10.0, 0.0},
        {"fill both", -1.0, -3.0, 10.0, 0.0, (10.0 + 30.0) / 2.0 * 10.0},
        // Shorter than a millimetre: no passage point can be placed, and nothing is added.
        {"sign change on 0.5 mm", 1.0, -2.0, 0.0005, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        TGivenSections s;
        // Both profiles are flat and 10 m wide, so the area is ten times the level: -1.5 gives -15
        // m2. Section B sits at 100 + L, which makes the progressives differ by the stretch
        // length.
        s.sections = {{QStringLiteral("A"), 100.0, {{0, c.z1}, {10, c.z1}}}, {QStringLiteral("B"), 100.0 + c.L, {{0, c.z2}, {10, c.z2}}}};
        // The default run has an empty checked list, and the stretch is still computed.
        const TVolumesResult r = ComputeRoadVolumes(s, {});
        ASSERT_TRUE(r.completed) << c.what;
        EXPECT_NEAR(r.cut, c.cut, 1e-9) << c.what;
        EXPECT_NEAR(r.fill, c.fill, 1e-9) << c.what;
        EXPECT_GE(r.cut, 0.0) << c.what;
        // Fill areas are negative, but the fill volume is reported as a positive amount.
        EXPECT_GE(r.fill, 0.0) << c.what;
    }
}

TEST(EarthworkVolumes, ProfilesOfDifferentOffsetsAreMatchedWithZeroOutside)
{
    TlistSezione a, b;
    for (const auto &[x, z] : Polyline{{-10, 1}, {0, 2}, {10, 1}}) {
        TSectionPoint p;
        p.progressive = x;
        p.elevation = z;
        a.AddItem(p);
    }
    for (const auto &[x, z] : Polyline{{-5, 4}, {5, 4}}) {
        TSectionPoint p;
        p.progressive = x;
        p.elevation = z;
        b.AddItem(p);
    }
    // Changes both lists in place: each receives the offsets it lacks, so afterwards they have the
    // same number of points at the same offsets. That is why one index can walk through both
    // below.
    ASSERT_TRUE(MatchLayerPoints(&a, &b));
    Polyline pa, pb;
    for (int i = 1; i <= a.count(); ++i) {
        TSectionPoint p, q;
        a.GetItem(i, p);
        b.GetItem(i, q);
        pa.emplace_back(p.progressive, p.elevation);
        pb.emplace_back(q.progressive, q.elevation);
    }
    // The added points of a lie on its own segments: at -5, halfway between level 1 at -10 and
    // level 2 at 0, the level is 1.5.
    EXPECT_EQ(pa, (Polyline{{-10, 1}, {-5, 1.5}, {0, 2}, {5, 1.5}, {10, 1}}));
    // Outside b the level is 0 at every added offset, not a slope towards b's end.
    EXPECT_EQ(pb, (Polyline{{-10, 0}, {-5, 4}, {0, 4}, {5, 4}, {10, 0}}));
    // A missing profile is reported as a failure, not treated as level 0.
    EXPECT_FALSE(MatchLayerPoints(&a, nullptr));
}

// The average is (first + second) / 2 times the length, and the formula text joins the two
// sections' own formulas. Small quantities are dropped by a threshold that differs between the two
// ends.
TEST(EarthworkVolumes, AveragedItems)
{
    // The value 0.0015 lies between the two thresholds, 0.001 and 0.002. Item 2 has it at the
    // second section and item 3 at the first, so swapping the thresholds would make both checks
    // fail.
    const TQuantityItems a = itemsWith({{1, 2.0, "A1"}, {2, 1.0, "A2"}, {3, 0.0015, "A3"}, {14, 2.0, "2"}});
    const TQuantityItems b = itemsWith({{1, 4.0, "B1"}, {2, 0.0015, "B2"}, {3, 1.0, "B3"}, {14, 0.0, "0"}});
    TQuantityItems out;
    AverageRoadItems(a, b, out, false, 12.5);
    ASSERT_EQ(out.size(), a.size());
    // (2 + 4) / 2 * 12.5 = 37.5.
    EXPECT_DOUBLE_EQ(out[1].quantity, 37.5);
    EXPECT_EQ(out[1].formula, QStringLiteral("( A1 + B1 )/2* 12.50"));
    EXPECT_EQ(out[1].code, QStringLiteral("V1"));
    // The second section needs 0.002, the first 0.001.
    EXPECT_EQ(out[2].quantity, 0.0);
    EXPECT_TRUE(out[2].formula.isEmpty());
    EXPECT_DOUBLE_EQ(out[3].quantity, (0.0015 + 1.0) / 2.0 * 12.5);
    // The ditch count is averaged with no ditch at one end.
    EXPECT_DOUBLE_EQ(out[14].quantity, 12.5);
    EXPECT_EQ(out[14].formula, QStringLiteral("( 2 + 0 )/2* 12.50"));
    EXPECT_TRUE(out[0].code.isEmpty() && out[0].formula.isEmpty());

    // With the flag set, 0.0015 at the second section is enough, and item 2 is averaged like the
    // others.
    AverageRoadItems(a, b, out, true, 12.5);
    EXPECT_DOUBLE_EQ(out[2].quantity, (1.0 + 0.0015) / 2.0 * 12.5);
    // Lists that do not match in size give no items, and what the previous call left in out is
    // cleared.
    AverageRoadItems(a, {}, out, false, 12.5);
    EXPECT_TRUE(out.empty());
}

// On a road axis the stretch's cut volume is written under item 6 in place of the item's own
// average, which enters the cut as ground improvement. There is no fill here, so V7 does not
// appear at all.
TEST(EarthworkVolumes, ItemsSixAndSevenTakeTheStretchEarthwork)
{
    TGivenSections s;
    TSectionRoadData viaduct;
    viaduct.Exists = true;
    viaduct.SectionKind = 5;
    TSectionRoadData embankment;
    embankment.Exists = true;
    embankment.SectionKind = 1;
    const TQuantityItems items = itemsWith({{1, 1.0, "1.00"}, {6, 2.0, "0 + ( 10.00 * 0.20 )"}});
    // Four sections 10 m apart, each with an area of 10 m2, make three equal stretches. Only the
    // viaduct at C and the unchecked last stretch set them apart.
    s.sections = {{QStringLiteral("A"), 0.0, {{0, 1}, {10, 1}}, items, embankment},
                  {QStringLiteral("B"), 10.0, {{0, 1}, {10, 1}}, items, embankment},
                  {QStringLiteral("C"), 20.0, {{0, 1}, {10, 1}}, items, viaduct},
                  {QStringLiteral("D"), 30.0, {{0, 1}, {10, 1}}, items, embankment}};
    TVolumesRun run;
    run.axisKind = 1;
    run.checked = {true, true, false};
    const TVolumesResult r = ComputeRoadVolumes(s, run);
    ASSERT_TRUE(r.completed);
    // Stretch 1: earthwork 100 + improvement 20 (averaged item 6); stretches 2 (viaduct) and 3
    // (unchecked) have none, yet their other items are written.
    EXPECT_DOUBLE_EQ(r.cut, 120.0);
    // The improvement is (2 + 2) / 2 * 10 = 20. It is reported on its own and is also contained in
    // the 120 of cut, so adding the two would count it twice.
    EXPECT_DOUBLE_EQ(r.improvement, 20.0);
    EXPECT_EQ(r.quantities.SectionNames(), QStringList({QStringLiteral("V1"), QStringLiteral("V6")}));
    const QStringList six = r.quantities.SectionLines(QStringLiteral("V6"));
    ASSERT_EQ(six.size(), 2);
    EXPECT_TRUE(six[1].endsWith(QStringLiteral("ml. > 120.00"))) << six[1].toStdString();
    // An opening line and one line for each of the three stretches, the viaduct and the unchecked
    // one included.
    EXPECT_EQ(r.quantities.SectionLines(QStringLiteral("V1")).size(), 4);
    EXPECT_TRUE(r.listing.contains(QStringLiteral("VOLUME Scavo  bonifica = ( 0 + ( 10.00 * 0.20 ) + 0 + ( 10.00 * 0.20 ) )/2* 10.00=20.000 mc.")));
    EXPECT_TRUE(r.listing.contains(QStringLiteral("VOLUME PROGRESSIVO di Bonifica = 20.000 mc.")));
    // A road axis has no Scavo1 / Rilev1 lines.
    EXPECT_TRUE(r.quantities.SectionLines(QStringLiteral("Scavo1")).isEmpty());
}

TEST(EarthworkVolumes, ListingLinesWithoutAFormulaHaveOneEqualsSign)
{
    // Section A has no area where B has one; item 6 (ground improvement) is nothing at either end.
    TGivenSections s;
    const TQuantityItems items = itemsWith({{1, 1.0, "1.00"}});
    // Section A lies at level 0 throughout, so its area has no elementary parts to print, while B
    // gives 4 * (1 + 1) / 2 = 4.
    s.sections = {{QStringLiteral("A"), 0.0, {{0, 0}, {4, 0}}, items, {}}, {QStringLiteral("B"), 10.0, {{0, 1}, {4, 1}}, items, {}}};
    TVolumesRun run;
    run.axisKind = 1;
    const TVolumesResult r = ComputeRoadVolumes(s, run);
    ASSERT_TRUE(r.completed);
    // The left column is padded to 50 characters and the right one to 40, so the spaces are part
    // of the text that has to match.
    EXPECT_TRUE(r.listing.contains(QStringLiteral("0.000 mq.").leftJustified(50) + QStringLiteral("\t\t")
                                   + QStringLiteral("4.000*(1.000+1.000)/2 = 4.000 mq.").leftJustified(40)))
        << r.listing.join(u'\n').toStdString();
    EXPECT_TRUE(r.listing.contains(QStringLiteral("VOLUME Scavo  bonifica = 0.000 mc.")));
    // An empty formula joined to its value by an equals sign would show up either as a line
    // beginning with " = " or as two signs in a row.
    for (const QString &line : r.listing) {
        EXPECT_FALSE(line.startsWith(QStringLiteral(" = "))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("= ="))) << line.toStdString();
    }
}

// Fixes the full text of a small listing, blank lines, tabs and padding included. Areas of 4 and
// -4 over 20 m put the passage point at 4 * 20 / 8 = 10, so each side has a mean area of 2 over 10
// m and a volume of 20.
TEST(EarthworkVolumes, ListingLineForLine)
{
    TGivenSections s;
    s.pairs = {{0, 1}, {0, 1}};
    s.pairNames = {QStringLiteral("TP"), QStringLiteral("Sterro")};
    TPairAreasNamed cut;
    cut.cut = 4.0;
    // The fill area is negative like the profile areas, but the listing prints it without the
    // sign: (1.250 + 1.250) / 2 * 20 = 25.
    cut.fill = -1.25;
    // The empty braces fill the place of the first pair, so that cut falls on the second, Sterro.
    s.sections = {{QStringLiteral("S1"), 10.0, {{0, 1}, {4, 1}}, {}, {}, {{}, cut}},
                  {QStringLiteral("S2"), 30.0, {{0, -1}, {4, -1}}, {}, {}, {{}, cut}}};
    TVolumesRun run;
    run.axisName = QStringLiteral("A1");
    const TVolumesResult r = ComputeRoadVolumes(s, run);
    ASSERT_TRUE(r.completed);
    const QString J = QStringLiteral("< Tratto S1 Prog. 10.000 ml. - S2 Prog. 30.000 ml. > ");
    const QStringList want{
        QStringLiteral("\t\t\tVOLUME DELLE SEZIONI della poligonale : A1"),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral("VOLUME TRA LA SEZIONE : S1 Prog. 10.000 ml. e la sezione : S2 Prog. 30.000 ml."),
        QStringLiteral("Area elem.(mq)\t\t\t\tArea elem.(mq)\t\t\t\tPunto di passaggio"),
        QStringLiteral("4.000*(1.000+1.000)/2 = 4.000 mq.").leftJustified(50)
            + QStringLiteral("\t\t") + QStringLiteral("4.000*(-1.000-1.000)/2 = -4.000 mq.").leftJustified(40)
            + QStringLiteral("\t\t10.000 ml."),
        QStringLiteral("Area\u00b5 Sc.(mq)\t\tDist (m.).\tScavo (mc).\t\tArea\u00b5 Rip.(mq)\t\tDist (m.).\tRiporto (mc)."),
        QStringLiteral("2.000\t\t10.000\t20.000\t\t-2.000\t\t10.000\t20.000"),
        QStringLiteral("VOLUME Totale di Scavo = 20.000 mc."),
        QStringLiteral("VOLUME Totale di Riporto = 20.000 mc."),
        QString(54, u'_'),
        QStringLiteral("VOLUME PROGRESSIVO di Scavo = 20.000 mc."),
        QStringLiteral("VOLUME PROGRESSIVO di Riporto = 20.000 mc."),
        QString(54, u'_'),
        QStringLiteral("VOLUME SCAVO : STERRO"),
        QStringLiteral("PARZIALE (A1+A2)/2*L =(4.000 + 4.000 ) / 2 * 20.000 = 80.000"),
        QStringLiteral("PROGRESSIVO : 80.000"),
        QString(54, u'_'),
        QStringLiteral("VOLUME RILEVATO : STERRO"),
        QStringLiteral("PARZIALE (A1+A2)/2*L = (1.250 + 1.250 ) / 2 * 20.000 = 25.000"),
        QStringLiteral("PROGRESSIVO : 25.000"),
        QString(54, u'_'),
        QStringLiteral("  "),
    };
    EXPECT_EQ(r.listing, want);
    // The two totals of the axis come first, then each pair with its cut under its own name and
    // its fill under the name with Ril_ before it.
    EXPECT_EQ(r.quantities.SectionNames(),
              QStringList({QStringLiteral("Scavo1"), QStringLiteral("Rilev1"), QStringLiteral("Sterro"), QStringLiteral("Ril_Sterro")}));
    EXPECT_EQ(r.quantities.SectionLines(QStringLiteral("Sterro")).value(1), J + QStringLiteral("(4.000 + 4.000 ) / 2 * 20.000"));
    EXPECT_EQ(VolumesMessage(r), QStringLiteral("Scavo = 20.000 mc. Riporto = 20.000 mc."));

    // An unchecked stretch after pair volumes still prints the pair with a partial of 0.
    s.sections.push_back({QStringLiteral("S3"), 50.0, {{0, -1}, {4, -1}}, {}, {}, {{}, cut}});
    run.checked = {true, false};
    const TVolumesResult r2 = ComputeRoadVolumes(s, run);
    ASSERT_TRUE(r2.completed);
    // Section S3 has pair areas, yet zeros are printed for both ends because the stretch is
    // unchecked; the length remains 20.
    EXPECT_EQ(r2.quantities.SectionLines(QStringLiteral("Sterro")).value(2),
              QStringLiteral("< Tratto S2 Prog. 30.000 ml. - S3 Prog. 50.000 ml. > (0.000 + 0.000 ) / 2 * 20.000"));
    // A partial of 0 leaves the total at 80, so the same line appears once for each stretch.
    EXPECT_EQ(r2.listing.count(QStringLiteral("PROGRESSIVO : 80.000")), 2);
}

// Goes through the failures in order, from a run that does not complete to a file that cannot be
// replaced at the start or at the end of the set, and checks after each that the files on disk
// kept their earlier bytes.
TEST(EarthworkVolumes, FilesAreReplacedTogetherOnlyByACompletedRun)
{
    TProject p;
    const QString folder = QFileInfo(p.sez).path();
    const QString computi = folder + QStringLiteral("/PRJ.COMPUTI");
    const QString exp = folder + QStringLiteral("/Exp_c.txt");
    const QString imp = QuantitiesImportFileName(p.sez, QStringLiteral("A1"));
    const QString stm = folder + QStringLiteral("/PRJ.STM");
    // A known content in each file shows later whether it was touched. The archive is not created
    // here, because its name is needed for a folder further on.
    for (const QString &f : {computi, exp, imp})
        testsupport::writeBytes(f, "earlier\r\n");

    TGivenSections s;
    s.sections = {{QStringLiteral("S1"), 0.0, {{0, 1}, {4, 1}}}, {QStringLiteral("S2"), 10.0, {{0, 1}, {4, 1}}}};
    TVolumesRun run;
    run.axisName = QStringLiteral("A1");

    // Bad input: nothing is written and the earlier files stay.
    struct Bad {
        const char *what;
        std::function<void(TGivenSections &)> spoil;
        QString message;
    } bad[] = {
        {"no ground and project", [](TGivenSections &g) { g.layers = 1; },
         QStringLiteral("Gli strati terreno e progetto non sono definiti nelle impostazioni del progetto")},
        {"a pair naming a missing layer",
         [](TGivenSections &g) {
             // Only layers 0 and 1 exist, so 7 names none. The first pair is valid, which ties the
             // message to the pair called X.
             g.pairs = {{0, 1}, {0, 7}};
             g.pairNames = {QStringLiteral("TP"), QStringLiteral("X")};
         },
         QStringLiteral("La coppia di strati \"X\" nomina uno strato inesistente")},
        {"a section without profile", [](TGivenSections &g) { g.sections[1].noProfile = true; },
         QStringLiteral("Errore sulla costruzione aree elementari sezioni ragguagliate")},
    };
    for (const Bad &b : bad) {
        // Each case spoils its own copy, so one fault does not carry over into the next.
        TGivenSections g = s;
        b.spoil(g);
        const TVolumesResult r = ComputeRoadVolumes(g, run);
        EXPECT_FALSE(r.completed) << b.what;
        EXPECT_EQ(r.error, b.message) << b.what;
    }
    for (const QString &f : {computi, exp, imp})
        EXPECT_EQ(testsupport::readBytes(f), QByteArray("earlier\r\n"));

    // A file that cannot be replaced (the archive's name taken by a folder): the writer's
    // message, and every earlier file intact.
    const TVolumesResult done = ComputeRoadVolumes(s, run);
    ASSERT_TRUE(done.completed);
    ASSERT_TRUE(QDir().mkdir(stm));
    QString error;
    EXPECT_FALSE(WriteVolumeFiles(done, p.sez, QStringLiteral("A1"), 0, QStringLiteral("1/1/26"), &error));
    EXPECT_FALSE(error.isEmpty());
    for (const QString &f : {computi, exp, imp})
        EXPECT_EQ(testsupport::readBytes(f), QByteArray("earlier\r\n"));
    // rmdir succeeds only on an empty folder, so this also shows that nothing was left inside it.
    ASSERT_TRUE(QDir().rmdir(stm));

    // A completed run replaces all of them; a polygonal axis repeats its totals at the end.
    ASSERT_TRUE(WriteVolumeFiles(done, p.sez, QStringLiteral("A1"), 0, QStringLiteral("1/1/26"), nullptr));
    const QStringList e = fileLines(exp);
    EXPECT_EQ(e.value(0), QStringLiteral(". Scavo1 1 1 1/1/26"));
    // Once where the quantity is first listed and once more in the totals at the end.
    EXPECT_EQ(e.count(QStringLiteral(". Scavo1 1 1 1/1/26")), 2);
    EXPECT_EQ(e.count(QStringLiteral(". Rilev1 1 1 1/1/26")), 2);
    EXPECT_EQ(fileLines(imp).value(0), QStringLiteral(".|Scavo1|1|1|1/1/26"));
    EXPECT_EQ(fileLines(computi).value(0), QStringLiteral("[Scavo1]"));
    // The listing is kept in Windows-1252.
    const QByteArray archive = testsupport::readBytes(stm);
    EXPECT_TRUE(archive.contains("VOLUMI SEZIONI : A1"));
    // The micro sign is the single byte B5. In UTF-8 a C2 byte would stand before it, and this
    // search would find nothing.
    EXPECT_TRUE(archive.contains("Area\xb5 Sc.(mq)"));

    // A later run whose family cannot be written (the export's name taken by a folder) leaves
    // the archive as it was, the axis's earlier listing in it.
    const QByteArray quantities = testsupport::readBytes(computi);
    // The file from the completed run has to go first, as a folder cannot be created under a name
    // already in use.
    ASSERT_TRUE(QFile::remove(exp));
    ASSERT_TRUE(QDir().mkdir(exp));
    EXPECT_FALSE(WriteVolumeFiles(done, p.sez, QStringLiteral("A1"), 0, QStringLiteral("2/1/26"), &error));
    // The archive is compared byte for byte, so a failure later in the set must not leave even a
    // partly updated listing behind.
    EXPECT_EQ(testsupport::readBytes(stm).toStdString(), archive.toStdString());
    EXPECT_EQ(testsupport::readBytes(computi), quantities);
    ASSERT_TRUE(QDir().rmdir(exp));
}

// With a single section there is no stretch to compute. The run still completes, with zero totals
// and only the three opening lines of the listing.
TEST(EarthworkVolumes, FewerThanTwoSectionsLeaveTheHeadAndEmptyExports)
{
    TProject p;
    const QString folder = QFileInfo(p.sez).path();
    const QString computi = folder + QStringLiteral("/PRJ.COMPUTI");
    // Quantities of an earlier run, which must not survive a run that produced none.
    testsupport::writeBytes(computi, "[old]\r\nQUANTITA=\r\nx\r\n");
    TGivenSections s;
    s.sections = {{QStringLiteral("S1"), 0.0, {{0, 1}, {4, 1}}}};
    TVolumesRun run;
    run.axisName = QStringLiteral("A1");
    const TVolumesResult r = ComputeRoadVolumes(s, run);
    ASSERT_TRUE(r.completed);
    EXPECT_EQ(r.listing, QStringList({QStringLiteral("\t\t\tVOLUME DELLE SEZIONI della poligonale : A1"), QStringLiteral(" "),
                                      QStringLiteral(" ")}));
    EXPECT_EQ(VolumesMessage(r), QStringLiteral("Scavo = 0.000 mc. Riporto = 0.000 mc."));
    ASSERT_TRUE(WriteVolumeFiles(r, p.sez, QStringLiteral("A1"), 0, QStringLiteral("1/1/26"), nullptr));
    // The old quantities file is removed, not left empty, while the two exports below hold no
    // bytes.
    EXPECT_FALSE(QFileInfo::exists(computi));
    EXPECT_EQ(testsupport::readBytes(folder + QStringLiteral("/Exp_c.txt")), QByteArray());
    EXPECT_EQ(testsupport::readBytes(QuantitiesImportFileName(p.sez, QStringLiteral("A1"))), QByteArray());
    // The axis name is cut at its dot, so "A.1" contributes only "A" to the image name.
    EXPECT_EQ(AxisImageFileName(folder + QStringLiteral("/PRJ.TOP"), QStringLiteral("A.1")), folder + QStringLiteral("/PRJ##A.BMP"));
}

} // namespace volumestest
