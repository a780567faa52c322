// The progress window of the engine's long operations: a phase, an information line and a bar
// that the engine writes while it works.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoMessaggi;
}

namespace kelvast {

struct TProgressSink;

class TDialogoMessaggi : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoMessaggi(QWidget *owner = nullptr);
    ~TDialogoMessaggi() override;

    void SetPhase(const QString &text);
    void SetInformation(const QString &text);
    void SetRange(int32_t low, int32_t high);
    void SetPosition(int32_t value);
    QString Phase() const;
    QString Information() const;
    int32_t Position() const;
    int32_t Maximum() const;
    // Lets pending events through so that the window repaints.
    void UpdateDisplay();
    // The engine's view of this window.
    TProgressSink Sink();

private:
    std::unique_ptr<Ui::DialogoMessaggi> ui;
};

} // namespace kelvast
