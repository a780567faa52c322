/*
 * A rich-text editor window: it opens, edits, saves and prints RTF or plain text, and works out a
 * formula selected in the text. The constructor builds the form, then connects the signals, then
 * creates the parser, combo boxes and status panels those handlers use. State hangs on the
 * editor's one document, its modified flag and m_fileName, where the name "Untitled" stands for a
 * text with no file yet. Whatever would replace or close the user's text passes through
 * QueryKeepUserText first. Cursor and selection changes lead to SelectionChange, which copies the
 * format at the cursor to the tool bar, ruler and status bar, while the buttons and ruler handles
 * write formats back to the document.
 */
#include "shell/REMain.h"

#include "ui_REMain.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/GridEditor.h"
#include "platform/core/textfile.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/printing.h"
#include "shell/Parser10.h"
#include "shell/RtfFormat.h"
#include "shell/TextPrint.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QKeyEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <cmath>

namespace shell {

using drawing::TranslateText;
using platform::handlers::connectHandler;

namespace {

// Doubles as the mark of a text that has no file: FileSave compares m_fileName with it and goes to
// FileSaveAs, and the print code names the job and picks the folder by it.
const QString kUntitled = QStringLiteral("Untitled");
// Label and pattern pairs split by "|". FileOpen passes this form as it is; FileSaveAs first turns
// it into entries joined by ";;".
const QString kFilter = QStringLiteral("Rich Text Files (*.RTF)|*.RTF|Text Files (*.TXT)|*.TXT");
// The editor holds at most this many characters.
constexpr int kMaxCharacters = 10000000;

} // namespace

// The order matters: bindHandlers needs the widgets setupUi makes, and FormCreate ends with
// SelectionChange, which needs both those and the combo boxes and panels it has just created.
TRtfMainForm::TRtfMainForm(QWidget *owner) : QMainWindow(owner), ui(std::make_unique<Ui::RtfMainForm>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defined here, where ui_REMain.h is included, so that the unique_ptr deletes a complete
// Ui::RtfMainForm.
TRtfMainForm::~TRtfMainForm() = default;

QTextEdit *TRtfMainForm::Editor() const
{
    return ui->Editor;
}

void TRtfMainForm::bindHandlers()
{
    connectHandler(ui->FileNew, &QAction::triggered, this, &TRtfMainForm::FileNew);
    connectHandler(ui->FileOpen, &QAction::triggered, this, &TRtfMainForm::FileOpen);
    connectHandler(ui->FileSave, &QAction::triggered, this, &TRtfMainForm::FileSave);
    connectHandler(ui->FileSaveAs, &QAction::triggered, this, &TRtfMainForm::FileSaveAs);
    connectHandler(ui->FilePrint, &QAction::triggered, this, &TRtfMainForm::FilePrint);
    connectHandler(ui->FileExit, &QAction::triggered, this, &TRtfMainForm::FileExit);
    connectHandler(ui->EditUndo, &QAction::triggered, this, &TRtfMainForm::EditUndo);
    connectHandler(ui->Selezionatutto1, &QAction::triggered, this, &TRtfMainForm::Selezionatutto1Click);
    connectHandler(ui->EditCut, &QAction::triggered, this, &TRtfMainForm::EditCut);
    connectHandler(ui->EditCopy, &QAction::triggered, this, &TRtfMainForm::EditCopy);
    connectHandler(ui->EditPaste, &QAction::triggered, this, &TRtfMainForm::EditPaste);
    connectHandler(ui->SelectFont, &QAction::triggered, this, &TRtfMainForm::SelectFont);
    connectHandler(ui->Calcola1, &QAction::triggered, this, &TRtfMainForm::Calcola1Click);
    connectHandler(ui->BoldButton, &QAction::triggered, this, &TRtfMainForm::BoldButtonClick);
    connectHandler(ui->ItalicButton, &QAction::triggered, this, &TRtfMainForm::ItalicButtonClick);
    connectHandler(ui->UnderlineButton, &QAction::triggered, this, &TRtfMainForm::UnderlineButtonClick);
    // The alignment buttons' tags: 0 left, 2 centre, 1 right.
    connectHandler(ui->LeftAlign, &QAction::triggered, this, [this] { AlignButtonClick(0); });
    connectHandler(ui->CenterAlign, &QAction::triggered, this, [this] { AlignButtonClick(2); });
    connectHandler(ui->RightAlign, &QAction::triggered, this, [this] { AlignButtonClick(1); });
    connectHandler(ui->BulletsButton, &QAction::triggered, this, &TRtfMainForm::BulletsButtonClick);
    // Both signals are needed, as the cursor can move with no selection changing and a selection
    // can change with the cursor staying put. When both come for one action SelectionChange runs
    // twice, which does no harm because it only shows the current state.
    connectHandler(ui->Editor, &QTextEdit::cursorPositionChanged, this, &TRtfMainForm::SelectionChange);
    connectHandler(ui->Editor, &QTextEdit::selectionChanged, this, &TRtfMainForm::SelectionChange);
    // Bound to the document itself, not the editor: giving the editor another document would cut
    // these two connections. The code therefore keeps the same document and refills it, as
    // LoadFile and FileNew do.
    connectHandler(ui->Editor->document(), &QTextDocument::modificationChanged, this, [this](bool) { UpdateStatus(); });
    connectHandler(ui->Editor->document(), &QTextDocument::undoAvailable, this, [this](bool) { UpdateClipboardCommands(); });
    // Qt emits this signal only while the editor's context menu policy is CustomContextMenu. The
    // menu shares the actions of the main commands, so their enabled state from
    // UpdateClipboardCommands holds here too.
    connectHandler(ui->Editor, &QTextEdit::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addActions({ui->Selezionatutto1, ui->EditCut, ui->EditCopy, ui->EditPaste, ui->SelectFont, ui->Calcola1});
        menu.exec(ui->Editor->mapToGlobal(at));
    });
    // The clipboard may be changed by another program, with no signal from the editor, and Paste
    // must still be enabled or disabled to match.
    connectHandler(QApplication::clipboard(), &QClipboard::dataChanged, this, &TRtfMainForm::UpdateClipboardCommands);
}

void TRtfMainForm::FormCreate()
{
    // Owned by the form as a QObject child, so it is not deleted by hand.
    m_parser = new TParser(this);
    m_parser->setObjectName(QStringLiteral("Parser1"));
    // Calcola1Click drops every selected character not listed here. The user's decimal separator
    // is added so that a number such as "2,5" stays whole on a desktop that uses the comma.
    m_formulaChars = QStringLiteral("()*+-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz^") + foundation::UserDecimalPoint();

    m_fontName = new QComboBox(ui->ToolBar);
    m_fontName->setObjectName(QStringLiteral("FontName"));
    m_fontName->setToolTip(QStringLiteral("Nome Font"));
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    m_fontName->addItems(families);
    m_fontSize = new QComboBox(ui->ToolBar);
    m_fontSize->setObjectName(QStringLiteral("FontSize"));
    m_fontSize->setToolTip(QStringLiteral("Dimensioni font"));
    m_fontSize->setEditable(true);
    for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_fontSize->addItem(QString::number(size));
    // Each box goes in just before the Bold button, so the order of these two calls puts the name
    // first, then the size, then Bold.
    ui->ToolBar->insertWidget(ui->BoldButton, m_fontName);
    ui->ToolBar->insertWidget(ui->BoldButton, m_fontSize);
    // textActivated comes only from a choice by the user, not from setCurrentText, so
    // SelectionChange can update the boxes without formatting the text again.
    connectHandler(m_fontName, &QComboBox::textActivated, this, [this](const QString &) { FontNameChange(); });
    connectHandler(m_fontSize, &QComboBox::textActivated, this, [this](const QString &) { FontSizeChange(); });

    const int widths[3] = {120, 60, 50};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(ui->StatusBar);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        ui->StatusBar->addWidget(m_panels[i]);
    }
    ui->Editor->document()->setDocumentMargin(6);
    // Two filters are needed: key events reach the editor itself, while drops reach its viewport,
    // and eventFilter tells them apart by the watched object.
    ui->Editor->installEventFilter(this);
    ui->Editor->viewport()->installEventFilter(this);
    ui->Editor->viewport()->setAcceptDrops(true);
    for (QLabel *handle : {ui->FirstInd, ui->LeftInd, ui->RightInd})
        handle->installEventFilter(this);
    // The ruler is laid out after the window's own resize: its handles follow its new width.
    ui->Ruler->installEventFilter(this);
    drawing::TranslateForm(this);
    SetFileName(kUntitled);
    // Start clean, so that closing an untouched window asks nothing; SelectionChange then fills
    // the tool bar, ruler and status for the empty text.
    ui->Editor->document()->setModified(false);
    SelectionChange();
}

