// The stretches of an axis to compute earthwork for, ticked in a list, and the layers of the
// initial and final levels (used by trench axes).
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

namespace Ui {
class d_sel_sez_volumi;
}

class QComboBox;
class QTreeWidget;

namespace sections {

class TDialogo_Sel_sez_Volumi : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogo_Sel_sez_Volumi(QWidget *owner = nullptr);
    ~TDialogo_Sel_sez_Volumi() override;

    void AddStretch(int number, const QString &text, bool checked);
    // The ticked state of every stretch, in list order.
    std::vector<bool> CheckedStretches() const;
    QTreeWidget *Lista_Tronchi() const;
    QComboBox *Lista_Strato_Iniziale() const;
    QComboBox *Lista_Strato_Finale() const;

    void Butt_seleztClick();
    void Butt_DeseleztClick();

private:
    void bindHandlers();
    void FormCreate();

    std::unique_ptr<Ui::d_sel_sez_volumi> ui;
};

} // namespace sections
