// File commands of the window: new, open, save, close, insert and the DXF opened over the
// prototype already loaded; clearing the entities and the DXF background.
#include "cadserver/window/Fomcad.h"
#include "cadserver/window/d_form_messaggi.h"
#include "cadserver/window/RedrawProgress.h"

#include "ui_Fomcad.h"

#include "drawing/core/Cadtypes.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_librerie.h"
#include "drawing/core/cad_utility.h"
#include "drawing/core/inizializzaCad.h"
#include "platform/core/automation.h"
#include "platform/core/errortext.h"
#include "platform/core/folders.h"
#include "platform/core/safefile.h"
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QWindow>
#include <QtDebug>
#include <algorithm>
#include <utility>

namespace kelvast {

using drawing::TranslateText;
namespace dialogs = platform::dialogs;

namespace {

// The window's own title, followed by the drawing's file name once one is open.
const QString kTitle = QStringLiteral("Kelvast CAD");

bool hasExtension(const QString &path, const char *ext)
{
    return path.toUpper().endsWith(QLatin1String(ext));
}

QString withExtension(const QString &path, const char *ext)
{
    const QFileInfo info(path);
    const QString base = info.completeBaseName() + QLatin1String(ext);
    return info.path() == QLatin1String(".") && !path.startsWith(QLatin1String("./")) ? base
                                                                                      : info.path() + u'/' + base;
}

QString withoutExtension(const QString &path)
{
    if (path.isEmpty())
        return path;
    const QFileInfo info(path);
    return info.path() == QLatin1String(".") && !path.startsWith(QLatin1String("./")) ? info.completeBaseName()
                                                                                      : info.path() + u'/' + info.completeBaseName();
}

void pending()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

struct THourglass {
    THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
};

// A file dialog of the window: the filter given as "label|patterns|label|patterns" pairs, the
// pair at filterIndex (from 1) offered first, each pattern matching either case, and on saving
// the default extension added to a name that has none and the name taken in the case of the file
// that exists (the program's files are named in upper case). An empty name when cancelled;
// returned, when given, receives the name as the dialog gave it.
QString askFileName(QWidget *parent, dialogs::Kind kind, const QString &caption, const QString &start,
                    const QString &pipeFilter, int filterIndex, const QString &defaultExtension,
                    QString *returned = nullptr)
{
    const QStringList parts = pipeFilter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            patterns.append(p.toLower());
            if (p.toUpper() != p.toLower())
                patterns.append(p.toUpper());
        }
        QString label = parts[i].trimmed();
        // A label that already shows its patterns in brackets keeps them out of the Qt filter.
        if (const qsizetype open = label.indexOf(u'('); open > 0)
            label = label.left(open).trimmed();
        entries.append(label + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    if (filterIndex >= 1 && filterIndex <= entries.size())
        entries.move(filterIndex - 1, 0);
    const QString filter = entries.join(QStringLiteral(";;"));
    QString name = kind == dialogs::Kind::SaveFile ? dialogs::saveFileName(parent, caption, start, filter)
                                                   : dialogs::openFileName(parent, caption, start, filter);
    if (name.isEmpty())
        return QString();
    if (returned)
        *returned = name;
    if (kind != dialogs::Kind::SaveFile)
        return name;
    if (QFileInfo(name).suffix().isEmpty())
        name += u'.' + defaultExtension;
    return platform::resolveFileName(name);
}

} // namespace

// The open dialog starts from the file opened or saved last; before any, in the structural
// program's data folder when the client gave one. It proposes that file by its name on disk,
// extension included, so that confirming the proposal opens it; a file gone since leaves its
// folder.
QString TFormcad::fileDialogStart() const
{
    if (m_lastOpenedName.isEmpty())
        return m_structuralDataFolder;
    const QString found = platform::findFileCaseless(m_lastOpenedName);
    return !found.isEmpty() ? found : QFileInfo(m_lastOpenedName).path();
}

// The save dialog proposes the drawing's own file; a drawing without one is proposed no name,
// in the folder the open dialog starts from.
QString TFormcad::saveDialogStart() const
{
    if (!m_drawingFile.isEmpty())
        return withoutExtension(m_drawingFile);
    const QString start = fileDialogStart();
    return start.isEmpty() || QFileInfo(start).isDir() ? start : QFileInfo(start).path();
}

// The title names the file the drawing was opened from or saved to, and nothing for a drawing
// without one.
void TFormcad::setDrawingFile(const QString &file)
{
    m_drawingFile = file;
    setWindowTitle(file.isEmpty() ? kTitle : kTitle + QStringLiteral(" ") + file);
}

// Every file a save writes: the drawing's (for a DWG the DXF and the converter's DWG) and its
// companions, under the names of the files there are.
QStringList TFormcad::filesSavedAs(const QString &path)
{
    if (!hasExtension(path, ".DWG"))
        return m_engine->SaveDrawingFiles(path);
    const QString dxf = platform::resolveFileName(withExtension(path, ".DXF"));
    return {dxf, platform::changeFileExt(dxf, QStringLiteral(".DWG"))};
}

// The save dialog asked about the name it gave (asked); every other file the save writes over (a
// name completed or found in another case, the settings and picture beside a drawing) is asked
// about here, all in one question. False when the user keeps them.
bool TFormcad::mayWriteOver(const QString &path, const QString &asked)
{
    QStringList present;
    for (const QString &file : filesSavedAs(path))
        if (file != asked && QFileInfo(file).isFile())
            present << QFileInfo(file).fileName();
    if (present.isEmpty())
        return true;
    const QString text = present.size() == 1 ? TranslateText(QStringLiteral("%1 esiste già. Vuoi sostituirlo?"))
                                             : TranslateText(QStringLiteral("%1 esistono già. Vuoi sostituirli?"));
    return dialogs::messageBox(this, text.arg(present.join(QStringLiteral(", "))), windowTitle(), dialogs::Icon::Warning,
                               dialogs::Yes | dialogs::No)
           == dialogs::Yes;
}

void TFormcad::planView(bool redrawnAfter)
{
    // Turning the plan view into itself changes no record: what it would draw is drawn next.
    if (redrawnAfter && m_engine->DrawingOpen && m_engine->ViewMatrix == drawing::IdentityMatrix3())
        drawing::NotifyClientViewChanged(3);
    else
        m_engine->SetViewDirection(drawing::IdentityMatrix3(), false, 0, 0, 0, false);
    ui->VistaXYbut->setChecked(true);
}

void TFormcad::missingFile()
{
    dialogs::messageBox(this, TranslateText(QStringLiteral("Nome File non corretto o inesistente")), windowTitle(),
                        dialogs::Icon::Critical, dialogs::Abort);
}

// A file command the user gave that could not read or write its file is told here, and only
// here: the engine's reason (the file and why, "spazio esaurito sul disco") in a box that waits
// for the user, and on the command line, which showed the command's own line ("Salvataggio del
// disegno : ...") as if it had been done. A client's own call (Salva_disegno) is not told here: its
// failure goes back to the client in the same words, and the client tells it.
bool TFormcad::runFileCommand(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const platform::EOleSysError &e) {
        // A question within the command that the user cancelled: nothing to tell.
        if (e.status() == platform::E_ABORT)
            throw;
        tellFileFailure(platform::userMessageOf(e));
    } catch (const std::exception &e) {
        tellFileFailure(platform::userMessageOf(e));
    }
    return false;
}

