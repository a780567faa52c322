/*
 * Closes a constraints editor in two steps: one settles whether to save, the other acts on the
 * answer and releases the CAD and the points book only if no save failed.
 */
#include "terrain/forms/ConstraintEditors.h"

#include "foundation/core/IPointsBook.h"
#include "foundation/widgets/GridEditor.h"

#include <QApplication>
#include <QScopeGuard>

namespace terrain {

foundation::TSaveAnswer AskSaveConstraints(foundation::TGridEditor &editor, bool locked, const QString &fileName, bool rowsModified,
                                           const foundation::IPointsBook *book)
{
    const bool changed = rowsModified || (book && book->PointBookModified());
    // A locked or unnamed file gives Discard even when rows have changed.
    if (locked || fileName.isEmpty() || !changed)
        return foundation::TSaveAnswer::Discard;
    return editor.AskSaveChanges();
}

bool CloseConstraintsEditor(foundation::TSaveAnswer answer, foundation::TGridEditor &editor, foundation::IPointsBook *book,
                            const std::function<void()> &save)
{
    const bool saved = foundation::SaveOnAnswer(answer, [] { return true; }, [&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor even when a save throws.
        auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        if (book)
            book->SavePointBook();
        // The sweep comes before save, which writes the rows that remain.
        editor.SweepBlankRows();
        save();
    });
    if (!saved)
        return false;
    editor.ReleaseCad();
    if (book)
        book->ShowPointBook(false);
    return true;
}

} // namespace terrain
