/*
 * Shows a cad scene in a modal OpenGL window where the user moves a camera by fields, keys, mouse,
 * wheel or along a path. The scene is measured first, then turned into a list of faces and lines,
 * which the view compiles into one display list; camera moves replay that list without rebuilding
 * it. The dialog's fields hold nearly all the camera state: a key, a drag or a menu item changes a
 * field, its signal leads to UpdateCamera, and that hands eye and target to the view. Programmatic
 * changes go through setCameraFields, which silences those signals until all fields agree. A path
 * run bypasses the fields and feeds the view directly, pumping events so that it can be stopped.
 */
#include "cadserver/window/U_formGL.h"

#include "ui_U_formGL.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/core/automation.h"
#include "platform/core/textfile.h"
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace kelvast {

using drawing::TranslateText;

namespace {

// Clipping distances from the eye for gluPerspective: what lies nearer than 1 or farther than
// 100000 scene units is cut off. The near one must stay above zero, and lowering it costs depth
// precision over the whole range.
constexpr double kNear = 1.0;
constexpr double kFar = 100000.0;
// The keyboard's plus and minus keys as the window's key codes name them.
constexpr int kPlusKeyCode = 187;
constexpr int kMinusKeyCode = 189;

// One format serves both the probe and the widget, so the probe tests what the view will ask for.
// The drawing relies on display lists, glBegin and the matrix stacks, which a core profile does
// not have; hence version 2.1 and the compatibility profile.
QSurfaceFormat navigatorFormat()
{
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setDepthBufferSize(24);
    f.setStencilBufferSize(1);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return f;
}

// Whether this display can give the navigator a depth-buffered OpenGL context.
bool openGlAvailable()
{
    QOpenGLContext probe;
    probe.setFormat(navigatorFormat());
    if (!probe.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(probe.format());
    surface.create();
    if (!surface.isValid() || !probe.makeCurrent(&surface))
        return false;
    // After create() the context reports the format it was granted, which may differ from the 24
    // bits requested, so this tests the real depth buffer.
    const bool depth = probe.format().depthBufferSize() > 0;
    probe.doneCurrent();
    return depth;
}

void vertex(const TRpoint &p)
{
    glVertex3d(p.x, p.y, p.z);
}

// Plus and equals give one code, minus and underscore the other, so the keys work with or without
// Shift on layouts that pair them. Other keys keep their Qt code, which is why focusKeyPress can
// mix both kinds in one switch.
int keyCode(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return kPlusKeyCode;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return kMinusKeyCode;
    default:
        return event->key();
    }
}

} // namespace

// --- the OpenGL surface ----------------------------------------------------------------------

TNavigatorView::TNavigatorView(QWidget *parent) : QOpenGLWidget(parent)
{
    setObjectName(QStringLiteral("NavigatorView"));
    setFormat(navigatorFormat());
    // The view takes no focus, so the arrow keys go on reaching editFocusFrecce, where the
    // dialog's event filter reads them. Without tracking, moves arrive just while a button is
    // held.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
}

// A display list belongs to its context, so the context must be current to delete it. context() is
// null when the widget never got a surface, and then there is nothing to free.
TNavigatorView::~TNavigatorView()
{
    if (m_listReady && context()) {
        makeCurrent();
        glDeleteLists(1, 1);
        doneCurrent();
    }
}

// Called by Qt with the context already current, so the pending primitives can be compiled here
// without makeCurrent. With GL_LEQUAL a fragment drawn later at equal depth replaces the earlier
// one. The polygon offset is just set here; the display list itself enables it for the faces.
void TNavigatorView::initializeGL()
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glPolygonOffset(1, 2);
    glShadeModel(GL_SMOOTH);
    if (m_havePending)
        compile();
}

// Accepts primitives at any time. Before the surface exists it keeps a copy, and a second call
// then replaces the first, so initializeGL compiles the latest set. Later calls compile at once
// and ask for a repaint.
void TNavigatorView::BuildDisplayList(const std::vector<TNavigatorPrimitive> &primitives)
{
    if (!context() || !context()->isValid()) {
        // Compiled once the surface exists.
        m_pending = primitives;
        m_havePending = true;
        return;
    }
    makeCurrent();
    compile(primitives);
    doneCurrent();
    update();
}

