// The CAD window: the drawing surface with its engine, the command line, the point-input
// machine, snap and selection controls, and the link to the client that embeds it. This class is
// the window's one face; its body is split by concern:
//   Fomcad.cpp              creation, start-up, control bindings, surface picture, close/destroy
//   FomcadInput.cpp         the point-input machine (steps, rubber band, typed and clicked points)
//   FomcadCommandLine.cpp   the command line, its keys and the dispatcher
//   FomcadCommandTable.cpp  the dispatcher's word table (one row per command)
//   FomcadSurface.cpp       mouse on the surface, cursor, coordinate panel and hint
//   FomcadSnap.cpp          snap buttons, Z choice, what the snap finds
//   FomcadSelection.cpp     selection steps and the selection buttons
//   FomcadClient.cpp        the client's point input
//   FomcadPrimitives.cpp    entities drawn for the client and the script window
//   Fomcad<Family>.cpp      the commands, one file per family (View, Edit, Settings, Files, ...)
#pragma once

#include "cadserver/engine/Cadeng.h"
#include "cadserver/window/d_editor_comandi.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QTimer;
class QMenu;
class QAction;
class QToolButton;
class QTabBar;
class QKeyEvent;
class QPrinter;

namespace Ui {
class Formcad;
}

namespace kelvast {

class TCadImage;
class TFormPropierty;
class TFramePropEntita;
class TDialogoRiempVett;
class TDialogoSerieR;
class TDialogoMessaggi;
class TDialogoSerieP;
class TDialogo_simboli;
class TDialogo_polilinea;
class THint_messaggio;
class TDialogo_misura;
class TDialogo_VXK;
class TRedrawProgress;
struct TPlaneProperties;
struct TSectionResult;

// What the dispatcher did with a command line.
enum class TDispatchResult { NoCommand, Ran, NotAvailable };

class TFormcad : public QWidget, private IScriptDrawing
{
    Q_OBJECT

public:
    using TPointAction = std::function<void(const TRpoint &previous, const TRpoint &point, int n)>;
    using TKeyAction = std::function<void(int &key, int shift)>;
    using TAction = std::function<void()>;
    // An engine step run as a point action (previous point, point, point number from 1).
    using TEngineStep = void (Tcadeng::*)(const TRpoint &, const TRpoint &, int32_t);
    // The answers an option line of a command takes (ARC, CIRCLE, ZOOM, ROTATE, SCALE, CHAMFER,
    // ARRAY, INERZIE), all read by `OptionLineKey`: an option by its word and Enter, or by its
    // letter at the key while nothing is typed after the prompt; Enter alone takes the default;
    // a point typed is the first point of the default's step (when that step takes points); a
    // value line reads its value; a command word runs; anything else is refused on the line.
    struct TOptionLine {
        struct TOption {
            QString word; // a one-letter word is also taken at its key
            TAction run;
        };
        QString text; // the line as printed, with a proposed value after its ':'
        QList<TOption> options;
        TAction byDefault;
        bool defaultTakesPoint = false;
        std::function<bool(const QString &line)> value; // true when the line's value was taken
        TAction taking;                                  // runs before any answer is carried out
    };

    // Rubber-band bits.
    enum : uint16_t {
        rbLine = 0x01, rbRectangle = 0x02, rbPickBox = 0x04, rbEllipse = 0x08, rbBlock = 0x10, rbArc3P = 0x20,
        rbCrossHair = 0x40, rbFromSecond = 0x80, rbNone = 0x100,
    };
    // Shift-state bits of LastShift.
    enum : uint8_t {
        ssShift = platform::handlers::ssShift, ssAlt = platform::handlers::ssAlt, ssCtrl = platform::handlers::ssCtrl,
        ssLeft = platform::handlers::ssLeft, ssRight = platform::handlers::ssRight, ssMiddle = platform::handlers::ssMiddle,
        ssDouble = platform::handlers::ssDouble,
    };

    // A parent handle below 1 makes an ordinary top-level window owned by owner; otherwise a
    // child of that window, borderless unless border is set.
    static TFormcad *CreateHosted(QWidget *owner, bool border, platform::winmsg::THandle parentHandle);
    ~TFormcad() override;

    Tcadeng &Engine() { return *m_engine; }
    // The bar a long redraw shows.
    TRedrawProgress &RedrawProgress() { return *m_redrawProgress; }
    Tform_nrpCadInterprete &ScriptWindow() { return *m_scriptWindow; }
    TDialogo_simboli &SymbolWindow();
    platform::winmsg::THandle ParentHandle() const { return m_parentHandle; }
    platform::winmsg::THandle Handle() { return platform::winmsg::handleOf(this); }

    // --- set-up, surface, messages
    void Setup();
    void ClearSurface();
    void RebuildSurface();
    void SetWindowBounds(int left, int top, int width, int height);
    void ShowEngineMessage(const QString &text);
    void AfterRedraw();
    bool HasSelection() const;
    void NewUndoLevel();
    void PrintCommandPrompt();
    void NewDrawing(const QString &prototype);
    // Keeps the surface from repainting while a client draws many entities.
    void SetSheetUpdates(bool on);

    // --- receivers and event codes
    void SetMainReceiver(platform::winmsg::THandle h) { m_mainReceiver = h; }
    void SetInputReceiver(platform::winmsg::THandle h, int code)
    {
        m_inputReceiver = h;
        m_inputCode = static_cast<uint16_t>(code);
    }
    platform::winmsg::THandle MainReceiver() const { return m_mainReceiver; }
    platform::winmsg::THandle InputReceiver() const { return m_inputReceiver; }
    void SendEventCode(platform::winmsg::THandle window, int code);

