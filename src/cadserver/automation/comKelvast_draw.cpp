// The automation object's drawing members, each in the modes the client names (store and draw, draw
// only, record as a script line, XOR feedback), and the point buffer they share with the client.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"
#include "drawing/core/cadMemlist.h"

#include <QBuffer>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace kelvast {

namespace {

// Copies point 1 behind the last so that the outline is closed; the new count.
int closeOutline(TFormcad &w, int32_t npunti)
{
    // The outline needs slot npunti + 1 for its closing point, and that slot must stay below the
    // capacity. With a capacity of 100, counts from 1 to 98 pass, and 98 puts the closing point in
    // slot 99. Slot 0 is not part of an outline.
    if (npunti < 1 || npunti + 1 >= w.InputPointCapacity())
        throw std::out_of_range("numero di punti fuori dal campo del buffer");
    // This overwrites whatever the client had put in the slot after its last point. Three points
    // become 1, 2, 3 and 4 = 1, the answer is 4, and slot 4 keeps the copy after the call.
    w.SetInputPoint(npunti + 1, w.InputPoint(1));
    return npunti + 1;
}

// The modes of a drawing member: 0 stores and draws the entity and hands back its handle, 1 only
// draws it, 2 records it as a line of the drawing script; any other value does nothing here (a
// member with XOR feedback takes 3 itself). A member without a script line leaves 2 empty.
template <class Draw, class Record>
void drawInMode(TFormcad &w, int32_t mode, int32_t *handle, Draw &&draw, Record &&record)
{
    // Modes other than 0 leave the handle alone, so the caller must have set it to -1 beforehand.
    // In mode 0 it is written through, so it has to point to a valid integer.
    switch (mode) {
    case 0:
        // The handle is read back from the window after the draw, so nothing may store another
        // entity between these two steps.
        draw(true);
        *handle = w.LastHandle();
        break;
    case 1:
        draw(false);
        break;
    case 2:
        record();
        break;
    default:
        break;
    }
}

template <class Draw>
void drawInMode(TFormcad &w, int32_t mode, int32_t *handle, Draw &&draw)
{
    // With an empty record step, mode 2 falls through as a success and the client reads back the
    // -1 its member set at the start.
    drawInMode(w, mode, handle, std::forward<Draw>(draw), [] {});
}

// The members drawn through an outline in the point buffer: modes 0 to 2 close it; 0 stores and
// draws it, 1 only draws it (each given the closed outline's count and the store flag, and
// answering the handle to report), 2 records it.
template <class Draw, class Record>
void outlineInMode(TFormcad &w, int32_t npunti, int32_t mode, int32_t *handle, Draw &&draw, Record &&record)
{
    // The mode is tested before the outline is closed, so an unknown mode neither touches the
    // point buffer nor fails on a bad point count. Mode 7 with 0 points is a quiet success, while
    // mode 0 with 0 points throws.
    if (mode != 0 && mode != 1 && mode != 2)
        return;
    const int n = closeOutline(w, npunti);
    // Unlike drawInMode, the handle here is what the draw step returns, not the window's last
    // handle. The draw and record steps both receive the closed count, one more than the client
    // passed.
    if (mode == 2)
        record(n);
    else if (mode == 0)
        *handle = draw(n, true);
    else
        draw(n, false);
}

} // namespace

int32_t TComKelvast::Lunghezza_stringa(double DIM, const QString &S, double *Value)
{
    // The text passes through cut255 just as in traccia_Testo, so what is measured is the string
    // that would be drawn. Without a window engine() throws, and call() turns that into a failure
    // status.
    return call([&] { put(Value, engine().TextExtentWorld(cut255(S), DIM).x()); });
}

int32_t TComKelvast::Altezza_stringa(double DIM, const QString &S, double *Value)
{
    // Same measurement as Lunghezza_stringa, taking the other component of the extent.
    return call([&] { put(Value, engine().TextExtentWorld(cut255(S), DIM).y()); });
}

