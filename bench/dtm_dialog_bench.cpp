// The terrain model dialog at drone and scanner size, through its window and the real CAD server
// module (registered by class identifier and created as the program creates it, its window shown
// offscreen): "Gestione Modello numerico" started on a points book of n points (the book read, the
// dialog started on it), the model triangulated by each engine ("Genera il DTM a triangoli": the
// triangulation, the model file and its LandXML, the triangles shown), the stored model started
// again whole, and the contour lines and the 3D triangles drawn into a new drawing.
// Each runs at 25,000, 50,000, 100,000 and 200,000 points, and the complexity fit (the "_BigO"
// and "_RMS" lines) shows the growth: a fit with a small RMS; a quadratic part would leave the
// RMS large.
#include "shell/DtmPorts.h"
#include "support/benchsupport.h"
#include "survey/forms/formE_N_Q.h"
#include "terrain/forms/Dialogo_DTM.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <cmath>
#include <random>

namespace {

using benchsupport::Click;
using benchsupport::PeakMegabytes;
using benchsupport::SurveySizes;
using benchsupport::TCadModule;
using benchsupport::TYesToAll;
using benchsupport::WriteFile;

// A project whose points book holds n points of a drone survey: a jittered 2 m grid over a
// rolling relief (about 100 contour levels at the interval 0.4).
struct TProject {
    QTemporaryDir dir;
    QString enq = dir.filePath(QStringLiteral("T.ENQ"));
    explicit TProject(int n)
    {
        WriteFile(dir.filePath(QStringLiteral("T.TOP")), "[CURVE]\r\nISOCURVE@=0.4\r\n[DTM]\r\nTIPOMOTOREDTM@=1\r\n");
        QByteArray data;
        data.reserve(static_cast<qsizetype>(n) * 60);
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> j(-0.6, 0.6);
        for (int i = 0; i < n; ++i) {
            const double x = 1500000.0 + 2.0 * (i % side) + j(rng), y = 5000000.0 + 2.0 * (i / side) + j(rng);
            const double z = 100 + 20 * std::sin((x - 1500000.0) / 60) * std::cos((y - 5000000.0) / 40);
            data += QByteArray::number(i + 1) + "\r\nP" + QByteArray::number(i + 1) + "\r\n" + QByteArray::number(x, 'f', 3) + "\r\n"
                    + QByteArray::number(y, 'f', 3) + "\r\n" + QByteArray::number(z, 'f', 3) + "\r\nNN\r\n\r\n";
        }
        WriteFile(enq, data);
    }
};

// The model command's windows: the points book read (locked, not drawn) and its port.
struct TModelWindows {
    survey::TFormCoord book;
    shell::TDtmPointsBookPort port{&book};
    terrain::TDtmWindows windows;
    TModelWindows(kelvast::IComKelvast *cad, const TProject &p)
    {
        book.AttachCad(cad);
        book.ResetForFile(p.enq, false);
        book.LoadPointBook(false);
        windows.book = &book;
        windows.enginePoints = &port;
    }
};

// What the command does up to the dialog shown: the book read and the dialog started on it.
void BM_DtmStart(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    TCadModule module;
    if (!module.Started(state))
        return;
    TYesToAll yes;
    TProject project(n);
    for (auto _ : state) {
        TModelWindows w(module.cad.get(), project);
        terrain::TDialogo_DTM dialog;
        dialog.StartDtm(project.enq, module.cad.get(), w.windows);
        dialog.show();
        QCoreApplication::processEvents();
        state.counters["points"] = dialog.Engine().PointCount;
    }
    state.counters["peak_MB"] = PeakMegabytes();
    state.SetComplexityN(n);
}
BENCHMARK(BM_DtmStart)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity(benchmark::oN);

// "Genera il DTM a triangoli" with the engine chosen in the settings page.
void triangulate(benchmark::State &state, int engine)
{
    const int n = static_cast<int>(state.range(0));
    TCadModule module;
    if (!module.Started(state))
        return;
    TYesToAll yes;
    TProject project(n);
    TModelWindows w(module.cad.get(), project);
    terrain::TDialogo_DTM dialog;
    dialog.StartDtm(project.enq, module.cad.get(), w.windows);
    dialog.show();
    dialog.findChild<QComboBox *>(QStringLiteral("Lista_MotoriDTM"))->setCurrentIndex(engine);
    QCoreApplication::processEvents();
    for (auto _ : state)
        Click(dialog, "Triangolaz_butt");
    state.counters["triangles"] = dialog.Engine().TriangleCount;
    state.counters["peak_MB"] = PeakMegabytes();
    state.SetComplexityN(n);
}

void BM_DtmTriangulateOwn(benchmark::State &state)
{
    triangulate(state, 0);
}
BENCHMARK(BM_DtmTriangulateOwn)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oNLogN);

void BM_DtmTriangulateLibrary(benchmark::State &state)
{
    triangulate(state, 1);
}
BENCHMARK(BM_DtmTriangulateLibrary)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity(benchmark::oNLogN);

// A triangulated model: the dialog started and its model built and stored.
struct TModel {
    TProject project;
    TModelWindows windows;
    terrain::TDialogo_DTM dialog;
    TModel(int n, kelvast::IComKelvast *cad) : project(n), windows(cad, project)
    {
        dialog.StartDtm(project.enq, cad, windows.windows);
        dialog.show();
        QCoreApplication::processEvents();
        Click(dialog, "Triangolaz_butt");
    }
};

// The stored model read back whole, as the sections, profile and comparison commands start it.
void BM_DtmStartStoredModel(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    TCadModule module;
    if (!module.Started(state))
        return;
    TYesToAll yes;
    TModel model(n, module.cad.get());
    for (auto _ : state) {
        terrain::TDialogo_DTM stored;
        stored.StartModel3D(model.project.enq, QString(), module.cad.get(), terrain::TDtmWindows());
        QCoreApplication::processEvents();
        state.counters["triangles"] = stored.Engine().TriangleCount;
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_DtmStartStoredModel)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity(benchmark::oN);

// A drawing made from the triangulated model by the dialog's button, each run into a new drawing.
void drawFromModel(benchmark::State &state, const char *button)
{
    const int n = static_cast<int>(state.range(0));
    TCadModule module;
    if (!module.Started(state))
        return;
    TYesToAll yes;
    TModel model(n, module.cad.get());
    for (auto _ : state)
        Click(model.dialog, button);
    state.counters["peak_MB"] = PeakMegabytes();
    state.SetComplexityN(n);
}

// "Crea Curve di livello": polylines at 0.4 m into a new drawing, the points redrawn, the
// drawing saved as DXF.
void BM_DtmContours(benchmark::State &state)
{
    drawFromModel(state, "butt_isocurve");
}
BENCHMARK(BM_DtmContours)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity(benchmark::oN);

// "Crea disegno 3D a triangoli": every triangle, the skirt and the points into a new drawing,
// saved as DXF.
void BM_Dtm3DTriangles(benchmark::State &state)
{
    drawFromModel(state, "Creadisegno3D");
}
BENCHMARK(BM_Dtm3DTriangles)->Apply(SurveySizes)->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::RunOffscreen(argc, argv, {.ownSettings = true});
}
