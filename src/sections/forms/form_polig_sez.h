// The sections of one axis: its rows of the project's sections list in a grid, the edit panel,
// the plan traces and the level profile in the CAD window, the CAD input that places and picks
// sections, and the setting-out files written on saving. The grade lines and profile editors
// read and write the levels of the axis through it.
#pragma once

#include "alignment/core/AxisSections.h"
#include "alignment/core/AxisVertices.h"
#include "sections/core/AxisSectionRows.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QPainter;
class QRect;

namespace Ui {
class form_polig_sez;
}

namespace kelvast {
class IComKelvast;
}

namespace foundation {
class TGridEditor;
enum class TSaveAnswer;
class TRowLife;
}

namespace sections {

class TFormSEZ;
class TFormMODSEZ;
class TSectionEditor;

class TFormPg_sez : public QWidget, public alignment::IAxisSections
{
    Q_OBJECT

public:
    // Views of `Lista_viste`.
    enum TView { vPlan = 0, vProfile = 1, vSectionEdit = 2, vModel3D = 3, vExecutive = 4, vCorrelated = 5, vAreas = 6 };

    explicit TFormPg_sez(QWidget *owner = nullptr);
    ~TFormPg_sez() override;

    // --- binding ---------------------------------------------------------------------------
    void AttachCad(kelvast::IComKelvast *cad);
    // The main window's "SCELTA STRATO": its sub-items follow `Lista_strati`.
    void SetLayerChoiceMenu(QMenu *menu);
    void ResetForFile(const QString &axesFile, bool unattended, QWidget *trenchTemplates, QWidget *roadTemplates,
                      alignment::ICrossfallEditor *crossfallEditor, TFormMODSEZ *sectionEditor, TFormSEZ *sectionsList,
                      alignment::IAxisVertices *vertices);
    void ChooseAxis(const alignment::TAxisRecord &axis);
    // The axes list's choice: the axis shown let go first (LetAxisGo), then ChooseAxis; false when
    // the window keeps the axis it shows.
    bool EditAxis(const alignment::TAxisRecord &axis);
    // The axis shown (none while the window is closed), and that axis renamed in the axes list:
    // the window and its next save take the new name.
    QString ShownAxis() const;
    void TakeAxisName(const QString &name);
    // The axis shown let go for another (the window stays): the section being edited first (its
    // edit bar and question), then this window's edit bar confirmed and "Vuoi salvare le
    // modifiche ?" when the sections changed. False when it stays, everything as it was.
    bool LetAxisGo();
    void FillAxisSections(bool draw);

    // --- what the grade lines and profile editors use ---------------------------------------
    void SetAxis(const alignment::TAxisRecord &axis) override;
    int GridRowCount() const override;
    alignment::TPercors *AxisPath() const override;
    std::int32_t RoadCategory() const override;
    void SectionProfilePoint(int layer, int row, foundation::TSectionPoint &point) const override;
    void SetSectionLevel(int layer, int row, bool set, double level) override;
    void ListRowProfilePoint(int layer, int listRow, foundation::TSectionPoint &point) const override;
    bool RelatedSections(int row, int &leftChild, int &parent, int &rightChild) const override;
    bool InsertSectionAt(const QString &name, const QString &comment, double groundLevel, bool hasGroundLevel,
                         double progressive) override;
    void SaveAll() override;
    void StructureSymbol(int row, alignment::TSimProfiloPlan &structure) const override;
    const alignment::ICrossfallNodes *CrossfallForm() const override { return m_crossfall; }
    QString DerivedSourcesText() override;

    // --- rows ------------------------------------------------------------------------------
    TAxisSections &Rows() { return m_rows; }
    const alignment::TAxisRecord &Axis() const { return m_rows.Axis(); }
    TAxisSectionRow GetRowRecord(int n) const { return m_rows.GetRowRecord(n); }
    TAxisSectionRow ReadEditRow() const;
    // A row still blank is a section being made: it takes the levels of the axis's grade lines,
    // the bits of the layers that have one in *graded when given (see takeGradeLevels).
    bool StoreAxisRow(int n, const TAxisSectionRow &row, std::int32_t *graded = nullptr);
    bool StoreRoadCrossfalls();
    // "Vuoi salvare le modifiche ?" on closing (nothing asked when unattended), and the section
    // editor's own question after a Sì while it is shown: Keep for Annulla at either.
    foundation::TSaveAnswer AskSaveAll();
    // A Sì saves everything, a No gives the changes up.
    // False when the save failed (told in a box).
    bool SaveAnswered(foundation::TSaveAnswer answer);
    // SaveAll under the wait cursor; raises when a write fails.
    void SaveAllWaiting();
    // "No" to the save question: the sections list reads its file again, so the rows given up do
    // not come back with the next axis chosen nor reach the file with the next save.
    void GiveUpChanges();
    void ReadPlanSettings();
    void SelectFirstLayer();
    void SyncLayerMenu();
    void RefreshLevelColumn();
    void ReloadSectionEditor();
    void ClearDrawnGroups();
    int CurrentRow() const;
    void SelectRow(int row);
    int CurrentView() const;
    int CurrentLayer() const { return m_rows.CurrentLayer(); }
    double PlanTextSize() const { return m_planTextSize; }
    bool DrawWalls() const { return m_drawWalls; }
    int InputMode() const { return m_inputMode; }
    std::int64_t ProfileGroup() const { return m_profileGroup; }
    std::int64_t OtherSectionsGroup() const { return m_otherSectionsGroup; }

