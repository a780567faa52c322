// What a parent's name keys in a project, for every kind of parent (an axis, a contour, a 3D
// model, a station, a traverse, a section, a structural project, an offsets' base line): one
// register, built by the subsystems that file something under the name, and the one action
// that renames or deletes a parent through it, whatever windows are open.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace foundation {

class TBigIniFile;

enum class TParentKind { Axis, Contour, Model3D, Station, Traverse, Section, StructuralProject, BaseLine };

// Every kind, in the order above.
const std::vector<TParentKind> &ParentKinds();
// The kind's name as the lists call their parents ("asse", "area", ...), for messages and traces.
QString ParentKindName(TParentKind kind);

// One thing a parent's name keys. An entry is one of:
// - sections of a sectioned file named after the parent: `file` and `patterns` ("%1" the name,
//   a "*" at a pattern's start or end any text: "%1", "NODICIGLI@%1", "%1@*");
// - files named after the parent: `path(name)`; with `anyExtension`, `<path>.<extension>` for
//   each of `extensions` (any extension when there are none: `<project>##<name>.*`); with
//   `anyTail`, `<path><any text>` (`<project>##<name>##*`);
// - records of another subsystem that name the parent (the sections that name their axis):
//   `rename` and `erase`, with `holders` naming the records that hold the name.
struct TNameEntry {
    QString what; // what it holds, in a few words ("vertici", "file ##Plan_<nome>.*")
    QString file;
    QStringList patterns;
    // Names that are no parent's in that file (the list's own section): never moved nor erased.
    QStringList reserved;
    std::function<QString(const QString &name)> path;
    bool anyExtension = false;
    QStringList extensions;
    bool anyTail = false;
    std::function<void(const QString &from, const QString &to)> rename;
    std::function<void(const QString &name)> erase;
    std::function<QStringList(const QString &name)> holders;
    // A delete is refused while `holders` names anything: they are the user's to delete first.
    bool keepsDelete = false;
};

// What a subsystem files under the names of parents of a kind in the project whose file is given
// (any file of the project: its folder and base name count).
using TNameProvider = std::function<std::vector<TNameEntry>(const QString &projectFile)>;
// Adds a subsystem's entries to a kind's register; a provider given again under the same id
// replaces the earlier (a main window made anew binds its own).
void ProvideParentNames(TParentKind kind, const QString &id, TNameProvider provider);
// The register of a kind in a project: every entry of every provider.
std::vector<TNameEntry> ParentNameRegister(TParentKind kind, const QString &projectFile);

// Where the entry holds the name as live data: the sections, files or records, by name.
QStringList EntryHolders(const TNameEntry &entry, const QString &name);

// A list's write of its renames and deletions through the register: the list's rows (written into
// the store of its file by `Store`), the parents deleted since erased and a rename carried by
// every entry, in the order given, as one action: every file is written, moved or removed, or
// none (a platform::FileSet).
class TNameAction
{
public:
    TNameAction(TParentKind kind, const QString &projectFile);
    ~TNameAction();
    TNameAction(const TNameAction &) = delete;
    TNameAction &operator=(const TNameAction &) = delete;

    // The store the action writes for `path` (the list's own file, where it writes its rows).
    TBigIniFile &Store(const QString &path);
    // The parents among `names` whose delete an entry refuses, with what holds them: the user's
    // message, empty when every one may go.
    QString Refusal(const QStringList &names) const;
    void Erase(const QString &name);
    void Rename(const QString &from, const QString &to);
    // Everything at once. False, nothing written, when the user would not have a file read as
    // damaged written over; a failure puts every file back and raises EInOutError.
    bool Commit();

private:
    struct TStep {
        QString from, to; // `to` empty: `from` erased
    };
    bool reserved(const TNameEntry &entry, const QString &name) const;
    std::vector<TNameEntry> m_entries;
    std::vector<std::unique_ptr<TBigIniFile>> m_stores;
    std::vector<TStep> m_steps;
};

} // namespace foundation
