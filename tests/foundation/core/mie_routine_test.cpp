#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/mie_routine.h"
#include "support/core/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <random>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace foundation;

TEST(NumberText, FixedDecimalsWithPointInEveryLocale)
{
    struct Case {
        int decimals;
        double value;
        const char *text;
    };
    // The exact binary value is rounded, ties away from zero: 2.675 is stored as
    // 2.67499999..., 0.0015 as 0.00150000...03 (checked against fpc on an extended).
    const Case cases[] = {
        {3, 2.5, "2.500"},      {3, -1.25, "-1.250"},   {3, 1000, "1000.000"},  {5, 0.1, "0.10000"},
        {3, 12.5, "12.500"},    {3, -0.125, "-0.125"},  {3, 0.0015, "0.002"},   {3, 1.0005, "1.000"},
        {2, 2.675, "2.67"},     {0, 2.5, "3"},          {0, -2.5, "-3"},        {1, 1.15, "1.1"},
        {3, 9.9995, "9.999"},   {3, -0.0001, "0.000"},  {2, 123456789.125, "123456789.13"},
        {3, 1e20, "100000000000000000000.000"},         {3, 0.0, "0.000"},      {2, 0.004, "0.00"},
        {2, 0.125, "0.13"},     {2, -0.125, "-0.13"},   {3, 99.9995, "99.999"}, {0, 99.5, "100"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToTextN(c.decimals, c.value), QString::fromLatin1(c.text)) << c.value;
    EXPECT_EQ(FloatToText2(1.005), "1.00");
    EXPECT_EQ(FloatToText3(-7), "-7.000");
    EXPECT_EQ(FloatToText5(1.0 / 3.0), "0.33333");
}

// The references' texts of a zero lose their "-", the one place where the program's texts
// depart from the run time's.
std::string unsignedZero(std::string text)
{
    if (text.size() > 1 && text[0] == '-' && text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// Reference: the whole exact decimal expansion of the double, cut after `decimals` and raised by
// one unit when the next digit is 5 or more (half away from zero on the exact value).
std::string fixedByExpansion(double value, int decimals)
{
    char exact[1500];
    const auto end = std::to_chars(exact, exact + sizeof exact, value, std::chars_format::fixed, 1074).ptr;
    std::string digits(exact, end);
    const std::size_t point = digits.find('.');
    const bool up = digits[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    std::string kept = digits.substr(0, decimals > 0 ? point + 1 + static_cast<std::size_t>(decimals) : point);
    if (up) {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0 && (kept[static_cast<std::size_t>(i)] == '9' || kept[static_cast<std::size_t>(i)] == '.'); --i)
            if (kept[static_cast<std::size_t>(i)] == '9')
                kept[static_cast<std::size_t>(i)] = '0';
        if (i < 0 || kept[static_cast<std::size_t>(i)] == '-')
            kept.insert(static_cast<std::size_t>(i + 1), 1, '1');
        else
            ++kept[static_cast<std::size_t>(i)];
    }
    return unsignedZero(kept);
}

TEST(NumberText, FixedDecimalsAgreeWithTheExactExpansion)
{
    // Exact binary ties, their neighbours one ulp away, values around the powers of ten and the
    // largest magnitudes a scaled integer holds, then random values of every size and sign.
    std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, 0.0625, 0.0005, 1e-300, 5e-324, 4503599627370.4955,
                                  4503599627370.496, 9007199254740.992, 1e15, 0.9995, 0.99949999999999994};
    for (int k = -4000; k <= 4000; ++k) {
        values.push_back(k / 16.0); // ties at 1, 2 and 3 decimals
        values.push_back(k / 64.0 + 0.0078125);
    }
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 60);
    for (int i = 0; i < 30000; ++i)
        values.push_back(std::ldexp(mantissa(random), exponent(random)));
    std::uniform_int_distribution<long long> thousandths(-100000000000LL, 100000000000LL);
    for (int i = 0; i < 20000; ++i)
        values.push_back(static_cast<double>(thousandths(random)) / 1000.0 + (i % 2 ? 0.0005 : 0.0));
    for (double v : std::vector<double>(values)) {
        values.push_back(std::nextafter(v, 1e300));
        values.push_back(std::nextafter(v, -1e300));
    }
    int wrong = 0;
    for (const double v : values)
        for (const int decimals : {0, 1, 2, 3, 5, 9}) {
            std::string text;
            AppendFixedText(text, v, decimals);
            if (text != fixedByExpansion(v, decimals) && ++wrong < 10)
                ADD_FAILURE() << std::setprecision(17) << v << " with " << decimals << ": " << text << " instead of "
                              << fixedByExpansion(v, decimals);
        }
    EXPECT_EQ(wrong, 0);
}

TEST(NumberText, TextToFloatNeedsTheWholeText)
{
    struct Case {
        const char *text;
        double value;
    };
    const Case cases[] = {
        {"1,5", 0},    {"1.5 ", 0},  {" 1.5", 1.5}, {"1E3", 1000}, {"1.5e3", 1500}, {"", 0},
        {"-", 0},      {"1e", 0},    {".5", 0.5},   {"1.", 1},     {"+1.5", 1.5},   {"inf", 0},
        {"nan", 0},    {"$10", 0},   {"-2.25", -2.25}, {"1.5e+3", 1500}, {"12abc", 0},
        // Beyond the range of a double: no infinity may reach a record; underflow is zero.
        {"1e400", 0},  {"-1e400", 0}, {"1e-400", 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TextToFloat(QString::fromLatin1(c.text)), c.value) << c.text;
    double v = 7;
    EXPECT_FALSE(TryTextToFloat("1e309", v));
    EXPECT_TRUE(TryTextToFloat("1e-400", v));
    EXPECT_EQ(v, 0.0);
}

TEST(NumberText, TextToIntAcceptsHexAndChecksRange)
{
    std::int32_t v = 0;
    EXPECT_TRUE(TextToInt(" 12", v));
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(TextToInt("$1F", v));
    EXPECT_EQ(v, 31);
    EXPECT_TRUE(TextToInt("0x1f", v));
    EXPECT_EQ(v, 31);
    EXPECT_TRUE(TextToInt("-2147483648", v));
    EXPECT_EQ(v, INT32_MIN);
    EXPECT_FALSE(TextToInt("12 ", v));
    EXPECT_FALSE(TextToInt("2147483648", v));
    EXPECT_FALSE(TextToInt("", v));
    EXPECT_FALSE(TextToInt("1.5", v));
}

// The one integer reader under both prefix rules: the settings store reads "$" only (it turns
// a leading "0x" into "$" itself), the text helpers and the line parser take "0x" too.
TEST(NumberText, IntegerReaderCases)
{
    constexpr std::optional<std::int32_t> no;
    struct Case {
        const char *text;
        std::optional<std::int32_t> dollarOnly;
        std::optional<std::int32_t> dollarOrZeroX;
    };
    const Case cases[] = {
        {"12", 12, 12},
        {"   -12", -12, -12},
        {"+5", 5, 5},
        {"00012", 12, 12},
        {"\t12", no, no}, // blanks are spaces only
        {"12 ", no, no},
        {"1 2", no, no},
        {"", no, no},
        {"  ", no, no},
        {"-", no, no},
        {"+-1", no, no},
        {"- 1", no, no},
        {"1.5", no, no},
        {"1e3", no, no},
        {"12a", no, no},
        {"\u0661", no, no}, // a digit of another script
        {"2147483647", INT32_MAX, INT32_MAX},
        {"-2147483648", INT32_MIN, INT32_MIN},
        {"2147483648", no, no},
        {"-2147483649", no, no},
        {"99999999999999999999999", no, no},
        {"$1F", 31, 31},
        {"$ff", 255, 255},
        {" -$10", -16, -16},
        {"$FFFFFFFF", -1, -1},
        {"$80000000", INT32_MIN, INT32_MIN},
        {"$100000000", no, no},
        {"$", no, no},
        {"$-1", no, no},
        {"$1G", no, no},
        {"0x1f", no, 31},
        {"0X1F", no, 31},
        {" -0x10", no, -16},
        {"0x", no, no},
        {"0x$1", no, no},
        {"0b1", no, no},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        for (const auto &[prefix, expected] : {std::pair{HexPrefix::Dollar, c.dollarOnly},
                                               std::pair{HexPrefix::DollarOrZeroX, c.dollarOrZeroX}}) {
            std::int32_t v = 12345;
            const bool ok = parseInt32(text, v, prefix);
            EXPECT_EQ(ok, expected.has_value()) << c.text << " prefix " << int(prefix);
            EXPECT_EQ(v, expected.value_or(12345)) << c.text << " prefix " << int(prefix);
        }
        std::int32_t v = 0;
        EXPECT_EQ(TextToInt(text, v), c.dollarOrZeroX.has_value()) << c.text;
    }
}

TEST(NumberText, FormatFixedWritesThePointWhateverTheLocale)
{
    testsupport::ItalianDesktop italian;
    EXPECT_EQ(FormatFixed(2, 3.14159), "3.14");
    EXPECT_EQ(FormatFixed(2, 10.0), "10.00");
    EXPECT_EQ(FormatFixed(3, -0.2641), "-0.264");
    // Ten significant digits at most: the rest comes out as zeros.
    EXPECT_EQ(FormatFixed(12, 3.14159265358979), "3.141592654000");
    EXPECT_EQ(FormatFixed(2, 2.5e12), "2.500000000E+12");
    // Near a half unit, where the general conversion decides.
    EXPECT_EQ(FormatFixed(2, 0.125), "0.13");
}

// One rule for the sign of every number text, shown or written: a value that rounds to zero at
// the decimals written has none; any other keeps its "-".
TEST(NumberText, AValueThatRoundsToZeroHasNoSign)
{
    struct Case {
        double value;
        int decimals;
        const char *text;
    };
    const Case cases[] = {
        {-0.0004, 0, "0"},          {-0.0004, 3, "0.000"},       {-0.0004, 4, "-0.0004"},   {-0.0004, 9, "-0.000400000"},
        {-0.0005, 2, "0.00"},       {-0.0005, 3, "-0.001"},      {-0.0005, 4, "-0.0005"},   {-0.00049999, 3, "0.000"},
        {-0.00049999, 4, "-0.0005"}, {-0.00049999, 5, "-0.00050"}, {0.0, 0, "0"},           {0.0, 3, "0.000"},
        {-0.0, 0, "0"},             {-0.0, 3, "0.000"},          {-0.0, 12, "0.000000000000"}, {-0.4999, 0, "0"},
        {-0.5, 0, "-1"},            {-0.004, 2, "0.00"},         {-0.005, 2, "-0.01"},      {-1e-300, 3, "0.000"},
        {-1e-300, 15, "0.000000000000000"},               {-4e-10, 9, "0.000000000"}, {-6e-10, 9, "-0.000000001"},
    };
    TBigIniFile ini{QString()};
    for (const Case &c : cases) {
        const QString expected = QString::fromLatin1(c.text);
        EXPECT_EQ(FloatToTextN(c.decimals, c.value), expected) << c.value << " with " << c.decimals;
        std::string appended = "=";
        AppendFixedText(appended, c.value, c.decimals);
        EXPECT_EQ(appended, std::string("=") + c.text) << c.value << " with " << c.decimals;
        EXPECT_EQ(FormatFixed(c.decimals, c.value), expected) << c.value << " shown with " << c.decimals;
        ini.WriteFloatFixed("X", "v", c.value, c.decimals);
        EXPECT_EQ(ini.ReadString("X", "v", "?"), expected) << c.value << " stored with " << c.decimals;
    }
    EXPECT_EQ(FloatToText3(-0.0004), "0.000");
    EXPECT_EQ(FloatToText2(-0.004), "0.00");
    EXPECT_EQ(FloatToText5(-0.000004), "0.00000");
    EXPECT_EQ(FloatToText23(-0.0), FloatToText23(0.0));
    EXPECT_EQ(FloatToText23(-1e-300), "-1.00000000000000E-0300");
    testsupport::ItalianDesktop italian;
    EXPECT_EQ(FormatFixed(3, -0.0004), "0.000");
}

TEST(NumberText, TheProgramsNumbersReplaceTheDesktopsAtItsStart)
{
    testsupport::ItalianDesktop italian;
    const QString month = QLocale().monthName(12);
    {
        testsupport::ItalianDesktop back; // what the start changes comes back after the test
        UseProgramNumbers();
        // Qt's default locale and the C library write and read the point...
        EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), "1234.50");
        EXPECT_EQ(QStringLiteral("%L1").arg(10.0, 0, 'f', 2), "10.00");
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", 10.0);
        EXPECT_STREQ(text, "10.00");
        EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
        // ... while month names stay the user's, and what the user types may carry the
        // desktop's separator.
        EXPECT_EQ(UserLocale().monthName(12), QLocale::system().monthName(12));
        EXPECT_EQ(UserDecimalPoint(), QLocale::system().decimalPoint());
    }
    // A client that made Qt's default its user's language keeps it for names and typing.
    EXPECT_EQ(UserLocale().monthName(12), month);
    EXPECT_EQ(UserDecimalPoint(), ",");
}

