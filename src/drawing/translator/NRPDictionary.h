// Dictionary files of the translator.
//
// One file per language in the dictionary folder, named after the language code with the
// extension ".DIZ" ("ENG.DIZ", looked up without regard to case). The collected texts live in
// "RACCOLTA.DIZ" in the same format. The text is UTF-8 (a byte-order mark is allowed; a file that
// is not valid UTF-8 is read as Windows-1252, so files kept by older editors still load), one
// entry a line:
//
//     Italian text <TAB> translation [<TAB> note]
//
// Texts keep their blanks exactly (messages end in blanks that matter). Inside a field "\t",
// "\n", "\r" and "\\" stand for a tab, a line feed, a carriage return and a backslash; a
// backslash before any other character stands for that character (so "\;" starts a text with a
// semicolon). Empty lines and lines starting with ';' are comments. A line without a tab is
// skipped; an empty translation means "not translated yet" and the text stays Italian. When a
// text appears twice the later line wins.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace nrptranslator {

struct TDictionaryEntry {
    QString source;
    QString translation;
    QString note;
};

struct TDictionaryFile {
    QStringList lines;              // the file's lines as read (comments included)
    QList<TDictionaryEntry> entries; // the readable entries, in file order
    int skippedLines = 0;           // lines that are neither comments nor entries
};

// Reads dictionary text (the bytes of a file).
void parseDictionary(const QByteArray &bytes, TDictionaryFile *out);

// Reads a dictionary file; false when it cannot be opened.
bool readDictionaryFile(const QString &path, TDictionaryFile *out);

// The line of an entry, fields escaped.
QString dictionaryLine(const TDictionaryEntry &entry);

// Writes lines as UTF-8 with CR LF, through a temporary file.
bool writeDictionaryLines(const QString &path, const QStringList &lines, QString *error);

// A language code usable as a file name: 1 to 8 letters or digits.
bool validLanguageCode(const QString &code);

// The file of a language in a folder (the existing one, whatever its case, else the upper-case
// name).
QString dictionaryPath(const QString &folder, const QString &language);
QString collectionPath(const QString &folder);

} // namespace nrptranslator
