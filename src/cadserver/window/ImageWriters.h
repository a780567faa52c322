// Pictures of the drawing surface in the forms other programs expect: JPEG through libjpeg at a
// given quality, PNG through libpng with the row filters none and average only, 24-bit BMP.
// Each answers the whole file, or nothing when it could not be encoded.
#pragma once

#include <QByteArray>
#include <QImage>

#include "cadserver/engine/PngCodec.h"

namespace kelvast {

QByteArray EncodeJpeg(const QImage &image, int quality);
QByteArray EncodeBmp24(const QImage &image);

} // namespace kelvast
