// The 3D navigator worked through its window. Without OpenGL (the offscreen platform) the CAD
// window shows its graphics-card box; on an X screen with Mesa the scene is rendered and its
// pixels are read back where an independent projection puts them.
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/U_formGL.h"
#include "foundation/core/mie_routine.h"
#include "support/core/pinlibrary.h"
#include "support/gui/formdriver.h"
#include "support/gui/scripteddialogs.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

using namespace kelvast;
using namespace drawing;
using testsupport::FormDriver;
using testsupport::ScriptedDialogs;

namespace {

// The platform name gates both halves of this file: the rendered fixture runs only when it is
// "xcb", and the graphics-card box test is skipped there.
bool onXScreen()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool openGlHere()
{
    // create() reports whether a context can be made with the default format. The probe is
    // destroyed on return and never made current, so asking leaves no state behind.
    QOpenGLContext probe;
    return probe.create();
}

// The corners go round the outline in order, so edge 12 runs from a to b and edge 41 from d back
// to a. The shape is solid with no edge flags; a caller that wants edges sets the flags again,
// with kShapeSolid among them.
TEntityRecord quad(const TRpoint &a, const TRpoint &b, const TRpoint &c, const TRpoint &d, int32_t layer)
{
    TEntityRecord r;
    r.setType(etShape);
    r.setFlags(kShapeSolid);
    r.setLayer(layer);
    r.setP1(a);
    r.setP2(b);
    r.setP3(c);
    r.setP4(d);
    return r;
}

// A terrain of 200 x 200 m rising from 100 in the south to 200 in the north, and a small red
// slab standing over it.
struct Drawing {
    // Navigators are given the addresses of this list and of the layer table, so a Drawing has to
    // outlive each form loaded from it.
    TcadList entities;
    std::unique_ptr<TLayerTable> layers = std::make_unique<TLayerTable>();
    Drawing()
    {
        (*layers)[1].setName(QStringLiteral("Terreno3D"));
        (*layers)[2].setName(QStringLiteral("TETTO"));
        (*layers)[2].setBrushColour(0x000000FF); // red
        // The height is 100 + y / 2, so y = 20 lies at 110 and y = 180 at 190, the heights the
        // pixel probes rely on. The terrain must stay the first record, since other tests take it
        // with RecordAt(0).
        entities.AddRecord(quad({0, 0, 100}, {200, 0, 100}, {200, 200, 200}, {0, 200, 200}, 1));
        TEntityRecord slab = quad({140, 40, 260}, {170, 40, 260}, {170, 70, 260}, {140, 70, 260}, 2);
        // The four edge flags are what give the slab its four edge primitives beside its face; the
        // terrain has none, so the whole scene makes 2 faces + 4 edges = 6.
        slab.setFlags(kShapeSolid | kShapeEdge12 | kShapeEdge23 | kShapeEdge34 | kShapeEdge41);
        entities.AddRecord(slab);
    }
};

// The point is rounded to the nearest pixel and clamped to the frame, so a projection that falls
// outside reads the closest border pixel instead of an invalid colour. On an 800 pixel wide frame,
// x = 812.4 reads column 799.
QColor pixelAt(const QImage &image, const QPointF &p)
{
    return image.pixelColor(std::clamp(int(std::lround(p.x())), 0, image.width() - 1), std::clamp(int(std::lround(p.y())), 0, image.height() - 1));
}

} // namespace

TEST(Navigator, WithoutOpenGLTheShadeButtonShowsTheGraphicsCardBox)
{
    // Either condition is enough to skip, because the box can only be provoked where no context
    // can be created.
    if (onXScreen() || openGlHere())
        GTEST_SKIP() << "this display has OpenGL";
    std::unique_ptr<TFormcad> form(TFormcad::CreateHosted(nullptr, false, 0));
    form->resize(800, 600);
    form->show();
    Drawing d;
    form->Engine().Entities->AddRecord(*d.entities.RecordAt(0));
    ScriptedDialogs dialogs;
    // The answer has to be queued before the click: the box opens and is answered while click() is
    // still running.
    dialogs.expectMessage(platform::dialogs::Abort);
    form->findChild<QToolButton *>(QStringLiteral("Shadebutt"))->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first(), QStringLiteral("Si è verificato un errore sulla scheda grafica.\n"
                                                         "Disattivare o diminuire l acceleratore HARDWARE della scheda grafica"));
    // The failure path must also take back any busy cursor, or the application would keep showing
    // it after the box is closed.
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_THROW(Tformgl probe, ENavigatorGraphics);
    // EXPECT_THROW checks the type alone, so the form is built again to read the text. This block
    // would pass silently if nothing were thrown; the expectation above covers that case.
    try {
        Tformgl probe;
    } catch (const ENavigatorGraphics &e) {
        EXPECT_STREQ(e.what(), "Pixel format not available.");
    }
}

