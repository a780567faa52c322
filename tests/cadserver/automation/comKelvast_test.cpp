// A client of the CAD server: creates the object by class identifier from the built module,
// binds a window, draws, clicks and listens on its hidden receiver.
#include "cadserver/api/CadEventChannel.h"
#include "cadserver/api/IComKelvast.h"
#include "platform/core/classregistry.h"
#include "platform/widgets/winmsg.h"
#include "support/core/RecordingKelvast.h"
#include "support/core/noprinter.h"
#include "support/core/testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

using namespace kelvast;
using platform::TComPtr;

namespace {

struct TReceived {
    int code;
    double x, y, z;
};

// The client's hidden edit control: on every code it reads the cursor back, as the editors do.
class TReceiver : public QLineEdit
{
public:
    explicit TReceiver(QWidget *parent) : QLineEdit(parent) { hide(); }
    IComKelvast *cad = nullptr;
    QList<TReceived> received;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        TReceived r{platform::winmsg::charCodeOf(event), 0, 0, 0};
        if (cad) {
            cad->get_XW(&r.x);
            cad->get_YW(&r.y);
            cad->get_ZW(&r.z);
        }
        received.append(r);
    }
};

QList<int> notifications;
void onNotify(int32_t code)
{
    notifications.append(code);
}

struct TMouseDown {
    THwnd window;
    double x, y, rawX;
    int32_t button, shift, snap;
};
QList<TMouseDown> mouseDowns;
void onMouseDown(THwnd window, double x, double y, double, double rawX, double, double, int32_t button, int32_t shift, int32_t snap)
{
    mouseDowns.append({window, x, y, rawX, button, shift, snap});
}
int mouseMoves = 0;
void onMouseMove(THwnd, double, double, double, int32_t)
{
    ++mouseMoves;
}

QString modulePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kKelvastModuleName));
}

class ComKelvastClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(platform::classRegistryPath());
        QString error;
        ASSERT_EQ(platform::registerServer(modulePath(), &error), platform::S_OK) << error.toStdString();
        ASSERT_EQ(platform::registeredModule(CLSID_ComKelvast), QFileInfo(modulePath()).canonicalFilePath());
        ASSERT_EQ(platform::createInstance(CLSID_ComKelvast, cad, &error), platform::S_OK) << error.toStdString();
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        host->show();
        receiver = new TReceiver(host.get());
        receiver->cad = cad.get();
        notifications.clear();
    }
    void TearDown() override
    {
        if (cad)
            for (int32_t slot = 1; slot <= 9; ++slot)
                cad->SetOleOnMouseEvent(slot, 0);
        cad.reset();
        host.reset();
        QFile::remove(platform::classRegistryPath());
    }

    void bind()
    {
        THwnd window = 0;
        ASSERT_EQ(cad->init_Cadform(platform::winmsg::handleOf(host.get()), false, &window), platform::S_OK);
        ASSERT_GT(window, 0);
        cadWindow = platform::winmsg::widgetOf(window);
        ASSERT_NE(cadWindow, nullptr);
        ASSERT_EQ(cad->mostra(), platform::S_OK);
        ASSERT_EQ(cad->ModificaDimFormCad(0, 0, 900, 700), platform::S_OK);
        surface = cadWindow->findChild<QWidget *>(QStringLiteral("image1"));
        ASSERT_NE(surface, nullptr);
    }

    // A new drawing of a frame w x h, printed at scale 1 (a centimetre of paper a unit) on the
    // page as it fits: 26.4 x 20 fits the A4 page turned, 20 x 26.4 the page standing.
    void printFrame(double w, double h, int32_t printed = platform::S_OK)
    {
        ASSERT_EQ(cad->Nuovo_disegno(QString()), platform::S_OK);
        ASSERT_EQ(cad->Esegui_Comandi(QStringLiteral("line;1;0;0;0;%1;0;0\nline;1;%1;0;0;%1;%2;0\nline;1;%1;%2;0;0;%2;0\n"
                                                     "line;1;0;%2;0;0;0;0\n")
                                          .arg(w)
                                          .arg(h),
                                      0, 0, 0, 1, 1, 1),
                  platform::S_OK);
        ASSERT_EQ(cad->Stampa_file(QStringLiteral("**SELF**"), QStringLiteral("**SELF**"), 1.0, false, 0), printed);
    }

    // Entities in the drawing: the first index the server has no handle for.
    int entityCount()
    {
        int32_t h = 0;
        int i = 0;
        while (cad->Da_Indice_A_Mem(i, &h) == platform::S_OK && i < 100000)
            ++i;
        return i;
    }

    QPoint pixelOf(double x, double y)
    {
        int32_t px = 0, py = 0;
        EXPECT_EQ(cad->TrasformaPW_Ps(x, y, 0, &px, &py), platform::S_OK);
        return QPoint(px, py);
    }

    void click(const QPoint &pixel, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseMove(surface, pixel);
        QTest::mouseClick(surface, Qt::LeftButton, modifiers, pixel);
    }

    TComPtr<IComKelvast> cad;
    std::unique_ptr<QWidget> host;
    TReceiver *receiver = nullptr;
    QWidget *cadWindow = nullptr;
    QWidget *surface = nullptr;
};

} // namespace

TEST_F(ComKelvastClient, MembersBeforeInitFailExceptThoseThatNeedNoWindow)
{
    int32_t version = 0;
    EXPECT_EQ(cad->Versione_OleI(&version), platform::S_OK);
    EXPECT_EQ(version, 42);
    int32_t value = 7;
    EXPECT_TRUE(platform::failed(cad->traccia_retta(0, 0, 0, 1, 1, 0, 1, 0, &value)));
    EXPECT_TRUE(platform::failed(cad->mostra()));
    EXPECT_TRUE(platform::failed(cad->set_handle_Mouse(platform::winmsg::handleOf(receiver), 40)));
    EXPECT_EQ(cad->set_salto_riga_formule(QStringLiteral("\r")), platform::S_OK);
    EXPECT_EQ(cad->SettaVersioneNRP(23), platform::S_OK);
    EXPECT_EQ(cad->Dividi_AreaGrafica(10, 10, &value), platform::S_OK);
    EXPECT_EQ(value, 0);
    // The failure carries its reason.
    TComPtr<IKelvastErrorInfo> info;
    ASSERT_EQ(cad.queryInterface(info), platform::S_OK);
    EXPECT_EQ(cad->mostra(), platform::E_UNEXPECTED);
    QString text;
    info->GetLastErrorText(&text);
    EXPECT_TRUE(text.contains(QStringLiteral("init_Cadform"))) << text.toStdString();
    // The converters need no window: without a configured converter they fail for that reason.
    QTemporaryDir dir;
    for (const bool toDwg : {true, false}) {
        const QString name = dir.filePath(toDwg ? QStringLiteral("kv_none.dxf") : QStringLiteral("kv_none.dwg"));
        EXPECT_TRUE(platform::failed(toDwg ? cad->TrasformaDXFtoDWG(name) : cad->TrasformaDWGtoDXF(name)));
        info->GetLastErrorText(&text);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(QStringLiteral("init_Cadform"))) << text.toStdString();
    }
}

TEST_F(ComKelvastClient, InitCadformEmbedsABorderlessChildOfTheHost)
{
    bind();
    EXPECT_EQ(cadWindow->parentWidget(), host.get());
    EXPECT_FALSE(cadWindow->isWindow());
    EXPECT_EQ(cadWindow->objectName(), QStringLiteral("Formcad"));
    EXPECT_NE(cadWindow->findChild<QWidget *>(QStringLiteral("Edit_INPUT")), nullptr);
    EXPECT_NE(cadWindow->findChild<QWidget *>(QStringLiteral("listalayer")), nullptr);
    THwnd parent = 0;
    cad->HwndParent(&parent);
    EXPECT_EQ(parent, platform::winmsg::handleOf(host.get()));
    // One window per object.
    THwnd again = 0;
    EXPECT_TRUE(platform::failed(cad->init_Cadform(platform::winmsg::handleOf(host.get()), false, &again)));
    // Resizing the host resizes the window and its surface.
    cad->ModificaDimFormCad(0, 0, 640, 480);
    EXPECT_EQ(cadWindow->size(), QSize(640, 480));
    int32_t w = 0, h = 0;
    cad->Leggi_FinestraGrafica(&w, &h);
    EXPECT_EQ(w, surface->width() - 1);
    EXPECT_EQ(h, surface->height() - 1);
}

TEST_F(ComKelvastClient, AParentHandleOfNoWindowFailsAndZeroMakesATopLevelWindow)
{
    THwnd window = 0;
    EXPECT_TRUE(platform::failed(cad->init_Cadform(0x7FFFFFFFFFFF, false, &window)));
    EXPECT_EQ(window, 0);
    TComPtr<IKelvastErrorInfo> info;
    ASSERT_EQ(cad.queryInterface(info), platform::S_OK);
    QString text;
    info->GetLastErrorText(&text);
    EXPECT_EQ(text, QStringLiteral("La finestra contenitore non esiste"));
    ASSERT_EQ(cad->init_Cadform(0, false, &window), platform::S_OK);
    QWidget *w = platform::winmsg::widgetOf(window);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isWindow());
}

TEST_F(ComKelvastClient, DrawsANamedGroupInEveryMode)
{
    bind();
    const int before = entityCount();
    int32_t head = -1, line = -1, end = -1, none = 0;
    // Mode 1 draws and stores nothing.
    ASSERT_EQ(cad->Nuovo_Blocco(QStringLiteral("SEZIONE_TOPOG"), 0, 1, 1, &none), platform::S_OK);
    EXPECT_EQ(none, -1);
    ASSERT_EQ(cad->traccia_retta(0, 0, 0, 50, 50, 0, 1, 1, &none), platform::S_OK);
    ASSERT_EQ(cad->Fine_Blocco(1, &none), platform::S_OK);
    EXPECT_EQ(entityCount(), before);
    // Mode 0 stores: head, placement, line, end; the line's handle names the last record.
    ASSERT_EQ(cad->Nuovo_Blocco(QStringLiteral("SEZIONE_TOPOG"), 0, 1, 0, &head), platform::S_OK);
    ASSERT_EQ(cad->traccia_retta(0, 0, 0, 50, 50, 0, 1, 0, &line), platform::S_OK);
    ASSERT_EQ(cad->Fine_Blocco(0, &end), platform::S_OK);
    EXPECT_EQ(entityCount(), before + 4);
    int32_t handle = 0;
    cad->Da_Indice_A_Mem(before, &handle);
    EXPECT_EQ(handle, head);
    cad->Da_Indice_A_Mem(before + 2, &handle);
    EXPECT_EQ(handle, line);
    cad->Da_Indice_A_Mem(before + 3, &handle);
    EXPECT_EQ(handle, end);
    EXPECT_LT(head, line);
    // Mode 2 records the script line in world coordinates, nothing stored.
    cad->put_StringaComandi(QString());
    ASSERT_EQ(cad->traccia_retta(0, 0, 0, 100, -2.5, 0, 3, 2, &none), platform::S_OK);
    EXPECT_EQ(none, -1);
    QString script;
    cad->get_StringaComandi(&script);
    EXPECT_EQ(script, QStringLiteral("LINE;3; 0.00000000000000E+0000; 0.00000000000000E+0000; 0.00000000000000E+0000;"
                                     " 1.00000000000000E+0002;-2.50000000000000E+0000; 0.00000000000000E+0000\r\n"));
    EXPECT_EQ(entityCount(), before + 4);
    // Mode 3: an XOR outline on the surface; drawn twice it is gone, and nothing is stored.
    QCoreApplication::processEvents();
    const QImage clean = surface->grab().toImage();
    ASSERT_EQ(cad->traccia_retta(-40, -40, 0, 40, -40, 0, 1, 3, &none), platform::S_OK);
    QCoreApplication::processEvents();
    const QImage xored = surface->grab().toImage();
    EXPECT_NE(xored, clean);
    ASSERT_EQ(cad->traccia_retta(-40, -40, 0, 40, -40, 0, 1, 3, &none), platform::S_OK);
    QCoreApplication::processEvents();
    EXPECT_EQ(surface->grab().toImage(), clean);
    EXPECT_EQ(entityCount(), before + 4);
    // Another mode does nothing.
    EXPECT_EQ(cad->traccia_retta(0, 0, 0, 1, 1, 0, 1, 7, &none), platform::S_OK);
    EXPECT_EQ(none, -1);
    EXPECT_EQ(entityCount(), before + 4);
    // A new drawing starts its list again, but handles go on naming records, not slots.
    ASSERT_EQ(cad->Nuovo_disegno(QString()), platform::S_OK);
    const int fresh = entityCount();
    int32_t next = -1;
    ASSERT_EQ(cad->traccia_retta(0, 0, 0, 1, 1, 0, 1, 0, &next), platform::S_OK);
    cad->Da_Indice_A_Mem(fresh, &handle);
    EXPECT_EQ(handle, next);
    EXPECT_GT(next, end);
    EXPECT_NE(next, fresh);
}

TEST_F(ComKelvastClient, AClickReachesTheReceiverBeforeTheServerGoesOnWithTheCursorAtThePoint)
{
    bind();
    ASSERT_EQ(cad->set_handle_Mouse(platform::winmsg::handleOf(receiver), 40), platform::S_OK);
    const QPoint pixel = pixelOf(25, 10);
    click(pixel);
    // No event loop ran: the code arrived inside the click.
    ASSERT_EQ(receiver->received.size(), 1);
    EXPECT_EQ(receiver->received[0].code, 40);
    double upp = 0, x1, y1, z1, x2, y2, z2;
    cad->LeggiEstensioneMondo(&x1, &y1, &z1, &x2, &y2, &z2);
    int32_t w = 0, h = 0;
    cad->Leggi_FinestraGrafica(&w, &h);
    upp = std::max((x2 - x1) / w, (y2 - y1) / h);
    EXPECT_NEAR(receiver->received[0].x, 25, upp);
    EXPECT_NEAR(receiver->received[0].y, 10, upp);
    EXPECT_EQ(receiver->received[0].z, 0);
    // The cursor read back equals the pixel turned into the world.
    double xw, yw, zw;
    cad->TrasformaPs_Pw(pixel.x(), pixel.y(), &xw, &yw, &zw);
    EXPECT_DOUBLE_EQ(receiver->received[0].x, xw);
    EXPECT_DOUBLE_EQ(receiver->received[0].y, yw);
}

