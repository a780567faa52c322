// Section contours and their properties through the real CAD server module, as a structural
// client uses them: the user draws the outline with the contour input and the hole with RECTANGLE
// on layer 998, presses the compute-and-export button, and the client, told by code 252, asks for
// the properties and reads the contours' vertices while it handles the code.
#include "cadserver/api/IComKelvast.h"
#include "platform/widgets/winmsg.h"
#include "support/gui/kelvastmodule.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using kelvast::IComKelvast;
using kelvast::THwnd;

namespace {

// The client's hidden input control: on 252 it does what a structural client does.
class TSectionClient : public QLineEdit
{
public:
    QList<int> codes;
    std::function<void()> on252;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        const int code = platform::winmsg::charCodeOf(e);
        codes.append(code);
        if (code == 252 && on252)
            on252();
    }
};

class SectionsWithModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(testsupport::CreateKelvastModule(cad));
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        client = new TSectionClient;
        client->setParent(host.get());
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        THwnd window = 0;
        ASSERT_EQ(cad->init_Cadform(platform::winmsg::handleOf(host.get()), false, &window), platform::S_OK);
        cadWindow = platform::winmsg::widgetOf(window);
        ASSERT_NE(cadWindow, nullptr);
        ASSERT_EQ(cad->mostra(), platform::S_OK);
        ASSERT_EQ(cad->ModificaDimFormCad(0, 0, 900, 700), platform::S_OK);
        ASSERT_EQ(cad->set_handle_Mouse(platform::winmsg::handleOf(client), 0), platform::S_OK);
    }
    void TearDown() override
    {
        cad.reset();
        host.reset();
        QLocale::setDefault(QLocale::system());
    }
    void run(std::initializer_list<const char *> inputs)
    {
        for (const char *in : inputs)
            ASSERT_EQ(cad->InputRigaComando(QString::fromLatin1(in)), platform::S_OK) << in;
    }

    platform::TComPtr<IComKelvast> cad;
    std::unique_ptr<QWidget> host;
    TSectionClient *client = nullptr;
    QWidget *cadWindow = nullptr;
};

} // namespace

TEST_F(SectionsWithModule, TheClientReadsPropertiesAndVerticesWhenTheUserExports)
{
    // Before any contour is collected the services answer with nothing.
    int32_t count = -1;
    double x = 9, y = 9;
    ASSERT_EQ(cad->IniziaEstrazioneVerticiContornoSezioniVXK(1, &count), platform::S_OK);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(cad->EstrazioneVerticiContornoSezioniVXK(1, &x, &y), platform::S_OK);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // The outline with the contour input of the structural bar, the hole with RECTANGLE.
    auto *contourButton = cadWindow->findChild<QToolButton *>(QStringLiteral("buttContornoSezVXK"));
    ASSERT_NE(contourButton, nullptr);
    QTest::mouseClick(contourButton, Qt::LeftButton);
    run({"0,0", "100,0", "100,100", "0,100", "0,0", ""});
    ASSERT_EQ(cad->Set_layerCorrente(998), platform::S_OK);
    run({"RECTANGLE", "5,5", "95,95"});

    double v[23] = {};
    bool ok = false;
    QList<QList<QPointF>> contours;
    client->on252 = [&] {
        ASSERT_EQ(cad->EstraiInerziedaDisegno_EX(v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7, v + 8, v + 9, v + 10, v + 11, v + 12,
                                                 v + 13, v + 14, v + 15, v + 16, v + 17, v + 18, v + 19, v + 20, v + 21, v + 22, &ok),
                  platform::S_OK);
        int32_t n = 0;
        ASSERT_EQ(cad->ApriContorniSezioniVXK(&n), platform::S_OK);
        for (int32_t c = 1; c <= n; ++c) {
            int32_t m = 0;
            cad->IniziaEstrazioneVerticiContornoSezioniVXK(c, &m);
            QList<QPointF> pts;
            for (int32_t i = 1; i <= m; ++i) {
                double px = 0, py = 0;
                cad->EstrazioneVerticiContornoSezioniVXK(i, &px, &py);
                pts.append({px, py});
            }
            contours.append(pts);
        }
        cad->ChiudiContorniSezioniVXK();
    };
    auto *exportButton = cadWindow->findChild<QToolButton *>(QStringLiteral("Butt_CalcolaExpVxkSezioni"));
    ASSERT_NE(exportButton, nullptr);
    QTest::mouseClick(exportButton, Qt::LeftButton);

    EXPECT_EQ(client->codes, QList<int>{252});
    ASSERT_TRUE(ok);
    EXPECT_NEAR(v[0], 1900, 1e-9);
    EXPECT_NEAR(v[1], 50, 1e-9);
    EXPECT_NEAR(v[2], 50, 1e-9);
    EXPECT_NEAR(v[9], 400, 1e-9);
    // The tube's torsion constant as the second implementation of the method gives it.
    EXPECT_NEAR(v[16], 4418351.869113358, 1e-3);
    EXPECT_EQ(v[5], 0); // no static moments in the principal frame
    EXPECT_EQ(v[15], 0);
    ASSERT_EQ(contours.size(), 2);
    EXPECT_EQ(contours[0].size(), 4);
    EXPECT_EQ(contours[1].size(), 4);
    EXPECT_TRUE(contours[0].contains(QPointF(100, 100)));
    EXPECT_TRUE(contours[1].contains(QPointF(95, 5)));

    // The plain export of the same drawing.
    bool plain = false;
    double p[16] = {};
    ASSERT_EQ(cad->EstraiInerziedaDisegno(p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6, p + 7, p + 8, p + 9, p + 10, p + 11, p + 12, p + 13,
                                          p + 14, p + 15, &plain),
              platform::S_OK);
    EXPECT_TRUE(plain);
    EXPECT_NEAR(p[13], 2865833.333, 1e-3);
}
