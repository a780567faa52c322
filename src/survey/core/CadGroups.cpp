/*
 * Erases drawing groups through the CAD server, either by one deletion by handle or by a marked
 * batch followed by a single purge.
 */
#include "survey/core/CadGroups.h"

#include "platform/core/automation.h"

#include <algorithm>

namespace survey {

TSheetHold::TSheetHold(kelvast::IComKelvast &cad) : m_cad(cad)
{
    platform::OleCheck(m_cad.Non_aggiorna_foglio(), QStringLiteral("Non_aggiorna_foglio"));
}

TSheetHold::~TSheetHold()
{
    m_cad.Aggiorna_foglio();
}

void EraseGroups(kelvast::IComKelvast &cad, const std::vector<std::int32_t> &heads, const std::function<void()> &step)
{
    // Heads of 0 or less are left out, so {0, 7, -1} counts as one group and takes the single
    // path.
    const auto drawn = std::count_if(heads.begin(), heads.end(), [](std::int32_t h) { return h > 0; });
    if (drawn == 1) {
        for (std::int32_t h : heads)
            if (h > 0)
                platform::OleCheck(cad.Elimina_Gruppo_entita(h), QStringLiteral("Elimina_Gruppo_entita"));
    } else if (drawn > 1) {
        // The hold outlasts the purge and also ends when a call raises, so the sheet resumes
        // either way.
        const TSheetHold hold(cad);
        for (std::int32_t h : heads) {
            if (h > 0)
                platform::OleCheck(cad.Cancella_Gruppo_entita(h), QStringLiteral("Cancella_Gruppo_entita"));
            if (step)
                step();
        }
        platform::OleCheck(cad.Purge(), QStringLiteral("Purge"));
    }
}

} // namespace survey
