#pragma once

// Texts laid out along a row of a drawn sheet (data tables, diagram bands): the box a text takes
// on the sheet, and a row that shifts a text to the right, or leaves it out, rather than letting
// it run into a text placed before it.
#include <QString>

#include <optional>
#include <vector>

namespace foundation {

// An axis-aligned box in sheet units.
struct TSheetBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The length of a text of height h on a sheet: the drawing engine's texts take about 0.9 h per
// character.
double SheetTextLength(const QString &text, double height);

// The box of a text whose baseline starts at (x, y), turned by rotation degrees counter-clockwise
// about that point: the engine's capitals stand h high on the baseline, and the box reaches
// 0.1 h below it for what hangs under the line.
TSheetBox SheetTextBox(double x, double y, const QString &text, double height, double rotation);

// Whether two boxes come closer than gap to each other.
bool SheetBoxesOverlap(const TSheetBox &a, const TSheetBox &b, double gap = 0.0);

class TSheetTextRow {
public:
    explicit TSheetTextRow(double gap = 0.02) : m_gap(gap) {}

    // A box that stays where it is (a line label, a text drawn by someone else); later texts keep
    // clear of it.
    void Keep(const TSheetBox &box) { m_placed.push_back(box); }

    // The smallest shift to the right, at most maxShift and the gap, that keeps the box clear of
    // every box placed so far; the box is placed there. Empty when no such shift exists (the text is left
    // out and nothing is placed).
    std::optional<double> Place(const TSheetBox &box, double maxShift);

private:
    double m_gap;
    std::vector<TSheetBox> m_placed;
};

} // namespace foundation
