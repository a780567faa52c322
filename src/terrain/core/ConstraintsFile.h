// The terrain model's constraints file (".VIN"): the constrained edges (section "VINCOLI SPIGOLI")
// and the outer boundary (section "FRONTIERA_EXT_DTM"), as the two terrain editors keep them in
// their grids. The rows, their checks and the files run here without a window; the editors and
// the DXF import hold these stores.
#pragma once

#include "foundation/core/GridRows.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace terrain {

// Finds a point by name in the points book: its row (from 1), 0 or below when there is none.
using TPointRowLookup = std::function<int(const QString &name)>;

struct TConstrainedEdgeRow {
    std::int32_t number = 0;
    QString start;
    QString end;
};

// The answers of the edge and vertex checks; the editors show CheckMessage of them.
enum TConstraintCheck : int {
    checkOk = 0,
    checkExists = 1,     // the edge (either way) or the vertex is there already
    checkNoVertex = 2,   // a point that the points book does not hold
    checkSameEnds = 3,   // an edge from a point to itself
};

// The constrained edges: rows of "No", "VERTICEi", "VERTICEf" and, hidden, the CAD group of the
// row's line. A new row is blank (" " as start name) until it is confirmed.
class TConstrainedEdges
{
public:
    enum : int { cNo, cStart, cEnd, cGroup, kColumns };
    static const QString Section; // "VINCOLI SPIGOLI"

    TConstrainedEdges();

    foundation::TGridRows &Rows() { return m_rows; }
    const foundation::TGridRows &Rows() const { return m_rows; }
    int Count() const { return m_rows.Count(); }

    TConstrainedEdgeRow GetEdgeRow(int row) const;
    void SetEdgeRow(int row, const TConstrainedEdgeRow &edge);
    std::int32_t Group(int row) const;
    void SetGroup(int row, std::int32_t group);

    // Appends a confirmed row with the names as given, unless they are equal once trimmed,
    // without regard to case. Nothing is checked against the points book.
    void AddEdge(const QString &start, const QString &end);

    // Reads the section. A section shorter than its count keeps the complete rows and answers
    // a translated message saying how many of how many were read (empty when all were).
    // An unreadable file raises EInOutError.
    QString LoadEdges(const QString &vinFile);
    // Replaces the section by the rows (blank rows left out), appended as one block after the
    // rest of the file; no rows: no section. The rest of the file is kept; the file is written
    // once, whole, or not at all (EInOutError).
    void SaveEdges(const QString &vinFile);
    // No edges, and none on file (the editor bound anew).
    void Clear();
    // Whether a save would write other edges than the section held when it was last read or
    // written (blank rows left out, as a save drops them).
    bool Modified() const { return savedEdges() != m_saved; }

    // The check of an edge against the points book and the other rows (excludeRow: the row being
    // edited, 0 for none). field receives the panel field to focus: 1 the start, 2 the end.
    int CheckEdge(const TConstrainedEdgeRow &edge, int excludeRow, const TPointRowLookup &rowOf, int *field = nullptr) const;
    // Appends, in turn, each edge that passes CheckEdge against the rows before it (those this
    // call appends included) and answers each edge's check. The same answers as CheckEdge one
    // edge at a time, with the rows hashed once instead of scanned for every edge.
    std::vector<int> AppendCheckedEdges(const std::vector<TConstrainedEdgeRow> &edges, const TPointRowLookup &rowOf);

    // The listing "SPIGOLI VINCOLATI DTM" as its lines.
    QStringList Listing() const;

private:
    // The start and end names a save writes, row after row.
    QStringList savedEdges() const;

    foundation::TGridRows m_rows;
    QStringList m_saved; // what the section holds
};

// The edges that join the chains of points flagged "+" in their description: each point whose
// description holds "+" after a point that also held one; rows from 1 to count.
std::vector<std::pair<int, int>> PlusChainEdges(int count, const std::function<QString(int row)> &description);

// The outer boundary: rows of "No", "VERTICE". A new row is blank (" ").
class TBoundaryVertices
{
public:
    enum : int { cNo, cName, kColumns };
    static const QString Section; // "FRONTIERA_EXT_DTM"

    TBoundaryVertices();

    foundation::TGridRows &Rows() { return m_rows; }
    const foundation::TGridRows &Rows() const { return m_rows; }
    int Count() const { return m_rows.Count(); }
    QString Name(int row) const { return m_rows.Text(row, cName); }
    void SetName(int row, const QString &name);
    void AddVertex(const QString &name);
    // No vertices, and none on file (the editor bound anew).
    void Clear();
    // Whether a save would write other vertices than the section held when it was last read
    // or written (blank rows left out, as a save drops them).
    bool Modified() const { return savedNames() != m_saved; }

    // Reads the section; a count beyond what the section holds reads the vertices it holds and
    // answers the store's translated message (empty when the section was sound).
    QString LoadBoundary(const QString &vinFile);
    // Replaces the section (blank rows left out); the rest of the file is kept. EInOutError when
    // the file cannot be written (it keeps what it held).
    void SaveBoundary(const QString &vinFile);

    int CheckVertex(const QString &name, int excludeRow, const TPointRowLookup &rowOf) const;
    QStringList Listing() const;

private:
    // The names a save writes, in order.
    QStringList savedNames() const;

    foundation::TGridRows m_rows;
    QStringList m_saved; // what the section holds
};

// The translated message of a check's answer (edges: checkExists "Spigolo esistente"; vertices:
// "Esiste gia un Vertice con lo stesso nome").
QString EdgeCheckMessage(int code);
QString VertexCheckMessage(int code);

// The text size of the boundary drawing: SCALA@ x DIMTESTO@ x 2 / 100 from the project's
// settings (section PLANIMETRIE), 4.0 with the defaults.
double BoundaryTextSize(const QString &topFile);

} // namespace terrain
