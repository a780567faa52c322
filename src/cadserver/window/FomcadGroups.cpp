// The group family of the CAD window's commands: a named group from the selection, a block of
// the symbol library, symbol insertion, the symbol window and the application's own library.
#include "cadserver/window/Fomcad_p.h"

#include "cadserver/window/d_ListaBlocchiDXF.h"
#include "cadserver/window/d_simboli.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/widgets/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QToolButton>

namespace kelvast {

using drawing::TranslateText;
namespace dialogs = platform::dialogs;

namespace {

// The name box of GROUP and BLOCK: cancel keeps the proposed name; upper case, at most 80.
QString askGroupName(QWidget *parent, const QString &caption)
{
    // The box edits name in place, so the copy taken before it opens is what restores the proposal
    // after a cancel.
    QString name = TranslateText(QStringLiteral("ANONIMO"));
    const QString proposed = name;
    if (!dialogs::inputBox(parent, TranslateText(caption), TranslateText(QStringLiteral("Nome")) + QStringLiteral(" :"), name))
        name = proposed;
    // The cut comes after the upper-casing because toUpper can lengthen a text: a German sharp s
    // turns into SS. An empty answer passes through as an empty name.
    return name.toUpper().left(TEntityRecord::kGroupNameRoom);
}

// A folder given by the client with either separator, ending in one.
QString clientFolder(const QString &folder)
{
    // For example C:\dati becomes C:/dati/. An empty folder would come out as a lone slash, so
    // callers test for empty first.
    QString f = folder;
    f.replace(u'\\', u'/');
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}

} // namespace

TDialogo_simboli &TFormcad::SymbolWindow()
{
    // Dereferenced without a test: the window must exist before this is called.
    return *m_symbolWindow;
}

void TFormcad::CommandGroup()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:GROUPED"));
    // The command passes itself as the callback and leaves on false, before a name is asked or an
    // undo level is opened.
    if (!RequireSelection([this] { CommandGroup(); }))
        return;
    const QString name = askGroupName(this, QStringLiteral("Nome Gruppo"));
    PrintCommandLine(TranslateText(QStringLiteral("Creazione Gruppo")) + QStringLiteral(" : ") + name);
    m_snapActive = 1;
    // Opened before GroupSelection changes the drawing, so that the new group belongs to this
    // level.
    NewUndoLevel();
    RepeatAction = [this] { CommandGroup(); };
    m_engine->GroupSelection(name, 0, nullptr, TGroupAttributes{});
    PrintCommandPrompt();
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    m_engine->ClearSelection();
    updateSurface(QRect());
}

