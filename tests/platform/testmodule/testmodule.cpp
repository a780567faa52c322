// The test module: one class, its factory and the four entry points.
#include "itestcalc.h"

#include "platform/core/classregistry.h"

#include <stdexcept>

using namespace platform;

namespace {

// The object inherits twice: ITestCalc gives the methods a caller sees, TComRefCount the count
// behind AddRef and Release. A method with an out pointer checks it first, so Divide(1, 0,
// nullptr) answers E_POINTER, not E_INVALIDARG.
class TTestCalc final : public testmodule::ITestCalc, public TComRefCount
{
public:
    int32_t QueryInterface(const TGuid &iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        // Both identifiers give the same pointer. The cast picks the ITestCalc part, because the
        // address of the whole object need not be the address of that base.
        if (iid == IUnknown::iid || iid == testmodule::ITestCalc::iid) {
            *out = static_cast<testmodule::ITestCalc *>(this);
            // The new reference belongs to the caller, who must give it back with Release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return addRefImpl(); }
    uint32_t Release() override { return releaseImpl(); }

    int32_t Add(int32_t a, int32_t b, int32_t *sum) override
    {
        if (!sum)
            return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    int32_t Divide(double a, double b, double *quotient) override
    {
        if (!quotient)
            return E_POINTER;
        // Negative zero compares equal to 0 and is refused as well; the quotient is then left as
        // it was.
        if (b == 0)
            return E_INVALIDARG;
        *quotient = a / b;
        return S_OK;
    }
    int32_t Echo(const QString &text, QString *out) override
    {
        if (!out)
            return E_POINTER;
        *out = text + QStringLiteral(" \u00E8 tornato");
        return S_OK;
    }
    int32_t Throw() override
    {
        // The throw sits inside the callable handed to guardedCall, so that it does not leave this
        // method.
        return guardedCall([]() -> int32_t { throw std::runtime_error("inside the module"); });
    }
    int32_t LiveObjects(int32_t *count) override
    {
        if (!count)
            return E_POINTER;
        *count = moduleLockCount();
        return S_OK;
    }
};

} // namespace

TVX_MODULE_EXPORT int32_t DllGetClassObject(const TGuid *clsid, const TGuid *iid, void **out)
{
    return moduleClassObject<TClassFactory<TTestCalc>>(clsid, iid, out, testmodule::CLSID_TestCalc);
}

TVX_MODULE_EXPORT int32_t DllCanUnloadNow()
{
    return moduleCanUnloadNow();
}

TVX_MODULE_EXPORT int32_t DllRegisterServer()
{
    // The function passes its own address, which is certain to lie in this module.
    return moduleRegister(testmodule::CLSID_TestCalc, reinterpret_cast<const void *>(&DllRegisterServer), QStringLiteral("Test calculator"));
}

TVX_MODULE_EXPORT int32_t DllUnregisterServer()
{
    return moduleUnregister(testmodule::CLSID_TestCalc);
}
