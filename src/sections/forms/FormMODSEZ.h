// The section editor window: the points of one layer of the current section in a grid, the
// partial-distance pages, the live drawing of every layer in the CAD window and the tools.
#pragma once

#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/GridEditor.h"
#include "sections/core/QuantityItem.h"
#include "sections/core/SectionEditor.h"
#include "sections/core/SectionSheets.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QMenu;

namespace Ui {
class FormMODSEZ;
}

namespace kelvast {
class IComKelvast;
}

namespace foundation {
class TStringGrid;
class TDrawBatch;
}

namespace sections {

class TFormArchivioSezioniTipo;

class TFormMODSEZ : public QWidget
{
    Q_OBJECT

public:
    explicit TFormMODSEZ(QWidget *owner = nullptr);
    ~TFormMODSEZ() override;

    TSectionEditor &Editor() { return m_editor; }

    // --- binding ---------------------------------------------------------------------------
    void AttachCad(kelvast::IComKelvast *cad);
    // The main window's "SCELTA STRATO": its items' captions are the layers, the ticked one is
    // the layer being edited.
    void SetLayersMenu(QMenu *menu);
    // Road templates are mounted from a road templates window: linking one shows the mounting
    // button, anything else (or none) hides it.
    void SetTemplateArchive(QWidget *form);
    TFormArchivioSezioniTipo *TemplateArchive() const { return m_templatesAlive ? m_templates : nullptr; }
    // Told the template number chosen in an interactive mounting (section code, number): the
    // owner of the section rows keeps it.
    void SetOnTemplateChosen(std::function<void(std::int32_t, std::int32_t)> handler) { m_onTemplateChosen = std::move(handler); }
    // Run by the interactive mounting with the section about to be mounted, before its road
    // data are read: the owner may bring the section's crossfall up to date first.
    void SetBeforeMounting(std::function<void(const foundation::TSectionRecord &)> handler) { m_beforeMounting = std::move(handler); }

    // --- template mounting -----------------------------------------------------------------
    // Unattended: fits the section's template on its stored ground into the current layer and
    // saves it; answers the section's name and the generator's report (or the error).
    QString MountTemplate();
    void Butt_monta_tipoClick();
    // The bill items of the template mounted on the current section (empty without one).
    void TemplateQuantities(TQuantityItems &items);
    // Hands the current layer to the slope program.
    void butt_SLQClick();
    void ResetForFile(const QString &path, bool unattended, bool redrawOnLoad);

    // --- the current section ---------------------------------------------------------------
    void OpenSection(const QString &path, const foundation::TSectionRecord &record);
    void LoadSection(const foundation::TSectionRecord &record);
    void SetSection(const foundation::TSectionRecord &record);
    foundation::TSectionRecord GetSection() const { return m_editor.GetSection(); }
    void SetSectionAndRowCount(const foundation::TSectionRecord &record, int rows);
    void LoadLayers(bool redraw);
    // The section's layer saved: "Vuoi salvare le modifiche alla sezione ? " when a save would
    // write anything (never when unattended), into the sections store (written to the file by its
    // holders' saves, or when the last lets go); false for Annulla.
    bool SaveLayer();
    // The section shown let go for another section, axis or layer (the window stays): its edit
    // bar confirmed, then "Vuoi salvare le modifiche alla sezione ? " when a save would write
    // anything; false when it stays (refused, Annulla, a failed save), keep() then putting the
    // chooser back. Once let go it is not asked about again until another section is loaded.
    bool LetSectionGo(const std::function<void()> &keep = {});
    // The point grid shows the editor's rows again (after other windows wrote them).
    void RefreshPointGrid();

    // --- drawing ---------------------------------------------------------------------------
    void Redraw(bool zoom);
    void RedrawAll(bool zoom);
    void DrawLayers(bool eraseOnly);
    void DrawLevelSymbol(double x, double y, double level, double scale);
    void DrawTextRows(double &y, double x, double height, double width, const QStringList &texts);
    void DrawVerticalTag(const QString &text, double x, double y, double s);
    void DrawScaleArrows(double length, double height, double y, double x);
    void DrawAreaSolids(int a, int b);

    // --- sheets ----------------------------------------------------------------------------
    // The current section (layer 0 being edited) as one group moved to (X, Y), which then
    // advance; mode 0 runs its recorded commands, mode 1 fills its area pairs. Margins above
    // 0.01 add the corner point of a printed drawing. A failed CAD call raises once the group
    // is closed and the updates resumed.
    void DrawCrossSection(double &X, double &Y, int mode, double marginLeft, double marginBottom);
    // The ground and project sheet with its data table, placed as DrawCrossSection does.
    void DrawSectionSheet(double &X, double &Y);
    // A correlated drawing: BeginSectionGroup, then DrawCorrelatedSection for each section with
    // the shared extents, then EndSectionGroup. A drawing cut short by a failure is ended with
    // AbandonSectionGroup, which closes the group and resumes the updates.
    std::int32_t BeginSectionGroup();
    void DrawCorrelatedSection(double &Xmax, double &Zmax, double &Xmin, double &Zmin, double &TitleTop, bool draw);
    void EndSectionGroup(std::int32_t head);
    void AbandonSectionGroup();

