// The vertex editor of one axis: its vertices in a grid, kept in the axes file, turned into the
// axis path and drawn in the CAD window; the keeper of the current axis for the other editors.
#pragma once

#include "alignment/core/AxesList.h"
#include "alignment/core/AxisBuilder.h"
#include "alignment/core/AxisListing.h"
#include "alignment/core/AxisVertices.h"
#include "alignment/core/VertexTable.h"
#include "alignment/core/curve_stradali.h"
#include "alignment/forms/VertexDrawing.h"
#include "foundation/core/IPointsBook.h"
#include "foundation/core/SurveyRecords.h"
#include "foundation/widgets/GridEditor.h"

#include <QSet>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QMimeData;

namespace Ui {
class FormVertici;
}

namespace kelvast {
class IComKelvast;
}

class QAbstractItemView;

namespace alignment {

class TFormPolig;
class TPercors;
class TElemStradale;

class TFormVertici : public QWidget, public IAxisVertices
{
    Q_OBJECT

public:
    explicit TFormVertici(QWidget *owner = nullptr);
    ~TFormVertici() override;

    void AttachCad(kelvast::IComKelvast *cad);
    void ResetForFile(const QString &axesFile, bool batch, TFormPolig *axesList, foundation::IPointsBook *pointsBook);
    void SetAxisRecord(const TAxisRecord &axis) { m_axis = axis; }
    void LoadVertices(bool draw);
    // True when closing has something to save: vertices that differ from the file, values
    // mended on reading, an accepted recomputation or a changed points book.
    bool ChangedSinceSaved() const;
    // "Vuoi salvare le modifiche ?": Sì saves, No gives the changes up; false for Annulla
    // and for a save that failed (told in a box).
    bool SaveVertices();
    bool SaveVertices(foundation::TSaveAnswer answer);
    // The rows, the points book, the listing and the drawing written; raises when a write fails.
    void WriteVertices();
    void SetAxis(const TAxisRecord &axis) override;
    // Another axis (or the same again) into the window: the vertices shown let go first (the
    // edit bar confirmed, the save question); false when they stay.
    bool EditAxis(const TAxisRecord &axis);
    // The axis shown (none while the window is closed), and that axis renamed in the axes list:
    // the window and its next save take the new name.
    QString ShownAxis() const;
    void TakeAxisName(const QString &name);
    void RedrawAxis(bool zoom) override;
    void ClearAndRedraw(bool zoom) { RedrawAxis(zoom); }
    void DrawAxis();
    // False when a transition was refused before building (the previous path kept).
    bool ComputePath(TAxisExtents &extents);

    TVertexRecord GetVertexRow(int row) const { return m_table.GetVertexRow(row); }
    void SetVertexRow(int row, const TVertexRecord &record);
    TVertexRecord GetEditVertex() const;
    TRpoint VertexPoint(int row) const;
    TRpoint PointOfName(const QString &name) const;
    int CheckVertexName(const TVertexRecord &record, bool skipCurrent);
    int NearestVertex(double east, double north) const;
    bool PointAt(double progressive, TRpoint &point, TRpoint &normal) const override;
    TAxisProjection ProjectPoint(double east, double north) const override;
    double LevelAt(double progressive) const override;
    void TakePointBookName();
    TPercors *Percors() const override { return m_path; }
    bool OrientSections() const override { return m_settings.orientSections; }
    void NewPercors();
    std::int32_t RoadCategory() const override { return m_attributes.category; }
    TAxisRecord GetAxisRecord() const override { return m_axis; }
    QString ProjectBase() const override;

    // Commands on the vertex list.
    bool InsertVertexAfter(int row, const QString &name, double radius, double speed, double curveCrossfall,
                           double straightCrossfall, double halfWidth, double widening, int vertexType);
    bool AppendVertex(const QString &name, double radius, double speed, double curveCrossfall, double straightCrossfall,
                      double halfWidth, double widening, int vertexType);
    void InsertBlankRow();
    void DeleteVertexRow(int row);
    // True when a new row went.
    bool RemoveBlankRows();
    void StartVertexInput(bool newVertices);
    void StopPointInput();
    // False when the name is refused (its box said why): nothing stored.
    bool ConfirmVertex();
    const TElemStradale *ShowElementAt(bool show, double x, double y);
    void TranslateAxisByPoints();
    void RotateAxisByPoints();
    void SetVertexName(int row, const QString &text);

    // The listing of the axis, stored in the project's listings archive while the editor is
    // on screen; the design-standard checks it starts with; the clothoid design at one side of
    // a vertex.
    void StoreAxisListing();
    QString PlanimetricChecksText() const;
    bool BuildClothoidDesign(const TVertexRecord &vertex, EClothoidSide side, TClothoidDesign &design) const;

    // The curves that replace vertices: a compound curve ending at the current vertex, an arc
    // on the chord from the vertex before the current one.
    void FitCurveOnTangents();
    void FitArcOnChord();

