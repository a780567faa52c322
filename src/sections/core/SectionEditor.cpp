// The section editor without its window: binding, layers and their storage, point rows.
#include "sections/core/SectionEditor.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/textfile.h"
#include "sections/core/DerivedRecord.h"
#include "sections/core/MountedLevels.h"
#include "sections/core/SectionsList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

using foundation::TBigIniFile;
using foundation::TlistSezione;
using foundation::TRpoint;
using foundation::TSectionPoint;
using foundation::TSectionRecord;

namespace sections {

namespace {

// The section's code completes these names: code 7 gives "COMANDICAD@7" and "DATITAGLIOSEZ@7". The
// points of a layer have the layer's name as prefix instead, as in "TERRENO7".
const QString kCommandsPrefix = QStringLiteral("COMANDICAD@");
const QString kClippingPrefix = QStringLiteral("DATITAGLIOSEZ@");
const QString kCount = QStringLiteral("NUMERO");

// Builds the key of one cell from the column heading and the row: column 2 of row 5 is "PROG@5".
// The column is not checked here and must lie in 0..kPointColumnCount - 1.
QString pointKey(int column, int row)
{
    // The keys of the first rows are built once: a layer's points read three of them each.
    constexpr int kCachedRows = 512;
    if (row >= 1 && row <= kCachedRows) {
        // Each thread fills its own cache, a column at a time on first use, so no lock is needed.
        // Entry 0 holds the key of row 1.
        thread_local std::vector<QString> cache[kPointColumnCount];
        std::vector<QString> &keys = cache[static_cast<std::size_t>(column)];
        if (keys.empty()) {
            keys.reserve(kCachedRows);
            for (int r = 1; r <= kCachedRows; ++r)
                keys.push_back(PointHeaderTexts()[static_cast<std::size_t>(column)] + u'@' + QString::number(r));
        }
        return keys[static_cast<std::size_t>(row - 1)];
    }
    return PointHeaderTexts()[static_cast<std::size_t>(column)] + u'@' + QString::number(row);
}

// The value of a stored cell as TextToFloat reads it; false when CellNumber refuses the cell (a
// text that is no finite number). A cell without surrounding blanks, as the file holds them, is
// parsed once.
bool storedCellValue(const QString &text, double &value)
{
    // Returns false without touching `value`, so a caller's initial number survives a refused
    // cell. An empty text is kept from front() and back() and goes the longer way below.
    if (!text.isEmpty() && !text.front().isSpace() && !text.back().isSpace()) {
        double v = 0.0;
        if (!foundation::TryTextToFloat(text, v) || !std::isfinite(v))
            return false;
        value = v;
        return true;
    }
    if (!std::isfinite(foundation::CellNumber(text)))
        return false;
    value = foundation::TextToFloat(text);
    return true;
}

// A count of rows read from a section cannot exceed its lines: one key a row at least.
int boundedCount(TSectionsStore &store, const QString &section, int count)
{
    // A stored count of 5000 in a section of 40 lines becomes 40, and a negative one 0, so a
    // damaged count cannot make the grid or the cell table grow without limit.
    return std::clamp(count, 0, store.SectionLineCount(section));
}

// The point cells of rows 1..rows of a layer's section, read in one pass over its lines as
// ReadString reads them key by key: each cell the value of the first line of its key (up to
// case), `held` bit j set where column j has a line.
struct TPointCells {
    std::vector<std::array<QString, kPointColumnCount>> cells; // [row - 1][column]
    // One bit per column tells a cell that is stored empty from one that has no line at all; a
    // byte has room for eight columns.
    std::vector<std::uint8_t> held; // [row - 1]
};

void readPointCells(TBigIniFile &ini, const QString &section, int rows, TPointCells &out)
{
    // Both tables get their full size before any early return, so a caller may index rows 1..rows
    // even when the section does not exist.
    out.cells.assign(static_cast<std::size_t>(std::max(rows, 0)), {});
    out.held.assign(static_cast<std::size_t>(std::max(rows, 0)), 0);
    const QStringList *lines = rows > 0 ? ini.SectionLines(section) : nullptr;
    if (!lines)
        return;
    const auto &headers = PointHeaderTexts();
    for (const QString &line : *lines) {
        // The key runs to the first "=", its row from the first "@" in it.
        const QChar *text = line.constData();
        const qsizetype size = line.size();
        qsizetype eq = -1, at = -1;
        for (qsizetype i = 0; i < size; ++i) {
            if (text[i] == u'=') {
                eq = i;
                break;
            }
            if (at < 0 && text[i] == u'@')
                at = i;
        }
        if (eq < 0 || at < 0)
            continue;
        // The row as pointKey writes it: decimal digits without a leading zero.
        const QStringView digits(text + at + 1, eq - at - 1);
        // Nine digits at most keep the number within an int. "PROG@05" is passed over, because
        // pointKey would never ask for it.
        if (digits.isEmpty() || digits.size() > 9 || digits.front() == u'0')
            continue;
        int row = 0;
        for (const QChar c : digits) {
            if (c < u'0' || c > u'9') {
                // A character that is no digit sets the row back to 0, which the range test below
                // then refuses.
                row = 0;
                break;
            }
            row = row * 10 + (c.unicode() - u'0');
        }
        if (row < 1 || row > rows)
            continue;
        // The column headers differ in length: only the one of the name's length can match.
        const QStringView name(text, at);
        // The lengths are 2, 9, 4 and 5. The loop keeps the last match, so a new heading as long
        // as an existing one would hide the earlier column; the comparison would then have to try
        // each candidate.
        int column = -1;
        for (int j = 0; j < kPointColumnCount; ++j)
            if (headers[static_cast<std::size_t>(j)].size() == name.size())
                column = j;
        if (column >= 0 && TBigIniFile::KeysEqual(name, headers[static_cast<std::size_t>(column)])) {
            const int j = column;
            std::uint8_t &held = out.held[static_cast<std::size_t>(row - 1)];
            // The first line of a key wins and later duplicates are ignored.
            if ((held & (1u << j)) == 0) {
                held = static_cast<std::uint8_t>(held | (1u << j));
                out.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(j)] = TBigIniFile::ValueOfLine(line);
            }
        }
    }
}

} // namespace

