// The hatch dialog: fills the selected closed outlines, or a polygon picked vertex by vertex,
// with a brush pattern, or hatches them with families of real lines.
#pragma once

#include "cadserver/window/d_ToolDialog.h"

#include <cstdint>
#include <memory>

namespace Ui {
class TDialogoRiempVett;
}

namespace kelvast {

class TDialogoRiempVett : public TToolDialog
{
    Q_OBJECT

public:
    explicit TDialogoRiempVett(QWidget *owner);
    ~TDialogoRiempVett() override;

    void SetSpacing(double step);
    // The brush style of the chosen entry (0 with none chosen), and the engine's vector hatch
    // kind that draws the pattern the entry pictures.
    uint8_t FillStyle() const;
    int32_t PatternKind() const;

private:
    void bindHandlers();
    void FormCreate();
    void fillPatternList();
    void tipoSelezioneClick();
    void pickPuntoClick();
    void PreviewClick();
    void Butt_EseguiClick();
    // Fills or hatches on the current layer; drawn only, unless store.
    void apply(bool store);

    std::unique_ptr<Ui::TDialogoRiempVett> ui;
};

} // namespace kelvast
