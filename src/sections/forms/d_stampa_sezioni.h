// The margins and the colour of the executive sections printed one by one, and the printer setup
// of the CAD server.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoStampaSezioni;
}

namespace kelvast {
class IComKelvast;
}

namespace sections {

class TDialogoStampaSezioni : public QDialog
{
    Q_OBJECT

public:
    TDialogoStampaSezioni(kelvast::IComKelvast *cad, QWidget *owner = nullptr);
    ~TDialogoStampaSezioni() override;

    void SetValues(double x, double y, bool colour);
    double MarginLeft() const;
    double MarginBottom() const;
    bool Colour() const;
    // Closes only once the values' range checks have run (the OK button took the focus).
    void done(int result) override;

private:
    void SpeedButton1Click();

    std::unique_ptr<Ui::DialogoStampaSezioni> ui;
    kelvast::IComKelvast *m_cad;
};

// Shows the dialog with the values; on OK they take the dialog's and the answer is true.
bool AskPrintSections(double &x, double &y, bool &colour, kelvast::IComKelvast *cad, QWidget *parent = nullptr);

} // namespace sections
