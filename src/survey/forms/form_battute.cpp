/*
 * Edits the readings taken from one survey station, in a grid over the reading book m_book, an
 * edit bar for the current row and a point input from the CAD. Choosing a station in the combo
 * saves or gives up the old rows, makes that station active in the book and loads its readings;
 * confirming the edit bar sends the row back to the book, and the grid model is then told of the
 * change. The book holds the rows and the current row number, which the grid, the edit bar and the
 * CAD cursor follow through setCurrentRow and currentRowChanged. Rows count from 1, and a current
 * row below 1 means none. ResetForFile has to bind the stations form before a station can be
 * chosen, and the computations over every station end by unbinding the form.
 */
#include "survey/forms/form_battute.h"

#include "survey/core/PregeoBook.h"

#include "ui_form_battute.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/FreeNames.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/U_Messaggi.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"
#include "survey/forms/FormSupport.h"
#include "survey/forms/ImportLinesBox.h"
#include "survey/forms/PointGridView.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/form_stazioni.h"
#include "survey/forms/FORM_TRASLA_RUOTA.h"
#include "survey/forms/d_intersez_inversa.h"
#include "foundation/core/mparser.h"
#include "foundation/widgets/d_input_reale.h"
#include "platform/core/textfile.h"
#include "survey/core/FieldBookImport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

namespace survey {

using namespace formsupport;

namespace {

// Sets limits and digits together, since a change of zenith type changes what a field measures and
// both have to follow it.
void setRange(foundation::TRedit *edit, double minimum, double maximum, int digits)
{
    edit->setMinVal(minimum);
    edit->setMaxVal(maximum);
    edit->setCifre(digits);
}

} // namespace

// The order matters: setupUi makes the widgets, bindHandlers makes m_editor over them, and
// FormCreate uses both.
TFormBattute::TFormBattute(QWidget *owner) : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::FormBattute>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TFormBattute::~TFormBattute()
{
    // The provider is a lambda holding this form, so the points book must drop it before the form
    // is gone.
    if (m_points)
        m_points->ClearDragPointProvider();
    // The grid is a child widget, deleted by the QWidget base after the members of this class,
    // m_model among them; it is taken off the model while both still exist.
    ui->gridbattute->setModel(nullptr);
}

TPointGridView *TFormBattute::gridbattute() const
{
    return ui->gridbattute;
}

void TFormBattute::bindHandlers()
{
    // The argument tells a click on the button from the insert key and the menu, which pass false:
    // only after a click does an unchecked new_butt mean that the user gives the new row up.
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(true); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, &TFormBattute::del_buttClick);
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, &TFormBattute::RETURN_BUTTClick);
    connectHandler(ui->Nuovo_butt, &QToolButton::clicked, this, &TFormBattute::Nuovo_buttClick);
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->Butt_ENQ, &QToolButton::clicked, this, &TFormBattute::Butt_ENQClick);
    connectHandler(ui->Butt_Find, &QToolButton::clicked, this, &TFormBattute::Butt_FindClick);
    connectHandler(ui->edit_cerca_punto, &QLineEdit::returnPressed, this, &TFormBattute::Butt_FindClick);
    connectHandler(ui->cad_butt, &QToolButton::clicked, this, &TFormBattute::cad_buttClick);
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this,
                   [this] { m_editor->KeepNewRowThrough([this] { RedrawAllReadings(false, true); }); });
    connectHandler(ui->butt_inportPunti, &QToolButton::clicked, this, &TFormBattute::butt_inportPuntiClick);
    connectHandler(ui->butt_Ruota_trasla, &QToolButton::clicked, this, &TFormBattute::butt_Ruota_traslaClick);
    connectHandler(ui->Butt_inter_inv, &QToolButton::clicked, this, &TFormBattute::Butt_inter_invClick);
    connectHandler(ui->Butt_Rinomina, &QToolButton::clicked, this, &TFormBattute::Butt_RinominaClick);
    connectHandler(ui->gridbattute, &TPointGridView::rowsDropped, this, &TFormBattute::gridbattuteDragDrop);
    // QComboBox raises activated for the user's choice and not for setCurrentIndex, and raises it
    // also when the entry already shown is chosen again.
    connectHandler(ui->ComboStazione, &QComboBox::activated, this, [this] { ComboStazioneChange(); });
    connectHandler(ui->Combo_codice, &QComboBox::activated, this, &TFormBattute::Combo_codiceChange);
    m_editor = new foundation::TGridEditor(this, ui->gridbattute);
    m_editor->GuardConfirmButton(ui->RETURN_BUTT);
    m_editor->SetGridKeys(
        ui->Edit_punto, [this] { foundation::TGridEditor::InsertOnce(ui->new_butt, [this] { new_buttClick(false); }); },
        [this] { ui->del_butt->click(); }, [this] { registerReceiver(); });
    // The code column is missing from this map because its field is a combo, which
    // currentRowChanged sets by itself.
    m_editor->BindPanel(ui->label_riga, {{rcName, ui->Edit_punto}, {rcHz, ui->Edit_az}, {rcZenith, ui->Edit_Zen},
                                         {rcDistance, ui->Edit_Dist}, {rcPrism, ui->edit_Hpr}, {rcDescription, ui->Edit_Tx}});
    // The codes its inputs send their points with: taken only as points of an input it runs.
    m_editor->DeclareInputCodes({cadKeyNew});
    // The CAD is asked from the book at each use, not stored here, because AttachCad can set
    // another one later.
    m_editor->BindCad(
        ui->Edit_ricev, [this] { return m_book.Cad(); }, cadCheck, [this](int code) { Edit_ricevKeyPress(code); },
        [] { return foundation::FileBesideProgram(QStringLiteral(".WCP")); });
    connectHandler(ui->gridbattute, &QAbstractItemView::doubleClicked, this, [this] { startInput(false); });
    connectHandler(ui->gridbattute->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { alignEditBar(); });
    // No to the save question: the station's readings drawn as its file holds them, the ones
    // given up (changed, added) erased and the ones deleted drawn again.
    m_editor->OnChangesGivenUp([this] {
        if (!m_book.HasActiveStation())
            return;
        // The changed rows leave the book before the file is read again. This comes before
        // LoadReadings, which sets the handles of the rows to 0: whatever needs the old handles
        // has to be done by then.
        m_book.DeleteRows(1, m_book.ReadingCount());
        LoadReadings(false);
        if (m_book.DrawFlag() && m_book.Cad())
            RedrawAllReadings(false, true);
        // The save question covers the points book too, as changed() counts it, so giving up the
        // changes has to bring back its drawing as well.
        if (m_points && m_points->Book().Modified())
            m_points->DrawAsFiled();
    });
}

