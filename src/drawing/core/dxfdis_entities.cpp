// The DXF reader's entity and table readers: lines, points, circles and arcs, faces and
// solids, texts, polylines with their vertices, light polylines and splines; the layer names
// and colours, and the text style.
#include "drawing/core/dxfdis_p.h"

namespace drawing::dxfread {

namespace {

double direction(const TRpoint &from, const TRpoint &to)
{
    return VectorAngle2D(to.x - from.x, to.y - from.y);
}

void setCircleRecord(TEntityRecord &r, const TRpoint &c, double radius, double start, double sweep, bool arc)
{
    r.setType(etShape);
    r.setFill(0);
    r.setFlags(arc ? kShapeArc : kShapeCircle);
    r.setP4(c);
    r.setRadius(radius);
    if (!arc) {
        r.setStartAngle(0);
        r.setSweep(2 * kPi);
        r.setP1({c.x + radius, c.y, c.z});
        r.setP2({c.x, c.y + radius, c.z});
        r.setP3({c.x - radius, c.y, c.z});
        return;
    }
    r.setStartAngle(start);
    r.setSweep(sweep);
    auto at = [&](double a) { return TRpoint{c.x + radius * std::cos(a), c.y + radius * std::sin(a), c.z}; };
    r.setP1(at(start));
    r.setP2(at(start + sweep / 2));
    r.setP3(at(start + sweep));
}

int32_t flagsWord(double v)
{
    const double n = std::nearbyint(v);
    return (n >= 0 && n <= 32000) ? static_cast<int32_t>(n) : 0;
}

// An arc's start and end (degrees, counter-clockwise in its plane) as the start and sweep
// (radians) of the arc seen in plan. The plan seen from below mirrors them exactly; a tilted
// plane gives the plan directions of the arc's ends.
void planArc(const TOcs &ocs, double a1, double a2, double &start, double &sweep)
{
    start = a1 * kPi / 180;
    sweep = (a2 - a1) * kPi / 180;
    if (sweep < 0)
        sweep += 2 * kPi;
    if (ocs.world)
        return;
    if (ocs.mirrorOnly()) {
        // From 180 - a2 with the same sweep.
        double b = std::fmod(180 - a2, 360.0);
        if (b < 0)
            b += 360;
        start = b * kPi / 180;
        return;
    }
    const double own = sweep;
    double s0 = ocs.planAngle(start), s1 = ocs.planAngle(start + own);
    if (ocs.mirrors())
        std::swap(s0, s1);
    if (s0 < 0)
        s0 += 2 * kPi;
    start = s0;
    // A plane standing upright shows no turn in plan: the arc keeps its own.
    if (std::fabs(ocs.az.z) < 1e-9)
        return;
    sweep = s1 - s0;
    while (sweep < 0)
        sweep += 2 * kPi;
    // The turn seen in plan grows with the arc's own: a whole one stays whole.
    if (sweep < 1e-9 && own > kPi)
        sweep = 2 * kPi;
}

QString withDiameterSign(QString text)
{
    text.replace(QLatin1String("%%c"), QString(QChar(0x00D8)));
    text.replace(QLatin1String("%%C"), QString(QChar(0x00D8)));
    return text;
}

// The plain text of a multi-line text, as DXF readers show it: "^" pairs decoded, "\P" a line
// break, "\N" (a column break) a blank, "\\", "\{" and "\}" the character itself, the other
// one-letter codes dropped, codes with a value dropped up to their ";" (a stacked fraction
// "\S1/2;" keeps its characters), braces dropped, "%%c", "%%d" and "%%p" the diameter, degree
// and plus-minus signs.
QString plainMText(const QString &raw)
{
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'^' && i + 1 < raw.size()) {
            const int c = ((raw[i + 1].unicode() - 64) % 126 + 126) % 126;
            text += QChar(c);
            ++i;
        } else {
            text += raw[i];
        }
    }
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            if (++i >= n)
                break;
            const QChar code = text[i];
            if (code == u'\\' || code == u'{' || code == u'}') {
                out += code;
            } else if (QStringView(u"PNLlOoKkX").contains(code)) {
                if (code == u'P')
                    out += u'\n';
                else if (code == u'N')
                    out += u' ';
            } else if (code != u';') {
                const qsizetype end = text.indexOf(u';', i + 1);
                if (end < 0) {
                    // No end to the code: its two characters are text.
                    out += u'\\';
                    out += code;
                    continue;
                }
                if (code == u'S')
                    out += text.mid(i + 1, end - i - 1);
                i = end;
            }
        } else if (c == u'{' || c == u'}') {
            continue;
        } else if (c == u'%' && i + 1 < n && text[i + 1] == u'%') {
            i += 1;
            if (i + 1 >= n)
                continue;
            const QChar code = text[++i];
            switch (code.toLower().unicode()) {
            case u'c': out += QChar(0x00D8); break;
            case u'd': out += QChar(0x00B0); break;
            case u'p': out += QChar(0x00B1); break;
            default:
                out += QLatin1String("%%");
                out += code;
                break;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// The lines of a multi-line text's plain text, each trimmed, empty ones left out.
QStringList splitMText(const QString &text)
{
    QStringList parts;
    for (const QString &line : plainMText(text).split(u'\n')) {
        const QString part = line.trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts;
}

// A layer's colour number (group 62); 0, no colour, when the value is no number, where the
// group-code reading's -1 would be red turned off.
int32_t layerColourOf(std::string_view v)
{
    double x = 0;
    return DxfCleanNumber(v, x) ? DxfGroupCodeOf(v) : 0;
}

} // namespace

int32_t TDxfReader::layerOf(std::string_view v)
{
    if (m_lastLayer && v == m_lastLayer->name)
        return m_lastLayer->index == kNoFreeLayer ? (++m_movedToZero, 0) : m_lastLayer->index;
    TRecentLayer &recent = m_recentLayers[(v.size() * 7 + (v.empty() ? 0u : static_cast<unsigned char>(v.back()))) & 15];
    m_lastLayer = &recent;
    if (recent.index != -1 && recent.name == v)
        return recent.index == kNoFreeLayer ? (++m_movedToZero, 0) : recent.index;
    // Names as written map to their index once; the comparison without regard to case is
    // made only for a spelling not seen before.
    int32_t index = -1;
    const auto cached = m_layerCache.find(v);
    if (cached != m_layerCache.end()) {
        index = cached->second;
    } else {
        const QString name = decode(v);
        const auto it = m_nameIndex.constFind(name.toUpper());
        index = it == m_nameIndex.constEnd() ? -1 : it.value();
        // A name the drawing's table does not hold takes a free layer of its own.
        if (index < 0 && m_args.newLayers && !m_args.ownLayers && m_args.layers)
            index = freeLayerFor(name);
        // A name the file's own table lacks, where the reader lists the layers its entities use.
        if (index < 0 && m_args.usedLayers && m_args.ownLayers)
            index = usedLayerFor(name);
        if (index != kNoFreeLayer && (index < 0 || index >= m_layerCount))
            index = 0;
        if (m_layerCache.size() < 65536)
            m_layerCache.emplace(std::string(v), index);
    }
    recent.name.assign(v);
    recent.index = index;
    if (index == kNoFreeLayer) {
        ++m_movedToZero;
        return 0;
    }
    return index;
}

int32_t TDxfReader::freeLayerFor(const QString &name)
{
    TLayerTable &table = *m_args.layers;
    if (m_layerTaken.empty()) {
        // A layer is free while it keeps its number for a name and nothing of the drawing
        // stands on it; layer 0 and the comments' layer 999 never are.
        m_layerTaken.assign(1000, 0);
        const TcadList &list = *m_args.target;
        for (int32_t i = 0; i <= list.LastIndex(); ++i)
            if (const TEntityRecord *r = list.RecordAt(i); r && r->layer() >= 0 && r->layer() < 1000)
                m_layerTaken[static_cast<std::size_t>(r->layer())] = 1;
    }
    for (; m_nextFree >= 1; --m_nextFree) {
        const int32_t i = m_nextFree;
        if (m_layerTaken[static_cast<std::size_t>(i)] || table[i].name() != QString::number(i))
            continue;
        --m_nextFree;
        m_layerTaken[static_cast<std::size_t>(i)] = 1;
        const QString key = name.toUpper();
        m_names[i] = name;
        m_nameIndex.insert(key, i);
        table[i].setName(name.left(40));
        if (const auto colour = m_fileColours.constFind(key); colour != m_fileColours.constEnd())
            DxfTakeLayerColour(table[i], colour.value());
        return i;
    }
    return kNoFreeLayer;
}

int32_t TDxfReader::usedLayerFor(const QString &name)
{
    // After the table's layers, while the names read are the layers (a table of more than 1000
    // names leaves no room).
    if (m_layerCount >= 1000 || m_names.size() != m_layerCount)
        return -1;
    const int32_t i = m_layerCount++;
    m_names << name;
    m_colours.push_back(0);
    m_nameIndex.insert(name.toUpper(), i);
    return i;
}

TFieldsEnd TDxfReader::readLine()
{
    TEntityRecord r;
    r.setType(etLine);
    TRpoint a{}, b{};
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 8: r.setLayer(layerOf(v)); break;
        case 10: a.x = length(v); break;
        case 20: a.y = length(v); break;
        case 30: a.z = length(v); break;
        case 11: b.x = length(v); break;
        case 21: b.y = length(v); break;
        case 31: b.z = length(v); break;
        default: break;
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    r.setP1(a);
    r.setP2(b);
    append(r);
    return end;
}

TFieldsEnd TDxfReader::readPoint()
{
    TEntityRecord r;
    r.setType(etNode);
    TRpoint a{};
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 8: r.setLayer(layerOf(v)); break;
        case 10: a.x = length(v); break;
        case 20: a.y = length(v); break;
        case 30:
        case 38: a.z = length(v); break;
        default: break;
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    r.setP1(a);
    r.setInt32At(TEntityRecord::kOffNodeNumber, -1);
    r.setNodeSize(1);
    r.setInt32At(TEntityRecord::kOffNodeStyle, 0);
    append(r);
    return end;
}

TFieldsEnd TDxfReader::readCircle(bool arc)
{
    TEntityRecord r;
    TRpoint c{}, n{0, 0, 1};
    double radius = 0, a1 = 0, a2 = 0;
    const TFieldsEnd end = readFields(
        [&](int32_t code, std::string_view v) {
            switch (code) {
            case 8: r.setLayer(layerOf(v)); break;
            case 10: c.x = length(v); break;
            case 20: c.y = length(v); break;
            case 30: c.z = length(v); break;
            case 40: radius = length(v); break;
            case 50: a1 = real(v); break;
            case 51: a2 = real(v); break;
            default: readExtrusion(code, v, n); break;
            }
        },
        true);
    if (end != TFieldsEnd::Keyword)
        return end;
    // The centre and angles are the circle's own plane's: a tilted one keeps its radius
    // in plan.
    const TOcs ocs = TOcs::of(n);
    double start = 0, sweep = 0;
    planArc(ocs, a1, a2, start, sweep);
    setCircleRecord(r, ocs.toWorld(c), radius, start, sweep, arc);
    append(r);
    return end;
}

TFieldsEnd TDxfReader::readFace(bool solid)
{
    TEntityRecord r;
    r.setType(etShape);
    std::array<TRpoint, 4> c{};
    TRpoint n{0, 0, 1};
    bool second = false;
    int32_t invisible = 0;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        if (code == 8) {
            r.setLayer(layerOf(v));
        } else if (code >= 10 && code <= 13) {
            c[code - 10].x = length(v);
            if (code == 11)
                second = true;
        } else if (code >= 20 && code <= 23) {
            c[code - 20].y = length(v);
        } else if (code >= 30 && code <= 33) {
            c[code - 30].z = length(v);
        } else if (code == 70 && !solid) {
            invisible = static_cast<int32_t>(std::nearbyint(std::clamp(real(v), -1e9, 1e9)));
        } else if (solid) {
            readExtrusion(code, v, n);
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    if (solid) {
        if (!second)
            return end;
        // A solid's corners are its plane's; a 3D face's are the world's.
        if (const TOcs ocs = TOcs::of(n); !ocs.world)
            for (TRpoint &p : c)
                p = ocs.toWorld(p);
        r.setFill(2);
        r.setFlags(0x1F);
        r.setP1(c[0]);
        r.setP2(c[1]);
        r.setP3(c[3]);
        r.setP4(c[2]);
    } else {
        uint8_t flags = 0x1F;
        for (int bit = 0; bit < 4; ++bit)
            if (invisible & (1 << bit))
                flags &= static_cast<uint8_t>(~(1 << bit));
        r.setFill(0);
        r.setFlags(flags);
        r.setP1(c[0]);
        r.setP2(c[1]);
        r.setP3(c[2]);
        r.setP4(c[3]);
    }
    append(r);
    return end;
}

TFieldsEnd TDxfReader::readText()
{
    TEntityRecord r;
    r.setType(etText);
    TRpoint p{}, n{0, 0, 1};
    double height = 0, angle = 0;
    QString text;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 1: text = withDiameterSign(decode(v).left(80)); break;
        case 8: r.setLayer(layerOf(v)); break;
        case 10: p.x = length(v); break;
        case 20: p.y = length(v); break;
        case 30:
        case 38: p.z = length(v); break;
        case 40: height = length(v); break;
        case 50: angle = real(v); break;
        default: readExtrusion(code, v, n); break;
        }
    });
    if (end != TFieldsEnd::Keyword || text.trimmed().isEmpty())
        return end;
    // The insertion point and the rotation are the text's own plane's.
    const TOcs ocs = TOcs::of(n);
    p = ocs.toWorld(p);
    angle = ocs.planDegrees(angle);
    r.setP1(p);
    r.setText(text);
    r.setTextHeight(height);
    r.setTextAngle(angle);
    r.setByteAt(TEntityRecord::kOffTextOpaque, 0);
    append(r);
    if (m_args.textHeight && *m_args.textHeight > 0)
        *m_args.textHeight = height;
    return end;
}

