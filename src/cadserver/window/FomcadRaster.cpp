// The raster controls of the CAD window: the background picture read from a file, closed,
// rescaled on a measured segment, moved, turned onto a picked direction, georeferenced on known
// points, taken from a scanner, and handed to the raster vectorizer.
#include "cadserver/window/Fomcad.h"

#include "ui_Fomcad.h"

#include "cadserver/engine/RasterResample.h"
#include "cadserver/window/ImageWriters.h"
#include "cadserver/window/d_Raster.h"
#include "cadserver/window/d_setta_scala.h"
#include "cadserver/window/dialogo_Scanner.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_utility.h"
#include "drawing/core/cadMemlist.h"
#include "platform/core/folders.h"
#include "platform/core/safefile.h"
#include "platform/core/textfile.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QToolButton>

namespace kelvast {

using drawing::TranslateText;
using platform::handlers::connectHandler;

namespace {

QString rasterPrompt(const char *word)
{
    return TranslateText(QString::fromLatin1(word)) + QStringLiteral(" :");
}

// Pictures over this many pixels are refused before they are decoded.
constexpr qint64 kMaxRasterPixels = 100000000;

} // namespace

void TFormcad::bindRasterControls()
{
    connectHandler(ui->LeggiBMPbutt, &QToolButton::clicked, this, [this] { LeggiBMPbuttClick(); });
    connectHandler(ui->CloseBMPbutt, &QToolButton::clicked, this, [this] { CloseBMPbuttClick(); });
    connectHandler(ui->ScalaBmpButt, &QToolButton::clicked, this, [this] { ScalaBmpButtClick(); });
    connectHandler(ui->TraslaBMPbutt, &QToolButton::clicked, this, [this] { TraslaBMPbuttClick(); });
    connectHandler(ui->ruotaBMPbutt, &QToolButton::clicked, this, [this] { ruotaBMPbuttClick(); });
    connectHandler(ui->AdattaBMPbutt, &QToolButton::clicked, this, [this] { AdattaBMPbuttClick(); });
    connectHandler(ui->butt_sorgente, &QToolButton::clicked, this, [this] { butt_sorgenteClick(); });
    connectHandler(ui->butt_Terravo, &QToolButton::clicked, this, [this] { butt_TerravoClick(); });
}

void TFormcad::LoadRasterPicture(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QStringLiteral("PNG")) {
        m_engine->LoadPngRaster(fileName);
        return;
    }
    const QString unreadable = TranslateText(QStringLiteral("Impossibile leggere l'immagine ")) + fileName;
    // Only the kinds the open dialog offers are read; a metafile named by a client is refused as
    // any picture that cannot be read.
    QByteArray format;
    if (ext == QStringLiteral("BMP"))
        format = "bmp";
    else if (ext == QStringLiteral("JPG") || ext == QStringLiteral("JPEG"))
        format = "jpeg";
    else
        throw drawing::EDrawingFile(unreadable);
    QImageReader reader(fileName, format);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxRasterPixels)
        throw drawing::EDrawingFile(TranslateText(QStringLiteral("RASTER DI DIMENSIONI TROPPO ELEVATE")));
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        if (reader.error() == QImageReader::InvalidDataError && size.isValid())
            throw drawing::EDrawingFile(TranslateText(QStringLiteral("RASTER DI DIMENSIONI TROPPO ELEVATE")));
        throw drawing::EDrawingFile(unreadable);
    }
    m_engine->Raster = image.convertToFormat(QImage::Format_RGB32);
}

void TFormcad::LeggiBMPbuttClick()
{
    int index = 1;
    const QString name = platform::dialogs::openFileName(
        this, TranslateText(QStringLiteral("Apri un file raster")), QString(),
        TranslateText(QStringLiteral("IMMAGINI")) +
            QStringLiteral(" (*.BMP,*.JPG,*.JPEG,*.PNG)|*.BMP;*.JPG;*.JPEG;*.PNG"),
        index);
    if (name.isEmpty())
        return;
    // A picture that cannot be read leaves the raster and the display switches as they were.
    LoadRasterPicture(name);
    m_engine->ShowGrid = 0;
    m_engine->ShowRaster = 1;
    m_engine->FitRasterToWorld();
    // The picture is saved with the drawing: loaded by the user, it is the user's work.
    m_engine->Modified = 1;
    m_engine->Redraw(true);
    updateSurface(QRect());
}

void TFormcad::CloseBMPbuttClick()
{
    m_engine->CloseRaster();
    m_engine->Redraw(true);
    updateSurface(QRect());
}

