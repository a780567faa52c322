/*
 * Makes rotated copies of the engine's selection around a typed or picked centre. The angle field
 * works in the drawing's own unit, so its limits are set when the dialog is shown, once Init has
 * supplied the engine. Execution turns count and angle into a step in radians, makes the copies,
 * clears the selection and releases the dialog.
 */
#include "cadserver/window/d_SERIE_P.h"

#include "ui_d_SERIE_P.h"

#include "cadserver/engine/Cadeng.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/handlers.h"

#include <cmath>
#include <numbers>

namespace kelvast {

using platform::handlers::connectHandler;

TDialogoSerieP::TDialogoSerieP(QWidget *owner) : TToolDialog(owner), ui(std::make_unique<Ui::TDialogoSerieP>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoSerieP::~TDialogoSerieP() = default;

void TDialogoSerieP::bindHandlers()
{
    connectHandler(ui->Butt_Esegui, &QPushButton::clicked, this, [this] { Butt_EseguiClick(); });
    connectHandler(ui->Esci, &QPushButton::clicked, this, [this] { Cancel(); });
    connectHandler(ui->pickCentro, &QPushButton::clicked, this, [this] { pickCentroClick(); });
}

void TDialogoSerieP::FormCreate()
{
    drawing::TranslateForm(this);
    ui->Oggetti->Setvalore(2);
    ui->Xc->Setvalore(0);
    ui->Yc->Setvalore(0);
    ui->Angolo->Setvalore(360);
    ui->Butt_Esegui->setDefault(true);
}

void TDialogoSerieP::showEvent(QShowEvent *event)
{
    TToolDialog::showEvent(event);
    platform::handlers::guarded(this, [this] { FormShow(); });
}

void TDialogoSerieP::FormShow()
{
    if (!m_engine)
        return;
    const double h = m_engine->HalfTurn;
    // The small margin lets a full turn pass in spite of rounding. With a half turn of pi the
    // limits are about 6.2832 either way, and the proposed 360 is replaced.
    ui->Angolo->setMinVal(-(2 * h + 1e-7));
    ui->Angolo->setMaxVal(2 * h + 1e-7);
    // The proposed 360 is a full turn in degrees only: in another unit it becomes that unit's
    // full turn rather than a number the field cannot take.
    const double a = ui->Angolo->Getvalore();
    if (!(a >= ui->Angolo->minVal() && a <= ui->Angolo->maxVal()))
        ui->Angolo->Setvalore(2 * h);
}

double TDialogoSerieP::StepAngle(double a, int n, double halfTurn)
{
    // With a half turn of 180 and four objects, 360 gives steps of 90 and an angle of 90 gives
    // steps of 30. A turn of -360 counts as full too. Any other angle needs n of at least 2, or
    // the division is by zero.
    const double step = std::fabs(std::fabs(a / 2) - halfTurn) <= 1e-4 ? a / n : a / (n - 1);
    return step * std::numbers::pi / halfTurn;
}

void TDialogoSerieP::Butt_EseguiClick()
{
    ui->Butt_Esegui->setFocus(Qt::OtherFocusReason);
    if (ui->Oggetti->hasFocus() || ui->Xc->hasFocus() || ui->Yc->hasFocus() || ui->Angolo->hasFocus() || !m_engine)
        return;
    const double objects = std::nearbyint(ui->Oggetti->Getvalore());
    // Fewer than two objects: nothing to copy, and the dialog stays open.
    if (!(objects >= 2 && objects <= ui->Oggetti->maxVal()))
        return;
    const int n = static_cast<int>(objects);
    Tcadeng &e = *m_engine;
    const TRpoint centre{ui->Xc->Getvalore(), ui->Yc->Getvalore(), 0};
    const double step = StepAngle(ui->Angolo->Getvalore(), n, e.HalfTurn);
    // The selection itself is the first object, so n objects need n - 1 copies. Each is turned
    // from the original by k steps, which keeps rounding from adding up.
    for (int k = 1; k < n; ++k)
        e.CopyEntitiesRotated(centre, e.Selection, k * step);
    e.ClearSelection();
    Release();
}

void TDialogoSerieP::pickCentroClick()
{
    requestPoints(m_hooks.getPoint, [this] {
        if (m_engine->InputPointCount < 1)
            return;
        ui->Xc->Setvalore(m_engine->InputPoints[1].x);
        ui->Yc->Setvalore(m_engine->InputPoints[1].y);
    });
}

} // namespace kelvast
