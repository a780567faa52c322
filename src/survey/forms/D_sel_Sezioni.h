// The choice of the cross sections that take part in the next command on sections.
#pragma once

#include <QDialog>
#include <memory>

class QTreeWidgetItem;

namespace Ui {
class Dialogo_SEL_SEZ;
}

namespace sections {
class TSectionsList;
}

namespace survey {

// Every section of the list is made inactive (its number negated in the list's "No" column)
// while the dialog is open; OK makes the ticked ones active again. OK is the only way out:
// Escape and the window's close run it too.
class TDialogo_SEL_SEZ : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogo_SEL_SEZ(QWidget *owner = nullptr);
    ~TDialogo_SEL_SEZ() override;

    void FillFromSections(sections::TSectionsList &list);
    void reject() override;

private:
    void bindHandlers();
    void BitBtn1Click();
    void checkAll(bool on);
    void checkAxis(bool on);
    void Lista_sezioneChange(QTreeWidgetItem *item);

    std::unique_ptr<Ui::Dialogo_SEL_SEZ> ui;
    sections::TSectionsList *m_list = nullptr;
    bool m_applied = false;
};

// Creates the dialog, fills it from the list, shows it modally, frees it and lets pending
// messages through.
void ShowSectionSelection(sections::TSectionsList &list, QWidget *owner = nullptr);

} // namespace survey
