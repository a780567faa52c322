// Conversion of field-recorder data into the own field book: the 24 recorder models, the
// record machinery their parsers share and the Leica/Wild GSI word functions.
#pragma once

#include "foundation/core/LineAccount.h"
#include "foundation/core/SurveyRecords.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

namespace survey {

constexpr int RecorderModelCount = 24;

struct TRecorderModel {
    const char *listText;   // the model list's entry
    const char *mask;       // the files the model reads
    const char *statusText; // shown while its parser runs
};

// Model 1..24; nullptr outside.
const TRecorderModel *RecorderModel(int number);
// The open dialog's filter: the 24 entries in model order, so filter index = model number.
QString RecorderFileFilter();

// Lines of text held compactly: either the recorder file's own bytes with a sparse index of
// its line starts (no copy of the text), or lines stored one after the other as Latin-1 bytes
// (UTF-16 for a line with other characters). A line is handed out as a QString made on demand.
class TRecorderLines
{
public:
    TRecorderLines() = default;
    TRecorderLines(const QStringList &lines); // NOLINT: a plain list converts
    operator QStringList() const;             // NOLINT
    QStringList toStringList() const;

    // Recorder text as the parsers see it: Windows-1252, zero bytes skipped, one trimmed
    // entry per line (CR LF, LF or CR). The bytes are shared, not copied. A UTF-8 file (its
    // mark, or valid sequences beyond ASCII: foundation::UserTextEncoding) is decoded as such
    // into lines of its own, the mark left out.
    static TRecorderLines fromRecorderBytes(const QByteArray &bytes);

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    QString at(qsizetype i) const;
    QString operator[](qsizetype i) const { return at(i); }
    // Line i into `line`, whose storage is reused.
    void read(qsizetype i, QString &line) const;
    QString join(QChar separator) const;

    void append(const QString &line);
    // A line given as Latin-1 bytes.
    void appendLatin1(const char *text, qsizetype length);
    void clear();
    void squeeze();

    class const_iterator
    {
    public:
        using value_type = QString;
        using difference_type = qsizetype;
        using iterator_category = std::forward_iterator_tag;
        using pointer = void;
        using reference = QString;
        const_iterator() = default;
        QString operator*() const;
        const_iterator &operator++();
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator &o) const { return m_index == o.m_index; }
        bool operator!=(const const_iterator &o) const { return m_index != o.m_index; }

    private:
        friend class TRecorderLines;
        const TRecorderLines *m_lines = nullptr;
        qsizetype m_index = 0;
        qsizetype m_pos = 0;
    };
    // Reads the lines in order into one reused string: line i is found at once when it is the
    // line read last or the one after it.
    class Reader
    {
    public:
        explicit Reader(const TRecorderLines &lines) : m_lines(lines) {}
        // Valid until the next call.
        const QString &line(qsizetype i);

    private:
        const TRecorderLines &m_lines;
        qsizetype m_index = -1;
        qsizetype m_pos = 0;
        QString m_line;
    };

    const_iterator begin() const;
    const_iterator end() const;
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    static constexpr qsizetype kMarkEvery = 8;
    // An own line's position: its block, then its offset in the block.
    static constexpr int kChunkShift = 40;
    static constexpr qsizetype kOffsetMask = (qsizetype(1) << kChunkShift) - 1;
    static constexpr qsizetype kChunkBytes = qsizetype(1) << 20;
    void appendEntry(qsizetype header, const char *data, qsizetype length);
    // Where line i's entry starts in m_data.
    qsizetype position(qsizetype i) const;
    qsizetype nextPosition(qsizetype pos) const;
    void decode(qsizetype pos, QString &line) const;
    void makeOwned();

    QByteArray m_data;               // the recorder file's bytes
    std::vector<QByteArray> m_chunks; // own lines, each a length header and its text
    std::vector<qsizetype> m_marks; // entry position of every kMarkEvery-th line
    qsizetype m_count = 0;
    bool m_raw = false; // the lines are the file's bytes
};

// Recorder text as the parsers see it: Windows-1252, zero bytes skipped, one trimmed entry
// per line (CR LF, LF or CR).
TRecorderLines RecorderInputLines(const QByteArray &bytes);

