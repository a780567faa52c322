// Companion file names of a project and the small exchange formats several editors share.
#include "foundation/core/TOPOGTYPES.h"

#include "foundation/core/ETerravox.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace foundation {

namespace {

// Names come from old project files ('\') as well as from this system (''/'): both end a folder.
qsizetype fileNameStart(const QString &path)
{
    // lastIndexOf gives -1 when a separator is absent, so a path with no folder yields 0 and the
    // whole text counts as the file name. With "C:\a.top" the last '\' is at 2 and the name starts
    // at 3.
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
}

// Position of the extension's dot in path, or -1 when the file name has none.
qsizetype extensionDot(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the file name belongs to a folder: in "/a.b/c" the dot is at 2 and the name
    // starts at 5, so the result is -1. A dot that opens the name does count, so ".top" is all
    // extension.
    return dot >= fileNameStart(path) ? dot : -1;
}

// Keeps the folder and cuts only from the last dot of the name: "/w/a.b.top" becomes "/w/a.b".
QString withoutExtension(const QString &path)
{
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? path : path.left(dot);
}

// The dot comes with the extension, so the result can be appended to a withoutExtension() base as
// it is.
QString extensionOf(const QString &path)
{
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? QString() : path.mid(dot);
}

QString fileNameOf(const QString &path)
{
    return path.mid(fileNameStart(path));
}

// One flag for the whole process, not one per project: SetProjectDrawingOption changes what
// ProjectDisFileName answers for every project from its next call on.
bool g_projectDrawing = false;

} // namespace

// --- companion file names -----------------------------------------------------------------

QString CompanionDxfName(const QString &projectFile, const QString &name)
{
    return withoutExtension(projectFile) + QStringLiteral("##") + name + QStringLiteral(".DXF");
}

QString CompanionFileName(const QString &projectFile, const QString &suffix)
{
    const QString base = withoutExtension(projectFile);
    // An empty suffix gives the bare base, with neither the "##" marker nor an extension.
    if (suffix.isEmpty())
        return base;
    return base + QStringLiteral("##") + suffix;
}

QString RebaseCompanionName(const QString &companionFile, const QString &targetProjectFile)
{
    // The companion's own part starts at its kind marker: "##" (drawings and other companions)
    // or ".^" (a station's readings, ".^STAZ##" + name); the name after either may hold dots.
    // Without a marker it is the extension.
    const QString name = fileNameOf(companionFile);
    const qsizetype marks = name.indexOf(QStringLiteral("##"));
    const qsizetype kind = name.indexOf(QStringLiteral(".^"));
    // A marker that is not found is -1 and would win a plain min(), hence the separate cases. With
    // both present the earlier one starts the tail: in "a.^STAZ##S.1" they are at 1 and 7, so the
    // tail is ".^STAZ##S.1", and rebased on "/w/b.top" it gives "/w/b.^STAZ##S.1".
    const qsizetype start = marks < 0 ? kind : kind < 0 ? marks : std::min(marks, kind);
    const QString tail = start < 0 ? extensionOf(name) : name.mid(start);
    return withoutExtension(targetProjectFile) + tail;
}

QString StationFileName(const QString &projectFile, const QString &stationName)
{
    // A station name may hold folder separators, which must not end up as folders.
    QString name = stationName;
    // These two replacements and the two in StationNameFromFile mirror each other; change them
    // together, or station names will not read back from their files.
    name.replace(u'/', u'}');
    name.replace(u'\\', u'{');
    return withoutExtension(projectFile) + QStringLiteral(".^STAZ##") + name;
}

QString StationNameFromFile(const QString &fileName)
{
    // Split at the marker, not at the last dot: "S.1" and "100.5" are ordinary station names.
    static const QString marker = QStringLiteral(".^STAZ##");
    const QString name = fileNameOf(fileName);
    // The first marker splits the name, so a station name that itself contains the marker text
    // comes back whole. The match is case-sensitive, and an empty result means the file is not a
    // station's.
    const qsizetype at = name.indexOf(marker);
    if (at < 0)
        return QString();
    // For "a.^STAZ##S}1" the marker is at 1 and takes 8 characters, leaving "S}1", which becomes
    // "S/1".
    QString station = name.mid(at + marker.size());
    station.replace(u'{', u'\\');
    station.replace(u'}', u'/');
    return station;
}

QString ProfileFromDtmFileName(const QString &baseFile, const QString &a, const QString &b)
{
    const QString name = withoutExtension(baseFile) + QStringLiteral("##") + a + QStringLiteral("##") + b;
    return withoutExtension(name) + QStringLiteral(".PROFDTM");
}

