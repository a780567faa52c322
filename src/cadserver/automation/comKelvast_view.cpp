// The automation object's members for the view: redrawing and zooming, the view and work planes, Z
// clipping, hidden lines, the cursor's coordinates and the conversions between world, view and
// pixels.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "drawing/core/Cadtypes.h"

#include <functional>
#include <stdexcept>

namespace kelvast {

int32_t TComKelvast::Zoom_ex()
{
    // Zooming changes the engine's view, while update() just queues a repaint of the surface, so
    // the widget paints once control is back in the event loop.
    return call([&] {
        TFormcad &w = window();
        w.Engine().ZoomExtents();
        w.Surface()->update();
    });
}

int32_t TComKelvast::Zoom_finestra(double x1, double y1, double x2, double y2)
{
    return call([&] {
        TFormcad &w = window();
        Tcadeng &e = w.Engine();
        // The client gives x and y alone, so both corners take the engine's DefaultZ.
        e.ZoomWindow(TRpoint{x1, y1, e.DefaultZ}, TRpoint{x2, y2, e.DefaultZ}, 2);
        w.Surface()->update();
    });
}

int32_t TComKelvast::Ridisegna()
{
    return call([&] {
        TFormcad &w = window();
        w.Engine().Redraw(true);
        w.Surface()->update();
    });
}

int32_t TComKelvast::get_x(double *Value)
{
    return call([&] { put(Value, window().CursorPoint().x); });
}

int32_t TComKelvast::get_y(double *Value)
{
    return call([&] { put(Value, window().CursorPoint().y); });
}

int32_t TComKelvast::get_z(double *Value)
{
    return call([&] { put(Value, window().CursorPoint().z); });
}

int32_t TComKelvast::get_XW(double *Value)
{
    return call([&] { put(Value, worldCursor().x); });
}

int32_t TComKelvast::get_YW(double *Value)
{
    return call([&] { put(Value, worldCursor().y); });
}

int32_t TComKelvast::get_ZW(double *Value)
{
    return call([&] { put(Value, worldCursor().z); });
}

int32_t TComKelvast::ImpostaPianoVista(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3)
{
    return call([&] {
        TFormcad &w = window();
        Tcadeng &e = w.Engine();
        // The client asked for this view: it is not told about it, even when a step raises.
        drawing::TClientCallbacks &callbacks = drawing::ClientCallbacks();
        // The client's callback is copied before the slot is emptied; TRestore puts the copy back
        // on leaving the lambda, by return or by exception.
        const auto saved = callbacks.OnClientViewChanged;
        callbacks.OnClientViewChanged = nullptr;
        struct TRestore {
            drawing::TClientCallbacks &callbacks;
            std::function<void(int32_t)> proc;
            ~TRestore() { callbacks.OnClientViewChanged = proc; }
        } restore{callbacks, saved};
        // All three points are converted through view() before the first step, so that a step
        // which changes the view cannot alter how the later points are converted.
        const TRpoint points[3] = {view(x1, y1, z1), view(x2, y2, z2), view(x3, y3, z3)};
        for (int32_t n = 1; n <= 3; ++n)
            e.SetViewPlaneStep(e.ReferencePoint, points[n - 1], n);
        // Pressed while the callback is still empty, so that a view change made by the button
        // stays silent too.
        w.PressViewButton(7); // "Vista UCS per 3 punti"
        w.Surface()->update();
    });
}

int32_t TComKelvast::LineeNascoste(int32_t LayerNascoste)
{
    return call([&] {
        // The hidden lines are removed first, in the view as it stands; only then is the button
        // for the other view pressed.
        window().RemoveHiddenLines(LayerNascoste);
        window().PressViewButton(0); // the plan view
    });
}

int32_t TComKelvast::MatriceVista(int32_t i, int32_t j, double *Value)
{
    return call([&] {
        Tcadeng &e = engine();
        // The indices count from 1, so i=1, j=3 reads ViewMatrix[0][2]. The pair 0,0 is a special
        // case that reads DefaultZ, and a mixed pair such as 0,2 raises.
        if (i == 0 && j == 0)
            put(Value, e.DefaultZ);
        else if (i >= 1 && i <= 3 && j >= 1 && j <= 3)
            put(Value, e.ViewMatrix[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)]);
        else
            throw std::out_of_range("indice della matrice di vista fuori campo");
    });
}

