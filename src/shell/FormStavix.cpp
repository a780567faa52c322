/*
 * Keeps the list of structural projects of one survey file and lets the user add, confirm, delete
 * and open them. The rows live in m_list; the grid editor shows them through callbacks, and the
 * edit fields hold a copy of the current row until RETURN_BUTTClick writes it back and saves.
 * Opening a project goes through the handler set by SetOnProjectChosen, while m_rowsWindows is
 * told of folders renamed or about to be deleted. ResetForFile must come before LoadProjects and
 * before the handler is set, because it clears the file name, the rows and the handler. Rows count
 * from 1 throughout, whereas Qt's grid signals count from 0.
 */
#include "shell/FormStavix.h"

#include "ui_FormStavix.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/CadReceiver.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/core/folders.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"
#include "shell/StavixProject.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScopeGuard>

namespace shell {

using drawing::TranslateText;
using platform::handlers::connectHandler;
namespace dialogs = platform::dialogs;

namespace {
constexpr int kStavixConfirmCode = 40;
constexpr int kStavixPickCode = 41;
constexpr int kSolidZSnap = 2;
// Widths in column order; columns 1 to 3 hold the folder, the type and the description, as
// gridPoligSelectCell reads them.
const std::vector<int> kStavixColumnWidths{40, 150, 120, 150};
// A project is chosen by picking the joints file inside its folder; chooseProjectFolder then keeps
// only the folder.
const QString kJointsFilter = QStringLiteral("Stavix,Quenlo,Ferun,Tormex|JOINT.dat");

} // namespace

// The order matters: bindHandlers builds m_editor, which FormCreate needs at once through
// ResetForFile.
TFormStavix::TFormStavix(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::FormStavix>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TFormStavix::~TFormStavix() = default;

// The widgets handed out here and by the next two getters belong to the window, so callers must
// not delete them or keep them longer than it lives.
foundation::TStringGrid *TFormStavix::Grid() const
{
    return ui->gridPolig;
}

QProgressBar *TFormStavix::ProgressBar() const
{
    return ui->ProgressBar1;
}

QCheckBox *TFormStavix::CheckVisDTM() const
{
    return ui->CheckVisDTM;
}

void TFormStavix::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    // The list and each project's data written together: one action.
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { foundation::RunSaveAction([this] { new_buttClick(); }); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { foundation::RunSaveAction([this] { del_buttClick(); }); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { foundation::RunSaveAction([this] { RETURN_BUTTClick(); }); });
    connectHandler(ui->butt_FormVerticiArea, &QToolButton::clicked, this, [this] { butt_FormVerticiAreaClick(); });
    connectHandler(ui->CheckVisDTM, &QCheckBox::clicked, this, [this] { CheckVisDTMClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { ridis_buttClick(); });
    connectHandler(ui->Cercaprogetto1, &QAction::triggered, this, [this] { Cercaprogetto1Click(); });
    connectHandler(ui->Inserisci1, &QAction::triggered, this, [this] { new_buttClick(); });
    connectHandler(ui->Elimina1, &QAction::triggered, this, [this] { del_buttClick(); });
    connectHandler(ui->Modifica1, &QAction::triggered, this, [this] { Modifica1Click(); });
    connectHandler(ui->Conferma1, &QAction::triggered, this, [this] { RETURN_BUTTClick(); });
    // Qt's row 0 is list row 1. When no cell is current Qt gives -1, which becomes 0 here, and
    // gridPoligSelectCell ignores what is not a project row.
    connectHandler(ui->gridPolig, &QTableWidget::currentCellChanged, this,
                   [this](int row, int, int, int) { gridPoligSelectCell(row + 1); });
    connectHandler(ui->gridPolig, &QTableWidget::cellDoubleClicked, this, [this](int, int) { butt_FormVerticiAreaClick(); });
    ui->Edit_Nome->setContextMenuPolicy(Qt::CustomContextMenu);
    for (QWidget *w : {static_cast<QWidget *>(ui->gridPolig), static_cast<QWidget *>(ui->Edit_Nome)})
        connectHandler(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint &at) { showPopup(w, at); });
    connectHandler(ui->gridPolig->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) { alignPanel(); });
    m_editor = new foundation::TGridEditor(this, ui->gridPolig);
    // The last callback reaches m_receiver through this, so it may run only once the receiver has
    // been built below.
    m_editor->SetGridKeys(ui->Edit_Nome, [this] { new_buttClick(); }, [this] { del_buttClick(); }, [this] { m_receiver->Listen(); });
    m_editor->BindPanel(ui->label_riga, {});
    m_editor->SetConfirmKeys({ui->Edit_Nome, ui->Edit_commento, ui->Lista_stili}, [this] { RETURN_BUTTClick(); });
    m_receiver = std::make_unique<foundation::TCadReceiver>(*m_editor, kStavixConfirmCode, kStavixPickCode);
    m_receiver->BindSwitch(ui->cad_butt);
    // The CAD is asked for at the time of use, not captured here, so one attached later by
    // AttachCad is picked up without binding again. A confirm from the CAD acts like the confirm
    // button; a pick looks for the list row whose group was hit, which is why rows must keep their
    // group.
    m_receiver->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](int32_t status, const char *member) { check(status, member); },
        {[this](const foundation::TCadPoint &) { RETURN_BUTTClick(); },
         [this](const foundation::TCadPoint &at) {
             m_editor->SelectPickedGroup(at, QString::fromLatin1(kStavixProjectGroup),
                                         [this](std::int32_t head) { return m_list.RowOfGroup(head); }, at);
         },
         {}, {}, [this] { return m_cad != nullptr; }, {}});
    m_editor->OnGridLeft([this] { m_receiver->ListenForPoint(); });
    // The grid holds no data of its own: the editor reads count and cells from m_list by these
    // callbacks. IsNew and DropNew let it give up a row not yet confirmed, and the last callback
    // empties the fields that mirror a row.
    m_editor->BindList({kStavixColumns, [this] { return m_list.Count(); }, [this](int c, int r) { return m_list.Cell(c, r); },
                        kStavixColumnWidths, [this](int r) { gridPoligSelectCell(r); }, [this](int r) { return m_list.IsNew(r); },
                        [this] { return m_list.DropNew(); }, [this] {
                            ui->Edit_Nome->clear();
                            ui->Edit_commento->clear();
                        }});
    ui->gridPolig->installEventFilter(this);
}

