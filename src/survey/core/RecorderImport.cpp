#include "survey/core/RecorderImport.h"

#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/math_topo.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/textfile.h"
#include "survey/core/SurveyFieldBook.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace survey {

using foundation::TSurveyReading;
using foundation::TSurveyStation;

namespace {

constexpr TRecorderModel models[RecorderModelCount] = {
    {"NIKON - tipo standard (*.FLD)", "*.FLD", "NIKON standard"},
    {"MEMOTOP-1 (*.MMT)", "*.MMT", " MEMOTOP -1- "},
    {"SOKKISHA -1 (*.SRG)", "*.SRG", " SOKKISHA -SRG - "},
    {"SOKKISHA - SDRxx  (*.SDR)", "*.SDR", " SOKKISHA -SDR20 - "},
    {"GEODIMETRO TRIMBLE (*.GEO;*.RIL;*.REC;*.GKS)", "*.GEO;*.RIL;*.REC;*.GKS", " GEODIMETER/GEOTRONICS -1- "},
    {"GEOTOP/MEMOTOP/TOPCON(*.MM2)", "*.MM2", " TOPCON - MEMOTOP - "},
    {"NIKON -Tipo 2 (*.GEO)", "*.GEO", "NIKON -  GEO"},
    {"NIKON -Tipo 3 (*.PRE)", "*.PRE", "NIKON Type 3  (*.PRE) - "},
    {"SOKKISHA-R(*.SRG)", "*.SRG", " SOKKISHA R -SRG - "},
    {"ZEISS 50 (*.DAT)", "*.DAT", " ZEISS 50 - "},
    {"NIKON DTM400 (*.400)", "*.400", " NIKON DTM 400  - "},
    {"MEMOTOP GTS - 700 (*.gt7)", "*.gt7", " Memotop GTS - 700"},
    {"NIKON - GALILEO SISCAM (*.FLD)", "*.fld", " NIKON GALILEO SISCAM "},
    {"LEICA - WILD (*.WLD; *.GSI;*.TXT)", "*.wld;*.gsi;*.txt", " LEICA WILD Type1 - "},
    {"SOKKISHA -3-  (*.DAT)", "*.DAT", " SOKKISHA - 3"},
    {"WILD TC 1600 (*.DAT)", "*.DAT", " WILD TC 1600  - "},
    {"GEOTOP/TOPCON/MEMOTOP (*.SCR)", "*.SCR", " MEMOTOP/GEOTOP/TOPCON (*.SCR) "},
    {"SOKKISHA-4-(*.DAT)", "*.DAT", " SOKKISHA 4 -DAT - "},
    {"SOKKISHA-5-(*.DAT)", "*.DAT", " SOKKISHA - 5"},
    {"NIKON Raw Format DTM 5xxx (*.*)", "*.*", " NIKON Raw Version 2 (DTM 5xx) "},
    {"ZEISS REC500 (*.*)", "*.*", " ZEISS REC500 - "},
    {"PSION (1)  (*.*)", "*.*", " PSION - 1"},
    {"PENTAX R - 325 (*.*)", "*.*", "PENTAX R - 325"},
    {"PENTAX PCS-215  (*.ODB)", "*.ODB", " - PENTAX PCS-215 - "},
};

constexpr double kPi = 3.14159265358979323846;

QString stripLeading(const QString &text, const QString &chars)
{
    qsizetype i = 0;
    while (i < text.size() && chars.contains(text.at(i)))
        ++i;
    return text.mid(i);
}

// The value with its first character (the sign position) replaced by '0'.
QString unsigned0(const QString &value)
{
    if (value.isEmpty())
        return value;
    return QStringLiteral("0") + value.mid(1);
}

} // namespace

const TRecorderModel *RecorderModel(int number)
{
    if (number < 1 || number > RecorderModelCount)
        return nullptr;
    return &models[number - 1];
}

