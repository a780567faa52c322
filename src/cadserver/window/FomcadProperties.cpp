// The property panel in the window: its dock, the PROPERTIES command, the refresh after a
// selection, the aerial view and its zoom.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/window/CadImage.h"
#include "cadserver/window/Frame_propieta_Entita.h"
#include "cadserver/window/d_Property.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/inizializzaCad.h"
#include "platform/widgets/handlers.h"

#include <QCoreApplication>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace kelvast {

using drawing::CadDisplaySettings;
using drawing::TranslateText;
using platform::handlers::connectHandler;

TFramePropEntita *TFormcad::PropertyPanel() const
{
    return m_propertyForm ? m_propertyForm->FramePropEntita1() : nullptr;
}

void TFormcad::setupPropertyPanel()
{
    if (!m_propertyForm) {
        auto *dock = new QVBoxLayout(ui->PannelloDestroImmagine);
        dock->setContentsMargins(0, 0, 0, 0);
        m_propertyForm = new TFormPropierty(ui->PannelloDestroImmagine);
        m_propertyForm->setObjectName(QStringLiteral("FormPropierty"));
        dock->addWidget(m_propertyForm);
        auto *tabs = new QVBoxLayout(ui->DockTabSet1);
        tabs->setContentsMargins(0, 0, 0, 0);
        m_dockTabs = new QTabBar(ui->DockTabSet1);
        m_dockTabs->setObjectName(QStringLiteral("DockTabs"));
        m_dockTabs->setShape(QTabBar::RoundedEast);
        m_dockTabs->addTab(m_propertyForm->windowTitle());
        tabs->addWidget(m_dockTabs);
        tabs->addStretch();
        connectHandler(m_dockTabs, &QTabBar::tabBarClicked, this, &TFormcad::DockTabClick);
        // Closed by its own button, the form stays a tab of the tab set.
        connectHandler(m_propertyForm, &TFormPropierty::Closed, this, [this] { ShowPropertyPanel(false, false); });
        // The panel has a layer list of the same name as the bottom bar's: a look-up by name on
        // the window meets the bottom bar first.
        QWidget *bar = ui->listalayer;
        while (bar->parentWidget() && bar->parentWidget() != this)
            bar = bar->parentWidget();
        bar->lower();
    }
    TFramePropEntita *panel = PropertyPanel();
    panel->Bind(
        m_engine.get(), ui->DrawCursore, [this](const TRpoint &p) { SetWorldCursor(p); }, [this] { AbortCommand(); });
    panel->GetPointOperation = [this](const TAction &done) { CommandGetPoint(done); };
    panel->AerialZoomOperation = [this](const TRpoint &a, const TRpoint &b, int32_t n) { AerialZoom(a, b, n); };
    panel->SurfaceChanged = [this] { updateSurface(QRect()); };
}

void TFormcad::DockTabClick()
{
    if (ui->PannelloDestroImmagine->isVisible()) {
        ShowPropertyPanel(false, false);
        return;
    }
    ShowPropertyPanel(true, false);
    RefreshPropertyPanel();
    RefreshAerialView();
}

void TFormcad::ShowPropertyPanel(bool expanded, bool keepAsTab)
{
    CadDisplaySettings().panelVisible = expanded;
    ui->DockTabSet1->show();
    PropertyPanel()->Docked = 1;
    if (expanded) {
        // Brought forward; docked in the right panel unless it stays a tab (it is shown beside the
        // tab set all the same: this window has no pop-out panels).
        Q_UNUSED(keepAsTab);
        m_propertyForm->setFloating(false);
        m_propertyForm->show();
        // A fixed width: what the panel shows never moves the drawing.
        ui->PannelloDestroImmagine->setFixedWidth(std::max(m_propertyForm->minimumWidth(), 270));
        ui->PannelloDestroImmagine->show();
    } else {
        ui->PannelloDestroImmagine->hide();
    }
    // The surface takes the room the panel leaves or needs before anything is drawn or picked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Unfolded, the aerial view shows the drawing at the size it has now.
    if (expanded)
        RefreshAerialView();
}

void TFormcad::FormShow()
{
    if (!m_propertyForm)
        return;
    ui->DockTabSet1->setFixedWidth(m_dockTabs->sizeHint().width() + 4);
    if (PropertyPanel()->Docked)
        return;
    const drawing::TCadDisplaySettings &settings = CadDisplaySettings();
    if (settings.panelVisible && settings.panelWidth > 32)
        m_propertyForm->setMinimumWidth(std::clamp<int>(settings.panelWidth, 200, 600));
    ShowPropertyPanel(settings.panelVisible, false);
    PropertyPanel()->Refresh();
    RefreshAerialView();
}

void TFormcad::RefreshPropertyPanel()
{
    if (!m_propertyForm || !ui->PannelloDestroImmagine->isVisible())
        return;
    TFramePropEntita *panel = PropertyPanel();
    panel->Decimals = m_engine->DimDecimals + 2;
    QStringList layers;
    for (int i = 0; i < ui->listalayer->count(); ++i)
        layers.append(ui->listalayer->itemText(i));
    panel->SetLayerItems(layers);
    panel->Refresh();
    panel->GetPointOperation = [this](const TAction &done) { CommandGetPoint(done); };
    panel->AerialZoomOperation = [this](const TRpoint &a, const TRpoint &b, int32_t n) { AerialZoom(a, b, n); };
    panel->SurfaceChanged = [this] { updateSurface(QRect()); };
}

void TFormcad::RefreshAerialView()
{
    if (!isVisible() || !m_propertyForm)
        return;
    m_propertyForm->TransparentColour = m_backgroundColour;
    PropertyPanel()->DrawThumbnail(ui->image1->Surface(), m_backgroundColour);
}

void TFormcad::AerialZoom(const TRpoint &first, const TRpoint &second, int32_t n)
{
    if (m_nestedInput)
        m_savedPrompts = m_prompts;
    m_prompts.clear();
    PrintCommandLine(QStringLiteral("ZOOM AEREO"));
    m_engine->ZoomWindow(first, second, n);
    TRpoint cursor;
    m_engine->ScreenToWorld(m_cursorPixel, cursor);
    m_worldCursor = cursor;
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    RefreshInputDisplay();
    if (m_propertyForm)
        PropertyPanel()->UpdateRectangle();
    updateSurface(QRect());
}

void TFormcad::CommandProperties()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("PROPERTIES"));
    if (!RequireSelection([this] { CommandProperties(); }))
        return;
    NewUndoLevel();
    PushPrompt(TranslateText(QStringLiteral("Punto")) + QStringLiteral(" :"));
    StartInput(rbNone, 100000);
    m_snapActive = 1;
    RepeatAction = [this] { CommandProperties(); };
    TFramePropEntita *panel = PropertyPanel();
    m_pointAction = [panel](const TRpoint &a, const TRpoint &b, int n) { panel->PickPoint(a, b, n); };
    m_endAction = [panel] { panel->PickDone(); };
    panel->Decimals = m_engine->DimDecimals + 2;
    if (!m_propertyForm->isVisible() || !ui->PannelloDestroImmagine->isVisible())
        ShowPropertyPanel(true, true);
    RefreshPropertyPanel();
}

} // namespace kelvast
