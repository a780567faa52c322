/*
 * Edits the stations of a survey in a grid with an edit bar below it. m_list holds the rows and
 * writes the files; the grid reads its cells through m_model, so a change to the list shows after
 * a Sync or RowChanged, and the bar holds the current row as text until ConfirmStation stores it.
 * New stations come from the bar, CAD points, rows dragged from the points book, field books or
 * another project. m_mode, m_code and m_picks describe the running CAD input, and EndCadInput
 * returns them to idle. Closing the window saves or gives up the changes, then unbinds it from its
 * file and hides it.
 */
#include "survey/forms/form_stazioni.h"

#include "survey/core/PregeoBook.h"
#include "survey/core/RotoTranslation.h"

#include "ui_form_stazioni.h"

#include "drawing/core/NRPTraduci.h"
#include "drawing/widgets/NRPTraduciForm.h"
#include "foundation/core/ETerravox.h"
#include "foundation/core/mie_routine.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/U_Messaggi.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"
#include "survey/forms/FormSupport.h"
#include "survey/forms/PointGridView.h"
#include "survey/forms/formE_N_Q.h"
#include "survey/forms/D_Copia_Stazioni.h"
#include "survey/forms/D_orientaStazione.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"
#include "survey/core/FieldBookImport.h"

#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <cmath>
#include <numbers>

namespace survey {

using namespace formsupport;

// The order matters: bindHandlers creates m_editor, which FormCreate then uses for the confirm
// keys, the column widths, the rows' life and the popup menu.
TFormStazioni::TFormStazioni(QWidget *owner) : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::FormStazioni>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// The grid is a child widget, destroyed by the QWidget base after the members of this class are
// gone. It lets go of m_model here, so it never holds a model that has already been destroyed.
TFormStazioni::~TFormStazioni()
{
    ui->gridStazioni->setModel(nullptr);
}

TPointGridView *TFormStazioni::gridStazioni() const
{
    return ui->gridStazioni;
}

void TFormStazioni::bindHandlers()
{
    // True marks a press of the button itself, whose second press gives the new row up. The insert
    // key, the menu and the chain after a confirmation pass false, which always opens a row.
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(true); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, &TFormStazioni::del_buttClick);
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, &TFormStazioni::RETURN_BUTTClick);
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->Butt_ENQ, &QToolButton::clicked, this, &TFormStazioni::Butt_ENQClick);
    connectHandler(ui->cad_butt, &QToolButton::clicked, this, &TFormStazioni::cad_buttClick);
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { RedrawAllStations(false); });
    connectHandler(ui->butt_caricaLibrettoSecondario, &QToolButton::clicked, this,
                   &TFormStazioni::butt_caricaLibrettoSecondarioClick);
    connectHandler(ui->Butt_Orienta, &QToolButton::clicked, this, &TFormStazioni::Butt_OrientaClick);
    m_editor = new foundation::TGridEditor(this, ui->gridStazioni);
    // Giving up the changes: the drawn entities go first, while the rows still hold their handles,
    // because LoadStations sets every handle to 0. The rows are then read again from the file and
    // drawn as new ones, and the points book is redrawn if it too was modified.
    m_editor->OnChangesGivenUp([this] {
        for (int r = 1; r <= m_list.StationCount(); ++r)
            if (m_list.Handle(r) > 0 && m_list.Cad())
                cadCheck(m_list.Cad()->Elimina_Gruppo_entita(m_list.Handle(r)), "Elimina_Gruppo_entita");
        LoadStations(false);
        DrawAllStationsAnew(false);
        if (m_points && m_points->Book().Modified())
            m_points->DrawAsFiled();
    });
    m_editor->GuardConfirmButton(ui->RETURN_BUTT);
    m_editor->SetGridKeys(
        ui->Edit_Nome, [this] { foundation::TGridEditor::InsertOnce(ui->new_butt, [this] { new_buttClick(false); }); },
        [this] { ui->del_butt->click(); }, [this] { gridEnter(); });
    // Pairs grid columns with bar fields, so that a row can be shown in the bar and a CAD point
    // written to the E, N and Q fields by column. A new column with a field of its own needs an
    // entry here, in showStation and in editedStation.
    m_editor->BindPanel(ui->label_riga, {{scName, ui->Edit_Nome}, {scHeight, ui->Edit_H}, {scPressure, ui->Edit_Pr},
                                         {scTemperature, ui->Edit_T}, {scE, ui->Edit_E}, {scN, ui->Edit_N}, {scQ, ui->Edit_Q},
                                         {scAzimuth, ui->Edit_az}, {scComment, ui->Edit_comm}});
    // The codes its inputs send their points with: taken only as points of an input it runs.
    m_editor->DeclareInputCodes({cadKeyNew, cadKeyModify});
    // The CAD is asked for through a lambda at the time of use, because AttachCad can set or
    // change it long after this binding.
    m_editor->BindCad(
        ui->Edit_ricev, [this] { return m_list.Cad(); }, cadCheck, [this](int code) { Edit_ricevKeyPress(code); },
        [] { return foundation::FileBesideProgram(QStringLiteral(".WCP")); });
    connectHandler(ui->gridStazioni, &QAbstractItemView::doubleClicked, this, [this] { startInput(2); });
    connectHandler(ui->gridStazioni, &TPointGridView::rowsDropped, this, &TFormStazioni::rowsDropped);
    connectHandler(ui->gridStazioni->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { alignEditBar(); });
}

