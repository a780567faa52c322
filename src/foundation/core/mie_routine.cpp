// Text, number and file helpers.
#include "foundation/core/mie_routine.h"

#include "foundation/core/ETerravox.h"
#include "platform/core/folders.h"
#include "platform/core/safefile.h"
#include "platform/core/textfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace foundation {

QString TrimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

void ReplaceChar(QString &text, QChar a, QChar b)
{
    text.replace(a, b);
}

QString PadRight(const QString &text, int length)
{
    if (text.size() >= length)
        return text;
    return text + QString(length - text.size(), u' ');
}

QString PadLeft(const QString &text, int length)
{
    if (text.size() >= length)
        return text;
    return QString(length - text.size(), u' ') + text;
}

QString PutRightAligned15(const QString &base, const QString &text)
{
    const QString t = TrimControls(text);
    if (t.size() > 15 || base.size() < 15)
        return base;
    QString out = base;
    out.replace(15 - t.size(), t.size(), t);
    return out;
}

QString ValueAfterEquals(const QString &text, const QString &defaultValue)
{
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return defaultValue;
    return text.mid(eq + 1);
}

int SplitString(const QString &text, const QString &separator, ArrayDinamicoStringhe &items)
{
    if (text.isEmpty() || separator.isEmpty())
        return 0;
    int count = 0;
    QString rest = TrimControls(text);
    while (!rest.isEmpty()) {
        rest = TrimControls(rest);
        const qsizetype at = rest.indexOf(separator);
        QString item;
        if (at < 0) {
            item = rest;
            rest.clear();
        } else {
            item = TrimControls(rest.left(at));
            rest.remove(0, at + 1); // only the separator's first character is consumed
        }
        if (!item.isEmpty()) {
            if (count == 0)
                items.clear();
            items.append(item);
            ++count;
        }
    }
    return count;
}

int MarkerCharKind(const QString &text)
{
    if (text.contains(u'%'))
        return 1;
    if (text.contains(u'*'))
        return 2;
    if (text.contains(u'#'))
        return 3;
    return 0;
}

QString TwoDigitText(std::uint16_t number)
{
    QString s = QString::number(number);
    if (s.size() < 2)
        s.prepend(u'0');
    return s;
}

QString TimeStampText()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return TwoDigitText(static_cast<std::uint16_t>(d.day())) + u'-' + TwoDigitText(static_cast<std::uint16_t>(d.month())) + u'-'
           + QString::number(d.year()) + u'/' + TwoDigitText(static_cast<std::uint16_t>(t.hour())) + u':'
           + TwoDigitText(static_cast<std::uint16_t>(t.minute())) + u':' + TwoDigitText(static_cast<std::uint16_t>(t.second()))
           + QStringLiteral(".0");
}

QString CommandLineTail()
{
    // There is no raw command line here: the arguments after the program's own path, joined
    // by blanks, with quotes turned into blanks as the original did.
    const QStringList args = QCoreApplication::arguments();
    QString tail = args.mid(1).join(u' ');
    tail.replace(u'"', u' ');
    return TrimControls(tail);
}

QString WindowsFolder()
{
    return platform::userSettingsFolder();
}

// --- numbers ------------------------------------------------------------------------------

namespace {

// The value times 10^decimals, exact: a double's 53-bit significand times 5^decimals (at most
// 10 bits up to 4 decimals) fits the 64-bit significand of the extended type.
constexpr int kExactScaleDecimals = std::numeric_limits<long double>::digits >= 64 ? 4 : -1;

bool exactScaled(double value, int decimals, long double &scaled)
{
    static constexpr long double kScale[] = {1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L};
    if (decimals < 0 || decimals > kExactScaleDecimals)
        return false;
    scaled = std::fabs(static_cast<long double>(value)) * kScale[decimals];
    // Beyond this the units no longer fit the integer below (NaN fails too).
    return scaled < 9.0e18L;
}

// Every number text of the program, shown or written, follows one rule for its sign: a value
// that rounds to zero at the decimals written has none. "-0.000" reads as a value below zero
// to the user, and it is the same 0 to every program that reads the files.
bool signWritten(bool negative, std::uint64_t units)
{
    return negative && units != 0;
}

// The same rule on a text the general conversion wrote: the "-" of a text of zeros goes.
std::size_t dropSignOfZero(char *text, std::size_t n)
{
    if (n < 2 || text[0] != '-')
        return n;
    for (std::size_t i = 1; i < n; ++i)
        if (text[i] >= '1' && text[i] <= '9')
            return n;
    std::memmove(text, text + 1, n - 1);
    return n - 1;
}

// The units rounded to the nearest, exact ties away from zero, written with `decimals`
// decimals after a "-" when negative and not zero; answers the length.
std::size_t writeUnits(char *text, std::uint64_t units, int decimals, bool negative)
{
    const bool sign = signWritten(negative, units);
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units != 0);
    while (n < decimals + 1)
        digits[n++] = '0';
    char *p = text;
    if (sign)
        *p++ = '-';
    for (int i = n - 1; i >= 0; --i) {
        *p++ = digits[i];
        if (i == decimals && decimals > 0)
            *p++ = '.';
    }
    return static_cast<std::size_t>(p - text);
}

