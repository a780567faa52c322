// Journals and family markers read as hostile input, and the digests that prove their files.
#include "platform/core/leftoverformat_p.h"

#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::leftover {

namespace {

// These multipliers are part of the file format: digests stored in a journal or marker are
// computed again when it is read, so changing one makes every file already written read as
// damaged.
constexpr quint64 kP1 = 11400714785074694791ull, kP2 = 14029467366897019727ull, kP3 = 1609587929392839161ull,
                  kP4 = 9650029242287828579ull, kP5 = 2870177450012600261ull;

quint64 rotl(quint64 x, int r)
{
    // r must lie between 1 and 63, since a shift by 64 is undefined.
    return (x << r) | (x >> (64 - r));
}

quint64 read64(const char *p)
{
    quint64 v;
    // Copied rather than cast because p may be unaligned. The bytes are taken in the machine's own
    // order, so digests agree only between machines of the same byte order.
    std::memcpy(&v, p, 8);
    return v;
}

quint64 round64(quint64 acc, quint64 input)
{
    // The arithmetic is meant to wrap modulo 2^64, which is well defined for unsigned values.
    acc += input * kP2;
    acc = rotl(acc, 31);
    return acc * kP1;
}

QByteArray hex16(quint64 v)
{
    // The width is fixed, since parseHex16 takes exactly 16 lower-case digits: 31 is written as
    // 000000000000001f.
    return QByteArray::number(v, 16).rightJustified(16, '0');
}

bool parseHex16(const QByteArray &text, quint64 &v)
{
    if (text.size() != 16)
        return false;
    // Checked by hand because toULongLong alone is more lenient, accepting upper-case digits for
    // one. Each value thus has a single spelling.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    bool ok = false;
    v = text.toULongLong(&ok, 16);
    return ok;
}

bool parseNumber(const QByteArray &text, quint64 &v)
{
    // Twenty digits are the most a 64-bit value needs. "0" passes and "007" does not; a 20-digit
    // number that is too large is caught by the conversion below.
    if (text.isEmpty() || text.size() > 20 || (text.size() > 1 && text[0] == '0'))
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    bool ok = false;
    v = text.toULongLong(&ok);
    return ok;
}

char stateLetter(TFileState::Kind kind)
{
    switch (kind) {
    case TFileState::Kind::Absent: return 'a';
    case TFileState::Kind::File: return 'f';
    case TFileState::Kind::Other: break;
    }
    return 'o';
}

QByteArray encodeState(const TFileState &s)
{
    // Three fields, each ended by NUL, in the order decodeState takes them: letter, size, digest.
    // The journal decoder's field counts depend on this.
    return QByteArray(1, stateLetter(s.kind)) + '\0' + QByteArray::number(s.size) + '\0' + hex16(s.digest) + '\0';
}

bool decodeState(const QByteArray &kind, const QByteArray &size, const QByteArray &digest, TFileState &s)
{
    quint64 n = 0;
    // The bound of 2^62 keeps the conversion to the signed size from overflowing.
    if (kind.size() != 1 || !parseNumber(size, n) || n > quint64(1) << 62 || !parseHex16(digest, s.digest))
        return false;
    s.size = qint64(n);
    switch (kind[0]) {
    case 'a': s.kind = TFileState::Kind::Absent; break;
    case 'f': s.kind = TFileState::Kind::File; break;
    case 'o': s.kind = TFileState::Kind::Other; break;
    default: return false;
    }
    // Only a regular file may carry a size and a digest; for the other kinds both must be zero, as
    // a contradictory state is refused.
    return s.kind == TFileState::Kind::File || (s.size == 0 && s.digest == 0);
}

// Splits `bytes` from `pos` into `count` fields ended by NUL bytes; false when they are not all
// there. `pos` moves past them.
bool takeFields(const QByteArray &bytes, qsizetype &pos, int count, QByteArray *fields)
{
    for (int i = 0; i < count; ++i) {
        const qsizetype end = bytes.indexOf('\0', pos);
        if (end < 0)
            return false;
        // An empty field is valid: a journal record for a file that was not there has an empty
        // backup.
        fields[i] = bytes.mid(pos, end - pos);
        pos = end + 1;
    }
    return true;
}

} // namespace

THasher::THasher(quint64 seed) : m_seed(seed)
{
    m_v[0] = seed + kP1 + kP2;
    m_v[1] = seed + kP2;
    m_v[2] = seed;
    m_v[3] = seed - kP1;
}

