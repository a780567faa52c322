/*
 * Finds two unknown points from two known ones and four measured angles. Compute reads the fields,
 * calls HansenResection and stores both points in m_a and m_b; Construction turns the stored
 * points into lines and nodes. Compute must therefore succeed before Construction is of use.
 */
#include "survey/forms/d_intersez_Hansen.h"

#include "ui_d_intersez_Hansen.h"

#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "survey/core/Intersections.h"
#include "survey/forms/formE_N_Q.h"

namespace survey {

Tdialogo_intesez_HANSEN::Tdialogo_intesez_HANSEN(QWidget *owner)
    : TIntersectionDialog(owner), ui(std::make_unique<Ui::dialogo_intesez_HANSEN>())
{
    ui->setupUi(this);
    FormCreate(3, 2, false);
}

Tdialogo_intesez_HANSEN::~Tdialogo_intesez_HANSEN() = default;

bool Tdialogo_intesez_HANSEN::Compute()
{
    // Fields are looked up by name, so a field renamed in the form is not caught by the compiler.
    m_p[0] = {value("Edit_E1"), value("Edit_N1"), 0};
    m_p[1] = {value("Edit_E2"), value("Edit_N2"), 0};
    double ae = 0, an = 0, be = 0, bn = 0;
    const int code = foundation::HansenResection(m_p[0].x, m_p[0].y, m_p[1].x, m_p[1].y, value("Edit_az1"),
                                                 value("Edit_az2"), value("Edit_az3"), value("Edit_az4"), ae, an, be, bn);
    if (code != 0) {
        showError(HansenMessage(code));
        return false;
    }
    // The resection works in plan only; both new points receive the one elevation typed in.
    const double q = value("quota");
    m_a = {ae, an, q};
    m_b = {be, bn, q};
    m_results = {{ui->E_codice, m_a}, {ui->E_codice1, m_b}};
    ui->EstP->setText(QStringLiteral("Est1 : ") + foundation::FloatToText3(ae) + QStringLiteral(" Est2 : ")
                      + foundation::FloatToText3(be));
    ui->NordP->setText(QStringLiteral("Nord1 : ") + foundation::FloatToText3(an) + QStringLiteral(" Nord2 : ")
                       + foundation::FloatToText3(bn));
    return true;
}

TIntersectionDialog::TConstruction Tdialogo_intesez_HANSEN::Construction() const
{
    TConstruction c;
    c.base = {{m_p[0], m_p[1]}};
    // Each known point is joined to both new points, and the last line joins the new points
    // themselves.
    c.sights = {{m_p[0], m_a}, {m_p[1], m_a}, {m_p[0], m_b}, {m_p[1], m_b}, {m_a, m_b}};
    c.nodes = {m_a, m_b};
    return c;
}

void ShowHansenResection(TFormCoord *book)
{
    // The book is the parent and deletes the dialog with itself at the latest.
    auto *d = new Tdialogo_intesez_HANSEN(book);
    d->Bind(book);
    d->show();
}

} // namespace survey
