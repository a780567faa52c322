#include "cadserver/engine/BrevoBMP.h"

#include <cstring>

namespace kelvast {

void TbrevBMP::Prepare()
{
    if (!Image.isNull() && Image.format() != QImage::Format_BGR888)
        Image = Image.convertToFormat(QImage::Format_BGR888);
    ForgetScanline();
    Outside[0] = Outside[1] = Outside[2] = 255;
}

void TbrevBMP::ForgetScanline()
{
    Scanline = nullptr;
    ScanlineRow = -1;
}

bool TbrevBMP::SetSize(int width, int height)
{
    Image = QImage(width, height, QImage::Format_BGR888);
    Prepare();
    return !Image.isNull();
}

namespace {

uchar *brevRow(TbrevBMP &bitmap, int row)
{
    if (row != bitmap.ScanlineRow || !bitmap.Scanline) {
        bitmap.Scanline = bitmap.Image.scanLine(row);
        bitmap.ScanlineRow = row;
    }
    return bitmap.Scanline;
}

} // namespace

void GetBitmapPixel(TbrevBMP &bitmap, int column, int row, uint8_t bgr[3])
{
    if (column < 0 || row < 0 || column >= bitmap.Image.width() || row >= bitmap.Image.height()) {
        std::memcpy(bgr, bitmap.Outside, 3);
        return;
    }
    std::memcpy(bgr, brevRow(bitmap, row) + 3 * column, 3);
}

void SetBitmapPixel(TbrevBMP &bitmap, int column, int row, int32_t colour)
{
    if (column < 0 || row < 0 || column >= bitmap.Image.width() || row >= bitmap.Image.height())
        return;
    uchar *p = brevRow(bitmap, row) + 3 * column;
    p[0] = uint8_t(colour);
    p[1] = uint8_t(colour >> 8);
    p[2] = uint8_t(colour >> 16);
}

void FillBitmap(TbrevBMP &bitmap, uint8_t red, uint8_t green, uint8_t blue)
{
    for (int r = 0; r < bitmap.Image.height(); ++r) {
        uchar *p = bitmap.Image.scanLine(r);
        for (int c = 0; c < bitmap.Image.width(); ++c, p += 3) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
    bitmap.ForgetScanline();
}

} // namespace kelvast
