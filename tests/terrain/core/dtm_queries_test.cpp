#include "alignment/core/curve_stradali.h"
#include "dtm_fixture.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <map>
#include <random>

using namespace dtmfixture;
using testsupport::TRecordingKelvast;

namespace {

double plane(double x, double)
{
    return x / 10 + 1;
}

// An 11 x 11 grid of step 10 on the plane z = x / 10 + 1.
void planeModel(TTestEngine &t)
{
    t.grid(11, 11, 10, plane);
    t->SetEngine(1);
    t->Triangulate();
    ASSERT_EQ(t->Valid, 1);
}

struct TSectionsDouble : terrain::IDtmSectionsList, terrain::IDtmSectionEditor {
    std::vector<terrain::TDtmSectionRow> rows;
    std::map<int32_t, std::vector<foundation::TSectionPoint>> taken; // by section number
    std::map<int32_t, std::pair<bool, double>> levels;               // by row
    std::map<int32_t, int32_t> levelIndex;                           // by row
    int32_t layer = 0;
    int saves = 0, layerSaves = 0;
    std::vector<foundation::TSectionPoint> *current = nullptr;

    int32_t RowCount() const override { return static_cast<int32_t>(rows.size()); }
    terrain::TDtmSectionRow Row(int32_t r) const override { return rows[static_cast<size_t>(r - 1)]; }
    void SetRowLevel(int32_t r, int32_t index, bool defined, double level) override
    {
        levels[r] = {defined, level};
        levelIndex[r] = index;
    }
    int32_t CurrentLayerIndex() const override { return layer; }
    void Save() override { ++saves; }
    void TakeSectionPoints(const terrain::TDtmSectionRow &row, const foundation::TlistSezione &points) override
    {
        current = &taken[row.number];
        current->clear();
        for (int i = 1; i <= points.count(); ++i) {
            foundation::TSectionPoint p;
            points.GetItem(i, p);
            current->push_back(p);
        }
    }
    void SaveEditedLayer() override { ++layerSaves; }
    bool LevelAtOrigin(double &level) const override
    {
        for (const auto &p : *current)
            if (std::fabs(p.progressive) < 1e-9) {
                level = p.elevation;
                return true;
            }
        return false;
    }
};

struct TAxisDouble : terrain::IDtmAxis {
    alignment::TPercors path;
    QString base;
    const alignment::TPercors *Percors() const override { return path.Count() ? &path : nullptr; }
    QString ProjectBase() const override { return base; }
    QString AxisName() const override { return QStringLiteral("ASSE1"); }
};

std::vector<std::pair<double, double>> readProfile(const QString &name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray b = f.readAll();
    std::vector<std::pair<double, double>> out;
    if (b.size() < 4)
        return out;
    const int32_t n = qFromLittleEndian<int32_t>(b.constData());
    EXPECT_EQ(b.size(), 4 + 16 * n);
    for (int32_t i = 0; i < n; ++i)
        out.emplace_back(qFromLittleEndian<double>(b.constData() + 4 + 16 * i), qFromLittleEndian<double>(b.constData() + 12 + 16 * i));
    return out;
}

} // namespace

