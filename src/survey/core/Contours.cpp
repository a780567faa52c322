/*
 * Turns contour styles and line types between their numbers, grid texts and cadastral codes, and
 * keeps the contour list and one contour's vertices and dividers as grid rows. The grids hold
 * styles and line types as text, so numbers are looked up in the text tables on reading and turned
 * back into text on writing. Vertices and dividers travel to two ini sections derived from the
 * contour's name. PregeoRows writes a contour as type-7 rows and ReadPregeoContours reads such
 * rows back; both treat a vertex's line type as that of the segment ending there.
 */
#include "survey/core/Contours.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/IPointsBook.h"
#include "foundation/core/ParentSections.h"
#include "foundation/core/mparser.h"

#include <cmath>

namespace survey {

namespace {

const QStringList &lineTypeCodes()
{
    // The position in this list is the line type number, shared with LineTypeTexts and the layer
    // table in LineTypeLayer, so the three must keep the same order.
    static const QStringList codes{QStringLiteral("NC"), QStringLiteral("NT"), QStringLiteral("NP"),
                                   QStringLiteral("RC"), QStringLiteral("RT"), QStringLiteral("RP")};
    return codes;
}

// The columns stand in the order of TContourList's column enum, whose values index them.
std::vector<foundation::TGridColumn> listColumns()
{
    using foundation::TCellKind;
    return {{QStringLiteral("No"), TCellKind::Number, 0, QString()},
            {QStringLiteral("NOME"), TCellKind::Text, 0, foundation::kBlankCell},
            {QStringLiteral("CAMPITO"), TCellKind::Text, 0, foundation::kBlankCell},
            {QStringLiteral("DESCRIZIONE"), TCellKind::Text, 0, foundation::kBlankCell}};
}

std::vector<foundation::TGridColumn> vertexColumns()
{
    using foundation::TCellKind;
    return {{QStringLiteral("No"), TCellKind::Number, 0, QString()},
            {QStringLiteral("VERTICE"), TCellKind::Text, 0, foundation::kBlankCell},
            {QStringLiteral("TIPOLINEA"), TCellKind::Text, 0, foundation::kBlankCell}};
}

// Here the "No" column is text, not a number, because AddDivider fills it with a letter label.
std::vector<foundation::TGridColumn> dividerColumns()
{
    using foundation::TCellKind;
    return {{QStringLiteral("No"), TCellKind::Text, 0, QString()},
            {QStringLiteral("E1"), TCellKind::Real, 5, QString()},
            {QStringLiteral("N1"), TCellKind::Real, 5, QString()},
            {QStringLiteral("E2"), TCellKind::Real, 5, QString()},
            {QStringLiteral("N2"), TCellKind::Real, 5, QString()},
            {QStringLiteral("Sup.(mq)"), TCellKind::Real, 3, QString()}};
}

QString atKey(const QString &heading, int r)
{
    return heading + u'@' + QString::number(r);
}

bool integerField(const foundation::TmParser &p, int index, std::int32_t &value)
{
    return p.FieldInt(index, value);
}

} // namespace

const QStringList &ContourStyleTexts()
{
    static const QStringList texts{QStringLiteral("POLIGONO"),    QStringLiteral("CAMPITO"),       QStringLiteral("APERTO"),
                                   QStringLiteral("DTM- APERTO"), QStringLiteral("DTM- POLIGONO"), QStringLiteral("DTM FORO")};
    return texts;
}

int ContourStyleIndex(const QString &text)
{
    // The match is exact, case included: "aperto" is not found and falls back to 0, the polygon
    // style.
    const int i = static_cast<int>(ContourStyleTexts().indexOf(text));
    return i < 0 ? 0 : i;
}

QString ContourStyleText(int style)
{
    // The range is checked first because value() would give an empty text for a style outside the
    // list; such a style reads "POLIGONO" instead.
    return ContourStyleTexts().value(style < 0 || style > 5 ? 0 : style);
}

bool IsClosedStyle(int style)
{
    // Only the two open styles are excluded, so a number outside the six counts as closed, in line
    // with the fallback to "POLIGONO".
    return style != csOpen && style != csDtmOpen;
}

const QStringList &LineTypeTexts()
{
    static const QStringList texts{QStringLiteral("NERA CONTINUA"), QStringLiteral("NERA TRATTO"),  QStringLiteral("NERA PUNTEGG."),
                                   QStringLiteral("ROSSA CONTIN."), QStringLiteral("ROSSA TRATTO"), QStringLiteral("ROSSA PUNTEGG")};
    return texts;
}

int LineTypeIndex(const QString &text)
{
    const int i = static_cast<int>(LineTypeTexts().indexOf(text));
    return i < 0 ? 0 : i;
}

int LineTypeLayer(int type)
{
    static const int layers[] = {16, 27, 44, 14, 45, 21};
    return type >= 0 && type < 6 ? layers[type] : 16;
}

QString LineTypeCode(int type)
{
    return lineTypeCodes().value(type >= 0 && type < 6 ? type : 0);
}

int LineTypeOfCode(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    for (int i = 0; i < 6; ++i) {
        const QString k = lineTypeCodes()[i];
        // The size test guards the access to c[1]. No code reversed equals another of the six, so
        // the order of the search cannot change the result.
        if (c == k || (c.size() == 2 && c[0] == k[1] && c[1] == k[0]))
            return i;
    }
    return 0;
}

int RowOfPointName(const foundation::IPointsBook &book, const QString &name)
{
    const QString n = name.trimmed();
    // A blank name is refused here, otherwise it would match the first point whose own name is
    // blank.
    if (n.isEmpty())
        return 0;
    // Rows count from 1, which leaves 0 free for "not found"; of several points with the same name
    // the first wins.
    for (int r = 1; r <= book.PointCount(); ++r)
        if (book.PointName(r).trimmed().compare(n, Qt::CaseInsensitive) == 0)
            return r;
    return 0;
}

// --- the contours list -----------------------------------------------------------------------

TContourList::TContourList() : m_list(listColumns(), cName) {}

TSurveyContour TContourList::GetContourRow(int r) const
{
    return m_list.Record(r, ContourStyleIndex);
}

bool TContourList::IsDtmEdge(int r) const
{
    const int s = GetContourRow(r).style;
    return s == csDtmOpen || s == csDtmPolygon;
}

bool TContourList::IsDtmHole(int r) const
{
    return GetContourRow(r).style == csDtmHole;
}

void TContourList::SetContourRow(int r, const TSurveyContour &c)
{
    if (r < 1 || r > m_list.Count())
        return;
    m_list.SetRecord(r, c, ContourStyleText(c.style));
    m_list.SetGroup(r, 0);
}

void TContourList::SetRowStyleClosed(int r)
{
    if (r < 1 || r > m_list.Count())
        return;
    TSurveyContour c = GetContourRow(r);
    // SetContourRow clears the row's group, so it is kept aside here and put back after the style
    // is written.
    const std::int32_t g = c.group;
    c.style = csPolygon;
    SetContourRow(r, c);
    SetRowGroup(r, g);
}

QStringList ContourSectionPatterns()
{
    // A contour's vertices under its name, its dividers under the dividers' prefix.
    const QString contour = QStringLiteral("%1");
    // The second pattern comes out as "DIVIDENTI_DI_@%1", built by the same function Load and Save
    // use, so the two cannot drift apart.
    return {contour, TContourVertexRows::DividersSection(contour)};
}

QStringList FindPregeoContourComments(const QStringList &lines)
{
    foundation::TmParser p;
    p.SetSeparator(u'|');
    // Assigns only the list part of the parser, so the separator set above stays in force.
    static_cast<QStringList &>(p) = lines;
    QStringList comments;
    QString comment;
    // A value far below zero means no comment is pending: commentLine + 1 is then -99, which no
    // line index equals.
    qsizetype commentLine = -100;
    for (qsizetype i = 0; i < p.size(); ++i) {
        p.SplitLine(i);
        std::int32_t type = 0, count = 0;
        if (!integerField(p, 0, type))
            continue;
        if (type == 6) {
            comment = p.FieldText(1);
            commentLine = i;
        } else if (type == 7 && integerField(p, 1, count) && count > 0) {
            // A contour without a comment still adds an empty text, which keeps the n-th entry
            // with the n-th contour. Adjacency is judged by line index, so even a blank line
            // between the two rows drops the comment.
            comments << (i == commentLine + 1 ? comment : QString());
            comment.clear();
            commentLine = -100;
        }
    }
    return comments;
}

// --- the vertices ----------------------------------------------------------------------------

TContourVertexRows::TContourVertexRows() : m_vertices(vertexColumns(), cName), m_dividers(dividerColumns()) {}

void TContourVertexRows::Append(const QString &name, int lineType)
{
    const int r = m_vertices.Append();
    SetVertex(r, name, lineType);
}

void TContourVertexRows::SetVertex(int i, const QString &name, int lineType)
{
    m_vertices.SetText(i, cNo, QString::number(i));
    m_vertices.SetText(i, cName, name.trimmed().left(255));
    m_vertices.SetText(i, cLineType, LineTypeTexts().value(lineType < 0 || lineType > 5 ? 0 : lineType));
}

int TContourVertexRows::RowOfName(const QString &name, int skip) const
{
    const QString n = name.trimmed();
    for (int r = 1; r <= Count(); ++r)
        if (r != skip && Name(r).compare(n, Qt::CaseInsensitive) == 0)
            return r;
    return 0;
}

void TContourVertexRows::Load(foundation::TBigIniFile &ini, const QString &contour)
{
    QList<QStringList> rows;
    const int n = ini.ReadCount(contour);
    for (int r = 1; r <= n; ++r)
        rows << QStringList{QString::number(r), ini.ReadString(contour, QStringLiteral("VERTICE") + QString::number(r), QString()),
                            ini.ReadString(contour, QStringLiteral("TIPOLINEA") + QString::number(r), QString())};
    m_vertices.SetRows(rows);
    m_vertices.Renumber();

    const QString d = DividersSection(contour);
    rows.clear();
    const int m = ini.ReadCount(d);
    const QStringList keys = m_dividers.Keys();
    for (int r = 1; r <= m; ++r) {
        QStringList cells;
        // A missing divider cell reads as "0", whereas a missing vertex cell above reads as empty
        // text.
        for (const QString &k : keys)
            cells << ini.ReadString(d, atKey(k, r), QStringLiteral("0"));
        rows << cells;
    }
    m_dividers.SetRows(rows);
}

void TContourVertexRows::Save(foundation::TBigIniFile &ini, const QString &contour) const
{
    // Erasing first matters when the contour has become shorter: with 3 vertices left out of 5,
    // VERTICE4 and VERTICE5 would otherwise remain in the section.
    ini.EraseSection(contour);
    ini.WriteString(contour, QStringLiteral("NUM@"), QString::number(Count()));
    for (int r = 1; r <= Count(); ++r) {
        ini.WriteString(contour, QStringLiteral("VERTICE") + QString::number(r), Name(r));
        ini.WriteString(contour, QStringLiteral("TIPOLINEA") + QString::number(r), m_vertices.Text(r, cLineType));
    }
    const QString d = DividersSection(contour);
    ini.EraseSection(d);
    ini.WriteString(d, QStringLiteral("NUM@"), QString::number(m_dividers.Count()));
    const QStringList keys = m_dividers.Keys();
    for (int r = 1; r <= m_dividers.Count(); ++r)
        for (int c = 0; c < keys.size(); ++c)
            ini.WriteString(d, atKey(keys[c], r), m_dividers.Text(r, c));
}

QString TContourVertexRows::DividerLabel(int row)
{
    // "a".."z", then "aa", "ab", ... as spreadsheet columns go.
    QString label;
    int n = row;
    while (n > 0) {
        // The decrement is needed because the letters have no zero digit. Row 28: n becomes 27, 27
        // % 26 = 1 gives "b", 27 / 26 = 1; then n becomes 0 and gives "a", so the label is "ab".
        // Row 0 gives an empty label.
        --n;
        label.prepend(QChar(u'a' + n % 26));
        n /= 26;
    }
    return label;
}

void TContourVertexRows::AddDivider(double E1, double N1, double E2, double N2, double area)
{
    const int r = m_dividers.Append();
    m_dividers.SetText(r, dNo, DividerLabel(r));
    m_dividers.SetValue(r, dE1, E1);
    m_dividers.SetValue(r, dN1, N1);
    m_dividers.SetValue(r, dE2, E2);
    m_dividers.SetValue(r, dN2, N2);
    m_dividers.SetValue(r, dArea, area);
}

// For 12 vertices of one line type, closed, the order holds 13 entries: the first row starts
// "7|13|" and carries ten names, the second starts "7|0|" and carries the last two and the first
// vertex again. Fewer than two vertices give no rows.
QStringList TContourVertexRows::PregeoRows(bool closed) const
{
    const int n = Count();
    QStringList rows;
    if (n < 2)
        return rows;
    // Indices of the vertices to write: 1..n, and 1 again for a closed contour.
    std::vector<int> order;
    for (int i = 1; i <= n; ++i)
        order.push_back(i);
    if (closed)
        order.push_back(1);
    // A bar inside a name would split it into two fields when the row is read.
    auto blankBar = [](QString s) { return s.replace(u'|', u' '); };
    std::size_t k = 0;
    bool first = true;
    while (k < order.size()) {
        // The first row carries the total number of names, the closing one included; 0 marks a row
        // that continues the contour.
        QString row = QStringLiteral("7|") + QString::number(first ? static_cast<int>(order.size()) : 0) + u'|';
        first = false;
        int written = 0;
        int last = 0;
        while (k < order.size()) {
            const int v = order[k++];
            row += blankBar(Name(v)) + u'|';
            ++written;
            last = v;
            if (written == 10 || k >= order.size())
                break;
            // The row ends where the next segment takes another line type (the type of the
            // vertex that ends it); the first vertex opens the contour and ends no row.
            if (v != 1 && LineType(order[k]) != LineType(v))
                break;
        }
        // The code is that of the row's last vertex. In an open contour the first vertex's own
        // type is therefore not written, since no segment ends there.
        row += LineTypeCode(LineType(last)) + u'|';
        rows << row;
    }
    return rows;
}

double PolygonArea(const std::vector<TVertexPoint> &points)
{
    const std::size_t n = points.size();
    if (n < 3)
        return 0.0;
    // Northings are measured from the lowest point, which keeps the products small and loses less
    // precision with large coordinates.
    double n0 = points[0].N;
    for (const TVertexPoint &p : points)
        n0 = std::min(n0, p.N);
    double area = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const TVertexPoint &a = points[j], &b = points[(j + 1) % n];
        // Adds the signed trapezoid between a side and the lowest northing. For (0,100), (10,100),
        // (10,110), (0,110) the sides give 0, 0, -10 * 20 / 2 = -100 and 0; the sign only tells
        // the sense of travel, so the result is 100.
        area += (b.E - a.E) * (b.N + a.N - 2 * n0) / 2;
    }
    return std::fabs(area);
}

