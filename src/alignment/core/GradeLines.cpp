/*
 * Reads and writes grade lines and other numbered rows in the sections of an ini file, and
 * computes what is drawn or checked from them. A section holds its row count under NUMERO and its
 * cells under keys made of heading and row; readers first settle the count, then fetch cell by
 * cell, noting damage in the file object as they go. The remaining functions work on data already
 * loaded: key points and minimum radius of vertical curves, the frame of a profile, and crossfalls
 * between nodes.
 */
#include "alignment/core/GradeLines.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/mie_routine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace alignment {

namespace {
QString tr(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

const QString kCrLf = QStringLiteral("\r\n");

QString key(const QString &heading, int row);

// A stored count read as text ("0" when missing), bounded by the rows the section really holds:
// a count beyond the section's keys, or rows at the end of which no key is left (a file cut
// short), is damage, noted, and reads as the rows that are there, never as invented rows of 0.
int storedCount(foundation::TBigIniFile &ini, const QString &section, const QStringList &headings)
{
    const QString text = ini.ReadString(section, QStringLiteral("NUMERO"), QStringLiteral("0"));
    std::int32_t n = 0;
    // A count that is no number, or is negative, reads as no rows; it is noted as damage unless
    // blank.
    if (!foundation::TextToInt(text.trimmed(), n) || n < 0) {
        if (!text.trimmed().isEmpty())
            ini.NoteDamage(section, QStringLiteral("NUMERO"), text.left(40));
        return 0;
    }
    QStringList keys;
    ini.ReadSection(section, keys);
    // A row needs at least one key, so the number of keys bounds the search before any row is
    // looked up. With NUMERO = 1000000 and two full rows of five cells, the section has 11 keys:
    // the search starts at 11 and steps down to 2.
    int held = std::min<int>(n, static_cast<int>(keys.size()));
    auto rowHeld = [&](int r) {
        const QStringList *lines = nullptr;
        for (const QString &h : headings)
            if (ini.FindKey(section, key(h, r), lines, false) >= 0)
                return true;
        return false;
    };
    // Only rows missing at the end are dropped. A gap before the last row that has a key stays
    // within the count, and its cells read as defaults.
    while (held > 0 && !rowHeld(held))
        --held;
    if (held < n)
        ini.NoteDamage(section, QStringLiteral("NUMERO"),
                       text.trimmed() + QStringLiteral(" (") + tr("righe presenti") + QStringLiteral(": ")
                           + QString::number(held) + u')');
    return held;
}

QString key(const QString &heading, int row)
{
    // Rows count from 1, so the third progressive is under PROG@3.
    return heading + u'@' + QString::number(row);
}

// A stored cell as the grids may hold it: a text beyond the room of a cell is damage, cut and
// noted; a number that is there but no finite number ("nan", "inf", "1e999") is noted and
// answers false (its text stays for the user to mend).
bool readStoredCell(foundation::TBigIniFile &ini, const QString &section, const QString &k, bool numeric,
                    const QString &defaultText, QString &cell)
{
    cell = ini.ReadString(section, k, defaultText);
    // The cut comes before the number check, so what is checked is the text the caller receives.
    if (cell.size() > kStoredCellRoom) {
        ini.NoteDamage(section, k, cell.left(20) + QStringLiteral("... (") + QString::number(cell.size()) + u')');
        cell.truncate(kStoredCellRoom);
    }
    if (!numeric)
        return true;
    const QString trimmed = foundation::TrimControls(cell);
    double value = 0.0;
    // A blank cell passes as a number. The check works on a trimmed copy; the cell itself keeps
    // its blanks.
    if (trimmed.isEmpty() || (foundation::TryTextToFloat(trimmed, value) && std::isfinite(value)))
        return true;
    ini.NoteDamage(section, k, cell);
    return false;
}

bool numericHeading(const QString &heading)
{
    // The texts of the grids: a comment, a node's kind ("Nodo", "Utente") and the row number.
    return heading != QStringLiteral("COMMENTO") && heading != QStringLiteral("TIPO NODO") && heading != QStringLiteral("No");
}
} // namespace

bool ProgressiveInSequence(double p, std::optional<double> previous, std::optional<double> next)
{
    // An absent neighbour sets no limit, as at either end of a line. A distance of just the margin
    // is accepted.
    if (previous && p < *previous + kProgressiveMargin)
        return false;
    if (next && p > *next - kProgressiveMargin)
        return false;
    return true;
}

QList<QStringList> ReadStoredRows(foundation::TBigIniFile &ini, const QString &section, const QStringList &headings)
{
    QList<QStringList> rows;
    const int n = storedCount(ini, section, headings);
    for (int r = 1; r <= n; ++r) {
        QStringList cells;
        QString cell;
        for (const QString &h : headings) {
            // The answer is ignored on purpose of the grid: a refused number stays as text in its
            // cell and the row is kept, whereas ReadGradeLine leaves such a row out.
            readStoredCell(ini, section, key(h, r), numericHeading(h), QStringLiteral("0"), cell);
            cells << cell;
        }
        rows << cells;
    }
    return rows;
}

void WriteStoredRows(foundation::TBigIniFile &ini, const QString &section, const QStringList &headings,
                     const QList<QStringList> &rows)
{
    // Erasing first removes rows beyond the new count, which would otherwise linger when the list
    // gets shorter. With no rows the section stays absent, and storedCount reads that as 0.
    ini.EraseSection(section);
    if (rows.isEmpty())
        return;
    ini.WriteString(section, QStringLiteral("NUMERO"), QString::number(rows.size()));
    // A row shorter than the headings is filled with empty cells; cells beyond the headings are
    // not written.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headings.size(); ++c)
            ini.WriteString(section, key(headings[c], r + 1), c < rows[r].size() ? rows[r][c] : QString());
}

QString GradeLineSection(const QString &axis, const QString &layer)
{
    // AxisNames.cpp builds its pattern through this function, so the register follows the format
    // used here.
    return axis + u'@' + layer;
}

const QStringList &GradeLineHeadings()
{
    // ReadGradeLine picks its columns by position, so the order is part of the contract: 1
    // comment, 2 progressive, 3 level, 4 radius.
    static const QStringList h{QStringLiteral("No"), QStringLiteral("COMMENTO"), QStringLiteral("PROG"), QStringLiteral("QUOTA"),
                               QStringLiteral("RAGGIO")};
    return h;
}

void ReadGradeLine(foundation::TBigIniFile &ini, const QString &section, foundation::TlistSezione &list)
{
    const QStringList &h = GradeLineHeadings();
    const int n = storedCount(ini, section, h);
    // Vertices are appended in stored order; whatever the list already holds is kept.
    for (int r = 1; r <= n; ++r) {
        foundation::TSectionPoint p;
        QString name, progressive, radius, elevation;
        readStoredCell(ini, section, key(h[1], r), false, QString(), name);
        // A vertex with a refused number is left out rather than put at 0; each refused number
        // is noted.
        const bool progressiveOk = readStoredCell(ini, section, key(h[2], r), true, QStringLiteral("0"), progressive);
        // All three numbers are read before any is tested, since a short-circuited test would
        // leave later damage in the same row unnoted.
        const bool radiusOk = readStoredCell(ini, section, key(h[4], r), true, QStringLiteral("0"), radius);
        const bool elevationOk = readStoredCell(ini, section, key(h[3], r), true, QStringLiteral("0"), elevation);
        if (!progressiveOk || !radiusOk || !elevationOk)
            continue;
        p.name = name.left(foundation::kSectionPointTextMax);
        p.progressive = foundation::TextToFloat(progressive);
        p.radius = foundation::TextToFloat(radius);
        p.elevation = foundation::TextToFloat(elevation);
        p.flag = 1;
        list.AddItem(p);
    }
}

TStoredGradeLevel StoredGradeLevelAt(foundation::TBigIniFile &ini, const QString &axis, const QString &layer, double progressive)
{
    TStoredGradeLevel answer;
    foundation::TlistSezione line;
    ReadGradeLine(ini, GradeLineSection(axis, layer), line);
    // Tells a line without usable vertices from one that gives no level at this progressive: the
    // first has both flags false, the second only reached. The level is 0 in both cases.
    answer.exists = line.count() > 0;
    answer.reached = answer.exists && line.ElevationWithCurvesAt(answer.level, progressive);
    if (!answer.reached)
        answer.level = 0.0;
    return answer;
}

QString CrossfallSection(const QString &axis)
{
    return QStringLiteral("NODICIGLI@") + axis;
}

const QStringList &CrossfallHeadings()
{
    // The first two headings are among the texts known to numericHeading; the other three are
    // checked as numbers by ReadStoredRows.
    static const QStringList h{QStringLiteral("No"), QStringLiteral("TIPO NODO"), QStringLiteral("PROG"), QStringLiteral("Pend. sx"),
                               QStringLiteral("Pend. dx")};
    return h;
}

bool CurveKeyPoints(const foundation::TlistSezione &line, int a, TCurveKeyPoints &points)
{
    const int n = line.count();
    if (a < 1 || a > n)
        return false;
    foundation::TSectionPoint v;
    line.GetItem(a, v);
    const TRpoint vertex{v.progressive, v.elevation, 0.0};
    // Three coincident points are the answer for an end vertex or one without a usable curve, so
    // true does not by itself mean that there is an arc.
    points = {vertex, vertex, vertex};
    if (a == 1 || a == n)
        return true;
    double R = 0, m = 0, T = 0;
    line.VerticalCurveAt(a, R, m, T);
    if (R <= 0.01 || T < 0.01)
        return true;
    auto tangentOf = [&](int b) {
        double r = 0, mm = 0, t = 0;
        line.VerticalCurveAt(b, r, mm, t);
        return t;
    };
    foundation::TSectionPoint before, after;
    line.GetItem(a - 1, before);
    line.GetItem(a + 1, after);
    // End vertices have no curve, so a neighbour takes up tangent length only when it is an inner
    // vertex.
    const double tb = a - 1 >= 2 ? tangentOf(a - 1) : 0.0;
    const double ta = a + 1 <= n - 1 ? tangentOf(a + 1) : 0.0;
    // The tangents of adjacent curves may touch but not overlap. With vertices 100 apart and a
    // neighbour's tangent of 50, a tangent of 60 fails, since only 50 is free. The points then
    // still hold the vertex.
    if (v.progressive - before.progressive - tb < T || after.progressive - v.progressive - ta < T)
        return false;
    double z1 = 0, z3 = 0;
    if (!line.ElevationAt(z1, v.progressive - T))
        return false;
    if (!line.ElevationAt(z3, v.progressive + T))
        return false;
    points.start = {v.progressive - T, z1, 0.0};
    // The middle of the curve lies off the vertex by m, whose sign carries the direction.
    points.middle = {v.progressive, v.elevation + m, 0.0};
    points.end = {v.progressive + T, z3, 0.0};
    return true;
}

TRadiusCheck MinimumCurveRadius(int n, double p0, double z0, double p1, double z1, double p2, double z2,
                                const TStoppingDistance &stopping)
{
    TRadiusCheck out;
    out.report = tr("CALCOLO RACCORDO Vertice") + QStringLiteral(": ") + QString::number(n) + kCrLf;
    const QString impossible = tr("IMPOSSIBILE VERIFICARE RACCORDO");
    const double d1 = p1 - p0, d2 = p2 - p1;
    // Distances under 1, which include vertices out of order, are refused before they divide the
    // level differences.
    if (d1 < 1 || d2 < 1) {
        out.report += impossible;
        return out;
    }
    // Slopes are ratios, not percent. Levels 0, 4 and 2 at steps of 100 give 0.04 and -0.02, so di
    // = -0.06: negative is a crest, positive a sag.
    const double i1 = (z1 - z0) / d1, i2 = (z2 - z1) / d2, di = i2 - i1;
    if (std::fabs(di) < 1e-4) {
        out.report += tr("Delta pendenza troppo piccola") + QStringLiteral(" (%): ") + foundation::FloatToText2(100 * di) + kCrLf +
                      impossible;
        return out;
    }
    int speed = 0;
    // The steeper of the two grades is passed as a descent, whichever way it runs. The call also
    // fills in the speed; without a function both stay 0 and the minimum falls back to rsag alone.
    const double D = stopping ? stopping(-std::max(std::fabs(i1), std::fabs(i2)), p1, speed) : 0.0;
    const double V = std::nearbyint(static_cast<double>(speed));
    // Dividing twice by 3.6 turns km/h squared into m/s squared: at 60 km/h, 3600 / 12.96 / 0.6
    // gives 463.
    const double rkin = std::nearbyint(V * V / 3.6 / 3.6 / 0.6);
    const double adi = std::fabs(di);
    double rsag = 0, K = 0;
    if (di < 0) {
        rsag = 20;
        K = 1.2 + 2 * std::sqrt(0.11);
    } else {
        rsag = 40;
        K = 0.5 + D * std::sin(std::numbers::pi / 180.0);
    }
    double rvis = D * D / (2 * K);
    // The first formula holds while the curve, about adi times the radius long, is no shorter than
    // the stopping distance. On a crest with D = 70 and adi = 0.06 the radius is 1314.9 and the
    // curve 78.9 long, so it stands. With adi = 0.02 the curve is only 26.3, and the second
    // formula turns negative: sight sets no limit.
    if (D > adi * rvis)
        rvis = (2 / adi) * (D - K / adi);
    // Goes up to the next ten, 1314.9 to 1320, and an exact multiple goes up a further ten. A
    // radius not above rsag counts as 0 and is reported so.
    rvis = rvis > rsag ? (std::trunc(rvis / 10) + 1) * 10 : 0.0;
    out.minimum = std::max({rsag, rkin, rvis});
    auto line = [&](const char *label, const QString &unit, const QString &value) {
        out.report += tr(label) + unit + value + kCrLf;
    };
    auto whole = [](double x) { return foundation::FloatToTextN(0, std::nearbyint(x)); };
    line("Delta pendenza", QStringLiteral(" (%): "), foundation::FloatToText2(100 * di));
    line("Velocità veicolo", QStringLiteral(" (km/h): "), whole(V));
    line("Distanza di arresto", QStringLiteral(" (m): "), whole(D));
    line("Raggio limite sagoma veicolo", QStringLiteral("  (m): "), whole(rsag));
    line("Raggio limite cinematico", QStringLiteral(" (v^2/0.6)  (m): "), whole(rkin));
    line("Raggio minimo visibilità e arresto", QStringLiteral("  (m): "), whole(rvis));
    line("Raggio Minimo", QStringLiteral(" (m): "), whole(out.minimum));
    return out;
}

void TProfileFrame::take(double x, double y)
{
    minProg = std::min(minProg, x);
    maxProg = std::max(maxProg, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

TProfileFrame RoundedProfileFrame(TProfileFrame f)
{
    // A frame that took no point gets fixed limits, so that there is still something to draw on.
    if (!f.touched())
        f = {0.0, 100.0, 0.0, 5.0};
    f.minY = std::trunc(f.minY - 0.5);
    f.maxY = std::trunc(f.maxY + 0.5);
    // Truncation can bring both limits together, as with a flat profile at 0.2, where both become
    // 0; the height is then made 1 so that it is never zero.
    if (std::fabs(f.maxY - f.minY) < 0.5)
        f.maxY = f.minY + 1;
    // Progressives widen to whole numbers: 12.3 to 12.7 becomes 12 to 13. Limits already whole
    // land on a tie and go to the even side, so a maximum of 250 stays and 251 becomes 252.
    f.minProg = std::nearbyint(f.minProg - 0.5);
    f.maxProg = std::nearbyint(f.maxProg + 0.5);
    return f;
}

TCrossfallEntry CrossfallAt(const std::vector<TCrossfallEntry> &nodes, double x)
{
    TCrossfallEntry out;
    out.progressive = x;
    if (nodes.size() < 2)
        return out;
    // Needs the nodes in ascending progressive. The tolerance of 0.005 lets a point just past the
    // last node still find it, instead of falling outside.
    const auto it = std::partition_point(nodes.begin(), nodes.end(),
                                         [x](const TCrossfallEntry &e) { return e.progressive < x - 0.005; });
    if (it == nodes.end())
        return out;
    // Before the first node its entry is returned whole, with the node's own progressive rather
    // than x.
    if (it == nodes.begin())
        return nodes.front();
    const TCrossfallEntry &a = *(it - 1), &b = *it;
    const double d = b.progressive - a.progressive;
    // Nodes that practically coincide would divide by almost zero, so the later one is taken as it
    // is.
    if (foundation::SignMm(d) == 0 || std::fabs(d) < kProgressiveMargin)
        return b;
    // Between -2.5 at 100 and 2.5 at 200, x = 160 gives t = 0.6 and a crossfall of 0.5.
    const double t = (x - a.progressive) / d;
    out.leftCrossfall = a.leftCrossfall + t * (b.leftCrossfall - a.leftCrossfall);
    out.rightCrossfall = a.rightCrossfall + t * (b.rightCrossfall - a.rightCrossfall);
    return out;
}

std::vector<TDefaultNode> DefaultCrossfallNodes(const std::vector<TCrossfallEntry> &table)
{
    std::vector<TDefaultNode> out;
    double last = -10;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double p = table[i].progressive;
        // The distance is measured from the last entry kept, not the last one seen: progressives
        // 0, 1, 2, 2.5 and 5 keep 0, 2.5 and 5. The first entry is kept whatever its progressive.
        if (i == 0 || p > last + 2) {
            last = p;
            // Numbered as the grid shows them, one after the other, not by their place in the
            // table (which left gaps where entries were skipped).
            out.push_back({static_cast<int>(out.size()) + 1, table[i]});
        }
    }
    return out;
}

} // namespace alignment
