#include "foundation/widgets/DrawBatch.h"

#include "cadserver/api/IComKelvast.h"
#include "foundation/widgets/CadCheck.h"

namespace foundation {

TDrawBatch::~TDrawBatch()
{
    // Reached with a group open or updates suspended only when a call failed; the statuses of
    // these last calls cannot be reported any more.
    if (!m_cad)
        return;
    int32_t v = 0;
    if (m_groupOpen)
        m_cad->Fine_Blocco(0, &v);
    if (m_suspended)
        m_cad->Aggiorna_foglio();
}

void TDrawBatch::suspendUpdates()
{
    if (!m_cad)
        return;
    CadCheck(m_cad, m_cad->Non_aggiorna_foglio(), QStringLiteral("Non_aggiorna_foglio"));
    m_suspended = true;
}

void TDrawBatch::resumeUpdates()
{
    if (!m_cad || !m_suspended)
        return;
    m_suspended = false;
    CadCheck(m_cad, m_cad->Aggiorna_foglio(), QStringLiteral("Aggiorna_foglio"));
}

std::int32_t TDrawBatch::openGroup(const QString &name, int layer)
{
    if (!m_cad)
        return 0;
    int32_t head = 0;
    CadCheck(m_cad, m_cad->Nuovo_Blocco(name, 0, layer, 0, &head), QStringLiteral("Nuovo_Blocco"));
    m_groupOpen = true;
    return head;
}

void TDrawBatch::closeGroup()
{
    if (!m_cad || !m_groupOpen)
        return;
    m_groupOpen = false;
    int32_t v = 0;
    CadCheck(m_cad, m_cad->Fine_Blocco(0, &v), QStringLiteral("Fine_Blocco"));
}

} // namespace foundation
