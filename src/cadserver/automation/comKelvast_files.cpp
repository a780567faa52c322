// The automation object's members for drawing files: new, open, save, the drawing settings file,
// appending, exporting and converting DXF, DWG and DIS files.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/CadImage.h"
#include "cadserver/window/Fomcad.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_utility.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"

#include <QFileInfo>
#include <exception>
#include <utility>

namespace kelvast {

namespace {

// The kinds of entity a DXF read for a client left out (hatches, dimensions, ...): one box,
// as the CAD window's own "Apri" and "Importa DXF" give it.
void tellLeftOut(TFormcad &w)
{
    const QString leftOut = std::exchange(w.Engine().DxfLeftOut, QString());
    if (!leftOut.isEmpty())
        platform::dialogs::showWarning(&w, leftOut);
}

} // namespace

namespace {

void convert(const QString &fileName, bool toDwg)
{
    QString error;
    const bool done = toDwg ? drawing::ConvertDxfToDwg(fileName, &error) : drawing::ConvertDwgToDxf(fileName, &error);
    if (!done)
        throw EOleSysError(error, E_UNEXPECTED);
}

} // namespace

// A file command of the window that said no: the member fails with the reason.
[[noreturn]] static void refused(const QString &fileName)
{
    throw EOleSysError(QFileInfo::exists(fileName)
                           ? drawing::TranslateText(QStringLiteral("Conversione non riuscita")) + QStringLiteral(" : ") + fileName
                           : drawing::TranslateText(QStringLiteral("Nome File non corretto o inesistente")),
                       E_UNEXPECTED);
}

int32_t TComKelvast::Nuovo_disegno(const QString &proto)
{
    return call([&] { windowToReplace().NewDrawing(proto); });
}

int32_t TComKelvast::Salva_disegno(const QString &nomef)
{
    return call([&] {
        if (!window().SaveDrawing(nomef, 0))
            throw EOleSysError(drawing::TranslateText(QStringLiteral("Conversione non riuscita")) + QStringLiteral(" : ") + nomef,
                               E_UNEXPECTED);
    });
}

int32_t TComKelvast::Apri_disegno(const QString &nomef, const QString &proto)
{
    return call([&] {
        // Settings alone (the editors read the program's ".WCP" again after the window replaced
        // its drawing) leave the drawing as it is: nothing of the user's to ask about.
        TFormcad &w = platform::upperFileExt(nomef) == QStringLiteral(".WCP") ? window() : windowToReplace();
        if (!w.OpenDrawing(nomef, proto))
            refused(nomef);
    });
}

int32_t TComKelvast::Apri_disegno_riga_comando(const QString &nomef)
{
    return call([&] {
        TFormcad &w = windowToReplace();
        w.SetLastOpenedName(nomef);
        w.PrintCommandLine(drawing::TranslateText(QStringLiteral("Apertura del  disegno")) + QStringLiteral(" : ") + nomef);
        if (!w.OpenDrawing(nomef, nomef))
            refused(nomef);
    });
}

int32_t TComKelvast::GruppoDaDXF(const QString &NomeDxf, double Xi, double Yi, double Zi, double Angolo, double sx, double sy, double sz,
                                 int32_t *Value)
{
    return call([&] {
        put(Value, int32_t(-1));
        TFormcad &w = window();
        const int32_t index = engine().InsertDxfAsGroup(NomeDxf, view(Xi, Yi, Zi), sx, sy, sz, Angolo);
        if (index >= 0)
            put(Value, w.HandleOfIndex(index));
    });
}

int32_t TComKelvast::TrasformaDXFtoDWG(const QString &nomefiles)
{
    return call([&] { convert(nomefiles, true); });
}

int32_t TComKelvast::SvuotaListaFilesDXF()
{
    return call([&] { engine().ClearDxfFileList(); });
}

int32_t TComKelvast::AggiungiInListaFilesDXF(const QString &NomeDxf)
{
    return call([&] { engine().RegisterDxfFile(NomeDxf, -1); });
}

int32_t TComKelvast::TrasformaDWGtoDXF(const QString &nomefiles)
{
    return call([&] { convert(nomefiles, false); });
}

int32_t TComKelvast::Carica_ScaricaDXFSfondo(const QString &nomefile)
{
    return call([&] {
        if (!window().LoadDxfBackground(nomefile))
            throw drawing::EDrawingFile(drawing::TranslateText(QStringLiteral("Impossibile leggere il file DXF di sfondo: ")) +
                                        nomefile.trimmed());
        tellLeftOut(window());
    });
}
int32_t TComKelvast::AggiungiDXFDWGSoloEntita(const QString &nomefile)
{
    return call([&] {
        // A drawing file of the program's own is opened in place of the drawing, not added.
        TFormcad &w = platform::upperFileExt(nomefile) == QStringLiteral(".DIS") ? windowToReplace() : window();
        if (!w.AddEntitiesFromFile(nomefile))
            refused(nomefile);
    });
}
int32_t TComKelvast::ImmagineBmpDaSfondo(const QString &nomefile, bool FlagJpeg)
{
    return call([&] {
        QString failure;
        if (!window().SaveDrawingImage(nomefile, FlagJpeg ? 1 : 2, &failure))
            throw drawing::EDrawingFile(failure);
    });
}
int32_t TComKelvast::RunListaBlocchiDXF()
{
    return call([&] { window().CommandInsertDxfBlock(); });
}
int32_t TComKelvast::RichiestaChiusura(bool *Value)
{
    // Asked about the user's own work only, as before Nuovo_disegno: what clients drew they
    // draw again.
    return call([&] { put(Value, window().QueryKeepUserWork()); });
}

int32_t TComKelvast::AggiungiEntitaDxf(const QString &nome, bool flag2d, double quota2d)
{
    return call([&] { appendFile(nome, &Tcadeng::AppendDxfEntities, flag2d, quota2d); });
}

int32_t TComKelvast::EsportaEntitaLibere_DXF(const QString &nomefile)
{
    return call([&] { engine().ExportFreeEntitiesDxf(nomefile, false); });
}

int32_t TComKelvast::AggiungiInListaFileDxfEX(const QString &NomeDxf, double scala)
{
    return call([&] { engine().RegisterDxfFileEx(NomeDxf, -1, scala); });
}

int32_t TComKelvast::PulisciSoloEntita()
{
    return call([&] { windowToReplace().ClearEntitiesOnly(); });
}

int32_t TComKelvast::EsportaEntitaLibereDIS(const QString &nomefileDis)
{
    return call([&] { ExportFreeEntitiesDis(engine(), nomefileDis); });
}

int32_t TComKelvast::Aggiungi_Entita_Dis(const QString &nome, bool flag2d, double quota2d)
{
    return call([&] { appendFile(nome, &Tcadeng::AppendDisEntities, flag2d, quota2d); });
}

int32_t TComKelvast::Salva_leggi_WCP(const QString &nomefile, int32_t Comando)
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

// Appends a file's entities and shows them; a missing file is the caller's mistake to hear of.
void TComKelvast::appendFile(const QString &name, TAppendFile append, bool flatten, double z)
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
        (w.Engine().*append)(file, flatten, z);
    } catch (const drawing::EDrawingFile &) {
        const int32_t after = w.Engine().Entities ? w.Engine().Entities->LastIndex() : -1;
        if (after == before)
            throw;
        failure = std::current_exception();
    }
    w.Engine().Modified = 1;
    w.Engine().Redraw(true);
    w.Surface()->update();
    tellLeftOut(w);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kelvast
