// The level a section was mounted on, and the check of sections against their levels.
#include "sections/core/MountedLevels.h"

#include "alignment/core/AxesList.h"
#include "alignment/core/GradeLines.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ListSezione.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/folders.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionRoadData.h"
#include "sections/core/SectionsStore.h"
#include "sections/core/QuantityBill.h"
#include "sections/core/SectionsList.h"

#include <QFileInfo>
#include <QRegularExpression>

using drawing::TranslateText;

namespace sections {

namespace {

QString mountedLevelKey(int layer)
{
    return QStringLiteral("QUOTA_MONTAGGIO@") + QString::number(layer);
}

} // namespace

bool HasLayerLevel(const foundation::TSectionRecord &section, int layer, const QString &layerName,
                   foundation::TBigIniFile &gradeLines)
{
    if (section.Axis.trimmed().isEmpty() || layer < 0 || layer >= foundation::kSectionLevelCount
        || (section.LevelFlags & (std::int32_t{1} << layer)) != 0)
        return true;
    const alignment::TStoredGradeLevel grade = alignment::StoredGradeLevelAt(gradeLines, section.Axis.trimmed(), layerName,
                                                                             section.Progressive);
    return !grade.exists || grade.reached;
}

QString GradeLinesFileOf(const QString &sectionsFile)
{
    return platform::changeFileExt(sectionsFile, QStringLiteral(".LIV"));
}

void WriteMountedLevel(foundation::TBigIniFile &store, const QString &roadSection, int layer, double level)
{
    if (!roadSection.isEmpty())
        store.WriteString(roadSection, mountedLevelKey(layer), foundation::FloatToText3(level));
}

bool ReadMountedLevel(foundation::TBigIniFile &store, const QString &roadSection, int layer, double &level)
{
    if (roadSection.isEmpty())
        return false;
    const QString text = store.ReadString(roadSection, mountedLevelKey(layer), QString()).trimmed();
    return !text.isEmpty() && foundation::TryTextToFloat(text, level);
}

TMountCheck CheckMountedSections(TSectionEditor &editor, const std::vector<foundation::TSectionRecord> &sections, int layer)
{
    TMountCheck check;
    foundation::TBigIniFile gradeLines(GradeLinesFileOf(editor.SectionsFile()));
    const QString layerName = editor.LayerName(layer);
    for (const foundation::TSectionRecord &r : sections) {
        check.hasLevel.push_back(HasLayerLevel(r, layer, layerName, gradeLines));
        if (!check.hasLevel.back()) {
            check.noLevel << r.Name;
            continue;
        }
        editor.SetSection(r);
        editor.LoadLayers();
        // The current layer is held in the point grid, the others as stored.
        const foundation::TlistSezione *line = editor.CurrentLayerIndex() == layer ? editor.LayerList(layer) : editor.StoredLayerList(layer);
        if (!line || line->count() < 2) {
            check.notMounted << r.Name;
            continue;
        }
        double mounted = 0.0;
        TSectionsStore *store = editor.Store();
        // Both to the file's three decimals: the level written and the level mounted on.
        if (store && ReadMountedLevel(store->Ini(), RoadDataSectionOf(r), layer, mounted)
            && foundation::FloatToText3(mounted) != foundation::FloatToText3(foundation::SectionLevelByIndex(layer, r)))
            check.otherLevel << r.Name;
    }
    return check;
}

QString MountCheckText(const TMountCheck &check)
{
    QStringList lines;
    auto add = [&lines](const char *text, const QStringList &names) {
        if (!names.isEmpty())
            lines << TranslateText(QString::fromUtf8(text)) + QStringLiteral(" : ") + names.join(QStringLiteral(", "));
    };
    add("Sezioni montate su una quota diversa da quella di progetto attuale", check.otherLevel);
    add("Sezioni non montate", check.notMounted);
    add("Sezioni senza quota di progetto, escluse dal calcolo", check.noLevel);
    return lines.join(QStringLiteral("\r\n"));
}

QStringList StretchSectionNames(const TQuantitiesFile &file)
{
    const QString number = QStringLiteral("-?[0-9]+\\.[0-9]+");
    const QRegularExpression stretch(QStringLiteral("^< ") + QRegularExpression::escape(TranslateText(QStringLiteral("Tratto")))
                                     + QStringLiteral(" (.*) Prog\\. ") + number + QStringLiteral(" ml\\. - (.*) Prog\\. ") + number
                                     + QStringLiteral(" ml\\. > "));
    QStringList names;
    for (const QString &code : file.SectionNames())
        for (const QString &line : file.SectionLines(code)) {
            const QRegularExpressionMatch m = stretch.match(line);
            if (!m.hasMatch())
                continue;
            for (const QString &name : {m.captured(1), m.captured(2)})
                if (!names.contains(name))
                    names << name;
        }
    return names;
}

QString StaleQuantitiesText(const TQuantitiesFile &file, const QString &sectionsFile)
{
    const QStringList names = StretchSectionNames(file);
    if (names.isEmpty() || sectionsFile.isEmpty() || !QFileInfo::exists(sectionsFile))
        return {};
    TSectionsList list;
    list.ResetForFile(sectionsFile, true);
    list.LoadSections();
    QString axis;
    for (int row = 1; row <= list.SectionCount() && axis.isEmpty(); ++row) {
        const foundation::TSectionRecord r = list.GetSectionRow(row);
        if (names.contains(r.Name) && !r.Axis.trimmed().isEmpty())
            axis = r.Axis.trimmed();
    }
    if (axis.isEmpty())
        return {};
    // Only a road or traverse computation mounts road templates on the project layer; a trench
    // axis's quantities come from its trench templates.
    alignment::TAxesList axes;
    if (const QString pol = platform::findFileCaseless(platform::changeFileExt(sectionsFile, QStringLiteral(".POL"))); !pol.isEmpty())
        axes.Load(pol);
    for (int row = 1; row <= axes.Count(); ++row)
        if (const alignment::TAxisRecord a = axes.GetAxisRow(row); a.name.trimmed().compare(axis, Qt::CaseInsensitive) == 0 && a.kind == 2)
            return {};
    std::vector<foundation::TSectionRecord> sections;
    QStringList later;
    for (int row = 1; row <= list.SectionCount(); ++row) {
        const foundation::TSectionRecord r = list.GetSectionRow(row);
        if (r.Axis.trimmed().compare(axis, Qt::CaseInsensitive) != 0)
            continue;
        sections.push_back(r);
    }
    TSectionEditor editor;
    // The layers as the project names them (the window's layer menu does it for the editor the
    // windows share).
    editor.SetLayerMenu(list.LayerNames(), 0);
    editor.ResetForFile(sectionsFile, true, false);
    const TMountCheck check = CheckMountedSections(editor, sections, 1);
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (check.hasLevel[i] && !names.contains(sections[i].Name))
            later << sections[i].Name;
    editor.ResetForFile(QString(), true, false);
    list.ResetForFile(QString(), true);
    if (check.Matches() && later.isEmpty())
        return {};
    QStringList lines{TranslateText(QStringLiteral("Il computo non corrisponde alle sezioni attuali dell'asse")) + QStringLiteral(" : ") + axis};
    if (const QString text = MountCheckText(check); !text.isEmpty())
        lines << text;
    if (!later.isEmpty())
        lines << TranslateText(QStringLiteral("Sezioni non comprese nel computo")) + QStringLiteral(" : ") + later.join(QStringLiteral(", "));
    lines << TranslateText(QStringLiteral("Eseguire di nuovo il montaggio delle sezioni e il calcolo dei volumi."));
    return lines.join(QStringLiteral("\r\n"));
}

QString NoProjectLevelText()
{
    return TranslateText(QStringLiteral("SEZIONE SENZA QUOTA DI PROGETTO : NON MONTATA"));
}

} // namespace sections
