// The dialog that designs the circular segments of a compound curve: one fixed radius, or a
// spiral of arcs for the speed change along a ramp.
#pragma once

#include "alignment/core/CurveDesign.h"

#include <QDialog>
#include <memory>
#include <vector>

namespace Ui {
class DialogoRaccordoPlan1;
}

namespace alignment {

class TDialogoRaccordoPlan1 : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoRaccordoPlan1(int roadCategory, QWidget *owner = nullptr);
    ~TDialogoRaccordoPlan1() override;

    void SetDeviationGon(double gon);
    void SetRadius(double radius);
    double DeviationGon() const;
    double Radius() const;
    // The segments the last "Applica" computed.
    const std::vector<TCurveSegment> &Segments() const { return m_segments; }

private:
    void bindHandlers();
    void FormCreate();
    void ApplicaClick();
    void BurParametriSpiraleClick();
    std::vector<TCurveSegment> computeSpiral();

    std::unique_ptr<Ui::DialogoRaccordoPlan1> ui;
    int m_category;
    std::vector<TCurveSegment> m_segments;
};

// Shows the dialog with the deviation (radians, signed by the direction) and the radius; on
// "Applica" answers true with the segments, the deviation (absolute, radians), its direction
// (1 or -1) and the radius of the fixed-radius page. The caller's values stay on cancel.
bool DesignCompoundCurve(int roadCategory, double &radius, double &deviation, std::vector<TCurveSegment> &segments,
                         int &direction, QWidget *parent = nullptr);

} // namespace alignment
