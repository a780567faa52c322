// The 3D navigator: the drawing's 3D faces shaded, with hidden surfaces, in a modal OpenGL
// window. The camera moves by its fields, the arrow keys, mouse drags and the wheel, and can fly
// along the vertices selected in the CAD window. The window only reads the drawing.
#pragma once

#include "cadserver/engine/Navigator3D.h"

#include <QDialog>
#include <QOpenGLWidget>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Ui {
class formgl;
}

class QMenu;
class QMenuBar;
class QSpinBox;

namespace kelvast {

// Raised when no OpenGL context with a depth buffer can be made.
class ENavigatorGraphics : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The OpenGL surface: display list 1 holds the scene; painting looks from the eye to the
// target and calls the list.
class TNavigatorView : public QOpenGLWidget
{
public:
    explicit TNavigatorView(QWidget *parent);
    ~TNavigatorView() override;

    // Compiles the primitives into display list 1 (replacing it).
    void BuildDisplayList(const std::vector<TNavigatorPrimitive> &primitives);
    bool ListReady() const { return m_listReady; }
    void SetCamera(const TRpoint &eye, const TRpoint &target, double viewAngle);
    void SetBackground(float grey) { m_grey = grey; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void compile();
    void compile(const std::vector<TNavigatorPrimitive> &primitives);
    std::vector<TNavigatorPrimitive> m_pending;
    bool m_havePending = false;
    bool m_listReady = false;
    TRpoint m_eye{0, 0, 1}, m_target{};
    double m_viewAngle = 60;
    float m_grey = 0;
};

class Tformgl : public QDialog
{
    Q_OBJECT

public:
    // Raises ENavigatorGraphics ("Pixel format not available.") without a usable OpenGL.
    explicit Tformgl(QWidget *owner = nullptr);
    ~Tformgl() override;

    void LoadScene(const TcadList *entities, const TcadList *dxfBackground, const TLayerTable *layers, const TRpoint *pathPoints,
                   int32_t pathCount);
    void AxonometricView(int32_t viewKind, bool edges, bool light);
    void ResetPlanView();
    void ComputeScene();
    void BuildDisplayList();
    void RunPath();

    const TNavigatorScene &Scene() const { return m_scene; }
    const TpercorsoVista &Path() const { return m_path; }
    TNavigatorCamera Camera() const;
    TNavigatorView *View() const { return m_view; }
    // What the last BuildDisplayList compiled.
    const std::vector<TNavigatorPrimitive> &Primitives() const { return m_primitives; }
    // The frames the last path run showed (eye and target, scene coordinates).
    const std::vector<std::pair<TRpoint, TRpoint>> &PathViews() const { return m_pathViews; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormShow();
    void UpdateCamera();
    void setCameraFields(const TNavigatorCamera &camera);
    void Edit_TraslazioneChange();
    void editXcameraChange();
    void stepClick(int step);
    void focusKeyPress(QKeyEvent *event);
    void mouseMoved(QMouseEvent *event);
    void wheelTurned(QWheelEvent *event);
    void Butt_SalvaBitmapClick();
    void Butt_aiutoClick();
    void SfondoScuro1Click();
    void pathFieldsChanged();
    void changeBy(QSpinBox *field, int delta);

    std::unique_ptr<Ui::formgl> ui;
    TNavigatorView *m_view = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_popup = nullptr;
    float m_grey = 0;
    const TcadList *m_entities = nullptr;
    const TcadList *m_background = nullptr;
    const TLayerTable *m_layers = nullptr;
    TNavigatorScene m_scene;
    TpercorsoVista m_path;
    std::vector<TNavigatorPrimitive> m_primitives;
    std::vector<std::pair<TRpoint, TRpoint>> m_pathViews;
    double m_cameraHeight = 0;
    QPoint m_lastMouse;
    bool m_settingFields = false;
};

// Opens the navigator modally on the drawing: the selected vertices are the camera path;
// viewKind > 0 starts from an axonometric view with the given edges and light.
void ShowNavigator3D(const TcadList *entities, const TcadList *dxfBackground, const TLayerTable *layers, const TRpoint *pathPoints,
                     int32_t pathCount, int32_t viewKind, bool edges, bool light, QWidget *owner = nullptr);

} // namespace kelvast
