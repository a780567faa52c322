/*
 * Computes the bill of one road section and keeps, exports and replaces the bill of a whole axis.
 * QuantityFormulas turns the section's dimensions into items that carry a quantity and the text of
 * the sum behind it. TQuantitiesFile holds the lines per item code in memory between OpenFile and
 * CloseFile, with an index from code to position. The export functions read that object without
 * changing it. WriteQuantityFamily puts the quantities file, both exports and any companion files
 * on disk, and ClearQuantityFamily uses it with an empty bill.
 */
#include "sections/core/QuantityBill.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/fileset.h"
#include "platform/core/textfile.h"
#include "sections/core/AxisSectionRows.h"
#include "sections/core/DerivedRecord.h"
#include "sections/core/SectionsStore.h"
#include "sections/core/SectionsList.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace sections {

namespace {

QString n2(double v)
{
    return foundation::FloatToText2(v);
}

// Quantity and formula must grow together, so that the text still explains the number. Only an
// empty formula is replaced by the first term: one that still holds the initial "0" becomes "0 +
// term".
void addTerm(T_Quant_voce_capitolato &item, double quantity, const QString &term)
{
    item.quantity += quantity;
    item.formula = item.formula.isEmpty() ? term : item.formula + QStringLiteral(" + ") + term;
}

const QString kKeyLine = QStringLiteral("QUANTITA=");

} // namespace

// The position in the array is the item number used by QuantityFormulas. Entry 0 is a placeholder
// so that items count from 1; reordering the codes would attach them to other quantities.
const std::array<QString, kQuantityItemCount + 1> &DefaultQuantityCodes()
{
    static const std::array<QString, kQuantityItemCount + 1> codes{
        QString(),
        QStringLiteral("Bitume0001"),      QStringLiteral("Bitume0002"),   QStringLiteral("Bitume0003"),
        QStringLiteral("Misto0001"),       QStringLiteral("Fondaz0001"),   QStringLiteral("Scavo0001"),
        QStringLiteral("Rilev0001"),       QStringLiteral("Dreno0001"),    QStringLiteral("Fondaz0002"),
        QStringLiteral("Cls0001"),         QStringLiteral("Cls0002"),      QStringLiteral("Cls0003"),
        QStringLiteral("Cassef0001"),      QStringLiteral("Cunetta0001"),  QStringLiteral("GuarRail0001"),
        QStringLiteral("Marciap0001"),     QStringLiteral("ScavoFondaz1"), QStringLiteral("Impalcato1"),
        QStringLiteral("Galleria1"),       QStringLiteral("RicolmoTrincea1"), QStringLiteral("Gabbionata001")};
    return codes;
}

// Side 0 is left, 1 is right. Kind 1 is fill on both sides, 2 fill on the left and cut on the
// right, 3 the reverse, 4 cut on both. Kinds 5 and 6 are neither, so here and in SideInCut they
// give false.
bool SideInFill(int kind, int side)
{
    return side == 0 ? (kind == 1 || kind == 2) : (kind == 1 || kind == 3);
}

bool SideInCut(int kind, int side)
{
    return side == 0 ? (kind == 3 || kind == 4) : (kind == 2 || kind == 4);
}

// Adds the distances to the edge on the sides in fill. Absolute values keep offsets of opposite
// sign from cancelling: edges at -6 and 5 give 11 for kind 1, but 6 for kind 2, where only the
// left side is in fill. A thickness under 0.01 means no improvement.
double FillImprovementWidth(const TQuantityInputs &in)
{
    if (in.fillImprovement < 0.01)
        return 0.0;
    double w = 0.0;
    for (int side : {0, 1})
        if (SideInFill(in.sectionKind, side))
            w += std::abs(in.edgeOffset[static_cast<std::size_t>(side)]);
    return w;
}