void THasher::block(const char *p)
{
    // A block is 32 bytes, 8 for each of the four lanes.
    for (int i = 0; i < 4; ++i)
        m_v[i] = round64(m_v[i], read64(p + 8 * i));
}

void THasher::add(const char *data, qsizetype size)
{
    m_total += quint64(size);
    // Bytes left from the last call are completed to a block first, so the digest does not depend
    // on how the data was cut up. After 20 bytes, a call with 50 uses 12 to fill the buffer,
    // hashes one block directly and keeps 6.
    if (m_fill > 0) {
        const qsizetype take = std::min<qsizetype>(32 - m_fill, size);
        std::memcpy(m_buf + m_fill, data, size_t(take));
        m_fill += int(take);
        data += take;
        size -= take;
        if (m_fill < 32)
            return;
        block(m_buf);
        m_fill = 0;
    }
    for (; size >= 32; data += 32, size -= 32)
        block(data);
    if (size > 0) {
        std::memcpy(m_buf, data, size_t(size));
        m_fill = int(size);
    }
}

quint64 THasher::result() const
{
    // Below 32 bytes no block has been mixed in and the lanes hold nothing of the data, so the
    // result starts from the seed instead.
    quint64 h = m_total >= 32 ? rotl(m_v[0], 1) + rotl(m_v[1], 7) + rotl(m_v[2], 12) + rotl(m_v[3], 18) : m_seed + kP5;
    if (m_total >= 32)
        for (int i = 0; i < 4; ++i) {
            h ^= round64(0, m_v[i]);
            h = h * kP1 + kP4;
        }
    h += m_total;
    int i = 0;
    // The buffer holds what did not fill a block, at most 31 bytes: 13 are taken as one group of
    // eight and five single bytes. Nothing in the hasher changes, so more data may be added
    // afterwards.
    for (; i + 8 <= m_fill; i += 8) {
        h ^= round64(0, read64(m_buf + i));
        h = rotl(h, 27) * kP1 + kP4;
    }
    for (; i < m_fill; ++i) {
        h ^= quint64(static_cast<unsigned char>(m_buf[i])) * kP5;
        h = rotl(h, 11) * kP1;
    }
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
}

quint64 digestOf(const QByteArray &bytes, quint64 seed)
{
    THasher h(seed);
    h.add(bytes.constData(), bytes.size());
    return h.result();
}

int openRegular(const QByteArray &path)
{
    // O_NOFOLLOW refuses a symbolic link in the last place of the path, and O_NONBLOCK keeps the
    // open from waiting when the name belongs to a FIFO.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st{};
    // The type is asked of the open descriptor, not of the path, so that the file checked is the
    // one that will be read even if the name changes hands.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TFileState stateOfDescriptor(int fd)
{
    TFileState s;
    // Kept until the whole file has been read: a failed read gives Other, never the digest of a
    // part.
    s.kind = TFileState::Kind::Other;
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return s;
    THasher h;
    // One buffer per thread: 64 KiB stay off the stack, and calls on different threads do not
    // share it.
    static thread_local char buf[1 << 16];
    qint64 at = 0;
    for (;;) {
        // Reading at an explicit offset starts from byte 0 wherever the descriptor stands, and
        // leaves its position alone.
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return s;
        if (n == 0)
            break;
        h.add(buf, n);
        at += n;
    }
    s.kind = TFileState::Kind::File;
    // The size is what was read, not what fstat said, so size and digest describe the same bytes.
    s.size = at;
    s.digest = h.result();
    return s;
}

TFileState stateOf(const QByteArray &path)
{
    struct stat st{};
    // Only ENOENT gives the default state. With other errors, such as a folder that may not be
    // searched, the file may well exist, so the state is Other. lstat does not follow a link,
    // which therefore counts as Other too.
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? TFileState{} : TFileState{TFileState::Kind::Other, 0, 0};
    if (!S_ISREG(st.st_mode))
        return TFileState{TFileState::Kind::Other, 0, 0};
    // The file may have gone or changed type since lstat; the descriptor is then -1, which
    // stateOfDescriptor turns into Other.
    const int fd = openRegular(path);
    const TFileState s = stateOfDescriptor(fd);
    if (fd >= 0)
        ::close(fd);
    return s;
}

bool readBounded(int fd, qint64 limit, QByteArray &bytes)
{
    bytes.clear();
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit)
        return false;
    bytes.resize(qsizetype(st.st_size));
    qint64 at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + at, size_t(bytes.size() - at), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += n;
    }
    // A file that shrank or a read that failed leaves only the bytes really read, never the
    // unfilled rest of the buffer.
    bytes.truncate(qsizetype(at));
    // Grown since the size was taken: read no further than the limit.
    char probe;
    return ::pread(fd, &probe, 1, at) == 0 || at < limit;
}