void TFormStazioni::FormCreate()
{
    // The field takes the codes that arrive from the CAD and hands them to Edit_ricevKeyPress; it
    // is not for typing.
    ui->Edit_ricev->setEnabled(false);
    ui->Edit_ricev->hide();
    // The list has no window of its own: its errors, questions and progress reach the user through
    // these callbacks.
    m_list.Host.error = [this](const QString &m) { dialogs::showError(this, m); };
    m_list.Host.askYesNo = [this](const QString &q) { return dialogs::askYesNo(this, q); };
    m_list.Host.processMessages = [] { QCoreApplication::processEvents(); };
    // The maximum is kept at 1 or more because a QProgressBar with the range 0 to 0 shows a busy
    // animation instead of a value. A maximum of 0 thus leaves the bar empty: range 0 to 1, value
    // 0.
    m_list.Host.progress = [this](int position, int maximum) {
        ui->ProgressBar1->setMaximum(std::max(maximum, 1));
        ui->ProgressBar1->setValue(maximum == 0 ? 0 : position);
    };
    const auto &headers = StationColumnHeaders();
    // The model keeps no copy of the rows: count and cells are asked of m_list each time. Code
    // that changes the list must tell the model, with Sync for rows added or removed and
    // RowChanged for one row's content.
    m_model = std::make_unique<TCellsModel>(
        QStringList(headers.begin(), headers.end()), [this] { return m_list.StationCount(); },
        [this](int r, int c) { return m_list.Cell(r, c); });
    ui->gridStazioni->setModel(m_model.get());
    // Bound over the grid's model: a confirmation stores the row, and what the bar then shows
    // (the next row's proposal) is the program's, not something typed and left unconfirmed.
    m_editor->SetConfirmKeys({ui->Edit_Nome, ui->Edit_H, ui->Edit_Pr, ui->Edit_T, ui->Edit_E, ui->Edit_N, ui->Edit_Q, ui->Edit_az,
                              ui->Edit_comm},
                             [this] {
                                 ui->gridStazioni->setFocus();
                                 ui->RETURN_BUTT->click();
                             });
    m_editor->KeepColumnsFitted({StationColumnWidths().begin(), StationColumnWidths().end()});
    ui->gridStazioni->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 7);
    m_editor->OnCurrentRowChanged([this](int row) { currentRowChanged(row); });
    // The rows' life: a new station is a row whose name is the blank.
    foundation::TRowStore rows;
    rows.count = [this] { return m_list.StationCount(); };
    rows.isNew = [this](int r) { return m_list.Cell(r, scName) == QStringLiteral(" "); };
    // Tells whether rows went by comparing the counts before and after, since DropUnconfirmedRows
    // is not asked for a result here.
    rows.sweep = [this] {
        const int before = m_list.StationCount();
        m_list.DropUnconfirmedRows();
        return m_list.StationCount() != before;
    };
    // The list inserts after its own current row, so the row asked for is made current first.
    rows.open = [this](int after) {
        m_list.SetCurrentRow(after);
        return m_list.InsertRowAfterCurrent();
    };
    rows.refresh = [this] { m_model->Sync(); };
    rows.show = [this](int r) { setCurrentRow(r); };
    rows.current = [this] { return m_list.CurrentRow(); };
    rows.setCurrent = [this](int r) { m_list.SetCurrentRow(r); };
    // Points at an object handed out by the editor; this window does not own it.
    m_rowLife = &m_editor->BindRowLife(std::move(rows));
    // Stations are dropped from the points book's grid only.
    ui->gridStazioni->AcceptDrop = [this](const TDraggedRows &rows) {
        return isVisible() && rows.gridName == QLatin1String("gridENQ") && rows.windowName == QLatin1String("TFormCoord");
    };

    m_popup = m_editor->SetPopupMenu(QStringLiteral("PopupMenu1"), {
        {"Inserisci", "Inserisci", [this] { foundation::TGridEditor::InsertOnce(ui->new_butt, [this] { new_buttClick(false); }); }},
        {"Elimina1", "Elimina", [this] { ui->del_butt->click(); }},
        {"Modifica1", "Modifica", [this] { startInput(2); }},
    });
    // Starts in the same idle, fileless state that closing the window returns to.
    ResetForFile(QString(), nullptr, false);
    drawing::TranslateForm(this);
}

