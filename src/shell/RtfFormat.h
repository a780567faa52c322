// Rich Text Format for the text window: what its editor holds (fonts, sizes, bold, italic,
// underline, alignment, indents, tab stops, bullets) written as RTF 1 in Windows-1252 with \u
// escapes for other characters, and read back from RTF written here or by other programs
// (unknown control words and destinations are skipped).
#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace shell {

// Distances in the document are device pixels at `dpi`; RTF keeps them in twips.
QByteArray WriteRtf(const QTextDocument &document, double dpi);
// Replaces the document's contents. False (and the reason in *error) when the bytes are not RTF.
bool ReadRtf(const QByteArray &rtf, QTextDocument &document, double dpi, QString *error = nullptr);

} // namespace shell
