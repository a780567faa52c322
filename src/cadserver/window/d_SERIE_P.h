// The polar array: copies the selection around a centre over an angle.
#pragma once

#include "cadserver/window/d_ToolDialog.h"

#include <memory>

namespace Ui {
class TDialogoSerieP;
}

namespace kelvast {

class TDialogoSerieP : public TToolDialog
{
    Q_OBJECT

public:
    explicit TDialogoSerieP(QWidget *owner);
    ~TDialogoSerieP() override;

    // The angle between consecutive objects, in radians, for n objects over the angle a given
    // in the drawing's half-turn unit h: a full turn shares it among n, any other angle among
    // n - 1 so that the last object lies at its end.
    static double StepAngle(double a, int n, double halfTurn);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormShow();
    void Butt_EseguiClick();
    void pickCentroClick();

    std::unique_ptr<Ui::TDialogoSerieP> ui;
};

} // namespace kelvast