TFieldsEnd TDxfReader::readMText()
{
    int32_t layer = 0;
    TRpoint p{};
    double height = 0, angle = 0;
    // A long text comes in pieces of group 3 before its last piece in group 1; the pieces are
    // put together before they are decoded, so a character coded in several bytes may span two.
    std::string text, pieces;
    bool haveText = false;
    // The direction of the text's x axis (11/21), which later writers give in place of the
    // rotation, turns it when given; the 50s that follow a column type (75) are the columns'
    // heights.
    double dx = 0, dy = 0;
    bool direction = false, columns = false;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 1:
            text = pieces;
            text.append(v);
            haveText = true;
            break;
        case 3: pieces.append(v); break;
        case 8: layer = layerOf(v); break;
        case 10: p.x = length(v); break;
        case 20: p.y = length(v); break;
        case 30:
        case 38: p.z = length(v); break;
        case 40: height = length(v); break;
        case 11:
            dx = real(v);
            direction = true;
            break;
        case 21:
            dy = real(v);
            direction = true;
            break;
        case 50:
            if (!columns)
                angle = real(v);
            break;
        case 75: columns = true; break;
        default: break;
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    if (direction && std::isfinite(dx) && std::isfinite(dy) && (dx != 0 || dy != 0))
        angle = std::atan2(dy, dx) * 180 / kPi;
    if (m_args.textHeight && *m_args.textHeight > 0)
        *m_args.textHeight = height;
    if (!haveText)
        return end;
    const QStringList parts = splitMText(decode(text));
    const double a = angle * kPi / 180;
    TRpoint at = p;
    for (const QString &part : parts) {
        TEntityRecord r;
        r.setType(etText);
        r.setLayer(layer);
        r.setP1(at);
        r.setText(part.left(79));
        r.setTextHeight(height);
        r.setTextAngle(angle);
        append(r);
        at.x += std::sin(a) * 1.3 * height;
        at.y -= std::cos(a) * 1.3 * height;
    }
    return end;
}

