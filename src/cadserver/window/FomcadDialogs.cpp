// Commands that take their numbers from a dialog: the view scale from a measured segment, the
// selection scaled to a measured length, flattening to one elevation, the surface of revolution,
// the coordinate grid and the environment variables.
#include "cadserver/window/Fomcad.h"

#include "cadserver/window/CadImage.h"
#include "cadserver/window/D_Scala_selez.h"
#include "cadserver/window/D_reticolo.h"
#include "cadserver/window/D_variab.h"
#include "cadserver/window/d_setta_scala.h"
#include "cadserver/window/d_surf_rottaz.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/core/cad_utility.h"
#include "foundation/widgets/d_input_reale.h"
#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace kelvast {

using drawing::TranslateText;

// The dialogs are top-level windows, as the number dialogs are: they take the keyboard as soon
// as they are shown, over the window that asked.

namespace {

// Keeps the separator out of the translation lookup, so the same word can be followed by " :" or "
// : " without a second entry for it.
QString prompt(const char *word, const char *separator)
{
    return TranslateText(QString::fromUtf8(word)) + QString::fromLatin1(separator);
}

} // namespace

// Takes two points and passes each to the dialog's MeasureBase with the running count n, so the
// dialog knows which end of the segment it is getting. No undo level is opened here, unlike in
// ScaleByMeasure.
void TFormcad::ZoomScaleCommand()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("ZOOM SCALA"));
    PushPrompt(prompt("Primo punto segmento base", " :"));
    PushPrompt(prompt("Secondo punto segmento base", " :"));
    // Shared ownership is needed because this method returns before the first point is picked; a
    // dialog on the stack would be gone by the time the actions use it.
    auto dialog = std::make_shared<TDialogo_setta_Scala>(nullptr, *m_engine, uint8_t(0));
    StartInput(rbLine, 2);
    m_pointAction = [dialog](const TRpoint &a, const TRpoint &b, int n) { dialog->MeasureBase(a, b, n); };
    // The step's actions hold the dialog: it goes with them.
    m_endAction = [this, dialog] { updateSurface(QRect()); };
    RepeatAction = [this] { ZoomScaleCommand(); };
    m_refreshPanelAtEnd = 1;
}

// CommandScale offers this as its option B and has already made sure that something is selected,
// so no selection check is made here.
void TFormcad::ScaleByMeasure()
{
    ResetInput();
    m_snapActive = 1;
    PushPrompt(prompt("Punto base", " : "));
    PushPrompt(prompt("Estremo segmento base", " : "));
    auto dialog = std::make_shared<TDialogo_scala_selezione>(nullptr, *m_engine);
    NewUndoLevel();
    m_engine->InputPointCount = 0;
    StartInput(rbLine | rbCrossHair, 2);
    // Set after StartInput as well, so the step runs with snapping on whatever StartInput left in
    // the flag.
    m_snapActive = 1;
    m_pointAction = [dialog](const TRpoint &a, const TRpoint &b, int n) { dialog->MeasureBase(a, b, n); };
    // The dialog runs once the input has ended, because it works from the base measured by the two
    // points. The surface is refreshed after Run returns, so it shows the outcome.
    m_endAction = [this, dialog] {
        dialog->Run();
        updateSurface(QRect());
    };
    // Repeating goes back to the option line of CommandScale, where a typed factor can be chosen
    // instead of a measurement.
    RepeatAction = [this] { CommandScale(); };
}

