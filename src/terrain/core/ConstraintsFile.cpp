// The constraints file of the terrain model: constrained edges and outer boundary.
#include "terrain/core/ConstraintsFile.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/textfile.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

namespace terrain {

using foundation::TBigIniFile;
using foundation::TCellKind;

namespace {

// The Italian text is itself what is handed to the translator, so changing a literal changes what
// is looked up.
QString trc(const char *italian)
{
    return drawing::TranslateText(QString::fromUtf8(italian));
}

// Both sections store their number of entries under this key.
const QString kCount = QStringLiteral("NUM@");

// The file's lines once the section is gone: the store's own text when it held the section
// (the store rewrites it without), else the file as it stands.
QStringList linesWithoutSection(const QString &file, const QString &section, bool &held)
{
    // The erase serves only to obtain the remaining text; the edit is then discarded, which leaves
    // writing to the caller through writeLines. The held flag tells the caller whether there was a
    // section to remove. A file that does not exist yields no lines, while one that exists but
    // cannot be read throws EInOutError.
    TBigIniFile ini(file);
    QStringList present;
    ini.ReadSections(present);
    held = present.contains(section);
    QStringList lines;
    if (held) {
        ini.EraseSection(section);
        ini.GetStrings(lines);
    } else if (QFileInfo::exists(file)) {
        QString error;
        const auto existing = platform::readTextLines(file, &error);
        if (!existing)
            throw foundation::EInOutError(error);
        lines = *existing;
    }
    ini.DiscardChanges();
    return lines;
}

void writeLines(const QString &file, const QStringList &lines)
{
    QString error;
    if (!platform::writeTextLines(file, lines, &error))
        throw foundation::EInOutError(error);
}

} // namespace

// --- constrained edges -------------------------------------------------------------------------

const QString TConstrainedEdges::Section = QStringLiteral("VINCOLI SPIGOLI");

TConstrainedEdges::TConstrainedEdges()
    : m_rows({{QStringLiteral("No"), TCellKind::Number, 0, QString()},
              {QStringLiteral("VERTICEi"), TCellKind::Text, 0, foundation::kBlankCell},
              {QStringLiteral("VERTICEf"), TCellKind::Text, 0, foundation::kBlankCell},
              {QString(), TCellKind::Text, 0, QString()}},
             cStart)
{
}

TConstrainedEdgeRow TConstrainedEdges::GetEdgeRow(int row) const
{
    // Rows count from 1; outside the range the caller gets a default row instead of an error.
    if (row < 1 || row > Count())
        return {};
    return {row, m_rows.Text(row, cStart), m_rows.Text(row, cEnd)};
}

void TConstrainedEdges::SetEdgeRow(int row, const TConstrainedEdgeRow &edge)
{
    // An index out of range is ignored silently. The group of an existing row is left as it was.
    if (row < 1 || row > Count())
        return;
    m_rows.SetText(row, cStart, edge.start);
    m_rows.SetText(row, cEnd, edge.end);
}

std::int32_t TConstrainedEdges::Group(int row) const
{
    // An empty cell converts to 0, so 0 means no group.
    return m_rows.Text(row, cGroup).toInt();
}

void TConstrainedEdges::SetGroup(int row, std::int32_t group)
{
    // Zero and negative numbers are stored as empty text and read back as 0. SaveEdges does not
    // write the group, and the saved snapshot does not include it.
    m_rows.SetText(row, cGroup, group > 0 ? QString::number(group) : QString());
}

void TConstrainedEdges::AddEdge(const QString &start, const QString &end)
{
    // An edge whose ends match after TrimControls, ignoring case, is dropped without notice, as
    // with P1 and p1. Neither the existence of the vertices nor duplicates are checked here;
    // AppendCheckedEdges does that.
    if (foundation::TrimControls(start).compare(foundation::TrimControls(end), Qt::CaseInsensitive) == 0)
        return;
    const int r = m_rows.Append();
    m_rows.SetText(r, cStart, start);
    m_rows.SetText(r, cEnd, end);
}

void TConstrainedEdges::Clear()
{
    m_rows.Clear();
    m_saved.clear();
}

QStringList TConstrainedEdges::savedEdges() const
{
    // A flat list of start, end, start, end: two filled rows give four names. Blank rows are left
    // out just as SaveEdges leaves them out, so the snapshot matches what is stored.
    QStringList names;
    for (int r = 1; r <= Count(); ++r)
        if (!m_rows.IsBlank(r))
            names << m_rows.Text(r, cStart) << m_rows.Text(r, cEnd);
    return names;
}

QString TConstrainedEdges::LoadEdges(const QString &vinFile)
{
    m_rows.Clear();
    // The guard retakes the snapshot on every way out, including the early return for a missing
    // section and an incomplete read, so m_saved matches the rows actually loaded.
    auto read = qScopeGuard([this] { m_saved = savedEdges(); });
    TBigIniFile ini(vinFile);
    const int n = ini.ReadInteger(Section, kCount, 0);
    if (n <= 0)
        return QString();
    QStringList lines;
    ini.ReadSectionValues(Section, lines);
    // Line 0 is the count; each row takes two lines by position, the keys are not looked at.
    const int complete = std::min(n, static_cast<int>((lines.size() - 1) / 2));
    // Cuts at the first equals sign, so a name may itself contain one; a line without any gives an
    // empty name.
    auto value = [&](int i) {
        const QString &line = lines[i];
        const int eq = line.indexOf(u'=');
        return eq < 0 ? QString() : line.mid(eq + 1);
    };
    for (int r = 1; r <= complete; ++r) {
        const int row = m_rows.Append();
        m_rows.SetText(row, cStart, value(2 * r - 1));
        m_rows.SetText(row, cEnd, value(2 * r));
    }
    if (complete == n)
        return QString();
    // The complete rows stay loaded; the message only reports how many of the declared ones were
    // read.
    return trc("Sezione VINCOLI SPIGOLI incompleta: letti %1 spigoli su %2").arg(complete).arg(n);
}

void TConstrainedEdges::SaveEdges(const QString &vinFile)
{
    bool held = false;
    QStringList lines = linesWithoutSection(vinFile, Section, held);
    QList<QStringList> rows;
    for (int r = 1; r <= Count(); ++r)
        if (!m_rows.IsBlank(r))
            rows << QStringList{m_rows.Text(r, cStart), m_rows.Text(r, cEnd)};
    // No edges means no section at all: the file is rewritten only if it held one, and is
    // otherwise left untouched.
    if (rows.isEmpty()) {
        if (held)
            writeLines(vinFile, lines);
        m_saved.clear();
        return;
    }
    // The section goes to the end of the file with its count first, since LoadEdges reads by
    // position. Numbering follows the filled rows: if row 2 of three is blank, row 3 is written as
    // VERTICEi2 and VERTICEf2.
    lines << u'[' + Section + u']' << kCount + u'=' + QString::number(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QString n = QString::number(r + 1);
        lines << QStringLiteral("VERTICEi") + n + u'=' + rows[r][0] << QStringLiteral("VERTICEf") + n + u'=' + rows[r][1];
    }
    writeLines(vinFile, lines);
    // Reached only if the write did not throw, so after a failure the snapshot still shows the
    // previous state.
    m_saved = savedEdges();
}

int TConstrainedEdges::CheckEdge(const TConstrainedEdgeRow &edge, int excludeRow, const TPointRowLookup &rowOf,
                                 int *field) const
{
    // Each return goes through here, so field, when given, is always set: 1 for the start, 2 for
    // the end, 0 when the edge is accepted.
    auto answer = [field](int code, int at) {
        if (field)
            *field = at;
        return code;
    };
    // An empty lookup counts as a missing start vertex, which also keeps the later call from
    // invoking an empty function.
    if (!rowOf || rowOf(edge.start) < 1)
        return answer(checkNoVertex, 1);
    if (rowOf(edge.end) < 1)
        return answer(checkNoVertex, 2);
    const QString a = edge.start.toUpper();
    const QString b = edge.end.toUpper();
    if (a == b)
        return answer(checkSameEnds, 2);
    // An edge has no direction: with A-B listed, b-a is refused too. An edge being edited passes
    // its own row as excludeRow so it does not clash with itself; 0 excludes nothing, as rows
    // start at 1.
    for (int r = 1; r <= Count(); ++r) {
        if (r == excludeRow)
            continue;
        const QString s = m_rows.Text(r, cStart).toUpper();
        const QString e = m_rows.Text(r, cEnd).toUpper();
        if ((s == a && e == b) || (s == b && e == a))
            return answer(checkExists, 1);
    }
    return answer(checkOk, 0);
}

std::vector<int> TConstrainedEdges::AppendCheckedEdges(const std::vector<TConstrainedEdgeRow> &edges,
                                                       const TPointRowLookup &rowOf)
{
    // Each edge stored under its two names upper-cased, the smaller first, so either way finds it.
    auto key = [](const QString &a, const QString &b) { return a < b ? std::pair{a, b} : std::pair{b, a}; };
    // The set replaces a scan of all rows for every new edge, which CheckEdge would need. Names
    // are upper-cased as in CheckEdge so both apply the same rule: P2-p1 and P1-P2 share the key
    // (P1, P2).
    QSet<std::pair<QString, QString>> present;
    present.reserve(Count() + static_cast<qsizetype>(edges.size()));
    for (int r = 1; r <= Count(); ++r)
        present.insert(key(m_rows.Text(r, cStart).toUpper(), m_rows.Text(r, cEnd).toUpper()));
    std::vector<int> codes;
    codes.reserve(edges.size());
    for (const TConstrainedEdgeRow &edge : edges) {
        int code = checkOk;
        const QString a = edge.start.toUpper(), b = edge.end.toUpper();
        if (!rowOf || rowOf(edge.start) < 1 || rowOf(edge.end) < 1)
            code = checkNoVertex;
        else if (a == b)
            code = checkSameEnds;
        else if (present.contains(key(a, b)))
            code = checkExists;
        // One code per input edge, refused ones included, so the result lines up with the argument
        // by index.
        codes.push_back(code);
        if (code != checkOk)
            continue;
        // Accepted edges join the set at once, so a batch of A-B and B-A gives checkOk and then
        // checkExists.
        present.insert(key(a, b));
        // Append runs first and returns the new row, which by then passes SetEdgeRow's range test.
        // The names are stored in their original case.
        SetEdgeRow(m_rows.Append(), edge);
    }
    return codes;
}

QStringList TConstrainedEdges::Listing() const
{
    QString header = trc("SPIGOLO");
    for (int c = cStart; c <= cEnd; ++c)
        header += QStringLiteral("\t\t") + m_rows.Columns()[c].key;
    QStringList lines{header};
    // Blank rows are listed as well, so the numbers match the rows in the list and not those
    // SaveEdges writes.
    for (int r = 1; r <= Count(); ++r) {
        QString line = QString::number(r);
        for (int c = cStart; c <= cEnd; ++c)
            line += QStringLiteral("\t\t") + m_rows.Text(r, c);
        lines << line;
    }
    lines << QString();
    return lines;
}

std::vector<std::pair<int, int>> PlusChainEdges(int count, const std::function<QString(int row)> &description)
{
    std::vector<std::pair<int, int>> edges;
    bool previousFlagged = false;
    // Joins directly adjacent flagged rows only: with a plus sign in rows 2, 3, 4 and 7 the result
    // is 2-3 and 3-4, and row 7 stays alone. The flag starts false, so row 0 is never paired.
    for (int r = 1; r <= count; ++r) {
        const bool flagged = description(r).contains(u'+');
        if (flagged && previousFlagged)
            edges.emplace_back(r - 1, r);
        previousFlagged = flagged;
    }
    return edges;
}

QString EdgeCheckMessage(int code)
{
    switch (code) {
    case checkExists:
        return trc("Spigolo esistente");
    case checkNoVertex:
        return trc("Vertice inesistente");
    case checkSameEnds:
        return trc("Vertice iniziale e finale coincidente");
    // An accepted edge, like any unlisted code, has an empty message.
    default:
        return QString();
    }
}

// --- boundary ---------------------------------------------------------------------------------

const QString TBoundaryVertices::Section = QStringLiteral("FRONTIERA_EXT_DTM");

TBoundaryVertices::TBoundaryVertices()
    : m_rows({{QStringLiteral("No"), TCellKind::Number, 0, QString()},
              {QStringLiteral("VERTICE"), TCellKind::Text, 0, foundation::kBlankCell}},
             cName)
{
}

void TBoundaryVertices::SetName(int row, const QString &name)
{
    m_rows.SetText(row, cName, name);
}

void TBoundaryVertices::AddVertex(const QString &name)
{
    m_rows.SetText(m_rows.Append(), cName, name);
}

void TBoundaryVertices::Clear()
{
    m_rows.Clear();
    m_saved.clear();
}

QStringList TBoundaryVertices::savedNames() const
{
    QStringList names;
    for (int r = 1; r <= Count(); ++r)
        if (!m_rows.IsBlank(r))
            names << Name(r);
    return names;
}

QString TBoundaryVertices::LoadBoundary(const QString &vinFile)
{
    m_rows.Clear();
    TBigIniFile ini(vinFile);
    const int n = ini.ReadCount(Section, kCount);
    // Vertices are looked up by numbered key, so unlike in LoadEdges the order of lines within the
    // section does not matter. A missing key still adds a row, with an empty name.
    for (int i = 1; i <= n; ++i)
        AddVertex(ini.ReadString(Section, QStringLiteral("VERTICE") + QString::number(i), QString()));
    m_saved = savedNames();
    return ini.DamageMessage();
}

void TBoundaryVertices::SaveBoundary(const QString &vinFile)
{
    TBigIniFile ini(vinFile);
    // Erasing first removes leftover keys: going from five vertices to three would otherwise leave
    // VERTICE4 and VERTICE5 behind.
    ini.EraseSection(Section);
    const QStringList names = savedNames();
    // The count is written even when it is 0, so an empty boundary keeps its section, whereas
    // SaveEdges removes an empty one.
    ini.WriteInteger(Section, kCount, static_cast<std::int32_t>(names.size()));
    // The key prefix comes from the column definition and must stay equal to the literal VERTICE
    // that LoadBoundary looks for. Blank rows are already gone from names, so the numbers have no
    // gaps.
    for (int i = 0; i < names.size(); ++i)
        ini.WriteString(Section, m_rows.Columns()[cName].key + QString::number(i + 1), names[i]);
    ini.UpdateFile();
    m_saved = names;
}

int TBoundaryVertices::CheckVertex(const QString &name, int excludeRow, const TPointRowLookup &rowOf) const
{
    if (!rowOf || rowOf(name) < 1)
        return checkNoVertex;
    const QString upper = name.toUpper();
    // Each vertex may appear once, ignoring case, so the first one cannot be repeated to close the
    // outline. The row being edited is skipped through excludeRow.
    for (int r = 1; r <= Count(); ++r)
        if (r != excludeRow && Name(r).toUpper() == upper)
            return checkExists;
    return checkOk;
}

QStringList TBoundaryVertices::Listing() const
{
    QStringList lines{QStringLiteral("n° ") + trc("VERTICE") + QStringLiteral("\t\t") + m_rows.Columns()[cName].key};
    for (int r = 1; r <= Count(); ++r)
        lines << QString::number(r) + QStringLiteral("\t\t\t") + Name(r);
    lines << QString();
    return lines;
}

QString VertexCheckMessage(int code)
{
    switch (code) {
    case checkExists:
        return trc("Esiste gia un Vertice con lo stesso nome");
    case checkNoVertex:
        return trc("Vertice inesistente");
    default:
        return QString();
    }
}

double BoundaryTextSize(const QString &topFile)
{
    TBigIniFile ini(topFile);
    const QString section = QStringLiteral("PLANIMETRIE");
    const double scale = foundation::TextToFloat(ini.ReadString(section, QStringLiteral("SCALA@"), QStringLiteral("1000")));
    const double text = foundation::TextToFloat(ini.ReadString(section, QStringLiteral("DIMTESTO@"), QStringLiteral("0.2")));
    // With both defaults the result is 1000 * 0.2 * 2 / 100 = 4; a scale of 500 halves it to 2.
    return scale * text * 2.0 / 100.0;
}

} // namespace terrain
