// The pavement catalogue file: its sections and cells, and which rows can be taken.
#include "foundation/core/BigIni.h"
#include "sections/core/PavementCatalogue.h"
#include "support/core/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sections;

// Keys count rows and columns from 1 while the grid counts from 0, so dato6@5 is grid[5][4]. The
// untouched grid[2][3] stands for the absent dato3@4.
TEST(PavementCatalogue, CellsAbsentReadAsStarAndAreWrittenBackUnderTheirKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cat"));
    testsupport::writeBytes(path, "[STRADA@2_PAVIM@0_SOTTOF@1]\r\ndato1@1=0.04\r\ndato6@5=0.25\r\n\r\n");
    const QString section = PavementSectionName(2, 0, 1);
    EXPECT_EQ(section, QStringLiteral("STRADA@2_PAVIM@0_SOTTOF@1"));
    {
        foundation::TBigIniFile ini(path);
        const TPavementGrid grid = LoadPavementGrid(ini, section);
        EXPECT_EQ(grid[0][0], QStringLiteral("0.04"));
        EXPECT_EQ(grid[5][4], QStringLiteral("0.25"));
        EXPECT_EQ(grid[2][3], QStringLiteral("*"));
        StorePavementGrid(ini, section, grid);
        // Loading a section that does not exist gives a grid full of stars, and storing that grid
        // creates the section.
        StorePavementGrid(ini, PavementSectionName(7, 1, 2), LoadPavementGrid(ini, PavementSectionName(7, 1, 2)));
    }
    // Read only after the block above has ended, when the ini object is gone and its changes are
    // on disk.
    const QByteArray file = testsupport::readBytes(path);
    // Cells already present keep their place and the missing ones follow them, which is why
    // dato1@2 comes after dato6@5.
    EXPECT_TRUE(file.startsWith("[STRADA@2_PAVIM@0_SOTTOF@1]\r\ndato1@1=0.04\r\ndato6@5=0.25\r\ndato1@2=*\r\n"));
    EXPECT_TRUE(file.contains("[STRADA@7_PAVIM@1_SOTTOF@2]\r\ndato1@1=*\r\n"));
    // A grid has 6 rows of 5 cells, 30 in all. The first section had two real values, leaving 28
    // stars, and the new one has 30.
    EXPECT_EQ(file.count("=*"), 28 + 30);
}

TEST(PavementCatalogue, ARowIsTakenOnlyWithAWearingCourse)
{
    // The limit lies just under one centimetre: 0.0099 is taken and 0.0098 is not. Text that is no
    // number counts as 0, and a leading blank is tolerated.
    struct Case {
        const char *wearing;
        double value;
        bool taken;
    } cases[] = {{"0.01", 0.01, true}, {"0.0099", 0.0099, true}, {"0.0098", 0.0098, false}, {"*", 0, false},
                 {"", 0, false},       {"abc", 0, false},       {" 0.05", 0.05, true}};
    for (const Case &c : cases) {
        TPavementGrid grid;
        for (auto &row : grid)
            row.fill(QStringLiteral("*"));
        grid[2] = {QString::fromLatin1(c.wearing), QStringLiteral("0.1"), QStringLiteral("*"), QStringLiteral("0,2"),
                   QStringLiteral("1.5")};
        // The row number counts from 1, so row 3 is the grid[2] filled above.
        const TPavementLayers layers = RowThicknesses(grid, 3);
        EXPECT_DOUBLE_EQ(layers.values[0], c.value) << c.wearing;
        EXPECT_DOUBLE_EQ(layers.values[1], 0.1);
        EXPECT_DOUBLE_EQ(layers.values[2], 0.0);
        EXPECT_DOUBLE_EQ(layers.values[3], 0.0); // ',' is no decimal point in the file
        EXPECT_DOUBLE_EQ(layers.values[4], 1.5);
        EXPECT_EQ(PavementRowAcceptable(layers), c.taken) << c.wearing;
    }
}
