#include "survey/forms/formE_N_Q.h"
#include "survey/forms/ImportLinesBox.h"

#include "ui_formE_N_Q.h"

#include "foundation/widgets/GridEditor.h"
#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "foundation/core/mparser.h"
#include "foundation/widgets/U_Messaggi.h"
#include "foundation/widgets/d_input_reale.h"
#include "platform/core/automation.h"
#include "platform/core/errortext.h"
#include "platform/core/safefile.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"
#include "survey/core/PointImport.h"
#include "survey/core/PointTools.h"
#include "survey/forms/PointGridView.h"
#include "survey/forms/d_Cassini_Gauss.h"
#include "survey/forms/d_InputGeodetico.h"
#include "survey/forms/d_ProprietaCoord.h"
#include "survey/forms/d_Superficie_piana.h"
#include "survey/forms/d_filtro_DXF.h"
#include "survey/forms/d_filtro_TXT.h"
#include "survey/forms/d_rotoTrasla.h"
#include "survey/forms/frame_SelezioniRighe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace survey {

using platform::handlers::connectHandler;
using platform::handlers::guarded;
namespace dialogs = platform::dialogs;

namespace {

QString tx(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

// A failed call raises with the server's reason, as every editor's check does; a call the user
// cancelled at the CAD window's question (E_ABORT) ends the command without a message.
void cadCheck(std::int32_t status, const char *what)
{
    platform::OleCheck(status, QString::fromLatin1(what));
}

struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// "Caption (*.A;*.B)|*.A;*.B|..." as the file dialogs take it: "Caption (*.A *.B);;...".
QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QString caption = parts.at(i);
        const int open = caption.indexOf(QLatin1Char('('));
        if (open >= 0)
            caption = caption.left(open).trimmed();
        out << caption + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

// The lines an import left out, a line of the box for each reason: their numbers, the first 30
// of them and how many more.
QString leftOutLines(const TImportLeftOut &leftOut)
{
    QString text;
    const auto reason = [&text](const char *why, const std::vector<int> &lines) {
        if (lines.empty())
            return;
        constexpr std::size_t kShown = 30;
        QStringList numbers;
        for (std::size_t i = 0; i < std::min(lines.size(), kShown); ++i)
            numbers << QString::number(lines[i]);
        if (lines.size() > kShown)
            numbers << tx("e altre %1").arg(lines.size() - kShown);
        text += QStringLiteral("\r\n") + tx(why) + QStringLiteral(": ") + tx("righe") + u' ' + numbers.join(QStringLiteral(", "));
    };
    for (const char *why : {UnreadableLineText, NameTakenText, PlaceTakenText, IncompleteCoordinatesText})
        reason(why, leftOut.For(why));
    return text;
}

} // namespace

TFormCoord::TFormCoord(QWidget *owner) : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::FormCoord>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TFormCoord::~TFormCoord()
{
    // The grids' models go before the views that show them.
    ui->gridENQ->setModel(nullptr);
    ui->Griglia_secondaria->setModel(nullptr);
}

TPointGridView *TFormCoord::gridENQ() const { return ui->gridENQ; }
TPointGridView *TFormCoord::Griglia_secondaria() const { return ui->Griglia_secondaria; }
TFRAMESelezioniRighe *TFormCoord::Griglia_selezione() const { return ui->Griglia_selezione; }

void TFormCoord::bindHandlers()
{
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(true); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, &TFormCoord::RETURN_BUTTClick);
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(true); });
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->NuovoLib_butt, &QToolButton::clicked, this, &TFormCoord::NuovoLib_buttClick);
    connectHandler(ui->cad_butt, &QToolButton::clicked, this, &TFormCoord::cad_buttClick);
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { m_editor->KeepNewRowThrough([this] { DrawPoints(false); }); });
    connectHandler(ui->import_butt, &QToolButton::clicked, this, &TFormCoord::import_buttClick);
    connectHandler(ui->butt_GrigliaSecondaria, &QToolButton::clicked, this, &TFormCoord::butt_GrigliaSecondariaClick);
    connectHandler(ui->butt_caricaGrigliaSecond, &QToolButton::clicked, this, &TFormCoord::butt_caricaGrigliaSecondClick);
    connectHandler(ui->Butt_Find, &QToolButton::clicked, this, [this] { findPoint(false); });
    connectHandler(ui->edit_cerca_punto, &QLineEdit::returnPressed, this, [this] { findPoint(false); });
    connectHandler(ui->Butt_Find2, &QToolButton::clicked, this, [this] { findPoint(true); });
    connectHandler(ui->edit_cerca_punto2, &QLineEdit::returnPressed, this, [this] { findPoint(true); });
    connectHandler(ui->Butt_Estrai_Punti_Da_CAD, &QToolButton::clicked, this, &TFormCoord::Butt_Estrai_Punti_Da_CADClick);
    connectHandler(ui->Butt_Conversioni, &QToolButton::clicked, this, &TFormCoord::Butt_ConversioniClick);
    connectHandler(ui->butt_rototrasla, &QToolButton::clicked, this, &TFormCoord::butt_rototraslaClick);
    connectHandler(ui->butt_selezione, &QToolButton::clicked, this, &TFormCoord::butt_selezioneClick);
    connectHandler(ui->Butt_SelezionaTutto, &QToolButton::clicked, this, &TFormCoord::Butt_SelezionaTuttoClick);
    connectHandler(ui->Butt_AssegnaQuotePiano, &QToolButton::clicked, this, &TFormCoord::Butt_AssegnaQuotePianoClick);
    connectHandler(ui->Butt_modificaProprieta, &QToolButton::clicked, this, &TFormCoord::Butt_modificaProprietaClick);
    connectHandler(ui->Griglia_selezione->EraseButt(), &QToolButton::clicked, this, &TFormCoord::eraseSelection);

    connectHandler(ui->Butt_selezionaPoligono, &QToolButton::clicked, this, [this] {
        startTool(2, 1, 1000000, "REGIONE DI SELEZIONE", {tx("Primo Vertice"), tx("Altro Vertice")});
    });
    connectHandler(ui->butt_trasla, &QToolButton::clicked, this, [this] {
        startTool(3, 0, 2, "TRASLA SELEZIONE", {tx("Punto base"), tx("Punto traslato")});
    });
    connectHandler(ui->butt_ruota, &QToolButton::clicked, this, [this] {
        startTool(4, 0, 3, "Ruota SELEZIONE", {tx("Polo rotazione"), tx("Estremo semiretta"), tx("Estremo semiretta ruotata")});
    });
    connectHandler(ui->butt_Iddistanza, &QToolButton::clicked, this, [this] {
        startTool(5, 1, 2, "DISTANZA TRA DUE PUNTI", {tx("Punto iniziale"), tx("Punto finale")});
    });
    connectHandler(ui->butt_NuovoPuntoIntersezione, &QToolButton::clicked, this, [this] {
        startTool(6, 1, 4, "INTERESEZIONE TRA 4 PUNTI",
                  {tx("Inizio direzione 1"), tx("Estremo direzione 1"), tx("Inizio direzione 2"), tx("Estremo direzione 2")});
    });
    connectHandler(ui->Butt_MisuraSquadro, &QToolButton::clicked, this, [this] {
        startTool(7, 1, 3, "MISURA DELLO SQUADRO",
                  {tx("Punto iniziale allineamento"), tx("Punto finale allineamento"), tx("Punto a squadro")});
    });

    connectHandler(ui->Lista_viste, &QComboBox::activated, this, [this](int style) {
        m_book.SetLabelStyle(style);
        DrawPoints(false);
        if (isVisible())
            ui->gridENQ->setFocus();
    });
    connectHandler(ui->butt_testo_fisso, &QToolButton::clicked, this, [this] {
        m_book.SetFixedText(ui->butt_testo_fisso->isChecked());
        DrawPoints(false);
        if (isVisible())
            ui->gridENQ->setFocus();
    });
    connectHandler(ui->Check3D, &QCheckBox::clicked, this, [this] {
        m_book.SetDraw3D(ui->Check3D->isChecked());
        if (isVisible())
            DrawPoints(false);
    });
    connectHandler(ui->Combo_codice, &QComboBox::activated, this, [this](int index) {
        m_book.SelectCode(ui->Combo_codice->itemText(index));
        ui->Edit_Tx->setText(m_book.CurrentDescription());
    });
    connectHandler(ui->edit_prefisso, &QLineEdit::textChanged, this, [this](const QString &t) { m_book.SetPrefix(t); });
    connectHandler(ui->SPin_sezioni, &QSpinBox::valueChanged, this, [this](int v) { m_book.SetNextNumber(v); });
    m_editor = new foundation::TGridEditor(this, ui->gridENQ);
    m_editor->OnChangesGivenUp([this] { DrawAsFiled(); });
    m_editor->GuardConfirmButton(ui->RETURN_BUTT);
    m_editor->SetGridKeys(
        ui->Edit_punto, [this] { foundation::TGridEditor::InsertOnce(ui->new_butt, [this] { new_buttClick(false); }); },
        [this] { del_buttClick(true); }, [this] { registerReceiver(); });
    m_editor->SetConfirmKeys({ui->Edit_punto, ui->Edit_E, ui->Edit_N, ui->Edit_Q, ui->Edit_Tx}, [this] { RETURN_BUTTClick(); });
    m_editor->BindPanel(ui->label_riga, {{colName, ui->Edit_punto}, {colE, ui->Edit_E}, {colN, ui->Edit_N}, {colQ, ui->Edit_Q},
                                         {colDescription, ui->Edit_Tx}});
    // The codes its inputs send their points with: taken only as points of an input it runs.
    m_editor->DeclareInputCodes({cadKeyConfirm, cadKeyToolPoint});
    m_editor->BindCad(
        ui->Edit_ricev, [this] { return m_book.GetCad(); }, cadCheck, [this](int code) { Edit_ricevKeyPress(code); },
        [] { return foundation::ProgramDataFile(QStringLiteral(".WCP")); });
    connectHandler(ui->gridENQ, &QAbstractItemView::doubleClicked, this, &TFormCoord::modifyByPick);
    connectHandler(ui->gridENQ, &TPointGridView::rowsDropped, this, &TFormCoord::rowsDropped);
    connectHandler(ui->gridENQ->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { alignEditBar(); });
}

