// The longitudinal profile of the grade lines editor: ground profile, grade lines of every
// layer, master levels, section labels, vertical curves, a terrain-model profile and the
// curvature band, drawn as one group.
#include "alignment/forms/FormMODLIV.h"

#include "ui_FormMODLIV.h"

#include "alignment/forms/CurvatureBand.h"
#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/CadCheck.h"
#include "platform/widgets/dialogs.h"

#include <QMenu>

namespace alignment {

namespace {
// Draws the whole longitudinal profile as one CAD group, with progressives along x and elevations
// times the vertical exaggeration along y. Redraw erases the previous group, stores the grid in
// its layer, then draws terrain profiles, layer lines and master levels while a shared frame
// collects their extents. Only then is the frame rounded, because the axes, the verticals under
// the curves and the curvature band hang from its edges. The handle of the new group is kept in
// m_group for the next erase.
constexpr double kSize = -14;

QString tx(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}
} // namespace

// The data of a checked menu entry is a layer number; its name, with the axis name, gives the
// polyline file to read. A file that does not load is passed over without a message. The points
// widen the caller's frame, so this has to run before the frame is rounded.
bool TFormMODLIV::DrawTerrainProfiles(TProfileFrame &frame)
{
    bool drawn = false;
    const QList<QAction *> items = m_dtmMenu->actions();
    for (int k = 0; k < items.size(); ++k) {
        if (!items[k]->isChecked())
            continue;
        const QString file = foundation::ProfileFromDtmFileName(m_fileName, m_axis.name, LayerName(items[k]->data().toInt()));
        m_terrain.clear();
        if (!foundation::LoadPolyline2D(file, m_terrain))
            continue;
        drawn = m_terrain.size() > 1;
        const double e = Exaggeration();
        int32_t v = 0;
        for (std::size_t j = 0; j + 1 < m_terrain.size(); ++j) {
            const foundation::TRpoint2D a = m_terrain[j], b = m_terrain[j + 1];
            // The drawing layer follows the entry's place in the menu, not the count of checked
            // ones: the third entry draws on 36 even when the first two are off.
            if (m_cad)
                check(m_cad->traccia_retta(a.x, a.y * e, 0, b.x, b.y * e, 0, 34 + k, 0, &v), "traccia_retta");
            frame.take(a.x, a.y * e);
            frame.take(b.x, b.y * e);
        }
    }
    return drawn;
}

void TFormMODLIV::DrawCurvatureBand(const TProfileFrame &f)
{
    // The band belongs to the path of the sections' axis: without one there is nothing to show.
    const TPercors *path = m_sections ? m_sections->AxisPath() : nullptr;
    if (!path)
        return;
    // The namespace is needed: inside this method the bare name would find the member itself, not
    // the free function that draws the band.
    m_textSize = alignment::DrawCurvatureBand(m_cad, path, f.maxY, f.minY, f.maxProg, f.minProg, 10, 23);
}

// Without a CAD window the grid is still stored in its layer, unless only an erase was asked. With
// eraseOnly the old group goes and nothing replaces it, so m_group stays 0.
void TFormMODLIV::Redraw(bool eraseOnly)
{
    // The old handle is set aside and the member cleared at once, so that m_group does not name an
    // erased group if no new one gets opened.
    const std::int32_t h0 = m_group != 0 ? m_group : -1;
    m_group = 0;
    if (!m_cad) {
        if (!eraseOnly)
            StoreGridInLayer();
        return;
    }
    TDrawBatch batch(m_cad);
    if (!m_redrawFlag)
        batch.suspendUpdates();
    check(m_cad->Elimina_Gruppo_entita(h0), "Elimina_Gruppo_entita");
    if (eraseOnly) {
        batch.resumeUpdates();
        return;
    }
    // The lines below are read from m_layers, so what the grid holds must be in its layer before
    // the loop starts.
    StoreGridInLayer();
    const std::int32_t head = batch.openGroup(QStringLiteral("TERRENO_TOPOG"), 12);
    TProfileFrame frame;
    bool drawn = DrawTerrainProfiles(frame);
    const double e = Exaggeration();
    const int current = CurrentLayerIndex();
    const bool sections = m_sezioni->isChecked();
    int32_t v = 0;
    for (int i = 0; i < static_cast<int>(m_layers.size()); ++i) {
        const foundation::TlistSezione &list = *m_layers[static_cast<std::size_t>(i)];
        // The current layer is tested first: with layer 2 current, layers 0, 1 and 2 draw on 13,
        // 17 and 23, but layer 0 draws on 23 when it is itself the current one.
        const int lineLayer = i == current ? 23 : (i == 0 ? 13 : 17);
        foundation::TSectionPoint previous;
        for (int k = 1; k <= list.count(); ++k) {
            foundation::TSectionPoint p;
            list.GetItem(k, p);
            drawn = true;
            const double x = p.progressive, y = p.elevation * e;
            // A point without the flag has no usable level: it is not drawn and does not widen the
            // frame.
            if (p.flag) {
                frame.take(x, y);
                if (sections && i == current)
                    check(m_cad->traccia_Nodo(x, y, 0, k, kSize, 16, 0, &v), "traccia_Nodo");
                if (k > 1 && previous.flag)
                    check(m_cad->traccia_retta(previous.progressive, previous.elevation * e, 0, x, y, 0, lineLayer, 0, &v), "traccia_retta");
            }
            // Kept for unflagged points too, which leaves a gap in the line: with points 1, 2, 3
            // and only 2 unflagged, neither 1-2 nor 2-3 is drawn, and 1 is not joined to 3.
            previous = p;
        }
    }
    for (int k = 1; k <= m_master.count(); ++k) {
        foundation::TSectionPoint p;
        m_master.GetItem(k, p);
        if (!p.flag)
            continue;
        drawn = true;
        const double x = p.progressive, y = p.elevation * e;
        frame.take(x, y);
        // Master nodes take negative numbers to stay apart from the section nodes of the current
        // layer: the third master level is -3, the third point is 3.
        check(m_cad->traccia_Nodo(x, y, 0, -k, kSize, 16, 0, &v), "traccia_Nodo");
        if (m_quoteMaster->isChecked())
            check(m_cad->traccia_Testo(x, y, 0, QStringLiteral(" ") + p.name + QStringLiteral(" (") + foundation::FloatToText3(p.elevation) +
                                                    u')',
                                       kSize, 90, true, 16, 0, &v),
                  "traccia_Testo");
    }
    // With no point to frame (nothing drawn, or nothing flagged) the empty frame is drawn.
    const TProfileFrame f = RoundedProfileFrame(drawn ? frame : TProfileFrame{});
    // Section names and figures come from the ground layer, whichever layer is current. The
    // position is exaggerated but the text is not: with a factor of 10, a level of 12.5 is written
    // at y 125 and still reads as 12.5.
    if (sections && layerList(0)) {
        const foundation::TlistSezione &ground = *layerList(0);
        for (int k = 1; k <= ground.count(); ++k) {
            foundation::TSectionPoint p;
            ground.GetItem(k, p);
            if (!p.flag)
                continue;
            const double x = p.progressive, y = p.elevation * e;
            check(m_cad->traccia_Testo(x, y, 0, p.name, kSize, 0, true, 16, 0, &v), "traccia_Testo");
            check(m_cad->traccia_Testo(x, y, 0,
                                       QStringLiteral(" ") + foundation::FloatToText3(p.progressive) + QStringLiteral(" (") +
                                           foundation::FloatToText3(p.elevation) + u')',
                                       kSize, 90, false, 12, 0, &v),
                  "traccia_Testo");
        }
    }
    check(m_cad->traccia_retta(f.minProg, f.minY, 0, f.maxProg, f.minY, 0, 16, 0, &v), "traccia_retta");
    check(m_cad->traccia_retta(f.minProg, f.minY, 0, f.minProg, f.maxY, 0, 16, 0, &v), "traccia_retta");
    // Vertical curves belong to grade lines, so the ground, layer 0, is left out.
    if (const foundation::TlistSezione *line = layerList(current); line && current > 0) {
        for (int k = 1; k <= line->count(); ++k) {
            TCurveKeyPoints c;
            // A vertex whose curve cannot be worked out is reported by its number and skipped; the
            // vertices after it are still drawn.
            if (!CurveKeyPoints(*line, k, c)) {
                platform::dialogs::showError(this, QStringLiteral("R") + QString::number(k) + u' ' + tx("Raggio eccessivo"));
                continue;
            }
            // The key points carry true elevations, so they are scaled here like the rest of the
            // profile. The curve is then shown as two chords, start to middle and middle to end,
            // with a vertical down to the frame's base at each of the three points.
            const TRpoint p1{c.start.x, c.start.y * e, 0}, p2{c.middle.x, c.middle.y * e, 0}, p3{c.end.x, c.end.y * e, 0};
            auto line24 = [&](TRpoint a, TRpoint b) {
                check(m_cad->traccia_retta(a.x, a.y, 0, b.x, b.y, 0, 24, 0, &v), "traccia_retta");
            };
            line24({p1.x, f.minY, 0}, p1);
            // A vertex without a curve: its three points coincide, one line marks it.
            if (p1.x == p3.x && p1.y == p3.y && p2.y == p1.y)
                continue;
            line24({p2.x, f.minY, 0}, p2);
            line24({p3.x, f.minY, 0}, p3);
            line24(p1, p2);
            line24(p2, p3);
        }
    }
    if (m_axis.kind == 1)
        DrawCurvatureBand(f);
    batch.closeGroup();
    // A handle that is not positive is not stored, and the next Redraw then has no group of its
    // own to name.
    if (head > 0)
        m_group = head;
    batch.resumeUpdates();
}

} // namespace alignment