void TFormStavix::FormCreate()
{
    foundation::PrepareGridForm(this, {ui->gridPolig});
    ui->gridPolig->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->Edit_ricev->setEnabled(false);
    ResetForFile(QString());
}

void TFormStavix::check(int32_t status, const char *member)
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

// Null is accepted: it is stored, and the calls to the CAD elsewhere test for it first.
void TFormStavix::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

// Puts the window back to an empty list bound to the given file, without reading it; LoadProjects
// does that. The attached CAD is kept. An empty name means no file, the state after construction
// and after a close.
void TFormStavix::ResetForFile(const QString &fileName)
{
    // Drops the handler and, with it, the code of the opened project, so the owner has to set its
    // handler again after each reset.
    SetOnProjectChosen({});
    m_rowsWindows.Clear();
    m_fileName = fileName;
    ui->CheckVisDTM->setChecked(false);
    ui->CheckVisDTM->setEnabled(true);
    ui->cad_butt->setChecked(true);
    m_notRedrawing = true;
    m_drawnOnce = false;
    m_list.Clear();
    m_editor->ShowList();
    ui->Edit_Nome->clear();
    ui->Edit_commento->clear();
    ui->label_riga->clear();
}

void TFormStavix::SetOnProjectChosen(TProjectChosen handler)
{
    // The remembered project belongs to the previous handler, so butt_FormVerticiAreaClick must
    // not go back to it under the new one.
    m_opened = 0;
    m_onProjectChosen = std::move(handler);
}

void TFormStavix::LoadProjects(bool draw)
{
    m_list.Load(m_fileName);
    platform::winmsg::letMessagesThrough();
    m_editor->ShowList();
    if (m_list.Count() > 0)
        m_editor->SelectListRow(1);
    if (draw) {
        // Group numbers held by the rows are dropped before the drawing pass; with draw false they
        // are left as loaded.
        m_list.ForgetGroups();
        DrawAllProjects();
    }
}

void TFormStavix::SaveProjects()
{
    // A row given no folder is no project: it is never written.
    m_editor->SweepBlankRows();
    foundation::RunSaveAction([this] { m_list.Save(m_fileName); });
}

// Changes the row in memory and on the grid only; the caller has to call SaveProjects to get it
// into the file.
void TFormStavix::SetProjectRow(int row, const TStavixProjectRow &record)
{
    m_list.SetProjectRow(row, record);
    m_editor->ShowListRow(row);
}

void TFormStavix::gridPoligSelectCell(int row)
{
    // A row holds no point of its own: the CAD cursor stays where it is.
    if (!m_list.IsProjectRow(row))
        return;
    ui->Edit_Nome->setText(m_list.Cell(1, row));
    // A type text not among the items gives -1, which falls back to the first entry.
    const int type = static_cast<int>(StavixTypeItems().indexOf(m_list.Cell(2, row)));
    ui->Lista_stili->setCurrentIndex(type >= 0 ? type : 0);
    ui->Edit_commento->setText(m_list.Cell(3, row));
    m_editor->ShowRowNumber(row, m_list.Count());
}

