// The fiducial points of the survey with their known coordinates, and the two fits.
#pragma once

#include "survey/core/RotoTranslation.h"

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoRotoTrasla;
}

namespace survey {

class TDialogoRotoTrasla : public QDialog
{
    Q_OBJECT

public:
    TDialogoRotoTrasla(TRotoTranslationSet &set, QWidget *owner = nullptr);
    ~TDialogoRotoTrasla() override;
    // The dialog closed because a fit failed (an abort, not a cancel).
    bool FitFailed() const { return m_failed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void fit(bool withScale);
    void readGrid();
    void formatCoordinates();

    std::unique_ptr<Ui::DialogoRotoTrasla> ui;
    TRotoTranslationSet &m_set;
    bool m_failed = false;
};

// The dialog of RotoTranslateSurvey: how it closed.
TDialogClose RunRotoTranslationDialog(TRotoTranslationSet &set, QWidget *owner);

} // namespace survey
