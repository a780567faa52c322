/*
 * Checks both directions of a text script for drawing commands: points become semicolon-separated
 * lines, and such lines are run to put shapes back into a drawing. A fake drawing stands behind
 * the window under test. The recorder takes view points and writes world coordinates, the
 * interpreter goes the other way, and the fake turns what it receives back to world before keeping
 * it in `stored`. Polygon and hatch points are not passed as arguments but travel through the
 * shared input buffer, which must be filled from slot 1 before the call.
 */
#include "cadserver/window/d_editor_comandi.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <vector>

using namespace kelvast;

namespace {

// One stored shape, with its points in world coordinates. The meaning of a, b and c depends on
// kind: height, rotation and opacity for TEXT, fill layer, pattern and step for HATCH, text size,
// scale and offset for QUOTA, the x and y scale for INSERT_SIMBOLO, and the text size in a for
// POLYGON.
struct TStored {
    QString kind;
    std::vector<TRpoint> points;
    int32_t layer = 0;
    QString text;
    double a = 0, b = 0, c = 0;
    bool mirrorX = false, mirrorY = false;
};

// A drawing whose view frame is the world turned a quarter turn about z, so that every point
// visibly passes both transforms.
class TFakeDrawing final : public IScriptDrawing
{
public:
    std::vector<TStored> stored;
    // Slot 0 stays unused by polygons and hatches, so 64 slots hold at most 63 of their points.
    std::vector<TRpoint> buffer = std::vector<TRpoint>(64);
    // Set to false to play a drawing that has no polygon support.
    bool offerPolygon = true;

    // World (100, -2.5) becomes view (2.5, 100), and ViewToWorld turns it back. The braces build a
    // new point before p is assigned, so p.x is still the old value when it is read.
    void WorldToView(TRpoint &p) const override { p = {-p.y, p.x, p.z}; }
    void ViewToWorld(TRpoint &p) const override { p = {p.y, -p.x, p.z}; }
    int InputPointCapacity() const override { return static_cast<int>(buffer.size()); }
    // The index is not checked here: it must lie between 0 and InputPointCapacity() - 1.
    TRpoint InputPoint(int i) const override { return buffer[static_cast<size_t>(i)]; }
    void SetInputPoint(int i, const TRpoint &p) override { buffer[static_cast<size_t>(i)] = p; }
    // Works on a copy, so the const points handed to the Store methods can be passed straight in.
    TRpoint world(TRpoint p) const
    {
        ViewToWorld(p);
        return p;
    }

    bool StoreLine(const TRpoint &p1, const TRpoint &p2, int32_t layer) override
    {
        stored.push_back({"LINE", {world(p1), world(p2)}, layer, {}});
        return true;
    }
    bool StoreSolid(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer) override
    {
        stored.push_back({"SOLID", {world(p1), world(p2), world(p3), world(p4)}, layer, {}});
        return true;
    }
    bool StoreArc(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer) override
    {
        stored.push_back({"ARC", {world(p1), world(p2), world(p3)}, layer, {}});
        return true;
    }
    bool StoreCircle(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer) override
    {
        stored.push_back({"CIRCLE", {world(p1), world(p2), world(p3)}, layer, {}});
        return true;
    }
    bool StoreText(const TRpoint &p, int32_t layer, const QString &text, double height, double rotation, bool opaque) override
    {
        // Opacity is kept as 1 or 0 because c is a double.
        stored.push_back({"TEXT", {world(p)}, layer, text, height, rotation, opaque ? 1.0 : 0.0});
        return true;
    }
    bool StorePolygon(int n, const QString &text, double textSize, int32_t layer) override
    {
        // Returning false is how a drawing says it cannot store this kind; the interpreter then
        // counts the line as unavailable.
        if (!offerPolygon)
            return false;
        TStored s{"POLYGON", {}, layer, text, textSize};
        for (int i = 1; i <= n; ++i)
            s.points.push_back(world(buffer[static_cast<size_t>(i)]));
        stored.push_back(s);
        return true;
    }
    bool StoreHatch(int n, int32_t outlineLayer, int32_t fillLayer, int32_t pattern, double step) override
    {
        // The outline layer takes the common layer field; fill layer and pattern go into doubles,
        // which hold an int32_t exactly.
        TStored s{"HATCH", {}, outlineLayer, QString(), double(fillLayer), double(pattern), step};
        for (int i = 1; i <= n; ++i)
            s.points.push_back(world(buffer[static_cast<size_t>(i)]));
        stored.push_back(s);
        return true;
    }
    // The unnamed arguments, two strings and the two doubles after sy, are dropped, so no test can
    // check them through this fake.
    bool InsertSymbol(const QString &symbol, int32_t layer, const QString &, const QString &, const TRpoint &p, double sx, double sy,
                      double, double, bool mirrorX, bool mirrorY) override
    {
        TStored s{"INSERT_SIMBOLO", {world(p)}, layer, symbol, sx, sy};
        s.mirrorX = mirrorX;
        s.mirrorY = mirrorY;
        stored.push_back(s);
        return true;
    }
    bool StoreDimension(const TRpoint &p1, const TRpoint &p2, const QString &prefix, const QString &, double textSize, double scale,
                        double offset, int32_t, int32_t layer, int32_t) override
    {
        stored.push_back({"QUOTA", {world(p1), world(p2)}, layer, prefix, textSize, scale, offset});
        return true;
    }
};

// Gives the view point a caller of the recorder would pass for world point p. A result in world
// coordinates then proves that the recorder converted it.
TRpoint view(const TFakeDrawing &d, TRpoint p)
{
    d.WorldToView(p);
    return p;
}

} // namespace

