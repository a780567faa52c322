// The Sokkisha/Sokkia recorders: the comma records (readings or coordinates), the SDR
// fixed-width records and the three block layouts.
#include "survey/core/SurveyFieldBook.h"
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

namespace survey::recorders {

namespace {

// SDR: fixed-width records rewritten into '|'-separated pieces.
QString sdrName(const QString &text)
{
    // Numeric names lose their padding and leading zeros, so "0012" in a narrow column and the
    // same number in a wide one both give "12". Any other text, and a number too long for 64 bits,
    // is only trimmed.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? QString::number(n) : text.trimmed();
}

} // namespace

// Both modes share the station records (kind 1). A kind 2 record holds slope, zenith and
// horizontal angle in fields 2 to 4, or with coordinates N, E and Q in the same fields, so only
// the caller's flag tells them apart.
bool sokkisha1(TRecorderConverter &c, bool coordinates)
{
    InputFields f(c, u',');
    // The station that coordinates are reduced from. It starts with the defaults, so points ahead
    // of any station still have an origin.
    TSurveyStation origin = FieldBookStationDefaults();
    while (f.next()) {
        int kind = 0;
        if (!f.integer(0, kind)) {
            c.Skip(UnrecognisedLineText);
            continue;
        }
        if (kind == 1) {
            c.StartStation();
            if (!reals(f, {{2, &c.station.instrumentHeight}, {3, &c.station.N}, {4, &c.station.E}, {5, &c.station.Q}})) {
                c.Skip(UnreadableNumbersText);
                continue;
            }
            c.station.name = f.text(1);
            c.station.comment = f.text(6);
            c.WriteStationLine();
            // Copied only once the station has been written: a station record with unreadable
            // numbers leaves the previous origin in force.
            origin = c.station;
        } else if (kind == 2 && !coordinates) {
            if (readingRecord(c, f, 1, 6,
                              {{2, &c.reading.slopeDistance}, {3, &c.reading.zenith}, {4, &c.reading.horizontalReading},
                               {5, &c.reading.prismHeight}}))
                c.WriteReadingLine();
            else
                c.Skip(UnreadableNumbersText);
        } else if (kind == 2) {
            double N = 0, E = 0, Q = 0;
            if (!readingRecord(c, f, 1, 6, {{2, &N}, {3, &E}, {4, &Q}, {5, &c.reading.prismHeight}})) {
                c.Skip(UnreadableNumbersText);
                continue;
            }
            // The record gives N before E, but readingToPoint takes E first.
            readingToPoint(c, origin, E, N, Q);
            c.WriteReadingLine();
        } else
            c.Unused(UnusedRecordText);
    }
    return c.finish();
}

// Cuts each fixed-width record into pieces by its two-character type, joins them with '|' and then
// reads them by index like any delimited line. Units, coordinate order, vertical reference, column
// layout and target height are carried from record to record, so the records must be taken in file
// order.
bool sokkiaSdr(TRecorderConverter &c)
{
    // Each piece is a first and last column, counted from 1 and both included. The type itself
    // becomes field 0, so the first piece is field 1; both layouts of a type list the same pieces
    // in the same order, and the code below need not know which was used.
    struct Layout {
        const char *type;
        std::initializer_list<std::pair<int, int>> shortPieces;
        std::initializer_list<std::pair<int, int>> longPieces;
    };
    static const Layout layouts[] = {
        {"00", {{5, 9}}, {{5, 9}}},
        {"02", {{5, 8}, {9, 18}, {19, 28}, {29, 38}, {39, 48}, {49, 64}}, {{5, 20}, {21, 36}, {37, 52}, {53, 68}, {69, 84}, {85, 100}}},
        {"03", {{5, 14}}, {{5, 20}}},
        {"08", {{5, 8}, {9, 18}, {19, 28}, {29, 38}, {39, 54}}, {{5, 20}, {21, 36}, {37, 52}, {53, 68}, {69, 84}}},
        {"09", {{5, 8}, {9, 12}, {13, 22}, {23, 32}, {33, 42}, {43, 58}}, {{5, 20}, {21, 36}, {37, 52}, {53, 68}, {69, 84}, {85, 100}}},
        {"13", {{5, 64}}, {{5, 64}}},
    };
    bool longLayout = false;
    // Set by an 03 record and used for the 08 and 09 records after it, until the next 03.
    double targetHeight = 0.0;
    // The header's unit flags (angles, distances, coordinate order) and the instrument
    // record's vertical-angle reference; without them gon, metres, N-E order and zenith.
    TAngleUnit angles = TAngleUnit::Gon;
    TLengthUnit lengths = TLengthUnit::Metre;
    bool eastFirst = false;
    bool fromHorizon = false;
    const auto len = [&](double v) { return LengthToMetre(v, lengths); };
    const auto ang = [&](double v) { return AngleToGon(v, angles); };
    TSurveyStation origin = FieldBookStationDefaults();
    Fields f(u'|');
    QString rewritten;
    TRecorderLines::Reader lines(c.input);
    for (qsizetype i = 0; i < c.input.size(); ++i) {
        c.step(static_cast<int>(i));
        const QString &raw = lines.line(i);
        if (raw.isEmpty())
            continue;
        // The record type's columns, then the pieces of the layout (none of them holds the
        // third and fourth columns, the record's code).
        const QStringView line = raw;
        const QStringView type = line.left(2);
        // The flags are at columns 41, 42 and 45 (indexes 40, 41 and 44), hence the length test. A
        // shorter header leaves the units as they are, while a flag outside the known values
        // refuses the file and names the flags found.
        if (type == QLatin1String("00") && raw.size() >= 45) {
            const QChar a = raw.at(40), d = raw.at(41), o = raw.at(44);
            // Degrees are decimal degrees (up to eight decimals), not degrees and minutes.
            if (a == u'1')
                angles = TAngleUnit::DecimalDegrees;
            else if (a == u'4')
                angles = TAngleUnit::Mil;
            else if (a != u'2')
                c.RefuseUnit(QStringLiteral("SDR ") + raw.mid(40, 6));
            if (d == u'2')
                lengths = TLengthUnit::Foot;
            else if (d != u'1')
                c.RefuseUnit(QStringLiteral("SDR ") + raw.mid(40, 6));
            if (o == u'2')
                eastFirst = true;
            else if (o != u'1')
                c.RefuseUnit(QStringLiteral("SDR ") + raw.mid(40, 6));
            if (c.refused())
                return false;
        }
        // Column 51 holds the vertical reference, and '2' means angles from the horizon. A shorter
        // record counts as zenith angles.
        if (type == QLatin1String("01")) {
            fromHorizon = raw.size() >= 51 && raw.at(50) == u'2';
            continue;
        }
        // The table is static, so the pointer stays valid. It remains null for a type not listed,
        // which is reported as unused.
        const Layout *layout = nullptr;
        for (const Layout &l : layouts)
            if (type == QLatin1String(l.type))
                layout = &l;
        // Coordinates computed (TP) or keyed in (KI) are both points of the job.
        if (!layout
            || (type == QLatin1String("08") && !raw.startsWith(QLatin1String("08TP")) && !raw.startsWith(QLatin1String("08KI")))) {
            c.Unused(UnusedRecordText);
            continue;
        }
        // Emptied but not replaced, so one string serves for all records.
        rewritten.resize(0);
        rewritten += type;
        for (const auto &[from, to] : longLayout ? layout->longPieces : layout->shortPieces) {
            rewritten += u'|';
            // Columns from 1 become an offset from 0: {9, 18} is mid(8, 10). Beyond the end of a
            // short line mid() gives an empty view, so missing pieces become empty fields and the
            // later indexes still hold.
            rewritten += line.mid(from - 1, to - from + 1);
        }
        f.set(rewritten);
        if (type == QLatin1String("13")) {
            // Notes (remarks, attributes, the shots of a resection written by other
            // instruments) are no readings.
            ++c.notes;
            c.Unused("nota");
        } else if (type == QLatin1String("00")) {
            // The wide columns apply from the next record on. The header can be read before the
            // layout is known because its piece has the same columns in both.
            if (f.text(1) == QLatin1String("SDR33")) {
                longLayout = true;
                if (c.status)
                    c.status(QStringLiteral("Filtro SOKKISHA -SDR33 - "));
            }
        } else if (type == QLatin1String("02")) {
            c.StartStation();
            double a = 0, b = 0;
            if (!reals(f, {{2, &a}, {3, &b}, {4, &c.station.Q}, {5, &c.station.instrumentHeight}})) {
                c.Skip(UnreadableNumbersText);
                continue;
            }
            // In N-E order field 2 is N and field 3 is E; with eastFirst they change places. The
            // 08 records below apply the same rule, and the two must stay in step, or points and
            // stations would have their axes crossed.
            c.station.N = len(eastFirst ? b : a);
            c.station.E = len(eastFirst ? a : b);
            c.station.Q = len(c.station.Q);
            c.station.instrumentHeight = len(c.station.instrumentHeight);
            c.station.name = sdrName(f.text(1));
            c.station.comment = f.text(6);
            c.WriteStationLine();
            origin = c.station;
        } else if (type == QLatin1String("03")) {
            double h = 0.0;
            // An unreadable height sets 0 and does not keep the previous one.
            targetHeight = f.real(1, h) ? len(h) : 0.0;
        } else if (type == QLatin1String("08")) {
            c.StartReading();
            c.reading.prismHeight = targetHeight;
            double a = 0, b = 0, Q = 0;
            if (!reals(f, {{2, &a}, {3, &b}})) {
                c.Skip(UnreadableNumbersText);
                continue;
            }
            // A point may lack its height, unlike N and E. It is then written with Q as 0 and
            // marked with code 4.
            if (!f.real(4, Q)) {
                Q = 0.0;
                c.reading.code = 4;
            }
            c.reading.pointName = sdrName(f.text(1));
            c.reading.description = f.text(5);
            // The arguments are E, N, Q, so the choice by eastFirst is the reverse of the
            // station's, which fills N first.
            readingToPoint(c, origin, len(eastFirst ? a : b), len(eastFirst ? b : a), len(Q));
            c.WriteReadingLine();
        } else if (type == QLatin1String("09")) {
            c.StartReading();
            c.reading.prismHeight = targetHeight;
            double slope = 0.0;
            if (!reals(f, {{4, &c.reading.zenith}, {5, &c.reading.horizontalReading}})) {
                c.Skip(UnreadableNumbersText);
                continue;
            }
            // A sighting of angles only (a backsight without distance) has no slope field.
            if (!f.text(3).trimmed().isEmpty() && !f.real(3, slope)) {
                c.Skip(UnreadableNumbersText);
                continue;
            }
            c.reading.slopeDistance = len(slope);
            // Converted to gon first, since the complement below is taken from 100 gon: an
            // elevation of 45 decimal degrees is 50 gon and gives a zenith of 50.
            c.reading.zenith = ang(c.reading.zenith);
            if (fromHorizon)
                c.reading.zenith = 100.0 - c.reading.zenith;
            c.reading.horizontalReading = ang(c.reading.horizontalReading);
            c.reading.pointName = sdrName(f.text(2));
            c.reading.description = f.text(6);
            c.WriteReadingLine();
        }
    }
    return c.finish();
}

// The four steps are not alternatives. Steps 1 and 3 move i and f on to later lines, and the
// following steps then look at whatever f holds, so their order matters. The loop has no increment
// of its own: the one at the bottom passes the last line used.
bool sokkisha3(TRecorderConverter &c)
{
    Fields f(u' ');
    // True from a station's opening until step 3 takes its first sight. Only in that span is "S"
    // with a number read as a sight to another station.
    bool others = false;
    bool anyStation = false;
    const TRecorderLines &in = c.input;
    for (qsizetype i = 0; i < in.size();) {
        c.step(static_cast<int>(i));
        f.set(in.at(i));
        int n = 0;
        // Whether a step below took the line being read.
        bool taken = false;
        const QString first = f.text(0).toUpper().trimmed();
        // A number opens a station when it is the first one or differs from the current station's
        // name. The same number again falls to step 3.
        if (f.integer(0, n) && (!anyStation || first != c.station.name)) {
            // Step 1: a station, its height line, perhaps a first sight on that line.
            anyStation = true;
            c.StartStation();
            c.station.name = first;
            c.At(++i);
            f.set(lineAt(in, i));
            double h = 0.0;
            if (f.real(0, h)) {
                // The height is written in thousandths: 1550 becomes 1.55.
                c.station.instrumentHeight = h / 1000.0;
                c.WriteStationLine();
                if (f.text(2).toUpper().trimmed() != c.station.name) {
                    c.StartReading();
                    double hp = 0.0;
                    if (reals(f, {{5, &c.reading.horizontalReading}, {4, &c.reading.zenith}, {3, &c.reading.slopeDistance}, {2, &hp}})) {
                        c.reading.pointName = f.text(2);
                        c.reading.prismHeight = hp / 1000.0;
                        c.WriteReadingLine();
                    } else
                        c.Skip(UnreadableNumbersText);
                }
            } else
                c.Skip(UnreadableNumbersText);
            // The line after the height line is not examined.
            c.At(++i);
            c.Unused("riga dopo l'altezza strumentale");
            others = true;
            taken = true;
        }
        // Step 2: a sight to another station, "S" and its number.
        const QString key = f.text(0);
        int other = 0;
        bool isOther = false;
        // The rest of the word must be a whole number: "S12" gives point "12", while "SX" leaves
        // isOther false.
        if (others && key.size() >= 2 && key.at(0).toUpper() == u'S')
            other = key.mid(1).toInt(&isOther);
        if (isOther) {
            c.StartReading();
            double hp = 0.0;
            if (reals(f, {{1, &hp}, {2, &c.reading.slopeDistance}, {3, &c.reading.zenith}, {4, &c.reading.horizontalReading}})) {
                c.reading.pointName = QString::number(other);
                c.reading.prismHeight = hp / 1000.0;
                c.WriteReadingLine();
            } else
                c.Skip(UnreadableNumbersText);
            taken = true;
        }
        // Step 3: the station's number again, then a sight and its description line.
        if (f.integer(0, n) && anyStation && f.text(0).toUpper().trimmed() == c.station.name) {
            c.At(++i);
            f.set(lineAt(in, i));
            c.StartReading();
            double hp = 0.0;
            const bool ok = reals(f, {{1, &hp}, {2, &c.reading.slopeDistance}, {3, &c.reading.zenith}, {4, &c.reading.horizontalReading}});
            c.reading.pointName = f.text(0);
            c.reading.prismHeight = hp / 1000.0;
            c.reading.description = lineAt(in, ++i);
            if (ok) {
                // A good reading is written from the description line, so that its block ends
                // there. A bad one is skipped while still at the sight's line, and the position
                // moves only afterwards.
                c.At(i);
                c.WriteReadingLine();
            } else {
                c.Skip(UnreadableNumbersText);
                c.At(i);
            }
            others = false;
            f.set(lineAt(in, i));
            taken = true;
        }
        // Step 4: the fields as a plain reading.
        c.StartReading();
        if (reals(f, {{2, &c.reading.horizontalReading}, {3, &c.reading.zenith}, {4, &c.reading.slopeDistance}, {6, &c.reading.prismHeight}})) {
            c.reading.pointName = f.text(1);
            c.reading.description = f.text(7);
            c.WriteReadingLine();
        } else if (!taken)
            c.Skip(UnrecognisedLineText);
        ++i;
    }
    return c.finish();
}

// A small state machine. State 1 follows a STAZIONE line and waits for coordinates, state 0 is a
// station already written, and state 2 is inside a section, where each line is a reading. The
// section decides how the fields of that line are laid out.
bool sokkisha4(TRecorderConverter &c)
{
    enum Section { None, Side, Back, Forward };
    InputFields f(c, u' ');
    int state = 0;
    Section section = None;
    double backHeight = 0.0;
    double keptHeight = 0.0;
    while (f.next()) {
        const QString key = f.text(0);
        int n = 0;
        if (key == QLatin1String("STAZIONE") && f.integer(1, n)) {
            c.StartStation();
            c.station.name = QStringLiteral("S") + QString::number(n);
            f.real(3, c.station.instrumentHeight);
            // Each station line brings in field 5 a height that is used one station later, for the
            // sights back. If station 1 gives 1.60 and station 2 gives 1.45, the back sights of
            // station 2 use 1.60. The order of these lines matters, because keptHeight is
            // overwritten next.
            backHeight = keptHeight;
            double h = 0.0;
            keptHeight = f.real(5, h) ? h : 0.0;
            state = 1;
            continue;
        }
        if (state == 1) {
            double N = 0, E = 0, Q = 0;
            // The coordinates go through locals, so a line that does not read in full leaves the
            // station's own values alone and is tried as a section heading.
            if (reals(f, {{0, &N}, {1, &E}, {2, &Q}})) {
                c.station.N = N;
                c.station.E = E;
                c.station.Q = Q;
                c.WriteStationLine();
                state = 0;
                continue;
            }
        }
        const Section opened = key == QLatin1String("PT/") ? Side
                               : key == QLatin1String("ST.OR.") ? Back
                               : key == QLatin1String("ST.SUC.") ? Forward
                                                                 : None;
        if (opened != None) {
            // The coordinate line is optional: a heading straight after the station line writes
            // the station without it.
            if (state == 1)
                c.WriteStationLine();
            section = opened;
            state = 2;
            continue;
        }
        if (state != 2) {
            // In state 1 the line stood where coordinates were due, so its numbers are blamed; in
            // state 0 it is simply out of place.
            c.Skip(state == 1 ? UnreadableNumbersText : UnrecognisedLineText);
            continue;
        }
        c.StartReading();
        bool ok = false;
        if (section == Side) {
            QString name = key;
            // The point name is the first word less its closing slash: "12/" becomes "12".
            if (name.endsWith(u'/'))
                name.chop(1);
            c.reading.pointName = name;
            ok = reals(f, {{2, &c.reading.prismHeight}, {3, &c.reading.slopeDistance}, {4, &c.reading.zenith}, {5, &c.reading.horizontalReading}});
            c.reading.description = f.text(6);
        } else if (section == Back) {
            // A back sight has no prism height of its own, so its measures start at field 1 and
            // the height comes from the station before.
            ok = f.integer(0, n) && reals(f, {{1, &c.reading.slopeDistance}, {2, &c.reading.zenith}, {3, &c.reading.horizontalReading}});
            c.reading.pointName = QStringLiteral("S") + QString::number(n);
            c.reading.prismHeight = backHeight;
            c.reading.description = f.text(4);
        } else if (section == Forward) {
            ok = f.integer(0, n) && reals(f, {{1, &c.reading.prismHeight}, {2, &c.reading.slopeDistance}, {3, &c.reading.zenith}, {4, &c.reading.horizontalReading}});
            c.reading.pointName = QStringLiteral("S") + QString::number(n);
            c.reading.description = f.text(5);
        }
        if (ok)
            c.WriteReadingLine();
        else
            c.Skip(UnreadableNumbersText);
    }
    return c.finish();
}

// Works on the non-blank lines only, since blocks are found by counting lines and a blank one
// would shift them. A new station number is followed by its height line with up to two sights; the
// same number again is followed by one sight and perhaps a description.
bool sokkisha5(TRecorderConverter &c)
{
    // The lines that are not blank, each with its input line.
    QStringList in;
    // Runs parallel to in and gives the input line of each kept one, so that messages name the
    // real position. Past the end lineOf gives -1.
    std::vector<qsizetype> at;
    for (qsizetype k = 0; k < c.input.size(); ++k)
        if (const QString line = c.input.at(k); !line.trimmed().isEmpty()) {
            in << line;
            at.push_back(k);
        }
    const auto lineOf = [&at](qsizetype k) { return k < static_cast<qsizetype>(at.size()) ? at[static_cast<std::size_t>(k)] : -1; };
    Fields f(u' ');
    bool firstStation = true;
    // Takes a sight out of the current fields, with slope, zenith and horizontal angle in three
    // successive fields from slopeField. If the name field is no integer there is no sight, and
    // nothing is reported.
    auto sight = [&](int nameField, int prismField, int slopeField) {
        int n = 0;
        if (!f.integer(nameField, n))
            return;
        c.StartReading();
        c.reading.pointName = QStringLiteral("S") + QString::number(n);
        double hp = 0.0;
        if (!reals(f, {{prismField, &hp}, {slopeField, &c.reading.slopeDistance}, {slopeField + 1, &c.reading.zenith},
                       {slopeField + 2, &c.reading.horizontalReading}})) {
            c.Skip(UnreadableNumbersText);
            return;
        }
        c.reading.prismHeight = hp / 1000.0;
        // A sight that names the station itself is not written. On the first station's line this
        // matters, because fields 3 to 5, read here as measures, are also its E, N and Q.
        if (c.reading.pointName != c.station.name)
            c.WriteReadingLine();
    };
    for (qsizetype i = 0; i < in.size(); ++i) {
        c.step(static_cast<int>(lineOf(i)));
        f.set(in.at(i));
        int n = 0;
        if (!f.integer(0, n)) {
            c.Skip(UnrecognisedLineText);
            continue;
        }
        const QString name = QStringLiteral("S") + QString::number(n);
        if (name != c.station.name) {
            c.StartStation();
            c.station.name = name;
            c.At(lineOf(++i));
            f.set(lineAt(in, i));
            double h = 0.0;
            bool ok = f.real(0, h);
            // Only the first station has coordinates on its height line, in the order E, N, Q. The
            // flag is cleared even when that line fails, so a later station is never asked for
            // them.
            if (firstStation)
                ok = ok && reals(f, {{3, &c.station.E}, {4, &c.station.N}, {5, &c.station.Q}});
            firstStation = false;
            if (ok) {
                c.station.instrumentHeight = h / 1000.0;
                c.WriteStationLine();
            } else
                c.Skip(UnreadableNumbersText);
            sight(2, 1, 3);
            // In the second sight the name comes before the prism height, the reverse of the first
            // one.
            sight(6, 7, 8);
        } else {
            c.At(lineOf(++i));
            f.set(lineAt(in, i));
            c.StartReading();
            int p = 0;
            double hp = 0.0;
            const bool ok = f.integer(0, p)
                            && reals(f, {{1, &hp}, {2, &c.reading.slopeDistance}, {3, &c.reading.zenith}, {4, &c.reading.horizontalReading}});
            c.reading.pointName = QString::number(p);
            c.reading.prismHeight = hp / 1000.0;
            // Looks one line ahead without moving i. A line that starts with an integer is the
            // next block; anything else is this sight's description.
            Fields next(u' ');
            next.set(lineAt(in, i + 1));
            int dummy = 0;
            if (i + 1 < in.size() && !next.integer(0, dummy)) {
                // The failure is reported here while still at the sight's line; the Skip below
                // then covers the description line.
                if (!ok)
                    c.Skip(UnreadableNumbersText);
                c.At(lineOf(++i));
                c.reading.description = lineAt(in, i).toUpper().trimmed();
                // The description is already in capitals, so "pf" counts too. Point 12 then
                // becomes "PF12" with code 2.
                if (c.reading.description.startsWith(QLatin1String("PF"))) {
                    c.reading.pointName.prepend(QStringLiteral("PF"));
                    c.reading.code = 2;
                }
            }
            if (ok)
                c.WriteReadingLine();
            else
                c.Skip(UnreadableNumbersText);
        }
    }
    return c.finish();
}

} // namespace survey::recorders
