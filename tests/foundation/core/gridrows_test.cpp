#include "foundation/core/GridRows.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

enum { cNo, cType, cProg, cLeft, kColumns };

// A crossfall-like table: number, a text marking new rows, two reals.
TGridRows nodes()
{
    TGridRows rows({{QStringLiteral("No"), TCellKind::Number, 0, QString()},
                    {QStringLiteral("TIPO"), TCellKind::Text, 0, kBlankCell},
                    {QStringLiteral("PROG"), TCellKind::Real, 3, kBlankCell},
                    {QStringLiteral("SX"), TCellKind::Real, 4, QStringLiteral("0.0000")}},
                   cType);
    rows.SetRows({{"1", "Nodo", "0.000", "-0.0250"}, {"2", "Nodo", "100.000", "0.0250"}, {"3", "Nodo", "250.500", "0.0300"}});
    return rows;
}

QStringList column(const TGridRows &rows, int c)
{
    QStringList out;
    for (int r = 1; r <= rows.Count(); ++r)
        out << rows.Text(r, c);
    return out;
}

} // namespace

TEST(TGridRows, CellsAreReadAndWrittenByRowFromOneWithTheHeadingRowAsKeys)
{
    TGridRows rows = nodes();
    EXPECT_EQ(rows.Keys(), QStringList({"No", "TIPO", "PROG", "SX"}));
    EXPECT_EQ(rows.Text(0, cProg), QStringLiteral("PROG"));
    EXPECT_EQ(rows.Text(2, cProg), QStringLiteral("100.000"));
    EXPECT_DOUBLE_EQ(rows.Value(3, cProg), 250.5);
    // Outside the rows and columns: empty, 0, and writes are ignored.
    EXPECT_EQ(rows.Text(4, cProg), QString());
    EXPECT_EQ(rows.Text(1, kColumns), QString());
    EXPECT_EQ(rows.Value(-1, cProg), 0.0);
    rows.SetText(4, cProg, QStringLiteral("9"));
    rows.SetText(0, cProg, QStringLiteral("9"));
    EXPECT_EQ(rows.Count(), 3);
    EXPECT_EQ(rows.Text(0, cProg), QStringLiteral("PROG"));
    // A real takes its column's decimals, "." whatever the locale.
    rows.SetValue(1, cProg, 12.3456);
    rows.SetValue(1, cLeft, -0.02);
    EXPECT_EQ(rows.Text(1, cProg), QStringLiteral("12.346"));
    EXPECT_EQ(rows.Text(1, cLeft), QStringLiteral("-0.0200"));
}

TEST(TGridRows, StoredRowsComeBackAsTheyWentInShortOnesPaddedLongOnesCut)
{
    TGridRows rows = nodes();
    const QList<QStringList> stored = rows.Rows();
    TGridRows again = nodes();
    again.SetRows(stored);
    EXPECT_EQ(again.Rows(), stored);
    again.SetRows({{"1", "Nodo"}, {"2", "Nodo", "5", "0.1", "extra"}});
    EXPECT_EQ(again.Rows(), (QList<QStringList>{{"1", "Nodo", "", ""}, {"2", "Nodo", "5", "0.1"}}));
}

