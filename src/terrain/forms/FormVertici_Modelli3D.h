// The outline editor of one 3D platform model: its vertices (points-book names or typed
// coordinates) with the pen of each edge, drawn as one block in the CAD window; from here the
// model's terrain model is built with or without slopes, opened, measured against another model
// and shifted vertically.
#pragma once

#include "foundation/core/TOPOGTYPES.h"
#include "platform/core/fileset.h"
#include "terrain/core/Models3D.h"

#include <QHash>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

namespace Ui {
class FormVertici_Modelli3D;
}

namespace kelvast {
class IComKelvast;
}

namespace foundation {
class IPointsBook;
class TCadReceiver;
class TGridEditor;
enum class TSaveAnswer;
class TStringGrid;
struct TCadPoint;
} // namespace foundation

class QMimeData;

namespace terrain {

class TFormModelli3D;
class TDtm_Eng;
class TmodelloPoligonoDTM;

class TFormVertici_Modelli3D : public QWidget
{
    Q_OBJECT

public:
    explicit TFormVertici_Modelli3D(QWidget *owner = nullptr);
    ~TFormVertici_Modelli3D() override;

    void AttachCad(kelvast::IComKelvast *cad);
    void ResetForFile(const QString &fileName, bool locked, TFormModelli3D *list, foundation::IPointsBook *book);
    void SetModel(const foundation::TSurveyContour &model);
    const foundation::TSurveyContour &Model() const { return m_model; }
    void LoadModelVertices(bool draw);
    // The models list's model-chosen handler: the editor opens on that model.
    // Another model (or the same again) into the window: the one shown let go first (its edit bar
    // confirmed, the save question); false when it stays.
    bool EditModel(const foundation::TSurveyContour &model);
    // The model shown (none while the window is closed), and that model renamed in the list:
    // the window and its next save take the new name.
    QString ShownModel() const;
    void TakeModelName(const QString &name);
    // A build of rows not filed yet, kept aside under the model's name: settled by the save
    // question (Sì files the rows and the build stays, No gives both up). False: Annulla, or a
    // save that failed.
    bool SettleBuild();
    // Removes blank rows, then writes the model's section (the points book saved first).
    void SaveModelVertices();

    // Zooming after a redraw; the main window allows it only for the last model it draws.
    void SetZoomAllowed(bool allowed) { m_zoomAllowed = allowed; }
    std::int32_t DrawnGroup() const { return m_group; }
    double TextSize() const { return m_textSize; }
    const TModelVertices &Vertices() const { return m_vertices; }
    foundation::TStringGrid *Grid() const;

    // E, N, Q of vertex row i: a typed coordinate, else its points-book point; zeros when neither.
    void VertexPoint(int i, double &E, double &N, double &Q) const;
    // The outline the rows give now (blank rows left out), as a build takes it.
    std::vector<foundation::TRpoint> OutlineNow() const;
    // vertexOk, vertexExists (another row, the current one skipped with excludeCurrent) or
    // vertexMissing (no coordinate and no points-book name).
    int CheckVertex(const QString &text, int currentRow, bool excludeCurrent) const;
    void DrawModel(bool eraseOnly);
    void RedrawModel(bool zoom);
    void RedrawModelAnew(bool zoom);
    QString MemoLine(int line) const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool changesToSave() const;
    void bindHandlers();
    void FormCreate();
    bool FormCloseQuery();
    bool FormClose(foundation::TSaveAnswer answer);

    void new_buttClick(bool fromUser);
    void del_buttClick();
    void RETURN_BUTTClick();
    void Butt_ENQClick();
    void Butt_Calcola_scarpeClick();
    void ButtAvviaDTMClick();
    void ButtCalcoloVolumeClick();
    void butt_traslaDzClick();
    void Modifica1Click();
    void gridVertSelectCell(int row);

    void InsertRow();
    // The blank rows swept, the panel showing the row current afterwards.
    void SweepBlankRows();
    void StartVertexInput(bool newVertices);
    void EndCadInput();
    void takePoint(const foundation::TCadPoint &at);
    void listen();
    int NearestVertexRow(double x, double y) const;
    bool AppendCheckedVertex(const QString &text);
    bool acceptsDrop(const QMimeData *data) const;
    void dropRows(const QMimeData *data);
    QString chooseModelFile();
    // The built model drawn in place of the same model's earlier build.
    void showBuiltModel(TmodelloPoligonoDTM &model);
    // The memo and the shift in Z back to their empty state.
    void clearResults();
    void giveUpBuild();
    void setMemoLine(int line, const QString &text);
    void selectRow(int row);
    int currentRow() const;
    void check(std::int32_t status, const char *member) const;

    class TMemo;
    std::unique_ptr<Ui::FormVertici_Modelli3D> ui;
    std::unique_ptr<TMemo> m_memo;
    foundation::TGridEditor *m_editor = nullptr;
    std::unique_ptr<foundation::TCadReceiver> m_receiver;
    TModelVertices m_vertices;
    QStringList m_savedCells; // the vertices as read or last saved
    foundation::TSurveyContour m_model;
    kelvast::IComKelvast *m_cad = nullptr;
    foundation::IPointsBook *m_book = nullptr;
    TFormModelli3D *m_list = nullptr;
    QString m_fileName;
    std::vector<foundation::TCadPoint> m_drawn; // the drawn vertices' positions, row i at i
    QHash<QString, std::int32_t> m_builtGroups; // by model: the group drawn by its last build
    // The stored model a build replaced while the rows it was built from were not filed: kept
    // until they are (the build stays) or are given up (the build goes with them).
    platform::FileSet m_buildFiles;
    bool m_locked = false;
    std::int32_t m_group = 0;
    double m_textSize = 2.0;
    int m_lastPen = 0;
    bool m_batch = false;
    bool m_zoomAllowed = true;
};

} // namespace terrain
