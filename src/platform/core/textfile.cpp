// Windows-1252 text files with CR LF line ends, written atomically.
#include "platform/core/textfile.h"

#include <memory>

#include "platform/core/safefile.h"

#include <QFile>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {
// The 0x80..0x9F block of Windows-1252; 0 where the code page leaves a hole (those bytes
// map to the C1 control of the same value, as the system conversion does).
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

QString decode1252(const QByteArray &bytes)
{
    // Outside 0x80-0x9F the code page is Latin-1: most lines take the library's fast path.
    const bool latin1 = std::none_of(bytes.cbegin(), bytes.cend(), [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return b >= 0x80 && b < 0xA0;
    });
    if (latin1 && !bytes.isEmpty())
        return QString::fromLatin1(bytes);
    QString out;
    out.resize(bytes.size());
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char16_t c = b;
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
            c = kHigh[b - 0x80];
        d[i] = QChar(c);
    }
    return out;
}

namespace {
// The byte of one character in the code page; '?' for a character it does not have.
unsigned char encode1252Char(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    if (c < 0xA0) {
        // A C1 control survives only where the code page has a hole for it.
        return kHigh[c - 0x80] == 0 ? static_cast<unsigned char>(c) : '?';
    }
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] == c)
            return static_cast<unsigned char>(0x80 + k);
    return '?';
}

// Narrows plain ASCII (nearly every character) a block at a time from i on; answers where the
// first block holding another character, or the tail shorter than a block, starts.
qsizetype narrowAscii(const QChar *src, char *d, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(w, high), zero)) != 0xFFFF)
            return i;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d + i), _mm_packus_epi16(w, w));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= n; i += 4) {
            std::uint64_t w = 0;
            std::memcpy(&w, src + i, sizeof w);
            if (w & 0xFF80FF80FF80FF80ull)
                break;
            d[i] = static_cast<char>(w);
            d[i + 1] = static_cast<char>(w >> 16);
            d[i + 2] = static_cast<char>(w >> 32);
            d[i + 3] = static_cast<char>(w >> 48);
        }
    }
    return i;
}

// Writes text.size() bytes of the text in the code page from d on.
void encode1252Into(QStringView text, char *d)
{
    const QChar *src = text.constData();
    const qsizetype n = text.size();
    if (n < 16) {
        // Short texts (most numbers and words of a listing) one character at a time.
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = src[i].unicode();
            d[i] = static_cast<char>(c < 0x80 ? c : encode1252Char(c));
        }
        return;
    }
    qsizetype i = 0;
    while (i < n) {
        i = narrowAscii(src, d, i, n);
        // The block that stopped the fast path goes one by one; the fast path then resumes.
        const qsizetype stop = std::min<qsizetype>(n, i + 8);
        for (; i < stop; ++i)
            d[i] = static_cast<char>(encode1252Char(src[i].unicode()));
    }
}
} // namespace

QByteArray encode1252(const QString &text)
{
    QByteArray out;
    out.resize(text.size());
    encode1252Into(text, out.data());
    return out;
}

namespace {

// Each line made is told to `line` (nullptr: none) with the characters passed.
QStringList splitLinesTelling(const QString &text, const std::function<void(qsizetype)> *line)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
            if (line)
                (*line)(start);
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool readFileBytesTelling(const QString &path, QByteArray &bytes, FileFailure *failure, qint64 limit,
                          const std::function<void(qint64 done, qint64 total)> *piece);

} // namespace

QStringList splitLines(const QString &text)
{
    return splitLinesTelling(text, nullptr);
}

std::optional<QStringList> readTextLines(const QString &path, QString *error)
{
    return readTextLines(path, error, TTextProgress());
}

std::optional<QStringList> readTextLines(const QString &path, QString *error, const TTextProgress &progress)
{
    QByteArray bytes;
    FileFailure failure;
    qint64 size = 0;
    const std::function<void(qint64, qint64)> piece = [&](qint64 done, qint64 total) {
        size = total;
        progress(done, 2 * total);
    };
    if (!readFileBytesTelling(path, bytes, &failure, -1, progress ? &piece : nullptr)) {
        if (error)
            *error = describeFileFailure(failure);
        return std::nullopt;
    }
    if (!progress)
        return splitLines(decode1252(bytes));
    size = std::max<qint64>(size, bytes.size());
    const std::function<void(qsizetype)> line = [&](qsizetype at) { progress(std::min<qint64>(size + at, 2 * size), 2 * size); };
    QStringList lines = splitLinesTelling(decode1252(bytes), &line);
    progress(2 * size, 2 * size);
    return lines;
}

bool readFileBytes(const QString &path, QByteArray &bytes, FileFailure *failure, qint64 limit)
{
    return readFileBytesTelling(path, bytes, failure, limit, nullptr);
}

