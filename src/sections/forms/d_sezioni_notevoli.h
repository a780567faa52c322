// Asks the spacing and the half widths of the sections placed at the notable points of an axis.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class Dialogo_sezioni_notevoli;
}

namespace sections {

class TDialogo_sezioni_notevoli : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogo_sezioni_notevoli(QWidget *owner = nullptr);
    ~TDialogo_sezioni_notevoli() override;

    double MaximumDistance() const;
    double LeftWidth() const;
    double RightWidth() const;
    bool NotablePoints() const;
    bool MaximumStep() const;
    // Closes only once the values' range checks have run (the button took the focus).
    void done(int result) override;

private:
    std::unique_ptr<Ui::Dialogo_sezioni_notevoli> ui;
};

// -1 when not confirmed; else bit 0 = notable points ticked, bit 1 = maximum step ticked, with
// the three values.
std::int32_t AskNotableSections(double &step, double &leftWidth, double &rightWidth, QWidget *parent = nullptr);

} // namespace sections