// Watches the document for as long as the program is writing to it. The lambda keeps this object's
// address, so the object must not be copied or moved once connected; ProgramText returns it as a
// temporary built directly in the caller's storage. With a null edit nothing is watched.
TProgramText::TProgramText(QTextEdit *edit) : m_edit(edit)
{
    if (m_edit)
        m_watch = QObject::connect(m_edit->document(), &QTextDocument::contentsChanged, [this] { m_written = true; });
}

TProgramText::~TProgramText()
{
    // Cut the connection first: a later change of the document would otherwise call the lambda
    // with a destroyed object. For a null edit the connection was never made and disconnecting it
    // does nothing.
    QObject::disconnect(m_watch);
    // Only a text the program wrote: one the user chose not to save and the program then left
    // alone is still theirs.
    if (m_edit && m_written)
        m_edit->document()->setModified(false);
}

// Opens the window for text written by the program. If the user cancels, or a chosen save leaves
// the text modified, the object returned has no editor, the name stays, and nothing is marked as
// saved. Otherwise the name goes back to "Untitled", so that a later save asks for a name instead
// of overwriting the previous file.
TProgramText TRtfMainForm::ProgramText()
{
    if (!QueryKeepUserText())
        return TProgramText(nullptr);
    SetFileName(kUntitled);
    return TProgramText(ui->Editor);
}

