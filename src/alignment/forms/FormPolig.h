// The list of the project's road axes: names and kinds kept in the axes file, one empty CAD
// group per axis that identifies it when the user picks in the drawing, and the way into
// whichever axis editor the main window has plugged in.
#pragma once

#include "alignment/core/AxesList.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/ParentRows.h"

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Ui {
class FormPolig;
}

namespace kelvast {
class IComKelvast;
}

class QProgressBar;

namespace foundation {
class TCadReceiver;
class TStringGrid;
}

namespace alignment {

class TReteStradale;

class TFormPolig : public QWidget
{
    Q_OBJECT

public:
    explicit TFormPolig(QWidget *owner = nullptr);
    ~TFormPolig() override;

    // The window bound to the list takes the axis chosen; false when it kept the axis it shows
    // (the list then goes back to that axis).
    using TAxisChosen = std::function<bool(const TAxisRecord &axis)>;

    void AttachCad(kelvast::IComKelvast *cad);
    // Binds the list to an axes file (empty: to none): no handler, empty grid, empty road network.
    void ResetForFile(const QString &fileName);
    void LoadAxes(bool draw);
    void SaveAxes();
    TAxisRecord GetAxisRow(int row, TAxisRecord record = {}) const { return m_list.GetAxisRow(row, record); }
    void SetAxisRow(int row, const TAxisRecord &record);
    void SetRowGroup(int row, std::int32_t head);
    TReteStradale &Network() { return *m_network; }
    void SetOnAxisChosen(TAxisChosen handler);
    // The window bound to the list, told of the axis it shows renamed or deleted here.
    foundation::TParentRows &RowsWindows() { return m_rowsWindows; }
    // Draws every row again (with progress), then zooms to the drawing or redraws it.
    void RedrawAll(bool zoom);

    const TAxesList &List() const { return m_list; }
    const QString &FileName() const { return m_fileName; }
    foundation::TStringGrid *Grid() const;
    QProgressBar *ProgressBar() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();

    void new_buttClick();
    void del_buttClick();
    void RETURN_BUTTClick();
    void Modifica1Click();
    void ridis_buttClick() { RedrawAll(false); }
    void butt_FormVerticiAssiClick();
    void gridPoligSelectCell(int row);
    void selectPickedAxis(const foundation::TCadPoint &at);
    // A rename confirmed in row `row` (which held `before`) written with the axis's rows.
    void carryName(int row, const TAxisRecord &before, const QString &to);
    // The list, the deleted axes' rows erased and, given a rename, the renamed axis's rows and
    // files under its new name, as one write; raises EInOutError with every file as it was.
    // False, nothing written, when the user would not have a damaged file written over.
    bool writeAxes(const QString &from, const QString &to);

    std::int32_t drawRow(std::int32_t oldHandle, bool deleteOnly);
    // Row `row` drawn again, its group returned: the list's empty group, or the axis's drawing kept.
    std::int32_t redrawRow(int row);
    // The vertex editor's drawing labels the axis by its name: the label takes `to`.
    void relabelRow(const QString &from, const QString &to);
    void alignPanel();
    void check(int32_t status, const char *member);

    std::unique_ptr<Ui::FormPolig> ui;
    foundation::TGridEditor *m_editor = nullptr;
    std::unique_ptr<foundation::TCadReceiver> m_receiver;
    TAxesList m_list;
    std::unique_ptr<TReteStradale> m_network;
    kelvast::IComKelvast *m_cad = nullptr;
    QString m_fileName;
    TAxisChosen m_onAxisChosen;
    foundation::TParentRows m_rowsWindows;
    QString m_opened; // the axis the bound window took last
    QStringList m_deleted; // axes deleted and not yet written
    int m_lastKind = 0; // the kind a new axis starts with
    QStringList m_savedRows; // the rows as read or last written (TAxesList::Content)
};

} // namespace alignment
