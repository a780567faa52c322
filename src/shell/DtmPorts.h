// The terrain engine's view of the main program's windows.
#pragma once

#include "terrain/core/dtm_ports.h"

namespace survey {
class TFormCoord;
}

namespace shell {

// The points book as the terrain products redraw it (point labels at the contours' size).
class TDtmPointsBookPort : public terrain::IDtmPointsBook
{
public:
    explicit TDtmPointsBookPort(survey::TFormCoord *book) : m_book(book) {}
    QString PointName(int32_t row) const override;
    void SetTextHeight(double height) override;
    void DrawPointsAnew() override;

private:
    survey::TFormCoord *m_book;
};

} // namespace shell
