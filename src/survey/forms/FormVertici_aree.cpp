/*
 * Edits the vertices of one contour as an ordered list of names, draws the contour in the CAD and
 * cuts a closed one into parts of a given area. The rows hold names and line types but no
 * coordinates: drawing, area and division look each name up in the points book, so a vertex may be
 * listed and yet have no place. ResetForFile supplies the file, the list and the book, then
 * EditContour loads a contour, edits redraw it, and SaveContourVertices writes rows and listing.
 * CAD points arrive as codes in Edit_ricevKeyPress, are read against m_inputMode, and take the
 * same confirming path as typed names.
 */
#include "survey/forms/FormVertici_aree.h"

#include "ui_FormVertici_aree.h"

#include "cadserver/api/IComKelvast.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/DraggedRows.h"
#include "foundation/core/IPointsBook.h"
#include "foundation/core/ListingArchive.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/core/mie_routine.h"
#include "foundation/core/mparser.h"
#include "survey/core/SurveyNames.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/StringGrid.h"
#include "foundation/widgets/U_Messaggi.h"
#include "foundation/widgets/U_TRedit.h"
#include "survey/forms/FormAree.h"
#include "survey/forms/FormSupport.h"
#include "survey/forms/formE_N_Q.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QScopeGuard>
#include <cmath>

namespace survey {

using namespace formsupport;
using enum foundation::TCadCode;

namespace {
// The points of a direction input come back under this code. It shares a switch with the TCadCode
// values in Edit_ricevKeyPress, so it must differ from those handled there.
constexpr int kDirectionCode = 42;
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

// The order matters: setupUi creates the widgets, bindHandlers creates m_editor on top of them,
// and FormCreate ends in ResetForFile, which already uses both.
TFormVertici_aree::TFormVertici_aree(QWidget *owner) : QWidget(owner), ui(std::make_unique<Ui::FormVertici_aree>())
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

// Defined here because the unique_ptr can delete the Ui class only where its full definition is
// included.
TFormVertici_aree::~TFormVertici_aree() = default;

// A failed status raises, so the statements after a checked call run only when the CAD accepted
// it.
void TFormVertici_aree::check(std::int32_t status, const char *member) const
{
    cadCheck(status, member);
}

void TFormVertici_aree::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->Butt_ENQ, &QToolButton::clicked, this, [this] { Butt_ENQClick(); });
    connectHandler(ui->cad_butt, &QToolButton::clicked, this, [this] { cad_buttClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { Redraw(false); });
    connectHandler(ui->gridVert, &QTableWidget::cellDoubleClicked, this, [this](int, int) { StartVertexInput(true); });
    connectHandler(ui->Butt_dividi, &QToolButton::clicked, this, [this] { Divide(false); });
    connectHandler(ui->Butt_dividiDaPolo, &QToolButton::clicked, this, [this] { Divide(true); });
    connectHandler(ui->butt_pulisci_griglia, &QToolButton::clicked, this, [this] { butt_pulisci_griglia_Click(); });
    connectHandler(ui->Butt_AggiungiENQ, &QToolButton::clicked, this, [this] { Butt_AggiungiENQClick(); });
    connectHandler(ui->pickdividente, &QToolButton::clicked, this, [this] { pickdividenteClick(); });
    // textChanged also fires when the program sets a field, so picks and restored values redraw
    // the direction line just as typing does. Code that must not draw has to block these signals,
    // as ResetForFile does.
    for (foundation::TRedit *e : {ui->edit_E1, ui->Edit_N1, ui->edit_e2, ui->Edit_n2}) {
        connectHandler(e, &QLineEdit::textChanged, this, [this](const QString &) { DrawDirectionLine(); });
        // What the user types over a half-picked direction is theirs: the input's end keeps it.
        connect(e, &QLineEdit::textEdited, this, [this] { m_directionHalf = false; });
    }
    // The area and the number of parts exclude each other: typing one clears the other (only
    // passing through a field with the Tab key clears nothing).
    connectHandler(ui->e_area_sudd, &QLineEdit::textEdited, this, [this](const QString &) { ui->e_nsudd->Setvalore(0); });
    // textEdited fires for the user's typing only, so the zero written here does not set off the
    // other field's handler and clear what was just typed.
    connectHandler(ui->e_nsudd, &QLineEdit::textEdited, this, [this](const QString &) { ui->e_area_sudd->Setvalore(0); });

    m_editor = new foundation::TGridEditor(this, ui->gridVert);

    m_editor->GuardConfirmButton(ui->RETURN_BUTT);
    // A direction or area still being typed ("-", ".") is checked before a division reads it.
    m_editor->GuardConfirmButton(ui->Butt_dividi);
    m_editor->GuardConfirmButton(ui->Butt_dividiDaPolo);
    // The keys go through click() and not straight to the handlers, because new_buttClick reads
    // the checked state that the click has toggled.
    m_editor->SetGridKeys(
        ui->Edit_VERTICE, [this] { ui->new_butt->click(); }, [this] { ui->del_butt->click(); }, [this] { gridVertEnter(); });
    // A confirming key ends the input, whereas the confirm button goes on to the next vertex while
    // new_butt is down.
    m_editor->SetConfirmKeys({ui->Edit_VERTICE, ui->Lista_penne}, [this] { ConfirmByKey(); });
    m_editor->SetPopupMenu(QStringLiteral("Pop_Edit"), {{"Inserisci", "Inserisci", [this] { ui->new_butt->click(); }},
                                                        {"Elimina", "Elimina", [this] { ui->del_butt->click(); }},
                                                        {"Modifica", "Modifica", [this] { StartVertexInput(true); }}});
    m_editor->OnCurrentRowChanged([this](int r) { gridVertSelectCell(r); });
    m_editor->BindPanel(ui->label_riga, {{TContourVertexRows::cName, ui->Edit_VERTICE}, {TContourVertexRows::cLineType, ui->Lista_penne}});
    // The codes its inputs send their points with: taken only as points of an input it runs.
    m_editor->DeclareInputCodes({cadPoint, kDirectionCode});
    // The CAD is passed as a getter because AttachCad sets m_cad later than this and may change
    // it.
    m_editor->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](std::int32_t status, const char *member) { check(status, member); },
        [this](int code) { Edit_ricevKeyPress(code); }, [] { return foundation::ProgramDataFile(QStringLiteral(".WCP")); });
    m_editor->SetWindowRules(nullptr, ui->new_butt);
    // The editor is handed the address of the vertex rows, so they are cleared and refilled in
    // place and not replaced by another object.
    m_editor->BindRows(&m_rows.Vertices(), {40, 200, 120});
    // Points dropped from the points book join the rows.
    m_editor->AcceptPointsBookDrops([this](const std::vector<int> &rows) { AppendDropped(rows); });
    // No to the save question: the contour drawn as its file holds it, not as it was changed.
    m_editor->OnChangesGivenUp([this] {
        LoadContourVertices(false);
        if (VertexCount() >= 2) {
            Redraw(false);
        } else if (m_cad && m_contour.group > 0) {
            // Redraw does nothing below two vertices, so the drawing of the abandoned changes
            // would stay in the CAD; it is erased here by hand.
            check(m_cad->Elimina_Gruppo_entita(m_contour.group), "Elimina_Gruppo_entita");
            m_contour.group = 0;
            // The list keeps the group of each row's drawing; it is set to 0 so that it does not
            // refer to a group just erased.
            if (auto *list = dynamic_cast<TFormAree *>(m_list))
                list->SetRowGroup(m_contour.number, 0);
            m_editor->RedrawCad(false);
        }
    });
}

