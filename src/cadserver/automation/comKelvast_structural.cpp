// The automation object's members for what a structural-analysis client uses: its tabs and folders,
// section contours and their properties, DXF files sorted into the structural layers.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"

namespace kelvast {

int32_t TComKelvast::set_Tab_VXK(bool /*bflag*/) { return notYet("set_Tab_VXK"); }

int32_t TComKelvast::Oleset_dir_VXK(const QString &a_dir_dati_vxk, const QString &a_dir_prog_vxk)
{
    return call([&] { window().SetStructuralFolders(a_dir_dati_vxk, a_dir_prog_vxk); });
}

int32_t TComKelvast::set_Tab_SLQ(bool /*bflag*/) { return notYet("set_Tab_SLQ"); }
int32_t TComKelvast::set_ComandiTabVXK(int32_t /*FlagComandi*/, bool /*PrimoPiano*/) { return notYet("set_ComandiTabVXK"); }
int32_t TComKelvast::set_Tab_NRP(bool /*visualizza*/, bool /*PrimoPiano*/) { return notYet("set_Tab_NRP"); }
int32_t TComKelvast::ApriContorniSezioniVXK(int32_t * /*Value*/) { return notYet("ApriContorniSezioniVXK"); }
int32_t TComKelvast::ChiudiContorniSezioniVXK() { return notYet("ChiudiContorniSezioniVXK"); }

int32_t TComKelvast::IniziaEstrazioneVerticiContornoSezioniVXK(int32_t /*contorno*/, int32_t * /*Value*/)
{
    return notYet("IniziaEstrazioneVerticiContornoSezioniVXK");
}

int32_t TComKelvast::EstrazioneVerticiContornoSezioniVXK(int32_t /*nvert*/, double * /*x*/, double * /*y*/)
{
    return notYet("EstrazioneVerticiContornoSezioniVXK");
}

int32_t TComKelvast::EstraiInerziedaDisegno(double * /*Areat*/, double * /*CoorXg*/, double * /*CoorYg*/, double * /*IxP*/,
                                            double * /*IyP*/, double * /*Sxt*/, double * /*Syt*/, double * /*rx*/, double * /*ry*/,
                                            double * /*perimt*/, double * /*Fi*/, double * /*Wx*/, double * /*Wy*/, double * /*IxG*/,
                                            double * /*IyG*/, double * /*IxyG*/, bool * /*Value*/)
{
    return notYet("EstraiInerziedaDisegno");
}

int32_t TComKelvast::AggiungiEntitaDXF_TO_VXK(const QString &nome, bool flag2d, double quota2d)
{
    return call([&] { appendFile(nome, &Tcadeng::AppendDxfStructuralLayers, flag2d, quota2d); });
}

int32_t TComKelvast::StruttureParaMetricheFlagSolidifica(bool * /*Value*/) { return notYet("StruttureParaMetricheFlagSolidifica"); }
int32_t TComKelvast::StruttureParametricheVisibile(bool /*visibile*/) { return notYet("StruttureParametricheVisibile"); }

int32_t TComKelvast::EstraiInerziedaDisegno_EX(double * /*Areat*/, double * /*CoorXg*/, double * /*CoorYg*/, double * /*IxP*/,
                                               double * /*IyP*/, double * /*Sxt*/, double * /*Syt*/, double * /*rx*/, double * /*ry*/,
                                               double * /*perimt*/, double * /*Fi*/, double * /*Wx*/, double * /*Wy*/, double * /*IxG*/,
                                               double * /*IyG*/, double * /*IxyG*/, double * /*Jt*/, double * /*Chix*/, double * /*Chiy*/,
                                               double * /*Chixy*/, double * /*Xt*/, double * /*Yt*/, double * /*Wt*/, bool * /*Value*/)
{
    return notYet("EstraiInerziedaDisegno_EX");
}

} // namespace kelvast
