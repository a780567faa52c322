// The one check of the statuses the CAD server answers to the main program's windows.
#pragma once

#include <QString>
#include <cstdint>

namespace kelvast {
class IComKelvast;
}

namespace foundation {

// The notice for a member the CAD module does not offer yet.
QString CadNotOfferedText(const QString &member);

// A failed call raises (EOleSysError), so the operation stops where it failed. A member the
// module does not offer yet (E_NOTIMPL) is reported instead (CAD command line and warning log)
// and skipped: the answer is false and the caller goes on. True when the call succeeded.
bool CadCheck(kelvast::IComKelvast *cad, int32_t status, const QString &member);

} // namespace foundation
