// The structural projects linked to the survey: the list kept in the project's ".TOP_VXK" file,
// the way into each project's data window, and the terrain model's 3D drawing beside them.
#pragma once

#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/ParentRows.h"
#include "shell/StavixProjects.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class FormStavix;
}

namespace kelvast {
class IComKelvast;
}

class QCheckBox;
class QProgressBar;

namespace foundation {
class TCadReceiver;
class TStringGrid;
}

namespace shell {

// The group name the data window draws each project under.
inline const char *const kStavixProjectGroup = "DATISTAVIX_TOPOG";

class TFormStavix : public QWidget
{
    Q_OBJECT

public:
    explicit TFormStavix(QWidget *owner = nullptr);
    ~TFormStavix() override;

    // The data window takes the project chosen; false when it kept the project it shows (the list
    // then goes back to it).
    using TProjectChosen = std::function<bool(const TStavixProjectRow &project)>;

    void AttachCad(kelvast::IComKelvast *cad);
    // Binds the list to an exchange file (empty: to none) and empties it.
    void ResetForFile(const QString &fileName);
    void LoadProjects(bool draw);
    void SaveProjects();
    TStavixProjectRow GetProjectRow(int row) const { return m_list.GetProjectRow(row); }
    void SetProjectRow(int row, const TStavixProjectRow &record);
    void SetRowGroup(int row, std::int32_t head) { m_list.SetGroup(row, head); }
    void SetOnProjectChosen(TProjectChosen handler);
    // The data window, told of the project it shows (by its folder) given another folder or
    // deleted here.
    foundation::TParentRows &RowsWindows() { return m_rowsWindows; }
    // Deletes the old group (-1 or 0: none). With erase the row has no group any more (0);
    // without, the row keeps the group the data window drew, which is answered.
    std::int32_t DrawProjectRow(std::int32_t oldGroup, bool erase);
    // Selects row 1 and steps the progress bar through the rows; the data window draws.
    void DrawAllProjects();

    const TStavixProjects &List() const { return m_list; }
    const QString &FileName() const { return m_fileName; }
    foundation::TStringGrid *Grid() const;
    QProgressBar *ProgressBar() const;
    QCheckBox *CheckVisDTM() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();

    void new_buttClick();
    void del_buttClick();
    void RETURN_BUTTClick();
    void butt_FormVerticiAreaClick();
    void Cercaprogetto1Click();
    void Modifica1Click();
    void CheckVisDTMClick();
    void ridis_buttClick() { DrawAllProjects(); }
    void gridPoligSelectCell(int row);

    QString chooseProjectFolder();
    void alignPanel();
    void showPopup(QWidget *on, const QPoint &at);
    void check(int32_t status, const char *member);

    std::unique_ptr<Ui::FormStavix> ui;
    foundation::TGridEditor *m_editor = nullptr;
    std::unique_ptr<foundation::TCadReceiver> m_receiver;
    TStavixProjects m_list;
    kelvast::IComKelvast *m_cad = nullptr;
    QString m_fileName;
    TProjectChosen m_onProjectChosen;
    foundation::TParentRows m_rowsWindows;
    std::int32_t m_opened = 0; // the code of the project the data window took last
    bool m_notRedrawing = true;
    bool m_drawnOnce = false;
};

} // namespace shell
