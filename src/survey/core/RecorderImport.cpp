#include "survey/core/RecorderImport.h"

#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/UserText.h"
#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/textfile.h"
#include "survey/core/SurveyFieldBook.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace survey {

using foundation::TSurveyReading;
using foundation::TSurveyStation;

namespace {

constexpr TRecorderModel models[RecorderModelCount] = {
    {"NIKON - tipo standard (*.FLD)", "*.FLD", "NIKON standard"},
    {"MEMOTOP-1 (*.MMT)", "*.MMT", " MEMOTOP -1- "},
    {"SOKKISHA -1 (*.SRG)", "*.SRG", " SOKKISHA -SRG - "},
    {"SOKKISHA - SDRxx  (*.SDR)", "*.SDR", " SOKKISHA -SDR20 - "},
    {"GEODIMETRO TRIMBLE (*.GEO;*.RIL;*.REC;*.GKS)", "*.GEO;*.RIL;*.REC;*.GKS", " GEODIMETER/GEOTRONICS -1- "},
    {"GEOTOP/MEMOTOP/TOPCON(*.MM2)", "*.MM2", " TOPCON - MEMOTOP - "},
    {"NIKON -Tipo 2 (*.GEO)", "*.GEO", "NIKON -  GEO"},
    {"NIKON -Tipo 3 (*.PRE)", "*.PRE", "NIKON Type 3  (*.PRE) - "},
    {"SOKKISHA-R(*.SRG)", "*.SRG", " SOKKISHA R -SRG - "},
    {"ZEISS 50 (*.DAT)", "*.DAT", " ZEISS 50 - "},
    {"NIKON DTM400 (*.400)", "*.400", " NIKON DTM 400  - "},
    {"MEMOTOP GTS - 700 (*.gt7)", "*.gt7", " Memotop GTS - 700"},
    {"NIKON - GALILEO SISCAM (*.FLD)", "*.fld", " NIKON GALILEO SISCAM "},
    {"LEICA - WILD (*.WLD; *.GSI;*.TXT)", "*.wld;*.gsi;*.txt", " LEICA WILD Type1 - "},
    {"SOKKISHA -3-  (*.DAT)", "*.DAT", " SOKKISHA - 3"},
    {"WILD TC 1600 (*.DAT)", "*.DAT", " WILD TC 1600  - "},
    {"GEOTOP/TOPCON/MEMOTOP (*.SCR)", "*.SCR", " MEMOTOP/GEOTOP/TOPCON (*.SCR) "},
    {"SOKKISHA-4-(*.DAT)", "*.DAT", " SOKKISHA 4 -DAT - "},
    {"SOKKISHA-5-(*.DAT)", "*.DAT", " SOKKISHA - 5"},
    {"NIKON Raw Format DTM 5xxx (*.*)", "*.*", " NIKON Raw Version 2 (DTM 5xx) "},
    {"ZEISS REC500 (*.*)", "*.*", " ZEISS REC500 - "},
    {"PSION (1)  (*.*)", "*.*", " PSION - 1"},
    {"PENTAX R - 325 (*.*)", "*.*", "PENTAX R - 325"},
    {"PENTAX PCS-215  (*.ODB)", "*.ODB", " - PENTAX PCS-215 - "},
};

constexpr double kPi = 3.14159265358979323846;

} // namespace

const TRecorderModel *RecorderModel(int number)
{
    if (number < 1 || number > RecorderModelCount)
        return nullptr;
    return &models[number - 1];
}

QString RecorderFileFilter()
{
    return QStringLiteral(
        "NIKON - tipo standard (*.FLD)|*.FLD|MEMOTOP-1 (*.MMT)|*.MMT|SOKKISHA -1 (*.SRG)|*.SRG|SOKKISHA - SDRxx  "
        "(*.SDR)|*.SDR|TRIMBLE GEODIMETRO (*.GEO;*.RIL;*:REC;*.GKS)|*.GEO;*.RIL;*.REC;*.GKS|GEOTOP/MEMOTOP/"
        "TOPCON(*.MM2)|*.MM2|NIKON - Tipo 2 (*.GEO)|*.GEO|NIKON - Tipo 3 (*.PRE)|*.PRE|SOKKISHA-R(*.SRG)|*.SRG|ZEISS "
        "50 (*.DAT)|*.DAT|NIKON DTM400|*.400|MEMOTOP GTS - 700 |*.gt7|NIKON - GALILEO SISCAM|*.fld|LEICA WILD (*.WLD; "
        "*.GSI;*.TXT)|*.wld;*.gsi;*.txt|SOKKISHA -3-  (*.DAT)|*.DAT|WILD TC 1600 (*.DAT)|*.DAT|GEOTOP/TOPCON/MEMOTOP "
        "(*.SCR)|*.SCR|SOKKISHA-4-(*.DAT)|*.DAT|SOKKISHA-5-(*.DAT)|*.DAT|NIKON Raw Format DTM 5xxx|*.*|ZEISS "
        "REC500|*.*|PSION (1)|*.*|PENTAX R - 325|*.*|PENTAX PCS-215 |*.ODB");
}

