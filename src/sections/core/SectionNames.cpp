#include "sections/core/SectionNames.h"

#include "foundation/core/NameRegister.h"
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
        return std::vector<foundation::TNameEntry>{plan};
    });
}

} // namespace sections
