#include "sections/core/SectionNames.h"

#include "foundation/core/ListingArchive.h"
#include "foundation/core/NameRegister.h"
#include "sections/core/AxisSettingOut.h"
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
        // Its setting-out listings in the project's listing archive, titled with its name.
        foundation::TNameEntry listings;
        listings.what = QStringLiteral("tabulati");
        listings.holders = [pol](const QString &name) {
            foundation::TListingArchive archive;
            archive.SetProject(pol);
            QStringList held;
            for (const QString &title : AxisListingTitles(name))
                if (!archive.ReadDocument(title).isEmpty())
                    held << title;
            return held;
        };
        listings.rename = [pol](const QString &from, const QString &to) {
            foundation::TListingArchive archive;
            archive.SetProject(pol);
            archive.OpenArchive();
            const QStringList old = AxisListingTitles(from), renamed = AxisListingTitles(to);
            for (qsizetype i = 0; i < old.size(); ++i) {
                QStringList lines = archive.ReadDocument(old[i]);
                if (lines.isEmpty())
                    continue;
                lines.removeFirst(); // "DOC=" and the title
                archive.StoreDocument(renamed[i], lines);
                archive.DeleteDocument(old[i]);
            }
            archive.CloseArchive();
        };
        listings.erase = [pol](const QString &name) {
            foundation::TListingArchive archive;
            archive.SetProject(pol);
            archive.OpenArchive();
            for (const QString &title : AxisListingTitles(name))
                archive.DeleteDocument(title);
            archive.CloseArchive();
        };
        return std::vector<foundation::TNameEntry>{plan, listings};
    });
}

} // namespace sections