    // --- command line
    void PrintCommandLine(const QString &text);
    // The command line takes the keyboard focus; its text and history stay as they are.
    void FocusCommandLine();
    QString CommandLineText() const;
    // What is typed after the prompt: the command line's text after its first ':' (the whole
    // line without one), trimmed.
    QString TypedText() const;
    int PromptLength() const { return m_promptLength; }
    QStringList CommandHistory() const;
    TDispatchResult DispatchCommand();
    bool ReadCommandNumber(const QString &text, double &value) const;
    bool ReadCommandInteger(const QString &text, int32_t &value) const;
    // Command-line key handling: Windows key codes (13 Enter, 27 Esc, 118..120 F7..F9).
    void Edit_INPUTKeyDown(int &key, int shift);
    void Edit_INPUTKeyPress(int &key);
    void PressEnter();
    // The command line's text becomes "Command:" + text and Enter is pressed.
    TDispatchResult SubmitCommandLine(const QString &text);
    // A key for the command line as if the user typed it (shift: the ss bits).
    void SendCommandKey(int key, int shift);
    TDispatchResult LastDispatch() const { return m_lastDispatch; }
    QString LastNotAvailable() const { return m_lastNotAvailable; }

    // --- commands, by family: each family's routines live in its Fomcad<Family>.cpp and are
    // named by the word table (FomcadCommandTable.cpp)
    // view (FomcadView.cpp)
    void CommandRedraw();
    void CommandUndo();
    void CommandZoom();
    void ZoomWindow();
    void ZoomExtentsCommand();
    void ZoomPreviousCommand();
    void ZoomInCommand();
    void ZoomOutCommand();
    void CommandPan();
    void PanDrag();
    void ZoomAtCursor(double factor);
    // Wheel over the surface: true when the window took the turn (forward zooms in).
    bool FormMouseWheel(int delta);
    void OrbitByMouse(int dx, int dy);
    // Point queries: the points land in the engine's input buffer (1..InputPointCount) and
    // `done` runs when the step ends.
    void CommandGetBox(const TAction &done);
    void CommandGetPoint(const TAction &done);
    void CommandGetPoints(const TAction &done);
    void CommandGetSegment(const TAction &done);
    // view and display controls (FomcadViewControls.cpp): fixed views, the free axonometric
    // view, the view plane through three points, help, about
    void VistaXYbutClick(QToolButton *sender);
    void VistaAssonbutClick();
    void SpinRxChange();
    void Vista3PbuttClick();
    // The client's three-point plane: the points go to the input buffer, the client hears slot 7.
    void CommandUcs3P();
    void Pag_ToolbarChange();
    void Help_buttClick();
    void About_buttClick();
    // menus (FomcadMenus.cpp)
    void SELEZIONELINGUA1Click();
    // view and display (FomcadView.cpp)
    // Hidden-line removal into that layer (negative: hidden lines are dropped), then zoom to
    // extents. Every engine selector runs the one removal there is; true once it has run.
    bool RemoveHiddenLines(int32_t hiddenLayer);
    // The 3D navigator on the drawing, flying along the selection's vertices (FomcadNavigator.cpp).
    void OpenNavigator(int32_t viewKind, bool edges, bool light);
    void ShadebuttClick();
    // draw (FomcadDraw.cpp)
    void CommandLine();
    void CommandSolid();
    void CommandArc();
    void CommandArc3P();
    void CommandArcCentre();
    void CommandCircle();
    void CommandCircle3P();
    void CommandCircleCentre();
    void CircleRadiusKey(int &key, int shift);
    void CommandEllipse();
    void askEllipseSemiAxisY();
    void CommandEllipseCentre();
    void CommandEllipse5P();
    void CommandDim();
    void CommandDimAngle();
    void CommandPoint();
    void CommandSquare();
    void Command3DFace();
    void Command3DFace3();
    // 3D faces from the selected lines: a fan to one point, or swept along a vector.
    void CommandPolySurface();
    void CommandExtrude();
    void CommandRectangleBxH();
    void RectangleBxHEnd();
    void CommandGridXY();
    void GridXYEnd();
    // 1: the base-times-height rectangle is centred on its first point; 0: it starts there.
    uint8_t BxHMode = 0;
    // polylines, polygons, rectangles and splines through the polyline builder (FomcadPolyline.cpp)
    void CommandPolyline();
    void CommandSpline();
    void CommandHermiteSpline();
    void CommandRectangle();
    void CommandFilledRectangle();
    void CommandRotatedRectangleDraw();
    void CommandPolygon();
    void CommandFilledPolygon();
    void PolylineKey(int &key, int shift);
    // The builder of the polyline command running or last run (null before the first).
    TDialogo_polilinea *PolylineDialog() const { return m_polylineDialog.get(); }
    // commands that ask their numbers in a dialog (FomcadDialogs.cpp)
    void ZoomScaleCommand();
    void ScaleByMeasure();
    void CommandFlat2D();
    void CommandRevSurf();
    void CommandReticolo();
    void CommandModivar();
    // edit (FomcadEdit.cpp)
    void CommandMove();
    void CommandErase();
    void CommandTrimAll();
    void CommandExplode();
    void CommandRotate();
    void RotateByPole();
    void RotateAboutAxis();
    void askRotationAxisAngle();
    void RotateByDirections();
    void CommandOffset();
    void CommandCopyToSide();
    void CommandOrthoAxis();
    void CommandScale();
    void ScaleByFactor();
    void CommandMirror();
    void CommandCopy();
    void CommandTrim();
    void CommandExtend();
    void CommandFillet();
    void FilletSegments();
    void CommandChamfer();
    void askChamferDistances();
    void ChamferSegments();
    void CommandStretch();
    void CommandProperties();
    // text (FomcadText.cpp)
    void CommandText();
    void CommandDimText();
    void CommandEditText();
    // property panel and aerial view (FomcadProperties.cpp)
    void ShowPropertyPanel(bool expanded, bool keepAsTab);
    void RefreshPropertyPanel();
    void RefreshAerialView();
    void AerialZoom(const TRpoint &first, const TRpoint &second, int32_t n);
    TFormPropierty *PropertyForm() const { return m_propertyForm; }
    TFramePropEntita *PropertyPanel() const;
    // shapes (FomcadShapes.cpp): polyline edit, divide, arrays, hatch, copy properties, layer
    // from an entity; the array and hatch dialogs stay open while the window takes points
    void CommandEditPolyline();
    void EditPolylinePick(const TRpoint &previous, const TRpoint &point, int n);
    void CommandDivide();
    void DividePick();
    void CommandArray();
    void OpenRectangularArray();
    void OpenPolarArray();
    void CommandHatch();
    void CommandCopyProperties();
    void CommandLayerFromEntity();
    void LayerFromEntityPick(const TRpoint &previous, const TRpoint &point, int n);
    // Closes whichever of the array, hatch and print dialogs is open (every abort does).
    void ReleaseNonModalDialogs();
    // Closes the print dialog when one is open.
    void ReleasePrintDialog();
    TDialogoSerieR *RectangularArrayDialog() const;
    TDialogoSerieP *PolarArrayDialog() const;
    TDialogoRiempVett *HatchDialog() const;
    // query (FomcadQuery.cpp): the measuring commands create a measure (TDialogo_misura) with
    // the switches' states, collect its points and let it deliver the result
    void CommandDist();
    void CommandMeasureAngle();
    void CommandPerimeter();
    void CommandArea();
    void CommandArcLength();
    void CommandArcSegmentArea();
    void CommandCircumference();
    void CommandCircleArea();
    void CommandMeasureEntities();
    // A command line whose text after the first ':' starts with "=": its value is printed.
    // A malformed expression raises the evaluator's error.
    void EvaluateExpression();
    // The text after the first ':' (trimmed, upper case; empty without ':'), and the text before it.
    QString CommandLineValue() const;
    QString CommandLineLabel() const;
    // The measure created last while it is waiting for its points (null once delivered).
    TDialogo_misura *CurrentMeasure() const;
    // A key of the key pad: its caption goes out as a measure's result, not while a step runs.
    void KeypadKeyClick(QToolButton *key);
    // A delivered result shown on the command line, the caret after its last character.
    void ShowResultLine(const QString &line);
    // Characters typed on the command line after the prompt, "|" pressing Enter.
    void TypeIntoCommandLine(const QString &text);
    void ReportNotAvailable(const QString &what) { notAvailable(what); }
    void CommandId();
    // The identify step: the coordinates of the point given become the next prompt.
    void IdentifyStep(const TRpoint &point);
    // groups (FomcadGroups.cpp)
    void CommandGroup();
    void CommandBlock();
    void CommandInsertSymbol();
    void ShowSymbolWindow();
    // A DXF file chosen from the block list, inserted as a group at the next click.
    void CommandInsertDxfBlock();
    // The application's own library ("libplotra.sim" in the structural program folder), then INSERT.
    void butt_SimboliAppicativoNRPClick();
    // The structural sibling's folders given by the client (either separator); empty ones are kept.
    void SetStructuralFolders(const QString &dataFolder, const QString &programFolder);
    const QString &StructuralDataFolder() const { return m_structuralDataFolder; }
    const QString &StructuralProgramFolder() const { return m_structuralProgramFolder; }
    // exchange (FomcadExchange.cpp): section properties, section contours and their services
    void CommandInertia();
    void CommandInertiaVertices();
    void CommandInertiaSelection();
    void CommandSectionContour();
    void CommandSectionContourToClient();
    void SignalSectionDxfExport();
    void SignalSectionProperties();
    // The structural program's exchange: the substructure written relative to a picked point, the
    // rigid body and the section outline drawn for the client.
    void CommandExportSubstructure();
    void CommandExportRigidBody();
    void CommandExportSection();
    // The structural tab's import and export buttons and its parametric structures.
    void VXKinDXF3dClick();
    void VXKexpDXF3dClick();
    void VXKfili_butClick();
    void buttVXKparamClick();
    // Shows or hides the parametric dialog when there is one; its "Solidifica aste", false before
    // it was first opened.
    void SetParametricDialogVisible(bool visible);
    bool ParametricSolidifyChecked() const;
    // The transfer now under way (null when none).
    TDialogo_VXK *Transfer() const;
    // The contours of the drawing kept for the client between open and close; the count.
    int32_t OpenSectionContours();
    void CloseSectionContours();
    // Vertex count of contour n with its arcs split at the given step (degrees); 0 without a set.
    int32_t BeginSectionContour(int32_t contour, double arcStep);
    // Vertex n of the current contour in world coordinates; 0, 0 without one.
    void SectionContourVertex(int32_t n, double &x, double &y);
    // The plane properties, or the torsion and shear constants too, of the drawing's contours.
    // False, after a message, when there are none or they have no constants.
    bool ExportSectionProperties(TPlaneProperties &out);
    bool ExportSectionPropertiesEx(TPlaneProperties &out, TSectionResult &constants);
    // Kind 0 every structural button, 1 all but the four section buttons, 2 the section outline
    // only, 3 the contour buttons only, -1 none; other kinds change nothing.
    void SetStructuralCommandSet(int32_t kind, bool bringToFront);
    void SetNrpTabVisible(bool visible, bool bringToFront);
    void SetStructuralTabVisible(bool visible);
    void SetSlqTabVisible(bool visible);
    // settings (FomcadSettings.cpp)
    // The layer table dialog on the engine's layers; names and states are kept however it closes.
    void CommandLayer();
    void SetCircles3D();
    void SetCircles2D();
    // The snap flags saved at set-up plus the one object mode of a client's snap kind (1 node ..
    // 12 extension; 0 none); a kind above 12 changes nothing.
    void SetSnapFilter(uint32_t kind);
    // COPYCLIP: a window box; the vector copy goes through two files in the structural data
    // folder when the client asked for it, the drawing untouched.
    void CommandCopyClip();
    void CopyVectorsViaFiles();
    void CommandPrinter();
    void CommandPrint();
    // The drawing on the printer at a scale (cm per drawing unit, 0 to fit), at once over as many
    // pages as it needs (direct) or through the modal print dialog; the calibration page. Both
    // answer false, with the reason, when nothing was printed.
    bool PrintDrawing(bool colour, int32_t rotation, bool direct, double scale, QString *failure = nullptr);
    // The name of the drawing's file (without its folder); empty for a drawing never saved.
    QString DrawingName() const;
    // The folder a print to a PDF the user did not name goes to.
    QString PrintFolder() const;
    bool PrintTestPage(QString *failure = nullptr);
    // The client's prints made into one job (see kelvast::BeginCadPrintSeries): the end says
    // where a PDF of the series went, once for the whole series.
    void BeginPrintSeries();
    bool EndPrintSeries(QString *failure = nullptr);
    // clipboard (FomcadClipboard.cpp): entities through the clipboard file, metafile copies of a
    // box or of the whole drawing (result 1 in every case), the surface as a picture (kind 1 JPEG,
    // 2 BMP, 3 PNG; false when it cannot be written, the file-failure message in `failure` when
    // given, a client's, otherwise told as every failed file command of the window).
    void CommandCopyClipSelection();
    void CommandPasteClipboard();
    int32_t CopyBoxToClipboardEmf(bool blackAndWhite, double x1, double y1, double x2, double y2);
    int32_t CopyDrawingToClipboardEmf(bool blackAndWhite);
    bool SaveDrawingImage(const QString &fileName, int32_t kind, QString *failure = nullptr);
    void SaveBMPbuttClick();
    // raster (FomcadRaster.cpp): the background picture loaded, closed, rescaled, moved, turned,
    // georeferenced on known points, taken from a scanner, and handed to the vectorizer.
    void LeggiBMPbuttClick();
    void CloseBMPbuttClick();
    void ScalaBmpButtClick();
    void TraslaBMPbuttClick();
    void ruotaBMPbuttClick();
    void AdattaBMPbuttClick();
    void butt_sorgenteClick();
    void butt_TerravoClick();
    // Reads a picture file into the engine's raster (PNG through the engine's reader); throws
    // the reader's message and leaves the raster as it was when it cannot.
    void LoadRasterPicture(const QString &fileName);
    void CommandHide();
    void CommandPurge();
    void CommandSysInfo();
    // The lines of the system information box, without its title.
    QStringList SystemInfoLines() const;
    // Black background with a white coordinate hint, or white with black.
    void SetBlackBackground(bool black);
    void HideTopArea();
    // Enables or disables the buttons of the edit tab.
    void SetEditTabEnabled(bool enabled);
    // The colours, the default font and the user's options of the format tab.
    void coloreButtClick();
    void SfondoClick();
    void grigliaClick();
    void SceltaFontbuttClick();
    void butt_ScelteUtenteClick();
    void Hintdellecoordinate1Click();
    void VisualizzaAssi1Click();
    void Visualizzaentitaguida1Click();
    void PopMenuOpzioniUtentePopup();
    void ListaVFilesDXFbuttClick();
    int32_t BackgroundColour() const { return m_backgroundColour; }
    THint_messaggio *MessageHint() const { return m_messageHint; }
    // The printer the set-up dialog sets and printing uses (one for the process).
    static QPrinter &Printer();
    // files (FomcadFiles.cpp): NewDrawing and ClearEntitiesOnly, under set-up and the layer list
    // Each answers false, having said why, when the file is missing or cannot be converted; the
    // engine's own read and write failures are raised.
    // A long one shows the progress window (FileProgressWindow) while the file is read or written.
    bool OpenDrawing(const QString &path, const QString &prototype);
    bool SaveDrawing(const QString &path, uint8_t keepView);
    bool AddEntitiesFromFile(const QString &path);
    // The progress window of the drawing file being read or written, once the job has run for
    // FileProgressDelayMs(); null before and between jobs.
    TDialogoMessaggi *FileProgressWindow() const { return m_fileProgress.get(); }
    // 700 ms; tests set 0 to see the window at the first step.
    static qint64 &FileProgressDelayMs()
    {
        static qint64 delay = 700;
        return delay;
    }
    // Drawings of this many records (500,000: about half a second to draw) have the progress
    // window up before they are drawn whole within a job, whose drawing tells no progress.
    static int64_t &FileRedrawShownFrom()
    {
        static int64_t records = 500'000;
        return records;
    }
    // False when the user cancels; Yes saves through the save dialog first (a save dialog closed
    // without a name, or a save that fails, counts as cancel: nothing is thrown away unsaved).
    bool QuerySaveChanges();
    // Before a client replaces the drawing: the same question, asked only when the user worked
    // on the drawing with the window's own commands since it was started, opened or saved.
    // False when the user cancels.
    bool QueryKeepUserWork();
    // Before New or Open of the window replaces the drawing: the user's own unsaved work gets
    // the save question (save, discard, cancel), any other open drawing the confirmation "vuoi
    // continuare". False when the user keeps the drawing.
    bool QueryReplaceDrawing();
    // The file buttons; fromControl: started by a button or menu item, so the client hears 255
    // when the drawing was replaced.
    void NuovoButtClick(bool fromControl = true);
    void ApributtClick(bool fromControl = true);
    // True when the drawing was saved.
    bool SalvabuttClick(bool exportDxf = false);
    void ChiudibuttClick();
    void InsertFilebuttClick(bool fromControl = true);
    void ApributtDXF_OLD_ProtoClick(bool fromControl = true);
    // tool buttons (FomcadToolbar.cpp)
    // Runs a command word of the word table as typing it does (a word without its routine in
    // this build is reported as not available).
    TDispatchResult RunCommandWord(const QString &word);
    // Clicks control `index` of tool bar `toolbar` (negative indexes: the bars' special actions)
    // and gives its hint, or the caption of the menu item used; bad numbers raise.
    void ClickToolbarButton(uint32_t toolbar, int32_t index, QString &hint);
    // Releases every control of the view bar and presses the one at that index.
    void PressViewButton(int index);
    void archipbuttClick();
    void CerchiPbuttClick(QToolButton *sender);
    void Quota_buttClick();
    void butt_sel_intersezioneClick();
    // The name the open dialog proposes (the last file opened).
    QString LastOpenedName() const { return m_lastOpenedName; }
    void SetLastOpenedName(const QString &name) { m_lastOpenedName = name; }

