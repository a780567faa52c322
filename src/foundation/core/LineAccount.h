// What became of every line of an imported file. Each importer keeps one of these and hands it
// back with what it read: every line of the file is read, or a record the format does not use
// (named by its kind), or left out with its reason. The count of lines left out that the
// windows show, and the list of those lines by number, come from here and from nowhere else.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace foundation {

class TLineAccount
{
public:
    enum class TVerdict : std::uint8_t { None, Read, Unused, LeftOut };
    struct TLeftOut {
        qsizetype line = 0; // from 1, as an editor numbers them
        QString reason;     // a text for the translation client
    };
    // The reason given to a line no reader examined, when the account is closed.
    static constexpr const char *UnexaminedText = "riga non esaminata";

    TLineAccount() = default;
    explicit TLineAccount(qsizetype lines) { Reset(lines); }
    // An account of `lines` lines, none of them examined yet.
    void Reset(qsizetype lines);
    qsizetype Lines() const { return static_cast<qsizetype>(m_verdict.size()); }

    // Lines are numbered from 0 here; a line outside the file is ignored.
    void Read(qsizetype line);
    // A record the format does not use: `kind` names it (a text for the translation client).
    void Unused(qsizetype line, const QString &kind);
    // A line left out, and why. A line once left out stays so, whatever is said of it after.
    void LeftOut(qsizetype line, const QString &reason);
    // Lines [from, to] with no verdict yet become read.
    void ReadUnmarked(qsizetype from, qsizetype to);
    // Lines [from, to] with no verdict yet are left out for `reason`.
    void LeftOutUnmarked(qsizetype from, qsizetype to, const QString &reason);
    TVerdict VerdictOf(qsizetype line) const;

    qsizetype ReadCount() const { return m_read; }
    qsizetype UnusedCount() const { return m_unused; }
    qsizetype LeftOutCount() const { return m_leftOut; }
    // Lines without a verdict; once closed, the lines that had none (now left out).
    qsizetype UnexaminedCount() const;
    // Every line has its verdict and the verdicts add up to the file's lines.
    bool AddsUp() const;
    // Gives each line without a verdict the verdict "riga non esaminata" (left out), so that
    // nothing is taken as read that no reader looked at; returns how many there were (a reader
    // that leaves any is at fault: with TERRAVOX_STRICT_LINE_ACCOUNTS set, as the tests run,
    // it stops the program).
    qsizetype Close();

    std::vector<TLeftOut> LeftOutLines() const;
    // The kinds of record not used, with how many lines each.
    std::map<QString, qsizetype> UnusedKinds() const;

    // "Riga 12: valore non leggibile" for each line left out, at most `shown` of them and then
    // how many more; the texts through `translate`. `unit` names what the lines are (an
    // import whose lines are a drawing's entities names them so).
    QStringList LeftOutText(const std::function<QString(const QString &)> &translate, qsizetype shown = 30,
                            const QString &unit = QStringLiteral("Riga")) const;

private:
    std::uint16_t reasonIndex(const QString &reason);
    void set(qsizetype line, TVerdict verdict, std::uint16_t reason);

    std::vector<TVerdict> m_verdict;
    std::vector<std::uint16_t> m_reason;
    QStringList m_reasons;
    qsizetype m_read = 0, m_unused = 0, m_leftOut = 0;
    qsizetype m_closedUnexamined = -1;
};

} // namespace foundation
