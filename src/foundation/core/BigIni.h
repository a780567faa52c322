// The sectioned text-file store behind every project file and settings file of the program.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace foundation {

namespace bigini_detail {

// Section names match without regard to the case of ASCII letters.
struct AsciiCaseHash {
    std::size_t operator()(const QString &s) const noexcept;
};
struct AsciiCaseEqual {
    bool operator()(const QString &a, const QString &b) const noexcept;
};
// Keys match without regard to case (simple Unicode case folding).
struct FoldCaseHash {
    std::size_t operator()(const QString &s) const noexcept;
};
struct FoldCaseEqual {
    bool operator()(const QString &a, const QString &b) const noexcept;
};

// One section: its name, its raw lines, and an index of the first line of every key, built
// on the first key lookup so that files read only section by section never pay for it. The
// index is an open-addressed table of line numbers (no copy of the keys): a key is compared
// with the text before the first "=" of the line a slot names.
struct TSection {
    QString name;
    QStringList lines;
    // Line number + 1 of each key's first line, 0 for a free slot; the size is a power of two
    // at least twice the keys held.
    mutable std::vector<std::int32_t> keySlots;
    mutable int keyCount = 0;
    mutable bool indexed = false;

    int indexOfKey(const QString &key) const;
    void appendLine(const QString &line);
    void replaceLine(int index, const QString &line);
    void clearLines();

private:
    void buildIndex() const;
    void indexLine(int index) const;
    // The slot holding the key, or the free slot where it would go.
    std::size_t slotOf(QStringView key, std::size_t hash) const;
};

} // namespace bigini_detail

// The sections of a store in file order. A name is held once whatever its letter case: the
// first spelling seen is kept, so a file written by the store always loads back whole.
class TSectionList
{
public:
    TSectionList() = default;
    TSectionList(const TSectionList &) = delete;
    TSectionList &operator=(const TSectionList &) = delete;

    int Count() const { return static_cast<int>(m_sections.size()); }
    // Index of the section, compared without regard to case (ASCII letters), or -1.
    int IndexOf(const QString &name) const;
    // Appends an empty section and returns its index. The caller checks IndexOf first.
    int Add(const QString &name);
    // The section at `index` takes another name; the caller checks that no other section bears it.
    void Rename(int index, const QString &name);
    void Clear();

    const QString &Name(int index) const { return m_sections[static_cast<std::size_t>(index)]->name; }
    const QStringList &Lines(int index) const { return m_sections[static_cast<std::size_t>(index)]->lines; }
    bigini_detail::TSection &Section(int index) { return *m_sections[static_cast<std::size_t>(index)]; }
    const bigini_detail::TSection &Section(int index) const { return *m_sections[static_cast<std::size_t>(index)]; }

private:
    // unique_ptr keeps a section's address (and its line list) stable while sections are added.
    std::vector<std::unique_ptr<bigini_detail::TSection>> m_sections;
    std::unordered_map<QString, int, bigini_detail::AsciiCaseHash, bigini_detail::AsciiCaseEqual> m_index;
};

// A whole sectioned text file held in memory: typed reads and writes by section and key, and
// the file written back whole, only when something changed.
//
// Load and write failures raise EInOutError. The destructor writes a modified store too, but
// it cannot raise: a caller that must know whether the file was saved calls UpdateFile first;
// otherwise the failure goes to the write-failure handler. A content whose UpdateFile raised is
// not written again by the destructor (the caller was told).
class TBigIniFile
{
public:
    // Receives the message of a save that failed in a destructor. The default logs a warning;
    // the main window routes it to its error reporter. An empty handler restores the default.
    using TWriteFailureHandler = std::function<void(const QString &message)>;
    static void SetWriteFailureHandler(TWriteFailureHandler handler);
    // Asked before a file read as damaged text (DamagedText: garbage, UTF-16) is written over:
    // the write would keep only what could be read of it. True lets the write go ahead; false
    // keeps the file as it is and drops the changes. Without a question installed such a file
    // is never written over. An empty handler restores that default.
    using TDamagedOverwriteQuestion = std::function<bool(const QString &fileName)>;
    static void SetDamagedOverwriteQuestion(TDamagedOverwriteQuestion question);

    explicit TBigIniFile(const QString &fileName);
    // Reads the file without the lines of one section (held empty, as EraseSection leaves it),
    // the store left unmodified: for a caller that writes the file itself with that section
    // replaced, so that the old section is neither read nor written back.
    TBigIniFile(const QString &fileName, const QString &leftOutSection);
    // The same for several sections.
    TBigIniFile(const QString &fileName, const QStringList &leftOutSections);
    virtual ~TBigIniFile();
    TBigIniFile(const TBigIniFile &) = delete;
    TBigIniFile &operator=(const TBigIniFile &) = delete;

