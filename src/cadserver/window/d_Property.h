// The property form: a dockable window holding only the entity property panel.
#pragma once

#include <QDockWidget>
#include <memory>

namespace Ui {
class TFormPropierty;
}

namespace kelvast {

class TFramePropEntita;

class TFormPropierty : public QDockWidget
{
    Q_OBJECT

public:
    explicit TFormPropierty(QWidget *parent = nullptr);
    ~TFormPropierty() override;

    TFramePropEntita *FramePropEntita1() const;
    // The colour the aerial thumbnail leaves out (the drawing's background).
    int32_t TransparentColour = 0;

signals:
    // The user closed the form with its title bar's button.
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::TFormPropierty> ui;
};

} // namespace kelvast