// SetUp only builds the navigator, and a test calls open() when it needs a loaded and visible
// scene. This leaves a test free to load its own entities or to use a second form.
class NavigatorOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so the form stays null, and the test body is not
        // run after a skip.
        if (!onXScreen())
            GTEST_SKIP() << "the rendered navigator needs an X screen (xvfb-run)";
        testsupport::pinPlugin("libGLX_mesa.so.0", "dri/swrast_dri.so");
        form = std::make_unique<Tformgl>();
    }
    void open(const std::vector<TRpoint> &path = {})
    {
        // The navigator's point array counts from 1: element 0 is a filler and the number of
        // vertices is passed apart. Two vertices make three elements and a count of 2, and an
        // empty path still gives a valid pointer with a count of 0.
        std::vector<TRpoint> points(path.size() + 1);
        std::copy(path.begin(), path.end(), points.begin() + 1);
        form->LoadScene(&d.entities, nullptr, d.layers.get(), points.data(), static_cast<int32_t>(path.size()));
        form->resize(800, 600);
        form->show();
        // A frame can be relied on only once the window is exposed. A failed assertion here leaves
        // open() but not the calling test, which goes on to its own checks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        drive = std::make_unique<FormDriver>(form.get());
        // Events run for 50 ms so that the first paint and the focus change are over before a test
        // sends keys or grabs a frame.
        QTest::qWait(50);
    }
    QSpinBox *spin(const char *name) { return drive->find<QSpinBox>(QString::fromLatin1(name)); }

    // Declared before the form so that it is destroyed after it: the form was handed pointers to
    // these entities and layers.
    Drawing d;
    std::unique_ptr<Tformgl> form;
    std::unique_ptr<FormDriver> drive;
};

TEST_F(NavigatorOnScreen, ThePlanViewShowsTheTerrainRampAndTheSlabWhereTheProjectionPutsThem)
{
    open();
    EXPECT_EQ(form->Scene().FaceCount, 2);
    // The plan reset: above the whole plan, looking down at 85 degrees.
    EXPECT_EQ(spin("edit_Alzo")->value(), -85);
    EXPECT_EQ(spin("Edit_angolo_vista")->value(), 60);
    // The expected height lets the plan's diagonal fit the view: half of the 60 degree angle is 30
    // degrees, so 282.84 / tan 30 = 489.90, and adding the slab's height of 260, the top of the
    // drawing, gives 749.90, rounded to 750.
    const double planDiagonal = std::hypot(200, 200);
    EXPECT_EQ(spin("Edit_elevazione")->value(), std::lround(planDiagonal / std::tan(M_PI / 6) + 260));
    // The grabbed image is measured in device pixels, so the projection below uses the frame's own
    // width and height, not those of the widget.
    const QImage frame = form->View()->grabFramebuffer();
    ASSERT_FALSE(frame.isNull());

    // Where a world point falls on the frame, by Qt's own matrices from the camera's fields.
    const TRpoint o = form->Scene().Origin;
    const TNavigatorCamera cam = form->Camera();
    TRpoint eye, target;
    // Eye and target come from the navigator's own function, so they are taken as given; what is
    // checked independently is the projection and the drawing that follow from them.
    CameraEyeTarget(form->Scene(), cam, eye, target);
    QMatrix4x4 projection, view;
    projection.perspective(float(cam.ViewAngle), float(frame.width()) / frame.height(), 1.0f, 100000.0f);
    view.lookAt(QVector3D(eye.x, eye.y, eye.z), QVector3D(target.x, target.y, target.z), QVector3D(0, 0, 1));
    // The scene is shifted by its origin in x and y but not in z, hence the two subtractions.
    // map() divides by w, giving -1..1 on both axes; y is flipped because image rows grow
    // downwards, so ndc (0, 0) is the frame's centre and ndc y = 1 is row 0.
    auto onFrame = [&](double x, double y, double z) {
        const QVector3D ndc = (projection * view).map(QVector3D(float(x - o.x), float(y - o.y), float(z)));
        return QPointF((ndc.x() + 1) / 2 * frame.width(), (1 - ndc.y()) / 2 * frame.height());
    };
    // The terrain: green at the south end, brown towards the north; the slab is red.
    struct Probe {
        // With t = (z - 100) / 100 the ramp gives red 0.5 t and green 0.75 (1 - t) + 0.25. At z =
        // 110, t = 0.1 gives 12 and 235; at z = 190, t = 0.9 gives 114 and 82. Both terrain probes
        // stand at x = 60, away from the slab at 140 to 170.
        double x, y, z;
        int r, g, b;
    } probes[] = {
        {60, 20, 110, int(0.5 * 0.1 * 255), int((0.75 * 0.9 + 0.25) * 255), 0},
        {60, 180, 190, int(0.5 * 0.9 * 255), int((0.75 * 0.1 + 0.25) * 255), 0},
        {155, 55, 260, 255, 0, 0},
    };
    for (const Probe &p : probes) {
        const QColor c = pixelAt(frame, onFrame(p.x, p.y, p.z));
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " -> " << c.red() << "," << c.green() << "," << c.blue());
        // The tolerance of 6 levels absorbs the truncation by int() and the rounding of the point
        // to a whole pixel, which shifts the ramp slightly.
        EXPECT_NEAR(c.red(), p.r, 6);
        EXPECT_NEAR(c.green(), p.g, 6);
        EXPECT_NEAR(c.blue(), p.b, 6);
    }
    // Outside the terrain the dark background.
    const QColor corner = pixelAt(frame, onFrame(-150, -150, 100));
    EXPECT_EQ(corner, QColor(Qt::black));
}