TFieldsEnd TDxfReader::readPolyline()
{
    int32_t layer = 0;
    double flags = 0, elevation = 0, m = 0, n = 0;
    TRpoint normal{0, 0, 1};
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 8: layer = layerOf(v); break;
        case 70: flags = real(v); break;
        case 30: elevation = length(v); break;
        case 71: m = real(v); break;
        case 72: n = real(v); break;
        default: readExtrusion(code, v, normal); break;
        }
    });
    if (end != TFieldsEnd::Keyword) {
        m_polylineFlags = -1;
        return end;
    }
    const int32_t word = flagsWord(flags);
    // A 2D polyline's vertices lie in its plane at its elevation; 3D polylines and meshes
    // (flags 8, 16, 64) are in the world's.
    m_polyline2D = !(word & (8 | 16 | 64));
    m_polylineOcs = m_polyline2D ? TOcs::of(normal) : TOcs{};
    m_polylineElevation = elevation;
    // A mesh is no line through its vertices: its faces, once all are read, in a group of their
    // own.
    m_mesh = word & (16 | 64);
    m_meshPoints.clear();
    m_meshFaces.clear();
    m_meshM = m_meshN = 0;
    if (m_mesh) {
        const auto count = [](double x) { return std::isfinite(x) && x >= 0 && x <= 32767 ? static_cast<int32_t>(std::nearbyint(x)) : 0; };
        m_meshM = count(m);
        m_meshN = count(n);
    }
    appendGroupHead(m_mesh ? QStringLiteral("MESH") : QStringLiteral("POLILINEA"), layer, m_mesh ? 0 : word);
    m_polylineFlags = word;
    m_polylineLayer = layer;
    m_firstVertex = true;
    return end;
}

