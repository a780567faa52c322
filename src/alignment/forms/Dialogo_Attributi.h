// The road attributes of one axis: category, widths of the cross-section, widening in curves,
// crown and design speeds, kept in the axes file.
#pragma once

#include "alignment/core/AxesList.h"
#include "alignment/core/RoadAttributes.h"

#include <QDialog>
#include <memory>

namespace Ui {
class Dialogo_Attributi;
}

namespace alignment {

class TDialogo_Attributi : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogo_Attributi(QWidget *owner = nullptr);
    ~TDialogo_Attributi() override;

    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    const QString &FileName() const { return m_fileName; }
    // The axis-chosen handler of the axes list: loads the axis's attributes and shows the dialog.
    // Values of the axis shown, changed and not applied, are let go first (the number being typed
    // checked, the save question): false when the dialog keeps that axis.
    bool EditAxis(const TAxisRecord &axis);
    // The axis shown (none while the window is closed), and that axis renamed in the axes list:
    // the window and its next save take the new name.
    QString ShownAxis() const;
    void TakeAxisName(const QString &name);
    // The axis shown deleted in the axes list: changed values asked about (Sì applies them),
    // then the dialog hides; false when it keeps the axis (Annulla).
    bool ReleaseAxis();
    void LoadAttributes();
    void SaveAttributes();
    // Saves, then marks the axis's vertex data as no longer consistent with its attributes.
    void Apply();
    void SetDefaultCategory();

    static std::int32_t RoadTypeOfCategory(const QString &text) { return alignment::RoadTypeOfCategory(text); }

public slots:
    // Escape goes through the same question as closing the window.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    // The close's question (as another axis chosen asks it): true when the dialog may go.
    bool FormCloseQuery();
    void Lista_tipo_stradeChange();
    void BitBtn1Click();
    void edit_VminExit(QWidget *edit);

    void showValues(const TRoadAttributes &values);
    TRoadAttributes readValues() const;
    // The values and the category shown, as texts: what a change of axis compares with.
    QStringList shownState() const;
    void selectCategory(int position);

    std::unique_ptr<Ui::Dialogo_Attributi> ui;
    QString m_fileName;
    TAxisRecord m_axis;
    QStringList m_loadedState; // shownState() as loaded or last applied
};

} // namespace alignment
