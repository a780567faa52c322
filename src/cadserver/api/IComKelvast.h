// The CAD server's automation interface: the only server header a client includes besides the
// event channel. The object is created by class identifier through the class registry; the
// client never links the server.
//
// Every member returns S_OK when it ran to its end, or a failure status (the status of the
// automation error raised inside, otherwise E_UNEXPECTED; E_NOTIMPL for a member this build of
// the server does not offer yet). No member lets an exception out. Results travel in the out
// pointers, which a member leaves as far as it had written them when it fails. Points are world
// coordinates unless a comment says view. Window handles are the 64-bit handles of
// platform/widgets/winmsg.h.
#pragma once

#include "platform/core/automation.h"

#include <QString>
#include <cstdint>

namespace kelvast {

using THwnd = int64_t;

// Names the object to create, while the iid constants below name the interfaces asked of it. The
// two are not interchangeable.
inline constexpr platform::TGuid CLSID_ComKelvast = platform::TGuid::fromLiteral("{E8CE87E9-C6F3-4143-87D0-38E69C110A9C}");
inline constexpr platform::TGuid LIBID_Kelvast = platform::TGuid::fromLiteral("{309E2786-1787-49FF-A1DF-77B363D1D8BE}");
inline constexpr const char *kKelvastModuleName = "libkelvast.so";
// A constant is compiled into client and server separately, so a client that is not rebuilt keeps
// the value it was built with.
inline constexpr int32_t kInterfaceVersion = 42;

// The events interface: the server connects it and never calls it (it reports back through
// the CadEventChannel).
class IComKelvastEvents : public platform::IUnknown
{
public:
    // Static, so the identifier can be had from the type alone, before there is a pointer to
    // query.
    static constexpr platform::TGuid iid = platform::TGuid::fromLiteral("{A7E93993-0E9B-481E-A386-AFD04DEC7198}");

protected:
    // Protected, so a client cannot delete through an interface pointer: the object's life is
    // governed by the reference count of IUnknown. The implementing class can still run it.
    ~IComKelvastEvents() = default;
};

// The error information of the last failed member of an object: its message.
class IKelvastErrorInfo : public platform::IUnknown
{
public:
    static constexpr platform::TGuid iid = platform::TGuid::fromLiteral("{6A1E3F52-7C0B-4D7A-9E55-2B8F0C1D4E61}");
    // Members return only a number, and this gives the text that goes with it. Read it right after
    // the failure and from the same object, since a later failure takes its place.
    virtual int32_t GetLastErrorText(QString *Value) = 0;

protected:
    ~IKelvastErrorInfo() = default;
};

// Connecting an event sink (the connection point of the events interface).
class IKelvastEventSource : public platform::IUnknown
{
public:
    static constexpr platform::TGuid iid = platform::TGuid::fromLiteral("{0B7C94D1-5E2A-4F83-A6C9-73D15E08B2F4}");
    // One sink at a time: a second connection gives CONNECT_E_ADVISELIMIT (0x80040201).
    virtual int32_t Advise(IComKelvastEvents *sink, uint32_t *cookie) = 0;
    // Takes the cookie that Advise wrote, so the client keeps it for as long as it is connected.
    // With one sink at a time, a sink is replaced by calling this first and Advise second.
    virtual int32_t Unadvise(uint32_t cookie) = 0;

protected:
    ~IKelvastEventSource() = default;
};

// Prints of several drawings made into one print job (asked of the object like the error
// information): after BeginPrintSeries, the first print of a drawing (Stampa_file,
// Stampa_file_PAGINA) starts the job and every print after it adds its pages to the same job, so
// that a PDF file keeps every drawing's pages, one after the other, in place of the last one alone.
// EndPrintSeries ends the job (a series in which nothing was printed ends with nothing) and, for a
// PDF file, says in the CAD window where it is; it fails with the reason when the job cannot be
// finished. Beginning a series ends one still open.
class IKelvastPrintSeries : public platform::IUnknown
{
public:
    // A separate interface, reached by a query on the object, so it takes no slot in IComKelvast
    // and a client must be ready for the query to fail.
    static constexpr platform::TGuid iid = platform::TGuid::fromLiteral("{4C2D8B17-93E6-4F0A-B8D5-6E1A27C90F34}");
    // Begin, print A, print B, End gives one job with the pages of A followed by those of B. A
    // second Begin in between would close the job after A and put B in another.
    virtual int32_t BeginPrintSeries() = 0;
    // The status matters here: the prints may all have succeeded and the job still fail to finish.
    virtual int32_t EndPrintSeries() = 0;

protected:
    ~IKelvastPrintSeries() = default;
};

// The main contract with the client. Calls go through the virtual table by position, so inserting,
// moving or retyping a member makes a client built earlier call the wrong slot, with no link error
// to tell. The hexadecimal ranges number the members in declaration order within each group:
// counting from 0x25, traccia_retta is 0x29. The groups themselves are not in numeric order, and
// 0x49 and 0x94 to 0xc8 have no member here. QString crosses the boundary as a C++ object, so both
// sides need a compatible Qt and compiler.
class IComKelvast : public platform::IUnknown
{
public:
    // Stands for the exact member order and signatures below; a client that obtained this
    // identifier relies on both.
    static constexpr platform::TGuid iid = platform::TGuid::fromLiteral("{DB7E3CC6-229C-4595-9F96-D1E4672B9952}");

