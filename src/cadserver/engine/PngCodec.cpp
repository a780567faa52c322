/*
 * Turns a picture into the bytes of a PNG and such bytes back into a picture, with libpng reading
 * and writing memory through small callbacks. Each direction creates its libpng structures, sets a
 * jump point, installs its callback, sets the pixel conversions and then moves the rows. An error
 * inside libpng, or one raised by the callbacks, jumps back to that point, where the structures
 * are destroyed and a failing result is returned.
 */
#include "cadserver/engine/PngCodec.h"

#include <csetjmp>
#include <cstring>
#include <new>

#include <png.h>

namespace kelvast {

namespace {

void pngCodecWrite(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length));
}

void pngCodecFlush(png_structp) {}

struct TPngSource {
    const QByteArray *bytes;
    qsizetype at = 0;
};

void pngCodecRead(png_structp png, png_bytep data, png_size_t length)
{
    auto *src = static_cast<TPngSource *>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only when the whole block is present.
    if (src->at + qsizetype(length) > src->bytes->size())
        png_error(png, "truncated");
    std::memcpy(data, src->bytes->constData() + src->at, length);
    src->at += qsizetype(length);
}

// Warnings (an unknown chunk, a bad gamma) do not stop the picture from loading; errors are
// answered by the result, not printed.
void pngCodecWarning(png_structp, png_const_charp) {}

[[noreturn]] void pngCodecError(png_structp png, png_const_charp)
{
    // libpng must not get control back from an error handler; the value 1 makes setjmp return a
    // second time, into the caller's clean-up branch.
    png_longjmp(png, 1);
}

} // namespace

QByteArray EncodePngNoneAverage(const QImage &image)
{
    if (image.isNull())
        return {};
    // One known layout of four bytes a pixel for the row loop, whatever the input format;
    // transparency is dropped.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngCodecError, pngCodecWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    // The byte array and the converted picture are built before this point, so a jump back here
    // skips no destructor.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &bytes, pngCodecWrite, pngCodecFlush);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_AVG);
    // Screen pictures are mostly flat colour: the fast level packs them nearly as well.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()), static_cast<png_uint_32>(rgb.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // A pixel lies in memory as blue, green, red and a spare byte. These two calls make libpng
    // swap the order and leave the spare byte out, to match the RGB type in the header.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < rgb.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

TPngDecodeResult DecodePng(const QByteArray &bytes, QImage &image, qint64 maxPixels)
{
    // The signature is only looked at, not consumed: libpng reads the same eight bytes again from
    // position 0.
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) != 0)
        return TPngDecodeResult::Unreadable;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngCodecError, pngCodecWarning);
    if (!png)
        return TPngDecodeResult::TooLarge;
    png_infop info = png_create_info_struct(png);
    TPngSource source{&bytes};
    // Filled after the header; the jump back from libpng must not skip its destructor.
    QImage *decoded = new (std::nothrow) QImage;
    // Set after setjmp and read after the jump back; without volatile its value would then be
    // indeterminate.
    volatile TPngDecodeResult failure = TPngDecodeResult::Unreadable;
    if (!info || !decoded || setjmp(png_jmpbuf(png))) {
        const TPngDecodeResult result = info ? TPngDecodeResult(failure) : TPngDecodeResult::TooLarge;
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        delete decoded;
        return result;
    }
    png_set_read_fn(png, &source, pngCodecRead);
    // The size bound below decides, not the library's own limit on a side.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // The product is taken in 64 bits, before memory for the picture is requested. With the
    // default bound 10000 x 10000 still passes, while 20000 x 6000 = 120,000,000 is TooLarge.
    if (qint64(w) * qint64(h) > maxPixels || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
        failure = TPngDecodeResult::TooLarge;
        png_error(png, "too large");
    }
    const int colourType = png_get_color_type(png, info);
    // A tRNS chunk counts as alpha too, since the expansion below turns it into a full alpha
    // channel. Palettes become RGB and small grey samples 8 bits in the same step, so each row
    // ends up with four bytes a pixel.
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);
    png_set_strip_16(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    png_set_bgr(png); // B, G, R, A in memory: a QRgb on this machine
    if (!alpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // An interlaced picture takes several passes over the same rows, each adding pixels to those
    // already there. This must be asked before the update of the info, which fixes the row layout.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *decoded = QImage(int(w), int(h), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (decoded->isNull()) {
        failure = TPngDecodeResult::TooLarge;
        png_error(png, "no memory");
    }
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < int(h); ++y)
            png_read_row(png, decoded->scanLine(y), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    image = *decoded;
    delete decoded;
    return TPngDecodeResult::Ok;
}

} // namespace kelvast
