// What every editor form does when it is created and when its grids draw.
#pragma once

#include <QRect>

class QPainter;
class QWidget;

namespace foundation {

class TStringGrid;

// ReleaseSpeedButtonGlyphs, then the form's translation.
void PrepareForm(QWidget *form);
// Nothing to do: Qt icons hold no system handles a form would have to give back.
void ReleaseSpeedButtonGlyphs(QWidget *form);
// Fills the rectangle and draws the translation of the cell's text 2 pixels right of and below
// its top-left corner.
void DrawTranslatedCell(QPainter &painter, const TStringGrid &grid, int col, int row, const QRect &rect);
// Keeps the controls of a panel under the grid's columns: on the first call the controls whose
// "Tag" property is 0 (progress bars apart) are numbered from 1 by their left edge; a control
// numbered t (1 <= t <= columns) is moved under column t - 1 and given that column's width with
// its grid line. The panel places its controls itself (no layout). From the first call on the
// controls follow the grid's horizontal scrolling, so a control under a column scrolled out of
// sight comes back with it; the panel's "alignedToGrid" property names the grid.
void AlignPanelToGridColumns(const TStringGrid &grid, QWidget &panel);
// The form becomes a tool window owned by the main form: it stays above it.
void SetExplicitPopupParent(QWidget *form, QWidget *mainForm);

} // namespace foundation