// Returns the folder with a closing slash, or an empty string when the chooser is cancelled:
// picking "/lavori/casa/JOINT.dat" gives "/lavori/casa/".
QString TFormStavix::chooseProjectFolder()
{
    int index = 1;
    const QString chosen = dialogs::openFileName(this, TranslateText(QStringLiteral("Progetto")), QString(), kJointsFilter, index);
    if (chosen.isEmpty())
        return {};
    return QFileInfo(chosen).absolutePath() + u'/';
}

// Inserts the row first and asks for its folder afterwards. Nothing is saved here: the folder only
// sits in the edit field until RETURN_BUTTClick checks it and writes the record.
void TFormStavix::new_buttClick()
{
    const int row = m_editor->InsertListRow([this](int after) { return m_list.InsertAfter(after); });
    // A provisional name while the chooser is open, "Progetto3" for row 3; the chosen folder
    // replaces it.
    ui->Edit_Nome->setText(TranslateText(QStringLiteral("Progetto")) + QString::number(row));
    ui->Edit_commento->clear();
    ui->Lista_stili->setCurrentIndex(0);
    const QString folder = chooseProjectFolder();
    if (folder.isEmpty()) {
        // The chooser closed: the new row is given up, the row it was opened after shown again.
        m_editor->SweepBlankRows();
        return;
    }
    ui->Edit_Nome->setText(folder);
    foundation::TGridEditor::FocusProposal(ui->Edit_Nome);
}

void TFormStavix::RETURN_BUTTClick()
{
    const int row = m_editor->TargetRow();
    // Folders keep their spelling: on this system the case of a folder's name matters.
    const QString folder = TStavixProjects::FolderOf(ui->Edit_Nome->text());
    // Both refusals return before the record is changed or saved, and leave the typed text in
    // place to be corrected.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        dialogs::showError(this, TranslateText(QStringLiteral("Progetto non esistente")));
        ui->Edit_Nome->setFocus();
        return;
    }
    if (m_list.FolderTaken(folder, row)) {
        dialogs::showError(this, TranslateText(QStringLiteral("Esiste gia il Progetto")));
        ui->Edit_Nome->setFocus();
        return;
    }
    if (!m_list.IsProjectRow(row))
        return;
    // Starts from the stored record rather than a blank one, so fields not edited here survive the
    // confirm.
    TStavixProjectRow record = m_list.GetProjectRow(row);
    // Taken before the record is overwritten, since Renamed below needs the old and the new
    // folder. It is blank for a row confirmed for the first time, and then there is nothing to
    // rename.
    const QString oldFolder = record.folder;
    record.number = row;
    record.folder = folder;
    // A combo box with nothing selected gives -1, stored as type 0.
    record.type = std::max(0, ui->Lista_stili->currentIndex());
    record.description = ui->Edit_commento->text();
    // The row keeps the group its project is drawn with, so a pick still finds it.
    SetProjectRow(row, record);
    ui->gridPolig->setFocus();
    SaveProjects();
    // The data window open on the project goes on with its new folder.
    if (!oldFolder.trimmed().isEmpty())
        m_rowsWindows.Renamed(oldFolder, record.folder);
}

void TFormStavix::Modifica1Click()
{
    ui->Edit_Nome->setFocus();
}

// Only fills the edit field; the row changes when it is confirmed. Cancelling the chooser leaves
// the text as it was.
void TFormStavix::Cercaprogetto1Click()
{
    const QString folder = chooseProjectFolder();
    if (!folder.isEmpty())
        ui->Edit_Nome->setText(folder);
    ui->Edit_Nome->setFocus();
}

void TFormStavix::showPopup(QWidget *on, const QPoint &at)
{
    // The folder search writes into the name field, so it is offered only when the menu is opened
    // there.
    ui->Cercaprogetto1->setEnabled(on == ui->Edit_Nome);
    m_editor->PopUp(QStringLiteral("Pop_Edit"), {ui->Cercaprogetto1, ui->Inserisci1, ui->Elimina1, ui->Modifica1, ui->Conferma1}, on,
                    at);
}

void TFormStavix::del_buttClick()
{
    // Filled while the rows still exist, because their codes are needed after the deletion to find
    // their data sections.
    std::vector<std::int32_t> codes;
    const bool removed = m_editor->DeleteListRows(
        TranslateText(QStringLiteral("Saranno cancellate le righe n°")),
        [this](int top, int bottom) {
            // DeleteRows takes a count, not a last row: rows 2 to 4 give 4 - 2 + 1 = 3. Each group
            // it returns is then erased from the drawing.
            for (std::int32_t head : m_list.DeleteRows(top, bottom - top + 1))
                DrawProjectRow(head, true);
        },
        // The data window open on a project deleted closes first, as its own close does:
        // Annulla keeps it, and the project.
        [this, &codes](int top, int bottom) {
            QStringList folders;
            for (int r = top; r <= bottom; ++r) {
                folders << m_list.GetProjectRow(r).folder;
                codes.push_back(m_list.Code(r));
            }
            return m_rowsWindows.LetGo(folders);
        });
    if (!removed || m_fileName.isEmpty())
        return;
    // A deleted project takes its data with it; the list is written with it.
    SaveProjects();
    // Opened after SaveProjects has written the same file, so the sections are erased from the
    // file as it stands with the new list.
    foundation::TBigIniFile ini(m_fileName);
    for (std::int32_t code : codes)
        if (code > 0)
            ini.EraseSection(StavixDataSection(code));
    ini.UpdateFile();
}

