// The class registry file, module loading and creation by class identifier.
#include "platform/core/classregistry.h"

#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <dlfcn.h>

namespace platform {

namespace {

const QString kRegistryFile = QStringLiteral("CLASSREG.INI");
const QString kModuleKey = QStringLiteral("InprocServer");
const QString kDescriptionKey = QStringLiteral("Description");

// ---------------------------------------------------------------------------------------------
// The registry file: sections in file order, keys in file order.

struct IniSection {
    // The text between the brackets, kept as written in the file. findSection parses it as an
    // identifier, so a section with another kind of name is carried along and written back but
    // matches no class.
    QString name;
    QList<std::pair<QString, QString>> entries;
};

// A file that cannot be opened reads as no sections, so the first registration can start without
// one. Blank and comment lines are dropped here and are not in what writeRegistry puts back.
QList<IniSection> readRegistry()
{
    QList<IniSection> sections;
    QFile f(classRegistryPath());
    if (!f.open(QIODevice::ReadOnly))
        return sections;
    const QStringList lines = splitLines(QString::fromUtf8(f.readAll()));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.append({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        // Only the first '=' splits the line, so a value may hold more of them: "A=b=c" gives key
        // "A" and value "b=c". Position 0 means an empty key, -1 no '=' at all.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || sections.isEmpty())
            continue; // a line outside any section or without a key means nothing here
        sections.last().entries.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return sections;
}

// Rewrites the whole file from the list, so a caller passes every section it read, not just the
// changed one. The empty line after each section is skipped again by readRegistry.
bool writeRegistry(const QList<IniSection> &sections, QString *error)
{
    QByteArray bytes;
    for (const IniSection &s : sections) {
        bytes += '[' + s.name.toUtf8() + "]\n";
        for (const auto &[key, value] : s.entries)
            bytes += key.toUtf8() + '=' + value.toUtf8() + '\n';
        bytes += '\n';
    }
    return writeFileAtomic(classRegistryPath(), bytes, error);
}

// Compares parsed identifiers, not text, and returns the first match. The pointer goes into the
// list and holds only until sections are added or removed.
IniSection *findSection(QList<IniSection> &sections, const TGuid &clsid)
{
    for (IniSection &s : sections) {
        TGuid g;
        if (TGuid::parse(s.name, &g) && g == clsid)
            return &s;
    }
    return nullptr;
}

// An absent key and a key with an empty value both give an empty string; getClassObject takes
// either as "not registered".
QString entryValue(const IniSection &s, const QString &key)
{
    for (const auto &[k, v] : s.entries)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return QString();
}

// Changes the first entry with that key, the same one entryValue reads, and leaves its place and
// the spelling of its key as they were.
void setEntry(IniSection &s, const QString &key, const QString &value)
{
    for (auto &[k, v] : s.entries)
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    s.entries.append({key, value});
}

// ---------------------------------------------------------------------------------------------
// Loaded modules and class objects of this process

struct Module {
    QString path;
    void *handle = nullptr;
    // Not null in a stored module: loadModule refuses a library without this entry point, and
    // askModule calls it unchecked.
    DllGetClassObjectFn getClassObject = nullptr;
    // Null when the module does not export it; freeUnusedModules then keeps the module loaded.
    DllCanUnloadNowFn canUnloadNow = nullptr;
};

struct ClassObject {
    uint32_t cookie;
    TGuid clsid;
    // Holds one reference, taken in registerClassObject and given back in revokeClassObject.
    IUnknown *object;
};

struct State {
    // Recursive because locked code locks again on the same thread: getClassObject calls
    // registeredModule, and callEntry runs a module's DllRegisterServer, whose body moduleRegister
    // ends in registerClass.
    std::recursive_mutex mutex;
    // Map nodes do not move when others are added, so the Module pointers loadModule gives out
    // last until freeUnusedModules erases the entry.
    std::map<QString, Module> modules; // by canonical path
    std::vector<ClassObject> classObjects;
    uint32_t nextCookie = 1;
};

State &state()
{
    static State s;
    return s;
}

// Resolves symbolic links, so two routes to one file give one key in the module map. The canonical
// path is empty for a file that does not exist, hence the fall back to the absolute one.
QString canonicalPath(const QString &path)
{
    const QFileInfo fi(path);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}

// Loads (or finds loaded) a module. Fails with CO_E_DLLNOTFOUND when the file is missing or
// cannot be loaded, CO_E_ERRORINDLL when it is no module of ours.
int32_t loadModule(const QString &path, Module **out, QString *error)
{
    // The caller must hold the state mutex: the module map is read and changed below without
    // locking.
    State &st = state();
    *out = nullptr;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("Modulo non trovato: %1").arg(path);
        return CO_E_DLLNOTFOUND;
    }
    const QString key = canonicalPath(path);
    if (auto it = st.modules.find(key); it != st.modules.end()) {
        *out = &it->second;
        return S_OK;
    }
    // Clears any older error text, so that the one read after a failure belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes an unresolved symbol fail here instead of at some later call. RTLD_LOCAL
    // keeps the entry points, which have the same names in every module, out of the symbol lookup
    // of other libraries.
    void *handle = dlopen(QFile::encodeName(key).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        if (error)
            *error = QStringLiteral("Impossibile caricare il modulo %1: %2")
                         .arg(key, why ? QString::fromLocal8Bit(why) : QString());
        return CO_E_DLLNOTFOUND;
    }
    Module m;
    m.path = key;
    m.handle = handle;
    m.getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    m.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
    if (!m.getClassObject) {
        dlclose(handle);
        if (error)
            *error = QStringLiteral("Il modulo %1 non esporta DllGetClassObject").arg(key);
        return CO_E_ERRORINDLL;
    }
    auto [it, inserted] = st.modules.emplace(key, m);
    *out = &it->second;
    return S_OK;
}

// Whatever the module wrote to *out, a failure leaves it null, so getClassObject can go on to the
// next module with the same pointer.
int32_t askModule(Module *m, const TGuid &clsid, const TGuid &iid, void **out)
{
    *out = nullptr;
    int32_t hr = E_FAIL;
    try {
        hr = m->getClassObject(&clsid, &iid, out);
    } catch (...) {
        hr = CO_E_ERRORINDLL; // a module must never throw across its entry point
    }
    if (failed(hr))
        *out = nullptr;
    return hr;
}

// Hint matches from all folders come before any other module. With folders A and B and the hint
// found only in B, the order is B's hinted file, then A's lib*.so by name, then the rest of B's.
// Canonical paths keep the hinted file from being listed again.
QStringList probeCandidates(const QString &hint)
{
    QStringList candidates;
    const QStringList folders = moduleSearchFolders();
    if (!hint.isEmpty())
        for (const QString &folder : folders) {
            const QString p = folder + u'/' + hint;
            if (QFileInfo(p).isFile())
                candidates.append(canonicalPath(p));
        }
    for (const QString &folder : folders) {
        const QDir dir(folder);
        const QStringList names = dir.entryList({QStringLiteral("lib*.so")}, QDir::Files, QDir::Name);
        for (const QString &name : names) {
            const QString p = canonicalPath(dir.filePath(name));
            if (!candidates.contains(p))
                candidates.append(p);
        }
    }
    return candidates;
}

// Serves both registration entry points, so both must have the signature of DllRegisterServerFn.
// The module goes through loadModule like any other and stays loaded after the call.
int32_t callEntry(const QString &modulePath, const char *entry, QString *error)
{
    std::lock_guard lock(state().mutex);
    Module *m = nullptr;
    const int32_t hr = loadModule(modulePath, &m, error);
    if (failed(hr))
        return hr;
    auto fn = reinterpret_cast<DllRegisterServerFn>(dlsym(m->handle, entry));
    if (!fn) {
        if (error)
            *error = QStringLiteral("Il modulo %1 non esporta %2").arg(m->path, QString::fromLatin1(entry));
        return CO_E_ERRORINDLL;
    }
    int32_t result = E_FAIL;
    try {
        result = fn();
    } catch (...) {
        result = CO_E_ERRORINDLL;
    }
    if (failed(result) && error)
        *error = QStringLiteral("%1 di %2: %3").arg(QString::fromLatin1(entry), m->path, statusText(result));
    return result;
}

} // namespace

QString classRegistryPath()
{
    return userSettingsFolder() + u'/' + kRegistryFile;
}

int32_t registerClass(const TGuid &clsid, const QString &modulePath, const QString &description, QString *error)
{
    if (clsid.isNull() || modulePath.trimmed().isEmpty()) {
        if (error)
            *error = statusText(E_INVALIDARG);
        return E_INVALIDARG;
    }
    // Held from reading to writing, so that two threads registering at once do not each write back
    // a list lacking the other's class.
    std::lock_guard lock(state().mutex);
    QList<IniSection> sections = readRegistry();
    IniSection *s = findSection(sections, clsid);
    if (!s) {
        sections.append({clsid.toString(), {}});
        // Taken after the append, which may move the sections in memory.
        s = &sections.last();
    }
    // Stored as an absolute path, so the entry does not depend on the working directory of whoever
    // reads it later. Symbolic links stay in it; loadModule resolves them when loading.
    setEntry(*s, kModuleKey, QFileInfo(modulePath).absoluteFilePath());
    setEntry(*s, kDescriptionKey, description);
    QString why;
    if (!writeRegistry(sections, &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(statusText(REGDB_E_WRITEREGDB), why);
        return REGDB_E_WRITEREGDB;
    }
    return S_OK;
}

int32_t unregisterClass(const TGuid &clsid, QString *error)
{
    std::lock_guard lock(state().mutex);
    QList<IniSection> sections = readRegistry();
    const auto before = sections.size();
    // Removes every section of the class, not only the first, so a duplicate further down cannot
    // take effect afterwards.
    sections.removeIf([&](const IniSection &s) {
        TGuid g;
        return TGuid::parse(s.name, &g) && g == clsid;
    });
    if (sections.size() == before)
        return S_OK;
    QString why;
    if (!writeRegistry(sections, &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(statusText(REGDB_E_WRITEREGDB), why);
        return REGDB_E_WRITEREGDB;
    }
    return S_OK;
}

QString registeredModule(const TGuid &clsid)
{
    std::lock_guard lock(state().mutex);
    QList<IniSection> sections = readRegistry();
    const IniSection *s = findSection(sections, clsid);
    return s ? entryValue(*s, kModuleKey) : QString();
}

// An executable in /usr/bin gives /usr/bin and, if that folder exists, /usr/lib/terravox. The
// order matters: probeCandidates lists modules beside the executable first.
QStringList moduleSearchFolders()
{
    QStringList folders;
    const QString exe = executableFolder();
    if (!exe.isEmpty()) {
        folders.append(QDir::cleanPath(exe));
        const QString installed = QDir::cleanPath(exe + QStringLiteral("/../lib/terravox"));
        if (QFileInfo(installed).isDir())
            folders.append(installed);
    }
    return folders;
}

int32_t moduleCanUnloadNow()
{
    // S_FALSE is a success status too, so the answer must be compared with S_OK, as
    // freeUnusedModules does.
    return moduleLockCount() == 0 ? S_OK : S_FALSE;
}

int32_t moduleRegister(const TGuid &clsid, const void *anchor, const QString &description)
{
    return guardedCall([&] {
        const QString self = modulePathOf(anchor);
        if (self.isEmpty())
            return SELFREG_E_CLASS;
        // The detailed status and text of registerClass end here; the caller of the entry point
        // sees only SELFREG_E_CLASS.
        return failed(registerClass(clsid, self, description)) ? SELFREG_E_CLASS : S_OK;
    });
}

int32_t moduleUnregister(const TGuid &clsid)
{
    return guardedCall([&] { return failed(unregisterClass(clsid)) ? SELFREG_E_CLASS : S_OK; });
}

int32_t registerClassObject(const TGuid &clsid, IUnknown *classObject, uint32_t *cookie)
{
    if (!classObject || !cookie)
        return E_POINTER;
    std::lock_guard lock(state().mutex);
    State &st = state();
    classObject->AddRef();
    *cookie = st.nextCookie++;
    // Added at the end, and getClassObject takes the first match: of two objects offered for one
    // class, the earlier is used until it is revoked.
    st.classObjects.push_back({*cookie, clsid, classObject});
    return S_OK;
}

int32_t revokeClassObject(uint32_t cookie)
{
    IUnknown *object = nullptr;
    {
        std::lock_guard lock(state().mutex);
        auto &list = state().classObjects;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->cookie == cookie) {
                object = it->object;
                list.erase(it);
                break;
            }
    }
    if (!object)
        return E_INVALIDARG;
    // Released outside the block that locks, since the last Release may run the object's own
    // destruction code. The entry is already gone by then, so nobody can be handed the object
    // through the list.
    object->Release();
    return S_OK;
}

int32_t getClassObject(const TGuid &clsid, const TGuid &iid, void **out, QString *error, const QString &moduleHint)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::lock_guard lock(state().mutex);
    State &st = state();

    // An object offered by the process settles the matter: its answer is returned even when it
    // lacks the interface, and no module is asked.
    for (const ClassObject &co : st.classObjects)
        if (co.clsid == clsid)
            return co.object->QueryInterface(iid, out);

    // The registered module first; its failure is remembered for the final answer.
    int32_t firstFailure = REGDB_E_CLASSNOTREG;
    QString firstError = QStringLiteral("%1: %2").arg(statusText(REGDB_E_CLASSNOTREG), clsid.toString());
    QStringList tried;
    // The file is read again at each call, so a changed registration counts from the next creation
    // on.
    const QString registered = registeredModule(clsid);
    if (!registered.isEmpty()) {
        Module *m = nullptr;
        QString why;
        int32_t hr = loadModule(registered, &m, &why);
        if (succeeded(hr)) {
            // The canonical path, the same form probeCandidates returns, so the search below does
            // not ask this module twice.
            tried.append(m->path);
            hr = askModule(m, clsid, iid, out);
            if (succeeded(hr))
                return hr;
            why = QStringLiteral("%1: %2 (%3)").arg(statusText(hr), clsid.toString(), m->path);
        }
        firstFailure = hr;
        firstError = why;
    }

    // Modules are loaded one by one until one makes the class. Those that answered no stay loaded
    // until freeUnusedModules.
    for (const QString &candidate : probeCandidates(moduleHint)) {
        if (tried.contains(candidate))
            continue;
        tried.append(candidate);
        Module *m = nullptr;
        if (failed(loadModule(candidate, &m, nullptr)))
            continue; // not a module of ours: nothing to report about it
        const int32_t hr = askModule(m, clsid, iid, out);
        if (succeeded(hr))
            return hr;
        if (hr != CLASS_E_CLASSNOTAVAILABLE) {
            // The module makes the class but cannot hand it out: that is the real reason.
            firstFailure = hr;
            firstError = QStringLiteral("%1: %2 (%3)").arg(statusText(hr), clsid.toString(), m->path);
        }
    }
    // Example: the registered file is missing, so CO_E_DLLNOTFOUND is kept. A probed module
    // answering CLASS_E_CLASSNOTAVAILABLE changes nothing; one answering E_NOINTERFACE replaces
    // it, and that is returned if no later module succeeds.
    if (error)
        *error = firstError;
    return firstFailure;
}

int32_t createInstance(const TGuid &clsid, const TGuid &iid, void **out, QString *error, const QString &moduleHint)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    TComPtr<IClassFactory> factory;
    int32_t hr = getClassObject(clsid, IClassFactory::iid, factory.put(), error, moduleHint);
    if (failed(hr))
        return hr;
    // A module may report success yet leave the pointer null; without this check the call below
    // would go through a null factory.
    if (!factory) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(statusText(E_POINTER), clsid.toString());
        return E_POINTER;
    }
    try {
        hr = factory->CreateInstance(nullptr, iid, out);
    } catch (...) {
        hr = CO_E_ERRORINDLL;
    }
    if (failed(hr)) {
        *out = nullptr;
        if (error)
            *error = QStringLiteral("%1: %2").arg(statusText(hr), clsid.toString());
    } else if (!*out) {
        // Success without an object is turned into a failure, so a caller that sees success can
        // use *out.
        hr = E_POINTER;
        if (error)
            *error = QStringLiteral("%1: %2").arg(statusText(hr), clsid.toString());
    }
    return hr;
}

