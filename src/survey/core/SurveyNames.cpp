#include "survey/core/SurveyNames.h"

#include "foundation/core/NameRegister.h"
#include "foundation/core/TOPOGTYPES.h"
#include "survey/core/Contours.h"
#include "survey/core/OffsetSets.h"
#include "survey/core/Traverse.h"

#include <QFileInfo>

namespace survey {

namespace {

QString projectBase(const QString &project)
{
    const QFileInfo info(project);
    return info.absolutePath() + u'/' + info.completeBaseName();
}

// The sections of one file named after the parent, beside the list's own section.
foundation::TNameEntry sectionsOf(const QString &what, const QString &file, const QStringList &patterns, const QString &list)
{
    foundation::TNameEntry entry;
    entry.what = what;
    entry.file = file;
    entry.patterns = patterns;
    entry.reserved = {list};
    return entry;
}

} // namespace

void ProvideSurveyNames()
{
    using foundation::TParentKind;
    foundation::ProvideParentNames(TParentKind::Contour, QStringLiteral("survey"), [](const QString &project) {
        return std::vector<foundation::TNameEntry>{sectionsOf(QStringLiteral("vertici e dividenti"), projectBase(project) + QStringLiteral(".ARE"),
                                                              ContourSectionPatterns(), TContourList::Section())};
    });
    foundation::ProvideParentNames(TParentKind::Traverse, QStringLiteral("survey"), [](const QString &project) {
        return std::vector<foundation::TNameEntry>{sectionsOf(QStringLiteral("vertici"), projectBase(project) + QStringLiteral(".POLTPG"),
                                                              {TTraverse::SectionName(QStringLiteral("%1"))}, QStringLiteral("POLIGONALI"))};
    });
    foundation::ProvideParentNames(TParentKind::BaseLine, QStringLiteral("survey"), [](const QString &project) {
        return std::vector<foundation::TNameEntry>{sectionsOf(QStringLiteral("squadri"), projectBase(project) + QStringLiteral(".TOPOGRAFIA"),
                                                              {TOffsetRows::Section(QStringLiteral("%1"))}, TOffsetRows::ListSection())};
    });
    foundation::ProvideParentNames(TParentKind::Station, QStringLiteral("survey"), [](const QString &project) {
        // Its readings, a file of their own (the readings of other stations that name it are the
        // stations list's, which renames them with the station).
        foundation::TNameEntry readings;
        readings.what = QStringLiteral("battute");
        const QString stz = projectBase(project) + QStringLiteral(".STZ");
        readings.path = [stz](const QString &name) { return foundation::StationFileName(stz, name); };
        return std::vector<foundation::TNameEntry>{readings};
    });
}

} // namespace survey
