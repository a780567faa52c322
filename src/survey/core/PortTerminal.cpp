/*
 * Turns a serial port's error mask into log lines, drains its waiting bytes in chunks, and
 * converts received bytes to display text. The functions don't call one another: the caller
 * supplies the reading and receiving functions and can pass each chunk on to Decode.
 */
#include "survey/core/PortTerminal.h"

#include "platform/core/textfile.h"
#include "survey/core/Comm.h"

#include <algorithm>

namespace survey {

QStringList CommErrorLines(std::uint32_t errors)
{
    struct Entry {
        std::uint32_t bit;
        std::initializer_list<const char *> lines;
    };
    static const Entry table[] = {
        {CE_BREAK, {"The hardware detected a break condition."}},
        {CE_DNS, {"Windows 95 only: A parallel device is not selected."}},
        {CE_FRAME, {"The hardware detected a framing error."}},
        {CE_IOE, {"An I/O error occurred during communications with the device."}},
        {CE_MODE, {"The requested mode is not supported, or the hFile parameter",
                   "is invalid. If this value is specified, it is the only valid error."}},
        {CE_OOP, {"Windows 95 only: A parallel device signaled that it is out of paper."}},
        {CE_OVERRUN, {"A character-buffer overrun has occurred. The next character is lost."}},
        {CE_PTO, {"Windows 95 only: A time-out occurred on a parallel device."}},
        {CE_RXOVER, {"An input buffer overflow has occurred. There is either no",
                     "room in the input buffer, or a character was received after", "the end-of-file (EOF) character."}},
        {CE_RXPARITY, {"The hardware detected a parity error."}},
        {CE_TXFULL, {"The application tried to transmit a character, but the output", "buffer was full."}},
    };
    QStringList out;
    // A mask with several bits set lists them in table order, and a bit not in the table adds no
    // line.
    for (const Entry &e : table)
        if (errors & e.bit)
            for (const char *line : e.lines)
                out << QString::fromLatin1(line);
    return out;
}

bool DrainWaitingBytes(int waiting, const std::function<int(char *, int)> &read,
                       const std::function<void(const QByteArray &)> &got)
{
    QByteArray buffer;
    // Falls by the bytes really read, so a short read is followed by another. Chunks handed over
    // before a time-out stay delivered.
    int left = waiting;
    while (left > 0) {
        const int want = std::min(left, TerminalReadChunk);
        buffer.resize(want);
        const int n = read(buffer.data(), want);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got(buffer.left(n));
        left -= n;
    }
    return true;
}

QString TTerminalText::Decode(const QByteArray &bytes)
{
    QByteArray clean;
    clean.reserve(bytes.size());
    for (char c : bytes) {
        // Skipped before the flag is touched, so a zero byte between CR and LF doesn't split the
        // line end in two.
        if (c == 0)
            continue;
        if (c == '\n' && m_afterCr) { // the LF of a CR LF already shown as a line end
            m_afterCr = false;
            continue;
        }
        // Kept in the object between calls, so one object should serve one stream. CR CR LF gives
        // two line ends.
        m_afterCr = c == '\r';
        clean.append(c == '\r' ? '\n' : c);
    }
    return platform::decode1252(clean);
}

} // namespace survey
