// A cadastral Cassini-Soldner point (X north, Y east of its origin) in Gauss-Boaga coordinates.
#pragma once

#include "foundation/core/SurveyRecords.h"
#include "foundation/core/math_topo.h"

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoCassiniGauss;
}

namespace survey {

// The origin the cadastral dialog shows when it opens: the last one converted in the run.
struct TCassiniMemory {
    foundation::TAngleDms latitude{43, 19, 3.48};
    foundation::TAngleDms longitude{1, 7, 11.576};
    int sign = -1;
};
TCassiniMemory &CassiniMemory();
void ResetCassiniMemory();

class TDialogoCassiniGauss : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoCassiniGauss(QWidget *owner = nullptr);
    ~TDialogoCassiniGauss() override;

    void SetPoint(double X, double Y);
    double Est() const;
    double Nord() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void compute();
    void setSign(int sign);
    void ButConvertiClick();

    std::unique_ptr<Ui::DialogoCassiniGauss> ui;
    int m_sign = -1;
};

// Shows the dialog with X = the point's N and Y = its E; afterwards the point holds the
// dialog's east and north.
void ConvertCassiniPoint(foundation::TSurveyPoint &point, QWidget *owner = nullptr);

} // namespace survey
