// What the CAD window's modeless tool dialogs (hatch, rectangular and polar array) share: the
// engine they work on, the window's exit action and point requests, and the way they go away.
// Such a dialog stays open while the user works in the drawing; it hides while the window takes
// the points it asked for and shows itself again when they are in the engine's input buffer.
#pragma once

#include <QDialog>
#include <functional>

namespace kelvast {

class Tcadeng;

class TToolDialog : public QDialog
{
    Q_OBJECT

public:
    using TAction = std::function<void()>;
    // Asks the window for points; `done` runs once they are in the engine's input buffer.
    using TPointRequest = std::function<void(const TAction &done)>;
    struct THooks {
        TAction exit; // run when the user closes the dialog without its work (the window's abort)
        TPointRequest getPoint, getPoints, getSegment, getBox;
    };

    // The engine is not owned; it outlives the dialog.
    void Init(Tcadeng &engine, const THooks &hooks);
    // Runs once, when the dialog goes by any way (OK, Annulla, closing, a release by the window).
    TAction OnRelease;
    // Hides the dialog and frees it once the running handler has returned; no hook but
    // OnRelease runs.
    void Release();
    bool Released() const { return m_released; }

protected:
    explicit TToolDialog(QWidget *owner);
    // Hides the dialog and asks for points; `arrived` runs with the dialog shown again. Nothing
    // comes back when the window dropped the request (an abort releases the dialog too).
    void requestPoints(const TPointRequest &request, const TAction &arrived);
    // "Annulla", Esc and the close box: the dialog goes, then the exit hook runs.
    void Cancel();
    void reject() override;

    Tcadeng *m_engine = nullptr;
    THooks m_hooks;

private:
    bool m_released = false;
};

} // namespace kelvast
