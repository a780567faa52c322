// What the forward intersection and the Hansen and Snellius resections share: the points book's
// names in a combo that fills the target row, the target row painted red, the construction drawn
// as one group and the new points added to the book.
#pragma once

#include "foundation/core/TOPOGTYPES.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace foundation {
class TRedit;
}

namespace survey {

class TFormCoord;

class TIntersectionDialog : public QDialog
{
    Q_OBJECT

public:
    ~TIntersectionDialog() override;
    // Binds the dialog to the points book and fills the names; the first row becomes the target.
    void Bind(TFormCoord *book);
    int Target() const { return m_target; }
    bool HasResult() const { return m_hasResult; }

protected:
    explicit TIntersectionDialog(QWidget *owner);
    // Called by the dialog once its form is set up: finds the shared controls by name.
    void FormCreate(int targetRows, int pointRows, bool quotaTargetsFirstRow);
    // What each dialog computes: false (and the message shown) on failure.
    virtual bool Compute() = 0;
    // Lines on layer 18, on layer 21 and the new points, at elevation 0.
    struct TConstruction {
        std::vector<std::pair<foundation::TRpoint, foundation::TRpoint>> base, sights;
        std::vector<foundation::TRpoint> nodes;
    };
    virtual TConstruction Construction() const = 0;
    foundation::TRedit *edit(const QString &name) const;
    double value(const QString &name) const;
    QLabel *label(const QString &name) const;
    void showError(const QString &message);
    // The new points, with their names.
    std::vector<std::pair<QLineEdit *, foundation::TRpoint>> m_results;

private:
    void setTarget(int target);
    void ScrollPunto1Change(int index);
    void butt_calcolaClick();
    void E_codiceChange();
    void butt_aggiungiClick();
    void fillNames();
    void draw();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<TFormCoord> m_book;
    int m_target = 0;
    int m_targetRows = 2;
    int m_pointRows = 2;
    bool m_hasResult = false;
    std::int32_t m_group = 0;
    QList<QFrame *> m_rows;
    QList<QPalette> m_palettes;
    QComboBox *m_names = nullptr;
    QList<QLineEdit *> m_nameEdits;
    QPushButton *m_add = nullptr;
};

} // namespace survey