// The counterpart for sides in cut, measured with cutWidth instead of the edge offsets. For kinds
// 1 to 4 each side falls in exactly one of the two widths.
double CutImprovementWidth(const TQuantityInputs &in)
{
    if (in.cutImprovement < 0.01)
        return 0.0;
    double w = 0.0;
    for (int side : {0, 1})
        if (SideInCut(in.sectionKind, side))
            w += std::abs(in.cutWidth[static_cast<std::size_t>(side)]);
    return w;
}

// Every item starts as quantity 0 with formula "0", and the blocks below overwrite or extend it.
// Blocks that extend through addTerm rely on that start value, or on the formula having been
// cleared first.
TQuantityItems QuantityFormulas(const TQuantityInputs &in)
{
    TQuantityItems items(kQuantityItemCount + 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].code = in.codes[i].trimmed();
        items[i].quantity = 0.0;
        items[i].formula = QStringLiteral("0");
    }
    // A gutter is deducted only on a side that has both a sidewalk and the gutter flag.
    const double gl = in.sidewalk[0] > 0.01 && in.gutter[0] ? in.sidewalkGutter : 0.0;
    const double gr = in.sidewalk[1] > 0.01 && in.gutter[1] ? in.sidewalkGutter : 0.0;
    // Paved width, the factor shared by items 1 to 5. Half widths of 6 and 6, sidewalks of 1.5
    // each, a median of 1 and gutters of 0.5 each leave 12 - 3 - 1 - 1 = 7. Deductions larger than
    // the section give 0, not a negative quantity.
    double w = in.halfWidth[0] + in.halfWidth[1] - in.sidewalk[0] - in.sidewalk[1] - in.median - gl - gr;
    if (w < 0.01)
        w = 0.0;
    // Scales the thickness of items 1 to 3 to centimetres when they are measured in square metres
    // per centimetre: 0.04 over a width of 7 gives 28 instead of 0.28. Items 4 and 5 are not
    // scaled.
    const double u = in.unitSquareMetreCm ? 100.0 : 1.0;
    const bool paved = in.sectionKind < 5;

    const double courses[] = {in.wearing, in.binder, in.base};
    for (int i = 1; i <= 3; ++i) {
        // Kinds 5 and above get the wearing course but no binder, base or lower layers.
        if (i > 1 && !paved)
            continue;
        const double t = courses[i - 1];
        items[static_cast<std::size_t>(i)].quantity = t * u * w;
        items[static_cast<std::size_t>(i)].formula = QStringLiteral("( ") + n2(t * u) + QStringLiteral(" * ") + n2(w) + QStringLiteral(" )");
    }
    if (paved) {
        const double layers[] = {in.cemented, in.subbase};
        for (int i = 4; i <= 5; ++i) {
            const double t = layers[i - 4];
            items[static_cast<std::size_t>(i)].quantity = t * w;
            items[static_cast<std::size_t>(i)].formula = QStringLiteral("( ") + n2(t) + QStringLiteral(" * ") + n2(w) + QStringLiteral(" )");
        }
    }

    // Ground improvement: under fill, then under cut.
    const double fillWidth = FillImprovementWidth(in);
    const double cutWidth = CutImprovementWidth(in);
    // Cleared so that the first term stands alone. Item 6 is not cleared, so its formula begins
    // with "0 + ". Without improvement item 9 keeps an empty formula.
    items[9].formula.clear();
    // Items 6 and 9 receive the same terms. A fill width of 6 at 0.5 and a cut width of 4 at 0.3
    // add 3 + 1.2 = 4.2 to both.
    for (std::size_t i : {std::size_t{6}, std::size_t{9}}) {
        if (fillWidth > 0.1)
            addTerm(items[i], fillWidth * in.fillImprovement,
                    QStringLiteral("( ") + n2(fillWidth) + QStringLiteral(" * ") + n2(in.fillImprovement) + QStringLiteral(" )"));
        if (cutWidth > 0.1)
            addTerm(items[i], cutWidth * in.cutImprovement,
                    QStringLiteral("( ") + n2(cutWidth) + QStringLiteral(" * ") + n2(in.cutImprovement) + QStringLiteral(" )"));
    }
    items[7].quantity = 0.0;
    items[7].formula.clear();

    // Walls, one term per side.
    items[17].formula.clear();
    for (std::size_t side : {std::size_t{0}, std::size_t{1}}) {
        if (!in.wall[side])
            continue;
        const TQuantityWall &g = in.walls[side];
        // The lean concrete is part of footingHeight, so it is taken off here and billed
        // separately as item 12. A height of 0.6 with 0.1 of lean concrete leaves a footing of
        // 0.5.
        const double footing = g.footingHeight - g.leanConcrete;
        // A side with cut gabions skips drain, concrete and formwork; its wall is billed as item
        // 21 further down. The foundation excavation, item 17, still applies to it.
        if (!in.cutGabions[side]) {
            addTerm(items[8], g.drainWidth * g.stemHeight,
                    QStringLiteral("( ") + n2(g.drainWidth) + QStringLiteral(" * ") + n2(g.stemHeight) + QStringLiteral(" )"));
            addTerm(items[10], footing * g.footingWidth,
                    QStringLiteral("( ") + n2(g.footingWidth) + QStringLiteral(" * ") + n2(footing) + QStringLiteral(" )"));
            // Trapezoid area of the stem: height 3, base 0.5 and top 0.3 give 3 * 0.8 / 2 = 1.2.
            addTerm(items[11], g.stemHeight * (g.stemBase + g.stemTop) / 2.0,
                    QStringLiteral("( ( ") + n2(g.stemBase) + QStringLiteral(" + ") + n2(g.stemTop) + QStringLiteral(" )/2* ")
                        + n2(g.stemHeight) + QStringLiteral(" )"));
            addTerm(items[12], g.leanConcrete * g.footingWidth,
                    QStringLiteral("( ") + n2(g.footingWidth) + QStringLiteral(" * ") + n2(g.leanConcrete) + QStringLiteral(" )"));
            // Formwork is a length of outline: the stem height, the back face and both sides of
            // the footing. With 3, 3.1 and a footing of 0.5 that is 3 + 1 + 3.1 = 7.1.
            addTerm(items[13], g.stemHeight + 2.0 * footing + g.backFace,
                    QStringLiteral("( 2* ") + n2(footing) + QStringLiteral(" + ") + n2(g.stemHeight) + QStringLiteral(" + ")
                        + n2(g.backFace) + QStringLiteral(" )"));
        }
        // Uses the full footingHeight, because the lean concrete needs excavating too.
        addTerm(items[17], (g.footingHeight + g.depth) * g.footingWidth,
                QStringLiteral("( ") + n2(g.footingWidth) + QStringLiteral(" * ") + n2(g.footingHeight + g.depth) + QStringLiteral(" )"));
    }

    // Counts.
    const int k = in.sectionKind;
    // A side in cut counts one ditch by itself, a side in fill only when ditchOnFill is set. No
    // side is both, so the result is 0, 1 or 2.
    const double ditches = (SideInCut(k, 0) ? 1 : 0) + (SideInCut(k, 1) ? 1 : 0) + (SideInFill(k, 0) && in.ditchOnFill[0] ? 1 : 0)
                           + (SideInFill(k, 1) && in.ditchOnFill[1] ? 1 : 0);
    const double rails = (in.guardRail[0] && in.guardRailWidth[0] > 0.1 && SideInFill(k, 0) ? 1 : 0)
                         + (in.guardRail[1] && in.guardRailWidth[1] > 0.1 && SideInFill(k, 1) ? 1 : 0);
    const double sidewalks = (in.sidewalk[0] > 0.1 ? 1 : 0) + (in.sidewalk[1] > 0.1 ? 1 : 0);
    const std::pair<std::size_t, double> counts[] = {{14, ditches}, {15, rails}, {16, sidewalks}};
    for (const auto &[i, count] : counts) {
        items[i].quantity = count;
        // A count of 0 leaves the initial "0" as the formula.
        if (count > 0.5)
            items[i].formula = QString::number(static_cast<int>(std::lround(count)));
    }

    // Kind 5 is billed by its full width, with no deduction for sidewalks or median; kind 6 counts
    // as 1.
    if (k == 5) {
        items[18].quantity = in.halfWidth[0] + in.halfWidth[1];
        items[18].formula = n2(items[18].quantity);
    }
    if (k == 6) {
        items[19].quantity = 1.0;
        items[19].formula = QStringLiteral("1");
    }

    // Refill behind the walls in cut.
    bool leftRefill = false;
    if (in.wall[0] && in.refillArea[0] > 0.01) {
        items[20].quantity = in.refillArea[0];
        items[20].formula = n2(in.refillArea[0]);
        leftRefill = true;
    }
    if (in.wall[1] && in.refillArea[1] > 0.01) {
        items[20].quantity += in.refillArea[1];
        // When the right side is alone, its text replaces the initial "0" instead of being
        // appended to it.
        items[20].formula = leftRefill ? items[20].formula + QStringLiteral(" + ") + n2(in.refillArea[1]) : n2(in.refillArea[1]);
    }

    // Gabion walls in cut: n courses of height h.
    for (std::size_t side : {std::size_t{0}, std::size_t{1}}) {
        if (!in.wall[side] || !in.cutGabions[side])
            continue;
        const double n = std::round(in.gabionCourses[side]);
        // Fewer than half a course rounds to 0, and leaving here also avoids dividing by it.
        if (n < 1)
            continue;
        const double h = in.gabionSlopeHeight[side] / n;
        // Sums square blocks of side h stacked in n courses, h * h * (1 + 2 + ... + n). A slope
        // height of 3 in 3 courses gives h = 1 and 3 * 1 * 4 / 2 = 6.
        const double term = n * h * h * (n + 1) / 2.0;
        items[21].quantity += term;
        if (side == 0)
            items[21].formula = n2(term);
        else
            items[21].formula += QStringLiteral(" + ") + n2(term);
    }
    return items;
}