// The steps form one chain, each expected number starting from the state the previous step left,
// so a step cannot be moved or removed without working out the later values again.
TEST_F(NavigatorOnScreen, KeysWheelAndResetsMoveTheCamera)
{
    open();
    FormDriver &f = *drive;
    // The keys below go to the widget with the focus, so this field must have it as soon as the
    // window is open.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("editFocusFrecce"));
    f.pressKey(Qt::Key_Right);
    EXPECT_EQ(spin("Edit_direzione")->value(), 10);
    f.pressKey(Qt::Key_Up);
    EXPECT_EQ(spin("Edit_Traslazione")->value(), 100);
    const TRpoint o = form->Scene().Origin;
    // Direction 0 looks along +y and grows clockwise, so x takes the sine and y the cosine: 100
    // units at 10 degrees move the camera by about 17.36 and 98.48.
    EXPECT_NEAR(form->Camera().X, o.x + 100 * std::sin(10 * M_PI / 180), 1e-3);
    EXPECT_NEAR(form->Camera().Y, o.y + 100 * std::cos(10 * M_PI / 180), 1e-3);
    const int height = spin("Edit_elevazione")->value();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(spin("Edit_elevazione")->value(), height - 100);
    f.click(QStringLiteral("ButtAmplific10"));
    f.pressKey(Qt::Key_Down);
    // The button has cut the step from 100 to 10, so one step back from 100 leaves 90.
    EXPECT_EQ(spin("Edit_Traslazione")->value(), 90);
    f.pressKey(Qt::Key_Plus);
    EXPECT_EQ(spin("edit_Alzo")->value(), -75);
    // The wheel: one step forwards.
    QWidget *view = form->View();
    // An angle delta of 120 is one notch of an ordinary wheel. It counts as one forward step at
    // the current size of 10, which brings the 90 back to 100.
    QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_EQ(spin("Edit_Traslazione")->value(), 100);
    // A drag to the right turns the direction by 90 x move / width.
    const int w = view->width();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // The move goes a ninth of the width, so the turn is 90 / 9 = 10 degrees, from 10 to 20. The
    // event names no button as its cause but reports the left one as held, which is what makes it
    // a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(100 + w / 9.0, 100), view->mapToGlobal(QPointF(100 + w / 9.0, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(100 + w / 9, 100));
    EXPECT_EQ(spin("Edit_direzione")->value(), 20);
    // "PV XYZ": from the south-west, edges on, light off.
    f.click(QStringLiteral("buttVistaXYZ"));
    EXPECT_EQ(spin("Edit_direzione")->value(), -45);
    EXPECT_EQ(spin("edit_Alzo")->value(), -15);
    f.click(QStringLiteral("ButtReset"));
    // The reset brings back the direction, shift and tilt that the window opened with, whatever
    // the keys, wheel and drag did before.
    EXPECT_EQ(spin("Edit_direzione")->value(), 0);
    EXPECT_EQ(spin("Edit_Traslazione")->value(), 0);
    EXPECT_EQ(spin("edit_Alzo")->value(), -85);
}

