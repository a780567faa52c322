// The PENTAX recorders: the R-325 keyword files and the PCS-215 records.
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

#include <QRegularExpression>

namespace survey::recorders {

namespace {

// PENTAX numbers: digits and '.' only, leading zeros dropped, signs ignored.
bool pentaxNumber(const QString &text, double &v)
{
    // Other characters are dropped, not rejected: "-012.50 m" becomes "012.50", and then "12.50"
    // once its leading zeros are gone.
    QString s;
    for (QChar ch : text)
        if (ch.isDigit() || ch == u'.')
            s += ch;
    qsizetype z = 0;
    // Stripping zeros can eat the whole integer part, which the next steps repair: "000.50"
    // becomes ".50" and then "0.50", while "0000" becomes empty and then "0".
    while (z < s.size() && s.at(z) == u'0')
        ++z;
    s = s.mid(z);
    if (s.startsWith(u'.'))
        s.prepend(u'0');
    if (s.isEmpty())
        s = QStringLiteral("0");
    // The digit test is on the original text, because a field with no digits has been turned into
    // "0" above and would otherwise read as zero.
    return readsAsNumber(s, v) && text.contains(QRegularExpression(QStringLiteral("[0-9]")));
}

QString digitsOf(const QString &text)
{
    // Names are reduced to their digits: "P-012" gives "012", leading zeros kept, and a name
    // without digits gives an empty one.
    QString s;
    for (QChar ch : text)
        if (ch.isDigit())
            s += ch;
    return s;
}

} // namespace

bool pentaxR325(TRecorderConverter &c)
{
    InputFields f(c, u':');
    Keywords k{c};
    while (f.next()) {
        QString key;
        // Digits are taken out of the keyword, so a numbered one such as "RTH1" is handled as
        // "RTH".
        for (QChar ch : f.text(0))
            if (!ch.isDigit())
                key += ch;
        key = key.toUpper().trimmed();
        double v = 0.0;
        const bool reads = pentaxNumber(f.text(1), v);
        if (key == QLatin1String("STA")) {
            k.station();
            c.station.name = digitsOf(f.text(1));
        } else if (key == QLatin1String("INH"))
            k.height(v);
        else if (key == QLatin1String("STC") && k.state == 1)
            c.station.comment = f.text(1);
        else if (key == QLatin1String("PPD")) {
            k.reading();
            c.reading.pointName = digitsOf(f.text(1));
        } else if (k.state == 2 && !reads
                   && (key == QLatin1String("PFH") || key == QLatin1String("RTH") || key == QLatin1String("RTV")
                       || key == QLatin1String("RTD"))) {
            // A measure that does not read leaves its reading out.
            k.drop(UnreadableNumbersText);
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
    InputFields f(c, u' ');
    NamedStations stations{c};
    while (f.next()) {
        if (f.count() == 0)
            continue;
        // Every line names its station as well as its point. The station has to be dealt with
        // before the reading, whose geometry below uses the station's instrument height. A null
        // pointer tells starts() that the line has no readable height.
        double height = 0.0;
        if (stations.starts(f.text(0).toUpper().trimmed(), f.real(3, height) ? &height : nullptr))
            c.WriteStationLine();
        double h0 = 0, hd = 0;
        if (!readingRecord(c, f, 1, 8, {{6, &c.reading.horizontalReading}, {4, &c.reading.prismHeight}, {5, &h0}, {7, &hd}})) {
            c.Skip(UnreadableNumbersText);
            continue;
        }
        const double x = c.station.instrumentHeight - c.reading.prismHeight + h0;
        // The slope is the hypotenuse of hd and x, and the zenith follows from their ratio: hd 30
        // and x 40 give a slope of 50 and a zenith of 100 - 59.03 = 40.97 gon. The limit on hd
        // keeps the division away from zero.
        c.reading.slopeDistance = std::sqrt(hd * hd + x * x);
        c.reading.zenith = hd > 0.001 ? 100.0 - std::atan(x / hd) * 200.0 / kPi : 100.0;
        c.WriteReadingLine();
    }
    return c.finish();
}

} // namespace survey::recorders