void TFormcad::tellFileFailure(const QString &reason)
{
    qWarning().noquote() << "file command of the CAD window failed:" << reason;
    printRefusal(reason, QStringLiteral("Command :"));
    // A DXF cut short may also hold kinds the reader left out: one box says both.
    const QString leftOut = std::exchange(m_engine->DxfLeftOut, QString());
    dialogs::showError(this, leftOut.isEmpty() ? reason : reason + u'\n' + leftOut);
}

void TFormcad::tellDxfLeftOut()
{
    const QString leftOut = std::exchange(m_engine->DxfLeftOut, QString());
    if (!leftOut.isEmpty())
        dialogs::showWarning(this, leftOut);
}

bool TFormcad::dwgToDxf(QString &path)
{
    QString error;
    if (!drawing::ConvertDwgToDxf(path, &error)) {
        tellFileFailure(error);
        return false;
    }
    path = withExtension(path, ".DXF");
    return true;
}

void TFormcad::NewDrawing(const QString &prototype)
{
    AbortCommand();
    // A DXF background belongs to the drawing it was loaded for.
    LoadDxfBackground(QString());
    // The new drawing is drawn next (opened from the prototype, or reset).
    planView(true);
    ResetSnapModes();
    const QString found = platform::findFileCaseless(prototype);
    if (!found.isEmpty())
        OpenDrawing(found, found);
    else
        m_engine->ResetToNewDrawing();
    // Made from a prototype, the drawing is a new one: it has no file of its own.
    setDrawingFile(QString());
    fillLayerList();
    updateSurface(QRect());
}

