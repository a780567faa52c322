// The menus of the CAD window: the menu bar, the surface's entity menu, the menu of a running
// step, and the language menu. Nearly every item clicks a tool button, so that an item does
// exactly what its button does (the button's command, its side effects on pressed states, the
// client's notices); the few that have no button run their routine here.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/handlers.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace kelvast {

using drawing::TranslateText;
using platform::handlers::connectHandler;

namespace {

// A menu item and the tool button it clicks.
struct TItemButton {
    // Both fields hold Qt object names, resolved at run time by findChild in bindMenus, so the
    // compiler does not notice a misspelt or renamed one.
    const char *item;
    const char *button;
};

// The loop in bindMenus connects row by row, so an item listed twice goes through connectHandler
// twice. Several items may share one button: Cancella2 and Cancella1 both click Cancellabutt.
// Names that differ only in the final digit can lead to different buttons: Copianegliappunti1
// clicks CopiaClipButt, while Copianegliappunti2 clicks buttCopia.
constexpr TItemButton kItemButtons[] = {
    // File
    {"Nuovo1", "NuovoButt"},
    {"Apri1", "Apributt"},
    {"Salva1", "Salvabutt"},
    {"Chiudi1", "Chiudibutt"},
    {"ImportaDXF1", "ApributtDXF_OLD_Proto"},
    {"AggiungiDXF1", "InsertFilebutt"},
    {"EsportaDXF1", "ExportFilebutt"},
    {"ListaDXFinseriti1", "ListaVFilesDXFbutt"},
    {"Stampa1", "butt_stampa"},
    {"ImpostaStampante1", "Butt_Set_stampa"},
    {"Copianegliappunti2", "buttCopia"},
    {"Incolladagliappunti1", "butt_incolla"},
    // Modifica
    {"AnnullaUltimocomando2", "Butt_UNDO"},
    {"Copianegliappunti1", "CopiaClipButt"},
    {"DeselezionaTutto1", "AnnullaSelbut"},
    // Visualizza
    {"Rigenera1", "Ridisegnabutt"},
    {"ZoomEsteso1", "Zoomex"},
    {"Zoom4", "Zoom_in_butt"},
    {"Zoom5", "Zoom_Out_butt"},
    {"ZoomFinestra2", "ZoomWbutt"},
    {"Pan2", "Panbutt"},
    {"ZoomScala1", "ScalaVista_butt"},
    {"ZoomPrecedente1", "ButtZoomprec"},
    {"Navigatore3D1", "Shadebutt"},
    // Edita
    {"Cancella2", "Cancellabutt"},
    {"Modificamultiplaaltezzatesto1", "mod_dim_Text_butt"},
    {"Proprieta2", "ButtModPropEntita"},
    {"Sposta2", "Trasla_but"},
    {"Ruota2", "Ruota_butt"},
    {"Scala1", "Scala_sel_butt"},
    {"Specchia2", "Specchia_sel_butt1"},
    {"Copia1", "Copia_sel_butt1"},
    {"ModificaTesto1", "mod_text_butt"},
    {"Spezzatutti1", "Spezzabutt"},
    {"Taglia1", "taglia_butt"},
    {"OFFSet1", "copia_paral_butt"},
    {"Cima1", "Butt_Cimatura"},
    {"Raccorda1", "raccordo_butt"},
    {"Estendi1", "Estendi_butt"},
    {"Stira1", "Strech_butt"},
    {"Collassa2D1", "Butt2D"},
    {"Esplodi1", "butt_esplodi"},
    {"Serie1", "Butt_Serie"},
    {"Editapolilinea1", "butt_editPoli"},
    {"Trasforma2d1", "butt_HiddenLine"},
    {"CopiaProprieta1", "Butt_copiaProprieta"},
    // Disegna > Gruppi/Blocchi
    {"Raggruppa1", "Butt_Gruppo"},
    {"CreaBlock", "Butt_Blocco"},
    {"Inserisciblocco1", "Butt_Inser_Blocco"},
    {"Librerieblocchi1", "Butt_mostra_blocchi"},
    {"InserisciBloccodaDXF1", "Butt_Inser_BloccoDXF"},
    // Disegna > Raster
    {"LeggiBMPdaFile", "LeggiBMPbutt"},
    {"SalvaschermocomeBMP1", "SaveBMPbutt"},
    {"Scaricailraster1", "CloseBMPbutt"},
    {"Riscalailraster1", "ScalaBmpButt"},
    {"Traslailraster1", "TraslaBMPbutt"},
    {"Ruotailraster1", "ruotaBMPbutt"},
    {"Georefrenziacalibrailraster1", "AdattaBMPbutt"},
    {"Rasterdascannerfotocamera1", "butt_sorgente"},
    // Disegna > Superfici 3D
    {"N3DFaccia1", "face_3d_butt"},
    {"Superficie3Ddapoligono1", "Poligono_butt"},
    {"Estrusione1", "Estrudi_butt"},
    {"SupRivoluzione1", "Solid_rot_butt"},
    // Disegna
    {"Linea1", "LineaButt"},
    {"Polilinea1", "polibutt"},
    {"Hemite1", "buttHermite"},
    {"BSpline1", "ButtBSpline"},
    {"Rettangolo1", "quadbutt"},
    {"Rettangolopieno1", "quadpienobutt"},
    {"Poligono1", "polgono_vuoto_butt"},
    {"Poligonopieno1", "poligo_pieni_butt"},
    {"Testo1", "Testobutt"},
    {"Riempimento1", "riempi_sel_butt"},
    {"Quote1", "Quota_butt"},
    {"Squadro1", "SquadroButt"},
    {"Reticolo1", "Butt_reticolo"},
    {"Nodo1", "NodoButt"},
    {"Suddividi", "butt_DividiNodi"},
    {"Quotaangolare1", "butt_quotaAngolare"},
    {"QuadTrianpienoSOLID1", "butt_solid"},
    {"Ellisse1", "butt_ELLISST"},
    // Interroga
    {"Distanza1", "Misura_dist_butt"},
    {"Angolo1", "Misura_ang_butt"},
    {"Perimetro1", "misura_poligo_butt"},
    {"Superficie1", "misura_area_butt"},
    {"ToolbaInterroga1", "Misura_arco_butt"},
    {"Areasegmento1", "Misura_segm_circ_butt"},
    {"Circonferenza1", "Misura_Circonf_butt"},
    {"Areacrechio1", "Misura_area_cerchio_butt"},
    {"Estraidaoggetto1", "invia_prop_entita_butt"},
    // Formato
    {"GestioneLayer1", "Layersbutt"},
    {"Variabiliambiente1", "Variabilibutt"},
    {"Coloriambiente1", "coloreButt"},
    {"Foontdidefault1", "SceltaFontbutt"},
    {"ScelteUtenteMenu", "butt_ScelteUtente"},
    // Aiuto
    {"Guida1", "Help_butt"},
    {"Informazioni1", "About_butt"},
    {"Sistemaememoria1", "butt_infoSys"},
    // the surface's entity menu
    {"Annullaultimocomando1", "Butt_UNDO"},
    {"Esci1", "Defaultbutt"},
    {"Proprietaselezione1", "ButtModPropEntita"},
    {"Cancella1", "Cancellabutt"},
    {"Copiemultiple1", "Copia_sel_butt1"},
    {"Sposta1", "Trasla_but"},
    {"Ruota1", "Ruota_butt"},
    {"Riscala1", "Scala_sel_butt"},
    {"Specchia1", "Specchia_sel_butt1"},
    {"Adatta1", "Strech_butt"},
    {"Collassa2D2", "Butt2D"},
    {"Copiaentitainappunti1", "buttCopia"},
    {"Incollaentitadaappunti1", "butt_incolla"},
};

// The language items in the order of the translator's language index.
constexpr struct {
    // The row's position matters as well as its content: SELEZIONELINGUA1Click compares it with
    // the translator's index, so a new language must go in at the matching place.
    const char *item;
    // Handed as it stands to SetTranslatorLanguage when the item is chosen.
    const char *code;
} kLanguages[] = {
    {"ITALIANO1", "ITA"}, {"INGLESE1", "ENG"},    {"FRANCESE1", "FRA"},   {"SPAGNOLO1", "ESP"},
    {"TEDESCO1", "TED"},  {"ALBANESE1", "ALB"}, {"PORTOGHESE1", "POR"}, {"GRECO1", "GRE"},
};

} // namespace

