/*
 * Keeps a bitmap's pixel format and its raw pointers in step: Prepare converts the image and ends
 * in ForgetScanline, which refetches the pointers and which FillBitmap calls after writing.
 */
#include "cadserver/engine/BrevoBMP.h"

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
    Bits = Image.isNull() ? nullptr : Image.bits(); // unshared from here on
    Stride = Image.bytesPerLine();
}

bool TbrevBMP::SetSize(int width, int height)
{
    Image = QImage(width, height, QImage::Format_BGR888);
    Prepare();
    return !Image.isNull();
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
    // scanLine() may detach a shared image, which would leave Bits pointing at the old pixels.
    bitmap.ForgetScanline();
}

} // namespace kelvast
