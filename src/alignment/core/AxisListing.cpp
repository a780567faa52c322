/*
 * Writes the listing of an axis as text, starting from a source record that bundles the table, the
 * path, the attributes and a point lookup. AxisListingLines puts the planimetric checks first for
 * a road axis, then the vertices, then each element with its sampled points. The checks judge
 * straights and arcs from the built path but clothoids from the vertex table, where
 * BuildClothoidDesign gathers the data for the minimum parameter. Without a path the headings and
 * the table-based parts are still written.
 */
#include "alignment/core/AxisListing.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"

#include <cmath>

namespace alignment {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");
const QString kRule = QString(55, u'_') + QStringLiteral("  ");

QString tr(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// The run time's rounding: to nearest, ties to even.
long long roundInt(double v)
{
    // A value that is not finite prints as 0, since converting it to an integer would be
    // undefined.
    return std::isfinite(v) ? static_cast<long long>(std::nearbyint(v)) : 0;
}

QString num(long long v)
{
    return QString::number(v);
}

} // namespace

// Gathers what the clothoid formulas need for one side of a vertex. The vertex must have a
// neighbour on both sides, because the deflection is measured over three points.
bool BuildClothoidDesign(const TAxisListingSource &source, const TVertexRecord &vertex, EClothoidSide side,
                         TClothoidDesign &design)
{
    const TVertexTable &t = *source.table;
    const int r = vertex.row;
    // Row 0 is not a vertex, so the last vertex is at RowCount() - 1. With four rows only row 2
    // passes. The radius test also keeps the curvature division below from dividing by zero.
    if (r <= 1 || r >= t.RowCount() - 1 || t.RowCount() < 4 || vertex.raggio < 1.0)
        return false;
    const TRpoint a = source.vertexPoint(r - 1), b = source.vertexPoint(r), c = source.vertexPoint(r + 1);
    const bool entry = side == EClothoidSide::Entry;
    design.maxSpeed = static_cast<std::int32_t>(roundInt(source.attributes.values.vMax));
    design.minSpeed = static_cast<std::int32_t>(roundInt(source.attributes.values.vMin));
    design.vertexSpeed = static_cast<std::int32_t>(roundInt(vertex.velocita));
    design.straightCurvature = 0.0;
    design.arcCurvature = 1.0 / vertex.raggio;
    design.straightCrossfall = vertex.pendenza;
    design.curveCrossfall = vertex.pendCurva;
    design.halfWidth = vertex.semilarghezza;
    design.radius = vertex.raggio;
    // Only the size of the turn matters here, so left and right bends give the same design.
    design.deflection = std::fabs(DeflectionAngle(a, b, c));
    design.parameter = entry ? vertex.clotoideSx : vertex.clotoideDx;
    design.exponent = entry ? vertex.fattFormaSx : vertex.fattFormaDx;
    return true;
}

// Builds one text with a heading and a result line per straight, arc and clothoid. Straights and
// arcs are numbered by their place in the path, so the numbers skip where a clothoid lies between.
QString PlanimetricChecksText(const TAxisListingSource &source)
{
    if (source.axis.kind != 1)
        return {};
    const TVertexAxisAttributes &at = source.attributes;
    const long long vMin = roundInt(at.values.vMin), vMax = roundInt(at.values.vMax);
    const int lMin = MinStraightLength(static_cast<int>(vMin));
    const double lMax = MaxStraightLength(static_cast<double>(vMax));
    const long long rMin = roundInt(at.rMin);

    QString s = kCrLf + QStringLiteral("\t\t") + tr("VERIFICHE PLANIMETRICHE") + kCrLf;
    s += tr("STRADA TIPO") + QStringLiteral(" : ") + at.values.tipoStrada + kCrLf;
    s += tr("INTERVALLO VELOCITA") + QStringLiteral(" [km/h] : ") + num(vMin) + QStringLiteral(" - ") + num(vMax) + kCrLf;
    s += tr("LUNGHEZZA RETTIFILO AMMISSIBILE") + QStringLiteral(" [m.] : ") + num(lMin) + QStringLiteral(" - ") +
         num(roundInt(lMax)) + kCrLf + kCrLf;
    s += tr("RAGGIO MINIMO CINEMATICA VEICOLO") + QStringLiteral(" [m.] : ") + num(rMin) + kCrLf;

    // Minimum radius asked for by the latest straight, carried forward to the arcs after it. It is
    // 0 until a straight is met, so an arc opening the axis is not held to it.
    int required = 0;
    if (source.path) {
        for (int k = 1; k <= source.path->Count(); ++k) {
            const TElemStradale *e = source.path->Element(k - 1);
            // The speed is read 0.1 past the start, inside the element and off the boundary it
            // shares with the one before.
            const long long V = roundInt(e->SpeedAt(e->StartProgressive() + 0.1));
            const double L = e->Length();
            if (dynamic_cast<const Trettifilo *>(e)) {
                s += tr("RETTIFILO") + QStringLiteral(" n°") + kTab + tr("LUNGHEZZA") + kTab + QStringLiteral("V [km/h]") + kTab +
                     tr("CONTROLLO") + kCrLf;
                required = MinRadiusAfterStraight(static_cast<double>(rMin), L);
                s += num(k) + kTab + foundation::FloatToText2(L) + kTab + num(V) + kTab;
                // A straight outside the limits gets no verdict: its control column stays blank.
                if (L >= lMin && L <= lMax)
                    s += tr("VERIFICA");
                s += kCrLf;
            } else if (auto *arc = dynamic_cast<const TArco *>(e)) {
                const double R = arc->Radius();
                // Shortest acceptable arc: the distance covered in 2.5 seconds, with 3.6 turning
                // km/h into m/s. At 72 km/h that is 50 m.
                const long long lArc = roundInt(static_cast<double>(V) * 2.5 / 3.6);
                s += tr("ARCO") + QStringLiteral(" n°") + kTab + tr("LUNGHEZZA") + kTab + QStringLiteral("V [km/h]") + kTab +
                     tr("RAGGIO") + kTab + tr("LUNG MIN") + kTab + QStringLiteral("Rm. rett. ") + kTab + tr("CONTROLLO") + kCrLf;
                s += num(k) + kTab + foundation::FloatToText2(L) + kTab + num(V) + kTab + foundation::FloatToText2(R) + kTab +
                     foundation::FloatToText2(static_cast<double>(lArc)) + kTab + num(required) + kTab;
                // The order decides the verdict: too short an arc or a radius below the minimum
                // fails outright, and only then is the radius compared with the preceding
                // straight. With a minimum of 120 and 300 required, a long enough arc of radius
                // 250 is only marked as one to avoid.
                if (static_cast<double>(lArc) > L || R < at.rMin)
                    s += tr("NON VERIFICA");
                else if (R >= required)
                    s += tr("VERIFICA");
                else
                    s += tr("RAGGIO DA EVITARE PER COORDINAMENTO");
                s += kCrLf;
            }
        }
    }

    const TVertexTable &t = *source.table;
    // Stops before the last vertex, which has no curve; the first is turned away by
    // BuildClothoidDesign.
    for (int r = 1; r < t.VertexCount(); ++r) {
        const TVertexRecord v = t.GetVertexRow(r);
        struct Side {
            EClothoidSide side;
            double parameter, exponent;
            const char *heading, *exponentHeading;
        };
        const Side sides[2] = {{EClothoidSide::Entry, v.clotoideSx, v.fattFormaSx, "CLOT Sx n°", "ESPON"},
                               {EClothoidSide::Exit, v.clotoideDx, v.fattFormaDx, "CLOT Dx n°", "EXP"}};
        for (const Side &side : sides) {
            TClothoidDesign d;
            // Clothoids count only above parameter 1, as in the build; the negated test also skips
            // NaN.
            if (!(side.parameter > 1.0) || !BuildClothoidDesign(source, v, side.side, d))
                continue;
            int a1 = 0, a2 = 0, a3 = 0;
            MinClothoidParameter(d, a1, a2, a3);
            // Must be read after the call: the record went in with the vertex's own parameter and
            // comes back with the minimum in its place.
            const double aMin = d.parameter;
            s += QString::fromUtf8(side.heading) + kTab + QStringLiteral("PARAM") + kTab + QString::fromUtf8(side.exponentHeading) +
                 kTab + tr("PARAM MINIMO") + kTab + tr("CONTROLLO") + kCrLf;
            // The 0.001 tolerance keeps rounding from failing a parameter set to the minimum: with
            // a minimum of 100, a stored 99.9995 still passes.
            s += num(r) + kTab + foundation::FloatToText2(side.parameter) + kTab + foundation::FloatToText2(side.exponent) + kTab +
                 foundation::FloatToText2(aMin) + kTab + kTab + (aMin - 0.001 > side.parameter ? tr("NON VERIFICA") : tr("VERIFICA")) +
                 kCrLf;
        }
    }
    s += kRule + kCrLf + kCrLf;
    return s;
}

QString AxisListingTitle(const QString &axisName)
{
    return tr("DATI PLANIMETRICI ASSE") + QStringLiteral(" :") + axisName;
}

QString AxisListingHeading(const QString &axisName)
{
    return QStringLiteral("\t\t") + tr("PLANIMETRIA DI  TRACCIAMENTO ASSE") + QStringLiteral(": ") + axisName;
}

QStringList AxisListingLines(const TAxisListingSource &source)
{
    QStringList lines;
    // The checks text is empty for other kinds of axis, so the test here spares the listing a
    // blank entry. For a road axis it goes in as a single entry with its own line breaks.
    if (source.axis.kind == 1)
        lines << PlanimetricChecksText(source);
    lines << QStringLiteral(" ");
    lines << AxisListingHeading(source.axis.name);
    lines << kTab + tr("VERTICI POLIGONALE TRACCIAMENTO");
    lines << tr("VERTICE") + QStringLiteral("\t\tEST\t\tNORD\t\tQ");
    const TVertexTable &t = *source.table;
    for (int r = 1; r <= t.VertexCount(); ++r) {
        const TRpoint p = source.vertexPoint(r);
        // Uses the same point lookup as the clothoid checks, and here the height is printed too.
        lines << VertexLabel(t.Cell(vcVertice, r), r, source.axis.number) + QStringLiteral("\t\t") + foundation::FloatToText3(p.x) +
                     QStringLiteral("\t\t") + foundation::FloatToText3(p.y) + QStringLiteral("\t\t") + foundation::FloatToText3(p.z);
    }
    lines << kRule;
    lines << QStringLiteral(" ");
    lines << tr("ELEMENTI TRACCIATO");
    if (source.path) {
        // One buffer serves every element in turn; the count returned by Sample tells
        // SampleListing how many of its points belong to the current one.
        TarraYpuntoPercorso3D samples;
        for (int k = 1; k <= source.path->Count(); ++k) {
            // Elements are counted from 1 in print and from 0 in the path.
            const TElemStradale *e = source.path->Element(k - 1);
            lines << tr("ELEMENTO") + QStringLiteral(" n° ") + num(k) + QStringLiteral(": ") + e->Report();
            lines << tr("Prog.") + QStringLiteral("\t\tEST\t\tNORD");
            const int n = e->Sample(samples, source.step);
            QString points;
            SampleListing(&samples, n, points);
            lines << points;
            lines << QStringLiteral("    ");
        }
        samples.clear();
    }
    lines << kRule;
    return lines;
}

} // namespace alignment
