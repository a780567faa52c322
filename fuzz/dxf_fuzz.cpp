// Any bytes as a DXF file: read with and without the file's own layers, then the extents line.
#include "drawing/core/cadMemlist.h"
#include "drawing/core/dxfdis.h"

#include <QByteArray>
#include <QString>

using namespace drawing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Blocks of inserts of blocks multiply: keep what one input may build within the fuzzer's
    // memory limit; the guard itself is what is tried here.
    SetDxfReaderRecordLimit(200000);
    const char *text = reinterpret_cast<const char *>(data);
    for (bool own : {true, false}) {
        TcadList list;
        TLayerTable layers{};
        QStringList names;
        std::vector<int32_t> colours;
        double height = 1;
        TDxfExtents extents{};
        QString font;
        TDxfReadArgs args;
        args.target = &list;
        args.layers = &layers;
        args.ownLayers = own;
        args.names = &names;
        args.colours = &colours;
        args.scale = own ? 1.0 : 0.001;
        args.textHeight = &height;
        args.extents = &extents;
        args.fontName = &font;
        try {
            ReadDxfData(text, size, args);
        } catch (const EDrawingFile &) {
        }
        // Group heads and ends of what was read stay paired.
        int depth = 0;
        for (int32_t i = 0; i <= list.LastIndex(); ++i) {
            const TEntityRecord *r = list.RecordAt(i);
            if (r->absType() == etGroupHead)
                ++depth;
            else if (r->absType() == etGroupEnd && --depth < 0)
                __builtin_trap();
        }
        if (depth != 0)
            __builtin_trap();
    }
    double x0, y0, w, h;
    ParseDxfExtentsLine(QString::fromLatin1(text, static_cast<qsizetype>(std::min<size_t>(size, 200))), x0, y0, w, h);
    return 0;
}
