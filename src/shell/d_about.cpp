// The about box.
#include "shell/d_about.h"

#include "ui_d_about.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

#ifndef TVX_VERSION
// Fallback for a build that passes no TVX_VERSION; the guard lets a value given on the compiler's
// command line win. GetVersionString hands this text out for 3 and 9.
#define TVX_VERSION ""
#endif

namespace shell {

namespace handlers = platform::handlers;

TAboutBox::TAboutBox(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::AboutBox>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    bindHandlers();
    FormCreate();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::bindHandlers()
{
    handlers::connectHandler(ui->BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    // Clicks on the labels come in through eventFilter, which tells the two apart by the watched
    // pointer.
    ui->Label1->installEventFilter(this);
    ui->Label2->installEventFilter(this);
}

void TAboutBox::FormCreate()
{
    drawing::TranslateForm(this);
    // Set after TranslateForm, so the translation pass cannot alter the version or the addresses.
    ui->Versione->setText(QStringLiteral("Ver: ") + GetVersionString(3));
    ui->Label1->setText(MakerWebAddress());
    ui->Label2->setText(MakerMailAddress());
}

// show returns at once, so the box has to outlive this call while the caller goes on. Changing a
// window flag hides a window already on screen, which is why show comes last.
void TAboutBox::ShowAsSplash()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    ui->BitBtn1->hide();
    show();
}

// Acts when the left button is released and still passes the event on, so the labels keep their
// normal handling.
bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == ui->Label1)
            handlers::guarded(this, [this] { Label1Click(); });
        else if (watched == ui->Label2)
            handlers::guarded(this, [this] { Label2Click(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::BitBtn1Click()
{
    accept();
}

void TAboutBox::Label1Click()
{
    // The link is the label's text as displayed. The version text has no effect for kind 0; only
    // the mail subject of kind 1 uses it.
    OpenLink(ui->Label1->text(), 0, ui->Versione->text(), this);
}

void TAboutBox::Label2Click()
{
    OpenLink(ui->Label2->text(), 1, ui->Versione->text(), this);
}

void ShowAboutBox(QWidget *parent)
{
    TAboutBox box(parent);
    platform::dialogs::execDialog(box);
}

QString MakerWebAddress()
{
    return QStringLiteral("www.nrp.example");
}

QString MakerMailAddress()
{
    return QStringLiteral("assistenza@nrp.example");
}

void ShowWebPage(QWidget *parent)
{
    // Pending events such as repaints run before the desktop is asked to open the page; user input
    // stays queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    OpenLink(MakerWebAddress(), 0, QString(), parent);
}

QString GetVersionString(int index)
{
    const QString version = QStringLiteral(TVX_VERSION);
    switch (index) {
    case 1: return QStringLiteral("N.R.P. s.r.l.");
    case 2: return QStringLiteral("Viatrix");
    case 3: return version;
    case 4: return QStringLiteral("terravox");
    case 5: return QStringLiteral("N.R.P. s.r.l.");
    case 6: return QString();
    case 7: return QStringLiteral("terravox");
    case 8: return QStringLiteral("Viatrix");
    case 9: return version;
    case 10: return QString();
    default: return QString();
    }
}

// The scheme is put in front here, so the address must come without one. An unlisted kind gives an
// empty text, which OpenLink answers with false and no message.
QString LinkText(const QString &address, int kind, const QString &versionLabel)
{
    switch (kind) {
    case 0: return QStringLiteral("http://") + address;
    case 1:
        return QStringLiteral("mailto:") + address + QStringLiteral("?Subject=Assistenza: Viatrix; ") + versionLabel + QStringLiteral(" ; ")
               + QStringLiteral("&body=Scrivi ma non modificare l") + QLatin1Char('"') + QStringLiteral(" OGGETTO") + QStringLiteral("&CC=&BCC=");
    case 2: return QStringLiteral("ftp://") + address;
    default: return QString();
    }
}

bool OpenLink(const QString &address, int kind, const QString &versionLabel, QWidget *parent)
{
    const QString text = LinkText(address, kind, versionLabel);
    if (text.isEmpty())
        return false;
    // TolerantMode matters for the mail link, whose subject and body contain raw spaces and a
    // quotation mark.
    if (QDesktopServices::openUrl(QUrl(text, QUrl::TolerantMode)))
        return true;
    platform::dialogs::showError(parent, drawing::TranslateText(QStringLiteral("Nessun programma del desktop può aprire l'indirizzo"))
                                             + QStringLiteral(" : ") + text);
    return false;
}

} // namespace shell
