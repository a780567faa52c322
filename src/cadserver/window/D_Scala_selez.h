// The scale-selection dialog: the selection is scaled so that a segment measured on the drawing
// gets a known length.
#pragma once

#include "cadserver/engine/Cadeng.h"

#include <QDialog>
#include <memory>

namespace Ui {
class Dialogo_scala_selezione;
}

namespace kelvast {

class TDialogo_scala_selezione : public QDialog
{
    Q_OBJECT

public:
    TDialogo_scala_selezione(QWidget *owner, Tcadeng &engine);
    ~TDialogo_scala_selezione() override;

    // Point action of the two-point step: the base point, the direction and the measured length.
    void MeasureBase(const TRpoint &reference, const TRpoint &point, int n);
    // End action: the dialog runs modally, then the selection is emptied.
    void Run();

private:
    void bindHandlers();
    void FormCreate();
    void BitBtn1Click();

    std::unique_ptr<Ui::Dialogo_scala_selezione> ui;
    Tcadeng &m_engine;
    double m_measured = 0;
    TRpoint m_base{0, 0, 0};
    TRpoint m_direction{0, 0, 0};
};

} // namespace kelvast
