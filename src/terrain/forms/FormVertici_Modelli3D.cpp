// The 3D model vertices editor: grid, panel, CAD picks, drops from the points book, the model's
// drawing, and the builds and measures of its terrain model.
#include "terrain/forms/FormVertici_Modelli3D.h"

#include "ui_FormVertici_Modelli3D.h"

#include "cadserver/api/IComKelvast.h"
#include "drawing/core/NRPTraduci.h"
#include "foundation/core/BigIni.h"
#include "foundation/core/DraggedRows.h"
#include "foundation/core/IPointsBook.h"
#include "foundation/core/TOPOGTYPES.h"
#include "foundation/widgets/CadCheck.h"
#include "foundation/widgets/CadReceiver.h"
#include "foundation/widgets/DialogoTabulati.h"
#include "foundation/widgets/FormUtils.h"
#include "foundation/widgets/GridEditor.h"
#include "foundation/widgets/StringGrid.h"
#include "platform/core/fileset.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handlers.h"
#include "platform/widgets/winmsg.h"
#include "terrain/core/ModelBuildRecord.h"
#include "terrain/core/ModelNames.h"
#include "terrain/core/PlatformModel.h"
#include "terrain/core/dtm_ports.h"
#include "terrain/forms/Dialogo_DTM.h"
#include "terrain/forms/FormModelli3D.h"
#include "terrain/forms/ModelCoverageDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QScopeGuard>
#include <cmath>
#include <optional>

