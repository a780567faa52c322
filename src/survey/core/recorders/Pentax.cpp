// The PENTAX recorders: the R-325 keyword files and the PCS-215 records.
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

namespace survey::recorders {

namespace {

// PENTAX numbers: digits and '.' only, leading zeros dropped, signs ignored.
bool pentaxNumber(const QString &text, double &v)
{
    QString s;
    for (QChar ch : text)
        if (ch.isDigit() || ch == u'.')
            s += ch;
    qsizetype z = 0;
    while (z < s.size() && s.at(z) == u'0')
        ++z;
    s = s.mid(z);
    if (s.startsWith(u'.'))
        s.prepend(u'0');
    v = textNumber(s);
    return true;
}

QString digitsOf(const QString &text)
{
    QString s;
    for (QChar ch : text)
        if (ch.isDigit())
            s += ch;
    return s;
}

} // namespace

bool pentaxR325(TRecorderConverter &c)
{
    Fields f(u':');
    Keywords k{c};
    TRecorderLines::Reader lines(c.input);
    for (qsizetype i = 0; i < c.input.size(); ++i) {
        c.step(static_cast<int>(i));
        f.set(lines.line(i));
        QString key;
        for (QChar ch : f.text(0))
            if (!ch.isDigit())
                key += ch;
        key = key.toUpper().trimmed();
        double v = 0.0;
        pentaxNumber(f.text(1), v);
        if (key == QLatin1String("STA")) {
            k.station();
            c.station.name = digitsOf(f.text(1));
        } else if (key == QLatin1String("INH") && k.state == 1)
            c.station.instrumentHeight = v;
        else if (key == QLatin1String("STC") && k.state == 1)
            c.station.comment = f.text(1);
        else if (key == QLatin1String("PPD")) {
            k.reading();
            c.reading.pointName = digitsOf(f.text(1));
        } else if (k.state == 2) {
            if (key == QLatin1String("PFH"))
                c.reading.prismHeight = v;
            else if (key == QLatin1String("RTH"))
                c.reading.horizontalReading = v;
            else if (key == QLatin1String("RTV"))
                c.reading.zenith = v;
            else if (key == QLatin1String("RTD"))
                c.reading.slopeDistance = v;
            else if (key == QLatin1String("PPC"))
                c.reading.description = f.text(1);
        }
    }
    k.finish();
    return c.finish();
}

bool pentaxPcs215(TRecorderConverter &c)
{
    Fields f(u' ');
    bool any = false;
    TRecorderLines::Reader lines(c.input);
    for (qsizetype i = 0; i < c.input.size(); ++i) {
        c.step(static_cast<int>(i));
        f.set(lines.line(i));
        if (f.count() == 0)
            continue;
        const QString name = f.text(0).toUpper().trimmed();
        if (!any || name != c.station.name) {
            any = true;
            c.StartStation();
            c.station.name = name;
            if (f.real(3, c.station.instrumentHeight))
                c.WriteStationLine();
        }
        c.StartReading();
        double h0 = 0, hd = 0;
        if (!reals(f, {{6, &c.reading.horizontalReading}, {4, &c.reading.prismHeight}, {5, &h0}, {7, &hd}}))
            continue;
        c.reading.pointName = f.text(1);
        c.reading.description = f.text(8);
        const double x = c.station.instrumentHeight - c.reading.prismHeight + h0;
        c.reading.slopeDistance = std::sqrt(hd * hd + x * x);
        c.reading.zenith = hd > 0.001 ? 100.0 - std::atan(x / hd) * 200.0 / kPi : 100.0;
        c.WriteReadingLine();
    }
    return c.finish();
}

} // namespace survey::recorders