QString RecorderFileFilter()
{
    return QStringLiteral(
        "NIKON - tipo standard (*.FLD)|*.FLD|MEMOTOP-1 (*.MMT)|*.MMT|SOKKISHA -1 (*.SRG)|*.SRG|SOKKISHA - SDRxx  "
        "(*.SDR)|*.SDR|TRIMBLE GEODIMETRO (*.GEO;*.RIL;*:REC;*.GKS)|*.GEO;*.RIL;*.REC;*.GKS|GEOTOP/MEMOTOP/"
        "TOPCON(*.MM2)|*.MM2|NIKON - Tipo 2 (*.GEO)|*.GEO|NIKON - Tipo 3 (*.PRE)|*.PRE|SOKKISHA-R(*.SRG)|*.SRG|ZEISS "
        "50 (*.DAT)|*.DAT|NIKON DTM400|*.400|MEMOTOP GTS - 700 |*.gt7|NIKON - GALILEO SISCAM|*.fld|LEICA WILD (*.WLD; "
        "*.GSI;*.TXT)|*.wld;*.gsi;*.txt|SOKKISHA -3-  (*.DAT)|*.DAT|WILD TC 1600 (*.DAT)|*.DAT|GEOTOP/TOPCON/MEMOTOP "
        "(*.SCR)|*.SCR|SOKKISHA-4-(*.DAT)|*.DAT|SOKKISHA-5-(*.DAT)|*.DAT|NIKON Raw Format DTM 5xxx|*.*|ZEISS "
        "REC500|*.*|PSION (1)|*.*|PENTAX R - 325|*.*|PENTAX PCS-215 |*.ODB");
}

QStringList RecorderInputLines(const QByteArray &bytes)
{
    // One pass over the bytes: each line's blanks and control characters at both ends are
    // left out and its bytes decoded straight into its own string, so no copy of the whole
    // text is made. Zero bytes are dropped wherever they stand (also between CR and LF).
    static const std::array<char16_t, 32> high = [] {
        QByteArray b(32, '\0');
        for (int i = 0; i < 32; ++i)
            b[i] = static_cast<char>(0x80 + i);
        const QString d = platform::decode1252(b);
        std::array<char16_t, 32> t{};
        for (int i = 0; i < 32; ++i)
            t[static_cast<std::size_t>(i)] = d.at(i).unicode();
        return t;
    }();
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    QStringList lines;
    lines.reserve(std::count(bytes.begin(), bytes.end(), '\n') + 1);
    qsizetype start = 0;
    auto add = [&](qsizetype from, qsizetype to) {
        while (from < to && p[from] <= ' ')
            ++from;
        while (to > from && p[to - 1] <= ' ')
            --to;
        QString line(to - from, Qt::Uninitialized);
        QChar *d = line.data();
        qsizetype k = 0;
        for (qsizetype i = from; i < to; ++i) {
            const unsigned char b = p[i];
            if (b == 0)
                continue;
            d[k++] = QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
        }
        if (k != to - from)
            line.truncate(k);
        lines.append(std::move(line));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b != '\r' && b != '\n')
            continue;
        add(start, i);
        if (b == '\r') {
            qsizetype j = i + 1;
            while (j < n && p[j] == 0)
                ++j;
            if (j < n && p[j] == '\n')
                i = j;
        }
        start = i + 1;
    }
    // A last line without its end counts unless only zero bytes are left.
    qsizetype rest = start;
    while (rest < n && p[rest] == 0)
        ++rest;
    if (rest < n)
        add(start, n);
    return lines;
}

QString CleanPointName(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() >= 3 && t.startsWith(QLatin1String("PF")))
        return t;
    if (t.size() >= 4 && t.mid(1, 2) == QLatin1String("PF"))
        return t.mid(1);
    QString out = t;
    for (QChar &c : out)
        if (!(c >= u'0' && c <= u'9'))
            c = u' ';
    return out.trimmed();
}