// The headings serve both as row 0 of the grid and as the stem of the stored keys, so changing a
// text here makes the points already in files unreadable. The order fixes the column numbers used
// throughout: 0 number, 1 name, 2 offset, 3 level.
const std::array<QString, kPointColumnCount> &PointHeaderTexts()
{
    static const std::array<QString, kPointColumnCount> texts = {
        QStringLiteral("No"), QStringLiteral("PICCHETTO"), QStringLiteral("PROG"), QStringLiteral("QUOTA")};
    return texts;
}

int PointColumnWidth(int column)
{
    static const int widths[kPointColumnCount] = {40, 80, 60, 60};
    return column >= 0 && column < kPointColumnCount ? widths[column] : 0;
}

const std::array<QString, 3> &PartialHeaderTexts()
{
    static const std::array<QString, 3> texts = {QStringLiteral("No"), QStringLiteral("PARZIALI"),
                                                 QStringLiteral("DISLIVELLO")};
    return texts;
}

int PartialColumnWidth(int column)
{
    return column == 0 ? 40 : 100;
}

QString WrongOffsetMessage()
{
    return drawing::TranslateText(QStringLiteral("Valore errato della progressiva"));
}

TSectionEditor::TSectionEditor()
    : m_currentList(newList()), m_placedList(newList())
{
    clearPointGrid();
    m_layerFlags.assign(2, {});
}

TSectionEditor::~TSectionEditor() = default;

std::unique_ptr<TlistSezione> TSectionEditor::newList() const
{
    return std::make_unique<TlistSezione>();
}

void TSectionEditor::clearPointGrid()
{
    // Row 0 holds the headings and the points start at row 1, so a grid row is used directly as
    // the index into m_points.
    m_points.assign(1, PointHeaderTexts());
}

// --- binding -----------------------------------------------------------------------------

void TSectionEditor::ResetForFile(const QString &path, bool unattended, bool redrawOnLoad)
{
    // Puts the editor back to its starting state and binds it to `path`. The order matters: the
    // old store is let go before the new path is set, the layer lists are dropped before
    // ReadProjectSettings appends new ones, and the path must be there for both the settings and
    // OpenStore. The comparison state is taken last, from the empty grid and the reset clipping.
    SetDrawModes(false, true);
    m_relatedFramesSet = false;
    m_masterFrame = TMasterFrame{};
    m_relatedLeft = m_masterFrame;
    m_relatedRight = m_masterFrame;
    m_clipping = TClipping{};
    InputMode = 0;
    InputCode = 0;
    PickCount = 0;
    VertexInputStarted = false;
    m_areaPairs.clear();
    m_areaPairNames.clear();
    m_layerFlags.assign(2, {});
    CloseStore();
    m_unattended = unattended;
    m_redrawOnLoad = redrawOnLoad;
    m_sectionsFile = path;
    ClearEditor();
    m_layerLoaded = false;
    m_tickedLayer = m_menuLayer;
    m_layerLists.clear();
    m_pendingMount.reset();
    ReadProjectSettings();
    OpenStore();
    m_saved = savedLayer(QString());
}

void TSectionEditor::ReadProjectSettings()
{
    // With no path the settings keep their values and no layer list is made.
    if (m_sectionsFile.isEmpty())
        return;
    // The settings are in the project file beside the sections file: same name, extension ".TOP".
    TBigIniFile ini(WithExtension(m_sectionsFile, QStringLiteral(".TOP")));
    const QString s = QStringLiteral("SEZIONE");
    auto real = [&](const QString &section, const QString &key, const QString &def) {
        // The default is passed as text and goes through the same conversion as a stored value.
        return foundation::TextToFloat(ini.ReadString(section, key, def));
    };
    m_settings.TextSize = real(s, QStringLiteral("DIMTESTO@"), QStringLiteral("0.2"));
    m_settings.ScaleX = real(s, QStringLiteral("SCALAX@"), QStringLiteral("1000"));
    m_settings.ScaleY = real(s, QStringLiteral("SCALAY@"), QStringLiteral("100"));
    m_settings.RuleSize = real(s, QStringLiteral("DIMRIGO@"), QStringLiteral("1.0"));
    m_settings.Decimals = ini.ReadInteger(s, QStringLiteral("NCIFRE@"), 3);
    m_settings.ShowProgressive = ini.ReadBool(s, QStringLiteral("FLAGPROGSEZ@"), false);
    m_settings.DrawScale = ini.ReadBool(s, QStringLiteral("FLAGTRACCIASCALASEZ@"), true);
    m_settings.LevelPrintMode = ini.ReadInteger(s, QStringLiteral("TIPOSTAMPAQUOTESEZ@"), 0);
    m_settings.SheetHeight = real(s, QStringLiteral("HNETTAFOGLIO@"), QStringLiteral("20.0"));
    m_settings.SymbolScale = real(QStringLiteral("CODICI"), QStringLiteral("DIMSIM@"), QStringLiteral("1.0"));

    const QString layers = QStringLiteral("STRATI");
    // The count is held to what LayerCountBound allows for this file, since every layer counted
    // here gets a list of its own.
    const int layerCount = std::clamp(ini.ReadInteger(layers, QStringLiteral("NUM@"), 0), 0, LayerCountBound(ini));
    // There are at least two flag entries even when the file names fewer layers; entries beyond
    // the stored count keep their defaults.
    m_layerFlags.resize(static_cast<std::size_t>(std::max(layerCount, 2)));
    for (int i = 1; i <= layerCount; ++i) {
        auto &f = m_layerFlags[static_cast<std::size_t>(i - 1)];
        f.crossSections = ini.ReadBool(layers, QStringLiteral("FLAGSEZTRASV@") + QString::number(i), true);
        f.profiles = ini.ReadBool(layers, QStringLiteral("FLAGPROFILI@") + QString::number(i), true);
        m_layerLists.push_back(newList());
    }

    const QString areas = QStringLiteral("AREASEZIONI");
    const QStringList *lines = nullptr;
    // The section's lines are fetched just to limit the pair count: 12 lines allow 22 pairs at
    // most, and a section that is not there allows 10.
    ini.FindKey(areas, QString(), lines, false);
    const int pairCount = std::clamp(ini.ReadInteger(areas, QStringLiteral("NUM@"), 0), 0,
                                     (lines ? static_cast<int>(lines->size()) : 0) + 10);
    for (int i = 1; i <= pairCount; ++i) {
        const QString k = QString::number(i);
        // Pairs and names are appended together, so index i - 1 means the same pair in both
        // containers. A missing field number reads as -1.
        m_areaPairs.push_back(TAreaPair{ini.ReadInteger(areas, QStringLiteral("RAFF_CAMPO2") + k, -1),
                                        ini.ReadInteger(areas, QStringLiteral("RAFF_CAMPO3") + k, -1)});
        m_areaPairNames.append(ini.ReadString(areas, QStringLiteral("RAFF_CAMPO1") + k, QString()));
    }
}

