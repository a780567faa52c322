// Any bytes as a terrain model file: read whole and triangles only, never past the engine's
// arrays; what loads with triangles, saved and read again, loads the same; what loads without
// any is refused by the store and writes nothing.
#include "terrain/core/dtm_eng.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    terrain::TDtmCapacity cap;
    cap.points = 1000;
    cap.triangles = 2000;
    cap.edges = 2000;
    cap.boundary = 1000;
    cap.rows = 1000;
    static terrain::TDtm_Eng engine(nullptr, cap);
    engine.Name = dir.filePath(QStringLiteral("fuzz.ENQ"));
    {
        QFile f(engine.ModelFileName());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    engine.PointCount = 0;
    if (engine.LoadModel(1))
        engine.ConfirmStoredTriangles();
    if (!engine.LoadModel(0))
        return 0;
    const int32_t triangles = engine.TriangleCount, points = engine.PointCount;
    engine.Name = dir.filePath(QStringLiteral("again.ENQ"));
    QFile::remove(engine.ModelFileName());
    // A model without triangles is never stored: refused, and nothing is written.
    if (!engine.HasTriangles()) {
        if (engine.SaveModel() || QFile::exists(engine.ModelFileName()))
            std::abort();
        return 0;
    }
    if (!engine.SaveModel())
        std::abort();
    if (!engine.LoadModel(0) || engine.TriangleCount != triangles || engine.PointCount != points)
        std::abort();
    for (int32_t t = 1; t <= engine.TriangleCount; ++t) {
        terrain::TRpoint p = engine.Points[engine.Triangles[t].a];
        engine.ElevationAt(p);
    }
    return 0;
}
