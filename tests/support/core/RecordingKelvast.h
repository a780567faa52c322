// A recording double of the CAD server's interface: every call, with its arguments, in order,
// as one line of text ("traccia_retta(0, 0, 0, 1, 0, 0, 10, 0)"), so a test compares a drawing
// with a golden call log. Drawing calls hand out increasing handles; the point buffer and the
// world point read back what was set; any member can be made to fail with a chosen status.
#pragma once

#include "cadserver/api/IComKelvast.h"

#include <QHash>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

using kelvast::THwnd;

class TRecordingKelvast : public kelvast::IComKelvast, public kelvast::IKelvastPrintSeries
{
public:
    TRecordingKelvast() = default;
    virtual ~TRecordingKelvast() = default;

    // The calls so far, one line each.
    QStringList Calls;
    // Members answering a failure status (E_NOTIMPL, ...) instead of S_OK; the call is still
    // recorded.
    QHash<QString, int32_t> Failing;
    // The n-th call (from 1) of that member answers the status; its other calls do not.
    void FailNthCall(const QString &member, int n, int32_t status = platform::E_FAIL);
    // What a failing member says about its failure, as the server does (the thread's error
    // information); members without an entry say nothing.
    QHash<QString, QString> FailureTexts;
    // Decimals of the reals in the log; below 0, up to 10 significant digits (num).
    int RealDecimals = -1;
    // What estrai_nome_gruppo_da_testa answers for a group's head (none: an empty name).
    QHash<int32_t, QString> GroupNames;
    // What seleziona_Gruppo_vicino answers: the head of the nearest group, -1 for none.
    int32_t NearestGroup = -1;
    // Point buffer of set_punto / Get_Punto and the point XW, YW, ZW read back.
    std::vector<std::array<double, 3>> PointBuffer;
    std::array<double, 3> World{0, 0, 0};
    // The event channel: the receivers the client registered and the codes they get. Delivery
    // is synchronous (the receiver's key handler has run when it returns); a GUI test installs
    // the window-message delivery (support/gui/kelvastchannel.h), without it codes are only
    // logged in Sent.
    THwnd MainReceiver = 0;
    THwnd InputReceiver = 0;
    int32_t MouseCode = 0;
    int32_t PointCode = 0;      // the per-point code of a running client point input, 0 none
    int32_t PointsWanted = 0;
    int32_t PointsGiven = 0;
    std::function<bool(THwnd, int)> Deliver;
    QStringList Sent;           // "code -> handle", in order
    // What the server does on its side of the channel; false when nothing received the code
    // (no receiver, no delivery installed, or its window is gone).
    bool SendCode(THwnd receiver, int code);
    // A mouse press in the drawing at that point: the cursor moves there, the input receiver
    // gets the mouse code; during a client point input the point is stored and its code sent.
    bool PressMouse(double x, double y, double z);
    // Fixed codes of the server.
    void CloseCadWindow() { SendCode(MainReceiver, 250); }
    // The symbol library: its names and the current symbol (selected by position or by name).
    QStringList Symbols;
    int CurrentSymbol = 0;
    // The recorded command text: put_StringaComandi sets it, get_StringaComandi reads it.
    QString CommandText;
    // Answers Calcola_Raccordo_circolare: the nine coordinates p1, v, p2 (in and out), the
    // radius, out the centre, the two angles and whether the fillet exists. Without it the
    // member answers zeros and no fillet; tests that link the engine install the engine's own
    // fillet (support/engine/enginefillet.h).
    std::function<bool(double *points, double radius, double *centre, double &ang1, double &ang2)> FilletAnswer;
    // What RichiestaChiusura answers: true, the drawing may go (nothing of the user's to ask about).
    bool CloseAnswer = true;
    // Called with each call's line once it is recorded (to look at the client's state mid-way).
    std::function<void(const QString &call)> OnCall;

    // Calls whose name starts with the prefix.
    QStringList CallsOf(const QString &name) const;
    int CountOf(const QString &name) const { return static_cast<int>(CallsOf(name).size()); }
    // The server members the real module does not offer yet (it answers E_NOTIMPL), and a
    // double that fails them as it does.
    static QStringList MembersMissingInTheModule();
    void FailAsTheModuleDoes();


    // How numbers appear in the log: up to 10 significant digits, '.' as decimal point.
    static QString num(double v);

