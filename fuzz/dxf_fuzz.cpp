// Any bytes as a DXF file: read with and without the file's own layers, then the extents line.
// The same bytes read as a file, a few at a time with their pairs made on threads, give the
// same records.
#include "drawing/core/cadMemlist.h"
#include "drawing/core/dxfdis.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

using namespace drawing;

namespace {

// The records of `list`, as bytes.
std::string recordBytes(const TcadList &list)
{
    std::string out;
    for (int32_t i = 0; i <= list.LastIndex(); ++i)
        out.append(reinterpret_cast<const char *>(list.RecordAt(i)), sizeof(TEntityRecord));
    return out;
}

// A list and what a read fills beside it.
struct TRead {
    explicit TRead(bool own)
    {
        args.target = &list;
        args.layers = &layers;
        args.ownLayers = own;
        args.names = &names;
        args.colours = &colours;
        args.scale = own ? 1.0 : 0.001;
        args.textHeight = &height;
        args.extents = &extents;
        args.fontName = &font;
    }
    TRead(const TRead &) = delete;
    TRead &operator=(const TRead &) = delete;

    TcadList list;
    TLayerTable layers{};
    QStringList names;
    std::vector<int32_t> colours;
    double height = 1;
    TDxfExtents extents{};
    QString font;
    TDxfReadArgs args;
};

// The input as a file in memory, read the way a large file is.
void readAsFileToo(const char *text, size_t size, const TcadList &fromMemory, bool memoryRaised)
{
    static const int fd = memfd_create("dxf", 0);
    if (fd < 0 || size == 0 || ftruncate(fd, 0) != 0 || pwrite(fd, text, size, 0) != static_cast<ssize_t>(size))
        return;
    DxfSetReadPiecesForTests(1, 7);
    DxfSetReadThreadsForTests(2);
    TRead r(true);
    bool raised = false;
    try {
        ReadDxf(QStringLiteral("/proc/self/fd/%1").arg(fd), r.args);
    } catch (const EDrawingFile &) {
        raised = true;
    }
    DxfSetReadThreadsForTests(0);
    DxfSetReadPiecesForTests(0, 0);
    if (raised != memoryRaised || recordBytes(r.list) != recordBytes(fromMemory))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Blocks of inserts of blocks multiply: keep what one input may build within the fuzzer's
    // memory limit; the guard itself is what is tried here.
    SetDxfReaderRecordLimit(200000);
    const char *text = reinterpret_cast<const char *>(data);
    for (bool own : {true, false}) {
        TRead read(own);
        const TcadList &list = read.list;
        bool raised = false;
        try {
            ReadDxfData(text, size, read.args);
        } catch (const EDrawingFile &) {
            raised = true;
        }
        if (own)
            readAsFileToo(text, size, list, raised);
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