void TFormCoord::FormCreate()
{
    ui->Lista_viste->setCurrentIndex(0);
    m_borderIcons = windowFlags();
    ui->Edit_ricev->setEnabled(false);

    m_book.Host.error = [this](const QString &message) { dialogs::showError(this, message); };
    m_book.Host.information = [this](const QString &message) { dialogs::showMessage(this, message); };
    m_book.Host.askYesNo = [this](const QString &question) { return dialogs::askYesNo(this, question); };
    m_book.Host.processMessages = [] { QCoreApplication::processEvents(); };
    // Every whole-book drawing (the window's redraws, loads, imports, tools) runs under a progress
    // window owned by the window's parent.
    m_book.Host.wholeDrawing = [this](int rows) {
        if (rows < 0) {
            m_drawingProgress.reset();
            ui->ProgressBar1->setValue(0);
            return;
        }
        // The progress window's bar runs to the grid's row count, the window's own to the points.
        m_drawingProgress = std::make_unique<foundation::TProgressWindow>(parentWidget() ? parentWidget() : this);
        (*m_drawingProgress)->Advance(0, m_book.RowCount(), tx("TRACCIAMENTO RILIEVO"));
        ui->ProgressBar1->setMaximum(std::max(rows, 1));
        ui->ProgressBar1->setValue(0);
    };
    m_book.Host.progress = [this](int position, int maximum) {
        ui->ProgressBar1->setMaximum(std::max(maximum, 1));
        ui->ProgressBar1->setValue(position);
        // The bar runs over the drawings the book deletes first, when it has any, then over
        // the rows.
        if (m_drawingProgress)
            (*m_drawingProgress)->Advance(position, std::max(maximum, m_book.RowCount()), tx("TRACCIAMENTO RILIEVO"));
    };
    // Reading an import's file, loading and saving the book: the same progress window, with the
    // operation's text; the bars run in thousandths, whatever the size.
    m_book.Host.working = [this](const QString &text, qint64 position, qint64 maximum) {
        if (position < 0) {
            m_workProgress.reset();
            ui->ProgressBar1->setValue(0);
            return;
        }
        const int permille = maximum > 0 ? static_cast<int>(std::clamp<qint64>(position * 1000 / maximum, 0, 1000)) : 0;
        if (!m_workProgress)
            m_workProgress = std::make_unique<foundation::TProgressWindow>(parentWidget() ? parentWidget() : this);
        ui->ProgressBar1->setMaximum(1000);
        ui->ProgressBar1->setValue(permille);
        (*m_workProgress)->Advance(permille, 1000, text);
    };

    const auto &headers = PointColumnHeaders();
    QStringList headerList(headers.begin(), headers.end());
    m_model = std::make_unique<TCellsModel>(
        headerList, [this] { return m_book.PointCount(); }, [this](int r, int c) { return m_book.Cell(r, c); });
    m_secondaryModel = std::make_unique<TCellsModel>(
        headerList, [this] { return static_cast<int>(m_secondary.size()); },
        [this](int r, int c) { return m_secondary[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)]; });
    ui->gridENQ->setModel(m_model.get());
    ui->Griglia_secondaria->setModel(m_secondaryModel.get());
    foundation::KeepGridColumnsFitted(ui->Griglia_secondaria, {PointColumnWidths().begin(), PointColumnWidths().end()});
    // The columns fit their texts measuring only the rows that change: a big book is measured
    // when it is read anew, not at each row edited.
    m_fitter = new TColumnFitter(ui->gridENQ, m_model.get(), {PointColumnWidths().begin(), PointColumnWidths().end()}, ui->label_riga);
    m_editor->OnCurrentRowChanged([this](int row) { currentRowChanged(row); });
    // The rows' life: a new point is a row without a name.
    foundation::TRowStore rows = BookRowStore(m_book, *m_model, colName, [this] { return m_book.PurgeEmptyRows(); });
    rows.show = [this](int r) { setCurrentRow(r); };
    rows.showNone = [this] { showNoPoint(); };
    rows.anyNew = [this] { return m_book.HasUnnamedRows(); };
    m_rowLife = &m_editor->BindRowLife(std::move(rows));
    // Rows are dropped on the book from the readings editor and from the secondary grid.
    ui->gridENQ->AcceptDrop = [this](const TDraggedRows &rows) {
        return isVisible()
               && (rows.gridName == QLatin1String("Griglia_secondaria") || rows.windowName == QLatin1String("TFormBattute"));
    };

    m_popup = m_editor->SetPopupMenu(QStringLiteral("Pop_Edit"), {
        {nullptr, "Inserisci", [this] { foundation::TGridEditor::InsertOnce(ui->new_butt, [this] { new_buttClick(false); }); }},
        {nullptr, "Elimina", [this] { del_buttClick(true); }},
        {nullptr, "Modifica", [this] { modifyByPick(); }},
        {nullptr, "Conferma", [this] { RETURN_BUTTClick(); }},
    });

    ResetForFile(QString(), false);
    ui->Griglia_selezione->BindToGrid(ui->gridENQ);
    ui->Griglia_selezione->Clear();
    drawing::TranslateForm(this);
}