// The text of AppendFixedText for the common case (up to 4 decimals of a value below about
// 1e14), without the general conversion; 0 when the value needs the general one. The scaled
// value is exact, so its fraction tells a tie from a near tie.
std::size_t fixedTextFast(char *text, double value, int decimals)
{
    long double scaled = 0.0L;
    if (!exactScaled(value, decimals, scaled))
        return 0;
    auto units = static_cast<std::uint64_t>(scaled);
    if (scaled - static_cast<long double>(units) >= 0.5L)
        ++units;
    return writeUnits(text, units, decimals, std::signbit(value));
}

// FormatFixed's units for a value whose exact scaled value lies within 1e-9 of itself of the
// half unit H = units + 0.5: rounded to ten significant digits, read back as the nearest
// double, then rounded half away from zero. The ten digits reach H's place below 1e9 units;
// they are H itself when the value is nearer to H than to the next ten-digit value, and the
// double nearest H then decides, else the side of H the value lies on. False (units untouched)
// where that needs the general conversion: 1e9 units or more, or a value halfway between two
// ten-digit values.
bool nearHalfUnits(int decimals, long double scaled, std::uint64_t &units)
{
    static constexpr long double kPowers[] = {1.0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L, 1e10L};
    if (!(scaled >= 0.1L && scaled < 1e9L))
        return false;
    // The place of the scaled value's first digit: 10^k <= scaled < 10^(k+1), k from -1 to 8.
    int k = -1;
    while (k < 8 && scaled >= kPowers[k + 1])
        ++k;
    const long double half = static_cast<long double>(units) + 0.5L;
    const long double distance = scaled - half; // exact: the two are close
    // The distance in steps of the tenth digit, 10^(k - 9).
    const long double steps = std::fabs(distance) * kPowers[9 - k];
    if (std::fabs(steps - 0.5L) < 1e-6L)
        return false;
    if (steps > 0.5L) {
        if (distance > 0.0L)
            ++units;
        return true;
    }
    // The double nearest H / 10^decimals: a quotient of two exact doubles is rounded once.
    const double nearest = (2.0 * static_cast<double>(units) + 1.0) / (2.0 * static_cast<double>(kPowers[decimals]));
    if (static_cast<long double>(nearest) * kPowers[decimals] >= half)
        ++units;
    return true;
}

// The common case of AppendFixedText without the decimal expansion: up to 9 decimals of a value
// whose scaled magnitude stays below 2^52. The product by the power of ten is split into its
// rounded value and its exact error (fma), so the decision to round up is taken on the exact
// product: above the half, or on it with a non-negative error (a true tie goes away from zero).
// The length written, 0 outside that range.
std::size_t fixedTextScaled(char (&text)[48], double value, int decimals)
{
    static constexpr std::uint64_t kPowers[] = {1,         10,         100,         1000,         10000,
                                                100000,    1000000,    10000000,    100000000,    1000000000};
    if (decimals < 0 || decimals > 9 || !std::isfinite(value))
        return 0;
    const double magnitude = std::fabs(value);
    // Far below 1 the error term would lose bits to underflow.
    if (magnitude != 0.0 && magnitude < 1e-250)
        return 0;
    const double scale = static_cast<double>(kPowers[decimals]);
    const double product = magnitude * scale;
    if (!(product < 4503599627370496.0)) // 2^52: the product's integer and half are exact
        return 0;
    const double error = std::fma(magnitude, scale, -product);
    const double whole = std::floor(product);
    const double fraction = product - whole;
    auto units = static_cast<std::uint64_t>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && error >= 0.0))
        ++units;
    char *at = text;
    if (signWritten(std::signbit(value), units))
        *at++ = '-';
    const std::uint64_t power = kPowers[decimals];
    at = std::to_chars(at, text + sizeof text, units / power).ptr;
    if (decimals > 0) {
        *at++ = '.';
        std::uint64_t rest = units % power;
        for (int i = decimals - 1; i >= 0; --i) {
            at[i] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        at += decimals;
    }
    return static_cast<std::size_t>(at - text);
}

} // namespace

