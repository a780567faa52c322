// The drawing settings file (.WCP): layer table, colours, grid, text and dimension settings.
#include "drawing/core/cadWcp.h"

#include "drawing/core/NRPTraduci.h"
#include "platform/core/textfile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace drawing {

// Assembles the value from the highest byte down, so it does not depend on the host's byte order:
// bytes 2C 01 00 00 give 0, 0, 1, then 0x12C = 300. An offset without four bytes inside the image
// reads 0.
template <int N>
int32_t TByteImage<N>::int32At(int offset) const
{
    if (!inside(offset, 4))
        return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | bytes[offset + i];
    return static_cast<int32_t>(v);
}

template <int N>
void TByteImage<N>::setInt32At(int offset, int32_t value)
{
    // A write that does not fit whole is dropped, so a field is never half written.
    if (!inside(offset, 4))
        return;
    // Shifting an unsigned copy keeps negative values well defined: -44 is stored as D4 FF FF FF.
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i, v >>= 8)
        bytes[offset + i] = static_cast<uint8_t>(v & 0xFF);
}

// The member bodies live in this source file, so other files can link only against the sizes
// instantiated here; another image size needs its own line.
template struct TByteImage<64>;
template struct TByteImage<60>;

QString TLayerRecord::name() const
{
    // The stored length is capped at the field's room, so a damaged length byte cannot lead the
    // read past the name.
    const int n = std::min<int>(bytes[kOffName], kNameRoom);
    return platform::decode1252(QByteArray(reinterpret_cast<const char *>(bytes.data() + 1), n));
}

void TLayerRecord::setName(const QString &name)
{
    // The cut is made after encoding, where one character is one byte, so it cannot split a
    // character. Bytes behind a shorter new name keep their old content; the length byte hides
    // them from name().
    QByteArray e = platform::encode1252(name);
    if (e.size() > kNameRoom)
        e.truncate(kNameRoom);
    bytes[kOffName] = static_cast<uint8_t>(e.size());
    std::memcpy(bytes.data() + 1, e.constData(), e.size());
}

QString TLogFontA::faceName() const
{
    const char *p = reinterpret_cast<const char *>(bytes.data() + kOffFaceName);
    // Without a zero byte in the field the search ends at the field's end, and the whole field is
    // the name.
    const int n = static_cast<int>(std::find(p, p + kFaceNameSize, '\0') - p);
    return platform::decode1252(QByteArray(p, n));
}

void TLogFontA::setFaceName(const QString &name)
{
    QByteArray e = platform::encode1252(name);
    // One byte stays free for the terminating zero; clearing the field first removes the tail of a
    // longer previous name.
    if (e.size() > kFaceNameSize - 1)
        e.truncate(kFaceNameSize - 1);
    std::memset(bytes.data() + kOffFaceName, 0, kFaceNameSize);
    std::memcpy(bytes.data() + kOffFaceName, e.constData(), e.size());
}

TLogFontA TLogFontA::defaultFont()
{
    TLogFontA f;
    f.setHeight(-44);
    f.setPitchAndFamily(18);
    f.setFaceName(QStringLiteral("Courier New"));
    return f;
}

namespace {

// Appends with no padding or offsets, so the order of the calls is the file layout.
class Writer
{
public:
    explicit Writer(QByteArray &out) : m_out(out) {}
    void raw(const uint8_t *p, int n) { m_out.append(reinterpret_cast<const char *>(p), n); }
    void int32(int32_t v)
    {
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i, u >>= 8)
            m_out.append(static_cast<char>(u & 0xFF));
    }
    void real(double d)
    {
        // The bit pattern goes out low byte first: 1.0 becomes six zero bytes, then F0 3F.
        uint64_t u = std::bit_cast<uint64_t>(d);
        for (int i = 0; i < 8; ++i, u >>= 8)
            m_out.append(static_cast<char>(u & 0xFF));
    }
    void byte(uint8_t b) { m_out.append(static_cast<char>(b)); }

private:
    QByteArray &m_out;
};

// Reads fields in order; a field the bytes do not hold whole is left as it was.
class Reader
{
public:
    explicit Reader(const QByteArray &in, int pos) : m_in(in), m_pos(pos) {}
    bool raw(uint8_t *p, int n)
    {
        // Once a field is cut off, every later field lies beyond the end too.
        if (m_cut || !has(n)) {
            // The mark must stick: with 5 bytes left a real fails, and without it the next int32
            // would take 4 of those bytes as its own value.
            m_cut = true;
            return false;
        }
        std::memcpy(p, m_in.constData() + m_pos, n);
        m_pos += n;
        return true;
    }
    void int32(int32_t &v)
    {
        uint8_t b[4];
        if (!raw(b, 4))
            return;
        v = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    void real(double &d)
    {
        uint8_t b[8];
        if (!raw(b, 8))
            return;
        uint64_t u = 0;
        for (int i = 7; i >= 0; --i)
            u = (u << 8) | b[i];
        d = std::bit_cast<double>(u);
    }
    void byte(uint8_t &v) { raw(&v, 1); }

private:
    bool has(int n) const { return m_pos + n <= m_in.size(); }
    const QByteArray &m_in;
    int m_pos;
    bool m_cut = false;
};

} // namespace

