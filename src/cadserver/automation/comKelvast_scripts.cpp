// The automation object's members for drawing scripts: running the client's commands and the
// recorded script text.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"

namespace kelvast {

// Runs the client's drawing commands through the window's script window and gives access to the
// script text recorded there. The short form of the run goes through the full one with both mirror
// flags off.
int32_t TComKelvast::Esegui_Comandi(const QString &strComandi, double xo, double yo, double zo, double sx, double sy, double sz)
{
    return Esegui_Comandi1(strComandi, xo, yo, zo, sx, sy, sz, false, false);
}

int32_t TComKelvast::get_StringaComandi(QString *Value)
{
    return call([&] { put(Value, window().ScriptWindow().RecordedText()); });
}

int32_t TComKelvast::put_StringaComandi(const QString &Value)
{
    return call([&] { window().ScriptWindow().SetRecordedText(Value); });
}

int32_t TComKelvast::Esegui_Comandi1(const QString &strComandi, double xo, double yo, double zo, double sx, double sy, double sz,
                                     bool SpecchiaX, bool SpecchiaY)
{
    return call([&] {
        TFormcad &w = window();
        // Empty text leaves before the transform is set, so the one from the preceding run stays
        // in place.
        if (strComandi.isEmpty())
            return;
        // The origin, scales and mirroring must be set before RunScript, which receives only the
        // text.
        w.ScriptWindow().SetRunTransform(TRpoint{xo, yo, zo}, sx, sy, sz, SpecchiaX, SpecchiaY);
        const TScriptRunResult r = w.ScriptWindow().RunScript(strComandi);
        w.Surface()->update();
        // Reported after the surface update, so commands that did draw are shown even when others
        // were unavailable. Only the first of those is named.
        if (r.unavailable > 0)
            notAvailable(r.firstUnavailable);
    });
}

} // namespace kelvast
