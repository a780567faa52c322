// The surface-of-revolution dialog: angle, number of steps and group flag of the revolve command,
// which then asks the two ends of the axis.
#pragma once

#include "cadserver/engine/Cadeng.h"

#include <QDialog>
#include <memory>

namespace Ui {
class Dialogo_surf_rot;
}

namespace kelvast {

class TDialogo_surf_rot : public QDialog
{
    Q_OBJECT

public:
    TDialogo_surf_rot(QWidget *owner, Tcadeng &engine);
    ~TDialogo_surf_rot() override;

    // Point action of the axis step: at the second point the selection is revolved.
    void RevolveStep(const TRpoint &reference, const TRpoint &point, int n);

    // The close query: the focus goes to ButOk first, so that a field being left runs its range
    // check; the dialog closes only when ButOk then has the focus.
    void done(int result) override;

private:
    void bindHandlers();
    void FormCreate();

    std::unique_ptr<Ui::Dialogo_surf_rot> ui;
    Tcadeng &m_engine;
};

} // namespace kelvast
