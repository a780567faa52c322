// The forward intersection: a new point from two known points and the angle measured at each.
#pragma once

#include "survey/forms/IntersectionDialog.h"

#include <memory>

namespace Ui {
class dialogo_intesez_avanti;
}

namespace survey {

class Tdialogo_intesez_avanti : public TIntersectionDialog
{
    Q_OBJECT

public:
    explicit Tdialogo_intesez_avanti(QWidget *owner = nullptr);
    ~Tdialogo_intesez_avanti() override;

protected:
    bool Compute() override;
    TConstruction Construction() const override;

private:
    std::unique_ptr<Ui::dialogo_intesez_avanti> ui;
    foundation::TRpoint m_p[3];
};

// Shows the dialog modeless over the points book.
void ShowForwardIntersection(TFormCoord *book);

} // namespace survey
