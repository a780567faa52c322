// The entry points of the CAD server module: its class factory and self-registration.
#include "cadserver/automation/comKelvast.h"
#include "drawing/core/inizializzaCad.h"
#include "platform/core/classregistry.h"

using namespace platform;

namespace {

// What loading the module does (display settings read, floating point masked) and what
// unloading it does (settings written, the client's slots released). It starts with the first
// request for a class object, once every static of the module exists, so that its end runs
// before theirs when the module is unloaded or the program exits.
struct TLibraryLifetime {
    TLibraryLifetime() { drawing::InitCadServerLibrary(); }
    ~TLibraryLifetime() { drawing::DoneCadServerLibrary(); }
};
void startLibrary()
{
    static const TLibraryLifetime lifetime;
}

// Every request makes a new object with its own CAD window.
struct TMakeComKelvast {
    kelvast::IComKelvast *operator()() const { return kelvast::CreateComKelvast(); }
};
using TComKelvastFactory = TClassFactory<kelvast::IComKelvast, TMakeComKelvast>;

} // namespace

TVX_MODULE_EXPORT int32_t DllGetClassObject(const TGuid *clsid, const TGuid *iid, void **out)
{
    if (!clsid || !iid || !out)
        return E_POINTER;
    *out = nullptr;
    if (*clsid != kelvast::CLSID_ComKelvast)
        return CLASS_E_CLASSNOTAVAILABLE;
    return guardedCall([&] {
        startLibrary();
        auto *factory = new TComKelvastFactory();
        const int32_t hr = factory->QueryInterface(*iid, out);
        factory->Release();
        return hr;
    });
}

TVX_MODULE_EXPORT int32_t DllCanUnloadNow()
{
    return moduleLockCount() == 0 ? S_OK : S_FALSE;
}

TVX_MODULE_EXPORT int32_t DllRegisterServer()
{
    const QString self = modulePathOf(reinterpret_cast<const void *>(&DllRegisterServer));
    if (self.isEmpty())
        return SELFREG_E_CLASS;
    const int32_t hr = registerClass(kelvast::CLSID_ComKelvast, self, QStringLiteral("ComKelvast Object"));
    return failed(hr) ? SELFREG_E_CLASS : S_OK;
}

TVX_MODULE_EXPORT int32_t DllUnregisterServer()
{
    const int32_t hr = unregisterClass(kelvast::CLSID_ComKelvast);
    return failed(hr) ? SELFREG_E_CLASS : S_OK;
}