// --- grid and edit bar ------------------------------------------------------------------------

void TFormCoord::syncGrid()
{
    m_model->Sync();
    const int r = m_book.CurrentRow();
    if (r >= 1)
        setCurrentRow(r);
    else if (m_book.PointCount() == 0)
        showNoPoint();
    m_editor->ShowRowNumber(std::max(r, 0), m_book.PointCount());
}

void TFormCoord::syncCurrent()
{
    const int r = m_book.CurrentRow();
    if (r >= 1)
        setCurrentRow(r);
    else if (m_book.PointCount() == 0)
        showNoPoint();
    m_editor->ShowRowNumber(std::max(r, 0), m_book.PointCount());
}

void TFormCoord::rowsRemoved(const std::vector<int> &rows)
{
    if (rows.empty())
        return;
    // The view moves its current row off a removed row and tells the book: the book's own
    // current row (the row that took the place of the first removed one) is kept. Many rows at
    // once read the grid anew.
    const int current = m_book.CurrentRow();
    if (!m_model->RowsListRemoved(rows)) {
        syncGrid();
        return;
    }
    m_book.SetCurrentRow(current);
    syncCurrent();
}

void TFormCoord::rowAppended(int before, int row)
{
    // Points added one at a time by other editors (a book computed from the readings) do not
    // read the whole grid anew each.
    if (m_book.PointCount() == before + 1 && row == m_book.PointCount())
        m_model->RowsInserted(row, 1);
    else if (m_book.PointCount() == before && row >= 1)
        m_model->RowChanged(row);
    else
        m_model->Sync();
}

void TFormCoord::setCurrentRow(int row)
{
    m_book.SetCurrentRow(row);
    foundation::TGridEditor::GoToRow(row, ui->gridENQ->Row(), [this](int r) { ui->gridENQ->SetRow(r); },
                                     [this](int r) { currentRowChanged(r); });
}

foundation::TCadPoint TFormCoord::pointAt(int row) const
{
    const TSurveyPoint p = m_book.GetPointRow(row);
    return {p.E, p.N, p.Q};
}

void TFormCoord::currentRowChanged(int row)
{
    if (row < 1 || row > m_book.PointCount())
        return;
    m_book.SetCurrentRow(row);
    m_editor->MoveCursor(pointAt(row));
    m_editor->ShowRow(row, m_book.PointCount(), [&](int c) { return m_book.Cell(row, c); });
    // A row without a code (or with one the list does not hold) shows none: "Conferma" then
    // keeps the row's own code rather than writing the one the list showed before.
    ui->Combo_codice->setCurrentIndex(ui->Combo_codice->findText(m_book.Cell(row, colCode), Qt::MatchFixedString));
}

void TFormCoord::showRecord(const TSurveyPoint &p)
{
    ui->Edit_punto->setText(p.name);
    ui->Edit_E->Setvalore(p.E);
    ui->Edit_N->Setvalore(p.N);
    ui->Edit_Q->Setvalore(p.Q);
    if (m_book.Codes().Has(p.code))
        ui->Combo_codice->setCurrentIndex(p.code);
    ui->Edit_Tx->setText(p.description);
}

TSurveyPoint TFormCoord::editRecord() const
{
    TSurveyPoint p;
    p.number = m_book.CurrentRow();
    p.name = ui->Edit_punto->text();
    p.E = CoordinateFromText(ui->Edit_E->text());
    p.N = CoordinateFromText(ui->Edit_N->text());
    p.Q = CoordinateFromText(ui->Edit_Q->text());
    p.code = ui->Combo_codice->currentIndex();
    p.description = ui->Edit_Tx->text();
    return p;
}

void TFormCoord::alignEditBar()
{
    // The edit fields stand under the grid's columns: label, name, E, N, Q, code, description.
    m_editor->AlignPanelFields(ui->Panel_edit,
                               {ui->label_riga, ui->Edit_punto, ui->Edit_E, ui->Edit_N, ui->Edit_Q, ui->Combo_codice, ui->Edit_Tx});
}

void TFormCoord::fillCodes()
{
    ui->Combo_codice->clear();
    ui->Combo_codice->addItems(m_book.Codes().names);
    ui->Combo_codice->setCurrentIndex(m_book.Codes().Has(m_book.CurrentCode()) ? m_book.CurrentCode() : -1);
}

void TFormCoord::syncNumber()
{
    const QSignalBlocker block(ui->SPin_sezioni);
    ui->SPin_sezioni->setValue(m_book.NextNumber());
}

// --- binding and files ------------------------------------------------------------------------

void TFormCoord::ResetForFile(const QString &path, bool locked)
{
    bind(path, locked, false);
}

void TFormCoord::bind(const QString &path, bool locked, bool keepFileRows)
{
    m_pending.clear();
    m_mode = m_code = m_counter = 0;
    m_pointEntry = false;
    ui->new_butt->setChecked(false);
    ui->ButtGeografiche->setChecked(false);
    ui->butt_selezione->setChecked(false);
    ui->Griglia_selezione->Clear();
    ui->Griglia_selezione->hide();
    ui->Label1->clear();
    ui->butt_GrigliaSecondaria->setChecked(false);
    ui->Panel_secondaria->hide();
    ui->esci_butt->setEnabled(!locked);
    const Qt::WindowFlags flags = locked ? (m_borderIcons & ~(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                                                              | Qt::WindowSystemMenuHint))
                                                | Qt::CustomizeWindowHint
                                         : m_borderIcons;
    if (windowFlags() != flags) {
        const bool shown = isVisible();
        setWindowFlags(flags);
        if (shown)
            show();
    }
    m_book.ResetForFile(path, locked, keepFileRows);
    ui->cad_butt->setChecked(true);
    cad_buttClick();
    m_secondary.clear();
    m_secondaryModel->Sync();
    m_model->Sync();
    fillCodes();
    showNoPoint();
    {
        const QSignalBlocker block(ui->Check3D);
        ui->Check3D->setChecked(m_book.Draw3D());
    }
    m_book.SetLabelStyle(ui->Lista_viste->currentIndex());
    m_book.SetFixedText(ui->butt_testo_fisso->isChecked());
    m_book.SetPrefix(ui->edit_prefisso->text());
    // The names count on within a project's book (closed and opened again, or bound by another
    // editor), and from 1 in another project's, whose book the names searched in the other one
    // do not belong to.
    if (!path.isEmpty() && path != m_numberedFile) {
        m_numberedFile = path;
        const QSignalBlocker block(ui->SPin_sezioni);
        ui->SPin_sezioni->setValue(1);
        ui->edit_cerca_punto->clear();
        ui->edit_cerca_punto2->clear();
    }
    m_book.SetNextNumber(ui->SPin_sezioni->value());
}

