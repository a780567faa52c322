// The sectioned text-file store.
#include "foundation/core/BigIni.h"

#include "foundation/core/ETerravox.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/errortext.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace foundation {

namespace bigini_detail {

namespace {

inline char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

inline char16_t foldCase(char16_t c)
{
    return c < 0x80 ? asciiLower(c) : static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(c)));
}

// FNV-1a over the UTF-16 units after folding.
template <char16_t (*Fold)(char16_t)>
std::size_t foldedHash(QStringView s)
{
    std::size_t h = 1469598103934665603ull;
    for (const QChar c : s) {
        h ^= Fold(c.unicode());
        h *= 1099511628211ull;
    }
    return h;
}

template <char16_t (*Fold)(char16_t)>
bool foldedEqual(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (pa[i] != pb[i] && Fold(pa[i].unicode()) != Fold(pb[i].unicode()))
            return false;
    }
    return true;
}

// The key of a line: the text before its first "=", or nothing when it has none.
inline bool keyOfLine(const QString &line, QStringView &key)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    key = QStringView(line).left(eq);
    return true;
}

} // namespace

std::size_t AsciiCaseHash::operator()(const QString &s) const noexcept
{
    return foldedHash<asciiLower>(s);
}

bool AsciiCaseEqual::operator()(const QString &a, const QString &b) const noexcept
{
    return foldedEqual<asciiLower>(a, b);
}

std::size_t FoldCaseHash::operator()(const QString &s) const noexcept
{
    return foldedHash<foldCase>(s);
}

bool FoldCaseEqual::operator()(const QString &a, const QString &b) const noexcept
{
    return foldedEqual<foldCase>(a, b);
}

std::size_t TSection::slotOf(QStringView key, std::size_t hash) const
{
    const std::size_t mask = keySlots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::int32_t line = keySlots[at];
        if (line == 0)
            return at;
        QStringView held;
        keyOfLine(lines[line - 1], held);
        if (foldedEqual<foldCase>(held, key))
            return at;
    }
}

void TSection::indexLine(int index) const
{
    QStringView key;
    if (!keyOfLine(lines[index], key))
        return;
    if (static_cast<std::size_t>(keyCount + 1) * 2 > keySlots.size()) {
        // Grow and file the keys held again; they are distinct, so their order does not matter.
        std::vector<std::int32_t> held;
        held.reserve(static_cast<std::size_t>(keyCount));
        for (const std::int32_t line : keySlots)
            if (line != 0)
                held.push_back(line);
        std::size_t size = 16;
        while (size < static_cast<std::size_t>(keyCount + 1) * 4)
            size *= 2;
        keySlots.assign(size, 0);
        for (const std::int32_t line : held) {
            QStringView k;
            keyOfLine(lines[line - 1], k);
            keySlots[slotOf(k, foldedHash<foldCase>(k))] = line;
        }
    }
    const std::size_t at = slotOf(key, foldedHash<foldCase>(key));
    if (keySlots[at] != 0)
        return; // the first line of a key wins
    keySlots[at] = index + 1;
    ++keyCount;
}

void TSection::buildIndex() const
{
    keySlots.clear();
    keyCount = 0;
    std::size_t size = 16;
    while (size < static_cast<std::size_t>(lines.size()) * 2)
        size *= 2;
    keySlots.assign(size, 0);
    for (int i = 0; i < lines.size(); ++i)
        indexLine(i);
    indexed = true;
}

int TSection::indexOfKey(const QString &key) const
{
    if (!indexed)
        buildIndex();
    const std::int32_t line = keySlots[slotOf(key, foldedHash<foldCase>(key))];
    return line - 1;
}

void TSection::appendLine(const QString &line)
{
    lines.append(line);
    if (indexed)
        indexLine(static_cast<int>(lines.size() - 1));
}

void TSection::replaceLine(int index, const QString &line)
{
    // Only called with a line of the same key (up to case), so the index stays valid.
    lines[index] = line;
}

void TSection::clearLines()
{
    lines.clear();
    keySlots.clear();
    keyCount = 0;
    indexed = false;
}

} // namespace bigini_detail

using bigini_detail::TSection;

// --- TSectionList -------------------------------------------------------------------------

int TSectionList::IndexOf(const QString &name) const
{
    const auto it = m_index.find(name);
    return it == m_index.end() ? -1 : it->second;
}

int TSectionList::Add(const QString &name)
{
    const int index = Count();
    auto section = std::make_unique<TSection>();
    section->name = name;
    m_sections.push_back(std::move(section));
    m_index.try_emplace(name, index);
    return index;
}

