// The automation object's members for groups (blocks) named by their head's handle: their names,
// owners, deletion.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"

namespace kelvast {

// The index of a handle the entity list holds; -1 for any other value.
int32_t TComKelvast::indexOfHandle(int32_t handle)
{
    Tcadeng &e = engine();
    if (!e.Entities || handle == -1)
        return -1;
    const int32_t index = e.Entities->IndexOfHandle(handle);
    return index >= 0 && index <= e.Entities->LastIndex() ? index : -1;
}

TComKelvast::TIndexSpan TComKelvast::groupSpan(int32_t handle)
{
    const int32_t index = handle > 0 ? indexOfHandle(handle) : -1;
    const int32_t last = index < 0 ? -1 : engine().DeletedSpanEndOf(index);
    return last < 0 ? TIndexSpan{} : TIndexSpan{index, last};
}

void TComKelvast::eraseRecords(TIndexSpan span, bool mark)
{
    Tcadeng &e = engine();
    for (int32_t i = span.first; i <= span.last; ++i)
        if (const drawing::TEntityRecord *r = e.Entities->RecordAt(i)) {
            // A copy: marking the slot deleted rewrites the record it was read from.
            const drawing::TEntityRecord copy = *r;
            if (copy.type() != drawing::etDeleted)
                e.EraseRecord(copy, i, mark);
        }
}

// The group head a handle names, or null when it names none.
const drawing::TEntityRecord *TComKelvast::groupHead(int32_t handle)
{
    const int32_t index = indexOfHandle(handle);
    if (index < 0)
        return nullptr;
    const drawing::TEntityRecord *r = engine().Entities->RecordAt(index);
    return r && r->absType() == drawing::etGroupHead ? r : nullptr;
}

int32_t TComKelvast::seleziona_Gruppo_vicino(double x, double y, double z, const QString &nome_gruppo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        Tcadeng &e = w.Engine();
        const TRpoint p = view(x, y, z);
        e.ClearSelection();
        e.SelectNearestNamedGroup(nome_gruppo, p);
        if (e.Selection[0] > 0)
            *Value = e.Entities->HandleAt(e.Selection[1]);
        // The group stays highlighted on the screen; the selection itself is forgotten.
        e.Selection[0] = 0;
        w.Surface()->update();
    });
}

void TComKelvast::selectGroupOfHandle(int32_t handle)
{
    TFormcad &w = window();
    Tcadeng &e = w.Engine();
    e.ClearSelection();
    const int32_t index = indexOfHandle(handle);
    if (index >= 0) {
        e.SelectGroupAt(index);
        e.HighlightEntities(e.Selection);
    }
    w.Surface()->update();
}

int32_t TComKelvast::seleziona_Gruppo_da_Testa(int32_t testa, int32_t *Value)
{
    return call([&] {
        selectGroupOfHandle(testa);
        // The count is a courtesy: a client that passes no place for it is not refused.
        if (Value)
            *Value = engine().Selection[0];
    });
}

int32_t TComKelvast::estrai_nome_gruppo_da_testa(int32_t testa, QString *Value)
{
    return call([&] {
        put(Value, QString());
        const drawing::TEntityRecord *head = groupHead(testa);
        if (head)
            *Value = head->groupName();
    });
}

int32_t TComKelvast::Elimina_Gruppo_entita(int32_t loc_mem)
{
    return call([&] {
        TFormcad &w = window();
        const TIndexSpan group = groupSpan(loc_mem);
        if (group.first < 0)
            return;
        Tcadeng &e = w.Engine();
        // Off the screen first: the slots are gone afterwards.
        eraseRecords(group, false);
        e.DeleteGroup(group.first);
        e.Modified = 1;
        // A client replacing its points one by one holds the sheet: no repaint a point.
        w.ShowSurfaceChanges();
    });
}

int32_t TComKelvast::Esplodi_Gruppo_entita(int32_t loc_mem)
{
    return call([&] {
        const int32_t index = loc_mem > 0 ? indexOfHandle(loc_mem) : -1;
        if (index < 0)
            return;
        TFormcad &w = window();
        Tcadeng &e = w.Engine();
        // Added to what is selected: every selected group goes, as the user's EXPLODE does.
        if (e.Selection.empty())
            e.EmptySelection();
        e.SelectGroupAt(index);
        e.ExplodeSelection(false);
        e.Modified = 1;
        w.Surface()->update();
    });
}

int32_t TComKelvast::Cancella_Gruppo_entita(int32_t loc_mem)
{
    return call([&] {
        TFormcad &w = window();
        const TIndexSpan group = groupSpan(loc_mem);
        if (group.first < 0)
            return;
        Tcadeng &e = w.Engine();
        // The records stay as deleted slots, so every handle and index keeps its meaning
        // until the next purge.
        e.EmptySelection();
        eraseRecords(group, true);
        e.Modified = 1;
        w.ShowSurfaceChanges();
    });
}

int32_t TComKelvast::Stato_AttivazioneBlocco(int32_t testa, bool stato)
{
    return call([&] {
        selectGroupOfHandle(testa);
        Tcadeng &e = engine();
        e.SetEntitiesVisible(e.Selection, stato);
    });
}

int32_t TComKelvast::Trova_Blocco_Pick(double x, double y, double z, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        Tcadeng &e = engine();
        const TRpoint p = view(x, y, z);
        const int32_t index = e.FindGroupAtPick(p.x, p.y);
        if (!e.Entities || index < 0 || index > e.Entities->LastIndex())
            return;
        const drawing::TEntityRecord *r = e.Entities->RecordAt(index);
        if (!r)
            return;
        loadQuery(*r);
        if (m_query.absType() == drawing::etGroupHead)
            *Value = e.Entities->HandleAt(index);
    });
}

int32_t TComKelvast::SelezionaBlocchiDaNome(const QString &nomeblocco)
{
    return call([&] {
        TFormcad &w = window();
        Tcadeng &e = w.Engine();
        e.ClearSelection();
        e.SelectGroupsByName(nomeblocco, e.Selection);
        e.HighlightEntities(e.Selection);
        w.Surface()->update();
    });
}

int32_t TComKelvast::AssegnaGestoreGruppo(int32_t testa, int32_t gestore)
{
    return call([&] {
        const drawing::TEntityRecord *head = groupHead(testa);
        if (!head)
            return;
        drawing::TEntityRecord changed = *head;
        changed.setInt32At(drawing::TEntityRecord::kOffGroupOwner, gestore);
        Tcadeng &e = engine();
        e.Entities->PutRecord(changed, e.Entities->IndexOfHandle(testa));
    });
}

} // namespace kelvast
