/*
 * Prints a drawing, previews it and saves it as a metafile, working on one QPrinter shared by the
 * whole process. The dialog owns a second engine that borrows the source's drawing, so that
 * fitting, clipping and paging never move the source's own view. PrintEngineDrawing builds the
 * dialog, calls Init, applies the scale and either prints at once or shows it. Preview and print
 * both go through PreparePage and MarginOffset, which keeps them alike. Between
 * BeginCadPrintSeries and EndCadPrintSeries successive prints share one painter and so one job.
 */
#include "cadserver/window/D_stampa.h"

#include "foundation/core/mie_routine.h"
#include "ui_D_stampa.h"

#include "cadserver/window/PrintPages.h"
#include "cadserver/window/cad_metafile.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/widgets/U_TRedit.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/printing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <cmath>
#include <memory>
#include <optional>

namespace kelvast {

using drawing::TranslateText;

namespace {

QString fixed(double v, int decimals)
{
    return foundation::FloatToTextN(decimals, v);
}

// The hourglass while a page is drawn.
struct TPrintBusy {
    TPrintBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TPrintBusy() { QApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors, so a copy would restore once too often.
    TPrintBusy(const TPrintBusy &) = delete;
    TPrintBusy &operator=(const TPrintBusy &) = delete;
};

// The engine draws on a painter only while it is attached; afterwards it keeps its drawing
// without a device, so a painter that has gone is never touched.
struct TDetachOnExit {
    Tcadeng &engine;
    // Must be declared after the painter it protects: locals are destroyed in reverse order, so
    // the engine lets go while the painter still exists.
    ~TDetachOnExit() { engine.AttachCanvas(nullptr, 1, 1, 1, 1); }
};

} // namespace

// A print job is titled after its drawing, so that a queue writing each job to a file named
// after it (a PDF queue) keeps every print; a drawing without a name is told apart by the time
// of its print.
QString CadPrintJobTitle(const QString &drawingName)
{
    // Milliseconds keep two prints within the same second apart, and the time is written with dots
    // because a Windows file name cannot hold colons.
    const QString name = drawingName.isEmpty()
                             ? TranslateText(QStringLiteral("Disegno senza nome")) + u' ' +
                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss.zzz"))
                             : drawingName;
    return name + QStringLiteral(" - ") + TranslateText(QStringLiteral("Stampa di Plotra")) + QStringLiteral(" N.R.P. s.r.l.");
}

// --- the printer -----------------------------------------------------------------------------------

namespace {

// Hands out the owning pointer itself, so that renewCadPrinter can put another printer in its
// place.
std::unique_ptr<QPrinter> &heldPrinter()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

// A PDF printer whose file could not be written stays broken: the stream its engine writes
// through keeps its failed state, and every later job would leave an empty file saying nothing.
// The printer is made anew, with every setting of the old one.
void renewCadPrinter()
{
    std::unique_ptr<QPrinter> &held = heldPrinter();
    // Refers to the printer still held, so it is valid only until the assignment at the end of
    // this function.
    const QPrinter &old = *held;
    auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The format comes first because it selects the print engine that the settings below are
    // applied to.
    fresh->setOutputFormat(old.outputFormat());
    fresh->setOutputFileName(old.outputFileName()); // raw-write: print
    fresh->setDocName(old.docName());
    fresh->setCreator(old.creator());
    fresh->setResolution(old.resolution());
    fresh->setFullPage(old.fullPage());
    fresh->setPageLayout(old.pageLayout());
    fresh->setColorMode(old.colorMode());
    fresh->setPaperSource(old.paperSource());
    fresh->setPageOrder(old.pageOrder());
    fresh->setCopyCount(old.copyCount());
    fresh->setCollateCopies(old.collateCopies());
    fresh->setDuplex(old.duplex());
    fresh->setFontEmbeddingEnabled(old.fontEmbeddingEnabled());
    fresh->setPdfVersion(old.pdfVersion());
    fresh->setPrintRange(old.printRange());
    fresh->setPageRanges(old.pageRanges());
    held = std::move(fresh);
}

// The job that has just ended on the printer wrote its output: false, with the words, when its
// PDF was not written (the file is gone then, and the printer renewed for the next job).
bool jobWritten(QString *failure)
{
    const QString unwritten = platform::printing::unwrittenOutput(CadPrinter());
    if (unwritten.isEmpty())
        return true;
    // From here on a reference taken earlier from CadPrinter() points to a destroyed printer, so
    // callers must ask for it again.
    renewCadPrinter();
    if (failure)
        *failure = unwritten;
    return false;
}

} // namespace

QPrinter &CadPrinter()
{
    // Made at the first call rather than at program start, because a QPrinter needs the
    // application object to exist.
    std::unique_ptr<QPrinter> &held = heldPrinter();
    if (!held)
        held = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *held;
}

namespace {

// The series of prints in progress: its painter, begun on the printer by the series' first print
// and ended with the series.
struct TPrintSeries {
    // Open without a painter means that the series has begun but nothing is printed yet; the first
    // print creates the painter. Once the series has ended, both are cleared.
    bool open = false;
    std::unique_ptr<QPainter> painter;
};

TPrintSeries &printSeries()
{
    static TPrintSeries series;
    return series;
}

// A job some print left on the printer is given up before another one starts, unless it is the
// job of the series in progress.
void abandonStrayJob()
{
    // An active printer while the series has no painter means that the job belongs to some single
    // print.
    if (!printSeries().painter && CadPrinter().printerState() == QPrinter::Active)
        CadPrinter().abort();
}

} // namespace

void BeginCadPrintSeries()
{
    // A series still open is ended first, and its result is dropped here; a caller who wants it
    // must end the series itself.
    EndCadPrintSeries();
    printSeries().open = true;
}

bool CadPrintSeriesOpen()
{
    return printSeries().open;
}

bool CadPrintSeriesStarted()
{
    return printSeries().painter != nullptr;
}

bool EndCadPrintSeries(QString *failure)
{
    TPrintSeries &series = printSeries();
    series.open = false;
    // The painter is moved out before it is ended, so the shared state is already clear whichever
    // way this function returns. A series that printed nothing counts as a success.
    const std::unique_ptr<QPainter> painter = std::move(series.painter);
    if (!painter || !painter->isActive())
        return true;
    // Ending the painter is what completes the job, so the check for a written file can only come
    // after it.
    if (!painter->end() || CadPrinter().printerState() == QPrinter::Error) {
        if (failure)
            *failure = platform::printing::startFailure(CadPrinter());
        return false;
    }
    return jobWritten(failure);
}

bool CadPrinterReady(const QString &title, const QString &folder, QString *failure)
{
    // An empty text means that the output is ready; otherwise it holds the reason, which goes to
    // the caller if one was asked for.
    const QString missing = platform::printing::prepareOutput(CadPrinter(), title, folder);
    if (!missing.isEmpty() && failure)
        *failure = missing;
    return missing.isEmpty();
}

namespace {

// The orientation the user turned the page to in a printer dialog of this process.
std::optional<QPageLayout::Orientation> &chosenOrientation()
{
    static std::optional<QPageLayout::Orientation> chosen;
    return chosen;
}

} // namespace

int ExecCadPrinterDialog(QPrintDialog &dialog)
{
    const QPageLayout::Orientation before = CadPrinter().pageLayout().orientation();
    const int result = platform::dialogs::execDialog(dialog);
    // Remembered only when the dialog was accepted and the orientation really changed, because
    // ProposeOrientation stops proposing once this is set.
    if (result == QDialog::Accepted && CadPrinter().pageLayout().orientation() != before)
        chosenOrientation() = CadPrinter().pageLayout().orientation();
    return result;
}

QString CadPrintedFile()
{
    const QPrinter &p = CadPrinter();
    return p.outputFormat() == QPrinter::PdfFormat ? p.outputFileName() : QString();
}

TPaperMetrics CadPaperMetrics()
{
    QPrinter &p = CadPrinter();
    const QRectF mm = p.pageLayout().paintRect(QPageLayout::Millimeter);
    // The pixel size is taken at the printer's own resolution. The millimetres are cut to whole
    // numbers, so a printable width of 203.9 counts as 203.
    const QRect px = p.pageLayout().paintRectPixels(p.resolution());
    return {static_cast<int>(mm.width()), static_cast<int>(mm.height()), px.width(), px.height()};
}

bool PrintTestSheet(QString *failure, const QString &folder)
{
    QPrinter &printer = CadPrinter();
    abandonStrayJob();
    const QString title = TranslateText(QStringLiteral("Pagina di prova di Plotra"));
    QString reason;
    if (!CadPrinterReady(title, folder, &reason)) {
        if (failure)
            *failure = reason;
        return false;
    }
    printer.setDocName(title);
    // Set before the metrics are read and before the painter begins, so that both see the upright
    // page.
    printer.setPageOrientation(QPageLayout::Portrait);
    const TPaperMetrics m = CadPaperMetrics();
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (failure)
            *failure = platform::printing::startFailure(printer);
        return false;
    }
    // Tenths of a millimetre, y downwards.
    TCadCanvas canvas(&painter);
    canvas.setMapping(m.horzSizeMm * 10 - 1, m.vertSizeMm * 10 - 1, printer.width() - 1, printer.height() - 1);
    canvas.setPen(0, 0, 2, TCadCanvas::pmCopy);
    canvas.setBrush(0xFFFFFF, 1);
    // The frame is 500 by 1000 tenths of a millimetre, which is the 5 x 10 cm its caption
    // announces: measuring it on paper checks the printer's scale.
    canvas.rectangle(100, 500, 600, 1500);
    canvas.setTextMode(false, 0xFFFFFF);
    canvas.setTextColour(0);
    canvas.setFont(QStringLiteral("Courier New"), 50, -900);
    canvas.textOut(350, 510, TranslateText(QStringLiteral("PROVA DI STAMPA")) + QStringLiteral(" (5 x 10 cm.)"));
    canvas.flush();
    // The output is complete only when the painter has ended, so this must come before jobWritten.
    painter.end();
    return jobWritten(failure);
}

bool PrintEngineDrawing(Tcadeng *engine, bool colour, int32_t orientation, double scale, bool printAtOnce, QString *failure,
                        const QString &jobName, const QString &folder)
{
    if (!engine || !engine->DrawingOpen || !engine->Entities)
        return false;
    // 1 asks for portrait and 2 for landscape; any other value leaves the printer as it is, and
    // ProposeOrientation decides below. It is set before Init, which shows the paper size.
    if (orientation == 1)
        CadPrinter().setPageOrientation(QPageLayout::Portrait);
    else if (orientation == 2)
        CadPrinter().setPageOrientation(QPageLayout::Landscape);
    auto dialog = std::make_unique<TDialogo_stampa>(nullptr);
    // The controls are private to the dialog, so they are found by the object names in its form;
    // renaming one there makes findChild return null here.
    dialog->findChild<QCheckBox *>(QStringLiteral("CheckColore"))->setChecked(colour);
    dialog->findChild<QCheckBox *>(QStringLiteral("Checkpagine"))->setChecked(printAtOnce);
    // Set before Init, which gives the printer the job title made from it.
    dialog->JobName = jobName;
    dialog->OutputFolder = folder;
    dialog->Init(*engine, true);
    // Comes after Init, which resets the field to zero. The change signal runs Edit_scalaChange,
    // which turns millimetres back into centimetres per unit: a scale of 0.5 is written as 5 and
    // read back as 0.5.
    dialog->findChild<QLineEdit *>(QStringLiteral("Edit_scala"))->setText(fixed(scale * 10, 5));
    if (orientation != 1 && orientation != 2)
        dialog->ProposeOrientation();
    // Needs the scale and the final orientation, so it follows both.
    dialog->SetTractorPaperLength();
    bool done = true;
    if (printAtOnce) {
        done = dialog->Print();
    } else {
        platform::dialogs::execDialog(*dialog);
        // The dialog's result code says nothing about printing, so success is judged by the last
        // failure it recorded.
        done = dialog->LastFailure.isEmpty();
    }
    if (!done && failure)
        *failure = dialog->LastFailure;
    return done;
}

// --- the dialog ------------------------------------------------------------------------------------

TDialogo_stampa::TDialogo_stampa(QWidget *owner) : QDialog(owner, Qt::Window), ui(std::make_unique<Ui::TDialogo_stampa>())
{
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogo_stampa::~TDialogo_stampa()
{
    // The job goes first, because Qt refuses a new page size on a native printer while a job is
    // active.
    abandonStrayJob();
    RestorePaperSize();
    // The drawing goes back to its owner before the engine is freed (the engine does so on its
    // own as well).
    if (m_printEngine)
        m_printEngine->ReturnDrawing();
}

void TDialogo_stampa::bindHandlers()
{
    connect(ui->Butt_Avvia, &QToolButton::clicked, this, [this] { Butt_AvviaClick(); });
    connect(ui->Butt_preview, &QToolButton::clicked, this, [this] { Butt_previewClick(); });
    connect(ui->butt_stampa_prova, &QToolButton::clicked, this, [this] { butt_stampa_provaClick(); });
    connect(ui->ButtSalvaEMF, &QToolButton::clicked, this, [this] { ButtSalvaEMFClick(); });
    connect(ui->Butt_Stampante, &QToolButton::clicked, this, [this] { Butt_StampanteClick(); });
    connect(ui->Esci, &QToolButton::clicked, this, [this] { EsciClick(); });
    connect(ui->Checkpagine, &QCheckBox::clicked, this, [this] { CheckpagineClick(); });
    connect(ui->Butt_stampaFinestra, &QToolButton::clicked, this, [this] { Butt_stampaFinestraClick(); });
    connect(ui->Butt_centra, &QToolButton::clicked, this, [this] { Butt_centraClick(); });
    connect(ui->butt_estensione, &QToolButton::clicked, this, [this] { butt_estensioneClick(); });
    // Scale and unit together give one value, so a change in either list takes the same path.
    connect(ui->ListaScale, &QComboBox::currentIndexChanged, this, [this] { ApplyScaleChoice(); });
    connect(ui->ListaUnitaMisura, &QComboBox::currentIndexChanged, this, [this] { ApplyScaleChoice(); });
    connect(ui->Edit_scala, &QLineEdit::textChanged, this, [this] { Edit_scalaChange(); });
    connect(ui->UnitaDis, &QLineEdit::textChanged, this, [this] { Edit_scalaChange(); });
    // What the user left unreadable in a scale field is shown as "0.000" once they are done with it.
    for (QLineEdit *field : {ui->Edit_scala, ui->UnitaDis})
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            // Only typing sets the modified flag; setText clears it. It is cleared here before
            // Edit_scalaChange runs, because showZero leaves a modified field alone.
            if (!field->isModified())
                return;
            field->setModified(false);
            Edit_scalaChange();
        });
    connect(ui->Margine_sinistro, &QLineEdit::returnPressed, this, [this] { ui->Butt_preview->click(); });
    connect(ui->Margine_Basso, &QLineEdit::returnPressed, this, [this] { ui->Butt_preview->click(); });
    // With tracking on, moves arrive without a pressed button, which the rubber rectangle needs
    // between two clicks.
    ui->IconaDisegno->setMouseTracking(true);
    ui->IconaDisegno->installEventFilter(this);
}