// One drawing file read or written by the window: the engine's progress shows in the progress
// window once the job has run for FileProgressDelayMs(), so a short one shows nothing. The window
// goes at the job's end, also when it fails; a resize that came meanwhile is followed then.
class TFormcad::TFileJob
{
public:
    TFileJob(TFormcad &window, const QString &file) : m_window(window)
    {
        if (m_window.m_fileJobs++ > 0)
            return;
        m_window.m_fileJobName = file;
        m_window.m_fileJobClock.start();
    }
    ~TFileJob()
    {
        if (--m_window.m_fileJobs > 0)
            return;
        m_window.m_fileProgress.reset();
        if (m_window.m_redrawDelayBeforeJob >= 0) {
            m_window.m_redrawProgress->SetDelay(m_window.m_redrawDelayBeforeJob);
            m_window.m_redrawDelayBeforeJob = -1;
        }
        if (m_window.m_resizeWaiting) {
            m_window.m_resizeWaiting = false;
            platform::handlers::guarded(&m_window, [this] { m_window.RebuildSurface(); });
        }
    }
    TFileJob(const TFileJob &) = delete;
    TFileJob &operator=(const TFileJob &) = delete;

private:
    TFormcad &m_window;
};

void TFormcad::showFileProgress(const QString &phase, int64_t done, int64_t total)
{
    if (m_fileJobs == 0 || (!m_fileProgress && m_fileJobClock.elapsed() < FileProgressDelayMs()))
        return;
    presentFileProgress(phase, total > 0 ? static_cast<int32_t>(std::clamp<int64_t>(done * 1000 / total, 0, 1000)) : 0);
}

void TFormcad::presentFileProgress(const QString &phase, int32_t permille)
{
    const bool first = !m_fileProgress;
    if (first) {
        // A job that shows its window shows the progress of a redraw within it (the zoom that
        // ends an open, the plan view a save turns to) from the redraw's start: the job has been
        // long already, and the redraw's own wait would add its 0.7 s without a sign of life.
        if (m_redrawDelayBeforeJob < 0) {
            m_redrawDelayBeforeJob = m_redrawProgress->Delay();
            m_redrawProgress->SetDelay(0);
        }
        m_fileProgress = std::make_unique<TDialogoMessaggi>(this);
        m_fileProgress->SetRange(0, 1000);
        m_fileProgress->SetInformation(m_fileJobName);
    }
    m_fileProgress->setWindowTitle(phase);
    m_fileProgress->SetPhase(phase);
    m_fileProgress->SetPosition(permille);
    if (first) {
        // The window's first picture waits for the screen to map it (at most 300 ms): a drawing
        // drawn next lets no event through, and the window would stay empty meanwhile.
        m_fileProgress->show();
        QElapsedTimer mapping;
        mapping.start();
        while (mapping.elapsed() < 300 && !(m_fileProgress->windowHandle() && m_fileProgress->windowHandle()->isExposed()))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        m_fileProgress->repaint();
    }
    m_fileProgress->UpdateDisplay();
}

void TFormcad::showFileProgressBeforeRedraw(const QString &phase, int32_t permille)
{
    // The whole drawing drawn within a job (the zoom that ends an open, the plan view a save
    // turns to first) tells no progress: its strokes are painted on other threads meanwhile, so
    // nothing may repaint the surface. A big drawing, or a job already shown, has the window up
    // before it, its bar where the job stands.
    if (m_fileJobs == 0)
        return;
    const bool big = m_engine->Entities && m_engine->Entities->Count() >= FileRedrawShownFrom();
    if (m_fileProgress || big || m_fileJobClock.elapsed() >= FileProgressDelayMs())
        presentFileProgress(phase, permille);
}