namespace {

// GSI words seen in place, without copies.
struct GsiWordView {
    QStringView index;
    int unit = -1;
    QStringView value;
    QStringView word;
};

GsiWordView splitWordView(QStringView word, bool stripStar)
{
    GsiWordView w;
    w.word = stripStar && word.startsWith(u'*') ? word.mid(1) : word;
    w.index = w.word.left(2);
    if (w.word.size() >= 6 && w.word.at(5).isDigit())
        w.unit = w.word.at(5).digitValue();
    w.value = w.word.size() > 6 ? w.word.mid(6) : QStringView();
    return w;
}

// The value after its sign position, without the leading characters given.
QStringView afterSign(QStringView value, bool dashes)
{
    qsizetype i = 1;
    while (i < value.size() && (value.at(i) == u'0' || (dashes && value.at(i) == u'-')))
        ++i;
    return i < value.size() ? value.mid(i) : QStringView();
}

qint64 gsiIntegerV(QStringView value)
{
    if (value.isEmpty())
        return 0;
    const bool negative = value.at(0) == u'-';
    const QStringView digits = afterSign(value, false);
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    if (!ok)
        return 0;
    return negative ? -v : v;
}

QString gsiTextV(QStringView value, bool dashes = false)
{
    if (value.isEmpty())
        return QString();
    return afterSign(value, dashes).trimmed().toString();
}

double gsiAngleV(const GsiWordView &w)
{
    const qint64 v = gsiIntegerV(w.value);
    switch (w.unit) {
    case 3: // decimal degrees
        return v / 100000.0 * 400.0 / 360.0;
    case 4: { // degrees, minutes, seconds and tenths: DDDMMSSs
        const qint64 a = v < 0 ? -v : v;
        const double seconds = (a % 1000) / 10.0;
        const qint64 minutes = (a / 1000) % 100;
        const qint64 degrees = a / 100000;
        const double deg = degrees + minutes / 60.0 + seconds / 3600.0;
        return (v < 0 ? -deg : deg) * 400.0 / 360.0;
    }
    case 5: // mil of 6400
        return v / 10000.0 * 400.0 / 6400.0;
    default: // gon
        return v / 100000.0;
    }
}

double gsiLengthV(const GsiWordView &w)
{
    const qint64 v = gsiIntegerV(w.value);
    switch (w.unit) {
    case 1: return v / 1000.0 * 0.3048;
    case 6: return v / 10000.0;
    case 7: return v / 10000.0 * 0.3048;
    case 8: return v / 100000.0;
    default: return v / 1000.0;
    }
}

GsiWordView viewOf(const TGsiWord &w)
{
    GsiWordView v;
    v.index = w.index;
    v.unit = w.unit;
    v.value = w.value;
    v.word = w.word;
    return v;
}

} // namespace

qint64 GsiInteger(const QString &value)
{
    return gsiIntegerV(value);
}

QString GsiText(const QString &value)
{
    return gsiTextV(value);
}

QString GsiRemark(const QString &value)
{
    return gsiTextV(value, true);
}

TGsiWord SplitGsiWord(const QString &word, bool stripStar)
{
    const GsiWordView v = splitWordView(word, stripStar);
    TGsiWord w;
    w.word = v.word.toString();
    w.index = v.index.toString();
    w.unit = v.unit;
    w.value = v.value.toString();
    return w;
}

double GsiAngle(const TGsiWord &w)
{
    return gsiAngleV(viewOf(w));
}

double GsiLength(const TGsiWord &w)
{
    return gsiLengthV(viewOf(w));
}

double AngleToGon(double value, TAngleUnit unit)
{
    const auto dotDms = [](double v) {
        const double a = std::abs(v);
        const double d = std::floor(a + 1e-12);
        const double r = (a - d) * 100.0;
        const double m = std::floor(r + 1e-9);
        const double s = std::max(0.0, (r - m) * 100.0);
        const double deg = d + m / 60.0 + s / 3600.0;
        return v < 0 ? -deg : deg;
    };
    switch (unit) {
    case TAngleUnit::Gon: return value;
    case TAngleUnit::DecimalDegrees: return value * 400.0 / 360.0;
    case TAngleUnit::DegreesDotMinutesSeconds: return dotDms(value) * 400.0 / 360.0;
    case TAngleUnit::DegreesMinutesSeconds: return dotDms(value / 10000.0) * 400.0 / 360.0;
    case TAngleUnit::Mil: return value * 400.0 / 6400.0;
    }
    return value;
}

