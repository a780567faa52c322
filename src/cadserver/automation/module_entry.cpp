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

// Makes a new object, with its own CAD window, on every request.
class TComKelvastFactory final : public IClassFactory, public TComRefCount
{
public:
    int32_t QueryInterface(const TGuid &iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IUnknown::iid || iid == IClassFactory::iid) {
            *out = static_cast<IClassFactory *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return addRefImpl(); }
    uint32_t Release() override { return releaseImpl(); }

    int32_t CreateInstance(IUnknown *outer, const TGuid &iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return guardedCall([&] {
            kelvast::IComKelvast *object = kelvast::CreateComKelvast();
            const int32_t hr = object->QueryInterface(iid, out);
            object->Release();
            return hr;
        });
    }
    int32_t LockServer(bool lock) override
    {
        if (lock)
            moduleLock();
        else
            moduleUnlock();
        return S_OK;
    }
};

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