void TDialogo_stampa::FormCreate()
{
    drawing::TranslateForm(this);
    setWindowTitle(TranslateText(windowTitle()));
    ui->box_preview->setAlignment(Qt::AlignCenter);
    ui->IconaDisegno->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Nothing is chosen until the dialog shows (the lists' first items are taken then).
    const QSignalBlocker a(ui->ListaScale), b(ui->ListaUnitaMisura);
    ui->ListaScale->setCurrentIndex(-1);
    ui->ListaUnitaMisura->setCurrentIndex(-1);
}

void TDialogo_stampa::Init(Tcadeng &engine, bool modal)
{
    // The callbacks are cleared here, so the owner must set them after Init, whereas JobName has
    // to be set before it.
    OnExit = nullptr;
    RequestCentre = nullptr;
    RequestWindow = nullptr;
    m_modal = modal;
    if (!modal) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        m_open = true;
    }
    m_resumingFromCad = false;
    abandonStrayJob();
    // The job of a series keeps the title of its first print.
    if (CadPrinter().printerState() != QPrinter::Active)
        CadPrinter().setDocName(CadPrintJobTitle(JobName));
    // Scale, clipping and layer changes made for printing stay in this engine. The size is kept at
    // 1 or more.
    m_printEngine = std::make_unique<Tcadeng>(nullptr, std::max(1, width()), std::max(1, height()), 0xFFFFFF, 0);
    m_source = &engine;
    m_pickDone = nullptr;
    m_pickPixel = m_pickAnchor = QPoint();
    m_pickPoint = m_pickPrevious = {0, 0, 0};
    m_pickCount = m_pickNeeded = 0;
    m_rubberShown = false;
    ui->PagineVista->setCurrentWidget(ui->TabPreview);
    ui->box_preview->setToolTip(TranslateText(QStringLiteral("Cliccare prima sui bottoni Finestra o Centra")));
    LoadFromEngine();
}