// Only the file name is altered, so dots in folder names survive: "/w.1/a.b.vxk" becomes
// "/w.1/a_b.TOP".
QString ProjectTopFileName(const QString &fileName)
{
    const qsizetype start = fileNameStart(fileName);
    QString name = withoutExtension(fileName.mid(start));
    name.replace(u'.', u'_');
    return fileName.left(start) + name + QStringLiteral(".TOP");
}

bool ProjectDrawingOption()
{
    return g_projectDrawing;
}

void SetProjectDrawingOption(bool on)
{
    g_projectDrawing = on;
}

QString ProjectDisFileName(const QString &projectFile)
{
    // The project's own drawing file is used only when the option is on and the file is there; in
    // the other cases control falls through to the program's shared one.
    if (g_projectDrawing) {
        const QString own = platform::findFileCaseless(platform::changeFileExt(projectFile, QStringLiteral(".DIS")));
        if (!own.isEmpty())
            return own;
    }
    return ProgramDataFile(QStringLiteral(".DIS"));
}

QString ProgramDataFile(const QString &extension)
{
    const QString exeName = QFileInfo(platform::executablePath()).fileName();
    const QString path = platform::dataFolder() + u'/' + platform::changeFileExt(exeName, extension);
    const QString found = platform::findFileCaseless(path);
    // When no file matches, the expected path is still returned, so a caller must not take a
    // non-empty result as proof that the file exists.
    return found.isEmpty() ? path : found;
}

// --- terrain profile polyline -------------------------------------------------------------

bool LoadPolyline2D(const QString &fileName, TRpoint2DArraydinamici &points, QString *error)
{
    // Cleared before the first check, so each failure leaves the caller with an empty list and not
    // with the points of an earlier load.
    points.clear();
    // Returns false so that each check can report and leave in one statement; error may be null
    // when the caller does not want the reason.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why + QStringLiteral(" : ") + fileName;
        return false;
    };
    QFile file(fileName);
    if (!file.exists())
        return fail(QStringLiteral("File inesistente"));
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("ERRORE APERTURA FILE"));
    const qint64 size = file.size();
    char head[4];
    if (size < 4 || file.read(head, 4) != 4)
        return fail(QStringLiteral("File del profilo danneggiato"));
    // The layout is a 4-byte little-endian count followed by that many pairs of 8-byte reals, x
    // then y.
    const std::int32_t count = qFromLittleEndian<std::int32_t>(head);
    // The count is checked against what the file holds before anything is allocated: a damaged
    // count must not ask for gigabytes or read past the end.
    constexpr qint64 pairBytes = 16;
    // Three points need 48 bytes, so the file must have at least 52. Bytes after the last pair are
    // tolerated, and a count of 0 loads successfully as an empty list. The product is made in 64
    // bits because a large count times 16 would overflow 32.
    if (count < 0 || static_cast<qint64>(count) * pairBytes > size - 4)
        return fail(QStringLiteral("File del profilo danneggiato"));
    const QByteArray data = file.read(static_cast<qint64>(count) * pairBytes);
    if (data.size() != static_cast<qsizetype>(count) * pairBytes)
        return fail(QStringLiteral("File del profilo danneggiato"));
    points.resize(static_cast<size_t>(count));
    const char *p = data.constData();
    for (TRpoint2D &pt : points) {
        // The bytes are read as an integer in little-endian order and then reinterpreted, so the
        // result depends neither on the machine's byte order nor on the alignment of p.
        pt.x = std::bit_cast<double>(qFromLittleEndian<quint64>(p));
        pt.y = std::bit_cast<double>(qFromLittleEndian<quint64>(p + 8));
        p += pairBytes;
        // The terrain model writes only real numbers: anything else is damage, and must not
        // reach the levels of the sections taken from it.
        if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) {
            // The points already decoded are dropped too: a list is delivered complete or not at
            // all.
            points.clear();
            return fail(QStringLiteral("File del profilo danneggiato"));
        }
    }
    return true;
}