// Compiles the stored copy and then gives its memory back; clear() alone would keep the capacity
// allocated.
void TNavigatorView::compile()
{
    compile(m_pending);
    m_pending.clear();
    m_pending.shrink_to_fit();
    m_havePending = false;
}

// Needs a current context. The list number is fixed at 1, so the old list is deleted before the
// new one is recorded, and paintGL and the destructor use the same number.
void TNavigatorView::compile(const std::vector<TNavigatorPrimitive> &primitives)
{
    if (glIsList(1))
        glDeleteLists(1, 1);
    glNewList(1, GL_COMPILE);
    // All faces in one triangle batch (a four-corner face as the fan 0-1-2, 0-2-3 that a polygon
    // is drawn as), then all lines in one batch: one begin/end per primitive made a frame of
    // 50,000 terrain faces cost a draw call each. Faces keep their order among themselves; the
    // offset that pushes them back keeps every line in front of the face it lies on, whichever
    // comes first.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glBegin(GL_TRIANGLES);
    for (const TNavigatorPrimitive &prim : primitives) {
        if (!prim.isFace)
            continue;
        const TNavigatorFace &f = prim.face;
        glNormal3d(f.normal.x, f.normal.y, f.normal.z);
        // Three corners pass once and give the triangle 0, 1, 2; four pass twice and add 0, 2, 3;
        // fewer than three give nothing. The fan covers a face correctly if it is convex.
        for (int k = 1; k + 1 < f.count; ++k)
            for (const int corner : {0, k, k + 1}) {
                // OpenGL attaches the current colour to the next vertex, so the colour has to come
                // first. Smooth shading then blends the corner colours across the triangle.
                glColor4f(f.colour[corner].r, f.colour[corner].g, f.colour[corner].b, 1);
                vertex(f.p[corner]);
            }
    }
    glEnd();
    glColor4f(0, 0, 0, 1);
    glBegin(GL_LINES);
    for (const TNavigatorPrimitive &prim : primitives) {
        if (prim.isFace)
            continue;
        vertex(prim.line.a);
        vertex(prim.line.b);
    }
    glEnd();
    glEndList();
    m_listReady = true;
}

// Stores the camera without repainting: callers follow it with update(). Eye and target are in the
// scene's own coordinates, that is, relative to its Origin, as RunPath has to arrange for path
// points.
void TNavigatorView::SetCamera(const TRpoint &eye, const TRpoint &target, double viewAngle)
{
    m_eye = eye;
    m_target = target;
    m_viewAngle = viewAngle;
}

