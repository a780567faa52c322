// The drawings list: which plan layers the main window draws, kept for the whole run.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class DialogoTraccDisegni;
}
class QListWidget;

namespace shell {

// The program-wide switch of the background plan: the first entry of the drawings list. New
// drawings start from the project's own drawing while it is on (foundation's ProjectDisFileName).
extern bool BackgroundPlanOn;
void SetBackgroundPlanOn(bool on);

class TDialogoTraccDisegni : public QDialog
{
    Q_OBJECT

public:
    using TDrawCallback = std::function<void(QListWidget *choices)>;

    explicit TDialogoTraccDisegni(QWidget *owner = nullptr);
    ~TDialogoTraccDisegni() override;

    void SetCallback(TDrawCallback callback) { m_callback = std::move(callback); }
    QListWidget *Choices() const;

    // Runs the drawing callback with the check list (nothing while none is set).
    void RunDrawing();
    // Unticks every entry but the first.
    void ClearChoices();
    // Draws with the current choices, the dialog shown but not usable meanwhile.
    void DrawUnattended();

private:
    void bindHandlers();
    void FormCreate();
    void Flags_scelteClickCheck();

    std::unique_ptr<Ui::DialogoTraccDisegni> ui;
    TDrawCallback m_callback;
};

} // namespace shell
