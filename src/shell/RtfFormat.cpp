/*
 * Converts a QTextDocument to RTF bytes and RTF bytes back into a document. Writing walks the
 * blocks and their text fragments once and builds the body first, because the font table that must
 * precede it is complete only after the last fragment. Reading is a single pass over the bytes:
 * braces save and restore a state, control words change it, and text gathers into runs that become
 * a block when the paragraph ends. Both directions convert distances through the same twips
 * formula, so a document comes back with its distances only if the same dpi is given to both.
 */
#include "shell/RtfFormat.h"

#include "platform/core/textfile.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <cmath>
#include <vector>

namespace shell {

namespace {

// Unicode -> Windows-1252 byte for the characters above 0x7F that the code page holds.
const QHash<char16_t, char> &codePage()
{
    // Built once, at first use, by decoding the bytes 0x80 to 0xFF one at a time, so the writer's
    // table cannot disagree with the decoder the reader uses.
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const QString c = platform::decode1252(QByteArray(1, static_cast<char>(b)));
            // A byte that decodes to U+FFFD has no character of its own; storing it would write
            // real U+FFFD characters as that byte.
            if (c.size() == 1 && c[0].unicode() != 0xFFFD)
                t.insert(c[0].unicode(), static_cast<char>(b));
        }
        return t;
    }();
    return table;
}

// A twip is 1/1440 inch, and RTF parameters are whole numbers, hence the rounding. At 96 dpi, 48
// pixels give 48 * 1440 / 96 = 720 twips.
int twips(double pixels, double dpi)
{
    return static_cast<int>(std::lround(pixels * 1440.0 / dpi));
}

// The inverse of twips(), without rounding: 720 twips at 96 dpi give 48.0 pixels.
double pixels(int twips, double dpi)
{
    return twips * dpi / 1440.0;
}

// Appends text escaped so that the output stays plain ASCII. It serves the body and the font names
// alike.
void appendText(QByteArray &out, QStringView text)
{
    const auto &table = codePage();
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        // These three would otherwise open a control word or a group, or close one.
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\t') {
            // The space ends the control word and is swallowed by the reader. Without it a
            // following "le" would turn the word into "\table".
            out += "\\tab ";
        } else if (c == 0x2028) {
            // U+2028 is the line break inside a block in Qt; the reader turns \line back into it.
            out += "\\line ";
        } else if (c == QChar::ObjectReplacementCharacter || c < 0x20) {
            // The object replacement character marks an embedded object such as an image, which
            // has no text to write; the remaining control characters are dropped with it.
            continue;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (auto it = table.constFind(c); it != table.constEnd()) {
            // A character of the code page becomes its byte in hex: é is 0xE9 and is written \'e9.
            out += "\\'";
            out += QByteArray::number(static_cast<unsigned char>(*it), 16).rightJustified(2, '0');
        } else {
            out += "\\u";
            out += QByteArray::number(static_cast<int>(static_cast<std::int16_t>(c)));
            out += '?';
        }
    }
}

} // namespace