// Redraws from the stored camera and the compiled list alone. The up direction is the z axis, so
// the line from eye to target must not run parallel to z, or gluLookAt has no sideways direction
// to compute.
void TNavigatorView::paintGL()
{
    glClearColor(m_grey, m_grey, m_grey, 1);
    glClearDepth(1);
    glClearStencil(0);
    glClearAccum(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The viewport counts physical pixels while width() and height() are logical: 800 wide at a
    // ratio of 1.5 gives 1200. The height is held at 1 or more because the aspect ratio divides by
    // it.
    const double ratio = devicePixelRatio();
    const int w = static_cast<int>(width() * ratio), h = std::max(1, static_cast<int>(height() * ratio));
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(m_viewAngle, static_cast<double>(w) / h, kNear, kFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(m_eye.x, m_eye.y, m_eye.z, m_target.x, m_target.y, m_target.z, 0, 0, 1);
    if (m_listReady)
        glCallList(1);
}

// --- the window --------------------------------------------------------------------------------

Tformgl::Tformgl(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::formgl>())
{
    // Tested before any widget is built: the exception leaves the constructor and passes through
    // ShowNavigator3D, which restores the cursor and throws it on to its caller.
    if (!openGlAvailable())
        throw ENavigatorGraphics("Pixel format not available.");
    ui->setupUi(this);
    m_menuBar = new QMenuBar(this);
    QMenu *files = m_menuBar->addMenu(QStringLiteral("Files"));
    files->addAction(ui->Chiudi1);
    QMenu *options = m_menuBar->addMenu(QStringLiteral("Opzioni"));
    options->addAction(ui->SfondoScuro1);
    QMenu *windows = m_menuBar->addMenu(QStringLiteral("Finestre"));
    windows->addActions({ui->Visualizza1, ui->Nascondi1});
    m_menuBar->addAction(ui->Aiuto1);
    layout()->setMenuBar(m_menuBar);
    m_popup = new QMenu(this);
    m_popup->addActions({ui->x11, ui->x101, ui->x1001, ui->x10001});
    m_popup->addSeparator();
    m_popup->addActions({ui->PVXY1, ui->PVXYZ1});
    m_popup->addSeparator();
    m_popup->addActions({ui->Cameraorizzontale1, ui->Cameraingiu1, ui->Camerainsu1, ui->CameraZoomPiu1, ui->CameraZoomMeno1});
    m_view = new TNavigatorView(ui->PanelGL);
    ui->PanelGL->layout()->addWidget(m_view);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view must exist by now, since bindHandlers connects to it and installs the event filter
    // on it. FormCreate comes last because it works on the finished set of widgets.
    bindHandlers();
    FormCreate();
}

// Defined here because deleting the ui object needs the complete Ui::formgl type, which
// ui_U_formGL.h supplies.
Tformgl::~Tformgl() = default;

// Connects widgets to methods; several controls share one route. Light and mesh buttons go through
// the render button because both choices are built into the display list. The light position
// fields get no handler, so a new position takes effect at the next build.
void Tformgl::bindHandlers()
{
    connect(ui->butt_Run_Render, &QToolButton::clicked, this, [this] { BuildDisplayList(); });
    connect(ui->Butt_luce, &QToolButton::clicked, this, [this] { ui->butt_Run_Render->click(); });
    connect(ui->butt_mesh, &QToolButton::clicked, this, [this] { ui->butt_Run_Render->click(); });
    connect(ui->Butt_SalvaBitmap, &QToolButton::clicked, this, [this] { Butt_SalvaBitmapClick(); });
    connect(ui->Butt_aiuto, &QToolButton::clicked, this, [this] { Butt_aiutoClick(); });
    connect(ui->Aiuto1, &QAction::triggered, this, [this] { Butt_aiutoClick(); });
    connect(ui->Butt_Run, &QToolButton::clicked, this, [this] { RunPath(); });
    connect(ui->Butt_Stop, &QToolButton::clicked, this, [this] {
        m_path.Running = false;
        setCursor(Qt::ArrowCursor);
    });
    for (QSpinBox *field : {ui->AlzoPercorso, ui->QuotaPercorso, ui->AzimutPercorso, ui->FramesPercorso})
        connect(field, &QSpinBox::valueChanged, this, [this] { pathFieldsChanged(); });
    connect(ui->Edit_Traslazione, &QSpinBox::valueChanged, this, [this] { Edit_TraslazioneChange(); });
    connect(ui->Edit_direzione, &QSpinBox::valueChanged, this, [this] { Edit_TraslazioneChange(); });
    for (QSpinBox *field : {ui->Edit_angolo_vista, ui->edit_Alzo, ui->Edit_elevazione})
        connect(field, &QSpinBox::valueChanged, this, [this] { editXcameraChange(); });
    // textEdited reports typing by the user and not a text set by the program, so code that fills
    // these fields has to call editXcameraChange itself, as Edit_TraslazioneChange does.
    for (foundation::TRedit *field : {ui->editXcamera, ui->editYcamera})
        connect(field, &QLineEdit::textEdited, this, [this] { editXcameraChange(); });
    auto *steps = new QButtonGroup(this);
    steps->setExclusive(true);
    const std::pair<QToolButton *, int> stepButtons[] = {
        {ui->ButtAmplific1, 1}, {ui->ButtAmplific10, 10}, {ui->ButtAmplific100, 100}, {ui->ButtAmplific1000, 1000}};
    for (const auto &entry : stepButtons) {
        const int step = entry.second;
        steps->addButton(entry.first);
        connect(entry.first, &QToolButton::clicked, this, [this, step] { stepClick(step); });
    }
    const std::pair<QAction *, QToolButton *> stepItems[] = {
        {ui->x11, ui->ButtAmplific1}, {ui->x101, ui->ButtAmplific10}, {ui->x1001, ui->ButtAmplific100}, {ui->x10001, ui->ButtAmplific1000}};
    for (const auto &entry : stepItems)
        connect(entry.first, &QAction::triggered, this, [b = entry.second] {
            b->setChecked(true);
            b->click();
        });
    // The array is captured by copy: it is local to this method, while the lambda runs each time
    // the menu opens. The menu ticks are taken from the buttons, which hold the chosen step.
    connect(m_popup, &QMenu::aboutToShow, this, [stepItems] {
        for (const auto &[item, button] : stepItems)
            item->setChecked(button->isChecked());
    });
    connect(ui->ButtReset, &QToolButton::clicked, this, [this] { ResetPlanView(); });
    connect(ui->PVXY1, &QAction::triggered, this, [this] { ResetPlanView(); });
    connect(ui->buttVistaXYZ, &QToolButton::clicked, this, [this] { AxonometricView(1, true, false); });
    connect(ui->PVXYZ1, &QAction::triggered, this, [this] { AxonometricView(1, true, false); });
    connect(ui->Cameraorizzontale1, &QAction::triggered, this, [this] { ui->edit_Alzo->setValue(0); });
    connect(ui->Cameraingiu1, &QAction::triggered, this, [this] { changeBy(ui->edit_Alzo, -15); });
    connect(ui->Camerainsu1, &QAction::triggered, this, [this] { changeBy(ui->edit_Alzo, 15); });
    connect(ui->CameraZoomPiu1, &QAction::triggered, this, [this] { changeBy(ui->Edit_angolo_vista, -15); });
    connect(ui->CameraZoomMeno1, &QAction::triggered, this, [this] { changeBy(ui->Edit_angolo_vista, 15); });
    connect(ui->SfondoScuro1, &QAction::triggered, this, [this] { SfondoScuro1Click(); });
    connect(ui->Visualizza1, &QAction::triggered, this, [this] {
        ui->ToolBarRendering->show();
        ui->ToolBarPercorso->show();
    });
    connect(ui->Nascondi1, &QAction::triggered, this, [this] {
        ui->ToolBarRendering->hide();
        ui->ToolBarPercorso->hide();
    });
    connect(ui->Chiudi1, &QAction::triggered, this, [this] { done(1); });
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) { m_popup->popup(m_view->mapToGlobal(at)); });
    m_view->installEventFilter(this);
    ui->editFocusFrecce->installEventFilter(this);
}

