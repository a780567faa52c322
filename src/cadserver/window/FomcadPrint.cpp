// The window's printing: the printer set-up, the print dialog on top of the window, and the
// client's prints of the drawing and of the calibration page.
#include "cadserver/window/Fomcad.h"

#include "cadserver/window/D_stampa.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/printing.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

namespace kelvast {

QPrinter &TFormcad::Printer()
{
    return CadPrinter();
}

void TFormcad::CommandPrinter()
{
    PrintCommandLine(QStringLiteral("Command:PRINTER"));
    // A queue of the print system or a PDF file, with its paper and orientation; the dialog
    // proposes where a print would go now (the queue, or a PDF beside the drawing).
    platform::printing::prepareOutput(Printer(), CadPrintJobTitle(DrawingName()), PrintFolder());
    QPrintDialog dialog(&Printer(), this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    ExecCadPrinterDialog(dialog);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    PrintCommandPrompt();
}

void TFormcad::CommandPrint()
{
    if (!m_engine->DrawingOpen || m_printDialog)
        return;
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command:PRINT"));
    RepeatAction = nullptr;
    auto *dialog = new TDialogo_stampa(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->JobName = DrawingName();
    dialog->OutputFolder = PrintFolder();
    dialog->Init(*m_engine, false);
    dialog->OnExit = [this] { AbortCommand(); };
    dialog->OnPrintedToFile = [this](const QString &file) { sayPrintedFile(file); };
    // The line says a print that failed, where it may still say where the last one went.
    dialog->OnFailed = [this](const QString &reason) { printRefusal(reason, QStringLiteral("Command :")); };
    dialog->RequestCentre = [this](const TDialogo_stampa::TAction &done) { CommandGetPoint(done); };
    dialog->RequestWindow = [this](const TDialogo_stampa::TAction &done) { CommandGetBox(done); };
    dialog->findChild<QCheckBox *>(QStringLiteral("CheckColore"))->setChecked(!m_printBlackWhite);
    m_printDialog = dialog;
    dialog->show();
}

bool TFormcad::PrintDrawing(bool colour, int32_t rotation, bool direct, double scale, QString *failure)
{
    const bool open = m_engine->DrawingOpen && m_engine->Entities;
    if (!open) {
        if (failure)
            *failure = drawing::TranslateText(QStringLiteral("Nessun disegno aperto"));
        return false;
    }
    if (!PrintEngineDrawing(m_engine.get(), colour, rotation, scale, direct, failure, DrawingName(), PrintFolder()))
        return false;
    if (!CadPrintSeriesOpen())
        sayPrintedFile(CadPrintedFile());
    return true;
}

void TFormcad::BeginPrintSeries()
{
    BeginCadPrintSeries();
}

bool TFormcad::EndPrintSeries(QString *failure)
{
    const bool printed = CadPrintSeriesStarted();
    if (!EndCadPrintSeries(failure))
        return false;
    if (printed)
        sayPrintedFile(CadPrintedFile());
    return true;
}

// A print kept as a PDF file says where it is: the user did not necessarily name it.
void TFormcad::sayPrintedFile(const QString &file)
{
    if (file.isEmpty())
        return;
    const QString message = drawing::TranslateText(QStringLiteral("Stampa salvata nel file"));
    // Shown as the window shows a result, on the line with the prompt after it, so that it stays
    // in sight until the next command. The line is read after its first ':': a name holding one
    // would be taken for the command, so it goes to the history with the prompt after it.
    if (!file.contains(u':')) {
        ShowResultLine(message + u' ' + file + QStringLiteral("   Command:"));
        return;
    }
    PrintCommandLine(message + QStringLiteral(" : ") + file);
    PrintCommandPrompt();
}

QString TFormcad::DrawingName() const
{
    return QFileInfo(m_drawingFile).fileName();
}

// A print to a PDF the user did not name goes beside the drawing's file; a drawing without one
// (a client's, made from the prototype) is the open project's, whose folder is the current one.
QString TFormcad::PrintFolder() const
{
    return m_drawingFile.isEmpty() ? QDir::currentPath() : QFileInfo(m_drawingFile).absolutePath();
}

bool TFormcad::PrintTestPage(QString *failure)
{
    if (!PrintTestSheet(failure, PrintFolder()))
        return false;
    sayPrintedFile(CadPrintedFile());
    return true;
}

} // namespace kelvast
