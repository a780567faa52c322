// The file finder: searches a volume for files matching a mask and returns the one chosen.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class DialogoTrovaFile;
}

namespace shell {

class TDialogoTrovaFile : public QDialog
{
    Q_OBJECT

public:
    explicit TDialogoTrovaFile(QWidget *owner = nullptr);
    ~TDialogoTrovaFile() override;

    // With fixed set the mask cannot be changed (its label and field are hidden).
    void SetMask(const QString &mask, bool fixed);
    QString Selected() const;
    // Searches the root for the mask and fills the result list and the status line.
    void Search(const QString &root, const QString &mask);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void TrovaClick();
    void EsciClick();

    std::unique_ptr<Ui::DialogoTrovaFile> ui;
};

// Runs the finder; the chosen existing file, or an empty text.
QString FindFile(const QString &mask, bool fixed, QWidget *parent = nullptr);

} // namespace shell
