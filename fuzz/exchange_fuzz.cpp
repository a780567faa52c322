// Feeds arbitrary bytes to the terrain-profile polyline reader and the field-splitting line
// parser: neither may crash, hang or read out of bounds on a damaged file.
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mparser.h"
#include "platform/core/textfile.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // A file of this run's own: parallel workers (-jobs, -workers) share the temporary folder.
    QTemporaryFile f(QDir::tempPath() + QStringLiteral("/fuzz_exchange_XXXXXX.PROFDTM"));
    if (f.open()) {
        const QString path = f.fileName();
        f.write(bytes);
        f.flush();
        foundation::TRpoint2DArraydinamici points;
        if (foundation::LoadPolyline2D(path, points) && !points.empty()) {
            double y = 0;
            foundation::PolylineValueAt(y, points, points.front().x + 0.5);
        }
    }

    foundation::TmParser parser;
    parser.SetSeparator(size > 0 ? QChar(static_cast<char16_t>(data[0])) : QChar(u' '));
    parser.SetText(platform::decode1252(bytes));
    for (qsizetype i = 0; i < parser.size(); ++i) {
        parser.SplitLine(i);
        double v = 0;
        std::int32_t n = 0;
        for (int k = 0; k < parser.FieldCount(); ++k) {
            parser.FieldFloat(k, v);
            parser.FieldInt(k, n);
        }
        parser.PregeoVersion();
    }
    parser.HasL2Row();
    return 0;
}