// Searches the window's whole object tree by object name and gives null when no action has that
// name. SELEZIONELINGUA1Click uses the result directly, so the names in kLanguages must exist in
// the form.
QAction *TFormcad::menuItem(const char *name) const
{
    return findChild<QAction *>(QString::fromLatin1(name));
}

// The form's widgets must already exist with their object names, because table items and buttons
// are found by name. Table rows are wired to button clicks; the other items get a handler that
// calls a routine or changes state directly.
void TFormcad::bindMenus()
{
    for (const TItemButton &b : kItemButtons) {
        QAction *item = menuItem(b.item);
        auto *button = findChild<QToolButton *>(QString::fromLatin1(b.button));
        // QToolButton::click does nothing on a disabled button, so an item whose button is
        // disabled has no effect even if the item itself looks enabled.
        connectHandler(item, &QAction::triggered, button, &QToolButton::click);
    }

    connectHandler(ui->Toolbar2, &QAction::triggered, this, [this] { ui->Pag_Toolbar->setCurrentWidget(ui->TabVista); });
    connectHandler(ui->Arco1, &QAction::triggered, this, [this] { RunCommandWord(QStringLiteral("ARC")); });
    connectHandler(ui->Cerchio1, &QAction::triggered, this, [this] {
        // Both circle items run the same CIRCLE word, and this flag is the only difference between
        // them. It is set before the command starts, and set explicitly to 0 here so that an
        // earlier filled circle does not carry over. Neither handler puts the previous value back.
        m_engine->FillNewFaces = 0;
        RunCommandWord(QStringLiteral("CIRCLE"));
    });
    connectHandler(ui->Cerchiopieno1, &QAction::triggered, this, [this] {
        m_engine->FillNewFaces = 1;
        RunCommandWord(QStringLiteral("CIRCLE"));
    });

    for (const auto &l : kLanguages) {
        // The handler captures this string by value, since the local is gone by the time an item
        // is clicked.
        const QString code = QString::fromLatin1(l.code);
        connectHandler(menuItem(l.item), &QAction::triggered, this, [code] { drawing::SetTranslatorLanguage(code); });
    }
    // The tick is worked out each time the menu opens, so it also follows a language change made
    // elsewhere.
    connectHandler(ui->SELEZIONELINGUA1, &QMenu::aboutToShow, this, &TFormcad::SELEZIONELINGUA1Click);
    connectHandler(ui->ManipulationString1, &QAction::triggered, this, [] { drawing::ReloadTranslatorLanguage(); });

    // The menu of a running step.
    connectHandler(ui->Invio1, &QAction::triggered, this, &TFormcad::PopupEnter);
    // Unlike Invio1, which ends a point step through EndInputStep and so lets its end action run,
    // this drops the step without that action, forgets any outer step of a nested one and empties
    // the selection.
    connectHandler(ui->Annulla1, &QAction::triggered, this, &TFormcad::AbortCommand);
    connectHandler(ui->PAn1, &QAction::triggered, this, &TFormcad::CommandPan);
    connectHandler(ui->Zoom1, &QAction::triggered, this, &TFormcad::ZoomWindow);
    connectHandler(ui->ZoomP1, &QAction::triggered, this, &TFormcad::ZoomPreviousCommand);
    connectHandler(ui->Zoom2, &QAction::triggered, this, &TFormcad::ZoomInCommand);
    connectHandler(ui->Zoom3, &QAction::triggered, this, &TFormcad::ZoomOutCommand);

    // The entity menu's items that are no button.
    connectHandler(ui->Ripeticomando1, &QAction::triggered, this, [this] {
        // StartInput empties RepeatAction, so a command that wants to be repeatable must set it
        // after starting its step. When it is empty the user gets a message instead of a call.
        if (RepeatAction)
            RepeatAction();
        else
            ShowEngineMessage(TranslateText(QStringLiteral("Nessun comando precedente")));
    });
    connectHandler(ui->Propieta_punto, &QAction::triggered, this, [this] { RunCommandWord(QStringLiteral("ID")); });
    connectHandler(ui->Prop_obj, &QAction::triggered, this, [this] {
        // The action belongs to the running step: StartNestedInput puts it aside until
        // EndNestedInput, and ResetInput and EndInputStep clear it. A step that sets none makes
        // this item do nothing.
        if (m_optionsAction)
            m_optionsAction();
    });
    // The enabled states depend on whether a step is running, which changes between openings, so
    // they are set again just before the menu shows. With m_inputActive at 1, repeat and undo are
    // disabled and Prop_obj is enabled.
    connectHandler(ui->Entita_menu, &QMenu::aboutToShow, this, [this] {
        ui->Ripeticomando1->setEnabled(!m_inputActive);
        ui->Annullaultimocomando1->setEnabled(!m_inputActive);
        // This tests only for a running step, not for an options action; the item's own handler
        // checks that.
        ui->Prop_obj->setEnabled(m_inputActive != 0);
    });

}

// Visits the whole table so that the old tick is removed as the new one is set. With a current
// index of 4, TEDESCO1 is ticked and the others are cleared; an index outside 0 to 7 leaves them
// all clear. setChecked does not emit triggered, so ticking an item does not set the language
// again.
void TFormcad::SELEZIONELINGUA1Click()
{
    const int current = drawing::TranslatorLanguageIndex();
    for (int i = 0; i < static_cast<int>(std::size(kLanguages)); ++i)
        menuItem(kLanguages[i].item)->setChecked(i == current);
}

// popup returns at once, unlike exec, so the chosen item's handler runs later from the event loop
// and code after this call must not expect a choice. m_mouseScreen must already hold the position
// in global screen coordinates, as popup expects.
void TFormcad::showContextMenu()
{
    // A running step gets the menu with enter, abort, pan and zoom; otherwise the entity menu
    // opens and sets its enabled states through aboutToShow.
    if (m_inputActive)
        ui->PopuMenuReturn->popup(m_mouseScreen);
    else
        ui->Entita_menu->popup(m_mouseScreen);
}

} // namespace kelvast
