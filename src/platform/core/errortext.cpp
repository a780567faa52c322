// The words a user reads for an exception that ends an operation.
#include "platform/core/errortext.h"

#include "platform/core/safefile.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace platform {

bool isLibraryException(const std::exception &e)
{
    // Itanium names of the std namespace: "St..." at the top, "NSt..." nested (std::__cxx11,
    // std::filesystem). The program's own classes live in its namespaces.
    // A plain std::runtime_error is how a message meant for the user is raised where no class of
    // the program's own fits; the library raises its derived kinds.
    if (typeid(e) == typeid(std::runtime_error))
        return false;
    const char *name = typeid(e).name();
    return std::strncmp(name, "St", 2) == 0 || std::strncmp(name, "NSt", 3) == 0;
}

QString userMessageOf(const std::exception &e)
{
    if (dynamic_cast<const std::bad_alloc *>(&e) || dynamic_cast<const std::length_error *>(&e))
        return translatedText(QStringLiteral("Memoria insufficiente per completare l'operazione"));
    if (isLibraryException(e))
        return translatedText(QStringLiteral("Errore non previsto"));
    return QString::fromUtf8(e.what());
}

} // namespace platform