bool TFormcad::OpenDrawing(const QString &path, const QString &prototype)
{
    QString file = platform::findFileCaseless(path);
    if (file.isEmpty()) {
        missingFile();
        return false;
    }
    const TFileJob job(*this, file);
    // A save of this drawing's files killed half-way left its temporary files beside them.
    platform::tidyAfterKilledSavesOfFamily(platform::changeFileExt(file, QString()));
    AbortCommand();
    m_engine->DxfLeftOut.clear();
    // The drawing read is zoomed to and drawn at the end.
    planView(true);
    pending();
    QString proto = platform::resolveFileName(prototype);
    if (hasExtension(file, ".DWG")) {
        if (!dwgToDxf(file)) {
            m_engine->Redraw(true);
            return false;
        }
        proto.clear();
    }
    if (hasExtension(proto, ".DXF"))
        proto.clear();
    try {
        if (!hasExtension(file, ".DXF") || !QFileInfo::exists(proto)) {
            m_engine->OpenDrawing(file, proto, 1);
        } else {
            // The DXF goes into the prototype's drawing and takes its layers and settings.
            m_engine->OpenDrawing(proto, proto, 1);
            m_engine->OpenDrawing(file, QString(), 0);
        }
    } catch (...) {
        m_engine->Redraw(true);
        throw;
    }
    fillLayerList();
    pending();
    ResetSnapModes();
    // What was just read is on file: nothing of the user's is in the drawing yet. Settings
    // alone leave the drawing, the user's work in it and its file as they were.
    if (!hasExtension(file, ".WCP")) {
        m_engine->Modified.ClearUserWork();
        setDrawingFile(file);
    }
    m_backgroundColour = m_engine->BackgroundColour;
    m_xorColour = ~m_backgroundColour;
    ui->HintCoordinate->setStyleSheet(drawing::CadDisplaySettings().cfg_ColoreSfondo <= 10
                                          ? QStringLiteral("color: #FFFFFF;")
                                          : QStringLiteral("color: #000000;"));
    showFileProgressBeforeRedraw(TranslateText(QStringLiteral("Apertura del  disegno")), 1000);
    ZoomExtentsCommand();
    tellDxfLeftOut();
    return true;
}

bool TFormcad::AddEntitiesFromFile(const QString &path)
{
    QString file = platform::findFileCaseless(path);
    if (file.isEmpty()) {
        missingFile();
        return false;
    }
    AbortCommand();
    planView(true);
    pending();
    if (hasExtension(file, ".DWG") && !dwgToDxf(file))
        return false;
    const TFileJob job(*this, file);
    m_engine->DxfLeftOut.clear();
    m_engine->OpenDrawing(file, QString(), 0);
    fillLayerList();
    pending();
    ResetSnapModes();
    showFileProgressBeforeRedraw(TranslateText(QStringLiteral("Apertura del  disegno")), 1000);
    ZoomExtentsCommand();
    tellDxfLeftOut();
    return true;
}

bool TFormcad::SaveDrawing(const QString &path, uint8_t keepView)
{
    m_engine->ClearSelection();
    AbortCommand();
    const bool visible = isVisible();
    // A client's drawing written under the temporary name of its own safe save is named as the
    // user knows it.
    const QString shown = platform::stagedTargetOf(path);
    if (visible)
        PrintCommandLine(TranslateText(QStringLiteral("Salvataggio del disegno")) + QStringLiteral(" : ") + shown);
    const bool dwg = hasExtension(path, ".DWG");
    const QString target = platform::resolveFileName(path);
    const QStringList files = filesSavedAs(target);
    const QString file = files.isEmpty() ? target : files.first();
    const TFileJob job(*this, file);
    if (keepView == 0)
        showFileProgressBeforeRedraw(TranslateText(QStringLiteral("Salvataggio del disegno")), 0);
    try {
        m_engine->SaveDrawing(file, keepView);
    } catch (const std::exception &e) {
        // A client's save that failed does not leave its line as if done: the reason takes its
        // place (the client tells it in its own box). The user's own commands say it through
        // runFileCommand.
        if (visible && TModifiedFlag::ClientCallDepth > 0) {
            const QString temporary = QFileInfo(file).fileName();
            printRefusal(platform::userMessageOf(e).replace(file, shown).replace(temporary, QFileInfo(shown).fileName()),
                         QStringLiteral("Command :"));
        }
        throw;
    }
    if (dwg) {
        if (visible)
            PrintCommandLine(TranslateText(QStringLiteral("Conversione")) + QStringLiteral(" DXF => DWG"));
        QString error;
        if (!drawing::ConvertDxfToDwg(file, &error)) {
            // The drawing is not where the user asked for it: it stays to be saved.
            m_engine->Modified = 1;
            tellFileFailure(error);
            return false;
        }
    }
    // With the keep-view flag 0 the engine has just turned the drawing to the plan view and
    // zoomed to it: the same picture is not drawn twice.
    planView(keepView == 0);
    // Saved under any format: the user's work is on file. Only the drawing's own format names
    // it: a DXF or DWG written is an export, and the next save goes into the drawing's file.
    m_engine->Modified.ClearUserWork();
    if (hasExtension(target, ".DIS"))
        setDrawingFile(target);
    if (visible)
        PrintCommandPrompt();
    updateSurface(QRect());
    return true;
}

