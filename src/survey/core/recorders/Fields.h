// The field helpers shared by the recorder parsers of core/recorders/: a line split into
// fields, the keyword state machine and the readings worked out of other values.
#pragma once

#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "survey/core/RecorderImport.h"

#include <QLocale>
#include <QStringList>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace survey::recorders {

using foundation::TSurveyStation;

inline constexpr double kPi = 3.14159265358979323846;

// One line split at one separator as the field-book parser (TmParser::SplitLine) splits it: a
// run of blanks counts as one blank separator, fields are trimmed of blanks and control
// characters, a separator at the end adds no empty field. The fields are views into a copy of
// the line whose storage is reused from line to line.
class Fields
{
public:
    explicit Fields(QChar separator) : m_separator(separator)
    {
        // Files typed by hand carry the user's decimal separator; '.' reads in every locale.
        const QString decimal = foundation::UserDecimalPoint();
        if (!decimal.isEmpty() && decimal != QStringLiteral("."))
            m_decimal = decimal;
    }
    void set(QStringView line)
    {
        m_line.resize(line.size());
        if (!line.isEmpty())
            std::memcpy(static_cast<void *>(m_line.data()), line.data(), static_cast<std::size_t>(line.size()) * sizeof(QChar));
        m_fields.clear();
        QStringView text = trimControls(m_line);
        while (!text.isEmpty()) {
            text = trimControls(text);
            const qsizetype at = text.indexOf(m_separator);
            if (at < 0) {
                m_fields.push_back(text);
                break;
            }
            m_fields.push_back(trimControls(text.left(at)));
            text = text.mid(at + 1);
        }
    }
    int count() const { return static_cast<int>(m_fields.size()); }
    QStringView view(int i) const { return i >= 0 && i < count() ? m_fields[static_cast<std::size_t>(i)] : QStringView(); }
    QString text(int i) const { return view(i).toString(); }
    // A real in the locale's or '.' notation; false when it does not read (or is not finite).
    bool real(int i, double &v) const
    {
        const QStringView field = view(i);
        double x = 0.0;
        if (!m_decimal.isEmpty() && field.contains(m_decimal)) {
            QString t = field.toString();
            t.replace(m_decimal, QStringLiteral("."));
            if (!foundation::TryTextToFloat(QStringView(t), x))
                return false;
        } else if (!foundation::TryTextToFloat(field, x))
            return false;
        if (!std::isfinite(x))
            return false;
        v = x;
        return true;
    }
    bool integer(int i, int &v) const
    {
        std::int32_t x = 0;
        if (!foundation::parseInt32(view(i), x, foundation::HexPrefix::DollarOrZeroX))
            return false;
        v = x;
        return true;
    }

private:
    static QStringView trimControls(QStringView t)
    {
        qsizetype b = 0, e = t.size();
        while (b < e && t[b].unicode() <= u' ')
            ++b;
        while (e > b && t[e - 1].unicode() <= u' ')
            --e;
        return t.mid(b, e - b);
    }
    QChar m_separator;
    QString m_decimal;
    QString m_line;
    std::vector<QStringView> m_fields;
};

// The input a line at a time: each line read is the converter's step and is split into the
// fields.
class InputFields : public Fields
{
public:
    InputFields(TRecorderConverter &c, QChar separator) : Fields(separator), m_c(c), m_lines(c.input) {}
    // Moves to the next line; false past the last.
    bool next()
    {
        if (++m_index >= m_c.input.size())
            return false;
        m_c.step(static_cast<int>(m_index));
        set(m_lines.line(m_index));
        return true;
    }

private:
    TRecorderConverter &m_c;
    TRecorderLines::Reader m_lines;
    qsizetype m_index = -1;
};

// A text number: '.' as decimal point, 0 when it does not read.
double textNumber(const QString &text);
// The same, false (and `v` 0) when the text does not read as a number.
bool readsAsNumber(const QString &text, double &v);

// Two instrument heights the field book writes alike (to the millimetre).
bool SameInstrumentHeight(double a, double b);

