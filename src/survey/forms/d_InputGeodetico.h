// A point given by latitude and longitude, turned into Gauss-Boaga east and north.
#pragma once

#include "foundation/core/math_topo.h"

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoInGeodet;
}

namespace survey {

// What the geographic dialog shows when it opens: the last values of the run.
struct TGeographicMemory {
    bool monteMario = true;
    foundation::TAngleDms latitude{45, 0, 0.0};
    foundation::TAngleDms longitude{1, 0, 0.0};
    int sign = -1;
};
TGeographicMemory &GeographicMemory();
// Back to the values of a fresh start (tests).
void ResetGeographicMemory();

class TDialogoInGeodet : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoInGeodet(QWidget *owner = nullptr);
    ~TDialogoInGeodet() override;

    double Est() const;
    double Nord() const;
    int Sign() const { return m_sign; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void compute();
    void setSign(int sign);
    void ButConvertiClick();

    std::unique_ptr<Ui::DialogoInGeodet> ui;
    int m_sign = -1;
};

// Shows the dialog; E and N are its results however it closed, true only for OK.
bool AskGeographicPoint(double &E, double &N, QWidget *owner = nullptr);

} // namespace survey
