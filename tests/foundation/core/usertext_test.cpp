// How a user's text file is decoded: UTF-8 when it is UTF-8, Windows-1252 otherwise.
#include "foundation/core/UserText.h"

#include "support/core/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using foundation::DecodeUserText;
using foundation::TUserTextEncoding;
using foundation::UserTextEncoding;

TEST(UserText, Utf8IsToldFromWindows1252)
{
    struct Case {
        QByteArray bytes;
        TUserTextEncoding encoding;
        QString text;
    } cases[] = {
        {"P1;1;2", TUserTextEncoding::Windows1252, "P1;1;2"},                       // ASCII: either reads the same
        {"citt\xC3\xA0", TUserTextEncoding::Utf8, QString::fromUtf8("città")},      // valid sequences
        {"\xEF\xBB\xBFP1", TUserTextEncoding::Utf8, "P1"},                          // the mark, left out
        {"citt\xE0", TUserTextEncoding::Windows1252, QString::fromUtf8("città")},   // a lone high byte
        {"\x80 euro", TUserTextEncoding::Windows1252, QString::fromUtf8("€ euro")}, // 1252's own characters
        {"\xC0\xAF", TUserTextEncoding::Windows1252, QString::fromUtf8("À¯")},     // an overlong form is no UTF-8
        {"\xED\xA0\x80", TUserTextEncoding::Windows1252, QString::fromUtf8("í\u00A0€")}, // a surrogate neither
        {"ab\xC3", TUserTextEncoding::Windows1252, QString::fromUtf8("abÃ")},       // a sequence cut by the end
        {"\xF0\x9F\x93\x8D", TUserTextEncoding::Utf8, QString::fromUtf8("📍")},     // four bytes
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UserTextEncoding(c.bytes), c.encoding) << c.bytes.toHex().constData();
        EXPECT_EQ(DecodeUserText(c.bytes), c.text) << c.bytes.toHex().constData();
    }
}

TEST(UserText, LinesOfAFileWithItsMarkAndEveryLineEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.csv");
    testsupport::writeBytes(path, "\xEF\xBB\xBF" "P1;citt\xC3\xA0\r\nP2\rP3\nP4");
    const auto lines = foundation::ReadUserTextLines(path);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (QStringList{QString::fromUtf8("P1;città"), "P2", "P3", "P4"}));
    QString error;
    EXPECT_FALSE(foundation::ReadUserTextLines(dir.filePath("missing.csv"), &error));
    EXPECT_FALSE(error.isEmpty());
}
