// Settings commands: the drawing modes the command line switches, layers, the window copy,
// printer set-up and printing, hidden lines, memory and system information, the colours, the
// default font and the user's options.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/window/D_layer.h"
#include "cadserver/window/D_lung.h"
#include "cadserver/window/Fomcad_p.h"
#include "cadserver/window/Hint_MESSaggi.h"
#include "cadserver/window/d_ListaVFilesDXF.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_utility.h"
#include "drawing/core/inizializzaCad.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <array>
#include <cstdlib>
#include <malloc.h>

namespace kelvast {

using drawing::CadDisplaySettings;
using drawing::TranslateText;
using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

namespace {

// Carries out the settings commands and buttons, which change fields of the engine, the form or
// the shared CadDisplaySettings and, where the picture depends on them, redraw it. bindSettings
// has to run first: it creates the menu items that are absent and connects them, and the click
// handlers later look them up by name without testing for null. The layer command edits the
// engine's own table and compares it with an earlier copy to decide whether the drawing was
// modified. Long operations hold a TBusy guard for the hourglass.
QString prompt(const char *word, const char *separator)
{
    return TranslateText(QString::fromUtf8(word)) + QString::fromLatin1(separator);
}

QString translated(const char *text)
{
    return TranslateText(QString::fromUtf8(text));
}

// A colour of the settings (0x00BBGGRR) from a chosen one.
int32_t windowsColour(const QColor &c)
{
    // Red goes in the low byte and the alpha is dropped: red 255, green 128, blue 0 gives
    // 0x0080FF, or 33023.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The hourglass for the life of the guard.
struct TBusy {
    TBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusy() { QApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors, so guards may be nested. A copied guard would restore twice and
    // take away a cursor set by someone else.
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;
};

// The bottom bar's layer list: the state lamp, a stroke of the layer's pen and a swatch of its
// fill before each name.
class TLayerListItems : public QStyledItemDelegate
{
public:
    TLayerListItems(QObject *parent, TFormcad &form) : QStyledItemDelegate(parent), m_form(form) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The row is used directly as the index in the layer table, so the list has to be filled
        // in table order.
        const int row = index.row();
        const Tcadeng &engine = m_form.Engine();
        // A row outside 0 to 999, or an engine without a table, draws nothing instead of reading
        // past the layers.
        if (row < 0 || row >= 1000 || !engine.Layers)
            return;
        const drawing::TLayerRecord &layer = (*engine.Layers)[size_t(row)];
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        // The same painter goes on to the other rows, so the pen and brush changed below have to
        // be put back by restore.
        p->save();
        p->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
        p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        // The name starts 70 pixels in. The symbols before it end at 14 + 44 = 58, which leaves a
        // gap of 12.
        p->drawText(QRect(r.left() + 70, r.top(), r.width() - 70, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data().toString());
        // The state: green when the layer is on, red when off.
        constexpr int kImage = 14;
        const QRect lamp(r.left() + 1, r.top() + (r.height() - kImage) / 2, kImage - 2, kImage - 2);
        p->setPen(Qt::black);
        p->setBrush(layer.visible() ? QColor(0x00, 0xC0, 0x00) : QColor(0xE0, 0x00, 0x00));
        p->drawEllipse(lamp);
        const int middle = r.top() + r.height() / 2;
        p->setPen(LayerPen(layer));
        p->setBrush(LayerBrush(layer));
        // The stroke runs from 17 to 41 pixels after the left edge, in the layer's own colour,
        // style and width.
        p->drawLine(r.left() + kImage + 3, middle, r.left() + kImage + 27, middle);
        // Only the pen changes here: the layer's brush is still set and fills the swatch, which
        // gets a plain black outline whatever the layer's pen.
        p->setPen(QPen(Qt::black, 1, Qt::SolidLine));
        p->drawRect(QRect(QPoint(r.left() + kImage + 30, r.top() + 2), QPoint(r.left() + kImage + 44, r.bottom() - 2)));
        p->restore();
    }

private:
    // Held by reference, so the form has to outlive the delegate.
    TFormcad &m_form;
};

} // namespace

void TFormcad::SetCircles3D()
{
    m_engine->Circles3D = 1;
    PrintCommandLine(QStringLiteral("Command :ModoCerchio3D"));
    PrintCommandPrompt();
}

void TFormcad::SetCircles2D()
{
    m_engine->Circles3D = 0;
    PrintCommandLine(QStringLiteral("Command :ModoCerchio2D"));
    PrintCommandPrompt();
}

void TFormcad::SetSnapFilter(uint32_t kind)
{
    // Client kinds 1 to 12 in order: node, intersection, end point, perpendicular, nearest,
    // midpoint, dynamic, centre, tangent, virtual intersection, axis-parallel virtual
    // intersection, extension.
    static constexpr std::array<uint32_t, 13> kBits = {0,      0x40,   0x80,    0x100,   0x200,   0x400,  0x800,
                                                       0x1000, 0x2000, 0x4000, 0x20000, 0x40000, 0x10000};
    // Kinds above 12 are ignored. Kind 0 is accepted and adds no bit, which brings back the
    // initial flags.
    if (kind >= kBits.size())
        return;
    // Built from the initial flags and not from the current ones, so filters replace each other.
    // Kind 1 followed by kind 3 leaves 0x100 set, and 0x40 goes unless the initial flags hold it.
    m_engine->SnapFlags = static_cast<int32_t>(m_initialSnapFlags | kBits[kind]);
}

// --- layers ------------------------------------------------------------------------------------

namespace {

// Two tables that draw and name every layer alike (the bytes past a name's length and a state
// stored as another non-zero value than 1 are no change of the user's).
bool sameLayers(const drawing::TLayerTable &a, const drawing::TLayerTable &b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        const drawing::TLayerRecord &x = a[i], &y = b[i];
        // These are the fields that count as a change. One added to the layer record has to be
        // compared here too, or editing it alone would not mark the drawing as modified.
        if (x.name() != y.name() || x.penColour() != y.penColour() || x.penStyle() != y.penStyle() || x.penWidth() != y.penWidth()
            || x.brushColour() != y.brushColour() || x.brushStyle() != y.brushStyle() || (x.visible() != 0) != (y.visible() != 0))
            return false;
    }
    return true;
}

} // namespace

void TFormcad::CommandLayer()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command:LAYER"));
    {
        // A full copy, taken before the dialog receives a pointer to the engine's own table; a
        // reference would compare the table with itself.
        const drawing::TLayerTable before = *m_engine->Layers;
        TDialogoLayer dialog(this, m_engine->Layers.get());
        m_engine->GetUsedLayers(dialog.UsedLayers());
        dialog.FillGrid();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        platform::dialogs::execDialog(dialog);
        // However the dialog was closed.
        dialog.ReadBack();
        // The layer table is saved with the drawing: a change made here is the user's work on
        // it, to be asked about before the drawing goes.
        if (!sameLayers(before, *m_engine->Layers))
            m_engine->Modified = 1;
    }
    {
        // By now the dialog is destroyed, and the hourglass lasts for this block alone. Visibility
        // is applied before the redraw so that the picture shows the new layer states.
        TBusy busy;
        fillLayerList();
        m_engine->ApplyLayerVisibility();
        m_engine->Redraw(true);
        updateSurface(QRect());
        PrintCommandPrompt();
    }
    PrintCommandPrompt();
}

// --- the window copy -----------------------------------------------------------------------------

void TFormcad::CommandCopyClip()
{
    AbortCommand();
    m_snapActive = 0;
    PrintCommandLine(QStringLiteral("Command:COPYCLIP"));
    PushPrompt(prompt("Primo angolo finestra", " :"));
    PushPrompt(prompt("Secondo angolo finestra", " :"));
    StartInput(rbRectangle, 2);
    TDialogo_misura *copy = newMeasure(translated("Copia immagine") + QStringLiteral(" OK"), m_engine->DimScale);
    copy->MonochromeCopy = m_printBlackWhite;
    // The handler may outlive the measure window. QPointer turns null when the window is deleted,
    // and later points are then ignored.
    const QPointer<TDialogo_misura> measure = copy;
    m_pointAction = [measure](const TRpoint &reference, const TRpoint &point, int n) {
        if (measure)
            measure->CopyWindowMetafile(reference, point, n);
    };
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    // With this option, ending the rectangle also writes the drawing to files. CopyVectorsViaFiles
    // gets no corners: the exports are given the engine, not the picked window.
    if (m_vectorCopyViaFile)
        m_endAction = [this] { CopyVectorsViaFiles(); };
}

void TFormcad::CopyVectorsViaFiles()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    TBusy busy;
    // Both copies are exports: the drawing keeps its records, undo levels, view and modified
    // flag, and the running work of the user is not ended.
    m_engine->MeasureDrawing();
    // Folder and name are joined as plain text, so the folder has to end with a separator already:
    // "data/" gives "data/_COPYVETT2DNRP.DIS", while "data" would become part of the file name.
    const QString base = m_structuralDataFolder + QStringLiteral("_COPYVETT2DNRP");
    ExportDrawingCopy(*m_engine, base + QStringLiteral(".DIS"));
    ExportDrawingCopy(*m_engine, base + QStringLiteral(".dxf"));
}