// The document is not changed. Text without a family or size of its own is written with the
// document's default font.
QByteArray WriteRtf(const QTextDocument &document, double dpi)
{
    const QFont defaultFont = document.defaultFont();
    QStringList fonts{defaultFont.family()};
    // Gives the font table index of a family and adds the family at its first use. The default
    // font is put in beforehand, so it is index 0, which \deff0 in the header refers to.
    auto fontIndex = [&fonts](const QString &family) {
        qsizetype i = fonts.indexOf(family);
        if (i < 0) {
            fonts << family;
            i = fonts.size() - 1;
        }
        return static_cast<int>(i);
    };
    QByteArray body;
    body.reserve(document.characterCount() + 1024);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat f = block.blockFormat();
        // \pard clears the previous paragraph's properties, so every paragraph states its own in
        // full and nothing carries over.
        body += "\\pard";
        // A block in a list of whatever style is written as a bullet. The \* lets a reader that
        // does not know \pn skip the group.
        if (block.textList())
            body += "{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'95}}";
        // The mask removes the vertical flags; what is neither centred, right nor justified is
        // written as left.
        const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
        body += align & Qt::AlignHCenter ? "\\qc" : align & Qt::AlignRight ? "\\qr" : align & Qt::AlignJustify ? "\\qj" : "\\ql";
        body += "\\fi" + QByteArray::number(twips(f.textIndent(), dpi));
        body += "\\li" + QByteArray::number(twips(f.leftMargin(), dpi));
        body += "\\ri" + QByteArray::number(twips(f.rightMargin(), dpi));
        // The position alone is written, not the kind of tab; the reader makes left tabs of them.
        for (const QTextOption::Tab &tab : f.tabPositions())
            body += "\\tx" + QByteArray::number(twips(tab.position, dpi));
        // Ends the last control word, so the paragraph's text cannot run into its number.
        body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat c = fragment.charFormat();
            const QFont font = c.font();
            // A fragment's font() fills unset properties with general defaults, so the properties
            // are tested and the document's default font is used where they are missing.
            const QString family = c.hasProperty(QTextFormat::FontFamilies) ? font.family() : defaultFont.family();
            const double size = c.hasProperty(QTextFormat::FontPointSize) ? c.fontPointSize() : defaultFont.pointSizeF();
            // Each fragment sits in its own group, so bold, italic and underline end with the
            // closing brace and need no switching off.
            body += "{\\f" + QByteArray::number(fontIndex(family));
            // \fs counts half points: 10.5 pt is written as 21.
            body += "\\fs" + QByteArray::number(static_cast<int>(std::lround(size * 2.0)));
            // Weights below Bold, such as DemiBold, are written as normal text.
            if (c.fontWeight() >= QFont::Bold)
                body += "\\b";
            if (c.fontItalic())
                body += "\\i";
            if (c.fontUnderline())
                body += "\\ul";
            body += ' ';
            appendText(body, fragment.text());
            body += '}';
        }
        // \par is written between paragraphs and not after the last, so reading back gives no
        // extra empty one. The line break after it is ignored by the reader.
        if (block.next().isValid())
            body += "\\par\r\n";
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil ";
        appendText(out, fonts[i]);
        out += ";}";
    }
    out += "}\r\n";
    out += body;
    out += "}\r\n";
    return out;
}

namespace {

// Where the text of the current group goes: into the document, nowhere, into the font table, or,
// inside \pn, into the search for a bullet.
enum class TDestination { Text, Skip, FontTable, Bullet };

// Everything a group may change and its closing brace undoes. A copy goes on the stack at each
// '{', so a new field here is scoped to the group without further work.
struct TRtfState {
    TDestination destination = TDestination::Text;
    int font = 0;
    // In half points: 24 is 12 pt, the size RTF assumes when no \fs is given.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int ucSkip = 1;
    // Paragraph properties.
    Qt::Alignment align = Qt::AlignLeft;
    // In twips, as are the tabs; they become pixels in flushParagraph.
    int firstIndent = 0, leftIndent = 0, rightIndent = 0;
    std::vector<int> tabs;
    bool bullet = false;
};

// Reads one RTF text into one document. It keeps references to both, and its counters and fonts
// are not reset, so an instance serves for a single Read.
class TRtfReader
{
public:
    TRtfReader(const QByteArray &rtf, QTextDocument &document, double dpi) : m_in(rtf), m_doc(document), m_dpi(dpi), m_cursor(&document) {}

