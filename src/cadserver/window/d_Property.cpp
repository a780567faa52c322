/*
 * Sets up a dock form that can be closed or floated but not moved between dock areas, and reports
 * its closing through the Closed signal.
 */
#include "cadserver/window/d_Property.h"

#include "ui_d_Property.h"

#include "cadserver/window/Frame_propieta_Entita.h"

namespace kelvast {

TFormPropierty::TFormPropierty(QWidget *parent) : QDockWidget(parent), ui(std::make_unique<Ui::TFormPropierty>())
{
    ui->setupUi(this);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable);
}

TFormPropierty::~TFormPropierty() = default;

void TFormPropierty::closeEvent(QCloseEvent *event)
{
    // The base class handles the event first, so listeners of Closed run after it.
    QDockWidget::closeEvent(event);
    emit Closed();
}

TFramePropEntita *TFormPropierty::FramePropEntita1() const
{
    return ui->FramePropEntita1;
}

} // namespace kelvast
