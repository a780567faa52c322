// The Topcon recorders: the MM-2 records and the SCR token stream.
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

#include <algorithm>

namespace survey::recorders {

namespace {

// SCR: tagged tokens over the whole text.
qint64 signedInteger(QStringView text)
{
    QStringView t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'+') || t.startsWith(u'-')) {
        negative = t.startsWith(u'-');
        t = t.mid(1);
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return 0;
    return negative ? -v : v;
}

// The joined frames of an SCR stream. When every character fits Latin-1 they are read a
// window at a time (ScrStream), the part before the token being read let go; otherwise they
// are joined into one text (ScrUtf16).
class ScrStream
{
public:
    ScrStream(const TRecorderLines &input, bool framed, qsizetype total) : m_input(input), m_lines(input), m_framed(framed), m_total(total) {}
    qsizetype size() const { return m_total; }
    QChar at(qsizetype i)
    {
        fill(i + 1);
        return QChar(static_cast<uchar>(m_buf.at(i - m_base)));
    }
    qsizetype indexOf(char ch, qsizetype from)
    {
        for (;;) {
            const qsizetype k = m_buf.indexOf(ch, from - m_base);
            if (k >= 0)
                return m_base + k;
            from = std::max(from, m_base + m_buf.size());
            if (!more())
                return -1;
        }
    }
    qsizetype indexOf(const char *pair, qsizetype from)
    {
        for (;;) {
            const qsizetype k = m_buf.indexOf(pair, from - m_base);
            if (k >= 0)
                return m_base + k;
            from = std::max(from, m_base + m_buf.size() - 1);
            if (!more())
                return -1;
        }
    }
    QString mid(qsizetype from, qsizetype n)
    {
        fill(from + n);
        return QString::fromLatin1(m_buf.constData() + (from - m_base), n);
    }
    // Nothing before `position` is read again.
    void release(qsizetype position)
    {
        if (position - m_base > 65536) {
            m_buf.remove(0, position - m_base);
            m_base = position;
        }
    }

private:
    void fill(qsizetype end)
    {
        while (m_base + m_buf.size() < end && more()) {
        }
    }
    // Appends the next frame; false at the end of the input.
    bool more()
    {
        while (m_next < m_input.size()) {
            QStringView t = QStringView(m_lines.line(m_next++)).trimmed();
            if (t.isEmpty())
                continue;
            if (m_framed)
                t.chop(4);
            const qsizetype at = m_buf.size();
            m_buf.resize(at + t.size());
            char *d = m_buf.data() + at;
            for (qsizetype k = 0; k < t.size(); ++k)
                d[k] = static_cast<char>(t[k].unicode());
            return true;
        }
        return false;
    }
    const TRecorderLines &m_input;
    TRecorderLines::Reader m_lines;
    bool m_framed;
    qsizetype m_total;
    qsizetype m_next = 0;
    qsizetype m_base = 0; // position of m_buf's first byte in the joined text
    QByteArray m_buf;
};

struct ScrUtf16 {
    const QString &t;
    qsizetype size() const { return t.size(); }
    QChar at(qsizetype i) const { return t.at(i); }
    qsizetype indexOf(char ch, qsizetype from) const { return t.indexOf(QLatin1Char(ch), from); }
    qsizetype indexOf(const char *s, qsizetype from) const { return t.indexOf(QLatin1String(s), from); }
    QString mid(qsizetype from, qsizetype n) const { return t.mid(from, n); }
    void release(qsizetype) const {}
};

// The input line holding a position of the joined frames (counted from 0).
qsizetype scrLineOf(const TRecorderLines &input, bool framed, qsizetype position)
{
    TRecorderLines::Reader lines(input);
    qsizetype at = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QStringView t = QStringView(lines.line(i)).trimmed();
        if (t.isEmpty())
            continue;
        at += framed ? std::max<qsizetype>(0, t.size() - 4) : t.size();
        if (position < at)
            return i;
    }
    return std::max<qsizetype>(0, input.size() - 1);
}