// Exactly `decimals` decimals of the exact binary value, rounded half away from zero, "."
// whatever the locale; a negative value keeps its "-" unless it rounds to zero.
void AppendFixedText(std::string &out, double value, int decimals)
{
    char scaled[48];
    if (const std::size_t n = fixedTextScaled(scaled, value, decimals)) {
        out.append(scaled, n);
        return;
    }
    {
        char fast[32];
        if (const std::size_t n = fixedTextFast(fast, value, decimals)) {
            out.append(fast, n);
            return;
        }
    }
    // Beyond 1074 decimals every double is exact: more digits are only zeros. 1500 characters
    // hold the longest form (309 integer digits, the point, 1074 decimals and a sign).
    decimals = std::clamp(decimals, 0, 1074);
    char text[1500];
    char exact[1500];
    const auto res = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    const std::size_t n = dropSignOfZero(text, static_cast<std::size_t>(res.ptr - text));
    // to_chars breaks exact ties to even; the run time rounds them away from zero. A tie is a
    // value whose next decimal is a 5 followed by nothing but zeros.
    const auto probe = std::to_chars(exact, exact + sizeof exact, value, std::chars_format::fixed, decimals + 1);
    if (probe.ec == std::errc() && probe.ptr[-1] == '5') {
        const auto full = std::to_chars(exact, exact + sizeof exact, value, std::chars_format::fixed, 1074);
        const std::string_view digits(exact, static_cast<std::size_t>(full.ptr - exact));
        const std::size_t point = digits.find('.');
        const std::size_t tieDigit = point + 1 + static_cast<std::size_t>(decimals);
        if (digits[tieDigit] == '5' && digits.find_first_not_of('0', tieDigit + 1) == std::string_view::npos) {
            // Truncate and add one unit of the last decimal to the magnitude.
            std::string up(digits.substr(0, decimals > 0 ? tieDigit : point));
            int i = static_cast<int>(up.size()) - 1;
            for (; i >= 0; --i) {
                char &c = up[static_cast<std::size_t>(i)];
                if (c == '.')
                    continue;
                if (c == '-')
                    break;
                if (c == '9') {
                    c = '0';
                    continue;
                }
                ++c;
                break;
            }
            if (i < 0 || up[static_cast<std::size_t>(i)] == '-')
                up.insert(static_cast<std::size_t>(i + 1), 1, '1');
            out += up;
            return;
        }
    }
    out.append(text, n);
}

QString FloatToTextN(int decimals, double value)
{
    if (std::isnan(value))
        return QStringLiteral("Nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    char scaled[48];
    if (const std::size_t n = fixedTextScaled(scaled, value, decimals))
        return QString::fromLatin1(scaled, static_cast<qsizetype>(n));
    char fast[32];
    if (const std::size_t n = fixedTextFast(fast, value, decimals))
        return QString::fromLatin1(fast, static_cast<qsizetype>(n));
    std::string text;
    AppendFixedText(text, value, decimals);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString FloatToText2(double value) { return FloatToTextN(2, value); }
QString FloatToText3(double value) { return FloatToTextN(3, value); }
QString FloatToText5(double value) { return FloatToTextN(5, value); }

QLocale NumberLocale()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    return c;
}

void UseProgramNumbers()
{
    QLocale::setDefault(NumberLocale());
    std::setlocale(LC_NUMERIC, "C");
}

QLocale UserLocale()
{
    const QLocale current;
    return current.language() == QLocale::C ? QLocale::system() : current;
}

QString UserDecimalPoint() { return UserLocale().decimalPoint(); }

QString FormatFixed(int decimals, double value)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 18)
        decimals = 18;
    if (!std::isfinite(value))
        return FloatToTextN(decimals, value);
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e10) {
        // More integer digits than the precision: scientific form, as the run-time did.
        return QString::fromLatin1(QByteArray::number(value, 'E', 9));
    }
    // Rounded to 10 significant digits first; further decimals come out as zeros. That moves
    // the value by less than 1e-9 of it: unless the exact scaled value lies that close to a
    // half unit, both roundings give the same units, and the text is written directly.
    long double scaled = 0.0L;
    if (exactScaled(value, decimals, scaled)) {
        auto units = static_cast<std::uint64_t>(scaled);
        const long double fraction = scaled - static_cast<long double>(units);
        bool known = true;
        if (std::fabs(fraction - 0.5L) > scaled * 1e-9L + 1e-12L) {
            if (fraction > 0.5L)
                ++units;
        } else {
            known = nearHalfUnits(decimals, scaled, units);
        }
        if (known) {
            char text[32];
            const std::size_t n = writeUnits(text, units, decimals, value < 0.0);
            return QString::fromLatin1(text, static_cast<qsizetype>(n));
        }
    }
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific, 9);
    double rounded = 0.0;
    std::from_chars(buf.data(), res.ptr, rounded);
    return FloatToTextN(decimals, rounded);
}

bool TryTextToFloat(const QString &text, double &value)
{
    return TryTextToFloat(QStringView(text), value);
}

bool TryTextToFloat(QStringView text, double &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    // The accepted characters, on the stack for a text of ordinary length.
    char small[64];
    std::string large;
    char *s = small;
    if (n - i > static_cast<qsizetype>(sizeof small)) {
        large.resize(static_cast<size_t>(n - i));
        s = large.data();
    }
    std::size_t len = 0;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Only digits, one point and an exponent are accepted: no "inf", "nan" or hexadecimal.
    bool digits = false;
    bool point = false;
    bool expo = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            digits = true;
        } else if (c == u'.' && !point && !expo) {
            point = true;
        } else if ((c == u'e' || c == u'E') && digits && !expo) {
            expo = true;
            s[len++] = 'e';
            if (i + 1 < n && (text[i + 1] == u'+' || text[i + 1] == u'-')) {
                s[len++] = static_cast<char>(text[i + 1].unicode());
                ++i;
            }
            if (i + 1 >= n || !(text[i + 1].unicode() >= '0' && text[i + 1].unicode() <= '9'))
                return false;
            continue;
        } else {
            return false;
        }
        s[len++] = static_cast<char>(c.unicode());
    }
    if (!digits)
        return false;
    double v = 0.0;
    const auto res = std::from_chars(s, s + len, v);
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero. A magnitude beyond the range of a double is as unusable as
        // an unreadable text: an infinity would reach records, listings and the drawing.
        if (std::string_view(s, len).find("e-") == std::string_view::npos)
            return false;
        v = 0.0;
    } else if (res.ec != std::errc() || res.ptr != s + len) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