void TDialogo_stampa::LoadFromEngine()
{
    Tcadeng &e = *m_printEngine;
    e.BorrowDrawing(*m_source, true);
    // A scale of 0 stands for a drawing fitted to the page.
    e.PlotScale = 0;
    {
        // Edit_scalaChange must not run on half-loaded state, so the fields are filled silently.
        const QSignalBlocker a(ui->Edit_scala), b(ui->UnitaDis);
        ui->Edit_scala->setText(fixed(e.PlotScale, 5));
        ui->UnitaDis->setText(QStringLiteral("1"));
    }
    e.ShowGrid = 0;
    e.DefaultFont = m_source->DefaultFont;
    RefreshPaperLabels();
    e.WorldMin = m_source->WorldMin;
    e.WorldMax = m_source->WorldMax;
    e.FitScale();
    e.ComputeExtents();
    // The fit is made again because ComputeExtents has since worked out the drawing's real
    // extents.
    e.FitScale();
    e.SetWorldMinAndOrigin(e.DrawingOrigin);
    ui->npag->setText(TranslateText(QStringLiteral("Numero pagine")) + QStringLiteral(" : 1"));
}

void TDialogo_stampa::RefreshPaperLabels()
{
    const TPaperMetrics m = CadPaperMetrics();
    ui->Label1->setText(TranslateText(QStringLiteral("Larghezza foglio")) + QStringLiteral(" : cm. ") + fixed(m.horzSizeMm / 10.0, 1));
    ui->Label2->setText(TranslateText(QStringLiteral("Altezza foglio")) + QStringLiteral(" : cm. ") + fixed(m.vertSizeMm / 10.0, 1));
}

void TDialogo_stampa::PreparePrintLayers()
{
    // The source's drawing may have been replaced since the last page: borrow what it holds now.
    m_printEngine->BorrowDrawing(*m_source, true);
    // The qualified name reaches the free function; without it the lookup would stop at this
    // method. The layers are prepared anew each time because the borrow above has just renewed the
    // drawing.
    kelvast::PreparePrintLayers(*m_source->Layers, *m_printEngine->Layers, ui->CheckColore->isChecked());
}

double TDialogo_stampa::PlotScale() const
{
    return m_printEngine ? m_printEngine->PlotScale : 0;
}