void TFormCoord::showNoPoint()
{
    ui->Edit_punto->clear();
    for (foundation::TRedit *e : {ui->Edit_E, ui->Edit_N, ui->Edit_Q})
        e->Setvalore(0.0);
    ui->Edit_Tx->clear();
    ui->label_riga->setText(QStringLiteral("0/0"));
}

void TFormCoord::LoadPointBook(bool draw)
{
    try {
        m_book.LoadPointBook(false);
    } catch (...) {
        syncGrid();
        throw;
    }
    m_model->Sync();
    if (m_book.PointCount() > 0)
        setCurrentRow(1);
    if (draw)
        DrawPointsAnew(true);
}

void TFormCoord::DrawAsFiled()
{
    if (m_book.FileName().isEmpty())
        return;
    m_book.DeleteRows(1, m_book.PointCount()); // their drawings erased
    // A book never saved holds no point on file.
    if (!QFileInfo::exists(m_book.FileName())) {
        syncGrid();
        return;
    }
    LoadPointBook(false);
    DrawPointsAnew(false, true);
}

void TFormCoord::SavePointBook()
{
    PurgeEmptyRows();
    m_book.SavePointBook();
}

void TFormCoord::SetPointENQ(int row, const TSurveyPoint &point)
{
    m_book.SetPointENQ(row, point);
    m_model->RowChanged(row);
}

QString TFormCoord::PointName(int row) const
{
    return row >= 1 && row <= m_book.PointCount() ? m_book.Cell(row, colName) : QString();
}

std::vector<int> TFormCoord::SelectedPointRows() const
{
    return ui->gridENQ->SelectedRows();
}

int TFormCoord::AddPoint(const QString &name, std::int32_t code, bool draw, const QString &description, double E, double N,
                         double Q)
{
    const int before = m_book.PointCount();
    const int r = m_book.AddPoint(name, code, draw, description, E, N, Q);
    rowAppended(before, r);
    syncNumber();
    return r;
}

int TFormCoord::SetOrAveragePoint(const QString &name, std::int32_t code, const QString &description, double E, double N,
                                  double Q)
{
    const int before = m_book.PointCount();
    const int r = m_book.SetOrAveragePoint(name, code, description, E, N, Q);
    rowAppended(before, r);
    syncNumber();
    return r;
}

int TFormCoord::PutPointByName(const QString &name, std::int32_t code, bool draw, const QString &description, double E,
                               double N, double Q)
{
    const int r = m_book.PutPointByName(name, code, draw, description, E, N, Q);
    syncGrid();
    syncNumber();
    return r;
}

int TFormCoord::UpdatePointRow(int row, const QString &description, bool draw, double E, double N, double Q)
{
    const int r = m_book.UpdatePointRow(row, description, draw, E, N, Q);
    syncGrid();
    return r;
}

void TFormCoord::ClearPointBook(bool newDrawing)
{
    if (newDrawing && m_book.GetCad())
        cadCheck(m_book.GetCad()->Nuovo_disegno(foundation::ProjectDisFileName(m_book.FileName())), "Nuovo_disegno");
    QCoreApplication::processEvents();
    bind(m_book.FileName(), m_book.Locked(), true);
}

void TFormCoord::SetNamePrefix(const QString &prefix, int counter)
{
    ui->edit_prefisso->setText(prefix);
    ui->SPin_sezioni->setValue(counter);
}

void TFormCoord::SelectCode(const QString &name)
{
    m_book.SelectCode(name);
    if (m_book.Codes().IndexOf(name) < 0)
        return;
    ui->Combo_codice->setCurrentIndex(m_book.CurrentCode());
    ui->Edit_Tx->setText(m_book.CurrentDescription());
}

void TFormCoord::del_buttClick(bool fromUser)
{
    ui->new_butt->setChecked(false);
    m_pointEntry = false;
    EndCadInput();
    ui->Griglia_selezione->hide();
    ui->butt_selezione->setChecked(false);
    if (m_book.PointCount() == 0 || m_book.CurrentRow() < 1)
        return;
    int first = m_book.CurrentRow();
    int last = first;
    if (fromUser) {
        std::tie(first, last) = m_editor->SelectedRange(first);
        if (!m_editor->AskDeleteRows(tx("Saranno cancellate le righe n°"), first, last, true))
            return;
    }
    {
        TWaitCursor wait;
        first = std::max(first, 1);
        last = std::min(last, m_book.PointCount());
        m_book.DeleteRows(first, last);
    }
    std::vector<int> gone;
    for (int r = first; r <= last; ++r)
        gone.push_back(r);
    rowsRemoved(gone);
    // The edit bar shows the row now current, never the one deleted.
    m_rowLife->Removed(first);
}

void TFormCoord::PurgeEmptyRows()
{
    m_rowLife->Sweep();
}

void TFormCoord::SetDragPointProvider(std::function<TSurveyPoint(int row)> provider)
{
    m_book.DragPointProvider = std::move(provider);
}

void TFormCoord::ClearDragPointProvider()
{
    m_book.DragPointProvider = nullptr;
}

// --- drawing ----------------------------------------------------------------------------------

void TFormCoord::AttachCad(kelvast::IComKelvast *cad)
{
    m_book.AttachCad(cad);
}

void TFormCoord::SetViewStyle(int style, bool draw3D)
{
    m_book.SetViewStyle(style, draw3D);
    ui->Lista_viste->setCurrentIndex(m_book.LabelStyle());
    const QSignalBlocker block(ui->Check3D);
    ui->Check3D->setChecked(draw3D);
}

void TFormCoord::DrawPoints(bool zoom)
{
    if (m_book.PointCount() == 0)
        return;
    m_book.DrawPoints(zoom);
    // Drawing changes no cell: the grid only follows the current row.
    syncCurrent();
}

void TFormCoord::DrawPointsAnew(bool zoom, bool redraw)
{
    if (m_book.PointCount() == 0)
        return;
    m_book.DrawPointsAnew(zoom, redraw);
    syncCurrent();
}

// --- CAD input --------------------------------------------------------------------------------

void TFormCoord::registerReceiver()
{
    m_editor->Listen(m_mode == 0 ? cadKeyPick : m_code);
}

void TFormCoord::cad_buttClick()
{
    m_editor->SwitchCad(ui->cad_butt->isChecked(), isVisible(), m_mode == 0 ? cadKeyPick : m_code);
}

