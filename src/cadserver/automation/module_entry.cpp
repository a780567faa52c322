// The entry points of the CAD server module: its class factory and self-registration.
#include "cadserver/automation/comKelvast.h"
#include "cadserver/window/ClassiVBLike.h"
#include "drawing/core/inizializzaCad.h"
#include "platform/core/classregistry.h"

using namespace platform;

namespace {

// What loading the module does (display settings read, floating point masked, the structural
// program's environment read from the client's configuration) and what unloading it does
// (settings written, the client's slots released, that environment freed). It starts with the first
// request for a class object; the statics its end uses are created inside its constructor
// (InitCadServerLibrary), so they end after it when the module is unloaded or the program
// exits. Its end touches nothing of the client: the client released its objects before.
struct TLibraryLifetime {
    TLibraryLifetime()
    {
        drawing::InitCadServerLibrary();
        kelvast::CreateLibraryAmbienteNRP();
    }
    ~TLibraryLifetime()
    {
        kelvast::FreeLibraryAmbienteNRP();
        drawing::DoneCadServerLibrary();
    }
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
    // The library starts only for a request of its own class: modules are probed for other
    // classes too.
    if (clsid && *clsid == kelvast::CLSID_ComKelvast) {
        const int32_t hr = guardedCall([] {
            startLibrary();
            return S_OK;
        });
        if (failed(hr))
            return hr;
    }
    return moduleClassObject<TComKelvastFactory>(clsid, iid, out, kelvast::CLSID_ComKelvast);
}

TVX_MODULE_EXPORT int32_t DllCanUnloadNow()
{
    return moduleCanUnloadNow();
}

TVX_MODULE_EXPORT int32_t DllRegisterServer()
{
    return moduleRegister(kelvast::CLSID_ComKelvast, reinterpret_cast<const void *>(&DllRegisterServer), QStringLiteral("ComKelvast Object"));
}

TVX_MODULE_EXPORT int32_t DllUnregisterServer()
{
    return moduleUnregister(kelvast::CLSID_ComKelvast);
}
