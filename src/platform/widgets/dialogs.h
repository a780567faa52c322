// The one seam through which every window asks the user something: message boxes, input
// boxes and the common file, colour and font dialogs. Tests install a scripted provider, so no
// test ever waits on a modal loop.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace platform::dialogs {

enum class Kind { Message, Input, OpenFile, SaveFile, Folder, Colour, Font, Form };
enum class Icon { None, Information, Warning, Critical, Question };

// Buttons of a message box, combinable; the answer is one of them.
enum Button : int {
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
};

struct Request {
    Kind kind = Kind::Message;
    QString caption;
    QString text;       // message or prompt
    QString value;      // default input text, start folder or file name
    QString filter;     // file dialogs: "Drawings (*.DIS);;All (*)"
    // Open dialogs with an indexed filter: the entry (from 1) to preselect, the filter then
    // given as "text|masks|text|masks" (masks separated by ';'); 0 for a filter in Qt's form.
    int filterIndex = 0;
    bool allowNew = false; // OpenFile: a name that does not exist yet may be given too
    Icon icon = Icon::None;
    int buttons = Ok;
    QColor colour;
    QFont font;
    // Form: the program's own dialog, created and filled by the caller. A provider shows it,
    // lets the user (or a test) work in it and returns once it is closed.
    QDialog *dialog = nullptr;
};

struct Answer {
    bool accepted = false; // false: cancelled / closed
    int button = Cancel;   // message boxes
    QString text;          // input text or chosen path
    int filterIndex = 0;   // indexed open dialogs: the entry in force when the file was chosen
    QColor colour;
    QFont font;
};

using Provider = std::function<Answer(const Request &)>;

// Replaces the provider (an empty function restores the real dialogs). Returns the previous one.
Provider setProvider(Provider provider);
// How many times the program has asked the user anything so far (every box and dialog of this
// seam): a caller compares two readings to tell whether a step it ran said or asked something.
unsigned long requestCount();

// The real, modal dialogs.
Answer showModal(QWidget *parent, const Request &request);

// The answer a message box with these buttons gives to Esc and to its own close button: Cancel
// when it has one, else its only button, else its one Abort, else its one No; 0 when none of
// these (the box then neither takes Esc nor closes but by a button).
int escapeButton(int buttons);

// Entry points used by the program.
int messageBox(QWidget *parent, const QString &text, const QString &caption, Icon icon, int buttons = Ok);
void showMessage(QWidget *parent, const QString &text);          // information, one OK button
void showWarning(QWidget *parent, const QString &text);          // warning, one OK button
void showError(QWidget *parent, const QString &text);            // critical, one OK button
bool askYesNo(QWidget *parent, const QString &text, const QString &caption = QString());
// A question with Yes, No and Cancel; Esc and the box's close answer Cancel. Returns the button.
int askYesNoCancel(QWidget *parent, const QString &text, const QString &caption = QString(), Icon icon = Icon::Question);
bool inputBox(QWidget *parent, const QString &caption, const QString &prompt, QString &value);
QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
// A file to open through a filter of "text|masks" pairs: `filterIndex` (from 1) is preselected
// and receives the entry in force when the user chose; masks match without regard to case.
QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter, int &filterIndex);
// An open dialog that also takes the name of a file still to be made (empty when cancelled).
QString openOrNewFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
// A "text|masks|text|masks" filter in Qt's form, one entry per pair, each text kept as it is.
QStringList pairFilterEntries(const QString &filter);
QString folderName(QWidget *parent, const QString &caption, const QString &dir);
bool chooseColour(QWidget *parent, QColor &colour);
bool chooseFont(QWidget *parent, QFont &font);
// Shows one of the program's own dialogs modally (caption and object name go into the request);
// answers QDialog::Accepted or QDialog::Rejected. A dialog the provider leaves open is hidden
// and counts as rejected.
int execDialog(QDialog &dialog);

} // namespace platform::dialogs
