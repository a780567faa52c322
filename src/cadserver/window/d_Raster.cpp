/*
 * Lets the user type real coordinates for picked points and runs a raster fit on them.
 * ExecuteGeoreference lends the caller's fit this dialog's progress sink and message boxes and
 * keeps a pointer to it while the modal loop runs. The apply handler works through that pointer
 * and closes the dialog only when Adapt succeeds, so several attempts can follow one another.
 */
#include "cadserver/window/d_Raster.h"

#include "ui_d_Raster.h"

#include "cadserver/engine/RasterResample.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QCoreApplication>
#include <QTabBar>

namespace kelvast {

using drawing::TranslateText;
namespace dialogs = platform::dialogs;

TDialogo_Raster::TDialogo_Raster(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::Dialogo_Raster>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
    m_progress.range = [this](int32_t low, int32_t high) { ui->Avanzamento->setRange(low, high); };
    m_progress.position = [this](int32_t value) { ui->Avanzamento->setValue(value); };
    // The resampling runs in the same thread, so the bar repaints only if events are processed
    // here. User input is left out so that a click cannot start a second fit inside the first.
    m_progress.repaint = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
}

TDialogo_Raster::~TDialogo_Raster() = default;

void TDialogo_Raster::bindHandlers()
{
    platform::handlers::connectHandler(ui->ButtApplica, &QToolButton::clicked, this, &TDialogo_Raster::ButtApplicaClick);
    platform::handlers::connectHandler(ui->ButtAnnulla, &QToolButton::clicked, this, &TDialogo_Raster::ButtAnnullaClick);
}

void TDialogo_Raster::FormCreate()
{
    drawing::TranslateForm(this);
    setWindowTitle(TranslateText(QStringLiteral("Gestione Raster")));
    ui->ButtApplica->setText(TranslateText(QStringLiteral("Esegui adattamento")));
    ui->ButtAnnulla->setText(TranslateText(QStringLiteral("Annulla")));
    // The tabs are hidden because the code chooses the page, not the user.
    ui->PageControl1->tabBar()->hide();
    ui->PageControl1->setCurrentIndex(0);
}

bool TDialogo_Raster::ExecuteGeoreference(TRasterFit &fit)
{
    ui->PageControl1->setCurrentWidget(ui->TabAdatta);
    // The fourth pair of fields appears only for more than three points. It is zeroed either way,
    // so nothing typed for an earlier fit stays in it.
    const bool fourth = fit.Count > 3;
    ui->Label_P4->setVisible(fourth);
    ui->editXf4->setVisible(fourth);
    ui->editYf4->setVisible(fourth);
    ui->editXf4->Setvalore(0);
    ui->editYf4->Setvalore(0);
    fit.Progress = &m_progress;
    fit.Confirm = [this](const QString &text) {
        return dialogs::messageBox(this, text, windowTitle(), dialogs::Icon::Information, dialogs::Yes | dialogs::No) ==
               dialogs::Yes;
    };
    fit.Error = [this](const QString &text) {
        // The refused fit offers only to give up this attempt; the picture too large for memory
        // is a plain notice.
        const bool tooLarge = text == TranslateText(QStringLiteral("RASTER DI DIMENSIONI TROPPO ELEVATE"));
        // The kind of error is told by comparing translated texts, so the size notice must come
        // through the same translation to get its OK button.
        dialogs::messageBox(this, text, windowTitle(), dialogs::Icon::Critical, tooLarge ? dialogs::Ok : dialogs::Abort);
    };
    m_fit = &fit;
    const bool accepted = dialogs::execDialog(*this) == QDialog::Accepted;
    m_fit = nullptr;
    // The fit belongs to the caller and may outlive the dialog, while these callbacks capture
    // `this`; they are taken back before returning.
    fit.Progress = nullptr;
    fit.Confirm = nullptr;
    fit.Error = nullptr;
    return accepted;
}

void TDialogo_Raster::ButtApplicaClick()
{
    // The fit is set only while ExecuteGeoreference runs its modal loop.
    if (!m_fit)
        return;
    foundation::TRedit *const xs[4] = {ui->editXf1, ui->editXf2, ui->editXf3, ui->editXf4};
    foundation::TRedit *const ys[4] = {ui->editYf1, ui->editYf2, ui->editYf3, ui->editYf4};
    double rx[4], ry[4];
    for (int k = 0; k < 4; ++k) {
        rx[k] = xs[k]->Getvalore();
        ry[k] = ys[k]->Getvalore();
    }
    // With three points the fourth is the third again, as for the picked points.
    if (m_fit->Count < 4) {
        rx[3] = rx[2];
        ry[3] = ry[2];
    }
    // A failed attempt has said why; the dialog stays for another one.
    if (m_fit->Adapt(rx, ry, ui->Checkdeforma->isChecked()))
        accept();
}

void TDialogo_Raster::ButtAnnullaClick()
{
    reject();
}

} // namespace kelvast
