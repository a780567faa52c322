// What the terrain model's boundary and constrained-edges editors share on closing: both keep
// rows that name points of the points book in the constraints file.
#pragma once

#include <QString>
#include <functional>

namespace foundation {
class IPointsBook;
class TGridEditor;
} // namespace foundation

namespace terrain {

// The save on closing: nothing when the file is locked or unnamed or the user keeps the changes
// out ("Vuoi salvare le modifiche ?" answered No); else, under the wait cursor, the points book
// is saved, the blank rows are swept and save writes the editor's rows, listing and drawing.
void SaveConstraintsOnClose(foundation::TGridEditor &editor, bool locked, const QString &fileName, foundation::IPointsBook *book,
                            const std::function<void()> &save);

} // namespace terrain