int64_t TDialogo_stampa::PageCount() const
{
    if (!m_printEngine)
        return 1;
    // Recomputed at each call from the paper and scale in force, so the answer follows a change of
    // printer, orientation or scale field.
    const TPaperMetrics m = CadPaperMetrics();
    return PageGrid(m_printEngine->PlotScale, m.horzSizeMm, m.vertSizeMm, m_printEngine->DrawingSize.x,
                    m_printEngine->DrawingSize.y, ui->Checkpagine->isChecked())
        .count();
}

void TDialogo_stampa::ApplyScaleChoice()
{
    double value = 0;
    // A choice that yields no number leaves the scale fields and the preview as they were.
    if (!ScaleChoiceValue(ui->ListaScale->currentIndex(), ui->ListaScale->currentText(), ui->ListaUnitaMisura->currentIndex(), value))
        return;
    {
        // Both fields are set silently and Edit_scalaChange is called once, so it never sees the
        // new scale together with the old units.
        const QSignalBlocker a(ui->Edit_scala), b(ui->UnitaDis);
        ui->UnitaDis->setText(QStringLiteral("1"));
        ui->Edit_scala->setText(fixed(value, 5));
    }
    Edit_scalaChange();
    ui->Butt_preview->click();
}

void TDialogo_stampa::Edit_scalaChange()
{
    if (!m_printEngine)
        return;
    double mm = 0;
    // Holds only while both fields still read as ShowFittedScale wrote them; the rounded figure
    // would otherwise replace the exact fit.
    if (!m_fittedScaleText.isEmpty() && ui->Edit_scala->text() == m_fittedScaleText && ui->UnitaDis->text() == QStringLiteral("1")) {
        // The scale shown is the fit's: the drawing stays fitted to the page.
        m_printEngine->PlotScale = 0;
        RefreshPaperLabels();
        ui->npag->setText(TranslateText(QStringLiteral("Numero pagine")) + QStringLiteral(" : ") + QString::number(PageCount()));
        DrawPaperPreview();
        return;
    }
    m_fittedScaleText.clear();
    // Text the user is typing ("-", ".", an emptied field on the way to a number) stays as typed:
    // "0.000" written into it would put the next key after it.
    const auto showZero = [](QLineEdit *field) {
        if (field->isModified())
            return;
        const QSignalBlocker a(field);
        field->setText(QStringLiteral("0.000"));
    };
    // An unreadable or negative scale means fitted to the page, and the labels and paper sketch
    // are left alone until a usable one is typed.
    if (!ReadDecimal(ui->Edit_scala->text(), mm) || mm < 0) {
        showZero(ui->Edit_scala);
        m_printEngine->PlotScale = 0;
        return;
    }
    double units = 1;
    if (!ReadDecimal(ui->UnitaDis->text(), units)) {
        showZero(ui->UnitaDis);
        units = 1;
    }
    // Zero, negative and tiny unit counts become 1, which keeps the division below finite.
    if (units < 1e-9)
        units = 1;
    // The fields say how many millimetres of paper stand for how many units, and the engine wants
    // centimetres per unit: 10 mm for 2 units gives 10 / 10 / 2 = 0.5.
    m_printEngine->PlotScale = mm / 10 / units;
    RefreshPaperLabels();
    ui->npag->setText(TranslateText(QStringLiteral("Numero pagine")) + QStringLiteral(" : ") + QString::number(PageCount()));
    DrawPaperPreview();
}

void TDialogo_stampa::MarginOffset(double &dx, double &dy) const
{
    dx = dy = 0;
    const double left = ui->Margine_sinistro->text().toDouble(), bottom = ui->Margine_Basso->text().toDouble();
    // Margins count only for a visible dialog, or one coming back from a pick in the CAD window,
    // and only on a single page. A print made without showing the dialog therefore gets no shift.
    // Unreadable margin text reads as 0.
    if ((std::fabs(left) < 0.001 && std::fabs(bottom) < 0.001) || (!isVisible() && !m_resumingFromCad) ||
        ui->Checkpagine->isChecked())
        return;
    const double s = m_printEngine->PlotScale;
    // Turns the margins from centimetres into drawing units: at 0.5 cm per unit, 2 cm become 4
    // units. A fitted drawing uses UnitsPerPixel instead, 100 logical units of 0.1 mm making a
    // centimetre, so the fit must already have been computed.
    if (s >= kNoPlotScale) {
        dx = left / s;
        dy = bottom / s;
    } else {
        dx = left * m_printEngine->UnitsPerPixel * 100;
        dy = bottom * m_printEngine->UnitsPerPixel * 100;
    }
}

TRpoint TDialogo_stampa::PreparePage()
{
    // Readies the engine for the canvas attached to it and returns the unshifted origin. Callers
    // subtract margins or add page steps to that origin and set it again when they are done.
    Tcadeng &e = *m_printEngine;
    PreparePrintLayers();
    e.FitScale();
    if (m_windowMode) {
        // The picked window becomes the world box, so the fit that follows is made on the window
        // instead of the whole drawing.
        e.SetClipBox(m_windowA, m_windowB, 2);
        e.ApplyClipBoxAsWorld();
    } else {
        e.ComputeExtents();
    }
    e.FitScale();
    if (m_windowMode)
        e.SetClipBox(m_windowA, m_windowB, 2);
    return e.DrawingOrigin;
}

void TDialogo_stampa::fail(const QString &message)
{
    // A print asked for without the dialog (a client's) hands the reason back to its caller.
    LastFailure = message;
    // A warning box appears only over a visible dialog; OnFailed is told in either case.
    if (isVisible())
        platform::dialogs::showWarning(this, message);
    if (OnFailed)
        OnFailed(message);
}