// A name as the recorders write it: "PF..." names are kept (a leading character before "PF"
// is dropped); otherwise every non-digit becomes a blank and the result is trimmed.
QString CleanPointName(const QString &text);

// GSI word values: the text from a word's seventh character on (sign, then digits).
qint64 GsiInteger(const QString &value);
// A measure word's value reads: a sign, then digits only.
bool GsiValueReads(QStringView value);
QString GsiText(const QString &value);
QString GsiRemark(const QString &value);
// A whole GSI word: its index (first two characters), its unit digit (sixth character; 0
// when it is no digit), its value; a leading '*' is removed.
struct TGsiWord {
    QString index;
    int unit = -1;
    QString value;
    QString word;
};
TGsiWord SplitGsiWord(const QString &word, bool stripStar = true);
// An angle word in gon, honouring the unit digit (2 gon, 3 decimal degrees, 4 degrees
// minutes seconds, 5 mil; none: gon).
double GsiAngle(const TGsiWord &w);
// A length or coordinate word in metres (0 mm, 1 ft/1000, 6 mm/10, 7 ft/10000, 8 mm/100;
// none: mm).
double GsiLength(const TGsiWord &w);

// Slope distance and zenith from a horizontal distance and a height difference.
void HdDhToSlope(double hd, double dh, double &slope, double &zenith);
// Face-two reduction: a zenith above 200.01 becomes 400 - zenith and the azimuth turns by 200.
void FaceTwoReduction(double &azimuth, double &zenith);

// Units a recorder file declares for its angles and lengths.
enum class TAngleUnit { Gon, DecimalDegrees, DegreesDotMinutesSeconds, DegreesMinutesSeconds, Mil };
enum class TLengthUnit { Metre, Foot, UsFoot };
// An angle in the unit to gon: decimal degrees, DDD.MMSS (degrees, then minutes and seconds
// after the point), DDDMMSS (the same without the point), mil of 6400.
double AngleToGon(double value, TAngleUnit unit);
// False for a sexagesimal value (DDD.MMSS, or DDDMMSS) whose minutes or seconds are 60 or
// more: no degrees, minutes and seconds are written that way, so the unit was misread.
bool IsSexagesimal(double value, TAngleUnit unit);
double LengthToMetre(double value, TLengthUnit unit);

// What a conversion read: set-ups and readings written, readings that carry no measured value
// (the lines left out are the converter's account's).
struct TRecorderCounts {
    int stations = 0;
    // Set-ups written without a name: the project cannot take them, nor their readings.
    int unnamedStations = 0;
    int readings = 0;
    int emptyReadings = 0;
    // Readings that measured in the horizontal plane only (no zenith nor height difference).
    int horizontalOnly = 0;
    // Readings written while no named set-up was open: they reach no station.
    int readingsWithoutStation = 0;
    // Readings of a point already read from the same station (name compared without case):
    // the readings book refuses them unless they lie on the position of that first reading.
    int repeated = 0;
    // Readings with a measured value that follow a named set-up: what can reach the project.
    int measuredAtStation = 0;
    // Set-ups whose place the file gives nowhere (GSI coordinates kind: no 84 and no reading of
    // the station's name with coordinates), each name once: they and their readings are left
    // out, nothing is computed from a made-up place.
    QStringList unplacedStations;
};

// The refusal of a file whose readings reach no station (no set-up, or set-ups without name).
inline constexpr const char *NoStationText = "Nessuna stazione nel file";

// Why an input line is left out, where every model says it alike.
inline constexpr const char *UnreadableNumbersText = "numeri non leggibili";
inline constexpr const char *UnrecognisedLineText = "riga non riconosciuta";
// A value line (height, angle, distance) while no reading or station of its own is open: the
// record it belonged to was left out before it.
inline constexpr const char *ValueWithoutRecordText = "valore fuori da una lettura";
// Lines after the last record written, which gave none: a set-up without readings, values no
// reading takes.
inline constexpr const char *NoRecordAfterText = "nessuna lettura registrata la segue";
// Records a model has but does not use.
inline constexpr const char *UnusedRecordText = "record non usato";

