// What the serial terminal makes of a port's events: the log lines of a line-error mask, the
// draining of the bytes waiting, and the text those bytes become.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace survey {

// The receive buffer of the terminal: a read never asks for more than this.
constexpr int TerminalReadChunk = 1000000;

// The log lines for every bit of a line-error mask (CE_*), in the order the bits are tested.
QStringList CommErrorLines(std::uint32_t errors);

// Reads the `waiting` bytes through `read` (which answers the bytes read, 0 when nothing is
// left, -1 on a time-out) in chunks of at most TerminalReadChunk, handing each chunk to `got`
// as it arrives. False when a read timed out.
bool DrainWaitingBytes(int waiting, const std::function<int(char *, int)> &read,
                       const std::function<void(const QByteArray &)> &got);

// Received bytes as the terminal shows them: zero bytes dropped, Windows-1252, each line end
// (CR LF, LF or a lone CR) one '\n', also when a CR LF is split between two reads.
class TTerminalText
{
public:
    QString Decode(const QByteArray &bytes);

private:
    bool m_afterCr = false;
};

} // namespace survey