// --- hidden lines, memory, system information ------------------------------------------------------

void TFormcad::CommandHide()
{
    const QString question = translated("Stai trasformando irreversibilmente il disegno in un disegno 2D;") + u'\n' +
                             translated("Vuoi continuare ?");
    // Asked before AbortCommand, so any answer but Yes leaves the running command as it was.
    if (dialogs::messageBox(this, question, windowTitle(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No) != dialogs::Yes)
        return;
    AbortCommand();
    TBusy busy;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    PrintCommandLine(QStringLiteral("Command:HIDE"));
    RemoveHiddenLines(-1);
    PrintCommandPrompt();
    PressViewButton(0); // the plan view
}

QStringList TFormcad::SystemInfoLines() const
{
    int32_t entities = 0, background = 0, undoLevels = 0, undoRecords = 0;
    m_engine->GetMemoryStats(entities, background, undoLevels, undoRecords);
    // The heap: what it took from the system, and what of it is handed out.
    const struct mallinfo2 heap = mallinfo2();
    // Blocks that malloc maps directly are counted in hblkhd, outside both arena and uordblks, so
    // they are added to both sums. With arena 300, uordblks 200 and hblkhd 50 the figures are 350
    // taken and 250 in use.
    const uint64_t addressSpace = heap.arena + heap.hblkhd;
    const uint64_t allocated = heap.uordblks + heap.hblkhd;
    // The divisions are between integers and round down, so 1.9 Mb is shown as 1.
    constexpr uint64_t kMb = 1048576;
    return {
        translated("Numero entita in uso") + u':' + QString::number(entities),
        translated("Numero entita in uso non modificabili") + u':' + QString::number(background),
        translated("Numero livelli UNDO attivi") + u':' + QString::number(undoLevels),
        translated("Numero entita UNDO in uso") + QStringLiteral(" :") + QString::number(undoRecords),
        translated("Memoria in uso Mb") + QStringLiteral(" : ") + QString::number(addressSpace / kMb),
        translated("Memoria allocata Mb") + QStringLiteral(" : ") + QString::number(allocated / kMb),
        translated("Memoria fisica Mb") + QStringLiteral(" : ") + QString::number(drawing::TotalPhysicalMemory() / kMb),
        translated("Percentuale uso Swap file %") + QStringLiteral(" : ") + QString::number(drawing::MemoryLoadPercent()),
    };
}

void TFormcad::CommandSysInfo()
{
    if (!m_engine->DrawingOpen)
        return;
    const QString text = translated("INFORMAZIONI DI SISTEMA") + u'\n' + SystemInfoLines().join(u'\n');
    dialogs::messageBox(this, text, windowTitle(), dialogs::Icon::Information, dialogs::Ok);
    PrintCommandPrompt();
}

void TFormcad::CommandPurge()
{
    // Tested here as well as in CommandSysInfo: the return there leaves only that function, and
    // the purge question would still appear with no drawing open.
    if (!m_engine->DrawingOpen)
        return;
    // The user sees the entity, undo and memory figures before being asked to give up the undo
    // levels.
    CommandSysInfo();
    // Only a Yes purges: a box closed any other way keeps the undo levels.
    if (dialogs::messageBox(this,
                            translated("La compattazione della memoria rende definitive le modifiche sul disegno; vuoi continuare ?"),
                            windowTitle(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No) != dialogs::Yes)
        return;
    m_engine->Purge();
    PrintCommandPrompt();
}

// --- colours, font, options ------------------------------------------------------------------------

void TFormcad::SetBlackBackground(bool black)
{
    m_backgroundColour = black ? 0 : 0xFFFFFF;
    ui->HintCoordinate->setStyleSheet(black ? QStringLiteral("color: #FFFFFF;") : QStringLiteral("color: #000000;"));
    m_rubberColour = 0;
    // The bitwise complement of the background, so it has to follow the assignment above: black 0
    // gives 0xFFFFFFFF, white 0xFFFFFF gives 0xFF000000.
    m_xorColour = ~m_backgroundColour;
    // The engine paints the surface's background: the next redraw shows the new one.
    m_engine->BackgroundColour = m_backgroundColour;
}

void TFormcad::HideTopArea()
{
    ui->PannelTopArea->hide();
}

void TFormcad::SetEditTabEnabled(bool enabled)
{
    // findChildren searches at every depth, so buttons inside nested panels are switched too.
    // Other kinds of widget keep their state.
    for (QToolButton *b : ui->ToolBar_mod->findChildren<QToolButton *>())
        b->setEnabled(enabled);
}

// Returns null when the menu or the item does not exist. Callers use the result directly, relying
// on bindSettings having created both.
QAction *TFormcad::settingsItem(const char *menu, const char *item) const
{
    auto *m = findChild<QMenu *>(QString::fromLatin1(menu));
    QAction *found = m ? m->findChild<QAction *>(QString::fromLatin1(item)) : nullptr;
    // An action can be listed in a menu while another object owns it, as a form file may arrange.
    // It is then no child of the menu, and only the menu's action list finds it.
    if (!found)
        for (QAction *a : m ? m->actions() : QList<QAction *>())
            if (a->objectName() == QLatin1String(item))
                found = a;
    return found;
}

void TFormcad::bindSettings()
{
    // The colour menu and the options menu of the format tab (made here when the form file
    // does not hold them).
    const struct {
        const char *menu;
        std::initializer_list<std::pair<const char *, const char *>> items;
    } menus[] = {
        {"colormenu", {{"Sfondo", "sfondo"}, {"griglia", "griglia"}}},
        {"PopMenuOpzioniUtente",
         {{"Hintdellecoordinate1", "Visualizza coordinate"},
          {"VisualizzaAssi1", "VisualizzaAssi"},
          {"Visualizzaentitaguida1", "Visualizza entita guida"}}},
    };
    for (const auto &m : menus) {
        auto *menu = findChild<QMenu *>(QString::fromLatin1(m.menu));
        if (!menu) {
            menu = new QMenu(this);
            menu->setObjectName(QString::fromLatin1(m.menu));
        }
        for (const auto &[name, caption] : m.items) {
            // An item that the form already holds keeps its caption and place; adding it again
            // would show it twice.
            if (settingsItem(m.menu, name))
                continue;
            QAction *a = menu->addAction(QString::fromUtf8(caption));
            a->setObjectName(QString::fromLatin1(name));
        }
    }
    // Done for items from the form and for those made above alike, since an action has to be
    // checkable for its tick to show.
    for (const char *option : {"Hintdellecoordinate1", "VisualizzaAssi1", "Visualizzaentitaguida1"})
        settingsItem("PopMenuOpzioniUtente", option)->setCheckable(true);

    const struct {
        const char *menu, *item;
        void (TFormcad::*run)();
    } items[] = {
        {"colormenu", "Sfondo", &TFormcad::SfondoClick},
        {"colormenu", "griglia", &TFormcad::grigliaClick},
        {"PopMenuOpzioniUtente", "Hintdellecoordinate1", &TFormcad::Hintdellecoordinate1Click},
        {"PopMenuOpzioniUtente", "VisualizzaAssi1", &TFormcad::VisualizzaAssi1Click},
        {"PopMenuOpzioniUtente", "Visualizzaentitaguida1", &TFormcad::Visualizzaentitaguida1Click},
    };
    for (const auto &i : items) {
        // The member pointer is copied so that the lambda keeps its own value. The table and the
        // loop variable are gone once this function returns, long before a click.
        const auto run = i.run;
        // Qt emits triggered when the user chooses an item but not on setChecked, so the handlers
        // can set ticks without calling themselves again.
        connectHandler(settingsItem(i.menu, i.item), &QAction::triggered, this, [this, run] { (this->*run)(); });
    }
    connectHandler(findChild<QMenu *>(QStringLiteral("PopMenuOpzioniUtente")), &QMenu::aboutToShow, this,
                   &TFormcad::PopMenuOpzioniUtentePopup);

    // The list is the delegate's parent and deletes it.
    ui->listalayer->setItemDelegate(new TLayerListItems(ui->listalayer, *this));

    const struct {
        QToolButton *button;
        void (TFormcad::*run)();
    } buttons[] = {
        {ui->coloreButt, &TFormcad::coloreButtClick},
        {ui->SceltaFontbutt, &TFormcad::SceltaFontbuttClick},
        {ui->butt_ScelteUtente, &TFormcad::butt_ScelteUtenteClick},
        {ui->Butt_Set_stampa, &TFormcad::CommandPrinter},
        {ui->ListaVFilesDXFbutt, &TFormcad::ListaVFilesDXFbuttClick},
    };
    for (const auto &b : buttons) {
        const auto run = b.run;
        connectHandler(b.button, &QToolButton::clicked, this, [this, run] { (this->*run)(); });
    }
}

void TFormcad::coloreButtClick()
{
    PrintCommandLine(translated("Modifica colore di sfondo e griglia "));
    // The button's corner in toolbar page coordinates, moved by 36 and 50: a button at (100, 10)
    // opens the menu at (136, 60) of the page. popup needs screen coordinates, hence the second
    // mapping.
    const QPoint at = ui->coloreButt->mapTo(ui->Pag_Toolbar, QPoint(0, 0)) + QPoint(36, 50);
    // popup returns at once, so the command prompt is printed while the menu is still open.
    findChild<QMenu *>(QStringLiteral("colormenu"))->popup(ui->Pag_Toolbar->mapToGlobal(at));
    PrintCommandPrompt();
}

void TFormcad::butt_ScelteUtenteClick()
{
    auto *menu = findChild<QMenu *>(QStringLiteral("PopMenuOpzioniUtente"));
    // The point is the button's lower left corner, so the menu hangs directly below it.
    menu->popup(ui->butt_ScelteUtente->mapToGlobal(QPoint(0, ui->butt_ScelteUtente->height())));
}

void TFormcad::SfondoClick()
{
    QColor colour = colourOf(m_backgroundColour);
    if (dialogs::chooseColour(this, colour)) {
        // The form and the engine each keep the background. Both are set before the layer colours
        // are adjusted, so that the adjustment meets the new colour.
        m_backgroundColour = windowsColour(colour);
        m_engine->BackgroundColour = m_backgroundColour;
        m_engine->AdjustLayerColoursToBackground();
    }
    // Cancelled or not, the setting takes the background in force.
    CadDisplaySettings().cfg_ColoreSfondo = m_backgroundColour;
    // The test is on the packed number: white text for 0 to 10, which is black or a red of at most
    // 10 with no green or blue, and black text for any other background.
    ui->HintCoordinate->setStyleSheet(m_backgroundColour <= 10 ? QStringLiteral("color: #FFFFFF;")
                                                               : QStringLiteral("color: #000000;"));
    m_engine->Redraw(true);
    updateSurface(QRect());
}

void TFormcad::grigliaClick()
{
    QColor colour = colourOf(m_engine->ForegroundColour);
    // The grid item edits the engine's ForegroundColour. Cancelling keeps the old colour, and the
    // redraw below runs either way.
    if (dialogs::chooseColour(this, colour))
        m_engine->ForegroundColour = windowsColour(colour);
    m_engine->Redraw(true);
    updateSurface(QRect());
}

void TFormcad::SceltaFontbuttClick()
{
    PrintCommandLine(translated("Modifica tipo Carattere "));
    // A reference to the engine's own font record, so the writes below take effect directly.
    drawing::TLogFontA &stored = m_engine->DefaultFont;
    const int32_t height = stored.height();
    QFont font(stored.faceName());
    // Height 0 means that no size is stored, and the font then keeps Qt's default. The sign is
    // dropped here because Qt takes positive sizes only; it returns when the height is stored.
    if (height != 0)
        font.setPixelSize(std::abs(height));
    font.setItalic(stored.bytes[drawing::TLogFontA::kOffItalic] != 0);
    // Only a weight of exactly 700 counts as bold, and what is written back is either 700 or 0.
    font.setBold(stored.int32At(drawing::TLogFontA::kOffWeight) == 700);
    const bool chosen = dialogs::chooseFont(this, font);
    // Whatever the button, what the dialog shows is written back.
    stored.setFaceName(font.family());
    stored.setInt32At(drawing::TLogFontA::kOffWeight, font.bold() ? 700 : 0);
    stored.bytes[drawing::TLogFontA::kOffItalic] = font.italic() ? 1 : 0;
    // A height in points becomes character pixels; a default height left alone stays 0.
    int pixels = font.pixelSize();
    // pixelSize gives -1 for a font sized in points, which is then converted: 12 points at 96 dpi
    // make 16 pixels. With height 0 and a cancelled dialog nothing is converted, so the stored 0
    // survives.
    if (pixels <= 0 && (height != 0 || chosen))
        pixels = qRound(font.pointSizeF() * logicalDpiY() / 72.0);
    // The stored sign is kept: a positive height stays positive and a negative one negative. A
    // former 0 becomes negative, so 16 pixels are stored as -16.
    if (pixels > 0)
        stored.setHeight(height > 0 ? pixels : -pixels);
    PrintCommandPrompt();
}

void TFormcad::Hintdellecoordinate1Click()
{
    // A reference into the shared settings, so the flip changes the setting itself. The tick then
    // follows the setting, not the other way round.
    bool &option = CadDisplaySettings().cfg_HintCoordinate;
    option = !option;
    settingsItem("PopMenuOpzioniUtente", "Hintdellecoordinate1")->setChecked(option);
    // In mode 1 the date hint needs the same label, so switching the coordinates off does not hide
    // it then.
    ui->HintCoordinate->setVisible(option || m_dateHint.mode == 1);
}

void TFormcad::VisualizzaAssi1Click()
{
    // Only the setting and its tick change here; nothing is redrawn. The guide entities option
    // below works the same way.
    bool &option = CadDisplaySettings().cfg_VisualizzaAssi;
    option = !option;
    settingsItem("PopMenuOpzioniUtente", "VisualizzaAssi1")->setChecked(option);
}

void TFormcad::Visualizzaentitaguida1Click()
{
    bool &option = CadDisplaySettings().cfg_VisualizzaEntitaGuida;
    option = !option;
    settingsItem("PopMenuOpzioniUtente", "Visualizzaentitaguida1")->setChecked(option);
}

void TFormcad::PopMenuOpzioniUtentePopup()
{
    // The ticks are read again at each opening, so the menu is right even if a setting was changed
    // elsewhere since.
    const drawing::TCadDisplaySettings &s = CadDisplaySettings();
    settingsItem("PopMenuOpzioniUtente", "Hintdellecoordinate1")->setChecked(s.cfg_HintCoordinate);
    settingsItem("PopMenuOpzioniUtente", "VisualizzaAssi1")->setChecked(s.cfg_VisualizzaAssi);
    settingsItem("PopMenuOpzioniUtente", "Visualizzaentitaguida1")->setChecked(s.cfg_VisualizzaEntitaGuida);
}

// --- attached DXF files ----------------------------------------------------------------------------

void TFormcad::ListaVFilesDXFbuttClick()
{
    // The dialog works on the engine and returns nothing that is used here, so the drawing is
    // repainted whether or not the attached files changed.
    ShowDxfFilesDialog(*m_engine, this);
    m_engine->Redraw(true);
    updateSurface(QRect());
}

} // namespace kelvast
