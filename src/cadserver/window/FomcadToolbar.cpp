// The tool buttons of the CAD window: what each button starts, the variant menus of arcs,
// circles and dimension styles, and the click of a button by tool bar and index that the
// automation object offers its clients.
//
// A button that has a command word runs it through the word table, exactly as typing the word
// does, so a command that lands in the table works from its button at once. A button whose
// routine has no word calls the window's routine; a button whose work is not in this build says
// so on the command line.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/window/Fomcad_p.h"
#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/inizializzaCad.h"
#include "platform/widgets/handlers.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace kelvast {

using drawing::CadDisplaySettings;
using drawing::TranslateText;
using platform::handlers::connectHandler;

// Links the window's tool buttons to the code they start and lets a caller press them by number.
// bindToolbars ties a button either to a word, which RunCommandWord looks up in commandTable at
// each click, or straight to a method. A variant menu keeps its choice as the checked item:
// picking one checks it and clicks the main button, whose handler reads the choice back through
// checkedItem. ClickToolbarButton presses the same buttons with click(), so numbered calls and the
// mouse share one path, while negative indexes have their own cases per bar. makeRibbonRowsScroll
// only moves the buttons into scrolling rows, leaving their names and connections intact.
Q_DECLARE_LOGGING_CATEGORY(lcCommands)

namespace {

// The tool bars in the numbering of ClickToolbarButton.
constexpr const char *kToolbars[] = {
    "ToolBarSnap", "ToolBarSelez", "Tool2d",     "Tool3d",      "ToolGruppi", "ToolBMP",   "ToolBar1",    "ToolBarVista",
    "ToolBar_mod", "ToolMisure",   "ToolBarVarie", "ToolAiuto", "ToolVXK",    "ToolBarTop1", "ToolBarTop2", "ToolNRPPLus",
};
// Bounds the bar number before it indexes kToolbars. The position of a name is its number, and
// ClickToolbarButton has special cases for bars 0, 2, 9, 10 and 12, so a name inserted in the
// middle would shift them; new bars belong at the end.
constexpr uint32_t kToolbarCount = sizeof(kToolbars) / sizeof(kToolbars[0]);

// The index of the checked item of a variant menu (the last one when several are), else -1.
int checkedItem(const QMenu *menu)
{
    int checked = -1;
    // actions() lists separators too, so a separator or a reordered item changes the positions
    // that archipbuttClick, CerchiPbuttClick and Quota_buttClick rely on.
    const QList<QAction *> items = menu->actions();
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            checked = static_cast<int>(i);
    return checked;
}

// The clicked item becomes the only checked one of its menu.
void checkOnly(QMenu *menu, QAction *item)
{
    // setChecked does nothing on an action that is not checkable, so the items must be checkable
    // for the choice to be remembered. It does not emit triggered either, so the menu handler that
    // calls this is not entered again.
    for (QAction *a : menu->actions())
        a->setChecked(a == item);
}

// A ribbon row wider than its tab scrolls: an arrow at each end shows while buttons lie beyond
// that end, and a click on it (or the wheel over the row) brings the next buttons into view.
class TRibbonScroller : public QObject
{
public:
    // The scroller is a child of the area and is deleted with it, so the caller keeps no pointer.
    // The area must already hold its widget, because the constructor installs a filter on it.
    TRibbonScroller(QScrollArea *area, QToolButton *back, QToolButton *forward)
        : QObject(area), m_area(area), m_back(back), m_forward(forward)
    {
        area->viewport()->installEventFilter(this);
        // The row is watched as well as the viewport: when its buttons need a different width, the
        // layout request arrives at the row.
        area->widget()->installEventFilter(this);
        QScrollBar *bar = area->horizontalScrollBar();
        // A resize changes the range of the bar and a scroll changes its value; both decide the
        // state of the arrows, so both signals lead to refresh.
        connect(bar, &QScrollBar::rangeChanged, this, [this] { refresh(); });
        connect(bar, &QScrollBar::valueChanged, this, [this] { refresh(); });
        connect(back, &QToolButton::clicked, this, [this] { step(-1); });
        connect(forward, &QToolButton::clicked, this, [this] { step(1); });
        refresh();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A wheel turn over a button or the row travels up to the viewport as long as nothing
        // accepts it, so this one test covers the whole row.
        if (event->type() == QEvent::Wheel && watched == m_area->viewport()) {
            const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
            // A sideways turn takes precedence; otherwise the ordinary vertical turn moves the
            // row. A positive value goes back, so a delta of 120 calls step(-1).
            const int d = delta.x() != 0 ? delta.x() : delta.y();
            if (d != 0)
                step(d > 0 ? -1 : 1);
            // The wheel event is consumed even when its delta is zero, so the scroll area does not
            // scroll by itself on top of the step.
            return true;
        }
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
            refresh();
        // Returning false lets resize, show and layout events go on to the widget, which still has
        // to process them.
        return false;
    }

private:
    void step(int direction)
    {
        QScrollBar *bar = m_area->horizontalScrollBar();
        // Half a visible page per step keeps some buttons in sight as a landmark: a page of 600
        // pixels moves by 300. The lower bound of 1 keeps a tiny page from giving a step of zero,
        // and setValue clamps to the range, so no test for the ends is needed.
        bar->setValue(bar->value() + direction * std::max(bar->pageStep() / 2, 1));
    }
    void refresh()
    {
        const QScrollBar *bar = m_area->horizontalScrollBar();
        // Visibility depends on the range alone, so both arrows come and go together. At an end
        // the arrow is disabled rather than hidden, so the width of the viewport does not change
        // while scrolling.
        const bool scrolls = bar->maximum() > bar->minimum();
        m_back->setVisible(scrolls);
        m_forward->setVisible(scrolls);
        m_back->setEnabled(bar->value() > bar->minimum());
        m_forward->setEnabled(bar->value() < bar->maximum());
    }