// The camera's position, read at every key typed in its fields (the navigator needs OpenGL, so
// it stands here beside the other fields of that kind, tests/shell/typed_numbers_test.cpp):
// what is typed stays as typed, and the camera takes the number once it is one.
TEST_F(NavigatorOnScreen, TheCameraPositionTypedKeyByKeyStaysAsTyped)
{
    open();
    FormDriver &f = *drive;
    for (const char *field : {"editXcamera", "editYcamera"}) {
        const QString name = QString::fromLatin1(field);
        for (const char *typed : {"-12.5", ".5", "7"}) {
            f.setText(name, QString());
            EXPECT_EQ(f.text(name), QString()) << field;
            QString keys;
            // Read after the field has been emptied, so the baseline is whatever the camera holds
            // at that moment, not a value assumed by the test.
            double before = name == QLatin1String("editXcamera") ? form->Camera().X : form->Camera().Y;
            for (const char key : std::string(typed)) {
                keys += QChar::fromLatin1(key);
                f.typeKeys(QString(QChar::fromLatin1(key)));
                EXPECT_EQ(f.text(name), keys) << field;
                double v = 0;
                // The same conversion decides what to expect after each key: a prefix it accepts
                // must reach the camera exactly, and one it refuses must leave the last accepted
                // number in place.
                const bool number = foundation::TryTextToFloat(keys, v);
                EXPECT_EQ(name == QLatin1String("editXcamera") ? form->Camera().X : form->Camera().Y, number ? v : before)
                    << field << " after " << keys.toStdString();
                if (number)
                    before = v;
            }
        }
    }
}