void TSectionEditor::OpenStore()
{
    // The store held so far is let go first, so its file is updated before another store takes its
    // place.
    CloseStore();
    // An absent file is an empty store: what is saved into it is written once it is released,
    // rather than lost.
    m_store = TSectionsStore::Acquire(m_sectionsFile);
}

void TSectionEditor::CloseStore()
{
    if (!m_store)
        return;
    // The member is emptied before the file is updated, so whatever asks the editor meanwhile
    // finds no store. The local keeps the object alive until the end of the function.
    auto store = std::move(m_store);
    m_store.reset();
    // Letting go runs in scope guards too: it never raises. A save that must know whether the
    // file was written flushes first (SaveLayer(commands, true)), and its failure is not told
    // here again.
    store->Ini().UpdateFileOrTell();
}

void TSectionEditor::FlushStore()
{
    if (m_store)
        m_store->Flush();
}

void TSectionEditor::ClearEditor()
{
    // The lists are emptied but stay in place, so there is still one for each layer of the
    // project.
    for (auto &list : m_layerLists)
        list->ClearAll();
    m_currentList->ClearAll();
    DrawnGroup = 0;
    clearPointGrid();
}

void TSectionEditor::SetDrawModes(bool executiveView, bool applyClipping)
{
    m_executiveView = executiveView;
    m_applyClippingFlag = applyClipping;
}

void TSectionEditor::SetLayerMenu(const QStringList &names, int ticked)
{
    m_layerNames = names;
    // A tick outside the names becomes -1, no layer, for which CurrentLayerName gives an empty
    // text.
    m_menuLayer = ticked >= 0 && ticked < names.size() ? ticked : -1;
    // The points in the grid belong to the layer they were loaded for until the next load: a
    // menu ticked meanwhile never sends them to another layer.
    if (!m_layerLoaded || m_tickedLayer >= names.size())
        m_tickedLayer = m_menuLayer;
}

QString TSectionEditor::LayerName(int index) const
{
    return index >= 0 && index < m_layerNames.size() ? m_layerNames[index] : QString();
}

QString TSectionEditor::CurrentLayerName() const
{
    return LayerName(m_tickedLayer);
}

int TSectionEditor::CurrentLayerIndex() const
{
    // With no layer ticked this still gives 0, so that lookups of levels and lists have a valid
    // index. Code that writes must test CurrentLayerName for an empty text instead, as SaveLayer
    // does, or it would take layer 0 for the current one.
    return std::max(m_tickedLayer, 0);
}

// --- the current section -----------------------------------------------------------------

void TSectionEditor::SetSectionAndRowCount(const TSectionRecord &record, int rows)
{
    // Only the record and the number of rows change here: rows already in the grid keep the text
    // of the section before until LoadLayers fills them.
    m_section = record;
    SetPointRowCount(rows);
}

double TSectionEditor::currentLevel() const
{
    return foundation::SectionLevelByIndex(CurrentLayerIndex(), m_section);
}

QString TSectionEditor::OpenCaption() const
{
    return drawing::TranslateText(QStringLiteral("SEZIONE")) + QStringLiteral(" n° : ") + QString::number(m_section.Number)
           + u' ' + drawing::TranslateText(QStringLiteral("Nome")) + QStringLiteral(" = ") + m_section.Name + u' '
           + drawing::TranslateText(QStringLiteral("Quota")) + QStringLiteral(" : ") + foundation::FloatToText3(currentLevel());
}

QString TSectionEditor::SetSectionCaption() const
{
    return QStringLiteral("SEZ :") + m_section.Name + QStringLiteral(" Prog. ") + foundation::FloatToText3(m_section.Progressive)
           + u' ' + drawing::TranslateText(QStringLiteral("Quota")) + QStringLiteral(" : ") + foundation::FloatToText3(currentLevel());
}

// Brings command text to the one form that is both stored and compared: empty lines dropped, each
// line ended by CR LF. As savedLayer uses it too, adding an empty line in the window does not
// count as a change.
QString TSectionEditor::StoredCommandText(const QString &text)
{
    QString out;
    for (const QString &line : platform::splitLines(text)) {
        if (line.isEmpty())
            continue;
        // The store would take "[...]" for a section heading and a lone character 26 for the end
        // of the file; the interpreter trims its fields, so a leading blank changes nothing else.
        if (line.startsWith(u'[') || line == QString(QChar(26)))
            out += u' ';
        out += line;
        out += QStringLiteral("\r\n");
    }
    return out;
}

