// The check that runs before any record file is read: can this file be read as a drawing?
#pragma once

#include <QString>
#include <cstdint>

namespace drawing {

// Non-zero when the file may be read as a sequence of 132-byte entity records. Refused: a
// missing or unreadable file, a folder, and a file whose first records carry type bytes that no
// writer of drawings makes (a text or picture file given a drawing's name).
int32_t AggiornaFileDis(const QString &fileName);

} // namespace drawing