void TRtfMainForm::ShowRestored()
{
    // Also brings back a window that closeEvent has only minimised.
    showNormal();
    raise();
    activateWindow();
}

// --- files -----------------------------------------------------------------------------------

void TRtfMainForm::SetFileName(const QString &name)
{
    // The title shows just the last part of the path, while m_fileName keeps it whole for saving,
    // for the save question and for the print folder.
    m_fileName = name;
    setWindowTitle(QStringLiteral("%1 - %2").arg(QFileInfo(name).fileName(), QApplication::applicationDisplayName()));
}

// Returns true when the current text may be replaced or closed. An unmodified text passes with no
// question; Cancel gives false; No gives true but leaves the document's modified flag set, so the
// caller has to clear it or replace the text.
bool TRtfMainForm::QueryKeepUserText()
{
    if (!ui->Editor->document()->isModified())
        return true;
    const int answer = platform::dialogs::messageBox(this, TranslateText(QStringLiteral("Salva le modifiche di %1?")).arg(m_fileName),
                                                     windowTitle(), platform::dialogs::Icon::Question,
                                                     platform::dialogs::Yes | platform::dialogs::No | platform::dialogs::Cancel);
    if (answer == platform::dialogs::Cancel)
        return false;
    if (answer == platform::dialogs::Yes) {
        // FileSave clears the modified flag only after a completed save, so the flag tells whether
        // the text really reached a file, including when FileSaveAs was left at its overwrite
        // question.
        FileSave();
        // The save dialog closed without a name: nothing is on file, so nothing may go.
        return !ui->Editor->document()->isModified();
    }
    return true;
}

// Replaces the document with the file's content, and reports a failure by throwing. It does not
// ask about unsaved text, so callers go through QueryKeepUserText first.
void TRtfMainForm::LoadFile(const QString &path)
{
    QByteArray bytes;
    platform::FileFailure failure;
    if (!platform::readFileBytes(path, bytes, &failure))
        throw foundation::EFOpenError(platform::describeFileFailure(failure));
    // The limit here is in bytes: 10000000 * 4 = 40000000. A file of exactly that size is still
    // accepted. The LL suffix makes the product 64 bits wide.
    if (bytes.size() > kMaxCharacters * 4LL)
        throw foundation::EInOutError(TranslateText(QStringLiteral("File troppo grande")) + QStringLiteral(" : ") + path);
    QTextDocument *document = ui->Editor->document();
    QString error;
    // The format is chosen by the first bytes, not by the extension: a ".txt" that begins with
    // "{\rtf" is read as rich text, and an ".rtf" without it as plain text.
    if (bytes.startsWith("{\\rtf")) {
        if (!ReadRtf(bytes, *document, logicalDpiX(), &error))
            throw foundation::EInOutError(error + QStringLiteral(" : ") + path);
    } else {
        document->setPlainText(platform::decode1252(bytes));
    }
    // Reached only when the content was read, since each failure above throws; a failed load
    // therefore keeps the previous name. The flag is cleared last because filling the document may
    // set it.
    SetFileName(path);
    document->setModified(false);
}