QString TSectionEditor::LoadDamageMessage() const
{
    if (m_loadDamage.isEmpty() || !m_store)
        return {};
    QString message = drawing::TranslateText(QStringLiteral("Il file %1 è danneggiato: valori non validi ignorati")).arg(m_sectionsFile);
    // At most twelve entries are listed: with 15 of them the message shows twelve and then says
    // that there are 3 others.
    for (int i = 0; i < std::min<int>(12, m_loadDamage.size()); ++i)
        message += QStringLiteral("\r\n") + m_loadDamage[i];
    if (m_loadDamage.size() > 12)
        message += QStringLiteral("\r\n") + drawing::TranslateText(QStringLiteral("... e altri %1")).arg(m_loadDamage.size() - 12);
    return message;
}

// Loads everything kept for the current section: the commands, which are returned, the clipping,
// the other layers into their lists and the current layer into the grid. The section record must
// be set before, since its code completes every section name read here.
QString TSectionEditor::LoadLayers()
{
    ClearEditor();
    // The menu's tick takes effect here, and from now on the grid belongs to this layer whatever
    // is ticked later.
    m_tickedLayer = m_menuLayer;
    m_layerLoaded = true;
    if (!m_store)
        return {};
    TBigIniFile &ini = m_store->Ini();
    const QString code = QString::number(m_section.Code);

    // An entry written in this binding still holds its line breaks; one read from the file is
    // already split: split both the same way before the "COMANDI=" line is dropped.
    QStringList entries;
    ini.ReadSectionValues(kCommandsPrefix + code, entries);
    QStringList lines;
    for (const QString &entry : entries)
        lines.append(platform::splitLines(entry));
    QString commands;
    for (qsizetype i = 1; i < lines.size(); ++i)
        commands += lines[i] + QStringLiteral("\r\n");

    const QString clipping = kClippingPrefix + code;
    // Without stored clipping the flag is 0 and the two limits lie so far out that they exclude
    // nothing.
    m_clipping.Flag = ini.ReadInteger(clipping, QStringLiteral("FLAGTAGLIATA"), 0);
    m_clipping.Left = ini.ReadFloat(clipping, QStringLiteral("PROGSXTAGLIATA"), -1e100);
    m_clipping.Right = ini.ReadFloat(clipping, QStringLiteral("PROGDXTAGLIATA"), 1e100);

    // What a damaged file holds is named, never taken as 0: a count beyond the section's lines,
    // and numbers that are no finite number (the point is left out of the layer; in the grid of
    // the current layer its text stays for the user to mend).
    m_loadDamage.clear();
    // A layer's point cells are read in one pass over its section, not key by key.
    TPointCells cells;
    // Fills `cells` for the section as a side effect and returns how many rows are usable, so
    // cellText speaks of the section counted last. NUMERO=10 with lines for rows 1 to 8 gives 8
    // and an entry in the damage list. A gap in the middle is kept as a row, because only the tail
    // is trimmed.
    auto countOf = [&](const QString &section) {
        const int stored = ini.ReadInteger(section, kCount, 0);
        int n = boundedCount(*m_store, section, stored);
        readPointCells(ini, section, n, cells);
        // Rows at the end none of whose keys is there were cut off: no rows of 0 for them.
        while (n > 0 && cells.held[static_cast<std::size_t>(n - 1)] == 0)
            --n;
        if (n != stored)
            m_loadDamage << u'[' + section + QStringLiteral("] ") + kCount + u'=' + QString::number(stored);
        return n;
    };
    // A cell's text, `missing` where its key has no line.
    const QString zero = QStringLiteral("0");
    // The result is a reference into `cells` or to `missing`. A temporary may be passed only where
    // the text is copied in the same statement, as for the name below; `zero` is a named local
    // that outlives the loops.
    auto cellText = [&cells](int r, int column, const QString &missing) -> const QString & {
        const auto row = static_cast<std::size_t>(r - 1);
        return (cells.held[row] & (1u << column)) != 0 ? cells.cells[row][static_cast<std::size_t>(column)] : missing;
    };
    // The text is cut to 40 characters, so one spoiled line cannot swell the message.
    auto damaged = [&](const QString &section, int column, int r, const QString &text) {
        m_loadDamage << u'[' + section + QStringLiteral("] ") + pointKey(column, r) + u'=' + text.left(40);
    };
    auto finite = [&](const QString &section, int column, int r, const QString &text) {
        if (std::isfinite(foundation::CellNumber(text)))
            return true;
        damaged(section, column, r, text);
        return false;
    };
    const QString current = CurrentLayerName();
    for (int k = 0; k < LayerCount(); ++k) {
        // The current layer goes into the grid further down, so its own list stays empty after a
        // load.
        if (LayerName(k) == current)
            continue;
        const QString section = LayerName(k) + code;
        const int n = countOf(section);
        TlistSezione &list = *m_layerLists[static_cast<std::size_t>(k)];
        // The start value is so low that the first offset is taken unchanged.
        double previous = -1e300;
        for (int r = 1; r <= n; ++r) {
            TSectionPoint p;
            p.name = cellText(r, 1, QString());
            const QString &progressive = cellText(r, 2, zero);
            const QString &elevation = cellText(r, 3, zero);
            double x = 0.0, z = 0.0;
            // Both numbers are tested before the row is given up, so a row with two bad values is
            // reported twice. Being refused, it does not move `previous`, and the next point is
            // compared with the last good one.
            const bool progressiveOk = storedCellValue(progressive, x);
            if (!progressiveOk)
                damaged(section, 2, r, progressive);
            const bool elevationOk = storedCellValue(elevation, z);
            if (!elevationOk)
                damaged(section, 3, r, elevation);
            if (!elevationOk || !progressiveOk)
                continue;
            p.progressive = SeparateOffset(previous, x);
            p.elevation = z;
            list.AddItem(p);
        }
    }

    const QString section = current + code;
    const int n = countOf(section);
    SetPointRowCount(n);
    for (int r = 1; r <= n; ++r)
        for (int j = 0; j < kPointColumnCount; ++j) {
            QString &cell = m_points[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)];
            // A cell without a line shows "0", the name column included; a cell stored empty stays
            // empty.
            cell = cellText(r, j, zero);
            // The result is not needed: the call is made for its entry in the damage list, and the
            // text stays in the grid either way. Columns 0 and 1 are no measurements and are not
            // tested.
            if (j >= 2)
                finite(section, j, r, cell);
        }
    // The comparison state is taken once the grid and the clipping are filled, so a section just
    // loaded does not count as changed. A mounting still held belonged to the state before the
    // load and is dropped.
    m_saved = savedLayer(commands);
    m_pendingMount.reset();
    return commands;
}

