// Hansen's problem: two new points from two known points and four angles measured at them.
#pragma once

#include "survey/forms/IntersectionDialog.h"

#include <memory>

namespace Ui {
class dialogo_intesez_HANSEN;
}

namespace survey {

class Tdialogo_intesez_HANSEN : public TIntersectionDialog
{
    Q_OBJECT

public:
    explicit Tdialogo_intesez_HANSEN(QWidget *owner = nullptr);
    ~Tdialogo_intesez_HANSEN() override;

protected:
    bool Compute() override;
    TConstruction Construction() const override;

private:
    std::unique_ptr<Ui::dialogo_intesez_HANSEN> ui;
    foundation::TRpoint m_p[3];
    foundation::TRpoint m_a, m_b;
};

// Shows the dialog modeless over the points book.
void ShowHansenResection(TFormCoord *book);

} // namespace survey
