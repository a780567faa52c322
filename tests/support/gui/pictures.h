// Pictures for the raster tests: a pattern whose pixels all differ (up to 256 x 256), so a moved,
// turned or scaled pixel is seen, and a pixel-by-pixel comparison that ignores the alpha byte.
#pragma once

#include <QImage>

namespace testsupport {

inline QImage PatternPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            image.setPixel(c, r, qRgb((c * 2) & 255, (r * 5) & 255, (c + 3 * r) & 255));
    return image;
}

inline bool SamePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int r = 0; r < a.height(); ++r)
        for (int c = 0; c < a.width(); ++c)
            if ((a.pixel(c, r) & 0xFFFFFF) != (b.pixel(c, r) & 0xFFFFFF))
                return false;
    return true;
}

} // namespace testsupport
