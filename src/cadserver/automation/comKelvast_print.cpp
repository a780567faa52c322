// The automation object's members for printing and the clipboard.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"

namespace kelvast {

int32_t TComKelvast::setta_stampante()
{
    return call([&] { window().CommandPrinter(); });
}
int32_t TComKelvast::Pagina_di_prova() { return notYet("Pagina_di_prova"); }

int32_t TComKelvast::Stampa_file(const QString & /*proto*/, const QString & /*nomefile*/, double /*scala*/, bool /*colore*/,
                                 int32_t /*rot_foglio*/)
{
    return notYet("Stampa_file");
}

int32_t TComKelvast::Stampa_file_PAGINA(const QString & /*proto*/, const QString & /*nomefile*/, double /*scala*/, bool /*colore*/,
                                        int32_t /*rot_foglio*/)
{
    return notYet("Stampa_file_PAGINA");
}

int32_t TComKelvast::put_BOOL_Copia_Vett_DIS(bool Value)
{
    return call([&] { window().SetVectorCopyViaFile(Value); });
}

int32_t TComKelvast::CopiaBoxToClipB_EMF(double /*x1*/, double /*y1*/, double /*x2*/, double /*y2*/, bool /*Bianco_nero*/,
                                         int32_t * /*Value*/)
{
    return notYet("CopiaBoxToClipB_EMF");
}

int32_t TComKelvast::CopiaDisegnoToClipB_EMF(bool /*Bianco_nero*/, int32_t * /*Value*/) { return notYet("CopiaDisegnoToClipB_EMF"); }

} // namespace kelvast