// --- the quantities file --------------------------------------------------------------------

void TQuantitiesFile::SetProjectFile(const QString &path)
{
    // Only sets the name. Nothing is read, and sections already in memory stay.
    m_fileName = WithExtension(path, QStringLiteral(".COMPUTI"));
}

// Forgets the lines in memory along with the file. With m_changed reset, a CloseFile straight
// afterwards does not write the file again.
void TQuantitiesFile::ClearFile()
{
    if (QFileInfo::exists(m_fileName))
        platform::removeFile(m_fileName);
    m_sections.clear();
    m_index.clear();
    m_changed = false;
}

// Replaces whatever was in memory, unsaved lines included. A missing file is a valid empty bill
// and returns true; a file that cannot be read returns false and leaves the object empty.
bool TQuantitiesFile::OpenFile(QString *error)
{
    m_sections.clear();
    m_index.clear();
    m_changed = false;
    if (!QFileInfo::exists(m_fileName))
        return true;
    const std::optional<QStringList> lines = platform::readTextLines(m_fileName, error);
    if (!lines)
        return false;
    // Points into m_sections, which may move its elements when it grows, so it is set again right
    // after each push_back.
    TSection *current = nullptr;
    for (const QString &line : *lines) {
        const QString t = line.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            const QString code = t.mid(1, t.size() - 2);
            auto found = m_index.find(code);
            if (found == m_index.end()) {
                m_index.emplace(code, m_sections.size());
                m_sections.push_back({code, {}});
                current = &m_sections.back();
            } else {
                // A header that comes up again continues the first section of that code, so each
                // code keeps one entry.
                current = &m_sections[found->second];
            }
            continue;
        }
        // Lines before the first header and blank lines are dropped. Kept lines are stored
        // untrimmed.
        if (current && !t.isEmpty())
            current->lines << line;
    }
    return true;
}

