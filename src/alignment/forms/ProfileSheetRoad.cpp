// The road-style profile sheet: grade and vertical-curve rows, lines between the ground and the
// layers, viaduct piers and deck and, for a road axis, hectometres, curvature and crossfall.
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/ProfileSheet_p.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/SheetTextRow.h"
#include "foundation/core/mie_routine.h"

#include <algorithm>
#include <cmath>

namespace alignment {

namespace {

QString Tr(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// The range [cmin, cmax] of a diagram and the height of a value in its row.
struct TDiagramScale {
    // Both limits start at 0, so the range holds zero whatever widen() adds and the zero line
    // falls inside the diagram. Pass all values to widen() first, then call fit(), and only then
    // y(), which divides by the fitted range.
    double cmin = 0, cmax = 0, h = 0, bottom = 0, lift = 0;
    void widen(double a, double b)
    {
        cmin = std::min({cmin, a, b});
        cmax = std::max({cmax, a, b});
    }
    void fit(double top, double rowBottom, double margin, double textLift)
    {
        // A diagram of nothing but zeros has no extent; opening the range to 1 keeps y() from
        // dividing by zero.
        if (cmax - cmin < 1e-6)
            cmax = cmin + 1;
        h = top - rowBottom - margin;
        // A row lower than its margin gives the margin up, since a negative h would turn the
        // diagram upside down.
        if (h < 0)
            h = top - rowBottom;
        bottom = rowBottom;
        lift = textLift;
    }
    // In a row 1.5 high with margin 0.6, lift 0.2 and values from -2 to 4, h is 0.9: -2 lands 0.2
    // above the row's bottom, 0 at 0.5 and 4 at 1.1.
    double y(double c) const { return (c - cmin) / (cmax - cmin) * h + bottom + lift; }
};

} // namespace

// Stacks the rows downwards from the datum line. Each push goes down from the last line by the
// height of the new row, so a stored row value is the line under that row, and the order of the
// pushes is the order on the sheet.
void TProfileSheet::RoadBands()
{
    const bool road = m_in.axis.kind == 1;
    H.assign(1, m_datum * N);
    H.push_back(H.back() - (m_s.verticalStakes ? D : D / 2.0));
    m_levelRow.assign(static_cast<std::size_t>(Layers()), 0.0);
    m_diffRow.assign(static_cast<std::size_t>(Layers()), 0.0);
    for (int j = 0; j < Layers(); ++j) {
        H.push_back(H.back() - D);
        m_levelRow[static_cast<std::size_t>(j)] = H.back();
        // The first layer gets no difference row and its entry stays 0; with differences switched
        // off, so do the others.
        if (j > 0 && m_s.levelDifferences) {
            H.push_back(H.back() - D);
            m_diffRow[static_cast<std::size_t>(j)] = H.back();
        }
    }
    H.push_back(H.back() - D / 2.0);
    m_partialsRow = H.back();
    H.push_back(H.back() - D);
    m_progressivesRow = H.back();
    if (road) {
        H.push_back(H.back() - D / 2.0);
        m_hectometres = H.back();
        H.push_back(H.back() - 1.5 * D);
        m_curvature = H.back();
        H.push_back(H.back() - 1.5 * D);
        m_crossfall = H.back();
    }
    // This reduces to the lowest line plus the page height, so each row added below takes room
    // from the profile. With D = 1, one layer, no vertical stakes, the datum at 0 and a road axis,
    // the lowest line is -6.5; a page of 29.7 puts the top at 23.2 and the usable top at 20.7.
    const double top = H.front() + m_s.pageHeight - (H.front() - H.back());
    T = {top, top - D, top - 2.0 * D, top - 2.5 * D};
    m_usableTop = T.back();
}

// The order matters: RoadBands fills H and T, then the shifts are set and the top band is fitted,
// and only after that is anything written, because the captions read their heights from H and T.
void TProfileSheet::DrawRoad()
{
    RoadBands();
    DatumShifts();
    FitSheetToProfile();
    OpenGroup();
    Frame();
    Caption(Tr("PENDENZA"), T[1]);
    Caption(Tr("RACCORDI"), T[2]);
    Text(x0 + 0.1, T[3] + 0.03, m_s.extraRow, th, 0, 16, true);
    Caption(Tr("QUOTA DI RIFERIMENTO"), H[0]);
    LayerCaptions();
    Caption(Tr("PARZIALI"), m_partialsRow);
    Caption(Tr("PROGRESSIVE"), m_progressivesRow);
    ScaleArrows(x0 + 4.0 * th, H[0] + 4.0 * th, th, 9.0 * th);
    if (m_in.axis.kind == 1) {
        Caption(Tr("ETTOMETRICHE"), m_hectometres);
        Caption(Tr("CURVATURE"), m_curvature);
        Caption(Tr("CIGLI"), m_crossfall);
        Hectometres(m_hectometres);
        // Both diagrams follow the plan alignment: without a path or crossfall nodes the two
        // rows stay empty.
        if (m_in.sections && m_in.sections->AxisPath() && m_in.sections->CrossfallForm()) {
            CurvatureDiagram(m_hectometres, m_curvature);
            CrossfallDiagram(m_curvature, m_crossfall);
        }
    }
    RoadGradeRows();
    // RoadBands makes the partials row D / 2 high, hence its top line here; the two must change
    // together.
    SectionColumns(m_partialsRow + D / 2.0, m_partialsRow, m_progressivesRow);
    Caption(Tr("SEZIONE"), H[1]);
    LayerTexts(true);
    ProfileLines();
    TerrainProfiles();
    CloseGroup();
}

// Needs a path, which DrawRoad checks. The clipped elements are all collected before any height is
// computed, because the scale depends on the whole range; onSheet then runs parallel to parts,
// index by index.
void TProfileSheet::CurvatureDiagram(double top, double bottom)
{
    const TPercors &path = *m_in.sections->AxisPath();
    struct TClipped {
        double x1, c1, x2, c2;
        QString label;
    };
    std::vector<TClipped> parts;
    TDiagramScale scale;
    for (int e = 0; e < path.Count(); ++e) {
        const TElemStradale *element = path.Element(e);
        if (!element)
            continue;
        TClipped p{element->StartProgressive(), 0, element->EndProgressive(), 0, element->ShortLabel().left(80)};
        // The curvature is read at the element's true ends, before clipping, so that the clip can
        // cut the straight line between them at the sheet's limits.
        p.c1 = element->CurvatureAt(p.x1) * N;
        p.c2 = element->CurvatureAt(p.x2) * N;
        if (!foundation::ClipSegmentToRange(p.x1, p.c1, p.x2, p.c2, m_minP, m_maxP))
            continue;
        scale.widen(p.c1, p.c2);
        parts.push_back(p);
    }
    scale.fit(top, bottom, 3.0 * t, t);
    Line(m_minP * M, scale.y(0), m_maxP * M, scale.y(0), 12);

    // The labels that fit along their element stay there; the upright words of the others are
    // laid out after them, element by element, each element's words as one block that moves
    // right rather than running into another label, or is left out when it finds no room.
    struct TOnSheet {
        double X1, Y1, X2, Y2;
        bool fits;          // the label runs along the element
        bool shown = false; // the words are written, the first one at x
        double x = 0;
        QStringList words;
    };
    std::vector<TOnSheet> onSheet;
    foundation::TSheetTextRow row;
    for (const TClipped &p : parts) {
        const double X1 = p.x1 * M, X2 = p.x2 * M, Y1 = scale.y(p.c1), Y2 = scale.y(p.c2);
        // The test allows one text height per character, measured along the sloping line: 12
        // characters at t = 0.2 need 2.4.
        const bool fits = p.label.size() * t <= foundation::Distance2D(foundation::TRpoint2D{X1, Y1}, foundation::TRpoint2D{X2, Y2});
        onSheet.push_back({X1, Y1, X2, Y2, fits, false, 0.0, {}});
        // The server centres the dimension's text, its measure and the label, on the element.
        if (fits) {
            // The measure gets room for eight more characters of 0.9 t, 1.44 at t = 0.2, and the
            // box is held to the element's horizontal span.
            const double w = std::min(foundation::SheetTextLength(p.label, t) + 8 * 0.9 * t, std::fabs(X2 - X1)), mid = (X1 + X2) / 2;
            row.Keep({mid - w / 2, std::min(Y1, Y2) - 0.1 * t, mid + w / 2, std::max(Y1, Y2) + t});
        }
    }
    const double step = t + 0.03;
    for (std::size_t e = 0; e < parts.size(); ++e) {
        TOnSheet &o = onSheet[e];
        if (o.fits)
            continue;
        foundation::ArrayDinamicoStringhe split;
        const int k = foundation::SplitString(parts[e].label, QStringLiteral(" "), split);
        // Centres k columns of width step on the element. From 10 to 12 with t = 0.2 and two
        // words, step is 0.23 and xw 10.77, so the words go to 11.00 and 11.23.
        const double xw = (o.X1 + o.X2 - k * step) / 2.0;
        // The negated comparison also turns away a NaN length. An element skipped here keeps shown
        // false, so the drawing loop writes no words for it.
        if (k <= 0 || !(k * step < foundation::Distance2D(foundation::TRpoint2D{xw, bottom}, foundation::TRpoint2D{o.X2, o.Y2})))
            continue;
        // Starts inside out, so that the first word's box replaces all four sides; k is at least 1
        // here.
        foundation::TSheetBox block{1e300, 1e300, -1e300, -1e300};
        for (int j = 1; j <= k; ++j) {
            o.words << split[j - 1];
            const foundation::TSheetBox b = foundation::SheetTextBox(xw + j * step, bottom + 0.03, split[j - 1], t, 90);
            block = {std::min(block.x0, b.x0), std::min(block.y0, b.y0), std::max(block.x1, b.x1), std::max(block.y1, b.y1)};
        }
        if (const std::optional<double> shift = row.Place(block, block.x1 - block.x0)) {
            o.shown = true;
            o.x = xw + step + *shift;
        }
    }

    // Starting on the zero line gives a first element with curvature a vertical step at its start.
    // Later steps join two elements where the curvature jumps between them.
    double previous = scale.y(0);
    for (std::size_t e = 0; e < parts.size(); ++e) {
        const TOnSheet &o = onSheet[e];
        QString label = parts[e].label;
        if (std::fabs(previous - o.Y1) > 1e-5)
            Line(o.X1, previous, o.X1, o.Y1, 16);
        if (!o.fits) {
            // The words stand upright on their own, so the dimension is handed blanks in place of
            // the label and does not repeat it.
            label = QStringLiteral(" ");
            for (qsizetype j = 0; o.shown && j < o.words.size(); ++j) {
                Text(o.x + static_cast<double>(j) * step, bottom + 0.03, o.words[j], t, 90);
                label += QLatin1Char(' ');
            }
        }
        int32_t h = 0;
        Check(m_in.cad->traccia_quotatura(o.X1, o.Y1, 0, o.X2, o.Y2, 0, QString(), label, t, 1.0, 0, false, m_s.decimals, 16, -2, 0, &h),
              "traccia_quotatura");
        previous = o.Y2;
    }
}

// Two neighbouring nodes give one straight stretch for each side, so fewer than two nodes leave
// just the zero line. A pair is stored even when clipping rejects it, which is why its flags are
// tested again before drawing.
void TProfileSheet::CrossfallDiagram(double top, double bottom)
{
    const ICrossfallNodes &nodes = *m_in.sections->CrossfallForm();
    struct TPair {
        bool left = false, right = false;
        double l[4], r[4]; // x1, c1, x2, c2
    };
    std::vector<TPair> pairs;
    TDiagramScale scale;
    // Turns a ratio into percent at the sheet's vertical scale: 0.025 becomes 2.5 * N, and endText
    // divides by N to write 2.5 again.
    const double k = 100.0 * N;
    for (int i = 0; i + 1 < nodes.NodeCount(); ++i) {
        const TCrossfallEntry a = nodes.NodeEntry(i), b = nodes.NodeEntry(i + 1);
        TPair p{false, false, {a.progressive, a.leftCrossfall * k, b.progressive, b.leftCrossfall * k},
                {a.progressive, a.rightCrossfall * k, b.progressive, b.rightCrossfall * k}};
        p.left = foundation::ClipSegmentToRange(p.l[0], p.l[1], p.l[2], p.l[3], m_minP, m_maxP);
        p.right = foundation::ClipSegmentToRange(p.r[0], p.r[1], p.r[2], p.r[3], m_minP, m_maxP);
        if (p.left)
            scale.widen(p.l[1], p.l[3]);
        if (p.right)
            scale.widen(p.r[1], p.r[3]);
        pairs.push_back(p);
    }
    scale.fit(top, bottom, 2.0 * t, t);
    Line(m_minP * M, scale.y(0), m_maxP * M, scale.y(0), 12);
    // The end texts of a row never run into each other: a text moves right by at most its own
    // width to clear the texts written before it, or is left out.
    foundation::TSheetTextRow row;
    const auto endText = [&](const char *side, double x, double c) {
        // The text goes on the side of its line that faces zero: a text height lower for a
        // positive value, directly above for the others.
        const double y = foundation::SignEps(c) == 1 ? scale.y(c) - t : scale.y(c);
        const QString text = Tr(side) + foundation::FloatToText2(c / N) + QLatin1Char('%');
        const foundation::TSheetBox box = foundation::SheetTextBox(x, y, text, t, 0);
        if (const std::optional<double> shift = row.Place(box, box.x1 - box.x0))
            Text(x + *shift, y, text, t, 0);
    };
    for (const TPair &p : pairs) {
        if (p.left) {
            Line(p.l[0] * M, scale.y(p.l[1]), p.l[2] * M, scale.y(p.l[3]), 16);
            endText("Sx=", p.l[2] * M, p.l[3]);
        }
        if (p.right) {
            Line(p.r[0] * M, scale.y(p.r[1]), p.r[2] * M, scale.y(p.r[3]), 27);
            // Where both sides end on the same value, one text is enough, so a lone "Sx=" stands
            // for the right side too. With N = 1, -2.5 on both sides gives one text, 2.5 and -2.5
            // give two.
            if (std::fabs(p.r[3] - p.l[3]) > 0.01)
                endText("Dx=", p.r[2] * M, p.r[3]);
        }
    }
}

void TProfileSheet::RoadGradeRows()
{
    const foundation::TlistSezione *g = FirstGradeLine();
    int i0 = 0, i1 = 0;
    if (!g || !VerticesInRange(*g, i0, i1))
        return;
    // Keeps the loop below count(); if this was the sole vertex in range, the loop does not run at
    // all.
    if (i1 == g->count())
        --i1;
    double lastText = -1e100;
    // Keeps the upright texts of the row apart, across vertices too, because lastText outlives
    // each call. With t = 0.2 and the last text at 10.00, a text meant for 10.10 goes to 10.23,
    // while one at 10.25 stays.
    const auto pushed = [&](double x) {
        if (x - lastText < t)
            x = lastText + t + 0.03;
        lastText = x;
        return x;
    };
    // The texts of the vertical curves, written once every line that crosses the "RACCORDI" row
    // is known.
    struct TCurveBlock {
        double x, proposed;
        QStringList texts;
    };
    std::vector<TCurveBlock> blocks;
    std::vector<double> crossing{x0, m_dataLeft, x1};
    for (int i = i0; i <= i1; ++i) {
        foundation::TSectionPoint v;
        g->GetItem(i, v);
        const double p = v.progressive, x = p * M;
        Text(pushed(x - 0.03), T[1] + 0.03, Num(p), t, 90);
        QString level = Num(v.elevation).trimmed();
        if (!level.startsWith(QLatin1Char('-')))
            level.prepend(QLatin1Char('+'));
        Text(pushed(x + t + 0.03), T[1] + 0.03, level, t, 90);
        GradeStretchTexts(i, T[1], T[3]);
        // The vertex line is broken between T[2] and T[1] to leave the "RACCORDI" row free for the
        // curve's texts; for that reason x is not among the crossing lines.
        Line(x, H[0], x, T[2], 16);
        Line(x, T[1], x, T[0], 16);
        double radius = 0, f = 0, tc = 0;
        g->VerticalCurveAt(i, radius, f, tc);
        // With so short a tangent the vertex counts as having no curve and gets neither tangent
        // lines nor texts.
        if (tc <= 0.1)
            continue;
        Line((p - tc) * M, H[0], (p - tc) * M, T[1], 16);
        Line((p + tc) * M, H[0], (p + tc) * M, T[1], 16);
        crossing.push_back((p - tc) * M);
        crossing.push_back((p + tc) * M);
        // A long curve starts its texts 2 D before the vertex, a short one just after its first
        // tangent line. With M = 0.1 and D = 1, tc = 30 gives x - 2 and tc = 15 gives x - 1.47.
        const double xt = tc * M > 2.0 * D ? x - 2.0 * D : (p - tc) * M + 0.03;
        blocks.push_back({x, xt,
                          {Tr("Prog.") + QLatin1Char(' ') + Num(p) + QStringLiteral(" m. "), QStringLiteral("Lv/2 = ") + Num(tc) + QStringLiteral(" m."),
                           QStringLiteral("R = ") + Num(radius) + QStringLiteral(" m. "), QStringLiteral("f = ") + Num(f) + QStringLiteral(" m. ")}});
    }
    // A block stays where the vertex puts it when no line crosses it and it keeps clear of the
    // blocks before it; otherwise it goes, of the places beside a line of the row that are
    // clear, to the one nearest its vertex. A row with no clear place keeps the block where the
    // vertex puts it.
    const double h = D / 5.0, step = D / 5.0 + D / 25.0, gap = 0.03;
    std::vector<foundation::TSheetBox> placed;
    const auto clear = [&](double left, double width) {
        if (left < m_dataLeft + gap - 1e-9 || left + width > x1 - gap + 1e-9)
            return false;
        // The small tolerance lets a block placed exactly one gap from a line, as the candidates
        // below are, pass in spite of rounding.
        for (double c : crossing)
            if (c > left - gap + 1e-9 && c < left + width + gap - 1e-9)
                return false;
        const foundation::TSheetBox box{left, T[2], left + width, T[1]};
        return std::none_of(placed.begin(), placed.end(), [&](const foundation::TSheetBox &b) { return foundation::SheetBoxesOverlap(b, box, gap); });
    };
    for (const TCurveBlock &b : blocks) {
        // What the texts show: their closing blanks take no room on the sheet.
        double width = 0;
        for (const QString &text : b.texts) {
            qsizetype shown = text.size();
            while (shown > 0 && text[shown - 1] == QLatin1Char(' '))
                --shown;
            width = std::max(width, foundation::SheetTextLength(text.left(shown), h));
        }
        double xt = b.proposed;
        if (!clear(xt, width)) {
            std::vector<double> candidates{b.x - width / 2.0};
            for (double c : crossing)
                candidates.insert(candidates.end(), {c + gap, c - gap - width});
            for (const foundation::TSheetBox &p : placed)
                candidates.insert(candidates.end(), {p.x1 + gap, p.x0 - gap - width});
            double best = 1e300;
            // The distance is taken between the block's centre and the vertex; on a tie the
            // earlier candidate stays.
            for (double c : candidates)
                if (clear(c, width) && std::fabs(c + width / 2.0 - b.x) < best - 1e-9) {
                    best = std::fabs(c + width / 2.0 - b.x);
                    xt = c;
                }
        }
        // Recorded even when no clear place was found, so that later blocks keep away from it.
        // Blocks already placed are not moved again.
        placed.push_back({xt, T[2], xt + width, T[1]});
        double y = T[2] + D / 25.0;
        for (const QString &text : b.texts) {
            Text(xt, y, text, h, 0);
            y += step;
        }
    }
}

// Must be called section by section in order, since the deck joins a pier to the one of the call
// just before; a section without a pier in between breaks the deck. In the network style the
// result tells only of a manhole, not of the pipe or trench.
bool TProfileSheet::Structure(int section, double x, double y, double shift, const TSimProfiloPlan &s)
{
    Q_UNUSED(y);
    const QString symbol = s.profileSymbol.trimmed();
    const bool manhole = s.hasSymbol && symbol == QLatin1String("POZZETTO_PROFILO1");
    if (manhole)
        Manhole(x, shift, s);
    if (m_in.style == TProfileStyle::Network) {
        PipeAndTrench(section, x, shift, s);
        return manhole;
    }
    const bool pier = s.hasSymbol && symbol == QLatin1String("PILAVIADOTTO");
    if (pier) {
        double a = s.widthA;
        // A pier is drawn at least one text height wide. With M = 0.1 and t = 0.2, a width of 1.5
        // would show as 0.15, so it is raised to 2.
        if (a * M < t)
            a = t / M;
        const double xl = x - a * M / 2.0, xr = xl + a * M;
        const double yF = (s.sideB - shift) * N, yP = (s.topLevel - shift) * N;
        Solid(xl, yP, xl, yF, xr, yF, xr, yP, 7);
        // The deck is a band 2 t thick hanging from the pier tops, from the left face of the
        // previous pier to the right face of this one.
        if (m_previousPier)
            Solid(m_pierLeft, m_pierTop, xr, yP, xr, yP - 2.0 * t, m_pierLeft, m_pierTop - 2.0 * t, 6);
        m_pierLeft = xl;
        m_pierTop = yP;
    }
    m_previousPier = pier;
    return manhole || pier;
}

} // namespace alignment
