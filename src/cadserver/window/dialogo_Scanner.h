// The scanner window: choose a source and acquire pictures from it into the caller's picture.
#pragma once

#include <QDialog>
#include <QImage>
#include <memory>

namespace Ui {
class DialogoScanner;
}

namespace kelvast {

class TDialogoScanner : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoScanner(QWidget *owner);
    ~TDialogoScanner() override;

    // The picture that receives the acquired image.
    void SetTarget(QImage *graphic) { m_target = graphic; }
    // True once an image reached the picture.
    bool Acquired() const { return m_acquired; }

    void Butt_selezionaClick();
    void Butt_acquisiciClick();
    void Butt_esciClick();

private:
    void bindHandlers();
    void FormCreate();
    void FormDestroy() noexcept;

    std::unique_ptr<Ui::DialogoScanner> ui;
    QImage *m_target = nullptr;
    bool m_acquired = false;
};

// Acquires an image from a scanner or camera into graphic through the scanner window. True only
// when the window was closed with "Chiudi" after an image arrived; nothing for no graphic.
bool AcquireScannerImage(QImage *graphic);

} // namespace kelvast
