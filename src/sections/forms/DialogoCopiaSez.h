// Asks for the offset and the number of copies of a section.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class Dialogo_copia_sez;
}

namespace sections {

class TDialogo_copia_sez : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogo_copia_sez(QWidget *owner = nullptr);
    ~TDialogo_copia_sez() override;

    double OffsetValue() const;
    int CopyCount() const;
    // Closes only once the count can take the focus, so the offset's range check has run.
    void done(int result) override;

private:
    void bindHandlers();
    void FormCreate();

    std::unique_ptr<Ui::Dialogo_copia_sez> ui;
};

} // namespace sections
