// Pixel access to a 24-bit picture (blue, green, red in memory) for the raster resampling: the
// row last touched is kept, so that walking along a row fetches its scan line once.
#pragma once

#include <QImage>
#include <cstdint>

namespace kelvast {

class TbrevBMP
{
public:
    QImage Image;
    uchar *Scanline = nullptr; // the row last accessed
    int32_t ScanlineRow = -1;  // its number, -1: none
    uint8_t Outside[3] = {255, 255, 255}; // blue, green, red returned outside the picture

    // 24-bit pixels, no cached row, white outside.
    void Prepare();
    // After the size changed.
    void ForgetScanline();
    // A new picture of width x height pixels (contents undefined until filled), prepared.
    // Returns false when the memory for it cannot be had.
    bool SetSize(int width, int height);
    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }
};

// The pixel's blue, green and red; the outside colour for coordinates outside the picture.
void GetBitmapPixel(TbrevBMP &bitmap, int column, int row, uint8_t bgr[3]);
// colour = red * 65536 + green * 256 + blue; ignored outside the picture.
void SetBitmapPixel(TbrevBMP &bitmap, int column, int row, int32_t colour);
void FillBitmap(TbrevBMP &bitmap, uint8_t red, uint8_t green, uint8_t blue);

} // namespace kelvast