TEST_F(ComKelvastClient, ClientPointInputSendsEveryPointThenTheEndCode)
{
    bind();
    const THwnd h = platform::winmsg::handleOf(receiver);
    ASSERT_EQ(cad->Inizia_Input_Punti(h, 0, 1, 3, 40, QStringLiteral("punti"), QStringLiteral("Primo punto|Altro punto")), platform::S_OK);
    QLineEdit *line = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"))->lineEdit();
    EXPECT_EQ(line->text(), QStringLiteral("Primo punto:"));
    click(pixelOf(10, 10));
    EXPECT_EQ(line->text(), QStringLiteral("Altro punto:"));
    // A typed point is a point of the input too.
    ASSERT_EQ(cad->InputRigaComando(QStringLiteral("12.5,7")), platform::S_OK);
    click(pixelOf(-30, 20));
    ASSERT_EQ(receiver->received.size(), 4);
    EXPECT_EQ(receiver->received[0].code, 40);
    EXPECT_EQ(receiver->received[1].code, 40);
    EXPECT_DOUBLE_EQ(receiver->received[1].x, 12.5);
    EXPECT_DOUBLE_EQ(receiver->received[1].y, 7);
    EXPECT_EQ(receiver->received[2].code, 40);
    EXPECT_EQ(receiver->received[3].code, CadEventChannel::kInputDone);
    double x, y, z;
    cad->Get_Punto(2, &x, &y, &z);
    EXPECT_DOUBLE_EQ(x, 12.5);
    EXPECT_DOUBLE_EQ(y, 7);
    cad->Get_Punto(3, &x, &y, &z);
    EXPECT_DOUBLE_EQ(x, receiver->received[2].x);
    EXPECT_EQ(line->text(), QStringLiteral("Command :"));
    // Idle again: a click is sent once more with the same code.
    click(pixelOf(0, 0));
    EXPECT_EQ(receiver->received.size(), 5);
}