    // --- points ----------------------------------------------------------------------------
    void new_buttClick(bool fromButton);
    // A new point's proposal in the bar, for that row: the next name, offset and level.
    void proposePoint(int row);
    void RETURN_BUTTClick();
    void del_buttClick();
    void RemoveBlankRows();
    void StartVertexInput(bool isNew);
    void EndCadInput();
    // Presses "Input da Cad" and registers the CAD input (as the button does).
    void StartCadInput();

    // --- tools -----------------------------------------------------------------------------
    void SelectAllRows();
    void SetRelatedFrames(const TMasterFrame &left, const TMasterFrame &right);
    void CopyLevelsFromLayer(int index, double delta);

signals:
    // The window closed (its section let go): whoever opened it may show its own drawing again.
    void closed();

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
    QString drawingCommands();
    foundation::TSaveAnswer AskSaveLayer(const QString &commands);
    // The layer stored (RemoveBlankRows first while shown) and, with toFile, written to the file:
    // false (told in a box), or for WriteLayer a raise, when the write fails.
    bool SaveLayer(foundation::TSaveAnswer answer, const QString &commands, bool toFile);
    void WriteLayer(const QString &commands, bool toFile);
    void FormActivate();

    void syncLayerMenu();
    void showAreaReport();
    QStringList layerCaptions() const;
    int currentPointRow() const;
    void selectPointRow(int row);
    void selectRows(int first, int last);
    void gridMODSEZSelectCell(int row);
    void gridMODSEZEnter();
    void cad_buttClick();
    void registerReceiver(int code);
    void Edit_ricevKeyPress(int code);
    void InsertBlankRow();
    void Modifica1Click();

    void butt_selTuttoClick();
    void butt_selBoxClick();
    void startTranslation(int mode);
    void selectRowsInBox();
    void translateSelectedRows(bool nodes);
    void Butt_Estrai_Punti_Da_CADClick();
    void loadExtractedPoints();
    void Butt_copia_quoteStratoClick();
    void Butt_clippBoxClick();
    void clipBoxFromInput();
    void Butt_GradonatureClick();

    // Partial-distance pages.
    void PagineChanging(int leaving);
    void PagineChange(int entering);
    void fillPartialGrids();
    void pointsFromPartialGrids();
    foundation::TStringGrid *activePartialGrid() const;
    void buttNewParzialiClick();
    void delParzialiClick();
    bool partialKeyAllowed(foundation::TStringGrid *grid, int column, const QString &text) const;
    void partialSelectCell(foundation::TStringGrid *grid);
    void renumberPartialRows(foundation::TStringGrid *grid);

    kelvast::IComKelvast *cad() const { return m_cad; }
    // The wall foundation height of the road template mounted on the current section.
    TMountedWallFoundation mountedWallFoundation();
    // The section's ground, road data and level handed to the templates window.
    void prepareMount();
    // The section has a level of the current layer to be mounted on (see sections::HasLayerLevel).
    bool hasMountLevel(const foundation::TSectionRecord &record);
    // The generated line into the point grid, the road and wall data into the store.
    void takeMountResult();

    std::unique_ptr<Ui::FormMODSEZ> ui;
    foundation::TGridEditor *m_gridEditor = nullptr;
    foundation::TRowLife *m_rowLife = nullptr; // the rows' life, the grid editor's
    bool m_changingRow = false; // the point input is "Modifica vertice"'s, of one row
    TSectionEditor m_editor;
    kelvast::IComKelvast *m_cad = nullptr;
    QPointer<QMenu> m_layersMenu;
    std::unique_ptr<foundation::TDrawBatch> m_sectionGroup;
    // The linked road templates window; the guard forgets it when the window goes.
    TFormArchivioSezioniTipo *m_templates = nullptr;
    QPointer<QObject> m_templatesAlive;
    std::function<void(std::int32_t, std::int32_t)> m_onTemplateChosen;
    // The template chosen by a mounting not saved yet (section code, template number): handed
    // to m_onTemplateChosen when the layer is saved, dropped on "No".
    std::optional<std::pair<std::int32_t, std::int32_t>> m_chosenTemplate;
    std::function<void(const foundation::TSectionRecord &)> m_beforeMounting;
    int m_page = 0;
    bool m_closing = false;
    bool m_letGo = false; // the section shown was let go (LetSectionGo) and not loaded since
};

} // namespace sections
