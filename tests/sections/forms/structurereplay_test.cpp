// The items of the deck and tunnel drawings as the CAD server receives them: dimensions with
// their prefix, height, scale, decimals and type, the deck's block turned by its tilt.
#include "sections/core/SectionDrawing.h"
#include "sections/forms/SectionsCad.h"
#include "support/core/RecordingKelvast.h"

#include <gtest/gtest.h>

using namespace sections;

TEST(StructureReplay, DimensionsAndTurnedBlocksReachTheServer)
{
    TDrawItem dim;
    dim.kind = TDrawKind::Dimension;
    dim.x1 = 0.125;
    dim.y1 = 71.625;
    dim.x2 = 4.5;
    dim.y2 = 71.625;
    dim.text = QStringLiteral(" R ");
    dim.size = 0.2;
    dim.decimals = 3;
    dim.dimensionKind = -2;
    dim.layer = 16;
    TDrawItem block;
    block.kind = TDrawKind::Symbol;
    block.text = QStringLiteral("DECK");
    block.x1 = 0.5;
    block.y1 = 124.4575;
    block.rotation = -0.004;
    block.layer = 7;

    testsupport::TRecordingKelvast cad;
    cad.RealDecimals = 4;
    ReplayItems(&cad, {dim, block}, 2);
    const QStringList expected = {
        R"(traccia_quotatura(0.1250, 71.6250, 0.0000, 4.5000, 71.6250, 0.0000, " R ", "", 0.2000, 1.0000, 0.0000, false, 3, 16, -2, 2))",
        R"(Traccia_simbolo_danome("DECK", 7, "", "", "", 0.5000, 124.4575, 0.0000, 1.0000, 1.0000, 1.0000, -0.0040, 2))",
    };
    EXPECT_EQ(cad.Calls, expected);
}
