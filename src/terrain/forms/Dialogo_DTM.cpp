// The terrain model dialog.
#include "terrain/forms/Dialogo_DTM.h"

#include "ui_Dialogo_DTM.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/IPointsBook.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/U_Messaggi.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "terrain/core/ContourPorts.h"
#include "terrain/forms/DtmTableView.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace terrain {

using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

namespace {

QString txDtm(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

void letThrough()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

struct TOverrideCursor {
    TOverrideCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TOverrideCursor() { QApplication::restoreOverrideCursor(); }
};

// Each column as wide as the widest of its heading and its sample text; the first column's
// heading, which counts the rows, as wide as the count at the engine's capacity (the header's
// own measure, margins included). The grid's least width shows them all beside its frame and
// vertical scroll bar.
void fitColumns(TDtmTableView &grid, const QStringList &samples, const QString &widestCount)
{
    const QFontMetrics cells(grid.font());
    const QFontMetrics headings(grid.horizontalHeader()->font());
    const QString first = grid.Cells(0, 0);
    grid.Model().SetHeading(0, widestCount);
    const int countWidth = grid.horizontalHeader()->sectionSizeHint(0);
    grid.Model().SetHeading(0, first);
    int total = 0;
    for (int c = 0; c < grid.ColCount() && c < samples.size(); ++c) {
        int width = std::max(cells.horizontalAdvance(samples[c]), headings.horizontalAdvance(grid.Cells(c, 0))) + 16;
        if (c == 0)
            width = std::max(width, countWidth + 8);
        grid.setColumnWidth(c, width);
        total += width;
    }
    grid.setMinimumWidth(total + 2 * grid.frameWidth() + grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
}

// The least time between two showings of the memo's counter line.
constexpr qint64 kMemoPaceMs = 50;

QString text3(double v)
{
    return foundation::FloatToText3(v);
}

} // namespace

TDialogo_DTM::TDialogo_DTM(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::Dialogo_DTM>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TDialogo_DTM::~TDialogo_DTM() = default;

void TDialogo_DTM::bindHandlers()
{
    connectHandler(ui->Butt_esci, &QToolButton::clicked, this, [this] { accept(); });
    connectHandler(ui->Triangolaz_butt, &QToolButton::clicked, this, [this] {
        // The settings page still showing: the elevation limits typed there count for this run,
        // as they would once the page is left (the points are read again with them).
        if (m_page == 1)
            PageControl1Changing(1);
        product(
            [this] {
                m_engine->Triangulate();
                // Only a model that was made is stored; a failed run (its reason already shown)
                // leaves the model files, and what was made from them, as they were.
                const auto kept = [this] {
                    return ModelFileHasTriangles(m_engine->Name) ? txDtm("Il modello salvato resta com'era")
                                                                  : txDtm("Nessun modello salvato");
                };
                bool built = m_engine->HasTriangles();
                if (!built) {
                    SetLine(2, kept());
                } else if (!m_engine->SaveModel()) {
                    built = false;
                    // A model that could not be stored (its reason already shown) was not built:
                    // the dialog holds the stored model again, or none, and says so.
                    m_engine->LoadModel(1);
                    m_engine->ConfirmStoredTriangles();
                    SetLine(1, txDtm("Modello non salvato"));
                    SetLine(2, kept());
                }
                ShowTriangles();
                if (built)
                    tellPointsLeftOut();
            },
            false);
    });
    auto numbering = [this] { return ui->CheckNumTria->isChecked(); };
    connectHandler(ui->Creadisegno3D, &QToolButton::clicked, this,
                   [this, numbering] { product([this, numbering] { m_engine->Draw3DTriangles(false, true, numbering()); }); });
    connectHandler(ui->butt_tria_color, &QToolButton::clicked, this,
                   [this, numbering] { product([this, numbering] { m_engine->Draw3DTriangles(true, true, numbering()); }); });
    auto contours = [this](bool newDrawing) {
        m_engine->DrawContours(newDrawing, ui->ListaTipoCurve->currentIndex(), ui->editQuotaMinimaCurve->Getvalore(),
                               ui->checQuotaMinimaCurve->isChecked());
    };
    connectHandler(ui->butt_isocurve, &QToolButton::clicked, this, [this, contours] {
        product([this, contours] {
            m_engine->Draw3D = ui->CheckDisegno3D->isChecked() ? 1 : 0;
            contours(true);
        });
    });
    connectHandler(ui->butt_isocurve_trian, &QToolButton::clicked, this, [this, contours, numbering] {
        product([this, contours, numbering] {
            m_engine->Draw3DTriangles(true, true, numbering());
            contours(false);
        });
    });
    connectHandler(ui->griglia_butt, &QToolButton::clicked, this, [this] { product([this] { m_engine->BuildGrid(); }); });
    connectHandler(ui->butt_dis3d, &QToolButton::clicked, this, [this] {
        product([this] {
            if (!m_engine->DrawGridMesh())
                dialogs::showError(this, MemoLine(2));
        });
    });
    connectHandler(ui->butt_curve, &QToolButton::clicked, this, [this] {
        product([this] {
            if (!m_engine->DrawSmoothContours(true, ui->ListaTipoCurve->currentIndex(), ui->editQuotaMinimaCurve->Getvalore(),
                                              ui->checQuotaMinimaCurve->isChecked()))
                dialogs::showError(this, MemoLine(2));
        });
    });
    auto *maps = new QMenu(this);
    maps->setObjectName(QStringLiteral("PopupMappe"));
    QAction *quote = maps->addAction(txDtm("Quote"));
    quote->setObjectName(QStringLiteral("Quote1"));
    QAction *slopes = maps->addAction(txDtm("Pendenze"));
    slopes->setObjectName(QStringLiteral("Pendenze1"));
    ui->Butt_colorMap->setMenu(maps);
    ui->Butt_colorMap->setPopupMode(QToolButton::InstantPopup);
    connectHandler(quote, &QAction::triggered, this, [this] {
        product([this] {
            m_engine->DrawElevationMap(true, static_cast<int32_t>(std::lround(ui->liv_quote->Getvalore())) - 1, ui->Quota_min->Getvalore(),
                                       ui->Quota_max->Getvalore());
        });
    });
    connectHandler(slopes, &QAction::triggered, this, [this] {
        product([this] {
            m_engine->DrawSlopeMap(true, static_cast<int32_t>(std::lround(ui->Liv_pend->Getvalore())) - 1, ui->Pemd_min->Getvalore(),
                                   ui->Pend_max->Getvalore());
        });
    });
    // The engine's parameters follow the controls.
    connectHandler(ui->Edit_raggio, &QLineEdit::textChanged, this, [this] { m_engine->SearchRadius = ui->Edit_raggio->Getvalore(); });
    connectHandler(ui->Ang_spin, &QSpinBox::valueChanged, this,
                   [this](int v) { m_engine->MinAngle = v * M_PI / 1800.0; });
    connectHandler(ui->edit_dx, &QLineEdit::textChanged, this, [this] { m_engine->GridStepX = ui->edit_dx->Getvalore(); });
    connectHandler(ui->edit_dy, &QLineEdit::textChanged, this, [this] { m_engine->GridStepY = ui->edit_dy->Getvalore(); });
    connectHandler(ui->edit_scalaz, &QLineEdit::textChanged, this, [this] { m_engine->VerticalScale = ui->edit_scalaz->Getvalore(); });
    connectHandler(ui->Lista_MotoriDTM, &QComboBox::currentIndexChanged, this, [this](int i) { m_engine->SetEngine(i); });
    connectHandler(ui->CheckDisegno3D, &QCheckBox::toggled, this, [this] {
        m_engine->Draw3D = ui->CheckDisegno3D->isChecked() ? 1 : 0;
        applyLabelStyle();
    });
    connectHandler(ui->CheckNumTria, &QCheckBox::toggled, this, [this] {
        m_engine->Draw3D = ui->CheckDisegno3D->isChecked() ? 1 : 0;
        applyLabelStyle();
    });
    connectHandler(ui->Lista_viste, &QComboBox::currentIndexChanged, this, [this] { applyLabelStyle(); });
    connectHandler(ui->ListaTipoCurve, &QComboBox::currentIndexChanged, this, [this] { applyLabelStyle(); });
    connectHandler(ui->PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        const int leaving = m_page;
        m_page = page;
        PageControl1Changing(leaving);
    });
}

void TDialogo_DTM::FormCreate()
{
    foundation::PrepareForm(this);
    m_engine = std::make_unique<TDtm_Eng>(this);
    m_engine->OnError = [this](const QString &text) { dialogs::showError(this, text); };
    m_engine->OnProcessMessages = [] { letThrough(); };
    m_engine->OnPause = [](int ms) {
        QEventLoop wait;
        QTimer::singleShot(ms, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    };
    m_engine->PrototypeDrawing = foundation::ProgramDataFile(QStringLiteral(".DIS"));
    setWindowTitle(QStringLiteral("DTM 3.0 "));
    // Both grids show the engine's points and triangles, written out only as they come into
    // sight: no text is held per cell.
    QStringList pointHeads;
    for (const char *h : {"Punti", "  X", "  Y", "  Zp", "  Zt"})
        pointHeads << txDtm(h);
    ui->Griglia_punti->Model().SetHeadings(pointHeads);
    QStringList triangleHeads;
    for (const char *h : {"Triangolo n.", " nodo1", " nodo2", " nodo3"})
        triangleHeads << txDtm(h);
    ui->Griglia_triangoli->Model().SetHeadings(triangleHeads);
    // Every column of both grids in sight at once: wide enough for its heading and for a
    // national-grid coordinate or a six-digit number, the grid as wide as its columns.
    fitColumns(*ui->Griglia_punti,
               {QStringLiteral("< 999999 >"), QStringLiteral("-9999999.999"), QStringLiteral("-9999999.999"), QStringLiteral("-99999.999"),
                QStringLiteral("-99999.999")},
               QString::number(m_engine->Capacity().points) + QStringLiteral(" ") + txDtm("Punti"));
    fitColumns(*ui->Griglia_triangoli,
               {QStringLiteral("999999"), QStringLiteral("999999"), QStringLiteral("999999"), QStringLiteral("999999")},
               QString::number(m_engine->Capacity().triangles) + QStringLiteral(" ") + txDtm("Triangoli"));
    ui->Lista_viste->setCurrentIndex(0);
    ui->Lista_MotoriDTM->setCurrentIndex(1);
    ui->CheckDisegno3D->setChecked(true);
}

// --- settings ---------------------------------------------------------------------------------

TDtmSettings TDialogo_DTM::Settings() const
{
    TDtmSettings s;
    s.radius = ui->Edit_raggio->text();
    s.angleTenths = ui->Ang_spin->value();
    s.minElevation = ui->Edit_quotamin->text();
    s.maxElevation = ui->Edit_quotamax->text();
    s.gridDx = ui->edit_dx->text();
    s.gridDy = ui->edit_dy->text();
    s.verticalScale = ui->edit_scalaz->text();
    s.contourKind = ui->ListaTipoCurve->currentIndex();
    s.automaticMinimum = ui->checQuotaMinimaCurve->isChecked();
    s.minimumContour = ui->editQuotaMinimaCurve->Getvalore();
    s.draw3D = ui->CheckDisegno3D->isChecked();
    s.sectionMethod = ui->Radiosezione1->isChecked() ? 1 : ui->Radiosezione2->isChecked() ? 2 : 0;
    s.sectionTolerance = ui->EditSezTolleranza->Getvalore();
    s.numberTriangles = ui->CheckNumTria->isChecked();
    s.slopeMin = ui->Pemd_min->Getvalore();
    s.slopeMax = ui->Pend_max->Getvalore();
    s.slopeLevels = static_cast<int>(std::lround(ui->Liv_pend->Getvalore()));
    s.elevationMin = ui->Quota_min->Getvalore();
    s.elevationMax = ui->Quota_max->Getvalore();
    s.elevationLevels = static_cast<int>(std::lround(ui->liv_quote->Getvalore()));
    s.engine = ui->Lista_MotoriDTM->currentIndex();
    return s;
}

void TDialogo_DTM::ShowSettings(const TDtmSettings &s)
{
    // The texts go in as the file holds them (converted as the user's typing is).
    ui->Edit_raggio->setText(s.radius);
    ui->Ang_spin->setValue(s.angleTenths);
    ui->Edit_quotamin->setText(s.minElevation);
    ui->Edit_quotamax->setText(s.maxElevation);
    ui->edit_dx->setText(s.gridDx);
    ui->edit_dy->setText(s.gridDy);
    ui->edit_scalaz->setText(s.verticalScale);
    ui->ListaTipoCurve->setCurrentIndex(s.contourKind);
    ui->checQuotaMinimaCurve->setChecked(s.automaticMinimum);
    ui->editQuotaMinimaCurve->Setvalore(s.minimumContour);
    ui->CheckDisegno3D->setChecked(s.draw3D);
    QRadioButton *methods[] = {ui->Radiosezione0, ui->Radiosezione1, ui->Radiosezione2};
    methods[std::clamp(s.sectionMethod, 0, 2)]->setChecked(true);
    ui->EditSezTolleranza->Setvalore(s.sectionTolerance);
    ui->CheckNumTria->setChecked(s.numberTriangles);
    ui->Pemd_min->Setvalore(s.slopeMin);
    ui->Pend_max->Setvalore(s.slopeMax);
    ui->Liv_pend->Setvalore(s.slopeLevels);
    ui->Quota_min->Setvalore(s.elevationMin);
    ui->Quota_max->Setvalore(s.elevationMax);
    ui->liv_quote->Setvalore(s.elevationLevels);
    ui->Lista_MotoriDTM->setCurrentIndex(std::clamp(s.engine, 0, 1));
    m_engine->SetEngine(ui->Lista_MotoriDTM->currentIndex());
    m_engine->SearchRadius = ui->Edit_raggio->Getvalore();
    m_engine->MinAngle = ui->Ang_spin->value() * M_PI / 1800.0;
    m_engine->GridStepX = ui->edit_dx->Getvalore();
    m_engine->GridStepY = ui->edit_dy->Getvalore();
    m_engine->VerticalScale = ui->edit_scalaz->Getvalore();
    m_engine->Draw3D = s.draw3D ? 1 : 0;
    applyLabelStyle();
}

void TDialogo_DTM::ReadSettings()
{
    const QString top = SettingsFileOf(m_input);
    ShowSettings(ReadDtmSettings(top));
    ReadContourSettings(top, *m_engine);
}

void TDialogo_DTM::WriteSettings()
{
    if (!m_input.isEmpty())
        WriteDtmSettings(SettingsFileOf(m_input), Settings());
}

void TDialogo_DTM::done(int result)
{
    // Every way of closing ("Esci", Escape, the window's close) writes the settings; a write that
    // failed is told in its box and keeps the dialog open with them, the next close tries again.
    if (platform::handlers::guarded(this, [this] { WriteSettings(); }))
        QDialog::done(result);
}

void TDialogo_DTM::applyLabelStyle()
{
    if (m_windows.book)
        m_windows.book->SetViewStyle(ui->Lista_viste->currentIndex(), ui->CheckDisegno3D->isChecked());
}

// --- memo -------------------------------------------------------------------------------------

void TDialogo_DTM::SetLine(int line, const QString &text)
{
    if (line < 0)
        return;
    if (m_memo.isEmpty())
        m_memo = ui->Messaggi->toPlainText().split(u'\n');
    while (m_memo.size() <= line)
        m_memo << QString();
    m_memo[line] = text;
    // Laying the memo out again for every triangle of a product took most of its time: the
    // counter is shown at a pace a user can read, the other lines at once.
    if (line != 2 || !m_memoShown.isValid() || m_memoShown.elapsed() >= kMemoPaceMs) {
        showMemo();
    } else if (!m_memoPending) {
        m_memoPending = true;
        QTimer::singleShot(kMemoPaceMs, this, [this] {
            if (m_memoPending)
                showMemo();
        });
    }
}

void TDialogo_DTM::showMemo()
{
    m_memoPending = false;
    if (!m_memo.isEmpty())
        ui->Messaggi->setPlainText(m_memo.join(u'\n'));
    m_memoShown.start();
}

QString TDialogo_DTM::MemoLine(int line) const
{
    if (m_memo.isEmpty())
        return ui->Messaggi->toPlainText().split(u'\n').value(line);
    return m_memo.value(line);
}

// --- starts -----------------------------------------------------------------------------------

void TDialogo_DTM::setDrawingButtons(bool enabled)
{
    for (QWidget *b : {static_cast<QWidget *>(ui->butt_isocurve), static_cast<QWidget *>(ui->butt_tria_color),
                       static_cast<QWidget *>(ui->butt_isocurve_trian), static_cast<QWidget *>(ui->Creadisegno3D),
                       static_cast<QWidget *>(ui->Butt_colorMap), static_cast<QWidget *>(ui->griglia_butt),
                       static_cast<QWidget *>(ui->butt_dis3d), static_cast<QWidget *>(ui->butt_curve)})
        b->setEnabled(enabled);
}

void TDialogo_DTM::StartDtm(const QString &pointsFile, kelvast::IComKelvast *cad, const TDtmWindows &windows)
{
    auto shown = qScopeGuard([this] {
        if (m_memoPending)
            showMemo();
    });
    foundation::TProgressWindow progress(parentWidget());
    progress->Advance(10, 10, txDtm("AVVIAMENTO DTM IN CORSO"));
    letThrough();
    m_windows = windows;
    m_input = pointsFile.left(255);
    m_cad = cad;
    ReadSettings();
    setDrawingButtons(false);
    ui->Triangolaz_butt->setEnabled(false);
    LoadInput();
    setWindowTitle(QStringLiteral("DTM 3.0  <") + m_engine->Name + QStringLiteral(" >"));
    m_engine->Cad = cad;
    m_engine->PointsEditor = windows.enginePoints;
    m_engine->SectionsList = windows.sections;
    m_engine->VertexEditor = windows.axis;
    m_engine->SectionEditor = windows.sectionEditor;
    ui->Triangolaz_butt->setEnabled(true);
    ShowTriangles();
    letThrough();
}

void TDialogo_DTM::LoadInput()
{
    if (QFileInfo(m_input).suffix().toUpper() == QStringLiteral("ENQ"))
        LoadPointsFile(m_input);
}

void TDialogo_DTM::LoadPointsFile(const QString &file)
{
    m_engine->Name = file;
    m_engine->LoadModel(1);
    TDtmPointsFilter filter;
    filter.lowest = ui->Edit_quotamin->Getvalore();
    filter.highest = ui->Edit_quotamax->Getvalore();
    filter.polygon = DtmFilterPolygon(*m_engine, m_windows.boundary);
    const bool wasRefused = !m_refusal.isEmpty();
    m_refusal.clear();
    const TDtmPointsRead read = LoadDtmPoints(*m_engine, file, filter);
    if (read.tooMany) {
        // No model of part of the points: the stored triangles and the constraints go with the
        // points, the stored files stay as they are, and every product says why it is refused.
        m_refusal = read.message;
        m_engine->ConfirmStoredTriangles();
        m_engine->TriangleCount = 0;
        m_engine->Valid = 0;
        m_engine->TrianglesChanged();
        m_engine->ClearConstraints();
        ShowPoints();
        SetLine(1, txDtm("Modello non generato"));
        SetLine(2, QString());
        dialogs::showError(this, m_refusal);
        return;
    }
    if (wasRefused) {
        SetLine(1, txDtm("Attesa"));
        SetLine(2, QStringLiteral("Ok"));
    }
    if (!read) {
        ShowPoints();
        if (!read.message.isEmpty())
            throw foundation::EInOutError(read.message);
        return;
    }
    // The stored triangles stay only while they name the same points.
    m_engine->ConfirmStoredTriangles();
    ShowPoints();
    letThrough();
    LoadConstraints();
}

void TDialogo_DTM::LoadConstraints()
{
    const QString contoursFile = SettingsFileOf(m_input).chopped(4) + QStringLiteral(".ARE");
    LoadDtmConstraints(*m_engine, m_windows.edges, m_windows.boundary, m_windows.contours, m_windows.contourVertices, m_windows.book,
                       contoursFile, [this](const QString &text) { dialogs::showError(this, text); });
}

void TDialogo_DTM::ShowPoints()
{
    const int n = std::max(0, m_engine->PointCount);
    // The elevations on another model start as the points' own (ComparePointLevels).
    m_shownPoints.assign(static_cast<std::size_t>(n) + 1, TRpoint{});
    for (int k = 1; k <= n; ++k)
        m_shownPoints[static_cast<std::size_t>(k)] = m_engine->Points[static_cast<std::size_t>(k)];
    m_otherLevels.assign(static_cast<std::size_t>(n) + 1, 0.0);
    for (int k = 1; k <= n; ++k)
        m_otherLevels[static_cast<std::size_t>(k)] = m_shownPoints[static_cast<std::size_t>(k)].z;
    ui->Griglia_punti->Model().SetRows(n, [this](int col, int row) {
        const auto k = static_cast<std::size_t>(row);
        if (k >= m_shownPoints.size())
            return QString();
        const TRpoint &p = m_shownPoints[k];
        switch (col) {
        case 0:
            return QStringLiteral("< ") + QString::number(row) + QStringLiteral(" >");
        case 1:
            return text3(p.x);
        case 2:
            return text3(p.y);
        case 3:
            return text3(p.z);
        default:
            return text3(m_otherLevels[k]);
        }
    });
    ui->Griglia_punti->Model().SetHeading(0, QString::number(n) + QStringLiteral(" ") + txDtm("Punti"));
}

void TDialogo_DTM::ShowTriangles()
{
    // Every product, the grid ones included, needs triangles: without them (a failed run, no
    // stored model, an empty one) none is offered.
    setDrawingButtons(m_engine->HasTriangles());
    const int n = std::max(0, m_engine->TriangleCount);
    // The corners as they stand now: a later load or triangulation shows its own.
    m_shownTriangles.assign(m_engine->Triangles.begin(), m_engine->Triangles.begin() + std::min<std::size_t>(m_engine->Triangles.size(), static_cast<std::size_t>(n) + 1));
    ui->Griglia_triangoli->Model().SetRows(n, [this](int col, int row) {
        const auto k = static_cast<std::size_t>(row);
        if (k >= m_shownTriangles.size())
            return QString();
        const TTinTriangle &t = m_shownTriangles[k];
        switch (col) {
        case 0:
            return QStringLiteral("<") + QString::number(row) + QStringLiteral(">");
        case 1:
            return QString::number(t.a);
        case 2:
            return QString::number(t.b);
        default:
            return QString::number(t.c);
        }
    });
    ui->Griglia_triangoli->Model().SetHeading(0, QString::number(n) + QStringLiteral(" ") + txDtm("Triangoli"));
}

void TDialogo_DTM::StartModel3D(const QString &modelBase, const QString &suffix, kelvast::IComKelvast *cad, const TDtmWindows &windows)
{
    auto shown = qScopeGuard([this] {
        if (m_memoPending)
            showMemo();
    });
    foundation::TProgressWindow progress(parentWidget());
    progress->Advance(10, 10, txDtm("AVVIAMENTO MODELLO 3D IN CORSO"));
    letThrough();
    m_windows = windows;
    m_input = modelBase.left(255);
    m_cad = cad;
    ReadSettings();
    setDrawingButtons(false);
    ui->Triangolaz_butt->setEnabled(false);
    m_engine->PointsEditor = windows.enginePoints;
    m_engine->SectionsList = windows.sections;
    m_engine->SectionEditor = windows.sectionEditor;
    m_engine->VertexEditor = windows.axis;
    m_engine->Name = foundation::CompanionFileName(modelBase, suffix);
    m_engine->LoadModel(0);
    setWindowTitle(QStringLiteral("DTM 3.0  <") + m_engine->Name + QStringLiteral(" >"));
    m_engine->Cad = cad;
    ShowTriangles();
    ShowPoints();
    letThrough();
}

// --- products ---------------------------------------------------------------------------------

// A model made of part of the points is no finished model: how many points no triangle took,
// and (with the STANDARD engine) the settings that decided it.
void TDialogo_DTM::tellPointsLeftOut()
{
    const std::vector<int32_t> out = m_engine->PointsLeftOut();
    if (out.empty())
        return;
    const auto left = static_cast<int32_t>(out.size());
    const QString count = QString::number(left), of = QString::number(m_engine->PointCount);
    SetLine(1, txDtm("Punti fuori dal modello"));
    SetLine(2, count + QStringLiteral(" / ") + of);
    QString text = (left == 1 ? txDtm("Il modello lascia fuori %1 punto di %2: nessun triangolo lo comprende.")
                              : txDtm("Il modello lascia fuori %1 punti di %2: nessun triangolo li comprende."))
                       .arg(count, of);
    // Where they are: their numbers in the points' grid, and the box that holds them.
    const auto point = [this](int32_t k) { return m_engine->Points[static_cast<std::size_t>(k)]; };
    double e0 = point(out[0]).x, e1 = e0, n0 = point(out[0]).y, n1 = n0;
    QStringList numbers;
    for (int32_t k : out) {
        e0 = std::min(e0, point(k).x);
        e1 = std::max(e1, point(k).x);
        n0 = std::min(n0, point(k).y);
        n1 = std::max(n1, point(k).y);
        if (numbers.size() < 12)
            numbers << QString::number(k);
    }
    if (left > 12)
        numbers << QStringLiteral("…");
    text += QStringLiteral("\n")
        + (left == 1 ? txDtm("Punto fuori: n° %1 (E %2, N %3).").arg(numbers[0], text3(e0), text3(n0))
                     : txDtm("Punti fuori: n° %1 (tra E %2 e %3, N %4 e %5).")
                           .arg(numbers.join(QStringLiteral(", ")), text3(e0), text3(e1), text3(n0), text3(n1)));
    if (m_engine->Engine == 0) {
        // Why, of what can be known: the edges closed on an angle not above the minimum, and a
        // radius shorter than the points' spread. A radius that reaches every point is no cause.
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        for (int32_t k = 1; k <= m_engine->PointCount; ++k) {
            x0 = std::min(x0, point(k).x);
            x1 = std::max(x1, point(k).x);
            y0 = std::min(y0, point(k).y);
            y1 = std::max(y1, point(k).y);
        }
        const double spread = std::hypot(x1 - x0, y1 - y0);
        const bool shortRadius = m_engine->SearchRadius > 0 && m_engine->SearchRadius < spread;
        const QString angle = QString::number(ui->Ang_spin->value() / 10.0, 'f', 1);
        if (m_engine->ThinEdgesClosed > 0)
            text += QStringLiteral("\n")
                + txDtm("Il motore STANDARD ha chiuso %1 lati senza triangolo: il terzo punto trovato formava un angolo non oltre "
                        "l'angolo minimo (%2°) e il motore non ne cerca un altro, così la zona oltre quei lati resta fuori. "
                        "Ridurre l'angolo minimo o usare il motore TRIANGLE.")
                      .arg(QString::number(m_engine->ThinEdgesClosed), angle);
        if (shortRadius)
            text += QStringLiteral("\n")
                + txDtm("Il raggio di ricerca (%1 m) è più corto dell'estensione dei punti (%2 m): un lato non forma triangoli con "
                        "punti più lontani. Aumentare il raggio di ricerca.")
                      .arg(foundation::FloatToText3(m_engine->SearchRadius), foundation::FloatToText3(spread));
        if (m_engine->ThinEdgesClosed == 0 && !shortRadius)
            text += QStringLiteral("\n")
                + txDtm("Il motore STANDARD non trova per i lati verso quei punti un terzo punto ammesso (ogni punto vicino incrocia "
                        "un triangolo o un vincolo, o ne racchiude un altro): usare il motore TRIANGLE.");
    }
    dialogs::showWarning(this, text);
}

void TDialogo_DTM::product(const std::function<void()> &run, bool needsModel)
{
    if (!m_refusal.isEmpty()) {
        dialogs::showError(this, m_refusal);
        return;
    }
    if (needsModel && !m_engine->HasTriangles()) {
        dialogs::showError(this, txDtm("DTM non generato: il modello non ha triangoli. Generarlo con il pulsante \"DTM\"."));
        return;
    }
    letThrough();
    // The memo's last lines are shown whatever way the product ends.
    auto shown = qScopeGuard([this] {
        if (m_memoPending)
            showMemo();
    });
    // Each product is one action of the file set: what it writes (the model and its LandXML, a
    // grid's two files, a companion drawing) is all written or, when the program is killed
    // half-way or an error escapes the product, all as it was. The failures a product tells
    // itself end it normally, with what it wrote until then.
    foundation::RunSaveAction(run);
    letThrough();
    raise();
}

TModelResult TDialogo_DTM::ComputeSections()
{
    auto shown = qScopeGuard([this] {
        if (m_memoPending)
            showMemo();
    });
    m_engine->SectionTolerance = ui->EditSezTolleranza->Getvalore();
    return m_engine->ComputeSections(Settings().sectionMethod);
}

void TDialogo_DTM::ComparePointLevels(TDtm_Eng &other, QStringList &listing)
{
    auto shown = qScopeGuard([this] {
        if (m_memoPending)
            showMemo();
    });
    SetLine(1, txDtm("CALCOLO QUOTA DA DTM"));
    listing << QStringLiteral("\t\t\t") + txDtm("PUNTI DEL DTM") << QString()
            << txDtm("PUNTO") + QStringLiteral("\t\tE\tN\tQp\tQt\t") + txDtm("DESCRIZIONE");
    m_engine->OtherLevels.resize(std::max<std::size_t>(m_engine->OtherLevels.size(), static_cast<std::size_t>(m_engine->PointCount) + 1));
    for (int k = 1; k <= m_engine->PointCount; ++k) {
        SetLine(2, txDtm("Punto") + QStringLiteral(" n° ") + QString::number(k));
        TRpoint p = m_engine->Points[static_cast<std::size_t>(k)];
        double &level = m_engine->OtherLevels[static_cast<std::size_t>(k)];
        level = p.z;
        TRpoint at{p.x, p.y, 0};
        const bool on = other.ElevationAt(at);
        if (on) {
            level = at.z;
            if (static_cast<std::size_t>(k) < m_otherLevels.size())
                m_otherLevels[static_cast<std::size_t>(k)] = at.z;
        }
        // A point off the other model has no level there: the listing says so.
        if (m_windows.book) {
            const foundation::TSurveyPoint row = m_windows.book->GetPointRow(m_engine->SourceNumber[static_cast<std::size_t>(k)]);
            listing << row.name + QStringLiteral("\t\t") + text3(p.x) + u'\t' + text3(p.y) + u'\t' + text3(p.z) + u'\t'
                           + (on ? text3(level) : txDtm("fuori dal modello")) + u'\t' + row.description;
        }
    }
    ui->Griglia_punti->Model().RowsChanged(1, m_engine->PointCount);
    SetLine(1, txDtm("Attesa"));
    SetLine(2, QStringLiteral("Ok"));
}

TDtmVolumes TDialogo_DTM::ComputeVolumes(QStringList &listing, int drawMode, TDtm_Eng &other)
{
    auto shown = qScopeGuard([this] {
        if (m_memoPending)
            showMemo();
    });
    TDtmVolumes v;
    v.computed = m_engine->ComputeVolumes(&other, drawMode, listing, v.area, v.cut, v.fill, v.meanDifference, &v.outside);
    return v;
}

TModelResult TDialogo_DTM::ComputeProfile(const QString &name, double step, double precision)
{
    auto shown = qScopeGuard([this] {
        if (m_memoPending)
            showMemo();
    });
    if (!m_engine->VertexEditor)
        return TModelResult();
    show();
    letThrough();
    return m_engine->ComputeProfile(name, step, precision);
}

TModelResult TDialogo_DTM::ComputeAxisLevels(int layer)
{
    auto shown = qScopeGuard([this] {
        if (m_memoPending)
            showMemo();
    });
    show();
    letThrough();
    return m_engine->ComputeAxisLevels(layer);
}

void TDialogo_DTM::PageControl1Changing(int leaving)
{
    if (leaving != 1 || m_input.isEmpty() || m_loading)
        return;
    // The filter may have changed: the points are read again with it.
    ui->Ang_spin->setFocus();
    TOverrideCursor wait;
    m_loading = true;
    auto done = qScopeGuard([this] { m_loading = false; });
    // The drawing buttons follow the model as read again (a refused one has none).
    setDrawingButtons(false);
    LoadInput();
    ShowTriangles();
}

} // namespace terrain