// Writes only if a line was added since opening. Memory is emptied even when the write fails, so
// the caller cannot retry by calling it again.
bool TQuantitiesFile::CloseFile(QString *error)
{
    bool ok = true;
    if (m_changed)
        ok = platform::writeFileAtomic(m_fileName, Bytes(), error);
    m_sections.clear();
    m_index.clear();
    m_changed = false;
    return ok;
}

// A blank code or line is ignored and does not mark the file as changed. Repeated lines are all
// kept, in the order added.
void TQuantitiesFile::AddQuantityLine(const QString &code, const QString &line)
{
    const QString key = code.trimmed();
    if (key.isEmpty() || line.trimmed().isEmpty())
        return;
    auto found = m_index.find(key);
    if (found == m_index.end()) {
        found = m_index.emplace(key, m_sections.size()).first;
        m_sections.push_back({key, {kKeyLine}});
    }
    TSection &s = m_sections[found->second];
    if (s.lines.isEmpty())
        s.lines << kKeyLine;
    s.lines << line;
    m_changed = true;
}

QStringList TQuantitiesFile::SectionLines(const QString &code) const
{
    const auto found = m_index.find(code.trimmed());
    return found == m_index.end() ? QStringList{} : m_sections[found->second].lines;
}

QString TQuantitiesFile::QuantityLines(const QString &code) const
{
    const QStringList lines = SectionLines(code);
    QString text;
    // Starts at 1 to leave out the key line.
    for (qsizetype i = 1; i < lines.size(); ++i)
        text += lines[i] + QStringLiteral("\r\n");
    return text;
}

