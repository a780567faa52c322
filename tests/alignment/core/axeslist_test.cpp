#include "alignment/core/AxesList.h"
#include "support/core/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace alignment;

namespace {

QStringList names(const TAxesList &list)
{
    QStringList out;
    for (int r = 1; r <= list.Count(); ++r)
        out << list.Cell(0, r) + u':' + list.Cell(1, r);
    return out;
}

TAxesList listOf(const QStringList &axisNames)
{
    TAxesList list;
    for (const QString &n : axisNames) {
        const int row = list.InsertAfter(list.Count());
        list.SetAxisRow(row, TAxisRecord{0, row, n, 1});
        list.SetGroup(row, 100 + row);
    }
    return list;
}

} // namespace

TEST(TAxesList, ReadsTheListKeysAndWritesThemBackAlone)
{
    QTemporaryDir dir;
    const QString pol = dir.filePath(QStringLiteral("P.POL"));
    // Another axis's vertices share the file and stay as they are.
    testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=3\r\nNOME1=Asse1\r\nTIPO1=Tracciato stradale\r\nNOME2=Fogna\r\n"
                                 "TIPO2=Scavo per rete tecnologica\r\nNOME3=Vecchio\r\nTIPO3=Sconosciuto\r\n"
                                 "[Asse1]\r\nNUMERO=0\r\n");
    TAxesList list;
    list.Load(pol);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(names(list), QStringList({"1:Asse1", "2:Fogna", "3:Vecchio"}));
    EXPECT_EQ(list.GetAxisRow(1).kind, 1);
    EXPECT_EQ(list.GetAxisRow(2).kind, 2);
    // A kind text that is none of the items reads as -1 and is left as it is when written back.
    EXPECT_EQ(list.GetAxisRow(3).kind, -1);
    list.SetAxisRow(3, TAxisRecord{0, 3, QStringLiteral("Nuovo"), -1});
    EXPECT_EQ(list.Cell(2, 3), QStringLiteral("Sconosciuto"));
    list.Save(pol);
    EXPECT_EQ(testsupport::readBytes(pol).toStdString(),
              "[POLIGONALI]\r\nNUM@=3\r\nNOME1=Asse1\r\nTIPO1=Tracciato stradale\r\nNOME2=Fogna\r\n"
              "TIPO2=Scavo per rete tecnologica\r\nNOME3=Nuovo\r\nTIPO3=Sconosciuto\r\n\r\n[Asse1]\r\nNUMERO=0\r\n\r\n");
}

TEST(TAxesList, BadFilesGiveTheDefaults)
{
    QTemporaryDir dir;
    TAxesList list;
    list.Load(dir.filePath(QStringLiteral("manca.POL")));
    EXPECT_EQ(list.Count(), 0);

    // Missing keys read as an empty name and the first kind; an unreadable count as none; a
    // count beyond what the section holds does not make thousands of rows.
    const QString pol = dir.filePath(QStringLiteral("P.POL"));
    testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=2\r\nNOME1=A\r\nTIPO1=Poligonale\r\nTIPO2=Poligonale\r\n");
    list.Load(pol);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Cell(1, 2), QString());
    testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=1\r\nNOME1=A\r\n");
    list.Load(pol);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Cell(2, 1), QStringLiteral("Poligonale"));
    EXPECT_EQ(list.GetAxisRow(1).kind, 0);
    testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=abc\r\nNOME1=A\r\n");
    list.Load(pol);
    EXPECT_EQ(list.Count(), 0);
    testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=2000000000\r\nNOME1=A\r\n");
    list.Load(pol);
    EXPECT_LE(list.Count(), 2);

    // A 300-character name is handed out cut to 255 characters.
    testsupport::writeBytes(pol, "[POLIGONALI]\r\nNUM@=1\r\nNOME1=" + QByteArray(300, 'x') + "\r\n");
    list.Load(pol);
    EXPECT_EQ(list.GetAxisRow(1).name, QString(255, u'x'));
}

TEST(TAxesList, InsertingAfterTheSelectionRenumbersTheRowsBelow)
{
    struct Case {
        int selected;
        int expectedRow;
        QStringList expected;
    };
    const Case cases[] = {
        {2, 3, {"1:A", "2:B", "3: ", "4:C", "5:D"}},
        {4, 5, {"1:A", "2:B", "3:C", "4:D", "5: "}},
        {0, 5, {"1:A", "2:B", "3:C", "4:D", "5: "}}, // none selected: after the last row
        {1, 2, {"1:A", "2: ", "3:B", "4:C", "5:D"}},
    };
    for (const Case &c : cases) {
        TAxesList list = listOf({"A", "B", "C", "D"});
        EXPECT_EQ(list.InsertAfter(c.selected), c.expectedRow) << c.selected;
        EXPECT_EQ(names(list), c.expected) << c.selected;
        EXPECT_EQ(list.Cell(2, c.expectedRow), QStringLiteral(" "));
        EXPECT_EQ(list.Group(c.expectedRow), 0);
        EXPECT_FALSE(list.RenameNeedsQuestion(c.expectedRow, QStringLiteral("Nuovo")));
    }
    TAxesList empty;
    EXPECT_EQ(empty.InsertAfter(0), 1);
    EXPECT_EQ(names(empty), QStringList({"1: "}));
}

