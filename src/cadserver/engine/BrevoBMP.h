// Pixel access to a 24-bit picture (blue, green, red in memory) for the raster resampling: the
// row last touched is kept, so that walking along a row fetches its scan line once.
#pragma once

#include <QImage>
#include <cstdint>
#include <cstring>

namespace kelvast {

class TbrevBMP
{
public:
    QImage Image;
    uchar *Scanline = nullptr; // the row last accessed
    int32_t ScanlineRow = -1;  // its number, -1: none
    uint8_t Outside[3] = {255, 255, 255}; // blue, green, red returned outside the picture
    uchar *Bits = nullptr;                 // the picture's own pixels, taken by ForgetScanline
    qsizetype Stride = 0;

    // 24-bit pixels, no cached row, white outside.
    void Prepare();
    // After the size changed (or the picture was replaced).
    void ForgetScanline();
    // A new picture of width x height pixels (contents undefined until filled), prepared.
    // Returns false when the memory for it cannot be had.
    bool SetSize(int width, int height);
    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }
};

// The row's scan line, fetched only when it is not the cached one.
inline uchar *BitmapRow(TbrevBMP &bitmap, int row)
{
    if (row != bitmap.ScanlineRow || !bitmap.Scanline) {
        if (!bitmap.Bits)
            bitmap.ForgetScanline();
        bitmap.Scanline = bitmap.Bits + row * bitmap.Stride;
        bitmap.ScanlineRow = row;
    }
    return bitmap.Scanline;
}

// The pixel's blue, green and red; the outside colour for coordinates outside the picture.
inline void GetBitmapPixel(TbrevBMP &bitmap, int column, int row, uint8_t bgr[3])
{
    if (unsigned(column) >= unsigned(bitmap.Image.width()) || unsigned(row) >= unsigned(bitmap.Image.height())) {
        std::memcpy(bgr, bitmap.Outside, 3);
        return;
    }
    std::memcpy(bgr, BitmapRow(bitmap, row) + 3 * column, 3);
}

// colour = red * 65536 + green * 256 + blue; ignored outside the picture.
inline void SetBitmapPixel(TbrevBMP &bitmap, int column, int row, int32_t colour)
{
    if (unsigned(column) >= unsigned(bitmap.Image.width()) || unsigned(row) >= unsigned(bitmap.Image.height()))
        return;
    uchar *p = BitmapRow(bitmap, row) + 3 * column;
    p[0] = uint8_t(colour);
    p[1] = uint8_t(colour >> 8);
    p[2] = uint8_t(colour >> 16);
}
void FillBitmap(TbrevBMP &bitmap, uint8_t red, uint8_t green, uint8_t blue);

} // namespace kelvast