// Writes the bytes only. The name and the modified flag are left to FileSave and FileSaveAs, which
// change them after this returns, so a save that throws out of here leaves the text marked as
// modified.
void TRtfMainForm::SaveFile(const QString &path, bool plainText)
{
    const QTextDocument *document = ui->Editor->document();
    QByteArray bytes;
    if (plainText) {
        QString text = document->toPlainText();
        // toPlainText separates paragraphs with a lone line feed; the file gets CR LF.
        text.replace(u'\n', QStringLiteral("\r\n"));
        bytes = platform::encode1252(text);
    } else {
        bytes = WriteRtf(*document, logicalDpiX());
    }
    // Every save of the editor's text, whichever way it comes (a button, the question at
    // closing): one action.
    foundation::RunSaveAction([&] {
        platform::FileFailure failure;
        if (!platform::writeFileAtomic(path, bytes, &failure))
            throw foundation::EFCreateError(platform::describeFileFailure(failure));
    });
}

void TRtfMainForm::FileNew()
{
    // The text emptied is gone for good (the editor's undo goes with it): asked first.
    if (!QueryKeepUserText())
        return;
    SetFileName(kUntitled);
    ui->Editor->clear();
    ui->Editor->document()->setModified(false);
}

void TRtfMainForm::FileOpen()
{
    // Asked before the file dialog, so a Cancel here opens no dialog. If the user then closes the
    // dialog with no file, the present text stays in the window.
    if (!QueryKeepUserText())
        return;
    int filterIndex = 1;
    // The caption is the menu text "&Apri", translated and then stripped of the accelerator mark,
    // so one translation serves both places.
    const QString path = platform::dialogs::openFileName(this, TranslateText(QStringLiteral("&Apri")).remove(u'&'), m_startFolder, kFilter, filterIndex);
    if (path.isEmpty())
        return;
    LoadFile(path);
    // An opened file can be edited even if the editor had been made read-only for an earlier text.
    ui->Editor->setReadOnly(false);
    ui->Editor->setFocus();
}

void TRtfMainForm::FileSave()
{
    // The first save of an unnamed text has to ask for a name; from then on m_fileName holds the
    // path and saving is direct.
    if (m_fileName == kUntitled) {
        FileSaveAs();
        return;
    }
    SaveFile(m_fileName, false);
    ui->Editor->document()->setModified(false);
}

void TRtfMainForm::FileSaveAs()
{
    QString path = platform::dialogs::saveFileName(this, TranslateText(QStringLiteral("Salva &col nome")).remove(u'&'), m_startFolder,
                                                   platform::dialogs::pairFilterEntries(kFilter).join(QStringLiteral(";;")));
    if (path.isEmpty())
        return;
    // The extension is added before the check for an existing file, so the overwrite question
    // concerns the name really written: "note" becomes "note.rtf", and it is "note.rtf" that is
    // looked up.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".rtf");
    if (QFileInfo::exists(path)) {
        const int answer = platform::dialogs::messageBox(this, TranslateText(QStringLiteral("Vuoi sovrascrivere %1")).arg(path), windowTitle(),
                                                         platform::dialogs::Icon::Question,
                                                         platform::dialogs::Yes | platform::dialogs::No | platform::dialogs::Cancel);
        // No and Cancel both give up the save. The modified flag stays set, which is how
        // QueryKeepUserText learns that nothing was written.
        if (answer != platform::dialogs::Yes)
            return;
    }
    // The text-file filter saves plain text once; the next save writes rich text again.
    const bool plainText = QFileInfo(path).suffix().compare(QStringLiteral("TXT"), Qt::CaseInsensitive) == 0;
    SaveFile(path, plainText);
    SetFileName(path);
    ui->Editor->document()->setModified(false);
}

void TRtfMainForm::FilePrint()
{
    QPrinter printer;
    const QString title = PrintJobTitle();
    // A PDF the user does not name goes beside the text's file, or for a listing into the
    // project's folder (the current one); the dialog proposes it, or the queue there is.
    const QString folder = m_fileName != kUntitled && !m_fileName.isEmpty() ? QFileInfo(m_fileName).absolutePath() : QDir::currentPath();
    printer.setDocName(title);
    // The first of two calls: it sets up the proposal that the dialog shows, and its result is not
    // looked at, as the user may still choose another printer.
    platform::printing::prepareOutput(printer, title, folder);
    // Set before the dialog opens, so that an orientation the user picks there comes later and
    // prevails.
    ProposePrintOrientation(*ui->Editor->document(), printer);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (platform::dialogs::execDialog(dialog) != QDialog::Accepted)
        return;
    printer.setDocName(title);
    // The dialog may have switched printer or output, so title and output are prepared again for
    // the final choice. This time a non-empty text is an error: it is shown and nothing is
    // printed.
    if (const QString missing = platform::printing::prepareOutput(printer, title, folder); !missing.isEmpty()) {
        platform::dialogs::showError(this, missing);
        return;
    }
    PrintTextDocument(*ui->Editor->document(), printer);
    // Looked at only after printing. A printer in the error state is reported first; otherwise the
    // output is checked for having been written, so at most one message appears.
    if (printer.printerState() == QPrinter::Error)
        platform::dialogs::showError(this, platform::printing::startFailure(printer));
    else if (const QString unwritten = platform::printing::unwrittenOutput(printer); !unwritten.isEmpty())
        platform::dialogs::showError(this, unwritten);
}

