// The terrain engine drawing through the real CAD server module, created by class identifier as
// the program does: what the engine draws is what the server's drawing holds.
#include "cadserver/api/IComKelvast.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "support/core/RecordingKelvast.h"
#include "support/gui/kelvastmodule.h"
#include "terrain/core/dtm_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <map>

using namespace dtmfixture;
using platform::TComPtr;

namespace {

// A bowl inside a square boundary with a square hole.
void fixtureModel(TTestEngine &t)
{
    t.grid(21, 21, 5, [](double x, double y) { return 0.01 * ((x - 50) * (x - 50) + (y - 50) * (y - 50)); });
    t.boundary({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}});
    t.hole({{40, 40, 0}, {60, 40, 0}, {60, 60, 0}, {40, 60, 0}});
    t->ContourInterval = 2;
    t->MainContourEvery = 5;
    t->Triangulate();
    ASSERT_EQ(t->Valid, 1) << t.errors.join(u'\n').toStdString();
}

} // namespace

TEST(TerrainThroughTheModule, ContoursOfAFixtureInTheCurrentDrawing)
{
    TComPtr<kelvast::IComKelvast> cad;
    ASSERT_TRUE(testsupport::CreateKelvastModule(cad));
    {
        QWidget host;
        host.resize(800, 600);
        host.show();
        kelvast::THwnd window = 0;
        ASSERT_EQ(cad->init_Cadform(platform::winmsg::handleOf(&host), false, &window), platform::S_OK);
        ASSERT_EQ(cad->mostra(), platform::S_OK);

        // What the engine asks the server to draw, from the recording double.
        std::map<int32_t, int> expected, expectedLines;
        {
            TTestEngine t;
            fixtureModel(t);
            testsupport::TRecordingKelvast rec;
            t->Cad = &rec;
            t->DrawContours(false, 0, 0, true);
            ASSERT_TRUE(t.errors.isEmpty());
            for (const QString &c : rec.CallsOf(QStringLiteral("traccia_retta")))
                ++expected[c.section(QStringLiteral(", "), 6, 6).toInt()];
            rec.Calls.clear();
            t->DrawContours(false, 1, 0, true);
            for (const QString &c : rec.CallsOf(QStringLiteral("traccia_Spline_Fitting")))
                ++expectedLines[c.section(QStringLiteral(", "), 5, 5).toInt()];
        }
        ASSERT_GT(expected[10], 100);
        ASSERT_GT(expected[11], 10);
        ASSERT_GT(expectedLines[10], 10);
        ASSERT_GT(expectedLines[11], 5);
        EXPECT_EQ(expected[29], 4);
        EXPECT_EQ(expected[31], 4);

        // The new drawing holds records of its own before anything is drawn.
        int32_t h = 0;
        int32_t before = 0;
        while (cad->Da_Indice_A_Mem(before, &h) == platform::S_OK && before < 100000)
            ++before;
        TTestEngine t;
        fixtureModel(t);
        t->Cad = cad.get();
        t->DrawContours(false, 0, 0, true);
        EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join(u'\n').toStdString();
        EXPECT_EQ(t.memo.lines[1], "Attesa");

        std::map<int32_t, int> drawn;
        for (int32_t i = before; cad->Da_Indice_A_Mem(i, &h) == platform::S_OK && i < 100000; ++i) {
            int32_t layer = -1, kind = -1;
            QString layerName;
            bool ok = false;
            ASSERT_EQ(cad->Query_Id_Entita(i, &layer, &layerName, &kind, &ok), platform::S_OK);
            ASSERT_TRUE(ok) << i;
            EXPECT_EQ(kind, 1) << "entity " << i << " is not a line";
            ++drawn[layer];
        }
        EXPECT_EQ(drawn, expected);

        // Polylines: one traccia_Spline_Fitting a contour line, each stored under a head of
        // its own on the line's layer.
        int32_t from = before;
        while (cad->Da_Indice_A_Mem(from, &h) == platform::S_OK && from < 100000)
            ++from;
        t->DrawContours(false, 1, 0, true);
        EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join(u'\n').toStdString();
        std::map<int32_t, int> heads;
        for (int32_t i = from; cad->Da_Indice_A_Mem(i, &h) == platform::S_OK && i < 100000; ++i) {
            int32_t layer = -1, kind = -1;
            QString layerName;
            bool ok = false;
            ASSERT_EQ(cad->Query_Id_Entita(i, &layer, &layerName, &kind, &ok), platform::S_OK);
            if (kind == 126) // a group head
                ++heads[layer];
        }
        EXPECT_EQ(heads, expectedLines);

        // A new drawing saved as the model's companion DXF file.
        t->Name = QDir::temp().filePath(QStringLiteral("tvx_terrain_kelvast.ENQ"));
        const QStringList companions{QStringLiteral("tvx_terrain_kelvast##*")};
        for (const QString &f : QDir::temp().entryList(companions, QDir::Files))
            QFile::remove(QDir::temp().filePath(f));
        t->DrawContours(true, 0, 0, true);
        EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join(u'\n').toStdString();
        const QStringList written = QDir::temp().entryList(companions, QDir::Files);
        EXPECT_EQ(written.size(), 1) << written.join(u' ').toStdString();
        for (const QString &f : written)
            QFile::remove(QDir::temp().filePath(f));
        cad.reset();
    }
    QFile::remove(platform::classRegistryPath());
}
