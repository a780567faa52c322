#include "foundation/core/LineAccount.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

using foundation::TLineAccount;

// Each line has one verdict: a line left out stays so, the counts follow the verdicts, and the
// lines no reader looked at are named when the account is closed.
TEST(LineAccount, VerdictsAddUpAndLeftOutLinesAreNamed)
{
    TLineAccount a(6);
    EXPECT_FALSE(a.AddsUp());
    a.Unused(0, QStringLiteral("intestazione"));
    a.ReadUnmarked(0, 2); // the header keeps its kind
    a.LeftOut(2, QStringLiteral("numeri non leggibili"));
    a.Read(2); // a line left out is not read back in
    a.Read(99);
    EXPECT_EQ(a.ReadCount(), 1);
    EXPECT_EQ(a.UnusedCount(), 1);
    EXPECT_EQ(a.LeftOutCount(), 1);
    EXPECT_EQ(a.UnexaminedCount(), 3);
    EXPECT_EQ(a.VerdictOf(0), TLineAccount::TVerdict::Unused);
    EXPECT_EQ(a.VerdictOf(2), TLineAccount::TVerdict::LeftOut);

    a.Read(3);
    // The tests run strict, where a reader that leaves lines unexamined stops the run: this
    // account is closed so on purpose.
    const QByteArray strict = qgetenv("TERRAVOX_STRICT_LINE_ACCOUNTS");
    qunsetenv("TERRAVOX_STRICT_LINE_ACCOUNTS");
    const auto restore = qScopeGuard([&] {
        if (!strict.isNull())
            qputenv("TERRAVOX_STRICT_LINE_ACCOUNTS", strict);
    });
    EXPECT_EQ(a.Close(), 2);
    EXPECT_TRUE(a.AddsUp());
    EXPECT_EQ(a.UnexaminedCount(), 2);
    const auto left = a.LeftOutLines();
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].line, 3);
    EXPECT_EQ(left[1].line, 5);
    EXPECT_EQ(left[1].reason, QString::fromLatin1(TLineAccount::UnexaminedText));
    EXPECT_EQ(a.UnusedKinds().at(QStringLiteral("intestazione")), 1);
    EXPECT_EQ(a.LeftOutText({}), (QStringList{"Riga 3: numeri non leggibili", "Riga 5: riga non esaminata", "Riga 6: riga non esaminata"}));
    EXPECT_EQ(a.LeftOutText({}, 1), (QStringList{"Riga 3: numeri non leggibili", "e altre righe scartate: 2"}));

    a.Reset(2);
    EXPECT_EQ(a.LeftOutCount(), 0);
    EXPECT_EQ(a.UnexaminedCount(), 2);
}
