// The DXF files attached to the drawing, each shown in the drawing or hidden by its check box.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class Dialogo_ListaDXF;
}

namespace kelvast {

class Tcadeng;

class TDialogo_ListaDXF : public QDialog
{
    Q_OBJECT

public:
    TDialogo_ListaDXF(QWidget *owner, Tcadeng *engine);
    ~TDialogo_ListaDXF() override;

    // One row per file of the engine's list, ticked when the file is shown; a tick changed by
    // the user then shows or hides that file.
    void FillRows();
    // Forgets the engine: later changes of the rows do nothing.
    void Detach();

private:
    void RowChanged(int row, int column);
    void OKBtnClick();

    std::unique_ptr<Ui::Dialogo_ListaDXF> ui;
    Tcadeng *m_engine;
    bool m_attached = false;
};

// The list dialog owned by `owner`, modal, on the engine's list.
void ShowDxfFilesDialog(Tcadeng &engine, QWidget *owner);

} // namespace kelvast