// The refusal of a file with no valid reading.
inline constexpr const char *NoValidReadingText = "Nessuna lettura valida nel file";
// The refusal of a file declaring a unit the conversion cannot convert; the unit follows.
inline constexpr const char *UnknownUnitText = "Unita' di misura dichiarata nel file non convertibile";
// The refusal of a file whose declared sexagesimal angle is none; %1 is the line, and the unit
// follows.
inline constexpr const char *NotSexagesimalText = "Valore angolare non sessagesimale alla riga %1";

// One conversion of recorder text into field-book lines.
class TRecorderConverter
{
public:
    // The input: one trimmed line per entry.
    TRecorderLines input;
    // The field book being built.
    TRecorderLines output;

    // The GSI data kind (0 polar readings, 1 coordinates with stations, 2 GPS coordinates).
    std::function<int()> askWildDataKind;
    std::function<void(const QString &)> status;
    std::function<void(int position, int maximum)> progress;

    // Runs the parser of the model; true when the output holds more than one line and at
    // least one reading with a measured value. A refused file leaves the output empty and the
    // reason in `refusal` (a text for the translation client) and `refusedUnit`.
    bool Convert(int model);

    TRecorderCounts counts;
    // What became of each input line: written into the field book (read), a record the model
    // does not use, or left out with its reason. The lines left out that the window names and
    // counts are this account's.
    foundation::TLineAccount account;
    QString refusal;
    QString refusedUnit;
    // The line (from 1) a refusal names, 0 when it names none; it fills the %1 of `refusal`.
    int refusedLine = 0;
    // Note records of the file (remarks, attributes, notes of other programs) passed over.
    int notes = 0;
    // The input line being read (from 0): what the parser says next is said of it.
    void At(qsizetype line) { m_line = line; }
    qsizetype Line() const { return m_line; }
    // The line being read is left out, and why (a text for the translation client).
    void Skip(const char *reason);
    // The line being read is a record the model does not use, of the kind named.
    void Unused(const char *kind);
    // The file declares a unit that cannot be converted: nothing of it is written.
    void RefuseUnit(const QString &unit);
    // An angle in the declared unit to gon. A sexagesimal value whose minutes or seconds are
    // 60 or more refuses the file, naming the input line (from 0) and the unit as written in
    // `unitText`: false then, and nothing of the file is written.
    bool Angle(double value, TAngleUnit unit, qsizetype line, const QString &unitText, double &gon);
    bool refused() const { return !refusal.isEmpty(); }
    // After a conversion that gave lines: the refusal to hand them to the project when no
    // reading follows a named set-up (NoStationText), else empty.
    QString ProjectRefusal() const;

    // --- the record machinery the parsers share ---
    foundation::TSurveyStation station;
    foundation::TSurveyReading reading;
    // Set by a parser when the open reading measured in the horizontal plane only; cleared by
    // StartReading and counted by WriteReadingLine.
    bool readingHorizontalOnly = false;
    void StartStation();
    void StartReading();
    // A record written takes the lines read for it up to the one being read; with
    // `takesCurrent` off, up to the line before (the line being read opens the next record).
    void WriteStationLine(bool takesCurrent = true);
    void WriteReadingLine(bool takesCurrent = true);

    // Shows the model's status text and restarts the progress; moves the progress on.
    void begin(int model);
    void step(int position);
    bool finish() const { return output.size() > 1; }

private:
    bool parseGsi();
    // The points read from the open set-up (upper-cased), to count repeated sightings.
    std::map<QString, QSet<QString>> m_pointsByStation;
    QSet<QString> *m_points = nullptr;
    // The line being read, and the first line no record written has taken yet: a record
    // written takes every line from there up to the one being read that has no verdict.
    qsizetype m_line = -1;
    qsizetype m_taken = 0;
    void takeLines(qsizetype upTo);
};

// The parsers of every model but GSI (model 14); false for a model without one.
bool ConvertRecorderFormat(TRecorderConverter &c, int model);

} // namespace survey
