// The file finder.
#include "shell/d_TrovaFile.h"

#include "ui_d_TrovaFile.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "shell/FileSearch.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

namespace shell {

using drawing::TranslateText;
namespace handlers = platform::handlers;

// The widgets are the only state here: the root box and the mask field feed Search, its list feeds
// Selected, and EsciClick turns the selection into the dialog's answer. setupUi must come first,
// since the other two steps use the widgets it creates.
TDialogoTrovaFile::TDialogoTrovaFile(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::DialogoTrovaFile>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoTrovaFile::~TDialogoTrovaFile() = default;

void TDialogoTrovaFile::bindHandlers()
{
    handlers::connectHandler(ui->ToolTrova, &QToolButton::clicked, this, &TDialogoTrovaFile::TrovaClick);
    handlers::connectHandler(ui->ToolEsci, &QToolButton::clicked, this, &TDialogoTrovaFile::EsciClick);
    handlers::connectHandler(ui->NomeMAschera, &QLineEdit::returnPressed, this, &TDialogoTrovaFile::TrovaClick);
    handlers::connectHandler(ui->listafile, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) { EsciClick(); });
    // Enter on the list has no binding above; eventFilter sees the key before the list does.
    ui->listafile->installEventFilter(this);
}

void TDialogoTrovaFile::FormCreate()
{
    drawing::TranslateForm(this);
    ui->DriveComboBox1->addItems(SearchRoots());
    // findText gives -1 when the home folder is not itself one of the roots; max then picks entry
    // 0.
    ui->DriveComboBox1->setCurrentIndex(std::max(0, static_cast<int>(ui->DriveComboBox1->findText(QDir::homePath()))));
}

bool TDialogoTrovaFile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->listafile && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            handlers::guarded(this, [this] { EsciClick(); });
            // Consumed here, so the same key press does not go on to the list or the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A hidden mask field still holds the text, and TrovaClick reads it from there.
void TDialogoTrovaFile::SetMask(const QString &mask, bool fixed)
{
    ui->NomeMAschera->setText(mask);
    ui->LabelNome->setVisible(!fixed);
    ui->NomeMAschera->setVisible(!fixed);
}

QString TDialogoTrovaFile::Selected() const
{
    // The current row may be unselected, so both are tested before its text counts as a choice.
    const QListWidgetItem *item = ui->listafile->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void TDialogoTrovaFile::Search(const QString &root, const QString &mask)
{
    ui->StatusBar1->showMessage(TranslateText(QStringLiteral("RICERCA IN CORSO")));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ui->listafile->clear();
    TFileSearchResult found;
    try {
        // The callback lets the window repaint during a long search; user input stays queued, so
        // no click can start a second search inside this one.
        found = SearchFiles(root, mask, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    } catch (...) {
        // Override cursors stack: the one set above needs its restore on the throwing path too.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    ui->listafile->addItems(found.files);
    ui->StatusBar1->showMessage(TranslateText(QStringLiteral("Trovati ")) + QString::number(found.files.size())
                                + TranslateText(QStringLiteral(" files in ")) + QString::number(found.folders)
                                + TranslateText(QStringLiteral(" directories")));
}

void TDialogoTrovaFile::TrovaClick()
{
    Search(ui->DriveComboBox1->currentText(), ui->NomeMAschera->text());
}

void TDialogoTrovaFile::EsciClick()
{
    // No selection, or a file gone since the search, ends as a cancel.
    if (QFileInfo(Selected()).isFile())
        accept();
    else
        reject();
}

QString FindFile(const QString &mask, bool fixed, QWidget *parent)
{
    TDialogoTrovaFile finder(parent);
    finder.SetMask(mask, fixed);
    if (platform::dialogs::execDialog(finder) == QDialog::Accepted)
        return finder.Selected();
    return QString();
}

} // namespace shell