// The unit square numbered counter-clockwise: (1, 2, 4) and (2, 4, 3), four boundary edges.
TEST(Draw3DTriangles, GoldenCallLogOfTheUnitSquare)
{
    TTestEngine t;
    TRecordingKelvast cad;
    t->Cad = &cad;
    t->Name = QStringLiteral("/p/prj.ENQ");
    t->PrototypeDrawing = QStringLiteral("/p/proto.DIS");
    t.add(0, 0, 0);
    t.add(1, 0, 0);
    t.add(1, 1, 1);
    t.add(0, 1, 1);
    t->TriangulateOwn();
    t->Draw3DTriangles(false, true, true);
    EXPECT_EQ(cad.Calls, QStringList({
                             QStringLiteral("Nuovo_disegno(\"/p/proto.DIS\")"),
                             QStringLiteral("Non_aggiorna_foglio()"),
                             QStringLiteral("traccia_3D_QUAD(0, 0, 0, 1, 0, 0, 1, 0, -0.01, 0, 0, -0.01, false, 0, 0)"),
                             QStringLiteral("traccia_3D_QUAD(0, 1, 1, 0, 0, 0, 0, 0, -0.01, 0, 1, -0.01, false, 0, 0)"),
                             QStringLiteral("traccia_3D_QUAD(0, 1, 1, 1, 1, 1, 1, 1, -0.01, 0, 1, -0.01, false, 0, 0)"),
                             QStringLiteral("traccia_3D_QUAD(1, 1, 1, 1, 0, 0, 1, 0, -0.01, 1, 1, -0.01, false, 0, 0)"),
                             QStringLiteral("traccia_3D_TRIA(0, 0, 0, 1, 0, 0, 0, 1, 1, false, 28, 0)"),
                             QStringLiteral("traccia_Testo(0.3333333333, 0.3333333333, 1, \"T1\", 2, 0, true, 2, 0)"),
                             QStringLiteral("traccia_3D_TRIA(1, 0, 0, 0, 1, 1, 1, 1, 1, false, 28, 0)"),
                             QStringLiteral("traccia_Testo(0.6666666667, 0.6666666667, 1, \"T2\", 2, 0, true, 2, 0)"),
                             QStringLiteral("traccia_Nodo(0, 0, 0, 1, 2, 1, 0)"),
                             QStringLiteral("traccia_Nodo(1, 0, 0, 2, 2, 1, 0)"),
                             QStringLiteral("traccia_Nodo(1, 1, 1, 3, 2, 1, 0)"),
                             QStringLiteral("traccia_Nodo(0, 1, 1, 4, 2, 1, 0)"),
                             QStringLiteral("Zoom_ex()"),
                             QStringLiteral("Aggiorna_foglio()"),
                             QStringLiteral("Salva_disegno(\"/p/prj##Triangoli3D.DXF\")"),
                             QStringLiteral("AggiungiInListaFilesDXF(\"/p/prj##Triangoli3D.DXF\")"),
                         }))
        << cad.Calls.join(u'\n').toStdString();
    // Coloured: filled faces on layer 22, no skirts, the points book draws the points, no file.
    struct TBook : terrain::IDtmPointsBook {
        double height = 0;
        int draws = 0;
        bool redraw = true;
        QString PointName(int32_t) const override { return QString(); }
        void SetTextHeight(double h) override { height = h; }
        void DrawPointsAnew(bool r) override
        {
            ++draws;
            redraw = r;
        }
    } book;
    t->PointsEditor = &book;
    cad.Calls.clear();
    t->Draw3DTriangles(true, true, false);
    EXPECT_EQ(cad.CountOf(QStringLiteral("traccia_3D_QUAD")), 0);
    EXPECT_EQ(cad.CallsOf(QStringLiteral("traccia_3D_TRIA"))[1], QStringLiteral("traccia_3D_TRIA(1, 0, 0, 0, 1, 1, 1, 1, 1, true, 22, 0)"));
    EXPECT_EQ(cad.CountOf(QStringLiteral("traccia_Nodo")) + cad.CountOf(QStringLiteral("Salva_disegno")), 0);
    EXPECT_EQ(book.draws, 1);
    // The zoom follows the points: they send no redraw of their own.
    EXPECT_FALSE(book.redraw);
    EXPECT_EQ(cad.CountOf(QStringLiteral("Zoom_ex")), 1);
    EXPECT_DOUBLE_EQ(book.height, 30);
    // A failed server status stops the drawing with its message.
    cad.Failing.insert(QStringLiteral("Nuovo_disegno"), platform::E_FAIL);
    t->Draw3DTriangles(false, true, false);
    ASSERT_EQ(t.errors.size(), 1);
    EXPECT_TRUE(t.errors[0].contains(QStringLiteral("Nuovo_disegno")));
}