// setupUi gave the path fields their values before the handlers were connected, so no signal has
// reached m_path; pathFieldsChanged copies them once by hand. The grey level 0 goes with the black
// style sheet, and SfondoScuro1Click likewise changes the two together.
void Tformgl::FormCreate()
{
    drawing::TranslateForm(this);
    m_grey = 0;
    setStyleSheet(QStringLiteral("Tformgl { background: black; }"));
    stepClick(100);
    pathFieldsChanged();
}

// Changes the field and nothing else: the camera follows through valueChanged. A field already at
// its limit keeps its value, sends no signal and leaves the view as it was.
void Tformgl::changeBy(QSpinBox *field, int delta)
{
    field->setValue(field->value() + delta); // the field's range clamps
}

void Tformgl::stepClick(int step)
{
    ui->Edit_Traslazione->setSingleStep(step);
    ui->Edit_elevazione->setSingleStep(step);
}

void Tformgl::pathFieldsChanged()
{
    m_path.Height = ui->QuotaPercorso->value();
    m_path.Elevation = ui->AlzoPercorso->value();
    m_path.Azimuth = ui->AzimutPercorso->value();
    m_path.Frames = ui->FramesPercorso->value();
}

// Keeps the entity, background and layer pointers without copying what they point to; every later
// BuildDisplayList reads them, so they must outlive the form. The path points are copied instead,
// and added to those already present.
void Tformgl::LoadScene(const TcadList *entities, const TcadList *dxfBackground, const TLayerTable *layers, const TRpoint *pathPoints,
                        int32_t pathCount)
{
    m_entities = entities;
    m_background = dxfBackground;
    m_layers = layers;
    // The path array counts from 1: for pathCount 3 it reads elements 1, 2 and 3, and element 0 is
    // left unread. A null array gives no points.
    for (int32_t i = 1; pathPoints && i <= pathCount; ++i)
        m_path.Points.push_back(pathPoints[i]);
    ComputeScene();
}

