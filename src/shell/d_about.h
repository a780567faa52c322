// The about box (also the start-up splash), the program's version texts and the links it opens.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class AboutBox;
}

namespace shell {

class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *owner = nullptr);
    ~TAboutBox() override;

    // The box as the splash: on top, without its button.
    void ShowAsSplash();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void BitBtn1Click();
    void Label1Click();
    void Label2Click();

    std::unique_ptr<Ui::AboutBox> ui;
};

void ShowAboutBox(QWidget *parent = nullptr);

// The maker's site and support address, as the about box shows them.
QString MakerWebAddress();
QString MakerMailAddress();
// The maker's site, opened in the desktop's browser (the program has no browser of its own);
// where the desktop has none, a message over `parent` says so.
void ShowWebPage(QWidget *parent = nullptr);

// One text of the program's version information, set when the program is built: 1 company,
// 2 description, 3 file version, 4 internal name, 5 copyright, 6 trade marks, 7 file name,
// 8 product name, 9 product version, 10 comments; empty for any other index.
QString GetVersionString(int index);

// What OpenLink opens: kind 0 a web address, 1 a new mail to the address about this version
// (its label text), 2 an FTP address.
QString LinkText(const QString &address, int kind, const QString &versionLabel);
// Opens the link with the desktop's handler; where no handler starts, a message over `parent`
// says so and the answer is false.
bool OpenLink(const QString &address, int kind, const QString &versionLabel, QWidget *parent = nullptr);

} // namespace shell