// A print job is titled after the file shown, or, for a listing the program put into the
// window, after its first line (the listing's heading): a queue that writes each job to a file
// named after it (a PDF queue) keeps every listing.
QString TRtfMainForm::PrintJobTitle() const
{
    if (m_fileName != kUntitled && !m_fileName.isEmpty())
        return QFileInfo(m_fileName).fileName();
    // Blank lines are skipped, runs of spaces shrink to one and the heading is cut at 80
    // characters: an empty line followed by "  LISTA   PUNTI " gives "LISTA PUNTI". A text with no
    // visible line falls back to "Untitled".
    const QStringList lines = ui->Editor->toPlainText().split(u'\n');
    for (const QString &line : lines)
        if (const QString heading = line.simplified(); !heading.isEmpty())
            return heading.left(80);
    return kUntitled;
}

void TRtfMainForm::FileExit()
{
    // Goes through closeEvent, so it may ask about unsaved text, or only minimise the window.
    close();
}

// --- editing ---------------------------------------------------------------------------------

void TRtfMainForm::EditUndo()
{
    ui->Editor->undo();
}

void TRtfMainForm::Selezionatutto1Click()
{
    ui->Editor->selectAll();
}

void TRtfMainForm::EditCut()
{
    ui->Editor->cut();
}

void TRtfMainForm::EditCopy()
{
    ui->Editor->copy();
}

void TRtfMainForm::EditPaste()
{
    ui->Editor->paste();
}

// The path by which the font and style commands reach the text. Merging changes just the
// properties set in the given format, so making a selection bold keeps its various fonts and
// sizes. With no selection, only the text typed next at the cursor is affected.
void TRtfMainForm::mergeCurrentFormat(const QTextCharFormat &format)
{
    QTextCursor cursor = ui->Editor->textCursor();
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    ui->Editor->mergeCurrentCharFormat(format);
}

void TRtfMainForm::SelectFont()
{
    QFont font = ui->Editor->currentCharFormat().font();
    if (!platform::dialogs::chooseFont(this, font))
        return;
    QTextCharFormat format;
    // setFont sets all the font properties at once, so a selection of mixed styles comes out
    // uniform, unlike with the single-property commands below.
    format.setFont(font);
    mergeCurrentFormat(format);
}

void TRtfMainForm::FontNameChange()
{
    // SelectionChange raises m_updating while it writes the tool bar; this and the other format
    // handlers then return, so that showing a format never applies it.
    if (m_updating)
        return;
    QTextCharFormat format;
    format.setFontFamilies({m_fontName->currentText()});
    mergeCurrentFormat(format);
}

