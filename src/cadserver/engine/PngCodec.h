// PNG through libpng: the background raster and the pictures of the drawing surface are written
// with the row filters none and average only.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kelvast {

// The whole file, or nothing when the picture could not be encoded.
QByteArray EncodePngNoneAverage(const QImage &image);

enum class TPngDecodeResult { Ok, Unreadable, TooLarge };
// Pictures over maxPixels pixels, or that do not fit in memory, answer TooLarge and leave
// image as it was.
TPngDecodeResult DecodePng(const QByteArray &bytes, QImage &image, qint64 maxPixels = 100000000);

} // namespace kelvast
