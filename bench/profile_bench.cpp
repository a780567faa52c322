// A road-style profile sheet of 2,000 sections on five layers with a 10,000-point terrain
// profile, drawn through the recording server: the whole sheet in well under a second.
#include "alignment/core/ProfileSheet.h"
#include "foundation/core/TOPOGTYPES.h"

#include "../tests/support/core/RecordingKelvast.h"
#include "support/benchsupport.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using namespace alignment;

// All input is built once, ahead of the timed loop; a pass covers the drawing and a new recorder.
void BM_RoadSheet(benchmark::State &state)
{
    const int sections = static_cast<int>(state.range(0));
    const int terrainPoints = static_cast<int>(state.range(1));
    constexpr int kLayers = 5;
    QTemporaryDir dir;
    TProfileSheetInput in;
    TProfileLists sectionLists, designLists, gradeLines;
    in.axis = {0, 1, QStringLiteral("ASSE"), 1};
    in.polFile = dir.filePath(QStringLiteral("P.POL"));
    for (int j = 0; j < kLayers; ++j) {
        in.layerNames << QStringLiteral("STRATO%1").arg(j);
        auto list = std::make_unique<foundation::TlistSezione>();
        auto grade = std::make_unique<foundation::TlistSezione>();
        for (int i = 1; i <= sections; ++i) {
            foundation::TSectionPoint p;
            p.name = QStringLiteral("S%1").arg(i);
            p.progressive = 10.0 * i;
            p.elevation = 100 + j * 0.5 + 20 * std::sin(i * 0.01) + std::sin(i * 0.7);
            p.flag = 1;
            list->AddItem(p);
            // Layers above the first get a grade line vertex every ten sections: i = 1, 11, 21 and
            // so on, 200 for 2,000 sections. Radii alternate, 3000 at 1 and 21, 0 at 11 and 31.
            if (j > 0 && i % 10 == 1) {
                p.radius = i % 20 == 1 ? 3000 : 0;
                grade->AddItem(p);
            }
        }
        // Layer 0 keeps an empty design list, still pushed below so that index j means the same
        // layer in all three vectors.
        auto design = std::make_unique<foundation::TlistSezione>();
        if (j > 0) {
            // List positions count from 1, so the loop includes count().
            for (int i = 1; i <= list->count(); ++i) {
                foundation::TSectionPoint p;
                list->GetItem(i, p);
                design->AddItem(p);
            }
            grade->DensifyCurves(*design);
        }
        // The moves come last because the design list is filled from list, which is null
        // afterwards.
        sectionLists.push_back(std::move(list));
        designLists.push_back(std::move(design));
        gradeLines.push_back(std::move(grade));
    }
    in.settings.layerCount = kLayers;
    in.settings.layerDrawn.assign(kLayers, true);
    // Only addresses are stored, so the three vectors must outlive every DrawProfileSheet call.
    in.sectionProfiles = &sectionLists;
    in.designProfiles = &designLists;
    in.gradeLines = &gradeLines;
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // QDataStream defaults to big-endian. The file is a 32-bit count followed by pairs of
        // 8-byte doubles, distance then elevation: 160,004 bytes for 10,000 points, spaced 2 units
        // apart from 10 to 20,008.
        out.setByteOrder(QDataStream::LittleEndian);
        out.setFloatingPointPrecision(QDataStream::DoublePrecision);
        out << static_cast<qint32>(terrainPoints);
        for (int k = 0; k < terrainPoints; ++k)
            out << 10.0 + k * (10.0 * sections) / terrainPoints << 99 + 20 * std::sin(k * 0.002);
        // The name comes from the first layer, the same one listed in terrainItems. Leaving this
        // block closes the file and flushes it before the drawing starts.
        QFile f(foundation::ProfileFromDtmFileName(in.polFile, in.axis.name, in.layerNames[0]));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    in.terrainItems = {{in.layerNames[0], true}};
    for (auto _ : state) {
        // A new recorder for each pass keeps recorded calls from piling up; in.cad is pointed at
        // it again because the previous one is gone.
        testsupport::TRecordingKelvast cad;
        in.cad = &cad;
        DrawProfileSheet(in);
        benchmark::DoNotOptimize(cad.Calls.size());
    }
}
BENCHMARK(BM_RoadSheet)->Args({2000, 10000})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::RunOffscreen(argc, argv);
}
