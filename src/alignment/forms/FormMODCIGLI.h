// The crossfall nodes editor of one road axis: the left and right crossfall along the axis as
// nodes in a grid, kept in the axes file, checked against the design standard, drawn as a
// diagram in the CAD window and read by the sections at any progressive.
#pragma once

#include "alignment/core/AxesList.h"
#include "alignment/core/AxisSections.h"
#include "alignment/core/GradeLines.h"
#include "alignment/core/curve_stradali.h"
#include "foundation/core/GridRows.h"

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class FormMODCIGLI;
}

namespace kelvast {
class IComKelvast;
}

namespace foundation {
class TGridEditor;
enum class TSaveAnswer;
}

namespace alignment {

class TFormVertici;

struct TCiglioGrid {
    int row = 0;
    QString type;
    double progressive = 0.0;
    double left = 0.0;
    double right = 0.0;
};

class TFormMODCIGLI : public QWidget, public ICrossfallEditor
{
    Q_OBJECT

public:
    explicit TFormMODCIGLI(QWidget *owner = nullptr);
    ~TFormMODCIGLI() override;

    void AttachCad(kelvast::IComKelvast *cad);
    void ResetForFile(const QString &axesFile, TFormVertici *vertices);
    void SetAxis(const TAxisRecord &axis) override;
    // Another axis (or the same again) into the window: the nodes shown let go first (the edit
    // bar confirmed, the save question); false when they stay.
    bool EditAxis(const TAxisRecord &axis);
    // The axis shown (none while the window is closed), and that axis renamed in the axes list:
    // the window and its next save take the new name.
    QString ShownAxis() const;
    void TakeAxisName(const QString &name);

    TCrossfallEntry CrossfallAt(double x) const override;
    int NodeCount() const override;
    TCrossfallEntry NodeEntry(int i) const override;
    void LoadNodes(bool askAndDraw);
    // The answer to "Vuoi salvare le modifiche ?": false for Annulla.
    bool SaveNodes(foundation::TSaveAnswer answer);
    // The nodes and the axis's consistency written.
    void WriteNodes();
    // Blank rows swept, the nodes differ from the file or were recomputed.
    bool changesToSave();
    void DefaultNodes();
    void CheckTransitions();

    TCiglioGrid GetNodeRow(int r) const;
    TCiglioGrid GetPanelNode() const;
    void SetNodeRow(int r, const TCiglioGrid &node);
    bool NodeInSequence(const TCiglioGrid &node, int r) const;
    int NearestNodeRow(double x) const;
    void ShowRadiusAt();
    void RemoveBlankRows();
    void StopPointInput();

    void Redraw(bool eraseOnly);
    void Refresh(bool zoom);
    std::int32_t DrawnGroup() const { return m_group; }
    int InputMode() const { return m_inputMode; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormShow();
    bool FormClose(foundation::TSaveAnswer answer);

    void new_buttClick();
    void del_buttClick();
    void RETURN_BUTTClick();
    void cad_buttClick();
    void gridMODCigliSelectCell(int r);
    void gridMODCigliEnter();
    void StartNodeInput();
    void Edit_ricevKeyPress(int code);
    void InsertRowAfterCurrent();
    void PrefillNewNode(int r);
    void DrawNodeSymbol(double p, double left, double right, double maxY);

    QList<QStringList> rows() const;
    void setRows(const QList<QStringList> &rows);
    double cellValue(int col, int r) const;
    int currentRow() const;
    void selectRow(int r);
    void check(int32_t status, const char *member) const;
    double exaggeration() const;
    TPercors *path() const;

    std::unique_ptr<Ui::FormMODCIGLI> ui;
    foundation::TGridRows m_rows;
    foundation::TGridEditor *m_editor = nullptr;
    kelvast::IComKelvast *m_cad = nullptr;
    QString m_fileName;
    TFormVertici *m_vertices = nullptr;
    TAxisRecord m_axis;
    bool m_consistent = false;
    // The rows as read from (or last written to) the file, and whether the nodes were recomputed
    // since: closing asks to save only after a change.
    QList<QStringList> m_loadedRows;
    bool m_recomputed = false;
    double m_leftHalfWidth = 1.0;
    double m_rightHalfWidth = 1.0;
    int m_inputMode = 0;
    int m_inputCode = 0;
    int m_received = 0;
    std::int32_t m_group = 0;
    bool m_redrawFlag = true;
    double m_textSize = 0.0;
    // The nodes as entries, rebuilt after the grid changed.
    mutable std::optional<std::vector<TCrossfallEntry>> m_nodes;
};

} // namespace alignment
