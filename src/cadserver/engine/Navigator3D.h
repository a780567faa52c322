// What the 3D navigator shows, worked out without any graphics: the scene's measures (bounds,
// origin, diagonals, the terrain's elevation range), the coloured faces and black lines it
// compiles into its display list, the camera fields of its two resets, the eye and target of
// the camera, and the camera path flown through the selected vertices. The window only sends
// these to OpenGL.
#pragma once

#include "drawing/core/cadMemlist.h"
#include "drawing/core/cadWcp.h"
#include "foundation/core/TOPOGTYPES.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelvast {

using drawing::TcadList;
using drawing::TLayerTable;
using foundation::TRpoint;

// The name of the layer whose faces are shaded by elevation.
inline constexpr const char *kTerrainLayerName = "Terreno3D";

struct TNavigatorColour {
    float r = 0, g = 0, b = 0;
    bool operator==(const TNavigatorColour &o) const { return r == o.r && g == o.g && b == o.b; }
};

// One face of the display list, in scene coordinates (world less the origin in x and y).
struct TNavigatorFace {
    int count = 3; // 3 for a triangle, 4 for a quadrilateral
    std::array<TRpoint, 4> p{};
    std::array<TNavigatorColour, 4> colour{};
    TRpoint normal{};
};

struct TNavigatorLine {
    TRpoint a, b;
};

// Everything the display list holds, in the order it is emitted: for each record of the
// entities and then of the background, a line, or a face followed by its visible edges.
struct TNavigatorPrimitive {
    bool isFace = false;
    TNavigatorFace face;
    TNavigatorLine line;
};

class TNavigatorScene
{
public:
    TRpoint BoundsMin{1e300, 1e300, 1e300};
    TRpoint BoundsMax{-1e300, -1e300, -1e300};
    TRpoint Origin{};
    double TerrainMin = 1e300;
    double TerrainMax = -1e300;
    int32_t TerrainLayer = -1;
    double PlanDiagonal = 1.0;
    double SpaceDiagonal = 1.0;
    int32_t FaceCount = 0;

    // Measures the lines and faces of both lists (the background may be null). False when there
    // is no face: origin and diagonals then keep their defaults.
    bool Measure(const TcadList *entities, const TcadList *background, const TLayerTable *layers);

    // The display list's content. `lightWorld` is the light in world coordinates; it is taken
    // less the origin in x and y, as the vertices are.
    std::vector<TNavigatorPrimitive> Build(const TcadList *entities, const TcadList *background, const TLayerTable *layers,
                                           bool light, const TRpoint &lightWorld, bool edges) const;

    // A vertex's colour before lighting: the layer's fill colour, or on the terrain layer the
    // colour of its elevation.
    TNavigatorColour ElevationColour(double z) const;
};

// The camera's fields as the window shows them.
struct TNavigatorCamera {
    double X = 0, Y = 0;          // camera position, world
    double Height = 0;            // camera height (the elevation field)
    double Translation = 0;       // distance along the direction from the scene centre
    double Direction = 0;         // degrees clockwise from +y
    double Elevation = -85;       // camera elevation angle, degrees
    double ViewAngle = 60;        // degrees
    double LightX = 0, LightY = 0, LightZ = 0;
};

// "PV XY": looking down on the whole plan.
void ResetPlanView(const TNavigatorScene &scene, TNavigatorCamera &camera);
// "PV XYZ" and the automation's view kinds: kind 1 from the south-west, 2 from the south-east,
// others keep the direction.
void AxonometricView(const TNavigatorScene &scene, int32_t viewKind, TNavigatorCamera &camera);
// The camera placed at `Translation` along `Direction` from the scene centre.
void PlaceAlongDirection(const TNavigatorScene &scene, TNavigatorCamera &camera);
// Eye and target in scene coordinates.
void CameraEyeTarget(const TNavigatorScene &scene, const TNavigatorCamera &camera, TRpoint &eye, TRpoint &target);

// The camera path through the selected vertices.
class TpercorsoVista
{
public:
    std::vector<TRpoint> Points;
    bool Valid = false;
    bool Running = false;
    double TotalLength = 0;
    double Height = 50;      // above the path
    double Elevation = 0;    // degrees
    double Azimuth = 0;      // degrees, counter-clockwise
    int32_t Frames = 100;

    TpercorsoVista() { Points.reserve(4000); }
    int32_t Count() const { return static_cast<int32_t>(Points.size()); }
    void ComputeLength();
    // The point at the fraction t of the length and the segment it lies on; false when the
    // walk never reaches it.
    bool PointAt(double t, TRpoint &point, TRpoint &start, TRpoint &end) const;
    // The camera at the fraction t: false when its segment has no length.
    bool CameraAt(double t, TRpoint &eye, TRpoint &target) const;
    // The fractions of one pass: k / frames for k = 0 .. frames, so the last view is the end.
    static std::vector<double> PassFractions(int32_t frames);
};

} // namespace kelvast