// --- grid and edit bar ----------------------------------------------------------------------

void TFormStazioni::syncGrid()
{
    // The model learns the new row count before a row is chosen, otherwise the grid could be sent
    // to a row it does not know yet. With no current row the bar's label is given row 0.
    m_model->Sync();
    if (m_list.CurrentRow() >= 1)
        setCurrentRow(m_list.CurrentRow());
    else
        m_editor->ShowRowNumber(0, m_list.StationCount());
}

void TFormStazioni::Refresh()
{
    syncGrid();
}

// The list takes the row before the grid is moved, so whatever the move sets off already finds the
// new current row in m_list.
void TFormStazioni::setCurrentRow(int row)
{
    m_list.SetCurrentRow(row);
    foundation::TGridEditor::GoToRow(row, ui->gridStazioni->Row(), [this](int r) { ui->gridStazioni->SetRow(r); },
                                     [this](int r) { currentRowChanged(r); });
}

// Where the list, the CAD cursor and the edit bar follow the grid's row. Rows count from 1; a
// number outside the list, as an empty grid can give, changes nothing.
void TFormStazioni::currentRowChanged(int row)
{
    if (row < 1 || row > m_list.StationCount())
        return;
    m_list.SetCurrentRow(row);
    m_editor->MoveCursor(stationAt(row));
    m_editor->ShowRow(row, m_list.StationCount(), [&](int c) { return m_list.Cell(row, c); });
}

foundation::TCadPoint TFormStazioni::stationAt(int row) const
{
    foundation::TCadPoint p;
    m_list.StationPoint(row, p.x, p.y, p.z);
    return p;
}

// Fills the bar from a station without touching the list; editedStation is the way back.
// proposeStation uses it for values that belong to no stored row yet.
void TFormStazioni::showStation(const TSurveyStation &s)
{
    ui->Edit_Nome->setText(s.name);
    ui->Edit_H->Setvalore(s.instrumentHeight);
    ui->Edit_Pr->setText(foundation::FloatToTextN(1, s.pressure));
    ui->Edit_T->setText(foundation::FloatToTextN(1, s.temperature));
    ui->Edit_E->Setvalore(s.E);
    ui->Edit_N->Setvalore(s.N);
    ui->Edit_Q->Setvalore(s.Q);
    ui->Edit_az->Setvalore(s.azimuth);
    ui->Edit_comm->setText(s.comment);
}

// Builds a station from the bar's text as it stands, confirmed or not, numbered by the list's
// current row. Members not set here keep the defaults of TSurveyStation.
TSurveyStation TFormStazioni::editedStation() const
{
    TSurveyStation s;
    s.number = m_list.CurrentRow();
    s.name = ui->Edit_Nome->text();
    s.instrumentHeight = foundation::TextToFloat(ui->Edit_H->text());
    s.pressure = foundation::TextToFloat(ui->Edit_Pr->text());
    s.temperature = foundation::TextToFloat(ui->Edit_T->text());
    s.E = foundation::TextToFloat(ui->Edit_E->text());
    s.N = foundation::TextToFloat(ui->Edit_N->text());
    s.Q = foundation::TextToFloat(ui->Edit_Q->text());
    s.azimuth = foundation::TextToFloat(ui->Edit_az->text());
    s.comment = ui->Edit_comm->text();
    return s;
}

// The row label comes first and the fields follow in the same order as in BindPanel. It runs when
// the window is shown and whenever a column is resized.
void TFormStazioni::alignEditBar()
{
    m_editor->AlignPanelFields(ui->Panel_edit, {ui->label_riga, ui->Edit_Nome, ui->Edit_H, ui->Edit_Pr, ui->Edit_T, ui->Edit_E,
                                                ui->Edit_N, ui->Edit_Q, ui->Edit_az, ui->Edit_comm});
}

// --- binding and files ----------------------------------------------------------------------

