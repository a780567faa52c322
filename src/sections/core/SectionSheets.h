// The printed drawings of a section (the cross section with its data table, the correlated view
// of a master section and its children, the ground and project sheet) as plain items, laid out
// in sheet centimetres. The section editor's window replays them through the CAD server.
#pragma once

#include "sections/core/SectionDrawing.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace sections {

class TSectionEditor;

// A sheet: one group (its items stored in it), then what follows the closed group (its move
// to the sheet position, the corner point of a printed drawing). drawn false: nothing to draw,
// the position stays.
struct TSheetDrawing {
    bool drawn = false;
    TGroupDrawing group;
    std::vector<TDrawItem> after;
    // The sheet position once the sheet is placed.
    double nextX = 0.0;
    double nextY = 0.0;
};

// Extents and title position shared by the drawings of a master section and its children.
struct TCorrelatedExtents {
    double Xmax = -1e300;
    double Zmax = -1e300;
    double Xmin = 1e300;
    double Zmin = 1e300;
    double TitleTop = 0.0;
};

// The road template mounted on the section, as far as the drawings need it: present when the
// editor is linked to a templates archive, the family is "STANDARD" and the number above 0;
// the value is the wall foundation height of that template.
using TMountedWallFoundation = std::optional<double>;

// Texts reach the server cut to their first 80 characters.
QString SheetText(const QString &text);
// Level of the datum line under the least level: R(zMin - 0.5) - 1 / ky, R to the nearest
// integer with halves to even.
double DatumLevel(double zMin, double ky);

// Item builders of the section editor's drawing routines (all stored, on CAD layer 16 unless
// the routine says otherwise).
TDrawItem LevelSymbolItem(const TSectionEditor &editor, double x, double y, double level, double scale);
std::vector<TDrawItem> TextRowItems(double &y, double x, double height, double width, const QStringList &texts);
std::vector<TDrawItem> VerticalTagItems(const QString &text, double x, double y, double s);
std::vector<TDrawItem> ScaleArrowItems(const TSectionEditor &editor, double length, double height, double y, double x);
// Solids of the cut (CAD layer 7, or the layer of b when b is above 1) and fill (14) stretches
// between layers a and b; none when either layer is missing.
std::vector<TDrawItem> AreaSolidItems(TSectionEditor &editor, int a, int b);

// The current section as a cross section with its data table: mode 0 runs the section's
// recorded commands, mode 1 fills the area pairs instead. The sheet's lower-left corner goes to
// (x, y); a coordinate at or below -1e-10 stays where it is. Nothing with fewer than two
// points in the point rows or without any vertex to lay the sheet out.
TSheetDrawing CrossSectionSheet(TSectionEditor &editor, double x, double y, int mode, double marginLeft, double marginBottom,
                                const TMountedWallFoundation &walls);

// The current section's part of a correlated drawing, into the group the caller opened: draw
// false only widens the shared extents. A master section (not in the executive view) lays out
// the datum, table and frame; a child draws into them.
std::vector<TDrawItem> CorrelatedSectionItems(TSectionEditor &editor, TCorrelatedExtents &extents, bool draw,
                                              const TMountedWallFoundation &walls);

// The current section as a sheet of ground and project with a data table of fixed rows.
TSheetDrawing SectionSheet(TSectionEditor &editor, double x, double y);

} // namespace sections