    QScrollArea *m_area;
    QToolButton *m_back, *m_forward;
};

} // namespace

// Every button of the ribbon stays reachable when the window is narrower than a tab's row: the
// content of each tab is put in a scroll area of its own, with arrows at its ends while it does
// not fit.
void TFormcad::makeRibbonRowsScroll()
{
    // Each call wraps whatever the tabs hold at that moment, so a second call would put one scroll
    // area inside another.
    QTabWidget *tabs = ui->Pag_Toolbar;
    for (int t = 0; t < tabs->count(); ++t) {
        QWidget *page = tabs->widget(t);
        // The cast gives null for a page without a layout and for one whose layout is not a box;
        // such pages stay as they are, since the stretch and spacing copied below belong to box
        // layouts.
        auto *layout = page ? qobject_cast<QBoxLayout *>(page->layout()) : nullptr;
        if (!layout)
            continue;
        const QString name = page->objectName();
        // The row: what the tab held, laid out as before but keeping the width it needs.
        auto *row = new QWidget;
        row->setObjectName(name + QStringLiteral("_riga"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(layout->contentsMargins());
        rowLayout->setSpacing(layout->spacing());
        // takeAt(0) moves the remaining items down, so the loop keeps reading position 0 until the
        // layout is empty. The stretch is stored in the layout and has to be read before the item
        // leaves it.
        while (layout->count() > 0) {
            const int stretch = layout->stretch(0);
            QLayoutItem *item = layout->takeAt(0);
            if (QWidget *w = item->widget()) {
                // takeAt hands the item over to the caller. For a widget it is only a wrapper, and
                // addWidget makes a new one, so the old one is deleted while the widget lives on
                // as a child of the row.
                delete item;
                QSizePolicy policy = w->sizePolicy();
                // A widget with the Ignored policy adds nothing to the minimum width of the row
                // and could be squeezed away. With Preferred its minimum size hint counts, which
                // makes the row overflow and scroll instead.
                if (policy.horizontalPolicy() == QSizePolicy::Ignored)
                    policy.setHorizontalPolicy(QSizePolicy::Preferred);
                w->setSizePolicy(policy);
                rowLayout->addWidget(w, stretch);
            } else {
                // An item without a widget, such as a spacer, moves over as it is, and rowLayout
                // becomes its owner.
                rowLayout->addItem(item);
            }
        }
        const auto arrow = [&](Qt::ArrowType type, const char *suffix, const char *hint) {
            auto *b = new QToolButton(page);
            b->setObjectName(name + QString::fromLatin1(suffix));
            b->setArrowType(type);
            b->setAutoRaise(true);
            // Auto-repeat emits clicked again and again while the arrow is held down, so the row
            // keeps scrolling.
            b->setAutoRepeat(true);
            // A click on an arrow leaves the keyboard focus where it was, so typing is not
            // interrupted.
            b->setFocusPolicy(Qt::NoFocus);
            b->setToolTip(TranslateText(QString::fromLatin1(hint)));
            b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
            return b;
        };
        QToolButton *back = arrow(Qt::LeftArrow, "_indietro", "Pulsanti precedenti");
        QToolButton *forward = arrow(Qt::RightArrow, "_avanti", "Pulsanti successivi");
        auto *area = new QScrollArea(page);
        area->setObjectName(name + QStringLiteral("_area"));
        area->setFrameShape(QFrame::NoFrame);
        // The bar is hidden but still keeps range and value, which TRibbonScroller reads and sets.
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The area stretches the row to the viewport while it fits, but not below the minimum
        // width of the row. The excess is what gives the scroll bar a range and so brings up the
        // arrows.
        area->setWidgetResizable(true);
        area->setFocusPolicy(Qt::NoFocus);
        area->setWidget(row);
        // This has to follow setWidget, which turns the automatic background fill of its widget
        // on.
        row->setAutoFillBackground(false);
        area->viewport()->setAutoFillBackground(false);
        layout->setSpacing(0);
        layout->addWidget(back);
        layout->addWidget(area, 1);
        layout->addWidget(forward);
        new TRibbonScroller(area, back, forward);
    }
}

// The controls of a tool bar in index order: every widget of its layout (buttons, separators,
// spin edits, hidden ones too); the spacer that closes a bar is not a control.
static QList<QWidget *> toolbarControls(QWidget *bar)
{
    // An index is the place of a widget among the widgets of the layout: button, spacer, button
    // gives 0 and 1. Moving or inserting a widget in the form therefore changes the numbers that
    // callers use. A null bar, or one without a layout, gives an empty list.
    QList<QWidget *> controls;
    if (QLayout *layout = bar ? bar->layout() : nullptr)
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget *w = layout->itemAt(i)->widget())
                controls.append(w);
    return controls;
}

// The first entry that contains the word wins, so a word present in two entries runs the earlier
// one. Ran means only that the routine was called; nothing is taken over from the routine itself.
TDispatchResult TFormcad::RunCommandWord(const QString &word)
{
    for (const TCommandWord &c : commandTable()) {
        if (!c.words.contains(word))
            continue;
        // An entry without a routine is a known word that cannot run. It is reported with the
        // routine's name, whereas a word found nowhere goes to notAvailable after the loop; the
        // caller gets the same result for both.
        if (!c.run) {
            commandNotAvailable(word, QString::fromLatin1(c.routine));
            return TDispatchResult::NotAvailable;
        }
        qCInfo(lcCommands).noquote() << word << "->" << c.routine;
        (this->*c.run)();
        return TDispatchResult::Ran;
    }
    notAvailable(word);
    return TDispatchResult::NotAvailable;
}

void TFormcad::bindToolbars()
{
    // Buttons that run a command word, as typing it does.
    static const struct {
        // Both strings must match exactly: the object name of the button, and a word of
        // commandTable. The word is looked up only at the click, so a misspelt one shows up when
        // the button is pressed, not at start.
        const char *button;
        const char *word;
    } words[] = {
        {"LineaButt", "LINE"},           {"polibutt", "PLINE"},
        {"buttHermite", "HSPLINE"},      {"ButtBSpline", "SPLINE"},
        {"quadbutt", "RECTANGLE"},       {"quadpienobutt", "RETTANGLEFILL"},
        {"butt_rett_diagonale", "RETTANGOLORUOTATO"},
        {"polgono_vuoto_butt", "POLYGON"}, {"poligo_pieni_butt", "POLYG"},
        {"Testobutt", "TEXT"},           {"riempi_sel_butt", "HATCH"},
        {"SquadroButt", "SQUARE"},       {"Butt_reticolo", "RETICOLO"},
        {"NodoButt", "POINT"},           {"butt_DividiNodi", "DIVIDE"},
        {"butt_quotaAngolare", "DIMANGLE"}, {"butt_solid", "SOLID"},
        {"butt_ELLISST", "ELLIPSE"},     {"Butt_Ellisse5P", "ELLISSE5P"},
        {"Butt_reticolo_2", "GRIGLIAXY"}, {"face_3d_butt", "3DFACE"},
        {"Solid_rot_butt", "REVSURF"},   {"Butt_Gruppo", "GROUP"},
        {"Butt_Blocco", "BLOCK"},        {"Butt_Inser_Blocco", "INSERT"},
        {"CopiaClipButt", "COPYCLIP"},   {"butt_stampa", "PRINT"},
        {"buttCopia", "COPIACLIPSELEZIONE"}, {"butt_incolla", "INCOLLACLIPB"},
        {"Cancellabutt", "ERASE"},       {"mod_dim_Text_butt", "DIMTEXT"},
        {"ButtModPropEntita", "PROPERTIES"}, {"Trasla_but", "MOVE"},
        {"Ruota_butt", "ROTATE"},        {"Scala_sel_butt", "SCALE"},
        {"Specchia_sel_butt1", "MIRROR"}, {"Copia_sel_butt1", "COPY"},
        {"mod_text_butt", "DDEDIT"},     {"Spezzabutt", "TRIMALL"},
        {"taglia_butt", "TRIM"},         {"copia_paral_butt", "OFFSET"},
        {"raccordo_butt", "FILLET"},     {"Butt_Cimatura", "CHAMFER"},
        {"Estendi_butt", "EXTEND"},      {"Strech_butt", "STRETCH"},
        {"Butt2D", "FLAT2D"},            {"butt_esplodi", "EXPLODE"},
        {"Butt_Serie", "ARRAY"},         {"butt_editPoli", "PEDIT"},
        {"butt_HiddenLine", "HIDE"},     {"Butt_copiaProprieta", "COPYPROP"},
        {"Misura_dist_butt", "DIST"},    {"misura_area_butt", "AREA"},
        {"Layersbutt", "LAYER"},         {"Variabilibutt", "SETVAR"},
        {"butt_infoSys", "SYSINFO"},     {"Ridisegnabutt", "RIDISEGNA"},
        {"Panbutt", "PAN"},              {"Butt_UNDO", "U"},
        {"Butt_Inerzia_Sezioni", "INERZIE"},
    };
    for (const auto &w : words) {
        // findChild searches all levels below the window, so a button is found whether or not it
        // has been moved into a scrolling row.
        auto *button = findChild<QToolButton *>(QString::fromLatin1(w.button));
        const QString word = QString::fromLatin1(w.word);
        // The word is captured by value because the handler runs long after this pass of the loop
        // has ended.
        connectHandler(button, &QToolButton::clicked, this, [this, word] { RunCommandWord(word); });
    }

    // Buttons that run a routine of the window with no word of its own.
    static const struct {
        const char *button;
        void (TFormcad::*run)();
    } routines[] = {
        {"triang_3d_butt", &TFormcad::Command3DFace3}, {"Zoomex", &TFormcad::ZoomExtentsCommand},
        {"Poligono_butt", &TFormcad::CommandPolySurface}, {"Estrudi_butt", &TFormcad::CommandExtrude},
        {"Zoom_in_butt", &TFormcad::ZoomInCommand},    {"Zoom_Out_butt", &TFormcad::ZoomOutCommand},
        {"ZoomWbutt", &TFormcad::ZoomWindow},          {"ButtZoomprec", &TFormcad::ZoomPreviousCommand},
        {"Chiudibutt", &TFormcad::ChiudibuttClick},    {"butt_sel_intersezione", &TFormcad::butt_sel_intersezioneClick},
        {"archipbutt", &TFormcad::archipbuttClick},    {"Quota_butt", &TFormcad::Quota_buttClick},
        {"Butt_mostra_blocchi", &TFormcad::ShowSymbolWindow}, {"Butt_Inser_BloccoDXF", &TFormcad::CommandInsertDxfBlock},
        {"butt_SimboliAppicativoNRP", &TFormcad::butt_SimboliAppicativoNRPClick},
        {"Misura_ang_butt", &TFormcad::CommandMeasureAngle}, {"misura_poligo_butt", &TFormcad::CommandPerimeter},
        {"Misura_arco_butt", &TFormcad::CommandArcLength}, {"Misura_segm_circ_butt", &TFormcad::CommandArcSegmentArea},
        {"Misura_Circonf_butt", &TFormcad::CommandCircumference}, {"Misura_area_cerchio_butt", &TFormcad::CommandCircleArea},
        {"invia_prop_entita_butt", &TFormcad::CommandMeasureEntities},
    };
    for (const auto &r : routines) {
        auto *button = findChild<QToolButton *>(QString::fromLatin1(r.button));
        // A copy of the member pointer goes into the handler, so the handler does not depend on
        // the loop variable.
        const auto run = r.run;
        connectHandler(button, &QToolButton::clicked, this, [this, run] { (this->*run)(); });
    }

    // The file buttons tell the client when they replaced the drawing.
    connectHandler(ui->NuovoButt, &QToolButton::clicked, this, [this] { NuovoButtClick(true); });
    connectHandler(ui->Apributt, &QToolButton::clicked, this, [this] { ApributtClick(true); });
    // Here the argument is what separates two buttons that share one routine: false from
    // Salvabutt, true from ExportFilebutt.
    connectHandler(ui->Salvabutt, &QToolButton::clicked, this, [this] { SalvabuttClick(false); });
    connectHandler(ui->ExportFilebutt, &QToolButton::clicked, this, [this] { SalvabuttClick(true); });
    connectHandler(ui->InsertFilebutt, &QToolButton::clicked, this, [this] { InsertFilebuttClick(true); });
    connectHandler(ui->ApributtDXF_OLD_Proto, &QToolButton::clicked, this, [this] { ApributtDXF_OLD_ProtoClick(true); });

    // Both buttons run the same word, so BxHMode is what tells them apart and has to be set before
    // the command starts. Nothing here sets it back afterwards.
    connectHandler(ui->Butt_rett_ruotato_centro, &QToolButton::clicked, this, [this] {
        BxHMode = 1;
        RunCommandWord(QStringLiteral("RETTANGOLOBXH"));
    });
    connectHandler(ui->Butt_rett_ruotato_Spig, &QToolButton::clicked, this, [this] {
        BxHMode = 0;
        RunCommandWord(QStringLiteral("RETTANGOLOBXH"));
    });
    // The button is passed along because one routine serves both circle buttons and chooses the
    // menu and the fill from it.
    connectHandler(ui->CerchiPbutt, &QToolButton::clicked, this, [this] { CerchiPbuttClick(ui->CerchiPbutt); });
    connectHandler(ui->Cerchiopienobutt, &QToolButton::clicked, this, [this] { CerchiPbuttClick(ui->Cerchiopienobutt); });
    connectHandler(ui->ScalaVista_butt, &QToolButton::clicked, this, &TFormcad::ZoomScaleCommand);
    // The structural tab's insert-block button is the groups tab's.
    connectHandler(ui->Butt_inserBlocchiDXF_NRP, &QToolButton::clicked, ui->Butt_Inser_BloccoDXF, &QToolButton::click);

    // The variant menus: the clicked item is the only one checked, then the main button runs.
    const struct {
        // This table is not static like the ones above: it holds pointers into the form of this
        // particular window.
        QMenu *menu;
        QToolButton *button;
    } variants[] = {
        {ui->Menu_Archi, ui->archipbutt},
        {ui->menu_Cerchi, ui->CerchiPbutt},
        {ui->menu_CerchiPieni, ui->Cerchiopienobutt},
        {ui->menu_quote, ui->Quota_butt},
    };
    for (const auto &v : variants) {
        v.button->setMenu(v.menu);
        // In this mode a click on the body of the button runs the current variant, and only the
        // arrow beside it opens the menu.
        v.button->setPopupMode(QToolButton::MenuButtonPopup);
        // Copied out of the table because variants is a local array and is gone by the time an
        // item is picked.
        QMenu *menu = v.menu;
        QToolButton *button = v.button;
        connectHandler(menu, &QMenu::triggered, this, [menu, button](QAction *item) {
            // The check must be set first: click() runs the button's handler at once, and that
            // handler asks checkedItem which variant to start.
            checkOnly(menu, item);
            button->click();
        });
    }

    connectHandler(ui->SaveBMPbutt, &QToolButton::clicked, this, [this] { SaveBMPbuttClick(); });
    connectHandler(ui->Shadebutt, &QToolButton::clicked, this, [this] { ShadebuttClick(); });
    // Section contours and the signals that ask the client to export sections.
    connectHandler(ui->buttContornoSezVXK, &QToolButton::clicked, this, [this] { CommandSectionContour(); });
    connectHandler(ui->Butt_Vxk_DXFsezioni, &QToolButton::clicked, this, [this] { SignalSectionDxfExport(); });
    connectHandler(ui->Butt_CalcolaExpVxkSezioni, &QToolButton::clicked, this, [this] { SignalSectionProperties(); });
    // The structural program's exchange.
    connectHandler(ui->VXKfili_but, &QToolButton::clicked, this, [this] { VXKfili_butClick(); });
    connectHandler(ui->VXKinDXF3d, &QToolButton::clicked, this, [this] { VXKinDXF3dClick(); });
    connectHandler(ui->VXKexpDXF3d, &QToolButton::clicked, this, [this] { VXKexpDXF3dClick(); });
    connectHandler(ui->VXK_SubexpDXF3d, &QToolButton::clicked, this, [this] { CommandExportSubstructure(); });
    connectHandler(ui->buttVXKparam, &QToolButton::clicked, this, [this] { buttVXKparamClick(); });
    connectHandler(ui->Butt_Vxk_sezioni, &QToolButton::clicked, this, [this] { CommandExportSection(); });
    connectHandler(ui->buttEsportaCorpiRigidiSLQ, &QToolButton::clicked, this, [this] { CommandExportRigidBody(); });
}

void TFormcad::archipbuttClick()
{
    // Only the second item, position 1, means the centre variant. Any other result, including -1
    // for nothing checked, starts the three-point arc.
    if (checkedItem(ui->Menu_Archi) == 1)
        CommandArcCentre();
    else
        CommandArc3P();
}

void TFormcad::CerchiPbuttClick(QToolButton *sender)
{
    const bool filled = sender == ui->Cerchiopienobutt;
    // The fill is set at every click, so a plain circle drawn after a filled one switches it off
    // again. With Cerchiopienobutt and its second item checked, FillNewFaces becomes 1,
    // checkedItem gives 1 and CommandCircleCentre starts.
    m_engine->FillNewFaces = filled ? 1 : 0;
    switch (checkedItem(filled ? ui->menu_CerchiPieni : ui->menu_Cerchi)) {
    case 0:
        CommandCircle3P();
        break;
    case 1:
        CommandCircleCentre();
        break;
    // With no item checked the value is -1 and no command starts.
    default:
        break;
    }
}

void TFormcad::Quota_buttClick()
{
    const int style = checkedItem(ui->menu_quote);
    // The menu position itself is stored as the arrow kind, so the order of the items in
    // menu_quote must follow the numbering of DimArrowKind. With nothing checked the engine keeps
    // the kind it had.
    if (style >= 0)
        m_engine->DimArrowKind = style;
    RunCommandWord(QStringLiteral("DIM"));
}

void TFormcad::butt_sel_intersezioneClick()
{
    // A running step has to go on, so it is handed a key instead of being reset. Only when no
    // input is active does the button reset the input and start a crossing selection of its own.
    if (m_inputActive) {
        // The running step takes the key of its crossing window.
        int key = 67;
        Edit_INPUTKeyDown(key, 0);
        return;
    }
    ResetInput();
    m_selectionStep = 1;
    StartCrossingSelection();
}

// Changes only how the buttons look: setChecked does not emit clicked, so handlers bound to
// clicked do not run. An index outside the bar, such as -1, leaves the checkable buttons released.
void TFormcad::PressViewButton(int index)
{
    const QList<QWidget *> controls = toolbarControls(ui->ToolBarVista);
    for (QWidget *w : controls) {
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // The group would keep its pressed button: released one by one outside it.
            const bool exclusive = b->autoExclusive();
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(exclusive);
        }
    }
    // The index counts separators and other controls too, so the position may hold something that
    // is not a checkable button; in that case nothing is pressed.
    if (index >= 0 && index < controls.size())
        if (auto *b = qobject_cast<QAbstractButton *>(controls[index]); b && b->isCheckable())
            b->setChecked(true);
}

