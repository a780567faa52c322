// The Memotop recorders: the keyword files and the GTS-700 stream.
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

namespace survey::recorders {

// Each keyword line fills the record that is open, and that record is written only when the next
// one opens or the input ends. Heights and distances are divided by 1000 and angles by 10000, so
// 1550 gives 1.55 and 1234567 gives 123.4567. A value that does not read drops its whole record,
// and the values following it are skipped until a new record opens.
bool memotop1(TRecorderConverter &c)
{
    InputFields f(c, u':');
    Keywords k{c};
    while (f.next()) {
        const QString key = f.text(0);
        if (key == QLatin1String("STAZIONE")) {
            // Must come before the name is stored: it writes the reading still open, which belongs
            // to the previous station.
            k.station();
            c.station.name = f.text(1);
        } else if (key == QLatin1String("H-STAZ."))
            k.height(f, 1, 1000.0);
        else if (key == QLatin1String("IDENTIF.") && k.state == 1)
            c.station.comment = f.text(1);
        else if (key == QLatin1String("NUMERO")) {
            // Writes the pending station or reading first, so the station's height and comment
            // have to precede its first NUMERO to be in that line.
            k.reading();
            c.reading.pointName = f.text(1);
        } else if (key == QLatin1String("H-PRISMA"))
            k.value(2, f, 1, [&](double v) { c.reading.prismHeight = v / 1000.0; });
        else if (key == QLatin1String("AZIMUT"))
            k.value(2, f, 1, [&](double v) { c.reading.horizontalReading = v / 10000.0; });
        else if (key == QLatin1String("ZENIT"))
            k.value(2, f, 1, [&](double v) { c.reading.zenith = v / 10000.0; });
        else if (key == QLatin1String("DISTANZA"))
            k.value(2, f, 1, [&](double v) { c.reading.slopeDistance = v / 1000.0; });
        else if (key == QLatin1String("CODICE") && k.state == 2)
            c.reading.description = f.text(1);
        else
            c.Unused(UnusedRecordText);
    }
    // No later record follows to write the last reading. A station still without readings is not
    // written here.
    k.finish();
    return c.finish();
}

// A shot takes two lines: SS or BS gives the point and target height, then SD or HV gives the
// measurement and writes the reading. Units apply from their line onwards, so values already
// converted keep the earlier ones.
bool memotopGts700(TRecorderConverter &c)
{
    Fields f(u',');
    // 2 while a shot waits for its measurement, otherwise 0.
    int state = 0;
    // "UNITS M,D": distances (M metres, F feet) and angles (G gon, D degrees with minutes and
    // seconds after the point); without it metres and gon.
    TAngleUnit angles = TAngleUnit::Gon;
    TLengthUnit lengths = TLengthUnit::Metre;
    QString unitText = QStringLiteral("UNITS M,G");
    // Declared outside the loop because the angle conversion below captures it by reference and
    // passes the current line along.
    qsizetype i = 0;
    const auto len = [&](double v) { return LengthToMetre(v, lengths); };
    const auto ang = [&](double v, double &gon) { return c.Angle(v, angles, i, unitText, gon); };
    TRecorderLines::Reader lines(c.input);
    for (i = 0; i < c.input.size(); ++i) {
        c.step(static_cast<int>(i));
        const QString &line = lines.line(i);
        if (line.isEmpty())
            continue;
        f.set(line);
        const QString key = f.text(0);
        if (key.startsWith(QLatin1String("UNITS"))) {
            // The comma splits the line, so "UNITS M,D" leaves "UNITS M" in the key and "D" in
            // field 1.
            const QString d = key.mid(5).trimmed().toUpper(), a = f.text(1).trimmed().toUpper();
            unitText = line;
            if (d == QLatin1String("M"))
                lengths = TLengthUnit::Metre;
            else if (d == QLatin1String("F"))
                lengths = TLengthUnit::Foot;
            else
                c.RefuseUnit(line);
            if (a == QLatin1String("G"))
                angles = TAngleUnit::Gon;
            else if (a == QLatin1String("D"))
                angles = TAngleUnit::DegreesDotMinutesSeconds;
            else
                c.RefuseUnit(line);
            // Stops the import here, before later values could be converted with the units
            // previously in force.
            if (c.refused())
                return false;
        } else if (key.contains(QLatin1String("STN"))) {
            c.StartStation();
            c.station.name = key.mid(3).trimmed();
            if (f.real(1, c.station.instrumentHeight)) {
                c.station.instrumentHeight = len(c.station.instrumentHeight);
                c.WriteStationLine();
            } else
                c.Skip(UnreadableNumbersText);
            // A new station also closes a shot still waiting, so a measurement cannot attach
            // across stations.
            state = 0;
        } else if (key.contains(QLatin1String("SS")) || key.startsWith(QLatin1String("BS"))) {
            // A side shot or a backsight: its point and target height; the measurement follows.
            c.StartReading();
            c.reading.pointName = key.mid(2).trimmed();
            // When the target height does not read the shot stays closed, and its measurement line
            // falls to the skip branch further down.
            state = f.real(1, c.reading.prismHeight) ? 2 : 0;
            c.reading.prismHeight = len(c.reading.prismHeight);
        } else if (state == 2 && key.contains(QLatin1String("SD"))) {
            // The horizontal angle is joined to the key: "SD123.45,98.5,20.1" gives 123.45 here,
            // then zenith 98.5 and slope 20.1 from the fields.
            double hz = textNumber(key.mid(2)), zenith = 0.0;
            if (reals(f, {{1, &zenith}, {2, &c.reading.slopeDistance}})) {
                // A false from the angle conversion ends the whole import, unlike an unreadable
                // number, which costs only this line.
                if (!ang(hz, c.reading.horizontalReading) || !ang(zenith, c.reading.zenith))
                    return false;
                c.reading.slopeDistance = len(c.reading.slopeDistance);
                c.WriteReadingLine();
            } else
                c.Skip(UnreadableNumbersText);
            // One measurement per shot: a second SD or HV line needs a new SS or BS.
            state = 0;
        } else if (state == 2 && key.startsWith(QLatin1String("HV"))) {
            // Angles only: horizontal and vertical angle, no distance.
            double zenith = 0.0;
            if (f.real(1, zenith)) {
                if (!ang(textNumber(key.mid(2)), c.reading.horizontalReading) || !ang(zenith, c.reading.zenith))
                    return false;
                // Set explicitly, so the reading is written with a zero distance.
                c.reading.slopeDistance = 0.0;
                c.WriteReadingLine();
            } else
                c.Skip(UnreadableNumbersText);
            state = 0;
        } else if (key.contains(QLatin1String("SD")) || key.startsWith(QLatin1String("HV")))
            // A measurement with no side shot or backsight open: its record was left out.
            c.Skip(ValueWithoutRecordText);
        else
            // Records of other kinds (job, notes, coordinates) are records not used, as in
            // every other family.
            c.Unused(UnusedRecordText);
    }
    return c.finish();
}

} // namespace survey::recorders