namespace {

// The exact decimal expansion of a double: the C library prints every digit on request, and a
// value of 1e-8 or more has fewer than 80 decimals.
std::string exactExpansion(double value)
{
    std::vector<char> buf(1500);
    const int n = std::snprintf(buf.data(), buf.size(), std::fabs(value) < 1e-8 ? "%.1100f" : "%.100f", value);
    std::string text(buf.data(), static_cast<std::size_t>(n));
    // The C library writes the locale's decimal point (the comma run).
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

// The expansion rounded to `decimals` by hand: a next digit of 5 or more rounds the magnitude
// up, which is "nearest, exact ties away from zero".
std::string exactRounded(std::string text, int decimals)
{
    const std::size_t point = text.find('.');
    const bool up = text[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    text.resize(decimals > 0 ? point + 1 + static_cast<std::size_t>(decimals) : point);
    if (up) {
        int i = static_cast<int>(text.size()) - 1;
        for (; i >= 0 && text[static_cast<std::size_t>(i)] != '-'; --i) {
            char &c = text[static_cast<std::size_t>(i)];
            if (c == '.')
                continue;
            if (c != '9') {
                ++c;
                break;
            }
            c = '0';
        }
        if (i < 0 || text[static_cast<std::size_t>(i)] == '-')
            text.insert(static_cast<std::size_t>(i + 1), 1, '1');
    }
    return unsignedZero(text);
}

} // namespace

// Values of every kind around the half units where the roundings part: exact binary ties
// (k/16, k/2048), their neighbours one unit in the last place away, values a few 1e-10 of
// themselves from a decimal half unit (where ten significant digits round the other way),
// and plain values over twenty orders of magnitude.
TEST(NumberText, FixedTextAgreesWithTheExactDecimalExpansion)
{
    std::mt19937_64 random(41);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1e-7, -1e-7, 0.0625, 2.0005, 123456.0625, 9.9995e9, 4.5e13, -4.5e13};
    for (int i = 0; i < 4000; ++i) {
        const double sign = (i & 1) ? -1.0 : 1.0;
        const double k = std::floor(unit(random) * 1e6);
        const int decimals = i % 5;
        const double half = (k + 0.5) / std::pow(10.0, decimals);
        values.push_back(sign * k / 16.0);
        values.push_back(sign * (k + 1.0) / 2048.0);
        values.push_back(std::nextafter(sign * k / 16.0, 0.0));
        values.push_back(std::nextafter(half, 1e300));
        values.push_back(sign * half * (1.0 + (unit(random) - 0.5) * 4e-9));
        values.push_back(sign * half * (1.0 + (unit(random) - 0.5) * 4e-11));
        values.push_back(sign * std::pow(10.0, unit(random) * 20.0 - 6.0) * (1.0 + unit(random)));
    }
    int failures = 0;
    for (const double v : values) {
        const std::string exact = exactExpansion(v);
        char ten[64];
        std::snprintf(ten, sizeof ten, "%.9e", v);
        const std::string exactTen = exactExpansion(std::strtod(ten, nullptr));
        for (int decimals = 0; decimals <= 5 && failures < 10; ++decimals) {
            const QString expected = QString::fromStdString(exactRounded(exact, decimals));
            const QString got = FloatToTextN(decimals, v);
            std::string appended;
            AppendFixedText(appended, v, decimals);
            if (got != expected || QString::fromStdString(appended) != expected) {
                ++failures;
                ADD_FAILURE() << std::hexfloat << v << " to " << decimals << ": " << got.toStdString() << " / " << appended
                              << ", exact " << expected.toStdString();
            }
            // The user's form: ten significant digits first, no "-" on a zero, the point in every locale.
            if (std::fabs(v) >= 1e10)
                continue;
            const QString user = QString::fromStdString(exactRounded(exactTen, decimals));
            if (FormatFixed(decimals, v) != user) {
                ++failures;
                ADD_FAILURE() << std::hexfloat << v << " shown with " << decimals << ": " << FormatFixed(decimals, v).toStdString()
                              << ", expected " << user.toStdString();
            }
        }
    }
}

TEST(NumberText, ParseXYZText)
{
    double x = 9, y = 9, z = 9;
    EXPECT_TRUE(ParseXYZText("1,2,3", x, y, z));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(z, 3);
    EXPECT_TRUE(ParseXYZText(" 1.5 , 2 ", x, y, z));
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(z, 0);
    EXPECT_FALSE(ParseXYZText(",1,2", x, y, z));
    EXPECT_FALSE(ParseXYZText("1,,3", x, y, z));
    EXPECT_EQ(x, 1);
    EXPECT_FALSE(ParseXYZText("12", x, y, z));
    EXPECT_TRUE(ParseXYZText("1,2,3,zzz", x, y, z));
    EXPECT_EQ(PointToText({1, -2.5, 0.0005}), "1.000,-2.500,0.001");
}

TEST(TextHelpers, PaddingAndAlignment)
{
    EXPECT_EQ(PadLeft("12", 5), "   12");
    EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
    EXPECT_EQ(PadRight("ab", 4), "ab  ");
    const QString base(16, u' ');
    const QString put = PutRightAligned15(base, " P1 ");
    EXPECT_EQ(put[13], u'P');
    EXPECT_EQ(put[14], u'1');
    EXPECT_EQ(put.size(), 16);
    EXPECT_EQ(PutRightAligned15(base, "ABCDEFGHIJKLMNOP"), base);
    EXPECT_EQ(TwoDigitText(7), "07");
    EXPECT_EQ(TwoDigitText(2024), "2024");
    EXPECT_EQ(MarkerCharKind("a#b%"), 1);
    EXPECT_EQ(MarkerCharKind("a*#"), 2);
    EXPECT_EQ(MarkerCharKind("#"), 3);
    EXPECT_EQ(MarkerCharKind("abc"), 0);
    EXPECT_EQ(ValueAfterEquals("KEY=a=b", "d"), "a=b");
    EXPECT_EQ(ValueAfterEquals("KEY", "d"), "d");
    EXPECT_EQ(PowerOfTwo(10), 1024);
    EXPECT_EQ(PowerOfTwo(-1), 0);
    EXPECT_EQ(PowerOfTwo(32), 0);
    EXPECT_EQ(PowerOfTwo(INT32_MAX), 0); // answered at once, not by two billion doublings
    EXPECT_DOUBLE_EQ(PowerOfTen(-3), 0.001);
    const QRegularExpression stamp("^\\d\\d-\\d\\d-\\d{4}/\\d\\d:\\d\\d:\\d\\d\\.0$");
    EXPECT_TRUE(stamp.match(TimeStampText()).hasMatch()) << TimeStampText().toStdString();
}

TEST(TextHelpers, SplitStringSkipsEmptyItems)
{
    ArrayDinamicoStringhe items{"keep"};
    EXPECT_EQ(SplitString("", ",", items), 0);
    EXPECT_EQ(items, QStringList{"keep"});
    EXPECT_EQ(SplitString("a, b,,c", ",", items), 3);
    EXPECT_EQ(items, QStringList({"a", "b", "c"}));
    // Only the separator's first character is consumed.
    EXPECT_EQ(SplitString("a;|b", ";|", items), 2);
    EXPECT_EQ(items, QStringList({"a", "|b"}));
}

TEST(TextHelpers, TrimmingTakesControlsButKeepsNoBreakSpaces)
{
    // Blanks and control characters go, as the run time's Trim; a no-break space (0xA0 in the
    // files' code page) is part of the text and must survive splitting and alignment.
    const QString nbsp(QChar(0xA0));
    EXPECT_EQ(TrimControls(QString("\x01\t a b\r\n")), "a b");
    EXPECT_EQ(TrimControls(nbsp + "a" + nbsp), nbsp + "a" + nbsp);
    ArrayDinamicoStringhe items;
    EXPECT_EQ(SplitString(" x" + nbsp + " ,\x02y", ",", items), 2);
    EXPECT_EQ(items, QStringList({"x" + nbsp, "y"}));
    const QString put = PutRightAligned15(QString(16, u' '), "P" + nbsp + "\x03");
    EXPECT_EQ(put.mid(13, 2), "P" + nbsp);
    double x = 0, y = 0, z = 0;
    EXPECT_TRUE(ParseXYZText("\x01" "1,\x02" "2,3\x04", x, y, z));
    EXPECT_EQ(z, 3);
}

TEST(FileHelpers, CopyFileContents)
{
    QTemporaryDir dir;
    for (int size : {0, 8191, 8192, 8193, 40000}) {
        QByteArray bytes(size, 'x');
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7);
        const QString src = dir.filePath(QString("src%1").arg(size));
        const QString dst = dir.filePath(QString("dst%1").arg(size));
        testsupport::writeBytes(src, bytes);
        CopyFileContents(src, dst);
        EXPECT_EQ(testsupport::readBytes(dst), bytes) << size;
    }
    EXPECT_THROW(CopyFileContents(dir.filePath("missing"), dir.filePath("d")), EFOpenError);
    testsupport::writeBytes(dir.filePath("s"), "abc");
    EXPECT_THROW(CopyFileContents(dir.filePath("s"), dir.filePath("no/such/folder/d")), EFCreateError);
    try {
        CopyFileContents(dir.filePath("missing"), dir.filePath("d"));
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impossibile leggere il file %1: file o cartella inesistente").arg(dir.filePath("missing")));
    }
    try {
        CopyFileContents(dir.filePath("s"), dir.filePath("no/such/folder/d"));
    } catch (const EFCreateError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Impossibile scrivere il file %1: la cartella").arg(dir.filePath("no/such/folder/d"))))
            << e.message().toStdString();
    }
}

