/*
 * Passes the calls of the alignment::IPointsBook interface on to the survey form that holds the
 * points. The link does not own that form, which may be destroyed first; the methods then answer
 * with a null, empty, zero or -1 value, or do nothing. Only the limits of the selection are worked
 * out here.
 */
#include "shell/PointsBookLink.h"

#include "survey/core/PointBook.h"
#include "survey/forms/PointGridView.h"
#include "survey/forms/formE_N_Q.h"

#include <algorithm>

namespace shell {

TPointsBookLink::TPointsBookLink(survey::TFormCoord *book) : m_book(book) {}

QWidget *TPointsBookLink::Window()
{
    return m_book;
}

QAbstractItemView *TPointsBookLink::Grid()
{
    return m_book ? m_book->gridENQ() : nullptr;
}

int TPointsBookLink::PointRows()
{
    return m_book ? m_book->Book().PointCount() : 0;
}

QString TPointsBookLink::PointName(int row)
{
    return m_book ? m_book->GetPointRow(row).name : QString();
}

int TPointsBookLink::CurrentPointRow()
{
    return m_book ? m_book->gridENQ()->Row() : 0;
}

void TPointsBookLink::SelectedPointRows(int &top, int &bottom)
{
    top = bottom = 0;
    if (!m_book)
        return;
    // Only the outer limits are reported: selected rows 3, 5 and 7 give 3 to 7, so unselected rows
    // between them are covered too. An empty selection leaves 0 and 0, the same answer as row 0
    // alone.
    const std::vector<int> rows = m_book->gridENQ()->SelectedRows();
    if (rows.empty())
        return;
    top = *std::min_element(rows.begin(), rows.end());
    bottom = *std::max_element(rows.begin(), rows.end());
}

void TPointsBookLink::GetPointENQ(int row, double &E, double &N, double &Q)
{
    E = N = Q = 0;
    if (m_book)
        m_book->GetPointENQ(row, E, N, Q);
}

foundation::TSurveyPoint TPointsBookLink::NewPointDefaults()
{
    return m_book ? m_book->NewPointDefaults() : foundation::TSurveyPoint{};
}

int TPointsBookLink::AddPoint(const QString &name, std::int32_t code, bool draw, const QString &description, double E, double N,
                              double Q)
{
    return m_book ? m_book->AddPoint(name, code, draw, description, E, N, Q) : -1;
}

void TPointsBookLink::DrawPoints(bool zoom)
{
    if (m_book)
        m_book->DrawPoints(zoom);
}

void TPointsBookLink::SavePointBook()
{
    if (m_book)
        m_book->SavePointBook();
}

void TPointsBookLink::ReceiverKeyPress(int key)
{
    if (m_book)
        m_book->Edit_ricevKeyPress(key);
}

} // namespace shell
