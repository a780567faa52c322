#include "foundation/core/UserText.h"

#include "platform/core/textfile.h"

#include <QStringDecoder>

#include <algorithm>

namespace foundation {

namespace {

bool startsWithMark(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

bool validUtf8BeyondAscii(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    bool beyondAscii = false;
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        beyondAscii = true;
        int follow = 0;
        unsigned int code = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            follow = 1;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            follow = 3;
            code = b & 0x07;
        } else {
            return false;
        }
        // A sequence cut by the end of the file.
        if (i + follow >= n)
            return false;
        for (int k = 1; k <= follow; ++k) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
        if ((follow == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) || (follow == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += follow + 1;
    }
    return beyondAscii;
}

} // namespace

TUserTextEncoding UserTextEncoding(const QByteArray &bytes)
{
    return startsWithMark(bytes) || validUtf8BeyondAscii(bytes) ? TUserTextEncoding::Utf8 : TUserTextEncoding::Windows1252;
}

QString DecodeUserText(const QByteArray &bytes)
{
    if (UserTextEncoding(bytes) == TUserTextEncoding::Windows1252)
        return platform::decode1252(bytes);
    const QByteArray body = startsWithMark(bytes) ? bytes.mid(3) : bytes;
    // A file with its mark whose bytes are not all UTF-8: what does not decode shows as the
    // replacement character, as any other reader of UTF-8 would show it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decoder(body);
}

std::optional<QStringList> ReadUserTextLines(const QString &path, QString *error, const std::function<void(qint64, qint64)> &progress)
{
    QByteArray bytes;
    platform::FileFailure failure;
    if (!platform::readFileBytes(path, bytes, &failure)) {
        if (error)
            *error = platform::describeFileFailure(failure);
        return std::nullopt;
    }
    // Read, then split: the two halves of (done, total), total twice the file's bytes.
    const qint64 size = std::max<qint64>(1, bytes.size());
    if (progress)
        progress(size, 2 * size);
    QStringList lines = platform::splitLines(DecodeUserText(bytes));
    if (progress)
        progress(2 * size, 2 * size);
    return lines;
}

} // namespace foundation
