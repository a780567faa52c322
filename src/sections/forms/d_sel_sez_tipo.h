// Asks a range of rows of the sections of an axis and the template number to give them.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class Dialogo_Sel_sez_Tipo;
}

namespace sections {

class TDialogo_Sel_sez_Tipo : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogo_Sel_sez_Tipo(QWidget *owner = nullptr);
    ~TDialogo_Sel_sez_Tipo() override;

    // Both counters limited to the last row; the first at 1, the last at it.
    void SetRange(int lastRow, std::int32_t templateNumber);
    int FirstRow() const;
    int LastRow() const;
    std::int32_t TemplateNumber() const;
    void done(int result) override;

private:
    std::unique_ptr<Ui::Dialogo_Sel_sez_Tipo> ui;
};

// On "Applica" the two counters and the number; otherwise first row 0 and last row -1.
void AskTemplateInterval(int &firstRow, int &lastRow, std::int32_t &templateNumber, QWidget *parent = nullptr);

} // namespace sections