void TFormCoord::Edit_ricevKeyPress(int key)
{
    kelvast::IComKelvast *cad = m_book.GetCad();
    if (!cad)
        return;
    const auto [x, y, z] = m_editor->ReadCursor();
    switch (key) {
    case cadKeyConfirm:
        // A point of the new points' input goes into a row opened for it (a point changed by
        // "Modifica" into its own row, wherever a redraw went).
        if (m_pointEntry && m_rowLife->PointRow([this](int) {
                showRecord(m_book.NewPointDefaults());
                syncNumber();
            }) < 1)
            break;
        if (!m_pointEntry && m_editor->RowInputPoint() < 1)
            break;
        m_editor->ShowPoint({x, y, z}, colE, colN, colQ);
        ui->RETURN_BUTT->click();
        break;
    case cadKeyPick:
        m_editor->SelectPicked(m_book.NearestPointRow(x, y), m_book.PointCount(), [this](int r) { setCurrentRow(r); },
                               [this](int r) { return pointAt(r); });
        break;
    case cadKeyToolPoint:
        ++m_counter;
        toolPoint();
        break;
    case cadKeyInputDone:
        if (m_mode == 2 && m_counter > 0) {
            const std::vector<int> rows = PolygonPickEnded(m_book, m_counter);
            if (!rows.empty()) {
                ui->gridENQ->SelectRows(rows);
                ui->Griglia_selezione->AddRows(ui->gridENQ, rows);
            }
            ui->butt_selezione->setChecked(true);
            butt_selezioneClick();
        } else if (m_mode == 1) {
            PurgeEmptyRows();
        }
        EndCadInput();
        break;
    case cadKeyPointsExtracted:
        addExtractedPoints();
        registerReceiver();
        break;
    default:
        break;
    }
}

foundation::TRpoint TFormCoord::bufferPoint(int i) const
{
    foundation::TRpoint p;
    cadCheck(m_book.GetCad()->Get_Punto(i, &p.x, &p.y, &p.z), "Get_Punto");
    return p;
}

void TFormCoord::toolPoint()
{
    switch (m_mode) {
    case 2:
        PolygonPickDrawn(m_book, m_counter);
        break;
    case 3:
        if (m_counter == 2 && frameShown("Selezionare prima i punti da traslare ")) {
            const foundation::TRpoint a = bufferPoint(1), b = bufferPoint(2);
            double dQ = b.z - a.z;
            if (!dialogs::askYesNo(this, tx("Vuoi modificare anche la quota ?  ")))
                dQ = 0.0;
            TranslateRows(m_book, ui->Griglia_selezione->SourceRows(), b.x - a.x, b.y - a.y, dQ);
            syncGrid();
        }
        break;
    case 4:
        if (m_counter == 3 && frameShown("Selezionare prima i punti da ruotare ")) {
            RotateRows(m_book, ui->Griglia_selezione->SourceRows(), bufferPoint(1), bufferPoint(2), bufferPoint(3));
            syncGrid();
        }
        break;
    case 5:
        if (m_counter == 2)
            m_pending = DistanceMeasure(m_book, bufferPoint(1), bufferPoint(2));
        break;
    case 6:
        if (m_counter == 4) {
            m_pending = IntersectionMeasure(m_book, bufferPoint(1), bufferPoint(2), bufferPoint(3), bufferPoint(4));
            m_model->Sync();
            syncNumber();
        }
        break;
    case 7:
        if (m_counter == 3)
            m_pending = OffsetMeasure(m_book, bufferPoint(1), bufferPoint(2), bufferPoint(3));
        break;
    default:
        break;
    }
}

void TFormCoord::forgetCadInput()
{
    ui->new_butt->setChecked(false);
    m_counter = 0;
    m_pointEntry = false;
    m_mode = 0;
    m_code = 0;
}

void TFormCoord::EndCadInput()
{
    if (m_mode == 0)
        return;
    forgetCadInput();
    QCoreApplication::processEvents();
    m_editor->EndPointInput();
    registerReceiver();
    ui->ButtGeografiche->setChecked(false);
    const QString message = m_pending;
    m_pending.clear();
    if (!message.trimmed().isEmpty())
        m_book.PrintOnCommandLine(message);
}

void TFormCoord::StartPointInput(bool newPoints)
{
    m_pending.clear();
    m_counter = 0;
    m_mode = 1;
    m_code = cadKeyConfirm;
    if (!m_book.GetCad())
        return;
    if (newPoints) {
        m_editor->StartNewRowsInput(-1, 0, 1000000, cadKeyConfirm, tx("Inserimento Punto"), tx("Nuovo punto"));
        return;
    }
    // "Modifica" belongs to the current row: another row the user chose ends it, the row as filed.
    m_editor->StartRowInput(-1, 0, 1, cadKeyConfirm, tx("Inserimento Punto"), tx("Modifica punto"), [this] {
        if (m_editor->OwnsCadInput()) {
            EndCadInput();
            return;
        }
        forgetCadInput(); // another window's input took its place: it runs on
        registerReceiver();
    });
}

void TFormCoord::startTool(int mode, int snap, int points, const char *command, const QStringList &prompts)
{
    PurgeEmptyRows();
    EndCadInput();
    m_mode = mode;
    m_counter = 0;
    m_code = cadKeyToolPoint;
    if (kelvast::IComKelvast *cad = m_book.GetCad())
        m_editor->StartCommandInput(snap, 1, points, cadKeyToolPoint, tx(command), prompts.join(QLatin1Char('|')));
}

void TFormCoord::new_buttClick(bool fromButton)
{
    if (isVisible() && fromButton && !ui->new_butt->isChecked()) {
        // "Nuovo" raised: the new row is given up, the row it was opened after is current again.
        m_pointEntry = false;
        EndCadInput();
        PurgeEmptyRows();
        return;
    }
    if (m_mode > 1) {
        // A running tool gives way to point entry.
        EndCadInput();
        ui->new_butt->setChecked(true);
    }
    const TSurveyPoint defaults = m_book.NewPointDefaults();
    if (defaults.name.isEmpty()) {
        // Every name of the prefix up to the number field's top is in use: no row is proposed.
        ui->new_butt->setChecked(false);
        m_pointEntry = false;
        EndCadInput();
        PurgeEmptyRows();
        dialogs::showError(this, m_book.NamesExhaustedMessage());
        syncNumber();
        return;
    }
    // After the row chosen, a row given up before it swept.
    m_rowLife->Open();
    showRecord(defaults);
    syncNumber();
    foundation::TGridEditor::FocusProposal(ui->Edit_punto);
    if (ui->ButtGeografiche->isChecked() && isVisible()) {
        if (!m_geographicLoop)
            geographicEntry();
        return;
    }
    if (!m_pointEntry) {
        StartPointInput(true);
        m_pointEntry = true;
    }
}