// Records one line of each of the nine kinds and compares the text. A real has a sign or blank,
// one digit, the point, 14 decimals, E, the exponent's sign and four digits: 1+1+1+14+1+1+4 = 23
// characters.
TEST(ScriptRecorder, WritesEveryLineKindWithTwentyThreeCharacterRealsInWorldCoordinates)
{
    TFakeDrawing d;
    Tform_nrpCadInterprete w(nullptr, &d);
    const QString line = w.RecordLine(view(d, {0, 0, 0}), view(d, {100, -2.5, 1e-7}), 3);
    EXPECT_EQ(line, QStringLiteral("LINE;3; 0.00000000000000E+0000; 0.00000000000000E+0000; 0.00000000000000E+0000;"
                                   " 1.00000000000000E+0002;-2.50000000000000E+0000; 1.00000000000000E-0007"));
    // The text of 100 characters must come out cut to 80. TEXT also writes its point before the
    // layer, where LINE writes the layer first.
    const QString text = w.RecordText(view(d, {1, 2, 3}), 5, QString(100, u'x'), 2.5, 45, true);
    EXPECT_EQ(text, QStringLiteral("TEXT; 1.00000000000000E+0000; 2.00000000000000E+0000; 3.00000000000000E+0000;5;") + QString(80, u'x')
                        + QStringLiteral("; 2.50000000000000E+0000; 4.50000000000000E+0001;1"));
    d.SetInputPoint(1, view(d, {0, 0, 0}));
    d.SetInputPoint(2, view(d, {1, 0, 0}));
    d.SetInputPoint(3, view(d, {0, 1, 0}));
    // The fourth point repeats the first, so this triangle counts as four points.
    d.SetInputPoint(4, view(d, {0, 0, 0}));
    const QString polygon = w.RecordPolygon(4, QStringLiteral("P1"), 0.5, 7);
    EXPECT_TRUE(polygon.startsWith(QStringLiteral("POLYGON;7;P1; 5.00000000000000E-0001;4; 0.00000000000000E+0000;")));
    // Five leading fields (keyword, layer, text, size, count) need 4 separators, and each of the 4
    // x 3 coordinates adds one more in front of it.
    EXPECT_EQ(polygon.count(u';'), 4 + 12);
    const QString hatch = w.RecordHatch(4, 1, 2, 3, 0.25);
    EXPECT_TRUE(hatch.startsWith(QStringLiteral("HATCH;1;2;3; 2.50000000000000E-0001;4;")));
    const QString symbol =
        w.RecordInsertSymbol(QStringLiteral("ALBERO"), 4, QStringLiteral("NOME"), QStringLiteral("P12"), view(d, {10, 20, 0}), 2, 2, 1, 90);
    EXPECT_EQ(symbol, QStringLiteral("INSERT_SIMBOLO;4;ALBERO;NOME;P12; 1.00000000000000E+0001; 2.00000000000000E+0001;"
                                     " 0.00000000000000E+0000; 2.00000000000000E+0000; 2.00000000000000E+0000; 1.00000000000000E+0000;"
                                     " 9.00000000000000E+0001"));
    const QString dim = w.RecordDimension(view(d, {0, 0, 0}), view(d, {10, 0, 0}), QStringLiteral("L="), QStringLiteral(" m"), 1.5, 100,
                                          2, 3, 9, 1);
    EXPECT_TRUE(dim.endsWith(QStringLiteral(";L=; m; 1.50000000000000E+0000; 1.00000000000000E+0002; 2.00000000000000E+0000;3;9;1")));
    EXPECT_TRUE(w.RecordArc(view(d, {0, 0, 0}), view(d, {1, 1, 0}), view(d, {2, 0, 0}), 1).startsWith(QStringLiteral("ARC;1;")));
    EXPECT_TRUE(w.RecordCircle(view(d, {0, 0, 0}), view(d, {1, 1, 0}), view(d, {2, 0, 0}), 1).startsWith(QStringLiteral("CIRCLE;1;")));
    EXPECT_TRUE(w.RecordSolid(view(d, {0, 0, 0}), view(d, {1, 0, 0}), view(d, {1, 1, 0}), view(d, {0, 1, 0}), 1)
                    .startsWith(QStringLiteral("SOLID;1;")));
    // Every line went to the recorded text, each ended by CR LF.
    EXPECT_EQ(w.RecordedText().count(QStringLiteral("\r\n")), 9);
    // The LINE was recorded first, so finding it at the front shows that later records were
    // appended.
    EXPECT_TRUE(w.RecordedText().startsWith(line + QStringLiteral("\r\n")));
    // Every real field is exactly 23 characters.
    const QRegularExpression real(QStringLiteral("^[ -]\\d\\.\\d{14}E[+-]\\d{4}$"));
    // The first two fields are the keyword and the integer layer; the reals start at the third.
    for (const QString &f : line.split(u';').mid(2))
        EXPECT_TRUE(real.match(f).hasMatch()) << f.toStdString();
}