TFieldsEnd TDxfReader::readVertex()
{
    int32_t layer = 0;
    TRpoint p{};
    double bulge = 0, vertexFlags = 0;
    std::array<double, 4> corners{};
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 8: layer = layerOf(v); break;
        case 10: p.x = length(v); break;
        case 20: p.y = length(v); break;
        case 30: p.z = length(v); break;
        case 42: bulge = real(v); break;
        case 70: vertexFlags = real(v); break;
        case 71:
        case 72:
        case 73:
        case 74: corners[static_cast<std::size_t>(code - 71)] = real(v); break;
        default: break;
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    if (m_mesh) {
        // A polyface mesh's face record (flag 128 without 64) names its corners by their
        // vertices' numbers, negative where the edge from that corner is hidden; every other
        // vertex is a point of the mesh.
        const int32_t f = flagsWord(vertexFlags);
        if ((m_polylineFlags & 64) && (f & 128) && !(f & 64)) {
            std::array<int32_t, 4> face{};
            for (std::size_t k = 0; k < 4; ++k)
                face[k] = std::isfinite(corners[k]) && std::fabs(corners[k]) <= 1e9 ? static_cast<int32_t>(std::nearbyint(corners[k]))
                                                                                    : INT32_MIN;
            m_meshFaces.push_back(face);
        } else if (m_meshPoints.size() < static_cast<std::size_t>(std::max<int64_t>(0, g_recordLimit.load()))) {
            m_meshPoints.push_back(p);
        }
        return end;
    }
    if (!m_polylineOcs.world) {
        p = m_polylineOcs.toWorld({p.x, p.y, m_polylineElevation});
        if (m_polylineOcs.mirrors())
            bulge = -bulge;
    } else if (m_polyline2D && m_polylineElevation != 0) {
        // A plan polyline stands at its elevation (contour lines at their level); files that
        // give the level on the vertices alone keep it.
        p.z = m_polylineElevation;
    }
    if (m_firstVertex) {
        m_firstVertex = false;
        m_firstVertexPoint = p;
    } else {
        appendSegment(layer, m_prevVertex, p, m_prevBulge);
    }
    m_prevVertex = p;
    m_prevBulge = bulge;
    return end;
}