void TFormVertici_aree::FormCreate()
{
    foundation::PrepareGridForm(this, {ui->gridVert, ui->grid_dividenti}, ui->Edit_ricev);
    ui->gridVert->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->grid_dividenti->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Starts with no file. While the path is empty, loading, saving and the listing return at
    // once.
    ResetForFile(QString(), false, nullptr, nullptr);
}

void TFormVertici_aree::AttachCad(kelvast::IComKelvast *cad)
{
    // Null is accepted: the drawing methods test m_cad and then do nothing.
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

// Takes the window to another file without asking or saving, so changes still wanted must be saved
// before. The contour becomes a blank one, and with its name empty nothing can be loaded or saved
// until SetContour gives one.
void TFormVertici_aree::ResetForFile(const QString &path, bool readOnly, terrain::IContoursList *list, foundation::IPointsBook *book)
{
    m_inputMode = m_inputCode = m_given = 0;
    m_directionHalf = false;
    m_refresh = true;
    m_directionLine = 0;
    m_contour = TSurveyContour();
    {
        // Without the blockers each field set to 0 would draw a direction line in the CAD. The
        // area and parts fields need none, as their handlers answer typing only.
        const QSignalBlocker b1(ui->edit_E1), b2(ui->Edit_N1), b3(ui->edit_e2), b4(ui->Edit_n2);
        for (foundation::TRedit *e : {ui->edit_E1, ui->Edit_N1, ui->edit_e2, ui->Edit_n2, ui->e_area_sudd, ui->e_nsudd})
            e->Setvalore(0);
    }
    m_list = list;
    m_book = book;
    m_readOnly = readOnly;
    m_fileName = path;
    ui->cad_butt->setChecked(true);
    ui->Butt_ENQ->setChecked(false);
    foundation::KeepButtonWithPointsBook(ui->Butt_ENQ, m_book);
    ui->new_butt->setChecked(false);
    m_rows.Vertices().Clear();
    m_editor->ShowRows();
    m_rows.Dividers().Clear();
    // Taken after both sets of rows are emptied, so the empty window does not count as changed.
    m_savedCells = contentCells();
    showDividers();
    m_points.clear();
    readTextSize();
}

void TFormVertici_aree::readTextSize()
{
    // The text height used when there is no file name or no .TOP file beside it.
    m_textSize = 0.2;
    if (m_fileName.isEmpty())
        return;
    // Only the last extension is replaced: "/lavori/a.b.x" looks for "/lavori/a.b.TOP".
    const QString top = QFileInfo(m_fileName).path() + u'/' + QFileInfo(m_fileName).completeBaseName() + QStringLiteral(".TOP");
    if (!QFileInfo::exists(top))
        return;
    foundation::TBigIniFile ini(top);
    const double size = ini.ReadFloat(QStringLiteral("PLANIMETRIE"), QStringLiteral("DIMTESTO@"), 0.2);
    const double scale = ini.ReadFloat(QStringLiteral("PLANIMETRIE"), QStringLiteral("SCALA@"), 1000);
    // The size is multiplied by the scale and divided by 100: 0.2 at scale 1000 gives 1000 * 0.2 /
    // 100 = 2. A .TOP file lacking both keys therefore gives 2, while no .TOP file at all gives
    // 0.2.
    m_textSize = scale * size / 100;
}

// Changes only which contour the rows belong to, not the rows themselves. The caller must load or
// fill them next, or a save would write the former rows under the new name.
void TFormVertici_aree::SetContour(const TSurveyContour &contour)
{
    m_contour = contour;
}

// Returns false only when the user chose to keep the contour already shown; nothing has been
// touched by then. Otherwise the window is emptied, given the new contour, shown, loaded and
// drawn.
bool TFormVertici_aree::EditContour(const TSurveyContour &contour)
{
    // The contour shown is the user's until saved or given up: Annulla keeps it.
    if (isVisible() && !m_editor->LetParentGo({[this] { return changesToSave(); }, [this] { SaveContourVertices(); }}))
        return false;
    ui->new_butt->setChecked(false);
    m_rows.Vertices().Clear();
    m_editor->ShowRows();
    m_rows.Dividers().Clear();
    // From here on the former contour's cells no longer count, so if the contour has nothing to
    // load the window is still unchanged.
    m_savedCells = contentCells();
    showDividers();
    SetContour(contour);
    // Nothing of the contour shown before stays in the panel (a new contour has no vertex).
    ui->Edit_VERTICE->clear();
    m_editor->ShowRowNumber(0, 0);
    ui->lab_super->setText(QStringLiteral("0.000"));
    setWindowTitle(tx("Area") + QStringLiteral(" : ") + contour.name);
    // The page of dividers is offered for closed contours only, since Divide returns at once for
    // an open one.
    ui->Pagedividenti->setVisible(IsClosedContour());
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(true), "set_mostra_nascondi_cursore_w");
    show();
    // Loaded without drawing, because the Redraw(true) below draws once and zooms to the contour.
    LoadContourVertices(false);
    // setChecked does not emit clicked, so the handler is called by hand afterwards.
    ui->cad_butt->setChecked(true);
    cad_buttClick();
    Redraw(true);
    return true;
}

// An empty name means the window is hidden, even though m_contour still holds the last contour.
QString TFormVertici_aree::ShownContour() const
{
    return isVisible() ? m_contour.name : QString();
}

