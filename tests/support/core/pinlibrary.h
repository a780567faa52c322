#pragma once
// Some system libraries load plug-ins of their own and unload them again (the SANE library its
// backends, Mesa its driver); what such a plug-in keeps past its unloading is then reported by
// the leak checker with frames of no module at all, which no suppression can name. Pinning the
// plug-in in memory for the test program's life keeps those frames named
// (scripts/lsan-system.supp lists the plug-ins).
#include <dlfcn.h>
#include <link.h>
#include <string>

namespace testsupport {

// Loads `plugin`, a path relative to the folder of `library`, so that it is never unloaded.
inline void pinPlugin(const char *library, const char *plugin)
{
    void *owner = dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!owner)
        return;
    char origin[4096] = {};
    if (dlinfo(owner, RTLD_DI_ORIGIN, origin) != 0)
        return;
    const std::string path = std::string(origin) + "/" + plugin;
    dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

inline void pinSaneBackend(const char *backend)
{
    pinPlugin("libsane.so.1", (std::string("sane/libsane-") + backend + ".so.1").c_str());
}

} // namespace testsupport
