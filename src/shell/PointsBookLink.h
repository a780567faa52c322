// The points book as the vertex editor sees it.
#pragma once

#include "alignment/forms/FormVertici.h"

#include <QPointer>

namespace survey {
// Declared only, so users of this header do not pull in the survey form's header.
class TFormCoord;
}

namespace shell {

class TPointsBookLink : public alignment::IPointsBook
{
public:
    explicit TPointsBookLink(survey::TFormCoord *book);

    QWidget *Window() override;
    QAbstractItemView *Grid() override;
    int PointRows() override;
    QString PointName(int row) override;
    int CurrentPointRow() override;
    void SelectedPointRows(int &top, int &bottom) override;
    void GetPointENQ(int row, double &E, double &N, double &Q) override;
    foundation::TSurveyPoint NewPointDefaults() override;
    // Answers -1 when the form is gone, otherwise whatever the form answers.
    int AddPoint(const QString &name, std::int32_t code, bool draw, const QString &description, double E, double N,
                 double Q) override;
    void DrawPoints(bool zoom) override;
    void SavePointBook() override;
    void ReceiverKeyPress(int key) override;

private:
    // Becomes null by itself when the form is destroyed, so a link that outlives the form holds no
    // dangling pointer.
    QPointer<survey::TFormCoord> m_book;
};

} // namespace shell