bool TDialogo_stampa::Print()
{
    LastFailure.clear();
    const QString title = CadPrintJobTitle(JobName);
    TPrintSeries &series = printSeries();
    // A print of a series after the first one goes on in the series' job, on a page of its own.
    const bool goingOn = series.painter && series.painter->isActive();
    QString reason;
    // The output is prepared only for a new job; a print that goes on keeps the destination its
    // series began with.
    if (!goingOn && !CadPrinterReady(title, OutputFolder, &reason)) {
        fail(reason);
        return false;
    }
    Tcadeng &e = *m_printEngine;
    const TPaperMetrics m = CadPaperMetrics();
    // The page count is known before anything is sent: the drawing's size comes from the
    // extents that the print computes first.
    if (!m_windowMode) {
        PreparePrintLayers();
        e.ComputeExtents();
    }
    const TPageGrid grid = PageGrid(e.PlotScale, m.horzSizeMm, m.vertSizeMm, e.DrawingSize.x, e.DrawingSize.y,
                                    ui->Checkpagine->isChecked());
    // Refused before the painter begins or a new page is asked for, so too large a scale sends
    // nothing to the printer.
    if (grid.count() > kMaxPrintPages) {
        fail(TranslateText(QStringLiteral("Troppe pagine da stampare")) + QStringLiteral(" : ") + QString::number(grid.count()));
        return false;
    }
    QPrinter &printer = CadPrinter();
    QPainter ownPainter;
    if (goingOn) {
        // The previous print of the series left the job on its last page, so this one needs a
        // fresh page before it draws.
        if (!printer.newPage()) {
            fail(platform::printing::startFailure(printer));
            return false;
        }
    } else {
        printer.setDocName(title);
        // The series' painter must outlive this call, so it is kept in the shared state; a single
        // print uses the local one.
        if (series.open)
            series.painter = std::make_unique<QPainter>();
        if (!(series.open ? *series.painter : ownPainter).begin(&printer)) {
            // Forgetting the painter lets the next print of the series try to begin again. For a
            // single print there is nothing to reset.
            series.painter.reset();
            fail(platform::printing::startFailure(printer));
            return false;
        }
    }
    QPainter &painter = series.open ? *series.painter : ownPainter;
    {
        // The series' painter goes on to the next print as it was.
        painter.save();
        // Declared before the detach guard, so on leaving the block the engine lets go of the
        // painter first and the painter's state is restored after that.
        const auto restore = qScopeGuard([&] { painter.restore(); });
        TDetachOnExit detach{e};
        // Nothing goes beyond the printable area, as on a printer.
        painter.setClipRect(QRect(0, 0, printer.width(), printer.height()));
        // The pixel size goes with the paper size in tenths of a millimetre, which are the logical
        // units of the page. This comes before PreparePage, so that the fit is made for the
        // printer's page.
        e.AttachCanvas(&painter, printer.width(), printer.height(), m.horzSizeMm * 10, m.vertSizeMm * 10);
        const TRpoint o = PreparePage();
        double dx = 0, dy = 0;
        MarginOffset(dx, dy);
        for (int64_t i = 0; i < grid.columns; ++i)
            for (int64_t j = 0; j < grid.rows; ++j) {
                // Pages run up each column from the drawing's lower-left corner, then on to the
                // next column. Two columns of three rows print as (0,0), (0,1), (0,2), (1,0),
                // (1,1), (1,2). The margin shift is zero whenever printing on several pages is
                // checked.
                e.SetWorldMinAndOrigin({o.x + i * grid.pageWidth - dx, o.y + j * grid.pageHeight - dy, o.z});
                e.Redraw(!m_windowMode);
                // A new page is asked for after each page except the last, so six pages take five
                // calls and no blank sheet follows.
                if (i + 1 < grid.columns || j + 1 < grid.rows)
                    printer.newPage();
            }
        e.SetWorldMinAndOrigin(o);
    }
    // The series' job ends with the series, which says where it went.
    if (series.open)
        return true;
    // Completes the job; whether a file was written can be told only afterwards.
    painter.end();
    if (QString unwritten; !jobWritten(&unwritten)) {
        fail(unwritten);
        return false;
    }
    // Reached only by single prints, and the file name is empty unless the output is a PDF.
    if (OnPrintedToFile && !CadPrintedFile().isEmpty())
        OnPrintedToFile(CadPrintedFile());
    return true;
}

void TDialogo_stampa::CentreByMargins(const TRpoint &p)
{
    if ((!isVisible() && !m_resumingFromCad) || ui->Checkpagine->isChecked())
        return;
    Tcadeng &e = *m_printEngine;
    // The point in logical units of the page, the page's lower-left corner at the drawing origin.
    const double px = (p.x - e.DrawingOrigin.x) / e.UnitsPerPixel;
    const double py = (p.y - e.DrawingOrigin.y) / e.UnitsPerPixel;
    ui->Margine_sinistro->setText(fixed(((e.PixelMaxX + 1) / 2.0 - px) / 100, 1));
    ui->Margine_Basso->setText(fixed(((e.PixelMaxY + 1) / 2.0 - py) / 100, 1));
}

void TDialogo_stampa::RenderPage(const QString &fileName, const TRpoint &centre, bool useCentre)
{
    if (!isVisible() && !m_resumingFromCad)
        return;
    // Several pages have no preview, so the tab's title says so and the picture stays as it was.
    if (ui->Checkpagine->isChecked()) {
        ui->PagineVista->setTabText(0, TranslateText(QStringLiteral("La preview non è disponibile per la stampa pluripagina")));
        return;
    }
    TPrintBusy busy;
    const TPaperMetrics m = CadPaperMetrics();
    if (m.horzSizeMm <= 0 || m.vertSizeMm <= 0)
        return;
    // The page is drawn again into the preview picture, fitted to it with the paper's proportions.
    const QSize area = ui->box_preview->size().boundedTo(QSize(4000, 4000)).expandedTo(QSize(20, 20));
    // The smaller ratio wins, so the whole sheet fits. An area of 601 by 561 pixels and paper of
    // 200 by 280 mm give k = min(3, 2) = 2, a page of 400 by 560. The image is one pixel larger
    // each way to hold the frame's last line.
    const double k = std::min((area.width() - 1.0) / m.horzSizeMm, (area.height() - 1.0) / m.vertSizeMm);
    const int w = std::max(2, static_cast<int>(m.horzSizeMm * k)), h = std::max(2, static_cast<int>(m.vertSizeMm * k));
    m_preview = QImage(w + 1, h + 1, QImage::Format_RGB32);
    m_preview.fill(palette().color(QPalette::Window));
    Tcadeng &e = *m_printEngine;
    TRpoint o{0, 0, 0};
    double dx = 0, dy = 0, fittedUnits = 0;
    {
        QPainter painter(&m_preview);
        TDetachOnExit detach{e};
        e.AttachCanvas(&painter, w, h, m.horzSizeMm * 10, m.vertSizeMm * 10);
        o = PreparePage();
        // Read straight after the fit, since ShowFittedScale needs the value that belongs to this
        // page.
        fittedUnits = e.UnitsPerPixel;
        // Must come before MarginOffset, which reads the margin fields that CentreByMargins
        // writes.
        if (useCentre)
            CentreByMargins(centre);
        MarginOffset(dx, dy);
        e.SetWorldMinAndOrigin({o.x - dx, o.y - dy, o.z});
        e.Redraw(!m_windowMode);
        // The page's frame and its shadow along the bottom and right edges.
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPolyline(QPolygon({QPoint(0, 0), QPoint(w, 0), QPoint(w, h), QPoint(0, h), QPoint(0, 0)}));
        // The pen grows with the page: 400 by 560 pixels give 480 / 100 + 2 = 6.
        painter.setPen(QPen(Qt::black, (w + h) / 2 / 100 + 2));
        painter.drawPolyline(QPolygon({QPoint(0, h), QPoint(w, h), QPoint(w, 0)}));
    }
    // An empty name asks for the preview alone. The block above has closed, so the engine is
    // detached from the preview before the metafile is written.
    if (fileName.size() > 1) {
        e.SetWorldMinAndOrigin({o.x - dx, o.y - dy, o.z});
        QString failure;
        // The page as the printer has it, in its pixels, one less each way.
        if (!WriteEmfPage(e, EmfFileName(fileName), m.horzRes - 1, m.vertRes - 1, m.horzSizeMm * 10, m.vertSizeMm * 10,
                          !m_windowMode, &failure))
            fail(failure);
    }
    // Takes the margin shift out again, so that the next use starts from the plain origin.
    e.SetWorldMinAndOrigin(o);
    ui->box_preview->setPixmap(QPixmap::fromImage(m_preview));
    // Only a fitted drawing has its scale filled in; a scale that was chosen stays as entered.
    if (e.PlotScale < kNoPlotScale && fittedUnits > 0)
        ShowFittedScale(fittedUnits);
}

