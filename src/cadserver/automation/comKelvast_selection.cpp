// The automation object's members for the current selection: its list, emptying it, reading its raw
// data, nodes and placement.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"

#include <QBuffer>
#include <algorithm>

namespace kelvast {

// Reads and empties the engine's current selection, a list of integers whose element 0 holds the
// count and whose entity indexes start at element 1. The list can be read as indexes or as
// handles, and the selected entities as raw bytes, as a group placement or as nodes. Some members
// have no work behind them and only return notYet.
int32_t TComKelvast::Seleziona_entita_Baricentro(double /*x*/, double /*y*/, int32_t /*tipoentita*/, int32_t /*layerattivo*/,
                                                 int32_t * /*Value*/)
{
    return notYet("Seleziona_entita_Baricentro");
}

int32_t TComKelvast::ListaEntitaSelezionate(int32_t idPosizione, int32_t *Value)
{
    return call([&] {
        const TSelectionSet &s = engine().Selection;
        // Position 0 returns the count itself. The limit here is the length of the list, whereas
        // ListaEntitaSelezionateAddr stops at the count in element 0.
        if (idPosizione < 0 || s.empty() || idPosizione >= static_cast<int32_t>(s.size()))
            put(Value, int32_t(-1));
        else
            put(Value, s[static_cast<size_t>(idPosizione)]);
    });
}

int32_t TComKelvast::ListaEntitaSelezionateAddr(int32_t idPosizione, int32_t *Value)
{
    // Position 0 holds the count, not an entity index, so it must not be turned into a handle. It
    // goes to the plain form, as do negative positions, which give -1 there.
    if (idPosizione < 1)
        return ListaEntitaSelezionate(idPosizione, Value);
    return call([&] {
        Tcadeng &e = engine();
        const TSelectionSet &s = e.Selection;
        // The count is the last valid position: with 3 in element 0, position 3 gives a handle and
        // position 4 gives -1.
        if (s.empty() || idPosizione > s[0] || !e.Entities)
            put(Value, int32_t(-1));
        else
            put(Value, e.Entities->HandleAt(s[static_cast<size_t>(idPosizione)]));
    });
}

int32_t TComKelvast::DeselezionaEntitaCorrenti()
{
    return call([&] {
        TFormcad &w = window();
        w.AbortCommand();
        w.AbortCommand();
    });
}

int32_t TComKelvast::LeggiDatiRawDaSelezioneCorrente(void *Pmemoria, int32_t *Value)
{
    return call([&] {
        // Set before the read, so that -1 remains as the result if the read throws.
        put(Value, int32_t(-1));
        Tcadeng &e = engine();
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        const int32_t count = e.ReadRawData(e.Selection, &stream);
        *Value = count;
        // The data is gathered in memory first and copied only if the client gave a block. That
        // block must hold at least the number of bytes returned, which DimDatiRawDaSelezione gives
        // beforehand.
        if (Pmemoria && count > 0) {
            const QByteArray &data = stream.data();
            std::copy_n(data.constData(), std::min<qsizetype>(count, data.size()), static_cast<char *>(Pmemoria));
        }
    });
}

int32_t TComKelvast::DimDatiRawDaSelezione(int32_t *Value)
{
    // With a null block the whole read still runs and only the copy is skipped, so asking for the
    // size costs as much as reading the data.
    return LeggiDatiRawDaSelezioneCorrente(nullptr, Value);
}

int32_t TComKelvast::EstraiDatiRotTraslazioneDaSelezioneCorrente(double *xo, double *yo, double *zo, double *sx, double *sy, double *sz,
    double *AngXy, bool *Value)
{
    return call([&] {
        Tcadeng &e = engine();
        TRpoint origin, unitZ, unitY, unitX;
        double scaleX = 1, scaleY = 1, scaleZ = 1, angle = 0;
        // The engine takes the scales in the order Z, Y, X, while the client receives X, Y, Z. All
        // are doubles, so a swapped pair would still compile. The outputs are written even when no
        // placement is found.
        const bool found = e.ReadGroupPlacement(e.Selection, origin, scaleZ, scaleY, scaleX, angle, unitZ, unitY, unitX);
        put(xo, origin.x);
        put(yo, origin.y);
        put(zo, origin.z);
        put(sx, scaleX);
        put(sy, scaleY);
        put(sz, scaleZ);
        put(AngXy, angle);
        put(Value, found);
    });
}

int32_t TComKelvast::SostituisciTestoInSelezione(const QString & /*nomefield*/, const QString & /*valore*/, int32_t * /*Value*/)
{
    return notYet("SostituisciTestoInSelezione");
}

int32_t TComKelvast::SvuotaSelezioneCorrente()
{
    return call([&] {
        Tcadeng &e = engine();
        // Emptying sets the count to 0 and keeps the length of the list. A list without elements
        // has no count to reset.
        if (!e.Selection.empty())
            e.Selection[0] = 0;
    });
}

int32_t TComKelvast::EliminaMemoriaSelezioneCorrente() { return notYet("EliminaMemoriaSelezioneCorrente"); }

int32_t TComKelvast::Leggi_Nodi_DaselezioneCorrente(int32_t *Value)
{
    return call([&] { put(Value, engine().CollectSelectionNodes()); });
}

} // namespace kelvast
