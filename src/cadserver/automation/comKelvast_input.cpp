// The automation object's members for the client's point input and the command line.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"

namespace kelvast {

int32_t TComKelvast::Comando_Seleziona_ed_EstraiPunti()
{
    return Comando_Seleziona_ed_EstraiPuntiEx(0);
}

int32_t TComKelvast::Inizia_Input_Punti(THwnd h_ric, int32_t FlagSnap, int32_t AOleFormaMouse, int32_t ANumeroPunti, int32_t Olemessaggio,
                                        const QString &Comando, const QString &Messaggi)
{
    return call([&] {
        TFormcad &w = window();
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
    return call([&] { window().AbortCommand(); });
}

int32_t TComKelvast::InputRigaComando(const QString &InputStr)
{
    return call([&] {
        TFormcad &w = window();
        if (w.SubmitCommandLine(InputStr) == TDispatchResult::NotAvailable)
            notAvailable(w.LastNotAvailable());
    });
}

int32_t TComKelvast::VisualizzaSuStringaComando(const QString &AStringa)
{
    return call([&] { window().PrintCommandLine(AStringa + QStringLiteral(" Command:")); });
}

int32_t TComKelvast::ComandoSelezionaEntita() { return notYet("ComandoSelezionaEntita"); }
int32_t TComKelvast::Comando_Seleziona_ed_EstraiPuntiEx(int32_t Nsudd)
{
    return call([&] { window().CommandExtractPoints(Nsudd); });
}

int32_t TComKelvast::InputOpzRigaCOmando(int32_t Param)
{
    return call([&] {
        int key = Param;
        window().Edit_INPUTKeyDown(key, 0);
    });
}

int32_t TComKelvast::SetFocusInput()
{
    return call([&] { window().FocusCommandLine(); });
}

int32_t TComKelvast::InpuRettangoloRuotato() { return notYet("InpuRettangoloRuotato"); }
int32_t TComKelvast::InpuRettangoloRuotato_Selezione() { return notYet("InpuRettangoloRuotato_Selezione"); }

int32_t TComKelvast::PickRettangoloRuotato(double /*x1*/, double /*y1*/, double /*x2*/, double /*y2*/, double /*x3*/, double /*y3*/,
                                           int32_t /*flagCross*/)
{
    return notYet("PickRettangoloRuotato");
}

int32_t TComKelvast::InpuRettangoloRuotato_Selezione_Pick() { return notYet("InpuRettangoloRuotato_Selezione_Pick"); }
int32_t TComKelvast::PickPdl3P()
{
    return call([&] { window().CommandUcs3P(); });
}
int32_t TComKelvast::Input_rettangolo_ruotatoBXH(bool centrato)
{
    return call([&] {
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
