// The window half of the translation client: translating whole windows, the language menus'
// entry point and the QTranslator through which tr() and retranslateUi() reach the client.
//
// How a window's parts stand for the controls the translation walk knows:
//   form          the widget passed, when it is a window: its window title
//   owned components  the widget's descendants in creation order (each child before its own
//                 children), without the inner parts of composite controls (a combo box's list,
//                 a spin box's editor, a tab widget's bar), objects named "qt_...", other
//                 windows but menus, tool buttons that show an action (their texts follow the
//                 action) and the radio buttons of a radio group (they are its items)
//   name / class  objectName() / metaObject()->className() without its namespace
//   hint          toolTip() of a widget or an action
//   toolbar       QToolBar: window title
//   group box     QGroupBox that is no radio group: title
//   push button   QPushButton
//   bitmap button QPushButton with an icon (so it is a push button too)
//   speed button  QToolButton that shows no action
//   label         QLabel (also in place of a static text, which Qt does not tell apart)
//   menu item     QAction (separators too), and a QMenu for the item that opens it (its title)
//   tab sheet     a page of a QTabWidget: its tab's text
//   check box     QCheckBox
//   combo box     QComboBox: item texts, current index kept
//   check list box QListWidget with at least one item showing a check box (a check state set):
//                 item texts, current row kept
//   radio group   QGroupBox with radio buttons among its own children: title when not empty,
//                 then the radio buttons' texts as its items, the checked one kept
#pragma once

#include <QString>
#include <QTranslator>

class QWidget;

namespace drawing {

// Translates in place the captions, hints and item texts of a window or of a panel (see above);
// in collect mode registers them instead and changes nothing. Nothing for the Italian language,
// while unbound, or for a null widget. A failed call on the translator raises ETranslator at
// that component; texts already replaced stay replaced.
void TranslateForm(QWidget *control);

// Makes a language current in the client and the translator, then warns that the program must
// be restarted. Windows already translated keep their texts.
void SetTranslatorLanguage(const QString &code);

// Loads Qt's own translations (standard buttons, file, colour and font dialogs) from the system's
// Qt translations folder for a language code of the translator ("ITA", "ENG", ...; an empty or
// unknown code counts as Italian, the language of the program's own texts), replacing those
// loaded by an earlier call. False when the system has none for that language: Qt's texts then
// stay English.
bool InstallQtTranslations(const QString &languageCode);

// The locale name Qt's translation files use for a language code of the translator ("it" for
// "ITA"); "it" for an empty or unknown code.
QString QtLocaleOfLanguage(const QString &languageCode);

// Installed on the application: every tr() and retranslateUi() text goes through TranslateText.
// A failed call leaves the Italian text.
class TNRPQtTranslator : public QTranslator
{
    Q_OBJECT
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace drawing