    // --- point-input machine
    void StartInput(uint16_t kind, int maxPoints);
    void StartNestedInput(uint16_t kind, int maxPoints);
    void EndNestedInput();
    void EndInputStep();
    void ResetInput();
    void AbortCommand();
    // The client gives its point input up itself: the step ends as an abort does, and the
    // client, which knows, is not told that it ended.
    void GiveUpClientInput();
    // Sends the client the end of its point input when one was running (clientInput): the
    // word for an input ended by something else the window did.
    void TellClientInputEnded(bool clientInput);
    void ShowNextPrompt();
    void RefreshInputDisplay();
    void ToggleRubberBand();
    void RefreshRubberBand();
    void DefaultKeyAction(int &key, int shift);
    void AcceptTypedPoint();
    void refuseTypedText(const QString &reason = QString(), const QString &hint = QString());
    // A refusal on the line the user types on next, as a result is shown: the reason, " - " and
    // the prompt that waits (the running step's, or "Command :", or the one given).
    void printRefusal(const QString &reason, const QString &waiting = QString());
    // "Valore non valido (typed)" before the prompt that waits, with the beep.
    void refuseValue(const QString &waiting = QString());
    // Prints the option line and makes the command line's keys answer it.
    void askOption(const TOptionLine &line);
    // Prints a question for one number (the prompt with the value proposed after its ':') and
    // hands the number typed to `take`, which answers false for a value it refuses: that is
    // said on the line, which waits again, as for a text that is no number.
    void askValue(const QString &text, const std::function<bool(double)> &take);
    void OptionLineKey(const TOptionLine &line, int &key, int shift);
    // True while nothing is typed after the prompt (a proposed value still wholly selected).
    bool nothingTyped() const;
    // True when the text after the prompt reads as a point within range.
    bool readsAsPoint(const QString &line) const;
    static int ParseTypedCoordinates(const QString &text, double defaultZ, QString &x, QString &y, QString &z);
    bool RequireSelection(const TAction &command);
    void StartSelectionStep();
    void StartDeselectionStep();
    void SelectionPickPoint(const TRpoint &previous, const TRpoint &point, int n);
    void SelectionKeyAction(int &key, int shift);
    void StartWindowSelection();
    void StartCrossingSelection();
    void StartWindowDeselection();
    void startSelectionRectangle(TEngineStep step);
    void StartClickSelection(Qt::MouseButton button, uint8_t shift);
    void StartClientPointInput(int snapKind, int rubberChoice, int maxPoints, int code, const QString &command, const QString &prompts);
    void ClientPointStep(const TRpoint &previous, const TRpoint &point, int n);
    void ClientPointDone();
    void PopupEnter(); // "Invio"
    void PushPrompt(const QString &prompt) { m_prompts.append(prompt); }