void Tformgl::ComputeScene()
{
    if (!m_scene.Measure(m_entities, m_background, m_layers)) {
        platform::dialogs::showError(this, TranslateText(QStringLiteral("Non ci sono entita 3D")) + u'\n' +
                                               TranslateText(QStringLiteral("Impossibile effettuare il rendering")));
        return;
    }
    ResetPlanView();
}

// Gathers the camera from the fields. Mind the names: Elevation comes from edit_Alzo, whereas
// Edit_elevazione feeds Height by way of m_cameraHeight.
TNavigatorCamera Tformgl::Camera() const
{
    TNavigatorCamera c;
    c.X = ui->editXcamera->Getvalore();
    c.Y = ui->editYcamera->Getvalore();
    c.Height = m_cameraHeight;
    c.Translation = ui->Edit_Traslazione->value();
    c.Direction = ui->Edit_direzione->value();
    c.Elevation = ui->edit_Alzo->value();
    c.ViewAngle = ui->Edit_angolo_vista->value();
    c.LightX = ui->editXluce->Getvalore();
    c.LightY = ui->editYluce->Getvalore();
    c.LightZ = ui->editZluce->Getvalore();
    return c;
}

// Writes a whole camera into the fields as one change. With signals on, setting the translation or
// direction would run Edit_TraslazioneChange and place x and y anew from a half-filled set of
// fields. The single editXcameraChange at the end, after the guard is lifted, moves the view.
void Tformgl::setCameraFields(const TNavigatorCamera &c)
{
    m_settingFields = true;
    for (QSpinBox *field : {ui->Edit_Traslazione, ui->Edit_direzione, ui->edit_Alzo, ui->Edit_angolo_vista, ui->Edit_elevazione})
        field->blockSignals(true);
    // The casts cut toward zero, so 1250.9 becomes 1250, while the height is rounded, so 12.6
    // becomes 13. Each spin box then clamps to its own range.
    ui->Edit_Traslazione->setValue(static_cast<int>(c.Translation));
    ui->Edit_direzione->setValue(static_cast<int>(c.Direction));
    ui->edit_Alzo->setValue(static_cast<int>(c.Elevation));
    ui->Edit_angolo_vista->setValue(static_cast<int>(c.ViewAngle));
    ui->Edit_elevazione->setValue(static_cast<int>(std::nearbyint(c.Height)));
    for (QSpinBox *field : {ui->Edit_Traslazione, ui->Edit_direzione, ui->edit_Alzo, ui->Edit_angolo_vista, ui->Edit_elevazione})
        field->blockSignals(false);
    ui->editXcamera->Setvalore(c.X);
    ui->editYcamera->Setvalore(c.Y);
    ui->editXluce->Setvalore(c.LightX);
    ui->editYluce->Setvalore(c.LightY);
    ui->editZluce->Setvalore(c.LightZ);
    m_cameraHeight = c.Height;
    m_settingFields = false;
    editXcameraChange();
}

// Starts from the current fields, so whatever the free function leaves alone keeps its value. The
// kelvast:: prefix is needed: the bare name would find this method instead.
void Tformgl::ResetPlanView()
{
    TNavigatorCamera c = Camera();
    kelvast::ResetPlanView(m_scene, c);
    setCameraFields(c);
}

