#include "terrain/core/ModelNames.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/NameRegister.h"
#include "foundation/core/TOPOGTYPES.h"
#include "terrain/core/Models3D.h"

#include <QFileInfo>

namespace terrain {

QString ModelVolumeListingTitle(const QString &model)
{
    return drawing::TranslateText(QStringLiteral("VOLUME")) + QStringLiteral(" : ") + model;
}

void ProvideModelNames()
{
    foundation::ProvideParentNames(foundation::TParentKind::Model3D, QStringLiteral("terrain"), [](const QString &project) {
        const QFileInfo info(project);
        const QString models = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".MODELLI3D");
        foundation::TNameEntry outline;
        outline.what = QStringLiteral("vertici");
        outline.file = models;
        outline.patterns = {QStringLiteral("%1")};
        outline.reserved = {TModelList::Section};
        // Its stored build: the terrain model with its LandXML, its grid and the record of the
        // outline it was made from (`##<model>.OBJDTM3D`, `.xml`, `.grd`, `.gr1`, `.ORIGINE3D`),
        // and the drawings made of it (`##<model>##*`). An axis of the same name keeps its own.
        foundation::TNameEntry build;
        build.what = QStringLiteral("modello costruito");
        build.path = [models](const QString &name) { return foundation::CompanionFileName(models, name); };
        build.anyExtension = true;
        build.extensions = {QStringLiteral("OBJDTM3D"), QStringLiteral("xml"), QStringLiteral("grd"), QStringLiteral("gr1"),
                            QStringLiteral("ORIGINE3D")};
        foundation::TNameEntry drawings;
        drawings.what = QStringLiteral("disegni del modello");
        drawings.path = [models](const QString &name) { return foundation::CompanionFileName(models, name + QStringLiteral("##")); };
        drawings.anyTail = true;
        const foundation::TNameEntry listings = foundation::ListingEntry(QStringLiteral("tabulati"), models, [](const QString &name) {
            return QStringList{ModelVolumeListingTitle(name)};
        });
        return std::vector<foundation::TNameEntry>{outline, build, drawings, listings};
    });
}

} // namespace terrain