double TextToFloat(const QString &text)
{
    double v = 0.0;
    return TryTextToFloat(text, v) ? v : 0.0;
}

double CellNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    double v = 0.0;
    return TryTextToFloat(trimmed, v) && std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
}

bool parseInt32(QStringView text, std::int32_t &value, HexPrefix prefix)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (prefix == HexPrefix::DollarOrZeroX && i + 1 < n && text[i] == u'0' &&
               (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    std::uint64_t acc = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0)
            return false;
        acc = acc * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (acc > 0xFFFFFFFFull)
            return false;
    }
    if (base == 16) {
        std::uint32_t bits = static_cast<std::uint32_t>(acc);
        if (negative)
            bits = 0u - bits;
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    if (negative ? acc > 2147483648ull : acc > 2147483647ull)
        return false;
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(acc))
                     : static_cast<std::int32_t>(acc);
    return true;
}

bool TextToInt(const QString &text, std::int32_t &value)
{
    return parseInt32(text, value, HexPrefix::DollarOrZeroX);
}

bool ParseXYZText(const QString &text, double &x, double &y, double &z)
{
    x = y = z = 0.0;
    QString rest = TrimControls(text);
    if (rest.indexOf(u',') < 1)
        return false;
    double *targets[3] = {&x, &y, &z};
    for (int index = 0; index < 3 && !rest.isEmpty(); ++index) {
        const qsizetype comma = rest.indexOf(u',');
        const QString item = TrimControls(comma < 0 ? rest : rest.left(comma));
        rest = comma < 0 ? QString() : rest.mid(comma + 1);
        double v = 0.0;
        if (!TryTextToFloat(item, v))
            return false;
        *targets[index] = v;
    }
    return true;
}

QString PointToText(const TRpoint &p)
{
    return FloatToText3(p.x) + u',' + FloatToText3(p.y) + u',' + FloatToText3(p.z);
}

double PowerOfTen(int n)
{
    return std::pow(10.0, n);
}

std::int32_t PowerOfTwo(int n)
{
    if (n < 0)
        return 0;
    if (n >= 32)
        return 0; // every bit doubled out of the 32-bit result
    std::uint32_t v = 1;
    for (int i = 0; i < n; ++i)
        v *= 2u;
    return static_cast<std::int32_t>(v);
}

// --- files --------------------------------------------------------------------------------

namespace {

// Whether two names reach the same file (hard links included).
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The system's error number of the call that just failed (an input/output error when it
// left none).
int lastError()
{
    return errno != 0 ? errno : EIO;
}

// A failed write of a copy: the disk refused the bytes (`writing`), or the folder or the file
// refused the new file.
platform::FileFailure writeFailure(const QString &path, int error, bool writing)
{
    platform::FileFailure f;
    f.action = platform::FileFailure::Action::Write;
    f.path = path;
    f.error = error;
    const bool diskFull = error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO;
    if (writing || diskFull)
        f.refuser = platform::FileFailure::Refuser::Disk;
    else if (error == EROFS || !QFileInfo::exists(path))
        f.refuser = platform::FileFailure::Refuser::Folder;
    return f;
}

// A copy cut short must not pass for the real thing: the regular file it went to is removed.
// A device or a pipe named as the destination is left alone.
void removePartialCopy(QFile &out)
{
    out.close();
    const QString target = QFileInfo(out.fileName()).canonicalFilePath();
    struct stat st {};
    if (!target.isEmpty() && ::stat(QFile::encodeName(target).constData(), &st) == 0 && S_ISREG(st.st_mode))
        QFile::remove(target);
}

} // namespace

void CopyFileContents(const QString &source, const QString &destination)
{
    QFile in(source);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(platform::describeFileFailure(platform::readFailure(source, lastError())));
    // Opening the destination truncates it: a copy onto the source itself would empty it.
    if (sameFile(source, destination))
        throw EFCreateError(platform::translatedText(QStringLiteral("ERRORE CREAZIONE FILE")) + u' ' + destination);
    QFile out(destination);
    errno = 0;
    if (!out.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
        throw EFCreateError(platform::describeFileFailure(writeFailure(destination, lastError(), false)));
    char buffer[8192];
    for (;;) {
        errno = 0;
        const qint64 got = in.read(buffer, sizeof buffer);
        if (got < 0) {
            const int error = lastError();
            removePartialCopy(out);
            throw EInOutError(platform::describeFileFailure(platform::readFailure(source, error)));
        }
        errno = 0;
        if (got > 0 && out.write(buffer, got) != got) {
            const int error = lastError();
            removePartialCopy(out);
            throw EInOutError(platform::describeFileFailure(writeFailure(destination, error, true)));
        }
        if (got < static_cast<qint64>(sizeof buffer))
            break;
    }
    errno = 0;
    if (!out.flush()) {
        const int error = lastError();
        removePartialCopy(out);
        throw EInOutError(platform::describeFileFailure(writeFailure(destination, error, true)));
    }
}

QString ReadFileText(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = f.readAll();
    bytes.removeIf([](char c) { return c == 0; });
    return platform::decode1252(bytes);
}

} // namespace foundation