QStringList TQuantitiesFile::SectionNames() const
{
    QStringList names;
    for (const TSection &s : m_sections)
        names << s.code;
    return names;
}

// Unlike QuantityLines, this keeps the key line. A code that is not in the file still gets its
// "Codice" heading, with nothing under it.
QString TQuantitiesFile::SelectedText(const QStringList &codes) const
{
    QString text;
    for (const QString &code : codes) {
        text += QStringLiteral("Codice : ") + code + QStringLiteral("\r\n");
        for (const QString &line : SectionLines(code))
            text += line + QStringLiteral("\r\n");
    }
    return text;
}

QByteArray TQuantitiesFile::Bytes() const
{
    return platform::encodeTextLines(Lines());
}

// Gives header, lines and a blank separator per section, in order of first appearance. OpenFile
// drops the separators again, so they do not pile up over repeated saves.
QStringList TQuantitiesFile::Lines() const
{
    QStringList lines;
    for (const TSection &s : m_sections) {
        lines << u'[' + s.code + u']';
        lines << s.lines;
        lines << QString();
    }
    return lines;
}

// --- exports ------------------------------------------------------------------------------

namespace {
// Shared layout of both exports. With head ".|" and separator "|" a section opens as
// ".|Bitume0001|1|1|" plus the date, followed by its lines without the key line and then a blank
// line.
QStringList exportLines(const TQuantitiesFile &file, const QString &head, const QString &separator, const QString &date)
{
    QStringList out;
    for (const QString &code : file.SectionNames()) {
        out << head + code + separator + QStringLiteral("1") + separator + QStringLiteral("1") + separator + date;
        const QStringList lines = file.SectionLines(code);
        for (qsizetype i = 1; i < lines.size(); ++i)
            out << lines[i];
        out << QString();
    }
    return out;
}
} // namespace

QStringList ExportLines(const TQuantitiesFile &file, const QString &date)
{
    return exportLines(file, QStringLiteral(". "), QStringLiteral(" "), date);
}

QStringList ImportFileLines(const TQuantitiesFile &file, const QString &date)
{
    return exportLines(file, QStringLiteral(".|"), QStringLiteral("|"), date);
}

