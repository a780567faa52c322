// A parent's stored rows (a contour's vertices, an axis's vertices, crossfall nodes, grade lines,
// a 3D model's outline) kept in sections named after the parent: the pieces of the register of
// names (foundation/core/NameRegister.h), through which every list renames and deletes.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace foundation {

class TBigIniFile;

// The stored rows of a parent follow its new name in a sectioned file: the sections the patterns
// name ("%1" the parent's name; a "*" at a pattern's start or end any text: "%1", "%1@STRADE",
// "NODICIGLI@%1", "%1@*" for every layer), each only where the new name has none of its own (a
// name given back moves them back). Names are compared as the file does, whatever their letter
// case: a parent renamed in case only has its sections spelt anew. True when any section moved.
bool MoveParentSections(TBigIniFile &ini, const QString &from, const QString &to,
                        const QStringList &patterns = {QStringLiteral("%1")});
// The sections of the parent the patterns name, as the file spells them.
QStringList ParentSectionsOf(const TBigIniFile &ini, const QString &parent, const QStringList &patterns = {QStringLiteral("%1")});
// A deleted parent's stored rows go with it: the sections the patterns name. True when any went.
bool EraseParentSections(TBigIniFile &ini, const QString &parent, const QStringList &patterns = {QStringLiteral("%1")});

// A list's rename or delete written whole or not at all: the stores' changes (the list and the
// parent's rows, in one file or several) go to the disk as one family of files. A write that
// fails leaves every file as it was and raises EInOutError with the user's message; either way
// the stores write nothing more. False, nothing written, when the user would not have a file
// read as damaged written over (TBigIniFile::MayWriteOver).
bool UpdateFilesTogether(const std::vector<TBigIniFile *> &files);
// A list's write for a change the window shows already: where `write` writes nothing (the user's
// no, or a failure, raised on after), `giveUp` first puts the window back as it was. True when
// written.
bool WriteOrGiveUp(const std::function<bool()> &write, const std::function<void()> &giveUp);

} // namespace foundation
