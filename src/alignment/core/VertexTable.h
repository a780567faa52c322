// The vertices of one road axis as the vertex editor keeps them: a table of texts whose row 0
// holds the headings (also the keys of the axis's section in the axes file), one row per
// vertex; literal points; the project's plan drawing settings and the axis's road attributes.
#pragma once

#include "alignment/core/RoadAttributes.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace foundation {
class TBigIniFile;
}

namespace alignment {

using foundation::TRpoint;

enum EVertexColumn : int {
    vcNo = 0,
    vcVertice,
    vcVelocita,
    vcRaggio,
    vcPendenza,
    vcPendCurva,
    vcSemilarghezza,
    vcAllargamento,
    vcClotoideSx,
    vcScostamentoSx,
    vcClotoideDx,
    vcScostamentoDx,
    vcTipoClotoideDx,
    vcFattFormaSx,
    vcFattFormaDx,
    vcFlagTipoVertice,
};
inline constexpr int kVertexColumns = 16;

// "No", "VERTICE", "VELOCITA", ... "FLAGTIPOVERTICE".
const QStringList &VertexHeadings();

// One row of the vertex table.
struct TVertexRecord {
    std::int32_t row = 0;
    QString name;
    double velocita = 0.0;
    double raggio = 0.0;
    double pendenza = 0.0;
    double pendCurva = 0.0;
    double semilarghezza = 0.0;
    double allargamento = 0.0;
    double clotoideSx = 0.0;
    double scostamentoSx = 0.0;
    double fattFormaSx = 0.0;
    double clotoideDx = 0.0;
    double scostamentoDx = 0.0;
    double fattFormaDx = 0.0;
    std::int32_t tipoClotoideDx = 0; // 0 ordinary, 1 flex, 2 continuity to the vertex after next
    std::int32_t flagTipoVertice = 0; // 0 vertex, 1 construction vertex
};

// "=" east "," north "," elevation, three decimals each.
QString FormatLiteralPoint(double east, double north, double elevation);
// True when the text is a literal point and its three fields all read; the fields read before a
// failing one are still returned, the others are 0.
bool ParseLiteralPoint(const QString &text, double &east, double &north, double &elevation);
// The label of a vertex in the drawing: its name, or for a literal point the axis number, "V"
// and the row.
QString VertexLabel(const QString &name, int row, int axisNumber);
// base of the axes file + "##" + "Vert_" + axis + ".DXF"; folder separators in the axis name
// are mapped as in station file names ('/' -> '}', '\' -> '{'), so the file stays beside the
// project whatever the axis is called.
QString VertexDrawingFileName(const QString &axesFile, const QString &axisName);

class TVertexTable
{
public:
    TVertexTable();

    // Rows including the heading row.
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    int VertexCount() const { return RowCount() - 1; }
    bool IsVertexRow(int row) const { return row >= 1 && row < RowCount(); }
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);

    // Only the heading row.
    void Clear();
    // Empty vertex rows, the heading row kept; used by tests and the batch loops.
    void SetVertexCount(int count);

    TVertexRecord GetVertexRow(int row) const;
    // Writes the record; a value outside its field's range is brought to the nearest end of it
    // (an exponent below 1 is 1), so no row holds what the editor's fields refuse.
    void SetVertexRow(int row, const TVertexRecord &record);
    // The cells of columns 2 to 15 of a vertex row that hold no valid value (a new row's blanks,
    // a damaged file's text) take the value of `values`; answers the cells mended, as
    // key + row = old text.
    QStringList MendRow(int row, const TVertexRecord &values);

    // Reads the axis's section; a missing section gives no vertices, missing keys the defaults.
    // With `mendWith`, a value no field of the editor can hold (blank, no number, outside the
    // field's range) is read as that record's value, and each such key = value goes into
    // `mended`.
    void Load(foundation::TBigIniFile &ini, const QString &axisName, const TVertexRecord *mendWith = nullptr,
              QStringList *mended = nullptr);
    // Erases the axis's section and writes "NUM@" and every cell of columns 1 to 15.
    void Save(foundation::TBigIniFile &ini, const QString &axisName) const;

    // A row of single blanks after `current` (after the last row when current is not a vertex
    // row, and as row 1 of an empty table); answers the new row.
    int InsertBlankRow(int current);
    void DeleteVertexRow(int row);
    // Deletes every row whose name is a single blank; answers how many went.
    int RemoveBlankRows();
    // True when a vertex row holds a name that is not a literal point.
    bool HasFixedVertices() const;
    // Reverses the direction of the axis: the rows change order, and each vertex's entry and
    // exit values change places (a clothoid that entered the curve now leaves it); a flex
    // transition after vertex k belongs to the new row of vertex k+1, a continuity transition
    // to the new row of vertex k+2.
    void Reverse();
    // True when both tables hold the same cells, rows of single blanks left out of both.
    bool SameVerticesAs(const TVertexTable &other) const;

private:
    void renumber();
    std::vector<std::array<QString, kVertexColumns>> m_rows;
};

// The plan, section and profile drawing settings of the project's ".TOP" file.
struct TPlanSettings {
    double dimTesto = 0.2;
    double scala = 1000.0;
    double passoPlanTraccia = 10.0;
    bool orientSections = false;
    double profDimTesto = 0.2;
    double scalaX = 1000.0;
    double scalaY = 100.0;
    double dimRigo = 1.0;
    double hPagina = 20.0;
    // Text height of plan drawings in metres: SCALA@ x DIMTESTO@ / 100.
    double TextHeight() const { return scala * dimTesto / 100.0; }
    double PaperFactor() const { return scala != 0.0 ? 100.0 / scala : 0.0; }
};
TPlanSettings LoadPlanSettings(const QString &topFileName);

// The road attributes as the vertex editor reads them, with what it derives from them.
struct TVertexAxisAttributes {
    TRoadAttributes values;
    std::int32_t category = -1; // CATEGSTRADA@
    double rMin = 0.0;          // smallest admissible radius
    double r25 = 0.0;           // radius of the base crossfall
    double LeftHalfWidth() const { return values.semiCarreg + values.banchinaSx + values.spartitraffico / 2.0; }
    double RightHalfWidth() const { return values.semiCarreg + values.banchinaDx + values.spartitraffico / 2.0; }
};
TVertexAxisAttributes LoadVertexAxisAttributes(const QString &axesFile, const QString &axisName);

// True when the text is a value the editor's field of that column can hold: a number within
// the field's range (the kinds of transition and vertex as their whole numbers); the name
// column holds any text.
bool VertexCellValid(int col, const QString &text);
// What every field of a new vertex starts from: the axis's top speed, half-width and curve
// widening, the base crossfall on the straight and in the curve, no curve, no clothoids
// (exponents 1), an ordinary vertex.
TVertexRecord NewVertexDefaults(const TVertexAxisAttributes &attributes);

} // namespace alignment
