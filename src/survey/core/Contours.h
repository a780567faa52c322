// The project's contours: the list of named contours kept in section "AREE" of the ".ARE" file,
// and the vertex list of one contour with its dividers, kept in sections named after it. Both
// run without a window; the contours list and the vertices editor show them.
#pragma once

#include "foundation/core/DrawnRows.h"
#include "foundation/core/GridRows.h"
#include "foundation/core/SurveyRecords.h"
#include "terrain/core/ContourPorts.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace foundation {
class TBigIniFile;
class IPointsBook;
} // namespace foundation

namespace survey {

using foundation::TSurveyContour;

// The six contour styles, in the order of the style list.
enum TContourStyle : int { csPolygon = 0, csHatched = 1, csOpen = 2, csDtmOpen = 3, csDtmPolygon = 4, csDtmHole = 5 };
const QStringList &ContourStyleTexts();
// The style of a text; 0 ("POLIGONO") for a text that is none of the six.
int ContourStyleIndex(const QString &text);
QString ContourStyleText(int style);
// Closed styles have an area and can be divided.
bool IsClosedStyle(int style);

// The six line types of a vertex: text, CAD layer, cadastral code.
const QStringList &LineTypeTexts();
int LineTypeIndex(const QString &text); // 0 for a text that is none of the six
int LineTypeLayer(int type);            // 16 for a type outside the six
QString LineTypeCode(int type);         // "NC" for a type outside the six
// The type of a cadastral code, read also reversed ("CN" is "NC"); 0 for an unknown code.
int LineTypeOfCode(const QString &code);

// The points-book row of a name, compared without regard to case; 0 when the book has none.
int RowOfPointName(const foundation::IPointsBook &book, const QString &name);

// --- the contours list -----------------------------------------------------------------------

class TContourList : public terrain::IContoursList
{
public:
    enum { cNo, cName, cStyle, cDescription };
    TContourList();

    static QString Section() { return QStringLiteral("AREE"); }
    foundation::TGridRows &Rows() { return m_list.Rows(); }
    const foundation::TGridRows &Rows() const { return m_list.Rows(); }

    void Clear() { m_list.Clear(); }
    // Reads section "AREE" (every cell with default "0"); the groups are cleared.
    void Load(foundation::TBigIniFile &ini) { m_list.Load(ini, Section()); }
    // Erases section "AREE" and writes it whole.
    void Save(foundation::TBigIniFile &ini) const { m_list.Save(ini, Section()); }

    int ContourCount() const override { return m_list.Count(); }
    TSurveyContour GetContourRow(int r) const override;
    bool IsDtmEdge(int r) const override;
    bool IsDtmHole(int r) const override;

    // Writes the record into row r (its number becomes r); the row's group is cleared.
    void SetContourRow(int r, const TSurveyContour &c);
    std::int32_t RowGroup(int r) const { return m_list.Group(r); }
    void SetRowGroup(int r, std::int32_t group) { m_list.SetGroup(r, group); }
    void SetRowStyleClosed(int r);
    // The first row other than `skip` whose name equals `name` without regard to case; 0 when none.
    int RowOfName(const QString &name, int skip) const { return m_list.RowOfText(cName, name, skip); }
    // The row whose group is the handle; 0 when none.
    int RowOfGroup(std::int32_t group) const { return m_list.RowOfGroup(group); }
    // Inserts a blank row after `after` and returns it; removes rows (groups follow their rows).
    int InsertBlank(int after) { return m_list.InsertBlank(after); }
    void RemoveRows(int first, int last) { m_list.RemoveRows(first, last); }
    bool SweepBlank() { return m_list.SweepBlank(); }

private:
    foundation::TDrawnRows m_list;
};

// The sections a contour's rows are kept in, "%1" standing for its name (see MoveParentSections).
QStringList ContourSectionPatterns();

// The description of each cadastral contour of a field book, in order: a contour starts at a
// type-7 row whose field 1 is an integer above 0; it takes the comment of a type-6 row that
// immediately precedes it.
QStringList FindPregeoContourComments(const QStringList &lines);

// --- the vertices of one contour and its dividers ----------------------------------------------

struct TVertexPoint {
    double E = 0.0, N = 0.0, Q = 0.0;
};

class TContourVertexRows
{
public:
    enum { cNo, cName, cLineType };
    enum { dNo, dE1, dN1, dE2, dN2, dArea };
    TContourVertexRows();

    static QString DividersSection(const QString &contour) { return QStringLiteral("DIVIDENTI_DI_@") + contour; }
    foundation::TGridRows &Vertices() { return m_vertices; }
    const foundation::TGridRows &Vertices() const { return m_vertices; }
    foundation::TGridRows &Dividers() { return m_dividers; }
    const foundation::TGridRows &Dividers() const { return m_dividers; }
    int Count() const { return m_vertices.Count(); }
    QString Name(int i) const { return m_vertices.Text(i, cName).trimmed(); }
    int LineType(int i) const { return LineTypeIndex(m_vertices.Text(i, cLineType)); }
    void Append(const QString &name, int lineType);
    void SetVertex(int i, const QString &name, int lineType);
    // The row of a name other than `skip`, without regard to case; 0 when none.
    int RowOfName(const QString &name, int skip) const;

    void Load(foundation::TBigIniFile &ini, const QString &contour);
    void Save(foundation::TBigIniFile &ini, const QString &contour) const;

    // A divider row: its letter ("a", "b", ..., "z", "aa", "ab", ...), ends and area.
    void AddDivider(double E1, double N1, double E2, double N2, double area);
    static QString DividerLabel(int row);

    // The cadastral rows of the contour (type 7): at most ten names a row, a row ending early
    // where the line type changes, a closed contour written back to its first vertex.
    QStringList PregeoRows(bool closed) const;

private:
    foundation::TGridRows m_vertices;
    foundation::TGridRows m_dividers;
};

// Area of the ring of points (the first not repeated at the end), either sense, positive.
double PolygonArea(const std::vector<TVertexPoint> &points);

// The vertices of the cadastral contours of a field book, contour by contour.
struct TPregeoContour {
    QStringList names;
    std::vector<int> lineTypes;
    bool closed = false;
};
// False (with the contours read before the fault) when a type-7 row's field 1 is not an integer.
bool ReadPregeoContours(const QStringList &lines, std::vector<TPregeoContour> &contours);

} // namespace survey