void TFormStavix::butt_FormVerticiAreaClick()
{
    m_editor->LetReceiverGo();
    const int row = m_editor->CurrentRow();
    // Without a handler, or on a row that is no project, opening does nothing.
    if (!m_onProjectChosen || !m_list.IsProjectRow(row))
        return;
    if (m_onProjectChosen(m_list.GetProjectRow(row))) {
        // Remembered by code and not by row number, since inserting or deleting rows shifts the
        // numbers.
        m_opened = m_list.Code(row);
        return;
    }
    // The data window kept the project it shows: the list goes back to it.
    for (int r = 1; r <= m_list.Count(); ++r)
        if (m_list.Code(r) == m_opened)
            m_editor->SelectListRow(r);
}

void TFormStavix::CheckVisDTMClick()
{
    if (!ui->CheckVisDTM->isChecked())
        return;
    const QString drawing = platform::findFileCaseless(foundation::CompanionDxfName(m_fileName, QStringLiteral("Triangoli3D")));
    if (drawing.isEmpty()) {
        dialogs::showError(this, TranslateText(QStringLiteral("Generare prima il disegno del DTM a triangoli !")));
        return;
    }
    // Once the drawing is found the box stays disabled until ResetForFile, so the triangles are
    // not inserted twice for one file.
    ui->CheckVisDTM->setEnabled(false);
    if (!m_cad)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out of the function, which keeps Qt's stack of override
    // cursors balanced.
    auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // The triangles join the survey's drawing, where the building is placed.
    check(m_cad->AggiungiDXFDWGSoloEntita(drawing), "AggiungiDXFDWGSoloEntita");
    std::int32_t mode = 0;
    check(m_cad->Setta_Z_snap(kSolidZSnap, &mode), "Setta_Z_snap");
}

// Returns the group the project has afterwards: the same one when nothing is to be erased,
// otherwise 0 for none.
std::int32_t TFormStavix::DrawProjectRow(std::int32_t oldGroup, bool erase)
{
    if (!erase)
        return oldGroup;
    if (!m_cad)
        return 0;
    // Sheet updates are held back only after DrawAllProjects has run for this file; the guard
    // below resumes them under the same condition, so the two calls stay paired.
    const bool suspend = m_drawnOnce;
    if (suspend)
        check(m_cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
    auto resume = qScopeGuard([&] {
        if (suspend)
            m_cad->Aggiorna_foglio();
    });
    check(m_cad->Elimina_Gruppo_entita(oldGroup > 0 ? oldGroup : -1), "Elimina_Gruppo_entita");
    return 0;
}

void TFormStavix::DrawAllProjects()
{
    platform::winmsg::letMessagesThrough();
    // From here on DrawProjectRow brackets its erasing with the sheet calls; ResetForFile clears
    // the flag.
    m_drawnOnce = true;
    if (m_list.Count() > 0)
        m_editor->StepListRows(ui->ProgressBar1, [](int) {});
}

void TFormStavix::alignPanel()
{
    foundation::AlignPanelToGridColumns(*ui->gridPolig, *ui->pannellobasso);
}

void TFormStavix::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { FormShow(); });
}

void TFormStavix::FormShow()
{
    alignPanel();
    m_receiver->SyncSwitch();
}

bool TFormStavix::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only watched: the base class result is returned, so the grid still receives it.
    if (watched == ui->gridPolig && event->type() == QEvent::WindowActivate)
        platform::handlers::guarded(this, [this] { m_receiver->SyncSwitch(); });
    return QWidget::eventFilter(watched, event);
}

bool TFormStavix::FormCloseQuery()
{
    return m_editor->GridKeepsFocus();
}

void TFormStavix::closeEvent(QCloseEvent *event)
{
    // FormClose is handed over as the step to run once the query has agreed, so saving and
    // resetting belong there and not in the query.
    m_editor->GuardClose(event, [this] { return FormCloseQuery(); }, [this] { FormClose(); });
}

void TFormStavix::FormClose()
{
    // Must come before ResetForFile, which empties both the list and the file name the save relies
    // on.
    SaveProjects();
    ResetForFile(QString());
    hide();
    m_editor->LetReceiverGo();
}

} // namespace shell