bool PolylineValueAt(double &y, const TRpoint2DArraydinamici &points, double x)
{
    // Set first, so y is 0 whenever the function returns false.
    y = 0.0;
    const size_t n = points.size();
    if (n < 2)
        return false;
    const TRpoint2D &first = points.front();
    const TRpoint2D &last = points.back();
    // Written as a negated range so that a NaN x, for which both comparisons are false, is refused
    // as well.
    if (!(x >= first.x - 0.001 && x <= last.x + 0.001))
        return false;
    // The ends are answered here because the search below cannot: for an x just before the first
    // point j would be 0, and for one at or just past the last no point is greater. The millimetre
    // of tolerance accepted above therefore takes the end's own level.
    if (std::fabs(x - first.x) <= 0.01) {
        y = first.y;
        return true;
    }
    if (std::fabs(x - last.x) <= 0.01) {
        y = last.y;
        return true;
    }
    size_t j = 0;
    // Finds the first point strictly beyond x, relying on abscissas in ascending order. Where two
    // points share an abscissa the later one becomes the start of the segment: with (0,0), (5,1),
    // (5,3), (10,3) and x = 5, j is 3 and the result is 3.
    while (j < n && !(points[j].x > x))
        ++j;
    if (j == 0 || j >= n)
        return false;
    const TRpoint2D &a = points[j - 1];
    const TRpoint2D &b = points[j];
    const double length = b.x - a.x;
    // Nearly coincident abscissas would make the division meaningless, so the far point's level is
    // taken. Otherwise the interpolation is linear: from (0,10) to (4,12), x = 1 gives 10.5.
    if (length <= 1e-6)
        y = b.y;
    else
        y = a.y + (b.y - a.y) * (x - a.x) / length;
    return true;
}

// --- eight-line text records --------------------------------------------------------------

void TTextFile::openRead(const QString &path)
{
    QString why;
    auto lines = platform::readTextLines(path, &why);
    // Thrown before any member changes, so a failed open leaves the object in its previous state.
    if (!lines)
        throw EInOutError(QStringLiteral("ERRORE LETTURA FILE : ") + path);
    m_path = path;
    m_lines = std::move(*lines);
    m_next = 0;
    m_writing = false;
    m_open = true;
}

// Nothing touches the disk here: lines collect in memory and close() writes them, so a path that
// cannot be written is reported only there. Opening again without closing discards the lines
// collected so far.
void TTextFile::openWrite(const QString &path)
{
    m_path = path;
    m_lines.clear();
    m_next = 0;
    m_writing = true;
    m_open = true;
}

bool TTextFile::atEnd() const
{
    // A file open for writing always reports its end, so a reading loop stops at once on it.
    return m_writing || m_next >= m_lines.size();
}

QString TTextFile::readLine()
{
    if (!m_open || m_writing)
        throw EInOutError(QStringLiteral("File non aperto in lettura : ") + m_path);
    // Reading past the end gives empty text instead of an error; ReadEightLineRecord depends on
    // this for a file that stops in mid-record.
    if (m_next >= m_lines.size())
        return QString();
    return m_lines.at(m_next++);
}

void TTextFile::writeLine(const QString &line)
{
    if (!m_open || !m_writing)
        throw EInOutError(QStringLiteral("File non aperto in scrittura : ") + m_path);
    m_lines.append(line);
}

void TTextFile::close()
{
    if (!m_open)
        return;
    const bool writing = m_writing;
    // The state is reset before the write, so if the write throws the object is already closed and
    // a second close() does nothing rather than trying again.
    m_open = false;
    m_writing = false;
    QString error;
    if (writing && !platform::writeTextLines(m_path, m_lines, &error))
        throw EInOutError(error);
}

void ReadEightLineRecord(TTextFile &file, QString &t1, QString &t2, QString &t3, QString &t4, QString &t5,
                         QString &t6, QString &t7, QString &t8)
{
    // The order of the pointers is the order of the lines in the file. With ten lines left, the
    // second record gets two texts and six empty ones.
    for (QString *t : {&t1, &t2, &t3, &t4, &t5, &t6, &t7, &t8})
        *t = file.readLine();
}

void WriteEightLineRecord(TTextFile &file, const QString &t1, const QString &t2, const QString &t3,
                          const QString &t4, const QString &t5, const QString &t6, const QString &t7,
                          const QString &t8)
{
    for (const QString *t : {&t1, &t2, &t3, &t4, &t5, &t6, &t7, &t8}) {
        QString line = *t;
        // The pair goes first so that it becomes one blank, not two. A line break left inside a
        // field would add a line and shift every field and record after it.
        line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        line.replace(u'\r', u' ');
        line.replace(u'\n', u' ');
        file.writeLine(line);
    }
}

// --- Leica point exports ------------------------------------------------------------------

