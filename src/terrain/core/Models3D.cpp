/*
 * Holds the outlines of 3D models as rows of text cells, moves them to and from numbered keys of
 * an ini file, and turns those texts into pens, layers and coordinates. Rows count from 1 in both
 * stores, so a search can answer 0 for no match. The list works through a record that maps a style
 * text to its index and back. The vertex rows pass through SetVertex when edited one at a time,
 * while Load hands over a whole outline at once.
 */
#include "terrain/core/Models3D.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"

#include <algorithm>

namespace terrain {

using foundation::TCellKind;
using foundation::TGridColumn;

namespace {

// The order must stay that of TModelList's enum, because cells are reached by column index: cStyle
// is 2, hence CAMPITO third.
std::vector<TGridColumn> modelColumns()
{
    return {{QStringLiteral("No"), TCellKind::Number, 0, QString()},
            {QStringLiteral("NOME"), TCellKind::Text, 0, QString()},
            {QStringLiteral("CAMPITO"), TCellKind::Text, 0, QString()},
            {QStringLiteral("DESCRIZIONE"), TCellKind::Text, 0, QString()}};
}

std::vector<TGridColumn> vertexColumns()
{
    return {{QStringLiteral("No"), TCellKind::Number, 0, QString()},
            {QStringLiteral("VERTICE"), TCellKind::Text, 0, QString()},
            {QStringLiteral("TIPOLINEA"), TCellKind::Text, 0, QString()}};
}

} // namespace

const QStringList &ModelPenTexts()
{
    // Positions here are the pen numbers, and the layer table in ModelPenLayer runs parallel to
    // them; a pen added or moved here must be added or moved there too.
    static const QStringList pens{QStringLiteral("NERA CONTINUA"), QStringLiteral("NERA TRATTO"),  QStringLiteral("NERA PUNTEGG."),
                                  QStringLiteral("ROSSA CONTIN."), QStringLiteral("ROSSA TRATTO"), QStringLiteral("ROSSA PUNTEGG")};
    return pens;
}

int ModelPenIndex(const QString &text)
{
    // The match is exact apart from outer blanks, case included. A text that gives -1 can go
    // straight to ModelPenLayer, which answers with the first layer.
    return static_cast<int>(ModelPenTexts().indexOf(text.trimmed()));
}

int ModelPenLayer(int pen)
{
    static const int layers[] = {16, 27, 44, 14, 45, 21};
    return pen >= 0 && pen < 6 ? layers[pen] : layers[0];
}

QString CoordinateVertexText(double E, double N, double Q)
{
    return QStringLiteral("=") + foundation::FloatToText3(E) + u',' + foundation::FloatToText3(N) + u',' + foundation::FloatToText3(Q);
}

// E, N and Q are written only after all three texts convert, so a false result leaves the caller's
// values as they were.
bool ParseCoordinateVertex(const QString &text, double &E, double &N, double &Q)
{
    const QString t = text.trimmed();
    if (t.size() <= 1 || !t.startsWith(u'='))
        return false;
    const QString body = t.mid(1).trimmed();
    // At most three fields: the third takes whatever follows the second comma.
    QStringList fields;
    int from = 0;
    // "=10,20" leaves the loop with "10", takes "20" as the rest and gets "0.00" for Q. "=10" ends
    // as "10", an empty N and "0.00". In "=1,2,3,4" the third field is "3,4".
    for (int k = 0; k < 2; ++k) {
        const int comma = body.indexOf(u',', from);
        if (comma < 0)
            break;
        fields << body.mid(from, comma - from).trimmed();
        from = comma + 1;
    }
    fields << body.mid(from).trimmed();
    while (fields.size() < 3)
        fields << (fields.size() == 2 ? QStringLiteral("0.00") : QString());
    double v[3];
    for (int k = 0; k < 3; ++k)
        if (!foundation::TryTextToFloat(fields[k], v[k]))
            return false;
    E = v[0];
    N = v[1];
    Q = v[2];
    return true;
}

double ModelTextSize(const QString &topFile)
{
    foundation::TBigIniFile ini(topFile);
    const QString section = QStringLiteral("PLANIMETRIE");
    const double scale = foundation::TextToFloat(ini.ReadString(section, QStringLiteral("SCALA@"), QStringLiteral("1000")));
    const double text = foundation::TextToFloat(ini.ReadString(section, QStringLiteral("DIMTESTO@"), QStringLiteral("0.2")));
    // A scale of 500 with a text size of 0.3 gives 500 x 0.3 / 100 = 1.5.
    return scale * text / 100.0;
}

QString ModelVertexMessage(int code)
{
    switch (code) {
    case vertexExists:
        return drawing::TranslateText(QStringLiteral("Esiste gia un Vertice con lo stesso nome"));
    case vertexMissing:
        return drawing::TranslateText(QStringLiteral("Vertice inesistente"));
    default:
        return QString();
    }
}

// --- the models list --------------------------------------------------------------------------

const QString TModelList::Section = QStringLiteral("AREE");

const QStringList &TModelList::StyleTexts()
{
    static const QStringList styles{QStringLiteral("Modello3D")};
    return styles;
}

TModelList::TModelList() : m_list(modelColumns(), cName) {}

foundation::TSurveyContour TModelList::GetModelRow(int r) const
{
    // indexOf gives -1 for an unknown style; max raises it to 0, the first style.
    return m_list.Record(r, [](const QString &style) { return std::max(0, static_cast<int>(StyleTexts().indexOf(style))); });
}

void TModelList::SetModelRow(int r, const foundation::TSurveyContour &model)
{
    // A style index outside the list, -1 included, is stored as the first style's text.
    m_list.SetRecord(r, model, StyleTexts().value(model.style, StyleTexts()[0]));
}

// --- one model's vertices ---------------------------------------------------------------------

TModelVertices::TModelVertices() : m_rows(vertexColumns(), cVertex) {}

void TModelVertices::SetVertex(int r, const QString &vertex, const QString &pen)
{
    if (r < 1 || r > m_rows.Count())
        return;
    // The number cell is rewritten from the row's position, whatever it held before.
    m_rows.SetText(r, cNo, QString::number(r));
    m_rows.SetText(r, cVertex, vertex);
    m_rows.SetText(r, cPen, pen);
}

void TModelVertices::Append(const QString &vertex, const QString &pen)
{
    const int r = m_rows.Append();
    SetVertex(r, vertex, pen);
}

void TModelVertices::Load(foundation::TBigIniFile &ini, const QString &model)
{
    // The section's count decides how many rows are read: a key missing within it gives an empty
    // cell, and keys numbered beyond it are ignored.
    const int n = ini.ReadCount(model);
    QList<QStringList> rows;
    for (int r = 1; r <= n; ++r)
        rows << QStringList{QString::number(r), ini.ReadString(model, QStringLiteral("VERTICE") + QString::number(r), QString()),
                            ini.ReadString(model, QStringLiteral("TIPOLINEA") + QString::number(r), QString())};
    m_rows.SetRows(rows);
}

void TModelVertices::Save(foundation::TBigIniFile &ini, const QString &model) const
{
    // Erasing first matters when an outline gets shorter: going from 5 vertices to 3 would
    // otherwise leave VERTICE4 and VERTICE5 in the section.
    ini.EraseSection(model);
    ini.WriteString(model, QStringLiteral("NUM@"), QString::number(m_rows.Count()));
    for (int r = 1; r <= m_rows.Count(); ++r) {
        ini.WriteString(model, QStringLiteral("VERTICE") + QString::number(r), Vertex(r));
        ini.WriteString(model, QStringLiteral("TIPOLINEA") + QString::number(r), Pen(r));
    }
}

// Rows start at 1, so a skip of 0 compares them all. Blanks are trimmed on both sides, and an
// empty text therefore finds the first blank row.
int TModelVertices::RowOfText(const QString &text, int skip) const
{
    const QString t = text.trimmed();
    for (int r = 1; r <= m_rows.Count(); ++r)
        if (r != skip && Vertex(r).trimmed().compare(t, Qt::CaseInsensitive) == 0)
            return r;
    return 0;
}

} // namespace terrain
