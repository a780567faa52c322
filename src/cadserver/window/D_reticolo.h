// The coordinate-grid dialog: kind, axis names, units, decimals and sizes of the grid that the
// RETICOLO command draws.
#pragma once

#include "cadserver/engine/Cadeng.h"

#include <QDialog>
#include <memory>

namespace Ui {
class Dialogo_Reticolo;
}

namespace kelvast {

class TDialogo_Reticolo : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogo_Reticolo(QWidget *owner = nullptr);
    ~TDialogo_Reticolo() override;

    void Load(const TViewGridSettings &settings);
    // What "Applica" writes back: kind = grid type + 10 × axis names.
    void Store(TViewGridSettings &settings) const;

private:
    void bindHandlers();
    void FormCreate();
    // The labels of the unit kind; drawing units hide the print scale and reset it to 100.
    void UnitsChanged();

    std::unique_ptr<Ui::Dialogo_Reticolo> ui;
};

// Loads the settings, shows the dialog modally and, when it closes with "Applica", writes them
// back and answers true.
bool ShowGridDialog(TViewGridSettings &settings, QWidget *owner = nullptr);

} // namespace kelvast
