/*
 * Finds and changes what a project keeps under a parent's name. Providers registered per kind are
 * asked for their entries when a project file is given, and an action takes that list once, in its
 * constructor. Erase and Rename only queue steps; Commit then applies them to sections in memory,
 * to files on disk, to the stores written together, and last to the entries that bring their own
 * callbacks. A file set surrounds the disk work, so a refusal or an exception rolls it back. The
 * listing entries built here are callback entries: they open the project's archive, rewrite or
 * delete listings, and close it again.
 */
#include "foundation/core/NameRegister.h"

#include "foundation/core/BigIni.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/ParentSections.h"
#include "platform/core/fileset.h"
#include "platform/core/folders.h"
#include "platform/core/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>

namespace foundation {

namespace {

std::map<TParentKind, std::vector<std::pair<QString, TNameProvider>>> &providers()
{
    // Built at the first call, so a provider can be registered from another file's static
    // initialisation without depending on the order in which those run.
    static std::map<TParentKind, std::vector<std::pair<QString, TNameProvider>>> all;
    return all;
}

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// The files of a file entry for the name: the one path, or every `<path>.<extension>`.
QStringList entryFiles(const TNameEntry &entry, const QString &name)
{
    QStringList files;
    // An empty name would turn the path into a bare prefix and match files of other parents.
    if (!entry.path || name.isEmpty())
        return files;
    const QString path = entry.path(name);
    if (!entry.anyExtension && !entry.anyTail) {
        // In both branches a folder that bears the name is not taken for the file.
        if (entry.caseless) {
            if (const QString found = platform::findFileCaseless(path); !found.isEmpty() && QFileInfo(found).isFile())
                files << absolute(found);
        } else if (QFileInfo(path).isFile())
            files << absolute(path);
        return files;
    }
    const QFileInfo stem(path);
    const QDir folder = stem.absoluteDir();
    // With `anyExtension` the dot belongs to the head: for the stem `P##A` it is `P##A.`, so
    // `P##A.dat` passes and `P##AB.dat` does not. With `anyTail` the head is the bare stem, and
    // its path has to carry its own separator.
    const QString head = stem.fileName() + (entry.anyTail ? QString() : QStringLiteral("."));
    // The filter is a wildcard: a name holding '*', '?' or '[' may match other files; the names
    // are checked whole.
    for (const QString &file : folder.entryList({head + u'*'}, QDir::Files | QDir::Hidden)) {
        // The wildcard match ignores letter case, while startsWith does not, so a file spelt in
        // another case is dropped here. A file that is the head and nothing more has no extension
        // or tail, and is no match either.
        if (!file.startsWith(head) || file.size() == head.size() || file.contains(QStringLiteral(".tvx-")))
            continue;
        // The extension is all that follows the head, further dots included: `P##A.x.dat` is
        // compared as `x.dat`, not as `dat`.
        if (entry.anyExtension && !entry.extensions.isEmpty() && !entry.extensions.contains(file.mid(head.size()), Qt::CaseInsensitive))
            continue;
        files << folder.filePath(file);
    }
    return files;
}

[[noreturn]] void failed(const QString &path, int error)
{
    // Callers pass errno straight from the failed call, before anything else can change it. The
    // exception is what makes Commit roll its file set back.
    platform::FileFailure failure;
    failure.action = platform::FileFailure::Action::Write;
    failure.refuser = platform::FileFailure::Refuser::Folder;
    failure.path = path;
    failure.error = error;
    throw EInOutError(platform::describeFileFailure(failure));
}

} // namespace

const std::vector<TParentKind> &ParentKinds()
{
    static const std::vector<TParentKind> kinds{TParentKind::Axis,    TParentKind::Contour,  TParentKind::Model3D,
                                                TParentKind::Station, TParentKind::Traverse, TParentKind::Section,
                                                TParentKind::StructuralProject, TParentKind::BaseLine};
    return kinds;
}

QString ParentKindName(TParentKind kind)
{
    switch (kind) {
    case TParentKind::Axis:
        return QStringLiteral("asse");
    case TParentKind::Contour:
        return QStringLiteral("area");
    case TParentKind::Model3D:
        return QStringLiteral("modello 3D");
    case TParentKind::Station:
        return QStringLiteral("stazione");
    case TParentKind::Traverse:
        return QStringLiteral("poligonale");
    case TParentKind::Section:
        return QStringLiteral("sezione");
    case TParentKind::StructuralProject:
        return QStringLiteral("progetto");
    case TParentKind::BaseLine:
        return QStringLiteral("squadro");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new kind lacks its name.
    return {};
}

void ProvideParentNames(TParentKind kind, const QString &id, TNameProvider provider)
{
    auto &list = providers()[kind];
    // A known id is replaced where it stands, so the order in which the register lists its
    // entries, and Commit works through them, does not change.
    for (auto &[known, given] : list)
        if (known == id) {
            given = std::move(provider);
            return;
        }
    list.emplace_back(id, std::move(provider));
}

std::vector<TNameEntry> ParentNameRegister(TParentKind kind, const QString &projectFile)
{
    std::vector<TNameEntry> entries;
    if (projectFile.isEmpty())
        return entries;
    // An id may be registered with an empty function, which is passed over: calling it would
    // throw. The provider returns its vector by value, so the entries can be moved out of it.
    for (const auto &[id, provider] : providers()[kind])
        if (provider)
            for (TNameEntry &entry : provider(projectFile))
                entries.push_back(std::move(entry));
    return entries;
}

QStringList EntryHolders(const TNameEntry &entry, const QString &name)
{
    if (name.isEmpty() || entry.reserved.contains(name, Qt::CaseInsensitive))
        return {};
    // The first form that is filled in decides: a file of sections, then a path, then the entry's
    // own `holders`. An entry with `file` set never has its `holders` called.
    if (!entry.file.isEmpty()) {
        if (!QFileInfo::exists(entry.file))
            return {};
        const TBigIniFile ini(entry.file);
        return ParentSectionsOf(ini, name, entry.patterns);
    }
    if (entry.path)
        return entryFiles(entry, name);
    return entry.holders ? entry.holders(name) : QStringList();
}

namespace {

// The marking and the test for it both take the prefix from here, so they must go on sharing it.
// The text is translated at each call, and a note is recognised by the wording of the current
// language.
QString outOfDateNote()
{
    return QStringLiteral("*** ") + platform::translatedText(QStringLiteral("TABULATO NON AGGIORNATO")) + QStringLiteral(" : ");
}

// Every listing of these titles read, changed by `change` (its lines as stored, title aside) and
// stored again, in one open of the archive.
template <typename Change> void rewriteListings(const QString &projectFile, const QStringList &titles, Change change)
{
    TListingArchive archive;
    archive.SetProject(projectFile);
    if (!QFileInfo::exists(archive.FileName()))
        return;
    // Held open across the loop, so that the listings go into one store and reach the disk in a
    // single write at CloseArchive.
    archive.OpenArchive();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // A title the archive does not hold gives no lines and is skipped; storing it would create
        // an empty listing.
        QStringList lines = archive.ReadDocument(titles[i]);
        if (lines.isEmpty())
            continue;
        lines.removeFirst(); // "DOC=" and the title
        change(lines);
        archive.StoreDocument(titles[i], lines);
    }
    archive.CloseArchive();
}

} // namespace

bool RenameListingHeading(QStringList &lines, const QString &from, const QString &to)
{
    // Only the first matching line is changed. With `from` "Asse A" and `to` "Asse B", "Asse A", a
    // tab and "12" keeps its tail after "Asse B", while "Asse AB" is no match. The size test comes
    // before at(), which would otherwise read past the end of a line equal to `from`.
    for (QString &line : lines)
        if (line.startsWith(from) && (line.size() == from.size() || line.at(from.size()) == u'\t')) {
            line.replace(0, from.size(), to);
            return true;
        }
    return false;
}

void MarkListingOutOfDate(QStringList &lines, const QString &from, const QString &to)
{
    const QString note = outOfDateNote() + from + u' ' + platform::translatedText(QStringLiteral("ora si chiama")) + u' ' + to;
    qsizetype at = 0;
    // Earlier notes are stepped over, so the notes stand in the order of the renames: A to B
    // first, then B to C below it.
    while (at < lines.size() && lines.at(at).startsWith(outOfDateNote()))
        ++at;
    lines.insert(at, note);
}

bool ListingOutOfDate(const QStringList &lines)
{
    for (const QString &line : lines)
        if (line.startsWith(outOfDateNote()))
            return true;
    return false;
}

TNameEntry ListingEntry(const QString &what, const QString &projectFile, std::function<QStringList(const QString &name)> titles,
                        std::function<QStringList(const QString &name)> headings)
{
    TNameEntry entry;
    entry.what = what;
    entry.archive = projectFile;
    entry.titles = titles;
    entry.headings = headings;
    // The callbacks capture copies of the path and the functions, because the entry is kept and
    // called long after this function's arguments are gone.
    entry.holders = [projectFile, titles](const QString &name) {
        TListingArchive archive;
        archive.SetProject(projectFile);
        QStringList held;
        if (!QFileInfo::exists(archive.FileName()))
            return held;
        for (const QString &title : titles(name))
            if (!archive.ReadDocument(title).isEmpty())
                held << title;
        return held;
    };
    entry.rename = [projectFile, titles, headings](const QString &from, const QString &to) {
        const QStringList renamed = titles(to);
        const QStringList headFrom = headings ? headings(from) : QStringList(), headTo = headings ? headings(to) : QStringList();
        TListingArchive archive;
        archive.SetProject(projectFile);
        if (!QFileInfo::exists(archive.FileName()))
            return;
        archive.OpenArchive();
        const QStringList old = titles(from);
        // Old and new titles are paired by position, so `titles` has to give them in the same
        // order for either name. Titles beyond the shorter list are left alone.
        for (qsizetype i = 0; i < old.size() && i < renamed.size(); ++i) {
            // Read before the delete below, since these lines are the only copy from which the
            // listing is stored again.
            QStringList lines = archive.ReadDocument(old[i]);
            archive.DeleteDocument(old[i]);
            // A listing of the new name that a parent gone left is replaced, or goes (the titles
            // are told apart whatever their case: a change of case keeps the one listing).
            if (old[i].compare(renamed[i], Qt::CaseInsensitive) != 0)
                archive.DeleteDocument(renamed[i]);
            if (lines.isEmpty())
                continue;
            lines.removeFirst(); // "DOC=" and the title
            // The text names the parent where the listing was made to: that line takes the new
            // name, no other is touched (a line holding the old name as part of another text
            // stays as it is).
            if (i < headFrom.size() && i < headTo.size() && !headFrom[i].isEmpty()
                && !RenameListingHeading(lines, headFrom[i], headTo[i]))
                MarkListingOutOfDate(lines, from, to);
            archive.StoreDocument(renamed[i], lines);
        }
        archive.CloseArchive();
    };
    entry.erase = [projectFile, titles](const QString &name) {
        TListingArchive archive;
        archive.SetProject(projectFile);
        if (!QFileInfo::exists(archive.FileName()))
            return;
        archive.OpenArchive();
        for (const QString &title : titles(name))
            archive.DeleteDocument(title);
        archive.CloseArchive();
    };
    return entry;
}

TNameEntry ListingsNamingEntry(const QString &what, const QString &projectFile, std::function<QStringList(const QString &name)> naming,
                               std::function<bool(QStringList &lines, const QString &from, const QString &to)> rewrite)
{
    // `erase` stays unset, so Commit finds nothing to call for a deletion and the listings remain.
    TNameEntry entry;
    entry.what = what;
    entry.outlivesDelete = true;
    entry.holders = naming;
    entry.rename = [projectFile, naming, rewrite](const QString &from, const QString &to) {
        rewriteListings(projectFile, naming(from), [&](QStringList &lines) {
            if (!rewrite(lines, from, to))
                MarkListingOutOfDate(lines, from, to);
        });
    };
    return entry;
}

// --- the action ------------------------------------------------------------------------------

TNameAction::TNameAction(TParentKind kind, const QString &projectFile) : m_entries(ParentNameRegister(kind, projectFile)) {}

TNameAction::~TNameAction() = default;

TBigIniFile &TNameAction::Store(const QString &path)
{
    // Paths are compared in absolute form, so a relative and an absolute spelling share one store;
    // two stores on one file would each write over the other's changes. The stores are held by
    // pointer, so a reference returned earlier stays valid when more are added.
    const QString key = absolute(path);
    for (const auto &store : m_stores)
        if (absolute(store->FileName()) == key)
            return *store;
    return *m_stores.emplace_back(std::make_unique<TBigIniFile>(path));
}

bool TNameAction::reserved(const TNameEntry &entry, const QString &name) const
{
    // Blanks alone count as reserved too: Erase and Rename queue such a name, but the entries then
    // pass it over.
    return name.trimmed().isEmpty() || entry.reserved.contains(name, Qt::CaseInsensitive);
}

QString TNameAction::Refusal(const QStringList &names) const
{
    QStringList said;
    for (const TNameEntry &entry : m_entries) {
        // Only entries with `keepsDelete` can refuse. Each pair of entry and name that is still
        // held adds one line to the message.
        if (!entry.keepsDelete)
            continue;
        for (const QString &name : names)
            if (const QStringList held = EntryHolders(entry, name); !held.isEmpty())
                said << platform::translatedText(QStringLiteral("Eliminare prima le")) + u' ' + platform::translatedText(entry.what) + u' '
                            + name + QStringLiteral(" : ") + held.join(QStringLiteral(", "));
    }
    return said.join(u'\n');
}

void TNameAction::Erase(const QString &name)
{
    if (!name.isEmpty())
        m_steps.push_back({name, QString()});
}

void TNameAction::Rename(const QString &from, const QString &to)
{
    // The comparison respects case, so a change from "a" to "A" is a real step.
    if (!from.isEmpty() && !to.isEmpty() && from != to)
        m_steps.push_back({from, to});
}

bool TNameAction::Commit()
{
    // The sections of the register's files, in the stores written together with the list.
    for (const TNameEntry &entry : m_entries) {
        if (entry.file.isEmpty())
            continue;
        const QString key = absolute(entry.file);
        bool open = QFileInfo::exists(entry.file);
        // A file not yet on disk still counts when the list has opened its store through Store:
        // its rows are only in memory so far. Otherwise a missing file has no sections to change,
        // and no store is made for it.
        for (const auto &store : m_stores)
            open = open || absolute(store->FileName()) == key;
        if (!open)
            continue;
        TBigIniFile &ini = Store(entry.file);
        // The steps run in the order queued, which matters for chains: A to B and then B to C
        // carries A's sections on to C. Nothing is written here; the changes wait in the store for
        // UpdateFilesTogether.
        for (const TStep &step : m_steps) {
            if (reserved(entry, step.from) || (!step.to.isEmpty() && reserved(entry, step.to)))
                continue;
            if (step.to.isEmpty())
                EraseParentSections(ini, step.from, entry.patterns);
            else
                MoveParentSections(ini, step.from, step.to, entry.patterns);
        }
    }
    platform::FileSet set;
    try {
        platform::FileSetScope scope(set);
        // The list's own writes come first, inside the scope, so that an exception from one of
        // them ends in the same rollback as the later steps.
        for (const auto &write : m_writes)
            write();
        // The files named after the parent: moved to the new name (over what a parent gone left
        // there) or set aside, each kept in the set until the action ends well.
        for (const TStep &step : m_steps)
            for (const TNameEntry &entry : m_entries) {
                if (!entry.path || reserved(entry, step.from))
                    continue;
                const QString stem = absolute(entry.path(step.from));
                // Looked up anew at each step, so files that an earlier step moved to this name
                // are found and carried on.
                for (const QString &file : entryFiles(entry, step.from)) {
                    platform::FileFailure failure;
                    if (step.to.isEmpty()) {
                        if (!platform::removeFile(file, &failure))
                            throw EInOutError(platform::describeFileFailure(failure));
                        continue;
                    }
                    // The name's own part: the extension after `<path>`, or nothing.
                    const QString target = absolute(entry.path(step.to)) + (entry.anyExtension || entry.anyTail ? file.mid(stem.size()) : QString());
                    if (target == file)
                        continue;
                    // Both names are kept before the move: the old one because it disappears, the
                    // target because the rename may replace a file already there.
                    if (!set.keep(file, &failure) || !set.keep(target, &failure))
                        throw EInOutError(platform::describeFileFailure(failure));
                    // raw-write: kept (both names are in the set just above)
                    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0)
                        failed(target, errno);
                }
            }
        std::vector<TBigIniFile *> stores;
        for (const auto &store : m_stores)
            stores.push_back(store.get());
        // False is the user's refusal to write over a damaged file. The stores have dropped their
        // changes by then, but files were already moved or set aside, so the set has to put them
        // back.
        if (!UpdateFilesTogether(stores)) {
            set.rollBack();
            return false;
        }
        // What other subsystems hold under the name, last: they see the parent's own files moved.
        for (const TStep &step : m_steps)
            for (const TNameEntry &entry : m_entries) {
                // Entries with `file` or `path` were dealt with above, and their callbacks are not
                // called. A missing `erase` or `rename` means the entry leaves its records as they
                // are for that kind of step.
                if (entry.file.isEmpty() && !entry.path && !reserved(entry, step.from)) {
                    if (step.to.isEmpty() && entry.erase)
                        entry.erase(step.from);
                    else if (!step.to.isEmpty() && entry.rename)
                        entry.rename(step.from, step.to);
                }
            }
    } catch (...) {
        // Catches everything, since writes and callbacks supplied by others may throw any type;
        // the exception goes on to the caller unchanged.
        set.rollBack();
        throw;
    }
    // Reached only when every step has succeeded. The queues are emptied afterwards, so another
    // Commit on this object does not repeat them; after a refusal or an exception they stay
    // filled.
    set.commit();
    m_steps.clear();
    m_writes.clear();
    return true;
}

} // namespace foundation