// --- plane and space geometry ---------------------------------------------------------------

namespace foundation {

namespace {

// The two skew rays of the polygon tests: skew so that a ray rarely runs through a vertex of a
// polygon drawn on a grid.
constexpr double kRay1X = 83.678;
constexpr double kRay1Y = 27.67474;
constexpr double kRay2X = 23.45456;
constexpr double kRay2Y = 83.678;

// Plan determinant of the line pair AB, CD shared by the crossing routines.
double planDeterminant(const TRpoint &a, const TRpoint &b, const TRpoint &c, const TRpoint &d)
{
    return (b.x - a.x) * (c.y - d.y) - (c.x - d.x) * (b.y - a.y);
}

// A polygon needs its closing entry: never read past the array, whatever n says.
int usableEdges(std::span<const TRpoint> vertices, int n)
{
    if (vertices.empty())
        return 0;
    const auto maxEdges = static_cast<qsizetype>(vertices.size()) - 1;
    return n > maxEdges ? static_cast<int>(maxEdges) : n;
}

TRpoint zeroPoint()
{
    return TRpoint{};
}

} // namespace

double Distance2D(TRpoint p, TRpoint q)
{
    return std::hypot(q.x - p.x, q.y - p.y);
}

double Distance2D(TRpoint2D p, TRpoint2D q)
{
    return std::hypot(q.x - p.x, q.y - p.y);
}

double Distance3D(TRpoint p, TRpoint q)
{
    return Distance3DCoords(p.x, p.y, p.z, q.x, q.y, q.z);
}

double Distance3DCoords(double x1, double y1, double z1, double x2, double y2, double z2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double dz = z2 - z1;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void AddVector3D(TRpoint a, TRpoint b, TRpoint &c)
{
    c = TRpoint{a.x + b.x, a.y + b.y, a.z + b.z};
}

void ScaleVector3D(TRpoint v, TRpoint &w, double s)
{
    w = TRpoint{v.x * s, v.y * s, v.z * s};
}

void PointAtParameter(TRpoint a, TRpoint b, TRpoint &p, double t)
{
    p = TRpoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

double DotProduct3D(TRpoint a, TRpoint b, TRpoint c)
{
    return (b.x - a.x) * (c.x - a.x) + (b.y - a.y) * (c.y - a.y) + (b.z - a.z) * (c.z - a.z);
}

void UnitVector3D(TRpoint a, TRpoint b, TRpoint &u)
{
    const double len = Distance3D(a, b);
    if (len < kZeroTolerance) {
        u = zeroPoint();
        return;
    }
    u = TRpoint{(b.x - a.x) / len, (b.y - a.y) / len, (b.z - a.z) / len};
}

void PlanNormalVector(TRpoint a, TRpoint b, TRpoint &n)
{
    const double len = Distance3D(a, b);
    if (len < kZeroTolerance) {
        n = zeroPoint();
        return;
    }
    n = TRpoint{-(b.y - a.y) / len, (b.x - a.x) / len, (b.z - a.z) / len};
}

double VectorAngle(double dx, double dy)
{
    constexpr double pi = 3.14159265358979323846;
    if (std::fabs(dx) < kZeroTolerance)
        return dy >= 0.0 ? pi / 2.0 : 3.0 * pi / 2.0;
    const double a = std::atan(dy / dx);
    double result = a;
    if (dx < 0.0)
        result = a + pi;
    else if (dy < 0.0)
        result = a + 2.0 * pi;
    // A tiny negative dy rounds a + 2 pi up to 2 pi itself, outside the promised range.
    if (result >= 2.0 * pi)
        result -= 2.0 * pi;
    return result;
}

double AngleBetweenVectors(TRpoint a, TRpoint b, TRpoint c)
{
    double ux = b.x - a.x;
    double uy = b.y - a.y;
    double vx = c.x - a.x;
    double vy = c.y - a.y;
    const double lu = std::hypot(ux, uy);
    const double lv = std::hypot(vx, vy);
    if (lu > 1e-20) {
        ux /= lu;
        uy /= lu;
    }
    if (lv > 1e-20) {
        vx /= lv;
        vy /= lv;
    }
    // Rounding can push the cosine of parallel vectors just past +-1.
    const double cosine = std::clamp(ux * vx + uy * vy, -1.0, 1.0);
    return std::acos(cosine);
}

int SignEps(double x)
{
    if (std::fabs(x) < kZeroTolerance)
        return 0;
    return x > 0.0 ? 1 : -1;
}

int SignMm(double x)
{
    if (std::fabs(x) < kCoincidenceTolerance)
        return 0;
    return x > 0.0 ? 1 : -1;
}

double LinearInterpolate(double x1, double y1, double x2, double y2, double x)
{
    if (std::fabs(x2 - x1) <= kZeroTolerance)
        return (y1 + y2) / 2.0;
    return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
}

bool ClipSegmentToRange(double &x1, double &y1, double &x2, double &y2, double xmin, double xmax)
{
    if (x1 > xmax || x2 < xmin)
        return false;
    const double ox1 = x1;
    const double oy1 = y1;
    const double ox2 = x2;
    const double oy2 = y2;
    if (x1 < xmin)
        x1 = xmin;
    if (x2 > xmax)
        x2 = xmax;
    if (std::fabs(oy2 - oy1) >= kZeroTolerance) {
        y1 = LinearInterpolate(ox1, oy1, ox2, oy2, x1);
        y2 = LinearInterpolate(ox1, oy1, ox2, oy2, x2);
    }
    return true;
}

bool SegmentIntersectionParams(TRpoint a, TRpoint b, TRpoint c, TRpoint d, double &t, double &u)
{
    t = -1.0;
    u = -1.0;
    const double det = planDeterminant(a, b, c, d);
    if (std::fabs(det) < kZeroTolerance)
        return false;
    t = ((c.x - a.x) * (c.y - d.y) - (c.x - d.x) * (c.y - a.y)) / det;
    u = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / det;
    return true;
}

int IntersectLines3D(TRpoint a, TRpoint b, TRpoint c, TRpoint d, TRpoint &p, double &t, double &u)
{
    p = zeroPoint();
    t = -1.0;
    u = -1.0;
    double tt = -1.0;
    double uu = -1.0;
    if (SegmentIntersectionParams(a, b, c, d, tt, uu)) {
        t = tt;
        u = uu;
        PointAtParameter(c, d, p, uu);
        return 1;
    }
    TRpoint foot;
    double tf = 0.0;
    const bool ok = PerpendicularFootPlan(a, b, c, tf, foot);
    t = tf;
    if (!ok)
        return 0;
    return Distance2D(c, foot) <= kCoincidenceTolerance ? 2 : 0;
}

double SegmentParameter(TRpoint a, TRpoint b, TRpoint p)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (std::sqrt(len2) < kZeroTolerance)
        return 0.0;
    return ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
}

bool PerpendicularFoot3D(TRpoint a, TRpoint b, TRpoint p, double &t, TRpoint &f)
{
    t = 0.0;
    f = zeroPoint();
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double dz = b.z - a.z;
    const double len2 = dx * dx + dy * dy + dz * dz;
    if (len2 <= kZeroTolerance)
        return false;
    t = ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / len2;
    PointAtParameter(a, b, f, t);
    return true;
}

bool PerpendicularFootPlan(TRpoint a, TRpoint b, TRpoint p, double &t, TRpoint &f)
{
    t = 0.0;
    f = zeroPoint();
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 <= kZeroTolerance)
        return false;
    t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    PointAtParameter(a, b, f, t);
    return true;
}

void TriangleNormal(TRpoint p1, TRpoint p2, TRpoint p3, TRpoint &n)
{
    const TRpoint v[4] = {p1, p2, p3, p1};
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    for (int i = 0; i < 3; ++i) {
        a += (v[i].y - v[i + 1].y) * (v[i].z + v[i + 1].z);
        b += (v[i].z - v[i + 1].z) * (v[i].x + v[i + 1].x);
        c += (v[i].x - v[i + 1].x) * (v[i].y + v[i + 1].y);
    }
    if (c < 0.0) {
        a = -a;
        b = -b;
        c = -c;
    }
    const double len = std::sqrt(a * a + b * b + c * c);
    if (len < kZeroTolerance) {
        n = zeroPoint();
        return;
    }
    n = TRpoint{a / len, b / len, c / len};
}

bool PolygonPlane(std::span<const TRpoint> vertices, int n, double &a, double &b, double &c, double &d)
{
    a = b = c = d = 0.0;
    n = usableEdges(vertices, n);
    if (n <= 2)
        return false;
    double sa = 0.0;
    double sb = 0.0;
    double sc = 0.0;
    for (int i = 0; i < n; ++i) {
        const TRpoint &p = vertices[static_cast<std::size_t>(i)];
        const TRpoint &q = vertices[static_cast<std::size_t>(i) + 1];
        sa += (p.y - q.y) * (p.z + q.z);
        sb += (p.z - q.z) * (p.x + q.x);
        sc += (p.x - q.x) * (p.y + q.y);
    }
    if (std::fabs(sc) < kZeroTolerance)
        return false;
    const TRpoint &last = vertices[static_cast<std::size_t>(n) - 1];
    a = sa;
    b = sb;
    c = sc;
    d = -(sa * last.x + sb * last.y + sc * last.z);
    return true;
}

bool SlopedPlaneNormal(TRpoint a, TRpoint b, double g, TRpoint &n)
{
    n = zeroPoint();
    const double len = Distance2D(a, b);
    if (len < kZeroTolerance)
        return false;
    const TRpoint c{a.x - (b.y - a.y), a.y + (b.x - a.x), a.z + g * len};
    TriangleNormal(a, b, c, n);
    return true;
}

bool LinePlaneIntersection(TRpoint p1, TRpoint p2, TRpoint q1, TRpoint q2, TRpoint q3, TRpoint &x, double &t)
{
    x = zeroPoint();
    t = -1.0;
    TRpoint normal;
    TriangleNormal(q1, q2, q3, normal);
    const double den = normal.x * (p2.x - p1.x) + normal.y * (p2.y - p1.y) + normal.z * (p2.z - p1.z);
    if (std::fabs(den) < kZeroTolerance)
        return false;
    t = (normal.x * (q1.x - p1.x) + normal.y * (q1.y - p1.y) + normal.z * (q1.z - p1.z)) / den;
    PointAtParameter(p1, p2, x, t);
    return true;
}

double PolygonArea(const ArrayDinamicoRpoint &points)
{
    if (points.size() < 3)
        return 0.0;
    // Taken about the first point: with survey coordinates (millions of metres) the products
    // of the plain shoelace sum lose the millimetres that small parcels are made of.
    const TRpoint &o = points.front();
    double sum = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TRpoint &a = points[i];
        const TRpoint &b = points[(i + 1) % points.size()];
        sum += (b.x - o.x) * (a.y - o.y) - (a.x - o.x) * (b.y - o.y);
    }
    return std::fabs(sum / 2.0);
}

