/*
 * Turns section profiles and wall data into the input of three sibling programs by driving their
 * writer objects in a fixed order. Each export first asks whether its sibling is installed, then
 * prepares a work folder, then writes. The slope export starts the sibling itself, while the wall
 * export returns a count and a folder from which WallExportQuestion builds the text shown to the
 * user. Small helpers choose the left (side 0) or right (side 1) half of the wall data, so that
 * the wall and bulkhead exports can run one body of code for either side.
 */
#include "sections/core/SiblingExports.h"

#include "foundation/core/ETerravox.h"
#include "foundation/core/SiblingPrograms.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/safefile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sections {

namespace {

// Shifts the values so that the smallest becomes 0 when it lies below 0.01; returns the smallest
// value after the shift.
double shiftToZero(std::vector<float> &values)
{
    // With values -3 and 2 the smallest is -3, so they become 0 and 5 and 0 is returned. With 4
    // and 9 nothing moves and 4 is returned.
    double smallest = 1e20;
    for (float v : values)
        smallest = std::min(smallest, static_cast<double>(v));
    if (smallest < 0.01) {
        for (float &v : values)
            v = static_cast<float>(static_cast<double>(v) - smallest);
        smallest = 0.0;
    }
    return smallest;
}

// Narrows to single precision before any shift, so the smallest value is sought among the numbers
// that will really be written.
std::vector<float> singles(const std::vector<double> &values)
{
    std::vector<float> out;
    out.reserve(values.size());
    for (double v : values)
        out.push_back(static_cast<float>(v));
    return out;
}

// The literals hold accented letters and a degree sign, so they are decoded as UTF-8 before the
// translation is looked up.
QString trExport(const char *text)
{
    return platform::translatedText(QString::fromUtf8(text));
}

// The count comes back as stored, neither cut nor raised to 0. Callers must bound it before they
// index the ground points with it.
int groundCount(const TSectionWallData &walls, int side)
{
    return side == 0 ? walls.LeftGroundCount : walls.RightGroundCount;
}

const std::array<foundation::TRpoint, kWallGroundPointMax> &groundOf(const TSectionWallData &walls, int side)
{
    return side == 0 ? walls.LeftGround : walls.RightGround;
}

bool wallOn(const TSectionWallData &walls, int side)
{
    return side == 0 ? walls.LeftExists : walls.RightExists;
}

} // namespace

TSiblingExportStatus ExportSlopeProfile(const QString &sectionsFile, const QString &sectionName, const QString &axisName,
                                        const QString &comment, const std::vector<double> &offsets,
                                        const std::vector<double> &levels)
{
    foundation::TSelvax selvax;
    if (!selvax.IsInstalled())
        return TSiblingExportStatus::NotInstalled;
    // Checked before the work folder is prepared, so a refused profile leaves the folder as it
    // was. Levels beyond the offsets are accepted here and dropped below.
    if (levels.size() < offsets.size())
        throw foundation::ETerravox(trExport("Profilo con meno quote che progressive"));
    selvax.PrepareWorkFolder(sectionsFile);
    std::vector<float> x = singles(offsets), y = singles(levels);
    // Cutting the surplus levels has to come before the shift, otherwise a level that is not
    // written could decide how far the others move.
    y.resize(x.size());
    const double smallestOffset = shiftToZero(x);
    const double smallestLevel = shiftToZero(y);
    // The two minima are those after the shift: 0 where the list was moved, the untouched smallest
    // value otherwise.
    selvax.WriteGeneralData(sectionName + u':' + axisName, comment, smallestOffset, smallestLevel);
    selvax.WriteProfileFiles(x, y);
    selvax.Launch();
    return TSiblingExportStatus::Written;
}