double LengthToMetre(double value, TLengthUnit unit)
{
    switch (unit) {
    case TLengthUnit::Metre: return value;
    case TLengthUnit::Foot: return value * 0.3048;
    case TLengthUnit::UsFoot: return value * 1200.0 / 3937.0;
    }
    return value;
}

void HdDhToSlope(double hd, double dh, double &slope, double &zenith)
{
    slope = std::sqrt(hd * hd + dh * dh);
    zenith = 100.0 - std::atan(dh / hd) * 200.0 / kPi;
}

void FaceTwoReduction(double &azimuth, double &zenith)
{
    if (zenith > 200.01) {
        zenith = 400.0 - zenith;
        azimuth = azimuth > 200.0 ? azimuth - 200.0 : azimuth + 200.0;
    }
}

// --- record machinery -----------------------------------------------------------------------

void TRecorderConverter::StartStation()
{
    station = FieldBookStationDefaults();
}

void TRecorderConverter::StartReading()
{
    reading = FieldBookReadingDefaults();
}

void TRecorderConverter::WriteStationLine()
{
    output.append(FieldBookStationLine(station));
    ++counts.stations;
}

void TRecorderConverter::WriteReadingLine()
{
    output.append(FieldBookReadingLine(reading));
    ++counts.readings;
    if (reading.horizontalReading == 0.0 && reading.zenith == 100.0 && reading.slopeDistance == 0.0)
        ++counts.emptyReadings;
}

void TRecorderConverter::Skip(const char *reason)
{
    ++counts.skipped;
    ++counts.reasons[QString::fromLatin1(reason)];
}

void TRecorderConverter::RefuseUnit(const QString &unit)
{
    if (refused())
        return;
    refusal = QString::fromLatin1(UnknownUnitText);
    refusedUnit = unit;
}

void TRecorderConverter::begin(int model)
{
    if (status)
        status(QString::fromLatin1(models[model - 1].statusText));
    if (progress)
        progress(0, static_cast<int>(input.size()));
}

void TRecorderConverter::step(int position)
{
    if (progress && (position & 255) == 0)
        progress(position, static_cast<int>(input.size()));
}

bool TRecorderConverter::Convert(int model)
{
    output.clear();
    counts = TRecorderCounts{};
    refusal.clear();
    refusedUnit.clear();
    if (model < 1 || model > RecorderModelCount)
        return false;
    const bool ok = model == 14 ? parseGsi() : ConvertRecorderFormat(*this, model);
    // A declared unit that cannot be converted, or a file without one measured reading (a
    // wrong model chosen, a file of stations or coordinates only), leaves nothing behind.
    if (!refused() && counts.readings - counts.emptyReadings <= 0)
        refusal = QString::fromLatin1(NoValidReadingText);
    if (refused()) {
        output.clear();
        output.squeeze();
        return false;
    }
    return ok;
}

// --- Leica/Wild GSI -------------------------------------------------------------------------