// The coordinates of a have at most 15 significant digits, just what one digit plus 14 decimals
// can hold. The trip through text therefore loses nothing, and the tolerance only has to cover
// rounding.
TEST(ScriptInterpreter, PlaysBackWhatWasRecordedAtTheSameWorldPositions)
{
    TFakeDrawing d;
    Tform_nrpCadInterprete w(nullptr, &d);
    const TRpoint a{123.456789012345, -9876.54321098765, 0.1}, b{1e-5, 3.0e6, -2};
    w.RecordLine(view(d, a), view(d, b), 2);
    for (int i = 1; i <= 4; ++i)
        d.SetInputPoint(i, view(d, {double(i), double(i * i), 0}));
    // Replaces (4, 16) with the first point (1, 1) to close the ring; the hatch below uses the
    // same four slots.
    d.SetInputPoint(4, d.InputPoint(1));
    w.RecordPolygon(4, QStringLiteral("T"), 1, 3);
    w.RecordHatch(4, 1, 2, 31, 0.5);
    const TScriptRunResult r = w.RunScript(w.RecordedText());
    EXPECT_EQ(r.stored, 3);
    ASSERT_EQ(d.stored.size(), 3u);
    EXPECT_NEAR(d.stored[0].points[0].x, a.x, 1e-15 * std::fabs(a.x));
    EXPECT_NEAR(d.stored[0].points[0].y, a.y, 1e-15 * std::fabs(a.y));
    EXPECT_NEAR(d.stored[0].points[1].y, b.y, 1e-15 * b.y);
    // Index 2 in the stored shape is input slot 3, the point (3, 9), since the slots count from 1.
    EXPECT_NEAR(d.stored[1].points[2].y, 9, 1e-14);
    EXPECT_EQ(d.stored[1].points.size(), 4u);
    EXPECT_EQ(d.stored[2].kind, QStringLiteral("HATCH"));
    EXPECT_EQ(d.stored[2].b, 31);
}

