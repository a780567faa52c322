/*
 * Checks points set out by distance and offset from a base line, and the two text forms in which
 * sets of them are kept. The geometry is tried in both directions, from measures to coordinates
 * and back. One storage form is a section of an ini file beside a fixed list of set names; the
 * other is a list of rows split by bars, where a base row opens a set and the point rows after it
 * belong to that set.
 */
#include "survey/core/OffsetSets.h"

#include "foundation/core/BigIni.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace survey;
using foundation::TRpoint;

TEST(OffsetSets, BaseLinePointsFollowTheCorrectionAngle)
{
    // The base runs north and a positive offset lies to its right. A correction of 100 gon turns
    // it east, so 30 along and 5 right becomes (30, -5). The last base is only 0.005 long: it
    // counts as not valid and gives (0, 0).
    const struct {
        TRpoint v2;
        double angle, distance, offset;
        double E, N;
    } cases[] = {
        {{0, 100, 0}, 0, 30, 5, 5, 30},
        {{0, 100, 0}, 0, 30, -5, -5, 30},
        {{0, 100, 0}, 100, 30, 5, 30, -5},
        // Fractions of a gon count: 50 gon turns north half-way to east.
        {{0, 100, 0}, 50, 10, 0, 10 * std::sqrt(0.5), 10 * std::sqrt(0.5)},
        {{0.003, 0.004, 0}, 0, 30, 5, 0, 0},
    };
    for (const auto &c : cases) {
        const TBaseLine line({0, 0, 0}, c.v2, c.angle);
        const TRpoint p = line.PointAt(c.distance, c.offset);
        EXPECT_NEAR(p.x, c.E, 1e-9) << c.angle;
        EXPECT_NEAR(p.y, c.N, 1e-9) << c.angle;
        EXPECT_EQ(p.z, 0.0);
        double d = 0, o = 0;
        line.Measure(p, d, o);
        // Measure undoes PointAt only on a valid base; the short one has lost the distance and
        // offset.
        if (line.Valid()) {
            EXPECT_NEAR(d, c.distance, 1e-9);
            EXPECT_NEAR(o, c.offset, 1e-9);
        }
    }
}

TEST(OffsetSets, SetSectionRoundTripsWithTheAngleInFiveDecimals)
{
    QTemporaryDir dir;
    const QString top = dir.filePath(QStringLiteral("P.TOPOGRAFIA"));
    TOffsetRows set;
    set.v1 = QStringLiteral("S1");
    set.v2 = QStringLiteral("S2");
    set.angle = 12.34567;
    set.Append({0, QStringLiteral("P1"), 30, 5, QStringLiteral("spigolo")});
    set.Append({0, QStringLiteral("P2"), 12.5, -3.25, QString()});
    {
        // The block closes this object before the file is opened again, so the checks below read
        // what UpdateFile put on disk.
        foundation::TBigIniFile ini(top);
        set.Save(ini, TOffsetRows::SetName(set.v1, set.v2));
        QStringList names(TOffsetRows::kSlots, TOffsetRows::EmptySlot());
        names[0] = TOffsetRows::SetName(set.v1, set.v2);
        TOffsetRows::SaveNames(ini, names);
        ini.UpdateFile();
    }
    foundation::TBigIniFile ini(top);
    // Reading the raw text pins the stored precision, five decimals for the angle and three for
    // lengths. Row keys count from 1, so Squadro2 is the offset of P2.
    EXPECT_EQ(ini.ReadString(QStringLiteral("SQUADRO@S1 , S2"), QStringLiteral("AngoloCorr@"), QString()), QStringLiteral("12.34567"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("SQUADRO@S1 , S2"), QStringLiteral("Squadro2"), QString()), QStringLiteral("-3.250"));
    const QStringList names = TOffsetRows::LoadNames(ini);
    EXPECT_EQ(names.value(0), QStringLiteral("S1 , S2"));
    // Unused slots are saved as underscores; value() would give an empty string if the list were
    // shorter than 100.
    EXPECT_EQ(names.value(99), QStringLiteral("______________"));
    TOffsetRows back;
    back.Load(ini, names[0]);
    EXPECT_EQ(back.v2, QStringLiteral("S2"));
    EXPECT_DOUBLE_EQ(back.angle, 12.34567);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Row(1).description, QStringLiteral("spigolo"));
    EXPECT_DOUBLE_EQ(back.Row(2).offset, -3.25);
}

TEST(OffsetSets, CadastralRowsReadBackAndStopAtTheLimit)
{
    // The bar in the name would split the field, so it is written as a space and the name reads
    // back as "A 1".
    TOffsetSetData set{QStringLiteral("A|1"), QStringLiteral("B"), 0.5, {}};
    set.rows.push_back({1, QStringLiteral("P1"), 30, 5, QStringLiteral("muro")});
    set.rows.push_back({2, QStringLiteral("P2"), 1, -2, QString()});
    const QStringList rows = PregeoOffsetRows(set);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("4|A 1|B|0.50000|"), QStringLiteral("5|P1|30.000|5.000|muro||"),
                                 QStringLiteral("5|P2|1.000|-2.000||")}));
    int dropped = 0;
    // The X row has no base before it and the Y row has a distance that is not a number; neither
    // reaches a set.
    QStringList book{QStringLiteral("5|X|1|2|prima di ogni base|")};
    book << rows << QStringLiteral("5|Y|abc|2||") << QStringLiteral("4|C|D|x|") << QStringLiteral("5|Q|1|1||")
         << QStringLiteral("4|E|F|0|") << QStringLiteral("5|R|1|1||");
    const std::vector<TOffsetSetData> sets = ReadPregeoOffsetSets(book, 2, dropped);
    // Three base rows follow one another but two sets come back. The count is 1 although the X and
    // Y rows are lost too, so it is not a count of lost rows.
    EXPECT_EQ(dropped, 1);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].v1, QStringLiteral("A 1"));
    ASSERT_EQ(sets[0].rows.size(), 2u);
    EXPECT_EQ(sets[0].rows[0].description, QStringLiteral("muro"));
    EXPECT_EQ(sets[0].rows[1].description, QString());
    EXPECT_DOUBLE_EQ(sets[0].angle, 0.5);
    EXPECT_EQ(sets[1].angle, 0.0);
    EXPECT_EQ(sets[1].rows.size(), 1u);
}
