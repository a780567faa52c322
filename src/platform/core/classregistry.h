// Creating objects by class identifier: the class registry file, module loading and the class
// objects a process offers itself.
//
// Where a class is looked for, in order:
//  1. class objects registered in this process (registerClassObject);
//  2. the module the registry file names for the class;
//  3. modules found without registration: first the module named by the caller's hint, then
//     every other "lib*.so", in each of moduleSearchFolders(); each is asked for the class
//     through its DllGetClassObject.
// A registered module that cannot be loaded does not stop the search (a stale entry left by a
// moved installation must not hide a module shipped beside the program), but its error is the
// one reported when nothing else makes the class.
//
// The registry file is INI text (UTF-8) in the user's settings folder, one section per class:
//   [{F790CDE9-5C12-41A3-874B-099FB663C7BE}]
//   InprocServer=/usr/lib/terravox/libnrptranslator.so
//   Description=...
// Modules are loaded with dlopen(RTLD_NOW | RTLD_LOCAL) and stay loaded until
// freeUnusedModules finds them unused.
#pragma once

#include "platform/core/automation.h"

#include <QString>
#include <QStringList>

namespace platform {

// ---- The bodies of a module's exported entry points, the same in every module ----

// DllGetClassObject of a module offering one class: a new Factory when clsid is that class.
template <class Factory>
int32_t moduleClassObject(const TGuid *clsid, const TGuid *iid, void **out, const TGuid &offered)
{
    if (!clsid || !iid || !out)
        return E_POINTER;
    *out = nullptr;
    if (*clsid != offered)
        return CLASS_E_CLASSNOTAVAILABLE;
    return guardedCall([&] {
        auto *factory = new Factory();
        const int32_t hr = factory->QueryInterface(*iid, out);
        factory->Release();
        return hr;
    });
}
// DllCanUnloadNow: S_OK while nothing of the module is alive or locked.
int32_t moduleCanUnloadNow();
// DllRegisterServer: records the module holding `anchor` (an address inside it) as the server
// of clsid; SELFREG_E_CLASS when that fails.
int32_t moduleRegister(const TGuid &clsid, const void *anchor, const QString &description);
// DllUnregisterServer.
int32_t moduleUnregister(const TGuid &clsid);

// Full path of the class registry file.
QString classRegistryPath();

// Writes (or replaces) the entry of a class. E_INVALIDARG for a null class or an empty path;
// REGDB_E_WRITEREGDB when the file cannot be written (reason in *error).
int32_t registerClass(const TGuid &clsid, const QString &modulePath, const QString &description,
                      QString *error = nullptr);
// Removes the entry of a class (S_OK also when there was none).
int32_t unregisterClass(const TGuid &clsid, QString *error = nullptr);
// The module the registry names for a class, "" when none.
QString registeredModule(const TGuid &clsid);

// Folders searched for modules that are not registered: the executable's folder (the build
// tree's bin folder when running from the build) and the installed module folder
// <exe>/../lib/terravox.
QStringList moduleSearchFolders();

// Offers a class object (a class factory) to this process under a class identifier until it is
// revoked; creation by that identifier then uses it before any module. *cookie identifies the
// registration.
int32_t registerClassObject(const TGuid &clsid, IUnknown *classObject, uint32_t *cookie);
int32_t revokeClassObject(uint32_t cookie);

// The class object (normally IClassFactory) of a class. moduleHint is a file name such as
// "libnrptranslator.so" probed before other unregistered modules. On failure *out is null,
// the status tells why (REGDB_E_CLASSNOTREG, CO_E_DLLNOTFOUND, CO_E_ERRORINDLL,
// CLASS_E_CLASSNOTAVAILABLE, ...) and *error holds an Italian description.
int32_t getClassObject(const TGuid &clsid, const TGuid &iid, void **out, QString *error = nullptr,
                       const QString &moduleHint = QString());

// Creates an object of a class and asks it for an interface.
int32_t createInstance(const TGuid &clsid, const TGuid &iid, void **out, QString *error = nullptr,
                       const QString &moduleHint = QString());

template <class T>
int32_t createInstance(const TGuid &clsid, TComPtr<T> &out, QString *error = nullptr,
                       const QString &moduleHint = QString())
{
    return createInstance(clsid, T::iid, out.put(), error, moduleHint);
}

// Loads a module and calls its DllRegisterServer / DllUnregisterServer.
int32_t registerServer(const QString &modulePath, QString *error = nullptr);
int32_t unregisterServer(const QString &modulePath, QString *error = nullptr);

// Unloads the modules whose DllCanUnloadNow answers S_OK. Returns how many were unloaded.
int freeUnusedModules();

// Paths of the modules loaded now (canonical).
QStringList loadedModules();

} // namespace platform