// A drawing fitted to the page is printed at the scale the fit comes to: the scale fields show
// it (millimetres of paper per drawing unit, a logical unit being 0.1 mm) and the list says
// that the drawing is fitted. The text shown is remembered, so that it is not taken for a scale
// the user typed.
void TDialogo_stampa::ShowFittedScale(double unitsPerLogical)
{
    // All three are blocked because their signals lead back to the preview: a new list index would
    // run ApplyScaleChoice, which clicks the preview button and so would draw the page again from
    // within its own drawing.
    const QSignalBlocker a(ui->Edit_scala), b(ui->UnitaDis), c(ui->ListaScale);
    // At 0.02 units per logical unit the field shows 0.1 / 0.02 = 5 mm per drawing unit.
    m_fittedScaleText = fixed(0.1 / unitsPerLogical, 5);
    ui->Edit_scala->setText(m_fittedScaleText);
    ui->UnitaDis->setText(QStringLiteral("1"));
    ui->ListaScale->setCurrentIndex(1);
}

void TDialogo_stampa::DrawPaperPreview()
{
    if (!isVisible() || !m_printEngine)
        return;
    const TPaperMetrics m = CadPaperMetrics();
    // The sketch divides by the size less one, so a sheet of 1 mm or less is not drawn.
    if (m.horzSizeMm <= 1 || m.vertSizeMm <= 1)
        return;
    const QSize area = ui->box_preview->size().expandedTo(QSize(20, 20));
    QImage image(area, QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    const double k = std::min((area.width() - 1.0) / (m.horzSizeMm - 1), (area.height() - 1.0) / (m.vertSizeMm - 1));
    const double s = m_printEngine->PlotScale;
    // Size on paper in millimetres: 100 units at 0.5 cm per unit make 500.
    const double dw = std::round(s * m_printEngine->DrawingSize.x * 10), dh = std::round(s * m_printEngine->DrawingSize.y * 10);
    {
        QPainter painter(&image);
        const double pw = (m.horzSizeMm - 1) * k, ph = (m.vertSizeMm - 1) * k;
        // The red area is the drawing at its scale, set in the sheet's lower-left corner; image
        // rows run downwards, hence ph minus its height. A fitted drawing gets no red area.
        if (s >= kNoPlotScale)
            painter.fillRect(QRectF(0, ph - dh * k, dw * k, dh * k), Qt::red);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawRect(QRectF(0, 0, pw, ph));
        painter.drawLine(QPointF(0, 0), QPointF(pw, ph));
        painter.drawLine(QPointF(0, ph), QPointF(pw, 0));
    }
    QString caption = TranslateText(QStringLiteral("Spazio Carta : Pagina ")) + fixed((m.horzSizeMm - 1) / 10.0, 1) +
                      QStringLiteral(" x ") + fixed((m.vertSizeMm - 1) / 10.0, 1);
    // Tells that the drawing is larger than the sheet in width or in height, as the sheet now
    // lies.
    if (s >= kNoPlotScale && (dw > m.horzSizeMm || dh > m.vertSizeMm))
        caption += u' ' + TranslateText(QStringLiteral("insufficiente"));
    ui->PagineVista->setTabText(0, caption);
    m_preview = image;
    ui->box_preview->setPixmap(QPixmap::fromImage(image));
}

void TDialogo_stampa::DrawDrawingSpace()
{
    Tcadeng &e = *m_printEngine;
    // The scale is set aside so that the whole drawing is fitted into the picture, and put back
    // once it is drawn.
    const double kept = e.PlotScale;
    e.PlotScale = 0;
    const QSize size = ui->IconaDisegno->size().expandedTo(QSize(20, 20));
    m_space = QImage(size, QImage::Format_RGB32);
    m_space.fill(Qt::white);
    {
        QPainter painter(&m_space);
        TDetachOnExit detach{e};
        // Each pixel stands for 5 logical units here; IconPixelToWorld uses the same factor, so
        // the two must change together.
        e.AttachCanvas(&painter, size.width(), size.height(), size.width() * 5, size.height() * 5);
        PreparePrintLayers();
        e.FitScale();
        e.ComputeExtents();
        e.FitScale();
        // The corner and unit size are kept because the engine is refitted for later previews,
        // while clicks still refer to this picture.
        m_spaceMin = e.WorldMin;
        m_spaceUnits = e.UnitsPerPixel;
        e.Redraw(true);
    }
    e.PlotScale = kept;
    ui->IconaDisegno->setPixmap(QPixmap::fromImage(m_space));
}

TRpoint TDialogo_stampa::IconPixelToWorld(int x, int y) const
{
    // Image rows run downwards and the drawing's y upwards. With 0.1 units per logical unit, a
    // height of 200 and the corner at (0,0), pixel (40,150) is the point (20,25).
    return {x * m_spaceUnits * 5 + m_spaceMin.x, (m_space.height() - y) * m_spaceUnits * 5 + m_spaceMin.y, 0};
}

void TDialogo_stampa::DrawPickRubber()
{
    // Drawn on a copy, so m_space stays unmarked and each move starts from the bare drawing.
    QImage shown = m_space;
    if (m_rubberShown && m_pickPixel != m_pickAnchor) {
        QPainter painter(&shown);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(QRect(m_pickAnchor, m_pickPixel).normalized());
    }
    ui->IconaDisegno->setPixmap(QPixmap::fromImage(shown));
}

bool TDialogo_stampa::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->IconaDisegno) {
        if (event->type() == QEvent::MouseMove)
            IconaDisegnoMouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
        else if (event->type() == QEvent::MouseButtonPress) {
            // The press is first handled as a move, so the click counts at its own pixel even when
            // no move came before it.
            IconaDisegnoMouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
            IconaDisegnoMouseDown();
        }
    }
    // The event still goes on to the base class; the filter only listens.
    return QDialog::eventFilter(watched, event);
}

