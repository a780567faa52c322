/*
 * Computes a new point from two known points and an angle at each, all typed into the dialog.
 * Compute leaves the two known points and the result in m_p, in that order, and Construction turns
 * the same three into base, sights and node.
 */
#include "survey/forms/d_intersez_avanti.h"

#include "ui_d_intersez_avanti.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "survey/core/Intersections.h"
#include "survey/forms/formE_N_Q.h"

namespace survey {

Tdialogo_intesez_avanti::Tdialogo_intesez_avanti(QWidget *owner)
    : TIntersectionDialog(owner), ui(std::make_unique<Ui::dialogo_intesez_avanti>())
{
    ui->setupUi(this);
    FormCreate(2, 2, true);
}

Tdialogo_intesez_avanti::~Tdialogo_intesez_avanti() = default;

bool Tdialogo_intesez_avanti::Compute()
{
    m_p[0] = {value("Edit_E1"), value("Edit_N1"), 0};
    m_p[1] = {value("Edit_E2"), value("Edit_N2"), 0};
    double e = 0, n = 0;
    const int code = ForwardIntersection(m_p[0].x, m_p[0].y, m_p[1].x, m_p[1].y, value("Edit_az1"), value("Edit_az2"), e, n);
    if (code != fwOk) {
        showError(ForwardIntersectionMessage(code));
        return false;
    }
    // Only E and N are computed; the elevation is the typed quota, and the known points carry z 0.
    m_p[2] = {e, n, value("quota")};
    m_results = {{ui->E_codice, m_p[2]}};
    ui->EstP->setText(QStringLiteral("Est : ") + foundation::FloatToText3(e));
    ui->NordP->setText(QStringLiteral("Nord : ") + foundation::FloatToText3(n));
    return true;
}

TIntersectionDialog::TConstruction Tdialogo_intesez_avanti::Construction() const
{
    TConstruction c;
    c.base = {{m_p[0], m_p[1]}};
    c.sights = {{m_p[0], m_p[2]}, {m_p[1], m_p[2]}};
    c.nodes = {m_p[2]};
    return c;
}

void ShowForwardIntersection(TFormCoord *book)
{
    // Owned by the book as its Qt parent, because show returns at once.
    auto *d = new Tdialogo_intesez_avanti(book);
    d->Bind(book);
    d->show();
}

} // namespace survey
