/*
 * Copies the engine's selection into a grid whose spacing is typed or measured in the drawing. The
 * pick handlers only fill the spacing fields; nothing is copied until execution, which reads all
 * four fields, makes the copies, clears the selection and releases the dialog.
 */
#include "cadserver/window/d_SERIE_R.h"

#include "ui_d_SERIE_R.h"

#include "cadserver/engine/Cadeng.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/handlers.h"

#include <cmath>

namespace kelvast {

using platform::handlers::connectHandler;

TDialogoSerieR::TDialogoSerieR(QWidget *owner) : TToolDialog(owner), ui(std::make_unique<Ui::TDialogoSerieR>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoSerieR::~TDialogoSerieR() = default;

void TDialogoSerieR::bindHandlers()
{
    connectHandler(ui->Butt_Esegui, &QPushButton::clicked, this, [this] { Butt_EseguiClick(); });
    connectHandler(ui->Esci, &QPushButton::clicked, this, [this] { Cancel(); });
    connectHandler(ui->pickDy, &QPushButton::clicked, this, [this] { pickDyClick(); });
    connectHandler(ui->PickDx, &QPushButton::clicked, this, [this] { PickDxClick(); });
    connectHandler(ui->pickBox, &QPushButton::clicked, this, [this] { pickBoxClick(); });
}

void TDialogoSerieR::FormCreate()
{
    drawing::TranslateForm(this);
    // One row and one column stand for the selection alone, so the starting values make no copies.
    ui->Righe->Setvalore(1);
    ui->Colonne->Setvalore(1);
    ui->DY->Setvalore(0);
    ui->Dx->Setvalore(0);
    ui->Butt_Esegui->setDefault(true);
}

bool TDialogoSerieR::valuesChecked()
{
    // Taking the focus away makes the edit being typed in check its value. An edit whose value is
    // refused keeps the focus, and the caller then stops with the dialog still open.
    ui->Butt_Esegui->setFocus(Qt::OtherFocusReason);
    return !(ui->Righe->hasFocus() || ui->Colonne->hasFocus() || ui->DY->hasFocus() || ui->Dx->hasFocus());
}

void TDialogoSerieR::Butt_EseguiClick()
{
    if (!valuesChecked() || !m_engine)
        return;
    const double rows = std::nearbyint(ui->Righe->Getvalore());
    const double columns = std::nearbyint(ui->Colonne->Getvalore());
    const double dx = ui->Dx->Getvalore(), dy = ui->DY->Getvalore();
    Tcadeng &e = *m_engine;
    // Cell 0, 0 is the selection itself and is passed over: 2 rows and 3 columns make 5 copies.
    // Offsets are measured from the original, not from the previous copy.
    for (double i = 0; i < rows; ++i)
        for (double j = 0; j < columns; ++j)
            if (i != 0 || j != 0)
                e.CopyEntitiesByVector(e.Selection, j * dx, i * dy, 0);
    e.ClearSelection();
    Release();
}

// The points of a segment or box request: 1 and 2 of the input buffer, once both were given.
void TDialogoSerieR::pickDyClick()
{
    requestPoints(m_hooks.getSegment, [this] {
        // The difference keeps its sign: from y = 10 to y = 4 the spacing is -6, and the rows run
        // towards smaller y.
        if (m_engine->InputPointCount >= 2)
            ui->DY->Setvalore(m_engine->InputPoints[2].y - m_engine->InputPoints[1].y);
    });
}

void TDialogoSerieR::PickDxClick()
{
    requestPoints(m_hooks.getSegment, [this] {
        if (m_engine->InputPointCount >= 2)
            ui->Dx->Setvalore(m_engine->InputPoints[2].x - m_engine->InputPoints[1].x);
    });
}

void TDialogoSerieR::pickBoxClick()
{
    requestPoints(m_hooks.getBox, [this] {
        // An incomplete box leaves both spacings as they were.
        if (m_engine->InputPointCount < 2)
            return;
        ui->Dx->Setvalore(m_engine->InputPoints[2].x - m_engine->InputPoints[1].x);
        ui->DY->Setvalore(m_engine->InputPoints[2].y - m_engine->InputPoints[1].y);
    });
}

} // namespace kelvast