template<typename Text>
bool topconScrTokens(TRecorderConverter &c, bool framed, Text &&scan, Text &&text)
{
    // Heights are written in the unit of the distances: the letter after the first
    // measurement's distance (f feet, else metres).
    TLengthUnit heights = TLengthUnit::Metre;
    for (qsizetype m = scan.indexOf("_ ", 0); m >= 0 && m + 3 < scan.size(); m = scan.indexOf("_ ", m + 2)) {
        scan.release(m);
        const QChar mode = scan.at(m + 2);
        if (mode != u'?' && mode != u'R')
            continue;
        qsizetype l = m + 3;
        while (l < scan.size() && !scan.at(l).isLetter())
            ++l;
        if (l < scan.size() && scan.at(l) == u'f')
            heights = TLengthUnit::Foot;
        break;
    }
    Keywords k{c};
    // Where each input line's text starts in the joined frames, to say which line a tag is on.
    std::vector<qsizetype> starts;
    {
        starts.reserve(static_cast<std::size_t>(c.input.size()));
        TRecorderLines::Reader lines(c.input);
        qsizetype joined = 0;
        for (qsizetype i = 0; i < c.input.size(); ++i) {
            starts.push_back(joined);
            const QStringView t = QStringView(lines.line(i)).trimmed();
            if (!t.isEmpty())
                joined += framed ? std::max<qsizetype>(0, t.size() - 4) : t.size();
        }
    }
    const auto lineOf = [&starts](qsizetype position) {
        const auto after = std::upper_bound(starts.begin(), starts.end(), position);
        return after == starts.begin() ? qsizetype(0) : static_cast<qsizetype>(after - starts.begin()) - 1;
    };
    qsizetype at = text.indexOf('_', 0);
    while (at >= 0 && at + 1 < text.size()) {
        text.release(at);
        const QChar tag = text.at(at + 1);
        qsizetype end;
        if (tag == u'\'')
            end = text.indexOf("_(", at + 2);
        else if (tag == u'(')
            end = text.indexOf("_)", at + 2);
        else
            end = text.indexOf('_', at + 2);
        if (end < 0)
            end = text.size();
        const QString value = text.mid(at + 2, end - at - 2).trimmed();
        c.step(static_cast<int>(lineOf(at)));
        switch (tag.unicode()) {
        case u'\'':
            k.station();
            c.station.name = value;
            break;
        case u'(':
            if (k.state == 1)
                c.station.comment = value;
            break;
        case u')':
            k.height(LengthToMetre(textNumber(value), heights));
            break;
        case u'+':
            k.reading();
            c.reading.pointName = value;
            break;
        case u' ': {
            // A tag with nothing after it (the blanks that pad the last frame) is no measurement.
            if (k.state != 2 || value.isEmpty())
                break;
            const QChar mode = value.isEmpty() ? QChar() : value.at(0);
            if (mode != u'?' && mode != u'R') {
                k.state = 0;
                c.Skip("misura non riconosciuta");
                break;
            }
            // The distance ends at its unit letter (m metres, f feet); the horizontal angle
            // at its unit letter (g gon, d degrees minutes seconds).
            QStringView rest = QStringView(value).mid(1);
            qsizetype m = 0;
            while (m < rest.size() && !rest.at(m).isLetter())
                ++m;
            const QChar lengthUnit = m < rest.size() ? rest.at(m) : QChar(u'm');
            double distance = signedInteger(rest.left(m)) / 1000.0;
            if (lengthUnit == u'f')
                distance = LengthToMetre(distance, TLengthUnit::Foot);
            else if (lengthUnit != u'm') {
                c.RefuseUnit(QStringLiteral("GTS ") + lengthUnit);
                return false;
            }
            rest = m < rest.size() ? rest.mid(m + 1) : QStringView();
            const qsizetype plus = rest.indexOf(u'+');
            const double zenith = static_cast<double>(signedInteger(plus >= 0 ? rest.left(plus) : rest));
            rest = plus >= 0 ? rest.mid(plus) : QStringView();
            qsizetype g = 1;
            while (g < rest.size() && !rest.at(g).isLetter())
                ++g;
            const double azimuth = static_cast<double>(signedInteger(rest.left(g)));
            const QChar angleUnit = g < rest.size() ? rest.at(g) : QChar(u'g');
            if (angleUnit == u'g') {
                c.reading.zenith = zenith / 10000.0;
                c.reading.horizontalReading = azimuth / 10000.0;
            } else if (angleUnit == u'd') {
                const qsizetype line = IsSexagesimal(zenith, TAngleUnit::DegreesMinutesSeconds)
                                               && IsSexagesimal(azimuth, TAngleUnit::DegreesMinutesSeconds)
                                           ? 0
                                           : scrLineOf(c.input, framed, at);
                if (!c.Angle(zenith, TAngleUnit::DegreesMinutesSeconds, line, QStringLiteral("GTS d"), c.reading.zenith)
                    || !c.Angle(azimuth, TAngleUnit::DegreesMinutesSeconds, line, QStringLiteral("GTS d"), c.reading.horizontalReading))
                    return false;
            } else {
                c.RefuseUnit(QStringLiteral("GTS ") + angleUnit);
                return false;
            }
            if (mode == u'R') {
                const double s = std::sin(c.reading.zenith * kPi / 200.0);
                c.reading.slopeDistance = s != 0.0 ? distance / s : distance;
            } else
                c.reading.slopeDistance = distance;
            break;
        }
        case u'*':
            if (k.state == 2)
                c.reading.description = value;
            break;
        case u',':
            if (k.state == 2)
                c.reading.prismHeight = LengthToMetre(textNumber(value), heights);
            break;
        default: break;
        }
        at = end < text.size() ? end : -1;
    }
    k.finish();
    return c.finish();
}

} // namespace