    // --- drawing ---------------------------------------------------------------------------
    std::int64_t RedrawTrace(int row, std::int64_t previous, bool eraseOnly);
    std::int64_t RedrawEditedTrace(std::int64_t previous, bool eraseOnly);
    void RedrawAxisView(bool zoom);
    void RedrawAll(bool zoom);
    bool DrawProfileView(bool eraseOnly);
    void DrawSectionTraces();
    void FillAxisSectionRows();
    // False when there is nothing to write or the user kept the shared file; raises when a
    // file could not be written.
    bool WriteSettingOut();

    // --- commands ----------------------------------------------------------------------------
    void RETURN_BUTTClick();
    void new_buttClick();
    void del_buttClick(QObject *sender);
    void Ordina_buttClick(bool fromUser);
    void Copia_buttClick();
    void Modifica1Click();
    void InserisciClick();
    void cad_buttClick();
    void pickSistemaRifClick();
    void butt_eliminaCorrelazioniClick();
    void butt_cancella_tuttoClick(QObject *sender);
    void Lista_visteChange();
    void Lista_stratiChange();
    void edit_quotaChange();
    void ShowRelatedLabels(int row);
    void EndCadInput();
    // Executive drawings of the sections of the axis.
    void butt_disegnaSezioniTrasversaliClick(bool areas);
    void DrawAxisSections(int first, int last, bool print, bool areas);
    void butt_disegnaSezioniCorrelateClick();
    void DrawCorrelatedSheet(int row);
    void butt_stampa_sezioniClick();
    // The section editor on a row, with the row's related sections drawn referred to it.
    void butt_mod_sezioneClick();
    void OpenSectionEditor(int row);
    // The row of the section the section editor shows made current again (its chooser back).
    void selectEditedSection();

    // --- tools over many sections (form_polig_sez_tools.cpp) ---------------------------------
    void butt_sezioni_notevoliClick();
    void butt_assegnasezTipoClick();
    void butt_Q_piano_quotatoClick();
    void Butt_copia_quoteStratoClick();
    void butt_copia_strati_quotaSezioniClick() { CopyLevelsToSelected(); }
    void CopyLevelsToSelected();
    void Butt_generaLineeProfiloAggiClick();
    void GenerateProfileLines(int leftWallLayer, int rightWallLayer, int rightSlopeLayer, int leftSlopeLayer);
    void butt_Muri_OVKClick();
    void butt_Paratie_PVKClick();
    void ExportWalls();
    void ExportBulkhead();

    // --- earthwork volumes -------------------------------------------------------------------
    void Butt_calcVolClick();
    // The road computation over the stretches (one ticked state per stretch); the files are
    // replaced together when it completes. False after the message when it stopped; the
    // quantities file is then removed and the exports emptied.
    // The road computation over the stretches of the grid rows `included` (empty: every row).
    bool ComputeRoadVolumes(const std::vector<bool> &checked, const std::vector<int> &included = {});
    // Before a road computation: the sections whose project line does not match their level
    // (mounted on another, or never mounted) and those without a level, named; the last are
    // taken out of `included`. False when the user gives the run up.
    bool CheckMountedProjectLines(std::vector<int> &included);

    // --- footprint, outline and 3D model ------------------------------------------------------
    void butt_ingombriClick();
    int ComputeFootprint();
    bool DrawRoadFootprint();
    bool DrawNetworkFootprint();
    void Butt_polilineaIngombroClick();
    bool DrawFootprintPolyline();
    bool FootprintPolyline();
    bool NetworkFootprintPolyline() { return true; }
    void ButtModello3dClick();
    bool BuildRoadModel3D();
    void DrawPlanSymbol(const QString &symbol, const QString &value, const foundation::TRpoint &point,
                        const foundation::TRpoint &direction, int layer);
    alignment::IAxisVertices *VerticesForm() const { return m_vertices; }
    std::int64_t FootprintGroup() const { return m_footprintGroup; }
    std::int64_t AuxGroup() const { return m_auxGroup; }
    // --- trench quantities of a network axis (form_polig_sez_trench.cpp) ----------------------
    // The bill of the trench templates over the stretches (one ticked state per stretch) and the
    // manholes of every section, between the two chosen layers; the files are replaced only when
    // no section failed, and a run that stopped leaves no quantities file and empty exports.
    // False when the run did not complete.
    bool ComputeNetworkQuantities(const std::vector<bool> &checked, int initialLayer, int finalLayer);
    // Network axis only: road template families of the sections become trench ones.
    void ConvertTemplateFamily();
    // The pipe, trench and manhole of a section of a network axis, from its trench template at
    // the section's own levels; nothing for a section without one or without the templates window.
    void TrenchStructure(const foundation::TSectionRecord &r, alignment::TSimProfiloPlan &s) const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormShow();
    // The window's close: false when the user keeps it open (Annulla).
    bool FormClose();
    void FormActivate();
    bool FormCloseQuery();
    // After a volumes run that stopped: no quantities file, empty exports (ClearQuantityFamily).
    void clearEarlierQuantities();