QString QuantitiesImportFileName(const QString &axesFile, const QString &axisName)
{
    return AxisPointFileName(axesFile, axisName, QStringLiteral(".IMPORTLBK"));
}

bool WriteQuantityExports(const TQuantitiesFile &file, const QString &axesFile, const QString &axisName, const QString &date,
                          QString *error)
{
    const QString folder = QFileInfo(axesFile).path();
    return platform::writeTextFamily({{folder + QStringLiteral("/Exp_c.txt"), ExportLines(file, date)},
                                      {QuantitiesImportFileName(axesFile, axisName), ImportFileLines(file, date)}},
                                     error);
}

// The steps run in a fixed order: settle the record, write the family, then remove a quantities
// file that has become empty. alsoWrite is taken by value because entries are erased and moved out
// of it.
bool WriteQuantityFamily(const TQuantitiesFile &quantities, const QString &axesFile, const QString &axisName,
                         const QStringList &exportLines, const QStringList &importLines,
                         std::vector<std::pair<QString, QStringList>> alsoWrite, QString *error)
{
    // The record of what the quantities came from goes with them: quantities written without
    // one (none, or a run that keeps none) leave none, so an earlier run's never passes for theirs.
    const QString record = TDerivedRecord::QuantitiesRecordFile(quantities.FileName());
    // True only when there are quantities and the caller supplied their record. Paths are compared
    // through SectionsStoreKey on both sides, here and in the loop below.
    const bool recorded = !quantities.Empty() && std::any_of(alsoWrite.begin(), alsoWrite.end(), [&record](const auto &f) {
        return SectionsStoreKey(f.first) == SectionsStoreKey(record);
    });
    if (!recorded) {
        // The record is also dropped from the files to write; otherwise an empty bill passed with
        // a record would put it back after the removal below.
        for (auto it = alsoWrite.begin(); it != alsoWrite.end();)
            it = SectionsStoreKey(it->first) == SectionsStoreKey(record) ? alsoWrite.erase(it) : it + 1;
        platform::FileFailure failure;
        if (!platform::removeFile(record, &failure)) {
            if (error)
                *error = drawing::TranslateText(QStringLiteral("Impossibile eliminare il file")) + QStringLiteral(" ") + record;
            return false;
        }
    }
    std::vector<std::pair<QString, QStringList>> family;
    // An empty bill is left out of the family, while both exports are written even when they have
    // no lines.
    if (!quantities.Empty())
        family.push_back({quantities.FileName(), quantities.Lines()});
    family.push_back({QFileInfo(axesFile).path() + QStringLiteral("/Exp_c.txt"), exportLines});
    family.push_back({QuantitiesImportFileName(axesFile, axisName), importLines});
    for (auto &file : alsoWrite)
        family.push_back(std::move(file));
    // The old quantities file is removed only after this succeeds, so a failed write does not
    // reach that removal.
    if (!platform::writeTextFamily(family, error))
        return false;
    // A run without quantities leaves no quantities file: set aside in the action's file set, so
    // that the action given up puts the earlier quantities back with the rest.
    platform::FileFailure failure;
    if (quantities.Empty() && QFileInfo::exists(quantities.FileName()) && !platform::removeFile(quantities.FileName(), &failure)) {
        if (error)
            *error = drawing::TranslateText(QStringLiteral("Impossibile eliminare il file")) + QStringLiteral(" ") + quantities.FileName();
        return false;
    }
    return true;
}

// The empty object carries nothing but the file name, which is what WriteQuantityFamily needs to
// find and remove the quantities file and its record. Both exports are rewritten with no lines.
bool ClearQuantityFamily(const QString &axesFile, const QString &axisName, QString *error)
{
    TQuantitiesFile none;
    none.SetProjectFile(axesFile);
    return WriteQuantityFamily(none, axesFile, axisName, {}, {}, {}, error);
}

// Follows the system's regional settings, so the same day can read differently in exports made on
// two machines.
QString ShortDateToday()
{
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

} // namespace sections