    virtual QString ReadString(const QString &section, const QString &key, const QString &defaultValue);
    virtual void WriteString(const QString &section, const QString &key, const QString &value);
    virtual std::int32_t ReadInteger(const QString &section, const QString &key, std::int32_t defaultValue);
    virtual void WriteInteger(const QString &section, const QString &key, std::int32_t value);
    virtual bool ReadBool(const QString &section, const QString &key, bool defaultValue);
    virtual void WriteBool(const QString &section, const QString &key, bool value);
    // A text that is there but is no finite number ("nan", "inf", "1e999", "abc") is refused:
    // the default comes back and the key is noted as damaged (Damage()).
    virtual double ReadFloat(const QString &section, const QString &key, double defaultValue);
    // The count of a list (its "NUM@"), checked against what the section really holds: every
    // counted item has at least one line of its own, so a count beyond the section's lines (or
    // below zero) is damage, noted, and reads as what the section can hold.
    int ReadCount(const QString &section, const QString &key = QStringLiteral("NUM@"));
    // Notes a value of the file that was refused, for DamageMessage.
    void NoteDamage(const QString &section, const QString &key, const QString &text);
    // "[section] key=text" of every refused value since the file was read, in order.
    const QStringList &Damage() const { return m_damage; }
    // True when the file read holds what no sectioned text file holds: lines before the first
    // heading, or NUL characters (UTF-16, binary garbage).
    bool DamagedText() const { return m_damagedText; }
    // The user's message naming the file and its refused values; empty when none.
    QString DamageMessage() const;
    // The caller has asked the user already: a damaged text file is written over without the
    // question of SetDamagedOverwriteQuestion.
    void AcceptDamagedOverwrite() { m_overwriteAccepted = true; }
    virtual void WriteFloat(const QString &section, const QString &key, double value);
    virtual void WriteFloatFixed(const QString &section, const QString &key, double value, int decimals);
    virtual void ReadSection(const QString &section, QStringList &target);
    virtual void ReadSectionValues(const QString &section, QStringList &target);
    virtual void EraseSection(const QString &section);
    // A section takes another name with its lines (another spelling of its name, or a name no
    // section with lines bears: an empty one of that name goes). False, and nothing changed,
    // when there is no such section or another one of that name holds lines.
    bool RenameSection(const QString &section, const QString &name);
    virtual void GetStrings(QStringList &target);
    virtual void UpdateFile();
    // Whether the store may be written over its file: a file read as damaged text is written
    // over only on the user's yes (SetDamagedOverwriteQuestion); a no drops the changes.
    bool MayWriteOver();
    // Writes back as the destructor does, never raising: a failure goes to the write-failure
    // handler, and nothing is written or told when UpdateFile has just raised for the same
    // content (its caller told the user). For letting go of a file where a failure may not be
    // raised (a scope guard).
    void UpdateFileOrTell() noexcept;

    // Appends the names of the sections that hold lines (those a write would keep), in file order.
    void ReadSections(QStringList &target) const;
    // Drops every section; the modified flag is left as it is.
    void Clear();
    // Writes the current file when modified, then loads the named one (empty when absent).
    void SetFileName(const QString &fileName);
    // Index of the key's line in the section, or -1. lines receives the section's lines, or
    // nullptr when the section is absent and create is off; with create an absent section is
    // appended empty.
    int FindKey(const QString &section, const QString &key, const QStringList *&lines, bool create);

    // The lines of a section as held (nullptr when there is none), for a caller that reads many
    // of its keys in one pass: a key's value is ValueOfLine of the first line whose text before
    // its first "=" matches the key as KeysEqual compares them, as ReadString reads it.
    const QStringList *SectionLines(const QString &section);
    static QString ValueOfLine(const QString &line);
    static bool KeysEqual(QStringView a, QStringView b);

    const QString &FileName() const { return m_fileName; }
    // Sections held, empty ones included.
    int SectionCount() const { return m_sections.Count(); }
    const QString &SectionName(int index) const { return m_sections.Name(index); }
    bool Modified() const { return m_modified; }
    // Goes up with every change of the content (a holder tells whether anything changed since).
    std::uint64_t ChangeCount() const { return m_changes; }
    // Forgets the changes: nothing is written back (a caller that writes the lines itself).
    void DiscardChanges() { m_modified = false; }

private:
    void load();
    bigini_detail::TSection *findSection(const QString &section, bool create);

    QString m_fileName;
    bool m_modified = false;
    TSectionList m_sections;
    QStringList m_damage;
    bool m_damagedText = false;
    bool m_overwriteAccepted = false;
    std::uint64_t m_changes = 0;
    // The content whose write last raised (ChangeCount then): the destructor does not write it
    // again, so a failure the caller was told of is not told a second time.
    std::optional<std::uint64_t> m_failedChanges;
    int m_lastHitSection = 0;
    // The sections whose lines the next load skips (the constructor's only).
    QStringList m_leftOutSections;
};

// The 23-character real text of WriteFloat: sign or blank, one digit, ".", 14 digits, "E",
// exponent sign and four digits (" 1.50000000000000E+0000").
QString FloatToText23(double value);

} // namespace foundation