    // --- surface, cursor, snap
    void image1MouseDown(Qt::MouseButton button, uint8_t shift);
    void image1MouseMove(uint8_t shift, int x, int y);
    void image1MouseUp(Qt::MouseButton button, uint8_t shift);
    void image1MouseEnter();
    void image1MouseLeave();
    void SnapLibbuttClick(QToolButton *sender);
    void SceltaSnapZChange();
    void ResetSnapModes();
    void Snap_othoLocaleButtClick();
    void SetWorldCursorVisible(bool visible);
    void SetWorldCursor(const TRpoint &world);
    void SetDateHintMode(bool on, double minimumDate, double scale, double startDate);
    void MenuCoordAssoluteClick(QAction *item);
    void SetPopupEnabled(bool on) { m_popupEnabled = on ? 1 : 0; }
    // The Z snap list: its shown index, its item count, and a choice that runs its change handler.
    int ZSnapIndex() const;
    int ZSnapCount() const;
    void ChooseZSnap(int index);

    // --- layer list, bottom bar and the hidden-line engine selector
    void RefreshLayerList() { fillLayerList(); }
    void ShowCurrentLayer(int32_t layer);
    void ResizeBottomBar(int layerListWidth, int coordinatePanelWidth);
    void SetHiddenLineEngine(int32_t engine) { m_hiddenLineEngine = engine; }
    void SetVectorCopyViaFile(bool on) { m_vectorCopyViaFile = on ? 1 : 0; }
    uint8_t VectorCopyViaFile() const { return m_vectorCopyViaFile; }
    // Empties the drawing of its entities and attached files; settings and layers stay.
    void ClearEntitiesOnly();
    int32_t HiddenLineEngine() const { return m_hiddenLineEngine; }