TEST(TAxesList, DeletingRowsMovesTheRestUpAndHandsBackTheirGroups)
{
    TAxesList list = listOf({"A", "B", "C", "D", "E", "F"});
    list.SetGroup(3, 0);
    const std::vector<std::int32_t> groups = list.DeleteRows(2, 3);
    EXPECT_EQ(groups, (std::vector<std::int32_t>{102, 0, 104}));
    EXPECT_EQ(names(list), QStringList({"1:A", "2:E", "3:F"}));
    EXPECT_EQ(list.Group(2), 105);
    // Past the end only what is there goes.
    EXPECT_EQ(list.DeleteRows(3, 5).size(), 1u);
    EXPECT_TRUE(list.DeleteRows(0, 1).empty());
    EXPECT_EQ(names(list), QStringList({"1:A", "2:E"}));
}

TEST(TAxesList, NamesAreUniqueWhateverTheCaseAndRenamingANamedRowAsks)
{
    TAxesList list = listOf({"Asse1", "Strada"});
    EXPECT_TRUE(list.NameTaken(QStringLiteral("ASSE1"), 2));
    EXPECT_TRUE(list.NameTaken(QStringLiteral("strada"), 1));
    EXPECT_FALSE(list.NameTaken(QStringLiteral("asse1"), 1)); // its own name
    EXPECT_FALSE(list.NameTaken(QStringLiteral("Asse2"), 0));

    struct Case {
        QString name;
        bool asks;
    };
    for (const Case &c : {Case{QString(), false}, Case{QStringLiteral(" "), false}, Case{QStringLiteral("A"), true},
                          Case{QStringLiteral("  "), true}}) {
        list.SetAxisRow(1, TAxisRecord{0, 1, c.name, 0});
        EXPECT_EQ(list.RenameNeedsQuestion(1, QStringLiteral("Altro")), c.asks) << '"' << c.name.toStdString() << '"';
        // Confirmed under the name it has, a row asks nothing.
        EXPECT_FALSE(list.RenameNeedsQuestion(1, c.name)) << '"' << c.name.toStdString() << '"';
    }
}

TEST(TAxesList, EachRowGivesItsOwnRecordAndRowsOutsideOnlyZeroTheNumber)
{
    TAxesList list = listOf({"A", "B", "C"});
    for (int r = 1; r <= 3; ++r) {
        const TAxisRecord rec = list.GetAxisRow(r);
        EXPECT_EQ(rec.groupHead, 100 + r);
        EXPECT_EQ(rec.number, r);
        EXPECT_EQ(rec.kind, 1);
        EXPECT_EQ(list.RowOfGroup(100 + r), r);
    }
    EXPECT_EQ(list.RowOfGroup(7), 0);
    const TAxisRecord given{55, 9, QStringLiteral("dato"), 2};
    for (int r : {0, 4, -1}) {
        const TAxisRecord rec = list.GetAxisRow(r, given);
        EXPECT_EQ(rec.number, 0);
        EXPECT_EQ(rec.groupHead, 55);
        EXPECT_EQ(rec.name, QStringLiteral("dato"));
        EXPECT_EQ(rec.kind, 2);
    }
}

// Mended: garbage or UTF-16 axes files opened as empty lists with no word, a count beyond the
// file's lines made empty rows, and a 16 MiB name loaded whole.
TEST(TAxesList, DamagedFilesAreToldAndNamesCutToTheirRoom)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("P.POL"));
    QByteArray utf16;
    for (char c : QByteArray("[POLIGONALI]\r\nNUM@=1\r\nNOME1=A\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    struct Case {
        QByteArray bytes;
        int rows;
        QString damage; // the message's second line
    } cases[] = {
        {"[POLIGONALI]\r\nNUM@=1\r\nNOME1=A\r\nTIPO1=Stradale\r\n", 1, QString()},
        {"\x7f" "ELF\x02\x01 garbage\r\n", 0, "il contenuto non è un file di testo a sezioni: letti 0 gruppi di dati"},
        {utf16, 0, "il contenuto non è un file di testo a sezioni: letti 0 gruppi di dati"},
        {"[POLIGONALI]\r\nNUM@=2147483647\r\nNOME1=A\r\n", 1, "[POLIGONALI] NUM@=2147483647"},
        // Cut short after the second axis's name: no third, nameless axis.
        {"[POLIGONALI]\r\nNUM@=3\r\nNOME1=A\r\nTIPO1=Poligonale\r\nNOME2=B\r\n", 2, "[POLIGONALI] NUM@=3"},
        {"[POLIGONALI]\r\nNUM@=1\r\nNOME1=" + QByteArray(1024 * 1024, 'n') + "\r\n", 1,
         "[POLIGONALI] NOME1=nnnnnnnnnnnnnnnnnnnn..."},
    };
    for (const Case &c : cases) {
        testsupport::writeBytes(path, c.bytes);
        TAxesList list;
        const QString damage = list.Load(path);
        EXPECT_EQ(list.Count(), c.rows);
        if (c.damage.isEmpty()) {
            EXPECT_TRUE(damage.isEmpty()) << damage.toStdString();
            continue;
        }
        const QStringList lines = damage.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 2) << damage.toStdString();
        EXPECT_EQ(lines[0], "Il file " + path + " è danneggiato: valori non validi ignorati");
        EXPECT_EQ(lines[1], c.damage);
        if (c.rows == 1) {
            EXPECT_LE(list.GetAxisRow(1, {}).name.size(), kAxisNameLength);
        }
        // What was read of a file that is no sectioned text is not saved over it unasked.
        if (c.rows == 0) {
            list.Save(path);
            EXPECT_EQ(testsupport::readBytes(path), c.bytes);
        }
    }
}