int32_t TComKelvast::set_punto(double x, double y, double z, int32_t i)
{
    // The point is turned into view coordinates now, with the view as it stands at this call, and
    // the drawing members later use it unchanged. An outline is read from slot 1, so a client
    // fills slots 1 to npunti and then calls the member that draws them.
    return call([&] { window().SetInputPoint(i, view(x, y, z)); });
}

int32_t TComKelvast::traccia_Nodo(double x1, double y1, double z1, int32_t numero, double dim1, int32_t layer, int32_t flag_modo,
                                  int32_t *Value)
{
    return call([&] {
        // The answer is set before window() can throw, so a call without a window still reports
        // -1. The other drawing members keep this order too.
        put(Value, int32_t(-1));
        TFormcad &w = window();
        // The point is turned inside the draw step, so modes that draw nothing do not compute it.
        drawInMode(w, flag_modo, Value, [&](bool store) { w.DrawNode(view(x1, y1, z1), layer, numero, dim1, store); });
    });
}

int32_t TComKelvast::traccia_retta(double x1, double y1, double z1, double x2, double y2, double z2, int32_t layer, int32_t flag_modo,
                                   int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        const TRpoint p1 = view(x1, y1, z1), p2 = view(x2, y2, z2);
        // Mode 3 has to be taken out here because drawInMode ignores it. XOR feedback stores no
        // entity, so the answer stays -1.
        if (flag_modo == 3)
            w.DrawXorLine(p1, p2);
        else
            drawInMode(w, flag_modo, Value, [&](bool store) { w.DrawLine(p1, p2, layer, store); },
                       [&] { w.ScriptWindow().RecordLine(p1, p2, layer); });
    });
}

int32_t TComKelvast::traccia_Testo(double x1, double y1, double z1, const QString &scr, double DIM, double rot, bool opaco, int32_t layer,
                                   int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        const TRpoint p = view(x1, y1, z1);
        // Cut once and shared, so the drawn text and the recorded one are identical.
        const QString text = cut255(scr);
        drawInMode(w, flag_modo, Value, [&](bool store) { w.DrawText(p, layer, text, DIM, rot, opaco, store); },
                   [&] { w.ScriptWindow().RecordText(p, layer, text, DIM, rot, opaco); });
    });
}

int32_t TComKelvast::traccia_3D_QUAD(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                                     double x4, double y4, double z4, bool flag_pieno, int32_t layer, int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        const TRpoint p1 = view(x1, y1, z1), p2 = view(x2, y2, z2), p3 = view(x3, y3, z3), p4 = view(x4, y4, z4);
        drawing::TEntityRecord r;
        // Mode 3 needs a whole record to draw in XOR: the face is first built into r without being
        // stored, with -1 as its layer, and r is then drawn.
        if (flag_modo == 3) {
            // The corners stay in the point buffer for the client.
            w.SetInputPoint(1, p1);
            w.SetInputPoint(2, p2);
            w.SetInputPoint(3, p3);
            w.SetInputPoint(4, p4);
            w.DrawFace4(p1, p2, p3, p4, -1, flag_pieno, false, r);
            // Replaces the -1 the face was built with; it must come after DrawFace4, which fills
            // the record, and before the record is drawn.
            r.setLayer(0);
            w.DrawXorRecord(r);
        } else {
            // No record step is given, so mode 2 does nothing for a face.
            drawInMode(w, flag_modo, Value, [&](bool store) { w.DrawFace4(p1, p2, p3, p4, layer, flag_pieno, store, r); });
        }
    });
}

int32_t TComKelvast::traccia_3D_TRIA(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                                     bool flag_pieno, int32_t layer, int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        // Neither a script line nor XOR feedback exists for this face: modes 2 and 3 succeed and
        // leave -1.
        drawInMode(w, flag_modo, Value,
                   [&](bool store) { w.DrawFace3(view(x1, y1, z1), view(x2, y2, z2), view(x3, y3, z3), layer, flag_pieno, store); });
    });
}

