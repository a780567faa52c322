// The dialog of the radius and turning direction of an arc placed on a chord.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoRaccordoPlan2;
}

namespace alignment {

class TDialogoRaccordoPlan2 : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoRaccordoPlan2(QWidget *owner = nullptr);
    ~TDialogoRaccordoPlan2() override;

private:
    friend bool AskChordArc(double &radius, int &direction, QWidget *parent);
    void bindHandlers();
    void FormCreate();

    std::unique_ptr<Ui::DialogoRaccordoPlan2> ui;
};

// Radius and direction (1 counter-clockwise, -1 clockwise); both unchanged unless confirmed.
bool AskChordArc(double &radius, int &direction, QWidget *parent = nullptr);

} // namespace alignment