// Takes the copy that ChangedSinceLoad compares. Unconfirmed blank rows are left out and the
// number column is emptied, so inserting a row without confirming it, or renumbering, is no
// change.
TSectionEditor::TSavedLayer TSectionEditor::savedLayer(const QString &commandText) const
{
    TSavedLayer saved;
    for (std::size_t r = 1; r < m_points.size(); ++r) {
        if (m_points[r][1] == QStringLiteral(" "))
            continue;
        saved.points.push_back(m_points[r]);
        saved.points.back()[0].clear();
    }
    saved.commands = StoredCommandText(commandText);
    saved.clipping = m_clipping;
    saved.relatedFramesSet = m_relatedFramesSet;
    return saved;
}

bool TSectionEditor::ChangedSinceLoad(const QString &commandText) const
{
    // With no store or no valid section code there is nowhere to save, so nothing is reported as
    // changed.
    if (!m_store || m_section.Code <= 0)
        return false;
    const TSavedLayer now = savedLayer(commandText);
    const TClipping &a = now.clipping;
    const TClipping &b = m_saved.clipping;
    // A held mounting is a change by itself, even with the grid untouched. The related frames
    // count only when they were set since the last state; their being unset again does not.
    return HasPendingMount() || now.points != m_saved.points || now.commands != m_saved.commands || a.Flag != b.Flag || a.Left != b.Left
           || a.Right != b.Right || (now.relatedFramesSet && !m_saved.relatedFramesSet);
}

void TSectionEditor::SaveLayer(const QString &commandText, bool toFile)
{
    // Without a section there is nothing to key the parts by: "TERRENO0" would be no section's.
    if (!m_store || m_section.Code <= 0)
        return;
    TBigIniFile &ini = m_store->Ini();
    const QString code = QString::number(m_section.Code);

    const QString commands = kCommandsPrefix + code;
    // The old section is erased first, so a shorter command text leaves no lines of the longer one
    // behind.
    ini.EraseSection(commands);
    // The leading line break puts the commands on the lines below "COMANDI=", which is why
    // LoadLayers drops its first line.
    ini.WriteString(commands, QStringLiteral("COMANDI"), QStringLiteral("\r\n") + StoredCommandText(commandText));

    const QString clipping = kClippingPrefix + code;
    ini.WriteInteger(clipping, QStringLiteral("FLAGTAGLIATA"), m_clipping.Flag);
    ini.WriteFloat(clipping, QStringLiteral("PROGSXTAGLIATA"), m_clipping.Left);
    ini.WriteFloat(clipping, QStringLiteral("PROGDXTAGLIATA"), m_clipping.Right);

    const QString current = CurrentLayerName();
    // A mounting taken since the layer was loaded goes in with its line, never without it.
    if (!current.isEmpty())
        writePendingMount();
    if (!current.isEmpty()) {
        const QString section = current + code;
        // Without the erase, rows beyond the new count would stay in the section: going from 10
        // points to 7 would leave the keys of rows 8 to 10.
        ini.EraseSection(section);
        ini.WriteInteger(section, kCount, PointCount());
        for (int r = 1; r <= PointCount(); ++r)
            for (int j = 0; j < kPointColumnCount; ++j)
                ini.WriteString(section, pointKey(j, r), m_points[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)]);
    }
    SaveRelatedClipping();
    // Without `toFile` the changes stay in the store's memory until a later flush or until the
    // store is closed.
    if (toFile)
        m_store->Flush();
    // What has just been written becomes the new state to compare with, so ChangedSinceLoad starts
    // afresh.
    m_saved = savedLayer(commandText);
}

// Gives the list as it is held, with no clipping step and no rebuild from the grid, or null for an
// index out of range. The editor owns it; the pointer ends with the next ResetForFile.
TlistSezione *TSectionEditor::StoredLayerList(int index)
{
    if (index < 0 || index >= LayerCount())
        return nullptr;
    return m_layerLists[static_cast<std::size_t>(index)].get();
}

TlistSezione *TSectionEditor::LayerList(int index)
{
    TlistSezione *list = StoredLayerList(index);
    if (!list)
        return nullptr;
    // The current layer lives in the grid, so its list is made anew on every call. The same object
    // is returned each time: a pointer kept from an earlier call sees its points replaced.
    if (index == CurrentLayerIndex()) {
        RebuildCurrentList();
        return m_currentList.get();
    }
    // The clipping is applied to the stored list itself and not to a copy, so StoredLayerList sees
    // the result too.
    ApplyClipping(*list);
    return list;
}

void TSectionEditor::RebuildCurrentList()
{
    m_currentList->ClearAll();
    double previous = -1e300;
    for (int r = 1; r <= PointCount(); ++r) {
        // A row inserted and not confirmed yet is no point of the layer.
        if (IsBlankRow(r))
            continue;
        const auto &cells = m_points[static_cast<std::size_t>(r)];
        // A value that is no number (kept from a damaged file) makes no point of the layer.
        double x = 0.0, z = 0.0;
        if (!storedCellValue(cells[2], x) || !storedCellValue(cells[3], z))
            continue;
        TSectionPoint p;
        p.name = cells[1];
        p.progressive = SeparateOffset(previous, x);
        p.elevation = z;
        m_currentList->AddItem(p);
    }
    ApplyClipping(*m_currentList);
}

