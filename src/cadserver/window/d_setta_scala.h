// The set-scale dialog: a segment measured on the drawing gets a known length, and the view (or
// the background raster) is scaled to match.
#pragma once

#include "cadserver/engine/Cadeng.h"

#include <QDialog>
#include <memory>

namespace Ui {
class Dialogo_setta_Scala;
}

namespace kelvast {

class TDialogo_setta_Scala : public QDialog
{
    Q_OBJECT

public:
    // raster 1: the background raster is scaled; 0: the view.
    TDialogo_setta_Scala(QWidget *owner, Tcadeng &engine, uint8_t raster);
    ~TDialogo_setta_Scala() override;

    // Point action of the two-point step: at the second point the measured length is shown (in
    // dimension units) and the dialog runs modally.
    void MeasureBase(const TRpoint &reference, const TRpoint &point, int n);
    double Measured() const { return m_measured; }

private:
    void bindHandlers();
    void FormCreate();
    void BitBtn1Click();

    std::unique_ptr<Ui::Dialogo_setta_Scala> ui;
    Tcadeng &m_engine;
    uint8_t m_raster = 0;
    double m_measured = 0;
};

} // namespace kelvast