void TFormCoord::geographicEntry()
{
    // One dialog per new point until it is cancelled.
    m_geographicLoop = true;
    struct TEnd {
        bool &flag;
        ~TEnd() { flag = false; }
    } end{m_geographicLoop};
    for (;;) {
        double E = 0, N = 0;
        if (!AskGeographicPoint(E, N, this)) {
            m_mode = 1;
            EndCadInput();
            PurgeEmptyRows();
            return;
        }
        ui->Edit_E->Setvalore(E);
        ui->Edit_N->Setvalore(N);
        ui->Edit_Q->Setvalore(0.0);
        const int rows = m_book.PointCount();
        RETURN_BUTTClick();
        if (!ui->new_butt->isChecked() || !ui->ButtGeografiche->isChecked() || !isVisible())
            return;
        if (m_book.PointCount() == rows) // the confirmation was refused: the row stays to be given again
            continue;
    }
}

void TFormCoord::RETURN_BUTTClick()
{
    // The row the bar shows: a new row left behind by another row chosen is given up first.
    if (m_rowLife->Target() < 1)
        return;
    const int clash = m_book.ConfirmRecord(editRecord());
    if (clash == 4) {
        // The row is untouched: a refused field shows the row's value again where it has one.
        const int r = m_book.CurrentRow();
        const std::pair<QLineEdit *, int> fields[] = {{ui->Edit_E, colE}, {ui->Edit_N, colN}, {ui->Edit_Q, colQ}};
        for (const auto &[edit, column] : fields) {
            const QString stored = m_book.Cell(r, column);
            if (!CoordinatesInRoom(CoordinateFromText(edit->text()), 0, 0)
                && CoordinatesInRoom(CoordinateFromText(stored), 0, 0))
                edit->setText(stored);
        }
        return;
    }
    if (clash != 0) {
        ui->Edit_punto->setFocus();
        return;
    }
    m_model->RowChanged(m_book.CurrentRow());
    ui->gridENQ->setFocus();
    if (isVisible() && ui->new_butt->isChecked())
        new_buttClick(false);
    else if (isVisible())
        ui->new_butt->setChecked(false);
}

void TFormCoord::modifyByPick()
{
    kelvast::IComKelvast *cad = m_book.GetCad();
    if (m_mode != 0 && cad) {
        const TSurveyPoint p = m_book.GetPointRow(m_book.CurrentRow());
        cadCheck(cad->InputRigaComando(foundation::PointToText({p.E, p.N, p.Q})), "InputRigaComando");
        return;
    }
    if (m_book.CurrentRow() >= 1)
        StartPointInput(false);
}

void TFormCoord::NuovoLib_buttClick()
{
    if (!dialogs::askYesNo(this, tx("Attenzione le righe preesistenti verranno eliminate vuoi continuare ?")))
        return;
    QCoreApplication::processEvents();
    ClearPointBook(!m_book.Locked());
    ui->SPin_sezioni->setValue(1);
}

void TFormCoord::Butt_Estrai_Punti_Da_CADClick()
{
    PurgeEmptyRows();
    EndCadInput();
    const double n = foundation::AskReal(tx("Numero suddivisioni") + QStringLiteral(" 1..10000 :"), 0, 10000, 1, 1, this);
    if (kelvast::IComKelvast *cad = m_book.GetCad()) {
        cadCheck(cad->Comando_Seleziona_ed_EstraiPuntiEx(static_cast<std::int32_t>(std::lround(n))),
                 "Comando_Seleziona_ed_EstraiPuntiEx");
        m_editor->OwnCadInput();
    }
}

void TFormCoord::addExtractedPoints()
{
    const int count = static_cast<int>(std::lround(bufferPoint(0).x));
    for (int i = 1; i <= count; ++i) {
        const foundation::TRpoint p = bufferPoint(i);
        // Each point takes the next free name (the counter moves on past it as the row goes in).
        const QString name = m_book.NewPointDefaults().name;
        if (name.isEmpty()) {
            dialogs::showError(this, m_book.NamesExhaustedMessage());
            break;
        }
        m_book.AddPoint(name, 0, true, QString(), p.x, p.y, p.z);
    }
    m_model->Sync();
    syncNumber();
}

void TFormCoord::findPoint(bool secondary)
{
    if (!secondary) {
        PurgeEmptyRows();
        EndCadInput();
        const int r = m_book.RowOfPointName(ui->edit_cerca_punto->text().trimmed());
        if (r >= 1)
            setCurrentRow(r);
        else
            dialogs::showError(this, tx("- Attenzione il punto non esiste!!"));
        return;
    }
    const QString name = ui->edit_cerca_punto2->text().trimmed();
    for (std::size_t i = 0; i < m_secondary.size(); ++i)
        if (m_secondary[i][colName].compare(name, Qt::CaseInsensitive) == 0) {
            ui->Griglia_secondaria->SetRow(static_cast<int>(i) + 1);
            return;
        }
    dialogs::showError(this, tx("- Attenzione il punto non esiste!!"));
}

void TFormCoord::butt_GrigliaSecondariaClick()
{
    const bool on = ui->butt_GrigliaSecondaria->isChecked();
    ui->Panel_secondaria->setVisible(on);
    if (on) {
        const int h = ui->Splitter_secondaria->height();
        ui->Splitter_secondaria->setSizes({h / 3, h - h / 3});
    }
}

void TFormCoord::butt_caricaGrigliaSecondClick()
{
    const QString file = dialogs::openFileName(this, QString(), QStringLiteral("Import"),
                                               qtFilter(tx("Progetto Viatrix") + QStringLiteral(" (*.ENQ;)|*.ENQ;")));
    if (file.isEmpty())
        return;
    m_secondary.clear();
    m_secondaryModel->Sync();
    const QFileInfo info(file);
    const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
    foundation::TLineAccount lines;
    const QString points = base + QStringLiteral(".ENQ");
    if (!TPointBook::ReadCells(points, m_secondary, &lines)) {
        dialogs::showError(this, tx("Il progetto selezionato è privo di punti !"));
        return;
    }
    ui->Label1->setText(tx("Progetto") + QStringLiteral(" : ") + base);
    m_secondaryModel->Sync();
    ui->Griglia_secondaria->SetRow(static_cast<int>(m_secondary.size()));
    // The other project's points that do not read are named, not shown as points at 0.
    ShowLeftOutLines(this, tx("Punti letti"), static_cast<int>(m_secondary.size()), points, lines);
}

void TFormCoord::rowsDropped(const TDraggedRows &rows)
{
    std::vector<TSurveyPoint> points;
    if (rows.gridName == QLatin1String("Griglia_secondaria")) {
        for (int r : rows.rows)
            if (r >= 1 && r <= static_cast<int>(m_secondary.size()))
                points.push_back(m_book.RecordFromCells(m_secondary[static_cast<std::size_t>(r - 1)]));
    } else if (m_book.DragPointProvider) {
        for (int r : rows.rows)
            if (r >= 1)
                points.push_back(m_book.DragPointProvider(r));
    }
    m_book.AddDroppedRecords(points);
    m_model->Sync();
    syncNumber();
    ui->gridENQ->setFocus();
    if (m_book.PointCount() > 0)
        setCurrentRow(m_book.PointCount());
}