TEST(LineHitsModel, NearestHitOfBothRays)
{
    TTestEngine t;
    t.grid(11, 11, 10, [](double, double) { return 0; });
    t->SetEngine(1);
    t->Triangulate();
    struct Case {
        const char *name;
        TRpoint A, B, C;
        bool hit;
        double x, y;
    } cases[] = {
        {"beyond B", {50, 50, 10}, {60, 50, 5}, {50, 60, 9}, true, 70, 50},
        {"C nearer", {50, 50, 10}, {60, 50, 5}, {40, 50, 0}, true, 40, 50},
        {"rising rays", {50, 50, 10}, {50, 50, 20}, {60, 50, 20}, false, 0, 0},
        {"within 0.01 of A", {50, 50, 1}, {50.005, 50, 0}, {50, 50.009, 0}, false, 0, 0},
        {"just beyond 0.01", {50, 50, 1}, {50.005, 50, 0}, {50, 50.011, 0}, true, 50, 50.011},
        {"outside the model", {50, 50, 10}, {150, 50, 9}, {50, 250, 9}, false, 0, 0},
    };
    for (const Case &c : cases) {
        TRpoint hit{-1, -1, -1};
        EXPECT_EQ(t->LineHitsModel(c.A, c.B, c.C, hit), c.hit) << c.name;
        if (c.hit) {
            EXPECT_NEAR(hit.x, c.x, 1e-9) << c.name;
            EXPECT_NEAR(hit.y, c.y, 1e-9) << c.name;
            EXPECT_NEAR(hit.z, 0, 1e-9) << c.name;
        }
    }
}

// The indexed search against every triangle in turn, on a folded surface that most rays cross
// more than once, from starts inside, outside and above the model.
TEST(LineHitsModel, SameAnswersAsAScanOnRandomRays)
{
    TTestEngine t;
    std::mt19937 rng(45);
    std::uniform_real_distribution<double> jitter(-2, 2);
    for (int j = 0; j < 30; ++j)
        for (int i = 0; i < 30; ++i) {
            const double x = i * 7 + jitter(rng), y = j * 7 + jitter(rng);
            t.add(x, y, 6 * std::sin(x / 11) * std::cos(y / 9));
        }
    t->SetEngine(1);
    t->Triangulate();
    ASSERT_EQ(t->Valid, 1);
    const auto scan = [&](const TRpoint &A, const TRpoint &B, const TRpoint &C, TRpoint &hit) {
        bool any = false;
        double best = 0;
        for (int32_t k = 1; k <= t->TriangleCount; ++k) {
            const auto &tr = t->Triangles[k];
            const TRpoint &a = t->Points[tr.a], &b = t->Points[tr.b], &c = t->Points[tr.c];
            for (const TRpoint *to : {&B, &C}) {
                TRpoint x;
                double par = 0;
                if (!foundation::LinePlaneIntersection(A, *to, a, b, c, x, par) || !(par > 0) ||
                    std::hypot(x.x - A.x, x.y - A.y) < 0.01)
                    continue;
                const auto side = [&](const TRpoint &u, const TRpoint &v) {
                    return (v.x - u.x) * (x.y - u.y) - (v.y - u.y) * (x.x - u.x);
                };
                const double c1 = side(a, b), c2 = side(b, c), c3 = side(c, a);
                if (!((c1 >= -1e-10 && c2 >= -1e-10 && c3 >= -1e-10) || (c1 <= 1e-10 && c2 <= 1e-10 && c3 <= 1e-10)))
                    continue;
                if (!any || par < best) {
                    any = true;
                    best = par;
                    hit = x;
                }
            }
        }
        return any;
    };
    std::uniform_real_distribution<double> where(-60, 260), level(-10, 10), dir(-1, 1), len(0.2, 40);
    int hits = 0;
    for (int r = 0; r < 600; ++r) {
        const TRpoint A{where(rng), where(rng), level(rng)};
        const double dx = dir(rng), dy = dir(rng), l = len(rng);
        const TRpoint B{A.x + dx * l, A.y + dy * l, A.z + level(rng)};
        // Half the time the second ray is the first mirrored in elevation, as the slopes use it.
        const TRpoint C = r % 2 ? TRpoint{B.x, B.y, 2 * A.z - B.z} : TRpoint{A.x + dir(rng) * l, A.y + dir(rng) * l, A.z + level(rng)};
        TRpoint expected{}, got{};
        const bool e = scan(A, B, C, expected);
        ASSERT_EQ(t->LineHitsModel(A, B, C, got), e) << "ray " << r;
        if (e) {
            ++hits;
            EXPECT_EQ(got.x, expected.x) << "ray " << r;
            EXPECT_EQ(got.y, expected.y) << "ray " << r;
            EXPECT_EQ(got.z, expected.z) << "ray " << r;
        }
    }
    EXPECT_GT(hits, 200);
}