void TRtfMainForm::FontSizeChange()
{
    if (m_updating)
        return;
    bool ok = false;
    // The size is read by the user's locale. Text that is not a number, zero and negative values
    // are ignored, which matters because the box is editable and a point size must be above 0.
    const double size = foundation::UserLocale().toDouble(m_fontSize->currentText(), &ok);
    if (!ok || size <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(size);
    mergeCurrentFormat(format);
}

void TRtfMainForm::BoldButtonClick()
{
    if (m_updating)
        return;
    QTextCharFormat format;
    // A triggered checkable action has already toggled, so isChecked gives the state the user
    // wants, not the one before the click.
    format.setFontWeight(ui->BoldButton->isChecked() ? QFont::Bold : QFont::Normal);
    mergeCurrentFormat(format);
}

void TRtfMainForm::ItalicButtonClick()
{
    if (m_updating)
        return;
    QTextCharFormat format;
    format.setFontItalic(ui->ItalicButton->isChecked());
    mergeCurrentFormat(format);
}

void TRtfMainForm::UnderlineButtonClick()
{
    if (m_updating)
        return;
    QTextCharFormat format;
    format.setFontUnderline(ui->UnderlineButton->isChecked());
    mergeCurrentFormat(format);
}

void TRtfMainForm::AlignButtonClick(int tag)
{
    if (m_updating)
        return;
    // Any tag other than 1 and 2 means left.
    const Qt::Alignment align = tag == 2 ? Qt::AlignHCenter : tag == 1 ? Qt::AlignRight : Qt::AlignLeft;
    ui->Editor->setAlignment(align);
    // A change of alignment does not move the cursor, so no signal would refresh the three
    // buttons; this call makes them agree with the paragraph again.
    SelectionChange();
}

void TRtfMainForm::BulletsButtonClick()
{
    if (m_updating)
        return;
    // The paragraph at the cursor decides for the whole selection: if it belongs to a list the
    // bullets go, otherwise a disc list is created from the selected paragraphs.
    QTextCursor cursor = ui->Editor->textCursor();
    if (QTextList *list = cursor.currentList()) {
        // Off: every selected paragraph leaves the list.
        const QTextBlock first = ui->Editor->document()->findBlock(cursor.selectionStart());
        const QTextBlock last = ui->Editor->document()->findBlock(cursor.selectionEnd());
        // Runs from the first to the last selected paragraph, both included; with no selection the
        // two are the same and just one is handled. The isValid test ends the loop at the end of
        // the document.
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            if (b.textList() == list)
                list->remove(b);
            QTextCursor c(b);
            // Read after list->remove, which takes the paragraph out of the list but leaves it the
            // list's indent. Copying the format earlier would put the list membership back, and
            // without setIndent(0) the text would stay shifted.
            QTextBlockFormat f = b.blockFormat();
            f.setIndent(0);
            c.setBlockFormat(f);
            if (b == last)
                break;
        }
    } else {
        cursor.createList(QTextListFormat::ListDisc);
    }
    SelectionChange();
}

// --- the formula of the selection ------------------------------------------------------------

void TRtfMainForm::Calcola1Click()
{
    // Evaluates the selection and replaces it with the formula and its result. With a comma as
    // separator, "2,5 x 4" is kept as "2,5x4", evaluated as "2.5*4", and the text becomes "2,5x4 =
    // " followed by the value 10 and a space. Spaces and paragraph breaks are not among the kept
    // characters, so a formula spread over two lines is joined into one.
    QTextCursor cursor = ui->Editor->textCursor();
    QString kept;
    for (QChar c : cursor.selectedText())
        if (m_formulaChars.contains(c))
            kept += c;
    if (kept.isEmpty())
        return;
    // A working copy is converted for the parser, while kept retains the user's own separator and
    // "x" for the text inserted at the end.
    QString formula = kept;
    // Typed with the point, or with the desktop's separator.
    formula.replace(foundation::UserDecimalPoint(), QStringLiteral("."));
    formula.replace(u'x', u'*');
    formula.replace(u'X', u'*');
    // Errors reach the application's handler; the selection stays as it is.
    m_parser->SetExpression(formula);
    // Evaluated before the text is touched, so an exception here means that insertText is not
    // reached.
    const double value = m_parser->Value();
    // Fixed with 3 decimals while the value has at most 10 digits before the separator.
    const QString text = std::fabs(value) < 1e10 ? foundation::FloatToText3(value) : foundation::NumberLocale().toString(value, 'E', 9);
    cursor.insertText(kept + QStringLiteral(" = ") + text + QStringLiteral(" "));
}

// --- tool bar, ruler and status --------------------------------------------------------------

void TRtfMainForm::SelectionChange()
{
    // Shows the state at the cursor and changes no text, so it can be called at any time once
    // FormCreate has made the combo boxes and panels. The flag stays up while the controls are
    // written and is lowered before the status and the commands are refreshed.
    m_updating = true;
    const QTextCursor cursor = ui->Editor->textCursor();
    const QTextBlockFormat block = cursor.blockFormat();
    // The format that text typed now would get, which can differ from that of the character beside
    // the cursor, for example just after pressing Bold with nothing selected.
    const QTextCharFormat chars = ui->Editor->currentCharFormat();
    SetupRuler();
    ui->BoldButton->setChecked(chars.fontWeight() >= QFont::Bold);
    ui->ItalicButton->setChecked(chars.fontItalic());
    ui->UnderlineButton->setChecked(chars.fontUnderline());
    const QFont font = chars.font();
    m_fontName->setCurrentText(font.family());
    m_fontSize->setCurrentText(QString::number(font.pointSizeF()));
    const Qt::Alignment align = block.alignment() & Qt::AlignHorizontal_Mask;
    // Left is the remaining case: a justified paragraph, having neither flag, also shows as left.
    ui->LeftAlign->setChecked(!align.testFlag(Qt::AlignHCenter) && !align.testFlag(Qt::AlignRight));
    ui->CenterAlign->setChecked(align.testFlag(Qt::AlignHCenter));
    ui->RightAlign->setChecked(align.testFlag(Qt::AlignRight));
    ui->BulletsButton->setChecked(cursor.currentList() != nullptr);
    m_updating = false;
    UpdateStatus();
    UpdateClipboardCommands();
}