namespace {

// Windows-1252 characters of the bytes 0x80..0x9F.
const std::array<char16_t, 32> &high1252()
{
    static const std::array<char16_t, 32> high = [] {
        QByteArray b(32, '\0');
        for (int i = 0; i < 32; ++i)
            b[i] = static_cast<char>(0x80 + i);
        const QString d = platform::decode1252(b);
        std::array<char16_t, 32> t{};
        for (int i = 0; i < 32; ++i)
            t[static_cast<std::size_t>(i)] = d.at(i).unicode();
        return t;
    }();
    return high;
}

// The end of the recorder line starting at `from`: its first CR or LF, or the end.
qsizetype rawLineEnd(const unsigned char *p, qsizetype from, qsizetype n)
{
    while (from < n && p[from] != '\r' && p[from] != '\n')
        ++from;
    return from;
}

// An owned entry: its length and kind (Latin-1 or UTF-16) as a variable-length header.
inline qsizetype readHeader(const unsigned char *p, qsizetype &pos)
{
    qsizetype v = 0;
    int shift = 0;
    for (;;) {
        const unsigned char b = p[pos++];
        v |= static_cast<qsizetype>(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
        shift += 7;
    }
}

} // namespace

TRecorderLines::TRecorderLines(const QStringList &lines)
{
    for (const QString &line : lines)
        append(line);
}

TRecorderLines::operator QStringList() const
{
    return toStringList();
}

QStringList TRecorderLines::toStringList() const
{
    QStringList out;
    out.reserve(m_count);
    for (const_iterator it = begin(); it != end(); ++it)
        out.append(*it);
    return out;
}

TRecorderLines TRecorderLines::fromRecorderBytes(const QByteArray &bytes)
{
    // One pass over the bytes finds the line starts; the text itself stays where it is.
    TRecorderLines lines;
    lines.m_raw = true;
    lines.m_data = bytes;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    auto add = [&](qsizetype start) {
        if (lines.m_count % kMarkEvery == 0)
            lines.m_marks.push_back(start);
        ++lines.m_count;
    };
    qsizetype start = 0;
    for (qsizetype i = rawLineEnd(p, 0, n); i < n; i = rawLineEnd(p, start, n)) {
        add(start);
        if (p[i] == '\r') {
            qsizetype j = i + 1;
            while (j < n && p[j] == 0)
                ++j;
            if (j < n && p[j] == '\n')
                i = j;
        }
        start = i + 1;
    }
    // A last line without its end counts unless only zero bytes are left.
    qsizetype rest = start;
    while (rest < n && p[rest] == 0)
        ++rest;
    if (rest < n)
        add(start);
    lines.m_marks.shrink_to_fit();
    if (foundation::UserTextEncoding(bytes) == foundation::TUserTextEncoding::Windows1252)
        return lines;
    // A UTF-8 file (its mark, or valid sequences beyond ASCII) is read as UTF-8: its lines are
    // held decoded, split and trimmed as above, the mark left out.
    TRecorderLines decoded;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < lines.m_count; ++i, pos = lines.nextPosition(pos)) {
        qsizetype from = pos;
        qsizetype to = rawLineEnd(p, pos, n);
        if (i == 0 && to - from >= 3 && bytes.startsWith("\xEF\xBB\xBF"))
            from += 3;
        while (from < to && p[from] <= ' ')
            ++from;
        while (to > from && p[to - 1] <= ' ')
            --to;
        QByteArray piece(bytes.constData() + from, to - from);
        piece.removeIf([](char c) { return c == 0; });
        decoded.append(QString::fromUtf8(piece));
    }
    return decoded;
}

qsizetype TRecorderLines::nextPosition(qsizetype pos) const
{
    if (!m_raw) {
        const qsizetype chunk = pos >> kChunkShift;
        const QByteArray &bytes = m_chunks[static_cast<std::size_t>(chunk)];
        qsizetype at = pos & kOffsetMask;
        const qsizetype header = readHeader(reinterpret_cast<const unsigned char *>(bytes.constData()), at);
        at += header >> 1;
        return at < bytes.size() ? (chunk << kChunkShift) | at : (chunk + 1) << kChunkShift;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(m_data.constData());
    const qsizetype n = m_data.size();
    qsizetype i = rawLineEnd(p, pos, n);
    if (i < n && p[i] == '\r') {
        qsizetype j = i + 1;
        while (j < n && p[j] == 0)
            ++j;
        if (j < n && p[j] == '\n')
            i = j;
    }
    return i + 1;
}

qsizetype TRecorderLines::position(qsizetype i) const
{
    qsizetype pos = m_marks[static_cast<std::size_t>(i / kMarkEvery)];
    for (qsizetype k = i % kMarkEvery; k > 0; --k)
        pos = nextPosition(pos);
    return pos;
}

void TRecorderLines::decode(qsizetype pos, QString &line) const
{
    if (!m_raw) {
        const auto *p = reinterpret_cast<const unsigned char *>(m_chunks[static_cast<std::size_t>(pos >> kChunkShift)].constData());
        pos &= kOffsetMask;
        const qsizetype header = readHeader(p, pos);
        const qsizetype length = header >> 1;
        if (header & 1) {
            line.resize(length / 2);
            std::memcpy(static_cast<void *>(line.data()), p + pos, static_cast<std::size_t>(length / 2 * 2));
        } else {
            line.resize(length);
            char16_t *d = reinterpret_cast<char16_t *>(line.data());
            for (qsizetype k = 0; k < length; ++k)
                d[k] = p[pos + k];
        }
        return;
    }
    // Blanks and control characters at both ends are left out, zero bytes wherever they stand.
    const auto *p = reinterpret_cast<const unsigned char *>(m_data.constData());
    const auto &high = high1252();
    qsizetype from = pos;
    qsizetype to = rawLineEnd(p, pos, m_data.size());
    while (from < to && p[from] <= ' ')
        ++from;
    while (to > from && p[to - 1] <= ' ')
        --to;
    line.resize(to - from);
    char16_t *d = reinterpret_cast<char16_t *>(line.data());
    qsizetype k = 0;
    for (qsizetype i = from; i < to; ++i) {
        const unsigned char b = p[i];
        if (b == 0)
            continue;
        d[k++] = b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b);
    }
    if (k != to - from)
        line.truncate(k);
}