// The stretches of a segment that lie on the model are where a dense walk along it finds a
// triangle, on a model with a notch and a hole, for segments across it, within it and past it.
TEST(CoveredStretches, WhereADenseWalkFindsTriangles)
{
    TTestEngine t;
    t.grid(11, 11, 10, plane);
    t.boundary({{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}});
    t.hole({{20, 20}, {30, 20}, {30, 30}, {20, 30}});
    for (const auto &[a, b] : {std::pair{25, 26}, {26, 37}, {37, 36}, {36, 25}}) // the hole's sides
        t->AddEdge(a, b);
    t->SetEngine(1);
    t->Triangulate();
    ASSERT_EQ(t->Valid, 1) << t.errors.join(u'\n').toStdString();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> at(-40, 140);
    int partly = 0;
    for (int k = 0; k < 300; ++k) {
        const TRpoint A{at(rng), at(rng), 0}, B{at(rng), at(rng), 0};
        const auto spans = t->CoveredStretches(A, B);
        for (size_t i = 0; i < spans.size(); ++i) {
            ASSERT_LE(0, spans[i].first);
            ASSERT_LT(spans[i].first, spans[i].second);
            ASSERT_LE(spans[i].second, 1);
            if (i > 0)
                ASSERT_LT(spans[i - 1].second, spans[i].first);
        }
        partly += spans.size() > 1 || (spans.size() == 1 && spans[0].second - spans[0].first < 1);
        constexpr int kSamples = 4000;
        for (int i = 0; i < kSamples; ++i) {
            const double s = (i + 0.5) / kSamples;
            bool inSpan = false, nearEnd = false;
            for (const auto &[a, b] : spans) {
                inSpan = inSpan || (s >= a && s <= b);
                nearEnd = nearEnd || std::fabs(s - a) < 1e-7 || std::fabs(s - b) < 1e-7;
            }
            const bool onModel = t->FindTriangle(A.x + s * (B.x - A.x), A.y + s * (B.y - A.y)) >= 0;
            if (!nearEnd)
                ASSERT_EQ(inSpan, onModel) << k << " at " << s;
        }
    }
    EXPECT_GT(partly, 100);
}