namespace {

enum class RayRule { Inside, Clear, InOrOn };

// Counts the edges each of the two skew rays from P crosses. Returns false at once when the
// rule decides the answer on its own (a crossing within the clearance, or P on an edge);
// decided then holds that answer.
bool countCrossings(std::span<const TRpoint> vertices, int n, const TRpoint &p, RayRule rule, double clearance,
                    int counts[2], bool &decided)
{
    const TRpoint rays[2] = {{p.x + kRay1X, p.y + kRay1Y, p.z}, {p.x + kRay2X, p.y + kRay2Y, p.z}};
    const double tMin = rule == RayRule::Inside ? kZeroTolerance : rule == RayRule::Clear ? -kZeroTolerance : 0.0;
    for (int r = 0; r < 2; ++r) {
        counts[r] = 0;
        for (int i = 0; i < n; ++i) {
            const TRpoint &e0 = vertices[static_cast<std::size_t>(i)];
            const TRpoint &e1 = vertices[static_cast<std::size_t>(i) + 1];
            double t = -1.0;
            double u = -1.0;
            if (!SegmentIntersectionParams(p, rays[r], e0, e1, t, u))
                continue;
            if (rule == RayRule::InOrOn && std::fabs(t) <= kBoundaryTolerance && u >= -kBoundaryTolerance
                && u <= 1.0 + kBoundaryTolerance) {
                decided = true;
                return false;
            }
            if (!(t > tMin && u >= 0.0 && u <= 1.0))
                continue;
            if (rule == RayRule::Clear) {
                TRpoint crossing;
                PointAtParameter(e0, e1, crossing, u);
                if (Distance2D(p, crossing) <= clearance) {
                    decided = false;
                    return false;
                }
            }
            ++counts[r];
        }
    }
    return true;
}

bool rayTest(std::span<const TRpoint> vertices, int n, const TRpoint &p, RayRule rule, double clearance)
{
    int counts[2] = {0, 0};
    bool decided = false;
    if (!countCrossings(vertices, n, p, rule, clearance, counts, decided))
        return decided;
    return counts[0] % 2 == 1 && counts[1] % 2 == 1;
}

} // namespace

