// The files the structural and geotechnical programs read from a structural project's folder:
// the terrain under the building as points and triangles, the boreholes, the terrain slopes at
// the building's joints and along its outline edges, and the building's depth.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace foundation {

class TExchangeStream;

// The terrain slopes found at one joint, in percent to two decimals. A joint number no joint
// bears is written as a record of zeros (Exists false).
struct TGeotecJoint {
    bool Exists = false;
    float SlopeX = 0.0f;
    float SlopeY = 0.0f;
};

inline constexpr int kTormexPointRecord = 26;
inline constexpr int kTormexTriangleRecord = 14;
inline constexpr int kTormexBoreholeRecord = 38;
inline constexpr int kTormexJointRecord = 50;
inline constexpr int kTormexEdgeRecord = 14;
inline constexpr int kTormexDepthRecord = 14;

class TTormex
{
public:
    // With the variant flag the points and triangles go to "PUNTINRP1.dat" and "MESHNRP1.dat".
    explicit TTormex(bool variant = false);
    // Files opened and not closed are dropped: the files of those names stay as they were.
    ~TTormex();
    TTormex(const TTormex &) = delete;
    TTormex &operator=(const TTormex &) = delete;

    void SetWorkFolder(const QString &folder);
    const QString &WorkFolder() const { return m_folder; }

    // Each open creates its file anew (put in place by its close) and raises the platform's file
    // error when it cannot; each write raises ETerravox when its file is not open.
    void OpenPoints();
    void WritePoint(double x, double y, double z);
    void ClosePoints();
    void OpenMesh();
    // Point numbers from 1, in the order of the points file.
    void WriteTriangle(std::int32_t a, std::int32_t b, std::int32_t c);
    void CloseMesh();
    // Removes "STRATGEN.dat", "verttria.dat" and "Collstr.dat" first.
    void OpenBoreholes();
    // Stored with Z's sign changed.
    void WriteBorehole(double x, double y, double z);
    void CloseBoreholes();
    void OpenJoints();
    void WriteJoint(const TGeotecJoint &joint);
    void CloseJoints();
    void OpenEdges();
    void WriteEdge(std::int16_t firstJoint, std::int16_t secondJoint, double along, double across);
    void CloseEdges();
    // Sets the flag and the depth of "PARAMGEOTEC.dat", keeping its other bytes; a new file
    // takes 1.0 for the two reals after the depth.
    void SetDepth(float value);

    // The file names, for callers that clear or check them.
    QString PointsFile() const;
    QString MeshFile() const;

private:
    QString path(const QString &name) const;
    void open(std::unique_ptr<TExchangeStream> &stream, const QString &name);
    TExchangeStream &openOf(std::unique_ptr<TExchangeStream> &stream, const char *name);
    QString m_folder;
    bool m_variant;
    std::unique_ptr<TExchangeStream> m_points, m_mesh, m_boreholes, m_joints, m_edges;
};

} // namespace foundation