int32_t TComKelvast::traccia_Arco2D(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                                    int32_t layer, int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        const TRpoint p1 = view(x1, y1, z1), p2 = view(x2, y2, z2), p3 = view(x3, y3, z3);
        // The order of the points matters: Traccia_Arco2D_R passes the start, a point halfway
        // along the arc and the end.
        drawInMode(w, flag_modo, Value, [&](bool store) { w.DrawArc3P(p1, p2, p3, layer, store); },
                   [&] { w.ScriptWindow().RecordArc(p1, p2, p3, layer); });
    });
}

int32_t TComKelvast::traccia_Cerchio2D(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                                       int32_t layer, int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        const TRpoint p1 = view(x1, y1, z1), p2 = view(x2, y2, z2), p3 = view(x3, y3, z3);
        // Traccia_Cerchio2D_R also ends up here, with three points it computes from the centre and
        // radius.
        drawInMode(w, flag_modo, Value, [&](bool store) { w.DrawCircle3P(p1, p2, p3, layer, store); },
                   [&] { w.ScriptWindow().RecordCircle(p1, p2, p3, layer); });
    });
}

int32_t TComKelvast::traccia_Spline_Fitting(int32_t /*TipoSpline*/, bool chiusa, int32_t npunti, int32_t sudd, double Dascissa,
                                            int32_t layer, const QString &Commento, double dimtxt, bool Blocco, int32_t flag_modo,
                                            int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        // Tested before the count, so a mode without a drawing succeeds with -1 even when npunti
        // is out of range.
        if (flag_modo != 0 && flag_modo != 1)
            return;
        // No closing point is added here, chiusa being handed on instead, so the limit is one
        // higher than for an outline: with a capacity of 100, 99 points pass. A count of 0 passes
        // as well and is left to DrawFittedSpline.
        if (npunti < 0 || npunti >= w.InputPointCapacity())
            throw std::out_of_range("numero di punti fuori dal campo del buffer");
        const int32_t handle = w.DrawFittedSpline(npunti, chiusa, sudd, Dascissa, layer, cut255(Commento), dimtxt, Blocco, flag_modo == 0);
        if (flag_modo == 0)
            *Value = handle;
    });
}

int32_t TComKelvast::traccia_quotatura(double x1, double y1, double z1, double x2, double y2, double z2, const QString &prefisso,
                                       const QString &postfisso, double DIM, double scala, double offset, bool flag_blocco, int32_t cifre,
                                       int32_t layer, int32_t tipoq, int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        const TRpoint p1 = view(x1, y1, z1), p2 = view(x2, y2, z2);
        // The modes are written out because DrawDimension returns the handle itself, where
        // drawInMode would ask the window for its last one. The script line does not carry
        // flag_blocco.
        if (flag_modo == 2)
            w.ScriptWindow().RecordDimension(p1, p2, cut255(prefisso), cut255(postfisso), DIM, scala, offset, cifre, layer, tipoq);
        else if (flag_modo == 0)
            *Value = w.DrawDimension(p1, p2, cut255(prefisso), cut255(postfisso), DIM, scala, offset, flag_blocco, cifre, layer, tipoq, true);
        else if (flag_modo == 1)
            w.DrawDimension(p1, p2, cut255(prefisso), cut255(postfisso), DIM, scala, offset, flag_blocco, cifre, layer, tipoq, false);
    });
}

int32_t TComKelvast::Nuovo_Blocco(const QString &n_blocco, int32_t gestore, int32_t layer, int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        if (flag_modo == 0) {
            // DrawGroupHead answers an index into the entity list, not a handle, so it has to be
            // translated before the client gets it. Without an entity list the answer is -1.
            const int32_t index = w.DrawGroupHead(cut255(n_blocco), gestore, layer, true);
            *Value = engine().Entities ? engine().Entities->HandleAt(index) : -1;
        } else if (flag_modo == 1) {
            w.DrawGroupHead(cut255(n_blocco), gestore, layer, false);
        }
    });
}

