// Reading and writing the translator's dictionary files.
#include "NRPDictionary.h"

#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QFile>
#include <QStringDecoder>

namespace nrptranslator {

namespace {

QString unescape(QStringView field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c != u'\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const QChar n = field[++i];
        switch (n.unicode()) {
        case u't': out += u'\t'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        default: out += n; break;
        }
    }
    return out;
}

// parseDictionary cuts the text at raw line ends and tabs before it unescapes, so a tab or line
// break left raw here would split one entry into several fields or lines.
QString escape(const QString &field)
{
    QString out;
    out.reserve(field.size() + 4);
    for (const QChar c : field) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default: out += c; break;
        }
    }
    return out;
}

// The choice of encoding covers the whole file: one invalid UTF-8 sequence, such as a lone 0xE8
// before a blank, sends every byte through Windows-1252. The mark goes first, or it would stick to
// the first source text.
QString decodeDictionary(const QByteArray &bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    // Stateless makes a sequence cut off at the end of the data count as an error instead of
    // waiting for more bytes. The error flag is read after the conversion to QString, which is
    // when the decoding takes place.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(b);
    if (!utf8.hasError())
        return text;
    return platform::decode1252(b);
}

} // namespace

void parseDictionary(const QByteArray &bytes, TDictionaryFile *out)
{
    *out = TDictionaryFile();
    out->lines = platform::splitLines(decodeDictionary(bytes));
    for (const QString &line : std::as_const(out->lines)) {
        // The raw line is tested, before unescaping, so a text stored as "\;" is not taken for a
        // comment.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const QList<QStringView> fields = QStringView(line).split(u'\t');
        if (fields.size() < 2 || fields[0].isEmpty()) {
            ++out->skippedLines;
            continue;
        }
        TDictionaryEntry e;
        e.source = unescape(fields[0]);
        e.translation = unescape(fields[1]);
        // Fields after the third do not reach the entry, but the raw line in `lines` still holds
        // them when the file is written back.
        if (fields.size() > 2)
            e.note = unescape(fields[2]);
        out->entries.append(e);
    }
}

// On failure `out` is empty rather than left with old contents; writeCollection ignores the result
// and relies on this to start a new collection.
bool readDictionaryFile(const QString &path, TDictionaryFile *out)
{
    *out = TDictionaryFile();
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    parseDictionary(f.readAll(), out);
    return true;
}

QString dictionaryLine(const TDictionaryEntry &entry)
{
    // Escaping comes before the backslash is put in front, otherwise that backslash would itself
    // be doubled.
    QString source = escape(entry.source);
    // A leading ';' would read as a comment, a leading byte-order mark on the first line as the
    // file's own mark.
    if (source.startsWith(u';') || source.startsWith(QChar(0xFEFF)))
        source.prepend(u'\\');
    // The tab is written even for an empty translation: without it parseDictionary would count the
    // line as skipped.
    QString line = source + u'\t' + escape(entry.translation);
    if (!entry.note.isEmpty())
        line += u'\t' + escape(entry.note);
    return line;
}

// The lines must already be escaped. No byte-order mark is added, and a file that was read as
// Windows-1252 becomes UTF-8 here.
bool writeDictionaryLines(const QString &path, const QStringList &lines, QString *error)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return platform::writeFileAtomic(path, bytes, error);
}

// The comparisons accept ASCII only, so accented letters, dots and path separators are refused.
// dictionaryPath puts the code into a file name without checking it, so callers test it first.
bool validLanguageCode(const QString &code)
{
    if (code.isEmpty() || code.size() > 8)
        return false;
    for (const QChar c : code)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

QString dictionaryPath(const QString &folder, const QString &language)
{
    const QString wanted = folder + u'/' + language.toUpper() + QStringLiteral(".DIZ");
    const QString found = platform::findFileCaseless(wanted);
    return found.isEmpty() ? wanted : found;
}

QString collectionPath(const QString &folder)
{
    const QString wanted = folder + QStringLiteral("/RACCOLTA.DIZ");
    const QString found = platform::findFileCaseless(wanted);
    return found.isEmpty() ? wanted : found;
}

} // namespace nrptranslator
