// The main window: settings, translation and shut-down of the main program.
#include "shell/mainunit.h"

#include "ui_mainunit.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/U_Stato_form.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "shell/form_plotra.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QtDebug>

namespace shell {

Tmainform::Tmainform(QWidget *owner)
    : QMainWindow(owner), ui(std::make_unique<Ui::mainform>())
{
    ui->setupUi(this);
    setCentralWidget(ui->ClientArea);
    setWindowTitle(QApplication::applicationDisplayName());

    // A settings file that cannot be read leaves the defaults: the program still starts.
    try {
        foundation::LoadSettings();
    } catch (const foundation::ETerravox &e) {
        reportError(e.message());
    }
    m_fixedFileMenuCount = static_cast<int>(ui->File1->actions().size());
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);

    // Without a translator or its dictionary the window keeps its Italian texts.
    QString why;
    m_translated = drawing::InitTranslator(platform::executablePath(), false, &why);
    if (m_translated) {
        m_qtTranslator = std::make_unique<drawing::TNRPQtTranslator>();
        QCoreApplication::installTranslator(m_qtTranslator.get());
        try {
            drawing::TranslateForm(this);
        } catch (const std::exception &e) {
            qWarning() << "translation of the main window stopped:" << e.what();
        }
    } else if (!why.isEmpty()) {
        qWarning() << "texts stay in Italian:" << why;
    }
    bindHandlers();
    // The one-shot idle handler: the event loop runs it once the window is up.
    QTimer::singleShot(0, this, &Tmainform::FirstIdle);
}

Tmainform::~Tmainform()
{
    FormClose();
    m_cad.reset();
    // The host releases the server (and with it the server's window) while it still exists.
    delete m_cadHost.data();
}

void Tmainform::FirstIdle()
{
    if (m_firstIdleDone)
        return;
    m_firstIdleDone = true;
    if (!CreateChildForms()) {
        // Nothing is saved: the program ends at once.
        m_closed = true;
        QCoreApplication::exit(1);
        return;
    }
}

bool Tmainform::CreateChildForms()
{
    setWindowTitle(QStringLiteral("VIATRIX  2026"));
    m_cadHost = CreateCadHost();
    if (!m_cadHost)
        return false;
    m_cad = m_cadHost->Cad();
    m_projectOpen = false;
    m_baseName.clear();
    return true;
}

TFormPlotra *Tmainform::CreateCadHost()
{
    auto *host = new TFormPlotra();
    QMdiSubWindow *sub = ui->ClientArea->addSubWindow(host);
    // The host only minimises when closed; it goes with the main window.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWindowTitle(host->windowTitle());
    sub->showMaximized();
    bool bound = false;
    try {
        bound = host->FormCreate();
    } catch (const platform::EOleSysError &e) {
        reportError(e.message());
    }
    if (!bound) {
        ui->ClientArea->removeSubWindow(host);
        delete host;
        delete sub;
        return nullptr;
    }
    sub->setWindowTitle(host->windowTitle());
    return host;
}

void Tmainform::bindHandlers()
{
    connectMenu(ui->menu_esci, &Tmainform::menu_esciClick);
    connectMenu(ui->Strumenti1, &Tmainform::Strumenti1Click);
    connectMenu(ui->Nuova1, &Tmainform::Nuova1Click);
    connectMenu(ui->Disponiorizzontali1, &Tmainform::Disponiorizzontali1Click);
    connectMenu(ui->Disponi1, &Tmainform::Disponi1Click);
    connectMenu(ui->Editor1, &Tmainform::Editor1Click);
}

void Tmainform::connectMenu(QAction *item, void (Tmainform::*handler)())
{
    connect(item, &QAction::triggered, this, [this, handler] {
        try {
            (this->*handler)();
        } catch (const foundation::ETerravox &e) {
            qWarning().noquote() << e.message();
            reportError(e.message());
        } catch (const platform::EOleSysError &e) {
            qWarning().noquote() << e.message();
            reportError(e.message());
        } catch (const std::exception &e) {
            qWarning() << e.what();
            reportError(QString::fromLocal8Bit(e.what()));
        }
    });
}

void Tmainform::menu_esciClick()
{
    close();
}

void Tmainform::Nuova1Click()
{
    // The editors keep drawing into the first CAD host window.
    CreateCadHost();
}

void Tmainform::Disponiorizzontali1Click()
{
    TileChildWindows(Qt::Horizontal);
}

void Tmainform::Disponi1Click()
{
    TileChildWindows(Qt::Vertical);
}

void Tmainform::TileChildWindows(Qt::Orientation orientation)
{
    QMdiArea *area = ui->ClientArea;
    const QList<QMdiSubWindow *> windows = area->subWindowList(QMdiArea::CreationOrder);
    QList<QMdiSubWindow *> shown;
    for (QMdiSubWindow *sub : windows) {
        // A CAD host window is never lost: closed (minimised) or hidden, it comes back here.
        if (!sub->isVisible() && !qobject_cast<TFormPlotra *>(sub->widget()))
            continue;
        sub->showNormal();
        shown.append(sub);
    }
    if (shown.isEmpty())
        return;
    const QRect all = area->viewport()->rect();
    const int n = static_cast<int>(shown.size());
    for (int i = 0; i < n; ++i) {
        QRect r;
        if (orientation == Qt::Horizontal) {
            const int top = all.height() * i / n;
            r = QRect(0, top, all.width(), all.height() * (i + 1) / n - top);
        } else {
            const int left = all.width() * i / n;
            r = QRect(left, 0, all.width() * (i + 1) / n - left, all.height());
        }
        shown[i]->setGeometry(r);
    }
    area->setActiveSubWindow(shown.first());
}

void Tmainform::Strumenti1Click()
{
    // The tool bars and their list are not built yet.
    notAvailable();
}

void Tmainform::Editor1Click()
{
    // The text window is not built yet.
    notAvailable();
}

void Tmainform::notAvailable()
{
    platform::dialogs::showMessage(this, drawing::TranslateText(QStringLiteral("Funzione non disponibile in questa versione")));
}

void Tmainform::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void Tmainform::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_qtTranslator)
        QCoreApplication::removeTranslator(m_qtTranslator.get());
    try {
        drawing::DoneTranslator();
    } catch (const std::exception &e) {
        qWarning() << "closing the translator:" << e.what();
    }
    try {
        foundation::SaveSettings();
    } catch (const foundation::ETerravox &e) {
        reportError(e.message());
    }
}

void Tmainform::reportError(const QString &message)
{
    platform::dialogs::showError(this, message);
}

} // namespace shell