void TFormBattute::FormCreate()
{
    // This is the receiver handed to BindCad for the codes of the CAD, not a field for typing, so
    // it starts disabled and hidden.
    ui->Edit_ricev->setEnabled(false);
    ui->Edit_ricev->hide();
    ui->edit_Hpr_default->Setvalore(0.0);
    m_book.Host.error = [this](const QString &m) { dialogs::showError(this, m); };
    m_book.Host.askYesNo = [this](const QString &q) {
        return dialogs::messageBox(this, q, QString(), dialogs::Icon::Question, dialogs::Yes | dialogs::No)
               == dialogs::Yes;
    };
    m_book.Host.processMessages = [] { QCoreApplication::processEvents(); };
    m_book.Host.progress = [this](int position, int maximum) {
        // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator, so the
        // maximum is kept at 1 or more; a report of (0, 0) gives an empty bar, 0 of 1.
        ui->ProgressBar1->setMaximum(std::max(maximum, 1));
        ui->ProgressBar1->setValue(maximum == 0 ? 0 : position);
    };
    const auto &headers = ReadingColumnHeaders();
    // The model takes its row count and its texts from the book through these functions, so a
    // change made in the book has to be followed by Sync, RowChanged or RowsListRemoved for the
    // grid to show it.
    m_model = std::make_unique<TCellsModel>(
        QStringList(headers.begin(), headers.end()), [this] { return m_book.ReadingCount(); },
        [this](int r, int c) { return m_book.Cell(r, c); });
    ui->gridbattute->setModel(m_model.get());
    // Bound over the grid's model: a confirmation stores the row, and what the bar then shows
    // (the next row's proposal) is the program's, not something typed and left unconfirmed.
    m_editor->SetConfirmKeys({ui->Edit_punto, ui->Edit_az, ui->Edit_Zen, ui->Edit_Dist, ui->edit_Hpr, ui->Edit_Tx, ui->Combo_codice},
                             [this] {
                                 ui->gridbattute->setFocus();
                                 ui->RETURN_BUTT->click();
                             });
    ui->gridbattute->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 7);
    m_editor->OnCurrentRowChanged([this](int row) { currentRowChanged(row); });
    // The rows' life: a new reading is a row without a point name.
    foundation::TRowStore rows = BookRowStore(m_book, *m_model, rcName, [this] { return m_book.DropUnnamedRows(); });
    rows.show = [this](int r) { setCurrentRow(r); };
    rows.showNone = [this] { showNoReading(); };
    // BindRowLife returns a reference, so m_rowLife only points to the object; this form does not
    // own it.
    m_rowLife = &m_editor->BindRowLife(std::move(rows));
    // Points are dropped from the points book's grid only.
    ui->gridbattute->AcceptDrop = [this](const TDraggedRows &rows) {
        // Without a points book a drop is refused here already, since gridbattuteDragDrop reads
        // the dropped rows from it.
        return isVisible() && m_points && rows.gridName == QLatin1String("gridENQ")
               && rows.windowName == QLatin1String("TFormCoord");
    };
    // Panel c belongs to grid column c: alignEditBar places it under that column and
    // applyZenithType writes its heading.
    for (int c = 0; c < kReadingColumns; ++c) {
        auto *label = new QLabel(ui->StatusBar1);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(c));
        label->setFrameShape(QFrame::Panel);
        m_status << label;
    }
    // After the status panels: fitting a column moves them with the edit bar. The columns fit
    // their texts measuring only the rows that change: a big book is measured when it is read
    // anew, not at each row inserted or edited.
    m_fitter = new TColumnFitter(ui->gridbattute, m_model.get(), {ReadingColumnWidths().begin(), ReadingColumnWidths().end()});

    m_popup = m_editor->SetPopupMenu(QStringLiteral("PopupMenu1"), {
        {"Inserisci", "Inserisci", [this] { foundation::TGridEditor::InsertOnce(ui->new_butt, [this] { new_buttClick(false); }); }},
        {"Elimina1", "Elimina", [this] { ui->del_butt->click(); }},
        {"Modifica1", "Modifica", [this] { startInput(false); }},
        {"Conferma1", "Conferma", [this] { RETURN_BUTTClick(); }},
    });
    // Starts the form unbound. It comes after the model, the fitter and the editor are made,
    // because ResetForFile uses the three of them.
    ResetForFile(QString(), nullptr, true, nullptr);
    drawing::TranslateForm(this);
}

// --- binding --------------------------------------------------------------------------------

void TFormBattute::ResetForFile(const QString &stzPath, TFormStazioni *stations, bool draw, TFormCoord *pointsBook)
{
    // The provider set below holds this form, so a points book that is being replaced has to lose
    // it, or rows dragged from it would still be answered from these readings.
    if (m_points && m_points != pointsBook)
        m_points->ClearDragPointProvider();
    m_stations = stations;
    m_points = pointsBook;
    // Readings dragged to the points book arrive there as the points they read.
    if (m_points)
        m_points->SetDragPointProvider([this](int row) { return m_book.ReadingAsPoint(row); });
    m_defaultDescription = QStringLiteral("PUNTO");
    m_defaultCode = 0;
    // m_mode is 0 outside a point input and 1 during one; registerReceiver reads it to choose the
    // code the CAD is to send.
    m_mode = 0;
    m_newPoint = false;
    m_stationHandle = 0;
    ui->new_butt->setChecked(false);
    ui->Butt_ENQ->setEnabled(pointsBook != nullptr);
    ui->Butt_ENQ->setChecked(false);
    foundation::KeepButtonWithPointsBook(ui->Butt_ENQ, pointsBook);
    ui->cad_butt->setChecked(true);
    m_book.ResetForFile(stzPath, stations ? &stations->List() : nullptr, draw);
    m_model->Sync();
    m_fitter->FitAll();
    fillCodes();
    {
        const QSignalBlocker block(ui->ComboStazione);
        ui->ComboStazione->clear();
        if (stations)
            ui->ComboStazione->addItems(stations->List().Names());
        // Adding entries to an empty combo selects the first one. The choice is taken back,
        // because no station's readings are loaded until the user picks one.
        ui->ComboStazione->setCurrentIndex(-1);
        ui->ComboStazione->setPlaceholderText(tx("STAZIONE"));
    }
    // Holds until the form is shown, when applyZenithType sets the range again for the project's
    // zenith type.
    setRange(ui->Edit_Zen, 1, 199, 5);
    showNoReading();
}

// Empties the edit bar to the defaults of a reading and shows row 0 of 0. The callers in this form
// use it when the book has no rows, or when a file has just been bound.
void TFormBattute::showNoReading()
{
    ui->Edit_punto->clear();
    // Written as text: before the form is shown the zenith field's range is not yet the zenith
    // type's, and a value outside it would be ignored.
    ui->Edit_az->setText(foundation::FloatToTextN(ui->Edit_az->cifre(), 0.0));
    ui->Edit_Zen->setText(foundation::FloatToTextN(ui->Edit_Zen->cifre(), m_book.DefaultZenith()));
    ui->Edit_Dist->setText(foundation::FloatToTextN(ui->Edit_Dist->cifre(), 0.0));
    ui->edit_Hpr->setText(ui->edit_Hpr_default->text());
    {
        const QSignalBlocker block(ui->Combo_codice);
        ui->Combo_codice->setCurrentIndex(-1);
    }
    ui->Edit_Tx->clear();
    m_editor->ShowRowNumber(0, 0);
}