TWallExportResult ExportWalls(const QString &axesFile, const std::vector<TWallExportSection> &sections)
{
    TWallExportResult result;
    foundation::TOrvela orvela;
    // The result still has its initial values here: NotInstalled, no walls and an empty folder.
    if (!orvela.IsInstalled())
        return result;
    // A record holds ten ground points: a side with more is refused before any wall is written.
    for (const TWallExportSection &section : sections)
        for (int side = 0; side < 2; ++side)
            if (wallOn(section.Walls, side) && groundCount(section.Walls, side) > kWallGroundPointMax)
                throw foundation::ETerravox(trExport("Sezione") + u' ' + section.Name + (side == 0 ? QStringLiteral(" SX") : QStringLiteral(" DX")) + u' ' +
                                            trExport("muro con più di 10 punti del terreno: esportazione annullata"));
    // The files are opened once for all walls, and each wall adds its records to them in the loop.
    // Opening them inside the loop would break that sequence.
    orvela.PrepareWorkFolder(axesFile);
    orvela.OpenDatigen();
    orvela.OpenDaterr();
    orvela.OpenGeoFiles();
    orvela.OpenGeofond();
    for (const TWallExportSection &section : sections) {
        const TSectionWallData &w = section.Walls;
        for (int side = 0; side < 2; ++side) {
            if (!wallOn(w, side))
                continue;
            // A negative count is taken as no points. The upper limit was enforced by the check
            // over all sections, which is what keeps the copy loop inside the arrays.
            const int count = std::max(0, groundCount(w, side));
            const auto &ground = groundOf(w, side);
            // Both arrays start at zero, so the places beyond count hold 0 when the whole arrays
            // are handed to WriteDaterrRecord.
            std::array<float, foundation::kOrvelaGroundPoints> x{}, y{};
            for (int i = 0; i < count; ++i) {
                x[i] = static_cast<float>(ground[i].x);
                y[i] = static_cast<float>(ground[i].y);
            }
            // The layer arrays keep two layers for each side: places 0 and 1 belong to the left
            // wall, 2 and 3 to the right one.
            const int l1 = side * 2, l2 = side * 2 + 1;
            const std::int32_t type = side == 0 ? w.LeftWallType : w.RightWallType;
            orvela.AddWall(QStringLiteral("Sez:") + section.Name + (side == 0 ? QStringLiteral(" SX") : QStringLiteral(" DX")) +
                               QStringLiteral(" -"),
                           QStringLiteral("- Pr: ") + foundation::FloatToText2(section.Progressive) + QStringLiteral(" ml."), type);
            orvela.WriteCombinFile();
            orvela.WriteStratiFile(w.LayerThickness[l1], w.LayerFrictionAngle[l1], w.LayerCohesion[l1], w.LayerUnitWeight[l1],
                                   w.LayerFrictionAngle2[l1], w.LayerCohesion2[l1], w.LayerThickness[l2],
                                   w.LayerFrictionAngle[l2], w.LayerCohesion[l2], w.LayerUnitWeight[l2],
                                   w.LayerFrictionAngle2[l2], w.LayerCohesion2[l2]);
            const double load = w.DistributedLoad[side];
            // The load is written as lying between the second and third ground points, so at least
            // three points are needed. A size of 1.0 or less counts as no load; the test ignores
            // the sign, but the value is passed with it.
            if (std::fabs(load) > 1.0 && count > 2)
                orvela.WriteCariteFile(true, x[1], x[2], static_cast<float>(load));
            else
                orvela.WriteCariteFile(false, 0.0f, 0.0f, 0.0f);
            orvela.WriteDaterrRecord(count, w.WallHeight[side], w.SoilHeight[side], w.LayerFrictionAngle[l2], x, y);
            // Types 1 and 3 each write one record through all four calls, with zeros where the
            // type has no data. Type 1 fills the stem and footing records, type 3 the two gravity
            // ones. Other types write none of these four.
            if (type == 1) {
                orvela.WriteGeoparaRecord(w.WallHeight[side], w.HeadThickness[side], w.FootThickness[side]);
                orvela.WriteGeofondRecord(w.DownhillFootingWidth[side], w.FootingHeight[side], w.UphillFootingWidth[side]);
                orvela.WriteGeogravvRecord(0, 0.0f);
                orvela.WriteGeogravmRecord(0);
            } else if (type == 3) {
                orvela.WriteGeogravvRecord(4, w.WallHeight[side]);
                orvela.WriteGeogravmRecord(4);
                orvela.WriteGeoparaRecord(0.0f, 0.0f, 0.0f);
                orvela.WriteGeofondRecord(0.0f, 0.0f, 0.0f);
            }
        }
    }
    // Everything is closed before the result is handed back, because the caller may start the
    // sibling straight after the user's answer.
    orvela.CloseDatigen();
    orvela.CloseDaterr();
    orvela.CloseGeoFiles();
    orvela.CloseGeofond();
    result.Status = TSiblingExportStatus::Written;
    result.WallCount = orvela.WallCount();
    result.WorkFolder = orvela.WorkFolderFor(axesFile);
    return result;
}

