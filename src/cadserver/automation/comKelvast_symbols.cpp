// The automation object's members for the symbol library and placing symbols.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"

namespace kelvast {

int32_t TComKelvast::Mostra_dialogo_simb(bool /*modale*/) { return notYet("Mostra_dialogo_simb"); }
int32_t TComKelvast::Nascondi_dialogo_simb() { return notYet("Nascondi_dialogo_simb"); }
int32_t TComKelvast::Nuovo_file_simboli(const QString & /*nomef*/) { return notYet("Nuovo_file_simboli"); }
int32_t TComKelvast::apri_file_simboli(const QString & /*nomef*/) { return notYet("apri_file_simboli"); }
int32_t TComKelvast::Nome_simbolo_corr(QString * /*Value*/) { return notYet("Nome_simbolo_corr"); }
int32_t TComKelvast::seleziona_simbolo(int32_t /*ind*/, bool * /*Value*/) { return notYet("seleziona_simbolo"); }
int32_t TComKelvast::Seleziona_simbolo_daSTR(const QString & /*nome*/, bool * /*Value*/) { return notYet("Seleziona_simbolo_daSTR"); }
int32_t TComKelvast::numero_simbolo_cor(int32_t * /*Value*/) { return notYet("numero_simbolo_cor"); }
int32_t TComKelvast::numero_simboli(int32_t * /*Value*/) { return notYet("numero_simboli"); }

int32_t TComKelvast::Traccia_simbolo_danome(const QString &gruppo_source, int32_t layer, const QString &, const QString &nome_field,
                                            const QString &valore, double x, double y, double z, double sx, double sy, double sz, double Rz,
                                            int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        if (flag_modo == 2)
            w.ScriptWindow().RecordInsertSymbol(cut255(gruppo_source), layer, cut255(nome_field), cut255(valore), view(x, y, z), sx,
                                                sy, sz, Rz);
        else if (flag_modo == 0 || flag_modo == 1)
            notAvailable("Traccia_simbolo_danome");
    });
}

int32_t TComKelvast::Esegui_InserisciSIMBOLO() { return notYet("Esegui_InserisciSIMBOLO"); }
int32_t TComKelvast::SettaScalaSimboliDefault(double /*scala*/) { return notYet("SettaScalaSimboliDefault"); }

} // namespace kelvast
