// The 3D navigator's scene, colours, camera and path, without any graphics.
#include "cadserver/engine/Navigator3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kelvast;
using namespace drawing;

namespace {

// Feeds hand-made faces and lines to the navigator and compares the numbers that come back with
// values worked out by hand. In the scene tests Measure comes first, since it sets the origin, the
// diagonals and the terrain layer that Build relies on to shift and colour the primitives. The
// camera test also starts from a measured scene, and its steps build on the camera fields left by
// the steps before. The path tests need no scene: they set Points, call ComputeLength and then ask
// for positions by a fraction of the length.
TEntityRecord face(const TRpoint &a, const TRpoint &b, const TRpoint &c, const TRpoint &d, uint8_t flags, int32_t layer = 0)
{
    TEntityRecord r;
    r.setType(etShape);
    r.setFlags(flags);
    r.setLayer(layer);
    r.setP1(a);
    r.setP2(b);
    r.setP3(c);
    r.setP4(d);
    return r;
}

TEntityRecord line(const TRpoint &a, const TRpoint &b)
{
    TEntityRecord r;
    r.setType(etLine);
    r.setP1(a);
    r.setP2(b);
    return r;
}

// Layer 0 has a fill whose three channels differ, so swapped channels show up in a colour check.
// Layer 3 bears the terrain name but counts as terrain only once a face lies on it.
struct Scene {
    TcadList list;
    std::unique_ptr<TLayerTable> layers = std::make_unique<TLayerTable>();
    TNavigatorScene scene;
    Scene()
    {
        (*layers)[0].setName(QStringLiteral("0"));
        (*layers)[0].setBrushColour(0x00FF8000); // blue 255, green 128, red 0
        (*layers)[3].setName(QStringLiteral("Terreno3D"));
    }
    // Measure must have run on the same list before this, or the vertices are not shifted by the
    // list's own origin.
    std::vector<TNavigatorPrimitive> build(bool light = false, const TRpoint &at = {}, bool edges = false)
    {
        return scene.Build(&list, nullptr, layers.get(), light, at, edges);
    }
};

// The tolerance absorbs float rounding: 128 / 255 has no exact float value.
void expectColour(const TNavigatorColour &c, double r, double g, double b)
{
    EXPECT_NEAR(c.r, r, 1e-6);
    EXPECT_NEAR(c.g, g, 1e-6);
    EXPECT_NEAR(c.b, b, 1e-6);
}

} // namespace

TEST(NavigatorScene, LinesAloneAreNoSceneAndKeepTheDefaults)
{
    Scene s;
    s.list.AddRecord(line({0, 0, 0}, {100, 50, 10}));
    // The line spans 100 x 50 x 10, yet without a face the measures stay at their defaults; a
    // diagonal of 1 rather than 0 keeps later divisions harmless.
    EXPECT_FALSE(s.scene.Measure(&s.list, nullptr, s.layers.get()));
    EXPECT_EQ(s.scene.FaceCount, 0);
    EXPECT_EQ(s.scene.Origin.x, 0);
    EXPECT_EQ(s.scene.PlanDiagonal, 1.0);
    EXPECT_EQ(s.scene.SpaceDiagonal, 1.0);
}

