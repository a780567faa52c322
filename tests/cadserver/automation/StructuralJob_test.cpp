// A structural client's job on the real module, made by class identifier: the client shows the
// structural tab, the user draws a hollow box section and asks for its properties, the client
// reads them and the contours, then the user exports the structure and a parametric frame.
#include "cadserver/api/IComKelvast.h"
#include "platform/widgets/winmsg.h"
#include "support/core/testsupport.h"
#include "support/gui/kelvastmodule.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <set>

using namespace kelvast;

namespace structural_job {

// A hidden receiver of the client: the characters it is sent, in order.
class TJobReceiver : public QLineEdit
{
public:
    explicit TJobReceiver(QWidget *parent) : QLineEdit(parent) { hide(); }
    QList<int> codes;
    QString text() const
    {
        QString t;
        for (int c : codes)
            t += QChar(c);
        return t;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override { codes.append(platform::winmsg::charCodeOf(event)); }
};

// The user in front of the module's message boxes: each is read and closed with OK.
class TBoxReader
{
public:
    TBoxReader()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                box->accept();
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

QStringList ezdxfReads(const QString &path)
{
    QString out;
    EXPECT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 " TVX_TESTS_DIR "/cadserver/window/structure_dxf.py ") + path, &out),
              0)
        << out.toStdString();
    return out.split(u'\n', Qt::SkipEmptyParts);
}

// The torsion constant of the hollow box by the independent implementation of the method.
double oracleTorsion()
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TVX_TESTS_DIR "/cadserver/window/torsion_reference.py"), QStringLiteral("--print")});
    python.write(R"({"name":"box","contours":[{"x":[0,100,100,0],"y":[0,0,100,100],"hole":false},)"
                 R"({"x":[5,95,95,5],"y":[5,5,95,95],"hole":true}]})"
                 "\n");
    python.closeWriteChannel();
    EXPECT_TRUE(python.waitForFinished(60000));
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object().value(QStringLiteral("J")).toDouble();
}

} // namespace structural_job

using structural_job::TBoxReader;
using structural_job::TJobReceiver;
using structural_job::ezdxfReads;

