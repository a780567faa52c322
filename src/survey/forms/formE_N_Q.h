// The points book window: the book's grid and the secondary book, the edit bar, the drawing
// of the points, the CAD receiver with its input modes, the selection tools, imports and the
// coordinate dialogs. The book itself lives in survey::TPointBook; the grids are views on it.
#pragma once

#include "foundation/core/DraggedRows.h"

#include "foundation/core/IPointsBook.h"
#include "foundation/widgets/GridEditor.h"
#include "survey/core/PointBook.h"
#include "survey/core/RotoTranslation.h"

#include <QWidget>
#include <memory>
#include <vector>

namespace Ui {
class FormCoord;
}
namespace foundation {
class TProgressWindow;
class TRowLife;
}

class QMenu;

namespace survey {

using foundation::TDraggedRows;

class TCellsModel;
class TColumnFitter;
class TPointGridView;
class TFRAMESelezioniRighe;

class TFormCoord : public QWidget, public foundation::IPointsBook
{
    Q_OBJECT

public:
    // Receiver codes.
    enum : int { cadKeyConfirm = 40, cadKeyPick = 41, cadKeyToolPoint = 252, cadKeyInputDone = 253,
                 cadKeyPointsExtracted = 254, cadKeyDrawingReplaced = 255 };

    explicit TFormCoord(QWidget *owner = nullptr);
    ~TFormCoord() override;

    TPointBook &Book() { return m_book; }
    const TPointBook &Book() const { return m_book; }
    TPointGridView *gridENQ() const;
    TPointGridView *Griglia_secondaria() const;
    TFRAMESelezioniRighe *Griglia_selezione() const;

    // --- the book's operations for the other editors ---
    void ResetForFile(const QString &path, bool locked);
    void LoadPointBook(bool draw);
    // The book read again from its file and its points drawn as the file holds them, the ones
    // given up erased: after a No to a question whose Sì saves the book.
    void DrawAsFiled();
    void SavePointBook() override;
    bool PointBookModified() const override { return m_book.Modified(); }
    int PointCount() const override { return m_book.PointCount(); }
    QString PointName(int row) const override;
    int CurrentPointRow() const override { return m_book.CurrentRow(); }
    std::vector<int> SelectedPointRows() const override;
    TSurveyPoint GetPointRow(int row) const override { return m_book.GetPointRow(row); }
    void GetPointENQ(int row, double &E, double &N, double &Q) const override { m_book.GetPointENQ(row, E, N, Q); }
    void SetPointENQ(int row, const TSurveyPoint &point);
    int RowOfPointName(const QString &name) const override { return m_book.RowOfPointName(name); }
    bool Draw3D() const override { return m_book.Draw3D(); }
    void ClearRowSelection() override;
    TSurveyPoint NewPointDefaults() const override { return m_book.NewPointDefaults(); }
    int AddPoint(const QString &name, std::int32_t code, bool draw, const QString &description, double E, double N,
                 double Q) override;
    void ShowPointBook(bool show) override { setVisible(show); }
    bool PointBookShown() const override { return isVisible(); }
    int SetOrAveragePoint(const QString &name, std::int32_t code, const QString &description, double E, double N, double Q);
    int PutPointByName(const QString &name, std::int32_t code, bool draw, const QString &description, double E, double N, double Q);
    int UpdatePointRow(int row, const QString &description, bool draw, double E, double N, double Q);
    void ClearPointBook(bool newDrawing);
    void SelectCode(const QString &name);
    // The name prefix and the counter of the next point, as if typed in their fields.
    void SetNamePrefix(const QString &prefix, int counter);
    // Deletes the selected rows after asking (fromUser) or the current row without asking.
    void del_buttClick(bool fromUser);
    void PurgeEmptyRows();
    void SetDragPointProvider(std::function<TSurveyPoint(int row)> provider);
    void ClearDragPointProvider();