void TFormcad::ScalaBmpButtClick()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command: SCALARASTER"));
    PushPrompt(rasterPrompt("Primo punto segmento base"));
    PushPrompt(rasterPrompt("Secondo punto segmento base"));
    auto dialog = std::make_shared<TDialogo_setta_Scala>(nullptr, *m_engine, uint8_t(1));
    StartInput(rbLine, 2);
    m_snapActive = 1;
    m_pointAction = [dialog](const TRpoint &a, const TRpoint &b, int n) { dialog->MeasureBase(a, b, n); };
    // The step's actions hold the dialog: it goes with them.
    m_endAction = [this, dialog] { updateSurface(QRect()); };
    RepeatAction = [this] { ScalaBmpButtClick(); };
}

void TFormcad::TraslaBMPbuttClick()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command:PANRASTER"));
    PushPrompt(rasterPrompt("Posizione corrente"));
    PushPrompt(rasterPrompt("Nuova posizione"));
    StartInput(rbLine | rbCrossHair, 2);
    m_snapActive = 1;
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) {
        m_engine->MoveRasterStep(a, b, n);
        if (n == 2) {
            m_engine->Redraw(true);
            updateSurface(QRect());
        }
    };
    RepeatAction = [this] { TraslaBMPbuttClick(); };
}

void TFormcad::ruotaBMPbuttClick()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command:ROTATION_RASTER"));
    PushPrompt(rasterPrompt("Inizio vettore X"));
    PushPrompt(rasterPrompt("Fine Vettore X"));
    StartInput(rbLine | rbCrossHair, 2);
    m_snapActive = 1;
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) {
        if (n != 2)
            return;
        // The progress page is shown while the picture is resampled.
        TDialogo_Raster progress(this);
        if (m_engine->RasterShown()) {
            progress.show();
            m_engine->RasterProgress = progress.Progress();
        }
        struct TRestore {
            Tcadeng &engine;
            ~TRestore() { engine.RasterProgress = TProgressSink(); }
        } restore{*m_engine};
        m_engine->RotateRasterStep(a, b, n);
        updateSurface(QRect());
    };
    RepeatAction = [this] { ruotaBMPbuttClick(); };
}

void TFormcad::AdattaBMPbuttClick()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command:STRECHRARASTER"));
    PushPrompt(rasterPrompt("Primo punto noto"));
    PushPrompt(rasterPrompt("Secondo punto noto"));
    PushPrompt(rasterPrompt("Terzo punto noto"));
    PushPrompt(rasterPrompt("Quarto punto noto o <INVIO>"));
    m_engine->InputPointCount = 0;
    StartInput(rbLine | rbCrossHair, 4);
    m_snapActive = 1;
    m_pointAction = [this](const TRpoint &a, const TRpoint &b, int n) { m_engine->SetInputPoint(a, b, n); };
    // Four points, or Enter after the third: the fit runs on the points stored.
    m_endAction = [this] {
        m_engine->GeoreferenceRaster();
        updateSurface(QRect());
    };
    RepeatAction = [this] { AdattaBMPbuttClick(); };
}

void TFormcad::butt_sorgenteClick()
{
    CloseBMPbuttClick();
    // A failed or abandoned acquisition leaves the raster closed.
    if (!AcquireScannerImage(&m_engine->Raster))
        return;
    m_engine->ShowGrid = 0;
    m_engine->ShowRaster = 1;
    m_engine->FitRasterToWorld();
    m_engine->Redraw(true);
    updateSurface(QRect());
}

void TFormcad::butt_TerravoClick()
{
    const QString folder = drawing::MainProgramFolder();
    QString message = QStringLiteral("Vettorializzatore non installato, installare una versione aggiornata di Plotra");
    if (QDir(folder).exists()) {
        QString picture;
        if (m_engine->ShowRaster && !m_engine->Raster.isNull()) {
            // The picture goes where the user may write, not beside the program.
            picture = QDir(platform::userSettingsFolder()).filePath(QStringLiteral("tempbmp.bmp"));
            platform::FileFailure failure;
            if (!platform::writeFileAtomic(picture, EncodeBmp24(m_engine->Raster), &failure))
                throw drawing::EDrawingFile(platform::describeFileFailure(failure));
        }
        if (drawing::LaunchFeranto(picture))
            message = QStringLiteral("Per visualizzare il file vettorializzato inserire il file DXF prodotto");
    }
    platform::dialogs::showMessage(this, TranslateText(message));
}

} // namespace kelvast
