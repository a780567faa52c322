// The list of a project's 3D platform models, kept in its models file (".MODELLI3D"): one row
// per model with its name, style and description. The outline of the chosen model is edited by
// the model vertices editor, which draws each model as one block whose handle the list keeps.
#pragma once

#include "foundation/widgets/ParentRows.h"
#include "terrain/core/Models3D.h"

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class FormModelli3D;
}

namespace kelvast {
class IComKelvast;
}

namespace foundation {
class TBigIniFile;
class TCadReceiver;
class TGridEditor;
class TStringGrid;
} // namespace foundation

class QProgressBar;

namespace terrain {

class TFormModelli3D : public QWidget
{
    Q_OBJECT

public:
    // The window of the model's vertices takes it; false when it kept the model it shows.
    using TModelChosen = std::function<bool(const foundation::TSurveyContour &)>;

    explicit TFormModelli3D(QWidget *owner = nullptr);
    ~TFormModelli3D() override;

    void AttachCad(kelvast::IComKelvast *cad);
    void ResetForFile(const QString &fileName);
    QString FileName() const { return m_fileName; }
    void LoadModels(bool draw);
    // Writes section "AREE" now (blank rows left out); EInOutError when the file cannot be written.
    // Raises EInOutError (told by the caller) when the file could not be written.
    void SaveModels();

    int ModelCount() const { return m_list.Count(); }
    foundation::TSurveyContour GetModelRow(int r) const { return m_list.GetModelRow(r); }
    void SetRowGroup(int r, std::int32_t group) { m_list.SetRowGroup(r, group); }
    void SetOnModelChosen(TModelChosen handler) { m_onChosen = std::move(handler); }
    // The vertices window, told of the model it shows renamed or deleted here.
    foundation::TParentRows &RowsWindows() { return m_rowsWindows; }
    const TModelList &List() const { return m_list; }
    int CurrentRow() const;
    QProgressBar *ProgressBar() const;
    foundation::TStringGrid *Grid() const;

    void RedrawModels();
    void RedrawModelsAnew();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormClose();

    void new_buttClick();
    void del_buttClick();
    void RETURN_BUTTClick();
    void butt_FormVerticiAreaClick();
    void gridPoligSelectCell(int r);
    bool CheckModelName(const QString &name, int row);
    std::int32_t DrawModelRow(int r, bool eraseOnly);
    // The list and the erasure of the deleted models' outlines, into the store.
    // The list written with the deletions since and a rename, through the register of names.
    bool writeList(const QString &from, const QString &to);
    void selectRow(int r);
    void check(std::int32_t status, const char *member) const;

    std::unique_ptr<Ui::FormModelli3D> ui;
    TModelList m_list;
    QStringList m_savedCells; // the rows as read or last written (TGridRows::ContentCells)
    foundation::TGridEditor *m_editor = nullptr;
    std::unique_ptr<foundation::TCadReceiver> m_receiver;
    kelvast::IComKelvast *m_cad = nullptr;
    QString m_fileName;
    TModelChosen m_onChosen;
    foundation::TParentRows m_rowsWindows;
    QString m_opened; // the model the vertices window took last
    QStringList m_deleted; // models deleted and not yet written
    bool m_batch = false;
};

} // namespace terrain