// Tells whether closing or changing station has something to save. m_saveUnfinished covers a save
// that broke off halfway: if the readings were written and the stations then failed, the book may
// count as unmodified while the whole is still unsaved. A points book counts only when it is bound
// to a file.
bool TFormBattute::changed() const
{
    return m_saveUnfinished || m_book.Modified() || (m_stations && m_stations->List().Modified())
           || (m_points && !m_points->Book().FileName().isEmpty() && m_points->Book().Modified());
}

// The position in the combo is the code number itself: GetEditedReading stores currentIndex as the
// code, so the entries must keep the order of the book's code names, with nothing added or sorted.
// An unknown default code leaves nothing chosen.
void TFormBattute::fillCodes()
{
    const QSignalBlocker block(ui->Combo_codice);
    ui->Combo_codice->clear();
    ui->Combo_codice->addItems(m_book.Codes().names);
    ui->Combo_codice->setCurrentIndex(m_book.Codes().Has(m_defaultCode) ? m_defaultCode : -1);
}

void TFormBattute::AttachCad(kelvast::IComKelvast *cad)
{
    m_book.AttachCad(cad);
    if (cad)
        cadCheck(cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

// Writes the basic headings and ranges first and then changes those that differ for the zenith
// type. Without that first step, going from type 5 to type 0 would leave "Eo (m.)" over the first
// value and the wide limits of the coordinates.
void TFormBattute::applyZenithType()
{
    for (int c = 0; c < kReadingColumns; ++c)
        m_status[c]->setText(tx(ReadingColumnHeaders()[static_cast<std::size_t>(c)].toUtf8().constData()));
    setRange(ui->Edit_Zen, 1, 199, 5);
    setRange(ui->Edit_az, -400, 400, 5);
    setRange(ui->Edit_Dist, 0, 10000000000.0, 3);
    switch (m_book.ZenithType()) {
    // Types 1 and 2 share range and heading, and only type 2 adds the percent sign. Negative
    // values are allowed, as slopes can go down.
    case 1:
    case 2:
        setRange(ui->Edit_Zen, -10000000, 1000000, 5);
        m_status[rcZenith]->setText(tx("Pend.") + (m_book.ZenithType() == 2 ? QStringLiteral(" %") : QString()));
        break;
    case 3:
        setRange(ui->Edit_Zen, -10000000, 1000000, 3);
        m_status[rcZenith]->setText(tx("dH (m.)"));
        m_status[rcDistance]->setText(tx("DO (m.)"));
        break;
    case 4:
        m_status[rcZenith]->setText(tx("Zenit. (m.)"));
        m_status[rcDistance]->setText(tx("DO (m.)"));
        break;
    case 5:
        // In this type the three fields hold coordinates in metres, so they share one wide range
        // with negative values and three digits instead of the angle limits.
        for (foundation::TRedit *e : {ui->Edit_Zen, ui->Edit_az, ui->Edit_Dist})
            setRange(e, -10000000000.0, 10000000000.0, 3);
        m_status[rcHz]->setText(tx("Eo (m.)"));
        m_status[rcZenith]->setText(tx("No (m.)"));
        m_status[rcDistance]->setText(tx("Qo (m.)"));
        break;
    default:
        break;
    }
}

// --- grid and edit bar ----------------------------------------------------------------------

void TFormBattute::syncGrid()
{
    // The model is brought up to date before a row is chosen, since the grid can go only to a row
    // the model already has.
    m_model->Sync();
    syncCurrent();
}

void TFormBattute::syncCurrent()
{
    // With a current row the grid and the bar go to it; with an empty book the bar shows the
    // defaults; with rows but no current one only the row number changes, to 0 of the count, and
    // the fields stay as they are.
    if (m_book.CurrentRow() >= 1)
        setCurrentRow(m_book.CurrentRow());
    else if (m_book.ReadingCount() == 0)
        showNoReading();
    else
        m_editor->ShowRowNumber(0, m_book.ReadingCount());
}

void TFormBattute::rowsRemoved(const std::vector<int> &rows)
{
    // The view moves its current row off a removed row and tells the book: the book's own
    // current row is kept. Many rows at once, or a grid that did not follow the book, read the
    // grid anew.
    const int current = m_book.CurrentRow();
    if (!m_model->RowsListRemoved(rows) || m_model->rowCount() != m_book.ReadingCount()) {
        syncGrid();
        return;
    }
    if (rows.empty())
        return;
    m_book.SetCurrentRow(current);
    syncCurrent();
}

// Makes a row current everywhere. The book takes it first; GoToRow then gets both ways of showing
// it, moving the grid or calling currentRowChanged directly, since a grid already standing on the
// row reports no change.
void TFormBattute::setCurrentRow(int row)
{
    m_book.SetCurrentRow(row);
    foundation::TGridEditor::GoToRow(row, ui->gridbattute->Row(), [this](int r) { ui->gridbattute->SetRow(r); },
                                     [this](int r) { currentRowChanged(r); });
}

foundation::TCadPoint TFormBattute::targetAt(int row) const
{
    const foundation::TRpoint p = m_book.ReadingTarget(row);
    return {p.x, p.y, p.z};
}

// The one place where the book, the CAD cursor, the edit bar and the code list are set to a row. A
// row outside 1 to the reading count is ignored, so the grid losing its row does not touch the
// book's current one.
void TFormBattute::currentRowChanged(int row)
{
    if (row < 1 || row > m_book.ReadingCount())
        return;
    m_book.SetCurrentRow(row);
    if (m_book.Cad())
        m_editor->MoveCursor(targetAt(row));
    m_editor->ShowRow(row, m_book.ReadingCount(), [&](int c) { return m_book.Cell(row, c); });
    {
        // The code list shows the row's code, none when the row has none: "Conferma" writes
        // what the edit bar shows.
        const QSignalBlocker block(ui->Combo_codice);
        const QString rowCode = m_book.Cell(row, rcCode);
        ui->Combo_codice->setCurrentIndex(rowCode.isEmpty() ? -1 : ui->Combo_codice->findText(rowCode, Qt::MatchFixedString));
    }
    // ShowRow has filled the fields from the grid's cells; on the visible form the three measured
    // values are written again from the reading itself, converted to the project's zenith type.
    if (isVisible()) {
        const TSurveyReading r = m_book.GetReadingRow(row);
        showReading(r);
    }
}

// The counterpart of GetEditedReading. Both convert only while the form is visible and must keep
// the same test: if one converted and the other did not, a percentage shown under zenith type 2
// would be stored as the zenith itself.
void TFormBattute::showReading(const TSurveyReading &r)
{
    // The visible form shows the three values in the project's zenith type.
    if (isVisible()) {
        const TReadingDisplay d = ReadingToDisplay(m_book.ZenithType(), r.horizontalReading, r.zenith, r.slopeDistance);
        ui->Edit_az->Setvalore(d.A);
        ui->Edit_Zen->Setvalore(d.Z);
        ui->Edit_Dist->Setvalore(d.D);
    } else {
        ui->Edit_az->Setvalore(r.horizontalReading);
        ui->Edit_Zen->Setvalore(r.zenith);
        ui->Edit_Dist->Setvalore(r.slopeDistance);
    }
}

// Builds a reading from the edit bar alone, for the current row, and changes nothing in the book.
// The code is -1 when the combo shows none.
TSurveyReading TFormBattute::GetEditedReading() const
{
    TSurveyReading r;
    r.number = m_book.CurrentRow();
    r.pointName = ui->Edit_punto->text();
    const TReadingDisplay shown{foundation::TextToFloat(ui->Edit_az->text()),
                                foundation::TextToFloat(ui->Edit_Zen->text()),
                                foundation::TextToFloat(ui->Edit_Dist->text())};
    if (isVisible()) {
        ReadingFromDisplay(m_book.ZenithType(), shown, r.horizontalReading, r.zenith, r.slopeDistance);
    } else {
        r.horizontalReading = shown.A;
        r.zenith = shown.Z;
        r.slopeDistance = shown.D;
    }
    r.prismHeight = foundation::TextToFloat(ui->edit_Hpr->text());
    r.code = ui->Combo_codice->currentIndex();
    r.description = ui->Edit_Tx->text();
    return r;
}

void TFormBattute::alignEditBar()
{
    m_editor->AlignPanelFields(ui->Panel_edit, {ui->label_riga, ui->Edit_punto, ui->Edit_az, ui->Edit_Zen, ui->Edit_Dist,
                                                ui->edit_Hpr, ui->Combo_codice, ui->Edit_Tx});
    for (int c = 0; c < kReadingColumns; ++c) {
        const auto [left, width] = m_editor->ColumnInPanel(c, ui->StatusBar1);
        // The panel is one pixel wider than its column, so it overlaps the frame of the next one
        // and no gap shows between them.
        m_status[c]->setGeometry(left, 0, width + 1, ui->StatusBar1->height());
    }
}

// --- the book -------------------------------------------------------------------------------

void TFormBattute::ClearReadings()
{
    // Nothing is asked here: unsaved rows are dropped and a broken-off save is forgotten with
    // them. A caller that has to keep them asks first, as ComboStazioneChange does.
    m_saveUnfinished = false;
    m_book.ClearReadings();
    syncGrid();
}

// Fills the station list and the book from the lines of a field book. False means that the lines
// were not obtained or that no stations form is bound, and the book is then untouched.
bool TFormBattute::ReadFieldBook(const QString &file)
{
    const auto lines = readBookLines(this, file);
    if (!lines)
        return false;
    if (!m_stations)
        return false;
    {
        TBookProgress progress(this, tx("CREAZIONE LIBRETTO NRP"));
        survey::ReadFieldBookReadings(m_book, m_stations->List(), *lines, progress.station(), progress.lines());
    }
    m_model->Sync();
    // The book read is shown from its first station: the combo chooses it, so the station
    // change that follows the import loads its readings.
    {
        const QSignalBlocker block(ui->ComboStazione);
        ui->ComboStazione->setCurrentIndex(ui->ComboStazione->count() > 0 ? 0 : -1);
    }
    return true;
}

bool TFormBattute::ReadPregeoReadings(const QString &file, int version)
{
    const auto lines = readBookLines(this, file);
    if (!lines)
        return false;
    if (!m_stations)
        return false;
    {
        TBookProgress progress(this, tx("CONVERSIONE RIGHE PREGEO"));
        survey::ReadPregeoReadingRows(m_book, m_stations->List(), *lines, version, progress.station(), progress.lines());
    }
    m_model->Sync();
    {
        // Signals are held back as in ReadFieldBook, so that setting the first station is not
        // taken for a change of station while the import is running.
        const QSignalBlocker block(ui->ComboStazione);
        ui->ComboStazione->setCurrentIndex(ui->ComboStazione->count() > 0 ? 0 : -1);
    }
    return true;
}

// The list is emptied before the test, so a false answer never leaves rows of an earlier call in
// it. The listing works on m_book itself, so the grid is synced after it.
bool TFormBattute::WritePregeoRows(int version, QStringList &rows)
{
    rows.clear();
    if (!m_stations)
        return false;
    rows = survey::WritePregeoRows(m_book, m_stations->List(), version);
    m_model->Sync();
    return true;
}

void TFormBattute::LoadReadings(bool draw)
{
    // If reading fails, the grid is first made to show what the book holds at that point and the
    // error then goes on to the caller; otherwise the model would keep counting rows of the
    // earlier state.
    try {
        m_book.LoadReadings();
    } catch (...) {
        syncGrid();
        throw;
    }
    // Rows just read have nothing in the drawing yet, so no handle may point to an entity of an
    // earlier one.
    for (int r = 1; r <= m_book.ReadingCount(); ++r)
        m_book.SetHandle(r, 0);
    syncGrid();
    if (m_book.ReadingCount() > 0)
        setCurrentRow(1);
    if (draw)
        DrawAllReadingsAnew(true);
}

// Writes the points book, the readings and the stations in this order. An error in one step skips
// the rest, the reset of the flag included.
void TFormBattute::saveAll()
{
    // Unfinished until the last file is written: a failure on the way leaves it set.
    m_saveUnfinished = true;
    SaveReadings();
    if (m_stations)
        m_stations->SaveStations();
    m_saveUnfinished = false;
}

void TFormBattute::SaveReadings()
{
    // A points book without a file name has nowhere to be written, so it is passed over and the
    // readings are saved alone.
    if (m_points && !m_points->Book().FileName().isEmpty())
        m_points->SavePointBook();
    m_book.SaveReadings();
    syncGrid();
}

void TFormBattute::SetReadingRow(int row, const TSurveyReading &reading)
{
    m_book.SetReadingRow(row, reading);
    m_model->RowChanged(row);
}

// Goes to a station without asking about unsaved rows and without drawing. The name is looked up
// before anything is cleared, so an unknown name leaves the present readings as they are.
void TFormBattute::SelectStationByName(const QString &name)
{
    if (!m_stations)
        return;
    TSurveyStation station;
    if (!m_stations->GetStationByName(name, station))
        return;
    ClearReadings();
    m_book.SetActiveStation(station);
    LoadReadings(false);
}

void TFormBattute::RedrawAllReadings(bool zoom, bool redraw)
{
    // The progress window lives as long as this call. It takes the form's parent as its own parent
    // when there is one.
    foundation::TProgressWindow progress(parentWidget() ? parentWidget() : this);
    m_book.RedrawAllReadings(zoom, redraw);
    syncGrid();
}

// With the handles at 0 each row counts as not yet drawn. RedrawAllReadings alone keeps the
// handles the rows have, so this method is for a drawing that does not hold them yet.
void TFormBattute::DrawAllReadingsAnew(bool zoom)
{
    for (int r = 1; r <= m_book.ReadingCount(); ++r)
        m_book.SetHandle(r, 0);
    RedrawAllReadings(zoom, true);
}

bool TFormBattute::InsertReadingRow()
{
    // The name is looked for before the row is opened, so running out of names leaves no empty row
    // behind.
    if (freeReadingNumber() < 0)
        return false;
    // After the row chosen, a row given up before it swept.
    m_rowLife->Open();
    proposeReading();
    return true;
}

// Looks for the first free number from the spin box upwards. With prefix "P", the box at 5 and P5
// and P6 already read, it returns 7. Names are compared in upper case, hence the upper-case
// station name. A negative result means that nothing is free, and the user has then been told.
int TFormBattute::freeReadingNumber()
{
    // A name the station's readings or the station itself bear would be refused on confirming:
    // the number moves on past them (one look-up in the book's name index each).
    const QString prefix = ui->edit_prefisso->text();
    const QString station = m_book.ActiveStation().name.toUpper();
    const int from = ui->SPin_sezioni->value();
    const int top = ui->SPin_sezioni->maximum();
    const int number = foundation::FreeNameNumber(prefix, from, top, [&](const QString &upper) {
        return (!station.isEmpty() && upper == station) || m_book.RowOfPoint(upper) >= 1;
    });
    if (number < 0) {
        // With the box at its maximum, a new attempt tests only that last number until the user
        // lowers it or changes the prefix, as the message asks.
        ui->SPin_sezioni->setValue(top);
        dialogs::showError(this, tx("Nomi esauriti: nessun nome libero da %1 a %2; cambiare il prefisso o il numero")
                                     .arg(prefix + QString::number(from), prefix + QString::number(top)));
    }
    return number;
}

// Fills the edit bar for a new reading and stores nothing: the row in the book keeps no name until
// ConfirmReading, and a row without a name is what Sweep gives up.
void TFormBattute::proposeReading()
{
    const int number = freeReadingNumber();
    if (number < 0)
        return;
    ui->Edit_punto->setText(ui->edit_prefisso->text() + QString::number(number));
    ui->Edit_az->setText(QStringLiteral("0.00000"));
    ui->Edit_Zen->Setvalore(m_book.DefaultZenith());
    ui->Edit_Dist->setText(QStringLiteral("0.000"));
    ui->edit_Hpr->setText(ui->edit_Hpr_default->text());
    // setCurrentIndex does not raise activated, so Combo_codiceChange does not run and the default
    // code and description stay as they are.
    ui->Combo_codice->setCurrentIndex(m_book.Codes().Has(m_defaultCode) ? m_defaultCode : -1);
    ui->Edit_Tx->setText(m_defaultDescription);
    // The next proposal starts after this number: 7 proposed leaves 8 in the box. At the maximum
    // the box stays there, and once that name is used the next search reports that the names are
    // exhausted.
    ui->SPin_sezioni->setValue(std::min(number + 1, ui->SPin_sezioni->maximum()));
}

void TFormBattute::refuseWithoutStation()
{
    dialogs::showError(this, tx("Nessuna stazione attiva: scegliere prima la stazione"));
    if (isVisible())
        ui->ComboStazione->setFocus();
}

// Stores the edit bar in the current row. False means no current row, no active station or a
// reading the book refused; in these cases the bar keeps what was typed.
bool TFormBattute::ConfirmReading()
{
    if (m_book.CurrentRow() < 1)
        return false;
    if (!m_book.HasActiveStation()) {
        refuseWithoutStation();
        return false;
    }
    TSurveyReading r = GetEditedReading();
    if (!m_book.ConfirmReading(r))
        return false;
    {
        const QSignalBlocker block(ui->Combo_codice);
        // The combo is set from the reading as it stands after the book confirmed it. A code the
        // book does not know leaves the combo unchanged.
        if (m_book.Codes().Has(r.code))
            ui->Combo_codice->setCurrentIndex(r.code);
    }
    // The prism height just confirmed becomes the default, so the next new reading and the next
    // dropped points start with it.
    ui->edit_Hpr_default->setText(ui->edit_Hpr->text());
    m_model->RowChanged(m_book.CurrentRow());
    if (isVisible())
        ui->gridbattute->setFocus();
    return true;
}

void TFormBattute::ComboStazioneChange()
{
    const int index = ui->ComboStazione->currentIndex();
    // Without a chosen station or a stations form there is nothing to load; a point input still
    // running is ended, since it would have no station to read from.
    if (index < 0 || !m_stations) {
        if (isVisible())
            EndCadInput();
        return;
    }
    if (m_book.HasActiveStation()) {
        // The station's rows are the user's until saved or given up, as on closing: what the edit
        // bar holds unconfirmed is confirmed first (a refusal keeps it, and the station), then
        // the question; Annulla keeps the station and its rows, the chooser going back to it.
        const bool letGo = m_editor->LetParentGo({[this] { return changed(); },
                                                  [this] { saveAll(); },
                                                  {},
                                                  [this] {
                                                      // The combo already shows the new station when this
                                                      // runs, so it is set back by the name of the station
                                                      // still active, without raising signals for it.
                                                      const QSignalBlocker block(ui->ComboStazione);
                                                      ui->ComboStazione->setCurrentIndex(
                                                          ui->ComboStazione->findText(m_book.ActiveStation().name));
                                                  },
                                                  [this] { return m_editor->AskSaveChanges(true); }});
        if (!letGo)
            return;
        if (isVisible())
            EndCadInput();
        // Reached only after the old rows were saved or given up; they must be gone before the new
        // station becomes active, or they would stand under its name.
        ClearReadings();
    } else if (isVisible()) {
        EndCadInput();
    }
    // Combo entries count from 0 and station rows from 1: entry 0 is row 1. This holds as long as
    // the combo keeps the order of the station list it was filled from.
    m_book.SetActiveStation(m_stations->GetStationRow(index + 1));
    kelvast::IComKelvast *cad = m_book.Cad();
    // The drawing is started anew before LoadReadings draws into it, so the readings of the
    // previous station do not stay beside the new ones.
    if (m_book.DrawFlag() && cad)
        cadCheck(cad->Nuovo_disegno(foundation::ProjectDisFileName(m_book.FileName())), "Nuovo_disegno");
    LoadReadings(m_book.DrawFlag());
    if (m_book.DrawFlag() && cad) {
        // The handle of the station drawn before goes in and the one now drawn comes back, so it
        // has to be kept for the next call.
        m_stationHandle = m_stations->DrawStationByName(m_book.ActiveStation().name, m_stationHandle);
        cadCheck(cad->Zoom_ex(), "Zoom_ex");
    }
    ui->gridbattute->setFocus();
    registerReceiver();
}

// --- commands -------------------------------------------------------------------------------

void TFormBattute::new_buttClick(bool fromButton)
{
    // A checkable button has already changed its state when clicked arrives, so unchecked here
    // means that the user has just raised it.
    if (isVisible() && fromButton && !ui->new_butt->isChecked()) {
        // "Nuovo" raised: the new row is given up, the row it was opened after is current again.
        m_newPoint = false;
        EndCadInput();
        m_rowLife->Sweep();
        return;
    }
    // Without a station no reading can be stored: refused at once, not taken and lost.
    if (!m_book.HasActiveStation()) {
        // EndCadInput returns at once when no input is running, so the button and m_newPoint are
        // reset here and not left to it.
        ui->new_butt->setChecked(false);
        m_newPoint = false;
        EndCadInput();
        refuseWithoutStation();
        return;
    }
    if (!InsertReadingRow()) {
        ui->new_butt->setChecked(false);
        m_newPoint = false;
        EndCadInput();
        m_rowLife->Sweep();
        return;
    }
    if (isVisible())
        foundation::TGridEditor::FocusProposal(ui->Edit_punto);
    // The CAD input starts with the first row of a run only. The rows that follow, opened by each
    // confirmation, find m_newPoint set and go on with the input already running.
    if (!m_newPoint)
        startInput(true);
    m_newPoint = true;
}

// Confirms the row and, while "Nuovo" is down, opens the next one, so that readings can be entered
// one after another. With no current row the confirmation fails but the method goes on, which lets
// "Nuovo" open a first row.
void TFormBattute::RETURN_BUTTClick()
{
    // The row the bar shows: a new row left behind by another row chosen is given up first.
    m_rowLife->Target();
    // A refused reading keeps its row and what was typed: no next row is opened over it.
    if (!ConfirmReading() && m_book.CurrentRow() >= 1)
        return;
    if (ui->new_butt->isChecked())
        new_buttClick(false);
    else
        ui->new_butt->setChecked(false);
}

void TFormBattute::del_buttClick()
{
    // The running input may belong to a row about to be deleted, so it ends before the question
    // and the deletion.
    EndCadInput();
    std::vector<int> gone;
    const auto remove = [this, &gone](int first, int last) {
        // The range is cut to the rows that exist: 0 to 12 in a book of 10 becomes 1 to 10. In an
        // empty book the last row becomes 0, below the first, and no row number is collected.
        first = std::max(first, 1);
        last = std::min(last, m_book.ReadingCount());
        m_book.DeleteRows(first, last);
        for (int r = first; r <= last; ++r)
            gone.push_back(r);
    };
    // The model follows the book before the bar shows the row now current.
    const auto removeAndSync = [&](int first, int last) {
        remove(first, last);
        rowsRemoved(gone);
    };
    m_editor->DeleteSelectedRows(m_book.CurrentRow(), m_book.ReadingCount(), tx("Sei sicuro di cancellare le righe n°"),
                                 removeAndSync, true);
}

void TFormBattute::Nuovo_buttClick()
{
    if (!dialogs::askYesNo(this, tx("Attenzione le righe preesistenti verranno eliminate vuoi continuare ?")))
        return;
    // The drawing is started anew before the rows are cleared, so what was drawn for them goes
    // with the old one.
    if (kelvast::IComKelvast *cad = m_book.Cad())
        cadCheck(cad->Nuovo_disegno(foundation::ProjectDisFileName(m_book.FileName())), "Nuovo_disegno");
    ClearReadings();
}

void TFormBattute::Butt_ENQClick()
{
    if (!isVisible() || !m_points)
        return;
    m_points->setVisible(ui->Butt_ENQ->isChecked());
    if (!ui->Butt_ENQ->isChecked())
        ui->gridbattute->setFocus();
    // A running input goes on with the book shown or hidden: its points stay the readings'.
    registerReceiver();
}

void TFormBattute::Butt_FindClick()
{
    const int r = m_book.RowOfPoint(ui->edit_cerca_punto->text().trimmed());
    if (r < 1) {
        dialogs::showError(this, tx("- Attenzione il punto non esiste!!"));
        return;
    }
    setCurrentRow(r);
}

void TFormBattute::Combo_codiceChange(int index)
{
    if (!m_book.Codes().Has(index))
        return;
    // The code chosen by the user becomes the default of the next new readings together with its
    // description, which also replaces the text now in the edit bar. The row itself changes only
    // on confirmation.
    m_defaultCode = index;
    m_defaultDescription = m_book.Codes().descriptions.value(index);
    ui->Edit_Tx->setText(m_defaultDescription);
}

// --- tools ----------------------------------------------------------------------------------

QStringList TFormBattute::pointNames() const
{
    // Entry i stands for row i + 1. The tools that get this list ask for readings by row number,
    // so no row may be skipped, not even one without a name.
    QStringList names;
    for (int r = 1; r <= m_book.ReadingCount(); ++r)
        names << m_book.Cell(r, rcName);
    return names;
}

void TFormBattute::stationCorrected(const TSurveyStation &station)
{
    // The active station is replaced first because the readings are redrawn from it; with the old
    // position they would be drawn where they were. The list then takes the same values at the
    // station's own row, and the station is drawn last.
    m_book.SetActiveStation(station);
    if (m_stations)
        m_stations->SetStationRow(station.number, station);
    RedrawAllReadings(true, true);
    if (m_stations && m_book.DrawFlag())
        m_stationHandle = m_stations->DrawStationByName(station.name, m_stationHandle);
    ui->gridbattute->setFocus();
}

void TFormBattute::butt_Ruota_traslaClick()
{
    if (!m_book.HasActiveStation())
        return;
    // A window of its own: as a child of this form it would not take the keyboard.
    TFormRuotaTrasla form(nullptr);
    // The window reads readings and their computed targets through these functions by row number,
    // so this book must stay as it is while the window is open.
    form.SetReadingSources([this](int row) { return m_book.GetReadingRow(row); },
                           [this](int row) { return m_book.ReadingTarget(row); });
    form.SetNames(pointNames());
    if (dialogs::execDialog(form) != QDialog::Accepted)
        return;
    TSurveyStation s = m_book.ActiveStation();
    // s is a copy, so data that cannot orient the station leave the active station and the list
    // unchanged.
    if (!form.ApplyToStation(s.E, s.N, s.Q, s.azimuth)) {
        if (isVisible())
            dialogs::showError(this, tx("Con i dati inseriti non è possibile orientare la stazione"));
        return;
    }
    stationCorrected(s);
}

void TFormBattute::Butt_inter_invClick()
{
    if (!m_book.HasActiveStation())
        return;
    double E = 0, N = 0, Q = 0, orientation = 0;
    if (!ResectStation(pointNames(), E, N, Q, orientation, [this](int row) { return m_book.ReadingTarget(row); },
                       [this](int row) { return m_book.GetReadingRow(row); }, nullptr))
        return;
    TSurveyStation s = m_book.ActiveStation();
    s.E = E;
    s.N = N;
    // The resection gives the height of the instrument, while the station keeps that of the point
    // below it: a resected 101.60 with an instrument height of 1.60 is stored as 100.00.
    s.Q = Q - s.instrumentHeight;
    s.azimuth = orientation;
    stationCorrected(s);
}

void TFormBattute::Butt_RinominaClick()
{
    if (m_book.ReadingCount() == 0 || !dialogs::askYesNo(this, tx("Vuoi rinominare i punti ?")))
        return;
    std::int32_t number = ui->SPin_sezioni->value();
    const QString stop = m_book.RenumberPoints(ui->edit_prefisso->text(), number);
    // The number comes back from the renaming and goes into the box, so the next proposal goes on
    // from there.
    ui->SPin_sezioni->setValue(number);
    // Done before a stop is reported, because rows renamed before the stop may already differ from
    // what the grid shows.
    m_model->Sync();
    if (!stop.isEmpty())
        dialogs::showError(this, stop);
    setCurrentRow(1);
}

void TFormBattute::gridbattuteDragDrop(const TDraggedRows &rows)
{
    if (!m_points || rows.rows.empty() || rows.rows.front() < 1)
        return;
    if (!m_book.HasActiveStation()) {
        refuseWithoutStation();
        return;
    }
    const double prism = foundation::TextToFloat(ui->edit_Hpr_default->text());
    // A result below 1 means that the point gave no reading, and the number then stays: with the
    // box at 12, five points dropped and one refused leave 16.
    for (int r : rows.rows)
        if (m_book.AddReadingFromPoint(m_points->GetPointRow(r), prism) >= 1)
            ui->SPin_sezioni->setValue(ui->SPin_sezioni->value() + 1);
    m_model->Sync();
    ui->gridbattute->setFocus();
    // Added readings go to the end, so the last row is shown as the current one.
    if (m_book.ReadingCount() > 0)
        setCurrentRow(m_book.ReadingCount());
}

void TFormBattute::butt_inportPuntiClick()
{
    if (!m_book.HasActiveStation())
        return;
    // A new row still without a name is given up before the import, so it does not stay among the
    // rows added.
    m_rowLife->Sweep();
    EndCadInput();
    m_defaultDescription = QStringLiteral("PUNTO");
    m_defaultCode = 0;
    m_book.SetCurrentRow(m_book.ReadingCount());
    const QString file = dialogs::openFileName(
        this, QString(), QStringLiteral("Import"),
        tx("STAZIONI VIATRIX") + QStringLiteral(" (*.^staz*);;Files ASCII (*.TXT *.CSV);;All Files (*)"));
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    const double hi = m_book.ActiveStation().instrumentHeight;
    // The importers get the difference from the station's instrument height, not the height
    // itself: 1.62 typed for a station at 1.50 gives 0.12, and leaving 1.50 gives 0.
    const double d = foundation::AskReal(tx("Altezza strumentale") + QStringLiteral(" (m.) "), 3, 100, 0, hi, this) - hi;
    foundation::TLineAccount lines;
    int added = 0;
    // Kind 3 is read as text separated by semicolons and kind 7 as a station file; kind 0 is
    // refused with a warning, and the other kinds end the import without a message.
    switch (foundation::ImportFileKind(file)) {
    case 0:
        dialogs::showWarning(this, tx("Formato non supportato"));
        return;
    case 3:
        added = m_book.ImportTextReadings(file, u';', d, &lines);
        break;
    case 7:
        // A station file is taken only if its file name gives a station name of at least two
        // characters.
        if (foundation::StationNameFromFile(file).trimmed().size() < 2)
            return;
        added = m_book.ImportStationFileReadings(file, d, &lines);
        break;
    default:
        return;
    }
    m_model->Sync();
    DrawAllReadingsAnew(true);
    // The lines that gave no reading are named, as the points book names its own.
    ShowLeftOutLines(this, tx("Letture importate"), added, file, lines);
}

// --- CAD input ------------------------------------------------------------------------------

void TFormBattute::registerReceiver()
{
    // Outside an input a point sent by the CAD selects the nearest reading; during one it becomes
    // a reading. This has to be called again after each change of m_mode.
    m_editor->Listen(m_mode == 0 ? cadKeyPick : cadKeyNew);
}

void TFormBattute::cad_buttClick()
{
    m_editor->SwitchCad(ui->cad_butt->isChecked(), isVisible(), m_mode == 0 ? cadKeyPick : cadKeyNew);
}

// Starts either a run of new readings or the change of the current one. Both use the same CAD
// code, and m_newPoint tells them apart when the point arrives in Edit_ricevKeyPress.
void TFormBattute::startInput(bool newReadings)
{
    if (!newReadings && m_book.CurrentRow() < 1)
        return;
    // One reading changed ends a run of new readings: its point is no new reading's.
    if (!newReadings)
        m_newPoint = false;
    // Set even without a CAD, because EndCadInput does its resetting only while m_mode is not 0.
    m_mode = 1;
    kelvast::IComKelvast *cad = m_book.Cad();
    if (cad && newReadings)
        m_editor->StartNewRowsInput(-1, 0, 1000000, cadKeyNew, tx("Inserimento Punto"), tx("Nuovo punto"));
    // A reading changed belongs to the reading it started on: another reading chosen ends the
    // input, that reading as filed, so its point never lands in another reading.
    else if (cad)
        m_editor->StartRowInput(-1, 0, 1, cadKeyNew, tx("Inserimento Punto"), tx("Modifica punto"), [this] { EndCadInput(); });
}

void TFormBattute::EndCadInput()
{
    // Ending an input that is not running does nothing, so callers need not test for one first.
    if (m_mode == 0)
        return;
    ui->new_butt->setChecked(false);
    m_newPoint = false;
    // Set to 0 before events are processed: a call to EndCadInput that arrives through them then
    // returns at once instead of ending the input twice.
    m_mode = 0;
    QCoreApplication::processEvents();
    m_editor->EndPointInput();
    // With m_mode back at 0 the CAD is asked for picks again, so pointing at a reading selects it.
    registerReceiver();
}

// Handles the codes sent by the CAD, with the point taken from its cursor: a point for a reading,
// a pick that selects the nearest reading, or the end of the input.
void TFormBattute::Edit_ricevKeyPress(int key)
{
    kelvast::IComKelvast *cad = m_book.Cad();
    if (!cad)
        return;
    const auto [x, y, z] = m_editor->ReadCursor();
    switch (key) {
    case cadKeyNew: {
        // A point of the new readings' input goes into a row opened for it (a reading changed
        // by "Modifica" into its own row).
        if (m_newPoint && m_rowLife->PointRow([this](int) { proposeReading(); }) < 1)
            break;
        // A changed reading's point goes into the reading "Modifica" started on, or nowhere.
        if (!m_newPoint && m_editor->RowInputPoint() < 1)
            break;
        // The point becomes the reading that the active station would take to it with the prism
        // height in the edit bar.
        const TSurveyReading r = m_book.ReadingToward(x, y, z, foundation::TextToFloat(ui->edit_Hpr->text()));
        showReading(r);
        // The point is confirmed through the same button as a typed reading, so the same refusals
        // apply, and during a run of new readings the next row is opened.
        ui->RETURN_BUTT->click();
        break;
    }
    case cadKeyPick:
        // Only x and y choose the nearest reading; the height of the cursor plays no part.
        m_editor->SelectPicked(m_book.NearestReading(x, y), m_book.ReadingCount(), [this](int r) { setCurrentRow(r); },
                               [this](int r) { return targetAt(r); });
        break;
    case cadKeyInputDone:
        // Comes before EndCadInput, which sets m_mode to 0: after it, this test could no longer
        // tell that an input was running and its open row would stay.
        if (m_mode != 0)
            m_rowLife->Sweep();
        EndCadInput();
        break;
    default:
        break;
    }
}

// --- computations over every station --------------------------------------------------------

TNetworkHost TFormBattute::networkHost()
{
    TNetworkHost host;
    // The last status text is shared by two of the functions below, so a progress report can
    // repeat it beside its numbers. Shared ownership keeps it alive after this method has
    // returned, as long as the host is used.
    auto text = std::make_shared<QString>();
    host.status = [text](const QString &t) {
        *text = t;
        if (foundation::TForm_Messaggi *w = foundation::Form_Messaggi())
            w->Advance(0, 0, t);
    };
    host.progress = [text](int position, int maximum) {
        // The message window is asked for at each report and may be missing, for example once the
        // computation has closed its progress window.
        if (foundation::TForm_Messaggi *w = foundation::Form_Messaggi())
            w->Advance(position, maximum, *text);
    };
    host.processMessages = [] { QCoreApplication::processEvents(); };
    host.error = [this](const QString &m) { dialogs::showError(this, m); };
    host.information = [this](const QString &m) { dialogs::showMessage(this, m); };
    return host;
}

void TFormBattute::unbindAll()
{
    // The stations form goes first, because ResetForFile below sets m_stations to null and it
    // could no longer be reached.
    if (m_stations)
        m_stations->ResetForFile(QString(), nullptr, true);
    ResetForFile(QString(), nullptr, true, nullptr);
}

void TFormBattute::ComputePointBook(TFormCoord *pointsBook)
{
    if (!m_stations || !pointsBook)
        return;
    // The computation shows its progress window; the fit and the drawing show their own.
    auto progress = std::make_unique<foundation::TProgressWindow>(parentWidget() ? parentWidget() : this);
    TPointBookSteps steps;
    steps.clear = [pointsBook] { pointsBook->ClearPointBook(true); };
    // Captured by reference, which holds because the steps are used within the call below, while
    // progress still exists. Closing it here keeps it from standing over the windows of the steps
    // that follow.
    steps.computed = [&progress] { progress.reset(); };
    steps.rotoTranslate = [pointsBook] { pointsBook->RotoTranslateSurvey(true); };
    steps.draw = [pointsBook] {
        pointsBook->gridENQ()->setFocus();
        pointsBook->DrawPoints(true);
    };
    survey::ComputePointBook(m_stations->List(), m_book, pointsBook->Book(), steps, networkHost());
    unbindAll();
}

// The computation works on the bound stations and on m_book, reading station after station through
// it. What the book holds afterwards is no longer a station being edited, so the form is left
// unbound and needs ResetForFile before it can be used again.
void TFormBattute::SolveStationNetwork(int origin)
{
    if (!m_stations)
        return;
    {
        foundation::TProgressWindow progress(parentWidget() ? parentWidget() : this);
        survey::SolveStationNetwork(m_stations->List(), m_book, origin, networkHost());
    }
    unbindAll();
}

void TFormBattute::DrawSurveyScheme(bool saveDrawing)
{
    if (!m_stations)
        return;
    {
        // The block closes the progress window before the forms are unbound.
        foundation::TProgressWindow progress(parentWidget() ? parentWidget() : this);
        survey::DrawSurveyScheme(m_stations->List(), m_book, networkHost(), saveDrawing);
    }
    unbindAll();
}

void TFormBattute::DrawStationLinks()
{
    if (!m_stations || !m_points)
        return;
    // The points book is used here and must come before unbindAll, which sets m_points to null.
    survey::DrawStationLinks(m_stations->List(), m_book, m_points->Book(), networkHost());
    unbindAll();
}

// --- events ---------------------------------------------------------------------------------

void TFormBattute::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    guarded(this, [this] {
        // The ranges come before the values: a field ignores a value outside its range, so a slope
        // or a coordinate written under the old angle limits would be lost.
        applyZenithType();
        cad_buttClick();
        alignEditBar();
        // The row may have become current while the form was hidden, when values are shown without
        // conversion; showing it again puts them in the project's zenith type.
        if (m_book.CurrentRow() >= 1)
            currentRowChanged(m_book.CurrentRow());
        else if (m_book.ReadingCount() == 0)
            showNoReading();
    });
}

void TFormBattute::closeEvent(QCloseEvent *event)
{
    // Stays false if FormClose does not come to its end, so a close that failed leaves the window
    // open.
    bool allow = false;
    guarded(this, [&] {
        ui->gridbattute->setFocus();
        QCoreApplication::processEvents();
        allow = FormClose();
    });
    // The close event is refused in both cases and an allowed close only hides the window, so the
    // form stays in existence and can be bound to another file.
    event->ignore();
    if (allow)
        hide();
}

// Asks, saves or gives up, and only then lets go of the input, the CAD, the points book and the
// stations. False leaves the window and its bindings in place.
bool TFormBattute::FormClose()
{
    // Nothing to save, nothing to ask: a question with no change behind it would be answered
    // without reading. Asked before anything lets go: Annulla keeps the window as it was.
    const foundation::TSaveAnswer answer = m_editor->AskOrGiveUp(
        [this] { return changed() ? m_editor->AskSaveChanges(true) : foundation::TSaveAnswer::Discard; });
    if (answer == foundation::TSaveAnswer::Keep)
        return false;
    // One action, as every window's save: the readings, their listing and the stations whole or
    // not at all; a save that failed (told once) keeps the window with its rows, still to save.
    if (!foundation::SaveOnAnswer(answer, [] { return true; }, [this] { saveAll(); }))
        return false;
    // After a refusal to save, a save broken off earlier is given up too; left set, the flag would
    // make changed() ask again with nothing bound.
    m_saveUnfinished = false;
    EndCadInput();
    m_editor->ReleaseCad();
    // Done before unbindAll, which sets m_points to null: the points window would otherwise stay
    // open and bound to its file.
    if (m_points) {
        m_points->hide();
        m_points->ResetForFile(QString(), false);
    }
    unbindAll();
    return true;
}

} // namespace survey
