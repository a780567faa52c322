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

// A structural project keys its data by its identity code (`DATIVXK_NRP@@@<code>`, erased with its
// row, a code never given twice), not by a name: no subsystem files anything under it.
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
// - listings of the project's archive titled with the name: `archive` (any file of the project)
//   and `titles(name)`, with `rename`, `erase` and `holders` made by ListingEntry;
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
    // The one file found whatever the case of its name (a station's readings: the user may have
    // typed the name in another case than the file was first given); a rename gives the file
    // the new name as typed.
    bool caseless = false;
    std::function<void(const QString &from, const QString &to)> rename;
    std::function<void(const QString &name)> erase;
    std::function<QStringList(const QString &name)> holders;
    // A delete is refused while `holders` names anything: they are the user's to delete first.
    bool keepsDelete = false;
    // The records are another parent's own data that only name this one (the readings other
    // stations took of a station): a rename carries the name in them, a delete leaves them.
    bool outlivesDelete = false;
    QString archive;
    std::function<QStringList(const QString &name)> titles;
    // For each title, the beginning of the line of the listing that names the parent (ListingEntry).
    std::function<QStringList(const QString &name)> headings;
};

// An entry for the listings of the project's listings archive (`<project>.STM`) titled with the
// parent's name (`titles(name)`, one or more): renamed with it, deleted with it. A listing's text
// names the parent too, in the line `headings(name)` begins for each title (an empty heading: the
// text names it nowhere); a rename gives that line the new name and leaves every other line as
// it was; a listing in which the line is not found (made in another language) is marked out of
// date.
TNameEntry ListingEntry(const QString &what, const QString &projectFile, std::function<QStringList(const QString &name)> titles,
                        std::function<QStringList(const QString &name)> headings = {});

// An entry for listings of other parents that name this one in their text (another station's
// readings): `naming(name)` the titles of the listings that do, `rewrite(lines, from, to)` the
// rename in a listing's lines (as stored, its title aside), in the places it knows; false when it
// cannot tell them, and the listing is then marked out of date. A delete leaves them: they are
// the other parent's.
TNameEntry ListingsNamingEntry(const QString &what, const QString &projectFile, std::function<QStringList(const QString &name)> naming,
                               std::function<bool(QStringList &lines, const QString &from, const QString &to)> rewrite);

// The line that begins with `from` (all of it, or followed by a tab) begins with `to` instead;
// false when no line does.
bool RenameListingHeading(QStringList &lines, const QString &from, const QString &to);
// A listing's lines (as stored, its title aside) begin with a note that says it no longer
// matches its parents: "TABULATO NON AGGIORNATO : <from> ora si chiama <to>". Shown and printed
// with it until the listing is made again.
void MarkListingOutOfDate(QStringList &lines, const QString &from, const QString &to);
bool ListingOutOfDate(const QStringList &lines);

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
    // The list's own write of a file that is no sectioned store (the stations file): run inside
    // the action, before the register's entries, each file it puts in place kept with the rest.
    // It raises EInOutError when it cannot write.
    void Write(std::function<void()> write) { m_writes.push_back(std::move(write)); }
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
    std::vector<std::function<void()>> m_writes;
};

} // namespace foundation
