// One structural project placed on the survey: its joints read from the structural program's
// files, the reference system that puts them on the survey, its section of the ".TOP_VXK" file,
// its drawing, and the terrain, boreholes and slopes written into its folder.
#pragma once

#include "foundation/core/LineAccount.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/Tormex.h"
#include "foundation/core/math_topo.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kelvast {
class IComKelvast;
}

namespace foundation {
class TBigIniFile;
}

namespace terrain {
class TDtm_Eng;
}

namespace shell {

// Joint k of the structure (k from 1); a number no joint bears has number 0 and zero points.
struct TStavixJoint {
    std::int32_t number = 0;
    foundation::TRpoint local;
    foundation::TRpoint world;
    foundation::TGeotecJoint record;
};

struct TStavixJoints {
    bool found = false;           // both joint files were there
    std::vector<TStavixJoint> at; // joint k at [k - 1], k = 1 .. the highest number
    QString problem;              // what the user is told (missing or short files), empty when whole
    // What became of each record of "JOINT.dat" (the account's lines are its records): a joint
    // read, a record past the count "file3d.dat" declares (not used), or left out with why.
    foundation::TLineAccount records;
    int highest() const { return static_cast<int>(at.size()); }
};

inline constexpr int kJointRecordSize = 30;

// Reads "JOINT.dat" and "file3d.dat" of the folder (found whatever the case of their names).
// Missing files: folder + "  " + "Il progetto non esiste!". A count in "file3d.dat" beyond the
// records of "JOINT.dat", negative or not finite reads the whole records there and says so.
// A record without a joint number, with a place that is no number or with a number an
// earlier record bears, and bytes left over past the last whole record, are left out and
// named in `problem` ("Record 3: numero di nodo non valido").
TStavixJoints ReadStavixJoints(const QString &folder);

// The reference system: origin (E, N, elevation) and a point on the X axis.
struct TStavixFrame {
    double EO = 0, NO = 0, QO = 0, Ex = 0, Nx = 0;
    // The similarity local -> world; the identity rotation when the X-axis point lies 0.1 or
    // closer to the origin.
    foundation::TMatriceRotoTrasla Matrix() const;
    // The angle of the X axis, radians.
    double Angle() const;
};
void PlaceJoints(TStavixJoints &joints, const TStavixFrame &frame);

// The project's section "DATIVXK_NRP@@@" + code.
struct TStavixProjectData {
    TStavixFrame frame;
    double buildingElevation = 0;
    QStringList vertices; // joint numbers as text
};
QString StavixDataSection(std::int32_t code);
TStavixProjectData ReadStavixData(foundation::TBigIniFile &ini, std::int32_t code);
// Erases the section and writes it again; blank vertices are left out.
void WriteStavixData(foundation::TBigIniFile &ini, std::int32_t code, const TStavixProjectData &data);

// The joint a vertex names (rounded), or nullptr when it names none.
const TStavixJoint *VertexJoint(const TStavixJoints &joints, const QString &vertex);
// The nearest joint in plan to a world point (the first of equals); 0 when there are none.
int NearestJoint(const TStavixJoints &joints, double x, double y);

// The drawing scale of the survey: unit u = SCALA@ / 100, text height h = u * DIMTESTO@.
struct TStavixDrawingScale {
    double unit = 10.0;
    double textHeight = 2.0;
};
TStavixDrawingScale ReadStavixDrawingScale(const QString &topFile);

// Draws the project as the group "DATISTAVIX_TOPOG" (after deleting `previous`, -1 for none);
// answers the group's head. With eraseOnly, deletes only and answers -1.
std::int32_t DrawStavixProject(kelvast::IComKelvast &cad, const TStavixJoints &joints, const TStavixProjectData &data,
                               std::int32_t type, const QString &description, const TStavixDrawingScale &scale,
                               std::int32_t previous, bool eraseOnly);

// Boreholes (world points) into the folder: the depth file, "STRATGEN.dat" in local
// coordinates, and older "STRAT<k>.dat" past the boreholes removed (k up to 100).
void ExportStavixBoreholes(const QString &folder, const TStavixProjectData &data, const std::vector<foundation::TRpoint> &boreholes);

// The terrain model (already loaded, world coordinates) into the folder in local coordinates,
// with the slopes at the outline's joints and along its edges. The model keeps the local points.
// Answers the vertices that name no joint (left out of slopes and edges), for the user.
QStringList ExportStavixTerrain(const QString &folder, const TStavixProjectData &data, TStavixJoints &joints,
                                terrain::TDtm_Eng &model);

// A stored 3D model (already loaded) into the folder's second points and triangles files, in
// local coordinates; no depth file. Raises "DTM non generato !" for a model without triangles.
void ExportStavixModel3D(const QString &folder, const TStavixProjectData &data, terrain::TDtm_Eng &model);

} // namespace shell
