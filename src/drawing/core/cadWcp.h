// The drawing settings file (.WCP): layer table, colours, grid, text and dimension settings.
#pragma once

#include "foundation/core/TOPOGTYPES.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace drawing {

using foundation::TRpoint;

// Little-endian field access on a fixed-size byte image; accesses outside it read 0 and write
// nothing.
template <int N>
struct TByteImage {
    std::array<uint8_t, N> bytes{};

    int32_t int32At(int offset) const;
    void setInt32At(int offset, int32_t value);
    uint8_t byteAt(int offset) const { return inside(offset, 1) ? bytes[offset] : 0; }
    void setByteAt(int offset, uint8_t v)
    {
        if (inside(offset, 1))
            bytes[offset] = v;
    }
    bool operator==(const TByteImage &o) const { return bytes == o.bytes; }

protected:
    static bool inside(int offset, int size) { return offset >= 0 && offset + size <= N; }
};

// One 64-byte layer, stored raw in the .WCP file.
struct TLayerRecord : TByteImage<64> {
    static constexpr int kOffName = 0;
    static constexpr int kNameRoom = 40;
    static constexpr int kOffPenColour = 44;
    static constexpr int kOffPenStyle = 48;
    static constexpr int kOffPenWidth = 52;
    static constexpr int kOffBrushColour = 56;
    static constexpr int kOffBrushStyle = 60;
    static constexpr int kOffVisible = 61;

    // Length-prefixed, at most 40 characters; a longer stored length is taken as 40.
    QString name() const;
    void setName(const QString &name);
    int32_t penColour() const { return int32At(kOffPenColour); }
    void setPenColour(int32_t v) { setInt32At(kOffPenColour, v); }
    uint8_t penStyle() const { return bytes[kOffPenStyle]; }
    void setPenStyle(uint8_t v) { bytes[kOffPenStyle] = v; }
    int32_t penWidth() const { return int32At(kOffPenWidth); }
    void setPenWidth(int32_t v) { setInt32At(kOffPenWidth, v); }
    int32_t brushColour() const { return int32At(kOffBrushColour); }
    void setBrushColour(int32_t v) { setInt32At(kOffBrushColour, v); }
    uint8_t brushStyle() const { return bytes[kOffBrushStyle]; }
    void setBrushStyle(uint8_t v) { bytes[kOffBrushStyle] = v; }
    uint8_t visible() const { return bytes[kOffVisible]; }
    void setVisible(uint8_t v) { bytes[kOffVisible] = v; }
};
static_assert(sizeof(TLayerRecord) == 64);

using TLayerTable = std::array<TLayerRecord, 1000>;
static_assert(sizeof(TLayerTable) == 64000);

// The 60-byte font description the settings file stores (the Windows LOGFONTA layout: five
// int32, eight bytes, a 32-byte NUL-terminated face name).
struct TLogFontA : TByteImage<60> {
    static constexpr int kOffHeight = 0;
    static constexpr int kOffWidth = 4;
    static constexpr int kOffEscapement = 8;
    static constexpr int kOffOrientation = 12;
    static constexpr int kOffWeight = 16;
    static constexpr int kOffItalic = 20;
    static constexpr int kOffPitchAndFamily = 27;
    static constexpr int kOffFaceName = 28;
    static constexpr int kFaceNameSize = 32;

    int32_t height() const { return int32At(kOffHeight); }
    void setHeight(int32_t v) { setInt32At(kOffHeight, v); }
    int32_t escapement() const { return int32At(kOffEscapement); }
    void setEscapement(int32_t v) { setInt32At(kOffEscapement, v); }
    uint8_t pitchAndFamily() const { return bytes[kOffPitchAndFamily]; }
    void setPitchAndFamily(uint8_t v) { bytes[kOffPitchAndFamily] = v; }
    // Up to the first NUL within the 32 bytes (all 32 when there is none).
    QString faceName() const;
    // Cut to 31 characters; the rest of the field is zeroed.
    void setFaceName(const QString &name);

    // Height -44, pitch and family 18, "Courier New", everything else 0.
    static TLogFontA defaultFont();
};
static_assert(sizeof(TLogFontA) == 60);

// Everything the settings file holds, in file order.
struct TWcpSettings {
    TLayerTable layers{};
    int32_t backgroundColour = 0;
    int32_t foregroundColour = 0;
    double gridStep = 10;
    double defaultTextHeight = 1;
    TLogFontA defaultFont = TLogFontA::defaultFont();
    int32_t dimDecimals = 2;
    double dimScale = 1;
    double dxfReadScale = 1;
    double halfTurn = 180;
    TRpoint rasterOrigin{-100, -100, 0};
    double rasterScale = 1;
    uint8_t showRaster = 0;
};

inline constexpr int kWcpFileSize = 64225;
inline constexpr char kWcpIdentification[] = "Default Cad";

// The whole file: the 80-byte identification, then every field in order.
QByteArray EncodeWcp(const TWcpSettings &settings);
// False (settings untouched) when the identification differs or the file is shorter than it.
// Otherwise every field the bytes hold whole is read; fields beyond a short file's end keep
// their values.
bool DecodeWcp(const QByteArray &bytes, TWcpSettings &settings);

// Settings a drawing cannot work with: a real that is not finite, or 0 for the grid step, the
// half turn or a scale (each divides or multiplies every coordinate it meets). Each such value
// of `read` is put back to its value in `kept`; the answer names every refused setting with the
// value read, in the program's language (empty when all are usable).
QStringList KeepUsableWcpValues(TWcpSettings &read, const TWcpSettings &kept);

} // namespace drawing
