// The choice of the stations copied from another project, with the names they take here.
#pragma once

#include "survey/core/StationList.h"

#include <QDialog>
#include <memory>

namespace Ui {
class DialogogCopiaStaz;
}

namespace survey {

class TDialogogCopiaStaz : public QDialog
{
    Q_OBJECT

public:
    // other: the other project's list; here: this project's list (for the checks).
    TDialogogCopiaStaz(const TStationList &other, const TStationList &here, const QString &fileName,
                       QWidget *owner = nullptr);
    ~TDialogogCopiaStaz() override;
    QList<TStationList::TCopyItem> Items() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkAll(bool on);
    void ToolButton3Click();

    std::unique_ptr<Ui::DialogogCopiaStaz> ui;
    const TStationList &m_here;
};

} // namespace survey
