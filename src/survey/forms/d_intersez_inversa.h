// The resection of the active station from its readings on three known points.
#pragma once

#include "foundation/core/SurveyRecords.h"
#include "foundation/core/TOPOGTYPES.h"
#include "survey/core/Intersections.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class Dialogo_intersezione_inversa;
}

namespace survey {

class TDialogo_intersezione_inversa : public QDialog
{
    Q_OBJECT

public:
    using TPointSource = std::function<foundation::TRpoint(int row)>;
    using TReadingSource = std::function<foundation::TSurveyReading(int row)>;

    TDialogo_intersezione_inversa(const QStringList &names, TPointSource points, TReadingSource readings,
                                  QWidget *owner = nullptr);
    ~TDialogo_intersezione_inversa() override;
    const TStationResection &Result() const { return m_result; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setTarget(int target);
    void ScrollPunto1Change(int index);
    void SpeedButton1Click();
    void BitBtn2Click();

    std::unique_ptr<Ui::Dialogo_intersezione_inversa> ui;
    TPointSource m_points;
    TReadingSource m_readings;
    TStationResection m_result;
    int m_target = 0;
    QList<QPalette> m_palettes;
};

// Shows the dialog modally; true with the station's E, N, Q (the instrument's axis) and
// orientation when it was closed with OK after a computed station, false (zeros) otherwise.
bool ResectStation(const QStringList &names, double &E, double &N, double &Q, double &orientation,
                   TDialogo_intersezione_inversa::TPointSource points,
                   TDialogo_intersezione_inversa::TReadingSource readings, QWidget *owner);

} // namespace survey
