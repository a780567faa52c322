// The choice of the stations the survey scheme draws.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoselStaz;
}

namespace survey {

class TStationList;

class TDialogoselStaz : public QDialog
{
    Q_OBJECT

public:
    TDialogoselStaz(TStationList &stations, QWidget *owner = nullptr);
    ~TDialogoselStaz() override;

private:
    void BitBtn1Click();
    void checkAll(bool on);

    std::unique_ptr<Ui::DialogoselStaz> ui;
    TStationList &m_stations;
};

// Every station starts inactive (its number negated in the list); the checked ones are made
// active again. The stations file is not touched.
void ShowActiveStations(TStationList &stations, QWidget *owner);

} // namespace survey
