// The automation object's members for the symbol library and placing symbols.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/d_simboli.h"

namespace kelvast {

// Manages the symbol library through the window's symbol window and places symbols in the drawing.
// The library is opened or created there, a symbol is chosen by number or by name, and the current
// choice can be read back. Placing by name does not use that choice: the client passes the source
// name, and a mode decides whether the symbol is recorded in the script or inserted.
int32_t TComKelvast::Mostra_dialogo_simb(bool modale)
{
    return call([&] { window().SymbolWindow().ShowSymbols(modale); });
}

int32_t TComKelvast::Nascondi_dialogo_simb()
{
    return call([&] { window().SymbolWindow().HideSymbols(); });
}

int32_t TComKelvast::Nuovo_file_simboli(const QString &nomef)
{
    return call([&] { window().SymbolWindow().NewLibrary(nomef); });
}

int32_t TComKelvast::apri_file_simboli(const QString &nomef)
{
    return call([&] { window().SymbolWindow().OpenLibrary(nomef); });
}

int32_t TComKelvast::Nome_simbolo_corr(QString *Value)
{
    return call([&] {
        const TDialogo_simboli &s = window().SymbolWindow();
        const int32_t n = s.CurrentSymbol();
        // The current number is used only with a library open and the number inside the list of
        // names. With 5 names, 0 to 4 give a name; anything else gives an empty string.
        put(Value, s.LibraryOpen() && n >= 0 && n < s.SymbolNames().size() ? s.SymbolNames().at(n) : QString());
    });
}

int32_t TComKelvast::seleziona_simbolo(int32_t ind, bool *Value)
{
    return call([&] { put(Value, window().SymbolWindow().SelectSymbol(ind)); });
}

int32_t TComKelvast::Seleziona_simbolo_daSTR(const QString &nome, bool *Value)
{
    return call([&] { put(Value, window().SymbolWindow().SelectSymbolByName(nome)); });
}

int32_t TComKelvast::numero_simbolo_cor(int32_t *Value)
{
    return call([&] { put(Value, window().SymbolWindow().CurrentSymbol()); });
}

int32_t TComKelvast::numero_simboli(int32_t *Value)
{
    return call([&] { put(Value, window().SymbolWindow().SymbolCount()); });
}

// Mode 0 inserts the symbol and stores it, mode 1 inserts it with the store flag off, and mode 2
// only records the insertion as a script command. Any other mode does nothing.
int32_t TComKelvast::Traccia_simbolo_danome(const QString &gruppo_source, int32_t layer, const QString &gruppo_target,
                                            const QString &nome_field, const QString &valore, double x, double y, double z, double sx,
                                            double sy, double sz, double Rz, int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        // Only mode 0 replaces this with a handle, so -1 is the normal answer in the other modes
        // and does not by itself mean failure.
        put(Value, int32_t(-1));
        TFormcad &w = window();
        if (flag_modo == 2) {
            w.ScriptWindow().RecordInsertSymbol(cut255(gruppo_source), layer, cut255(nome_field), cut255(valore), view(x, y, z), sx,
                                                sy, sz, Rz);
        } else if (flag_modo == 0 || flag_modo == 1) {
            const bool store = flag_modo == 0;
            const int32_t head = w.SymbolWindow().InsertSymbolByName(cut255(gruppo_source), layer, cut255(gruppo_target),
                                                                     cut255(nome_field), cut255(valore), view(x, y, z), sx, sy, sz,
                                                                     Rz, false, false, store);
            if (store) {
                // The drawing is marked as modified only if the library knows the source name,
                // while the handle is reported in either case.
                if (w.SymbolWindow().Library().IndexOf(gruppo_source) >= 0)
                    w.Engine().Modified = 1;
                // InsertSymbolByName returns an index, which is turned into a handle because that
                // is what the client receives.
                put(Value, w.HandleOfIndex(head));
            }
            w.Surface()->update();
        }
    });
}

int32_t TComKelvast::Esegui_InserisciSIMBOLO()
{
    return call([&] { window().CommandInsertSymbol(); });
}

int32_t TComKelvast::SettaScalaSimboliDefault(double scala)
{
    return call([&] { window().SymbolWindow().SetDefaultScale(scala); });
}

} // namespace kelvast
