// The text-size dialog: the height of every selected text multiplied by a factor or set to a
// value.
#pragma once

#include "cadserver/engine/Cadeng.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TDialogo_proprietaDimTesto;
}

namespace kelvast {

class TDialogo_proprietaDimTesto : public QDialog
{
    Q_OBJECT

public:
    TDialogo_proprietaDimTesto(QWidget *owner, Tcadeng *engine);
    ~TDialogo_proprietaDimTesto() override;

private:
    void scalatestobuttClick();
    void dimtestobuttClick();
    // Each selected text's height through `height`; written back with undo, then redrawn.
    void changeHeights(const std::function<double(double)> &height);

    std::unique_ptr<Ui::TDialogo_proprietaDimTesto> ui;
    Tcadeng *m_engine;
};

// The dialog shown modally on the engine, then freed.
void ShowTextSizeDialog(QWidget *owner, Tcadeng *engine);

} // namespace kelvast