TEST_F(ComKelvastClient, EnterEndsAnInputEarlyAndEscAbortsItTellingTheClientOnce)
{
    bind();
    ASSERT_EQ(cad->SetOleOnMouseEvent(CadEventChannel::OnClientNotify, reinterpret_cast<intptr_t>(&onNotify)), platform::S_OK);
    const THwnd h = platform::winmsg::handleOf(receiver);
    cad->Inizia_Input_Punti(h, 0, 0, 5, 41, QStringLiteral("P"), QStringLiteral("Punto"));
    EXPECT_EQ(notifications, QList<int>({0, 0})); // the two cancel clicks before the input
    click(pixelOf(1, 1));
    click(pixelOf(2, 2));
    ASSERT_EQ(cad->Enter_Sequenza_Input(), platform::S_OK);
    ASSERT_EQ(receiver->received.size(), 3);
    EXPECT_EQ(receiver->received[2].code, CadEventChannel::kInputDone);

    receiver->received.clear();
    notifications.clear();
    cad->Inizia_Input_Punti(h, 0, 1, 5, 41, QStringLiteral("P"), QStringLiteral("Punto"));
    click(pixelOf(1, 1));
    notifications.clear();
    QLineEdit *line = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"))->lineEdit();
    // Esc typed where the keyboard sends it: the window that has the focus.
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The client hears that its input ended, as at its end; a second Esc tells nothing more.
    ASSERT_EQ(receiver->received.size(), 2);
    EXPECT_EQ(receiver->received[1].code, CadEventChannel::kInputDone);
    EXPECT_EQ(notifications, QList<int>({0}));
    EXPECT_EQ(line->text(), QStringLiteral("Abort - Command :"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(receiver->received.size(), 2);
    // An input the client gives up itself is not told back to it.
    receiver->received.clear();
    cad->Inizia_Input_Punti(h, 0, 1, 5, 41, QStringLiteral("P"), QStringLiteral("Punto"));
    ASSERT_EQ(cad->Esci_Sequenza_input(), platform::S_OK);
    EXPECT_TRUE(receiver->received.isEmpty());
    // A rubber-band choice that is not offered takes no points, and an abort then tells nothing.
    cad->Inizia_Input_Punti(h, 0, 3, 5, 41, QStringLiteral("P"), QStringLiteral("Punto"));
    cad->set_handle_Mouse(0, 0);
    click(pixelOf(1, 1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(receiver->received.isEmpty());
}

TEST_F(ComKelvastClient, BadInputIsRefusedWithoutHarm)
{
    bind();
    cad->set_handle_Mouse(platform::winmsg::handleOf(receiver), 40);
    // Unknown words and malformed coordinates only beep.
    EXPECT_EQ(cad->InputRigaComando(QStringLiteral("FOO")), platform::S_OK);
    EXPECT_EQ(cad->InputRigaComando(QStringLiteral("1,abc")), platform::S_OK);
    EXPECT_TRUE(receiver->received.isEmpty());
    // A receiver handle that names no window loses the message, nothing else.
    cad->set_handle_Mouse(0x123456789, 40);
    click(pixelOf(0, 0));
    // A malformed script line is skipped, the good one runs.
    const int before = entityCount();
    EXPECT_EQ(cad->Esegui_Comandi(QStringLiteral("LINE;1;0;0;abc;1;1;0\nline;1;0;0;0;100;100;0\nFOO;1\n"), 0, 0, 0, 1, 1, 1),
              platform::S_OK);
    EXPECT_EQ(entityCount(), before + 1);
}

TEST_F(ComKelvastClient, AnEventSinkConnectsAndIsNeverCalled)
{
    TComPtr<IKelvastEventSource> source;
    ASSERT_EQ(cad.queryInterface(source), platform::S_OK);
    struct TSink final : IComKelvastEvents {
        int refs = 1;
        int32_t QueryInterface(const platform::TGuid &, void **out) override
        {
            *out = this;
            ++refs;
            return platform::S_OK;
        }
        uint32_t AddRef() override { return ++refs; }
        uint32_t Release() override { return --refs; }
    } sink;
    uint32_t cookie = 0;
    ASSERT_EQ(source->Advise(&sink, &cookie), platform::S_OK);
    uint32_t second = 0;
    EXPECT_TRUE(platform::failed(source->Advise(&sink, &second)));
    EXPECT_EQ(source->Unadvise(cookie), platform::S_OK);
    EXPECT_EQ(sink.refs, 1);
}

TEST_F(ComKelvastClient, ReleasingTheLastReferenceClosesTheWindow)
{
    bind();
    QPointer<QWidget> window = cadWindow;
    cad.reset();
    EXPECT_TRUE(window.isNull());
}

TEST_F(ComKelvastClient, DrawingMembersStoreOnlyInModeZeroAndRecordReplayableScripts)
{
    bind();
    cad->put_StringaComandi(QString());
    const int before = entityCount();
    int32_t v = 0;
    for (int32_t mode : {0, 1, 2}) {
        ASSERT_EQ(cad->traccia_Arco2D(10, 0, 0, 0, 10, 0, -10, 0, 0, 2, mode, &v), platform::S_OK);
        EXPECT_EQ(v == -1, mode != 0);
        ASSERT_EQ(cad->traccia_Cerchio2D(10, 0, 0, 0, 10, 0, -10, 0, 0, 2, mode, &v), platform::S_OK);
        ASSERT_EQ(cad->Traccia_solid(0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, mode, &v), platform::S_OK);
        ASSERT_EQ(cad->traccia_Testo(0, 0, 0, QStringLiteral("P12"), 1, 0, false, 2, mode, &v), platform::S_OK);
    }
    EXPECT_EQ(entityCount(), before + 4);
    ASSERT_EQ(cad->traccia_Nodo(5, 5, 0, 12, 0.5, 2, 0, &v), platform::S_OK);
    ASSERT_EQ(cad->traccia_3D_TRIA(0, 0, 0, 1, 0, 0, 0, 1, 0, true, 2, 0, &v), platform::S_OK);
    EXPECT_EQ(entityCount(), before + 6);
    // Degenerate radius-based input is refused; a circle by radius is stored.
    ASSERT_EQ(cad->Traccia_Cerchio2D_R(0, 0, 0, 0, 2, 0, &v), platform::S_OK);
    EXPECT_EQ(v, -1);
    ASSERT_EQ(cad->Traccia_Arco2D_R(0, 0, 0, 5, 3, 1, 2, 0, &v), platform::S_OK);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(entityCount(), before + 6);
    ASSERT_EQ(cad->Traccia_Cerchio2D_R(0, 0, 0, 5, 2, 0, &v), platform::S_OK);
    EXPECT_GT(v, 0);
    EXPECT_EQ(entityCount(), before + 7);
    // The polygon's outline is closed in the script: three points give four.
    cad->set_punto(0, 0, 0, 1);
    cad->set_punto(4, 0, 0, 2);
    cad->set_punto(4, 3, 0, 3);
    ASSERT_EQ(cad->Poligono(3, QStringLiteral("A"), 1, 5, false, 2, &v), platform::S_OK);
    double x, y, z;
    cad->Get_Punto(4, &x, &y, &z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    QString script;
    cad->get_StringaComandi(&script);
    const QStringList lines = script.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ARC;2;")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("POLYGON;5;A; 1.00000000000000E+0000;4;")));
    // Played back, the recorded arc, circle, solid and text are stored again, and the polygon:
    // three sides and its text.
    const int played = entityCount();
    EXPECT_EQ(cad->Esegui_Comandi1(script, 0, 0, 0, 1, 1, 1, false, false), platform::S_OK);
    EXPECT_EQ(entityCount(), played + 8);
    // An empty text does nothing and succeeds.
    EXPECT_EQ(cad->Esegui_Comandi1(QString(), 0, 0, 0, 2, 2, 2, true, true), platform::S_OK);
    EXPECT_EQ(entityCount(), played + 8);
}

TEST_F(ComKelvastClient, CallbackSlotsHearTheMouseWhileNoInputRuns)
{
    bind();
    mouseDowns.clear();
    mouseMoves = 0;
    ASSERT_EQ(cad->SetOleOnMouseEvent(CadEventChannel::OnClientMouseDown, reinterpret_cast<intptr_t>(&onMouseDown)), platform::S_OK);
    ASSERT_EQ(cad->SetOleOnMouseEvent(CadEventChannel::OnClientMouseMove, reinterpret_cast<intptr_t>(&onMouseMove)), platform::S_OK);
    // Indexes outside 1..9 are ignored.
    EXPECT_EQ(cad->SetOleOnMouseEvent(10, reinterpret_cast<intptr_t>(&onMouseDown)), platform::S_OK);
    const QPoint p = pixelOf(20, -15);
    QTest::mouseMove(surface, p);
    EXPECT_GE(mouseMoves, 1);
    QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, p);
    ASSERT_EQ(mouseDowns.size(), 1);
    EXPECT_EQ(mouseDowns[0].window, platform::winmsg::handleOf(host.get()));
    EXPECT_EQ(mouseDowns[0].button, 0);
    EXPECT_EQ(mouseDowns[0].shift, 1);
    EXPECT_EQ(mouseDowns[0].snap, 1);
    EXPECT_DOUBLE_EQ(mouseDowns[0].x, mouseDowns[0].rawX);
    double xw, yw, zw;
    cad->TrasformaPs_Pw(p.x(), p.y(), &xw, &yw, &zw);
    EXPECT_DOUBLE_EQ(mouseDowns[0].x, xw);
    // With the slot set, a plain click starts no selection of the window's own.
    QLineEdit *line = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"))->lineEdit();
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(mouseDowns.size(), 2);
    EXPECT_FALSE(line->text().startsWith(QStringLiteral("Selezione oggetti")));
    // During a point input the slots are silent.
    cad->Inizia_Input_Punti(platform::winmsg::handleOf(receiver), 0, 0, 2, 40, QStringLiteral("P"), QStringLiteral("Punto"));
    const int moves = mouseMoves;
    QTest::mouseMove(surface, pixelOf(1, 1));
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, pixelOf(1, 1));
    EXPECT_EQ(mouseDowns.size(), 2);
    EXPECT_EQ(mouseMoves, moves);
    // A cleared slot is not called.
    cad->Esci_Sequenza_input();
    cad->SetOleOnMouseEvent(CadEventChannel::OnClientMouseDown, 0);
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(mouseDowns.size(), 2);
}

namespace {

QImage surfaceImage(QWidget *surface)
{
    return surface->grab().toImage();
}

} // namespace

TEST_F(ComKelvastClient, XorCircleAndSquareShowAndVanishWhenDrawnTwice)
{
    bind();
    const QImage clean = surfaceImage(surface);
    const int count = entityCount();
    int32_t value = 0;
    struct TCase {
        const char *name;
        std::function<int32_t(int32_t *)> draw;
    } cases[] = {
        {"circle, radius in pixels", [&](int32_t *v) { return cad->Traccia_Cerchio_Xor(0, 0, 0, -10, v); }},
        {"circle, world radius", [&](int32_t *v) { return cad->Traccia_Cerchio_Xor(5, 5, 0, 20, v); }},
        {"square, side in pixels", [&](int32_t *v) { return cad->Traccia_QuadW_Xor(0, 0, 0, -12, v); }},
    };
    for (const TCase &c : cases) {
        value = 7;
        ASSERT_EQ(c.draw(&value), platform::S_OK) << c.name;
        EXPECT_EQ(value, -1) << c.name;
        EXPECT_NE(surfaceImage(surface), clean) << c.name;
        ASSERT_EQ(c.draw(&value), platform::S_OK) << c.name;
        EXPECT_EQ(surfaceImage(surface), clean) << c.name;
    }
    EXPECT_EQ(entityCount(), count);
}

TEST_F(ComKelvastClient, GroupMembersNameAndDeleteTheGroupByItsHead)
{
    bind();
    const int empty = entityCount();
    int32_t head = -1, line = -1, end = -1;
    ASSERT_EQ(cad->Nuovo_Blocco(QStringLiteral("PALO_7"), 3, 1, 0, &head), platform::S_OK);
    cad->traccia_retta(0, 0, 0, 10, 0, 0, 1, 0, &line);
    cad->Fine_Blocco(0, &end);
    int32_t free = -1;
    cad->traccia_retta(0, 5, 0, 10, 5, 0, 1, 0, &free);
    const int full = entityCount();
    QString name = QStringLiteral("x");
    EXPECT_EQ(cad->estrai_nome_gruppo_da_testa(head, &name), platform::S_OK);
    EXPECT_EQ(name, QStringLiteral("PALO_7"));
    for (const int32_t notAHead : {line, end, -1, 0, 123456789}) {
        name = QStringLiteral("x");
        EXPECT_EQ(cad->estrai_nome_gruppo_da_testa(notAHead, &name), platform::S_OK);
        EXPECT_TRUE(name.isEmpty()) << notAHead;
        EXPECT_EQ(cad->AssegnaGestoreGruppo(notAHead, -1), platform::S_OK);
        EXPECT_EQ(cad->Elimina_Gruppo_entita(notAHead == line ? 0 : notAHead), platform::S_OK);
    }
    EXPECT_EQ(entityCount(), full);
    EXPECT_EQ(cad->AssegnaGestoreGruppo(head, -2), platform::S_OK);
    // Head, placement, line and end go; the free line keeps its handle.
    EXPECT_EQ(cad->Elimina_Gruppo_entita(head), platform::S_OK);
    EXPECT_EQ(entityCount(), full - 4);
    EXPECT_EQ(entityCount(), empty + 1);
    int32_t h = 0;
    ASSERT_EQ(cad->Da_Indice_A_Mem(empty, &h), platform::S_OK);
    EXPECT_EQ(h, free);
    // Deleting the same head again finds nothing.
    EXPECT_EQ(cad->Elimina_Gruppo_entita(head), platform::S_OK);
    EXPECT_EQ(entityCount(), empty + 1);
    // A line drawn on its own goes by its handle, as a group goes by its head's.
    EXPECT_EQ(cad->Elimina_Gruppo_entita(free), platform::S_OK);
    EXPECT_EQ(entityCount(), empty);
}

// A client replacing its points one by one holds the sheet around each: deleting the old group
// paints nothing then, and resuming the sheet shows what changed.
TEST_F(ComKelvastClient, DeletingAGroupWhileTheSheetIsHeldWaitsForItsResumeToShow)
{
    bind();
    struct TPaints : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    surface->installEventFilter(&paints);
    int32_t head = -1, h = -1;
    ASSERT_EQ(cad->Nuovo_Blocco(QStringLiteral("PUNTO_TOPOG"), 0, 1, 0, &head), platform::S_OK);
    cad->traccia_retta(0, 0, 0, 10, 0, 0, 1, 0, &h);
    cad->Fine_Blocco(0, &h);
    QTest::qWait(100);
    paints.count = 0;
    ASSERT_EQ(cad->Non_aggiorna_foglio(), platform::S_OK);
    ASSERT_EQ(cad->Elimina_Gruppo_entita(head), platform::S_OK);
    QTest::qWait(50);
    EXPECT_EQ(paints.count, 0);
    ASSERT_EQ(cad->Aggiorna_foglio(), platform::S_OK);
    QTest::qWait(50);
    EXPECT_GE(paints.count, 1);
    // Not held, the deletion shows at once.
    ASSERT_EQ(cad->Nuovo_Blocco(QStringLiteral("PUNTO_TOPOG"), 0, 1, 0, &head), platform::S_OK);
    cad->traccia_retta(0, 0, 0, 10, 0, 0, 1, 0, &h);
    cad->Fine_Blocco(0, &h);
    QTest::qWait(100);
    paints.count = 0;
    ASSERT_EQ(cad->Elimina_Gruppo_entita(head), platform::S_OK);
    QTest::qWait(50);
    EXPECT_GE(paints.count, 1);
    surface->removeEventFilter(&paints);
}

TEST_F(ComKelvastClient, RawDataIsStoredInChunksOnlyInModeZero)
{
    bind();
    QByteArray data(250, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    int32_t head = -1, raw = -2, end = -1;
    cad->Nuovo_Blocco(QStringLiteral("DATI"), 0, 1, 0, &head);
    const int before = entityCount();
    ASSERT_EQ(cad->CreaDatiRaw(1, data.size(), data.constData(), 0, &raw), platform::S_OK);
    // 103 bytes to a chunk: three records, the first one's handle returned.
    EXPECT_EQ(entityCount(), before + 3);
    int32_t first = 0;
    cad->Da_Indice_A_Mem(before, &first);
    EXPECT_EQ(raw, first);
    cad->Fine_Blocco(0, &end);
    const int stored = entityCount();
    struct {
        int32_t size;
        const void *memory;
        int32_t mode;
    } nothing[] = {{250, data.constData(), 1}, {250, data.constData(), 2}, {0, data.constData(), 0}, {-5, data.constData(), 0},
                   {250, nullptr, 0}};
    for (const auto &c : nothing) {
        raw = 7;
        EXPECT_EQ(cad->CreaDatiRaw(1, c.size, c.memory, c.mode, &raw), platform::S_OK);
        EXPECT_EQ(raw, -1);
    }
    EXPECT_EQ(entityCount(), stored);
    // With no group selected there is nothing to read back.
    int32_t count = 7;
    EXPECT_EQ(cad->DimDatiRawDaSelezione(&count), platform::S_OK);
    EXPECT_EQ(count, 0);
    bool found = true;
    double xo = 1, yo = 1, zo = 1, sx = 0, sy = 0, sz = 0, angle = 1;
    EXPECT_EQ(cad->EstraiDatiRotTraslazioneDaSelezioneCorrente(&xo, &yo, &zo, &sx, &sy, &sz, &angle, &found), platform::S_OK);
    EXPECT_FALSE(found);
    EXPECT_EQ(sx, 1);
    int32_t nodes = 7;
    EXPECT_EQ(cad->Leggi_Nodi_DaselezioneCorrente(&nodes), platform::S_OK);
    EXPECT_EQ(nodes, 0);
}

TEST_F(ComKelvastClient, FreeEntitiesHideDeleteAndPurge)
{
    bind();
    int32_t value = 0;
    cad->traccia_retta(0, 0, 0, 10, 0, 0, 1, 0, &value);
    cad->traccia_retta(0, 0, 0, 0, 10, 0, 1, 0, &value);
    const int count = entityCount();
    bool visible = false;
    ASSERT_EQ(cad->Stato_Visibilita_Entita_libere(&visible), platform::S_OK);
    EXPECT_TRUE(visible);
    ASSERT_EQ(cad->Nascondi_Entita_libere(true), platform::S_OK);
    cad->Stato_Visibilita_Entita_libere(&visible);
    EXPECT_FALSE(visible);
    ASSERT_EQ(cad->Nascondi_Entita_libere(false), platform::S_OK);
    cad->Stato_Visibilita_Entita_libere(&visible);
    EXPECT_TRUE(visible);
    // Deleted records keep their slots until the purge packs the list.
    ASSERT_EQ(cad->Cancella_Entita_Libere(), platform::S_OK);
    EXPECT_EQ(entityCount(), count);
    ASSERT_EQ(cad->Purge(), platform::S_OK);
    EXPECT_EQ(entityCount(), count - 2);
}

TEST_F(ComKelvastClient, LayerStatesAreNotedThenAppliedAndSettingsFilesRoundTrip)
{
    bind();
    QString name;
    bool on = false;
    ASSERT_EQ(cad->Leggi_stato_Layer(5, &name, &on), platform::S_OK);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(on);
    QTemporaryDir temp;
    const QString dir = temp.path();
    const QString wcp = QDir(dir).filePath(QStringLiteral("impost.WCP"));
    ASSERT_EQ(cad->Salva_leggi_WCP(wcp, 1), platform::S_OK);
    EXPECT_TRUE(QFile::exists(wcp));
    ASSERT_EQ(cad->AnnotaStatoLayer(name, false), platform::S_OK);
    cad->Leggi_stato_Layer(5, &name, &on);
    EXPECT_FALSE(on);
    EXPECT_EQ(cad->EseguiModificheStatoLayer(), platform::S_OK);
    EXPECT_EQ(cad->ModificaStatoLayer(name, true, true), platform::S_OK);
    cad->Leggi_stato_Layer(5, &name, &on);
    EXPECT_TRUE(on);
    // A name no layer has changes nothing.
    EXPECT_EQ(cad->AnnotaStatoLayer(QStringLiteral("NESSUN LAYER HA QUESTO NOME"), false), platform::S_OK);
    cad->AnnotaStatoLayer(name, false);
    ASSERT_EQ(cad->Salva_leggi_WCP(wcp, 0), platform::S_OK);
    cad->Leggi_stato_Layer(5, &name, &on);
    EXPECT_TRUE(on);
    // The current layer shows in the layer list.
    ASSERT_EQ(cad->Set_layerCorrente(7), platform::S_OK);
    auto *layers = cadWindow->findChild<QComboBox *>(QStringLiteral("listalayer"));
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->currentIndex(), 7);
    ASSERT_EQ(cad->RidimensionaBarraComandi(210, 120), platform::S_OK);
    EXPECT_EQ(layers->width(), 210);
}

TEST_F(ComKelvastClient, DxfCutShortOrNotADxfIsAFailureThatSaysSo)
{
    bind();
    int32_t value = 0;
    for (int i = 0; i < 6; ++i)
        cad->traccia_retta(0, i, 0, 10, i, 0, 1, 0, &value);
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("intero.dxf"));
    ASSERT_EQ(cad->EsportaEntitaLibere_DXF(whole), platform::S_OK);
    const QByteArray bytes = testsupport::readBytes(whole);
    ASSERT_GT(bytes.size(), 100);
    const QString cut = dir.filePath(QStringLiteral("troncato.dxf"));
    testsupport::writeBytes(cut, bytes.left(bytes.size() - bytes.size() / 4));
    const QString random = dir.filePath(QStringLiteral("casuale.dxf"));
    testsupport::writeBytes(random, QByteArrayLiteral("\x8f\x13 non un disegno\n\x00\xff\xfe\n12\n"));

    TComPtr<IKelvastErrorInfo> info;
    ASSERT_EQ(cad.queryInterface(info), platform::S_OK);
    QString text;
    // The part that was whole is added and shown, and the call fails with the reader's words.
    const int before = entityCount();
    EXPECT_TRUE(platform::failed(cad->AggiungiEntitaDxf(cut, false, 0)));
    info->GetLastErrorText(&text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Il file DXF è troncato, manca la fine (EOF): lette "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" : ") + cut)) << text.toStdString();
    EXPECT_GT(entityCount(), before);
    // A file that is no DXF adds nothing and says where reading stopped.
    const int afterCut = entityCount();
    EXPECT_TRUE(platform::failed(cad->AggiungiEntitaDxf(random, false, 0)));
    info->GetLastErrorText(&text);
    EXPECT_EQ(text.toStdString(),
              (QStringLiteral("Il file DXF è interrotto alla riga 1, che non è un codice di gruppo: lette 0 entità, il resto è ignorato : ") + random)
                  .toStdString());
    EXPECT_EQ(entityCount(), afterCut);
    // The whole file still succeeds, with no error text left over.
    EXPECT_EQ(cad->AggiungiEntitaDxf(whole, false, 0), platform::S_OK);
    info->GetLastErrorText(&text);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(ComKelvastClient, FreeEntitiesExportedAsDxfAndDisComeBackAppended)
{
    bind();
    int32_t value = 0;
    cad->traccia_retta(0, 0, 0, 10, 0, 0, 1, 0, &value);
    cad->traccia_retta(0, 0, 0, 0, 10, 0, 1, 0, &value);
    const int count = entityCount();
    QTemporaryDir temp;
    const QString dir = temp.path();
    const QString dxf = QDir(dir).filePath(QStringLiteral("libere.dxf"));
    const QString dis = QDir(dir).filePath(QStringLiteral("libere.DIS"));
    ASSERT_EQ(cad->EsportaEntitaLibere_DXF(dxf), platform::S_OK);
    ASSERT_EQ(cad->EsportaEntitaLibereDIS(dis), platform::S_OK);
    ASSERT_EQ(cad->AggiungiEntitaDxf(dxf, true, 4.5), platform::S_OK);
    const int afterDxf = entityCount();
    EXPECT_GE(afterDxf, count + 2);
    ASSERT_EQ(cad->Aggiungi_Entita_Dis(dis, false, 0), platform::S_OK);
    EXPECT_GE(entityCount(), afterDxf + 2);
    // A file that is not there fails with the reason and adds nothing.
    const int before = entityCount();
    EXPECT_TRUE(platform::failed(cad->AggiungiEntitaDxf(QDir(dir).filePath(QStringLiteral("manca.dxf")), false, 0)));
    EXPECT_TRUE(platform::failed(cad->Aggiungi_Entita_Dis(QString(), false, 0)));
    EXPECT_EQ(entityCount(), before);
    EXPECT_EQ(cad->SvuotaListaFilesDXF(), platform::S_OK);
    EXPECT_EQ(cad->AggiungiInListaFilesDXF(dxf), platform::S_OK);
    EXPECT_EQ(cad->AggiungiInListaFileDxfEX(dxf, 2.0), platform::S_OK);
}

TEST_F(ComKelvastClient, ViewMembersZoomToABoxAndChooseTheZSnap)
{
    bind();
    ASSERT_EQ(cad->Zoom_finestra(0, 0, 10, 10), platform::S_OK);
    double x1, y1, z1, x2, y2, z2;
    ASSERT_EQ(cad->LeggiEstensioneMondo(&x1, &y1, &z1, &x2, &y2, &z2), platform::S_OK);
    EXPECT_LE(x1, 1e-9);
    EXPECT_LE(y1, 1e-9);
    EXPECT_GE(x2, 10 - 1e-9);
    EXPECT_GE(y2, 10 - 1e-9);
    EXPECT_NEAR(std::min(x2 - x1, y2 - y1), 10, 1e-6);
    int32_t shown = -5;
    ASSERT_EQ(cad->Setta_Z_snap(-1, &shown), platform::S_OK);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(cad->Setta_Z_snap(2, &shown), platform::S_OK);
    EXPECT_EQ(shown, 1);
    cad->Setta_Z_snap(9, &shown);
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(cad->LiberaSnap(), platform::S_OK);
    cad->Setta_Z_snap(-1, &shown);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(cad->ClippingZPDL(1, 1), platform::S_OK);
    EXPECT_EQ(cad->ResetClippingZPDL(), platform::S_OK);
    EXPECT_EQ(cad->ImpostaPDL3P(0, 0, 0, 1, 0, 0, 0, 1, 0, false), platform::S_OK);
}

TEST_F(ComKelvastClient, QueriesCopyARecordAndItsPointsForTheTypedReaders)
{
    bind();
    const int first = entityCount();
    int32_t h = 0;
    cad->traccia_retta(1, 2, 3, 4, 5, 6, 3, 0, &h);
    cad->traccia_Testo(7, 8, 0, QStringLiteral("QUOTA 12"), 2.5, 30, false, 4, 0, &h);
    cad->traccia_Nodo(9, 9, 1, 77, 0.5, 5, 0, &h);
    cad->Traccia_Arco2D_R(10, 20, 0, 5, 0.5, 2.0, 6, 0, &h);
    cad->traccia_3D_QUAD(0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, true, 7, 0, &h);
    int32_t head = 0;
    cad->Nuovo_Blocco(QStringLiteral("TESTA"), 42, 8, 0, &head);
    struct {
        int index;
        int32_t tipo;
        int32_t layer;
    } cases[] = {{first, 1, 3}, {first + 1, 2, 4}, {first + 2, 5, 5}, {first + 3, 6, 6}, {first + 4, 4, 7}, {first + 5, 126, 8}};
    for (const auto &c : cases) {
        int32_t layer = -9, tipo = -9;
        QString layerName;
        bool ok = false;
        ASSERT_EQ(cad->Query_Id_Entita(c.index, &layer, &layerName, &tipo, &ok), platform::S_OK);
        EXPECT_TRUE(ok) << c.index;
        EXPECT_EQ(tipo, c.tipo) << c.index;
        EXPECT_EQ(layer, c.layer) << c.index;
        QString l;
        bool on = false;
        cad->Leggi_stato_Layer(c.layer, &l, &on);
        EXPECT_EQ(layerName, l);
    }
    // The line's points land in the buffer, back in world coordinates.
    int32_t layer = 0, tipo = 0;
    QString name;
    bool ok = false;
    cad->Query_Id_Entita(first, &layer, &name, &tipo, &ok);
    double x = 0, y = 0, z = 0;
    cad->Get_Punto(2, &x, &y, &z);
    EXPECT_NEAR(x, 4, 1e-9);
    EXPECT_NEAR(y, 5, 1e-9);
    EXPECT_NEAR(z, 6, 1e-9);
    // Each reader answers for its own kind and gives its defaults for the others.
    QString text;
    double size = 0, angle = 9;
    cad->QEntita_AS_Testo(&text, &size, &angle);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(size, 1.0);
    EXPECT_EQ(angle, 0.0);
    cad->Query_Id_Entita(first + 1, &layer, &name, &tipo, &ok);
    cad->QEntita_AS_Testo(&text, &size, &angle);
    EXPECT_EQ(text, QStringLiteral("QUOTA 12"));
    EXPECT_EQ(size, 2.5);
    EXPECT_EQ(angle, 30.0);
    cad->Query_Id_Entita(first + 2, &layer, &name, &tipo, &ok);
    int32_t number = 0;
    cad->QEntita_AS_Point(&number, &size);
    EXPECT_EQ(number, 77);
    EXPECT_EQ(size, 0.5);
    cad->Query_Id_Entita(first + 3, &layer, &name, &tipo, &ok);
    double xc = 0, yc = 0, zc = 0, radius = 0, start = 0, sweep = 0;
    cad->QEntita_AS_Arco_cerchio(&xc, &yc, &zc, &radius, &start, &sweep);
    EXPECT_NEAR(xc, 10, 1e-9);
    EXPECT_NEAR(yc, 20, 1e-9);
    EXPECT_NEAR(radius, 5, 1e-9);
    EXPECT_NEAR(start, 0.5, 1e-9);
    EXPECT_NEAR(sweep, 1.5, 1e-9);
    cad->Query_Id_Entita(first + 4, &layer, &name, &tipo, &ok);
    int32_t edges = -1, filled = -1;
    cad->QEntita_AS_3DFace_Solid(&edges, &filled);
    EXPECT_EQ(edges, 0);
    EXPECT_NE(filled, 0);
    cad->Query_Id_Entita(first + 5, &layer, &name, &tipo, &ok);
    int32_t owner = 0, w1 = -1, w2 = -1, w3 = -1, l4 = -1;
    double f5 = -1;
    cad->QEntita_AS_Blocco(&name, &owner, &w1, &w2, &w3, &l4, &f5);
    EXPECT_EQ(name, QStringLiteral("TESTA"));
    EXPECT_EQ(owner, 42);
    cad->AssegnaGestoreGruppo(head, -3);
    cad->Query_Id_Entita(first + 5, &layer, &name, &tipo, &ok);
    cad->QEntita_AS_Blocco(&name, &owner, &w1, &w2, &w3, &l4, &f5);
    EXPECT_EQ(owner, -3);
    // Out of range: false, the copy kept.
    for (const int bad : {-1, entityCount(), 1 << 30}) {
        ok = true;
        name = QStringLiteral("x");
        EXPECT_EQ(cad->Query_Id_Entita(bad, &layer, &name, &tipo, &ok), platform::S_OK);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(name.isEmpty());
    }
    cad->QEntita_AS_Blocco(&name, &owner, &w1, &w2, &w3, &l4, &f5);
    EXPECT_EQ(name, QStringLiteral("TESTA"));
    for (const int32_t bad : {0, 6, -2}) {
        tipo = 5;
        EXPECT_EQ(cad->QueryEntitaGuida(bad, &tipo), platform::S_OK);
        EXPECT_EQ(tipo, -1);
    }
}

TEST_F(ComKelvastClient, ErasingAGroupLeavesDeletedSlotsUntilThePurge)
{
    bind();
    int32_t head = 0, h = 0;
    cad->Nuovo_Blocco(QStringLiteral("G"), 0, 1, 0, &head);
    cad->traccia_retta(0, 0, 0, 10, 0, 0, 1, 0, &h);
    cad->Fine_Blocco(0, &h);
    int32_t after = 0;
    cad->traccia_retta(0, 5, 0, 10, 5, 0, 1, 0, &after);
    const int count = entityCount();
    for (const int32_t bad : {0, -1, 987654321})
        EXPECT_EQ(cad->Cancella_Gruppo_entita(bad), platform::S_OK);
    ASSERT_EQ(cad->Cancella_Gruppo_entita(head), platform::S_OK);
    EXPECT_EQ(entityCount(), count);
    int32_t layer = 0, tipo = 0;
    QString name;
    bool ok = false;
    cad->Query_Id_Entita(count - 2, &layer, &name, &tipo, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(tipo, -1);
    ASSERT_EQ(cad->Purge(), platform::S_OK);
    EXPECT_EQ(entityCount(), count - 4);
    int32_t last = 0;
    cad->Da_Indice_A_Mem(entityCount() - 1, &last);
    EXPECT_EQ(last, after);
}

namespace {
QList<int> viewChanges;
void onViewChanged(int32_t code)
{
    viewChanges.append(code);
}
} // namespace

TEST_F(ComKelvastClient, AViewPlaneThroughThreePointsTurnsTheViewWithoutTellingTheClient)
{
    bind();
    viewChanges.clear();
    ASSERT_EQ(cad->SetOleOnMouseEvent(CadEventChannel::OnClientViewChanged, reinterpret_cast<intptr_t>(&onViewChanged)), platform::S_OK);
    double before = 0;
    cad->MatriceVista(3, 3, &before);
    EXPECT_EQ(before, 1.0);
    // The vertical plane x = 0: the view looks along world X.
    ASSERT_EQ(cad->ImpostaPianoVista(0, 0, 0, 0, 10, 0, 0, 0, 10), platform::S_OK);
    double m33 = 1;
    cad->MatriceVista(3, 3, &m33);
    EXPECT_NEAR(m33, 0, 1e-9);
    EXPECT_TRUE(viewChanges.isEmpty());
    // The view bar shows the three-point view, and only it, pressed.
    auto *threePoints = cadWindow->findChild<QAbstractButton *>(QStringLiteral("Vista3Pbutt"));
    auto *plan = cadWindow->findChild<QAbstractButton *>(QStringLiteral("VistaXYbut"));
    ASSERT_TRUE(threePoints && plan);
    EXPECT_TRUE(threePoints->isChecked());
    EXPECT_FALSE(plan->isChecked());
    // The slot is back: a zoom to the extents is reported.
    int32_t h = 0;
    cad->traccia_retta(0, 0, 0, 0, 50, 50, 1, 0, &h);
    cad->Zoom_ex();
    EXPECT_TRUE(viewChanges.contains(2));
    cad->SetOleOnMouseEvent(CadEventChannel::OnClientViewChanged, 0);
}

TEST_F(ComKelvastClient, ClearingTheEntitiesOnlyKeepsTheLayers)
{
    bind();
    const int empty = entityCount();
    int32_t h = 0;
    cad->traccia_retta(0, 0, 0, 10, 0, 0, 1, 0, &h);
    cad->AnnotaStatoLayer(QStringLiteral("0"), true);
    QString name;
    bool on = false;
    cad->Leggi_stato_Layer(9, &name, &on);
    cad->AnnotaStatoLayer(name, false);
    ASSERT_EQ(cad->PulisciSoloEntita(), platform::S_OK);
    EXPECT_EQ(entityCount(), empty);
    cad->Leggi_stato_Layer(9, &name, &on);
    EXPECT_FALSE(on);
    EXPECT_EQ(cad->put_BOOL_Copia_Vett_DIS(true), platform::S_OK);
}

TEST_F(ComKelvastClient, FocusOnTheCommandLineLeavesItsHistoryAlone)
{
    bind();
    for (int i = 0; i < 12; ++i)
        cad->VisualizzaSuStringaComando(QStringLiteral("Riga %1").arg(i));
    auto *line = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(line, nullptr);
    const int count = line->count();
    const QString first = line->itemText(0);
    ASSERT_EQ(cad->SetFocusInput(), platform::S_OK);
    EXPECT_EQ(line->count(), count);
    EXPECT_EQ(line->itemText(0), first);
}

TEST_F(ComKelvastClient, InputMembersStartTheirDrawingCommands)
{
    bind();
    auto *line = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(line, nullptr);
    struct {
        std::function<int32_t()> member;
        QString title;
    } cases[] = {
        {[&] { return cad->Input_rettangolo_ruotatoBXH(true); }, QStringLiteral("Command :RETTANGOLOBxH")},
        {[&] { return cad->Input_Ellisse_5P(); }, QStringLiteral("Command :ELLISSE5P")},
        {[&] { return cad->Input_Griglia_vista(); }, QStringLiteral("Command :GRIGLIAXY")},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(c.member(), platform::S_OK) << c.title.toStdString();
        QStringList history;
        for (int i = 0; i < line->count(); ++i)
            history.append(line->itemText(i));
        EXPECT_TRUE(history.contains(c.title)) << c.title.toStdString();
    }
}

TEST_F(ComKelvastClient, ToolbarClicksByNumberGiveTheHintAndBadNumbersFailWithTheWindowsMessage)
{
    bind();
    auto *line = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(line, nullptr);
    QString hint;
    ASSERT_EQ(cad->EseguiClickToolbar(14, 0, &hint), platform::S_OK);
    EXPECT_EQ(hint, QStringLiteral("Zoom finestra"));
    EXPECT_EQ(line->itemText(line->count() - 1), QStringLiteral("Primo angolo finestra :"));
    ASSERT_EQ(cad->EseguiClickToolbar(2, -3, &hint), platform::S_OK);
    EXPECT_EQ(hint, QStringLiteral("Per 3 punti"));

    TComPtr<IKelvastErrorInfo> info;
    ASSERT_EQ(cad.queryInterface(info), platform::S_OK);
    const struct {
        int32_t toolbar, index;
        QString message;
    } bad[] = {
        {16, 0, QStringLiteral("La toolbar non esiste indice : 16")},
        {14, 5, QStringLiteral("Il bottone : 5 della toolbar  : 14  no esiste")},
    };
    for (const auto &b : bad) {
        hint = QStringLiteral("kept");
        EXPECT_TRUE(platform::failed(cad->EseguiClickToolbar(b.toolbar, b.index, &hint)));
        QString text;
        info->GetLastErrorText(&text);
        EXPECT_EQ(text, b.message);
    }
    // No hint to write: nothing is clicked.
    const int lines = line->count();
    EXPECT_TRUE(platform::failed(cad->EseguiClickToolbar(13, 2, nullptr)));
    EXPECT_EQ(line->count(), lines);
}

TEST_F(ComKelvastClient, SettingsMembersActOnTheWindow)
{
    bind();
    auto *erase = cadWindow->findChild<QAbstractButton *>(QStringLiteral("Cancellabutt"));
    ASSERT_EQ(cad->set_Tab_Modifica(false), platform::S_OK);
    EXPECT_FALSE(erase->isEnabled());
    ASSERT_EQ(cad->set_Tab_Modifica(true), platform::S_OK);
    EXPECT_TRUE(erase->isEnabled());

    // Black, then white: the next redraw paints it.
    const auto corner = [&] { return surface->grab().toImage().pixelColor(2, 2); };
    ASSERT_EQ(cad->ColoreSfondoB_W(true), platform::S_OK);
    cad->Ridisegna();
    EXPECT_EQ(corner(), QColor(Qt::black));
    ASSERT_EQ(cad->ColoreSfondoB_W(false), platform::S_OK);
    cad->Ridisegna();
    EXPECT_EQ(corner(), QColor(Qt::white));

    // The settings items of bar 10 answer with their captions.
    QString hint;
    ASSERT_EQ(cad->EseguiClickToolbar(10, -10, &hint), platform::S_OK);
    EXPECT_EQ(hint, QStringLiteral("Visualizza entita guida"));
    ASSERT_EQ(cad->EseguiClickToolbar(10, -9, &hint), platform::S_OK);

    // The printer set-up dialog runs, modal, and is closed by the user.
    bool closed = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            user.stop();
            box->reject();
            closed = true;
        }
    });
    user.start();
    ASSERT_EQ(cad->setta_stampante(), platform::S_OK);
    user.stop();
    EXPECT_TRUE(closed);

    ASSERT_EQ(cad->HideToolbar(), platform::S_OK);
    EXPECT_FALSE(cadWindow->findChild<QWidget *>(QStringLiteral("PannelTopArea"))->isVisible());
}

// Mended: a file that is no drawing, or no settings file, given to the members that read one,
// answered S_OK with no error text. They fail with the message the drawing's own reader gives.
TEST_F(ComKelvastClient, FilesThatAreNotWhatTheirNameSaysFailWithTheReason)
{
    bind();
    QTemporaryDir temp;
    const QString dir = temp.path();
    TComPtr<IKelvastErrorInfo> info;
    ASSERT_EQ(cad.queryInterface(info), platform::S_OK);
    QString text;
    const int before = entityCount();

    const QString notes = QDir(dir).filePath(QStringLiteral("NOTE.DIS"));
    testsupport::writeBytes(notes, QByteArray(300, 'A'));
    EXPECT_EQ(cad->Aggiungi_Entita_Dis(notes, false, 0), platform::E_UNEXPECTED);
    info->GetLastErrorText(&text);
    EXPECT_EQ(text, "Il file di disegno non può essere letto: " + notes);
    EXPECT_EQ(entityCount(), before);

    const QString wcp = QDir(dir).filePath(QStringLiteral("impost.WCP"));
    testsupport::writeBytes(wcp, QByteArray("[Impostazioni]\r\nscala=1\r\n").repeated(100));
    QString name;
    bool on = false;
    ASSERT_EQ(cad->Set_layerCorrente(5), platform::S_OK);
    EXPECT_EQ(cad->Salva_leggi_WCP(wcp, 0), platform::E_UNEXPECTED);
    info->GetLastErrorText(&text);
    EXPECT_EQ(text, "Il file " + wcp + " non è un file di impostazioni del disegno");
    ASSERT_EQ(cad->Leggi_stato_Layer(5, &name, &on), platform::S_OK);
    EXPECT_TRUE(on);
    // A settings file that is there and right still reads.
    ASSERT_EQ(cad->Salva_leggi_WCP(wcp, 1), platform::S_OK);
    EXPECT_EQ(cad->Salva_leggi_WCP(wcp, 0), platform::S_OK);
}

TEST_F(ComKelvastClient, SnapFilterPickAndMirrorReadBackThroughQueries)
{
    bind();
    int32_t line = 0, head = 0, member = 0, end = 0;
    ASSERT_EQ(cad->traccia_retta(0, 0, 0, 10, 0, 0, 1, 0, &line), platform::S_OK);
    cad->Nuovo_Blocco(QStringLiteral("PALO"), 0, 1, 0, &head);
    cad->traccia_retta(20, 0, 0, 30, 0, 0, 1, 0, &member);
    cad->Fine_Blocco(0, &end);
    // A pick on a free line finds no group; on a member it finds the head, which the typed
    // reader then names.
    int32_t found = 0;
    ASSERT_EQ(cad->Trova_Blocco_Pick(5, 0, 0, &found), platform::S_OK);
    EXPECT_EQ(found, -1);
    ASSERT_EQ(cad->Trova_Blocco_Pick(25, 0, 0, &found), platform::S_OK);
    EXPECT_EQ(found, head);
    QString name;
    int32_t owner = 0, w1 = 0, w2 = 0, w3 = 0, l4 = 0;
    double f5 = 0;
    cad->QEntita_AS_Blocco(&name, &owner, &w1, &w2, &w3, &l4, &f5);
    EXPECT_EQ(name, QStringLiteral("PALO"));
    ASSERT_EQ(cad->Trova_Blocco_Pick(5, 50, 0, &found), platform::S_OK);
    EXPECT_EQ(found, -1);

    // The end-point snap on a point of the client's own, with an aperture of half a unit.
    double xp = 9.8, yp = 0.1, zp = 0;
    int32_t guides = -1, result = -1;
    ASSERT_EQ(cad->FiltroSnap(3, 0, 0, 0, &xp, &yp, &zp, 0.5, &guides, &result), platform::S_OK);
    EXPECT_EQ(result, 5);
    EXPECT_DOUBLE_EQ(xp, 10);
    EXPECT_DOUBLE_EQ(yp, 0);
    ASSERT_EQ(guides, 1);
    int32_t tipo = 0;
    ASSERT_EQ(cad->QueryEntitaGuida(1, &tipo), platform::S_OK);
    EXPECT_EQ(tipo, 1);
    double x = -1, y = -1, z = -1;
    cad->Get_Punto(1, &x, &y, &z);
    EXPECT_DOUBLE_EQ(x, 0);
    cad->Get_Punto(2, &x, &y, &z);
    EXPECT_DOUBLE_EQ(x, 10);
    // The view stays centred on the point: its pixel is the middle of the surface.
    const QPoint middle = pixelOf(10, 0);
    EXPECT_NEAR(middle.x(), surface->width() / 2, 2);
    // Kind 0 adds no object mode; beyond an aperture's reach nothing is found.
    xp = 9.8, yp = 0.1;
    ASSERT_EQ(cad->FiltroSnap(0, 0, 0, 0, &xp, &yp, &zp, 0.5, &guides, &result), platform::S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_DOUBLE_EQ(xp, 9.8);
    xp = 15, yp = 5;
    ASSERT_EQ(cad->FiltroSnap(3, 0, 0, 0, &xp, &yp, &zp, 0.5, &guides, &result), platform::S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(guides, 0);
    // An aperture that is no positive finite number fails and leaves the view and the point.
    const QPoint shown = pixelOf(10, 0);
    for (const double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        xp = 9.8, yp = 0.1, result = -7;
        EXPECT_EQ(cad->FiltroSnap(3, 0, 0, 0, &xp, &yp, &zp, bad, &guides, &result), platform::E_INVALIDARG) << bad;
        EXPECT_EQ(pixelOf(10, 0), shown) << bad;
        EXPECT_DOUBLE_EQ(xp, 9.8);
        EXPECT_EQ(result, -7);
    }

    // The free line selected alone, mirrored as a copy across y = 5: the original stays, the copy
    // is the last record, and the selection is left empty.
    int32_t count = -1;
    ASSERT_EQ(cad->seleziona_Gruppo_da_Testa(line, &count), platform::S_OK);
    EXPECT_EQ(count, 1);
    const int before = entityCount();
    ASSERT_EQ(cad->Specchia_oggetti(0, 5, 0, 10, 5, 0, true, false), platform::S_OK);
    ASSERT_EQ(entityCount(), before + 1);
    cad->ListaEntitaSelezionate(0, &count);
    EXPECT_EQ(count, 0);
    int32_t layer = 0;
    bool ok = false;
    ASSERT_EQ(cad->Query_Id_Entita(before, &layer, &name, &tipo, &ok), platform::S_OK);
    ASSERT_TRUE(ok);
    EXPECT_EQ(tipo, 1);
    cad->Get_Punto(1, &x, &y, &z);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 10, 1e-9);
    cad->Get_Punto(2, &x, &y, &z);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 10, 1e-9);
}

TEST_F(ComKelvastClient, GroupSelectionAndEditingMembersWorkOnTheDrawing)
{
    bind();
    auto points = [&](int index) {
        int32_t layer = 0, tipo = 0;
        QString name;
        bool ok = false;
        cad->Query_Id_Entita(index, &layer, &name, &tipo, &ok);
        std::array<double, 4> p{};
        double z = 0;
        cad->Get_Punto(1, &p[0], &p[1], &z);
        cad->Get_Punto(2, &p[2], &p[3], &z);
        return std::pair{tipo, p};
    };
    auto selectionCount = [&] {
        int32_t n = -1;
        cad->ListaEntitaSelezionate(0, &n);
        return n;
    };
    const int base = entityCount();
    int32_t h = 0, headA = 0, headB = 0, text = 0;
    cad->Nuovo_Blocco(QStringLiteral("POZZO"), 0, 1, 0, &headA);
    cad->traccia_retta(0, 0, 0, 10, 0, 0, 1, 0, &h);
    cad->Fine_Blocco(0, &h);
    cad->Nuovo_Blocco(QStringLiteral("POZZO"), 0, 1, 0, &headB);
    cad->traccia_retta(100, 0, 0, 110, 0, 0, 1, 0, &h);
    cad->Fine_Blocco(0, &h);
    cad->traccia_Testo(50, 50, 0, QStringLiteral("Q1"), 1, 0, false, 2, 0, &text);

    // The nearest group of a name: its head; the selection is left empty.
    int32_t found = 0;
    ASSERT_EQ(cad->seleziona_Gruppo_vicino(104, 1, 0, QStringLiteral("pozzo"), &found), platform::S_OK);
    EXPECT_EQ(found, headB);
    EXPECT_EQ(selectionCount(), 0);
    ASSERT_EQ(cad->seleziona_Gruppo_vicino(104, 1, 0, QStringLiteral("NESSUNO"), &found), platform::S_OK);
    EXPECT_EQ(found, -1);
    // Every group of a name; the nearest text by its centre.
    ASSERT_EQ(cad->SelezionaBlocchiDaNome(QStringLiteral("POZZO")), platform::S_OK);
    EXPECT_EQ(selectionCount(), 8); // head, placement, line and end of each
    ASSERT_EQ(cad->Seleziona_entita_Baricentro(40, 40, 2, -1, &found), platform::S_OK);
    EXPECT_EQ(found, text);
    ASSERT_EQ(cad->Seleziona_entita_Baricentro(40, 40, 2, 7, &found), platform::S_OK);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(selectionCount(), 8);

    // Texts replaced in the selection, counted; a group hidden in its records.
    int32_t replaced = -1;
    cad->seleziona_Gruppo_da_Testa(text, &replaced);
    ASSERT_EQ(cad->SostituisciTestoInSelezione(QStringLiteral("q1"), QStringLiteral("Q2"), &replaced), platform::S_OK);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(cad->SostituisciTestoInSelezione(QStringLiteral("Q1"), QStringLiteral("Q3"), nullptr), platform::S_OK);
    ASSERT_EQ(cad->Stato_AttivazioneBlocco(headA, false), platform::S_OK);
    EXPECT_EQ(points(base + 2).first, -1); // the line of the first group no longer shows
    cad->Stato_AttivazioneBlocco(headA, true);
    EXPECT_EQ(points(base + 2).first, 1);

    // Exploding one group while the other is selected frees the members of both.
    const int full = entityCount();
    cad->seleziona_Gruppo_da_Testa(headB, &found);
    ASSERT_EQ(cad->Esplodi_Gruppo_entita(headA), platform::S_OK);
    EXPECT_EQ(selectionCount(), 0);
    ASSERT_EQ(cad->Purge(), platform::S_OK);
    EXPECT_EQ(entityCount(), full - 6);
    for (const int32_t bad : {0, -1, headA, 123456789})
        EXPECT_EQ(cad->Esplodi_Gruppo_entita(bad), platform::S_OK);

    // Moving the selection; turning the whole drawing a quarter turn about the z axis.
    int32_t first = 0;
    cad->Da_Indice_A_Mem(base, &first);
    cad->seleziona_Gruppo_da_Testa(first, &found);
    ASSERT_EQ(cad->Trasla_Oggetti(1, 1, 0, 3, 4, 0), platform::S_OK);
    EXPECT_EQ(selectionCount(), 0);
    EXPECT_EQ(points(base).second, (std::array<double, 4>{2, 3, 12, 3}));
    ASSERT_EQ(cad->Ruota_Tutto(0, 0, 0, 0, 0, 1, std::acos(-1) / 2), platform::S_OK);
    EXPECT_EQ(selectionCount(), 0);
    const auto turned = points(base).second;
    EXPECT_NEAR(turned[0], -3, 1e-9);
    EXPECT_NEAR(turned[1], 2, 1e-9);
    EXPECT_NEAR(turned[3], 12, 1e-9);

    // Deleting the selection from memory leaves nothing to undo.
    cad->Nuovo_Undo();
    cad->seleziona_Gruppo_da_Testa(first, &found);
    const int kept = entityCount();
    ASSERT_EQ(cad->EliminaMemoriaSelezioneCorrente(), platform::S_OK);
    EXPECT_EQ(entityCount(), kept - 1);
    cad->InputRigaComando(QStringLiteral("U"));
    EXPECT_EQ(entityCount(), kept - 1);
}

TEST_F(ComKelvastClient, FilletOfTwoSegmentsAndHiddenLinesUnderAFace)
{
    bind();
    const int base = entityCount();
    double x1 = 10, y1 = 0, z1 = 0, xv = 0, yv = 0, zv = 0, x2 = 0, y2 = 10, z2 = 0;
    double xc = -1, yc = -1, zc = -1, a1 = -1, a2 = -1;
    bool ok = false;
    ASSERT_EQ(cad->Calcola_Raccordo_circolare(&x1, &y1, &z1, &xv, &yv, &zv, &x2, &y2, &z2, &xc, &yc, &zc, &a1, &a2, 2, &ok),
              platform::S_OK);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(x1, 2, 1e-9);
    EXPECT_NEAR(y1, 0, 1e-9);
    EXPECT_NEAR(x2, 0, 1e-9);
    EXPECT_NEAR(y2, 2, 1e-9);
    EXPECT_NEAR(xc, 2, 1e-9);
    EXPECT_NEAR(yc, 2, 1e-9);
    EXPECT_NEAR(xv, 2 - std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(yv, 2 - std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(std::fabs(a2), std::acos(-1) / 2, 1e-9);
    // Collinear segments have no fillet: false, the inputs kept, the outputs zero.
    x1 = 0, y1 = 0, xv = 5, yv = 0, x2 = 10, y2 = 0;
    ASSERT_EQ(cad->Calcola_Raccordo_circolare(&x1, &y1, &z1, &xv, &yv, &zv, &x2, &y2, &z2, &xc, &yc, &zc, &a1, &a2, 2, &ok),
              platform::S_OK);
    EXPECT_FALSE(ok);
    EXPECT_EQ(xv, 5);
    EXPECT_EQ(xc, 0);
    EXPECT_EQ(entityCount(), base);

    // A line passing under a face: the part beneath it is hidden and dropped.
    int32_t h = 0;
    cad->traccia_3D_QUAD(0, 0, 5, 10, 0, 5, 10, 10, 5, 0, 10, 5, false, 1, 0, &h);
    cad->traccia_retta(-5, 5, 0, 15, 5, 0, 2, 0, &h);
    // Whatever removal engine the client selects, the one engine runs.
    cad->SetMotoreHideLine(1);
    cadWindow->findChild<QAbstractButton *>(QStringLiteral("VistaXZbut"))->setChecked(true);
    ASSERT_EQ(cad->LineeNascoste(-1), platform::S_OK);
    EXPECT_TRUE(cadWindow->findChild<QAbstractButton *>(QStringLiteral("VistaXYbut"))->isChecked());
    double covered = 0, shown = 0;
    for (int i = base; i < entityCount(); ++i) {
        int32_t layer = 0, tipo = 0;
        QString name;
        cad->Query_Id_Entita(i, &layer, &name, &tipo, &ok);
        ASSERT_EQ(tipo, 1) << i; // the face became its edges
        if (layer != 2)
            continue;
        double ax = 0, bx = 0, y = 0, z = 0;
        cad->Get_Punto(1, &ax, &y, &z);
        cad->Get_Punto(2, &bx, &y, &z);
        covered += std::max(0.0, std::min(std::max(ax, bx), 10.0) - std::max(std::min(ax, bx), 0.0));
        shown += std::fabs(bx - ax);
    }
    EXPECT_NEAR(covered, 0, 1e-9);
    EXPECT_NEAR(shown, 10, 1e-9);
}

// Each composite drawn in modes 0 and 1: mode 0 stores it and answers its group head's handle,
// mode 1 only draws it; a script of polygon, hatch and dimension lines plays them back.
TEST_F(ComKelvastClient, CompositesInBothModesAndTheirScriptLines)
{
    bind();
    auto square = [&] {
        cad->set_punto(0, 0, 0, 1);
        cad->set_punto(40, 0, 0, 2);
        cad->set_punto(40, 20, 0, 3);
        cad->set_punto(0, 20, 0, 4);
    };
    auto headAt = [&](int index, int32_t layer) {
        int32_t l = -9, tipo = -9;
        QString name;
        bool ok = false;
        ASSERT_EQ(cad->Query_Id_Entita(index, &l, &name, &tipo, &ok), platform::S_OK);
        EXPECT_TRUE(ok);
        EXPECT_EQ(tipo, 126) << index;
        EXPECT_EQ(l, layer) << index;
    };
    using TDraw = std::function<int32_t(int32_t mode, int32_t *value)>;
    struct Case {
        const char *name;
        int32_t layer;
        TDraw draw;
    };
    const Case cases[] = {
        {"spline", 3, [&](int32_t m, int32_t *v) {
             square();
             return cad->traccia_Spline_Fitting(0, false, 4, 5, 0, 3, QStringLiteral("C"), 1, true, m, v);
         }},
        {"dimension", 4, [&](int32_t m, int32_t *v) {
             return cad->traccia_quotatura(0, 0, 0, 30, 0, 0, QStringLiteral(" "), QString(), 1, 1, 2, true, 2, 4, 1, m, v);
         }},
        {"angular", 5, [&](int32_t m, int32_t *v) {
             return cad->traccia_quotaturaAngolare(0, 0, 0, 10, 0, 0, 0, 10, 0, 5, 5, 0, QString(), QString(), false, 1, 4, true, 1,
                                                   5, 1, m, v);
         }},
        {"polygon", 6, [&](int32_t m, int32_t *v) {
             square();
             return cad->Poligono(4, QStringLiteral("P"), 1, 6, true, m, v);
         }},
        {"filled", 7, [&](int32_t m, int32_t *v) {
             square();
             return cad->Campitura(4, QStringLiteral("F"), 1, 7, m, true, v);
         }},
        {"hatch", 8, [&](int32_t m, int32_t *v) {
             square();
             return cad->CampituraVettoriale(4, 9, 8, 0, 2, true, m, v);
         }},
        {"label", 10, [&](int32_t m, int32_t *v) {
             square();
             return cad->EtichettaPoligonale(4, 9, 10, 1, 2, 2, QStringLiteral("L"), true, m, v);
         }},
        {"grid", 11, [&](int32_t m, int32_t *v) {
             return cad->CreaReticoloVista(0, 11, 0, true, 100, 0.3, 0.3, 10, 0, 0, 50, 30, m, v);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int before = entityCount();
        int32_t v = 0;
        ASSERT_EQ(c.draw(1, &v), platform::S_OK);
        EXPECT_EQ(v, -1);
        EXPECT_EQ(entityCount(), before);
        ASSERT_EQ(c.draw(0, &v), platform::S_OK);
        EXPECT_GT(entityCount(), before + 3);
        int32_t handle = -1;
        ASSERT_EQ(cad->Da_Indice_A_Mem(before, &handle), platform::S_OK);
        EXPECT_EQ(handle, v);
        headAt(before, c.layer);
    }

    // The script lines of the polygon, the hatch and the dimension, played back.
    cad->put_StringaComandi(QString());
    int32_t v = 0;
    square();
    ASSERT_EQ(cad->Poligono(4, QStringLiteral("P"), 1, 12, true, 2, &v), platform::S_OK);
    square();
    ASSERT_EQ(cad->CampituraVettoriale(4, 13, 14, 0, 2, true, 2, &v), platform::S_OK);
    ASSERT_EQ(cad->traccia_quotatura(0, 0, 0, 30, 0, 0, QStringLiteral("d="), QStringLiteral("m"), 1, 1, 0, false, 1, 15, 4, 2, &v),
              platform::S_OK);
    QString script;
    cad->get_StringaComandi(&script);
    ASSERT_EQ(script.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), 3);
    const int before = entityCount();
    ASSERT_EQ(cad->Esegui_Comandi1(script, 0, 0, 0, 1, 1, 1, false, false), platform::S_OK);
    QList<int32_t> layers, kinds;
    for (int i = before; i < entityCount(); ++i) {
        int32_t l = 0, tipo = 0;
        QString name;
        bool ok = false;
        cad->Query_Id_Entita(i, &l, &name, &tipo, &ok);
        layers << l;
        kinds << tipo;
    }
    // Polygon: four sides and its text on layer 12.
    EXPECT_EQ(layers.count(12), 5);
    // Hatch: the outline on 13; across the box widened to -2..24.2 at step 2, n = 13 and the
    // ten lines k = 1..10 fall inside, on 14.
    EXPECT_EQ(layers.count(13), 4);
    EXPECT_EQ(layers.count(14), 10);
    // Dimension: two lines and the text "d=30.0 m", no arrowheads (kind 4), on layer 15.
    EXPECT_EQ(layers.count(15), 3);
    EXPECT_FALSE(kinds.contains(126)) << "script lines make no groups";
}

// The point extraction: a pick on a line fills the buffer with its points and ends with 254.
TEST_F(ComKelvastClient, PointExtractionFillsTheBufferAndEndsWithItsCode)
{
    bind();
    const THwnd h = platform::winmsg::handleOf(receiver);
    cad->set_handle_Mouse(h, 40);
    int32_t v = 0;
    cad->traccia_retta(-40, 10, 0, 40, 10, 0, 1, 0, &v);
    const int before = entityCount();
    ASSERT_EQ(cad->Comando_Seleziona_ed_EstraiPuntiEx(2), platform::S_OK);
    click(pixelOf(7, 10));
    ASSERT_FALSE(receiver->received.isEmpty());
    EXPECT_EQ(receiver->received.last().code, CadEventChannel::kPointsExtracted);
    double x, y, z;
    cad->Get_Punto(0, &x, &y, &z);
    EXPECT_EQ(x, 3);
    cad->Get_Punto(2, &x, &y, &z);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 10, 1e-9);
    EXPECT_EQ(entityCount(), before + 3);
}

// Flattening, a DXF block and a background through the interface.
TEST_F(ComKelvastClient, FlattenBlockAndBackgroundMembers)
{
    bind();
    int32_t v = 0;
    cad->traccia_retta(0, 0, 5, 10, 0, -5, 1, 0, &v);
    const int line = entityCount() - 1;
    ASSERT_EQ(cad->TrasformaDis2D(), platform::S_OK);
    int32_t layer = 0, tipo = 0;
    QString name;
    bool ok = false;
    cad->Query_Id_Entita(line, &layer, &name, &tipo, &ok);
    double x, y, z;
    cad->Get_Punto(1, &x, &y, &z);
    EXPECT_EQ(z, 0);
    double m = 0;
    cad->MatriceVista(1, 1, &m);
    EXPECT_EQ(m, 1);

    QTemporaryDir dir;
    const QString block = dir.filePath(QStringLiteral("blk.dxf"));
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 %1 %2")
                                          .arg(testsupport::dataPath(QStringLiteral("dxf/make_block.py")), block)),
              0);
    ASSERT_EQ(cad->GruppoDaDXF(dir.filePath(QStringLiteral("none.dxf")), 0, 0, 0, 0, 1, 1, 1, &v), platform::S_OK);
    EXPECT_EQ(v, -1);
    const int before = entityCount();
    ASSERT_EQ(cad->GruppoDaDXF(block, 5, 5, 0, 0, 1, 1, 1, &v), platform::S_OK);
    EXPECT_GT(v, 0);
    EXPECT_GT(entityCount(), before);

    EXPECT_EQ(cad->Carica_ScaricaDXFSfondo(block), platform::S_OK);
    EXPECT_NE(cad->Carica_ScaricaDXFSfondo(dir.filePath(QStringLiteral("none.dxf"))), platform::S_OK);
    EXPECT_EQ(cad->Carica_ScaricaDXFSfondo(QString()), platform::S_OK);
}

// The client makes a library, stores a drawn group in it with BLOCK (its name typed in the
// window's name box), inserts it by name with a field, and an independent reader reads the file.
TEST_F(ComKelvastClient, ABlockStoredInANewLibraryIsPlacedByNameWithItsField)
{
    bind();
    QTemporaryDir dir;
    const QString lib = dir.filePath(QStringLiteral("client.SIM"));
    ASSERT_EQ(cad->Nuovo_file_simboli(lib), platform::S_OK);
    int32_t n = -1;
    QString name = QStringLiteral("x");
    cad->numero_simboli(&n);
    EXPECT_EQ(n, 0);
    cad->Nome_simbolo_corr(&name);
    EXPECT_TRUE(name.isEmpty());

    int32_t head = 0, v = 0;
    ASSERT_EQ(cad->Nuovo_Blocco(QStringLiteral("TMP"), 0, 0, 0, &head), platform::S_OK);
    cad->traccia_retta(10, 10, 0, 20, 10, 0, 2, 0, &v);
    cad->traccia_Testo(11, 12, 0, QStringLiteral("NOME"), 1, 0, false, 3, 0, &v);
    cad->Fine_Blocco(0, &v);
    cad->seleziona_Gruppo_da_Testa(head, &v);
    // The window asks the block's name in its own box.
    bool answered = false;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
            answer.stop();
            box->setTextValue(QStringLiteral("casa"));
            box->accept();
            answered = true;
        }
    });
    answer.start();
    ASSERT_EQ(cad->InputRigaComando(QStringLiteral("BLOCK")), platform::S_OK);
    answer.stop();
    EXPECT_TRUE(answered);
    ASSERT_EQ(cad->InputRigaComando(QStringLiteral("10,10")), platform::S_OK);
    cad->numero_simboli(&n);
    EXPECT_EQ(n, 1);
    cad->Nome_simbolo_corr(&name);
    EXPECT_EQ(name, QStringLiteral("CASA"));

    // Mode 1 draws only; an unknown name places nothing.
    const int before = entityCount();
    int32_t value = 0;
    ASSERT_EQ(cad->Traccia_simbolo_danome(QStringLiteral("casa"), 5, QString(), QString(), QString(), 0, 0, 0, 1, 1, 1, 0, 1, &value),
              platform::S_OK);
    EXPECT_EQ(value, -1);
    ASSERT_EQ(cad->Traccia_simbolo_danome(QStringLiteral("nessuno"), 5, QStringLiteral("X"), QString(), QString(), 0, 0, 0, 1, 1, 1,
                                          0, 0, &value),
              platform::S_OK);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(entityCount(), before);
    // Mode 0 stores the group under its new name with the field's value.
    ASSERT_EQ(cad->Traccia_simbolo_danome(QStringLiteral("casa"), 5, QStringLiteral("casa_1"), QStringLiteral("nome"),
                                          QStringLiteral("P12"), 100, 50, 0, 2, 2, 1, 0, 0, &value),
              platform::S_OK);
    EXPECT_GT(value, 0);
    EXPECT_EQ(entityCount(), before + 5);
    int32_t h = 0;
    cad->Da_Indice_A_Mem(before, &h);
    EXPECT_EQ(h, value);
    QStringList texts;
    for (int i = before; i < before + 5; ++i) {
        int32_t layer = -1, kind = 0;
        QString layerName, text;
        bool found = false;
        double height = 0, rot = 0;
        cad->Query_Id_Entita(i, &layer, &layerName, &kind, &found);
        EXPECT_EQ(layer, 5);
        if (cad->QEntita_AS_Testo(&text, &height, &rot) == platform::S_OK && !text.isEmpty())
            texts << text;
    }
    EXPECT_EQ(texts, QStringList({"P12"}));

    // The file as another program reads it: the group relative to the base point.
    QString out;
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 %1 read %2")
                                          .arg(testsupport::dataPath(QStringLiteral("sim/simfile.py")), lib),
                                      &out),
              0);
    EXPECT_EQ(out.split(u'\n', Qt::SkipEmptyParts),
              QStringList({"HEADER 9 Zent 2.0 vettoriale", "HEAD 0 CASA", "TYPE 123",
                           "LINE 2 0.000000 0.000000 0.000000 10.000000 0.000000 0.000000",
                           "TEXT 3 1.000000 2.000000 0.000000 1.000000 0.000000 NOME", "END 0"}));

    // The symbol window's members.
    bool ok = false;
    EXPECT_EQ(cad->seleziona_simbolo(0, &ok), platform::S_OK);
    EXPECT_TRUE(ok);
    EXPECT_EQ(cad->seleziona_simbolo(1, &ok), platform::S_OK);
    EXPECT_FALSE(ok);
    EXPECT_EQ(cad->Seleziona_simbolo_daSTR(QStringLiteral("Casa"), &ok), platform::S_OK);
    EXPECT_TRUE(ok);
    cad->numero_simbolo_cor(&n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(cad->SettaScalaSimboliDefault(3), platform::S_OK);
    EXPECT_EQ(cad->Esegui_InserisciSIMBOLO(), platform::S_OK);
    auto *scale = cadWindow->findChild<QLineEdit *>(QStringLiteral("Scalax"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->text(), QStringLiteral("3.000"));
    EXPECT_TRUE(scale->isVisible());
    ASSERT_EQ(cad->Nascondi_dialogo_simb(), platform::S_OK);
    EXPECT_FALSE(scale->isVisible());
    // A library that is not there: closed, no current name.
    EXPECT_EQ(cad->apri_file_simboli(dir.filePath(QStringLiteral("manca.SIM"))), platform::S_OK);
    cad->Nome_simbolo_corr(&name);
    EXPECT_TRUE(name.isEmpty());
}

// The structural client names its folders with Windows separators or ours: the application's
// library is read from the program folder; the DXF block list started by the client and
// cancelled aborts the command.
TEST_F(ComKelvastClient, TheProgramFolderHoldsTheApplicationLibraryAndTheBlockListCanBeCancelled)
{
    bind();
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("dati"));
    const QString program = dir.filePath(QStringLiteral("prog"));
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_EQ(testsupport::runCommand(QStringLiteral("/usr/bin/python3 %1 write %2")
                                          .arg(testsupport::dataPath(QStringLiteral("sim/simfile.py")), program + "/libplotra.sim")),
              0);
    ASSERT_EQ(cad->Oleset_dir_VXK(QString(data).replace(u'/', u'\\'), program), platform::S_OK);
    EXPECT_TRUE(QFileInfo(data).isDir());
    auto *button = cadWindow->findChild<QAbstractButton *>(QStringLiteral("butt_SimboliAppicativoNRP"));
    ASSERT_NE(button, nullptr);
    button->click();
    int32_t n = 0;
    cad->numero_simboli(&n);
    EXPECT_EQ(n, 3);
    QString name;
    cad->Nome_simbolo_corr(&name);
    EXPECT_EQ(name, QStringLiteral("CASA"));

    bool cancelled = false;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == QStringLiteral("Dialogo_BLOCCHIDXF")) {
            answer.stop();
            if (auto *cancel = modal->findChild<QAbstractButton *>(QStringLiteral("butt_Annulla"))) {
                cancel->click();
                cancelled = true;
            }
        }
    });
    answer.start();
    ASSERT_EQ(cad->RunListaBlocchiDXF(), platform::S_OK);
    answer.stop();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"))->currentText(), QStringLiteral("Abort - Command :"));
}

