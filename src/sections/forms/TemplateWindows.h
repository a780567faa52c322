// What the road and trench template windows share: their number, modify and copy controls, the
// window made ready, the archive read and written through the store a change of template shares
// (or a store of their own), the copy question and the CAD cursor given back on closing.
#pragma once

#include <QString>
#include <functional>

class QAbstractButton;
class QDialog;
class QSpinBox;
class QWidget;

namespace foundation {
class TBigIniFile;
}

namespace kelvast {
class IComKelvast;
}

namespace sections {

// The template number acts once committed (its keyboard tracking is off, so typing 123 does not
// pass through templates 1 and 12); modify and copy run their handlers.
void BindTemplateControls(QDialog *window, QSpinBox *number, QAbstractButton *modify, QAbstractButton *copy,
                          std::function<void(int)> select, std::function<void()> modifyClick, std::function<void()> copyClick);
// The window prepared and titled; Return commits a number or a field and never presses one of
// its push buttons.
void PrepareTemplateWindow(QDialog *window, const QString &title);
// Reads through the shared store when one is open, else through one of its own on path (none
// without a path: read is not run). What read changed in a store of its own is dropped. Returns
// what read returned (false when it did not run).
bool ReadTemplateArchive(foundation::TBigIniFile *shared, const QString &path,
                         const std::function<bool(foundation::TBigIniFile &)> &read);
// Writes through the shared store when one is open, else through one of its own on path, and
// updates the file. A file that cannot be written stays whole (the store writes through a
// temporary file): the changes are dropped, the error is shown and the answer is false.
bool WriteTemplateArchive(QWidget *window, foundation::TBigIniFile *shared, const QString &path,
                          const std::function<void(foundation::TBigIniFile &)> &write);
// The same, raising the failure (EInOutError, the changes dropped) for a caller that tells it.
void WriteTemplateArchiveOrRaise(foundation::TBigIniFile *shared, const QString &path,
                                 const std::function<void(foundation::TBigIniFile &)> &write);
// What became of the template left when the user chooses another number (see LetTemplateGo).
enum class ETemplateLeft {
    Kept,      // Annulla, a refused entry or a failed write: the template and its number stay
    Answered,  // Sì wrote it or No let the changes go: nothing more to write
    Unchanged, // nothing changed since it was loaded or saved: the window goes on as before
};
// Another template number chosen in a shown window: the focused field's entry checked first,
// then, when changed() holds, "Vuoi salvare le modifiche ?" as every window asks when another
// parent is chosen (foundation::LetParentGo). Sì runs write (raising EInOutError when the file
// cannot be written, told in one box), No lets the changes go; when kept, keep puts the number
// back.
ETemplateLeft LetTemplateGo(QWidget *window, const std::function<bool()> &changed, const std::function<void()> &write,
                            const std::function<void()> &keep);
// "Sei sicuro di copiare la sezione tipo  n° <source> nella sezione tipo corrente ?"; true for Yes.
bool AskCopyTemplate(QWidget *window, int source);
// A template number the archive does not hold: the user is told a new one was made.
void TellNewTemplate(QWidget *window);
// On closing: the CAD window's mouse handler and cursor given back.
void ReleaseTemplateCad(kelvast::IComKelvast *cad);

} // namespace sections
