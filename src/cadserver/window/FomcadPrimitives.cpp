// Entities drawn for the client and the script window through the engine, in the four modes of
// the interface, and the engine's input-point buffer they share.
#include "cadserver/window/Fomcad.h"

#include "cadserver/window/Fomcad_p.h"

namespace kelvast {

// An index outside the buffer yields a default-built point, which the caller cannot tell from a
// stored point of the same value. The limit is the size of the buffer and not the engine's
// InputPointCount, so a slot filled by an earlier step stays readable.
TRpoint TFormcad::InputPoint(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_engine->InputPoints.size()))
        return TRpoint{};
    return m_engine->InputPoints[static_cast<size_t>(i)];
}

// The engine receives its own current ReferencePoint together with the new point, so the reference
// must be up to date before the call. The index goes on unchecked, unlike in InputPoint.
void TFormcad::SetInputPoint(int i, const TRpoint &p)
{
    m_engine->SetInputPoint(m_engine->ReferencePoint, p, i);
}

// Meant to be asked straight after an entity is stored, since the next one stored takes over the
// last index. Without an entity list the answer is -1, the same value HandleOfIndex gives for no
// entity.
int32_t TFormcad::LastHandle() const
{
    if (!m_engine->Entities)
        return -1;
    return m_engine->Entities->HandleAt(m_engine->Entities->LastIndex());
}

// The engine fills a record that is dropped here, as in the other Draw methods with a local
// record. The result is true whatever the engine did, so it does not tell a caller whether the
// line was accepted.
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

// The line is never stored: AddLine runs with store off only to obtain its record, built for layer
// -1. The layer is set to 0 before DrawRecord gets the record, with the same flags as in
// DrawXorRecord. The surface is refreshed directly, because markModified has nothing to record
// here.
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

// The record is handed back through out, so the caller can go on using it, for instance to draw it
// again with DrawXorRecord.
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

// Common last step of the drawing methods. The mark is only ever set here, so a provisional
// drawing after a stored one does not clear it. The surface is refreshed in both cases.
void TFormcad::markModified(bool store)
{
    if (store)
        m_engine->Modified = 1;
    updateSurface(QRect());
}

int32_t TFormcad::DrawGroupHead(const QString &name, int32_t owner, int32_t layer, bool store)
{
    const TGroupAttributes attributes{};
    // Names are cut to 255 characters: one of 300 loses its last 45. The result is the engine's
    // index and not a handle, so a caller needing the handle must pass it through HandleOfIndex.
    const int32_t index = m_engine->AddGroupHead(name.left(255), owner, store, attributes, layer);
    markModified(store);
    return index;
}

// No group index is passed, so only the order of the calls ties this end to its DrawGroupHead. Use
// the same store value for both, and draw the members in between.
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

// Turns an index returned by the engine into a handle. A negative index, a missing list or an
// index past the last gives -1: with a last index of 9, index 9 is looked up and 10 is refused.
// The list is tested before LastIndex is called on it.
int32_t TFormcad::HandleOfIndex(int32_t index) const
{
    if (index < 0 || !m_engine->Entities || index > m_engine->Entities->LastIndex())
        return -1;
    return m_engine->Entities->HandleAt(index);
}

// The points come from the engine's shared input buffer, so the caller must fill the first n
// slots, for example with SetInputPoint, before the call. The same holds for the polygon and hatch
// methods below. n is not compared with the buffer's size here.
int32_t TFormcad::DrawFittedSpline(int n, bool closed, int32_t subdivisions, double step, int32_t layer, const QString &comment,
                                   double textHeight, bool asGroup, bool store)
{
    const int32_t index = m_engine->AddFittedSpline(m_engine->InputPoints, n, store, asGroup, closed, textHeight, comment, layer,
                                                    subdivisions, step);
    markModified(store);
    return HandleOfIndex(index);
}

int32_t TFormcad::DrawDimension(const TRpoint &p1, const TRpoint &p2, const QString &prefix, const QString &suffix, double textHeight,
                                double scale, double offset, bool asGroup, int32_t digits, int32_t layer, int32_t kind, bool store)
{
    // The engine takes suffix before prefix and offset before scale, the reverse of this method's
    // parameters. The types are equal, so a swapped pair would still compile and only show in the
    // drawing.
    const int32_t index = m_engine->AddLinearDimension(p1, p2, store, asGroup, kind, layer, digits, offset, scale, textHeight, false,
                                                       suffix, prefix, TRpoint{});
    markModified(store);
    return HandleOfIndex(index);
}