namespace {
QList<std::pair<THwnd, int32_t>> pointsReady;
void onPointsReady(THwnd window, int32_t count)
{
    pointsReady.append({window, count});
}
} // namespace

// The client lets the user pick an entity and hears 251 once; rotated rectangles given without
// the user fill points 1 to 4 and call slot 7.
TEST_F(ComKelvastClient, TheClientsSelectionAndRotatedRectanglesReportBack)
{
    bind();
    pointsReady.clear();
    const THwnd h = platform::winmsg::handleOf(receiver);
    cad->set_handle_Mouse(h, 40);
    int32_t v = 0;
    cad->traccia_retta(0, 0, 0, 30, 0, 0, 1, 0, &v);
    cad->traccia_retta(5, 12, 0, 20, 12, 0, 1, 0, &v);
    const int line = entityCount() - 1;

    ASSERT_EQ(cad->ComandoSelezionaEntita(), platform::S_OK);
    click(pixelOf(-50, 40));
    EXPECT_TRUE(receiver->received.isEmpty());
    click(pixelOf(12, 12));
    ASSERT_EQ(receiver->received.size(), 1);
    EXPECT_EQ(receiver->received[0].code, CadEventChannel::kSelectionDone);
    int32_t count = 0, first = -1;
    cad->ListaEntitaSelezionate(0, &count);
    cad->ListaEntitaSelezionate(1, &first);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first, line);

    ASSERT_EQ(cad->SetOleOnMouseEvent(CadEventChannel::OnClientPointsReady, reinterpret_cast<intptr_t>(&onPointsReady)),
              platform::S_OK);
    auto corners = [&] {
        QList<QPointF> out;
        for (int i = 1; i <= 4; ++i) {
            double x, y, z;
            cad->Get_Punto(i, &x, &y, &z);
            out << QPointF(x, y);
        }
        return out;
    };
    struct TCase {
        double x1, y1, x2, y2, x3, y3;
        int32_t kind;
        QList<QPointF> corners;
    };
    const TCase cases[] = {
        {0, 0, 10, 0, 0, 5, 0, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}},
        // Across both lines: along the longer one, reaching the other.
        {10, -5, 10, 20, 99, 99, 1, {{0, 0}, {30, 0}, {30, 12}, {0, 12}}},
        // The line picked at the first point, the offset at the second.
        {8, 12, 0, 20, 99, 99, 2, {{5, 12}, {20, 12}, {20, 20}, {5, 20}}},
    };
    cad->DeselezionaEntitaCorrenti();
    for (const TCase &t : cases) {
        pointsReady.clear();
        ASSERT_EQ(cad->PickRettangoloRuotato(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, t.kind), platform::S_OK);
        ASSERT_EQ(pointsReady.size(), 1) << "kind " << t.kind;
        EXPECT_EQ(pointsReady[0].first, platform::winmsg::handleOf(host.get()));
        EXPECT_EQ(pointsReady[0].second, 4);
        EXPECT_EQ(corners(), t.corners) << "kind " << t.kind;
        cad->ListaEntitaSelezionate(0, &count);
        EXPECT_EQ(count, 0) << "kind " << t.kind;
    }
    // A kind it does not know, or a pick beside every line, reports nothing.
    pointsReady.clear();
    EXPECT_EQ(cad->PickRettangoloRuotato(0, 0, 10, 0, 0, 5, 7), platform::S_OK);
    EXPECT_EQ(cad->PickRettangoloRuotato(-50, 40, 0, 20, 0, 0, 2), platform::S_OK);
    EXPECT_TRUE(pointsReady.isEmpty());

    // The user's rectangle through the command line: slot 7 after the third point.
    ASSERT_EQ(cad->InpuRettangoloRuotato(), platform::S_OK);
    for (const char *p : {"0,0", "0,10", "-4,3"})
        cad->InputRigaComando(QString::fromLatin1(p));
    ASSERT_EQ(pointsReady.size(), 1);
    EXPECT_EQ(corners(), QList<QPointF>({{0, 0}, {0, 10}, {-4, 10}, {-4, 0}}));

    // A key given to the command line: C opens a crossing in the selection that MOVE waits on.
    EXPECT_EQ(cad->Esci_Sequenza_input(), platform::S_OK);
    ASSERT_EQ(cad->InputRigaComando(QStringLiteral("MOVE")), platform::S_OK);
    ASSERT_EQ(cad->InputOpzRigaCOmando(67), platform::S_OK);
    cad->InputRigaComando(QStringLiteral("25,-5"));
    cad->InputRigaComando(QStringLiteral("28,20"));
    cad->ListaEntitaSelezionate(0, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(cad->Esci_Sequenza_input(), platform::S_OK);
}

