// Every recorder model of the import window accounts for every line of its file: a reading
// whose value does not read is left out and named at its line, not dropped without a word.
#include "survey/core/RecorderImport.h"

#include "support/core/testsupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

using namespace survey;

namespace {

struct TBadReadingFile {
    QString path;
    int line = 0; // from 1
};

// The sample with a bad reading of each model, by model number.
std::map<int, TBadReadingFile> badReadingFiles()
{
    std::map<int, TBadReadingFile> files;
    const QDir dir(testsupport::dataPath(QStringLiteral("recorders/bad_reading")));
    const QRegularExpression name(QStringLiteral("^model-(\\d+)-line-(\\d+)\\.txt$"));
    for (const QString &file : dir.entryList(QDir::Files))
        if (const auto m = name.match(file); m.hasMatch())
            files[m.captured(1).toInt()] = {dir.filePath(file), m.captured(2).toInt()};
    return files;
}

} // namespace

TEST(RecorderLines, EveryModelNamesItsBadReadingLine)
{
    const auto files = badReadingFiles();
    for (int model = 1; model <= RecorderModelCount; ++model) {
        SCOPED_TRACE(RecorderModel(model)->listText);
        const auto it = files.find(model);
        ASSERT_NE(it, files.end()) << "no sample with a bad reading for model " << model;
        TRecorderConverter c;
        c.input = RecorderInputLines(testsupport::readBytes(it->second.path));
        c.askWildDataKind = [] { return 0; };
        ASSERT_TRUE(c.Convert(model)) << c.refusal.toStdString();
        // Every line has its verdict, none of them for want of a reader.
        EXPECT_TRUE(c.account.AddsUp());
        EXPECT_EQ(c.account.Lines(), c.input.size());
        EXPECT_EQ(c.account.UnexaminedCount(), 0);
        QStringList named;
        bool found = false;
        for (const auto &line : c.account.LeftOutLines()) {
            named << QString::number(line.line) + u':' + line.reason;
            found = found || line.line == it->second.line;
        }
        EXPECT_TRUE(found) << named.join(u' ').toStdString();
        // The readings written are those that read: none of the bad reading's point.
        EXPECT_GE(c.counts.readings, 2);
        EXPECT_EQ(c.account.LeftOutCount(), named.size());
    }
}

// In a keyword file every line of the reading left out is named: those before the bad value
// that opened it, the value, and the values after it.
TEST(RecorderLines, AKeywordReadingLeftOutNamesAllItsLines)
{
    TRecorderConverter c;
    c.input = QStringList{"ST P1", "HS 1.5", "PN P101", "AZ 12.5", "ZN 99", "DT 10", "PN P102", "HP 1.3", "AZ 1x.5", "ZN 99",
                          "DT 10", "PN P103", "AZ 20", "ZN 98", "DT 12"};
    ASSERT_TRUE(c.Convert(1));
    QStringList left;
    for (const auto &line : c.account.LeftOutLines())
        left << QString::number(line.line) + u' ' + line.reason;
    EXPECT_EQ(left, (QStringList{"7 riga di una lettura scartata", "8 riga di una lettura scartata", "9 numeri non leggibili",
                                 "10 valore fuori da una lettura", "11 valore fuori da una lettura"}));
    EXPECT_EQ(c.account.ReadCount(), 10);
}

// A file whose every line reads leaves none out, and the blank lines are no records.
TEST(RecorderLines, AWholeFileLeavesNothingOut)
{
    TRecorderConverter c;
    c.input = QStringList{"1,S1,1.5,200,100,10,c", "", "2,P1,10,100,50,1.3,d", "3,note"};
    ASSERT_TRUE(c.Convert(3));
    EXPECT_EQ(c.account.LeftOutCount(), 0);
    EXPECT_EQ(c.account.ReadCount(), 2);
    EXPECT_EQ(c.account.UnusedKinds(), (std::map<QString, qsizetype>{{"riga vuota", 1}, {UnusedRecordText, 1}}));
    // A set-up at the end with no reading after it gives nothing, and says so at its lines.
    c.input = QStringList{"ST 1", "HS 1.5", "PN 2", "AZ 1", "ZN 99", "DT 5", "ST 3", "HS 1.2"};
    ASSERT_TRUE(c.Convert(1));
    const auto left = c.account.LeftOutLines();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].line, 7);
    EXPECT_EQ(left[1].line, 8);
    EXPECT_EQ(left[1].reason, QString::fromLatin1(NoRecordAfterText));
}
