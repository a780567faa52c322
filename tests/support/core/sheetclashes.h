// A drawn sheet looked at as a reader does: every text takes the box the engine gives it (0.9 h a
// character, h high, 0.1 h under the baseline; closing blanks leave no mark), and none may be
// crossed by a line or run into another text. Sheets are checked from the records they hand to the server.
#pragma once

#include "foundation/core/SheetTextRow.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace testsupport {

struct TSheetText {
    double x = 0, y = 0;
    QString text;
    double height = 0, rotation = 0;
    // The box of what the text shows: closing blanks leave no mark.
    foundation::TSheetBox box() const
    {
        qsizetype shown = text.size();
        while (shown > 0 && text[shown - 1] == QLatin1Char(' '))
            --shown;
        return foundation::SheetTextBox(x, y, text.left(shown), height, rotation);
    }
};

struct TSheetSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Whether the segment passes through the inside of the box (touching its edge is not crossing).
inline bool SegmentCrossesBox(const TSheetSegment &s, const foundation::TSheetBox &b)
{
    constexpr double eps = 1e-9;
    double t0 = 0, t1 = 1;
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.x1 - (b.x0 + eps), (b.x1 - eps) - s.x1, s.y1 - (b.y0 + eps), (b.y1 - eps) - s.y1};
    for (int k = 0; k < 4; ++k) {
        if (std::fabs(p[k]) < 1e-15) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Every text crossed by a line or running into another text, one line each; empty when the
// sheet reads clean. With checked, only the first checked texts are looked at (against every
// line and every other text).
inline QStringList SheetClashes(const std::vector<TSheetText> &texts, const std::vector<TSheetSegment> &lines,
                                std::size_t checked = static_cast<std::size_t>(-1))
{
    QStringList out;
    const auto name = [](const TSheetText &t) { return QStringLiteral("\"%1\" at (%2, %3)").arg(t.text).arg(t.x).arg(t.y); };
    for (std::size_t a = 0; a < texts.size() && a < checked; ++a) {
        const foundation::TSheetBox box = texts[a].box();
        for (const TSheetSegment &l : lines)
            if (SegmentCrossesBox(l, box))
                out << name(texts[a]) + QStringLiteral(" crossed by the line (%1, %2) - (%3, %4)").arg(l.x1).arg(l.y1).arg(l.x2).arg(l.y2);
        for (std::size_t b = a + 1; b < texts.size(); ++b)
            if (foundation::SheetBoxesOverlap(box, texts[b].box()))
                out << name(texts[a]) + QStringLiteral(" runs into ") + name(texts[b]);
    }
    return out;
}

// The numbers of a recorded call after its quoted texts.
inline std::vector<double> RecordedNumbers(const QString &call)
{
    std::vector<double> out;
    const QString args = call.mid(call.lastIndexOf(u'"') + 1);
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?"));
    for (auto it = number.globalMatch(args); it.hasNext();)
        out.push_back(it.next().captured(0).toDouble());
    return out;
}

// The texts and lines of a recorded call log (traccia_Testo, traccia_retta).
inline void RecordedSheet(const QStringList &calls, std::vector<TSheetText> &texts, std::vector<TSheetSegment> &lines)
{
    for (const QString &c : calls) {
        if (c.startsWith(QLatin1String("traccia_Testo("))) {
            const QStringList head = c.mid(14).split(u',');
            const std::vector<double> n = RecordedNumbers(c); // height, rotation, ..., after the text
            if (head.size() < 2 || n.size() < 2)
                continue;
            texts.push_back({head[0].toDouble(), head[1].toDouble(), c.section(u'"', 1, 1), n[0], n[1]});
        } else if (c.startsWith(QLatin1String("traccia_retta("))) {
            const std::vector<double> n = RecordedNumbers(c);
            if (n.size() >= 6)
                lines.push_back({n[0], n[1], n[3], n[4]});
        }
    }
}

} // namespace testsupport