// The field order here must match DecodeWcp, since nothing in the file names a field. After the
// layers come 145 bytes. A new field belongs at the end, where shorter files simply leave it
// unset.
QByteArray EncodeWcp(const TWcpSettings &s)
{
    QByteArray out;
    out.reserve(kWcpFileSize);
    const int idLength = int(sizeof(kWcpIdentification)) - 1;
    out.append(static_cast<char>(idLength));
    out.append(kWcpIdentification, idLength);
    // Zeros fill the block to 80 bytes, so the layers start at offset 80 whatever the
    // identification's length: 20 characters would take 59 zeros.
    out.append(QByteArray(80 - 1 - idLength, '\0'));
    Writer w(out);
    for (const TLayerRecord &l : s.layers)
        w.raw(l.bytes.data(), 64);
    w.int32(s.backgroundColour);
    w.int32(s.foregroundColour);
    w.real(s.gridStep);
    w.real(s.defaultTextHeight);
    w.raw(s.defaultFont.bytes.data(), 60);
    w.int32(s.dimDecimals);
    w.real(s.dimScale);
    w.real(s.dxfReadScale);
    w.real(s.halfTurn);
    w.real(s.rasterOrigin.x);
    w.real(s.rasterOrigin.y);
    w.real(s.rasterOrigin.z);
    w.real(s.rasterScale);
    w.byte(s.showRaster);
    return out;
}

// Returns false, with `s` untouched, only when the 80-byte block is short or its identification
// differs. A file that ends later still returns true and the fields it lacks keep their values, so
// the caller fills `s` beforehand. With 100 bytes, the 20 after the block hold no whole layer and
// nothing changes.
bool DecodeWcp(const QByteArray &bytes, TWcpSettings &s)
{
    const int idLength = int(sizeof(kWcpIdentification)) - 1;
    if (bytes.size() < 80 || static_cast<uint8_t>(bytes[0]) != idLength ||
        bytes.mid(1, idLength) != QByteArray(kWcpIdentification, idLength))
        return false;
    Reader r(bytes, 80);
    for (TLayerRecord &l : s.layers) {
        TLayerRecord read;
        if (r.raw(read.bytes.data(), 64))
            l = read;
    }
    r.int32(s.backgroundColour);
    r.int32(s.foregroundColour);
    r.real(s.gridStep);
    r.real(s.defaultTextHeight);
    TLogFontA font;
    if (r.raw(font.bytes.data(), 60))
        s.defaultFont = font;
    r.int32(s.dimDecimals);
    r.real(s.dimScale);
    r.real(s.dxfReadScale);
    r.real(s.halfTurn);
    r.real(s.rasterOrigin.x);
    r.real(s.rasterOrigin.y);
    r.real(s.rasterOrigin.z);
    r.real(s.rasterScale);
    r.byte(s.showRaster);
    return true;
}

// Replaces unusable reals in `read` with those of `kept` and returns one "name = value" line for
// each. Layers, colours, font and the decimals count are not checked, nor are the values of
// `kept`.
QStringList KeepUsableWcpValues(TWcpSettings &read, const TWcpSettings &kept)
{
    QStringList refused;
    auto check = [&](double &value, double keptValue, bool zeroRefused, const char *name) {
        // Refuses NaN and infinities everywhere, and zero (also -0.0) only where asked; negative
        // values pass. A grid step of 0 is replaced, a text height of 0 stays.
        if (std::isfinite(value) && !(zeroRefused && value == 0.0))
            return;
        // The line is built before the value is overwritten, so it shows what the file held.
        refused.append(TranslateText(QString::fromUtf8(name)) + QStringLiteral(" = ") + QString::number(value));
        value = keptValue;
    };
    check(read.gridStep, kept.gridStep, true, "passo della griglia");
    check(read.defaultTextHeight, kept.defaultTextHeight, false, "altezza del testo");
    check(read.dimScale, kept.dimScale, true, "scala delle quote");
    check(read.dxfReadScale, kept.dxfReadScale, true, "scala di lettura DXF");
    check(read.halfTurn, kept.halfTurn, true, "angolo piatto");
    // Zero is an ordinary coordinate, so the origin is tested only for being finite.
    check(read.rasterOrigin.x, kept.rasterOrigin.x, false, "origine X dell'immagine di sfondo");
    check(read.rasterOrigin.y, kept.rasterOrigin.y, false, "origine Y dell'immagine di sfondo");
    check(read.rasterOrigin.z, kept.rasterOrigin.z, false, "origine Z dell'immagine di sfondo");
    check(read.rasterScale, kept.rasterScale, true, "scala dell'immagine di sfondo");
    return refused;
}

} // namespace drawing
