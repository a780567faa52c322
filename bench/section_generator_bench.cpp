// One section generated on a 200-point surveyed ground, for each kind of section: the cost of
// a run must stay small and flat whatever the kind, walls, benches and backfill included.
#include "foundation/core/ListSezione.h"
#include "sections/core/SectionGenerator.h"

#include <benchmark/benchmark.h>
#include <cmath>

using namespace sections;

namespace {

// 200 points from -100 to 49.5 m, every metre left of the axis and every half metre right of
// it, with a gentle swell of 0.3 m on a cross slope `slope`.
void surveyedGround(foundation::TlistSezione &ground, double base, double slope)
{
    ground.setAutoSort(true);
    for (int i = 0; i < 200; ++i) {
        foundation::TSectionPoint p;
        p.progressive = -100.0 + i * (i < 100 ? 1.0 : 0.5) + (i >= 100 ? 50.0 : 0.0);
        p.elevation = base + slope * p.progressive + 0.3 * std::sin(p.progressive / 7.0);
        ground.AddItem(p);
    }
}

TRoadTemplate benchTemplate()
{
    TRoadTemplate t;
    t.ApplyNewDefaults(nullptr);
    t.SetValue("CARREGGIATASX", 3.5);
    t.SetValue("CARREGGIATADX", 3.5);
    t.SetValue("BANCHINASX@", 0.5);
    t.SetValue("BANCHINADX@", 0.5);
    t.SetValue("FLAG_MARGINESX", 1);
    t.SetValue("FLAG_MARGINEDX", 1);
    t.SetValue("CRITERIORILEVATOSX@", 1);
    t.SetValue("HMAXRILEVATOSX@", 4.0);
    t.SetValue("CRITERIOTRINCEADX@", 1);
    t.SetValue("HMAXTRINCEADX@", 2.0);
    t.SetValue("RAPPHMURODX@", 50);
    t.SetValue("PENDSCAVOMUROTRINC@", 2.0);
    t.SetValue("FLAGBANCATRINCEASX@", 1);
    t.SetValue("FLAGFOSSORILEVDX@", 1);
    t.SetValue("QUOTAVIADOTTOMINIMA", 20);
    t.SetValue("QUOTAGALLERIAMINIMA", 20);
    return t;
}

void BM_GenerateSection(benchmark::State &state)
{
    struct TKindGround {
        double base, slope, level;
    };
    // Kinds 1 to 6 by the project level against the ground.
    const TKindGround grounds[] = {
        {100, 0.0, 103}, {100, 0.15, 100}, {100, -0.15, 100}, {106, 0.0, 99}, {100, 0.0, 125}, {100, 0.0, 70}};
    const TKindGround &g = grounds[state.range(0) - 1];
    foundation::TlistSezione ground;
    surveyedGround(ground, g.base, g.slope);
    TSectionGenerator gen;
    gen.tpl = benchTemplate();
    gen.templateNumber = 1;
    TSectionRoadData road;
    road.Exists = true;
    road.LeftCrossfall = -0.025;
    road.RightCrossfall = -0.025;
    int kind = -1;
    for (auto _ : state) {
        gen.SetMountContext(&ground, road, g.level);
        benchmark::DoNotOptimize(gen.GenerateSection());
        kind = gen.road.SectionKind;
    }
    state.counters["kind"] = kind;
}

} // namespace

BENCHMARK(BM_GenerateSection)->DenseRange(1, 6);
BENCHMARK_MAIN();
