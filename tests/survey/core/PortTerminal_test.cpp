#include "survey/core/PortTerminal.h"

#include "survey/core/Comm.h"

#include "support/core/qtprinters.h"

#include <gtest/gtest.h>

using namespace survey;

TEST(PortTerminal, ErrorMaskGivesTheLinesOfEveryBitInTableOrder)
{
    EXPECT_TRUE(CommErrorLines(0).isEmpty());
    // Bits in table order, not bit order: break before framing before overrun.
    EXPECT_EQ(CommErrorLines(CE_OVERRUN | CE_FRAME | CE_BREAK),
              (QStringList{"The hardware detected a break condition.", "The hardware detected a framing error.",
                           "A character-buffer overrun has occurred. The next character is lost."}));
    EXPECT_EQ(CommErrorLines(CE_RXOVER).size(), 3);
    EXPECT_EQ(CommErrorLines(CE_TXFULL).last(), "buffer was full.");
    EXPECT_EQ(CommErrorLines(0xFFFFFFFF).size(), 15);
}

// More than one buffer waiting: every byte is read, a buffer at a time; a time-out stops it.
TEST(PortTerminal, WaitingBytesAreDrainedABufferAtATime)
{
    const int waiting = 2 * TerminalReadChunk + 5;
    int served = 0;
    std::vector<int> asked;
    auto read = [&](char *buffer, int size) {
        asked.push_back(size);
        const int n = std::min(size, waiting - served);
        for (int i = 0; i < n; ++i)
            buffer[i] = static_cast<char>('a' + (served + i) % 26);
        served += n;
        return n;
    };
    QByteArray got;
    ASSERT_TRUE(DrainWaitingBytes(waiting, read, [&](const QByteArray &b) { got += b; }));
    EXPECT_EQ(asked, (std::vector<int>{TerminalReadChunk, TerminalReadChunk, 5}));
    EXPECT_EQ(got.size(), waiting);
    EXPECT_EQ(got.at(TerminalReadChunk), static_cast<char>('a' + TerminalReadChunk % 26));

    // Fewer bytes than announced: stops when the port has none left.
    int calls = 0;
    EXPECT_TRUE(DrainWaitingBytes(10, [&](char *, int) { return calls++ ? 0 : 4; }, [](const QByteArray &) {}));
    EXPECT_EQ(calls, 2);
    // A time-out after a first chunk: what came is kept, the failure is reported.
    got.clear();
    calls = 0;
    EXPECT_FALSE(DrainWaitingBytes(
        TerminalReadChunk + 1,
        [&](char *b, int size) {
            if (calls++)
                return -1;
            std::fill(b, b + size, 'x');
            return size;
        },
        [&](const QByteArray &b) { got += b; }));
    EXPECT_EQ(got.size(), TerminalReadChunk);
}

TEST(PortTerminal, ReceivedBytesBecomeLinesWithZeroBytesDropped)
{
    TTerminalText t;
    // A zero byte is dropped, not the end of what was read.
    EXPECT_EQ(t.Decode(QByteArray("AB\0CD\r\nE", 8)), "ABCD\nE");
    // A CR LF split between two reads is one line end; a lone CR is one as well.
    EXPECT_EQ(t.Decode("1\r"), "1\n");
    EXPECT_EQ(t.Decode("\n2\r3\n\n"), "2\n3\n\n");
    // Bytes above 127 are Windows-1252.
    EXPECT_EQ(t.Decode("\x80\x94"), QString::fromUtf8("\u20AC\u201D"));
}