bool PointInPolygon(std::span<const TRpoint> vertices, int n, TRpoint p)
{
    n = usableEdges(vertices, n);
    if (n <= 2)
        return false;
    return rayTest(vertices, n, p, RayRule::Inside, 0.0);
}

bool PointInPolygonClear(std::span<const TRpoint> vertices, int n, TRpoint p, double clearance)
{
    n = usableEdges(vertices, n);
    if (n <= 2)
        return false;
    return rayTest(vertices, n, p, RayRule::Clear, clearance);
}

bool PointInOrOnPolygon(std::span<const TRpoint> vertices, int n, TRpoint p)
{
    n = usableEdges(vertices, n);
    if (n <= 2)
        return true;
    return rayTest(vertices, n, p, RayRule::InOrOn, 0.0);
}

// --- the indexed polygon ----------------------------------------------------------------------

TPolygonIndex::TPolygonIndex(std::span<const TRpoint> vertices, int n)
{
    m_n = usableEdges(vertices, n);
    if (m_n <= 0)
        return;
    m_vertices.assign(vertices.begin(), vertices.begin() + m_n + 1);
    const double dirs[2][2] = {{kRay1X, kRay1Y}, {kRay2X, kRay2Y}};
    for (int r = 0; r < 2; ++r) {
        TRaySlabs &s = m_rays[r];
        const double len = std::hypot(dirs[r][0], dirs[r][1]);
        s.nx = -dirs[r][1] / len;
        s.ny = dirs[r][0] / len;
        // Each edge's extent across the ray, widened by the end tolerance of the on-edge test
        // and a little for rounding, so no edge the plain test could count is left out.
        std::vector<double> lo(static_cast<std::size_t>(m_n)), hi(static_cast<std::size_t>(m_n));
        double low = 1e300, high = -1e300;
        for (int i = 0; i < m_n; ++i) {
            const TRpoint &a = m_vertices[static_cast<std::size_t>(i)];
            const TRpoint &b = m_vertices[static_cast<std::size_t>(i) + 1];
            const double sa = s.nx * a.x + s.ny * a.y, sb = s.nx * b.x + s.ny * b.y;
            const double margin = kBoundaryTolerance * 2 * std::fabs(sb - sa) + 1e-9 * (std::fabs(sa) + std::fabs(sb) + 1.0);
            lo[static_cast<std::size_t>(i)] = std::min(sa, sb) - margin;
            hi[static_cast<std::size_t>(i)] = std::max(sa, sb) + margin;
            low = std::min(low, lo[static_cast<std::size_t>(i)]);
            high = std::max(high, hi[static_cast<std::size_t>(i)]);
        }
        const int slabs = std::max(1, std::min(m_n, 1 << 16) / 2);
        s.low = low;
        s.width = std::max((high - low) / slabs, 1e-300);
        auto slabOf = [&s, slabs](double v) {
            const double k = std::floor((v - s.low) / s.width);
            return k < 0 ? 0 : k >= slabs ? slabs - 1 : static_cast<int>(k);
        };
        std::vector<int> count(static_cast<std::size_t>(slabs) + 1, 0);
        for (int i = 0; i < m_n; ++i)
            for (int k = slabOf(lo[static_cast<std::size_t>(i)]); k <= slabOf(hi[static_cast<std::size_t>(i)]); ++k)
                ++count[static_cast<std::size_t>(k) + 1];
        for (int k = 0; k < slabs; ++k)
            count[static_cast<std::size_t>(k) + 1] += count[static_cast<std::size_t>(k)];
        s.start = count;
        s.edges.assign(static_cast<std::size_t>(count.back()), 0);
        for (int i = 0; i < m_n; ++i)
            for (int k = slabOf(lo[static_cast<std::size_t>(i)]); k <= slabOf(hi[static_cast<std::size_t>(i)]); ++k)
                s.edges[static_cast<std::size_t>(count[static_cast<std::size_t>(k)]++)] = i;
    }
}

