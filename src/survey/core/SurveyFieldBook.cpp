/*
 * Turns station and reading records into field book lines and back. On the way out, texts pass
 * through FieldBookText, so a name or comment cannot add a separator and shift the fields behind
 * it. On the way in, the parser splits a line, FieldBookLineKind tells its kind, and the reader
 * for that kind takes the fields from the same parser. Both directions go by field position, so
 * the order written and the order read must change together.
 */
#include "survey/core/SurveyFieldBook.h"

#include "foundation/core/mie_routine.h"
#include "foundation/core/mparser.h"

namespace survey {

using foundation::TmParser;
using foundation::TSurveyReading;
using foundation::TSurveyStation;

namespace {

QString fixed(double value, int decimals)
{
    return foundation::FloatToTextN(decimals, value);
}

} // namespace

TSurveyStation FieldBookStationDefaults()
{
    TSurveyStation s;
    s.temperature = 20.0;
    s.pressure = 760.0;
    return s;
}

TSurveyReading FieldBookReadingDefaults()
{
    TSurveyReading r;
    r.zenith = 100.0;
    r.code = 0;
    return r;
}

QString FieldBookText(const QString &text)
{
    QString out = text.left(255);
    out.replace(u'|', u' ');
    return out;
}

QString FieldBookStationLine(const TSurveyStation &s)
{
    QString line = QStringLiteral("1|") + FieldBookText(s.name) + u'|';
    for (double v : {s.instrumentHeight, s.temperature, s.pressure, s.E, s.N, s.Q})
        line += fixed(v, 3) + u'|';
    line += fixed(s.azimuth, 5) + u'|';
    line += FieldBookText(s.comment);
    return line;
}

QString FieldBookReadingLine(const TSurveyReading &r)
{
    return QStringLiteral("2|") + FieldBookText(r.pointName) + u'|' + fixed(r.horizontalReading, 5) + u'|'
           + fixed(r.zenith, 5) + u'|' + fixed(r.slopeDistance, 3) + u'|' + fixed(r.prismHeight, 3) + u'|'
           + QString::number(r.code) + u'|' + FieldBookText(r.description) + u'|';
}

QString TacheometerStationLine(const QString &name, double instrumentHeight)
{
    // The fixed tail fills fields 3 to 8 in the order ReadFieldBookStation takes them:
    // temperature, pressure, then E, N, Q and azimuth at 0.
    return QStringLiteral("1|") + FieldBookText(name) + u'|' + fixed(instrumentHeight, 3)
           + QStringLiteral("|20|760|0.000|0.00|0.00|0.00|");
}

int FieldBookLineKind(const TmParser &parser)
{
    std::int32_t kind = 0;
    if (!parser.FieldInt(0, kind))
        return 0;
    return kind;
}

bool ReadFieldBookStation(const TmParser &p, TSurveyStation &s)
{
    double v[7];
    for (int i = 0; i < 7; ++i)
        if (!p.FieldFloat(2 + i, v[i]))
            return false;
    s.name = p.FieldText(1).left(255);
    s.instrumentHeight = v[0];
    s.temperature = v[1];
    s.pressure = v[2];
    s.E = v[3];
    s.N = v[4];
    s.Q = v[5];
    s.azimuth = v[6];
    s.comment = p.FieldText(9).left(255);
    return true;
}

// The numbers are read into locals before r is touched, so a line that fails leaves the caller's
// record as it was. With lastCode 5, code 7 becomes 0 and code 5 stays.
bool ReadFieldBookReading(const TmParser &p, int lastCode, TSurveyReading &r)
{
    double v[4];
    for (int i = 0; i < 4; ++i)
        if (!p.FieldFloat(2 + i, v[i]))
            return false;
    std::int32_t code = 0;
    if (!p.FieldInt(6, code))
        return false;
    r.pointName = p.FieldText(1).left(255);
    r.horizontalReading = v[0];
    r.zenith = v[1];
    r.slopeDistance = v[2];
    r.prismHeight = v[3];
    r.code = code > lastCode ? 0 : code;
    const QString description = p.FieldText(7).trimmed();
    if (!description.isEmpty())
        r.description = description.left(255);
    return true;
}

} // namespace survey
