/*
 * Exercises the fixed-size settings file in both directions, then the filter applied to its
 * numbers. A reference file is decoded and encoded again to prove that nothing is lost, and an
 * encoded setting is cut at chosen lengths to show which fields survive. DecodeWcp writes into
 * settings the caller already holds, so a field missing from the bytes keeps its earlier value.
 * KeepUsableWcpValues compares two such settings, the ones read and the ones to fall back on.
 */
#include "drawing/core/cadWcp.h"
#include "support/core/testsupport.h"

#include <gtest/gtest.h>
#include <limits>

using namespace drawing;

TEST(cadWcp, ReadsTheReferenceSettingsFile)
{
    const QByteArray bytes = testsupport::readBytes(testsupport::dataPath(QStringLiteral("drawing/DEFAULT.WCP")));
    ASSERT_EQ(bytes.size(), kWcpFileSize);
    TWcpSettings s;
    // Preset to values the file does not hold, so the checks below prove that decoding overwrote
    // them.
    s.gridStep = 99;
    s.backgroundColour = 5;
    ASSERT_TRUE(DecodeWcp(bytes, s));
    EXPECT_EQ(s.gridStep, 10);
    EXPECT_EQ(s.backgroundColour, 0);
    EXPECT_EQ(s.foregroundColour, 0xFFFFFF);
    EXPECT_EQ(s.layers[999].name(), QStringLiteral("COMMENTI"));
    EXPECT_EQ(s.layers[6].penColour(), 0x80FF80);
    EXPECT_EQ(s.defaultFont.height(), -44);
    EXPECT_EQ(s.defaultFont.faceName(), QStringLiteral("Courier New"));
    EXPECT_EQ(s.rasterOrigin.x, -100);
    // Written back unchanged.
    EXPECT_EQ(EncodeWcp(s), bytes);
}

TEST(cadWcp, IdentificationAndShortFiles)
{
    TWcpSettings original;
    original.gridStep = 2.5;
    original.dimDecimals = 4;
    original.showRaster = 1;
    original.layers[3].setName(QStringLiteral("STRADA"));
    const QByteArray full = EncodeWcp(original);
    ASSERT_EQ(full.size(), kWcpFileSize);
    // The identification is a length byte, 11 characters and zeros up to byte 79; layer records of
    // 64 bytes follow from offset 80.
    EXPECT_EQ(full[0], 11);
    EXPECT_EQ(full.mid(1, 11), QByteArray("Default Cad"));
    EXPECT_EQ(full.mid(12, 68), QByteArray(68, '\0'));
    EXPECT_EQ(static_cast<uint8_t>(full[64224]), 1);

    struct Case {
        int size;
        bool read;
        double grid;
        int32_t decimals;
        QString layer3;
    };
    // A field is taken only when all its bytes are present. Layer 3 starts at 80 + 64 * 3 = 272,
    // so a cut 10 bytes later leaves its name at the preset "3"; 79 bytes do not even hold the
    // identification, and the decode returns false.
    const Case cases[] = {
        {kWcpFileSize, true, 2.5, 4, QStringLiteral("STRADA")},
        {64096, true, 2.5, 2, QStringLiteral("STRADA")}, // cut after the grid step
        {64090, true, 10, 2, QStringLiteral("STRADA")},  // cut inside the grid step
        {80 + 64 * 3 + 10, true, 10, 2, QStringLiteral("3")},
        {79, false, 10, 2, QStringLiteral("3")},
    };
    for (const Case &c : cases) {
        TWcpSettings s;
        s.layers[3].setName(QStringLiteral("3"));
        EXPECT_EQ(DecodeWcp(full.left(c.size), s), c.read) << c.size;
        EXPECT_EQ(s.gridStep, c.grid) << c.size;
        EXPECT_EQ(s.dimDecimals, c.decimals) << c.size;
        EXPECT_EQ(s.layers[3].name(), c.layer3) << c.size;
    }
    QByteArray other = full;
    // One wrong length byte is enough to refuse a file of full size, and the default grid step of
    // 10 stays.
    other[0] = 10;
    TWcpSettings s;
    EXPECT_FALSE(DecodeWcp(other, s));
    EXPECT_EQ(s.gridStep, 10);
}

TEST(cadWcp, LayerNamesAndFaceNamesStayInTheirFields)
{
    TLayerRecord l;
    l.bytes.fill('n');
    l.bytes[0] = 200; // a length larger than the 40-character field
    EXPECT_EQ(l.name().size(), 40);
    l.setName(QString(60, u'x'));
    EXPECT_EQ(l.bytes[0], 40);
    // Byte 41 is the first after the length byte and the 40 characters, so a longer name must
    // leave it alone.
    EXPECT_EQ(l.bytes[41], 'n');
    TLogFontA f;
    f.bytes.fill('a');
    EXPECT_EQ(f.faceName().size(), 32);
    f.setFaceName(QString(50, u'z'));
    // Reading accepts all 32 bytes without a terminator, while writing keeps the last one for the
    // zero: 50 characters become 31.
    EXPECT_EQ(f.faceName().size(), 31);
    EXPECT_EQ(f.bytes[59], 0);
}

// Mended: a settings file holding NaN, infinity or 0 as a scale was taken as it stood, and every
// later DXF import put all coordinates at 0. Such values are refused and the kept ones stay.
TEST(cadWcp, UnusableValuesAreRefusedAndTheKeptOnesStay)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    TWcpSettings kept;
    kept.gridStep = 7;
    TWcpSettings read = kept;
    read.dxfReadScale = nan;
    read.gridStep = 0;
    read.halfTurn = 0;
    read.dimScale = -inf;
    read.rasterScale = 0;
    read.rasterOrigin.y = inf;
    read.defaultTextHeight = 0; // no scale: a text height of 0 is the user's to choose
    // The names come back in an order of the function's own, not in the order of the assignments
    // above.
    const QStringList refused = KeepUsableWcpValues(read, kept);
    EXPECT_EQ(refused, QStringList({"passo della griglia = 0", "scala delle quote = -inf", "scala di lettura DXF = nan",
                                    "angolo piatto = 0", "origine Y dell'immagine di sfondo = inf",
                                    "scala dell'immagine di sfondo = 0"}));
    EXPECT_EQ(read.dxfReadScale, 1);
    EXPECT_EQ(read.gridStep, 7);
    EXPECT_EQ(read.halfTurn, 180);
    EXPECT_EQ(read.dimScale, 1);
    EXPECT_EQ(read.rasterScale, 1);
    EXPECT_EQ(read.rasterOrigin.y, -100);
    EXPECT_EQ(read.defaultTextHeight, 0);

    TWcpSettings good = kept;
    // Only zero and non-finite numbers are refused here: an unusual half turn or a negative scale
    // passes.
    good.halfTurn = 200;
    good.dxfReadScale = -0.001;
    EXPECT_TRUE(KeepUsableWcpValues(good, kept).isEmpty());
    EXPECT_EQ(good.halfTurn, 200);
}
