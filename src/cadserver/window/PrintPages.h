// The arithmetic of printing a drawing on paper: scales, pages, paper layers and file names.
// Paper is measured in tenths of a millimetre; a plot scale is centimetres of paper per drawing
// unit, 0 meaning "fit the drawing to the page".
#pragma once

#include "drawing/core/cadWcp.h"

#include <QString>
#include <cstdint>

namespace kelvast {

// Below this a plot scale counts as none (the drawing is fitted to the page).
inline constexpr double kNoPlotScale = 1e-10;
// More pages than this are not sent to the printer.
inline constexpr int64_t kMaxPrintPages = 1000;

// The value the scale list writes into the millimetres field, for the list entry `scaleIndex`
// (0 custom, 1 fit, from 2 "1:N") with the text `scaleText` and the drawing unit `unitIndex`
// (0 m., 1 dm., 2 cm., 3 mm.). False while no unit is chosen or the denominator is unreadable.
bool ScaleChoiceValue(int scaleIndex, const QString &scaleText, int unitIndex, double &value);

// A decimal number typed by the user ("." or ","), blanks around it allowed.
bool ReadDecimal(const QString &text, double &value);

// The pages a drawing of `width` x `height` units needs at the plot scale on a printable area of
// horzSizeMm x vertSizeMm. One column and one row unless tiled with a scale; a drawing exactly n
// pages wide takes n + 1 columns, as the printer always did.
struct TPageGrid {
    double pageWidth = 0;  // drawing units
    double pageHeight = 0; // drawing units
    int64_t columns = 1;
    int64_t rows = 1;
    int64_t count() const { return columns * rows; }
};
TPageGrid PageGrid(double plotScale, int horzSizeMm, int vertSizeMm, double width, double height, bool tiled);

// The source layers as they go on paper: solid pens twice as wide; in black and white every pen
// and fill black; in colour white and the colours just below it (and anything above white) black.
void PreparePrintLayers(const drawing::TLayerTable &source, drawing::TLayerTable &out, bool colour);

// The name a page picture is written under: the extension becomes ".EMF".
QString EmfFileName(const QString &name);

// Tractor paper: the length in tenths of a millimetre that holds the drawing at the plot scale
// in the given orientation, with 3 cm to spare.
int32_t TractorPaperLength(double plotScale, double width, double height, bool portrait);

} // namespace kelvast
