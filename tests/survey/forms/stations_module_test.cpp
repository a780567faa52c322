// The station links and an intersection construction drawn by the real CAD server module.
#include "cadserver/api/IComKelvast.h"
#include "foundation/core/TOPOGTYPES.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "support/core/testsupport.h"
#include "support/gui/formdriver.h"
#include "support/gui/kelvastmodule.h"
#include "support/gui/scripteddialogs.h"
#include "survey/forms/d_intersez_avanti.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_battute.h"
#include "survey/forms/form_stazioni.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using kelvast::IComKelvast;
using kelvast::THwnd;

namespace {

// Gives the tests a live drawing module inside a shown host widget, plus a points book bound to
// it. Stations and readings editors are created by the test that needs them. If an ASSERT in SetUp
// fails, the test body is skipped but TearDown still runs, so it has to cope with members that are
// still null.
class StationsWithModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old value is kept before the override, and the variable is put back after the module
        // is released, so the module's whole life falls under the temporary folder.
        savedConfig = qgetenv("TERRAVOX_CONFIG_DIR");
        qputenv("TERRAVOX_CONFIG_DIR", config.path().toUtf8());
        ASSERT_TRUE(testsupport::CreateKelvastModule(cad));
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        host->show();
        THwnd window = 0;
        ASSERT_EQ(cad->init_Cadform(platform::winmsg::handleOf(host.get()), false, &window), platform::S_OK);
        ASSERT_EQ(cad->mostra(), platform::S_OK);
        // The view spans -50 to 150 both ways, which leaves a margin round the test coordinates of
        // 0 to 100.
        ASSERT_EQ(cad->Zoom_finestra(-50, -50, 150, 150), platform::S_OK);
        points = std::make_unique<survey::TFormCoord>();
        points->AttachCad(cad.get());
        points->ResetForFile(dir.filePath(QStringLiteral("R.ENQ")), false);
    }
    void TearDown() override
    {
        // topLevelWidgets returns a list by value, so deleting a dialog does not disturb the loop.
        // The dialogs go before the points book they were opened on.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<survey::TIntersectionDialog *>(w))
                delete w;
        // Users go before what they use: the readings editor was given the stations and points
        // pointers, the editors were given the module, and the module draws in the host window.
        readings.reset();
        stations.reset();
        points.reset();
        cad.reset();
        host.reset();
        if (savedConfig.isEmpty())
            qunsetenv("TERRAVOX_CONFIG_DIR");
        else
            qputenv("TERRAVOX_CONFIG_DIR", savedConfig);
    }
    // Entities of the drawing by layer.
    QMap<int, int> entitiesByLayer()
    {
        QMap<int, int> out;
        // No count is asked for: the index runs up until the call fails or clears ok.
        for (int32_t i = 0;; ++i) {
            int32_t layer = 0, type = 0;
            QString name;
            bool ok = false;
            if (platform::failed(cad->Query_Id_Entita(i, &layer, &name, &type, &ok)) || !ok)
                break;
            ++out[layer];
        }
        return out;
    }

    QTemporaryDir dir, config;
    QByteArray savedConfig;
    // Plain member destruction runs in reverse order and would drop the host before the module,
    // which is why TearDown resets them by hand.
    platform::TComPtr<IComKelvast> cad;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<survey::TFormCoord> points;
    std::unique_ptr<survey::TFormStazioni> stations;
    std::unique_ptr<survey::TFormBattute> readings;
};