TlistSezione *TSectionEditor::LayerPlacedOnTrace(int index)
{
    TlistSezione *list = LayerList(index);
    if (!list)
        return nullptr;
    // The placing is done on the very list LayerList handed out, and no separate copy is made for
    // the caller.
    foundation::PlaceOnTrace(*list, m_section.Origin, m_section.E1, m_section.N1, m_section.E2, m_section.N2);
    return list;
}

// Keeps neighbouring points of a list from sharing an offset. Offsets 5, 5, 5 become 5, 5.00001,
// 5.00002, because each is compared with the one already shifted. The caller must pass the same
// `previous` through the whole layer, in row order.
double TSectionEditor::SeparateOffset(double &previous, double x)
{
    if (std::fabs(x - previous) < 0.001)
        x = previous + 1e-5;
    previous = x;
    return x;
}

int TSectionEditor::LayerCadLayer(int index)
{
    // The index counts from 1: layers 1 to 9 get CAD layers 34 to 42, and layer 10 starts again at
    // 34.
    return (index - 1) % 9 + 34;
}

// --- point rows --------------------------------------------------------------------------

QString TSectionEditor::PointCell(int column, int row) const
{
    // Row 0 is allowed and gives the column's heading; anything outside the grid gives an empty
    // text.
    if (column < 0 || column >= kPointColumnCount || row < 0 || row > PointCount())
        return {};
    return m_points[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void TSectionEditor::SetPointRowCount(int rows)
{
    // Existing rows keep their text and added ones get empty cells. An empty name is not the
    // single blank that marks an unconfirmed row, so these rows count as points. A negative count
    // leaves just the headings.
    const std::size_t old = m_points.size();
    m_points.resize(static_cast<std::size_t>(std::max(rows, 0)) + 1);
    for (std::size_t r = old; r < m_points.size(); ++r)
        m_points[r] = {};
}

TPointRow TSectionEditor::GetPointRow(int row) const
{
    if (!IsPointRow(row))
        return {};
    const auto &cells = m_points[static_cast<std::size_t>(row)];
    // The number returned is the grid row itself and not the text of the number column.
    return TPointRow{row, cells[1], foundation::TextToFloat(cells[2]), foundation::TextToFloat(cells[3])};
}

TRpoint TSectionEditor::PointOfRow(int row) const
{
    const TPointRow p = GetPointRow(row);
    return p.number > 0 ? TRpoint{p.offset, p.level, 0.0} : TRpoint{};
}

// Writes one row if its offset fits between those of the rows around it; on a refusal the row is
// left as it was. With neighbours at 2 and 5, an offset of 5.00005 is within the tolerance while
// 5.1 gives OutOfOrder. In unattended mode the order is not checked.
TWriteResult TSectionEditor::WritePointRow(int row, std::int32_t number, const QString &name, double offset, double level)
{
    if (!IsPointRow(row))
        return TWriteResult::Ignored;
    if (!m_unattended) {
        // The first and last rows have no neighbour on one side, and the huge values there let any
        // ordinary offset through.
        const double previous = row > 1 ? foundation::TextToFloat(m_points[static_cast<std::size_t>(row - 1)][2]) : -1e300;
        const double next = row < PointCount() ? foundation::TextToFloat(m_points[static_cast<std::size_t>(row + 1)][2]) : 1e300;
        if (previous - 0.0001 > offset || offset > next + 0.0001)
            return TWriteResult::OutOfOrder;
    }
    auto &cells = m_points[static_cast<std::size_t>(row)];
    cells[0] = QString::number(number);
    cells[1] = name;
    cells[2] = foundation::FloatToText3(offset);
    cells[3] = foundation::FloatToText3(level);
    return TWriteResult::Written;
}

TWriteResult TSectionEditor::SetPointRow(int row, const TSectionPoint &point)
{
    return WritePointRow(row, row, point.name, point.progressive, point.elevation);
}

void TSectionEditor::FillGridFromList(const TlistSezione &list)
{
    clearPointGrid();
    for (int i = 1; i <= list.count(); ++i) {
        // The grid grows by one row per point, so the row written is the last and is checked
        // against the one before it alone. With all rows made at once, the empty row after it
        // would be read as a neighbour.
        SetPointRowCount(i);
        TSectionPoint p;
        list.GetItem(i, p);
        // Offsets are rounded to two decimals on the way into the grid: 12.346 becomes 12.35.
        // Levels are not rounded here.
        p.progressive = std::round(p.progressive * 100.0) / 100.0;
        SetPointRow(i, p);
    }
}

int TSectionEditor::InsertBlankRow(int current)
{
    // With no valid current row the new one goes to the end of the grid.
    if (!IsPointRow(current))
        current = PointCount();
    const int row = current + 1;
    std::array<QString, kPointColumnCount> cells;
    // The single blank in the name column is the mark that IsBlankRow looks for. The renumbering
    // below overwrites just the number column, so the row stays marked until a name is written.
    cells.fill(QStringLiteral(" "));
    m_points.insert(m_points.begin() + row, cells);
    for (int r = row; r <= PointCount(); ++r)
        m_points[static_cast<std::size_t>(r)][0] = QString::number(r);
    return row;
}

bool TSectionEditor::IsBlankRow(int row) const
{
    return IsPointRow(row) && m_points[static_cast<std::size_t>(row)][1] == QStringLiteral(" ");
}

void TSectionEditor::RemoveBlankRows()
{
    // Rows are moved up in place and `kept` is the next free position, starting behind the
    // headings. With row 2 of three blank, row 3 becomes row 2 and gets that number. The test
    // against `r` avoids moving a row onto itself.
    std::size_t kept = 1;
    for (std::size_t r = 1; r < m_points.size(); ++r) {
        if (m_points[r][1] == QStringLiteral(" "))
            continue;
        if (kept != r)
            m_points[kept] = std::move(m_points[r]);
        m_points[kept][0] = QString::number(kept);
        ++kept;
    }
    m_points.resize(kept);
}

void TSectionEditor::DeleteRows(int first, int last)
{
    // The bounds may come in either order and are cut to the point rows, so the headings cannot be
    // erased: (4, 2) deletes rows 2 to 4, and (0, 1) row 1 alone.
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 1);
    last = std::min(last, PointCount());
    if (first > last)
        return;
    m_points.erase(m_points.begin() + first, m_points.begin() + last + 1);
    for (int r = first; r <= PointCount(); ++r)
        m_points[static_cast<std::size_t>(r)][0] = QString::number(r);
}

void TSectionEditor::ReverseRows()
{
    // Only the order of the rows is turned. The offsets keep their values, so an ascending grid
    // becomes a descending one.
    std::reverse(m_points.begin() + 1, m_points.end());
    for (int r = 1; r <= PointCount(); ++r)
        m_points[static_cast<std::size_t>(r)][0] = QString::number(r);
}

int TSectionEditor::NearestPointRow(double x, double y) const
{
    int best = -1;
    double bestSum = 1e300;
    for (int r = 1; r <= PointCount(); ++r) {
        const TRpoint p = PointOfRow(r);
        // Nearness is the sum of the two coordinate differences and not the straight distance. On
        // a tie the lower row stays, and an empty grid gives -1.
        const double sum = std::fabs(p.x - x) + std::fabs(p.y - y);
        if (sum < bestSum) {
            bestSum = sum;
            best = r;
        }
    }
    return best;
}

TPointSuggestion TSectionEditor::SuggestNewPoint(int row, const QString &prefix, int counter) const
{
    const TRpoint prev = PointOfRow(row - 1);
    TRpoint next = PointOfRow(row + 1);
    TPointSuggestion s;
    s.name = prefix + QString::number(counter);
    if (PointCount() == 1 && row == 1)
        return s;
    TRpoint before = prev;
    // After the last row there is nothing to average with, so both ends are set to one point 10
    // beyond the previous one: a previous point at 20 with level 101 suggests 30 at 101. Elsewhere
    // the suggestion is the midpoint of the two neighbours.
    if (row == PointCount()) {
        before = TRpoint{prev.x + 10.0, prev.y, 0.0};
        next = before;
    }
    s.offset = (before.x + next.x) / 2.0;
    s.level = (before.y + next.y) / 2.0;
    return s;
}

// --- partial distances -------------------------------------------------------------------

TPartialGrids TSectionEditor::FillPartialGrids() const
{
    TPartialGrids g;
    if (PointCount() < 2)
        return g;
    const double level = currentLevel();
    // The last row with an offset below -0.001 is where the left side ends; 0 means that there is
    // no left side.
    int innermost = 0;
    for (int r = 1; r <= PointCount(); ++r)
        if (GetPointRow(r).offset < -0.001)
            innermost = r;
    double prev = 0.0;
    // The left side is walked from the centre outwards, so its distances come out positive.
    // Offsets -5, -2, 3, 7 give 2, 3 on the left and 3, 4 on the right. The differences are taken
    // from the section's level on the current layer.
    for (int r = innermost; r >= 1; --r) {
        const TPointRow p = GetPointRow(r);
        g.left.push_back(TPartialRow{prev - p.offset, p.level - level, p.name});
        prev = p.offset;
    }
    // Every row after the left ones is on the right, so that no point falls between the two.
    prev = 0.0;
    for (int r = innermost + 1; r <= PointCount(); ++r) {
        const TPointRow p = GetPointRow(r);
        g.right.push_back(TPartialRow{p.offset - prev, p.level - level, p.name});
        prev = p.offset;
    }
    return g;
}

// The reverse of FillPartialGrids, based on the same level. It returns false if any point was
// refused, but the points accepted stay in the grid, whose former rows are gone in either case.
bool TSectionEditor::PointsFromPartialGrids(const TPartialGrids &grids)
{
    const double level = currentLevel();
    clearPointGrid();
    struct TRebuilt {
        double x, z;
        QString name;
    };
    std::vector<TRebuilt> points;
    double total = 0.0;
    for (const TPartialRow &row : grids.left)
        total += row.partial;
    // The left side is rebuilt from its far end, so that the offsets rise as WritePointRow
    // demands. Partials 2, 3 sum to 5: the points fall at -5 and then, 3 further on, at -2.
    double offset = -total;
    for (auto it = grids.left.rbegin(); it != grids.left.rend(); ++it) {
        points.push_back({offset, level + it->difference, it->name});
        offset += it->partial;
    }
    offset = 0.0;
    for (const TPartialRow &row : grids.right) {
        offset += row.partial;
        points.push_back({offset, level + row.difference, row.name});
    }
    bool all = true;
    for (const TRebuilt &p : points) {
        const int row = PointCount() + 1;
        SetPointRowCount(row);
        // A point keeps its stake name; only a row added on the page is named by its number.
        const QString name = p.name.isEmpty() ? QString::number(row) : p.name;
        if (WritePointRow(row, row, name, p.x, p.z) != TWriteResult::Written) {
            // A refused point leaves no half-filled row behind.
            SetPointRowCount(row - 1);
            all = false;
        }
    }
    return all;
}

// --- tools of the point rows -------------------------------------------------------------

void TSectionEditor::ApplyBenching(double riserSlope, double minimumSlope, double treadLength)
{
    // The benching starts from the grid as it stands, less the blank and unreadable rows and with
    // the clipping applied; the result then replaces all the rows.
    RebuildCurrentList();
    foundation::BuildBenching(*m_currentList, riserSlope, minimumSlope, treadLength);
    SetPointRowCount(m_currentList->count());
    for (int i = 1; i <= m_currentList->count(); ++i) {
        TSectionPoint p;
        m_currentList->GetItem(i, p);
        auto &cells = m_points[static_cast<std::size_t>(i)];
        // The cells are filled directly and not through WritePointRow, so the order check does not
        // apply to the benched line.
        cells = {QString::number(i), p.name, foundation::FloatToText3(p.progressive), foundation::FloatToText3(p.elevation)};
    }
}

void TSectionEditor::CopyLevelsFromLayer(int index, double delta)
{
    // The grid is emptied before the source is looked at, so a layer that does not exist or has
    // fewer than two points leaves it empty.
    clearPointGrid();
    const TlistSezione *list = StoredLayerList(index);
    if (!list || list->count() <= 1)
        return;
    for (int i = 1; i <= list->count(); ++i) {
        TSectionPoint p;
        list->GetItem(i, p);
        SetPointRowCount(i);
        // The names of the source layer are not taken over: each point is named by its row.
        p.name = QString::number(i);
        p.elevation += delta;
        SetPointRow(i, p);
    }
}

std::optional<TRowRange> TSectionEditor::SelectRowsInBox(double x1, double x2) const
{
    if (x2 < x1)
        std::swap(x1, x2);
    int first = 0;
    int last = 0;
    for (int r = 1; r <= PointCount(); ++r) {
        const double x = PointOfRow(r).x;
        // The bounds are widened by 0.001 on both sides, so a point lying on the edge of the box
        // is taken in spite of rounding.
        if (x >= x1 - 0.001 && x <= x2 + 0.001) {
            if (first == 0)
                first = r;
            last = r;
        }
    }
    if (first == 0)
        return std::nullopt;
    // Only the first and last hits are returned. Where offsets do not rise, rows between them may
    // lie outside the box and still belong to the range.
    return TRowRange{first, last};
}

bool TSectionEditor::TranslateSelectedRows(int top, int bottom, double dx, double dy, bool nodes)
{
    if (bottom < 1 || top > bottom)
        return false;
    const bool was = m_unattended;
    // The order check is off during the move because the rows go one at a time: shifting offsets 1
    // and 2 by 5 puts the first at 6 while the second is still at 2. The former mode is put back
    // afterwards.
    m_unattended = true;
    for (int r = std::max(top, 1); r <= std::min(bottom, PointCount()); ++r) {
        TPointRow p = GetPointRow(r);
        p.level += dy;
        // Without `nodes` the rows move in level alone and `dx` is ignored.
        if (nodes)
            p.offset += dx;
        WritePointRow(r, IntFromCell(PointCell(0, r)), p.name, p.offset, p.level);
    }
    m_unattended = was;
    return true;
}

bool TSectionEditor::LoadExtractedPoints(const std::vector<TRpoint> &points)
{
    // Fewer than two points make no line, and the grid is then left as it was.
    if (points.size() < 2)
        return false;
    clearPointGrid();
    TlistSezione list;
    for (std::size_t i = 0; i < points.size(); ++i) {
        TSectionPoint p;
        p.name = QString::number(i + 1);
        // The x of an extracted point is its offset and the y its level; z is not used.
        // FillGridFromList then rounds the offsets.
        p.progressive = points[i].x;
        p.elevation = points[i].y;
        list.AddItem(p);
    }
    FillGridFromList(list);
    return true;
}

// --- road and wall data ------------------------------------------------------------------

QString TSectionEditor::RoadDataSection() const
{
    // An empty name stands for no store: reading then gives default data and writing does nothing.
    return m_store ? RoadDataSectionOf(m_section) : QString();
}

QString TSectionEditor::WallDataSection() const
{
    return m_store ? WallDataSectionOf(m_section) : QString();
}

TSectionRoadData TSectionEditor::ReadRoadData()
{
    // A mounting not saved yet takes precedence over the store, so the data read matches the line
    // in the grid. ReadWallData follows the same rule.
    if (HasPendingMount())
        return m_pendingMount->road;
    const QString section = RoadDataSection();
    return section.isEmpty() ? TSectionRoadData{} : ReadRoadDataFrom(m_store->Ini(), section);
}

void TSectionEditor::WriteRoadData(const TSectionRoadData &data)
{
    const QString section = RoadDataSection();
    if (!section.isEmpty())
        WriteRoadDataTo(m_store->Ini(), section, data);
}

TSectionWallData TSectionEditor::ReadWallData()
{
    if (HasPendingMount())
        return m_pendingMount->walls;
    const QString section = WallDataSection();
    return section.isEmpty() ? TSectionWallData{} : ReadWallDataFrom(m_store->Ini(), section);
}

void TSectionEditor::WriteWallData(const TSectionWallData &data)
{
    const QString section = WallDataSection();
    if (!section.isEmpty())
        WriteWallDataTo(m_store->Ini(), section, data);
}

// --- a mounting taken and not saved yet ------------------------------------------------------

void TSectionEditor::HoldMount(const TPendingMount &mount)
{
    m_pendingMount = mount;
    // The mounting is stamped with the code of the section open now, whatever code it came with.
    // HasPendingMount compares it, so the data cannot be written to another section opened later.
    m_pendingMount->code = m_section.Code;
}

bool TSectionEditor::HasPendingMount() const
{
    return m_pendingMount && m_store && m_pendingMount->code == m_section.Code && m_section.Code > 0;
}

void TSectionEditor::writePendingMount()
{
    if (!HasPendingMount()) {
        // A mounting held for another section is dropped here and not kept for a later save.
        m_pendingMount.reset();
        return;
    }
    // The mounting is copied out and cleared before anything is written, so code called below that
    // reads the road or wall data through the editor gets it from the store and no longer from the
    // held copy.
    const TPendingMount mount = *m_pendingMount;
    m_pendingMount.reset();
    TBigIniFile &ini = m_store->Ini();
    if (const QString road = RoadDataSectionOf(m_section); !road.isEmpty()) {
        WriteRoadDataTo(ini, road, mount.road);
        // The level the line was fitted on: a result computed from it later can tell whether
        // the section's level changed since.
        WriteMountedLevel(ini, road, mount.layer, foundation::SectionLevelByIndex(mount.layer, m_section));
    }
    if (const QString walls = WallDataSectionOf(m_section); !walls.isEmpty())
        WriteWallDataTo(ini, walls, mount.walls);
    // And everything else it was fitted on: the grade line, crossfall, template and ground.
    TDerivedRecord::RecordMounting(*this, mount.layer, mount.templateDigest);
}

} // namespace sections