int32_t TComKelvast::Fine_Blocco(int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        // The counterpart of Nuovo_Blocco. In mode 0 the client receives the window's last handle
        // as it stands after the group end is drawn.
        drawInMode(w, flag_modo, Value, [&](bool store) { w.DrawGroupEnd(store); });
    });
}

int32_t TComKelvast::Nuova_polilinea(int32_t layer, int32_t flag_modo, int32_t *Value)
{
    // A polyline is a group with the fixed name POLILINEA and gestore 0. Nuovo_Blocco already runs
    // inside call(), so no second guard is opened, and its status and modes apply unchanged.
    return Nuovo_Blocco(QStringLiteral("POLILINEA"), 0, layer, flag_modo, Value);
}

int32_t TComKelvast::Fine_polilinea(int32_t flag_modo, int32_t *Value)
{
    // Ends the group that Nuova_polilinea opened; nothing distinguishes it from the end of another
    // group.
    return Fine_Blocco(flag_modo, Value);
}

int32_t TComKelvast::Campitura(int32_t npunti, const QString &scr, double DIM, int32_t layer, int32_t flag_modo, bool /*contorno*/,
                               int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        // outlineInMode would accept mode 2 and close the outline, changing the point buffer and
        // possibly failing on the count, with nothing to record. Leaving early avoids both.
        if (flag_modo != 0 && flag_modo != 1)
            return;
        outlineInMode(w, npunti, flag_modo, Value, [&](int n, bool store) { return w.DrawFilledPolygon(n, cut255(scr), DIM, layer, store); },
                      [](int) {});
    });
}

int32_t TComKelvast::Poligono(int32_t npunti, const QString &scr, double DIM, int32_t layer, bool Blocco, int32_t flag_modo,
                              int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        // The drawing and the script line both work on the closed count n. Blocco affects the
        // drawing alone, since the script line has no place for it.
        outlineInMode(w, npunti, flag_modo, Value, [&](int n, bool store) { return w.DrawPolygon(n, cut255(scr), DIM, layer, Blocco, store); },
                      [&](int n) { w.ScriptWindow().RecordPolygon(n, cut255(scr), DIM, layer); });
    });
}

int32_t TComKelvast::Calcola_Raccordo_circolare(double *x1, double *y1, double *z1, double *xv, double *yv, double *zv, double *x2,
                                                double *y2, double *z2, double *xc, double *yc, double *zc, double *ang1, double *ang2,
                                                double raggio, bool *Value)
{
    return call([&] {
        // These nine are read as well as written, so they are checked before the first read.
        // Throwing inside call() gives the client E_POINTER together with a text.
        if (!x1 || !y1 || !z1 || !xv || !yv || !zv || !x2 || !y2 || !z2)
            throw EOleSysError(QStringLiteral("Parametro di uscita mancante"), E_POINTER);
        // Cleared before the geometry is tried, so a fillet that cannot be made returns S_OK with
        // Value false, a zero centre and zero angles, and the client's three points untouched.
        put(xc, 0.0);
        put(yc, 0.0);
        put(zc, 0.0);
        put(ang1, 0.0);
        put(ang2, 0.0);
        put(Value, false);
        Tcadeng &e = engine();
        // Copies, so the results can later be written over the client's variables while the corner
        // v is still needed. The points are not passed through view(): input and output stay in
        // the client's own coordinates.
        const TRpoint p1{*x1, *y1, *z1}, v{*xv, *yv, *zv}, p2{*x2, *y2, *z2};
        drawing::TEntityRecord first, second, arc;
        // Both lines are scratch records, not stored in the drawing. The first ends at the corner
        // and the second starts there, and the tangent points are read from those two ends later.
        e.AddLine(p1, v, -1, false, first);
        e.AddLine(v, p2, -1, false, second);
        if (!e.FilletLines(first, second, false, raggio, arc))
            return;
        // A radius too small for an arc meets the lines at their corner: the corner is then the
        // tangent points, the middle and the centre alike.
        const bool isArc = arc.type() == drawing::etShape;
        // FilletLines has moved the ends that met at the corner. For (0,0), corner (10,0), (10,10)
        // and a radius of 2, the tangent points are (8,0) and (10,2), the centre is (8,2) and the
        // middle of the arc is about (9.41, 0.59).
        const TRpoint t1 = first.p2(), t2 = second.p1();
        const TRpoint middle = isArc ? arc.p2() : v, centre = isArc ? arc.p4() : v;
        *x1 = t1.x, *y1 = t1.y, *z1 = t1.z;
        *xv = middle.x, *yv = middle.y, *zv = middle.z;
        *x2 = t2.x, *y2 = t2.y, *z2 = t2.z;
        *xc = centre.x, *yc = centre.y, *zc = centre.z;
        // ang2 is the sweep, not the end angle, which is ang1 + ang2. Traccia_Arco2D_R expects an
        // end angle, so the pair cannot be passed to it as it is. Without an arc both keep the
        // zeros set above.
        if (isArc) {
            *ang1 = arc.startAngle();
            *ang2 = arc.sweep();
        }
        *Value = true;
    });
}