TEST(FileHelpers, RegressionFailedCopyRemovesThePartialDestination)
{
    // /proc/self/mem opens but its first page cannot be read: the read error comes after the
    // destination was created, and the half copy must not stay behind.
    if (!QFile::exists(QStringLiteral("/proc/self/mem")))
        GTEST_SKIP() << "no /proc";
    QTemporaryDir dir;
    const QString dst = dir.filePath("out");
    testsupport::writeBytes(dst, "old contents");
    EXPECT_THROW(CopyFileContents(QStringLiteral("/proc/self/mem"), dst), EInOutError);
    EXPECT_FALSE(QFile::exists(dst));
}

TEST(FileHelpers, RegressionFailedWriteLeavesADeviceDestinationAlone)
{
    // Writing to /dev/full fails; the destination is a link to a device, not a half copy: the
    // device (and the link) must survive, even when the tests run as root.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    QTemporaryDir dir;
    const QString src = dir.filePath("src");
    testsupport::writeBytes(src, QByteArray(20000, 'x'));
    const QString link = dir.filePath("full");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), link));
    // The message names the file and the reason, as every failed write does.
    try {
        CopyFileContents(src, link);
        ADD_FAILURE() << "a copy onto a full device went through";
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impossibile scrivere il file %1: spazio esaurito sul disco").arg(link));
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(QStringLiteral("/dev/full")));
}

