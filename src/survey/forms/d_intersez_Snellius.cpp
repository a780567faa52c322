/*
 * Finds one unknown station from three known points and two measured angles. Compute passes the
 * fields to CassiniResection and, on code 0, keeps the station in m_station and shows it.
 * Construction builds the drawing from the same stored points, so it relies on a successful
 * Compute.
 */
#include "survey/forms/d_intersez_Snellius.h"

#include "ui_d_intersez_Snellius.h"

#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "survey/core/Intersections.h"
#include "survey/forms/formE_N_Q.h"

namespace survey {

Tdialogo_intesez_Snellius::Tdialogo_intesez_Snellius(QWidget *owner)
    : TIntersectionDialog(owner), ui(std::make_unique<Ui::dialogo_intesez_Snellius>())
{
    ui->setupUi(this);
    FormCreate(3, 3, true);
}

Tdialogo_intesez_Snellius::~Tdialogo_intesez_Snellius() = default;

bool Tdialogo_intesez_Snellius::Compute()
{
    for (int i = 0; i < 3; ++i)
        m_p[i] = {value(QStringLiteral("Edit_E%1").arg(i + 1)), value(QStringLiteral("Edit_N%1").arg(i + 1)), 0};
    double e = 0, n = 0;
    const int code = foundation::CassiniResection(m_p[0].x, m_p[0].y, m_p[1].x, m_p[1].y, m_p[2].x, m_p[2].y,
                                                  value("Edit_az1"), value("Edit_az2"), e, n);
    // On failure the previous station and results stay in place.
    if (code != 0) {
        showError(SnelliusMessage(code));
        return false;
    }
    // The elevation is taken as typed, because the calculation uses plan coordinates only.
    m_station = {e, n, value("quota")};
    m_results = {{ui->E_codice, m_station}};
    ui->EstP->setText(QStringLiteral("Est : ") + foundation::FloatToText3(e));
    ui->NordP->setText(QStringLiteral("Nord : ") + foundation::FloatToText3(n));
    return true;
}

TIntersectionDialog::TConstruction Tdialogo_intesez_Snellius::Construction() const
{
    TConstruction c;
    // The known points form an open line, first to second to third, and each has a sight to the
    // station.
    c.base = {{m_p[0], m_p[1]}, {m_p[1], m_p[2]}};
    c.sights = {{m_p[0], m_station}, {m_p[1], m_station}, {m_p[2], m_station}};
    c.nodes = {m_station};
    return c;
}

void ShowSnelliusResection(TFormCoord *book)
{
    auto *d = new Tdialogo_intesez_Snellius(book);
    d->Bind(book);
    d->show();
}

} // namespace survey