int32_t TFormcad::DrawAngularDimension(const TRpoint &vertex, const TRpoint &first, const TRpoint &second, const TRpoint &chooser,
                                       const QString &prefix, const QString &suffix, bool radiusFromChooser, double textHeight,
                                       double radius, bool asGroup, int32_t digits, int32_t layer, int32_t kind, bool store)
{
    // Here radius goes before the text height, and the second side's point comes last, after the
    // chooser. Both points and both numbers share a type, so the compiler would not catch a
    // mix-up.
    const int32_t index = m_engine->AddAngularDimension(vertex, first, store, asGroup, kind, layer, digits, radius, textHeight,
                                                        radiusFromChooser, suffix, prefix, chooser, second);
    markModified(store);
    return HandleOfIndex(index);
}

int32_t TFormcad::DrawPolygon(int n, const QString &text, double textHeight, int32_t layer, bool asGroup, bool store)
{
    const int32_t index = m_engine->AddPolygon(m_engine->InputPoints, n, store, asGroup, 0, textHeight, text, layer);
    markModified(store);
    return HandleOfIndex(index);
}

int32_t TFormcad::DrawFilledPolygon(int n, const QString &text, double textHeight, int32_t layer, bool store)
{
    // There is no group choice for the caller, unlike in DrawPolygon: the engine's flags are fixed
    // here and only store is passed through.
    const int32_t index = m_engine->AddFilledPolygon(m_engine->InputPoints, n, layer, true, 0, text, textHeight, 0, true, store);
    markModified(store);
    return HandleOfIndex(index);
}

int32_t TFormcad::DrawVectorHatch(int n, int32_t outlineLayer, int32_t fillLayer, int32_t kind, double step, bool asGroup, bool store)
{
    // The fill layer goes before the outline layer, the reverse of the parameters;
    // DrawLabelledPolygon does the same.
    const int32_t index = m_engine->AddVectorHatch(m_engine->InputPoints, n, store, asGroup, step, kind, fillLayer, outlineLayer);
    markModified(store);
    return HandleOfIndex(index);
}

int32_t TFormcad::DrawLabelledPolygon(int n, int32_t outlineLayer, int32_t fillLayer, int32_t kind, double step, double textHeight,
                                      const QString &comment, bool asGroup, bool store)
{
    const int32_t index = m_engine->AddLabelledPolygon(m_engine->InputPoints, n, store, asGroup, comment, textHeight, step, kind,
                                                       fillLayer, outlineLayer);
    markModified(store);
    return HandleOfIndex(index);
}

int32_t TFormcad::DrawViewGrid(int32_t kind, int32_t layer, int32_t digits, bool asGroup, double scaleDenominator, double textSize,
                               double symbolSize, double step, double x1, double y1, double x2, double y2, bool store)
{
    // The extent comes from the two corners given and not from the input buffer, and the height
    // from the engine's DefaultZ.
    const int32_t index = m_engine->CreateViewGrid(kind, layer, m_engine->DefaultZ, x1, y1, x2, y2, step, symbolSize, textSize,
                                                    scaleDenominator, store, asGroup, digits);
    markModified(store);
    return HandleOfIndex(index);
}

// The script's composite lines, never as a group (a line does not carry the group flag).
bool TFormcad::StorePolygon(int n, const QString &text, double textSize, int32_t layer)
{
    // The script must have put its n points in the input buffer first. The handle is dropped, so
    // true is returned even when DrawPolygon answers -1; the two methods below do likewise.
    DrawPolygon(n, text, textSize, layer, false, true);
    return true;
}

bool TFormcad::StoreHatch(int n, int32_t outlineLayer, int32_t fillLayer, int32_t pattern, double step)
{
    DrawVectorHatch(n, outlineLayer, fillLayer, pattern, step, false, true);
    return true;
}

bool TFormcad::StoreDimension(const TRpoint &p1, const TRpoint &p2, const QString &prefix, const QString &suffix, double textSize,
                              double scale, double offset, int32_t digits, int32_t layer, int32_t kind)
{
    DrawDimension(p1, p2, prefix, suffix, textSize, scale, offset, false, digits, layer, kind, true);
    return true;
}

} // namespace kelvast
