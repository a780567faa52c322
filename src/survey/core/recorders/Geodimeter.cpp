// The Geodimeter/Trimble job and area files.
#include "foundation/core/math_topo.h"
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

#include <map>

namespace survey::recorders {

namespace {

// Geodimeter/Trimble job and area files: "label=value" lines. A block starts at label 2 (the
// station), 62 (its reference object) or 5 (a point); 37, 38, 39 are the north, east and
// height of the block's point.
struct GeoPosition {
    double N = 0.0, E = 0.0, Q = 0.0;
    bool hasN = false, hasE = false;
    bool known() const { return hasN && hasE; }
};

// The positions the file gives each name (the first block of the name that has them), as
// written, in the file's length unit.
std::map<QString, GeoPosition> geodimeterPositions(TRecorderConverter &c)
{
    std::map<QString, GeoPosition> positions;
    Fields f(u'=');
    QString name;
    GeoPosition p;
    const auto keep = [&] {
        if (!name.isEmpty() && p.known())
            positions.emplace(name, p);
    };
    TRecorderLines::Reader lines(c.input);
    for (qsizetype i = 0; i < c.input.size(); ++i) {
        QStringView line = lines.line(i);
        if (line.startsWith(QLatin1String("*,")))
            line = line.mid(2);
        f.set(line);
        int label = 0;
        double v = 0.0;
        if (!f.integer(0, label))
            continue;
        if (label == 2 || label == 5 || label == 62) {
            keep();
            name = f.text(1);
            p = GeoPosition{};
        } else if (label == 37 && f.real(1, v))
            p.N = v, p.hasN = true;
        else if (label == 38 && f.real(1, v))
            p.E = v, p.hasE = true;
        else if (label == 39 && f.real(1, v))
            p.Q = v;
    }
    keep();
    return positions;
}

} // namespace

bool geodimeter(TRecorderConverter &c)
{
    Fields f(u'=');
    // 0 nothing open, 1 the station block (its reference object's labels included), 2 a point.
    int state = 0;
    // The line the open point starts on.
    qsizetype pointLine = 0;
    // The open block's position labels go to the station, its reference object or nothing.
    enum class Block { Other, Station, Reference } block = Block::Other;
    // Which values the open point has: horizontal angle face I (7, or 24 in its place), face II
    // (17), zenith face I (8, or 25), face II (18), slope and horizontal distance, height
    // difference.
    bool hasHz = false, hasHz2 = false, hasZenith = false, hasZenith2 = false, hasSlope = false, hasHd = false, hasDh = false;
    double hz2 = 0.0, zenith2 = 0.0, hd = 0.0, dh = 0.0;
    // The station block: its position, its reference object and the circle reading on it (21).
    GeoPosition stationAt, referenceAt;
    QString reference;
    bool hasCircle = false;
    double circle = 0.0;
    // The station of the open block has its line in the book (its points are under way).
    bool stationWritten = false;
    TAngleUnit angles = TAngleUnit::Gon;
    TLengthUnit lengths = TLengthUnit::Metre;
    QString unitText = QStringLiteral("23=");
    qsizetype i = 0;
    const auto len = [&](double v) { return LengthToMetre(v, lengths); };
    const auto ang = [&](double v, double &gon) { return c.Angle(v, angles, i, unitText, gon); };
    const std::map<QString, GeoPosition> positions = geodimeterPositions(c);
    const auto positionOf = [&](const QString &name, const GeoPosition &own) {
        if (own.known())
            return own;
        const auto it = positions.find(name);
        return it != positions.end() ? it->second : own;
    };
    // The station keeps its position; its orientation turns the circle reading on the
    // reference object into the azimuth towards it, when both positions are in the file
    // (otherwise the circle is taken as oriented).
    auto writeStation = [&] {
        const GeoPosition at = positionOf(c.station.name, stationAt);
        if (at.known()) {
            c.station.N = len(at.N);
            c.station.E = len(at.E);
            c.station.Q = len(at.Q);
        }
        const GeoPosition ro = reference.isEmpty() ? GeoPosition{} : positionOf(reference, referenceAt);
        if (at.known() && ro.known() && hasCircle && (ro.N != at.N || ro.E != at.E)) {
            double o = foundation::AzimuthGon(at.E, at.N, ro.E, ro.N) - circle;
            o = std::fmod(o, 400.0);
            c.station.azimuth = o < 0.0 ? o + 400.0 : o;
        }
        c.WriteStationLine();
        stationWritten = true;
    };
    auto endReading = [&] {
        if (state != 2)
            return;
        state = 0;
        if (!hasHz && hasHz2)
            c.reading.horizontalReading = hz2 >= 200.0 ? hz2 - 200.0 : hz2 + 200.0;
        if (!hasZenith && hasZenith2)
            c.reading.zenith = zenith2 > 200.0 ? 400.0 - zenith2 : zenith2;
        hasHz = hasHz || hasHz2;
        hasZenith = hasZenith || hasZenith2;
        if (!hasHz && !hasZenith && !hasSlope && !hasHd) {
            const qsizetype now = c.Line();
            c.At(pointLine);
            c.Skip("punto senza misure");
            c.At(now);
            return;
        }
        if (!hasSlope && hasHd) {
            if (hasDh && hd > 0.001)
                slopeFromHdDh(c, hd, dh);
            else if (hasZenith && c.reading.zenith > 1.0)
                slopeFromHd(c, hd);
            else {
                // A planimetric sighting: horizontal angle and distance, level.
                c.reading.zenith = 100.0;
                c.reading.slopeDistance = hd;
                c.readingHorizontalOnly = true;
            }
        }
        c.WriteReadingLine();
    };
    TRecorderLines::Reader lines(c.input);
    for (i = 0; i < c.input.size(); ++i) {
        c.step(static_cast<int>(i));
        QString line = lines.line(i);
        if (line.startsWith(QLatin1String("*,")))
            line.remove(0, 2);
        if (line.isEmpty())
            continue;
        f.set(line);
        int label = 0;
        if (!f.integer(0, label)) {
            c.Skip(UnrecognisedLineText);
            continue;
        }
        double v = 0.0;
        const bool num = f.real(1, v);
        auto need = [&](int s, auto set) {
            if (state != s)
                return;
            if (!num) {
                state = 0;
                c.Skip(UnreadableNumbersText);
                return;
            }
            set();
        };
        // An angle of the open point; false when the file is refused.
        auto angle = [&](auto set) {
            if (state != 2)
                return true;
            if (!num) {
                state = 0;
                c.Skip(UnreadableNumbersText);
                return true;
            }
            double gon = 0.0;
            if (!ang(v, gon))
                return false;
            set(gon);
            return true;
        };
        bool ok = true;
        switch (label) {
        case 2:
            endReading();
            c.StartStation();
            c.station.name = f.text(1);
            stationAt = referenceAt = GeoPosition{};
            reference.clear();
            hasCircle = false;
            stationWritten = false;
            block = Block::Station;
            state = 1;
            break;
        case 3:
            // Another height given among the station's points is a new set-up of the station:
            // the open point is ended, and the station written again with that height before
            // the next point.
            if (state == 1)
                need(1, [&] { c.station.instrumentHeight = len(v); });
            else if (!stationWritten)
                c.Skip("altezza strumentale senza stazione");
            else if (!num)
                c.Skip(UnreadableNumbersText);
            else if (!SameInstrumentHeight(len(v), c.station.instrumentHeight)) {
                endReading();
                c.station.instrumentHeight = len(v);
                block = Block::Other;
                state = 1;
            }
            break;
        case 4:
            if (state == 1)
                c.station.comment = f.text(1);
            else if (state == 2)
                c.reading.description = f.text(1);
            break;
        case 5:
            if (state == 1)
                writeStation();
            else
                endReading();
            c.StartReading();
            c.reading.pointName = f.text(1);
            hasHz = hasHz2 = hasZenith = hasZenith2 = hasSlope = hasHd = hasDh = false;
            block = Block::Other;
            state = 2;
            pointLine = i;
            break;
        case 6: need(2, [&] { c.reading.prismHeight = len(v); }); break;
        case 7:
        case 24:
            // Face I (7, or 24 where 7 is absent).
            ok = angle([&](double g) {
                if (label == 7 || !hasHz)
                    c.reading.horizontalReading = g;
                hasHz = true;
            });
            break;
        case 17: ok = angle([&](double g) { hz2 = g, hasHz2 = true; }); break;
        case 8:
        case 25:
            ok = angle([&](double g) {
                if (label == 8 || !hasZenith)
                    c.reading.zenith = g;
                hasZenith = true;
            });
            break;
        case 18: ok = angle([&](double g) { zenith2 = g, hasZenith2 = true; }); break;
        case 9:
            need(2, [&] {
                c.reading.slopeDistance = len(v);
                hasSlope = true;
            });
            break;
        case 10:
            need(2, [&] {
                dh = len(v);
                hasDh = true;
            });
            break;
        case 11:
            need(2, [&] {
                hd = len(v);
                hasHd = true;
            });
            break;
        case 21:
            if (state == 1 && num) {
                double gon = 0.0;
                ok = ang(v, gon);
                circle = gon;
                hasCircle = ok;
            }
            break;
        case 62:
            if (state == 1) {
                reference = f.text(1);
                block = Block::Reference;
            }
            break;
        case 37:
        case 38:
        case 39: {
            if (!num || block == Block::Other)
                break;
            GeoPosition &p = block == Block::Station ? stationAt : referenceAt;
            if (label == 37)
                p.N = v, p.hasN = true;
            else if (label == 38)
                p.E = v, p.hasE = true;
            else
                p.Q = v;
            break;
        }
        case 23: {
            // Units: the first digit the angles (1 gon, 2 degrees minutes seconds, 3 decimal
            // degrees, 4 mil), the second the distances (1 metres, 2 feet); the digits after
            // them are not units.
            const QString u = f.text(1).trimmed();
            unitText = QStringLiteral("23=") + u;
            const QChar a = u.size() >= 2 ? u.at(0) : QChar(), d = u.size() >= 2 ? u.at(1) : QChar();
            if (a == u'1')
                angles = TAngleUnit::Gon;
            else if (a == u'2')
                angles = TAngleUnit::DegreesDotMinutesSeconds;
            else if (a == u'3')
                angles = TAngleUnit::DecimalDegrees;
            else if (a == u'4')
                angles = TAngleUnit::Mil;
            else
                c.RefuseUnit(unitText);
            if (d == u'1')
                lengths = TLengthUnit::Metre;
            else if (d == u'2')
                lengths = TLengthUnit::Foot;
            else
                c.RefuseUnit(unitText);
            break;
        }
        default: break;
        }
        if (!ok || c.refused())
            return false;
    }
    endReading();
    return c.finish();
}

} // namespace survey::recorders
