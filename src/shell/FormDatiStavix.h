// The data window of one structural project linked to the survey: its reference system and
// building elevation picked on the drawing, its outline traced through the joints, its drawing,
// its joints loaded into the points book, and the files written for the structural programs.
#pragma once

#include "foundation/widgets/GridEditor.h"
#include "shell/StavixProject.h"
#include "shell/StavixProjects.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class FormDatiStavix;
}

namespace kelvast {
class IComKelvast;
}

namespace survey {
class TFormCoord;
}

namespace foundation {
class TStringGrid;
}

namespace shell {

class TFormStavix;

class TFormDatiStavix : public QWidget
{
    Q_OBJECT

public:
    explicit TFormDatiStavix(QWidget *owner = nullptr);
    ~TFormDatiStavix() override;

    void AttachCad(kelvast::IComKelvast *cad);
    // Binds the window to the exchange file: first page, no input, no joints, identity
    // reference system, no drawn group, the links and the batch flag kept as given.
    void ResetForFile(const QString &fileName, bool batch, TFormStavix *list, survey::TFormCoord *pointsBook);
    void SetProject(const TStavixProjectRow &project) { m_project = project; }
    void SetLastProject(bool last) { m_lastProject = last; }
    // The list window's way in: shows the window on the project and draws it.
    // Another project (or the same again) into the window: the one shown let go first (its edit
    // bar confirmed, the save question); false when it stays.
    bool OpenProject(const TStavixProjectRow &project);
    // The project shown, by its folder (none while the window is closed), and that project given
    // another folder in the list: the window shows it.
    QString ShownProject() const;
    void TakeProjectFolder(const QString &folder);
    void LoadProject(bool draw);
    void SaveProjectData();
    void DrawProject(bool eraseOnly);
    void RedrawAll(bool zoom);
    // Inserts the structure's 3D drawing ("spaz3ds.dxf" of the folder); false without it.
    bool DrawStructure3D(bool keep);
    std::int32_t DrawnGroup() const { return m_group; }

    const TStavixJoints &Joints() const { return m_joints; }
    TStavixProjectData Data() const;
    foundation::TStringGrid *Grid() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // What a save writes (frame, elevation, named vertices), to tell a change from the file.
    QStringList savedState() const;
    bool changesToSave() const;
    void bindHandlers();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    bool FormClose(foundation::TSaveAnswer answer);

    void new_buttClick();
    void del_buttClick();
    void RETURN_BUTTClick();
    void Modifica1Click();
    void cad_buttClick();
    void Butt_ENQClick();
    void pickSistemaRifClick();
    void pickQuotaEdificioClick();
    void ButtFiliToENQClick();
    void ButtEsportaClick();
    void buttCancellaDTMClick();
    void gridVertSelectCell(int row);
    void Edit_ricevKeyPress(int code);

    // ownRow: the input changes the current row and belongs to it (TGridEditor::StartRowInput).
    void startInput(int mode, int snap, int band, int points, int code, const QString &command, const QString &prompts,
                    bool ownRow = false);
    void EndInput();
    void refreshGrid();
    void selectRow(int row);
    int currentRow() const;
    int vertexCount() const { return static_cast<int>(m_vertices.size()); }
    void sweepBlankRows();
    void placeJoints();
    QString folder() const { return m_project.folder; }
    void check(int32_t status, const char *member);

    std::unique_ptr<Ui::FormDatiStavix> ui;
    foundation::TGridEditor *m_editor = nullptr;
    foundation::TRowLife *m_rowLife = nullptr; // the rows' life, the editor's
    kelvast::IComKelvast *m_cad = nullptr;
    QString m_fileName;
    bool m_batch = false;
    TFormStavix *m_list = nullptr;
    survey::TFormCoord *m_book = nullptr;
    QStringList m_savedState;
    TStavixProjectRow m_project;
    TStavixJoints m_joints;
    QStringList m_vertices;
    TStavixDrawingScale m_scale;
    std::int32_t m_group = -1;
    bool m_lastProject = true;
    bool m_notRedrawing = true;
    int m_mode = 0, m_modeCode = 0, m_received = 0;
    foundation::TCadPoint m_frameOrigin; // the reference system's origin picked, until its X point is in
    bool m_outlineRunning = false;
};

} // namespace shell
