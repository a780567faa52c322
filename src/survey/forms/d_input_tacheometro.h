// "Input da tacheometro e stadia verticale": sightings typed into a grid, written as the own
// field book by "Esegui" and kept in the grid file between runs.
#pragma once

#include "survey/core/TacheometerInput.h"

#include <QDialog>
#include <memory>

namespace Ui {
class dialogo_tacheo;
}

namespace survey {

class Tdialogo_tacheo : public QDialog
{
    Q_OBJECT

public:
    explicit Tdialogo_tacheo(QWidget *owner = nullptr);
    ~Tdialogo_tacheo() override;
    void SetFiles(const QString &fieldBook, const QString &gridFile);
    TTacheometerGrid Grid() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void griglia_datiSetEditText(int row, int col);
    void griglia_datiSelectCell(int row, int col);
    void butt_pulisciClick();
    void Butt_eseguiClick();

    std::unique_ptr<Ui::dialogo_tacheo> ui;
    QString m_fieldBook;
    QString m_gridFile;
    QString m_lastStation;
    double m_lastK = 100.0;
    double m_lastHeight = 0.0;
    bool m_filling = false;
};

// Runs the dialog on the two files; true when the user pressed "Esegui" and both were written.
bool RunTacheometerInput(const QString &fieldBook, const QString &gridFile, QWidget *owner = nullptr);

} // namespace survey