    // The speed diagram of an axis, drawn into a new drawing.
    void ShowSpeedDiagram(const TAxisRecord &axis);
    void DrawSpeedDiagram();
    void FillDiagramBox(int layer, double x, double y, double height, double width);

    // The messages of the last computations in batch mode, kept off screen for the batch
    // caller; taking them empties the list.
    QStringList TakeBatchMessages();

    const TVertexTable &Table() const { return m_table; }
    int InputMode() const { return m_inputMode; }
    int DrawingStyle() const override { return m_options.style; }
    void SetDrawingStyle(int style) override { m_options.style = style; }
    std::int32_t DrawnGroup() const { return m_group; }
    // Forgets the group drawn last, so that the next drawing of an axis leaves it in place.
    void ForgetDrawnGroup() { m_group = 0; }
    // Every axis line on this layer (colour) until the next ResetForFile; -1 for none.
    void SetLayerOverride(int layer) { m_options.layerOverride = layer; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    bool FormClose(foundation::TSaveAnswer answer);

    void new_buttClick();
    void del_buttClick();
    void RETURN_BUTTClick();
    void Modifica1Click() { StartVertexInput(false); }
    void ridis_buttClick() { RedrawAxis(false); }
    void cad_buttClick();
    void gridVertSelectCell(int row);
    void gridVertEnter();
    void Edit_ricevKeyPress(int code);
    void PageverticiChange(int page);
    bool PageverticiChanging();
    void buttconfcerchiClick();
    void conferma_pag_clotoClick();
    void edit_paramSxButtonClick();
    void butt_traccia_veloceClick();
    void butt_quotaClick();
    void butt_traccia_carreggiataClick();
    void butt_ENQClick();
    void Butt_Add_ENQClick();
    void butt_invertiClick();
    void butt_traslaClick();
    void butt_ruotaClick();
    void butt_ListaInformazioniClick();
    void InserisciClick();

    // The curve design handlers of the circle and clothoid pages.
    void bindCurveHandlers();
    void edit_raggioKeyPress();
    void edit_LungTangKeyPress();
    void buttNomtativacerchiClick();
    void clothoidFromShift(bool entry);
    void clothoidFromParameter(bool entry);
    void clothoidFromLength(bool entry);
    void clothoidFromDesign(bool entry);
    void Butt_generaCurvaCircolareClick();
    void butt_ArcoDaCordaClick();
    double currentDeflection() const;
    TAxisListingSource listingSource() const;

    void circlePageRefresh(int row);
    void clothoidPageRefresh(int row);
    void applyStandardDefaults();
    void askRecompute();
    void tellMended(const QStringList &mended);
    void refreshGrid();
    // The grid shows the table again; the panel is left as it is.
    void showRows();
    void showRowCounter();
    void showCurrentName();
    // The save answered No: the rows and the plan go back to the axis as stored.
    void GiveUpChanges();
    void selectRow(int row);
    int currentRow() const;
    void registerReceiver(int code);
    bool cadTakesInput() const;
    foundation::TCadPoint vertexAt(int row) const;
    void message(const QString &text, bool onlyOnScreen);
    void check(int32_t status, const char *member);
    bool acceptsDrop(const QMimeData *data) const;
    void dropPoints(const QMimeData *data);

    std::unique_ptr<Ui::FormVertici> ui;
    foundation::TGridEditor *m_editor = nullptr;
    foundation::TRowLife *m_rowLife = nullptr; // the rows' life, the editor's
    kelvast::IComKelvast *m_cad = nullptr;
    QString m_fileName;
    bool m_batch = false;
    TFormPolig *m_axesList = nullptr;
    foundation::IPointsBook *m_book = nullptr;
    TAxisRecord m_axis;
    std::int32_t m_group = 0;
    TPercors *m_path = nullptr;
    TVertexTable m_table;
    // What the file held when the axis was read or last saved; closing asks to save only when
    // the table differs from it, values were mended on reading or a recomputation was accepted.
    TVertexTable m_savedTable;
    bool m_mustAskSave = false;
    TVertexAxisAttributes m_attributes;
    TPlanSettings m_settings;
    TAxisBuildServices m_services;
    std::unique_ptr<TAxisBuilder> m_builder;
    TVertexRecord m_current;
    std::function<void(int)> m_pageRefresh;
    int m_inputMode = 0;
    int m_inputCode = 0;
    int m_received = 0;
    bool m_adding = false;
    bool m_changingRow = false; // the input is "Modifica Vertice"'s, of one row
    TAxisDrawingOptions m_options;
    bool m_notRedrawing = true;
    QStringList m_batchMessages;
    int m_pageShown = 0;
    QSet<QString> m_toldMended;
    // A redraw for a rename: the edit bar keeps what it holds typed and not confirmed.
    bool m_keepEditBar = false;
};

} // namespace alignment
