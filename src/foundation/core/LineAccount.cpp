/*
 * Keeps a verdict and a reason index for each line of an import, with running totals of the
 * verdicts. Marking calls end in set(), which moves a line from one total to another, so the
 * counts need no scan. Reason texts are stored once in m_reasons and lines refer to them by index.
 * Readers mark lines from 0, Close() leaves out whatever has no verdict, and the listings then
 * walk the lines and number them from 1.
 */
#include "foundation/core/LineAccount.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLineAccount, "terravox.imports", QtInfoMsg)

namespace foundation {

void TLineAccount::Reset(qsizetype lines)
{
    m_verdict.assign(static_cast<std::size_t>(std::max<qsizetype>(lines, 0)), TVerdict::None);
    // Index 0 is also what unexamined and read lines carry, so a reason means something only
    // beside Unused or LeftOut.
    m_reason.assign(m_verdict.size(), 0);
    m_reasons.clear();
    m_read = m_unused = m_leftOut = 0;
    // -1 says the account is still open; UnexaminedCount then works from the totals.
    m_closedUnexamined = -1;
}

// Returns the index of a text, adding it when new. The list stops at 0xFFFF entries, so 0xFFFE is
// its last index and the result fits 16 bits.
std::uint16_t TLineAccount::reasonIndex(const QString &reason)
{
    qsizetype at = m_reasons.indexOf(reason);
    if (at < 0) {
        // Reasons are a handful of fixed texts; past the index's room the last one stands.
        if (m_reasons.size() >= 0xFFFF)
            return 0xFFFE;
        m_reasons << reason;
        at = m_reasons.size() - 1;
    }
    return static_cast<std::uint16_t>(at);
}

void TLineAccount::set(qsizetype line, TVerdict verdict, std::uint16_t reason)
{
    if (line < 0 || line >= Lines())
        return;
    const auto i = static_cast<std::size_t>(line);
    TVerdict &old = m_verdict[i];
    // A later LeftOut still passes here and replaces the reason; the totals stay the same.
    if (old == TVerdict::LeftOut && verdict != TVerdict::LeftOut)
        return;
    // The old verdict gives back one and the new one takes one: from Unused to LeftOut, m_unused
    // drops by 1 and m_leftOut rises by 1. None has no total of its own.
    for (auto [v, n] : {std::pair{old, -1}, std::pair{verdict, 1}}) {
        if (v == TVerdict::Read)
            m_read += n;
        else if (v == TVerdict::Unused)
            m_unused += n;
        else if (v == TVerdict::LeftOut)
            m_leftOut += n;
    }
    old = verdict;
    m_reason[i] = reason;
}

void TLineAccount::Read(qsizetype line)
{
    set(line, TVerdict::Read, 0);
}

void TLineAccount::Unused(qsizetype line, const QString &kind)
{
    // The range is tested before reasonIndex, so an ignored line adds no text to the reasons.
    if (line >= 0 && line < Lines())
        set(line, TVerdict::Unused, reasonIndex(kind));
}

void TLineAccount::LeftOut(qsizetype line, const QString &reason)
{
    if (line >= 0 && line < Lines())
        set(line, TVerdict::LeftOut, reasonIndex(reason));
}

void TLineAccount::ReadUnmarked(qsizetype from, qsizetype to)
{
    for (qsizetype i = std::max<qsizetype>(from, 0); i <= to && i < Lines(); ++i)
        if (m_verdict[static_cast<std::size_t>(i)] == TVerdict::None)
            set(i, TVerdict::Read, 0);
}

void TLineAccount::LeftOutUnmarked(qsizetype from, qsizetype to, const QString &reason)
{
    std::uint16_t r = 0;
    bool have = false;
    for (qsizetype i = std::max<qsizetype>(from, 0); i <= to && i < Lines(); ++i)
        if (m_verdict[static_cast<std::size_t>(i)] == TVerdict::None) {
            // The reason is registered at the first line that needs it; a range already fully
            // marked adds none.
            if (!have) {
                r = reasonIndex(reason);
                have = true;
            }
            set(i, TVerdict::LeftOut, r);
        }
}

TLineAccount::TVerdict TLineAccount::VerdictOf(qsizetype line) const
{
    return line >= 0 && line < Lines() ? m_verdict[static_cast<std::size_t>(line)] : TVerdict::None;
}

qsizetype TLineAccount::UnexaminedCount() const
{
    // After closing, the totals would give 0, so the count kept by Close answers instead.
    if (m_closedUnexamined >= 0)
        return m_closedUnexamined;
    return Lines() - m_read - m_unused - m_leftOut;
}

bool TLineAccount::AddsUp() const
{
    return m_read + m_unused + m_leftOut == Lines();
}

qsizetype TLineAccount::Close()
{
    // Counted first, because LeftOutUnmarked raises m_leftOut and the difference would then be 0.
    const qsizetype none = Lines() - m_read - m_unused - m_leftOut;
    if (none > 0) {
        LeftOutUnmarked(0, Lines() - 1, QString::fromLatin1(UnexaminedText));
        qCWarning(lcLineAccount) << none << "lines of an import were examined by no reader";
        // The tests run strict: a reader that leaves a line without its verdict stops them.
        if (qEnvironmentVariableIsSet("TERRAVOX_STRICT_LINE_ACCOUNTS"))
            qFatal("TLineAccount: %lld of %lld lines examined by no reader", static_cast<long long>(none),
                   static_cast<long long>(Lines()));
    }
    m_closedUnexamined = none;
    return none;
}

std::vector<TLineAccount::TLeftOut> TLineAccount::LeftOutLines() const
{
    std::vector<TLeftOut> out;
    out.reserve(static_cast<std::size_t>(m_leftOut));
    for (std::size_t i = 0; i < m_verdict.size(); ++i)
        if (m_verdict[i] == TVerdict::LeftOut)
            out.push_back({static_cast<qsizetype>(i) + 1, m_reasons.value(m_reason[i])});
    return out;
}

std::map<QString, qsizetype> TLineAccount::UnusedKinds() const
{
    std::map<QString, qsizetype> kinds;
    for (std::size_t i = 0; i < m_verdict.size(); ++i)
        if (m_verdict[i] == TVerdict::Unused)
            ++kinds[m_reasons.value(m_reason[i])];
    return kinds;
}

QStringList TLineAccount::LeftOutText(const std::function<QString(const QString &)> &translate, qsizetype shown,
                                      const QString &unit) const
{
    // An empty `translate` leaves the texts as they are.
    const auto tr = [&translate](const QString &text) { return translate ? translate(text) : text; };
    QStringList text;
    qsizetype n = 0;
    for (std::size_t i = 0; i < m_verdict.size(); ++i) {
        if (m_verdict[i] != TVerdict::LeftOut)
            continue;
        // n counts the left-out lines past the limit too. With 35 of them and shown = 30, 30 lines
        // are listed and the closing text gives 5.
        if (n++ < shown)
            text << tr(unit) + u' ' + QString::number(static_cast<qsizetype>(i) + 1) + QStringLiteral(": ")
                        + tr(m_reasons.value(m_reason[i]));
    }
    if (n > shown)
        text << tr(QStringLiteral("e altre righe scartate")) + QStringLiteral(": ") + QString::number(n - shown);
    return text;
}

} // namespace foundation