    // --- engine points the window and the client share (view coordinates)
    TRpoint CursorPoint() const { return m_engine->CursorPoint; }
    void SetCursorPoint(const TRpoint &p) { m_engine->CursorPoint = p; }
    TRpoint ReferencePoint() const { return m_engine->ReferencePoint; }
    int InputPointCapacity() const override { return static_cast<int>(m_engine->InputPoints.size()); }
    TRpoint InputPoint(int i) const override;
    void SetInputPoint(int i, const TRpoint &p) override;
    uint32_t SnapFlags() const { return static_cast<uint32_t>(m_engine->SnapFlags); }
    // Pixel of a view point on the surface, and the view point (z the default Z) of a pixel.
    QPoint ViewToPixel(const TRpoint &p) const;
    TRpoint PixelToView(const QPoint &pixel) const;

    // --- drawing through the engine, with the four modes of the interface
    // Each answers false when the engine of this build cannot build the entity.
    bool StoreLine(const TRpoint &p1, const TRpoint &p2, int32_t layer) override;
    bool DrawLine(const TRpoint &p1, const TRpoint &p2, int32_t layer, bool store);
    void DrawXorLine(const TRpoint &p1, const TRpoint &p2);
    void DrawXorRecord(const drawing::TEntityRecord &record);
    void DrawNode(const TRpoint &p, int32_t layer, int32_t number, double size, bool store);
    void DrawFace4(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer, bool filled, bool store,
                   drawing::TEntityRecord &out);
    void DrawFace3(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool filled, bool store);
    void DrawSolid(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer, bool store);
    void DrawArc3P(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool store);
    void DrawCircle3P(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer, bool store);
    bool DrawText(const TRpoint &p, int32_t layer, const QString &text, double height, double rotation, bool opaque, bool store);
    int32_t DrawGroupHead(const QString &name, int32_t owner, int32_t layer, bool store);
    void DrawGroupEnd(bool store);
    int32_t LastHandle() const;
    // Composite entities; each returns the handle of the group head the engine stored, else -1.
    // Outlines are points 1..n of the input buffer, the first repeated at the end by the caller.
    int32_t HandleOfIndex(int32_t index) const;
    int32_t DrawFittedSpline(int n, bool closed, int32_t subdivisions, double step, int32_t layer, const QString &comment,
                             double textHeight, bool asGroup, bool store);
    int32_t DrawDimension(const TRpoint &p1, const TRpoint &p2, const QString &prefix, const QString &suffix,
                          double textHeight, double scale, double offset, bool asGroup, int32_t digits, int32_t layer,
                          int32_t kind, bool store);
    int32_t DrawAngularDimension(const TRpoint &vertex, const TRpoint &first, const TRpoint &second, const TRpoint &chooser,
                                 const QString &prefix, const QString &suffix, bool radiusFromChooser, double textHeight,
                                 double radius, bool asGroup, int32_t digits, int32_t layer, int32_t kind, bool store);
    int32_t DrawPolygon(int n, const QString &text, double textHeight, int32_t layer, bool asGroup, bool store);
    int32_t DrawFilledPolygon(int n, const QString &text, double textHeight, int32_t layer, bool store);
    int32_t DrawVectorHatch(int n, int32_t outlineLayer, int32_t fillLayer, int32_t kind, double step, bool asGroup,
                            bool store);
    int32_t DrawLabelledPolygon(int n, int32_t outlineLayer, int32_t fillLayer, int32_t kind, double step,
                                double textHeight, const QString &comment, bool asGroup, bool store);
    int32_t DrawViewGrid(int32_t kind, int32_t layer, int32_t digits, bool asGroup, double scaleDenominator,
                         double textSize, double symbolSize, double step, double x1, double y1, double x2, double y2,
                         bool store);
    // The point extraction of the client: the user picks an entity, its points fill the input
    // buffer (their count in point 0's x) and the client hears 254 when the step ends.
    void CommandExtractPoints(int32_t subdivisions);
    void ExtractPointsDone();
    // The client's entity selection: the first pick that selects something ends it with 251.
    void CommandSelectEntities();
    void SelectEntitiesPoint(const TRpoint &previous, const TRpoint &point, int n);
    void SelectEntitiesDone();
    // Slot 7 of the client, when set, with that count of input points.
    void PointsReady(int32_t count);
    // The client's rotated rectangles: the four corners land in input points 1 to 4 and the
    // client hears slot 7 with 4; each command starts again after its rectangle.
    void CommandRotatedRectangle();
    void CommandRotatedRectangleSelection();
    void CommandRotatedRectanglePick();
    void RotatedRectanglePoint(const TRpoint &previous, const TRpoint &point, int n);
    void RotatedRectangleSelectionPoint(const TRpoint &previous, const TRpoint &point, int n);
    // The rectangle that bounds the selected lines along the longest of them, then slot 7.
    void RotatedRectangleSelectionDone();
    void RotatedRectanglePickPoint(const TRpoint &previous, const TRpoint &point, int n);
    // A point of the client's three-point plane: stored at its number; slot 7 with 3 at the third.
    void UcsPoint(const TRpoint &previous, const TRpoint &point, int n);
    // Loads, replaces or (empty name) removes the DXF background; false when a named file is
    // missing or cannot be read (there is then no background).
    bool LoadDxfBackground(const QString &fileName);

