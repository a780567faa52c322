// The field-splitting line parser of the import code, and how a file to import is recognised.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace foundation {

// The lines of a text (its own items) and the fields of the line split last. Fields are cut at
// one separator character and trimmed; with the blank separator a run of blanks is one
// separator, with any other an empty field between two separators is kept. No operation
// raises: unreadable fields give false and a missing field reads as an empty text.
class TmParser : public QStringList
{
public:
    TmParser() = default;

    // --- the lines, as a string list offers them ---
    // Every line of the text (CR, LF or CR LF ends a line) becomes a line.
    void SetText(const QString &text);
    // The lines, each followed by CR LF.
    QString Text() const;
    // A user's text file (the imports read theirs here): UTF-8 when it is UTF-8 (its mark, or
    // valid sequences), else Windows-1252 (ReadUserTextLines). False (and the reason in *error)
    // when the file cannot be read; the lines are then left empty.
    bool LoadFromFile(const QString &path, QString *error = nullptr);
    // The same, telling `progress` how far the reading is (ReadUserTextLines).
    bool LoadFromFile(const QString &path, QString *error, const std::function<void(qint64 done, qint64 total)> &progress);
    // Written through a temporary file renamed over the target.
    bool SaveToFile(const QString &path, QString *error = nullptr) const;

    // --- fields ---
    void SetSeparator(QChar separator) { m_separator = separator; }
    QChar Separator() const { return m_separator; }
    // Splits line i (0-based); an index outside the lines keeps the previous fields.
    void SplitLine(qsizetype i);
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    const QStringList &Fields() const { return m_fields; }
    // The field, or "" outside the fields.
    QString FieldText(int index) const;
    // The locale's decimal separator or '.'; true when the whole field reads. value is 0
    // when it does not.
    bool FieldFloat(int index, double &value) const;
    // The whole field as a 32-bit integer ("$" or "0x" hexadecimal accepted); value is 0 when
    // it does not read.
    bool FieldInt(int index, std::int32_t &value) const;

    // --- cadastral field books (PREGEO) ---
    // The format version from field 5 of the line split last; 7 when it holds no number.
    int PregeoVersion() const;
    // Whether some line is a type-6 row of kind "L2". Splits every line in turn: the fields
    // afterwards are the last line's.
    bool HasL2Row();

private:
    QStringList m_fields;
    QChar m_separator = u' ';
};

// Kind code of a file to import, from its name: 0 TXT, 1 DXF, 2 DWG, 3 CSV, 4 a file named
// FILI.DAT, 5 COO, 6 PQR, 7 station readings file, 8 GSI, 9 anything else.
int ImportFileKind(const QString &fileName);

} // namespace foundation
