// The grade lines editor of one axis: the grade line of the current project layer in a grid,
// every layer's grade line in memory, the grade lines file, the levels written into the
// sections of the axis and the longitudinal profile drawn in the CAD window.
#pragma once

#include "alignment/core/AxesList.h"
#include "alignment/core/AxisSections.h"
#include "alignment/core/GradeLines.h"
#include "foundation/core/GridRows.h"
#include "foundation/core/ListSezione.h"
#include "foundation/core/TOPOGTYPES.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace Ui {
class FormMODLIV;
}

namespace kelvast {
class IComKelvast;
}

namespace foundation {
class TGridEditor;
enum class TSaveAnswer;
}

namespace alignment {

struct TGradeVertex {
    int row = 0;
    QString comment;
    double progressive = 0.0;
    double elevation = 0.0;
    double radius = 0.0;
};

// The copy dialog: the layer names to choose from; false when cancelled.
using TCopyLevelsDialog = std::function<bool(const QStringList &layers, int &layer, double &difference)>;

class TFormMODLIV : public QWidget
{
    Q_OBJECT

public:
    explicit TFormMODLIV(QWidget *owner = nullptr);
    ~TFormMODLIV() override;

    // --- binding -------------------------------------------------------------------------------
    void AttachCad(kelvast::IComKelvast *cad);
    // The main window's "SCELTA STRATO": item i is layer i, the ticked item the current layer.
    void SetLayerMenu(QMenu *menu) { m_layerMenu = menu; }
    void SetCopyLevelsDialog(TCopyLevelsDialog dialog) { m_copyLevels = std::move(dialog); }
    void ResetForFile(const QString &gradeLinesFile, IAxisSections *sections);
    void Rebind() { ResetForFile(m_fileName, m_sections); }
    // Another axis (or the same again) into the window: the grade line shown let go first (the
    // edit bar confirmed, the save question); false when it stays.
    bool EditAxis(const TAxisRecord &axis);
    // The axis shown (none while the window is closed), and that axis renamed in the axes list:
    // the window and its next save take the new name.
    QString ShownAxis() const;
    void TakeAxisName(const QString &name);
    void LoadAxisData(const TAxisRecord &axis);

    // --- layers --------------------------------------------------------------------------------
    int CurrentLayerIndex() const;
    QString CurrentLayerName() const;
    QString LayerName(int i) const;
    // Entry 0 the ground profile of the axis, entry i the grade line of layer i.
    std::vector<std::unique_ptr<foundation::TlistSezione>> &LayerProfiles() { return m_layers; }
    const foundation::TlistSezione &MasterLevels() const { return m_master; }

    // --- the grade line ------------------------------------------------------------------------
    void LoadGradeLines(bool draw);
    // The answer to "Vuoi salvare le modifiche ?": false for Annulla.
    bool SaveGradeLine(foundation::TSaveAnswer answer);
    // The grade line written into its layer, the sections' levels and the file.
    void WriteGradeLine();
    bool changesToSave() const;
    TGradeVertex GetVertexRow(int r) const;
    TGradeVertex GetPanelVertex() const;
    // The commit of a row; false (after the message) when its progressive leaves its neighbours.
    bool SetVertexRow(int r, const TGradeVertex &v, bool slopeMode);
    TRpoint VertexDrawPoint(int r) const;
    int NearestVertexRow(double x, double y) const;
    int VertexCount() const;
    void RemoveBlankRows();
    void StopPointInput();
    int InputMode() const { return m_inputMode; }

    // --- sections ------------------------------------------------------------------------------
    bool GradeLevelAtSection(int n, double &z) const;
    void WriteLevelsToSections();
    void BuildMasterLevels();
    void SectionsAtSelectedVertices();
    void SectionAtVertex(int r);
    void StartSectionPick();
    void SectionAtPick(double x, double y);
    bool InsertSection(bool hasGroundLevel, const QString &name, const QString &comment, double groundLevel, double progressive);

    // --- drawing -------------------------------------------------------------------------------
    void Redraw(bool eraseOnly);
    void Refresh(bool zoom);
    bool DrawTerrainProfiles(TProfileFrame &frame);
    TRadiusCheck MinimumCurveRadius(int n) const;
    std::int32_t DrawnGroup() const { return m_group; }
    double Exaggeration() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    bool FormClose(foundation::TSaveAnswer answer);

    void new_buttClick();
    void del_buttClick();
    void RETURN_BUTTClick();
    void cad_buttClick();
    void CheckpendClick();
    void butt_copiaLivellettaClick();
    void but_Inserisci_SaltoClick();
    void Verticilivellette1Click();
    void Pickprogressiva1Click();
    void InserisciClick();
    void gridMODSEZSelectCell(int r);
    void gridMODSEZEnter();
    void edit_raggioEnter();
    void edit_raggioKeyPress();
    void Edit_ricevKeyPress(int code);
    void StartVertexInput(bool isNew);
    void TerrainProfileItemClick(QAction *item);
    void BuildTerrainProfileMenu();

    void ClearAll();
    void CreateLayerLists();
    void rebuildGround();
    void StoreGridInLayer();
    void InsertRowAfterCurrent();
    void PrefillNewVertex(int r);
    void ResetRowsAndRefresh(bool zoom);
    void DrawCurvatureBand(const TProfileFrame &frame);
    bool refuseGroundLayer();
    bool needTwoSections();
    // What a save would write differs from what was read: the rows, the layer they go to, a
    // section made here, or the levels the grade line gives the sections.
    bool changedSinceLoad() const;
    void markLoaded();

    QList<QStringList> rows() const;
    void setRows(const QList<QStringList> &rows);
    double cellValue(int col, int r) const;
    int currentRow() const;
    void selectRow(int r);
    void registerReceiver();
    void check(int32_t status, const char *member) const;
    foundation::TlistSezione *layerList(int i) const;

    std::unique_ptr<Ui::FormMODLIV> ui;
    foundation::TGridRows m_rows;
    foundation::TGridEditor *m_editor = nullptr;
    kelvast::IComKelvast *m_cad = nullptr;
    QPointer<QMenu> m_layerMenu;
    TCopyLevelsDialog m_copyLevels;
    IAxisSections *m_sections = nullptr;
    QString m_fileName;
    TAxisRecord m_axis;
    std::vector<std::unique_ptr<foundation::TlistSezione>> m_layers;
    foundation::TlistSezione m_master;
    foundation::TRpoint2DArraydinamici m_terrain;
    QMenu *m_viewMenu = nullptr;
    QAction *m_sezioni = nullptr;
    QAction *m_quoteMaster = nullptr;
    QMenu *m_sectionsMenu = nullptr;
    QMenu *m_dtmMenu = nullptr;
    int m_inputMode = 0;
    int m_inputCode = 0;
    bool m_started = false;
    int m_received = 0;
    std::int32_t m_group = 0;
    bool m_redrawFlag = true;
    double m_textSize = 0.2;
    // The rows and their layer as read from (or last written to) the file, and whether a section
    // was made from the profile since: closing asks to save only after a change.
    QStringList m_loadedCells;
    QString m_loadedLayer;
    bool m_sectionsAdded = false;
};

} // namespace alignment
