// The automation object's members for moving, mirroring and turning the drawing's entities.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"

namespace kelvast {

namespace {

// The selection forgotten without redrawing: the records were drawn afresh where they went.
void dropSelection(Tcadeng &e)
{
    if (!e.Selection.empty())
        e.Selection[0] = 0;
}

} // namespace

int32_t TComKelvast::Trasla_Oggetti(double x1, double y1, double z1, double x2, double y2, double z2)
{
    return call([&] {
        Tcadeng &e = engine();
        e.MoveSelectionByVector(view(x1, y1, z1), view(x2, y2, z2), 2);
        dropSelection(e);
        window().Surface()->update();
    });
}

int32_t TComKelvast::Specchia_oggetti(double x1, double y1, double z1, double x2, double y2, double z2, bool FlagCopia,
                                      bool FlagSpecchiaTesto)
{
    return call([&] {
        Tcadeng &e = engine();
        e.MirrorEntities(view(x1, y1, z1), view(x2, y2, z2), FlagSpecchiaTesto, FlagCopia, e.Selection);
        dropSelection(e);
        window().Surface()->update();
    });
}

int32_t TComKelvast::Ruota_Tutto(double x1, double y1, double z1, double x2, double y2, double z2, double Angolo)
{
    return call([&] {
        Tcadeng &e = engine();
        const TRpoint a = view(x1, y1, z1), b = view(x2, y2, z2);
        e.SelectAll();
        e.RotateEntities(a, b, e.Selection, Angolo);
        e.ClearSelection();
        window().Surface()->update();
    });
}

} // namespace kelvast
