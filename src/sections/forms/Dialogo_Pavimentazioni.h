// The pavement catalogue dialog: the layer thicknesses of a road type, pavement and subgrade,
// one row per traffic class, and the row the user takes for the template.
#pragma once

#include "sections/core/PavementCatalogue.h"

#include <QDialog>
#include <memory>

namespace Ui {
class Dialogo_Pavimentazioni;
}

namespace sections {

class TDialogo_Pavimentazioni : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogo_Pavimentazioni(QWidget *owner = nullptr);
    // Stores the grid into its section; the catalogue is written back when it changed.
    ~TDialogo_Pavimentazioni() override;

    QString SectionName() const;
    void LoadGrid();
    void StoreGrid();
    TPavementLayers RowThicknesses() const;
    // OK with a usable wearing course, otherwise closed as aborted.
    void AcceptRow();

private:
    void bindHandlers();
    void FormCreate();
    void lista_tipo_StradaChange();
    TPavementGrid gridCells() const;

    std::unique_ptr<Ui::Dialogo_Pavimentazioni> ui;
    std::unique_ptr<foundation::TBigIniFile> m_store;
    QString m_section;
};

// Shows the catalogue modally; true with the row's thicknesses when it closed with OK.
bool RunPavementCatalogue(QWidget *parent, TPavementLayers &layers);

} // namespace sections
