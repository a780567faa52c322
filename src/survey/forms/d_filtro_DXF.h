// Which layers of a DXF drawing take part in an import and how its entities become points and
// constrained edges.
#pragma once

#include "survey/core/PointImport.h"

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoFiltroDXF;
}

namespace survey {

class TDialogoFiltroDXF : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoFiltroDXF(QWidget *owner = nullptr);
    ~TDialogoFiltroDXF() override;

    void LoadDxf(const QString &file);
    // The filter with the layers, step and block name the dialog shows.
    TDxfFilter &Filter();
    TDxfImportChoice Choice() const;

private:
    void bindHandlers();
    void FormCreate();
    void lineItemChosen();
    void headerClicked(int column);
    void syncFilter();

    std::unique_ptr<Ui::DialogoFiltroDXF> ui;
    TDxfFilter m_filter;
    bool m_allActive = true;
};

} // namespace survey
