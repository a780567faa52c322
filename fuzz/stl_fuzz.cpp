// Any bytes as an STL file: the reader keeps to the facets present, leaves out facets whose
// corners are no numbers, and tells the text form from the binary one.
#include "cadserver/engine/Cadeng.h"

#include <QByteArray>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const kelvast::TStlRead stl = kelvast::ReadBinaryStl(bytes);
    if (stl.status != kelvast::TStlRead::Binary) {
        if (!stl.facets.empty())
            __builtin_trap();
        return 0;
    }
    const int64_t present = (int64_t(size) - 84) / 50;
    if (stl.read > present || stl.read > int64_t(stl.declared) || stl.damaged > stl.read ||
        int64_t(stl.facets.size()) != stl.read - stl.damaged)
        __builtin_trap();
    for (const auto &facet : stl.facets)
        for (const auto &p : facet)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                __builtin_trap();
    return 0;
}
