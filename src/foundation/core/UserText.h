// Text files that come from the user (imports of other programs' and instruments' files), as
// opposed to the project's own files, which are Windows-1252 on disk. A user's file may be
// UTF-8, with or without its byte-order mark: every reader of such a file decodes it here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace foundation {

enum class TUserTextEncoding { Windows1252, Utf8 };

// UTF-8 when the bytes start with its byte-order mark, or when they hold at least one byte
// above 127 and every such byte belongs to a valid UTF-8 sequence; otherwise Windows-1252 (a
// text in that page with accented letters is almost never valid UTF-8).
TUserTextEncoding UserTextEncoding(const QByteArray &bytes);

// The bytes as text in their encoding, without the byte-order mark.
QString DecodeUserText(const QByteArray &bytes);

// A user's text file as lines (CR LF, LF or a lone CR end a line). std::nullopt when the file
// cannot be read, *error then holding the user's message. `progress` hears (done, total).
std::optional<QStringList> ReadUserTextLines(const QString &path, QString *error = nullptr,
                                             const std::function<void(qint64 done, qint64 total)> &progress = {});

} // namespace foundation