TEST(TGridRows, RecordsAreTypedAndTheNumberFollowsTheRow)
{
    TGridRows rows = nodes();
    const QVariantList r = rows.Record(2);
    ASSERT_EQ(r.size(), kColumns);
    EXPECT_EQ(r[cNo].toInt(), 2);
    EXPECT_EQ(r[cType].toString(), QStringLiteral("Nodo"));
    EXPECT_DOUBLE_EQ(r[cProg].toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(r[cLeft].toDouble(), 0.025);
    rows.SetRecord(3, {77, QStringLiteral("Fine"), 300.25, -0.04});
    EXPECT_EQ(rows.Rows()[2], QStringList({"3", "Fine", "300.250", "-0.0400"}));
    // A short record leaves the cells beyond it alone.
    rows.SetRecord(1, {1, QStringLiteral("Inizio")});
    EXPECT_EQ(rows.Rows()[0], QStringList({"1", "Inizio", "0.000", "-0.0250"}));
}

TEST(TGridRows, InsertedRowsAreBlankUntilConfirmedAndTheSweepTakesThemAway)
{
    TGridRows rows = nodes();
    // After the current row; rows below are renumbered.
    EXPECT_EQ(rows.InsertBlank(1), 2);
    EXPECT_EQ(column(rows, cNo), QStringList({"1", "2", "3", "4"}));
    EXPECT_TRUE(rows.IsBlank(2));
    EXPECT_EQ(rows.Text(2, cLeft), QStringLiteral("0.0000")) << "the column's default";
    // No data row current: at the end.
    EXPECT_EQ(rows.InsertBlank(0), 5);
    EXPECT_EQ(rows.InsertBlank(99), 6);
    // A confirmed row is no longer blank; the sweep takes the others and renumbers.
    rows.SetText(5, cType, QStringLiteral("Nodo"));
    EXPECT_TRUE(rows.SweepBlank());
    EXPECT_EQ(column(rows, cProg), QStringList({"0.000", "100.000", "250.500", kBlankCell}));
    EXPECT_EQ(column(rows, cNo), QStringList({"1", "2", "3", "4"}));
    EXPECT_FALSE(rows.SweepBlank()) << "nothing left to sweep";
    // Without a marker column nothing is blank.
    TGridRows plain({{QStringLiteral("A"), TCellKind::Text, 0, kBlankCell}});
    plain.InsertBlank(0);
    EXPECT_FALSE(plain.IsBlank(1));
    EXPECT_FALSE(plain.SweepBlank());
}

TEST(TGridRows, RemovingRowsClampsTheRangeAndRenumbers)
{
    struct Case {
        int first, last;
        QStringList left;
    } cases[] = {
        {2, 2, {"0.000", "250.500"}},
        {2, 9, {"0.000"}},
        {0, 1, {"100.000", "250.500"}},
        {3, 2, {"0.000", "100.000", "250.500"}},
    };
    for (const Case &c : cases) {
        TGridRows rows = nodes();
        rows.RemoveRows(c.first, c.last);
        EXPECT_EQ(column(rows, cProg), c.left) << c.first << ".." << c.last;
        QStringList numbers;
        for (int i = 1; i <= rows.Count(); ++i)
            numbers << QString::number(i);
        EXPECT_EQ(column(rows, cNo), numbers);
    }
}

TEST(TGridRows, NearestRowIsTheFirstOfEqualDistances)
{
    const TGridRows rows = nodes();
    auto to = [&](double x) { return rows.Nearest([&](int r) { return std::abs(rows.Value(r, cProg) - x); }); };
    EXPECT_EQ(to(-5), 1);
    EXPECT_EQ(to(50), 1) << "halfway: the first";
    EXPECT_EQ(to(180), 3);
    EXPECT_EQ(TGridRows({}).Nearest([](int) { return 0.0; }), -1);
}

// The row current after a sweep: a current row that stays keeps its place among the rows left; a
// current new row given up gives way to the row it was opened after (the first left when it led).
TEST(TGridRows, TheRowCurrentAfterASweepIsTheRowChosenOrTheRowTheNewOneWasOpenedAfter)
{
    struct TCase {
        const char *rows; // one letter a row, '_' a new row
        int current;
        int expected;
    };
    const TCase cases[] = {
        {"A_BCD", 4, 3}, // C chosen below the new row: C, one place up
        {"A_BCD", 2, 1}, // the new row given up: A, it was opened after
        {"AB_", 3, 2},   // opened after the last row
        {"_AB", 1, 1},   // the new row led: the first row left
        {"A_B_C", 5, 3}, // two new rows above the row chosen
        {"A_B", 1, 1},   // a row above the new one stays where it is
        {"_", 1, 0},     // nothing left
        {"AB", 0, 0},    // none was current
        {"AB", 3, 0},    // no such row
    };
    for (const TCase &c : cases) {
        const QString rows = QString::fromLatin1(c.rows);
        SCOPED_TRACE(std::string(c.rows) + " current " + std::to_string(c.current));
        EXPECT_EQ(RowAfterSweep(c.current, static_cast<int>(rows.size()), [&](int r) { return rows[r - 1] == u'_'; }), c.expected);
    }
}