void TFormStazioni::ResetForFile(const QString &stzPath, TFormCoord *pointsBook, bool quiet)
{
    // Binds the window to another stations file, or to none with an empty path. The points book is
    // not owned and may be null, in which case its button is disabled.
    m_points = pointsBook;
    // A quiet window closes without asking about changes; see FormClose.
    m_quiet = quiet;
    // No CAD input runs: mode 0 is idle, 1 new stations, 2 a station being modified. m_code is the
    // code the running input listens with, m_picks the points it has taken.
    m_mode = m_code = m_picks = 0;
    m_inserting = false;
    m_list.ResetForFile(stzPath);
    ui->new_butt->setChecked(false);
    ui->Butt_ENQ->setEnabled(pointsBook != nullptr);
    ui->Butt_ENQ->setChecked(false);
    foundation::KeepButtonWithPointsBook(ui->Butt_ENQ, pointsBook);
    ui->cad_butt->setChecked(false);
    m_model->Sync();
    // The casts give the list one element type, which the numeric fields, being classes derived
    // from QLineEdit, would not give by themselves.
    for (QLineEdit *e : {ui->Edit_Nome, static_cast<QLineEdit *>(ui->Edit_H), static_cast<QLineEdit *>(ui->Edit_Pr),
                         static_cast<QLineEdit *>(ui->Edit_T), static_cast<QLineEdit *>(ui->Edit_E),
                         static_cast<QLineEdit *>(ui->Edit_N), static_cast<QLineEdit *>(ui->Edit_Q),
                         static_cast<QLineEdit *>(ui->Edit_az), ui->Edit_comm})
        e->clear();
    ui->label_riga->clear();
    m_editor->FitColumns({StationColumnWidths().begin(), StationColumnWidths().end()});
}