// Runs from start to finish without point input. The variable z is a copy of DefaultZ: it proposes
// the default elevation and receives the answer, while the engine's default stays as it was.
void TFormcad::CommandFlat2D()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:FLAT2D"));
    if (!RequireSelection([this] { CommandFlat2D(); }))
        return;
    RepeatAction = [this] { CommandFlat2D(); };
    double z = m_engine->DefaultZ;
    // Cancel leaves the drawing as it is.
    if (foundation::TryAskReal(TranslateText(QStringLiteral("Elevazione")) + QStringLiteral(" Z ="), 5, 1e10, -1e10, z)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Opened after the elevation is confirmed, so a cancelled dialog leaves no empty undo
        // level behind.
        NewUndoLevel();
        m_engine->FlattenEntities(m_engine->Selection, z);
        QApplication::restoreOverrideCursor();
    }
    // Reached on Cancel too, so the selection is dropped whether or not anything was flattened.
    m_engine->ClearSelection();
    PrintCommandPrompt();
    updateSurface(QRect());
}

// The order is selection, dialog, then axis. The dialog comes before the points because
// RevolveStep is called on it for each point and needs the settings confirmed there.
void TFormcad::CommandRevSurf()
{
    ResetInput();
    PrintCommandLine(QStringLiteral("Command:REVSURF"));
    if (!RequireSelection([this] { CommandRevSurf(); }))
        return;
    auto dialog = std::make_shared<TDialogo_surf_rot>(nullptr, *m_engine);
    // Cancel leaves before the undo level is opened and before RepeatAction is set to this
    // command.
    if (platform::dialogs::execDialog(*dialog) != QDialog::Accepted) {
        PrintCommandPrompt();
        return;
    }
    PushPrompt(prompt("Origine asse di rotazione", " :"));
    PushPrompt(prompt("Estremo asse rotazione", " :"));
    NewUndoLevel();
    m_engine->InputPointCount = 0;
    StartInput(rbLine | rbCrossHair, 2);
    m_pointAction = [dialog](const TRpoint &a, const TRpoint &b, int n) { dialog->RevolveStep(a, b, n); };
    m_endAction = [this, dialog] { updateSurface(QRect()); };
    RepeatAction = [this] { CommandRevSurf(); };
}

// The dialog edits the engine's ViewGridSettings in place. ViewGridStep then receives nothing but
// the points of the rectangle, so the settings have to be confirmed before the step starts.
void TFormcad::CommandReticolo()
{
    ResetInput();
    if (!ShowGridDialog(m_engine->ViewGridSettings)) {
        PrintCommandPrompt();
        return;
    }
    startDrawStep(QStringLiteral("Command :RETICOLO"),
                  {prompt("Primo angolo rettangolo", " :"), prompt("Secondo angolo rettangolo", " :")},
                  rbRectangle | rbCrossHair, 2, &Tcadeng::ViewGridStep, [this] { CommandReticolo(); });
}

