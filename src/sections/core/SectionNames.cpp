#include "sections/core/SectionNames.h"

#include "foundation/core/NameRegister.h"
#include "sections/core/AxisSettingOut.h"
#include "sections/core/EarthworkVolumes.h"
#include "sections/core/RoadTemplate.h"
#include "foundation/core/BigIni.h"
#include "platform/core/folders.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QFileInfo>

namespace sections {

namespace {

// The road templates of the archive whose own axis (`ASSEDEFAULT`) is `axis`, by section; with
// `to`, given that axis instead and the archive written (raising EInOutError when it cannot).
QStringList templateAxes(const QString &sxp, const QString &axis, const QString *to)
{
    QStringList held;
    const QString file = platform::findFileCaseless(sxp);
    if (file.isEmpty() || axis.trimmed().isEmpty())
        return held;
    foundation::TBigIniFile ini(file);
    QStringList sections;
    ini.ReadSections(sections);
    const QString key = QStringLiteral("ASSEDEFAULT");
    for (const QString &section : std::as_const(sections)) {
        if (!section.startsWith(TemplateSection(0).chopped(1), Qt::CaseInsensitive))
            continue;
        if (ini.ReadString(section, key, QString()).trimmed() != axis)
            continue;
        held << section;
        if (to)
            ini.WriteString(section, key, *to);
    }
    if (to && !held.isEmpty())
        ini.UpdateFile();
    return held;
}

} // namespace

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
        const foundation::TNameEntry listings = foundation::ListingEntry(
            QStringLiteral("tabulati"), pol, [](const QString &name) { return AxisListingTitles(name) << VolumesListingTitle(name); },
            [](const QString &name) { return AxisListingHeadings(name) << VolumesListingHeading(name); });
        // The road templates that take it as their own axis ("Carreggiata default"): a rename
        // carries the name, a delete leaves the template with no axis of its own (a later axis
        // given the freed name is not theirs).
        const QString sxp = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".SXP");
        foundation::TNameEntry templates;
        templates.what = QStringLiteral("sezioni tipo (carreggiata default)");
        templates.holders = [sxp](const QString &name) { return templateAxes(sxp, name, nullptr); };
        templates.rename = [sxp](const QString &from, const QString &to) { templateAxes(sxp, from, &to); };
        templates.erase = [sxp](const QString &name) {
            const QString none;
            templateAxes(sxp, name, &none);
        };
        return std::vector<foundation::TNameEntry>{plan, quantities, listings, templates};
    });
}

} // namespace sections