bool topconMm2(TRecorderConverter &c)
{
    Fields f(u'@');
    TRecorderLines::Reader lines(c.input);
    for (qsizetype i = 0; i < c.input.size(); ++i) {
        c.step(static_cast<int>(i));
        QString line = lines.line(i);
        line.replace(u'@', u'a');
        line.replace(QChar(29), u'@');
        f.set(line);
        const QString key = f.text(0);
        if (key == QLatin1String("S|")) {
            if (stationRecord(c, f, 1, 2, 3))
                c.WriteStationLine();
            else
                c.Skip(UnreadableNumbersText);
        } else if (key == QLatin1String("P|") || key == QLatin1String("R|")) {
            double a = 0, b = 0;
            if (!readingRecord(c, f, 1, 2, {{3, &c.reading.prismHeight}, {4, &c.reading.horizontalReading}, {5, &a}, {6, &b}})) {
                c.Skip(UnreadableNumbersText);
                continue;
            }
            if (key == QLatin1String("P|")) {
                c.reading.zenith = a;
                c.reading.slopeDistance = b;
            } else if (a > 0.001)
                slopeFromHdDh(c, a, b);
            c.WriteReadingLine();
        } else
            c.Unused(UnusedRecordText);
    }
    return c.finish();
}

bool topconScr(TRecorderConverter &c)
{
    // Framed blocks end with four digits: the block number (modulo 10) and a check sum. They
    // are cut only when every block carries them, so an unframed stream keeps its last field.
    qsizetype blocks = 0;
    qsizetype total = 0;
    bool framed = true;
    bool latin1 = true;
    TRecorderLines::Reader lines(c.input);
    for (qsizetype i = 0; i < c.input.size(); ++i) {
        const QStringView t = QStringView(lines.line(i)).trimmed();
        if (t.isEmpty())
            continue;
        if (framed) {
            framed = t.size() >= 4 && t.at(t.size() - 4) == QChar(u'0' + static_cast<char16_t>(blocks % 10));
            for (qsizetype k = t.size() - 4; framed && k < t.size(); ++k)
                framed = t.at(k).isDigit();
        }
        for (const QChar ch : t)
            if (ch.unicode() > 0xFF)
                latin1 = false;
        total += t.size();
        ++blocks;
    }
    framed = framed && blocks > 0;
    if (framed)
        total -= 4 * blocks;
    // The text of a frame is kept as sent: a blank before the check sum belongs to the
    // measurement tag "_ " of a point whose value continues in the next frame.
    if (latin1)
        return topconScrTokens(c, framed, ScrStream(c.input, framed, total), ScrStream(c.input, framed, total));
    QString text;
    text.reserve(total);
    for (qsizetype i = 0; i < c.input.size(); ++i) {
        QStringView t = QStringView(lines.line(i)).trimmed();
        if (t.isEmpty())
            continue;
        if (framed)
            t.chop(4);
        text += t;
    }
    return topconScrTokens(c, framed, ScrUtf16{text}, ScrUtf16{text});
}

} // namespace survey::recorders