QString TRecorderLines::at(qsizetype i) const
{
    QString line;
    read(i, line);
    return line;
}

void TRecorderLines::read(qsizetype i, QString &line) const
{
    if (i < 0 || i >= m_count) {
        line.clear();
        return;
    }
    decode(position(i), line);
}

QString TRecorderLines::join(QChar separator) const
{
    QString out;
    bool first = true;
    for (const_iterator it = begin(); it != end(); ++it) {
        if (!first)
            out += separator;
        first = false;
        out += *it;
    }
    return out;
}

void TRecorderLines::makeOwned()
{
    if (!m_raw)
        return;
    TRecorderLines owned;
    for (const_iterator it = begin(); it != end(); ++it)
        owned.append(*it);
    *this = std::move(owned);
}

void TRecorderLines::append(const QString &line)
{
    bool latin1 = true;
    for (const QChar ch : line)
        if (ch.unicode() > 0xFF) {
            latin1 = false;
            break;
        }
    if (latin1) {
        const QByteArray bytes = line.toLatin1();
        appendLatin1(bytes.constData(), bytes.size());
        return;
    }
    const qsizetype length = line.size() * 2;
    appendEntry(length << 1 | 1, reinterpret_cast<const char *>(line.constData()), length);
}

void TRecorderLines::appendLatin1(const char *text, qsizetype length)
{
    appendEntry(length << 1, text, length);
}

void TRecorderLines::appendEntry(qsizetype header, const char *data, qsizetype length)
{
    makeOwned();
    char head[10];
    int h = 0;
    for (;; header >>= 7) {
        if (header < 0x80) {
            head[h++] = static_cast<char>(header);
            break;
        }
        head[h++] = static_cast<char>((header & 0x7F) | 0x80);
    }
    // The lines go into blocks that are filled and never moved, so the store grows without
    // copying what it holds.
    const qsizetype need = h + length;
    if (m_chunks.empty() || m_chunks.back().size() + need > m_chunks.back().capacity()) {
        m_chunks.emplace_back();
        m_chunks.back().reserve(std::max<qsizetype>(kChunkBytes, need));
    }
    QByteArray &chunk = m_chunks.back();
    if (m_count % kMarkEvery == 0)
        m_marks.push_back(static_cast<qsizetype>(m_chunks.size() - 1) << kChunkShift | chunk.size());
    ++m_count;
    chunk.append(head, h);
    chunk.append(data, length);
}

void TRecorderLines::clear()
{
    m_data.clear();
    m_chunks.clear();
    m_marks.clear();
    m_count = 0;
    m_raw = false;
}

void TRecorderLines::squeeze()
{
    for (QByteArray &chunk : m_chunks)
        chunk.squeeze();
    m_marks.shrink_to_fit();
}

TRecorderLines::const_iterator TRecorderLines::begin() const
{
    const_iterator it;
    it.m_lines = this;
    it.m_index = 0;
    it.m_pos = m_count > 0 ? m_marks.front() : 0;
    return it;
}

TRecorderLines::const_iterator TRecorderLines::end() const
{
    const_iterator it;
    it.m_lines = this;
    it.m_index = m_count;
    return it;
}

QString TRecorderLines::const_iterator::operator*() const
{
    QString line;
    m_lines->decode(m_pos, line);
    return line;
}

TRecorderLines::const_iterator &TRecorderLines::const_iterator::operator++()
{
    ++m_index;
    if (m_index < m_lines->m_count)
        m_pos = m_lines->nextPosition(m_pos);
    return *this;
}

const QString &TRecorderLines::Reader::line(qsizetype i)
{
    if (i < 0 || i >= m_lines.m_count) {
        m_line.clear();
        m_index = -1;
        return m_line;
    }
    if (i != m_index) {
        m_pos = i == m_index + 1 && m_index >= 0 ? m_lines.nextPosition(m_pos) : m_lines.position(i);
        m_index = i;
    }
    m_lines.decode(m_pos, m_line);
    return m_line;
}

TRecorderLines RecorderInputLines(const QByteArray &bytes)
{
    return TRecorderLines::fromRecorderBytes(bytes);
}

QString CleanPointName(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() >= 3 && t.startsWith(QLatin1String("PF")))
        return t;
    if (t.size() >= 4 && t.mid(1, 2) == QLatin1String("PF"))
        return t.mid(1);
    QString out = t;
    for (QChar &c : out)
        if (!(c >= u'0' && c <= u'9'))
            c = u' ';
    return out.trimmed();
}