// The run transform subtracts the origin, scales and mirrors. With origin (5, 5) and scale 2, the
// point (10, 20) gives (5 x 2, 15 x 2) = (10, 30): the origin is not added back.
TEST(ScriptInterpreter, AppliesTheRunTransform)
{
    TFakeDrawing d;
    Tform_nrpCadInterprete w(nullptr, &d);
    // The line ends are a lone CR, a lone LF and CR LF, and the first keyword is in lower case.
    // All four lines must still run.
    const QString script = QStringLiteral("line;1;10;20;0;0;0;0\r"
                                          "TEXT;10;20;0;1;abc;2;30;0\n"
                                          "QUOTA;0;0;0;10;0;0;L=;m;1;100;2;2;4;1\r\n"
                                          "INSERT_SIMBOLO;1;S;F;V;10;20;0;1;1;1;0\n");
    // Here mx changes the sign of y and my that of x; expected is where the point (10, 20, 0) has
    // to land.
    struct TCase {
        TRpoint origin;
        double s;
        bool mx, my;
        TRpoint expected;
    } cases[] = {
        {{0, 0, 0}, 1, true, false, {10, -20, 0}},
        {{0, 0, 0}, 1, false, true, {-10, 20, 0}},
        {{5, 5, 0}, 2, false, false, {10, 30, 0}},
    };
    for (const TCase &c : cases) {
        d.stored.clear();
        w.SetRunTransform(c.origin, c.s, c.s, c.s, c.mx, c.my);
        EXPECT_EQ(w.RunScript(script).stored, 4);
        ASSERT_EQ(d.stored.size(), 4u);
        EXPECT_NEAR(d.stored[0].points[0].x, c.expected.x, 1e-12);
        EXPECT_NEAR(d.stored[0].points[0].y, c.expected.y, 1e-12);
        EXPECT_DOUBLE_EQ(d.stored[1].a, 2 * c.s); // text height times sx
        EXPECT_DOUBLE_EQ(d.stored[1].b, 30);      // rotation unchanged
        EXPECT_DOUBLE_EQ(d.stored[2].a, 1 * c.s); // dimension text size times sx
        // The dimension scale shrinks as the points move apart: at scale 2 the length 10 becomes
        // 20 and 100 becomes 50, so their product stays 1000.
        EXPECT_DOUBLE_EQ(d.stored[2].b, 100 / c.s);
        EXPECT_DOUBLE_EQ(d.stored[2].c, 2 * c.s);
        // Each flag mirrors the symbol across the axis it mirrors points across.
        EXPECT_EQ(d.stored[3].mirrorX, c.my);
        EXPECT_EQ(d.stored[3].mirrorY, c.mx);
        EXPECT_DOUBLE_EQ(d.stored[3].a, c.s);
    }
}

TEST(ScriptInterpreter, SkipsLinesItCannotReadAndRunsTheOthers)
{
    TFakeDrawing d;
    Tform_nrpCadInterprete w(nullptr, &d);
    // Each line is run alone, so one bad line cannot hide behind another. The count in a POLYGON
    // or HATCH line fixes its length: 4 points mean 5 + 12 = 17 fields.
    const char *const lines[] = {
        "LINE;1;0;0;0;100;100;abc",                                 // a number that does not read
        "LINE;1;0;0;0;100;100",                                     // too short
        "POLYGON;1;T;1;4;0;0;0;1;0;0;1;1;0;0;0;0;9",                // one field too many
        "POLYGON;1;T;1;3;0;0;0;1;0;0;0;0;0",                        // fewer than four points
        "HATCH;1;2;3;0.5;4;0;0;0;1;0;0;1;x;0;0;0;0",                // a point that does not read
        "CIRCLE;1;0;0;0;1;1",                                       // too short
        "FOO;1;2;3",                                                // unknown keyword
        "",
        "   ",
    };
    for (const char *line : lines) {
        d.stored.clear();
        const TScriptRunResult r = w.RunScript(QString::fromLatin1(line));
        EXPECT_TRUE(d.stored.empty()) << line;
        EXPECT_EQ(r.stored, 0) << line;
    }
    // A LINE with a ninth field stores the line and ignores the field.
    d.stored.clear();
    EXPECT_EQ(w.RunScript(QStringLiteral("LINE;1;0;0;0;100;100;0;extra")).stored, 1);
    // A kind the drawing cannot store in this build is counted, not hidden.
    d.offerPolygon = false;
    // This line is well formed, so it reaches StorePolygon and the refusal comes from the drawing.
    // That is what separates an unavailable line from an unreadable one.
    const TScriptRunResult r = w.RunScript(QStringLiteral("POLYGON;1;T;1;4;0;0;0;1;0;0;1;1;0;0;0;0"));
    EXPECT_EQ(r.unavailable, 1);
    EXPECT_EQ(r.firstUnavailable, QStringLiteral("POLYGON"));
}
