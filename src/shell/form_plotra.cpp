// The CAD host window.
#include "shell/form_plotra.h"

#include "ui_form_plotra.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_utility.h"
#include "platform/core/classregistry.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/winmsg.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QCoreApplication>
#include <QtDebug>

namespace shell {

using drawing::TranslateText;
using platform::OleCheck;

TFormPlotra::TServerFactory &TFormPlotra::ServerFactory()
{
    static TServerFactory factory = [](platform::TComPtr<kelvast::IComKelvast> &out, QString *error) {
        return platform::createInstance(kelvast::CLSID_ComKelvast, out, error, QString::fromLatin1(kelvast::kKelvastModuleName));
    };
    return factory;
}

TFormPlotra::TFormPlotra(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::FormPlotra>())
{
    ui->setupUi(this);
}

TFormPlotra::~TFormPlotra()
{
    // The last release destroys the server's window, which is a child of this one: it must go
    // while this window still exists.
    m_cad.reset();
}

bool TFormPlotra::FormCreate()
{
    m_cadWindow = -1;
    setWindowTitle(QStringLiteral("VIATRIX  2026"));
    const QString ending = TranslateText(QStringLiteral("il programma verra terminato !!!!! "));
    const QString missing = TranslateText(QStringLiteral("Attenzione manca Plotra o non e installato correttamente, ")) + ending
                            + TranslateText(QStringLiteral(" Assicurarsi che Plotra sia installato avviandolo dal menu avvio di Windows  "));
    QString why;
    const int32_t created = ServerFactory()(m_cad, &why);
    if (platform::failed(created) || !m_cad) {
        qWarning() << "CAD server not created:" << why;
        m_cad.reset();
        platform::dialogs::showError(this, missing);
        return false;
    }
    const QString old = TranslateText(QStringLiteral("Attenzione versione di Plotra non aggiornata , ")) + ending
                        + TranslateText(QStringLiteral(" Installa la versione corrente di Plotra.  "));
    int32_t version = 0;
    if (platform::failed(m_cad->Versione_OleI(&version)) || platform::failed(m_cad->Versione_OleI(&version))
        || version < kelvast::kInterfaceVersion) {
        m_cad.reset();
        platform::dialogs::showError(this, old);
        return false;
    }
    kelvast::THwnd window = -1;
    OleCheck(m_cad->init_Cadform(platform::winmsg::handleOf(this), false, &window), QStringLiteral("init_Cadform"));
    m_cadWindow = window;
    OleCheck(m_cad->mostra(), QStringLiteral("mostra"));
    OleCheck(m_cad->set_handle_Mouse(0, 0), QStringLiteral("set_handle_Mouse"));
    OleCheck(m_cad->set_salto_riga_formule(QString(QChar(13))), QStringLiteral("set_salto_riga_formule"));
    const QString symbols = platform::changeFileExt(platform::executablePath(), QStringLiteral(".SIM"));
    // The symbol library is a convenience of the drawing commands: the program runs without it.
    if (const int32_t hr = m_cad->apri_file_simboli(symbols); platform::failed(hr))
        qWarning() << "symbol library" << symbols << "not opened:" << platform::statusText(hr);
    OleCheck(m_cad->SetModoInsertDXF2D(false), QStringLiteral("SetModoInsertDXF2D"));
    // The structural program's data folder, named among the outside programs, goes to the
    // window as the structural program itself would hand it over.
    if (const QString structural = drawing::StructuralDataFolderSetting(); !structural.isEmpty())
        OleCheck(m_cad->Oleset_dir_VXK(structural, QString()), QStringLiteral("Oleset_dir_VXK"));
    FormResize();
    return true;
}

void TFormPlotra::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (QWidget *frame = parentWidget(); frame && frame->isWindow() == false)
        frame->showMinimized();
    else
        showMinimized();
}

void TFormPlotra::paintEvent(QPaintEvent *event)
{
    // The document frame paints a title bar under a maximised window while it is resized; no
    // part of it may show through the server's window. Filled here rather than declared opaque:
    // an opaque host is skipped with its children when the frame is restored from an icon.
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
}

void TFormPlotra::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The server lets the pending layout requests of every window through when it is sized. Run
    // inside this resize, which the document frame makes in the middle of maximising or
    // restoring itself, that let the frame lay itself out as a restored window: it kept room for
    // a caption and border (24 and 4 pixels) under the menu bar until its next layout, which the
    // pointer's first pass over the drawing brought, and the whole window jumped. The server's
    // window is sized once the frame is done, the resizes of one pass as one.
    if (m_resizePending)
        return;
    m_resizePending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_resizePending = false;
        FormResize();
    }, Qt::QueuedConnection);
}

void TFormPlotra::FormResize()
{
    // No pending messages are let through here: a resize arrives in the middle of a layout pass
    // (a tool bar shown or hidden), and running queued work then destroys objects that pass is
    // still using. The server's window is repainted by the normal event loop after the resize.
    if (m_cadWindow > 0 && m_cad) {
        const int32_t hr = m_cad->ModificaDimFormCad(0, 0, width(), height());
        if (platform::failed(hr))
            qWarning() << "CAD window not resized:" << platform::statusText(hr);
    }
}

} // namespace shell