void WriteIdxHeader(QStringList &lines, const QString &projectFileName)
{
    const QChar q = u'"';
    // The list is emptied, so the header must come before any WriteIdxPoint call; the points and
    // the footer only append.
    lines.clear();
    // The last of these lines declares the column order, number, name, East, North, Elevation,
    // which FormatIdxPoint must follow.
    lines << QStringLiteral("HEADER") << QStringLiteral("  VERSION      1.31")
          << QStringLiteral("  SYSTEM       ") + q + QStringLiteral("Viatrix  5.0") + q
          << QStringLiteral("  SEPARATOR    ','") << QStringLiteral("  TERMINATOR   ';'") << QStringLiteral("  UNITS")
          << QStringLiteral("    LINEAR     METRE") << QStringLiteral("  END UNITS") << QStringLiteral("  PROJECT")
          << QStringLiteral("    NAME           ") + q + withoutExtension(fileNameOf(projectFileName)) + q
          << QStringLiteral("    CREATION_DATE  ") + TimeStampText() << QStringLiteral("  END PROJECT")
          << QStringLiteral("END HEADER") << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral("DATABASE")
          << QStringLiteral("  POINTS (PointNo,PointID,East,North,Elevation,CLASS)");
}

// Mind the parameter order: the elevation text comes before the north text, while the written line
// has north first. Both are strings, so swapped arguments would compile.
void WriteIdxPoint(std::int32_t row, const QString &pointName, const QString &eText, QStringList &lines,
                   const QString &elevationText, const QString &nText)
{
    QString line;
    FormatIdxPoint(line, row, pointName, eText, elevationText, nText);
    lines.append(std::move(line));
}

void FormatIdxPoint(QString &line, std::int32_t row, QStringView pointName, QStringView eText, QStringView elevationText,
                    QStringView nText)
{
    // Filled in place at its final length: the fields right-aligned in their widths, as PadLeft
    // gives them (a setting-out file holds one line per point of every section).
    char digits[16];
    // Sixteen characters hold any 32-bit number, at most 11 with its sign, so the conversion
    // cannot run out of room and its error code is not examined.
    const auto digitsEnd = std::to_chars(digits, digits + sizeof digits, row).ptr;
    const auto numberSize = static_cast<qsizetype>(digitsEnd - digits);
    const auto pad = [](qsizetype size, qsizetype width) { return size < width ? width - size : 0; };
    // The name's width of 7 includes its two quotes: "P1" takes 4 characters and gets 3 blanks
    // before the opening quote.
    const qsizetype namePad = pointName.size() + 2 < 7 ? 7 - pointName.size() - 2 : 0;
    static const QString fix = QStringLiteral("  FIX;");
    // Must match exactly what is written below, since the writes through the pointer are not
    // checked; a changed field or width has to change in both places. Row 12, name P1, and texts
    // of 7, 7 and 6 characters give 5+1+8+10+10+9+6 = 49. A text longer than its width is not cut
    // but lengthens the line.
    const qsizetype length = pad(numberSize, 5) + numberSize + 1 + namePad + pointName.size() + 3
                             + pad(eText.size(), 9) + eText.size() + 1 + pad(nText.size(), 9) + nText.size() + 1
                             + pad(elevationText.size(), 8) + elevationText.size() + 1 + fix.size();
    // The views passed in must not refer to this same string, because resizing and filling it
    // would destroy the text they point to.
    line.resize(length);
    QChar *at = line.data();
    const auto blanks = [&at](qsizetype count) {
        for (qsizetype i = 0; i < count; ++i)
            *at++ = u' ';
    };
    const auto copy = [&at](QStringView text) {
        std::copy(text.cbegin(), text.cend(), at);
        at += text.size();
    };
    const auto padded = [&](QStringView field, qsizetype width) {
        blanks(pad(field.size(), width));
        copy(field);
    };
    blanks(pad(numberSize, 5));
    for (const char *d = digits; d != digitsEnd; ++d)
        *at++ = QLatin1Char(*d);
    *at++ = u',';
    blanks(namePad);
    *at++ = u'"';
    copy(pointName);
    *at++ = u'"';
    *at++ = u',';
    padded(eText, 9);
    *at++ = u',';
    padded(nText, 9);
    *at++ = u',';
    padded(elevationText, 8);
    *at++ = u',';
    copy(fix);
}

void WriteIdxFooter(QStringList &lines)
{
    // Closes the POINTS and DATABASE blocks that WriteIdxHeader leaves open.
    lines << QStringLiteral("  END POINTS") << QStringLiteral("END DATABASE");
}

// Unlike WriteIdxHeader this empties no list, so a caller that needs a fresh one must clear it
// before the first GSI point.
void WriteGsiHeader() {}
void WriteGsiFooter() {}