namespace {

enum class GsiLine { None, Station, TargetHeight, Reading };

struct GsiWords {
    std::vector<GsiWordView> words;
    GsiLine kind = GsiLine::None;
};

GsiWords splitGsiLine(QStringView line, bool stripStar)
{
    GsiWords g;
    g.words.reserve(8);
    for (qsizetype i = 0; i < line.size();) {
        while (i < line.size() && line.at(i) == u' ')
            ++i;
        qsizetype e = i;
        while (e < line.size() && line.at(e) != u' ')
            ++e;
        if (e > i)
            g.words.push_back(splitWordView(line.mid(i, e - i), stripStar));
        i = e;
    }
    if (g.words.empty() || g.words[0].word.size() < 15)
        return g;
    const GsiWordView &first = g.words[0];
    const QStringView second = g.words.size() > 1 ? g.words[1].index : QStringView();
    if (first.index == QLatin1String("41")) {
        const qint64 code = gsiIntegerV(first.word.size() > 7 ? first.word.mid(7) : QStringView());
        if (code == 1 || code == 41 || code == 10)
            g.kind = GsiLine::Station;
        else if (code == 4)
            g.kind = GsiLine::TargetHeight;
        else if (second == QLatin1String("42")
                 && std::any_of(g.words.begin(), g.words.end(), [](const GsiWordView &w) { return w.index == QLatin1String("43"); }))
            // A code block naming the station (42) with its instrument height (43).
            g.kind = GsiLine::Station;
    } else if (first.index == QLatin1String("11")) {
        if (second == QLatin1String("21") || second == QLatin1String("81"))
            g.kind = GsiLine::Reading;
        else if (second == QLatin1String("84"))
            g.kind = GsiLine::Station;
    }
    return g;
}

// An instrument height: a length word, or the metres a code block's information word holds
// as text ("+000004.5").
double gsiHeight(const GsiWordView &w)
{
    if (w.value.contains(u'.')) {
        bool ok = false;
        const double v = gsiTextV(w.value).toDouble(&ok);
        return ok && std::isfinite(v) ? v : 0.0;
    }
    return gsiLengthV(w);
}

struct TableStation {
    TSurveyStation station;
    bool taken = false;
};

} // namespace