    void refreshGrid();
    void refreshRow(int n);
    void gridpolsezSelectCell(int row);
    void gridpolsezEnter();
    void gridpolsezDoubleClick(int column);
    void Edit_ricevKeyPress(int code);
    void registerReceiver(int code);
    void StartSectionInput(bool isNew);
    void StartSectionEndInput();
    // The CAD window's input of the mode: a new section's ("Nuova"), or one that changes the
    // current section (ownRow: its progressive, its ends, its linked section), which belongs to it.
    void StartCadInput(int mode, int code, const QString &command, const QString &message, bool ownRow);
    void RemoveBlankRows();
    // A blank row after the current one, named with the free name proposed (0, no row, when no
    // name is left) or, for a row whose caller names it, left unnamed.
    int InsertBlankRow(bool proposeName = true);
    void DefaultNewRow(const QString &name);
    bool ProgressiveOnAxis(double progressive) const;
    // Row n, a section just made, takes the levels of the axis's grade lines (the bar follows);
    // answers the bits of the layers that have one.
    std::int32_t takeGradeLevels(int n);
    bool ProgressiveInSequence(int n, double progressive) const { return m_rows.ProgressiveInSequence(n, progressive); }
    void LinkPickedSection(int pickedListRow);
    void notAvailable(const QString &member);
    void newDrawing(const QString &file);
    bool sectionEditorVisible() const;
    QStringList layerNames() const;
    void showSheetView(int view);
    void runSheetCommand(const std::function<void()> &draw);
    void bindToolHandlers();
    bool askWarningYesNo(const QString &text);
    // The wall and bulkhead buttons: a road axis with the section editor closed, the window
    // disabled while the export runs.
    void runRoadExport(const char *closeEditorFirst, void (TFormPg_sez::*exportSections)());
    // The section editor bound to the sections file and the CAD cursor hidden while `read` runs;
    // both given back on every way out.
    void withSectionsBound(const std::function<void(TSectionEditor &)> &read);
    kelvast::IComKelvast *cad() const { return m_cad; }
    // Views and the grid's heading (form_polig_sez_views.cpp).
    void setUpViewLists();
    void sheetViewDoubleClick(int view);
    bool gridpolsezDrawCell(QPainter &painter, int column, const QRect &rect) const;
    static bool HeadingHasPickImage(int view, int column);

    std::unique_ptr<Ui::form_polig_sez> ui;
    foundation::TGridEditor *m_gridEditor = nullptr;
    foundation::TRowLife *m_rowLife = nullptr; // the rows' life, the grid editor's
    // The name proposed for the new row opened last and that row's code (0: none proposed).
    QString m_proposedName;
    std::int32_t m_proposedCode = 0;
    TAxisSections m_rows;

    struct {
        double x = 0.0;
        double y = 0.0;
        bool colour = false;
    } m_autoPrint;
    std::int64_t m_otherSectionsGroup = 0;
    std::int64_t m_auxGroup = 0;
    std::vector<int> m_otherSectionRows;
    bool m_drawWalls = true;
    int m_inputMode = 0;
    bool m_ownRowInput = false; // the running input changes one section (StartCadInput)
    int m_inputCode = 0;
    double m_planTextSize = 10.0;
    kelvast::IComKelvast *m_cad = nullptr;
    QString m_axesFile;
    bool m_unattended = false;
    alignment::IAxisVertices *m_vertices = nullptr;
    QPointer<TFormSEZ> m_sectionsList;
    bool m_renumbering = false; // the rows are being renamed in turn
    QPointer<TFormMODSEZ> m_sectionEditor;
    alignment::ICrossfallEditor *m_crossfall = nullptr;
    QString m_sectionsFile;
    std::int64_t m_profileGroup = 0;
    std::int64_t m_footprintGroup = 0;
    int m_returnRow = -1;
    int m_shownView = vPlan; // the view drawn last, where an unavailable view goes back to
    QPointer<QWidget> m_roadTemplates;
    QPointer<QWidget> m_trenchTemplates;
    QPointer<QMenu> m_layerChoiceMenu;
};

} // namespace sections
