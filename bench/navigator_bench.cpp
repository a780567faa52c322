// The navigator's scene of 50,000 terrain faces: measuring it and working out the display
// list's content (colours by elevation, lighting, edges); then, on an X screen with OpenGL, the
// window's own view compiling display list 1 and drawing one 1280 x 800 frame. Goals: the list
// under 1 s, a frame under 150 ms with Mesa's software renderer:
//   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 build/bin/bench_navigator
// Without such a screen the OpenGL runs are skipped with the reason.
#include "cadserver/engine/Navigator3D.h"
#include "cadserver/window/U_formGL.h"

#include <QApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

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

// The window's view with its drawing step reachable from here.
class BenchView : public TNavigatorView
{
public:
    using TNavigatorView::paintGL;
    using TNavigatorView::TNavigatorView;
};

// The terrain as the window shows it after opening: plan reset, light on, edges drawn.
struct GlFixture {
    Terrain terrain;
    TNavigatorScene scene;
    std::vector<TNavigatorPrimitive> primitives;
    std::unique_ptr<BenchView> view;
    std::string error;

    explicit GlFixture(int faces) : terrain(faces)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            error = "needs an X screen with OpenGL (xvfb-run, QT_QPA_PLATFORM=xcb)";
            return;
        }
        scene.Measure(&terrain.list, nullptr, terrain.layers.get());
        TNavigatorCamera camera;
        ResetPlanView(scene, camera);
        primitives = scene.Build(&terrain.list, nullptr, terrain.layers.get(), true,
                                 {camera.LightX, camera.LightY, camera.LightZ}, true);
        TRpoint eye, target;
        CameraEyeTarget(scene, camera, eye, target);
        view = std::make_unique<BenchView>(nullptr);
        view->resize(1280, 800);
        view->SetCamera(eye, target, camera.ViewAngle);
        view->SetBackground(1);
        view->show();
        // The first grab makes the context and runs initializeGL.
        view->grabFramebuffer();
        if (!view->context() || !view->context()->isValid()) {
            error = "no OpenGL context";
            return;
        }
        view->BuildDisplayList(primitives);
        // A frame that shows nothing would measure nothing.
        const QImage frame = view->grabFramebuffer();
        int inked = 0;
        for (int y = 0; y < frame.height(); y += 8)
            for (int x = 0; x < frame.width(); x += 8)
                if (frame.pixel(x, y) != qRgb(255, 255, 255))
                    ++inked;
        if (frame.size() != QSize(1280, 800) || inked < 100)
            error = "the frame shows no terrain";
    }
    void finish() const { view->context()->functions()->glFinish(); }
};

// Made on first use, gone before the application (its view needs it).
std::unique_ptr<GlFixture> g_glFixture;

GlFixture &glFixture()
{
    if (!g_glFixture)
        g_glFixture = std::make_unique<GlFixture>(50000);
    return *g_glFixture;
}

// Compiling display list 1 from the scene's primitives, as the window does on every rebuild.
void BM_NavigatorDisplayList(benchmark::State &state)
{
    GlFixture &f = glFixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    for (auto _ : state) {
        f.view->BuildDisplayList(f.primitives);
        f.view->makeCurrent();
        f.finish();
        f.view->doneCurrent();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.primitives.size()));
}
BENCHMARK(BM_NavigatorDisplayList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window's whole rebuild after a change of light or edges: the scene's primitives worked
// out, then compiled.
void BM_NavigatorRebuild(benchmark::State &state)
{
    GlFixture &f = glFixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const TRpoint light{f.scene.Origin.x, f.scene.Origin.y, 1000};
    for (auto _ : state) {
        const auto primitives = f.scene.Build(&f.terrain.list, nullptr, f.terrain.layers.get(), true, light, true);
        f.view->BuildDisplayList(primitives);
        f.view->makeCurrent();
        f.finish();
        f.view->doneCurrent();
    }
}
BENCHMARK(BM_NavigatorRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of the whole terrain at 1280 x 800: clear, camera, the list called, finished.
void BM_NavigatorFrame(benchmark::State &state)
{
    GlFixture &f = glFixture();
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    f.view->makeCurrent();
    for (auto _ : state) {
        f.view->paintGL();
        f.finish();
    }
    f.view->doneCurrent();
}
BENCHMARK(BM_NavigatorFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_glFixture.reset();
    return 0;
}
