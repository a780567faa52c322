/*
 * Carries grid rows through a drag as a MIME payload. The encoder streams the two source names, a
 * 32-bit count and the row numbers; the decoder reads them back in that same order, so both must
 * change together.
 */
#include "foundation/core/DraggedRows.h"

#include "foundation/core/IPointsBook.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>

namespace foundation {

QMimeData *EncodeDraggedRows(const TDraggedRows &rows)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << rows.gridName << rows.windowName << static_cast<qint32>(rows.rows.size());
    for (int r : rows.rows)
        out << static_cast<qint32>(r);
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kGridRowsMime), bytes);
    return data;
}

bool DecodeDraggedRows(const QMimeData *data, TDraggedRows &rows)
{
    if (!data || !data->hasFormat(QString::fromLatin1(kGridRowsMime)))
        return false;
    QDataStream in(data->data(QString::fromLatin1(kGridRowsMime)));
    qint32 count = 0;
    in >> rows.gridName >> rows.windowName >> count;
    if (in.status() != QDataStream::Ok || count < 0)
        return false;
    rows.rows.clear();
    // The count comes from the payload, so the reservation stops at 1,048,576 entries. A larger
    // count is still read, the vector growing as numbers arrive.
    rows.rows.reserve(static_cast<std::size_t>(std::min<qint32>(count, 1 << 20)));
    for (qint32 i = 0; i < count; ++i) {
        qint32 r = 0;
        in >> r;
        if (in.status() != QDataStream::Ok)
            return false;
        rows.rows.push_back(r);
    }
    return true;
}

bool DecodePointsBookRows(const QMimeData *data, TDraggedRows &rows)
{
    // The names are compared after decoding, so rows is already filled when a drag from another
    // grid gives false.
    return DecodeDraggedRows(data, rows) && rows.gridName == QLatin1String(IPointsBook::GridName)
           && rows.windowName == QLatin1String(IPointsBook::WindowName);
}

} // namespace foundation