bool TFormcad::askSaveChanges()
{
    const int answer =
        dialogs::messageBox(this, TranslateText(QStringLiteral("Stai abbandonando un disegno; Vuoi salvare le modifiche  ?")),
                            windowTitle(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No | dialogs::Cancel);
    if (answer == dialogs::Cancel)
        return false;
    if (answer == dialogs::Yes)
        return SalvabuttClick();
    return true;
}

bool TFormcad::QuerySaveChanges()
{
    if (!m_engine->DrawingOpen || !m_engine->Modified)
        return true;
    return askSaveChanges();
}

bool TFormcad::QueryKeepUserWork()
{
    if (!m_engine->DrawingOpen || !m_engine->Modified.UserWork())
        return true;
    return askSaveChanges();
}

bool TFormcad::QueryReplaceDrawing()
{
    if (!m_engine->DrawingOpen)
        return true;
    if (m_engine->Modified.UserWork())
        return askSaveChanges();
    return dialogs::messageBox(this, TranslateText(QStringLiteral("Stai abbandonando un disegno; vuoi continuare")),
                               windowTitle(), dialogs::Icon::Warning, dialogs::Yes | dialogs::No)
           == dialogs::Yes;
}

void TFormcad::NuovoButtClick(bool fromControl)
{
    if (!QueryReplaceDrawing())
        return;
    AbortCommand();
    setDrawingFile(QString());
    m_engine->ClearDxfFileList();
    m_engine->NewDrawing();
    updateSurface(QRect());
    PrintCommandPrompt();
    if (fromControl)
        SendEventCode(m_inputReceiver, 255);
}

void TFormcad::ApributtClick(bool fromControl)
{
    if (!QueryReplaceDrawing())
        return;
    PrintCommandLine(QStringLiteral("Command:") + TranslateText(QStringLiteral("Apri disegno")));
    const QString filter = TranslateText(QStringLiteral("File di Scambio DXF")) + QStringLiteral(" (*.DXF)|*.dxf|") +
                           TranslateText(QStringLiteral("File Plotra")) + QStringLiteral(" (*.DIS)|*.dis|") +
                           TranslateText(QStringLiteral("File settaggi")) + QStringLiteral(" (*.WCP)|*.WCP|") +
                           TranslateText(QStringLiteral("Disegno AUTOCAD")) + QStringLiteral(" (*.DWG)|*.DWG");
    const QString name = askFileName(this, dialogs::Kind::OpenFile, TranslateText(QStringLiteral("Apri un disegno")),
                                     fileDialogStart(), filter, 2, QStringLiteral("DIS"));
    // A cancelled dialog leaves the drawing as it was; the client hears nothing.
    if (name.isEmpty()) {
        PrintCommandPrompt();
        return;
    }
    LoadDxfBackground(QString());
    m_engine->ClearDxfFileList();
    NewDrawing(QString());
    const bool read = runFileCommand([&] {
        THourglass hourglass;
        PrintCommandLine(TranslateText(QStringLiteral("Apertura del  disegno")) + QStringLiteral(" : ") + name);
        pending();
        m_lastOpenedName = name;
        try {
            OpenDrawing(name, name);
        } catch (...) {
            // The drawing emptied for the file goes on as an empty one, without a file.
            if (!m_engine->DrawingOpen)
                NewDrawing(QString());
            throw;
        }
    });
    if (read)
        PrintCommandPrompt();
    // Read or not, the drawing the client knew has been replaced.
    if (fromControl)
        SendEventCode(m_inputReceiver, 255);
}

bool TFormcad::SalvabuttClick(bool exportDxf)
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command:") + TranslateText(QStringLiteral("Salva il disegno ")));
    QString returned;
    QString name =
        askFileName(this, dialogs::Kind::SaveFile, TranslateText(QStringLiteral("Salva il disegno corrente")),
                    saveDialogStart(),
                    TranslateText(QStringLiteral("Formato DXF")) + QStringLiteral("|*.dxf|") +
                        QStringLiteral("Plotra|*.dis|DISEGNI AUTOCAD DWG|*.dwg"),
                    exportDxf ? 1 : 2, exportDxf ? QStringLiteral("dxf") : QStringLiteral("dis"), &returned);
    if (name.isEmpty())
        return false;
    // The name proposed, confirmed: the save goes into the file the drawing came from, even
    // where another file differs from it only in case.
    if (!m_drawingFile.isEmpty() && QFileInfo(name).absoluteFilePath().compare(QFileInfo(m_drawingFile).absoluteFilePath(),
                                                                               Qt::CaseInsensitive) == 0)
        name = m_drawingFile;
    if (!mayWriteOver(name, returned)) {
        PrintCommandPrompt();
        return false;
    }
    bool saved = false;
    if (!runFileCommand([&] {
            THourglass hourglass;
            pending();
            saved = SaveDrawing(name, 0);
        })
        || !saved)
        return false;
    m_lastOpenedName = name;
    return true;
}

