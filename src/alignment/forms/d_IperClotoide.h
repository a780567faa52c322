// The dialog of the parameter and exponent of a clothoid: the design standard's minimum on a
// road stretch, or the clothoid of a speed-change ramp.
#pragma once

#include "alignment/core/curve_stradali.h"

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoIperClotoide;
}

namespace alignment {

class TDialogoIperClotoide : public QDialog
{
    Q_OBJECT

public:
    TDialogoIperClotoide(const TClothoidDesign &design, QWidget *owner = nullptr);
    ~TDialogoIperClotoide() override;

    const TClothoidDesign &Design() const { return m_design; }

private:
    void bindHandlers();
    void FormCreate();
    void ApplicaClick();
    bool roadStretch();
    bool ramp();
    void showResult(bool integerParameter);

    std::unique_ptr<Ui::DialogoIperClotoide> ui;
    TClothoidDesign m_design;
};

// Edits a copy of the design; true with the copy written back when confirmed.
bool EditClothoidDesign(TClothoidDesign &design, QWidget *parent = nullptr);

} // namespace alignment