    // --- state read by tests and the automation object
    uint8_t InputActive() const { return m_inputActive; }
    uint8_t NestedInput() const { return m_nestedInput; }
    uint16_t RubberKind() const { return m_rubberKind; }
    uint8_t RubberVisible() const { return m_rubberVisible; }
    int MaxPoints() const { return m_maxPoints; }
    int PointCount() const { return m_pointCount; }
    int SnapResult() const { return m_snapResult; }
    // The surface cursor's slot: 0 hand, 1 idle, 2 free input, 3 nothing found, 4 to 14 the snap
    // that took effect (its code + 2; both virtual intersections 14).
    int CursorSlot() const { return m_cursorSlot; }
    // The guide square of the snap at that pixel in not-xor mode (a second identical call takes
    // it off): mode 0 its outline, 1 filled, any other nothing.
    void DrawGuideSquare(const QPoint &pixel, int32_t colour, int32_t mode);
    // True while the snap guide (square and hit records) is on the surface picture.
    bool SnapGuideShown() const { return m_snapGuideDrawn; }
    int CoordinateType() const { return m_coordinateType; }
    const QStringList &Prompts() const { return m_prompts; }
    QPoint AnchorPixel() const { return m_anchorPixel; }
    QPoint CursorPixel() const { return m_cursorPixel; }
    bool HasPointAction() const { return static_cast<bool>(m_pointAction); }
    TCadImage *Surface() const;
    // The surface changed: it is shown now, or while the sheet's updates are suspended when they
    // resume (Aggiorna_foglio shows it whole then).
    void ShowSurfaceChanges();
    TAction RepeatAction;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // printing (FomcadPrint.cpp): where a print kept as a PDF went, on the command line.
    void sayPrintedFile(const QString &file);
    TFormcad(QWidget *parent, Qt::WindowFlags flags, platform::winmsg::THandle parentHandle);
    void setupMenus();
    void bindHandlers();
    void bindToolbars();
    void makeRibbonRowsScroll();
    void bindViewControls();
    void bindRasterControls();
    void bindMenus();
    QAction *menuItem(const char *name) const;
    void startUcs3P(const TPointAction &step);
    void FormCreate();
    // False when the translator is not there: the window keeps its own texts.
    bool translateWindow();
    bool commandLineKey(const QKeyEvent *key);
    void takeClickedPoint();
    void snapCursor();
    void showCursorHint(int x, int y);
    QString dateHintText();
    void FormClose();
    void FormShow();
    void FormDestroy();
    void setupPropertyPanel();
    void DockTabClick();
    void startSurfacePainter();
    void endSurfacePainter();
    void updateSurface(const QRect &rect);
    void markModified(bool store);
    // The save / discard / cancel question of the file commands; false on cancel.
    bool askSaveChanges();
    void drawBand(const QPoint &anchor, const QPoint &cursor);
    void drawSnapGuide();
    void setSurfaceCursor(int slot);
    void cursorForSnap();
    void fillLayerList();
    void ListaLayerChange(int index);
    void VicinoSelbutClick(QToolButton *sender);
    void FinestraSelbutClick(QToolButton *sender);
    void AnnullaSelbutClick();
    void DefaultbuttClick();
    void buttTipoCoordClick();
    void showContextMenu();
    void notAvailable(const QString &what);
    void commandNotAvailable(const QString &word, const QString &routine);
    int evaluateSnap(TRpoint &cursor);
    // The plan view, as the plan-view button sets it. With redrawnAfter (a redraw of the whole
    // drawing follows anyway), a drawing already in the plan view is not drawn once more: only
    // the client hears of the view, as the button tells it.
    void planView(bool redrawnAfter = false);
    QString fileDialogStart() const;
    QString saveDialogStart() const;
    // The drawing's own file (empty: none), named in the window's title.
    void setDrawingFile(const QString &file);
    QStringList filesSavedAs(const QString &path);
    bool mayWriteOver(const QString &path, const QString &asked);
    // The box "Nome File non corretto o inesistente" with its one Abort button.
    void missingFile();
    // A DWG turned into the DXF beside it; false, with the converter's reason told, when not.
    bool dwgToDxf(QString &path);
    // The one owner of the file commands' failures (FomcadFiles.cpp). runFileCommand runs the
    // reading or writing of a command the user gave (a button, a menu item, the save question):
    // what it raises is told by tellFileFailure and the answer is false. tellFileFailure says it
    // in an error box that stays until answered and on the command line in place of the
    // command's own line ("Salvataggio del disegno : ..." does not stay as if it were done).
    bool runFileCommand(const std::function<void()> &work);
    void tellFileFailure(const QString &reason);
    // What the DXF reads of a command left out (the engine's DxfLeftOut), told in one box once
    // the command has read its files, and forgotten; a failure's box carries it instead.
    void tellDxfLeftOut();
    // Zoom extents, previous, in and out: the title, the engine's zoom, the prompt again.
    void zoomAndResume(const QString &title, const std::function<void()> &zoom);
    void startNestedView(const QString &title, const QStringList &prompts, uint16_t kind, TEngineStep step,
                         const TAction &repeat);
    void startPointQuery(const QString &title, const QStringList &prompts, uint16_t kind, int maxPoints,
                         const TAction &done);
    // The common start of a drawing command: the running one ends, the title is printed, one undo
    // level opens and a step of that band and point count runs the engine step on each point;
    // Enter on an empty line then runs `repeat`.
    void startDrawStep(const QString &title, const QStringList &prompts, uint16_t kind, int maxPoints, TEngineStep step,
                       const TAction &repeat);
    // The common start of the polyline-builder commands: title, prompts, one undo level, a new
    // builder with that curve and closure, and a step whose points go to its vertex (or, with
    // `rectangle`, its corner) action and whose end builds the group.
    void startPolylineStep(const QString &title, const QStringList &prompts, uint16_t kind, int maxPoints, int curve,
                           int closure, bool rectangle, bool polylineKey, const TAction &repeat);
    // Prompts, one undo level and a step whose points go to the engine step; the running
    // command is not ended here.
    void startEditStep(const QStringList &prompts, uint16_t kind, int maxPoints, bool snap, TEngineStep step,
                       const TAction &repeat);
    // Work on the selection with no points: title, selection, undo level, the work, idle prompt.
    void runOnSelection(const QString &title, const TAction &self, const TAction &work);
    // Shows a line of options, answered by `OptionLineKey`.
    void showOptionLine(const QString &title, const TOptionLine &line, const TAction &repeat);
    // The end of the two-number steps after a box (base-times-height rectangle, step grid).
    // `build` answers false for numbers it refuses (nothing built): they are asked again.
    void askTwoNumbers(const QString &prompt, const std::function<bool(double, double)> &build);
    // A distance asked in the number dialog; false when the user cancelled.
    void setCoordinatePanel(const TRpoint &reference, const TRpoint &cursor);
    void runCallbackMouseDown(Qt::MouseButton button, uint8_t shift);
    static int clientShift(uint8_t shift);
    void startClientRectangle(const QString &title, const QStringList &prompts, uint16_t kind, int maxPoints, bool selects,
                              const TAction &self);
    // The canvas saved and set for pixels in not-xor mode; the caller restores it.
    QPainter &beginNotXor();
    static int vkOf(const QKeyEvent *event);

