// The kind of data a Leica/Wild recorder file holds: polar readings, coordinates with their
// stations, or GPS coordinates.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoTipoWild;
}

namespace survey {

class TDialogoTipoWild : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoTipoWild(QWidget *owner = nullptr);
    ~TDialogoTipoWild() override;
    // 0 azimuth, zenith, slope distance; 1 coordinates (codes 81, 82, 83); 2 Leica GPS.
    int SelectedKind() const;

private:
    std::unique_ptr<Ui::DialogoTipoWild> ui;
};

// Shows the dialog and returns the chosen kind (0 when it opened, whatever way it closes).
int AskWildDataKind(QWidget *owner = nullptr);

} // namespace survey