void TDialogo_stampa::IconaDisegnoMouseMove(const QPoint &pixel)
{
    m_pickPixel = pixel;
    m_pickPoint = IconPixelToWorld(pixel.x(), pixel.y());
    DrawPickRubber();
}

void TDialogo_stampa::IconaDisegnoMouseDown()
{
    // Clicks count only while a pick is armed; the Finestra and Centra buttons arm one.
    if (m_pickNeeded <= 0)
        return;
    ++m_pickCount;
    if (m_pickCount == 1) {
        m_rubberShown = true;
        m_pickAnchor = m_pickPixel;
    }
    // Callback and count are copied because both members are reset below before the call, which
    // leaves the callback free to arm another pick.
    const auto done = m_pickDone;
    const int count = m_pickCount;
    if (count < m_pickNeeded) {
        // On the first of two clicks the point is kept as the previous corner and the callback is
        // told with a count of 1, which WindowPicked ignores. The second click clears the pick and
        // reports both corners.
        m_pickAnchor = m_pickPixel;
        m_pickPrevious = m_pickPoint;
    } else {
        m_rubberShown = false;
        DrawPickRubber();
        ui->IconaDisegno->unsetCursor();
        m_pickDone = nullptr;
        m_pickNeeded = 0;
        m_pickCount = 0;
        // The preview comes to the front before the callback draws the page into it.
        ui->PagineVista->setCurrentWidget(ui->TabPreview);
    }
    if (done)
        done(m_pickPrevious, m_pickPoint, count);
}

void TDialogo_stampa::WindowPicked(const TRpoint &a, const TRpoint &b, int n)
{
    if (n < 2)
        return;
    m_windowA = a;
    m_windowB = b;
    // Stays set for later previews and prints until the extents button clears it.
    m_windowMode = true;
    // The page is centred on the middle of the window through the margins: corners (0,0) and
    // (10,4) give (5,2).
    RenderPage(QString(), {(a.x + b.x) / 2, (a.y + b.y) / 2, b.z}, true);
}

void TDialogo_stampa::CentrePicked(const TRpoint &, const TRpoint &b, int)
{
    RenderPage(QString(), b, true);
}

void TDialogo_stampa::WindowPickedInCad()
{
    // The dialog is still hidden at this point, and this flag is what lets RenderPage and the
    // margin methods work all the same.
    m_resumingFromCad = true;
    WindowPicked(m_source->InputPoints[1], m_source->InputPoints[2], 2);
    ShowAgain();
}

void TDialogo_stampa::CentrePickedInCad()
{
    m_resumingFromCad = true;
    CentrePicked(m_source->InputPoints[1], m_source->InputPoints[1], 1);
    ShowAgain();
}

void TDialogo_stampa::ShowAgain()
{
    // Cleared before show(), so that showEvent runs FormShow and the preview is drawn again.
    m_resumingFromCad = false;
    // Changing a window flag hides the widget in Qt, so show() has to follow.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    raise();
}

// --- tractor paper ---------------------------------------------------------------------------------

bool TDialogo_stampa::IsTractorFeed() const
{
    return CadPrinter().paperSource() == QPrinter::Tractor;
}

void TDialogo_stampa::SetTractorPaperLength()
{
    const double s = m_printEngine ? m_printEngine->PlotScale : 0;
    // Only continuous paper, with several pages allowed and a real scale, gets a length made for
    // the drawing.
    if (!IsTractorFeed() || !ui->Checkpagine->isChecked() || !(s > kNoPlotScale))
        return;
    const bool portrait = CadPrinter().pageLayout().orientation() == QPageLayout::Portrait;
    SetUserPaperSize(0, TractorPaperLength(s, m_printEngine->DrawingSize.x, m_printEngine->DrawingSize.y, portrait));
}