TEST_F(ComKelvastClient, ThreePlanePointsGoToTheClientWhoseViewStaysAsItWas)
{
    bind();
    pointsReady.clear();
    ASSERT_EQ(cad->SetOleOnMouseEvent(CadEventChannel::OnClientPointsReady, reinterpret_cast<intptr_t>(&onPointsReady)),
              platform::S_OK);
    ASSERT_EQ(cad->PickPdl3P(), platform::S_OK);
    QLineEdit *line = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"))->lineEdit();
    EXPECT_EQ(line->text(), QStringLiteral("Origine UCS :"));
    ASSERT_EQ(cad->InputRigaComando(QStringLiteral("1,2,3")), platform::S_OK);
    ASSERT_EQ(cad->InputRigaComando(QStringLiteral("11,2,3")), platform::S_OK);
    EXPECT_TRUE(pointsReady.isEmpty());
    click(pixelOf(1, 12));
    // Once, after the third point, with the client's window and the count.
    ASSERT_EQ(pointsReady.size(), 1);
    EXPECT_EQ(pointsReady[0].first, platform::winmsg::handleOf(host.get()));
    EXPECT_EQ(pointsReady[0].second, 3);
    double x = 0, y = 0, z = 0;
    cad->Get_Punto(2, &x, &y, &z);
    EXPECT_DOUBLE_EQ(x, 11);
    EXPECT_DOUBLE_EQ(y, 2);
    EXPECT_DOUBLE_EQ(z, 3);
    cad->Get_Punto(3, &x, &y, &z);
    EXPECT_NEAR(x, 1, 0.5);
    EXPECT_NEAR(y, 12, 0.5);
    // The client sets the plane itself: the view is still the plan view.
    double m33 = 0;
    cad->MatriceVista(3, 3, &m33);
    EXPECT_EQ(m33, 1.0);
    EXPECT_EQ(line->text(), QStringLiteral("Command :"));
    cad->SetOleOnMouseEvent(CadEventChannel::OnClientPointsReady, 0);
}