    bool Read(QString *error)
    {
        // Tested before the document is cleared, so bytes that are not RTF leave its contents as
        // they were.
        if (!m_in.startsWith("{\\rtf")) {
            if (error)
                *error = QStringLiteral("Il file non è in formato RTF");
            return false;
        }
        m_doc.clear();
        m_cursor = QTextCursor(&m_doc);
        // Groups all the insertions into one edit. It must be matched by endEditBlock, so the loop
        // is left by break and not by return.
        m_cursor.beginEditBlock();
        const qsizetype n = m_in.size();
        qsizetype i = 0;
        int skipChars = 0; // characters still to drop after a \u
        // Set by \* and consumed by the next control word: if that word is unknown, its whole
        // group is skipped.
        bool ignorable = false;
        while (i < n) {
            const char c = m_in[i];
            if (c == '{') {
                // The inner group starts with a copy of the outer state, because m_state itself is
                // left as it is.
                m_stack.push_back(m_state);
                ++i;
            } else if (c == '}') {
                // The document's own group ends: its last paragraph still has its properties.
                if (m_stack.size() == 1)
                    flushParagraph(true);
                closeGroup();
                ++i;
            } else if (c == '\\') {
                ++i;
                if (i >= n)
                    break;
                const char d = m_in[i];
                if (isLetter(d)) {
                    const qsizetype start = i;
                    while (i < n && isLetter(m_in[i]))
                        ++i;
                    const QByteArray word = m_in.mid(start, i - start);
                    bool hasParam = false;
                    int param = 0;
                    // A minus sign counts as part of the number, as in \li-720. Where no digit
                    // follows it, the word is treated as having no parameter.
                    if (i < n && (m_in[i] == '-' || isDigit(m_in[i]))) {
                        const qsizetype p = i;
                        ++i;
                        while (i < n && isDigit(m_in[i]))
                            ++i;
                        param = m_in.mid(p, i - p).toInt(&hasParam);
                    }
                    // One space after a control word belongs to the word; a second one is text.
                    if (i < n && m_in[i] == ' ')
                        ++i;
                    if (skipChars > 0 && word != "u") {
                        // A control word inside a \u fallback is skipped like a character.
                        --skipChars;
                        continue;
                    }
                    controlWord(word, hasParam, param, ignorable, skipChars);
                    ignorable = false;
                } else if (d == '\'') {
                    const int byte = m_in.mid(i + 1, 2).toInt(nullptr, 16);
                    // Passes the quote and two hex digits. In a cut-off file this may go beyond
                    // the end, which the loop's condition then catches.
                    i += 3;
                    if (skipChars > 0) {
                        --skipChars;
                        continue;
                    }
                    text(platform::decode1252(QByteArray(1, static_cast<char>(byte))));
                } else {
                    ++i;
                    if (d == '*') {
                        ignorable = true;
                        continue;
                    }
                    if (skipChars > 0) {
                        --skipChars;
                        continue;
                    }
                    // The escaped characters stand for themselves, \~ is a no-break space and \_ a
                    // hyphen; an escaped line break ends the paragraph like \par. Other symbols
                    // are dropped.
                    if (d == '\\' || d == '{' || d == '}')
                        text(QString(QLatin1Char(d)));
                    else if (d == '~')
                        text(QString(QChar(0xA0)));
                    else if (d == '_')
                        text(QStringLiteral("-"));
                    else if (d == '\r' || d == '\n')
                        endParagraph();
                }
            } else if (c == '\r' || c == '\n') {
                // Bare line breaks merely wrap the RTF source and are not text.
                ++i;
            } else {
                // A run of plain bytes.
                const qsizetype start = i;
                while (i < n && m_in[i] != '\\' && m_in[i] != '{' && m_in[i] != '}' && m_in[i] != '\r' && m_in[i] != '\n')
                    ++i;
                qsizetype from = start;
                while (skipChars > 0 && from < i) {
                    ++from;
                    --skipChars;
                }
                if (from < i)
                    text(platform::decode1252(m_in.mid(from, i - from)));
            }
        }
        // Catches a text whose closing brace is missing. After a properly closed document
        // m_flushedLast makes this call do nothing.
        flushParagraph(true);
        m_cursor.endEditBlock();
        return true;
    }

private:
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void closeGroup()
    {
        // A font name whose group closes without the ending semicolon is still recorded.
        if (m_state.destination == TDestination::FontTable && !m_fontName.trimmed().isEmpty()) {
            m_fonts.insert(m_fontNumber, m_fontName.trimmed());
            m_fontName.clear();
        }
        // A closing brace without an opening one is ignored and the state stays.
        if (m_stack.empty())
            return;
        // Paragraph properties set inside a group (as a bullet's \pn group does) stay for the
        // paragraph.
        const bool bullet = m_state.bullet;
        const TDestination closed = m_state.destination;
        m_state = m_stack.back();
        m_stack.pop_back();
        if (closed == TDestination::Bullet && bullet)
            m_state.bullet = true;
        // The restored character format may differ from the one last used, so the next text has to
        // compare it again.
        m_dirty = true;
    }

