/*
 * Turns the fields and numbers of recorder lines into the converter's station and reading. The
 * record helpers start a record, parse its numbers and copy the texts last, so a false return
 * leaves the names unread and the caller to deal with the line. Slope distances come from
 * horizontal ones with zeniths in gon.
 */
#include "survey/core/recorders/Fields.h"

#include "foundation/core/math_topo.h"

namespace survey::recorders {

double textNumber(const QString &text)
{
    double v = 0.0;
    if (!foundation::TryTextToFloat(text.trimmed(), v) || !std::isfinite(v))
        return 0.0;
    return v;
}

bool readsAsNumber(const QString &text, double &v)
{
    v = 0.0;
    double x = 0.0;
    if (!foundation::TryTextToFloat(text.trimmed(), x) || !std::isfinite(x))
        return false;
    v = x;
    return true;
}

bool SameInstrumentHeight(double a, double b)
{
    // Rounding before comparing makes 1.5001 and 1.5004 alike (both 1500), while 1.5004 and 1.5006
    // differ (1500 and 1501).
    return std::llround(a * 1000.0) == std::llround(b * 1000.0);
}

void slopeFromHdDh(TRecorderConverter &c, double hd, double dh)
{
    HdDhToSlope(hd, dh, c.reading.slopeDistance, c.reading.zenith);
}

void slopeFromHd(TRecorderConverter &c, double hd)
{
    // A zenith of 1 gon or less leaves the slope distance as it was, since the sine nears zero
    // there. With hd 100 and zenith 50 the slope is 100 / sin(45°), about 141.42.
    if (c.reading.zenith > 1.0)
        c.reading.slopeDistance = hd / std::sin(c.reading.zenith * kPi / 200.0);
}

void readingToPoint(TRecorderConverter &c, const TSurveyStation &origin, double E, double N, double Q)
{
    foundation::TStationReading r;
    r.stationE = origin.E;
    r.stationN = origin.N;
    r.stationElevation = origin.Q;
    r.instrumentHeight = origin.instrumentHeight;
    r.targetHeight = c.reading.prismHeight;
    foundation::TStationReading out;
    foundation::PointToReading(foundation::TRpoint{E, N, Q}, r, out);
    c.reading.horizontalReading = out.Hz;
    c.reading.zenith = out.zenith;
    c.reading.slopeDistance = out.slopeDistance;
}

bool reals(const Fields &f, std::initializer_list<std::pair<int, double *>> wanted)
{
    // Values wait here until all have read, so a failure changes none of the targets. The list may
    // hold at most 16 pairs.
    double tmp[16];
    int k = 0;
    for (const auto &[index, out] : wanted) {
        (void)out;
        if (!f.real(index, tmp[k++]))
            return false;
    }
    k = 0;
    for (const auto &[index, out] : wanted) {
        (void)index;
        *out = tmp[k++];
    }
    return true;
}

bool stationRecord(TRecorderConverter &c, const Fields &f, int name, int comment, int height)
{
    c.StartStation();
    if (!f.real(height, c.station.instrumentHeight))
        return false;
    c.station.name = f.text(name);
    c.station.comment = f.text(comment);
    return true;
}

bool readingRecord(TRecorderConverter &c, const Fields &f, int name, int description,
                   std::initializer_list<std::pair<int, double *>> values)
{
    c.StartReading();
    if (!reals(f, values))
        return false;
    c.reading.pointName = f.text(name);
    c.reading.description = f.text(description);
    return true;
}

QString lineAt(const QStringList &lines, qsizetype i)
{
    return i >= 0 && i < lines.size() ? lines.at(i) : QString();
}

QString lineAt(const TRecorderLines &lines, qsizetype i)
{
    return lines.at(i);
}

} // namespace survey::recorders