// Moves the camera, and rebuilds the list just when light is wanted or edges are not. With edges
// on and light off, as the toolbar button and menu item ask, the two option buttons and the
// existing list stay as they are.
void Tformgl::AxonometricView(int32_t viewKind, bool edges, bool light)
{
    TNavigatorCamera c = Camera();
    kelvast::AxonometricView(m_scene, viewKind, c);
    setCameraFields(c);
    if (light || !edges) {
        // setChecked does not emit clicked, so the handlers that rebuild on a click do not run
        // here; the list is rebuilt once, below, after both buttons are set.
        ui->Butt_luce->setChecked(light);
        ui->butt_mesh->setChecked(edges);
        BuildDisplayList();
    }
}

// Rebuilds the primitives from the entities with the present light, mesh and position settings,
// passes them to the view and refreshes the camera. Needed when the content changes; for a camera
// move UpdateCamera is enough.
void Tformgl::BuildDisplayList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets pending repaints through before the long work, but holds back mouse and keyboard input,
    // so no click can start a second build inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const TRpoint light{ui->editXluce->Getvalore(), ui->editYluce->Getvalore(), ui->editZluce->Getvalore()};
    m_primitives = m_scene.Build(m_entities, m_background, m_layers, ui->Butt_luce->isChecked(), light, ui->butt_mesh->isChecked());
    m_view->BuildDisplayList(m_primitives);
    QApplication::restoreOverrideCursor();
    UpdateCamera();
}

// Translation and direction are relative to the scene: PlaceAlongDirection turns them into a
// camera position, whose x and y are written to their fields before the view is refreshed. Typing
// x or y does not work backwards to these two fields.
void Tformgl::Edit_TraslazioneChange()
{
    if (m_settingFields)
        return;
    TNavigatorCamera c = Camera();
    PlaceAlongDirection(m_scene, c);
    ui->editXcamera->Setvalore(c.X);
    ui->editYcamera->Setvalore(c.Y);
    editXcameraChange();
}

// The height is taken from the spin box, so it is a whole number within that field's range.
void Tformgl::editXcameraChange()
{
    if (m_settingFields)
        return;
    m_cameraHeight = ui->Edit_elevazione->value();
    UpdateCamera();
}

void Tformgl::UpdateCamera()
{
    TRpoint eye, target;
    CameraEyeTarget(m_scene, Camera(), eye, target);
    m_view->SetCamera(eye, target, ui->Edit_angolo_vista->value());
    m_view->SetBackground(m_grey);
    m_view->update();
}

void Tformgl::SfondoScuro1Click()
{
    const bool dark = ui->SfondoScuro1->isChecked();
    m_grey = dark ? 0.0f : 1.0f;
    setStyleSheet(dark ? QStringLiteral("Tformgl { background: black; }") : QStringLiteral("Tformgl { background: white; }"));
    UpdateCamera();
}

void Tformgl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs at each show event. The focus goes to editFocusFrecce so that the arrow keys steer from the
// start, and the click builds the list.
void Tformgl::FormShow()
{
    ui->editFocusFrecce->setFocus();
    ui->butt_Run_Render->click();
}

void Tformgl::closeEvent(QCloseEvent *event)
{
    if (m_path.Running) {
        // The run lets messages through: the close takes effect once it has stopped.
        m_path.Running = false;
        // Ignoring the event keeps the dialog open for now; the zero timer asks again from the
        // event loop, when Running is already false and the normal close goes ahead.
        event->ignore();
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    QDialog::closeEvent(event);
}

void Tformgl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    focusKeyPress(event);
}