// A drawing started from the template the program ships shows what a client draws: the
// template's background and layer pens are the drawing window's defaults, not black on black.
TEST_F(ComKelvastClient, ANewDrawingFromTheShippedTemplateShowsTheClientsLinesAndTexts)
{
    bind();
    ASSERT_EQ(cad->Nuovo_disegno(QStringLiteral(TVX_TESTS_DIR "/../data/terravox.DIS")), platform::S_OK);
    int32_t handle = 0;
    // The layers of the profile sheets: frame and texts, ground line, terrain profile.
    ASSERT_EQ(cad->traccia_retta(-50, -20, 0, 50, -20, 0, 16, 0, &handle), platform::S_OK);
    ASSERT_EQ(cad->traccia_retta(-50, 0, 0, 50, 10, 0, 13, 0, &handle), platform::S_OK);
    ASSERT_EQ(cad->traccia_retta(-50, 5, 0, 50, 5, 0, 34, 0, &handle), platform::S_OK);
    ASSERT_EQ(cad->traccia_Testo(-40, 20, 0, QStringLiteral("QUOTA 101.250"), 6, 0, false, 16, 0, &handle), platform::S_OK);
    ASSERT_EQ(cad->Zoom_ex(), platform::S_OK);
    ASSERT_EQ(cad->Ridisegna(), platform::S_OK);
    QCoreApplication::processEvents();
    const QImage image = surfaceImage(surface).convertToFormat(QImage::Format_RGB32);
    const QRgb background = image.pixel(2, 2);
    EXPECT_EQ(QColor(background), QColor(Qt::white));
    const auto inked = [&](int y0, int y1) {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) != background;
        return n;
    };
    const QPoint frame = pixelOf(0, -20), text = pixelOf(-40, 20);
    EXPECT_GT(inked(frame.y() - 1, frame.y() + 2), 100) << "the frame line";
    EXPECT_GT(inked(text.y() - 30, text.y() + 1), 100) << "the text";
    EXPECT_GT(inked(0, image.height()), 1000);
}