    int32_t QueryInterface(const platform::TGuid &iid, void **out) override;
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override { return --m_refs; } // owned by the test, never deleted here

    int32_t init_Cadform(THwnd parent, bool bordi, THwnd * Value) override;
    int32_t Versione_OleI(int32_t * Value) override;
    int32_t mostra() override;
    int32_t mostra_modale() override;
    int32_t nascondi() override;
    int32_t massimizza() override;
    int32_t normale() override;
    int32_t Ridisegna_finestra() override;
    int32_t Finestra_in_Primopiano() override;
    int32_t Non_aggiorna_foglio() override;
    int32_t Aggiorna_foglio() override;
    int32_t set_handle(THwnd h_ric) override;
    int32_t set_handle_Mouse(THwnd h_ric_mouse, int32_t Ole_mess_mouse_giu) override;
    int32_t set_salto_riga_formule(const QString & salto) override;
    int32_t Nuovo_disegno(const QString & proto) override;
    int32_t Salva_disegno(const QString & nomef) override;
    int32_t Apri_disegno(const QString & nomef, const QString & proto) override;
    int32_t Apri_disegno_riga_comando(const QString & nomef) override;
    int32_t Zoom_ex() override;
    int32_t Zoom_finestra(double x1, double y1, double x2, double y2) override;
    int32_t Ridisegna() override;
    int32_t set_Tab_Modifica(bool bflag) override;
    int32_t set_Tab_VXK(bool bflag) override;
    int32_t set_scala_lettura_DXF(double scala) override;
    int32_t Lunghezza_stringa(double DIM, const QString & S, double * Value) override;
    int32_t Altezza_stringa(double DIM, const QString & S, double * Value) override;
    int32_t setta_stampante() override;
    int32_t Pagina_di_prova() override;
    int32_t Stampa_file(const QString & proto, const QString & nomefile, double scala, bool colore, int32_t rot_foglio) override;
    int32_t Stampa_file_PAGINA(const QString & proto, const QString & nomefile, double scala, bool colore, int32_t rot_foglio) override;
    // The print series (asked for through QueryInterface, as of the server).
    int32_t BeginPrintSeries() override;
    int32_t EndPrintSeries() override;
    int32_t set_pos_Cursor_w(double x, double y, double z) override;
    int32_t set_mostra_nascondi_cursore_w(bool mostra) override;
    int32_t set_punto(double x, double y, double z, int32_t i) override;
    int32_t traccia_Nodo(double x1, double y1, double z1, int32_t numero, double dim1, int32_t layer, int32_t flag_modo, int32_t * Value) override;
    int32_t traccia_retta(double x1, double y1, double z1, double x2, double y2, double z2, int32_t layer, int32_t flag_modo, int32_t * Value) override;
    int32_t traccia_Testo(double x1, double y1, double z1, const QString & scr, double DIM, double rot, bool opaco, int32_t layer, int32_t flag_modo, int32_t * Value) override;
    int32_t traccia_3D_QUAD(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, double x4, double y4, double z4, bool flag_pieno, int32_t layer, int32_t flag_modo, int32_t * Value) override;
    int32_t traccia_3D_TRIA(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, bool flag_pieno, int32_t layer, int32_t flag_modo, int32_t * Value) override;
    int32_t traccia_Arco2D(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, int32_t layer, int32_t flag_modo, int32_t * Value) override;
    int32_t traccia_Cerchio2D(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, int32_t layer, int32_t flag_modo, int32_t * Value) override;
    int32_t traccia_Spline_Fitting(int32_t TipoSpline, bool chiusa, int32_t npunti, int32_t sudd, double Dascissa, int32_t layer, const QString & Commento, double dimtxt, bool Blocco, int32_t flag_modo, int32_t * Value) override;
    int32_t traccia_quotatura(double x1, double y1, double z1, double x2, double y2, double z2, const QString & prefisso, const QString & postfisso, double DIM, double scala, double offset, bool flag_blocco, int32_t cifre, int32_t layer, int32_t tipoq, int32_t flag_modo, int32_t * Value) override;
    int32_t Nuovo_Blocco(const QString & n_blocco, int32_t gestore, int32_t layer, int32_t flag_modo, int32_t * Value) override;
    int32_t Fine_Blocco(int32_t flag_modo, int32_t * Value) override;
    int32_t Nuova_polilinea(int32_t layer, int32_t flag_modo, int32_t * Value) override;
    int32_t Fine_polilinea(int32_t flag_modo, int32_t * Value) override;
    int32_t Campitura(int32_t npunti, const QString & scr, double DIM, int32_t layer, int32_t flag_modo, bool contorno, int32_t * Value) override;
    int32_t Poligono(int32_t npunti, const QString & scr, double DIM, int32_t layer, bool Blocco, int32_t flag_modo, int32_t * Value) override;
    int32_t Trasla_Oggetti(double x1, double y1, double z1, double x2, double y2, double z2) override;
    int32_t Calcola_Raccordo_circolare(double * x1, double * y1, double * z1, double * xv, double * yv, double * zv, double * x2, double * y2, double * z2, double * xc, double * yc, double * zc, double * ang1, double * ang2, double raggio, bool * Value) override;
    int32_t Mostra_dialogo_simb(bool modale) override;
    int32_t Nascondi_dialogo_simb() override;
    int32_t Nuovo_file_simboli(const QString & nomef) override;
    int32_t apri_file_simboli(const QString & nomef) override;
    int32_t Nome_simbolo_corr(QString * Value) override;
    int32_t seleziona_simbolo(int32_t ind, bool * Value) override;
    int32_t Seleziona_simbolo_daSTR(const QString & nome, bool * Value) override;
    int32_t numero_simbolo_cor(int32_t * Value) override;
    int32_t numero_simboli(int32_t * Value) override;
    int32_t Traccia_simbolo_danome(const QString & gruppo_source, int32_t layer, const QString & gruppo_target, const QString & nome_field, const QString & valore, double x, double y, double z, double sx, double sy, double sz, double Rz, int32_t flag_modo, int32_t * Value) override;
    int32_t seleziona_Gruppo_vicino(double x, double y, double z, const QString & nome_gruppo, int32_t * Value) override;
    int32_t seleziona_Gruppo_da_Testa(int32_t testa, int32_t * Value) override;
    int32_t estrai_nome_gruppo_da_testa(int32_t testa, QString * Value) override;
    int32_t Elimina_Gruppo_entita(int32_t loc_mem) override;
    int32_t Esplodi_Gruppo_entita(int32_t loc_mem) override;
    int32_t Oleset_dir_VXK(const QString & a_dir_dati_vxk, const QString & a_dir_prog_vxk) override;
    int32_t get_x(double * Value) override;
    int32_t get_y(double * Value) override;
    int32_t get_z(double * Value) override;
    int32_t get_XW(double * Value) override;
    int32_t get_YW(double * Value) override;
    int32_t get_ZW(double * Value) override;
    int32_t CampituraVettoriale(int32_t npunti, int32_t layerCont, int32_t LayerRiemp, int32_t tiporiemp, double passo, bool Blocco, int32_t flag_modo, int32_t * Value) override;
    int32_t Esegui_Comandi(const QString & strComandi, double xo, double yo, double zo, double sx, double sy, double sz) override;
    int32_t get_StringaComandi(QString * Value) override;
    int32_t put_StringaComandi(const QString & Value) override;
    int32_t GruppoDaDXF(const QString & NomeDxf, double Xi, double Yi, double Zi, double Angolo, double sx, double sy, double sz, int32_t * Value) override;
    int32_t TrasformaDXFtoDWG(const QString & nomefiles) override;
    int32_t SvuotaListaFilesDXF() override;
    int32_t AggiungiInListaFilesDXF(const QString & NomeDxf) override;
    int32_t put_BOOL_Copia_Vett_DIS(bool Value) override;
    int32_t TrasformaDWGtoDXF(const QString & nomefiles) override;
    int32_t Comando_Seleziona_ed_EstraiPunti() override;
    int32_t Get_Punto(int32_t i, double * x, double * y, double * z) override;
    int32_t ImpostaPianoVista(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3) override;
    int32_t LineeNascoste(int32_t LayerNascoste) override;
    int32_t Query_Id_Entita(int32_t indice, int32_t * layer, QString * nomeLayer, int32_t * tipo, bool * Value) override;
    int32_t QEntita_AS_Testo(QString * testo, double * DIM, double * rot) override;
    int32_t Seleziona_entita_Baricentro(double x, double y, int32_t tipoentita, int32_t layerattivo, int32_t * Value) override;
    int32_t Inizia_Input_Punti(THwnd h_ric, int32_t FlagSnap, int32_t AOleFormaMouse, int32_t ANumeroPunti, int32_t Olemessaggio, const QString & Comando, const QString & Messaggi) override;
    int32_t ModificaDimFormCad(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override;
    int32_t Dividi_AreaGrafica(int32_t Altezza, int32_t Larghezza, int32_t * Value) override;
    int32_t HwndPannelloDivisioneH(int32_t * Value) override;
    int32_t HwndPannelloDivisioneV(int32_t * Value) override;
    int32_t EtichettaPoligonale(int32_t npunti, int32_t layerCont, int32_t LayerRiemp, int32_t tiporiemp, double passo, double Dimtesto, const QString & Commento, bool Blocco, int32_t flag_modo, int32_t * Value) override;
    int32_t Enter_Sequenza_Input() override;
    int32_t Esci_Sequenza_input() override;
    int32_t Setta_Z_snap(int32_t TipoZSnap, int32_t * Value) override;
    int32_t ApriNrpNAvigatore(int32_t flagPvista, bool flagSpigoli, bool flagLuce) override;
    int32_t set_Tab_SLQ(bool bflag) override;
    int32_t Specchia_oggetti(double x1, double y1, double z1, double x2, double y2, double z2, bool FlagCopia, bool FlagSpecchiaTesto) override;
    int32_t Esegui_Comandi1(const QString & strComandi, double xo, double yo, double zo, double sx, double sy, double sz, bool SpecchiaX, bool SpecchiaY) override;
    int32_t InputRigaComando(const QString & InputStr) override;
    int32_t VisualizzaSuStringaComando(const QString & AStringa) override;
    int32_t ComandoSelezionaEntita() override;
    int32_t ListaEntitaSelezionate(int32_t idPosizione, int32_t * Value) override;
    int32_t QEntita_AS_Arco_cerchio(double * xc, double * yc, double * zc, double * raggio, double * ango, double * angf) override;
    int32_t Comando_Seleziona_ed_EstraiPuntiEx(int32_t Nsudd) override;
    int32_t Set_VisualizzaHintMouse_X_ComeData(bool visibile, double datamin, double scala, double dataIniziale) override;
    int32_t set_ComandiTabVXK(int32_t FlagComandi, bool PrimoPiano) override;
    int32_t set_Tab_NRP(bool visualizza, bool PrimoPiano) override;
    int32_t Carica_ScaricaDXFSfondo(const QString & nomefile) override;
    int32_t SetScalaLetturaDXF(double nuovascala) override;
    int32_t GetScalaDXF(double * Value) override;
    int32_t CopiaBoxToClipB_EMF(double x1, double y1, double x2, double y2, bool Bianco_nero, int32_t * Value) override;
    int32_t AggiungiDXFDWGSoloEntita(const QString & nomefile) override;
    int32_t ListaEntitaSelezionateAddr(int32_t idPosizione, int32_t * Value) override;
    int32_t DeselezionaEntitaCorrenti() override;
    int32_t QEntita_AS_Blocco(QString * nome, int32_t * gestore, int32_t * WDato1, int32_t * WDato2, int32_t * WDato3, int32_t * LDato4, double * FDato5) override;
    int32_t CreaDatiRaw(int32_t layer, int32_t dimmem, const void * Pmemoria, int32_t flag_modo, int32_t * Value) override;
    int32_t LeggiDatiRawDaSelezioneCorrente(void * Pmemoria, int32_t * Value) override;
    int32_t DimDatiRawDaSelezione(int32_t * Value) override;
    int32_t EstraiDatiRotTraslazioneDaSelezioneCorrente(double * xo, double * yo, double * zo, double * sx, double * sy, double * sz, double * AngXy, bool * Value) override;
    int32_t traccia_quotaturaAngolare(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, double x4, double y4, double z4, const QString & prefisso, const QString & postfisso, bool flag_off, double DIM, double raggio, bool flag_blocco, int32_t cifre, int32_t layer, int32_t tipoq, int32_t flag_modo, int32_t * Value) override;
    int32_t Traccia_solid(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, double x4, double y4, double z4, int32_t layer, int32_t flag_modo, int32_t * Value) override;
    int32_t QEntita_AS_3DFace_Solid(int32_t * Spigoli, int32_t * pieno) override;
    int32_t QEntita_AS_Point(int32_t * numero, double * DIM) override;
    int32_t SettaPropFontDefault(int32_t punti, bool italico, bool Grassetto) override;
    int32_t ImmagineBmpDaSfondo(const QString & nomefile, bool FlagJpeg) override;
    int32_t RunListaBlocchiDXF() override;
    int32_t Esegui_InserisciSIMBOLO() override;
    int32_t Set_layerCorrente(int32_t layer) override;
    int32_t Nuovo_Undo() override;
    int32_t Cancella_Gruppo_entita(int32_t loc_mem) override;
    int32_t Setta_Inizio_Fine_Blocco_MisureLumbra(bool FlagBlocco) override;
    int32_t RichiestaChiusura(bool * Value) override;
    int32_t ApriContorniSezioniVXK(int32_t * Value) override;
    int32_t ChiudiContorniSezioniVXK() override;
    int32_t IniziaEstrazioneVerticiContornoSezioniVXK(int32_t contorno, int32_t * Value) override;
    int32_t EstrazioneVerticiContornoSezioniVXK(int32_t nvert, double * x, double * y) override;
    int32_t EstraiInerziedaDisegno(double * Areat, double * CoorXg, double * CoorYg, double * IxP, double * IyP, double * Sxt, double * Syt, double * rx, double * ry, double * perimt, double * Fi, double * Wx, double * Wy, double * IxG, double * IyG, double * IxyG, bool * Value) override;
    int32_t Da_Indice_A_Mem(int32_t indice, int32_t * Value) override;
    int32_t CopiaDisegnoToClipB_EMF(bool Bianco_nero, int32_t * Value) override;
    int32_t FiltroSnap(int32_t tipoSnap, double xf, double yf, double zf, double * xp, double * yp, double * zp, double dimMirino, int32_t * nlineeguida, int32_t * Value) override;
    int32_t Stato_AttivazioneBlocco(int32_t testa, bool stato) override;
    int32_t QueryEntitaGuida(int32_t indice, int32_t * tipo) override;
    int32_t ColoreSfondoB_W(bool Nero) override;
    int32_t Traccia_Cerchio2D_R(double xc, double yc, double zc, double raggio, int32_t layer, int32_t flag_modo, int32_t * Value) override;
    int32_t Traccia_Arco2D_R(double xc, double yc, double zc, double raggio, double ang1, double ang2, int32_t layer, int32_t flag_modo, int32_t * Value) override;
    int32_t SetOleOnMouseEvent(int32_t indice, intptr_t indirizzo) override;
    int32_t HwndParent(THwnd * Value) override;
    int32_t MatriceVista(int32_t i, int32_t j, double * Value) override;
    int32_t Traccia_RettaXor(double x1, double y1, double z1, double x2, double y2, double z2, int32_t * Value) override;
    int32_t Trova_Blocco_Pick(double x, double y, double z, int32_t * Value) override;
    int32_t TrasformaPW_Ps(double XW, double YW, double ZW, int32_t * xs, int32_t * ys) override;
    int32_t TrasformaPs_Pw(int32_t xs, int32_t ys, double * XW, double * YW, double * ZW) override;
    int32_t Leggi_FinestraGrafica(int32_t * larg, int32_t * Altezza) override;
    int32_t Traccia_Cerchio_Xor(double xc, double yc, double zc, double raggio, int32_t * Value) override;
    int32_t LeggiEstensioneMondo(double * x1, double * y1, double * z1, double * x2, double * y2, double * z2) override;
    int32_t LiberaSnap() override;
    int32_t InputOpzRigaCOmando(int32_t Param) override;
    int32_t SetFocusInput() override;
    int32_t HideToolbar() override;
    int32_t EseguiClickToolbar(int32_t toolbar, int32_t Comando, QString * Value) override;
    int32_t Purge() override;
    int32_t CreaReticoloVista(int32_t tipo, int32_t layer, int32_t cifre, bool Blocco, double denomscala, double Dimtesto, double dimsimb, double passo, double x1, double y1, double x2, double y2, int32_t flag_modo, int32_t * Value) override;
    int32_t ImpostaPDL3P(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3, double z3, bool flagZoomex) override;
    int32_t RidimensionaBarraComandi(int32_t LargLayerList, int32_t LargCoordPan) override;
    int32_t SettaVersioneNRP(int32_t versione) override;
    int32_t AggiungiEntitaDxf(const QString & nome, bool flag2d, double quota2d) override;
    int32_t AggiungiEntitaDXF_TO_VXK(const QString & nome, bool flag2d, double quota2d) override;
    int32_t ModificaStatoLayer(const QString & nome, bool attivo, bool AggiornaDatabase) override;
    int32_t InpuRettangoloRuotato() override;
    int32_t InpuRettangoloRuotato_Selezione() override;
    int32_t PickRettangoloRuotato(double x1, double y1, double x2, double y2, double x3, double y3, int32_t flagCross) override;
    int32_t InpuRettangoloRuotato_Selezione_Pick() override;
    int32_t Setta_Z_default(double z_default) override;
    int32_t SostituisciTestoInSelezione(const QString & nomefield, const QString & valore, int32_t * Value) override;
    int32_t SvuotaSelezioneCorrente() override;
    int32_t SelezionaBlocchiDaNome(const QString & nomeblocco) override;
    int32_t EliminaMemoriaSelezioneCorrente() override;
    int32_t EsportaEntitaLibere_DXF(const QString & nomefile) override;
    int32_t ClippingZPDL(double dzn, double dzp) override;
    int32_t ResetClippingZPDL() override;
    int32_t PickPdl3P() override;
    int32_t SettaScalaSimboliDefault(double scala) override;
    int32_t StruttureParaMetricheFlagSolidifica(bool * Value) override;
    int32_t StruttureParametricheVisibile(bool visibile) override;
    int32_t SetModoInsertDXF2D(bool mododxf) override;
    int32_t AggiungiInListaFileDxfEX(const QString & NomeDxf, double scala) override;
    int32_t TrasformaDis2D() override;
    int32_t SetMotoreHideLine(int32_t Engine) override;
    int32_t SettaRimozioneLinee3D(bool modo3D) override;
    int32_t TrasformaPw_Pv(double XW, double YW, double ZW, double * xv, double * yv, double * zv) override;
    int32_t TrasformaPv_Pw(double xv, double yv, double zv, double * XW, double * YW, double * ZW) override;
    int32_t EstraiInerziedaDisegno_EX(double * Areat, double * CoorXg, double * CoorYg, double * IxP, double * IyP, double * Sxt, double * Syt, double * rx, double * ry, double * perimt, double * Fi, double * Wx, double * Wy, double * IxG, double * IyG, double * IxyG, double * Jt, double * Chix, double * Chiy, double * Chixy, double * Xt, double * Yt, double * Wt, bool * Value) override;
    int32_t Traccia_QuadW_Xor(double xc, double yc, double zc, double lato, int32_t * Value) override;
    int32_t Input_rettangolo_ruotatoBXH(bool centrato) override;
    int32_t Set_Cerchi3D(bool circ3D) override;
    int32_t PulisciSoloEntita() override;
    int32_t Leggi_stato_Layer(int32_t layer, QString * nomeLayer, bool * Value) override;
    int32_t Input_Ellisse_5P() override;
    int32_t EsportaEntitaLibereDIS(const QString & nomefileDis) override;
    int32_t Aggiungi_Entita_Dis(const QString & nome, bool flag2d, double quota2d) override;
    int32_t Input_Griglia_vista() override;
    int32_t Nascondi_Entita_libere(bool nascondi) override;
    int32_t Stato_Visibilita_Entita_libere(bool * Value) override;
    int32_t Salva_leggi_WCP(const QString & nomefile, int32_t Comando) override;
    int32_t Set_Popupmenu(bool Attiva) override;
    int32_t Ruota_Tutto(double x1, double y1, double z1, double x2, double y2, double z2, double Angolo) override;
    int32_t AssegnaGestoreGruppo(int32_t testa, int32_t gestore) override;
    int32_t AnnotaStatoLayer(const QString & nome, bool attivo) override;
    int32_t EseguiModificheStatoLayer() override;
    int32_t Leggi_Nodi_DaselezioneCorrente(int32_t * Value) override;
    int32_t Cancella_Entita_Libere() override;

private:
    int32_t record(const QString &name, const QString &args);
    QString real(double v) const;
    int32_t nextHandle() { return ++m_handle; }
    static QString txt(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }
    static QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

    std::atomic<uint32_t> m_refs{1};
    int32_t m_handle = 0;
    QHash<QString, int> m_callCounts;
    QHash<QString, std::pair<int, int32_t>> m_failNth;
};

} // namespace testsupport
