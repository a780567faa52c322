// Asks for the bench width, the riser slope and the minimum slope of a benching.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoGrdonatureSezioni;
}

namespace sections {

class TDialogoGrdonatureSezioni : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoGrdonatureSezioni(QWidget *owner = nullptr);
    ~TDialogoGrdonatureSezioni() override;

    double RiserSlope() const;
    double MinimumSlope() const;
    double BenchWidth() const;
    // Closes only once the values' range checks have run (the OK button took the focus).
    void done(int result) override;

private:
    void bindHandlers();
    void FormCreate();

    std::unique_ptr<Ui::DialogoGrdonatureSezioni> ui;
};

struct TBenchingAnswer {
    bool ok = false;
    double riserSlope = 5.0;
    double minimumSlope = 0.2;
    double benchWidth = 3.0;
};

// The three values whatever the answer; ok only when the dialog ended with "Applica".
TBenchingAnswer AskBenching(QWidget *parent = nullptr);

} // namespace sections