void TFormcad::CommandBlock()
{
    ResetInput();
    // Without an open library this call only leads the user to choose one; it returns even if the
    // choice succeeds, before the selection is looked at.
    if (!m_symbolWindow->LibraryOpen()) {
        PrintCommandLine(TranslateText(QStringLiteral("Seleziona una libreria")) + QStringLiteral(":"));
        m_symbolWindow->ClickOpen();
        // Lets pending repaints through while clicks and keys stay queued, so no other command can
        // start from inside this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    PrintCommandLine(QStringLiteral("Commnd:BLOCK"));
    if (!RequireSelection([this] { CommandBlock(); }))
        return;
    const QString name = askGroupName(this, QStringLiteral("Nome Blocco"));
    m_snapActive = 1;
    NewUndoLevel();
    const TAction self = [this] { CommandBlock(); };
    RepeatAction = self;
    // The entity count before grouping is also the index where the new group will begin. With 120
    // entities before and more after, the group is selected at index 120. If the count does not
    // grow, no insertion point is asked for.
    const int32_t head = m_engine->Entities ? m_engine->Entities->Count() : 0;
    m_engine->GroupSelection(name, 0, nullptr, TGroupAttributes{});
    if (m_engine->Entities && m_engine->Entities->Count() > head) {
        m_engine->SelectGroupAt(head);
        PushPrompt(TranslateText(QStringLiteral("Punto inserimento")) + QStringLiteral("  :"));
        StartInput(rbNone, 1);
        // Set again after StartInput, so that repeating the command leads back here whatever
        // StartInput did to the action.
        RepeatAction = self;
        // StoreGroupAsSymbol receives just the point, and the group made above is still selected
        // at that time; the selection is dropped in the end action, not before.
        m_pointAction = [this](const TRpoint &, const TRpoint &p, int) { m_symbolWindow->StoreGroupAsSymbol(p); };
        m_endAction = [this] {
            m_engine->ClearSelection();
            updateSurface(QRect());
        };
    }
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    updateSurface(QRect());
}

void TFormcad::CommandInsertSymbol()
{
    ResetInput();
    if (!m_symbolWindow->LibraryOpen()) {
        m_symbolWindow->ClickOpen();
        // The typed word does not stay on the line.
        PrintCommandPrompt();
        return;
    }
    m_symbolWindow->ShowSymbols(true);
    PrintCommandLine(QStringLiteral("Command:INSERT"));
    PushPrompt(TranslateText(QStringLiteral("Punto inserimento")) + QStringLiteral(" :"));
    StartInput(rbNone, 100000);
    // Opened once for the command and not in the point action, which can run for several clicks.
    NewUndoLevel();
    RepeatAction = [this] { CommandInsertSymbol(); };
    m_pointAction = [this](const TRpoint &, const TRpoint &p, int) {
        m_symbolWindow->InsertCurrentSymbol(p);
        markModified(true);
        updateSurface(QRect());
    };
    // Counterpart of the ShowSymbols call above: the symbol list stays up while points are being
    // taken.
    m_endAction = [this] { m_symbolWindow->HideSymbols(); };
}

void TFormcad::ShowSymbolWindow()
{
    ResetInput();
    // Unlike CommandInsertSymbol, this starts no point input and no undo level; it just brings up
    // the symbols, or the choice of a library.
    if (m_symbolWindow->LibraryOpen()) {
        m_symbolWindow->ShowSymbols(true);
        return;
    }
    m_symbolWindow->ClickOpen();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFormcad::CommandInsertDxfBlock()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:") + TranslateText(QStringLiteral("INSERISCI BLOCCO DA DXF <Nome File>")));
    QString path;
    // The chosen path comes back through the last argument; on false the command is aborted before
    // the engine's BlockFileName is touched.
    if (!ChooseDxfBlock(*m_engine, this, path)) {
        AbortCommand();
        return;
    }
    m_engine->BlockFileName = path;
    PrintCommandLine(QStringLiteral("Command:") + TranslateText(QStringLiteral("INSERISCI BLOCCO DA")) + u'<' +
                     QFileInfo(path).fileName() + u'>');
    PushPrompt(TranslateText(QStringLiteral("Punto inserimento")) + QStringLiteral(" :"));
    StartInput(rbBlock, 1);
    NewUndoLevel();
    // Fills the width and height of the block, which must be known before the outline is switched
    // on at the end.
    m_engine->ReadDxfExtents(path, m_blockWidth, m_blockHeight);
    RepeatAction = [this] { CommandInsertDxfBlock(); };
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) {
        m_engine->DxfBlockStep(a, b, n);
        markModified(true);
    };
    m_keyAction = [this](int &key, int shift) { DefaultKeyAction(key, shift); };
    // The cursor counts as the first point: the outline shows at once and the next click
    // inserts the block.
    m_pointCount = 1;
    m_rubberVisible = 1;
    // The same cursor position is stored twice, in pixels and in drawing coordinates. Both must be
    // set before ToggleRubberBand, or the outline would start from an earlier anchor.
    m_anchorPixel = m_cursorPixel;
    m_engine->ReferencePoint = m_engine->CursorPoint;
    ToggleRubberBand();
}

void TFormcad::butt_SimboliAppicativoNRPClick()
{
    // Plain concatenation works because SetStructuralFolders stores the folder with a closing
    // slash.
    const QString file = m_structuralProgramFolder + QStringLiteral("libplotra.sim");
    if (!QFileInfo(file).isFile()) {
        dialogs::messageBox(this, TranslateText(QStringLiteral("Libreria di applicativo non definita ")), windowTitle(),
                            dialogs::Icon::Critical, dialogs::Abort);
        return;
    }
    // A library that is already open stays open, and the insertion then works on that one.
    if (!m_symbolWindow->LibraryOpen())
        m_symbolWindow->OpenLibrary(file);
    // The tool bar's insert button when the window has one, so that its side effects hold.
    if (auto *insert = findChild<QToolButton *>(QStringLiteral("Butt_Inser_Blocco")))
        insert->click();
    else
        CommandInsertSymbol();
}

void TFormcad::SetStructuralFolders(const QString &dataFolder, const QString &programFolder)
{
    // The two folders are independent: an empty argument leaves the stored value as it was.
    if (!dataFolder.isEmpty()) {
        m_structuralDataFolder = clientFolder(dataFolder);
        // Creates missing parent folders too and does no harm when the folder exists. The program
        // folder is only recorded, not created.
        QDir().mkpath(m_structuralDataFolder);
    }
    if (!programFolder.isEmpty())
        m_structuralProgramFolder = clientFolder(programFolder);
}

// The script's INSERT_SIMBOLO line: by name, no new group name, stored.
bool TFormcad::InsertSymbol(const QString &symbol, int32_t layer, const QString &fieldName, const QString &fieldValue,
                            const TRpoint &p, double sx, double sy, double sz, double rotation, bool mirrorX, bool mirrorY)
{
    // The insertion is tried first, and the library is searched only when it gives -1. The drawing
    // stays unmarked only if the result is -1 and the name is not in the library. The return value
    // is true in either case, so it tells the caller nothing about the outcome.
    if (m_symbolWindow->InsertSymbolByName(symbol, layer, QString(), fieldName, fieldValue, p, sx, sy, sz, rotation, mirrorY,
                                           mirrorX, true) != -1 ||
        m_symbolWindow->Library().IndexOf(symbol) >= 0)
        markModified(true);
    return true;
}

} // namespace kelvast
