// The Nikon recorders: the keyword files (standard and Geo), the PRE and DTM-400 records and
// the RAW files with their header units.
#include "foundation/core/mie_routine.h"
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

namespace survey::recorders {

namespace {

// Both kinds of slash are removed wherever they stand, not replaced, and the ends are trimmed only
// afterwards, so blanks that stood inside an outer slash go too: "/ A\12 /" gives "A12".
QString withoutSlashes(QString text)
{
    text.remove(u'\\');
    text.remove(u'/');
    return text.trimmed();
}

// Nikon RAW units: the header's "Angle Units", "Dist Units" and "Zero VA" comments.
bool nikonAngleUnit(const QString &text, TAngleUnit &unit)
{
    // Case and outer blanks do not count. The unit is written only on a match, so a false return
    // leaves the caller's unit as it was.
    const QString t = text.trimmed().toLower();
    // Prefixes admit the plurals, as in "Gons" or "Grads". The decimal-degree names are compared
    // whole, since "ddd.dddd" and "ddd.mmss" differ only after the point.
    if (t.startsWith(QLatin1String("gon")) || t.startsWith(QLatin1String("grad")))
        unit = TAngleUnit::Gon;
    else if (t == QLatin1String("ddd.mmss") || t.startsWith(QLatin1String("dms")) || t == QLatin1String("dddmmss"))
        // "DDDMMSS" names the unit; the values are written with a point, DDD.MMSS.
        unit = TAngleUnit::DegreesDotMinutesSeconds;
    else if (t == QLatin1String("degrees") || t == QLatin1String("decimal degrees") || t == QLatin1String("ddd.dddd")
             || t == QLatin1String("deg"))
        unit = TAngleUnit::DecimalDegrees;
    else if (t.startsWith(QLatin1String("mil")))
        unit = TAngleUnit::Mil;
    else
        return false;
    return true;
}

bool nikonLengthUnit(const QString &text, TLengthUnit &unit)
{
    const QString t = text.trimmed().toLower();
    // The single letter has to match whole: as a prefix it would also take "mm" or "miles" for
    // metres, where now they return false.
    if (t.startsWith(QLatin1String("metre")) || t.startsWith(QLatin1String("meter")) || t == QLatin1String("m"))
        unit = TLengthUnit::Metre;
    else if (t.startsWith(QLatin1String("us")))
        unit = TLengthUnit::UsFoot;
    else if (t.startsWith(QLatin1String("feet")) || t.startsWith(QLatin1String("international feet"))
             || t.startsWith(QLatin1String("intl feet")) || t == QLatin1String("ft"))
        unit = TLengthUnit::Foot;
    else
        return false;
    return true;
}

} // namespace

// One value stands on each line, so a record builds up over several. The Keywords state, 1 within
// a station and 2 within a reading, decides where a value may go. No record is written directly
// here; that is left to Keywords, which is why k.finish() runs before c.finish() at the end of the
// input.
bool nikonStandard(TRecorderConverter &c)
{
    InputFields f(c, u' ');
    Keywords k{c};
    double dh = 0.0;
    while (f.next()) {
        // IP has two meanings: in state 1 it is the station's comment, and in state 2, tested last
        // in the chain, the reading's description. IS counts only for a station.
        const QString key = f.text(0);
        if (key == QLatin1String("ST")) {
            k.station();
            c.station.name = CleanPointName(f.text(1));
        } else if (key == QLatin1String("HS"))
            k.height(f, 1);
        else if ((key == QLatin1String("IS") || key == QLatin1String("IP")) && k.state == 1)
            c.station.comment = f.text(1);
        else if (key == QLatin1String("PN")) {
            k.reading();
            c.reading.pointName = CleanPointName(f.text(1));
        } else if (key == QLatin1String("HP"))
            k.value(2, f, 1, [&](double v) { c.reading.prismHeight = v; });
        else if (key == QLatin1String("AZ"))
            k.value(2, f, 1, [&](double v) { c.reading.horizontalReading = v; });
        else if (key == QLatin1String("ZN"))
            k.value(2, f, 1, [&](double v) { c.reading.zenith = v; });
        else if (key == QLatin1String("ZH"))
            k.value(2, f, 1, [&](double v) {
                // ZH gives a height difference instead of an angle. It is held in dh for the DO
                // line, so ZH has to come before DO. Meanwhile the zenith is set to 100 gon, a
                // horizontal sight.
                dh = v;
                c.reading.zenith = 100.0;
            });
        else if (key == QLatin1String("DT"))
            k.value(2, f, 1, [&](double v) { c.reading.slopeDistance = v; });
        else if (key == QLatin1String("DO"))
            k.value(2, f, 1, [&](double hd) {
                // A horizontal distance of 0.01 or less is not turned into a slope; the reading
                // then keeps the slope distance and zenith it already has.
                if (hd > 0.01)
                    slopeFromHdDh(c, hd, dh);
            });
        else if (key == QLatin1String("IP") && k.state == 2)
            c.reading.description = f.text(1);
        else
            c.Unused(UnusedRecordText);
    }
    k.finish();
    return c.finish();
}

// Follows the same state scheme as nikonStandard, but with comma-separated fields and keywords
// compared in their exact case: "St" opens a station and "ST" would be reported as unused.
bool nikonGeo(TRecorderConverter &c)
{
    InputFields f(c, u',');
    Keywords k{c};
    while (f.next()) {
        const QString key = f.text(0);
        if (key == QLatin1String("St")) {
            k.station();
            c.station.name = withoutSlashes(f.text(1));
        } else if (key == QLatin1String("hs"))
            k.height(f, 1);
        else if (key == QLatin1String("In")) {
            // The same keyword serves station and reading, told apart by the state. Before the
            // first St line neither branch applies and the text is passed over.
            if (k.state == 1)
                c.station.comment = f.text(1);
            else if (k.state == 2)
                c.reading.description = f.text(1);
        } else if (key == QLatin1String("Pt")) {
            k.reading();
            c.reading.pointName = withoutSlashes(f.text(1));
        } else if (key == QLatin1String("hp"))
            k.value(2, f, 1, [&](double v) { c.reading.prismHeight = v; });
        else if (key == QLatin1String("Az1") || key == QLatin1String("Az"))
            k.value(2, f, 1, [&](double v) { c.reading.horizontalReading = v; });
        else if (key == QLatin1String("Zn") || key == QLatin1String("Zn1"))
            k.value(2, f, 1, [&](double v) { c.reading.zenith = v; });
        else if (key == QLatin1String("Dt") || key == QLatin1String("Dt1"))
            k.value(2, f, 1, [&](double v) { c.reading.slopeDistance = v; });
        else
            c.Unused(UnusedRecordText);
    }
    k.finish();
    return c.finish();
}

// Each record is complete in itself, with its kind in field 0 (1 a station, 2 a reading), so it is
// written as soon as it reads and no state is carried between records.
bool nikonPre(TRecorderConverter &c)
{
    // Byte 148 separates the records as well as the line ends: the records of one input line
    // are that line's.
    Fields f(u'|');
    TRecorderLines::Reader lines(c.input);
    for (qsizetype i = 0; i < c.input.size(); ++i) {
        c.step(static_cast<int>(i));
        // Byte 148 is 0x94, which Windows-1252 decodes to U+201D, so the split looks for the
        // decoded character. A line without it comes back as a single part and takes the same
        // path.
        for (const QString &part : lines.line(i).split(QChar(0x201D))) {
            f.set(foundation::TrimControls(part));
            if (f.count() == 0)
                continue;
            int kind = 0;
            if (!f.integer(0, kind)) {
                c.Skip(UnrecognisedLineText);
                continue;
            }
            if (kind == 1) {
                if (stationRecord(c, f, 1, 2, 3))
                    c.WriteStationLine();
                else
                    c.Skip(UnreadableNumbersText);
            } else if (kind == 2) {
                // Each pair is a field index and the member it fills, so the field order of the
                // format is fixed here alone.
                if (readingRecord(c, f, 1, 3,
                                  {{2, &c.reading.prismHeight}, {4, &c.reading.horizontalReading}, {5, &c.reading.zenith},
                                   {6, &c.reading.slopeDistance}}))
                    c.WriteReadingLine();
                else
                    c.Skip(UnreadableNumbersText);
            } else
                c.Unused(UnusedRecordText);
        }
    }
    return c.finish();
}

// The record's kind is in field 1, not field 0: 0 is a station and 2 a reading. Other numbers
// count as unused, while a field that is no integer makes the line unrecognised.
bool nikonDtm400(TRecorderConverter &c)
{
    InputFields f(c, u',');
    while (f.next()) {
        int kind = -1;
        if (!f.integer(1, kind)) {
            c.Skip(UnrecognisedLineText);
            continue;
        }
        if (kind == 0) {
            if (stationRecord(c, f, 3, 4, 5))
                c.WriteStationLine();
            else
                c.Skip(UnreadableNumbersText);
        } else if (kind == 2) {
            // Kept apart from the reading's zenith because this angle is measured from the horizon
            // and still has to be turned round.
            double vertical = 0.0;
            if (!readingRecord(c, f, 3, 4,
                               {{5, &c.reading.slopeDistance}, {6, &c.reading.horizontalReading}, {7, &vertical},
                                {8, &c.reading.prismHeight}})) {
                c.Skip(UnreadableNumbersText);
                continue;
            }
            // The zenith in gon is the complement of the elevation: 2.5 above the horizon becomes
            // 97.5, and -2.5 becomes 102.5.
            c.reading.zenith = 100.0 - vertical;
            c.WriteReadingLine();
        } else
            c.Unused(UnusedRecordText);
    }
    return c.finish();
}

// The CO header lines set the units and the vertical reference for the lines that follow them, so
// the lines must be taken in order. Shots of every type go through the one lambda shot, which
// differs only by field indexes and flags. A unit that cannot be read refuses the whole file,
// whereas a bad record is only skipped.
bool nikonRaw(TRecorderConverter &c)
{
    Fields f(u',');
    TAngleUnit angles = TAngleUnit::Gon;
    TLengthUnit lengths = TLengthUnit::Metre;
    bool fromHorizon = false;
    QString backsight; // the station's backsight point, named by face and backsight shots without one
    QString angleUnitText = QStringLiteral("Gons"); // the unit as the file declares it
    // Declared outside the loop because ang captures it by reference and hands c.Angle the line
    // being read at the time of the call.
    qsizetype i = 0;
    const auto len = [&](double v) { return LengthToMetre(v, lengths); };
    // An angle of line i to gon; false when a sexagesimal value is none (the file is refused).
    const auto ang = [&](double v, double &gon) { return c.Angle(v, angles, i, angleUnitText, gon); };
    // A measured shot: target height, slope distance (may be empty for angles only),
    // horizontal angle, vertical angle at the given fields.
    auto shot = [&](const QString &name, int ht, int sd, int ha, int va, bool slopeNeeded, bool faceTwo, const QString &description) {
        c.StartReading();
        double slope = 0.0;
        // A slope that is not needed may be blank and then stays 0, but text in that field which
        // is no number still rejects the shot.
        if (!reals(f, {{ht, &c.reading.prismHeight}, {ha, &c.reading.horizontalReading}, {va, &c.reading.zenith}})
            || (slopeNeeded && !f.real(sd, slope)) || (!slopeNeeded && !f.text(sd).trimmed().isEmpty() && !f.real(sd, slope))) {
            c.Skip(UnreadableNumbersText);
            return;
        }
        if (name.trimmed().isEmpty()) {
            c.Skip("lettura senza nome del punto");
            return;
        }
        c.reading.prismHeight = len(c.reading.prismHeight);
        c.reading.slopeDistance = len(slope);
        // The member is both input and output. On failure there is no Skip: the file is already
        // refused, and the loop condition ends the reading.
        if (!ang(c.reading.horizontalReading, c.reading.horizontalReading) || !ang(c.reading.zenith, c.reading.zenith))
            return;
        // Done after the conversion, because the 100 is in gon: 9 decimal degrees above the
        // horizon are 10 gon and give a zenith of 90. It also comes before the face-two reduction,
        // which is given a zenith angle.
        if (fromHorizon)
            c.reading.zenith = 100.0 - c.reading.zenith;
        if (faceTwo)
            FaceTwoReduction(c.reading.horizontalReading, c.reading.zenith);
        c.reading.pointName = name;
        c.reading.description = description;
        c.WriteReadingLine();
    };
    TRecorderLines::Reader lines(c.input);
    for (i = 0; i < c.input.size() && !c.refused(); ++i) {
        c.step(static_cast<int>(i));
        const QString &line = lines.line(i);
        if (line.isEmpty())
            continue;
        f.set(line);
        // The field positions depend on this key. In CP and SO records the numbers start one field
        // later than in SS, at 3 instead of 2, and the description moves from field 7 to field 8.
        const QString key = f.text(0).toUpper();
        if (key == QLatin1String("CO")) {
            const QString comment = f.text(1);
            const qsizetype colon = comment.indexOf(u':');
            // Without a colon the index is -1 and left() returns the whole comment, while the
            // value stays empty. A bare "Angle Units" therefore refuses the file, since an empty
            // text is no unit.
            const QString name = comment.left(colon).trimmed().toLower();
            const QString value = colon >= 0 ? comment.mid(colon + 1).trimmed() : QString();
            // The test itself stores the unit when the value is known, so the next branch is
            // reached only on success and just keeps the declared text for ang.
            if (name == QLatin1String("angle units") && !nikonAngleUnit(value, angles))
                c.RefuseUnit(comment.trimmed());
            else if (name == QLatin1String("angle units"))
                angleUnitText = value;
            else if (name == QLatin1String("dist units") && !nikonLengthUnit(value, lengths))
                c.RefuseUnit(comment.trimmed());
            else if (name == QLatin1String("zero va"))
                fromHorizon = value.startsWith(QLatin1String("horiz"), Qt::CaseInsensitive);
            if (c.refused())
                return false;
        } else if (key == QLatin1String("ST")) {
            c.StartStation();
            if (!f.real(5, c.station.instrumentHeight)) {
                c.Skip(UnreadableNumbersText);
                continue;
            }
            c.station.instrumentHeight = len(c.station.instrumentHeight);
            c.station.name = f.text(1);
            // Kept until the next station record, for the F1, F2, BS and BKB lines that leave
            // their point name blank.
            backsight = f.text(3);
            c.WriteStationLine();
        } else if (key == QLatin1String("SS"))
            // The field after the angles is the time of the shot, the next one its code.
            shot(f.text(1), 2, 3, 4, 5, true, false, f.text(7));
        else if (key == QLatin1String("CP"))
            shot(f.text(1), 3, 4, 5, 6, true, false, f.text(8));
        else if (key == QLatin1String("SO"))
            shot(f.text(1), 3, 4, 5, 6, true, false, f.text(8));
        else if (key == QLatin1String("F1") || key == QLatin1String("F2") || key == QLatin1String("BS")) {
            // A blank name means the station's backsight. If that is blank as well, shot skips the
            // record for want of a name.
            const QString name = f.text(1).trimmed().isEmpty() ? backsight : f.text(1);
            shot(name, 2, 3, 4, 5, false, key == QLatin1String("F2"), f.text(7));
        } else if (key == QLatin1String("BKB")) {
            // The backsight's bearing: its point, azimuth and horizontal angle, no distance.
            c.StartReading();
            // Only the point and the angle in field 3 are taken; the azimuth in field 2 is not
            // read.
            double ha = 0.0;
            const QString name = f.text(1).trimmed().isEmpty() ? backsight : f.text(1);
            if (!f.real(3, ha) || name.trimmed().isEmpty()) {
                c.Skip(UnreadableNumbersText);
                continue;
            }
            c.reading.pointName = name;
            // A failure here means the file is refused, so leaving the loop leads to the false
            // return below.
            if (!ang(ha, c.reading.horizontalReading))
                break;
            c.WriteReadingLine();
        } else
            c.Unused(UnusedRecordText);
    }
    // A refused file returns false without c.finish() being called.
    return !c.refused() && c.finish();
}

} // namespace survey::recorders
