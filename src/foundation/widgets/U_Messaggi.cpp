// The progress window and the error box.
#include "foundation/widgets/U_Messaggi.h"

#include "ui_U_Messaggi.h"

#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QScreen>
#include <QShowEvent>

namespace foundation {

namespace {
// Shows the progress of long operations and a modal error box. A TProgressWindow creates the
// window and stores it in one static pointer that Form_Messaggi() reads; its destructor puts back
// the pointer it found, so nested operations must end in reverse order. Advance updates the window
// and lets it repaint.
QPointer<TForm_Messaggi> &current()
{
    static QPointer<TForm_Messaggi> window;
    return window;
}
} // namespace

TForm_Messaggi::TForm_Messaggi(QWidget *owner)
    : QWidget(owner ? owner->window() : nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::Form_Messaggi>())
{
    ui->setupUi(this);
    FormCreate();
}

TForm_Messaggi::~TForm_Messaggi() = default;

void TForm_Messaggi::FormCreate()
{
    drawing::TranslateForm(this);
}

void TForm_Messaggi::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimized window is restored;
    // skipping them keeps the window where the user moved it.
    if (event->spontaneous())
        return;
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm_Messaggi::Advance(int position, int maximum, const QString &text)
{
    ui->ProgressBar1->setMaximum(maximum);
    ui->ProgressBar1->setValue(position);
    ui->messaggio->setText(text);
    if (!isVisible())
        show();
    // A long computation keeps the event loop from running, so the window repaints here; other
    // pending handlers may run inside this call too.
    QCoreApplication::processEvents();
}

// The callback captures this, so it must not be called after the window is gone.
std::function<void(int, int, const QString &)> TForm_Messaggi::Callback()
{
    return [this](int position, int maximum, const QString &text) { Advance(position, maximum, text); };
}

TForm_Messaggi *Form_Messaggi()
{
    return current();
}

TProgressWindow::TProgressWindow(QWidget *owner)
    : m_window(new TForm_Messaggi(owner)), m_previous(current())
{
    // m_previous was filled in the initializer list, before this line replaces the current window.
    current() = m_window;
}

TProgressWindow::~TProgressWindow()
{
    current() = m_previous;
    delete m_window.data();
}

void ShowErrorMessage(const QString &text)
{
    QCoreApplication::processEvents();
    platform::dialogs::messageBox(QApplication::activeWindow(), text, QString(), platform::dialogs::Icon::Critical,
                                  platform::dialogs::Ok);
    QCoreApplication::processEvents();
}

} // namespace foundation
