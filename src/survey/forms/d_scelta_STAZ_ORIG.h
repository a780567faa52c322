// The choice of the origin station of the network solution.
#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class dialogo_scelta_stazione;
}

namespace survey {

class Tdialogo_scelta_stazione : public QDialog
{
    Q_OBJECT

public:
    explicit Tdialogo_scelta_stazione(QWidget *owner = nullptr);
    ~Tdialogo_scelta_stazione() override;
    void Fill(const QStringList &names, const QStringList &comments);
    // The chosen item's position + 1 (the first one when none is selected); -1 without items.
    int ChosenRow() const;

private:
    std::unique_ptr<Ui::dialogo_scelta_stazione> ui;
};

// The origin chosen among the stations (the lists without their header); -1 when there are none.
int ChooseOriginStation(const QStringList &names, const QStringList &comments, QWidget *owner);

} // namespace survey
