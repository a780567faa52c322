// The print dialog: the drawing of a CAD engine on the printer at a chosen scale, on one page or
// tiled over several, a preview of the single page, the page as an enhanced metafile and the
// calibration test page. The dialog draws through a short-lived engine of its own that borrows
// the source engine's drawing; paper is measured in tenths of a millimetre.
#pragma once

#include "cadserver/engine/Cadeng.h"

#include <QDialog>
#include <QImage>
#include <QPageSize>
#include <functional>
#include <memory>

class QPrinter;
class QPrintDialog;

namespace Ui {
class TDialogo_stampa;
}

namespace kelvast {

// The printer every print of the CAD server goes to (chosen by the printer set-up).
QPrinter &CadPrinter();
// Readies the printer for a job titled `title`: a queue that exists, or a PDF file (one in
// `folder`, the drawing's or the current one, when the user named none; see
// platform::printing::prepareOutput). Otherwise false and `failure` gets the message the user sees.
bool CadPrinterReady(const QString &title, const QString &folder, QString *failure = nullptr);
// The title of a print job of the drawing named `drawingName` (empty for a drawing without a file).
QString CadPrintJobTitle(const QString &drawingName);
// The printable area of the printer: whole millimetres (HORZSIZE, VERTSIZE) and device pixels
// (HORZRES, VERTRES).
struct TPaperMetrics {
    int horzSizeMm = 0;
    int vertSizeMm = 0;
    int horzRes = 0;
    int vertRes = 0;
};
TPaperMetrics CadPaperMetrics();

// Prints the drawing of `engine` (colour or black and white; orientation 1 portrait, 2 landscape,
// anything else as the printer is; scale in cm of paper per drawing unit, 0 to fit). With
// printAtOnce the drawing is printed over as many pages as it needs without showing anything;
// otherwise the dialog is shown modally. False, with the reason in `failure`, when nothing was
// printed that was asked for.
// The print job is titled after `jobName` (the drawing's name); a PDF the user did not name goes
// to `folder`.
bool PrintEngineDrawing(Tcadeng *engine, bool colour, int32_t orientation, double scale, bool printAtOnce,
                        QString *failure = nullptr, const QString &jobName = QString(), const QString &folder = QString());
// The calibration page: a 5 x 10 cm rectangle and its caption.
bool PrintTestSheet(QString *failure = nullptr, const QString &folder = QString());
// The PDF file the last print went to; empty when it went to a queue.
QString CadPrintedFile();
// A series of prints made into one job on the printer: between BeginCadPrintSeries and
// EndCadPrintSeries the first print starts the job and each print after it goes on with a new
// page of the same job (nothing else ends or gives up that job meanwhile). Beginning a series
// ends one still open.
void BeginCadPrintSeries();
bool CadPrintSeriesOpen();
// True once a print of the open series has started its job.
bool CadPrintSeriesStarted();
// Ends the series and its job; false, with the reason in `failure`, when the job could not be
// finished (what was printed before stays as far as it was written).
bool EndCadPrintSeries(QString *failure = nullptr);
// Qt's printer dialog over the printer, shown through the dialog seam. An orientation the user
// turns the page to there is their choice: every later print keeps it, where a print would
// otherwise turn the page to fit the drawing.
int ExecCadPrinterDialog(QPrintDialog &dialog);

class TDialogo_stampa : public QDialog
{
    Q_OBJECT

public:
    using TAction = std::function<void()>;
    using TPointRequest = std::function<void(const TAction &done)>;

    explicit TDialogo_stampa(QWidget *owner = nullptr);
    ~TDialogo_stampa() override;

    // Attaches the dialog to the engine whose drawing it prints (not owned); a non-modal dialog
    // stays on top of the CAD window.
    void Init(Tcadeng &engine, bool modal);
    // Hooks of the CAD window for the non-modal dialog: closing, a centre and a window picked in
    // the CAD window (the points arrive in the source engine's input buffer).
    TAction OnExit;
    // Told the PDF file a print or test page of the dialog went to (none for a queue).
    std::function<void(const QString &file)> OnPrintedToFile;
    // Told the reason of a print, test page or preview of the dialog that failed (after its box).
    std::function<void(const QString &reason)> OnFailed;
    TPointRequest RequestCentre;
    TPointRequest RequestWindow;
    // The name the print jobs are titled after (the drawing's); empty for a drawing without one.
    QString JobName;
    // Where a PDF the user did not name goes (the drawing's folder, else the current one).
    QString OutputFolder;

