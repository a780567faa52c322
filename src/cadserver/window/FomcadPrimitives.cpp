// Entities drawn for the client and the script window through the engine, in the four modes of
// the interface, and the engine's input-point buffer they share.
#include "cadserver/window/Fomcad.h"

#include "cadserver/window/Fomcad_p.h"

namespace kelvast {

TRpoint TFormcad::InputPoint(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_engine->InputPoints.size()))
        return TRpoint{};
    return m_engine->InputPoints[static_cast<size_t>(i)];
}

void TFormcad::SetInputPoint(int i, const TRpoint &p)
{
    m_engine->SetInputPoint(m_engine->ReferencePoint, p, i);
}

int32_t TFormcad::LastHandle() const
{
    if (!m_engine->Entities)
        return -1;
    return m_engine->Entities->HandleAt(m_engine->Entities->LastIndex());
}

bool TFormcad::DrawLine(const TRpoint &p1, const TRpoint &p2, int32_t layer, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddLine(p1, p2, layer, store, r);
    markModified(store);
    return true;
}

bool TFormcad::StoreLine(const TRpoint &p1, const TRpoint &p2, int32_t layer)
{
    return DrawLine(p1, p2, layer, true);
}

void TFormcad::DrawXorLine(const TRpoint &p1, const TRpoint &p2)
{
    drawing::TEntityRecord r;
    m_engine->AddLine(p1, p2, -1, false, r);
    r.setLayer(0);
    m_engine->DrawRecord(r, false, false, true);
    updateSurface(QRect());
}

void TFormcad::DrawXorRecord(const drawing::TEntityRecord &record)
{
    m_engine->DrawRecord(record, false, false, true);
    updateSurface(QRect());
}

bool TFormcad::DrawText(const TRpoint &p, int32_t layer, const QString &text, double height, double rotation, bool opaque, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddText(p, layer, text, height, rotation, opaque, store, r);
    markModified(store);
    return true;
}

void TFormcad::DrawNode(const TRpoint &p, int32_t layer, int32_t number, double size, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddNode(p, layer, number, size, m_engine->NodeStyle, store, r);
    markModified(store);
}

void TFormcad::DrawFace4(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer, bool filled,
                         bool store, drawing::TEntityRecord &out)
{
    m_engine->AddFace4(p1, p2, p3, p4, layer, filled, store, out);
    markModified(store);
}

void TFormcad::DrawFace3(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool filled, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddFace3(p1, p2, p3, layer, filled, store, r);
    markModified(store);
}

void TFormcad::DrawSolid(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddSolid(p1, p2, p3, p4, layer, store, r);
    markModified(store);
}

void TFormcad::DrawArc3P(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddArc3P(p1, p2, p3, layer, store, r);
    markModified(store);
}

void TFormcad::DrawCircle3P(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool store)
{
    drawing::TEntityRecord r;
    m_engine->AddCircle3P(p1, p2, p3, layer, false, store, r);
    markModified(store);
}

void TFormcad::markModified(bool store)
{
    if (store)
        m_engine->Modified = 1;
    updateSurface(QRect());
}

int32_t TFormcad::DrawGroupHead(const QString &name, int32_t owner, int32_t layer, bool store)
{
    const TGroupAttributes attributes{};
    const int32_t index = m_engine->AddGroupHead(name.left(255), owner, store, attributes, layer);
    markModified(store);
    return index;
}

void TFormcad::DrawGroupEnd(bool store)
{
    m_engine->AddGroupEnd(store);
    markModified(store);
}

bool TFormcad::StoreSolid(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer)
{
    DrawSolid(p1, p2, p3, p4, layer, true);
    return true;
}

bool TFormcad::StoreArc(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer)
{
    DrawArc3P(p1, p2, p3, layer, true);
    return true;
}

bool TFormcad::StoreCircle(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer)
{
    DrawCircle3P(p1, p2, p3, layer, true);
    return true;
}

bool TFormcad::StoreText(const TRpoint &p, int32_t layer, const QString &text, double height, double rotation, bool opaque)
{
    return DrawText(p, layer, text, height, rotation, opaque, true);
}

// Polygons, hatches, symbols and dimensions come with their engine routines.
bool TFormcad::StorePolygon(int, const QString &, double, int32_t)
{
    return false;
}

bool TFormcad::StoreHatch(int, int32_t, int32_t, int32_t, double)
{
    return false;
}

bool TFormcad::InsertSymbol(const QString &, int32_t, const QString &, const QString &, const TRpoint &, double, double, double, double,
                            bool, bool)
{
    return false;
}

bool TFormcad::StoreDimension(const TRpoint &, const TRpoint &, const QString &, const QString &, double, double, double, int32_t,
                              int32_t, int32_t)
{
    return false;
}

} // namespace kelvast
