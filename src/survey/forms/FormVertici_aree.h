// The vertices editor of one contour: its points-book points in order with their line types,
// the contour drawn in the CAD window, its area and its division by dividers, and the contour as
// rows of a cadastral field book. The same window serves the contours list, the main window
// (drawing every contour), the terrain model (read-only) and the cadastral field-book reader.
#pragma once

#include "survey/core/AreaSubdivision.h"
#include "survey/core/Contours.h"
#include "terrain/core/ContourPorts.h"

#include <QWidget>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Ui {
class FormVertici_aree;
}

namespace kelvast {
class IComKelvast;
}

namespace foundation {
class TGridEditor;
class IPointsBook;
enum class TSaveAnswer;
} // namespace foundation

namespace survey {

class TFormVertici_aree : public QWidget, public terrain::IContourVertices
{
    Q_OBJECT

public:
    explicit TFormVertici_aree(QWidget *owner = nullptr);
    ~TFormVertici_aree() override;

    void AttachCad(kelvast::IComKelvast *cad);
    void ResetForFile(const QString &path, bool readOnly, terrain::IContoursList *list, foundation::IPointsBook *book);
    // The terrain model's binding: read-only.
    void ResetForFile(const QString &contoursFile, terrain::IContoursList *list, foundation::IPointsBook *book) override
    {
        ResetForFile(contoursFile, true, list, book);
    }
    void SetContour(const TSurveyContour &contour) override;
    const TSurveyContour &Contour() const { return m_contour; }
    // Another contour (or the same again) into the window: the one shown let go first (its edit
    // bar confirmed, the save question); false when it stays.
    bool EditContour(const TSurveyContour &contour);
    // The contour shown (none while the window is closed), and that contour renamed in the list:
    // the window and its next save take the new name.
    QString ShownContour() const;
    void TakeContourName(const QString &name);
    void LoadContourVertices(bool draw) override;
    void SaveContourVertices();
    int VertexCount() const override { return m_rows.Count(); }
    bool VertexPointRow(int i, int &row) const override;
    bool IsClosedContour() const override { return IsClosedStyle(m_contour.style); }
    // The main window draws every contour in turn and lets only the last one refresh the view.
    void SetRefreshAfterDrawing(bool on) { m_refresh = on; }

    void GetVertexENQ(int i, double &E, double &N, double &Q) const;
    // The names of vertices whose points are not in the points book (all of them without a book).
    QStringList MissingVertices() const;
    // The places of the confirmed vertices in order: a new row still open is no vertex.
    std::vector<TVertexPoint> ConfirmedVertices() const;
    double ComputeTotalArea();
    void DrawContour();
    void Redraw(bool zoom);
    std::int32_t DrawnGroup() const { return m_contour.group; }

    // Cadastral rows of every contour of the list, in list order.
    bool WritePregeoContourRows(QStringList &rows);
    // The vertices of the contours the list found in the field book.
    bool ReadPregeoContourVertices(const QString &path);

    const TContourVertexRows &Rows() const { return m_rows; }
    int CurrentRow() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QStringList contentCells() const;
    bool changesToSave() const;
    void bindHandlers();
    void FormCreate();
    // The window's close once the save question is answered (not Annulla).
    bool FormClose(foundation::TSaveAnswer answer);

    void new_buttClick();
    void del_buttClick();
    bool ConfirmVertex();
    void RETURN_BUTTClick();
    void ConfirmByKey();
    void Butt_ENQClick();
    void cad_buttClick();
    void gridVertSelectCell(int r);
    void gridVertEnter();
    void Edit_ricevKeyPress(int code);
    void StartVertexInput(bool modify);
    void StopPointInput();
    bool DropDividers();
    void AppendDropped(const std::vector<int> &bookRows);

    // subdivision
    void Divide(bool pole);
    // The second line of a failed subdivision's box: which divider failed and why.
    static QString DivideFailureText(bool pole, const TDivideFailure &failure);
    void butt_pulisci_griglia_Click();
    void Butt_AggiungiENQClick();
    void pickdividenteClick();
    // The direction's origin, picked without its end, given up: the fields show what they held.
    void dropHalfDirection();
    void DrawDirectionLine();
    void DrawDividers();
    void showDividers();

    void selectRow(int r);
    void readTextSize();
    void StoreContourListing();
    void check(std::int32_t status, const char *member) const;

    std::unique_ptr<Ui::FormVertici_aree> ui;
    TContourVertexRows m_rows;
    QStringList m_savedCells; // the vertices and dividers as read or last saved
    foundation::TGridEditor *m_editor = nullptr;
    kelvast::IComKelvast *m_cad = nullptr;
    foundation::IPointsBook *m_book = nullptr;
    terrain::IContoursList *m_list = nullptr;
    TSurveyContour m_contour;
    QString m_fileName;
    bool m_readOnly = false;
    bool m_refresh = true;
    bool m_inRedraw = false;
    int m_inputMode = 0; // 0 none, 1 vertices, 2 modify, 3 divider direction
    int m_inputCode = 0;
    int m_given = 0;
    bool m_directionHalf = false;                // the direction's origin picked, not its end
    std::pair<QString, QString> m_originBefore; // Est1, Nord1 as the direction input found them
    std::int32_t m_directionLine = 0;
    double m_textSize = 0.2;
    // The vertices as read at the last drawing, 1..n at index 0..n-1.
    std::vector<TRpoint> m_points;
};

} // namespace survey
