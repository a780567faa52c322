// The window's clipboard services: entities copied and pasted through the clipboard file,
// metafile copies of the drawing, and the drawing surface saved as a picture.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/window/CadImage.h"
#include "cadserver/window/ImageWriters.h"
#include "cadserver/window/cad_metafile.h"
#include "drawing/core/NRPTraduci.h"
#include "platform/core/safefile.h"
#include "platform/core/textfile.h"
#include "platform/widgets/dialogs.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace kelvast {

using drawing::TranslateText;

namespace {

// Only the word is translated. The separator is added afterwards as it stands, so its spaces and
// colon never become part of the text looked up.
QString clipPrompt(const char *word, const char *separator)
{
    return TranslateText(QString::fromLatin1(word)) + QString::fromLatin1(separator);
}

// Swaps the last extension for the given suffix, or adds the suffix when there is none. For
// "a.b.png" and ".PNG" the extension has 3 characters, so left(7 - 3 - 1) keeps "a.b" and the
// result is "a.b.PNG".
QString withSuffix(const QString &name, const char *suffix)
{
    const QFileInfo info(name);
    const QString ext = info.suffix();
    return (ext.isEmpty() ? name : name.left(name.size() - ext.size() - 1)) + QString::fromLatin1(suffix);
}

} // namespace

void TFormcad::CommandCopyClipSelection()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:COPIACLIPSELEZIONE"));
    // When this returns false the command leaves before any step is started; the lambda is the way
    // back to run it again from the top.
    if (!RequireSelection([this] { CommandCopyClipSelection(); }))
        return;
    m_snapActive = 1;
    PushPrompt(clipPrompt("Punto base", " : "));
    StartInput(65, 1);
    RepeatAction = [this] { CommandCopyClipSelection(); };
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->CopySelectionToClipFile(a, b, n); };
    // The selection is cleared at the end of the step and not before, because the point action
    // still copies from it.
    m_endAction = [this] { m_engine->ClearSelection(); };
}

void TFormcad::CommandPasteClipboard()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command :INCOLLACLIPB"));
    PushPrompt(clipPrompt("Punto inserimento", " :"));
    StartInput(320, 1000);
    RepeatAction = [this] { CommandPasteClipboard(); };
    // The undo level is opened once as the command starts, not in the point action, which runs for
    // each insertion point.
    NewUndoLevel();
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) {
        m_engine->PasteClipFile(a, b, n);
        updateSurface(QRect());
    };
}

int32_t TFormcad::CopyBoxToClipboardEmf(bool blackAndWhite, double x1, double y1, double x2, double y2)
{
    // A box without height or without width copies nothing: callers test the result only.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The shorter side of the screen goes into the size computation: 1080 on a 1920 by 1080
    // screen, 768 when there is no primary screen.
    const QSize size = screen ? screen->size() : QSize(1024, 768);
    int width = 0, height = 0;
    if (!ClipboardCopySize(x2 - x1, y2 - y1, std::min(size.width(), size.height()), width, height))
        return 1;
    const TCad_metafile metafile(*m_engine, width, height, blackAndWhite, {x1, y1, 0}, {x2, y2, 0});
    PutMetafileOnClipboard(metafile);
    return 1;
}

int32_t TFormcad::CopyDrawingToClipboardEmf(bool blackAndWhite)
{
    // The zoom comes first because the box below is read from WorldMin and WorldMax after it. The
    // view is left at the extents; the earlier one is not restored here.
    m_engine->ZoomExtents();
    updateSurface(QRect());
    return CopyBoxToClipboardEmf(blackAndWhite, m_engine->WorldMin.x, m_engine->WorldMin.y, m_engine->WorldMax.x,
                                 m_engine->WorldMax.y);
}

// The kind decides both the encoder and the extension, so the file written can differ from the
// name given: kind 3 with "pianta.bmp" writes "pianta.PNG". Any kind other than 1 and 3 gives a
// BMP.
bool TFormcad::SaveDrawingImage(const QString &fileName, int32_t kind, QString *failure)
{
    const QImage &picture = ui->image1->Surface();
    QByteArray bytes;
    QString name;
    switch (kind) {
    case 1:
        name = withSuffix(fileName, ".JPG");
        bytes = EncodeJpeg(picture, 100);
        break;
    case 3:
        name = withSuffix(fileName, ".PNG");
        bytes = EncodePngNoneAverage(picture);
        break;
    default:
        name = withSuffix(fileName, ".BMP");
        bytes = EncodeBmp24(picture);
        break;
    }
    platform::FileFailure f;
    // An encoder that returns no bytes skips the write, so a file already there under that name is
    // left alone.
    if (!bytes.isEmpty() && platform::writeFileAtomic(name, bytes, &f))
        return true;
    // The failure record is filled only by an attempted write, so an empty encoding needs a
    // message of its own.
    const QString message = bytes.isEmpty() ? TranslateText(QStringLiteral("Impossibile scrivere l'immagine ")) + name
                                            : platform::describeFileFailure(f);
    // A client hears the reason and tells it; the user's own command has it told in a box.
    if (failure)
        *failure = message;
    else
        tellFileFailure(message);
    return false;
}

void TFormcad::SaveBMPbuttClick()
{
    int index = 1;
    const QString name = platform::dialogs::saveFileName(
        this, TranslateText(QStringLiteral("Salva in una Bitmap il disegno")), QString(),
        QStringLiteral("JPEG (*.JPG *.JPEG);;BITMAP (*.BMP);;PNG (*.PNG)"));
    // An empty name means the dialog was cancelled.
    if (name.isEmpty())
        return;
    // The kind follows the name's extension; a name without one is a JPEG (the default).
    const QString ext = QFileInfo(name).suffix().toUpper();
    // The filter picked in the dialog is not consulted. "pianta.bmp" gives kind 2, while
    // "pianta.gif" stays at kind 1 and is saved as "pianta.JPG".
    if (ext == QStringLiteral("BMP"))
        index = 2;
    else if (ext == QStringLiteral("PNG"))
        index = 3;
    SaveDrawingImage(name, index);
}

} // namespace kelvast