void TSectionList::Rename(int index, const QString &name)
{
    TSection &section = *m_sections[static_cast<std::size_t>(index)];
    const auto it = m_index.find(section.name);
    if (it != m_index.end() && it->second == index)
        m_index.erase(it);
    section.name = name;
    m_index.insert_or_assign(name, index);
}

void TSectionList::Clear()
{
    m_index.clear();
    m_sections.clear();
}

// --- TBigIniFile --------------------------------------------------------------------------

namespace {

QString readErrorMessage(const QString &path)
{
    return QStringLiteral("ERRORE LETTURA FILE ") + QDir::toNativeSeparators(path);
}

// Feeds the lines of a file to a callback as their bytes (Windows-1252, not decoded yet: the
// callback decodes the lines it keeps), reading it in 16384-byte blocks so that a large file
// is never held twice in memory. Lines end at CR LF, LF or a lone CR, as platform::splitLines.
template <typename OnLine>
void readLinesFrom(QFile &file, OnLine onLine)
{
    std::array<char, 16384> buf{};
    QByteArray pending;
    bool skipLf = false;
    for (;;) {
        const qint64 n = file.read(buf.data(), static_cast<qint64>(buf.size()));
        if (n < 0)
            throw EInOutError(readErrorMessage(file.fileName()));
        if (n == 0)
            break;
        qint64 start = 0;
        if (skipLf) {
            if (buf[0] == '\n')
                start = 1;
            skipLf = false;
        }
        for (qint64 i = start; i < n; ++i) {
            const char c = buf[static_cast<std::size_t>(i)];
            if (c != '\r' && c != '\n')
                continue;
            if (pending.isEmpty()) {
                onLine(QByteArray::fromRawData(buf.data() + start, i - start));
            } else {
                pending.append(buf.data() + start, i - start);
                onLine(pending);
                pending.clear();
            }
            if (c == '\r') {
                if (i + 1 < n) {
                    if (buf[static_cast<std::size_t>(i + 1)] == '\n')
                        ++i;
                } else {
                    skipLf = true;
                }
            }
            start = i + 1;
        }
        if (start < n)
            pending.append(buf.data() + start, n - start);
    }
    if (!pending.isEmpty())
        onLine(pending);
}

} // namespace

TBigIniFile::TBigIniFile(const QString &fileName)
{
    SetFileName(fileName);
}

TBigIniFile::TBigIniFile(const QString &fileName, const QString &leftOutSection)
    : TBigIniFile(fileName, QStringList{leftOutSection})
{
}

TBigIniFile::TBigIniFile(const QString &fileName, const QStringList &leftOutSections)
    : m_leftOutSections(leftOutSections)
{
    SetFileName(fileName);
    m_leftOutSections.clear();
}

namespace {
TBigIniFile::TWriteFailureHandler &writeFailureHandler()
{
    static TBigIniFile::TWriteFailureHandler handler;
    return handler;
}

void reportWriteFailure(const QString &message)
{
    if (writeFailureHandler())
        writeFailureHandler()(message);
    else
        qWarning("%s", qUtf8Printable(message));
}
} // namespace

void TBigIniFile::SetWriteFailureHandler(TWriteFailureHandler handler)
{
    writeFailureHandler() = std::move(handler);
}

namespace {
TBigIniFile::TDamagedOverwriteQuestion &damagedOverwriteQuestion()
{
    static TBigIniFile::TDamagedOverwriteQuestion question;
    return question;
}
} // namespace

void TBigIniFile::SetDamagedOverwriteQuestion(TDamagedOverwriteQuestion question)
{
    damagedOverwriteQuestion() = std::move(question);
}

TBigIniFile::~TBigIniFile()
{
    UpdateFileOrTell();
}

void TBigIniFile::UpdateFileOrTell() noexcept
{
    if (m_failedChanges == m_changes)
        return;
    try {
        UpdateFile();
    } catch (const ETerravox &e) {
        reportWriteFailure(e.message());
    } catch (const std::exception &e) {
        reportWriteFailure(platform::userMessageOf(e));
    }
}

void TBigIniFile::Clear()
{
    m_damagedText = false;
    m_overwriteAccepted = false;
    m_damage.clear();
    m_sections.Clear();
    m_lastHitSection = 0;
}

void TBigIniFile::SetFileName(const QString &fileName)
{
    UpdateFile();
    Clear();
    m_fileName = fileName;
    if (!fileName.isEmpty() && !QFileInfo::exists(fileName)) {
        // Projects copied from Windows may spell the extension in another case: use the file
        // that is there, and write back to it.
        const QString found = platform::findFileCaseless(fileName);
        if (!found.isEmpty())
            m_fileName = found;
    }
    m_modified = false;
    load();
    m_modified = false;
}