    // IScriptDrawing
    void WorldToView(TRpoint &p) const override { m_engine->WorldToView(p); }
    void ViewToWorld(TRpoint &p) const override { m_engine->ViewToWorld(p); }
    bool StoreSolid(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, const TRpoint &p4, int32_t layer) override;
    bool StoreArc(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer) override;
    bool StoreCircle(const TRpoint &p1, const TRpoint &p2, const TRpoint &p3, int32_t layer) override;
    bool StoreText(const TRpoint &p, int32_t layer, const QString &text, double height, double rotation, bool opaque) override;
    bool StorePolygon(int n, const QString &text, double textSize, int32_t layer) override;
    bool StoreHatch(int n, int32_t outlineLayer, int32_t fillLayer, int32_t pattern, double step) override;
    bool InsertSymbol(const QString &symbol, int32_t layer, const QString &fieldName, const QString &fieldValue, const TRpoint &p,
                      double sx, double sy, double sz, double rotation, bool mirrorX, bool mirrorY) override;
    bool StoreDimension(const TRpoint &p1, const TRpoint &p2, const QString &prefix, const QString &suffix, double textSize,
                        double scale, double offset, int32_t digits, int32_t layer, int32_t kind) override;

    std::unique_ptr<Ui::Formcad> ui;
    std::unique_ptr<Tcadeng> m_engine;
    std::unique_ptr<TRedrawProgress> m_redrawProgress;
    std::unique_ptr<QPainter> m_canvas;
    std::unique_ptr<Tform_nrpCadInterprete> m_scriptWindow;
    std::unique_ptr<TDialogo_simboli> m_symbolWindow;
    QString m_structuralDataFolder, m_structuralProgramFolder;
    QMenu *m_coordMenu = nullptr;
    platform::winmsg::THandle m_parentHandle = 0;
    bool m_sheetUpdates = true;
    // When the sheet was last shown on resuming its updates, and the timer that shows it once
    // more when they were resumed again too soon after (see SetSheetUpdates).
    QElapsedTimer m_sheetShown;
    int m_rapidResumes = 0;
    QTimer *m_sheetTimer = nullptr;
    void showSheet();
    // A drawing file being read or written (nested jobs count as one): its file, its start, its
    // progress window once shown, and a resize of the surface waiting for its end (the drawing
    // is not redrawn half-read).
    class TFileJob;
    int m_fileJobs = 0;
    // The redraw progress's wait before a file job's window took it to 0 (-1: not taken).
    int m_redrawDelayBeforeJob = -1;
    QString m_fileJobName;
    QElapsedTimer m_fileJobClock;
    std::unique_ptr<TDialogoMessaggi> m_fileProgress;
    bool m_resizeWaiting = false;
    void showFileProgress(const QString &phase, int64_t done, int64_t total);
    void presentFileProgress(const QString &phase, int32_t permille);
    void showFileProgressBeforeRedraw(const QString &phase, int32_t permille);
    bool m_destroyed = false;

