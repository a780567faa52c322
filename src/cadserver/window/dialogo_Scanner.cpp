/*
 * Runs a modal window that lets the user pick an image source and fills the caller's picture from
 * it. AcquireScannerImage builds the dialog, hands it the target and reports success from two
 * facts together: the window was accepted and an image had arrived. Opening the window opens the
 * source manager, and each acquisition first passes through the source list before the scanners
 * module is started. The scanners module holds the source state, so FormDestroy unwinds it both on
 * the exit button and in the destructor.
 */
#include "cadserver/window/dialogo_Scanner.h"

#include "ui_dialogo_Scanner.h"

#include "cadserver/engine/Scanners.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace kelvast {

using drawing::TranslateText;

namespace {

// The list of sources the library knows, the current one selected: the index chosen, or -1
// when the user cancels.
int chooseScannerSource(QWidget *owner, const QStringList &sources, int current)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("DialogoSorgenti"));
    dialog.setWindowTitle(TranslateText(QStringLiteral("Scegli sorgente")));
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("ListaSorgenti"));
    list->addItems(sources);
    if (current >= 0)
        list->setCurrentRow(current);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setText(TranslateText(QStringLiteral("Annulla")));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click accepts at once, by which time the clicked row is the current one.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return -1;
    // With no row selected this is -1, which callers receive just like a cancel.
    return list->currentRow();
}

} // namespace

TDialogoScanner::TDialogoScanner(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::DialogoScanner>())
{
    ui->setupUi(this);
    bindHandlers();
    drawing::TranslateForm(this);
    FormCreate();
}

TDialogoScanner::~TDialogoScanner()
{
    FormDestroy();
}

void TDialogoScanner::bindHandlers()
{
    using platform::handlers::connectHandler;
    connectHandler(ui->Butt_acquisici, &QToolButton::clicked, this, &TDialogoScanner::Butt_acquisiciClick);
    connectHandler(ui->Butt_seleziona, &QToolButton::clicked, this, &TDialogoScanner::Butt_selezionaClick);
    connectHandler(ui->Butt_esci, &QToolButton::clicked, this, &TDialogoScanner::Butt_esciClick);
}

void TDialogoScanner::FormCreate()
{
    // A library that cannot be loaded or started is said by the button that opened the window.
    scanners::OpenSourceManager();
}

void TDialogoScanner::Butt_selezionaClick()
{
    scanners::SelectSource([this](const QStringList &s, int current) { return chooseScannerSource(this, s, current); });
}

void TDialogoScanner::Butt_acquisiciClick()
{
    // The source is asked for before each acquisition; cancelling the list does not by itself stop
    // the acquisition below.
    Butt_selezionaClick();
    // The flag is set and not cleared again, so a later failed attempt keeps the success of an
    // earlier one.
    if (m_target && scanners::StartAcquire(*m_target))
        m_acquired = true;
}

void TDialogoScanner::Butt_esciClick()
{
    // The destructor calls FormDestroy again, so it must bear being run twice.
    FormDestroy();
    accept();
}

void TDialogoScanner::FormDestroy() noexcept
{
    // Whatever state a failure left: the source stopped and closed, the manager closed.
    try {
        // The order matters: a source is disabled before it is closed, and closed before its
        // manager.
        if (scanners::SourceEnabled())
            scanners::DisableSource();
        if (scanners::SourceOpen())
            scanners::CloseSource();
        scanners::CloseSourceManager();
    } catch (const ETwainError &) {
    }
}

bool AcquireScannerImage(QImage *graphic)
{
    if (!graphic)
        return false;
    TDialogoScanner dialog(nullptr);
    dialog.SetTarget(graphic);
    const bool ok = platform::dialogs::execDialog(dialog) == QDialog::Accepted;
    return ok && dialog.Acquired();
}

} // namespace kelvast