void TFormCoord::Butt_ConversioniClick()
{
    TSurveyPoint p = m_book.CurrentRow() >= 1 ? m_book.GetPointRow(m_book.CurrentRow()) : TSurveyPoint{};
    ConvertCassiniPoint(p, this);
}

void TFormCoord::butt_rototraslaClick()
{
    PurgeEmptyRows();
    EndCadInput();
    if (!RotoTranslateSurvey(false))
        dialogs::showError(this, tx("Non esistono punti fiduciali PF o vertici VT da usare come punti di appoggio! "));
}

bool TFormCoord::RotoTranslateSurvey(bool useStored)
{
    const bool any = survey::RotoTranslateSurvey(m_book, useStored,
                                                 [this](TRotoTranslationSet &set) { return RunRotoTranslationDialog(set, this); });
    m_model->Sync();
    return any;
}

TMatriceRotoTrasla TFormCoord::GetRotoTranslation() const
{
    return survey::GetRotoTranslation(m_book.FileName());
}

// --- imports ----------------------------------------------------------------------------------

void TFormCoord::import_buttClick()
{
    PurgeEmptyRows();
    EndCadInput();
    m_book.SetCurrentCode(0, QString());
    if (m_book.PointCount() > 0)
        setCurrentRow(m_book.PointCount());
    const QString filter = QStringLiteral("Files ASCII (*.TXT;*.CSV;)|*.TXT;*.CSV;|Files DXF (*.DXF;)|*.DXF|Files AUTOCAD (*.DWG;)|*.DWG|")
                           + tx("FILI FISSI VXK") + QStringLiteral(" |fili.dat") + QStringLiteral("|Files LEICA (*.COO;)|*.COO")
                           + QStringLiteral("|") + tx("Files di Punti") + QStringLiteral(" (*.PQR;)|*.PQR") + QStringLiteral("|")
                           + tx("GPS Leica") + QStringLiteral(" (*.GSI;)|*.GSI") + QStringLiteral("|") + tx("Tutti i Files")
                           + QStringLiteral("  (*.*;)|*");
    const QString file = dialogs::openFileName(this, QString(), QStringLiteral("Import"), qtFilter(filter));
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    struct TSync {
        TFormCoord *form;
        ~TSync()
        {
            form->m_model->Sync();
            form->syncNumber();
            // The grid is read anew with no current row: the book's current point goes back to the
            // grid and the panel, which would otherwise keep the empty book's "0/0".
            const int count = form->m_book.PointCount();
            if (count > 0)
                form->setCurrentRow(std::clamp(form->m_book.CurrentRow(), 1, count));
        }
    } sync{this}; // the points added so far show even when a reader stops
    int kind = foundation::ImportFileKind(file);
    if (kind == 9 && dialogs::askYesNo(this, tx("Estensione sconosciuta vuoi provare a importare il file come ASCII ")))
        kind = 0;
    // The readers of text files skip the lines they cannot read and the points the book already
    // holds: a file that gave no point says so, rather than leaving the book as it was unseen.
    int added = -1;
    TImportLeftOut leftOut;
    switch (kind) {
    case 0: {
        QChar separator = u' ';
        int order = 0;
        if (AskTextFilter(file, separator, order, this))
            added = ImportDelimitedText(m_book, file, separator, order, &leftOut);
        break;
    }
    case 1: importDxf(file); break;
    case 2: {
        const QFileInfo info(file);
        {
            TWaitCursor wait;
            if (m_book.GetCad())
                cadCheck(m_book.GetCad()->TrasformaDWGtoDXF(file), "TrasformaDWGtoDXF");
        }
        importDxf(info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".DXF"));
        break;
    }
    case 3: added = ImportDelimitedText(m_book, file, u';', 0, &leftOut); break;
    case 4: added = ImportFixedWires(m_book, file, &leftOut); break;
    case 5: added = ImportCoo(m_book, file, &leftOut); break;
    case 6: added = ImportDelimitedText(m_book, file, u',', 0, &leftOut); break;
    case 8: added = ImportGsi(m_book, file, &leftOut); break;
    case 7:
        // A station's readings file holds no points: said, rather than nothing happening.
        dialogs::showWarning(this, tx("Nessun punto importato: il file contiene le letture di una stazione") + QStringLiteral("\r\n") + file);
        return;
    default: break;
    }
    if (m_book.UnnamedLeftOut > 0) {
        const int left = std::exchange(m_book.UnnamedLeftOut, 0);
        dialogs::showWarning(this, m_book.NamesExhaustedMessage() + QStringLiteral("\r\n") + tx("Punti non importati")
                                       + QStringLiteral(": ") + QString::number(left));
    } else if (added == 0) {
        dialogs::showWarning(this, tx("Nessun punto importato: righe non leggibili o punti già presenti nel libretto") + QStringLiteral("\r\n") + file);
    } else if (!leftOut.Empty()) {
        dialogs::showWarning(this, tx("Punti importati") + QStringLiteral(": ") + QString::number(added) + QStringLiteral("\r\n")
                                       + tx("Righe del file non importate") + QStringLiteral(":\r\n") + file + leftOutLines(leftOut));
    }
}

void TFormCoord::importDxf(const QString &file)
{
    TDialogoFiltroDXF filter(this);
    {
        foundation::TProgressWindow progress(this);
        progress->Advance(0, 1, tx("CARICAMENTO FILE DXF"));
        filter.LoadDxf(file);
    }
    QCoreApplication::processEvents();
    if (dialogs::execDialog(filter) != QDialog::Accepted)
        return;
    foundation::TLineAccount entities;
    int added = 0;
    {
        TWaitCursor wait;
        added = ImportDxf(m_book, filter.Filter(), filter.Choice(), &entities);
    }
    // The entities the import was asked for and did not bring in are named, as the text
    // imports name their lines (those left out for want of a free name have the book's box).
    const auto left = entities.LeftOutLines();
    // The kinds of entity the reader does not draw (hatches, dimensions, ...) are said too, as
    // the CAD window's own ways in say them.
    const QString kinds = filter.Filter().LeftOutKinds();
    if (std::any_of(left.begin(), left.end(),
                    [](const foundation::TLineAccount::TLeftOut &l) { return !l.reason.endsWith(QString::fromUtf8(NoFreeNameText)); }))
        dialogs::showWarning(this, tx("Punti importati") + QStringLiteral(": ") + QString::number(added) + QStringLiteral("\r\n")
                                       + tx("Entita' del file non importate") + QStringLiteral(": ")
                                       + QString::number(entities.LeftOutCount()) + QStringLiteral("\r\n") + file + QStringLiteral("\r\n")
                                       + LeftOutLinesText(entities, 30, QStringLiteral("Entita'")).replace(u'\n', QStringLiteral("\r\n"))
                                       + (kinds.isEmpty() ? QString() : QStringLiteral("\r\n") + kinds));
    else if (!kinds.isEmpty())
        dialogs::showWarning(this, tx("Punti importati") + QStringLiteral(": ") + QString::number(added) + QStringLiteral("\r\n") + kinds);
}

// --- selection tools --------------------------------------------------------------------------

bool TFormCoord::frameShown(const char *message)
{
    if (ui->Griglia_selezione->isVisible())
        return true;
    dialogs::showError(this, tx(message));
    ui->butt_selezione->setChecked(true);
    butt_selezioneClick();
    return false;
}