    QStringList m_prompts;
    QStringList m_savedPrompts;
    uint8_t m_inputActive = 0, m_nestedInput = 0, m_dragInput = 0, m_refreshPanelAtEnd = 0;
    uint16_t m_rubberKind = rbNone, m_savedRubberKind = rbNone;
    uint8_t m_rubberVisible = 0, m_savedRubberVisible = 0;
    int m_maxPoints = 0, m_pointCount = 0, m_savedMaxPoints = 0, m_savedPointCount = 0;
    uint8_t m_snapActive = 1, m_savedSnapActive = 1;
    int m_snapResult = 1;
    uint8_t m_clickSelects = 1, m_selectionStep = 0;
    int m_coordinateType = 4;
    std::array<QString, 3> m_coordinateTexts;
    uint8_t m_lastShift = 0;
    int m_lastMouseEvent = 0;
    uint8_t m_mouseInside = 0;
    QPoint m_anchorPixel, m_cursorPixel, m_mousePixel, m_downPixel, m_mouseScreen, m_orbitPixel;
    TRpoint m_rawCursor, m_savedReference, m_worldCursor;
    double m_blockWidth = 0, m_blockHeight = 0; // the block outline of the DXF block step
    struct {
        int32_t mode = 0;
        double minimumDate = 0, scale = 0, startDate = 0;
    } m_dateHint;
    uint32_t m_initialSnapFlags = 7;
    uint8_t m_printBlackWhite = 1;
    platform::winmsg::THandle m_mainReceiver = 0, m_inputReceiver = 0;
    uint16_t m_inputCode = 0;
    // A client's point input runs: an abort ends it and tells the client (code 253).
    uint8_t m_clientPointInput = 0;
    int32_t m_backgroundColour = 0, m_rubberColour = 0, m_xorColour = ~0;
    uint8_t m_popupEnabled = 0;
    int32_t m_hiddenLineEngine = 0;
    uint8_t m_vectorCopyViaFile = 0;
    bool m_snapGuideDrawn = false;
    QPoint m_snapGuidePixel;
    int m_promptLength = 0;
    TDispatchResult m_lastDispatch = TDispatchResult::NoCommand;
    bool m_optionEnterPending = false; // an option letter was taken at its key: its Enter is no entry
    QString m_lastNotAvailable;
    QString m_lastOpenedName;
    QString m_drawingFile; // the file the drawing was opened from or saved to as ".DIS"; empty for a new drawing

    TKeyAction m_keyAction, m_savedKeyAction, m_keyBeforeZoom;
    TPointAction m_pointAction, m_savedPointAction, m_moveAction;
    TAction m_optionsAction, m_savedOptionsAction, m_endAction, m_savedEndAction, m_afterSelectionAction, m_restartAction;
    TFeedbackRecords m_drawnGuide; // the snap's records as the guide drawn last showed them
    int m_cursorSlot = 1;
    std::vector<QCursor> m_snapCursors;
    TFormPropierty *m_propertyForm = nullptr; // a child of the right dock panel
    QTabBar *m_dockTabs = nullptr;
    std::shared_ptr<TDialogo_polilinea> m_polylineDialog;
    // The tool dialogs open now (null when closed); each exists at most once.
    QPointer<TDialogoSerieR> m_rectangularArray;
    QPointer<TDialogoSerieP> m_polarArray;
    QPointer<TDialogoRiempVett> m_hatchDialog;
    // The print dialog open now; printing and its dialog are not in this build, so none opens.
    QPointer<QDialog> m_printDialog;
    // The measure waiting for its points; a new measure frees one left undelivered.
    QPointer<TDialogo_misura> m_currentMeasure;
    // The structural transfer of the command running or last run.
    QPointer<TDialogo_VXK> m_transfer;
    TDialogo_VXK *newTransfer(platform::winmsg::THandle receiver);
    // The measure that holds the contours collected for the client.
    QPointer<TDialogo_misura> m_sectionContours;
    TDialogo_misura *newSectionMeasure(const QString &label, platform::winmsg::THandle receiver);
    void startSectionInput(bool toClient);
    TDialogo_misura *newMeasure(const QString &label, double scale);
    // The segments and bands a measure drew without storing them go with a redraw when it ends.
    void clearMeasureMarks();
    bool m_measureMarks = false;
    void startPointMeasure(const QString &title, const QStringList &prompts, int maxPoints, const QString &label, double scale,
                           void (TDialogo_misura::*finish)(), const TAction &repeat);
    // settings: the engine's message panel
    THint_messaggio *m_messageHint = nullptr;
    void bindSettings();
    QAction *settingsItem(const char *menu, const char *item) const;
};

} // namespace kelvast
