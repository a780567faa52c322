// The properties given to a selection of points: an elevation, a code, or hiding them.
#pragma once

#include "survey/core/PointTools.h"

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoProprietaCoord;
}

namespace survey {

class TDialogoProprietaCoord : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoProprietaCoord(QWidget *owner = nullptr);
    ~TDialogoProprietaCoord() override;

    void SetCodes(const QStringList &codes);
    TPointProperties Properties() const;

private:
    void bindHandlers();
    void FormCreate();
    void Check_codiceClick();

    std::unique_ptr<Ui::DialogoProprietaCoord> ui;
};

// Shows the dialog; false unless it closed with OK (properties then hold the five values).
bool AskPointProperties(const QStringList &codes, TPointProperties &properties, QWidget *owner = nullptr);

} // namespace survey