TFieldsEnd TDxfReader::readSeqEnd()
{
    // The closing side and the group's end are the polyline's own: on its layer, whatever
    // layer the SEQEND names.
    const TFieldsEnd end = readFields([](int32_t, std::string_view) {});
    const int32_t layer = m_polylineLayer;
    // The group is ended even when the SEQEND itself is damaged or cut: heads and ends stay
    // paired, and it carries nothing the closing needs.
    if (m_mesh)
        emitMesh();
    else if ((m_polylineFlags & 1) && !m_firstVertex)
        appendSegment(layer, m_prevVertex, m_firstVertexPoint, m_prevBulge);
    appendGroupEnd(layer);
    // A SEQEND also closes the attributes of an insert: only the polyline's own may act.
    m_polylineFlags = -1;
    return end;
}

TFieldsEnd TDxfReader::readMesh()
{
    // The mesh of the 2010 format and later: its control vertices (92 of them, each 10/20/30)
    // and its face list (93 items of 90: each face its corner count, then its corners by
    // vertex number from 0), then its edges, creases and overrides, which draw nothing more.
    // Its faces come in as a polyface mesh's: 3D faces in a group of their own.
    enum class Part { Head, Vertices, Faces, Rest } part = Part::Head;
    int32_t layer = 0;
    int64_t vertexCount = 0, itemCount = 0;
    std::vector<TRpoint> points;
    std::vector<int64_t> items;
    const auto count = [&](std::string_view v) -> int64_t {
        const double x = real(v);
        return std::isfinite(x) && x >= 0 ? static_cast<int64_t>(std::min(x, static_cast<double>(g_recordLimit.load()))) : 0;
    };
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        if (code == 8) {
            layer = layerOf(v);
            return;
        }
        switch (part) {
        case Part::Head:
            if (code == 92) {
                vertexCount = count(v);
                part = Part::Vertices;
            }
            break;
        case Part::Vertices:
            if (code == 10) {
                // A vertex beyond the count given is no part of the level the faces name.
                if (static_cast<int64_t>(points.size()) < vertexCount)
                    points.push_back({length(v), 0, 0});
            } else if (code == 20 || code == 30) {
                if (!points.empty())
                    (code == 20 ? points.back().y : points.back().z) = length(v);
            } else if (code == 93) {
                itemCount = count(v);
                part = Part::Faces;
            }
            break;
        case Part::Faces:
            if (code == 90 && static_cast<int64_t>(items.size()) < itemCount) {
                const double x = real(v);
                items.push_back(std::isfinite(x) && std::fabs(x) <= 1e9 ? static_cast<int64_t>(std::nearbyint(x)) : -1);
            } else {
                part = Part::Rest;
            }
            break;
        case Part::Rest:
            break;
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    std::vector<std::array<int32_t, 4>> faces;
    const auto vertices = static_cast<int64_t>(points.size());
    for (std::size_t i = 0; i < items.size();) {
        const int64_t n = items[i++];
        // A corner count the list does not hold ends it: what follows cannot be told apart.
        if (n < 0 || static_cast<uint64_t>(n) > items.size() - i)
            break;
        std::vector<int32_t> corner;
        bool valid = true;
        for (int64_t k = 0; k < n; ++k) {
            const int64_t at = items[i++];
            valid = valid && at >= 0 && at < vertices;
            corner.push_back(static_cast<int32_t>(at + 1));
        }
        // A face naming a vertex the mesh does not have is left out, as a polyface mesh's is.
        if (!valid || n < 2)
            continue;
        if (n <= 4) {
            std::array<int32_t, 4> face{};
            std::copy(corner.begin(), corner.end(), face.begin());
            faces.push_back(face);
            continue;
        }
        // A face of more corners: a fan of triangles from its first corner, the edges inside it
        // hidden (a negative corner hides the edge from it).
        for (std::size_t k = 1; k + 1 < corner.size(); ++k)
            faces.push_back({k == 1 ? corner[0] : -corner[0], corner[k], k + 2 == corner.size() ? corner[k + 1] : -corner[k + 1], 0});
    }
    appendGroupHead(QStringLiteral("MESH"), layer, 0);
    m_polylineFlags = 64;
    m_polylineLayer = layer;
    m_mesh = true;
    m_meshPoints = std::move(points);
    m_meshFaces = std::move(faces);
    emitMesh();
    appendGroupEnd(layer);
    m_polylineFlags = -1;
    return end;
}

void TDxfReader::emitMesh()
{
    m_mesh = false;
    const std::vector<TRpoint> points = std::move(m_meshPoints);
    std::vector<std::array<int32_t, 4>> faces = std::move(m_meshFaces);
    m_meshPoints.clear();
    m_meshFaces.clear();
    const int32_t layer = m_polylineLayer;
    if (!(m_polylineFlags & 64)) {
        // A polygon mesh: M rows of N vertices, row by row, closed across the rows with flag 1
        // and along them with flag 32.
        const int64_t m = m_meshM, n = m_meshN;
        if (m < 2 || n < 2 || static_cast<int64_t>(points.size()) < m * n)
            return;
        const bool closedM = m_polylineFlags & 1, closedN = m_polylineFlags & 32;
        const int64_t rows = closedM ? m : m - 1, columns = closedN ? n : n - 1;
        if (m_records + rows * columns > g_recordLimit.load())
            tooMany();
        for (int64_t i = 0; i < rows; ++i)
            for (int64_t j = 0; j < columns; ++j) {
                const auto at = [&](int64_t r, int64_t c) { return static_cast<int32_t>((r % m) * n + (c % n) + 1); };
                faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            }
    }
    const auto count = static_cast<int64_t>(points.size());
    for (const std::array<int32_t, 4> &face : faces) {
        // Its corners as given, up to the first 0 (a triangle names three).
        std::array<TRpoint, 4> corner{};
        uint8_t flags = 0x1F;
        int used = 0;
        bool valid = true;
        for (std::size_t k = 0; k < 4 && valid; ++k) {
            const int32_t index = face[k];
            if (index == 0)
                break;
            const int64_t at = index == INT32_MIN ? 0 : std::abs(static_cast<int64_t>(index));
            if (at < 1 || at > count) {
                valid = false;
                break;
            }
            corner[k] = points[static_cast<std::size_t>(at - 1)];
            if (index < 0)
                flags &= static_cast<uint8_t>(~(1u << k));
            ++used;
        }
        if (!valid || used < 2)
            continue;
        if (used == 2) {
            // Two corners are an edge, shown as one unless hidden.
            if (face[0] < 0)
                continue;
            TEntityRecord r;
            r.setType(etLine);
            r.setLayer(layer);
            r.setP1(corner[0]);
            r.setP2(corner[1]);
            append(r);
            continue;
        }
        if (used == 3) {
            // A triangle's fourth corner is its third: its last edge runs from the third to the
            // first corner, and so is hidden with the third.
            corner[3] = corner[2];
            if (face[2] < 0)
                flags &= static_cast<uint8_t>(~kShapeEdge41);
        }
        TEntityRecord r;
        r.setType(etShape);
        r.setLayer(layer);
        r.setFill(0);
        r.setFlags(flags);
        r.setP1(corner[0]);
        r.setP2(corner[1]);
        r.setP3(corner[2]);
        r.setP4(corner[3]);
        append(r);
    }
}

TFieldsEnd TDxfReader::readEllipse(bool &drawn)
{
    int32_t layer = 0;
    TRpoint c{}, major{}, n{0, 0, 1};
    double ratio = 1, t0 = 0, t1 = 2 * kPi;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        switch (code) {
        case 8: layer = layerOf(v); break;
        case 10: c.x = length(v); break;
        case 20: c.y = length(v); break;
        case 30: c.z = length(v); break;
        case 11: major.x = length(v); break;
        case 21: major.y = length(v); break;
        case 31: major.z = length(v); break;
        case 40: ratio = real(v); break;
        case 41: t0 = real(v); break;
        case 42: t1 = real(v); break;
        default: readExtrusion(code, v, n); break;
        }
    });
    if (end != TFieldsEnd::Keyword)
        return end;
    // The centre and the major axis are the world's; the minor axis lies across the major one
    // in the ellipse's plane (its extrusion direction), ratio times as long, so an ellipse seen
    // from below turns the other way in plan.
    const double a = std::sqrt(major.x * major.x + major.y * major.y + major.z * major.z);
    if (!std::isfinite(a) || a <= 0 || !std::isfinite(ratio) || ratio <= 0 || !std::isfinite(t0) || !std::isfinite(t1))
        return end;
    const TRpoint z = TOcs::of(n).az;
    TRpoint across{z.y * major.z - z.z * major.y, z.z * major.x - z.x * major.z, z.x * major.y - z.y * major.x};
    const double acrossLength = std::sqrt(across.x * across.x + across.y * across.y + across.z * across.z);
    if (!(acrossLength > 1e-12 * a))
        return end;
    const double b = a * ratio / acrossLength;
    across = {across.x * b, across.y * b, across.z * b};
    // From the start parameter counter-clockwise (in its plane) to the end one; equal ones, or
    // a whole turn, are the whole ellipse.
    double sweep = std::fmod(t1 - t0, 2 * kPi);
    if (sweep < 0)
        sweep += 2 * kPi;
    const bool whole = sweep < 1e-9 || 2 * kPi - sweep < 1e-9;
    if (whole)
        sweep = 2 * kPi;
    // Segments at the drawing library's arc step (six degrees) of the parameter, as an arc is
    // drawn.
    constexpr double kStep = 6 * kPi / 180;
    const int segments = std::max(2, static_cast<int>(std::round(sweep / kStep)) + 1);
    const auto at = [&](double t) {
        const double ct = std::cos(t), st = std::sin(t);
        return TRpoint{c.x + ct * major.x + st * across.x, c.y + ct * major.y + st * across.y, c.z + ct * major.z + st * across.z};
    };
    std::vector<TRpoint> points;
    points.reserve(static_cast<std::size_t>(segments) + 1);
    bool level = true;
    for (int i = 0; i <= segments; ++i) {
        const TRpoint p = whole && i == segments ? points.front() : at(t0 + sweep * i / segments);
        level = level && std::fabs(p.z - c.z) <= 1e-9 * std::max(1.0, a);
        points.push_back(p);
    }
    if (m_records + segments + 2 > g_recordLimit.load())
        tooMany();
    // A polyline of its segments, as the drawing's own ellipses are: closed when whole, a 3D
    // one when it does not lie level.
    appendGroupHead(QStringLiteral("POLILINEA"), layer, (whole ? 1 : 0) | (level ? 0 : 8));
    for (int i = 0; i < segments; ++i) {
        TEntityRecord r;
        r.setType(etLine);
        r.setLayer(layer);
        r.setP1(points[static_cast<std::size_t>(i)]);
        r.setP2(points[static_cast<std::size_t>(i) + 1]);
        append(r);
    }
    appendGroupEnd(layer);
    drawn = true;
    return end;
}

