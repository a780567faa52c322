// The raster dialog: the progress page shown while the background picture is resampled, and the
// page where the real coordinates of the points picked on the picture are typed and the fit is
// run (scale, shift and rotation on two points, optionally the remaining distortion at a third
// and fourth point).
#pragma once

#include "cadserver/engine/Cadeng.h"

#include <QDialog>
#include <memory>

namespace Ui {
class Dialogo_Raster;
}

namespace kelvast {

class TRasterFit;

class TDialogo_Raster : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogo_Raster(QWidget *owner);
    ~TDialogo_Raster() override;

    // The progress bar and the processing of pending events, for the resampling.
    const TProgressSink &Progress() const { return m_progress; }

    // The georeferencing page, modal: the user types the real coordinates and runs the fit
    // until it succeeds ("Esegui adattamento") or gives up ("Annulla"). True when the fit in
    // fit.Result, X0, Y0, Scale is to be taken; otherwise the engine keeps its raster.
    bool ExecuteGeoreference(TRasterFit &fit);

    void ButtApplicaClick();
    void ButtAnnullaClick();

private:
    void bindHandlers();
    void FormCreate();

    std::unique_ptr<Ui::Dialogo_Raster> ui;
    TProgressSink m_progress;
    TRasterFit *m_fit = nullptr;
};

} // namespace kelvast
