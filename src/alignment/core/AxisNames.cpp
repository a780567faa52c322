/*
 * Tells the register of parents' names where an axis's name serves as a key in a project's files.
 * The function it hands over receives a project path, derives the .POL, .LIV and .XSTFORM files
 * beside it, and returns entries for the sections, companion files and listing that carry the
 * name. In the section patterns %1 holds the place of the axis's name.
 */
#include "alignment/core/AxisNames.h"

#include "alignment/core/AxisListing.h"
#include "alignment/core/GradeLines.h"
#include "alignment/core/RoadAttributes.h"
#include "foundation/core/NameRegister.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QFileInfo>

namespace alignment {

void ProvideAxisNames()
{
    foundation::ProvideParentNames(foundation::TParentKind::Axis, QStringLiteral("alignment"), [](const QString &project) {
        const QFileInfo info(project);
        // Only the last suffix is dropped: /lavori/strada.v2.prj gives the base /lavori/strada.v2,
        // hence /lavori/strada.v2.POL.
        const QString base = info.absolutePath() + u'/' + info.completeBaseName();
        const QString axis = QStringLiteral("%1");
        const QString pol = base + QStringLiteral(".POL");
        std::vector<foundation::TNameEntry> entries;
        // Its vertices, road attributes and crossfall nodes beside the list's own section.
        foundation::TNameEntry rows;
        rows.what = QStringLiteral("vertici, attributi e nodi dei cigli");
        rows.file = pol;
        rows.patterns = {axis, RoadAttributesSection(axis), CrossfallSection(axis)};
        rows.reserved = {QStringLiteral("POLIGONALI")};
        entries.push_back(rows);
        foundation::TNameEntry grade;
        grade.what = QStringLiteral("livellette");
        grade.file = base + QStringLiteral(".LIV");
        // The helper turns %1 and * into %1@*, so one pattern covers the axis's grade lines on
        // every layer, and a change of the section format there carries over to here.
        grade.patterns = {GradeLineSection(axis, QStringLiteral("*"))};
        entries.push_back(grade);
        foundation::TNameEntry settings;
        settings.what = QStringLiteral("impostazioni delle finestre");
        settings.file = base + QStringLiteral(".XSTFORM");
        settings.patterns = {QStringLiteral("*@") + axis};
        entries.push_back(settings);
        // Its setting-out points and their index (`##<axis>.ENQ`, `.IDX`) and its vertices'
        // drawings (`##Vert_<axis>.*`). A 3D model of the same name keeps its own `##<model>.*`.
        foundation::TNameEntry settingOut;
        settingOut.what = QStringLiteral("file ##<asse>.ENQ/.IDX");
        // The path is captured by value because the entries outlive this call: a reference to the
        // local would dangle once they are returned.
        settingOut.path = [pol](const QString &name) { return foundation::CompanionFileName(pol, name); };
        settingOut.anyExtension = true;
        settingOut.extensions = {QStringLiteral("ENQ"), QStringLiteral("IDX")};
        entries.push_back(settingOut);
        foundation::TNameEntry drawings;
        drawings.what = QStringLiteral("file ##Vert_<asse>.*");
        drawings.path = [pol](const QString &name) { return foundation::CompanionFileName(pol, QStringLiteral("Vert_") + name); };
        drawings.anyExtension = true;
        entries.push_back(drawings);
        // Its vertices' listing in the project's listing archive, titled with its name.
        entries.push_back(foundation::ListingEntry(
            QStringLiteral("tabulato dei vertici"), pol, [](const QString &name) { return QStringList{AxisListingTitle(name)}; },
            [](const QString &name) { return QStringList{AxisListingHeading(name)}; }));
        return entries;
    });
}

} // namespace alignment