bool TRecorderConverter::parseGsi()
{
    const int kind = askWildDataKind ? askWildDataKind() : 0;
    begin(14);

    // Kind 1: the stations' positions come from the readings that measured them. The table
    // holds every station line of the file.
    std::vector<TableStation> table;
    if (kind == 1) {
        for (const QString &line : input) {
            const GsiWords g = splitGsiLine(line, true);
            if (g.kind != GsiLine::Station)
                continue;
            TableStation t;
            t.station = FieldBookStationDefaults();
            for (const GsiWordView &w : g.words)
                if (w.index == QLatin1String("42") || w.index == QLatin1String("11"))
                    t.station.name = gsiTextV(w.value);
            table.push_back(t);
        }
        for (const QString &line : input) {
            const GsiWords g = splitGsiLine(line, true);
            if (g.kind != GsiLine::Reading)
                continue;
            QString name;
            for (const GsiWordView &w : g.words)
                if (w.index == QLatin1String("11"))
                    name = gsiTextV(w.value);
            TableStation *chosen = nullptr;
            for (TableStation &t : table)
                if (!t.taken && t.station.name.compare(name, Qt::CaseInsensitive) == 0) {
                    t.taken = true;
                    chosen = &t;
                }
            if (!chosen)
                continue;
            for (const GsiWordView &w : g.words) {
                if (w.index == QLatin1String("81"))
                    chosen->station.E = gsiLengthV(w);
                else if (w.index == QLatin1String("82"))
                    chosen->station.N = gsiLengthV(w);
                else if (w.index == QLatin1String("83"))
                    chosen->station.Q = gsiLengthV(w);
            }
        }
    }

    TSurveyStation origin = FieldBookStationDefaults();
    double targetHeight = 0.0;
    bool firstLine = true;
    for (qsizetype li = 0; li < input.size(); ++li) {
        step(static_cast<int>(li));
        const QString &line = input.at(li);
        if (line.trimmed().isEmpty())
            continue;
        if (kind == 2 && firstLine) {
            // The first line places the origin of every following reading. Its words lose a
            // leading '*' like every other line's, so GSI-16 files are read too.
            firstLine = false;
            const GsiWords g = splitGsiLine(line, true);
            StartStation();
            for (const GsiWordView &w : g.words) {
                if (w.index == QLatin1String("11"))
                    station.name = gsiTextV(w.value);
                else if (w.index == QLatin1String("81"))
                    station.E = gsiLengthV(w);
                else if (w.index == QLatin1String("82"))
                    station.N = gsiLengthV(w);
                else if (w.index == QLatin1String("83"))
                    station.Q = gsiLengthV(w);
            }
            WriteStationLine();
            origin = station;
            origin.instrumentHeight = 0.0;
            continue;
        }
        firstLine = false;
        const GsiWords g = splitGsiLine(line, true);
        switch (g.kind) {
        case GsiLine::None: Skip("riga non riconosciuta"); break;
        case GsiLine::Station: {
            StartStation();
            bool hasE = false;
            for (const GsiWordView &w : g.words) {
                const QStringView i = w.index;
                if (i == QLatin1String("42") || i == QLatin1String("11"))
                    station.name = gsiTextV(w.value);
                else if (i == QLatin1String("43") || i == QLatin1String("88"))
                    station.instrumentHeight = gsiHeight(w);
                else if (i == QLatin1String("84")) {
                    station.E = gsiLengthV(w);
                    hasE = true;
                } else if (i == QLatin1String("85"))
                    station.N = gsiLengthV(w);
                else if (i == QLatin1String("86"))
                    station.Q = gsiLengthV(w);
                else if (i == QLatin1String("71"))
                    station.comment = gsiTextV(w.value, true);
            }
            if (kind == 1) {
                if (!hasE)
                    for (const TableStation &t : table)
                        if (t.station.name.compare(station.name, Qt::CaseInsensitive) == 0) {
                            station.E = t.station.E;
                            station.N = t.station.N;
                            station.Q = t.station.Q;
                            break;
                        }
                origin = station;
                origin.azimuth = 0.0;
            }
            WriteStationLine();
            break;
        }
        case GsiLine::TargetHeight:
            if (g.words.size() > 1 && g.words[1].index == QLatin1String("42"))
                targetHeight = gsiLengthV(g.words[1]);
            break;
        case GsiLine::Reading: {
            StartReading();
            reading.prismHeight = targetHeight;
            double hd = 0.0;
            foundation::TRpoint target;
            bool haveTarget = false;
            for (const GsiWordView &w : g.words) {
                const QStringView i = w.index;
                if (i == QLatin1String("11"))
                    reading.pointName = gsiTextV(w.value);
                else if (i == QLatin1String("21"))
                    reading.horizontalReading = gsiAngleV(w);
                else if (i == QLatin1String("22")) {
                    reading.zenith = gsiAngleV(w);
                    FaceTwoReduction(reading.horizontalReading, reading.zenith);
                } else if (i == QLatin1String("31"))
                    reading.slopeDistance = gsiLengthV(w);
                else if (i == QLatin1String("32")) {
                    hd = gsiLengthV(w);
                    if (reading.zenith > 1.0)
                        reading.slopeDistance = hd / std::sin(reading.zenith * kPi / 200.0);
                } else if (i == QLatin1String("33")) {
                    // Without a horizontal distance there is nothing to turn into a slope.
                    if (hd > 0.0)
                        HdDhToSlope(hd, gsiLengthV(w), reading.slopeDistance, reading.zenith);
                } else if (i == QLatin1String("71"))
                    reading.description = gsiTextV(w.value, true);
                else if (i == QLatin1String("87") && kind == 0) {
                    reading.prismHeight = gsiLengthV(w);
                    targetHeight = reading.prismHeight;
                } else if (kind != 0 && i == QLatin1String("81"))
                    target.x = gsiLengthV(w);
                else if (kind != 0 && i == QLatin1String("82"))
                    target.y = gsiLengthV(w);
                else if (kind != 0 && i == QLatin1String("83")) {
                    target.z = gsiLengthV(w);
                    haveTarget = true;
                    foundation::TStationReading r;
                    r.stationE = origin.E;
                    r.stationN = origin.N;
                    r.stationElevation = origin.Q;
                    r.instrumentHeight = origin.instrumentHeight;
                    r.targetHeight = reading.prismHeight;
                    foundation::TStationReading out;
                    foundation::PointToReading(target, r, out);
                    reading.horizontalReading = out.Hz;
                    reading.zenith = out.zenith;
                    reading.slopeDistance = out.slopeDistance;
                }
            }
            (void)haveTarget;
            bool ok = false;
            const int code = reading.description.toInt(&ok);
            if (ok && code >= 2) {
                reading.code = code;
                reading.description.clear();
            }
            WriteReadingLine();
            break;
        }
        }
    }
    return finish();
}

} // namespace survey