int32_t TComKelvast::CampituraVettoriale(int32_t npunti, int32_t layerCont, int32_t LayerRiemp, int32_t tiporiemp, double passo,
                                         bool Blocco, int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        // In mode 2 the script line keeps the layers, the fill type and the step, but not Blocco.
        outlineInMode(
            w, npunti, flag_modo, Value,
            [&](int n, bool store) { return w.DrawVectorHatch(n, layerCont, LayerRiemp, tiporiemp, passo, Blocco, store); },
            [&](int n) { w.ScriptWindow().RecordHatch(n, layerCont, LayerRiemp, tiporiemp, passo); });
    });
}

int32_t TComKelvast::Get_Punto(int32_t i, double *x, double *y, double *z)
{
    return call([&] {
        // The inverse of set_punto, done on a copy so the buffer keeps its view coordinates. The
        // view of this moment is used: if it changed since the point was set, the world
        // coordinates returned differ from those given.
        TRpoint p = window().InputPoint(i);
        engine().ViewToWorld(p);
        put(x, p.x);
        put(y, p.y);
        put(z, p.z);
    });
}

int32_t TComKelvast::EtichettaPoligonale(int32_t npunti, int32_t layerCont, int32_t LayerRiemp, int32_t tiporiemp, double passo,
                                         double Dimtesto, const QString &Commento, bool Blocco, int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        // The recorded line is the same as for CampituraVettoriale, so the label text, its size
        // and Blocco exist in the drawn modes but not in the script.
        outlineInMode(
            w, npunti, flag_modo, Value,
            [&](int n, bool store) {
                return w.DrawLabelledPolygon(n, layerCont, LayerRiemp, tiporiemp, passo, Dimtesto, cut255(Commento), Blocco, store);
            },
            [&](int n) { w.ScriptWindow().RecordHatch(n, layerCont, LayerRiemp, tiporiemp, passo); });
    });
}

int32_t TComKelvast::CreaDatiRaw(int32_t layer, int32_t dimmem, const void *Pmemoria, int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        // An empty or missing block is not an error: the call succeeds and the answer stays -1.
        // The size must be positive before it is used as the length of the client's memory.
        if ((flag_modo != 0 && flag_modo != 1) || dimmem <= 0 || !Pmemoria)
            return;
        // QBuffer takes its own copy of the dimmem bytes, so the client's memory is not used after
        // setData. The data has to be set before open(), since an open QBuffer ignores setData.
        QBuffer stream;
        stream.setData(static_cast<const char *>(Pmemoria), dimmem);
        stream.open(QIODevice::ReadOnly);
        const int32_t index = w.Engine().AddRawData(layer, &stream, flag_modo == 0);
        // A negative index means nothing was added, so the drawing is neither marked as modified
        // nor asked for a handle.
        if (flag_modo == 0 && index >= 0) {
            w.Engine().Modified = 1;
            *Value = w.Engine().Entities->HandleAt(index);
        }
    });
}