    // 0x07 .. 0x14: window, receivers
    virtual int32_t init_Cadform(THwnd parent, bool bordi, THwnd *Value) = 0;
    virtual int32_t Versione_OleI(int32_t *Value) = 0;
    virtual int32_t mostra() = 0;
    virtual int32_t mostra_modale() = 0;
    virtual int32_t nascondi() = 0;
    virtual int32_t massimizza() = 0;
    virtual int32_t normale() = 0;
    virtual int32_t Ridisegna_finestra() = 0;
    virtual int32_t Finestra_in_Primopiano() = 0;
    virtual int32_t Non_aggiorna_foglio() = 0;
    // Closes what Non_aggiorna_foglio opens. A failing member in between only returns a status, so
    // a client that raises an exception on it has to call this on that path too.
    virtual int32_t Aggiorna_foglio() = 0;
    // Codes reach a receiver synchronously, so its handler runs while the server is still inside
    // the call that sent them.
    virtual int32_t set_handle(THwnd h_ric) = 0;
    // The mouse gets a receiver and a code of its own. The code has to stay below 200, because 200
    // and 250 to 255 are reserved in CadEventChannel.
    virtual int32_t set_handle_Mouse(THwnd h_ric_mouse, int32_t Ole_mess_mouse_giu) = 0;
    virtual int32_t set_salto_riga_formule(const QString &salto) = 0;
    // 0x15 .. 0x24: files, view, tabs, text metrics, printing
    virtual int32_t Nuovo_disegno(const QString &proto) = 0;
    virtual int32_t Salva_disegno(const QString &nomef) = 0;
    virtual int32_t Apri_disegno(const QString &nomef, const QString &proto) = 0;
    virtual int32_t Apri_disegno_riga_comando(const QString &nomef) = 0;
    virtual int32_t Zoom_ex() = 0;
    virtual int32_t Zoom_finestra(double x1, double y1, double x2, double y2) = 0;
    virtual int32_t Ridisegna() = 0;
    virtual int32_t set_Tab_Modifica(bool bflag) = 0;
    virtual int32_t set_Tab_VXK(bool bflag) = 0;
    virtual int32_t set_scala_lettura_DXF(double scala) = 0;
    // Measures without drawing: no layer or flag_modo is involved, so a client can work out a
    // text's place before it calls traccia_Testo.
    virtual int32_t Lunghezza_stringa(double DIM, const QString &S, double *Value) = 0;
    virtual int32_t Altezza_stringa(double DIM, const QString &S, double *Value) = 0;
    virtual int32_t setta_stampante() = 0;
    virtual int32_t Pagina_di_prova() = 0;
    // Outside a print series each call is a job of its own, so a second print to the same PDF file
    // leaves only the second drawing in it.
    virtual int32_t Stampa_file(const QString &proto, const QString &nomefile, double scala, bool colore, int32_t rot_foglio) = 0;
    virtual int32_t Stampa_file_PAGINA(const QString &proto, const QString &nomefile, double scala, bool colore, int32_t rot_foglio) = 0;
    // 0x25 .. 0x38: cursor, point buffer, drawing members
    virtual int32_t set_pos_Cursor_w(double x, double y, double z) = 0;
    virtual int32_t set_mostra_nascondi_cursore_w(bool mostra) = 0;
    // Writes one entry of the point buffer. Poligono, Campitura and traccia_Spline_Fitting take a
    // count but no coordinates, so the buffer is filled first: a four-sided polygon needs four
    // calls here, then Poligono with npunti 4. The buffer is shared, so finish one shape before
    // loading the next.
    virtual int32_t set_punto(double x, double y, double z, int32_t i) = 0;
    // The return value is the status and the drawn entity's number comes in Value. After a failure
    // Value may be unwritten, so a client sets it beforehand and tests the status before using it.
    virtual int32_t traccia_Nodo(double x1, double y1, double z1, int32_t numero, double dim1, int32_t layer, int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t traccia_retta(double x1, double y1, double z1, double x2, double y2, double z2, int32_t layer, int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t traccia_Testo(double x1, double y1, double z1, const QString &scr, double DIM, double rot, bool opaco, int32_t layer, int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t traccia_3D_QUAD(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                                    double x4, double y4, double z4, bool flag_pieno, int32_t layer, int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t traccia_3D_TRIA(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                                    bool flag_pieno, int32_t layer, int32_t flag_modo, int32_t *Value) = 0;
    // Three points define the arc. Traccia_Arco2D_R suits a caller that has the centre, radius and
    // two angles instead.
    virtual int32_t traccia_Arco2D(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                                   int32_t layer, int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t traccia_Cerchio2D(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                                      int32_t layer, int32_t flag_modo, int32_t *Value) = 0;
    // The shape's points come from the buffer filled by set_punto, and npunti tells how many of
    // them count.
    virtual int32_t traccia_Spline_Fitting(int32_t TipoSpline, bool chiusa, int32_t npunti, int32_t sudd, double Dascissa, int32_t layer,
                                           const QString &Commento, double dimtxt, bool Blocco, int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t traccia_quotatura(double x1, double y1, double z1, double x2, double y2, double z2, const QString &prefisso,
                                      const QString &postfisso, double DIM, double scala, double offset, bool flag_blocco, int32_t cifre,
                                      int32_t layer, int32_t tipoq, int32_t flag_modo, int32_t *Value) = 0;
    // Opens a named group that takes in the entities drawn until Fine_Blocco. If a drawing call
    // fails in between, the group must still be closed, or later entities would end up in it.
    virtual int32_t Nuovo_Blocco(const QString &n_blocco, int32_t gestore, int32_t layer, int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t Fine_Blocco(int32_t flag_modo, int32_t *Value) = 0;
    // Opens a polyline that Fine_polilinea closes, with the same need to reach the closing call
    // after a failure.
    virtual int32_t Nuova_polilinea(int32_t layer, int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t Fine_polilinea(int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t Campitura(int32_t npunti, const QString &scr, double DIM, int32_t layer, int32_t flag_modo, bool contorno, int32_t *Value) = 0;
    virtual int32_t Poligono(int32_t npunti, const QString &scr, double DIM, int32_t layer, bool Blocco, int32_t flag_modo, int32_t *Value) = 0;
    // The two points only give a displacement: from (10, 20, 0) to (15, 20, 0) is 5 along X. No
    // entity is passed, so what moves depends on the server's state at the time of the call.
    virtual int32_t Trasla_Oggetti(double x1, double y1, double z1, double x2, double y2, double z2) = 0;
    // x, y, z and xv.. are view coordinates, in and out.
    virtual int32_t Calcola_Raccordo_circolare(double *x1, double *y1, double *z1, double *xv, double *yv, double *zv, double *x2,
                                               double *y2, double *z2, double *xc, double *yc, double *zc, double *ang1, double *ang2,
                                               double raggio, bool *Value) = 0;
    // 0x39 .. 0x48: symbols, groups, structural folders
    virtual int32_t Mostra_dialogo_simb(bool modale) = 0;
    virtual int32_t Nascondi_dialogo_simb() = 0;
    virtual int32_t Nuovo_file_simboli(const QString &nomef) = 0;
    virtual int32_t apri_file_simboli(const QString &nomef) = 0;
    virtual int32_t Nome_simbolo_corr(QString *Value) = 0;
    // Status and Value answer different questions: S_OK says the call ran to its end, Value
    // whether it had a result. Test both.
    virtual int32_t seleziona_simbolo(int32_t ind, bool *Value) = 0;
    virtual int32_t Seleziona_simbolo_daSTR(const QString &nome, bool *Value) = 0;
    virtual int32_t numero_simbolo_cor(int32_t *Value) = 0;
    virtual int32_t numero_simboli(int32_t *Value) = 0;
    virtual int32_t Traccia_simbolo_danome(const QString &gruppo_source, int32_t layer, const QString &gruppo_target, const QString &nome_field,
                                           const QString &valore, double x, double y, double z, double sx, double sy, double sz, double Rz,
                                           int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t seleziona_Gruppo_vicino(double x, double y, double z, const QString &nome_gruppo, int32_t *Value) = 0;
    virtual int32_t seleziona_Gruppo_da_Testa(int32_t testa, int32_t *Value) = 0;
    virtual int32_t estrai_nome_gruppo_da_testa(int32_t testa, QString *Value) = 0;
    // Afterwards the number no longer stands for a group, so a client that stores it must replace
    // it, as with the new head that DrawAxis answers.
    virtual int32_t Elimina_Gruppo_entita(int32_t loc_mem) = 0;
    virtual int32_t Esplodi_Gruppo_entita(int32_t loc_mem) = 0;
    virtual int32_t Oleset_dir_VXK(const QString &a_dir_dati_vxk, const QString &a_dir_prog_vxk) = 0;
    // 0x01 .. 0x06: the cursor, view (x, y, z) and world (XW, YW, ZW)
    virtual int32_t get_x(double *Value) = 0;
    virtual int32_t get_y(double *Value) = 0;
    virtual int32_t get_z(double *Value) = 0;
    // The drawing members take world coordinates, so a point to draw at the cursor comes from
    // these three and not from get_x, get_y and get_z. Each coordinate is a call with its own
    // status.
    virtual int32_t get_XW(double *Value) = 0;
    virtual int32_t get_YW(double *Value) = 0;
    virtual int32_t get_ZW(double *Value) = 0;
    // 0x4a .. 0x5f
    virtual int32_t CampituraVettoriale(int32_t npunti, int32_t layerCont, int32_t LayerRiemp, int32_t tiporiemp, double passo, bool Blocco,
                                        int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t Esegui_Comandi(const QString &strComandi, double xo, double yo, double zo, double sx, double sy, double sz) = 0;
    virtual int32_t get_StringaComandi(QString *Value) = 0;
    virtual int32_t put_StringaComandi(const QString &Value) = 0;
    virtual int32_t GruppoDaDXF(const QString &NomeDxf, double Xi, double Yi, double Zi, double Angolo, double sx, double sy, double sz,
                                int32_t *Value) = 0;
    virtual int32_t TrasformaDXFtoDWG(const QString &nomefiles) = 0;
    // The list is kept in the server between calls, so a client starting a new one empties it
    // first, or names added earlier are still there.
    virtual int32_t SvuotaListaFilesDXF() = 0;
    virtual int32_t AggiungiInListaFilesDXF(const QString &NomeDxf) = 0;
    virtual int32_t put_BOOL_Copia_Vett_DIS(bool Value) = 0;
    virtual int32_t TrasformaDWGtoDXF(const QString &nomefiles) = 0;
    // Has no out pointer for the points. The end is reported by kPointsExtracted (254), and
    // Get_Punto then reads the points one index at a time.
    virtual int32_t Comando_Seleziona_ed_EstraiPunti() = 0;
    virtual int32_t Get_Punto(int32_t i, double *x, double *y, double *z) = 0;
    virtual int32_t ImpostaPianoVista(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3) = 0;
    virtual int32_t LineeNascoste(int32_t LayerNascoste) = 0;
    // Comes before the QEntita_AS_ members: those take no index, so they can only describe an
    // entity already chosen in the server. The type given here tells which of them fits.
    virtual int32_t Query_Id_Entita(int32_t indice, int32_t *layer, QString *nomeLayer, int32_t *tipo, bool *Value) = 0;
    virtual int32_t QEntita_AS_Testo(QString *testo, double *DIM, double *rot) = 0;
    virtual int32_t Seleziona_entita_Baricentro(double x, double y, int32_t tipoentita, int32_t layerattivo, int32_t *Value) = 0;
    // Starts an input and names its own receiver and code. A normal end is reported as kInputDone
    // (253), so Olemessaggio must be a client code below 200.
    virtual int32_t Inizia_Input_Punti(THwnd h_ric, int32_t FlagSnap, int32_t AOleFormaMouse, int32_t ANumeroPunti, int32_t Olemessaggio,
                                       const QString &Comando, const QString &Messaggi) = 0;
    virtual int32_t ModificaDimFormCad(int32_t Left, int32_t Top, int32_t Width, int32_t Height) = 0;
    virtual int32_t Dividi_AreaGrafica(int32_t Altezza, int32_t Larghezza, int32_t *Value) = 0;
    virtual int32_t HwndPannelloDivisioneH(int32_t *Value) = 0;
    virtual int32_t HwndPannelloDivisioneV(int32_t *Value) = 0;
    // 0x60 .. 0x7c
    virtual int32_t EtichettaPoligonale(int32_t npunti, int32_t layerCont, int32_t LayerRiemp, int32_t tiporiemp, double passo, double Dimtesto,
                                        const QString &Commento, bool Blocco, int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t Enter_Sequenza_Input() = 0;
    virtual int32_t Esci_Sequenza_input() = 0;
    virtual int32_t Setta_Z_snap(int32_t TipoZSnap, int32_t *Value) = 0;
    virtual int32_t ApriNrpNAvigatore(int32_t flagPvista, bool flagSpigoli, bool flagLuce) = 0;
    virtual int32_t set_Tab_SLQ(bool bflag) = 0;
    virtual int32_t Specchia_oggetti(double x1, double y1, double z1, double x2, double y2, double z2, bool FlagCopia, bool FlagSpecchiaTesto) = 0;
    // Takes the arguments of Esegui_Comandi plus two mirror flags. As a slot of its own it leaves
    // the older signature, which clients are compiled against, unchanged.
    virtual int32_t Esegui_Comandi1(const QString &strComandi, double xo, double yo, double zo, double sx, double sy, double sz, bool SpecchiaX,
                                    bool SpecchiaY) = 0;
    virtual int32_t InputRigaComando(const QString &InputStr) = 0;
    virtual int32_t VisualizzaSuStringaComando(const QString &AStringa) = 0;
    // Starts a selection that the user completes, so the list is not ready when this returns. Wait
    // for kSelectionDone (251), then read it by position with ListaEntitaSelezionate.
    virtual int32_t ComandoSelezionaEntita() = 0;
    virtual int32_t ListaEntitaSelezionate(int32_t idPosizione, int32_t *Value) = 0;
    virtual int32_t QEntita_AS_Arco_cerchio(double *xc, double *yc, double *zc, double *raggio, double *ango, double *angf) = 0;
    virtual int32_t Comando_Seleziona_ed_EstraiPuntiEx(int32_t Nsudd) = 0;
    virtual int32_t Set_VisualizzaHintMouse_X_ComeData(bool visibile, double datamin, double scala, double dataIniziale) = 0;
    virtual int32_t set_ComandiTabVXK(int32_t FlagComandi, bool PrimoPiano) = 0;
    virtual int32_t set_Tab_NRP(bool visualizza, bool PrimoPiano) = 0;
    virtual int32_t Carica_ScaricaDXFSfondo(const QString &nomefile) = 0;
    virtual int32_t SetScalaLetturaDXF(double nuovascala) = 0;
    virtual int32_t GetScalaDXF(double *Value) = 0;
    virtual int32_t CopiaBoxToClipB_EMF(double x1, double y1, double x2, double y2, bool Bianco_nero, int32_t *Value) = 0;
    virtual int32_t AggiungiDXFDWGSoloEntita(const QString &nomefile) = 0;
    virtual int32_t ListaEntitaSelezionateAddr(int32_t idPosizione, int32_t *Value) = 0;
    virtual int32_t DeselezionaEntitaCorrenti() = 0;
    virtual int32_t QEntita_AS_Blocco(QString *nome, int32_t *gestore, int32_t *WDato1, int32_t *WDato2, int32_t *WDato3, int32_t *LDato4,
                                      double *FDato5) = 0;
    // Pmemoria: the address of dimmem bytes in the client's process.
    virtual int32_t CreaDatiRaw(int32_t layer, int32_t dimmem, const void *Pmemoria, int32_t flag_modo, int32_t *Value) = 0;
    // Pmemoria: where the bytes go (null: only the count).
    virtual int32_t LeggiDatiRawDaSelezioneCorrente(void *Pmemoria, int32_t *Value) = 0;
    // LeggiDatiRawDaSelezioneCorrente is not told how large the buffer is, so the client asks for
    // the size, allocates that much and only then reads. The selection must stay the same between
    // the two calls.
    virtual int32_t DimDatiRawDaSelezione(int32_t *Value) = 0;
    virtual int32_t EstraiDatiRotTraslazioneDaSelezioneCorrente(double *xo, double *yo, double *zo, double *sx, double *sy, double *sz,
                                                                double *AngXy, bool *Value) = 0;
    // 0x7d .. 0x93
    virtual int32_t traccia_quotaturaAngolare(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
                                              double z3, double x4, double y4, double z4, const QString &prefisso, const QString &postfisso,
                                              bool flag_off, double DIM, double raggio, bool flag_blocco, int32_t cifre, int32_t layer,
                                              int32_t tipoq, int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t Traccia_solid(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                                  double x4, double y4, double z4, int32_t layer, int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t QEntita_AS_3DFace_Solid(int32_t *Spigoli, int32_t *pieno) = 0;
    virtual int32_t QEntita_AS_Point(int32_t *numero, double *DIM) = 0;
    virtual int32_t SettaPropFontDefault(int32_t punti, bool italico, bool Grassetto) = 0;
    virtual int32_t ImmagineBmpDaSfondo(const QString &nomefile, bool FlagJpeg) = 0;
    virtual int32_t RunListaBlocchiDXF() = 0;
    virtual int32_t Esegui_InserisciSIMBOLO() = 0;
    virtual int32_t Set_layerCorrente(int32_t layer) = 0;
    virtual int32_t Nuovo_Undo() = 0;
    virtual int32_t Cancella_Gruppo_entita(int32_t loc_mem) = 0;
    virtual int32_t Setta_Inizio_Fine_Blocco_MisureLumbra(bool FlagBlocco) = 0;
    virtual int32_t RichiestaChiusura(bool *Value) = 0;
    // Opens a sequence: this call, then IniziaEstrazioneVerticiContornoSezioniVXK for a contour,
    // then one call per vertex, and ChiudiContorniSezioniVXK at the end, after a failure as well.
    virtual int32_t ApriContorniSezioniVXK(int32_t *Value) = 0;
    virtual int32_t ChiudiContorniSezioniVXK() = 0;
    virtual int32_t IniziaEstrazioneVerticiContornoSezioniVXK(int32_t contorno, int32_t *Value) = 0;
    // Takes a vertex number but no contour, so it reads from the contour last begun. Begin the
    // next contour only when this one's vertices have been read.
    virtual int32_t EstrazioneVerticiContornoSezioniVXK(int32_t nvert, double *x, double *y) = 0;
    // Sixteen out pointers of one type stand in a row, so the compiler cannot notice two that are
    // swapped. Check a call against this order.
    virtual int32_t EstraiInerziedaDisegno(double *Areat, double *CoorXg, double *CoorYg, double *IxP, double *IyP, double *Sxt, double *Syt,
                                           double *rx, double *ry, double *perimt, double *Fi, double *Wx, double *Wy, double *IxG,
                                           double *IyG, double *IxyG, bool *Value) = 0;
    virtual int32_t Da_Indice_A_Mem(int32_t indice, int32_t *Value) = 0;
    virtual int32_t CopiaDisegnoToClipB_EMF(bool Bianco_nero, int32_t *Value) = 0;
    virtual int32_t FiltroSnap(int32_t tipoSnap, double xf, double yf, double zf, double *xp, double *yp, double *zp, double dimMirino,
                               int32_t *nlineeguida, int32_t *Value) = 0;
    virtual int32_t Stato_AttivazioneBlocco(int32_t testa, bool stato) = 0;
    virtual int32_t QueryEntitaGuida(int32_t indice, int32_t *tipo) = 0;
    // 0xc9 .. 0xd8
    virtual int32_t ColoreSfondoB_W(bool Nero) = 0;
    // For a caller that knows the radius; traccia_Cerchio2D takes three points instead.
    virtual int32_t Traccia_Cerchio2D_R(double xc, double yc, double zc, double raggio, int32_t layer, int32_t flag_modo, int32_t *Value) = 0;
    virtual int32_t Traccia_Arco2D_R(double xc, double yc, double zc, double raggio, double ang1, double ang2, int32_t layer, int32_t flag_modo,
                                     int32_t *Value) = 0;
    // indirizzo: the address of a routine of the client with the slot's signature (CadEventChannel.h); 0 clears.
    virtual int32_t SetOleOnMouseEvent(int32_t indice, intptr_t indirizzo) = 0;
    // The callback slots pass the CAD window's parent handle as their first argument, so a routine
    // can compare it with this value to know which window called.
    virtual int32_t HwndParent(THwnd *Value) = 0;
    virtual int32_t MatriceVista(int32_t i, int32_t j, double *Value) = 0;
    // Exclusive-or drawing undoes itself: a pixel 0x0F drawn with 0xF0 becomes 0xFF, and drawn
    // again returns to 0x0F. A line that follows the mouse is therefore removed by repeating the
    // old one before the new one is drawn, with the view unchanged in between.
    virtual int32_t Traccia_RettaXor(double x1, double y1, double z1, double x2, double y2, double z2, int32_t *Value) = 0;
    virtual int32_t Trova_Blocco_Pick(double x, double y, double z, int32_t *Value) = 0;
    // The screen position is in whole pixels, so the fraction is lost and TrasformaPs_Pw does not
    // in general give back the starting point. TrasformaPw_Pv keeps doubles.
    virtual int32_t TrasformaPW_Ps(double XW, double YW, double ZW, int32_t *xs, int32_t *ys) = 0;
    virtual int32_t TrasformaPs_Pw(int32_t xs, int32_t ys, double *XW, double *YW, double *ZW) = 0;
    virtual int32_t Leggi_FinestraGrafica(int32_t *larg, int32_t *Altezza) = 0;
    virtual int32_t Traccia_Cerchio_Xor(double xc, double yc, double zc, double raggio, int32_t *Value) = 0;
    virtual int32_t LeggiEstensioneMondo(double *x1, double *y1, double *z1, double *x2, double *y2, double *z2) = 0;
    virtual int32_t LiberaSnap() = 0;
    virtual int32_t InputOpzRigaCOmando(int32_t Param) = 0;
    virtual int32_t SetFocusInput() = 0;
    // 0xd9 .. 0xe9
    virtual int32_t HideToolbar() = 0;
    virtual int32_t EseguiClickToolbar(int32_t toolbar, int32_t Comando, QString *Value) = 0;
    virtual int32_t Purge() = 0;
    // x1, y1, x2, y2: view plane.
    virtual int32_t CreaReticoloVista(int32_t tipo, int32_t layer, int32_t cifre, bool Blocco, double denomscala, double Dimtesto, double dimsimb,
                                      double passo, double x1, double y1, double x2, double y2, int32_t flag_modo, int32_t *Value) = 0;
    // The three points must not lie on one line: (0,0,0), (1,0,0) and (2,0,0) fix no plane.
    virtual int32_t ImpostaPDL3P(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3,
                                 bool flagZoomex) = 0;
    virtual int32_t RidimensionaBarraComandi(int32_t LargLayerList, int32_t LargCoordPan) = 0;
    virtual int32_t SettaVersioneNRP(int32_t versione) = 0;
    virtual int32_t AggiungiEntitaDxf(const QString &nome, bool flag2d, double quota2d) = 0;
    virtual int32_t AggiungiEntitaDXF_TO_VXK(const QString &nome, bool flag2d, double quota2d) = 0;
    virtual int32_t ModificaStatoLayer(const QString &nome, bool attivo, bool AggiornaDatabase) = 0;
    virtual int32_t InpuRettangoloRuotato() = 0;
    virtual int32_t InpuRettangoloRuotato_Selezione() = 0;
    virtual int32_t PickRettangoloRuotato(double x1, double y1, double x2, double y2, double x3, double y3, int32_t flagCross) = 0;
    virtual int32_t InpuRettangoloRuotato_Selezione_Pick() = 0;
    virtual int32_t Setta_Z_default(double z_default) = 0;
    // Works on the current selection, so that has to be made first.
    virtual int32_t SostituisciTestoInSelezione(const QString &nomefield, const QString &valore, int32_t *Value) = 0;
    virtual int32_t SvuotaSelezioneCorrente() = 0;
    // 0xea .. 0x10d
    virtual int32_t SelezionaBlocchiDaNome(const QString &nomeblocco) = 0;
    virtual int32_t EliminaMemoriaSelezioneCorrente() = 0;
    virtual int32_t EsportaEntitaLibere_DXF(const QString &nomefile) = 0;
    virtual int32_t ClippingZPDL(double dzn, double dzp) = 0;
    virtual int32_t ResetClippingZPDL() = 0;
    virtual int32_t PickPdl3P() = 0;
    virtual int32_t SettaScalaSimboliDefault(double scala) = 0;
    virtual int32_t StruttureParaMetricheFlagSolidifica(bool *Value) = 0;
    virtual int32_t StruttureParametricheVisibile(bool visibile) = 0;
    virtual int32_t SetModoInsertDXF2D(bool mododxf) = 0;
    virtual int32_t AggiungiInListaFileDxfEX(const QString &NomeDxf, double scala) = 0;
    virtual int32_t TrasformaDis2D() = 0;
    virtual int32_t SetMotoreHideLine(int32_t Engine) = 0;
    virtual int32_t SettaRimozioneLinee3D(bool modo3D) = 0;
    virtual int32_t TrasformaPw_Pv(double XW, double YW, double ZW, double *xv, double *yv, double *zv) = 0;
    virtual int32_t TrasformaPv_Pw(double xv, double yv, double zv, double *XW, double *YW, double *ZW) = 0;
    // The first sixteen out pointers keep the order of EstraiInerziedaDisegno; seven more follow
    // before the flag. A call moved from one to the other only gains the seven.
    virtual int32_t EstraiInerziedaDisegno_EX(double *Areat, double *CoorXg, double *CoorYg, double *IxP, double *IyP, double *Sxt,
                                              double *Syt, double *rx, double *ry, double *perimt, double *Fi, double *Wx, double *Wy,
                                              double *IxG, double *IyG, double *IxyG, double *Jt, double *Chix, double *Chiy,
                                              double *Chixy, double *Xt, double *Yt, double *Wt, bool *Value) = 0;
    // xc, yc, zc: view.
    virtual int32_t Traccia_QuadW_Xor(double xc, double yc, double zc, double lato, int32_t *Value) = 0;
    virtual int32_t Input_rettangolo_ruotatoBXH(bool centrato) = 0;
    virtual int32_t Set_Cerchi3D(bool circ3D) = 0;
    virtual int32_t PulisciSoloEntita() = 0;
    // Goes from a layer's number to its name and state. The members that change a state, such as
    // ModificaStatoLayer, want the name.
    virtual int32_t Leggi_stato_Layer(int32_t layer, QString *nomeLayer, bool *Value) = 0;
    virtual int32_t Input_Ellisse_5P() = 0;
    virtual int32_t EsportaEntitaLibereDIS(const QString &nomefileDis) = 0;
    virtual int32_t Aggiungi_Entita_Dis(const QString &nome, bool flag2d, double quota2d) = 0;
    virtual int32_t Input_Griglia_vista() = 0;
    virtual int32_t Nascondi_Entita_libere(bool nascondi) = 0;
    // Read before Nascondi_Entita_libere, it lets a client put back the state it found instead of
    // assuming the entities were visible.
    virtual int32_t Stato_Visibilita_Entita_libere(bool *Value) = 0;
    virtual int32_t Salva_leggi_WCP(const QString &nomefile, int32_t Comando) = 0;
    virtual int32_t Set_Popupmenu(bool Attiva) = 0;
    // Two points give the axis of rotation, so they must differ; their order sets its direction
    // and with it the sense of the angle.
    virtual int32_t Ruota_Tutto(double x1, double y1, double z1, double x2, double y2, double z2, double Angolo) = 0;
    virtual int32_t AssegnaGestoreGruppo(int32_t testa, int32_t gestore) = 0;
    // Only notes the change; EseguiModificheStatoLayer carries out the noted ones together.
    // Several layers take one call each here and a single one there.
    virtual int32_t AnnotaStatoLayer(const QString &nome, bool attivo) = 0;
    virtual int32_t EseguiModificheStatoLayer() = 0;
    virtual int32_t Leggi_Nodi_DaselezioneCorrente(int32_t *Value) = 0;
    virtual int32_t Cancella_Entita_Libere() = 0;

protected:
    // Not public, so the pointer a client holds is given back with Release and never deleted.
    ~IComKelvast() = default;
};

} // namespace kelvast
