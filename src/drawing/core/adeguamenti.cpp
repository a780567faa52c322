// The check that runs before any record file is read: can this file be read as a drawing?
#include "drawing/core/adeguamenti.h"

#include "drawing/core/cadMemlist.h"

#include <QFile>
#include <QFileInfo>

namespace drawing {

namespace {

// Types some writer of drawings makes (absolute value; 128 is the drawing header).
bool knownType(uint8_t typeByte)
{
    const int t = static_cast<int8_t>(typeByte);
    const int a = t < 0 ? -t : t;
    return a <= 5 || (a >= 122 && a <= 128);
}

} // namespace

int32_t AggiornaFileDis(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isFile())
        return 0;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The head of the file tells a drawing from something else given its name; looking at
    // every record would read a large drawing twice.
    constexpr int kLooked = 1024;
    const QByteArray head = f.read(qint64(kLooked) * TEntityRecord::kSize);
    const int whole = head.size() / TEntityRecord::kSize;
    for (int i = 0; i < whole; ++i) {
        if (!knownType(static_cast<uint8_t>(head[i * TEntityRecord::kSize + TEntityRecord::kOffType])))
            return 0;
    }
    return 1;
}

} // namespace drawing
