// The entity property panel: the selection's size, the current layer (a change moves the whole
// selection), one page of fields for the kind of the first selected entity, its points in world
// coordinates, and the aerial view (a thumbnail of the drawing with the visible window marked,
// on which two clicks zoom the window). Every edit erases the entity, writes it back with undo
// and draws it again.
#pragma once

#include "cadserver/engine/Cadeng.h"
#include "drawing/core/CurveObj.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace Ui {
class TFramePropEntita;
}

namespace kelvast {

class TFramePropEntita : public QWidget
{
    Q_OBJECT

public:
    using TPointOperation = std::function<void(const TRpoint &)>;
    using TAction = std::function<void()>;
    // Asks the window for one point; `done` runs once it is in the engine's input point 1.
    using TGetPointOperation = std::function<void(const TAction &done)>;
    using TAerialZoomOperation = std::function<void(const TRpoint &, const TRpoint &, int32_t)>;

    // Pages of PagineTipoEntita.
    enum TPage { pgGeneric, pgLine, pgText, pgNode, pgFace, pgCircle, pgArc, pgBlock, pgPolyline, pgDefault };

    explicit TFramePropEntita(QWidget *parent = nullptr);
    ~TFramePropEntita() override;

    void Bind(Tcadeng *engine, QLabel *cursorPicture, TPointOperation cursorOperation, TAction cancelOperation);
    bool Bound() const { return m_engine != nullptr; }
    TGetPointOperation GetPointOperation;
    TAerialZoomOperation AerialZoomOperation;
    // The window shows what the engine drew on its surface.
    TAction SurfaceChanged;
    int32_t Decimals = 3;
    uint8_t Docked = 0;

    void Refresh();
    // The PROPERTIES command's point action and its end.
    void PickPoint(const TRpoint &previous, const TRpoint &point, int n);
    void PickDone();
    // The window's abort.
    void Reset();
    // The client showed or hid the cursor picture: that is what an abort gives it back.
    void NoteCursorVisibility(bool visible) { m_savedCursorVisible = visible ? 1 : 0; }
    // The layer list takes these items.
    void SetLayerItems(const QStringList &items);

    // --- aerial view
    void DrawThumbnail(const QImage &picture, int32_t transparentColour);
    void UpdateRectangle();
    const QRect &ThumbnailRect() const { return m_thumbRect; }
    double AerialScale() const { return m_aerialScale; }
    int32_t RectangleColour() const { return m_rectangleColour; }
    QPoint WorldToThumb(const TRpoint &world) const;
    TRpoint ThumbToWorld(const QPoint &pixel) const;
    // The picture shown in VistaAerea.
    const QImage &AerialPicture() const { return m_aerial; }

    // --- state read by tests
    const drawing::TEntityRecord &RecordCopy() const { return m_record; }
    const drawing::TListaVerticiPolilinea &Vertices() const { return m_vertices; }
    uint8_t PickMovesPoint() const { return m_pickMovesPoint; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void showPage(TPage page);
    void setRow(int row, const TRpoint &view);
    TRpoint readRow(int row) const;
    void setRowCount(int points);
    void numberRows();
    int pointRows() const;
    // Applies the point to the current row, as a pick, Enter in the grid or the line fields do.
    void applyPoint(const TRpoint &view);
    void applyRecord(const TRpoint *point, int row);
    void writeBack(const drawing::TEntityRecord &record);
    void showChanges();
    void showLineFields();
    void rebuildCircle(const TRpoint *centre);
    void rebuildArc(const TRpoint *centre);
    void fillPolylinePage();
    void fillBlockPage();
    void rebuildPolyline();
    void toggleBlockOrientation();
    double halfTurn() const;
    int firstSelected() const;
    // Enter in a field: apply the record without a new point.
    void applyFields();

    // Handlers.
    void listalayerChange(int index);
    void LineaLungKeyDown();
    void TestoOpacoClick();
    void listaFlagFacce3dClickCheck();
    void FlagPienoCerchioClick();
    void GrigliaBloccoDblClick();
    void Butt_pol_nuovoVClick();
    void Butt_pol_CancellaVClick();
    void selButtClick();
    void Polilinea_chiusaClick();
    void GrigliaNodiClick(int row, int column);
    void GrigliaNodiSelectCell();
    void GrigliaNodiEnter();
    void pointPicked();
    void VistaAereaMouseDown(const QPoint &at);
    void VistaAereaMouseMove(const QPoint &at);
    void drawRectangle();
    void showAerial();

    std::unique_ptr<Ui::TFramePropEntita> ui;
    Tcadeng *m_engine = nullptr;
    QLabel *m_cursorPicture = nullptr;
    TPointOperation m_cursorOperation;
    TAction m_cancelOperation;
    drawing::TEntityRecord m_record;
    drawing::TListaVerticiPolilinea m_vertices;
    uint8_t m_pickMovesPoint = 0;
    uint8_t m_savedCursorVisible = 0;
    bool m_filling = false;
    int32_t m_aerialClicks = 0;
    QPoint m_corner1, m_corner2;
    QRect m_thumbRect;
    double m_aerialScale = 1.0;
    TRpoint m_aerialMin, m_aerialMax;
    int32_t m_rectangleColour = 255;
    QImage m_aerial;
};

} // namespace kelvast
