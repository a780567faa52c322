// The DXF writer's routines: one per part of the small fixed subset of DXF the server writes.
#include "drawing/core/dxfdrvw.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cadMemlist.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/textfile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <cmath>
#include <string>

namespace drawing {

namespace {

void line(TDxfFile &f, const char *s)
{
    f.text.append(s);
    f.text.append("\r\n");
}

void line(TDxfFile &f, const QByteArray &s)
{
    f.text.append(s.constData(), static_cast<std::size_t>(s.size()));
    f.text.append("\r\n");
}

// A value is one line: line breaks inside a text would end it and break the file.
QByteArray oneLine(const QString &s)
{
    QByteArray b = platform::encode1252(s);
    for (char &c : b)
        if (c == '\r' || c == '\n')
            c = ' ';
    return b;
}

void text(TDxfFile &f, const QString &s) { line(f, oneLine(s)); }

// Characters DXF does not allow in a layer name become "_": the table and the entities use the
// same spelling, and other programs accept the file.
QByteArray layerBytes(const QString &name)
{
    QByteArray b = oneLine(name);
    for (char &c : b)
        if (std::strchr("<>/\\\":;?*|=`", c) && c != '\0')
            c = '_';
    return b;
}

// Appends the formatted number and its line end without building any string.
void appendReal(std::string &out, double value, int decimals);
int formatReal(char *out, double value, int decimals);

void integer(TDxfFile &f, int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    f.text.append(buf, static_cast<std::size_t>(r.ptr - buf));
    f.text.append("\r\n");
}

void real(TDxfFile &f, const char *code, double v, int decimals = 6)
{
    line(f, code);
    appendReal(f.text, v, decimals);
}

} // namespace

namespace {

// The value with 6 or 9 decimals, the exact binary value rounded with ties away from zero,
// as AppendFixedText writes it, for the magnitudes coordinates have: the value times the
// power of ten is taken exactly as a sum of two doubles, so the rounding is decided on the
// exact product. -1 for magnitudes beyond (the caller then writes the general way).
int fixedFast(char *out, double value, int decimals)
{
    double scale;
    if (decimals == 6)
        scale = 1e6;
    else if (decimals == 9)
        scale = 1e9;
    else
        return -1;
    const bool negative = std::signbit(value);
    const double v = std::fabs(value);
    if (!(v < 4e15 / scale))
        return -1;
    const double hi = v * scale;
    const double lo = std::fma(v, scale, -hi); // hi + lo is the exact product
    const double whole = std::floor(hi);
    const double part = hi - whole; // exact
    uint64_t n = static_cast<uint64_t>(whole);
    if (part > 0.5 || (part == 0.5 && lo >= 0))
        ++n;
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    const int len = static_cast<int>(r.ptr - digits);
    char *p = out;
    if (negative)
        *p++ = '-';
    // At least one digit before the point.
    if (len <= decimals) {
        *p++ = '0';
        *p++ = '.';
        for (int i = len; i < decimals; ++i)
            *p++ = '0';
        std::memcpy(p, digits, static_cast<std::size_t>(len));
        p += len;
    } else {
        std::memcpy(p, digits, static_cast<std::size_t>(len - decimals));
        p += len - decimals;
        *p++ = '.';
        std::memcpy(p, digits + (len - decimals), static_cast<std::size_t>(decimals));
        p += decimals;
    }
    return static_cast<int>(p - out);
}

// The number right-aligned in 12 characters and its line end, into `out` (room for 48
// characters); -1 when it needs the general way.
int formatReal(char *out, double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    char text[40];
    const int n = fixedFast(text, value, decimals);
    if (n < 0)
        return -1;
    const int pad = n < 12 ? 12 - n : 0;
    std::memset(out, ' ', static_cast<std::size_t>(pad));
    std::memcpy(out + pad, text, static_cast<std::size_t>(n));
    out[pad + n] = '\r';
    out[pad + n + 1] = '\n';
    return pad + n + 2;
}

void appendReal(std::string &out, double value, int decimals)
{
    char text[48];
    if (const int n = formatReal(text, value, decimals); n > 0) {
        out.append(text, static_cast<std::size_t>(n));
        return;
    }
    if (!std::isfinite(value))
        value = 0;
    // Right-aligned in 12 characters, the exact value rounded with ties away from zero, as
    // every number of the program's files.
    const std::size_t start = out.size();
    foundation::AppendFixedText(out, value, decimals);
    const std::size_t n = out.size() - start;
    if (n < 12)
        out.insert(start, 12 - n, ' ');
    out.append("\r\n", 2);
}

// Where the text goes to the temporary file: a few megabytes at a time, so that the text
// of a large drawing never lies whole in memory and the disk works while the rest is made.
constexpr std::size_t kSpillAt = std::size_t(1) << 21;

void spill(TDxfFile &f)
{
    if (!f.staged || f.text.size() < kSpillAt)
        return;
    // A file that failed keeps its failure for the end of file; the text is dropped.
    if (f.staged->write(f.text.data(), static_cast<qint64>(f.text.size())))
        f.staged->startWriteback();
    f.text.clear();
}

// One entity's text made on the stack and appended to the file's text in one piece.
class TPiece
{
public:
    explicit TPiece(TDxfFile &f) : m_f(f) {}
    TPiece(const TPiece &) = delete;
    TPiece &operator=(const TPiece &) = delete;