// The keyword state machine: 0 nothing open, 1 a station open, 2 a reading open.
struct Keywords {
    TRecorderConverter &c;
    int state = 0;
    // The line the open record started on.
    qsizetype opened = 0;
    // The open record is dropped: the lines read for it are left out with the line being read.
    void drop(const char *reason)
    {
        c.Skip(reason);
        c.account.LeftOutUnmarked(opened, c.Line() - 1, QString::fromLatin1("riga di una lettura scartata"));
        state = 0;
    }
    // The line being read opens the record: what was open before is written without it.
    void station()
    {
        if (state == 2)
            c.WriteReadingLine(false);
        c.StartStation();
        state = 1;
        opened = c.Line();
    }
    void reading()
    {
        if (state == 1)
            c.WriteStationLine(false);
        else if (state == 2)
            c.WriteReadingLine(false);
        c.StartReading();
        state = 2;
        opened = c.Line();
    }
    // The instrument height of the open station. Given once a reading is open (the station's
    // readings under way), another height is a new set-up of the station: the open reading is
    // written and the station's line is written again, with that height, before the next
    // reading. With no station open the height is dropped, as before.
    void height(double v)
    {
        if (state == 0)
            c.Skip("altezza strumentale senza stazione");
        else if (state == 1)
            c.station.instrumentHeight = v;
        else if (state == 2 && !SameInstrumentHeight(v, c.station.instrumentHeight)) {
            c.WriteReadingLine(false);
            c.station.instrumentHeight = v;
            state = 1;
        }
    }
    // The same from a field; an unreadable number drops the open station, as any value of it,
    // and the line is left out.
    void height(const Fields &f, int index, double divisor = 1.0)
    {
        double v = 0.0;
        if (!f.real(index, v)) {
            if (state == 1)
                drop(UnreadableNumbersText);
            else
                c.Skip(UnreadableNumbersText);
            return;
        }
        height(v / divisor);
    }
    // Stores a value read from a field into the open record of `need`; an unreadable number
    // drops the record and its line is left out, as is a value with no record of its kind open
    // (the record was dropped before it).
    template<typename Set>
    void value(int need, const Fields &f, int index, Set set)
    {
        if (state != need) {
            c.Skip(ValueWithoutRecordText);
            return;
        }
        double v = 0.0;
        if (!f.real(index, v)) {
            drop(UnreadableNumbersText);
            return;
        }
        set(v);
    }
    void finish()
    {
        if (state == 2)
            c.WriteReadingLine();
    }
};

// Files that name the station on every reading: a station starts at the first one and wherever
// the name changes. Where each reading carries the instrument height too, a reading with
// another height than the station's starts a new set-up of the station (its line written
// again with that height), so that it and the readings after it are worked out from the
// height they were measured with.
struct NamedStations {
    TRecorderConverter &c;
    bool any = false;
    // True when `name` starts a station: it is started and named, the caller reads the rest.
    bool starts(const QString &name)
    {
        if (any && name == c.station.name)
            return false;
        any = true;
        c.StartStation();
        c.station.name = name;
        return true;
    }
    // The same for a reading that carries the height (null: the line's does not read). True
    // when the caller writes the station line: a station started whose height reads, or the
    // same station with another height (taken into the station).
    bool starts(const QString &name, const double *height)
    {
        if (any && name == c.station.name) {
            if (!height || !written || SameInstrumentHeight(*height, c.station.instrumentHeight))
                return false;
        } else
            starts(name);
        written = height != nullptr;
        if (written)
            c.station.instrumentHeight = *height;
        return written;
    }
    // The station started has its line (its height read).
    bool written = false;
};

// A station record: starts a station and reads its name, comment and instrument height from
// their fields; false, the station started with nothing read, when the height does not read.
bool stationRecord(TRecorderConverter &c, const Fields &f, int name, int comment, int height);

// A reading record: starts a reading and reads its values, then the point's name and
// description, from their fields; false, the reading started with nothing read, when a value
// does not read.
bool readingRecord(TRecorderConverter &c, const Fields &f, int name, int description,
                   std::initializer_list<std::pair<int, double *>> values);

void slopeFromHdDh(TRecorderConverter &c, double hd, double dh);
void slopeFromHd(TRecorderConverter &c, double hd);

// The reading the origin would measure to a point.
void readingToPoint(TRecorderConverter &c, const TSurveyStation &origin, double E, double N, double Q);

// Reads n fields into the values; false when any does not read.
bool reals(const Fields &f, std::initializer_list<std::pair<int, double *>> wanted);

// A line of the input, or "" beyond its end.
QString lineAt(const QStringList &lines, qsizetype i);
QString lineAt(const TRecorderLines &lines, qsizetype i);

} // namespace survey::recorders