// Indents in points from the paragraph's distances in pixels: first line, the others relative to
// it, and the right indent.
void TRtfMainForm::SetupRuler()
{
    const QTextBlockFormat f = ui->Editor->textCursor().blockFormat();
    // Qt keeps margins in pixels of the screen's resolution: at 96 dpi, 40 pixels are 30 points.
    // The ruler itself is drawn at a fixed 4/3 pixel per point, whatever the resolution.
    const double toPoints = 72.0 / logicalDpiX();
    const double first = (f.leftMargin() + f.textIndent()) * toPoints;
    const double left = -f.textIndent() * toPoints;
    const double right = f.rightMargin() * toPoints;
    const int width = ui->Ruler->width();
    // With a left margin of 30 points and no text indent, the handle goes to trunc(30 * 4 / 3) + 2
    // = 42. The offsets here and in RulerItemRelease belong together: changing one side alone
    // would make the indents drift at each drag.
    ui->FirstInd->move(static_cast<int>(std::trunc(first * 4.0 / 3.0)) + 2, ui->FirstInd->y());
    ui->LeftInd->move(static_cast<int>(std::trunc((left + first) * 4.0 / 3.0)) + 2, ui->LeftInd->y());
    // Measured back from the ruler's right end: a right indent of 0 gives width - 8 - 6 = width -
    // 14, and 30 points give width - 48 - 6 = width - 54.
    ui->RightInd->move(width - static_cast<int>(std::trunc((right + 6.0) * 4.0 / 3.0)) - 6, ui->RightInd->y());
    ui->RulerLine->setGeometry(ui->RulerLine->x(), ui->RulerLine->y(), width - 2 * ui->RulerLine->x(), ui->RulerLine->height());
}

// The inverse of SetupRuler: turns the position of the released handle into indents and applies
// them to the selected paragraphs. It starts from the values at the cursor, so the indents that
// the drag does not concern keep theirs.
void TRtfMainForm::RulerItemRelease(QLabel *handle)
{
    const double toPixels = logicalDpiX() / 72.0;
    QTextCursor cursor = ui->Editor->textCursor();
    QTextBlockFormat f = cursor.blockFormat();
    const double points = 72.0 / logicalDpiX();
    double first = (f.leftMargin() + f.textIndent()) * points;
    double left = -f.textIndent() * points;
    double right = f.rightMargin() * points;
    // Half the handle's width, left by the press in eventFilter. With a half width of 4, a
    // first-line handle at 42 gives (42 + 4 - 6) / (4 / 3) = 30 points, the value SetupRuler
    // placed it from.
    const int half = m_dragOfs;
    auto leftFrom = [&](QLabel *h) { return std::trunc((h->x() + half - 6) / (4.0 / 3.0)) - first; };
    if (handle == ui->FirstInd) {
        // first has to be set before leftFrom runs, because the lambda reads it by reference. The
        // left indent is relative to the first line, so it is worked out anew and the other lines
        // stay where their handle stands.
        first = std::trunc((handle->x() + half - 6) / (4.0 / 3.0));
        left = leftFrom(ui->LeftInd);
    } else if (handle == ui->LeftInd) {
        left = leftFrom(handle);
    } else {
        // With a half width of 4, a handle at width - 54 gives (54 + 4 - 2) / (4 / 3) - 12 = 30
        // points.
        right = std::trunc((ui->Ruler->width() + half - handle->x() - 2) / (4.0 / 3.0)) - 12;
    }
    QTextBlockFormat change;
    // Qt wants the margin of the whole paragraph and the first line relative to it. With first 30
    // and left 15 points, the margin is 45 and the text indent -15, so the first line starts at 30
    // again.
    change.setLeftMargin((first + left) * toPixels);
    change.setTextIndent(-left * toPixels);
    change.setRightMargin(right * toPixels);
    // Merged, not set, so that alignment, list membership and the other paragraph properties
    // survive.
    cursor.mergeBlockFormat(change);
    SelectionChange();
}

