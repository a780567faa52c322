/*
 * Draws the speed diagram of a road path in a new CAD drawing: a level line for the speed on each
 * arc, the speed changes between arcs, a pass or fail box for each change and the average speed.
 * Draw turns the settings into scales and row sizes held in members, opens the drawing and its
 * group, and hands over to drawBody. The small drawing helpers read those members, so they work
 * only after Draw has set them. While drawBody walks the arcs in order, it adds up speed times
 * distance, from which the average comes at the end.
 */
#include "alignment/forms/SpeedDiagram.h"

#include "alignment/core/curve_stradali.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/CadCheck.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace alignment {

namespace {

constexpr int kLayerHeading = 62;
constexpr int kLayerTexts = 16;
constexpr int kLayerFrame = 13;
constexpr int kLayerGrid = 45;
constexpr int kLayerProfile = 23;
constexpr int kLayerTicks = 27;
constexpr int kLayerFailed = 14;
constexpr int kLayerPassed = 15;
constexpr int kLayerAverage = 12;

QString tr(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2; an infinite or NaN
// value gives 0 instead of an undefined conversion.
long long roundInt(double v)
{
    return std::isfinite(v) ? static_cast<long long>(std::nearbyint(v)) : 0;
}

} // namespace

TSpeedDiagram::TSpeedDiagram(kelvast::IComKelvast *cad, const TPercors &path, const TSpeedDiagramSettings &settings)
    : m_cad(cad), m_path(path), m_s(settings)
{
}

void TSpeedDiagram::check(std::int32_t status, const char *member)
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

void TSpeedDiagram::line(double x1, double y1, double x2, double y2, int layer)
{
    std::int32_t v = 0;
    check(m_cad->traccia_retta(x1, y1, 0, x2, y2, 0, layer, 0, &v), "traccia_retta");
}

void TSpeedDiagram::text(double x, double y, const QString &s, double height, double rotation)
{
    std::int32_t v = 0;
    check(m_cad->traccia_Testo(x, y, 0, s, height, rotation, false, kLayerTexts, 0, &v), "traccia_Testo");
}

// Drops from the profile to the zero line, under which rowTexts writes the values for the same x.
void TSpeedDiagram::tick(double x, double v)
{
    line(x, yOf(v), x, 0, kLayerTicks);
}

// The progressive in the first row and the speed in the second, upright.
void TSpeedDiagram::rowTexts(double x, double progressive, double speed)
{
    text(x, -m_R + 0.01, foundation::FloatToText2(progressive), m_T, 90);
    text(x, -2 * m_R + 0.01, foundation::FloatToText2(speed), m_T, 90);
}

// The corners run round the box, each pulled in by 0.03 so that the fill stays off the lines about
// it. Note that height comes before width.
void TSpeedDiagram::FillBox(int layer, double x, double y, double height, double width)
{
    std::int32_t v = 0;
    check(m_cad->Traccia_solid(x + 0.03, y + 0.03, 0, x + width - 0.03, y + 0.03, 0, x + width - 0.03, y + height - 0.03, 0,
                               x + 0.03, y + height - 0.03, 0, layer, 0, &v),
          "Traccia_solid");
}

void TSpeedDiagram::Draw(const QString &prototype)
{
    const TSpeedDiagramSettings &s = m_s;
    // At a scale of 1:1000 one unit of progressive takes 0.1 on the sheet.
    m_sx = 100.0 / s.scalaX;
    m_R = s.dimRigo;
    m_T = s.dimTesto;
    m_th = 0.7 * m_R / 2.0;
    m_W = 20.0 * m_th;
    // Three rows lie below the zero line and one more row height is held back from the page.
    m_H = s.hPagina - 3 * m_R - m_R;
    m_vlow = std::min({s.vMin, s.vIniz, s.vFin});
    m_vb = m_vlow - 5.0;
    // Fits the speeds so that 5 above vMax comes one row below the top. With vMax = 100, a lowest
    // speed of 40, m_H = 20 and m_R = 1, the base is 35 and the factor 19 / 70. A range of 1 or
    // less takes the factor 1, which avoids a zero or negative divisor.
    m_k = s.vMax - m_vb > 1.0 ? (m_H - m_R) / ((s.vMax - m_vb) + 5.0) : 1.0;

    bool anyArc = false;
    for (int i = 0; i < m_path.Count(); ++i)
        anyArc = anyArc || dynamic_cast<const TArco *>(m_path.Element(i));
    // Leaves before a drawing is opened. It also assures drawBody of at least one element and one
    // arc, which it relies on without checking.
    if (!anyArc)
        return;

    check(m_cad->Nuovo_disegno(prototype.left(255)), "Nuovo_disegno");
    std::int32_t head = 0;
    check(m_cad->Nuovo_Blocco(QStringLiteral("DIAGRAMMAVp_TOPOG"), 0, kLayerProfile, 0, &head), "Nuovo_Blocco");
    try {
        check(m_cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
        drawBody();
    } catch (...) {
        // Whatever failed, the group is closed and the sheet updates again.
        std::int32_t v = 0;
        // The results of these two calls are ignored on purpose, so that the first error is the
        // one passed on.
        m_cad->Fine_Blocco(0, &v);
        m_cad->Aggiorna_foglio();
        throw;
    }
    std::int32_t v = 0;
    check(m_cad->Fine_Blocco(0, &v), "Fine_Blocco");
    check(m_cad->Aggiorna_foglio(), "Aggiorna_foglio");
    check(m_cad->Zoom_ex(), "Zoom_ex");
}

void TSpeedDiagram::drawBody()
{
    const TSpeedDiagramSettings &s = m_s;
    double pmin = 0, pmax = 0;
    std::vector<const TArco *> arcs;
    for (int i = 0; i < m_path.Count(); ++i) {
        const TElemStradale *e = m_path.Element(i);
        pmin = i == 0 ? e->StartProgressive() : std::min(pmin, e->StartProgressive());
        pmax = i == 0 ? e->EndProgressive() : std::max(pmax, e->EndProgressive());
        if (auto *arc = dynamic_cast<const TArco *>(e))
            arcs.push_back(arc);
    }
    const double ps = m_path.Element(0)->StartProgressive(), pe = m_path.Element(m_path.Count() - 1)->EndProgressive();
    // The data area reaches one row height beyond the path at both ends; the heading column lies
    // to its left.
    m_XD = pmin * m_sx - m_R;
    m_XL = m_XD - m_W;
    m_XR = pmax * m_sx + m_R;
    const double sx = m_sx, R = m_R, th = m_th;

    FillBox(kLayerHeading, m_XL, 0, m_H, m_W);
    const QString headings[3] = {tr("PROGRESSIVA") + QStringLiteral(" (1:") + QString::number(roundInt(s.scalaX)) + u')',
                                 tr("VELOCITA") + QStringLiteral(" (km/h)"), tr("VERIFICHE")};
    for (int i = 1; i <= 3; ++i) {
        line(m_XL, -i * R, m_XR, -i * R, kLayerTexts);
        text(m_XL + 0.03, -i * R + 0.03, headings[i - 1], th, 0);
    }
    line(m_XL, -3 * R, m_XR, -3 * R, kLayerFrame);
    line(m_XL, m_H, m_XR, m_H, kLayerFrame);
    line(m_XL, -3 * R, m_XL, m_H, kLayerFrame);
    line(m_XR, -3 * R, m_XR, m_H, kLayerFrame);
    line(m_XD, -3 * R, m_XD, m_H, kLayerFrame);
    line(m_XD, 0, m_XR, 0, kLayerFrame);

    // Whole steps of 10 from the lowest speed: from 35 to 100 gives n = 6, so lines from 35 to 95.
    const long long n = roundInt(s.vMax - m_vlow) / 10;
    for (long long j = 0; j <= n; ++j) {
        const double y = (10.0 * j + m_vlow - m_vb) * m_k;
        line(m_XD, y, m_XR, y, kLayerGrid);
        text(m_XL + th, y + 0.03, QString::number(roundInt(m_vlow) + 10 * j) + QStringLiteral(" km/h"), th, 0);
    }
    std::int32_t v = 0;
    check(m_cad->Traccia_simbolo_danome(QStringLiteral("QUOTASEZIONE"), kLayerTexts, QString(), QStringLiteral("nome"),
                                        QString::number(roundInt(m_vb)) + QStringLiteral(" km/h"), m_XL + th, 0.03, 0, th, th, 1,
                                        0, 0, &v),
          "Traccia_simbolo_danome");

    double S = 0;            // speed integrated over the progressive
    double prevEnd = ps;     // end of the previous arc
    double prevSpeed = 0;
    bool drivable = true;
    const int m = static_cast<int>(arcs.size());
    for (int i = 1; i <= m; ++i) {
        const TArco *arc = arcs[static_cast<std::size_t>(i - 1)];
        const double si = arc->StartProgressive(), ei = arc->EndProgressive();
        // One speed, read at the middle of the arc, holds for its whole length.
        const double Vi = arc->SpeedAt((si + ei) / 2.0);
        line(si * sx, yOf(Vi), ei * sx, yOf(Vi), kLayerProfile);
        S += (ei - si) * Vi;
        text((si + ei) / 2.0 * sx, yOf(Vi) + 0.1, QStringLiteral("V") + QString::number(i + 1), m_T, 0);
        tick(si * sx, Vi);
        rowTexts(si * sx, si, Vi);
        tick(ei * sx, Vi);
        rowTexts(ei * sx, ei, Vi);

        if (i > 1) {
            const double L = si - prevEnd, V1 = prevSpeed, V2 = Vi;
            double Da = 0, Dc = 0, Dd = 0;
            // Splits the gap between two arcs into speeding up (Da), steady running (Dc) and
            // slowing down (Dd), with Vp the speed reached between them. Three negative lengths
            // mean that the gap cannot take the change; none of the stretches below is then drawn
            // or added to S.
            const double Vp = SpeedProfileStretch(V1, V2, s.vMax, L, Da, Dc, Dd);
            const double mx = (prevEnd + L / 2.0) * sx, my = yOf((V1 + V2) / 2.0);
            if (Da < 0 && Dc < 0 && Dd < 0) {
                drivable = false;
                text(mx, my, tr("DIFFERENZA VELOCITA ECCESSIVA"), m_T, 90);
                FillBox(kLayerFailed, prevEnd * sx, -3 * R, R, L * sx);
            } else if (std::fabs(V1 - V2) < 21) {
                FillBox(kLayerPassed, prevEnd * sx, -3 * R, R, L * sx);
            } else {
                text(mx, my, tr("DIFFERENZA VELOCITA") + QStringLiteral(" >20 km/h"), m_T, 90);
                FillBox(kLayerFailed, prevEnd * sx, -3 * R, R, L * sx);
            }
            if (Da > 0) {
                line(prevEnd * sx, yOf(V1), (prevEnd + Da) * sx, yOf(Vp), kLayerProfile);
                // The area under a sloping stretch is a trapezium: from 60 to 80 over 50 adds
                // 3500.
                S += (V1 + Vp) * Da / 2.0;
            }
            if (Dc > 0) {
                line((prevEnd + Da) * sx, yOf(Vp), (prevEnd + Da + Dc) * sx, yOf(Vp), kLayerProfile);
                S += Dc * Vp;
                tick((prevEnd + Da) * sx, Vp);
                rowTexts((prevEnd + Da) * sx, prevEnd + Da, Vp);
            }
            // The end of this stretch needs no tick of its own, as the arc has already drawn one
            // at its start.
            if (Dd > 0) {
                const double x = (prevEnd + Da + Dc) * sx;
                tick(x, Vp);
                line(x, yOf(Vp), (prevEnd + L) * sx, yOf(V2), kLayerProfile);
                S += (Vp + V2) * Dd / 2.0;
                rowTexts(x, prevEnd + Da + Dc, Vp);
            }
        }
        prevEnd = ei;
        prevSpeed = Vi;

        if (i == 1) {
            const double L0 = si - ps;
            // The run up to the first arc holds vIniz for Dc and changes speed over Da, just
            // before the arc. With 120 available and 80 needed, 40 stay steady; with only 50
            // available, the change takes all 50 and Dc is 0.
            double Da = SpeedChangeDistance(s.vIniz, Vi), Dc = L0 - Da;
            if (Dc < 0.01) {
                Da = L0;
                Dc = 0;
            }
            if (Dc > 0.001) {
                line(ps * sx, yOf(s.vIniz), (ps + Dc) * sx, yOf(s.vIniz), kLayerProfile);
                S += Dc * s.vIniz;
                tick(ps * sx, s.vIniz);
                rowTexts(ps * sx, ps, s.vIniz);
            }
            // Worked back from the arc's speed over Da, so when the run is too short the line
            // starts from the speed that can be joined to the arc, not from vIniz.
            const double Vr = SpeedAfterDistance(Vi, s.vIniz, Da);
            S += (Vi + Vr) * Da / 2.0;
            line((ps + Dc) * sx, yOf(Vr), si * sx, yOf(Vi), kLayerProfile);
            tick((ps + Dc) * sx, s.vIniz);
            rowTexts((ps + Dc) * sx, ps + Dc, Vr);
        }
        // Mirrors the start: the change comes first and the steady run at vFin last. A path with a
        // single arc goes through both blocks.
        if (i == m) {
            const double Le = pe - ei;
            double Dd = SpeedChangeDistance(Vi, s.vFin), Dc = Le - Dd;
            if (Dc < 0.01) {
                Dd = Le;
                Dc = 0;
            }
            const double Vr = SpeedAfterDistance(Vi, s.vFin, Dd);
            S += (Vi + Vr) * Dd / 2.0;
            line(ei * sx, yOf(Vi), (pe - Dc) * sx, yOf(Vr), kLayerProfile);
            tick((pe - Dc) * sx, Vr);
            rowTexts((pe - Dc) * sx, pe - Dc, Vr);
            if (Dc > 0.001) {
                line((pe - Dc) * sx, yOf(s.vFin), pe * sx, yOf(s.vFin), kLayerProfile);
                S += Dc * s.vFin;
                tick(pe * sx, s.vFin);
                rowTexts(pe * sx, pe, s.vFin);
            }
        }
    }

    // A gap that cannot be driven adds nothing to S, so the average would come out too low and is
    // left out. Otherwise it is a mean over distance: 100 at speed 60 and 100 at speed 80 give 70.
    if (drivable) {
        const double average = S / (pe - ps);
        line(m_XD, yOf(average), m_XR, yOf(average), kLayerAverage);
        text(m_XD - th - 0.03, yOf(average) + 0.03, QStringLiteral("V. COMM. (km/h) : ") + QString::number(roundInt(average)), th, 90);
    }
}

} // namespace alignment