namespace {

// GSI words seen in place, without copies.
struct GsiWordView {
    QStringView index;
    int unit = -1;
    QStringView value;
    QStringView word;
};

GsiWordView splitWordView(QStringView word, bool stripStar)
{
    GsiWordView w;
    w.word = stripStar && word.startsWith(u'*') ? word.mid(1) : word;
    w.index = w.word.left(2);
    if (w.word.size() >= 6 && w.word.at(5).isDigit())
        w.unit = w.word.at(5).digitValue();
    w.value = w.word.size() > 6 ? w.word.mid(6) : QStringView();
    return w;
}

// The value after its sign position, without the leading characters given.
QStringView afterSign(QStringView value, bool dashes)
{
    qsizetype i = 1;
    while (i < value.size() && (value.at(i) == u'0' || (dashes && value.at(i) == u'-')))
        ++i;
    return i < value.size() ? value.mid(i) : QStringView();
}

qint64 gsiIntegerV(QStringView value)
{
    if (value.isEmpty())
        return 0;
    const bool negative = value.at(0) == u'-';
    const QStringView digits = afterSign(value, false);
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    if (!ok)
        return 0;
    return negative ? -v : v;
}

QString gsiTextV(QStringView value, bool dashes = false)
{
    if (value.isEmpty())
        return QString();
    return afterSign(value, dashes).trimmed().toString();
}

double gsiAngleV(const GsiWordView &w)
{
    const qint64 v = gsiIntegerV(w.value);
    switch (w.unit) {
    case 3: // decimal degrees
        return v / 100000.0 * 400.0 / 360.0;
    case 4: { // degrees, minutes, seconds and tenths: DDDMMSSs
        const qint64 a = v < 0 ? -v : v;
        const double seconds = (a % 1000) / 10.0;
        const qint64 minutes = (a / 1000) % 100;
        const qint64 degrees = a / 100000;
        const double deg = degrees + minutes / 60.0 + seconds / 3600.0;
        return (v < 0 ? -deg : deg) * 400.0 / 360.0;
    }
    case 5: // mil of 6400
        return v / 10000.0 * 400.0 / 6400.0;
    default: // gon
        return v / 100000.0;
    }
}

double gsiLengthV(const GsiWordView &w)
{
    const qint64 v = gsiIntegerV(w.value);
    switch (w.unit) {
    case 1: return v / 1000.0 * 0.3048;
    case 6: return v / 10000.0;
    case 7: return v / 10000.0 * 0.3048;
    case 8: return v / 100000.0;
    default: return v / 1000.0;
    }
}

GsiWordView viewOf(const TGsiWord &w)
{
    GsiWordView v;
    v.index = w.index;
    v.unit = w.unit;
    v.value = w.value;
    v.word = w.word;
    return v;
}

} // namespace

bool GsiValueReads(QStringView value)
{
    // A sign and the 8 digits of a GSI-8 word or the 16 of a GSI-16 word: a word cut short
    // (a file cut inside it) would read as a smaller number.
    if ((value.size() != 9 && value.size() != 17) || (value.at(0) != u'+' && value.at(0) != u'-'))
        return false;
    for (qsizetype i = 1; i < value.size(); ++i)
        if (!value.at(i).isDigit())
            return false;
    return true;
}

qint64 GsiInteger(const QString &value)
{
    return gsiIntegerV(value);
}

QString GsiText(const QString &value)
{
    return gsiTextV(value);
}

QString GsiRemark(const QString &value)
{
    return gsiTextV(value, true);
}

TGsiWord SplitGsiWord(const QString &word, bool stripStar)
{
    const GsiWordView v = splitWordView(word, stripStar);
    TGsiWord w;
    w.word = v.word.toString();
    w.index = v.index.toString();
    w.unit = v.unit;
    w.value = v.value.toString();
    return w;
}

double GsiAngle(const TGsiWord &w)
{
    return gsiAngleV(viewOf(w));
}

double GsiLength(const TGsiWord &w)
{
    return gsiLengthV(viewOf(w));
}

double AngleToGon(double value, TAngleUnit unit)
{
    const auto dotDms = [](double v) {
        const double a = std::abs(v);
        const double d = std::floor(a + 1e-12);
        const double r = (a - d) * 100.0;
        const double m = std::floor(r + 1e-9);
        const double s = std::max(0.0, (r - m) * 100.0);
        const double deg = d + m / 60.0 + s / 3600.0;
        return v < 0 ? -deg : deg;
    };
    switch (unit) {
    case TAngleUnit::Gon: return value;
    case TAngleUnit::DecimalDegrees: return value * 400.0 / 360.0;
    case TAngleUnit::DegreesDotMinutesSeconds: return dotDms(value) * 400.0 / 360.0;
    case TAngleUnit::DegreesMinutesSeconds: return dotDms(value / 10000.0) * 400.0 / 360.0;
    case TAngleUnit::Mil: return value * 400.0 / 6400.0;
    }
    return value;
}

bool IsSexagesimal(double value, TAngleUnit unit)
{
    if (unit != TAngleUnit::DegreesDotMinutesSeconds && unit != TAngleUnit::DegreesMinutesSeconds)
        return true;
    if (!std::isfinite(value))
        return false;
    const double a = std::abs(unit == TAngleUnit::DegreesMinutesSeconds ? value / 10000.0 : value);
    const double d = std::floor(a + 1e-12);
    const double r = std::max(0.0, (a - d) * 100.0);
    const double m = std::floor(r + 1e-9);
    const double s = std::max(0.0, (r - m) * 100.0);
    // Seconds written to 1e-4 or finer stay below 60 by more than the rounding of the reading.
    return m < 60.0 && s < 60.0 - 1e-6;
}

double LengthToMetre(double value, TLengthUnit unit)
{
    switch (unit) {
    case TLengthUnit::Metre: return value;
    case TLengthUnit::Foot: return value * 0.3048;
    case TLengthUnit::UsFoot: return value * 1200.0 / 3937.0;
    }
    return value;
}

void HdDhToSlope(double hd, double dh, double &slope, double &zenith)
{
    slope = std::sqrt(hd * hd + dh * dh);
    zenith = 100.0 - std::atan(dh / hd) * 200.0 / kPi;
}

