// The choice of a DXF file to insert as a block: the drawing's attached DXF files, to which the
// user may add one from disk.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class Dialogo_BLOCCHIDXF;
}

namespace kelvast {

class Tcadeng;

class TDialogo_BLOCCHIDXF : public QDialog
{
    Q_OBJECT

public:
    TDialogo_BLOCCHIDXF(QWidget *owner, Tcadeng *engine);
    ~TDialogo_BLOCCHIDXF() override;

    // Folder + name + ".DXF" of the selected row; empty when no row is selected.
    QString ChosenPath() const;

private:
    void bindHandlers();
    void FormCreate();
    void FillRows();
    void butt_AggiungiClick();
    void butt_ApplicaClick();
    void butt_AnnullaClick();

    std::unique_ptr<Ui::Dialogo_BLOCCHIDXF> ui;
    Tcadeng *m_engine;
};

// Shows the block list modally; true with the chosen file on "Applica" or a double click on a
// row, false on "Annulla" and when no row was selected.
bool ChooseDxfBlock(Tcadeng &engine, QWidget *owner, QString &path);

} // namespace kelvast
