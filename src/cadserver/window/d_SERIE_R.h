// The rectangular array: copies the selection into a grid of rows and columns.
#pragma once

#include "cadserver/window/d_ToolDialog.h"

#include <memory>

namespace Ui {
class TDialogoSerieR;
}

namespace kelvast {

class TDialogoSerieR : public TToolDialog
{
    Q_OBJECT

public:
    explicit TDialogoSerieR(QWidget *owner);
    ~TDialogoSerieR() override;

private:
    void bindHandlers();
    void FormCreate();
    void Butt_EseguiClick();
    void pickDyClick();
    void PickDxClick();
    void pickBoxClick();
    // True when no edit kept the focus after its range check.
    bool valuesChecked();

    std::unique_ptr<Ui::TDialogoSerieR> ui;
};

} // namespace kelvast
