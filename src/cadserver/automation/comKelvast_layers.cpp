// The automation object's members for layers, the free entities (those outside locked groups), undo
// levels and purging.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"

namespace kelvast {

// Changes layer visibility, free-entity visibility and undo state, running the work of these
// members through call. ModificaStatoLayer switches one layer and refreshes the window's layer
// list in the same call. AnnotaStatoLayer writes only the flag in the engine's layer table, so a
// series of them needs one EseguiModificheStatoLayer at the end to bring the list and the entities
// up to date. The members for free entities go to the engine and redraw the view themselves.
int32_t TComKelvast::Set_layerCorrente(int32_t layer)
{
    return call([&] {
        if (layer < 0)
            return;
        engine().CurrentLayer = layer;
        window().ShowCurrentLayer(layer);
    });
}

int32_t TComKelvast::Nuovo_Undo()
{
    return call([&] { window().NewUndoLevel(); });
}

int32_t TComKelvast::Purge()
{
    return call([&] { engine().Purge(); });
}

// With AggiornaDatabase false the flag and the list change at once, but the entities wait until
// ApplyLayerVisibility next runs, for example through EseguiModificheStatoLayer.
int32_t TComKelvast::ModificaStatoLayer(const QString &nome, bool attivo, bool AggiornaDatabase)
{
    return call([&] {
        TFormcad &w = window();
        Tcadeng &e = w.Engine();
        const int32_t layer = e.LayerIndexByName(nome);
        // Only indexes 0 to 999 reach the table. For any other lookup result the flag is left
        // alone, yet the list refresh still runs.
        if (layer >= 0 && layer < 1000)
            (*e.Layers)[static_cast<size_t>(layer)].setVisible(attivo ? 1 : 0);
        w.RefreshLayerList();
        if (AggiornaDatabase)
            e.ApplyLayerVisibility();
    });
}

int32_t TComKelvast::Leggi_stato_Layer(int32_t layer, QString *nomeLayer, bool *Value)
{
    return call([&] {
        if (layer >= 0 && layer <= 999) {
            const auto &record = (*engine().Layers)[static_cast<size_t>(layer)];
            put(nomeLayer, record.name());
            put(Value, record.visible() != 0);
        } else {
            // A number outside 0 to 999 is not an error: it reads as a hidden layer with an empty
            // name.
            put(nomeLayer, QString());
            put(Value, false);
        }
    });
}

int32_t TComKelvast::Nascondi_Entita_libere(bool nascondi)
{
    return call([&] {
        TFormcad &w = window();
        Tcadeng &e = w.Engine();
        if (nascondi) {
            e.HideFreeEntities();
        } else {
            // The flag is raised before the visibility pass, so that pass already finds the free
            // entities switched on.
            e.FreeEntitiesVisible = 1;
            e.ApplyLayerVisibility();
        }
        e.Redraw(true);
        w.Surface()->update();
    });
}

int32_t TComKelvast::Stato_Visibilita_Entita_libere(bool *Value)
{
    return call([&] { put(Value, engine().FreeEntitiesVisible != 0); });
}

int32_t TComKelvast::AnnotaStatoLayer(const QString &nome, bool attivo)
{
    return call([&] {
        Tcadeng &e = engine();
        const int32_t layer = e.LayerIndexByName(nome);
        if (layer >= 0 && layer < 1000)
            (*e.Layers)[static_cast<size_t>(layer)].setVisible(attivo ? 1 : 0);
    });
}

int32_t TComKelvast::EseguiModificheStatoLayer()
{
    return call([&] {
        TFormcad &w = window();
        w.RefreshLayerList();
        w.Engine().ApplyLayerVisibility();
    });
}

int32_t TComKelvast::Cancella_Entita_Libere()
{
    return call([&] {
        TFormcad &w = windowToReplace();
        w.Engine().DeleteFreeEntities();
        w.Engine().Redraw(true);
        w.Surface()->update();
    });
}

} // namespace kelvast
