// The automation object's members for the client's point input and the command line.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"

namespace kelvast {

int32_t TComKelvast::Comando_Seleziona_ed_EstraiPunti()
{
    // The Ex member already runs its work inside call(), so this one hands on its result as it is,
    // with Nsudd at 0.
    return Comando_Seleziona_ed_EstraiPuntiEx(0);
}

int32_t TComKelvast::Inizia_Input_Punti(THwnd h_ric, int32_t FlagSnap, int32_t AOleFormaMouse, int32_t ANumeroPunti, int32_t Olemessaggio,
                                        const QString &Comando, const QString &Messaggi)
{
    return call([&] {
        TFormcad &w = window();
        // The receiver is set before the input starts, so it is in place from the first point on.
        // Both lines cut the message to its low 16 bits and must keep the same mask, or the two
        // numbers could differ: 66561 (0x10401) becomes 1025 (0x0401) in each.
        w.SetInputReceiver(h_ric, Olemessaggio & 0xFFFF);
        w.StartClientPointInput(FlagSnap, AOleFormaMouse, ANumeroPunti, Olemessaggio & 0xFFFF, Comando, Messaggi);
    });
}

int32_t TComKelvast::Enter_Sequenza_Input()
{
    return call([&] { window().PopupEnter(); });
}

int32_t TComKelvast::Esci_Sequenza_input()
{
    return call([&] { window().GiveUpClientInput(); });
}

int32_t TComKelvast::InputRigaComando(const QString &InputStr)
{
    return call([&] {
        TFormcad &w = window();
        // Only a command that is not available is reported to the client, by the name the window
        // kept; any other dispatch result is dropped here.
        if (w.SubmitCommandLine(InputStr) == TDispatchResult::NotAvailable)
            notAvailable(w.LastNotAvailable());
    });
}

int32_t TComKelvast::VisualizzaSuStringaComando(const QString &AStringa)
{
    // The suffix is added to whatever the client sends: "Punto" is printed as "Punto Command:",
    // and an empty text still prints the suffix.
    return call([&] { window().PrintCommandLine(AStringa + QStringLiteral(" Command:")); });
}

int32_t TComKelvast::ComandoSelezionaEntita()
{
    return call([&] { window().CommandSelectEntities(); });
}

int32_t TComKelvast::Comando_Seleziona_ed_EstraiPuntiEx(int32_t Nsudd)
{
    return call([&] { window().CommandExtractPoints(Nsudd); });
}

int32_t TComKelvast::InputOpzRigaCOmando(int32_t Param)
{
    return call([&] { window().SendCommandKey(Param, 0); });
}

int32_t TComKelvast::SetFocusInput()
{
    return call([&] { window().FocusCommandLine(); });
}

int32_t TComKelvast::InpuRettangoloRuotato()
{
    return call([&] { window().CommandRotatedRectangle(); });
}

int32_t TComKelvast::InpuRettangoloRuotato_Selezione()
{
    return call([&] { window().CommandRotatedRectangleSelection(); });
}

// The rotated rectangles without the user: the points are view-plane coordinates at the default Z.
int32_t TComKelvast::PickRettangoloRuotato(double x1, double y1, double x2, double y2, double x3, double y3, int32_t flagCross)
{
    return call([&] {
        TFormcad &w = window();
        Tcadeng &e = w.Engine();
        // The coordinates are taken as they come, without the view() conversion the group picks
        // use, and the three points share one Z.
        const TRpoint p1{x1, y1, e.DefaultZ}, p2{x2, y2, e.DefaultZ}, p3{x3, y3, e.DefaultZ};
        // Only case 0 uses the third point; cases 1 and 2 ignore x3 and y3. Any other flag does
        // nothing and raises no error.
        switch (flagCross) {
        case 0:
            // Each step takes the previous point and the new one, then its number. The first has
            // no previous point, so p1 stands in for both. The steps must run in order, before
            // PointsReady.
            w.RotatedRectanglePoint(p1, p1, 1);
            w.RotatedRectanglePoint(p1, p2, 2);
            w.RotatedRectanglePoint(p2, p3, 3);
            w.PointsReady(4);
            break;
        case 1:
            e.SelectInRotatedRectangle(p1, p2, 2);
            w.RotatedRectangleSelectionDone();
            break;
        case 2:
            // The same pairing as in case 0, stopping after the second step.
            w.RotatedRectanglePickPoint(p1, p1, 1);
            w.RotatedRectanglePickPoint(p1, p2, 2);
            break;
        default:
            break;
        }
    });
}

int32_t TComKelvast::InpuRettangoloRuotato_Selezione_Pick()
{
    return call([&] { window().CommandRotatedRectanglePick(); });
}
int32_t TComKelvast::PickPdl3P()
{
    return call([&] { window().CommandUcs3P(); });
}
int32_t TComKelvast::Input_rettangolo_ruotatoBXH(bool centrato)
{
    return call([&] {
        // Written before the command starts, and on every call, so a centred rectangle asked for
        // earlier does not carry over to this one.
        window().BxHMode = centrato ? 1 : 0;
        window().CommandRectangleBxH();
    });
}

int32_t TComKelvast::Input_Ellisse_5P()
{
    return call([&] { window().CommandEllipse5P(); });
}

int32_t TComKelvast::Input_Griglia_vista()
{
    return call([&] { window().CommandGridXY(); });
}

} // namespace kelvast
