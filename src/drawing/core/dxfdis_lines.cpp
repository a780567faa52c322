// The DXF reader's single lines: numbers as every value is cleaned and read, group codes, and
// the extents line the writer puts after "EOF".
#include "drawing/core/dxfdis_p.h"

#include "platform/core/folders.h"

#include <QFile>

namespace drawing {

using dxfread::kMaxLine;
using dxfread::trimBlanks;

// Keeps only digits, signs, points and exponent letters, so "1,234.5 mm" reads as 1234.5. What
// remains must parse whole and finite, else false with `value` untouched.
bool DxfCleanNumber(std::string_view text, double &value)
{
    char buf[kMaxLine + 2];
    std::size_t n = 0;
    for (char c : text) {
        if (n >= kMaxLine)
            break;
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')
            buf[n++] = c;
    }
    const char *b = buf;
    const char *e = buf + n;
    // std::from_chars takes no leading plus, so one is skipped here; a second one fails the text.
    if (b < e && *b == '+')
        ++b;
    if (b == e || *b == '+')
        return false;
    double x = 0;
    const auto r = std::from_chars(b, e, x, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(x))
        return false;
    value = x;
    return true;
}

// Unreadable lines give -1, which readFields treats as a bad code, like any negative.
int32_t DxfGroupCodeOf(std::string_view line)
{
    const std::string_view t = trimBlanks(line);
    // Nine characters always fit an int32_t; longer or odder text takes the slower path below,
    // where "10.6" rounds to 11.
    if (!t.empty() && t.size() <= 9) {
        int32_t code = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), code);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size())
            return code;
    }
    double x = 0;
    if (!DxfCleanNumber(line, x))
        return -1;
    x = std::nearbyint(x);
    // Checked before the cast, which is undefined for a double outside the int32_t range.
    if (!(x >= -2147483647.0 && x <= 2147483647.0))
        return -1;
    return static_cast<int32_t>(x);
}

bool ParseDxfExtentsLine(const QString &line, double &x0, double &y0, double &width, double &height)
{
    if (line.size() < 32)
        return false;
    // Four fields of 8 characters, or of 20 for longer lines; a field past the line's end comes
    // out empty and fails.
    const int w = (line.size() == 32 || line.size() == 33) ? 8 : 20;
    std::array<double, 4> v{};
    for (int i = 0; i < 4; ++i) {
        const QByteArray field = line.mid(i * w, w).trimmed().toLatin1();
        const char *b = field.constData();
        const char *e = b + field.size();
        if (b < e && *b == '+')
            ++b;
        const auto r = std::from_chars(b, e, v[i], std::chars_format::general);
        if (field.isEmpty() || r.ec != std::errc() || r.ptr != e)
            return false;
    }
    // Fields run left, right, top, bottom: 0, 100, 50, 10 give origin (0, 10), width 100, height
    // 40.
    x0 = v[0];
    y0 = v[3];
    width = v[1] - v[0];
    height = v[2] - v[3];
    return true;
}

bool ReadDxfExtents(const QString &fileName, double &x0, double &y0, double &width, double &height)
{
    // Zeroed first, so every failure leaves zeros: the parser writes only once all four fields
    // have parsed.
    x0 = y0 = width = height = 0;
    const QString name = platform::findFileCaseless(platform::changeFileExt(fileName, QStringLiteral(".DXF")));
    if (name.isEmpty())
        return false;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    const QStringList lines = platform::splitLines(platform::decode1252(bytes));
    if (lines.size() <= 1)
        return false;
    return ParseDxfExtentsLine(lines.last(), x0, y0, width, height);
}

} // namespace drawing
