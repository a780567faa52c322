/*
 * Turns recorded drawings into calls on the CAD server and hands the returned statuses to
 * CadCheck, so that a failed call normally raises and stops the replay. ReplayItems does the
 * drawing for both wrappers: ReplayGroup opens and closes a block around it with direct calls,
 * while ReplaySheet leaves that to a TDrawBatch. The server keeps state between calls (the points
 * given, the open block, the selection, the command string), so the order of the calls carries
 * meaning.
 */
#include "sections/forms/SectionsCad.h"

#include "cadserver/api/IComKelvast.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/DrawBatch.h"

namespace sections {

bool CadCheck(kelvast::IComKelvast *cad, int32_t status, const QString &member)
{
    return foundation::CadCheck(cad, status, member);
}

namespace {
// Gives the points to the server under numbers that start at 1, not 0. The polygon and hatch calls
// that follow receive a count and no coordinates: four points go in as 1 to 4, then the call
// passes 4. Nothing else may set points in between.
void givePoints(kelvast::IComKelvast *cad, const std::vector<foundation::TRpoint2D> &points)
{
    for (std::size_t i = 0; i < points.size(); ++i)
        CadCheck(cad, cad->set_punto(points[i].x, points[i].y, 0, static_cast<int32_t>(i + 1)), QStringLiteral("set_punto"));
}
} // namespace

// Items run strictly in list order. Their fields change meaning with the kind: number is a node's
// number for Node, but picks between two calls for Commands. The mode reaches the drawing calls;
// Commands and GroupMove do not pass it on.
void ReplayItems(kelvast::IComKelvast *cad, const std::vector<TDrawItem> &items, int mode, std::int32_t head)
{
    // The drawing calls need somewhere to put a handle. The next one overwrites it and nobody
    // reads it, because callers address the group and not its entities.
    int32_t h = 0;
    for (const TDrawItem &d : items) {
        switch (d.kind) {
        case TDrawKind::Line:
            CadCheck(cad, cad->traccia_retta(d.x1, d.y1, 0, d.x2, d.y2, 0, d.layer, mode, &h), QStringLiteral("traccia_retta"));
            break;
        case TDrawKind::Text:
            CadCheck(cad, cad->traccia_Testo(d.x1, d.y1, 0, d.text, d.size, d.rotation, d.opaque, d.layer, mode, &h), QStringLiteral("traccia_Testo"));
            break;
        case TDrawKind::Node:
            CadCheck(cad, cad->traccia_Nodo(d.x1, d.y1, 0, d.number, d.size, d.layer, mode, &h), QStringLiteral("traccia_Nodo"));
            break;
        case TDrawKind::Circle:
            CadCheck(cad, cad->Traccia_Cerchio2D_R(d.x1, d.y1, 0, d.size, d.layer, mode, &h), QStringLiteral("Traccia_Cerchio2D_R"));
            break;
        case TDrawKind::Arc3:
            CadCheck(cad, cad->traccia_Arco2D(d.x1, d.y1, 0, d.x2, d.y2, 0, d.x3, d.y3, 0, d.layer, mode, &h), QStringLiteral("traccia_Arco2D"));
            break;
        case TDrawKind::Circle3:
            CadCheck(cad, cad->traccia_Cerchio2D(d.x1, d.y1, 0, d.x2, d.y2, 0, d.x3, d.y3, 0, d.layer, mode, &h), QStringLiteral("traccia_Cerchio2D"));
            break;
        case TDrawKind::Polygon:
            givePoints(cad, d.points);
            CadCheck(cad, cad->Poligono(static_cast<int32_t>(d.points.size()), QString(), 1.0, d.layer, false, mode, &h), QStringLiteral("Poligono"));
            break;
        case TDrawKind::Hatch:
            givePoints(cad, d.points);
            CadCheck(cad,
                     cad->CampituraVettoriale(static_cast<int32_t>(d.points.size()), d.layer, d.fillLayer, d.pattern, d.step, false, mode, &h),
                     QStringLiteral("CampituraVettoriale"));
            break;
        case TDrawKind::Solid: {
            // A list with fewer than four points yields a default-constructed point for each
            // missing corner instead of an index past the end.
            const auto p = [&](std::size_t i) { return i < d.points.size() ? d.points[i] : foundation::TRpoint2D{}; };
            CadCheck(cad, cad->Traccia_solid(p(0).x, p(0).y, 0, p(1).x, p(1).y, 0, p(2).x, p(2).y, 0, p(3).x, p(3).y, 0, d.layer, mode, &h),
                     QStringLiteral("Traccia_solid"));
            break;
        }
        case TDrawKind::Symbol:
            CadCheck(cad,
                     cad->Traccia_simbolo_danome(d.text, d.layer, QString(), d.field, d.value, d.x1, d.y1, 0, d.sx, d.sy, 1, d.rotation, mode, &h),
                     QStringLiteral("Traccia_simbolo_danome"));
            break;
        case TDrawKind::Dimension:
            CadCheck(cad,
                     cad->traccia_quotatura(d.x1, d.y1, 0, d.x2, d.y2, 0, d.text, d.suffix, d.size, 1.0, d.offset, false, d.decimals,
                                            d.layer, d.dimensionKind, mode, &h),
                     QStringLiteral("traccia_quotatura"));
            break;
        case TDrawKind::Commands: {
            // The string is fetched at the moment of replay, so it holds what the server has
            // recorded by then: items replayed in mode 2 must come before this one.
            QString commands;
            CadCheck(cad, cad->get_StringaComandi(&commands), QStringLiteral("get_StringaComandi"));
            if (d.number == 1)
                CadCheck(cad, cad->Esegui_Comandi1(commands, d.x1, d.y1, 0, d.x2, d.y2, 1, d.mirrorX, d.mirrorY),
                         QStringLiteral("Esegui_Comandi1"));
            else
                CadCheck(cad, cad->Esegui_Comandi(commands, d.x1, d.y1, 0, d.x2, d.y2, 1), QStringLiteral("Esegui_Comandi"));
            break;
        }
        case TDrawKind::GroupMove: {
            // Trasla_Oggetti names no group and works on the selection, so the selection has to
            // come first. The head must be that of a real group: ReplaySheet passes one only for
            // the items after the group, so a move belongs there.
            int32_t selected = 0;
            CadCheck(cad, cad->seleziona_Gruppo_da_Testa(head, &selected), QStringLiteral("seleziona_Gruppo_da_Testa"));
            CadCheck(cad, cad->Trasla_Oggetti(d.x1, d.y1, 0, d.x2, d.y2, 0), QStringLiteral("Trasla_Oggetti"));
            break;
        }
        case TDrawKind::Face3D: {
            const auto p = [&](std::size_t i) { return i < d.points3.size() ? d.points3[i] : foundation::TRpoint{}; };
            // Exactly three points make a triangle. Another count takes the four-cornered call,
            // with absent corners filled by the default point as for Solid.
            if (d.points3.size() == 3)
                CadCheck(cad, cad->traccia_3D_TRIA(p(0).x, p(0).y, p(0).z, p(1).x, p(1).y, p(1).z, p(2).x, p(2).y, p(2).z, false, d.layer, mode, &h),
                         QStringLiteral("traccia_3D_TRIA"));
            else
                CadCheck(cad,
                         cad->traccia_3D_QUAD(p(0).x, p(0).y, p(0).z, p(1).x, p(1).y, p(1).z, p(2).x, p(2).y, p(2).z, p(3).x, p(3).y, p(3).z,
                                              false, d.layer, mode, &h),
                         QStringLiteral("traccia_3D_QUAD"));
            break;
        }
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
    // The handle comes from the opening call, not from Fine_Blocco. A zero or negative one is
    // reported as 0, which EraseGroup in turn treats as no group.
    return handle > 0 ? handle : 0;
}

bool ReplaySheet(kelvast::IComKelvast *cad, const TSheetDrawing &sheet)
{
    if (!sheet.drawn || !cad)
        return false;
    // A failed call raises: the batch closes the group and resumes the updates on the way out.
    foundation::TDrawBatch batch(cad);
    // Updates are suspended before the group opens and resumed after the trailing items, so the
    // sheet is not refreshed halfway through.
    batch.suspendUpdates();
    const std::int32_t head = batch.openGroup(sheet.group.name, sheet.group.layer);
    ReplayItems(cad, sheet.group.items);
    batch.closeGroup();
    // Replayed after closeGroup, so these entities stay outside the group and a GroupMove finds it
    // complete. The 0 is the default mode, written out only to reach the head parameter.
    ReplayItems(cad, sheet.after, 0, head);
    batch.resumeUpdates();
    return true;
}

// Handles are kept in 64 bits but the server takes 32, hence the narrowing. For example 57 is
// passed as 57, while 0 or -4 becomes -1.
void EraseGroup(kelvast::IComKelvast *cad, std::int64_t handle)
{
    CadCheck(cad, cad->Elimina_Gruppo_entita(handle > 0 ? static_cast<int32_t>(handle) : -1), QStringLiteral("Elimina_Gruppo_entita"));
}

} // namespace sections