// The recording double fails exactly the members this module does not offer yet, so that the
// clients' tests meet the server the program really gets: none are left.
TEST_F(ComKelvastClient, TheRecordingDoubleFailsTheMembersThisModuleLacks)
{
    bind();
    bool b = false;
    EXPECT_TRUE(testsupport::TRecordingKelvast::MembersMissingInTheModule().isEmpty());
    // The modal show returns once the window is hidden.
    QTimer::singleShot(200, [&] { cad->nascondi(); });
    EXPECT_EQ(cad->mostra_modale(), platform::S_OK);
    // Members the double once failed and the module now offers.
    int32_t count = -1;
    EXPECT_EQ(cad->Nuovo_disegno(QString()), platform::S_OK);
    EXPECT_EQ(cad->numero_simboli(&count), platform::S_OK);
    EXPECT_EQ(cad->Nascondi_dialogo_simb(), platform::S_OK);
    // Before the parametric dialog was opened: not solidified, and nothing to show.
    b = true;
    EXPECT_EQ(cad->StruttureParaMetricheFlagSolidifica(&b), platform::S_OK);
    EXPECT_FALSE(b);
    EXPECT_EQ(cad->StruttureParametricheVisibile(true), platform::S_OK);
}

// Printing and pictures through the real module: what a client asks for is done, or the member
// fails and nothing is printed.
TEST_F(ComKelvastClient, PrintAndPictureMembersWorkOrFail)
{
    bind();
    ASSERT_EQ(cad->Nuovo_disegno(QString()), platform::S_OK);
    ASSERT_EQ(cad->Esegui_Comandi(QStringLiteral("line;1;0;0;0;200;100;0\n"), 0, 0, 0, 1, 1, 1), platform::S_OK);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // The box as a metafile on the clipboard, result 1; a box without height copies nothing.
    QGuiApplication::clipboard()->clear();
    int32_t value = 0;
    ASSERT_EQ(cad->CopiaBoxToClipB_EMF(0, 0, 200, 0, true, &value), platform::S_OK);
    EXPECT_EQ(value, 1);
    const QMimeData *none = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!none || none->data(QStringLiteral("image/emf")).isEmpty());
    value = 0;
    ASSERT_EQ(cad->CopiaBoxToClipB_EMF(0, 0, 200, 100, true, &value), platform::S_OK);
    EXPECT_EQ(value, 1);
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->data(QStringLiteral("image/x-emf")).isEmpty());
    QGuiApplication::clipboard()->clear();
    value = 0;
    ASSERT_EQ(cad->CopiaDisegnoToClipB_EMF(false, &value), platform::S_OK);
    EXPECT_EQ(value, 1);
    ASSERT_NE(QGuiApplication::clipboard()->mimeData(), nullptr);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/emf")).isEmpty());

    // The surface as a JPEG: the name takes the picture's extension.
    ASSERT_EQ(cad->ImmagineBmpDaSfondo(dir.filePath(QStringLiteral("vista.txt")), true), platform::S_OK);
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("vista.JPG")), "JPEG").isNull());
    ASSERT_EQ(cad->ImmagineBmpDaSfondo(dir.filePath(QStringLiteral("vista")), false), platform::S_OK);
    EXPECT_FALSE(QImage(dir.filePath(QStringLiteral("vista.BMP")), "BMP").isNull());
    EXPECT_TRUE(platform::failed(cad->ImmagineBmpDaSfondo(QStringLiteral("/proc/nessuna/cartella/x.jpg"), true)));

    // A file that is not there: the open says so, the member fails, nothing is printed.
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            box->reject();
    });
    user.start();
    const int before = entityCount();
    EXPECT_TRUE(platform::failed(cad->Stampa_file(QString(), dir.filePath(QStringLiteral("manca.DIS")), 0.2, false, 1)));
    EXPECT_EQ(entityCount(), before);
    user.stop();
}