void FaceTwoReduction(double &azimuth, double &zenith)
{
    if (zenith > 200.01) {
        zenith = 400.0 - zenith;
        azimuth = azimuth > 200.0 ? azimuth - 200.0 : azimuth + 200.0;
    }
}

// --- record machinery -----------------------------------------------------------------------

void TRecorderConverter::StartStation()
{
    station = FieldBookStationDefaults();
}

void TRecorderConverter::StartReading()
{
    reading = FieldBookReadingDefaults();
    readingHorizontalOnly = false;
}

namespace {

// The field-book line written straight as Latin-1 bytes, as the field-book writer writes it
// (SurveyFieldBook): false when a text holds other characters or a number would not be
// written the same way, and the writer itself is then used.
class FieldBookBytes
{
public:
    bool text(const QString &t)
    {
        // FieldBookText: at most 255 characters, '|' written as a blank.
        const qsizetype n = std::min<qsizetype>(t.size(), 255);
        const QChar *d = t.constData();
        if (m_n + n > static_cast<qsizetype>(sizeof m_buf))
            return false;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = d[i].unicode();
            if (c > 0xFF)
                return false;
            m_buf[m_n++] = c == u'|' ? ' ' : static_cast<char>(c);
        }
        return true;
    }
    void put(char c) { m_buf[m_n++] = c; }
    void put(const char *s)
    {
        while (*s)
            m_buf[m_n++] = *s++;
    }
    // The number text every writer of the program uses (AppendFixedText), appended in place.
    bool fixed(double v, int decimals)
    {
        if (!std::isfinite(v) || std::abs(v) >= 1e15 || m_n + 40 > static_cast<qsizetype>(sizeof m_buf))
            return false;
        m_number.clear();
        foundation::AppendFixedText(m_number, v, decimals);
        std::memcpy(m_buf + m_n, m_number.data(), m_number.size());
        m_n += static_cast<qsizetype>(m_number.size());
        return true;
    }
    void integer(int v) { m_n = std::to_chars(m_buf + m_n, m_buf + sizeof m_buf, v).ptr - m_buf; }
    const char *data() const { return m_buf; }
    qsizetype size() const { return m_n; }

private:
    char m_buf[1024];
    qsizetype m_n = 0;
    std::string m_number;
};

bool stationBytes(const TSurveyStation &s, FieldBookBytes &b)
{
    b.put("1|");
    if (!b.text(s.name))
        return false;
    b.put('|');
    for (double v : {s.instrumentHeight, s.temperature, s.pressure, s.E, s.N, s.Q}) {
        if (!b.fixed(v, 3))
            return false;
        b.put('|');
    }
    if (!b.fixed(s.azimuth, 5))
        return false;
    b.put('|');
    return b.text(s.comment);
}

bool readingBytes(const TSurveyReading &r, FieldBookBytes &b)
{
    b.put("2|");
    if (!b.text(r.pointName))
        return false;
    b.put('|');
    if (!b.fixed(r.horizontalReading, 5))
        return false;
    b.put('|');
    if (!b.fixed(r.zenith, 5))
        return false;
    b.put('|');
    if (!b.fixed(r.slopeDistance, 3))
        return false;
    b.put('|');
    if (!b.fixed(r.prismHeight, 3))
        return false;
    b.put('|');
    b.integer(r.code);
    b.put('|');
    if (!b.text(r.description))
        return false;
    b.put('|');
    return true;
}

} // namespace

void TRecorderConverter::WriteStationLine(bool takesCurrent)
{
    takeLines(takesCurrent ? m_line : m_line - 1);
    FieldBookBytes b;
    if (stationBytes(station, b))
        output.appendLatin1(b.data(), b.size());
    else
        output.append(FieldBookStationLine(station));
    ++counts.stations;
    // The project takes a set-up by its name (trimmed, as the field book is read); a set-up met
    // again goes on with the points it had.
    const QString key = station.name.trimmed().toUpper();
    m_points = key.isEmpty() ? nullptr : &m_pointsByStation[key];
    if (!m_points)
        ++counts.unnamedStations;
}

void TRecorderConverter::WriteReadingLine(bool takesCurrent)
{
    takeLines(takesCurrent ? m_line : m_line - 1);
    FieldBookBytes b;
    if (readingBytes(reading, b))
        output.appendLatin1(b.data(), b.size());
    else
        output.append(FieldBookReadingLine(reading));
    ++counts.readings;
    const bool measured = !(reading.horizontalReading == 0.0 && reading.zenith == 100.0 && reading.slopeDistance == 0.0);
    if (!measured)
        ++counts.emptyReadings;
    else if (m_points)
        ++counts.measuredAtStation;
    if (readingHorizontalOnly)
        ++counts.horizontalOnly;
    if (!m_points)
        ++counts.readingsWithoutStation;
    else if (const QString point = reading.pointName.trimmed().toUpper(); !point.isEmpty()) {
        const qsizetype before = m_points->size();
        m_points->insert(point);
        if (m_points->size() == before)
            ++counts.repeated;
    }
}

QString TRecorderConverter::ProjectRefusal() const
{
    return counts.measuredAtStation <= 0 ? QString::fromLatin1(NoStationText) : QString();
}

void TRecorderConverter::takeLines(qsizetype upTo)
{
    if (upTo < m_taken)
        return;
    account.ReadUnmarked(m_taken, upTo);
    m_taken = upTo + 1;
}

void TRecorderConverter::Skip(const char *reason)
{
    // A blank line, or a record already named as one the model does not use, stays so: a
    // parser that tries it as a record and fails leaves nothing out.
    if (account.VerdictOf(m_line) != foundation::TLineAccount::TVerdict::Unused)
        account.LeftOut(m_line, QString::fromLatin1(reason));
}