void TFormStazioni::AttachCad(kelvast::IComKelvast *cad)
{
    m_list.AttachCad(cad);
    if (cad)
        cadCheck(cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

void TFormStazioni::LoadStations(bool draw)
{
    // When reading fails partway the list may already have changed, so the grid is brought in line
    // with it before the exception goes on to the caller.
    try {
        m_list.LoadStations();
    } catch (...) {
        syncGrid();
        throw;
    }
    // Handles from an earlier drawing are dropped: the rows just read count as not drawn, and a
    // later redraw starts from nothing.
    for (int r = 1; r <= m_list.StationCount(); ++r)
        m_list.SetHandle(r, 0);
    syncGrid();
    if (m_list.StationCount() > 0)
        setCurrentRow(1);
    if (draw)
        DrawAllStationsAnew(true);
}

// Writes the points book first, if one is shown from here and has a file, then the stations. The
// two belong to one save, which is why the callers in this window run it inside RunSaveAction or
// SaveOnAnswer.
void TFormStazioni::SaveStations()
{
    if (m_points && !m_points->Book().FileName().isEmpty())
        m_points->SavePointBook();
    m_list.SaveStations();
    syncGrid();
}

void TFormStazioni::SetStationRow(int row, const TSurveyStation &station)
{
    m_list.SetStationRow(row, station);
    m_model->RowChanged(row);
}

void TFormStazioni::RedrawAllStations(bool zoom)
{
    foundation::TProgressWindow progress(parentWidget() ? parentWidget() : this);
    m_list.RedrawAllStations(zoom);
    syncGrid();
}

// Forgets the handles and then draws. Entities already in the drawing are not removed here: a
// caller that wants them gone must delete them while the handles still exist, as the handler for
// changes given up does.
void TFormStazioni::DrawAllStationsAnew(bool zoom)
{
    for (int r = 1; r <= m_list.StationCount(); ++r)
        m_list.SetHandle(r, 0);
    RedrawAllStations(zoom);
}

// Returns what the list returns for the added station. The grid shows the new row, but the current
// row is not moved and nothing is drawn from here.
int TFormStazioni::AddStationFromPoint(const TSurveyPoint &point)
{
    const int r = m_list.AddStationFromPoint(point);
    m_model->Sync();
    return r;
}

void TFormStazioni::UpgradeReadingFileNames()
{
    TWaitCursor wait;
    m_list.UpgradeReadingFileNames();
    syncGrid();
}

// The window is left bound to no file and quiet, so closing it afterwards asks nothing.
void TFormStazioni::DeleteAllStations()
{
    TWaitCursor wait;
    m_list.DeleteAllStations();
    ResetForFile(QString(), nullptr, true);
}

// Adds the stations found in a field book to the list, draws them and reports the count. False
// means the book could not be read, and then the list is untouched.
bool TFormStazioni::FindFieldBookStations(const QString &file)
{
    const auto lines = readBookLines(this, file);
    if (!lines)
        return false;
    int count = 0;
    std::vector<survey::TSetUpAgain> again;
    {
        // The inner block ends the progress display before the redraw, which opens a progress
        // window of its own, and before the message.
        TBookProgress progress(this, tx("IDENTIFICAZIONE STAZIONI"));
        count = survey::AddFieldBookStations(m_list, *lines, progress.station(), progress.lines(), &again);
    }
    m_model->Sync();
    RedrawAllStations(true);
    // A station set up again elsewhere (or with another height) is a station of its own: said
    // with the count, so the user knows where its readings went.
    QString text = QStringLiteral(" ") + tx("Trovate n.") + QStringLiteral(" ") + QString::number(count) + QStringLiteral(" ")
                   + tx("Stazioni - Continuo la decodifica delle battute");
    if (!again.empty())
        text += u'\n' + survey::SetUpsAgainMessage(again);
    dialogs::showMessage(this, text);
    return true;
}

// Works as FindFieldBookStations does, for a Pregeo book of the given version, and also keeps the
// GPS data and the fiducial points found on the way.
bool TFormStazioni::FindPregeoStations(const QString &file, int version)
{
    const auto lines = readBookLines(this, file);
    if (!lines)
        return false;
    std::vector<foundation::TSurveyPoint> fiducials;
    int count = 0;
    {
        TBookProgress progress(this, tx("RICERCA STAZIONI - PREGEO "));
        count = survey::AddPregeoStations(m_list, *lines, version, fiducials, progress.station(), progress.lines());
    }
    m_list.SaveGps();
    // The fiducial points go into the set bound to the stations' own file name. The set is local
    // to this call, so without a file name nothing is written and the points end with it.
    survey::TRotoTranslationSet set;
    set.BindToFile(m_list.FileName());
    for (const foundation::TSurveyPoint &f : fiducials)
        set.AddFiducialPoint(f);
    if (!m_list.FileName().isEmpty())
        set.SaveFiducialPoints();
    m_model->Sync();
    RedrawAllStations(true);
    dialogs::showMessage(this, QStringLiteral(" ") + tx("Trovate n.") + QStringLiteral(" ") + QString::number(count)
                                   + QStringLiteral(" ") + tx("Stazioni - Continuo la decodifica delle battute"));
    return true;
}

// --- commands -------------------------------------------------------------------------------

void TFormStazioni::new_buttClick(bool fromButton)
{
    // A checkable button has already switched when clicked arrives, so an unchecked button here
    // means it was pressed a second time.
    if (isVisible() && fromButton && !ui->new_butt->isChecked()) {
        // The new row given up: the row it was opened after is current again and shown, so that
        // "Conferma" writes no proposal over another row.
        m_inserting = false;
        EndCadInput();
        m_rowLife->Sweep();
        return;
    }
    // After the row chosen, a row given up before it swept.
    proposeStation(m_rowLife->Open());
    if (isVisible())
        foundation::TGridEditor::FocusProposal(ui->Edit_Nome);
    // The CAD command is started for the first row of a series. The rows that follow a
    // confirmation find m_inserting set and go on under the same command; EndCadInput clears the
    // flag.
    if (!m_inserting)
        startInput(1);
    m_inserting = true;
}

// Puts a free name and default values in the bar only. The row in the list keeps its blank name
// until ConfirmStation stores it, and that blank is what lets Sweep recognise and drop a row given
// up.
void TFormStazioni::proposeStation(int row)
{
    TSurveyStation proposal = TStationList::NewStationDefaults(row);
    proposal.name = m_list.FreeStationName(row);
    showStation(proposal);
    ui->Edit_Pr->setText(QStringLiteral("760.0"));
    ui->Edit_T->setText(QStringLiteral("20.0"));
}

void TFormStazioni::RETURN_BUTTClick()
{
    // The row the bar shows: a new row left behind by another row chosen is given up first.
    m_rowLife->Target();
    // A refused station keeps its row and what was typed: no next row is opened over it.
    if (!ConfirmStation() && m_list.CurrentRow() >= 1)
        return;
    // With the button still down, confirming one station opens the next, so a series can be
    // entered without pressing it again. The test above lets a failure without a current row come
    // this far, so in an empty list this opens the first row.
    if (ui->new_butt->isChecked())
        new_buttClick(false);
    else
        ui->new_butt->setChecked(false);
}

// Checks the name, settles a rename, stores the bar in the current row and redraws the station.
// False means nothing was stored: invalid or duplicate name, no current row, or the rename refused
// by the user. The caller then keeps what was typed.
bool TFormStazioni::ConfirmStation()
{
    const int row = m_list.CurrentRow();
    TSurveyStation s = editedStation();
    switch (m_list.CheckName(s.name, row)) {
    case 1:
        dialogs::showError(this, tx("Nome Stazione non valido"));
        return false;
    case 2:
        // A hidden window refuses the duplicate without a message box.
        if (isVisible())
            dialogs::showError(this, tx("Esiste gia una Stazione con lo stesso nome"));
        return false;
    default:
        break;
    }
    if (row < 1)
        return false;
    const QString oldName = m_list.Cell(row, scName);
    bool renamed = false;
    if (m_list.IsRename(row, s.name)) {
        if (!dialogs::askYesNo(this, tx("La modifica del nome comporta il rinomino di tutte le") + QStringLiteral("\n")
                                         + tx("battute di collegameto alle altre stazioni, le modifiche saranno")
                                         + QStringLiteral("\n ") + tx("memorizzate automaticamente")
                                         + QStringLiteral("\n") + tx("Vuoi effettuare le modifiche ?")))
            return false;
        // The rename reaches the readings that link other stations to this one. The name it
        // returns is the one to keep, so it goes back into the bar, from which the row is read
        // again below.
        s.name = m_list.RenameStation(oldName, s.name);
        ui->Edit_Nome->setText(s.name);
        renamed = true;
    } else if (oldName != QStringLiteral(" ") && !oldName.trimmed().isEmpty() && oldName != s.name) {
        // The text differs from the old name, but IsRename does not count it as a rename: the list
        // is told without asking the user. A new row, whose old name is blank, has nothing to
        // follow and skips this.
        m_list.FollowCaseOfName(oldName, s.name);
    }
    s = editedStation();
    m_list.SetStationRow(row, s);
    m_model->RowChanged(row);
    if (isVisible())
        ui->gridStazioni->setFocus();
    // The old handle goes in and the one returned is stored, so that the next redraw or deletion
    // refers to the entity now in the drawing.
    m_list.SetHandle(row, m_list.DrawStation(s, m_list.Handle(row), false));
    // The question promised that a rename is saved at once. It comes after SetStationRow, so the
    // file written already holds the new name.
    if (renamed)
        foundation::RunSaveAction([this] { SaveStations(); });
    return true;
}

void TFormStazioni::del_buttClick()
{
    // Ends a running input before rows move, since it may be tied to a row about to be deleted or
    // renumbered.
    EndCadInput();
    // The bar then shows the row now current, never the one deleted.
    m_editor->DeleteSelectedRows(m_list.CurrentRow(), m_list.StationCount(), tx("Sei sicuro di cancellare le righe n°"),
                                 [this](int first, int last) { m_list.DeleteRows(first, last); }, true);
}

void TFormStazioni::Butt_ENQClick()
{
    if (!isVisible() || !m_points)
        return;
    m_points->setVisible(ui->Butt_ENQ->isChecked());
    if (!ui->Butt_ENQ->isChecked())
        ui->gridStazioni->setFocus();
    // A running input goes on with the book shown or hidden: its points stay the stations'.
    registerReceiver(m_mode == 0 ? cadKeyPick : m_code);
}

// Copies chosen stations from another project into this one. The current changes are saved before
// the file is chosen, so cancelling the file dialog afterwards still leaves them saved.
void TFormStazioni::butt_caricaLibrettoSecondarioClick()
{
    EndCadInput();
    if (!dialogs::askYesNo(this, tx("L importazione di libretti da altri progetti comporta il") + QStringLiteral("\n")
                                     + tx("salvataggio automatico  delle modifiche fin ad ora apportate")
                                     + QStringLiteral("\n") + tx("Vuoi effettuare l importazione ?")))
        return;
    foundation::RunSaveAction([this] { SaveStations(); });
    const QString file =
        dialogs::openFileName(this, QString(), QStringLiteral("Import"), tx("Progetto Viatrix") + QStringLiteral(" (*.TOP)"));
    if (file.isEmpty())
        return;
    // The stations file is looked for beside the chosen project, with the same name and the
    // extension .STZ in upper or lower case.
    const QString otherStz = platform::findFileCaseless(platform::changeFileExt(file, QStringLiteral(".STZ")));
    if (otherStz.isEmpty()) {
        dialogs::showError(this, tx("Il progetto selezionato è privo di Stazioni !"));
        return;
    }
    // The other project is read into a list of its own, so m_list stays as it is until the dialog
    // is accepted and CopyStations runs.
    TStationList other;
    // The other project's stations that do not read are named, as the project's own are.
    other.Host.error = [this](const QString &message) { dialogs::showWarning(this, message); };
    other.ResetForFile(otherStz);
    other.LoadStations();
    // A window of its own, as the program's other modal dialogs.
    TDialogogCopiaStaz dialog(other, m_list, file, nullptr);
    if (dialogs::execDialog(dialog) == QDialog::Accepted) {
        m_list.CopyStations(other, dialog.Items());
        m_model->Sync();
    }
    if (kelvast::IComKelvast *cad = m_list.Cad())
        cadCheck(cad->set_mostra_nascondi_cursore_w(true), "set_mostra_nascondi_cursore_w");
}

// Works on a copy of the row, so a cancelled orientation leaves the list as it was. Without a
// current row the azimuth is just shown in the bar.
void TFormStazioni::Butt_OrientaClick()
{
    const int row = m_list.CurrentRow();
    TSurveyStation station = m_list.GetStationRow(row);
    if (!OrientStation(station, nullptr))
        return;
    ui->Edit_az->Setvalore(station.azimuth);
    if (row < 1)
        return;
    // ConfirmStation reads the bar again, where the azimuth was put above, so the row ends with
    // the bar's values, a checked name and a fresh drawing.
    m_list.SetStationRow(row, station);
    m_model->RowChanged(row);
    ConfirmStation();
}

// --- CAD input ------------------------------------------------------------------------------

void TFormStazioni::registerReceiver(int code)
{
    m_editor->Listen(code);
}

// While idle the grid listens for picks in the drawing; during an input it goes on listening with
// that input's code, so entering the grid does not interrupt it.
void TFormStazioni::gridEnter()
{
    registerReceiver(m_mode == 0 ? cadKeyPick : m_code);
}

void TFormStazioni::cad_buttClick()
{
    m_editor->SwitchCad(ui->cad_butt->isChecked(), isVisible(), m_mode == 0 ? cadKeyPick : m_code);
}

void TFormStazioni::startInput(int mode)
{
    kelvast::IComKelvast *cad = m_list.Cad();
    // A new row given up by the station chosen (the press of a double click) goes first: the
    // CAD window's command started next lets it go, and the rows moving up then would leave
    // "Modifica Stazione" on the station below the one chosen.
    if (mode == 2)
        m_rowLife->Target();
    // There is nothing to modify without a current row. New stations need none, as their row was
    // opened by new_buttClick.
    if (mode == 2 && m_list.CurrentRow() < 1)
        return;
    // The mode is set even when no CAD is attached, so EndCadInput still has a state to clear and
    // releases the new-station button.
    m_mode = mode;
    m_picks = 0;
    m_code = mode == 1 ? cadKeyNew : cadKeyModify;
    if (!cad)
        return;
    if (mode == 1)
        m_editor->StartNewRowsInput(-1, 0, 1000000, cadKeyNew, tx("Inserimento Stazione"), tx("Nuova Stazione"));
    else
        // "Modifica Stazione" belongs to the station it started on: another station chosen ends
        // it, that station as filed, so its orientation point never orients another station.
        m_editor->StartRowInput(-1, 1, 2, cadKeyModify, tx("Modifica Stazione"),
                                tx("Coordinate stazione") + QLatin1Char('|') + tx("Punto Orientamento"), [this] { EndCadInput(); });
}

// Returns to idle: button up, counters at 0, CAD input ended, picks listened for again. Calling it
// while idle does nothing, so other commands can call it without checking.
void TFormStazioni::EndCadInput()
{
    if (m_mode == 0)
        return;
    // setChecked does not emit clicked, so new_buttClick is not run from here.
    ui->new_butt->setChecked(false);
    m_picks = 0;
    m_inserting = false;
    m_mode = 0;
    m_code = 0;
    // The state is already cleared when pending events run. If one of them calls EndCadInput
    // again, that call finds mode 0 and returns at once.
    QCoreApplication::processEvents();
    m_editor->EndPointInput();
    registerReceiver(cadKeyPick);
}

void TFormStazioni::Edit_ricevKeyPress(int key)
{
    kelvast::IComKelvast *cad = m_list.Cad();
    if (!cad)
        return;
    // The point belongs to the code just received, so it is read once, before the cases use it.
    const auto [x, y, z] = m_editor->ReadCursor();
    switch (key) {
    case cadKeyNew:
        // A point of the new stations' input goes into a row opened for it.
        if (m_rowLife->PointRow([this](int r) { proposeStation(r); }) < 1)
            break;
        m_editor->ShowPoint({x, y, z}, scE, scN, scQ);
        // Confirms the row just filled and, while the new-station button is down, opens the next
        // one for the next point.
        ui->RETURN_BUTT->click();
        break;
    case cadKeyPick:
        m_editor->SelectPicked(m_list.NearestStation(x, y), m_list.StationCount(), [this](int r) { setCurrentRow(r); },
                               [this](int r) { return stationAt(r); });
        break;
    case cadKeyModify:
        if (m_mode != 2)
            break;
        // Into the station the input started on, made current again where it moved; none once
        // the input ended.
        if (m_editor->RowInputPoint() < 1)
            break;
        // The first point gives the station's position, any later one its orientation. The
        // position stays in the bar until the orientation point confirms both together.
        if (++m_picks == 1) {
            m_editor->ShowPoint({x, y, z}, scE, scN, scQ);
        } else {
            const double e = foundation::TextToFloat(ui->Edit_E->text());
            const double n = foundation::TextToFloat(ui->Edit_N->text());
            // Taking the east difference first measures the angle clockwise from north, in gons,
            // 400 to the circle. From a station at E 100, N 100 a point at 110, 100 gives 100; a
            // point at 90, 100 gives -100, which the next step turns into 300.
            double azimuth = std::atan2(x - e, y - n) * 200.0 / std::numbers::pi;
            if (azimuth < 0)
                azimuth += 400.0;
            ui->Edit_az->Setvalore(azimuth);
            ui->RETURN_BUTT->click();
        }
        break;
    case cadKeyInputDone:
        // A new row left unconfirmed goes when the input ends. The test must come before
        // EndCadInput, which sets the mode to 0.
        if (m_mode != 0)
            m_rowLife->Sweep();
        EndCadInput();
        break;
    default:
        break;
    }
}

void TFormStazioni::rowsDropped(const TDraggedRows &rows)
{
    // A drag without rows, or one that begins with a row number below 1, adds nothing.
    if (!m_points || rows.rows.empty() || rows.rows.front() < 1)
        return;
    // Calls the list directly rather than this window's AddStationFromPoint, so the grid is
    // synchronised once after the whole drag instead of after each point.
    for (int r : rows.rows)
        m_list.AddStationFromPoint(m_points->GetPointRow(r));
    m_model->Sync();
    ui->gridStazioni->setFocus();
    if (m_list.StationCount() > 0)
        setCurrentRow(m_list.StationCount());
}

// --- events ---------------------------------------------------------------------------------

void TFormStazioni::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    guarded(this, [this] {
        // setChecked alone does not run the click handler, so the CAD is switched on by the
        // explicit call that follows.
        ui->cad_butt->setChecked(true);
        cad_buttClick();
        alignEditBar();
    });
}

void TFormStazioni::closeEvent(QCloseEvent *event)
{
    // Stays false if the steps below return early or fail, so the window then remains open.
    bool allow = false;
    guarded(this, [&] {
        // Moving the focus to the grid makes the field being edited finish its check, before
        // anything is compared or saved.
        ui->gridStazioni->setFocus();
        QCoreApplication::processEvents();
        // A field whose range check failed keeps the focus and so keeps the window open.
        if (focusWidget() != ui->gridStazioni && QApplication::focusWidget() != ui->gridStazioni && isActiveWindow())
            return;
        allow = FormClose();
    });
    // The close event is always refused and an allowed close just hides the window, so the object
    // remains and can be bound to another file and shown again.
    event->ignore();
    if (allow)
        hide();
}

bool TFormStazioni::FormClose()
{
    // Asked only when a save would write something new: the stations or the points book shown
    // from here differ from their files. Asked before anything lets go: Annulla keeps the window.
    const bool changed = m_list.Modified() || (m_points && !m_points->Book().FileName().isEmpty() && m_points->Book().Modified());
    // No: the stations (and the points book shown from here) drawn as their files hold them.
    const foundation::TSaveAnswer answer = m_editor->AskOrGiveUp(
        [&] { return !m_quiet && changed ? m_editor->AskSaveChanges(true) : foundation::TSaveAnswer::Discard; });
    // Up to here nothing has been released: the input, the CAD and the points book are as they
    // were, so the user can go on working.
    if (answer == foundation::TSaveAnswer::Keep)
        return false;
    // The stations and the points book shown from here: one action, as every window's save.
    if (!foundation::SaveOnAnswer(answer, [] { return true; }, [this] { SaveStations(); }))
        return false;
    EndCadInput();
    m_editor->ReleaseCad();
    // The points book is hidden and unbound together with this window. This has to precede
    // ResetForFile below, which sets m_points to null.
    if (m_points) {
        m_points->hide();
        m_points->ResetForFile(QString(), false);
    }
    ResetForFile(QString(), nullptr, false);
    return true;
}

} // namespace survey
