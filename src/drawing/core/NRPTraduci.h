// The translation client: every text shown to the user passes through here on its way to the
// screen. Each deliverable holds its own client state and binds its own translator object
// (class CLASS_NRPTranslator, made by libnrptranslator.so); all calls come from the GUI thread.
//
// Windows are translated by TranslateForm and SetTranslatorLanguage shows its warning; both live
// in drawing/widgets/NRPTraduciForm.h, since they need the widgets layer.
#pragma once

#include "drawing/core/INRPTranslator.h"
#include "platform/core/automation.h"

#include <QString>
#include <QStringList>

namespace drawing {

// A failed call on the translator raises EOleSysError (status and message) in the routine that
// made it.
using ETranslator = platform::EOleSysError;

// Creates the translator object by its class identifier. Raises ETranslator when it cannot be
// created (class not registered and no module beside the program makes it, module not
// loadable, interface not offered).
struct CoNRPTranslator {
    static platform::TComPtr<INRPTranslator> Create();
};

// Binds the client: stores the collect flag, takes the dictionary folder from path (the folder of
// the file, then "NRP"; when that folder does not exist, the "NRP" folder of the program's
// data), creates the translator, reads its language and then opens a collection (collect mode)
// or loads the dictionary of that language.
// True when the translator is ready. False when the dictionary did not load (the client stays
// bound and later calls still reach the translator) or when the translator could not be
// created or answered with a failed status; then the client is unbound, texts come back
// unchanged and *error tells why. It never raises.
bool InitTranslator(const QString &path, bool collect, QString *error = nullptr);

// The text in the current language. In collect mode the text itself, after registering it with
// the note "ADD." + today's date. While no translator is bound the text comes back unchanged, so
// code that runs before the owning window binds the client (or after it let go) still shows the
// Italian text.
QString TranslateText(const QString &message);

// Translates every line in place (nothing for a null or empty list); in collect mode registers
// every line and leaves the list as it is; unchanged while unbound.
void TranslateStrings(QStringList *list);

// Closes the collection (collect mode) and releases the translator. Nothing while unbound.
void DoneTranslator();

// Lets the translator work on the strings of the current language and reloads its dictionary.
// Nothing in collect mode or while unbound.
void ReloadTranslatorLanguage();

// Index of the current language in the language menus: ITA 0, ENG 1, FRA 2, ESP 3, TED 4,
// ALB 5, POR 6, GRE 7; any other code 0.
int TranslatorLanguageIndex();

// ---- State shared with the window half of the client (NRPTraduciForm) ----

// True while a translator is bound.
bool TranslatorBound();
// The current language code ("" while unbound).
QString TranslatorLanguage();
// True in collect mode.
bool TranslatorCollecting();
// The dictionary folder of the binding ("" while unbound).
QString TranslatorDictionaryFolder();
// The note texts are registered with in collect mode: "ADD." + today's date in the system's
// short date format.
QString TranslatorAddNote();
// Registers a text with a note (AddString); raises ETranslator on a failed status, and when
// unbound.
void TranslatorRegister(const QString &text, const QString &note);
// Makes a code current in the client and in the translator (SetLanguage), without the warning.
// Raises ETranslator while unbound (the choice could not be kept) or on a failed status.
void TranslatorSetLanguageCode(const QString &code);

} // namespace drawing
