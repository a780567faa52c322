// The recorder formats other than Leica/Wild GSI: the model's parser, by family in core/recorders/.
#include "survey/core/RecorderImport.h"
#include "survey/core/recorders/Fields.h"
#include "survey/core/recorders/Parsers.h"

#include <algorithm>

namespace survey {

namespace recorders {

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
            c.StartStation();
            if (!f.real(3, c.station.instrumentHeight))
                continue;
            c.station.name = f.text(1);
            c.station.comment = f.text(2);
            c.WriteStationLine();
        } else if (key == QLatin1String("P|") || key == QLatin1String("R|")) {
            c.StartReading();
            double a = 0, b = 0;
            if (!reals(f, {{3, &c.reading.prismHeight}, {4, &c.reading.horizontalReading}, {5, &a}, {6, &b}}))
                continue;
            c.reading.pointName = f.text(1);
            c.reading.description = f.text(2);
            if (key == QLatin1String("P|")) {
                c.reading.zenith = a;
                c.reading.slopeDistance = b;
            } else if (a > 0.001)
                slopeFromHdDh(c, a, b);
            c.WriteReadingLine();
        }
    }
    return c.finish();
}

bool zeiss50(TRecorderConverter &c)
{
    Fields f(u',');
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
            if (f.real(5, c.station.instrumentHeight))
                c.WriteStationLine();
        }
        c.StartReading();
        if (!reals(f, {{2, &c.reading.horizontalReading}, {3, &c.reading.zenith}, {4, &c.reading.slopeDistance},
                       {6, &c.reading.prismHeight}}))
            continue;
        c.reading.pointName = f.text(1);
        c.reading.description = f.text(7);
        c.WriteReadingLine();
    }
    return c.finish();
}

bool galileoSiscam(TRecorderConverter &c)
{
    Fields f(u'=');
    int state = 0;
    TRecorderLines::Reader lines(c.input);
    for (qsizetype i = 0; i < c.input.size(); ++i) {
        c.step(static_cast<int>(i));
        const QString line = lines.line(i);
        f.set(line);
        if (state == 0 && line.contains(QLatin1String("STAZ."))) {
            c.StartStation();
            c.station.name = line.trimmed().mid(5).trimmed();
            state = 1;
        } else if (state == 1 && line.contains(QLatin1String("M1:"))) {
            c.station.instrumentHeight = textNumber(line.trimmed().mid(3));
            c.WriteStationLine();
            state = 0;
        } else if (f.text(0) == QLatin1String("CODICE")) {
            c.StartReading();
            const QString v = f.text(1);
            c.reading.prismHeight = textNumber(v.mid(1, 5));
            c.reading.pointName = v.mid(6).trimmed();
            state = 2;
        } else if (state == 2 && f.text(0) == QLatin1String("VA")) {
            auto angle = [](QString t) {
                t.chop(2);
                if (t.size() >= 8)
                    t.remove(7, 1);
                return textNumber(t);
            };
            c.reading.zenith = angle(f.text(1));
            c.reading.horizontalReading = angle(f.text(2));
            c.reading.slopeDistance = textNumber(f.text(3));
            c.WriteReadingLine();
            state = 0;
        }
    }
    return c.finish();
}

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
        c.step(static_cast<int>(at));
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
            if (k.state == 1)
                c.station.instrumentHeight = LengthToMetre(textNumber(value), heights);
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

bool zeissRec500(TRecorderConverter &c)
{
    Fields f(u' ');
    bool any = false;
    TRecorderLines::Reader lines(c.input);
    for (qsizetype i = 0; i < c.input.size(); ++i) {
        c.step(static_cast<int>(i));
        f.set(lines.line(i));
        int q = -1;
        for (int j = 1; j < f.count(); ++j)
            if (f.text(j).toUpper() == QLatin1String("HD")) {
                q = j;
                break;
            }
        if (q < 0)
            continue;
        const QString name = f.text(1).toUpper().trimmed();
        if (!any || name != c.station.name) {
            any = true;
            c.StartStation();
            c.station.name = name;
            c.WriteStationLine();
        }
        c.StartReading();
        double hd = 0, dh = 0;
        if (f.text(q + 2).toUpper() != QLatin1String("HZ") || f.text(q + 4).toUpper() != QLatin1String("H"))
            continue;
        if (!reals(f, {{q + 1, &hd}, {q + 3, &c.reading.horizontalReading}, {q + 5, &dh}}) || std::abs(hd) < 0.01)
            continue;
        c.reading.pointName = f.text(2);
        c.reading.description = f.text(q + 6);
        slopeFromHdDh(c, hd, dh);
        c.WriteReadingLine();
    }
    return c.finish();
}

