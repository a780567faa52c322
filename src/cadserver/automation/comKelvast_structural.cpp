// The automation object's members for what a structural-analysis client uses: its tabs and folders,
// section contours and their properties, DXF files sorted into the structural layers.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/D_lung.h"
#include "cadserver/window/Fomcad.h"

#include <utility>

namespace kelvast {

// Passes a structural client's requests to the window: tabs, folders and dialog visibility,
// section contours and section properties. Contours are read in steps that share state held by the
// window: open them, begin one by number, fetch its vertices one at a time, then close them. The
// section properties come back in a single call, through many separate output pointers that may be
// null.
int32_t TComKelvast::set_Tab_VXK(bool bflag)
{
    return call([&] { window().SetStructuralTabVisible(bflag); });
}

int32_t TComKelvast::Oleset_dir_VXK(const QString &a_dir_dati_vxk, const QString &a_dir_prog_vxk)
{
    return call([&] { window().SetStructuralFolders(a_dir_dati_vxk, a_dir_prog_vxk); });
}

int32_t TComKelvast::set_Tab_SLQ(bool bflag)
{
    return call([&] { window().SetSlqTabVisible(bflag); });
}
int32_t TComKelvast::set_ComandiTabVXK(int32_t FlagComandi, bool PrimoPiano)
{
    return call([&] { window().SetStructuralCommandSet(FlagComandi, PrimoPiano); });
}
int32_t TComKelvast::set_Tab_NRP(bool visualizza, bool PrimoPiano)
{
    return call([&] { window().SetNrpTabVisible(visualizza, PrimoPiano); });
}
int32_t TComKelvast::ApriContorniSezioniVXK(int32_t *Value)
{
    return call([&] {
        // The contours are opened whether or not the client passed a place for the number, so a
        // null pointer drops the result but not the work.
        const int32_t n = window().OpenSectionContours();
        if (Value)
            *Value = n;
    });
}

// Ends the sequence started by ApriContorniSezioniVXK, so it belongs after the last vertex has
// been read.
int32_t TComKelvast::ChiudiContorniSezioniVXK()
{
    return call([&] { window().CloseSectionContours(); });
}

int32_t TComKelvast::IniziaEstrazioneVerticiContornoSezioniVXK(int32_t contorno, int32_t *Value)
{
    return call([&] {
        // The client reads vertices only: arcs give their two ends.
        const int32_t n = window().BeginSectionContour(contorno, 360);
        if (Value)
            *Value = n;
    });
}

// Reads from the contour last begun with IniziaEstrazioneVerticiContornoSezioniVXK, which
// therefore has to come first.
int32_t TComKelvast::EstrazioneVerticiContornoSezioniVXK(int32_t nvert, double *x, double *y)
{
    return call([&] {
        // The window fills two local values that start at 0, so the client may leave out either
        // coordinate by passing null.
        double vx = 0, vy = 0;
        window().SectionContourVertex(nvert, vx, vy);
        if (x)
            *x = vx;
        if (y)
            *y = vy;
    });
}

namespace {

// Shared by both property members, so that the sixteen plane values are handed out in the same
// way. A null pointer skips that value alone and the others are still written.
void putPlane(const TPlaneProperties &p, double *Areat, double *CoorXg, double *CoorYg, double *IxP, double *IyP, double *Sxt,
              double *Syt, double *rx, double *ry, double *perimt, double *Fi, double *Wx, double *Wy, double *IxG, double *IyG,
              double *IxyG)
{
    // Each pointer is paired with the field of the same name. Since all of them are doubles, the
    // compiler cannot notice two that are exchanged, so a new value needs the same place in the
    // parameter list and in both calls.
    const std::pair<double *, double> values[] = {{Areat, p.Areat}, {CoorXg, p.CoorXg}, {CoorYg, p.CoorYg}, {IxP, p.IxP},
                                                  {IyP, p.IyP},     {Sxt, p.Sxt},       {Syt, p.Syt},       {rx, p.rx},
                                                  {ry, p.ry},       {perimt, p.perimt}, {Fi, p.Fi},         {Wx, p.Wx},
                                                  {Wy, p.Wy},       {IxG, p.IxG},       {IyG, p.IyG},       {IxyG, p.IxyG}};
    for (const auto &[out, v] : values)
        if (out)
            *out = v;
}

} // namespace

int32_t TComKelvast::EstraiInerziedaDisegno(double *Areat, double *CoorXg, double *CoorYg, double *IxP, double *IyP, double *Sxt,
                                            double *Syt, double *rx, double *ry, double *perimt, double *Fi, double *Wx, double *Wy,
                                            double *IxG, double *IyG, double *IxyG, bool *Value)
{
    return call([&] {
        TPlaneProperties p;
        const bool ok = window().ExportSectionProperties(p);
        // The values are copied out even when the export reports failure, so the client has to
        // look at Value before using them.
        putPlane(p, Areat, CoorXg, CoorYg, IxP, IyP, Sxt, Syt, rx, ry, perimt, Fi, Wx, Wy, IxG, IyG, IxyG);
        if (Value)
            *Value = ok;
    });
}

int32_t TComKelvast::AggiungiEntitaDXF_TO_VXK(const QString &nome, bool flag2d, double quota2d)
{
    // The import routine is handed over as a pointer to an engine member, so appendFile decides
    // when it is called and with which engine.
    return call([&] { appendFile(nome, &Tcadeng::AppendDxfStructuralLayers, flag2d, quota2d); });
}

int32_t TComKelvast::StruttureParaMetricheFlagSolidifica(bool *Value)
{
    // Before the dialog was first opened there is nothing to solidify: false.
    return call([&] {
        const bool checked = window().ParametricSolidifyChecked();
        if (Value)
            *Value = checked;
    });
}

int32_t TComKelvast::StruttureParametricheVisibile(bool visibile)
{
    return call([&] { window().SetParametricDialogVisible(visibile); });
}

// Gives the sixteen values of EstraiInerziedaDisegno and seven more from a section result. The two
// structures are filled by one window call, so both sets belong to the same section.
int32_t TComKelvast::EstraiInerziedaDisegno_EX(double *Areat, double *CoorXg, double *CoorYg, double *IxP, double *IyP, double *Sxt,
                                               double *Syt, double *rx, double *ry, double *perimt, double *Fi, double *Wx, double *Wy,
                                               double *IxG, double *IyG, double *IxyG, double *Jt, double *Chix, double *Chiy,
                                               double *Chixy, double *Xt, double *Yt, double *Wt, bool *Value)
{
    return call([&] {
        TPlaneProperties p;
        TSectionResult c;
        const bool ok = window().ExportSectionPropertiesEx(p, c);
        putPlane(p, Areat, CoorXg, CoorYg, IxP, IyP, Sxt, Syt, rx, ry, perimt, Fi, Wx, Wy, IxG, IyG, IxyG);
        // The names match except for Jt, which is taken from the field J. These seven follow the
        // same rule as putPlane: a null pointer skips only its own value.
        const std::pair<double *, double> values[] = {{Jt, c.J}, {Chix, c.Chix}, {Chiy, c.Chiy}, {Chixy, c.Chixy},
                                                      {Xt, c.Xt}, {Yt, c.Yt},     {Wt, c.Wt}};
        for (const auto &[out, v] : values)
            if (out)
                *out = v;
        // One flag covers both sets of values, and it is written last, after all the numbers.
        if (Value)
            *Value = ok;
    });
}

} // namespace kelvast
