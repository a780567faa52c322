// Rows dragged from one editor's grid to another's: the source grid's object name, the class
// name of the window holding it and its rows, carried in a MIME type of our own. A target takes
// a drop only from the grids it knows, by those two names.
#pragma once

#include <QString>
#include <vector>

class QMimeData;

namespace foundation {

// The MIME type of dragged rows.
inline constexpr char kGridRowsMime[] = "application/x-terravox-grid-rows";

struct TDraggedRows {
    QString gridName;   // object name of the source grid
    QString windowName; // class name of the window holding it ("TFormBattute", ...)
    std::vector<int> rows; // the source grid's rows (data from 1), ascending
};

QMimeData *EncodeDraggedRows(const TDraggedRows &rows);
// False when the data holds no dragged rows or they are damaged.
bool DecodeDraggedRows(const QMimeData *data, TDraggedRows &rows);
// Rows dragged from the points book's grid (by the names IPointsBook gives); false for any
// other drag.
bool DecodePointsBookRows(const QMimeData *data, TDraggedRows &rows);

} // namespace foundation