void TRecorderConverter::Unused(const char *kind)
{
    account.Unused(m_line, QString::fromLatin1(kind));
}

void TRecorderConverter::RefuseUnit(const QString &unit)
{
    if (refused())
        return;
    refusal = QString::fromLatin1(UnknownUnitText);
    refusedUnit = unit;
}

bool TRecorderConverter::Angle(double value, TAngleUnit unit, qsizetype line, const QString &unitText, double &gon)
{
    if (!IsSexagesimal(value, unit)) {
        if (!refused()) {
            refusal = QString::fromLatin1(NotSexagesimalText);
            refusedUnit = unitText;
            refusedLine = static_cast<int>(line + 1);
        }
        return false;
    }
    gon = AngleToGon(value, unit);
    return true;
}

void TRecorderConverter::begin(int model)
{
    notes = 0;
    if (status)
        status(QString::fromLatin1(models[model - 1].statusText));
    if (progress)
        progress(0, static_cast<int>(input.size()));
}

void TRecorderConverter::step(int position)
{
    m_line = position;
    if (progress && (position & 255) == 0)
        progress(position, static_cast<int>(input.size()));
}

bool TRecorderConverter::Convert(int model)
{
    output.clear();
    counts = TRecorderCounts{};
    refusal.clear();
    refusedUnit.clear();
    m_pointsByStation.clear();
    m_points = nullptr;
    refusedLine = 0;
    m_line = -1;
    m_taken = 0;
    account.Reset(input.size());
    if (model < 1 || model > RecorderModelCount)
        return false;
    // Blank lines hold no record of any model.
    {
        TRecorderLines::Reader lines(input);
        for (qsizetype i = 0; i < input.size(); ++i)
            if (QStringView(lines.line(i)).trimmed().isEmpty())
                account.Unused(i, QStringLiteral("riga vuota"));
    }
    const bool ok = model == 14 ? parseGsi() : ConvertRecorderFormat(*this, model);
    // The lines after the last record written gave none: a set-up without readings, values
    // that no reading takes.
    account.LeftOutUnmarked(m_taken, input.size() - 1, QString::fromLatin1(NoRecordAfterText));
    account.Close();
    // A declared unit that cannot be converted, or a file without one measured reading (a
    // wrong model chosen, a file of stations or coordinates only), leaves nothing behind.
    if (!refused() && counts.readings - counts.emptyReadings <= 0)
        refusal = QString::fromLatin1(NoValidReadingText);
    if (refused()) {
        output.clear();
        output.squeeze();
        return false;
    }
    // The steps report every 256th line: a converted file shows its whole length read.
    if (ok && progress)
        progress(static_cast<int>(input.size()), static_cast<int>(input.size()));
    return ok;
}

// --- Leica/Wild GSI -------------------------------------------------------------------------

namespace {

enum class GsiLine { None, Station, TargetHeight, Reading };

struct GsiWords {
    std::vector<GsiWordView> words;
    GsiLine kind = GsiLine::None;
};

GsiWords splitGsiLine(QStringView line, bool stripStar)
{
    GsiWords g;
    g.words.reserve(8);
    for (qsizetype i = 0; i < line.size();) {
        while (i < line.size() && line.at(i) == u' ')
            ++i;
        qsizetype e = i;
        while (e < line.size() && line.at(e) != u' ')
            ++e;
        if (e > i)
            g.words.push_back(splitWordView(line.mid(i, e - i), stripStar));
        i = e;
    }
    if (g.words.empty() || g.words[0].word.size() < 15)
        return g;
    const GsiWordView &first = g.words[0];
    const QStringView second = g.words.size() > 1 ? g.words[1].index : QStringView();
    if (first.index == QLatin1String("41")) {
        const qint64 code = gsiIntegerV(first.word.size() > 7 ? first.word.mid(7) : QStringView());
        if (code == 1 || code == 41 || code == 10)
            g.kind = GsiLine::Station;
        else if (code == 4)
            g.kind = GsiLine::TargetHeight;
        else if (second == QLatin1String("42")
                 && std::any_of(g.words.begin(), g.words.end(), [](const GsiWordView &w) { return w.index == QLatin1String("43"); }))
            // A code block naming the station (42) with its instrument height (43).
            g.kind = GsiLine::Station;
    } else if (first.index == QLatin1String("11")) {
        // A set-up is told by its words wherever they stand: the station's coordinates
        // (84, 85, 86) on a line that measures nothing (no angle 21, 22 or distance 31, 32).
        const auto has = [&g](const char *index) {
            return std::any_of(g.words.begin(), g.words.end(), [index](const GsiWordView &w) { return w.index == QLatin1String(index); });
        };
        const bool stationWords = has("84") || has("85") || has("86");
        const bool measures = has("21") || has("22") || has("31") || has("32");
        if (second == QLatin1String("84") || (stationWords && !measures))
            g.kind = GsiLine::Station;
        else if (second == QLatin1String("21") || second == QLatin1String("81"))
            g.kind = GsiLine::Reading;
    }
    return g;
}

// An instrument height: a length word, or the metres a code block's information word holds
// as text ("+000004.5").
double gsiHeight(const GsiWordView &w)
{
    if (w.value.contains(u'.')) {
        bool ok = false;
        const double v = gsiTextV(w.value).toDouble(&ok);
        return ok && std::isfinite(v) ? v : 0.0;
    }
    return gsiLengthV(w);
}

// A place the file gives a station: a reading of its name that carries 81 and 82 (83 too,
// else the height is 0), at its line.
struct GsiPlace {
    qsizetype line = 0;
    double E = 0.0, N = 0.0, Q = 0.0;
};

} // namespace

