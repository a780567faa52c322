/*
 * Sorts the status of a CAD call: E_NOTIMPL is announced and answered with false, while any other
 * status goes through OleCheck, and true is returned only if that does not raise.
 */
#include "foundation/widgets/CadCheck.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/core/automation.h"

#include <QtDebug>

namespace foundation {

QString CadNotOfferedText(const QString &member)
{
    return drawing::TranslateText(QStringLiteral("Funzione non disponibile in questa versione")) + QStringLiteral(" : ") + member;
}

bool CadCheck(kelvast::IComKelvast *cad, int32_t status, const QString &member)
{
    if (status == platform::E_NOTIMPL) {
        const QString text = CadNotOfferedText(member);
        qWarning().noquote() << text;
        // Without a cad the notice goes to the log alone.
        if (cad)
            cad->VisualizzaSuStringaComando(text);
        return false;
    }
    platform::OleCheck(status, member);
    return true;
}

} // namespace foundation