TEST(NavigatorScene, MeasuresBoundsOriginAndDiagonalsOfLinesAndFacesOfBothLists)
{
    Scene s;
    TcadList background;
    s.list.AddRecord(face({10, 20, 0}, {40, 20, 0}, {40, 60, 0}, {10, 60, 0}, kShapeSolid));
    background.AddRecord(line({0, 0, -5}, {10, 0, 7}));
    ASSERT_TRUE(s.scene.Measure(&s.list, &background, s.layers.get()));
    EXPECT_EQ(s.scene.Origin.x, 20);
    EXPECT_EQ(s.scene.Origin.y, 30);
    // The heights run from -5 to 7, whose middle is 1, but the origin's z stays 0. Heights
    // therefore go out unshifted, as the 7 of the background line shows below.
    EXPECT_EQ(s.scene.Origin.z, 0);
    EXPECT_DOUBLE_EQ(s.scene.PlanDiagonal, std::hypot(40, 60));
    EXPECT_DOUBLE_EQ(s.scene.SpaceDiagonal, std::sqrt(40.0 * 40 + 60 * 60 + 12 * 12));
    // Layer 3 has the terrain name here too, but no face uses it, so there is no terrain layer.
    EXPECT_EQ(s.scene.TerrainLayer, -1);
    // Every vertex goes out less the origin; the background follows the entities.
    const auto prims = s.scene.Build(&s.list, &background, s.layers.get(), false, {}, false);
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_TRUE(prims[0].isFace);
    EXPECT_EQ(prims[0].face.count, 4);
    // The corner (10, 20) less the origin (20, 30) gives (-10, -10).
    EXPECT_EQ(prims[0].face.p[0].x, -10);
    EXPECT_EQ(prims[0].face.p[0].y, -10);
    EXPECT_FALSE(prims[1].isFace);
    EXPECT_EQ(prims[1].line.a.x, -20);
    EXPECT_EQ(prims[1].line.b.z, 7);
}