TEST(FileHelpers, RegressionCopyOntoItselfKeepsTheFile)
{
    // Opening the destination truncates it: a copy onto the source (by its name or by a hard
    // link) must be refused before it empties the file.
    QTemporaryDir dir;
    const QString src = dir.filePath("s");
    testsupport::writeBytes(src, "precious");
    EXPECT_THROW(CopyFileContents(src, src), EFCreateError);
    EXPECT_THROW(CopyFileContents(src, dir.filePath("./s")), EFCreateError);
    ASSERT_EQ(::link(QFile::encodeName(src).constData(), QFile::encodeName(dir.filePath("h")).constData()), 0);
    EXPECT_THROW(CopyFileContents(src, dir.filePath("h")), EFCreateError);
    EXPECT_EQ(testsupport::readBytes(src), QByteArray("precious"));
}

TEST(FileHelpers, ReadFileTextDropsNulBytes)
{
    QTemporaryDir dir;
    testsupport::writeBytes(dir.filePath("t"), QByteArray("a\0b\xE8", 4));
    EXPECT_EQ(ReadFileText(dir.filePath("t")), QString::fromUtf8("abè"));
    EXPECT_EQ(ReadFileText(dir.filePath("none")), QString());
}

TEST(NumberText, CommaLocaleRunReallyUsesAComma)
{
    // The second run of these tests is only worth something when the locale took effect.
    if (!qEnvironmentVariable("LC_ALL").startsWith(QStringLiteral("it_IT")))
        GTEST_SKIP() << "not the comma-decimal run";
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(FloatToText3(1.5), "1.500");
    EXPECT_DOUBLE_EQ(TextToFloat("1.5"), 1.5);
}
