// The options of the dimensioned plan drawing: the vertex and curve tables grouped beside the
// axis, and their offset.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoOpzioniPlanimetria;
}

namespace alignment {

class TDialogoOpzioniPlanimetria : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoOpzioniPlanimetria(QWidget *owner = nullptr);
    ~TDialogoOpzioniPlanimetria() override;

private:
    friend void AskPlanOptions(bool &grouped, double &offset, double scale, QWidget *owner);
    void bindHandlers();
    void FormCreate();
    void CheckTabelleRaggruppateClick();

    std::unique_ptr<Ui::DialogoOpzioniPlanimetria> ui;
};

// Shows the flag and the offset (metres; centimetres of paper at the plan scale 1:scale in the
// dialog) and takes both back however the dialog is closed.
void AskPlanOptions(bool &grouped, double &offset, double scale, QWidget *owner);

} // namespace alignment