void TDxfReader::emitPolyline(int32_t headLayer, int32_t headFlags, int32_t layer, int32_t flags,
                              const std::vector<TVertex> &v, bool bulges)
{
    const std::size_t n = v.size();
    if (n == 0)
        return;
    if (m_records + static_cast<int64_t>(n) + 3 > g_recordLimit.load())
        tooMany();
    appendGroupHead(QStringLiteral("POLILINEA"), headLayer, headFlags);
    auto b = [&](std::size_t i) { return bulges ? v[i].bulge : 0.0; };
    // Two vertices make one segment like any other, an arc when it bulges.
    for (std::size_t i = 0; i + 1 < n; ++i)
        appendSegment(layer, v[i].p, v[i + 1].p, b(i));
    // Two vertices close with the way back, an arc of its own when it bulges.
    if ((flags & 1) && n >= 2)
        appendSegment(layer, v[n - 1].p, v[0].p, b(n - 1));
    appendGroupEnd(layer);
}

TFieldsEnd TDxfReader::readLwPolyline(bool spline)
{
    int32_t layer = 0, headLayer = 0;
    double flags = 0;
    int32_t headFlags = 0;
    std::vector<TVertex> vertices;
    double elevation = 0;
    TRpoint n{0, 0, 1};
    const int32_t xCode = spline ? 11 : 10, yCode = spline ? 21 : 20, zCode = spline ? 31 : 30;
    bool named = false;
    const TFieldsEnd end = readFields([&](int32_t code, std::string_view v) {
        if (code == 8) {
            layer = layerOf(v);
            // A layer named after the first vertex (or none, "0" given at the end) is the head's too.
            if (!named && !vertices.empty())
                headLayer = layer;
            named = true;
        } else if (code == 70) {
            flags = real(v);
        } else if (code == xCode) {
            if (vertices.empty()) {
                headLayer = layer;
                headFlags = flagsWord(flags);
            }
            vertices.push_back(TVertex{{length(v), 0, elevation}, 0});
        } else if (code == yCode) {
            if (!vertices.empty())
                vertices.back().p.y = length(v);
        } else if (code == zCode || code == 38) {
            const double z = length(v);
            if (code == 38)
                elevation = z;
            if (!vertices.empty())
                vertices.back().p.z = z;
        } else if (code == 42 && !spline) {
            if (!vertices.empty())
                vertices.back().bulge = real(v);
        } else if (!spline) {
            readExtrusion(code, v, n);
        }
    });
    // A polyline the file cut off may miss vertices and its closing: none of it is kept.
    if (end == TFieldsEnd::EndOfData)
        return end;
    // A light polyline's vertices are its plane's (a spline's fit points the world's).
    if (const TOcs ocs = TOcs::of(n); !ocs.world)
        for (TVertex &vx : vertices) {
            vx.p = ocs.toWorld(vx.p);
            if (ocs.mirrors())
                vx.bulge = -vx.bulge;
        }
    emitPolyline(headLayer, headFlags, layer, flagsWord(flags), vertices, !spline);
    return end;
}

