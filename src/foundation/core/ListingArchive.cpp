// The listings archive.
#include "foundation/core/ListingArchive.h"

#include "foundation/core/BigIni.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QRegularExpression>
#include <algorithm>

namespace foundation {

namespace {

const QString kDocKey = QStringLiteral("DOC");
const QString kCrLf = QStringLiteral("\r\n");

// A title is a section name: a line break in it would split the heading and spill into the
// section before it.
QString sectionTitle(const QString &title)
{
    QString t = title;
    t.replace(u'\r', u' ');
    t.replace(u'\n', u' ');
    return t;
}

// Closes the store at the end of an operation, also when the operation raises. A store the
// caller holds open is used as it is and left open: the caller's CloseArchive writes it, once for
// all the listings it stores.
struct TOpenArchive {
    explicit TOpenArchive(TListingArchive &a) : archive(a), owned(!a.Store())
    {
        if (owned)
            archive.OpenArchive();
    }
    ~TOpenArchive()
    {
        if (owned && !closed && archive.Store()) {
            try {
                archive.CloseArchive();
            } catch (...) {
                // The operation's own error is on its way; the store's write failure is logged.
            }
        }
    }
    void close()
    {
        closed = true;
        if (owned)
            archive.CloseArchive();
    }
    TListingArchive &archive;
    bool owned = true;
    bool closed = false;
};

} // namespace

TListingArchive::TListingArchive() = default;
TListingArchive::~TListingArchive() = default;

void TListingArchive::SetProject(const QString &projectFile)
{
    m_fileName = platform::changeFileExt(projectFile, QStringLiteral(".STM"));
}

void TListingArchive::OpenArchive()
{
    m_store = std::make_unique<TBigIniFile>(m_fileName);
}

void TListingArchive::CloseArchive()
{
    std::unique_ptr<TBigIniFile> store = std::move(m_store);
    if (store)
        store->UpdateFile();
}

QStringList TListingArchive::ArchiveLines(const QStringList &lines)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList out;
    out.reserve(lines.size());
    auto add = [&out](const QString &line) {
        const bool heading = line.size() >= 2 && line.front() == u'[' && line.back() == u']';
        const bool empty = line.isEmpty() || (line.size() == 1 && line.front() == QChar(26));
        if (heading || empty)
            out.append(u' ' + line);
        else
            out.append(line);
    };
    for (const QString &text : lines) {
        // A line holding line breaks is several lines of the file.
        if (text.contains(u'\n') || text.contains(u'\r')) {
            for (const QString &line : text.split(lineBreak))
                add(line);
        } else {
            add(text);
        }
    }
    return out;
}

void TListingArchive::StoreDocument(const QString &title, const QStringList &lines)
{
    const QString section = sectionTitle(title);
    TOpenArchive open(*this);
    // The same listing again leaves the archive as it is (its time too).
    const QStringList archived = ArchiveLines(lines);
    QStringList held;
    m_store->ReadSectionValues(section, held);
    if (!held.isEmpty() && held.constFirst() == kDocKey + u'=' + section
        && std::equal(held.cbegin() + 1, held.cend(), archived.cbegin(), archived.cend())) {
        open.close();
        return;
    }
    m_store->EraseSection(section);
    QString text = section + kCrLf;
    for (const QString &line : archived)
        text += line + kCrLf;
    m_store->WriteString(section, kDocKey, text);
    open.close();
}

QStringList TListingArchive::LinesWithDocument(const QString &title, const QStringList &lines)
{
    const QString section = sectionTitle(title);
    // The old document is neither read nor written back: the file stays as it is until the
    // caller writes these lines.
    TBigIniFile store(m_fileName, section);
    QStringList out;
    out.reserve(lines.size() + 8);
    // The document as StoreDocument writes it: its one key holds the title and the lines, each
    // ended by a line break. Listed line by line rather than as that one value, so that a long
    // listing is not copied whole again and again. A document stored before keeps its place
    // and the spelling of its heading; a new one goes last.
    bool placed = false;
    auto document = [&](const QString &heading) {
        out.append(u'[' + heading + u']');
        out.append(kDocKey + u'=' + section);
        out.append(ArchiveLines(lines));
        out.append(QString());
        out.append(QString());
        placed = true;
    };
    QStringList held;
    for (int i = 0; i < store.SectionCount(); ++i) {
        const QString &name = store.SectionName(i);
        if (!placed && bigini_detail::AsciiCaseEqual()(name, section)) {
            document(name);
            continue;
        }
        held.clear();
        store.ReadSectionValues(name, held);
        if (held.isEmpty())
            continue;
        out.append(u'[' + name + u']');
        out.append(held);
        out.append(QString());
    }
    if (!placed)
        document(section);
    return out;
}

QStringList TListingArchive::LinesWithout(const QStringList &titles)
{
    QStringList sections;
    for (const QString &title : titles)
        sections << sectionTitle(title);
    TBigIniFile store(m_fileName, sections);
    QStringList out;
    store.GetStrings(out);
    return out;
}

void TListingArchive::BeginDocument(platform::TextLineWriter &out, const QString &title)
{
    // As StoreDocument writes it: its one key holds the title and the lines, each ended by a
    // line break; a new listing goes last.
    const QString section = sectionTitle(title);
    out << u"[" << section << u"]";
    out.endLine();
    out << kDocKey << u"=" << section;
    out.endLine();
}

void TListingArchive::WriteDocumentLine(platform::TextLineWriter &out, QStringView line)
{
    if (line.contains(u'\n') || line.contains(u'\r')) {
        for (const QString &l : ArchiveLines({line.toString()}))
            out.line(l);
        return;
    }
    const bool heading = line.size() >= 2 && line.front() == u'[' && line.back() == u']';
    const bool empty = line.isEmpty() || (line.size() == 1 && line.front() == QChar(26));
    if (heading || empty)
        out << u" ";
    out.line(line);
}

void TListingArchive::EndDocument(platform::TextLineWriter &out, bool last)
{
    // A listing followed by another ends with one empty line, as the archive reads back a stored
    // one; the last keeps the second empty line its value's own line break gives.
    out.endLine();
    if (last)
        out.endLine();
}

void TListingArchive::DeleteDocument(const QString &title)
{
    TOpenArchive open(*this);
    m_store->EraseSection(sectionTitle(title));
    open.close();
}

void TListingArchive::GetTitles(QStringList &titles)
{
    TOpenArchive open(*this);
    m_store->ReadSections(titles);
    open.close();
}

QStringList TListingArchive::ReadDocument(const QString &title)
{
    TOpenArchive open(*this);
    QStringList lines;
    m_store->ReadSectionValues(sectionTitle(title), lines);
    open.close();
    return lines;
}

} // namespace foundation
