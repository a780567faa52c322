// The roto-translation of the active station from its readings on an origin point and an
// orientation point of known true position.
#pragma once

#include "foundation/core/SurveyRecords.h"
#include "foundation/core/TOPOGTYPES.h"
#include "survey/core/StationRotoTranslation.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class FormRuotaTrasla;
}

namespace survey {

class TFormRuotaTrasla : public QDialog
{
    Q_OBJECT

public:
    using TReadingSource = std::function<foundation::TSurveyReading(int row)>;
    using TPointSource = std::function<foundation::TRpoint(int row)>;

    explicit TFormRuotaTrasla(QWidget *owner = nullptr);
    ~TFormRuotaTrasla() override;
    void SetReadingSources(TReadingSource readings, TPointSource points);
    // Both point lists take the names, nothing chosen.
    void SetNames(const QStringList &names);
    // The fields as they stand.
    TStationRotoTranslation Computation() const;
    bool ApplyToStation(double &E, double &N, double &Q, double &orientation) const
    {
        return Computation().ApplyToStation(E, N, Q, orientation);
    }

private:
    void ScrollPunto0Change(int index);
    void ScrollPunto1Change(int index);
    void CheckAngoloClick();
    void TipoCalcoloClick();

    std::unique_ptr<Ui::FormRuotaTrasla> ui;
    TReadingSource m_readings;
    TPointSource m_points;
};

} // namespace survey
