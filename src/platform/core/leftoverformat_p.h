// The files a killed save or action leaves in a folder, read as the hostile input they may be:
// what a journal or a family marker holds, the names it may give, and the digests by which the
// tidy of a folder proves that the files it finds are the ones the action wrote and kept. For the
// safe writes, the file sets, their tests and fuzz targets: no other part of the program.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace platform::leftover {

// No journal or marker of ours is larger: a larger one is not read (and so proves nothing).
inline constexpr qint64 kJournalLimit = qint64(16) << 20;
inline constexpr qint64 kMarkerLimit = qint64(1) << 20;

// What a name holds: none, a regular file with its size and digest, or something else (a folder,
// a link, a pipe) that no action of ours wrote.
struct TFileState {
    enum class Kind : char { Absent, File, Other };
    Kind kind = Kind::Absent;
    qint64 size = 0;
    quint64 digest = 0;
    friend bool operator==(const TFileState &, const TFileState &) = default;
};

// A 64-bit digest of bytes (not a secret's: it tells one content from another).
class THasher
{
public:
    explicit THasher(quint64 seed = 0);
    void add(const char *data, qsizetype size);
    quint64 result() const;

private:
    void block(const char *p);
    quint64 m_v[4];
    quint64 m_total = 0;
    char m_buf[32];
    int m_fill = 0;
    quint64 m_seed;
};
quint64 digestOf(const QByteArray &bytes, quint64 seed = 0);

// Opens a leftover for reading: a regular file only, never through a link, never waiting on a
// pipe. -1 otherwise.
int openRegular(const QByteArray &path);
// The state of `path` (links are not followed; only a regular file is read).
TFileState stateOf(const QByteArray &path);
TFileState stateOfDescriptor(int fd);
// Reads a whole regular file of at most `limit` bytes from a descriptor; false when it is larger
// or cannot be read.
bool readBounded(int fd, qint64 limit, QByteArray &bytes);

// A plain name of a file in a folder: no separator, no NUL, not empty, not "." or "..".
bool isPlainName(const QByteArray &name);
// A name no journal or marker may name as a file of its action: the project's lock
// (".<name>.lock"), a journal, a marker, or any leftover of the safe writes (".<name>.tvx-...").
bool isReservedName(const QByteArray &name);

// What follows ".<target>.tvx-" in the name of a leftover of the safe writes: a temporary file
// ("XXXXXX", "XXXXXX.<ext>" for another writer, "family-XXXXXX" for a marker being written), an
// old copy ("XXXXXX-old") or a marker ("family").
enum class TLeftover { None, Temporary, OldCopy, Marker };
bool isRandomTail(const QByteArray &tail);
bool isWriterTail(const QByteArray &tail, const QByteArray &target);
TLeftover leftoverKind(const QByteArray &rest, const QByteArray &target);
// The target's name of a leftover's name (".<target>.tvx-<rest>"), empty for any other name.
QByteArray leftoverTarget(const QByteArray &name);
// True when `name` is the old copy of `target` a file set or a family keeps (".<target>.tvx-XXXXXX-old").
bool isOldCopyOf(const QByteArray &name, const QByteArray &target);
// True when `name` is a temporary file of `target` a family puts in place (random tail, with or
// without the writer's extension).
bool isFamilyTempOf(const QByteArray &name, const QByteArray &target);

// --- Journals -------------------------------------------------------------------------------
// A journal starts with kJournalHead2, a line telling how many records follow (rewritten in place
// after each record: "n", the count in 8 hex digits, its check), and its identity record; a
// journal cut short at a record's end holds fewer records than it tells, and proves nothing. The
// last record may be one more than the count (a kill between the record and the count: its file
// was not changed yet). Each record is a kind letter and
// its fields, each ended by a NUL byte, then a check (16 hex digits: the digest of the record's
// bytes seeded by the journal's identity) and a line end. A file's name never holds a NUL.
//   I id action                                  identity: random id, the action's name (UTF-8)
//   K name copy existed number kind size digest  kept: the file as it was, and its old copy's name
//   N name number kind size digest               the file as the action put it (after this record)
// kind is 'a' (no file), 'f' (a regular file) or 'o' (anything else); digests in hex.
inline constexpr char kJournalHead1[] = "tvx-journal 1\n";
inline constexpr char kJournalHead2[] = "tvx-journal 2\n";

struct TJournalRecord {
    char kind = 'K'; // 'K' or 'N'
    QByteArray target, backup;
    bool existed = false;
    quint64 number = 0;
    TFileState state; // K: the file before; N: the file after
};

enum class TJournalRead {
    Whole,     // every byte read as head, identity and whole records
    Damaged,   // anything else: a record that fails its check, a name it may not give, bytes after the
               // last record, fewer records than told (the identity is filled when it was read)
    OldFormat, // an earlier program's journal, which proves nothing
};

struct TJournal {
    QByteArray id, action;
    quint32 count = 0; // the records its head tells
    std::vector<TJournalRecord> records;
};

TJournalRead decodeJournal(const QByteArray &bytes, TJournal &journal);
QByteArray encodeJournalHead(const QByteArray &id, const QByteArray &action, quint32 count);
// The count line, of a fixed size, at kJournalCountAt.
QByteArray encodeJournalCount(const QByteArray &id, quint32 count);
inline constexpr qint64 kJournalCountAt = sizeof kJournalHead2 - 1;
QByteArray encodeJournalRecord(const QByteArray &id, const TJournalRecord &record);

// --- Family markers -------------------------------------------------------------------------
// ".<first>.tvx-family": kMarkerHead2, then for each file its temporary file's name, its
// target's name, its old copy's name (or nothing) and the new file's size and digest, each ended
// by a NUL byte, then "end " with the digest of all that came before (16 hex digits) and a line
// end. Names only, of the marker's own folder.
inline constexpr char kMarkerHead1[] = "tvx-family 1\n";
inline constexpr char kMarkerHead2[] = "tvx-family 2\n";

struct TMarkerEntry {
    QByteArray temp, target, backup;
    TFileState state; // the new file's
};

enum class TMarkerRead { Whole, Damaged, OldFormat };
// `first` is the target the marker's own name gives: the first entry must be its.
TMarkerRead decodeMarker(const QByteArray &bytes, const QByteArray &first, std::vector<TMarkerEntry> &entries);
QByteArray encodeMarker(const std::vector<TMarkerEntry> &entries);

} // namespace platform::leftover