    // --- drawing and CAD input ---
    void AttachCad(kelvast::IComKelvast *cad);
    kelvast::IComKelvast *GetCad() const { return m_book.GetCad(); }
    void SetViewStyle(int style, bool draw3D) override;
    void DrawPoints(bool zoom) override;
    // redraw false: the caller zooms or redraws the sheet right after (TPointBook::DrawPoints).
    void DrawPointsAnew(bool zoom, bool redraw = true);
    int NearestPointRow(double x, double y) const { return m_book.NearestPointRow(x, y); }
    // The receiver: other editors pass it the codes they received.
    void Edit_ricevKeyPress(int key) override;
    void EndCadInput();
    void SelectPointsInPolygon(int count) override;
    bool RotoTranslateSurvey(bool useStored);
    TMatriceRotoTrasla GetRotoTranslation() const;
    int InputMode() const { return m_mode; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    // The book's close: false when the user keeps it open (Annulla).
    bool FormClose();
    // ResetForFile; keepFileRows for a book emptied while its file keeps its points.
    void bind(const QString &path, bool locked, bool keepFileRows);

    // grid and edit bar
    void syncGrid();
    // The grid's current row and the edit bar after the book's current row changed (no cell
    // did).
    void syncCurrent();
    // Rows removed from the book (their indexes before, ascending): the grid follows them.
    void rowsRemoved(const std::vector<int> &rows);
    // After a point was added or set: one row appended (the count was before) or one changed.
    void rowAppended(int before, int row);
    void setCurrentRow(int row);
    void currentRowChanged(int row);
    void showRecord(const TSurveyPoint &point);
    TSurveyPoint editRecord() const;
    void alignEditBar();
    void fillCodes();
    void syncNumber();
    // The edit fields over a book without points: no name, the origin, no description.
    void showNoPoint();

    // commands
    void new_buttClick(bool fromButton);
    void RETURN_BUTTClick();
    void NuovoLib_buttClick();
    void cad_buttClick();
    void registerReceiver();
    // The running input's own state dropped: no mode, "Nuovo Punto" raised, nothing counted.
    void forgetCadInput();
    void StartPointInput(bool newPoints);
    void startTool(int mode, int snap, int points, const char *command, const QStringList &prompts);
    void modifyByPick();
    void Butt_Estrai_Punti_Da_CADClick();
    void addExtractedPoints();
    void findPoint(bool secondary);
    void butt_caricaGrigliaSecondClick();
    void butt_GrigliaSecondariaClick();
    void rowsDropped(const TDraggedRows &rows);
    void geographicEntry();
    void Butt_ConversioniClick();
    void butt_rototraslaClick();
    void import_buttClick();
    void importDxf(const QString &file);

    // selection tools
    bool frameShown(const char *message);
    void butt_selezioneClick();
    void Butt_SelezionaTuttoClick();
    void Butt_AssegnaQuotePianoClick();
    void Butt_modificaProprietaClick();
    void eraseSelection();
    void toolPoint();
    foundation::TRpoint bufferPoint(int i) const;
    foundation::TCadPoint pointAt(int row) const;

    std::unique_ptr<Ui::FormCoord> ui;
    QMenu *m_popup = nullptr;
    TPointBook m_book;
    std::unique_ptr<TCellsModel> m_model;
    TColumnFitter *m_fitter = nullptr;
    foundation::TGridEditor *m_editor = nullptr;
    foundation::TRowLife *m_rowLife = nullptr; // the rows' life, the editor's
    std::unique_ptr<TCellsModel> m_secondaryModel;
    std::vector<TPointCells> m_secondary;

    int m_mode = 0;    // 0 none, 1 point entry, 2..7 the tools
    int m_code = 0;    // the code registered for the running input
    int m_counter = 0; // points given in the running input
    bool m_pointEntry = false;
    bool m_geographicLoop = false;
    QString m_pending; // printed on the command line when the input ends
    std::unique_ptr<foundation::TProgressWindow> m_drawingProgress; // while the whole book is drawn
    std::unique_ptr<foundation::TProgressWindow> m_workProgress;    // while a file is read or written
    Qt::WindowFlags m_borderIcons;
    // The points file the number field counts for: another one starts again from 1.
    QString m_numberedFile;
};

} // namespace survey
