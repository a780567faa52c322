// The navigator's scene of 50,000 terrain faces: measuring it and working out the display
// list's content (colours by elevation, lighting, edges), which the window then compiles.
#include "cadserver/engine/Navigator3D.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace kelvast;
using namespace drawing;

namespace {

struct Terrain {
    TcadList list;
    std::unique_ptr<TLayerTable> layers = std::make_unique<TLayerTable>();
    explicit Terrain(int faces)
    {
        (*layers)[1].setName(QStringLiteral("Terreno3D"));
        const int side = static_cast<int>(std::sqrt(faces / 2.0)) + 1;
        int made = 0;
        auto z = [](double x, double y) { return 100 + 10 * std::sin(x / 50) + 5 * std::cos(y / 30); };
        for (int i = 0; i < side && made < faces; ++i)
            for (int k = 0; k < side && made < faces; ++k)
                for (int half = 0; half < 2 && made < faces; ++half, ++made) {
                    const double x = 5.0 * i, y = 5.0 * k;
                    TEntityRecord r;
                    r.setType(etShape);
                    r.setFlags(kShapeFace | kShapeEdge12 | kShapeEdge23 | kShapeEdge34);
                    r.setLayer(1);
                    if (half == 0) {
                        r.setP1({x, y, z(x, y)});
                        r.setP2({x + 5, y, z(x + 5, y)});
                        r.setP3({x + 5, y + 5, z(x + 5, y + 5)});
                    } else {
                        r.setP1({x, y, z(x, y)});
                        r.setP2({x + 5, y + 5, z(x + 5, y + 5)});
                        r.setP3({x, y + 5, z(x, y + 5)});
                    }
                    r.setP4(r.p3());
                    list.AddRecord(r);
                }
    }
};

void BM_NavigatorScene(benchmark::State &state)
{
    const Terrain t(static_cast<int>(state.range(0)));
    TNavigatorScene scene;
    for (auto _ : state) {
        scene.Measure(&t.list, nullptr, t.layers.get());
        auto prims = scene.Build(&t.list, nullptr, t.layers.get(), true, {0, 0, 500}, true);
        benchmark::DoNotOptimize(prims.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NavigatorScene)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
