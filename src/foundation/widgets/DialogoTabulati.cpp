// The listings dialog and the listing format.
#include "foundation/widgets/DialogoTabulati.h"

#include "ui_DialogoTabulati.h"

#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QCoreApplication>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace foundation {

// setupUi has to run first: bindHandlers and FormCreate reach the widgets it creates through ui.
TDialogoTabulati::TDialogoTabulati(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::DialogoTabulati>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogoTabulati::~TDialogoTabulati() = default;

void TDialogoTabulati::StoreDocument(const QString &title, const QStringList &lines)
{
    // RunSaveAction commits its file set only after the lambda returns, so an exception from the
    // archive skips the commit and reaches the caller.
    RunSaveAction([&] { m_archive.StoreDocument(title, lines); });
}

void TDialogoTabulati::DeleteDocument(const QString &title)
{
    RunSaveAction([&] { m_archive.DeleteDocument(title); });
}

void TDialogoTabulati::bindHandlers()
{
    platform::handlers::connectHandler(ui->BUTToK, &QPushButton::clicked, this, &TDialogoTabulati::BUTToKClick);
}

void TDialogoTabulati::FormCreate()
{
    PrepareForm(this);
    QTreeWidgetItem *header = ui->Lista_documenti->headerItem();
    for (int c = 0; c < header->columnCount(); ++c)
        header->setText(c, drawing::TranslateText(header->text(c)));
}

void TDialogoTabulati::BUTToKClick()
{
    accept();
}

void TDialogoTabulati::ShowDocumentList()
{
    QStringList titles;
    GetTitles(titles);
    ui->Lista_documenti->clear();
    for (const QString &title : titles) {
        auto *item = new QTreeWidgetItem(ui->Lista_documenti, QStringList{title});
        // The item can be checked but not edited: LoadCheckedDocuments uses its text as the name
        // of the section to read, and finds the check states in the tree after the dialog has
        // closed.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(0, Qt::Unchecked);
    }
    platform::dialogs::execDialog(*this);
}

void TDialogoTabulati::LoadCheckedDocuments(QTextEdit &edit)
{
    ShowDocumentList();
    edit.clear();
    edit.setFocus();
    QCoreApplication::processEvents();
    QString text;
    OpenArchive();
    try {
        QStringList lines;
        for (int i = 0; i < ui->Lista_documenti->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = ui->Lista_documenti->topLevelItem(i);
            if (item->checkState(0) == Qt::Checked)
                m_archive.Store()->ReadSectionValues(item->text(0), lines);
        }
        for (const QString &line : lines)
            text += line + u'\n';
    } catch (...) {
        // The archive is closed on the error path too. The edit, emptied before the read, gets its
        // text only further down, so a failed read leaves it empty.
        m_archive.CloseArchive();
        throw;
    }
    CloseArchive();
    // A listing read within the store that wrote it holds its lines in one value.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The text goes in before the format: setPlainText replaces the paragraphs, and the format is
    // merged into those that exist at that moment.
    edit.setPlainText(text);
    ApplyListingFormat(edit);
}

void SetListingFormat(QTextBlockFormat &paragraph, QTextCharFormat &text, double dpi)
{
    // A point is 1/72 inch: at 96 dpi the factor is 4/3, so the first tab stop, 70 points, lands
    // at about 93.3 and the last, 70 + 50 * 11 = 620, at about 826.7. The font size stays in
    // points.
    const double toDevice = dpi / 72.0;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(7);
    text.setFont(font);
    QList<QTextOption::Tab> tabs;
    for (int i = 0; i <= 11; ++i)
        tabs.append(QTextOption::Tab((70 + 50 * i) * toDevice, QTextOption::LeftTab));
    paragraph.setTabPositions(tabs);
    paragraph.setAlignment(Qt::AlignLeft);
    paragraph.setTextIndent(5 * toDevice);
}

void ApplyListingFormat(QTextEdit &edit)
{
    QTextBlockFormat paragraph;
    QTextCharFormat text;
    SetListingFormat(paragraph, text, edit.logicalDpiX());
    // A separate cursor selects the whole document, so the user's own cursor and selection in the
    // edit are not moved.
    QTextCursor all(edit.document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(paragraph);
    all.mergeCharFormat(text);
    edit.document()->setDefaultFont(text.font());
    edit.setCurrentCharFormat(text);
    QTextCursor cursor = edit.textCursor();
    cursor.mergeBlockFormat(paragraph);
}

} // namespace foundation