int32_t TComKelvast::TrasformaPW_Ps(double XW, double YW, double ZW, int32_t *xs, int32_t *ys)
{
    return call([&] {
        TFormcad &w = window();
        // Both pointers are checked together because the results are written straight through
        // them, without put(), and a client should not get one coordinate without the other.
        if (!xs || !ys)
            throw EOleSysError(QStringLiteral("Parametro di uscita mancante"), E_POINTER);
        // Written as a negation so that a NaN scale stops here as well as zero or a negative one.
        // The call then ends normally with *xs and *ys untouched.
        if (!(engine().UnitsPerPixel > 0))
            return;
        const QPoint pixel = w.ViewToPixel(view(XW, YW, ZW));
        *xs = pixel.x();
        *ys = pixel.y();
    });
}

int32_t TComKelvast::TrasformaPs_Pw(int32_t xs, int32_t ys, double *XW, double *YW, double *ZW)
{
    return call([&] {
        // A pixel has no depth: z is set to 0 so that the point lies on the view's zero plane.
        // ViewToWorld then changes p in place.
        TRpoint p = window().PixelToView(QPoint(xs, ys));
        p.z = 0;
        engine().ViewToWorld(p);
        put(XW, p.x);
        put(YW, p.y);
        put(ZW, p.z);
    });
}

int32_t TComKelvast::LeggiEstensioneMondo(double *x1, double *y1, double *z1, double *x2, double *y2, double *z2)
{
    return call([&] {
        Tcadeng &e = engine();
        // The x and y of WorldMin and WorldMax are treated as view coordinates at z 0. Each corner
        // is converted by itself and the results are not sorted again by axis.
        TRpoint a{e.WorldMin.x, e.WorldMin.y, 0}, b{e.WorldMax.x, e.WorldMax.y, 0};
        e.ViewToWorld(a);
        e.ViewToWorld(b);
        put(x1, a.x);
        put(y1, a.y);
        put(z1, a.z);
        put(x2, b.x);
        put(y2, b.y);
        put(z2, b.z);
    });
}

int32_t TComKelvast::ImpostaPDL3P(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                                  bool flagZoomex)
{
    return call([&] {
        TFormcad &w = window();
        // The points go to the engine as the client gave them, without the view() conversion used
        // in ImpostaPianoVista. The zoom flag sits between the second and the third point.
        w.Engine().SetWorkPlane3P(TRpoint{x1, y1, z1}, TRpoint{x2, y2, z2}, flagZoomex, TRpoint{x3, y3, z3});
        w.Surface()->update();
    });
}

int32_t TComKelvast::ClippingZPDL(double dzn, double dzp)
{
    // No repaint is requested here, unlike in the members above that call update().
    return call([&] { engine().ClipZAroundWorkPlane(dzn, dzp); });
}

int32_t TComKelvast::ResetClippingZPDL()
{
    return call([&] { engine().ResetZClipping(); });
}

int32_t TComKelvast::TrasformaDis2D()
{
    return call([&] {
        Tcadeng &e = engine();
        // Flattening rewrites records: it is one step to undo.
        e.BeginUndoStep();
        e.FlattenTo2D();
    });
}

int32_t TComKelvast::SetMotoreHideLine(int32_t Engine)
{
    return call([&] { window().SetHiddenLineEngine(Engine); });
}

int32_t TComKelvast::SettaRimozioneLinee3D(bool modo3D)
{
    // The engine keeps this choice as a number, so the flag is turned into 1 or 0.
    return call([&] { engine().HiddenLine3D = modo3D ? 1 : 0; });
}

int32_t TComKelvast::TrasformaPw_Pv(double XW, double YW, double ZW, double *xv, double *yv, double *zv)
{
    return call([&] {
        const TRpoint p = view(XW, YW, ZW);
        put(xv, p.x);
        put(yv, p.y);
        put(zv, p.z);
    });
}

int32_t TComKelvast::TrasformaPv_Pw(double xv, double yv, double zv, double *XW, double *YW, double *ZW)
{
    return call([&] {
        // p holds view coordinates before ViewToWorld and world coordinates after it, so the
        // outputs must be read after the call.
        TRpoint p{xv, yv, zv};
        engine().ViewToWorld(p);
        put(XW, p.x);
        put(YW, p.y);
        put(ZW, p.z);
    });
}

} // namespace kelvast