void TDialogo_stampa::ProposeOrientation()
{
    const double s = m_printEngine ? m_printEngine->PlotScale : 0;
    // An orientation the user chose stands, a fitted drawing has no page count to improve, and
    // tractor paper gets its length elsewhere.
    if (chosenOrientation() || !(s > kNoPlotScale) || IsTractorFeed())
        return;
    const auto onOnePage = [&] {
        const TPaperMetrics m = CadPaperMetrics();
        return PageGrid(s, m.horzSizeMm, m.vertSizeMm, m_printEngine->DrawingSize.x, m_printEngine->DrawingSize.y, true).count() == 1;
    };
    if (onOnePage())
        return;
    QPrinter &printer = CadPrinter();
    const QPageLayout::Orientation stands = printer.pageLayout().orientation();
    // Tries the other orientation and keeps it only if the whole drawing then fits one page; the
    // metrics are read again by each call of onOnePage.
    printer.setPageOrientation(stands == QPageLayout::Portrait ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (!onOnePage())
        printer.setPageOrientation(stands);
    Edit_scalaChange();
}

void TDialogo_stampa::SetUserPaperSize(int32_t width, int32_t length)
{
    QPrinter &printer = CadPrinter();
    const QPageSize old = printer.pageLayout().pageSize();
    const QSizeF mm = old.size(QPageSize::Millimeter);
    // Sizes are in tenths of a millimetre. Without a width the present one is kept, but not below
    // 210 mm: 190 mm becomes 2100.
    if (width <= 0)
        width = std::max(static_cast<int32_t>(std::lround(mm.width() * 10)), 2100);
    // Only the first change saves the old size, so several changes in a row still restore the
    // paper found at the start.
    if (!m_savedPaper) {
        m_savedPaperSize = old;
        m_savedPaper = true;
    }
    const double lengthMm = length > 0 ? length / 10.0 : mm.height();
    // Asks for an exact match, as Qt may otherwise replace a near size by a standard one.
    printer.setPageSize(QPageSize(QSizeF(width / 10.0, lengthMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
}

void TDialogo_stampa::RestorePaperSize()
{
    if (!m_savedPaper)
        return;
    CadPrinter().setPageSize(m_savedPaperSize);
    m_savedPaper = false;
}

// --- handlers --------------------------------------------------------------------------------------

void TDialogo_stampa::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_resumingFromCad)
        FormShow();
}

void TDialogo_stampa::FormShow()
{
    // True at the first showing, because FormCreate left both lists without a choice; later
    // showings keep what the user set.
    if (ui->ListaScale->currentIndex() < 0 || ui->ListaUnitaMisura->currentIndex() < 0) {
        const QSignalBlocker a(ui->ListaScale), b(ui->ListaUnitaMisura);
        // The list shows the scale in force: a drawing without a plot scale is fitted to the page.
        ui->ListaScale->setCurrentIndex(PlotScale() < kNoPlotScale ? 1 : 0);
        ui->ListaUnitaMisura->setCurrentIndex(0);
    }
    DrawPaperPreview();
    // Lets the paper sketch appear before the slower drawing starts, while user input waits so
    // that no click comes in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The drawing tab serves picks inside the dialog, which only a modal one needs; the other kind
    // picks in the CAD window.
    if (m_modal) {
        ui->PagineVista->setTabVisible(1, true);
        ui->PagineVista->setCurrentWidget(ui->TabDisegno);
        DrawDrawingSpace();
    } else {
        ui->PagineVista->setTabVisible(1, false);
    }
    ui->Butt_preview->click();
}

void TDialogo_stampa::Butt_AvviaClick()
{
    Print();
}

void TDialogo_stampa::Butt_previewClick()
{
    ui->PagineVista->setCurrentWidget(ui->TabPreview);
    // A page that cannot be drawn is said, and is the dialog's last failure: a client's print
    // through the dialog does not report it as printed.
    try {
        LastFailure.clear();
        RenderPage(QString(), {0, 0, 0}, false);
    } catch (const std::exception &error) {
        fail(TranslateText(QStringLiteral("Anteprima di stampa non riuscita")) + QStringLiteral(" : ") + QString::fromLocal8Bit(error.what()));
    }
}

void TDialogo_stampa::butt_stampa_provaClick()
{
    QString failure;
    if (!PrintTestSheet(&failure, OutputFolder))
        fail(failure);
    else if (OnPrintedToFile && !CadPrintedFile().isEmpty())
        OnPrintedToFile(CadPrintedFile());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TDialogo_stampa::ButtSalvaEMFClick()
{
    const bool onTop = !m_modal;
    // The stay-on-top flag is lifted so that the panel does not cover the file dialog. Qt hides a
    // window whose flags change, hence the show() each time.
    if (onTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, false), show();
    const QString name = platform::dialogs::saveFileName(this, QString(), QString(),
                                                         TranslateText(QStringLiteral("Metafiles avanzati")) +
                                                             QStringLiteral(" (*.emf)"));
    if (onTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true), show();
    if (!name.isEmpty())
        RenderPage(name, {0, 0, 0}, false);
}

void TDialogo_stampa::Butt_StampanteClick()
{
    const bool onTop = !m_modal;
    if (onTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, false), show();
    // The dialog proposes where the print would go: the queue, or the PDF beside the drawing.
    platform::printing::prepareOutput(CadPrinter(), CadPrintJobTitle(JobName), OutputFolder);
    QPrintDialog dialog(&CadPrinter(), this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    ExecCadPrinterDialog(dialog);
    if (onTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true), show();
    // Reads the paper again after the dialog, so labels, page count and sketch follow the printer
    // now set.
    Edit_scalaChange();
    // The page is drawn again on the paper now chosen.
    ui->Butt_preview->click();
}

void TDialogo_stampa::CheckpagineClick()
{
    if (!isVisible())
        return;
    Edit_scalaChange();
    // Back to one page: its preview is drawn again.
    if (!ui->Checkpagine->isChecked())
        ui->Butt_preview->click();
}

void TDialogo_stampa::Butt_stampaFinestraClick()
{
    if (m_modal) {
        m_pickNeeded = 2;
        m_pickCount = 0;
        m_pickDone = [this](const TRpoint &a, const TRpoint &b, int n) { WindowPicked(a, b, n); };
        ui->IconaDisegno->setCursor(Qt::CrossCursor);
        ui->IconaDisegno->setToolTip(TranslateText(QStringLiteral("Click del mouse per determinare la finestra")));
        ui->PagineVista->setCurrentWidget(ui->TabDisegno);
        return;
    }
    if (!RequestWindow)
        return;
    // The dialog may be deleted while the user is still picking, so the callback holds a guarded
    // pointer and does nothing once it is gone.
    QPointer<TDialogo_stampa> self(this);
    hide();
    RequestWindow([self] {
        if (self)
            self->WindowPickedInCad();
    });
}

void TDialogo_stampa::Butt_centraClick()
{
    if (m_modal) {
        // One click is enough; CentrePicked ignores the previous point, which may be left from an
        // earlier pick.
        m_pickNeeded = 1;
        m_pickCount = 0;
        m_pickDone = [this](const TRpoint &a, const TRpoint &b, int n) { CentrePicked(a, b, n); };
        ui->IconaDisegno->setCursor(Qt::CrossCursor);
        ui->IconaDisegno->setToolTip(TranslateText(QStringLiteral("Click del mouse per determinare il centro della stampa")));
        ui->PagineVista->setCurrentWidget(ui->TabDisegno);
        return;
    }
    if (!RequestCentre)
        return;
    QPointer<TDialogo_stampa> self(this);
    hide();
    RequestCentre([self] {
        if (self)
            self->CentrePickedInCad();
    });
}

void TDialogo_stampa::butt_estensioneClick()
{
    // Gives up the picked window, so PreparePage goes back to the extents of the whole drawing.
    m_windowMode = false;
    ui->Butt_preview->click();
}

void TDialogo_stampa::EsciClick()
{
    if (m_modal) {
        // Ends the modal loop with a code that is neither Accepted nor Rejected.
        done(5);
        return;
    }
    m_open = false;
    // deleteLater frees the dialog only when control returns to the event loop, and the callback
    // is a local copy, so calling it last is still valid.
    const TAction exit = OnExit;
    hide();
    deleteLater();
    if (exit)
        exit();
}

void TDialogo_stampa::closeEvent(QCloseEvent *event)
{
    // The close box does what "Esci" does.
    event->ignore();
    // The event is ignored because EsciClick closes the dialog itself, by ending the modal loop or
    // by hiding and deleting it.
    EsciClick();
}

} // namespace kelvast