bool ReadPregeoContours(const QStringList &lines, std::vector<TPregeoContour> &contours)
{
    foundation::TmParser p;
    p.SetSeparator(u'|');
    static_cast<QStringList &>(p) = lines;
    contours.clear();
    for (qsizetype i = 0; i < p.size(); ++i) {
        p.SplitLine(i);
        std::int32_t type = 0, count = 0;
        if (!p.FieldInt(0, type) || type != 7)
            continue;
        if (!p.FieldInt(1, count))
            return false;
        // Only the sign of the count is used: above 0 opens a contour, otherwise the row continues
        // the last one. The number is not compared with the names found, and a continuation row
        // before any contour fails the read.
        if (count > 0)
            contours.emplace_back();
        else if (contours.empty())
            return false;
        TPregeoContour &c = contours.back();
        const int fields = p.FieldCount();
        // The last field holds the line type, which applies to every name in the row.
        const int lineType = LineTypeOfCode(p.FieldText(fields - 1));
        for (int f = 2; f < fields - 1; ++f) {
            const QString name = p.FieldText(f).trimmed();
            // A name equal to the contour's first one closes the ring and is not stored again, so
            // names holds each ring without its repeated end, as PregeoRows expects of its
            // vertices.
            if (!c.names.isEmpty() && name.compare(c.names.first(), Qt::CaseInsensitive) == 0) {
                c.closed = true;
                // The closing segment ends at the first vertex, so its type replaces the one taken
                // from the opening row.
                c.lineTypes[0] = lineType;
            } else {
                c.names << name;
                c.lineTypes.push_back(lineType);
            }
        }
    }
    return true;
}

} // namespace survey
