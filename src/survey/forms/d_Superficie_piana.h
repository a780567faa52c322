// The plane of the elevations: through three points of the book, or through one point rising
// with a given slope towards a second.
#pragma once

#include "survey/core/PointTools.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class Dialogo_Superficie_Piana;
}

class QComboBox;

namespace survey {

using TGetPointENQ = std::function<void(int row, double &E, double &N, double &Q)>;

class TDialogo_Superficie_Piana : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogo_Superficie_Piana(QWidget *owner = nullptr);
    ~TDialogo_Superficie_Piana() override;

    // names without the header entry
    void SetPoints(const QStringList &names, TGetPointENQ getPoint);
    const TPlane &Plane() const { return m_plane; }
    void ComputePlane();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void pointChosen(int which);
    void CheckPendenzaClick();

    std::unique_ptr<Ui::Dialogo_Superficie_Piana> ui;
    TGetPointENQ m_getPoint;
    TPlane m_plane;
};

// names is the grid's name column with its header entry. False with fewer than three points
// (after the box) or unless the dialog closed with OK.
bool DefinePlane(const QStringList &names, const TGetPointENQ &getPoint, TPlane &plane, QWidget *owner = nullptr);

} // namespace survey
