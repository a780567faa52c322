// The field-splitting line parser of the import code.
#include "foundation/core/mparser.h"

#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/UserText.h"
#include "foundation/core/mie_routine.h"
#include "platform/core/textfile.h"

#include <QLocale>
#include <algorithm>

namespace foundation {

// The base assignment, called by name, swaps the lines alone: separator and split fields stay, so
// SplitLine must run again before a field is read.
void TmParser::SetText(const QString &text)
{
    QStringList::operator=(platform::splitLines(text));
}

QString TmParser::Text() const
{
    QString out;
    for (const QString &line : *this) {
        out += line;
        out += QStringLiteral("\r\n");
    }
    return out;
}

bool TmParser::LoadFromFile(const QString &path, QString *error)
{
    return LoadFromFile(path, error, platform::TTextProgress());
}

bool TmParser::LoadFromFile(const QString &path, QString *error, const std::function<void(qint64 done, qint64 total)> &progress)
{
    // Emptied before the read, so a failure cannot leave the previous file's lines behind; fields
    // split earlier are kept.
    clear();
    auto lines = ReadUserTextLines(path, error, progress);
    if (!lines)
        return false;
    QStringList::operator=(std::move(*lines));
    return true;
}

bool TmParser::SaveToFile(const QString &path, QString *error) const
{
    return platform::writeTextLines(path, *this, error);
}

// Fields lose blanks and control characters at both ends, as the run time's Trim did: a tab
// separator therefore behaves like the blank one.
void TmParser::SplitLine(qsizetype i)
{
    if (i < 0 || i >= size())
        return;
    m_fields.clear();
    QString text = TrimControls(at(i));
    // Each pass cuts off one field with its separator. With ';' the line "a;;b" gives "a", "" and
    // "b", while "a;" gives only "a", since nothing is left after the cut. A blank line gives no
    // fields.
    while (!text.isEmpty()) {
        // Trimming the rest is what makes a run of blanks one separator: after the cut, "a   b"
        // leaves "  b", which becomes "b" before the next search.
        text = TrimControls(text);
        const qsizetype at = text.indexOf(m_separator);
        if (at < 0) {
            m_fields.append(text);
            text.clear();
        } else {
            m_fields.append(TrimControls(text.left(at)));
            text.remove(0, at + 1);
        }
    }
}

QString TmParser::FieldText(int index) const
{
    if (index < 0 || index >= m_fields.size())
        return QString();
    return m_fields.at(index);
}

bool TmParser::FieldFloat(int index, double &value) const
{
    value = 0.0;
    QString text = FieldText(index);
    // Files typed by hand carry the user's decimal separator; '.' reads in every locale.
    const QString decimal = UserDecimalPoint();
    // With ',' as the user's decimal point "12,5" reads as 12.5, but "1,234.5" becomes "1.234.5"
    // and is refused.
    if (!decimal.isEmpty() && decimal != QStringLiteral("."))
        text.replace(decimal, QStringLiteral("."));
    double v = 0.0;
    if (!TryTextToFloat(text, v))
        return false;
    value = v;
    return true;
}

bool TmParser::FieldInt(int index, std::int32_t &value) const
{
    value = 0;
    std::int32_t v = 0;
    if (!TextToInt(FieldText(index), v))
        return false;
    value = v;
    return true;
}

int TmParser::PregeoVersion() const
{
    const QString s = TrimControls(FieldText(5));
    const qsizetype p = s.indexOf(QStringLiteral("-G")) + 1; // 1-based, 0 when absent
    const qsizetype scan = s.size() - p;
    QString digits;
    for (qsizetype k = 0; k < scan; ++k) {
        const QChar c = s[k];
        // The first point ends the number, so only the whole part counts: "9.01" gives 9.
        if (c == u'.')
            break;
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digits += c;
    }
    std::int32_t version = 0;
    // Digits that overflow 32 bits also fall back to 7, as does a line with fewer than six fields.
    if (digits.isEmpty() || !TextToInt(digits, version))
        return 7;
    return version;
}

bool TmParser::HasL2Row()
{
    bool found = false;
    // Goes on after a hit, so that the last line's fields are the ones left; with no lines at all,
    // earlier fields stay.
    for (qsizetype i = 0; i < size(); ++i) {
        SplitLine(i);
        std::int32_t kind = 0;
        // The kind is compared as a number, so "06" matches too; "L2" must match exactly, case
        // included.
        if (FieldInt(0, kind) && kind == 6 && FieldText(1) == QStringLiteral("L2"))
            found = true;
    }
    return found;
}

int ImportFileKind(const QString &fileName)
{
    const qsizetype start = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\')) + 1;
    const QString name = fileName.mid(start).toUpper();
    // Searched in the name, not the path, so a dot in a folder name cannot pass for an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    // A station's readings file first: a dotted station name ("S.TXT") does not make it text.
    if (TrimControls(StationNameFromFile(fileName)).size() >= 2)
        return 7;
    if (ext == QStringLiteral(".TXT"))
        return 0;
    if (ext == QStringLiteral(".DXF"))
        return 1;
    if (ext == QStringLiteral(".DWG"))
        return 2;
    // The whole name is compared, so any other .DAT name reaching this point falls through to 9.
    if (name == QStringLiteral("FILI.DAT"))
        return 4;
    if (ext == QStringLiteral(".CSV"))
        return 3;
    if (ext == QStringLiteral(".COO"))
        return 5;
    if (ext == QStringLiteral(".PQR"))
        return 6;
    if (ext == QStringLiteral(".GSI"))
        return 8;
    return 9;
}

} // namespace foundation
