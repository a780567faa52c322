// Form preparation and grid helpers.
#include "foundation/widgets/FormUtils.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/widgets/StringGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QVariant>

namespace foundation {

namespace {
// A widget without the property yields 0, which AlignPanelToGridColumns takes as not yet numbered.
int tagOf(const QWidget *w)
{
    return w->property("Tag").toInt();
}
} // namespace

void PrepareForm(QWidget *form)
{
    ReleaseSpeedButtonGlyphs(form);
    drawing::TranslateForm(form);
}

void ReleaseSpeedButtonGlyphs(QWidget *)
{
}

void DrawTranslatedCell(QPainter &painter, const TStringGrid &grid, int col, int row, const QRect &rect)
{
    // The caller gets its own pen and font back with restore.
    painter.save();
    painter.fillRect(rect, grid.palette().button());
    painter.setPen(grid.palette().buttonText().color());
    painter.setFont(grid.font());
    painter.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     drawing::TranslateText(grid.Cells(col, row)));
    painter.restore();
}

void AlignPanelToGridColumns(const TStringGrid &grid, QWidget &panel)
{
    const QList<QWidget *> controls = panel.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    if (grid.ColCount() == 0 || controls.isEmpty())
        return;
    // The property marks the scroll connection as made: later calls, those from the lambda
    // included, add no second one. The panel is the connection's context, so destroying it ends
    // the calls.
    if (!panel.property("alignedToGrid").isValid()) {
        panel.setProperty("alignedToGrid", QVariant::fromValue(static_cast<QObject *>(const_cast<TStringGrid *>(&grid))));
        QObject::connect(grid.horizontalScrollBar(), &QScrollBar::valueChanged, &panel,
                         [&grid, &panel] { AlignPanelToGridColumns(grid, panel); });
    }
    int next = 1;
    // Each round numbers the leftmost control still at 0: left edges 200, 10 and 90 get 3, 1 and
    // 2. Once none is left at 0, later calls stop in the first round, so the order first found
    // holds after controls have moved.
    for (qsizetype round = 0; round < controls.size(); ++round) {
        QWidget *leftmost = nullptr;
        for (QWidget *c : controls) {
            if (tagOf(c) != 0 || qobject_cast<QProgressBar *>(c))
                continue;
            if (!leftmost || c->x() < leftmost->x())
                leftmost = c;
        }
        if (!leftmost)
            break;
        leftmost->setProperty("Tag", next++);
    }
    for (QWidget *c : controls) {
        const int t = tagOf(c);
        // A negative number or one past the last column leaves the control where it is.
        if (t < 1 || t > grid.ColCount())
            continue;
        // Through screen coordinates, so the panel may sit anywhere under the grid.
        const QRect cell = grid.CellRect(t - 1, 0);
        const int left = panel.mapFromGlobal(grid.mapToGlobal(cell.topLeft())).x();
        c->setGeometry(left, c->y(), cell.width() + 1, c->height());
    }
}

// setParent hides the form, so a caller that wants it on screen has to show it afterwards. The old
// window type bits are cleared before Qt::Tool goes in; the other flags stay.
void SetExplicitPopupParent(QWidget *form, QWidget *mainForm)
{
    if (!form)
        return;
    // An owned tool window: the window manager keeps it above its owner, which may be
    // maximised and clicked in, and it has no task-bar entry of its own.
    form->setParent(mainForm, (form->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
}

} // namespace foundation