int32_t TComKelvast::traccia_quotaturaAngolare(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                                               double z3, double x4, double y4, double z4, const QString &prefisso,
                                               const QString &postfisso, bool flag_off, double DIM, double raggio, bool flag_blocco,
                                               int32_t cifre, int32_t layer, int32_t tipoq, int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        // There is no script line for this dimension, so mode 2 leaves here with -1.
        if (flag_modo != 0 && flag_modo != 1)
            return;
        const int32_t handle = w.DrawAngularDimension(view(x1, y1, z1), view(x2, y2, z2), view(x3, y3, z3), view(x4, y4, z4),
                                                      cut255(prefisso), cut255(postfisso), flag_off, DIM, raggio, flag_blocco, cifre,
                                                      layer, tipoq, flag_modo == 0);
        if (flag_modo == 0)
            *Value = handle;
    });
}

int32_t TComKelvast::Traccia_solid(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                                   double x4, double y4, double z4, int32_t layer, int32_t flag_modo, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        const TRpoint p1 = view(x1, y1, z1), p2 = view(x2, y2, z2), p3 = view(x3, y3, z3), p4 = view(x4, y4, z4);
        // All four points are turned before the mode is looked at, as the drawing and the script
        // line share them.
        drawInMode(w, flag_modo, Value, [&](bool store) { w.DrawSolid(p1, p2, p3, p4, layer, store); },
                   [&] { w.ScriptWindow().RecordSolid(p1, p2, p3, p4, layer); });
    });
}

int32_t TComKelvast::Traccia_Cerchio2D_R(double xc, double yc, double zc, double raggio, int32_t layer, int32_t flag_modo, int32_t *Value)
{
    // Set here because the early returns below never reach traccia_Cerchio2D, which would
    // otherwise do it.
    if (Value)
        *Value = -1;
    // Written as a negated comparison so that NaN is refused along with zero, negative and tiny
    // radii. Nothing is drawn, yet window() still runs in the guard, so a missing window is
    // reported as a failure.
    if (!(raggio >= 1e-10))
        return call([&] { window(); });
    // Built in the plan whatever the 3D-circle setting says.
    const int32_t guard = call([&] { window(); });
    // Past this point the window is known to exist, which is what lets the next line use m_window
    // directly.
    if (platform::failed(guard))
        return guard;
    Tcadeng &e = m_window->Engine();
    // The setting belongs to the engine and outlives this call, so it is saved and put back. No
    // exception can skip the restore: traccia_Cerchio2D does its work inside call(), which is
    // noexcept and returns a status.
    const uint8_t circles3D = e.Circles3D;
    e.Circles3D = 0;
    // The points lie at 0, 90 and 180 degrees: centre (5,5) and radius 2 give (7,5), (5,7) and
    // (3,5). They are world points, turned to the view by the called member.
    const int32_t hr = traccia_Cerchio2D(xc + raggio, yc, zc, xc, yc + raggio, zc, xc - raggio, yc, zc, layer, flag_modo, Value);
    // Checked again before the restore, because it needs the window to be still there after the
    // drawing.
    if (m_window)
        m_window->Engine().Circles3D = circles3D;
    return hr;
}

