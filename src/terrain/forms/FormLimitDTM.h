// The editor of the terrain model's outer boundary: an ordered list of survey points, closed back
// to the first, kept in the constraints file and drawn as one polygon in the CAD window.
#pragma once

#include "terrain/core/ConstraintsFile.h"
#include "terrain/core/DtmInput.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class FormLimitDTM;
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
} // namespace foundation

class QMimeData;

namespace terrain {

class TFormLimitDTM : public QWidget, public IDtmBoundaryRows
{
    Q_OBJECT

public:
    explicit TFormLimitDTM(QWidget *owner = nullptr);
    ~TFormLimitDTM() override;

    void AttachCad(kelvast::IComKelvast *cad);
    void ResetForFile(const QString &fileName, bool locked, foundation::IPointsBook *book);
    void LoadBoundary(bool draw);
    // The points-book row of vertex i's point; true when found.
    bool VertexPointRow(int i, int &row) const override;
    // E, N, Q of vertex i's point; zeros when it is not in the points book.
    void VertexPoint(int i, double &E, double &N, double &Q) const override;
    int VertexCount() const override { return m_vertices.Count(); }
    const TBoundaryVertices &Vertices() const { return m_vertices; }
    foundation::IPointsBook *PointsBook() const { return m_book; }
    double TextSize() const { return m_textSize; }
    std::int32_t PolygonGroup() const { return m_group; }

    void RedrawBoundary(bool zoom);
    void RedrawBoundaryAnew(bool zoom);
    foundation::TStringGrid *Grid() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    bool FormCloseQuery();
    bool FormClose(foundation::TSaveAnswer answer);

    void new_buttClick(bool fromUser);
    void del_buttClick();
    void RETURN_BUTTClick();
    void Butt_ENQClick();
    void Butt_selezionaPuntiInterniFrontieraClick();
    void Modifica1Click();
    void gridSpigoliSelectCell(int row);

    void InsertRow();
    void RemoveBlankRows();
    void StartVertexInput(bool newVertices);
    void EndCadInput();
    void takeBookPoint();
    int NearestVertexRow(double x, double y) const;
    bool AppendCheckedVertex(const QString &name);
    void DrawBoundary(bool eraseOnly);
    bool acceptsDrop(const QMimeData *data) const;
    void dropRows(const QMimeData *data);

    int currentRow() const;
    void selectRow(int row);
    void listen();
    int rowOf(const QString &name) const;
    void check(std::int32_t status, const char *member) const;

    std::unique_ptr<Ui::FormLimitDTM> ui;
    foundation::TGridEditor *m_editor = nullptr;
    std::unique_ptr<foundation::TCadReceiver> m_receiver;
    TBoundaryVertices m_vertices;
    kelvast::IComKelvast *m_cad = nullptr;
    foundation::IPointsBook *m_book = nullptr;
    QString m_fileName;
    bool m_locked = false;
    std::int32_t m_group = 0;
    double m_textSize = 4.0;
    bool m_batch = false;
};

} // namespace terrain