namespace {

bool readFileBytesTelling(const QString &path, QByteArray &bytes, FileFailure *failure, qint64 limit,
                          const std::function<void(qint64 done, qint64 total)> *piece)
{
    bytes.clear();
    tidyAfterKilledSaves(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (failure)
            *failure = readFailure(path, e);
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (failure)
            *failure = readFailure(path, EISDIR);
        return false;
    }
    if (st.st_size > 0)
        bytes.reserve(static_cast<qsizetype>(limit >= 0 ? std::min<qint64>(limit, st.st_size) : st.st_size));
    char chunk[65536];
    for (;;) {
        qint64 want = sizeof chunk;
        if (limit >= 0)
            want = std::min<qint64>(want, limit - bytes.size());
        if (want <= 0)
            break;
        const ssize_t n = ::read(fd, chunk, static_cast<size_t>(want));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            if (failure)
                *failure = readFailure(path, e);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
        if (piece)
            (*piece)(std::min<qint64>(bytes.size(), std::max<qint64>(st.st_size, bytes.size())),
                     std::max<qint64>(st.st_size, bytes.size()));
    }
    ::close(fd);
    return true;
}

} // namespace

bool writeFileAtomic(const QString &path, const QByteArray &bytes, QString *error)
{
    FileFailure failure;
    if (writeFileAtomic(path, bytes, &failure))
        return true;
    if (error)
        *error = describeFileFailure(failure);
    return false;
}

bool writeFileAtomic(const QString &path, const QByteArray &bytes, FileFailure *failure)
{
    StagedFile f(path);
    if (f.open() && f.write(bytes) && f.finish() && commitStagedFiles({&f}, failure))
        return true;
    if (failure && f.failure().error != 0)
        *failure = f.failure();
    return false;
}

QByteArray encodeTextLines(const QStringList &lines)
{
    QByteArray bytes;
    qsizetype total = 0;
    for (const QString &l : lines)
        total += l.size() + 2;
    // Encoded in place, line after line: no buffer of its own for each line.
    bytes.resize(total);
    char *d = bytes.data();
    for (const QString &l : lines) {
        encode1252Into(l, d);
        d += l.size();
        *d++ = '\r';
        *d++ = '\n';
    }
    return bytes;
}

bool writeTextLines(const QString &path, const QStringList &lines, QString *error)
{
    return writeFileAtomic(path, encodeTextLines(lines), error);
}

namespace {

// Writes the lines as encodeTextLines gives them, a megabyte at a time, and finishes the file.
bool writeEncodedLines(StagedFile &f, const QStringList &lines, std::atomic<qint64> *linesWritten = nullptr)
{
    TextLineWriter out(&f);
    qint64 told = 0;
    for (const QString &l : lines) {
        out.line(l);
        if (linesWritten && ++told == 4096) {
            *linesWritten += told;
            told = 0;
        }
    }
    if (linesWritten)
        *linesWritten += told;
    return out.finish();
}

} // namespace

TextLineWriter::TextLineWriter(StagedFile *file) : m_file(file)
{
    if (m_file)
        m_text.reserve(static_cast<std::size_t>(kPiece) + 4096);
}

TextLineWriter &TextLineWriter::operator<<(QStringView text)
{
    const std::size_t at = m_text.size();
    const auto n = static_cast<std::size_t>(text.size());
    // The text grows without being cleared first: resize fills with NULs that the encoding
    // then overwrites.
    m_text.resize(at + n);
    encode1252Into(text, m_text.data() + at);
    return *this;
}

TextLineWriter &TextLineWriter::operator<<(QLatin1StringView text)
{
    m_text.append(text.data(), static_cast<std::size_t>(text.size()));
    return *this;
}

void TextLineWriter::endLine()
{
    m_text.append("\r\n", 2);
    if (m_file && m_text.size() >= static_cast<std::size_t>(kPiece))
        spill();
}

void TextLineWriter::spill()
{
    if (m_text.empty())
        return;
    // After a failure the file keeps it for finish(); the text is dropped.
    if (m_file->write(m_text.data(), static_cast<qint64>(m_text.size()))) {
        m_sinceWriteback += static_cast<qint64>(m_text.size());
        if (m_sinceWriteback >= kWritebackEvery) {
            m_file->startWriteback();
            m_sinceWriteback = 0;
        }
    }
    m_text.clear();
}

bool TextLineWriter::finish()
{
    if (!m_file)
        return true;
    spill();
    return m_file->finish();
}

QByteArray TextLineWriter::text() const
{
    return QByteArray(m_text.data(), static_cast<qsizetype>(m_text.size()));
}

bool writeTextFamily(const std::vector<std::pair<QString, QStringList>> &files, QString *error,
                     const std::vector<StagedFile *> &joined, std::atomic<qint64> *linesWritten)
{
    std::vector<std::unique_ptr<StagedFile>> staged;
    FileFailure failure;
    bool ok = true;
    for (const auto &[path, lines] : files) {
        staged.push_back(std::make_unique<StagedFile>(path));
        StagedFile &f = *staged.back();
        if (!(f.open() && writeEncodedLines(f, lines, linesWritten))) {
            failure = f.failure();
            ok = false;
            break;
        }
    }
    if (ok) {
        // commitStagedFiles takes a list known at compile time: the family is committed through
        // the same switch with its members in order.
        std::vector<StagedFile *> list;
        for (auto &f : staged)
            list.push_back(f.get());
        list.insert(list.end(), joined.begin(), joined.end());
        ok = commitStagedFileList(list, &failure);
    }
    if (!ok && error)
        *error = describeFileFailure(failure);
    return ok;
}

} // namespace platform