namespace {

// Positions 1..6 the word index, 7 the sign, 8..15 zeros for the data field, 16 a blank.
QString gsiWord(const QString &index, QChar sign)
{
    // The index must be exactly six characters for the sign to fall on position 7 and the word to
    // total 16; "81..00" and 110000 + row both are.
    return index + sign + QStringLiteral("00000000 ");
}

// The message of a value a GSI word cannot hold.
QString gsiRefusal(const QString &what)
{
    return QStringLiteral("Dato non rappresentabile nel formato GSI : ") + what;
}

// The word of a coordinate, or nothing with the reason in `failure`.
std::optional<QString> gsiCoordinateWord(const QString &index, const QString &text, QString &failure)
{
    // Millimetres; beyond 99999.999 m the eight-character data field would overflow into the
    // sign and index positions.
    const QString t = TrimControls(text);
    double value = 0.0;
    if (!TryTextToFloat(t, value)) {
        // An unreadable text reads as 0, as every number of the program does; a number beyond
        // the range of a double is not unreadable, it is too large for the field.
        static const QRegularExpression tooLarge(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)[eE][+-]?[0-9]+$"));
        // Consulted only after the conversion has failed: "1e999" has the form of a number and is
        // refused, while "abc" does not match and becomes 0.
        if (tooLarge.match(t).hasMatch()) {
            failure = gsiRefusal(text);
            return std::nullopt;
        }
        value = 0.0;
    }
    // Rounded before the limit is checked, so the test sees the digits that would be written:
    // 99999.9994 gives 99999999 and fits, 99999.9996 gives 100000000 and is refused.
    const double mm = std::round(value * 1000.0);
    // The negated comparison also refuses NaN, and it keeps the conversion to an integer below
    // within range.
    if (!(std::fabs(mm) <= 99999999.0)) {
        failure = gsiRefusal(text);
        return std::nullopt;
    }
    const auto c = static_cast<std::int64_t>(mm);
    // The sign comes from the rounded value, so -0.0004 is written as a positive zero. The digits
    // are passed without a sign because position 7 already carries it: -12.345 gives '-' and
    // 12345.
    const QString word = gsiWord(index, c >= 0 ? u'+' : u'-');
    return PutRightAligned15(word, QString::number(c >= 0 ? c : -c));
}

} // namespace

bool TryWriteGsiPoint(std::int32_t row, const QString &pointName, const QString &eText, QStringList &lines,
                      const QString &elevationText, const QString &nText, QString *failure)
{
    QString why;
    const auto refuse = [&](const QString &reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    // Added to 110000 the row must keep the leading 11: row 27 gives 110027 and 9999 gives 119999,
    // but 10000 would give 120000, a different word index.
    if (row < 0 || row > 9999)
        return refuse(gsiRefusal(QString::number(row)));
    const QString name = TrimControls(pointName);
    // The data field has eight positions; a longer name is refused instead of shortened, since it
    // would run over the sign and the index.
    if (name.size() > 8)
        return refuse(gsiRefusal(name));
    const QString word11 = PutRightAligned15(gsiWord(QString::number(110000 + row), u'+'), name);
    const std::optional<QString> e = gsiCoordinateWord(QStringLiteral("81..00"), eText, why);
    if (!e)
        return refuse(why);
    const std::optional<QString> n = gsiCoordinateWord(QStringLiteral("82..00"), nText, why);
    if (!n)
        return refuse(why);
    const std::optional<QString> q = gsiCoordinateWord(QStringLiteral("83..00"), elevationText, why);
    if (!q)
        return refuse(why);
    // Appended only when all four words are ready, so a refused point leaves the list as it was
    // and the caller may go on with the next one.
    lines.append(word11 + *e + *n + *q);
    return true;
}

void WriteGsiPoint(std::int32_t row, const QString &pointName, const QString &eText, QStringList &lines,
                   const QString &elevationText, const QString &nText)
{
    QString failure;
    // Same checks and same line as TryWriteGsiPoint, for callers that want a refusal to end the
    // export as an exception.
    if (!TryWriteGsiPoint(row, pointName, eText, lines, elevationText, nText, &failure))
        throw ETerravox(failure);
}

// --- sections -----------------------------------------------------------------------------

double SectionLevelByIndex(int index, const TSectionRecord &section)
{
    // An index outside the array reads as 0, which the caller cannot tell from a level that really
    // is 0.
    if (index < 0 || index >= kSectionLevelCount)
        return 0.0;
    return section.Levels[static_cast<std::size_t>(index)];
}

} // namespace foundation