// Sections of the three methods on the plane z = x / 10 + 1: points in trace order named by
// position, progressives from the origin, elevations from the model, the origin's level into
// the list.
TEST(ComputeSections, ThreeMethodsOnAPlane)
{
    TTestEngine t;
    planeModel(t);
    t->AddEdge(4, 114);   // (30, 0) - (30, 100)
    t->AddEdge(57, 66);   // (10, 50) - (100, 50) along the last trace
    TSectionsDouble s;
    s.layer = 2;
    t->SectionsList = &s;
    t->SectionEditor = &s;
    s.rows = {
        {1, QStringLiteral("S1"), -10, 55, 110, 55, 60, 50, 55},     // ends outside the model
        {2, QStringLiteral("S2"), 5, 55, 95, 55, 45, 50, 55},        // ends inside
        {0, QStringLiteral("skip"), 0, 0, 1, 1, 0, 0, 0},
        {3, QStringLiteral("S3"), 20, 50.99, 80, 50.99, 30, 50, 50.99}, // points 0.99 away
        {4, QStringLiteral("S4"), 20, 51, 80, 51, 30, 50, 51},       // points 1.0 away
        {5, QStringLiteral("S5"), 20, 50, 80, 50, 30, 50, 50},       // on the constrained edge
    };
    terrain::TModelResult done = t->ComputeSections(0);
    EXPECT_EQ(done.chosen, 5);
    EXPECT_EQ(done.computed, 5);
    EXPECT_TRUE(done.withoutGround.isEmpty());
    const auto &s1 = s.taken[1];
    ASSERT_GE(s1.size(), 11u);
    EXPECT_DOUBLE_EQ(s1.front().east, 0);
    EXPECT_DOUBLE_EQ(s1.back().east, 100);
    for (size_t i = 0; i < s1.size(); ++i) {
        EXPECT_EQ(s1[i].name, QString::number(i + 1));
        EXPECT_NEAR(s1[i].elevation, plane(s1[i].east, 0), 1e-9);
        EXPECT_NEAR(s1[i].progressive, s1[i].east + 10 - 60, 1e-9);
        EXPECT_NEAR(s1[i].north, 55, 1e-9);
    }
    const auto &s2 = s.taken[2];
    EXPECT_DOUBLE_EQ(s2.front().east, 5);
    EXPECT_DOUBLE_EQ(s2.back().east, 95);
    EXPECT_NEAR(s2.front().elevation, 1.5, 1e-9);
    EXPECT_EQ(s.taken.count(0), 0u);
    EXPECT_EQ(s.levels[1], std::make_pair(true, 6.0));
    EXPECT_EQ(s.levels[2].first, true);
    EXPECT_NEAR(s.levels[2].second, 6, 1e-9);
    EXPECT_EQ(s.levelIndex[1], 2); // the edited layer's level
    EXPECT_EQ(s.saves, 1);
    EXPECT_EQ(s.layerSaves, 5);

    // A section given fewer than two ground points keeps what it held and is named: S4's
    // points lie 1.0 m off its trace, beyond the tolerance; S1 and S2 lie 5 m from the rows.
    const auto s4 = s.taken[4];
    done = t->ComputeSections(1);
    EXPECT_EQ(s.taken[3].size(), 7u); // x = 20 .. 80 on the row y = 50
    EXPECT_NEAR(s.taken[3][2].east, 40, 1e-9);
    EXPECT_NEAR(s.taken[3][2].north, 50.99, 1e-9);
    EXPECT_NEAR(s.taken[3][2].elevation, 5, 1e-9);
    EXPECT_EQ(done.withoutGround, (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S4")}));
    EXPECT_EQ(done.computed, 2);
    EXPECT_EQ(done.reason, QStringLiteral("meno di due punti del modello entro la tolleranza fuori asse di 1.000 m"));
    EXPECT_EQ(s.taken[4].size(), s4.size());
    EXPECT_EQ(s.levels[5], std::make_pair(true, 6.0)); // rows are counted with the skipped one
    EXPECT_EQ(t.memo.lines[1], "Attesa");

    // One crossing is no line either: only S5, along an edge, gets ground.
    done = t->ComputeSections(2);
    EXPECT_EQ(done.withoutGround,
              (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"), QStringLiteral("S4")}));
    EXPECT_EQ(done.computed, 1);
    EXPECT_EQ(s.taken[3].size(), 7u);
    // Collinear with an edge: the feet of both trace ends, elevations along the edge.
    ASSERT_EQ(s.taken[5].size(), 3u);
    EXPECT_NEAR(s.taken[5][0].elevation, 3, 1e-9);
    EXPECT_NEAR(s.taken[5][1].elevation, 4, 1e-9);
    EXPECT_NEAR(s.taken[5][2].elevation, 9, 1e-9);
    EXPECT_NEAR(s.taken[5][2].progressive, 30, 1e-9);

    // Nothing got ground: nothing is saved.
    const int saves = s.saves;
    s.rows = {{1, QStringLiteral("S1"), 500, 500, 600, 500, 50, 550, 500}};
    done = t->ComputeSections(0);
    EXPECT_EQ(done.computed, 0);
    EXPECT_EQ(done.withoutGround, QStringList{QStringLiteral("S1")});
    EXPECT_EQ(s.saves, saves);
}

// The model's elevation at each section origin goes into the chosen level of its row; an
// origin off the model clears that level.
TEST(ComputeAxisLevels, OriginLevelsIntoTheChosenLevel)
{
    TTestEngine t;
    planeModel(t);
    TSectionsDouble s;
    t->SectionsList = &s;
    s.rows = {
        {1, QStringLiteral("S1"), 0, 0, 0, 0, 0, 35, 50},
        {0, QStringLiteral("skip"), 0, 0, 0, 0, 0, 35, 50},
        {2, QStringLiteral("S2"), 0, 0, 0, 0, 0, 150, 50},
    };
    s.levels[3] = {true, 7};
    const terrain::TModelResult done = t->ComputeAxisLevels(4);
    // An origin off the model keeps its level and is named.
    ASSERT_EQ(s.levels.size(), 2u);
    EXPECT_TRUE(s.levels[1].first);
    EXPECT_NEAR(s.levels[1].second, 4.5, 1e-9);
    EXPECT_EQ(s.levels[3], std::make_pair(true, 7.0));
    EXPECT_EQ(s.levelIndex, (std::map<int32_t, int32_t>{{1, 4}}));
    EXPECT_EQ(done.withoutGround, QStringList{QStringLiteral("S2")});
    EXPECT_EQ(done.chosen, 2);
    EXPECT_EQ(done.computed, 1);
    EXPECT_EQ(s.saves, 1);
    EXPECT_EQ(t.memo.lines[1], "Attesa");
}

// Along a straight on the plane and then a level straight: after the first two pairs every
// pair in line with the last two replaces the last one.
TEST(ComputeProfile, CollinearSamplesCollapse)
{
    QTemporaryDir dir;
    TTestEngine t;
    planeModel(t);
    TAxisDouble axis;
    axis.base = dir.filePath(QStringLiteral("prj.POL"));
    axis.path.Add(new alignment::Trettifilo(0, 50, 100, 50, 0, 80, 2.5, 2.5, 0));
    axis.path.Add(new alignment::Trettifilo(100, 50, 100, 90, 100, 80, 2.5, 2.5, 0));
    t->VertexEditor = &axis;
    t->ComputeProfile(QStringLiteral("DTM"), 10, 0.01);
    const QString file = foundation::ProfileFromDtmFileName(axis.base, QStringLiteral("ASSE1"), QStringLiteral("DTM"));
    const auto prof = readProfile(file);
    ASSERT_EQ(prof.size(), 3u);
    EXPECT_NEAR(prof[0].first, 0, 1e-9);
    EXPECT_NEAR(prof[0].second, 1, 1e-9);
    EXPECT_NEAR(prof[1].first, 100, 1e-9);
    EXPECT_NEAR(prof[1].second, 11, 1e-9);
    EXPECT_NEAR(prof[2].first, 140, 1e-9);
    EXPECT_NEAR(prof[2].second, 11, 1e-9);
    // An axis off the model gets no profile: the file keeps the one it held.
    const QByteArray before = testsupport::readBytes(file);
    axis.path.Clear();
    axis.path.Add(new alignment::Trettifilo(500, 500, 600, 500, 0, 80, 2.5, 2.5, 0));
    const terrain::TModelResult done = t->ComputeProfile(QStringLiteral("DTM"), 10, 0.01);
    EXPECT_EQ(done.computed, 0);
    EXPECT_EQ(done.withoutGround, QStringList{QStringLiteral("ASSE1")});
    EXPECT_EQ(testsupport::readBytes(file), before);
}
