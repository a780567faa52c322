// What the terrain model's boundary and constrained-edges editors share on closing: both keep
// rows that name points of the points book in the constraints file.
#pragma once

#include <QString>
#include <functional>

namespace foundation {
class IPointsBook;
class TGridEditor;
enum class TSaveAnswer;
} // namespace foundation

namespace terrain {

// The question on closing, asked while the window may still stay: "Vuoi salvare le modifiche ?"
// when the file is neither locked nor unnamed and the rows (rowsModified) or the points book
// differ from their files (Discard when nothing is asked; Keep, for Annulla, keeps the window
// open as it was).
foundation::TSaveAnswer AskSaveConstraints(foundation::TGridEditor &editor, bool locked, const QString &fileName, bool rowsModified,
                                           const foundation::IPointsBook *book);

// The editor letting go once the question is answered: after a Sì, under the wait cursor, the
// points book is saved, the blank rows are swept and save writes the editor's rows, listing and
// drawing (nothing is saved for any other answer); then the CAD window is released and the points
// book hidden. False when the save failed (told in a box): the editor then keeps everything.
bool CloseConstraintsEditor(foundation::TSaveAnswer answer, foundation::TGridEditor &editor, foundation::IPointsBook *book,
                            const std::function<void()> &save);

} // namespace terrain