void TFormcad::ChiudibuttClick()
{
    AbortCommand();
    planView();
    if (!QuerySaveChanges())
        return;
    PrintCommandLine(QStringLiteral("Command:") + TranslateText(QStringLiteral("Chiudi il disegno corrente ")));
    NewDrawing(QString());
    PrintCommandPrompt();
}

void TFormcad::InsertFilebuttClick(bool fromControl)
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Commad:") + TranslateText(QStringLiteral("Inserisci un disegno DXF")));
    pending();
    const QString name = askFileName(
        this, dialogs::Kind::OpenFile, TranslateText(QStringLiteral("Aggiungi file DXF")), QString(),
        TranslateText(QStringLiteral("File di Scambio")) + QStringLiteral("(*.DXF,*.STL)|*.dxf;*.STL"), 1, QStringLiteral("dxf"));
    bool read = true;
    if (!name.isEmpty()) {
        // What the user inserts is the user's work, as what they draw: it is not thrown away
        // without the save question. Records read before a failure count too.
        const int32_t before = m_engine->Entities ? m_engine->Entities->LastIndex() : -1;
        const auto markInserted = [&] {
            if (m_engine->Entities && m_engine->Entities->LastIndex() != before)
                m_engine->Modified = 1;
        };
        m_engine->DxfLeftOut.clear();
        read = runFileCommand([&] {
            THourglass hourglass;
            PrintCommandLine(TranslateText(QStringLiteral("Inserimento del  disegno")) + QStringLiteral(" : ") + name);
            pending();
            try {
                m_engine->InsertDxfFile(name);
            } catch (...) {
                markInserted();
                throw;
            }
            markInserted();
            pending();
            ZoomExtentsCommand();
            tellDxfLeftOut();
        });
    }
    if (read)
        PrintCommandPrompt();
    if (fromControl)
        SendEventCode(m_inputReceiver, 255);
}

void TFormcad::ApributtDXF_OLD_ProtoClick(bool fromControl)
{
    // The drawing is emptied before the DXF is read into it: asked first, as "Apri" does.
    if (!QueryReplaceDrawing())
        return;
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command :") + TranslateText(QStringLiteral("Apri il disegno")) + QStringLiteral(" DXF"));
    pending();
    const QString name = askFileName(this, dialogs::Kind::OpenFile, TranslateText(QStringLiteral("Apri il disegno")),
                                     QString(), QStringLiteral("File di Scambio DXF (*.DXF)|*.dxf|"), 1,
                                     QStringLiteral("dxf"));
    bool read = true;
    if (!name.isEmpty()) {
        m_engine->ClearDxfFileList();
        // The prototype already loaded keeps its layers and settings.
        m_engine->NewDrawing();
        m_engine->DxfLeftOut.clear();
        read = runFileCommand([&] {
            THourglass hourglass;
            PrintCommandLine(TranslateText(QStringLiteral("Apertura del  disegno")) + QStringLiteral(" : ") + name);
            m_engine->InsertDxfFile(name);
            setDrawingFile(name);
            pending();
            ZoomExtentsCommand();
            tellDxfLeftOut();
        });
    }
    if (read)
        PrintCommandPrompt();
    if (fromControl)
        SendEventCode(m_inputReceiver, 255);
}

void TFormcad::ClearEntitiesOnly()
{
    AbortCommand();
    m_engine->DxfBackground.reset();
    // The plan-view button shows pressed: the cleared drawing is seen in plan.
    ui->VistaXYbut->setChecked(true);
    m_engine->ClearDxfFileList();
    m_engine->NewDrawing();
    m_engine->ApplyLayerVisibility();
    setDrawingFile(QString());
    updateSurface(QRect());
}

bool TFormcad::LoadDxfBackground(const QString &fileName)
{
    return m_engine->LoadDxfBackground(fileName);
}

} // namespace kelvast