TEST_F(StationsWithModule, StationLinksAndTheFiducialChainAreDrawn)
{
    const QString stz = dir.filePath(QStringLiteral("R.STZ"));
    testsupport::writeBytes(stz, "1\r\nS1\r\n1.500\r\n760.000\r\n20.000\r\n0.000\r\n0.000\r\n0.000\r\n0.00000\r\n\r\n"
                                 "2\r\nS2\r\n1.500\r\n760.000\r\n20.000\r\n100.000\r\n0.000\r\n0.000\r\n0.00000\r\n\r\n");
    testsupport::writeBytes(dir.filePath(QStringLiteral("R.TOP")), "[CODICI]\r\nNUM@=3\r\nCOD@0=NN\r\nCOD@1=ST\r\nCOD@2=PF\r\n");
    // S1 reads S2 and the three PF points. No readings file is written for S2, so the S1 - S2 link
    // comes from one side.
    testsupport::writeBytes(foundation::StationFileName(stz, "S1"), "1\r\nS2\r\n0\r\n100\r\n100\r\n0\r\nST\r\n\r\n"
                                                                   "2\r\nPF1\r\n0\r\n100\r\n1\r\n0\r\nPF\r\n\r\n"
                                                                   "3\r\nPF2\r\n0\r\n100\r\n1\r\n0\r\nPF\r\n\r\n"
                                                                   "4\r\nPF3\r\n0\r\n100\r\n1\r\n0\r\nPF\r\n\r\n");
    points->ResetForFile(dir.filePath(QStringLiteral("R.ENQ")), true);
    points->AddPoint("S1", 1, false, {}, 0, 0, 0);
    points->AddPoint("S2", 1, false, {}, 100, 0, 0);
    points->AddPoint("PF1", 2, false, {}, 10, 80, 0);
    points->AddPoint("PF2", 2, false, {}, 50, 100, 0);
    points->AddPoint("PF3", 2, false, {}, 90, 80, 0);
    stations = std::make_unique<survey::TFormStazioni>();
    stations->AttachCad(cad.get());
    stations->ResetForFile(stz, nullptr, true);
    stations->LoadStations(false);
    readings = std::make_unique<survey::TFormBattute>();
    readings->AttachCad(cad.get());
    readings->ResetForFile(stz, stations.get(), false, points.get());
    // Counts are compared as differences, so entities already in the drawing do not matter.
    const QMap<int, int> before = entitiesByLayer();
    readings->DrawStationLinks();
    const QMap<int, int> after = entitiesByLayer();
    EXPECT_EQ(after.value(19) - before.value(19), 1);  // S1 - S2
    EXPECT_EQ(after.value(3) - before.value(3), 3);    // PF1 - PF2 - PF3 and back to PF1
    int32_t line = -1;
    // (50, 0) is the midpoint of S1 (0, 0) and S2 (100, 0), searched on layer 19.
    ASSERT_EQ(cad->Seleziona_entita_Baricentro(50, 0, 1, 19, &line), platform::S_OK);
    EXPECT_GT(line, 0);
    // Both editors are left unbound.
    EXPECT_TRUE(stations->List().FileName().isEmpty());
    EXPECT_TRUE(readings->Book().FileName().isEmpty());
}

TEST_F(StationsWithModule, ForwardIntersectionConstructionIsOneGroup)
{
    points->AddPoint("A", 0, false, {}, 0, 0, 0);
    points->AddPoint("B", 0, false, {}, 100, 0, 0);
    survey::ShowForwardIntersection(points.get());
    survey::Tdialogo_intesez_avanti *d = nullptr;
    // The dialog is found by its type among the top-level windows, since the call that shows it is
    // not used for a pointer.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<survey::Tdialogo_intesez_avanti *>(w))
            d = f;
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    testsupport::FormDriver drive(d);
    drive.chooseItem("ScrollPunto1", "A");
    drive.chooseItem("ScrollPunto1", "B");
    // The angles are in gon and lead to (40, 60): from A, atan(60/40) is 56.3099 degrees or
    // 62.56659 gon; from B, atan(60/60) is 45 degrees or 50 gon. The group is searched at that
    // point below.
    drive.setText("Edit_az1", "62.56659");
    drive.setText("Edit_az2", "50");
    const QMap<int, int> before = entitiesByLayer();
    drive.click("butt_calcola");
    const QMap<int, int> after = entitiesByLayer();
    EXPECT_EQ(after.value(21) - before.value(21), 2);
    EXPECT_EQ(after.value(19) - before.value(19), 1);
    int32_t group = -1;
    ASSERT_EQ(cad->seleziona_Gruppo_vicino(40, 60, 0, QStringLiteral("INTERSEZIONE AVANTI"), &group), platform::S_OK);
    EXPECT_GT(group, 0);
    // Computing again replaces the group rather than adding a second one.
    drive.click("butt_calcola");
    // Equal to the count after the first run; a second group would add two more on layer 21.
    EXPECT_EQ(entitiesByLayer().value(21), after.value(21));
}

} // namespace