bool TRecorderConverter::parseGsi()
{
    const int kind = askWildDataKind ? askWildDataKind() : 0;
    begin(14);

    // Kind 1: a set-up line without its own coordinates (84) takes the place of the last
    // reading of its name that carries coordinates before it, else of the first after it: a
    // station measured and set up twice is put each time where it was measured last. The
    // places by upper-cased name, in file order.
    QHash<QString, std::vector<GsiPlace>> places;
    if (kind == 1) {
        TRecorderLines::Reader scan(input);
        for (qsizetype li = 0; li < input.size(); ++li) {
            const GsiWords g = splitGsiLine(scan.line(li), true);
            if (g.kind != GsiLine::Reading)
                continue;
            QString name;
            GsiPlace at;
            at.line = li;
            bool hasE = false, hasN = false;
            for (const GsiWordView &w : g.words) {
                if (w.index == QLatin1String("11"))
                    name = gsiTextV(w.value);
                else if (w.index == QLatin1String("81")) {
                    at.E = gsiLengthV(w);
                    hasE = true;
                } else if (w.index == QLatin1String("82")) {
                    at.N = gsiLengthV(w);
                    hasN = true;
                } else if (w.index == QLatin1String("83"))
                    at.Q = gsiLengthV(w);
            }
            if (hasE && hasN && !name.isEmpty())
                places[name.toUpper()].push_back(at);
        }
    }
    // The place of the set-up of `name` at line `li`; false when the file gives none.
    const auto placeOf = [&places](const QString &name, qsizetype li, TSurveyStation &s) {
        const auto it = places.constFind(name.toUpper());
        if (it == places.constEnd() || it->empty())
            return false;
        const std::vector<GsiPlace> &all = *it;
        auto after = std::upper_bound(all.begin(), all.end(), li, [](qsizetype l, const GsiPlace &p) { return l < p.line; });
        const GsiPlace &p = after != all.begin() ? *(after - 1) : *after;
        s.E = p.E;
        s.N = p.N;
        s.Q = p.Q;
        return true;
    };
    // A set-up placed nowhere in the file: neither it nor the readings after it are written.
    bool unplaced = false;
    QSet<QString> unplacedNames;
    // The last set-up was left out (a value of it that does not read).
    bool stationLeftOut = false;

    // The set-up the following readings were measured from. Each set-up line, in every kind, is
    // the origin of the readings after it, as the project files them under it (a set-up written
    // again under its name elsewhere or with another height is a station of its own there).
    TSurveyStation origin = FieldBookStationDefaults();
    double targetHeight = 0.0;
    bool firstLine = true;
    TRecorderLines::Reader lines(input);
    for (qsizetype li = 0; li < input.size(); ++li) {
        step(static_cast<int>(li));
        const QString &line = lines.line(li);
        if (QStringView(line).trimmed().isEmpty())
            continue;
        if (kind == 2 && firstLine) {
            // The first line places the origin of the readings up to the next set-up line, and
            // its 87 is their target height. Its words lose a leading '*' like every other
            // line's, so GSI-16 files are read too.
            firstLine = false;
            const GsiWords g = splitGsiLine(line, true);
            StartStation();
            for (const GsiWordView &w : g.words) {
                if (w.index == QLatin1String("11"))
                    station.name = gsiTextV(w.value);
                else if (w.index == QLatin1String("81"))
                    station.E = gsiLengthV(w);
                else if (w.index == QLatin1String("82"))
                    station.N = gsiLengthV(w);
                else if (w.index == QLatin1String("83"))
                    station.Q = gsiLengthV(w);
                else if (w.index == QLatin1String("87"))
                    targetHeight = gsiLengthV(w);
            }
            WriteStationLine();
            origin = station;
            origin.instrumentHeight = 0.0;
            continue;
        }
        firstLine = false;
        const GsiWords g = splitGsiLine(line, true);
        switch (g.kind) {
        case GsiLine::None:
            // A record of GSI words of a kind the conversion does not take is a record not used;
            // a line whose first word is no GSI word (cut short, or no GSI at all) is named.
            if (!g.words.empty() && g.words[0].word.size() >= 15 && (g.words[0].word.at(6) == u'+' || g.words[0].word.at(6) == u'-'))
                Unused(UnusedRecordText);
            else
                Skip(UnrecognisedLineText);
            break;
        case GsiLine::Station: {
            // A set-up whose place or height does not read is left out, and so are the
            // readings measured from it: they would be placed from a made-up station.
            stationLeftOut = std::any_of(g.words.begin(), g.words.end(), [](const GsiWordView &w) {
                static const QStringList measures = {QStringLiteral("43"), QStringLiteral("84"), QStringLiteral("85"),
                                                     QStringLiteral("86"), QStringLiteral("87"), QStringLiteral("88")};
                // A height written as text with its point ("+000004.5") reads as text.
                return measures.contains(w.index) && !GsiValueReads(w.value) && !w.value.contains(u'.');
            });
            if (stationLeftOut) {
                Skip(UnreadableNumbersText);
                break;
            }
            StartStation();
            bool hasE = false;
            for (const GsiWordView &w : g.words) {
                const QStringView i = w.index;
                if (i == QLatin1String("42") || i == QLatin1String("11"))
                    station.name = gsiTextV(w.value);
                else if (i == QLatin1String("43") || i == QLatin1String("88"))
                    station.instrumentHeight = gsiHeight(w);
                else if (i == QLatin1String("84")) {
                    station.E = gsiLengthV(w);
                    hasE = true;
                } else if (i == QLatin1String("85"))
                    station.N = gsiLengthV(w);
                else if (i == QLatin1String("86"))
                    station.Q = gsiLengthV(w);
                else if (i == QLatin1String("71"))
                    station.comment = gsiTextV(w.value, true);
                else if (i == QLatin1String("87"))
                    targetHeight = gsiLengthV(w);
            }
            // A set-up without a name goes on as one (counted, its readings reach no station).
            unplaced = kind == 1 && !hasE && !station.name.isEmpty() && !placeOf(station.name, li, station);
            if (unplaced) {
                if (!unplacedNames.contains(station.name.toUpper())) {
                    unplacedNames.insert(station.name.toUpper());
                    counts.unplacedStations << station.name;
                }
                Skip("stazione senza posizione nel file");
                break;
            }
            if (kind != 0) {
                origin = station;
                origin.azimuth = 0.0;
            }
            WriteStationLine();
            break;
        }
        case GsiLine::TargetHeight:
            if (g.words.size() > 1 && g.words[1].index == QLatin1String("42"))
                targetHeight = gsiLengthV(g.words[1]);
            break;
        case GsiLine::Reading: {
            if (unplaced) {
                Skip("lettura da una stazione senza posizione");
                break;
            }
            if (stationLeftOut) {
                Skip("lettura da una stazione scartata");
                break;
            }
            StartReading();
            reading.prismHeight = targetHeight;
            double hd = 0.0;
            foundation::TRpoint target;
            bool haveTarget = false;
            bool vertical = false, slope = false;
            const auto fromTarget = [&] {
                foundation::TStationReading r;
                r.stationE = origin.E;
                r.stationN = origin.N;
                r.stationElevation = origin.Q;
                r.instrumentHeight = origin.instrumentHeight;
                r.targetHeight = reading.prismHeight;
                foundation::TStationReading out;
                foundation::PointToReading(target, r, out);
                reading.horizontalReading = out.Hz;
                reading.zenith = out.zenith;
                reading.slopeDistance = out.slopeDistance;
            };
            // A measure that does not read leaves the reading out.
            if (std::any_of(g.words.begin(), g.words.end(), [](const GsiWordView &w) {
                    static const QStringList measures = {QStringLiteral("21"), QStringLiteral("22"), QStringLiteral("31"),
                                                         QStringLiteral("32"), QStringLiteral("33"), QStringLiteral("81"),
                                                         QStringLiteral("82"), QStringLiteral("83"), QStringLiteral("87")};
                    return measures.contains(w.index) && !GsiValueReads(w.value);
                })) {
                Skip(UnreadableNumbersText);
                break;
            }
            for (const GsiWordView &w : g.words) {
                const QStringView i = w.index;
                // Degrees, minutes and seconds (unit 4) whose minutes or seconds reach 60.
                double ignored = 0.0;
                if ((i == QLatin1String("21") || i == QLatin1String("22")) && w.unit == 4
                    && !Angle(gsiIntegerV(w.value) / 100000.0, TAngleUnit::DegreesDotMinutesSeconds, li, w.word.toString(), ignored))
                    return false;
                if (i == QLatin1String("11"))
                    reading.pointName = gsiTextV(w.value);
                else if (i == QLatin1String("21"))
                    reading.horizontalReading = gsiAngleV(w);
                else if (i == QLatin1String("22")) {
                    vertical = true;
                    reading.zenith = gsiAngleV(w);
                    FaceTwoReduction(reading.horizontalReading, reading.zenith);
                } else if (i == QLatin1String("31"))
                    reading.slopeDistance = gsiLengthV(w);
                else if (i == QLatin1String("32")) {
                    hd = gsiLengthV(w);
                    if (reading.zenith > 1.0)
                        reading.slopeDistance = hd / std::sin(reading.zenith * kPi / 200.0);
                } else if (i == QLatin1String("33")) {
                    // Without a horizontal distance there is nothing to turn into a slope.
                    if (hd > 0.0) {
                        vertical = true;
                        HdDhToSlope(hd, gsiLengthV(w), reading.slopeDistance, reading.zenith);
                    }
                } else if (i == QLatin1String("71"))
                    reading.description = gsiTextV(w.value, true);
                else if (i == QLatin1String("87")) {
                    reading.prismHeight = gsiLengthV(w);
                    targetHeight = reading.prismHeight;
                } else if (kind != 0 && i == QLatin1String("81"))
                    target.x = gsiLengthV(w);
                else if (kind != 0 && i == QLatin1String("82"))
                    target.y = gsiLengthV(w);
                else if (kind != 0 && i == QLatin1String("83")) {
                    target.z = gsiLengthV(w);
                    haveTarget = true;
                }
            }
            // With coordinates read, the reading is the one to the target's 81, 82, 83 whatever
            // else the line carries and in whatever order: a distance or an angle word after
            // them would otherwise move the point off its own coordinates.
            if (kind != 0 && haveTarget)
                fromTarget();
            // A horizontal distance without a zenith nor a height difference.
            readingHorizontalOnly = hd > 0.0 && !vertical && !slope && !haveTarget;
            bool ok = false;
            const int code = reading.description.toInt(&ok);
            if (ok && code >= 2) {
                reading.code = code;
                reading.description.clear();
            }
            WriteReadingLine();
            break;
        }
        }
    }
    return finish();
}

} // namespace survey