bool isPlainName(const QByteArray &name)
{
    // A name from a journal or marker must stay within its own folder, so separators and the two
    // dot entries are refused; 255 bytes is the usual limit for a name on Linux.
    return !name.isEmpty() && name.size() <= 255 && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

bool isReservedName(const QByteArray &name)
{
    if (!name.startsWith('.'))
        return false;
    // The decoders refuse such names as targets, so that no record can name a working file, such
    // as a lock or an old copy, as a user's file.
    return name.contains(".tvx-") || name.endsWith(".lock") || name.endsWith(".lock.rmlink");
}

bool isRandomTail(const QByteArray &tail)
{
    if (tail.size() != 6)
        return false;
    for (char c : tail)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

bool isWriterTail(const QByteArray &tail, const QByteArray &target)
{
    // Six random characters followed by the target's own extension: for "plan.dis", "aB3dE9.dis"
    // passes and "aB3dE9.txt" does not. A target without an extension has no such tail.
    const qsizetype dot = target.lastIndexOf('.');
    return dot >= 0 && dot + 1 < target.size() && tail.size() > 7 && tail[6] == '.' && isRandomTail(tail.left(6))
           && tail.mid(7) == target.mid(dot + 1);
}

TLeftover leftoverKind(const QByteArray &rest, const QByteArray &target)
{
    // `rest` is what follows ".tvx-" in the hidden name. Only exact shapes count; everything else
    // ends as None.
    if (isRandomTail(rest) || isWriterTail(rest, target) || (rest.startsWith("family-") && isRandomTail(rest.mid(7))))
        return TLeftover::Temporary;
    // An old copy is named after a temporary file with "-old" added, so the four characters are
    // cut off and the same tests applied.
    if (rest.endsWith("-old") && (isRandomTail(rest.chopped(4)) || isWriterTail(rest.chopped(4), target)))
        return TLeftover::OldCopy;
    if (rest == "family")
        return TLeftover::Marker;
    return TLeftover::None;
}

QByteArray leftoverTarget(const QByteArray &name)
{
    // The last ".tvx-" is the divider, as the target's name might contain one itself. In
    // ".plan.dis.tvx-aB3dE9-old" it stands at 9, giving the target "plan.dis" and the rest
    // "aB3dE9-old". A position of 1 would mean an empty target.
    const qsizetype at = name.lastIndexOf(".tvx-");
    if (!name.startsWith('.') || at <= 1 || leftoverKind(name.mid(at + 5), name.mid(1, at - 1)) == TLeftover::None)
        return QByteArray();
    return name.mid(1, at - 1);
}

bool isOldCopyOf(const QByteArray &name, const QByteArray &target)
{
    const QByteArray prefix = '.' + target + ".tvx-";
    return isPlainName(name) && name.startsWith(prefix) && leftoverKind(name.mid(prefix.size()), target) == TLeftover::OldCopy;
}

bool isFamilyTempOf(const QByteArray &name, const QByteArray &target)
{
    const QByteArray prefix = '.' + target + ".tvx-";
    if (!isPlainName(name) || !name.startsWith(prefix))
        return false;
    const QByteArray rest = name.mid(prefix.size());
    // Narrower than leftoverKind's Temporary: the "family-" form is not accepted here.
    return isRandomTail(rest) || isWriterTail(rest, target);
}

// --- Journals -------------------------------------------------------------------------------

QByteArray encodeJournalCount(const QByteArray &id, quint32 count)
{
    // Padded to eight digits, so that the line always has the 28 bytes decodeJournal expects: 5
    // gives "n 00000005".
    const QByteArray line = "n " + QByteArray::number(count, 16).rightJustified(8, '0');
    // The digest is seeded with that of the journal's id, so a line or record copied from another
    // journal does not pass.
    return line + ' ' + hex16(digestOf(line, digestOf(id))) + '\n';
}

QByteArray encodeJournalHead(const QByteArray &id, const QByteArray &action, quint32 count)
{
    QByteArray record = QByteArray("I") + '\0' + id + '\0' + action + '\0';
    return QByteArray(kJournalHead2) + encodeJournalCount(id, count) + record + hex16(digestOf(record, digestOf(id))) + '\n';
}

QByteArray encodeJournalRecord(const QByteArray &id, const TJournalRecord &r)
{
    QByteArray record;
    // With the three state fields, a K record has 8 fields and an N record 6; decodeJournal counts
    // on these numbers and on this order.
    if (r.kind == 'K')
        record = QByteArray("K") + '\0' + r.target + '\0' + r.backup + '\0' + (r.existed ? '1' : '0') + '\0'
                 + QByteArray::number(r.number) + '\0' + encodeState(r.state);
    else
        record = QByteArray("N") + '\0' + r.target + '\0' + QByteArray::number(r.number) + '\0' + encodeState(r.state);
    return record + hex16(digestOf(record, digestOf(id))) + '\n';
}

TJournalRead decodeJournal(const QByteArray &bytes, TJournal &journal)
{
    // The journal is filled as records are read, so after Damaged it may hold some of them; its
    // content counts only when the result is Whole.
    journal = TJournal();
    if (bytes.startsWith(kJournalHead1))
        return TJournalRead::OldFormat;
    const QByteArray head(kJournalHead2);
    if (!bytes.startsWith(head))
        return TJournalRead::Damaged;
    // "n " (2), eight digits, a space, sixteen digits and the line end: 2 + 8 + 1 + 16 + 1.
    constexpr qsizetype kCountLine = 28;
    const QByteArray countLine = bytes.mid(head.size(), kCountLine);
    quint64 count = 0;
    // The length is tested first, as the tests after it index into the line. The eight digits are
    // padded to sixteen for parseHex16, so the count always fits 32 bits.
    if (countLine.size() != kCountLine || !countLine.startsWith("n ") || countLine[10] != ' ' || countLine[27] != '\n'
        || !parseHex16(countLine.mid(2, 8).rightJustified(16, '0'), count))
        return TJournalRead::Damaged;
    qsizetype pos = head.size() + kCountLine;
    quint64 seed = 0;
    bool first = true;
    QByteArray f[8];
    while (pos < bytes.size()) {
        const qsizetype start = pos;
        const char kind = bytes[pos];
        if (first ? kind != 'I' : (kind != 'K' && kind != 'N'))
            return TJournalRead::Damaged;
        const int fieldCount = kind == 'I' ? 3 : kind == 'K' ? 8 : 6;
        // After the fields there must be room for 16 digits and a line end before byte pos + 16 is
        // looked at. A record cut off in the middle fails here.
        if (!takeFields(bytes, pos, fieldCount, f) || f[0].size() != 1 || pos + 17 > bytes.size() || bytes[pos + 16] != '\n')
            return TJournalRead::Damaged;
        quint64 check = 0;
        if (!parseHex16(bytes.mid(pos, 16), check))
            return TJournalRead::Damaged;
        // From the kind letter to the last NUL: exactly the bytes the encoder took the digest of.
        const QByteArray record = bytes.mid(start, pos - start);
        pos += 17;
        if (kind == 'I') {
            quint64 idValue = 0;
            if (!parseHex16(f[1], idValue) || f[2].size() > 200)
                return TJournalRead::Damaged;
            seed = digestOf(f[1]);
            if (digestOf(record, seed) != check)
                return TJournalRead::Damaged;
            journal.id = f[1];
            journal.action = f[2];
            first = false;
            // The count line stands before the id that seeds its digest, so it can be verified
            // only now. Encoding it anew and comparing the whole line checks count and digest
            // together.
            if (encodeJournalCount(journal.id, quint32(count)) != countLine)
                return TJournalRead::Damaged;
            journal.count = quint32(count);
            continue;
        }
        if (digestOf(record, seed) != check)
            return TJournalRead::Damaged;
        TJournalRecord r;
        r.kind = kind;
        r.target = f[1];
        if (!isPlainName(r.target) || isReservedName(r.target))
            return TJournalRead::Damaged;
        if (kind == 'K') {
            r.backup = f[2];
            if (f[3] != "1" && f[3] != "0")
                return TJournalRead::Damaged;
            r.existed = f[3] == "1";
            if (!parseNumber(f[4], r.number) || !decodeState(f[5], f[6], f[7], r.state))
                return TJournalRead::Damaged;
            // A file that was there has its old copy (or its state says it was none of ours to
            // copy); one that was not has none.
            if (r.existed ? !isOldCopyOf(r.backup, r.target) : !r.backup.isEmpty())
                return TJournalRead::Damaged;
            // The two sides are equal in both contradictions: a file said to have existed with the
            // state Absent, and one said not to have existed with any other state.
            if (r.existed == (r.state.kind == TFileState::Kind::Absent))
                return TJournalRead::Damaged;
        } else {
            if (!parseNumber(f[2], r.number) || !decodeState(f[3], f[4], f[5], r.state))
                return TJournalRead::Damaged;
        }
        journal.records.push_back(std::move(r));
    }
    const quint64 n = journal.records.size();
    // One record more than the count is accepted: with a count of 3, 3 or 4 records pass, while 2
    // or 5 do not. Missing whole records are thus noticed, though each remaining one is valid by
    // itself.
    if (first || n == 0 || (n != count && n != count + 1))
        return TJournalRead::Damaged;
    return TJournalRead::Whole;
}

// --- Family markers -------------------------------------------------------------------------

QByteArray encodeMarker(const std::vector<TMarkerEntry> &entries)
{
    QByteArray out(kMarkerHead2);
    for (const TMarkerEntry &e : entries)
        out += e.temp + '\0' + e.target + '\0' + e.backup + '\0' + QByteArray::number(e.state.size) + '\0' + hex16(e.state.digest) + '\0';
    // The closing digest covers everything before "end ", the head included, and has no id as a
    // seed.
    return out + "end " + hex16(digestOf(out)) + '\n';
}

TMarkerRead decodeMarker(const QByteArray &bytes, const QByteArray &first, std::vector<TMarkerEntry> &entries)
{
    entries.clear();
    if (bytes.startsWith(kMarkerHead1))
        return TMarkerRead::OldFormat;
    const QByteArray head(kMarkerHead2);
    constexpr qsizetype kTail = 4 + 16 + 1; // "end " + digest + line end
    if (!bytes.startsWith(head) || bytes.size() < head.size() + kTail || !bytes.endsWith('\n'))
        return TMarkerRead::Damaged;
    const qsizetype bodyEnd = bytes.size() - kTail;
    quint64 check = 0;
    // The digest is verified before any entry is taken apart, so a marker cut short is refused as
    // a whole.
    if (bytes.mid(bodyEnd, 4) != "end " || !parseHex16(bytes.mid(bodyEnd + 4, 16), check) || digestOf(bytes.left(bodyEnd)) != check)
        return TMarkerRead::Damaged;
    qsizetype pos = head.size();
    QSet<QByteArray> targets;
    QByteArray f[5];
    while (pos < bodyEnd) {
        // takeFields searches all the bytes, so the second test keeps an entry from running into
        // the closing line.
        if (!takeFields(bytes, pos, 5, f) || pos > bodyEnd)
            return TMarkerRead::Damaged;
        TMarkerEntry e{f[0], f[1], f[2], {}};
        quint64 size = 0;
        if (!parseNumber(f[3], size) || size > quint64(1) << 62 || !parseHex16(f[4], e.state.digest))
            return TMarkerRead::Damaged;
        e.state.kind = TFileState::Kind::File;
        e.state.size = qint64(size);
        // A backup is either absent or the entry's own temporary name with "-old" added, so it
        // cannot point at another file. A target may appear only once.
        if (!isPlainName(e.target) || isReservedName(e.target) || !isFamilyTempOf(e.temp, e.target)
            || !(e.backup.isEmpty() || e.backup == e.temp + "-old") || targets.contains(e.target))
            return TMarkerRead::Damaged;
        // The first entry must be the file the caller names in `first`, so a marker that belongs
        // to another family is not taken for this one.
        if (entries.empty() && e.target != first)
            return TMarkerRead::Damaged;
        targets.insert(e.target);
        entries.push_back(std::move(e));
    }
    // A marker with a valid digest but no entries proves nothing and counts as damaged.
    return entries.empty() ? TMarkerRead::Damaged : TMarkerRead::Whole;
}

} // namespace platform::leftover
