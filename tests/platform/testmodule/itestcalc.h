// The interface of the test module: just enough to see calls, statuses and texts cross a
// module boundary.
#pragma once

#include "platform/core/automation.h"

namespace testmodule {

inline constexpr platform::TGuid CLSID_TestCalc = platform::TGuid::fromLiteral("{6B1F9A52-0C7E-4D33-9A61-2F5B8E0C4D17}");
// An identifier the module does not make: registering it against the module must give
// "class not available", not a crash.
inline constexpr platform::TGuid CLSID_NotMade = platform::TGuid::fromLiteral("{6B1F9A52-0C7E-4D33-9A61-2F5B8E0C4D18}");

class ITestCalc : public platform::IUnknown
{
public:
    static constexpr platform::TGuid iid = platform::TGuid::fromLiteral("{0D4C2E71-88A3-4B5F-B0E9-7C3D1A6F2B90}");

    virtual int32_t Add(int32_t a, int32_t b, int32_t *sum) = 0;
    // E_INVALIDARG for a zero divisor.
    virtual int32_t Divide(double a, double b, double *quotient) = 0;
    virtual int32_t Echo(const QString &text, QString *out) = 0;
    // Throws inside the object: the caller must see E_FAIL, never the exception.
    virtual int32_t Throw() = 0;
    // The module's live-object count, as the module sees it.
    virtual int32_t LiveObjects(int32_t *count) = 0;

protected:
    ~ITestCalc() = default;
};

} // namespace testmodule
