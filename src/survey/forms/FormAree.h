// The contours list of a project: one row per named contour (polygon, hatched area, open line,
// terrain-model breakline or hole) kept in the project's ".ARE" file; its vertices are edited by
// the vertices editor, which the list opens for the chosen row.
#pragma once

#include "foundation/widgets/ParentRows.h"
#include "survey/core/Contours.h"
#include "terrain/core/ContourPorts.h"

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class FormAree;
}

namespace kelvast {
class IComKelvast;
}

namespace foundation {
class TBigIniFile;
class TCadReceiver;
class TGridEditor;
}

namespace survey {

class TFormAree : public QWidget, public terrain::IContoursList
{
    Q_OBJECT

public:
    // The window of the contour's vertices takes it; false when it kept the contour it shows.
    using TContourChosen = std::function<bool(const TSurveyContour &)>;

    explicit TFormAree(QWidget *owner = nullptr);
    ~TFormAree() override;

    void AttachCad(kelvast::IComKelvast *cad);
    void ResetForFile(const QString &path);
    QString FileName() const { return m_fileName; }
    void LoadContours(bool draw);
    // Raises EInOutError (told by the caller) when the file could not be written.
    void SaveContours();

    int ContourCount() const override { return m_list.ContourCount(); }
    TSurveyContour GetContourRow(int r) const override { return m_list.GetContourRow(r); }
    bool IsDtmEdge(int r) const override { return m_list.IsDtmEdge(r); }
    bool IsDtmHole(int r) const override { return m_list.IsDtmHole(r); }
    void SetRowGroup(int r, std::int32_t group) { m_list.SetRowGroup(r, group); }
    void SetRowStyleClosed(int r);
    void SetOnContourChosen(TContourChosen handler) { m_onChosen = std::move(handler); }
    // The vertices window, told of the contour it shows renamed or deleted here.
    foundation::TParentRows &RowsWindows() { return m_rowsWindows; }
    // What "Ritraccia" runs besides stepping over the rows: the main window draws every contour
    // through the vertices editor.
    void SetOnRedraw(std::function<void()> redraw) { m_onRedraw = std::move(redraw); }
    // One contour per cadastral contour of the field book, each "APERTO" with the comment that
    // precedes it; their vertices are read afterwards by the vertices editor.
    bool FindPregeoContours(const QString &path);

    const TContourList &List() const { return m_list; }
    int CurrentRow() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    // False when the list is kept open (its save failed, told in a box).
    bool FormClose();

    void new_buttClick();
    void del_buttClick();
    void RETURN_BUTTClick();
    void EditVertices();
    void ridis_buttClick();
    void gridPoligSelectCell(int r);
    std::int32_t DrawRow(std::int32_t group, bool eraseOnly);
    // The list and the erasure of the deleted contours' rows, into the store.
    // The list written with the deletions since and a rename, through the register of names.
    bool writeList(const QString &from, const QString &to);
    void selectRow(int r);
    void check(std::int32_t status, const char *member) const;

    std::unique_ptr<Ui::FormAree> ui;
    TContourList m_list;
    QStringList m_savedCells; // the rows as read or last written (TGridRows::ContentCells)
    foundation::TGridEditor *m_editor = nullptr;
    std::unique_ptr<foundation::TCadReceiver> m_receiver;
    kelvast::IComKelvast *m_cad = nullptr;
    QString m_fileName;
    TContourChosen m_onChosen;
    foundation::TParentRows m_rowsWindows;
    QStringList m_deleted; // contours deleted since the list was written
    QString m_opened; // the contour the vertices window took last
    std::function<void()> m_onRedraw;
    bool m_update = true;
};

} // namespace survey