    // Tractor paper as long as the drawing needs at the scale (tiled prints only).
    void SetTractorPaperLength();
    // A drawing at scale that does not fit one page as the paper stands but fits it turned turns
    // the page (the printer dialog then shows it so), unless the user chose the orientation in a
    // printer dialog or the paper is tractor paper.
    void ProposeOrientation();
    // The print of the current settings; false (and the message shown, kept in LastFailure) when
    // nothing went to the printer.
    bool Print();
    QString LastFailure;

    // What the page settings come to.
    double PlotScale() const;
    int64_t PageCount() const;
    Tcadeng &PrintEngine() { return *m_printEngine; }
    const QImage &PreviewImage() const { return m_preview; }
    bool WindowMode() const { return m_windowMode; }
    // The points of the CAD window's requests have arrived.
    void WindowPickedInCad();
    void CentrePickedInCad();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindHandlers();
    void FormCreate();
    void FormShow();
    void LoadFromEngine();
    void PreparePrintLayers();
    void ApplyScaleChoice();
    void Edit_scalaChange();
    void RefreshPaperLabels();
    void MarginOffset(double &dx, double &dy) const;
    void CentreByMargins(const TRpoint &p);
    // The page on the printer's logical paper, drawn into the preview (and saved as a metafile
    // when fileName has more than one character).
    void ShowFittedScale(double unitsPerLogical);
    void RenderPage(const QString &fileName, const TRpoint &centre, bool useCentre);
    void DrawPaperPreview();
    void DrawDrawingSpace();
    TRpoint IconPixelToWorld(int x, int y) const;
    void DrawPickRubber();
    // Print steps 3 and 4: layers, fit, extents or window; returns the drawing origin.
    TRpoint PreparePage();
    void RestorePaperSize();
    bool IsTractorFeed() const;
    void SetUserPaperSize(int32_t width, int32_t length);
    void ShowAgain();
    void WindowPicked(const TRpoint &a, const TRpoint &b, int n);
    void CentrePicked(const TRpoint &a, const TRpoint &b, int n);
    void fail(const QString &message);

    void Butt_AvviaClick();
    void Butt_previewClick();
    void butt_stampa_provaClick();
    void ButtSalvaEMFClick();
    void Butt_StampanteClick();
    void EsciClick();
    void CheckpagineClick();
    void Butt_stampaFinestraClick();
    void Butt_centraClick();
    void butt_estensioneClick();
    void IconaDisegnoMouseMove(const QPoint &pixel);
    void IconaDisegnoMouseDown();

    std::unique_ptr<Ui::TDialogo_stampa> ui;
    std::unique_ptr<Tcadeng> m_printEngine;
    Tcadeng *m_source = nullptr;
    bool m_savedPaper = false;
    QPageSize m_savedPaperSize;
    bool m_windowMode = false;
    QString m_fittedScaleText; // the fit's scale as the scale field shows it, empty when a scale is set
    bool m_resumingFromCad = false;
    TRpoint m_spaceMin{0, 0, 0};
    TRpoint m_windowA{0, 0, 0}, m_windowB{0, 0, 0};
    double m_spaceUnits = 1;
    // The pick in progress on the drawing space.
    std::function<void(const TRpoint &, const TRpoint &, int)> m_pickDone;
    QPoint m_pickPixel, m_pickAnchor;
    TRpoint m_pickPoint{0, 0, 0}, m_pickPrevious{0, 0, 0};
    int m_pickCount = 0, m_pickNeeded = 0;
    bool m_rubberShown = false;
    bool m_modal = false;
    bool m_open = false; // a non-modal dialog that has not gone yet
    QImage m_preview;
    QImage m_space;
};

} // namespace kelvast
