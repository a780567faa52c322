#include "shell/DtmPorts.h"

#include "survey/forms/formE_N_Q.h"

namespace shell {

QString TDtmPointsBookPort::PointName(int32_t row) const
{
    return m_book ? m_book->PointName(row) : QString();
}

void TDtmPointsBookPort::SetTextHeight(double height)
{
    if (m_book)
        m_book->Book().SetTextHeight(height);
}

void TDtmPointsBookPort::DrawPointsAnew()
{
    if (m_book)
        m_book->DrawPointsAnew(false);
}

} // namespace shell
