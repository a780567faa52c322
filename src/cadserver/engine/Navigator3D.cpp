/*
 * Turns the drawing's lines and its solid or face shapes into coloured primitives for a 3D view
 * and works out where the camera stands and looks. Measure comes first: it sets the bounds,
 * origin, diagonals and terrain range that the build, the elevation colours and the camera
 * placement read. Camera and light are held in drawing coordinates and are shifted by the origin
 * only when the eye or the primitives are computed. For a walk along a path, the total length has
 * to be computed before points are looked up by fraction, and the path camera builds on that
 * lookup.
 */
#include "cadserver/engine/Navigator3D.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvast {

using drawing::TEntityRecord;

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Round to the nearest whole number, halves to even, as the window's whole-number fields do.
double roundWhole(double v)
{
    return std::nearbyint(v);
}

// Used after roundWhole, so it is a rounded 0 that becomes 10, while -3 stays -3. It keeps a
// distance or height from collapsing to nothing.
double tenWhenSmall(double v)
{
    return std::fabs(v) < 1 ? 10.0 : v;
}

TRpoint minus(const TRpoint &a, const TRpoint &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double norm(const TRpoint &v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

double dot(const TRpoint &a, const TRpoint &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

bool isLine(const TEntityRecord &r)
{
    return r.type() == drawing::etLine;
}

bool isFace(const TEntityRecord &r)
{
    return r.type() == drawing::etShape && (r.byteAt(TEntityRecord::kOffFlags) & (drawing::kShapeSolid | drawing::kShapeFace)) != 0;
}

// Which layers are the terrain's, each name read once (reading a layer name decodes its text).
class TTerrainLayers
{
public:
    // The cache holds -1 for not yet read, 0 for no and 1 for yes. The fill is needed because the
    // array's own zeros would read as no for every layer.
    explicit TTerrainLayers(const TLayerTable *layers) : m_layers(layers) { m_known.fill(-1); }
    bool contains(int32_t layer)
    {
        if (!m_layers)
            return false;
        // The number indexes the cache directly, so it must lie between 0 and 999.
        int8_t &known = m_known[static_cast<size_t>(layer)];
        if (known < 0)
            known = (*m_layers)[static_cast<size_t>(layer)].name() == QLatin1String(kTerrainLayerName) ? 1 : 0;
        return known == 1;
    }

private:
    const TLayerTable *m_layers;
    std::array<int8_t, 1000> m_known{};
};

// Visits the drawing first and then the background, skipping absent lists and empty slots. Measure
// and Build both go through it, so they see the same records.
template <class F>
void forEachRecord(const TcadList *entities, const TcadList *background, F &&f)
{
    for (const TcadList *list : {entities, background}) {
        if (!list)
            continue;
        for (int32_t i = 0; i <= list->LastIndex(); ++i)
            if (const TEntityRecord *r = list->RecordAt(i))
                f(*r);
    }
}

TNavigatorColour layerFill(const TEntityRecord &r, const TLayerTable *layers)
{
    if (!layers)
        return {1, 1, 1};
    // Red sits in the lowest byte: 0x0080FF gives red 1, green about 0.5 and blue 0.
    const auto c = static_cast<uint32_t>((*layers)[r.usedLayer()].brushColour());
    return {static_cast<float>((c & 0xFF) / 255.0), static_cast<float>(((c >> 8) & 0xFF) / 255.0),
            static_cast<float>(((c >> 16) & 0xFF) / 255.0)};
}

} // namespace

// Starts from a fresh scene so that nothing of an earlier drawing stays in the bounds. Lines widen
// the bounds but do not make a scene: without at least one face the result is false, and the
// origin and diagonals keep their defaults.
bool TNavigatorScene::Measure(const TcadList *entities, const TcadList *background, const TLayerTable *layers)
{
    *this = TNavigatorScene{};
    auto widen = [this](const TRpoint &p) {
        BoundsMin = {std::min(BoundsMin.x, p.x), std::min(BoundsMin.y, p.y), std::min(BoundsMin.z, p.z)};
        BoundsMax = {std::max(BoundsMax.x, p.x), std::max(BoundsMax.y, p.y), std::max(BoundsMax.z, p.z)};
    };
    TTerrainLayers terrain(layers);
    forEachRecord(entities, background, [&](const TEntityRecord &r) {
        if (isLine(r)) {
            widen(r.p1());
            widen(r.p2());
        } else if (isFace(r)) {
            ++FaceCount;
            const TRpoint corners[4] = {r.p1(), r.p2(), r.p3(), r.p4()};
            for (const TRpoint &p : corners)
                widen(p);
            if (terrain.contains(r.usedLayer())) {
                // Keeping the number lets Build recognise terrain by comparing integers instead of
                // reading names again.
                TerrainLayer = r.usedLayer();
                for (const TRpoint &p : corners) {
                    TerrainMin = std::min(TerrainMin, p.z);
                    TerrainMax = std::max(TerrainMax, p.z);
                }
            }
        }
    });
    if (FaceCount == 0)
        return false;
    // Centred in plan only. Z stays at 0 so that heights in the scene remain true heights.
    Origin = {(BoundsMin.x + BoundsMax.x) / 2, (BoundsMin.y + BoundsMax.y) / 2, 0};
    const double dx = BoundsMax.x - BoundsMin.x, dy = BoundsMax.y - BoundsMin.y, dz = BoundsMax.z - BoundsMin.z;
    PlanDiagonal = std::sqrt(dx * dx + dy * dy);
    SpaceDiagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A plan shrunk to a point would give zero camera distances, so 1 stands in for it.
    if (PlanDiagonal < 1e-6)
        PlanDiagonal = 1.0;
    if (SpaceDiagonal < 1e-6)
        SpaceDiagonal = 1.0;
    return true;
}

TNavigatorColour TNavigatorScene::ElevationColour(double z) const
{
    const TNavigatorColour white{1, 1, 1};
    // Flat terrain has no range to divide by.
    if (TerrainMax - TerrainMin < 1e-6)
        return white;
    if (z > 1e-5) {
        // When the terrain reaches below zero, the land colours start at zero and not at the
        // lowest point.
        const double lo = std::max(TerrainMin, 0.0);
        const double h = (z - lo) / (TerrainMax - lo);
        return {static_cast<float>(0.5 * h), static_cast<float>(0.75 * (1 - h) + 0.25), 0};
    }
    if (TerrainMin < -1e-4 && z <= 0) {
        const double hi = std::min(TerrainMax, 0.0);
        const double e = (z - TerrainMin) / (hi - TerrainMin);
        return {static_cast<float>(0.2 * e), static_cast<float>(e), static_cast<float>(0.4 * e + 0.6)};
    }
    return white;
}

std::vector<TNavigatorPrimitive> TNavigatorScene::Build(const TcadList *entities, const TcadList *background, const TLayerTable *layers,
                                                       bool light, const TRpoint &lightWorld, bool edges) const
{
    std::vector<TNavigatorPrimitive> out;
    // Room for every record and, with edges, four lines per face.
    out.reserve(static_cast<size_t>((entities ? entities->Count() : 0) + (background ? background->Count() : 0)) * (edges ? 5 : 1));
    // The light has to be in the same shifted coordinates as the corners. Its Z needs no shift
    // because the origin's Z is 0.
    const TRpoint L{lightWorld.x - Origin.x, lightWorld.y - Origin.y, lightWorld.z};
    auto scene = [this](const TRpoint &p) { return TRpoint{p.x - Origin.x, p.y - Origin.y, p.z - Origin.z}; };
    auto addLine = [&](const TRpoint &a, const TRpoint &b) {
        TNavigatorPrimitive line;
        line.line = {a, b};
        out.push_back(line);
    };
    forEachRecord(entities, background, [&](const TEntityRecord &r) {
        if (isLine(r)) {
            addLine(scene(r.p1()), scene(r.p2()));
            return;
        }
        if (!isFace(r))
            return;
        const uint8_t flags = r.byteAt(TEntityRecord::kOffFlags);
        TNavigatorPrimitive prim;
        prim.isFace = true;
        TNavigatorFace &f = prim.face;
        // The face flag decides the corner count, so a record with both flags is drawn as a
        // triangle.
        f.count = (flags & drawing::kShapeFace) ? 3 : 4;
        f.p = {scene(r.p1()), scene(r.p2()), scene(r.p3()), scene(r.p4())};
        // The normal is the cross product of the two sides leaving the first corner, scaled to
        // unit length. When corners coincide or lie on one line there is nothing to scale, and the
        // normal keeps its default.
        const TRpoint u = minus(f.p[1], f.p[0]), v = minus(f.p[2], f.p[0]);
        if (norm(u) >= 1e-10 && norm(v) >= 1e-10) {
            const TRpoint n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            const double len = norm(n);
            if (len >= 1e-10)
                f.normal = {n.x / len, n.y / len, n.z / len};
        }
        const bool terrain = TerrainLayer >= 0 && r.usedLayer() == TerrainLayer;
        const TNavigatorColour fill = layerFill(r, layers);
        for (int k = 0; k < f.count; ++k) {
            // The origin's Z is added back because ElevationColour expects a height in the
            // drawing.
            TNavigatorColour c = terrain ? ElevationColour(f.p[k].z + Origin.z) : fill;
            if (light) {
                const TRpoint d = minus(f.p[k], L);
                const double dist = norm(d);
                if (dist >= 1e-6) {
                    // The brightness runs from 0.3 for grazing light to 1 for light along the
                    // normal; at 60 degrees off the normal it is 0.7 * 0.5 + 0.3 = 0.65. The
                    // absolute value lights both sides of a face alike, whatever its corner order,
                    // and dividing by the distance leaves only the angle to count.
                    const double factor = 0.7 * std::fabs(dot(d, f.normal)) / dist + 0.3;
                    c = {static_cast<float>(c.r * factor), static_cast<float>(c.g * factor), static_cast<float>(c.b * factor)};
                }
            }
            f.colour[k] = c;
        }
        out.push_back(prim);
        if (!edges)
            return;
        if (flags & drawing::kShapeEdge12)
            addLine(f.p[0], f.p[1]);
        if (flags & drawing::kShapeEdge23)
            addLine(f.p[1], f.p[2]);
        // On a triangle this third edge closes back to the first corner, which is why the fourth
        // edge below is drawn for four corners only.
        if (flags & drawing::kShapeEdge34)
            addLine(f.p[2], f.count == 3 ? f.p[0] : f.p[3]);
        if ((flags & drawing::kShapeEdge41) && f.count == 4)
            addLine(f.p[3], f.p[0]);
    });
    return out;
}

void ResetPlanView(const TNavigatorScene &scene, TNavigatorCamera &camera)
{
    camera.Height = roundWhole(scene.PlanDiagonal / std::tan(camera.ViewAngle / 2 * kDegree) + scene.BoundsMax.z);
    camera.X = scene.Origin.x;
    camera.Y = scene.Origin.y;
    camera.Translation = 0;
    camera.ViewAngle = 60;
    camera.Direction = 0;
    // Straight down, at -90, the target would lie right under the eye and Direction would have no
    // effect; -85 leaves a small component in plan.
    camera.Elevation = -85;
    camera.LightX = camera.X;
    camera.LightY = camera.Y;
    camera.LightZ = camera.Height;
}

void AxonometricView(const TNavigatorScene &scene, int32_t viewKind, TNavigatorCamera &camera)
{
    camera.Elevation = -15;
    // Kinds other than 1 and 2 keep the direction the camera already has.
    if (viewKind == 1)
        camera.Direction = -45;
    else if (viewKind == 2)
        camera.Direction = 45;
    // Negative, so the camera stands behind the centre and faces it. A diagonal of 100 with a view
    // angle of 60 gives -100 / 0.577, rounded to -173.
    camera.Translation = tenWhenSmall(roundWhole(-scene.SpaceDiagonal / std::tan(camera.ViewAngle / 2 * kDegree)));
    camera.Height = tenWhenSmall(roundWhole(scene.BoundsMax.z));
    camera.LightX = tenWhenSmall(roundWhole(scene.Origin.x - scene.SpaceDiagonal));
    camera.LightY = roundWhole(scene.Origin.y + 0.25 * scene.SpaceDiagonal);
    camera.LightZ = camera.Height;
    // Comes last because it reads the Translation and Direction set above.
    PlaceAlongDirection(scene, camera);
}

// Direction 0 points along Y and 90 along X, as in CameraEyeTarget. The two must agree for a
// negative Translation to leave the centre in front of the eye.
void PlaceAlongDirection(const TNavigatorScene &scene, TNavigatorCamera &camera)
{
    const double d = camera.Direction * kDegree;
    camera.X = scene.Origin.x + camera.Translation * std::sin(d);
    camera.Y = scene.Origin.y + camera.Translation * std::cos(d);
}

void CameraEyeTarget(const TNavigatorScene &scene, const TNavigatorCamera &camera, TRpoint &eye, TRpoint &target)
{
    eye = {camera.X - scene.Origin.x, camera.Y - scene.Origin.y, camera.Height};
    const double d = camera.Direction * kDegree, a = camera.Elevation * kDegree, D = scene.PlanDiagonal;
    // The target lies one plan diagonal away along the line of sight. With a diagonal of 100,
    // direction 0 and elevation -15 it is 96.6 further along Y and 25.9 lower.
    target = {eye.x + D * std::sin(d) * std::cos(a), eye.y + D * std::cos(d) * std::cos(a), eye.z + D * std::sin(a)};
}

// Has to run again after Points change, because PointAt and CameraAt scale by TotalLength. A path
// is valid with two points or more and a length that is not practically zero.
void TpercorsoVista::ComputeLength()
{
    TotalLength = 0;
    for (size_t i = 1; i < Points.size(); ++i)
        TotalLength += norm(minus(Points[i], Points[i - 1]));
    Valid = Points.size() >= 2 && TotalLength >= 1e-6;
    if (Points.size() < 2)
        TotalLength = 0;
}

bool TpercorsoVista::PointAt(double t, TRpoint &point, TRpoint &start, TRpoint &end) const
{
    if (Points.empty())
        return false;
    if (t <= 1e-5) {
        point = start = end = Points.front();
        return true;
    }
    if (Points.size() < 2)
        return false;
    // The last point is returned directly, since rounding could leave the goal slightly above the
    // summed length and the loop would then find no segment.
    if (std::fabs(1 - t) <= 1e-5) {
        point = end = Points.back();
        start = Points[Points.size() - 2];
        return true;
    }
    // The fraction is of length, not of point count. For points at x = 0, 10 and 30, t = 0.5 gives
    // goal 15, reached in the second segment with f = 1 - 15 / 20 = 0.25, hence x = 15.
    const double goal = t * TotalLength;
    double sum = 0;
    for (size_t i = 1; i < Points.size(); ++i) {
        const TRpoint &s = Points[i - 1], &e = Points[i];
        double len = norm(minus(e, s));
        sum += len;
        if (sum >= goal) {
            // A repeated point makes a segment of no length, which must not become a divisor.
            if (len < 1e-6)
                len = 1;
            const double f = 1 - (sum - goal) / len;
            point = {s.x + f * (e.x - s.x), s.y + f * (e.y - s.y), s.z + f * (e.z - s.z)};
            start = s;
            end = e;
            return true;
        }
    }
    return false;
}

bool TpercorsoVista::CameraAt(double t, TRpoint &eye, TRpoint &target) const
{
    TRpoint p, s, e;
    if (!PointAt(t, p, s, e))
        return false;
    const TRpoint se = minus(e, s);
    const double len = norm(se);
    // Without a segment length there is no heading. This includes the start of the path, where
    // PointAt returns the same point for both ends.
    if (len < 1e-6)
        return false;
    eye = {p.x, p.y, p.z + Height};
    // A point on the segment's line, one whole path length from its start. The eye lies within the
    // segment, so this is not behind it.
    const TRpoint ahead{s.x + se.x / len * TotalLength, s.y + se.y / len * TotalLength, s.z + se.z / len * TotalLength + Height};
    const double az = Azimuth * kDegree;
    const double dx = ahead.x - eye.x, dy = ahead.y - eye.y;
    // Turns the line of sight about the eye in plan, counter-clockwise for a positive Azimuth.
    target = {eye.x + dx * std::cos(az) - dy * std::sin(az), eye.y + dx * std::sin(az) + dy * std::cos(az), ahead.z};
    const double plan = std::hypot(se.x, se.y);
    const double slope = std::atan2(se.z, plan) + Elevation * kDegree;
    // Within 0.09 radians, about 5 degrees, of vertical the tangent grows without bound, so the
    // target keeps the height found above.
    if (std::fabs(std::fabs(slope) - std::numbers::pi / 2) > 0.09)
        target.z = s.z + plan * std::tan(slope);
    return true;
}

// Gives one value more than there are frames, both ends included; 5 frames or fewer yield 0, 0.2,
// 0.4, 0.6, 0.8 and 1. Dividing each index, instead of adding up a step, makes the last value
// exactly 1.
std::vector<double> TpercorsoVista::PassFractions(int32_t frames)
{
    frames = std::max(frames, 5);
    std::vector<double> out;
    out.reserve(static_cast<size_t>(frames) + 1);
    for (int32_t k = 0; k <= frames; ++k)
        out.push_back(static_cast<double>(k) / frames);
    return out;
}

} // namespace kelvast
