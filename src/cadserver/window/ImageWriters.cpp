/*
 * Turns a picture into the bytes of a complete file held in memory, through libjpeg for JPEG and
 * by writing the header and rows directly for BMP. Both encoders first convert to 32-bit RGB, so
 * that each scan line can be read as QRgb values whatever format came in. They share no state and
 * can be called in any order.
 */
#include "cadserver/window/ImageWriters.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace kelvast {

namespace {

// Rows of 8-bit R, G, B.
std::vector<unsigned char> rgbRow(const QImage &rgb, int y)
{
    std::vector<unsigned char> row(static_cast<size_t>(rgb.width()) * 3);
    const auto *src = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
        row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(qRed(src[x]));
        row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(qGreen(src[x]));
        row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(qBlue(src[x]));
    }
    return row;
}

// The libjpeg part must stay the first member, because jpegFailed casts the pointer to it back to
// the whole struct.
struct TJpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process and a replacement must not return, so this one jumps
// back to the setjmp in EncodeJpeg.
void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegError *>(info->err)->jump, 1);
}

} // namespace

QByteArray EncodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct info{};
    TJpegError error{};
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jpegFailed;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    // Given a null buffer, libjpeg allocates the memory itself and leaves it to the caller to
    // free. Pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
    // jpeg_set_quality has to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < rgb.height(); ++y) {
        std::vector<unsigned char> row = rgbRow(rgb, y);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

QByteArray EncodeBmp24(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width(), h = rgb.height();
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const int stride = (w * 3 + 3) & ~3;
    const uint32_t pixels = static_cast<uint32_t>(stride) * static_cast<uint32_t>(h);
    // The zero fill supplies the row padding and the header fields not written below. The pixels
    // start at 54, after a 14-byte and a 40-byte header.
    QByteArray bytes(54 + static_cast<qsizetype>(pixels), '\0');
    auto put16 = [&](int at, uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); };
    auto put32 = [&](int at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54 + pixels);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h)); // bottom-up rows
    put16(26, 1);
    put16(28, 24);
    put32(34, pixels);
    put32(38, 2835); // 72 dots per inch
    put32(42, 2835);
    for (int y = 0; y < h; ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(rgb.constScanLine(h - 1 - y));
        auto *dst = reinterpret_cast<unsigned char *>(bytes.data()) + 54 + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < w; ++x) {
            dst[x * 3] = static_cast<unsigned char>(qBlue(src[x]));
            dst[x * 3 + 1] = static_cast<unsigned char>(qGreen(src[x]));
            dst[x * 3 + 2] = static_cast<unsigned char>(qRed(src[x]));
        }
    }
    return bytes;
}

} // namespace kelvast
