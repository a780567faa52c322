#include "sections/forms/SectionsCad.h"

#include "cadserver/api/IComKelvast.h"
#include "foundation/widgets/CadCheck.h"

namespace sections {

void CadCheck(kelvast::IComKelvast *cad, int32_t status, const QString &member)
{
    foundation::CadCheck(cad, status, member);
}

void ReplayItems(kelvast::IComKelvast *cad, const std::vector<TDrawItem> &items)
{
    int32_t h = 0;
    for (const TDrawItem &d : items) {
        switch (d.kind) {
        case TDrawKind::Line:
            CadCheck(cad, cad->traccia_retta(d.x1, d.y1, 0, d.x2, d.y2, 0, d.layer, 0, &h), QStringLiteral("traccia_retta"));
            break;
        case TDrawKind::Text:
            CadCheck(cad, cad->traccia_Testo(d.x1, d.y1, 0, d.text, d.size, d.rotation, d.opaque, d.layer, 0, &h), QStringLiteral("traccia_Testo"));
            break;
        case TDrawKind::Node:
            CadCheck(cad, cad->traccia_Nodo(d.x1, d.y1, 0, d.number, d.size, d.layer, 0, &h), QStringLiteral("traccia_Nodo"));
            break;
        case TDrawKind::Circle:
            CadCheck(cad, cad->Traccia_Cerchio2D_R(d.x1, d.y1, 0, d.size, d.layer, 0, &h), QStringLiteral("Traccia_Cerchio2D_R"));
            break;
        }
    }
}

std::int64_t ReplayGroup(kelvast::IComKelvast *cad, const TGroupDrawing &group, int owner)
{
    int32_t handle = 0;
    CadCheck(cad, cad->Nuovo_Blocco(group.name, owner, group.layer, 0, &handle), QStringLiteral("Nuovo_Blocco"));
    ReplayItems(cad, group.items);
    int32_t closed = 0;
    CadCheck(cad, cad->Fine_Blocco(0, &closed), QStringLiteral("Fine_Blocco"));
    return handle > 0 ? handle : 0;
}

void EraseGroup(kelvast::IComKelvast *cad, std::int64_t handle)
{
    CadCheck(cad, cad->Elimina_Gruppo_entita(handle > 0 ? static_cast<int32_t>(handle) : -1), QStringLiteral("Elimina_Gruppo_entita"));
}

} // namespace sections
