#include "terrain/forms/ConstraintEditors.h"

#include "foundation/core/IPointsBook.h"
#include "foundation/widgets/GridEditor.h"

#include <QApplication>
#include <QScopeGuard>

namespace terrain {

foundation::TSaveAnswer AskSaveConstraints(foundation::TGridEditor &editor, bool locked, const QString &fileName, bool changed)
{
    if (locked || fileName.isEmpty() || !changed)
        return foundation::TSaveAnswer::Discard;
    return editor.AskSaveChanges();
}

void SaveConstraintsOnClose(foundation::TSaveAnswer answer, foundation::TGridEditor &editor, foundation::IPointsBook *book,
                            const std::function<void()> &save)
{
    if (answer != foundation::TSaveAnswer::Save)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    if (book)
        book->SavePointBook();
    editor.SweepBlankRows();
    save();
}

} // namespace terrain
