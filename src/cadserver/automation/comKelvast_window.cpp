// The automation object's members for the window itself: showing it, its size and frame, its
// panels, toolbars and tabs, the cursor and the mouse hint.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"

#include <QEvent>
#include <QEventLoop>

namespace kelvast {

int32_t TComKelvast::mostra()
{
    return call([&] { window().show(); });
}

// Blocks the caller in a nested event loop until the window receives a hide or close event, then
// puts back the earlier modality.
int32_t TComKelvast::mostra_modale()
{
    return call([&] {
        TFormcad &w = window();
        // Application-modal until the window is closed or hidden; then as it was.
        const Qt::WindowModality before = w.windowModality();
        const bool wasVisible = w.isVisible();
        if (wasVisible)
            w.hide(); // a shown window takes a new modality only when shown again
        w.setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        // The watcher overrides just the virtual eventFilter and has no signals of its own, so a
        // local struct is enough. It is declared after the loop it points to and is therefore
        // destroyed before it.
        struct TWatch : QObject {
            QEventLoop *loop;
            explicit TWatch(QEventLoop *l) : loop(l) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                // The event is only observed: returning false lets the window handle it as usual,
                // which includes refusing a close.
                if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
                    loop->quit();
                return false;
            }
        } watch(&loop);
        // Installed after the hide above, so that this hide is not taken for the end of the modal
        // session, and before show(), so that no later event is missed.
        w.installEventFilter(&watch);
        w.show();
        // If the window is not visible at this point, no hide or close event may ever come, and
        // the loop would not end.
        if (w.isVisible())
            loop.exec(QEventLoop::DialogExec);
        w.removeEventFilter(&watch);
        // The window can still be visible here, for instance when it refused the close. It is then
        // hidden and shown again so that the restored modality takes effect.
        const bool visible = w.isVisible();
        if (visible)
            w.hide();
        w.setWindowModality(before);
        if (visible)
            w.show();
    });
}

int32_t TComKelvast::nascondi()
{
    return call([&] { window().hide(); });
}

int32_t TComKelvast::massimizza()
{
    return call([&] {
        TFormcad &w = window();
        // A top-level window is maximized by the window system. An embedded one fills its parent
        // instead: rect() starts at 0,0, which matches the parent coordinates that setGeometry
        // expects.
        if (w.isWindow())
            w.showMaximized();
        else if (w.parentWidget())
            w.setGeometry(w.parentWidget()->rect());
    });
}

int32_t TComKelvast::normale()
{
    return call([&] { window().showNormal(); });
}

int32_t TComKelvast::Ridisegna_finestra()
{
    // repaint() paints before it returns, whereas update() would wait for the event loop.
    return call([&] { window().repaint(); });
}

int32_t TComKelvast::Finestra_in_Primopiano()
{
    // Changes the stacking order only; raise() does not give the window the keyboard focus.
    return call([&] { window().raise(); });
}

int32_t TComKelvast::Non_aggiorna_foglio()
{
    // Stays in force until Aggiorna_foglio passes true, so a client should pair the two calls.
    return call([&] { window().SetSheetUpdates(false); });
}

int32_t TComKelvast::Aggiorna_foglio()
{
    return call([&] { window().SetSheetUpdates(true); });
}

int32_t TComKelvast::set_Tab_Modifica(bool bflag)
{
    return call([&] { window().SetEditTabEnabled(bflag); });
}

int32_t TComKelvast::set_pos_Cursor_w(double x, double y, double z)
{
    // The client's point goes through view() first, so the window receives view coordinates.
    return call([&] { window().SetWorldCursor(view(x, y, z)); });
}

int32_t TComKelvast::set_mostra_nascondi_cursore_w(bool mostra)
{
    return call([&] { window().SetWorldCursorVisible(mostra); });
}

int32_t TComKelvast::ModificaDimFormCad(int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    return call([&] { window().SetWindowBounds(Left, Top, Width, Height); });
}

int32_t TComKelvast::Dividi_AreaGrafica(int32_t, int32_t, int32_t *Value)
{
    return call([&] { put(Value, int32_t(0)); });
}

int32_t TComKelvast::HwndPannelloDivisioneH(int32_t *Value)
{
    return call([&] { put(Value, int32_t(0)); });
}

int32_t TComKelvast::HwndPannelloDivisioneV(int32_t *Value)
{
    return call([&] { put(Value, int32_t(0)); });
}

int32_t TComKelvast::ApriNrpNAvigatore(int32_t flagPvista, bool flagSpigoli, bool flagLuce)
{
    return call([&] { window().OpenNavigator(flagPvista, flagSpigoli, flagLuce); });
}

int32_t TComKelvast::Set_VisualizzaHintMouse_X_ComeData(bool visibile, double datamin, double scala, double dataIniziale)
{
    return call([&] { window().SetDateHintMode(visibile, datamin, scala, dataIniziale); });
}

int32_t TComKelvast::ColoreSfondoB_W(bool Nero)
{
    return call([&] { window().SetBlackBackground(Nero); });
}

int32_t TComKelvast::HwndParent(THwnd *Value)
{
    return call([&] { put(Value, window().ParentHandle()); });
}

int32_t TComKelvast::Leggi_FinestraGrafica(int32_t *larg, int32_t *Altezza)
{
    return call([&] {
        // The size comes from the engine's own pixel limits, not from the widget's geometry.
        put(larg, engine().PixelMaxX);
        put(Altezza, engine().PixelMaxY);
    });
}

int32_t TComKelvast::HideToolbar()
{
    return call([&] { window().HideTopArea(); });
}

int32_t TComKelvast::EseguiClickToolbar(int32_t toolbar, int32_t Comando, QString *Value)
{
    return call([&] {
        QString hint;
        put(Value, hint); // no click for a client that cannot take the hint
        // The click fills hint by reference, so the client's string is written a second time
        // afterwards.
        window().ClickToolbarButton(static_cast<uint32_t>(toolbar), Comando, hint);
        *Value = hint;
    });
}

int32_t TComKelvast::RidimensionaBarraComandi(int32_t LargLayerList, int32_t LargCoordPan)
{
    return call([&] { window().ResizeBottomBar(LargLayerList, LargCoordPan); });
}

} // namespace kelvast
