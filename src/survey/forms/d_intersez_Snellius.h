// The three-point resection: a new point from three known points and two angles measured at it.
#pragma once

#include "survey/forms/IntersectionDialog.h"

#include <memory>

namespace Ui {
class dialogo_intesez_Snellius;
}

namespace survey {

class Tdialogo_intesez_Snellius : public TIntersectionDialog
{
    Q_OBJECT

public:
    explicit Tdialogo_intesez_Snellius(QWidget *owner = nullptr);
    ~Tdialogo_intesez_Snellius() override;

protected:
    bool Compute() override;
    TConstruction Construction() const override;

private:
    std::unique_ptr<Ui::dialogo_intesez_Snellius> ui;
    foundation::TRpoint m_p[3];
    foundation::TRpoint m_station;
};

// Shows the dialog modeless over the points book.
void ShowSnelliusResection(TFormCoord *book);

} // namespace survey
