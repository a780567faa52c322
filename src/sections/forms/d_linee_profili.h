// Associates the wall and slope profile lines of an axis with layers of the project.
#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

class QTreeWidgetItem;

namespace Ui {
class DialogoLineeProfili;
}

namespace sections {

class TDialogoLineeProfili : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoLineeProfili(QWidget *owner = nullptr);
    ~TDialogoLineeProfili() override;

    void SetLayerNames(const QStringList &names);
    // The layer index of line i: -1 when it is not ticked or its layer is none of the list;
    // otherwise the layer's position in the list plus 2.
    int ChosenLayer(int i) const;

private:
    void ListaLineeProfiliChange(QTreeWidgetItem *item);

    std::unique_ptr<Ui::DialogoLineeProfili> ui;
};

// The outputs start as 2, 3, 2, 3 and keep them unless the user confirms. With fewer than four
// layers the dialog is not shown and the answer is false.
bool AskProfileLines(const QStringList &layerNames, int &leftWalls, int &rightWalls, int &leftSlope, int &rightSlope,
                     QWidget *parent = nullptr);

} // namespace sections
