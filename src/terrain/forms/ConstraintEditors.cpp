#include "terrain/forms/ConstraintEditors.h"

#include "foundation/core/IPointsBook.h"
#include "foundation/widgets/GridEditor.h"

#include <QApplication>
#include <QScopeGuard>

namespace terrain {

void SaveConstraintsOnClose(foundation::TGridEditor &editor, bool locked, const QString &fileName, foundation::IPointsBook *book,
                            const std::function<void()> &save)
{
    if (locked || fileName.isEmpty() || !editor.AskSaveChanges())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    if (book)
        book->SavePointBook();
    editor.SweepBlankRows();
    save();
}

} // namespace terrain
