// The project's 3D platform models file (".MODELLI3D"): the list of models (section "AREE") and
// one section per model with its outline vertices, each a points-book name or a typed
// coordinate, with the pen of the edge that ends at it. The list and the vertex editor hold these
// stores; the files run here without a window.
#pragma once

#include "foundation/core/DrawnRows.h"
#include "foundation/core/GridRows.h"
#include "foundation/core/SurveyRecords.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace foundation {
class TBigIniFile;
}

namespace terrain {

// The pens of the outline edges and the layers they draw on.
const QStringList &ModelPenTexts();
// The pen of a text; -1 when the text is none of them.
int ModelPenIndex(const QString &text);
// The layer of a pen; 16 ("NERA CONTINUA") outside the list.
int ModelPenLayer(int pen);

// "=" + E + "," + N + "," + Q with 3 decimals each.
QString CoordinateVertexText(double E, double N, double Q);
// A typed coordinate: "=E,N[,Q]" (blanks allowed around the values, Q 0 when left out); true
// only when every value converts.
bool ParseCoordinateVertex(const QString &text, double &E, double &N, double &Q);

// The size of the models' labels: SCALA@ x DIMTESTO@ / 100 from the project's settings (section
// PLANIMETRIE), 2.0 with the defaults.
double ModelTextSize(const QString &topFile);

// The models list: rows of "No", "NOME", "CAMPITO", "DESCRIZIONE" and the CAD group of each
// row's drawing. A new row is blank (" " as name) until it is confirmed.
class TModelList
{
public:
    enum : int { cNo, cName, cStyle, cDescription };
    static const QString Section; // "AREE"
    static const QStringList &StyleTexts(); // "Modello3D"

    TModelList();

    foundation::TGridRows &Rows() { return m_list.Rows(); }
    const foundation::TGridRows &Rows() const { return m_list.Rows(); }
    int Count() const { return m_list.Count(); }
    void Clear() { m_list.Clear(); }

    // Every cell of the rows from its key (default "0"); the groups are cleared.
    void Load(foundation::TBigIniFile &ini) { m_list.Load(ini, Section); }
    // Replaces the section (blank rows are the caller's to sweep).
    void Save(foundation::TBigIniFile &ini) const { m_list.Save(ini, Section); }

    // Number 0 and style -1 outside the rows; style 0 for a text that is no style.
    foundation::TSurveyContour GetModelRow(int r) const;
    void SetModelRow(int r, const foundation::TSurveyContour &model);
    std::int32_t RowGroup(int r) const { return m_list.Group(r); }
    void SetRowGroup(int r, std::int32_t group) { m_list.SetGroup(r, group); }
    void ClearGroups() { m_list.ClearGroups(); }
    // The first row other than skip with that name without regard to case; 0 when none.
    int RowOfName(const QString &name, int skip) const { return m_list.RowOfText(cName, name, skip); }
    int RowOfGroup(std::int32_t group) const { return m_list.RowOfGroup(group); }
    int InsertBlank(int after) { return m_list.InsertBlank(after); }
    void RemoveRows(int first, int last) { m_list.RemoveRows(first, last); }
    bool SweepBlank() { return m_list.SweepBlank(); }

private:
    foundation::TDrawnRows m_list;
};

// The outline of one model: rows of "No", "VERTICE", "TIPOLINEA". A new row is blank.
class TModelVertices
{
public:
    enum : int { cNo, cVertex, cPen };

    TModelVertices();

    foundation::TGridRows &Rows() { return m_rows; }
    const foundation::TGridRows &Rows() const { return m_rows; }
    int Count() const { return m_rows.Count(); }
    QString Vertex(int r) const { return m_rows.Text(r, cVertex); }
    QString Pen(int r) const { return m_rows.Text(r, cPen); }
    void SetVertex(int r, const QString &vertex, const QString &pen);
    void Append(const QString &vertex, const QString &pen);

    // The model's section: NUM@ rows of "VERTICE"r and "TIPOLINEA"r (defaults empty).
    void Load(foundation::TBigIniFile &ini, const QString &model);
    void Save(foundation::TBigIniFile &ini, const QString &model) const;
    // The first row other than skip holding the same text without regard to case; 0 when none.
    int RowOfText(const QString &text, int skip) const;

private:
    foundation::TGridRows m_rows;
};

// The check of a vertex text: checkOk, 1 (another row holds it), 2 (neither a coordinate nor a
// points-book name); the messages below.
enum TModelVertexCheck : int { vertexOk = 0, vertexExists = 1, vertexMissing = 2 };
QString ModelVertexMessage(int code);

} // namespace terrain
