#include "sections/core/SectionNames.h"

#include "foundation/core/NameRegister.h"
#include "sections/core/AxisSettingOut.h"
#include "sections/core/EarthworkVolumes.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QFileInfo>

namespace sections {

void ProvideSectionNames()
{
    foundation::ProvideParentNames(foundation::TParentKind::Axis, QStringLiteral("sections"), [](const QString &project) {
        const QFileInfo info(project);
        const QString pol = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".POL");
        // The plan of its sections' traces (`##Plan_<axis>.DXF`).
        foundation::TNameEntry plan;
        plan.what = QStringLiteral("file ##Plan_<asse>.*");
        plan.path = [pol](const QString &name) { return foundation::CompanionFileName(pol, QStringLiteral("Plan_") + name); };
        plan.anyExtension = true;
        // Its quantities import file and the image of its volumes' drawing (`##<axis>.IMPORTLBK`,
        // `.BMP`); the project's quantities file holds its items by code, no name of an axis.
        foundation::TNameEntry quantities;
        quantities.what = QStringLiteral("file ##<asse>.IMPORTLBK/.BMP");
        quantities.path = [pol](const QString &name) { return foundation::CompanionFileName(pol, name); };
        quantities.anyExtension = true;
        quantities.extensions = {QStringLiteral("IMPORTLBK"), QStringLiteral("BMP")};
        // Its setting-out and volumes listings in the project's listing archive, titled with its
        // name.
        const foundation::TNameEntry listings = foundation::ListingEntry(QStringLiteral("tabulati"), pol, [](const QString &name) {
            return AxisListingTitles(name) << VolumesListingTitle(name);
        });
        return std::vector<foundation::TNameEntry>{plan, quantities, listings};
    });
}

} // namespace sections