void TRtfMainForm::UpdateStatus()
{
    const QTextCursor cursor = ui->Editor->textCursor();
    // Qt counts from 0, the user from 1. The line is the paragraph's number: a long paragraph
    // wrapped over several rows counts as one.
    m_panels[0]->setText(QString::asprintf("Line: %3d   Col: %3d", cursor.blockNumber() + 1, cursor.positionInBlock() + 1));
    m_panels[1]->setText(ui->Editor->document()->isModified() ? QStringLiteral("Modified") : QString());
}

void TRtfMainForm::UpdateClipboardCommands()
{
    const bool selected = ui->Editor->textCursor().hasSelection();
    ui->EditCut->setEnabled(selected);
    ui->EditCopy->setEnabled(selected);
    ui->EditUndo->setEnabled(ui->Editor->document()->isUndoAvailable());
    // canPaste also takes the editor's read-only state into account, not just the clipboard.
    ui->EditPaste->setEnabled(ui->Editor->canPaste());
}

// --- window events ---------------------------------------------------------------------------

void TRtfMainForm::FormShow()
{
    UpdateClipboardCommands();
    UpdateStatus();
    setAcceptDrops(true);
    ui->Editor->setFocus();
}

void TRtfMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    platform::handlers::guarded(this, [this] { FormShow(); });
}

void TRtfMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The width of the ruler sets where the right indent handle and the ruler line go, so they are
    // placed again.
    platform::handlers::guarded(this, [this] { SelectionChange(); });
}

void TRtfMainForm::closeEvent(QCloseEvent *event)
{
    if (m_closeMode == caMinimize) {
        // Kept for the whole run: closing only minimises, with no question.
        event->ignore();
        showMinimized();
        return;
    }
    // Starts false, so the window closes only if the question ran to its end and returned true.
    bool allowed = false;
    platform::handlers::guarded(this, [&] { allowed = QueryKeepUserText(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    // Set only once the close is allowed: from here Qt deletes the form after closing, and
    // pointers others hold to it are no longer valid.
    setAttribute(Qt::WA_DeleteOnClose);
    event->accept();
}

bool TRtfMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Shift+Ins is "Calcola" here, not the edit control's paste.
    if (watched == ui->Editor && event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ShiftModifier) {
            // Filtering the event without accepting it keeps the editor from claiming the key for
            // itself; Qt then goes on to look for an action with that shortcut.
            event->ignore();
            return true;
        }
    }
    // A dropped local file is opened in place of the text; only the first one counts. Other drops,
    // such as dragged text, go on to the editor. The drop is consumed even when the user answers
    // Cancel, so the file's address is not inserted into the text.
    if (watched == ui->Editor->viewport() && event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        if (drop->mimeData()->hasUrls() && !drop->mimeData()->urls().isEmpty() && drop->mimeData()->urls().first().isLocalFile()) {
            const QString path = drop->mimeData()->urls().first().toLocalFile();
            platform::handlers::guarded(this, [&] {
                if (QueryKeepUserText())
                    LoadFile(path);
            });
            drop->acceptProposedAction();
            return true;
        }
    }
    if (watched == ui->Ruler && event->type() == QEvent::Resize) {
        platform::handlers::guarded(this, [this] { SelectionChange(); });
        // Only observed: the ruler still gets its own resize event.
        return false;
    }
    auto *handle = qobject_cast<QLabel *>(watched);
    if (handle && (handle == ui->FirstInd || handle == ui->LeftInd || handle == ui->RightInd)) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The offset keeps the handle centred under the pointer during the drag, and stays
            // valid after the release, where RulerItemRelease uses it.
            m_dragOfs = handle->width() / 2;
            m_dragging = true;
            m_dragHandle = handle;
            return true;
        }
        if (event->type() == QEvent::MouseMove && m_dragging && m_dragHandle == handle) {
            // Taken from the global position, because the event's own position is relative to the
            // handle, which moves with each step. Only the handle moves here; the paragraphs
            // change at the release.
            const QPoint at = ui->Ruler->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            handle->move(at.x() - m_dragOfs, handle->y());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_dragging && m_dragHandle == handle) {
            // The drag is ended before the indents are applied, since that leads to
            // SelectionChange, which moves the handles to their computed places.
            m_dragging = false;
            m_dragHandle = nullptr;
            platform::handlers::guarded(this, [&] { RulerItemRelease(handle); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace shell
