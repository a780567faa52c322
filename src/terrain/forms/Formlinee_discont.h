// The editor of the terrain model's constrained edges: pairs of survey points the triangulation
// keeps as triangle edges, kept in the constraints file and drawn as lines in the CAD window.
#pragma once

#include "terrain/core/ConstraintsFile.h"
#include "terrain/core/DtmInput.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class Formlinee_discont;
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

class TFormlinee_discont : public QWidget, public IDtmEdgeRows
{
    Q_OBJECT

public:
    explicit TFormlinee_discont(QWidget *owner = nullptr);
    ~TFormlinee_discont() override;

    void AttachCad(kelvast::IComKelvast *cad);
    // Binds the editor to a constraints file and a points book (both may be empty: unbound).
    void ResetForFile(const QString &fileName, bool locked, foundation::IPointsBook *book);
    void LoadEdges(bool draw);
    void SaveEdges();
    void AddEdge(const QString &start, const QString &end);
    // The points-book rows of row i's two points; true when both are there.
    bool EdgePointRows(int i, int &startRow, int &endRow) const override;
    foundation::IPointsBook *PointsBook() const { return m_book; }
    const TConstrainedEdges &Edges() const { return m_edges; }
    int EdgeCount() const override { return m_edges.Count(); }

    void DrawEdges(bool zoom);
    void DrawEdgesAnew(bool zoom);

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
    void Butt_unisciPuntiClick();
    void Modifica1Click();
    void gridSpigoliSelectCell(int row);
    void gridSpigoliEnter();

    void InsertRow();
    void ProposeEdge();
    void RemoveBlankRows();
    void StartEdgeInput(bool newEdges);
    void EndCadInput();
    void takeBookPoint();
    int PickEdgeRow(double x, double y) const;
    bool AppendCheckedEdge(const TConstrainedEdgeRow &edge, bool draw);
    std::int32_t DrawEdge(const TConstrainedEdgeRow &edge, std::int32_t oldGroup, bool eraseOnly);
    bool acceptsDrop(const QMimeData *data) const;
    void dropRows(const QMimeData *data);

    int currentRow() const;
    void selectRow(int row);
    void showRows();
    void listen();
    int rowOf(const QString &name) const;
    void check(std::int32_t status, const char *member) const;

    std::unique_ptr<Ui::Formlinee_discont> ui;
    foundation::TGridEditor *m_editor = nullptr;
    std::unique_ptr<foundation::TCadReceiver> m_receiver;
    TConstrainedEdges m_edges;
    kelvast::IComKelvast *m_cad = nullptr;
    foundation::IPointsBook *m_book = nullptr;
    QString m_fileName;
    bool m_locked = false;
    bool m_firstGiven = false;
    QString m_lastEnd;
    bool m_batch = false;
};

} // namespace terrain