// Receives events of two widgets. Keys for editFocusFrecce and wheel turns over the view are
// consumed; mouse presses, moves and releases are acted on and then passed on to the normal
// handling.
bool Tformgl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->editFocusFrecce && event->type() == QEvent::KeyPress) {
        focusKeyPress(static_cast<QKeyEvent *>(event));
        return true; // every key is the navigator's
    }
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_lastMouse = static_cast<QMouseEvent *>(event)->position().toPoint();
            ui->editFocusFrecce->setFocus();
            break;
        case QEvent::MouseMove:
            mouseMoved(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseButtonRelease:
            m_view->unsetCursor();
            break;
        case QEvent::Wheel:
            wheelTurned(static_cast<QWheelEvent *>(event));
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Left and right turn, up and down travel, or with Shift change the height, and plus and minus
// tilt. Each moves by the field's single step, so stepClick sets the travel and height steps here
// too. Shift matters to up and down alone, so a plus typed with Shift still tilts.
void Tformgl::focusKeyPress(QKeyEvent *event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    QSpinBox *upDown = shift ? ui->Edit_elevazione : ui->Edit_Traslazione;
    switch (keyCode(event)) {
    case Qt::Key_Left:
        changeBy(ui->Edit_direzione, -ui->Edit_direzione->singleStep());
        break;
    case Qt::Key_Right:
        changeBy(ui->Edit_direzione, ui->Edit_direzione->singleStep());
        break;
    case Qt::Key_Up:
        changeBy(upDown, upDown->singleStep());
        break;
    case Qt::Key_Down:
        changeBy(upDown, -upDown->singleStep());
        break;
    case kPlusKeyCode:
        changeBy(ui->edit_Alzo, ui->edit_Alzo->singleStep());
        break;
    case kMinusKeyCode:
        changeBy(ui->edit_Alzo, -ui->edit_Alzo->singleStep());
        break;
    default:
        break;
    }
}

// A drag counts once it passes 1% of the view's size; until then m_lastMouse stays put, so slow
// movements add up instead of being lost. Sideways movement is tested first and wins over vertical
// movement in the same event.
void Tformgl::mouseMoved(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->position().toPoint();
    const int w = std::max(1, m_view->width()), h = std::max(1, m_view->height());
    const int dx = at.x() - m_lastMouse.x();
    const int up = m_lastMouse.y() - at.y();
    bool changed = false;
    if (std::abs(dx) > 0.01 * w) {
        m_view->setCursor(Qt::SizeHorCursor);
        // The full width of the view stands for 90 units of direction. At 1200 pixels the
        // threshold is 12: a drag of 20 gives 1.5, rounded to 2. Just past the threshold the
        // result is about 0.9, which rounds to 1, so an accepted drag does not come out as zero.
        changeBy(ui->Edit_direzione, static_cast<int>(std::nearbyint(90.0 * dx / w)));
        changed = true;
    } else if (std::abs(up) > 0.01 * h) {
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        QSpinBox *field = shift ? ui->Edit_elevazione : ui->Edit_Traslazione;
        m_view->setCursor(shift ? Qt::UpArrowCursor : Qt::SizeVerCursor);
        // Vertical drags go by one single step per accepted event, whatever the distance; upward
        // is positive because up was computed against the downward y of the screen.
        changeBy(field, up > 0 ? field->singleStep() : -field->singleStep());
        changed = true;
    }
    if (changed)
        m_lastMouse = at;
    UpdateCamera();
}

void Tformgl::wheelTurned(QWheelEvent *event)
{
    const int step = ui->Edit_Traslazione->singleStep();
    changeBy(ui->Edit_Traslazione, event->angleDelta().y() > 0 ? step : -step);
}

// Plays the path inside this call, one view per fraction, and repeats while Flag_ripeti is ticked.
// Stop and close work by clearing Running, which they can do just because events are processed in
// the loop. The view stays at the last path position until the next UpdateCamera.
void Tformgl::RunPath()
{
    if (m_path.Count() < 2) {
        platform::dialogs::showError(this, TranslateText(QStringLiteral("Nessun percorso selezionato")) + u'\n' +
                                               TranslateText(QStringLiteral("Impossibile effettuare la navigazione")));
        return;
    }
    setCursor(Qt::WaitCursor);
    m_path.ComputeLength();
    m_path.Running = true;
    pathFieldsChanged();
    m_pathViews.clear();
    const TRpoint o = m_scene.Origin;
    do {
        // The frame count is read as each pass begins, so a change made during a pass applies to
        // the next one, if the run repeats.
        for (double t : TpercorsoVista::PassFractions(m_path.Frames)) {
            if (!m_path.Running)
                break;
            TRpoint eye, target;
            if (!m_path.CameraAt(t, eye, target))
                continue;
            // Path points are in drawing coordinates and the view works from the scene's origin:
            // with an origin x of 1000, an eye at 1200 becomes 200.
            eye = {eye.x - o.x, eye.y - o.y, eye.z - o.z};
            target = {target.x - o.x, target.y - o.y, target.z - o.z};
            m_pathViews.emplace_back(eye, target);
            m_view->SetCamera(eye, target, ui->Edit_angolo_vista->value());
            m_view->update();
            QCoreApplication::processEvents();
        }
    } while (ui->Flag_ripeti->isChecked() && m_path.Running);
    unsetCursor();
    m_path.Running = false;
}

void Tformgl::Butt_SalvaBitmapClick()
{
    QString name = platform::dialogs::saveFileName(this, QString(), QString(), QStringLiteral("Bitmap (*.bmp)"));
    if (name.isEmpty())
        return;
    // The name gets an extension just when it has none: pianta becomes pianta.BMP, while pianta.v2
    // stays as typed. The content is a bitmap in either case, since save() is told the format.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".BMP");
    const QImage frame = m_view->grabFramebuffer().convertToFormat(QImage::Format_RGB888);
    // The picture is one pixel wider and taller than the frame: 800 by 600 gives 801 by 601, with
    // the last column and row left black.
    QImage picture(frame.width() + 1, frame.height() + 1, QImage::Format_RGB888);
    picture.fill(Qt::black);
    {
        // The block ends the painter before the picture is saved; an image should not be read
        // while a painter is still active on it.
        QPainter painter(&picture);
        painter.drawImage(0, 0, frame);
    }
    // Written whole or not at all, as every file of the program: an earlier picture of that name
    // stays until the new one is complete.
    QByteArray bytes;
    // The bitmap is encoded in memory first, so a failed encoding is reported before the target
    // file is touched.
    QBuffer buffer(&bytes);
    QString error;
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "BMP"))
        platform::dialogs::showError(this, TranslateText(QStringLiteral("Impossibile scrivere il file: ")) + QDir::toNativeSeparators(name));
    else if (!platform::writeFileAtomic(name, bytes, &error))
        platform::dialogs::showError(this, error);
}