int32_t registerServer(const QString &modulePath, QString *error)
{
    return callEntry(modulePath, "DllRegisterServer", error);
}

int32_t unregisterServer(const QString &modulePath, QString *error)
{
    return callEntry(modulePath, "DllUnregisterServer", error);
}

// The lock spans the question and the dlclose, so no other thread can get a class object through
// getClassObject in between.
int freeUnusedModules()
{
    std::lock_guard lock(state().mutex);
    State &st = state();
    int unloaded = 0;
    for (auto it = st.modules.begin(); it != st.modules.end();) {
        Module &m = it->second;
        // Stays S_FALSE, meaning keep, for a module that has no DllCanUnloadNow or throws from it.
        int32_t answer = S_FALSE;
        if (m.canUnloadNow) {
            try {
                answer = m.canUnloadNow();
            } catch (...) {
                answer = S_FALSE;
            }
        }
        if (answer == S_OK) {
            // Closed before the erase, which destroys the entry m refers to; erase then returns
            // the next position, so the loop does not advance in this branch.
            dlclose(m.handle);
            it = st.modules.erase(it);
            ++unloaded;
        } else {
            ++it;
        }
    }
    return unloaded;
}

QStringList loadedModules()
{
    std::lock_guard lock(state().mutex);
    QStringList paths;
    for (const auto &[path, m] : state().modules)
        paths.append(path);
    return paths;
}

} // namespace platform