    // The order of the tests matters. The destinations that swallow their contents come first, so
    // a \b or \par inside them does not touch the document, and the unknown word after \* comes
    // last, so that a known one such as \pn is still obeyed.
    void controlWord(const QByteArray &word, bool hasParam, int param, bool ignorable, int &skipChars)
    {
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasParam || param != 0;
        if (m_state.destination == TDestination::FontTable) {
            if (word == "f")
                m_fontNumber = param;
            return;
        }
        if (m_state.destination == TDestination::Bullet) {
            if (word == "pnlvlblt")
                m_state.bullet = true;
            return;
        }
        if (m_state.destination == TDestination::Skip)
            return;
        if (word == "fonttbl") {
            m_state.destination = TDestination::FontTable;
        } else if (word == "pn") {
            m_state.destination = TDestination::Bullet;
        } else if (word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict" || word == "header" ||
                   word == "footer" || word == "object" || word == "pntext" || word == "listtable" ||
                   word == "listoverridetable" || word == "themedata" || word == "xmlnstbl" || word == "generator" ||
                   word == "listtext" || word == "fldinst" || word == "latentstyles" || word == "rsidtbl") {
            // Nested groups inherit Skip from the saved state, so everything up to the group's own
            // closing brace is dropped. Otherwise style names, picture data and the like would
            // appear as document text.
            m_state.destination = TDestination::Skip;
        } else if (word == "par") {
            endParagraph();
        } else if (word == "line") {
            text(QString(QChar(0x2028)));
        } else if (word == "tab") {
            text(QStringLiteral("\t"));
        } else if (word == "pard") {
            // Resets the paragraph properties alone; the character format stays until \plain or a
            // group's end.
            m_state.align = Qt::AlignLeft;
            m_state.firstIndent = m_state.leftIndent = m_state.rightIndent = 0;
            m_state.tabs.clear();
            m_state.bullet = false;
        } else if (word == "ql") {
            m_state.align = Qt::AlignLeft;
        } else if (word == "qc") {
            m_state.align = Qt::AlignHCenter;
        } else if (word == "qr") {
            m_state.align = Qt::AlignRight;
        } else if (word == "qj") {
            m_state.align = Qt::AlignJustify;
        } else if (word == "fi") {
            m_state.firstIndent = param;
        } else if (word == "li") {
            m_state.leftIndent = param;
        } else if (word == "ri") {
            m_state.rightIndent = param;
        } else if (word == "tx" || word == "tb") {
            // Stops add up until the next \pard clears them.
            m_state.tabs.push_back(param);
        } else if (word == "plain") {
            m_state.font = m_defaultFont;
            m_state.halfPoints = 24;
            m_state.bold = m_state.italic = m_state.underline = false;
            m_dirty = true;
        } else if (word == "deff") {
            m_defaultFont = param;
        } else if (word == "f") {
            m_state.font = param;
            m_dirty = true;
        } else if (word == "fs") {
            // A size of zero or less is ignored, since a font needs a positive point size.
            if (param > 0)
                m_state.halfPoints = param;
            m_dirty = true;
        } else if (word == "b") {
            m_state.bold = on;
            m_dirty = true;
        } else if (word == "i") {
            m_state.italic = on;
            m_dirty = true;
        } else if (word == "ul") {
            m_state.underline = on;
            m_dirty = true;
        } else if (word == "ulnone") {
            m_state.underline = false;
            m_dirty = true;
        } else if (word == "uc") {
            m_state.ucSkip = std::max(0, param);
        } else if (word == "u") {
            // Undoes the signed form: -1279 + 65536 is 64257, U+FB01. The fallback that follows is
            // then dropped by the loop in Read through skipChars.
            text(QString(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param))));
            skipChars = m_state.ucSkip;
        } else if (word == "emdash") {
            text(QString(QChar(0x2014)));
        } else if (word == "endash") {
            text(QString(QChar(0x2013)));
        } else if (word == "bullet") {
            text(QString(QChar(0x2022)));
        } else if (word == "lquote") {
            text(QString(QChar(0x2018)));
        } else if (word == "rquote") {
            text(QString(QChar(0x2019)));
        } else if (word == "ldblquote") {
            text(QString(QChar(0x201C)));
        } else if (word == "rdblquote") {
            text(QString(QChar(0x201D)));
        } else if (ignorable) {
            // An unknown word without \* is simply ignored, and the text of its group is kept.
            m_state.destination = TDestination::Skip;
        }
    }

    // Sends decoded text to the place the current destination asks for; in the document it joins
    // the runs waiting for the end of the paragraph.
    void text(const QString &t)
    {
        if (m_state.destination == TDestination::FontTable) {
            for (QChar c : t) {
                // The semicolon ends a name, which may have arrived in several pieces.
                if (c == u';') {
                    m_fonts.insert(m_fontNumber, m_fontName.trimmed());
                    m_fontName.clear();
                } else {
                    m_fontName += c;
                }
            }
            return;
        }
        if (m_state.destination != TDestination::Text)
            return;
        // The format is rebuilt only after something that may have changed it. If it turns out
        // equal to the last run's, that run goes on, so needless groups in the RTF do not split
        // the text.
        if (m_dirty || m_runs.empty()) {
            QTextCharFormat f;
            // A font number missing from the table falls back to the \deff font.
            f.setFontFamilies({m_fonts.value(m_state.font, m_fonts.value(m_defaultFont))});
            f.setFontPointSize(m_state.halfPoints / 2.0);
            f.setFontWeight(m_state.bold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(m_state.italic);
            f.setFontUnderline(m_state.underline);
            if (m_runs.empty() || m_runs.back().second != f)
                m_runs.emplace_back(QString(), f);
            m_dirty = false;
        }
        m_runs.back().first += t;
    }

    void endParagraph()
    {
        // An escaped line break comes here without passing controlWord's tests, so the destination
        // is checked again.
        if (m_state.destination != TDestination::Text)
            return;
        flushParagraph(false);
    }

    // Writes the gathered runs as one block, with the paragraph properties as they stand at its
    // end. last marks the end of the document, not a \par.
    void flushParagraph(bool last)
    {
        // A final call adds nothing when the end was already written or when the text closed with
        // \par: "a\par b\par" gives two blocks, not three. A document without any text still has
        // its single block formatted.
        if (last && (m_flushedLast || (m_runs.empty() && m_blocks > 0)))
            return;
        m_flushedLast = last;
        QTextBlockFormat f;
        f.setAlignment(m_state.align);
        f.setTextIndent(pixels(m_state.firstIndent, m_dpi));
        f.setLeftMargin(pixels(m_state.leftIndent, m_dpi));
        f.setRightMargin(pixels(m_state.rightIndent, m_dpi));
        QList<QTextOption::Tab> tabs;
        for (int t : m_state.tabs)
            tabs.append(QTextOption::Tab(pixels(t, m_dpi), QTextOption::LeftTab));
        f.setTabPositions(tabs);
        // A cleared document already holds one empty block, so the first paragraph formats it and
        // later ones insert their own.
        if (m_blocks == 0)
            m_cursor.setBlockFormat(f);
        else
            m_cursor.insertBlock(f, m_runs.empty() ? QTextCharFormat() : m_runs.front().second);
        ++m_blocks;
        // Bulleted paragraphs in succession share one list; a paragraph without a bullet ends it,
        // and the next bullet starts a new one.
        if (m_state.bullet) {
            if (m_list)
                m_list->add(m_cursor.block());
            else
                m_list = m_cursor.createList(QTextListFormat::ListDisc);
        } else {
            m_list = nullptr;
        }
        for (const auto &[t, format] : m_runs)
            m_cursor.insertText(t, format);
        m_runs.clear();
        m_dirty = true;
    }

    const QByteArray &m_in;
    QTextDocument &m_doc;
    double m_dpi;
    QTextCursor m_cursor;
    TRtfState m_state;
    std::vector<TRtfState> m_stack;
    QHash<int, QString> m_fonts;
    int m_defaultFont = 0;
    int m_fontNumber = 0;
    QString m_fontName;
    // Text of the current paragraph with its formats, held back because the block's properties are
    // final only at its end.
    std::vector<std::pair<QString, QTextCharFormat>> m_runs;
    bool m_dirty = true;
    int m_blocks = 0;
    bool m_flushedLast = false;
    // The list that the next bulleted paragraph joins. The document owns it.
    QTextList *m_list = nullptr;
};

} // namespace

// On false the document keeps its contents. error may be null.
bool ReadRtf(const QByteArray &rtf, QTextDocument &document, double dpi, QString *error)
{
    return TRtfReader(rtf, document, dpi).Read(error);
}

} // namespace shell
