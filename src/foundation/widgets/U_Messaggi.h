// The progress window of long operations, and the error box every editor uses.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class Form_Messaggi;
}

namespace foundation {

class TForm_Messaggi : public QWidget
{
    Q_OBJECT

public:
    // A tool window above the owner's window (so above the window that holds the owner when
    // the owner is placed inside another one), without close buttons, centred on the screen.
    explicit TForm_Messaggi(QWidget *owner = nullptr);
    ~TForm_Messaggi() override;

    // Sets the bar and the text, shows the window and lets pending events through.
    void Advance(int position, int maximum, const QString &text);
    // The progress callback long computations take (position, maximum, text).
    std::function<void(int, int, const QString &)> Callback();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();

    std::unique_ptr<Ui::Form_Messaggi> ui;
};

// The progress window of the operation running now, null when none runs.
TForm_Messaggi *Form_Messaggi();

// Holds the progress window for the length of one operation: creates it with the form as
// owner, makes it the current one and releases it at the end, also when the operation raises.
class TProgressWindow
{
public:
    explicit TProgressWindow(QWidget *owner);
    ~TProgressWindow();
    TProgressWindow(const TProgressWindow &) = delete;
    TProgressWindow &operator=(const TProgressWindow &) = delete;

    TForm_Messaggi *operator->() const { return m_window; }
    TForm_Messaggi *get() const { return m_window; }

private:
    // The owner's window deletes its children: the progress window may go first.
    QPointer<TForm_Messaggi> m_window;
    QPointer<TForm_Messaggi> m_previous;
};

// Lets pending events through, shows the text in a modal error box with an OK button, and lets
// pending events through again.
void ShowErrorMessage(const QString &text);

} // namespace foundation