// Copies the current values into numbered rows, runs the dialog, and on acceptance reads the rows
// back into the engine and the window. Cancel skips the whole reading part, so no value changes.
void TFormcad::CommandModivar()
{
    AbortCommand();
    PrintCommandLine(QStringLiteral("Command:MODIVAR"));
    Tcadeng &e = *m_engine;
    TDialogovariabili dialog;
    auto t = [](const char *name) { return TranslateText(QString::fromUtf8(name)); };
    const QImage &picture = Surface()->Surface();
    // The row number is the link between filling and reading: a row added or moved here needs the
    // same number and kind of value in the reads below. The argument order differs too, since real
    // rows take the number before the value, while integer and boolean rows take the value first
    // and the number last.
    dialog.SetRealRow(t("Griglia"), 1, e.GridStep);
    dialog.SetRealRow(QStringLiteral("Z default"), 2, e.DefaultZ);
    dialog.SetIntegerRow(picture.width(), t("Larghezza Bitmap"), 3);
    dialog.SetIntegerRow(picture.height(), t("Altezza Bitmap"), 4);
    dialog.SetBooleanRow(e.ShowGrid != 0, t("Visualizza la griglia"), 5);
    dialog.SetBooleanRow(e.ShowRaster != 0, t("Visualizza la bitamp di sfondo"), 6);
    dialog.SetRealRow(t("Dimensioni default Testo "), 7, e.DefaultTextHeight);
    dialog.SetRealRow(t("Scala delle quote "), 8, e.DimScale);
    dialog.SetIntegerRow(e.DimDecimals, t("Numero decimali delle quote"), 9);
    dialog.SetBooleanRow(e.ShowConstructionLines != 0, t("Mostra linee di costruzione"), 10);
    dialog.SetBooleanRow(m_printBlackWhite != 0, t("Stampa in bianco e nero"), 11);
    dialog.SetRealRow(t("Fattore di scala Lettura DXF "), 12, e.DxfReadScale);
    dialog.SetRealRow(t("Angolo giro") + QStringLiteral(" (180\u00B0, 200\u00B0, 3.1415926536) "), 13, e.HalfTurn);
    dialog.SetTextRow(t("Cartella dati programma strutturale"), 14, QDir::toNativeSeparators(m_structuralDataFolder));
    if (platform::dialogs::execDialog(dialog) == QDialog::Accepted) {
        // Passes a uint8_t flag through a bool and writes back 0 or 1 when GetBooleanRow reports
        // success; otherwise the target keeps its value.
        auto flag = [&](uint8_t &target, int row) {
            bool on = target != 0;
            if (dialog.GetBooleanRow(on, row))
                target = on ? 1 : 0;
        };
        int32_t bitmap = 0;
        dialog.GetRealRow(e.GridStep, 1, 0, 1e10);
        dialog.GetRealRow(e.DefaultZ, 2, -1e10, 1e10);
        // The bitmap's size is shown only: the surface follows the window.
        dialog.GetIntegerRow(bitmap, 8, 10000, 3);
        dialog.GetIntegerRow(bitmap, 8, 10000, 4);
        flag(e.ShowGrid, 5);
        flag(e.ShowRaster, 6);
        dialog.GetRealRow(e.DefaultTextHeight, 7, 1e-10, 1e10);
        dialog.GetRealRow(e.DimScale, 8, 1e-10, 1e10);
        dialog.GetIntegerRow(e.DimDecimals, 0, 15, 9);
        flag(e.ShowConstructionLines, 10);
        flag(m_printBlackWhite, 11);
        dialog.GetRealRow(e.DxfReadScale, 12, 1e-10, 1e10);
        // The lower limit of 3.14 lets 3.1415926536 through for angles in radians, and 200 is the
        // upper end for a half turn of 200 degrees. It also keeps zero out, which matters because
        // the rotate commands divide by HalfTurn.
        dialog.GetRealRow(e.HalfTurn, 13, 3.14, 200);
        // The structural data folder is kept among the outside programs' settings and is the
        // window's at once.
        const QString structural = dialog.GetTextRow(14);
        // Both sides are normalised before the comparison, so a trailing separator or, on Windows,
        // backslashes instead of slashes do not count as a new folder and the setting is not
        // written again.
        if (QDir::cleanPath(QDir::fromNativeSeparators(structural)) != QDir::cleanPath(m_structuralDataFolder)) {
            drawing::SetStructuralDataFolderSetting(structural);
            // An empty row means no folder: the member is cleared and the directory check below is
            // skipped.
            if (structural.isEmpty())
                m_structuralDataFolder.clear();
            else
                SetStructuralFolders(structural, QString());
            // Tests the member after the folders were set, while the message shows the text as the
            // user typed it.
            if (!structural.isEmpty() && !QFileInfo(m_structuralDataFolder).isDir())
                platform::dialogs::messageBox(this, t("Impossibile creare la cartella") + QStringLiteral(" ") + structural,
                                              windowTitle(), platform::dialogs::Icon::Warning);
        }
        // Done once after all the rows are read, so the grid, raster and construction line
        // switches take effect in a single redraw.
        e.Redraw(true);
        RefreshInputDisplay();
        updateSurface(QRect());
    }
    PrintCommandPrompt();
}

} // namespace kelvast
