#include "dtm_fixture.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

using namespace dtmfixture;
using testsupport::TRecordingKelvast;

namespace {

std::vector<double> readDoubles(const QString &name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray b = f.readAll();
    std::vector<double> v(static_cast<size_t>(b.size()) / 8);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = qFromLittleEndian<double>(b.constData() + 8 * i);
    return v;
}

// Grid files written by hand: header items, node values row by row, flags.
void writeGrid(const QString &base, std::vector<double> head, const std::vector<double> &values, const QByteArray &flags)
{
    QByteArray b;
    head.insert(head.end(), values.begin(), values.end());
    for (double v : head) {
        char c[8];
        qToLittleEndian(v, c);
        b.append(c, 8);
    }
    QFile g(base + QStringLiteral(".grd"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(b);
    QFile f(base + QStringLiteral(".GR1"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(flags);
}

struct TGridModel {
    QTemporaryDir dir;
    TTestEngine t;
    TRecordingKelvast cad;
    QString base;
    TGridModel()
    {
        base = dir.filePath(QStringLiteral("prj"));
        t->Name = base + QStringLiteral(".ENQ");
        t->Cad = &cad;
        t->Valid = 1;
        t->PrototypeDrawing = QStringLiteral("/p/proto.DIS");
    }
};

} // namespace

// 100 x 40 at step 20: 5.5 and 2.5 nodes round to 6 and 2 (halves to even), 7 x 3 nodes; the
// plane comes back exact; the column beyond the model is flagged out with the no-data value.
TEST(BuildGrid, CountsHalvesToEvenAndFlagsNodesOutsideTheModel)
{
    TGridModel m;
    const auto plane = [](double x, double y) { return 0.1 * x + 0.05 * y + 7; };
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 10; ++i)
            m.t.add(10.0 * i, 10.0 * j, plane(10.0 * i, 10.0 * j));
    m.t->SetEngine(1);
    m.t->Triangulate();
    ASSERT_EQ(m.t->Valid, 1);
    m.t->BuildGrid();
    ASSERT_TRUE(m.t.errors.isEmpty()) << m.t.errors.join(u'\n').toStdString();
    EXPECT_EQ(m.t->Name, m.base + QStringLiteral(".grd"));
    EXPECT_EQ(m.t.memo.lines[1], "Attesa");
    const std::vector<double> g = readDoubles(m.base + QStringLiteral(".grd"));
    ASSERT_EQ(g.size(), 8u + 21u);
    const double noData = 7 - (19 - 7) * 0.01;
    EXPECT_EQ(std::vector<double>(g.begin() + 2, g.begin() + 8), (std::vector<double>{0, 0, 20, 20, 6, 2}));
    EXPECT_DOUBLE_EQ(g[0], noData);
    EXPECT_DOUBLE_EQ(g[1], 19);
    QFile f(m.base + QStringLiteral(".GR1"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray flags = f.readAll();
    ASSERT_EQ(flags.size(), 21);
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 6; ++c) {
            const double z = g[8 + 7 * r + c];
            const bool inside = c <= 5 && r <= 2;
            EXPECT_EQ(flags[7 * r + c], inside ? 1 : 0) << r << "," << c;
            if (inside)
                EXPECT_NEAR(z, plane(20.0 * c, 20.0 * r), 1e-8) << r << "," << c;
            else
                EXPECT_DOUBLE_EQ(z, noData);
        }
}

TEST(BuildGrid, RefusesBadStepsAndRowsBeyondTheBuffers)
{
    struct Case {
        double dx;
        const char *message;
    } cases[] = {
        {0, "Passo della griglia non valido"},
        {-5, "Passo della griglia non valido"},
        {100.0 / 262144, "262144"}, // 262,145 nodes in a row
    };
    for (const Case &c : cases) {
        TGridModel m;
        m.t.grid(3, 3, 50, [](double x, double) { return x; });
        m.t->SetEngine(1);
        m.t->Triangulate();
        m.t->GridStepX = c.dx;
        m.t->BuildGrid();
        EXPECT_EQ(m.t.memo.lines[1], "Errore") << c.dx;
        EXPECT_TRUE(m.t.memo.lines[2].contains(QString::fromUtf8(c.message))) << m.t.memo.lines[2].toStdString();
        ASSERT_EQ(m.t.errors.size(), 1);
        EXPECT_FALSE(QFile::exists(m.base + QStringLiteral(".grd")));
        EXPECT_FALSE(QFile::exists(m.base + QStringLiteral(".GR1")));
    }
    // Just within the buffers.
    TGridModel m;
    m.t.grid(3, 3, 50, [](double x, double) { return x; });
    m.t->SetEngine(1);
    m.t->Triangulate();
    m.t->GridStepX = 100.0 / 262142.5;
    m.t->GridStepY = 50;
    m.t->BuildGrid();
    EXPECT_TRUE(m.t.errors.isEmpty());
    EXPECT_EQ(readDoubles(m.base + QStringLiteral(".grd"))[6], 262143);
}

// A grid that cannot be written whole (here a file-size limit, hit among the rows or by the
// last bytes) is refused with the reason; the grid files of the last run stay as they were.
TEST(BuildGrid, AFailedWriteKeepsTheLastGrid)
{
    TGridModel m;
    m.t.grid(3, 3, 50, [](double x, double y) { return x + y; });
    m.t->SetEngine(1);
    m.t->Triangulate();
    m.t->BuildGrid();
    ASSERT_TRUE(m.t.errors.isEmpty());
    const QByteArray grd = testsupport::readBytes(m.base + QStringLiteral(".grd")),
                     gr1 = testsupport::readBytes(m.base + QStringLiteral(".GR1"));
    m.t->GridStepX = m.t->GridStepY = 1; // 101 x 101 nodes
    constexpr qint64 finerGrd = 8 * (8 + 101 * 101);
    for (const qint64 limit : {qint64(20000), finerGrd - 8}) {
        const auto message = testsupport::runInChild(
            [&] {
                m.t->BuildGrid();
                return m.t.errors.isEmpty() ? QByteArray("built") : (m.t.memo.lines[1] + u'|' + m.t.errors.join(u'|')).toUtf8();
            },
            {limit, false});
        ASSERT_TRUE(message) << limit;
        EXPECT_TRUE(message->startsWith("Errore|")) << message->toStdString();
        EXPECT_EQ(testsupport::readBytes(m.base + QStringLiteral(".grd")), grd) << limit;
        EXPECT_EQ(testsupport::readBytes(m.base + QStringLiteral(".GR1")), gr1) << limit;
        EXPECT_EQ(QDir(m.dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("prj.GR1"), QStringLiteral("prj.grd")}));
    }
}

// A two-cell grid on z = x / 5 whose last node is outside the model: only the first cell is
// cut, triangle (A, B, C) then (C, D, A), levels ascending; a level through a corner alone gives
// no line, one along a side that side once; main level 1 is labelled once. The mesh draws both
// cells.
TEST(DrawSmoothContours, GoldenCallLogOfAHandWrittenGrid)
{
    TGridModel m;
    const double noData = -0.04;
    writeGrid(m.base, {noData, 2, 0, 0, 10, 10, 2, 1}, {0, 2, noData, 0, 2, 4}, QByteArray("\x01\x01\x00\x01\x01\x01", 6));
    m.t->MainContourEvery = 2;
    m.t->ContourTextHeight = 2;
    m.t->DrawingScale = 500;
    ASSERT_TRUE(m.t->DrawSmoothContours(false, 1, 0, true)) << m.t.memo.lines[2].toStdString();
    EXPECT_EQ(m.t->Name, m.base + QStringLiteral(".grd"));
    const QString dxf = m.base + QStringLiteral("##CurveSmussate.DXF");
    const QStringList expected = {
        QStringLiteral("Nuovo_disegno(\"/p/proto.DIS\")"),
        QStringLiteral("Non_aggiorna_foglio()"),
        // (A, B, C) = (0,0,0) (10,0,2) (10,10,2): level 0 touches A alone
        QStringLiteral("traccia_retta(5, 0, 1, 5, 5, 1, 11, 0)"),
        QStringLiteral("traccia_Testo(5, 0, 1, \"1.00\", 10, 0, false, 11, 0)"),
        QStringLiteral("traccia_retta(10, 0, 2, 10, 10, 2, 10, 0)"),
        // (C, D, A) = (10,10,2) (0,10,0) (0,0,0): level 2 touches C alone
        QStringLiteral("traccia_retta(0, 10, 0, 0, 0, 0, 10, 0)"),
        QStringLiteral("traccia_retta(5, 10, 1, 5, 5, 1, 11, 0)"),
        QStringLiteral("Aggiorna_foglio()"),
        QStringLiteral("Salva_disegno(\"") + dxf + QStringLiteral("\")"),
        QStringLiteral("AggiungiInListaFilesDXF(\"") + dxf + QStringLiteral("\")"),
    };
    EXPECT_EQ(m.cad.Calls, expected) << m.cad.Calls.join(u'\n').toStdString();
    EXPECT_EQ(m.t.memo.lines[1], "Attesa");

    m.cad.Calls.clear();
    m.t->VerticalScale = 2;
    ASSERT_TRUE(m.t->DrawGridMesh());
    EXPECT_EQ(m.cad.CallsOf(QStringLiteral("traccia_3D_QUAD")),
              QStringList({QStringLiteral("traccia_3D_QUAD(0, 0, 0, 10, 0, 4, 10, 10, 4, 0, 10, 0, false, 28, 0)"),
                           QStringLiteral("traccia_3D_QUAD(10, 0, 4, 20, 0, -0.08, 20, 10, 8, 10, 10, 4, false, 28, 0)")}));
    EXPECT_TRUE(m.cad.Calls.contains(QStringLiteral("Salva_disegno(\"") + m.base + QStringLiteral("##Mesh3D.DXF\")")));
}

// Labels come back every band of rows; the label table follows the levels, past 1000 main ones.
TEST(DrawSmoothContours, LabelBandsAndManyMainLevels)
{
    struct Case {
        int density;
        double interval;
        double every;
        int rows;
        int labels;
    } cases[] = {
        {50, 1, 2, 200, 1},      // band 51 x 200 x 10 / 100 = 1020 rows: once
        {100, 1, 2, 200, 10},    // band 20 rows: once in each of 10 bands
        {0, 1, 2, 200, 1},       // density out of range counts as 100: band 2000
        {50, 0.001, 1, 2, 2001}, // levels 0.000 .. 2.000 all main, each labelled once
    };
    for (const Case &c : cases) {
        TGridModel m;
        std::vector<double> values;
        for (int r = 0; r <= c.rows; ++r)
            values.insert(values.end(), {0, 2});
        writeGrid(m.base, {0, 2, 0, 0, 10, 10, 1, static_cast<double>(c.rows)}, values, QByteArray(2 * (c.rows + 1), '\x01'));
        m.t->LabelDensity = c.density;
        m.t->ContourInterval = c.interval;
        m.t->MainContourEvery = c.every;
        ASSERT_TRUE(m.t->DrawSmoothContours(true, 0, 0, true)) << m.t.memo.lines[2].toStdString();
        const QStringList texts = m.cad.CallsOf(QStringLiteral("traccia_Testo"));
        if (c.labels <= 10) {
            EXPECT_EQ(texts.size(), c.labels) << c.density;
            for (const QString &s : texts)
                EXPECT_TRUE(s.contains(QStringLiteral("\"1.00\""))) << s.toStdString();
        } else {
            QSet<QString> distinct;
            for (const QString &s : texts)
                distinct.insert(s.section(u'"', 1, 1));
            EXPECT_EQ(texts.size(), c.labels);
            EXPECT_EQ(distinct.size(), c.labels);
            EXPECT_TRUE(distinct.contains(QStringLiteral("1.23700"))) << texts.first().toStdString();
        }
    }
}

// Missing, damaged and oversized grid files: the reason in the memo, nothing drawn.
TEST(DrawSmoothContours, RefusesMissingAndDamagedGrids)
{
    struct Case {
        const char *name;
        std::vector<double> head;
        int values;
        int flags;
        const char *reason;
    } cases[] = {
        {"no grid", {}, 0, 0, "Griglia non generata"},
        {"zero columns", {0, 1, 0, 0, 1, 1, 0, 1}, 2, 2, "Griglia corrotta"},
        {"negative counts", {0, 1, 0, 0, 1, 1, -2, -3}, 2, 2, "Griglia corrotta"},
        {"cut short", {0, 1, 0, 0, 1, 1, 1, 1}, 3, 4, "Griglia corrotta"},
        {"flags cut short", {0, 1, 0, 0, 1, 1, 1, 1}, 4, 3, "Griglia corrotta"},
        {"not a number", {0, NAN, 0, 0, 1, 1, 1, 1}, 4, 4, "Griglia corrotta"},
        {"row beyond the buffers", {0, 1, 0, 0, 1, 1, 262144, 1}, 2, 2, "262144"},
    };
    for (const Case &c : cases) {
        TGridModel m;
        if (!c.head.empty())
            writeGrid(m.base, c.head, std::vector<double>(static_cast<size_t>(c.values), 0.5), QByteArray(c.flags, '\x01'));
        EXPECT_FALSE(m.t->DrawSmoothContours(true, 0, 0, true)) << c.name;
        EXPECT_EQ(m.t.memo.lines[1], "Errore") << c.name;
        EXPECT_TRUE(m.t.memo.lines[2].contains(QString::fromUtf8(c.reason))) << c.name << ": " << m.t.memo.lines[2].toStdString();
        EXPECT_FALSE(m.t->DrawGridMesh()) << c.name;
        EXPECT_TRUE(m.cad.Calls.isEmpty()) << c.name;
    }
}