// 1 inside, 0 outside: the plain ray test over the edges filed in the point's slab of each ray.
int TPolygonIndex::ask(TRpoint p, int rule, double clearance) const
{
    const RayRule how = static_cast<RayRule>(rule);
    const TRpoint rays[2] = {{p.x + kRay1X, p.y + kRay1Y, p.z}, {p.x + kRay2X, p.y + kRay2Y, p.z}};
    const double tMin = how == RayRule::Inside ? kZeroTolerance : how == RayRule::Clear ? -kZeroTolerance : 0.0;
    int counts[2] = {0, 0};
    for (int r = 0; r < 2; ++r) {
        const TRaySlabs &s = m_rays[r];
        const int slabs = static_cast<int>(s.start.size()) - 1;
        const double k = std::floor((s.nx * p.x + s.ny * p.y - s.low) / s.width);
        if (k < 0 || k >= slabs)
            continue; // beyond every edge across the ray: it meets none
        const int slab = static_cast<int>(k);
        for (int j = s.start[static_cast<std::size_t>(slab)]; j < s.start[static_cast<std::size_t>(slab) + 1]; ++j) {
            const int i = s.edges[static_cast<std::size_t>(j)];
            const TRpoint &e0 = m_vertices[static_cast<std::size_t>(i)];
            const TRpoint &e1 = m_vertices[static_cast<std::size_t>(i) + 1];
            double t = -1.0, u = -1.0;
            if (!SegmentIntersectionParams(p, rays[r], e0, e1, t, u))
                continue;
            if (how == RayRule::InOrOn && std::fabs(t) <= kBoundaryTolerance && u >= -kBoundaryTolerance
                && u <= 1.0 + kBoundaryTolerance)
                return 1;
            if (!(t > tMin && u >= 0.0 && u <= 1.0))
                continue;
            if (how == RayRule::Clear) {
                TRpoint crossing;
                PointAtParameter(e0, e1, crossing, u);
                if (Distance2D(p, crossing) <= clearance)
                    return 0;
            }
            ++counts[r];
        }
    }
    return counts[0] % 2 == 1 && counts[1] % 2 == 1 ? 1 : 0;
}

bool TPolygonIndex::Inside(TRpoint p) const
{
    return m_n > 2 && ask(p, static_cast<int>(RayRule::Inside), 0.0) == 1;
}

bool TPolygonIndex::InsideClear(TRpoint p, double clearance) const
{
    return m_n > 2 && ask(p, static_cast<int>(RayRule::Clear), clearance) == 1;
}

bool TPolygonIndex::InsideOrOn(TRpoint p) const
{
    return m_n <= 2 || ask(p, static_cast<int>(RayRule::InOrOn), 0.0) == 1;
}

bool IsPolygonCounterClockwise(std::span<const TRpoint> vertices, int n)
{
    // The sign of the shoelace sum decides. Probing one unit to the left of the first edge,
    // as the program once did, answers wrongly for any polygon narrower than a unit.
    n = usableEdges(vertices, n);
    if (n < 3)
        return true;
    // About the first vertex, so that survey coordinates keep the sign of a small polygon.
    const TRpoint &o = vertices[0];
    double twiceArea = 0.0;
    for (int i = 0; i < n; ++i) {
        const TRpoint &p = vertices[static_cast<std::size_t>(i)];
        const TRpoint &q = vertices[static_cast<std::size_t>(i) + 1];
        twiceArea += (p.x - o.x) * (q.y - o.y) - (q.x - o.x) * (p.y - o.y);
    }
    // A polygon without area has no sense of turn: answer as for too few edges.
    if (std::fabs(twiceArea) < kZeroTolerance)
        return true;
    return twiceArea > 0.0;
}

} // namespace foundation
