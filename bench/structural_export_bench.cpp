// The terrain and slope export of a structural project: a model of about 100,000 triangles,
// a structure of 500 joints and an outline through all of them. Goal: under 1 s an export.
#include "shell/StavixProject.h"
#include "terrain/core/dtm_eng.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr int kSide = 224; // 224 x 224 points: 99,458 triangles
// The ring of joints, the count file and the outline's vertices all take their number from here.
constexpr int kJoints = 500;

// One 30-byte record for each joint: x and y as 32-bit floats at bytes 0 and 4, the joint's number
// as a 16-bit integer at byte 28, zeros between. Both files are closed, and so written out, when
// the function returns.
void writeStructure(const QString &folder)
{
    QByteArray joints;
    for (int k = 1; k <= kJoints; ++k) {
        // Round the outline of a 60 m circle, counter-clockwise.
        const double a = 2 * std::numbers::pi * (k - 1) / kJoints;
        const float xy[2] = {static_cast<float>(60 * std::cos(a)), static_cast<float>(60 * std::sin(a))};
        QByteArray r(30, '\0');
        for (int c = 0; c < 2; ++c) {
            std::uint32_t bits = 0;
            // The float's bits are copied into an integer so that only their byte order is set; a
            // conversion would turn 60.0 into the integer 60.
            std::memcpy(&bits, &xy[c], 4);
            qToLittleEndian(bits, r.data() + 4 * c);
        }
        qToLittleEndian(static_cast<std::int16_t>(k), r.data() + 28);
        joints += r;
    }
    QFile j(folder + QStringLiteral("/JOINT.dat"));
    j.open(QIODevice::WriteOnly);
    j.write(joints);
    const float count = kJoints;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &count, 4);
    QByteArray c(4, '\0');
    qToLittleEndian(bits, c.data());
    QFile f(folder + QStringLiteral("/file3d.dat"));
    f.open(QIODevice::WriteOnly);
    f.write(c);
}

void BM_TerrainAndSlopeExport(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("P.TOP_VXK"));
    {
        terrain::TDtm_Eng t;
        t.Name = model;
        int row = 0;
        for (int i = 0; i < kSide; ++i)
            for (int k = 0; k < kSide; ++k) {
                // Steps of 2 m, e running from 776 to 1222. The shifts stay within 0.3 m, so
                // neighbours cannot meet or change order. i = k = 112 gives e = 1000, n = 2000 and
                // a height of 100 + 20 + 20 = 140.
                const double e = 1000 + 2.0 * i - 224, n = 2000 + 2.0 * k - 224;
                t.AddSourcePoint(++row, {e + 0.3 * std::sin(k), n + 0.3 * std::cos(i), 100 + 0.02 * e + 0.01 * n});
            }
        t.TriangulateLibrary();
        t.SaveModel();
        state.counters["triangles"] = t.TriangleCount;
    }
    writeStructure(dir.path());
    shell::TStavixProjectData data;
    data.frame = {1000, 2000, 100, 1010, 2005};
    for (int k = 1; k <= kJoints; ++k)
        data.vertices << QString::number(k);
    for (auto _ : state) {
        // Each round exports from the model as saved; loading it and placing the joints stay
        // outside the time.
        state.PauseTiming();
        terrain::TDtm_Eng t;
        t.Name = model;
        t.LoadModel(0);
        shell::TStavixJoints joints = shell::ReadStavixJoints(dir.path());
        shell::PlaceJoints(joints, data.frame);
        state.ResumeTiming();
        benchmark::DoNotOptimize(shell::ExportStavixTerrain(dir.path(), data, joints, t));
    }
}
BENCHMARK(BM_TerrainAndSlopeExport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
