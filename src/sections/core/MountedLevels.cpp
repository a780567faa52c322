// The level a section was mounted on, and the check of sections against their levels.
#include "sections/core/MountedLevels.h"

#include "alignment/core/AxesList.h"
#include "alignment/core/GradeLines.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ListSezione.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/folders.h"
#include "sections/core/DerivedRecord.h"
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

// Each layer has its own key in the road data section, so levels of several layers can sit side by
// side: layer 1 gives "QUOTA_MONTAGGIO@1". Writer and reader both build the key here and so cannot
// drift apart.
QString mountedLevelKey(int layer)
{
    return QStringLiteral("QUOTA_MONTAGGIO@") + QString::number(layer);
}

} // namespace

// Answers from the record alone where it can, and looks into the grade lines file only for a
// section on an axis whose level flag for the layer is clear.
bool HasLayerLevel(const foundation::TSectionRecord &section, int layer, const QString &layerName,
                   foundation::TBigIniFile &gradeLines)
{
    // The range test comes before the shift, so the flag bit is only built for a layer below
    // kSectionLevelCount. A free section (blank axis) and an out-of-range layer both count as
    // having a level.
    if (section.Axis.trimmed().isEmpty() || layer < 0 || layer >= foundation::kSectionLevelCount
        || (section.LevelFlags & (std::int32_t{1} << layer)) != 0)
        return true;
    const alignment::TStoredGradeLevel grade = alignment::StoredGradeLevelAt(gradeLines, section.Axis.trimmed(), layerName,
                                                                             section.Progressive);
    // An axis with no grade line of the layer cannot deny the level; only an existing line that
    // stops short of this progressive does.
    return !grade.exists || grade.reached;
}

QString GradeLinesFileOf(const QString &sectionsFile)
{
    return platform::changeFileExt(sectionsFile, QStringLiteral(".LIV"));
}

// An empty road section name means there is nowhere to keep the level, and nothing is written.
void WriteMountedLevel(foundation::TBigIniFile &store, const QString &roadSection, int layer, double level)
{
    if (!roadSection.isEmpty())
        store.WriteString(roadSection, mountedLevelKey(layer), foundation::FloatToText3(level));
}

// True only when the key holds text that parses as a number, so a missing key, a blank value and
// unreadable text all read as no level kept.
bool ReadMountedLevel(foundation::TBigIniFile &store, const QString &roadSection, int layer, double &level)
{
    if (roadSection.isEmpty())
        return false;
    const QString text = store.ReadString(roadSection, mountedLevelKey(layer), QString()).trimmed();
    return !text.isEmpty() && foundation::TryTextToFloat(text, level);
}

// Sorts each section in turn: no level first, then no line, then changed sources. The first two
// end the checks for that section, while the last can put one name in several lists. The editor is
// left on the last section loaded here.
TMountCheck CheckMountedSections(TSectionEditor &editor, const std::vector<foundation::TSectionRecord> &sections, int layer)
{
    TMountCheck check;
    foundation::TBigIniFile gradeLines(GradeLinesFileOf(editor.SectionsFile()));
    const QString layerName = editor.LayerName(layer);
    for (const foundation::TSectionRecord &r : sections) {
        // Pushed before any continue, so hasLevel keeps one entry per input section and can be
        // indexed like the vector passed in.
        check.hasLevel.push_back(HasLayerLevel(r, layer, layerName, gradeLines));
        if (!check.hasLevel.back()) {
            check.noLevel << r.Name;
            continue;
        }
        // The section must be made current before its layers are loaded, since both the line below
        // and TDerivedRecord::CheckSection are read through the editor.
        editor.SetSection(r);
        editor.LoadLayers();
        // The current layer is held in the point grid, the others as stored.
        const foundation::TlistSezione *line = editor.CurrentLayerIndex() == layer ? editor.LayerList(layer) : editor.StoredLayerList(layer);
        if (!line || line->count() < 2) {
            check.notMounted << r.Name;
            continue;
        }
        // Everything else the line was made from, as the section's record keeps it.
        const TSectionSourceCheck c = TDerivedRecord::CheckSection(editor, layer);
        // Pairs each finding with the list it fills; a new kind of finding needs a row here, a
        // list in TMountCheck and a line in MountCheckText.
        const std::pair<bool, QStringList *> kinds[] = {
            {c.otherLevel, &check.otherLevel},         {c.otherGrade, &check.otherGrade},       {c.otherCrossfall, &check.otherCrossfall},
            {c.otherTemplate, &check.otherTemplate},   {c.otherGround, &check.otherGround},     {c.modelChanged, &check.modelChanged},
            {c.modelGone, &check.modelGone},           {c.otherTrace, &check.otherTrace},       {c.notKnown, &check.notKnown}};
        for (const auto &[found, names] : kinds)
            if (found)
                *names << r.Name;
    }
    return check;
}