    // A fixed text (its line ends included).
    template <std::size_t N>
    void lit(const char (&s)[N])
    {
        room(N - 1);
        std::memcpy(m_p, s, N - 1);
        m_p += N - 1;
    }
    // Bytes and a line end.
    void line(const char *s, std::size_t n)
    {
        if (n + 2 > kRoom - 64) {
            flushPiece();
            m_f.text.append(s, n);
            m_f.text.append("\r\n", 2);
            return;
        }
        room(n + 2);
        std::memcpy(m_p, s, n);
        m_p[n] = '\r';
        m_p[n + 1] = '\n';
        m_p += n + 2;
    }
    void line(const QByteArray &b) { line(b.constData(), static_cast<std::size_t>(b.size())); }
    void integer(int64_t v)
    {
        room(24);
        m_p = std::to_chars(m_p, m_p + 22, v).ptr;
        *m_p++ = '\r';
        *m_p++ = '\n';
    }
    void real(double v, int decimals = 6)
    {
        room(48);
        const int n = formatReal(m_p, v, decimals);
        if (n >= 0) {
            m_p += n;
            return;
        }
        flushPiece();
        appendReal(m_f.text, v, decimals);
    }
    // A point's three pairs: group codes first, first + 10, first + 20.
    void point(int first, double x, double y, double z)
    {
        const double values[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            room(8);
            m_p = std::to_chars(m_p, m_p + 6, first + 10 * i).ptr;
            *m_p++ = '\r';
            *m_p++ = '\n';
            real(values[i]);
        }
    }
    // Appends the piece and, past the mark, hands the text to the file.
    void done()
    {
        flushPiece();
        spill(m_f);
    }

private:
    static constexpr std::size_t kRoom = 1024;
    void room(std::size_t n)
    {
        if (static_cast<std::size_t>(m_buf + kRoom - m_p) < n)
            flushPiece();
    }
    void flushPiece()
    {
        m_f.text.append(m_buf, static_cast<std::size_t>(m_p - m_buf));
        m_p = m_buf;
    }
    TDxfFile &m_f;
    char m_buf[kRoom];
    char *m_p = m_buf;
};

// The layer's encoded name, looked up once per name and file.
const QByteArray &layerBytesOf(TDxfFile &f, const QString &s)
{
    auto it = f.encoded.constFind(s);
    if (it == f.encoded.constEnd()) {
        if (f.encoded.size() > 4096)
            f.encoded.clear();
        it = f.encoded.insert(s, layerBytes(s));
    }
    return it.value();
}

} // namespace

namespace {

struct TRgb {
    int r, g, b;
};

// The standard colour table: 1-9 as the reader reads them, 10-249 twenty-four hues in steps
// of 15 degrees, each at five brightnesses, full and half saturated; 250-255 greys.
std::array<TRgb, 256> colourTable()
{
    std::array<TRgb, 256> t{};
    t[1] = {255, 0, 0};
    t[2] = {255, 255, 0};
    t[3] = {0, 255, 0};
    t[4] = {0, 255, 255};
    t[5] = {0, 0, 255};
    t[6] = {255, 0, 255};
    t[7] = {255, 255, 255};
    t[8] = {128, 128, 128};
    t[9] = {192, 192, 192};
    static constexpr int kValues[5] = {255, 165, 127, 76, 38};
    for (int i = 10; i < 250; ++i) {
        const int hue = (i / 10 - 1) * 15, v = kValues[(i % 10) / 2];
        const int low = (i % 2) ? v / 2 : 0;
        // The colour on the hue circle: the largest component v, the smallest `low`, the third
        // between them by the position within the 60-degree sector.
        const int sector = hue / 60;
        const double f = (hue % 60) / 60.0;
        const int rising = low + static_cast<int>((v - low) * f), falling = low + static_cast<int>((v - low) * (1 - f));
        switch (sector) {
        case 0: t[static_cast<std::size_t>(i)] = {v, rising, low}; break;
        case 1: t[static_cast<std::size_t>(i)] = {falling, v, low}; break;
        case 2: t[static_cast<std::size_t>(i)] = {low, v, rising}; break;
        case 3: t[static_cast<std::size_t>(i)] = {low, falling, v}; break;
        case 4: t[static_cast<std::size_t>(i)] = {rising, low, v}; break;
        default: t[static_cast<std::size_t>(i)] = {v, low, falling}; break;
        }
    }
    static constexpr int kGreys[6] = {51, 80, 105, 130, 190, 255};
    for (int i = 0; i < 6; ++i)
        t[static_cast<std::size_t>(250 + i)] = {kGreys[i], kGreys[i], kGreys[i]};
    return t;
}

} // namespace

int32_t DxfColourNumber(int32_t rgb)
{
    const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    if ((r == 0 && g == 0 && b == 0) || (r == 255 && g == 255 && b == 255))
        return 7;
    static const std::array<TRgb, 256> table = colourTable();
    int32_t best = 1;
    long bestDistance = -1;
    // 7 and 255 are white; the first of equally near colours wins, so the reader's own
    // numbers come before their repeats in the table.
    for (int32_t i = 1; i < 255; ++i) {
        if (i == 7)
            continue;
        const TRgb &c = table[static_cast<std::size_t>(i)];
        const long d = long(c.r - r) * (c.r - r) + long(c.g - g) * (c.g - g) + long(c.b - b) * (c.b - b);
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QByteArray DxfFormatReal(double value, int decimals)
{
    std::string out;
    appendReal(out, value, decimals);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size() - 2));
}

void DxfOpenWrite(TDxfFile &f, const QString &fileName)
{
    f.fileName = fileName;
    f.text.clear();
    f.open = true;
    f.staged.reset();
    if (!fileName.isEmpty()) {
        f.staged = std::make_unique<platform::StagedFile>(fileName);
        f.staged->open();
        f.text.reserve(kSpillAt + (std::size_t(1) << 16));
    } else {
        f.text.reserve(std::size_t(1) << 20);
    }
}

void DxfWriteHeader(TDxfFile &f)
{
    for (const char *s : {"0", "SECTION", "2", "HEADER", "9", "$LTSCALE", "40", "35", "0", "ENDSEC"})
        line(f, s);
}

void DxfBeginTables(TDxfFile &f)
{
    for (const char *s : {"0", "SECTION", "2", "TABLES"})
        line(f, s);
}

void DxfWriteLineTypeTable(TDxfFile &f)
{
    for (const char *s : {"0", "TABLE", "2", "LTYPE", "70", "1", "0", "LTYPE", "2", "CONTINUOUS", "70", "64", "3",
                          "LINEA CONTINUA", "72", "65", "73", "0", "40", "0.0", "0", "ENDTAB"})
        line(f, s);
}

void DxfBeginLayerTable(TDxfFile &f, int32_t count)
{
    for (const char *s : {"0", "TABLE", "2", "LAYER", "70"})
        line(f, s);
    integer(f, count);
    line(f, "0");
}

void DxfWriteLayer(TDxfFile &f, const QString &name, int32_t colour)
{
    line(f, "LAYER");
    line(f, "2");
    line(f, layerBytes(name));
    line(f, "70");
    line(f, "0");
    line(f, "62");
    integer(f, colour);
    line(f, "6");
    line(f, "CONTINUOUS");
    line(f, "0");
}

void DxfEndTable(TDxfFile &f) { line(f, "ENDTAB"); }

void DxfWriteStyleTable(TDxfFile &f, const QString &fontFile, double height)
{
    for (const char *s : {"0", "TABLE", "2", "STYLE", "70", "1", "0", "STYLE", "2", "STANDARD", "70", "64", "40",
                          "0.0", "41", "1.0", "50", "0.0", "71", "0"})
        line(f, s);
    real(f, "42", height);
    line(f, "3");
    text(f, fontFile);
    line(f, "0");
    line(f, "ENDTAB");
}

void DxfEndSection(TDxfFile &f)
{
    line(f, "0");
    line(f, "ENDSEC");
}

void DxfWriteBlocks(TDxfFile &f)
{
    for (const char *s : {"0", "SECTION", "2", "BLOCKS", "0", "ENDSEC"})
        line(f, s);
}

void DxfBeginEntities(TDxfFile &f)
{
    for (const char *s : {"0", "SECTION", "2", "ENTITIES", "0"})
        line(f, s);
}

void DxfWriteLine(TDxfFile &f, const QString &layer, double x1, double y1, double z1, double x2, double y2,
                  double z2)
{
    TPiece t(f);
    t.lit("LINE\r\n8\r\n");
    t.line(layerBytesOf(f, layer));
    t.point(10, x1, y1, z1);
    t.point(11, x2, y2, z2);
    t.lit("0\r\n");
    t.done();
}

void DxfWriteCircle(TDxfFile &f, const QString &layer, double x, double y, double z, double r)
{
    TPiece t(f);
    t.lit("CIRCLE\r\n8\r\n");
    t.line(layerBytesOf(f, layer));
    t.point(10, x, y, z);
    t.lit("40\r\n");
    t.real(r);
    t.lit("0\r\n");
    t.done();
}

void DxfWriteArc(TDxfFile &f, const QString &layer, double x, double y, double z, double r, double a1, double a2)
{
    TPiece t(f);
    t.lit("ARC\r\n8\r\n");
    t.line(layerBytesOf(f, layer));
    t.point(10, x, y, z);
    t.lit("40\r\n");
    t.real(r);
    t.lit("50\r\n");
    t.real(a1);
    t.lit("51\r\n");
    t.real(a2);
    t.lit("0\r\n");
    t.done();
}

void DxfWriteFace(TDxfFile &f, const QString &layer, const std::array<std::array<double, 3>, 4> &c,
                  int32_t edgeFlags, bool solid)
{
    TPiece t(f);
    if (solid)
        t.lit("SOLID\r\n8\r\n");
    else
        t.lit("3DFACE\r\n8\r\n");
    t.line(layerBytesOf(f, layer));
    // A solid's third and fourth corners go the other way round (its outline is a "Z").
    const int order[4] = {0, 1, solid ? 3 : 2, solid ? 2 : 3};
    for (int i = 0; i < 4; ++i)
        t.point(10 + i, c[order[i]][0], c[order[i]][1], c[order[i]][2]);
    if (!solid && edgeFlags > 0) {
        t.lit("70\r\n");
        t.integer(edgeFlags);
    }
    t.lit("0\r\n");
    t.done();
}

void DxfWritePoint(TDxfFile &f, const QString &layer, double x, double y, double z)
{
    TPiece t(f);
    t.lit("POINT\r\n8\r\n");
    t.line(layerBytesOf(f, layer));
    t.point(10, x, y, z);
    t.lit("0\r\n");
    t.done();
}

void DxfWriteText(TDxfFile &f, const QString &layer, const QString &text, double x, double y, double z, double height,
                  double angle)
{
    TPiece t(f);
    t.lit("TEXT\r\n8\r\n");
    t.line(layerBytesOf(f, layer));
    t.point(10, x, y, z);
    t.lit("40\r\n");
    t.real(height);
    t.lit("1\r\n");
    t.line(oneLine(text));
    t.lit("50\r\n");
    t.real(angle);
    t.lit("0\r\n");
    t.done();
}

void DxfWritePolylineHead(TDxfFile &f, int32_t flags, const QString &layer)
{
    TPiece t(f);
    t.lit("POLYLINE\r\n8\r\n");
    t.line(layerBytesOf(f, layer));
    t.lit("66\r\n1\r\n");
    if (flags & 8) {
        t.lit("10\r\n0.0\r\n20\r\n0.0\r\n30\r\n0.0\r\n70\r\n");
        t.integer(flags);
    }
    t.lit("0\r\n");
    t.done();
}

void DxfWriteVertex(TDxfFile &f, const QString &layer, int32_t flags, double bulge, double x, double y, double z)
{
    TPiece t(f);
    t.lit("VERTEX\r\n8\r\n");
    t.line(layerBytesOf(f, layer));
    t.point(10, x, y, z);
    t.lit("70\r\n");
    t.integer(flags);
    if (std::fabs(bulge) > 1e-10) {
        t.lit("42\r\n");
        t.real(bulge, 9);
    }
    t.lit("0\r\n");
    t.done();
}

void DxfWriteSeqEnd(TDxfFile &f, const QString &layer)
{
    TPiece t(f);
    t.lit("SEQEND\r\n8\r\n");
    t.line(layerBytesOf(f, layer));
    t.lit("0\r\n");
    t.done();
}

void DxfEndEntities(TDxfFile &f) { line(f, "ENDSEC"); line(f, "0"); }

void DxfWriteEof(TDxfFile &f, const QString &extentsLine)
{
    f.text.append("EOF\r\n");
    if (!extentsLine.isEmpty())
        f.text.append(platform::encode1252(extentsLine).toStdString());
    f.open = false;
    if (!f.staged) {
        QString error;
        const QByteArray bytes = QByteArray::fromRawData(f.text.data(), static_cast<qsizetype>(f.text.size()));
        if (!platform::writeFileAtomic(f.fileName, bytes, &error))
            throw EDrawingFile(error);
        f.text.clear();
        return;
    }
    // The rest of the text, then the file takes the target's place.
    const std::unique_ptr<platform::StagedFile> staged = std::move(f.staged);
    platform::FileFailure failure;
    const bool ok = staged->write(f.text.data(), static_cast<qint64>(f.text.size())) && staged->finish() &&
                    platform::commitStagedFiles({staged.get()}, &failure);
    f.text.clear();
    if (!ok) {
        if (staged->failure().error != 0)
            failure = staged->failure();
        throw EDrawingFile(platform::describeFileFailure(failure));
    }
}

} // namespace drawing
