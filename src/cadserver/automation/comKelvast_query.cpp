// The automation object's members for entity queries: a record is loaded by index into the query
// copy, then read field by field.
#include "cadserver/automation/comKelvast_p.h"

#include "cadserver/window/Fomcad.h"

#include <algorithm>
#include <stdexcept>

namespace kelvast {

namespace {

// The client's code for a record's kind; for shapes the later flag tests win.
int32_t clientTypeCode(const drawing::TEntityRecord &r)
{
    switch (r.type()) {
    case drawing::etLine:
        return 1;
    case drawing::etText:
        return 2;
    case drawing::etLegacyCircle:
        return 3;
    case drawing::etNode:
        return 5;
    case drawing::etGroupHead:
        return 126;
    case drawing::etGroupEnd:
        return 127;
    case drawing::etShape: {
        // A shape carrying both the circle and the arc flag passes through 3 and ends as 6. A
        // shape with none of the tested flags stays at -1.
        int32_t code = -1;
        if (r.flags() & (drawing::kShapeSolid | drawing::kShapeFace))
            code = 4;
        if (r.flags() & drawing::kShapeCircle)
            code = 3;
        if (r.flags() & drawing::kShapeArc)
            code = 6;
        return code;
    }
    default:
        return -1;
    }
}

} // namespace

// Copies a record into the query copy and leaves its points in the point buffer (view
// coordinates, the buffer's count untouched); the client's type code.
int32_t TComKelvast::loadQuery(const drawing::TEntityRecord &r)
{
    // The record is copied, so the QEntita_AS members keep answering for it as it was at this
    // moment, even if the entity is changed or deleted later, until another record is loaded.
    m_query = r;
    const int32_t code = clientTypeCode(r);
    std::vector<TRpoint> &buffer = engine().InputPoints;
    auto leave = [&](size_t i, const TRpoint &p) {
        // Points start at slot 1 and slot 0 is not written. A point whose slot lies past the end
        // of the buffer is dropped, because the buffer is not grown here.
        if (i < buffer.size())
            buffer[i] = p;
    };
    switch (code) {
    case 1:
        leave(1, r.p1());
        leave(2, r.p2());
        break;
    case 2:
    case 5:
        leave(1, r.p1());
        break;
    case 3:
    case 4:
    case 6:
        // Code 3 covers two kinds of record: a legacy circle leaves one point, a circle shape
        // leaves four. The record's type has to decide here, since the code cannot tell them
        // apart.
        if (r.type() == drawing::etLegacyCircle) {
            leave(1, r.p1());
        } else {
            leave(1, r.p1());
            leave(2, r.p2());
            leave(3, r.p3());
            leave(4, r.p4());
        }
        break;
    // Group heads, group ends and unknown kinds leave the buffer as it was, so old points may
    // still be in it. The type code tells the client whether the points belong to this record.
    default:
        break;
    }
    return code;
}

int32_t TComKelvast::Query_Id_Entita(int32_t indice, int32_t *layer, QString *nomeLayer, int32_t *tipo, bool *Value)
{
    return call([&] {
        // Cleared before the checks, so a bad index or an absent record ends with false and an
        // empty name. On those paths the layer and the type are not written, and the query copy
        // still holds the earlier record.
        put(Value, false);
        put(nomeLayer, QString());
        Tcadeng &e = engine();
        // LastIndex is itself a valid index: with a last index of 9, index 9 is read and 10 is
        // refused.
        if (!e.Entities || indice < 0 || indice > e.Entities->LastIndex())
            return;
        const drawing::TEntityRecord *r = e.Entities->RecordAt(indice);
        if (!r)
            return;
        const int32_t code = loadQuery(*r);
        *Value = true;
        put(layer, m_query.layer());
        const int32_t l = m_query.layer();
        // The name is looked up only for layers 0 to 999. A record with another layer number still
        // counts as found, with its number reported and its name left empty.
        if (l >= 0 && l < 1000)
            *nomeLayer = (*e.Layers)[static_cast<size_t>(l)].name();
        put(tipo, code);
    });
}

int32_t TComKelvast::QEntita_AS_Testo(QString *testo, double *DIM, double *rot)
{
    return call([&] {
        // A loaded record that is not a text is answered with an empty string, height 1.0 and
        // angle 0.0 rather than an error.
        const bool text = m_query.type() == drawing::etText;
        put(testo, text ? m_query.text() : QString());
        put(DIM, text ? m_query.textHeight() : 1.0);
        put(rot, text ? m_query.textAngle() : 0.0);
    });
}

int32_t TComKelvast::QEntita_AS_Arco_cerchio(double *xc, double *yc, double *zc, double *raggio, double *ango, double *angf)
{
    return call([&] {
        // Other kinds leave the outputs as the client passed them, where the text, block, face and
        // point readers write defaults. This includes a legacy circle, although it shares code 3
        // with circle shapes.
        if (m_query.type() != drawing::etShape)
            return;
        // The fourth point serves as the centre. It is converted to world coordinates in a local
        // copy, so the query copy stays in view coordinates and a second call gives the same
        // result.
        TRpoint c = m_query.p4();
        engine().ViewToWorld(c);
        put(xc, c.x);
        put(yc, c.y);
        put(zc, c.z);
        put(raggio, m_query.radius());
        put(ango, m_query.startAngle());
        put(angf, m_query.sweep());
    });
}

int32_t TComKelvast::QEntita_AS_Blocco(QString *nome, int32_t *gestore, int32_t *WDato1, int32_t *WDato2, int32_t *WDato3, int32_t *LDato4,
                                       double *FDato5)
{
    return call([&] {
        const bool head = m_query.type() == drawing::etGroupHead;
        // Joins two neighbouring bytes, low byte first: 0x34 followed by 0x12 gives 0x1234, which
        // is 4660. Records other than group heads give 0 without reading the bytes.
        auto word = [&](int offset) { return head ? int32_t(m_query.bytes[offset] | (m_query.bytes[offset + 1] << 8)) : 0; };
        put(nome, head ? m_query.groupName() : QString());
        put(gestore, head ? m_query.groupOwner() : 0);
        put(WDato1, word(114));
        put(WDato2, word(116));
        put(WDato3, word(118));
        put(LDato4, head ? m_query.int32At(120) : 0);
        put(FDato5, head ? m_query.doubleAt(124) : 0.0);
    });
}

int32_t TComKelvast::QEntita_AS_3DFace_Solid(int32_t *Spigoli, int32_t *pieno)
{
    return call([&] {
        const bool face = m_query.type() == drawing::etShape && (m_query.flags() & (drawing::kShapeSolid | drawing::kShapeFace)) != 0;
        // The client gets the low four flag bits inverted: 0101 in the record is reported as 1010,
        // which is 10. A result of 0 means either that all four bits are set or that the record is
        // not a face or solid.
        put(Spigoli, face ? int32_t(~m_query.flags() & 0x0F) : 0);
        put(pieno, face ? int32_t(m_query.fill()) : 0);
    });
}

int32_t TComKelvast::QEntita_AS_Point(int32_t *numero, double *DIM)
{
    return call([&] {
        const bool node = m_query.type() == drawing::etNode;
        put(numero, node ? m_query.int32At(drawing::TEntityRecord::kOffNodeNumber) : 0);
        put(DIM, node ? m_query.nodeSize() : 0.0);
    });
}

int32_t TComKelvast::Da_Indice_A_Mem(int32_t indice, int32_t *Value)
{
    return call([&] {
        Tcadeng &e = engine();
        // A negative index is answered with -1, while one past the end of the list throws.
        if (indice < 0) {
            put(Value, int32_t(-1));
            return;
        }
        if (!e.Entities || indice > e.Entities->LastIndex())
            throw std::out_of_range(QStringLiteral("Indice %1 fuori dalla lista").arg(indice).toStdString());
        put(Value, e.Entities->HandleAt(indice));
    });
}

int32_t TComKelvast::QueryEntitaGuida(int32_t indice, int32_t *tipo)
{
    return call([&] {
        put(tipo, int32_t(-1));
        const TFeedbackRecords &guide = engine().FeedbackRecords;
        // The stored count and the length of the vector can differ and the smaller one is the
        // limit: a count of 5 with 3 records allows indexes 1 to 3.
        const int32_t count = std::min<int32_t>(guide.count, static_cast<int32_t>(guide.records.size()));
        if (indice < 1 || indice > count)
            return;
        // Guide indexes start at 1, so index 1 reads records[0]. The guide replaces the record in
        // the shared query copy, and the QEntita_AS members answer for it from then on.
        const int32_t code = loadQuery(guide.records[static_cast<size_t>(indice - 1)]);
        *tipo = code == drawing::etGroupHead || code == drawing::etGroupEnd ? -1 : code;
    });
}

} // namespace kelvast
