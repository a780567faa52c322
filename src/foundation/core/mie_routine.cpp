// Text, number and file helpers.
#include "foundation/core/mie_routine.h"

#include "foundation/core/ETerravox.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace foundation {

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
    const QString t = text.trimmed();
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
    QString rest = text.trimmed();
    while (!rest.isEmpty()) {
        rest = rest.trimmed();
        const qsizetype at = rest.indexOf(separator);
        QString item;
        if (at < 0) {
            item = rest;
            rest.clear();
        } else {
            item = rest.left(at).trimmed();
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
    return tail.trimmed();
}

QString WindowsFolder()
{
    return platform::userSettingsFolder();
}

// --- numbers ------------------------------------------------------------------------------

namespace {

// Decimal digits and exponent of |value| at 15 significant digits: value = 0.d1d2...d15 * 10^exp.
struct Decimal {
    std::string digits; // 15 digits, no point
    int exp = 0;        // position of the decimal point relative to the digits
};

Decimal toDecimal15(double value)
{
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::scientific, 14);
    std::string s(buf.data(), res.ptr);
    // s = d.dddddddddddddde±XX
    Decimal d;
    const auto e = s.find('e');
    d.digits = s.substr(0, 1) + s.substr(2, e - 2);
    d.exp = std::stoi(s.substr(e + 1)) + 1;
    return d;
}

} // namespace

QString FloatToTextN(int decimals, double value)
{
    if (decimals < 0)
        decimals = 0;
    if (std::isnan(value))
        return QStringLiteral("Nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    const bool negative = std::signbit(value);
    std::string intPart;
    std::string fracPart(static_cast<size_t>(decimals), '0');
    if (value != 0.0) {
        const Decimal d = toDecimal15(value);
        // Build the full digit string with the point at position exp, then round half up.
        // digit i (0-based) of d.digits has weight 10^(exp - 1 - i).
        // We need digits with weight >= 10^-decimals; the first dropped one decides.
        const int keep = d.exp + decimals; // number of leading digits kept (may be <= 0 or > 15)
        std::string kept;
        bool roundUp = false;
        if (keep <= 0) {
            roundUp = (keep == 0) && d.digits[0] >= '5';
        } else {
            for (int i = 0; i < keep; ++i)
                kept += i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(i)] : '0';
            roundUp = keep < static_cast<int>(d.digits.size()) && d.digits[static_cast<size_t>(keep)] >= '5';
        }
        // kept holds the integer number value * 10^decimals (without the rounding).
        if (kept.empty())
            kept = "0";
        if (roundUp) {
            int i = static_cast<int>(kept.size()) - 1;
            while (i >= 0 && kept[static_cast<size_t>(i)] == '9') {
                kept[static_cast<size_t>(i)] = '0';
                --i;
            }
            if (i < 0)
                kept.insert(kept.begin(), '1');
            else
                ++kept[static_cast<size_t>(i)];
        }
        if (static_cast<int>(kept.size()) < decimals + 1)
            kept.insert(0, static_cast<size_t>(decimals + 1) - kept.size(), '0');
        intPart = kept.substr(0, kept.size() - static_cast<size_t>(decimals));
        fracPart = kept.substr(kept.size() - static_cast<size_t>(decimals));
    } else {
        intPart = "0";
    }
    std::string out;
    if (negative)
        out += '-';
    out += intPart;
    if (decimals > 0) {
        out += '.';
        out += fracPart;
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString FloatToText2(double value) { return FloatToTextN(2, value); }
QString FloatToText3(double value) { return FloatToTextN(3, value); }
QString FloatToText5(double value) { return FloatToTextN(5, value); }

QString FormatFixed(int decimals, double value)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 18)
        decimals = 18;
    if (!std::isfinite(value))
        return FloatToTextN(decimals, value);
    const QLocale locale;
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e10) {
        // More integer digits than the precision: scientific form, as the run-time did.
        QString s = QString::fromLatin1(QByteArray::number(value, 'E', 9));
        s.replace(u'.', locale.decimalPoint());
        return s;
    }
    // Rounded to 10 significant digits first; further decimals come out as zeros.
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific, 9);
    double rounded = 0.0;
    std::from_chars(buf.data(), res.ptr, rounded);
    QString s = FloatToTextN(decimals, rounded);
    if (s.startsWith(u'-') && s.mid(1).count(u'0') + s.count(u'.') == s.size() - 1)
        s.remove(0, 1); // no "-0.00" for the user
    s.replace(u'.', locale.decimalPoint());
    return s;
}

bool TryTextToFloat(const QString &text, double &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    std::string s;
    s.reserve(static_cast<size_t>(n - i));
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
            s += 'e';
            if (i + 1 < n && (text[i + 1] == u'+' || text[i + 1] == u'-')) {
                s += static_cast<char>(text[i + 1].unicode());
                ++i;
            }
            if (i + 1 >= n || !(text[i + 1].unicode() >= '0' && text[i + 1].unicode() <= '9'))
                return false;
            continue;
        } else {
            return false;
        }
        s += static_cast<char>(c.unicode());
    }
    if (!digits)
        return false;
    double v = 0.0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero, as the run-time's conversion did.
        v = s.find("e-") != std::string::npos ? 0.0 : HUGE_VAL;
    } else if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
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

bool TextToInt(const QString &text, std::int32_t &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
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
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    std::uint64_t acc = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0 || d >= base)
            return false;
        acc = acc * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (acc > 0xFFFFFFFFull)
            return false;
    }
    if (base == 16) {
        // Hexadecimal texts give the 32-bit pattern ($FFFFFFFF is -1).
        std::uint32_t bits = static_cast<std::uint32_t>(acc);
        if (negative)
            bits = 0u - bits;
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    if (negative ? acc > 2147483648ull : acc > 2147483647ull)
        return false;
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(acc)) : static_cast<std::int32_t>(acc);
    return true;
}

bool ParseXYZText(const QString &text, double &x, double &y, double &z)
{
    x = y = z = 0.0;
    QString rest = text.trimmed();
    if (rest.indexOf(u',') < 1)
        return false;
    double *targets[3] = {&x, &y, &z};
    for (int index = 0; index < 3 && !rest.isEmpty(); ++index) {
        const qsizetype comma = rest.indexOf(u',');
        const QString item = (comma < 0 ? rest : rest.left(comma)).trimmed();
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
    std::uint32_t v = 1;
    for (int i = 0; i < n; ++i)
        v *= 2u;
    return static_cast<std::int32_t>(v);
}

// --- files --------------------------------------------------------------------------------

void CopyFileContents(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("ERRORE APERTURA FILE"));
    QFile out(destination);
    if (!out.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("ERRORE CREAZIONE FILE"));
    char buffer[8192];
    for (;;) {
        const qint64 got = in.read(buffer, sizeof buffer);
        if (got < 0 || (got > 0 && out.write(buffer, got) != got)) {
            // A copy cut short must not pass for the real thing.
            out.close();
            out.remove();
            throw EInOutError(QStringLiteral("ERRORE COPIA FILE"));
        }
        if (got < static_cast<qint64>(sizeof buffer))
            break;
    }
    if (!out.flush()) {
        out.close();
        out.remove();
        throw EInOutError(QStringLiteral("ERRORE COPIA FILE"));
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
