// The CAD server's automation object: every member turns the client's world points into view
// points, calls the window or the engine, and turns whatever is raised into a failure status.
#include "cadserver/automation/comKelvast.h"

#include "cadserver/api/CadEventChannel.h"
#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/cad_utility.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/core/folders.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QPointer>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <exception>

namespace kelvast {

using platform::E_NOTIMPL;
using platform::E_POINTER;
using platform::E_UNEXPECTED;
using platform::EOleSysError;
using platform::S_OK;

namespace {

constexpr int32_t CONNECT_E_ADVISELIMIT = static_cast<int32_t>(0x80040201u);
constexpr int32_t CONNECT_E_NOCONNECTION = static_cast<int32_t>(0x80040200u);

QString cut255(const QString &text)
{
    return text.left(255);
}

template <class T>
void put(T *out, const T &value)
{
    if (!out)
        throw EOleSysError(QStringLiteral("Parametro di uscita mancante"), E_POINTER);
    *out = value;
}

class TComKelvast final : public IComKelvast, public IKelvastErrorInfo, public IKelvastEventSource, public platform::TComRefCount
{
public:
    ~TComKelvast() override
    {
        // Frees the engine, the drawing and every CAD sub-window without asking to save.
        delete m_window.data();
        if (m_sink)
            m_sink->Release();
    }

    int32_t QueryInterface(const platform::TGuid &iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == platform::IUnknown::iid || iid == IComKelvast::iid)
            *out = static_cast<IComKelvast *>(this);
        else if (iid == IKelvastErrorInfo::iid)
            *out = static_cast<IKelvastErrorInfo *>(this);
        else if (iid == IKelvastEventSource::iid)
            *out = static_cast<IKelvastEventSource *>(this);
        else {
            *out = nullptr;
            return platform::E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return addRefImpl(); }
    uint32_t Release() override { return releaseImpl(); }

    // --- error information and the events connection
    int32_t GetLastErrorText(QString *Value) override
    {
        if (!Value)
            return E_POINTER;
        *Value = m_lastError;
        return S_OK;
    }
    int32_t Advise(IComKelvastEvents *sink, uint32_t *cookie) override
    {
        if (!sink || !cookie)
            return E_POINTER;
        if (m_sink)
            return CONNECT_E_ADVISELIMIT;
        m_sink = sink;
        m_sink->AddRef();
        *cookie = ++m_cookie;
        return S_OK;
    }
    int32_t Unadvise(uint32_t cookie) override
    {
        if (!m_sink || cookie != m_cookie)
            return CONNECT_E_NOCONNECTION;
        m_sink->Release();
        m_sink = nullptr;
        return S_OK;
    }

