// The symbol library a new project copies holds every symbol the program draws by name, read
// back by the independent record reader of the tests.
#include "shell/ProjectSettings.h"
#include "support/core/testsupport.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

using namespace shell;

namespace {

// Runs the Python reader on the library and keeps the name from each HEAD line. Section 2 onwards
// drops the first two space-separated fields, so "HEAD 16 POZZETTO1" gives "POZZETTO1" and a name
// containing spaces stays whole.
QStringList symbolHeads(const QString &library)
{
    QString out;
    const int rc = testsupport::runCommand(
        QStringLiteral("/usr/bin/python3 %1 read %2").arg(testsupport::dataPath(QStringLiteral("sim/simfile.py")), library), &out);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void; after
    // a failure the names found so far are still returned.
    EXPECT_EQ(rc, 0) << out.toStdString();
    QStringList heads;
    // Rises at HEAD and falls at END, so it is back at zero only when the two balance.
    int open = 0;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("HEAD "))) {
            heads << line.section(u' ', 2);
            ++open;
        } else if (line.startsWith(QStringLiteral("END "))) {
            --open;
        }
    }
    EXPECT_EQ(open, 0) << "every symbol ends";
    return heads;
}

} // namespace

TEST(PrototypeLibrary, HoldsTheSymbolsOfTheDefaultCodesAndOfTheProgramsDrawings)
{
    const QStringList heads = symbolHeads(QStringLiteral(TVX_TESTS_DIR "/../data/terravox.SIM"));
    QSet<QString> wanted = {QStringLiteral("QUOTASEZIONE"), QStringLiteral("PICCHETTO"), QStringLiteral("NORD"),
                            QStringLiteral("STAZIONE")};
    // A code with no symbol is skipped, or the empty string would be looked up as a name.
    for (const auto &code : TProjectSettings::DefaultCodeTable())
        if (!code.symbol.isEmpty())
            wanted.insert(code.symbol);
    for (const QString &name : wanted)
        EXPECT_TRUE(heads.contains(name)) << name.toStdString();
    // The set folds repeated names, so a duplicate makes it smaller than the list.
    EXPECT_EQ(QSet<QString>(heads.begin(), heads.end()).size(), heads.size()) << "one symbol per name";
}

// The manhole a network axis's footprint places by name, its description going to "nome".
TEST(PrototypeLibrary, HoldsThePlanManholeWithItsNameField)
{
    QString out;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 %1 read %2")
                                          .arg(testsupport::dataPath(QStringLiteral("sim/simfile.py")),
                                               QStringLiteral(TVX_TESTS_DIR "/../data/terravox.SIM")),
                                      &out),
              0)
        << out.toStdString();
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    // Matches the whole line, the 16 included; a missing head gives -1 and the next check stops
    // the test.
    const qsizetype head = lines.indexOf(QStringLiteral("HEAD 16 POZZETTO1"));
    ASSERT_GE(head, 0);
    QStringList body;
    // Collects only this symbol's records, up to its own END.
    for (qsizetype i = head + 1; i < lines.size() && !lines[i].startsWith(QStringLiteral("END ")); ++i)
        body << lines[i];
    EXPECT_EQ(body.filter(QRegularExpression(QStringLiteral("^TEXT .* nome$"))).size(), 1) << body.join(u'\n').toStdString();
    EXPECT_GE(body.filter(QStringLiteral("LINE ")).size(), 4) << "a drawn outline";
}