void TFormVertici_aree::TakeContourName(const QString &name)
{
    // The rows are stored in the file under this name. Nothing is written here: the next save goes
    // under the new name.
    m_contour.name = name;
    setWindowTitle(tx("Area") + QStringLiteral(" : ") + name);
    // The list drew its row anew for the rename: the contour is drawn again as the window holds
    // it and the list keeps that drawing as the row's, so that no drawing of it stays behind.
    if (isVisible() && m_cad && VertexCount() >= 2) {
        // DrawContour is called directly and not through Redraw, which would move the current row
        // to the first.
        DrawContour();
        m_editor->RedrawCad(false);
    }
}

// Replaces the rows in hand with those in the file, without asking. LoadContourVertices also
// serves to undo changes when the user answers No to the save question.
void TFormVertici_aree::LoadContourVertices(bool draw)
{
    if (m_fileName.isEmpty() || m_contour.name.isEmpty())
        return;
    {
        // The inner scope closes the ini file before the grid and the CAD are updated.
        foundation::TBigIniFile ini(m_fileName);
        m_rows.Load(ini, m_contour.name);
    }
    // What was just read becomes the state that changesToSave compares with.
    m_savedCells = contentCells();
    m_editor->ShowRows();
    showDividers();
    if (VertexCount() > 0)
        selectRow(1);
    if (draw)
        Redraw(true);
}

// Writes the points book, the rows and then the listing. If a step raises, those after it are not
// done.
void TFormVertici_aree::SaveContourVertices()
{
    if (m_fileName.isEmpty() || m_contour.name.isEmpty())
        return;
    // The rows refer to points by name, so the book is saved first: if that fails, no rows are
    // written that name points missing from its file.
    if (m_book)
        m_book->SavePointBook();
    // The row left open for the next vertex is removed, so that it is not filed as a vertex.
    m_editor->SweepBlankRows();
    {
        foundation::TBigIniFile ini(m_fileName);
        m_rows.Save(ini, m_contour.name);
        ini.UpdateFile();
    }
    // Taken only after the file is written: when the write raises, the old state stays and the
    // changes still count as unsaved.
    m_savedCells = contentCells();
    StoreContourListing();
}

bool TFormVertici_aree::changesToSave() const
{
    // Vertices or dividers other than those read or last saved, or a changed points book (a Yes
    // saves it too).
    const bool changed = contentCells() != m_savedCells || (m_book && m_book->PointBookModified());
    // A read-only file, no file or an unnamed contour gives false even when the cells differ, so
    // the user is not asked about a save that can't be made.
    return !m_readOnly && !m_fileName.isEmpty() && !m_contour.name.isEmpty() && changed;
}

QStringList TFormVertici_aree::contentCells() const
{
    // The "|" marks where the vertices end. Without it, a cell passing from the end of one list to
    // the start of the other would compare as equal.
    return m_rows.Vertices().ContentCells() + QStringList{QStringLiteral("|")} + m_rows.Dividers().ContentCells();
}

// Finds the points book row of vertex i, counted from 1. Without a book, out of range or with an
// unknown name it returns false, and row is then not positive.
bool TFormVertici_aree::VertexPointRow(int i, int &row) const
{
    row = 0;
    if (!m_book || i < 1 || i > VertexCount())
        return false;
    row = RowOfPointName(*m_book, m_rows.Name(i));
    return row > 0;
}

// A vertex with no point gives 0, 0, 0, which looks like a real point at the origin. Callers have
// to check MissingVertices before measuring with the result.
void TFormVertici_aree::GetVertexENQ(int i, double &E, double &N, double &Q) const
{
    E = N = Q = 0;
    int row = 0;
    if (VertexPointRow(i, row))
        m_book->GetPointENQ(row, E, N, Q);
}

// Blank rows are not reported, since they are only waiting for a name. Without a points book every
// named row is.
QStringList TFormVertici_aree::MissingVertices() const
{
    QStringList missing;
    int row = 0;
    for (int i = 1; i <= VertexCount(); ++i)
        if (!m_rows.Vertices().IsBlank(i) && !VertexPointRow(i, row))
            missing << m_rows.Name(i);
    return missing;
}

// Keeps the order of the rows but skips blank ones, so an index here need not match a row number:
// with row 2 blank, row 3 is element 1.
std::vector<TVertexPoint> TFormVertici_aree::ConfirmedVertices() const
{
    std::vector<TVertexPoint> p;
    for (int i = 1; i <= VertexCount(); ++i)
        if (!m_rows.Vertices().IsBlank(i)) {
            TVertexPoint v;
            GetVertexENQ(i, v.E, v.N, v.Q);
            p.push_back(v);
        }
    return p;
}

double TFormVertici_aree::ComputeTotalArea()
{
    // Reset before the tests, so that an open contour or one with fewer than three vertices does
    // not go on showing an earlier area.
    ui->lab_super->setText(QStringLiteral("0.000"));
    const std::vector<TVertexPoint> p = ConfirmedVertices();
    if (!IsClosedContour() || p.size() < 3)
        return 0.0;
    // A vertex whose point left the book has no place: the area is not shown rather than one
    // measured through the origin.
    const QStringList missing = MissingVertices();
    if (!missing.isEmpty()) {
        ui->lab_super->setText(tx("Vertice inesistente") + QStringLiteral(" : ") + missing.join(QStringLiteral(", ")));
        return 0.0;
    }
    const double area = PolygonArea(p);
    ui->lab_super->setText(foundation::FloatToText3(area));
    return area;
}

// --- drawing ---------------------------------------------------------------------------------