void TBigIniFile::load()
{
    if (m_fileName.isEmpty())
        return;
    platform::tidyAfterKilledSaves(m_fileName);
    if (!QFileInfo::exists(m_fileName))
        return;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(readErrorMessage(m_fileName));
    TSection *current = nullptr;
    bool headed = false;
    // A section's lines are gathered as bytes, decoded at once into one block of text and
    // handed over as strings sharing that block (each holds a reference to it): one allocation
    // a section instead of one a line. A NUL follows every line in the block, so that each is a
    // terminated string like any other; a string changed later detaches as usual.
    QByteArray heldBytes;
    std::vector<qsizetype> heldLengths;
    auto handOver = [&]() {
        if (current && !heldLengths.empty()) {
            QString block = platform::decode1252(heldBytes);
            QString::DataPointer &data = block.data_ptr();
            current->lines.reserve(current->lines.size() + static_cast<qsizetype>(heldLengths.size()));
            char16_t *at = data.data();
            for (const qsizetype n : heldLengths) {
                data.d_ptr()->ref();
                current->appendLine(QString(QString::DataPointer(data.d_ptr(), at, n)));
                at += n + 1;
            }
        }
        heldBytes.resize(0);
        heldLengths.clear();
    };
    try {
        readLinesFrom(file, [&](const QByteArray &bytes) {
            // The tests on the bytes read as on the text: the code page keeps ASCII and NUL.
            if (bytes.isEmpty() || (bytes.size() == 1 && bytes[0] == char(26)))
                return;
            const bool heading = bytes.size() >= 2 && bytes.front() == '[' && bytes.back() == ']';
            // Text of a sectioned file stands under a heading and holds no NUL (a file in
            // UTF-16, or no text file at all, does).
            if (!m_damagedText && ((!headed && !heading) || bytes.contains('\0')))
                m_damagedText = true;
            headed = headed || heading;
            if (heading) {
                handOver();
                const QString line = platform::decode1252(bytes);
                const QString name = line.mid(1, line.size() - 2);
                // A repeated heading and its lines are dropped: the first occurrence wins.
                if (m_sections.IndexOf(name) >= 0) {
                    current = nullptr;
                } else {
                    current = &m_sections.Section(m_sections.Add(name));
                    for (const QString &leftOut : m_leftOutSections)
                        if (!leftOut.isEmpty() && bigini_detail::AsciiCaseEqual()(name, leftOut))
                            current = nullptr;
                }
                return;
            }
            if (current) {
                heldBytes.append(bytes);
                heldBytes.append('\0');
                heldLengths.push_back(bytes.size());
            }
        });
    } catch (...) {
        handOver(); // what was read before a read error stays, as it always did
        throw;
    }
    handOver();
}

TSection *TBigIniFile::findSection(const QString &section, bool create)
{
    if (m_lastHitSection < m_sections.Count() && m_sections.Name(m_lastHitSection) == section)
        return &m_sections.Section(m_lastHitSection);
    int index = m_sections.IndexOf(section);
    if (index < 0) {
        if (!create)
            return nullptr;
        index = m_sections.Add(section);
    }
    m_lastHitSection = index;
    return &m_sections.Section(index);
}

int TBigIniFile::FindKey(const QString &section, const QString &key, const QStringList *&lines, bool create)
{
    TSection *s = findSection(section, create);
    if (!s) {
        lines = nullptr;
        return -1;
    }
    lines = &s->lines;
    return s->indexOfKey(key);
}

namespace {

// The line's text after its first "=", sharing the line's storage instead of copying it: the
// value runs to the line's end, where a NUL follows as after every string's text. A line
// without storage of its own (raw data) is copied.
QString valueOfLine(const QString &line)
{
    const qsizetype from = line.indexOf(u'=') + 1;
    if (from <= 0)
        return line;
    QString shared = line;
    QString::DataPointer &data = shared.data_ptr();
    if (!data.d_ptr())
        return line.mid(from);
    data.d_ptr()->ref();
    return QString(QString::DataPointer(data.d_ptr(), data.data() + from, line.size() - from));
}

} // namespace

const QStringList *TBigIniFile::SectionLines(const QString &section)
{
    const TSection *s = findSection(section, false);
    return s ? &s->lines : nullptr;
}

QString TBigIniFile::ValueOfLine(const QString &line)
{
    return valueOfLine(line);
}

bool TBigIniFile::KeysEqual(QStringView a, QStringView b)
{
    return bigini_detail::foldedEqual<bigini_detail::foldCase>(a, b);
}