TFieldsEnd TDxfReader::readLayer()
{
    return readFields([&](int32_t code, std::string_view v) {
        if (code == 2) {
            const QString name = decode(v).left(80);
            const QString key = name.toUpper();
            if (!m_nameIndex.contains(key))
                m_nameIndex.insert(key, static_cast<int32_t>(m_names.size()));
            m_names << name;
            m_colours.push_back(0);
            if (m_layerCount < 1000)
                ++m_layerCount;
            m_lastLayer = nullptr;
            m_layerCache.clear();
            m_recentLayers.fill(TRecentLayer{});
        } else if (code == 62) {
            if (!m_colours.empty())
                m_colours.back() = layerColourOf(v);
        }
    });
}

TFieldsEnd TDxfReader::readLayerColours()
{
    QString key;
    return readFields([&](int32_t code, std::string_view v) {
        if (code == 2)
            key = decode(v).left(80).toUpper();
        else if (code == 62 && !key.isEmpty())
            m_fileColours.insert(key, layerColourOf(v));
    });
}

TFieldsEnd TDxfReader::readStyle()
{
    return readFields([&](int32_t code, std::string_view v) {
        if (code != 3)
            return;
        QString font = decode(v).trimmed();
        if (font.isEmpty())
            return;
        const int dot = font.lastIndexOf(u'.');
        if (dot >= 0 && !font.mid(dot).contains(u'/') && !font.mid(dot).contains(u'\\'))
            font = font.left(dot);
        font = font.toUpper().trimmed();
        static const QStringList known{QStringLiteral("ARIAL"), QStringLiteral("COURIER NEW"),
                                       QStringLiteral("TIMES NEW ROMAN"), QStringLiteral("GARAMOND")};
        if (!known.contains(font))
            font = QStringLiteral("COURIER NEW");
        if (m_args.fontName)
            *m_args.fontName = font;
    });
}

} // namespace drawing::dxfread