namespace terrain {

using platform::handlers::connectHandler;
using enum foundation::TCadCode;
namespace dialogs = platform::dialogs;

namespace {

QString txVertices(const char *text)
{
    return drawing::TranslateText(QString::fromUtf8(text));
}

struct TModelWaitCursor {
    TModelWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TModelWaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString withoutExtension(const QString &path)
{
    const QFileInfo info(path);
    return info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
}

} // namespace

// The memo lines the builds and the volume write ("DTM", then 1 to 3).
class TFormVertici_Modelli3D::TMemo : public IDtmMemo
{
public:
    explicit TMemo(TFormVertici_Modelli3D *form) : m_form(form) {}
    void SetLine(int line, const QString &text) override { m_form->setMemoLine(line, text); }

private:
    TFormVertici_Modelli3D *m_form;
};

TFormVertici_Modelli3D::TFormVertici_Modelli3D(QWidget *owner)
    : QWidget(owner), ui(std::make_unique<Ui::FormVertici_Modelli3D>()), m_memo(std::make_unique<TMemo>(this))
{
    ui->setupUi(this);
    bindHandlers();
    FormCreate();
}

TFormVertici_Modelli3D::~TFormVertici_Modelli3D() = default;

foundation::TStringGrid *TFormVertici_Modelli3D::Grid() const
{
    return ui->gridVert;
}

void TFormVertici_Modelli3D::check(std::int32_t status, const char *member) const
{
    foundation::CadCheck(m_cad, status, QString::fromLatin1(member));
}

void TFormVertici_Modelli3D::bindHandlers()
{
    connectHandler(ui->esci_butt, &QToolButton::clicked, this, [this] { close(); });
    connectHandler(ui->new_butt, &QToolButton::clicked, this, [this] { new_buttClick(true); });
    connectHandler(ui->del_butt, &QToolButton::clicked, this, [this] { del_buttClick(); });
    connectHandler(ui->RETURN_BUTT, &QToolButton::clicked, this, [this] { RETURN_BUTTClick(); });
    connectHandler(ui->Butt_ENQ, &QToolButton::clicked, this, [this] { Butt_ENQClick(); });
    connectHandler(ui->Butt_Calcola_scarpe, &QToolButton::clicked, this, [this] { Butt_Calcola_scarpeClick(); });
    connectHandler(ui->ButtAvviaDTM, &QToolButton::clicked, this, [this] { ButtAvviaDTMClick(); });
    connectHandler(ui->ButtCalcoloVolume, &QToolButton::clicked, this,
                   [this] { foundation::RunSaveAction([this] { ButtCalcoloVolumeClick(); }); });
    connectHandler(ui->butt_traslaDz, &QToolButton::clicked, this, [this] { butt_traslaDzClick(); });
    connectHandler(ui->ridis_butt, &QToolButton::clicked, this, [this] { RedrawModel(false); });
    // The user's choice only: mirroring a row into the panel leaves the last pen alone.
    connectHandler(ui->Lista_penne, &QComboBox::activated, this, [this](int i) { m_lastPen = std::max(0, i); });
    connectHandler(ui->gridVert, &QTableWidget::cellDoubleClicked, this, [this](int, int) { Modifica1Click(); });
    m_editor = new foundation::TGridEditor(this, ui->gridVert);
    m_editor->GuardConfirmButton(ui->RETURN_BUTT);
    auto insert = [this] {
        ui->new_butt->setChecked(true);
        new_buttClick(true);
    };
    m_editor->SetGridKeys(ui->Edit_VERTICE, insert, [this] { del_buttClick(); }, [this] { listen(); });
    m_editor->SetPopupMenu(QStringLiteral("Pop_Edit"), {{"Inserisci", "Inserisci", insert},
                                                        {"Elimina1", "Elimina", [this] { del_buttClick(); }},
                                                        {"Modifica1", "Modifica", [this] { Modifica1Click(); }}});
    m_editor->SetConfirmKeys({ui->Edit_VERTICE, ui->Lista_penne}, [this] { RETURN_BUTTClick(); });
    m_editor->BindPanel(ui->label_riga, {{TModelVertices::cVertex, ui->Edit_VERTICE}, {TModelVertices::cPen, ui->Lista_penne}});
    m_receiver = std::make_unique<foundation::TCadReceiver>(*m_editor);
    m_receiver->BindSwitch(ui->cad_butt);
    m_receiver->BindCad(
        ui->Edit_ricev, [this] { return m_cad; }, [this](std::int32_t status, const char *member) { check(status, member); },
        {[this](const foundation::TCadPoint &at) { takePoint(at); },
         [this](const foundation::TCadPoint &at) {
             m_editor->SelectPicked(NearestVertexRow(at.x, at.y), m_vertices.Count(), [this](int r) { selectRow(r); },
                                    [this](int r) { return m_drawn[static_cast<std::size_t>(r)]; });
         },
         [this] { SweepBlankRows(); }, [this] { EndCadInput(); }, [this] { return m_book != nullptr; },
         [this] { return m_book; }, [this](int) { ui->Lista_penne->setCurrentIndex(m_lastPen); }});
    m_editor->SetWindowRules(nullptr, ui->new_butt);
    m_editor->BindRows(&m_vertices.Rows(), {40, 200, 120});
    m_editor->OnCurrentRowChanged([this](int row) { gridVertSelectCell(row); });
    m_editor->AcceptDrops([this](const QMimeData *data) { return acceptsDrop(data); }, [this](const QMimeData *data) { dropRows(data); });
    // No to the save question: the model drawn as its file holds it, not as it was changed.
    m_editor->OnChangesGivenUp([this] {
        giveUpBuild();
        LoadModelVertices(false);
        if (m_vertices.Count() >= 2) {
            RedrawModel(false);
        } else if (m_cad && m_group > 0) {
            check(m_cad->Elimina_Gruppo_entita(m_group), "Elimina_Gruppo_entita");
            m_group = 0;
            if (m_list)
                m_list->SetRowGroup(m_model.number, 0);
            m_editor->RedrawCad(false);
        }
    });
}

void TFormVertici_Modelli3D::FormCreate()
{
    foundation::PrepareGridForm(this, {ui->gridVert}, ui->Edit_ricev);
    ResetForFile(QString(), false, nullptr, nullptr);
}

void TFormVertici_Modelli3D::AttachCad(kelvast::IComKelvast *cad)
{
    m_cad = cad;
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(false), "set_mostra_nascondi_cursore_w");
}

void TFormVertici_Modelli3D::ResetForFile(const QString &fileName, bool locked, TFormModelli3D *list, foundation::IPointsBook *book)
{
    ui->TipoCalcolo->setCurrentIndex(1);
    ui->Lista_viste->setCurrentIndex(0);
    m_receiver->Reset();
    m_lastPen = 0;
    m_group = 0;
    m_zoomAllowed = true;
    m_book = book;
    m_list = list;
    m_locked = locked;
    m_fileName = fileName;
    ui->cad_butt->setChecked(true);
    ui->Butt_ENQ->setChecked(false);
    ui->Butt_ENQ->setEnabled(m_book != nullptr);
    m_batch = false;
    // The totals, the shift and the builds drawn were another drawing's, or another project's.
    clearResults();
    m_builtGroups.clear();
    m_vertices.Rows().Clear();
    m_editor->ShowRows();
    ui->gridVert->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->Edit_VERTICE->clear();
    ui->label_riga->clear();
    m_textSize = ModelTextSize(withoutExtension(fileName) + QStringLiteral(".TOP"));
}

void TFormVertici_Modelli3D::SetModel(const foundation::TSurveyContour &model)
{
    m_model = model;
}

int TFormVertici_Modelli3D::currentRow() const
{
    return m_editor->CurrentRow();
}

void TFormVertici_Modelli3D::selectRow(int row)
{
    m_editor->SelectRow(row, [this](int r) { gridVertSelectCell(r); });
}

void TFormVertici_Modelli3D::LoadModelVertices(bool draw)
{
    QString damage;
    if (!m_fileName.isEmpty() && !m_model.name.isEmpty()) {
        foundation::TBigIniFile ini(m_fileName);
        m_vertices.Load(ini, m_model.name);
        damage = ini.DamageMessage();
    } else {
        m_vertices.Rows().Clear();
    }
    m_savedCells = m_vertices.Rows().ContentCells();
    m_editor->ShowRows();
    if (!damage.isEmpty())
        dialogs::showError(this, damage);
    selectRow(0);
    if (m_vertices.Count() > 0)
        selectRow(1);
    if (draw)
        RedrawModelAnew(true);
}

bool TFormVertici_Modelli3D::EditModel(const foundation::TSurveyContour &model)
{
    // The model shown is the user's until saved or given up: Annulla keeps it.
    if (isVisible() && !m_editor->LetParentGo({[this] { return changesToSave(); }, [this] { SaveModelVertices(); }}))
        return false;
    // Let go with its rows as filed: a build of them stays.
    m_buildFiles.commit();
    ui->new_butt->setChecked(false);
    m_vertices.Rows().Clear();
    m_editor->ShowRows();
    // The volume's totals and its shift belong to the model they were measured for while its
    // window stays open on it: a model opened anew shows none (one of the same name may be
    // another model, the one measured having been deleted meanwhile), and "Trasla" moves by none.
    if (!isVisible() || model.name != m_model.name)
        clearResults();
    m_model = model;
    setWindowTitle(txVertices("Area") + QStringLiteral(" : ") + model.name);
    if (m_cad)
        check(m_cad->set_mostra_nascondi_cursore_w(true), "set_mostra_nascondi_cursore_w");
    show();
    LoadModelVertices(false);
    ui->cad_butt->setChecked(true);
    m_receiver->SyncSwitch();
    m_group = model.group;
    RedrawModelAnew(false);
    return true;
}

QString TFormVertici_Modelli3D::ShownModel() const
{
    return isVisible() ? m_model.name : QString();
}

void TFormVertici_Modelli3D::TakeModelName(const QString &name)
{
    if (const std::int32_t built = m_builtGroups.take(m_model.name); built > 0)
        m_builtGroups.insert(name, built);
    m_model.name = name;
    setWindowTitle(txVertices("Area") + QStringLiteral(" : ") + name);
    // The list drew its row anew for the rename: the model is drawn again as the window holds it
    // and the list keeps that drawing as the row's, so that no drawing of it stays behind.
    if (isVisible() && m_cad && m_vertices.Count() >= 2) {
        DrawModel(false);
        m_editor->RedrawCad(false);
    }
}

bool TFormVertici_Modelli3D::SettleBuild()
{
    if (m_buildFiles.isEmpty() || !isVisible())
        return true;
    return m_editor->LetParentGo({[this] { return changesToSave(); }, [this] { SaveModelVertices(); }});
}

bool TFormVertici_Modelli3D::changesToSave() const
{
    // Vertices other than those read or last saved, or a changed points book (a Yes saves it too).
    const bool changed = m_vertices.Rows().ContentCells() != m_savedCells || (m_book && m_book->PointBookModified());
    return !m_locked && !m_fileName.isEmpty() && changed;
}

// --- vertices --------------------------------------------------------------------------------

void TFormVertici_Modelli3D::VertexPoint(int i, double &E, double &N, double &Q) const
{
    E = N = Q = 0;
    if (i < 1 || i > m_vertices.Count())
        return;
    const QString text = m_vertices.Vertex(i);
    if (ParseCoordinateVertex(text, E, N, Q))
        return;
    E = N = Q = 0;
    const int row = m_book ? m_book->RowOfPointName(text.trimmed()) : -1;
    if (row > 0)
        m_book->GetPointENQ(row, E, N, Q);
}

int TFormVertici_Modelli3D::CheckVertex(const QString &text, int currentRow, bool excludeCurrent) const
{
    double E, N, Q;
    const bool typed = ParseCoordinateVertex(text, E, N, Q);
    if (!typed && !(m_book && m_book->RowOfPointName(text.trimmed()) > 0))
        return vertexMissing;
    const int skip = excludeCurrent ? currentRow : 0;
    if (m_vertices.RowOfText(text, skip) > 0)
        return vertexExists;
    // A typed coordinate is the same vertex however it was spaced or rounded.
    if (typed) {
        const QString same = CoordinateVertexText(E, N, Q);
        for (int r = 1; r <= m_vertices.Count(); ++r) {
            double e, n, q;
            if (r != skip && ParseCoordinateVertex(m_vertices.Vertex(r), e, n, q) && CoordinateVertexText(e, n, q) == same)
                return vertexExists;
        }
    }
    return vertexOk;
}

void TFormVertici_Modelli3D::InsertRow()
{
    if (currentRow() < 1 && m_vertices.Count() > 0)
        selectRow(m_vertices.Count());
    m_editor->InsertBlankRow();
    ui->Edit_VERTICE->setText(m_book ? m_book->PointName(m_book->CurrentPointRow()) : QString());
    ui->Lista_penne->setCurrentIndex(m_lastPen);
    // The proposal is selected: a name typed replaces it.
    if (isVisible()) {
        ui->Edit_VERTICE->setFocus();
        ui->Edit_VERTICE->selectAll();
    }
}

void TFormVertici_Modelli3D::SweepBlankRows()
{
    // A new row given up gives way to the row it was opened after, which the panel shows.
    m_editor->SweepBlankRows();
}

void TFormVertici_Modelli3D::new_buttClick(bool fromUser)
{
    if (isVisible())
        SweepBlankRows();
    if (fromUser && !ui->new_butt->isChecked()) {
        EndCadInput();
        return;
    }
    InsertRow();
    StartVertexInput(true);
}

void TFormVertici_Modelli3D::StartVertexInput(bool newVertices)
{
    // A run of new vertices starts the input once, a vertex changed for one point; the receiver
    // listens for the points first.
    if (newVertices && m_receiver->Running())
        return;
    m_editor->Listen(cadPoint);
    if (newVertices)
        m_receiver->StartOnce(1, 1000000, txVertices("Sagoma spianamento"),
                              txVertices("Primo vertice") + QStringLiteral("|") + txVertices("Altro Vertice"));
    else // one vertex changed: its point belongs to the row it was asked for
        m_receiver->StartRowInput(0, 1, txVertices("Sagoma spianamento"), txVertices("Modifica vertice"));
}

void TFormVertici_Modelli3D::EndCadInput()
{
    // The new row the input left unfinished goes with it.
    if (m_receiver->Inputting() && isVisible())
        SweepBlankRows();
    ui->new_butt->setChecked(false);
    m_receiver->EndInput();
}

void TFormVertici_Modelli3D::listen()
{
    m_receiver->Listen();
}

void TFormVertici_Modelli3D::Modifica1Click()
{
    StartVertexInput(false);
}

void TFormVertici_Modelli3D::RETURN_BUTTClick()
{
    const int row = m_editor->TargetRow();
    const QString text = ui->Edit_VERTICE->text().trimmed();
    const int code = CheckVertex(text, row, true);
    if (code != vertexOk) {
        ui->Edit_VERTICE->setFocus();
        dialogs::showError(this, ModelVertexMessage(code));
        return;
    }
    if (row < 1)
        return;
    m_vertices.SetVertex(row, text, ModelPenTexts().value(std::max(0, ui->Lista_penne->currentIndex())));
    m_editor->ShowRowCells(row);
    ui->gridVert->setFocus();
    listen();
    DrawModel(false);
    if (ui->new_butt->isChecked())
        new_buttClick(false);
    else
        ui->new_butt->setChecked(false);
}

void TFormVertici_Modelli3D::del_buttClick()
{
    // A new row not given yet is no vertex: it goes without a question, and the rows asked
    // about are the vertices' own numbers.
    const bool onNewRow = m_vertices.Rows().IsBlank(currentRow());
    ui->new_butt->setChecked(false);
    EndCadInput();
    SweepBlankRows();
    ui->gridVert->setFocus();
    const int current = currentRow();
    if (onNewRow || m_vertices.Count() == 0 || current < 1)
        return;
    if (m_editor->DeleteSelectedRows(current, m_vertices.Count(), txVertices("Saranno cancellate le righe") + QStringLiteral(" n°"),
                                     [this](int top, int bottom) {
                                         m_vertices.Rows().RemoveRows(top, bottom);
                                         m_editor->ShowRows();
                                         selectRow(std::min(top, m_vertices.Count()));
                                     }))
        DrawModel(false);
}

bool TFormVertici_Modelli3D::AppendCheckedVertex(const QString &text)
{
    const int code = CheckVertex(text, 0, false);
    if (code != vertexOk) {
        dialogs::showError(this, ModelVertexMessage(code));
        return false;
    }
    m_vertices.Append(text, ModelPenTexts()[0]);
    return true;
}

void TFormVertici_Modelli3D::Butt_ENQClick()
{
    if (!m_book)
        return;
    EndCadInput();
    SweepBlankRows();
    foundation::TogglePointsBook(*m_book, ui->Butt_ENQ, {}, [this] {
        m_editor->Listen(42);
        ui->gridVert->setFocus();
    });
}

void TFormVertici_Modelli3D::gridVertSelectCell(int row)
{
    if (row < 1 || row > m_vertices.Count())
        return;
    foundation::TCadPoint at;
    VertexPoint(row, at.x, at.y, at.z);
    m_editor->MoveCursor(at);
    ui->Edit_VERTICE->setText(m_vertices.Vertex(row));
    ui->Lista_penne->setCurrentIndex(std::max(0, ModelPenIndex(m_vertices.Pen(row))));
    m_editor->ShowRowNumber(row, m_vertices.Count());
}

// --- drawing ---------------------------------------------------------------------------------

void TFormVertici_Modelli3D::DrawModel(bool eraseOnly)
{
    const int n = m_vertices.Count();
    if (n < 2 || !m_cad)
        return;
    const std::int32_t old = m_group > 0 ? m_group : -1;
    m_group = 0;
    const bool suspend = !m_batch;
    if (suspend)
        check(m_cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
    auto resume = qScopeGuard([this, suspend] {
        if (suspend)
            m_cad->Aggiorna_foglio();
    });
    check(m_cad->Elimina_Gruppo_entita(old), "Elimina_Gruppo_entita");
    if (eraseOnly)
        return;
    const int textLayer = ModelPenLayer(ModelPenIndex(m_vertices.Pen(1)));
    m_drawn.assign(static_cast<std::size_t>(n) + 1, foundation::TCadPoint{});
    double sumE = 0, sumN = 0;
    for (int b = 1; b <= n; ++b) {
        foundation::TCadPoint &p = m_drawn[static_cast<std::size_t>(b)];
        VertexPoint(b, p.x, p.y, p.z);
        check(m_cad->set_punto(p.x, p.y, p.z, b), "set_punto");
        sumE += p.x;
        sumN += p.y;
    }
    std::int32_t head = 0, value = 0;
    check(m_cad->Nuovo_Blocco(QStringLiteral("MODELLI3D_TOPOG"), 0, 14, 0, &head), "Nuovo_Blocco");
    if (m_model.style == 0) {
        for (int i = 1; i <= n; ++i) {
            const int j = i == n ? 1 : i + 1;
            const foundation::TCadPoint &a = m_drawn[static_cast<std::size_t>(i)];
            const foundation::TCadPoint &b = m_drawn[static_cast<std::size_t>(j)];
            check(m_cad->traccia_retta(a.x, a.y, a.z, b.x, b.y, b.z, ModelPenLayer(ModelPenIndex(m_vertices.Pen(j))), 0, &value),
                  "traccia_retta");
        }
        check(m_cad->traccia_Testo(sumE / n, sumN / n, 0, m_model.description, m_textSize, 0, true, textLayer, 0, &value),
              "traccia_Testo");
    }
    check(m_cad->Fine_Blocco(0, &value), "Fine_Blocco");
    if (head > 0) {
        m_group = head;
        if (m_list)
            m_list->SetRowGroup(m_model.number, head);
    }
}

void TFormVertici_Modelli3D::RedrawModel(bool zoom)
{
    const int n = m_vertices.Count();
    if (n >= 1) {
        m_batch = true;
        auto leave = qScopeGuard([this] { m_batch = false; });
        selectRow(1);
        ui->ProgressBar1->setRange(0, n);
        for (int r = 1; r <= n; ++r)
            ui->ProgressBar1->setValue(r);
        DrawModel(false);
    }
    if (m_zoomAllowed)
        m_editor->RedrawCad(zoom);
    else
        m_editor->RedrawCad(false);
}

void TFormVertici_Modelli3D::RedrawModelAnew(bool zoom)
{
    RedrawModel(zoom);
}

int TFormVertici_Modelli3D::NearestVertexRow(double x, double y) const
{
    int best = 0;
    double bestDistance = 1e300;
    const int n = std::min(m_vertices.Count(), static_cast<int>(m_drawn.size()) - 1);
    for (int i = 1; i <= n; ++i) {
        const foundation::TCadPoint &p = m_drawn[static_cast<std::size_t>(i)];
        const double d = std::hypot(p.x - x, p.y - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// --- the CAD event channel -------------------------------------------------------------------

// A point of the input: the book's point when the vertices are points of the book, else the
// point's coordinates; the vertex is then confirmed.
void TFormVertici_Modelli3D::takePoint(const foundation::TCadPoint &at)
{
    if (ui->FlagCoordinate->isChecked()) {
        const int current = m_book->CurrentPointRow();
        if (current < 1)
            return;
        ui->Edit_VERTICE->setText(m_book->PointName(current));
    } else {
        ui->Edit_VERTICE->setText(CoordinateVertexText(at.x, at.y, at.z));
    }
    RETURN_BUTTClick();
}

// --- drops from the points book --------------------------------------------------------------

bool TFormVertici_Modelli3D::acceptsDrop(const QMimeData *data) const
{
    foundation::TDraggedRows rows;
    return m_book && foundation::DecodeDraggedRows(data, rows) && rows.gridName == QLatin1String(foundation::IPointsBook::GridName)
           && !rows.rows.empty();
}

void TFormVertici_Modelli3D::dropRows(const QMimeData *data)
{
    foundation::TDraggedRows dragged;
    if (!foundation::DecodeDraggedRows(data, dragged))
        return;
    m_editor->SweepBlankRows();
    for (int r : dragged.rows)
        AppendCheckedVertex(m_book->PointName(r));
    m_editor->ShowRows();
    ui->gridVert->setFocus();
    selectRow(m_vertices.Count());
    DrawModel(false);
}

// --- the model's terrain model ---------------------------------------------------------------

void TFormVertici_Modelli3D::setMemoLine(int line, const QString &text)
{
    QStringList lines = ui->Memo1->toPlainText().split(u'\n');
    while (lines.size() <= line)
        lines << QString();
    lines[line] = text;
    ui->Memo1->setPlainText(lines.join(u'\n'));
}

QString TFormVertici_Modelli3D::MemoLine(int line) const
{
    return ui->Memo1->toPlainText().split(u'\n').value(line);
}

QString TFormVertici_Modelli3D::chooseModelFile()
{
    int filterIndex = 1;
    const QString chosen = dialogs::openFileName(this, QString(), withoutExtension(m_fileName),
                                                 txVertices("Modelli 3D") + QStringLiteral(" (*.OBJDTM3D)|*.OBJDTM3D"), filterIndex);
    return chosen.isEmpty() ? QString() : withoutExtension(chosen).left(255);
}

void TFormVertici_Modelli3D::Butt_Calcola_scarpeClick()
{
    m_editor->SweepBlankRows();
    platform::winmsg::letMessagesThrough();
    // The volume and the shift in Z measured were of the model as it stood: a new build clears
    // both, so that "Trasla" moves nothing by a figure of the earlier vertices.
    for (int line = 1; line <= 3; ++line)
        setMemoLine(line, QString());
    ui->TraslaDz->setText(foundation::FloatToText3(0.0));
    if (m_fileName.isEmpty() || m_model.name.isEmpty())
        return;
    const bool withSlopes = ui->TipoCalcolo->currentIndex() == 1;
    std::unique_ptr<TmodelloPoligonoDTM> support;
    std::optional<TModelWaitCursor> wait;
    auto onError = [this](const QString &text) { dialogs::showError(this, text); };
    if (withSlopes) {
        const QString chosen = chooseModelFile();
        if (chosen.isEmpty())
            return;
        wait.emplace();
        support = std::make_unique<TmodelloPoligonoDTM>(m_memo.get(), m_cad, chosen);
        support->OnError = onError;
        support->OnProcessMessages = platform::winmsg::letMessagesThrough;
        // A damaged store has said so already; a missing one says so here.
        if (!support->LoadModel(0)) {
            if (!QFileInfo::exists(support->ModelFileName()))
                dialogs::showError(this, txVertices("File inesistente") + QStringLiteral(" : ") + support->ModelFileName());
            return;
        }
    } else {
        wait.emplace();
    }
    TmodelloPoligonoDTM model(m_memo.get(), m_cad, foundation::CompanionFileName(m_fileName, m_model.name));
    model.OnError = onError;
    model.OnProcessMessages = platform::winmsg::letMessagesThrough;
    model.PrototypeDrawing = foundation::ProgramDataFile(QStringLiteral(".DIS"));
    // What the build is made from, recorded with it.
    TModelBuildSource source;
    source.outline = OutlineNow();
    source.mode = withSlopes ? 1 : 0;
    if (withSlopes) {
        source.slope = ui->edit_PendRilevato->Getvalore();
        source.step = ui->edit_PassoScarpe->Getvalore();
        source.support = QFileInfo(support->Name).fileName();
    }
    for (const TRpoint &p : source.outline) {
        TDatoVerticePoligono v;
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        model.Outline.push_back(v);
    }
    // A failed build stores nothing: the model keeps what it held before.
    const auto failed = [this] { dialogs::showError(this, txVertices("Modello non generato") + QStringLiteral(" : ") + m_model.name); };
    if (!model.PrepareBuild(static_cast<uint8_t>(std::max(0, ui->TipoCalcolo->currentIndex())), support.get(),
                            ui->edit_PendRilevato->Getvalore(), ui->edit_PassoScarpe->Getvalore())) {
        failed();
        return;
    }
    // Slopes that miss the support model: none meeting it is refused, some missing it asked
    // about, before anything is drawn or stored.
    if (withSlopes) {
        wait.reset();
        if (!ConfirmModelCoverage(this, support->ModelFileName(), model.SlopeCoverage()))
            return;
        wait.emplace();
    }
    if (!model.CompleteBuild()) {
        failed();
        return;
    }
    support.reset();
    // Built from rows not filed yet: the stored model it replaces is kept until the rows are
    // saved or given up.
    std::optional<platform::FileSetScope> keeping;
    if (changesToSave())
        keeping.emplace(m_buildFiles);
    // The model, its LandXML and the record of the outline it was made from are one save: a
    // record that cannot be written puts the model back as it was.
    platform::FileSet files;
    bool stored = false;
    {
        const platform::FileSetScope writing(files);
        stored = model.SaveModel();
        QString error;
        if (stored && !WriteModelBuildRecord(ModelBuildRecordFile(m_fileName, m_model.name), source, &error)) {
            stored = false;
            dialogs::showError(this, txVertices("Modello non salvato") + QStringLiteral(" : ") + m_model.name + u'\n' + error);
        }
        if (stored)
            files.commit();
    }
    if (!stored) {
        files.rollBack();
        return;
    }
    showBuiltModel(model);
}

std::vector<TRpoint> TFormVertici_Modelli3D::OutlineNow() const
{
    std::vector<TRpoint> outline;
    for (int i = 1; i <= m_vertices.Count(); ++i) {
        if (m_vertices.Rows().IsBlank(i))
            continue;
        TRpoint p;
        VertexPoint(i, p.x, p.y, p.z);
        outline.push_back(p);
    }
    return outline;
}

void TFormVertici_Modelli3D::giveUpBuild()
{
    if (m_buildFiles.isEmpty())
        return;
    // The build of the rows given up goes: the stored model is the one before it (or none), the
    // plan loses its outline and the figures measured on it go.
    m_buildFiles.rollBack();
    if (const std::int32_t built = m_builtGroups.take(m_model.name); built > 0 && m_cad)
        check(m_cad->Elimina_Gruppo_entita(built), "Elimina_Gruppo_entita");
    clearResults();
}

void TFormVertici_Modelli3D::showBuiltModel(TmodelloPoligonoDTM &model)
{
    if (!m_cad)
        return;
    // The model's earlier build goes from the drawing with what it showed: the outline and the
    // slopes shown are those the stored model holds.
    check(m_cad->Non_aggiorna_foglio(), "Non_aggiorna_foglio");
    auto resume = qScopeGuard([this] { m_cad->Aggiorna_foglio(); });
    if (const std::int32_t earlier = m_builtGroups.value(m_model.name, 0); earlier > 0)
        check(m_cad->Elimina_Gruppo_entita(earlier), "Elimina_Gruppo_entita");
    m_builtGroups.insert(m_model.name, model.DrawOutline());
}

void TFormVertici_Modelli3D::clearResults()
{
    ui->Memo1->setPlainText(QStringLiteral("DTM\n1\n2\n3"));
    ui->TraslaDz->setText(foundation::FloatToText3(0.0));
}

void TFormVertici_Modelli3D::ButtAvviaDTMClick()
{
    if (m_fileName.isEmpty() || m_model.name.isEmpty())
        return;
    TDialogo_DTM dialog(this);
    TDtmWindows windows;
    windows.book = m_book;
    dialog.StartModel3D(m_fileName, m_model.name, m_cad, windows);
    dialogs::execDialog(dialog);
}

void TFormVertici_Modelli3D::ButtCalcoloVolumeClick()
{
    if (m_fileName.isEmpty() || m_model.name.isEmpty())
        return;
    // A stored build made from another outline than the one the editor holds is named before
    // anything is measured: its figures would be those of the outline it was made from.
    if (QFileInfo::exists(foundation::CompanionFileName(m_fileName, m_model.name) + QStringLiteral(".OBJDTM3D"))) {
        const QString stale =
            ModelBuildStaleText(m_model.name, CheckModelBuild(ModelBuildRecordFile(m_fileName, m_model.name), OutlineNow()));
        if (!stale.isEmpty()
            && dialogs::messageBox(this, stale + u'\n' + txVertices("Calcolare comunque il volume del modello salvato ?"), QString(),
                                   dialogs::Icon::Warning, dialogs::Yes | dialogs::No)
                   != dialogs::Yes)
            return;
    }
    const QString chosen = chooseModelFile();
    if (chosen.isEmpty())
        return;
    QStringList listing;
    foundation::TDialogoTabulati archive(this);
    archive.SetProject(m_fileName);
    // The list and the editor step aside while the model dialog works, and come back whatever
    // happens on the way.
    const bool listShown = m_list && m_list->isVisible();
    if (listShown)
        m_list->hide();
    hide();
    auto back = qScopeGuard([this, listShown] {
        if (listShown && m_list)
            m_list->show();
        show();
    });
    TDialogo_DTM dialog(parentWidget());
    TDtmWindows windows;
    windows.book = m_book;
    dialog.StartModel3D(m_fileName, m_model.name, m_cad, windows);
    dialog.move(dialog.x(), 0);
    dialog.show();
    platform::winmsg::letMessagesThrough();
    TmodelloPoligonoDTM other(m_memo.get(), m_cad, chosen);
    other.OnError = [this](const QString &text) { dialogs::showError(this, text); };
    other.OnProcessMessages = platform::winmsg::letMessagesThrough;
    // A model that cannot be read or has no triangles measures nothing: the stored listing, the
    // shift and the totals shown stay. A damaged store has said so already.
    if (!other.LoadModel(0)) {
        dialog.hide();
        if (!QFileInfo::exists(other.ModelFileName()))
            dialogs::showError(this, txVertices("File inesistente") + QStringLiteral(" : ") + other.ModelFileName());
        return;
    }
    const bool models = other.HasTriangles() && dialog.Engine().HasTriangles();
    // A model that lies off the other one is refused; one partly on it, the user decides.
    if (models && !ConfirmModelCoverage(this, other.ModelFileName(), dialog.Engine().VolumeCoverage(other))) {
        dialog.hide();
        return;
    }
    TDtmVolumes volumes;
    if (models)
        volumes = dialog.ComputeVolumes(listing, ui->Lista_viste->currentIndex() - 1, other);
    if (!volumes.computed) {
        dialog.hide();
        QString why = txVertices("Calcolo dei volumi non eseguito");
        if (!models)
            why += QStringLiteral("\n") + txVertices("DTM non generato: il modello non ha triangoli.");
        dialogs::showError(this, why);
        return;
    }
    ui->TraslaDz->setText(foundation::FloatToText3(volumes.meanDifference));
    archive.StoreDocument(terrain::ModelVolumeListingTitle(m_model.name), listing);
    dialog.hide();
    // The area measured is the part on the other model; the rest is said beside it.
    setMemoLine(1, txVertices("Area") + QStringLiteral("=") + foundation::FloatToText3(volumes.area)
                       + (volumes.outside > 0 ? QStringLiteral("  ") + txVertices("Area fuori dal modello") + QStringLiteral("=")
                                                    + foundation::FloatToText3(volumes.outside)
                                              : QString()));
    setMemoLine(2, txVertices("Scavo") + QStringLiteral("=") + foundation::FloatToText3(volumes.cut));
    setMemoLine(3, txVertices("Riporto") + QStringLiteral("=") + foundation::FloatToText3(0.0 - volumes.fill));
}

void TFormVertici_Modelli3D::butt_traslaDzClick()
{
    const double dz = ui->TraslaDz->Getvalore();
    for (int i = 1; i <= m_vertices.Count(); ++i) {
        if (m_vertices.Rows().IsBlank(i))
            continue;
        double E, N, Q;
        VertexPoint(i, E, N, Q);
        m_vertices.SetVertex(i, CoordinateVertexText(E, N, Q + dz), m_vertices.Pen(i));
    }
    m_editor->ShowRows();
}

// --- window ----------------------------------------------------------------------------------

void TFormVertici_Modelli3D::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    platform::handlers::guarded(this, [this] { m_receiver->SyncSwitch(); });
}

void TFormVertici_Modelli3D::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !ui->new_butt->isChecked())
        platform::handlers::guarded(this, [this] { listen(); });
}

bool TFormVertici_Modelli3D::FormCloseQuery()
{
    return m_editor->GridKeepsFocus() || !isVisible();
}

void TFormVertici_Modelli3D::closeEvent(QCloseEvent *event)
{
    m_editor->GuardSaveClose(
        event, [this] { return FormCloseQuery(); },
        // Asked only after a change.
        [this] { return changesToSave() ? m_editor->AskSaveChanges() : foundation::TSaveAnswer::Discard; },
        [this](foundation::TSaveAnswer answer) { return FormClose(answer); });
}

bool TFormVertici_Modelli3D::FormClose(foundation::TSaveAnswer answer)
{
    // Saved first: a save that failed keeps the window with its rows and its CAD link.
    if (!foundation::SaveOnAnswer(answer, [] { return true; }, [this] { SaveModelVertices(); }))
        return false;
    // Closed with its rows as filed (a No has given the build of other rows up already).
    m_buildFiles.commit();
    EndCadInput();
    m_editor->ReleaseCad();
    if (m_book)
        m_book->ShowPointBook(false);
    hide();
    return true;
}

void TFormVertici_Modelli3D::SaveModelVertices()
{
    if (m_fileName.isEmpty() || m_model.name.isEmpty())
        return;
    TModelWaitCursor wait;
    if (m_book)
        m_book->SavePointBook();
    m_editor->SweepBlankRows();
    foundation::TBigIniFile ini(m_fileName);
    m_vertices.Save(ini, m_model.name);
    ini.UpdateFile();
    m_savedCells = m_vertices.Rows().ContentCells();
    // The rows a build was made from are filed: the build stays.
    m_buildFiles.commit();
}

} // namespace terrain
