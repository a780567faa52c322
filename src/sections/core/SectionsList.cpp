// The sections list of a project: rows, list sections of the sections file, codes and links.
#include "sections/core/SectionsList.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/FreeNames.h"
#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

using foundation::TBigIniFile;
using foundation::TRpoint;
using foundation::TSectionPoint;
using foundation::TSectionRecord;

namespace sections {

namespace {

// GENERALI holds the row count and the highest code given so far. Each row has a group of its own,
// SEZIONE followed by the row's number, and that group carries the row's lasting code under
// CODICE.
const QString kGeneral = QStringLiteral("GENERALI");
const QString kCount = QStringLiteral("NUMERO");
const QString kLastCode = QStringLiteral("UCODICE");
const QString kCodeKey = QStringLiteral("CODICE");
const QString kSectionPrefix = QStringLiteral("SEZIONE");

// Per-section parts of the file other than the layers, keyed by prefix + code.
const std::array<QString, 4> &codeSectionPrefixes()
{
    // These are followed by a section's code, not by its row number, so the parts stay with their
    // section when rows are inserted or deleted.
    static const std::array<QString, 4> prefixes = {
        QStringLiteral("COMANDICAD@"), QStringLiteral("DATITAGLIOSEZ@"), QStringLiteral("EX_STRADALE_@"),
        QStringLiteral("STRUTTURA_MURO_@")};
    return prefixes;
}

// The layers the main window names when the project settings name none.
const QStringList &defaultLayerNames()
{
    static const QStringList names = {QStringLiteral("TERRENO"), QStringLiteral("PROGETTO")};
    return names;
}

// The prefixes of the sections a code's parts are kept under: its layers (the book's, then the
// default ones it lacks) and the per-section parts.
QStringList codePartPrefixes(const QStringList &layerNames)
{
    // The default names are added even when the settings list layers, so parts kept under TERRENO
    // or PROGETTO are still found. The list can hold empty names, because a missing layer key is
    // read as one.
    QStringList prefixes = layerNames;
    for (const QString &name : defaultLayerNames())
        if (!prefixes.contains(name))
            prefixes.append(name);
    for (const QString &p : codeSectionPrefixes())
        prefixes.append(p);
    return prefixes;
}

// Shortens a cell's text to what a record's text field takes. A longer cell stays whole in the
// list until its record is stored back with SetSectionRow.
QString cut(const QString &text)
{
    return text.size() > kStringFieldMax ? text.left(kStringFieldMax) : text;
}

// The code after `prefix` in a section name, or -1 when the rest is not a plain number.
std::int64_t codeAfterPrefix(const QString &name, const QString &prefix)
{
    // A name that is only the prefix has no code. The letter case of the prefix does not matter
    // here.
    if (name.size() <= prefix.size() || !name.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    // Digits gather in 64 bits and the limit is tested after each one: the value before a step is
    // at most 2147483647, so ten times it still fits. "COMANDICAD@12" goes 0, 1, 12, while
    // "COMANDICAD@12b" gives -1.
    std::int64_t code = 0;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const QChar c = name[i];
        if (c < u'0' || c > u'9')
            return -1;
        code = code * 10 + (c.unicode() - u'0');
        if (code > std::numeric_limits<std::int32_t>::max())
            return -1;
    }
    return code;
}

} // namespace

// Tells the load which cells must hold a finite real. The range tests rely on the column order:
// the four end coordinates stand together, and the levels run up to the flags column. The template
// number, the flags and the link codes are integers and are not covered.
bool IsNumericSectionColumn(int column)
{
    return (column >= kColE1 && column <= kColN2) || column == kColProgressive || column == kColOrigin
           || (column >= kColLevel0 && column < kColLevelFlags);
}

int LayerCountBound(foundation::TBigIniFile &settings)
{
    // Names are lines of "STRATI"; a damaged count must not become millions of names. A few
    // missing keys (read as empty names) stay possible.
    const QStringList *lines = nullptr;
    // The pointer stays null when the lookup sets no lines, and the bound is then 10. With 4 lines
    // held it is 14.
    settings.FindKey(QStringLiteral("STRATI"), QString(), lines, false);
    return (lines ? static_cast<int>(lines->size()) : 0) + 10;
}

// These texts are both the headings of row 0 and the keys of each row's group in the sections
// file. Their order must match the column constants, and changing a text would leave the values
// already saved under the old key unread.
const std::array<QString, kSectionColumnCount> &SectionHeaderTexts()
{
    static const std::array<QString, kSectionColumnCount> texts = {
        QStringLiteral("No"),         QStringLiteral("SEZIONE"),        QStringLiteral("E1"),
        QStringLiteral("N1"),         QStringLiteral("E2"),             QStringLiteral("N2"),
        QStringLiteral("Asse"),       QStringLiteral("Progr."),         QStringLiteral("Origine"),
        QStringLiteral("TIPO"),       QStringLiteral("NOMETIPO"),       QStringLiteral("QUOTA_T"),
        QStringLiteral("QUOTA_P"),    QStringLiteral("QUOTA_1"),        QStringLiteral("QUOTA_2"),
        QStringLiteral("QUOTA_3"),    QStringLiteral("QUOTA_4"),        QStringLiteral("QUOTA_5"),
        QStringLiteral("QUOTA_6"),    QStringLiteral("QUOTA_7"),        QStringLiteral("QUOTA_8"),
        QStringLiteral("FLAG_QUOTE"), QStringLiteral("COMMENTO"),       QStringLiteral("CODICEFIGLIASX"),
        QStringLiteral("CODICEFIGLIADX"), QStringLiteral("CODICEGENITORE")};
    return texts;
}

int SectionColumnWidth(int column)
{
    return column == 0 ? 40 : 60;
}

QString WithExtension(const QString &path, const QString &extension)
{
    // Only a dot after the last separator starts an extension. "C:\lavori.2\strada" has its dot in
    // a folder name, so the extension is appended, while in "strada.abc" the ending is replaced.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot > slash)
        return path.left(dot) + extension;
    return path + extension;
}

QString RealCell(double value)
{
    return foundation::FloatToText3(value);
}

// Reads a cell as a whole number: halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
// Values past the 32-bit range are held at its ends before the cast, since casting such a double
// to an integer is undefined in C++.
std::int32_t IntFromCell(const QString &text)
{
    const double v = std::round(foundation::TextToFloat(text));
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

TSectionsList::TSectionsList()
{
    clearRows();
}

// Leaves only the heading row. m_rows and m_objects run in parallel, with an unused object at
// index 0, so one row number serves both. Both lookups are dropped, as they describe rows that are
// gone. m_lastCode is not touched.
void TSectionsList::clearRows()
{
    m_rows.assign(1, {});
    m_rows[0] = SectionHeaderTexts();
    m_objects.assign(1, {});
    markCodesMoved();
    m_nameIndexValid = false;
}

// --- binding and persistence -------------------------------------------------------------

void TSectionsList::ResetForFile(const QString &path, bool readOnly)
{
    // Binds the list to another file without loading its rows. The empty rows become the saved
    // state, so the list does not count as modified, and the settings come last because their path
    // is derived from m_sectionsFile. The store is taken later, by the first method that needs it.
    m_deletedCodes.clear();
    m_layerNames.clear();
    m_lastCode = 0;
    m_readOnly = readOnly;
    m_store.reset();
    m_sectionsFile = path;
    clearRows();
    markSaved();
    ReadProjectSettings();
}

void TSectionsList::ReadProjectSettings()
{
    if (m_sectionsFile.isEmpty())
        return;
    TBigIniFile settings(WithExtension(m_sectionsFile, QStringLiteral(".TOP")));
    const QString planimetry = QStringLiteral("PLANIMETRIE");
    const double textSize = foundation::TextToFloat(settings.ReadString(planimetry, QStringLiteral("DIMTESTO@"), QStringLiteral("0.2")));
    const double scale = foundation::TextToFloat(settings.ReadString(planimetry, QStringLiteral("SCALA@"), QStringLiteral("1000")));
    // With the defaults, 1000 * 0.2 / 100 gives a size of 2.
    m_planTextSize = scale * textSize / 100.0;
    m_orientSections = settings.ReadBool(QStringLiteral("SEZIONE"), QStringLiteral("FLAGORIENTSEZ@"), false);
    const QString layers = QStringLiteral("STRATI");
    const int count = std::max(0, settings.ReadInteger(layers, QStringLiteral("NUM@"), 0));
    // Layer keys count from 1. A count above the bound is cut to it, and a key that is missing
    // within the bound adds an empty name.
    for (int k = 1; k <= std::min(count, LayerCountBound(settings)); ++k) {
        const QString key = QStringLiteral("STRATO@") + QString::number(k);
        m_layerNames.append(settings.ReadString(layers, key, QString()));
    }
}

// Clears the mark LoadSections sets on a damaged file.
void TSectionsList::AcceptDamagedLoad()
{
    m_loadedDamaged = false;
    // The user has said yes to this very question: the store does not ask again.
    if (m_store)
        m_store->Ini().AcceptDamagedOverwrite();
}

// Fills the rows from the file and returns a message for the user, empty when there is nothing to
// tell. Damaged content does not stop the load: what can be read is kept, and m_loadedDamaged
// records that saving would overwrite a damaged file.
QString TSectionsList::LoadSections(const TProgress &progress)
{
    clearRows();
    m_loadedDamaged = false;
    if (m_sectionsFile.isEmpty())
        return {};
    if (!m_store)
        m_store = TSectionsStore::Acquire(m_sectionsFile);
    TBigIniFile &ini = m_store->Ini();
    QString warning;
    // A negative count is read as no rows.
    std::int64_t count = std::max(0, ini.ReadInteger(kGeneral, kCount, 0));
    // Every row has a section of its own: a count beyond the sections of the file is a damaged
    // count, and must not become that many rows.
    const int sectionsHeld = m_store->SectionCount();
    if (count > sectionsHeld) {
        warning = drawing::TranslateText(QStringLiteral("Il numero di sezioni del file è maggiore di quelle che contiene, lette : "))
                  + QString::number(sectionsHeld);
        count = sectionsHeld;
    }
    const int n = static_cast<int>(count);
    m_lastCode = ini.ReadInteger(kGeneral, kLastCode, 0);
    // Row 0 keeps the headings clearRows put there, hence one entry more than the count.
    m_rows.resize(static_cast<std::size_t>(n) + 1);
    m_objects.resize(static_cast<std::size_t>(n) + 1);
    const auto &headers = SectionHeaderTexts();
    QStringList refused;
    int cut = 0;
    for (int i = 1; i <= n; ++i) {
        if (progress)
            progress(i, n);
        const QString section = kSectionPrefix + QString::number(i);
        auto &row = m_rows[static_cast<std::size_t>(i)];
        // The number is rebuilt from the row's place, because the "No" column is not stored. The
        // minus sign of an inactive section therefore does not outlive a reload.
        row[0] = QString::number(i);
        for (int c = 1; c < kSectionColumnCount; ++c) {
            QString &cell = row[static_cast<std::size_t>(c)];
            cell = ini.ReadString(section, headers[static_cast<std::size_t>(c)], QString());
            // Shortened cells are only counted, and the count goes into the message.
            if (cell.size() > kSectionCellRoom) {
                cell.truncate(kSectionCellRoom);
                ++cut;
            }
            // A number that is no finite number ("nan", "inf", "1e999") is refused: the text
            // stays for the user to mend, and the user is told where.
            double value = 0.0;
            // An empty numeric cell is accepted. Only text that is there but gives no finite
            // number is refused.
            const QString trimmed = foundation::TrimControls(cell);
            if (IsNumericSectionColumn(c) && !trimmed.isEmpty()
                && (!foundation::TryTextToFloat(trimmed, value) || !std::isfinite(value)))
                refused << u'[' + section + QStringLiteral("] ") + headers[static_cast<std::size_t>(c)] + u'=' + cell.left(40);
        }
        // The file holds no trace handle, so it starts at 0. A group without a code gets code 0.
        m_objects[static_cast<std::size_t>(i)] = TRowObjects{0, ini.ReadInteger(section, kCodeKey, 0)};
    }
    markCodesMoved();
    m_nameIndexValid = false;
    // A wrong section count alone also marks the load as damaged, though it has its own message
    // and does not produce the list of refused cells below.
    m_loadedDamaged = ini.DamagedText() || !refused.isEmpty() || cut > 0 || !warning.isEmpty();
    if (ini.DamagedText() || !refused.isEmpty() || cut > 0) {
        QString damage = drawing::TranslateText(QStringLiteral("Il file %1 è danneggiato: lette %2 sezioni"))
                             .arg(ini.FileName())
                             .arg(n);
        // At most twelve refused cells are named, which keeps the message short for a badly
        // damaged file.
        for (int k = 0; k < std::min<int>(12, refused.size()); ++k)
            damage += QStringLiteral("\r\n") + refused[k];
        if (cut > 0)
            damage += QStringLiteral("\r\n") + drawing::TranslateText(QStringLiteral("testi troppo lunghi accorciati"))
                      + QStringLiteral(" : ") + QString::number(cut);
        warning = warning.isEmpty() ? damage : damage + QStringLiteral("\r\n") + warning;
    }

    // A code is never given twice, also when the counter of the file fell behind: rows and
    // per-section parts saved by the editor while the list was never saved carry codes too.
    std::int32_t highest = m_lastCode;
    // Example: the file's counter says 5, a row bears code 7 and a group "COMANDICAD@9" exists.
    // The highest becomes 9, so the next inserted row gets 10 and cannot pick up the parts of 9.
    for (int i = 1; i <= n; ++i)
        highest = std::max(highest, m_objects[static_cast<std::size_t>(i)].code);
    const QStringList prefixes = codePartPrefixes(m_layerNames);
    for (int s = 0; s < ini.SectionCount(); ++s) {
        const QString &name = ini.SectionName(s);
        for (const QString &p : prefixes) {
            // An empty prefix would match any group whose whole name is digits and take it for a
            // code.
            if (p.isEmpty())
                continue;
            const std::int64_t code = codeAfterPrefix(name, p);
            if (code > highest)
                highest = static_cast<std::int32_t>(code);
        }
    }
    // The counter is raised before the saved state is marked, so that codes found in the file
    // belong to what is already there and not to rows added since.
    m_lastCode = highest;
    markSaved();
    return warning;
}

// The rows as a save would keep them: blank rows are left out and each row is paired with its
// code. The "No" cell is cleared, so switching a section between active and inactive is no change
// to save, whereas the order of the rows does count.
std::vector<TSectionsList::TSavedRow> TSectionsList::savedContent() const
{
    std::vector<TSavedRow> out;
    out.reserve(m_rows.size());
    for (int r = 1; r <= SectionCount(); ++r) {
        if (IsBlankRow(r))
            continue;
        TSavedRow row{m_objects[static_cast<std::size_t>(r)].code, m_rows[static_cast<std::size_t>(r)]};
        row.second[kColNo].clear();
        out.push_back(std::move(row));
    }
    return out;
}

bool RenameSectionsAxis(TBigIniFile &ini, const QString &from, const QString &to)
{
    // The answer tells the caller whether anything was written, so that it flushes only then.
    // Names are compared exactly, letter case included.
    if (from.isEmpty() || from == to)
        return false;
    const QString key = SectionHeaderTexts()[kColAxis];
    QStringList names;
    ini.ReadSections(names);
    bool renamed = false;
    for (const QString &section : names)
        if (section.startsWith(kSectionPrefix) && ini.ReadString(section, key, QString()) == from) {
            ini.WriteString(section, key, to);
            renamed = true;
        }
    return renamed;
}

QStringList SectionsOfAxis(TBigIniFile &ini, const QString &axis)
{
    QStringList found;
    if (axis.isEmpty())
        return found;
    // A group without a name key is reported under the group's own heading, so the user still sees
    // which section uses the axis.
    const QString key = SectionHeaderTexts()[kColAxis];
    QStringList names;
    ini.ReadSections(names);
    for (const QString &section : names)
        if (section.startsWith(kSectionPrefix) && ini.ReadString(section, key, QString()) == axis)
            found << ini.ReadString(section, SectionHeaderTexts()[kColName], section);
    return found;
}

// Unlike the function of the same name that reads the file, this one looks at the rows in memory,
// with their unsaved changes. An empty axis name matches nothing, although sections without an
// axis exist.
QStringList TSectionsList::SectionsOfAxis(const QString &axis) const
{
    QStringList found;
    for (int r = 1; r <= SectionCount(); ++r)
        if (!IsBlankRow(r) && !axis.isEmpty() && m_rows[static_cast<std::size_t>(r)][kColAxis] == axis)
            found << m_rows[static_cast<std::size_t>(r)][kColName];
    return found;
}

void TSectionsList::RenameAxis(const QString &from, const QString &to)
{
    if (from.isEmpty() || from == to)
        return;
    for (std::size_t r = 1; r < m_rows.size(); ++r) // row 0: the headings
        if (m_rows[r][kColAxis] == from)
            m_rows[r][kColAxis] = to;
    // The saved state is renamed too, because the new name goes straight to the file. Otherwise
    // the rename alone would make the list count as modified.
    for (TSavedRow &row : m_savedContent)
        if (row.second[kColAxis] == from)
            row.second[kColAxis] = to;
    if (m_sectionsFile.isEmpty())
        return;
    // The store the list and the section editor share, and the file: the sections name the axis
    // as the axes list does at once (the rows' other changes wait in the rows for their save).
    const std::shared_ptr<TSectionsStore> store = m_store ? m_store : TSectionsStore::Acquire(m_sectionsFile);
    if (store && RenameSectionsAxis(store->Ini(), from, to))
        store->Flush();
}

// Pending deletions count by themselves, since their parts are still to be purged even if the
// remaining rows equal the saved ones. The comparison builds a copy of all rows, so it is not a
// call for tight loops.
bool TSectionsList::Modified() const
{
    return !m_deletedCodes.empty() || savedContent() != m_savedContent;
}

// Writes the whole list. Blank rows go first so that the groups run from 1 to n without gaps, then
// the parts of deleted sections are purged, the rows written and the surplus groups erased. Only
// after the flush do the rows become the saved state.
void TSectionsList::SaveSections()
{
    RemoveBlankRows();
    if (m_sectionsFile.isEmpty())
        return;
    if (!m_store)
        m_store = TSectionsStore::Acquire(m_sectionsFile);
    TBigIniFile &ini = m_store->Ini();
    PurgeDeletedSections(&ini);
    const int n = SectionCount();
    ini.WriteInteger(kGeneral, kCount, n);
    ini.WriteInteger(kGeneral, kLastCode, m_lastCode);
    const auto &headers = SectionHeaderTexts();
    for (int i = 1; i <= n; ++i) {
        const QString section = kSectionPrefix + QString::number(i);
        const auto &row = m_rows[static_cast<std::size_t>(i)];
        for (int c = 1; c < kSectionColumnCount; ++c) {
            // The code is no cell of the row but lives in m_objects, so it is written once per
            // row, together with the first stored column.
            if (c == 1)
                ini.WriteInteger(section, kCodeKey, m_objects[static_cast<std::size_t>(i)].code);
            ini.WriteString(section, headers[static_cast<std::size_t>(c)], row[static_cast<std::size_t>(c)]);
        }
    }
    // No section's group stays beyond the count: after a shorter save the old ones would stand
    // there with codes that rows still bear.
    eraseGroupsBeyond(ini, n);
    // The editor may hold the same store for a long while: the list's save reaches the file now.
    m_store->Flush();
    markSaved();
}

void TSectionsList::eraseGroupsBeyond(TBigIniFile &ini, int count)
{
    // Names are gathered first and erased afterwards, since erasing inside the loop would shift
    // the indices being walked. After saving 5 rows over 8, SEZIONE6, SEZIONE7 and SEZIONE8 go.
    QStringList beyond;
    for (int i = 0; i < ini.SectionCount(); ++i) {
        const QString &name = ini.SectionName(i);
        if (!name.startsWith(kSectionPrefix))
            continue;
        // toInt also reads "007" as 7. Building the name again gives SEZIONE7, which differs from
        // SEZIONE007, so such a group is left alone.
        bool number = false;
        const int n = name.mid(kSectionPrefix.size()).toInt(&number);
        // Only the names a save writes ("SEZIONE" and the row's number as written).
        if (number && n > count && kSectionPrefix + QString::number(n) == name)
            beyond << name;
    }
    for (const QString &name : beyond)
        ini.EraseSection(name);
}

// Erases what the file keeps under the codes of deleted sections. For code 12 that means groups
// such as TERRENO12 and COMANDICAD@12. Without a store the codes stay queued for a later call.
void TSectionsList::PurgeDeletedSections(TBigIniFile *store)
{
    if (!store || m_deletedCodes.empty())
        return;
    const QStringList prefixes = codePartPrefixes(m_layerNames);
    for (const std::int32_t code : m_deletedCodes) {
        const QString c = QString::number(code);
        for (const QString &p : prefixes)
            store->EraseSection(p + c);
    }
    m_deletedCodes.clear();
}

// Removes parts stored under codes given since the last save whose rows were never saved. Without
// this they would stay in the file with no section to belong to.
void TSectionsList::DropUnfiledParts()
{
    if (m_sectionsFile.isEmpty() || m_readOnly || m_lastCode <= m_savedLastCode)
        return;
    if (!m_store)
        m_store = TSectionsStore::Acquire(m_sectionsFile);
    TBigIniFile &ini = m_store->Ini();
    const QStringList prefixes = codePartPrefixes(m_layerNames);
    bool erased = false;
    // Codes rise by one with each inserted row, so the ones given since the save are exactly those
    // above the saved counter: with 20 saved and 22 reached, 21 and 22 are checked.
    for (std::int32_t code = m_savedLastCode + 1; code <= m_lastCode; ++code) {
        const bool filed = std::any_of(m_savedContent.begin(), m_savedContent.end(),
                                       [code](const TSavedRow &row) { return row.first == code; });
        if (filed)
            continue;
        // Only a group that holds lines counts as a part, so the file is not flushed when nothing
        // was there to erase.
        for (const QString &p : prefixes)
            if (const QStringList *lines = p.isEmpty() ? nullptr : ini.SectionLines(p + QString::number(code)); lines && !lines->isEmpty()) {
                ini.EraseSection(p + QString::number(code));
                erased = true;
            }
    }
    if (erased)
        m_store->Flush();
}

// Starts an empty list on the same file. The queued deletions can be forgotten because the whole
// store is emptied. The code counter is not reset, so new rows continue after the codes already
// given.
void TSectionsList::NewBook()
{
    clearRows();
    m_deletedCodes.clear();
    markSaved();
    if (m_sectionsFile.isEmpty())
        return;
    if (!m_store)
        m_store = TSectionsStore::Acquire(m_sectionsFile);
    m_store->ResetEmpty();
}

// --- rows --------------------------------------------------------------------------------

QString TSectionsList::Cell(int column, int row) const
{
    // Row 0 is allowed here and returns the headings, whereas SetCell accepts section rows only.
    if (column < 0 || column >= kSectionColumnCount || row < 0 || row > SectionCount())
        return {};
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void TSectionsList::SetCell(int column, int row, const QString &text)
{
    if (column < 0 || column >= kSectionColumnCount || !IsSectionRow(row))
        return;
    QString &cell = m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    // The name counts are told before the cell is overwritten, because they need the old text. The
    // "No" and name cells are changed as plain text, without touching the row's code.
    if (column == kColName)
        nameChanged(cell, text);
    cell = text;
}

std::int32_t TSectionsList::CodeOfRow(int row) const
{
    // Returns 0 when there is no such row.
    return IsSectionRow(row) ? m_objects[static_cast<std::size_t>(row)].code : 0;
}

std::int64_t TSectionsList::TraceHandle(int row) const
{
    return IsSectionRow(row) ? m_objects[static_cast<std::size_t>(row)].traceHandle : 0;
}

void TSectionsList::SetTraceHandle(int row, std::int64_t handle)
{
    if (IsSectionRow(row))
        m_objects[static_cast<std::size_t>(row)].traceHandle = handle;
}

void TSectionsList::ForgetTraceHandles()
{
    for (auto &o : m_objects)
        o.traceHandle = 0;
}

// The record is rebuilt from the cell texts at each call. The code is added from m_objects, as no
// column shows it.
TSectionRecord TSectionsList::GetSectionRow(int row) const
{
    if (!IsSectionRow(row))
        return TSectionRecord{};
    TSectionRecord r = RecordFromCells(m_rows[static_cast<std::size_t>(row)]);
    // The "No" cell: the row's place, negated while the section is left inactive.
    r.Number = IntFromCell(m_rows[static_cast<std::size_t>(row)][kColNo]);
    r.Code = m_objects[static_cast<std::size_t>(row)].code;
    return r;
}

// Turns cell texts into a record but leaves Number and Code for the caller to fill, since neither
// follows from the stored columns alone.
TSectionRecord TSectionsList::RecordFromCells(const TRowCells &cells)
{
    TSectionRecord r;
    auto real = [&](int c) { return foundation::TextToFloat(cells[static_cast<std::size_t>(c)]); };
    auto integer = [&](int c) { return IntFromCell(cells[static_cast<std::size_t>(c)]); };
    auto text = [&](int c) { return cut(cells[static_cast<std::size_t>(c)]); };
    r.Name = text(kColName);
    r.Comment = text(kColComment);
    r.E1 = real(kColE1);
    r.N1 = real(kColN1);
    r.E2 = real(kColE2);
    r.N2 = real(kColN2);
    r.Axis = text(kColAxis);
    r.Progressive = real(kColProgressive);
    r.Origin = real(kColOrigin);
    r.TemplateNumber = integer(kColTemplateNumber);
    r.TemplateFamily = text(kColTemplateFamily);
    for (int i = 0; i < foundation::kSectionLevelCount; ++i)
        r.Levels[static_cast<std::size_t>(i)] = real(kColLevel0 + i);
    r.LevelFlags = integer(kColLevelFlags);
    r.LeftChildCode = integer(kColLeftChild);
    r.RightChildCode = integer(kColRightChild);
    r.ParentCode = integer(kColParent);
    return r;
}

// Stores a record in the row's cells. The record's Code is ignored, so the row keeps its own, and
// the "No" cell becomes the plain row number: a caller that must keep an inactive section's minus
// sign has to put it back, as SetSectionLevel does.
void TSectionsList::SetSectionRow(int row, const TSectionRecord &r)
{
    if (!IsSectionRow(row))
        return;
    // Only the cells whose text changes are replaced: storing a row again mostly rewrites the
    // texts it holds, and the held ones stay where they are.
    TRowCells cells = CellsFromRecord(r, row);
    TRowCells &held = m_rows[static_cast<std::size_t>(row)];
    // Must come before the loop, which moves the new name out of cells and replaces the old one.
    nameChanged(held[kColName], cells[kColName]);
    for (std::size_t c = 0; c < cells.size(); ++c)
        if (held[c] != cells[c])
            held[c] = std::move(cells[c]);
}

// The reverse of RecordFromCells. Reals pass through RealCell, so a value keeps only the digits
// that text carries.
TSectionsList::TRowCells TSectionsList::CellsFromRecord(const TSectionRecord &r, int row)
{
    TRowCells cells;
    auto set = [&](int c, const QString &t) { cells[static_cast<std::size_t>(c)] = t; };
    // "No" is the row's place, whatever number the record carries: rows are renumbered as they
    // move and the column is never stored.
    set(kColNo, QString::number(row));
    set(kColName, r.Name);
    set(kColComment, r.Comment);
    set(kColE1, RealCell(r.E1));
    set(kColN1, RealCell(r.N1));
    set(kColE2, RealCell(r.E2));
    set(kColN2, RealCell(r.N2));
    set(kColAxis, r.Axis);
    set(kColProgressive, RealCell(r.Progressive));
    set(kColOrigin, RealCell(r.Origin));
    set(kColTemplateNumber, QString::number(r.TemplateNumber));
    set(kColTemplateFamily, r.TemplateFamily);
    for (int i = 0; i < foundation::kSectionLevelCount; ++i)
        set(kColLevel0 + i, RealCell(r.Levels[static_cast<std::size_t>(i)]));
    set(kColLevelFlags, QString::number(r.LevelFlags));
    set(kColLeftChild, QString::number(r.LeftChildCode));
    set(kColRightChild, QString::number(r.RightChildCode));
    set(kColParent, QString::number(r.ParentCode));
    return cells;
}

// Built on demand and kept until markCodesMoved is called. Any change that shifts rows or alters a
// code must call it, or RowOfCode will return rows from before the change.
void TSectionsList::buildCodeIndex() const
{
    m_codeIndex.clear();
    m_codeIndex.reserve(m_objects.size());
    // The first row of a code wins, as a scan from the top would find it.
    for (int row = 1; row <= SectionCount(); ++row)
        m_codeIndex.emplace(m_objects[static_cast<std::size_t>(row)].code, row);
    m_codeIndexValid = true;
}

// An unknown code gives -1, while RowOfName gives 0 for an unknown name. Testing for a result
// above 0 suits both.
int TSectionsList::RowOfCode(std::int32_t code) const
{
    if (!m_codeIndexValid)
        buildCodeIndex();
    const auto it = m_codeIndex.find(code);
    return it == m_codeIndex.end() ? -1 : it->second;
}

int TSectionsList::RowOfName(const QString &name, int exceptRow) const
{
    const QString wanted = name.trimmed();
    // The name counts spare the scan when no row bears the name. They include exceptRow itself, so
    // a name found there still needs the scan to tell whether another row has it.
    if (wanted.isEmpty() || !NameTaken(wanted.toUpper()))
        return 0;
    for (int row = 1; row <= SectionCount(); ++row)
        if (row != exceptRow && Cell(kColName, row).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return row;
    return 0;
}

// Counts the rows per name instead of only noting the name, so when one of two equally named
// sections is renamed the old name still counts as taken. Keys are trimmed and in upper case, and
// empty names are left out.
void TSectionsList::buildNameIndex() const
{
    m_nameCounts.clear();
    m_nameCounts.reserve(SectionCount());
    for (int row = 1; row <= SectionCount(); ++row) {
        const QString key = m_rows[static_cast<std::size_t>(row)][kColName].trimmed().toUpper();
        if (!key.isEmpty())
            ++m_nameCounts[key];
    }
    m_nameIndexValid = true;
}

void TSectionsList::nameChanged(const QString &before, const QString &after)
{
    // Without a valid index there is nothing to adjust: the next NameTaken builds it from the
    // cells as they then are.
    if (!m_nameIndexValid)
        return;
    const QString was = before.trimmed().toUpper(), now = after.trimmed().toUpper();
    // A change of letter case or outer blanks only leads to the same key.
    if (was == now)
        return;
    if (!was.isEmpty()) {
        const auto it = m_nameCounts.find(was);
        if (it != m_nameCounts.end() && --it.value() <= 0)
            m_nameCounts.erase(it);
    }
    if (!now.isEmpty())
        ++m_nameCounts[now];
}

bool TSectionsList::NameTaken(const QString &upperName) const
{
    if (!m_nameIndexValid)
        buildNameIndex();
    return m_nameCounts.contains(upperName);
}

// Gives the first number from counter on, up to last, whose name is free. CopySection takes a
// negative result as no free name.
int TSectionsList::FreeNameCounter(const QString &prefix, int counter, int last) const
{
    // Names compare with the blanks around them aside: those before the prefix count for nothing.
    return foundation::FreeNameNumber(prefix, counter, last, [this](const QString &upper) { return NameTaken(upper.trimmed()); });
}

double TSectionsList::TraceLength(const TSectionRecord &r)
{
    return std::hypot(r.E2 - r.E1, r.N2 - r.N1);
}

TRpoint TSectionsList::SectionOriginOf(const TSectionRecord &r)
{
    const double length = TraceLength(r);
    // The origin is a distance from the first end, turned into a fraction of the trace. On a trace
    // from (0, 0) to (20, 0) an origin of 5 gives 0.25 and the point (5, 0). Traces shorter than
    // 0.001 take the midpoint, which avoids dividing by almost nothing.
    const double t = length < 0.001 ? 0.5 : r.Origin / length;
    return TRpoint{r.E1 + (r.E2 - r.E1) * t, r.N1 + (r.N2 - r.N1) * t, 0.0};
}

TRpoint TSectionsList::SectionOrigin(int row) const
{
    if (!IsSectionRow(row))
        return {};
    return SectionOriginOf(GetSectionRow(row));
}

TOriginAndDirection TSectionsList::SectionOriginAndDirection(int row) const
{
    if (!IsSectionRow(row))
        return {};
    const TSectionRecord r = GetSectionRow(row);
    const double length = TraceLength(r);
    // So short a trace has no usable direction, and the default result is returned instead.
    if (length <= 0.001)
        return {};
    const TRpoint o = SectionOriginOf(r);
    const double ux = (r.E2 - r.E1) / length;
    const double uy = (r.N2 - r.N1) / length;
    // The direction is square to the trace, and the setting picks the side. For a trace running
    // east, ux is 1 and uy 0: the plain case gives (0, -1), south, and the oriented case (0, 1),
    // north.
    const double dx = m_orientSections ? -uy : uy;
    const double dy = m_orientSections ? ux : -ux;
    return TOriginAndDirection{o.x, o.y, foundation::AzimuthGon(o.x, o.y, o.x + dx, o.y + dy)};
}

// Stores a level and switches its flag. The value is written even when the flag is cleared, so the
// flag, not the value, tells whether the level counts. A negative index changes neither.
void TSectionsList::SetSectionLevel(int index, int row, bool set, double value)
{
    if (!IsSectionRow(row))
        return;
    TSectionRecord r = GetSectionRow(row);
    if (index >= 0 && index < foundation::kSectionLevelCount)
        r.Levels[static_cast<std::size_t>(index)] = value;
    if (index >= 0) {
        const std::int32_t bit = foundation::PowerOfTwo(index);
        r.LevelFlags = set ? (r.LevelFlags | bit) : (r.LevelFlags & ~bit);
    }
    // Only the level cells change: the "No" cell keeps a section's active or inactive sign.
    const QString number = Cell(kColNo, row);
    SetSectionRow(row, r);
    SetCell(kColNo, row, number);
}

TSectionRecord TSectionsList::DefaultNewRecord(const QString &prefix, int counter)
{
    TSectionRecord r;
    r.Name = prefix + QString::number(counter);
    r.TemplateFamily = QStringLiteral("0");
    return r;
}

// The new row is still blank: unless a record is stored in it, the next save drops it.
std::int32_t TSectionsList::AppendSection()
{
    const int row = InsertBlankRow(SectionCount());
    return CodeOfRow(row);
}

TSectionPoint TSectionsList::RowProfilePoint(int index, int row) const
{
    const TSectionRecord r = GetSectionRow(row);
    TSectionPoint p;
    p.name = r.Axis + u':' + r.Name + u'\\' + r.Comment;
    p.secondText = r.Comment;
    p.progressive = r.Progressive;
    // The elevation is filled in only when the level's flag is set. Otherwise the point keeps its
    // default flag and elevation, and still carries the name, comment and progressive.
    if (index >= 0 && (r.LevelFlags & foundation::PowerOfTwo(index)) != 0) {
        p.flag = 1;
        p.elevation = foundation::SectionLevelByIndex(index, r);
    }
    return p;
}

// --- links -------------------------------------------------------------------------------

TRelatedRows TSectionsList::relatedRowsOf(const TSectionRecord &r) const
{
    // For each link 0 means that none is set, while -1 means that a code is set but no row bears
    // it.
    TRelatedRows out;
    out.found = true;
    out.leftRow = r.LeftChildCode > 0 ? RowOfCode(r.LeftChildCode) : 0;
    out.rightRow = r.RightChildCode > 0 ? RowOfCode(r.RightChildCode) : 0;
    out.parentRow = r.ParentCode > 0 ? RowOfCode(r.ParentCode) : 0;
    return out;
}

TRelatedRows TSectionsList::RelatedSectionRows(int row) const
{
    if (!IsSectionRow(row))
        return {};
    return relatedRowsOf(GetSectionRow(row));
}

TRelatedLabels TSectionsList::RelatedSectionLabels(int row) const
{
    const TRelatedRows rows = RelatedSectionRows(row);
    TRelatedLabels out;
    out.found = rows.found;
    auto label = [this](int r) -> QString {
        // Covers both a missing link (0) and a code without a row (-1).
        if (r <= 0)
            return {};
        const TSectionRecord s = GetSectionRow(r);
        // A section left inactive has a negative number and gets no label, though its link
        // remains.
        if (s.Number <= 0)
            return {};
        return s.Axis + QStringLiteral(" ID:") + s.Name + QStringLiteral(" Pr. ") + foundation::FloatToText3(s.Progressive);
    };
    out.left = label(rows.leftRow);
    out.right = label(rows.rightRow);
    out.parent = label(rows.parentRow);
    return out;
}

void TSectionsList::LinkChildSections(int parentRow, int leftRow, int rightRow)
{
    // A section cannot be its own child.
    if (!IsSectionRow(parentRow) || parentRow == leftRow || parentRow == rightRow)
        return;
    TSectionRecord parent = GetSectionRow(parentRow);
    // Links go one level deep: the parent gives up any parent of its own, and below each child
    // gives up its children.
    parent.ParentCode = 0;
    for (const int side : {0, 1}) {
        const int childRow = side == 0 ? leftRow : rightRow;
        // A side without a valid row is passed over, and the parent keeps the code it already had
        // on that side.
        if (!IsSectionRow(childRow))
            continue;
        TSectionRecord child = GetSectionRow(childRow);
        child.LeftChildCode = 0;
        child.RightChildCode = 0;
        child.ParentCode = parent.Code;
        (side == 0 ? parent.LeftChildCode : parent.RightChildCode) = child.Code;
        SetSectionRow(childRow, child);
    }
    // Stored once, after both sides have put their codes into the record.
    SetSectionRow(parentRow, parent);
}

// Clears a section's links at both ends, so no other row is left naming it. DeleteRows calls this
// while the rows can still be found by their codes.
void TSectionsList::UnlinkSection(int row)
{
    if (!IsSectionRow(row))
        return;
    TSectionRecord r = GetSectionRow(row);
    if (r.LeftChildCode <= 0 && r.RightChildCode <= 0 && r.ParentCode <= 0)
        return;
    if (r.ParentCode > 0) {
        const int parentRow = RowOfCode(r.ParentCode);
        if (IsSectionRow(parentRow)) {
            TSectionRecord parent = GetSectionRow(parentRow);
            // Only the side that names this section is cleared, so the parent keeps its other
            // child.
            if (parent.LeftChildCode == r.Code)
                parent.LeftChildCode = 0;
            if (parent.RightChildCode == r.Code)
                parent.RightChildCode = 0;
            SetSectionRow(parentRow, parent);
        }
    }
    for (const std::int32_t childCode : {r.LeftChildCode, r.RightChildCode}) {
        if (childCode <= 0)
            continue;
        const int childRow = RowOfCode(childCode);
        if (!IsSectionRow(childRow))
            continue;
        TSectionRecord child = GetSectionRow(childRow);
        child.ParentCode = 0;
        SetSectionRow(childRow, child);
    }
    // Read again because the parent or child just stored may be this very row, when a row's link
    // names its own code.
    r = GetSectionRow(row);
    r.LeftChildCode = 0;
    r.RightChildCode = 0;
    r.ParentCode = 0;
    SetSectionRow(row, r);
}

// Tells whether the origin of b lies behind that of a, or level with it, along a's trace from
// first to second end.
bool TSectionsList::IsOnStartSide(int a, int b) const
{
    if (!IsSectionRow(a) || !IsSectionRow(b))
        return false;
    const TOriginAndDirection oa = SectionOriginAndDirection(a);
    const TOriginAndDirection ob = SectionOriginAndDirection(b);
    const TSectionRecord ra = GetSectionRow(a);
    const double length = TraceLength(ra);
    double ux = 0.0;
    double uy = 0.0;
    if (length > foundation::kZeroTolerance) {
        ux = (ra.E2 - ra.E1) / length;
        uy = (ra.N2 - ra.N1) / length;
    }
    // The sign of this projection decides, and the factor 10 does not alter it. With a running
    // east from an origin at e = 10 and b at e = 4, it is 10 * 1 * (4 - 10) = -60, so the answer
    // is true. A trace without length projects to 0 and also gives true.
    return 10.0 * ux * (ob.e - oa.e) + 10.0 * uy * (ob.n - oa.n) <= 0.0;
}

// --- queries on the plane ----------------------------------------------------------------

int TSectionsList::NearestSectionRow(double e, double n) const
{
    // Stays -1 when the list has no rows. Of rows equally near, the first wins, because only a
    // smaller distance replaces it.
    int best = -1;
    double bestDistance = 1e100;
    for (int row = 1; row <= SectionCount(); ++row) {
        const TRpoint o = SectionOrigin(row);
        const double d = std::hypot(o.x - e, o.y - n);
        if (d < bestDistance) {
            bestDistance = d;
            best = row;
        }
    }
    return best;
}

int TSectionsList::NearestSectionOfOtherAxis(const QString &axisName, double e, double n) const
{
    // The cells are trimmed before comparing but the given name is only put in upper case, so the
    // caller must pass it without outer blanks. Sections without an axis are skipped.
    const QString own = axisName.toUpper();
    int best = -1;
    double bestDistance = 1e100;
    for (int row = 1; row <= SectionCount(); ++row) {
        const QString axis = foundation::TrimControls(Cell(kColAxis, row)).toUpper();
        if (axis.isEmpty() || axis == own)
            continue;
        const TRpoint o = SectionOrigin(row);
        const double d = std::hypot(o.x - e, o.y - n);
        if (d < bestDistance) {
            bestDistance = d;
            best = row;
        }
    }
    return best;
}

void TSectionsList::RowsOfOtherAxes(const QString &axisName, std::vector<int> &rows) const
{
    // Rows are added behind whatever the vector already holds. It is not cleared here.
    const QString own = axisName.toUpper();
    for (int row = 1; row <= SectionCount(); ++row) {
        const QString axis = foundation::TrimControls(Cell(kColAxis, row)).toUpper();
        if (!axis.isEmpty() && axis != own)
            rows.push_back(row);
    }
}

// --- editing -----------------------------------------------------------------------------

int TSectionsList::InsertBlankRow(int currentRow)
{
    // A row number that is no section row puts the new row at the end.
    if (!IsSectionRow(currentRow))
        currentRow = SectionCount();
    const int row = currentRow + 1;
    std::array<QString, kSectionColumnCount> cells;
    // A single blank in E1 is what marks a row as not yet filled in, which IsBlankRow and
    // RemoveBlankRows test for. The blank name trims to nothing, so the name counts need no
    // change.
    cells.fill(QStringLiteral(" "));
    m_rows.insert(m_rows.begin() + row, cells);
    // Every new row uses up a code, even if it is never filled in. Only TakeBackRow can give one
    // back.
    ++m_lastCode;
    m_objects.insert(m_objects.begin() + row, TRowObjects{0, m_lastCode});
    for (int r = row; r <= SectionCount(); ++r)
        m_rows[static_cast<std::size_t>(r)][0] = QString::number(r);
    markCodesMoved();
    return row;
}

// Storing a record through SetSectionRow puts a number in E1, so from then on the row is no longer
// blank.
bool TSectionsList::IsBlankRow(int row) const
{
    return IsSectionRow(row) && m_rows[static_cast<std::size_t>(row)][kColE1] == QStringLiteral(" ");
}

void TSectionsList::RemoveBlankRows()
{
    // The place for the next row that stays. With row 2 of 3 blank, row 3 moves to place 2 and the
    // list is cut to two rows. Codes move along with the cells, so each section keeps its own.
    std::size_t kept = 1;
    for (std::size_t r = 1; r < m_rows.size(); ++r) {
        if (m_rows[r][kColE1] == QStringLiteral(" ")) {
            // A row can have been given a name while its E1 is still blank, and that name must
            // become free again.
            nameChanged(m_rows[r][kColName], QString());
            continue;
        }
        // A row already in place is not moved onto itself, which could lose its texts.
        if (kept != r) {
            m_rows[kept] = std::move(m_rows[r]);
            m_objects[kept] = m_objects[r];
        }
        m_rows[kept][0] = QString::number(kept);
        ++kept;
    }
    if (kept != m_rows.size()) {
        m_rows.resize(kept);
        m_objects.resize(kept);
        markCodesMoved();
    }
}

// Deletes the rows between two numbers, given in either order and cut to the list. The trace
// handles come back in row order, with 0 for a row that has none, since they are lost with the
// rows.
std::vector<std::int64_t> TSectionsList::DeleteRows(int first, int last, bool unlink)
{
    std::vector<std::int64_t> handles;
    if (SectionCount() < 1)
        return handles;
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 1);
    last = std::min(last, SectionCount());
    if (first > last)
        return handles;
    // Links are undone first, while the row numbers still hold and the codes can still be looked
    // up.
    if (unlink)
        for (int row = first; row <= last; ++row)
            UnlinkSection(row);
    for (int row = first; row <= last; ++row) {
        nameChanged(m_rows[static_cast<std::size_t>(row)][kColName], QString());
        handles.push_back(m_objects[static_cast<std::size_t>(row)].traceHandle);
        // The parts in the file stay until the codes are purged, so leaving without a save loses
        // nothing there.
        m_deletedCodes.push_back(m_objects[static_cast<std::size_t>(row)].code);
    }
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    m_objects.erase(m_objects.begin() + first, m_objects.begin() + last + 1);
    for (int r = first; r <= SectionCount(); ++r)
        m_rows[static_cast<std::size_t>(r)][0] = QString::number(r);
    markCodesMoved();
    return handles;
}

// Undoes an insertion, returning the row's trace handle. If neither the saved rows nor the store
// know the code, it leaves no sign that the row was ever there.
std::int64_t TSectionsList::TakeBackRow(int row)
{
    if (!IsSectionRow(row))
        return 0;
    const std::int32_t code = CodeOfRow(row);
    bool filed = std::any_of(m_savedContent.begin(), m_savedContent.end(), [&](const TSavedRow &saved) { return saved.first == code; });
    if (!filed && m_store) {
        // Parts of it the section editor wrote under the code stay to be purged.
        const QString c = QString::number(code);
        for (const QString &p : codePartPrefixes(m_layerNames))
            if (const QStringList *lines = p.isEmpty() ? nullptr : m_store->Ini().SectionLines(p + c); lines && !lines->isEmpty())
                filed = true;
    }
    const std::vector<std::int64_t> handles = DeleteRows(row, row, false);
    if (!filed) {
        // DeleteRows has just queued the code at the back. With nothing to purge it is taken off,
        // or the list would count as modified.
        if (!m_deletedCodes.empty() && m_deletedCodes.back() == code)
            m_deletedCodes.pop_back();
        // The code can be given again only if it was the last one. With the counter at 12, taking
        // back 12 brings it to 11 and the next row gets 12, while taking back 11 leaves the
        // counter alone.
        if (code == m_lastCode)
            --m_lastCode;
    }
    return handles.empty() ? 0 : handles.front();
}

// Changes only the record passed in: the caller stores it, and rows linked to it keep their side
// of the link. UnlinkSection clears both ends.
void TSectionsList::DetachFromAxis(TSectionRecord &r)
{
    r.Axis.clear();
    r.Progressive = 0.0;
    r.Origin = 0.0;
    r.LeftChildCode = 0;
    r.RightChildCode = 0;
    r.ParentCode = 0;
}

// Places parallel copies of a section's trace, each a further offset away, in rows right after it.
// The counter is read and moved on, so a later call continues the numbering.
bool TSectionsList::CopySection(int row, double offset, int count, const QString &prefix, int &counter, int *lastRow,
                                int lastCounter, bool *namesExhausted)
{
    if (namesExhausted)
        *namesExhausted = false;
    if (!IsSectionRow(row))
        return false;
    const TSectionRecord source = GetSectionRow(row);
    const double length = TraceLength(source);
    // Without a length there is no direction to shift the copies from.
    if (length < foundation::kZeroTolerance)
        return false;
    const double ux = (source.E2 - source.E1) / length;
    const double uy = (source.N2 - source.N1) / length;
    int current = row;
    for (int k = 1; k <= count; ++k) {
        // Shifts are measured from the source, not from the previous copy, and go to the left of
        // the trace for a positive offset. For a trace running east with offset 5, the second copy
        // lies at dx 0 and dy 10.
        const double dx = -uy * k * offset;
        const double dy = ux * k * offset;
        const int free = FreeNameCounter(prefix, counter, lastCounter);
        if (free < 0) {
            // Copies made before the names ran out stay, and the method still returns true, so the
            // caller has to look at this flag.
            if (namesExhausted)
                *namesExhausted = true;
            break;
        }
        counter = free;
        current = InsertBlankRow(current);
        // The record comes from the new blank row, so a copy takes only the shifted ends from the
        // source. Template, levels and links are not carried over.
        TSectionRecord copy = GetSectionRow(current);
        copy.Name = prefix + QString::number(counter);
        // At the largest int the counter stays put, since one more would overflow.
        if (counter < std::numeric_limits<int>::max())
            ++counter;
        copy.E1 = source.E1 + dx;
        copy.N1 = source.N1 + dy;
        copy.E2 = source.E2 + dx;
        copy.N2 = source.N2 + dy;
        // The blank row's axis cell holds a space, and clearing it leaves the copy with no axis at
        // all.
        copy.Axis.clear();
        copy.Progressive = 0.0;
        SetSectionRow(current, copy);
    }
    // When no copy was made this is the source row itself.
    if (lastRow)
        *lastRow = current;
    return true;
}

} // namespace sections