QString MountCheckText(const TMountCheck &check)
{
    QStringList lines;
    // Empty lists give no line, so a check with nothing to report yields an empty string. Sections
    // A and B without a line give the translated text followed by " : A, B".
    auto add = [&lines](const char *text, const QStringList &names) {
        if (!names.isEmpty())
            lines << TranslateText(QString::fromUtf8(text)) + QStringLiteral(" : ") + names.join(QStringLiteral(", "));
    };
    add("Sezioni montate su una quota diversa da quella di progetto attuale", check.otherLevel);
    add("Sezioni montate su una livelletta modificata dopo il montaggio", check.otherGrade);
    add("Sezioni montate con pendenze trasversali modificate dopo il montaggio", check.otherCrossfall);
    add("Sezioni montate con una sezione tipo modificata dopo il montaggio", check.otherTemplate);
    add("Sezioni montate su un terreno modificato dopo il montaggio", check.otherGround);
    add("Sezioni con il terreno da un modello DTM modificato dopo il calcolo", check.modelChanged);
    add("Sezioni con il terreno da un modello DTM non più presente", check.modelGone);
    add("Sezioni con il terreno da un modello DTM lungo una traccia spostata dopo il calcolo", check.otherTrace);
    add("Sezioni non montate", check.notMounted);
    add("Sezioni senza quota di progetto, escluse dal calcolo", check.noLevel);
    add("Sezioni montate prima che se ne registrasse l'origine: non è noto se corrispondano", check.notKnown);
    return lines.join(QStringLiteral("\r\n"));
}

// Recovers the names from the text of the quantity lines. "< Tratto A Prog. 0.000 ml. - B Prog.
// 25.000 ml. > " followed by a formula gives A and B; lines with another prefix, such as the
// manhole ones, are passed over.
QStringList StretchSectionNames(const TQuantitiesFile &file)
{
    const QString number = QStringLiteral("-?[0-9]+\\.[0-9]+");
    // The translated word is escaped so that punctuation in it is matched literally. The pattern
    // is tied to the start of the line but not to its end, because the formula follows the prefix.
    const QRegularExpression stretch(QStringLiteral("^< ") + QRegularExpression::escape(TranslateText(QStringLiteral("Tratto")))
                                     + QStringLiteral(" (.*) Prog\\. ") + number + QStringLiteral(" ml\\. - (.*) Prog\\. ") + number
                                     + QStringLiteral(" ml\\. > "));
    QStringList names;
    for (const QString &code : file.SectionNames())
        for (const QString &line : file.SectionLines(code)) {
            const QRegularExpressionMatch m = stretch.match(line);
            if (!m.hasMatch())
                continue;
            // The end of one stretch is usually the start of the next, and the same stretch recurs
            // under several item codes, hence the test for names already taken.
            for (const QString &name : {m.captured(1), m.captured(2)})
                if (!names.contains(name))
                    names << name;
        }
    return names;
}

QString StaleQuantitiesText(const TQuantitiesFile &file, const QString &sectionsFile)
{
    return TDerivedRecord::CheckQuantities(file, sectionsFile);
}

QString NoProjectLevelText()
{
    return TranslateText(QStringLiteral("SEZIONE SENZA QUOTA DI PROGETTO : NON MONTATA"));
}

} // namespace sections