// Mended: in a new session without a print queue the section tools' print failed and the user
// read "Stampa_file: Errore non specificato (0x80004005)". The print goes to a PDF in the current
// folder (the project's) and the test page beside it; one that cannot go fails with the server's
// own words, which reach the client's check (the thread's error information across the module).
// Without a print system from the start (CUPS_SERVER at a dead socket), so in a process of its own.
TEST_F(ComKelvastClient, WithoutAQueueTheClientsPrintIsAPdfInTheProjectsFolderOrSaysWhyNot)
{
    if (!testsupport::InProcessWithoutPrinter("TVX_CLIENT_NO_PRINTER"))
        return;
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("strada"));
    ASSERT_TRUE(QDir().mkpath(project));
    ASSERT_TRUE(QDir::setCurrent(project));
    bind();
    ASSERT_EQ(cad->Nuovo_disegno(QString()), platform::S_OK);
    ASSERT_EQ(cad->Esegui_Comandi(QStringLiteral("line;1;0;0;0;50;0;0\n"), 0, 0, 0, 1, 1, 1), platform::S_OK);
    ASSERT_EQ(cad->Stampa_file(QStringLiteral("**SELF**"), QStringLiteral("**SELF**"), 1.0, false, 0), platform::S_OK);
    ASSERT_EQ(cad->Pagina_di_prova(), platform::S_OK);
    const QStringList pdfs = QDir(project).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pdfs.size(), 2) << pdfs.join(u'|').toStdString();
    EXPECT_TRUE(pdfs[0].startsWith(QStringLiteral("Disegno senza nome "))) << pdfs[0].toStdString();
    EXPECT_EQ(pdfs[1], QStringLiteral("Pagina di prova di Plotra.pdf"));
    for (const QString &name : pdfs)
        EXPECT_TRUE(testsupport::readBytes(QDir(project).filePath(name)).startsWith("%PDF")) << name.toStdString();

    // A drawing whose folder is gone from under the program: the client's check raises the words.
    const QString sheets = dir.filePath(QStringLiteral("tavole"));
    ASSERT_TRUE(QDir().mkpath(sheets));
    ASSERT_EQ(cad->Salva_disegno(sheets + QStringLiteral("/T1.DIS")), platform::S_OK);
    ASSERT_EQ(cad->Apri_disegno(sheets + QStringLiteral("/T1.DIS"), QString()), platform::S_OK);
    ASSERT_TRUE(QDir(sheets).removeRecursively());
    const int32_t status = cad->Stampa_file(QStringLiteral("**SELF**"), QStringLiteral("**SELF**"), 1.0, false, 0);
    ASSERT_TRUE(platform::failed(status));
    QString message;
    try {
        platform::OleCheck(status, QStringLiteral("Stampa_file"));
    } catch (const platform::EOleSysError &e) {
        message = e.message();
    }
    EXPECT_EQ(message, QStringLiteral("Impossibile scrivere il file %1/T1.DIS - Stampa di Plotra N.R.P. s.r.l.pdf: la cartella %1 non lo "
                                      "permette (file o cartella inesistente)")
                           .arg(sheets));
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
}

// Mended: the section tools' print of a sheet 26.4 x 20 cm at its scale, on the A4 page as it
// stood (portrait), came out on two pages, its right quarter on the second and 9 cm blank above.
// The sheet fits the page turned: one landscape page holds it whole. Without a print system
// (the PDF in the current folder), so in a process of its own.
TEST_F(ComKelvastClient, TheSectionToolsSheetComesOutWholeOnTheTurnedPage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    if (!testsupport::InProcessWithoutPrinter("TVX_CLIENT_SHEET_NO_PRINTER"))
        return;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    bind();
    ASSERT_EQ(cad->Nuovo_disegno(QString()), platform::S_OK);
    ASSERT_EQ(cad->Esegui_Comandi(QStringLiteral("line;1;0;0;0;26.4;0;0\nline;1;26.4;0;0;26.4;20;0\n"
                                                 "line;1;26.4;20;0;0;20;0\nline;1;0;20;0;0;0;0\n"),
                                  0, 0, 0, 1, 1, 1),
              platform::S_OK);
    ASSERT_EQ(cad->Stampa_file(QStringLiteral("**SELF**"), QStringLiteral("**SELF**"), 1.0, false, 0), platform::S_OK);
    const QStringList pdfs = QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QDir(dir.path()).filePath(pdfs[0])});
    ASSERT_TRUE(info.waitForFinished(10000));
    const QString text = QString::fromLatin1(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << text.toStdString();
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(text);
    ASSERT_TRUE(size.hasMatch()) << text.toStdString();
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << text.toStdString();
    ASSERT_TRUE(QDir::setCurrent(QDir::tempPath()));
}

namespace {

// pdfinfo's account of a PDF and of each of its pages.
QString pdfPagesInfo(const QString &pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("99"), pdf});
    return info.waitForFinished(10000) ? QString::fromLatin1(info.readAllStandardOutput()) : QString();
}

// For each page of that account, whether it is turned (wider than high).
QList<bool> turnedPages(const QString &info)
{
    QList<bool> turned;
    for (auto it = QRegularExpression(QStringLiteral("Page +\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts")).globalMatch(info); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        turned << (m.captured(1).toDouble() > m.captured(2).toDouble());
    }
    return turned;
}

// The folder the cups-pdf queue writes to, emptied; empty when no such queue is the default
// destination.
QString emptiedQueueFolder()
{
    const QString out = qEnvironmentVariable("TVX_CUPS_PDF_DIR", QStringLiteral("/tmp/terravox-cups-pdf"));
    if (qEnvironmentVariable("PRINTER") != QLatin1String("TerravoxPDF") || !QFileInfo(out).isDir()
        || QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        return QString();
    for (const QFileInfo &f : QDir(out).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
        QFile::remove(f.filePath());
    return out;
}

// The first PDF the queue writes into `out` (20 s at most); empty when none came.
QString queuedPdf(const QString &out)
{
    for (int i = 0; i < 200; ++i) {
        QTest::qWait(100);
        for (const QFileInfo &f : QDir(out).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
            if (f.size() > 0)
                return f.filePath();
    }
    return QString();
}

} // namespace

// Mended: a client's prints of several drawings were each a job of its own, and a PDF file
// named for them was written afresh by every job: the last drawing alone was left. Within a
// print series every drawing is a page of the one job, on the page turned as that drawing needs
// it; a drawing that cannot be printed leaves the others' pages; the CAD window says once, at
// the end, where the file is. Without a print system (the PDF in the current folder), so in a
// process of its own.
TEST_F(ComKelvastClient, APrintSeriesPutsEveryDrawingOnAPageOfTheOneFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    if (!testsupport::InProcessWithoutPrinter("TVX_CLIENT_SERIES_NO_PRINTER"))
        return;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    bind();
    TComPtr<IKelvastPrintSeries> series;
    ASSERT_EQ(cad.queryInterface(series), platform::S_OK);
    auto *commandLine = cadWindow->findChild<QComboBox *>(QStringLiteral("Edit_INPUT"));
    ASSERT_NE(commandLine, nullptr);
    ASSERT_EQ(series->BeginPrintSeries(), platform::S_OK);
    printFrame(26.4, 20);
    printFrame(10000, 10000, platform::E_FAIL); // more pages than are ever sent
    printFrame(20, 26.4);
    printFrame(26.4, 20);
    EXPECT_FALSE(commandLine->currentText().contains(QStringLiteral("Stampa salvata")));
    ASSERT_EQ(series->EndPrintSeries(), platform::S_OK);

    const QStringList pdfs = QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    const QString pdf = QDir(dir.path()).filePath(pdfs[0]);
    const QString text = pdfPagesInfo(pdf);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << text.toStdString();
    EXPECT_EQ(turnedPages(text), (QList<bool>{true, false, true})) << text.toStdString();
    EXPECT_EQ(commandLine->currentText(), QStringLiteral("Stampa salvata nel file ") + pdf + QStringLiteral("   Command:"));

    // A series in which nothing was printed ends with nothing.
    ASSERT_EQ(series->BeginPrintSeries(), platform::S_OK);
    ASSERT_EQ(series->EndPrintSeries(), platform::S_OK);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 1);
    ASSERT_TRUE(QDir::setCurrent(QDir::tempPath()));
}

// The section tools' print: a client asks for "**SELF**" (the drawing it has open) and the page
// comes out of the print system's queue, a PDF of one A4 page. Run by ctest with the cups-pdf
// queue set up and made the default destination (PRINTER).
TEST_F(ComKelvastClient, SelfPrintsTheOpenDrawingThroughTheQueue)
{
    const QString out = emptiedQueueFolder();
    if (out.isEmpty())
        GTEST_SKIP() << "no cups-pdf queue as the default destination (scripts/cups-pdf-queue.sh start, PRINTER)";
    bind();
    ASSERT_EQ(cad->Nuovo_disegno(QString()), platform::S_OK);
    ASSERT_EQ(cad->Esegui_Comandi(QStringLiteral("line;1;0;0;0;50;0;0\n"), 0, 0, 0, 1, 1, 1), platform::S_OK);
    const int before = entityCount();
    ASSERT_EQ(cad->Stampa_file(QString(), QStringLiteral("**SELF**"), 0.2, false, 1), platform::S_OK);
    EXPECT_EQ(entityCount(), before); // nothing opened in its place
    const QString pdf = queuedPdf(out);
    ASSERT_FALSE(pdf.isEmpty()) << "nothing came out of the queue";
    const QString text = pdfPagesInfo(pdf);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(A4)"))) << text.toStdString();
}

// A print series through the queue is one job: one PDF comes out of it, a page for each drawing
// (the queue writes every page on the standing paper, a turned page's drawing turned on it).
TEST_F(ComKelvastClient, SelfPrintsASeriesThroughTheQueueAsOneJob)
{
    const QString out = emptiedQueueFolder();
    if (out.isEmpty())
        GTEST_SKIP() << "no cups-pdf queue as the default destination (scripts/cups-pdf-queue.sh start, PRINTER)";
    bind();
    TComPtr<IKelvastPrintSeries> series;
    ASSERT_EQ(cad.queryInterface(series), platform::S_OK);
    ASSERT_EQ(series->BeginPrintSeries(), platform::S_OK);
    printFrame(26.4, 20);
    printFrame(20, 26.4);
    ASSERT_EQ(series->EndPrintSeries(), platform::S_OK);
    const QString pdf = queuedPdf(out);
    ASSERT_FALSE(pdf.isEmpty()) << "nothing came out of the queue";
    const QString text = pdfPagesInfo(pdf);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << text.toStdString();
    QTest::qWait(1000);
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 1);
}

// A DXF put under the drawing as its background, or added on the structural layers, by a
// client: the kinds of entity the reader does not draw are told in one box, as the window's own
// "Apri" tells them.
TEST_F(ComKelvastClient, TheKindsADxfLeavesOutAreToldForTheBackgroundAndTheStructuralLayers)
{
    bind();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tratteggi.dxf"));
    testsupport::writeBytes(file, "0\nSECTION\n2\nENTITIES\n"
                                  "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n10.0\n21\n0.0\n31\n0.0\n"
                                  "0\nHATCH\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n"
                                  "0\nENDSEC\n0\nEOF\n");
    QStringList told;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            QString text;
            for (const QLabel *label : box->findChildren<QLabel *>())
                text += label->text() + u'\n';
            told << text;
            box->reject();
        }
    });
    user.start();
    EXPECT_EQ(cad->Carica_ScaricaDXFSfondo(file), platform::S_OK);
    EXPECT_EQ(cad->AggiungiEntitaDXF_TO_VXK(file, false, 0.0), platform::S_OK);
    user.stop();
    ASSERT_EQ(told.size(), 2) << told.join(u'|').toStdString();
    for (const QString &t : std::as_const(told))
        EXPECT_TRUE(t.contains(QStringLiteral("HATCH 1"))) << t.toStdString();
    EXPECT_EQ(cad->Carica_ScaricaDXFSfondo(QString()), platform::S_OK);
}
