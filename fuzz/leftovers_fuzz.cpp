// Any bytes as a journal or a family marker: the decoders take only plain names of the folder and
// never read past the bytes; the tidy of a folder holding them changes no file outside it, never
// removes the project's lock, and never leaves a project file neither as it was nor as the
// leftovers' own new file.
#include "platform/core/leftoverformat_p.h"
#include "platform/core/leftovers.h"
#include "platform/core/leftovers_p.h"
#include "platform/core/safefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace lf = platform::leftover;

namespace {

bool nameIsPlain(const QByteArray &name)
{
    return lf::isPlainName(name) && !lf::isReservedName(name);
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("\0gone", 5);
}

[[maybe_unused]] void fuzzTidy(const QByteArray &bytes)
{
    static QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("prj"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // Outside the folder: a file any path may name.
    write(dir.filePath(QStringLiteral("OUT.TXT")), "outside");
    // The project with its lock, and old copies and new files under the names a save gives them.
    const QByteArray contents[] = {"old A", "old B", "new A", "new B"};
    write(folder + QStringLiteral("/PRJ.A"), contents[0]);
    write(folder + QStringLiteral("/PRJ.B"), contents[1]);
    write(folder + QStringLiteral("/.PRJ.lock"), "lock");
    write(folder + QStringLiteral("/.PRJ.A.tvx-abcdef-old"), contents[0]);
    write(folder + QStringLiteral("/.PRJ.A.tvx-abcdef"), contents[2]);
    write(folder + QStringLiteral("/.PRJ.B.tvx-ghijkl"), contents[3]);
    // The input: a journal, then (after the first "\n--\n") a marker.
    const qsizetype cut = bytes.indexOf("\n--\n");
    write(folder + QStringLiteral("/.tvx-journal-zzzzzz"), cut < 0 ? bytes : bytes.left(cut));
    if (cut >= 0)
        write(folder + QStringLiteral("/.PRJ.A.tvx-family"), bytes.mid(cut + 4));
    platform::tidyAfterKilledSavesOfFamily(folder + QStringLiteral("/PRJ"));
    platform::tidyAfterKilledSaves(folder + QStringLiteral("/PRJ.A"));
    const QString text = platform::describeLeftoverReports(platform::takeLeftoverReports());
    (void)text;
    if (read(dir.filePath(QStringLiteral("OUT.TXT"))) != "outside" || read(folder + QStringLiteral("/.PRJ.lock")) != "lock")
        std::abort();
    if (QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size() != 2)
        std::abort(); // a file made outside the folder
    for (const char *name : {"PRJ.A", "PRJ.B"}) {
        const QByteArray now = read(folder + u'/' + QLatin1String(name));
        bool known = now == QByteArray("\0gone", 5);
        for (const QByteArray &c : contents)
            known = known || now == c;
        if (!known)
            std::abort();
    }
    platform::forgetLeftoversForTests();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
#if TVX_FUZZ_LEFTOVER == 1
    lf::TJournal journal;
    if (lf::decodeJournal(bytes, journal) == lf::TJournalRead::Whole) {
        for (const lf::TJournalRecord &r : journal.records) {
            if (!nameIsPlain(r.target) || (!r.backup.isEmpty() && !lf::isOldCopyOf(r.backup, r.target)))
                std::abort();
        }
        // What decodes whole is written back to the same bytes.
        QByteArray again = lf::encodeJournalHead(journal.id, journal.action, journal.count);
        for (const lf::TJournalRecord &r : journal.records)
            again += lf::encodeJournalRecord(journal.id, r);
        if (again != bytes)
            std::abort();
    }
#elif TVX_FUZZ_LEFTOVER == 2
    std::vector<lf::TMarkerEntry> entries;
    if (lf::decodeMarker(bytes, "PRJ.A", entries) == lf::TMarkerRead::Whole) {
        for (const lf::TMarkerEntry &e : entries)
            if (!nameIsPlain(e.target) || !lf::isFamilyTempOf(e.temp, e.target))
                std::abort();
        if (lf::encodeMarker(entries) != bytes)
            std::abort();
    }
#else
    fuzzTidy(bytes);
#endif
    return 0;
}