    // --- window and receivers
    int32_t init_Cadform(THwnd parent, bool bordi, THwnd *Value) override
    {
        return call([&] {
            if (m_window)
                throw std::runtime_error("la finestra grafica esiste gia");
            TFormcad *form = TFormcad::CreateHosted(nullptr, bordi, parent);
            m_window = form;
            put(Value, form->Handle());
        });
    }
    int32_t Versione_OleI(int32_t *Value) override
    {
        return call([&] { put(Value, kInterfaceVersion); });
    }
    int32_t mostra() override
    {
        return call([&] { window().show(); });
    }
    int32_t nascondi() override
    {
        return call([&] { window().hide(); });
    }
    int32_t massimizza() override
    {
        return call([&] {
            TFormcad &w = window();
            if (w.isWindow())
                w.showMaximized();
            else if (w.parentWidget())
                w.setGeometry(w.parentWidget()->rect());
        });
    }
    int32_t normale() override
    {
        return call([&] { window().showNormal(); });
    }
    int32_t Ridisegna_finestra() override
    {
        return call([&] { window().repaint(); });
    }
    int32_t Finestra_in_Primopiano() override
    {
        return call([&] { window().raise(); });
    }
    int32_t Non_aggiorna_foglio() override
    {
        return call([&] { window().SetSheetUpdates(false); });
    }
    int32_t Aggiorna_foglio() override
    {
        return call([&] { window().SetSheetUpdates(true); });
    }
    int32_t set_handle(THwnd h_ric) override
    {
        return call([&] { window().SetMainReceiver(h_ric); });
    }
    int32_t set_handle_Mouse(THwnd h_ric_mouse, int32_t Ole_mess_mouse_giu) override
    {
        return call([&] { window().SetInputReceiver(h_ric_mouse, Ole_mess_mouse_giu & 0xFFFF); });
    }
    int32_t set_salto_riga_formule(const QString &salto) override
    {
        return call([&] { drawing::SetFormulaLineBreak(salto); });
    }
    int32_t Setta_Inizio_Fine_Blocco_MisureLumbra(bool FlagBlocco) override
    {
        return call([&] { drawing::FormulaFraming() = FlagBlocco; });
    }
    int32_t SettaVersioneNRP(int32_t versione) override
    {
        return call([&] { drawing::ClientVersion() = versione; });
    }
    int32_t SetOleOnMouseEvent(int32_t indice, intptr_t indirizzo) override
    {
        return call([&] {
            setCallbackSlot(indice, indirizzo);
        });
    }
    int32_t Set_Popupmenu(bool Attiva) override
    {
        return call([&] { window().SetPopupEnabled(Attiva); });
    }
    int32_t ModificaDimFormCad(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override
    {
        return call([&] { window().SetWindowBounds(Left, Top, Width, Height); });
    }
    int32_t HwndParent(THwnd *Value) override
    {
        return call([&] { put(Value, window().ParentHandle()); });
    }
    int32_t Dividi_AreaGrafica(int32_t, int32_t, int32_t *Value) override
    {
        return call([&] { put(Value, int32_t(0)); });
    }
    int32_t HwndPannelloDivisioneH(int32_t *Value) override
    {
        return call([&] { put(Value, int32_t(0)); });
    }
    int32_t HwndPannelloDivisioneV(int32_t *Value) override
    {
        return call([&] { put(Value, int32_t(0)); });
    }
    int32_t set_pos_Cursor_w(double x, double y, double z) override
    {
        return call([&] { window().SetWorldCursor(view(x, y, z)); });
    }
    int32_t set_mostra_nascondi_cursore_w(bool mostra) override
    {
        return call([&] { window().SetWorldCursorVisible(mostra); });
    }
    int32_t Set_VisualizzaHintMouse_X_ComeData(bool visibile, double datamin, double scala, double dataIniziale) override
    {
        return call([&] { window().SetDateHintMode(visibile, datamin, scala, dataIniziale); });
    }

    // --- view and points
    int32_t Ridisegna() override
    {
        return call([&] {
            TFormcad &w = window();
            w.Engine().Redraw(true);
            w.Surface()->update();
        });
    }
    int32_t Zoom_ex() override
    {
        return call([&] {
            TFormcad &w = window();
            w.Engine().ZoomExtents();
            w.Surface()->update();
        });
    }
    int32_t set_punto(double x, double y, double z, int32_t i) override
    {
        return call([&] { window().SetInputPoint(i, view(x, y, z)); });
    }
    int32_t Get_Punto(int32_t i, double *x, double *y, double *z) override
    {
        return call([&] {
            TRpoint p = window().InputPoint(i);
            engine().ViewToWorld(p);
            put(x, p.x);
            put(y, p.y);
            put(z, p.z);
        });
    }
    int32_t TrasformaPw_Pv(double XW, double YW, double ZW, double *xv, double *yv, double *zv) override
    {
        return call([&] {
            const TRpoint p = view(XW, YW, ZW);
            put(xv, p.x);
            put(yv, p.y);
            put(zv, p.z);
        });
    }
    int32_t TrasformaPv_Pw(double xv, double yv, double zv, double *XW, double *YW, double *ZW) override
    {
        return call([&] {
            TRpoint p{xv, yv, zv};
            engine().ViewToWorld(p);
            put(XW, p.x);
            put(YW, p.y);
            put(ZW, p.z);
        });
    }
    int32_t get_x(double *Value) override
    {
        return call([&] { put(Value, window().CursorPoint().x); });
    }
    int32_t get_y(double *Value) override
    {
        return call([&] { put(Value, window().CursorPoint().y); });
    }
    int32_t get_z(double *Value) override
    {
        return call([&] { put(Value, window().CursorPoint().z); });
    }
    int32_t get_XW(double *Value) override
    {
        return call([&] { put(Value, worldCursor().x); });
    }
    int32_t get_YW(double *Value) override
    {
        return call([&] { put(Value, worldCursor().y); });
    }
    int32_t get_ZW(double *Value) override
    {
        return call([&] { put(Value, worldCursor().z); });
    }
    int32_t MatriceVista(int32_t i, int32_t j, double *Value) override
    {
        return call([&] {
            Tcadeng &e = engine();
            if (i == 0 && j == 0)
                put(Value, e.DefaultZ);
            else if (i >= 1 && i <= 3 && j >= 1 && j <= 3)
                put(Value, e.ViewMatrix[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)]);
            else
                throw std::out_of_range("indice della matrice di vista fuori campo");
        });
    }
    int32_t TrasformaPW_Ps(double XW, double YW, double ZW, int32_t *xs, int32_t *ys) override
    {
        return call([&] {
            TFormcad &w = window();
            if (!xs || !ys)
                throw EOleSysError(QStringLiteral("Parametro di uscita mancante"), E_POINTER);
            if (!(engine().UnitsPerPixel > 0))
                return;
            const QPoint pixel = w.ViewToPixel(view(XW, YW, ZW));
            *xs = pixel.x();
            *ys = pixel.y();
        });
    }
    int32_t TrasformaPs_Pw(int32_t xs, int32_t ys, double *XW, double *YW, double *ZW) override
    {
        return call([&] {
            TRpoint p = window().PixelToView(QPoint(xs, ys));
            p.z = 0;
            engine().ViewToWorld(p);
            put(XW, p.x);
            put(YW, p.y);
            put(ZW, p.z);
        });
    }
    int32_t Leggi_FinestraGrafica(int32_t *larg, int32_t *Altezza) override
    {
        return call([&] {
            put(larg, engine().PixelMaxX);
            put(Altezza, engine().PixelMaxY);
        });
    }
    int32_t LeggiEstensioneMondo(double *x1, double *y1, double *z1, double *x2, double *y2, double *z2) override
    {
        return call([&] {
            Tcadeng &e = engine();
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
    int32_t Lunghezza_stringa(double DIM, const QString &S, double *Value) override
    {
        return call([&] { put(Value, engine().TextExtentWorld(cut255(S), DIM).x()); });
    }
    int32_t Altezza_stringa(double DIM, const QString &S, double *Value) override
    {
        return call([&] { put(Value, engine().TextExtentWorld(cut255(S), DIM).y()); });
    }

    // --- drawing members
    int32_t traccia_retta(double x1, double y1, double z1, double x2, double y2, double z2, int32_t layer, int32_t flag_modo,
                          int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            const TRpoint p1 = view(x1, y1, z1), p2 = view(x2, y2, z2);
            switch (flag_modo) {
            case 0:
                w.DrawLine(p1, p2, layer, true);
                *Value = w.LastHandle();
                break;
            case 1:
                w.DrawLine(p1, p2, layer, false);
                break;
            case 2:
                w.ScriptWindow().RecordLine(p1, p2, layer);
                break;
            case 3:
                w.DrawXorLine(p1, p2);
                break;
            default:
                break;
            }
        });
    }
    int32_t Traccia_RettaXor(double x1, double y1, double z1, double x2, double y2, double z2, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            window().DrawXorLine(view(x1, y1, z1), view(x2, y2, z2));
        });
    }
    int32_t traccia_Testo(double x1, double y1, double z1, const QString &scr, double DIM, double rot, bool opaco, int32_t layer,
                          int32_t flag_modo, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            const TRpoint p = view(x1, y1, z1);
            const QString text = cut255(scr);
            switch (flag_modo) {
            case 0:
                w.DrawText(p, layer, text, DIM, rot, opaco, true);
                *Value = w.LastHandle();
                break;
            case 1:
                w.DrawText(p, layer, text, DIM, rot, opaco, false);
                break;
            case 2:
                w.ScriptWindow().RecordText(p, layer, text, DIM, rot, opaco);
                break;
            default:
                break;
            }
        });
    }
    int32_t Nuovo_Blocco(const QString &n_blocco, int32_t gestore, int32_t layer, int32_t flag_modo, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            if (flag_modo == 0) {
                const int32_t index = w.DrawGroupHead(cut255(n_blocco), gestore, layer, true);
                *Value = engine().Entities ? engine().Entities->HandleAt(index) : -1;
            } else if (flag_modo == 1) {
                w.DrawGroupHead(cut255(n_blocco), gestore, layer, false);
            }
        });
    }
    int32_t Fine_Blocco(int32_t flag_modo, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            if (flag_modo == 0) {
                w.DrawGroupEnd(true);
                *Value = w.LastHandle();
            } else if (flag_modo == 1) {
                w.DrawGroupEnd(false);
            }
        });
    }
    int32_t Nuova_polilinea(int32_t layer, int32_t flag_modo, int32_t *Value) override
    {
        return Nuovo_Blocco(QStringLiteral("POLILINEA"), 0, layer, flag_modo, Value);
    }
    int32_t Fine_polilinea(int32_t flag_modo, int32_t *Value) override
    {
        return Fine_Blocco(flag_modo, Value);
    }
    int32_t traccia_Arco2D(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                           int32_t layer, int32_t flag_modo, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            const TRpoint p1 = view(x1, y1, z1), p2 = view(x2, y2, z2), p3 = view(x3, y3, z3);
            if (flag_modo == 0) {
                w.DrawArc3P(p1, p2, p3, layer, true);
                *Value = w.LastHandle();
            } else if (flag_modo == 1) {
                w.DrawArc3P(p1, p2, p3, layer, false);
            } else if (flag_modo == 2) {
                w.ScriptWindow().RecordArc(p1, p2, p3, layer);
            }
        });
    }

    int32_t traccia_Cerchio2D(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                              int32_t layer, int32_t flag_modo, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            const TRpoint p1 = view(x1, y1, z1), p2 = view(x2, y2, z2), p3 = view(x3, y3, z3);
            if (flag_modo == 0) {
                w.DrawCircle3P(p1, p2, p3, layer, true);
                *Value = w.LastHandle();
            } else if (flag_modo == 1) {
                w.DrawCircle3P(p1, p2, p3, layer, false);
            } else if (flag_modo == 2) {
                w.ScriptWindow().RecordCircle(p1, p2, p3, layer);
            }
        });
    }

    int32_t Traccia_solid(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, double x4,
                          double y4, double z4, int32_t layer, int32_t flag_modo, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            const TRpoint p1 = view(x1, y1, z1), p2 = view(x2, y2, z2), p3 = view(x3, y3, z3), p4 = view(x4, y4, z4);
            if (flag_modo == 0) {
                w.DrawSolid(p1, p2, p3, p4, layer, true);
                *Value = w.LastHandle();
            } else if (flag_modo == 1) {
                w.DrawSolid(p1, p2, p3, p4, layer, false);
            } else if (flag_modo == 2) {
                w.ScriptWindow().RecordSolid(p1, p2, p3, p4, layer);
            }
        });
    }

    int32_t Traccia_Cerchio2D_R(double xc, double yc, double zc, double raggio, int32_t layer, int32_t flag_modo, int32_t *Value) override
    {
        if (Value)
            *Value = -1;
        if (!(raggio >= 1e-10))
            return call([&] { window(); });
        // Built in the plan whatever the 3D-circle setting says.
        const int32_t guard = call([&] { window(); });
        if (platform::failed(guard))
            return guard;
        Tcadeng &e = m_window->Engine();
        const uint8_t circles3D = e.Circles3D;
        e.Circles3D = 0;
        const int32_t hr = traccia_Cerchio2D(xc + raggio, yc, zc, xc, yc + raggio, zc, xc - raggio, yc, zc, layer, flag_modo, Value);
        if (m_window)
            m_window->Engine().Circles3D = circles3D;
        return hr;
    }

    int32_t Traccia_Arco2D_R(double xc, double yc, double zc, double raggio, double ang1, double ang2, int32_t layer, int32_t flag_modo,
                             int32_t *Value) override
    {
        if (Value)
            *Value = -1;
        const double sweep = ang2 - ang1;
        if (!(raggio >= 1e-10) || !(sweep >= 1e-10))
            return call([&] { window(); });
        const double a2 = ang1 + sweep / 2, a3 = ang1 + sweep;
        return traccia_Arco2D(xc + raggio * std::cos(ang1), yc + raggio * std::sin(ang1), zc, xc + raggio * std::cos(a2),
                              yc + raggio * std::sin(a2), zc, xc + raggio * std::cos(a3), yc + raggio * std::sin(a3), zc, layer, flag_modo,
                              Value);
    }
    int32_t Poligono(int32_t npunti, const QString &scr, double DIM, int32_t layer, bool, int32_t flag_modo, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            if (flag_modo != 0 && flag_modo != 1 && flag_modo != 2)
                return;
            const int n = closeOutline(w, npunti);
            if (flag_modo == 2)
                w.ScriptWindow().RecordPolygon(n, cut255(scr), DIM, layer);
            else
                notAvailable("Poligono");
        });
    }
    int32_t CampituraVettoriale(int32_t npunti, int32_t layerCont, int32_t LayerRiemp, int32_t tiporiemp, double passo, bool,
                                int32_t flag_modo, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            if (flag_modo != 0 && flag_modo != 1 && flag_modo != 2)
                return;
            const int n = closeOutline(w, npunti);
            if (flag_modo == 2)
                w.ScriptWindow().RecordHatch(n, layerCont, LayerRiemp, tiporiemp, passo);
            else
                notAvailable("CampituraVettoriale");
        });
    }
    int32_t EtichettaPoligonale(int32_t npunti, int32_t layerCont, int32_t LayerRiemp, int32_t tiporiemp, double passo, double,
                                const QString &, bool, int32_t flag_modo, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            if (flag_modo != 0 && flag_modo != 1 && flag_modo != 2)
                return;
            const int n = closeOutline(w, npunti);
            if (flag_modo == 2)
                w.ScriptWindow().RecordHatch(n, layerCont, LayerRiemp, tiporiemp, passo);
            else
                notAvailable("EtichettaPoligonale");
        });
    }
    int32_t Traccia_simbolo_danome(const QString &gruppo_source, int32_t layer, const QString &, const QString &nome_field,
                                   const QString &valore, double x, double y, double z, double sx, double sy, double sz, double Rz,
                                   int32_t flag_modo, int32_t *Value) override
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
    int32_t traccia_quotatura(double x1, double y1, double z1, double x2, double y2, double z2, const QString &prefisso,
                              const QString &postfisso, double DIM, double scala, double offset, bool, int32_t cifre, int32_t layer,
                              int32_t tipoq, int32_t flag_modo, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            if (flag_modo == 2)
                w.ScriptWindow().RecordDimension(view(x1, y1, z1), view(x2, y2, z2), cut255(prefisso), cut255(postfisso), DIM, scala,
                                                 offset, cifre, layer, tipoq);
            else if (flag_modo == 0 || flag_modo == 1)
                notAvailable("traccia_quotatura");
        });
    }

    // --- scripts
    int32_t Esegui_Comandi(const QString &strComandi, double xo, double yo, double zo, double sx, double sy, double sz) override
    {
        return Esegui_Comandi1(strComandi, xo, yo, zo, sx, sy, sz, false, false);
    }
    int32_t Esegui_Comandi1(const QString &strComandi, double xo, double yo, double zo, double sx, double sy, double sz, bool SpecchiaX,
                            bool SpecchiaY) override
    {
        return call([&] {
            TFormcad &w = window();
            if (strComandi.isEmpty())
                return;
            w.ScriptWindow().SetRunTransform(TRpoint{xo, yo, zo}, sx, sy, sz, SpecchiaX, SpecchiaY);
            const TScriptRunResult r = w.ScriptWindow().RunScript(strComandi);
            w.Surface()->update();
            if (r.unavailable > 0)
                notAvailable(r.firstUnavailable);
        });
    }
    int32_t get_StringaComandi(QString *Value) override
    {
        return call([&] { put(Value, window().ScriptWindow().RecordedText()); });
    }
    int32_t put_StringaComandi(const QString &Value) override
    {
        return call([&] { window().ScriptWindow().SetRecordedText(Value); });
    }

    // --- point input and the command line
    int32_t Inizia_Input_Punti(THwnd h_ric, int32_t FlagSnap, int32_t AOleFormaMouse, int32_t ANumeroPunti, int32_t Olemessaggio,
                               const QString &Comando, const QString &Messaggi) override
    {
        return call([&] {
            TFormcad &w = window();
            w.SetInputReceiver(h_ric, Olemessaggio & 0xFFFF);
            w.StartClientPointInput(FlagSnap, AOleFormaMouse, ANumeroPunti, Olemessaggio & 0xFFFF, Comando, Messaggi);
        });
    }
    int32_t Enter_Sequenza_Input() override
    {
        return call([&] { window().PopupEnter(); });
    }
    int32_t Esci_Sequenza_input() override
    {
        return call([&] { window().AbortCommand(); });
    }
    int32_t InputRigaComando(const QString &InputStr) override
    {
        return call([&] {
            TFormcad &w = window();
            if (w.SubmitCommandLine(InputStr) == TDispatchResult::NotAvailable)
                notAvailable(w.LastNotAvailable());
        });
    }
    int32_t VisualizzaSuStringaComando(const QString &AStringa) override
    {
        return call([&] { window().PrintCommandLine(AStringa + QStringLiteral(" Command:")); });
    }
    int32_t InputOpzRigaCOmando(int32_t Param) override
    {
        return call([&] {
            int key = Param;
            window().Edit_INPUTKeyDown(key, 0);
        });
    }
    int32_t SetFocusInput() override
    {
        return call([&] { window().FocusCommandLine(); });
    }
    int32_t DeselezionaEntitaCorrenti() override
    {
        return call([&] {
            TFormcad &w = window();
            w.AbortCommand();
            w.AbortCommand();
        });
    }

    // --- settings
    int32_t Set_Cerchi3D(bool circ3D) override
    {
        return call([&] { engine().Circles3D = circ3D ? 1 : 0; });
    }
    int32_t traccia_Nodo(double x1, double y1, double z1, int32_t numero, double dim1, int32_t layer, int32_t flag_modo,
                         int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            if (flag_modo == 0) {
                w.DrawNode(view(x1, y1, z1), layer, numero, dim1, true);
                *Value = w.LastHandle();
            } else if (flag_modo == 1) {
                w.DrawNode(view(x1, y1, z1), layer, numero, dim1, false);
            }
        });
    }
    int32_t traccia_3D_QUAD(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, double x4,
                            double y4, double z4, bool flag_pieno, int32_t layer, int32_t flag_modo, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            const TRpoint p1 = view(x1, y1, z1), p2 = view(x2, y2, z2), p3 = view(x3, y3, z3), p4 = view(x4, y4, z4);
            drawing::TEntityRecord r;
            if (flag_modo == 0) {
                w.DrawFace4(p1, p2, p3, p4, layer, flag_pieno, true, r);
                *Value = w.LastHandle();
            } else if (flag_modo == 1) {
                w.DrawFace4(p1, p2, p3, p4, layer, flag_pieno, false, r);
            } else if (flag_modo == 3) {
                // The corners stay in the point buffer for the client.
                w.SetInputPoint(1, p1);
                w.SetInputPoint(2, p2);
                w.SetInputPoint(3, p3);
                w.SetInputPoint(4, p4);
                w.DrawFace4(p1, p2, p3, p4, -1, flag_pieno, false, r);
                r.setLayer(0);
                w.DrawXorRecord(r);
            }
        });
    }
    int32_t traccia_3D_TRIA(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                            bool flag_pieno, int32_t layer, int32_t flag_modo, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            if (flag_modo == 0 || flag_modo == 1) {
                w.DrawFace3(view(x1, y1, z1), view(x2, y2, z2), view(x3, y3, z3), layer, flag_pieno, flag_modo == 0);
                if (flag_modo == 0)
                    *Value = w.LastHandle();
            }
        });
    }
    int32_t set_scala_lettura_DXF(double scala) override
    {
        return call([&] { engine().DxfReadScale = scala; });
    }
    int32_t SetScalaLetturaDXF(double nuovascala) override
    {
        return set_scala_lettura_DXF(nuovascala);
    }
    int32_t GetScalaDXF(double *Value) override
    {
        return call([&] { put(Value, engine().DxfReadScale); });
    }
    int32_t SetModoInsertDXF2D(bool mododxf) override
    {
        return call([&] { engine().InsertDxfAs2D = mododxf ? 1 : 0; });
    }
    int32_t Setta_Z_default(double z_default) override
    {
        return call([&] { engine().DefaultZ = z_default; });
    }

    // --- files, layers, selection, undo
    int32_t Nuovo_disegno(const QString &proto) override
    {
        return call([&] {
            TFormcad &w = window();
            if (!proto.isEmpty() && QFileInfo::exists(proto))
                notAvailable("Nuovo_disegno");
            w.NewDrawing(QString());
        });
    }
    int32_t Nuovo_Undo() override
    {
        return call([&] { window().NewUndoLevel(); });
    }
    int32_t Set_layerCorrente(int32_t layer) override
    {
        return call([&] {
            if (layer < 0)
                return;
            engine().CurrentLayer = layer;
            window().ShowCurrentLayer(layer);
        });
    }
    int32_t Leggi_stato_Layer(int32_t layer, QString *nomeLayer, bool *Value) override
    {
        return call([&] {
            if (layer >= 0 && layer <= 999) {
                const auto &record = (*engine().Layers)[static_cast<size_t>(layer)];
                put(nomeLayer, record.name());
                put(Value, record.visible() != 0);
            } else {
                put(nomeLayer, QString());
                put(Value, false);
            }
        });
    }
    int32_t Da_Indice_A_Mem(int32_t indice, int32_t *Value) override
    {
        return call([&] {
            Tcadeng &e = engine();
            if (indice < 0) {
                put(Value, int32_t(-1));
                return;
            }
            if (!e.Entities || indice > e.Entities->LastIndex())
                throw std::out_of_range(QStringLiteral("Indice %1 fuori dalla lista").arg(indice).toStdString());
            put(Value, e.Entities->HandleAt(indice));
        });
    }
    int32_t ListaEntitaSelezionate(int32_t idPosizione, int32_t *Value) override
    {
        return call([&] {
            const TSelectionSet &s = engine().Selection;
            if (idPosizione < 0 || s.empty() || idPosizione >= static_cast<int32_t>(s.size()))
                put(Value, int32_t(-1));
            else
                put(Value, s[static_cast<size_t>(idPosizione)]);
        });
    }
    int32_t ListaEntitaSelezionateAddr(int32_t idPosizione, int32_t *Value) override
    {
        if (idPosizione < 1)
            return ListaEntitaSelezionate(idPosizione, Value);
        return call([&] {
            Tcadeng &e = engine();
            const TSelectionSet &s = e.Selection;
            if (s.empty() || idPosizione > s[0] || !e.Entities)
                put(Value, int32_t(-1));
            else
                put(Value, e.Entities->HandleAt(s[static_cast<size_t>(idPosizione)]));
        });
    }
    int32_t SvuotaSelezioneCorrente() override
    {
        return call([&] {
            Tcadeng &e = engine();
            if (!e.Selection.empty())
                e.Selection[0] = 0;
        });
    }

    // --- members whose services this build does not offer yet
    int32_t mostra_modale() override { return notYet("mostra_modale"); }
    int32_t Salva_disegno(const QString & /*nomef*/) override { return notYet("Salva_disegno"); }
    int32_t Apri_disegno(const QString & /*nomef*/, const QString & /*proto*/) override { return notYet("Apri_disegno"); }
    int32_t Apri_disegno_riga_comando(const QString & /*nomef*/) override { return notYet("Apri_disegno_riga_comando"); }
    int32_t Zoom_finestra(double x1, double y1, double x2, double y2) override
    {
        return call([&] {
            TFormcad &w = window();
            Tcadeng &e = w.Engine();
            e.ZoomWindow(TRpoint{x1, y1, e.DefaultZ}, TRpoint{x2, y2, e.DefaultZ}, 2);
            w.Surface()->update();
        });
    }
    int32_t set_Tab_Modifica(bool /*bflag*/) override { return notYet("set_Tab_Modifica"); }
    int32_t set_Tab_VXK(bool /*bflag*/) override { return notYet("set_Tab_VXK"); }
    int32_t setta_stampante() override { return notYet("setta_stampante"); }
    int32_t Pagina_di_prova() override { return notYet("Pagina_di_prova"); }
    int32_t Stampa_file(const QString & /*proto*/, const QString & /*nomefile*/, double /*scala*/, bool /*colore*/, int32_t /*rot_foglio*/) override { return notYet("Stampa_file"); }
    int32_t Stampa_file_PAGINA(const QString & /*proto*/, const QString & /*nomefile*/, double /*scala*/, bool /*colore*/, int32_t /*rot_foglio*/) override { return notYet("Stampa_file_PAGINA"); }
    int32_t traccia_Spline_Fitting(int32_t /*TipoSpline*/, bool /*chiusa*/, int32_t /*npunti*/, int32_t /*sudd*/, double /*Dascissa*/, int32_t /*layer*/, const QString & /*Commento*/, double /*dimtxt*/, bool /*Blocco*/, int32_t /*flag_modo*/, int32_t * /*Value*/) override { return notYet("traccia_Spline_Fitting"); }
    int32_t Campitura(int32_t /*npunti*/, const QString & /*scr*/, double /*DIM*/, int32_t /*layer*/, int32_t /*flag_modo*/, bool /*contorno*/, int32_t * /*Value*/) override { return notYet("Campitura"); }
    int32_t Trasla_Oggetti(double /*x1*/, double /*y1*/, double /*z1*/, double /*x2*/, double /*y2*/, double /*z2*/) override { return notYet("Trasla_Oggetti"); }
    int32_t Calcola_Raccordo_circolare(double * /*x1*/, double * /*y1*/, double * /*z1*/, double * /*xv*/, double * /*yv*/, double * /*zv*/, double * /*x2*/, double * /*y2*/, double * /*z2*/, double * /*xc*/, double * /*yc*/, double * /*zc*/, double * /*ang1*/, double * /*ang2*/, double /*raggio*/, bool * /*Value*/) override { return notYet("Calcola_Raccordo_circolare"); }
    int32_t Mostra_dialogo_simb(bool /*modale*/) override { return notYet("Mostra_dialogo_simb"); }
    int32_t Nascondi_dialogo_simb() override { return notYet("Nascondi_dialogo_simb"); }
    int32_t Nuovo_file_simboli(const QString & /*nomef*/) override { return notYet("Nuovo_file_simboli"); }
    int32_t apri_file_simboli(const QString & /*nomef*/) override { return notYet("apri_file_simboli"); }
    int32_t Nome_simbolo_corr(QString * /*Value*/) override { return notYet("Nome_simbolo_corr"); }
    int32_t seleziona_simbolo(int32_t /*ind*/, bool * /*Value*/) override { return notYet("seleziona_simbolo"); }
    int32_t Seleziona_simbolo_daSTR(const QString & /*nome*/, bool * /*Value*/) override { return notYet("Seleziona_simbolo_daSTR"); }
    int32_t numero_simbolo_cor(int32_t * /*Value*/) override { return notYet("numero_simbolo_cor"); }
    int32_t numero_simboli(int32_t * /*Value*/) override { return notYet("numero_simboli"); }
    int32_t seleziona_Gruppo_vicino(double /*x*/, double /*y*/, double /*z*/, const QString & /*nome_gruppo*/, int32_t * /*Value*/) override { return notYet("seleziona_Gruppo_vicino"); }
    int32_t seleziona_Gruppo_da_Testa(int32_t /*testa*/, int32_t * /*Value*/) override { return notYet("seleziona_Gruppo_da_Testa"); }
    int32_t estrai_nome_gruppo_da_testa(int32_t testa, QString *Value) override
    {
        return call([&] {
            put(Value, QString());
            const drawing::TEntityRecord *head = groupHead(testa);
            if (head)
                *Value = head->groupName();
        });
    }
    int32_t Elimina_Gruppo_entita(int32_t loc_mem) override
    {
        return call([&] {
            TFormcad &w = window();
            const int32_t index = loc_mem > 0 ? indexOfHandle(loc_mem) : -1;
            if (index < 0)
                return;
            Tcadeng &e = w.Engine();
            const int32_t last = groupEnd(index);
            if (last < 0)
                return;
            // Off the screen first: the slots are gone afterwards.
            for (int32_t i = index; i <= last; ++i)
                if (const drawing::TEntityRecord *r = e.Entities->RecordAt(i))
                    if (r->type() != drawing::etDeleted)
                        e.EraseRecord(*r, i, false);
            e.DeleteGroup(index);
            e.Modified = 1;
            w.Surface()->update();
        });
    }
    int32_t Esplodi_Gruppo_entita(int32_t /*loc_mem*/) override { return notYet("Esplodi_Gruppo_entita"); }
    int32_t Oleset_dir_VXK(const QString & /*a_dir_dati_vxk*/, const QString & /*a_dir_prog_vxk*/) override { return notYet("Oleset_dir_VXK"); }
    int32_t GruppoDaDXF(const QString & /*NomeDxf*/, double /*Xi*/, double /*Yi*/, double /*Zi*/, double /*Angolo*/, double /*sx*/, double /*sy*/, double /*sz*/, int32_t * /*Value*/) override { return notYet("GruppoDaDXF"); }
    int32_t TrasformaDXFtoDWG(const QString &nomefiles) override
    {
        return call([&] { convert(nomefiles, true); });
    }
    int32_t SvuotaListaFilesDXF() override
    {
        return call([&] { engine().ClearDxfFileList(); });
    }
    int32_t AggiungiInListaFilesDXF(const QString &NomeDxf) override
    {
        return call([&] { engine().RegisterDxfFile(NomeDxf, -1); });
    }
    int32_t put_BOOL_Copia_Vett_DIS(bool Value) override
    {
        return call([&] { window().SetVectorCopyViaFile(Value); });
    }
    int32_t TrasformaDWGtoDXF(const QString &nomefiles) override
    {
        return call([&] { convert(nomefiles, false); });
    }
    int32_t Comando_Seleziona_ed_EstraiPunti() override { return notYet("Comando_Seleziona_ed_EstraiPunti"); }
    int32_t ImpostaPianoVista(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3) override
    {
        return call([&] {
            TFormcad &w = window();
            Tcadeng &e = w.Engine();
            // The client asked for this view: it is not told about it, even when a step raises.
            drawing::TClientCallbacks &callbacks = drawing::ClientCallbacks();
            const auto saved = callbacks.OnClientViewChanged;
            callbacks.OnClientViewChanged = nullptr;
            struct TRestore {
                drawing::TClientCallbacks &callbacks;
                std::function<void(int32_t)> proc;
                ~TRestore() { callbacks.OnClientViewChanged = proc; }
            } restore{callbacks, saved};
            const TRpoint points[3] = {view(x1, y1, z1), view(x2, y2, z2), view(x3, y3, z3)};
            for (int32_t n = 1; n <= 3; ++n)
                e.SetViewPlaneStep(e.ReferencePoint, points[n - 1], n);
            w.Surface()->update();
        });
    }
    int32_t LineeNascoste(int32_t /*LayerNascoste*/) override { return notYet("LineeNascoste"); }
    int32_t Query_Id_Entita(int32_t indice, int32_t *layer, QString *nomeLayer, int32_t *tipo, bool *Value) override
    {
        return call([&] {
            put(Value, false);
            put(nomeLayer, QString());
            Tcadeng &e = engine();
            if (!e.Entities || indice < 0 || indice > e.Entities->LastIndex())
                return;
            const drawing::TEntityRecord *r = e.Entities->RecordAt(indice);
            if (!r)
                return;
            const int32_t code = loadQuery(*r);
            *Value = true;
            put(layer, m_query.layer());
            const int32_t l = m_query.layer();
            if (l >= 0 && l < 1000)
                *nomeLayer = (*e.Layers)[static_cast<size_t>(l)].name();
            put(tipo, code);
        });
    }
    int32_t QEntita_AS_Testo(QString *testo, double *DIM, double *rot) override
    {
        return call([&] {
            const bool text = m_query.type() == drawing::etText;
            put(testo, text ? m_query.text() : QString());
            put(DIM, text ? m_query.textHeight() : 1.0);
            put(rot, text ? m_query.textAngle() : 0.0);
        });
    }
    int32_t Seleziona_entita_Baricentro(double /*x*/, double /*y*/, int32_t /*tipoentita*/, int32_t /*layerattivo*/, int32_t * /*Value*/) override { return notYet("Seleziona_entita_Baricentro"); }
    int32_t Setta_Z_snap(int32_t TipoZSnap, int32_t *Value) override
    {
        return call([&] {
            TFormcad &w = window();
            const int shown = w.ZSnapIndex();
            put(Value, int32_t(shown));
            if (TipoZSnap >= 0 && TipoZSnap < w.ZSnapCount() && TipoZSnap != shown)
                w.ChooseZSnap(TipoZSnap);
        });
    }
    int32_t ApriNrpNAvigatore(int32_t /*flagPvista*/, bool /*flagSpigoli*/, bool /*flagLuce*/) override { return notYet("ApriNrpNAvigatore"); }
    int32_t set_Tab_SLQ(bool /*bflag*/) override { return notYet("set_Tab_SLQ"); }
    int32_t Specchia_oggetti(double /*x1*/, double /*y1*/, double /*z1*/, double /*x2*/, double /*y2*/, double /*z2*/, bool /*FlagCopia*/, bool /*FlagSpecchiaTesto*/) override { return notYet("Specchia_oggetti"); }
    int32_t ComandoSelezionaEntita() override { return notYet("ComandoSelezionaEntita"); }
    int32_t QEntita_AS_Arco_cerchio(double *xc, double *yc, double *zc, double *raggio, double *ango, double *angf) override
    {
        return call([&] {
            if (m_query.type() != drawing::etShape)
                return;
            TRpoint c = m_query.p4();
            engine().ViewToWorld(c);
            put(xc, c.x);
            put(yc, c.y);
            put(zc, c.z);
            put(raggio, m_query.radius());
            put(ango, m_query.startAngle());
            put(angf, m_query.sweep());
        });
    }
    int32_t Comando_Seleziona_ed_EstraiPuntiEx(int32_t /*Nsudd*/) override { return notYet("Comando_Seleziona_ed_EstraiPuntiEx"); }
    int32_t set_ComandiTabVXK(int32_t /*FlagComandi*/, bool /*PrimoPiano*/) override { return notYet("set_ComandiTabVXK"); }
    int32_t set_Tab_NRP(bool /*visualizza*/, bool /*PrimoPiano*/) override { return notYet("set_Tab_NRP"); }
    int32_t Carica_ScaricaDXFSfondo(const QString & /*nomefile*/) override { return notYet("Carica_ScaricaDXFSfondo"); }
    int32_t CopiaBoxToClipB_EMF(double /*x1*/, double /*y1*/, double /*x2*/, double /*y2*/, bool /*Bianco_nero*/, int32_t * /*Value*/) override { return notYet("CopiaBoxToClipB_EMF"); }
    int32_t AggiungiDXFDWGSoloEntita(const QString & /*nomefile*/) override { return notYet("AggiungiDXFDWGSoloEntita"); }
    int32_t QEntita_AS_Blocco(QString *nome, int32_t *gestore, int32_t *WDato1, int32_t *WDato2, int32_t *WDato3, int32_t *LDato4,
                              double *FDato5) override
    {
        return call([&] {
            const bool head = m_query.type() == drawing::etGroupHead;
            auto word = [&](int offset) { return head ? int32_t(m_query.bytes[offset] | (m_query.bytes[offset + 1] << 8)) : 0; };
            put(nome, head ? m_query.groupName() : QString());
            put(gestore, head ? m_query.groupOwner() : 0);
            put(WDato1, word(114));
            put(WDato2, word(116));
            put(WDato3, word(118));
            put(LDato4, head ? m_query.int32At(120) : 0);
            put(FDato5, head ? m_query.doubleAt(124) : 0.0);
        });
    }
    int32_t CreaDatiRaw(int32_t layer, int32_t dimmem, const void *Pmemoria, int32_t flag_modo, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            if ((flag_modo != 0 && flag_modo != 1) || dimmem <= 0 || !Pmemoria)
                return;
            QBuffer stream;
            stream.setData(static_cast<const char *>(Pmemoria), dimmem);
            stream.open(QIODevice::ReadOnly);
            const int32_t index = w.Engine().AddRawData(layer, &stream, flag_modo == 0);
            if (flag_modo == 0 && index >= 0) {
                w.Engine().Modified = 1;
                *Value = w.Engine().Entities->HandleAt(index);
            }
        });
    }
    int32_t LeggiDatiRawDaSelezioneCorrente(void *Pmemoria, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            Tcadeng &e = engine();
            QBuffer stream;
            stream.open(QIODevice::ReadWrite);
            const int32_t count = e.ReadRawData(e.Selection, &stream);
            *Value = count;
            if (Pmemoria && count > 0) {
                const QByteArray &data = stream.data();
                std::copy_n(data.constData(), std::min<qsizetype>(count, data.size()), static_cast<char *>(Pmemoria));
            }
        });
    }
    int32_t DimDatiRawDaSelezione(int32_t *Value) override
    {
        return LeggiDatiRawDaSelezioneCorrente(nullptr, Value);
    }
    int32_t EstraiDatiRotTraslazioneDaSelezioneCorrente(double *xo, double *yo, double *zo, double *sx, double *sy, double *sz,
                                                        double *AngXy, bool *Value) override
    {
        return call([&] {
            Tcadeng &e = engine();
            TRpoint origin, unitZ, unitY, unitX;
            double scaleX = 1, scaleY = 1, scaleZ = 1, angle = 0;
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
    int32_t traccia_quotaturaAngolare(double /*x1*/, double /*y1*/, double /*z1*/, double /*x2*/, double /*y2*/, double /*z2*/, double /*x3*/, double /*y3*/, double /*z3*/, double /*x4*/, double /*y4*/, double /*z4*/, const QString & /*prefisso*/, const QString & /*postfisso*/, bool /*flag_off*/, double /*DIM*/, double /*raggio*/, bool /*flag_blocco*/, int32_t /*cifre*/, int32_t /*layer*/, int32_t /*tipoq*/, int32_t /*flag_modo*/, int32_t * /*Value*/) override { return notYet("traccia_quotaturaAngolare"); }
    int32_t QEntita_AS_3DFace_Solid(int32_t *Spigoli, int32_t *pieno) override
    {
        return call([&] {
            const bool face = m_query.type() == drawing::etShape && (m_query.flags() & (drawing::kShapeSolid | drawing::kShapeFace)) != 0;
            put(Spigoli, face ? int32_t(~m_query.flags() & 0x0F) : 0);
            put(pieno, face ? int32_t(m_query.fill()) : 0);
        });
    }
    int32_t QEntita_AS_Point(int32_t *numero, double *DIM) override
    {
        return call([&] {
            const bool node = m_query.type() == drawing::etNode;
            put(numero, node ? m_query.int32At(drawing::TEntityRecord::kOffNodeNumber) : 0);
            put(DIM, node ? m_query.nodeSize() : 0.0);
        });
    }
    int32_t SettaPropFontDefault(int32_t, bool italico, bool Grassetto) override
    {
        return call([&] {
            drawing::TLogFontA &font = engine().DefaultFont;
            font.setInt32At(drawing::TLogFontA::kOffWeight, Grassetto ? 700 : 0);
            font.bytes[drawing::TLogFontA::kOffItalic] = italico ? 0xFF : 0;
        });
    }
    int32_t ImmagineBmpDaSfondo(const QString & /*nomefile*/, bool /*FlagJpeg*/) override { return notYet("ImmagineBmpDaSfondo"); }
    int32_t RunListaBlocchiDXF() override { return notYet("RunListaBlocchiDXF"); }
    int32_t Esegui_InserisciSIMBOLO() override { return notYet("Esegui_InserisciSIMBOLO"); }
    int32_t Cancella_Gruppo_entita(int32_t loc_mem) override
    {
        return call([&] {
            TFormcad &w = window();
            const int32_t index = loc_mem > 0 ? indexOfHandle(loc_mem) : -1;
            if (index < 0)
                return;
            Tcadeng &e = w.Engine();
            const int32_t last = groupEnd(index);
            if (last < 0)
                return;
            // The records stay as deleted slots, so every handle and index keeps its meaning
            // until the next purge.
            e.EmptySelection();
            for (int32_t i = index; i <= last; ++i)
                if (const drawing::TEntityRecord *r = e.Entities->RecordAt(i)) {
                    const drawing::TEntityRecord copy = *r;
                    if (copy.type() != drawing::etDeleted)
                        e.EraseRecord(copy, i, true);
                }
            e.Modified = 1;
            w.Surface()->update();
        });
    }
    int32_t RichiestaChiusura(bool * /*Value*/) override { return notYet("RichiestaChiusura"); }
    int32_t ApriContorniSezioniVXK(int32_t * /*Value*/) override { return notYet("ApriContorniSezioniVXK"); }
    int32_t ChiudiContorniSezioniVXK() override { return notYet("ChiudiContorniSezioniVXK"); }
    int32_t IniziaEstrazioneVerticiContornoSezioniVXK(int32_t /*contorno*/, int32_t * /*Value*/) override { return notYet("IniziaEstrazioneVerticiContornoSezioniVXK"); }
    int32_t EstrazioneVerticiContornoSezioniVXK(int32_t /*nvert*/, double * /*x*/, double * /*y*/) override { return notYet("EstrazioneVerticiContornoSezioniVXK"); }
    int32_t EstraiInerziedaDisegno(double * /*Areat*/, double * /*CoorXg*/, double * /*CoorYg*/, double * /*IxP*/, double * /*IyP*/, double * /*Sxt*/, double * /*Syt*/, double * /*rx*/, double * /*ry*/, double * /*perimt*/, double * /*Fi*/, double * /*Wx*/, double * /*Wy*/, double * /*IxG*/, double * /*IyG*/, double * /*IxyG*/, bool * /*Value*/) override { return notYet("EstraiInerziedaDisegno"); }
    int32_t CopiaDisegnoToClipB_EMF(bool /*Bianco_nero*/, int32_t * /*Value*/) override { return notYet("CopiaDisegnoToClipB_EMF"); }
    int32_t FiltroSnap(int32_t /*tipoSnap*/, double /*xf*/, double /*yf*/, double /*zf*/, double * /*xp*/, double * /*yp*/, double * /*zp*/, double /*dimMirino*/, int32_t * /*nlineeguida*/, int32_t * /*Value*/) override { return notYet("FiltroSnap"); }
    int32_t Stato_AttivazioneBlocco(int32_t /*testa*/, bool /*stato*/) override { return notYet("Stato_AttivazioneBlocco"); }
    int32_t QueryEntitaGuida(int32_t indice, int32_t *tipo) override
    {
        return call([&] {
            put(tipo, int32_t(-1));
            const TFeedbackRecords &guide = engine().FeedbackRecords;
            const int32_t count = std::min<int32_t>(guide.count, static_cast<int32_t>(guide.records.size()));
            if (indice < 1 || indice > count)
                return;
            const int32_t code = loadQuery(guide.records[static_cast<size_t>(indice - 1)]);
            *tipo = code == drawing::etGroupHead || code == drawing::etGroupEnd ? -1 : code;
        });
    }
    int32_t ColoreSfondoB_W(bool /*Nero*/) override { return notYet("ColoreSfondoB_W"); }
    int32_t Trova_Blocco_Pick(double /*x*/, double /*y*/, double /*z*/, int32_t * /*Value*/) override { return notYet("Trova_Blocco_Pick"); }
    int32_t Traccia_Cerchio_Xor(double xc, double yc, double zc, double raggio, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            const double r = raggio < 0 ? std::fabs(raggio * w.Engine().UnitsPerPixel) : raggio;
            // A turn keeps lengths: the point at the radius along world X lies at the radius in the
            // view too, so the circle is built in the view plane around the turned centre.
            const TRpoint c = view(xc, yc, zc);
            drawing::TEntityRecord record;
            w.Engine().AddCircle3P(TRpoint{c.x + r, c.y, c.z}, TRpoint{c.x, c.y + r, c.z}, TRpoint{c.x - r, c.y, c.z}, -1, false, false,
                                   record);
            if (!(record.radius() >= 1e-10))
                return;
            record.setLayer(0);
            w.DrawXorRecord(record);
        });
    }
    int32_t LiberaSnap() override
    {
        return call([&] { window().ResetSnapModes(); });
    }
    int32_t HideToolbar() override { return notYet("HideToolbar"); }
    int32_t EseguiClickToolbar(int32_t /*toolbar*/, int32_t /*Comando*/, QString * /*Value*/) override { return notYet("EseguiClickToolbar"); }
    int32_t Purge() override
    {
        return call([&] { engine().Purge(); });
    }
    int32_t CreaReticoloVista(int32_t /*tipo*/, int32_t /*layer*/, int32_t /*cifre*/, bool /*Blocco*/, double /*denomscala*/, double /*Dimtesto*/, double /*dimsimb*/, double /*passo*/, double /*x1*/, double /*y1*/, double /*x2*/, double /*y2*/, int32_t /*flag_modo*/, int32_t * /*Value*/) override { return notYet("CreaReticoloVista"); }
    int32_t ImpostaPDL3P(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                         bool flagZoomex) override
    {
        return call([&] {
            TFormcad &w = window();
            w.Engine().SetWorkPlane3P(TRpoint{x1, y1, z1}, TRpoint{x2, y2, z2}, flagZoomex, TRpoint{x3, y3, z3});
            w.Surface()->update();
        });
    }
    int32_t RidimensionaBarraComandi(int32_t LargLayerList, int32_t LargCoordPan) override
    {
        return call([&] { window().ResizeBottomBar(LargLayerList, LargCoordPan); });
    }
    int32_t AggiungiEntitaDxf(const QString &nome, bool flag2d, double quota2d) override
    {
        return call([&] { appendFile(nome, [&](Tcadeng &e, const QString &file) { e.AppendDxfEntities(file, flag2d, quota2d); }); });
    }
    int32_t AggiungiEntitaDXF_TO_VXK(const QString &nome, bool flag2d, double quota2d) override
    {
        return call([&] { appendFile(nome, [&](Tcadeng &e, const QString &file) { e.AppendDxfStructuralLayers(file, flag2d, quota2d); }); });
    }
    int32_t ModificaStatoLayer(const QString &nome, bool attivo, bool AggiornaDatabase) override
    {
        return call([&] {
            TFormcad &w = window();
            Tcadeng &e = w.Engine();
            const int32_t layer = e.LayerIndexByName(nome);
            if (layer >= 0 && layer < 1000)
                (*e.Layers)[static_cast<size_t>(layer)].setVisible(attivo ? 1 : 0);
            w.RefreshLayerList();
            if (AggiornaDatabase)
                e.ApplyLayerVisibility();
        });
    }
    int32_t InpuRettangoloRuotato() override { return notYet("InpuRettangoloRuotato"); }
    int32_t InpuRettangoloRuotato_Selezione() override { return notYet("InpuRettangoloRuotato_Selezione"); }
    int32_t PickRettangoloRuotato(double /*x1*/, double /*y1*/, double /*x2*/, double /*y2*/, double /*x3*/, double /*y3*/, int32_t /*flagCross*/) override { return notYet("PickRettangoloRuotato"); }
    int32_t InpuRettangoloRuotato_Selezione_Pick() override { return notYet("InpuRettangoloRuotato_Selezione_Pick"); }
    int32_t SostituisciTestoInSelezione(const QString & /*nomefield*/, const QString & /*valore*/, int32_t * /*Value*/) override { return notYet("SostituisciTestoInSelezione"); }
    int32_t SelezionaBlocchiDaNome(const QString & /*nomeblocco*/) override { return notYet("SelezionaBlocchiDaNome"); }
    int32_t EliminaMemoriaSelezioneCorrente() override { return notYet("EliminaMemoriaSelezioneCorrente"); }
    int32_t EsportaEntitaLibere_DXF(const QString &nomefile) override
    {
        return call([&] { engine().ExportFreeEntitiesDxf(nomefile, false); });
    }
    int32_t ClippingZPDL(double dzn, double dzp) override
    {
        return call([&] { engine().ClipZAroundWorkPlane(dzn, dzp); });
    }
    int32_t ResetClippingZPDL() override
    {
        return call([&] { engine().ResetZClipping(); });
    }
    int32_t PickPdl3P() override { return notYet("PickPdl3P"); }
    int32_t SettaScalaSimboliDefault(double /*scala*/) override { return notYet("SettaScalaSimboliDefault"); }
    int32_t StruttureParaMetricheFlagSolidifica(bool * /*Value*/) override { return notYet("StruttureParaMetricheFlagSolidifica"); }
    int32_t StruttureParametricheVisibile(bool /*visibile*/) override { return notYet("StruttureParametricheVisibile"); }
    int32_t AggiungiInListaFileDxfEX(const QString &NomeDxf, double scala) override
    {
        return call([&] { engine().RegisterDxfFileEx(NomeDxf, -1, scala); });
    }
    int32_t TrasformaDis2D() override { return notYet("TrasformaDis2D"); }
    int32_t SetMotoreHideLine(int32_t Engine) override
    {
        return call([&] { window().SetHiddenLineEngine(Engine); });
    }
    int32_t SettaRimozioneLinee3D(bool modo3D) override
    {
        return call([&] { engine().HiddenLine3D = modo3D ? 1 : 0; });
    }
    int32_t EstraiInerziedaDisegno_EX(double * /*Areat*/, double * /*CoorXg*/, double * /*CoorYg*/, double * /*IxP*/, double * /*IyP*/, double * /*Sxt*/, double * /*Syt*/, double * /*rx*/, double * /*ry*/, double * /*perimt*/, double * /*Fi*/, double * /*Wx*/, double * /*Wy*/, double * /*IxG*/, double * /*IyG*/, double * /*IxyG*/, double * /*Jt*/, double * /*Chix*/, double * /*Chiy*/, double * /*Chixy*/, double * /*Xt*/, double * /*Yt*/, double * /*Wt*/, bool * /*Value*/) override { return notYet("EstraiInerziedaDisegno_EX"); }
    int32_t Traccia_QuadW_Xor(double xc, double yc, double zc, double lato, int32_t *Value) override
    {
        return call([&] {
            put(Value, int32_t(-1));
            TFormcad &w = window();
            const double side = lato < 0 ? std::fabs(lato * w.Engine().UnitsPerPixel) : lato;
            if (!(side > 0) || !std::isfinite(side))
                return;
            const double h = side / 2;
            drawing::TEntityRecord record;
            w.DrawFace4(TRpoint{xc - h, yc - h, zc}, TRpoint{xc + h, yc - h, zc}, TRpoint{xc + h, yc + h, zc}, TRpoint{xc - h, yc + h, zc}, -1,
                        false, false, record);
            record.setLayer(0);
            w.DrawXorRecord(record);
        });
    }
    int32_t Input_rettangolo_ruotatoBXH(bool /*centrato*/) override { return notYet("Input_rettangolo_ruotatoBXH"); }
    int32_t PulisciSoloEntita() override
    {
        return call([&] { window().ClearEntitiesOnly(); });
    }
    int32_t Input_Ellisse_5P() override { return notYet("Input_Ellisse_5P"); }
    int32_t EsportaEntitaLibereDIS(const QString &nomefileDis) override
    {
        return call([&] { ExportFreeEntitiesDis(engine(), nomefileDis); });
    }
    int32_t Aggiungi_Entita_Dis(const QString &nome, bool flag2d, double quota2d) override
    {
        return call([&] { appendFile(nome, [&](Tcadeng &e, const QString &file) { e.AppendDisEntities(file, flag2d, quota2d); }); });
    }
    int32_t Input_Griglia_vista() override { return notYet("Input_Griglia_vista"); }
    int32_t Nascondi_Entita_libere(bool nascondi) override
    {
        return call([&] {
            TFormcad &w = window();
            Tcadeng &e = w.Engine();
            if (nascondi) {
                e.HideFreeEntities();
            } else {
                e.FreeEntitiesVisible = 1;
                e.ApplyLayerVisibility();
            }
            e.Redraw(true);
            w.Surface()->update();
        });
    }
    int32_t Stato_Visibilita_Entita_libere(bool *Value) override
    {
        return call([&] { put(Value, engine().FreeEntitiesVisible != 0); });
    }
    int32_t Salva_leggi_WCP(const QString &nomefile, int32_t Comando) override
    {
        return call([&] {
            TFormcad &w = window();
            if (!w.Engine().ReadWriteWcp(nomefile, Comando != 0 ? Tcadeng::kWcpWrite : Tcadeng::kWcpRead))
                throw EOleSysError(drawing::TranslateText(QStringLiteral("Il file %1 non è un file di impostazioni del disegno"))
                                       .arg(platform::changeFileExt(nomefile, QStringLiteral(".WCP"))),
                                   E_UNEXPECTED);
            if (Comando == 0)
                w.RefreshLayerList();
        });
    }
    int32_t Ruota_Tutto(double /*x1*/, double /*y1*/, double /*z1*/, double /*x2*/, double /*y2*/, double /*z2*/, double /*Angolo*/) override { return notYet("Ruota_Tutto"); }
    int32_t AssegnaGestoreGruppo(int32_t testa, int32_t gestore) override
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
    int32_t AnnotaStatoLayer(const QString &nome, bool attivo) override
    {
        return call([&] {
            Tcadeng &e = engine();
            const int32_t layer = e.LayerIndexByName(nome);
            if (layer >= 0 && layer < 1000)
                (*e.Layers)[static_cast<size_t>(layer)].setVisible(attivo ? 1 : 0);
        });
    }
    int32_t EseguiModificheStatoLayer() override
    {
        return call([&] {
            TFormcad &w = window();
            w.RefreshLayerList();
            w.Engine().ApplyLayerVisibility();
        });
    }
    int32_t Leggi_Nodi_DaselezioneCorrente(int32_t *Value) override
    {
        return call([&] { put(Value, engine().CollectSelectionNodes()); });
    }
    int32_t Cancella_Entita_Libere() override
    {
        return call([&] {
            TFormcad &w = window();
            w.Engine().DeleteFreeEntities();
            w.Engine().Redraw(true);
            w.Surface()->update();
        });
    }

private:
    template <class F>
    int32_t call(F &&body) noexcept
    {
        try {
            body();
            m_lastError.clear();
            return S_OK;
        } catch (const EOleSysError &e) {
            m_lastError = e.message();
            return platform::failed(e.status()) ? e.status() : E_UNEXPECTED;
        } catch (const drawing::EPlotraException &e) {
            m_lastError = e.message();
            return E_UNEXPECTED;
        } catch (const std::bad_alloc &) {
            m_lastError = QStringLiteral("Memoria insufficiente");
            return platform::E_OUTOFMEMORY;
        } catch (const std::exception &e) {
            m_lastError = QString::fromStdString(e.what());
            return E_UNEXPECTED;
        } catch (...) {
            m_lastError = QStringLiteral("Errore imprevisto");
            return E_UNEXPECTED;
        }
    }

    [[noreturn]] static void notAvailable(const QString &member)
    {
        throw EOleSysError(drawing::TranslateText(QStringLiteral("Funzione non disponibile in questa versione")) + QStringLiteral(" : ")
                               + member,
                           E_NOTIMPL);
    }
    int32_t notYet(const char *member)
    {
        return call([&] { notAvailable(QString::fromLatin1(member)); });
    }

    // The index of the group end that closes the group whose head is at headIndex (groups nest;
    // a group left open runs to the end of the drawing); -1 when headIndex holds no group head.
    int32_t groupEnd(int32_t headIndex)
    {
        Tcadeng &e = engine();
        const drawing::TEntityRecord *head = e.Entities ? e.Entities->RecordAt(headIndex) : nullptr;
        if (!head || head->absType() != drawing::etGroupHead)
            return -1;
        int depth = 0;
        for (int32_t i = headIndex; i <= e.Entities->LastIndex(); ++i) {
            const drawing::TEntityRecord *r = e.Entities->RecordAt(i);
            if (!r)
                continue;
            if (r->absType() == drawing::etGroupHead)
                ++depth;
            else if (r->absType() == drawing::etGroupEnd && --depth == 0)
                return i;
        }
        return e.Entities->LastIndex();
    }
    // The client's code for a record's kind; for shapes the later flag tests win.
    static int32_t clientTypeCode(const drawing::TEntityRecord &r)
    {
        switch (r.type()) {
        case drawing::etLine:
            return 1;
        case drawing::etText:
            return 2;
        case drawing::etLegacyCircle:
            return 3;
        case drawing::etNode:
            return 5;
        case drawing::etGroupHead:
            return 126;
        case drawing::etGroupEnd:
            return 127;
        case drawing::etShape: {
            int32_t code = -1;
            if (r.flags() & (drawing::kShapeSolid | drawing::kShapeFace))
                code = 4;
            if (r.flags() & drawing::kShapeCircle)
                code = 3;
            if (r.flags() & drawing::kShapeArc)
                code = 6;
            return code;
        }
        default:
            return -1;
        }
    }
    // Copies a record into the query copy and leaves its points in the point buffer (view
    // coordinates, the buffer's count untouched); the client's type code.
    int32_t loadQuery(const drawing::TEntityRecord &r)
    {
        m_query = r;
        const int32_t code = clientTypeCode(r);
        std::vector<TRpoint> &buffer = engine().InputPoints;
        auto leave = [&](size_t i, const TRpoint &p) {
            if (i < buffer.size())
                buffer[i] = p;
        };
        switch (code) {
        case 1:
            leave(1, r.p1());
            leave(2, r.p2());
            break;
        case 2:
        case 5:
            leave(1, r.p1());
            break;
        case 3:
        case 4:
        case 6:
            if (r.type() == drawing::etLegacyCircle) {
                leave(1, r.p1());
            } else {
                leave(1, r.p1());
                leave(2, r.p2());
                leave(3, r.p3());
                leave(4, r.p4());
            }
            break;
        default:
            break;
        }
        return code;
    }
    // The index of a handle the entity list holds; -1 for any other value.
    int32_t indexOfHandle(int32_t handle)
    {
        Tcadeng &e = engine();
        if (!e.Entities || handle == -1)
            return -1;
        const int32_t index = e.Entities->IndexOfHandle(handle);
        return index >= 0 && index <= e.Entities->LastIndex() ? index : -1;
    }
    // The group head a handle names, or null when it names none.
    const drawing::TEntityRecord *groupHead(int32_t handle)
    {
        const int32_t index = indexOfHandle(handle);
        if (index < 0)
            return nullptr;
        const drawing::TEntityRecord *r = engine().Entities->RecordAt(index);
        return r && r->absType() == drawing::etGroupHead ? r : nullptr;
    }
    // Appends a file's entities and shows them; a missing file is the caller's mistake to hear of.
    template <class F>
    void appendFile(const QString &name, F &&append)
    {
        TFormcad &w = window();
        const QString file = name.isEmpty() ? QString() : platform::findFileCaseless(name);
        if (file.isEmpty())
            throw EOleSysError(drawing::TranslateText(QStringLiteral("Nome File non corretto o inesistente")) + QStringLiteral(" : ") + name,
                               E_UNEXPECTED);
        // A file read only in part keeps its part and shows it, then fails with the reason.
        const int32_t before = w.Engine().Entities ? w.Engine().Entities->LastIndex() : -1;
        std::exception_ptr failure;
        try {
            append(w.Engine(), file);
        } catch (const drawing::EDrawingFile &) {
            const int32_t after = w.Engine().Entities ? w.Engine().Entities->LastIndex() : -1;
            if (after == before)
                throw;
            failure = std::current_exception();
        }
        w.Engine().Modified = 1;
        w.Engine().Redraw(true);
        w.Surface()->update();
        if (failure)
            std::rethrow_exception(failure);
    }
    static void convert(const QString &fileName, bool toDwg)
    {
        QString error;
        const bool done = toDwg ? drawing::ConvertDxfToDwg(fileName, &error) : drawing::ConvertDwgToDxf(fileName, &error);
        if (!done)
            throw EOleSysError(error, E_UNEXPECTED);
    }

    TFormcad &window()
    {
        if (!m_window)
            throw EOleSysError(drawing::TranslateText(QStringLiteral("Finestra grafica non inizializzata (init_Cadform)")), E_UNEXPECTED);
        return *m_window;
    }
    Tcadeng &engine() { return window().Engine(); }
    TRpoint view(double x, double y, double z)
    {
        TRpoint p{x, y, z};
        engine().WorldToView(p);
        return p;
    }
    TRpoint worldCursor()
    {
        TRpoint p = window().CursorPoint();
        engine().ViewToWorld(p);
        return p;
    }
    // Copies point 1 behind the last so that the outline is closed; the new count.
    static int closeOutline(TFormcad &w, int32_t npunti)
    {
        if (npunti < 1 || npunti + 1 >= w.InputPointCapacity())
            throw std::out_of_range("numero di punti fuori dal campo del buffer");
        w.SetInputPoint(npunti + 1, w.InputPoint(1));
        return npunti + 1;
    }
    // A slot holds the client's routine at the address it gave; the routine is called with the
    // slot's arguments exactly.
    static void setCallbackSlot(int32_t slot, intptr_t address)
    {
        namespace ch = CadEventChannel;
        drawing::TClientCallbacks &c = drawing::ClientCallbacks();
        if (slot < 1 || slot > 9)
            return;
        if (address <= 0) {
            c.ClearSlot(slot);
            return;
        }
        switch (slot) {
        case ch::OnClientMouseEnter:
            c.OnClientMouseEnter = reinterpret_cast<ch::TMouseEnterProc>(address);
            break;
        case ch::OnClientMouseDown:
            c.OnClientMouseDown = reinterpret_cast<ch::TMouseDownProc>(address);
            break;
        case ch::OnClientMouseMove:
            c.OnClientMouseMove = reinterpret_cast<ch::TMouseMoveProc>(address);
            break;
        case ch::OnClientMouseUp:
            c.OnClientMouseUp = reinterpret_cast<ch::TMouseUpProc>(address);
            break;
        case ch::OnClientMouseLeave:
            c.OnClientMouseLeave = reinterpret_cast<ch::TMouseLeaveProc>(address);
            break;
        case ch::OnClientViewChanged:
            c.OnClientViewChanged = reinterpret_cast<ch::TViewChangedProc>(address);
            break;
        case ch::OnClientPointsReady:
            c.OnClientPointsReady = reinterpret_cast<ch::TPointsReadyProc>(address);
            break;
        case ch::OnClientNotify:
            c.OnClientNotify = reinterpret_cast<ch::TNotifyProc>(address);
            break;
        case ch::OnClientStructureDone:
            c.OnClientStructureDone = reinterpret_cast<ch::TStructureDoneProc>(address);
            break;
        default:
            break;
        }
    }

    QPointer<TFormcad> m_window;
    // The record last loaded by a query; all zero until then.
    drawing::TEntityRecord m_query{};
    IComKelvastEvents *m_sink = nullptr;
    uint32_t m_cookie = 0;
    QString m_lastError;
};

} // namespace

IComKelvast *CreateComKelvast()
{
    return new TComKelvast();
}

} // namespace kelvast