TEST(NavigatorScene, TerrainFacesAreShadedByElevationAndOthersTakeTheLayerFill)
{
    Scene s;
    s.list.AddRecord(face({0, 0, 100}, {10, 0, 150}, {10, 10, 200}, {0, 10, 100}, kShapeSolid, 3));
    // This face lies at height 0 on another layer and must not widen the terrain range: if it did,
    // 100 would no longer be the lowest height and the first colour below would change.
    s.list.AddRecord(face({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {}, kShapeFace, 0));
    ASSERT_TRUE(s.scene.Measure(&s.list, nullptr, s.layers.get()));
    EXPECT_EQ(s.scene.TerrainLayer, 3);
    const auto prims = s.build();
    ASSERT_EQ(prims.size(), 2u);
    expectColour(prims[0].face.colour[0], 0, 1, 0);       // the lowest, 100
    expectColour(prims[0].face.colour[1], 0.25, 0.625, 0); // halfway
    expectColour(prims[0].face.colour[2], 0.5, 0.25, 0);   // the highest, 200
    EXPECT_EQ(prims[1].face.count, 3);
    expectColour(prims[1].face.colour[0], 0, 128 / 255.0, 1);

    // Below zero the ramp turns blue; a flat terrain is white.
    struct Case {
        // With a range of -10 to 10 the green ramp starts at zero, not at the minimum, so 5 is its
        // halfway point. Zero itself belongs to the blue ramp, whose top is the maximum when the
        // whole terrain lies below zero, as in the last case.
        double min, max, z, r, g, b;
    } cases[] = {
        {-10, 10, -10, 0, 0, 0.6},  {-10, 10, 0, 0.2, 1, 1.0}, {-10, 10, 10, 0.5, 0.25, 0},
        {-10, 10, 5, 0.25, 0.625, 0}, {50, 50, 50, 1, 1, 1},   {-10, -5, -5, 0.2, 1, 1.0},
    };
    for (const Case &c : cases) {
        TNavigatorScene t;
        t.TerrainMin = c.min;
        t.TerrainMax = c.max;
        SCOPED_TRACE(c.z);
        expectColour(t.ElevationColour(c.z), c.r, c.g, c.b);
    }
}

TEST(NavigatorScene, LightingScalesByTheAngleToTheLightUnlessTheLightIsOnTheVertex)
{
    Scene s;
    // A horizontal face: its normal is +z.
    s.list.AddRecord(face({0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, kShapeSolid));
    ASSERT_TRUE(s.scene.Measure(&s.list, nullptr, s.layers.get()));
    // The light in world coordinates exactly on vertex 1, (0, 0, 0).
    const auto prims = s.build(true, {0, 0, 0});
    const TNavigatorColour fill{0, static_cast<float>(128 / 255.0), 1};
    // With the light on the vertex there is no direction to take an angle from, so the fill goes
    // out unscaled. The comparison is exact, which is why the expected green is cast to float.
    EXPECT_EQ(prims[0].face.colour[0], fill);
    // Vertex 2 is 10 m away along x, square to the normal: factor 0.3.
    expectColour(prims[0].face.colour[1], 0, 0.3 * 128 / 255.0, 0.3);
    // Straight above vertex 3: factor 1.
    const auto above = s.build(true, {10, 10, 7});
    expectColour(above[0].face.colour[2], 0, 128 / 255.0, 1);
    EXPECT_EQ(above[0].face.normal.z, 1);
}

TEST(NavigatorScene, EdgesFollowTheirBitsOnTrianglesAndQuadrilaterals)
{
    Scene s;
    s.list.AddRecord(face({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {}, kShapeFace | kShapeEdge12 | kShapeEdge34));
    s.list.AddRecord(face({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, kShapeSolid | kShapeEdge23 | kShapeEdge41));
    ASSERT_TRUE(s.scene.Measure(&s.list, nullptr, s.layers.get()));
    // The edge bits alone add nothing: without the edges argument just the two faces come out.
    EXPECT_EQ(s.build(false, {}, false).size(), 2u);
    const auto prims = s.build(false, {}, true);
    ASSERT_EQ(prims.size(), 6u);
    // Reads the line part, so it is meant for the indices that hold edges: 1 and 2 after the
    // triangle, 4 and 5 after the quadrilateral.
    auto at = [&](size_t i) { return std::make_pair(prims[i].line.a, prims[i].line.b); };
    // The triangle: p1-p2, and bit 4 closes p3-p1.
    EXPECT_TRUE(prims[0].isFace);
    EXPECT_EQ(at(1).second.x, s.scene.Origin.x * -1 + 1);
    EXPECT_EQ(at(2).first.y, 1 - s.scene.Origin.y);
    EXPECT_EQ(at(2).second.x, -s.scene.Origin.x);
    // The quadrilateral: p2-p3 and p4-p1.
    EXPECT_TRUE(prims[3].isFace);
    EXPECT_EQ(at(4).first.x, 1 - s.scene.Origin.x);
    EXPECT_EQ(at(5).first.y, 1 - s.scene.Origin.y);
    EXPECT_EQ(at(5).second.y, -s.scene.Origin.y);
}

TEST(NavigatorCamera, ResetsPlaceTheCameraFromTheSceneMeasures)
{
    Scene s;
    s.list.AddRecord(face({0, 0, 0}, {300, 0, 0}, {300, 400, 20}, {0, 400, 20}, kShapeSolid));
    ASSERT_TRUE(s.scene.Measure(&s.list, nullptr, s.layers.get()));
    TNavigatorCamera camera;
    camera.ViewAngle = 90;
    ResetPlanView(s.scene, camera);
    // The height comes from the angle of 90 set above, before the reset changes it to 60; with 60
    // it would be about 886. The plan diagonal of 300 x 400 is 500.
    EXPECT_EQ(camera.Height, 520); // 500 / tan 45° + 20
    EXPECT_EQ(camera.X, 150);
    EXPECT_EQ(camera.Y, 200);
    EXPECT_EQ(camera.ViewAngle, 60);
    EXPECT_EQ(camera.Elevation, -85);
    EXPECT_EQ(camera.LightZ, 520);

    AxonometricView(s.scene, 1, camera);
    EXPECT_EQ(camera.Direction, -45);
    EXPECT_EQ(camera.Elevation, -15);
    const double space = std::sqrt(300.0 * 300 + 400 * 400 + 20 * 20);
    // The angle is half of the 60 degrees left by the plan view: 500.4 / tan 30° rounds to 867,
    // negative because the camera stands back from the centre.
    EXPECT_EQ(camera.Translation, std::nearbyint(-space / std::tan(std::numbers::pi / 6)));
    EXPECT_EQ(camera.Height, 20);
    EXPECT_EQ(camera.LightX, std::nearbyint(150 - space));
    EXPECT_EQ(camera.LightY, std::nearbyint(200 + 0.25 * space));
    AxonometricView(s.scene, 7, camera);
    EXPECT_EQ(camera.Direction, -45); // other kinds keep the direction

    // 1000 along 90° puts the camera 1000 east of the centre.
    camera.Direction = 90;
    camera.Translation = 1000;
    PlaceAlongDirection(s.scene, camera);
    EXPECT_NEAR(camera.X, 1150, 1e-9);
    EXPECT_NEAR(camera.Y, 200, 1e-9);
    TRpoint eye, target;
    camera.Elevation = 0;
    CameraEyeTarget(s.scene, camera, eye, target);
    // The eye is given relative to the scene's origin: 1150 - 150 = 1000. The target lies 500
    // further on, which matches the plan diagonal; the space diagonal of 500.4 would fail here.
    EXPECT_NEAR(eye.x, 1000, 1e-9);
    EXPECT_NEAR(target.x - eye.x, 500, 1e-9);
    EXPECT_NEAR(target.y - eye.y, 0, 1e-9);
}

TEST(NavigatorPath, OneLineRunsFramesPlusOneViewsFromItsStartToItsEnd)
{
    TpercorsoVista path;
    path.Points = {{0, 0, 0}, {100, 0, 0}};
    path.ComputeLength();
    EXPECT_TRUE(path.Valid);
    EXPECT_EQ(path.TotalLength, 100);
    const auto fractions = TpercorsoVista::PassFractions(100);
    ASSERT_EQ(fractions.size(), 101u);
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_EQ(TpercorsoVista::PassFractions(2).size(), 6u); // at least five frames
    TRpoint eye, target;
    // At the start the segment is the first point alone: no camera there.
    EXPECT_FALSE(path.CameraAt(0, eye, target));
    ASSERT_TRUE(path.CameraAt(1, eye, target));
    EXPECT_EQ(eye.x, 100);
    // The points lie at height 0, so the 50 is the camera's default height above the path.
    EXPECT_EQ(eye.z, 50);
    ASSERT_TRUE(path.CameraAt(0.25, eye, target));
    EXPECT_NEAR(eye.x, 25, 1e-9);
    EXPECT_NEAR(target.x, 100, 1e-9);
    EXPECT_NEAR(target.z, 0, 1e-9); // level with the segment's start along a flat path
    // Turned 90° to the left, looking north.
    path.Azimuth = 90;
    ASSERT_TRUE(path.CameraAt(0.25, eye, target));
    // The target keeps its plan distance of 75 from the eye at x = 25 and swings around it, from
    // (100, 0) to (25, 75).
    EXPECT_NEAR(target.x, 25, 1e-9);
    EXPECT_NEAR(target.y, 75, 1e-9);
}

TEST(NavigatorPath, ShortPathsAreInvalidAndPointsInterpolateAlongTheSegments)
{
    TpercorsoVista path;
    path.ComputeLength();
    EXPECT_FALSE(path.Valid);
    path.Points = {{5, 5, 5}};
    path.ComputeLength();
    EXPECT_FALSE(path.Valid);
    EXPECT_EQ(path.TotalLength, 0);
    path.Points = {{0, 0, 0}, {30, 0, 0}, {30, 40, 0}};
    // Valid and TotalLength follow from this call, so it is repeated after each change of Points.
    path.ComputeLength();
    EXPECT_EQ(path.TotalLength, 70);
    TRpoint p, a, b;
    // Half of 70 is 35: the first segment uses up 30, leaving 5 along the second, hence (30, 5).
    // The last two arguments receive the ends of the segment that holds the point.
    ASSERT_TRUE(path.PointAt(0.5, p, a, b));
    EXPECT_NEAR(p.x, 30, 1e-9);
    EXPECT_NEAR(p.y, 5, 1e-9);
    EXPECT_EQ(a.x, 30);
    EXPECT_EQ(b.y, 40);
    ASSERT_TRUE(path.PointAt(1.0, p, a, b));
    EXPECT_EQ(p.y, 40);
    // A fraction past the end is refused, not clamped to the last point.
    EXPECT_FALSE(path.PointAt(1.5, p, a, b));
}