TEST(StructuralJob, HollowBoxPropertiesThenStructureAndFrameExported)
{
    platform::TComPtr<IComKelvast> cad;
    ASSERT_TRUE(testsupport::CreateKelvastModule(cad));
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QWidget host;
    QWidget *cadWindow = nullptr;
    ASSERT_TRUE(testsupport::OpenKelvastWindow(cad.get(), host, cadWindow));
    // Created once the host is shown, the receivers stay hidden.
    auto *mainReceiver = new TJobReceiver(&host);
    auto *inputReceiver = new TJobReceiver(&host);
    ASSERT_EQ(cad->set_handle(platform::winmsg::handleOf(mainReceiver)), platform::S_OK);
    ASSERT_EQ(cad->set_handle_Mouse(platform::winmsg::handleOf(inputReceiver), 1), platform::S_OK);

    // 1. The client's set-up: data folder, version, the structural tab with every button.
    ASSERT_EQ(cad->Oleset_dir_VXK(data.path(), QString()), platform::S_OK);
    ASSERT_EQ(cad->SettaVersioneNRP(24), platform::S_OK);
    ASSERT_EQ(cad->set_Tab_VXK(true), platform::S_OK);
    ASSERT_EQ(cad->set_ComandiTabVXK(0, true), platform::S_OK);
    auto *tabs = cadWindow->findChild<QTabWidget *>(QStringLiteral("Pag_Toolbar"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("TabVXK"));
    auto *line = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    const auto button = [&](const char *name) {
        auto *b = cadWindow->findChild<QToolButton *>(QString::fromLatin1(name));
        EXPECT_TRUE(b && b->isVisible()) << name;
        return b;
    };
    const auto type = [&](const QString &text) {
        QTest::keyClicks(line->lineEdit(), text);
        QTest::keyClick(line->lineEdit(), Qt::Key_Return);
    };

    // 2. The box outline with "Contorno sezione", the hole as a rectangle on layer 998, then
    // "Calcola ed esporta".
    QTest::mouseClick(button("buttContornoSezVXK"), Qt::LeftButton);
    for (const char *p : {"0,0", "100,0", "100,100", "0,100"})
        type(QString::fromLatin1(p));
    QTest::keyClick(line->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(cad->Set_layerCorrente(998), platform::S_OK);
    type(QStringLiteral("RETTANGOLO"));
    type(QStringLiteral("5,5"));
    type(QStringLiteral("95,95"));
    QTest::keyClick(line->lineEdit(), Qt::Key_Escape);
    inputReceiver->codes.clear();
    QTest::mouseClick(button("Butt_CalcolaExpVxkSezioni"), Qt::LeftButton);
    EXPECT_EQ(inputReceiver->codes, QList<int>({252}));

    // 3. The client reads the properties and both contours.
    double v[23] = {};
    bool ok = false;
    ASSERT_EQ(cad->EstraiInerziedaDisegno_EX(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                                             &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20], &v[21], &v[22], &ok),
              platform::S_OK);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(v[0], 1900, 1e-9);
    EXPECT_NEAR(v[9], 400, 1e-9);
    const double J = structural_job::oracleTorsion();
    EXPECT_NEAR(v[16], J, 1e-8 * J);
    int32_t contours = 0;
    ASSERT_EQ(cad->ApriContorniSezioniVXK(&contours), platform::S_OK);
    ASSERT_EQ(contours, 2);
    std::set<std::pair<double, double>> corners;
    for (int32_t c = 1; c <= contours; ++c) {
        int32_t n = 0;
        ASSERT_EQ(cad->IniziaEstrazioneVerticiContornoSezioniVXK(c, &n), platform::S_OK);
        EXPECT_EQ(n, 4) << c;
        for (int32_t k = 1; k <= n; ++k) {
            double x = 0, y = 0;
            ASSERT_EQ(cad->EstrazioneVerticiContornoSezioniVXK(k, &x, &y), platform::S_OK);
            corners.insert({std::round(x * 1e6) / 1e6, std::round(y * 1e6) / 1e6});
        }
    }
    ASSERT_EQ(cad->ChiudiContorniSezioniVXK(), platform::S_OK);
    EXPECT_EQ(corners, (std::set<std::pair<double, double>>{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {5, 5}, {95, 5}, {95, 95}, {5, 95}}));

    // 4. The structure goes to the data folder and the client is told.
    {
        TBoxReader user;
        mainReceiver->codes.clear();
        QTest::mouseClick(button("VXKexpDXF3d"), Qt::LeftButton);
        EXPECT_EQ(mainReceiver->text(), QStringLiteral("[DXF3D=]\r"));
        EXPECT_EQ(user.texts, QStringList({QStringLiteral("Esportazione di tutto il disegno effettuata")}));
        const QStringList read = ezdxfReads(data.filePath(QStringLiteral("SPAZ3D.DXF")));
        // The two contours as closed polylines, the hole on its own layer.
        QStringList polylines;
        for (const QString &entity : read)
            if (entity.startsWith(QStringLiteral("POLYLINE ")))
                polylines << entity.section(u' ', 1);
        ASSERT_EQ(polylines.size(), 2) << read.join(u'\n').toStdString();
        for (const char *corner : {"0.000,0.000", "100.000,0.000", "100.000,100.000", "0.000,100.000"})
            EXPECT_TRUE(polylines[0].contains(QString::fromLatin1(corner))) << polylines[0].toStdString();
        EXPECT_TRUE(polylines[1].startsWith(QStringLiteral("998 ")));
        for (const char *corner : {"5.000,5.000", "95.000,5.000", "95.000,95.000", "5.000,95.000"})
            EXPECT_TRUE(polylines[1].contains(QString::fromLatin1(corner))) << polylines[1].toStdString();
    }

    // A parametric frame with the sections of the structural program's tables, labelled with
    // their codes, exported again.
    QString out;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 " TVX_TESTS_DIR "/cadserver/window/vxk_tables.py ") + data.path(), &out),
              0);
    QTest::mouseClick(button("buttVXKparam"), Qt::LeftButton);
    QDialog *parametric = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("Tdialogo_vxk_param") && w->isVisible())
            parametric = qobject_cast<QDialog *>(w);
    ASSERT_NE(parametric, nullptr);
    auto *pages = parametric->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    pages->setCurrentWidget(parametric->findChild<QWidget *>(QStringLiteral("TabTelai3D")));
    auto *columns = parametric->findChild<QComboBox *>(QStringLiteral("Lista_Pilastri"));
    columns->setCurrentIndex(columns->findText(QStringLiteral("HEA 100")));
    QTest::mouseClick(parametric->findChild<QToolButton *>(QStringLiteral("Butt_Telaio3d")), Qt::LeftButton);
    EXPECT_FALSE(parametric->isVisible());
    bool solid = false;
    ASSERT_EQ(cad->StruttureParaMetricheFlagSolidifica(&solid), platform::S_OK);
    EXPECT_TRUE(solid);
    {
        TBoxReader user;
        QTest::mouseClick(button("VXKexpDXF3d"), Qt::LeftButton);
        const QString read = ezdxfReads(data.filePath(QStringLiteral("SPAZ3D.DXF"))).join(u'\n');
        EXPECT_TRUE(read.contains(QStringLiteral(" Pil. HEA 100 : (1001)"))) << read.toStdString();
        EXPECT_TRUE(read.contains(QStringLiteral(" Fond. NESSUNA : (0)")));
    }
    cad.reset();
}