namespace drawing {

using dxfread::direction;
using dxfread::kPi;

bool SegmentFromBulge(TEntityRecord &record, const TRpoint &p, const TRpoint &q, double bulge)
{
    if (!std::isfinite(bulge) || std::fabs(bulge) < 1e-7) {
        record.setType(etLine);
        record.setP1(p);
        record.setP2(q);
        return true;
    }
    const double theta = 4 * std::atan(bulge);
    const double chord = std::hypot(q.x - p.x, q.y - p.y);
    const double radius = std::fabs((chord / 2) / std::sin(std::fabs(theta) / 2));
    const double phi = direction(p, q);
    const double u = kPi / 2 - std::fabs(theta) / 2;
    const double e = bulge >= 0 ? phi - u : phi + u;
    const TRpoint c{q.x - radius * std::cos(e), q.y - radius * std::sin(e), q.z};
    const double alpha = direction(c, p);
    const TRpoint m{c.x + radius * std::cos(alpha + theta / 2), c.y + radius * std::sin(alpha + theta / 2), q.z};
    // The record always runs counter-clockwise: a clockwise bulge starts at Q.
    const double side = (q.x - p.x) * (m.y - p.y) - (q.y - p.y) * (m.x - p.x);
    const TRpoint &start = side <= 0 ? p : q;
    const TRpoint &end = side <= 0 ? q : p;
    const double a0 = direction(c, start);
    double sweep = direction(c, end) - a0;
    if (sweep < 0)
        sweep += 2 * kPi;
    record.setType(etShape);
    record.setFill(0);
    record.setFlags(kShapeArc);
    record.setP1(start);
    record.setP2(m);
    record.setP3(end);
    record.setP4(c);
    record.setRadius(radius);
    record.setStartAngle(a0);
    record.setSweep(sweep);
    return true;
}

} // namespace drawing
