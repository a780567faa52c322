// The text-file boundary: project and settings files are single-byte Windows-1252 on disk.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/safefile.h"

namespace platform {

// Windows-1252 <-> QString. Every byte maps to a character and back; characters with no
// Windows-1252 code are written as '?'.
QString decode1252(const QByteArray &bytes);
QByteArray encode1252(const QString &text);

// Splits file text into lines at CR LF, LF or a lone CR. A final line end does not make an
// empty last line.
QStringList splitLines(const QString &text);

// Reads a whole text file as lines. std::nullopt when the file cannot be read; *error then holds
// the user's message (describeFileFailure).
std::optional<QStringList> readTextLines(const QString &path, QString *error = nullptr);
// The same, telling how far it is: `progress` hears (done, total) at every piece read and every
// line made, done running from 0 to total (twice the file's bytes: reading, then splitting).
// The caller paces what it shows.
using TTextProgress = std::function<void(qint64 done, qint64 total)>;
std::optional<QStringList> readTextLines(const QString &path, QString *error, const TTextProgress &progress);

// Reads a file's bytes (at most `limit` when limit >= 0). False, with *failure, when it cannot.
bool readFileBytes(const QString &path, QByteArray &bytes, FileFailure *failure = nullptr, qint64 limit = -1);

// Writes lines with CR LF after each, through a temporary file renamed over the target, so a
// failed write never leaves a half-written file. False (and the user's message in *error) on
// failure.
bool writeTextLines(const QString &path, const QStringList &lines, QString *error = nullptr);

// Lines with CR LF after each, in Windows-1252.
QByteArray encodeTextLines(const QStringList &lines);

// Text made line by line and written as writeTextLines writes lines (Windows-1252, CR LF after
// each line) to a staged file a megabyte at a time, the disk started every few megabytes: a
// long file is never held whole in memory. Without a file the text is kept whole (text()).
class TextLineWriter
{
public:
    explicit TextLineWriter(StagedFile *file = nullptr);
    TextLineWriter(const TextLineWriter &) = delete;
    TextLineWriter &operator=(const TextLineWriter &) = delete;

    // Appends to the line being made.
    TextLineWriter &operator<<(QStringView text);
    // ASCII only.
    TextLineWriter &operator<<(QLatin1StringView text);
    // Ends the line being made.
    void endLine();
    void line(QStringView text)
    {
        *this << text;
        endLine();
    }
    // Hands the rest of the text to the file and finishes it. False when the file failed (at
    // any point: its failure() tells why). Without a file, true.
    bool finish();
    // The text not yet handed to the file: without a file, the whole text.
    QByteArray text() const;

private:
    static constexpr qsizetype kPiece = qsizetype{1} << 20;
    static constexpr qint64 kWritebackEvery = qint64{8} << 20;
    void spill();

    StagedFile *m_file = nullptr;
    std::string m_text;
    qint64 m_sinceWriteback = 0;
};

// Writes files that belong together as one family (commitStagedFiles): after a failure or a
// kill every one of them is old, or every one new. `joined` are files staged and finished
// elsewhere that belong to the same family (committed after the texts); `linesWritten`, when
// given, counts the lines written so far (another thread may read it meanwhile).
bool writeTextFamily(const std::vector<std::pair<QString, QStringList>> &files, QString *error = nullptr,
                     const std::vector<StagedFile *> &joined = {}, std::atomic<qint64> *linesWritten = nullptr);

// The same for raw bytes.
bool writeFileAtomic(const QString &path, const QByteArray &bytes, QString *error = nullptr);
bool writeFileAtomic(const QString &path, const QByteArray &bytes, FileFailure *failure);

} // namespace platform