QString TBigIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue)
{
    const QStringList *lines = nullptr;
    const int index = FindKey(section, key, lines, false);
    if (index < 0)
        return defaultValue;
    return valueOfLine((*lines)[index]);
}

void TBigIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    if (key.isEmpty()) {
        if (!section.isEmpty() || !value.isEmpty())
            EraseSection(section);
        else
            UpdateFile();
        return;
    }
    const QString line = key + u'=' + value;
    TSection *s = findSection(section, true);
    const int index = s->indexOfKey(key);
    if (index < 0) {
        s->appendLine(line);
        m_modified = true;
        ++m_changes;
        return;
    }
    if (s->lines[index] != line) {
        m_modified = true;
        ++m_changes;
    }
    // Replaced even when equal: the stored key takes the letter case of the last writer.
    s->replaceLine(index, line);
}

std::int32_t TBigIniFile::ReadInteger(const QString &section, const QString &key, std::int32_t defaultValue)
{
    QString text = ReadString(section, key, QString());
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        text.replace(0, 2, QStringLiteral("$"));
    std::int32_t value = 0;
    return parseInt32(text, value, HexPrefix::Dollar) ? value : defaultValue;
}

void TBigIniFile::WriteInteger(const QString &section, const QString &key, std::int32_t value)
{
    std::array<char, 16> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    WriteString(section, key, QString::fromLatin1(buf.data(), res.ptr - buf.data()));
}

bool TBigIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue)
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TBigIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TBigIniFile::ReadFloat(const QString &section, const QString &key, double defaultValue)
{
    const QString text = TrimControls(ReadString(section, key, QString()));
    if (text.isEmpty())
        return defaultValue;
    double value = 0.0;
    // A value beyond the range of a double is as unusable as an unreadable one.
    if (!TryTextToFloat(text, value) || !std::isfinite(value)) {
        NoteDamage(section, key, text);
        return defaultValue;
    }
    return value;
}

int TBigIniFile::ReadCount(const QString &section, const QString &key)
{
    const QStringList *lines = nullptr;
    FindKey(section, key, lines, false);
    const int room = lines ? std::max(0, static_cast<int>(lines->size()) - 1) : 0;
    const QString text = ReadString(section, key, QString());
    std::int32_t count = 0;
    if (text.isEmpty())
        return 0;
    if (!parseInt32(text, count, HexPrefix::Dollar) || count < 0 || count > room) {
        NoteDamage(section, key, text);
        return room < count ? room : std::max(count, 0);
    }
    return count;
}

void TBigIniFile::NoteDamage(const QString &section, const QString &key, const QString &text)
{
    m_damage.append(u'[' + section + QStringLiteral("] ") + key + u'=' + text.left(40));
}

QString TBigIniFile::DamageMessage() const
{
    if (m_damage.isEmpty() && !m_damagedText)
        return QString();
    constexpr int kShown = 12;
    QString message = platform::translatedText(QStringLiteral("Il file %1 è danneggiato: valori non validi ignorati"))
                          .arg(m_fileName);
    if (m_damagedText)
        message += QStringLiteral("\r\n")
                   + platform::translatedText(QStringLiteral("il contenuto non è un file di testo a sezioni: letti %1 gruppi di dati"))
                         .arg(SectionCount());
    for (int i = 0; i < std::min<int>(kShown, m_damage.size()); ++i)
        message += QStringLiteral("\r\n") + m_damage[i];
    if (m_damage.size() > kShown)
        message += QStringLiteral("\r\n") + platform::translatedText(QStringLiteral("... e altri %1")).arg(m_damage.size() - kShown);
    return message;
}

void TBigIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    WriteString(section, key, FloatToText23(value));
}

void TBigIniFile::WriteFloatFixed(const QString &section, const QString &key, double value, int decimals)
{
    WriteString(section, key, FloatToTextN(decimals, value));
}

void TBigIniFile::ReadSection(const QString &section, QStringList &target)
{
    const int index = m_sections.IndexOf(section);
    if (index < 0)
        return;
    const QStringList &lines = m_sections.Lines(index);
    target.reserve(target.size() + lines.size());
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        target.append(eq < 0 ? QString() : line.left(eq));
    }
}

void TBigIniFile::ReadSectionValues(const QString &section, QStringList &target)
{
    const int index = m_sections.IndexOf(section);
    if (index < 0)
        return;
    target.append(m_sections.Lines(index));
}

void TBigIniFile::EraseSection(const QString &section)
{
    const int index = m_sections.IndexOf(section);
    if (index < 0)
        return;
    m_sections.Section(index).clearLines();
    m_modified = true;
    ++m_changes;
}