bool wildTc1600(TRecorderConverter &c)
{
    bool numeric = false;
    int stationNumber = 0;
    int counter = 0;
    int sighted = 0;
    int flag = 0;
    double prism = 0.0;
    for (qsizetype li = 0; li < c.input.size(); ++li) {
        c.step(static_cast<int>(li));
        std::vector<TGsiWord> words;
        for (const QString &w : c.input.at(li).split(u' ', Qt::SkipEmptyParts))
            words.push_back(SplitGsiWord(w));
        if (words.empty() || words[0].index != QLatin1String("11"))
            continue;
        if (words.size() > 5 && words[5].index == QLatin1String("71")) {
            const QString remark = words[5].word.mid(7).trimmed();
            const int h = remark.mid(0, 2).toInt();
            const int st = remark.mid(2, 2).toInt();
            sighted = remark.mid(4, 2).toInt();
            flag = remark.mid(6, 1).toInt();
            const int g = remark.mid(7, 1).toInt();
            if (flag == 1)
                numeric = true;
            if (remark.size() >= 8)
                prism = g + 2.15;
            if (st >= 1) {
                stationNumber = st;
                c.StartStation();
                c.station.name = numeric ? QString::number(st * 100) : QStringLiteral("S") + QString::number(st);
                c.station.instrumentHeight = h / 100.0 + 1.0;
                c.WriteStationLine();
                counter = 0;
            }
        }
        ++counter;
        c.StartReading();
        c.reading.prismHeight = prism;
        double hd = 0.0;
        for (const TGsiWord &w : words) {
            const QString &i = w.index;
            if (i == QLatin1String("11")) {
                if (sighted > 0) {
                    c.reading.pointName = numeric ? QString::number(sighted * 100) : QStringLiteral("S") + QString::number(sighted);
                    --counter;
                } else if (flag == 9) {
                    c.reading.pointName = QStringLiteral("PF") + QString::number(GsiInteger(w.value));
                    --counter;
                } else if (numeric)
                    c.reading.pointName = QString::number(stationNumber * 100 + counter);
                else
                    c.reading.pointName = QString::number(GsiInteger(w.value));
            } else if (i == QLatin1String("21"))
                c.reading.horizontalReading = GsiAngle(w);
            else if (i == QLatin1String("22"))
                c.reading.zenith = GsiAngle(w);
            else if (i == QLatin1String("31"))
                c.reading.slopeDistance = GsiLength(w);
            else if (i == QLatin1String("32")) {
                hd = GsiLength(w);
                slopeFromHd(c, hd);
            } else if (i == QLatin1String("33")) {
                if (hd > 0.001)
                    slopeFromHdDh(c, hd, GsiLength(w));
                else
                    c.reading.zenith = 100.0;
            } else if (i == QLatin1String("87")) {
                prism = GsiLength(w);
                c.reading.prismHeight = prism;
            }
        }
        c.WriteReadingLine();
    }
    return c.finish();
}

bool psion1(TRecorderConverter &c)
{
    const TRecorderLines &in = c.input;
    qsizetype i = 0;
    while (i < in.size() && in.at(i).trimmed().isEmpty())
        ++i;
    bool anyStation = false;
    auto word = [&](qsizetype at) { return lineAt(in, at).split(u' ', Qt::SkipEmptyParts).value(0); };
    auto number = [](const QString &text, double &v) {
        Fields f(u' ');
        f.set(text);
        return f.real(0, v);
    };
    while (i < in.size()) {
        c.step(static_cast<int>(i));
        const QString name = word(i).toUpper();
        if (!anyStation || name != c.station.name) {
            anyStation = true;
            c.StartStation();
            c.station.name = name;
            if (number(word(i + 1), c.station.instrumentHeight))
                c.WriteStationLine();
        }
        c.StartReading();
        c.reading.pointName = word(i + 3).toUpper();
        c.reading.description = word(i + 7);
        if (number(word(i + 2), c.reading.prismHeight) && number(word(i + 4), c.reading.slopeDistance)
            && number(word(i + 5), c.reading.horizontalReading) && number(word(i + 6), c.reading.zenith))
            c.WriteReadingLine();
        i += i + 9 >= in.size() - 1 ? 9 : 10;
    }
    return c.finish();
}

} // namespace recorders

bool ConvertRecorderFormat(TRecorderConverter &c, int model)
{
    using namespace recorders;
    const auto run = [&](bool (*parser)(TRecorderConverter &)) {
        c.begin(model);
        return parser(c);
    };
    switch (model) {
    case 1: return run(nikonStandard);
    case 2: return run(memotop1);
    case 3: return run([](TRecorderConverter &x) { return sokkisha1(x, false); });
    case 4: return run(sokkiaSdr);
    case 5: return run(geodimeter);
    case 6: return run(topconMm2);
    case 7: return run(nikonGeo);
    case 8: return run(nikonPre);
    case 9: return run([](TRecorderConverter &x) { return sokkisha1(x, true); });
    case 10: return run(zeiss50);
    case 11: return run(nikonDtm400);
    case 12: return run(memotopGts700);
    case 13: return run(galileoSiscam);
    case 15: return run(sokkisha3);
    case 16: return run(wildTc1600);
    case 17: return run(topconScr);
    case 18: return run(sokkisha4);
    case 19: return run(sokkisha5);
    case 20: return run(nikonRaw);
    case 21: return run(zeissRec500);
    case 22: return run(psion1);
    case 23: return run(pentaxR325);
    case 24: return run(pentaxPcs215);
    default: return false;
    }
}

} // namespace survey