// hint is cleared first and then receives the tool tip or menu text of what was used; cases that
// have none leave it empty. An unknown bar or an index past the last control throws, while a
// negative index without a case of its own is ignored.
void TFormcad::ClickToolbarButton(uint32_t toolbar, int32_t index, QString &hint)
{
    hint.clear();
    QWidget *bar = toolbar < kToolbarCount ? findChild<QWidget *>(QString::fromLatin1(kToolbars[toolbar])) : nullptr;
    // Handled before the test on bar, so this call works even when findChild has found no such
    // tool bar.
    if (toolbar == 12 && index == -10) {
        CommandSectionContourToClient();
        return;
    }
    if (!bar)
        throw drawing::EPlotraException(TranslateText(QStringLiteral("La toolbar non esiste indice")) + QStringLiteral(" : ") +
                                        QString::number(toolbar));
    const QList<QWidget *> controls = toolbarControls(bar);
    // Only non-negative indexes are positions. With 8 controls 7 passes and 8 throws, while -3
    // passes on to the special cases below.
    if (index >= 0 && index >= controls.size())
        throw drawing::EPlotraException(TranslateText(QStringLiteral("Il bottone : ")) + QString::number(index) +
                                        TranslateText(QStringLiteral(" della toolbar  : ")) + QString::number(toolbar) +
                                        TranslateText(QStringLiteral("  no esiste")));
    // Indexes 9 and -9 press the same button and differ in the switches set beforehand: 9 selects
    // area, -9 selects perimeter and is then rewritten as 9 for the click below.
    if (toolbar == 9 && index == 9) {
        ui->Area_on_off_butt->setChecked(true);
        ui->Perim_on_off_butt->setChecked(false);
    } else if (toolbar == 9 && index == -9) {
        ui->Perim_on_off_butt->setChecked(true);
        ui->Area_on_off_butt->setChecked(false);
        index = 9;
    }
    if (index >= 0) {
        QWidget *control = controls[index];
        // Controls that are not buttons, such as separators and spin edits, still return their
        // tool tip but nothing is pressed. click() also has no effect on a disabled button.
        hint = control->toolTip();
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            button->click();
        return;
    }
    if (toolbar == 2) {
        QAction *const items[] = {ui->MenuARCHI3p,     ui->MenuARCHICentro,      ui->CerchioTrepunti,
                                  ui->CerchioCentroRaggio, ui->CerchioTrepuntiPieno, ui->CerchioCentroRaggioPieno};
        if (index >= -6) {
            // The negative index counts from 1: -1 gives items[0] and -6 gives items[5]. A lower
            // index returns with an empty hint.
            QAction *item = items[-index - 1];
            hint = item->text();
            // trigger() makes the menu of the action emit triggered as a mouse pick does, so for
            // the variant menus the handler from bindToolbars checks the item and clicks the main
            // button.
            item->trigger();
        }
        return;
    }
    if (toolbar == 10) {
        // The colour items, the coordinate hint and the guide entities.
        QAction *item = nullptr;
        switch (index) {
        case -1:
            item = settingsItem("colormenu", "Sfondo");
            break;
        case -2:
            item = settingsItem("colormenu", "griglia");
            break;
        case -3:
            item = settingsItem("PopMenuOpzioniUtente", "Hintdellecoordinate1");
            break;
        case -9:
        case -10:
            item = settingsItem("PopMenuOpzioniUtente", "Visualizzaentitaguida1");
            // -9 switches on and -10 switches off. The state is set outright instead of through
            // trigger(), which would flip a checkable item, so repeating the call changes nothing
            // more.
            CadDisplaySettings().cfg_VisualizzaEntitaGuida = index == -9;
            item->setChecked(index == -9);
            hint = item->text();
            return;
        default:
            return;
        }
        hint = item->text();
        item->trigger();
        return;
    }
    if (toolbar == 0) {
        switch (index) {
        case -1:
            // -1 clears both bits and -2 sets 0x4 and clears 0x8, leaving the other flags alone:
            // from 0x9 the first gives 0x1 and the second 0x5. Only -1 also sets DefaultZ to zero.
            // The combo box is moved along to show the same mode.
            m_engine->SnapFlags &= ~(0x4 | 0x8);
            m_engine->DefaultZ = 0;
            ui->SceltaSnapZ->setCurrentIndex(0);
            hint = QStringLiteral("2D");
            break;
        case -2:
            m_engine->SnapFlags = (m_engine->SnapFlags | 0x4) & ~0x8;
            ui->SceltaSnapZ->setCurrentIndex(1);
            hint = QStringLiteral("3D");
            break;
        case -3:
            ChooseZSnap(0);
            break;
        case -4:
            ChooseZSnap(1);
            break;
        case -5:
            CommandOrthoAxis();
            break;
        case -6:
            PrintCommandLine(QStringLiteral("Command :Disattivato Asse snap ORTO "));
            m_engine->ResetOrthoAxis();
            break;
        default:
            break;
        }
    }
}

} // namespace kelvast