// Number and folder are joined between separately translated phrases, so a translation needs no
// placeholders.
QString WallExportQuestion(const TWallExportResult &result)
{
    return trExport("Sono stati generati i dati di n°") + u' ' + QString::number(result.WallCount) + u' ' + trExport("muri") +
           QStringLiteral("\r\n") + trExport("Directory dati") + QStringLiteral(" : ") + result.WorkFolder + QStringLiteral("\r\n") +
           trExport("Vuoi lanciare ora il calcolo con Orvela ?");
}

TSiblingExportStatus ExportBulkhead(const QString &axesFile, const TSectionWallData &walls, bool leftSide)
{
    foundation::TParvix parvix;
    if (!parvix.IsInstalled())
        return TSiblingExportStatus::NotInstalled;
    parvix.PrepareWorkFolder(axesFile);
    parvix.WriteGeneralFiles();
    parvix.WriteMask11File(0.6f);
    const int side = leftSide ? 0 : 1;
    // The test comes after the general files on purpose: NoWall promises the caller that those
    // have been written.
    if (!wallOn(walls, side))
        return TSiblingExportStatus::NoWall;
    // Total height of wall and footing less the soil height: a 5.0 wall on a 0.8 footing with 2.0
    // of soil gives 3.8.
    const double excavation = walls.WallHeight[side] + walls.FootingHeight[side] - walls.SoilHeight[side];
    const double retained = walls.SoilHeight[side];
    double angle = 0.0, run = 0.0;
    // The slope needs two ground points. With fewer, angle and run both stay 0 and the ground is
    // handed over as level.
    if (groundCount(walls, side) > 1) {
        const auto &g = groundOf(walls, side);
        // The lists the sibling reads are single reals: the slope is taken from them.
        const double x1 = static_cast<float>(g[0].x), y1 = static_cast<float>(g[0].y);
        const double x2 = static_cast<float>(g[1].x), y2 = static_cast<float>(g[1].y);
        // Degrees, positive when the ground rises from the first point to the second: from (0, 0)
        // to (2, 2) the angle is 45 and the run 2.
        angle = std::atan2(y2 - y1, x2 - x1) * 180.0 / std::numbers::pi;
        run = x2 - x1;
    }
    const int l1 = side * 2, l2 = side * 2 + 1;
    parvix.WriteMask5File(walls.LayerCohesion[l1], walls.LayerFrictionAngle[l1], walls.LayerUnitWeight[l1],
                          walls.LayerThickness[l1], walls.LayerCohesion[l2], walls.LayerFrictionAngle[l2],
                          walls.LayerUnitWeight[l2], walls.LayerThickness[l2]);
    // The added 0.01 keeps the length above zero when there is no run: a run of 0 gives 0.01, a
    // run of 2 gives 2.01.
    parvix.WriteMask14File(walls.DistributedLoad[side], static_cast<float>(run + 0.01), 0.07f);
    parvix.WriteMask4File(excavation, retained, angle, run);
    return TSiblingExportStatus::Written;
}

} // namespace sections
