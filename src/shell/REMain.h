// The program's text window: a rich-text editor in which listings and reports are shown, edited,
// saved, printed, and in which a selected formula is computed.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTextEdit>
#include <memory>

class QComboBox;
class QLabel;
class QTextCharFormat;

namespace Ui {
class RtfMainForm;
}

namespace shell {

class TParser;

// The text window's editor lent to the program for a text it puts into the window (a listing, a
// report); empty when the user kept the text they typed there. What the program writes through
// it is the program's, not the user's work: once it is let go, a text the program changed counts
// as unmodified, so nothing is asked about it before the next listing or at exit.
class TProgramText
{
public:
    explicit TProgramText(QTextEdit *edit);
    TProgramText(const TProgramText &) = delete;
    TProgramText &operator=(const TProgramText &) = delete;
    ~TProgramText();
    explicit operator bool() const { return m_edit != nullptr; }
    QTextEdit &operator*() const { return *m_edit; }
    QTextEdit *operator->() const { return m_edit; }

private:
    QPointer<QTextEdit> m_edit;
    QMetaObject::Connection m_watch;
    bool m_written = false;
};

class TRtfMainForm : public QMainWindow
{
    Q_OBJECT

public:
    // What closing the window does: free it (2) or only minimise it (3).
    enum TCloseMode { caFree = 2, caMinimize = 3 };

    explicit TRtfMainForm(QWidget *owner = nullptr);
    ~TRtfMainForm() override;

    QTextEdit *Editor() const;
    // The editor, for a text the program puts into the window (a listing, a report), once the
    // user's own text may go (QueryKeepUserText); empty when the user kept it. The text then has
    // no file name ("Untitled"), so "Salva" asks for one and never writes it over the file the
    // window showed before.
    TProgramText ProgramText();
    // Before the text goes (replaced, emptied, or the program ending): text the user typed or
    // changed and has not saved gets "Salva le modifiche di <name>?" (Yes, No, Cancel). Yes
    // saves; a save that does not happen (its dialog closed without a name) counts as Cancel.
    // False when the user keeps the text.
    bool QueryKeepUserText();
    TParser *Parser1() const { return m_parser; }
    const QString &FileName() const { return m_fileName; }
    TCloseMode CloseMode() const { return m_closeMode; }
    void SetCloseMode(TCloseMode mode) { m_closeMode = mode; }
    // The folder the open and save dialogs start in (the project's).
    void SetStartFolder(const QString &folder) { m_startFolder = folder; }
    // Shown and restored to normal size.
    void ShowRestored();

    // Loads a file (RTF, or plain Windows-1252 text when it is not RTF) and takes its name.
    void LoadFile(const QString &path);
    // Saves under the name: plain Windows-1252 text in plain-text mode, otherwise RTF.
    void SaveFile(const QString &path, bool plainText);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormShow();

    void FileNew();
    void FileOpen();
    void FileSave();
    void FileSaveAs();
    void FilePrint();
    QString PrintJobTitle() const;
    void FileExit();
    void EditUndo();
    void Selezionatutto1Click();
    void EditCut();
    void EditCopy();
    void EditPaste();
    void SelectFont();
    void Calcola1Click();
    void FontNameChange();
    void FontSizeChange();
    void BoldButtonClick();
    void ItalicButtonClick();
    void UnderlineButtonClick();
    void AlignButtonClick(int tag);
    void BulletsButtonClick();

    void SetFileName(const QString &name);
    void SelectionChange();
    void UpdateStatus();
    void UpdateClipboardCommands();
    void SetupRuler();
    void RulerItemRelease(QLabel *handle);
    void mergeCurrentFormat(const QTextCharFormat &format);

    std::unique_ptr<Ui::RtfMainForm> ui;
    TParser *m_parser = nullptr; // a child of the window
    QComboBox *m_fontName = nullptr;
    QComboBox *m_fontSize = nullptr;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
    QString m_fileName;
    QString m_startFolder;
    QString m_formulaChars;
    TCloseMode m_closeMode = caFree;
    bool m_updating = false;
    bool m_dragging = false;
    int m_dragOfs = 0;
    QLabel *m_dragHandle = nullptr;
};

} // namespace shell