int32_t TComKelvast::Traccia_Arco2D_R(double xc, double yc, double zc, double raggio, double ang1, double ang2, int32_t layer,
                                      int32_t flag_modo, int32_t *Value)
{
    if (Value)
        *Value = -1;
    // Angles are in radians and ang2 must exceed ang1. An arc from 3π/2 across zero to π/2 has to
    // be given as 3π/2 to 5π/2; as π/2 the sweep is -π and nothing is drawn.
    const double sweep = ang2 - ang1;
    if (!(raggio >= 1e-10) || !(sweep >= 1e-10))
        return call([&] { window(); });
    // The halfway point tells the three-point arc which way round to go. Radius 2 around the
    // origin from 0 to π/2 gives (2,0), about (1.41, 1.41) and (0,2).
    const double a2 = ang1 + sweep / 2, a3 = ang1 + sweep;
    return traccia_Arco2D(xc + raggio * std::cos(ang1), yc + raggio * std::sin(ang1), zc, xc + raggio * std::cos(a2),
                          yc + raggio * std::sin(a2), zc, xc + raggio * std::cos(a3), yc + raggio * std::sin(a3), zc, layer, flag_modo,
                          Value);
}

int32_t TComKelvast::Traccia_RettaXor(double x1, double y1, double z1, double x2, double y2, double z2, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        // Draws as traccia_retta does in mode 3. Nothing is stored, so Value stays -1.
        window().DrawXorLine(view(x1, y1, z1), view(x2, y2, z2));
    });
}

int32_t TComKelvast::Traccia_Cerchio_Xor(double xc, double yc, double zc, double raggio, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        // A negative radius is a size in pixels, so the circle keeps its screen size at different
        // zooms: -5 at 0.2 units per pixel gives 1. A positive one is in drawing units.
        const double r = raggio < 0 ? std::fabs(raggio * w.Engine().UnitsPerPixel) : raggio;
        // A turn keeps lengths: the point at the radius along world X lies at the radius in the
        // view too, so the circle is built in the view plane around the turned centre.
        const TRpoint c = view(xc, yc, zc);
        drawing::TEntityRecord record;
        w.Engine().AddCircle3P(TRpoint{c.x + r, c.y, c.z}, TRpoint{c.x, c.y + r, c.z}, TRpoint{c.x - r, c.y, c.z}, -1, false, false,
                               record);
        // Tests the radius of the circle actually built, which also stops NaN, before anything
        // reaches the screen.
        if (!(record.radius() >= 1e-10))
            return;
        record.setLayer(0);
        w.DrawXorRecord(record);
    });
}

int32_t TComKelvast::CreaReticoloVista(int32_t tipo, int32_t layer, int32_t cifre, bool Blocco, double denomscala, double Dimtesto,
                                       double dimsimb, double passo, double x1, double y1, double x2, double y2, int32_t flag_modo,
                                       int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        // Leaves before DrawViewGrid for modes that neither store nor draw, mode 2 included.
        if (flag_modo != 0 && flag_modo != 1)
            return;
        // The box is in the view plane already.
        const int32_t handle =
            w.DrawViewGrid(tipo, layer, cifre, Blocco, denomscala, Dimtesto, dimsimb, passo, x1, y1, x2, y2, flag_modo == 0);
        if (flag_modo == 0)
            *Value = handle;
    });
}

int32_t TComKelvast::Traccia_QuadW_Xor(double xc, double yc, double zc, double lato, int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        // The same convention as in Traccia_Cerchio_Xor: -10 at 0.5 units per pixel is a side of
        // 5.
        const double side = lato < 0 ? std::fabs(lato * w.Engine().UnitsPerPixel) : lato;
        // The first test refuses zero and NaN, the second an infinite side, which would give
        // corners without usable coordinates.
        if (!(side > 0) || !std::isfinite(side))
            return;
        const double h = side / 2;
        drawing::TEntityRecord record;
        // The corners do not go through view(), so the centre is taken as a view-plane point,
        // unlike that of Traccia_Cerchio_Xor. Centre (20,20) with side 5 gives corners from 17.5
        // to 22.5 both ways.
        w.DrawFace4(TRpoint{xc - h, yc - h, zc}, TRpoint{xc + h, yc - h, zc}, TRpoint{xc + h, yc + h, zc}, TRpoint{xc - h, yc + h, zc}, -1,
                    false, false, record);
        record.setLayer(0);
        w.DrawXorRecord(record);
    });
}

} // namespace kelvast