TEST_F(NavigatorOnScreen, LightingAndEdgesRebuildTheListAndAFrameIsSavedAsA24BitBitmap)
{
    open();
    EXPECT_EQ(form->Primitives().size(), 6u); // two faces and the slab's four edges
    drive->click(QStringLiteral("butt_mesh"));
    EXPECT_EQ(form->Primitives().size(), 2u); // the two faces alone
    drive->click(QStringLiteral("Butt_luce"));
    // With the edges off the list holds just the two faces, and entry 1 is compared with the
    // slab's plain red, which its first corner must no longer have once the light is on.
    EXPECT_NE(form->Primitives()[1].face.colour[0], (TNavigatorColour{1, 0, 0}));

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // The name is given without an extension; the navigator has to add ".BMP" itself, in capitals.
    dialogs.expectFile(platform::dialogs::Kind::SaveFile, dir.filePath(QStringLiteral("vista")));
    drive->click(QStringLiteral("Butt_SalvaBitmap"));
    const QString saved = dir.filePath(QStringLiteral("vista.BMP"));
    ASSERT_TRUE(QFile::exists(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Thirty bytes are enough to reach offset 28, where a BMP keeps its bits per pixel: 14 bytes
    // of file header, then 14 into the info header.
    const QByteArray head = file.read(30);
    EXPECT_EQ(head.left(2), QByteArray("BM"));
    EXPECT_EQ(quint8(head[28]), 24); // bits per pixel
    const QImage image(saved);
    // The saved picture is one pixel larger than the view each way, so a 640 x 480 view gives a
    // 641 x 481 bitmap.
    EXPECT_EQ(image.width(), form->View()->width() + 1);
    EXPECT_EQ(image.height(), form->View()->height() + 1);
}

TEST_F(NavigatorOnScreen, ThePathFliesFromItsStartToItsEndAndAShortOneIsRefused)
{
    open({{20, 100, 150}, {180, 100, 150}});
    spin("FramesPercorso")->setValue(5);
    drive->click(QStringLiteral("Butt_Run"));
    // Frames 0/5 .. 5/5: the start has no segment of its own, the end is reached exactly.
    ASSERT_EQ(form->PathViews().size(), 5u);
    const TRpoint o = form->Scene().Origin;
    EXPECT_NEAR(form->PathViews().back().first.x, 180 - o.x, 1e-9);
    // The camera flies 50 above the path, and z is not shifted by the origin, so a vertex at 150
    // puts it at 200.
    EXPECT_NEAR(form->PathViews().back().first.z, 150 + 50, 1e-9);
    // The click returns only after the flight is over, which is why the views can be read straight
    // after it.
    EXPECT_FALSE(form->Path().Running);

    Tformgl other;
    // Only the filler element 0, with a count of 0: the refusal must come from the count, not from
    // a null pointer.
    std::vector<TRpoint> none(1);
    other.LoadScene(&d.entities, nullptr, d.layers.get(), none.data(), 0);
    ScriptedDialogs dialogs;
    dialogs.expectMessage();
    FormDriver(&other).click(QStringLiteral("Butt_Run"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first(), QStringLiteral("Nessun percorso selezionato\nImpossibile effettuare la navigazione"));
}

TEST_F(NavigatorOnScreen, ADrawingOfLinesAloneSaysThereIsNothingToRender)
{
    TcadList lines;
    TEntityRecord r;
    r.setType(etLine);
    r.setP2({10, 10, 10});
    lines.AddRecord(r);
    ScriptedDialogs dialogs;
    // Queued before LoadScene because the box opens inside that call; the form is neither shown
    // nor run here.
    dialogs.expectMessage();
    form->LoadScene(&lines, nullptr, d.layers.get(), nullptr, 0);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first(), QStringLiteral("Non ci sono entita 3D\nImpossibile effettuare il rendering"));
    EXPECT_EQ(form->Scene().FaceCount, 0);
}

// In the CAD window's plan view the shade button hands the navigator the vertices of the
// selection as its path (ending the running command without dropping the selection).
TEST_F(NavigatorOnScreen, TheShadeButtonFliesAlongTheLinesSelectedInThePlanView)
{
    std::unique_ptr<TFormcad> cad(TFormcad::CreateHosted(nullptr, false, 0));
    cad->resize(900, 700);
    cad->SetWindowBounds(0, 0, 900, 700);
    cad->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cad.get()));
    (*cad->Engine().Layers)[1].setName(QStringLiteral("Terreno3D"));
    cad->Engine().Entities->AddRecord(*d.entities.RecordAt(0));
    // The two lines share the vertex (100, 100, 150), so the path they make has three vertices,
    // not four.
    ASSERT_TRUE(cad->DrawLine({20, 100, 150}, {100, 100, 150}, 0, true));
    ASSERT_TRUE(cad->DrawLine({100, 100, 150}, {180, 120, 160}, 0, true));
    QTest::mouseClick(cad->findChild<QToolButton *>(QStringLiteral("Zoomex")), Qt::LeftButton);
    // The midpoints of the two lines, away from the shared vertex so that each click picks one
    // line. The height is 0 because the plan view looks straight down. The pixels are worked out
    // after the zoom, which changes the mapping.
    for (const TRpoint &p : {TRpoint{60, 100, 0}, TRpoint{140, 110, 0}}) {
        const QPoint pixel = cad->ViewToPixel(p);
        QTest::mouseMove(cad->Surface(), pixel);
        QTest::mouseClick(cad->Surface(), Qt::LeftButton, Qt::NoModifier, pixel);
    }
    // Element 0 of the selection holds its count.
    ASSERT_EQ(cad->Engine().Selection[0], 2);
    ASSERT_TRUE(cad->findChild<QToolButton *>(QStringLiteral("VistaXYbut"))->isChecked());

    ScriptedDialogs dialogs;
    std::vector<TRpoint> path;
    std::vector<std::pair<TRpoint, TRpoint>> views;
    TRpoint origin{};
    // This runs while the navigator is open in its modal loop. Points, views and origin are copied
    // into the test's locals because the form cannot be relied on once the dialog is rejected.
    dialogs.expectForm(QStringLiteral("formgl"), [&](QDialog &dialog) {
        auto &navigator = dynamic_cast<Tformgl &>(dialog);
        path = navigator.Path().Points;
        origin = navigator.Scene().Origin;
        FormDriver drive(&navigator);
        drive.find<QSpinBox>(QStringLiteral("FramesPercorso"))->setValue(4);
        drive.click(QStringLiteral("Butt_Run"));
        views = navigator.PathViews();
        // Ends the modal loop; without it the click on the shade button below would not return.
        dialog.reject();
    });
    QTest::mouseClick(cad->findChild<QToolButton *>(QStringLiteral("Shadebutt")), Qt::LeftButton);
    ASSERT_TRUE(dialogs.allUsed());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
    ASSERT_EQ(path.size(), 3u);
    EXPECT_NEAR(path[0].x, 20, 1e-9);
    EXPECT_NEAR(path[1].x, 100, 1e-9);
    EXPECT_NEAR(path[2].y, 120, 1e-9);
    // The flight ends over the last vertex, the camera 50 above it.
    ASSERT_FALSE(views.empty());
    EXPECT_NEAR(views.back().first.x, 180 - origin.x, 1e-6);
    EXPECT_NEAR(views.back().first.z, 160 + 50, 1e-6);
}