void TFormCoord::butt_selezioneClick()
{
    const bool on = ui->butt_selezione->isChecked();
    ui->Griglia_selezione->setVisible(on);
    if (on)
        ui->Griglia_selezione->AddSelection(ui->gridENQ);
}

void TFormCoord::Butt_SelezionaTuttoClick()
{
    PurgeEmptyRows();
    EndCadInput();
    if (m_book.PointCount() > 0)
        ui->gridENQ->selectAll();
    butt_selezioneClick();
}

void TFormCoord::Butt_AssegnaQuotePianoClick()
{
    PurgeEmptyRows();
    EndCadInput();
    if (m_book.CurrentRow() < 1)
        return;
    if (!frameShown("Selezionare prima i punti da traslare "))
        return;
    QStringList names;
    names.reserve(m_book.RowCount());
    names << m_book.Cell(0, colName);
    for (int r = 1; r <= m_book.PointCount(); ++r)
        names << m_book.Cell(r, colName);
    TPlane plane;
    if (!DefinePlane(names, [this](int row, double &E, double &N, double &Q) { m_book.GetPointENQ(row, E, N, Q); }, plane, this))
        return;
    TWaitCursor wait;
    AssignPlaneHeights(m_book, ui->Griglia_selezione->SourceRows(), plane.A, plane.B, plane.D);
    // The edit bar shows the current row anew: it held the values from before, which a
    // confirmation would have written back.
    syncGrid();
}

void TFormCoord::Butt_modificaProprietaClick()
{
    PurgeEmptyRows();
    EndCadInput();
    if (m_book.CurrentRow() < 1)
        return;
    if (!frameShown("Selezionare prima i punti da modificare "))
        return;
    TPointProperties properties;
    if (!AskPointProperties(m_book.Codes().names, properties, this))
        return;
    TWaitCursor wait;
    ApplyProperties(m_book, ui->Griglia_selezione->SourceRows(), properties);
    syncGrid();
}

void TFormCoord::eraseSelection()
{
    if (!dialogs::askYesNo(this, tx("Saranno cancellate le righe selezionate") + QStringLiteral(", ") + tx("Vuoi continuare ?  ")))
        return;
    QStringList names;
    for (int i = 1; i <= ui->Griglia_selezione->SelectionCount(); ++i)
        names << ui->Griglia_selezione->RowName(i);
    ui->new_butt->setChecked(false);
    m_pointEntry = false;
    EndCadInput();
    DeleteRowsByName(m_book, names);
    ui->Griglia_selezione->Clear();
    syncGrid();
}

void TFormCoord::ClearRowSelection()
{
    ui->Griglia_selezione->Clear();
}

void TFormCoord::SelectPointsInPolygon(int count)
{
    const std::vector<int> rows = survey::SelectPointsInPolygon(m_book, count);
    if (rows.empty())
        return;
    ui->gridENQ->SelectRows(rows);
    ui->Griglia_selezione->AddRows(ui->gridENQ, rows);
    ui->butt_selezione->setChecked(true);
    butt_selezioneClick();
}

// --- window -----------------------------------------------------------------------------------

void TFormCoord::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    guarded(this, [this] {
        cad_buttClick();
        alignEditBar();
    });
}

void TFormCoord::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The window went away (closed, or hidden by the editor that showed it): the grid-editor
    // piece has given its CAD input up, and nothing of it is left running here either.
    if (!event->spontaneous() && m_mode != 0)
        guarded(this, [this] {
            // The new row the input was waiting to fill goes with it, as when the input ends.
            if (m_mode == 1)
                PurgeEmptyRows();
            forgetCadInput();
            ui->ButtGeografiche->setChecked(false);
            m_pending.clear();
        });
}

void TFormCoord::closeEvent(QCloseEvent *event)
{
    bool allow = false;
    guarded(this, [&] {
        if (m_book.Locked()) {
            hide();
            return;
        }
        ui->gridENQ->setFocus();
        QCoreApplication::processEvents();
        // A field whose range check failed keeps the focus and so keeps the window open.
        if (focusWidget() != ui->gridENQ)
            return;
        allow = FormClose();
    });
    event->ignore();
    if (allow)
        hide();
}

bool TFormCoord::FormClose()
{
    // Nothing to save, nothing to ask: a question with no change behind it would be answered
    // without reading. Asked before anything lets go: Annulla keeps the book as it was.
    // No: the points drawn as the file holds them.
    const foundation::TSaveAnswer answer = m_editor->AskOrGiveUp(
        [this] { return m_book.Modified() ? m_editor->AskSaveChanges(true) : foundation::TSaveAnswer::Discard; });
    if (answer == foundation::TSaveAnswer::Keep)
        return false;
    EndCadInput();
    kelvast::IComKelvast *cad = m_book.GetCad();
    m_editor->ReleaseCad();
    // The book and its drawing: one action, as every window's save (a failure told once keeps
    // the window with its rows).
    if (!foundation::SaveOnAnswer(answer, [] { return true; }, [&] {
        // The drawing and the book are one family: the drawing is written under a temporary
        // name of its own and takes its place with the book's files, so that a save stopped
        // anywhere leaves both old or both new, never a drawing of other points than the book's.
        const QString dxf = foundation::CompanionDxfName(m_book.FileName(), QStringLiteral("Pianoquotato"));
        platform::StagedFile drawing(dxf);
        bool drawn = false;
        if (cad) {
            if (!drawing.openForWriter())
                throw foundation::EInOutError(platform::describeFileFailure(drawing.failure()));
            try {
                cadCheck(cad->Salva_disegno(drawing.temporaryPath()), "Salva_disegno");
            } catch (const platform::EOleSysError &e) {
                // The drawing is named as the user knows it, never by the hidden name it is
                // written under.
                const QString temporary = drawing.temporaryPath();
                throw platform::EOleSysError(QString(e.message())
                                                 .replace(temporary, dxf)
                                                 .replace(QFileInfo(temporary).fileName(), QFileInfo(dxf).fileName()),
                                             e.status());
            }
            // A server without an open drawing writes nothing: the book is saved alone.
            drawn = drawing.holdWrittenFile();
        }
        PurgeEmptyRows();
        try {
            if (m_book.SavePointBook(drawn ? &drawing : nullptr) && cad)
                cadCheck(cad->AggiungiInListaFilesDXF(dxf), "AggiungiInListaFilesDXF");
        } catch (const std::exception &e) {
            // The CAD window's line of the drawing's save does not stay as if the book were
            // saved with it: the reason follows it there (the box tells it too).
            if (drawn)
                try {
                    m_book.PrintOnCommandLine(platform::userMessageOf(e).replace(u':', QChar(0x2236)));
                } catch (...) {
                }
            throw;
        }
    }))
        return false;
    ResetForFile(QString(), m_book.Locked());
    // Binding to no file pressed the CAD button again: the closed book neither listens to the
    // CAD window nor leaves its cross there.
    ui->cad_butt->setChecked(false);
    cad_buttClick();
    return true;
}

} // namespace survey
