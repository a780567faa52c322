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
    connect(ui->Esci1, &QAction::triggered, this, &Tmainform::Esci1Click);
}

void Tmainform::Esci1Click()
{
    close();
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