void Tformgl::Butt_aiutoClick()
{
    // The help file is looked for beside the module that holds ShowNavigator3D, found by the
    // function's address, so the current directory plays no part. The message also appears when
    // the file exists but the system cannot open it.
    const QString library = platform::modulePathOf(reinterpret_cast<const void *>(&ShowNavigator3D));
    const QString help = QDir(QFileInfo(library).absolutePath()).filePath(QStringLiteral("plotra.HLP"));
    if (!QFileInfo::exists(help) || !QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
        platform::dialogs::showError(this, TranslateText(QStringLiteral("Nome File non corretto o inesistente")) + QStringLiteral(" : ") +
                                               QDir::toNativeSeparators(help));
}

// Builds the form, loads the scene, sets the opening view and runs the dialog. With viewKind 0 or
// below the plan view set while loading stays. The pointers are used by the form as long as it
// lives, so the caller must keep them valid until this returns.
void ShowNavigator3D(const TcadList *entities, const TcadList *dxfBackground, const TLayerTable *layers, const TRpoint *pathPoints,
                     int32_t pathCount, int32_t viewKind, bool edges, bool light, QWidget *owner)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<Tformgl> form;
    try {
        form = std::make_unique<Tformgl>(owner);
        form->setObjectName(QStringLiteral("formgl"));
        form->LoadScene(entities, dxfBackground, layers, pathPoints, pathCount);
        if (viewKind > 0)
            form->AxonometricView(viewKind, edges, light);
    } catch (...) {
        // Override cursors form a stack, so each set needs its restore on this way out too, or the
        // wait cursor would stay over the whole application.
        QApplication::restoreOverrideCursor();
        throw;
    }
    // Restored before the dialog runs; otherwise the wait cursor would cover the navigator and
    // hide the cursors that dragging sets on the view.
    QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    form->setWindowState(Qt::WindowMaximized);
    platform::dialogs::execDialog(*form);
}

} // namespace kelvast