void TFormVertici_aree::DrawContour()
{
    // Replaces the contour's drawing with a new block and then refreshes the area. With fewer than
    // two rows it returns before erasing, so the caller must deal with a drawing that is already
    // there.
    const int n = VertexCount();
    if (n < 2 || !m_cad)
        return;
    // A points book window with its 3D drawing off flattens the contour: each height is multiplied
    // by 0. With any other kind of book the heights are kept.
    double factor = 1.0;
    if (auto *coord = dynamic_cast<TFormCoord *>(m_book); coord && !coord->Book().Draw3D())
        factor = 0.0;
    if (m_inRedraw)
        check(m_cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
    // Resumes the sheet's updating if a CAD call below raises; otherwise the sheet would stay
    // frozen. The status goes unchecked because raising again while an exception unwinds would end
    // the program.
    auto resume = qScopeGuard([this] {
        if (m_inRedraw)
            m_cad->Aggiorna_foglio();
    });
    check(m_cad->Elimina_Gruppo_entita(m_contour.group > 0 ? m_contour.group : -1), "Elimina_Gruppo_entita");
    // Cleared as soon as the group is erased, so that a failure further down does not leave the
    // number of a group that no longer exists.
    m_contour.group = 0;
    // Only the vertices found in the points book are drawn: one that left the book is not
    // drawn at the origin.
    m_points.clear();
    // Runs parallel to m_points, not to the rows: vertices without a point are in neither.
    std::vector<int> types;
    double sumE = 0, sumN = 0;
    for (int i = 1; i <= n; ++i) {
        int row = 0;
        if (!VertexPointRow(i, row))
            continue;
        TRpoint p;
        m_book->GetPointENQ(row, p.x, p.y, p.z);
        p.z *= factor;
        m_points.push_back(p);
        types.push_back(m_rows.LineType(i));
        sumE += p.x;
        sumN += p.y;
        // Points are numbered from 1 with no gaps. With rows A, X, C and X not in the book, C is
        // number 2, and the hatch below, which is told only the count, finds points 1 to m.
        check(m_cad->set_punto(p.x, p.y, p.z, static_cast<std::int32_t>(m_points.size())), "set_punto");
    }
    const int m = static_cast<int>(m_points.size());
    std::int32_t head = 0, v = 0;
    check(m_cad->Nuovo_Blocco(QStringLiteral("SUDDIVISIONI_TOPOG"), 0, 14, 0, &head), "Nuovo_Blocco");
    if (m >= 2) {
        // The text stands at the mean of the vertices: (0,0), (10,0), (10,10), (0,10) give (5,5).
        // In a deeply re-entrant contour that place can lie outside it.
        const double labelE = sumE / m, labelN = sumN / m;
        const int pen = LineTypeLayer(types[0]);
        // A segment takes the line type of the vertex it ends at. The closing segment, from the
        // last to the first, therefore takes the type of the first vertex.
        auto line = [&](int a, int b) {
            const TRpoint &p = m_points[static_cast<std::size_t>(a)], &q = m_points[static_cast<std::size_t>(b)];
            check(m_cad->traccia_retta(p.x, p.y, p.z, q.x, q.y, q.z, LineTypeLayer(types[static_cast<std::size_t>(b)]), 0, &v),
                  "traccia_retta");
        };
        auto text = [&] {
            check(m_cad->traccia_Testo(labelE, labelN, 0, m_contour.description, m_textSize, 0, true, pen, 0, &v), "traccia_Testo");
        };
        // Hatched styles pass the outline to the CAD as a hatch, open ones draw m - 1 segments and
        // no text, and the rest add the closing segment. With four points: 0-1, 1-2, 2-3, then
        // 3-0.
        switch (m_contour.style) {
        case csHatched:
        case csDtmHole:
            check(m_cad->CampituraVettoriale(m, pen, pen, 3, m_textSize, false, 0, &v), "CampituraVettoriale");
            text();
            break;
        case csOpen:
        case csDtmOpen:
            for (int i = 0; i + 1 < m; ++i)
                line(i, i + 1);
            break;
        default:
            for (int i = 0; i + 1 < m; ++i)
                line(i, i + 1);
            line(m - 1, 0);
            text();
            break;
        }
    }
    // Drawn before the block is ended, so the dividers belong to the contour's group and go when
    // it is erased. They also need m_points, filled above.
    DrawDividers();
    check(m_cad->Fine_Blocco(0, &v), "Fine_Blocco");
    if (head > 0)
        m_contour.group = head;
    // Told even when the group is 0, so that the list does not hold on to the group erased above.
    if (auto *list = dynamic_cast<TFormAree *>(m_list))
        list->SetRowGroup(m_contour.number, m_contour.group);
    // On the normal path the guard is switched off and the sheet is resumed by a checked call,
    // whose failure can be reported.
    resume.dismiss();
    if (m_inRedraw)
        check(m_cad->Aggiorna_foglio(), "Aggiorna_foglio");
    ComputeTotalArea();
}

void TFormVertici_aree::DrawDividers()
{
    std::int32_t v = 0;
    const foundation::TGridRows &d = m_rows.Dividers();
    // Collected before drawing because the label positions are worked out from all the dividers
    // together with the contour's points.
    std::vector<TDividerRow> rows;
    for (int r = 1; r <= d.Count(); ++r)
        rows.push_back({{d.Value(r, TContourVertexRows::dE1), d.Value(r, TContourVertexRows::dN1), 0},
                        {d.Value(r, TContourVertexRows::dE2), d.Value(r, TContourVertexRows::dN2), 0},
                        d.Value(r, TContourVertexRows::dArea)});
    // Each letter inside the part its row stands for.
    const std::vector<TRpoint> labels = DividerLabelPoints(m_points, rows, m_textSize);
    // Grid rows count from 1 and the vectors from 0: row 1 is rows[0] and labels[0].
    for (int r = 1; r <= d.Count(); ++r) {
        const TDividerRow &row = rows[static_cast<std::size_t>(r - 1)];
        const TRpoint &at = labels[static_cast<std::size_t>(r - 1)];
        check(m_cad->traccia_retta(row.from.x, row.from.y, 0, row.to.x, row.to.y, 0, 14, 0, &v), "traccia_retta");
        check(m_cad->traccia_Testo(at.x, at.y, 0, d.Text(r, TContourVertexRows::dNo), m_textSize, 0, false, 14, 0, &v), "traccia_Testo");
    }
}

// Draws the contour with the sheet's updating held back, then refreshes the view. It leaves the
// first row current, so a caller that needs another row must select it again afterwards.
void TFormVertici_aree::Redraw(bool zoom)
{
    if (VertexCount() > 0)
        selectRow(1);
    m_inRedraw = true;
    {
        // Cleared even when drawing raises; otherwise later direct calls of DrawContour would also
        // suspend the sheet.
        auto restore = qScopeGuard([this] { m_inRedraw = false; });
        DrawContour();
    }
    if (m_refresh && m_cad && VertexCount() >= 2)
        m_editor->RedrawCad(zoom);
}

// Runs at every change of any of the four fields. Each run erases the line before it, so a picked
// point, which sets two fields, draws twice and leaves one line.
void TFormVertici_aree::DrawDirectionLine()
{
    if (!m_cad)
        return;
    check(m_cad->Elimina_Gruppo_entita(m_directionLine > 0 ? m_directionLine : -1), "Elimina_Gruppo_entita");
    std::int32_t h = 0;
    check(m_cad->traccia_retta(ui->edit_E1->Getvalore(), ui->Edit_N1->Getvalore(), 0, ui->edit_e2->Getvalore(),
                               ui->Edit_n2->Getvalore(), 0, 12, 0, &h),
          "traccia_retta");
    m_directionLine = h;
}

// --- grid and editing ------------------------------------------------------------------------

int TFormVertici_aree::CurrentRow() const
{
    return m_editor->CurrentRow();
}

void TFormVertici_aree::selectRow(int r)
{
    // Passes the handler along so that the panel shows the row even when the grid itself reports
    // no change of row.
    m_editor->SelectRow(r, [this](int row) { gridVertSelectCell(row); });
}

void TFormVertici_aree::gridVertSelectCell(int r)
{
    // Row numbers below 1 or past the end are ignored, and the panel keeps what it showed.
    if (r < 1 || r > VertexCount())
        return;
    ui->Edit_VERTICE->setText(m_rows.Name(r));
    ui->Lista_penne->setCurrentIndex(m_rows.LineType(r));
    m_editor->ShowRowNumber(r, VertexCount());
}

void TFormVertici_aree::gridVertEnter()
{
    // With no input running the window listens for picks that choose a vertex; during one, for
    // that input's own code.
    m_editor->Listen(m_inputMode == 0 ? cadPick : m_inputCode);
}

void TFormVertici_aree::cad_buttClick()
{
    m_editor->SwitchCad(ui->cad_butt->isChecked(), true, m_inputMode == 0 ? cadPick : m_inputCode);
}

// Every edit that would change the outline asks here first, since the dividers were computed on
// the old one. True means the edit may go on: there were no dividers, or the user agreed and they
// are gone. After a No nothing has changed.
bool TFormVertici_aree::DropDividers()
{
    if (m_rows.Dividers().Count() == 0)
        return true;
    if (!dialogs::askYesNo(this, tx("Le modifiche ai vertici comportano l annullamento delle suddivisioni di area,vuoi continuare ?")))
        return false;
    m_rows.Dividers().Clear();
    showDividers();
    return true;
}

void TFormVertici_aree::new_buttClick()
{
    // Removes a row left open earlier, so that blank rows do not pile up.
    m_editor->SweepBlankRows();
    // The click has already toggled the button, so unchecked here means the user is ending the
    // input.
    if (!ui->new_butt->isChecked()) {
        StopPointInput();
        return;
    }
    if (!DropDividers()) {
        ui->new_butt->setChecked(false);
        return;
    }
    m_editor->InsertBlankRow();
    // Proposes the points book's current point as the vertex; the text is selected below so that
    // typing replaces it.
    if (m_book && m_book->CurrentPointRow() > 0)
        ui->Edit_VERTICE->setText(m_book->PointName(m_book->CurrentPointRow()));
    ui->Edit_VERTICE->setFocus();
    ui->Edit_VERTICE->selectAll();
    // An input of new vertices already running goes on and is not started again.
    if (m_inputMode != 1)
        StartVertexInput(false);
}

// Checks the panel and writes it into the target row. False means the row was not written: the
// name is unknown to the points book or already used, there is no such row, or the user kept the
// dividers.
bool TFormVertici_aree::ConfirmVertex()
{
    const int r = m_editor->TargetRow();
    const QString name = ui->Edit_VERTICE->text().trimmed();
    ui->Edit_VERTICE->setText(name);
    if (!m_book || RowOfPointName(*m_book, name) <= 0) {
        ui->Edit_VERTICE->setFocus();
        dialogs::showError(this, tx("Vertice inesistente"));
        return false;
    }
    if (m_rows.RowOfName(name, r) > 0) {
        ui->Edit_VERTICE->setFocus();
        dialogs::showError(this, tx("Esiste gia un Vertice con lo stesso nome"));
        return false;
    }
    if (r < 1 || r > VertexCount())
        return false;
    // Asked last, so that a name that would be refused anyway does not cost the user the dividers.
    if (!DropDividers())
        return false;
    // A list with nothing chosen has index -1, which is stored as line type 0.
    m_rows.SetVertex(r, name, std::max(0, ui->Lista_penne->currentIndex()));
    m_editor->ShowRowCells(r);
    return true;
}

// Serves the button, the keys and the CAD's points. With new_butt down it opens a row for the next
// vertex; otherwise it ends on the row just confirmed.
void TFormVertici_aree::RETURN_BUTTClick()
{
    if (!ConfirmVertex())
        return;
    if (ui->new_butt->isChecked()) {
        // The drawing goes back to the first row; the input goes on after the row just
        // confirmed, so that the next vertex does not overwrite the first.
        const int confirmed = CurrentRow();
        Redraw(false);
        selectRow(confirmed);
        // Opened after the redraw and after the row is selected again, since the current row
        // decides where the new one goes.
        m_editor->InsertBlankRow();
        if (m_book && m_book->CurrentPointRow() > 0)
            ui->Edit_VERTICE->setText(m_book->PointName(m_book->CurrentPointRow()));
        ui->Edit_VERTICE->setFocus();
        ui->Edit_VERTICE->selectAll();
        return;
    }
    ui->gridVert->setFocus();
    // The drawing goes back to the first row; the row confirmed stays current, in the bar.
    const int confirmed = CurrentRow();
    Redraw(false);
    selectRow(confirmed);
}

void TFormVertici_aree::ConfirmByKey()
{
    // Range and count are read before confirming, because RETURN_BUTTClick changes the selection
    // and may add a row.
    const auto [first, last] = m_editor->SelectedRange(CurrentRow());
    const int before = VertexCount();
    RETURN_BUTTClick();
    ui->new_butt->setChecked(false);
    // The row opened to go on with is not wanted once the key ends the input: the row just
    // confirmed is current again, the panel shows it and the grid has the focus, so that
    // nothing typed next lands on the row that followed. A refused row stays for the user to mend.
    if (VertexCount() > before && m_editor->SweepBlankRows())
        ui->gridVert->setFocus();
    StopPointInput();
    // With several rows selected, the chosen line type goes to all of them and each keeps its
    // name: a selection of rows 2 to 4 gives three changed types. The limit on VertexCount()
    // covers rows swept away in between.
    if (last - first >= 1) {
        const int type = std::max(0, ui->Lista_penne->currentIndex());
        for (int r = first; r <= last && r <= VertexCount(); ++r)
            m_rows.SetVertex(r, m_rows.Name(r), type);
        m_editor->ShowRows();
        selectRow(1);
        Redraw(false);
    }
}

void TFormVertici_aree::del_buttClick()
{
    // A running input is ended before the question is asked, so that no CAD point arrives for a
    // row about to go.
    StopPointInput();
    if (!m_editor->DeleteSelectedRows(CurrentRow(), VertexCount(), QStringLiteral("Saranno cancellate le righe n°"),
                                      [this](int first, int last) { m_rows.Vertices().RemoveRows(first, last); }))
        return;
    // The redraw runs through the rows: the row now current stays so, in the bar.
    const int row = CurrentRow();
    Redraw(false);
    if (row >= 1)
        selectRow(row);
}

void TFormVertici_aree::Butt_ENQClick()
{
    StopPointInput();
    m_editor->SweepBlankRows();
    if (m_book)
        m_book->ShowPointBook(ui->Butt_ENQ->isChecked());
}

void TFormVertici_aree::AppendDropped(const std::vector<int> &bookRows)
{
    // The question about the dividers is put once for the whole drop, before a row is added.
    if (!m_book || bookRows.empty() || !DropDividers())
        return;
    for (int row : bookRows) {
        const QString name = m_book->PointName(row).trimmed();
        // A refused name is reported and the others still go in. As names are appended one by one,
        // a name that occurs twice in the same drop is caught as well.
        if (name.isEmpty() || m_rows.RowOfName(name, 0) > 0) {
            dialogs::showError(this, tx("Esiste gia un Vertice con lo stesso nome") + QStringLiteral(" : ") + name);
            continue;
        }
        m_rows.Append(name, std::max(0, ui->Lista_penne->currentIndex()));
    }
    m_editor->ShowRows();
    selectRow(VertexCount());
    Redraw(false);
}

// --- CAD input -------------------------------------------------------------------------------

void TFormVertici_aree::StartVertexInput(bool modify)
{
    // It takes the place of a direction input that had its origin only.
    dropHalfDirection();
    // Mode 0 is no input, 1 new vertices, 2 a vertex being modified, 3 the dividers' direction.
    // m_inputCode is the code that input listens for, and m_given counts the points of a
    // direction.
    m_inputMode = modify ? 2 : 1;
    m_inputCode = cadPoint;
    m_given = 0;
    if (modify) // the vertex's point belongs to the row it was asked for
        m_editor->StartRowInput(0, 0, 1, cadPoint, QStringLiteral("Area/Contorno"), QStringLiteral("Modifica Vertice"),
                                [this] { StopPointInput(); });
    else
        m_editor->StartNewRowsInput(1, 1, 1000000, cadPoint, QStringLiteral("Area/contorno"), tx("Primo vertice") + u'|' + tx("Altro Vertice"));
}

void TFormVertici_aree::pickdividenteClick()
{
    // The new vertices' input ends here: its open row goes.
    if (m_inputMode == 1) {
        m_editor->SweepBlankRows();
        ui->new_butt->setChecked(false);
    }
    dropHalfDirection();
    // Kept after dropHalfDirection has run, so that these are the fields' settled values and not
    // the origin of a pick given up halfway.
    m_originBefore = {ui->edit_E1->text(), ui->Edit_N1->text()};
    m_inputMode = 3;
    m_inputCode = kDirectionCode;
    m_given = 0;
    m_editor->StartCommandInput(-1, 1, 2, kDirectionCode, QStringLiteral("DIVIDENTE"), tx("Origine") + u'|' + tx("Estremo"));
}

// Puts back the origin the fields had before a pick that got only its first point. Setting the
// texts also redraws the direction line, through textChanged.
void TFormVertici_aree::dropHalfDirection()
{
    if (!m_directionHalf)
        return;
    m_directionHalf = false;
    ui->edit_E1->setText(m_originBefore.first);
    ui->Edit_N1->setText(m_originBefore.second);
}

void TFormVertici_aree::StopPointInput()
{
    // A direction given up after its origin: the fields keep the direction they had.
    dropHalfDirection();
    // May be called at any time: with no input running, only a half-picked direction is dropped.
    if (m_inputMode == 0)
        return;
    // Cleared before the calls below: if one of them comes back into this method it returns at
    // once, and gridVertEnter goes back to listening for picks.
    m_inputMode = m_inputCode = m_given = 0;
    ui->new_butt->setChecked(false);
    m_editor->EndPointInput();
    gridVertEnter();
}

// Receives every code the CAD sends this window. Without a points book all are ignored, since a
// vertex is only a name in that book.
void TFormVertici_aree::Edit_ricevKeyPress(int code)
{
    if (!m_book)
        return;
    const foundation::TCadPoint at = m_editor->ReadCursor();
    // The book handles the point first, as a pick, and the cases below then read its current row
    // to learn which point was meant.
    if (code == cadPoint || code == cadPick || code == kDirectionCode)
        m_book->Edit_ricevKeyPress(cadPick);
    switch (code) {
    case cadPoint:
        // A point of the new vertices' input goes into a row opened for it, a vertex changed by
        // "Modifica Vertice" into its own row (none once another row chosen ended the input).
        if (m_book->CurrentPointRow() > 0 &&
            (m_inputMode == 1 ? m_editor->PointRow() >= 1 : m_inputMode != 2 || m_editor->RowInputPoint() >= 1)) {
            ui->Edit_VERTICE->setText(m_book->PointName(m_book->CurrentPointRow()));
            // A CAD point is confirmed just like a typed name, with the same checks, and while
            // new_butt is down it opens the next row.
            RETURN_BUTTClick();
        }
        break;
    case cadPick: {
        // m_points holds drawn vertices only, so it matches the rows only when the counts agree.
        // With four rows and one point missing there are three points, point 3 could be row 4, and
        // the pick selects nothing (-1).
        const int r = m_points.empty() || static_cast<int>(m_points.size()) != VertexCount()
                          ? -1
                          : m_rows.Vertices().Nearest([&](int row) {
                                const TRpoint &p = m_points[static_cast<std::size_t>(row - 1)];
                                return std::hypot(p.x - at.x, p.y - at.y);
                            });
        m_editor->SelectPicked(r, VertexCount(), [this](int row) { selectRow(row); }, [this](int row) {
            const TRpoint &p = m_points[static_cast<std::size_t>(row - 1)];
            return foundation::TCadPoint{p.x, p.y, p.z};
        });
        break;
    }
    case kDirectionCode:
        // The first point is the origin and the second the end; any further points are counted and
        // ignored.
        ++m_given;
        if (m_given == 1) {
            // Shown, not the direction until its end is in.
            ui->edit_E1->Setvalore(at.x);
            ui->Edit_N1->Setvalore(at.y);
            m_directionHalf = true;
        } else if (m_given == 2) {
            m_directionHalf = false;
            ui->edit_e2->Setvalore(at.x);
            ui->Edit_n2->Setvalore(at.y);
        }
        break;
    // The open row is swept first because StopPointInput clears the mode that tells there is one.
    case cadInputDone:
        if (m_inputMode == 1)
            m_editor->SweepBlankRows();
        StopPointInput();
        break;
    default:
        break;
    }
}

// --- subdivision -----------------------------------------------------------------------------

void TFormVertici_aree::showDividers()
{
    // The dividers' grid is filled by the static function, since m_editor is bound to the
    // vertices' grid only.
    foundation::TGridEditor::ShowRows(*ui->grid_dividenti, m_rows.Dividers());
    foundation::FitGridColumns(ui->grid_dividenti, {40, 70, 70, 70, 70, 70});
}

// Builds the reason shown under the error heading: which divider failed, then why. For part 2 of 4
// with a target of 500 it opens with "Parte 2 di 4 (area staccata 500.000 mq): ". With parts at 0
// it names just the area.
QString TFormVertici_aree::DivideFailureText(bool pole, const TDivideFailure &failure)
{
    const QString area = QString::number(failure.target, 'f', 3);
    // Which divider: the part of an equal-parts command (its divider cuts off that many parts
    // together, from the start line's side), or the one of the area asked.
    const QString which = failure.parts > 0 ? tx("Parte %1 di %2 (area staccata %3 mq): ").arg(failure.part).arg(failure.parts).arg(area)
                                            : tx("Dividente di %1 mq: ").arg(area);
    QString why;
    switch (failure.reason) {
    case TDivideReason::NoDirection:
        why = tx("la dividente di partenza (Est1,Nord1)-(Est2,Nord2) ha lunghezza nulla");
        break;
    case TDivideReason::PoleInside:
        why = tx("il polo (Est1,Nord1) è interno al poligono e ogni retta che ne esce ne attraversa il perimetro una volta sola.")
              + kCrLf + tx("Controllare che il polo (Est1,Nord1) della dividente di partenza sia esterno o sul perimetro del poligono");
        break;
    case TDivideReason::Reentrant:
        if (pole)
            why = tx("nessuna retta per il polo stacca tra %1 e %2 mq: dove l'area staccata salta, la retta per il polo incontra il "
                     "perimetro in %3 punti (il poligono rientra) e la dividente ne taglierebbe più di una parte")
                      .arg(QString::number(failure.gapFrom, 'f', 3), QString::number(failure.gapTo, 'f', 3))
                      .arg(failure.meetings);
        else
            why = tx("la parallela che stacca quest'area incontra il perimetro in %1 punti (il poligono rientra) e la dividente ne "
                     "taglierebbe più di una parte")
                      .arg(failure.meetings);
        break;
    default:
        // Goes from the most precise explanation to the most general. A negative gapFrom or
        // nearest means there is none to report, and a gap under 0.001 is passed over because both
        // ends could print as the same three decimals.
        if (failure.gapFrom >= 0 && failure.gapTo - failure.gapFrom >= 0.001)
            why = tx("nessuna retta per il polo stacca tra %1 e %2 mq")
                      .arg(QString::number(failure.gapFrom, 'f', 3), QString::number(failure.gapTo, 'f', 3));
        else if (failure.nearest >= 0)
            why = tx("la retta per il polo che più vi si avvicina stacca %1 mq").arg(QString::number(failure.nearest, 'f', 3));
        else
            why = pole ? tx("la ricerca della dividente per il polo non ha raggiunto quest'area")
                       : tx("la ricerca della parallela non ha raggiunto quest'area");
        break;
    }
    return which + why;
}

// With pole true the dividers pass through the point Est1, Nord1; otherwise they are parallel to
// the line between the two points. New dividers join those already listed and do not replace them.
void TFormVertici_aree::Divide(bool pole)
{
    // A direction being picked ends here: a half-picked one is no direction.
    if (m_inputMode == 3)
        StopPointInput();
    if (!IsClosedContour())
        return;
    // Checked before ConfirmedVertices is used below, since that would place a lost vertex at 0, 0
    // and cut a wrong outline.
    const QStringList missing = MissingVertices();
    if (!missing.isEmpty()) {
        dialogs::showError(this, tx("Vertice inesistente") + QStringLiteral(" : ") + missing.join(QStringLiteral(", ")));
        return;
    }
    const TRpoint a1{ui->edit_E1->Getvalore(), ui->Edit_N1->Getvalore(), 0};
    const TRpoint a2{ui->edit_e2->Getvalore(), ui->Edit_n2->Getvalore(), 0};
    // Typing in one of these fields sets the other to 0, so normally one of the two says how to
    // divide.
    const double area = ui->e_area_sudd->Getvalore();
    const double parts = ui->e_nsudd->Getvalore();
    ComputeTotalArea();
    std::vector<TRpoint> vertices;
    for (const TVertexPoint &v : ConfirmedVertices())
        vertices.push_back({v.E, v.N, v.Q});
    TAreaDivider divider(vertices, ui->flagVersoRicerca->isChecked());
    std::vector<TDividerRow> rows;
    TDivideOutcome outcome;
    TDivideFailure failure;
    {
        // The scope ends the wait cursor before an error box can open.
        TWaitCursor wait;
        // The result goes into a local list, and the rows in the grid are touched only once the
        // outcome is known to be good.
        outcome = DivideContour(divider, pole, a1, a2, area, parts, rows, &failure);
    }
    if (outcome == TDivideOutcome::AreaTooLarge) {
        dialogs::showError(this, pole ? tx("Area parziale maggiore della complessiva") : tx("Area parziale maggiore della complessiva "));
        return;
    }
    // A subdivision that fails part-way adds none of its dividers: the earlier ones stay as they were.
    if (outcome == TDivideOutcome::Failed) {
        dialogs::showError(this, (pole ? tx("Suddivisone delle aree non possibile con questo polo!")
                                       : tx("Suddivisone delle aree non possibile con questa dividente!"))
                                     + kCrLf + DivideFailureText(pole, failure));
        return;
    }
    for (const TDividerRow &r : rows)
        m_rows.AddDivider(r.from.x, r.from.y, r.to.x, r.to.y, r.area);
    showDividers();
    Redraw(false);
}

void TFormVertici_aree::butt_pulisci_griglia_Click()
{
    // Only the dividers go. Being part of the contour's block, they leave the drawing with the
    // redraw below.
    if (!dialogs::askYesNo(this, tx("Sei sicuro di cancellare tutte le dividenti ?")))
        return;
    m_rows.Dividers().Clear();
    showDividers();
    Redraw(false);
}

// Adds the ends of the dividers to the points book as new points. The vertices stay as they are.
void TFormVertici_aree::Butt_AggiungiENQClick()
{
    const foundation::TGridRows &d = m_rows.Dividers();
    if (!m_book || d.Count() == 0)
        return;
    std::vector<TRpoint> ends;
    // Keeps one point for ends closer than 0.005, as where two dividers meet: 100.000 and 100.003
    // on the same north give one point, 100.000 and 100.006 give two.
    auto collect = [&](double e, double n) {
        for (const TRpoint &p : ends)
            if (std::hypot(p.x - e, p.y - n) < 0.005)
                return;
        ends.push_back({e, n, 0});
    };
    for (int r = 1; r <= d.Count(); ++r) {
        collect(d.Value(r, TContourVertexRows::dE1), d.Value(r, TContourVertexRows::dN1));
        collect(d.Value(r, TContourVertexRows::dE2), d.Value(r, TContourVertexRows::dN2));
    }
    for (const TRpoint &p : ends) {
        // Asked again for each point, because the proposed name has to take account of the point
        // just added.
        const foundation::TSurveyPoint def = m_book->NewPointDefaults();
        m_book->AddPoint(def.name, def.code, true, def.description, p.x, p.y, def.Q);
    }
}

// --- listing and cadastral rows --------------------------------------------------------------

void TFormVertici_aree::StoreContourListing()
{
    // Builds the contour's text listing and stores it in the project's archive under the contour's
    // title. SaveContourVertices calls it after the file is written.
    if (m_fileName.isEmpty())
        return;
    const bool closed = IsClosedContour();
    QStringList lines;
    const QString tab2 = QStringLiteral("\t\t");
    lines << survey::ContourListingHeading(m_contour.name) + tab2 + tx("DESCRIZIONE") + QStringLiteral(" : ")
                 + m_contour.description;
    // The text of the label as last set. When vertices have left the points book that is the
    // message naming them, not an area.
    if (closed)
        lines << tx("Superficie totale") + QStringLiteral(" : ") + ui->lab_super->text();
    lines << QStringLiteral(" ") << QStringLiteral("VERTICE") + tab2 + QStringLiteral("TIPOLINEA");
    for (int i = 1; i <= VertexCount(); ++i)
        lines << m_rows.Name(i) + tab2 + m_rows.Vertices().Text(i, TContourVertexRows::cLineType);
    lines << QStringLiteral(" ");
    if (closed) {
        lines << QStringLiteral("DIVIDENDI E SUB AREE");
        const foundation::TGridRows &d = m_rows.Dividers();
        lines << d.Keys().join(tab2);
        for (int r = 1; r <= d.Count(); ++r) {
            QStringList cells;
            // Columns count from 0 while rows count from 1.
            for (int c = 0; c < d.ColumnCount(); ++c)
                cells << d.Text(r, c);
            lines << cells.join(tab2);
        }
    }
    lines << QStringLiteral(" ") << QStringLiteral(" ");
    foundation::TListingArchive archive;
    archive.SetProject(m_fileName);
    archive.StoreDocument(survey::ContourListingTitle(m_contour.name), lines);
}

bool TFormVertici_aree::WritePregeoContourRows(QStringList &rows)
{
    // A contour needs two vertices to give rows; otherwise the caller's list is left as it was.
    if (VertexCount() < 2)
        return false;
    rows << m_rows.PregeoRows(IsClosedContour());
    return true;
}

// Reads contours from a cadastral file and saves the vertices of each one under the matching
// contour of the list. It goes through this window's own rows, so afterwards they hold the last
// contour taken in.
bool TFormVertici_aree::ReadPregeoContourVertices(const QString &path)
{
    foundation::TmParser lines;
    QString error;
    if (!lines.LoadFromFile(path, &error)) {
        dialogs::showError(this, error);
        return false;
    }
    std::vector<TPregeoContour> contours;
    const bool whole = ReadPregeoContours(lines, contours);
    auto *list = dynamic_cast<TFormAree *>(m_list);
    // Contours are matched by position, the first in the file with row 1 of the list, so the list
    // must be filled beforehand.
    const int listed = m_list ? m_list->ContourCount() : 0;
    bool fault = !whole;
    {
        foundation::TProgressWindow progress(this);
        for (std::size_t k = 0; k < contours.size(); ++k) {
            const int r = static_cast<int>(k) + 1;
            // More contours than list rows: those already matched stay saved, the rest are left
            // out and the error is shown at the end.
            if (r > listed) {
                fault = true;
                break;
            }
            progress->Advance(r, static_cast<int>(contours.size()), QStringLiteral("VERTICI CONTORNI - PREGEO "));
            SetContour(m_list->GetContourRow(r));
            const TPregeoContour &c = contours[k];
            m_rows.Vertices().Clear();
            m_rows.Dividers().Clear();
            for (qsizetype i = 0; i < c.names.size(); ++i)
                m_rows.Append(c.names[i], c.lineTypes[static_cast<std::size_t>(i)]);
            if (c.closed) {
                if (list)
                    list->SetRowStyleClosed(r);
                // m_contour is a copy taken before the list's row was changed, so its style has to
                // be set as well.
                m_contour.style = csPolygon;
            }
            m_editor->ShowRows();
            SaveContourVertices();
        }
    }
    // The list is written once, after the loop, with all the styles changed in it.
    if (list)
        list->SaveContours();
    if (fault)
        dialogs::showError(this, tx("ERRORE NELLE RIGHE TIPO 7"));
    // False is returned only when the file can't be read. Faulty rows are reported in the box, and
    // the contours taken in remain.
    return true;
}

// --- window ----------------------------------------------------------------------------------

void TFormVertici_aree::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The CAD calls inside may raise, and an exception must not escape into Qt's event handling.
    guarded(this, [this] {
        cad_buttClick();
        ui->Pagedividenti->setCurrentWidget(ui->Tab_calcola_dividenti);
    });
}

// Returns true when the window may close. The order matters: the input is ended while the CAD link
// is still there, then the link is released and the points book hidden.
bool TFormVertici_aree::FormClose(foundation::TSaveAnswer answer)
{
    // Saved first: a save that failed keeps the window with its rows and its CAD link.
    if (!foundation::SaveOnAnswer(answer, [] { return true; }, [this] { SaveContourVertices(); }))
        return false;
    StopPointInput();
    m_editor->ReleaseCad();
    if (m_book)
        m_book->ShowPointBook(false);
    return true;
}

void TFormVertici_aree::closeEvent(QCloseEvent *event)
{
    // An unchanged contour is answered as Discard without a question, so FormClose goes on without
    // writing. Otherwise the user's answer decides whether the rows are saved and whether the
    // window closes.
    m_editor->GuardSaveClose(
        event,
        [this] {
            ui->gridVert->setFocus();
            return true;
        },
        // Asked only after a change.
        [this] { return changesToSave() ? m_editor->AskSaveChanges() : foundation::TSaveAnswer::Discard; },
        [this](foundation::TSaveAnswer answer) { return FormClose(answer); });
}

} // namespace survey
