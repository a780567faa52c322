// The orientation of a station on a far point of known coordinates.
#pragma once

#include "foundation/core/SurveyRecords.h"

#include <QDialog>
#include <memory>

namespace Ui {
class Dialogo_OrientaStaz;
}

namespace survey {

class TDialogo_OrientaStaz : public QDialog
{
    Q_OBJECT

public:
    TDialogo_OrientaStaz(double stationE, double stationN, QWidget *owner = nullptr);
    ~TDialogo_OrientaStaz() override;
    double Orientation() const { return m_orientation; }

private:
    void BitBtn1Click();

    std::unique_ptr<Ui::Dialogo_OrientaStaz> ui;
    double m_E, m_N;
    double m_orientation = 0.0;
};

// Shows the dialog; true, with the station's new azimuth, when it closed with "Applica".
bool OrientStation(foundation::TSurveyStation &station, QWidget *owner);

} // namespace survey