bool TBigIniFile::RenameSection(const QString &section, const QString &name)
{
    const int index = m_sections.IndexOf(section);
    if (index < 0 || name.isEmpty())
        return false;
    const int other = m_sections.IndexOf(name);
    if (other >= 0 && other != index) {
        if (!m_sections.Lines(other).isEmpty())
            return false;
        // The empty section of that name is left behind under a name no one asks for.
        m_sections.Rename(other, QString());
    }
    if (m_sections.Name(index) == name)
        return true;
    m_sections.Rename(index, name);
    m_lastHitSection = 0;
    m_modified = true;
    ++m_changes;
    return true;
}

void TBigIniFile::GetStrings(QStringList &target)
{
    for (int i = 0; i < m_sections.Count(); ++i) {
        const QStringList &lines = m_sections.Lines(i);
        if (lines.isEmpty())
            continue;
        target.append(u'[' + m_sections.Name(i) + u']');
        target.append(lines);
        target.append(QString());
    }
}

void TBigIniFile::ReadSections(QStringList &target) const
{
    for (int i = 0; i < m_sections.Count(); ++i)
        if (!m_sections.Lines(i).isEmpty())
            target.append(m_sections.Name(i));
}

bool TBigIniFile::MayWriteOver()
{
    if (!m_fileName.isEmpty() && m_damagedText && !m_overwriteAccepted) {
        // Writing would replace what could not be read (text before the first heading, a
        // UTF-16 file) by what could: only on the user's yes. A no keeps the file and drops
        // the changes, so the question comes once per store.
        const auto &ask = damagedOverwriteQuestion();
        if (!ask || !ask(m_fileName)) {
            m_modified = false;
            return false;
        }
        m_overwriteAccepted = true;
    }
    return true;
}

void TBigIniFile::UpdateFile()
{
    if (!m_modified || !MayWriteOver())
        return;
    if (!m_fileName.isEmpty()) {
        QStringList lines;
        GetStrings(lines);
        // Through a temporary file and a rename: a failed write leaves the old file whole,
        // and the store stays modified so that the caller may try again.
        QString error;
        if (!platform::writeTextLines(m_fileName, lines, &error)) {
            m_failedChanges = m_changes;
            throw EInOutError(error);
        }
    }
    m_failedChanges.reset();
    m_modified = false;
}

// --- numbers ------------------------------------------------------------------------------

QString FloatToText23(double value)
{
    if (std::isnan(value))
        return PadLeft(QStringLiteral("Nan"), 23);
    if (std::isinf(value))
        return PadLeft(value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf"), 23);
    const double magnitude = std::fabs(value);

    // 15 significant digits of the exact binary value, rounded half away from zero.
    std::array<char, 1100> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::scientific, 14);
    std::string digits; // 15 digits
    int exponent = 0;
    {
        const std::string s(buf.data(), res.ptr);
        const auto e = s.find('e');
        digits = s.substr(0, 1) + s.substr(2, e - 2);
        exponent = std::stoi(s.substr(e + 1));
    }
    // to_chars breaks exact ties to even; the run time rounds them up. Only a value whose 16th
    // digit is a 5 followed by nothing but zeros is a tie.
    res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::scientific, 16);
    {
        const std::string s(buf.data(), res.ptr);
        if (s[16] == '5' && s[17] == '0') {
            res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::scientific, 800);
            const std::string exact(buf.data(), res.ptr);
            const auto e = exact.find('e');
            const std::string all = exact.substr(0, 1) + exact.substr(2, e - 2);
            const bool tie = all[15] == '5' && all.find_first_not_of('0', 16) == std::string::npos;
            if (tie) {
                digits = all.substr(0, 15);
                exponent = std::stoi(exact.substr(e + 1));
                int i = 14;
                while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
                    digits[static_cast<std::size_t>(i)] = '0';
                    --i;
                }
                if (i < 0) {
                    digits.insert(digits.begin(), '1');
                    digits.pop_back();
                    ++exponent;
                } else {
                    ++digits[static_cast<std::size_t>(i)];
                }
            }
        }
    }

    std::string out;
    out.reserve(23);
    // A zero has no sign, as in every number text of the program.
    out += std::signbit(value) && magnitude != 0.0 ? '-' : ' ';
    out += digits[0];
    out += '.';
    out += digits.substr(1);
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    const int absExp = exponent < 0 ? -exponent : exponent;
    std::array<char, 8> e{};
    const auto er = std::to_chars(e.data(), e.data() + e.size(), absExp);
    const std::string expDigits(e.data(), er.ptr);
    out.append(4 - std::min<std::size_t>(4, expDigits.size()), '0');
    out += expDigits;
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace foundation
